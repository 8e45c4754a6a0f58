// The move component: level data, ground movement, jumps and the static
// avoidance of blocked path-finding cells.
#include "Commun/K/KEnemy/CKHkMoveCpnt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/KGlobal.h"
#include "K/KServices/KServiceAvoidance/CKSrvAvoidance.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFFollower/CKPathFindingCpnt.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

namespace
{
constexpr float c_fPi = 3.14159265358979f;
constexpr float c_fTwoPi = 2.0f * c_fPi;

// Follower words as the move reads them.
constexpr uint32_t c_u32PFStraightCheck = 0x01;
constexpr uint32_t c_u32PFToExit = 0x02;
constexpr uint32_t c_u32PFFollowing = 0x04;
// HoldsJump reads this bit with a status other than 1 and 0x40, SkipsStaticAvoidance reads it with
// status 1, and OnDemand needs it clear.
constexpr uint32_t c_u32PFJumpOrDemand = 0x40;
constexpr uint32_t c_u32PFLeg = 0x80;

// True when Move must steer to the follower's next point instead of the target: c_u32PFFollowing
// is set, or c_u32PFToExit without c_u32PFLeg. A pending straight check or a null follower gives
// false.
bool OnRoute(CKPathFindingCpnt const* a_pF)
{
    if (!a_pF || (a_pF->m_u32Flags & c_u32PFStraightCheck))
    {
        return false;
    }
    return (a_pF->m_u32Flags & c_u32PFFollowing) ||
           (a_pF->m_u32Flags & (c_u32PFToExit | c_u32PFLeg)) == c_u32PFToExit;
}
// The c_u32PFToExit half of OnRoute alone: with c_u32PFFollowing set this is false while OnRoute
// is true.
bool WalksLeg(CKPathFindingCpnt const* a_pF)
{
    return a_pF && (a_pF->m_u32Flags & (c_u32PFStraightCheck | c_u32PFFollowing)) == 0 &&
           (a_pF->m_u32Flags & (c_u32PFToExit | c_u32PFLeg)) == c_u32PFToExit;
}
bool OnDemand(CKPathFindingCpnt const* a_pF)
{
    return a_pF && (a_pF->m_u32Flags & (c_u32PFLeg | c_u32PFJumpOrDemand)) == c_u32PFLeg;
}
bool HoldsJump(CKPathFindingCpnt const* a_pF)
{
    return a_pF && (a_pF->m_u32Flags & c_u32PFJumpOrDemand) && a_pF->m_u32Status != 1 && a_pF->m_u32Status != 0x40;
}
bool SkipsStaticAvoidance(CKPathFindingCpnt const* a_pF)
{
    return a_pF && (a_pF->m_u32Flags & c_u32PFJumpOrDemand) && a_pF->m_u32Status == 1;
}

// The shortest signed turn from a_fFrom to a_fTo, in [-pi, pi].
float SignedTurn(float a_fFrom, float a_fTo)
{
    // fmod keeps the sign of the difference and stays within one turn, so a single correction is
    // enough. From 6.0 to 0.2 the difference is -5.8, which becomes a turn of about +0.48 across
    // zero.
    float d = std::fmod(a_fTo - a_fFrom, c_fTwoPi);
    if (d > c_fPi)
    {
        d -= c_fTwoPi;
    }
    else if (d < -c_fPi)
    {
        d += c_fTwoPi;
    }
    return d;
}

float WrapAngle(float a_f)
{
    // fmod of a negative angle is negative, hence the added turn: -0.5 becomes about 5.78.
    float const f = std::fmod(a_f, c_fTwoPi);
    return f < 0.0f ? f + c_fTwoPi : f;
}

// Turns the angle toward the wanted one at the rate, by the signed turn
// already measured between them; true when it arrived.
bool TurnBy(float& a_rfAngle, float a_fWanted, float a_fTurn, float a_fRate, float a_fDt)
{
    float const fTurn = a_fTurn;
    float const fStep = a_fRate * a_fDt;
    // A NaN step or turn falls to the snap: the angle stays a number.
    bool const bArrived = !(fStep < std::fabs(fTurn));
    a_rfAngle = WrapAngle(bArrived ? a_fWanted : a_rfAngle + (fTurn < 0.0f ? -fStep : fStep));
    // A wanted angle that is not finite gets through the snap, so this guard puts the angle at 0
    // before it can spread to later frames.
    if (!std::isfinite(a_rfAngle))
    {
        a_rfAngle = 0.0f;
    }
    return bArrived;
}

bool TurnToward(float& a_rfAngle, float a_fWanted, float a_fRate, float a_fDt)
{
    return TurnBy(a_rfAngle, a_fWanted, SignedTurn(a_rfAngle, a_fWanted), a_fRate, a_fDt);
}

// A divisor of 0 (or not a positive number) gives the rate 1.
float RateOf(float a_fNumerator, float a_fDivisor)
{
    // A NaN divisor fails the first comparison and takes the rate 1 as well.
    return a_fDivisor > 0.0f && std::isfinite(a_fDivisor) ? a_fNumerator / a_fDivisor : 1.0f;
}

CKSrvPathFinding* PathFinding()
{
    return g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
}
}  // namespace

