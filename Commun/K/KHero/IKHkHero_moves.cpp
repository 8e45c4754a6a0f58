// The hero's moves: the goals an AI-moved hero follows with and without path
// finding, the rule keeping it on walkable path-finding ground, and the
// teleports that rescue a stuck or lost hero. They only set the wanted
// direction and speed (or the position, for a teleport); the dynamics move.
#include "Commun/K/KHero/IKHkHero.h"

#include <algorithm>
#include <cmath>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/KHeroTime.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KBasic/CLine.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceDetect/CKSrvDetect.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphTransition.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"

namespace
{
constexpr float c_fMovesPi = 3.14159265358979f;
// Allowed difference per component, not an angle. For unit directions it is roughly one degree.
constexpr float c_fMovesDirectionTolerance = 0.02f;
constexpr float c_fMovesArrivedDistance = 0.01f;
// Ground points computed here are put this much below the surface found.
// FindPosOnGroundFromPFPoint and PutPosAndGroundWithPFHelp both apply it, so their heights agree.
constexpr float c_fMovesGroundLowering = 0.01f;
constexpr float c_fMovesBackwardsDot = -0.70710677f;  // 135 degrees
// Jump-transition kinds: the portal's class bits for 1, 2 and 3 jumps.
constexpr uint32_t c_u32MovesOneJump = 2;
// ApplyPF compares the whole word with these values instead of testing bits, so a portal matches
// only if it carries exactly one of the kinds.
constexpr uint32_t c_u32MovesTwoJumps = 4;
constexpr uint32_t c_u32MovesThreeJumps = 8;
// The follower character's bits allowing transitions of 1, 2 and 3 jumps.
constexpr uint32_t c_u32MovesCharOneJump = 1u << 4;
constexpr uint32_t c_u32MovesCharTwoJumps = 1u << 5;
constexpr uint32_t c_u32MovesCharThreeJumps = 1u << 6;

CKSrvPathFinding* MovesPathFinding()
{
    return g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
}

// For Teleport, which is given no time of its own. May return null when there are no pages, no
// manager or no time.
IKTime* MovesGameTime()
{
    CTimeManager* pManager = g_pYellowPages ? g_pYellowPages->GetTimeManager() : nullptr;
    return pManager ? pManager->GetTime() : nullptr;
}

float MovesHorizontalDistance(CVector3 const& a_vA, CVector3 const& a_vB)
{
    float const fX = a_vB.x - a_vA.x;
    float const fZ = a_vB.z - a_vA.z;
    return std::sqrt(fX * fX + fZ * fZ);
}

// The horizontal part, normalised; zero for a vertical or null vector.
CVector3 MovesHorizontalDirection(CVector3 const& a_v)
{
    // The length is tested before the division, so a hero standing on its goal gets a zero
    // direction instead of one that is not a number.
    float const fLength = std::sqrt(a_v.x * a_v.x + a_v.z * a_v.z);
    return fLength > 0.0f ? CVector3(a_v.x / fLength, 0.0f, a_v.z / fLength) : CVector3();
}

bool MovesSameDirection(CVector3 const& a_vA, CVector3 const& a_vB)
{
    return std::fabs(a_vA.x - a_vB.x) <= c_fMovesDirectionTolerance &&
           std::fabs(a_vA.y - a_vB.y) <= c_fMovesDirectionTolerance &&
           std::fabs(a_vA.z - a_vB.z) <= c_fMovesDirectionTolerance;
}

// Into [-pi, pi).
float MovesWrapAngle(float a_f)
{
    // Three half turns (3pi/2) becomes 5pi/2 after the shift, pi/2 after the modulo and -pi/2 at
    // the end. Exactly pi comes out as -pi, since the range is open at the top.
    float const fTwoPi = 2.0f * c_fMovesPi;
    float f = std::fmod(a_f + c_fMovesPi, fTwoPi);
    // fmod keeps the sign of its first argument, so a shifted angle below zero needs one more turn
    // to land in the range.
    if (f < 0.0f)
    {
        f += fTwoPi;
    }
    return f - c_fMovesPi;
}
}  // namespace

bool IKHkHero::IsNodeDrawn() const
{
    // The leaf's stamp is compared with the number of the current frame, so the answer is true
    // only once the node has been extracted in this very frame. A hero without a leaf counts as
    // not drawn.
    CSGLeaf const* pLeaf = GetSceneLeaf();
    // A stamp of 0 is a node never extracted.
    return pLeaf && pLeaf->m_ui16LastRenderFrame != 0 && pLeaf->m_ui16LastRenderFrame == g_ui16ThisRenderFrame;
}

// ---- Following the leader --------------------------------------------------------------

