// The splitter: pane layout per mode, the bar's drag and double click, and
// the re-opening of a collapsed pane while something is dragged over its bar.
#include "Common/Ui/qUISplitterWindow.h"

#include "Common/Kernel/qPlatform.h"
#include "Common/Ui/qUiDrawer.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUIWindowMgr.h"

qIMPLEMENT_CLASS(qCUISplitterWindow);

namespace qSplitterWindow
{
constexpr qPlatform::qCursor::EType c_eArrow = static_cast<qPlatform::qCursor::EType>(0);
constexpr qPlatform::qCursor::EType c_eResizeX = static_cast<qPlatform::qCursor::EType>(3);
constexpr qPlatform::qCursor::EType c_eResizeY = static_cast<qPlatform::qCursor::EType>(4);
} // namespace qSplitterWindow

qCUISplitterWindow::qCUISplitterWindow()
{
    m_InnerMargin = qCUIMargin(0, 0, 0, 0);
    // UpdatePanesSize dereferences both panes and also runs on each size change, so nothing may
    // resize this window or lay it out until both have been created.
    m_pFirstPane = AddLayoutWindow(qIUILayouter::Null);
    m_pFirstPane->SetWidth(200);
    m_pSecondPane = AddLayoutWindow(qIUILayouter::Null);
    m_pSecondPane->SetWidth(200);
    // The X picture belongs to the side by side modes and so matches the initial LeftFixed.
    // SetSplitterMode requests it anew with each mode.
    m_oSizerPicture = qRequestSizerPictureX();
    UpdatePanesSize();
}

// The kept pane holds its size along the split while the other takes what remains. Collapsing, the
// minimum size and the re-opening during a drag all act on this one.
qCUIWindow* qCUISplitterWindow::GetKeptPane() const
{
    return m_eSplitterMode == ESplitterMode::RightFixed || m_eSplitterMode == ESplitterMode::BottomFixed
               ? m_pSecondPane
               : m_pFirstPane;
}

int qCUISplitterWindow::_GetKeptSize() const
{
    return _Along(GetKeptPane()->GetSize());
}

// Changes the kept pane alone. The other pane and the bar's place are out of step until
// UpdatePanesSize runs, so each caller runs it afterwards.
void qCUISplitterWindow::_SetKeptSize(int a_iSize)
{
    if (IsVertical())
        GetKeptPane()->SetWidth(a_iSize);
    else
        GetKeptPane()->SetHeight(a_iSize);
}

void qCUISplitterWindow::SetSplitterMode(ESplitterMode::Type a_eMode, int a_iSize)
{
    // The mode is stored first because IsVertical, _Along and GetKeptPane all read it in the steps
    // below.
    m_eSplitterMode = a_eMode == ESplitterMode::RightFixed || a_eMode == ESplitterMode::BottomFixed ||
                              a_eMode == ESplitterMode::TopFixed
                          ? a_eMode
                          : ESplitterMode::LeftFixed;
    m_oSizerPicture = IsVertical() ? qRequestSizerPictureX() : qRequestSizerPictureY();
    // The children of the kept pane set the lower limit: asked for 150 where they need 180, the
    // pane becomes 180.
    int const iRequired = _Along(GetKeptPane()->CalcRequiredChildrenSize());
    _SetKeptSize(a_iSize > iRequired ? a_iSize : iRequired);
    UpdatePanesSize();
}

