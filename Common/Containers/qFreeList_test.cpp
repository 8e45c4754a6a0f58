/*
 * Drives the pooled linked list through insertion, removal, clearing and destruction, checking
 * order, length and the pool's slot counts. Tracked values append their name to a log string when
 * destroyed, so the order of destruction can be read back as text. The tests set the name and log
 * after insertion, and declare the log before the list because the list's destructor may still
 * write to it.
 */
#include "Common/Containers/qFreeList.h"

#include "Common/Kernel/qString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Records its destruction in a shared log.
struct qCTracked
{
    // Marks a value that was default-constructed and not yet named by a test.
    char m_cName = '?';
    // While this is null, destruction leaves no trace, so values that are never given a log can be
    // destroyed freely.
    std::string* m_psLog = nullptr;
    ~qCTracked()
    {
        if (m_psLog)
            *m_psLog += m_cName;
    }
};

template <class T>
std::string Names(qCTFreeList<T> const& a_oList)
{
    std::string s;
    for (auto it = a_oList.GetFirst(); !it.IsEnd(); it.Next())
        s += it->m_cName;
    return s;
}

bool AllSlotsBack(qCFreeAllocatorProxy const& a_oProxy)
{
    // A list that has not allocated yet has no pool, so the pointer is tested first and the answer
    // is then false. The counts belong to the pool, not to one list, so they match only when no
    // slot is in use.
    return a_oProxy.m_pPool && a_oProxy.m_pPool->m_uFreeCount == a_oProxy.m_pPool->m_uTotalCount;
}

struct alignas(16) qCWide
{
    float m_af[4];
};
} // namespace

TEST(qCTFreeList, InsertionPlaces)
{
    struct
    {
        char const* szName;
        char const* szOps;  // per value: 'F' Add (front), 'L' InsertLast, 'E' InsertAt(end), 'S' InsertAt(second)
        char const* szOrder;
    } const aCases[] = {
        {"front", "FFF", "cba"},
        {"end", "LLL", "abc"},
        {"at the end marker", "EEE", "abc"},
        {"before the second", "LLS", "acb"},
        {"mixed", "LFLS", "bdac"},
    };
    for (auto const& c : aCases)
    {
        qCTFreeList<qCTracked> oList;
        char cName = 'a';
        // Values are named a, b, c in order of insertion, whatever their place. For "LFLS" the
        // list grows as a, ba, bac, and then d goes before the second element, giving bdac.
        for (char const* p = c.szOps; *p; ++p, ++cName)
        {
            qCTracked* pValue = nullptr;
            if (*p == 'F')
                pValue = &oList.Add();
            else if (*p == 'L')
                pValue = &oList.InsertLast();
            else
            {
                auto it = oList.GetFirst();
                // Next must not be called at the end, so an 'S' needs at least one value inserted
                // before it.
                if (*p == 'S')
                    it.Next();
                else
                    while (!it.IsEnd())
                        it.Next();
                pValue = &oList.InsertAt(it);
                EXPECT_EQ(&*it, pValue) << c.szName;  // the iterator designates the new element
            }
            EXPECT_EQ(pValue->m_cName, '?') << c.szName;  // default-constructed
            pValue->m_cName = cName;
        }
        EXPECT_EQ(Names(oList), c.szOrder) << c.szName;
        EXPECT_EQ(oList.GetLength(), std::string(c.szOrder).size()) << c.szName;
    }
}

TEST(qCTFreeList, DefaultValuesAreZeroOrEmpty)
{
    qCTFreeList<int> oInts;
    qCTFreeList<void*> oPointers;
    qCTFreeList<bool> oFlags;
    qCTFreeList<qCTString<char> > oTexts;
    for (int i = 0; i < 3; ++i)
    {
        // Slots come back dirty from earlier values: construction must clear them.
        oInts.Add() = 77;
        oPointers.Add() = &oInts;
        oFlags.Add() = true;
        oTexts.Add() = "dirty";
    }
    // Clearing hands the used slots back to the pool, so the additions below can receive memory
    // that still holds the old values.
    oInts.Clear();
    oPointers.Clear();
    oFlags.Clear();
    oTexts.Clear();
    EXPECT_EQ(oInts.Add(), 0);
    EXPECT_EQ(oPointers.InsertLast(), nullptr);
    EXPECT_FALSE(oFlags.Add());
    qCTString<char>& rs = oTexts.Add();
    EXPECT_EQ(rs.GetLength(), 0u);
    // Compares addresses, not texts: a default string points at the shared empty text.
    EXPECT_EQ(rs.m_sz, c_szaEmpty);
}

