// Snibbet's bite: the dog runs in front of an enemy near the leader, jumps
// at it and hangs on its neck while it can, then comes back to the ground
// where it last stood safely unless it is seen on walkable ground. Fight
// actions 14 (the run) to 17 (a bite that failed) are its phases.
#include <cmath>
#include <cstdint>

#include "Commun/K/KHero/KHeroTime.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KSceneRoot.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"

namespace
{
constexpr float c_fAtGoalSquared = 0.1f;    // horizontal, before the jump
constexpr float c_fOnEnemySquared = 0.05f;  // three-dimensional, at the end of the jump
// Given to ComputeSpeedMode in place of a real distance, so the mode TopSpeed looks up does not
// depend on how near the enemy is.
constexpr float c_fBiteFarAway = 1.0e10f;

// The enemy's facing vector along the ground.
CVector3 EnemyFacing(CKHkR5Enemy const* a_pEnemy)
{
    // Yaw 0 gives (0, 0, 1) and a quarter turn (1, 0, 0). The length is one, so a multiple of it
    // is a plain distance along the ground.
    return CVector3(std::sin(a_pEnemy->m_fYaw), 0.0f, std::cos(a_pEnemy->m_fYaw));
}

CSGHotSpot* BiteHotSpot(CKHkR5Enemy const* a_pEnemy)
{
    // The index is checked against the enemy's own count before the table is read. The entry found
    // may itself be null, so callers test the result in either case.
    uint8_t const u8Spot = CKHkR5Hero::c_u8BiteHotSpot;
    return a_pEnemy->m_ppHotSpots && u8Spot < a_pEnemy->m_u8HotSpotCount ? a_pEnemy->m_ppHotSpots[u8Spot] : nullptr;
}

bool BiteSpotPosition(CKHkR5Enemy const* a_pEnemy, CVector3& a_rOut)
{
    CSGHotSpot const* pSpot = BiteHotSpot(a_pEnemy);
    // The position may be used only after a true result; a false one covers both an enemy with no
    // such spot and a spot that cannot give its place.
    return pSpot && pSpot->ComputeHotSpotWorldPosition(a_rOut);
}

// An enemy the dog may hang on: no shield, and stunnable.
bool Holds(CKHkR5Enemy const* a_pEnemy)
{
    // Asked again at the end of the jump, because the search also accepts enemies that fail this
    // test.
    return !a_pEnemy->ExtHaveAShield() && a_pEnemy->ExtIsStunable();
}

// Under a root of the scene (the level's, a sector's or the common sector's),
// or under nothing: not on another object.
bool HangsInTheWorld(CSGLeaf const* a_pNode)
{
    // The leave phase of FightStateBite uses this to tell a dog still attached to an enemy from
    // one that was never hung. A null parent is accepted first, so a null common root cannot match
    // by accident.
    CSGBranch const* pParent = a_pNode->m_pParent;
    CSGBranch const* pCommon = g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode<CSGBranch>() : nullptr;
    return !pParent || pParent == pCommon || pParent->IsKindOfClass(CSGRootNode::c_uIdent) ||
           pParent->IsKindOfClass(CSGSectorRoot::c_uIdent);
}

bool IsTipsBonusSnibbet()
{
    CKR5GameManager const* pGame = CKHkR5Hero::R5Game();
    return pGame && pGame->ExtIsTipsBonusSnibbet();
}
}  // namespace

float CKHkR5Hero::TopSpeed()
{
    uint8_t const u8Top = ComputeSpeedMode(c_fBiteFarAway);
    // Without a table, or with a mode outside it, the speed is 0 and DynamicStateStraightFly then
    // adds no movement.
    return m_pSpeedModes && u8Top < m_u8SpeedModeCount ? m_pSpeedModes[u8Top].m_afEntrySpeeds[0] : 0.0f;
}

// ---- Search ------------------------------------------------------------------------------

