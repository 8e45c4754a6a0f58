// A window's side of layout: sizes fixed or following the children, the
// upward and downward propagation of size changes, minimum sizes, and the
// placement calls against the parent's client area.
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <algorithm>
#include <cmath>

// Nested minimum-size passes; OnMinSizeChanged waits for the outermost.
static int g_iRecurseRecalcMinSize = 0;

// Clears the auto flags before comparing sizes, so a fixed call at the current size still ends
// auto sizing. With a_bFixed false an auto axis stays auto, and a later recomputing layout may
// replace the size given here.
void qCUIWindow::SetSize(int a_iWidth, int a_iHeight, bool a_bFixed)
{
    if (a_bFixed)
        m_bAutoWidth = m_bAutoHeight = false;
    if (a_iWidth == GetWidth() && a_iHeight == GetHeight())
        return;
    // The old rect must be copied before the write: OnSizeChanged compares it with m_Rect and
    // passes it on to the handler.
    qCIntRect const oPrevious = m_Rect;
    m_Rect.m_i2Size = qCInt2(a_iWidth, a_iHeight);
    OnSizeChanged(oPrevious);
}

// Fixes one axis only; an auto height goes on following the children.
void qCUIWindow::SetWidth(int a_iWidth)
{
    m_bAutoWidth = false;
    if (a_iWidth == GetWidth())
        return;
    qCIntRect const oPrevious = m_Rect;
    m_Rect.m_i2Size.m_iX = a_iWidth;
    OnSizeChanged(oPrevious);
}

void qCUIWindow::SetHeight(int a_iHeight)
{
    m_bAutoHeight = false;
    if (a_iHeight == GetHeight())
        return;
    qCIntRect const oPrevious = m_Rect;
    m_Rect.m_i2Size.m_iY = a_iHeight;
    OnSizeChanged(oPrevious);
}

void qCUIWindow::SetMinInternalClientSize(qCInt2 const& a_roSize)
{
    m_i2MinInternalClientSize = a_roSize;
    OnMinSizeChanged();
}

// Sets each auto axis to the larger of the two minimums plus the inner margins, without asking the
// layouter. A minimum of 30 by 30 with margins of 5 on each side gives 40 by 40. Fixed axes keep
// their size, and then OnSizeChanged returns at once if neither axis moved.
void qCUIWindow::OnMinSizeChanged()
{
    // Without this return, each window that reports a new minimum during _RecurseRecalcMinSize
    // would start a layout of its own. Whoever runs the pass has to lay out afterwards, as SetFont
    // does.
    if (g_iRecurseRecalcMinSize != 0)
        return;
    qCIntRect const oPrevious = m_Rect;
    if (m_bAutoWidth)
        m_Rect.m_i2Size.m_iX = std::max(m_i2MinSize.m_iX, m_i2MinInternalClientSize.m_iX) + m_InnerMargin.m_iLeft +
                               m_InnerMargin.m_iRight;
    if (m_bAutoHeight)
        m_Rect.m_i2Size.m_iY = m_InnerMargin.m_iTop + std::max(m_i2MinSize.m_iY, m_i2MinInternalClientSize.m_iY) +
                               m_InnerMargin.m_iBottom;
    OnSizeChanged(oPrevious);
}

// Recomputes the minimums of this window and its whole subtree, but applies no size.
void qCUIWindow::_RecurseRecalcMinSize()
{
    // A counter and not a flag, because the method calls itself: the end of a child's pass must
    // not let OnMinSizeChanged through while its siblings are still to come.
    ++g_iRecurseRecalcMinSize;
    RecalcMinClientSize();
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        p->_RecurseRecalcMinSize();
    --g_iRecurseRecalcMinSize;
}

// A fixed axis starts from the current size, an auto axis from the layouter's need plus the inner
// margins; neither minimum can be undercut. A fixed 50 by 20 window with smaller minimums
// therefore answers 50 by 20, whatever its children need.
qCInt2 qCUIWindow::CalcMinSizeWithChildren() const
{
    qCInt2 i2Size = GetSize();
    if (m_bAutoWidth || m_bAutoHeight)
    {
        qCInt2 const i2Children = m_pLayouter->CalcChildrenSize(const_cast<qCUIWindow&>(*this));
        if (m_bAutoWidth)
            i2Size.m_iX = m_InnerMargin.m_iLeft + i2Children.m_iX + m_InnerMargin.m_iRight;
        if (m_bAutoHeight)
            i2Size.m_iY = m_InnerMargin.m_iTop + i2Children.m_iY + m_InnerMargin.m_iBottom;
    }
    return {std::max({i2Size.m_iX, m_i2MinSize.m_iX, m_i2MinInternalClientSize.m_iX}),
            std::max({i2Size.m_iY, m_i2MinSize.m_iY, m_i2MinInternalClientSize.m_iY})};
}

