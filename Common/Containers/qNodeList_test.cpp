/*
 * Runs the list operations on small objects named by letters and compares the resulting order with
 * a string such as "abc". Items holds the objects, since the list never owns them; Fill links them
 * by letter, the operation under test runs, and Walk checks the links in both directions. A list
 * must be empty again before its scope ends, because its destructor asserts a length of 0. Where a
 * case table is used, each case gets fresh objects and lists, so no links carry over.
 */
#include "Common/Containers/qNodeList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace
{
// Both node bases declare the same member names, so a plain GetNext() would be ambiguous. Calls on
// an Item name the base: Node0::GetNext() or Node1::GetNext().
struct Item : qCTNodeListNode<Item, 0>, qCTNodeListNode<Item, 1>
{
    // Sort key, read by KeyIsLess alone; the other tests leave it at 0.
    int m_iKey = 0;
    char m_cName = '?';
};
typedef qCTNodeList<Item, 0> List;
typedef qCTNodeList<Item, 1> OtherList;
typedef qCTNodeListNode<Item, 0> Node0;
typedef qCTNodeListNode<Item, 1> Node1;

Item* End()
{
    return List::GetEnd();
}

// Walks the list both ways and checks every link, owner and the count.
std::vector<char> Walk(List const& a_roList)
{
    std::vector<char> vForward;
    Item* pPrevious = nullptr;
    for (Item* p = a_roList.GetFirst(); !List::IsEnd(p); p = p->Node0::GetNext())
    {
        // EXPECT rather than ASSERT: the ASSERT macros return without a value and so do not
        // compile in a function that returns a vector.
        EXPECT_EQ(p->Node0::GetPrevious(), pPrevious);
        EXPECT_EQ(p->Node0::GetOwner(), &a_roList);
        vForward.push_back(p->m_cName);
        pPrevious = p;
        // Stops at one object more than the count, so links that form a ring end in a failed size
        // check and not in an endless loop. With a length of 3, the loop breaks after the fourth
        // name.
        if (vForward.size() > a_roList.GetLength())
            break;
    }
    // For an empty list pPrevious is still null here, which is just what GetLast() must answer.
    EXPECT_EQ(a_roList.GetLast(), pPrevious);
    EXPECT_EQ(vForward.size(), a_roList.GetLength());
    std::vector<char> vBackward;
    for (Item* p = a_roList.GetLast(); p; p = p->Node0::GetPrevious())
    {
        vBackward.push_back(p->m_cName);
        if (vBackward.size() > a_roList.GetLength())
            break;
    }
    // Collected from last to first, so it is turned round before the comparison with the forward
    // walk.
    std::reverse(vBackward.begin(), vBackward.end());
    EXPECT_EQ(vForward, vBackward);
    return vForward;
}

// Leaves out the terminating zero, so "" gives an empty vector, equal to the walk of an empty
// list.
std::vector<char> Names(char const* a_sz)
{
    return std::vector<char>(a_sz, a_sz + std::char_traits<char>::length(a_sz));
}

// Looks at the tag 0 links only; an object may still be linked through tag 1.
void ExpectUnlinked(Item& a_roItem)
{
    EXPECT_EQ(a_roItem.Node0::GetNext(), nullptr);
    EXPECT_EQ(a_roItem.Node0::GetPrevious(), nullptr);
    EXPECT_EQ(a_roItem.Node0::GetOwner(), nullptr);
}

// Eight objects named 'a' to 'h', in array order.
struct Items
{
    Item m_a[8];
    Items()
    {
        for (int i = 0; i < 8; ++i)
            m_a[i].m_cName = static_cast<char>('a' + i);
    }
    // 'c' - 'a' = 2 picks m_a[2]. The letter must lie in 'a' to 'h'; it is not checked.
    Item& operator[](char a_c) { return m_a[a_c - 'a']; }
    // Appends the named items in order.
    void Fill(List& a_roList, char const* a_szNames)
    {
        // A letter may appear only once and must not be linked yet, because AddLast expects an
        // unlinked object.
        for (char const* p = a_szNames; *p; ++p)
            a_roList.AddLast((*this)[*p]);
    }
    void Empty(List& a_roList)
    {
        while (!a_roList.IsEmpty())
            a_roList.RemoveFirst();
    }
};
} // namespace

TEST(qCTNodeList, EmptyListHasEndMarkerFirstAndNullLast)
{
    List oList;
    EXPECT_EQ(oList.GetLength(), 0u);
    EXPECT_EQ(oList.GetFirst(), End());
    EXPECT_EQ(oList.GetLast(), nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(End()), ~std::uintptr_t(0));
    Item oItem;
    ExpectUnlinked(oItem);
}

