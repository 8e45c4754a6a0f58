#include "Common/Render/qRenderModule_testutil.h"

#include <gtest/gtest.h>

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
    EXPECT_DEATH(oWindow.GetSystemContextHandle(), "");
}

TEST(qCRenderGamma, UnsetUntilAValueIsStoredAndNeverSent)
{
    EXPECT_FALSE(qCRenderGamma::CanSetGamma());
    EXPECT_EQ(qCRenderGamma::GetGamma(), -1.0f);
    qCRenderGamma::SetGamma(2.2f);
    EXPECT_EQ(qCRenderGamma::GetGamma(), 2.2f);
    EXPECT_FALSE(qCRenderGamma::SaveCurrentGamma());
    EXPECT_FALSE(qCRenderGamma::RestoreCurrentGamma());
    EXPECT_EQ(qCRenderGamma::GetGamma(), 2.2f);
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
    oWindow._SetMousePos(qCInt2(-3, 7));
    EXPECT_EQ(oWindow.GetMousePos().m_iX, -3);
    EXPECT_EQ(oWindow.GetMousePos().m_iY, 7);
}