CKHkR5Enemy* CKHkR5Hero::FindBestEnemyToBite() const
{
    // One pass over a null-terminated list. Each candidate is compared only with the best so far,
    // so the order of the list can change the result.
    IKHkEnemy* const* ppEnemy = GetEnemiesList();
    CKHkR5Hero const* pLeader = GetLeaderHook();
    if (!ppEnemy || !pLeader)
    {
        return nullptr;
    }
    // With no path service every candidate but the tip's is refused at the path test below.
    CKSrvPathFinding* pPaths = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
    CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    CVector3 const vView = FlatUnit(pCamera ? pCamera->m_vCurrentAt : CVector3(0.0f, 0.0f, 1.0f));
    CVector3 const vLeader = pLeader->m_vPosition;
    // Squared once to spare a root for each enemy. The radius is measured from the leader, not
    // from the dog.
    float const fReach = m_Record.t.fBiteRadius * m_Record.t.fBiteRadius;
    CKHkR5Enemy* pBest = nullptr;
    float fBestCosine = -1.0f;
    int16_t i16BestNodes = 1000;
    for (; *ppEnemy; ++ppEnemy)
    {
        CKHkR5Enemy* pEnemy = AsR5Enemy(*ppEnemy);
        if (!pEnemy || !IsHookDrawn(pEnemy) || !pEnemy->ExtIsOnGround() || pEnemy->ExtIsInSleepState())
        {
            continue;
        }
        bool const bStunable = pEnemy->ExtIsStunable();
        bool const bStunned = pEnemy->ExtIsInStoneState();
        // The tip's enemy first.
        if ((pEnemy->m_u32Flags & CKHkR5Enemy::eFlagTips) && bStunable && (!bStunned || IsTipsBonusSnibbet()))
        {
            // Returned before the radius, view and path tests, so this enemy is taken even when it
            // is far away or cannot be reached.
            return pEnemy;
        }
        bool bPreferred = false;
        if (pBest)
        {
            bool const bBestStunable = pBest->ExtIsStunable();
            bool const bBestStunned = pBest->ExtIsInStoneState();
            // A stunable best is never replaced by an enemy that is not stunable, nor an unstunned
            // one by a stunned one.
            if ((bBestStunable && !bStunable) || (bBestStunable && bStunable && bStunned && !bBestStunned))
            {
                continue;
            }
            // A preferred candidate only has to beat a cosine of -1, so its angle hardly counts,
            // though radius and path still do. With a best at 0.95, a preferred enemy at -0.99
            // passes here and an ordinary one does not.
            bPreferred = (bBestStunable && !pBest->ExtHaveAShield() && bStunable) ||
                         (bBestStunable && bBestStunned && bStunable && !bStunned);
        }
        CVector3 const vGap = KVec::Sub(pEnemy->m_vPosition, vLeader);
        if (KVec::Dot(vGap, vGap) > fReach)
        {
            continue;
        }
        float const fCosine = KVec::Dot(FlatUnit(vGap), vView);
        if (!(fCosine > (bPreferred ? -1.0f : fBestCosine)))
        {
            continue;
        }
        // The path runs from the dog's own path-finding point, while distance and angle were taken
        // from the leader.
        int16_t i16Nodes = 0;
        if (!pPaths || !pPaths->IsPathWalkableInGraph(m_PFPoint, pEnemy->m_PathFinding.m_CurrentPosition,
                                                      m_PFCharacter, &i16Nodes))
        {
            continue;
        }
        // A tie in nodes passes, which leaves the choice to the tests above; a longer path loses
        // even for a preferred enemy. The start value refuses paths of more than 1000 nodes.
        if (i16Nodes <= i16BestNodes)
        {
            pBest = pEnemy;
            fBestCosine = fCosine;
            i16BestNodes = i16Nodes;
        }
    }
    return pBest;
}

// ---- Fight row ---------------------------------------------------------------------------

