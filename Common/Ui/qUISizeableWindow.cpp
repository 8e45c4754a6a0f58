// The sizeable window: docking along a border, the band's drag and double
// click, collapse to the band, and the two bar pictures both containers draw.
#include "Common/Kernel/qPlatform.h"
#include "Common/Resource/qGlobalResourceRef.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUISplitterWindow.h"
#include "Common/Ui/qUIWindowMgr.h"

// Gives a window one band along one side by which it can be resized. m_eSizerSide names that side
// and SetDraggableSizerSide reserves an inner margin for it, so the hit test, the drag and the
// drawing all start from the same setting. Dock fits the window to its parent and puts the band on
// the opposite, free side. ToggleCollapse switches between the band alone and the size kept in
// m_iExpandedSize, and dragged items that reach a collapsed window open it the same way.
qIMPLEMENT_CLASS(qCUISizeableWindow);

qCTGlobalResourceRef<qCTexture, 253024354u> g_rrSizeableWindowBorderResizeX("Editor", "Ui/border_resize_x.png");
qCTGlobalResourceRef<qCTexture, 253024354u> g_rrSizeableWindowBorderResizeY("Editor", "Ui/border_resize_y.png");

qCTResourcePtr<qCTexture> qRequestSizerPictureX()
{
    return qCTexture::Request(g_rrSizeableWindowBorderResizeX, qCRscRequest::Default);
}

qCTResourcePtr<qCTexture> qRequestSizerPictureY()
{
    return qCTexture::Request(g_rrSizeableWindowBorderResizeY, qCRscRequest::Default);
}

// Cuts the picture into three columns and three rows: for a vertical bar at 0, 5, 6, 7 across and
// 0, 20, 31, 32 down, for a horizontal one with the axes swapped. a_roFrom and a_roTo are opposite
// corners in the drawer's coordinates, so callers add the window origin first.
void qDrawSizerBar(qCUiDrawer& a_roDrawer, qCTexture const* a_pTexture, bool a_bVertical, qCInt2 const& a_roFrom,
                   qCInt2 const& a_roTo)
{
    if (a_bVertical)
        a_roDrawer.Draw2DSplitStretchBitmap(a_pTexture, qCInt2(0, 0), qCInt2(5, 20), qCInt2(6, 31), qCInt2(7, 32),
                                            a_roFrom, a_roTo, qColors::White);
    else
        a_roDrawer.Draw2DSplitStretchBitmap(a_pTexture, qCInt2(0, 0), qCInt2(20, 5), qCInt2(31, 6), qCInt2(32, 7),
                                            a_roFrom, a_roTo, qColors::White);
}

namespace qSizeableWindow
{
constexpr qPlatform::qCursor::EType c_eArrow = static_cast<qPlatform::qCursor::EType>(0);
constexpr qPlatform::qCursor::EType c_eResizeX = static_cast<qPlatform::qCursor::EType>(3);
constexpr qPlatform::qCursor::EType c_eResizeY = static_cast<qPlatform::qCursor::EType>(4);
} // namespace qSizeableWindow

qCUISizeableWindow::qCUISizeableWindow()
{
    // The margin SetDraggableSizerSide sets for a Right band; the initial m_eSizerSide has to
    // agree with it.
    m_InnerMargin = qCUIMargin(0, 0, c_iBandSize, 0);
    m_pLayouter = &qIUILayouter::Null;
    m_oSizerPictureX = qRequestSizerPictureX();
    m_oSizerPictureY = qRequestSizerPictureY();
}

void qCUISizeableWindow::SetDraggableSizerSide(EBorder a_eSide)
{
    m_eSizerSide = a_eSide;
    // All four sides are rewritten, so the side that held the band before goes back to 0, as does
    // a margin set by other code.
    m_InnerMargin = qCUIMargin(a_eSide == Left ? c_iBandSize : 0, a_eSide == Top ? c_iBandSize : 0,
                               a_eSide == Right ? c_iBandSize : 0, a_eSide == Bottom ? c_iBandSize : 0);
}

// Without a parent nothing changes, not even the band's side. The offset moves the start along the
// border and shortens the window by as much: docked left in a parent 600 high with offset 40, it
// gets y 40 and height 560.
void qCUISizeableWindow::Dock(EBorder a_eBorder, int a_iSize, int a_iOffset)
{
    if (!m_pParent)
        return;
    qCUIWindow const& roParent = *m_pParent;
    if (a_eBorder == Left || a_eBorder == Right)
    {
        _SetPosition(qCInt2(GetPos().m_iX, a_iOffset));
        SetSize(a_iSize, roParent.GetHeight() - a_iOffset, true);
    }
    else
    {
        _SetPosition(qCInt2(a_iOffset, GetPos().m_iY));
        SetSize(roParent.GetWidth() - a_iOffset, a_iSize, true);
    }
    // The moves follow the sizing because a place against the right or bottom border depends on
    // the window's own extent. The attach flags leave out the side with the band, which has to
    // stay free to move.
    switch (a_eBorder)
    {
    case Left:
        MoveToLeft(false);
        SetDraggableSizerSide(Right);
        SetAttach(qSUIWindowAttach::Top | qSUIWindowAttach::Bottom | qSUIWindowAttach::Left);
        break;
    case Right:
        MoveToRight(false);
        SetDraggableSizerSide(Left);
        SetAttach(qSUIWindowAttach::Top | qSUIWindowAttach::Bottom | qSUIWindowAttach::Right);
        break;
    case Top:
        MoveToTop(false);
        SetDraggableSizerSide(Bottom);
        SetAttach(qSUIWindowAttach::Top | qSUIWindowAttach::Left | qSUIWindowAttach::Right);
        break;
    case Bottom:
        MoveToBottom(false);
        SetDraggableSizerSide(Top);
        SetAttach(qSUIWindowAttach::Bottom | qSUIWindowAttach::Left | qSUIWindowAttach::Right);
        break;
    }
}

