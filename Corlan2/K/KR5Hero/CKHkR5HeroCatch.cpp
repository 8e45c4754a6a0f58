// The leader's catch: it seizes a stunned enemy, whirls it, whips other
// enemies with it and throws it onto an enemy or a lockable mechanism.
// Fight actions 3 (a catch in the void) to 7 (whipping) are its phases.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Commun/K/KHero/KHeroTime.h"
#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KBasic/CSmoothedValue.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

namespace
{
constexpr float c_fCatchBlend = 0.04f;
constexpr float c_fPi = 3.14159265358979f;
constexpr float c_fRadiansPerDegree = c_fPi / 180.0f;
constexpr float c_fFarAway = 1.0e10f;  // a mechanism's doubled distance must stay below it
constexpr uint8_t c_u8HandHotSpot = 5;
// Enemy animations and sounds of a catch.
constexpr uint8_t c_u8EnemyAnimTaken = 10;
constexpr uint8_t c_u8EnemyAnimHeld = 11;
constexpr uint8_t c_u8EnemyAnimHeldWhipped = 12;
constexpr uint8_t c_u8EnemyAnimWhipping = 13;
constexpr uint8_t c_u8EnemySoundHeld = 10;
constexpr uint8_t c_u8EnemySoundWhip = 11;

// Bounds the enemy's own whip count in two places: step 7 stops counting at it, and step 6 ends
// the hold once it is reached. Without a mirror host the limit is 3.
unsigned ProfileWhipLimit()
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    return pHost ? pHost->GetProfileWhipLimit() : 3;
}

CAnimatedNode const* HeroNode(CKHkR5Hero const& a_Hero)
{
    IKSerializable* const pLeaf = a_Hero.GetSceneLeafObject();
    // The class test must come before the cast, because the scene leaf may be of another kind. The
    // null given in that case is accepted by PlayedPhase, which then answers 0.
    return pLeaf && pLeaf->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode const*>(pLeaf) : nullptr;
}

// The phase in [0, 1) of the animation the node last played; 0 without one.
float PlayedPhase(CAnimatedNode const* a_pNode)
{
    float const d = a_pNode && a_pNode->m_pCurrentAnimation ? a_pNode->m_pCurrentAnimation->duration : 0.0f;
    // Written as a negated comparison so that a NaN duration is refused along with zero and
    // negative ones, before it is used as a divisor.
    if (!(d > 0.0f))
    {
        return 0.0f;
    }
    float const t = a_pNode->m_fAnimTime;
    // Flooring removes whole loops, also for a negative time: with d = 2, t = 5 gives (5 - 4) / 2
    // = 0.5 and t = -0.5 gives (-0.5 + 2) / 2 = 0.75.
    return (t - std::floor(t / d) * d) / d;
}

// The horizontal unit direction from a_vFrom to a_vTo; a_vOtherwise when they stand on one vertical.
CVector3 GroundDirection(CVector3 const& a_vFrom, CVector3 const& a_vTo, CVector3 const& a_vOtherwise)
{
    CVector3 const v = CKHkR5Hero::FlatUnit(KVec::Sub(a_vTo, a_vFrom));
    // The squared length tells a real direction from a zero vector, so the caller's fallback
    // replaces a direction that does not exist.
    return KVec::Dot(v, v) > 0.0f ? v : a_vOtherwise;
}

// The sound the held enemy makes at each loop: the whip's while it burns.
uint8_t HeldSound(CKHkR5Enemy const* a_pEnemy)
{
    return (a_pEnemy->m_u32Flags & CKHkR5Enemy::eFlagBurning) ? c_u8EnemySoundWhip : c_u8EnemySoundHeld;
}

// Where a mechanism's node stands in the world; false without a node.
bool MecaPosition(IKHkMeca const* a_pMeca, CVector3& a_rOut)
{
    CSGLeaf const* pNode = a_pMeca->GetSceneLeaf();
    if (!pNode)
    {
        return false;
    }
    // A node without a parent is a root, so its local matrix already holds its world position.
    LwV3d const& v = pNode->m_pParent ? pNode->WorldMatrix().pos : pNode->LocalMatrix().pos;
    a_rOut = CVector3(v.x, v.y, v.z);
    return true;
}