void IKHkHero::TrackLeadWithPF(IKTime* a_pTime)
{
    // The leader has nobody to follow, and without a leader there is no place to go to. In both
    // cases the earlier target, wanted speed and direction stay as they were.
    IKHkHero* pLeader = GetLeaderHook();
    if (!pLeader || pLeader == this)
    {
        return;
    }
    // 1.
    CVector3 const vFromLeader = KVec::Sub(m_vPosition, pLeader->m_vPosition);
    float const r = MovesHorizontalDistance(pLeader->m_vPosition, m_vPosition);
    CVector3 const u = MovesHorizontalDirection(vFromLeader);
    bool const bBound = (m_u32DynamicFlags & eDynTouchedHero) != 0;
    // 2. A follower beside or behind the leader stays put.
    bool const bSkipStanding =
        bBound || ((m_u32ControlFlags & eCtrlUncheckedLastFrame) && !(m_u32ControlFlags & eCtrlLeadershipChanged));
    // Staying put needs a hero at rest strictly between the two comfort radii. It is not
    // considered while touching a hero, nor just after a time without path-finding checks, unless
    // the leadership has changed.
    if (!bSkipStanding && m_fHorizontalSpeed == 0.0f && r > m_Tuning.m_fComfortRadiusInner &&
        r < m_Tuning.m_fComfortRadiusOuter)
    {
        // Half the view angle in radians: 90 degrees gives 45, about 0.785.
        float const fHalfView = m_pHeroGroup ? float(m_pHeroGroup->m_u16LeaderViewAngle) * 0.5f * c_fMovesPi / 180.0f
                                             : 0.0f;
        // The bearing of the follower as seen from the leader, relative to the leader's heading.
        // Wrapping makes a difference of 350 degrees count as 10. Above the half angle the
        // follower is out of the leader's view and may stay.
        float const fAngle = std::fabs(MovesWrapAngle(u.GetAngleAroundYAxis() - pLeader->m_fHeading));
        if (fAngle > fHalfView)
        {
            // The target becomes the hero's own place and the path flags are emptied, so code that
            // reads them later finds neither an old goal nor an old jump transition.
            m_vTrackingTarget = m_vPosition;
            m_vTrackingTargetDirection = m_vDirection;
            m_u32PathFollowingFlags = 0;
            return;
        }
    }
    // 3.
    IKGrpHero::SPlace const* pPlace = m_pHeroGroup ? m_pHeroGroup->GetBestFreePosAroundLead(this) : nullptr;
    // Stays 0 when no place around the leader is free. The target is then the hero's own position,
    // and the move below brings it to a stop there.
    float fLeaderSpeed = 0.0f;
    if (pPlace)
    {
        m_vTrackingTarget = pPlace->m_vPosition;
        fLeaderSpeed = pLeader->m_fHorizontalSpeed;
    }
    else
    {
        m_vTrackingTarget = m_vPosition;
    }
    m_vTrackingTargetDirection = m_vDirection;
    GoToMovablePosWithPF(a_pTime, m_vTrackingTarget, m_vTrackingTargetDirection, pLeader->m_vDirection, fLeaderSpeed,
                         false);
    // 4. Bound to the leader: carried along with it.
    if (bBound && m_pLastPushingOwner == pLeader)
    {
        m_vDisplacement2 = KVec::Scale(pLeader->m_vMove, -1.0f);
    }
}

// ---- Path following ---------------------------------------------------------------------

bool IKHkHero::ApplyPF(IKTime* a_pTime, CVector3 const& a_vGoal, CVector3& a_rNext, CVector3& a_rReachable)
{
    // The character is rebuilt from the base one on each call, so bits removed during a jump come
    // back by themselves on the next call after landing.
    CKPathFindingCpnt& follower = m_PathFindingCpnt;
    // 1. In the air the jumps left bound the jump transitions it may take.
    CPFCharacter character = follower.m_BaseCharacter;
    if (m_u32DynamicFlags & eDynInAir)
    {
        unsigned uLeft = 0;
        // Counts the enabled jumps after the one running; index -1 starts the count at jump 0.
        // With three enabled jumps and jump 0 running, two are left: the three-jump bit is removed
        // and the two-jump bit stays.
        for (int i = std::max(0, m_i8JumpIndex + 1); m_pJumps && i < m_u8JumpCount; ++i)
        {
            uLeft += m_pJumps[i].m_u8Enabled ? 1u : 0u;
        }
        if (uLeft <= 2)
        {
            character.m_u32Word &= ~c_u32MovesCharThreeJumps;
        }
        if (uLeft <= 1)
        {
            character.m_u32Word &= ~c_u32MovesCharTwoJumps;
        }
        if (uLeft == 0 || m_i8JumpIndex < 0)
        {
            character.m_u32Word &= ~c_u32MovesCharOneJump;
        }
    }
    // Must be in place before Update below, which searches the path for the current character.
    follower.m_CurrentCharacter = character;
    // 2.
    follower.SetTargetPosition(a_vGoal, -1);
    uint32_t const u32Status = follower.Update(m_vPosition);
    // The old status is read before it is overwritten. Only the step from no transition to a
    // transition stamps the start time; stamping each frame would keep the time limit below from
    // ever being reached.
    bool const bWasTransition = (m_u32PathFollowingFlags & c_u32PathJumpTransition) != 0;
    m_u32PathFollowingFlags = u32Status;
    float const fNow = KHeroTotalTime(a_pTime);
    if (!bWasTransition && (u32Status & c_u32PathJumpTransition))
    {
        m_fJumpTransitionStartTime = fNow;
    }
    // 3.
    if (!(u32Status & c_u32PathNextPoint))
    {
        // Without a next point, both outputs are the hero's own position and the path part counts
        // as done. The goal functions then see a distance of 0 and let the hero stop.
        a_rNext = m_vPosition;
        a_rReachable = m_vPosition;
        return true;
    }
    // 4.
    a_rNext = follower.m_vNextPoint;
    // The path may end at another point than the one asked for. Only if both are exactly equal is
    // the goal used as it is; otherwise the path's own end, put on the ground, becomes the goal.
    CPFPoint const& target = follower.m_PathGoal;
    if (target.m_vPosition == a_vGoal)
    {
        a_rReachable = a_vGoal;
    }
    else
    {
        FindPosOnGroundFromPFPoint(target, a_rReachable);
    }
    if (u32Status & c_u32PathAtTarget)
    {
        // On the last leg, next point and goal become the same vector. GoToStaticPos relies on
        // that exact equality to start its slow approach.
        a_rNext = a_rReachable;
    }
    if (u32Status & c_u32PathJumpTransition)
    {
        uint32_t const u32Kind = follower.m_u32PortalClassBits;
        bool const bOnGround = !(m_u32DynamicFlags & eDynInAir);
        // Chained jumps go at the top of each.
        if ((u32Kind == c_u32MovesOneJump && bOnGround) ||
            ((u32Kind == c_u32MovesTwoJumps || u32Kind == c_u32MovesThreeJumps) &&
             (bOnGround || m_fVerticalSpeed <= 0.0f)))
        {
            // A single jump is started from the ground only. For two or three jumps this is also
            // reached in the air as soon as the vertical speed is no longer positive.
            MakeJump(a_pTime, true);
        }
        // A transition that lasts too long is ended by putting the hero down at the next point. If
        // no valid ground is found there, Teleport changes nothing and it is tried again next
        // frame.
        if (fNow - m_fJumpTransitionStartTime > m_Tuning.m_fJumpTransitionTimeLimit)
        {
            Teleport(a_rNext, m_vDirection, true, true, -1, false);
        }
    }
    return (m_u32PathFollowingFlags & c_u32PathNextPoint) ? (m_u32PathFollowingFlags & c_u32PathAtTarget) != 0 : false;
}

