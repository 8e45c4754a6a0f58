// The hero's dynamics: the per-frame step, locomotion in sub-steps, the
// ground contact, moving ground, edge sliding, jumps and landing, and the
// node's model matrix. Headings are measured from +X towards +Z: a heading h
// is the direction (cos h, 0, sin h).
#include <algorithm>
#include <cmath>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KHeroTime.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/CLine.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

namespace
{
constexpr float c_fPi = 3.14159265358979f;
constexpr float c_fTwoPi = 2.0f * c_fPi;
constexpr float c_fHalfPi = 0.5f * c_fPi;
constexpr float c_fDegreesPerRadian = 57.29578f;
constexpr unsigned c_uMovingGroundId = 19;

// Borrowed, never deleted here, and null until KSetHeroPlayerReports is called, so callers of the
// getter must allow for null.
IKHeroPlayerReports* s_pPlayerReports = nullptr;

// Into [0, 2pi).
float WrapTwoPi(float a_f)
{
    // Most angles are within a turn of the range: no division for them.
    if (a_f >= 0.0f && a_f < c_fTwoPi)
    {
        return a_f;
    }
    if (a_f < 0.0f && a_f >= -c_fTwoPi)
    {
        float const f = a_f + c_fTwoPi;
        // A tiny negative angle such as -1e-9 plus 2pi rounds to 2pi itself, which lies outside
        // the half-open range, so it becomes 0.
        return f >= c_fTwoPi ? 0.0f : f;
    }
    // NaN fails both range tests above and infinity passes neither, so both arrive here. fmod
    // would turn them into NaN, which would then spread to the heading and the direction.
    if (!std::isfinite(a_f))
    {
        return 0.0f;
    }
    // fmod keeps the sign of its first argument: -7 gives about -0.717, and adding a turn gives
    // about 5.566.
    float f = std::fmod(a_f, c_fTwoPi);
    if (f < 0.0f)
    {
        f += c_fTwoPi;
    }
    return f >= c_fTwoPi ? 0.0f : f;
}

// Into [-pi, pi).
float WrapPi(float a_f)
{
    // Shifts by pi, wraps, and shifts back: 3.5 becomes 6.642, then 0.358, then -2.783. Exactly pi
    // comes out as -pi, and so does an angle that is not finite.
    return WrapTwoPi(a_f + c_fPi) - c_fPi;
}

// Told by class id, with null counting as not moving, so callers can pass a contact's mesh
// unchecked.
bool IsMovingGround(CGround const* a_pGround)
{
    return a_pGround && a_pGround->GetClassID() == c_uMovingGroundId;
}

// Looked up on every call and not kept, so the result may be null and must be tested each time.
CKSrvCamera* Camera()
{
    return g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
}

// The kind test by class ident: no run-time type search every frame.
CSGLeaf* NodeOf(IKSerializable* a_pObject)
{
    // The static_cast is valid only after the kind test; null and objects of another kind both
    // give null.
    return a_pObject && a_pObject->IsKindOfClass(CSGLeaf::c_uIdent) ? static_cast<CSGLeaf*>(a_pObject) : nullptr;
}

CKSrvCollision* Collision()
{
    // Fetched as the base service first and cast down only when the ident matches, so another kind
    // of collision service gives null and SlideOnBoundEdge then does nothing.
    IKService* const pService = g_pYellowPages ? g_pYellowPages->GetServiceCollision<IKService>() : nullptr;
    return pService && pService->IsKindOfClass(KMakeIdent(CKSrvCollision::c_uClassType, CKSrvCollision::c_uClassID))
               ? static_cast<CKSrvCollision*>(pService)
               : nullptr;
}

// The cosine of a whole number of degrees, from a table made once.
float CosineOfDegrees(uint8_t a_u8Degrees)
{
    // Built on the first call. With 256 entries, any uint8_t is a valid index, so no range check
    // is needed; entry 60 holds about 0.5.
    static float const* const s_pfTable = [] {
        static float s_af[256];
        for (int i = 0; i < 256; ++i)
        {
            s_af[i] = std::cos(float(i) * c_fHeroRadiansPerDegree);
        }
        return s_af;
    }();
    return s_pfTable[a_u8Degrees];
}

float HorizontalLength(CVector3 const& a_v)
{
    return std::sqrt(a_v.x * a_v.x + a_v.z * a_v.z);
}
}  // namespace

// Stores the pointer without taking ownership: the object must outlive its registration, and null
// takes it away again.
void KSetHeroPlayerReports(IKHeroPlayerReports* a_pReports)
{
    s_pPlayerReports = a_pReports;
}

IKHeroPlayerReports* KGetHeroPlayerReports()
{
    return s_pPlayerReports;
}

// ---- Speed modes ----------------------------------------------------------------------

uint8_t IKHkHero::ComputeSpeedMode(float a_fSpeed)
{
    // The last usable mode whose entry speed is reached wins, as the loop runs on after a match;
    // the table therefore has to be in rising order of speed. With no table or no usable mode the
    // result is 0.
    uint8_t const u8Count = m_u8SpeedModeCount;
    // The slope modifier picks the column of entry speeds; a value above 2 would read past the
    // three columns and falls back to 0.
    uint8_t const u8Modifier = m_u32SlopeModifier < 3 ? uint8_t(m_u32SlopeModifier) : 0;
    uint8_t u8Result = 0;
    for (uint8_t i = 0; m_pSpeedModes && i < u8Count; ++i)
    {
        SHeroSpeedMode const& mode = m_pSpeedModes[i];
        if (!mode.m_u8Enabled || mode.m_u8Locked)
        {
            continue;
        }
        if (mode.m_afEntrySpeeds[u8Modifier] <= a_fSpeed)
        {
            u8Result = i;
        }
        else if (u8Result == 0 && a_fSpeed != 0.0f)
        {
            // A hero that moves, however slowly, gets the first moving mode and not 0. With entry
            // speeds 0, 2 and 5, speed 1 gives mode 1, speed 3 also gives mode 1, and speed 0
            // stays in mode 0.
            u8Result = i;
        }
    }
    return u8Result;
}

// Also unlocks the two it names, so it replaces an earlier lock and does not add to it. Pass the
// same index twice to keep one mode; if both lie past the count, every mode is locked and
// ComputeSpeedMode answers 0.
void IKHkHero::LockAllSpeedModesExcept(uint8_t a_u8A, uint8_t a_u8B)
{
    uint8_t const u8Count = m_u8SpeedModeCount;
    for (uint8_t i = 0; m_pSpeedModes && i < u8Count; ++i)
    {
        m_pSpeedModes[i].m_u8Locked = (i == a_u8A || i == a_u8B) ? 0 : 1;
    }
}

// Clears the locks only: a mode that is not enabled stays out of ComputeSpeedMode's choice.
void IKHkHero::UnlockAllSpeedModes()
{
    uint8_t const u8Count = m_u8SpeedModeCount;
    for (uint8_t i = 0; m_pSpeedModes && i < u8Count; ++i)
    {
        m_pSpeedModes[i].m_u8Locked = 0;
    }
}

// ---- The per-frame step -----------------------------------------------------------------

