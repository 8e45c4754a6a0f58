// The layouters' placement rules and their shared instances. Only visible
// children take part; a child's index counts every child in list order.
#include "Common/Ui/qUILayouter.h"

#include "Common/Ui/qUIWindow.h"

#include <algorithm>

namespace
{
// One constant object per rule, shared by all windows that point to it; the static references of
// qIUILayouter below bind to these. As they are shared, a layouter must keep no state of a window
// between calls.
qCUILayouterNull const s_oNull;
qCUILayouterBoundChildren const s_oBoundChildren;
qCUILayouterVertMini const s_oVertMini;
qCUILayouterHorzMini const s_oHorzMini;
// A negative expand index counts from the end and is resolved at layout time, when the number of
// children is known: -1 is the last child, -2 the one before it.
qCUILayouterHorzMini const s_oHorzMiniExpandLast(qCUILayouterHorzMini::c_uNoRightAlign, -1);
qCUILayouterHorzMini const s_oHorzMiniExpandPreLast(qCUILayouterHorzMini::c_uNoRightAlign, -2);
qCUILayouterHorzMini const s_oHorzMiniExpandFirst(qCUILayouterHorzMini::c_uNoRightAlign, 0);
qCUILayouterHorzMini const s_oHorzMiniExpandSecond(qCUILayouterHorzMini::c_uNoRightAlign, 1);
qCUILayouterHorzMini const s_oHorzMiniExpandThird(qCUILayouterHorzMini::c_uNoRightAlign, 2);
qCUILayouterHorzEqual const s_oHorzEqual;
qCUILayouterHorzFlow const s_oHorzFlow;
qCUILayouterVertFlow const s_oVertFlow;

// The room a child takes in its parent: margins of 4 and 6 around a minimum of 50 take 60.
int _OuterWidth(qCUIWindow const& a_ro, qCInt2 const& a_roMin)
{
    return a_ro.m_Margin.m_iLeft + a_roMin.m_iX + a_ro.m_Margin.m_iRight;
}

int _OuterHeight(qCUIWindow const& a_ro, qCInt2 const& a_roMin)
{
    return a_ro.m_Margin.m_iTop + a_roMin.m_iY + a_ro.m_Margin.m_iBottom;
}

// The larger, per axis, of the set minimum size and the content's minimum size.
qCInt2 _MinClient(qCUIWindow const& a_ro)
{
    return {std::max(a_ro.m_i2MinSize.m_iX, a_ro.m_i2MinInternalClientSize.m_iX),
            std::max(a_ro.m_i2MinSize.m_iY, a_ro.m_i2MinInternalClientSize.m_iY)};
}

// Only the window's own minimum gets the inner margins added before the comparison. With children
// needing 100, a minimum of 96 and margins of 5 and 5, the result is 106.
qCInt2 _AtLeastMinClientWithMargins(qCUIWindow const& a_ro, qCInt2 const& a_roChildren)
{
    qCInt2 const i2Min = _MinClient(a_ro);
    return {std::max(a_roChildren.m_iX, i2Min.m_iX + a_ro.m_InnerMargin.m_iLeft + a_ro.m_InnerMargin.m_iRight),
            std::max(a_roChildren.m_iY, i2Min.m_iY + a_ro.m_InnerMargin.m_iTop + a_ro.m_InnerMargin.m_iBottom)};
}

int _AvailableWidth(qCUIWindow const& a_ro)
{
    return a_ro.GetWidth() - a_ro.m_InnerMargin.m_iLeft - a_ro.m_InnerMargin.m_iRight;
}

int _AvailableHeight(qCUIWindow const& a_ro)
{
    return a_ro.GetHeight() - a_ro.m_InnerMargin.m_iTop - a_ro.m_InnerMargin.m_iBottom;
}
} // namespace

