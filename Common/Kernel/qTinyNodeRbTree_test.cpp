/*
 * Checks the red-black tree against a plain list of expected keys. InsertByKey supplies the
 * ordering that the tree itself does not know, and ExpectValidTree then verifies colours, parent
 * links, black heights, node count and both walking directions. The small tests pin down the
 * sentinel, the end marker and the null links at the edges, while the random test mixes inserts
 * and removals and finally empties the tree. Nodes are owned by the tests and must be unlinked
 * before they are destroyed if the tree is used again.
 */
#include "Common/Kernel/qTinyNodeRbTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace
{
using qCNode = qCTinyNodeRbTreeNodeBase;

struct qCKeyNode : qCNode
{
    unsigned int m_uKey = 0;
};

unsigned int Key(qCNode* a_p)
{
    return static_cast<qCKeyNode*>(a_p)->m_uKey;
}

// The user's search: to the left when the new key is smaller.
void InsertByKey(qCTinyNodeRbTreeBase& a_oTree, qCKeyNode& a_oNode)
{
    // In an empty tree the root is the sentinel, so the loop does not run and this place, with the
    // tree as parent, is handed over as it stands.
    qCTinyNodeRbTreeBase::_qCInsertionBase oPlace{&a_oTree, false};
    for (qCNode* p = a_oTree._GetRoot(); p->_IsReal();)
    {
        oPlace.m_pParent = p;
        // Equal keys go to the right, so a duplicate ends up behind those already present.
        oPlace.m_bAsLeft = a_oNode.m_uKey < Key(p);
        p = oPlace.m_bAsLeft ? p->m_pLeft : p->m_pRight;
    }
    a_oTree._Insert(&a_oNode, oPlace);
}

// Black height of the subtree, or -1 when a rule is broken below it.
int CheckSubtree(const qCTinyNodeRbTreeBase& a_oTree, qCNode* a_p, qCNode* a_pParent)
{
    // An empty link must lead to this very tree's sentinel, which counts as one black node.
    if (!a_p->_IsReal())
        return a_p == &a_oTree ? 1 : -1;
    if (a_p->m_pParent != a_pParent)
        return -1;
    if (a_p->m_u8Color == qCNode::c_u8Red &&
        (a_p->m_pLeft->m_u8Color == qCNode::c_u8Red || a_p->m_pRight->m_u8Color == qCNode::c_u8Red))
        return -1;
    const int iLeft = CheckSubtree(a_oTree, a_p->m_pLeft, a_p);
    const int iRight = CheckSubtree(a_oTree, a_p->m_pRight, a_p);
    if (iLeft < 0 || iLeft != iRight)
        return -1;
    // A lone black root has height 1 on both sides and returns 2; a red node passes its children's
    // height on unchanged.
    return iLeft + (a_p->m_u8Color == qCNode::c_u8Black ? 1 : 0);
}

// Every rule of the tree, and its in-order keys against the expected multiset.
void ExpectValidTree(const qCTinyNodeRbTreeBase& a_oTree, std::vector<unsigned int> a_vKeys)
{
    std::sort(a_vKeys.begin(), a_vKeys.end());
    ASSERT_EQ(a_oTree.m_u8Color, qCNode::c_u8Black);
    ASSERT_NE(a_oTree.m_u8Nil, 0);
    if (a_vKeys.empty())
    {
        ASSERT_TRUE(a_oTree.IsEmpty());
        ASSERT_EQ(a_oTree._GetFirst(), &a_oTree);
        ASSERT_EQ(a_oTree._GetLast(), &a_oTree);
        return;
    }
    qCNode* pRoot = a_oTree._GetRoot();
    ASSERT_EQ(pRoot->m_u8Color, qCNode::c_u8Black);
    // The root's parent must be the tree object itself. The cast only allows the address to be
    // compared.
    ASSERT_GT(CheckSubtree(a_oTree, pRoot, const_cast<qCTinyNodeRbTreeBase*>(&a_oTree)), 0);
    ASSERT_EQ(pRoot->_CountNodes(), a_vKeys.size());

    std::vector<unsigned int> vForward;
    qCNode* pPrev = nullptr;
    for (qCNode* p = a_oTree._GetFirst(); p != qCTinyNodeRbTreeBase::_EndMarker(); p = a_oTree._GetNext(p))
    {
        // Stops the walk if damaged links form a cycle, which would otherwise never reach the end
        // marker.
        ASSERT_LE(vForward.size(), a_vKeys.size());
        vForward.push_back(Key(p));
        pPrev = p;
    }
    ASSERT_EQ(vForward, a_vKeys);
    // pPrev is the last node visited, so the walk and the stored last node must agree.
    ASSERT_EQ(pPrev, a_oTree._GetLast());

    std::vector<unsigned int> vBackward;
    for (qCNode* p = a_oTree._GetLast(); p; p = a_oTree._GetPrev(p))
    {
        ASSERT_LE(vBackward.size(), a_vKeys.size());
        vBackward.push_back(Key(p));
    }
    std::reverse(vBackward.begin(), vBackward.end());
    ASSERT_EQ(vBackward, a_vKeys);
}
} // namespace