// ---- Moving goal ------------------------------------------------------------------------

bool IKHkHero::GoToMovablePosWithPF(IKTime* a_pTime, CVector3 const& a_vGoal, CVector3 const& a_vFinalDirection,
                                    CVector3 const&, float a_fLeaderSpeed, bool a_bTopSpeed)
{
    // Comes before the path update, because a teleport changes the position from which the path is
    // followed.
    TeleportHeroIfBlocked(a_pTime);
    CVector3 vNext, vReachable;
    bool const bPath = ApplyPF(a_pTime, a_vGoal, vNext, vReachable);
    // With no next point, the hero's own direction and a leader speed of 0 are passed, so that it
    // halts without turning.
    bool const bArrived = (m_u32PathFollowingFlags & c_u32PathNextPoint)
                              ? GoToMovablePos(a_pTime, vNext, vReachable, a_vFinalDirection, a_fLeaderSpeed, a_bTopSpeed)
                              : GoToMovablePos(a_pTime, vNext, vReachable, m_vDirection, 0.0f, a_bTopSpeed);
    // Also true for a hero that has no next point and simply stands. A caller that must know the
    // goal was reached has to look at the path flags as well.
    return bPath && bArrived;
}

bool IKHkHero::GoToMovablePos(IKTime* a_pTime, CVector3 const& a_vNext, CVector3 const& a_vGoal,
                              CVector3 const& a_vFinalDirection, float a_fLeaderSpeed, bool a_bTopSpeed)
{
    // 1.
    float const o = MovesHorizontalDistance(m_vPosition, a_vGoal);
    // The distance is measured to the final goal, but the direction leads to the next point of the
    // path, so corners are followed while the speed depends on what remains.
    CVector3 const vToNext = MovesHorizontalDirection(KVec::Sub(a_vNext, m_vPosition));
    // 2.
    uint8_t const u8Top = ComputeSpeedMode(1000.0f);
    float l = 0.0f;
    if (m_pSpeedModes && u8Top < m_u8SpeedModeCount)
    {
        SHeroSpeedMode const& mode = m_pSpeedModes[u8Top];
        bool const bTransition = (m_u32PathFollowingFlags & c_u32PathJumpTransition) &&
                                 !(m_u32PathFollowingFlags & c_u32PathFailed);
        // The alternative speed applies while the hero is not drawn, or during a jump transition
        // that has not failed. Without a usable speed mode the top speed stays 0.
        l = !IsNodeDrawn() || bTransition ? mode.m_fAlternativeSpeed : mode.m_afEntrySpeeds[0];
    }
    bool const bInAir = (m_u32DynamicFlags & eDynInAir) != 0;
    // The speed to build on: normally the leader's, but the top speed in the air or when asked
    // for.
    float x = a_bTopSpeed || bInAir ? l : a_fLeaderSpeed;
    // 3. Far: the farther, the closer to the top speed.
    if (o >= m_Tuning.m_fArrivalDistanceMoving)
    {
        // The distance at which the top speed is reached; it shrinks as the base speed grows. With
        // a factor of 10 and x = 4 it is 2. At distance 1 and a top speed of 8, the share is 0.5
        // and the wanted speed 6.
        float const R = m_Tuning.m_fCatchUpDistanceFactor / (1.0f + x);
        float const fShare = R > 0.0f ? std::min(R, o) / R : 1.0f;
        // A leader faster than this hero's top speed makes l - x negative. The inner maximum turns
        // it into 0 and the outer minimum then caps the result at l.
        m_fWantedSpeed = std::min(l, x + fShare * std::max(0.0f, l - x));
        m_vWantedDirection = vToNext;
        return false;
    }
    // 4. Near and still moving.
    if ((x != 0.0f && m_fHorizontalSpeed != 0.0f) || bInAir)
    {
        // The next point lies behind: the hero has run past it. It keeps its direction and slows
        // down instead of turning back.
        if (KVec::Dot(vToNext, m_vDirection) < 0.0f)
        {
            float const fDt = KHeroFrameTime(a_pTime);
            // The speed that would cover the distance within this frame. With x = 5, a distance of
            // 0.1 and a frame of 1/30 s it is 3, which leaves 2. A frame without duration takes
            // nothing off.
            float const fCatch = fDt > 0.0f ? o / fDt : 0.0f;
            m_fWantedSpeed = std::max(m_Tuning.m_fMinApproachSpeed, x - fCatch);
            m_vWantedDirection = m_vDirection;
        }
        else if (o < m_Tuning.m_fArrivalDistanceMoving * 0.5f)
        {
            // In the inner half of the arrival distance the speed drops by a fixed step, never
            // below the approach speed. The facing is kept, as the direction to so near a point
            // could swing from frame to frame.
            m_fWantedSpeed = std::max(m_Tuning.m_fMinApproachSpeed, x - m_Tuning.m_fDecelerationStepMoving);
            m_vWantedDirection = m_vDirection;
        }
        else
        {
            m_fWantedSpeed = x;
            m_vWantedDirection = vToNext;
        }
        return false;
    }
    // 5. Near and stopping.
    m_fWantedSpeed = 0.0f;
    // The final direction is asked for only at rest; until then the hero slows down along its
    // present direction.
    if (m_fHorizontalSpeed != 0.0f)
    {
        m_vWantedDirection = m_vDirection;
        return false;
    }
    m_vWantedDirection = a_vFinalDirection;
    // The turn is made by the dynamics, so this stays false until a later call finds the hero
    // facing the final direction.
    return MovesSameDirection(m_vDirection, a_vFinalDirection);
}