qIUILayouter const& qIUILayouter::Null = s_oNull;
qIUILayouter const& qIUILayouter::BoundChildren = s_oBoundChildren;
qIUILayouter const& qIUILayouter::VertMini = s_oVertMini;
qIUILayouter const& qIUILayouter::HorzMini = s_oHorzMini;
qIUILayouter const& qIUILayouter::HorzMiniExpandLast = s_oHorzMiniExpandLast;
qIUILayouter const& qIUILayouter::HorzMiniExpandPreLast = s_oHorzMiniExpandPreLast;
qIUILayouter const& qIUILayouter::HorzMiniExpandFirst = s_oHorzMiniExpandFirst;
qIUILayouter const& qIUILayouter::HorzMiniExpandSecond = s_oHorzMiniExpandSecond;
qIUILayouter const& qIUILayouter::HorzMiniExpandThird = s_oHorzMiniExpandThird;
qIUILayouter const& qIUILayouter::HorzEqual = s_oHorzEqual;
qIUILayouter const& qIUILayouter::HorzFlow = s_oHorzFlow;
qIUILayouter const& qIUILayouter::VertFlow = s_oVertFlow;

// The layouters size children through this during a layout pass. Since nobody is told of the new
// size, a caller that wants the child's own content arranged must ask for it afterwards.
void qIUILayouter::ModifyWindowSizeNoNotify(qCUIWindow& a_roWindow, qCInt2 const& a_roSize) const
{
    a_roWindow.m_Rect.m_i2Size = a_roSize;
}

// Compares the right and bottom edges of the current rectangle with those of m_LastRect and passes
// the difference on to the children. It does not bring m_LastRect up to date itself, so a second
// call with the same rectangles applies the same shift again. Hidden children are adjusted too.
void qIUILayouter::HandleAttach(qCUIWindow& a_roWindow) const
{
    qCIntRect const& roRect = a_roWindow.m_Rect;
    qCIntRect const& roLast = a_roWindow.m_LastRect;
    int const iDx = (roRect.m_i2TopLeft.m_iX + roRect.m_i2Size.m_iX) - (roLast.m_i2TopLeft.m_iX + roLast.m_i2Size.m_iX);
    int const iDy = (roRect.m_i2TopLeft.m_iY + roRect.m_i2Size.m_iY) - (roLast.m_i2TopLeft.m_iY + roLast.m_i2Size.m_iY);
    if (iDx == 0 && iDy == 0)
        return;
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling())
    {
        unsigned int const uAttach = p->m_uAttach;
        // With the right edge moved by 30, a child attached to both sides becomes 30 wider, one
        // attached only to the right moves by 30, and one not attached to the right stays as it
        // is.
        if (iDx != 0 && (uAttach & qSUIWindowAttach::Right))
        {
            if (uAttach & qSUIWindowAttach::Left)
                p->SetWidth(p->GetWidth() + iDx);
            else
                p->_SetPosition(qCInt2(p->GetPos().m_iX + iDx, p->GetPos().m_iY));
        }
        // The vertical axis is handled on its own, so a child attached to the right and bottom
        // moves on both. The position is read again here and keeps the horizontal move made above.
        if (iDy != 0 && (uAttach & qSUIWindowAttach::Bottom))
        {
            if (uAttach & qSUIWindowAttach::Top)
                p->SetHeight(p->GetHeight() + iDy);
            else
                p->_SetPosition(qCInt2(p->GetPos().m_iX, p->GetPos().m_iY + iDy));
        }
    }
}

// Reports the room the window already has and does not measure the children.
qCInt2 qCUILayouterNull::CalcChildrenSize(qCUIWindow& a_roWindow) const
{
    return {_AvailableWidth(a_roWindow), _AvailableHeight(a_roWindow)};
}

void qCUILayouterNull::LayoutChildren(qCUIWindow& a_roWindow) const
{
    HandleAttach(a_roWindow);
}