// Brings an angle into (-pi, pi] by whole turns, so that the difference of two headings is the
// short way round: from 3.1 to -3.1 the raw difference is -6.2, which becomes about 0.083. Each
// pass removes a single turn, which suits small differences like this one.
float WrapAngle(float a_f)
{
    while (a_f > c_fPi)
    {
        a_f -= 2.0f * c_fPi;
    }
    while (a_f <= -c_fPi)
    {
        a_f += 2.0f * c_fPi;
    }
    return a_f;
}
}  // namespace

void CKHkR5Hero::PlayerWhipEnemy(IKHook* a_pHook)
{
    if (CKR5GameManager* pGame = R5Game())
    {
        pGame->ExtPlayerWhipEnemy(a_pHook);
    }
}

// ---- Searches ----------------------------------------------------------------------------

CKHkR5Enemy* CKHkR5Hero::FindBestEnemyToCatch() const
{
    // The list ends with a null entry, and the list pointer itself may be null as well.
    IKHkEnemy* const* ppEnemy = GetEnemiesList();
    if (!ppEnemy)
    {
        return nullptr;
    }
    // The record holds the full opening in degrees, so half of it is the limit on either side: 90
    // gives the cosine of 45 degrees, about 0.707. A larger cosine means a smaller angle, hence
    // the "greater than" test below.
    float const fCone = std::cos(float(m_Record.b.ui8CatchAngle) * 0.5f * c_fRadiansPerDegree);
    // The radius is squared to match the squared distances below. As the best distance starts at
    // the radius, one comparison checks both the range and the nearest enemy so far.
    float fBest = m_Record.t.fCatchRadius * m_Record.t.fCatchRadius;
    CKHkR5Enemy* pBest = nullptr;
    for (; *ppEnemy; ++ppEnemy)
    {
        CKHkR5Enemy* pEnemy = AsR5Enemy(*ppEnemy);
        if (!pEnemy || !pEnemy->ExtIsOnGround() || !pEnemy->ExtIsSeizableAndStoned())
        {
            continue;
        }
        CVector3 const vGap = KVec::Sub(pEnemy->m_vPosition, m_vPosition);
        float const fDistance = KVec::Dot(vGap, vGap);
        // The distance includes height but the cone is judged on the ground only. An enemy
        // straight above or below gets the zero vector, whose dot product is 0, so it passes only
        // when the cone is wider than 180 degrees.
        CVector3 const vAlong = GroundDirection(m_vPosition, pEnemy->m_vPosition, CVector3());
        if (fDistance <= fBest && KVec::Dot(vAlong, m_vDirection) > fCone)
        {
            fBest = fDistance;
            pBest = pEnemy;
        }
    }
    return pBest;
}

// Tells whether a position lies close enough to the wanted direction to be aimed at. The distance
// and the angle are written even when the answer is false, and FindBestEnemyOrMecaToSendEnemyOn
// ranks its candidates by that angle.
bool CKHkR5Hero::IsPositionInLockForSend(CVector3 const& a_vPosition, float& a_rfAngle, float& a_rfDistance) const
{
    CVector3 const vGap = KVec::Sub(a_vPosition, m_vPosition);
    float const L = KVec::Length(vGap);
    a_rfDistance = L;
    // A target at the hero's own position has no direction. It gets the worst angle, and the
    // division by L below is never reached.
    if (!(L > 0.0f))
    {
        a_rfAngle = c_fPi;
        return false;
    }
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
    // return NaN.
    float const fCosine = std::clamp(KVec::Dot(KVec::Scale(vGap, 1.0f / L), m_vWantedDirection), -1.0f, 1.0f);
    a_rfAngle = std::acos(fCosine);
    float const fHalfA = float(m_Record.b.ui8SendAngleA) * 0.5f * c_fRadiansPerDegree;
    float const fHalfB = float(m_Record.b.ui8SendAngleB) * 0.5f * c_fRadiansPerDegree;
    // The tolerance is the angle under which fSendLockDistance is seen from the hero, so near
    // targets are easier to lock: with a lock distance of 2, it is 45 degrees at L = 2 but about
    // 5.7 at L = 20. Half of angle A keeps it from shrinking too far, and half of angle B caps it
    // at every distance.
    return a_rfAngle <= std::max(std::atan(m_Record.t.fSendLockDistance / L), fHalfA) && a_rfAngle <= fHalfB;
}

