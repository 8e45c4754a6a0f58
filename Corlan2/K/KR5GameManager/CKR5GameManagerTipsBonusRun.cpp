// The running tips bonus: its schedule and reward in the InGame update, the
// start with its three draws and the enemy it marks, the evaluation of each
// hit, the frame of a running tip (icon pulse, visibility and arrow, hit
// animations, the combination hint, the distance and hero tests) and its end
// as passed or failed. The enemy and hero questions come through the
// interfaces of IKR5TipsBonus.h; the HUD's elements through its fixed pairs.
#include <cmath>

#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/2d/IKNode2d.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashAnimation.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashText.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"

// Set by TipsBonusPass and consumed by the next TipsBonusUpdate that gets as far as the reward.
// The reward type is still readable then, because TipsBonusStop leaves m_u8TipsBonusType alone.
bool bCCCTipSuccess = false;

namespace
{
constexpr float c_fTipsArrowDelay = 1.0f;
// Squared, so a tip starts within 20 units of the leader.
constexpr float c_fTipsStartDistance2 = 400.0f;
constexpr float c_fTipsStartHeight = 4.0f;
// Also squared: 40 units. The stop limits are twice the start limits, so a tip begun at the edge
// of the start range does not end at the leader's next step.
constexpr float c_fTipsStopDistance2 = 1600.0f;
constexpr float c_fTipsStopHeight = 8.0f;
constexpr float c_fTipsOutside = 0.3f;  // a marker this far beyond a view plane is off screen
constexpr unsigned c_uJetPackEnemyIdent = KMakeIdent(2, 167);
constexpr uint8_t c_u8EnemyTaken = 5;
constexpr uint8_t c_u8EnemyThrownToHero = 6;
constexpr uint8_t c_u8EnemyThrown = 7;
constexpr unsigned c_uHitAnimations = 6;
// Each step adds 4 health, so the reward gives 56 at most.
constexpr unsigned c_uHealthRewardSteps = 14;

// The fixed pairs of the HUD the tips bonus owns.
enum ER5TipsPair : uint32_t
{
    eTipsPairReward = 20,  // 20 to 24: the reward icons of types 0 to 4
    eTipsPairBurst = 25,
    eTipsPairArrow = 26,
    eTipsPairHero = 27,  // 27 and 28: the icons of heroes 0 and 1
    eTipsPairCombo = 29,
};

// A row's hit count; the table's rows hold at most six hits.
uint8_t R5TipsCount(uint8_t a_u8Row)
{
    // The row is not checked here and must be a valid table row. Capping the count at six keeps 1
    // + hit inside the seven bytes of a row and the hit inside the HUD's six animations.
    uint8_t const u8Count = CKR5GameManager::sg_uiR5TipsBonusHitsList[a_u8Row][0];
    return u8Count < c_uHitAnimations ? u8Count : uint8_t(c_uHitAnimations);
}

qIZ4HudCallback* R5TipsHud()
{
    return qCZ4HudBridge::GetHudCallback();
}

// Null for a null hero and for one that does not implement the questions, so callers test the
// result.
IKR5TipsBonusHero const* R5TipsHeroQuestions(IKHkHero const* a_pHero)
{
    return dynamic_cast<IKR5TipsBonusHero const*>(a_pHero);
}

IKNode2d* R5TipsNode2d(CKR5FlashInGame const* a_pHud, uint32_t a_uPair)
{
    return a_pHud ? KReferenceOfKind<IKNode2d>(a_pHud->m_aPairs[a_uPair].m_pNode, IKNode2d::c_uIdent) : nullptr;
}

// The reward icons are 3D nodes: shown and hidden by their hidden bit.
void R5TipsShowReward(CKR5FlashInGame const* a_pHud, uint32_t a_uType, bool a_bShow)
{
    // The type must stay within 0 to 4, since type 5 would already be the burst pair. Callers loop
    // up to the combo type or take the type modulo 5.
    CSGLeaf* pLeaf =
        a_pHud ? KReferenceOfKind<CSGLeaf>(a_pHud->m_aPairs[eTipsPairReward + a_uType].m_pNode, CSGLeaf::c_uIdent)
               : nullptr;
    if (pLeaf)
    {
        pLeaf->m_ui32Flags = a_bShow ? pLeaf->m_ui32Flags & ~uint32_t(CSGLeaf::eFlagHidden)
                                     : pLeaf->m_ui32Flags | CSGLeaf::eFlagHidden;
    }
}

void R5TipsEnable(IKNode2d* a_pNode, bool a_bOn)
{
    if (a_pNode)
    {
        if (a_bOn)
        {
            a_pNode->Enable();
        }
        else
        {
            a_pNode->Disable();
        }
    }
}

void R5TipsFrame(CKFlashAnimation* a_pAnimation, uint32_t a_uFrame)
{
    // The running tip asks for its frames at each update, so the index is written only when it
    // changes.
    if (a_pAnimation && a_pAnimation->GetAnimationCurrentFrameIndex() != a_uFrame)
    {
        a_pAnimation->SetAnimationCurrentFrameIndex(a_uFrame, true);
    }
}

bool R5TipsCinematicPlays()
{
    CKSrvCinematic* pCinematics = g_pYellowPages ? g_pYellowPages->GetServiceCinematic() : nullptr;
    unsigned uCount = 0;
    CKCinematicScene** ppScenes = pCinematics ? pCinematics->GetSceneList(uCount) : nullptr;
    for (unsigned u = 0; ppScenes && u < uCount; ++u)
    {
        if (ppScenes[u] && ppScenes[u]->IsPlaying())
        {
            return true;
        }
    }
    return false;
}

// Outside the view when beyond any of the five planes after the near one;
// without a camera the marker counts as seen.
bool R5TipsVisible(CVector3 const& a_vPosition)
{
    CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    if (!pCamera)
    {
        return true;
    }
    for (unsigned u = CKSrvCamera::eViewPlaneFar; u < CKSrvCamera::eNbViewPlanes; ++u)
    {
        CKSrvCamera::SViewPlane const& r = pCamera->m_aViewPlanes[u];
        float const d = r.m_vNormal.x * a_vPosition.x + r.m_vNormal.y * a_vPosition.y +
                        r.m_vNormal.z * a_vPosition.z + r.m_fW;
        // A positive distance lies outside the plane. At 0.2 beyond a plane the marker still
        // counts as seen, at 0.4 it does not.
        if (d > c_fTipsOutside)
        {
            return false;
        }
    }
    return true;
}

// The squared distance and the height between two points.
struct SR5TipsGap
{
    float m_fDistance2;
    float m_fHeight;
};
SR5TipsGap R5TipsGap(CVector3 const& a_vA, CVector3 const& a_vB)
{
    float const dx = a_vA.x - a_vB.x;
    float const dy = a_vA.y - a_vB.y;
    float const dz = a_vA.z - a_vB.z;
    // The height is tested on its own as well as inside the distance. A gap of (3, 4, 0) gives 25
    // and 4: well within the start distance, yet refused because 4 is not below the start height.
    return {dx * dx + dy * dy + dz * dz, std::fabs(dy)};
}

// The enemy's own position; a hook that is no enemy stands nowhere near.
bool R5TipsEnemyPosition(IKHook* a_pHook, CVector3& a_rOut)
{
    IKHkEnemy const* pEnemy = KReferenceOfKind<IKHkEnemy>(a_pHook, IKHkEnemy::c_uIdent);
    if (!pEnemy)
    {
        return false;
    }
    a_rOut = pEnemy->m_vPosition;
    return true;
}
}  // namespace

