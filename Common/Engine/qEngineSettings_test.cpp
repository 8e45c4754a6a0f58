// The engine's settings files: the change signal raised only for a changed
// date, a missing file, and the engine as the one singleton.
#include "Common/Engine/qEngine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "Common/Engine/qEngine_testutil.h"

namespace
{
class qCListeningEngine : public qIEngine
{
public:
    explicit qCListeningEngine(qSEngineCallLog& a_roLog) : m_roLog(a_roLog) {}
    // No window is made here.
    qIRenderWindow* AddRenderWindow(qCUIWindowMgr&, qCUInt2 const&, bool, qCTStr<char> const&, bool, bool) override
    {
        return nullptr;
    }
    void _RemoveRenderWindow(qIRenderWindow&) override {}
    void _Changed(qCConfigFile const&) { m_roLog.Add("Engine.Changed"); }
    qSEngineCallLog& m_roLog;
};

// Moves the file's date by a whole minute, whatever the clock's resolution.
void Touch(std::string const& a_sPath)
{
    auto const oTime = std::filesystem::last_write_time(a_sPath);
    std::filesystem::last_write_time(a_sPath, oTime + std::chrono::minutes(1));
}
} // namespace

TEST(qIEngine, TheSettingsFileChangeSignalIsRaisedOnlyForAChangedDate)
{
    qCEngineSettingsFolder oFolder;
    oFolder.WriteSettings("[Render]\nMaxFps=30\n");
    qSEngineCallLog oLog;
    qCListeningEngine oEngine(oLog);
    qCRecordingModule oA(oLog, "A"), oB(oLog, "B");
    qCFileDateChecker& roChecker = _qGrabEngineSettingsDateChecker();

    qCConfigFile const& roFile = oEngine.GrabEngineConfigFile();
    ASSERT_TRUE(roFile.IsOpen());
    unsigned int uMaxFps = 0;
    EXPECT_TRUE(roFile.ReadUInt("Render", "MaxFps", uMaxFps));
    EXPECT_EQ(uMaxFps, 30u);
    oA.PreInitialize(roFile, oEngine.m_oConfigFileModified);
    oB.PreInitialize(roFile, oEngine.m_oConfigFileModified);
    oEngine.m_oConfigFileModified.Add(&oEngine, &qCListeningEngine::_Changed);

    // The first open raised nothing; an unchanged date past the interval neither.
    roChecker.m_iLastCheckTime = 0;
    EXPECT_EQ(&oEngine.GrabEngineConfigFile(), &roFile);
    EXPECT_EQ(oLog.m_s, "");

    oFolder.WriteSettings("[Render]\nMaxFps=60\n");
    Touch(oFolder / "EngineSettings.ini");
    // Within the interval the new date is not looked at.
    EXPECT_TRUE(oEngine.GetEngineConfigFile().IsOpen());
    EXPECT_EQ(oLog.m_s, "");
    // Past it: reopened, the signal raised once, handlers in the order they were connected.
    roChecker.m_iLastCheckTime = 0;
    oEngine.GrabEngineConfigFile();
    EXPECT_EQ(oLog.m_s, "A.Signal A.ConfigFileModified B.Signal B.ConfigFileModified Engine.Changed ");
    EXPECT_TRUE(roFile.ReadUInt("Render", "MaxFps", uMaxFps));
    EXPECT_EQ(uMaxFps, 60u);
    oLog.m_s.clear();
    roChecker.m_iLastCheckTime = 0;
    oEngine.GrabEngineConfigFile();
    EXPECT_EQ(oLog.m_s, "");
}

TEST(qIEngine, AMissingSettingsFileStaysClosedAndRaisesNothing)
{
    qCEngineSettingsFolder oFolder;
    qSEngineCallLog oLog;
    qCListeningEngine oEngine(oLog);
    EXPECT_FALSE(oEngine.GrabEngineConfigFile().IsOpen());
    _qGrabEngineSettingsDateChecker().m_iLastCheckTime = 0;
    EXPECT_FALSE(oEngine.GrabEngineConfigFile().IsOpen());
    oEngine._GrabInternalEngineConfigFile();
    EXPECT_FALSE(_qIsInternalEngineSettingsPresent());
    EXPECT_FALSE(oEngine.GetInternalEngineConfigFile().IsOpen());
    EXPECT_EQ(oLog.m_s, "");
}

TEST(qIEngine, IsTheSingletonWhileItLives)
{
    qSEngineCallLog oLog;
    EXPECT_EQ(*qIEngine::_GrabPointer(), nullptr);
    {
        qCListeningEngine oEngine(oLog);
        EXPECT_EQ(*qIEngine::_GrabPointer(), &oEngine);
    }
    EXPECT_EQ(*qIEngine::_GrabPointer(), nullptr);
}