// ---- Static goal ------------------------------------------------------------------------

bool IKHkHero::GoToStaticPosWithPF(IKTime* a_pTime, CVector3 const& a_vGoal, CVector3 const& a_vFinalDirection,
                                   bool a_bNormalSpeed)
{
    TeleportHeroIfBlocked(a_pTime);
    CVector3 vNext, vReachable;
    bool const bPath = ApplyPF(a_pTime, a_vGoal, vNext, vReachable);
    // Needs no separate case for a missing next point: ApplyPF then returned the hero's position
    // twice, and the distance of 0 leads straight to the close branch.
    bool const bArrived = GoToStaticPos(vNext, vReachable, a_vFinalDirection, a_bNormalSpeed);
    return bPath && bArrived;
}

bool IKHkHero::GoToStaticPos(CVector3 const& a_vNext, CVector3 const& a_vGoal, CVector3 const& a_vFinalDirection,
                             bool a_bNormalSpeed)
{
    // 1.
    float const o = MovesHorizontalDistance(m_vPosition, a_vGoal);
    CVector3 const vToNext = MovesHorizontalDirection(KVec::Sub(a_vNext, m_vPosition));
    // 2. Close: the second accumulator lands the hero on the goal in this frame.
    if (o < m_Tuning.m_fArrivalDistanceStatic)
    {
        m_fWantedSpeed = 0.0f;
        m_vDisplacement2 = CVector3(a_vGoal.x - m_vPosition.x, 0.0f, a_vGoal.z - m_vPosition.z);
        bool const bStanding = m_fHorizontalSpeed == 0.0f;
        m_vWantedDirection = bStanding ? a_vFinalDirection : m_vDirection;
        // Uses the distance from before the displacement above is applied. A hero 0.2 away is
        // moved onto the goal in this frame but can report its arrival only on a later call, once
        // it also stands and faces the right way.
        return o < c_fMovesArrivedDistance && bStanding && MovesSameDirection(m_vDirection, a_vFinalDirection);
    }
    // 3.
    if (o < m_Tuning.m_fSlowApproachDistance && a_vNext == a_vGoal)
    {
        // Only on the last leg. A corner of the path that lies near the goal is still passed at
        // the speed of the other branch.
        m_fWantedSpeed = m_Tuning.m_fMinApproachSpeed;
    }
    else
    {
        uint8_t const u8Top = ComputeSpeedMode(1000.0f);
        float fSpeed = 0.0f;
        if (m_pSpeedModes && u8Top < m_u8SpeedModeCount)
        {
            SHeroSpeedMode const& mode = m_pSpeedModes[u8Top];
            bool const bTransition = (m_u32PathFollowingFlags & c_u32PathJumpTransition) &&
                                     !(m_u32PathFollowingFlags & c_u32PathFailed);
            // A caller asking for normal speed gets the entry speed in every case, drawn or not.
            fSpeed = !a_bNormalSpeed && (!IsNodeDrawn() || bTransition) ? mode.m_fAlternativeSpeed
                                                                        : mode.m_afEntrySpeeds[0];
        }
        m_fWantedSpeed = fSpeed;
    }
    m_vWantedDirection = vToNext;
    return false;
}

