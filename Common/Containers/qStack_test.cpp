#include "Common/Containers/qStack.h"

#include "Common/Containers/qMap.h"

#include <gtest/gtest.h>

namespace
{
// Counts live instances and marks default-constructed ones.
struct qCCountedStack
{
    static inline int s_iLive = 0;
    int m_i = -1;
    qCCountedStack() { ++s_iLive; }
    qCCountedStack(qCCountedStack const& a_ro) : m_i(a_ro.m_i) { ++s_iLive; }
    qCCountedStack& operator=(qCCountedStack const&) = default;
    ~qCCountedStack() { --s_iLive; }
};

// A class-table row as the serializer's stack holds them.
struct qSVersion
{
    unsigned int m_uMajor = 0;
    unsigned int m_uMinor = 0;
};
} // namespace

TEST(qCTStack, AllElementsLiveFromConstructionToDestruction)
{
    {
        qCTStack<qCCountedStack, 4> oStack;
        EXPECT_EQ(qCCountedStack::s_iLive, 4);
        EXPECT_EQ(oStack.GetLength(), 0u);
        EXPECT_EQ(oStack.GetTop(), nullptr);
        oStack.Push()->m_i = 1;
        oStack.Pop();
        EXPECT_EQ(qCCountedStack::s_iLive, 4);   // the popped element was reset, not lost
        oStack.Push();
    }
    EXPECT_EQ(qCCountedStack::s_iLive, 0);
}

TEST(qCTStack, PushAndPopStayInsideTheArray)
{
    qCTStack<qCCountedStack, 3> oStack;
    for (int i = 0; i < 3; ++i)
    {
        qCCountedStack* p = oStack.Push();
        ASSERT_EQ(p, &oStack.m_at[i]);
        p->m_i = i;
    }
    EXPECT_TRUE(oStack.IsFull());
    EXPECT_EQ(oStack.Push(), nullptr);      // full: refused
    EXPECT_EQ(oStack.GetLength(), 3u);
    EXPECT_EQ(oStack.GetTop()->m_i, 2);

    for (int i = 2; i >= 0; --i)
    {
        EXPECT_TRUE(oStack.Pop());
        EXPECT_EQ(oStack.m_at[i].m_i, -1) << i;  // reset to a default value
    }
    EXPECT_FALSE(oStack.Pop());             // empty: refused
    EXPECT_EQ(oStack.GetLength(), 0u);
    EXPECT_EQ(oStack.GetTop(), nullptr);

    // A push takes the element in whatever state it was left.
    oStack.m_at[0].m_i = 9;
    EXPECT_EQ(oStack.Push()->m_i, 9);
}

TEST(qCTStack, APoppedMapEndsEmpty)
{
    qCTStack<qCTMap<unsigned int, qSVersion>, 30> oStack;
    for (unsigned int uLevel = 0; uLevel < 2; ++uLevel)
    {
        qCTMap<unsigned int, qSVersion>* p = oStack.Push();
        for (unsigned int uClass : {7u, 3u, 5u})
            p->FindOrAdd(uClass + uLevel).m_uMajor = uLevel + 1;
        EXPECT_EQ(p->GetLength(), 3u);
    }
    ASSERT_TRUE(oStack.Pop());
    EXPECT_EQ(oStack.m_at[1].GetLength(), 0u);
    EXPECT_EQ(oStack.GetTop()->GetLength(), 3u);   // the one below is untouched

    // The reset map works as a new one.
    qCTMap<unsigned int, qSVersion>* p = oStack.Push();
    EXPECT_EQ(p->FindOrAdd(4).m_uMajor, 0u);
    EXPECT_EQ(p->GetLength(), 1u);

    qCTStack<qCTMap<int, qCCountedStack>, 2> oValues;
    oValues.Push()->FindOrAdd(1);
    oValues.GetTop()->FindOrAdd(2);
    int const iBefore = qCCountedStack::s_iLive;
    oValues.Pop();
    EXPECT_EQ(qCCountedStack::s_iLive, iBefore - 2);    // every pair's value destroyed
}
