// The push bomb: a round bomb lying in the level that the leading hero takes
// and pushes before him, steering it with the stick. A hurting volume, a
// bump against a wall, a landing or a release lights its fuse; burnt down it
// explodes and, after a delay, pops up again where it first lay. Lying free
// it falls off edges, rolls down slide ground and slows by friction. Its
// motion, free and pushed, and the pusher's placement and animation are
// CKHkPushBomb_motion.cpp.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/Tools/TStateTable.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"

class CKMecaOutlet;
class CKSound;
class CKSoundDictionaryID;
class CParticlesNodeFx;
class CSGHotSpot;
class CSGLeaf;
class CSGMovable;
class ICollision;
class IKBoundingVolume;
class IKHkHero;

class CKPushBombCpnt : public IKMecaCpnt
{
public:
    static constexpr unsigned c_uClassID = 48;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 3078
    static constexpr unsigned c_uValueCount = 23;

    ~CKPushBombCpnt() override { FreeCurve(); }
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKMecaCpnt::IsKindOfClass(a_uIdent);
    }
    void Destroy() override;  // the pop curve and the explosion's data
    unsigned GetClassID() const override { return c_uClassID; }
    // Every type: the 23 values, the arrow, its turn speed and the pop count;
    // type 0: the pop points (their count checked against the bytes left);
    // then the explosion and the three effects. A later record's count
    // without its points leaves the loaded curve as it is.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    void PlayPushBombMoveFX(CVector3 a_vPosition, bool a_bImpulse);
    void PlayPushBombWickFX(CVector3 a_vPosition, bool a_bImpulse);
    void PlayPushBombRespawnFX(CVector3 a_vPosition, bool a_bImpulse);
    SMecaPopPoint const* GetPopOscillationY() const { return m_aPopOscillationY; }  // the reappearance curve
    float GetPopScaleValueY(float a_fTime) const { return KMecaPopScale(m_aPopOscillationY, m_uPopPointCount, m_fPopDuration, a_fTime); }

    float m_fFacingCos = 0.0f;
    float m_fPullBackLimit = 0.0f;
    float m_fAnimSpeed = 0.0f;
    float m_fRadius = 0.0f;
    float m_fObstacleHalfWidth = 0.0f;
    float m_fAwakeDistance = 0.0f;
    float m_fMaxSpeed = 0.0f;
    float m_fAcceleration = 0.0f;
    float m_fDeceleration = 0.0f;
    float m_fMaxTurnSpeed = 0.0f;
    float m_fTurnAcceleration = 0.0f;
    float m_fUpRotationSpeed = 0.0f;
    float m_fMoveFxMinSpeed = 0.0f;
    float m_fWickPitchRise = 0.0f;
    float m_fFuseDuration = 0.0f;
    float m_fRespawnDelay = 0.0f;
    float m_fTakeDelay = 0.0f;
    float m_fEdgeDamping = 0.0f;
    float m_fGravity = 0.0f;
    float m_fFriction = 0.0f;
    float m_fPopDuration = 0.0f;
    float m_fWickHeight = 0.0f;
    float m_fMaxSlideTime = 0.0f;
    CSGMovable* m_pArrow = nullptr;
    float m_fArrowTurnSpeed = 0.0f;
    uint32_t m_uPopPointCount = 0;
    SMecaPopPoint* m_aPopOscillationY = nullptr;  // owned
    CKExplosionFxData m_oExplosionData;
    CParticlesNodeFx* m_pMoveFx = nullptr;
    CParticlesNodeFx* m_pWickFx = nullptr;
    CParticlesNodeFx* m_pRespawnFx = nullptr;

private:
    void FreeCurve();
};

class CKHkPushBomb : public IKHkMeca
{
public:
    static constexpr unsigned c_uClassID = 249;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15938
    static constexpr unsigned short c_usOffer = 0x93E;
    static constexpr unsigned short c_usUse = 0x93F;
    static constexpr unsigned short c_usRelease = 0x940;
    static constexpr unsigned short c_usHeroHit = 0xC32;
    static constexpr uint32_t c_u32GameStatePresent = 5;
    static constexpr uint8_t c_u8ExplosionOwnerType = 1;
    static constexpr uint16_t c_u16ExplosionProperties = 0x248;
    static constexpr uint16_t c_u16HurtingProperties = 0xE;
    static constexpr uint16_t c_u16SlideGround = 0x2;
    static constexpr unsigned c_uMaxContacts = 16;

    enum EFlag : uint32_t
    {
        eFlagPresent = 0x10,
        eFlagHurt = 0x20,
        eFlagTaken = 0x40,
        eFlagBurning = 0x80,
        eFlagIdleAnim = 0x100,
        eFlagFalling = 0x200,
        eFlagSliding = 0x400,
        eFlagReappearing = 0x800,
        eFlagReleaseRequest = 0x1000,
    };
    enum EState : uint8_t
    {
        eStateWaiting = 0,
        eStatePushed = 1,
        eStateExplode = 2,
        eStateCount = 3,
    };
    enum ESound : unsigned
    {
        eSoundLit = 0,
        eSoundBurning = 1,
        eSoundRolling = 2,
        eSoundBurningToo = 3,
        eSoundReappear = 4,
        eSoundLanding = 5,
        eSoundCount = 6,
    };
    enum EAnim : uint32_t
    {
        eAnimIdle = 0,
        eAnimPush = 1,
        eAnimTurn = 2,
    };
    struct SOffer
    {
        IKSerializable* m_pObject;
        uint8_t m_u8Kind;
    };

