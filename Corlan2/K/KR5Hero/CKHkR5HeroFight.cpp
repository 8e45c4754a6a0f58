// The hero's fighting core: the pad's fight requests, the fury meter, the
// hit descriptions enemies ask for, the punch target searches and the punch
// and potion-punch rows. Everything an enemy or the game manager learns of
// a blow goes through here; the other moves add their own rows.
#include <cmath>

#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KEnemy/KEnemyHitProperties.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHeroEntityCpnt.h"
#include "Commun/K/KHero/KHeroTime.h"
#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/IKR5LevelPotion.h"
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"
#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"

namespace
{
// A time stamp this old makes the elapsed time at least 1000 from a clock that starts at zero, so
// it counts as expired against the decay and chaining windows. It serves as the "no stamp" value.
constexpr float c_fLongPast = -1000.0f;
constexpr float c_fFollowerReachSquared = 4.0f;  // a follower punches within 2 units
// About the cosine of 30 degrees: an enemy counts as in the way up to 30 degrees to either side of
// the facing.
constexpr float c_fInMyWayCosine = 0.866f;

// Without a host the answer is 1, the neutral level: UpdateFury then keeps its decay time unscaled
// and SetEnemyHitProperties leaves the damage as it is.
unsigned Difficulty()
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    return pHost ? pHost->GetCurrentDifficultyLvl() : 1;
}

// With a_bDamage false the damage already in a_rHit stays, for fight steps that work out their
// own; the knock-backs are copied either way.
void CopyHit(SHitProperties& a_rHit, SR5HeroEnemyHitProperties const& a_Source, bool a_bDamage = true)
{
    a_rHit.m_fKnockBack1 = a_Source.m_fKnockBack1;
    a_rHit.m_fKnockBack2 = a_Source.m_fKnockBack2;
    if (a_bDamage)
    {
        a_rHit.m_u8Damage = a_Source.m_u8Damage;
    }
}

bool IsKilled(IKHook const* a_pHook) { return a_pHook && (a_pHook->m_u32Flags & IKHkEnemy::eLifeKilled); }
}  // namespace

bool CKHkR5Hero::HasProfileSkill(unsigned a_uSkill)
{
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    return pHost && pHost->HasHeroSkill(a_uSkill);
}

// ---- Level queries ----

CVector3 CKHkR5Hero::FlatUnit(CVector3 const& a_v) { return KVec::Normalized(CVector3(a_v.x, 0.0f, a_v.z)); }

// Null when there are no yellow pages, no manager, or a manager of another kind. The notifying
// methods below test for it and then simply drop their event.
CKR5GameManager* CKHkR5Hero::R5Game()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return KReferenceOfKind<CKR5GameManager>(pManager, CKR5GameManager::c_uIdent);
}

IKGrpEnemy* CKHkR5Hero::GetEnemyGroup()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    IKSerializable* pObject = pManager ? pManager->m_apLevelObjects[0] : nullptr;
    return pObject && pObject->IsKindOfClass(CKGrpR5Enemy::c_uIdent) ? static_cast<CKGrpR5Enemy*>(pObject) : nullptr;
}

// Takes a const hook and returns a mutable enemy, null for a null hook or another kind. The hit
// code relies on that null to tell targets that are not R5 enemies.
CKHkR5Enemy* CKHkR5Hero::AsR5Enemy(IKHook const* a_pHook)
{
    return a_pHook && a_pHook->IsKindOfClass(CKHkR5Enemy::c_uIdent)
               ? static_cast<CKHkR5Enemy*>(const_cast<IKHook*>(a_pHook))
               : nullptr;
}

bool CKHkR5Hero::IsEnemyAvailable(IKHkEnemy const* a_pEnemy) { return a_pEnemy && a_pEnemy->m_pSquad; }

// The stored value is used as the whole speed factor of the punch animation, not as an addition to
// 1. UpdateFight rewrites the entry of the current level; levels above 4 share entry 4.
float CKHkR5Hero::PunchSpeed() const
{
    uint8_t const u8Level = ui8FuryLevel < 5 ? ui8FuryLevel : 4;
    return m_Record.asPunchLevel[u8Level].m_fAnimSpeedBonus;
}

bool CKHkR5Hero::AnimEndsWithin(float a_fStep) const
{
    IKSerializable* const pLeaf = GetSceneLeafObject();
    auto const* pNode =
        pLeaf && pLeaf->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode const*>(pLeaf) : nullptr;
    return KIsNodeAnimationEnding(pNode, a_fStep);
}

// The step must equal the one AnimStatePunch passes to AdvanceAnim. With unscaled frame time, a
// punch played at 0.75 speed would be reported as ending too early.
bool CKHkR5Hero::PunchAnimEnds(IKTime* a_pTime) const { return AnimEndsWithin(PunchSpeed() * KHeroFrameTime(a_pTime)); }

// ---- Frame ----

void CKHkR5Hero::ResetFury()
{
    ui8FuryLevel = 0;
    ui8FuryHits = 0;
    // The old stamp is harmless while the meter is empty, because UpdateFury returns before its
    // timeout test; FightStatePunch stamps a new time when it is entered with an empty meter.
    fFuryTime = c_fLongPast;
    NotifyPunchLevel(0, 0.0f);
}