// ---- Questions ----

float CKR5GameManager::TipsBonusNow() const
{
    IKTime const* pTime = g_pTimeManager ? g_pTimeManager->GetTime() : nullptr;
    return pTime ? pTime->GetTotal(IKTime::eGame) : 0.0f;
}

IKR5TipsBonusEnemy* CKR5GameManager::TipsBonusEnemy() const
{
    // Null both when no tip runs and when the marked hook lacks the interface;
    // TipsBonusRunningUpdate stops the tip in the second case.
    return dynamic_cast<IKR5TipsBonusEnemy*>(m_pTipsBonusEnemy);
}

bool CKR5GameManager::ExtIsTipsBonusSnibbet() const
{
    // The row alone is not enough, because it keeps its last value after a tip has ended.
    return m_pTipsBonusEnemy && m_u8TipsBonusRow == 7;
}

bool CKR5GameManager::TipsBonusIsHeroAvailable(IKHkHero const* a_pHero) const
{
    if (!a_pHero || a_pHero->ExtGetExternController())
    {
        return false;
    }
    IKR5TipsBonusHero const* pQuestions = R5TipsHeroQuestions(a_pHero);
    // The leader, a hero tracking the leader, or one not reported as lost counts as following. A
    // hero without the questions interface cannot report being lost, so it passes too.
    bool const bFollows = a_pHero->ExtIsTrackingLeader() || a_pHero->ExtIsLeader() ||
                          !(pQuestions && pQuestions->ExtIsTrackerLost());
    return bFollows && !a_pHero->ExtIsUnderCombo();
}

