// The loading screen: the delayed load, its minimum length, the progress redraw.
#include "bridge/qCZ4LoadingScreen.h"

#include "Common/Basis/qEngineClock.h"
#include "Common/Engine/qEngine.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindow.h"
#include "Common/Ui/qUIWindowMgr.h"

namespace
{
constexpr float c_fExtraDelay = 0.1f;
constexpr long long c_iMinimumLoad = 100000;          // µs: a fast load does not flash the frame
constexpr float c_fRedrawDelta = 1.0f / 12.0f;
} // namespace

qCZ4LoadingScreen::~qCZ4LoadingScreen() { Destroy(); }

void qCZ4LoadingScreen::Init(qCUIWindow& a_roWindow) { m_pWindow = &a_roWindow; }

void qCZ4LoadingScreen::StartLoading(float a_fDelay)
{
    qCRenderSettings::Grab().m_bShowLoadingProgress = true;
    Destroy();
    qIEngine* const pEngine = *qIEngine::_GrabPointer();
    m_pSubscribed = pEngine ? pEngine->GetMainRenderWindow() : nullptr;
    if (m_pSubscribed)
        m_pSubscribed->m_oProgressSignal.Add(this, &qCZ4LoadingScreen::OnDisplayProgress);
    m_fDelay = a_fDelay + c_fExtraDelay;
    m_bActive = true;
    m_bDone = false;
    m_bResult = false;
    m_fElapsed = 0.0f;
}

bool qCZ4LoadingScreen::UpdateLoadProgress(qSTime const& a_rt)
{
    if (!m_bActive)
        return false;
    // Compared this way round, a delay or a time that is not a number ends
    // the wait rather than holding the load back for ever.
    if (m_fElapsed <= m_fDelay)
    {
        m_fElapsed += a_rt.m_fDelta;
        return false;
    }
    long long const iStart = qEngineClock::GetUpTime();
    if (m_oLoadCall)
        m_bResult = m_oLoadCall(a_rt);
    long long const iSpent = qEngineClock::GetUpTime() - iStart;
    if (iSpent < c_iMinimumLoad)
        qEngineClock::Sleep(static_cast<uint64_t>(c_iMinimumLoad - iSpent));
    m_bActive = false;
    m_bDone = true;
    Destroy();
    qCRenderSettings::Grab().m_bShowLoadingProgress = false;
    return true;
}

void qCZ4LoadingScreen::OnDisplayProgress(qCRenderWindowProgress& a_roProgress)
{
    if (!m_pWindow)
        return;
    qCUiDrawer oDrawer;
    qCInt2 const i2Origin = m_pWindow->ComputeScreenPosition();
    oDrawer.m_i2WindowOrigin = i2Origin;
    oDrawer.m_i2ClientOrigin = i2Origin;
    oDrawer.m_oUiClip = qCIntRect(i2Origin.m_iX, i2Origin.m_iY, m_pWindow->GetWidth(), m_pWindow->GetHeight());
    oDrawer.m_pView = &a_roProgress.m_roWindow.GetGfxView();
    if (qCUIDesktop* const pDesktop = m_pWindow->m_pDesktop)
    {
        // One animation step per redraw, outside any game time.
        qSTime oStep;
        oStep.m_fDelta = c_fRedrawDelta;
        oStep.m_fTime = 0.0f;
        pDesktop->m_TimeSignal.Call(oStep);
    }
    m_pWindow->DrawWithChildren(oDrawer);
}

void qCZ4LoadingScreen::Destroy()
{
    if (m_pSubscribed)
        m_pSubscribed->m_oProgressSignal.Remove(
            qCTCall1<qCRenderWindowProgress&>(this, &qCZ4LoadingScreen::OnDisplayProgress));
    m_pSubscribed = nullptr;
}