void CKHkR5Hero::UpdateFury(float a_fNow)
{
    if (IsPotionActive())
    {
        // Level 4 belongs to the potion and is forced every frame it lasts. Hits cannot reach it,
        // since CountFuryHit stops at level 3, and the listeners are told level 0 so the meter
        // shows empty.
        ui8FuryLevel = 4;
        ui8FuryHits = 0;
        fFuryTime = c_fLongPast;
        NotifyPunchLevel(0, 0.0f);
        return;
    }
    // Reached only with no potion active, so a previous level of 4 means the potion has just run
    // out. The meter restarts from zero instead of returning to the level held before the potion.
    if (ui8PreviousFuryLevel == 4)
    {
        ResetFury();
    }
    if (ui32ActionFlags & c_u32ActionEnemyHit)
    {
        fFuryTime = a_fNow;
    }
    if (ui8FuryLevel == 0 && ui8FuryHits == 0)
    {
        return;
    }
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    float const fMultiplier = float(pHost ? pHost->GetFuryTimeMultiplier() : 1);
    unsigned const uDifficulty = Difficulty();
    // Stretches the decay at difficulty 0 and halves it from 2 up. With a multiplier of 1 and a
    // decay factor of 4, the meter lasts 6, 4 or 2 time units after the last hit.
    float const fDifficulty = uDifficulty == 0 ? 1.5f : uDifficulty == 1 ? 1.0f : 0.5f;
    SR5HeroTuning const& t = m_Record.t;
    float const fFactor = ui8FuryLevel < 3 ? t.fFuryDecayLow : ui8FuryHits == 0 ? t.fFuryDecayLevel3 : t.fFuryDecayLevel3Hit;
    // Fight steps 4 to 7 suspend the timeout but do not restart the clock, so a meter already
    // overdue is lost in the first frame after them.
    bool const bHolding = m_u8FightStep >= 4 && m_u8FightStep <= 7;
    // A timeout empties the whole meter, level and hits together; it does not step down one level
    // at a time.
    if (a_fNow - fFuryTime > fMultiplier * fDifficulty * fFactor && !bHolding)
    {
        ResetFury();
    }
}

void CKHkR5Hero::UpdateFight(IKTime* a_pTime)
{
    float const fNow = KHeroTotalTime(a_pTime);
    // 1.
    ui32ActionFlags &= ~c_u32ActionKill;
    m_u32DynamicFlags &= ~c_u32StatusInvulnerable;
    // Must be copied before UpdateFury, which compares it with 4 to notice the end of the potion.
    ui8PreviousFuryLevel = ui8FuryLevel;
    // 2.
    IKR5LevelPotion const* pPotion = LevelPotion();
    ui32FightFlags = pPotion && pPotion->IsPotionActive() ? ui32FightFlags | c_u32FightPotion
                                                          : ui32FightFlags & ~c_u32FightPotion;
    // 3.
    uint8_t const u8Action = m_u8FightStep;
    // The bit was cleared above and is raised again here while one of these steps or death lasts,
    // so no step has to remove its own protection when it ends.
    if (u8Action == 10 || u8Action == 13 || (u8Action >= 18 && u8Action <= 24) || (ui32ActionFlags & c_u32ActionDead))
    {
        m_u32DynamicFlags |= c_u32StatusInvulnerable;
    }
    // 4, 5.
    UpdateFury(fNow);
    // The looks add up: level 1 shows the first, level 2 the first two, level 3 all three. Level
    // 4, the potion, shows none of them.
    ShowFuryLooks(ui8FuryLevel >= 1 && ui8FuryLevel <= 3, ui8FuryLevel == 2 || ui8FuryLevel == 3, ui8FuryLevel == 3);
    // 6.
    SR5HeroPunchProperties& punch = m_Record.asPunchLevel[ui8FuryLevel < 5 ? ui8FuryLevel : 4];
    // Computed afresh from m_fHalfBonus, so nothing accumulates over the frames. A half bonus of
    // 0.5 gives a speed of 1.25; level 0 ignores it and plays at 0.75.
    punch.m_fAnimSpeedBonus = ui8FuryLevel == 0 ? 0.75f : punch.m_fHalfBonus + 0.75f;
    // 7.
    float const fPulse = m_Record.t.fFuryPulseTime;
    float const fPrevious = fNow - KHeroFrameTime(a_pTime);
    // True in the one frame where the elapsed time crosses the pulse time. With a pulse of 3, an
    // elapsed time of 2.98 last frame and 3.01 now raises the warning; the next frame no longer
    // does.
    if (ui8FuryLevel == 2 && fNow - fFuryTime >= fPulse && fPrevious - fFuryTime < fPulse)
    {
        ui32ActionFlags |= c_u32ActionFuryWarning;
    }
    // 8.
    CKHkR5Hero* pLeader = GetLeaderHook();
    // The stamp is renewed while the leader is in a fight step and has a target or has hit
    // something. Step 9 measures its fight memory from it, so followers stay in fight mode for a
    // while after the leader stops.
    if (pLeader && pLeader->m_u8FightStep != 0 &&
        (pLeader->pFightTarget || (pLeader->ui32ActionFlags & c_u32ActionEnemyHit)))
    {
        fLeaderFightTime = fNow;
    }
    // 9.
    if (!(m_u32ControlFlags & eCtrlHeld) && m_u8HeroIndex != ER5Heros_Snibbet)
    {
        IKGrpEnemy* pEnemies = GetEnemyGroup();
        bool const bFight =
            fNow - fLeaderFightTime <= m_Record.t.fTrackerFightMemory || (pEnemies && pEnemies->EnemyTargetHero());
        ui32FightFlags = bFight ? ui32FightFlags | c_u32FightMode : ui32FightFlags & ~c_u32FightMode;
        if (m_pHeroGroup)
        {
            // Outside a fight the loaded radius is put back, so the fight distance never becomes
            // the permanent one.
            m_pHeroGroup->m_fPlacementRadius =
                bFight ? m_Record.t.fFightFollowDistance : m_pHeroGroup->m_fLoadedPlacementRadius;
        }
    }
    // 10.
    pPreviousFightTarget = pFightTarget;
    // The previous target was saved first, so for this frame pPreviousFightTarget may still point
    // at the killed enemy while pFightTarget is already null.
    if (IsKilled(pFightTarget))
    {
        pFightTarget = nullptr;
    }
    if (IsKilled(pThrownEnemy))
    {
        pThrownEnemy = nullptr;
    }
    // The sent enemy and its destination go together: without the one, the marker request below
    // would keep pointing at a target nobody is sent to.
    if (IsKilled(pSentEnemy))
    {
        pSentEnemy = nullptr;
        pSendTarget = nullptr;
    }
    // The marker is requested again every frame while there is a target, and only if that target
    // has the component and is a meca.
    if (pSendTarget)
    {
        auto* pMarker = static_cast<CKTargetCpnt*>(pSendTarget->GetComponent(CKTargetCpnt::c_uIdent));
        IKHkMeca* pMeca = KReferenceOfKind<IKHkMeca>(pSendTarget, IKHkMeca::c_uIdent);
        if (pMarker && pMeca)
        {
            pMarker->RequestShow(pMeca);
        }
    }
}

