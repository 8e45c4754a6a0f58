// The move component (12, 192): the ground locomotion of squad enemies. A
// tuning record shared by every enemy of one type, and the code that turns a
// destination, a facing, the avoidance push and the repulsion of blocked
// path-finding cells into a new position, angle, velocity, movement
// animation and rate; it also flies the enemies' jumps. The per-enemy state
// is passed in; the runtime fields are rewritten by every call and read back
// by the caller right after it.
//
// Angles are radians in [0, 2pi): 0 faces +Z and angles grow toward +X.
#pragma once

#include <cstdint>

#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKBaseClass.h"

class CKAvoidanceCpnt;
class CKPathFindingCpnt;

// An enemy's jump, owned by the enemy.
struct SJumpMoveCpnt
{
    enum : uint8_t
    {
        ePhaseIdle = 0,
        ePhaseTakeOff = 1,
        ePhaseFlight = 2,
        ePhaseEndOfFlight = 3,
        ePhaseLanding = 4,
    };
    uint8_t m_u8Phase = ePhaseIdle;
    float m_fTimer = 0.0f;  // the phase's time, or the flight's progress
    float m_fLength = 0.0f;
    CVector3 m_vStart;
    CVector3 m_vLanding;
};

class CKHkMoveCpnt : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 192;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 12300
    static constexpr unsigned c_uTuningCount = 27;

    // Movement animations.
    enum : uint32_t
    {
        eAnimIdle = 0,
        eAnimStepForward = 1,
        eAnimStepBack = 2,
        eAnimWalk = 3,
        eAnimRun = 4,
        eAnimSideRight = 6,
        eAnimSideLeft = 7,
        eAnimTakeOff = 8,
        eAnimFlight = 9,
        eAnimEndOfFlight = 10,
        eAnimLanding = 11,
    };

    // The level data's 27 words, in their stored order.
    struct STuning
    {
        float m_fRadius = 0.0f;
        float m_fWalkAnimSpeed = 0.0f;
        float m_fRunAnimSpeed = 0.0f;
        float m_fStepAnimSpeed = 0.0f;
        float m_fFastRunSpeed = 0.0f;
        float m_fRunSpeed = 0.0f;
        float m_fWalkSpeed = 0.0f;
        float m_fFastAcceleration = 0.0f;
        float m_fRunAcceleration = 0.0f;
        float m_fWalkAcceleration = 0.0f;
        float m_fFastTurnRate = 0.0f;
        float m_fRunTurnRate = 0.0f;
        float m_fWalkTurnRate = 0.0f;
        float m_fWalkThreshold = 0.0f;
        float m_fRunThreshold = 0.0f;
        float m_fRunningTurnLimit = 0.0f;
        float m_fStartRunTurnLimit = 0.0f;
        float m_fArrivalRadius = 0.0f;
        float m_fPathDistance = 0.0f;
        float m_fStaticWeight = 0.0f;
        float m_fDynamicWeight = 0.0f;
        float m_fDestinationWeight = 0.0f;
        float m_fTakeOffTime = 0.0f;
        float m_fLandingTime = 0.0f;
        float m_fFlightTimePerUnit = 0.0f;
        float m_fJumpHeight = 0.0f;
        float m_fFlightAnimShare = 0.0f;
    };
    static_assert(sizeof(STuning) == c_uTuningCount * 4, "the tuning is the stored words");

    CKHkMoveCpnt() = default;
    ~CKHkMoveCpnt() override = default;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    void Destroy() override {}
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    // Level pass: the 27 tuning words. Load then sets the rate to 1; 0 and
    // nothing changed when the file ends first.
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    // One frame of ground movement (a jump when the follower holds one or one
    // is under way). The follower and the jump may be null.
    void Move(CVector3& a_rvPosition, float& a_rfAngle, CVector3& a_rvVelocity, CVector3 const& a_vTarget,
              CVector3 const& a_vFacing, float a_fDt, CKAvoidanceCpnt const* a_pAvoidance,
              CKPathFindingCpnt* a_pFollower, uint8_t a_u8Mode, SJumpMoveCpnt* a_pJump);
    void JumpMove(CVector3& a_rvPosition, float& a_rfAngle, CVector3 const& a_vTarget, float a_fDt,
                  CKPathFindingCpnt* a_pFollower, SJumpMoveCpnt& a_rJump);

    // The push away from blocked cells around the position; null without a
    // graph node or a path-finding service.
    void ComputeStaticAvoidForce(CVector3 const& a_vPosition, CVector3& a_rvForce, CKPathFindingCpnt& a_rFollower) const;
    // The push of a 2 x 2 block of cells, centres (X, Y) at (0, 0), (0, 2),
    // (2, 0), (2, 2) in units of half a cell, free flags in that order; the
    // position (X, Y) lies in [0, 2] x [0, 2]. x along Y, z along X. False,
    // null push, when all four are blocked. The radius shortens the reach by
    // k = h / (h - radius); ComputePFForceFct is the push without it.
    bool ComputePFForceFctWithRadius(bool const (&a_abFree)[4], float a_fX, float a_fY, float a_fHalfCell,
                                     CVector3& a_rvForce) const
    {
        return BlockPush(a_abFree, a_fX, a_fY, a_fHalfCell / (a_fHalfCell - m_Tuning.m_fRadius), a_rvForce);
    }
    static bool ComputePFForceFct(bool const (&a_abFree)[4], float a_fX, float a_fY, CVector3& a_rvForce)
    {
        return BlockPush(a_abFree, a_fX, a_fY, 1.0f, a_rvForce);
    }
    static bool IsPositionWalkable(CVector3 const& a_vPosition, CKPathFindingCpnt& a_rFollower);

    static uint32_t GetMvtAnimFromFloatAngle(float a_fMoveHeading, float a_fBodyAngle);
    // Heading of (x, z): acos z, 2pi - acos z when x < 0; pi for z < -1, 0 for z > 1.
    static float Heading(float a_fX, float a_fZ);

    STuning m_Tuning;
    uint32_t m_u32MvtAnim = eAnimIdle;
    float m_fAnimRate = 1.0f;
    CSmoothedFloat32Linear m_Speed;

private:
    static bool BlockPush(bool const (&a_abFree)[4], float a_fX, float a_fY, float a_fK, CVector3& a_rvForce);
    void SetAnimRate(float a_fSpeed, float a_fJumpLength);
};
