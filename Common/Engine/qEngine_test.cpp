/*
 * Runs whole engines against settings files written to a test folder and checks how they start,
 * read their keys, step frames and shut down. Recording modules, windows and references append
 * their calls to one shared log string, and comparing that string as a whole checks the order of
 * the calls as well as their presence. The settings state, render settings, archive manager and
 * watermark list are process-wide and outlive each engine. Tests that build several engines
 * therefore reset what they need before the next one, above all by clearing the settings state so
 * that the new file is opened afresh.
 */
#include "Common/Engine/qEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Render/q2dRenderModule.h"
#include "Common/Render/qIconMetaItemUserData.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Resource/qGlobalResourceRef.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qTextStream.h"
#include "Common/Math/qImRenderModule.h"
#include "Common/Ui/q2dWatermark.h"
#include "Common/Ui/qUIWindowMgr.h"

namespace
{
// A fresh settings folder, default render settings and the platform's
// progress and focus functions put back at the end.
class qCEngineTest : public ::testing::Test
{
protected:
    // The render settings are process-wide, and a missing key keeps the current value, so
    // leftovers of an earlier test would pass for defaults.
    qCEngineTest() { qCRenderSettings::Grab() = qCRenderSettings(); }
    ~qCEngineTest() override
    {
        // The end is notified while the callback is still set, and only then is the callback taken
        // away. An engine local to the test body is already destroyed by now.
        qPlatform::NotifyProcessEnd();
        qPlatform::SetNotifyProcessFunction(nullptr);
        qPlatform::SetHasFocusFunction(nullptr);
        qCRenderSettings::Grab() = qCRenderSettings();
    }
    qCEngineSettingsFolder m_oFolder;
    // The recorders hold a reference to this log. As a fixture member it outlives the modules,
    // references and engines that are local to a test body.
    qSEngineCallLog m_oLog;
};

// Rewriting a file within one tick of the file system's clock can leave its date unchanged. Moving
// the date by a minute makes the change certain to show.
void TouchEngine(std::string const& a_sPath)
{
    auto const oTime = std::filesystem::last_write_time(a_sPath);
    std::filesystem::last_write_time(a_sPath, oTime + std::chrono::minutes(1));
}

// A global reference that logs "Ref.Initialize" and "Ref.Destroy", the first
// marked "!" when the engine settings file was grabbed before it.
class qCRecordingGlobalRef : public qCTGlobalResourceRef<qCTextStream, 97002>
{
public:
    explicit qCRecordingGlobalRef(qSEngineCallLog& a_roLog) : m_roLog(a_roLog) {}
    void Initialize() override
    {
        qCTGlobalResourceRef::Initialize();
        // The first GrabEngineConfigFile fills the checker's path, so a path with a length here
        // means that the settings file was asked for too early.
        m_roLog.Add(_qGrabEngineSettingsDateChecker().m_sPath.GetLength() ? "Ref.Initialize!" : "Ref.Initialize");
    }
    void Destroy() override
    {
        // Logged before the base class lets go of the resource, so the entry marks the start of
        // the release.
        m_roLog.Add("Ref.Destroy");
        qCTGlobalResourceRef::Destroy();
    }
    qSEngineCallLog& m_roLog;
};

// A 2D module that logs whether its text quad cache is still allocated when
// the modules free their resources and when they terminate.
class qCEngineTest2dModule : public qI2dRenderModule
{
public:
    // Gives the cache some capacity from the start, so a log entry without "(cache)" can only mean
    // that the memory was given back.
    explicit qCEngineTest2dModule(qSEngineCallLog& a_roLog) : m_roLog(a_roLog) { _EnsureRectCacheLength(8); }
    char const* GetName() const override { return "2D"; }
    void FreeModuleResources() override
    {
        // Capacity is asked rather than length: a cache that was emptied but not freed still has
        // to show up in the log.
        m_roLog.Add(std::string(m_vRectCache.GetCapacity() ? "2D.Free(cache)" : "2D.Free") + _Icons());
    }
    void TerminateModule() override
    {
        m_roLog.Add(std::string(m_vRectCache.GetCapacity() ? "2D.Terminate(cache)" : "2D.Terminate") + _Icons());
    }
    // "+icons" while an editor icon still holds a texture.
    static char const* _Icons()
    {
        // Stops at the first icon whose red texture is set; an icon's other textures are not
        // looked at. The list pointer may be null, which counts as no icons.
        qCIconMetaItemUserData::List* const pList = qCIconMetaItemUserData::GetGlobalList();
        if (pList)
            for (qCIconMetaItemUserData* p = pList->GetFirst(); !qCIconMetaItemUserData::List::IsEnd(p); p = p->GetNext())
                if (p->m_rRedTexture.Get())
                    return "+icons";
        return "";
    }
    qSEngineCallLog& m_roLog;
};
} // namespace