TEST(qCTFreeList, RemoveUnlinksDestroysAndReturnsTheSlot)
{
    std::string sLog;
    qCTFreeList<qCTracked> oList;
    // Plain pointers can be kept because elements stay in their slots while others are added or
    // removed.
    qCTracked* ap[4];
    for (int i = 0; i < 4; ++i)
    {
        ap[i] = &oList.InsertLast();
        ap[i]->m_cName = char('a' + i);
        ap[i]->m_psLog = &sLog;
    }
    // Going from the value back to its element and forward again must end at the same address,
    // which proves the offset that Remove relies on.
    EXPECT_EQ(&qCTFreeList<qCTracked>::GetElement(*ap[2]).m_Value, ap[2]);
    // The order of the three removals is what the log "bad" records, and each takes a different
    // unlinking path.
    oList.Remove(*ap[1]);  // middle
    oList.Remove(*ap[0]);  // first
    oList.Remove(*ap[3]);  // last
    EXPECT_EQ(sLog, "bad");
    EXPECT_EQ(Names(oList), "c");
    // With one element left, both ends must name it.
    EXPECT_EQ(oList.m_oList.m_pFirst, oList.m_oList.m_pLast);
    oList.Remove(*ap[2]);  // only
    // An empty list is marked differently at its two ends: the first pointer holds the end marker,
    // the last pointer is null.
    EXPECT_EQ(oList.m_oList.m_pFirst, qCTFreeList<qCTracked>::tList::GetEnd());
    EXPECT_EQ(oList.m_oList.m_pLast, nullptr);
    EXPECT_EQ(oList.GetLength(), 0u);
    EXPECT_TRUE(AllSlotsBack(oList.m_oProxy));
}

TEST(qCTFreeList, ClearAndDestructionDestroyFrontToBack)
{
    std::string sLog;
    {
        // The inner scope ends the list's life before the final check of the log.
        qCTFreeList<qCTracked> oList;
        oList.Clear();  // empty: nothing
        // The pool is attached at the first allocation, so clearing an unused list must not create
        // one.
        EXPECT_EQ(oList.m_oProxy.m_pPool, nullptr);
        for (char c : std::string("xyz"))
        {
            qCTracked& ro = oList.InsertLast();
            ro.m_cName = c;
            ro.m_psLog = &sLog;
        }
        oList.Clear();
        EXPECT_EQ(sLog, "xyz");
        EXPECT_TRUE(oList.IsEmpty());
        EXPECT_TRUE(AllSlotsBack(oList.m_oProxy));
        // The list can be used again after Clear. This value is left in place so that the
        // destructor has something to destroy, which adds the 'w'.
        qCTracked& ro = oList.Add();
        ro.m_cName = 'w';
        ro.m_psLog = &sLog;
    }
    EXPECT_EQ(sLog, "xyzw");
}

TEST(qCTFreeList, ElementsOfOverAlignedValuesStayAligned)
{
    qCTFreeList<qCWide> oList;
    // Many elements are made so that the alignment is checked over a series of slots and not on
    // one lucky address.
    for (int i = 0; i < 40; ++i)
    {
        qCWide& ro = oList.Add();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&ro) % 16, 0u);
        // The value starts at the size of the links rounded up to its alignment. Links of 24
        // bytes, for example, put it at (24 + 15) / 16 * 16 = 32, and GetElement must step back by
        // that much, not by 24.
        EXPECT_EQ(&qCTFreeList<qCWide>::GetElement(ro).m_Value, &ro);
    }
    // The pool is chosen by the size of the whole element, with links and padding, not by the size
    // of the value.
    EXPECT_EQ(oList.m_oProxy.m_uObjectSize, sizeof(qCTFreeList<qCWide>::qCElement));
}

