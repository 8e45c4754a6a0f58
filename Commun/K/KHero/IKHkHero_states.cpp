// The hero's common dynamic states beside the ground state (slope slide,
// impulse, curve, bounce, swim) and the effects of the ground's types.
#include <cmath>
#include <cstring>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KHeroTime.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"

namespace
{


// Moves the hero through a frame of slope slide, impulse, curve, bounce or swim, and applies what
// bouncing, deadly and harmful ground does to it. A handler sets or clears flags on enter and
// leave; on a frame it adds to m_vMove and updates the speeds, heading and direction that the next
// frame starts from. The evaluate methods read the shared flags, so a curve or bounce ends by its
// handler clearing its own flag. TestGroundFlags arms the bounce and calls MakeImpactImpulse,
// whose stored push DynamicStateImpulse then plays out.
CVector3 FromHeading(float a_fHeading)
{
    return {std::cos(a_fHeading), 0.0f, std::sin(a_fHeading)};
}

bool IsNull(CVector3 const& a_v)
{
    return a_v.x == 0.0f && a_v.y == 0.0f && a_v.z == 0.0f;
}

}  // namespace

// The ground holds the bits of a float in an integer field, and memcpy reads them back without
// breaking the aliasing rules. The caller gives the number its meaning: bounce speed, water height
// or damage level. No ground counts as 0.
float IKHkHero::GroundValue(CGround const* a_pGround)
{
    if (!a_pGround)
    {
        return 0.0f;
    }
    float f = 0.0f;
    std::memcpy(&f, &a_pGround->m_ui32Value, sizeof f);
    return f;
}

// Compares the state's method pointer rather than its index, so the answer does not depend on the
// order in which the engine holds its states. An index past the count or a state missing from the
// list gives eMoveModeOther.
uint8_t IKHkHero::ExtGetMoveMode() const
{
    uint8_t const u8Current = m_DynamicEngine.GetCurrent();
    FHeroState const* pStates = m_DynamicEngine.GetStates();
    if (!pStates || u8Current >= m_DynamicEngine.GetCount())
    {
        return eMoveModeOther;
    }
    struct SMode
    {
        FHeroState m_pfState;
        uint8_t m_u8Mode;
    };
    static SMode const s_aModes[] = {
        {&IKHkHero::DynamicStateGround, eMoveModeGround}, {&IKHkHero::DynamicStateSlopeSlide, eMoveModeSlopeSlide},
        {&IKHkHero::DynamicStateImpulse, eMoveModeImpulse}, {&IKHkHero::DynamicStateBounce, eMoveModeBounce},
        {&IKHkHero::DynamicStateSwim, eMoveModeSwim},     {&IKHkHero::DynamicStateCurve, eMoveModeCurve},
    };
    for (SMode const& mode : s_aModes)
    {
        if (pStates[u8Current] == mode.m_pfState)
        {
            return mode.m_u8Mode;
        }
    }
    return eMoveModeOther;
}

// ---- Slope slide ------------------------------------------------------------------------

bool IKHkHero::EvaluateDynamicStateSlopeSlide(IKTime* a_pTime, uint8_t)
{
    // The comparison is strict: with a delay of 0.5 s, exactly 0.5 s since the steep-slope event
    // is not yet enough.
    return (m_u32DynamicFlags & eDynSteepSlope) && !(m_u32DynamicFlags & eDynInAir) &&
           KHeroTotalTime(a_pTime) - m_afEventTimes[eTimeSteepSlope] > m_Tuning.m_fSlopeSlideDelay;
}