// A, B and the 2D module are made in that order, yet the vector ends up as C, 2D, B, A: the later
// one stands nearer the front. Shutting down walks it from the end, hence A, B, 2D, C in both the
// free and the terminate pass. At start-up B and A initialise before the main window exists and C
// after it, while the resources load in plain vector order. The 2D module logs nothing on
// starting, so it is absent from the first string.
TEST_F(qCEngineTest, ModulesStartInVectorOrderAndStopFromItsEnd)
{
    m_oFolder.WriteSettings("[Render]\nMaxFps=30\n");
    qCRecordingModule oA(m_oLog, "A"), oB(m_oLog, "B");
    qCEngineTest2dModule o2d(m_oLog);
    qCRecordingGlobalRef oRef(m_oLog);
    qCTestEngine oEngine(m_oLog);
    oEngine.Initialize();
    oEngine.InitializeModules();
    // The global references get their classes before anything reads the
    // settings file. The end of the start-up's progress notification shows
    // on the main window.
    EXPECT_EQ(m_oLog.m_s,
              "Engine.RegisterPlatformSpecificModules Ref.Initialize "
              "B.InitializeModule B.ConfigFileModified A.InitializeModule A.ConfigFileModified "
              "Engine.OnInitializeMain Engine.OnInitializeGraphics Engine.AddRenderWindow(W1) W1.SetTitle(QEngine) "
              "C.InitializeModule C.LoadModuleResources B.LoadModuleResources A.LoadModuleResources "
              "Engine.OnPostInitialize W1.DisplayProgress ");
    // Other linked modules (the input module) take their places too.
    std::string sOrder;
    // One-letter names pick out the recording modules; this drops "2D" too, along with whatever
    // else is linked in.
    for (unsigned int i = 0; i < oEngine.m_vModules.GetLength(); ++i)
        if (std::string(oEngine.m_vModules[i]->GetName()).size() == 1)
            sOrder += oEngine.m_vModules[i]->GetName();
    EXPECT_EQ(sOrder, "CBA");
    EXPECT_EQ(qCRenderSettings::Get().m_uMaxFps, 30u);
    ASSERT_NE(oEngine.m_pUIWindowMgr, nullptr);
    EXPECT_EQ(oEngine.GetMainRenderWindow(), oEngine.GetFirstRenderWindow());
    EXPECT_EQ(oEngine.m_pUIWindowMgr->GetDesktopCount(), 1u);

    // A changed file: every module's handler, then the engine's.
    m_oLog.m_s.clear();
    m_oFolder.WriteSettings("[Render]\nMaxFps=60\n");
    TouchEngine(m_oFolder / "EngineSettings.ini");
    // Makes the check interval count as elapsed. Otherwise the grab could answer from its last
    // check and miss the new date.
    _qGrabEngineSettingsDateChecker().m_iLastCheckTime = 0;
    oEngine.GrabEngineConfigFile();
    EXPECT_EQ(m_oLog.m_s, "C.Signal C.ConfigFileModified B.Signal B.ConfigFileModified A.Signal A.ConfigFileModified "
                          "Engine.ConfigFileModified ");
    EXPECT_EQ(qCRenderSettings::Get().m_uMaxFps, 60u);

    // The global references are released before the modules free their
    // resources. A second window goes before the main window's desktop is
    // cleared; the main window goes after the graphics shut down, and the 2D
    // text cache with it, before the modules terminate. Editor icons release
    // their textures after the modules free theirs.
    oEngine.AddRenderWindow(*oEngine.m_pUIWindowMgr, qCUInt2(), false, ""_qs, true, false);
    // The icon lives until the end of the test, so the loss of its texture has to come from the
    // shut-down and not from the icon's destructor.
    qCIconMetaItemUserData oIcon;
    oIcon.m_rRedTexture = qCTexture::RequestEmpty(qCUInt2(2, 2), qCRscRequest(0));
    ASSERT_NE(oIcon.m_rRedTexture.Get(), nullptr);
    m_oLog.m_s.clear();
    oEngine.ShutDownModules();
    // The 2D entries carry the proof: "2D.Free(cache)+icons" against a bare "2D.Terminate" shows
    // that the text cache and the icon's texture both went between the two passes.
    EXPECT_EQ(m_oLog.m_s,
              "Engine.OnPreShutDown Ref.Destroy Engine.OnShutDownMain "
              "A.FreeModuleResources B.FreeModuleResources 2D.Free(cache)+icons C.FreeModuleResources "
              "Engine._RemoveRenderWindow(W2) W1._ClearDesktop Engine.OnShutDownGraphics Engine._RemoveRenderWindow(W1) "
              "A.TerminateModule B.TerminateModule 2D.Terminate C.TerminateModule "
              "Engine.UnregisterPlatformSpecificModules ");
    EXPECT_EQ(oIcon.m_rRedTexture.Get(), nullptr);
    // The engine object is still alive here, so these checks show that the shut-down itself
    // empties it, without help from the destructor.
    EXPECT_EQ(oEngine.m_vModules.GetLength(), 0u);
    EXPECT_EQ(oEngine.m_oConfigFileModified.GetCount(), 0u);
    EXPECT_EQ(oEngine.m_sTitle.GetLength(), 0u);
    EXPECT_EQ(oEngine.GetRenderWindowCount(), 0u);
    EXPECT_EQ(oEngine.GetMainRenderWindow(), nullptr);
    EXPECT_EQ(oEngine.m_pUIWindowMgr, nullptr);
    EXPECT_EQ(qCUIWindowMgr::Get(), nullptr);
}

