// Insertion, removal and find-or-add on the vector: element order, what is
// constructed and destroyed, and the block's capacity along the way.
#include "Common/Containers/qVector.h"

#include "Common/Kernel/qString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Logs constructions, copies and destructions; equal when the keys are equal.
struct qCOperationsItem
{
    // Shared by all items, so a test clears it just before the step whose entries it checks.
    static inline std::vector<std::string> s_asLog;
    // Moving an element as bytes leaves this count unchanged; a skipped or repeated destructor
    // call would leave it off zero.
    static inline int s_iLive = 0;

    int m_iKey;
    // Tells apart items with equal keys, as neither comparison looks at it.
    int m_iId;

    qCOperationsItem() : m_iKey(0), m_iId(0)
    {
        ++s_iLive;
        s_asLog.push_back("new");
    }
    // Not logged, so filling a vector through AddParam adds no entries. It is not explicit, which
    // lets the arrays below be written as {{7}, {8}, {9}}.
    qCOperationsItem(int a_iKey, int a_iId = 0) : m_iKey(a_iKey), m_iId(a_iId) { ++s_iLive; }
    qCOperationsItem(qCOperationsItem const& a_ro) : m_iKey(a_ro.m_iKey), m_iId(a_ro.m_iId)
    {
        ++s_iLive;
        s_asLog.push_back("copy" + std::to_string(m_iKey));
    }
    qCOperationsItem& operator=(qCOperationsItem const&) = default;
    ~qCOperationsItem()
    {
        --s_iLive;
        s_asLog.push_back("del" + std::to_string(m_iKey));
    }
    bool operator==(qCOperationsItem const& a_ro) const { return m_iKey == a_ro.m_iKey; }
    // Lets AddParamIfNotFound(1) search by a plain int without building an item.
    bool operator==(int a_iKey) const { return m_iKey == a_iKey; }
};

typedef qCTVector<qCOperationsItem> ItemsVectorOperations;

std::vector<int> Keys(ItemsVectorOperations const& a_rv)
{
    std::vector<int> v;
    for (qCOperationsItem const& o : a_rv)
        v.push_back(o.m_iKey);
    return v;
}

std::vector<int> Ids(ItemsVectorOperations const& a_rv)
{
    std::vector<int> v;
    for (qCOperationsItem const& o : a_rv)
        v.push_back(o.m_iId);
    return v;
}

// Ids count from 1 in insertion order, so after a removal Ids() shows which of the original
// elements are left. The log is cleared so that a test sees its own steps alone.
void Fill(ItemsVectorOperations& a_rv, std::vector<int> const& a_viKeys)
{
    int iId = 1;
    for (int i : a_viKeys)
        a_rv.AddParam(i, iId++);
    qCOperationsItem::s_asLog.clear();
}

// The call's parentheses keep the commas of the list together inside EXPECT_EQ, where a bare
// braced list would be split into several macro arguments.
std::vector<std::string> OperationsLog(std::initializer_list<char const*> a_List)
{
    return std::vector<std::string>(a_List.begin(), a_List.end());
}

class qCTVectorOperationsTest : public ::testing::Test
{
protected:
    void SetUp() override { qCOperationsItem::s_asLog.clear(); }
    // Runs after the test body has returned and its vectors and temporaries are gone, so any item
    // still counted has missed its destructor.
    void TearDown() override { EXPECT_EQ(qCOperationsItem::s_iLive, 0); }
};
} // namespace

TEST_F(qCTVectorOperationsTest, InsertValueInitialisesAtThePosition)
{
    struct Case
    {
        unsigned int m_uIndex;
        unsigned int m_uCount;
        // The cases insert at the end, at the front and in the middle; the last one has a count of
        // zero and must change nothing.
        std::vector<int> m_viExpected;
    } const aCases[] = {
        {3, 1, {1, 2, 3, 0}}, {0, 1, {0, 1, 2, 3}}, {1, 2, {1, 0, 0, 2, 3}}, {2, 0, {1, 2, 3}},
    };
    for (Case const& c : aCases)
    {
        ItemsVectorOperations v;
        Fill(v, {1, 2, 3});
        qCOperationsItem* p = v.InsertN(c.m_uIndex, c.m_uCount);
        // The returned pointer must be the first new slot, measured from the block as it is after
        // the insertion.
        EXPECT_EQ(p, v.GetData() + c.m_uIndex);
        EXPECT_EQ(Keys(v), c.m_viExpected) << c.m_uIndex << " x" << c.m_uCount;
        // Only the new elements are constructed; the others move as bytes.
        EXPECT_EQ(qCOperationsItem::s_asLog, std::vector<std::string>(c.m_uCount, "new"));
    }
}