uint8_t IKHkHero::DynamicStateSlopeSlide(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        m_fHorizontalSpeed = 0.0f;
        m_fVerticalSpeed = 0.0f;
        m_u32DynamicFlags |= eDynJumpForbidden;
        m_u32ControlFlags |= eCtrlSliding;
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        m_vWantedDirection = m_vDirection;
        // The ceiling-hit bit is cleared and set again only in the air, so after leaving it equals
        // the in-air bit, whatever it held before.
        m_u32DynamicFlags = (m_u32DynamicFlags & ~(eDynCeilingHit | eDynJumpForbidden)) |
                            ((m_u32DynamicFlags & eDynInAir) ? eDynCeilingHit : 0u);
        m_u32ControlFlags &= ~eCtrlSliding;
        return a_u8Index;
    }
    float const fDt = KHeroFrameTime(a_pTime);
    if (fDt <= 0.0f)
    {
        m_fHorizontalSpeed = m_fVerticalSpeed = 0.0f;
        return a_u8Index;
    }
    // 1.
    CVector3 v = KVec::AddScaled(CVector3(0.0f, m_fVerticalSpeed, 0.0f), m_vDirection, m_fHorizontalSpeed);
    // 2.
    CVector3 const& n = m_vGroundNormal;
    CVector3 const h = KVec::Normalized(CVector3(n.x, 0.0f, n.z));
    // The normal leans downhill, so its horizontal part h points that way. The stick helps only
    // within 90 degrees of h; uphill input is ignored.
    bool const bPush = m_u8StickSpeedMode != 0 && KVec::Dot(h, m_vWantedDirection) > 0.0f;
    // 3. Downhill along the slope.
    CVector3 const s = KVec::Normalized(KVec::Cross(KVec::Cross(n, h), n));
    // For ground rising towards +z at 45 degrees, n is (0, 0.71, -0.71) and h is (0, 0, -1), which
    // makes s (0, -0.71, -0.71). A slide speed of 6 then gives the target velocity (0, -4.24,
    // -4.24).
    CVector3 const t = KVec::Scale(s, m_Tuning.m_fSlopeSlideSpeed);
    // 4.
    CVector3 vDisplacement;
    float fRemaining = fDt;
    // A frame as long as 2.5 sub-steps runs three passes, the last with half a step.
    do
    {
        float const fStep = std::fmin(c_fSubStep, fRemaining);
        if (!(v == t))
        {
            CVector3 const d = KVec::Sub(t, v);
            float const a = m_Tuning.m_fSlopeSlideAcceleration * fStep;
            float const fD2 = KVec::Dot(d, d);
            // The velocity snaps to the target when this step would overshoot it, as with a = 0.2
            // and a gap of 0.1. The second test keeps a gap of 0 or NaN away from the division
            // below.
            if (a * a > fD2 || !(fD2 > 0.0f))
            {
                v = t;
            }
            else
            {
                v = KVec::AddScaled(v, d, a / std::sqrt(fD2));
            }
        }
        vDisplacement = KVec::AddScaled(vDisplacement, v, fStep);
        if (bPush)
        {
            // The push goes into the displacement and not into v, so the speeds stored for the
            // next frame hold the slide alone and the push does not build up.
            vDisplacement = KVec::AddScaled(vDisplacement, m_vWantedDirection, m_Tuning.m_fSlopePushSpeed * fStep);
        }
        fRemaining -= c_fSubStep;
    } while (fRemaining > 0.0f);
    // 5.
    if (t.x != 0.0f || t.z != 0.0f)
    {
        CSmoothedFloat32Angular heading{t.GetAngleAroundYAxis(),
                                        float(m_Rates.m_u16SlopeTurnRate) * c_fHeroRadiansPerDegree, m_fHeading};
        m_fHeading = heading.UpdateCurrentValue(fDt);
    }
    // 6.
    m_vMove = KVec::Add(m_vMove, vDisplacement);
    m_fHorizontalSpeed = std::sqrt(v.x * v.x + v.z * v.z);
    m_fVerticalSpeed = v.y;
    // The next frame rebuilds its velocity from this direction and the two speeds, so the three
    // must be stored together.
    m_vDirection = FromHeading(m_fHeading);
    return a_u8Index;
}

// ---- Impulse ----------------------------------------------------------------------------