// ---- Teleports --------------------------------------------------------------------------

void IKHkHero::TeleportHeroIfBlocked(IKTime* a_pTime)
{
    bool const bBlocked = (m_u32DynamicFlags & (eDynTouchedKind2 | eDynTouchedKind1 | eDynTouchedHero)) != 0;
    bool const bCorrected = (m_u32DynamicFlags & eDynSlidOnEdge) || (m_u32ControlFlags & eCtrlPathCorrected);
    // All three signs must meet: contact with something, a position that was corrected, and a last
    // move against the facing. A hero that did not move has a dot product of 0 and is left alone.
    if (!bBlocked || !bCorrected || !(KVec::Dot(MovesHorizontalDirection(m_vLastMove), m_vDirection) < 0.0f))
    {
        return;
    }
    // The tracking target is taken as it stands, without a ground search, and the ground contacts
    // are reset for it.
    if (!Teleport(m_vTrackingTarget, m_vTrackingTargetDirection, true, false, -1, false))
    {
        return;
    }
    // The model glides from where it is shown to the new place.
    CSGLeaf* pLeaf = GetSceneLeaf();
    // Without a leaf the shown place is taken to be the new position, which makes the offset zero.
    CVector3 const vShown = pLeaf ? CVector3(pLeaf->WorldMatrix().pos) : m_vPosition;
    m_vDisplayOffset = KVec::Sub(vShown, m_vPosition);
    m_u32ControlFlags |= eCtrlDisplayOffset;
    if (KVec::Length(m_vDisplayOffset) > m_Tuning.m_fBlockedTeleportJumpDistance)
    {
        MakeJump(a_pTime, true);
    }
}

bool IKHkHero::Teleport(CVector3 const& a_vPosition, CVector3 const& a_vDirection, bool a_bReleaseControl,
                        bool a_bPutOnGround, int16_t a_i16Node, bool a_bKeepDynamicState)
{
    // 1. and 2.
    if (a_bPutOnGround)
    {
        // The search works on copies. If it fails, the method returns before the hero's position,
        // path point, contacts or speeds have been touched.
        CGroundContactDatasInOut ground = m_GroundContact;
        CPFPoint point;
        point.m_vPosition = a_vPosition;
        point.m_i16NodeIndex = a_i16Node;
        if (!PutPosOnGroundIfPFAndGroundAreValid(ground, point, m_PFCharacter, false, nullptr))
        {
            return false;
        }
        m_vPosition = point.m_vPosition;
        m_PFPoint = point;
        m_GroundContact = ground;
        // Previous and current contact are made equal, so the next step does not compare the new
        // ground with the one left behind.
        m_PreviousGroundContact = ground;
    }
    else
    {
        m_vPosition = a_vPosition;
        m_GroundContact = CGroundContactDatasInOut();
        m_PreviousGroundContact = CGroundContactDatasInOut();
    }
    // 3.
    // The dynamics keep a unit horizontal direction that agrees with the
    // heading; a null direction keeps the facing.
    if (CVector3 const vFacing = MovesHorizontalDirection(a_vDirection); vFacing.x != 0.0f || vFacing.z != 0.0f)
    {
        m_vDirection = vFacing;
        m_fHeading = vFacing.GetAngleAroundYAxis();
    }
    if (a_bReleaseControl)
    {
        ReleaseControl();
    }
    m_fHorizontalSpeed = 0.0f;
    m_fVerticalSpeed = 0.0f;
    // 4. The dynamic spheres would otherwise sweep the whole jump.
    uint8_t const u8Volumes = GroupCount(&IKGrpHero::GetChildNumberOfBoundings);
    for (uint8_t i = 0; m_ppBoundings && i < u8Volumes; ++i)
    {
        IKSerializable* pEntry = m_ppBoundings[i];
        // Other bounding types share this array, so the class is checked before the cast.
        if (!pEntry || pEntry->GetClassID() != 15 || !pEntry->IsKindOfClass(CKDynamicBoundingSphere::c_uIdent))
        {
            continue;
        }
        auto* pSphere = static_cast<CKDynamicBoundingSphere*>(pEntry);
        pSphere->SetVelocity(CVector3());
        pSphere->m_v3PreviousPosition = m_vPosition;
        pSphere->m_v3CurrentPosition = m_vPosition;
    }
    // 5. No detector may see the jump as a crossing.
    if (IsLeader())
    {
        CKSrvDetect* pDetect = g_pYellowPages ? g_pYellowPages->GetServiceDetect() : nullptr;
        CSGLeaf* pVirtual = m_pHeroGroup ? m_pHeroGroup->ExtGetLeaderVirtualMovable() : nullptr;
        for (uint32_t i = 0; pDetect && pVirtual && pDetect->m_ppMovables && i < pDetect->m_u32MovableCount; ++i)
        {
            CKDetectedMovable* pMovable = pDetect->m_ppMovables[i];
            if (pMovable && pMovable->m_u8Active && pMovable->m_pLeaf == pVirtual)
            {
                pMovable->m_avRecorded[0] = m_vPosition;
            }
        }
    }
    else
    {
        // A follower's path is restarted from the new place; otherwise it would go on from where
        // the hero was.
        m_PathFindingCpnt.ResetCurrentPosition(m_vPosition);
    }
    // 6.
    m_vDisplacement = CVector3();
    // Displacements gathered before the teleport belong to the old place and would push the hero
    // off the new one.
    m_vDisplacement2 = CVector3();
    m_u32ControlFlags &= ~eCtrlPathCorrected;
    // With the path correction cleared above and these bits gone, TeleportHeroIfBlocked finds no
    // correction left and does not fire again for the same block.
    m_u32DynamicFlags &= ~(eDynSlidOnEdge | eDynTouchedHero);
    // 7.
    if (!a_bKeepDynamicState)
    {
        m_DynamicEngine.Stop(this, MovesGameTime());
    }
    // 8.
    m_u32ControlFlags |= eCtrlTeleported;
    return true;
}