void CKHkR5Hero::ShowFuryLooks(bool a_bLevel1, bool a_bLevel2, bool a_bLevel3)
{
    if (m_pHeroEntityCpnt)
    {
        m_pHeroEntityCpnt->SetHeroFuryLevel1(a_bLevel1);
        m_pHeroEntityCpnt->SetHeroFuryLevel2(a_bLevel2);
        m_pHeroEntityCpnt->SetHeroFuryLevel3(a_bLevel3);
    }
}

void CKHkR5Hero::BurstIntoFlame()
{
    if (CKR5GameManager* pGame = R5Game())
    {
        pGame->ExtPlayerBurstIntoFlame();
    }
}

void CKHkR5Hero::SmashEnemy(IKHook* a_pHook)
{
    if (CKR5GameManager* pGame = R5Game())
    {
        pGame->ExtPlayerSmashEnemy(a_pHook);
    }
}

void CKHkR5Hero::RoundBashHitEnemy(IKHook* a_pHook)
{
    if (CKR5GameManager* pGame = R5Game())
    {
        pGame->ExtPlayerRoundBashHitEnemy(a_pHook);
    }
}

// ---- Hit descriptions ----

namespace
{
// The shock-wave node whose sphere is the volume, 0 to 4; -1 for none.
int ShockWaveOf(IKFx* const* a_apWaves, unsigned a_uCount, IKBoundingVolume const* a_pVolume)
{
    // Refused before the loop, because a wave whose sphere has no volume would otherwise compare
    // equal to a null volume and be taken for the source of the hit.
    if (!a_pVolume)
    {
        return -1;
    }
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        auto* pWave = KReferenceOfKind<CKShockWaveNodeFx>(a_apWaves[i], CKShockWaveNodeFx::c_uIdent);
        if (pWave && static_cast<IKBoundingVolume const*>(pWave->m_Sphere.m_pVolume) == a_pVolume)
        {
            return int(i);
        }
    }
    return -1;
}

// The shield of the rule of shoots: holding when the enemy has it and is not vulnerable.
bool ShieldHolds(CKHkR5Enemy const* a_pEnemy, bool a_bTop)
{
    return a_pEnemy && (a_bTop ? a_pEnemy->ExtHaveATopShield() : a_pEnemy->ExtHaveAShield()) &&
           !a_pEnemy->ExtIsVulnerable();
}
}  // namespace