// The bare client need: no inner margins, no minimums, and asked for even when both axes are
// fixed.
qCInt2 qCUIWindow::CalcRequiredChildrenSize() const
{
    return m_pLayouter->CalcChildrenSize(const_cast<qCUIWindow&>(*this));
}

// Gives the bounds in the parent's coordinates, beginning with the window's own rect, so a window
// without children answers m_Rect. a_bIncludeHidden reaches the direct children only, since the
// recursion passes false.
void qCUIWindow::CalcCurrentChildrenBounds(qCIntRect& a_roOut, bool a_bIncludeHidden) const
{
    a_roOut = m_Rect;
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!a_bIncludeHidden && !p->IsVisible())
            continue;
        qCIntRect oChild;
        p->CalcCurrentChildrenBounds(oChild, false);
        // The child's answer is relative to this window and is shifted by this window's position
        // before the union: with this window at 10,10 a child at 5,5 counts at 15,15.
        oChild.m_i2TopLeft = qCInt2(oChild.m_i2TopLeft.m_iX + m_Rect.m_i2TopLeft.m_iX,
                                    oChild.m_i2TopLeft.m_iY + m_Rect.m_i2TopLeft.m_iY);
        // The union is written into a_roOut, so its former value goes in as a copy and not as an
        // alias of the destination.
        qCIntRect const oSoFar = a_roOut;
        a_roOut.ComputeUnion(oSoFar, oChild);
    }
}

// A window held at both opposite edges takes that axis from its parent, so it can't follow its
// children there as well. One edge alone leaves the auto flag as it is, and clearing the bits
// later doesn't turn auto sizing on again.
void qCUIWindow::SetAttach(unsigned int a_uAttach)
{
    m_uAttach = a_uAttach;
    if ((a_uAttach & (qSUIWindowAttach::Left | qSUIWindowAttach::Right)) ==
        (qSUIWindowAttach::Left | qSUIWindowAttach::Right))
        m_bAutoWidth = false;
    if ((a_uAttach & (qSUIWindowAttach::Top | qSUIWindowAttach::Bottom)) ==
        (qSUIWindowAttach::Top | qSUIWindowAttach::Bottom))
        m_bAutoHeight = false;
}

// Children without a font inherit this one through GetFont, which is why the minimums of the whole
// subtree are recomputed. Null goes back to the font of the nearest parent that has one, or of the
// skin.
void qCUIWindow::SetFont(qCFont const* a_pFont)
{
    if (m_rFont == a_pFont)
        return;
    m_rFont = a_pFont;
    _RecurseRecalcMinSize();
    // Applies in one layout what the recursive pass only recorded.
    LayoutAllParents();
}

void qCUIWindow::SetTitle(qCTStr<char> const& a_rsTitle)
{
    m_sTitle = a_rsTitle;
    // The plain window shows its title in a taller top band; derived windows
    // draw their titles their own way.
    if (GetMetaClass() != qCTRegisterClass<qCUIWindow>::MetaClass())
        return;
    // The top margin is overwritten whatever it was before, so a margin set by hand on a plain
    // window lasts only until the next title.
    int const iTop = a_rsTitle.GetLength() ? 25 : 5;
    // Replacing one non-empty title with another keeps the band at 25 and needs no layout.
    if (iTop == m_InnerMargin.m_iTop)
        return;
    m_InnerMargin.m_iTop = iTop;
    LayoutAllParents();
}