bool CKHkR5Hero::EvaluateFightStateBite(IKTime* a_pTime, uint8_t a_u8Index)
{
    // While another row runs this decides whether a bite may start; once the bite runs, the rest
    // decides whether it goes on.
    if (m_FightEngine.GetCurrent() != a_u8Index)
    {
        CKHkR5Hero const* pLeader = GetLeaderHook();
        if (!m_Record.bBiteAllowed || !pLeader || !(pLeader->ui32ActionFlags & c_u32ActionDogAttack))
        {
            return false;
        }
        if (CKHkR5Enemy* pTarget = FindBestEnemyToBite())
        {
            // Stored here because entering FightStateBite does no search of its own: the state
            // relies on this evaluation having come first.
            pFightTarget = pTarget;
            ui32ActionFlags |= c_u32ActionBiteFound;
            return true;
        }
        ui32ActionFlags |= c_u32ActionBiteNone;
        return false;
    }
    // The animation is checked as well as the flag, since the jump's animation can also reach its
    // end before the neck is reached.
    if (m_u16CurrentAnim == c_u16AnimBiteHang && (m_u32DynamicFlags & eDynAnimEnds))
    {
        return false;
    }
    CKHkR5Enemy* const pTarget = pFightTarget;
    // FightStateBite gives up by clearing the target; the next evaluation then ends the state
    // here.
    if (!pTarget || (pTarget->m_u32Flags & IKHkEnemy::eLifeKilled) || !pTarget->ExtIsOnGround())
    {
        return false;
    }
    uint8_t const u8State = pTarget->GetState();
    if (u8State == CKHkR5Enemy::eStateTakenByHero || u8State == CKHkR5Enemy::eStateThrown)
    {
        pFightTarget = nullptr;  // a hero has it
        return false;
    }
    switch (m_u8FightStep)
    {
    case 14:
    {
        CKGrpR5Hero const* pGroup = R5Group();
        // The limit covers the run alone and includes its last instant: with a start at 10 and a
        // maximum of 2, 12.0 still passes.
        return pGroup && KHeroTotalTime(a_pTime) - fBiteTime <= pGroup->m_fBiteMaxTime;
    }
    case 15:
        // Entering the straight flight sets this flag, so that must have happened before the first
        // evaluation in step 15.
        if (!(m_u32DynamicFlags & eDynInAir))
        {
            pFightTarget = nullptr;
            return false;
        }
        return true;
    case 16:
        return true;
    // Step 17 arrives here, which is how a failed bite ends although its target is still set.
    default:
        return false;
    }
}

