#include "Common/GlEngine/qGlEngine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/GlEngine/qGlEngine_testutil.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlRenderWindow.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/GlEngine/qGlTest_testutil.h"
#include "Common/GlEngine/qGlslRenderModule.h"
#include "Common/Kernel/qMac.h"
#include "Common/Kernel/qMacShell.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qShader.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Ui/qUICheckBox.h"
#include "Common/Ui/qUIEvents.h"
#include "Common/Ui/qUi_testutil.h"
#include "Platform/Shell/PfDisplay.h"

namespace
{
// An OpenGL window that logs, as "<name>.<call>", what the engine asks of it
// besides its GL work; its title change also tells the title it had.
class qCLoggingGlWindow : public qCGlRenderWindow
{
public:
    qCLoggingGlWindow(qSEngineCallLog& a_roLog, std::string const& a_sName) : m_roLog(a_roLog), m_sName(a_sName) {}

    void SetCurrent() override
    {
        _Log("SetCurrent");
        qCGlRenderWindow::SetCurrent();
    }
    qCUIDesktop* GetDesktop() override
    {
        _Log("GetDesktop");
        return qCGlRenderWindow::GetDesktop();
    }
    void Flush() override
    {
        _Log("Flush");
        qCGlRenderWindow::Flush();
    }
    void SwapBuffer() override
    {
        _Log("SwapBuffer");
        if (m_pShots)
            _TakeShot();
        qCGlRenderWindow::SwapBuffer();
    }
    void SetTitle(qCTStr<char> const& a_rsTitle) override
    {
        std::string const sWas = Pf::GetWindowTitle(GetMacWindow()->_GetPfWindow());
        _Log((std::string("SetTitle(") + a_rsTitle.m_sz + ") was " + sWas).c_str());
        qCGlRenderWindow::SetTitle(a_rsTitle);
    }

    void _Log(char const* a_szCall) { m_roLog.Add(m_sName + "." + a_szCall); }
    // The engine's screenshot of the frame about to be presented.
    void _TakeShot()
    {
        unsigned char* pPixels = nullptr;
        unsigned int uSize = 0;
        qIRenderModule::Get()->TakeScreenShotToMemory(pPixels, uSize);
        m_pShots->emplace_back(pPixels, pPixels + uSize);
        qCBasicAllocator::Deallocate(pPixels);
    }

    qSEngineCallLog& m_roLog;
    std::string m_sName;
    std::vector<std::vector<uint8_t>>* m_pShots = nullptr;  // a screenshot before each swap when set
};

// A game that clears the main window in its update, a new colour each frame,
// and its top-left quarter in white.
class qCClearingGame : public qCRecordingGame
{
public:
    using qCRecordingGame::qCRecordingGame;
    static qSTestImage FrameImage(unsigned int a_uFrame, int a_iWidth, int a_iHeight)
    {
        qSTestImage o = qSTestImage::Filled(a_iWidth, a_iHeight, uint8_t(a_uFrame * 50u % 256u), 64,
                                            uint8_t(255u - a_uFrame * 30u % 256u));
        for (int y = 0; y < a_iHeight / 2; ++y)
            for (int x = 0; x < a_iWidth / 2; ++x)
                o.Set(x, y, 255, 255, 255);
        return o;
    }
    void PostUpdate(qSTime const& a_rt) override
    {
        qCRecordingGame::PostUpdate(a_rt);
        if (!m_bClears)
            return;
        qSTestImage const oPixel = FrameImage(++m_uFrame, 3, 3);
        uint8_t const* const p = oPixel.At(2, 2);
        qIRenderModule::Get()->Clear(qCColor(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f), true, true, false);
        // GL counts rows from the bottom.
        GLint aiViewport[4] = {};
        g_oGl.GetIntegerv(GL_VIEWPORT, aiViewport);
        g_pCurrentGlStates->EnableScisors(0, aiViewport[3] / 2, aiViewport[2] / 2, aiViewport[3] / 2);
        g_pCurrentGlStates->SetClearColor(qColors::White);
        g_oGl.Clear(GL_COLOR_BUFFER_BIT);
        g_pCurrentGlStates->DisableScisors();
    }

