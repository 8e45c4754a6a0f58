// What a window does with injected input: the mouse descending the tree,
// drag start and drag-over, focus, tooltips, tab and directional navigation,
// and the script methods.
#include "Common/Ui/qUIPictureButton.h"
#include "Common/Ui/qUIWindowMgr.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace
{
// The press edge, not the held state: OnMouseOver moves the focus on it, so carrying a held button
// across windows leaves the focus where it was.
bool _AnyClickPressed(qCUIMouseBtnStatus const& a_ro)
{
    return a_ro.m_Left.m_bPressed || a_ro.m_Right.m_bPressed || a_ro.m_Middle.m_bPressed;
}

bool _AnyClickDown(qCUIMouseBtnStatus const& a_ro)
{
    return a_ro.m_Left.m_bDown || a_ro.m_Right.m_bDown || a_ro.m_Middle.m_bDown;
}

qCInt2 _Sub(qCInt2 const& a_a, qCInt2 const& a_b)
{
    return {a_a.m_iX - a_b.m_iX, a_a.m_iY - a_b.m_iY};
}

qCInt2 _Add(qCInt2 const& a_a, qCInt2 const& a_b)
{
    return {a_a.m_iX + a_b.m_iX, a_a.m_iY + a_b.m_iY};
}

// From a child's top-left corner to its client origin.
qCInt2 _ClientShift(qCUIWindow const& a_ro)
{
    // HitTest wants a point relative to the corner, OnMouseOver and OnDragOver one relative to the
    // client origin; the descent subtracts this between the two. A left margin of 5 with a client
    // offset of -2 shifts by 3.
    return {a_ro.m_InnerMargin.m_iLeft + a_ro.m_i2ClientOffset.m_iX,
            a_ro.m_InnerMargin.m_iTop + a_ro.m_i2ClientOffset.m_iY};
}

// Distance to a candidate, or FLT_MAX outside a cone around the direction. The dot product is
// divided by the length of a_vD alone, so a_vDir must have length 1 for 0.7 to be a cosine, about
// 45 degrees to either side. An offset of (100, 80) along (1, 0) gives 100 / 128 = 0.78 and scores
// 128. A zero offset is rejected before the division.
float _NavigationScore(qCVec2 const& a_vD, qCVec2 const& a_vDir)
{
    float const fLength = std::sqrt(a_vD.GetSquareNorm());
    if (fLength > 0.0f && a_vD.Dot(a_vDir) / fLength >= 0.7f)
        return fLength;
    return FLT_MAX;
}
} // namespace

qCInt2 qCUIEvent::CalcMouseScreenPos() const
{
    return _Add(m_pWindow->ComputeScreenPosition(), m_i2MousePos);
}

bool qCUIWindow::HitTest(qCInt2 const& a_roPos) const
{
    // The point is relative to the window's own corner. Leaving out 0 and taking in the size keeps
    // neighbours apart: a window at 0 of width 20 owns 1 to 20, one placed at 20 starts at 21.
    return a_roPos.m_iX > 0 && a_roPos.m_iX <= GetWidth() && a_roPos.m_iY > 0 && a_roPos.m_iY <= GetHeight();
}

// Children are tried from the first in the list, depth first, and the first hit ends the search.
// Without a_bAll a child that does not receive the mouse is passed over with its whole subtree.
qCUIWindow* qCUIWindow::GetHigherWindowAt(qCInt2 const& a_roPos, bool a_bAll) const
{
    if (!HitTest(a_roPos))
        return nullptr;
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!p->IsVisible() || (!a_bAll && !p->HasFlag(c_uFlagReceiveMouse)))
            continue;
        qCInt2 const i2Local = _Sub(a_roPos, p->GetPos());
        if (!p->HitTest(i2Local))
            continue;
        if (qCUIWindow* const pHit = p->GetHigherWindowAt(i2Local, a_bAll))
            return pHit;
    }
    return const_cast<qCUIWindow*>(this);
}

