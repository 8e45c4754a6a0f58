// The tree view's rows: background, selection, drop indicator, arrow, state
// icons, item icon and text; and the minimum client size its rows need.
#include "Common/Render/qFont.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUITreeView.h"

// Lays rows out from top to bottom in a depth-first walk and sizes the client area from the count
// of open rows. Draw starts _DrawItem at the root with one running y, which each drawn row moves
// down, so an item the filter rejects takes no height though its children may still be walked. The
// walk also stores the icon column bounds in m_aiZoneBounds for the mouse hit test, so a change to
// the horizontal layout here must be matched there.
void qCUITreeView::RecalcMinClientSize()
{
    // The tree size counts the root as well: 5 visible items give 5 + 0 - 1 = 4 rows with the root
    // hidden and 5 with it shown.
    int const iRows = static_cast<int>(m_oRoot.ComputeVisibleTreeSize()) + (m_bShowRoot ? 1 : 0) - 1;
    if (iRows == 0)
        return;
    SetMinInternalClientSize(qCInt2(300, iRows * GetItemHeight()));
}

void qCUITreeView::Draw(qCUiDrawer& a_roDrawer)
{
    if (m_bDrawBackground)
        qCUIWindow::Draw(a_roDrawer);
    // Shared by reference through the whole recursion, whereas x is passed by value and falls back
    // when a subtree ends.
    int iY = a_roDrawer.m_i2ClientOrigin.m_iY;
    _DrawItem(a_roDrawer, m_oRoot, a_roDrawer.m_i2ClientOrigin.m_iX, iY);
}

namespace qTreeViewDraw
{
constexpr qCColor c_cDropLine{0.1f, 0.1f, 0.2f, 1.0f};
constexpr qCColor c_cDropFill{0.2f, 0.2f, 0.5f, 0.1f};

void DrawTexture(qCUiDrawer& a_roDrawer, qCTexture const* a_pTexture, int a_iX, int a_iY, int a_iW, int a_iH,
                 qCColor const& a_roColor)
{
    a_roDrawer.Draw2DTexure(a_pTexture, qCInt2(a_iX, a_iY), qCInt2(a_iX + a_iW, a_iY + a_iH), a_roColor, true);
}

// A texture that isn't set counts as 0 wide, so it takes no room in the row.
int Width(qCTexture const* a_p)
{
    return a_p ? static_cast<int>(a_p->GetWidth()) : 0;
}

int Height(qCTexture const* a_p)
{
    return a_p ? static_cast<int>(a_p->GetHeight()) : 0;
}
} // namespace qTreeViewDraw