    bool m_bClears = false;
    unsigned int m_uFrame = 0;                  // the frames cleared so far
};

// The OpenGL engine with logging windows (W1, W2...) and its hooks logged.
class qCLoggingGlEngine : public qGlEngine
{
public:
    explicit qCLoggingGlEngine(qSEngineCallLog& a_roLog) : m_roLog(a_roLog) {}

    void RegisterPlatformSpecificModules() override
    {
        qGlEngine::RegisterPlatformSpecificModules();
        m_roLog.Add("Engine.RegisterPlatformSpecificModules");
    }
    void OnInitializeMain() override
    {
        m_roLog.Add("Engine.OnInitializeMain");
        qGlEngine::OnInitializeMain();
    }
    void OnInitializeGraphics() override
    {
        m_roLog.Add("Engine.OnInitializeGraphics");
        qGlEngine::OnInitializeGraphics();
    }
    void OnShutDownGraphics() override
    {
        m_roLog.Add("Engine.OnShutDownGraphics");
        qGlEngine::OnShutDownGraphics();
    }

    qCGlRenderWindow* _NewRenderWindow() override
    {
        return new qCLoggingGlWindow(m_roLog, "W" + std::to_string(++m_uWindowsMade));
    }
    void _DeleteRenderWindow(qCGlRenderWindow* a_pWindow) override
    {
        m_roLog.Add(static_cast<qCLoggingGlWindow*>(a_pWindow)->m_sName + ".Deleted");
        delete a_pWindow;
    }

    qSEngineCallLog& m_roLog;
    unsigned int m_uWindowsMade = 0;
};

// The engine started on one fake 1920 x 1080 display, with a recording
// module that loads before the window (A) and one after it (C).
class qCGlEngineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!m_oRun.Begin())
            Q_GL_UNAVAILABLE("no window system, or no GL window on it");
        m_pEngine = new qCLoggingGlEngine(m_oLog);
        m_oRun.Run(*m_pEngine, [this] { BeforeModules(); });
        m_bStarted = true;
    }
    void TearDown() override
    {
        if (!m_pEngine)
            return;
        if (m_bStarted && m_pEngine->GetMainGame())
            m_pEngine->UnregisterGame(m_oGame);
        m_oRun.End(m_pEngine, m_bStarted);
    }
    virtual void BeforeModules() {}             // where the application starts its game
    qCGlRenderWindow& Main() const { return static_cast<qCGlRenderWindow&>(*m_pEngine->GetMainRenderWindow()); }
    void StartGame()
    {
        m_pEngine->RegisterGame(m_oGame, true);
        m_oGame.Start(qSTime());
    }
    std::string Frame()
    {
        m_oLog.m_s.clear();
        m_bLastFrame = m_pEngine->MainStepImplementation(qSTime());
        return m_oLog.m_s;
    }

    qCEngineSettingsFolder m_oFolder;
    qSEngineCallLog m_oLog;
    qCRecordingModule m_oA{m_oLog, "A"}, m_oC{m_oLog, "C", true};
    qCClearingGame m_oGame{m_oLog, "G"};
    qCGlEngineTestRun m_oRun;
    qCLoggingGlEngine* m_pEngine = nullptr;
    bool m_bStarted = false;
    bool m_bLastFrame = false;
};

// The main window at 320 x 180, so its frames fit the image harness.
class qCGlEngineSmallWindowTest : public qCGlEngineTest
{
protected:
    void BeforeModules() override { m_pEngine->SetStartOptions(qCUInt2(320, 180), false, qCTStr<char>(), true); }
};