// Starts from a hit of zero, then looks for the source: a shock wave first, otherwise the current
// fight step. Potion, kill request and difficulty change the damage last, in that order.
// SetR5EnemyHitProperties calls this and adds the shield and stun answers.
void CKHkR5Hero::SetEnemyHitProperties(SHitProperties* a_pHit)
{
    if (!a_pHit)
    {
        return;
    }
    SHitProperties& h = *a_pHit;
    SR5HeroRecord const& r = m_Record;
    // 1.
    h.m_u8Damage = 0;
    h.m_fKnockBack1 = 0.0f;
    h.m_fKnockBack2 = 0.0f;
    // 2.
    int const iWave = ShockWaveOf(apShockWaveFx, c_uShockWaveCount, h.m_pVolume);
    // Waves 2 and 4 use the first description, 0 and 1 the second; wave 3 falls through to the
    // fight step. A wave hit returns early, so it gets no potion or difficulty scaling and is not
    // recorded as the last hit.
    if (iWave == 4 || iWave == 2)
    {
        CopyHit(h, r.sShockWaveHit);
        return;
    }
    if (iWave == 0 || iWave == 1)
    {
        CopyHit(h, r.sSecondShockWaveHit);
        return;
    }
    // 3.
    CKHkR5Enemy* const pEnemy = AsR5Enemy(h.m_pHook);
    switch (m_u8FightStep)
    {
    case 1:
        CopyHit(h, r.sPunchHit, false);
        // The bonus depends on the fury level: a base of 2 with a level 3 bonus of 3 deals 5.
        // Level 4 adds nothing here, as the potion multiplies the damage further down.
        h.m_u8Damage = uint8_t(r.sPunchHit.m_u8Damage +
                               (ui8FuryLevel == 3 ? ui8FuryLevel3Bonus : ui8FuryLevel == 2 ? ui8FuryLevel2Bonus : 0));
        // A follower striking something other than its own target doubles the first knock-back;
        // the second stays as recorded.
        if (!IsLeader() && h.m_pHook != pFightTarget)
        {
            h.m_fKnockBack1 *= 2.0f;
        }
        break;
    case 2:
        // 255 is the kill mark. This step deals it to targets that are not R5 enemies, while an R5
        // enemy gets 0 unless the kill request below raises it.
        h.m_u8Damage = pEnemy ? 0 : 255;
        break;
    case 8:
    case 9:
    {
        bool const bFront = m_u8FightStep == 8;
        SR5HeroEnemyHitProperties const& shield = bFront ? r.sFrontShootShieldHit : r.sDiveShootShieldHit;
        SR5HeroEnemyHitProperties const& plain = bFront ? r.sFrontShootHit : r.sDiveShootHit;
        bool const bStunned = pEnemy && pEnemy->ExtIsInStoneState();
        if (ShieldHolds(pEnemy, true))
        {
            CopyHit(h, shield, false);
            h.m_u8Damage = bStunned ? shield.m_u8Damage : 0;
        }
        else
        {
            CopyHit(h, plain, false);
            // An enemy outside the stone state takes no damage from this branch, only the
            // knock-back. A stunned enemy, or a target that is not an R5 enemy, takes the recorded
            // damage.
            h.m_u8Damage = pEnemy && !bStunned ? 0 : plain.m_u8Damage;
        }
        if (!bFront)
        {
            RoundBashHitEnemy(h.m_pHook);
        }
        break;
    }
    case 10:
        CopyHit(h, r.sFlamingRoundBashHit);
        break;
    default:
        break;
    }
    // 4.
    // A scaled damage stops at the strongest blow short of the kill mark: kept
    // in 8 bits it would wrap, and a stronger blow would deal less.
    auto const scaled = [](unsigned a_uDamage) { return uint8_t(a_uDamage < 255 ? a_uDamage : 254); };
    // The kill mark is left out so that scaling cannot turn it into an ordinary 254. A damage of
    // 100 with a factor of 3 gives 300 and is held at 254.
    if (IsPotionActive() && h.m_u8Damage != 255)
    {
        h.m_u8Damage = scaled(unsigned(h.m_u8Damage) * r.b.ui8PotionDamageFactor);
    }
    // Placed after the potion and before the difficulty step, which skips 255, so a requested kill
    // reaches the enemy unchanged.
    if (ui32ActionFlags & c_u32ActionKill)
    {
        h.m_u8Damage = 255;
    }
    // Works on the damage already multiplied by the potion, and rounds down: 3 becomes 4, 2
    // becomes 3, and 1 stays 1.
    if (Difficulty() == 0 && h.m_u8Damage != 255)
    {
        h.m_u8Damage = scaled(unsigned(h.m_u8Damage) * 3 / 2);
    }
    // 5.
    pLastHitHook = h.m_pHook;
    ui32ActionFlags |= c_u32ActionEnemyHit;
}

void CKHkR5Hero::SetR5EnemyHitProperties(SR5EnemyHitProperties* a_pHit)
{
    if (!a_pHit)
    {
        return;
    }
    SR5EnemyHitProperties& h = *a_pHit;
    // 1.
    SetEnemyHitProperties(&h);
    // Cleared after the base call and before the wave test, so the early returns below leave no
    // shield answer from an earlier use of the structure.
    h.m_u8BreaksShields = h.m_u8PiercesShields = h.m_u8KillsInFlight = h.m_u8FromAbove = 0;
    h.m_fStunProbability = 1.0f;
    // The bit describes this hit alone; the punch, front shoot and dive cases raise it again when
    // the shield holds.
    ui32ActionFlags &= ~c_u32ActionShieldHeld;
    // 2.
    int const iWave = ShockWaveOf(apShockWaveFx, c_uShockWaveCount, h.m_pVolume);
    if (iWave == 4)
    {
        h.m_u8PiercesShields = 1;
        return;
    }
    // Of these waves only number 1 breaks shields. None of them stuns unless the profile has the
    // lighter hits skill, which lets them pierce and stun half the time. They return before the
    // fury count, so waves never fill the meter.
    if (iWave >= 0 && iWave <= 2)
    {
        h.m_u8BreaksShields = iWave == 1 ? 1 : 0;
        h.m_fStunProbability = 0.0f;
        if (HasProfileSkill(c_uSkillLighterHits))
        {
            h.m_u8PiercesShields = 1;
            h.m_fStunProbability = 0.5f;
        }
        return;
    }
    // 3.
    CKHkR5Enemy* const pEnemy = AsR5Enemy(h.m_pHook);
    switch (m_u8FightStep)
    {
    case 1:
        if (ShieldHolds(pEnemy, false))
        {
            ui32ActionFlags |= c_u32ActionShieldHeld;
        }
        // The base call has already recorded this enemy and raised the hit bit, so both must be
        // taken back. Returning here also skips the fury count.
        if (pEnemy && pEnemy->ExtIsSlimAndOnGround())
        {
            // A flattened enemy takes no blow: nothing is counted.
            pLastHitHook = nullptr;
            ui32ActionFlags &= ~c_u32ActionEnemyHit;
            return;
        }
        break;
    case 8:
        if (ShieldHolds(pEnemy, false))
        {
            ui32ActionFlags |= c_u32ActionShieldHeld;
        }
        h.m_u8BreaksShields = 1;
        // Assigned after the base call, so this fixed 2 or 3 replaces whatever damage was worked
        // out there.
        h.m_u8Damage = HasProfileSkill(c_uSkillStrongFrontShoot) ? 3 : 2;
        break;
    case 9:
        if (ShieldHolds(pEnemy, true))
        {
            ui32ActionFlags |= c_u32ActionShieldHeld;
        }
        h.m_u8BreaksShields = 1;
        h.m_u8FromAbove = 1;
        break;
    case 10:
        h.m_u8BreaksShields = h.m_u8PiercesShields = h.m_u8FromAbove = 1;
        break;
    case 11:
        h.m_u8KillsInFlight = 1;
        SmashEnemy(h.m_pHook);
        break;
    case 18:
    case 19:
        h.m_u8PiercesShields = 1;
        break;
    case 20:
    case 21:
    case 22:
        // Set after the base call, so no scaling applies to the kill mark; piercing keeps a shield
        // from answering for it.
        h.m_u8Damage = 255;
        h.m_u8PiercesShields = 1;
        break;
    default:
        break;
    }
    // 4.
    if (IsPotionActive() || (ui32ActionFlags & c_u32ActionKill))
    {
        h.m_u8PiercesShields = 1;
    }
    // 5.
    if (IsLeader())
    {
        // Followers' hits do not fill their meter. Any fight step of the leader that gets this far
        // counts, including those without a case of their own.
        CountFuryHit();
    }
}

