#include "Common/Engine/qGame.h"
#include "Common/Engine/qUserProfile.h"
#include "Common/Kernel/qCommandLine.h"

#include <gtest/gtest.h>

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
    SExpected const oUntouched = {640, true, "Before", false};
    char const* const aszIndexes[] = {nullptr, "1", "2", "-1"};  // absent, in range, out of range (twice)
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

            SExpected oExpected = oUntouched;
            if (szIndex && std::string(szIndex) == "1")
                oExpected = {0, false, "Right", true};
            if (szFullScreen)
                oExpected = {0, std::string(szFullScreen) == "1", "", true};

            qSEngineCallLog oLog;
            qCTestEngine oEngine(oLog);
            oEngine.SetStartOptions(qCUInt2(640, 480), true, "Before", false);
            qCRecordingGame oGame(oLog, "G");
            oGame.qIGame::PreModuleInitialization(*oGame.GrabStack().GetTop());

            EXPECT_EQ(oEngine.m_u2StartSize, qCUInt2(oExpected.m_uWidth, oExpected.m_uWidth ? 480 : 0)) << sWhat;
            EXPECT_EQ(oEngine.m_bStartFullScreen, oExpected.m_bFullScreen) << sWhat;
            EXPECT_EQ(std::string(oEngine.m_sStartScreenName.m_sz, oEngine.m_sStartScreenName.GetLength()),
                      oExpected.m_szScreen)
                << sWhat;
            EXPECT_EQ(oEngine.m_bStartResizable, oExpected.m_bResizable) << sWhat;
        }
    }
    Pf::SetFakeDisplays(nullptr);
}

// Loading the configuration adds a default profile and makes it current.
TEST(qIGame, LoadingTheConfigurationCreatesTheCurrentDefaultProfile)
{
    struct qCPlainGame : qIGame
    {
    } oGame;
    qCLocalGameInfoManager& roManager = *qCLocalGameInfoManager::Get();
    unsigned int const uBefore = roManager.GetProfilesCount();
    qCCommandLine const oCommandLine;
    oGame.LoadConfigAndRpcIdentify(oCommandLine, false);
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
    EXPECT_NEAR(roFree.m_fDistanceToTarget, std::sqrt(100.0f * 100 + 30 * 30 + 80 * 80), 1e-3f);
    EXPECT_EQ(oGame.GrabCamera().m_vPos, qCVec3(10, 10, 10));
}
