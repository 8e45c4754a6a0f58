// The tree view's hit test, mouse clicks (single, Ctrl and Shift selection,
// arrows, icon columns) and arrow-key navigation.
#include "Common/Input/qInputModule.h"
#include "Common/Ui/qUITreeView.h"

// Turns mouse and key input into selection changes and into opening or closing items. The hit test
// repeats the drawing walk with the same filter, indent and row height, and reads the
// m_aiZoneBounds that drawing stored. A mouse action runs either on the press or on the release,
// with m_bPendingRelease carried between the two events. Keys move from the first selected item.
// Selection changes notify the owner, whose callback may rebuild the tree, so item pointers must
// not be used after a notification.
qCUITreeViewItem* qCUITreeView::_FindItemAtRec(qCUITreeViewItem& a_roItem, qCInt2 const& a_roPoint, int a_iX,
                                               int& a_riY, qCUITreeViewItemZone::Type* a_peZone) const
{
    if (PassFilter(a_roItem))
    {
        // Advanced before the test, so a_riY is the row's bottom edge. With rows 16 high, y = 16
        // still hits the first row and y = 17 the second.
        a_riY += GetItemHeight();
        if (a_riY >= a_roPoint.m_iY)
        {
            if (a_peZone)
            {
                *a_peZone = qCUITreeViewItemZone::Text;
                // The first bound right of the point wins. With bounds 0, 16, 16, 32, 32, 32 an
                // offset of -3 is the arrow, 20 is Icon2, and 40 matches none and stays text.
                for (unsigned int i = 0; i < 6; ++i)
                    if (a_roPoint.m_iX < a_iX + m_aiZoneBounds[i])
                    {
                        *a_peZone = static_cast<qCUITreeViewItemZone::Type>(i);
                        break;
                    }
            }
            return &a_roItem;
        }
    }
    if (!IsFlatMode() && !a_roItem.m_bOpen)
        return nullptr;
    int const iChildX = IsFlatMode() ? a_iX : a_iX + m_iIndent;
    for (unsigned int u = 0; u < a_roItem.m_vpChildren.GetLength(); ++u)
        if (qCUITreeViewItem* const p = _FindItemAtRec(*a_roItem.m_vpChildren[u], a_roPoint, iChildX, a_riY, a_peZone))
            return p;
    return nullptr;
}

qCUITreeViewItem* qCUITreeView::FindItemAt(qCInt2 const& a_roPoint, qCUITreeViewItemZone::Type* a_peZone) const
{
    // Starts at 0, not at the client origin as Draw does, so the point must be relative to the
    // client area.
    int iY = 0;
    qCUITreeViewItem* const p =
        _FindItemAtRec(const_cast<qCUITreeViewItem&>(m_oRoot), a_roPoint, 0, iY, a_peZone);
    if (!p && a_peZone)
        *a_peZone = qCUITreeViewItemZone::Text;
    return p;
}

// Shift: from the last selected item on through its siblings, up to the clicked one.
void qCUITreeView::_SelectRange(qCUITreeViewItem& a_roClicked)
{
    // The caller must make sure the selection isn't empty.
    qCUITreeViewItem* const pLast = m_vpSelection[m_vpSelection.GetLength() - 1];
    qCUITreeViewItem const* const pParent = pLast->m_pParent;
    if (!pParent)
        return;
    bool bAfterLast = false;
    for (unsigned int u = 0; u < pParent->m_vpChildren.GetLength(); ++u)
    {
        qCUITreeViewItem* const p = pParent->m_vpChildren[u];
        if (!bAfterLast)
        {
            // The clicked item is the last selected one or comes before it, so nothing is added.
            // With "b" selected last, a click on "d" adds "c" and "d", while a click on "a"
            // changes nothing.
            if (p == &a_roClicked)
                return;
            bAfterLast = p == pLast;
            continue;
        }
        if (PassFilter(*p) && !IsSelected(p))
            m_vpSelection.AddParam(p);
        if (p == &a_roClicked)
            return;
    }
}