void qCUISizeableWindow::ToggleCollapse()
{
    int const iN = _GetSize();
    int iNew;
    // The 9 must stay above c_iBandSize: a collapsed window that counted as open would store the
    // band as its expanded size and not open again.
    if (iN >= 9)
    {
        m_iExpandedSize = iN;
        iNew = c_iBandSize;
    }
    else
    {
        // Opens to the largest of the remembered size, what the children need, and 25. With 200
        // remembered and 120 needed it gives 200; with 10 and 0 it gives 25.
        qCInt2 const i2Required = CalcRequiredChildrenSize();
        int const iRequired = _IsHorizontalAxis() ? i2Required.m_iX : i2Required.m_iY;
        iNew = m_iExpandedSize > iRequired ? m_iExpandedSize : iRequired;
        if (iNew < 25)
            iNew = 25;
    }
    if (_IsHorizontalAxis())
        SetWidth(iNew);
    else
        SetHeight(iNew);
    // A band on the left or top moves the window so the opposite edge stays.
    if (m_eSizerSide == Left)
        _SetPosition(qCInt2(GetPos().m_iX + iN - iNew, GetPos().m_iY));
    else if (m_eSizerSide == Top)
        _SetPosition(qCInt2(GetPos().m_iX, GetPos().m_iY + iN - iNew));
}

bool qCUISizeableWindow::IsMouseOverSizer(qCInt2 const& a_roPos) const
{
    int const iW = GetWidth(), iH = GetHeight();
    // A left or top band lies from -c_iBandSize to 0, both ends included; a right or bottom one
    // lies just inside the far edge, both ends excluded.
    switch (m_eSizerSide)
    {
    case Left: return -c_iBandSize <= a_roPos.m_iX && a_roPos.m_iX <= 0;
    case Right: return iW - c_iBandSize < a_roPos.m_iX && a_roPos.m_iX < iW;
    case Top: return -c_iBandSize <= a_roPos.m_iY && a_roPos.m_iY <= 0;
    case Bottom: return iH - c_iBandSize < a_roPos.m_iY && a_roPos.m_iY < iH;
    }
    return false;
}

void qCUISizeableWindow::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    if (!qUIBarMouseOver(*this, a_roPos, a_roStatus, _IsHorizontalAxis()))
        return;
    int const iDx = a_roPos.m_iX - m_oLastMousePos.m_iX, iDy = a_roPos.m_iY - m_oLastMousePos.m_iY;
    int const iW = GetWidth(), iH = GetHeight();
    qCInt2 i2Last = a_roPos;
    if (m_eSizerSide == Right && iDx != 0)
        SetWidth(iW + iDx < c_iBandSize ? c_iBandSize : iW + iDx);
    else if (m_eSizerSide == Left && iDx != 0)
    {
        // Limits the step so that the width never drops below c_iBandSize. At width 100 a step of
        // 120 becomes 100 - c_iBandSize, and since position and width use the same iK, the right
        // edge stays put.
        int const iK = iW - iDx < c_iBandSize ? iW - c_iBandSize : iDx;
        _SetPosition(qCInt2(GetPos().m_iX + iK, GetPos().m_iY));
        SetWidth(iW - iK);
        // Mouse positions are relative to the window, which has just moved by iK. Without this
        // shift the next event would see a false step of -iK and undo the drag.
        i2Last.m_iX -= iK;
    }
    else if (m_eSizerSide == Top && iDy != 0)
    {
        int const iK = iH - iDy < c_iBandSize ? iH - c_iBandSize : iDy;
        _SetPosition(qCInt2(GetPos().m_iX, GetPos().m_iY + iK));
        SetHeight(iH - iK);
        i2Last.m_iY -= iK;
    }
    m_oLastMousePos = i2Last;
}

void qCUISizeableWindow::OnDragEvent(qCUIDragEvent& a_roEvent)
{
    qCUILayoutWindow::OnDragEvent(a_roEvent);
    qCUIWindowMgr* const pMgr = GetMgr();
    // The size test lets a drag open the window but keeps its further events from closing it
    // again.
    if (pMgr && pMgr->m_DragData.HasItems() && _GetSize() <= c_iBandSize)
        ToggleCollapse();
}

void qCUISizeableWindow::DrawWithChildren(qCUiDrawer& a_roDrawer)
{
    // The children are drawn first so that the bar ends up on top of them; clipping is then set to
    // the whole window, band included.
    qCUILayoutWindow::DrawWithChildren(a_roDrawer);
    qCInt2 const& o = a_roDrawer.m_i2WindowOrigin;
    int const iW = GetWidth(), iH = GetHeight();
    a_roDrawer.Enable2dClipping(a_roDrawer.m_pView, o, GetSize());
    switch (m_eSizerSide)
    {
    case Left:
        qDrawSizerBar(a_roDrawer, m_oSizerPictureX.Get(), true, o, qCInt2(o.m_iX + c_iBandSize, o.m_iY + iH));
        break;
    case Right:
        qDrawSizerBar(a_roDrawer, m_oSizerPictureX.Get(), true, qCInt2(o.m_iX + iW - c_iBandSize, o.m_iY),
                      qCInt2(o.m_iX + iW, o.m_iY + iH));
        break;
    case Top:
        qDrawSizerBar(a_roDrawer, m_oSizerPictureY.Get(), false, o, qCInt2(o.m_iX + iW, o.m_iY + c_iBandSize));
        break;
    case Bottom:                                            // a bottom band is neither drawn nor dragged
        break;
    }
}