// "Fullscreen"=1 in the settings, read by the game before the modules start,
// as the application does.
class qCGlEngineFullScreenTest : public qCGlEngineTest
{
protected:
    void SetUp() override
    {
        m_oFolder.WriteSettings("[Render]\nFullscreen=1\n");
        qCGlEngineTest::SetUp();
    }
    void BeforeModules() override
    {
        m_pEngine->RegisterGame(m_oGame, true);
        m_oGame.PreModuleInitialization(*m_oGame.GrabStack().GetTop());
    }
};
// The game registered where the application registers it, before the
// modules start, so the engine sets up its render pipeline; 320 x 180.
class qCGlEngineGameFirstTest : public qCGlEngineTest
{
protected:
    void BeforeModules() override
    {
        m_pEngine->SetStartOptions(qCUInt2(320, 180), false, qCTStr<char>(), true);
        m_pEngine->RegisterGame(m_oGame, true);
    }
};
// Pixel shaders, a vertex source and a shader in a sub-folder in the resource
// tree before the engine starts, as the program has them.
class qCGlEngineShadersTest : public qCGlEngineTest
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(m_oFolder / "@shaders/sub");
        qCTestFolder::Write(m_oFolder / "@shaders/lit.px.ot", "");
        qCTestFolder::Write(m_oFolder / "@shaders/lit.gl.vx", "");
        qCTestFolder::Write(m_oFolder / "@shaders/sub/flat.px.ot", "");
        // The engine's start lists the archives of the resource tree.
        m_sOldRoot = g_sArchiveManagerResourceRootDirectory;
        g_sArchiveManagerResourceRootDirectory = qCTStr<char>(m_oFolder.Path().c_str());
        qCGlEngineTest::SetUp();
    }
    void TearDown() override
    {
        qCGlEngineTest::TearDown();
        g_sArchiveManagerResourceRootDirectory = m_sOldRoot;
    }
    qCTString<char> m_sOldRoot;
};
} // namespace

TEST_F(qCGlEngineTest, StartsOnTheDisplayWithTheGlslModuleAndTheMainViewOnTheWindow)
{
    // The GLSL module registered before any module started, so it is first in
    // the vector; it needs the window's context, so it starts after it.
    ASSERT_NE(m_pEngine->m_pGlslModule, nullptr);
    EXPECT_EQ(m_pEngine->m_vModules[0], m_pEngine->m_pGlslModule);
    EXPECT_EQ(qIRenderModule::Get(), m_pEngine->m_pGlslModule);
    EXPECT_EQ(m_oLog.m_s,
              "Engine.RegisterPlatformSpecificModules A.InitializeModule A.ConfigFileModified Engine.OnInitializeMain "
              "Engine.OnInitializeGraphics W1.SetCurrent W1.GetDesktop W1.SetTitle(Zorb) was QEngine C.InitializeModule "
              "C.LoadModuleResources A.LoadModuleResources ");
    EXPECT_FALSE(m_pEngine->m_pGlslModule->m_sGlRenderer.GetLength() == 0);   // initialised on the context

    qCGlRenderWindow& roMain = Main();
    EXPECT_EQ(m_pEngine->GetFirstRenderWindow(), &roMain);
    EXPECT_EQ(roMain.GetPixelSize(), qCUInt2(1728, 972));
    EXPECT_EQ(roMain.GetCreatedPosition(), qCInt2(96, 54));
    EXPECT_STREQ(Pf::GetWindowTitle(roMain.GetMacWindow()->_GetPfWindow()), "Zorb");
    EXPECT_EQ(m_pEngine->GetGameWindowHandle(), roMain.GetMacWindow());
    EXPECT_TRUE(roMain.GetDesktop()->HasFlag(qCUIWindow::c_uFlagReceiveMouse));
    EXPECT_TRUE(qPlatform::HasFocus() == roMain.IsFocused());

    // The main view is held and draws into framebuffer 0.
    qCGfxView& roView = roMain.GetGfxView();
    EXPECT_EQ(m_pEngine->m_pMainView.Get(), &roView);
    EXPECT_TRUE(roView.m_bWindowView);
    ASSERT_NE(roView.m_pPlatformData, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(roView.m_pPlatformData), 0);
    EXPECT_NE(qCGlGlobal::pSphereQuadric, nullptr);
    EXPECT_NE(qCGlGlobal::pCylinderQuadric, nullptr);

    m_oLog.m_s.clear();
    m_pEngine->ShutDownModules();
    m_bStarted = false;
    EXPECT_EQ(m_oLog.m_s, "A.FreeModuleResources C.FreeModuleResources Engine.OnShutDownGraphics "
                          "W1.Deleted A.TerminateModule C.TerminateModule ");
    EXPECT_EQ(m_pEngine->GetRenderWindowCount(), 0u);
    EXPECT_EQ(m_pEngine->m_pGlslModule, nullptr);
    EXPECT_EQ(qIRenderModule::Get(), nullptr);
    EXPECT_EQ(m_pEngine->m_pMainView.Get(), nullptr);
    EXPECT_EQ(qCGlGlobal::pSphereQuadric, nullptr);
}

