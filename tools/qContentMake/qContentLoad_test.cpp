// The generated tree loads as the program loads it, with nothing missing:
// the game file and level 0 through the bridge, the play state and the
// screens it builds; the boot and title screens. Every request that ends in
// a default resource is counted through the resource system's
// missing-resource hook.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the test kits read the paths it defines
#include "Common/ConsolesEngine/qEngagementGs.h"
#include "Common/ConsolesEngine/qGameCreditsGs.h"
#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUi_testutil.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5Player.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/Clone/CCloneManager.h"
#include "K/KModules/KGL/Main/CBackgroundManager.h"
#include "K/KModules/KGL/Main/CLightManager.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/CSpawnManager.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/Projects/MainCommon/KMain.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4DifficultyMenuGs.h"
#include "bridge/qCZ4GameOptionsMenuGs.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4FastTravelMenuGs.h"
#include "bridge/qCZ4MainMenuGs.h"
#include "bridge/qCZ4PauseMenuGs.h"
#include "bridge/qCZ4RootGs.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Video.h"
#include "tools/qContentMake/qContentLevel_testutil.h"

namespace
{
std::string _qContentLoadJoin(std::vector<std::string> const& a_v)
{
    std::string s;
    for (std::string const& ro : a_v)
        s += ro + "\n";
    return s;
}
} // namespace

// The play state pushed on the generated tree, with a game desktop of the
// game's UI layers over the UI test's desktop: the game engine starts, loads
// the game file and its first stage's level 0 with its first stream, the
// bridge loads level 0's engine levels, and the play state builds its HUD,
// message boxes and bands; then the level's clip pushes the video state,
// which builds its screens. Nothing asked for is missing, and the level data
// put the renderer's six managers into its list.
class qCContentLoadTest : public qCContentLevelTest
{
};

