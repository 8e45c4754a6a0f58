// Drawing the window tree: the rotation about the client centre, the
// animation transform, the paint handler, children clipped to the client area
// and skipped at alpha 0, and the default look from the skin texture.
#include "Common/Render/q2dRenderModule.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <cmath>

namespace
{
// The skin texture holds rows of frames 196 wide and 43 high, drawn as nine
// parts with a 6-pixel border.
constexpr int c_iSkinRowHeight = 43, c_iSkinWidth = 196, c_iSkinBorder = 6;

// Also catches negative sizes.
bool _IsEmptyArea(qCIntRect const& a_ro)
{
    return a_ro.m_i2Size.m_iX < 1 || a_ro.m_i2Size.m_iY < 1;
}
} // namespace

// The caller must have set the drawer's window origin, client origin and clip for this window.
// They and the transform are back at their old values on return, so siblings can be drawn one
// after another.
void qCUIWindow::DrawWithChildren(qCUiDrawer& a_roDrawer)
{
    if (_IsEmptyArea(a_roDrawer.m_oUiClip))
        return;
    // A window with a deferred target is left out, children included, unless the drawer is
    // currently drawing for that very target. Both early returns come before any drawer state is
    // changed.
    if (m_pDeferredRenderWindow && m_pDeferredRenderWindow != a_roDrawer.m_pDeferredTarget)
        return;
    a_roDrawer.Enable2dClipping(a_roDrawer.m_pView, a_roDrawer.m_oUiClip);
    qCMatrix2 const m2Saved = a_roDrawer.m_m2Transform;
    // An angle from data that is not a number (or infinite) turns nothing, as for the mouse.
    bool const bTurned = m_fAngle != 0.0f && std::isfinite(m_fAngle);
    if (bTurned)
    {
        float const fCx = static_cast<float>(a_roDrawer.m_i2ClientOrigin.m_iX +
                                             (GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight) / 2);
        float const fCy = static_cast<float>(a_roDrawer.m_i2ClientOrigin.m_iY +
                                             (GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom) / 2);
        float const fCos = std::cos(m_fAngle), fSin = std::sin(m_fAngle);
        // The last two terms keep the centre fixed. For a quarter turn (cos 0, sin 1) about (320,
        // 110) they are 110 + 320 = 430 and 110 - 320 = -210, so the centre maps to -110 + 430 =
        // 320 and 320 - 210 = 110, itself.
        a_roDrawer.m_m2Transform *= qCMatrix2(fCos, fSin, -fSin, fCos, fSin * fCy + fCx - fCos * fCx,
                                              fCy - fSin * fCx - fCos * fCy);
    }
    a_roDrawer.m_m2Transform *= m_m2Anim;
    qI2dRenderModule* const pModule = a_roDrawer.Get2dRenderModule();
    pModule->SetMatrix(a_roDrawer.m_m2Transform);
    // A paint handler replaces Draw completely. One that wants the default look as well has to
    // draw it itself.
    if (m_OnPaint)
    {
        qCUIPaintEvent oEvent(*this, a_roDrawer);
        m_OnPaint(oEvent);
    }
    else
        Draw(a_roDrawer);
    // Only the module is reset. The drawer's transform keeps the turn, and each child builds on it
    // and sets the module's matrix again.
    if (bTurned)
        pModule->SetMatrix(qCMatrix2::Identity);

    qCInt2 const i2SavedWindow = a_roDrawer.m_i2WindowOrigin, i2SavedClient = a_roDrawer.m_i2ClientOrigin;
    // The point where a child at position (0, 0) is placed: inside the margin and shifted by the
    // client offset.
    qCInt2 const i2Base(i2SavedWindow.m_iX + m_InnerMargin.m_iLeft + m_i2ClientOffset.m_iX,
                        i2SavedWindow.m_iY + m_InnerMargin.m_iTop + m_i2ClientOffset.m_iY);
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
    {
        // Written as a negation so that an alpha that is not a number is skipped too. The child's
        // whole subtree goes with it.
        if (!(p->m_fAlpha > 0.0f))
            continue;
        qCIntRect oParentArea;
        // The client offset is taken off again, because it moves the children but not the area
        // they are seen through.
        oParentArea.ComputeIntersection(qCIntRect(i2Base.m_iX - m_i2ClientOffset.m_iX,
                                                  i2Base.m_iY - m_i2ClientOffset.m_iY, GetWidth(), GetHeight()),
                                        a_roDrawer.m_oUiClip);
        a_roDrawer.m_i2WindowOrigin = qCInt2(i2Base.m_iX + p->GetPos().m_iX, i2Base.m_iY + p->GetPos().m_iY);
        a_roDrawer.m_i2ClientOrigin = qCInt2(a_roDrawer.m_i2WindowOrigin.m_iX + p->m_InnerMargin.m_iLeft,
                                             a_roDrawer.m_i2WindowOrigin.m_iY + p->m_InnerMargin.m_iTop);
        if (HasFlag(c_uFlagClip))
        {
            qCIntRect oChildArea;
            bool const bMeets = oChildArea.ComputeIntersection(
                qCIntRect(a_roDrawer.m_i2WindowOrigin.m_iX, a_roDrawer.m_i2WindowOrigin.m_iY, p->GetWidth(),
                          p->GetHeight()),
                oParentArea);
            if (bMeets && !_IsEmptyArea(oChildArea))
            {
                qCIntRect const oSavedClip = a_roDrawer.m_oUiClip;
                // A child without the clip flag may draw past its own edges, but not past the
                // parent's area. With a parent area 100 wide from x = 15 and a child 40 wide at x
                // = 95, a clipping child gets 115 - 95 = 20 pixels of width and a non-clipping one
                // all 100. Either must overlap the parent's area to be drawn at all.
                a_roDrawer.m_oUiClip = p->HasFlag(c_uFlagClip) ? oChildArea : oParentArea;
                p->DrawWithChildren(a_roDrawer);
                a_roDrawer.m_oUiClip = oSavedClip;
            }
        }
        else
            p->DrawWithChildren(a_roDrawer);
        a_roDrawer.m_i2WindowOrigin = i2SavedWindow;
        a_roDrawer.m_i2ClientOrigin = i2SavedClient;
    }
    a_roDrawer.m_m2Transform = m2Saved;
}