// Reads the kept pane's size along the split and derives the rest from it. In LeftFixed, a window
// 600 wide without margins and a first pane of 200 put the second pane at 208 with 600 - 200 - 8 =
// 392 pixels.
void qCUISplitterWindow::UpdatePanesSize()
{
    int const iW = GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight;
    int const iH = GetHeight() - m_InnerMargin.m_iTop - m_InnerMargin.m_iBottom;
    qCUIWindow& roFirst = *m_pFirstPane;
    qCUIWindow& roSecond = *m_pSecondPane;
    roFirst._SetPosition(qCInt2(0, 0));
    switch (m_eSplitterMode)
    {
    case ESplitterMode::RightFixed:
        // The first pane is sized before the second is placed, since the second's position is read
        // from the first's new width.
        roFirst.SetSize(iW - c_iBarSize - roSecond.GetWidth(), iH, true);
        roSecond.SetSize(roSecond.GetWidth(), iH, true);
        roSecond._SetPosition(qCInt2(roFirst.GetWidth() + c_iBarSize, 0));
        break;
    case ESplitterMode::BottomFixed:
        roFirst.SetSize(iW, iH - c_iBarSize - roSecond.GetHeight(), true);
        roSecond.SetSize(iW, roSecond.GetHeight(), true);
        roSecond._SetPosition(qCInt2(0, roFirst.GetHeight() + c_iBarSize));
        break;
    case ESplitterMode::TopFixed:
        roFirst.SetSize(iW, roFirst.GetHeight(), true);
        roSecond.SetSize(iW, iH - roFirst.GetHeight() - c_iBarSize, true);
        roSecond._SetPosition(qCInt2(0, roFirst.GetHeight() + c_iBarSize));
        break;
    default:
        roFirst.SetSize(roFirst.GetWidth(), iH, true);
        roSecond.SetSize(iW - roFirst.GetWidth() - c_iBarSize, iH, true);
        roSecond._SetPosition(qCInt2(roFirst.GetWidth() + c_iBarSize, 0));
        break;
    }
}

// A kept size of 0 or less opens to the remembered size, and a larger one is remembered and
// closed: 240 goes to 0, and the next toggle brings back 240.
void qCUISplitterWindow::ToggleCollapse()
{
    int const iSize = _GetKeptSize();
    if (iSize <= 0)
        _SetKeptSize(m_iExpandedSize);
    else
    {
        m_iExpandedSize = iSize;
        _SetKeptSize(0);
    }
    UpdatePanesSize();
}

bool qCUISplitterWindow::IsMouseOverSizer(qCInt2 const& a_roPos) const
{
    // In each mode the bar starts where the first pane ends. With a first pane of 200 the
    // positions 201 to 207 hit, while 200 and 208 do not.
    int const iC = _Along(a_roPos), iS = _FirstSize();
    return iS < iC && iC < iS + c_iBarSize;
}

void qCUISplitterWindow::OnSizeChanged(qCIntRect const& a_roPrevious)
{
    qCUILayoutWindow::OnSizeChanged(a_roPrevious);
    // The kept pane holds its size through this, so the other one takes up the whole change.
    UpdatePanesSize();
}

template <class tBarWindow>
bool qUIBarMouseOver(tBarWindow& a_roWindow, qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus,
                     bool a_bResizeX)
{
    if (a_roWindow.IsMouseOverSizer(a_roPos))
    {
        // Tested before the press, so that a double click which also reports a press does not
        // start a new drag.
        if (a_roStatus.m_Left.m_bDoubleClick)
        {
            a_roWindow.ToggleCollapse();
            // The first click of the pair may have started a drag. The mouse is given back only in
            // that case, to match the StealMouse that began it.
            if (a_roWindow.m_bDragging)
            {
                a_roWindow.UnStealMouse();
                a_roWindow.m_bDragging = false;
            }
            qPlatform::SetCursorType(qSplitterWindow::c_eArrow);
            return false;
        }
        qPlatform::SetCursorType(a_bResizeX ? qSplitterWindow::c_eResizeX : qSplitterWindow::c_eResizeY);
        if (a_roStatus.m_Left.m_bPressed)
        {
            a_roWindow.SetFocus();
            // With the mouse held, the drag goes on when the pointer leaves the 8 pixels of the
            // bar.
            a_roWindow.StealMouse();
            // The press falls through to the checks below and can answer true in the same call.
            // Storing the position here makes the caller's first travel 0, so the bar does not
            // jump.
            a_roWindow.m_oLastMousePos = a_roPos;
            a_roWindow.m_bDragging = true;
        }
    }
    if (!a_roWindow.m_bDragging)
    {
        // The qualified name runs the base handling directly. A plain OnMouseOver call would come
        // back to the override, which calls this function again.
        a_roWindow.qCUILayoutWindow::OnMouseOver(a_roPos, a_roStatus);
        return false;
    }
    // A release ends the drag wherever the pointer is, and the travel of that last event is not
    // applied.
    if (!a_roStatus.m_Left.m_bDown)
    {
        a_roWindow.UnStealMouse();
        a_roWindow.m_bDragging = false;
        return false;
    }
    return true;
}

