/*
 * Exercises an OpenGL render window from creation to closing against two fake displays: mode
 * choice, minimising, resizing and context switches. The fixture starts the shell, probes for a
 * usable GL context, installs the displays and builds an engine; its helper makes windows and
 * keeps them until teardown. Results are read from two sides, the window's own getters and the
 * shell's record of the native window, so a disagreement shows. The current state cache, the shell
 * callbacks and the typed characters are global, so windows must go before the engine and the
 * shell, and tests that type clear what they typed.
 */
#include "Common/GlEngine/qGlRenderWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/GlEngine/qGlHeadless_testutil.h"
#include "Common/GlEngine/qGlTest_testutil.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qMac.h"
#include "Common/Ui/qUIWindowMgr.h"
#include "Platform/Shell/PfDisplay.h"

namespace
{
// The first window of the engine is the main one: the app-active callback
// goes to it.
class qCTestWindowMgr : public qIRenderWindowMgr
{
public:
    // The tests make their windows through the fixture, so this manager creates none and its
    // removals do nothing.
    qIRenderWindow* AddRenderWindow(qCUIWindowMgr&, qCUInt2 const&, bool, qCTStr<char> const&, bool, bool) override
    {
        return nullptr;
    }
    void RemoveRenderWindow(qIRenderWindow&) override {}
    void AsyncRemoveRenderWindow(qIRenderWindow&) override {}
    // Follows m_pFirst, so the count and GetFirstRenderWindow cannot disagree.
    unsigned int GetRenderWindowCount() const override { return m_pFirst ? 1 : 0; }
    qIRenderWindow* GetFirstRenderWindow() const override { return m_pFirst; }
    // Not owned: the test points it at a window that the fixture keeps. Null means there is no
    // window.
    qIRenderWindow* m_pFirst = nullptr;
};

// Copies by the stored length, so the result does not depend on where a terminator stands.
std::string _Text(qCTStr<char> const& a_rs)
{
    return std::string(a_rs.m_sz, a_rs.GetLength());
}

// A fake desk: "Main" 1920 x 1080 at 60 Hz with 720p modes at 60 and 120 Hz
// (and a 16-bit one at 100 Hz), "Side" 1280 x 1024 to its right.
class qCGlRenderWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The last argument 0 keeps a value already set in the environment, so a caller can still
        // choose another renderer.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        if (!Pf::ShellInit())
            Q_GL_UNAVAILABLE("no window system");
        // A window system without GL (the dummy driver) fails here, not in
        // the first test that draws.
        qCGlTestContext oProbe;
        if (!oProbe.Create(64, 64))
            Q_GL_UNAVAILABLE("no GL window: " << oProbe.GetError());
        // The probe's window is gone before the fake displays are installed, so it is never placed
        // on them.
        oProbe.Destroy();
        m_vDisplays = {
            {"Main", 0, 0, 1920, 1080, 60, 4,
             {{1920, 1080, 60, 4}, {1280, 720, 60, 4}, {1280, 720, 120, 4}, {1280, 720, 100, 2}, {1024, 768, 75, 4}}},
            {"Side", 1920, 0, 1280, 1024, 0, 4, {{1280, 1024, 60, 4}}},
        };
        // Passes the address of a member, so the displays must be set before the first window asks
        // for them and withdrawn in TearDown while the vector still exists.
        Pf::SetFakeDisplays(&m_vDisplays);
        m_pEngine = std::make_unique<qCTestEngine>(m_oLog);
    }
    // GoogleTest runs this even when SetUp stopped early, so each step has to cope with an empty
    // window list and a null engine.
    void TearDown() override
    {
        // Windows go first, while the engine, the displays and the shell they were created with
        // are still there.
        m_apWindows.clear();
        // The closed windows' views wait in the library: gone now, no later
        // module meets them.
        g_oGfxViewLibrary.FlushPendingResources();
        m_pEngine.reset();
        Pf::SetFakeDisplays(nullptr);
        Pf::ShellQuit();
    }

    // A size of (0, 0) asks for the default size, and an empty display name names no display. The
    // returned reference stays valid when later calls grow the vector, because the vector holds
    // pointers and the windows themselves do not move.
    qCGlRenderWindow& Create(qCUInt2 const& a_u2Size, bool a_bFullScreen, char const* a_szDisplay = "",
                             bool a_bResizable = true)
    {
        m_apWindows.push_back(std::make_unique<qCGlRenderWindow>());
        qCGlRenderWindow& roWindow = *m_apWindows.back();
        // EXPECT rather than ASSERT, since a fatal assertion can only return from a function
        // without a result.
        EXPECT_TRUE(roWindow.Create(m_oUiMgr, a_u2Size, a_bFullScreen, a_szDisplay, a_bResizable, false));
        return roWindow;
    }
    // Unpacks a shell mode so that its fields can be compared. A failed lookup marks the test as
    // failed but still returns oInfo, so the comparisons after it run too.
    static Pf::DisplayModeInfo ModeOf(Pf::DisplayMode const* a_pMode)
    {
        Pf::DisplayModeInfo oInfo;
        EXPECT_TRUE(Pf::GetDisplayModeInfo(a_pMode, oInfo));
        return oInfo;
    }

    // Members are destroyed in reverse order, so the settings folder and the log outlive the
    // engine, and the UI manager outlives the windows created with it.
    qCEngineSettingsFolder m_oFolder;
    qSEngineCallLog m_oLog;
    std::unique_ptr<qCTestEngine> m_pEngine;
    std::vector<Pf::FakeDisplay> m_vDisplays;
    qCUIWindowMgr m_oUiMgr;
    std::vector<std::unique_ptr<qCGlRenderWindow>> m_apWindows;
};
} // namespace

