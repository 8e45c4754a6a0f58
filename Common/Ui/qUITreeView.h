// qCUITreeView: the tool widget showing a hierarchy of qCUITreeViewItem rows,
// one text line each, indented by depth, with open/close arrows, up to four
// columns of state icons, a selection, a text filter and a depth limit. It
// reports its rows' height as its minimum client size and leaves scrolling
// to an enclosing scroll window. The view owns every item below its root.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Render/qTexture.h"
#include "Common/Ui/qUITreeViewItem.h"
#include "Common/Ui/qUIWindow.h"

struct qCUITreeViewItemZone
{
    // 0 the arrow (left of the item's origin), 1 to 4 the extra-icon columns, 5 the text.
    enum Type : unsigned int { Arrow = 0, Icon0 = 1, Icon1 = 2, Icon2 = 3, Icon3 = 4, Text = 5 };
};

class qCTvIconClicEvent : public qCUIEvent
{
public:
    qCTvIconClicEvent(qCUIWindow& a_roWindow, qCUITreeViewItem* a_pItem, unsigned int a_uColumn)
        : qCUIEvent(a_roWindow), m_pItem(a_pItem), m_uColumn(a_uColumn)
    {
    }
    qCUITreeViewItem* m_pItem;
    unsigned int m_uColumn;                                // 0 to 3
};

// Names an open item across rebuilds: by tag when it has one, else by full name.
class qCUITreeViewIdentifier
{
public:
    bool operator==(qCUITreeViewIdentifier const& a_roOther) const;   // asymmetric: this side decides

    uint64_t m_uTag = 0;
    qCTString<char> m_sFullName;                           // "Root/child/item"
};

class qCUITreeView : public qCUIWindow
{
    qDECLARE_CLASS(qCUITreeView, qCUIWindow, 21225856)

public:
    static constexpr unsigned int c_uNotFound = 0xFFFFFFFFu;
    static constexpr int c_iNoPos = 2147483647;

    qCUITreeView();                                        // arrows requested, root "Root", null layouter
    ~qCUITreeView() override;                              // deletes every item below the root
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnKeyEvent(qCUIKeyEvent& a_roEvent) override;
    void RecalcMinClientSize() override;
    void OnMouseOver(qCInt2 const& a_roPos, qCUIMouseBtnStatus const& a_roStatus) override;
    void OnSizeChanged(qCIntRect const& a_roPrevious) override { qCUIWindow::OnSizeChanged(a_roPrevious); }
    void Draw(qCUiDrawer& a_roDrawer) override;

    // Building (qUITreeView.cpp).
    qCUITreeViewItem* Add(qCTStr<char> const& a_rsText, bool a_bOpen) { return AddChild(m_oRoot, a_rsText, a_bOpen); }
    qCUITreeViewItem* AddChild(qCUITreeViewItem& a_roParent, qCTStr<char> const& a_rsText, bool a_bOpen);
    qCUITreeViewItem* AddSmart(qCTStr<char> const& a_rsPath, qCTStr<char> const& a_rsIcon)
    {
        return AddSmartChild(m_oRoot, a_rsPath, a_rsIcon);
    }
    // "a/b/c": missing levels only; "a/b/" answers the folder "b".
    qCUITreeViewItem* AddSmartChild(qCUITreeViewItem& a_roParent, qCTStr<char> const& a_rsPath,
                                    qCTStr<char> const& a_rsIcon);
    void RemoveChildrenOf(qCUITreeViewItem& a_roItem);
    void RemoveAllItems() { RemoveChildrenOf(m_oRoot); }

    void SetItemOpen(qCUITreeViewItem& a_roItem, bool a_bOpen, bool a_bRecursive);
    void EnsureVisibe(qCUITreeViewItem& a_roItem);
    void EnsureVisibe(qCTVector<qCUITreeViewItem*> const& a_rvItems);
    void GetOpenItems(qCTVector<qCUITreeViewIdentifier>& a_rvOut) const;
    void SetOpenItems(qCTVector<qCUITreeViewIdentifier> const& a_rvOpen);

    // Selection; a notify sends a validated value event through OnValueChanged.
    void SetSingleSelected(qCUITreeViewItem* a_pItem, bool a_bNotify);
    void SetSingleSelectedToggle(qCUITreeViewItem* a_pItem, bool a_bNotify);
    void ClearSelection(bool a_bNotify);
    void SetSelection(qCTVector<qCUITreeViewItem*> const& a_rvItems, bool a_bNotify);
    bool IsSelected(qCUITreeViewItem const* a_pItem) const;
    void HilightSelection();
    void HighlightItem(qCUITreeViewItem& a_roItem);
    void NotifySelectionChanged();

