// The IA states of a hero that is not simply following: Corlan or Grummet
// as a follower joining the leader's fight, and Snibbet running ahead to
// show the way to a beacon.
#include <cmath>
#include <cstdint>

#include "Commun/K/KExtendedMarkerBeacon/CKExtendedMarkerBeacon.h"
#include "Commun/K/KHero/KHeroTime.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"

namespace
{
// Cosine of about 10 degrees. An enemy whose direction from the leader makes a wider angle than
// this with the leader's wanted direction counts as off the line.
constexpr float c_fOffLineCosine = 0.985f;

// The view direction of the camera drawing the frame, along the ground.
CVector3 RenderViewDirection()
{
    // Without the yellow pages or a camera the view falls back to +z, so the search still has a
    // direction to compare with.
    CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    return CKHkR5Hero::FlatUnit(pCamera ? pCamera->m_vCurrentAt : CVector3(0.0f, 0.0f, 1.0f));
}

// Whether the hero stands at the point: within its edge-slide radius along
// the ground and its collision height up or down.
bool StandsAt(IKHkHero const* a_pHero, CVector3 const& a_vPoint)
{
    // A missing hero stands nowhere, so the beacon evaluation can pass on whatever the group
    // returns for a slot.
    if (!a_pHero)
    {
        return false;
    }
    float const fX = a_pHero->m_vPosition.x - a_vPoint.x;
    float const fZ = a_pHero->m_vPosition.z - a_vPoint.z;
    float const fRadius = a_pHero->ExtGetSlideOnEdgeRadius();
    return fX * fX + fZ * fZ <= fRadius * fRadius &&
           std::fabs(a_pHero->m_vPosition.y - a_vPoint.y) <= a_pHero->m_Tuning.m_fDefaultBodyHeight;
}

// Reads the third axis of the orientation's matrix. The pointer is not tested here, so the caller
// has to hold a beacon.
CVector3 BeaconForward(CKExtendedMarkerBeacon const* a_pBeacon)
{
    CMatrix34 m;
    a_pBeacon->m_qOrientation.ConvertToMatrixUnit(m);
    return CVector3(m.at.x, m.at.y, m.at.z);
}
}  // namespace

// Compares the stamp on the hook's scene leaf with the number of the current frame; a hook without
// a leaf is not drawn. While the frame number itself is 0, nothing counts as drawn.
bool CKHkR5Hero::IsHookDrawn(IKHook const* a_pHook)
{
    CSGLeaf const* pLeaf = a_pHook ? a_pHook->GetSceneLeaf() : nullptr;
    // A stamp of 0 is a node never drawn.
    return pLeaf && pLeaf->m_ui16LastRenderFrame != 0 && pLeaf->m_ui16LastRenderFrame == g_ui16ThisRenderFrame;
}

// Needs both the contact flag and the matching owner: the remembered owner alone does not prove
// that the contact still lasts.
bool CKHkR5Hero::IsBlockedBy(IKHook const* a_pHook) const
{
    return a_pHook && (m_u32DynamicFlags & eDynTouchedKind2) && m_pLastPushingOwner == a_pHook;
}

// ---- Follower fight ----------------------------------------------------------------------

