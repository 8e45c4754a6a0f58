// The tree view's items: building and deleting them, opening and closing,
// the selection, lookups, and the three scene-object flags.
#include "Common/Ui/qUITreeView.h"

#include <cstring>

#include "Common/Kernel/qSz.h"
#include "Common/Render/qFont.h"
#include "Common/Ui/qUILayouter.h"
#include "Common/Ui/qUIOpenCloseWindow.h"
#include "Common/Ui/qUIWindowMgr.h"

// Builds and owns a tree of items below the member m_oRoot, and answers position, sibling and tag
// queries by walking it. AddChild allocates the items and _DeleteSubtree frees them, after taking
// them out of the selection and the drop target, which hold plain pointers. Open states leave as a
// list of identifiers through GetOpenItems and come back through SetOpenItems. The three
// scene-object flags share one walk down the tree and one up the parents; these deselect items
// without notifying and report it through their result, so the caller decides whether to call
// NotifySelectionChanged.
qIMPLEMENT_CLASS(qCUITreeView);

// The left side decides what is compared. With a tag on the left only the tags count; without one
// the full names do, even if the right side has a tag. An identifier with neither equals nothing,
// not even itself.
bool qCUITreeViewIdentifier::operator==(qCUITreeViewIdentifier const& a_roOther) const
{
    if (m_uTag != 0)
        return m_uTag == a_roOther.m_uTag;
    if (m_sFullName.GetLength() != 0)
        return m_sFullName == a_roOther.m_sFullName;
    return false;
}

qCUITreeView::qCUITreeView()
{
    m_pOpenArrow = qCTexture::Request(qCUIOpenCloseWindow::GetOpenResourceRef(), qCTexture::RqUi);
    m_pCloseArrow = qCTexture::Request(qCUIOpenCloseWindow::GetCloseResourceRef(), qCTexture::RqUi);
    // The root is a member and not a heap item, so it must not be passed to _DeleteSubtree. Its
    // depth 0 puts the top-level items at depth 1.
    m_oRoot.m_sLabel = "Root";
    m_oRoot.m_uDepth = 0;
    m_oRoot.m_bOpen = true;
    m_pLayouter = &qIUILayouter::Null;
}

qCUITreeView::~qCUITreeView()
{
    // Emptying the selection first leaves _RemoveFromSelection nothing to search for each deleted
    // item.
    m_vpSelection.Clear();
    m_pDropTarget = nullptr;
    for (unsigned int u = 0; u < m_oRoot.m_vpChildren.GetLength(); ++u)
        _DeleteSubtree(*m_oRoot.m_vpChildren[u]);
    m_oRoot.m_vpChildren.Clear();
}

// ---------------------------------------------------------------- building

qCUITreeViewItem* qCUITreeView::AddChild(qCUITreeViewItem& a_roParent, qCTStr<char> const& a_rsText, bool a_bOpen)
{
    qCUITreeViewItem* const p = new qCUITreeViewItem();
    if (a_rsText.GetLength() != 0)
        p->m_sLabel = a_rsText;
    p->m_bOpen = a_bOpen;
    p->m_pParent = &a_roParent;
    p->m_uDepth = a_roParent.m_uDepth + 1;
    a_roParent.m_vpChildren.AddParam(p);
    // Below a closed parent the new item shows no row, so the size need not be computed again.
    if (a_roParent.m_bOpen)
        RecalcMinClientSize();
    return p;
}

namespace qTreeView
{
// Compares labels of direct children only; among equal labels the first one wins.
qCUITreeViewItem* FindChildByText(qCUITreeViewItem const& a_roParent, qCTStr<char> const& a_rsText)
{
    for (unsigned int u = 0; u < a_roParent.m_vpChildren.GetLength(); ++u)
        if (a_roParent.m_vpChildren[u]->m_sLabel == a_rsText)
            return a_roParent.m_vpChildren[u];
    return nullptr;
}
} // namespace qTreeView

