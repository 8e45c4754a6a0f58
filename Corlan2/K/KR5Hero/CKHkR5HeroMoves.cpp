// The hero's charging moves: the front shoot along the ground, the dive
// shoot from the air (flaming when it starts high enough) and the smash on
// an enemy below. Fight actions 8 to 12 are their phases.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Commun/K/KHero/KHeroTime.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

namespace
{
constexpr float c_fMovesBlend = 0.04f;
// The record keeps its move angles in degrees, while std::cos and std::tan take radians.
constexpr float c_fMovesRadiansPerDegree = 3.14159265358979f / 180.0f;
// A cosine of 0.9 is an angle of about 26 degrees.
constexpr float c_fKeepTargetCosine = 0.9f;

// The test is exact and ignores y. Callers use it to see whether a direction has any part along
// the ground before they steer by it, so that a zero vector never becomes a heading.
bool FlatIsZero(CVector3 const& a_v) { return a_v.x == 0.0f && a_v.z == 0.0f; }
}  // namespace

float CKHkR5Hero::HeightAboveGround() const { return m_vPosition.y - m_vPositionOnGround.y; }

// ---- Front shoot -------------------------------------------------------------------------

CKHkR5Enemy* CKHkR5Hero::FindBestEnemyToFrontShoot() const
{
    // The record holds the full opening angle, so half of it gives the cone's edge: 90 degrees
    // gives cos 45, about 0.707. Starting the best value there means that an enemy must lie
    // strictly inside the cone to be taken at all.
    float fBest = std::cos(float(m_Record.b.ui8FrontShootAngle) * 0.5f * c_fMovesRadiansPerDegree);
    // Squared once here, so that the loop compares squared distances and needs no root.
    float const fReach = m_Record.t.fFrontShootRadius * m_Record.t.fFrontShootRadius;
    CKHkR5Enemy* pBest = nullptr;
    // The list ends with a null entry, and a null list counts as empty.
    for (IKHkEnemy* const* ppEnemy = GetEnemiesList(); ppEnemy && *ppEnemy; ++ppEnemy)
    {
        CKHkR5Enemy* pEnemy = AsR5Enemy(*ppEnemy);
        if (!pEnemy || !pEnemy->ExtIsPunchable() || !pEnemy->ExtIsOnGround())
        {
            continue;
        }
        CVector3 const vGap = KVec::Sub(pEnemy->m_vPosition, m_vPosition);
        float const fCosine = KVec::Dot(FlatUnit(vGap), m_vWantedDirection);
        // Distance only admits an enemy; the choice goes by alignment. One 5 away with cosine 0.98
        // beats one 1 away with cosine 0.90. On equal cosines the earlier in the list stays.
        if (vGap.x * vGap.x + vGap.z * vGap.z <= fReach && fCosine > fBest)
        {
            fBest = fCosine;
            pBest = pEnemy;
        }
    }
    return pBest;
}

bool CKHkR5Hero::EvaluateFightStateFrontShoot(IKTime*, uint8_t a_u8Index)
{
    // Tested before the question of whether the move is already running, so leaving the ground or
    // taking an impact ends a shoot under way as well as preventing a new one.
    if ((ui32ActionFlags & c_u32ActionDead) || (m_u32DynamicFlags & (eDynInAir | eDynImpact)) ||
        (m_u32StateFlags & c_u32SecondStatusNoFight))
    {
        return false;
    }
    if (m_FightEngine.GetCurrent() == a_u8Index)
    {
        // Both conditions are needed: the end flag alone could belong to the animation that played
        // before AnimStateFrontShoot started its own.
        return !(m_u16CurrentAnim == c_u16AnimFrontShoot && (m_u32DynamicFlags & eDynAnimEnds));
    }
    return m_Record.bFrontShootAllowed && (ui32ActionFlags & c_u32ActionShoot);
}

