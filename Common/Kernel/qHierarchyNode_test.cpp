/*
 * Builds small trees of one-letter nodes on the stack and checks them by spelling out names. One
 * helper reads a parent's children in list order, and a visitor bound to the walk's callable
 * records each node it is shown, so one expected string pins both which nodes were reached and in
 * what order. The tests cover linking and detaching, the three walk answers, and a node destroyed
 * while still linked.
 */
#include "Common/Kernel/qHierarchyNode.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct qCItem : qCTHierarchyNode<qCItem>
{
    explicit qCItem(char a_cName) : m_cName(a_cName) {}
    char m_cName;
};

std::string Children(const qCItem& a_rParent)
{
    std::string s;
    for (qCItem* p = a_rParent.m_oChildren.GetFirst(); !a_rParent.m_oChildren.IsEnd(p); p = p->GetNext())
        s += p->m_cName;
    return s;
}

// Records the visited names; answers a chosen value at chosen nodes.
struct qCVisitor
{
    qRecursiveIteration::EType Visit(qCItem& a_rItem)
    {
        m_sVisited += a_rItem.m_cName;
        if (a_rItem.m_cName == m_cAt)
            return m_eAnswer;
        return qRecursiveIteration::GoOn;
    }
    std::string m_sVisited;
    // 0 matches none of the names used here, so a visitor left at its defaults goes on everywhere.
    char m_cAt = 0;
    qRecursiveIteration::EType m_eAnswer = qRecursiveIteration::GoOn;
};
} // namespace

TEST(qCTHierarchyNode, ChildrenGoInFrontAndRemovalDetaches)
{
    qCItem oRoot('r'), a('a'), b('b'), c('c');
    oRoot.AddChild(a);
    oRoot.AddChild(b);
    oRoot.AddChild(c);
    EXPECT_EQ(Children(oRoot), "cba");
    EXPECT_EQ(b.GetParent(), &oRoot);
    oRoot.RemoveChild(b);
    EXPECT_EQ(Children(oRoot), "ca");
    EXPECT_EQ(b.GetParent(), nullptr);
    EXPECT_FALSE(b.IsLinked());
    oRoot.RemoveAllChildren();
    EXPECT_EQ(Children(oRoot), "");
    EXPECT_EQ(a.GetParent(), nullptr);
    EXPECT_EQ(c.m_pNext, nullptr);
}

// Tree: r(x(x1, x2), y(y1), z); children listed in the order they sit.
TEST(qCTHierarchyNode, IterateVisitsPreOrderAndHonoursSkipAndStop)
{
    qCItem r('r'), x('x'), x1('1'), x2('2'), y('y'), y1('3'), z('z');
    // AddChild links at the front, so siblings are added last first: z, y, x sit as x, y, z.
    r.AddChild(z);
    r.AddChild(y);
    r.AddChild(x);
    x.AddChild(x2);
    x.AddChild(x1);
    y.AddChild(y1);

    struct
    {
        char m_cAt;
        qRecursiveIteration::EType m_eAnswer;
        const char* m_szVisited;
        qRecursiveIteration::EType m_eResult;
    } const aCases[] = {
        {0, qRecursiveIteration::GoOn, "rx12y3z", qRecursiveIteration::GoOn},
        {'x', qRecursiveIteration::SkipChildren, "rxy3z", qRecursiveIteration::GoOn},
        {'r', qRecursiveIteration::SkipChildren, "r", qRecursiveIteration::GoOn},
        {'1', qRecursiveIteration::Stop, "rx1", qRecursiveIteration::Stop},
        {'3', qRecursiveIteration::Stop, "rx12y3", qRecursiveIteration::Stop},
        {'x', qRecursiveIteration::EType(7), "rx12y3z", qRecursiveIteration::GoOn}, // other answers go on
    };
    for (const auto& c : aCases)
    {
        qCVisitor oVisitor;
        oVisitor.m_cAt = c.m_cAt;
        oVisitor.m_eAnswer = c.m_eAnswer;
        // Stop has to climb through each level: at '3' the loop of y returns it, then the loop of
        // r, so z is not visited.
        const auto eResult = r._Iterate(qCItem::tIterateCall(&oVisitor, &qCVisitor::Visit));
        EXPECT_EQ(oVisitor.m_sVisited, c.m_szVisited) << c.m_cAt;
        EXPECT_EQ(eResult, c.m_eResult) << c.m_cAt;
    }
    x.RemoveAllChildren();
    y.RemoveAllChildren();
    r.RemoveAllChildren();
}

TEST(qCTHierarchyNode, DestroyingALinkedNodeLeavesNoDeadLinks)
{
    qCItem oRoot('r'), oChild('c');
    {
        // Dies at the inner brace with both a parent and a child, so its destructor must clear
        // oChild's parent and also leave oRoot's list.
        qCItem oMiddle('m');
        oRoot.AddChild(oMiddle);
        oMiddle.AddChild(oChild);
    }
    EXPECT_EQ(Children(oRoot), "");
    EXPECT_EQ(oChild.GetParent(), nullptr);
    EXPECT_FALSE(oChild.IsLinked());
}
