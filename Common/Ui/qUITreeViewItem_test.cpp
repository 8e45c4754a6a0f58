// The tree view item's sizes, paths and sorting.
#include "Common/Ui/qUITreeViewItem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
// Items owned here, as the view would own them.
struct qSTreeFixture
{
    // Holding the items by pointer keeps the references Add returns valid when the vector grows.
    std::vector<std::unique_ptr<qCUITreeViewItem>> m_vItems;
    // Links both ways, since the counts and the sort go down the children and the full name goes
    // up the parents. A null parent makes a root.
    qCUITreeViewItem& Add(qCUITreeViewItem* a_pParent, char const* a_szName)
    {
        m_vItems.push_back(std::make_unique<qCUITreeViewItem>());
        qCUITreeViewItem& r = *m_vItems.back();
        r.m_sLabel = a_szName;
        r.m_pParent = a_pParent;
        if (a_pParent)
            a_pParent->m_vpChildren.AddParam(&r);
        return r;
    }
    static std::string Names(qCUITreeViewItem const& a_ro)
    {
        std::string s;
        for (unsigned int i = 0; i < a_ro.m_vpChildren.GetLength(); ++i)
            s += std::string(a_ro.m_vpChildren[i]->m_sLabel.m_sz) + " ";
        return s;
    }
};
} // namespace

TEST(qCUITreeViewItem, ClosedItemsTakeOneRowButCountTheirSubtree)
{
    qSTreeFixture o;
    qCUITreeViewItem& rRoot = o.Add(nullptr, "root");
    qCUITreeViewItem& rA = o.Add(&rRoot, "a");
    o.Add(&rA, "a1");
    o.Add(&rA, "a2");
    o.Add(&rRoot, "b");
    EXPECT_EQ(5u, rRoot.ComputeTreeSize());
    EXPECT_EQ(5u, rRoot.ComputeVisibleTreeSize());
    rA.m_bOpen = false;
    // The root, the closed "a" and "b" make 3; "a1" and "a2" drop out.
    EXPECT_EQ(3u, rRoot.ComputeVisibleTreeSize());
    EXPECT_EQ(1u, rA.ComputeVisibleTreeSize());
    EXPECT_EQ(3u, rA.ComputeTreeSize());
    // "a" is still closed here, which the full count of 5 must ignore as well.
    rRoot.m_bOpen = false;
    EXPECT_EQ(1u, rRoot.ComputeVisibleTreeSize());
    EXPECT_EQ(5u, rRoot.ComputeTreeSize());
}

TEST(qCUITreeViewItem, FullNamesRunFromTheRoot)
{
    qSTreeFixture o;
    qCUITreeViewItem& rA = o.Add(nullptr, "a");
    qCUITreeViewItem& rB = o.Add(&rA, "b");
    qCUITreeViewItem& rC = o.Add(&rB, "c");
    qCTString<char> s;
    rA.BuildFullName(s);
    EXPECT_STREQ("a", s.m_sz);
    // The string still holds "a" from the call before, so this also shows that the old content is
    // replaced, not extended.
    rC.BuildFullName(s);
    EXPECT_STREQ("a/b/c", s.m_sz);
}

TEST(qCUITreeViewItem, SortingIsByteWiseAndOptionallyDeep)
{
    qSTreeFixture o;
    qCUITreeViewItem& rRoot = o.Add(nullptr, "root");
    qCUITreeViewItem& rLower = o.Add(&rRoot, "beta");
    o.Add(&rRoot, "Beta");
    o.Add(&rRoot, "alpha");
    o.Add(&rLower, "z");
    o.Add(&rLower, "y");
    // Only the root's own children move; "beta" keeps its "z y" order until the deep sort below.
    // rLower still names "beta" afterwards, because sorting swaps pointers and not items.
    rRoot.SortChildren(false);
    EXPECT_EQ("Beta alpha beta ", qSTreeFixture::Names(rRoot));   // upper case first
    EXPECT_EQ("z y ", qSTreeFixture::Names(rLower));
    rRoot.SortChildren(true);
    EXPECT_EQ("y z ", qSTreeFixture::Names(rLower));
}

TEST(qCUITreeViewItem, CopiesShareTheChildrenPointers)
{
    qSTreeFixture o;
    qCUITreeViewItem& rRoot = o.Add(nullptr, "root");
    qCUITreeViewItem& rChild = o.Add(&rRoot, "c");
    rRoot.m_bOpen = false;
    rRoot.m_auValues[3] = 7;
    // The copy holds the same child pointer, and the child's m_pParent still names rRoot. The
    // fixture stays the only owner, so the copy's end deletes nothing below it.
    qCUITreeViewItem const oCopy(rRoot);
    ASSERT_EQ(1u, oCopy.m_vpChildren.GetLength());
    EXPECT_EQ(&rChild, oCopy.m_vpChildren[0]);
    EXPECT_FALSE(oCopy.m_bOpen);
    EXPECT_EQ(7u, oCopy.m_auValues[3]);
    EXPECT_STREQ("root", oCopy.m_sLabel.m_sz);
}

TEST(qCUITreeViewItem, CopiesTakeTheSubjectButNotItsObservers)
{
    // Declared outside the block so that it outlives the item it is linked to; the last check
    // needs that.
    qCRecSubject oObserver;
    {
        qCUITreeViewItem oItem;
        oItem.m_oSubject.m_uIndex = 5;
        oItem.m_oSubject.m_uElementIndex = 2;
        // Linked before the copies are made, so both have an observer they could wrongly take
        // over.
        oItem.m_oSubject.AddChild(oObserver);
        qCUITreeViewItem oCopy(oItem);
        EXPECT_EQ(5u, oCopy.m_oSubject.m_uIndex);
        EXPECT_EQ(2u, oCopy.m_oSubject.m_uElementIndex);
        EXPECT_TRUE(oCopy.m_oSubject.m_oChildren.IsEmpty());
        // Built first and assigned afterwards, so operator= is tested apart from the copy
        // constructor.
        qCUITreeViewItem oAssigned;
        oAssigned = oItem;
        EXPECT_EQ(5u, oAssigned.m_oSubject.m_uIndex);
        EXPECT_TRUE(oAssigned.m_oSubject.m_oChildren.IsEmpty());
        // Neither the copy nor the assignment moved the observer away from the original.
        EXPECT_EQ(&oItem.m_oSubject, oObserver.GetParent());
    }
    // The item went with an observer still linked: detached, not dangling.
    EXPECT_EQ(nullptr, oObserver.GetParent());
}