void IKHkHero::DynamicManager(IKTime* a_pTime)
{
    // The frame takes one of three ways: mirroring the node, standing still without time, or the
    // full step. Each of them ends by clearing the two displacements, so a push handed in is used
    // for one frame at most.
    float const fDt = KHeroFrameTime(a_pTime);
    // 1. Held outside or suspended: the hero mirrors its node.
    if ((m_u32ControlFlags & eCtrlDynamicsHandedOut) || (m_u32StateFlags & eStateDynamicsSuspended))
    {
        CSGLeaf* const pLeaf = NodeOf(GetSceneLeafObject());
        m_DynamicEngine.Stop(this, a_pTime);
        // Saved before the node's position is read, because the move and both speeds below are the
        // difference between the two.
        m_vOldPosition = m_vPosition;
        if (pLeaf)
        {
            LwMatrix const& m = pLeaf->WorldMatrix();
            m_vPosition = m.pos;
            // Flattened to the horizontal. A node facing straight up or down leaves x and z at 0,
            // and the heading is then kept as it was.
            CVector3 const vAt(m.at.x, 0.0f, m.at.z);
            m_vDirection = KVec::Normalized(vAt);
            // The heading stays the direction's, or the next free frame turns
            // the hero back to where it faced before.
            if (m_vDirection.x != 0.0f || m_vDirection.z != 0.0f)
            {
                m_fHeading = m_vDirection.GetAngleAroundYAxis();
            }
        }
        m_vMove = KVec::Sub(m_vPosition, m_vOldPosition);
        // Speeds are a move over the frame time: none without time.
        m_fHorizontalSpeed = fDt > 0.0f ? HorizontalLength(m_vMove) / fDt : 0.0f;
        m_fVerticalSpeed = fDt > 0.0f ? m_vMove.y / fDt : 0.0f;
        // Sets the tolerances that ApplyGroundContact uses, so it must come first.
        // ApplyGroundContact also overwrites m_vOldPosition, which is why the move is taken before
        // it.
        ConfigureGroundContact(m_vMove.y, m_fHorizontalSpeed);
        ApplyGroundContact(a_pTime, m_vPosition);
        m_u8SpeedMode = ComputeSpeedMode(m_fHorizontalSpeed);
        m_vDisplacement = m_vDisplacement2 = CVector3();
        return;
    }
    // Without time nothing moves, and a speed over no time is none.
    if (fDt <= 0.0f)
    {
        m_fHorizontalSpeed = 0.0f;
        m_fVerticalSpeed = 0.0f;
        m_vMove = CVector3();
        m_vDisplacement = m_vDisplacement2 = CVector3();
        return;
    }
    // 2.
    CVector3 vCarry;
    // Works from last frame's contact and comes before the states are evaluated, because it can
    // land the hero, start a fall or turn its heading.
    FollowDynamicGround(a_pTime, vCarry);
    // 3. Steep slope.
    bool bSteep = false;
    // Forced steepness needs both the ability and ground flagged as impact ground; otherwise the
    // slope test decides. With a steep angle of 45 the limit is about 0.707, so a normal with y
    // 0.6, a slope of some 53 degrees, is steep.
    if (m_Abilities.m_u8ForcedSteepTest && (m_u32ControlFlags & eCtrlImpactGround))
    {
        bSteep = true;
    }
    else if (m_Abilities.m_u8SlopeTest)
    {
        // The angle to +Y at least the steep angle: its cosine at most the angle's.
        bSteep = m_Angles.m_u8SteepSlopeAngle == 0 ||
                 std::min(m_vGroundNormal.y, 1.0f) <= CosineOfDegrees(m_Angles.m_u8SteepSlopeAngle);
    }
    if (bSteep)
    {
        // The time is stamped only when the slope turns steep, so it tells how long the hero has
        // been on it; stamping every frame would keep that at 0.
        if (!(m_u32DynamicFlags & eDynSteepSlope))
        {
            m_u32DynamicFlags |= eDynSteepSlope;
            m_afEventTimes[eTimeSteepSlope] = KHeroTotalTime(a_pTime);
        }
    }
    else
    {
        m_u32DynamicFlags &= ~eDynSteepSlope;
    }
    // 4.
    m_DynamicEngine.Change(this, a_pTime, m_DynamicEngine.Evaluate(this, a_pTime, m_pSortedDynamicStates));
    // 5.
    m_vMove = KVec::Add(KVec::Add(vCarry, m_vDisplacement), m_vDisplacement2);
    // 6.
    float const fSpeedBefore = m_fHorizontalSpeed;
    // The running state adds its locomotion to m_vMove, which already holds the carry and the
    // displacements. Filling m_vMove after this call would wipe out the hero's own movement.
    if (!(m_u32StateFlags & eStateNoStateUpdate))
    {
        m_DynamicEngine.Update(this, a_pTime);
    }
    // 7.
    m_u32ControlFlags &= ~eCtrlStartedMoving;
    // Lasts one frame: it is cleared on every full step and set only when the speed leaves exactly
    // 0.
    if (fSpeedBefore == 0.0f && m_fHorizontalSpeed != 0.0f)
    {
        m_u32ControlFlags |= eCtrlStartedMoving;
    }
    // 8.
    CVector3 vNewPosition = KVec::Add(m_vPosition, m_vMove);
    // Kept before the edges, the path-finding area and the ground correct it, so it is the move
    // the hero wanted, not the one it got.
    m_vLastMove = m_vMove;
    // 9.
    if (m_u32StateFlags & eStateNoGroundContact)
    {
        m_vOldPosition = m_vPosition;
        m_vPosition = vNewPosition;
    }
    else
    {
        if (m_Abilities.m_u8EdgeSliding)
        {
            bool const bNoCarry = vCarry.x == 0.0f && vCarry.y == 0.0f && vCarry.z == 0.0f;
            // The slide tests the hero's own move only, so it needs the carry to take out again,
            // and the flag spares that work when the carry is zero.
            SlideOnBoundEdge(m_vMove, vNewPosition, vCarry, bNoCarry);
        }
        KeepInValidPF(a_pTime, m_vMove, vNewPosition, false);
        // The tolerances come from m_vMove as the two corrections above left it; setting them
        // earlier would use a fall or a speed that may have changed.
        ConfigureGroundContact(m_vMove.y, m_fHorizontalSpeed);
        ApplyGroundContact(a_pTime, vNewPosition);
    }
    // 10. Display offset: a correction is shown smoothly.
    if (m_Abilities.m_u8DisplaySmoothing && !(m_u32ControlFlags & (eCtrlDisplayOffset | eCtrlDisplayOffsetSuppressed)) &&
        ((m_u32ControlFlags & eCtrlPathCorrected) || (m_u32DynamicFlags & eDynSlidOnEdge) ||
         !(m_vDisplacement2 == CVector3())))
    {
        // The node still stands where it was last drawn, so node minus new position makes the next
        // drawing start there. With the node at x 5 and the hero now at 3 the offset is 2, and
        // ConstructObjectMatrix shrinks it over the following frames. Height is left out, so
        // vertical changes show at once. While an offset is running no new one is taken.
        if (CSGLeaf* const pLeaf = NodeOf(GetSceneLeafObject()))
        {
            CVector3 const vNode = pLeaf->WorldMatrix().pos;
            m_vDisplayOffset = CVector3(vNode.x - vNewPosition.x, 0.0f, vNode.z - vNewPosition.z);
            m_u32ControlFlags |= eCtrlDisplayOffset;
        }
    }
    // 11.
    m_u8SpeedMode = ComputeSpeedMode(m_fHorizontalSpeed);
    // Comes after the speed mode was chosen, so ComputeSpeedMode has just used the slope modifier
    // of the previous step.
    UpdateSpeedModifiersFlags();
    m_vDisplacement = m_vDisplacement2 = CVector3();
}

