// Test kit of the running tips bonus: heroes and enemies that answer its
// questions as the test sets them, an enemy group that gives a fight-zone
// configuration, a zone holding a given number of enemies, and the HUD's
// tips-bonus elements (reward icons, arrow, hero icons, hit animations and
// texts) on the HUD kit's manager. Tests and benchmarks only.
#pragma once

#include <deque>
#include <vector>

#include "Commun/K/KBonus/CKGrpBonusPool.h"
#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5GameManager/IKR5TipsBonus.h"
#include "Corlan2/K/KR5GameManager/KTestR5FlashUI.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "K/KModules/KGL/2d/Maestro/FlashObject/CKFlashText.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KServices/KServiceCamera/CKSrvCameraService.h"

namespace r5tips
{
class CTipsHero : public khero::CTestHero, public IKR5TipsBonusHero
{
public:
    bool ExtIsTrackerLost() const override { return m_bTrackerLost; }
    bool ExtIsSmashPowerHammering() const override { return m_bSmashing; }
    bool ExtIsUnderSpecificCombo(uint8_t a_u8Combo) const override { return a_u8Combo == m_u8Combo; }
    uint8_t ExtGetFuryLevel() const override { return m_u8Fury; }
    bool ExtIsUnderCombo() const override { return m_bUnderCombo; }
    bool m_bTrackerLost = false;
    bool m_bSmashing = false;
    bool m_bUnderCombo = false;
    uint8_t m_u8Combo = 255;
    uint8_t m_u8Fury = 0;
};

class CTipsEnemy : public TKTestClass<2, 1961, IKHkEnemy>, public IKR5TipsBonusEnemy
{
public:
    bool ExtIsStunable() const override { return m_bStunable; }
    bool ExtIsInStoneState() const override { return m_bStoned; }
    bool ExtIsInSleepState() const override { return m_bAsleep; }
    bool ExtHaveAShield() const override { return m_bShield; }
    void ExtComputeTipsBonusFxPos(CVector3& a_rOut) override { a_rOut = {m_vPosition.x, 1.2f, m_vPosition.z}; }
    void ExtSetTipsBonused(bool a_bOn) override { m_Marks.push_back(a_bOn); }
    uint8_t ExtGetState() const override { return m_u8State; }
    bool ExtHasFullHitCount() const override { return m_bFullHits; }
    bool m_bStunable = true;
    bool m_bStoned = false;
    bool m_bAsleep = false;
    bool m_bShield = false;
    bool m_bFullHits = true;
    uint8_t m_u8State = 1;
    std::vector<bool> m_Marks;  // every ExtSetTipsBonused
};

// A jet-pack enemy: never chosen.
class CTipsJetPack : public TKTestClass<2, 167, CTipsEnemy>
{
};

// The enemy group of the common enemy tests, with the test's tips
// configuration.
class CTipsEnemyGroup : public kenemy::CTestGrpEnemy, public IKR5TipsBonusConfig
{
public:
    void ComputeCurrentBonusTipsConfig(SFZBonusTipsConfig& a_rOut) const override { a_rOut = m_Config; }
    SFZBonusTipsConfig m_Config;
};

// A pool that records what it was given.
class CTipsPool : public CKGrpBonusPool
{
public:
    void ApplyEffect(IKHook* a_pHook) override { m_Caught.push_back(a_pHook); }
    std::vector<IKHook*> m_Caught;
};

// Corlan leading at the origin and Grummet beside him, two enemies 3 and
// 5 units away drawn in this render frame, a zone of two enemies whose
// configuration draws health tips of row 1 after 2 to 4 s, the HUD's
// tips-bonus elements, reward pools of the four kinds, and a camera whose
// view holds everything.
struct STips
{
    STips()
    {
        m_Group.m_apTable[0] = &m_Corlan;
        m_Group.m_apTable[1] = &m_Grummet;
        m_Grummet.m_u8HeroIndex = 1;
        m_apLeaders[0] = &m_Corlan;
        m_Group.m_ppLeaders = m_apLeaders;
        CNode* apHeroNodes[2] = {&m_aHeroNodes[0], &m_aHeroNodes[1]};
        int i = 0;
        for (CTipsHero* pHero : {&m_Corlan, &m_Grummet})
        {
            pHero->m_pHeroGroup = &m_Group;
            pHero->m_apRefs[1] = apHeroNodes[i++];
            pHero->m_u8LeaderIndex = 0;
        }
        m_aHeroNodes[1].WorldMatrix().pos = CVector3(1.0f, 0.0f, 0.0f);
        g_ui16ThisRenderFrame = 7;
        CTipsEnemy* apEnemies[2] = {&m_aEnemies[0], &m_aEnemies[1]};
        for (int e = 0; e < 2; ++e)
        {
            apEnemies[e]->m_apRefs[1] = &m_aEnemyNodes[e];
            m_aEnemyNodes[e].m_ui16LastRenderFrame = 7;
            apEnemies[e]->m_vPosition = CVector3(3.0f + 2.0f * float(e), 0.0f, 0.0f);
        }
        m_Enemies.m_pFirstHook = &m_aEnemies[0];
        m_aEnemies[0].m_pNext = &m_aEnemies[1];
        m_Squad.m_u8EntryCount = 1;
        m_Squad.m_aEntries[0].m_u8Alive = 2;
        m_Zone.m_pFirstChild = &m_Squad;
        SFZBonusTipsConfig& c = m_Enemies.m_Config;
        c.m_pZone = &m_Zone;
        c.m_fMinDelay = 2.0f;
        c.m_fMaxDelay = 4.0f;
        c.m_au8RewardWeights[0] = 1;
        c.m_au8TipWeights[1] = 1;
        c.m_u8MinEnemies = 2;
        CKR5GameManager& m = Manager();
        m.m_apLevelObjects[0] = &m_Enemies;
        m.m_apLevelObjects[1] = &m_Group;
        m.m_apLevelObjects[3] = &m_Bonuses;
        for (uint32_t u = 0; u < 7; ++u)
        {
            m.m_auTipsBonusHitTextIds[u] = 500 + u;
        }
        static uint32_t const au32Kinds[4] = {7, 5, 8, 1};
        IKBaseGroup** ppLink = &m_Bonuses.m_pFirstChild;
        for (int p = 0; p < 4; ++p)
        {
            m_aPools[p].m_u32BonusType = au32Kinds[p];
            *ppLink = &m_aPools[p];
            ppLink = &m_aPools[p].m_pNext;
        }
        // The HUD's elements.
        for (uint32_t u = 0; u < 5; ++u)
        {
            m_aRewardIcons[u].m_ui32Flags |= CSGLeaf::eFlagHidden;
            Hud().m_aPairs[20 + u].m_pNode = &m_aRewardIcons[u];
        }
        for (uint32_t u = 0; u < 4; ++u)
        {
            Hud().m_aPairs[26 + u].m_pNode = &m_aIcons[u];
        }
        char szName[64];
        for (unsigned n = 1; n <= 7; ++n)
        {
            std::snprintf(szName, sizeof szName, "/grInGameUI_TipBonus/grTipBonusUI_Hit%u/", n);
            m_W.Add(szName, m_W.m_K.AddAnimation(&m_W.m_K.m_Out, szName, 4));
            std::snprintf(szName, sizeof szName, "tip%u", n);
            CKFlashText& rText = m_Texts.emplace_back();
            m_W.Add(szName, &rText);
        }
        m_W.Add("/grInGameUI_TipBonus/grTipBonusUI_HitSwitch/",
                m_W.m_K.AddAnimation(&m_W.m_K.m_Out, "/grInGameUI_TipBonus/grTipBonusUI_HitSwitch/", 4));
        m_W.Add("/grInGameUI_TipBonus/grTipsBonusUI_ComboAnim/",
                m_W.m_K.AddAnimation(&m_W.m_K.m_Out, "/grInGameUI_TipBonus/grTipsBonusUI_ComboAnim/", 4));
        m_pSavedCamera = g_pYellowPages->GetServiceCamera();
        g_pYellowPages->SetServiceCamera(&m_Camera);
        bCCCTipSuccess = false;
        m.TipsBonusStart();
    }
    ~STips()
    {
        bCCCTipSuccess = false;
        g_pYellowPages->SetServiceCamera(m_pSavedCamera);
        CKR5GameManager& m = Manager();
        m.m_pTipsBonusEnemy = nullptr;
        m.m_apLevelObjects[0] = m.m_apLevelObjects[1] = m.m_apLevelObjects[3] = nullptr;
        for (auto& r : Hud().m_aPairs)
        {
            r.m_pNode = nullptr;
        }
        m_Group.m_ppLeaders = nullptr;
        m_Enemies.m_pFirstHook = nullptr;
        for (CTipsEnemy& r : m_aEnemies)
        {
            r.m_pNext = nullptr;
            r.m_apRefs[1] = nullptr;
        }
        m_Bonuses.m_pFirstChild = nullptr;
        for (CTipsPool& r : m_aPools)
        {
            r.m_pNext = nullptr;
        }
        m_Zone.m_pFirstChild = nullptr;
        for (CTipsHero* pHero : {&m_Corlan, &m_Grummet})
        {
            pHero->m_apRefs[1] = nullptr;
            pHero->Destroy();
        }
    }
    STips(STips const&) = delete;
    STips& operator=(STips const&) = delete;