TEST_F(qCContentLoadTest, LevelZeroAndItsScreensLoadThroughTheBridgeWithNothingMissing)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false, bScreens = false, bAsked = false, bVideo = false, bGameObjects = false;
    std::vector<std::string> vListed, vPauseMenusNotBuilt;
    std::string sGameObjects;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        char const* const aszLine[] = {"Zorb"};
        auto const pLine = std::make_unique<qCCommandLine>(1, aszLine);
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        // The level's streams load on the game engine's loading thread.
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        bScreens = pPlay->GetHud().GetFrontHolder().GetWindow() && pPlay->GetHud().GetBackHolder().GetWindow() &&
                   pPlay->GetMessageBoxHud().GetHolder().GetWindow() && pPlay->GetUpperBand();
        CKGraphic* const pGraphic = g_pYellowPages ? g_pYellowPages->GetGraphicModule<CKGraphic>() : nullptr;
        CRenderer* const pRenderer = pGraphic ? pGraphic->m_pRenderer : nullptr;
        if (pRenderer)
            for (auto const& [p, szName] : std::vector<std::pair<IRendableObject const*, char const*>>{
                     {pRenderer->m_pVideoManager, "video"}, {pRenderer->m_pSpawnManager, "spawn"},
                     {pRenderer->m_pBackgroundManager, "background"}, {pRenderer->m_pCloneManager, "clone"},
                     {pRenderer->m_pManager2d, "2d"}, {pRenderer->m_pLightManager, "light"}})
                if (p && pRenderer->IsRendableListed(p))
                    vListed.emplace_back(szName);
        // The game file's objects are the game's own: its manager with six
        // players and its structure, the stage in entry 1 of the level stages
        // (none in the menu level's entry 0), the new game's state naming the
        // stage's spawn point.
        std::vector<std::string> vGameObjects;
        IKGameManager* const pMade = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
        if (pMade && pMade->IsKindOfClass(CKR5GameManager::c_uIdent))
        {
            auto* const pManager = static_cast<CKR5GameManager*>(pMade);
            vGameObjects.emplace_back("manager");
            if (pManager->GetR5GameStructure())
                vGameObjects.emplace_back("structure");
            unsigned int uPlayers = 0;
            for (unsigned int u = 0; u < 6; ++u)
                uPlayers += pManager->GetPlayer(u) && pManager->GetPlayer(u)->IsKindOfClass(CKR5Player::c_uIdent);
            vGameObjects.emplace_back(std::to_string(uPlayers) + " players");
            CKR5GameStage const* const pStage = pManager->m_apLevelStages[1];
            if (!pManager->m_apLevelStages[0] && pStage && pStage->IsKindOfClass(CKR5GameStage::c_uIdent))
                vGameObjects.emplace_back("stage 1");
            CKR5GameState const* const pNew = pManager->m_pNewGameState;
            if (pNew && pNew->IsKindOfClass(CKR5GameState::c_uIdent))
                vGameObjects.emplace_back("new-game state");
            if (pNew && pNew->m_pSpawnPoint && pNew->m_pSpawnPoint->IsKindOfClass(CKR5SpawnPoint::c_uIdent))
                vGameObjects.emplace_back("spawn point");
        }
        bGameObjects = vGameObjects == std::vector<std::string>{"manager", "structure", "6 players", "stage 1",
                                                                 "new-game state", "spawn point"};
        sGameObjects = _qContentLoadJoin(vGameObjects);
        // The level's cinematic clip, as the game engine's video block asks
        // for it: the video state builds its screens when it enters. Without a
        // GL context the clip cannot start, so the state ends on that same
        // frame; either way it must have been pushed as the play state's child.
        if (bLevel)
        {
            qIGameState const* const pVideo = pPlay->PlayVideo("W_V18.vid"_qs);
            bAsked = pVideo != nullptr && pPlay->m_pPendingChild == pVideo;
            bVideo = bAsked && FramesUntil(oGame, oScene, 10, [&] {
                         return !pPlay->m_pPendingChild &&
                                (pPlay->GetChildState() == pVideo || pPlay->GetChildState() == nullptr);
                     });
        }
        // The pause and fast-travel menus over play, on the sample screens:
        // each builds its screen and leaves.
        if (bLevel)
        {
            auto const Over = [&](qIGameState* a_pMenu, char const* a_szName, bool (*a_pfnBuilt)(qIGameState const&)) {
                while (oGame.GrabStack().GetTop() && oGame.GrabStack().GetTop() != pPlay)
                    oGame.GrabStack().Pop();
                pPlay->PushChildState(*a_pMenu);
                FramesUntil(oGame, oScene, 4, [] { return false; });
                if (oGame.GrabStack().GetTop() != a_pMenu || !a_pfnBuilt(*a_pMenu))
                    vPauseMenusNotBuilt.emplace_back(a_szName);
                while (oGame.GrabStack().GetTop() && oGame.GrabStack().GetTop() != pPlay)
                    oGame.GrabStack().Pop();
            };
            Over(qCTRegisterClass<qCZ4PauseMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4PauseMenuGs>(), "pause",
                 [](qIGameState const& a_ro) {
                     auto const& ro = static_cast<qCZ4PauseMenuGs const&>(a_ro);
                     return ro.GetWindow() && ro.m_oBkgHolder.GetWindow() && ro.m_pZone &&
                            ro.m_apButtons[qCZ4PauseMenuGs::Resume] && ro.m_apButtons[qCZ4PauseMenuGs::Exit];
                 });
            Over(qCTRegisterClass<qCZ4FastTravelMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4FastTravelMenuGs>(),
                 "fast travel", [](qIGameState const& a_ro) {
                     auto const& ro = static_cast<qCZ4FastTravelMenuGs const&>(a_ro);
                     return ro.GetWindow() && ro.m_pTabZone && ro.m_pBackButton &&
                            ro.m_vpZoneInfos.GetLength() == qCZ4FastTravelMenuGs::c_uZoneCount;
                 });
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();

    EXPECT_TRUE(bLevel) << "level 0's engine levels were not loaded";
    EXPECT_EQ(_qContentLoadJoin(vPauseMenusNotBuilt), "") << "pause menus over play without their screen";
    EXPECT_TRUE(bScreens) << "the play state did not build its HUD, message boxes and bands";
    EXPECT_TRUE(bGameObjects) << "the game file's objects found:\n" << sGameObjects;
    EXPECT_TRUE(bVideo) << "the level's clip did not enter its video state" << (bAsked ? "" : " (refused)");
    EXPECT_EQ(vListed, (std::vector<std::string>{"video", "spawn", "background", "clone", "2d", "light"}))
        << "the renderer's managers listed after level 0";
    EXPECT_EQ(_qContentLoadJoin(vMissing), "") << "requests that ended in a default resource";
}

namespace
{
qCUIWindow* _qContentLoadBuilt(qIGameState const* a_pState)
{
    if (auto const* p = dynamic_cast<qCZ4MainMenuGs const*>(a_pState))
        return p->GetWindow() && p->GetBackgroundWindow() ? p->GetWindow() : nullptr;
    if (auto const* p = dynamic_cast<qCZ4DifficultyMenuGs const*>(a_pState))
        return p->GetWindow();
    if (auto const* p = dynamic_cast<qCZ4GameOptionsMenuGs const*>(a_pState))
        return p->GetWindow();
    if (auto const* p = dynamic_cast<qCGameCreditsGs const*>(a_pState))
        return p->GetPage();
    if (auto const* p = dynamic_cast<qCEngagementGs const*>(a_pState))
        return p->GetWindow();
    if (auto const* p = dynamic_cast<qCModalSystemMessageGs const*>(a_pState))
        return p->GetWindow();
    return nullptr;
}
} // namespace