// With a_bRecompute an auto axis first takes the size the children need, then the children are
// placed. Otherwise they are placed in the size the window already has. A locked window or one
// being destroyed does nothing.
void qCUIWindow::LayoutChildren(bool a_bRecompute)
{
    if (m_bLayoutLocked || m_bDestroying)
        return;
    // Runs before measuring, so whatever an override changes here counts in this same layout.
    OnLayouChildren();
    if (!a_bRecompute || (!m_bAutoWidth && !m_bAutoHeight))
    {
        m_pLayouter->LayoutChildren(*this);
        return;
    }
    qCInt2 const i2Needed = m_pLayouter->CalcChildrenSize(*this);
    qCIntRect const oPrevious = m_Rect;
    bool bResized = false;
    if (m_bAutoWidth)
    {
        int const iWidth = m_InnerMargin.m_iLeft + i2Needed.m_iX + m_InnerMargin.m_iRight;
        // Compared before m_Rect is written; afterwards both would be equal and the handler would
        // never hear of the change.
        bResized |= iWidth != GetWidth();
        m_Rect.m_i2Size.m_iX = iWidth;
    }
    if (m_bAutoHeight)
    {
        int const iHeight = m_InnerMargin.m_iTop + i2Needed.m_iY + m_InnerMargin.m_iBottom;
        bResized |= iHeight != GetHeight();
        m_Rect.m_i2Size.m_iY = iHeight;
    }
    // Placement follows the resize so that the layouter works with the new size.
    m_pLayouter->LayoutChildren(*this);
    // The handler is called directly, because OnSizeChanged would start another layout from inside
    // this one.
    if (bResized && m_OnSizeChanged)
    {
        qCUISizeEvent oEvent(*this, oPrevious);
        m_OnSizeChanged(oEvent);
    }
}

// Lays out this window, then its parents upwards. The walk ends after the first parent fixed on
// both axes: its children are placed anew, but its own size can't change, so nothing above it is
// affected.
void qCUIWindow::LayoutAllParents()
{
    if (m_bLayoutLocked)
        return;
    // A lock on any parent below the topmost drops the whole update. The topmost isn't tested
    // here; its own lock is met by LayoutChildren and by the break below.
    for (qCUIWindow const* p = m_pParent; p && p->m_pParent; p = p->m_pParent)
        if (p->m_bLayoutLocked)
            return;
    LayoutChildren(true);
    // OnSizeChanged keeps the old rect in m_LastRect while it lays out; once this window is done,
    // both rects agree again.
    m_LastRect = m_Rect;
    for (qCUIWindow* p = m_pParent; p; p = p->m_pParent)
    {
        p->LayoutChildren(true);
        if (p->m_bLayoutLocked || (!p->m_bAutoWidth && !p->m_bAutoHeight))
            break;
    }
}

void qCUIWindow::OnChildAdded(qCUIWindow&)
{
    if (IsVisible() && m_pLayouter != &qIUILayouter::Null)
        LayoutAllParents();
}

// One layout makes up for those dropped while locked. The flag has to be cleared first, since
// LayoutAllParents returns on a locked window.
void qCUIWindow::UnlockLayoutUpdate()
{
    if (!m_bLayoutLocked)
        return;
    m_bLayoutLocked = false;
    LayoutAllParents();
}

// The common path after a size change; a mere move returns at once, with no layout and no event.
// The handler runs after the layout.
void qCUIWindow::OnSizeChanged(qCIntRect const& a_roPrevious)
{
    if (m_Rect.m_i2Size == a_roPrevious.m_i2Size)
        return;
    // Set before the layout, so that during it the old and the new rect can be compared.
    m_LastRect = a_roPrevious;
    unsigned int const uHorz = qSUIWindowAttach::Left | qSUIWindowAttach::Right;
    unsigned int const uVert = qSUIWindowAttach::Top | qSUIWindowAttach::Bottom;
    // A window stretched between two opposite edges has its size from the parent, so only its own
    // children are laid out and the parents are left alone.
    if ((m_uAttach & uHorz) == uHorz || (m_uAttach & uVert) == uVert)
        LayoutChildren(true);
    else
        LayoutAllParents();
    if (m_OnSizeChanged)
    {
        qCUISizeEvent oEvent(*this, a_roPrevious);
        m_OnSizeChanged(oEvent);
    }
    m_LastRect = m_Rect;
}