    // Lookups.
    int GetItemHeight() const;
    qCInt2 GetItemPos(qCUITreeViewItem const& a_roItem) const;   // (c_iNoPos, c_iNoPos) without a row
    qCUITreeViewItem* FindItemAt(qCInt2 const& a_roPoint, qCUITreeViewItemZone::Type* a_peZone) const;
    qCUITreeViewItem* FindPreviousSibling(qCUITreeViewItem const& a_roItem, bool a_bFiltered) const;
    qCUITreeViewItem* FindNextSibling(qCUITreeViewItem const& a_roItem, bool a_bFiltered) const;
    unsigned int FindItemIndexInParent(qCUITreeViewItem const& a_roItem) const;
    qCUITreeViewItem* FindItemByTag(qCUITreeViewItem& a_roStart, uint64_t a_uTag) const;
    qCUITreeViewItem* FindItemBySubject(qCUITreeViewItem& a_roStart, qCSubject const& a_roSubject) const;
    bool PassFilter(qCUITreeViewItem const& a_roItem) const;
    bool IsFlatMode() const { return m_sFilter.GetLength() != 0; }
    void SetExtraIcon(unsigned int a_uColumn, unsigned int a_uState, qCTResourcePtr<qCTexture> const& a_roTexture);

    // The scene-object states, down the subtree or up the parent chain;
    // true when an item left the selection.
    bool RecursiveSetItemVisible(qCUITreeViewItem& a_roItem, bool a_bVisible);
    bool InvRecursiveSetItemVisible(qCUITreeViewItem& a_roItem, bool a_bVisible);
    bool RecursiveSetItemPickAllowed(qCUITreeViewItem& a_roItem, bool a_bAllowed);
    bool InvRecursiveSetItemPickAllowed(qCUITreeViewItem& a_roItem, bool a_bAllowed);
    void RecursiveSetItemImRVisible(qCUITreeViewItem& a_roItem, bool a_bVisible);
    void InvRecursiveSetItemImRVisible(qCUITreeViewItem& a_roItem, bool a_bVisible);
    void RecursiveUpdateGameObjectsFromTreeViewState();
    void RecursiveUpdateTreeViewStateFromGameObjects();

    qCTCall1<qCTvIconClicEvent&> m_OnIconClick;
    qCTCall1<qCUIEvent&> m_OnRightClick;
    qCTString<char> m_sFilter;
    unsigned int m_uMaxDepth = 0xFFFFFFFFu;
    qCTResourcePtr<qCTexture> m_pOpenArrow;                // drawn on closed items
    qCTResourcePtr<qCTexture> m_pCloseArrow;               // drawn on open items; also the icon size
    qCUITreeViewItem m_oRoot;
    qCTVector<qCUITreeViewItem*> m_vpSelection;            // in selection order
    int m_iIndent = 15;
    bool m_bDrawBackground = true;
    bool m_bShowRoot = false;
    bool m_bShowIcons = true;
    bool m_bMultiSelection = true;
    qCUITreeViewItem* m_pDropTarget = nullptr;             // set and cleared by whoever handles the drag
    int m_iDropPosition = 0;                               // 0 before, 1 after, else into
    qCTResourcePtr<qCTexture> m_apExtraIcons[3][4];        // [state][column]; a column exists with state 0 set
    int m_aiZoneBounds[6] = {-1, -1, -1, -1, -1, -1};
    bool m_bPendingRelease = false;

private:
    void _DeleteSubtree(qCUITreeViewItem& a_roItem);
    void _RemoveFromSelection(qCUITreeViewItem const& a_roItem);
    void _SetOpenItemsRec(qCUITreeViewItem& a_roItem, qCTVector<qCUITreeViewIdentifier> const& a_rvOpen);
    void _GetOpenItemsRec(qCUITreeViewItem const& a_roItem, qCTVector<qCUITreeViewIdentifier>& a_rvOut) const;
    qCUITreeViewItem* _FindItemAtRec(qCUITreeViewItem& a_roItem, qCInt2 const& a_roPoint, int a_iX, int& a_riY,
                                     qCUITreeViewItemZone::Type* a_peZone) const;
    void _DrawItem(qCUiDrawer& a_roDrawer, qCUITreeViewItem& a_roItem, int a_iX, int& a_riY);
    void _SelectRange(qCUITreeViewItem& a_roClicked);
    void _OnArrowKey(qSInputKey::EType a_eKey);
};