bool IKHkHero::TeleportBehindCamera(bool a_bReleaseControl, bool a_bKeepDynamicState)
{
    // A follower that tracks the leader and finds no ground marks itself. The leader is not marked
    // here, though a mark it already carries is still honoured below.
    if (!IsLeader() && (m_u32StateFlags & eStateNoGroundFound) && (m_u32StateFlags & eStateTrackingLeader))
    {
        m_u32StateFlags |= eStateTeleportBehindCamera;
    }
    // The teleport waits until the node is not drawn, so the hero does not vanish in view.
    if (!(m_u32StateFlags & eStateTeleportBehindCamera) || IsNodeDrawn())
    {
        return false;
    }
    CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    if (!pCamera)
    {
        return false;
    }
    // The camera's position minus its view vector, so the point lies behind it. Teleport still has
    // to find valid ground from there.
    CVector3 const vBehind = KVec::Sub(pCamera->m_vCurrentPosition, pCamera->m_vCurrentAt);
    if (!Teleport(vBehind, m_vDirection, a_bReleaseControl, true, -1, a_bKeepDynamicState))
    {
        return false;  // the mark stays: tried again next frame
    }
    m_u32StateFlags &= ~eStateTeleportBehindCamera;
    return true;
}

// ---- Keeping to walkable ground ---------------------------------------------------------