IKHook* CKHkR5Hero::FindBestEnemyOrMecaToSendEnemyOn() const
{
    // Mechanisms first: the highest lock answer, equal answers to the smaller
    // angle (the targets answering 4 while they still need enemies rely on it).
    IKHook* pBest = nullptr;
    float fBestAngle = 0.0f;
    int32_t i32BestRank = 0;
    CVector3 const vHero = m_vPosition;
    for (IKHkMeca* const* ppMeca = GetLockableMecasList(); ppMeca && *ppMeca; ++ppMeca)
    {
        IKHkMeca* pMeca = *ppMeca;
        int32_t const i32Rank = pMeca->ExtIsLockable(&vHero);
        float fAngle = 0.0f;
        float fDistance = 0.0f;
        CVector3 vMeca;
        // The order of these tests matters: MecaPosition fills vMeca before the lock test reads
        // it, and the lock test fills fDistance before the last comparison.
        if (i32Rank <= 0 || !MecaPosition(pMeca, vMeca) || !IsPositionInLockForSend(vMeca, fAngle, fDistance) ||
            !(2.0f * fDistance < c_fFarAway))
        {
            continue;
        }
        // With equal rank and equal angle the earlier mechanism in the list stays chosen.
        if (!pBest || i32Rank > i32BestRank || (i32Rank == i32BestRank && fAngle < fBestAngle))
        {
            pBest = pMeca;
            i32BestRank = i32Rank;
            fBestAngle = fAngle;
        }
    }
    if (pBest)
    {
        // One mechanism in lock is enough to rule out all the enemies, even one nearer to the aim.
        return pBest;
    }
    for (IKHkEnemy* const* ppEnemy = GetEnemiesList(); ppEnemy && *ppEnemy; ++ppEnemy)
    {
        CKHkR5Enemy* pEnemy = AsR5Enemy(*ppEnemy);
        float fAngle = 0.0f;
        float fDistance = 0.0f;
        // The held enemy is itself in the list and must not become the target of its own throw.
        if (!pEnemy || pEnemy == pFightTarget || !pEnemy->ExtIsLockable() ||
            !IsPositionInLockForSend(pEnemy->m_vPosition, fAngle, fDistance))
        {
            continue;
        }
        // Enemies have no rank, so the smallest angle decides alone; distance counts only through
        // the lock test.
        if (!pBest || fAngle < fBestAngle)
        {
            pBest = pEnemy;
            fBestAngle = fAngle;
        }
    }
    return pBest;
}

bool CKHkR5Hero::IsInWhipWindow(float a_fPhase, float a_fStart, float a_fEnd)
{
    if (a_fStart < a_fEnd)
    {
        return a_fPhase >= a_fStart && a_fPhase <= a_fEnd;
    }
    return a_fStart > a_fEnd && (a_fPhase >= a_fStart || a_fPhase <= a_fEnd);
}

// ---- Fight row ---------------------------------------------------------------------------

