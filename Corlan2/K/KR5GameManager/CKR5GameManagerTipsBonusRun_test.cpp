// The running tips bonus on the HUD kit's manager: its schedule, the start
// and its refusals, the enemy it picks, the evaluation of every row's hits,
// the frame of a running tip (current hit, arrow, distance, heroes), a pass
// with its reward one update later, the enemy's death, and the InGame
// update's order and boss health.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/IKR5BossLife.h"
#include "Corlan2/K/KR5GameManager/KTestR5TipsBonus.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"
#include "K/KCore/CKSrvCinematic.h"

namespace
{
using r5tips::CTipsEnemy;
using r5tips::STips;
using G = CKR5GameManager;
using VS = std::vector<std::string>;
constexpr float c_fNever = CKR5GameManager::c_fNeverTime;

// The calls of the log that begin with any of the prefixes, in order.
std::vector<std::string> Only(std::vector<std::string> const& a_Log, std::vector<std::string> const& a_Prefixes)
{
    std::vector<std::string> out;
    for (std::string const& s : a_Log)
    {
        for (std::string const& sPrefix : a_Prefixes)
        {
            if (s.compare(0, sPrefix.size(), sPrefix) == 0)
            {
                out.push_back(s);
                break;
            }
        }
    }
    return out;
}
std::vector<std::string> Only(std::vector<std::string> const& a_Log, char const* a_szPrefix)
{
    return Only(a_Log, std::vector<std::string>{a_szPrefix});
}

// No zone or a maximum delay of 0 never schedules; otherwise the next
// attempt falls at now + min + (max - min) r / 65535.
TEST(CKR5GameManagerTipsBonusRun, TheNextTipIsScheduledOnlyWithAZoneAndADelay)
{
    for (int iCase = 0; iCase < 3; ++iCase)
    {
        STips t;
        SFZBonusTipsConfig& c = t.m_Enemies.m_Config;
        if (iCase == 0)
        {
            c.m_pZone = nullptr;
        }
        else if (iCase == 1)
        {
            c.m_fMaxDelay = 0.0f;
        }
        for (int i = 0; i < 8; ++i)
        {
            t.Update();
        }
        if (iCase < 2)
        {
            EXPECT_EQ(t.Manager().m_fTipsBonusNextTime, c_fNever) << iCase;
            continue;
        }
        // Drawn once, at the first update (now 0.25 s).
        std::srand(11);
        uint32_t const r = KRand() & 0xFFFF;
        STips u;
        std::srand(11);
        u.Update();
        EXPECT_FLOAT_EQ(u.Manager().m_fTipsBonusNextTime, 0.25f + 2.0f + 2.0f * (float(r) / 65535.0f));
        float const fNext = u.Manager().m_fTipsBonusNextTime;
        u.Update();
        EXPECT_EQ(u.Manager().m_fTipsBonusNextTime, fNext) << "not drawn again";
        // TipsBonusStart gives an idle manager a new draw, not a running one.
        u.Manager().TipsBonusStart();
        EXPECT_EQ(u.Manager().m_fTipsBonusNextTime, c_fNever);
    }
}

// Each refusal leaves no tip and a new delay for the next update.
TEST(CKR5GameManagerTipsBonusRun, AStartIsRefusedWhenAnyOfItsConditionsFails)
{
    CKCinematicScene scene;
    CKCinematicScene* apScenes[1] = {&scene};
    struct SRow
    {
        char const* m_szCase;
        std::function<void(STips&)> m_fSet;
    };
    SRow const aRows[] = {
        {"too few enemies", [](STips& t) { t.m_Enemies.m_Config.m_u8MinEnemies = 3; }},
        {"no zone", [](STips& t) { t.m_Enemies.m_Config.m_pZone = nullptr; }},
        {"a cinematic plays",
         [&](STips&) {
             scene.m_u16State |= CKCinematicScene::ePlaying;
         }},
        {"the potion runs", [](STips& t) { t.m_W.m_Potion.m_bActive = true; }},
        {"the potion only while it runs",
         [](STips& t) {
             t.m_W.m_Potion.m_bActive = true;
             t.m_Enemies.m_Config.m_au8RewardWeights[0] = 0;
             t.m_Enemies.m_Config.m_au8RewardWeights[3] = 5;
         }},
        {"no type weight", [](STips& t) { t.m_Enemies.m_Config.m_au8RewardWeights[0] = 0; }},
        {"no hero available",
         [](STips& t) {
             t.m_Corlan.m_bUnderCombo = true;
             t.m_Grummet.m_bUnderCombo = true;
         }},
        {"no row weight", [](STips& t) { t.m_Enemies.m_Config.m_au8TipWeights[1] = 0; }},
        {"a two-hero row without Grummet",
         [](STips& t) {
             t.m_Grummet.m_bUnderCombo = true;
             t.m_Enemies.m_Config.m_au8TipWeights[1] = 0;
             t.m_Enemies.m_Config.m_au8TipWeights[3] = 1;
             t.m_Enemies.m_Config.m_au8TipWeights[6] = 1;
         }},
        {"no enemy drawn", [](STips&) { g_ui16ThisRenderFrame = 8; }},
        {"no stunable enemy and no row 0", [](STips& t) {
             t.m_aEnemies[0].m_bStunable = t.m_aEnemies[1].m_bStunable = false;
         }}};
    for (SRow const& r : aRows)
    {
        STips t;
        CKSrvCinematic cinematics;
        scene.m_u16State = 0;
        cinematics.m_ppScenes = apScenes;
        cinematics.m_u32SceneCount = 1;
        CKSrvCinematic* pSaved = g_pYellowPages->GetServiceCinematic();
        g_pYellowPages->SetServiceCinematic(&cinematics);
        r.m_fSet(t);
        t.m_W.m_Log.Take();
        t.StartNow();
        EXPECT_EQ(t.Manager().m_pTipsBonusEnemy, nullptr) << r.m_szCase;
        EXPECT_EQ(t.Manager().m_fTipsBonusNextTime, c_fNever) << r.m_szCase;
        EXPECT_EQ(Only(t.m_W.m_Log.Take(), "NewBonusTip"), VS{}) << r.m_szCase;
        EXPECT_TRUE(t.m_aEnemies[0].m_Marks.empty()) << r.m_szCase;
        cinematics.m_ppScenes = nullptr;
        cinematics.m_u32SceneCount = 0;
        g_pYellowPages->SetServiceCinematic(pSaved);
    }
    // A running video refuses as well.
    STips t;
    CVideoManager videos;
    CVideoManager* pSaved = g_pYellowPages->GetVideoManager();
    g_pYellowPages->SetVideoManager(&videos);
    r5fui::CR5FuiVideo video;
    videos.StartVideo(&video);
    t.StartNow();
    EXPECT_EQ(t.Manager().m_pTipsBonusEnemy, nullptr);
    videos.StopVideo(&video);
    g_pYellowPages->SetVideoManager(pSaved);
}

// A start marks the enemy, shows the row's texts, resets the animations
// past the row, shows the elected hero's icon and reward, and tells the HUD.
TEST(CKR5GameManagerTipsBonusRun, AStartMarksTheEnemyAndShowsTheRow)
{
    STips t;
    t.m_Grummet.m_bUnderCombo = true;  // Corlan's tip, for certain
    t.m_W.m_Log.Take();
    t.StartNow();
    G& m = t.Manager();
    ASSERT_EQ(m.m_pTipsBonusEnemy, &t.m_aEnemies[0]);
    EXPECT_EQ(t.m_aEnemies[0].m_Marks, std::vector<bool>{true});
    EXPECT_EQ(m.m_u8TipsBonusRow, 1u);
    EXPECT_EQ(m.m_u8TipsBonusHero, 0u);
    EXPECT_EQ(m.m_u8TipsBonusType, 0u);
    EXPECT_EQ(m.m_u8TipsBonusProgress, 0u);
    EXPECT_EQ(m.m_fTipsBonusArrowTime, c_fNever);
    EXPECT_EQ(m.m_u32RequestFlags & (3u << 18), 3u << 18) << "seen, before and now";
    VS const log = t.m_W.m_Log.Take();
    EXPECT_EQ(log, (VS{"ShowTipsBonus", "NewBonusTip 1 0 0"}));
    // Row 1: kinds 3, 2, 1.
    EXPECT_EQ(t.m_Texts[0].m_i32TextId, 503);
    EXPECT_EQ(t.m_Texts[1].m_i32TextId, 502);
    EXPECT_EQ(t.m_Texts[2].m_i32TextId, 501);
    EXPECT_EQ(t.m_Texts[3].m_i32TextId, -1) << "past the row";
    EXPECT_TRUE(t.m_aIcons[1].IsEnabled());
    EXPECT_FALSE(t.m_aIcons[2].IsEnabled());
    EXPECT_FALSE(t.m_aIcons[3].IsEnabled());
    EXPECT_FALSE(t.m_aIcons[0].IsEnabled()) << "no arrow";
    EXPECT_TRUE(t.RewardShown(0));
    for (unsigned u = 1; u < 5; ++u)
    {
        EXPECT_FALSE(t.RewardShown(u)) << u;
    }
    EXPECT_EQ(m.m_oTipsBonusIconPulse.m_fCurrent, 0.5f);
    // A non-stunable enemy turns the tip into row 0 when row 0 has weight.
    STips u;
    u.m_Grummet.m_bUnderCombo = true;
    u.m_aEnemies[0].m_bStunable = false;
    u.m_Enemies.m_Config.m_au8TipWeights[0] = 1;
    u.m_Enemies.m_Config.m_au8TipWeights[1] = 0;
    u.m_Enemies.m_Config.m_au8TipWeights[2] = 1;
    std::srand(3);
    u.StartNow();
    EXPECT_EQ(u.Manager().m_u8TipsBonusRow, 0u);
    EXPECT_EQ(u.m_Texts[0].m_i32TextId, 500);
    EXPECT_EQ(u.m_Texts[1].m_i32TextId, 503);
}

// The first listed enemy passing every test is chosen.
TEST(CKR5GameManagerTipsBonusRun, TheEnemyIsTheFirstThatPassesEveryTest)
{
    struct SRow
    {
        char const* m_szCase;
        std::function<void(CTipsEnemy&)> m_fSpoil;
        uint8_t m_u8Row;
    };
    SRow const aRows[] = {
        {"not drawn this frame", [](CTipsEnemy& e) { static_cast<CNode*>(e.GetSceneLeafObject())->m_ui16LastRenderFrame = 6; }, 1},
        {"hit already", [](CTipsEnemy& e) { e.m_bFullHits = false; }, 1},
        {"asleep", [](CTipsEnemy& e) { e.m_bAsleep = true; }, 1},
        {"stoned", [](CTipsEnemy& e) { e.m_bStoned = true; }, 1},
        {"taken", [](CTipsEnemy& e) { e.m_u8State = 5; }, 1},
        {"thrown at a hero", [](CTipsEnemy& e) { e.m_u8State = 6; }, 1},
        {"thrown", [](CTipsEnemy& e) { e.m_u8State = 7; }, 1},
        {"shielded for the dog", [](CTipsEnemy& e) { e.m_bShield = true; }, 7},
        {"20 units away", [](CTipsEnemy& e) { e.m_vPosition = {20.0f, 0.0f, 0.0f}; }, 1},
        {"4 units above", [](CTipsEnemy& e) { e.m_vPosition = {0.0f, 4.0f, 0.0f}; }, 1},
        {"4 units below", [](CTipsEnemy& e) { e.m_vPosition = {1.0f, -4.0f, 0.0f}; }, 1},
    };
    for (SRow const& r : aRows)
    {
        STips t;
        t.Manager().m_u8TipsBonusRow = r.m_u8Row;
        EXPECT_EQ(t.Manager().TipsBonusFindBestEnemy(), &t.m_aEnemies[0]) << r.m_szCase << ": as it stands";
        r.m_fSpoil(t.m_aEnemies[0]);
        EXPECT_EQ(t.Manager().TipsBonusFindBestEnemy(), &t.m_aEnemies[1]) << r.m_szCase;
    }
    // Just inside: 19.9 units, 3.9 units up.
    STips t;
    t.m_aEnemies[0].m_vPosition = {0.0f, 3.9f, 19.5f};
    EXPECT_EQ(t.Manager().TipsBonusFindBestEnemy(), &t.m_aEnemies[0]);
    // A shield is no matter outside the dog's tip; a jet-pack enemy never counts.
    t.m_aEnemies[0].m_bShield = true;
    EXPECT_EQ(t.Manager().TipsBonusFindBestEnemy(), &t.m_aEnemies[0]);
    r5tips::CTipsJetPack jet;
    CNode node;
    node.m_ui16LastRenderFrame = 7;
    jet.m_apRefs[1] = &node;
    jet.m_vPosition = {1.0f, 0.0f, 0.0f};
    jet.m_pNext = &t.m_aEnemies[1];
    t.m_Enemies.m_pFirstHook = &jet;
    EXPECT_EQ(t.Manager().TipsBonusFindBestEnemy(), &t.m_aEnemies[1]);
    t.m_Enemies.m_pFirstHook = &t.m_aEnemies[0];
    jet.m_apRefs[1] = nullptr;
    jet.m_pNext = nullptr;
}

// Every row's hits against the conditions: 2 the wrong hero leads, 4 done,
// 5 not done. E is the elected hero, L the leader.
TEST(CKR5GameManagerTipsBonusRun, EachRowsHitsEvaluateTheirConditions)
{
    struct SRow
    {
        char const* m_szCase;
        uint8_t m_u8Row;
        uint8_t m_u8Elected;
        uint8_t m_u8Leader;
        std::function<void(STips&)> m_fSet;
        std::vector<uint8_t> m_Results;
    };
    auto const none = [](STips&) {};
    auto const state = [](uint8_t a_u8State) { return [a_u8State](STips& t) { t.m_aEnemies[0].m_u8State = a_u8State; }; };
    auto const flag = [](unsigned a_uBit) { return [a_uBit](STips& t) { t.Manager().m_u32RequestFlags |= 1u << a_uBit; }; };
    auto const jump = [](STips& t) { t.m_Corlan.m_u32DynamicFlags |= IKHkHero::eDynInAir; };
    SRow const aRows[] = {
        {"row 0, nothing done", 0, 0, 0, none, {5, 5}},
        {"row 0, Corlan jumps", 0, 0, 0, jump, {4, 5}},
        {"row 0, landed", 0, 0, 0,
         [&](STips& t) {
             jump(t);
             t.m_Corlan.m_u32DynamicFlags |= IKHkHero::eDynImpact;
         },
         {5, 5}},
        {"row 0, round bash", 0, 0, 0, flag(13), {5, 4}},
        {"row 0, Grummet leads", 0, 0, 1, jump, {2, 2}},
        {"row 1, stoned", 1, 0, 0, [](STips& t) { t.m_aEnemies[0].m_bStoned = true; }, {4, 5, 5}},
        {"row 1, the potion stones", 1, 0, 0, [](STips& t) { t.m_W.m_Potion.m_bActive = true; }, {4, 5, 5}},
        {"row 1, taken", 1, 0, 0, state(5), {5, 4, 5}},
        {"row 1, whipped", 1, 0, 0, flag(15), {5, 5, 4}},
        {"row 1, a power-hammer crash is not a whip", 1, 0, 0, flag(14), {5, 5, 5}},
        {"row 2, crashed", 2, 1, 1, flag(14), {5, 5, 4}},
        {"row 2, the wrong hero", 2, 1, 0, flag(14), {2, 2, 2}},
        {"row 4, no fury", 4, 0, 0, flag(15), {5, 5, 5, 5}},
        {"row 4, fury", 4, 0, 0,
         [&](STips& t) {
             t.m_Corlan.m_u8Fury = 2;
             flag(15)(t);
         },
         {4, 5, 5, 4}},
        {"row 4, fury 4 is none", 4, 0, 0, [](STips& t) { t.m_Corlan.m_u8Fury = 4; }, {5, 5, 5, 5}},
        {"row 5, the potion is fury", 5, 0, 0, [](STips& t) { t.m_W.m_Potion.m_bActive = true; }, {4, 4, 5, 5}},
        {"row 3, E leads, stoned and taken", 3, 0, 0,
         [](STips& t) {
             t.m_aEnemies[0].m_bStoned = true;
             t.m_aEnemies[0].m_u8State = 5;
         },
         {4, 4, 5, 5, 5}},
        {"row 3, E follows, thrown", 3, 1, 0, state(7), {5, 5, 4, 5, 5}},
        {"row 3, E follows, jumping at a thrown enemy", 3, 1, 0,
         [&](STips& t) {
             jump(t);
             state(7)(t);
         },
         {5, 5, 4, 4, 5}},
        {"row 3, E follows, smash", 3, 1, 0, flag(16), {5, 5, 5, 5, 4}},
        {"row 6, no fury of L", 6, 1, 0, flag(14), {5, 5, 5, 5, 5, 5}},
        {"row 6, L in fury, smash is not enough", 6, 1, 0,
         [&](STips& t) {
             t.m_Corlan.m_u8Fury = 1;
             flag(16)(t);
         },
         {5, 5, 5, 5, 5, 5}},
        {"row 6, L in fury, crash, E follows", 6, 1, 0,
         [&](STips& t) {
             t.m_Corlan.m_u8Fury = 3;
             flag(14)(t);
         },
         {5, 5, 5, 5, 5, 4}},
        {"row 6, E leads in fury", 6, 0, 0, [](STips& t) { t.m_Corlan.m_u8Fury = 1; }, {4, 5, 5, 5, 5, 5}},
        {"row 7, bitten", 7, 0, 0, flag(17), {4}},
        {"row 7, bitten while Grummet leads", 7, 0, 1, flag(17), {2}},
        {"row 8, the leader's combo 0", 8, 0, 0, [](STips& t) { t.m_Corlan.m_u8Combo = 0; }, {4, 4, 4, 4}},
        {"row 9, another combo", 9, 0, 0, [](STips& t) { t.m_Corlan.m_u8Combo = 0; }, {5, 5, 5, 5}},
        {"row 10, its combo", 10, 0, 1, [](STips& t) { t.m_Grummet.m_u8Combo = 2; }, {4, 4, 4, 4}},
    };
    for (SRow const& r : aRows)
    {
        STips t;
        G& m = t.Manager();
        m.m_pTipsBonusEnemy = &t.m_aEnemies[0];
        m.m_u8TipsBonusRow = r.m_u8Row;
        m.m_u8TipsBonusHero = r.m_u8Elected;
        t.Lead(r.m_u8Leader);
        r.m_fSet(t);
        std::vector<uint8_t> results;
        for (uint8_t i = 0; i < G::sg_uiR5TipsBonusHitsList[r.m_u8Row][0]; ++i)
        {
            results.push_back(m.TipsBonusEvaluate(i));
        }
        EXPECT_EQ(results, r.m_Results) << r.m_szCase;
    }
}

// The current hit is the first done-to-not-done step from the end; its
// animation shows frame 3, the done ones 2, the wrong hero's 0.
TEST(CKR5GameManagerTipsBonusRun, TheCurrentHitFollowsTheDoneHits)
{
    STips t;
    t.m_Grummet.m_bUnderCombo = true;
    t.StartNow();
    G& m = t.Manager();
    ASSERT_EQ(m.m_u8TipsBonusRow, 1u);
    t.m_W.m_Log.Take();
    t.Update();
    EXPECT_EQ(m.m_u8TipsBonusProgress, 0u);
    EXPECT_EQ((std::vector<uint32_t>{t.HitFrame(0), t.HitFrame(1), t.HitFrame(2)}), (std::vector<uint32_t>{3, 2, 2}));
    t.m_aEnemies[0].m_bStoned = true;
    t.Update();
    EXPECT_EQ(m.m_u8TipsBonusProgress, 1u);
    EXPECT_EQ((std::vector<uint32_t>{t.HitFrame(0), t.HitFrame(1), t.HitFrame(2)}), (std::vector<uint32_t>{2, 3, 2}));
    EXPECT_EQ(Only(t.m_W.m_Log.Take(), "UpdateCurrent"), (VS{"UpdateCurrentBonusTip 0", "UpdateCurrentBonusTip 1"}));
    EXPECT_FALSE(t.Hud().m_ui32Flags & CKR5FlashInGame::eFlagTipsCombinationHidden)
        << "the hint shows while the right hero leads";
    // Grummet taking the lead: every hit is the wrong hero's.
    t.m_Grummet.m_bUnderCombo = false;
    t.Lead(1);
    t.Update();
    EXPECT_EQ((std::vector<uint32_t>{t.HitFrame(0), t.HitFrame(1), t.HitFrame(2)}), (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_TRUE(t.Hud().m_ui32Flags & CKR5FlashInGame::eFlagTipsCombinationHidden);
    EXPECT_NE(m.m_pTipsBonusEnemy, nullptr) << "Corlan, following, is still available";
}

// Off screen, the arrow replaces the reward icon one second after the
// enemy left the view; back in view, it goes at once.
TEST(CKR5GameManagerTipsBonusRun, TheArrowShowsOneSecondAfterTheEnemyLeftTheView)
{
    STips t;
    t.m_Grummet.m_bUnderCombo = true;
    t.StartNow();
    G& m = t.Manager();
    ASSERT_NE(m.m_pTipsBonusEnemy, nullptr);
    // A side plane at x = 2.8: the marker at x = 3 is 0.2 beyond it, within the 0.3 margin.
    t.m_Camera.m_aViewPlanes[CKSrvCamera::eViewPlaneFirstSide] = {CVector3(1, 0, 0), -2.8f};
    t.Update(0.5f);
    EXPECT_EQ(m.m_fTipsBonusArrowTime, c_fNever);
    t.m_aEnemies[0].m_vPosition.x = 3.2f;  // 0.4 beyond: off screen
    t.Update(0.5f);
    float const fLeft = m.TipsBonusNow();
    EXPECT_FLOAT_EQ(m.m_fTipsBonusArrowTime, fLeft + 1.0f);
    EXPECT_FALSE(t.m_aIcons[0].IsEnabled());
    EXPECT_TRUE(t.RewardShown(0));
    t.Update(0.5f);
    EXPECT_FALSE(t.m_aIcons[0].IsEnabled()) << "half a second later";
    t.Update(0.5f);
    EXPECT_TRUE(t.m_aIcons[0].IsEnabled()) << "a second later";
    EXPECT_FALSE(t.RewardShown(0));
    t.m_aEnemies[0].m_vPosition.x = 3.0f;
    t.Update(0.25f);
    EXPECT_EQ(m.m_fTipsBonusArrowTime, c_fNever);
    EXPECT_FALSE(t.m_aIcons[0].IsEnabled());
    EXPECT_TRUE(t.RewardShown(0));
}

// The tip ends as failed beyond 40 units or 8 units of height, or when the
// elected hero is no longer available.
TEST(CKR5GameManagerTipsBonusRun, ATipStopsFarAwayOrWithoutItsHero)
{
    struct SRow
    {
        char const* m_szCase;
        std::function<void(STips&)> m_fSet;
        bool m_bStops;
    };
    SRow const aRows[] = {
        {"40 units away", [](STips& t) { t.m_aEnemies[0].m_vPosition = {40.0f, 0.0f, 0.0f}; }, false},
        {"past 40 units", [](STips& t) { t.m_aEnemies[0].m_vPosition = {40.01f, 0.0f, 0.0f}; }, true},
        {"8 units up", [](STips& t) { t.m_aEnemies[0].m_vPosition = {0.0f, 8.0f, 0.0f}; }, false},
        {"past 8 units up", [](STips& t) { t.m_aEnemies[0].m_vPosition = {0.0f, 8.01f, 0.0f}; }, true},
        {"Corlan under a combo", [](STips& t) { t.m_Corlan.m_bUnderCombo = true; }, true},
        {"Corlan driven from outside", [](STips& t) { t.m_Corlan.m_pController = &t.m_Zone; }, true},
        {"Grummet under a combo", [](STips& t) { t.m_Grummet.m_bUnderCombo = true; }, false},
    };
    for (SRow const& r : aRows)
    {
        STips t;
        t.m_Grummet.m_pController = &t.m_Squad;  // Corlan's tip
        t.StartNow();
        t.m_Grummet.m_pController = nullptr;
        ASSERT_NE(t.Manager().m_pTipsBonusEnemy, nullptr) << r.m_szCase;
        r.m_fSet(t);
        t.m_W.m_Log.Take();
        t.m_W.Posted();
        t.Update();
        EXPECT_EQ(t.Manager().m_pTipsBonusEnemy == nullptr, r.m_bStops) << r.m_szCase;
        if (r.m_bStops)
        {
            EXPECT_EQ(Only(t.m_W.m_Log.Take(), "FailureBonusTip"), VS{"FailureBonusTip"}) << r.m_szCase;
            EXPECT_EQ(t.m_aEnemies[0].m_Marks, (std::vector<bool>{true, false})) << r.m_szCase;
            EXPECT_EQ(t.Manager().m_fTipsBonusNextTime, c_fNever) << r.m_szCase;
        }
        t.m_Corlan.m_pController = nullptr;
    }
}

// A pass reports success then failure; the reward follows one update
// later: for health, fourteen steps of 4 quarter hearts up to the
// profile's hearts, then the health bonus itself.
TEST(CKR5GameManagerTipsBonusRun, APassGivesItsRewardOneUpdateLater)
{
    STips t;
    t.m_Grummet.m_bUnderCombo = true;
    t.StartNow();
    G& m = t.Manager();
    ASSERT_EQ(m.m_u8TipsBonusRow, 1u);
    t.m_W.m_K.m_pStructure->m_uPlayerHealth = 3;
    t.m_W.m_Log.Take();
    m.ExtPlayerWhipEnemy(&t.m_aEnemies[1]);  // another enemy: nothing
    t.Update();
    EXPECT_NE(m.m_pTipsBonusEnemy, nullptr);
    m.ExtPlayerWhipEnemy(&t.m_aEnemies[0]);  // only the last hit decides
    t.Update();
    EXPECT_EQ(m.m_pTipsBonusEnemy, nullptr);
    EXPECT_TRUE(bCCCTipSuccess);
    VS const log = t.m_W.m_Log.Take();
    EXPECT_EQ(Only(log, "HideTipsBonus").size(), 2u);
    EXPECT_EQ(Only(log, {"HideTipsBonus", "SuccessBonusTip", "FailureBonusTip"}),
              (VS{"HideTipsBonus passed", "SuccessBonusTip", "FailureBonusTip", "HideTipsBonus failed"}));
    EXPECT_TRUE(t.Hud().m_ui32Flags & CKR5FlashInGame::eFlagTipsPassedUnacknowledged);
    EXPECT_EQ(t.m_W.m_K.m_pStructure->m_uPlayerHealth, 3u) << "not yet";
    EXPECT_TRUE(t.m_aPools[0].m_Caught.empty());
    {
        // A profile of 20 hearts: 3 + 14 x 4 quarter hearts, under its cap of 80.
        struct CHearts : CKTestLevelHost
        {
            unsigned GetHeartCount() override { return 20; }
        } host;
        t.Update();
    }
    EXPECT_FALSE(bCCCTipSuccess);
    EXPECT_EQ(t.m_W.m_K.m_pStructure->m_uPlayerHealth, 59u);
    EXPECT_EQ(t.m_aPools[0].m_Caught, std::vector<IKHook*>{&t.m_Corlan});
    EXPECT_TRUE(t.m_aPools[1].m_Caught.empty());
    // Idle again: the passed reward icon stays until acknowledged.
    EXPECT_TRUE(t.RewardShown(0));
    t.Hud().m_ui32Flags &= ~CKR5FlashInGame::eFlagTipsPassedUnacknowledged;
    t.Update();
    EXPECT_FALSE(t.RewardShown(0));
    // Capped at 4 quarter hearts per heart (4 hearts without a host).
    t.m_W.m_K.m_pStructure->m_uPlayerHealth = 3;
    bCCCTipSuccess = true;
    t.Update();
    EXPECT_EQ(t.m_W.m_K.m_pStructure->m_uPlayerHealth, 16u);
    // Reward types 1 to 3 give their bonus kinds; a combo tip gives none.
    for (uint8_t u8Type : {1, 2, 3, 4})
    {
        STips u;
        u.Manager().m_u8TipsBonusType = u8Type;
        u.Manager().m_u32RequestFlags |= R5GMFlag::c_u32TipsRewardRequest;
        u.Update();
        for (uint8_t p = 0; p < 4; ++p)
        {
            EXPECT_EQ(u.m_aPools[p].m_Caught.size(), p == u8Type ? 1u : 0u) << int(u8Type) << " " << int(p);
        }
        EXPECT_EQ(u.Manager().m_u32RequestFlags & R5GMFlag::c_u32TipsRewardRequest, 0u);
    }
}

// The enemy's death passes rows 2, 3, 5 and 6 when the last hit holds;
// any other death fails the tip.
TEST(CKR5GameManagerTipsBonusRun, TheEnemysDeathPassesOnlyWhenTheLastHitHolds)
{
    struct SRow
    {
        uint8_t m_u8Row;
        uint8_t m_u8Elected;
        std::function<void(STips&)> m_fSet;
        bool m_bPass;
    };
    auto const crash = [](STips& t) { t.Manager().m_u32RequestFlags |= 1u << 14; };
    auto const whip = [](STips& t) { t.Manager().m_u32RequestFlags |= 1u << 15; };
    auto const none = [](STips&) {};
    SRow const aRows[] = {
        {2, 0, crash, true},
        {2, 0, none, false},
        {3, 1, crash, true},
        {5, 0, [&](STips& t) { t.m_Corlan.m_u8Fury = 1; crash(t); }, true},
        {6, 1, [&](STips& t) { t.m_Corlan.m_u8Fury = 1; crash(t); }, true},
        {1, 0, whip, false},
        {4, 0, [&](STips& t) { t.m_Corlan.m_u8Fury = 1; whip(t); }, false},
        {7, 0, [](STips& t) { t.Manager().m_u32RequestFlags |= 1u << 17; }, false},
    };
    for (SRow const& r : aRows)
    {
        STips t;
        G& m = t.Manager();
        m.m_pTipsBonusEnemy = &t.m_aEnemies[0];
        m.m_u8TipsBonusRow = r.m_u8Row;
        m.m_u8TipsBonusHero = r.m_u8Elected;
        r.m_fSet(t);
        t.m_W.m_Log.Take();
        m.ExtTipsBonusedEnemyIsDead(&t.m_aEnemies[1]);
        EXPECT_EQ(m.m_pTipsBonusEnemy, &t.m_aEnemies[0]) << "another enemy's death";
        m.ExtTipsBonusedEnemyIsDead(&t.m_aEnemies[0]);
        EXPECT_EQ(m.m_pTipsBonusEnemy, nullptr) << int(r.m_u8Row);
        EXPECT_EQ(bCCCTipSuccess, r.m_bPass) << int(r.m_u8Row);
        VS const expected = r.m_bPass ? VS{"SuccessBonusTip", "FailureBonusTip"} : VS{"FailureBonusTip"};
        EXPECT_EQ(Only(t.m_W.m_Log.Take(), {"SuccessBonusTip", "FailureBonusTip"}), expected) << int(r.m_u8Row);
        bCCCTipSuccess = false;
    }
}

// The particle request fires the tips-bonus burst, and the dog's tip
// answers the dog's question.
TEST(CKR5GameManagerTipsBonusRun, TheBurstRequestAndTheDogsQuestion)
{
    STips t;
    CParticlesNodeFx burst;
    burst.m_ui32Flags = CSGLeaf::eFlagHidden;
    t.Hud().m_aPairs[25].m_pNode = &burst;
    t.Update();
    EXPECT_TRUE(burst.m_ui32Flags & CSGLeaf::eFlagHidden) << "no request";
    t.Manager().m_u32RequestFlags |= R5GMFlag::c_u32TipsParticleRequest;
    t.Update();
    EXPECT_FALSE(burst.m_ui32Flags & CSGLeaf::eFlagHidden);
    EXPECT_TRUE(burst.m_ui32Flags & (1u << 7));
    EXPECT_EQ(t.Manager().m_u32RequestFlags & R5GMFlag::c_u32TipsParticleRequest, 0u);
    t.Hud().m_aPairs[25].m_pNode = nullptr;
    G& m = t.Manager();
    EXPECT_FALSE(m.ExtIsTipsBonusSnibbet());
    m.m_u8TipsBonusRow = 7;
    EXPECT_FALSE(m.ExtIsTipsBonusSnibbet()) << "no tip";
    m.m_pTipsBonusEnemy = &t.m_aEnemies[0];
    EXPECT_TRUE(m.ExtIsTipsBonusSnibbet());
    m.m_u8TipsBonusRow = 1;
    EXPECT_FALSE(m.ExtIsTipsBonusSnibbet());
}
}  // namespace

namespace
{
// Entering InGame readies a new delay; each InGame update runs the tips
// bonus with the frame's notifications, then clears them, then updates the
// HUD: the tip's posts come before the HUD's own.
TEST(CKR5GameManagerTipsBonusRun, TheInGameStateRunsTheTipsThenTheirResetThenTheHud)
{
    STips t;
    G& m = t.Manager();
    t.Hud().m_pFlashUI = &t.m_W.m_K.m_World.m_UI;
    m.m_fTipsBonusNextTime = 5.0f;
    m.UpdateStateInGame(&t.m_W.m_Clock, eStateEnter, eR5GMIdle);
    EXPECT_EQ(m.m_fTipsBonusNextTime, c_fNever);
    t.m_Grummet.m_bUnderCombo = true;
    t.StartNow();
    ASSERT_EQ(m.m_u8TipsBonusRow, 1u);
    t.Hud().ShowAll();
    t.Hud().m_fHealthHideTime = t.Hud().m_fHelmetsHideTime = 0.0f;
    m.ExtPlayerWhipEnemy(&t.m_aEnemies[0]);
    t.m_W.Posted();
    t.m_W.m_Log.Take();
    t.m_W.Step(0.25f);
    EXPECT_EQ(m.UpdateStateInGame(&t.m_W.m_Clock, eStateUpdate, eR5GMInGame), eR5GMInGame);
    EXPECT_EQ(Only(t.m_W.m_Log.Take(), "SuccessBonusTip"), VS{"SuccessBonusTip"}) << "the whip was seen";
    EXPECT_EQ(m.m_u32RequestFlags & ~G::c_u32TipsBonusResetMask, 0u) << "and cleared";
    EXPECT_EQ(t.m_W.Posted(), (VS{"BtnTipBonusUI_ShowCombination", "BtnInGameUI_HideHealth", "BtnInGameUI_HideHelmets"}));
    t.Hud().m_pFlashUI = nullptr;
}
}  // namespace

namespace
{
class CBossStage : public CKR5GameStage
{
public:
    bool GetMatchesThisLevel() override { return m_bCurrent; }
    bool m_bCurrent = false;
};

class CBossHook : public TKTestClass<2, 1963, IKHook>, public IKR5BossLife
{
public:
    uint32_t GetCurrentLifePoint(unsigned) const override { return m_u32Life; }
    void ForceStateToHurt() override { ++m_iHurt; }
    uint32_t m_u32Life = 3;
    int m_iHurt = 0;
};

// In a boss stage, with the boss alive, the InGame update keeps the
// player's health shown; anywhere else it hides 5 s after its showing.
TEST(CKR5GameManagerTipsBonusRun, TheHealthStaysShownWhileTheBossLives)
{
    struct SRow
    {
        char const* m_szCase;
        unsigned m_uStage;   // the level-stage entry that is current
        uint32_t m_u32Life;  // the boss's life points
        bool m_bBossHook;    // the group's first hook is a boss
        bool m_bShown;
    };
    SRow const aRows[] = {
        {"first boss stage", 7, 3, true, true},   {"last boss stage", 10, 1, true, true},
        {"an ordinary stage", 6, 3, true, false}, {"the boss beaten", 7, 0, true, false},
        {"no boss in the group", 8, 3, false, false},
    };
    for (SRow const& r : aRows)
    {
        STips t;
        G& m = t.Manager();
        CBossStage stage;
        stage.m_bCurrent = true;
        t.m_W.m_K.m_pStructure->m_aStages.Add(&stage);
        m.m_apLevelStages[r.m_uStage] = &stage;
        CBossHook boss;
        boss.m_u32Life = r.m_u32Life;
        TKTestClass<2, 1964, IKHook> other;
        CKGrpFightZone bosses;
        bosses.m_pFirstHook = r.m_bBossHook ? static_cast<IKHook*>(&boss) : &other;
        m.m_pBossGroup = &bosses;
        t.Hud().ShowHealth();
        for (int i = 0; i < 24; ++i)  // 6 s
        {
            t.m_W.Step(0.25f);
            t.Hud().Update();
            m.UpdateStateInGame(&t.m_W.m_Clock, eStateUpdate, eR5GMInGame);
        }
        EXPECT_EQ(!(t.Hud().m_ui32Flags & CKR5FlashInGame::eFlagHealthHidden), r.m_bShown) << r.m_szCase;
        bosses.m_pFirstHook = nullptr;
        m.m_pBossGroup = nullptr;
        m.m_apLevelStages[r.m_uStage] = nullptr;
        t.m_W.m_K.m_pStructure->m_aStages.m_u32Count = 0;
    }
}

// The host's cheat hurts the boss group's first hook when it is a boss with
// life points left, and nothing else.
TEST(CKR5GameManagerTipsBonusRun, TheHurtCheatHurtsOnlyALivingBoss)
{
    struct SRow
    {
        char const* m_szCase;
        bool m_bGroup, m_bBossHook;
        uint32_t m_u32Life;
        int m_iHurt;
    };
    SRow const aRows[] = {
        {"a living boss", true, true, 3, 1},
        {"the boss beaten", true, true, 0, 0},
        {"no boss in the group", true, false, 3, 0},
        {"no boss group", false, true, 3, 0},
    };
    for (SRow const& r : aRows)
    {
        STips t;
        G& m = t.Manager();
        CBossHook boss;
        boss.m_u32Life = r.m_u32Life;
        TKTestClass<2, 1964, IKHook> other;
        CKGrpFightZone bosses;
        bosses.m_pFirstHook = r.m_bBossHook ? static_cast<IKHook*>(&boss) : &other;
        m.m_pBossGroup = r.m_bGroup ? &bosses : nullptr;
        m.CheatHurtBoss();
        EXPECT_EQ(boss.m_iHurt, r.m_iHurt) << r.m_szCase;
        bosses.m_pFirstHook = nullptr;
        m.m_pBossGroup = nullptr;
    }
}
}  // namespace