// One step of the mouse pass, with a_roPos relative to this window's client origin. The window's
// own handlers run on the way down, before its children; mouse and focus are claimed on the way
// back up.
void qCUIWindow::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    if (!IsVisible())
        return;
    qCUIEvent oEvent(*this);
    oEvent.m_i2MousePos = a_roPos;
    oEvent.m_MouseBtnStatus = a_roStatus;
    if (m_OnMouseEvent)
        m_OnMouseEvent(oEvent);
    OnMouseEvent(oEvent);

    qCUIWindow* pReceiver = nullptr;
    // Topmost child first, which is the end of the list. A hit child that does not receive the
    // mouse gets its pass but blocks nothing below it. After a receiver is found the walk goes on,
    // because lower children may still carry the mouse-over flag and must be told that the mouse
    // has left.
    for (qCUIWindow* p = m_Children.GetLast(); p; p = p->GetPrevious())
    {
        if (!p->IsVisible())
            continue;
        qCInt2 i2Q = _Sub(a_roPos, p->GetPos());
        // An angle from data that is not a number (or infinite) turns nothing.
        if (p->m_fAngle != 0.0f && std::isfinite(p->m_fAngle))
        {
            // The point turned back about the child's client centre.
            float const fCx = static_cast<float>(p->m_InnerMargin.m_iLeft + p->m_i2ClientOffset.m_iX +
                                                 (p->GetWidth() - p->m_InnerMargin.m_iLeft - p->m_InnerMargin.m_iRight) / 2);
            float const fCy = static_cast<float>(p->m_InnerMargin.m_iTop + p->m_i2ClientOffset.m_iY +
                                                 (p->GetHeight() - p->m_InnerMargin.m_iTop - p->m_InnerMargin.m_iBottom) / 2);
            // Turning by the negative angle undoes the child's rotation, so the hit test below can
            // treat it as upright. For a quarter turn about (50, 50) the point (50, 90) becomes
            // (90, 50).
            float const fC = std::cos(-p->m_fAngle), fS = std::sin(-p->m_fAngle);
            float const fX = static_cast<float>(i2Q.m_iX) - fCx, fY = static_cast<float>(i2Q.m_iY) - fCy;
            // Clamped: a far point of a huge window turned back leaves the int range.
            auto const ToInt = [](float a_f)
            { return static_cast<int>(std::clamp<double>(a_f, -2147483648.0, 2147483647.0)); };
            i2Q = qCInt2(ToInt(fCx + fX * fC - fY * fS), ToInt(fCy + fX * fS + fY * fC));
        }
        if (!pReceiver && p->HitTest(i2Q))
        {
            p->OnMouseOver(_Sub(i2Q, _ClientShift(*p)), a_roStatus);
            if (p->HasFlag(c_uFlagReceiveMouse))
                pReceiver = p;
        }
        else if (p->HasFlag(c_uFlagMouseOver))
            p->OnMouseQuit();
    }

    // Deeper windows ran first: the deepest receiver owns the mouse, the
    // deepest that also takes the focus on a click takes it.
    qCUIWindowMgr* const pMgr = GetMgr();
    if (pMgr && HasFlag(c_uFlagReceiveMouse))
    {
        if (!pMgr->MouseIsOverWindowThisFrame() || pMgr->MouseIsOverWindowThisFrame() == this)
            pMgr->m_pMouseOverThisFrame = this;
        if (!pMgr->m_pFocusThisFrame && HasFlag(c_uFlagFocusOnClick) && _AnyClickPressed(a_roStatus))
        {
            pMgr->SetFocus(this);
            pMgr->m_pFocusThisFrame = this;
        }
    }
    SetFlag(c_uFlagMouseOver, true);
    // Tooltips belong to the window where the descent ended. The current owner is skipped, so a
    // tooltip stays where it first appeared instead of being shown again on each pass.
    if (!pReceiver && HasFlag(c_uFlagReceiveMouse) && pMgr && pMgr->m_pToolTipOwner != this)
    {
        bool bAllowed = IsEnabled() && !m_bModalDisabled;
        for (qCUIWindow const* p = m_pParent; p && bAllowed; p = p->m_pParent)
            bAllowed = p->IsEnabled() && !p->m_bModalDisabled;
        if (bAllowed)
            _ShowTooltip(_Add(a_roPos, qCInt2(15, 15)));
        else
            _HideTooltip();
    }
    // Placed after the show above, so that a held button also takes down a tooltip opened in this
    // same pass.
    if (_AnyClickDown(a_roStatus))
        _HideTooltip();
}