// Does its work on the update event alone and returns its own index for every event, so it never
// asks for another state itself.
uint8_t IKHkHero::DynamicStateGround(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateUpdate)
    {
        SHeroCharacterDynamicProperties props;
        ConfigureCharacterDynamicProperties(props);
        ComputeCharacterDynamic(a_pTime, props, m_vMove);
    }
    return a_u8Index;
}

// ---- Locomotion -------------------------------------------------------------------------

void IKHkHero::ConfigureCharacterDynamicProperties(SHeroCharacterDynamicProperties& a_rOut) const
{
    bool const bInAir = (m_u32DynamicFlags & eDynInAir) != 0;
    a_rOut.m_vDirection = m_vDirection;
    // A hero that may not steer keeps its direction and wants speed 0, so it slows down at its
    // normal acceleration instead of stopping dead.
    if (!m_Abilities.m_u8CanMove || (m_u32DynamicFlags & eDynDontSteer) || (m_u32StateFlags & eStateDontSteer))
    {
        a_rOut.m_vWantedDirection = m_vDirection;
        a_rOut.m_fWantedSpeed = 0.0f;
    }
    else
    {
        a_rOut.m_vWantedDirection = m_vWantedDirection;
        a_rOut.m_fWantedSpeed = m_fWantedSpeed;
    }
    // Falling is modelled as the vertical speed moving towards the maximum fall speed at the rate
    // of gravity, so it can never run past that speed.
    a_rOut.m_fVerticalRate = m_fCurrentGravity;
    a_rOut.m_fVerticalTargetSpeed = m_Tuning.m_fMaxFallSpeed;
    a_rOut.m_fHorizontalAcceleration = bInAir ? m_Tuning.m_fAccelerationInAir : m_Tuning.m_fAccelerationOnGround;
    uint8_t const u8Modes = m_u8SpeedModeCount;
    // Column 0 holds the turn rate on the ground and column 1 the one in the air, in degrees per
    // second; ComputeCharacterDynamic converts them to radians. A mode outside the table gives
    // rate 0.
    a_rOut.m_fTurnRate = m_pSpeedModes && m_u8SpeedMode < u8Modes
                             ? float(m_pSpeedModes[m_u8SpeedMode].m_au16TurnRates[bInAir ? 1 : 0])
                             : 0.0f;
    // These defaults mean no limit: ComputeCharacterDynamic takes a maximum distance of 0 as
    // unlimited.
    a_rOut.m_u8MoveAlongWantedDirection = 0;
    a_rOut.m_fMaxDistance = 0.0f;
    // A follower does not overshoot the waypoint it walks to.
    if (!IsLeader() && m_fHorizontalSpeed != 0.0f && (m_u32PathFollowingFlags & (1u << 1)) &&
        !(m_u32PathFollowingFlags & (1u << 7)))
    {
        CVector3 const& vNext = m_PathFindingCpnt.m_vNextPoint;
        float const fDistance = HorizontalLength(KVec::Sub(vNext, m_vPosition));
        if (fDistance < m_Tuning.m_fWaypointBrakingDistance)
        {
            // Close to the waypoint the hero walks straight along its wish and no further than
            // what is left. With 0.2 to go and a frame worth 0.5, it moves 0.2.
            a_rOut.m_u8MoveAlongWantedDirection = 1;
            a_rOut.m_fMaxDistance = fDistance;
        }
    }
    a_rOut.m_u8AlongGround = bInAir ? 0 : 1;
}

void IKHkHero::ComputeCharacterDynamic(IKTime* a_pTime, SHeroCharacterDynamicProperties const& a_Props,
                                       CVector3& a_rMove)
{
    // Integrates speeds and heading over the frame and adds the result to a_rMove, which the
    // caller has already filled with other movement. Without frame time the move stays as it is
    // and both speeds become 0.
    float const fDt = KHeroFrameTime(a_pTime);
    if (fDt <= 0.0f)
    {
        m_fHorizontalSpeed = 0.0f;
        m_fVerticalSpeed = 0.0f;
        return;
    }
    // 1.
    CSmoothedFloat32Linear horizontal{a_Props.m_fWantedSpeed, a_Props.m_fHorizontalAcceleration, m_fHorizontalSpeed};
    // The braces take target, rate and current value in that order, so both speeds carry on from
    // where the last frame left them.
    CSmoothedFloat32Linear vertical{a_Props.m_fVerticalTargetSpeed, a_Props.m_fVerticalRate, m_fVerticalSpeed};
    // The hero's own direction is its heading already: no angle to compute.
    float const fCurrentHeading =
        a_Props.m_vDirection == m_vDirection ? m_fHeading : a_Props.m_vDirection.GetAngleAroundYAxis();
    // Without a horizontal wish the target is the present heading, so the hero does not turn; the
    // angle of a zero vector would mean nothing.
    float fTargetHeading = fCurrentHeading;
    if (a_Props.m_vWantedDirection.x != 0.0f || a_Props.m_vWantedDirection.z != 0.0f)
    {
        fTargetHeading = a_Props.m_vWantedDirection.GetAngleAroundYAxis();
    }
    CSmoothedFloat32Angular heading{fTargetHeading, a_Props.m_fTurnRate * c_fHeroRadiansPerDegree, fCurrentHeading};
    // 2. Turn braking: stop before turning round, speed up when facing the way.
    if (m_Abilities.m_u8TurnBraking && !(m_u32DynamicFlags & eDynImpulseRunning))
    {
        // d is pi when the hero faces its wish, pi/2 at a right angle and 0 when it faces the
        // opposite way.
        float const d = std::fabs(c_fPi - WrapTwoPi(fCurrentHeading - fTargetHeading));
        if (d <= c_fHalfPi)
        {
            // At 90 degrees or more from the wish the hero brakes to a stop, and picks up speed
            // again once it has turned far enough.
            horizontal.m_fTarget = 0.0f;
        }
        else
        {
            // Nearer the wish, the acceleration grows from 1 to 2 times its value. At 30 degrees
            // off, d is 5pi/6 and the factor about 1.67.
            horizontal.m_fSpeed *= d / c_fHalfPi;
        }
    }
    // 3. Sub-steps.
    bool const bVertical = (m_u32DynamicFlags & eDynInAir) && !(m_u32DynamicFlags & eDynVerticalFrozen);
    float fHorizontalDistance = 0.0f;
    float fVerticalDistance = 0.0f;
    float fRemaining = fDt;
    do
    {
        // Steps of at most c_fSubStep keep the distance nearly the same at long and short frame
        // times; a frame of 2.5 steps runs as 1, 1 and 0.5. In each step the speed changes first,
        // and the new speed gives the distance.
        float const fStep = std::min(c_fSubStep, fRemaining);
        horizontal.UpdateCurrentValue(fStep);
        if (bVertical)
        {
            vertical.UpdateCurrentValue(fStep);
            fVerticalDistance += fStep * vertical.m_fCurrent;
        }
        else
        {
            // On the ground, or with the vertical movement frozen, no fall speed may build up, or
            // the hero would drop at full speed when it next leaves the ground.
            vertical.m_fCurrent = 0.0f;
        }
        fHorizontalDistance += fStep * horizontal.m_fCurrent;
        fRemaining -= c_fSubStep;
    } while (fRemaining > 0.0f);
    // 4.
    heading.UpdateCurrentValue(fDt);
    // 5.
    float const fDistance = a_Props.m_fMaxDistance > 0.0f && a_Props.m_fMaxDistance < fHorizontalDistance
                                ? a_Props.m_fMaxDistance
                                : fHorizontalDistance;
    // 6.
    CVector3 const vMoveDirection =
        a_Props.m_u8MoveAlongWantedDirection ? a_Props.m_vWantedDirection : a_Props.m_vDirection;
    CVector3 vHorizontalMove;
    if (a_Props.m_u8AlongGround)
    {
        // On the ground the move is tilted along the face under the hero, so walking up or down a
        // slope brings its own height change; in the air it stays horizontal. The direction is the
        // one from before this frame's turn.
        TransformHMoveWithGroundNormal(vMoveDirection, m_vGroundNormal, fDistance, vHorizontalMove);
    }
    else
    {
        vHorizontalMove = KVec::Scale(vMoveDirection, fDistance);
    }
    // 7.
    a_rMove.x += vHorizontalMove.x;
    // Takes both the height from the slope and the distance fallen; on the ground the second is 0.
    a_rMove.y += vHorizontalMove.y + fVerticalDistance;
    a_rMove.z += vHorizontalMove.z;
    // 8.
    m_fHorizontalSpeed = horizontal.m_fCurrent;
    m_fVerticalSpeed = vertical.m_fCurrent;
    // The direction is rebuilt from the wrapped heading, which keeps the two in step. The shortcut
    // above relies on that when it uses m_fHeading for m_vDirection without computing an angle.
    m_fHeading = WrapTwoPi(heading.m_fCurrent);
    m_vDirection = CVector3(std::cos(m_fHeading), 0.0f, std::sin(m_fHeading));
}

