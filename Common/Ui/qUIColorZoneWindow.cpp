// The colour swatch's drawing.
#include "Common/Ui/qUIColorZoneWindow.h"

#include "Common/Ui/qUiDrawer.h"

// Paints one colour as a window's whole look: DrawWithChildren passes the window and its colour to
// qDrawColorSwatch, which layers checkerboard, colour and frames in that order.
qIMPLEMENT_CLASS(qCUIColorZoneWindow);

qCUIColorZoneWindow::qCUIColorZoneWindow()
{
    m_InnerMargin = qCUIMargin(0, 0, 0, 0);
    SetFlag(c_uFlagClip, false);
}

void qCUIColorZoneWindow::DrawWithChildren(qCUiDrawer& a_roDrawer)
{
    qDrawColorSwatch(a_roDrawer, *this, m_cColor);
}

void qDrawColorSwatch(qCUiDrawer& a_roDrawer, qCUIWindow const& a_roWindow, qCColor const& a_roColor)
{
    qCVec2 const vPos(a_roDrawer.m_i2ClientOrigin);
    qCVec2 const vSize(qCInt2(a_roWindow.GetWidth() - a_roWindow.m_InnerMargin.m_iLeft - a_roWindow.m_InnerMargin.m_iRight,
                              a_roWindow.GetHeight() - a_roWindow.m_InnerMargin.m_iTop - a_roWindow.m_InnerMargin.m_iBottom));
    qCColor oShown;
    float fScale = 1.0f;
    // A colour such as (2, 1, 0.5) is shown as (1, 0.5, 0.25), and the scale of 2 later brings the
    // white frame.
    a_roColor.NormalizeTo(oShown, fScale);
    if (oShown.m_fA < 1.0f)
    {
        qCVec2 const vHalf(vSize.m_fX * 0.5f, vSize.m_fY * 0.5f);
        a_roDrawer.Draw2DRect(vPos, vSize, qColors::White);
        // Black on two opposite quarters leaves the white showing in the others, so the
        // translucent colour laid over them blends with both.
        a_roDrawer.Draw2DRect(vPos, vHalf, qColors::Black);
        a_roDrawer.Draw2DRect(qCVec2(vPos.m_fX + vHalf.m_fX, vPos.m_fY + vHalf.m_fY), vHalf, qColors::Black);
    }
    a_roDrawer.Draw2DRect(vPos, vSize, oShown);
    // One pixel in on each side, so the inner frame does not cover the outer.
    qCVec2 const vInnerPos(vPos.m_fX + 1.0f, vPos.m_fY + 1.0f), vInnerSize(vSize.m_fX - 2.0f, vSize.m_fY - 2.0f);
    if (a_roWindow.IsEnabled() && !a_roWindow.m_bModalDisabled)
    {
        a_roDrawer.Draw2DLineRect(vPos, vSize, 1.0f, qColors::Black);
        if (fScale > 1.0f)
            a_roDrawer.Draw2DLineRect(vInnerPos, vInnerSize, 1.0f, qColors::White);
        return;
    }
    a_roDrawer.Draw2DLineRect(vPos, vSize, 1.0f, qColors::Gray);
    a_roDrawer.Draw2DLineRect(vInnerPos, vInnerSize, 1.0f, qColors::Gray);
}