// Creates the missing parts of a path separated by slashes and reuses the existing ones. "A/B/C"
// followed by "A/B/D" makes A and B once, with two leaves under B. The icon goes only to folders
// created here; a new leaf starts closed and a new folder open.
qCUITreeViewItem* qCUITreeView::AddSmartChild(qCUITreeViewItem& a_roParent, qCTStr<char> const& a_rsPath,
                                              qCTStr<char> const& a_rsIcon)
{
    char const* const szPath = a_rsPath.m_sz ? a_rsPath.m_sz : "";
    char const* const pSlash = std::strchr(szPath, '/');
    if (!pSlash)
    {
        if (qCUITreeViewItem* const pExisting = qTreeView::FindChildByText(a_roParent, a_rsPath))
            return pExisting;
        return AddChild(a_roParent, a_rsPath, false);
    }
    // Only the part before the first slash is handled at this level; the recursion takes the rest.
    unsigned int const uFolder = static_cast<unsigned int>(pSlash - szPath);
    qCTString<char> sFolder;
    sFolder.AddRange(a_rsPath, 0, uFolder);
    qCTStr<char> const sRest(pSlash + 1);
    qCUITreeViewItem* pFolder = qTreeView::FindChildByText(a_roParent, sFolder);
    if (!pFolder)
    {
        pFolder = AddChild(a_roParent, sFolder, true);
        pFolder->SetIcon(a_rsIcon);
    }
    // A path that ends in a slash names the folder itself: "A/" returns A and adds no child with
    // an empty label.
    return pSlash[1] ? AddSmartChild(*pFolder, sRest, a_rsIcon) : pFolder;
}

void qCUITreeView::_RemoveFromSelection(qCUITreeViewItem const& a_roItem)
{
    // The index stays where it is after a removal, because another entry may have moved into that
    // slot. The scan runs to the end, so duplicates go too.
    for (unsigned int u = 0; u < m_vpSelection.GetLength();)
        if (m_vpSelection[u] == &a_roItem)
            m_vpSelection.Remove(u);
        else
            ++u;
}

// Frees the children before the item. The parent's m_vpChildren is not touched, so the caller has
// to drop its own pointer to the item afterwards, as RemoveChildrenOf does by clearing the list.
void qCUITreeView::_DeleteSubtree(qCUITreeViewItem& a_roItem)
{
    for (unsigned int u = 0; u < a_roItem.m_vpChildren.GetLength(); ++u)
        _DeleteSubtree(*a_roItem.m_vpChildren[u]);
    a_roItem.m_vpChildren.Clear();
    _RemoveFromSelection(a_roItem);
    // A deleted item must not stay the drop target the view draws.
    if (m_pDropTarget == &a_roItem)
        m_pDropTarget = nullptr;
    delete &a_roItem;
}

// The item itself stays. Deleted children leave the selection without a notification.
void qCUITreeView::RemoveChildrenOf(qCUITreeViewItem& a_roItem)
{
    for (unsigned int u = 0; u < a_roItem.m_vpChildren.GetLength(); ++u)
        _DeleteSubtree(*a_roItem.m_vpChildren[u]);
    a_roItem.m_vpChildren.Clear();
    RecalcMinClientSize();
}

// ------------------------------------------------------- opening, closing

void qCUITreeView::SetItemOpen(qCUITreeViewItem& a_roItem, bool a_bOpen, bool a_bRecursive)
{
    if (a_roItem.m_bOpen != a_bOpen)
    {
        a_roItem.m_bOpen = a_bOpen;
        RecalcMinClientSize();
    }
    // The recursion does not depend on whether this item changed, since descendants can differ
    // from it.
    if (a_bRecursive)
        for (unsigned int u = 0; u < a_roItem.m_vpChildren.GetLength(); ++u)
            SetItemOpen(*a_roItem.m_vpChildren[u], a_bOpen, true);
}

// Opens the ancestors only; whether the item itself is open stays as it was.
void qCUITreeView::EnsureVisibe(qCUITreeViewItem& a_roItem)
{
    for (qCUITreeViewItem* p = a_roItem.m_pParent; p; p = p->m_pParent)
        if (!p->m_bOpen)
        {
            p->m_bOpen = true;
            RecalcMinClientSize();
        }
}

void qCUITreeView::EnsureVisibe(qCTVector<qCUITreeViewItem*> const& a_rvItems)
{
    for (unsigned int u = 0; u < a_rvItems.GetLength(); ++u)
        EnsureVisibe(*a_rvItems[u]);
}

void qCUITreeView::_GetOpenItemsRec(qCUITreeViewItem const& a_roItem, qCTVector<qCUITreeViewIdentifier>& a_rvOut) const
{
    // A closed item ends the walk, so open items hidden beneath it are not recorded.
    if (!a_roItem.m_bOpen)
        return;
    qCUITreeViewIdentifier& ro = a_rvOut.AddParam();
    // Tag and full name are both stored, so an item without a tag can still be recognised by its
    // name.
    ro.m_uTag = a_roItem.m_uTag;
    a_roItem.BuildFullName(ro.m_sFullName);
    for (unsigned int u = 0; u < a_roItem.m_vpChildren.GetLength(); ++u)
        _GetOpenItemsRec(*a_roItem.m_vpChildren[u], a_rvOut);
}