// ---- Ground contact ---------------------------------------------------------------------

void IKHkHero::ConfigureGroundContact(float a_fMoveY, float a_fHorizontalSpeed)
{
    // A falling move is added to both tolerances, since a fast fall can end far below the ground
    // within one frame and must still be recognised as a contact.
    float const fDown = a_fMoveY < 0.0f ? -a_fMoveY : 0.0f;
    float fStepUp = m_Tuning.m_fStepHeight + fDown;
    float const fReference = m_Tuning.m_fStepDownReferenceSpeed;
    // A reference speed of 0 would divide by 0: no growth then.
    if (!(m_u32DynamicFlags & eDynInAir) && fReference > 0.0f && a_fHorizontalSpeed > fReference)
    {
        // Running faster than the reference widens the step in proportion. With a step height of
        // 0.3 and a reference of 4, speed 6 gives 0.3 + 0.3 * 2 / 4 = 0.45.
        fStepUp += m_Tuning.m_fStepHeight * (a_fHorizontalSpeed - fReference) / fReference;
    }
    m_GroundContactIn.m_fFirstDepthTolerance = fStepUp;
    m_GroundContactIn.m_fSecondDepthTolerance = m_fBodyHeight + fDown;
}

void IKHkHero::GetPosOnGround(CGroundContactDatasInOut const& a_Contact, CVector3 const& a_vFallback,
                              CVector3& a_rOut)
{
    // Without a mesh there is nothing to project on, so the fallback is returned. Output and
    // fallback may be the same vector, as they are in TestGroundContact's step down.
    if (!a_Contact.m_pMesh)
    {
        a_rOut = a_vFallback;
        return;
    }
    a_Contact.ComputeWorldProjectionOnGround(a_rOut);
}

// Takes the position by value: both tries below correct this copy, and only the outcome is written
// to the hero.
void IKHkHero::ApplyGroundContact(IKTime* a_pTime, CVector3 a_vNewPosition)
{
    // 1.
    m_PreviousGroundContact = m_GroundContact;
    // 2.
    CVector3 const vFallback = m_vPosition;
    // The first try has already put x and z back when it fails, so the second one tests the old
    // place at the new height. That stops a hero at a wall without stopping its fall.
    if (!TestGroundContact(a_pTime, a_vNewPosition, vFallback, false))
    {
        m_fHorizontalSpeed = 0.0f;
        int32_t const i32First = m_GroundContact.m_i32State;
        if (!TestGroundContact(a_pTime, a_vNewPosition, vFallback, true))
        {
            // The flag needs both tries to find no ground at all; a try that was blocked for
            // another reason does not count.
            bool const bNone = i32First == CGroundContactDatasInOut::eStateNoGround &&
                               m_GroundContact.m_i32State == CGroundContactDatasInOut::eStateNoGround;
            if (bNone)
            {
                m_u32StateFlags |= eStateNoGroundFound;
            }
            // The failed contact is thrown away, so the next frame starts from the last contact
            // known before this one.
            m_GroundContact = m_PreviousGroundContact;
        }
    }
    // 3.
    m_vOldPosition = m_vPosition;
    // Written only now, because TestGroundContact reads m_vPosition as the old place while it
    // runs.
    m_vPosition = a_vNewPosition;
    // 4.
    int32_t const i32State = m_GroundContact.m_i32State;
    // Without a face to read, the normal becomes straight up, so the slope tests see flat ground
    // and not a leftover slope.
    if (m_GroundContact.m_pMesh && i32State != CGroundContactDatasInOut::eStateNoGround)
    {
        m_GroundContact.ComputeWorldNormalOfGroundFace(m_vGroundNormal);
    }
    else
    {
        m_vGroundNormal = g_unitYVector;
    }
    // 5.
    if ((m_u32DynamicFlags & eDynInAir) || (m_u32StateFlags & eStateInWater))
    {
        // In the air or in water the ground point is the projection below the hero and differs
        // from its position; standing, the two are the same.
        GetPosOnGround(m_GroundContact, m_vPosition, m_vPositionOnGround);
    }
    else
    {
        m_vPositionOnGround = m_vPosition;
    }
}