TEST_F(qCGlEngineTest, AFrameStepsThenDrawsAndPresentsEveryWindowInOrder)
{
    StartGame();
    qIRenderWindow* const pSecond =
        m_pEngine->AddRenderWindow(*m_pEngine->m_pUIWindowMgr, qCUInt2(320, 180), false, ""_qs, true, false);
    ASSERT_NE(pSecond, nullptr);
    g_uImrCount = 5;
    g_uImrCullCount = 7;
    qCRenderSettings::Grab().m_bVSync = false;
    // The UI update asks each window for its desktop, the game updates, then
    // each window is drawn (its desktop again) and presented; the main window
    // ends current.
    EXPECT_EQ(Frame(), "W1.SetCurrent W1.GetDesktop W2.GetDesktop G.PreUpdate G.PostUpdate "
                       "W1.SetCurrent W1.GetDesktop W1.Flush W1.SwapBuffer "
                       "W2.SetCurrent W2.GetDesktop W2.Flush W2.SwapBuffer W1.SetCurrent ");
    EXPECT_TRUE(m_bLastFrame);
    EXPECT_TRUE(Main().IsCurrent());
    EXPECT_EQ(g_uImrCount, 0u);
    EXPECT_EQ(g_uImrCullCount, 0u);
    EXPECT_EQ(Main().GetView()->m_iSwap, 0);
    qCRenderSettings::Grab().m_bVSync = true;
    Frame();
    EXPECT_EQ(Main().GetView()->m_iSwap, 1);

    // A game whose update fails: the frame still draws, and answers false.
    m_oGame.m_bPreUpdateAnswer = false;
    EXPECT_NE(Frame().find("W2.SwapBuffer"), std::string::npos);
    EXPECT_FALSE(m_bLastFrame);
    qCRenderSettings::Grab() = qCRenderSettings();
}

TEST_F(qCGlEngineTest, NoFrameIsDrawnWhenShuttingDownOrBeforeTheGameStarts)
{
    // Not started: nothing.
    m_pEngine->RegisterGame(m_oGame, true);
    EXPECT_EQ(Frame(), "");
    EXPECT_FALSE(m_bLastFrame);
    m_oGame.Start(qSTime());
    EXPECT_NE(Frame(), "");
    EXPECT_TRUE(m_bLastFrame);

    // A quit request met by the pump ends the frame before any drawing.
    Pf::Event oQuit;
    oQuit.kind = Pf::EEventKind::Quit;
    Pf::PushEvent(oQuit);
    EXPECT_EQ(Frame(), "");
    EXPECT_FALSE(m_bLastFrame);
    EXPECT_TRUE(m_pEngine->IsShuttingDown());
}