void qCUITreeView::GetOpenItems(qCTVector<qCUITreeViewIdentifier>& a_rvOut) const
{
    if (!m_bShowRoot)
        _GetOpenItemsRec(m_oRoot, a_rvOut);
}

void qCUITreeView::_SetOpenItemsRec(qCUITreeViewItem& a_roItem, qCTVector<qCUITreeViewIdentifier> const& a_rvOpen)
{
    // An empty list means that nothing was open, so the whole subtree is closed.
    if (a_rvOpen.GetLength() == 0)
    {
        SetItemOpen(a_roItem, false, true);
        return;
    }
    bool bOpen = true;
    // The root needs no entry in the list; it counts as open.
    if (&a_roItem != &m_oRoot)
    {
        qCUITreeViewIdentifier oProbe;
        oProbe.m_uTag = a_roItem.m_uTag;
        // The last entry decides for the whole list whether full names are needed. If it has a
        // tag, the probe carries the item's tag alone and no name is built.
        if (a_rvOpen[a_rvOpen.GetLength() - 1].m_uTag == 0)
            a_roItem.BuildFullName(oProbe.m_sFullName);
        bOpen = false;
        // The recorded entry stands on the left of the comparison, so its tag or name determines
        // how the probe is matched.
        for (unsigned int u = 0; u < a_rvOpen.GetLength() && !bOpen; ++u)
            bOpen = a_rvOpen[u] == oProbe;
    }
    if (bOpen)
    {
        a_roItem.m_bOpen = true;
        // Children are looked up only below a matched item; without a match the whole subtree is
        // closed.
        for (unsigned int u = 0; u < a_roItem.m_vpChildren.GetLength(); ++u)
            _SetOpenItemsRec(*a_roItem.m_vpChildren[u], a_rvOpen);
    }
    else
        SetItemOpen(a_roItem, false, true);
    RecalcMinClientSize();
}

void qCUITreeView::SetOpenItems(qCTVector<qCUITreeViewIdentifier> const& a_rvOpen)
{
    _SetOpenItemsRec(m_oRoot, a_rvOpen);
    // An empty list has just closed the root as well. It must be open again, because GetItemPos
    // gives no position to children of a closed parent.
    SetItemOpen(m_oRoot, true, false);
}

// --------------------------------------------------------------- selection

void qCUITreeView::NotifySelectionChanged()
{
    qCUIValueEvent oEvent(*this, true);
    OnValueChanged(oEvent);
}

bool qCUITreeView::IsSelected(qCUITreeViewItem const* a_pItem) const
{
    for (unsigned int u = 0; u < m_vpSelection.GetLength(); ++u)
        if (m_vpSelection[u] == a_pItem)
            return true;
    return false;
}

void qCUITreeView::SetSingleSelected(qCUITreeViewItem* a_pItem, bool a_bNotify)
{
    // A hidden root cannot be selected. The return comes before the clearing, so the previous
    // selection stays and nobody is notified.
    if (a_pItem == &m_oRoot && !m_bShowRoot)
        return;
    // A null item passes the check above and simply leaves the selection empty.
    m_vpSelection.Clear();
    if (a_pItem)
        m_vpSelection.AddParam(a_pItem);
    if (a_bNotify)
        NotifySelectionChanged();
}

// Changes the membership of this one item and leaves the other selected items alone.
void qCUITreeView::SetSingleSelectedToggle(qCUITreeViewItem* a_pItem, bool a_bNotify)
{
    if (IsSelected(a_pItem))
        _RemoveFromSelection(*a_pItem);
    else if (a_pItem)
        m_vpSelection.AddParam(a_pItem);
    if (a_bNotify)
        NotifySelectionChanged();
}

void qCUITreeView::ClearSelection(bool a_bNotify)
{
    m_vpSelection.Clear();
    if (a_bNotify)
        NotifySelectionChanged();
}

void qCUITreeView::SetSelection(qCTVector<qCUITreeViewItem*> const& a_rvItems, bool a_bNotify)
{
    // Takes over the list of pointers only; the items remain owned by the tree.
    m_vpSelection = a_rvItems;
    if (a_bNotify)
        NotifySelectionChanged();
}

