// One desktop drawn into a view: the tree, the overlays, the drag feedback.
#include "Common/Ui/qUiDrawer.h"

#include "Common/Render/qFont.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <algorithm>

// Draws one desktop between a begin and an end call on the render module. The window tree comes
// first, then the watermark overlay, then the box that follows the mouse during a drag, so later
// parts cover earlier ones. A single drawer carries origin and clip rectangle through all three,
// which is why they are reset between the steps.
void qCUiDrawer::RenderDesktopToView(qCUIDesktop& a_roDesktop, qCGfxView const* a_pView,
                                     qIRenderWindow* a_pRenderWindow, qCUInt2 const& a_roViewSize)
{
    qCUIWindowMgr* const pMgr = qCUIWindowMgr::Get();
    qIRenderModule* const pRender = qIRenderModule::Get();
    // Leaves before the begin call, so begin and end stay paired. The negated comparison also
    // turns away an alpha that is not a number.
    if (!pMgr || !pMgr->m_bUiDrawing || !(a_roDesktop.m_fAlpha > 0.0f) || !pRender)
        return;
    pRender->BeginRenderingUiOnView(a_roViewSize);
    qCUiDrawer oDrawer;
    oDrawer.m_i2WindowOrigin = a_roDesktop.ComputeScreenPosition();
    oDrawer.m_i2ClientOrigin = qCInt2(oDrawer.m_i2WindowOrigin.m_iX + a_roDesktop.m_InnerMargin.m_iLeft,
                                      oDrawer.m_i2WindowOrigin.m_iY + a_roDesktop.m_InnerMargin.m_iTop);
    oDrawer.m_oUiClip = qCIntRect(oDrawer.m_i2WindowOrigin.m_iX, oDrawer.m_i2WindowOrigin.m_iY,
                                  a_roDesktop.GetWidth(), a_roDesktop.GetHeight());
    oDrawer.m_pView = a_pView;
    a_roDesktop.DrawWithChildren(oDrawer);

    oDrawer.Disable2dClipping();
    // The tree's clip started at the desktop's screen position; the overlay gets one of the same
    // size starting at zero.
    oDrawer.m_oUiClip = qCIntRect(0, 0, a_roDesktop.GetWidth(), a_roDesktop.GetHeight());
    a_roDesktop._DrawWatermarksOverlay(oDrawer);

    qCUiDragData const& roDrag = pMgr->m_DragData;
    // With several render windows, just the focused one shows the drag box.
    if (a_pRenderWindow && a_pRenderWindow->IsFocused() && roDrag.HasItems())
    {
        oDrawer.Disable2dClipping();
        qCFont const* const pFont = oDrawer.GetFont();
        qCVec2 const vMouse(qCInt2(a_roDesktop.m_MousePosState.m_vPosition));
        // Without a font the text sizes are zero and the box keeps its minimum size.
        qCVec2 const vText = pFont ? pFont->GetTextDimensionsF(roDrag.m_sText, 1.0f, 0xFFFFFFFFu) : qCVec2();
        bool const bDrop = roDrag.m_sDropText.GetLength() != 0;
        qCVec2 const vDrop = bDrop && pFont ? pFont->GetTextDimensionsF(roDrag.m_sDropText, 1.0f, 0xFFFFFFFFu) : qCVec2();
        // A drop text 14 high gives 30, so the box is 34 high and starts 34 above the mouse;
        // without one it is 20 high. Either way its lower edge lies at the mouse.
        float const fL = bDrop ? vDrop.m_fY + 16.0f : 16.0f;
        qCVec2 const vBox(vMouse.m_fX, vMouse.m_fY - fL - 4.0f);
        // The extra 20 hold the 18 up to the text, where the 16 pixel picture sits, and 2 at the
        // right.
        qCVec2 const vBoxSize(std::max(vText.m_fX, vDrop.m_fX) + 20.0f, fL + 4.0f);
        oDrawer.Draw2DRect(vBox, vBoxSize, qColors::White);
        oDrawer.Draw2DLineRect(vBox, vBoxSize, 2.0f, pMgr->m_bDropAccepted ? qColors::DarkGreen : qColors::Red);
        if (roDrag.m_pPicture)
            oDrawer.Draw2DTexure(roDrag.m_pPicture, qCVec2(vMouse.m_fX + 2.0f, vMouse.m_fY - fL - 2.0f),
                                 qCVec2(vMouse.m_fX + 18.0f, vMouse.m_fY - fL + 14.0f), qColors::White, true);
        qCVec2 const vTextPos(vMouse.m_fX + 18.0f, vMouse.m_fY - fL - 2.0f);
        oDrawer.Draw2DText(roDrag.m_sText, vTextPos, qColors::Black, pFont, 1.0f);
        // The second line starts one text height below the first.
        if (bDrop)
            oDrawer.Draw2DText(roDrag.m_sDropText, qCVec2(vTextPos.m_fX, vTextPos.m_fY + vText.m_fY), qColors::DarkGray,
                               pFont, 1.0f);
    }
    pRender->EndRenderingUiOnView();
}