bool CKHkR5Hero::EvaluateFightStateCatch(IKTime*, uint8_t a_u8Index)
{
    // These conditions refuse a new catch and also break off a running one, since they are tested
    // before the two cases are told apart.
    if ((ui32ActionFlags & c_u32ActionDead) || (m_u32DynamicFlags & (eDynInAir | eDynImpact)) ||
        (m_u32StateFlags & c_u32SecondStatusNoFight) || m_u8FightStep == 8 || !IsLeader())
    {
        return false;
    }
    if (m_FightEngine.GetCurrent() == a_u8Index)
    {
        if (m_u8FightStep == 3)
        {
            return !(m_u32DynamicFlags & eDynAnimEnds);
        }
        // Past the reach into the void, the state lives only as long as pFightTarget is set.
        // FightStateCatch relies on this: it clears the pointer to end the catch.
        return m_u8FightStep >= 4 && m_u8FightStep <= 7 && pFightTarget;
    }
    return m_Record.bCatchAllowed && (ui32ActionFlags & c_u32ActionCatch);
}

// Runs the catch through m_u8FightStep: 4 reaches for the enemy, 5 takes it, 6 holds it and 7
// whips, with 7 returning to 6. Step 3 is the reach with nobody to seize. Steps 4, 5 and 7 advance
// on the animation-end flag, so they depend on AnimStateCatch playing the matching animations.
uint8_t CKHkR5Hero::FightStateCatch(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    float const fNow = KHeroTotalTime(a_pTime);
    float const fDt = KHeroFrameTime(a_pTime);
    SR5HeroTuning const& t = m_Record.t;
    uint8_t* const au8Move = m_Abilities.m_au8Unread;  // the two move-setting bytes of this game's hero
    if (a_eEvent == eStateEnter)
    {
        ui8WhipCount = 0;
        fHoldDuration = t.fHoldDurationStart;
        m_fHorizontalSpeed = 0.0f;
        m_u32DynamicFlags |= c_u32DynamicDeadStill;
        m_u32ControlFlags |= c_u32ControlNextLeader;
        ui32ActionFlags &= ~c_u32ActionWhipRequested;
        LockAllSpeedModesExcept(4, uint8_t(-1));
        au8Move[0] = au8Move[1] = 1;
        pFightTarget = FindBestEnemyToCatch();
        if (pFightTarget && IsEnemyAvailable(pFightTarget))
        {
            m_u8FightStep = 4;
            pFightTarget->ExtSetEnemyStoned(true);
            // Kept apart from pFightTarget, which may be cleared long before the state is left;
            // the leave event needs this pointer to undo the stoned state set here.
            pStonedEnemy = pFightTarget;
            CVector3 const vTo = GroundDirection(m_vPosition, pFightTarget->m_vPosition, m_vDirection);
            m_Impulse.m_vPushDirection = vTo;
            m_Impulse.m_vFacingTarget = vTo;
            m_Impulse.m_u8AlongGround = 1;
            m_fHorizontalSpeed = t.fCatchApproachSpeed;
            m_fVerticalSpeed = 0.0f;
        }
        else
        {
            pFightTarget = nullptr;
            m_u8FightStep = 3;
            pStonedEnemy = nullptr;
        }
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        bool const bKeep = (ui32ActionFlags & c_u32ActionHammerKeepsEnemy) != 0;
        // From step 5 on the enemy is in the hero's hand and has to be let go. At step 4 it was
        // not yet taken, so only its stoned state is undone below. After a normal throw
        // pFightTarget is already null and nothing is thrown twice.
        if (pFightTarget && m_u8FightStep >= 5 && !bKeep)
        {
            if (IsLeader())
            {
                pFightTarget->ExtThrownAndKilledEnemy(m_vDirection);
            }
            else if (CKHkR5Hero* pLeader = GetLeaderHook())
            {
                // A follower's enemy goes to the leader, who smashes it on arrival.
                pFightTarget->ExtThrownEnemy(pLeader);
                pLeader->pThrownEnemy = pFightTarget;
                StartSmashPass();
            }
        }
        if (pStonedEnemy && !bKeep)
        {
            pStonedEnemy->ExtSetEnemyStoned(false);
        }
        pStonedEnemy = nullptr;
        UnlockAllSpeedModes();
        au8Move[0] = au8Move[1] = 0;
        m_u32DynamicFlags &= ~c_u32DynamicDeadStill;
        m_u32ControlFlags &= ~c_u32ControlNextLeader;
        // An enemy on its way to a target still needs pSendTarget, so it is cleared only when no
        // enemy was sent.
        if (!pSentEnemy)
        {
            pSendTarget = nullptr;
        }
        return a_u8Index;
    }
    // The time spent catching does not count for the fury's decay.
    if (ui8FuryLevel == 3)
    {
        fFuryTime += fDt;
    }
    bool const bAnimEnds = (m_u32DynamicFlags & eDynAnimEnds) != 0;
    CKHkR5Enemy* const pEnemy = pFightTarget;
    if (!pEnemy)
    {
        // Reached in step 3, and whenever the target was dropped but the state has not been left
        // yet.
        return a_u8Index;
    }
    switch (m_u8FightStep)
    {
    case 4:
        if (!bAnimEnds)
        {
            // The hero keeps turning towards the enemy during the whole reach, in case one of them
            // moves.
            m_vWantedDirection = GroundDirection(m_vPosition, pEnemy->m_vPosition, m_vWantedDirection);
            break;
        }
        pEnemy->m_u8WhipCount = 0;
        // The enemy was chosen when the state was entered and may have changed during the reach,
        // so its condition is checked again before it is attached to the hand. On failure the
        // target is dropped, which ends the catch.
        if (IsEnemyAvailable(pEnemy) && pEnemy->ExtIsOnGround() && pEnemy->ExtIsSeizable() &&
            pEnemy->ExtIsInStoneState())
        {
            pEnemy->ExtForcedTakenEnemy(ExtGetHotSpot(c_u8HandHotSpot));
            if (ui8FuryLevel == 3)
            {
                pEnemy->SetBurned(true);
            }
            pEnemy->ExtPlayAnimNum(c_u8EnemyAnimTaken);
            m_u8FightStep = 5;
        }
        else
        {
            pFightTarget = nullptr;
        }
        break;
    case 5:
        if (bAnimEnds)
        {
            pEnemy->ExtPlayAnimNum(c_u8EnemyAnimHeld);
            pEnemy->EnableProjectile(0);
            // The hold's time limit counts from here, so the reach and the take do not use it up.
            fHoldStartTime = fNow;
            m_u32DynamicFlags &= ~eDynDontSteer;
            au8Move[0] = 0;
            fHoldAnimSpeed = t.fHoldAnimSpeedIdle;
            ui8WhipCount = 0;
            pEnemy->ExtPlaySoundNum(HeldSound(pEnemy), false, false);
            m_u8FightStep = 6;
        }
        break;
    case 6:
    {
        // 1.
        IKHook* const pLock = FindBestEnemyOrMecaToSendEnemyOn();
        // Refreshed on each update of the hold, so the throw below goes to what is in lock on this
        // very frame.
        pSendTarget = KReferenceOfKind<IKHkMeca>(pLock, IKHkMeca::c_uIdent);
        pSentEnemy = nullptr;
        // 2.
        if (AnimEndsWithin(fHoldAnimSpeed * fDt))
        {
            // The frame time is scaled by the hold speed for this test, because the loop does not
            // run at the plain frame rate. The sound thus restarts as the loop comes to its end.
            pEnemy->ExtPlaySoundNum(HeldSound(pEnemy), false, false);
        }
        // 3.
        if (ui32FightFlags & c_u32FightHeldEnemyHit)
        {
            // Opens the window during which the hold speeds up and lasts longer, further down.
            fHoldHitTime = fNow;
        }
        // 4. The throw.
        if (ui32ActionFlags & (c_u32ActionShoot | c_u32ActionCatch))
        {
            if (pLock)
            {
                pEnemy->ExtThrownEnemy(pLock);
                auto const* pLockEnemy = KReferenceOfKind<IKHkEnemy>(pLock, IKHkEnemy::c_uIdent);
                IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
                // A launch is counted for a mechanism or for an enemy without a squad, not for an
                // enemy that belongs to one, nor for a throw without a target.
                if (pHost && (!pLockEnemy || !pLockEnemy->m_pSquad))
                {
                    pHost->IncSoldierLaunched();
                }
            }
            else
            {
                pEnemy->ExtThrownEnemy(m_vWantedDirection);
            }
            // Setting pSentEnemy makes the leave event keep pSendTarget, and clearing pFightTarget
            // ends the catch. The break skips the whip and the time limit, so a throw asked for on
            // the last frame of the hold still wins.
            pThrownEnemy = pSentEnemy = pEnemy;
            pFightTarget = nullptr;
            break;
        }
        // 5. The whip, asked for and started in the loop's window.
        if (ui32ActionFlags & c_u32ActionAttack)
        {
            // The request is remembered, so an attack pressed outside the window starts its whip
            // when the loop next enters it.
            ui32ActionFlags |= c_u32ActionWhipRequested;
        }
        if ((ui32ActionFlags & c_u32ActionWhipRequested) &&
            IsInWhipWindow(PlayedPhase(HeroNode(*this)), t.fWhipPhaseStart, t.fWhipPhaseEnd))
        {
            ui32ActionFlags &= ~c_u32ActionWhipRequested;
            m_u8FightStep = 7;
            pEnemy->ExtPlayAnimNum(c_u8EnemyAnimWhipping);
            // Switched off again when step 7 ends, so that the enemy strikes others only while it
            // is being whipped.
            pEnemy->ExtEnableWhipOffensiveBV(true);
            if (pEnemy->m_u32Flags & CKHkR5Enemy::eFlagBurning)
            {
                pEnemy->ExtPlaySoundNum(c_u8EnemySoundWhip, false, false);
            }
        }
        // 6.
        if (IsPotionActive())
        {
            // The potion sets the longest hold and the active speed at once, without the gradual
            // change used below.
            fHoldDuration = t.fHoldDurationMax;
            fHoldAnimSpeed = t.fHoldAnimSpeedActive;
        }
        else
        {
            bool const bHitting = fNow - fHoldHitTime <= t.fHoldHitWindow;
            CSmoothedFloat32Linear speed{bHitting ? t.fHoldAnimSpeedActive : t.fHoldAnimSpeedIdle, t.fHoldAnimSpeedRate,
                                         fHoldAnimSpeed};
            // The speed moves in a straight line towards its goal, from the value kept in
            // fHoldAnimSpeed since the last update.
            fHoldAnimSpeed = speed.UpdateCurrentValue(fDt);
            if (bHitting)
            {
                // Added on each update inside the hit window, not once per hit, until the maximum
                // is reached.
                fHoldDuration = std::min(fHoldDuration + t.fHoldDurationStep, t.fHoldDurationMax);
            }
        }
        // 7.
        if (fNow - fHoldStartTime >= fHoldDuration || pEnemy->m_u8WhipCount >= ProfileWhipLimit())
        {
            // Comes one update after the last whip: with a limit of 3, the third whip brings the
            // count to 3 and returns to step 6, whose next update ends the hold unless a throw
            // comes first. Clearing the pointer keeps the leave event from throwing the enemy
            // again.
            pEnemy->ExtThrownAndKilledEnemy(m_vDirection);
            pFightTarget = nullptr;
        }
        break;
    }
    case 7:
        pSendTarget = nullptr;
        pSentEnemy = nullptr;
        if (bAnimEnds)
        {
            // Two counters run side by side: the enemy's decides when the hold ends, while the
            // hero's ui8WhipCount below only picks the holding loop.
            if (pEnemy->m_u8WhipCount < ProfileWhipLimit())
            {
                ++pEnemy->m_u8WhipCount;
            }
            // A record without holding loops keeps the first one (no loop past the list).
            uint8_t const u8Last = m_Record.b.ui8WhipMax ? uint8_t(m_Record.b.ui8WhipMax - 1) : 0;
            // With ui8WhipMax at 3 the index goes 0, 1, 2 and then stays at 2. The inner limit of
            // 255 keeps the sum from wrapping to 0 in the cast to eight bits.
            ui8WhipCount = std::min<uint8_t>(uint8_t(std::min(ui8WhipCount + 1, 255)), u8Last);
            m_u8FightStep = 6;
            pEnemy->ExtEnableWhipOffensiveBV(false);
            pEnemy->ExtPlayAnimNum(pEnemy->m_u8WhipCount <= 1 ? c_u8EnemyAnimHeldWhipped : c_u8EnemyAnimHeld);
            PlayerWhipEnemy(pEnemy);
        }
        break;
    default:
        break;
    }
    return a_u8Index;
}