void qCUITreeView::HilightSelection()
{
    for (unsigned int u = 0; u < m_vpSelection.GetLength(); ++u)
        HighlightItem(*m_vpSelection[u]);
}

void qCUITreeView::HighlightItem(qCUITreeViewItem& a_roItem)
{
    qCInt2 const i2Pos = GetItemPos(a_roItem);
    // c_iNoPos means that some ancestor is closed, so there is no row to highlight.
    if (i2Pos.m_iX == c_iNoPos || !m_pDesktop)
        return;
    m_pDesktop->HighLight(*this, i2Pos,
                          qCInt2(GetWidth() - m_InnerMargin.m_iLeft - m_InnerMargin.m_iRight, GetItemHeight()));
}

// ----------------------------------------------------------------- lookups

int qCUITreeView::GetItemHeight() const
{
    qCFont const* const pFont = GetFont();
    // Without a font, rows are 16 high, which keeps the row positions distinct.
    return pFont ? static_cast<int>(pFont->GetLineHeight()) : 16;
}

bool qCUITreeView::PassFilter(qCUITreeViewItem const& a_roItem) const
{
    if (&a_roItem == &m_oRoot && !m_bShowRoot)
        return false;
    if (a_roItem.m_uDepth > m_uMaxDepth)
        return false;
    // The filter text counts only in flat mode; otherwise the root and depth checks above decide
    // alone.
    if (IsFlatMode())
        return qCTSz<char>(a_roItem.m_sLabel.m_sz).MatchesRequestString(m_sFilter.m_sz);
    return true;
}

qCInt2 qCUITreeView::GetItemPos(qCUITreeViewItem const& a_roItem) const
{
    int const iLine = GetItemHeight();
    qCUITreeViewItem const* const pParent = a_roItem.m_pParent;
    // A hidden root sits one line above the origin, so its first child lands at y 0: with a line
    // height of 16, -16 + 16 * 1 = 0.
    if (!pParent)
        return qCInt2(0, m_bShowRoot ? 0 : -iLine);
    if (!pParent->m_bOpen)
        return qCInt2(c_iNoPos, c_iNoPos);
    qCInt2 const i2Parent = GetItemPos(*pParent);
    if (i2Parent.m_iX == c_iNoPos && i2Parent.m_iY == c_iNoPos)
        return i2Parent;
    // Row 1 steps past the parent's own row. Each sibling above that passes the filter adds its
    // whole visible subtree: if the first child shows 3 rows, the second one lies 4 lines below
    // the parent.
    int iRows = 1;
    for (unsigned int u = 0; u < pParent->m_vpChildren.GetLength() && pParent->m_vpChildren[u] != &a_roItem; ++u)
        if (PassFilter(*pParent->m_vpChildren[u]))
            iRows += static_cast<int>(pParent->m_vpChildren[u]->ComputeVisibleTreeSize());
    return qCInt2(i2Parent.m_iX + m_iIndent, i2Parent.m_iY + iLine * iRows);
}

qCUITreeViewItem* qCUITreeView::FindPreviousSibling(qCUITreeViewItem const& a_roItem, bool a_bFiltered) const
{
    qCUITreeViewItem const* const pParent = a_roItem.m_pParent;
    if (!pParent)
        return nullptr;
    unsigned int const uIndex = FindItemIndexInParent(a_roItem);
    // The test comes before the decrement, so index 2 visits 1 and 0, and index 0 visits nothing.
    for (unsigned int u = uIndex; u-- > 0;)
        if (!a_bFiltered || PassFilter(*pParent->m_vpChildren[u]))
            return pParent->m_vpChildren[u];
    return nullptr;
}

qCUITreeViewItem* qCUITreeView::FindNextSibling(qCUITreeViewItem const& a_roItem, bool a_bFiltered) const
{
    qCUITreeViewItem const* const pParent = a_roItem.m_pParent;
    if (!pParent)
        return nullptr;
    // Starts one past the item itself, so the last child finds no next sibling.
    for (unsigned int u = FindItemIndexInParent(a_roItem) + 1; u < pParent->m_vpChildren.GetLength(); ++u)
        if (!a_bFiltered || PassFilter(*pParent->m_vpChildren[u]))
            return pParent->m_vpChildren[u];
    return nullptr;
}

