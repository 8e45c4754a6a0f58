// What the render-window base does itself: title, focus changes, the
// single window manager and the requested gamma.
#include "Common/Render/qRenderWindow.h"

#include "Common/Kernel/qAssertion.h"

void* qIRenderWindow::GetSystemContextHandle() const
{
    qAssertion::_Fatal("qIRenderWindow::GetSystemContextHandle", "no device context in the base window", __LINE__);
}

qCVec2 qIRenderWindow::GetScreenToViewCoords(qCVec2 const& a_roPoint) const
{
    const float fWidth = static_cast<float>(m_oPixelSize.m_uX);
    const float fHeight = static_cast<float>(m_oPixelSize.m_uY);
    return qCVec2(a_roPoint.m_fX / fWidth * 2.0f - 1.0f, (fHeight - a_roPoint.m_fY) / fHeight * 2.0f - 1.0f);
}

void qIRenderWindow::_GainFocus()
{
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
    s_fGamma = a_fGamma;
}

float qCRenderGamma::GetGamma()
{
    return s_fGamma;
}
