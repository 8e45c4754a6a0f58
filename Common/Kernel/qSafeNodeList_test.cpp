/*
 * Checks the list's links and end markers, then walks that lose elements while they are under way.
 * A fixture links four agents and keeps a fifth spare; the tests walk its list with registered
 * iterators, change it from inside the loop, and compare the visited names with the names left
 * afterwards. Removed agents stay alive in the fixture's array, so their cleared links can still
 * be read. The last test runs two walks over one list at once.
 */
#include "Common/Kernel/qSafeNodeList.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct qCAgent : qCTSafeNode<qCAgent, 0>
{
    char m_cName = '?';
};

using qCList = qCTSafeNodeList<qCAgent, 0>;

// Four agents listed a, b, c, d (linked at the front in reverse).
struct qCFixture
{
    // The fifth agent, e, starts unlinked so that a test can insert it during a walk.
    qCAgent m_aAgents[5];
    qCList m_oList;

    qCFixture()
    {
        for (int i = 0; i < 5; ++i)
            m_aAgents[i].m_cName = char('a' + i);
        for (int i = 3; i >= 0; --i)
            m_oList.AddFirst(m_aAgents[i]);
    }
    // Unlinks whatever a test left in the list, taking the new first element each time until the
    // length is 0.
    ~qCFixture()
    {
        while (!m_oList.IsEmpty())
            m_oList.Remove(*m_oList.GetFirst());
    }
    qCAgent& operator[](char c) { return m_aAgents[c - 'a']; }

    // Follows the raw links without registering a walk, so nothing may be removed while it runs.
    std::string Names()
    {
        std::string s;
        for (qCAgent* p = m_oList.GetFirst(); !qCList::IsEnd(p); p = p->m_pNext)
            s += p->m_cName;
        return s;
    }
};
} // namespace

TEST(qCTSafeNodeList, EmptyListAndFrontInsertion)
{
    qCList oList;
    EXPECT_EQ(oList.GetFirst(), qCList::GetEnd());
    EXPECT_EQ(oList.m_pLast, nullptr);
    {
        // A walk over an empty list still registers; the inner scope ends it so that the count can
        // be seen to return to 0.
        qCTSafeNodeIterator<qCAgent, 0> it(oList);
        EXPECT_EQ(it.GetCurrent(), nullptr);
        EXPECT_EQ(oList.m_oIterators.GetLength(), 1u);
    }
    EXPECT_EQ(oList.m_oIterators.GetLength(), 0u);

    qCFixture f;
    EXPECT_EQ(f.Names(), "abcd");
    EXPECT_EQ(f.m_oList.GetLength(), 4u);
    EXPECT_EQ(f['a'].m_pPrevious, nullptr);
    EXPECT_EQ(f['d'].m_pNext, qCList::GetEnd());
    EXPECT_EQ(f.m_oList.m_pLast, &f['d']);
    EXPECT_EQ(f['a'].GetOwner(), &f.m_oList);
}

// With "bc", removing b moves the walk's position from b to c, and removing c moves it on to d.
// With "cb", b's successor is already d when b leaves. Both go on to d.
TEST(qCTSafeNodeList, RemovalsDuringAWalk)
{
    struct
    {
        char const* szName;
        char cAt;                // the visited agent whose callback removes
        char const* szRemove;    // the agents it removes, in order
        char const* szInsert;    // the agents it links at the front
        char const* szVisited;
        char const* szAfter;
    } const aCases[] = {
        {"nothing", 'b', "", "", "abcd", "abcd"},
        {"the visited one", 'b', "b", "", "abcd", "acd"},
        {"the visited one and its successor", 'b', "bc", "", "abd", "ad"},
        {"its successor, then the visited one", 'b', "cb", "", "abd", "ad"},
        {"the last while visiting it", 'd', "d", "", "abcd", "abc"},
        {"one not reached yet", 'a', "c", "", "abd", "abd"},
        {"one already visited", 'c', "a", "", "abcd", "bcd"},
        {"everything", 'a', "abcd", "", "a", ""},
        {"an insertion behind the walk", 'b', "", "e", "abcd", "eabcd"},
    };
    for (auto const& c : aCases)
    {
        qCFixture f;
        std::string sVisited;
        for (qCTSafeNodeIterator<qCAgent, 0> it(f.m_oList); qCAgent* p = it.GetCurrent(); it.Next())
        {
            sVisited += p->m_cName;
            if (p->m_cName != c.cAt)
                continue;
            // Runs while p is still the current element; the loop's Next() then continues from the
            // position these removals left.
            for (char const* q = c.szRemove; *q; ++q)
                f.m_oList.Remove(f[*q]);
            for (char const* q = c.szInsert; *q; ++q)
                f.m_oList.AddFirst(f[*q]);
        }
        EXPECT_EQ(sVisited, c.szVisited) << c.szName;
        EXPECT_EQ(f.Names(), c.szAfter) << c.szName;
        EXPECT_EQ(f.m_oList.GetLength(), std::string(c.szAfter).size()) << c.szName;
        EXPECT_TRUE(f.m_oList.m_oIterators.IsEmpty()) << c.szName;
        for (char const* q = c.szRemove; *q; ++q)
        {
            EXPECT_EQ(f[*q].m_pNext, nullptr) << c.szName;
            EXPECT_EQ(f[*q].m_pPrevious, nullptr) << c.szName;
            EXPECT_FALSE(f[*q].IsLinked()) << c.szName;
        }
    }
}

// When the inner walk reaches c, the outer one still stands on b. Removing b moves the outer
// position to c, and removing c moves both positions to d, so each walk continues there.
TEST(qCTSafeNodeList, NestedWalksBothSurviveTheRemovalOfWhatEachVisits)
{
    qCFixture f;
    std::string sOuter, sInner;
    for (qCTSafeNodeIterator<qCAgent, 0> it(f.m_oList); qCAgent* p = it.GetCurrent(); it.Next())
    {
        sOuter += p->m_cName;
        if (p->m_cName != 'b')
            continue;
        // The inner walk removes b (visited by the outer walk) while it visits c,
        // then c itself.
        for (qCTSafeNodeIterator<qCAgent, 0> jt(f.m_oList); qCAgent* q = jt.GetCurrent(); jt.Next())
        {
            sInner += q->m_cName;
            if (q->m_cName == 'c')
            {
                f.m_oList.Remove(f['b']);
                f.m_oList.Remove(f['c']);
            }
        }
    }
    EXPECT_EQ(sOuter, "abd");
    EXPECT_EQ(sInner, "abcd");
    EXPECT_EQ(f.Names(), "ad");
}