// Returns the first enemy of the group's list that passes all tests, not the nearest one. It reads
// m_u8TipsBonusRow, so the row must be set before the call.
IKHook* CKR5GameManager::TipsBonusFindBestEnemy()
{
    IKGrpEnemy* pEnemies = KReferenceOfKind<IKGrpEnemy>(m_apLevelObjects[0], IKGrpEnemy::c_uIdent);
    if (!pEnemies)
    {
        return nullptr;
    }
    CVector3 const vLeader = GetLeaderPosition();
    for (IKHook* pHook = pEnemies->m_pFirstHook; pHook; pHook = pHook->m_pNext)
    {
        if (pHook->IsKindOfClass(c_uJetPackEnemyIdent))
        {
            continue;
        }
        CSGLeaf const* pLeaf = KReferenceOfKind<CSGLeaf>(pHook->GetSceneLeafObject(), CSGLeaf::c_uIdent);
        IKR5TipsBonusEnemy const* q = dynamic_cast<IKR5TipsBonusEnemy const*>(pHook);
        // The leaf must carry the current render frame number, so an enemy that was not drawn this
        // frame is passed over, as is one that has already lost hits.
        if (!pLeaf || pLeaf->m_ui16LastRenderFrame != g_ui16ThisRenderFrame || !q || !q->ExtHasFullHitCount())
        {
            continue;
        }
        uint8_t const u8State = q->ExtGetState();
        // An enemy that is asleep, stoned, held or in flight is already partway into a tip's hits
        // or out of reach of them.
        if (q->ExtIsInSleepState() || q->ExtIsInStoneState() || u8State == c_u8EnemyTaken ||
            u8State == c_u8EnemyThrownToHero || u8State == c_u8EnemyThrown)
        {
            continue;
        }
        // Only row 7, the bite, refuses an enemy with a shield.
        if (m_u8TipsBonusRow == 7 && q->ExtHaveAShield())
        {
            continue;
        }
        CVector3 vEnemy;
        if (!R5TipsEnemyPosition(pHook, vEnemy))
        {
            continue;
        }
        SR5TipsGap const g = R5TipsGap(vEnemy, vLeader);
        if (g.m_fDistance2 < c_fTipsStartDistance2 && g.m_fHeight < c_fTipsStartHeight)
        {
            return pHook;
        }
    }
    return nullptr;
}

// Judges one hit from the present state of heroes, enemy and request bits; it remembers no earlier
// result. Wrong hero is kept apart from not done because the HUD shows it differently and hides
// the combination hint.
uint8_t CKR5GameManager::TipsBonusEvaluate(uint8_t a_u8Hit) const
{
    uint8_t const u8Row = m_u8TipsBonusRow;
    IKR5TipsBonusEnemy const* q = TipsBonusEnemy();
    // The row is tested first because R5TipsCount indexes the table with it.
    if (u8Row >= c_u8TipsBonusRows || a_u8Hit >= R5TipsCount(u8Row) || !q)
    {
        return c_u8TipsHitNotDone;
    }
    // The 1 skips the count byte at the start of the row.
    uint8_t const u8Kind = sg_uiR5TipsBonusHitsList[u8Row][1 + a_u8Hit];
    IKGrpHero const* pHeroes = GetHeroGroup();
    IKHkHero const* pElected = pHeroes ? pHeroes->ExtGetHero(m_u8TipsBonusHero) : nullptr;
    IKHkHero const* pLeader = GetFirstLeader();
    if (u8Row >= 8)
    {
        // The potion-combo tips: each hit is the leader's combo of the row.
        IKR5TipsBonusHero const* pCombo = R5TipsHeroQuestions(pLeader);
        // Row 9, for example, asks whether the leader is under combo 1.
        return pCombo && pCombo->ExtIsUnderSpecificCombo(uint8_t(u8Row - 8)) ? c_u8TipsHitDone : c_u8TipsHitNotDone;
    }
    bool const bLeads = pElected && pLeader && pElected->ExtGetIndex() == pLeader->ExtGetIndex();
    // In rows 3 and 6 the lead changes hands partway, so these rows skip the wrong hero test and
    // each kind checks bLeads for itself.
    bool const bTwoHeroes = u8Row == 3 || u8Row == 6;
    if (!bTwoHeroes && !bLeads)
    {
        return c_u8TipsHitWrongHero;
    }
    IKR5LevelPotion const* pPotion = GetLevelPotion();
    bool const bPotion = pPotion && pPotion->IsPotionActive();
    // An active potion stands in for fury; otherwise the level must be 1 to 3.
    auto const Fury = [bPotion](IKHkHero const* a_pHero) {
        IKR5TipsBonusHero const* p = R5TipsHeroQuestions(a_pHero);
        uint8_t const u8Level = p ? p->ExtGetFuryLevel() : 0;
        return bPotion || (u8Level >= 1 && u8Level <= 3);
    };
    // Fury gates the whole row and not just its kind 6 hit: once it runs out, each hit of the row
    // reads as not done. Rows 4 and 5 ask the elected hero, row 6 whoever leads, since the lead
    // changes during it.
    if (((u8Row == 4 || u8Row == 5) && !Fury(pElected)) || (u8Row == 6 && !Fury(pLeader)))
    {
        return c_u8TipsHitNotDone;
    }
    // With the potion active, an enemy counts as stoned whatever its own state.
    bool const bStoned = q->ExtIsInStoneState() || bPotion;
    uint8_t const u8State = q->ExtGetState();
    bool const bJumping = pLeader && pLeader->ExtIsJumping() && !pLeader->ExtGetImpact();
    uint32_t const u32Flags = m_u32RequestFlags;
    auto const Flag = [u32Flags](unsigned a_uBit) { return (u32Flags & (1u << a_uBit)) != 0; };
    bool bDone = false;
    switch (u8Row)
    {
    // Kinds are read per row. Row 0 holds kinds 0 and 3, the jump and then the round bash of bit
    // 13, while kind 3 means a stoned enemy in rows 1 to 6.
    case 0: bDone = u8Kind == 0 ? bJumping : Flag(13); break;
    case 1:
    case 2:
    case 4:
    case 5:
        switch (u8Kind)
        {
        case 3: bDone = bStoned; break;
        case 2: bDone = u8State == c_u8EnemyTaken; break;
        case 1: bDone = Flag(15); break;
        case 0: bDone = Flag(14); break;
        default: bDone = true; break;  // kind 6: the fury asked above
        }
        break;
    case 3:
    case 6:
        switch (u8Kind)
        {
        // Row 3 traced: the elected hero leads while the enemy is stoned and taken (kinds 3 and
        // 2). Then the other hero must lead while the enemy is thrown, that leader jumps, and the
        // enemy is struck (kinds 4, 0 and 1).
        case 3: bDone = bLeads && bStoned; break;
        case 2: bDone = bLeads && u8State == c_u8EnemyTaken; break;
        case 4: bDone = !bLeads && u8State == c_u8EnemyThrown; break;
        case 0: bDone = !bLeads && bJumping && (u8State == c_u8EnemyTaken || u8State == c_u8EnemyThrown); break;
        // The smash of bit 16 counts in row 3 only; row 6 takes nothing but the hammer crash of
        // bit 14.
        case 1: bDone = !bLeads && (Flag(14) || (u8Row == 3 && Flag(16))); break;
        default: bDone = bLeads; break;  // kind 6
        }
        break;
    default: bDone = Flag(17); break;  // row 7: the dog's bite
    }
    return bDone ? c_u8TipsHitDone : c_u8TipsHitNotDone;
}