void qCUIWindow::Draw(qCUiDrawer& a_roDrawer)
{
    SkinDraw(a_roDrawer, 0, 0.0f);
}

// An a_fAlpha of exactly 0 stands for the window's recursive alpha, not for invisible. Row 1
// starts at y = 43, so its inner corners are (6, 49) and (190, 80) and its end is (196, 86).
void qCUIWindow::SkinDraw(qCUiDrawer& a_roDrawer, unsigned int a_uRow, float a_fAlpha)
{
    qCUISkiningInfo const* const pSkin = GetSkin();
    int const iTop = static_cast<int>(a_uRow) * c_iSkinRowHeight;
    qCInt2 const& i2Origin = a_roDrawer.m_i2WindowOrigin;
    qCColor oColor = qColors::White;
    oColor.m_fA = a_fAlpha == 0.0f ? GetAlphaRecursive() : a_fAlpha;
    a_roDrawer.Draw2DSplitStretchBitmap(
        pSkin ? pSkin->GetUiTexture().Get() : nullptr, qCInt2(0, iTop), qCInt2(c_iSkinBorder, iTop + c_iSkinBorder),
        qCInt2(c_iSkinWidth - c_iSkinBorder, iTop + c_iSkinRowHeight - c_iSkinBorder),
        qCInt2(c_iSkinWidth, iTop + c_iSkinRowHeight), i2Origin,
        qCInt2(i2Origin.m_iX + GetWidth(), i2Origin.m_iY + GetHeight()), oColor);
}

void qCUIDesktop::DrawWithChildren(qCUiDrawer& a_roDrawer)
{
    qCUIWindow::DrawWithChildren(a_roDrawer);
}

void qCUIDesktop::Draw(qCUiDrawer& a_roDrawer)
{
    // A background with alpha 0 draws nothing, and no skin is drawn in its place.
    if (m_cBackground.m_fA != 0.0f)
        a_roDrawer.Draw2DRect(qCVec2(0.0f, 0.0f), qCVec2(GetSize()), m_cBackground);
}