TEST(qCTFreeList, AddParamBuildsAtTheFront)
{
    qCTFreeList<qCTracked> oList;
    qCTracked oA;
    oA.m_cName = 'a';
    qCTracked& roA = oList.AddParam(oA);    // a copy
    EXPECT_NE(&roA, &oA);
    EXPECT_EQ(roA.m_cName, 'a');
    oA.m_cName = 'b';
    // The first copy keeps its 'a' although the source now says 'b', and the newer copy stands
    // before it, hence "ba".
    oList.AddParam(oA);
    EXPECT_EQ(Names(oList), "ba");

    // From another type the value's own constructor runs.
    qCTFreeList<qCTString<char> > oTexts;
    oTexts.AddParam("x");
    oTexts.Add();
    qCTString<char>& rs = oTexts.AddParam(qCTStr<char>("yz"));
    EXPECT_TRUE(rs.Equals("yz"));
    std::string s;
    // Each addition goes to the front, so the walk meets "yz", the default empty text and then
    // "x". The empty one shows as two commas in a row.
    for (auto it = oTexts.GetFirst(); !it.IsEnd(); it.Next())
        s += std::string(it->m_sz) + ",";
    EXPECT_EQ(s, "yz,,x,");
}

TEST(qCTFreeList, RemoveAtAnIteratorMovesItOnFirst)
{
    struct
    {
        char const* szName;
        // Four steps over four elements reach the end marker.
        int iSteps;             // from the first element
        char const* szLeft;
        char cNext;             // the iterator's element afterwards, '$' for the end
    } const aCases[] = {
        {"first", 0, "bcd", 'b'},
        {"middle", 2, "abd", 'd'},
        {"last", 3, "abc", '$'},
        {"at the end", 4, "abcd", '$'},     // nothing to remove
    };
    for (auto const& c : aCases)
    {
        std::string sLog;
        qCTFreeList<qCTracked> oList;
        for (char cName : std::string("abcd"))
        {
            qCTracked& ro = oList.InsertLast();
            ro.m_cName = cName;
            ro.m_psLog = &sLog;
        }
        auto it = oList.GetFirst();
        for (int i = 0; i < c.iSteps; ++i)
            it.Next();
        // The iterator is passed by reference and changed. In the "middle" case it stands on c,
        // and after the removal it stands on d.
        oList.Remove(it);
        EXPECT_EQ(Names(oList), c.szLeft) << c.szName;
        EXPECT_EQ(it.IsEnd() ? '$' : it->m_cName, c.cNext) << c.szName;
        // The number of destroyed values is the four inserted less those left: one, or none when
        // the iterator was at the end.
        EXPECT_EQ(sLog.size(), 4 - std::string(c.szLeft).size()) << c.szName;
    }

    // Removing every element while walking.
    qCTFreeList<qCTracked> oList;
    for (int i = 0; i < 5; ++i)
        oList.Add();
    // The loop header has no Next because Remove already advances the iterator; a second step
    // would skip elements or run past the end.
    for (auto it = oList.GetFirst(); !it.IsEnd();)
        oList.Remove(it);
    EXPECT_TRUE(oList.IsEmpty());
    EXPECT_EQ(oList.m_oList.m_pLast, nullptr);
    EXPECT_TRUE(AllSlotsBack(oList.m_oProxy));
}

TEST(qCTFreeList, RemoveFirst)
{
    std::string sLog;
    qCTFreeList<qCTracked> oList;
    oList.RemoveFirst();                    // empty: nothing
    for (char cName : std::string("xy"))
    {
        qCTracked& ro = oList.InsertLast();
        ro.m_cName = cName;
        ro.m_psLog = &sLog;
    }
    oList.RemoveFirst();
    EXPECT_EQ(sLog, "x");
    EXPECT_EQ(Names(oList), "y");
    // Taking the last remaining value must also restore the end marker, which is checked below.
    oList.RemoveFirst();
    EXPECT_TRUE(oList.IsEmpty());
    EXPECT_EQ(oList.m_oList.m_pFirst, qCTFreeList<qCTracked>::tList::GetEnd());
    EXPECT_TRUE(AllSlotsBack(oList.m_oProxy));
}