TEST(qCTNodeList, InsertIntoEmptyListLinksTheOnlyObject)
{
    Items o;
    List oList;
    // Appending to an empty list has no last object to link from, so _Insert sets m_pFirst as well
    // as m_pLast.
    oList._Insert(o['a'], End());
    EXPECT_EQ(oList.GetFirst(), &o['a']);
    EXPECT_EQ(oList.GetLast(), &o['a']);
    EXPECT_EQ(o['a'].Node0::GetPrevious(), nullptr);
    EXPECT_EQ(o['a'].Node0::GetNext(), End());
    EXPECT_EQ(Walk(oList), Names("a"));
    o.Empty(oList);
}

TEST(qCTNodeList, InsertBeforeEachPosition)
{
    // The start lists never contain 'a', the object being inserted.
    struct Case
    {
        char const* m_szStart;
        char m_cBefore;  // 0 = end marker
        char const* m_szExpected;
    } const aCases[] = {
        {"b", 'b', "ab"},      // before the only object: it becomes first
        {"bc", 'b', "abc"},    // before the first
        {"bc", 'c', "bac"},    // in the middle
        {"bc", 0, "bca"},      // at the end
    };
    for (Case const& c : aCases)
    {
        Items o;
        List oList;
        o.Fill(oList, c.m_szStart);
        oList._Insert(o['a'], c.m_cBefore ? &o[c.m_cBefore] : End());
        EXPECT_EQ(Walk(oList), Names(c.m_szExpected)) << c.m_szStart << " before " << c.m_cBefore;
        // _Insert does not write the previous link when it inserts before the first object. It
        // relies on the null that an unlinked node carries.
        EXPECT_EQ(oList.GetFirst()->Node0::GetPrevious(), nullptr);
        o.Empty(oList);
    }
}

TEST(qCTNodeList, AddFirstAndAddLast)
{
    Items o;
    List oList;
    oList.AddFirst(o['b']);
    EXPECT_EQ(Walk(oList), Names("b"));
    // AddFirst copies the old m_pFirst into the next link. In an empty list that is the end
    // marker, so the only object ends the list correctly.
    EXPECT_EQ(o['b'].Node0::GetNext(), End());
    oList.AddFirst(o['a']);
    oList.AddLast(o['c']);
    EXPECT_EQ(Walk(oList), Names("abc"));
    o.Empty(oList);
}

TEST(qCTNodeList, RemoveUnlinksAndKeepsTheOthersInOrder)
{
    // The four cases cover each pairing of neighbours: none, only a following one, both, only a
    // preceding one.
    struct Case
    {
        char const* m_szStart;
        char m_cRemoved;
        char const* m_szExpected;
    } const aCases[] = {
        {"a", 'a', ""}, {"abc", 'a', "bc"}, {"abc", 'b', "ac"}, {"abc", 'c', "ab"},
    };
    for (Case const& c : aCases)
    {
        Items o;
        List oList;
        o.Fill(oList, c.m_szStart);
        oList.Remove(o[c.m_cRemoved]);
        EXPECT_EQ(Walk(oList), Names(c.m_szExpected)) << c.m_szStart << " without " << c.m_cRemoved;
        ExpectUnlinked(o[c.m_cRemoved]);
        if (oList.IsEmpty())
        {
            EXPECT_EQ(oList.GetFirst(), End());
            EXPECT_EQ(oList.GetLast(), nullptr);
        }
        o.Empty(oList);
    }
}

TEST(qCTNodeList, RemoveFirstDownToEmpty)
{
    Items o;
    List oList;
    o.Fill(oList, "abc");
    EXPECT_EQ(oList.RemoveFirst(), &o['a']);
    ExpectUnlinked(o['a']);
    EXPECT_EQ(Walk(oList), Names("bc"));
    EXPECT_EQ(oList.RemoveFirst(), &o['b']);
    // Removing the only object left takes the separate branch that puts back the end marker and
    // the null last pointer.
    EXPECT_EQ(oList.RemoveFirst(), &o['c']);
    EXPECT_EQ(oList.GetLength(), 0u);
    EXPECT_EQ(oList.GetFirst(), End());
    EXPECT_EQ(oList.GetLast(), nullptr);
}

TEST(qCTNodeList, MoveFirstAndMoveLast)
{
    // In the "ab" cases the neighbour of the moved object is also the other end of the list, so
    // one object has both its links rewritten. For 'b' to the front, a first becomes last with the
    // end marker as next, then gets b as previous.
    struct Case
    {
        char const* m_szStart;
        char m_cMoved;
        bool m_bFirst;
        char const* m_szExpected;
    } const aCases[] = {
        {"a", 'a', true, "a"},     {"a", 'a', false, "a"},     // one object: nothing changes
        {"abc", 'a', true, "abc"}, {"abc", 'c', false, "abc"}, // already in place
        {"abc", 'c', true, "cab"}, {"abc", 'b', true, "bac"},
        {"abc", 'a', false, "bca"}, {"abc", 'b', false, "acb"},
        {"ab", 'b', true, "ba"},   {"ab", 'a', false, "ba"},
    };
    for (Case const& c : aCases)
    {
        Items o;
        List oList;
        o.Fill(oList, c.m_szStart);
        if (c.m_bFirst)
            oList.MoveFirst(o[c.m_cMoved]);
        else
            oList.MoveLast(o[c.m_cMoved]);
        EXPECT_EQ(Walk(oList), Names(c.m_szExpected))
            << c.m_szStart << (c.m_bFirst ? " first " : " last ") << c.m_cMoved;
        o.Empty(oList);
    }
}