uint8_t IKHkHero::DynamicStateImpulse(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        m_u32DynamicFlags |= eDynImpulseRunning;
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        m_u32DynamicFlags &= ~eDynImpulseRunning;
        return a_u8Index;
    }
    // A wanted speed of 0 with the push's deceleration brings the hero to a stop: 4 u/s at 8 u/s²
    // lasts 0.5 s.
    SHeroCharacterDynamicProperties props;
    props.m_vDirection = m_Impulse.m_vPushDirection;
    props.m_vWantedDirection = m_Impulse.m_vFacingTarget;
    props.m_fWantedSpeed = 0.0f;
    props.m_fHorizontalAcceleration = m_Impulse.m_fDeceleration;
    props.m_fVerticalRate = m_fCurrentGravity;
    props.m_fVerticalTargetSpeed = m_Tuning.m_fMaxFallSpeed;
    props.m_fTurnRate = m_Impulse.m_fTurnRate;
    props.m_fMaxDistance = 0.0f;
    props.m_u8AlongGround = 0;
    props.m_u8MoveAlongWantedDirection = 0;
    // The push runs along its own direction while the hero turns to face its target.
    float const fHeadingBefore = m_fHeading;
    // Saved before the step, like the heading above, because the hero's own turn has to start from
    // where it faced and not from what the step leaves behind.
    CVector3 const vFacing = m_vDirection;
    ComputeCharacterDynamic(a_pTime, props, m_vMove);
    // The step turned the push direction: it is the hero that turns.
    CSmoothedFloat32Angular heading{
        IsNull(m_Impulse.m_vFacingTarget) ? fHeadingBefore : m_Impulse.m_vFacingTarget.GetAngleAroundYAxis(),
        m_Impulse.m_fTurnRate * c_fHeroRadiansPerDegree, IsNull(vFacing) ? fHeadingBefore : vFacing.GetAngleAroundYAxis()};
    m_fHeading = heading.UpdateCurrentValue(KHeroFrameTime(a_pTime));
    m_vDirection = FromHeading(m_fHeading);
    return a_u8Index;
}

// Stores the push for DynamicStateImpulse and sets the speeds at once. The push points
// horizontally from the source to the hero: a source at z -5 and a hero at z -10 give (0, 0, -1).
// If both speeds are 0 nothing changes, flags included.
void IKHkHero::MakeImpactImpulse(SHeroImpulse const& a_Impulse, CVector3 const& a_vSource)
{
    if (a_Impulse.m_fHorizontalSpeed == 0.0f && a_Impulse.m_fVerticalSpeed == 0.0f)
    {
        return;
    }
    // 1.
    m_u32DynamicFlags |= eDynImpact;
    // 2.
    m_Impulse.m_vPushDirection =
        KVec::Normalized(CVector3(m_vPosition.x - a_vSource.x, 0.0f, m_vPosition.z - a_vSource.z));
    // 3.
    m_fHorizontalSpeed = a_Impulse.m_fHorizontalSpeed;
    m_fVerticalSpeed = a_Impulse.m_fVerticalSpeed;
    m_Impulse.m_fDeceleration = a_Impulse.m_fDeceleration;
    m_Impulse.m_fTurnRate = float(m_Rates.m_u16ImpulseTurnRate);
    // 4. Pushed from the front, the hero keeps facing the source.
    m_Impulse.m_vFacingTarget = KVec::Dot(m_vDirection, m_Impulse.m_vPushDirection) < 0.0f
                                    ? KVec::Scale(m_Impulse.m_vPushDirection, -1.0f)
                                    : m_Impulse.m_vPushDirection;
    // 5.
    m_Impulse.m_u8AlongGround = 0;
    // With this flag cleared EvaluateDynamicStateBounce fails, so a bounce does not go on against
    // the new push.
    m_u32ControlFlags &= ~eCtrlBounceActive;
    // 6. No jump until landing.
    if (m_fVerticalSpeed != 0.0f)
    {
        InformCameraOfLeaderJump(true);
        m_u32DynamicFlags = (m_u32DynamicFlags | eDynInAir | eDynCeilingHit) & ~eDynLanded;
    }
}

// ---- Curve ------------------------------------------------------------------------------

bool IKHkHero::EvaluateDynamicStateCurve(IKTime*, uint8_t)
{
    return (m_u32ControlFlags & eCtrlCurveJump) != 0;
}