uint8_t CKHkR5Hero::FightStateBite(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    uint8_t* const au8Move = m_Abilities.m_au8Unread;  // this game's move-setting bytes
    if (a_eEvent == eStateEnter)
    {
        m_u8FightStep = 14;
        au8Move[0] = 1;
        fBiteTime = KHeroTotalTime(a_pTime);
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        CSGLeaf* const pNode = GetSceneLeaf();
        if (pNode && !HangsInTheWorld(pNode))
        {
            KAttachToRootNode(pNode);
            m_u32ControlFlags &= ~c_u32ControlHanging;
            if (m_u32StateFlags & eStateDynamicsSuspended)
            {
                // This has to precede the position test below: a hanging dog is carried by its
                // node, and its own position is stale until then.
                RestoreDynamic();
                m_u32StateFlags &= ~eStateDynamicsSuspended;
            }
        }
        // Back where it last stood safely, unless seen on walkable ground on its own feet.
        CPFPoint here{m_vPosition, m_PFPoint.m_i16NodeIndex};
        // Modes below 2 are ground and slope slide. In an impulse, a jump or a flight the dog is
        // sent back even from a walkable spot.
        if (!IsNodeDrawn() || !IsPosInValidPF(here, m_PFCharacter, false) || ExtGetMoveMode() >= 2)
        {
            Teleport(m_vSafePosition, m_vDirection, false, false, -1, false);
        }
        au8Move[0] = 0;
        pFightTarget = nullptr;
        return a_u8Index;
    }
    CKHkR5Enemy* const pEnemy = pFightTarget;
    if (!pEnemy)
    {
        return a_u8Index;
    }
    if (m_u8FightStep == 14)
    {
        CVector3 const vFacing = EnemyFacing(pEnemy);
        // Recomputed on each update, so the run follows a moving enemy. An enemy at (1, 1, 3.5)
        // with yaw 0 and a bite distance of 1 gives (1, 1, 2.5).
        CVector3 const vGoal = KVec::AddScaled(pEnemy->m_vPosition, vFacing, -m_Record.t.fBiteDistance);
        float const dx = vGoal.x - m_vPosition.x;
        float const dz = vGoal.z - m_vPosition.z;
        // Height is left out, so a difference in level between dog and goal does not prolong the
        // run.
        if (dx * dx + dz * dz > c_fAtGoalSquared)
        {
            GoToMovablePosWithPF(a_pTime, vGoal, vFacing, vFacing, c_fBiteFarAway, true);
        }
        else if (IsHookDrawn(pEnemy))
        {
            m_u8FightStep = 15;
            if (!BiteSpotPosition(pEnemy, m_vTrackingTarget))
            {
                m_vTrackingTarget = pEnemy->m_vPosition;  // the jump's own update gives up
            }
        }
        else
        {
            // An enemy that is not drawn counts as bitten without a jump.
            pEnemy->ExtSetBitten();
            pFightTarget = nullptr;
        }
        return a_u8Index;
    }
    if (m_u8FightStep != 15)
    {
        return a_u8Index;
    }
    CSGHotSpot const* pSpot = BiteHotSpot(pEnemy);
    CVector3 vSpot;
    if (pSpot && pSpot->ComputeHotSpotWorldPosition(vSpot) && IsHookDrawn(pEnemy))
    {
        // DynamicStateStraightFly steers by this point, so refreshing it keeps the flight on a
        // neck that moves.
        m_vTrackingTarget = vSpot;
        CVector3 const vGap = KVec::Sub(vSpot, m_vPosition);
        if (KVec::Dot(vGap, vGap) < c_fOnEnemySquared)
        {
            m_fHorizontalSpeed = m_fVerticalSpeed = m_fWantedSpeed = 0.0f;
            if (Holds(pEnemy))
            {
                m_u32ControlFlags |= c_u32ControlHanging;
                m_u32StateFlags |= eStateDynamicsSuspended;
                m_u8FightStep = 16;
                if (CSGLeaf* pNode = GetSceneLeaf())
                {
                    // A node has a single parent, so it must leave the old one before the hot spot
                    // takes it.
                    if (pNode->m_pParent)
                    {
                        pNode->m_pParent->DetachChild(pNode);
                    }
                    pSpot->AttachToHotSpot(pNode);
                }
                pEnemy->ExtSetBitten();
                if (CKR5GameManager* pGame = R5Game())
                {
                    pGame->ExtSnibbetBitEnemy(pEnemy);
                }
            }
            else
            {
                ui32ActionFlags |= c_u32ActionBiteEnded;
                m_u8FightStep = 17;
            }
        }
        return a_u8Index;
    }
    // The neck was lost during the jump. An enemy that could be held is still bitten, but the dog
    // does not hang on it.
    if (Holds(pEnemy))
    {
        pEnemy->ExtSetBitten();
    }
    else
    {
        ui32ActionFlags |= c_u32ActionBiteEnded;
        m_u8FightStep = 17;
    }
    pFightTarget = nullptr;
    return a_u8Index;
}

// ---- Animation row -----------------------------------------------------------------------

uint8_t CKHkR5Hero::AnimStateBite(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    // The last argument is the fight step at which the hang replaces the jump animation.
    return AnimStateFirstThenSecond(a_pTime, a_eEvent, a_u8Index, c_u16AnimBiteJump, c_u16AnimBiteHang, 16);
}

// ---- The jump onto the enemy -------------------------------------------------------------

uint8_t CKHkR5Hero::DynamicStateStraightFly(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        InformCameraOfLeaderJump(true);
        m_u32DynamicFlags = (m_u32DynamicFlags | eDynInAir) & ~eDynLanded;
        m_u32StateFlags |= eStateNoGroundContact;
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        m_fHorizontalSpeed = m_fVerticalSpeed = 0.0f;
        m_u32StateFlags &= ~eStateNoGroundContact;
        return a_u8Index;
    }
    CVector3 const d = KVec::Sub(m_vTrackingTarget, m_vPosition);
    float const L = KVec::Length(d);
    // At the target itself there is no direction to divide out, so move and heading stay as they
    // are.
    if (L > 0.0f)
    {
        CVector3 const u = KVec::Scale(d, 1.0f / L);
        // The step is cut to the way left, so the dog cannot fly past the neck and turn back.
        float const fStep = std::fmin(2.0f * KHeroFrameTime(a_pTime) * TopSpeed(), L);
        m_vMove = KVec::AddScaled(m_vMove, u, fStep);
        m_vDirection = u;
        m_fHeading = u.GetAngleAroundYAxis();
    }
    return a_u8Index;
}