    CKR5GameManager& Manager() { return m_W.m_K.m_Manager; }
    CKR5FlashInGame& Hud() { return m_W.m_Hud; }
    // One InGame update of the tips bonus: the update, then the reset.
    void Update(float a_fDt = 0.25f)
    {
        m_W.Step(a_fDt);
        Manager().TipsBonusUpdate();
        Manager().TipsBonusResetFlags();
    }
    // Straight to a start attempt at the next update.
    void StartNow()
    {
        Manager().m_fTipsBonusNextTime = 0.0f;
        Update();
    }
    void Lead(uint8_t a_u8Hero)
    {
        m_Corlan.m_u8LeaderIndex = m_Grummet.m_u8LeaderIndex = a_u8Hero;
        m_apLeaders[0] = a_u8Hero == 0 ? static_cast<IKHkHero*>(&m_Corlan) : &m_Grummet;
    }
    uint32_t HitFrame(unsigned a_uHit) { return r5fui::CR5FuiKit::Frame(Hud().GetTipsBonusHitState(a_uHit)); }
    bool RewardShown(unsigned a_uType) const { return !(m_aRewardIcons[a_uType].m_ui32Flags & CSGLeaf::eFlagHidden); }

    r5fui::SHud m_W;
    CTipsHero m_Corlan;
    CTipsHero m_Grummet;
    CNode m_aHeroNodes[2];
    IKHkHero* m_apLeaders[2] = {};
    khero::CTestHeroGroup m_Group;
    CTipsEnemy m_aEnemies[2];
    CNode m_aEnemyNodes[2];
    CTipsEnemyGroup m_Enemies;
    CKGrpSquad m_Squad;
    CKGrpFightZone m_Zone;
    CKGrpBonus m_Bonuses;
    CTipsPool m_aPools[4];
    CNode m_aRewardIcons[5];
    CText2d m_aIcons[4];  // arrow, hero 0, hero 1, combo
    std::deque<CKFlashText> m_Texts;
    CKSrvCameraService m_Camera;
    CKSrvCamera* m_pSavedCamera = nullptr;
};
}  // namespace r5tips