TEST(qCTinyNodeRbTreeBase, SingleNodeIsRootFirstLastAndBlack)
{
    qCTinyNodeRbTreeBase oTree;
    EXPECT_TRUE(oTree.IsEmpty());
    qCKeyNode oNode;
    InsertByKey(oTree, oNode);
    EXPECT_EQ(oTree._GetRoot(), &oNode);
    EXPECT_EQ(oTree._GetFirst(), &oNode);
    EXPECT_EQ(oTree._GetLast(), &oNode);
    EXPECT_EQ(oNode.m_u8Color, qCNode::c_u8Black);
    EXPECT_EQ(oNode.m_pLeft, &oTree);
    EXPECT_EQ(oNode.m_pRight, &oTree);
    EXPECT_EQ(oNode.m_pParent, &oTree);
    EXPECT_EQ(oTree._GetNext(&oNode), qCTinyNodeRbTreeBase::_EndMarker());
    EXPECT_EQ(oTree._GetPrev(&oNode), nullptr);
    // The node's own functions answer with the sentinel, unlike those of the tree just above,
    // which give the end marker and null.
    EXPECT_EQ(oNode._GetNext(), &oTree);
    EXPECT_EQ(oNode._GetPrev(), &oTree);

    oTree._Remove(&oNode);
    EXPECT_TRUE(oTree.IsEmpty());
    EXPECT_EQ(oTree._GetFirst(), &oTree);
    EXPECT_EQ(oTree._GetLast(), &oTree);
    EXPECT_EQ(oNode.m_pLeft, nullptr);
    EXPECT_EQ(oNode.m_pRight, nullptr);
    EXPECT_EQ(oNode.m_pParent, nullptr);
}

TEST(qCTinyNodeRbTreeBase, NeighboursAtTheEndsOfASmallTree)
{
    qCTinyNodeRbTreeBase oTree;
    qCKeyNode aNodes[5];
    for (unsigned int i = 0; i < 5; ++i)
    {
        aNodes[i].m_uKey = (i * 3) % 5; // 0 3 1 4 2
        InsertByKey(oTree, aNodes[i]);
    }
    ExpectValidTree(oTree, {0, 1, 2, 3, 4});
    EXPECT_EQ(Key(oTree._GetFirst()), 0u);
    EXPECT_EQ(Key(oTree._GetLast()), 4u);
    EXPECT_EQ(oTree._GetLast()->_GetNext(), &oTree);
    EXPECT_EQ(oTree._GetFirst()->_GetPrev(), &oTree);
    for (qCKeyNode& oNode : aNodes)
        oTree._Remove(&oNode);
    EXPECT_TRUE(oTree.IsEmpty());
}

// Randomised inserts and removals (fixed seed) keep every red-black rule.
TEST(qCTinyNodeRbTreeBase, InvariantsHoldAfterRandomInsertsAndRemovals)
{
    // The fixed seed repeats the same sequence in each run, so a reported step can be reproduced.
    std::mt19937 oRandom(20240613u);
    qCTinyNodeRbTreeBase oTree;
    std::vector<std::unique_ptr<qCKeyNode>> vNodes;
    std::vector<unsigned int> vKeys;

    for (int iStep = 0; iStep < 3000; ++iStep)
    {
        // Inserts prevail in the first half (65 in 100), so the tree grows; removals prevail in
        // the second (40 in 100). An empty tree forces an insert.
        const bool bInsert = vNodes.empty() || (oRandom() % 100) < (iStep < 1500 ? 65u : 40u);
        if (bInsert)
        {
            auto pNode = std::make_unique<qCKeyNode>();
            pNode->m_uKey = oRandom() % 500; // duplicates included
            InsertByKey(oTree, *pNode);
            vKeys.push_back(pNode->m_uKey);
            vNodes.push_back(std::move(pNode));
        }
        else
        {
            const size_t uIndex = oRandom() % vNodes.size();
            // Unlink first: erasing the pointer destroys the node, and the tree would keep links
            // to freed memory.
            oTree._Remove(vNodes[uIndex].get());
            EXPECT_EQ(vNodes[uIndex]->m_pParent, nullptr);
            vNodes.erase(vNodes.begin() + uIndex);
            // vKeys runs parallel to vNodes, so both drop the same index.
            vKeys.erase(vKeys.begin() + uIndex);
        }
        // The full check walks the whole tree, so a large one is checked on every 50th step only.
        // Below 8 nodes it runs each time, as root, first and last change most readily there.
        if (iStep % 50 == 0 || vNodes.size() < 8)
        {
            ExpectValidTree(oTree, vKeys);
            // A failed ASSERT leaves only the helper, so the test has to ask for the failure
            // itself in order to stop.
            if (testing::Test::HasFatalFailure())
                FAIL() << "at step " << iStep;
        }
    }
    while (!vNodes.empty())
    {
        oTree._Remove(vNodes.back().get());
        vNodes.pop_back();
        vKeys.pop_back();
        ExpectValidTree(oTree, vKeys);
        if (testing::Test::HasFatalFailure())
            FAIL() << "while emptying, " << vNodes.size() << " left";
    }
    EXPECT_TRUE(oTree.IsEmpty());
}