void IKHkHero::KeepInValidPF(IKTime* a_pTime, CVector3& a_rMove, CVector3& a_rNewPosition, bool a_bForced)
{
    // 1.
    m_u32ControlFlags &= ~eCtrlPathCorrected;
    // 2.
    if (!a_bForced)
    {
        // Under a curve marker the path-finding flag decides; otherwise the leader is free and
        // followers are checked.
        bool const bFree = (m_u32ControlFlags & eCtrlCurveMarker) ? !(m_u32DynamicFlags & eDynUsePathFinding)
                                                                  : IsLeader();
        if (bFree)
        {
            // Remembered so that step 3 verifies the stored path point once the hero is checked
            // again.
            m_u32ControlFlags |= eCtrlUncheckedLastFrame;
            return;
        }
        // A jump transition leads across ground that need not be walkable, so correcting the
        // position now would pull the hero back out of its jump.
        if (m_u32PathFollowingFlags & c_u32PathJumpTransition)
        {
            m_u32ControlFlags &= ~eCtrlUncheckedLastFrame;
            return;
        }
    }
    CKSrvPathFinding* pPF = MovesPathFinding();
    if (!pPF || pPF->m_Graph.m_u32Count == 0)
    {
        m_u32ControlFlags &= ~eCtrlUncheckedLastFrame;
        return;
    }
    // Teleported: the dynamics go on from where it landed.
    auto const TeleportToTrackingTarget = [&]() {
        // The caller's position and move are replaced only if the teleport worked, so the dynamics
        // do not carry on with a step from the old place.
        if (Teleport(m_vTrackingTarget, m_vTrackingTargetDirection, !(m_u32ControlFlags & eCtrlIAHandedOut), true, -1,
                     false))
        {
            a_rNewPosition = m_vPosition;
            a_rMove = CVector3();
        }
    };
    // 3. Coming back under control: where it was left must still be walkable.
    if (m_u32ControlFlags & eCtrlUncheckedLastFrame)
    {
        CKPFGraphNode const* pStored = pPF->GetNode(m_PFPoint.m_i16NodeIndex);
        // The stored point counts only if its node still exists, contains it, and is walkable for
        // this character there.
        bool const bValid = pStored && pStored->m_Area.IsInside(m_PFPoint.m_vPosition) &&
                            pPF->IsPointInGridWalkable(m_PFPoint, m_PFCharacter);
        if (!bValid)
        {
            if (!(m_u32DynamicFlags & eDynSlidOnEdge))
            {
                // Only a lost node with a target no higher than the hero leads to a teleport. The
                // return leaves the unchecked bit set in either case, so the stored point is
                // examined again next frame.
                if (!pStored && !(m_vTrackingTarget.y > m_vPosition.y))
                {
                    TeleportToTrackingTarget();
                }
                return;
            }
            if (m_Abilities.m_u8CanJump && g_pYellowPages && g_pYellowPages->GetServiceCollision())
            {
                CLine line;
                line.m_vOrigin = m_vPosition;
                // The edge test starts above the hero's position and runs along its last move, the
                // one that made it slide.
                line.m_vOrigin.y += m_Tuning.m_fEdgeCheckHeight;
                line.m_vDirection = m_vLastMove;
                CSlideGroundEdgeDatasOut slide;
                int const iSlide = g_pYellowPages->GetServiceCollision()->SlideOnGroundEdges(
                    line, m_Tuning.m_fEdgeSlideRadius, m_fBodyHeight, slide, nullptr, nullptr, true);
                if (iSlide == 0)
                {
                    // A hero already in the air is left to its jump; otherwise one is started, to
                    // get over the edge.
                    if (!(m_u32DynamicFlags & eDynInAir))
                    {
                        MakeJump(a_pTime, true);
                    }
                    return;
                }
                // The edge pushes back against the intended move by 135 degrees or more, so
                // walking on would lead nowhere.
                if (KVec::Dot(MovesHorizontalDirection(slide.m_vCorrection), MovesHorizontalDirection(a_rMove)) <=
                    c_fMovesBackwardsDot)
                {
                    TeleportToTrackingTarget();
                }
                return;
            }
        }
    }
    // 4.
    CPFPoint p;
    p.m_vPosition = a_rNewPosition;
    p.m_i16NodeIndex = m_PFPoint.m_i16NodeIndex;
    bool const bHadNode = pPF->GetNode(p.m_i16NodeIndex) != nullptr;
    bool bNearest = false;
    // With no stored node to start from, the nearest point is looked up. That result counts as a
    // correction even if it turns out walkable.
    if (!bHadNode)
    {
        p = pPF->FindNearestPointInBox(a_rNewPosition);
        bNearest = true;
    }
    int16_t const i16Node = p.m_i16NodeIndex;
    pPF->UpdateGraphNodeIndex(p);
    // A change of node is accepted only across a transition IsNextGrid allows. Otherwise the old
    // index returns, and the checks below bring the hero back into its former node.
    if (bHadNode && !IsNextGrid(i16Node, p.m_i16NodeIndex))
    {
        p.m_i16NodeIndex = i16Node;
    }
    CKPFGraphNode* pNode = pPF->GetNode(p.m_i16NodeIndex);
    if (!pNode)
    {
        m_u32ControlFlags &= ~eCtrlUncheckedLastFrame;
        return;
    }
    // 5.
    bool const bMoved = !pPF->IsValidOrFindNearestPointInTheBox(p);
    bool const bWalkable = pPF->IsPointInGridWalkable(p, m_PFCharacter);
    if (bWalkable && !bMoved && !bNearest)
    {
        // The point is valid as it stands: it is only stored as the start for the next frame, and
        // move and position are left unchanged.
        m_PFPoint = p;
        m_u32ControlFlags &= ~eCtrlUncheckedLastFrame;
        return;
    }
    if (!bWalkable)
    {
        uint32_t const u32Word = m_PFCharacter.m_u32Word;
        // The palette and the cost mask are both set from this hero's character before the search
        // for a free cell, which would otherwise run with settings made for another one.
        CPFGrid::ModifyPalette(u32Word & 7);
        pNode->m_Area.m_Grid.m_u8CostMask = uint8_t(0xF7u | (u32Word >> 7));
        CVector3 vFree;
        // If no free place is found, the point stays as it was and the steps below still use it.
        if (pNode->m_Area.FindNearestVectorInCellFromObstacleBis(p.m_vPosition, vFree, m_PFCharacter.m_fSize))
        {
            p.m_vPosition = vFree;
        }
    }
    // 6.
    m_u32ControlFlags |= eCtrlPathCorrected;
    CVector3 q;
    FindPosOnGroundFromPFPoint(p, q);
    if (!(m_u32DynamicFlags & eDynInAir) && !(m_u32StateFlags & eStateSwimming))
    {
        a_rNewPosition = q;
    }
    else
    {
        CPFPoint kept;
        // In the air or swimming only x and z are corrected and the height is kept, provided that
        // point is still inside the node and walkable. Otherwise the ground point is taken after
        // all.
        kept.m_vPosition = CVector3(q.x, a_rNewPosition.y, q.z);
        kept.m_i16NodeIndex = p.m_i16NodeIndex;
        a_rNewPosition = pNode->m_Area.IsInside(kept.m_vPosition) && pPF->IsPointInGridWalkable(kept, m_PFCharacter)
                             ? kept.m_vPosition
                             : q;
    }
    // The move is derived again from the corrected position, so that the two outputs describe the
    // same step.
    a_rMove = KVec::Sub(a_rNewPosition, m_vPosition);
    m_PFPoint.m_vPosition = a_rNewPosition;
    m_PFPoint.m_i16NodeIndex = p.m_i16NodeIndex;
    m_u32ControlFlags &= ~eCtrlUncheckedLastFrame;
}

bool IKHkHero::IsNextGrid(int16_t a_i16A, int16_t a_i16B) const
{
    CKSrvPathFinding* pPF = MovesPathFinding();
    // -1 stands for no node. Equal indices also give false, which does no harm in KeepInValidPF:
    // it merely writes the same index back.
    if (a_i16A == a_i16B || a_i16A == -1 || a_i16B == -1 || !pPF)
    {
        return false;
    }
    CKPFGraphTransition const* pTransition = pPF->FindTransitionBetween(a_i16A, a_i16B);
    // The crossing must be simple, open and allowed for this hero's character; the complex kind is
    // refused even when it is open.
    return pTransition && !(pTransition->m_u32Flags & CKPFGraphTransition::c_u32FlagComplex) &&
           pTransition->IsCharacterAllowed(m_PFCharacter) && (pTransition->m_u32Flags & CKPFGraphTransition::c_u32FlagOpen);
}