// The template's body is in this file alone, so both window types are instantiated here for
// callers in other files to link against.
template bool qUIBarMouseOver(qCUISplitterWindow&, qCInt2 const&, qCUIMouseBtnStatus const&, bool);
template bool qUIBarMouseOver(qCUISizeableWindow&, qCInt2 const&, qCUIMouseBtnStatus const&, bool);

void qCUISplitterWindow::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    if (!qUIBarMouseOver(*this, a_roPos, a_roStatus, IsVertical()))
        return;
    int const iD = _Along(a_roPos) - _Along(m_oLastMousePos);
    if (iD != 0)
    {
        // The bar follows the pointer, so a pane behind it shrinks as the pointer moves towards
        // it: a travel of +10 takes a right pane from 200 to 190 and a left pane from 200 to 210.
        switch (m_eSplitterMode)
        {
        case ESplitterMode::RightFixed: m_pSecondPane->SetWidth(m_pSecondPane->GetWidth() - iD); break;
        case ESplitterMode::BottomFixed: m_pSecondPane->SetHeight(m_pSecondPane->GetHeight() - iD); break;
        case ESplitterMode::TopFixed: m_pFirstPane->SetHeight(m_pFirstPane->GetHeight() + iD); break;
        default: m_pFirstPane->SetWidth(m_pFirstPane->GetWidth() + iD); break;
        }
        UpdatePanesSize();
    }
    // The travel is counted from event to event; without this store the next one would add the
    // same distance again.
    m_oLastMousePos = a_roPos;
}

void qCUISplitterWindow::OnDragEvent(qCUIDragEvent& a_roEvent)
{
    qCUILayoutWindow::OnDragEvent(a_roEvent);
    qCUIWindowMgr* const pMgr = GetMgr();
    // Only a pane at 0 opens: one a drag left at 1 to 8 pixels would be closed
    // by the toggle, then opened by the next pass, and so on every frame.
    if (pMgr && pMgr->m_DragData.HasItems() && _GetKeptSize() <= 0 && IsMouseOverSizer(a_roEvent.m_i2Pos))
        ToggleCollapse();
}

void qCUISplitterWindow::DrawWithChildren(qCUiDrawer& a_roDrawer)
{
    // The children come first, so the bar is painted over them.
    qCUILayoutWindow::DrawWithChildren(a_roDrawer);
    qCInt2 const& o = a_roDrawer.m_i2WindowOrigin;
    a_roDrawer.Enable2dClipping(a_roDrawer.m_pView, o, GetSize());
    // The pane's size is relative to the window, so the drawer's origin is added below. The bar
    // spans the window's full height or width, margins included.
    int const iS = _FirstSize();
    if (IsVertical())
        qDrawSizerBar(a_roDrawer, m_oSizerPicture.Get(), true, qCInt2(o.m_iX + iS, o.m_iY),
                      qCInt2(o.m_iX + iS + c_iBarSize, o.m_iY + GetHeight()));
    else
        qDrawSizerBar(a_roDrawer, m_oSizerPicture.Get(), false, qCInt2(o.m_iX, o.m_iY + iS),
                      qCInt2(o.m_iX + GetWidth(), o.m_iY + iS + c_iBarSize));
}