// Bits 1 and 2 are top and bottom, 4 and 8 left and right. Both bits of an axis stretch the
// window, none leaves that coordinate alone. With a parent 200 wide, inner margins of 5 and outer
// margins of 10, type 12 gives width 200-5-5-10-10 = 170 at x = 15; type 8 puts a window 50 wide
// at 200-5-50-10 = 135.
void qCUIWindow::MoveTo(qSUIWindowAttach::EType a_eType, bool a_bKeepAttach)
{
    qCUIWindow* const pParent = m_pParent;
    if (!pParent)
        return;
    qCUIMargin const& roP = pParent->m_InnerMargin;
    qCInt2 const i2P = pParent->GetSize();
    qCIntRect const oPrevious = m_Rect;
    qCInt2 i2Pos = GetPos();
    switch (a_eType & 3u)
    {
    case 1: i2Pos.m_iY = m_Margin.m_iTop + roP.m_iTop; break;
    case 2: i2Pos.m_iY = i2P.m_iY - roP.m_iBottom - GetHeight() - m_Margin.m_iBottom; break;
    case 3:
        SetHeight(i2P.m_iY - roP.m_iTop - roP.m_iBottom - m_Margin.m_iTop - m_Margin.m_iBottom);
        i2Pos.m_iY = m_Margin.m_iTop + roP.m_iTop;
        break;
    default: break;
    }
    switch (a_eType & 12u)
    {
    case 4: i2Pos.m_iX = m_Margin.m_iLeft + roP.m_iLeft; break;
    case 8: i2Pos.m_iX = i2P.m_iX - roP.m_iRight - GetWidth() - m_Margin.m_iRight; break;
    case 12:
        SetWidth(i2P.m_iX - roP.m_iLeft - roP.m_iRight - m_Margin.m_iLeft - m_Margin.m_iRight);
        i2Pos.m_iX = m_Margin.m_iLeft + roP.m_iLeft;
        break;
    default: break;
    }
    _SetPosition(i2Pos);
    OnSizeChanged(oPrevious);
    // Without this the placement holds once and m_uAttach keeps its former edges.
    if (a_bKeepAttach)
        SetAttach(a_eType);
}

void qCUIWindow::MoveToCenter()
{
    if (!m_pParent)
        return;
    qCUIMargin const& roP = m_pParent->m_InnerMargin;
    _SetPosition(qCInt2((m_pParent->GetWidth() - roP.m_iLeft - roP.m_iRight - GetWidth()) / 2,
                        (m_pParent->GetHeight() - roP.m_iTop - roP.m_iBottom - GetHeight()) / 2));
}

void qCUIWindow::MoveToCenterX()
{
    if (!m_pParent)
        return;
    qCUIMargin const& roP = m_pParent->m_InnerMargin;
    qCIntRect const oPrevious = m_Rect;
    _SetPosition(qCInt2(roP.m_iLeft + (m_pParent->GetWidth() - roP.m_iLeft - roP.m_iRight - GetWidth()) / 2,
                        GetPos().m_iY));
    OnSizeChanged(oPrevious);
}

void qCUIWindow::MoveToCenterY()
{
    if (!m_pParent)
        return;
    qCUIMargin const& roP = m_pParent->m_InnerMargin;
    qCIntRect const oPrevious = m_Rect;
    _SetPosition(qCInt2(GetPos().m_iX,
                        roP.m_iTop + (m_pParent->GetHeight() - roP.m_iTop - roP.m_iBottom - GetHeight()) / 2));
    OnSizeChanged(oPrevious);
}

// a_uMargin replaces the window's own outer margins, which aren't read. In a 200 by 100 parent
// with inner margins of 5, a margin of 10 gives 170 by 70 at 10,10.
void qCUIWindow::FitToParent(bool a_bKeepAttach, unsigned int a_uMargin)
{
    if (!m_pParent)
        return;
    int const iM = static_cast<int>(a_uMargin);
    qCUIMargin const& roP = m_pParent->m_InnerMargin;
    // Moved before it is sized, so the layout and the handler that SetSize sets off find the
    // window in its new place.
    _SetPosition(qCInt2(iM, iM));
    SetSize(m_pParent->GetWidth() - 2 * iM - roP.m_iLeft - roP.m_iRight,
            m_pParent->GetHeight() - 2 * iM - roP.m_iTop - roP.m_iBottom, true);
    if (a_bKeepAttach)
    {
        m_bAutoWidth = m_bAutoHeight = false;
        m_uAttach = qSUIWindowAttach::All;
    }
}

void qCUIWindow::FitToParentWidth()
{
    if (m_pParent)
        SetWidth(m_pParent->GetWidth() - m_pParent->m_InnerMargin.m_iLeft - m_pParent->m_InnerMargin.m_iRight);
}

void qCUIWindow::FitToParentHeight()
{
    if (m_pParent)
        SetHeight(m_pParent->GetHeight() - m_pParent->m_InnerMargin.m_iTop - m_pParent->m_InnerMargin.m_iBottom);
}