// ---- Life ----

void CKR5GameManager::TipsBonusStart()
{
    // A running tip is left alone. Otherwise the never time makes the next update draw a fresh
    // delay if the zone allows tips.
    if (!m_pTipsBonusEnemy)
    {
        m_fTipsBonusNextTime = c_fNeverTime;
    }
}

// The shared end of a tip. A passed tip comes through here as well, after TipsBonusPass, so the
// failure callback and TipsBonusHideFailed also follow a success.
void CKR5GameManager::TipsBonusStop()
{
    R5TipsHud()->OnFailureBonusTip();
    // The mark has to come off before the pointer is cleared, because TipsBonusEnemy reads that
    // pointer.
    if (IKR5TipsBonusEnemy* pEnemy = TipsBonusEnemy())
    {
        pEnemy->ExtSetTipsBonused(false);
    }
    m_pTipsBonusEnemy = nullptr;
    m_fTipsBonusNextTime = c_fNeverTime;
    if (m_pFlashInGame)
    {
        m_pFlashInGame->TipsBonusHideFailed();
    }
}

// Announces the success and leaves the reward to the next update. It does not end the tip: the
// enemy stays marked until the caller runs TipsBonusStop.
void CKR5GameManager::TipsBonusPass()
{
    bCCCTipSuccess = true;
    if (CKR5FlashInGame* pHud = m_pFlashInGame)
    {
        pHud->TipsBonusHidePassed();
        pHud->TipsBonusPlaySoundPassed();
        IKSerializable const* pIcon = pHud->m_aPairs[eTipsPairReward + (m_u8TipsBonusType % 5)].m_pNode;
        for (uint32_t i = 0; pIcon && i < pHud->m_uHotSpotDecorationCount; ++i)
        {
            CKR5FlashInterface::SHotSpotDecoration& r = pHud->m_aHotSpotDecorations[i];
            // Both sides are compared as IKSerializable pointers, since converting to a base class
            // can change the address.
            if (static_cast<IKSerializable const*>(r.m_pNode) == pIcon)
            {
                // Only the targets move to the peak values; the current speed and scale are not
                // set here.
                r.m_oSpeed.m_fTarget = r.m_fPeakSpeed;
                r.m_oScale.m_fTarget = r.m_fPeakScale;
            }
        }
    }
    R5TipsHud()->OnSuccessBonusTip();
}

void CKR5GameManager::TipsBonusSucceeded()
{
    TipsBonusPass();
    TipsBonusStop();
}

void CKR5GameManager::ExtTipsBonusedEnemyIsDead(IKHook const* a_pHook)
{
    // Only the tip's own enemy ends it.
    if (!a_pHook || a_pHook != m_pTipsBonusEnemy)
    {
        return;
    }
    uint8_t const u8Row = m_u8TipsBonusRow;
    // These four rows end with a hit that the hammer crash completes, and that blow may be the one
    // that kills. The last hit, index 3 in the four hits of row 5, is therefore judged once more
    // before TipsBonusStop clears the enemy.
    if ((u8Row == 2 || u8Row == 3 || u8Row == 5 || u8Row == 6) &&
        TipsBonusEvaluate(uint8_t(R5TipsCount(u8Row) - 1)) == c_u8TipsHitDone)
    {
        TipsBonusPass();
    }
    TipsBonusStop();
}