// Adds one hit, and trades a full count for the next level if the host allows it. The listeners
// are told the level and the filled share each time a hit is counted.
void CKHkR5Hero::CountFuryHit()
{
    if (ui8FuryLevel > 2)
    {
        return;
    }
    // A record without a hit count still fills the meter in one hit.
    uint8_t const u8PerLevel = m_Record.b.ui8FuryHitsPerLevel ? m_Record.b.ui8FuryHitsPerLevel : 1;
    // The count stops at the full value. With 10 hits per level and a highest level of 1, a hero
    // at level 1 fills up to 10 and stays there, shown as 1.0, since no higher level can take the
    // hits.
    if (ui8FuryHits < u8PerLevel)
    {
        ++ui8FuryHits;
    }
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    unsigned const uHighest = pHost ? pHost->GetHighestFuryLevel() : 1;
    if (ui8FuryHits >= u8PerLevel && ui8FuryLevel < uHighest)
    {
        // Keeps the previous level right for a rise that happens outside UpdateFight, where it is
        // normally copied.
        ui8PreviousFuryLevel = ui8FuryLevel;
        ++ui8FuryLevel;
        ui8FuryHits = 0;
        if (ui8FuryLevel == 3)
        {
            BurstIntoFlame();
        }
    }
    // Right after a rise the count is 0, so the share drops back to 0 at the new level. The
    // divisor is at least 1 because of the guard above.
    NotifyPunchLevel(ui8FuryLevel, float(ui8FuryHits) / float(u8PerLevel));
}

// ---- Pad ----

void CKHkR5Hero::ChildTransformPadActions()
{
    // A frozen pad leaves the action bits as they were; it does not clear them.
    if (m_u32ControlFlags & c_u32ControlPadFrozen)
    {
        return;
    }
    IKVirtualSticks const* pSticks = IKVirtualSticks::Get();
    // Reads the stroke of this frame, not a held key, and gives false when there are no sticks, so
    // the bits set from it alone are then cleared.
    auto const down = [pSticks](unsigned a_uAction) { return pSticks && pSticks->GetJustStroke(a_uAction); };
    auto const set = [this](uint32_t a_u32Bit, bool a_bOn)
    { ui32ActionFlags = a_bOn ? ui32ActionFlags | a_u32Bit : ui32ActionFlags & ~a_u32Bit; };
    bool const bAttack = down(IKVirtualSticks::eKeyPunch);
    // Splits the keys by situation: jump asks for the hammer only on the ground, while a punch
    // stroke in the air raises the air attack in addition to the plain attack.
    bool const bAir = (m_u32DynamicFlags & eDynInAir) != 0;
    set(c_u32ActionAttack, bAttack || (m_u32ControlFlags & eCtrlActionAfterRelease));
    set(c_u32ActionShoot, down(IKVirtualSticks::eKeyKick));
    set(c_u32ActionCatch, down(IKVirtualSticks::eKeyGrab));
    set(c_u32ActionHammer, down(IKVirtualSticks::eKeyJump) && !bAir);
    set(c_u32ActionAirAttack, bAttack && bAir);
    set(c_u32ActionDogAttack, down(IKVirtualSticks::eKeyDogAttack));
    struct SCombo
    {
        unsigned m_uSkill;
        unsigned m_uCombo;
        uint32_t m_u32Bit;
    };
    static constexpr SCombo c_aCombos[] = {
        {c_uSkillTwister, IKVirtualSticks::eComboTwister, c_u32ActionTwister},
        {c_uSkillMonolithRain, IKVirtualSticks::eComboMonolithRain, c_u32ActionMonolithRain},
        {c_uSkillLightning, IKVirtualSticks::eComboLightning, c_u32ActionLightning},
    };
    for (SCombo const& combo : c_aCombos)
    {
        // Without the skill the combo bit is left untouched rather than cleared.
        if (HasProfileSkill(combo.m_uSkill))
        {
            set(combo.m_u32Bit, pSticks && pSticks->GetComboComplete(combo.m_uCombo));
        }
    }
}

// ---- Target searches ----

CKHkR5Enemy* CKHkR5Hero::GetEnemyInMyWay() const
{
    // The pushing owner is read only when the flag reports such a contact; otherwise it could be
    // left from an earlier one.
    if (!(m_u32DynamicFlags & eDynTouchedKind2))
    {
        return nullptr;
    }
    IKSerializable* const pOwner = m_pLastPushingOwner;
    CKHkR5Enemy* pEnemy = pOwner && pOwner->IsKindOfClass(CKHkR5Enemy::c_uIdent) ? static_cast<CKHkR5Enemy*>(pOwner)
                                                                                   : nullptr;
    // The hero's own target is not an obstacle: it is already being dealt with.
    if (!pEnemy || pEnemy == pFightTarget)
    {
        return nullptr;
    }
    CVector3 const vTo = KVec::Normalized(KVec::Sub(pEnemy->m_vPosition, ExtGetPos()));
    return KVec::Dot(vTo, m_vDirection) >= c_fInMyWayCosine ? pEnemy : nullptr;
}