// Each row writes one file and compares the nine resulting values. The first two rows give the
// defaults: 0, 5, true, true, 8, 10, false, false, true.
TEST_F(qCEngineTest, SettingsFilesGiveTheLimiterKeysOrKeepTheDefaults)
{
    struct Case
    {
        char const* m_szName;
        char const* m_szFile;               // null: no file
        unsigned int m_uMaxFps, m_uFpsIfNoFocus;
        bool m_bRunIfNoFocus, m_bVSync;
        unsigned int m_uLowFps, m_uSlowMode;
        bool m_bSimulateLowFps, m_bShowLoadingProgress, m_bLensFlareQuery;
    };
    // LowFPS stands before the long line and must still arrive as 4. A number of 2,000 sevens fits
    // no unsigned int, and the row expects MaxFps to keep its default 0. The string is a named
    // local because the table keeps only its c_str() pointer.
    std::string const sLongLine = "[Render]\nLowFPS=4\nMaxFps=" + std::string(2000, '7') + "\n";
    // Three rows show the edges of number reading. "zero divisors" lifts FpsIfNoFocus and SlowMode
    // to 1 but leaves LowFPS at 0. "not numbers" makes the reads fail, so the defaults 0, 10 and
    // true stay. "minus one" wraps to 4294967295, the largest 32-bit unsigned value, and is kept.
    Case const aCases[] = {
        {"no file", nullptr, 0, 5, true, true, 8, 10, false, false, true},
        {"empty", "", 0, 5, true, true, 8, 10, false, false, true},
        {"every key",
         "[Render]\nMaxFps=60\nFpsIfNoFocus=3\nRunIfNoFocus=0\nVSync=0\nLowFPS=12\nSlowMode=4\nSimulateLowFps=1\n"
         "ShowLoadingProgress=1\nLastFrameLensFlareQuery=0\n",
         60, 3, false, false, 12, 4, true, true, false},
        {"a missing key keeps its value", "[Render]\nLowFPS=20\n", 0, 5, true, true, 20, 10, false, false, true},
        {"zero divisors", "[Render]\nFpsIfNoFocus=0\nSlowMode=0\nLowFPS=0\n", 0, 1, true, true, 0, 1, false, false, true},
        {"not numbers", "[Render]\nMaxFps=abc\nSlowMode=abc\nVSync=abc\n", 0, 5, true, true, 8, 10, false, false, true},
        {"minus one", "[Render]\nMaxFps=-1\nLowFPS=-1\n", 4294967295u, 5, true, true, 4294967295u, 10, false, false, true},
        {"another section", "[Debug]\nMaxFps=60\n", 0, 5, true, true, 8, 10, false, false, true},
        {"a 2,000-character line", sLongLine.c_str(), 0, 5, true, true, 4, 10, false, false, true},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // Without this a row that leaves a key out would inherit the value of the row before it.
        // The engine's own members start fresh because each row makes a new engine.
        qCRenderSettings::Grab() = qCRenderSettings();
        std::filesystem::remove(m_oFolder / "EngineSettings.ini");
        if (c.m_szFile)
            m_oFolder.WriteSettings(c.m_szFile);
        // Closes the previous row's file, so the grab below has to open the new one whatever the
        // date checker would say about it.
        _qClearEngineSettings();
        qCTestEngine oEngine(m_oLog);
        // The first open raises no signal, so the handler is called directly with the file just
        // grabbed.
        oEngine._OnConfigFileModified(oEngine.GrabEngineConfigFile());
        qCRenderSettings const& r = qCRenderSettings::Get();
        EXPECT_EQ(r.m_uMaxFps, c.m_uMaxFps);
        EXPECT_EQ(r.m_uFpsIfNoFocus, c.m_uFpsIfNoFocus);
        EXPECT_EQ(r.m_bRunIfNoFocus, c.m_bRunIfNoFocus);
        EXPECT_EQ(r.m_bVSync, c.m_bVSync);
        EXPECT_EQ(oEngine.m_uLowFps, c.m_uLowFps);
        EXPECT_EQ(oEngine.m_uSlowModeDivisor, c.m_uSlowMode);
        EXPECT_EQ(oEngine.m_bSimulateLowFps, c.m_bSimulateLowFps);
        EXPECT_EQ(r.m_bShowLoadingProgress, c.m_bShowLoadingProgress);
        EXPECT_EQ(r.m_bLastFrameLensFlareQuery, c.m_bLensFlareQuery);
    }
}