TEST_F(qCTVectorOperationsTest, InsertNothingAllocatesNothing)
{
    qCTVector<int> v;
    EXPECT_EQ(v.InsertN(0, 0), nullptr);
    EXPECT_EQ(v.GetCapacity(), 0u);
    v.AddParam(5);
    int* const pBlock = v.GetData();
    // Index 1 is the length, so the result is the address just past the last element, in the same
    // block.
    EXPECT_EQ(v.InsertN(1, 0), pBlock + 1);
    EXPECT_EQ(v.GetData(), pBlock);
    EXPECT_EQ(v.GetLength(), 1u);
}

TEST_F(qCTVectorOperationsTest, NewPlainElementsAreZero)
{
    qCTVector<char const*> vp;
    vp.AddParam("x");
    // Moving the one element to slot 3 leaves its old bytes in slot 0. The null found there shows
    // that the gap is constructed and not merely opened.
    vp.InsertN(0, 3);
    EXPECT_EQ(vp[0], nullptr);
    EXPECT_EQ(vp[2], nullptr);
    EXPECT_STREQ(vp[3], "x");
    qCTVector<int> vi;
    vi.AddParam(9);
    *vi.Insert(1) += 0;
    EXPECT_EQ(vi[1], 0);
}

TEST_F(qCTVectorOperationsTest, InsertCopiesAndConstructsFromArguments)
{
    ItemsVectorOperations v;
    Fill(v, {1, 2, 3});
    qCOperationsItem const aSource[] = {{7}, {8}, {9}};
    qCOperationsItem::s_asLog.clear();
    v.InsertCopyRange(1, aSource, 3);
    EXPECT_EQ(Keys(v), (std::vector<int>{1, 7, 8, 9, 2, 3}));
    EXPECT_EQ(qCOperationsItem::s_asLog, OperationsLog({"copy7", "copy8", "copy9"}));

    qCOperationsItem const oFive(5);
    v.InsertCopyN(0, oFive, 2);
    // The length is 8 here, so these two items go to slots 8 and 9; the insertion of two at index
    // 2 below moves them to 10 and 11.
    v.InsertParamN(v.GetLength(), 6, 60, 2u);  // two built from (key, id)
    int const aiKeys[] = {4, 3};
    // Builds items straight from ints through the key constructor, with no item to copy from.
    v.InsertParamRange(2, aiKeys, 2);
    EXPECT_EQ(Keys(v), (std::vector<int>{5, 5, 4, 3, 1, 7, 8, 9, 2, 3, 6, 6}));
    EXPECT_EQ(v[11].m_iId, 60);
}

// The count comes last, as an unsigned int; written any other way the call
// does not compile rather than insert something else.
template <class V, class... A>
constexpr bool c_bInsertParamNCompiles = requires(V& v, A... a) { v.InsertParamN(0u, a...); };
// The parameters in the requires expression are lvalues, so this also shows that a count held in a
// variable is accepted.
static_assert(c_bInsertParamNCompiles<qCTVector<int>, int, unsigned int>);
static_assert(!c_bInsertParamNCompiles<qCTVector<int>, int, int>);            // InsertParamN(i, 7, 1)
static_assert(!c_bInsertParamNCompiles<qCTVector<int>, unsigned int, int>);   // the count given first
static_assert(!c_bInsertParamNCompiles<qCTVector<int>, unsigned int>);        // no arguments

TEST_F(qCTVectorOperationsTest, InsertParamNTakesTheArgumentsThenTheCount)
{
    qCTVector<int> v;
    v.InsertN(0, 2);
    v.InsertParamN(1, 7, 1u);
    EXPECT_EQ(std::vector<int>(v.GetData(), v.GetData() + v.GetLength()), (std::vector<int>{0, 7, 0}));
    // A const variable as the count, where the call above passed a literal.
    unsigned int const uThree = 3;
    v.InsertParamN(0, 9, uThree);
    EXPECT_EQ(std::vector<int>(v.GetData(), v.GetData() + v.GetLength()), (std::vector<int>{9, 9, 9, 0, 7, 0}));
}

TEST_F(qCTVectorOperationsTest, InsertingTwentyIntoAnEmptyVectorGivesThirtyTwoSlots)
{
    qCTVector<int> v;
    v.InsertN(0, 20);
    // 20 elements do not fit in 16 slots, so doubling from 8 stops at 32; the 21st element then
    // fits without growth.
    EXPECT_EQ(v.GetCapacity(), 32u);
    v.Insert(0);
    EXPECT_EQ(v.GetCapacity(), 32u);
}