// Uses the children's present position and size, not their minimum: a child at 30, 50 wide with
// margins of 5 and 5, needs 90. The layout itself is inherited, so children are not repositioned
// beyond the attach rule.
qCInt2 qCUILayouterBoundChildren::CalcChildrenSize(qCUIWindow& a_roWindow) const
{
    qCInt2 i2Size = _MinClient(a_roWindow);
    // Starting from at least 0 keeps the result from going negative when children lie left of or
    // above the origin.
    i2Size = qCInt2(std::max(0, i2Size.m_iX), std::max(0, i2Size.m_iY));
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!p->IsVisible())
            continue;
        i2Size.m_iX = std::max(i2Size.m_iX, p->GetPos().m_iX + p->GetWidth() + p->m_Margin.m_iLeft + p->m_Margin.m_iRight);
        i2Size.m_iY = std::max(i2Size.m_iY, p->GetPos().m_iY + p->GetHeight() + p->m_Margin.m_iTop + p->m_Margin.m_iBottom);
    }
    return i2Size;
}

// Stacked children need the widest width and the sum of the heights: 60 x 20 and 80 x 30, margins
// included, need 80 x 50.
qCInt2 qCUILayouterVertMini::CalcChildrenSize(qCUIWindow& a_roWindow) const
{
    qCInt2 i2Size;
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!p->IsVisible())
            continue;
        qCInt2 const i2Min = p->CalcMinSizeWithChildren();
        i2Size.m_iX = std::max(i2Size.m_iX, _OuterWidth(*p, i2Min));
        i2Size.m_iY += _OuterHeight(*p, i2Min);
    }
    return _AtLeastMinClientWithMargins(a_roWindow, i2Size);
}

// Each child gets its minimum height and the full client width less its own margins. Neighbouring
// margins add up: after a top margin of 2, a height of 20 and a bottom margin of 3, iY is 25, and
// a next child with a top margin of 2 starts at 27.
void qCUILayouterVertMini::LayoutChildren(qCUIWindow& a_roWindow) const
{
    int const iAvailable = _AvailableWidth(a_roWindow);
    int iY = 0;
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!p->IsVisible())
            continue;
        qCInt2 const i2Min = p->CalcMinSizeWithChildren();
        iY += p->m_Margin.m_iTop;
        p->_SetPosition(qCInt2(p->m_Margin.m_iLeft, iY));
        ModifyWindowSizeNoNotify(*p, qCInt2(iAvailable - p->m_Margin.m_iLeft - p->m_Margin.m_iRight, i2Min.m_iY));
        // The size was written without notification, so the child's content is arranged here, once
        // its final size is in place.
        p->LayoutChildren(false);
        iY += i2Min.m_iY + p->m_Margin.m_iBottom;
    }
}

// The counterpart of the vertical stack: widths add up and the tallest child sets the height.
qCInt2 qCUILayouterHorzMini::CalcChildrenSize(qCUIWindow& a_roWindow) const
{
    qCInt2 i2Size;
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!p->IsVisible())
            continue;
        qCInt2 const i2Min = p->CalcMinSizeWithChildren();
        i2Size.m_iX += _OuterWidth(*p, i2Min);
        i2Size.m_iY = std::max(i2Size.m_iY, _OuterHeight(*p, i2Min));
    }
    return _AtLeastMinClientWithMargins(a_roWindow, i2Size);
}

