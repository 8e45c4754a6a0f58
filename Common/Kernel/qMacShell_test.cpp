// The shell on the off-screen window system: records pushed through the pump
// reach the input-event callback first, then the view, the recording render
// window, the input module's wheel step and the application's delegate.
#include "Common/Kernel/qMacShell.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Common/Kernel/qMac.h"
#include "Platform/Shell/PfShell.h"

namespace
{
// Checks how the shell turns pushed event records into callbacks, and in which order. The fixture
// starts the shell off-screen, builds one window with its view, and hooks up a render window and
// callbacks that append short strings to one shared log. A test usually pushes records, pumps once
// and compares the whole log, so a missing, extra or misplaced call fails it. Other tests call the
// view directly and look at return values, the cursor, the swap interval or the wheel step. The
// log and the shutdown answer are globals because the callbacks are plain function pointers
// without a context argument.
std::vector<std::string> g_vsLog;
bool g_bShutDownAnswer = false;

std::string KindName(Pf::EEventKind a_eKind)
{
    switch (a_eKind)
    {
    case Pf::EEventKind::KeyDown: return "KeyDown";
    case Pf::EEventKind::KeyUp: return "KeyUp";
    case Pf::EEventKind::FlagsChanged: return "FlagsChanged";
    case Pf::EEventKind::MouseDown: return "MouseDown";
    case Pf::EEventKind::MouseUp: return "MouseUp";
    // Any kind without a case of its own logs as "other", so a wheel or window record that wrongly
    // reached the input callback would show up as an extra "input other" entry.
    default: return "other";
    }
}

// The callback gets an untyped pointer; the cast back holds because the pump hands over the
// Pf::Event it is about to dispatch.
void RecordInput(void* a_pEvent)
{
    Pf::Event const& rEvent = *static_cast<Pf::Event const*>(a_pEvent);
    g_vsLog.push_back("input " + KindName(rEvent.kind));
}

// A render window as the OpenGL back end will give it, recording what the view calls.
class qCRecordingRenderWindow : public qIMacRenderWindow
{
public:
    void OnResize(unsigned int a_uWidth, unsigned int a_uHeight) override
    {
        g_vsLog.push_back("resize " + std::to_string(a_uWidth) + "x" + std::to_string(a_uHeight));
    }
    void Invalidate() override { g_vsLog.push_back("invalidate"); }
    bool IsFullscreen() const override { return m_bFullscreen; }
    void DoMiniaturize() override { g_vsLog.push_back("miniaturize"); }
    void WillMiniaturize() override { g_vsLog.push_back("will-miniaturize"); }
    void DidDeminiaturize() override { g_vsLog.push_back("did-deminiaturize"); }
    void SetMousePos(int a_iX, int a_iY) override
    {
        g_vsLog.push_back("mouse " + std::to_string(a_iX) + "," + std::to_string(a_iY));
    }
    // With the 320x200 window of the fixture this size makes both mouse scale factors exactly 2.
    unsigned int GetWidth() const override { return 640; }
    unsigned int GetHeight() const override { return 400; }