TEST_F(qCTVectorOperationsTest, RemoveKeepsOrderAndDestroysOnlyTheElement)
{
    struct Case
    {
        unsigned int m_uIndex;
        std::vector<int> m_viExpected;
    } const aCases[] = {{0, {2, 3}}, {1, {1, 3}}, {2, {1, 2}}};
    for (Case const& c : aCases)
    {
        ItemsVectorOperations v;
        Fill(v, {1, 2, 3});
        v.Remove(c.m_uIndex);
        EXPECT_EQ(Keys(v), c.m_viExpected);
        // Keys are index + 1 here. The single entry shows that elements moved down by one slot are
        // neither copied nor destroyed.
        EXPECT_EQ(qCOperationsItem::s_asLog, std::vector<std::string>{"del" + std::to_string(c.m_uIndex + 1)});
    }
    ItemsVectorOperations v;
    Fill(v, {1});
    v.Remove(0);
    // Removing the last element frees the block instead of keeping the minimum of eight slots.
    EXPECT_EQ(v.GetCapacity(), 0u);
    EXPECT_EQ(v.GetData(), nullptr);
}

TEST_F(qCTVectorOperationsTest, RemovalsShrinkByTheRule)
{
    qCTVector<int> v;
    v.SetLength(16, true);
    std::vector<unsigned int> vCapacities;
    while (v.GetLength() > 0)
    {
        v.Remove(0);
        vCapacities.push_back(v.GetCapacity());
    }
    // 16 slots down to 9 elements, 8 slots from the 8th element down to 1, freed at 0.
    std::vector<unsigned int> const vExpected = {16, 16, 16, 16, 16, 16, 16, 8, 8, 8, 8, 8, 8, 8, 8, 0};
    // The drop comes on reaching length 8, half of the 16 slots. From there eight slots are the
    // floor until the vector is empty.
    EXPECT_EQ(vCapacities, vExpected);

    qCTVector<int> w;
    w.SetLength(16, true);
    w._Realloc(16, 32);  // 16 elements in 32 slots
    ASSERT_EQ(w.GetCapacity(), 32u);
    w.Remove(3);
    // 15 elements are no more than half of 32, so the block shrinks to exactly 15 slots. The next
    // element doubles that to 30.
    EXPECT_EQ(w.GetCapacity(), 15u);
    w.Add();
    EXPECT_EQ(w.GetCapacity(), 30u);
}

TEST_F(qCTVectorOperationsTest, RemoveInstanceGoesByAddressNotValue)
{
    ItemsVectorOperations v;
    Fill(v, {4, 4, 4, 5});
    // Three elements have key 4; a search by value would have removed id 1 instead of id 3.
    v.RemoveInstance(v[2]);
    EXPECT_EQ(Ids(v), (std::vector<int>{1, 2, 4}));
}

TEST_F(qCTVectorOperationsTest, FindAndRemoveTakesTheFirstEqualElement)
{
    ItemsVectorOperations v;
    Fill(v, {1, 2, 3, 2});
    // 77 is no index of this vector, so finding it unchanged after the failed search proves that a
    // miss leaves the output alone.
    unsigned int uIndex = 77;
    EXPECT_TRUE(v.FindAndRemove(qCOperationsItem(2), uIndex));
    EXPECT_EQ(uIndex, 1u);
    EXPECT_EQ(Ids(v), (std::vector<int>{1, 3, 4}));
    uIndex = 77;
    EXPECT_FALSE(v.FindAndRemove(qCOperationsItem(9), uIndex));
    EXPECT_EQ(uIndex, 77u);
    EXPECT_TRUE(v.FindAndRemove(qCOperationsItem(1)));
    EXPECT_EQ(Ids(v), (std::vector<int>{3, 4}));
    ItemsVectorOperations vEmpty;
    EXPECT_FALSE(vEmpty.FindAndRemove(qCOperationsItem(1)));
}

TEST_F(qCTVectorOperationsTest, FindAndRemoveOfValuesTakesTheLastEqualElementForEach)
{
    qCTVector<char> v;
    for (char c : std::string("vxvw"))
        v.AddParam(c);
    char const acValues[] = {'v', 'q', 'v', 'w'};
    EXPECT_EQ(v.FindAndRemove(qCTBuffer<char const>(acValues, 4)), 3u);
    ASSERT_EQ(v.GetLength(), 1u);
    EXPECT_EQ(v[0], 'x');
    // Nothing but x is left, so the same list now matches no element.
    EXPECT_EQ(v.FindAndRemove(qCTBuffer<char const>(acValues, 4)), 0u);

    ItemsVectorOperations w;
    Fill(w, {1, 2, 1});
    qCOperationsItem const aValues[] = {{1}};
    EXPECT_EQ(w.FindAndRemove(qCTBuffer<qCOperationsItem const>(aValues, 1)), 1u);
    // Id 3, the last item with key 1, is gone. The overload for a single value would have taken id
    // 1 and left 2 and 3.
    EXPECT_EQ(Ids(w), (std::vector<int>{1, 2}));
}