// Answers true when the corrected position may be kept, and false when x and z were put back and
// the caller should try again or give up. a_bVertical marks the second try, the one allowed to
// correct the height as well. Depending on the contact it also lands the hero or starts a fall.
bool IKHkHero::TestGroundContact(IKTime* a_pTime, CVector3& a_rNewPosition, CVector3 const& a_vFallback,
                                 bool a_bVertical)
{
    CKSrvCollision::GetGroundContact(m_GroundContactIn, &m_GroundContact, &a_rNewPosition, 1);
    bool const bInAir = (m_u32DynamicFlags & eDynInAir) != 0;
    bool const bInWater = (m_u32StateFlags & eStateInWater) != 0;
    CGround* const pMesh = m_GroundContact.m_pMesh;
    switch (m_GroundContact.m_i32State)
    {
        case CGroundContactDatasInOut::eStateNoGround:
            // The first try keeps the new height, so the second can still find ground at the old x
            // and z; if that fails too, the height goes back as well.
            a_rNewPosition = CVector3(a_vFallback.x, a_bVertical ? a_vFallback.y : a_rNewPosition.y, a_vFallback.z);
            return false;
        case CGroundContactDatasInOut::eStateDeepBelow:  // the head in the ground
        {
            a_rNewPosition.x = a_vFallback.x;
            a_rNewPosition.z = a_vFallback.z;
            if (a_bVertical)
            {
                // The push makes up the difference between the contact's distance and the second
                // tolerance plus 0.01. The small extra keeps the next test from landing exactly on
                // the limit.
                float const fPush = m_GroundContactIn.m_fSecondDepthTolerance + 0.01f - m_GroundContact.m_fDistance;
                CVector3 vDown = g_NegUnitYVector;
                if (IsMovingGround(pMesh) && pMesh->GetWorldMatrix())
                {
                    // A moving ground may be tilted, so its own up axis, reversed, gives the way
                    // out instead of the world's down.
                    CMatrix34 const& m = *pMesh->GetWorldMatrix();
                    vDown = KVec::Scale(KVec::Normalized(CVector3(m.up)), -1.0f);
                }
                a_rNewPosition = KVec::AddScaled(a_rNewPosition, vDown, fPush);
                CVector3 vOnGround;
                GetPosOnGround(m_GroundContact, a_rNewPosition, vOnGround);
                // After the push the ground may be less than a step above the feet, and then the
                // hero stands on it, unless the ground is marked as not for landing. Otherwise it
                // was a ceiling: the rise ends, and a hero in the air is marked as having hit it.
                if (vOnGround.y - a_rNewPosition.y < m_Tuning.m_fStepHeight && pMesh &&
                    !(pMesh->m_ui16Flags & c_u16GroundDontLand))
                {
                    a_rNewPosition = vOnGround;
                    MakeLand();
                }
                else
                {
                    m_fVerticalSpeed = 0.0f;
                    if (m_u32DynamicFlags & eDynInAir)
                    {
                        m_u32DynamicFlags |= eDynCeilingHit;
                    }
                }
                // Stamped for both outcomes. MakeJump refuses an asked jump until
                // m_fJumpDelayAfterHit has passed since this time.
                m_afEventTimes[eTimeCeilingHit] = KHeroTotalTime(a_pTime);
            }
            return false;
        }
        default:
            break;
    }
    // With this flag the hero may not step onto another mesh: a change counts as blocked. The
    // comparison relies on ApplyGroundContact having saved the previous contact first.
    if ((m_u32DynamicFlags & eDynKeepGround) && pMesh != m_PreviousGroundContact.m_pMesh)
    {
        a_rNewPosition.x = a_vFallback.x;
        a_rNewPosition.z = a_vFallback.z;
        return false;
    }
    if (m_GroundContact.m_i32State == CGroundContactDatasInOut::eStateBelow)  // step up
    {
        CVector3 vOnGround;
        GetPosOnGround(m_GroundContact, a_rNewPosition, vOnGround);
        if (bInAir)
        {
            // The position is left alone, so the hero passes through this ground and stays in the
            // air.
            if (pMesh && (pMesh->m_ui16Flags & GetChildGroundDontLandFlag()))
            {
                return true;  // not a ground this hero lands on
            }
            if (pMesh && (pMesh->m_ui16Flags & c_u16GroundDontLand))
            {
                // Met from below, a ground that cannot be landed on works like a ceiling: the hero
                // stops rising but is not lifted onto it.
                m_fVerticalSpeed = 0.0f;
                m_u32DynamicFlags |= eDynCeilingHit;
                return true;
            }
            // In water the hero is still put on the ground below, but it does not count as
            // landing, so its air and jump flags stay.
            if (!bInWater)
            {
                MakeLand();
            }
        }
        a_rNewPosition = vOnGround;
        return true;
    }
    // Ground below.
    if (bInAir || bInWater)
    {
        // A hero in the air or in water is not pulled down to ground below it.
        return true;
    }
    // A drop smaller than a step is followed, which keeps the hero on stairs and downhill. With a
    // step height of 0.3, a drop of 0.2 is followed while 0.5 starts a fall.
    if (m_GroundContact.m_fDistance < m_Tuning.m_fStepHeight)
    {
        GetPosOnGround(m_GroundContact, a_rNewPosition, a_rNewPosition);
        return true;
    }
    if (m_Abilities.m_u8CanJump)
    {
        // The false means nobody asked for a jump: the hero goes into the air with vertical speed
        // 0.
        MakeJump(a_pTime, false);
        return true;
    }
    // It never walks off a ledge.
    a_rNewPosition.x = m_vPosition.x;
    // m_vPosition is still the place before this move, so this takes back the step over the ledge
    // but leaves the height.
    a_rNewPosition.z = m_vPosition.z;
    return false;
}

// ---- Moving ground ----------------------------------------------------------------------

