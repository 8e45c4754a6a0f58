/*
 * Drives the engine's main step on a fake clock and checks what one frame does: waiting, frame
 * time, call order, shutdown and mouse input. Tests enter at three depths. MainStep() takes its
 * time from the clock, _MainStep(t) is handed a time, and the qualified
 * qIEngine::MainStepImplementation(t) runs the base step directly, past the test engine's logging
 * override. The engine, the games and a scheduler step write to one shared log, so a single string
 * shows their order. Clock values are in microseconds, while qSTime holds seconds.
 */
#include "Common/Engine/qEngine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <utility>
#include <vector>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Math/qImRenderModule.h"
#include "Common/Render/qRenderSettings.h"

namespace
{
// An engine on the fake clock, started at up time 0, with a started main game.
class qCMainStepTest : public ::testing::Test
{
protected:
    // The settings and the focus function are global, so they are put in place before Initialize.
    // The log is cleared last, so a test's expected string starts with its own calls.
    qCMainStepTest() : m_oEngine(m_oLog), m_oGame(m_oLog, "G")
    {
        qCRenderSettings::Grab() = qCRenderSettings();
        qPlatform::SetHasFocusFunction(&qCTestEngine::_HasFocus);
        m_oEngine.Initialize();
        m_oEngine.RegisterGame(m_oGame, true);
        m_oGame.Start(qSTime());
        m_oLog.m_s.clear();
    }
    // Puts the process-wide settings and platform functions back, since the next test runs in the
    // same process.
    ~qCMainStepTest() override
    {
        qPlatform::StopInteractiveMode();
        qPlatform::NotifyProcessEnd();
        qPlatform::SetNotifyProcessFunction(nullptr);
        qPlatform::SetHasFocusFunction(nullptr);
        qCRenderSettings::Grab() = qCRenderSettings();
    }
    // Members are built in this order: the clock stands before the engine is constructed, and the
    // log exists before the engine and the game receive it.
    qCFakeEngineClock m_oClock;
    qCEngineSettingsFolder m_oFolder;
    qSEngineCallLog m_oLog;
    qCTestEngine m_oEngine;
    qCRecordingGame m_oGame;
};

// Writes to the same log as the engine and the games, which makes the scheduler's place in the
// frame visible.
class qCLoggingStep : public qIScheduleStep
{
public:
    explicit qCLoggingStep(qSEngineCallLog& a_roLog) : qIScheduleStep(0, "test"_qs), m_roLog(a_roLog) {}
    void StepRun(qSTime const&) override { m_roLog.Add("Scheduler"); }
    qSEngineCallLog& m_roLog;
};
} // namespace

// The period is the whole number of microseconds in a frame: 1,000,000 / 60 gives 16666. Low rate
// means 125000 (8 frames a second) and stopping without focus 200000 (5 a second). The last case
// shows that lost focus wins over low rate.
TEST_F(qCMainStepTest, TheLimiterPeriodFollowsTheCapFocusAndLowRate)
{
    struct Case
    {
        char const* m_szName;
        unsigned int m_uMaxFps;
        bool m_bFocus, m_bRunIfNoFocus, m_bSimulateLowFps;
        int64_t m_iPeriod;                  // 0: no wait
    } const aCases[] = {
        {"no cap, focus", 0, true, true, false, 0},
        {"60 fps", 60, true, true, false, 16666},
        {"no focus, stop running", 60, false, false, false, 200000},
        {"no focus, keep running", 60, false, true, false, 16666},
        {"low rate, focus", 60, true, true, true, 125000},
        {"low rate, no focus, keep running", 0, false, true, true, 125000},
        {"low rate, no focus, stop running", 0, false, false, true, 200000},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        qCRenderSettings::Grab().m_uMaxFps = c.m_uMaxFps;
        qCRenderSettings::Grab().m_bRunIfNoFocus = c.m_bRunIfNoFocus;
        qCTestEngine::s_bFocus = c.m_bFocus;
        m_oEngine.m_bSimulateLowFps = c.m_bSimulateLowFps;
        // Initializing at clock 0 makes 0 the previous frame's start for every case. The sleep
        // count is reset afterwards, so only the sleeps of MainStep count.
        qCFakeEngineClock::Set(0);
        m_oEngine.Initialize();
        qCFakeEngineClock::s_uSleeps = 0;
        // The frame is read 2 ms after the previous one started.
        qCFakeEngineClock::Set(2000);
        m_oEngine.MainStep();
        if (c.m_iPeriod == 0)
        {
            EXPECT_EQ(qCFakeEngineClock::s_uSleeps, 0u);
            EXPECT_EQ(m_oEngine.m_iPreviousFrameStart, 2000);
        }
        else
        {
            EXPECT_EQ(qCFakeEngineClock::s_uSleeps, 1u);
            // 2000 us have already passed and the last 1000 are left for spinning: for 60 fps the
            // sleep is 16666 - 3000 = 13666.
            EXPECT_EQ(qCFakeEngineClock::s_uLastSleep, static_cast<unsigned long long>(c.m_iPeriod - 3000));
            EXPECT_EQ(m_oEngine.m_iPreviousFrameStart, c.m_iPeriod);  // spun to the target exactly
        }
    }
}