// Entering picks the target and loads the impulse, updates either slow the hero on contact or
// steer him, and leaving lifts the jump ban. The target is searched for only on entering.
uint8_t CKHkR5Hero::FightStateFrontShoot(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        m_u32DynamicFlags |= eDynJumpForbidden;
        pFightTarget = FindBestEnemyToFrontShoot();
        CVector3 const vAim = pFightTarget ? FlatUnit(KVec::Sub(pFightTarget->m_vPosition, m_vPosition)) : CVector3();
        // Without a target, or with one directly above or below, there is no ground direction to
        // aim along, so the run follows the wanted direction.
        CVector3 const vAlong = FlatIsZero(vAim) ? FlatUnit(m_vWantedDirection) : vAim;
        SHeroImpulse const& impulse = m_Record.sFrontShootImpulse;
        m_Impulse.m_vPushDirection = m_Impulse.m_vFacingTarget = vAlong;
        m_Impulse.m_fDeceleration = impulse.m_fDeceleration;
        m_Impulse.m_u8AlongGround = 1;
        m_fHorizontalSpeed = impulse.m_fHorizontalSpeed;
        m_fVerticalSpeed = impulse.m_fVerticalSpeed;
        // Cleared on entering and on leaving, so a contact from one run is never read as a hit of
        // the next.
        ui32ActionFlags &= ~c_u32ActionFrontShootHit;
        m_u8FightStep = 8;
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        m_u32DynamicFlags &= ~eDynJumpForbidden;
        ui32ActionFlags &= ~c_u32ActionFrontShootHit;
        return a_u8Index;
    }
    auto const* pVolume = static_cast<IKBoundingVolume const*>(m_pAttackedVolume);
    // The attacked volume is looked at only when this frame's flags report a touch. Its owner can
    // be null or something other than a hook, so the class is checked before the cast.
    IKSerializable* const pOwner =
        (m_u32DynamicFlags & eDynAttackTouched) && pVolume ? pVolume->m_pOwner : nullptr;
    IKHook* const pTouched = pOwner && pOwner->IsKindOfClass(eIdentIKHook) ? static_cast<IKHook*>(pOwner) : nullptr;
    CKHkR5Enemy const* pTouchedEnemy = AsR5Enemy(pTouched);
    // A stunned enemy that cannot be stunned again does not stop the run.
    if (pTouched && !(pTouchedEnemy && !pTouchedEnemy->ExtIsStunable() && pTouchedEnemy->ExtIsInStoneState()))
    {
        // The limit applies only from contact on, and it never speeds the hero up: with a limit of
        // 5, a speed of 12 drops to 5 and a speed of 3 stays 3.
        m_fHorizontalSpeed = std::min(m_fHorizontalSpeed, m_Record.t.fFrontShootMaxSpeed);
        ui32ActionFlags |= c_u32ActionFrontShootHit;
        fFuryTime = KHeroTotalTime(a_pTime);
    }
    else if (pFightTarget)
    {
        CVector3 const vTo = FlatUnit(KVec::Sub(pFightTarget->m_vPosition, m_vPosition));
        // The comparison is with the push direction of the previous update, which is then
        // replaced. The limit of about 26 degrees is therefore per update, and a target moving
        // steadily sideways can be followed through a much larger turn.
        if (!FlatIsZero(vTo) && KVec::Dot(vTo, m_Impulse.m_vPushDirection) >= c_fKeepTargetCosine)
        {
            m_Impulse.m_vPushDirection = m_Impulse.m_vFacingTarget = vTo;
        }
        else
        {
            // Once dropped, the target is not replaced during this run; the hero goes on along the
            // last push direction.
            pFightTarget = nullptr;
        }
    }
    return a_u8Index;
}

uint8_t CKHkR5Hero::AnimStateFrontShoot(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        SetCurrentAnimChecked(c_u16AnimFrontShoot, 0.0f, c_fMovesBlend);
    }
    else if (a_eEvent == eStateUpdate)
    {
        AdvanceAnim(KHeroFrameTime(a_pTime));
    }
    return a_u8Index;
}

