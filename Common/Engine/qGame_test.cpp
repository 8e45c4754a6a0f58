/*
 * Runs the base qIGame code against fake displays, a settings folder, a recording engine and a
 * recording render module, and checks the state it leaves behind. The start-option test writes
 * settings, seeds the engine, runs the base initialization step and compares four engine fields.
 * The others check the profile added by loading the configuration, the free camera's starting
 * view, and the layers and passes that pipeline setup puts on a view. The fakes are in place
 * before the game code that uses them runs, and the display list and pending view resources are
 * released at the end of their tests.
 */
#include "Common/Engine/qGame.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Engine/qUserProfile.h"
#include "Common/Kernel/qCommandLine.h"

#include <gtest/gtest.h>

#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qViewRenderLayer.h"

#include <cmath>
#include <string>
#include <vector>

#include "Common/Engine/qEngine_testutil.h"
#include "Platform/Shell/PfDisplay.h"

// "StartScreenIndex" picks a display by its place in the list when in range;
// a present "Fullscreen" then sets full screen and clears the display's name.
// Options the settings do not touch keep what the engine had.
TEST(qIGame, StartOptionsFollowTheScreenIndexThenTheFullScreenKey)
{
    std::vector<Pf::FakeDisplay> const aDisplays = {
        {"Left", 0, 0, 1920, 1080, 60, 4, {}},
        {"Right", 1920, 0, 1280, 1024, 60, 4, {}},
    };
    Pf::SetFakeDisplays(&aDisplays);

    struct SExpected
    {
        uint32_t m_uWidth;
        bool m_bFullScreen;
        char const* m_szScreen;
        bool m_bResizable;
    };
    // These are the values handed to SetStartOptions below. Each differs from what a valid index
    // would set, so a stray write shows up in at least one field.
    SExpected const oUntouched = {640, true, "Before", false};
    char const* const aszIndexes[] = {nullptr, "1", "2", "-1"};  // absent, in range, out of range (twice)
    // Four index cases times three full-screen cases give twelve runs, and sWhat names the failing
    // one.
    char const* const aszFullScreens[] = {nullptr, "0", "1"};
    for (char const* szIndex : aszIndexes)
    {
        for (char const* szFullScreen : aszFullScreens)
        {
            std::string const sWhat = std::string("index ") + (szIndex ? szIndex : "absent") + ", full screen " +
                                      (szFullScreen ? szFullScreen : "absent");
            qCEngineSettingsFolder oFolder;
            std::string sSettings = "[Render]\n";
            if (szIndex)
                sSettings += std::string("StartScreenIndex=") + szIndex + "\n";
            if (szFullScreen)
                sSettings += std::string("Fullscreen=") + szFullScreen + "\n";
            oFolder.WriteSettings(sSettings);

            // The expectation is built in the order the settings apply, and the later key replaces
            // the whole result. Index "1" with full screen "0" first gives {0, false, "Right",
            // true}, then {0, false, "", true}, so the display picked by the index is lost.
            SExpected oExpected = oUntouched;
            if (szIndex && std::string(szIndex) == "1")
                oExpected = {0, false, "Right", true};
            if (szFullScreen)
                oExpected = {0, std::string(szFullScreen) == "1", "", true};

            qSEngineCallLog oLog;
            qCTestEngine oEngine(oLog);
            oEngine.SetStartOptions(qCUInt2(640, 480), true, "Before", false);
            qCRecordingGame oGame(oLog, "G");
            // The qualified call runs the base version even if qCRecordingGame overrides it.
            oGame.qIGame::PreModuleInitialization(*oGame.GrabStack().GetTop());

            // The table holds only the width: an untouched size is 640 by 480, and a changed one
            // is 0 by 0.
            EXPECT_EQ(oEngine.m_u2StartSize, qCUInt2(oExpected.m_uWidth, oExpected.m_uWidth ? 480 : 0)) << sWhat;
            EXPECT_EQ(oEngine.m_bStartFullScreen, oExpected.m_bFullScreen) << sWhat;
            EXPECT_EQ(std::string(oEngine.m_sStartScreenName.m_sz, oEngine.m_sStartScreenName.GetLength()),
                      oExpected.m_szScreen)
                << sWhat;
            EXPECT_EQ(oEngine.m_bStartResizable, oExpected.m_bResizable) << sWhat;
        }
    }
    // The fake list points at a vector local to this test, so it is withdrawn before that vector
    // is destroyed.
    Pf::SetFakeDisplays(nullptr);
}

