// Singly linked lists on the shared free lists: order, removal, slot reuse.
#include "K/KBasic/TSList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct TSListTest : ::testing::Test
{
    void SetUp() override { InitializeFreeLists(); }
    void TearDown() override { DestroyFreeLists(); }
};

template <class T>
std::vector<T> Values(TSList<T> const& a_List)
{
    std::vector<T> values;
    for (auto* pNode = a_List.GetHead(); pNode; pNode = pNode->m_pNext)
    {
        values.push_back(pNode->m_Value);
    }
    return values;
}

TEST_F(TSListTest, PushFrontRemoveAndClearKeepTheOrderAndGiveSlotsBack)
{
    TSList<void*> list;
    int a = 0, b = 0, c = 0;
    ASSERT_TRUE(list.PushFront(&a));
    ASSERT_TRUE(list.PushFront(&b));
    ASSERT_TRUE(list.PushFront(&c));
    EXPECT_EQ(Values(list), (std::vector<void*>{&c, &b, &a}));
    // Nodes of two pointers: 16-byte slots.
    EXPECT_EQ(&TSList<void*>::NodeList(), &g_aKFreeLists[3]);

    void* pFreed = list.GetHead()->m_pNext;  // b's node
    EXPECT_TRUE(list.Remove(&b));
    EXPECT_FALSE(list.Remove(&b));
    EXPECT_EQ(Values(list), (std::vector<void*>{&c, &a}));
    EXPECT_FALSE(list.Contains(&b));
    EXPECT_TRUE(list.Contains(&a));
    // The freed slot is the next one handed out.
    EXPECT_EQ(g_aKFreeLists[3].m_pFreeHead, pFreed);
    ASSERT_TRUE(list.PushFront(&b));
    EXPECT_EQ(static_cast<void*>(list.GetHead()), pFreed);

    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHead(), nullptr);
}

TEST_F(TSListTest, NoSlotLeavesTheListUnchanged)
{
    TSList<uint32_t>::NodeList().m_u32SlotsPerBlock = 0;  // no block can be had
    TSList<uint32_t> list;
    EXPECT_FALSE(list.PushFront(1));
    EXPECT_TRUE(list.IsEmpty());
}
}  // namespace