void IKHkHero::FollowDynamicGround(IKTime* a_pTime, CVector3& a_rCarry)
{
    // The carry is zero unless the ground really moves the hero, so every early return leaves a
    // usable result.
    a_rCarry = CVector3();
    CGround* const pGround = m_GroundContact.m_pMesh;
    int32_t const i32State = m_GroundContact.m_i32State;
    if (!m_Abilities.m_u8FollowMovingGround || i32State == CGroundContactDatasInOut::eStateNoGround ||
        !IsMovingGround(pGround) || !pGround->GetWorldMatrix())
    {
        // Forgetting the ground makes the next one count as new, so the hero is not turned by the
        // difference between two unrelated headings.
        m_pFollowedGround = nullptr;
        return;
    }
    float const fDt = KHeroFrameTime(a_pTime);
    CMatrix34 const& m = *pGround->GetWorldMatrix();
    CVector3 p;
    // The contact point is kept in the ground's own space. Taken through the matrix of this frame,
    // it shows where the spot under the hero has gone, and its distance from the hero is the
    // carry.
    m.TransformPoints(&p, &m_GroundContact.m_v3Projection, 1);
    bool const bNew = pGround != m_pFollowedGround;
    bool bJustLanded = (m_u32DynamicFlags & eDynLanded) != 0;
    if (m_u32DynamicFlags & eDynInAir)
    {
        // A ground that has risen a whole tolerance above a hero in the air catches it, even if it
        // was on its way up.
        if (p.y >= m_vPosition.y + m_GroundContactIn.m_fFirstDepthTolerance)
        {
            MakeLand();
            bJustLanded = true;
        }
    }
    float const fHeading = CVector3(m.at).GetAngleAroundYAxis();
    if ((m_u32DynamicFlags & eDynInAir) || (m_u32StateFlags & eStateSwimming))
    {
        // The ground and its heading are still noted in the air or while swimming, so the turn
        // made meanwhile is not applied in one go later.
        m_pFollowedGround = pGround;
        m_fFollowedGroundHeading = fHeading;
        return;
    }
    CVector3 const vDelta = KVec::Sub(p, m_vPosition);
    // A ground faster than a hero can be carried by is not followed.
    if (fDt <= 0.0f || KVec::Length(vDelta) > c_fMaxFollowedGroundSpeed * fDt)
    {
        m_pFollowedGround = nullptr;
        return;
    }
    // A ground that sinks by less than the tolerance takes the hero with it; one that drops away
    // faster leaves it falling. With a tolerance of 0.3, sinking 0.1 carries and 0.5 starts a
    // fall.
    if (m_GroundContactIn.m_fFirstDepthTolerance > m_vPosition.y - p.y)
    {
        a_rCarry = vDelta;
    }
    else
    {
        MakeJump(a_pTime, false);
    }
    // On a new ground, or just after landing, there is no earlier heading to compare with, so the
    // turn below comes out as 0.
    if (bNew || bJustLanded)
    {
        m_fFollowedGroundHeading = fHeading;
    }
    // The ground's heading turns the hero and its wish with it.
    float const fTurn = WrapPi(fHeading - m_fFollowedGroundHeading);
    // WrapPi gives the short way round: from 6.2 to 0.1 the ground has turned by about 0.18, not
    // by -6.1.
    if (fTurn != 0.0f)
    {
        m_fHeading = WrapTwoPi(m_fHeading + fTurn);
        m_vDirection = CVector3(std::cos(m_fHeading), 0.0f, std::sin(m_fHeading));
        // The wish turns too, or the hero would at once start turning back to where it was heading
        // before.
        TurnDirectionXZ(m_vWantedDirection, fTurn);
    }
    m_fFollowedGroundHeading = fHeading;
    m_pFollowedGround = pGround;
}

// ---- Edge sliding -----------------------------------------------------------------------

void IKHkHero::SlideOnBoundEdge(CVector3& a_rMove, CVector3& a_rNewPosition, CVector3 const& a_vCarry,
                                bool a_bCarryIsNull)
{
    // Both marks describe this frame alone, so they are cleared before any return, also when there
    // is no collision service.
    m_u32DynamicFlags &= ~eDynSlidOnEdge;
    m_u32StateFlags &= ~eStateEdgeHeadOn;
    CKSrvCollision* const pCollision = Collision();
    if (!pCollision)
    {
        m_i32SlideResult = 0;
        return;
    }
    CLine line;
    // Starts at the place the ground has carried the hero to and follows only its own move, so the
    // carry itself is not tested against edges.
    line.m_vOrigin = a_bCarryIsNull ? m_vPosition : KVec::Add(m_vPosition, a_vCarry);
    // The test starts above the feet, and the height passed below is shortened by the same amount,
    // so it still ends at the top of the body.
    line.m_vOrigin.y += m_Tuning.m_fEdgeTestHeight;
    line.m_vDirection = a_bCarryIsNull ? a_rMove : KVec::Sub(a_rMove, a_vCarry);
    m_i32SlideResult = pCollision->SlideOnGroundEdges(line, m_fEdgeSlideRadius, m_fBodyHeight - m_Tuning.m_fEdgeTestHeight,
                                                      m_aSlideResults[0], &m_aSlideResults[1], nullptr, true);
    // The loss is given in percent: 25 becomes 0.25, and a blocked hero then keeps 0.75 of its
    // speed.
    float const fLoss = float(m_Angles.m_u8EdgeSpeedLoss) / 100.0f;
    switch (m_i32SlideResult)
    {
        case 1:  // blocked
            // Goes back to the position before the frame, so the horizontal carry is lost along
            // with the hero's own move. The height is left for the ground contact to settle.
            a_rNewPosition.x = m_vPosition.x;
            a_rNewPosition.z = m_vPosition.z;
            a_rMove.x = 0.0f;
            a_rMove.z = 0.0f;
            m_fHorizontalSpeed *= 1.0f - fLoss;
            m_u32DynamicFlags |= eDynSlidOnEdge;
            break;
        case 2:
        case 3:
        {
            CVector3 const& vCorrection = m_aSlideResults[0].m_vCorrection;
            if (m_u32DynamicFlags & eDynInAir)
            {
                // In the air the correction is applied flat; the height belongs to the jump or
                // fall.
                a_rNewPosition.x += vCorrection.x;
                a_rNewPosition.z += vCorrection.z;
            }
            else
            {
                CVector3 vOnGround;
                // On the ground the correction is tilted along the face, so sliding along an edge
                // on a slope does not lift the hero off it or press it in.
                TransformHMoveWithGroundNormal(CVector3(vCorrection.x, 0.0f, vCorrection.z), m_vGroundNormal,
                                               HorizontalLength(vCorrection), vOnGround);
                a_rNewPosition = KVec::Add(a_rNewPosition, vOnGround);
            }
            // The move is taken again from the corrected position, as the tolerances of the ground
            // contact are worked out from it.
            a_rMove = KVec::Sub(a_rNewPosition, m_vPosition);
            if (m_aSlideResults[0].m_ui8Flags & 0x2u)  // met head-on
            {
                m_fHorizontalSpeed *= 1.0f - fLoss;
                m_u32StateFlags |= eStateEdgeHeadOn;
            }
            else
            {
                CVector3 const& n = m_aSlideResults[0].m_vNormal;
                // g is the cosine between the hero's direction and the edge's horizontal normal:
                // -1 runs straight at the edge, 0 runs along it. With a loss of 0.25, g of -0.5
                // keeps 0.875 of the speed.
                float const g = KVec::Dot(m_vDirection, KVec::Normalized(CVector3(n.x, 0.0f, n.z)));
                if (g < 0.0f)
                {
                    m_fHorizontalSpeed *= 1.0f + fLoss * g;
                }
                // Running exactly along the edge costs no speed but is still marked as head-on.
                if (g <= 0.0f)
                {
                    m_u32StateFlags |= eStateEdgeHeadOn;
                }
            }
            m_u32DynamicFlags |= eDynSlidOnEdge;
            break;
        }
        default:
            break;
    }
}

// ---- Slope modifier ---------------------------------------------------------------------

void IKHkHero::UpdateSpeedModifiersFlags()
{
    // Starts from 0, so a hero that stands, is in the air or has the modifier switched off keeps
    // no value from an earlier slope.
    m_u32SlopeModifier = 0;
    if (!m_Abilities.m_u8SlopeSpeedModes || (m_u32DynamicFlags & (eDynInAir | eDynNoSlopeModifier)) ||
        m_fHorizontalSpeed == 0.0f)
    {
        return;
    }
    CVector3 const& n = m_vGroundNormal;
    // The double cross product removes the part of the direction along the normal and leaves its
    // projection on the ground plane. Walking straight across a slope, the projection equals the
    // direction and no modifier applies.
    CVector3 const vProjected = KVec::Normalized(KVec::Cross(n, KVec::Cross(m_vDirection, n)));
    // The angle to the projection at least the modifier's angle: its cosine at most the angle's.
    float const fCos = std::clamp(KVec::Dot(m_vDirection, vProjected), -1.0f, 1.0f);
    // On a 30 degree slope taken straight, the cosine is about 0.866. With a modifier angle of 20,
    // whose cosine is about 0.940, the slope counts.
    if (m_Angles.m_u8SpeedModifierSlopeAngle == 0 || fCos <= CosineOfDegrees(m_Angles.m_u8SpeedModifierSlopeAngle))
    {
        // The normal leans downhill, so a direction that agrees with it goes down and gives 1,
        // while going up gives 2.
        m_u32SlopeModifier = KVec::Dot(m_vDirection, n) >= 0.0f ? 1u : 2u;
    }
}