// Pins the border between sleeping and spinning: with 1000 us left there is no sleep, with 1001
// left there is a sleep of 1.
TEST_F(qCMainStepTest, ALastMillisecondIsSpunNotSlept)
{
    qCRenderSettings::Grab().m_uMaxFps = 60;
    qCFakeEngineClock::Set(16666 - 1000);
    m_oEngine.MainStep();
    EXPECT_EQ(qCFakeEngineClock::s_uSleeps, 0u);
    EXPECT_EQ(m_oEngine.m_iPreviousFrameStart, 16666);
    // The previous frame started at 16666, so the target is 33332 and this time is 1001 us before
    // it.
    qCFakeEngineClock::Set(16666 + 16666 - 1001);
    m_oEngine.MainStep();
    EXPECT_EQ(qCFakeEngineClock::s_uSleeps, 1u);
    EXPECT_EQ(qCFakeEngineClock::s_uLastSleep, 1u);
}

TEST_F(qCMainStepTest, FrameDeltasAreCappedAndDividedInSlowMode)
{
    // A stall of 200 ms: 0.1 s exactly, and the game clock advances by that.
    qCFakeEngineClock::Set(200000);
    m_oEngine.MainStep();
    EXPECT_EQ(m_oGame.m_tSeen.m_fDelta, 0.1f);
    EXPECT_EQ(m_oEngine.m_iUpTimeGameClock, 100000);
    // Games see engine time: the first frame's total is its delta.
    EXPECT_EQ(m_oGame.m_tSeen.m_fTime, 0.1f);

    EXPECT_TRUE(m_oEngine.ToggleSlowMode());
    // Slow mode divides by ten: 16000 us become 1600, which takes the game clock from 100000 to
    // 101600.
    qCFakeEngineClock::Set(m_oEngine.m_iPreviousFrameStart + 16000);
    m_oEngine.MainStep();
    // The comparison is exact, so the expected value is built as microseconds times 1e-6f; a
    // decimal literal could differ in the last bit.
    EXPECT_EQ(m_oGame.m_tSeen.m_fDelta, 1600 * 1e-6f);
    EXPECT_EQ(m_oEngine.m_iUpTimeGameClock, 101600);
    EXPECT_FLOAT_EQ(m_oGame.m_tSeen.m_fTime, 0.1016f);
    // Divided before the cap: 2 s in slow mode is 0.1 s, not 0.01 s.
    qCFakeEngineClock::Set(m_oEngine.m_iPreviousFrameStart + 2000000);
    // 2,000,000 / 10 is 200,000, which the cap cuts to 100,000. Capping first would leave 10,000.
    m_oEngine.MainStep();
    EXPECT_EQ(m_oGame.m_tSeen.m_fDelta, 0.1f);
}