int CKHkMoveCpnt::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    // Other passes have nothing to store and still report success.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return a_pFile->Write(&m_Tuning, sizeof(m_Tuning)) == sizeof(m_Tuning) ? 1 : 0;
}

int CKHkMoveCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Read into a local first, so a short read leaves the tuning in use untouched.
    STuning tuning;
    if (!KFileReadExact(a_pFile, &tuning, sizeof(tuning)))
    {
        return 0;
    }
    m_Tuning = tuning;
    m_fAnimRate = 1.0f;
    return 1;
}

// Expects a direction of length 1. The two early returns catch a z that rounding pushed past the
// range of acos, which would give NaN. Since acos covers half a turn, the sign of x picks the
// side: (-1, 0) gives 2pi - pi/2 = 3pi/2.
float CKHkMoveCpnt::Heading(float a_fX, float a_fZ)
{
    if (a_fZ < -1.0f)
    {
        return c_fPi;
    }
    if (a_fZ > 1.0f)
    {
        return 0.0f;
    }
    float const f = std::acos(a_fZ);
    return a_fX < 0.0f ? c_fTwoPi - f : f;
}

// Both angles lie within one turn, so their difference may come close to a full turn either way;
// the outermost bands therefore mean forward again and no wrapping is needed. With the body at 0
// and a heading of pi/2, the difference falls between q and 3q and gives the step to the right.
uint32_t CKHkMoveCpnt::GetMvtAnimFromFloatAngle(float a_fMoveHeading, float a_fBodyAngle)
{
    float const d = a_fMoveHeading - a_fBodyAngle;
    constexpr float q = c_fPi / 4.0f;
    if (d > 0.0f)
    {
        return d < q ? eAnimStepForward : d < 3 * q ? eAnimSideRight : d < 5 * q ? eAnimStepBack
                                                  : d < 7 * q ? eAnimSideLeft : eAnimStepForward;
    }
    return d > -q ? eAnimStepForward : d > -3 * q ? eAnimSideLeft : d > -5 * q ? eAnimStepBack
                                                 : d > -7 * q ? eAnimSideRight : eAnimStepForward;
}

// Works from m_u32MvtAnim, so the animation must be chosen before the call. Ground animations
// scale with speed over their reference speed; jump phases use one over the phase's duration, so a
// take-off time of 0.25 gives the rate 4.
void CKHkMoveCpnt::SetAnimRate(float a_fSpeed, float a_fJumpLength)
{
    STuning const& t = m_Tuning;
    switch (m_u32MvtAnim)
    {
    case eAnimStepForward:
    case eAnimStepBack:
    case eAnimSideRight:
    case eAnimSideLeft:
        m_fAnimRate = RateOf(a_fSpeed, t.m_fStepAnimSpeed);
        break;
    case eAnimWalk:
        m_fAnimRate = RateOf(a_fSpeed, t.m_fWalkAnimSpeed);
        break;
    case eAnimRun:
        m_fAnimRate = RateOf(a_fSpeed, t.m_fRunAnimSpeed);
        break;
    case eAnimTakeOff:
        m_fAnimRate = RateOf(1.0f, t.m_fTakeOffTime);
        break;
    case eAnimFlight:
        // The flight animation covers just its share of the flight. With 0.1 per unit, a length of
        // 10 and a share of 0.8 it lasts 0.8, which gives the rate 1.25.
        m_fAnimRate = RateOf(1.0f, t.m_fFlightTimePerUnit * a_fJumpLength * t.m_fFlightAnimShare);
        break;
    case eAnimLanding:
        m_fAnimRate = RateOf(1.0f, t.m_fLandingTime);
        break;
    default:
        m_fAnimRate = 1.0f;
        break;
    }
}