TEST_F(qCEngineTest, ValuesOutOfRangeOrGarbageLeaveNoZeroDivisor)
{
    // The first text starts with a zero byte, so its length has to be passed in: built from the
    // pointer alone, the string would be empty. The sizeof counts the closing zero, hence the
    // minus one. In the second, 99999999999 is beyond the 32-bit maximum of 4294967295. The third
    // spells zero as "-0" and "00".
    std::string const aFiles[] = {
        std::string("\x00\xff\x7f[Render\x01]\nSlowMode=\x80\x81\n", sizeof("\x00\xff\x7f[Render\x01]\nSlowMode=\x80\x81\n") - 1),
        "[Render]\nFpsIfNoFocus=99999999999\nSlowMode=99999999999\nMaxFps=99999999999\n",
        "[Render]\nSlowMode=-0\nFpsIfNoFocus=00\n",
    };
    for (std::string const& sFile : aFiles)
    {
        qCRenderSettings::Grab() = qCRenderSettings();
        m_oFolder.WriteSettings(sFile);
        _qClearEngineSettings();
        qCTestEngine oEngine(m_oLog);
        oEngine._OnConfigFileModified(oEngine.GrabEngineConfigFile());
        // Only the lower bound is fixed. What an overflowing number turns into is left open, as
        // long as it is not zero.
        EXPECT_GE(oEngine.m_uSlowModeDivisor, 1u);
        EXPECT_GE(qCRenderSettings::Get().m_uFpsIfNoFocus, 1u);
        // A frame runs with whatever was read.
        qCFakeEngineClock oClock;
        oEngine.Initialize();
        // Slow mode brings the divisor just read into play, so the frame below would divide by it
        // if it were zero.
        oEngine.ToggleSlowMode();
        qCFakeEngineClock::Set(5000);
        oEngine.MainStep();
        // A frame start at or after the fake clock's 5000 shows that the step ran and took its
        // time from that clock.
        EXPECT_GE(oEngine.m_iPreviousFrameStart, 5000);
    }
}