// Runs m_fCurveT from 0 to 1 over m_fCurveDuration along the four points of m_avCurve. Frames of
// 0.05 s on a duration of 0.2 s give 0.25, 0.5, 0.75 and 1. The points, duration and parameter
// have to be set before the state is entered.
uint8_t IKHkHero::DynamicStateCurve(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        MakeJump(a_pTime, true);
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        m_vWantedDirection = m_vDirection;
        m_u32ControlFlags &= ~eCtrlCurveJump;
        return a_u8Index;
    }
    float const fDt = KHeroFrameTime(a_pTime);
    // A duration of 0 (or none that makes sense) ends the curve at once.
    float fT = m_fCurveDuration > 0.0f ? m_fCurveT + fDt / m_fCurveDuration : 1.0f;
    // A NaN parameter fails both outer comparisons and becomes 1, so it ends the curve instead of
    // holding the hero in it.
    fT = fT >= 0.0f ? (fT < 1.0f ? fT : 1.0f) : (fT < 0.0f ? 0.0f : 1.0f);
    m_fCurveT = fT;
    CVector3 p;
    GetBSplinePosition(p, m_avCurve[0], m_avCurve[1], m_avCurve[2], m_avCurve[3], fT);
    // The clamp yields exactly 1, so equality is enough. The flag goes now, yet the last move is
    // still made below.
    if (fT == 1.0f)
    {
        m_u32ControlFlags &= ~eCtrlCurveJump;
    }
    // Measured from the hero's real position and not from the previous curve point, so any drift
    // is made up in the next frame.
    CVector3 const d = KVec::Sub(p, m_vPosition);
    m_vMove = KVec::Add(m_vMove, d);
    float const fHorizontal = std::sqrt(d.x * d.x + d.z * d.z);
    m_fVerticalSpeed = fDt > 0.0f ? d.y / fDt : 0.0f;
    m_fHorizontalSpeed = fDt > 0.0f ? fHorizontal / fDt : 0.0f;
    if (fHorizontal > 0.0f)
    {
        m_vDirection = CVector3(d.x / fHorizontal, 0.0f, d.z / fHorizontal);
        m_fHeading = m_vDirection.GetAngleAroundYAxis();
    }
    return a_u8Index;
}

// ---- Bounce -----------------------------------------------------------------------------

bool IKHkHero::EvaluateDynamicStateBounce(IKTime*, uint8_t)
{
    return (m_u32ControlFlags & eCtrlBounceActive) != 0;
}

// Carries the hero along m_vBounceVelocity until gravity has used it up: 10 u/s against a gravity
// of 20 lasts about 0.5 s. The velocity shrinks to zero without turning back, so the fall is left
// to another state.
uint8_t IKHkHero::DynamicStateBounce(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        MakeJump(a_pTime, true);
        m_u32StateFlags |= eStateBounceEntered;
        m_u32DynamicFlags |= eDynJumpForbidden;
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        m_u32ControlFlags &= ~eCtrlBounceActive;
        m_u32DynamicFlags &= ~eDynJumpForbidden;
        return a_u8Index;
    }
    float const fDt = KHeroFrameTime(a_pTime);
    if (fDt <= 0.0f)
    {
        m_fHorizontalSpeed = m_fVerticalSpeed = 0.0f;
        return a_u8Index;
    }
    // 1. Gravity eats the throw along its own line.
    CVector3 vDisplacement;
    float fRemaining = fDt;
    do
    {
        float const fStep = std::fmin(c_fSubStep, fRemaining);
        CVector3 const u = KVec::Normalized(m_vBounceVelocity);
        float const m = m_fCurrentGravity * fStep;
        CVector3 const um = KVec::Scale(u, m);
        // The negated less-than also sends equal lengths and NaN to the zero branch. The zero must
        // be exact, because IsNull below is what ends the bounce.
        if (!(KVec::Length(um) < KVec::Length(m_vBounceVelocity)))
        {
            m_vBounceVelocity = CVector3();
        }
        else
        {
            m_vBounceVelocity = KVec::Sub(m_vBounceVelocity, um);
        }
        vDisplacement = KVec::AddScaled(vDisplacement, m_vBounceVelocity, fStep);
        fRemaining -= c_fSubStep;
    } while (fRemaining > 0.0f);
    // 2.
    if (IsLeader() && !IsNull(m_vStickDirection))
    {
        // Air control stays out of m_vBounceVelocity, so it cannot prolong the throw.
        vDisplacement = KVec::AddScaled(vDisplacement, m_vStickDirection, m_Tuning.m_fBounceAirControlSpeed * fDt);
    }
    // 3.
    if (m_vWantedDirection.x != 0.0f || m_vWantedDirection.z != 0.0f)
    {
        CSmoothedFloat32Angular heading{m_vWantedDirection.GetAngleAroundYAxis(),
                                        float(m_Rates.m_u16BounceTurnRate) * c_fHeroRadiansPerDegree, m_fHeading};
        m_fHeading = heading.UpdateCurrentValue(fDt);
    }
    // 4.
    m_vMove = KVec::Add(m_vMove, vDisplacement);
    // These are mean speeds over the frame, air control included. The early return for a frame
    // time of 0 or less keeps the division valid.
    m_fVerticalSpeed = vDisplacement.y / fDt;
    float const fHorizontal = std::sqrt(vDisplacement.x * vDisplacement.x + vDisplacement.z * vDisplacement.z);
    m_fHorizontalSpeed = fHorizontal > 0.0f ? fHorizontal / fDt : 0.0f;
    m_vDirection = FromHeading(m_fHeading);
    // 5. Over when the throw has died out.
    if (IsNull(m_vBounceVelocity))
    {
        m_u32ControlFlags &= ~eCtrlBounceActive;
    }
    return a_u8Index;
}