TEST_F(qCMainStepTest, AFixedFrameDeltaReplacesTheClocksWhateverItSays)
{
    m_oEngine.m_uFixedFrameDelta = 16667;
    // A stall, a quick frame, slow mode: every frame advances the game by the fixed time.
    for (long long iStep : {200000ll, 3000ll, 40000ll})
    {
        // Steps count from the start the engine recorded, not from the last value set here,
        // because a wait may have moved the clock.
        qCFakeEngineClock::Set(m_oEngine.m_iPreviousFrameStart + iStep);
        m_oEngine.MainStep();
        EXPECT_EQ(m_oGame.m_tSeen.m_fDelta, 16667 * 1e-6f) << iStep;
    }
    EXPECT_EQ(m_oEngine.m_iUpTimeGameClock, 3 * 16667);
    m_oEngine.m_uFixedFrameDelta = 0;
    qCFakeEngineClock::Set(m_oEngine.m_iPreviousFrameStart + 20000);
    m_oEngine.MainStep();
    EXPECT_EQ(m_oGame.m_tSeen.m_fDelta, 20000 * 1e-6f) << "off again: the clock's time";
}

TEST_F(qCMainStepTest, TheEngineTimeKeepsSmallDeltasAfterHours)
{
    // At 18,000 s neighbouring floats lie about 0.00195 apart, so a float sum would round each
    // 0.001 up to that step and gain nearly 2 s instead of 1. The total has to stay a double.
    m_oEngine.m_dEngineTime = 5.0 * 3600.0;
    qSTime t;
    t.m_fDelta = 0.001f;
    for (int i = 0; i < 1000; ++i)
        m_oEngine._MainStep(t);
    EXPECT_NEAR(m_oEngine.GetEngineTime(), 5.0 * 3600.0 + 1.0, 1e-6);
}

TEST_F(qCMainStepTest, OneFrameRunsTheSchedulerThenTheGames)
{
    qCLoggingStep oStep(m_oLog);
    g_oMainScheduler.AddStep(oStep);
    m_oEngine._MainStep(qSTime());
    EXPECT_EQ(m_oLog.m_s, "Scheduler Engine.MainStepImplementation G.PreUpdate G.PostUpdate ");
    EXPECT_FALSE(m_oEngine.IsShuttingDown());

    // A game whose update answers false stops the run and the games.
    m_oLog.m_s.clear();
    m_oGame.m_bPreUpdateAnswer = false;
    m_oEngine._MainStep(qSTime());
    // The refusal takes effect within the same frame: G gets no PostUpdate, and its whole stop
    // sequence follows at once.
    EXPECT_EQ(m_oLog.m_s, "Scheduler Engine.MainStepImplementation G.PreUpdate G.Stopping G.ExitGame G.Stop ");
    EXPECT_TRUE(m_oEngine.IsShuttingDown());
    // The step is a local in a global scheduler, so it must be taken out before it is destroyed.
    g_oMainScheduler.RemoveStep(oStep);
}

TEST_F(qCMainStepTest, AGameNotStartedEndsTheRunAtTheNextFrame)
{
    qCRecordingGame oIdle(m_oLog, "H");
    m_oEngine.RegisterGame(oIdle, false);
    m_oEngine._MainStep(qSTime());
    // The frame still completes for G before the stop. H was never started, so it hears nothing,
    // not even a stop.
    EXPECT_EQ(m_oLog.m_s, "Engine.MainStepImplementation G.PreUpdate G.PostUpdate G.Stopping G.ExitGame G.Stop ");
    EXPECT_TRUE(m_oEngine.IsShuttingDown());
    m_oEngine.UnregisterGame(oIdle);
}