TEST_F(qCGlEngineTest, TheUiPassNeedsTheFontsAVisibleDesktopAndA2dModule)
{
    qSUiLog oUiLog;
    qCUIDesktop& roDesktop = *Main().GetDesktop();
    struct Case
    {
        char const* m_szName;
        bool m_bFonts;
        float m_fAlpha;
        bool m_b2d;
        bool m_bPass;
    } const aCases[] = {
        {"fonts, shown, 2D module", true, 1.0f, true, true},  {"fonts not loaded", false, 1.0f, true, false},
        {"transparent desktop", true, 0.0f, true, false},     {"negative alpha", true, -0.5f, true, false},
        {"no 2D module", true, 1.0f, false, false},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        m_pEngine->m_pUIWindowMgr->m_bFontsLoaded = c.m_bFonts;
        roDesktop.m_fAlpha = c.m_fAlpha;
        std::unique_ptr<qCRecording2dModule> p2d(c.m_b2d ? new qCRecording2dModule(oUiLog) : nullptr);
        qCGlCallRecorder oRecorder;
        m_pEngine->Draw(Main());
        // The UI pass sets the view's viewport first.
        EXPECT_EQ(oRecorder.Count("glViewport") != 0, c.m_bPass) << oRecorder.Joined();
    }
    m_pEngine->m_pUIWindowMgr->m_bFontsLoaded = false;
}

TEST_F(qCGlEngineSmallWindowTest, EachFramesScreenShotShowsTheColourTheGameClearedIn)
{
    StartGame();
    m_oGame.m_bClears = true;
    std::vector<std::vector<uint8_t>> vShots;
    static_cast<qCLoggingGlWindow&>(Main()).m_pShots = &vShots;
    for (unsigned int uFrame = 1; uFrame <= 3; ++uFrame)
    {
        SCOPED_TRACE(uFrame);
        Frame();
        EXPECT_TRUE(m_bLastFrame);
        ASSERT_EQ(vShots.size(), uFrame);
        ASSERT_EQ(vShots.back().size(), 320u * 180u * 3u);
        EXPECT_TRUE(qMatchesReference(qImageFromRgb(vShots.back().data(), 320, 180),
                                      qCClearingGame::FrameImage(uFrame, 320, 180), "qGlEngineClearedFrame"));
    }
    EXPECT_NE(vShots[0], vShots[1]);
    static_cast<qCLoggingGlWindow&>(Main()).m_pShots = nullptr;
}

TEST_F(qCGlEngineFullScreenTest, TheSettingsFullScreenKeyStartsTheMainWindowFullScreen)
{
    qCGlRenderWindow& roMain = Main();
    Pf::Window* const pPfWindow = roMain.GetMacWindow()->_GetPfWindow();
    EXPECT_TRUE(roMain.IsFullscreen());
    EXPECT_TRUE(roMain.IsFullscreenActive());
    EXPECT_TRUE(Pf::IsFullscreen(pPfWindow));
    EXPECT_TRUE(Pf::IsWindowBorderless(pPfWindow));
    EXPECT_EQ(roMain.GetStyleMask(), 0u);
    // No size asked: the display's current mode.
    EXPECT_EQ(roMain.GetPixelSize(), qCUInt2(1920, 1080));
    EXPECT_STREQ(Pf::GetWindowTitle(pPfWindow), "Zorb");
}

// The main game's pipeline is set up and ordered at start-up, then rendered
// once per registered game in every frame, before and without the UI; what
// the game cleared still shows.
TEST_F(qCGlEngineGameFirstTest, TheMainViewsPipelineRendersOncePerGameEachFrame)
{
    qCRenderPipeline* const pPipeline = Main().GetGfxView().GetPipeline();
    ASSERT_NE(pPipeline, nullptr);
    qIRenderLayer* const pScene = pPipeline->FindLayerByName("scene"_qs);
    ASSERT_NE(pScene, nullptr);
    EXPECT_EQ(pPipeline->GetRenderOrder().GetFirst(), pScene);   // ordered already
    m_oGame.Start(qSTime());
    m_oGame.m_bClears = true;
    std::vector<std::vector<uint8_t>> vShots;
    static_cast<qCLoggingGlWindow&>(Main()).m_pShots = &vShots;
    for (unsigned int uFrame = 1; uFrame <= 3; ++uFrame)
    {
        Frame();
        EXPECT_EQ(pPipeline->GetFrameCounter(), uFrame);
    }
    static_cast<qCLoggingGlWindow&>(Main()).m_pShots = nullptr;
    ASSERT_EQ(vShots.size(), 3u);
    EXPECT_TRUE(qMatchesReference(qImageFromRgb(vShots.back().data(), 320, 180), qCClearingGame::FrameImage(3, 320, 180),
                                  "qGlEngineClearedFrame"));

    qCRecordingGame oSecond(m_oLog, "G2");
    m_pEngine->RegisterGame(oSecond, false);
    Frame();
    EXPECT_EQ(pPipeline->GetFrameCounter(), 5u);
    m_pEngine->UnregisterGame(oSecond);
}