// The rows go from weakest to strongest source: with neither key nor switch the variants are on,
// the file's 0 turns them off, and a switch on the command line beats the file in both directions.
TEST_F(qCEngineTest, CookedVariantsFollowTheFileThenTheCommandLine)
{
    struct Case
    {
        char const* m_szFile;
        char const* m_szSwitch;             // null: none
        bool m_bCooked;
    } const aCases[] = {
        {"", nullptr, true},
        {"[Debug]\nEnableCookedVariants=0\n", nullptr, false},
        {"[Debug]\nEnableCookedVariants=0\n", "-enablecookedvariants", true},
        {"[Debug]\nEnableCookedVariants=1\n", "-disablecookedvariants", false},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szFile);
        m_oFolder.WriteSettings(c.m_szFile);
        _qClearEngineSettings();
        // Each engine's shut-down ends with the archive manager's: set the root again.
        g_oArchiveManager.Init(qCTStr<char>(m_oFolder.Path().c_str()));
        // A row without a switch passes "-x" in its place, so the argument count stays 2 for each
        // row.
        char const* aszArguments[] = {"zorb", c.m_szSwitch ? c.m_szSwitch : "-x"};
        qCCommandLine oCommandLine(2, aszArguments);
        // Starts from the opposite of the expected value, so the check passes only if the engine
        // really set it. In the first row this shows that an absent key gives true and does not
        // keep the current value.
        qCRenderSettings::Grab().m_bCookedVariants = !c.m_bCooked;
        qCTestEngine oEngine(m_oLog);
        oEngine.InitializeModules();
        EXPECT_EQ(qCRenderSettings::Get().m_bCookedVariants, c.m_bCooked);
        oEngine.ShutDownModules();
    }
}

TEST_F(qCEngineTest, TheInternalFileSwitchesTheInternalVariables)
{
    m_oFolder.WriteInternal("[Version]\nshowVersion=1\nverNumber=1.2.3\nverName=Alpha\n"
                            "[Debug]\nshowFps=1\nshowUser=1\n[Cheats]\ncheats=1\n");
    {
        // The enclosing block ends this engine's life before the second one is made, as the engine
        // is a singleton.
        qCTestEngine oEngine(m_oLog);
        oEngine.InitializeModules();
        EXPECT_TRUE(_qIsInternalEngineSettingsPresent());
        // A reference, not a copy: the same variables are read again after the shut-down to see
        // that they were reset while the engine still lives.
        stInternalEngineVars const& r = oEngine.GetInternalEngineVars();
        EXPECT_TRUE(r.m_bShowVersion);
        EXPECT_TRUE(r.m_sVersionNumber.Equals("1.2.3"));
        EXPECT_TRUE(r.m_sVersionName.Equals("Alpha"));
        EXPECT_TRUE(oEngine.GetShowFps());
        EXPECT_TRUE(oEngine.GetShowUser());
        EXPECT_TRUE(oEngine.GetAllowCheats());
        oEngine.ShutDownModules();
        EXPECT_FALSE(r.m_bShowVersion);
        EXPECT_EQ(r.m_sVersionNumber.GetLength(), 0u);
        EXPECT_FALSE(oEngine.GetShowFps());
        EXPECT_FALSE(oEngine.GetShowUser());
        EXPECT_FALSE(oEngine.GetAllowCheats());
    }
    // Keys present, file absent: all off.
    std::filesystem::remove(m_oFolder / "EngineSettingsInternal.ini");
    // The keys now stand in the main settings file, which must not be enough to switch anything
    // on.
    m_oFolder.WriteSettings("[Debug]\nshowFps=1\n[Cheats]\ncheats=1\n");
    qCTestEngine oEngine(m_oLog);
    oEngine.InitializeModules();
    EXPECT_FALSE(_qIsInternalEngineSettingsPresent());
    EXPECT_FALSE(oEngine.GetShowFps());
    EXPECT_FALSE(oEngine.GetAllowCheats());
    oEngine.ShutDownModules();
}