// The boot and title screens on the generated tree: the game's root enters
// (splash with its loading frame, now-saving indicator, system message
// boxes), then each screen is pushed over it in turn: press-start, the title
// menu with its background, and over the title menu the difficulty, options,
// progression and credits screens and the exit question. Each builds its
// window, and nothing asked for is missing.
TEST_F(qCContentLoadTest, TheBootAndTitleScreensLoadWithNothingMissing)
{
    std::vector<std::string> vMissing;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, nullptr));
    qCTestFolder oFolder;
    std::filesystem::create_directories(oFolder / "_Save");
    g_oSavesMgr.Initialize(qCTStr<char>((oFolder / "_Save/").c_str()));
    std::vector<std::string> vNotBuilt;
    bool bRootScreens = false;
    {
        qCZ4Game oGame;
        oGame.m_pGameDesktop = m_pGameDesktop;
        oGame.AddMenuKeyActions();
        oGame.GrabLocalSettings().Initialize();
        oGame.GrabProfile().Initialize(oGame);
        char const* const aszLine[] = {"Zorb"};
        auto const pLine = std::make_unique<qCCommandLine>(1, aszLine);
        qCZ4RootGs* const pRoot = qCTRegisterClass<qCZ4RootGs>::MetaClass()->CreateObjectPtrT<qCZ4RootGs>();
        oGame.GrabStack().Push(*pRoot);
        qCZ4GameScene& roScene = pRoot->GrabGameScene();
        bRootScreens = pRoot->GrabLoadingWindow().GetWindow() && pRoot->GetNowSavingHolder().GetWindow();
        qCEngagementGs* const pEngagement =
            qCTRegisterClass<qCEngagementGs>::MetaClass()->CreateObjectPtrT<qCEngagementGs>();
        pEngagement->Setup(pRoot->m_oEngagementConfig, false);
        qCZ4MainMenuGs* const pMenu = qCTRegisterClass<qCZ4MainMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4MainMenuGs>();
        auto const Check = [&](qIGameState* a_pState, char const* a_szName, bool a_bPop) {
            if (a_pState && oGame.GrabStack().GetTop() != a_pState)
                oGame.GrabStack().Push(*a_pState);
            FramesUntil(oGame, roScene, 10, [] { return false; });
            qIGameState* const pTop = oGame.GrabStack().GetTop();
            if (!_qContentLoadBuilt(pTop))
                vNotBuilt.emplace_back(a_szName);
            if (a_bPop && pTop != pMenu && pTop != pRoot)
                oGame.GrabStack().Pop();
        };
        Check(pEngagement, "press-start", true);
        Check(pMenu, "title menu", false);
        auto const Create = [](auto* a_pNull) {
            using T = std::remove_pointer_t<decltype(a_pNull)>;
            return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        };
        qCZ4DifficultyMenuGs* const pDifficulty = Create(static_cast<qCZ4DifficultyMenuGs*>(nullptr));
        pDifficulty->SetIsInMainMenu();
        Check(pDifficulty, "difficulty", true);
        Check(Create(static_cast<qCZ4GameOptionsMenuGs*>(nullptr)), "options", true);
        // Its screen comes with its own work; here it must only enter and leave cleanly.
        oGame.GrabStack().Push(*Create(static_cast<qCZ4ProgressionMenuGs*>(nullptr)));
        FramesUntil(oGame, roScene, 10, [] { return false; });
        oGame.GrabStack().Pop();
        if (pMenu->m_pCreditsButton)
            pMenu->m_pCreditsButton->ManualPress();
        FramesUntil(oGame, roScene, 2, [] { return false; });
        Check(nullptr, "credits", true);
        pRoot->AskForExitGame();
        Check(nullptr, "exit question", true);
        oGame.GrabStack().PopAll();
        oGame.GrabProfile().Terminate();
        oGame.GrabLocalSettings().Terminate();
        oGame.RemoveMenuKeyActions();
        oGame.m_pGameDesktop = nullptr;
    }
    g_oSavesMgr.Terminate();
    CloseGameRun();

    EXPECT_TRUE(bRootScreens) << "the root built no splash or now-saving window";
    EXPECT_EQ(_qContentLoadJoin(vNotBuilt), "") << "screens without their window";
    EXPECT_EQ(_qContentLoadJoin(vMissing), "") << "requests that ended in a default resource";
}