// Walks a null-terminated list. Normally the enemy best aligned with the facing wins, inside the
// punch angle and radius. For a hero in the air, one airborne enemy in reach changes the rule to
// the nearest airborne one.
CKHkR5Enemy* CKHkR5Hero::FindBestEnemyToPunch() const
{
    IKHkEnemy* const* ppEnemy = GetEnemiesList();
    if (!ppEnemy)
    {
        return nullptr;
    }
    CVector3 const vHero = ExtGetPos();
    CVector3 const vFacing = m_vDirection;
    // The angle is the full opening, so half of it goes to either side: 90 degrees gives cos 45,
    // about 0.707.
    float fCone = std::cos(float(m_Record.b.ui8PunchAngle) * 0.5f * c_fHeroRadiansPerDegree);
    float fReach = m_Record.t.fPunchRadius * m_Record.t.fPunchRadius;
    bool const bAir = (m_u32DynamicFlags & eDynInAir) != 0;
    bool bNearest = false;
    CKHkR5Enemy* pBest = nullptr;
    for (; *ppEnemy; ++ppEnemy)
    {
        CKHkR5Enemy* pEnemy = AsR5Enemy(*ppEnemy);
        if (!pEnemy || !pEnemy->ExtIsPunchable())
        {
            continue;
        }
        float const fX = pEnemy->m_vPosition.x - vHero.x;
        float const fZ = pEnemy->m_vPosition.z - vHero.z;
        float const fDistance = fX * fX + fZ * fZ;
        // Both sides are squares of horizontal distances, so height plays no part. In nearest mode
        // fReach shrinks to the chosen enemy's distance, and this same test then lets only a
        // closer one through.
        if (fDistance >= fReach)
        {
            continue;
        }
        bool const bGrounded = pEnemy->ExtIsOnGround();
        if (bAir && !bGrounded)
        {
            // The first airborne enemy in reach turns the search to the nearest one.
            bNearest = true;
            // Replaces even a grounded enemy chosen earlier, and does not look at the facing, so
            // an airborne enemy behind the hero can be taken.
            pBest = pEnemy;
            fReach = fDistance;
            continue;
        }
        // Grounded enemies are out once the nearest search is on, and a hero on the ground never
        // picks an airborne enemy.
        if (bNearest || !bGrounded)
        {
            continue;
        }
        // The cosine of the facing with the horizontal direction to the enemy.
        float const fLength = std::sqrt(fDistance);
        // An enemy exactly at the hero's position has no direction; it gets 0, which also avoids a
        // division by zero.
        float const fCosine = fLength > 0.0f ? (fX * vFacing.x + fZ * vFacing.z) / fLength : 0.0f;
        // The cone narrows to the best cosine so far: with enemies at 0.8 and then 0.95 the second
        // wins, and a later 0.9 is refused.
        if (fCosine > fCone)
        {
            fCone = fCosine;
            pBest = pEnemy;
        }
    }
    return pBest;
}

// ---- Punch ----

bool CKHkR5Hero::EvaluateFightStatePunch(IKTime* a_pTime, uint8_t a_u8Index)
{
    bool const bOnGround = !(m_u32DynamicFlags & eDynInAir);
    // 1.
    if ((ui32FightFlags & (c_u32FightPotion | c_u32FightCorridor)) == (c_u32FightPotion | c_u32FightCorridor) &&
        m_u8HeroIndex == ER5Heros_Corlan && bOnGround)
    {
        if (m_u16CurrentAnim >= 13 && m_u16CurrentAnim <= 15)
        {
            return false;
        }
        // From this speed on, the potion punch row takes over in the corridor. A punch already
        // running in this row may still play to its end.
        if (m_u8SpeedMode >= 2 && !(m_FightEngine.GetCurrent() == a_u8Index && !PunchAnimEnds(a_pTime)))
        {
            return false;
        }
    }
    if (!IsLeader())
    {
        // 2.
        CKHkR5Enemy* pWay = GetEnemyInMyWay();
        CKHkR5Hero const* pLeader = GetLeaderHook();
        // A follower has no pad request here, so it raises its own attack against an enemy
        // blocking it, provided that enemy is not the leader's target. Without the potion, a
        // shield stronger than 2 puts it off.
        if (pWay && (!pLeader || pWay != pLeader->pFightTarget) && pWay->ExtIsPunchable() && pWay->ExtIsOnGround() &&
            (IsPotionActive() || !pWay->ExtHaveAShield() || pWay->ExtGetShieldStrength() <= 2) &&
            !(pWay->m_u32Flags & (1u << 21)) && (pWay->ExtIsStunable() || !pWay->ExtIsInStoneState()))
        {
            ui32ActionFlags |= c_u32ActionAttack;
        }
        // 3.
        if (!(ui32ActionFlags & c_u32ActionPunchPlaying) || PunchAnimEnds(a_pTime))
        {
            CVector3 const vTo = pFightTarget ? KVec::Sub(pFightTarget->m_vPosition, ExtGetPos()) : CVector3();
            // Tested only between punches, so a running one is not cut short when the target moves
            // away. With no target the vector above stays unused.
            if (!pFightTarget || KVec::Dot(vTo, vTo) > c_fFollowerReachSquared)
            {
                return false;
            }
        }
    }
    // 4.
    if (!m_Record.bPunchAllowed || (m_u32DynamicFlags & eDynImpact) || (ui32ActionFlags & c_u32ActionDead) ||
        (m_u32StateFlags & c_u32SecondStatusNoFight))
    {
        return false;
    }
    // The playing bit keeps the state alive after the stroke has passed; a new attack request is
    // needed only to begin.
    return ui32ActionFlags & (c_u32ActionAttack | c_u32ActionPunchPlaying);
}

