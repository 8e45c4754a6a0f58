// What the render-window base does itself: title, focus changes, the
// progress display, the single window manager and the requested gamma.
#include "Common/Render/qRenderWindow.h"

#include <cmath>

#include "Common/Basis/qCamera.h"
#include "Common/Basis/qEngineClock.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qMac.h"
#include "Common/Render/q2dDrawer.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderSettings.h"

// Starts at the sentinel, so the first call that passes the settings and current-window check can
// be told from later ones.
long long qIRenderWindow::ms_iLastProgressDisplay = qIRenderWindow::c_iProgressUnprimed;

void qIRenderWindow::DisplayProgress(qSNotifyProcessParam const& a_roParam)
{
    // Returning here leaves the time untouched, so the next display reports the whole gap, hidden
    // time included.
    if (!qCRenderSettings::Get().m_bShowLoadingProgress || !IsCurrent())
        return;
    long long const iNow = qEngineClock::GetUpTime();
    // Subtracting INT64_MIN from an up time of 0 or more would overflow. Once primed, the
    // difference is 0 and the gate below returns.
    if (ms_iLastProgressDisplay == c_iProgressUnprimed)
        ms_iLastProgressDisplay = iNow;     // the first call only primes
    long long const iPrevious = ms_iLastProgressDisplay;
    // Exactly 50000 µs passes the gate; 49999 does not.
    if (iNow - iPrevious < 50000)
        return;
    // Stored before the handler check, so the interval restarts even when nobody draws. It is also
    // stored before drawing, so a nested call from the message dispatch below meets the gate.
    ms_iLastProgressDisplay = iNow;
    if (!m_oProgressSignal.GetCount())
        return;

    // May be null: the handler still runs and the window is still flushed and swapped, without the
    // module's UI bracket.
    qIRenderModule* const pModule = qIRenderModule::Get();
    PrepareBuffer();
    if (pModule)
    {
        pModule->FlushCommandBuffer();
        pModule->SetRenderTarget(nullptr);
        pModule->BeginRenderingUiOnView(m_oPixelSize);
    }
    qC2dDrawer oDrawer;
    // Filled in field order: total comes before current, and swapping the two floats would still
    // compile. The drawer is a local, so a handler must not keep the reference.
    qCRenderWindowProgress oProgress{*this, oDrawer, a_roParam.m_fTotal, a_roParam.m_fCurrent, iNow, iNow - iPrevious};
    m_oProgressSignal.Call(oProgress);
    if (pModule)
        pModule->EndRenderingUiOnView();
    Flush();
    SwapBuffer();
    // Handlers may run from here, inside the long operation that notified.
    qMac::PeekTranslateDispatchMessage();
}

// Has no return statement, so it relies on _Fatal ending the program.
void* qIRenderWindow::GetSystemContextHandle() const
{
    qAssertion::_Fatal("qIRenderWindow::GetSystemContextHandle", "no device context in the base window", __LINE__);
}

// At 1280x720 the pixel (320, 540) gives x = 320 / 1280 * 2 - 1 = -0.5 and y = 180 / 720 * 2 - 1 =
// -0.5. Both sides are divisors, so the window needs a non-zero size.
qCVec2 qIRenderWindow::GetScreenToViewCoords(qCVec2 const& a_roPoint) const
{
    const float fWidth = static_cast<float>(m_oPixelSize.m_uX);
    const float fHeight = static_cast<float>(m_oPixelSize.m_uY);
    return qCVec2(a_roPoint.m_fX / fWidth * 2.0f - 1.0f, (fHeight - a_roPoint.m_fY) / fHeight * 2.0f - 1.0f);
}

bool qIRenderWindow::ComputeViewProjection(qCCamera const& a_roCamera, qCViewProjection& a_rOut) const
{
    return a_roCamera.ComputeViewProjection(a_rOut, m_oPixelSize, false);
}

// Unlike its two neighbours it returns nothing, so a caller cannot learn of a failure here.
void qIRenderWindow::ComputeViewProjectionMatrix(qCCamera const& a_roCamera, qCMatrix4& a_rOut) const
{
    a_roCamera.ComputeViewProjectionMatrix(m_oPixelSize, a_rOut, false, false);
}

bool qIRenderWindow::ComputeScreenProjection(qCCamera const& a_roCamera, qCScreenProjection& a_rOut) const
{
    return a_roCamera.ComputeScreenProjection(a_rOut, m_oPixelSize, false);
}

bool qIRenderWindow::GetRayFromScreenCoordinates(qCCamera const& a_roCamera, qCVec2 const& a_roPoint,
                                                 qCVec3& a_rvNear, qCVec3& a_rvFar) const
{
    // On this path the point is ignored and no projection is needed, so it works even for a window
    // of size 0x0.
    if (a_roCamera.m_bRaysAlongViewAxis)
    {
        qCVec3 vDir = a_roCamera.m_vTarget - a_roCamera.m_vPos;
        float const fSquare = vDir.GetSquareNorm();
        // The limit applies to the squared length, so an eye closer than about 0.0003 to its
        // target looks down +z instead of dividing by almost zero.
        vDir = fSquare < 1e-7f ? qCVec3(0.0f, 0.0f, 1.0f) : vDir * (1.0f / std::sqrt(fSquare));
        a_rvNear = a_roCamera.m_vPos + vDir * a_roCamera.m_fNear;
        a_rvFar = a_roCamera.m_vPos + vDir * a_roCamera.m_fFar;
        return true;
    }
    qCScreenProjection oProjection;
    // On failure both output points keep their old values.
    if (!ComputeScreenProjection(a_roCamera, oProjection))
        return false;
    a_rvNear = oProjection.ProjectScreenPoint(a_roPoint, 0.0f);
    a_rvFar = oProjection.ProjectScreenPoint(a_roPoint, 1.0f);
    return true;
}

// Always goes through the projection; m_bRaysAlongViewAxis is not consulted here.
bool qIRenderWindow::GetRayFromViewCoordinates(qCCamera const& a_roCamera, qCVec2 const& a_roPoint, qCVec3& a_rvNear,
                                               qCVec3& a_rvFar) const
{
    qCViewProjection oProjection;
    if (!ComputeViewProjection(a_roCamera, oProjection))
        return false;
    a_rvNear = oProjection.ProjectViewPoint(a_roPoint, 0.0f);
    a_rvFar = oProjection.ProjectViewPoint(a_roPoint, 1.0f);
    return true;
}

void qIRenderWindow::_GainFocus()
{
    // Set before the signal, so a handler that reads the flag sees the new state.
    m_bFocused = true;
    m_oFocusGainedSignal.Call(*this);
}

void qIRenderWindow::_LooseFocus()
{
    m_bFocused = false;
    m_oFocusLostSignal.Call(*this);
}

qIRenderWindowMgr* GrabSingleRenderWindowMgr()
{
    return *qCTSingleton<qIRenderWindowMgr>::_GrabPointer();
}

namespace
{
float s_fGamma = -1.0f;
}

void qCRenderGamma::SetGamma(float a_fGamma)
{
    // Stored without a range check; storing -1 makes the gamma read as unset again.
    s_fGamma = a_fGamma;
}

float qCRenderGamma::GetGamma()
{
    return s_fGamma;
}