// Internal, version, frame rate, cheats, in that order, each activated and
// drawn once the modules are up; the frame rate handed over once a second;
// all gone with their font at shut-down.
TEST_F(qCEngineTest, TheInternalFileMakesTheWatermarksAndTheFontsLoad)
{
    m_oFolder.WriteInternal("[Version]\nshowVersion=1\nverNumber=1.2.3\nverName=Alpha\n"
                            "[Debug]\nshowFps=1\n[Cheats]\ncheats=1\n");
    qCImRenderModule& roIm = **qCImRenderModule::_GrabPointer();
    // The render module exists apart from this engine, and its signal may have handlers already.
    // Counts are therefore compared with this starting value: plus 4 while running, back to it
    // after the shut-down.
    unsigned int const uDrawsBefore = roIm.m_oWatermarkSignal.GetCount();
    qCTestEngine oEngine(m_oLog);
    oEngine.InitializeModules();
    qCTVector<qC2dWatermark*> const& rv = qC2dWatermark::ms_vpWatermarks;
    // Fatal on failure, because the indices 0 to 3 below would otherwise reach past the end of the
    // list.
    ASSERT_EQ(rv.GetLength(), 4u);
    EXPECT_EQ(rv[0]->GetClassId(), 271873773u);
    EXPECT_TRUE(rv[0]->m_sText.Equals("Internal version"));
    EXPECT_EQ(rv[0]->m_vCorner1, qCVec2(-8.0f, -84.0f));
    // The class id tells which kind stands at this index. The static_casts to qC2dVersion and
    // qC2dFps check nothing themselves and rely on this order.
    EXPECT_EQ(rv[1]->GetClassId(), 271873774u);
    // The watermark stores decorated text: "1.2.3" from the file becomes "v 1.2.3", and "Alpha"
    // gets a leading tab.
    EXPECT_TRUE(static_cast<qC2dVersion*>(rv[1])->m_sVersionNumber.Equals("v 1.2.3"));
    EXPECT_TRUE(static_cast<qC2dVersion*>(rv[1])->m_sVersionName.Equals("\tAlpha"));
    EXPECT_EQ(rv[2]->GetClassId(), 271873775u);
    EXPECT_EQ(rv[3]->GetClassId(), 271873776u);
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
        EXPECT_TRUE(rv[u]->GetIsActivated()) << u;
    EXPECT_NE(qC2dWatermark::ms_pFont.Get(), nullptr);                 // InitFont
    EXPECT_EQ(roIm.m_oWatermarkSignal.GetCount(), uDrawsBefore + 4);   // InitAll
    EXPECT_TRUE(rv[3]->m_sText.Equals("Cheats unactive"));
    ASSERT_NE(oEngine.m_pUIWindowMgr, nullptr);
    EXPECT_NE(oEngine.m_pUIWindowMgr->GetSkin()->GetUiTexture().Get(), nullptr);   // the fonts' step

    qC2dFps const& rFps = *static_cast<qC2dFps*>(rv[2]);
    qSTime t;
    // Four steps of 0.25 make exactly 1.0 with no rounding, so the fourth completes the second and
    // the watermark receives "4". Calling _MainStep with a given time keeps the real clock out of
    // it.
    t.m_fDelta = 0.25f;
    for (int i = 0; i < 4; ++i)
        oEngine._MainStep(t);
    EXPECT_TRUE(rFps.m_sLastFps.Equals("4"));

    // rv names the static list itself and can still be read after this call. rFps refers to one of
    // the watermarks that go away here, so it must not be used any more.
    oEngine.ShutDownModules();
    EXPECT_EQ(qC2dWatermark::ms_vpWatermarks.GetLength(), 0u);
    EXPECT_EQ(qC2dWatermark::ms_pFont.Get(), nullptr);
    EXPECT_EQ(roIm.m_oWatermarkSignal.GetCount(), uDrawsBefore);
}

// An answer of 0 lets the loader go on and 2 stops it. The first call is made with no engine
// alive, which must give 0 as well.
TEST_F(qCEngineTest, TheProgressCallbackStopsLoadersOnlyWhenToldToAtShutDown)
{
    qSNotifyProcessParam const oParam;
    EXPECT_EQ(qEngine_NotifyProcess(qPlatform::EProcessMsg::Update, oParam), 0u);
    qCTestEngine oEngine(m_oLog);
    oEngine.Initialize();
    EXPECT_EQ(qPlatform::GetNotifyProcessFunction(), &qEngine_NotifyProcess);
    EXPECT_EQ(qEngine_NotifyProcess(qPlatform::EProcessMsg::Update, oParam), 0u);
    // The shut-down request alone still answers 0; it takes m_bNotifyStop, set by hand below, to
    // turn the answer into 2.
    oEngine.ForceShutDownOnBruteExit(false);
    EXPECT_EQ(qEngine_NotifyProcess(qPlatform::EProcessMsg::Update, oParam), 0u);
    oEngine.m_bNotifyStop = true;
    EXPECT_EQ(qEngine_NotifyProcess(qPlatform::EProcessMsg::Update, oParam), 2u);
}