unsigned int qCUITreeView::FindItemIndexInParent(qCUITreeViewItem const& a_roItem) const
{
    // The root has no parent and therefore no index.
    if (!a_roItem.m_pParent)
        return c_uNotFound;
    for (unsigned int u = 0; u < a_roItem.m_pParent->m_vpChildren.GetLength(); ++u)
        if (a_roItem.m_pParent->m_vpChildren[u] == &a_roItem)
            return u;
    return c_uNotFound;
}

// Depth first, with the start item tested before its children, so the first match in display order
// wins if a tag occurs twice.
qCUITreeViewItem* qCUITreeView::FindItemByTag(qCUITreeViewItem& a_roStart, uint64_t a_uTag) const
{
    if (a_roStart.m_uTag == a_uTag)
        return &a_roStart;
    for (unsigned int u = 0; u < a_roStart.m_vpChildren.GetLength(); ++u)
        if (qCUITreeViewItem* const p = FindItemByTag(*a_roStart.m_vpChildren[u], a_uTag))
            return p;
    return nullptr;
}

// Searches in the same order as FindItemByTag, comparing subjects.
qCUITreeViewItem* qCUITreeView::FindItemBySubject(qCUITreeViewItem& a_roStart, qCSubject const& a_roSubject) const
{
    if (a_roStart.m_oSubject == a_roSubject)
        return &a_roStart;
    for (unsigned int u = 0; u < a_roStart.m_vpChildren.GetLength(); ++u)
        if (qCUITreeViewItem* const p = FindItemBySubject(*a_roStart.m_vpChildren[u], a_roSubject))
            return p;
    return nullptr;
}

void qCUITreeView::SetExtraIcon(unsigned int a_uColumn, unsigned int a_uState,
                                qCTResourcePtr<qCTexture> const& a_roTexture)
{
    // The table holds 3 states of 4 columns and is indexed by state first; a request outside it is
    // ignored.
    if (a_uColumn >= 4 || a_uState >= 3)
        return;
    m_apExtraIcons[a_uState][a_uColumn] = a_roTexture;
}

// ------------------------------------------------------ scene-object flags

namespace qTreeView
{
enum EFlag { Visible, PickAllowed, ImRVisible };

// Returns a reference, so the walks below can read and write whichever flag they were given.
bool& Flag(qCUITreeViewItem& a_roItem, EFlag a_eFlag)
{
    return a_eFlag == Visible ? a_roItem.m_bVisible
                              : a_eFlag == PickAllowed ? a_roItem.m_bPickAllowed : a_roItem.m_bImmediateRenderVisible;
}
} // namespace qTreeView

namespace
{
// Down the subtree, children first; true when an item left the selection.
bool _qTreeViewSetDown(qCUITreeView& a_roView, qCUITreeViewItem& a_roItem, qTreeView::EFlag a_eFlag, bool a_b)
{
    bool& rb = qTreeView::Flag(a_roItem, a_eFlag);
    // An item that already has the value ends the walk here; nothing beneath it is visited.
    if (rb == a_b)
        return false;
    bool bLeft = false;
    // The |= still calls the function for each child after one has returned true; a
    // short-circuiting || would skip the rest.
    for (unsigned int u = 0; u < a_roItem.m_vpChildren.GetLength(); ++u)
        bLeft |= _qTreeViewSetDown(a_roView, *a_roItem.m_vpChildren[u], a_eFlag, a_b);
    rb = a_b;
    // Hiding an item or forbidding its picking deselects it; the ImRVisible flag leaves the
    // selection alone.
    if (!a_b && a_eFlag != qTreeView::ImRVisible && a_roView.IsSelected(&a_roItem))
    {
        // The item was just found selected, so the toggle can only remove it. False suppresses the
        // notification, and the result tells the caller instead.
        a_roView.SetSingleSelectedToggle(&a_roItem, false);
        bLeft = true;
    }
    return bLeft;
}

// Up the parent chain, the parents first.
bool _qTreeViewSetUp(qCUITreeView& a_roView, qCUITreeViewItem& a_roItem, qTreeView::EFlag a_eFlag, bool a_b)
{
    bool& rb = qTreeView::Flag(a_roItem, a_eFlag);
    if (rb == a_b)
        return false;
    // The climb ends at the first ancestor that already has the value, or after the root.
    bool bLeft = a_roItem.m_pParent ? _qTreeViewSetUp(a_roView, *a_roItem.m_pParent, a_eFlag, a_b) : false;
    rb = a_b;
    if (!a_b && a_eFlag != qTreeView::ImRVisible && a_roView.IsSelected(&a_roItem))
    {
        a_roView.SetSingleSelectedToggle(&a_roItem, false);
        bLeft = true;
    }
    return bLeft;
}
} // namespace