void qCUITreeView::OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus)
{
    qCUIWindow::OnMouseOver(a_roPos, a_roStatus);
    // The modifier keys are read at the moment of the event and apply to press and release alike.
    bool const bCtrl = qCInputModule::GetKeyState(qSInputKey::KEY_Ctrl).IsHeld();
    bool const bShift = qCInputModule::GetKeyState(qSInputKey::KEY_Shift).IsHeld();
    qCUITreeViewItemZone::Type eZone = qCUITreeViewItemZone::Text;
    qCUITreeViewItem* const pItem = FindItemAt(a_roPos, &eZone);
    // Taken before anything changes; the choices below depend on the state the click found, not on
    // the one it leaves.
    bool const bWasSelected = pItem && IsSelected(pItem);
    qCUISingleMouseBtnStatus const& roLeft = a_roStatus.m_Left;
    qCUISingleMouseBtnStatus const& roRight = a_roStatus.m_Right;

    // A press on a selected item acts on its release, so a multiple
    // selection survives the start of a drag.
    bool bActs = false;
    if (roLeft.m_bReleased || roRight.m_bReleased)
    {
        // The press already acted and selected the item. Without this flag, a Ctrl click would
        // select on the press and toggle the item off again on the release.
        if (m_bPendingRelease)
            m_bPendingRelease = false;
        else
            bActs = bWasSelected;
    }
    else if ((roLeft.m_bPressed || roRight.m_bPressed) && !bWasSelected)
        bActs = true;

    if (bActs)
    {
        m_bPendingRelease = false;
        // Comes before the zone tests, so the arrow and icons of a greyed item don't react either.
        if (!pItem || pItem->m_bGreyed)
            ClearSelection(true);
        else if (eZone == qCUITreeViewItemZone::Arrow)
        {
            pItem->m_bOpen = !pItem->m_bOpen;
            RecalcMinClientSize();
        }
        else if (eZone != qCUITreeViewItemZone::Text)
        {
            if (m_OnIconClick)
            {
                // Zones 1 to 4 become columns 0 to 3.
                qCTvIconClicEvent oEvent(*this, pItem, eZone - 1);
                m_OnIconClick(oEvent);
            }
        }
        else if (bShift && m_vpSelection.GetLength() != 0 && m_bMultiSelection)
        {
            _SelectRange(*pItem);
            // If the item wasn't selected, this is the press and its release has to be skipped. If
            // it was, this is already the release and nothing is left to skip.
            m_bPendingRelease = !bWasSelected;
            NotifySelectionChanged();
        }
        else if (bCtrl && m_bMultiSelection)
        {
            // Toggled without a notification, so the flag is set before the owner's callback runs.
            SetSingleSelectedToggle(pItem, false);
            m_bPendingRelease = !bWasSelected;
            NotifySelectionChanged();
        }
        else if (!(roLeft.m_bPressed || roLeft.m_bReleased) && bWasSelected)
        {
        }
        else if (pItem->m_bCategory)
        {
            pItem->m_bOpen = !pItem->m_bOpen;
            RecalcMinClientSize();
        }
        else
        {
            SetSingleSelected(pItem, false);
            NotifySelectionChanged();
        }
    }
    // Runs after the selection step, so the handler finds the selection already updated. A right
    // click on a selected item leaves a multiple selection as it was, and a release over empty
    // space is reported too.
    if (roRight.m_bReleased && m_OnRightClick)
    {
        qCUIEvent oEvent(*this);
        oEvent.m_i2MousePos = a_roPos;
        oEvent.m_MouseBtnStatus = a_roStatus;
        m_OnRightClick(oEvent);
    }
}

void qCUITreeView::_OnArrowKey(qSInputKey::EType a_eKey)
{
    // Several selected items first shrink to the one selected earliest, and the key then moves on
    // from there.
    if (m_vpSelection.GetLength() > 1)
    {
        SetSingleSelected(m_vpSelection[0], true);
        // The owner's selection callback may have rebuilt the tree.
        if (m_vpSelection.GetLength() == 0)
            return;
    }
    // May be deleted by the callback of any notifying SetSingleSelected below, so each case leaves
    // the switch right after that call.
    qCUITreeViewItem& roCurrent = *m_vpSelection[0];
    bool const bHasChildren = roCurrent.m_vpChildren.GetLength() != 0;
    switch (a_eKey)
    {
    case qSInputKey::KEY_Up:
        // Without a previous sibling the parent is next, unless it is the root and the root isn't
        // shown.
        if (qCUITreeViewItem* const pPrevious = FindPreviousSibling(roCurrent, true))
            SetSingleSelected(pPrevious, true);
        else if (roCurrent.m_pParent && !(roCurrent.m_pParent == &m_oRoot && !m_bShowRoot))
            SetSingleSelected(roCurrent.m_pParent, true);
        break;
    case qSInputKey::KEY_Down:
        // Otherwise climbs until some level has a next sibling: from the last child of "a" the
        // step goes up to "a" and on to its sibling "b".
        if (roCurrent.m_bOpen && bHasChildren)
            SetSingleSelected(roCurrent.m_vpChildren[0], true);
        else
            for (qCUITreeViewItem* p = &roCurrent; p; p = p->m_pParent)
                if (qCUITreeViewItem* const pNext = FindNextSibling(*p, true))
                {
                    SetSingleSelected(pNext, true);
                    // Leaves before the loop reads p->m_pParent, as the callback may have deleted
                    // p.
                    break;
                }
        break;
    case qSInputKey::KEY_Left:
        // The first press closes an open item with children; the next one moves to its parent.
        if (roCurrent.m_bOpen && bHasChildren)
        {
            roCurrent.m_bOpen = false;
            RecalcMinClientSize();
        }
        else if (roCurrent.m_pParent)
            SetSingleSelected(roCurrent.m_pParent, true);
        break;
    case qSInputKey::KEY_Right:
        if (!roCurrent.m_bOpen)
        {
            roCurrent.m_bOpen = true;
            RecalcMinClientSize();
        }
        else if (bHasChildren)
            SetSingleSelected(roCurrent.m_vpChildren[0], true);
        break;
    default:
        break;
    }
}

void qCUITreeView::OnKeyEvent(qCUIKeyEvent& a_roEvent)
{
    // Acts on key releases only and leaves character input alone. The check for an empty selection
    // also protects _OnArrowKey, which reads element 0 unchecked.
    if (a_roEvent.m_bHandled || a_roEvent.m_cChar != 0 || a_roEvent.m_uCodepoint != 0 || !a_roEvent.m_bKeyUp ||
        !IsVisible() || m_vpSelection.GetLength() == 0)
        return;
    switch (a_roEvent.m_eKey)
    {
    case qSInputKey::KEY_Up:
    case qSInputKey::KEY_Down:
    case qSInputKey::KEY_Left:
    case qSInputKey::KEY_Right:
        a_roEvent.m_bStop = true;
        _OnArrowKey(a_roEvent.m_eKey);
        break;
    case qSInputKey::KEY_Multiply:
        a_roEvent.m_bStop = true;
        // Opens each selected item with the recursive flag set; the selection itself isn't changed
        // here.
        for (unsigned int u = 0; u < m_vpSelection.GetLength(); ++u)
            SetItemOpen(*m_vpSelection[u], true, true);
        break;
    default:
        break;
    }
}