// ---- The InGame update ----

void CKR5GameManager::TipsBonusUpdate()
{
    IKGrpEnemy* pEnemies = KReferenceOfKind<IKGrpEnemy>(m_apLevelObjects[0], IKGrpEnemy::c_uIdent);
    IKGrpHero* pHeroes = GetHeroGroup();
    // Until all of these exist nothing is scheduled, rewarded or drawn, and a pending success flag
    // waits.
    if (!m_pLevelPotionGroup || !pEnemies || !pHeroes || !pHeroes->ExtGetLeadersList())
    {
        return;
    }
    float const fNow = TipsBonusNow();
    SFZBonusTipsConfig oConfig;
    // If the group does not offer the configuration, oConfig stays as constructed.
    if (IKR5TipsBonusConfig const* pConfig = dynamic_cast<IKR5TipsBonusConfig const*>(pEnemies))
    {
        pConfig->ComputeCurrentBonusTipsConfig(oConfig);
    }
    // The delay is drawn once and kept until a start attempt or a stop puts the never time back.
    if (m_fTipsBonusNextTime == c_fNeverTime && oConfig.m_pZone && oConfig.m_fMaxDelay != 0.0f)
    {
        float const fMin = oConfig.m_fMinDelay;
        // With delays of 10 and 30, a random value of 0 gives now + 10, 0xFFFF gives now + 30 and
        // 0x8000 about now + 20.
        m_fTipsBonusNextTime = fNow + fMin + (oConfig.m_fMaxDelay - fMin) * (float(KRand() & 0xFFFF) / 65535.0f);
    }
    CKR5FlashInGame* pHud = m_pFlashInGame;
    if ((m_u32RequestFlags & R5GMFlag::c_u32TipsParticleRequest) && pHud)
    {
        pHud->FireBurst(eTipsPairBurst);
    }
    if ((m_u32RequestFlags & R5GMFlag::c_u32TipsRewardRequest) || bCCCTipSuccess)
    {
        // Cleared before paying, so one success pays once.
        bCCCTipSuccess = false;
        // The combo type gets nothing here; the test also guards the index into
        // sg_uiR5TipsBonusBonusType.
        if (m_u8TipsBonusType < c_u8TipsBonusComboType)
        {
            CKR5GameStructure* pStructure = GetR5GameStructure();
            if (m_u8TipsBonusType == 0 && pStructure)
            {
                uint64_t const u64Max = uint64_t(KR5HostHeartCount()) * 4;
                for (unsigned u = 0; u < c_uHealthRewardSteps; ++u)
                {
                    // The sum is made in 64 bits so it cannot wrap before the cap. With 10 hearts
                    // the cap is 40: health 36 becomes 40 on the first step and stays there for
                    // the other thirteen.
                    uint64_t const u64Health = uint64_t(pStructure->m_uPlayerHealth) + 4;
                    pStructure->m_uPlayerHealth = uint32_t(u64Health < u64Max ? u64Health : u64Max);
                }
            }
            if (CKGrpBonus* pBonuses = CKGrpBonus::GetGameBonusGroup())
            {
                pBonuses->TakeFakeBonus(sg_uiR5TipsBonusBonusType[m_u8TipsBonusType], GetFirstLeader(), true, true,
                                        true);
            }
        }
    }
    if (!m_pTipsBonusEnemy)
    {
        if (fNow >= m_fTipsBonusNextTime)
        {
            TipsBonusTryStart(oConfig);
            // Returning here matters: the idle code below would hide the icons a successful start
            // has just shown.
            return;
        }
        IKNode2d* apIcons[3] = {R5TipsNode2d(pHud, eTipsPairHero), R5TipsNode2d(pHud, eTipsPairHero + 1),
                                R5TipsNode2d(pHud, eTipsPairCombo)};
        // The three icons are handled together or not at all.
        if (apIcons[0] && apIcons[1] && apIcons[2])
        {
            for (IKNode2d* pIcon : apIcons)
            {
                pIcon->Disable();
            }
        }
        for (uint32_t u = 0; u <= c_u8TipsBonusComboType; ++u)
        {
            R5TipsShowReward(pHud, u, false);
        }
        // After all rewards are hidden, the one just won is shown again for as long as the HUD
        // holds its passed flag.
        if (pHud && (pHud->m_ui32Flags & CKR5FlashInGame::eFlagTipsPassedUnacknowledged))
        {
            R5TipsShowReward(pHud, m_u8TipsBonusType % 5, true);
        }
        return;
    }
    TipsBonusRunningUpdate();
}

void CKR5GameManager::TipsBonusTryStart(SFZBonusTipsConfig const& a_rConfig)
{
    // A refused start gives up this moment entirely: the next update draws a new delay instead of
    // trying again at once.
    if (!TipsBonusStartTip(a_rConfig))
    {
        m_pTipsBonusEnemy = nullptr;
        m_fTipsBonusNextTime = c_fNeverTime;
    }
}