CKHkR5Enemy* CKHkR5Hero::FindBestEnemyToPunchForTracker() const
{
    // Walks the null-terminated enemy list once, keeping the last candidate that passes every
    // test. Distances and angles are measured from the leader, while paths start at this follower.
    // The result depends on list order, because each candidate is compared with the one accepted
    // before it.
    IKHkEnemy* const* ppEnemy = GetEnemiesList();
    CKHkR5Hero const* pLeader = GetLeaderHook();
    CKSrvPathFinding* pPaths = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    if (!ppEnemy || !pLeader)
    {
        return nullptr;
    }
    CVector3 const vLeader = pLeader->m_vPosition;
    CVector3 const vInput = pLeader->m_vWantedDirection;
    CVector3 const vView = RenderViewDirection();
    // Both radii are squared because the distances below are squared lengths.
    float const fOuter = m_Record.t.fTrackerPunchRadius * m_Record.t.fTrackerPunchRadius;
    float const fInner = m_Record.t.fTrackerPunchLeaderRadius * m_Record.t.fTrackerPunchLeaderRadius;
    bool const bLeaderHolds = pLeader->m_u8FightStep == 6;
    CKHkR5Enemy const* pLeaderTarget = pLeader->pPreviousFightTarget;

    CKHkR5Enemy* pBest = nullptr;
    CKHkR5Enemy* pPreviousBest = nullptr;
    // Also a ceiling for the first candidate: a path of more than 1000 nodes is refused.
    int16_t i16BestNodes = 1000;
    float fBestCosine = 1.0f;
    float fLastAccepted = 0.0f;
    // True while no unstunned enemy has been accepted. Until then a stunned choice can still be
    // replaced by a nearer enemy that is not stunned.
    bool bOnlyStunned = true;
    CKHkR5Enemy const* pOffLine = nullptr;
    float fOffLine = 1.0e6f;
    unsigned uDrawn = 0;
    for (; *ppEnemy; ++ppEnemy)
    {
        CKHkR5Enemy* pEnemy = AsR5Enemy(*ppEnemy);
        if (!IsHookDrawn(*ppEnemy))
        {
            continue;
        }
        // Counted before the fitness tests, so a drawn enemy that cannot be chosen still helps to
        // reach the minimum of two.
        ++uDrawn;
        if (!pEnemy || pEnemy == pLeaderTarget || !pEnemy->ExtIsPunchable() || !pEnemy->ExtIsOnGround() ||
            !pEnemy->m_u8FollowerTargetable || (pEnemy->m_u32Flags & CKHkR5Enemy::eFlagTips))
        {
            continue;
        }
        bool const bStunned = pEnemy->ExtIsInStoneState();
        // Refuses a stunned enemy that is not stunable, a shielded one unless this follower has
        // the potion active, and a stunned one once an unstunned one has been taken.
        if ((!pEnemy->ExtIsStunable() && bStunned) || (pEnemy->ExtHaveAShield() && !IsPotionActive()) ||
            (!bOnlyStunned && bStunned))
        {
            continue;
        }
        CVector3 const vGap = KVec::Sub(pEnemy->m_vPosition, vLeader);
        float const fDistance = KVec::Dot(vGap, vGap);
        CVector3 const vTo = FlatUnit(vGap);
        float const fCosine = KVec::Dot(vTo, vView);
        // Remembers the off-line enemy nearest to the leader. This comes before the ring and path
        // tests, so it need not be an enemy that could be chosen.
        if (KVec::Dot(vTo, vInput) < c_fOffLineCosine && fDistance < fOffLine)
        {
            pOffLine = pEnemy;
            fOffLine = fDistance;
        }
        // While the leader is in step 6 the outer ring is dropped and each new choice must lie
        // further from the view direction than the last. Otherwise only the two rings count.
        bool const bEligible =
            bLeaderHolds ? fDistance > fInner && fCosine < fBestCosine : fDistance > fInner && fDistance < fOuter;
        // Distance has to grow from one choice to the next: squared distances 2.25 then 6.25
        // accept both and keep the second, while the reverse order keeps the first.
        if (!bEligible || !(fDistance > fLastAccepted || (bOnlyStunned && !bStunned)))
        {
            continue;
        }
        int16_t i16Nodes = 0;
        CPFPoint const& rThere = pEnemy->m_PathFinding.m_CurrentPosition;
        // The path has to exist both ways, so the follower is not sent where it cannot return
        // from. An equal node count is still accepted.
        if (!pPaths || !pPaths->IsPathWalkableInGraph(m_PFPoint, rThere, m_PFCharacter, &i16Nodes) ||
            i16Nodes > i16BestNodes || !pPaths->IsPathWalkableInGraph(rThere, m_PFPoint, m_PFCharacter))
        {
            continue;
        }
        // The running bests change only after both path tests, so a refused enemy leaves no trace
        // in the comparison.
        i16BestNodes = i16Nodes;
        bOnlyStunned = bOnlyStunned && bStunned;
        pPreviousBest = pBest;
        pBest = pEnemy;
        fLastAccepted = fDistance;
        fBestCosine = fCosine;
    }
    // With fewer than two enemies drawn the follower gets no target of its own.
    if (uDrawn < 2)
    {
        return nullptr;
    }
    // The best lying off the leader's line was a side choice: the one before it stands.
    return pBest && pBest == pOffLine ? pPreviousBest : pBest;
}