// ---- Dive shoot and flaming round bash ---------------------------------------------------

CKHkR5Enemy* CKHkR5Hero::FindBestEnemyToDiveShoot() const
{
    float const fHalf = float(m_Record.b.ui8DiveShootAngle) * 0.5f * c_fMovesRadiansPerDegree;
    // The cone opens downwards from the hero, so its radius on the ground grows with his height:
    // at height 3 with a full angle of 90 degrees, tan 45 is 1 and the reach is 3.
    float const fReach = HeightAboveGround() * std::tan(fHalf);
    float fBest = std::cos(fHalf);
    bool bShielded = false;
    CKHkR5Enemy* pBest = nullptr;
    for (IKHkEnemy* const* ppEnemy = GetEnemiesList(); ppEnemy && *ppEnemy; ++ppEnemy)
    {
        CKHkR5Enemy* pEnemy = AsR5Enemy(*ppEnemy);
        if (!pEnemy)
        {
            continue;
        }
        CVector3 const vGap = KVec::Sub(pEnemy->m_vPosition, m_vPosition);
        if (vGap.x * vGap.x + vGap.z * vGap.z > fReach * fReach)
        {
            continue;
        }
        // The cosine with straight down.
        float const w = KVec::Dot(KVec::Normalized(vGap), CVector3(0.0f, -1.0f, 0.0f));
        bool const bTop = pEnemy->ExtHaveATopShield();
        // A held top shield is met first: the dive bounces off it.
        if (bTop && (!bShielded || w > fBest))
        {
            bShielded = true;
            fBest = w;
            pBest = pEnemy;
        }
        else if (!bShielded && w > fBest)
        {
            fBest = w;
            pBest = pEnemy;
        }
    }
    return pBest;
}

bool CKHkR5Hero::EvaluateFightStateDiveShoot(IKTime*, uint8_t a_u8Index)
{
    // FightStateDiveShoot sets both bounce flags itself when it meets a held shield, so the dive
    // ends at the next evaluation after the bounce.
    if ((ui32ActionFlags & (c_u32ActionDead | c_u32ActionDiveBounced)) || (m_u32DynamicFlags & eDynImpact) ||
        (m_u32StateFlags & c_u32SecondStatusNoFight) || (m_u32ControlFlags & eCtrlBounceActive))
    {
        return false;
    }
    if (m_FightEngine.GetCurrent() == a_u8Index)
    {
        // Touching the ground does not end the dive. It lasts until the landing animation, started
        // by AnimStateDiveShoot, has played out.
        return !(m_u16CurrentAnim == c_u16AnimDiveLanding && (m_u32DynamicFlags & eDynAnimEnds));
    }
    // The minimum height counts only for the start; a dive under way naturally falls below it.
    return (m_u32DynamicFlags & eDynInAir) && (ui32ActionFlags & c_u32ActionShoot) && m_Record.bDiveShootAllowed &&
           HeightAboveGround() >= m_Record.t.fDiveShootMinHeight;
}