// ---- Swim -------------------------------------------------------------------------------

bool IKHkHero::EvaluateDynamicStateSwim(IKTime*, uint8_t)
{
    // Once submerged, the hero stays in this state until it surfaces, whatever the ground contact
    // says.
    if ((m_u32StateFlags & eStateSwimming) && !(m_u32StateFlags & eStateAtSurface))
    {
        return true;
    }
    // A hero jumping out of the water is not caught again while it still rises.
    if ((m_u32DynamicFlags & eDynInAir) && m_fVerticalSpeed > 0.0f)
    {
        return false;
    }
    CGround const* const pGround = m_GroundContact.m_pMesh;
    if (!pGround || !(pGround->m_ui16Flags & c_u16GroundWater))
    {
        return false;
    }
    float const fWater = GroundValue(pGround);
    // With a water line of 1, water 3 deep is swum and water 0.5 deep is not. A hero above the
    // surface does not swim yet.
    return fWater - m_vPositionOnGround.y > m_Tuning.m_fWaterLineHeight && !(fWater < m_vPosition.y);
}

uint8_t IKHkHero::DynamicStateSwim(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    uint8_t const u8Modes = m_u8SpeedModeCount;
    if (a_eEvent == eStateEnter)
    {
        uint8_t const s = m_pHeroGroup ? m_pHeroGroup->GetChildSwimFirstSpeedMode(m_u8HeroIndex) : 0;
        // Remembered so that leaving disables the same two rows that are enabled here.
        m_u8SwimSpeedMode = s;
        LockAllSpeedModesExcept(s, uint8_t(s + 1));
        // The sum is made in unsigned: a first mode of 255 gives 256, which fails the bound, where
        // a byte would wrap to row 0.
        for (unsigned i : {unsigned(s), unsigned(s) + 1})
        {
            if (m_pSpeedModes && i < u8Modes)
            {
                m_pSpeedModes[i].m_u8Enabled = 1;
            }
        }
        bool const bFromAir = (m_u32DynamicFlags & eDynInAir) != 0;
        m_u32StateFlags |= eStateInWater;
        // A hero that walks in starts at the surface; one that falls in starts submerged and may
        // not jump until it has risen.
        m_u32StateFlags = bFromAir ? (m_u32StateFlags & ~eStateAtSurface) : (m_u32StateFlags | eStateAtSurface);
        m_u32DynamicFlags = bFromAir ? (m_u32DynamicFlags | eDynJumpForbidden) : (m_u32DynamicFlags & ~eDynJumpForbidden);
        if (bFromAir)
        {
            InformCameraOfLeaderJump(false);
        }
        m_u32StateFlags |= eStateSwimming;
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        UnlockAllSpeedModes();
        uint8_t const s = m_u8SwimSpeedMode;
        for (unsigned i : {unsigned(s), unsigned(s) + 1})
        {
            if (m_pSpeedModes && i < u8Modes)
            {
                m_pSpeedModes[i].m_u8Enabled = 0;
            }
        }
        m_u32DynamicFlags &= ~eDynJumpForbidden;
        m_u32StateFlags &= ~(eStateSwimming | eStateAtSurface | eStateInWater);
        return a_u8Index;
    }
    float const fWater = GroundValue(m_GroundContact.m_pMesh);
    float const fDepth = fWater - m_vPosition.y;
    SHeroCharacterDynamicProperties props;
    ConfigureCharacterDynamicProperties(props);
    bool const bAtSurface = (m_u32StateFlags & eStateAtSurface) != 0;
    // At y -3 under water at height 0 the depth is 3; with a water line of 1 the move is +2, which
    // puts the hero at -1.
    if (bAtSurface)
    {
        // Held at the water line.
        m_vMove.y += fDepth - m_Tuning.m_fWaterLineHeight;
    }
    else
    {
        // The deeper, the faster it rises.
        props.m_fVerticalTargetSpeed = m_Tuning.m_fBuoyancyDepthFactor * fDepth;
        // Above the water the depth is negative, and the rate is held at 0 instead of following
        // it.
        props.m_fVerticalRate = std::fmax(0.0f, m_Tuning.m_fBuoyancyGain * fDepth);
        if (m_GroundContact.m_i32State == CGroundContactDatasInOut::eStateBelow && m_fVerticalSpeed < 0.0f)
        {
            m_fVerticalSpeed = 0.0f;
        }
    }
    ComputeCharacterDynamic(a_pTime, props, m_vMove);
    // The position has not moved yet, so this frame's move is added. The speed test lets a diving
    // hero sink through the water line; with water at 0 and a line of 1 it surfaces when it rises
    // past -1.
    if (!bAtSurface && m_fVerticalSpeed >= 0.0f &&
        m_vPosition.y + m_vMove.y + m_Tuning.m_fWaterLineHeight > fWater)
    {
        m_u32StateFlags |= eStateAtSurface;
        m_u32DynamicFlags &= ~eDynJumpForbidden;
        MakeLand();
        m_fVerticalSpeed = 0.0f;
    }
    return a_u8Index;
}