TEST_F(qCMainStepTest, FrameRatesAtASteadyFrame)
{
    m_oEngine.m_oInternalVars.m_bShowFps = true;
    qCRenderSettings::Grab().m_uMaxFps = 64;   // 15,625 us, exact in binary
    for (int i = 0; i < 200; ++i)
        m_oEngine.MainStep();
    // The loop never sets the clock; the limiter's own wait moves it on by 15625 us a frame, to
    // 3.125 s in total.
    EXPECT_EQ(m_oEngine.m_iPreviousFrameStart, 200 * 15625);
    EXPECT_EQ(m_oEngine.GetFps(), 64u);
    EXPECT_NEAR(m_oEngine.GetMeasuredFps(), 64.0f, 1.0f);
}

TEST_F(qCMainStepTest, TheSelectionColoursPulseBetweenBaseAndGlow)
{
    qSTime t;
    t.m_fDelta = 0.002f;
    // Both start outside the possible range, so the first sample replaces them.
    float fMin = 2.0f, fMax = -1.0f;
    for (int i = 0; i < 1000; ++i)              // one 2-second cycle, from wherever the phase stands
    {
        m_oEngine._MainStep(t);
        // Undoes the blend on the red channel: 0 is the base colour, 1 the full glow.
        float const fV = (g_cSelectAnim.m_fR - qColors::SelectBase.m_fR) /
                         (qColors::SelectGlow.m_fR - qColors::SelectBase.m_fR);
        fMin = std::fmin(fMin, fV);
        fMax = std::fmax(fMax, fV);
    }
    // A step is a thousandth of the cycle, so the samples may miss the exact extremes by a little.
    // The tighter checks below catch any overshoot, which this tolerance would let through.
    EXPECT_NEAR(fMin, 0.6f, 0.003f);
    EXPECT_NEAR(fMax, 1.0f, 0.003f);
    EXPECT_GE(fMin, 0.6f - 1e-5f);
    EXPECT_LE(fMax, 1.0f + 1e-5f);
}

// The pulse's phase is the engine's: a second engine starts where the first
// one did, half a second in giving a quarter of the cycle.
TEST_F(qCMainStepTest, EachEngineStartsThePulseAfresh)
{
    qSTime t;
    t.m_fDelta = 0.5f;
    // The angle is a quarter of pi, its sine 0.7071, so about 0.883 is expected.
    float const fExpected = 0.6f + 0.4f * std::sin(0.25f * 0.5f * 2.0f * static_cast<float>(M_PI));
    auto const Pulse = [] {
        return (g_cPreSelectAnim.m_fR - qColors::PreSelectBase.m_fR) /
               (qColors::PreSelectGlow.m_fR - qColors::PreSelectBase.m_fR);
    };
    m_oEngine._MainStep(t);
    EXPECT_NEAR(Pulse(), fExpected, 1e-4f);
    qSEngineCallLog oLog;
    qCTestEngine oSecond(oLog);
    // If the engines shared one phase, this step would reach the middle of the cycle and give 1.0.
    oSecond._MainStep(t);
    EXPECT_NEAR(Pulse(), fExpected, 1e-4f);
}

