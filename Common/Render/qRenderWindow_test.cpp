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