void qCUITreeView::_DrawItem(qCUiDrawer& a_roDrawer, qCUITreeViewItem& a_roItem, int a_iX, int& a_riY)
{
    using namespace qTreeViewDraw;
    if (PassFilter(a_roItem))
    {
        qCIntRect const& roClip = a_roDrawer.m_oUiClip;
        // Below the clip's bottom edge a_riY is no longer advanced, so later rows that pass the
        // filter stop here too. Rows above the clip get no such exit, because they still have to
        // move a_riY down.
        if (a_iX > roClip.m_i2TopLeft.m_iX + roClip.m_i2Size.m_iX || a_riY > roClip.m_i2TopLeft.m_iY + roClip.m_i2Size.m_iY)
            return;
        int const iLine = GetItemHeight();
        float const fX = static_cast<float>(a_iX), fY = static_cast<float>(a_riY);
        qCVec2 const vRowSize(static_cast<float>(GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight),
                              static_cast<float>(iLine));
        if (a_roItem.m_bCategory)
            a_roDrawer.Draw2DRect(qCVec2(fX, fY), vRowSize, qColors::UICategoryBg);
        else if (a_roItem.m_cBackground.m_fA != 0.0f)
            a_roDrawer.Draw2DRect(qCVec2(fX, fY), vRowSize, a_roItem.m_cBackground);
        if (IsSelected(&a_roItem))
            a_roDrawer.Draw2DRect(qCVec2(fX, fY), vRowSize, qColors::UISelection);
        if (m_pDropTarget == &a_roItem)
        {
            float const fRight = fX + vRowSize.m_fX, fBottom = fY + vRowSize.m_fY;
            if (m_iDropPosition == 0)
                a_roDrawer.Draw2DLine(qCVec2(fX, fY), qCVec2(fRight, fY), 1.0f, c_cDropLine);
            else if (m_iDropPosition == 1)
                a_roDrawer.Draw2DLine(qCVec2(fX, fBottom), qCVec2(fRight, fBottom), 1.0f, c_cDropLine);
            else
            {
                float const fMid = fY + vRowSize.m_fY * 0.5f;
                a_roDrawer.Draw2DLine(qCVec2(fX, fY), qCVec2(fX, fBottom), 1.0f, c_cDropLine);
                a_roDrawer.Draw2DLine(qCVec2(fX, fMid), qCVec2(fX + 3.0f, fMid), 1.0f, c_cDropLine);
            }
            a_roDrawer.Draw2DRect(qCVec2(fX, fY), vRowSize, c_cDropFill);
        }
        // The arrow sits one indent left of the item's x, which is why the hit test takes a
        // negative offset for the arrow zone. The root has none, even when shown.
        if (&a_roItem != &m_oRoot && a_roItem.m_vpChildren.GetLength() != 0)
        {
            qCTexture const* const pArrow = a_roItem.m_bOpen ? m_pCloseArrow.Get() : m_pOpenArrow.Get();
            int const iH = Height(pArrow);
            DrawTexture(a_roDrawer, pArrow, a_iX - m_iIndent, a_riY + (iLine - iH) / 2, Width(pArrow), iH,
                        qColors::White);
        }
        // Right ends of the zones, relative to the item's x. Icon columns 0 and 2, each 16 wide,
        // give 0, 16, 16, 32, 32, 32; the missing column 1 repeats the bound before it, so no
        // point can fall into it.
        m_aiZoneBounds[0] = 0;
        int iOffset = 0;
        for (unsigned int c = 0; c < 4; ++c)
        {
            qCTexture const* const pColumn = m_apExtraIcons[0][c].Get();
            if (pColumn)
            {
                // A value above 2 has no texture row and falls back to state 0, so 7 draws as 0.
                // Position and size come from the state 0 texture in every state, which keeps the
                // columns aligned and the bounds equal from row to row.
                unsigned int const uState = a_roItem.m_auValues[c] < 3 ? a_roItem.m_auValues[c] : 0;
                if (qCTexture const* const pState = m_apExtraIcons[uState][c].Get())
                    DrawTexture(a_roDrawer, pState, a_iX + iOffset, a_riY + (iLine - Height(pColumn)) / 2,
                                Width(pColumn), Height(pColumn), qColors::White);
                iOffset += Width(pColumn);
            }
            m_aiZoneBounds[c + 1] = iOffset;
        }
        m_aiZoneBounds[5] = iOffset;
        // Drawn after the bounds are stored, so a click on this icon counts as a click on the
        // text. Its size is the close arrow's, not its own, with one pixel of gap before the
        // label.
        if (m_bShowIcons && a_roItem.m_pIcon.Get())
        {
            int const iW = Width(m_pCloseArrow.Get()), iH = Height(m_pCloseArrow.Get());
            DrawTexture(a_roDrawer, a_roItem.m_pIcon.Get(), a_iX + iOffset, a_riY + (iLine - iH) / 2, iW, iH,
                        a_roItem.m_cIconColor);
            iOffset += iW + 1;
        }
        qCColor oText = a_roItem.GetTextColor(m_cTextColor);
        oText.m_fA *= GetAlphaRecursive();
        a_roDrawer.Draw2DText(a_roItem.m_sLabel, qCVec2(static_cast<float>(a_iX + iOffset), fY), oText, GetFont(), 1.0f);
        a_riY += iLine;
    }
    // With a filter set, closed items are walked too and all rows share one x, so a match deep in
    // the tree still shows.
    if (IsFlatMode())
    {
        for (unsigned int u = 0; u < a_roItem.m_vpChildren.GetLength(); ++u)
            _DrawItem(a_roDrawer, *a_roItem.m_vpChildren[u], a_iX, a_riY);
    }
    else if (a_roItem.m_bOpen)
        for (unsigned int u = 0; u < a_roItem.m_vpChildren.GetLength(); ++u)
            _DrawItem(a_roDrawer, *a_roItem.m_vpChildren[u], a_iX + m_iIndent, a_riY);
}
