/*
 * Checks what the window base class does without a platform: the single manager, focus signals,
 * defaults, coordinate mapping, picking rays, the stored gamma and the progress display. Recording
 * windows, managers and modules write their calls into a log, which the tests compare as text to
 * prove order as well as content. The gamma, the progress time, the settings and the engine clock
 * are shared by the whole process, so tests that change them set a known start or put values back.
 */
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Basis/qCamera.h"
#include "Common/Basis/qEngineClock.h"
#include "Common/Render/qRenderSettings.h"

#include <gtest/gtest.h>

// The first check needs a process without a live manager; the last shows that the destructor
// withdraws the pointer and leaves none dangling.
TEST(qIRenderWindowMgr, TheLastManagerBuiltIsTheSingleOneUntilDestroyed)
{
    qSRenderCallLog oLog;
    EXPECT_EQ(GrabSingleRenderWindowMgr(), nullptr);
    {
        qCRecordingRenderWindowMgr oMgr(oLog);
        EXPECT_EQ(GrabSingleRenderWindowMgr(), &oMgr);
    }
    EXPECT_EQ(GrabSingleRenderWindowMgr(), nullptr);
}

TEST(qIRenderWindow, FocusChangesSetTheFlagBeforeTheirSignal)
{
    qSRenderCallLog oLog;
    qCRecordingRenderWindow oWindow(oLog);
    // Records the window's flag as seen from inside each handler, which is the only place where a
    // wrong order of flag and signal would show.
    struct SListener
    {
        std::string m_s;
        void Gained(qIRenderWindow& a_ro) { m_s += a_ro.m_bFocused ? "gained:on " : "gained:off "; }
        void Lost(qIRenderWindow& a_ro) { m_s += a_ro.m_bFocused ? "lost:on " : "lost:off "; }
    } oListener;
    oWindow.m_oFocusGainedSignal.Add(&oListener, &SListener::Gained);
    oWindow.m_oFocusLostSignal.Add(&oListener, &SListener::Lost);

    EXPECT_FALSE(oWindow.IsFocused());
    oWindow._GainFocus();
    EXPECT_TRUE(oWindow.IsFocused());
    oWindow._LooseFocus();
    EXPECT_FALSE(oWindow.IsFocused());
    // The exact text also proves that each change fired its own signal once and not the other one.
    EXPECT_EQ(oListener.m_s, "gained:on lost:off ");
}

TEST(qIRenderWindow, DefaultsAndTheStoredTitle)
{
    qSRenderCallLog oLog;
    qCRecordingRenderWindow oWindow(oLog);
    EXPECT_EQ(oWindow.GetTitle().GetLength(), 0u);
    EXPECT_TRUE(oWindow.m_bPresenting);
    EXPECT_FALSE(oWindow.m_bMenuSwitch0);
    EXPECT_TRUE(oWindow.m_bMenuSwitch1);
    oWindow.SetTitle("Zorb");
    EXPECT_EQ(std::string(oWindow.GetTitle().m_sz), "Zorb");
    // EXPECT_DEATH makes the call in a child process, so the fatal error does not end the test
    // run.
    EXPECT_DEATH(oWindow.GetSystemContextHandle(), "");
}

// The first read expects -1, so no earlier test may leave a gamma behind.
TEST(qCRenderGamma, UnsetUntilAValueIsStoredAndNeverSent)
{
    EXPECT_FALSE(qCRenderGamma::CanSetGamma());
    EXPECT_EQ(qCRenderGamma::GetGamma(), -1.0f);
    qCRenderGamma::SetGamma(2.2f);
    EXPECT_EQ(qCRenderGamma::GetGamma(), 2.2f);
    EXPECT_FALSE(qCRenderGamma::SaveCurrentGamma());
    EXPECT_FALSE(qCRenderGamma::RestoreCurrentGamma());
    // Saving and restoring answer false and must not touch the stored value.
    EXPECT_EQ(qCRenderGamma::GetGamma(), 2.2f);
    // Puts the unset mark back for tests that run later in the same process.
    qCRenderGamma::SetGamma(-1.0f);
}