    CKHkPushBomb();
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    // The hook's record; every type then the six references (of their own
    // kinds, or null) and the four triggers. 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void SetDefaultState(bool a_bRestart) override;              // present
    int SetGameState(SApplyGameState const* a_pState) override;  // kind 5 only
    void Start() override;
    void Restart() override;
    void Update(IKTime* a_pTime) override;
    void SectorNowValid() override;
    void SectorNowInvalid() override;
    void KGLObjectAttached(CSGLeaf*) override {}
    bool ExtIsHitable() const override { return true; }
    ICollisionMesh* ExtGetGround() const override { return m_oGround.m_pMesh; }
    ICollisionMesh* ExtGetGroundIfOnGround() const override;  // none while falling

    // Type 2: the hook's scene node, type 1: the sound dictionary, one each; any other none.
    IKSerializable* KUGetSectorizableObjects(unsigned a_uType, unsigned& a_rCount);
    void Initialize();
    uint8_t UpdateStateWaiting(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    uint8_t UpdateStatePushed(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    uint8_t UpdateStateExplode(IKTime* a_pTime, STATE_EVENT a_eEvent, unsigned char a_u8State);
    bool IsBombHurt() const { return (m_u32Flags & eFlagHurt) != 0; }
    bool IsLeaderReadyToTakeBomb() const { return (m_u32Flags & eFlagTaken) != 0; }
    // The other volume of a collision pair than a_pMine; none without a pair.
    static IKBoundingVolume* GetCollidingBV(IKBoundingVolume* a_pMine, ICollision const* a_pCollision);

    void StartTimer();
    void UpdateTimer(IKTime* a_pTime);
    void PlayExplosionFx();
    void UpdateBombRespawn(IKTime* a_pTime);

    // ---- Motion (CKHkPushBomb_motion.cpp) ----
    void UpdateFreeDynamic(IKTime* a_pTime);
    bool StickToGround();
    void ApplyTransform(IKTime* a_pTime);
    void TestLeaderProximity();
    void UpdateStickState(IKTime* a_pTime);
    bool IsLeaderReadyToLeaveBomb(IKTime* a_pTime);
    void UpdatePushedDynamic(IKTime* a_pTime);
    bool StickToGroundWhilePushed();
    void ApplyTransformWhilePushed(IKTime* a_pTime);
    void UpdateSlideTimer(IKTime* a_pTime);
    void PlayMoveFX();
    void UpdatePusherAnim(IKTime* a_pTime);
    // The weight of the pushing animation against the turning one and the
    // rate the clock runs at, from the two speeds and their tops; a top of 0
    // or less gives no share (both none: weight 1, rate 0).
    static void AnimBlend(float a_fSpeed, float a_fMaxSpeed, float a_fTurn, float a_fMaxTurn, float& a_rfWeight,
                          float& a_rfRate);
    // The arrow's angle turned towards the wanted one the shorter way by at
    // most a_fStep, in [0, 2pi).
    static float TurnArrow(float a_fAngle, float a_fWanted, float a_fStep);

    uint8_t GetState() const { return m_States.GetCurrent(); }
    CSGLeaf* Node() const;  // the hook's scene leaf

    CSGHotSpot* m_pWickHotSpot = nullptr;
    CVector3 m_vPos;
    CVector3 m_vPusherPos;
    CVector3 m_vPrevPos;
    CVector3 m_vPrevPusherPos;
    CVector3 m_vObstaclePoint;
    bool m_bObstacleOn = false;
    float m_fSpeed = 0.0f;
    float m_fTurnSpeed = 0.0f;
    CVector3 m_vVelocity;
    float m_fStickForward = 0.0f;
    float m_fStickSide = 0.0f;
    uint8_t m_uStickIntensity = 0;
    float m_fAnimTime = 0.0f;
    float m_fTakeTimer = 0.0f;
    float m_fTimer = 0.0f;
    float m_fPopTime = 0.0f;
    float m_fSlideTime = 0.0f;
    CGroundContactDatasIn m_oGroundIn;
    CGroundContactDatasInOut m_oGround;
    CGroundContactDatasInOut m_oPusherGround;
    CTriggerStarter m_oTriggerTaken;
    CTriggerStarter m_oTriggerFuseLit;
    CTriggerStarter m_oTriggerExplode;
    CTriggerStarter m_oTriggerReleased;
    CVector3 m_vInitialPos;
    float m_fArrowAngle = 0.0f;
    bool m_bArrowShown = false;
    IKHkHero* m_pPusher = nullptr;
    IKBoundingVolume* m_pBoundingVolume = nullptr;
    CKMecaCpnt* m_pActivationFx = nullptr;
    CKPushCpnt* m_pPushCpnt = nullptr;
    CKPushBombCpnt* m_pBombCpnt = nullptr;
    CKSoundDictionaryID* m_pSounds = nullptr;
    CKMecaOutlet* m_pOutlet;  // the live services unless a test puts its own

private:
    CKSound* Sound(unsigned a_uIndex) const;
    void PlaySound(unsigned a_uIndex, bool a_bLoop);
    void StopSound(unsigned a_uIndex);
    bool IsPlaying(unsigned a_uIndex) const;
    void ResetGrounds();
    void Lay();  // unlit, lying at rest in state 0 when present and activated, else gone
    void MoveNodeTo(CVector3 const& a_vAt);
    void PutObstacle(CVector3 const& a_vAt, bool a_bOn);
    void ShowArrow(bool a_bShown);
    float HoldOff(IKHkHero const* a_pHero) const;
    // The bomb's part of a ground contact: falling, snapping or put back.
    void BombContact(bool a_bLanding);
    void TurnUpTowards(CVector3 const& a_vUp, float a_fDt);

    TStateTable<CKHkPushBomb> m_States;
    bool m_bAsleep = true;  // the volume's collisions this frame
};