// ---- Jumps ------------------------------------------------------------------------------

int8_t IKHkHero::FindNextValidJump(int8_t a_i8Index) const
{
    uint8_t const u8Count = m_u8JumpCount;
    // Begins after the given row, so -1 searches from the start. The limit of 128 keeps the row
    // within the int8_t returned.
    for (int i = std::max(0, a_i8Index + 1); m_pJumps && i < u8Count && i < 128; ++i)
    {
        if (m_pJumps[i].m_u8Enabled)
        {
            return int8_t(i);
        }
    }
    // No enabled row is left. This is what ends a chain of jumps in the air, since MakeJump then
    // does nothing.
    return -1;
}

// Serves both a jump that was asked for and a fall that starts without one. Each takes the next
// enabled row, so the number of enabled rows bounds how often a hero can jump before MakeLand
// resets the index.
void IKHkHero::MakeJump(IKTime* a_pTime, bool a_bJumpAsked)
{
    if (!m_Abilities.m_u8CanJump)
    {
        return;
    }
    float const fTotal = KHeroTotalTime(a_pTime);
    bool const bInAir = (m_u32DynamicFlags & eDynInAir) != 0;
    if (!bInAir && !a_bJumpAsked)
    {
        // Walking off an edge: a fall, the jumped flag as it was.
        int8_t const i8Row = FindNextValidJump(m_i8JumpIndex);
        // A fall needs a row as well; without one the hero is not put into the air.
        if (i8Row < 0)
        {
            return;
        }
        m_vJumpStartPosition = m_vOldPosition;
        // Starts the period in which a jump asked for slightly late still counts as a jump from
        // the edge.
        m_afEventTimes[eTimeEdgeLeft] = fTotal;
        m_fVerticalSpeed = 0.0f;
        m_i8JumpIndex = i8Row;
        // Must come before eDynInAir is set: the camera is frozen only for a hero that is not in
        // the air yet.
        InformCameraOfLeaderJump(true);
        m_u32DynamicFlags = (m_u32DynamicFlags | eDynInAir) & ~eDynLanded;
        return;
    }
    // These refusals hold only for an asked jump. A fall off an edge has returned above, so a hero
    // that may not jump now can still fall.
    if ((m_u32DynamicFlags & (eDynJumpForbidden | eDynCeilingHit)) || (m_u32StateFlags & eStateNoJump) ||
        fTotal - m_afEventTimes[eTimeCeilingHit] < m_Tuning.m_fJumpDelayAfterHit)
    {
        return;
    }
    int8_t i8Row = -1;
    if (bInAir && fTotal - m_afEventTimes[eTimeEdgeLeft] < m_Tuning.m_fLateJumpDelay)
    {
        // A late jump reuses the row the fall has taken, so it does not use up a second one. With
        // a delay of 0.2 and the edge left at 10.0, asking at 10.15 keeps the row, and at 10.3
        // takes the next.
        i8Row = m_i8JumpIndex;
    }
    else
    {
        i8Row = FindNextValidJump(m_i8JumpIndex);
    }
    if (i8Row < 0 || !m_pJumps || i8Row >= m_u8JumpCount)
    {
        return;
    }
    // A jump made in the air keeps the start position of the first jump or of the edge.
    if (!bInAir)
    {
        m_vJumpStartPosition = m_vOldPosition;
    }
    m_fVerticalSpeed = m_pJumps[i8Row].m_fInitialVerticalSpeed;
    m_i8JumpIndex = i8Row;
    // Puts the edge far in the past, so the next press in the air takes a new row instead of
    // repeating this one.
    m_afEventTimes[eTimeEdgeLeft] = -1000.0f;
    InformCameraOfLeaderJump(true);
    m_u32DynamicFlags = (m_u32DynamicFlags | eDynInAir | eDynJumped) & ~eDynLanded;
}

// Skips the delay and the flags that make MakeJump refuse, and takes the speed from the caller
// instead of the table. The index is set to the first enabled row, so further jumps follow on from
// there.
void IKHkHero::ForceJump(float a_fVerticalSpeed)
{
    if (!m_Abilities.m_u8CanJump)
    {
        return;
    }
    if (!(m_u32DynamicFlags & eDynInAir))
    {
        m_vJumpStartPosition = m_vOldPosition;
    }
    InformCameraOfLeaderJump(true);
    m_u32DynamicFlags = (m_u32DynamicFlags | eDynInAir | eDynJumped) & ~eDynLanded;
    m_i8JumpIndex = FindNextValidJump(-1);
    m_fVerticalSpeed = a_fVerticalSpeed;
}

// Returns the jump index to -1, so the next jump starts at the first enabled row, and lifts the
// ceiling mark that blocked jumping. The camera is released before eDynInAir is cleared, since the
// test needs that bit. The vertical speed is left to the next locomotion step, which sets it to 0
// on the ground.
void IKHkHero::MakeLand()
{
    if (IsLeader() && (m_u32DynamicFlags & eDynInAir))
    {
        if (CKSrvCamera* pCamera = Camera())
        {
            pCamera->m_u32Flags &= ~CKSrvCamera::eFlagTargetFrozen;
        }
    }
    m_i8JumpIndex = -1;
    m_u32DynamicFlags = (m_u32DynamicFlags & ~(eDynInAir | eDynJumped | eDynCeilingHit)) | eDynLanded;
}

// Does something only for the leader and only when a camera is there. It reads eDynInAir as it
// stands, so callers must change that bit after the call.
void IKHkHero::InformCameraOfLeaderJump(bool a_bStarting)
{
    CKSrvCamera* const pCamera = IsLeader() ? Camera() : nullptr;
    if (!pCamera)
    {
        return;
    }
    bool const bInAir = (m_u32DynamicFlags & eDynInAir) != 0;
    if (a_bStarting && !bInAir)
    {
        pCamera->FreezeTarget_Y(&g_unitYVector);
    }
    else if (!a_bStarting && bInAir)
    {
        pCamera->m_u32Flags &= ~CKSrvCamera::eFlagTargetFrozen;
    }
}

// ---- The node -----------------------------------------------------------------------------