void CKHkMoveCpnt::Move(CVector3& a_rvPosition, float& a_rfAngle, CVector3& a_rvVelocity, CVector3 const& a_vTarget,
                        CVector3 const& a_vFacing, float a_fDt, CKAvoidanceCpnt const* a_pAvoidance,
                        CKPathFindingCpnt* a_pFollower, uint8_t a_u8Mode, SJumpMoveCpnt* a_pJump)
{
    STuning const& t = m_Tuning;
    // 1. The pushes.
    CVector3 vStatic;
    if (a_pFollower && !SkipsStaticAvoidance(a_pFollower))
    {
        // Also refreshes the follower's graph node index, which JumpMove reads when it looks for
        // the landing.
        ComputeStaticAvoidForce(a_rvPosition, vStatic, *a_pFollower);
    }
    CVector3 const vDynamic = a_pAvoidance ? a_pAvoidance->m_vPush : g_nullVector;
    // 2. A jump takes the whole frame.
    if (a_pJump && (HoldsJump(a_pFollower) || a_pJump->m_u8Phase != SJumpMoveCpnt::ePhaseIdle))
    {
        JumpMove(a_rvPosition, a_rfAngle, a_vTarget, a_fDt, a_pFollower, *a_pJump);
        // With a null velocity, ground movement after the landing starts again from speed 0.
        a_rvVelocity = g_nullVector;
        return;
    }
    // 3-4. The pull toward the steering point.
    bool const bOnRoute = OnRoute(a_pFollower);
    // Copied before the follower is updated below, so whatever Update does to the next point
    // counts from the next frame.
    CVector3 const vSteer = bOnRoute ? a_pFollower->m_vNextPoint : a_vTarget;
    float const fDx = vSteer.x - a_rvPosition.x;
    float const fDz = vSteer.z - a_rvPosition.z;
    float const fDist = std::sqrt(fDx * fDx + fDz * fDz);
    CVector3 vPull;
    // Closer than this there is no direction worth dividing for, and a distance of 0 would divide
    // by zero.
    if (fDist >= 0.01f)
    {
        // Off a route the pull fades inside the arrival radius: with a radius of 2 and a distance
        // of 0.5 its length is 0.25. On a route it keeps length 1, so that the move does not slow
        // down at each intermediate point.
        float const fOver = (fDist > t.m_fArrivalRadius || bOnRoute) ? fDist : t.m_fArrivalRadius;
        vPull = CVector3(fDx / fOver, 0.0f, fDz / fOver);
    }
    // 5. The drive.
    float vx = t.m_fStaticWeight * vStatic.x + t.m_fDynamicWeight * vDynamic.x + t.m_fDestinationWeight * vPull.x;
    float vz = t.m_fStaticWeight * vStatic.z + t.m_fDynamicWeight * vDynamic.z + t.m_fDestinationWeight * vPull.z;
    float fDrive = std::sqrt(vx * vx + vz * vz);
    if (!std::isfinite(fDrive))
    {
        // Tuning that is not a number drives nothing.
        vx = vz = fDrive = 0.0f;
    }
    // The drive is capped at 1 but never stretched to it, because its length is what the walk and
    // run thresholds are compared with. A sum of (1.2, 1.6) has length 2 and becomes (0.6, 0.8).
    if (fDrive > 1.0f)
    {
        vx /= fDrive;
        vz /= fDrive;
        fDrive = 1.0f;
    }
    // 6. Route requests.
    bool const bStaticNull = vStatic.x == 0.0f && vStatic.y == 0.0f && vStatic.z == 0.0f;
    if (a_pFollower)
    {
        // On demand, a route is asked for just when blocked cells push back, the drive has nearly
        // died and the steering point is still far. With no blocked cell near, the target is set
        // to the enemy's own position, which leaves nothing to route to. Between the two cases the
        // follower is left as it is.
        if (OnDemand(a_pFollower))
        {
            if (fDrive < 2.0f * t.m_fWalkThreshold && !bStaticNull && fDist > t.m_fPathDistance)
            {
                a_pFollower->SetTargetPosition(a_vTarget, -1);
                a_pFollower->Update(a_rvPosition);
            }
            else if (bStaticNull)
            {
                a_pFollower->SetTargetPosition(a_rvPosition, -1);
            }
        }
        else
        {
            a_pFollower->SetTargetPosition(a_vTarget, -1);
            a_pFollower->Update(a_rvPosition);
        }
    }
    // 7. Current speed and the wanted heading.
    float const fCur = std::sqrt(a_rvVelocity.x * a_rvVelocity.x + a_rvVelocity.y * a_rvVelocity.y +
                                 a_rvVelocity.z * a_rvVelocity.z);
    // The heading of V's direction: V itself is shorter than 1 under a weak drive.
    float const fWantedHeading = fDrive > 0.0f ? Heading(vx / fDrive, vz / fDrive) : Heading(vx, vz);
    float const fWantedTurn = SignedTurn(a_rfAngle, fWantedHeading);
    float const fDelta = std::fabs(fWantedTurn);
    // 8. The target speed.
    float const fTop = a_u8Mode == 2 ? t.m_fFastRunSpeed : t.m_fRunSpeed;
    float fTarget = 0.0f;
    // With thresholds of 0.2 and 0.7, a drive of 0.5 walks in any mode, and a drive of 0.8 runs
    // unless the mode is 0. At or below the walk threshold the target speed stays 0.
    if (a_u8Mode != 0 && fDrive > t.m_fRunThreshold)
    {
        fTarget = fTop;
    }
    else if (fDrive > t.m_fWalkThreshold)
    {
        fTarget = t.m_fWalkSpeed;
    }
    // 9-10. Running or walking.
    float fAcceleration;
    float fTurnRate;
    float fTurnTo;
    float fDirX;
    float fDirZ;
    // The branch depends on the present speed, not the target speed. The margin keeps an enemy at
    // exactly walking speed in the walking branch despite rounding.
    if (a_u8Mode != 0 && fCur > t.m_fWalkSpeed + 0.05f)
    {
        // Too sharp a turn brings a runner down toward walking speed, since it can only move where
        // it faces.
        if (fDelta > t.m_fRunningTurnLimit)
        {
            fTarget = t.m_fWalkSpeed;
        }
        fAcceleration = a_u8Mode == 1 ? t.m_fRunAcceleration : t.m_fFastAcceleration;
        fTurnRate = a_u8Mode == 1 ? t.m_fRunTurnRate : t.m_fFastTurnRate;
        // A runner moves along its body angle as it was before this frame's turn, so its path
        // bends as the body comes round.
        fDirX = std::sin(a_rfAngle);
        fDirZ = std::cos(a_rfAngle);
        fTurnTo = fWantedHeading;
        m_u32MvtAnim = fCur > t.m_fRunSpeed ? eAnimRun : eAnimWalk;
    }
    else
    {
        // An enemy already moving must come round at walking pace before it speeds up; one
        // standing still is exempt. The exact comparison works because fTarget was assigned from
        // fTop itself.
        if (a_u8Mode != 0 && fCur > 0.0f && fDelta > t.m_fStartRunTurnLimit && fTarget == fTop && fTop != 0.0f)
        {
            fTarget = t.m_fWalkSpeed;
        }
        fAcceleration = a_u8Mode == 2 ? t.m_fFastAcceleration : t.m_fWalkAcceleration;
        fTurnRate = a_u8Mode == 2 ? t.m_fFastTurnRate : t.m_fWalkTurnRate;
        // A walker moves straight along the drive whatever way its body faces. The drive may be
        // shorter than 1, so it is normalised here; otherwise it would scale the speed a second
        // time.
        float const fLength = std::sqrt(vx * vx + vz * vz);
        fDirX = fLength > 0.0f ? vx / fLength : 0.0f;
        fDirZ = fLength > 0.0f ? vz / fLength : 0.0f;
        // The facing's heading only when the body turns to it.
        bool const bToWanted = WalksLeg(a_pFollower) || (fCur > 0.0f && fDist > t.m_fArrivalRadius);
        fTurnTo = bToWanted ? fWantedHeading : Heading(a_vFacing.x, a_vFacing.z);
        // The body may face away from the movement, so the step animation comes from the angle
        // between them, taken before the turn below.
        m_u32MvtAnim = GetMvtAnimFromFloatAngle(fWantedHeading, a_rfAngle);
    }
    // 11. Turning; an exact arrival with a weak drive stands idle.
    float const fTurn = fTurnTo == fWantedHeading ? fWantedTurn : SignedTurn(a_rfAngle, fTurnTo);
    // TurnBy must stay the left operand: it does the turning, and with the drive test first a
    // strong drive would skip it.
    if (TurnBy(a_rfAngle, fTurnTo, fTurn, fTurnRate, a_fDt) && fDrive < t.m_fWalkThreshold)
    {
        m_u32MvtAnim = eAnimIdle;
    }
    // 12. Speed: kept only while the velocity goes the new way.
    float const fDot = a_rvVelocity.x * fDirX + a_rvVelocity.z * fDirZ;
    m_Speed.m_fCurrent = fDot > 0.0f ? fCur : 0.0f;
    // The smoother is loaded afresh from the caller's velocity and this frame's choices, so
    // nothing of the previous call leaks in. Its m_fSpeed is the rate of change, here the
    // acceleration.
    m_Speed.m_fTarget = fTarget;
    m_Speed.m_fSpeed = fAcceleration;
    float fSpeed = m_Speed.UpdateCurrentValue(a_fDt);
    if (!std::isfinite(fSpeed))
    {
        fSpeed = m_Speed.m_fCurrent = 0.0f;
    }
    // Without any drive the enemy stops at once, with no slowing down. The height is not touched
    // in either case.
    if (fDrive > 0.0f)
    {
        a_rvPosition.x += fDirX * fSpeed * a_fDt;
        a_rvPosition.z += fDirZ * fSpeed * a_fDt;
        a_rvVelocity = CVector3(fDirX * fSpeed, 0.0f, fDirZ * fSpeed);
    }
    else
    {
        a_rvVelocity = g_nullVector;
    }
    // 13. The animation's rate.
    SetAnimRate(fSpeed, 0.0f);
}