uint8_t CKHkR5Hero::FightStateDiveShoot(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    // A reference to the record itself: what is written through it on entering stays there after
    // the call.
    SR5HeroTuning& t = m_Record.t;
    SHeroImpulse const& impulse = m_Record.sDiveShootImpulse;
    bool const bAir = (m_u32DynamicFlags & eDynInAir) != 0;
    if (a_eEvent == eStateEnter)
    {
        IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
        // The factor is 1 without the host or the skill. Both products start from the hero's own
        // unscaled members, so repeated dives do not compound it: 2.0 with a boost of 1.5 gives
        // 3.0 each time.
        float const fBoost =
            pHost && HasProfileSkill(c_uSkillDiveShootBoost) ? pHost->GetProfileDiveShootBoost() : 1.0f;
        t.fDiveShootValue = fDiveShootRadius * fBoost;
        t.fDiveShootAttackRadius = fDiveShootHeight * fBoost;
        fDiveStartHeight = HeightAboveGround();
        if (bAir)
        {
            m_u32DynamicFlags |= eDynDontJumpUntilLand;
        }
        m_u32StateFlags |= c_u32SecondStatusDiving;
        pFightTarget = FindBestEnemyToDiveShoot();
        // The search does not ask whether an enemy is available, so that is checked here, and
        // again on each steering update.
        CVector3 const vAim = pFightTarget && IsEnemyAvailable(pFightTarget)
                                  ? FlatUnit(KVec::Sub(pFightTarget->m_vPosition, m_vPosition))
                                  : CVector3();
        CVector3 const vAlong = FlatIsZero(vAim) ? FlatUnit(m_vWantedDirection) : vAim;
        // Only a cap: a hero moving more slowly than the impulse keeps his own speed.
        m_fHorizontalSpeed = std::min(m_fHorizontalSpeed, impulse.m_fHorizontalSpeed);
        m_fVerticalSpeed = impulse.m_fVerticalSpeed;
        m_Impulse.m_fDeceleration = impulse.m_fDeceleration;
        m_Impulse.m_vPushDirection = m_Impulse.m_vFacingTarget = vAlong;
        m_Impulse.m_u8AlongGround = 1;
        m_u8FightStep = 9;
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        ui32ActionFlags &= ~c_u32ActionFlames;
        m_u32StateFlags = (m_u32StateFlags & ~c_u32SecondStatusDiving) | eStateLandingRequested;
        return a_u8Index;
    }
    float const fNow = KHeroTotalTime(a_pTime);
    // Cleared at each update and set again only at the change from step 9 to 10, so the flag
    // stands for a single update of the dive.
    ui32ActionFlags &= ~c_u32ActionFlames;
    // Handled first and with an early return, because the code further down would overwrite the
    // bounce's vertical speed with the dive's.
    if (ui32ActionFlags & c_u32ActionShieldHeld)
    {
        // A top shield held: the hero bounces back off it, once.
        CVector3 const vAway =
            pFightTarget ? FlatUnit(KVec::Sub(m_vPosition, pFightTarget->m_vPosition)) : KVec::Scale(m_vDirection, -1.0f);
        SHeroImpulse const& bounce = m_Record.sDiveShootBounceImpulse;
        m_u32ControlFlags |= eCtrlBounceActive;
        m_Impulse.m_vPushDirection = vAway;
        m_fHorizontalSpeed = bounce.m_fHorizontalSpeed;
        m_fVerticalSpeed = bounce.m_fVerticalSpeed;
        if (bAir)
        {
            m_u32DynamicFlags |= eDynDontJumpUntilLand;
        }
        ui32ActionFlags |= c_u32ActionDiveBounced;
        fFuryTime = fNow;
        return a_u8Index;
    }
    if (ui32ActionFlags & c_u32ActionEnemyHit)
    {
        fFuryTime = fNow;
    }
    // Set anew at each update to keep the fall at a constant speed, which the time estimate for
    // reaching the target relies on.
    m_fVerticalSpeed = impulse.m_fVerticalSpeed;
    // The flaming dive goes straight down. Step 10 is set at the end of an update, so the update
    // that starts it has still steered and this branch begins with the next one.
    if (m_u8FightStep == 10)
    {
        pFightTarget = nullptr;
        m_fWantedSpeed = 0.0f;
        m_fHorizontalSpeed = 0.0f;
    }
    else
    {
        CKHkR5Enemy const* pTarget = pFightTarget && IsEnemyAvailable(pFightTarget) ? pFightTarget : nullptr;
        float const fAbove = pTarget ? m_vPosition.y - (pTarget->m_vPosition.y + pTarget->ExtGetHeight()) : 0.0f;
        CVector3 const vTo = pTarget ? FlatUnit(KVec::Sub(pTarget->m_vPosition, m_vPosition)) : CVector3();
        if (pTarget && fAbove > 0.0f && !FlatIsZero(vTo) && m_fVerticalSpeed != 0.0f)
        {
            // The speed that reaches the target during the fall, at most the top speed.
            float const dx = pTarget->m_vPosition.x - m_vPosition.x;
            float const dz = pTarget->m_vPosition.z - m_vPosition.z;
            m_vWantedDirection = vTo;
            // Fall time is the height above the target's top divided by the fall speed. With 4
            // above, 12 down and 3 across, that is 1/3 second and a speed of 9, unless TopSpeed is
            // lower. The conditions above keep both divisors from being zero.
            m_fHorizontalSpeed =
                std::min(TopSpeed(), std::sqrt(dx * dx + dz * dz) / (fAbove / std::fabs(m_fVerticalSpeed)));
        }
        else
        {
            m_fHorizontalSpeed = 0.0f;
            m_fWantedSpeed = 0.0f;
        }
    }
    if (!FlatIsZero(m_vWantedDirection))
    {
        m_Impulse.m_vFacingTarget = FlatUnit(m_vWantedDirection);
    }
    // Step 10 is never turned back to 9 by an update, so the game manager is told once per dive.
    // The flames do not depend on the manager being there.
    if (m_u8FightStep == 9 && HeightAboveGround() >= t.fFlamingRoundBashHeight)
    {
        m_u8FightStep = 10;
        ui32ActionFlags |= c_u32ActionFlames;
        if (CKR5GameManager* pGame = R5Game())
        {
            pGame->ExtPlayerStartFlamingRoundBash();
        }
    }
    return a_u8Index;
}

