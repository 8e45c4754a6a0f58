// The loading screen: the delay in frames, the load's minimum length on the
// fake engine clock, one progress redraw of the window with one animation
// step, and the progress display switched off and unsubscribed afterwards.
#include "bridge/qCZ4LoadingScreen.h"

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Ui/qUi_testutil.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{
// Counts its draws and where the drawer put its client area.
class qCZ4DrawCounter : public qCUIWindow
{
public:
    void Draw(qCUiDrawer& a_roDrawer) override
    {
        ++m_uDraws;
        m_i2Origin = a_roDrawer.m_i2ClientOrigin;
    }
    unsigned int m_uDraws = 0;
    qCInt2 m_i2Origin;
};

class Z4LoadingScreen : public qCUiTest
{
public:
    Z4LoadingScreen()
    {
        m_oWindow.m_oPixelSize = qCUInt2(640, 480);
        m_oWindow.m_pView = &m_oView;
        m_oWindow.SetCurrent();
        m_oEngine.m_pMainRenderWindow = &m_oWindow;
        qIRenderWindow::ms_iLastProgressDisplay = qIRenderWindow::c_iProgressUnprimed;
        m_pLoading = new qCZ4DrawCounter();
        m_pDesktop->AddChild(*m_pLoading);
        m_pLoading->_SetPosition(qCInt2(100, 200));
        m_pLoading->SetSize(120, 20, true);
        m_pDesktop->m_TimeSignal.Add(this, &Z4LoadingScreen::OnTime);
    }
    ~Z4LoadingScreen() override
    {
        m_pDesktop->m_TimeSignal.Remove(qCTCall1<qSTime const&>(this, &Z4LoadingScreen::OnTime));
        m_oEngine.m_pMainRenderWindow = nullptr;
        qCRenderSettings::Grab().m_bShowLoadingProgress = false;
    }
    void OnTime(qSTime const& a_rt) { m_vsTimes.push_back(qUiFormat("%.6f %.1f", a_rt.m_fDelta, a_rt.m_fTime)); }
    // The load: 30 ms, during which the progress is notified twice 50 ms
    // apart (the first notification only primes the display).
    bool Load(qSTime const&)
    {
        m_bFlagDuringLoad = qCRenderSettings::Get().m_bShowLoadingProgress;
        qSNotifyProcessParam oParam;
        m_oWindow.DisplayProgress(oParam);
        qCFakeEngineClock::Set(qCFakeEngineClock::s_iNow + 50000);
        m_oWindow.DisplayProgress(oParam);
        qCFakeEngineClock::Set(qCFakeEngineClock::s_iNow - 20000);   // 30 ms spent in all
        ++m_uLoads;
        return true;
    }

    qCFakeEngineClock m_oClock{1000000};
    qSEngineCallLog m_oEngineLog;
    qCTestEngine m_oEngine{m_oEngineLog};
    qCGfxView m_oView;
    qCRecordingRenderWindow m_oWindow{m_oRenderLog};
    qCZ4DrawCounter* m_pLoading = nullptr;
    std::vector<std::string> m_vsTimes;
    bool m_bFlagDuringLoad = false;
    unsigned int m_uLoads = 0;
};
} // namespace