// Advances the jump by at most one phase a call; time left over when a phase ends is dropped. The
// call made in the idle phase fixes the start, landing and length, and does not move the enemy
// yet.
void CKHkMoveCpnt::JumpMove(CVector3& a_rvPosition, float& a_rfAngle, CVector3 const& a_vTarget, float a_fDt,
                            CKPathFindingCpnt* a_pFollower, SJumpMoveCpnt& a_rJump)
{
    STuning const& t = m_Tuning;
    SJumpMoveCpnt& j = a_rJump;
    switch (j.m_u8Phase)
    {
    case SJumpMoveCpnt::ePhaseIdle:
    {
        j.m_vStart = a_rvPosition;
        if (a_pFollower)
        {
            CKSrvPathFinding const* pService = PathFinding();
            CKPFGraphNode const* pNode =
                pService ? pService->GetNode(a_pFollower->m_CurrentPosition.m_i16NodeIndex) : nullptr;
            CGroundContactDatasIn in;
            in.m_fFirstDepthTolerance = 0.2f;
            // The node's full height serves as the second search depth for the ground under the
            // follower's next point; without a node it is 0.
            in.m_fSecondDepthTolerance =
                pNode ? pNode->m_Area.m_Bounds.m_vMax.y - pNode->m_Area.m_Bounds.m_vMin.y : 0.0f;
            in.m_ui32IncludeMask = 1;
            in.m_ui32ExcludeMask = 8;
            CGroundContactDatasInOut contact;
            CKSrvCollision::GetGroundContact(in, &contact, &a_pFollower->m_vNextPoint, 1);
            if (contact.m_i32State != CGroundContactDatasInOut::eStateNoGround && contact.m_pMesh)
            {
                contact.ComputeWorldProjectionOnGround(j.m_vLanding);
            }
        }
        float const fDx = j.m_vLanding.x - j.m_vStart.x;
        float const fDz = j.m_vLanding.z - j.m_vStart.z;
        j.m_fLength = 2.0f * t.m_fJumpHeight + std::sqrt(fDx * fDx + fDz * fDz) + std::fabs(j.m_vStart.y - j.m_vLanding.y);
        j.m_fTimer = 0.0f;
        // A take-off time of 0 goes straight to flight, so the phase never lasts a frame for
        // nothing.
        if (t.m_fTakeOffTime > 0.0f)
        {
            j.m_u8Phase = SJumpMoveCpnt::ePhaseTakeOff;
            m_u32MvtAnim = eAnimTakeOff;
        }
        else
        {
            j.m_u8Phase = SJumpMoveCpnt::ePhaseFlight;
            m_u32MvtAnim = eAnimFlight;
        }
        break;
    }
    case SJumpMoveCpnt::ePhaseTakeOff:
        j.m_fTimer += a_fDt;
        if (j.m_fTimer >= t.m_fTakeOffTime)
        {
            // The timer changes meaning here, from elapsed time to flight progress from 0 to 1, so
            // it must restart at 0.
            j.m_fTimer = 0.0f;
            j.m_u8Phase = SJumpMoveCpnt::ePhaseFlight;
            m_u32MvtAnim = eAnimFlight;
        }
        else
        {
            m_u32MvtAnim = eAnimTakeOff;
        }
        break;
    case SJumpMoveCpnt::ePhaseFlight:
    case SJumpMoveCpnt::ePhaseEndOfFlight:
    {
        // Both inner control points sit at this height, one above the start and one above the
        // landing. Measuring from the higher end keeps them above both ends when jumping up or
        // down.
        float const fTop = std::max(j.m_vStart.y, j.m_vLanding.y) + t.m_fJumpHeight;
        float const fDuration = t.m_fFlightTimePerUnit * j.m_fLength;
        // A flight of no (or no sane) duration lands at once: a negative one would never end.
        float const fProgress = fDuration > 0.0f ? j.m_fTimer + a_fDt / fDuration : 1.0f;
        // Progress grows by the frame's share of the duration: a frame of 0.1 in a flight of 2
        // adds 0.05.
        j.m_fTimer = fProgress < 1.0f ? fProgress : 1.0f;
        if (j.m_fTimer >= 1.0f)
        {
            // The recorded landing is used as it is, so the flight ends exactly there whatever the
            // frame length.
            a_rvPosition = j.m_vLanding;
            j.m_fTimer = 0.0f;
            if (t.m_fLandingTime > 0.0f)
            {
                j.m_u8Phase = SJumpMoveCpnt::ePhaseLanding;
                m_u32MvtAnim = eAnimLanding;
            }
            else
            {
                j.m_u8Phase = SJumpMoveCpnt::ePhaseIdle;
                m_u32MvtAnim = eAnimIdle;
            }
            break;
        }
        GetBSplinePosition(a_rvPosition, j.m_vStart, CVector3(j.m_vStart.x, fTop, j.m_vStart.z),
                           CVector3(j.m_vLanding.x, fTop, j.m_vLanding.z), j.m_vLanding, j.m_fTimer);
        // The end of flight changes the animation alone; the next frame comes back to this same
        // case and goes on along the curve.
        if (j.m_fTimer >= t.m_fFlightAnimShare)
        {
            j.m_u8Phase = SJumpMoveCpnt::ePhaseEndOfFlight;
            m_u32MvtAnim = eAnimEndOfFlight;
        }
        else
        {
            m_u32MvtAnim = eAnimFlight;
        }
        break;
    }
    case SJumpMoveCpnt::ePhaseLanding:
        j.m_fTimer += a_fDt;
        if (j.m_fTimer >= t.m_fLandingTime)
        {
            j.m_fTimer = 0.0f;
            j.m_u8Phase = SJumpMoveCpnt::ePhaseIdle;
            m_u32MvtAnim = eAnimIdle;
        }
        else
        {
            m_u32MvtAnim = eAnimLanding;
        }
        break;
    default:
        break;
    }
    SetAnimRate(0.0f, j.m_fLength);
    TurnToward(a_rfAngle, Heading(j.m_vLanding.x - j.m_vStart.x, j.m_vLanding.z - j.m_vStart.z), t.m_fWalkTurnRate,
               a_fDt);
    // The follower is kept up to date during the jump too, with the position the jump has just
    // set.
    if (a_pFollower)
    {
        a_pFollower->SetTargetPosition(a_vTarget, -1);
        a_pFollower->Update(a_rvPosition);
    }
}