void qCUILayouterHorzMini::LayoutChildren(qCUIWindow& a_roWindow) const
{
    int const iH = _AvailableHeight(a_roWindow), iAvailable = _AvailableWidth(a_roWindow);
    // The spare width is what the children leave free: 300 available and 220 needed give 80. It is
    // never negative, so a narrow window does not shrink the expanding child. Without an expand
    // index the extra measuring pass is saved.
    int const iSpare = m_iExpand != c_iNoExpand ? std::max(0, iAvailable - CalcChildrenSize(a_roWindow).m_iX) : 0;
    // With five children, -2 becomes 3. Hidden children count, so if the chosen one is hidden
    // nobody takes the spare width; an index outside the list matches no child.
    int const iExpandIndex = m_iExpand < 0 ? static_cast<int>(a_roWindow.m_Children.GetLength()) + m_iExpand : m_iExpand;
    int iX = 0;
    bool bRightToLeft = false;
    unsigned int i = 0;
    // The index advances in the loop header, so children skipped as hidden are counted as well.
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling(), ++i)
    {
        if (!p->IsVisible())
            continue;
        qCInt2 i2Min = p->CalcMinSizeWithChildren();
        if (i == m_uRightAlignStart)
        {
            // From here iX runs leftwards from the right edge, so later children stand further
            // left. With 300 available, a child 50 wide with margins of 5 and 5 is placed at 245
            // and leaves iX at 240.
            iX = iAvailable;
            bRightToLeft = true;
        }
        if (bRightToLeft)
            iX -= i2Min.m_iX + p->m_Margin.m_iRight;
        else
            iX += p->m_Margin.m_iLeft;
        // The spare width goes into the local minimum, which sets both the child's size and, from
        // left to right, where the next child starts.
        if (m_iExpand != c_iNoExpand && static_cast<int>(i) == iExpandIndex)
            i2Min.m_iX += iSpare;
        // Centred by the minimum height, with the vertical margins taken out of it: in 40, a child
        // of 30 with margins of 2 and 2 gets y = 5 + 2 = 7 and a height of 26.
        p->_SetPosition(qCInt2(iX, (iH - i2Min.m_iY) / 2 + p->m_Margin.m_iTop));
        ModifyWindowSizeNoNotify(*p, qCInt2(i2Min.m_iX, i2Min.m_iY - p->m_Margin.m_iTop - p->m_Margin.m_iBottom));
        p->LayoutChildren(false);
        if (bRightToLeft)
            iX -= p->m_Margin.m_iLeft;
        else
            iX += i2Min.m_iX + p->m_Margin.m_iRight;
    }
}

// Every cell must hold the widest child, so the width is that child's minimum times the number of
// children: 60 and three children give 180. Hidden children count here, as they do when
// LayoutChildren divides the width.
qCInt2 qCUILayouterHorzEqual::CalcChildrenSize(qCUIWindow& a_roWindow) const
{
    int iWidest = 0, iHeight = 0;
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!p->IsVisible())
            continue;
        qCInt2 const i2Min = p->CalcMinSizeWithChildren();
        iWidest = std::max(iWidest, i2Min.m_iX);
        iHeight = std::max(iHeight, _OuterHeight(*p, i2Min));
    }
    return _AtLeastMinClientWithMargins(
        a_roWindow, qCInt2(iWidest * static_cast<int>(a_roWindow.m_Children.GetLength()), iHeight));
}

void qCUILayouterHorzEqual::LayoutChildren(qCUIWindow& a_roWindow) const
{
    unsigned int const uCount = a_roWindow.m_Children.GetLength();
    // Returns before the division below, which an empty list would turn into a division by zero.
    if (uCount == 0)
        return;
    // Whole pixels only: 100 for three children gives cells of 33, and the last pixel stays free
    // at the right.
    int const iCell = static_cast<int>(static_cast<unsigned int>(_AvailableWidth(a_roWindow)) / uCount);
    int const iH = _AvailableHeight(a_roWindow);
    int iX = 0;
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!p->IsVisible())
            continue;
        p->_SetPosition(qCInt2(iX + p->m_Margin.m_iLeft, p->m_Margin.m_iTop));
        // The child fills its cell less its margins, whatever its minimum size.
        ModifyWindowSizeNoNotify(*p, qCInt2(iCell - p->m_Margin.m_iLeft - p->m_Margin.m_iRight,
                                            iH - p->m_Margin.m_iTop - p->m_Margin.m_iBottom));
        iX += iCell;
    }
}

// Simulates the row breaks at the window's current width, so the answer depends on the width
// already set. With 100 available, widths of 40, 50 and 30 make rows of 90 and 30: the widest is
// 90 and the height is the sum of both rows.
qCInt2 qCUILayouterHorzFlow::CalcChildrenSize(qCUIWindow& a_roWindow) const
{
    int const iAvailable = _AvailableWidth(a_roWindow);
    int iRowWidth = 0, iRowHeight = 0, iWidest = 0, iTotal = 0;
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!p->IsVisible())
            continue;
        qCInt2 const i2Min = p->CalcMinSizeWithChildren();
        int const iW = _OuterWidth(*p, i2Min), iH = _OuterHeight(*p, i2Min);
        // The first test lets a child wider than the window stay in its own row instead of closing
        // an empty one before it.
        if (iRowWidth > 0 && iRowWidth + iW > iAvailable)
        {
            iWidest = std::max(iWidest, iRowWidth);
            iTotal += iRowHeight;
            iRowWidth = iRowHeight = 0;
        }
        iRowWidth += iW;
        iRowHeight = std::max(iRowHeight, iH);
    }
    // No further child closes the last row, so it is added here.
    iWidest = std::max(iWidest, iRowWidth);
    iTotal += iRowHeight;
    qCInt2 const i2Min = _MinClient(a_roWindow);
    return {std::max(iWidest, i2Min.m_iX), std::max(iTotal, i2Min.m_iY)};
}