TEST_F(qCMainStepTest, BruteExitStopsOnlyStartedGamesOnce)
{
    qCRecordingGame oIdle(m_oLog, "H");
    m_oEngine.RegisterGame(oIdle, false);
    qCUIWindowMgr oUi;
    m_oEngine.m_pMainRenderWindow = m_oEngine.AddRenderWindow(oUi, qCUInt2(), false, ""_qs, true, false);
    m_oEngine.AddRenderWindow(oUi, qCUInt2(), false, ""_qs, true, false);
    m_oEngine.AddRenderWindow(oUi, qCUInt2(), false, ""_qs, true, false);
    m_oLog.m_s.clear();
    // With false the call only marks the shutdown: no game is told and no window goes.
    m_oEngine.ForceShutDownOnBruteExit(false);
    EXPECT_TRUE(m_oEngine.IsShuttingDown());
    EXPECT_EQ(m_oLog.m_s, "");
    EXPECT_EQ(m_oEngine.GetRenderWindowCount(), 3u);
    // The windows go after the games heard they stop, before they exit.
    m_oEngine.ForceShutDownOnBruteExit(true);
    // Windows go from the newest back, and the main one stays. H, never started, does not appear.
    EXPECT_EQ(m_oLog.m_s, "G.Stopping Engine._RemoveRenderWindow(W3) Engine._RemoveRenderWindow(W2) G.ExitGame G.Stop ");
    EXPECT_FALSE(m_oGame.IsStarted());
    ASSERT_EQ(m_oEngine.GetRenderWindowCount(), 1u);
    EXPECT_EQ(m_oEngine.GetFirstRenderWindow(), m_oEngine.GetMainRenderWindow());
    m_oLog.m_s.clear();
    m_oEngine.ForceShutDownOnBruteExit(true);
    EXPECT_EQ(m_oLog.m_s, "");
    m_oEngine.UnregisterGame(oIdle);
    m_oEngine.UnregisterGame(m_oGame);
    EXPECT_EQ(m_oEngine.GetMainGame(), nullptr);
    // The window was made with the local oUi, so it is removed before oUi ends.
    m_oEngine.RemoveRenderWindow(*m_oEngine.GetMainRenderWindow());
}

TEST_F(qCMainStepTest, TheMouseReachesTheInputModuleAndEachWindowItsDelta)
{
    qCUIWindowMgr oUi;
    m_oEngine.m_pMainRenderWindow = m_oEngine.AddRenderWindow(oUi, qCUInt2(), false, ""_qs, true, false);
    qIRenderWindow& roMain = *m_oEngine.m_pMainRenderWindow;
    qIRenderWindow& roSecond = *m_oEngine.AddRenderWindow(oUi, qCUInt2(), false, ""_qs, true, false);
    qSTime const t;
    roMain._SetMousePos(qCInt2(100, 50));
    roSecond._SetMousePos(qCInt2(-3, 7));
    ASSERT_TRUE(m_oEngine.qIEngine::MainStepImplementation(t));
    EXPECT_EQ(g_oInputMousePosState.m_vPosition, qCVec2(100.0f, 50.0f));
    // The last position starts at (0, 0), so the first delta equals the position itself.
    EXPECT_EQ(roMain.m_oMouseDelta, qCInt2(100, 50));
    EXPECT_EQ(roSecond.m_oMouseDelta, qCInt2(-3, 7));
    roMain._SetMousePos(qCInt2(90, 60));
    ASSERT_TRUE(m_oEngine.qIEngine::MainStepImplementation(t));
    EXPECT_EQ(roMain.m_oMouseDelta, qCInt2(-10, 10));
    EXPECT_EQ(roSecond.m_oMouseDelta, qCInt2(0, 0));
    EXPECT_EQ(roMain.m_oLastMousePos, qCInt2(90, 60));

    // A hidden cursor that the input module does not hold is outside every
    // window; a held one keeps its place.
    qPlatform::SetCursorVisibilityMode(static_cast<qPlatform::qCursorVisibilityMode::EType>(2));
    g_oInputsModule.SetFixMousePosition(true);
    ASSERT_TRUE(m_oEngine.qIEngine::MainStepImplementation(t));
    EXPECT_EQ(roMain.GetMousePos(), qCInt2(90, 60));
    g_oInputsModule.SetFixMousePosition(false);
    qPlatform::SetCursorVisibilityMode(static_cast<qPlatform::qCursorVisibilityMode::EType>(2));
    ASSERT_TRUE(m_oEngine.qIEngine::MainStepImplementation(t));
    EXPECT_EQ(roMain.GetMousePos(), qCInt2(INT_MAX, INT_MAX));
    EXPECT_EQ(roMain.m_oMouseDelta, qCInt2(INT_MAX - 90, INT_MAX - 60));
    // From left of the window to the hidden place: the difference wraps
    // instead of overflowing.
    qPlatform::SetCursorVisibilityMode(static_cast<qPlatform::qCursorVisibilityMode::EType>(0));
    roMain._SetMousePos(qCInt2(-5, -5));
    ASSERT_TRUE(m_oEngine.qIEngine::MainStepImplementation(t));
    qPlatform::SetCursorVisibilityMode(static_cast<qPlatform::qCursorVisibilityMode::EType>(2));
    ASSERT_TRUE(m_oEngine.qIEngine::MainStepImplementation(t));
    // INT_MAX - (-5) is five past the largest int, which wraps to INT_MIN + 4.
    EXPECT_EQ(roMain.m_oMouseDelta, qCInt2(INT_MIN + 4, INT_MIN + 4));
    // The cursor mode is process-wide, so it is set back for later tests.
    qPlatform::SetCursorVisibilityMode(static_cast<qPlatform::qCursorVisibilityMode::EType>(0));
    m_oEngine.RemoveRenderWindow(roSecond);
    m_oEngine.RemoveRenderWindow(roMain);
}