TEST_F(qCGlRenderWindowTest, AWindowedDefaultIsNineTenthsOfTheDisplayCentred)
{
    // Nine tenths of 1920 x 1080 is 1728 x 972. The space left over is 192 x 108, and half of it
    // on each side gives the position (96, 54).
    qCGlRenderWindow& roWindow = Create(qCUInt2(0, 0), false);
    EXPECT_EQ(roWindow.GetPixelSize(), qCUInt2(1728, 972));
    EXPECT_EQ(roWindow.GetCreatedPosition(), qCInt2(96, 54));
    int iX = 0, iY = 0;
    // Asks the shell as well, since GetCreatedPosition could report a place the native window
    // never took.
    Pf::GetWindowPosition(roWindow.GetMacWindow()->_GetPfWindow(), iX, iY);
    EXPECT_EQ(qCInt2(iX, iY), qCInt2(96, 54));
    EXPECT_STREQ(Pf::GetWindowTitle(roWindow.GetMacWindow()->_GetPfWindow()), "QEngine");
    roWindow.SetTitle("Zorb");
    EXPECT_STREQ(Pf::GetWindowTitle(roWindow.GetMacWindow()->_GetPfWindow()), "Zorb");
    EXPECT_EQ(_Text(roWindow.GetStates().GetTitle()), "Zorb");
    EXPECT_EQ(roWindow.GetStyleMask(), 7u);
    EXPECT_FALSE(Pf::IsWindowBorderless(roWindow.GetMacWindow()->_GetPfWindow()));
    EXPECT_TRUE(Pf::IsWindowResizable(roWindow.GetMacWindow()->_GetPfWindow()));
    EXPECT_FALSE(roWindow.IsFullscreen());
    // Current, with its initialised cache; the desktop and the view at its size.
    EXPECT_TRUE(roWindow.IsCurrent());
    // The global pointer must name this window's cache, because code that changes GL state through
    // it would otherwise update the record of another context.
    EXPECT_EQ(g_pCurrentGlStates, &roWindow.GetStates());
    EXPECT_TRUE(roWindow.GetStates().IsInitialized());
    ASSERT_NE(roWindow.GetDesktop(), nullptr);
    EXPECT_EQ(roWindow.GetDesktop()->GetWidth(), 1728);
    EXPECT_EQ(roWindow.GetDesktop()->GetHeight(), 972);
    EXPECT_EQ(roWindow.GetGfxView().GetSize(), qCUInt2(1728, 972));
    EXPECT_EQ(qMac::GetDefaultFbo(), 0);   // the main view draws into framebuffer 0
    EXPECT_TRUE(g_glContextIsInitialized);

    // By name, on the second display; a size of its own on an unknown one,
    // centred on the main display.
    qCGlRenderWindow& roSide = Create(qCUInt2(0, 0), false, "Side");
    // Nine tenths of 1280 x 1024 is 1152 x 921.6, cut to 921. Half the free space is 64 across and
    // 51.5 down, cut to 51; the display's own left edge at 1920 is then added.
    EXPECT_EQ(roSide.GetPixelSize(), qCUInt2(1152, 921));
    EXPECT_EQ(roSide.GetCreatedPosition(), qCInt2(1920 + 64, 51));
    qCGlRenderWindow& roNowhere = Create(qCUInt2(800, 600), false, "Nowhere", false);
    EXPECT_EQ(roNowhere.GetPixelSize(), qCUInt2(800, 600));
    // The unknown name falls back to the main display: (1920 - 800) / 2 = 560 and (1080 - 600) / 2
    // = 240.
    EXPECT_EQ(roNowhere.GetCreatedPosition(), qCInt2(560, 240));
    EXPECT_FALSE(Pf::IsWindowResizable(roNowhere.GetMacWindow()->_GetPfWindow()));
    // Each creation makes the first window current again.
    EXPECT_TRUE(roWindow.IsCurrent());
}