// Decides whether the follower fights and, on the way, finds, keeps or drops pFightTarget, which
// IAStateTrackerFight then acts on. Calling it therefore has side effects.
bool CKHkR5Hero::EvaluateIAStateTrackerFight(IKTime* a_pTime, uint8_t)
{
    // 1.
    if (IsLeader() || (m_u32ControlFlags & c_u32ControlNextLeader) || m_u8HeroIndex == ER5Heros_Snibbet)
    {
        return false;
    }
    // 2.
    float const fSinceLeaderFought = KHeroTotalTime(a_pTime) - fLeaderFightTime;
    // The limit itself still counts as remembered.
    bool const bRemembered = fSinceLeaderFought <= m_Record.t.fTrackerFightMemory;
    // 3.
    if (!pFightTarget || (pFightTarget->m_u32Flags & IKHkEnemy::eLifeKilled))
    {
        // Cleared before the early return, so a killed enemy is not kept even when no search
        // follows.
        pFightTarget = nullptr;
        IKHkEnemy* const* ppEnemy = GetEnemiesList();
        if (!bRemembered || !ppEnemy || !*ppEnemy)
        {
            return false;
        }
        pFightTarget = FindBestEnemyToPunchForTracker();
        return pFightTarget != nullptr;
    }
    // 4. An enemy in hand or a power hammer keeps the target, out of this state.
    if (m_u8FightStep == 5 || m_u8FightStep == 6 || m_u8FightStep == 7 || m_u8FightStep == 13)
    {
        return false;
    }
    // 5.
    CKHkR5Hero const* pLeader = GetLeaderHook();
    CKHkR5Enemy const* pTarget = pFightTarget;
    // Repeats part of the search's tests on the held target; rings, paths, stun and drawing are
    // not tested again. Once the memory has run out, only contact with the target keeps the fight
    // going.
    if (pTarget->ExtIsPunchable() && pTarget->ExtIsOnGround() && !(pTarget->m_u32Flags & CKHkR5Enemy::eFlagTips) &&
        !(pLeader && pLeader->pPreviousFightTarget == pTarget) && (!pTarget->ExtHaveAShield() || IsPotionActive()) &&
        (bRemembered || IsBlockedBy(pTarget)))
    {
        return true;
    }
    // 6.
    pFightTarget = nullptr;
    // The target was dropped without a new search, so a replacement has to wait for a later
    // evaluation.
    return false;
}

uint8_t CKHkR5Hero::IAStateTrackerFight(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    // An update without a target keeps the state's index and moves nothing; enter and leave have
    // no work to do and return 0.
    if (a_eEvent != eStateUpdate || !pFightTarget)
    {
        return a_eEvent == eStateUpdate ? a_u8Index : 0;
    }
    CVector3 const vTarget = pFightTarget->m_vPosition;
    CVector3 const vGap = FlatUnit(KVec::Sub(vTarget, m_vPosition));
    // Standing exactly on the target gives a zero direction, in which case the current wanted
    // direction is kept.
    CVector3 const vTo = KVec::Dot(vGap, vGap) > 0.0f ? vGap : m_vWantedDirection;
    if (IsBlockedBy(pFightTarget))
    {
        // Facing the enemy it ran into, standing, asking the punch row for a blow.
        m_vWantedDirection = vTo;
        m_fWantedSpeed = 0.0f;
        ui32ActionFlags |= c_u32ActionAttack;
    }
    else
    {
        GoToMovablePosWithPF(a_pTime, vTarget, vTo, vTo, 0.0f, true);
    }
    return a_u8Index;
}

// ---- Snibbet shows a beacon --------------------------------------------------------------