TEST(qCTNodeList, CollectMovesEveryObjectToTheEnd)
{
    // Both strings draw on the same Items, so they must not share a letter.
    struct Case
    {
        char const* m_szThis;
        char const* m_szOther;
        char const* m_szExpected;
    } const aCases[] = {
        {"", "", ""}, {"ab", "", "ab"}, {"", "cd", "cd"}, {"ab", "cde", "abcde"},
    };
    for (Case const& c : aCases)
    {
        Items o;
        List oList, oOther;
        o.Fill(oList, c.m_szThis);
        o.Fill(oOther, c.m_szOther);
        // For "ab" + "cde" the owner of c, d and e changes, b is linked to c and the length
        // becomes 2 + 3 = 5. An empty source returns at once.
        oList.Collect(oOther);
        EXPECT_EQ(Walk(oList), Names(c.m_szExpected)) << c.m_szThis << " + " << c.m_szOther;
        EXPECT_EQ(oOther.GetLength(), 0u);
        EXPECT_EQ(oOther.GetFirst(), End());
        EXPECT_EQ(oOther.GetLast(), nullptr);
        // Only oList needs emptying; Collect has already left oOther with length 0.
        o.Empty(oList);
    }
}

TEST(qCTNodeList, AnObjectSitsInOneListPerTag)
{
    Items o;
    List oList;
    OtherList oOther;
    o.Fill(oList, "abc");
    // Linked in the opposite order to oList, so a mix-up between the two sets of links would show.
    oOther.AddLast(o['c']);
    oOther.AddLast(o['a']);
    oList.Remove(o['b']);
    EXPECT_EQ(Walk(oList), Names("ac"));
    EXPECT_EQ(oOther.GetFirst(), &o['c']);
    EXPECT_EQ(o['c'].Node1::GetNext(), &o['a']);
    EXPECT_EQ(o['a'].Node1::GetOwner(), &oOther);
    // Removed one by one, because Items::Empty takes only tag 0 lists.
    oOther.Remove(o['c']);
    oOther.Remove(o['a']);
    o.Empty(oList);
}

namespace
{
// The context is an int that counts the calls. The comparison is strict, so equal keys answer
// false both ways round.
bool KeyIsLess(Item const& a_ro1, Item const& a_ro2, void* a_pContext)
{
    ++*static_cast<int*>(a_pContext);
    return a_ro1.m_iKey < a_ro2.m_iKey;
}
} // namespace

TEST(qCTNodeList, SortT2RelinksByKey)
{
    struct Case
    {
        // At most eight keys, one for each object in Items.
        std::vector<int> m_viKeys;  // keys of a, b, c... in list order
        char const* m_szExpected;
    } const aCases[] = {
        {{}, ""},
        {{5}, "a"},
        {{3, 1, 2}, "bca"},
        {{1, 2}, "ab"},
        {{2, 1}, "ba"},
        {{7, 7}, "ab"},          // two equal keys keep their order
        {{7, 7, 7}, "cba"},      // three or more: later equals come out first
        {{2, 1, 2, 1}, "dbca"},
        {{1, 2, 3, 4, 5}, "abcde"},
        {{5, 4, 3, 2, 1}, "edcba"},
        {{4, 8, 1, 6, 3, 7, 2, 5}, "cgeahdfb"},
    };
    for (Case const& c : aCases)
    {
        Items o;
        List oList;
        std::vector<char> vExpected;
        for (unsigned int i = 0; i < c.m_viKeys.size(); ++i)
        {
            o.m_a[i].m_iKey = c.m_viKeys[i];
            oList.AddLast(o.m_a[i]);
        }
        int iCalls = 0;
        // Keys 3, 1, 2 show the steps: b (1) is not above a (3) and becomes the head, giving "ba";
        // c (2) passes b, stops at a and is linked between them, giving "bca".
        oList.SortT2<&KeyIsLess>(&iCalls);
        // Lists of 0 or 1 objects return before any comparison.
        if (c.m_viKeys.size() < 2)
        {
            EXPECT_EQ(iCalls, 0);
        }
        EXPECT_EQ(Walk(oList), Names(c.m_szExpected)) << "case " << c.m_szExpected;
        EXPECT_EQ(oList.GetLength(), c.m_viKeys.size());
        o.Empty(oList);
    }
}