// OnMouseOver flags each window it enters, so following the flagged children reaches the whole
// former path. Visibility is not asked, which lets a child hidden under the mouse lose its flag
// too.
void qCUIWindow::OnMouseQuit()
{
    SetFlag(c_uFlagMouseOver, false);
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        if (p->HasFlag(c_uFlagMouseOver))
            p->OnMouseQuit();
    _HideTooltip();
}

// Detects the start of a drag. A press marks this window as the source; parents run before their
// children, so the last window reached overwrites the others and keeps the mark.
void qCUIWindow::OnMouseEvent(qCUIEvent& a_roEvent)
{
    qCUIWindowMgr* const pMgr = GetMgr();
    if (!pMgr)
        return;
    qCUISingleMouseBtnStatus const& roLeft = a_roEvent.m_MouseBtnStatus.m_Left;
    if (roLeft.m_bPressed)
    {
        pMgr->m_pDragSource = this;
        pMgr->m_i2DragStartPos = a_roEvent.m_i2MousePos;
        return;
    }
    if (roLeft.m_bDown && pMgr->m_pDragSource == this)
    {
        qCInt2 const i2D = _Sub(a_roEvent.m_i2MousePos, pMgr->m_i2DragStartPos);
        // The two axes are added, not combined into a distance. From a press at (80, 80), (82, 81)
        // gives 2 + 1 = 3 and is ignored, while (83, 81) gives 4 and starts the drag.
        if (std::abs(i2D.m_iX) + std::abs(i2D.m_iY) < 4)
            return;
        // Cleared before the event so that one press starts at most one drag; the data is emptied
        // so that the handler fills it from scratch.
        pMgr->m_pDragSource = nullptr;
        pMgr->m_DragData.Reset();
        qCUIDragEvent oEvent(*this, a_roEvent.m_i2MousePos, pMgr->m_DragData, true, false);
        OnDragEvent(oEvent);
        pMgr->m_bDropAccepted = oEvent.m_bAccept;
    }
    if (roLeft.m_bReleased)
        pMgr->m_pDragSource = nullptr;
}

void qCUIWindow::OnDragEvent(qCUIDragEvent& a_roEvent)
{
    if (m_OnDragEvent)
        m_OnDragEvent(a_roEvent);
}

void qCUIWindow::OnValueChanged(qCUIValueEvent& a_roEvent)
{
    if (m_OnValueChanged)
        m_OnValueChanged(a_roEvent);
}

// Offers the dragged data to this window, then to the children under the point. Unlike the mouse
// pass it does not stop at a receiver: overlapping siblings are offered the data in turn, until a
// handler has emptied it.
void qCUIWindow::OnDragOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus, qCUiDragData& a_roData)
{
    if (!IsVisible() || !IsEnabled() || m_bModalDisabled || !a_roData.HasItems())
        return;
    qCUIWindowMgr* const pMgr = GetMgr();
    qCUIDragEvent oEvent(*this, a_roPos, a_roData, false, a_roStatus.m_Left.m_bReleased);
    OnDragEvent(oEvent);
    // A refusal leaves an earlier acceptance standing, and each acceptance overwrites the drop
    // text, so the last window to accept decides it.
    if (oEvent.m_bAccept && pMgr)
    {
        pMgr->m_bDropAccepted = true;
        pMgr->m_sDropText = oEvent.m_sText;
        pMgr->m_DragData.m_sDropText = oEvent.m_sText;
    }
    for (qCUIWindow* p = GetFirstChild(); p && a_roData.HasItems(); p = p->GetNextSibling())
    {
        if (!p->IsEnabled() || !p->IsVisible() || p->m_bModalDisabled)
            continue;
        qCInt2 const i2Local = _Sub(a_roPos, p->GetPos());
        if (p->HitTest(i2Local) && p->HasFlag(c_uFlagReceiveMouse))
            p->OnDragOver(_Sub(i2Local, _ClientShift(*p)), a_roStatus, pMgr ? pMgr->m_DragData : a_roData);
    }
}