// Only positions are set; the children keep their sizes, and the row steps come from their minimum
// sizes. Widths of 40, 50 and 30 in 100 land at 0 and 40, then at 0 in the next row.
void qCUILayouterHorzFlow::LayoutChildren(qCUIWindow& a_roWindow) const
{
    int const iAvailable = _AvailableWidth(a_roWindow);
    int iX = 0, iRow = 0, iRowHeight = 0;
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!p->IsVisible())
            continue;
        qCInt2 const i2Min = p->CalcMinSizeWithChildren();
        int const iW = _OuterWidth(*p, i2Min), iH = _OuterHeight(*p, i2Min);
        // A first child wider than the window starts one row down.
        if (iX + iW > iAvailable)
        {
            iRow += std::max(iRowHeight, iH);
            iX = 0;
            iRowHeight = 0;
        }
        p->_SetPosition(qCInt2(iX + p->m_Margin.m_iLeft, iRow + p->m_Margin.m_iTop));
        iX += iW;
        iRowHeight = std::max(iRowHeight, iH);
    }
}

// The horizontal flow turned by a quarter: columns fill downwards and break at the window's
// current height. The limit is the full height, inner margins included, and LayoutChildren uses
// the same one.
qCInt2 qCUILayouterVertFlow::CalcChildrenSize(qCUIWindow& a_roWindow) const
{
    int const iAvailable = a_roWindow.GetHeight();
    int iColHeight = 0, iColWidth = 0, iTallest = 0, iTotal = 0;
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!p->IsVisible())
            continue;
        qCInt2 const i2Min = p->CalcMinSizeWithChildren();
        int const iW = _OuterWidth(*p, i2Min), iH = _OuterHeight(*p, i2Min);
        if (iColHeight > 0 && iColHeight + iH > iAvailable)
        {
            iTallest = std::max(iTallest, iColHeight);
            iTotal += iColWidth;
            iColHeight = iColWidth = 0;
        }
        iColHeight += iH;
        iColWidth = std::max(iColWidth, iW);
    }
    iTallest = std::max(iTallest, iColHeight);
    iTotal += iColWidth;
    // The column widths add up to the width, and the tallest column gives the height.
    return _AtLeastMinClientWithMargins(a_roWindow, qCInt2(iTotal, iTallest));
}

// Like the horizontal flow, this places the children without resizing them; hidden ones leave no
// gap.
void qCUILayouterVertFlow::LayoutChildren(qCUIWindow& a_roWindow) const
{
    int const iAvailable = a_roWindow.GetHeight();
    int iY = 0, iColumn = 0, iColWidth = 0;
    for (qCUIWindow* p = a_roWindow.GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!p->IsVisible())
            continue;
        qCInt2 const i2Min = p->CalcMinSizeWithChildren();
        int const iW = _OuterWidth(*p, i2Min), iH = _OuterHeight(*p, i2Min);
        if (iY + iH > iAvailable)
        {
            // Moves right by the closed column's width or by the new child's, if that is larger:
            // 60 and 80 give 80. For a first child taller than the window the closed column is 0
            // wide, so the child's own width is the step.
            iColumn += std::max(iColWidth, iW);
            iY = 0;
            iColWidth = 0;
        }
        p->_SetPosition(qCInt2(iColumn + p->m_Margin.m_iLeft, iY + p->m_Margin.m_iTop));
        iY += iH;
        iColWidth = std::max(iColWidth, iW);
    }
}
