// The tree view item's walks.
#include "Common/Ui/qUITreeViewItem.h"

#include <algorithm>
#include <cstring>

// Walks raw pointers in both directions. The two counts and the sort recurse down m_vpChildren,
// while the full name climbs m_pParent until it is null. Both links must therefore agree, and a
// null child would crash a walk.
unsigned int qCUITreeViewItem::ComputeTreeSize() const
{
    unsigned int u = 1;
    for (unsigned int i = 0; i < m_vpChildren.GetLength(); ++i)
        u += m_vpChildren[i]->ComputeTreeSize();
    return u;
}

unsigned int qCUITreeViewItem::ComputeVisibleTreeSize() const
{
    if (!m_bOpen)
        return 1;
    unsigned int u = 1;
    for (unsigned int i = 0; i < m_vpChildren.GetLength(); ++i)
        u += m_vpChildren[i]->ComputeVisibleTreeSize();
    return u;
}

void qCUITreeViewItem::BuildFullName(qCTString<char>& a_rsOut) const
{
    // The name grows from the right: for "c" under "b" under "a" it goes "c", "b/c", "a/b/c".
    a_rsOut = m_sLabel;
    for (qCUITreeViewItem const* p = m_pParent; p; p = p->m_pParent)
    {
        qCTString<char> s(p->m_sLabel);
        s += "/";
        s._AddStr(a_rsOut);
        a_rsOut = s;
    }
}

void qCUITreeViewItem::SortChildren(bool a_bRecursive)
{
    unsigned int const uCount = m_vpChildren.GetLength();
    if (uCount > 1)
    {
        // Taking the address of element 0 needs a non-empty vector. The sort moves pointers only,
        // so the items keep their addresses.
        qCUITreeViewItem** const pFirst = &m_vpChildren[0];
        std::sort(pFirst, pFirst + uCount, [](qCUITreeViewItem const* a, qCUITreeViewItem const* b) {
            return std::strcmp(a->m_sLabel.m_sz, b->m_sLabel.m_sz) < 0;
        });
    }
    if (a_bRecursive)
        for (unsigned int i = 0; i < uCount; ++i)
            m_vpChildren[i]->SortChildren(true);
}
