#include "Common/Containers/qFreeList.h"

#include "Common/Kernel/qString.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Records its destruction in a shared log.
struct qCTracked
{
    char m_cName = '?';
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
    oInts.Clear();
    oPointers.Clear();
    oFlags.Clear();
    oTexts.Clear();
    EXPECT_EQ(oInts.Add(), 0);
    EXPECT_EQ(oPointers.InsertLast(), nullptr);
    EXPECT_FALSE(oFlags.Add());
    qCTString<char>& rs = oTexts.Add();
    EXPECT_EQ(rs.GetLength(), 0u);
    EXPECT_EQ(rs.m_sz, c_szaEmpty);
}

TEST(qCTFreeList, RemoveUnlinksDestroysAndReturnsTheSlot)
{
    std::string sLog;
    qCTFreeList<qCTracked> oList;
    qCTracked* ap[4];
    for (int i = 0; i < 4; ++i)
    {
        ap[i] = &oList.InsertLast();
        ap[i]->m_cName = char('a' + i);
        ap[i]->m_psLog = &sLog;
    }
    EXPECT_EQ(&qCTFreeList<qCTracked>::GetElement(*ap[2]).m_Value, ap[2]);
    oList.Remove(*ap[1]);  // middle
    oList.Remove(*ap[0]);  // first
    oList.Remove(*ap[3]);  // last
    EXPECT_EQ(sLog, "bad");
    EXPECT_EQ(Names(oList), "c");
    EXPECT_EQ(oList.m_oList.m_pFirst, oList.m_oList.m_pLast);
    oList.Remove(*ap[2]);  // only
    EXPECT_EQ(oList.m_oList.m_pFirst, qCTFreeList<qCTracked>::tList::GetEnd());
    EXPECT_EQ(oList.m_oList.m_pLast, nullptr);
    EXPECT_EQ(oList.GetLength(), 0u);
    EXPECT_TRUE(AllSlotsBack(oList.m_oProxy));
}

TEST(qCTFreeList, ClearAndDestructionDestroyFrontToBack)
{
    std::string sLog;
    {
        qCTFreeList<qCTracked> oList;
        oList.Clear();  // empty: nothing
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
        qCTracked& ro = oList.Add();
        ro.m_cName = 'w';
        ro.m_psLog = &sLog;
    }
    EXPECT_EQ(sLog, "xyzw");
}

TEST(qCTFreeList, ElementsOfOverAlignedValuesStayAligned)
{
    qCTFreeList<qCWide> oList;
    for (int i = 0; i < 40; ++i)
    {
        qCWide& ro = oList.Add();
        EXPECT_EQ(reinterpret_cast<uintptr_t>(&ro) % 16, 0u);
        EXPECT_EQ(&qCTFreeList<qCWide>::GetElement(ro).m_Value, &ro);
    }
    EXPECT_EQ(oList.m_oProxy.m_uObjectSize, sizeof(qCTFreeList<qCWide>::qCElement));
}