bool qCUITreeView::RecursiveSetItemVisible(qCUITreeViewItem& a_roItem, bool a_bVisible)
{
    bool const b = _qTreeViewSetDown(*this, a_roItem, qTreeView::Visible, a_bVisible);
    // A change of visibility is followed by a new size computation; the variants for the other two
    // flags do without it.
    RecalcMinClientSize();
    return b;
}

bool qCUITreeView::InvRecursiveSetItemVisible(qCUITreeViewItem& a_roItem, bool a_bVisible)
{
    bool const b = _qTreeViewSetUp(*this, a_roItem, qTreeView::Visible, a_bVisible);
    RecalcMinClientSize();
    return b;
}

bool qCUITreeView::RecursiveSetItemPickAllowed(qCUITreeViewItem& a_roItem, bool a_bAllowed)
{
    return _qTreeViewSetDown(*this, a_roItem, qTreeView::PickAllowed, a_bAllowed);
}

bool qCUITreeView::InvRecursiveSetItemPickAllowed(qCUITreeViewItem& a_roItem, bool a_bAllowed)
{
    return _qTreeViewSetUp(*this, a_roItem, qTreeView::PickAllowed, a_bAllowed);
}

void qCUITreeView::RecursiveSetItemImRVisible(qCUITreeViewItem& a_roItem, bool a_bVisible)
{
    // The result is dropped because this flag never deselects an item, so it would be false.
    _qTreeViewSetDown(*this, a_roItem, qTreeView::ImRVisible, a_bVisible);
}

void qCUITreeView::InvRecursiveSetItemImRVisible(qCUITreeViewItem& a_roItem, bool a_bVisible)
{
    _qTreeViewSetUp(*this, a_roItem, qTreeView::ImRVisible, a_bVisible);
}

namespace
{
void _qTreeViewDropHiddenLeaves(qCUITreeView& a_roView, qCUITreeViewItem& a_roItem)
{
    for (unsigned int u = 0; u < a_roItem.m_vpChildren.GetLength(); ++u)
    {
        qCUITreeViewItem& roChild = *a_roItem.m_vpChildren[u];
        // Only items without children are tested; a selected item with children stays selected
        // whatever its flags are. The loop runs over the tree and not over the selection, so
        // removing entries does not disturb it.
        if (roChild.m_vpChildren.GetLength() == 0)
        {
            if ((!roChild.m_bVisible || !roChild.m_bPickAllowed) && a_roView.IsSelected(&roChild))
                a_roView.SetSingleSelectedToggle(&roChild, false);
        }
        else
            _qTreeViewDropHiddenLeaves(a_roView, roChild);
    }
}

void _qTreeViewFlagsFromChildren(qCUITreeViewItem& a_roItem)
{
    unsigned int const uCount = a_roItem.m_vpChildren.GetLength();
    // An item without children keeps its own flags; they are the input for the levels above.
    if (uCount == 0)
        return;
    // The children are brought up to date first, because the flags below are derived from theirs.
    for (unsigned int u = 0; u < uCount; ++u)
        _qTreeViewFlagsFromChildren(*a_roItem.m_vpChildren[u]);
    for (qTreeView::EFlag eFlag : {qTreeView::Visible, qTreeView::PickAllowed, qTreeView::ImRVisible})
    {
        bool const bFirst = qTreeView::Flag(*a_roItem.m_vpChildren[0], eFlag);
        bool bSame = true;
        for (unsigned int u = 1; u < uCount && bSame; ++u)
            bSame = qTreeView::Flag(*a_roItem.m_vpChildren[u], eFlag) == bFirst;
        // Children that agree pass on their value, mixed ones give true: false and false make
        // false, true and false make true.
        qTreeView::Flag(a_roItem, eFlag) = bSame ? bFirst : true;
    }
}
} // namespace

void qCUITreeView::RecursiveUpdateGameObjectsFromTreeViewState()
{
    _qTreeViewDropHiddenLeaves(*this, m_oRoot);
    // The removals above are silent, so one notification covers them all; it is sent even if
    // nothing was dropped.
    NotifySelectionChanged();
}

void qCUITreeView::RecursiveUpdateTreeViewStateFromGameObjects()
{
    // Starting at the root derives the flags for every level, including the root's own when it has
    // children.
    _qTreeViewFlagsFromChildren(m_oRoot);
}