uint8_t CKHkR5Hero::AnimStateDiveShoot(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        SetCurrentAnimChecked(c_u16AnimDive, 0.0f, c_fMovesBlend);
    }
    else if (a_eEvent == eStateUpdate)
    {
        // The landing is recognised by the air flag going out. The update that switches does not
        // advance the new animation, so it starts from its beginning.
        if (m_u16CurrentAnim == c_u16AnimDive && !(m_u32DynamicFlags & eDynInAir))
        {
            SetCurrentAnimChecked(c_u16AnimDiveLanding, 0.0f, c_fMovesBlend);
        }
        else
        {
            AdvanceAnim(KHeroFrameTime(a_pTime));
        }
    }
    return a_u8Index;
}

// ---- Smash -------------------------------------------------------------------------------

CKHkR5Enemy* CKHkR5Hero::FindBestEnemyToSmash() const
{
    // Here the best value is a squared distance that shrinks. An enemy exactly at the radius still
    // counts, and of two equally near the later one wins.
    float fBest = m_Record.t.fSmashRadius * m_Record.t.fSmashRadius;
    CKHkR5Enemy* pBest = nullptr;
    for (IKHkEnemy* const* ppEnemy = GetEnemiesList(); ppEnemy && *ppEnemy; ++ppEnemy)
    {
        CKHkR5Enemy* pEnemy = AsR5Enemy(*ppEnemy);
        if (!pEnemy || !pEnemy->ExtIsSmatchable())
        {
            continue;
        }
        CVector3 vStomach;
        pEnemy->ExtComputeStomacPosition(vStomach);
        CVector3 const vGap = KVec::Sub(vStomach, m_vPosition);
        // Measured in all three dimensions to the stomach, so height counts here, unlike in the
        // two shoot searches.
        float const fDistance = KVec::Dot(vGap, vGap);
        if (fDistance <= fBest)
        {
            fBest = fDistance;
            pBest = pEnemy;
        }
    }
    return pBest;
}

bool CKHkR5Hero::EvaluateFightStateSmash(IKTime*, uint8_t a_u8Index)
{
    // These conditions hold for the whole move: landing, an impact or losing the lead ends a
    // running smash at once.
    if (!m_Record.bSmashAllowed || !IsLeader() || !(m_u32DynamicFlags & eDynInAir) || (m_u32DynamicFlags & eDynImpact))
    {
        return false;
    }
    if (m_FightEngine.GetCurrent() == a_u8Index)
    {
        // Past its animation the smash goes on only in frames where it hits.
        return !(m_u32DynamicFlags & eDynAnimEnds) || (ui32ActionFlags & c_u32ActionEnemyHit);
    }
    // The search only answers whether there is someone to smash. It stores nothing, and
    // FightStateSmash repeats it on entering to set the target.
    return (ui32ActionFlags & c_u32ActionAttack) && FindBestEnemyToSmash();
}