// A stealer gets the mouse passes even with the mouse outside it, so the positions it sees can be
// negative or beyond its size.
void qCUIWindow::StealMouse()
{
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->m_pMouseStealer = this;
}

void qCUIWindow::UnStealMouse()
{
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->m_pMouseStealer = nullptr;
}

void qCUIWindow::SetFocus()
{
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->SetFocus(this);
}

void qCUIWindow::ForceLostFocus()
{
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->SetFocus(nullptr);
}

bool qCUIWindow::GetHasFocus() const
{
    qCUIWindowMgr* const pMgr = GetMgr();
    return pMgr && pMgr->m_pFocus == this;
}

bool qCUIWindow::GetChildHasFocus() const
{
    qCUIWindowMgr* const pMgr = GetMgr();
    return pMgr && pMgr->m_pFocus && pMgr->m_pFocus->FindParent(*this);
}

void qCUIWindow::OnFocus()
{
    if (!m_OnFocusChanged)
        return;
    qCUIFocusEvent oEvent(*this, true, this);
    m_OnFocusChanged(oEvent);
}

void qCUIWindow::OnFocusLost(qCUIWindow* a_pNewFocus)
{
    if (!m_OnFocusChanged)
        return;
    qCUIFocusEvent oEvent(*this, false, a_pNewFocus);
    m_OnFocusChanged(oEvent);
}

void qCUIWindow::SetToolTip(qCTStr<char> const& a_rsText)
{
    if (m_sToolTip.Equals(a_rsText))
        return;
    m_sToolTip = a_rsText;
    qCUIWindowMgr* const pMgr = GetMgr();
    // The open tooltip still shows the old text. Without a hide handler this also gives up the
    // ownership, and the next mouse pass can open it with the new text.
    if (pMgr && pMgr->m_pToolTipOwner == this)
        _HideTooltip();
}

void qCUIWindow::_ShowTooltip(qCInt2 const& a_roPos)
{
    qCUIWindowMgr* const pMgr = GetMgr();
    if (!pMgr)
        return;
    if (m_OnShowToolTip)
    {
        qCUIToolTipEvent oEvent(*this, true, nullptr);
        m_OnShowToolTip(oEvent);
        if (!oEvent.m_pToolTipWnd)
            m_pToolTipWnd = nullptr;
        else
        {
            // The former window is hidden and queued for deletion before its pointer is replaced.
            // A handler therefore gives its window away: this one deletes it through the manager
            // on hiding.
            if (m_pToolTipWnd)
                _HideTooltip();
            m_pToolTipWnd = oEvent.m_pToolTipWnd;
            m_pToolTipWnd->m_fFadeDuration = 0.5f;
            m_pToolTipWnd->SetFlag(c_uFlagReceiveMouse, false);
        }
        if (oEvent.m_bHandled)
            return;
    }
    if (m_pToolTipWnd)
    {
        m_pToolTipWnd->_SetPosition(a_roPos);
        m_pToolTipWnd->_SetVisible(true, false);
        m_pToolTipWnd->_BringToFrontNow();
        _PlaceToolTip(*m_pToolTipWnd, a_roPos);
    }
    else if (m_sToolTip.GetLength())
        _ShowSharedTooltip(a_roPos, m_sToolTip);
    // Taken even when there was neither window nor text to show, so that the question is not
    // repeated on each pass.
    pMgr->m_pToolTipOwner = this;
}