// Loading the configuration adds a default profile and makes it current.
TEST(qIGame, LoadingTheConfigurationCreatesTheCurrentDefaultProfile)
{
    struct qCPlainGame : qIGame
    {
    } oGame;
    qCLocalGameInfoManager& roManager = *qCLocalGameInfoManager::Get();
    // The manager is reached through a global accessor and may already hold profiles, so the test
    // compares against the count it found. The new profile is then expected at index uBefore.
    unsigned int const uBefore = roManager.GetProfilesCount();
    qCCommandLine const oCommandLine;
    oGame.LoadConfigAndRpcIdentify(oCommandLine, false);
    // This has to stop the test on failure, because the next line indexes the entry that should
    // have been added.
    ASSERT_EQ(roManager.GetProfilesCount(), uBefore + 1);
    EXPECT_EQ(roManager.GetCurrentProfile(), &roManager.m_vProfiles[uBefore]);
}

TEST(qCCamera, TheGamesFreeCameraStartsAboveTheOriginLookingAtIt)
{
    struct qCPlainGame : qIGame
    {
    } oGame;
    qCCamera const& roFree = oGame.GrabFreeCamera();
    EXPECT_EQ(roFree.m_vPos, qCVec3(100, 30, 80));
    EXPECT_EQ(roFree.m_vTarget, qCVec3(0, 0, 0));
    // The distance must agree with the position: the square root of 10000 + 900 + 6400 = 17300 is
    // about 131.53. The tolerance absorbs float rounding.
    EXPECT_NEAR(roFree.m_fDistanceToTarget, std::sqrt(100.0f * 100 + 30 * 30 + 80 * 80), 1e-3f);
    EXPECT_EQ(oGame.GrabCamera().m_vPos, qCVec3(10, 10, 10));
}

TEST(qIGame, TheBaseRenderPipelineSetupAddsTheEnabledSceneLayerWithTheDefaultPasses)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    {
        qCTResourcePtr<qCGfxView> pView = qCGfxView::Request(qCGfxView::DynamicRef(), g_oGfxViewLibrary.GetDefaultRscRequest());
        ASSERT_NE(pView.Get(), nullptr);
        qIGame oGame;
        oGame.SetupRenderPipeline(pView, qSGameRenderPipelineMode::Game);
        qCRenderPipeline* const pPipeline = pView->GetPipeline();
        ASSERT_NE(pPipeline, nullptr);
        qCTVector<qCTString<char>> vNames;
        pPipeline->ListRenderPassNames(vNames);
        // Three names are listed although the layer has four passes: "~DebugDraw", checked below
        // at index 3, is left out of the list.
        ASSERT_EQ(vNames.GetLength(), 3u);
        EXPECT_EQ(vNames[0].Str(), "scene.Opaque"_qs);
        EXPECT_EQ(vNames[1].Str(), "scene.Transparent"_qs);
        EXPECT_EQ(vNames[2].Str(), "scene.Additive"_qs);
        qCViewRenderLayer* const pScene = static_cast<qCViewRenderLayer*>(pPipeline->FindLayerByName("scene"_qs));
        ASSERT_NE(pScene, nullptr);
        EXPECT_TRUE(pScene->IsEnabled());
        ASSERT_EQ(pScene->GetPassCount(), 4u);
        EXPECT_EQ(pScene->GetPass(3)->GetName().Str(), "~DebugDraw"_qs);
        EXPECT_EQ(pScene->GetShadowCache(), &pPipeline->GrabShadowLayerCache());

        // The edition graph reaches the first "scene" layer.
        qCSceneGraph oGraph;
        oGame.SetEditionSceneGraph(pView, &oGraph);
        EXPECT_EQ(pScene->GetSceneGraph(), &oGraph);
        oGame.SetEditionSceneGraph(pView, nullptr);
        EXPECT_EQ(pScene->GetSceneGraph(), nullptr);
        oGame.SetEditionSceneGraph(qCTResourcePtr<qCGfxView>(), &oGraph);     // no view: nothing

        // A second setup keeps the pipeline and adds to it.
        oGame.SetupRenderPipeline(pView, qSGameRenderPipelineMode::Game);
        EXPECT_EQ(pView->GetPipeline(), pPipeline);
        // Each setup with a view adds one layer, so two now exist. The calls with an empty view
        // add none.
        EXPECT_EQ(pPipeline->GetLayerCount(), 2u);
        pPipeline->_ComputeLayersOrdering();
        pPipeline->Render(*pView);
        EXPECT_EQ(pPipeline->GetFrameCounter(), 1u);
        oGame.SetupRenderPipeline(qCTResourcePtr<qCGfxView>(), qSGameRenderPipelineMode::Game);   // no view: nothing
    }
    // The flush comes after the block has dropped its view reference and while oModule, declared
    // outside it, is still alive.
    g_oGfxViewLibrary.FlushPendingResources();
}
