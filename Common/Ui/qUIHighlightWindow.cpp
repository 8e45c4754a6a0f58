// The highlight's blink, its draw and the desktop's ways of showing one.
#include "Common/Ui/qUIHighlightWindow.h"

#include "Common/Kernel/qColor.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <cstdlib>

// The clip flag is off because the draw cuts the rectangle to the clip itself.
qCUIHighlightWindow::qCUIHighlightWindow() : m_cColor(g_cSelectAnim)
{
    SetFlag(c_uFlagClip, false);
}

// Works by showing the window fully and then hiding it with a fade, so IsVisible is already false
// while it can still be seen.
void qCUIHighlightWindow::Blink()
{
    // A draw of 500 gives 0.5 * 0.2 + 0.2 = 0.3 seconds. The fade takes the first random number
    // and the alpha the second; the test repeats them in this order.
    m_fFadeDuration = static_cast<float>(std::rand() % 1000) * 0.001f * m_fFadeTimeRange + m_fFadeTimeBase;
    SetAlphaWhenVisible(static_cast<float>(std::rand() % 1000) * 0.001f * 0.2f + 0.4f);
    _SetVisible(true, true);
    SetFlag(c_uFlagReceiveMouse, false);
    _SetVisible(false, false);
    // After the fade in the time signal, so it sees the fade's last step.
    if (!m_oFadeEnd.m_pWindow)
        RegisterUpdater(m_oFadeEnd);
}

bool qCUIHighlightWindow::qCFadeEndWatch::Update(qSTime const&)
{
    // The window is invisible from Blink on, so during the fade it is the alpha that keeps the
    // watch waiting.
    if (m_pWindow->IsVisible() || m_pWindow->m_fAlpha != 0.0f)
        return false;
    // Only queued: the watch is a member of the window, so deleting it here would destroy the
    // object whose Update is running.
    if (qCUIWindowMgr* const pMgr = qCUIWindow::GetMgr())
        pMgr->DelayDeleteWindow(*m_pWindow);
    return true;
}

void qCUIHighlightWindow::DrawWithChildren(qCUiDrawer& a_roDrawer)
{
    // A 40 x 20 highlight at 620, 470 on a 640 x 480 clip leaves 20 x 10. An empty cut draws
    // nothing.
    qCIntRect oArea;
    if (oArea.ComputeIntersection(qCIntRect(a_roDrawer.m_i2WindowOrigin.m_iX, a_roDrawer.m_i2WindowOrigin.m_iY,
                                            GetWidth(), GetHeight()),
                                  a_roDrawer.m_oUiClip) &&
        oArea.m_i2Size.m_iX > 0 && oArea.m_i2Size.m_iY > 0)
    {
        qCColor oColor = m_cColor;
        oColor.m_fA = GetAlphaRecursive();
        a_roDrawer.Draw2DRect(qCVec2(oArea.m_i2TopLeft), qCVec2(oArea.m_i2Size), oColor);
    }
}

void qCUIDesktop::HighLight(qCInt2 const& a_roPos, qCInt2 const& a_roSize)
{
    qCUIHighlightWindow* const pHighlight = new qCUIHighlightWindow();
    AddChild(*pHighlight);
    pHighlight->_SetPosition(a_roPos);
    pHighlight->SetSize(a_roSize.m_iX, a_roSize.m_iY, true);
    pHighlight->Blink();
}

// The client area is the size less the inner margins: 200 wide with 4 and 8 gives 188.
void qCUIDesktop::HighLight(qCUIWindow const& a_roWindow)
{
    qCUIMargin const& m = a_roWindow.m_InnerMargin;
    HighLight(a_roWindow, qCInt2(),
              qCInt2(a_roWindow.GetWidth() - m.m_iLeft - m.m_iRight, a_roWindow.GetHeight() - m.m_iTop - m.m_iBottom));
}

// The position is relative to the client area, so the inner left and top margins are added to the
// screen position.
void qCUIDesktop::HighLight(qCUIWindow const& a_roWindow, qCInt2 const& a_roPos, qCInt2 const& a_roSize)
{
    qCInt2 const i2Screen = a_roWindow.ComputeScreenPosition();
    HighLight(qCInt2(i2Screen.m_iX + a_roWindow.m_InnerMargin.m_iLeft + a_roPos.m_iX,
                     i2Screen.m_iY + a_roWindow.m_InnerMargin.m_iTop + a_roPos.m_iY),
              a_roSize);
}