// The manager's one tooltip label, brought under this desktop with the text.
void qCUIWindow::_ShowSharedTooltip(qCInt2 const& a_roPos, qCTStr<char> const& a_rsText)
{
    qCUIWindowMgr* const pMgr = GetMgr();
    if (!pMgr || !m_pDesktop)
        return;
    // The shared tooltip exists once the fonts are loaded.
    qCUIWindow* const pShared = pMgr->GetToolTipWnd(*m_pDesktop);
    if (!pShared)
        return;
    pShared->SetFont(GetFont());
    pShared->SetTitle(a_rsText);
    pShared->SetSize(std::max(pShared->m_i2MinSize.m_iX, pShared->m_i2MinInternalClientSize.m_iX) +
                         pShared->m_InnerMargin.m_iLeft + pShared->m_InnerMargin.m_iRight,
                     std::max(pShared->m_i2MinSize.m_iY, pShared->m_i2MinInternalClientSize.m_iY) +
                         pShared->m_InnerMargin.m_iTop + pShared->m_InnerMargin.m_iBottom,
                     true);
    pShared->SetTextColor(qColors::Blue);
    _PlaceToolTip(*pShared, a_roPos);
}

void qCUIWindow::ShowTextTooltip(qCInt2 const& a_roPos, qCTStr<char> const& a_rsText)
{
    if (a_rsText.GetLength() == 0)
    {
        _HideTooltip();
        return;
    }
    _ShowSharedTooltip(a_roPos, a_rsText);
    if (qCUIWindowMgr* const pMgr = GetMgr())
        pMgr->m_pToolTipOwner = this;
}

void qCUIWindow::_PlaceToolTip(qCUIWindow& a_roToolTip, qCInt2 const& a_roPos)
{
    // A tooltip that received the mouse could become the receiver once it lies under the pointer,
    // and its owner would lose the mouse.
    a_roToolTip.SetFlag(c_uFlagReceiveMouse, false);
    a_roToolTip._SetPosition(_Add(_Add(ComputeScreenPosition(), a_roPos), qCInt2(5, 5)));
    a_roToolTip.EnsureFitsInParent(false);
    a_roToolTip._SetVisible(true, false);
}

void qCUIWindow::_HideTooltip()
{
    qCUIWindowMgr* const pMgr = GetMgr();
    if (m_pToolTipWnd)
    {
        qCUIWindow* const pOwn = m_pToolTipWnd;
        // Cleared first, so that a nested call during the hide finds no window and does not queue
        // the same one twice.
        m_pToolTipWnd = nullptr;
        pOwn->_SetVisible(false, true);
        if (pMgr)
            pMgr->DelayDeleteWindow(*pOwn);
    }
    if (!pMgr)
        return;
    qCUIWindow* const pShared = m_pDesktop ? pMgr->GetToolTipWnd(*m_pDesktop) : pMgr->m_pSharedToolTipWnd;
    if (!pMgr->m_pToolTipOwner)
    {
        if (pShared)
            pShared->_SetVisible(false, false);
        return;
    }
    if (m_OnHideToolTip)
    {
        qCUIToolTipEvent oEvent(*this, true, m_pToolTipWnd);
        m_OnHideToolTip(oEvent);
        if (m_pToolTipWnd)
            m_pToolTipWnd = nullptr;
        else if (pShared)
            pShared->_SetVisible(false, true);
        return;
    }
    // A tooltip shown this frame is visible at alpha 0 until its fade ticks:
    // it must go too, or it would fade in after the hide.
    if (pShared && (pShared->m_fAlpha > 0.0f || pShared->IsVisible()))
        pShared->_SetVisible(false, true);
    pMgr->m_pToolTipOwner = nullptr;
}