TEST(qIRenderWindow, ScreenCornersMapToTheViewCornersWithYUp)
{
    qSRenderCallLog oLog;
    qCRecordingRenderWindow oWindow(oLog);
    oWindow.SetPixelSize(qCUInt2(1280, 720));
    struct SCase
    {
        qCVec2 m_vScreen;
        qCVec2 m_vView;
    };
    // The corners prove the flip of y, the centre the offset. The last point is off centre on both
    // axes of a window that is not square, so dividing by the wrong side would show.
    const SCase aCases[] = {
        {qCVec2(0, 0), qCVec2(-1, 1)},
        {qCVec2(1280, 720), qCVec2(1, -1)},
        {qCVec2(640, 360), qCVec2(0, 0)},
        {qCVec2(320, 540), qCVec2(-0.5f, -0.5f)},
    };
    for (SCase const& c : aCases)
    {
        const qCVec2 v = oWindow.GetScreenToViewCoords(c.m_vScreen);
        EXPECT_FLOAT_EQ(v.m_fX, c.m_vView.m_fX) << c.m_vScreen.m_fX;
        EXPECT_FLOAT_EQ(v.m_fY, c.m_vView.m_fY) << c.m_vScreen.m_fY;
    }
    EXPECT_EQ(oWindow.GetMousePos().m_iX, 0);
    // A negative position is kept as it is, not clamped to the window.
    oWindow._SetMousePos(qCInt2(-3, 7));
    EXPECT_EQ(oWindow.GetMousePos().m_iX, -3);
    EXPECT_EQ(oWindow.GetMousePos().m_iY, 7);
}

// Uses an eye at z = 3 looking down -z at a target 10 units away, so expected points on the axis
// differ only in z.
TEST(qIRenderWindow, RaysGoThroughThePixelOrAlongTheViewAxisWhenTheCameraAsks)
{
    qSRenderCallLog oLog;
    qCRecordingRenderWindow oWindow(oLog);
    oWindow.SetPixelSize(qCUInt2(200, 100));
    qCCamera oCamera;
    oCamera.m_vPos = qCVec3(1.0f, 2.0f, 3.0f);
    oCamera.m_vTarget = qCVec3(1.0f, 2.0f, -7.0f);
    oCamera.m_fNear = 0.5f;
    oCamera.m_fFar = 100.0f;
    // z gets a wider tolerance than x and y, because depths unprojected in floats are less exact
    // towards a far plane 100 units away.
    auto const ExpectNear = [](qCVec3 const& a_v, qCVec3 const& a_vExpected, char const* a_szCase) {
        EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, 1e-3f) << a_szCase;
        EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, 1e-3f) << a_szCase;
        EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, 2e-2f) << a_szCase;
    };
    // Through the centre pixel or view point: the view axis from device depth 0
    // (2 near far / (near + far) from the eye) to the far plane.
    float const fDepth0 = 3.0f - 2.0f * 0.5f * 100.0f / 100.5f;
    qCVec3 vNear, vFar;
    // Pixel (100, 50) is the centre of the 200x100 window. fDepth0 is 3 - 100 / 100.5, about
    // 2.005, so the near point lies about 0.995 from the eye and not on the near plane at 0.5.
    ASSERT_TRUE(oWindow.GetRayFromScreenCoordinates(oCamera, qCVec2(100.0f, 50.0f), vNear, vFar));
    ExpectNear(vNear, qCVec3(1.0f, 2.0f, fDepth0), "screen near");
    ExpectNear(vFar, qCVec3(1.0f, 2.0f, -97.0f), "screen far");
    // View point (0, 0) is the same centre, so both functions must give the same segment.
    ASSERT_TRUE(oWindow.GetRayFromViewCoordinates(oCamera, qCVec2(0.0f, 0.0f), vNear, vFar));
    ExpectNear(vNear, qCVec3(1.0f, 2.0f, fDepth0), "view near");
    ExpectNear(vFar, qCVec3(1.0f, 2.0f, -97.0f), "view far");
    // A corner pixel leaves the axis.
    ASSERT_TRUE(oWindow.GetRayFromScreenCoordinates(oCamera, qCVec2(0.0f, 0.0f), vNear, vFar));
    // Pixel (0, 0) is the top left corner: the far point must lie to the left of the axis and
    // above the eye's height of 2.
    EXPECT_LT(vFar.m_fX, 0.0f);
    EXPECT_GT(vFar.m_fY, 2.0f);

    // Along the view axis whatever the pixel, and without a projection.
    oCamera.m_bRaysAlongViewAxis = true;
    // No usable projection comes from a size of 0x0, so success here proves that the axis path
    // returns before asking for one.
    oWindow.SetPixelSize(qCUInt2(0, 0));
    ASSERT_TRUE(oWindow.GetRayFromScreenCoordinates(oCamera, qCVec2(0.0f, 0.0f), vNear, vFar));
    // Here the near point is exactly the near distance from the eye: 3 - 0.5 = 2.5.
    ExpectNear(vNear, qCVec3(1.0f, 2.0f, 2.5f), "axis near");
    ExpectNear(vFar, qCVec3(1.0f, 2.0f, -97.0f), "axis far");
    // An eye on its target looks down +z.
    oCamera.m_vTarget = oCamera.m_vPos;
    ASSERT_TRUE(oWindow.GetRayFromScreenCoordinates(oCamera, qCVec2(7.0f, 9.0f), vNear, vFar));
    // With the fallback direction the distances are added: 3 + 0.5 = 3.5 and 3 + 100 = 103.
    ExpectNear(vNear, qCVec3(1.0f, 2.0f, 3.5f), "no direction near");
    ExpectNear(vFar, qCVec3(1.0f, 2.0f, 103.0f), "no direction far");
}