uint8_t CKHkR5Hero::FightStateSmash(IKTime*, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        m_u8FightStep = 11;
        pFightTarget = FindBestEnemyToSmash();
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        m_u32DynamicFlags &= ~c_u32StatusPunchCleared;
        return a_u8Index;
    }
    if (m_u8FightStep == 11)
    {
        // A hit alone is not enough: while the target is still available the hero stays in step 11
        // and keeps turning towards it. Step 12 needs a hit in this update with the target gone.
        if ((ui32ActionFlags & c_u32ActionEnemyHit) && (!pFightTarget || !IsEnemyAvailable(pFightTarget)))
        {
            m_u8FightStep = 12;
            m_u32DynamicFlags |= c_u32StatusPunchCleared;
        }
        else if (!pFightTarget)
        {
            m_fWantedSpeed = 0.0f;
        }
        else if (pFightTarget->ExtIsSmatchable())
        {
            CVector3 vStomach;
            pFightTarget->ExtComputeStomacPosition(vStomach);
            CVector3 const vTo = FlatUnit(KVec::Sub(vStomach, m_vPosition));
            // Directly over the stomach there is no ground direction, so the last one is kept.
            if (!FlatIsZero(vTo))
            {
                m_vWantedDirection = vTo;
            }
            m_fWantedSpeed = 0.0f;
        }
    }
    // A separate test rather than an else, so the update that reaches step 12 already turns the
    // hero. It is repeated at each update and so follows a moving camera.
    if (m_u8FightStep == 12)
    {
        // Away from the camera's view along the ground.
        CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
        CVector3 const vBack = pCamera ? FlatUnit(KVec::Scale(pCamera->m_vCurrentAt, -1.0f)) : CVector3();
        if (!FlatIsZero(vBack))
        {
            m_vWantedDirection = vBack;
        }
    }
    return a_u8Index;
}

bool CKHkR5Hero::EvaluateAnimStateSmash(IKTime*, uint8_t)
{
    // The step is written by FightStateSmash and not reset when that state is left, so this can
    // stay true after the fight state has ended, until the hero lands or another move changes the
    // step.
    return (m_u8FightStep == 11 || m_u8FightStep == 12) && !(m_u32DynamicFlags & eDynLanded);
}

// Plays the first animation until the fight step reaches the given action, then the second. The
// step is looked at before the end flag, so a first animation that has already ended waits on its
// last frame and can still switch. After the second has ended nothing advances any more.
uint8_t CKHkR5Hero::AnimStateFirstThenSecond(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index,
                                             uint16_t a_u16First, uint16_t a_u16Second, uint8_t a_u8SecondAction)
{
    if (a_eEvent == eStateEnter)
    {
        SetCurrentAnimChecked(a_u16First, 0.0f, c_fMovesBlend);
    }
    else if (a_eEvent == eStateUpdate)
    {
        if (m_u8FightStep == a_u8SecondAction && m_u16CurrentAnim == a_u16First)
        {
            SetCurrentAnimChecked(a_u16Second, 0.0f, c_fMovesBlend);
        }
        else if (!(m_u32DynamicFlags & eDynAnimEnds))
        {
            AdvanceAnim(KHeroFrameTime(a_pTime));
        }
    }
    return a_u8Index;
}

uint8_t CKHkR5Hero::AnimStateSmash(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    // The 12 must stay the step that FightStateSmash sets after the final hit, or the end
    // animation would not start.
    return AnimStateFirstThenSecond(a_pTime, a_eEvent, a_u8Index, c_u16AnimSmash, c_u16AnimSmashEnd, 12);
}