void CKHkR5Hero::StartPunch()
{
    bool const bAir = (m_u32DynamicFlags & eDynInAir) != 0;
    // 4.
    if (IsLeader())
    {
        // The leader searches again for every punch and may end up with no target. A follower
        // keeps the one it was given.
        pFightTarget = FindBestEnemyToPunch();
    }
    ui32ActionFlags &= ~c_u32ActionPunchContact;
    // Aims at the target first, then at what the last punch touched; if neither is an enemy, the
    // wanted direction decides.
    IKHook const* pAim = pFightTarget ? static_cast<IKHook const*>(pFightTarget) : pPunchContactEnemy;
    CVector3 vDirection = m_vWantedDirection;
    if (pAim && pAim->IsKindOfClass(IKHkEnemy::c_uIdent))
    {
        CVector3 const& vTarget = static_cast<IKHkEnemy const*>(pAim)->m_vPosition;
        vDirection = CVector3(vTarget.x - m_vPosition.x, 0.0f, vTarget.z - m_vPosition.z);
    }
    vDirection = KVec::Normalized(CVector3(vDirection.x, 0.0f, vDirection.z));
    SHeroImpulse const& impulse = m_Record.sPunchImpulse;
    m_Impulse.m_vPushDirection = vDirection;
    m_Impulse.m_vFacingTarget = vDirection;
    m_Impulse.m_fDeceleration = impulse.m_fDeceleration;
    m_Impulse.m_u8AlongGround = 1;
    m_fHorizontalSpeed = impulse.m_fHorizontalSpeed;
    m_fVerticalSpeed = impulse.m_fVerticalSpeed;
    // 5.
    uint8_t const u8Ground = m_Record.b.ui8PunchChainLength ? m_Record.b.ui8PunchChainLength : 1;
    uint8_t const u8Air = m_Record.b.ui8PunchChainLengthAir ? m_Record.b.ui8PunchChainLengthAir : 1;
    // Only on the ground, with a target the recorded punch damage would kill, and without a kill
    // request. Finishers follow the ordinary chain in the dictionary: a chain of 3 and an offset
    // of 1 select punch 4.
    if (!bAir && !(ui32ActionFlags & c_u32ActionKill) && pFightTarget &&
        pFightTarget->ExtIsNextHitFatal(m_Record.sPunchHit.m_u8Damage))
    {
        // The finishing blow; an offset past the dictionary keeps the
        // current punch (the animation state checks the dictionary).
        unsigned const uFinisher = unsigned(pFightTarget->ExtGetFinisherOffset()) + u8Ground;
        if (uFinisher <= 0xFF && DictionaryAnimation(int(c_u16AnimPunch + uFinisher)))
        {
            ui8PunchIndex = uint8_t(uFinisher);
        }
    }
    else if ((ui32ActionFlags & c_u32ActionPunchPlaying) && !pPunchContactEnemy)
    {
        uint8_t const u8Length = bAir ? u8Air : u8Ground;
        // A chain of 3 runs 0, 1, 2, 0. The comparison also brings back an index left beyond the
        // chain, by a finisher or by going from the longer chain to the shorter one.
        ui8PunchIndex = ui8PunchIndex + 1 >= u8Length ? 0 : uint8_t(ui8PunchIndex + 1);
    }
    else
    {
        ui8PunchIndex = 0;
    }
    // Uses up the remembered stroke. Otherwise the same press could start yet another punch when
    // this one ends.
    fLastPunchTime = c_fLongPast;
    ui32ActionFlags |= c_u32ActionChainPunch;
}

uint8_t CKHkR5Hero::FightStatePunch(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    float const fNow = KHeroTotalTime(a_pTime);
    if (a_eEvent == eStateEnter)
    {
        ui32ActionFlags &= ~(c_u32ActionPunchContact | c_u32ActionPunchTouched);
        pPunchContactEnemy = nullptr;
        if (ui8FuryLevel == 0 && ui8FuryHits == 0)
        {
            fFuryTime = fNow;
        }
        m_u8FightStep = 1;
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        m_u32DynamicFlags &= ~c_u32StatusPunchCleared;
        ui32ActionFlags &= ~(c_u32ActionPunchContact | c_u32ActionPunchTouched);
        pPunchContactEnemy = nullptr;
        return a_u8Index;
    }
    // 1.
    if (ui32ActionFlags & c_u32ActionAttack)
    {
        // Remembers the stroke, so a press made while a punch still plays can chain the next one
        // at its end.
        fLastPunchTime = fNow;
    }
    // 2.
    if (m_u32DynamicFlags & eDynAttackTouched)
    {
        ui32ActionFlags |= c_u32ActionPunchContact;
        auto const* pVolume = static_cast<IKBoundingVolume const*>(m_pAttackedVolume);
        // The owner is read only from this volume type; a touch on another type keeps the contact
        // found before.
        if (pVolume && pVolume->m_ui8BVType == 1)
        {
            IKSerializable* pOwner = pVolume->m_pOwner;
            pPunchContactEnemy = pOwner && pOwner->IsKindOfClass(eIdentIKHook) ? static_cast<IKHook*>(pOwner) : nullptr;
        }
    }
    if (ui32ActionFlags & c_u32ActionPunchContact)
    {
        // StartPunch clears the contact bit for each punch, while this one lasts until the state
        // is left or entered again, and so tells whether any punch of the chain has touched.
        ui32ActionFlags |= c_u32ActionPunchTouched;
    }
    // 3.
    if (!(ui32ActionFlags & c_u32ActionPunchPlaying) ||
        (PunchAnimEnds(a_pTime) && fNow - fLastPunchTime < m_Record.t.fPunchChainWindow))
    {
        // Starts the first punch at once. Later ones wait for the animation to end and need a
        // recent stroke: with a window of 0.3, a press 0.2 before the end chains and one 0.5
        // before does not.
        StartPunch();
    }
    // 6.
    if (pFightTarget && !pFightTarget->ExtIsPunchable())
    {
        pFightTarget = nullptr;
    }
    return a_u8Index;
}

