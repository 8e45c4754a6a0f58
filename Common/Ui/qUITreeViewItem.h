// qCUITreeViewItem: one node of a tool tree view: an item with its parent,
// children (owned by the view, not by the item), open and visibility flags,
// four per-item values, and the walks the view needs (sizes, path, sorting).
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Reflection/qSubject.h"
#include "Common/Ui/qUIItem.h"

class qCUITreeViewItem : public qCUIItem
{
public:
    qCUITreeViewItem() = default;
    // Copies the item, the parent and child pointers (not the children), the
    // flags, the values and the subject (not the subjects linked to it).
    qCUITreeViewItem(qCUITreeViewItem const& a_ro) = default;
    qCUITreeViewItem& operator=(qCUITreeViewItem const& a_ro) = default;

    unsigned int ComputeTreeSize() const;                  // the items of the subtree, this one included
    unsigned int ComputeVisibleTreeSize() const;           // the rows it takes: 1 when closed
    void BuildFullName(qCTString<char>& a_rsOut) const;    // "root/child/this"
    void SortChildren(bool a_bRecursive);                  // byte-wise by name; not stable

    bool m_bOpen = true;
    bool m_bVisible = true;                                // set recursively by the view
    bool m_bPickAllowed = true;
    bool m_bImmediateRenderVisible = false;
    uint32_t m_uDepth = 0;                                 // the root's 0, each child one more
    qCUITreeViewItem* m_pParent = nullptr;                 // null for a root
    qCTVector<qCUITreeViewItem*> m_vpChildren;             // in display order
    uint32_t m_auValues[4] = {0, 0, 0, 0};
    // What the item shows. Observers link their record subjects below it and
    // must unlink them before the item goes; one left behind is detached, so
    // it never keeps the dead item's address as its parent.
    qCRecSubject m_oSubject;
};