// ---- Animation row -----------------------------------------------------------------------

uint8_t CKHkR5Hero::AnimStateCatch(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        // The choice depends on the step set by FightStateCatch on its own enter event, so the
        // fight row has to be entered first.
        SetCurrentAnimChecked(m_u8FightStep == 3 ? c_u16AnimCatchMiss : c_u16AnimCatchReach, 0.0f, c_fCatchBlend);
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        return a_u8Index;
    }
    float const fDt = KHeroFrameTime(a_pTime);
    // The whip cuts into the holding loop at once; the other changes below wait for the current
    // animation to end.
    if (m_u8FightStep == 7 && m_u16CurrentAnim != c_u16AnimWhip)
    {
        SetCurrentAnimChecked(c_u16AnimWhip, 0.0f, c_fCatchBlend);
        return a_u8Index;
    }
    // A loop index past the hero's list keeps the current animation.
    int const iLoop = c_u16AnimHoldLoop + ui8WhipCount;
    if (m_u32DynamicFlags & eDynAnimEnds)
    {
        if (m_u16CurrentAnim == c_u16AnimWhip)
        {
            CAnimation const* pLoop = DictionaryAnimation(iLoop);
            // The loop after a whip starts part of the way in: a setting of 0.25 and a loop of 2
            // seconds start it at 0.5. Without the animation the start is 0.
            SetCurrentAnimChecked(iLoop, pLoop ? m_Record.t.fWhipAnimBlend * pLoop->duration : 0.0f, c_fCatchBlend);
            return a_u8Index;
        }
        if (m_u16CurrentAnim == c_u16AnimCatchTake)
        {
            SetCurrentAnimChecked(c_u16AnimHoldLoop, 0.0f, c_fCatchBlend);
            return a_u8Index;
        }
        if (m_u16CurrentAnim == c_u16AnimCatchReach)
        {
            SetCurrentAnimChecked(c_u16AnimCatchTake, 0.0f, c_fCatchBlend);
            return a_u8Index;
        }
    }
    float fStep = fDt;
    // A record of 0 counts as one loop, matching the fallback index 0 used in FightStateCatch.
    uint8_t const u8Loops = m_Record.b.ui8WhipMax ? m_Record.b.ui8WhipMax : 1;
    if (m_u16CurrentAnim >= c_u16AnimHoldLoop && m_u16CurrentAnim < c_u16AnimHoldLoop + u8Loops)
    {
        // A turning hero whirls the enemy faster: one more loop per turn.
        CAnimation const* pLoop = DictionaryAnimation(m_u16CurrentAnim);
        float const T = pLoop ? pLoop->duration : 0.0f;
        // The turn is wrapped before the division, otherwise crossing pi would look like almost a
        // full turn in one frame. A zero frame time gives no turning speed.
        float const r = fDt > 0.0f ? WrapAngle(GetHeading() - fPreviousYaw) / fDt : 0.0f;
        // For a loop of 1 second, turning one full turn per second in the positive direction
        // doubles the speed, and half a turn per second the other way halves it.
        fStep *= fHoldAnimSpeed * (1.0f + r * T / (2.0f * c_fPi));
    }
    // Animations other than the holding loops advance by the plain frame time.
    AdvanceAnim(fStep);
    return a_u8Index;
}