    // Public so that a test can switch full screen on and off without a real mode change.
    bool m_bFullscreen = false;
};

class qMacShellTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before PreMain, since SDL picks its video driver when its video part starts.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        qMac::PreMain();
        m_pApplication = qCMacApplication::SharedApplication();
        ASSERT_NE(m_pApplication, nullptr);
        // All four style bits, 15 in total: titled, closable, miniaturisable and resizable.
        m_pWindow = new qCMacWindow(320, 200, 1 | 2 | 4 | 8);
        ASSERT_TRUE(m_pWindow->IsValid());
        m_pWindow->SetTitle("Shell test"_qs);
        m_pView = new qCMacGlView(*m_pWindow);
        m_pWindow->SetContentView(m_pView);
        m_pView->SetSizeable(true);
        m_pView->SetPGlRenderWindow(&m_oRenderWindow);
        qCMacGlView::SetInputWheelStep(&m_iWheelStep);
        qMac::SetHandleInputEventPf(&RecordInput);
        qMac::SetSetAppActivePf([](bool a_bActive) { g_vsLog.push_back(a_bActive ? "active" : "inactive"); });
        qMac::SetShutDownPf([] {
            g_vsLog.push_back("shutdown");
            return g_bShutDownAnswer;
        });
        qMac::PreMainLoop();
        // The window shows itself in PreMainLoop, which may queue focus or size records. They are
        // pumped and the log cleared here, so that a test sees only what it pushed itself.
        qMac::PeekTranslateDispatchMessage();  // whatever showing the window produced
        g_vsLog.clear();
        g_bShutDownAnswer = false;
    }
    void TearDown() override
    {
        // The view class keeps this address in static state, which would otherwise point into a
        // destroyed fixture.
        qCMacGlView::SetInputWheelStep(nullptr);
        // Deleting the last window asks to terminate. With no callback that request is refused,
        // even when a test has left g_bShutDownAnswer true.
        qMac::SetShutDownPf(nullptr);
        // The view holds a pointer to its window, so it goes first. Both deletes do nothing when a
        // test has already deleted the objects and set the pointers to null.
        delete m_pView;
        delete m_pWindow;
        qMac::PreReturn();
        unsetenv("SDL_VIDEODRIVER");
    }

    // The key code is 12 whatever the text, so any difference between two keys in these tests
    // comes from the characters and the modifiers.
    static Pf::Event Key(Pf::EEventKind a_eKind, char const* a_szChars, uint32_t a_uModifiers = 0)
    {
        Pf::Event oEvent;
        oEvent.kind = a_eKind;
        oEvent.uKeyCode = 12;
        std::snprintf(oEvent.szChars, sizeof(oEvent.szChars), "%s", a_szChars);
        oEvent.uModifiers = a_uModifiers;
        return oEvent;
    }
    // Leaves the window id at its default. Such a record still reaches the fixture's window, which
    // the tests for focus, size and closing rely on.
    static Pf::Event Of(Pf::EEventKind a_eKind)
    {
        Pf::Event oEvent;
        oEvent.kind = a_eKind;
        return oEvent;
    }
    // Clears the log first, then runs the pump once and returns a copy, so each result covers one
    // pump only.
    static std::vector<std::string> Pump()
    {
        g_vsLog.clear();
        qMac::PeekTranslateDispatchMessage();
        return g_vsLog;
    }

    using tLog = std::vector<std::string>;
    // These start as null because TearDown runs even when an ASSERT in SetUp has stopped it
    // halfway.
    qCMacApplication* m_pApplication = nullptr;
    qCMacWindow* m_pWindow = nullptr;
    qCMacGlView* m_pView = nullptr;
    // The view keeps a plain pointer to this object; as a member it outlives the view, which
    // TearDown deletes.
    qCRecordingRenderWindow m_oRenderWindow;
    int m_iWheelStep = 0;
};
} // namespace

TEST_F(qMacShellTest, InputEventsReachTheInputCallbackOnceBeforeDispatch)
{
    Pf::Event oRight = Of(Pf::EEventKind::MouseDown);
    oRight.uButton = Pf::c_uButtonRight;
    Pf::Event oWheel = Of(Pf::EEventKind::Wheel);
    oWheel.fWheelY = 2.5f;

    Pf::PushEvent(Key(Pf::EEventKind::KeyDown, "m", Pf::c_uModCommand));
    Pf::PushEvent(Key(Pf::EEventKind::KeyUp, "m"));
    Pf::PushEvent(Key(Pf::EEventKind::FlagsChanged, ""));
    Pf::PushEvent(oRight);
    Pf::PushEvent(oWheel);
    // The record is changed and pushed again while the first one is still queued. The expected log
    // has both MouseDown and MouseUp, so PushEvent has to copy it.
    oRight.kind = Pf::EEventKind::MouseUp;
    Pf::PushEvent(oRight);
    EXPECT_EQ(Pump(), (tLog{"input KeyDown", "miniaturize", "input KeyUp", "input FlagsChanged", "input MouseDown",
                            "input MouseUp"}));
    // The wheel is not an input event: it reached the input module through the view.
    EXPECT_EQ(m_iWheelStep, 1);
    // A second pump finds nothing: the first one emptied the queue and no record is delivered
    // twice.
    EXPECT_EQ(Pump(), tLog{});
}