bool CKHkR5Hero::EvaluateAnimStatePunch(IKTime* a_pTime, uint8_t)
{
    bool const bPunching = m_u8FightStep == 1;
    bool const bRecovery = m_u16CurrentAnim == c_u16AnimPunchRecovery;
    // The recovery may outlast the fight step, but only while the hero stands still; any
    // horizontal speed ends it.
    if (!bPunching && !(bRecovery && m_fHorizontalSpeed == 0.0f))
    {
        return false;
    }
    if (m_u32DynamicFlags & (eDynJumpStarted | eDynLanded))
    {
        return false;
    }
    // At the end of a punch the state goes on if another is chained, or if the hero is on the
    // ground and the record allows a recovery. The end of the recovery itself always closes it.
    if (PunchAnimEnds(a_pTime))
    {
        bool const bOnGround = !(m_u32DynamicFlags & eDynInAir);
        if (bRecovery ||
            !((ui32ActionFlags & c_u32ActionChainPunch) || (bOnGround && m_Record.bPunchRecovery)))
        {
            return false;
        }
    }
    return bPunching || (m_u16CurrentAnim >= c_u16AnimPunch && m_u16CurrentAnim <= c_u16AnimPunchLast);
}

uint8_t CKHkR5Hero::AnimStatePunch(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    bool const bAir = (m_u32DynamicFlags & eDynInAir) != 0;
    // The same index selects from the ground or the air set, depending on where the hero is this
    // frame.
    int const iPunch = int(bAir ? c_u16AnimAirPunch : c_u16AnimPunch) + ui8PunchIndex;
    if (a_eEvent == eStateEnter)
    {
        SetCurrentAnimChecked(iPunch, 0.0f, c_fPunchBlend);
        ui32ActionFlags |= c_u32ActionPunchPlaying;
        return a_u8Index;
    }
    if (a_eEvent == eStateLeave)
    {
        ui32ActionFlags &= ~c_u32ActionPunchPlaying;
        return a_u8Index;
    }
    bool const bChained = (ui32ActionFlags & c_u32ActionChainPunch) != 0;
    // A chained punch breaks into the recovery at once instead of waiting for it to finish.
    bool const bRecoveryWaiting = m_u16CurrentAnim == c_u16AnimPunchRecovery && bChained;
    if (!PunchAnimEnds(a_pTime) && !bRecoveryWaiting)
    {
        AdvanceAnim(PunchSpeed() * KHeroFrameTime(a_pTime));
        return a_u8Index;
    }
    if (bChained)
    {
        SetCurrentAnimChecked(iPunch, 0.0f, c_fPunchBlend);
        ui32ActionFlags |= c_u32ActionPunchPlaying;
    }
    else
    {
        SetCurrentAnimChecked(c_u16AnimPunchRecovery, 0.0f, c_fPunchBlend);
        // With the bit down, FightStatePunch treats the next punch as a fresh start, and
        // EvaluateFightStatePunch no longer holds the state without a new attack request.
        ui32ActionFlags &= ~c_u32ActionPunchPlaying;
    }
    return a_u8Index;
}

// ---- Potion punch ----

bool CKHkR5Hero::EvaluateFightStatePotionPunch(IKTime*, uint8_t)
{
    // The counterpart of the first test in EvaluateFightStatePunch: at speed mode 2 and above, in
    // the corridor with the potion, Corlan's attack request goes to this row.
    if (m_u8HeroIndex != ER5Heros_Corlan ||
        (ui32FightFlags & (c_u32FightPotion | c_u32FightCorridor)) != (c_u32FightPotion | c_u32FightCorridor) ||
        m_u8SpeedMode < 2 || !m_Record.bPunchAllowed || (m_u32DynamicFlags & (eDynImpact | eDynInAir)) ||
        (ui32ActionFlags & c_u32ActionDead) || (m_u32StateFlags & c_u32SecondStatusNoFight))
    {
        return false;
    }
    // The stroke starts the move and its own animation then keeps it going, so the key need not be
    // pressed again.
    return (ui32ActionFlags & c_u32ActionAttack) || m_u16CurrentAnim == c_u16AnimPotionPunch;
}

uint8_t CKHkR5Hero::FightStatePotionPunch(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        m_u8FightStep = 2;
    }
    else if (a_eEvent == eStateUpdate && m_u16CurrentAnim == c_u16AnimPotionPunch &&
             (m_u32DynamicFlags & eDynAnimEnds))
    {
        m_u8FightStep = 0;
        // Forgets the stroke, so an ordinary punch following this move cannot chain on it.
        fLastPunchTime = c_fLongPast;
    }
    (void)a_pTime;
    return a_u8Index;
}

uint8_t CKHkR5Hero::AnimStatePotionPunch(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Index)
{
    if (a_eEvent == eStateEnter)
    {
        SetCurrentAnimChecked(c_u16AnimPotionPunch, 0.0f, c_fPunchBlend);
    }
    else if (a_eEvent == eStateUpdate)
    {
        // Plain frame time: the fury speed factor does not apply to this move.
        AdvanceAnim(KHeroFrameTime(a_pTime));
    }
    return a_u8Index;
}