// A visible window takes the tab itself when it is a tab stop, else hands it
// to the first stop inside; a hidden one takes nothing, nor do its children.
qCUIWindow* qCUIWindow::_FindTabbableAtOrIn(bool a_bBackwards)
{
    if (!IsVisible())
        return nullptr;
    return HasFlag(c_uFlagTabStop) ? this : FindFirstTabbableWindow(a_bBackwards);
}

qCUIWindow* qCUIWindow::FindFirstTabbableWindow(bool a_bBackwards) const
{
    for (qCUIWindow* p = a_bBackwards ? m_Children.GetLast() : GetFirstChild(); p;
         p = a_bBackwards ? p->GetPrevious() : p->GetNextSibling())
        if (qCUIWindow* const pHit = p->_FindTabbableAtOrIn(a_bBackwards))
            return pHit;
    return nullptr;
}

// The sibling after `from` is itself a candidate before its inside: two edit
// fields side by side must tab to each other.
void qCUIWindow::HandleTabRequest(qCUIWindow const& a_roFrom, bool a_bBackwards) const
{
    // pFrom is the child of pAt that the tab came from, so a_roFrom has to be a direct child of
    // this window. At each level the siblings past pFrom are tried, then the search climbs with
    // pAt as the new pFrom. If the root has nothing either, the focus stays.
    qCUIWindow const* pFrom = &a_roFrom;
    for (qCUIWindow const* pAt = this; pAt; pFrom = pAt, pAt = pAt->m_pParent)
    {
        bool bPassed = false;
        for (qCUIWindow* p = a_bBackwards ? pAt->m_Children.GetLast() : pAt->GetFirstChild(); p;
             p = a_bBackwards ? p->GetPrevious() : p->GetNextSibling())
        {
            if (!bPassed)
            {
                bPassed = p == pFrom && pFrom->IsVisible();
                continue;
            }
            if (qCUIWindow* const pHit = p->_FindTabbableAtOrIn(a_bBackwards))
            {
                pHit->SetFocus();
                return;
            }
        }
    }
}

// Direct children are checked in a pass of their own, so one of them wins over a navigable window
// nested in an earlier sibling.
qCUIWindow* qCUIWindow::FindFirstNavigableChild()
{
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        if (p->IsVisible() && p->HasFlag(c_uFlagNavigable))
            return p;
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
        if (p->IsVisible())
            if (qCUIWindow* const pHit = p->FindFirstNavigableChild())
                return pHit;
    return nullptr;
}

qCUIWindow* qCUIWindow::FindBestNavigable(qCVec2 const& a_vDir, qCUIWindow* a_pStop, float a_f)
{
    qCInt2 const i2Centre(GetPos().m_iX + GetWidth() / 2, GetPos().m_iY + GetHeight() / 2);
    return _FindBestNavigable(a_vDir, i2Centre, nullptr, a_pStop, a_f);
}

qCUIWindow* qCUIWindow::_FindBestNavigable(qCVec2 const& a_vDir, qCInt2 const& a_roPoint, qCUIWindow*,
                                           qCUIWindow* a_pStop, float a_f)
{
    if (this == a_pStop)
        return nullptr;
    qCInt2 i2Point = a_roPoint;
    // Searches the parent's other children and climbs while nothing is found. The first level with
    // a hit wins, even if a window further out would be closer. The children of a_pStop are still
    // searched, its siblings are not.
    for (qCUIWindow* pW = this; pW->m_pParent; pW = pW->m_pParent)
    {
        qCUIWindow* const pParent = pW->m_pParent;
        if (qCUIWindow* const pHit = pParent->FindBestNavigableChild(i2Point, a_vDir, pW, a_pStop, a_f, true))
            return pHit;
        if (pParent == a_pStop)
            break;
        i2Point = _Add(i2Point, pParent->GetPos());
    }
    return nullptr;
}