TEST_F(qMacShellTest, TerminationRequestsReachTheShutDownCallbackAndAreRefused)
{
    Pf::PushEvent(Of(Pf::EEventKind::WindowClose));
    Pf::PushEvent(Of(Pf::EEventKind::Quit));
    // An upper-case Q with Shift held still counts as Command+Q, and the input callback sees the
    // key before the request is made.
    Pf::PushEvent(Key(Pf::EEventKind::KeyDown, "Q", Pf::c_uModCommand | Pf::c_uModShift));
    EXPECT_EQ(Pump(), (tLog{"shutdown", "shutdown", "input KeyDown", "shutdown"}));
    // The engine closes the window itself: it is still there.
    EXPECT_EQ(m_pApplication->GetWindowCount(), 1u);
    EXPECT_TRUE(m_pWindow->IsValid());

    // Without a callback the request is refused as well.
    qMac::SetShutDownPf(nullptr);
    EXPECT_FALSE(qMac::ShutDown());
    Pf::PushEvent(Of(Pf::EEventKind::Quit));
    EXPECT_EQ(Pump(), tLog{});
}

TEST_F(qMacShellTest, AnAcceptedTerminationEndsTheProcess)
{
    g_bShutDownAnswer = true;
    Pf::PushEvent(Of(Pf::EEventKind::Quit));
    // EXPECT_EXIT runs the pump in a child process, so the test program itself survives. The child
    // has to leave with exit code 0.
    EXPECT_EXIT(qMac::PeekTranslateDispatchMessage(), testing::ExitedWithCode(0), "");
}

TEST_F(qMacShellTest, FocusResizeAndMinimise)
{
    Pf::Event oResize = Of(Pf::EEventKind::WindowResized);
    oResize.iWidth = 800;
    oResize.iHeight = 600;
    Pf::PushEvent(Of(Pf::EEventKind::FocusGained));
    Pf::PushEvent(oResize);
    Pf::PushEvent(Of(Pf::EEventKind::WindowMinimized));
    Pf::PushEvent(Of(Pf::EEventKind::WindowRestored));
    Pf::PushEvent(Of(Pf::EEventKind::WindowRestored));  // not minimised: not a deminiaturisation
    Pf::PushEvent(Of(Pf::EEventKind::FocusLost));
    EXPECT_EQ(Pump(), (tLog{"active", "resize 800x600", "invalidate", "will-miniaturize", "did-deminiaturize",
                            "inactive"}));

    // A view that is not sizeable, or has no render window, passes no size on.
    m_pView->SetSizeable(false);
    // The size record is the same one that was passed on above, so only the view's own state can
    // account for the empty log.
    Pf::PushEvent(oResize);
    EXPECT_EQ(Pump(), tLog{});
    m_pView->SetSizeable(true);
    m_pView->SetPGlRenderWindow(nullptr);
    Pf::PushEvent(oResize);
    Pf::PushEvent(Of(Pf::EEventKind::WindowMinimized));
    EXPECT_EQ(Pump(), tLog{});
}