// The number of blocked cells picks the rule: one pushes away from it, three pull toward the free
// one, and two push off a side or toward the nearer free corner. The static function takes the
// reach factor as a_fK, which lets both public forms share it.
bool CKHkMoveCpnt::BlockPush(bool const (&a_abFree)[4], float a_fX, float a_fY, float a_fK, CVector3& a_rvForce)
{
    // Cell centres (X, Y) in the order of the flags.
    static constexpr float c_afCX[4] = {0.0f, 0.0f, 2.0f, 2.0f};
    static constexpr float c_afCY[4] = {0.0f, 2.0f, 0.0f, 2.0f};
    a_rvForce = g_nullVector;
    int iBlocked = 0;
    for (bool const b : a_abFree)
    {
        iBlocked += b ? 0 : 1;
    }
    if (iBlocked == 0)
    {
        return true;
    }
    if (iBlocked == 4)
    {
        return false;
    }
    // The push as a direction (X, Y) from a_fFromX/Y toward a_fToX/Y and its length.
    auto push = [&](float a_fFromX, float a_fFromY, float a_fToX, float a_fToY, float a_fLength) {
        float const dX = a_fToX - a_fFromX;
        float const dY = a_fToY - a_fFromY;
        float const fNorm = std::sqrt(dX * dX + dY * dY);
        // Standing exactly on the centre concerned gives no direction, so the push stays null.
        if (fNorm > 0.0f)
        {
            float const fLength = std::min(1.0f, a_fK * a_fLength);
            // X runs along world z and Y along world x, hence the swap.
            a_rvForce = CVector3(dY / fNorm * fLength, 0.0f, dX / fNorm * fLength);
        }
        return true;
    };
    auto cheb = [&](int c, bool a_bMax) {
        float const a = std::fabs(a_fX - c_afCX[c]);
        float const b = std::fabs(a_fY - c_afCY[c]);
        return a_bMax ? std::max(a, b) : std::min(a, b);
    };
    if (iBlocked == 1)
    {
        int const c = int(std::find(std::begin(a_abFree), std::end(a_abFree), false) - std::begin(a_abFree));
        // The push weakens with distance from the blocked centre (0, 0). At (1.5, 1) the larger
        // offset is 1.5, so the length is 0.5 with a_fK at 1.
        return push(c_afCX[c], c_afCY[c], a_fX, a_fY, 2.0f - cheb(c, true));
    }
    if (iBlocked == 3)
    {
        int const c = int(std::find(std::begin(a_abFree), std::end(a_abFree), true) - std::begin(a_abFree));
        // The pull is strongest far from the free centre and fades to nothing on it.
        return push(a_fX, a_fY, c_afCX[c], c_afCY[c], cheb(c, true));
    }
    bool const b00 = !a_abFree[0], b02 = !a_abFree[1], b20 = !a_abFree[2], b22 = !a_abFree[3];
    if (b20 && b22)
    {
        // The blocked side is at X = 2, so the push toward lower X grows with X: 0.5 at X = 0.5,
        // and with a_fK at 1 it reaches the cap from X = 1. The next three cases mirror this for
        // the other sides.
        return push(a_fX, a_fY, a_fX - 1.0f, a_fY, a_fX);
    }
    if (b00 && b02)
    {
        return push(a_fX, a_fY, a_fX + 1.0f, a_fY, 2.0f - a_fX);
    }
    if (b02 && b22)
    {
        return push(a_fX, a_fY, a_fX, a_fY - 1.0f, a_fY);
    }
    if (b00 && b20)
    {
        return push(a_fX, a_fY, a_fX, a_fY + 1.0f, 2.0f - a_fY);
    }
    if (b00 && b22)
    {
        // Cells on a diagonal are blocked, so the free corner on the position's side of that
        // diagonal is chosen: (1.5, 0.5) goes toward (2, 0).
        int const c = a_fY < a_fX ? 2 : 1;
        return push(a_fX, a_fY, c_afCX[c], c_afCY[c], cheb(c, true));
    }
    // Here the line X + Y = 2 divides the two free corners; (1.5, 1) lies beyond it and goes
    // toward (2, 2).
    int const c = a_fY >= 2.0f - a_fX ? 3 : 0;
    return push(a_fX, a_fY, c_afCX[c], c_afCY[c], cheb(c, false));
}