// The main step ages the render module's timed spheres after the mouse
// deltas are known and before the UI updates: a desktop's time signal (called
// by the UI update) already sees both.
TEST_F(qCMainStepTest, TheMainStepUpdatesTheRenderModuleBeforeTheUi)
{
    qCUIWindowMgr oUi;
    ASSERT_EQ(m_oEngine.m_pUIWindowMgr, nullptr);
    // The desktop's time signal comes from the UI update, so this test gives the engine a window
    // manager.
    m_oEngine.m_pUIWindowMgr = &oUi;
    ASSERT_NE(*qCInputModule::_GrabPointer(), nullptr);
    qIRenderWindow& roWindow = *m_oEngine.AddRenderWindow(oUi, qCUInt2(), false, ""_qs, true, false);
    ASSERT_NE(roWindow.GetDesktop(), nullptr);
    qCImRenderModule& roModule = **qCImRenderModule::_GrabPointer();
    // Notes at each time signal the first sphere's age, or -1 when there is none, and the window's
    // horizontal mouse delta.
    struct qSSeen
    {
        qCImRenderModule* m_pModule;
        qIRenderWindow* m_pWindow;
        std::vector<std::pair<float, int>> m_v;
        void OnTime(qSTime const&)
        {
            float const fElapsed = m_pModule->m_vAnimatedSpheres.GetLength() ? m_pModule->m_vAnimatedSpheres[0].m_fElapsed : -1.0f;
            m_v.push_back({fElapsed, m_pWindow->m_oMouseDelta.m_iX});
        }
    } oSeen{&roModule, &roWindow, {}};
    roWindow.GetDesktop()->m_TimeSignal.Add(&oSeen, &qSSeen::OnTime);
    roModule.AddAnimatedSphere(qCVec3(), qCVec3(), 1.0f, 1.0f, 0.5f, qCColor());
    roWindow._SetMousePos(qCInt2(7, 0));
    qSTime t;
    t.Increment(0.3f);
    ASSERT_TRUE(m_oEngine.qIEngine::MainStepImplementation(t));
    // The same time is passed again: the sphere ages by the delta, 0.3 and then 0.6, not by the
    // total.
    ASSERT_TRUE(m_oEngine.qIEngine::MainStepImplementation(t));
    ASSERT_EQ(oSeen.m_v.size(), 2u);
    EXPECT_EQ(oSeen.m_v[0], (std::pair<float, int>(0.3f, 7)));
    EXPECT_EQ(oSeen.m_v[1], (std::pair<float, int>(-1.0f, 0)));   // 0.6 > 0.5: gone before the UI saw it
    // The signal is given an equal callback, built from the same object and method, to find the
    // one to drop; oSeen is a local and must not stay connected.
    roWindow.GetDesktop()->m_TimeSignal.Remove(qCTCall1<qSTime const&>(&oSeen, &qSSeen::OnTime));
    m_oEngine.RemoveRenderWindow(roWindow);
    // The engine outlives the local oUi, so it must not keep this pointer.
    m_oEngine.m_pUIWindowMgr = nullptr;
}