// ---- Ground from path-finding points ----------------------------------------------------

namespace
{
// The probe from the top of the point's node: no depth below, walkable
// ground types only (bit 0), never type bit 3.
void MovesProbeGround(CPFPoint const& a_Point, CGroundContactDatasInOut& a_rGround, CVector3& a_rProbe)
{
    CKSrvPathFinding* pPF = MovesPathFinding();
    CKPFGraphNode const* pNode = pPF ? pPF->GetNode(a_Point.m_i16NodeIndex) : nullptr;
    a_rProbe = a_Point.m_vPosition;
    if (pNode)
    {
        // Starting at the top of the node finds ground that lies higher than the point itself.
        // Without a node the probe starts at the point.
        a_rProbe.y = pNode->m_Area.m_Bounds.m_vMax.y;
    }
    CGroundContactDatasIn in;
    in.m_ui32IncludeMask = 1u << 0;
    in.m_ui32ExcludeMask = 1u << 3;
    CKSrvCollision::GetGroundContact(in, &a_rGround, &a_rProbe, 1);
}
}  // namespace

void IKHkHero::FindPosOnGroundFromPFPoint(CPFPoint const& a_Point, CVector3& a_rOut) const
{
    // A copy, so looking for a position does not alter the hero's own contact.
    CGroundContactDatasInOut ground = m_GroundContact;
    CVector3 vProbe;
    MovesProbeGround(a_Point, ground, vProbe);
    GetPosOnGround(ground, vProbe, a_rOut);
    a_rOut.y -= c_fMovesGroundLowering;
}

bool IKHkHero::PutPosAndGroundWithPFHelp(CGroundContactDatasInOut& a_rGround, CPFPoint& a_rPoint) const
{
    CVector3 vProbe;
    MovesProbeGround(a_rPoint, a_rGround, vProbe);
    // A mesh alone is not enough: the probe must also be clearly above or below it for the height
    // to be used.
    if (!a_rGround.m_pMesh || (a_rGround.m_i32State != CGroundContactDatasInOut::eStateAbove &&
                               a_rGround.m_i32State != CGroundContactDatasInOut::eStateBelow))
    {
        return false;
    }
    GetPosOnGround(a_rGround, vProbe, a_rPoint.m_vPosition);
    a_rPoint.m_vPosition.y -= c_fMovesGroundLowering;
    CKSrvPathFinding* pPF = MovesPathFinding();
    int16_t const i16Before = a_rPoint.m_i16NodeIndex;
    if (!pPF || !pPF->UpdateGraphNodeIndex(a_rPoint))
    {
        return false;
    }
    // The landed point must still be in the node it started from. If the ground belongs to another
    // level, the index changes and the result is false.
    return a_rPoint.m_i16NodeIndex != -1 && a_rPoint.m_i16NodeIndex == i16Before;
}

bool IKHkHero::IsPosInValidPF(CPFPoint& a_rPoint, CPFCharacter const& a_Character, bool a_bSameNode) const
{
    CKSrvPathFinding* pPF = MovesPathFinding();
    int16_t const i16Before = a_rPoint.m_i16NodeIndex;
    // The index in the caller's point is updated even when the answer is false, so a caller that
    // needs the old one must keep it.
    if (!pPF || !pPF->UpdateGraphNodeIndex(a_rPoint) || (a_bSameNode && a_rPoint.m_i16NodeIndex != i16Before))
    {
        return false;
    }
    CKPFGraphNode const* pNode = pPF->GetNode(a_rPoint.m_i16NodeIndex);
    return pNode && pNode->m_Area.IsInside(a_rPoint.m_vPosition) && pPF->IsPointInGridWalkable(a_rPoint, a_Character);
}

bool IKHkHero::PutPosOnGroundIfPFAndGroundAreValid(CGroundContactDatasInOut& a_rGround, CPFPoint& a_rPoint,
                                                   CPFCharacter const& a_Character, bool a_bSameNode,
                                                   uint8_t* a_pu8Raised)
{
    if (a_pu8Raised)
    {
        *a_pu8Raised = 0;
    }
    // The order matters: the first check settles the node index, which the second then requires to
    // stay the same on the ground. A failure can leave both in-out arguments changed.
    if (!IsPosInValidPF(a_rPoint, a_Character, a_bSameNode) || !PutPosAndGroundWithPFHelp(a_rGround, a_rPoint))
    {
        return false;
    }
    CGround const* pGround = a_rGround.m_pMesh;
    // One forbidden type among the ground's flags is enough to refuse it.
    if (m_pHeroGroup && (pGround->m_ui16Flags & m_pHeroGroup->m_u16ForbiddenGroundTypes))
    {
        return false;
    }
    if (pGround->m_ui16Flags & c_u16GroundWater)
    {
        float const fWater = GroundValue(pGround);
        // Water only lifts the point. Ground at 2 under water at 3.5 gives 3.5 and sets the raised
        // mark, while water below the ground changes nothing.
        if (fWater > a_rPoint.m_vPosition.y)
        {
            a_rPoint.m_vPosition.y = fWater;
            if (a_pu8Raised)
            {
                *a_pu8Raised = 1;
            }
        }
    }
    return true;
}