bool CKHkR5Hero::EvaluateIAStateTrackerShow(IKTime* a_pTime, uint8_t)
{
    // The fight evaluation refuses Snibbet and this one refuses everyone else, so the two states
    // never compete for one hero.
    if (m_u8HeroIndex != ER5Heros_Snibbet)
    {
        return false;
    }
    // 1.
    if (KHeroTotalTime(a_pTime) - fLeaderFightTime <= m_Record.t.fTrackerFightMemory)
    {
        return false;
    }
    // 2.
    CKHkR5Hero const* pLeader = GetLeaderHook();
    CKGrpR5Hero const* pGroup = KReferenceOfKind<CKGrpR5Hero>(m_pHeroGroup, CKGrpR5Hero::c_uIdent);
    if (!pLeader || !pGroup)
    {
        return false;
    }
    CVector3 const vLeader = pLeader->m_vPosition;
    float const fReach = m_Record.t.fShowBeaconDistance;
    CKExtendedMarkerBeacon* pFound = nullptr;
    // Searches around the leader, not around Snibbet, so the beacon shown is one near the player's
    // own position.
    float const fFound = pGroup->GetNearestSnibbetBeacon(vLeader, pFound, true, float(m_Record.b.ui8ShowBeaconSearch));
    if (pFound && fFound <= fReach)
    {
        // A beacon found within reach replaces the one held. Without one, the held beacon stays as
        // long as it is on and within reach of the leader.
        pShowBeacon = pFound;
    }
    else if (!pShowBeacon || !pShowBeacon->IsOn() ||
             KVec::Length(KVec::Sub(pShowBeacon->m_vPosition, vLeader)) > fReach)
    {
        return false;
    }
    // 3.
    CVector3 const& vBeacon = pShowBeacon->m_vPosition;
    // Once Corlan or Grummet stands at the beacon there is nothing left to show. The beacon
    // pointer cannot be null here, as both ways past the test above guarantee one.
    return !StandsAt(pGroup->ExtGetHero(ER5Heros_Corlan), vBeacon) &&
           !StandsAt(pGroup->ExtGetHero(ER5Heros_Grummet), vBeacon);
}

uint8_t CKHkR5Hero::IAStateTrackerShow(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    // The bound is checked because the speed mode table may be absent or too short to have this
    // entry.
    bool const bFastest = m_pSpeedModes && c_u8FastestSpeedMode < m_u8SpeedModeCount;
    if (a_eEvent == eStateEnter)
    {
        if (bFastest)
        {
            m_pSpeedModes[c_u8FastestSpeedMode].m_u8Enabled = 1;
        }
        ui32ActionFlags |= c_u32ActionShowingBeacon;
        ui32FightFlags |= c_u32FightBeaconShown;
        return 0;
    }
    if (a_eEvent == eStateLeave)
    {
        // Forgotten on leaving, so the next evaluation has to find a beacon afresh before the
        // state can start again.
        pShowBeacon = nullptr;
        if (bFastest)
        {
            m_pSpeedModes[c_u8FastestSpeedMode].m_u8Enabled = 0;
        }
        // Walking is cleared as well, since the hero may leave the state before arriving.
        ui32ActionFlags &= ~(c_u32ActionShowingBeacon | c_u32ActionWalkingToBeacon);
        return 0;
    }
    if (!pShowBeacon)
    {
        return a_u8Index;
    }
    CVector3 const& vBeacon = pShowBeacon->m_vPosition;
    CVector3 const vForward = BeaconForward(pShowBeacon);
    float const fX = vBeacon.x - m_vPosition.x;
    float const fZ = vBeacon.z - m_vPosition.z;
    // Squared distance along the ground; a difference in height does not count.
    if (fX * fX + fZ * fZ < c_fAtBeaconSquared)
    {
        // On the beacon: stand there facing along it.
        ui32ActionFlags &= ~c_u32ActionWalkingToBeacon;
        CVector3 const vAlong = FlatUnit(vForward);
        // A beacon pointing straight up or down has no direction along the ground, and then
        // direction and speed stay as they were.
        if (KVec::Dot(vAlong, vAlong) > 0.0f)
        {
            m_vWantedDirection = vAlong;
            m_fWantedSpeed = 0.0f;
        }
        return a_u8Index;
    }
    ui32ActionFlags |= c_u32ActionWalkingToBeacon;
    CVector3 const vUnit = KVec::Normalized(vForward);
    // A zero forward vector falls back to the hero's present direction, so the walk is given a
    // usable heading at its end.
    GoToStaticPosWithPF(a_pTime, vBeacon, KVec::Dot(vUnit, vUnit) > 0.0f ? vUnit : m_vDirection, false);
    return a_u8Index;
}
