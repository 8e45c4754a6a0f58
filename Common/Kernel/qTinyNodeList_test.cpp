/*
 * Checks the tiny node list by linking small named records and comparing the order of their names
 * with an expected string. Names() turns a list into such a string by walking it from the front,
 * so a wrong order, a lost node or an extra one shows up as a text difference. Further checks look
 * at the raw links, because null at the end and the unlinked mark do not appear in the names. The
 * records live outside the lists and must stay at their addresses while linked.
 */
#include "Common/Kernel/qTinyNodeList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct qCRecord : qCTTinyNode<qCRecord, 0>
{
    explicit qCRecord(float a_fTime, char a_cName = '?') : m_fTime(a_fTime), m_cName(a_cName) {}
    float m_fTime;
    char m_cName;
};

struct qSRecordCompare
{
    // The comparison is strict: a record does not sort after one of equal time, which is what
    // makes InsertSorted stop in front of equals.
    static bool IsAfter(const qCRecord& a, const qCRecord& b) { return a.m_fTime > b.m_fTime; }
};

using qCTinyList = qCTTinyNodeList<qCRecord, 0>;

std::string Names(const qCTinyList& a_oList)
{
    // An empty list gives an empty string. The walk ends at the null link of the last node.
    std::string s;
    for (qCRecord* p = a_oList.GetFirst(); p; p = qCTinyList::GetNext(*p))
        s += p->m_cName;
    return s;
}
} // namespace

TEST(qCTTinyNodeList, AddFirstLinksAtTheFrontAndRemoveUnlinks)
{
    qCRecord a(0, 'a'), b(0, 'b'), c(0, 'c');
    EXPECT_FALSE(a.IsLinked());
    qCTinyList oList;
    oList.AddFirst(a);
    oList.AddFirst(b);
    oList.AddFirst(c);
    EXPECT_EQ(Names(oList), "cba");
    // The node added first is now the last. It is linked although its link is null, which is why
    // the unlinked state needs a value of its own.
    EXPECT_EQ(a.m_pNext, nullptr);

    oList.Remove(c); // the first of several
    EXPECT_EQ(Names(oList), "ba");
    EXPECT_FALSE(c.IsLinked());
    oList.Remove(a); // the last
    EXPECT_EQ(Names(oList), "b");
    oList.Remove(b); // the only one
    EXPECT_TRUE(oList.IsEmpty());
    EXPECT_EQ(oList.m_pFirst, nullptr);
    EXPECT_EQ(b.m_pNext, qCTinyNodeBase::_Unlinked());
}

TEST(qCTTinyNodeList, RemoveLastReturnsTheLastNodeUnlinked)
{
    qCRecord a(0, 'a'), b(0, 'b'), c(0, 'c');
    qCTinyList oList;
    // Each node goes to the front, so adding c, b, a gives the order a, b, c.
    oList.AddFirst(c);
    oList.AddFirst(b);
    oList.AddFirst(a);
    EXPECT_EQ(oList.RemoveLast(), &c);
    EXPECT_FALSE(c.IsLinked());
    EXPECT_EQ(Names(oList), "ab");
    EXPECT_EQ(b.m_pNext, nullptr);
    EXPECT_EQ(oList.RemoveLast(), &b);
    EXPECT_EQ(oList.RemoveLast(), &a);
    EXPECT_TRUE(oList.IsEmpty());
    EXPECT_FALSE(a.IsLinked());
}

TEST(qCTTinyNodeList, TransfersKeepOrderAndEmptyTheSource)
{
    qCRecord a(0, 'a'), b(0, 'b'), x(0, 'x'), y(0, 'y');
    qCTinyList oSource, oTarget;
    oSource.AddFirst(b);
    oSource.AddFirst(a);
    oTarget.AddFirst(y);
    oTarget.AddFirst(x);

    oSource.TransferToFirst(oTarget);
    EXPECT_EQ(Names(oTarget), "abxy");
    EXPECT_TRUE(oSource.IsEmpty());

    // From an empty list nothing changes.
    oSource.TransferToFirst(oTarget);
    oSource.TransferToLast(oTarget);
    EXPECT_EQ(Names(oTarget), "abxy");

    // Into an empty list the source's first becomes the target's first.
    qCTinyList oEmpty;
    oTarget.TransferToLast(oEmpty);
    EXPECT_EQ(oEmpty.GetFirst(), &a);
    EXPECT_EQ(Names(oEmpty), "abxy");
    EXPECT_TRUE(oTarget.IsEmpty());

    qCRecord z(0, 'z');
    oTarget.AddFirst(z);
    oEmpty.TransferToLast(oTarget);
    EXPECT_EQ(Names(oTarget), "zabxy");
    // The old last node must still end the list after being moved twice.
    EXPECT_EQ(y.m_pNext, nullptr);
}

TEST(qCTTinyNodeList, InsertSortedOrdersByTimeAndPutsEqualsFirst)
{
    struct qSCase
    {
        std::vector<std::pair<float, char>> m_vInserts;
        std::string m_sExpected;
    };
    const qSCase aCases[] = {
        {{{2, 'b'}, {1, 'a'}, {3, 'c'}}, "abc"},
        {{{1, 'a'}, {2, 'b'}, {3, 'c'}}, "abc"},
        {{{3, 'c'}, {2, 'b'}, {1, 'a'}}, "abc"},
        {{{2, 'x'}, {2, 'y'}}, "yx"},                         // equal at the front
        {{{1, 'a'}, {2, 'x'}, {3, 'c'}, {2, 'y'}}, "ayxc"},   // equal in the middle
        {{{1, 'a'}, {5, 'z'}}, "az"},                         // at the end
    };
    // In the fifth case y (2) sorts after a (1) but not after x (2), so it is linked between them:
    // "ayxc".
    for (const qSCase& oCase : aCases)
    {
        std::vector<qCRecord> vRecords;
        // The list holds the addresses of the vector's elements, so a reallocation during the
        // inserts would leave links to moved records.
        vRecords.reserve(oCase.m_vInserts.size());
        qCTinyList oList;
        for (auto [fTime, cName] : oCase.m_vInserts)
        {
            vRecords.emplace_back(fTime, cName);
            oList.InsertSorted<qSRecordCompare>(vRecords.back());
        }
        EXPECT_EQ(Names(oList), oCase.m_sExpected);
    }
}