TEST_F(Z4LoadingScreen, LoadsAfterTheDelayForAtLeastATenthOfASecondAndRedrawsTheWindowOnce)
{
    qCZ4LoadingScreen oScreen;
    oScreen.Init(*m_pLoading);
    oScreen.m_oLoadCall = qCZ4LoadingScreen::tLoadCall(this, &Z4LoadingScreen::Load);
    oScreen.StartLoading(0.25f);
    EXPECT_TRUE(qCRenderSettings::Get().m_bShowLoadingProgress);
    EXPECT_EQ(m_oWindow.m_oProgressSignal.GetCount(), 1u);
    qSTime t;
    for (unsigned int u = 1; u <= 4; ++u)
    {
        t.Increment(0.1f);
        EXPECT_FALSE(oScreen.UpdateLoadProgress(t)) << u;
    }
    EXPECT_EQ(m_uLoads, 0u);
    m_oLog.m_vLines.clear();
    t.Increment(0.1f);
    long long const iBefore = qCFakeEngineClock::s_iNow;
    EXPECT_TRUE(oScreen.UpdateLoadProgress(t));
    EXPECT_GE(qCFakeEngineClock::s_iNow - iBefore, 100000);
    EXPECT_EQ(m_uLoads, 1u);
    EXPECT_TRUE(oScreen.GetResult());
    EXPECT_TRUE(m_bFlagDuringLoad);
    // One redraw: one animation step of 1/12 s outside game time, the window
    // drawn once, clipped to its own rectangle.
    EXPECT_EQ(m_vsTimes, std::vector<std::string>{"0.083333 0.0"});
    EXPECT_EQ(m_pLoading->m_uDraws, 1u);
    EXPECT_EQ(m_pLoading->m_i2Origin, qCInt2(100, 200));
    EXPECT_NE(m_oLog.Text().find("clip 100 200 120 20"), std::string::npos) << m_oLog.Text();
    EXPECT_FALSE(qCRenderSettings::Get().m_bShowLoadingProgress);
    EXPECT_EQ(m_oWindow.m_oProgressSignal.GetCount(), 0u);
    t.Increment(0.1f);
    EXPECT_FALSE(oScreen.UpdateLoadProgress(t));
    EXPECT_EQ(m_uLoads, 1u);
}

TEST_F(Z4LoadingScreen, DestroyingBeforeTheLoadUnsubscribes)
{
    {
        qCZ4LoadingScreen oScreen;
        oScreen.StartLoading(0.0f);
        EXPECT_EQ(m_oWindow.m_oProgressSignal.GetCount(), 1u);
    }
    EXPECT_EQ(m_oWindow.m_oProgressSignal.GetCount(), 0u);
    // Without a window a redraw draws nothing and steps nothing.
    unsigned int const uDraws = m_pLoading->m_uDraws;
    qCZ4LoadingScreen oEmpty;
    oEmpty.StartLoading(0.0f);
    m_oLog.m_vLines.clear();
    qSNotifyProcessParam oParam;
    m_oWindow.DisplayProgress(oParam);
    qCFakeEngineClock::Set(qCFakeEngineClock::s_iNow + 60000);
    m_oWindow.DisplayProgress(oParam);
    EXPECT_TRUE(m_vsTimes.empty());
    EXPECT_EQ(m_pLoading->m_uDraws, uDraws);
}

// A delay or a frame delta that is not a number cannot hold the load back
// for ever: the load runs instead of the boot waiting without end.
TEST_F(Z4LoadingScreen, ANotANumberDelayOrDeltaStillLoads)
{
    struct Row
    {
        char const* m_szName;
        float m_fDelay, m_fDelta;
        unsigned int m_uUpdatesToLoad;
    } const aRows[] = {
        {"delay", std::nanf(""), 0.1f, 1u},
        {"delta", 0.25f, std::nanf(""), 2u},
    };
    for (Row const& r : aRows)
    {
        m_uLoads = 0;
        qCZ4LoadingScreen oScreen;
        oScreen.Init(*m_pLoading);
        oScreen.m_oLoadCall = qCZ4LoadingScreen::tLoadCall(this, &Z4LoadingScreen::Load);
        oScreen.StartLoading(r.m_fDelay);
        qSTime t;
        unsigned int u = 0;
        while (!m_uLoads && u < 20)
        {
            t.m_fDelta = r.m_fDelta;
            oScreen.UpdateLoadProgress(t);
            ++u;
        }
        EXPECT_EQ(m_uLoads, 1u) << r.m_szName;
        EXPECT_EQ(u, r.m_uUpdatesToLoad) << r.m_szName;
    }
}