TEST_F(qCGlRenderWindowTest, FullScreenChoosesItsModeFromOneTable)
{
    // Each row gives the settings text, the size asked for and the expected outcome. In the first
    // row the cap of 100 rules out 120 Hz; the 100 Hz mode is within the cap but has only 16 bits,
    // so 60 Hz is the answer.
    struct
    {
        char const* szSettings;
        unsigned int uWidth, uHeight;
        bool bFullScreen;                   // after the choice
        unsigned int uTargetWidth, uTargetRefresh;
        bool bResizable;
        char const* szWhat;
    } const aCases[] = {
        {"[Render]\nMaxScreenFrequency=100\n", 1280, 720, true, 1280, 60, true, "the key caps 120 Hz"},
        {"[Render]\nMaxScreenFrequency=200\n", 1280, 720, true, 1280, 120, true, "the highest within the key"},
        {"", 1280, 720, true, 1280, 60, true, "no key: the display's 60 Hz"},
        {"", 0, 0, true, 1920, 60, true, "(0, 0): the current 32-bit mode"},
        {"", 800, 600, false, 1920, 60, false, "no such mode: windowed at the main display's size"},
        {"[Render]\nMaxScreenFrequency=50\n", 1280, 720, false, 1920, 60, false, "every mode above the key"},
    };
    for (auto const& c : aCases)
    {
        // The settings are written before the engine is built anew, so this row's key is in place
        // when the window chooses its mode.
        m_oFolder.WriteSettings(c.szSettings);
        m_pEngine = std::make_unique<qCTestEngine>(m_oLog);
        qCGlRenderWindow& roWindow = Create(qCUInt2(c.uWidth, c.uHeight), true);
        Pf::Window* const pPfWindow = roWindow.GetMacWindow()->_GetPfWindow();
        EXPECT_EQ(roWindow.IsFullscreen(), c.bFullScreen) << c.szWhat;
        EXPECT_EQ(roWindow.GetStyleMask(), c.bFullScreen ? 0u : 7u) << c.szWhat;
        EXPECT_EQ(Pf::IsWindowBorderless(pPfWindow), c.bFullScreen) << c.szWhat;
        EXPECT_EQ(Pf::IsFullscreen(pPfWindow), c.bFullScreen) << c.szWhat;
        EXPECT_EQ(roWindow.IsFullscreenActive(), c.bFullScreen) << c.szWhat;
        EXPECT_EQ(Pf::IsWindowResizable(pPfWindow), c.bResizable) << c.szWhat;
        // After a fallback the target is the desktop's own mode, 1920 wide at 60 Hz, and not the
        // size that was asked for.
        Pf::DisplayModeInfo const oTarget = ModeOf(roWindow.GetTargetMode());
        EXPECT_EQ(oTarget.uWidth, c.uTargetWidth) << c.szWhat;
        EXPECT_EQ(oTarget.uRefreshRate, c.uTargetRefresh) << c.szWhat;
        EXPECT_EQ(ModeOf(roWindow.GetDesktopMode()).uWidth, 1920u) << c.szWhat;
        // The surface keeps the asked size (the display's when none).
        qCUInt2 const u2Asked = c.uWidth ? qCUInt2(c.uWidth, c.uHeight) : qCUInt2(1920, 1080);
        EXPECT_EQ(roWindow.GetPixelSize(), u2Asked) << c.szWhat;
        if (c.bFullScreen)
        {
            // The start is the middle of the surface: (640, 360) for 1280 x 720 and (960, 540) for
            // the (0, 0) row.
            EXPECT_EQ(roWindow.GetCursorStart(), qCInt2(int(u2Asked.m_uX / 2), int(u2Asked.m_uY / 2))) << c.szWhat;
            EXPECT_EQ(ModeOf(Pf::GetWindowDisplayMode(pPfWindow)).uRefreshRate, c.uTargetRefresh) << c.szWhat;
        }
        else
        {
            // In a fallback the two sizes differ: the native window takes 1920 x 1080 while the
            // pixel size checked above stays at, for example, 800 x 600.
            int iWidth = 0, iHeight = 0;
            Pf::GetWindowSize(pPfWindow, iWidth, iHeight);
            EXPECT_EQ(qCInt2(iWidth, iHeight), qCInt2(1920, 1080)) << c.szWhat;
        }
        // Closes this row's window before the next row replaces the engine and asks for full
        // screen again.
        m_apWindows.clear();
    }
}