qCUIWindow* qCUIWindow::FindBestNavigableChild(qCInt2 const& a_roPoint, qCVec2 const& a_vDir,
                                               qCUIWindow* a_pExcluded, qCUIWindow* a_pStop, float a_f,
                                               bool a_bRecursive)
{
    float fBest = FLT_MAX;
    qCUIWindow* pBest = nullptr;
    qCVec2 const vPoint(a_roPoint);
    for (qCUIWindow* p = GetFirstChild(); p; p = p->GetNextSibling())
    {
        if (!p->IsVisible() || !p->IsEnabled() || p == a_pExcluded || p->m_bModalDisabled)
            continue;
        if (p->HasFlag(c_uFlagNavigable))
        {
            qCVec2 const vCentre(qCInt2(p->GetPos().m_iX + p->GetWidth() / 2, p->GetPos().m_iY + p->GetHeight() / 2));
            float const fScore = _NavigationScore(vCentre - vPoint, a_vDir);
            // Strictly less: a tie keeps the earlier child, and FLT_MAX, the score outside the
            // cone, is not accepted.
            if (fScore < fBest)
            {
                fBest = fScore;
                pBest = p;
            }
        }
        if (a_bRecursive && !p->m_Children.IsEmpty())
        {
            // The nested search returns its best window without a score, so its centre is brought
            // back into this window's coordinates and scored against the children here.
            qCUIWindow* const pDeep =
                p->FindBestNavigableChild(_Sub(a_roPoint, p->GetPos()), a_vDir, nullptr, a_pStop, a_f, true);
            if (pDeep)
            {
                // Its centre in this window's client coordinates.
                qCInt2 i2Pos = pDeep->GetPos();
                for (qCUIWindow const* pUp = pDeep->m_pParent; pUp && pUp != this; pUp = pUp->m_pParent)
                    i2Pos = _Add(i2Pos, pUp->GetPos());
                qCVec2 const vCentre(qCInt2(i2Pos.m_iX + pDeep->GetWidth() / 2, i2Pos.m_iY + pDeep->GetHeight() / 2));
                float const fScore = _NavigationScore(vCentre - vPoint, a_vDir);
                if (fScore < fBest)
                {
                    fBest = fScore;
                    pBest = pDeep;
                }
            }
        }
    }
    return pBest;
}

// Returns the window focused afterwards: the new one, or the old one when there is no direction or
// no target. Null means that the focus was not inside this window.
qCUIWindow* qCUIWindow::HandleChildrenKeyboardNavigation(qCVec2 const& a_vDir)
{
    qCUIWindowMgr* const pMgr = GetMgr();
    qCUIWindow* const pFocus = pMgr ? pMgr->m_pFocus : nullptr;
    if (!pFocus || !pFocus->FindParent(*this))
        return nullptr;
    if (a_vDir.m_fX == 0.0f && a_vDir.m_fY == 0.0f)
        return pFocus;
    qCInt2 const i2Centre(pFocus->GetPos().m_iX + pFocus->GetWidth() / 2,
                          pFocus->GetPos().m_iY + pFocus->GetHeight() / 2);
    if (qCUIWindow* const pFound = pFocus->_FindBestNavigable(a_vDir, i2Centre, nullptr, this, 0.0f))
    {
        pMgr->SetFocus(pFound);
        return pFound;
    }
    return pFocus;
}

// True means that a button was pressed; a move alone returns false even though the focus may have
// changed. The move comes first, so with both given the action hits the newly reached window.
bool qCUIWindow::HandleChildrenKeyboardNavigationAndAction(qCVec2 const& a_vDir, bool a_bAction)
{
    if (a_vDir.m_fX == 0.0f && a_vDir.m_fY == 0.0f && !a_bAction)
        return false;
    qCUIWindow* const pReached = HandleChildrenKeyboardNavigation(a_vDir);
    if (!a_bAction || !pReached || !pReached->GetMetaClass()->IsKindOf(*qCTRegisterClass<qCUIPictureButton>::MetaClass()))
        return false;
    static_cast<qCUIPictureButton*>(pReached)->ForcePress();
    return true;
}