namespace
{
// A named function, so that its address can be given to RemoveDuplicatesT as a template argument.
bool SameKey(qCOperationsItem const& a_ro1, qCOperationsItem const& a_ro2)
{
    return a_ro1.m_iKey == a_ro2.m_iKey;
}
} // namespace

TEST_F(qCTVectorOperationsTest, RemoveDuplicatesKeepsTheFirstOfEachGroup)
{
    struct Case
    {
        std::vector<int> m_viKeys;
        std::vector<int> m_viIds;
    } const aCases[] = {
        {{1, 2, 1, 3, 2}, {1, 2, 4}},  // a1 b a2 c b2 -> a1 b c
        {{7, 7, 7}, {1}},
        {{1, 2, 3}, {1, 2, 3}},
        {{}, {}},
    };
    for (Case const& c : aCases)
    {
        ItemsVectorOperations v;
        Fill(v, c.m_viKeys);
        v.RemoveDuplicatesT<&SameKey>();
        EXPECT_EQ(Ids(v), c.m_viIds);
    }
}

TEST_F(qCTVectorOperationsTest, AddIfNotFoundReturnsTheFirstMatchOrAppends)
{
    ItemsVectorOperations v;
    Fill(v, {1, 2, 2});
    qCOperationsItem& roFound = v.AddCopyIfNotFound(qCOperationsItem(2));
    // Slots 1 and 2 both hold key 2, and the first is returned. The id of 0 in the searched item
    // plays no part.
    EXPECT_EQ(&roFound, &v[1]);
    EXPECT_EQ(v.GetLength(), 3u);
    qCOperationsItem& roAdded = v.AddCopyIfNotFound(qCOperationsItem(5, 50));
    EXPECT_EQ(&roAdded, &v[3]);
    // The appended element is a copy of the whole item, id included, though the search looked at
    // the key alone.
    EXPECT_EQ(roAdded.m_iId, 50);

    EXPECT_EQ(&v.AddParamIfNotFound(1), &v[0]);
    qCOperationsItem& roBuilt = v.AddParamIfNotFound(8);
    EXPECT_EQ(roBuilt.m_iKey, 8);
    EXPECT_EQ(Keys(v), (std::vector<int>{1, 2, 2, 5, 8}));
}

// v.AddParam(v[i]) on a full vector: the growth may move the block before the
// new element is built, and the argument must not be read from the old block
// (the sanitizer build reports such a read).
TEST_F(qCTVectorOperationsTest, AnElementOfTheVectorCanBeAddedAgainWhenTheBlockGrows)
{
    ItemsVectorOperations v;
    Fill(v, {1, 2, 3, 4, 5, 6, 7, 8});
    // The block is full, so the next AddParam has to reallocate while its argument refers to slot
    // 2 of the old block.
    ASSERT_EQ(v.GetCapacity(), 8u);
    v.AddParam(v[2]);
    EXPECT_EQ(Keys(v), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 3}));
    EXPECT_EQ(Ids(v)[8], 3);
    EXPECT_EQ(qCOperationsItem::s_asLog, OperationsLog({"copy3"}));     // built once, then moved as bytes

    qCTVector<qCTString<char>> as;
    for (int i = 0; i < 16; ++i)
        as.AddParam(("owned text number " + std::to_string(i)).c_str());
    ASSERT_EQ(as.GetCapacity(), 16u);
    as.AddParam(as[15]);
    EXPECT_TRUE(as[16].Equals("owned text number 15"));
    // Different buffers: the new string is a copy with its own text, not a byte copy sharing the
    // pointer of element 15.
    EXPECT_NE(as[16].m_sz, as[15].m_sz);

    // A NaN equals nothing, itself included: it is appended from its own slot.
    qCTVector<float> af;
    for (int i = 0; i < 8; ++i)
        af.Add() = std::numeric_limits<float>::quiet_NaN();
    // Eight NaNs fill the eight slots. The search misses even the argument's own slot, so the
    // append grows the block while the argument still refers into it.
    float const& rfAdded = af.AddCopyIfNotFound(af[7]);
    EXPECT_EQ(&rfAdded, &af[8]);
    EXPECT_TRUE(std::isnan(af[8]));
}