TEST_F(qCEngineTest, TheProgressShowsOnTheMainWindowWhenThereIsOne)
{
    qSNotifyProcessParam const oParam;
    qCTestEngine oEngine(m_oLog);
    qCUIWindowMgr oUi;
    // A window that is not the main one: progress must not fall back to it, so the log stays empty
    // at first.
    qIRenderWindow* const pSecond = oEngine.AddRenderWindow(oUi, qCUInt2(), false, ""_qs, true, false);
    m_oLog.m_s.clear();
    EXPECT_EQ(qEngine_NotifyProcess(qPlatform::EProcessMsg::Update, oParam), 0u);
    EXPECT_EQ(m_oLog.m_s, "");
    // Window names follow the order of creation, so the main window is W2 in this test.
    oEngine.m_pMainRenderWindow = oEngine.AddRenderWindow(oUi, qCUInt2(), false, ""_qs, true, false);
    m_oLog.m_s.clear();
    EXPECT_EQ(qEngine_NotifyProcess(qPlatform::EProcessMsg::Update, oParam), 0u);
    EXPECT_EQ(m_oLog.m_s, "W2.DisplayProgress ");
    // Told to stop while shutting down: the loader stops, nothing is shown.
    oEngine.m_bShuttingDown = oEngine.m_bNotifyStop = true;
    m_oLog.m_s.clear();
    EXPECT_EQ(qEngine_NotifyProcess(qPlatform::EProcessMsg::Update, oParam), 2u);
    EXPECT_EQ(m_oLog.m_s, "");
    // oUi is declared after the engine and so is destroyed before it. The windows are removed by
    // hand while their window manager still exists.
    oEngine.RemoveRenderWindow(*pSecond);
    oEngine.RemoveRenderWindow(*oEngine.m_pMainRenderWindow);
}

// The Levels folder on disk has to turn up as an archive with the file as its entry, and the
// shut-down has to drop the archives again.
TEST_F(qCEngineTest, ModulesStartWithTheArchivesScannedAndStopWithThemGone)
{
    m_oFolder.WriteSettings("[Debug]\nUseRscCache=0\n");
    std::filesystem::create_directories(m_oFolder / "Levels");
    qCTestFolder::Write(m_oFolder / "Levels/a.level.ot", "x");
    qCTestEngine oEngine(m_oLog);
    oEngine.InitializeModules();
    qCArchive* const pLevels = g_oArchiveManager.FindArchive("Levels"_qs, false);
    ASSERT_NE(pLevels, nullptr);
    EXPECT_NE(pLevels->FindEntry("a.level.ot"_qs), nullptr);
    EXPECT_EQ(g_oLibraryManager.m_pArchiveManager, &g_oArchiveManager);
    EXPECT_STREQ(oEngine.ComputeFullResourceDirectory(qCTStr<char>(m_oFolder.Path().c_str())).m_sz,
                 m_oFolder.Path().c_str());
    oEngine.ShutDownModules();
    EXPECT_EQ(g_oArchiveManager.GetArchivesCount(), 0u);
    // The library manager only borrows the archive manager's address: it is set during the start
    // and has to be cleared at the stop.
    EXPECT_EQ(g_oLibraryManager.m_pArchiveManager, nullptr);
}

namespace
{
// Constructed before main and alive for every test in this program, so other engines' starts and
// stops may already have touched it.
qCTGlobalResourceRef<qCTextStream, 97001> g_oEngineTestText("Levels", "a.level.ot");
}

TEST_F(qCEngineTest, GlobalReferencesLiveBetweenModuleStartAndShutDown)
{
    m_oFolder.WriteSettings("[Debug]\nUseRscCache=0\n");
    std::filesystem::create_directories(m_oFolder / "Levels");
    qCTestFolder::Write(m_oFolder / "Levels/a.level.ot", "x");
    // An earlier engine start may have filled in the class. Clearing it shows that this start does
    // so itself.
    g_oEngineTestText.m_pClass = nullptr;
    qCTestEngine oEngine(m_oLog);
    oEngine.InitializeModules();
    EXPECT_EQ(g_oEngineTestText.m_pClass, qCTRegisterClass<qCTextStream>::MetaClass());
    qIGlobalResourceRef::LoadAll(97001, qCRscRequest::Default);
    // Fatal on failure, since the next line goes through this pointer.
    ASSERT_NE(g_oEngineTestText.GetResource(), nullptr);
    EXPECT_TRUE(g_oEngineTestText.GetResource()->GetPath().EndsWith("Levels/a.level.ot"_qs));
    // Released before the libraries destroy their resources.
    oEngine.ShutDownModules();
    EXPECT_EQ(g_oEngineTestText.GetResource(), nullptr);
}