// Checks the zone, draws type, hero and row, then looks for an enemy. Before the last refusal only
// m_u8TipsBonusRow is written; the enemy mark, the HUD and the callback come after it. On false,
// TipsBonusTryStart resets the schedule.
bool CKR5GameManager::TipsBonusStartTip(SFZBonusTipsConfig const& a_rConfig)
{
    SFZBonusTipsConfig const& c = a_rConfig;
    if (!c.m_pZone || c.m_fMaxDelay == 0.0f || c.m_pZone->GetTotalNbOfEnemyAccessor(0) < int(c.m_u8MinEnemies))
    {
        return false;
    }
    CVideoManager const* pVideos = g_pYellowPages ? g_pYellowPages->GetVideoManager() : nullptr;
    if (R5TipsCinematicPlays() || (pVideos && pVideos->GetNbRunningVideos() != 0))
    {
        return false;
    }
    IKR5LevelPotion const* pPotion = GetLevelPotion();
    bool const bPotion = pPotion && pPotion->IsPotionActive();
    uint8_t au8Scratch[8] = {};
    // Reward type 3 cannot be drawn while the potion is active.
    uint8_t const au8TypeExclusion[4] = {0, 0, 0, uint8_t(bPotion ? 0xFF : 0)};
    uint8_t const u8Type = TipsBonusGetElected(c.m_au8RewardWeights, au8Scratch, 4, au8TypeExclusion);
    if (u8Type == 255)
    {
        return false;
    }
    IKGrpHero const* pHeroes = GetHeroGroup();
    uint8_t const au8HeroWeights[2] = {1, 1};
    uint8_t au8HeroExclusion[2] = {0, 0};
    for (uint8_t u = 0; u < 2; ++u)
    {
        // Hero 1 is also ruled out when reward type 3 was drawn, even if available.
        if (!TipsBonusIsHeroAvailable(pHeroes ? pHeroes->ExtGetHero(u) : nullptr) || (u == 1 && u8Type == 3))
        {
            au8HeroExclusion[u] = 0xFF;
        }
    }
    uint8_t const u8Hero = TipsBonusGetElected(au8HeroWeights, au8Scratch, 2, au8HeroExclusion);
    // 255 means neither hero could be drawn. An active potion refuses the tip as well, whatever
    // was drawn.
    if (u8Hero == 255 || bPotion)
    {
        return false;
    }
    // The two-hero rows need both heroes.
    uint8_t au8RowExclusion[8] = {};
    // Any exclusion counts, including that of hero 1 under reward type 3, so this reward never
    // comes with a two-hero row.
    if (au8HeroExclusion[0] || au8HeroExclusion[1])
    {
        au8RowExclusion[3] = au8RowExclusion[6] = 0xFF;
    }
    // Only rows 0 to 7 take part, so the combo rows from 8 up are never drawn, and the eight
    // scratch bytes are just enough.
    uint8_t u8Row = TipsBonusGetElected(c.m_au8TipWeights, au8Scratch, 8, au8RowExclusion);
    if (u8Row == 255)
    {
        return false;
    }
    // Set before the search because TipsBonusFindBestEnemy reads it for the shield test.
    m_u8TipsBonusRow = u8Row;
    IKHook* pHook = TipsBonusFindBestEnemy();
    IKR5TipsBonusEnemy* pEnemy = dynamic_cast<IKR5TipsBonusEnemy*>(pHook);
    if (!pEnemy)
    {
        return false;
    }
    // An enemy that cannot be stunned gets row 0, whose jump and round bash do not test the stone
    // state, provided the zone gives that row a weight. The local row and the member change
    // together, since the HUD setup uses the local one.
    if (!pEnemy->ExtIsStunable())
    {
        if (c.m_au8TipWeights[0] == 0)
        {
            return false;
        }
        u8Row = m_u8TipsBonusRow = 0;
    }
    m_pTipsBonusEnemy = pHook;
    m_u8TipsBonusHero = u8Hero;
    m_u8TipsBonusType = u8Type;
    pEnemy->ExtSetTipsBonused(true);
    CKR5FlashInGame* pHud = m_pFlashInGame;
    uint8_t const u8Count = R5TipsCount(u8Row);
    if (pHud)
    {
        pHud->TipsBonusShow();
        pHud->TipsBonusPlaySoundStart();
        R5TipsFrame(pHud->GetTipsBonusComboAnim(), 0);
        for (uint8_t i = u8Count; i-- > 0;)
        {
            CKFlashText* pText = pHud->GetTipsBonusHitText(i);
            uint8_t const u8Kind = sg_uiR5TipsBonusHitsList[u8Row][1 + i];
            // The text depends on the kind alone, so hits of the same kind in different rows share
            // it.
            int32_t const i32Id = int32_t(m_auTipsBonusHitTextIds[u8Kind]);
            if (pText && pText->m_i32TextId != i32Id)
            {
                pText->SetTextId(i32Id);
            }
        }
        // Slots beyond the row's hits go to frame 0: row 0 has two hits, so slots 2 to 5 are
        // reset.
        for (unsigned i = u8Count; i < c_uHitAnimations; ++i)
        {
            R5TipsFrame(pHud->GetTipsBonusHitState(i), 0);
        }
        IKNode2d* apIcons[3] = {R5TipsNode2d(pHud, eTipsPairHero), R5TipsNode2d(pHud, eTipsPairHero + 1),
                                R5TipsNode2d(pHud, eTipsPairCombo)};
        if (apIcons[0] && apIcons[1] && apIcons[2])
        {
            R5TipsEnable(apIcons[0], u8Hero == 0);
            R5TipsEnable(apIcons[1], u8Hero == 1);
            apIcons[2]->Disable();
        }
    }
    m_oTipsBonusIconPulse = {1.0f, 2.0f, 0.5f};
    if (pHud)
    {
        R5TipsFrame(pHud->GetTipsBonusHitSwitch(), 0);
        R5TipsEnable(R5TipsNode2d(pHud, eTipsPairArrow), false);
        for (uint32_t u = 0; u <= c_u8TipsBonusComboType; ++u)
        {
            R5TipsShowReward(pHud, u, u == u8Type);
        }
    }
    // The enemy starts out as seen. If it is off screen at the first running update, that counts
    // as just lost and starts the arrow's delay.
    m_u32RequestFlags |= R5GMFlag::c_u32TipsEnemyWasVisible | R5GMFlag::c_u32TipsEnemyVisible;
    m_u8TipsBonusProgress = 0;
    m_fTipsBonusArrowTime = c_fNeverTime;
    R5TipsHud()->OnNewBonusTip(u8Row, u8Hero, u8Type);
    return true;
}