TEST_F(qMacShellTest, EventsForAnUnknownWindowAreIgnored)
{
    uint32_t const uOurs = Pf::GetWindowId(m_pWindow->_GetPfWindow());
    ASSERT_NE(uOurs, 0u);
    Pf::Event oResize = Of(Pf::EEventKind::WindowResized);
    oResize.iWidth = 800;
    oResize.iHeight = 600;
    // An id that no window has. The focus record with it must not log "active" either, although
    // activation concerns the application and not one window.
    oResize.uWindowId = uOurs + 1000;
    Pf::Event oGained = Of(Pf::EEventKind::FocusGained);
    oGained.uWindowId = uOurs + 1000;
    Pf::PushEvent(oResize);
    Pf::PushEvent(oGained);
    Pf::PushEvent(Of(Pf::EEventKind::WindowMinimized));
    EXPECT_EQ(Pump(), tLog{"will-miniaturize"});
    oResize.uWindowId = uOurs;
    Pf::PushEvent(oResize);
    EXPECT_EQ(Pump(), (tLog{"resize 800x600", "invalidate"}));
}

TEST_F(qMacShellTest, CommandKeyEquivalents)
{
    // Q is handled in every state. M and H need a render window that is not in full screen, and
    // otherwise come back unhandled. Letter case does not matter, but the whole text has to match,
    // so "qq" is no equivalent.
    struct
    {
        char const* m_szKey;
        bool m_bFullscreen;
        bool m_bRenderWindow;
        bool m_bHandled;
        tLog m_vsLog;
    } const aCases[] = {
        {"q", false, true, true, {"shutdown"}},
        {"q", true, true, true, {"shutdown"}},
        {"q", false, false, true, {"shutdown"}},
        {"m", false, true, true, {"miniaturize"}},
        {"M", true, true, false, {}},
        {"m", false, false, false, {}},
        {"h", false, true, true, {}},
        {"h", true, true, false, {}},
        {"h", false, false, false, {}},
        {"w", false, true, false, {}},
        {"qq", false, true, false, {}},
    };
    for (auto const& c : aCases)
    {
        m_oRenderWindow.m_bFullscreen = c.m_bFullscreen;
        m_pView->SetPGlRenderWindow(c.m_bRenderWindow ? &m_oRenderWindow : nullptr);
        g_vsLog.clear();
        // Calls the view directly and not through the pump, so no "input KeyDown" entry is
        // expected in the log.
        EXPECT_EQ(m_pView->PerformKeyEquivalent(Key(Pf::EEventKind::KeyDown, c.m_szKey, Pf::c_uModCommand)), c.m_bHandled)
            << c.m_szKey << " " << c.m_bFullscreen << c.m_bRenderWindow;
        EXPECT_EQ(g_vsLog, c.m_vsLog) << c.m_szKey << " " << c.m_bFullscreen << c.m_bRenderWindow;
        // Without the Command modifier nothing is an equivalent.
        EXPECT_FALSE(m_pView->PerformKeyEquivalent(Key(Pf::EEventKind::KeyDown, c.m_szKey, Pf::c_uModControl)));
    }
}

TEST_F(qMacShellTest, WheelGivesOneStepEitherWay)
{
    struct
    {
        float m_fDelta;
        int m_iStep;
    } const aCases[] = {{0.1f, 1}, {-3.0f, -1}, {0.0f, -1}, {7.0f, 1}};
    for (auto const& c : aCases)
    {
        Pf::Event oWheel = Of(Pf::EEventKind::Wheel);
        oWheel.fWheelY = c.m_fDelta;
        Pf::PushEvent(oWheel);
        Pump();
        EXPECT_EQ(m_iWheelStep, c.m_iStep) << c.m_fDelta;  // a zero delta leaves the step alone
    }
}