void IKHkHero::ConstructObjectMatrix(IKTime* a_pTime)
{
    // The same condition as in DynamicManager, which reads the hero's position from the node in
    // this case; writing the node here would overwrite what the outside has set.
    if ((m_u32ControlFlags & eCtrlDynamicsHandedOut) || (m_u32StateFlags & eStateDynamicsSuspended))
    {
        return;
    }
    CSGLeaf* const pLeaf = NodeOf(GetSceneLeafObject());
    if (!pLeaf)
    {
        return;
    }
    float const fDt = KHeroFrameTime(a_pTime);
    // The rotations below add to the matrix, so it has to start from identity on each frame or
    // they would pile up.
    pLeaf->SetLocalMatrixToIdentity();
    LwMatrix& local = pLeaf->LocalMatrix();
    // 1. Position, with the display offset dying out.
    if ((m_u32ControlFlags & eCtrlDisplayOffset) && !(m_u32ControlFlags & eCtrlDisplayOffsetSuppressed))
    {
        float const fStep = m_Tuning.m_fDisplayCatchUpSpeed * fDt;
        float const fLength = KVec::Length(m_vDisplayOffset);
        // The negated comparisons also catch a length that is not a number and end the offset. A
        // step as long as what is left ends it too, so it never swings past the hero.
        if (!(fLength > fStep) || !(fLength > 0.0f))
        {
            m_vDisplayOffset = CVector3();
            m_u32ControlFlags &= ~eCtrlDisplayOffset;
        }
        else
        {
            // Shortens the offset by a fixed speed: with length 2, catch-up speed 5 and 0.1
            // seconds, the step is 0.5 and the factor 0.75, which leaves 1.5.
            m_vDisplayOffset = KVec::Scale(m_vDisplayOffset, (fLength - fStep) / fLength);
        }
        local.pos = KVec::Add(m_vPosition, m_vDisplayOffset);
    }
    else
    {
        // A suppressed offset is dropped and not merely hidden, so the hero is shown at its true
        // place from now on.
        m_u32ControlFlags &= ~eCtrlDisplayOffset;
        local.pos = m_vPosition;
    }
    // 2. Pitch.
    if (m_u32StateFlags & eStateNoStateUpdate)
    {
        m_fPitch = 0.0f;
    }
    else
    {
        uint8_t const u8Modes = m_u8SpeedModeCount;
        uint32_t const u32Modifier = m_u32SlopeModifier < 3 ? m_u32SlopeModifier : 0;
        // Each speed mode has one switch per slope modifier, and the mode index is checked against
        // the table before it is read.
        bool const bPitch = m_pSpeedModes && m_u8SpeedMode < u8Modes &&
                            m_pSpeedModes[m_u8SpeedMode].m_au8PitchSwitches[u32Modifier];
        float const fAngle = float(m_Angles.m_u8PitchAngle);
        // Modifier 1, downhill, pitches by plus the angle, any other value with its switch on by
        // minus the angle. The target is approached at the pitch rate, so the model does not snap
        // when the slope changes.
        CSmoothedFloat32Linear pitch{bPitch ? (u32Modifier == 1 ? fAngle : -fAngle) : 0.0f,
                                     float(m_Rates.m_u16PitchRate), m_fPitch};
        // Without a clock there is nothing to smooth over, so the target is taken at once; the
        // roll below does the same.
        m_fPitch = a_pTime ? pitch.UpdateCurrentValue(fDt) : pitch.m_fTarget;
    }
    if (m_fPitch != 0.0f)
    {
        pLeaf->LocalRotate(g_unitXVector, m_fPitch);
    }
    // 3. Roll.
    if (m_Abilities.m_u8Roll)
    {
        float fTarget = 0.0f;
        float const fReference = m_Tuning.m_fRollReferenceSpeed;
        // The frame time and the reference speed are both divisors below, so each must be above 0;
        // otherwise the target stays 0 and the hero straightens up.
        if (m_fHorizontalSpeed != 0.0f && !(m_u32DynamicFlags & eDynInAir) && a_pTime && fDt > 0.0f &&
            !(m_u32ControlFlags & eCtrlSliding) && fReference > 0.0f)
        {
            float const f = WrapPi(m_fHeading - m_vWantedDirection.GetAngleAroundYAxis());
            // The lean grows with the speed up to the reference and with the turn still to make,
            // measured against pi/2 per second. At most 20 degrees, half the reference speed, f
            // 0.05 and 0.1 seconds give -1 * 20 * 0.5 * 0.318, about -3.2.
            fTarget = float(m_Angles.m_u8MaxRollAngle) * (f < 0.0f ? 1.0f : -1.0f) *
                      std::min(m_fHorizontalSpeed, fReference) / fReference *
                      std::min(std::fabs(f) / (fDt * c_fHalfPi), 1.0f);
        }
        CSmoothedFloat32Linear roll{fTarget, float(m_Rates.m_u16RollRate), m_fRoll};
        m_fRoll = a_pTime ? roll.UpdateCurrentValue(fDt) : roll.m_fTarget;
        if (m_fRoll != 0.0f)
        {
            // Rotations about different axes do not commute, so pitch, roll and heading have to
            // stay in this order.
            pLeaf->LocalRotate(g_unitZVector, m_fRoll);
        }
    }
    // 4. Heading (degrees to the scene graph).
    pLeaf->LocalRotate(g_unitYVector, (c_fHalfPi - m_fHeading) * c_fDegreesPerRadian);
}

void IKHkHero::ResetObjectMatrix()
{
    CSGLeaf* const pLeaf = GetSceneLeaf();
    if (!pLeaf)
    {
        return;
    }
    // Headings count from +X, while the model unturned faces +Z: heading pi/2 gives 0 degrees and
    // heading 0 gives 90. Only the heading is set, so any pitch or roll in the node's orientation
    // goes.
    pLeaf->SetLocalOrientation(g_unitYVector, (c_fHalfPi - m_vDirection.GetAngleAroundYAxis()) * c_fDegreesPerRadian);
    pLeaf->LocalMatrix().pos = m_vPosition;
}

void IKHkHero::InitializeDynamicCurPosAndCurDir(CVector3 const* a_pPosition, CVector3 const* a_pDirection)
{
    CSGLeaf* const pLeaf = GetSceneLeaf();
    // Null asks for the node's own place, and a hero without a node keeps the values it has; the
    // direction below follows the same rule.
    CVector3 vPosition = a_pPosition ? *a_pPosition : (pLeaf ? CVector3(pLeaf->WorldMatrix().pos) : m_vPosition);
    CVector3 vDirection = a_pDirection ? *a_pDirection : (pLeaf ? CVector3(pLeaf->WorldMatrix().at) : m_vDirection);
    m_vPosition = vPosition;
    // Old and new position are made equal, so the jump to the new place is not read as a move.
    m_vOldPosition = vPosition;
    // The hero's direction is horizontal, so the height is removed before normalising; afterwards
    // would leave it shorter than 1.
    vDirection.y = 0.0f;
    m_vDirection = KVec::Normalized(vDirection);
    m_fHeading = m_vDirection.GetAngleAroundYAxis();
}

void IKHkHero::RestoreDynamic()
{
    // Two nulls take the position and direction from the node, so the hero carries on from where
    // the outside has left it.
    InitializeDynamicCurPosAndCurDir(nullptr, nullptr);
    // The wish is set to the new direction, or the hero would start turning towards one from
    // before.
    m_vWantedDirection = m_vDirection;
    m_vDisplacement = CVector3();
}