TEST_F(qCGlEngineTest, DebugCheckBoxesShowTheirFlagsAndAPressInvertsOnlyItsOwn)
{
    // Boxes of the main desktop, which owns them; checked the other way round from their flags.
    qCUICheckBox& oFirst = *Main().GetDesktop()->AddCheckBox("First"_qs, false);
    qCUICheckBox& oSecond = *Main().GetDesktop()->AddCheckBox("Second"_qs, true);
    bool bFirst = true, bSecond = false;
    m_pEngine->m_vpDbgCheckboxes.AddParam(&oFirst);
    m_pEngine->m_vpDbgCheckboxes.AddParam(&oSecond);
    m_pEngine->m_vpDbgFlags.AddParam(&bFirst);
    m_pEngine->m_vpDbgFlags.AddParam(&bSecond);
    m_pEngine->SetDebugUiActive(true);
    EXPECT_EQ(oFirst.GetValue(), qCTriBool::True);
    EXPECT_EQ(oSecond.GetValue(), qCTriBool::False);
    qCUIEvent oPress(oSecond);
    m_pEngine->OnDebugCheckBoxPressed(oPress);
    EXPECT_TRUE(bFirst);
    EXPECT_TRUE(bSecond);
    EXPECT_EQ(oSecond.GetValue(), qCTriBool::True);
    m_pEngine->OnTakeScreenShotAndUploadClicked(oPress);
    EXPECT_TRUE(m_pEngine->m_bScreenShotRequested);
    m_pEngine->m_bScreenShotRequested = false;
    // The shut-down forgets both lists: the boxes and flags are the tool's.
    m_pEngine->OnShutDownMain();
    EXPECT_EQ(m_pEngine->m_vpDbgCheckboxes.GetLength(), 0u);
    EXPECT_EQ(m_pEngine->m_vpDbgFlags.GetLength(), 0u);
    m_pEngine->OnInitializeMain();
}

TEST_F(qCGlEngineShadersTest, PreloadingLoadsEveryPixelShaderOfTheShaderArchiveAndNothingElse)
{
    qCArchive* const pArchive = g_oArchiveManager.FindArchive("shaders"_qs, true);
    ASSERT_NE(pArchive, nullptr);
    m_pEngine->PreloadALLShaders();
    // The files this test wrote: the two pixel shaders are loaded and kept, the vertex source is no shader.
    std::string sSeen;
    for (auto it = pArchive->GetResourcesList().GetFirst(); !it.IsEnd(); it.Next())
    {
        std::string const sName(it->GetName().m_sz, it->GetName().GetLength());
        if (sName != "lit.px.ot" && sName != "sub/flat.px.ot" && sName != "lit.gl.vx")
            continue;
        qCResourceRef const oRef(pArchive->GetArchiveId(), it->GetName(), nullptr);
        qIResource const* const pShader = g_oShaderLibrary.FindResource(oRef, g_oShaderLibrary.GetDefaultRscRequest());
        if (pShader && pShader->GetResourceState() == qIResource::Loaded)
            sSeen += sName + " ";
    }
    EXPECT_TRUE(sSeen == "lit.px.ot sub/flat.px.ot " || sSeen == "sub/flat.px.ot lit.px.ot ") << sSeen;
}