TEST_F(qMacShellTest, MousePositionIsScaledToTheRenderWindowAndNotFlipped)
{
    int iWidth = 0, iHeight = 0;
    Pf::GetWindowSize(m_pWindow->_GetPfWindow(), iWidth, iHeight);
    ASSERT_EQ(iWidth, 320);
    ASSERT_EQ(iHeight, 200);

    // Only a recognisable non-null address; the test compares it and never reads a cursor through
    // it.
    auto* const pCustom = reinterpret_cast<qPlatform::qCustomCursor*>(&g_vsLog);
    m_pView->SetDefaultCustomCursor(pCustom);
    struct
    {
        float m_fX, m_fY;
        char const* m_szLog;
        bool m_bInside;
    } const aCases[] = {
        {160, 50, "mouse 320,100", true},
        {320, 200, "mouse 640,400", true},   // the border is inside
        {0, 0, "mouse 0,0", true},
        {400, 10, "mouse 800,20", false},
        {10, -5, "mouse 20,-10", false},
    };
    for (auto const& c : aCases)
    {
        Pf::Event oMove = Of(Pf::EEventKind::MouseMove);
        oMove.fX = c.m_fX;
        oMove.fY = c.m_fY;
        Pf::PushEvent(oMove);
        EXPECT_EQ(Pump(), tLog{c.m_szLog});
        EXPECT_EQ(_qMacGetCurrentCursor(), c.m_bInside ? pCustom : nullptr) << c.m_szLog;
    }
    m_pView->SetPGlRenderWindow(nullptr);
    Pf::PushEvent(Of(Pf::EEventKind::MouseMove));
    EXPECT_EQ(Pump(), tLog{});
    // The last row already left the cursor null, so this checks that a move without a render
    // window does not bring the custom one back.
    EXPECT_EQ(_qMacGetCurrentCursor(), nullptr);
}

TEST_F(qMacShellTest, SwapIntervalIsSentOnlyOnAChange)
{
    ASSERT_TRUE(m_pView->MakeCurrentContext());
    m_pView->SetVSync(1);
    EXPECT_EQ(m_pView->m_iSwap, 1);
    // Changes the interval behind the view's back. If SetVSync(1) did reach the context, the
    // interval would read 1 again and not 0.
    Pf::SetSwapInterval(0);
    m_pView->SetVSync(1);  // the same value: the context is not touched
    EXPECT_EQ(Pf::GetSwapInterval(), 0);
    // Going through 0 makes the next 1 a change in the view's eyes, so that one does reach the
    // context.
    m_pView->SetVSync(0);
    m_pView->SetVSync(1);
    EXPECT_EQ(Pf::GetSwapInterval(), 1);
}

TEST_F(qMacShellTest, FullScreenPresentationOptions)
{
    EXPECT_EQ(m_pView->WindowWillUseFullScreenPresentationOptions(5), 5u);
    m_pView->SetFullscreen(true);
    // In full screen the proposal is replaced and not merged: 5 and 1034 share no bits, so
    // combining them would have given 1039.
    EXPECT_EQ(m_pView->WindowWillUseFullScreenPresentationOptions(5), 1034u);
}

TEST_F(qMacShellTest, ClosingTheLastWindowAsksToTerminate)
{
    delete m_pView;
    m_pView = nullptr;
    g_vsLog.clear();
    delete m_pWindow;
    // Set to null so that TearDown does not delete the window a second time. The shutdown answer
    // is false here, so the test goes on after the request.
    m_pWindow = nullptr;
    EXPECT_EQ(g_vsLog, tLog{"shutdown"});
    EXPECT_EQ(m_pApplication->GetWindowCount(), 0u);
}

// Uses no fixture because it runs PreMain and PreReturn itself and checks the state after them.
TEST(qMacShell, PreReturnRemovesTheCallbacksAndTheApplication)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    qMac::PreMain();
    // Answers true on purpose: ShutDown returning false further down then proves that PreReturn
    // removed the callback.
    qMac::SetShutDownPf([] { return true; });
    qMac::SetHandleInputEventPf(&RecordInput);
    qMac::PreReturn();
    EXPECT_EQ(qCMacApplication::SharedApplication(), nullptr);
    EXPECT_FALSE(Pf::IsShellRunning());
    EXPECT_FALSE(qMac::ShutDown());
    // The pump without an application does nothing.
    Pf::PushEvent(Pf::Event{});
    g_vsLog.clear();
    qMac::PeekTranslateDispatchMessage();
    EXPECT_TRUE(g_vsLog.empty());
    Pf::ShellQuit();
    unsetenv("SDL_VIDEODRIVER");
}