TEST_F(qCGlRenderWindowTest, MinimisingLeavesFullScreenAndRestoringReEntersIt)
{
    qCGlRenderWindow& roWindow = Create(qCUInt2(1280, 720), true);
    Pf::Window* const pPfWindow = roWindow.GetMacWindow()->_GetPfWindow();
    // The cursor moves to the view's centre once the window shows.
    Pf::Event oEvent;
    // Empties the queue first. A move found here would have been sent before the window was shown,
    // and could be mistaken later for the one the test waits for.
    while (Pf::PollEvent(oEvent))
        ASSERT_NE(oEvent.kind, Pf::EEventKind::MouseMove);
    roWindow.GetMacWindow()->DoShow();
    bool bMoved = false;
    for (int i = 0; i < 200 && !bMoved; ++i)    // the window system may answer late; 2 s at most
    {
        // Other events may arrive in between and are dropped. If several moves arrive in one pass
        // the last one decides, and it must be the centre of 1280 x 720.
        while (Pf::PollEvent(oEvent))
            if (oEvent.kind == Pf::EEventKind::MouseMove)
                bMoved = oEvent.fX == 640.f && oEvent.fY == 360.f;
        if (!bMoved)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(bMoved);

    // Activity depends on two things, the application being active and the window not being
    // minimised. The steps below change one at a time: minimising ends it, and restoring brings it
    // back with no second SetAppActive(true).
    roWindow.SetAppActive(true);
    EXPECT_TRUE(roWindow.IsActive());
    roWindow.DoMiniaturize();
    // The notifications are called directly, so the checks that follow need not wait for the
    // window system to report the change.
    roWindow.WillMiniaturize();
    EXPECT_FALSE(Pf::IsFullscreen(pPfWindow));
    EXPECT_FALSE(roWindow.IsFullscreenActive());
    EXPECT_EQ(ModeOf(Pf::GetWindowDisplayMode(pPfWindow)).uWidth, 1920u);   // the desktop's mode
    EXPECT_FALSE(roWindow.IsActive());
    roWindow.DidDeminiaturize();
    EXPECT_TRUE(Pf::IsFullscreen(pPfWindow));
    EXPECT_TRUE(roWindow.IsFullscreenActive());
    EXPECT_EQ(ModeOf(Pf::GetWindowDisplayMode(pPfWindow)).uWidth, 1280u);
    EXPECT_TRUE(roWindow.IsActive());
    roWindow.SetAppActive(false);
    EXPECT_FALSE(roWindow.IsActive());
    // Closing tells its listeners, once, and gives the desktop its mode back.
    struct qSClosed
    {
        int iCount = 0;
        void OnClosed(qIRenderWindow&) { ++iCount; }
    } oClosed;
    // The listener lives on this test's stack while the window lives on until TearDown, so the
    // window has to be closed before the test ends. The second Close shows that a closed window
    // does not signal again.
    roWindow.m_oClosedSignal.Add(&oClosed, &qSClosed::OnClosed);
    roWindow.Close();
    roWindow.Close();
    EXPECT_EQ(oClosed.iCount, 1);
    EXPECT_EQ(roWindow.GetDesktopMode(), nullptr);
    EXPECT_EQ(roWindow.GetDesktop(), nullptr);
    EXPECT_EQ(g_pCurrentGlStates, nullptr);
}

TEST_F(qCGlRenderWindowTest, TwoWindowsKeepSeparateContextsAndCaches)
{
    // Creating the second window initialises its cache in its own context and then hands the
    // current place back to the first, so A is current here without a call to SetCurrent.
    qCGlRenderWindow& roA = Create(qCUInt2(320, 180), false);
    qCGlRenderWindow& roB = Create(qCUInt2(160, 90), false);
    EXPECT_TRUE(roA.IsCurrent());
    EXPECT_EQ(g_pCurrentGlStates, &roA.GetStates());
    EXPECT_TRUE(roB.GetStates().IsInitialized());
    roB.SetCurrent();
    EXPECT_FALSE(roA.IsCurrent());
    EXPECT_EQ(g_pCurrentGlStates, &roB.GetStates());
    // Goes through the global pointer, so it changes B's cache and B's context only while B is
    // current.
    g_pCurrentGlStates->SetClearColor(qCColor(1.f, 0.f, 0.f, 1.f));
    roA.SetCurrent();
    // Filled with a value that neither context holds, so a query that wrote nothing cannot pass
    // for a black clear colour.
    GLfloat afColor[4] = {9.f, 9.f, 9.f, 9.f};
    g_oGl.GetFloatv(GL_COLOR_CLEAR_VALUE, afColor);
    EXPECT_EQ(afColor[0], 0.f);             // A's context never saw B's clear colour
    EXPECT_EQ(roA.GetStates().GetClearColor(), qColors::TransparentBlack);
    roB.SetCurrent();
    g_oGl.GetFloatv(GL_COLOR_CLEAR_VALUE, afColor);
    EXPECT_EQ(afColor[0], 1.f);
    // SetCurrent on the current window does nothing, not even a context switch.
    Pf::ClearCurrentContext();
    roB.SetCurrent();
    // Without a current context the version query yields null. A SetCurrent that had bound the
    // context again would make it return a string.
    EXPECT_EQ(g_oGl.GetString(GL_VERSION), nullptr);
}

TEST_F(qCGlRenderWindowTest, ShellCallbacksLiveWithTheWindow)
{
    qCTestWindowMgr oWindows;
    qCGlRenderWindow& roWindow = Create(qCUInt2(320, 180), false);
    oWindows.m_pFirst = &roWindow;
    // The input module is global and may already hold characters, so the checks compare with this
    // count and not with zero.
    unsigned int const uTyped = g_oInputsModule.GetTypedCodepoints().GetLength();
    Pf::Event oKey;
    oKey.kind = Pf::EEventKind::KeyDown;
    oKey.szChars[0] = 'a';
    qMac::HandleInputEvent(&oKey);          // the input module's own translation
    EXPECT_EQ(g_oInputsModule.GetTypedCodepoints().GetLength(), uTyped + 1);
    qMac::SetAppActive(true);
    EXPECT_TRUE(roWindow.m_bFocused);
    qMac::SetAppActive(false);
    EXPECT_FALSE(roWindow.m_bFocused);
    // ShutDown returns false both with and without a window, so the engine's own flag on the next
    // line is what shows that the call arrived.
    EXPECT_FALSE(qMac::ShutDown());         // the engine stops; the process does not end here
    EXPECT_TRUE(m_pEngine->IsShuttingDown());

    // Closing the only window removes the callbacks: the same key no longer adds a character, and
    // activation no longer reaches m_bFocused, although m_pFirst still points at the window.
    roWindow.Close();
    qMac::HandleInputEvent(&oKey);
    EXPECT_EQ(g_oInputsModule.GetTypedCodepoints().GetLength(), uTyped + 1);
    EXPECT_FALSE(qMac::ShutDown());
    qMac::SetAppActive(true);
    EXPECT_FALSE(roWindow.m_bFocused);
    // The characters would otherwise stay in the global module for the tests that run later.
    g_oInputsModule.m_vTypedCodepoints.Clear();
}

TEST_F(qCGlRenderWindowTest, FlushAndSwapOnlyWhilePresentingAndRunning)
{
    qCGlRenderWindow& roWindow = Create(qCUInt2(320, 180), false);
    // Made after the window, so the GL calls of its creation are not in the record.
    qCGlCallRecorder oRecorder;
    roWindow.Flush();
    roWindow.SwapBuffer();
    roWindow.m_bPresenting = false;
    roWindow.Flush();
    roWindow.m_bPresenting = true;
    m_pEngine->ForceShutDownOnBruteExit(false);
    roWindow.Flush();
    // Only the first Flush leaves a call. SwapBuffer adds none to the record, the second Flush
    // finds presenting switched off, and the third finds the engine shutting down.
    EXPECT_EQ(oRecorder.Joined(), "glFlush()\n");
}

// A window the window system refuses: Create fails with a message and makes
// no GL call.
TEST_F(qCGlRenderWindowTest, ARefusedWindowFailsCreateWithAClearMessage)
{
    // TearDown calls this a second time, so quitting a shell that has already quit must be
    // harmless.
    Pf::ShellQuit();                        // nothing can make a window now
    qCGlCallRecorder oRecorder;
    // Made here and not through the fixture's helper, which expects creation to succeed.
    qCGlRenderWindow oWindow;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(oWindow.Create(m_oUiMgr, qCUInt2(320, 180), false, "", true, false));
    std::string const sError = testing::internal::GetCapturedStderr();
    EXPECT_NE(sError.find("Cannot create the render window: the window system refused the window or its OpenGL 3.2 "
                          "context."),
              std::string::npos)
        << sError;
    EXPECT_EQ(oWindow.GetMacWindow(), nullptr);
    EXPECT_EQ(oWindow.GetDesktop(), nullptr);
    EXPECT_EQ(oRecorder.Total(), 0u);
    EXPECT_FALSE(qMac::ShutDown());         // no callback was left behind
}

TEST_F(qCGlRenderWindowTest, AResizeReachesTheViewAndTheDesktop)
{
    qCGlRenderWindow& roWindow = Create(qCUInt2(320, 180), false);
    struct
    {
        // A zero in either direction leaves the size as it was: after 640 x 360, both (0, 200) and
        // (200, 0) still give 640 x 360. Repeating the same size must also change nothing.
        unsigned int uWidth, uHeight;
        unsigned int uExpectedWidth, uExpectedHeight;
    } const aCases[] = {{640, 360, 640, 360}, {0, 200, 640, 360}, {200, 0, 640, 360}, {640, 360, 640, 360}, {100, 50, 100, 50}};
    for (auto const& c : aCases)
    {
        roWindow.OnResize(c.uWidth, c.uHeight);
        EXPECT_EQ(roWindow.GetPixelSize(), qCUInt2(c.uExpectedWidth, c.uExpectedHeight)) << c.uWidth << "x" << c.uHeight;
        EXPECT_EQ(roWindow.GetGfxView().GetSize(), roWindow.GetPixelSize());
        EXPECT_EQ(roWindow.GetDesktop()->GetWidth(), int(c.uExpectedWidth));
        EXPECT_EQ(roWindow.GetDesktop()->GetHeight(), int(c.uExpectedHeight));
    }
    // The shell's view forwards the window system's resize while sizeable.
    Pf::Event oResize;
    oResize.kind = Pf::EEventKind::WindowResized;
    oResize.iWidth = 400;
    oResize.iHeight = 300;
    // Takes the longer way, from a shell event through the view to the window, where the table
    // above called OnResize directly.
    roWindow.GetView()->WindowDidResize(oResize);
    EXPECT_EQ(roWindow.GetPixelSize(), qCUInt2(400, 300));
}

TEST_F(qCGlRenderWindowTest, AWindowLargerThanItsDisplayIsCentredOnIt)
{
    // The free space is negative: the unsigned halves must not wrap into the position.
    qCGlRenderWindow& roWindow = Create(qCUInt2(2400, 1200), false);
    EXPECT_EQ(roWindow.GetPixelSize(), qCUInt2(2400, 1200));
    // (1920 - 2400) / 2 = -240 and (1080 - 1200) / 2 = -60, so the window hangs over equally on
    // both sides. In 32-bit unsigned arithmetic the first half would be 2147483408.
    EXPECT_EQ(roWindow.GetCreatedPosition(), qCInt2(-240, -60));
}

TEST_F(qCGlRenderWindowTest, AFullScreenFallbackStaysWindowedAfterMinimising)
{
    // 800 x 600 has no mode: the window falls back to windowed and keeps its modes.
    qCGlRenderWindow& roWindow = Create(qCUInt2(800, 600), true);
    Pf::Window* const pPfWindow = roWindow.GetMacWindow()->_GetPfWindow();
    ASSERT_FALSE(roWindow.IsFullscreen());
    // Restoring must go by whether the window really was full screen and not by whether full
    // screen was asked for; otherwise this pair of calls would switch the display although no mode
    // fits.
    roWindow.WillMiniaturize();
    roWindow.DidDeminiaturize();
    EXPECT_FALSE(Pf::IsFullscreen(pPfWindow));
    EXPECT_FALSE(roWindow.IsFullscreenActive());
    EXPECT_FALSE(roWindow.IsMiniaturized());
}

TEST_F(qCGlRenderWindowTest, ClosingASecondWindowKeepsTheShellCallbacks)
{
    qCTestWindowMgr oWindows;
    qCGlRenderWindow& roMain = Create(qCUInt2(320, 180), false);
    qCGlRenderWindow& roSecond = Create(qCUInt2(160, 90), false);
    oWindows.m_pFirst = &roMain;
    // The callbacks are shared by all windows, so closing one while another is open must leave
    // them in place. The key, the activation and the shutdown below check them one by one.
    roSecond.Close();
    unsigned int const uTyped = g_oInputsModule.GetTypedCodepoints().GetLength();
    Pf::Event oKey;
    oKey.kind = Pf::EEventKind::KeyDown;
    oKey.szChars[0] = 'a';
    qMac::HandleInputEvent(&oKey);
    EXPECT_EQ(g_oInputsModule.GetTypedCodepoints().GetLength(), uTyped + 1);
    qMac::SetAppActive(true);
    EXPECT_TRUE(roMain.m_bFocused);
    EXPECT_FALSE(qMac::ShutDown());
    EXPECT_TRUE(m_pEngine->IsShuttingDown());
    // The last window takes them along.
    roMain.Close();
    qMac::HandleInputEvent(&oKey);
    EXPECT_EQ(g_oInputsModule.GetTypedCodepoints().GetLength(), uTyped + 1);
    // Empties the global list again, as the first key was accepted.
    g_oInputsModule.m_vTypedCodepoints.Clear();
}