// A height of 0 gives infinity, which ends as the full client width and height 0; 0 by 0 gives
// NaN, which the callee turns away.
void qCUIWindow::FitToParentKeepRatio()
{
    FitToParentWithRatio(static_cast<float>(GetWidth()) / static_cast<float>(GetHeight()));
}

void qCUIWindow::FitToParentWithRatio(float a_fRatio)
{
    if (!m_pParent)
        return;
    qCUIMargin const& roP = m_pParent->m_InnerMargin;
    float const fW = static_cast<float>(m_pParent->GetWidth() - roP.m_iLeft - roP.m_iRight);
    float const fH = static_cast<float>(m_pParent->GetHeight() - roP.m_iTop - roP.m_iBottom);
    // No ratio (a 0 by 0 window) or no client area has no size to scale to.
    if (std::isnan(a_fRatio) || !(fW > 0.0f) || !(fH > 0.0f))
        return;
    // A ratio wider than the client area is limited by the width, any other by the height. In a
    // 300 by 100 client, ratio 2 gives 200 by 100 and ratio 4 gives 300 by 75.
    if (a_fRatio > fW / fH)
        SetSize(static_cast<int>(fW), static_cast<int>(fW / a_fRatio), true);
    else
        SetSize(static_cast<int>(fH * a_fRatio), static_cast<int>(fH), true);
    MoveToCenter();
}

// Keeps the window inside the parent's full size, less its own outer margins; the parent's inner
// margins don't count. Without a_bResize a window that is too large sticks out at the right or
// bottom.
void qCUIWindow::EnsureFitsInParent(bool a_bResize)
{
    if (!m_pParent)
        return;
    qCInt2 const i2P = m_pParent->GetSize();
    // The inner max keeps the upper bound from falling below the left margin: 50 wide in a parent
    // of 30 would give -20, and the left edge wins with 0.
    int const iX = std::max(m_Margin.m_iLeft,
                            std::min(GetPos().m_iX, std::max(m_Margin.m_iLeft, i2P.m_iX - m_Margin.m_iRight - GetWidth())));
    int const iY = std::max(m_Margin.m_iTop,
                            std::min(GetPos().m_iY, std::max(m_Margin.m_iTop, i2P.m_iY - m_Margin.m_iBottom - GetHeight())));
    _SetPosition(qCInt2(iX, iY));
    if (!a_bResize)
        return;
    if (i2P.m_iX - m_Margin.m_iRight - iX < GetWidth())
        SetWidth(i2P.m_iX - m_Margin.m_iRight - iX);
    if (i2P.m_iY - m_Margin.m_iBottom - iY < GetHeight())
        SetHeight(i2P.m_iY - m_Margin.m_iBottom - iY);
}

void qCUIWindow::EnsureFitsInParent(qCIntRect const& a_roAvoid, bool a_bResize)
{
    if (!m_pParent)
        return;
    EnsureFitsInParent(a_bResize);
    int const iLeft = GetPos().m_iX, iRight = iLeft + GetWidth();
    int const iALeft = a_roAvoid.m_i2TopLeft.m_iX, iARight = iALeft + a_roAvoid.m_i2Size.m_iX;
    bool const bOverlap = (iLeft >= iALeft && iLeft <= iARight) || (iALeft >= iLeft && iARight <= iRight);
    if (!bOverlap)
        return;
    _SetPosition(qCInt2(iALeft - GetWidth(), GetPos().m_iY));
    // The step to the left may have left the parent, so the position is clamped again; staying
    // inside the parent takes precedence over staying clear of a_roAvoid.
    EnsureFitsInParent(a_bResize);
}

// Each parent adds its position, client offset and left and top inner margins, since a child's
// position counts from the parent's client area. The window's own inner margins stay out. A child
// at 15,0 in a parent at 100,50 with margins of 5 and no offset, under a root that adds nothing,
// is at 120,55.
qCInt2 qCUIWindow::ComputeScreenPosition() const
{
    qCInt2 i2Pos = GetPos();
    for (qCUIWindow const* p = m_pParent; p; p = p->m_pParent)
    {
        i2Pos.m_iX += p->GetPos().m_iX + p->m_i2ClientOffset.m_iX + p->m_InnerMargin.m_iLeft;
        i2Pos.m_iY += p->GetPos().m_iY + p->m_i2ClientOffset.m_iY + p->m_InnerMargin.m_iTop;
    }
    return i2Pos;
}

void qCUIWindow::_DragSetPosition(qCInt2 const& a_roPos)
{
    _SetPosition(a_roPos);
}
