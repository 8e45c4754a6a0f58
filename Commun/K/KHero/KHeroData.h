// The hero's level records and the shadow ground record: plain structures
// read and written as stored (their sizes are checked), with the run-time
// bytes of speed modes and jumps after their stored fields.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"

struct SHeroInitialState
{
    CVector3 m_vPosition;
    CVector3 m_vDirection;
    uint8_t m_u8LeaderIndex = 0;
    uint8_t m_u8PlayerIndex = 0;
};

struct SHeroSpeedMode
{
    float m_afEntrySpeeds[3];  // flat ground, downhill, uphill
    float m_fAnimNormalHorizontalSpeed;
    float m_afUnread[2];
    float m_fAlternativeSpeed;
    uint16_t m_au16TurnRates[2];  // on ground, in air (degrees per second)
    uint8_t m_u8StickThreshold;
    uint8_t m_u8InitiallyEnabled;
    uint8_t m_au8PitchSwitches[3];  // flat, downhill, uphill
    // Run time.
    uint8_t m_u8Enabled;
    uint8_t m_u8Locked;
};

struct SHeroJump
{
    float m_fInitialVerticalSpeed;
    uint8_t m_u8InitiallyEnabled;
    // Run time.
    uint8_t m_u8Enabled;
    uint8_t m_u8Locked;
};

struct SHeroImpulse
{
    float m_fHorizontalSpeed;
    float m_fVerticalSpeed;
    float m_fDeceleration;
};

// Rows 18 to 38: one byte each.
struct SHeroAbilities
{
    uint8_t m_u8CanBecomeLeader;
    uint8_t m_u8CanMove;
    uint8_t m_u8CanJump;
    uint8_t m_u8TurnBraking;
    uint8_t m_u8SlopeSpeedModes;
    uint8_t m_u8AlternativeStatics;
    uint8_t m_u8EdgeSliding;
    uint8_t m_u8FollowMovingGround;
    uint8_t m_u8Roll;
    uint8_t m_u8SlopeTest;
    uint8_t m_u8ForcedSteepTest;
    uint8_t m_au8Unread[4];  // the derived hero's
    uint8_t m_u8DisplaySmoothing;
    uint8_t m_u8CanPush;
    uint8_t m_u8CanUseTelpher;
    uint8_t m_u8CanPullTelpher;
    uint8_t m_u8CanUseCatapult;
    uint8_t m_u8CanHitCatapult;
};
static_assert(sizeof(SHeroAbilities) == 21, "read as stored");

// Rows 43 to 71: f32 each.
struct SHeroTuning
{
    float m_fImpulseGainPerDamage;
    float m_fStepHeight;
    float m_fAccelerationOnGround;
    float m_fAccelerationInAir;
    float m_fGravity;
    float m_fMaxFallSpeed;
    float m_fStepDownReferenceSpeed;
    float m_fJumpDelayAfterHit;
    float m_fLateJumpDelay;
    float m_fAlternativeStaticDelay;
    float m_fEdgeTestHeight;
    float m_fEdgeSlideRadius;
    float m_fRollReferenceSpeed;
    float m_fSlopeSlideDelay;
    float m_fSlopeSlideSpeed;
    float m_fSlopePushSpeed;
    float m_fSlopeSlideAcceleration;
    float m_fComfortRadiusOuter;
    float m_fComfortRadiusInner;
    float m_afUnread57[5];  // the derived hero's
    float m_fArrivalDistanceMoving;
    float m_fArrivalDistanceStatic;
    float m_fSlowApproachDistance;
    float m_fDecelerationStepMoving;
    float m_fMinApproachSpeed;
    float m_fCatchUpDistanceFactor;
    float m_fWaterLineHeight;
    float m_fBuoyancyGain;
    float m_fBuoyancyDepthFactor;
    float m_fDefaultBodyHeight;
    float m_fBlockedTeleportJumpDistance;
    float m_fWaypointBrakingDistance;
    float m_fFootstepPitchVariation;
    float m_fWaterEntryPitch;
    float m_fEdgeCheckHeight;
    float m_fDisplayCatchUpSpeed;
    float m_fBounceAirControlSpeed;
    float m_fJumpTransitionTimeLimit;
    float m_fLeaderFootstepVolume;
    float m_fFollowerFootstepVolume;
    float m_fUnread71;  // the derived hero's
};
static_assert(sizeof(SHeroTuning) == 45 * 4, "read as stored");

// What a ground material does under a hero's feet (the hero group's table).
struct SHeroGroundMaterialProperties
{
    uint8_t m_u8EmitsDust = 0;
    uint8_t m_u8PlaysFootsteps = 0;
    uint8_t m_u8RandomPitch = 0;
};

// Row 73.
struct SHeroRates
{
    uint16_t m_u16Unread;  // the derived hero's
    uint16_t m_u16PitchRate;
    uint16_t m_u16RollRate;
    uint16_t m_u16SlopeTurnRate;
    uint16_t m_u16ImpulseTurnRate;
    uint16_t m_u16BounceTurnRate;
};
static_assert(sizeof(SHeroRates) == 12, "read as stored");

// Row 74.
struct SHeroAngles
{
    uint8_t m_u8AlternativeStaticCount;
    uint8_t m_u8PitchAngle;
    uint8_t m_u8MaxRollAngle;
    uint8_t m_u8AlternativeStaticChance;
    uint8_t m_u8AnimSpeedTolerance;
    uint8_t m_u8EdgeSpeedLoss;
    uint8_t m_u8SpeedModifierSlopeAngle;
    uint8_t m_u8SteepSlopeAngle;
    uint8_t m_u8LeftFootstepMark;
    uint8_t m_u8RightFootstepMark;
};
static_assert(sizeof(SHeroAngles) == 10, "read as stored");

// The hero's shadow ground record. Whoever asks the hero for its shadow
// component writes {position, normal, distance} into it as into the start of
// a shadow component's ground, so those come first.
struct SHeroShadowGround
{
    CVector3 m_vPosition;
    CVector3 m_vNormal;
    float m_fDistance = 0.0f;
    uint8_t m_u8Active = 0;
};

// The input of one locomotion step, filled each frame and not kept.
struct SHeroCharacterDynamicProperties
{
    CVector3 m_vDirection;
    CVector3 m_vWantedDirection;
    float m_fWantedSpeed = 0.0f;
    float m_fHorizontalAcceleration = 0.0f;
    float m_fVerticalRate = 0.0f;
    float m_fVerticalTargetSpeed = 0.0f;
    float m_fTurnRate = 0.0f;  // degrees per second
    float m_fMaxDistance = 0.0f;  // 0: none
    uint8_t m_u8AlongGround = 0;
    uint8_t m_u8MoveAlongWantedDirection = 0;
};

// The push-back of a hit, run by the impulse state.
struct SHeroImpulseRecord
{
    CVector3 m_vPushDirection;
    CVector3 m_vFacingTarget;
    float m_fDeceleration = 0.0f;
    float m_fTurnRate = 0.0f;  // degrees per second
    uint8_t m_u8AlongGround = 0;
};