// One frame of the tip: icon pulse, visibility, hits, arrow and hint, and only then the tests that
// can end it. The HUD is therefore brought up to date even on the frame that ends the tip.
void CKR5GameManager::TipsBonusRunningUpdate()
{
    IKR5TipsBonusEnemy* pEnemy = TipsBonusEnemy();
    uint8_t const u8Row = m_u8TipsBonusRow;
    if (!pEnemy || u8Row >= 8)
    {
        TipsBonusStop();  // no combo tip is ever started; an enemy without its questions cannot be followed
        return;
    }
    CKR5FlashInGame* pHud = m_pFlashInGame;
    IKGrpHero const* pHeroes = GetHeroGroup();
    IKHkHero const* pElected = pHeroes ? pHeroes->ExtGetHero(m_u8TipsBonusHero) : nullptr;
    IKHkHero const* pLeader = GetFirstLeader();
    float const fNow = TipsBonusNow();
    IKTime const* pTime = g_pTimeManager ? g_pTimeManager->GetTime() : nullptr;
    float const fDt = pTime ? pTime->GetDelta(IKTime::eGame) : 0.0f;

    // The mask keeps the index on pair 27 or 28.
    if (IKNode2d* pIcon = R5TipsNode2d(pHud, eTipsPairHero + (m_u8TipsBonusHero & 1u)))
    {
        float const fValue = m_oTipsBonusIconPulse.UpdateCurrentValue(fDt);
        // The pulse turns round at each end. The exact compares rely on UpdateCurrentValue landing
        // on its target value.
        if (fValue == 0.5f)
        {
            m_oTipsBonusIconPulse.m_fTarget = 1.0f;
        }
        else if (fValue == 1.0f)
        {
            m_oTipsBonusIconPulse.m_fTarget = 0.5f;
        }
        pIcon->m_vScale = CVector2{fValue, fValue};
        pIcon->Enable();
    }

    // Read before the bits are rewritten below, so it still holds the last frame's result.
    bool const bWasVisible = (m_u32RequestFlags & R5GMFlag::c_u32TipsEnemyVisible) != 0;
    CVector3 vMarker;
    pEnemy->ExtComputeTipsBonusFxPos(vMarker);
    bool const bVisible = R5TipsVisible(vMarker);
    // Only the two visibility bits are replaced; the rest of the request word, with the action
    // bits, is kept.
    m_u32RequestFlags = (m_u32RequestFlags & ~(R5GMFlag::c_u32TipsEnemyWasVisible | R5GMFlag::c_u32TipsEnemyVisible)) |
                        (bWasVisible ? R5GMFlag::c_u32TipsEnemyWasVisible : 0u) |
                        (bVisible ? R5GMFlag::c_u32TipsEnemyVisible : 0u);
    if (!bWasVisible && bVisible)
    {
        m_fTipsBonusArrowTime = c_fNeverTime;
    }
    else if (bWasVisible && !bVisible)
    {
        // Set only on the frame the enemy leaves the view: lost at 12.0, the arrow shows from 13.0
        // until the enemy is seen again and the time returns to never.
        m_fTipsBonusArrowTime = fNow + c_fTipsArrowDelay;
    }

    // From the last hit to the first: each animation shows its result, and
    // the current hit is the first done-to-not-done step met.
    uint8_t const u8Count = R5TipsCount(u8Row);
    uint8_t u8Next = 0;  // the result of hit i + 1
    uint8_t u8Last = 0;
    bool bHideHint = false;
    bool bCurrent = false;
    for (uint8_t i = u8Count; i-- > 0;)
    {
        uint8_t const u8Result = TipsBonusEvaluate(i);
        if (i + 1u == u8Count)
        {
            u8Last = u8Result;
        }
        bHideHint = bHideHint || u8Result == c_u8TipsHitWrongHero;
        R5TipsFrame(pHud ? pHud->GetTipsBonusHitState(i) : nullptr, u8Result == c_u8TipsHitWrongHero ? 0 : 2);
        uint8_t u8CurrentHit = 255;
        // Row 1 with done, done, not done: at i = 1 the hit is done and the next is not, so hit 2
        // is current. The test on i + 1 keeps the starting value of u8Next from being taken for a
        // result.
        if (!bCurrent && i + 1u < u8Count && u8Next == c_u8TipsHitNotDone && u8Result == c_u8TipsHitDone)
        {
            u8CurrentHit = uint8_t(i + 1);
        }
        else if (!bCurrent && i == 0 && u8Result == c_u8TipsHitNotDone)
        {
            // The first hit is current only when no later step was met. If neither case applies,
            // m_u8TipsBonusProgress keeps its earlier value.
            u8CurrentHit = 0;
        }
        if (u8CurrentHit != 255)
        {
            bCurrent = true;
            // Frame 3 replaces the frame 2 this hit already got; the walk goes down, so no later
            // pass overwrites it.
            R5TipsFrame(pHud ? pHud->GetTipsBonusHitState(u8CurrentHit) : nullptr, 3);
            m_u8TipsBonusProgress = u8CurrentHit;
            R5TipsHud()->OnUpdateCurrentBonusTip(u8CurrentHit);
        }
        u8Next = u8Result;
    }

    bool const bTwoHeroes = u8Row == 3 || u8Row == 6;
    // Covers the hits up to and including the throw, kind 4: index 2 in row 3, index 3 in row 6,
    // which has the fury hit in front.
    if (bTwoHeroes && m_u8TipsBonusProgress < (u8Row == 3 ? 3 : 4))
    {
        IKR5TipsBonusHero const* pElectedQuestions = R5TipsHeroQuestions(pElected);
        bool const bSmashing = pElectedQuestions && pElectedQuestions->ExtIsSmashPowerHammering();
        // Up to the throw the elected hero should lead. If another does, the hint is taken back,
        // except while the enemy is in flight or the elected hero is in his smash.
        if (pLeader != pElected && pEnemy->ExtGetState() != c_u8EnemyThrown && !bSmashing)
        {
            R5TipsFrame(pHud ? pHud->GetTipsBonusHitState(m_u8TipsBonusProgress) : nullptr, 2);
            bHideHint = true;
        }
    }

    bool const bArrow = fNow >= m_fTipsBonusArrowTime;
    // The arrow and the reward icon take turns: one is shown exactly when the other is hidden.
    R5TipsEnable(R5TipsNode2d(pHud, eTipsPairArrow), bArrow);
    R5TipsShowReward(pHud, m_u8TipsBonusType % 5, !bArrow);

    if (pHud)
    {
        if (bHideHint)
        {
            pHud->TipsBonusHideCombination();
            R5TipsFrame(pHud->GetTipsBonusHitSwitch(), 3);
        }
        else
        {
            pHud->TipsBonusShowCombination();
        }
    }

    CVector3 vEnemy;
    // An enemy without a position gets the never value for both gaps, which fails the range test
    // below and stops the tip.
    SR5TipsGap const g = R5TipsEnemyPosition(m_pTipsBonusEnemy, vEnemy) ? R5TipsGap(vEnemy, GetLeaderPosition())
                                                                         : SR5TipsGap{c_fNeverTime, c_fNeverTime};
    if (g.m_fDistance2 > c_fTipsStopDistance2 || g.m_fHeight > c_fTipsStopHeight)
    {
        TipsBonusStop();
        return;
    }
    // A two-hero tip ends as soon as either hero is unavailable, any other tip only when the
    // elected one is. A null elected hero counts as unavailable.
    if ((bTwoHeroes && !(TipsBonusIsHeroAvailable(pHeroes ? pHeroes->ExtGetHero(0) : nullptr) &&
                         TipsBonusIsHeroAvailable(pHeroes ? pHeroes->ExtGetHero(1) : nullptr))) ||
        !TipsBonusIsHeroAvailable(pElected))
    {
        TipsBonusStop();
        return;
    }
    // Only the last hit decides success. It comes after the range and hero tests, so a tip that
    // breaks one of them on the same frame fails.
    if (u8Last == c_u8TipsHitDone)
    {
        TipsBonusSucceeded();
    }
}