void CKHkMoveCpnt::ComputeStaticAvoidForce(CVector3 const& a_vPosition, CVector3& a_rvForce,
                                           CKPathFindingCpnt& a_rFollower) const
{
    a_rvForce = g_nullVector;
    CKSrvPathFinding* pService = PathFinding();
    if (!pService)
    {
        return;
    }
    CPFPoint point{a_vPosition, a_rFollower.m_CurrentPosition.m_i16NodeIndex};
    pService->UpdateGraphNodeIndex(point);
    // Written back so the next search starts from the node just found; the method is const for the
    // component, not for the follower.
    a_rFollower.m_CurrentPosition.m_i16NodeIndex = point.m_i16NodeIndex;
    CKPFGraphNode* pNode = pService->GetNode(point.m_i16NodeIndex);
    if (!pNode)
    {
        return;
    }
    // The cell and the position in it, as the service's cell query gives them, from the node in hand.
    CPFSector const& area = pNode->m_Area;
    CPFCellIndex const cell = area.FindIndexFromVector(point.m_vPosition);
    float const fDx = point.m_vPosition.x - area.m_Bounds.m_vMin.x - cell.x * g_fPFFixedCellSize;
    float const fDz = point.m_vPosition.z - area.m_Bounds.m_vMin.z - cell.z * g_fPFFixedCellSize;
    float const h = g_fPFHalfFixedCellSize;
    // The block's low cell and the position in it, along world z (X) and x (Y).
    int const iLowZ = fDz >= h ? int(cell.z) : int(cell.z) - 1;
    int const iLowX = fDx >= h ? int(cell.x) : int(cell.x) - 1;
    float const fX = fDz >= h ? (fDz - h) / h : (fDz + h) / h;
    float const fY = fDx >= h ? (fDx - h) / h : (fDx + h) / h;
    CPFGrid& grid = pNode->m_Area.m_Grid;
    // Selects the follower's character on the node's own grid, so it has to come before the cost
    // lookups below.
    grid.SetForCharacter(a_rFollower.m_BaseCharacter.m_u32Word);
    auto free = [&](int a_iX, int a_iZ) {
        // Cells beyond the grid count as blocked. The test must precede the narrowing to uint8_t,
        // which would turn -1 into 255.
        if (!area.IsPointInGrid(a_iX, a_iZ))
        {
            return false;
        }
        CPFCellIndex c{};
        c.x = uint8_t(a_iX);
        c.z = uint8_t(a_iZ);
        // The low seven bits all set mark a blocked cell; the top bit is ignored, so 0x7F and 0xFF
        // both block.
        return (grid.FindPaletteCost(c) & 0x7F) != 0x7F;
    };
    // World x varies first, which matches the centre order (0, 0), (0, 2), (2, 0), (2, 2) that
    // BlockPush expects.
    bool const abFree[4] = {free(iLowX, iLowZ), free(iLowX + 1, iLowZ), free(iLowX, iLowZ + 1),
                            free(iLowX + 1, iLowZ + 1)};
    if (ComputePFForceFctWithRadius(abFree, fX, fY, h, a_rvForce))
    {
        return;
    }
    // Reached when the four cells are blocked and no side is better than another: the push then
    // goes at full strength toward the nearest free point, if one is found.
    CVector3 vFree;
    if (area.FindNearestPointFromObstacleBis(a_vPosition, vFree))
    {
        float const dx = vFree.x - a_vPosition.x;
        float const dz = vFree.z - a_vPosition.z;
        float const fLength = std::sqrt(dx * dx + dz * dz);
        if (fLength > 0.0f)
        {
            a_rvForce = CVector3(dx / fLength, 0.0f, dz / fLength);
        }
    }
}

// Looks the node up from the follower's index but does not store the result, so testing a position
// leaves the follower's node as it was. Without a service or a node the answer is false.
bool CKHkMoveCpnt::IsPositionWalkable(CVector3 const& a_vPosition, CKPathFindingCpnt& a_rFollower)
{
    CKSrvPathFinding* pService = PathFinding();
    if (!pService)
    {
        return false;
    }
    CPFPoint point{a_vPosition, a_rFollower.m_CurrentPosition.m_i16NodeIndex};
    if (!pService->UpdateGraphNodeIndex(point))
    {
        return false;
    }
    CKPFGraphNode const* pNode = pService->GetNode(point.m_i16NodeIndex);
    return pNode && pNode->m_Area.IsInside(a_vPosition) &&
           pService->IsPointInGridWalkable(point, a_rFollower.m_BaseCharacter);
}