namespace
{
// The clock takes a plain function pointer, so the fake time, in µs, lives outside the test where
// _FakeUpTime can reach it.
long long s_iFakeNow = 0;
long long _FakeUpTime() { return s_iFakeNow; }
} // namespace

// Moves a fake clock by hand, so the 50 ms gate is tested to the microsecond without waiting. The
// steps depend on each other: every expected interval counts from the last accepted time.
TEST(qIRenderWindow, ProgressDrawsAtMostEvery50MsOnlyWhenShownCurrentAndHandled)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    qCRecordingRenderWindow oWindow(oLog);
    oWindow.m_oPixelSize = qCUInt2(640, 480);
    struct SHandler
    {
        qSRenderCallLog* m_pLog;
        // A value no real interval has, so a handler that never ran cannot pass for one that did.
        long long m_iSince = -1;
        float m_fCurrent = 0.0f;
        void Draw(qCRenderWindowProgress& a_ro)
        {
            m_pLog->Add("handler");
            m_iSince = a_ro.m_iSincePrevious;
            m_fCurrent = a_ro.m_fCurrent;
        }
    } oHandler{&oLog};
    qCRenderSettings& roSettings = qCRenderSettings::Grab();
    // Remembered because the settings object is shared; it is written back at the end.
    bool const bWasShown = roSettings.m_bShowLoadingProgress;
    roSettings.m_bShowLoadingProgress = true;
    qEngineClock::_Install(&_FakeUpTime, nullptr);
    // The time is static and may hold a value from another window, so the test returns it to the
    // unprimed state first.
    qIRenderWindow::ms_iLastProgressDisplay = qIRenderWindow::c_iProgressUnprimed;
    qSNotifyProcessParam oParam;
    oParam.m_fTotal = 10.0f;
    oParam.m_fCurrent = 4.0f;

    // No handler yet: the first call primes, a later one passes the time gate and stops.
    s_iFakeNow = 1000000;
    oWindow.DisplayProgress(oParam);
    s_iFakeNow += 60000;
    oWindow.DisplayProgress(oParam);
    EXPECT_EQ(oLog.m_s, "");
    // The second call moved the time to 1060000 although nobody drew.
    EXPECT_EQ(qIRenderWindow::ms_iLastProgressDisplay, 1060000);

    // 50 ms on, two calls 10 ms apart: one draw, in this order.
    oWindow.m_oProgressSignal.Add(&oHandler, &SHandler::Draw);
    // Now 1110000, exactly 50000 after the stored time, so this call draws; the one at 1120000 is
    // only 10000 later and is dropped.
    s_iFakeNow += 50000;
    oWindow.DisplayProgress(oParam);
    s_iFakeNow += 10000;
    oWindow.DisplayProgress(oParam);
    EXPECT_EQ(oLog.m_s, "PrepareBuffer FlushCommandBuffer SetRenderTarget(null) BeginRenderingUiOnView(640x480) "
                        "handler EndRenderingUiOnView Flush SwapBuffer ");
    EXPECT_EQ(oHandler.m_iSince, 50000);
    EXPECT_EQ(oHandler.m_fCurrent, 4.0f);

    // 40 ms after the last display: none; exactly 50 ms: a draw.
    oLog.m_s.clear();
    // The dropped call did not move the stored time, so 1150000 is 40000 after 1110000, not 30000
    // after the last call.
    s_iFakeNow += 30000;
    oWindow.DisplayProgress(oParam);
    EXPECT_EQ(oLog.m_s, "");
    s_iFakeNow += 10000;
    oWindow.DisplayProgress(oParam);
    EXPECT_NE(oLog.m_s.find("handler"), std::string::npos);
    EXPECT_EQ(oHandler.m_iSince, 50000);

    // Hidden, then not current: nothing, and the time of the last display stays.
    oLog.m_s.clear();
    s_iFakeNow += 100000;
    roSettings.m_bShowLoadingProgress = false;
    oWindow.DisplayProgress(oParam);
    roSettings.m_bShowLoadingProgress = true;
    oWindow.m_bCurrent = false;
    oWindow.DisplayProgress(oParam);
    EXPECT_EQ(oLog.m_s, "");
    oWindow.m_bCurrent = true;
    oWindow.DisplayProgress(oParam);
    EXPECT_NE(oLog.m_s.find("handler"), std::string::npos);
    // Measured from the draw at 1160000 to 1260000: the two blocked calls in between left the time
    // alone.
    EXPECT_EQ(oHandler.m_iSince, 100000);

    // Removes the fake clock, so later tests do not read a time that stands still.
    qEngineClock::_Install(nullptr, nullptr);
    roSettings.m_bShowLoadingProgress = bWasShown;
}