// ---- Ground effects ---------------------------------------------------------------------

void IKHkHero::TestGroundFlags(IKTime*)
{
    bool const bInAir = (m_u32DynamicFlags & eDynInAir) != 0;
    CGround const* const pGround = m_GroundContact.m_pMesh;
    // 1.
    if ((m_u32ControlFlags & eCtrlBounceGround) && !bInAir)
    {
        m_vBounceVelocity = KVec::Scale(m_vGroundNormal, GroundValue(pGround));
        m_u32ControlFlags |= eCtrlBounceActive;
    }
    // 2.
    if ((m_u32ControlFlags & eCtrlDeadlyGround) && !bInAir && IsLeader())
    {
        if (IKHeroPlayerReports* pReports = KGetHeroPlayerReports())
        {
            pReports->ExtPlayerKillPlayer();
        }
    }
    // 3.
    if ((m_u32ControlFlags & eCtrlHarmfulGround) && !bInAir && !(m_u32DynamicFlags & eDynNoGroundDamage) &&
        !(m_u32StateFlags & eStateGroundDamageImmune))
    {
        ReleaseControl();
        // The level as an integer: a value that is none (or out of range) counts as 0.
        float const fLevel = GroundValue(pGround);
        int const iLevel = fLevel >= 0.0f && fLevel < 256.0f ? int(fLevel) : 0;
        // The jump's start mirrored through the hero: a start at z 33 and a hero at z 35 give a
        // source at 37, so the push sends the hero back the way it came.
        CVector3 const vSource = KVec::Sub(KVec::Scale(m_vPosition, 2.0f), m_vJumpStartPosition);
        // Scaled as a copy, so the gain does not pile up in m_ImpactImpulse from hit to hit.
        SHeroImpulse impulse = m_ImpactImpulse;
        if (iLevel >= 2)
        {
            // Level 3 with a gain of 0.5 per damage gives 2 * 0.5 + 1 = 2, twice both speeds.
            // Levels 0 and 1 keep the plain impulse.
            float const fGain = float(iLevel - 1) * m_Tuning.m_fImpulseGainPerDamage + 1.0f;
            impulse.m_fHorizontalSpeed *= fGain;
            impulse.m_fVerticalSpeed *= fGain;
        }
        MakeImpactImpulse(impulse, vSource);
        if (IsLeader())
        {
            if (IKHeroPlayerReports* pReports = KGetHeroPlayerReports())
            {
                pReports->ExtPlayerTakeDamage(static_cast<unsigned char>(iLevel));
            }
        }
        m_u32DynamicFlags |= eDynGroundHit;
    }
}
