// The vector's storage policy (capacity sequences of growth, shrink and exact
// sizing), element lifetime (what is constructed, assigned and destroyed, and
// in which order), value-initialisation per kind, and the allocator calls.
#include "Common/Containers/qVector.h"

#include "Common/Kernel/qString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
// On POSIX systems the parent sees only the low eight bits of an exit status, so 1000 arrives as
// 232.
constexpr int c_iVectorFatalExitStatus = 1000 & 0xFF;

// Logs every construction, copy, assignment and destruction with its value.
struct qCTrackedVector
{
    // Tests compare this with the exact sequence they expect, so both the number and the order of
    // operations count.
    static inline std::vector<std::string> s_asLog;
    static inline int s_iLive = 0;

    int m_iValue;

    // -1 marks a default-constructed item; the tests add items with values from 0 up.
    qCTrackedVector() : m_iValue(-1)
    {
        ++s_iLive;
        s_asLog.push_back("new");
    }
    // Not logged, so _AddTracked leaves no entries of its own and the log shows what the vector
    // does with the elements afterwards.
    explicit qCTrackedVector(int a_iValue) : m_iValue(a_iValue) { ++s_iLive; }
    qCTrackedVector(qCTrackedVector const& a_roOther) : m_iValue(a_roOther.m_iValue)
    {
        ++s_iLive;
        s_asLog.push_back("copy" + std::to_string(m_iValue));
    }
    qCTrackedVector& operator=(qCTrackedVector const& a_roOther)
    {
        // Logs the incoming value, not the one being replaced.
        s_asLog.push_back("assign" + std::to_string(a_roOther.m_iValue));
        m_iValue = a_roOther.m_iValue;
        return *this;
    }
    ~qCTrackedVector()
    {
        --s_iLive;
        s_asLog.push_back("del" + std::to_string(m_iValue));
    }
};

// A record with a user-written constructor (as the colour's opaque white).
struct qSWhite
{
    float m_af[4];
    // Ones cannot come from cleared memory, so reading them back proves that the constructor ran.
    qSWhite() : m_af{1, 1, 1, 1} {}
};

// A record whose declared constructor sets something, classed as plain:
// new elements are zero bytes and the constructor is not run.
struct qSPlainDeclared
{
    int m_i;
    // A 7 in a new element would show that this constructor ran; the tests expect 0.
    qSPlainDeclared() : m_i(7) {}
};

// A record without a user-written constructor but with a member that has one:
// cleared to zero first, then the member is constructed.
struct qSMixed
{
    int m_i;
    qSWhite m_oWhite;
};

// Four floats fill exactly 16 bytes, so consecutive elements keep the alignment without padding.
struct alignas(16) qSOverAligned
{
    float m_af[4];
};

// Copies the elements out as ints, so that a whole vector can be compared and printed in one
// EXPECT_EQ.
template <class T, class A, unsigned long N>
std::vector<int> _Values(qCTVector<T, A, N> const& a_roVector)
{
    std::vector<int> ai;
    for (T const& t : a_roVector)
        ai.push_back(static_cast<int>(t));
    return ai;
}

std::vector<int> _TrackedValues(qCTVector<qCTrackedVector> const& a_roVector)
{
    std::vector<int> ai;
    for (qCTrackedVector const& o : a_roVector)
        ai.push_back(o.m_iValue);
    return ai;
}

// The range is half open: from 0 to 3 adds 0, 1 and 2.
void _AddTracked(qCTVector<qCTrackedVector>& a_rVector, int a_iFrom, int a_iTo)
{
    for (int i = a_iFrom; i < a_iTo; ++i)
        a_rVector.AddParam(i);
}

class qCTVectorTest : public ::testing::Test
{
protected:
    void SetUp() override { qCTrackedVector::s_asLog.clear(); }
    // The body's vectors are gone by now, so a count other than zero means a missing or repeated
    // destructor call.
    void TearDown() override { EXPECT_EQ(qCTrackedVector::s_iLive, 0); }
};
} // namespace

// Outside the unnamed namespace, because a specialisation has to be declared in a namespace that
// encloses its template. It also has to come before the first use that would instantiate the
// general template for this type.
template <>
struct qSTIsPlainType<qSPlainDeclared>
{
    static constexpr bool c_bValue = true;
};

TEST_F(qCTVectorTest, StartsWithoutABlock)
{
    uint64_t const sAllocated = g_sTotalAlloc.load();
    qCTVector<int> ai;
    qCTVector<int> const aiCopy(ai);
    EXPECT_EQ(ai.GetLength(), 0u);
    EXPECT_EQ(ai.GetData(), nullptr);
    EXPECT_EQ(ai.GetCapacity(), 0u);
    EXPECT_EQ(aiCopy.GetData(), nullptr);
    // Neither the default constructor nor copying an empty vector may allocate, so the running
    // total has not moved.
    EXPECT_EQ(g_sTotalAlloc.load(), sAllocated);
}

TEST_F(qCTVectorTest, AppendingGrowsFromEightByDoubling)
{
    // Capacity after the n-th element.
    struct qSCase
    {
        unsigned m_uLength;
        unsigned m_uCapacity;
    };
    // One vector goes through all the rows, each continuing from the length the row before it
    // reached.
    qCTVector<int> ai;
    unsigned uLength = 0;
    for (qSCase const& c : {qSCase{1, 8}, qSCase{8, 8}, qSCase{9, 16}, qSCase{16, 16}, qSCase{17, 32},
                            qSCase{33, 64}, qSCase{100, 128}})
    {
        while (uLength < c.m_uLength)
            ai.Add() = static_cast<int>(uLength++);
        EXPECT_EQ(ai.GetCapacity(), c.m_uCapacity) << c.m_uLength;
    }
    // The block has been replaced four times by now, at 16, 32, 64 and 128 slots, and the values
    // must have come along.
    for (unsigned u = 0; u < uLength; ++u)
        ASSERT_EQ(ai[u], static_cast<int>(u));

    qCTVector<int> aiTwenty;
    // A single step from no block to 20 elements ends on the same doubling sequence as adding them
    // one at a time.
    aiTwenty._Grow(20);
    EXPECT_EQ(aiTwenty.GetCapacity(), 32u);
}

TEST_F(qCTVectorTest, GrowthDoublesFromAnUnevenCapacity)
{
    struct qSCase
    {
        unsigned m_uExact;
        unsigned m_uGrown;      // capacity after one more element
    };
    // Below eight slots growth goes to eight rather than to twice the size: 5 gives 8, not 10.
    // From eight up it doubles whatever is there, so 12 gives 24 and 15 gives 30.
    for (qSCase const& c : {qSCase{5, 8}, qSCase{12, 24}, qSCase{15, 30}, qSCase{8, 16}, qSCase{1, 8}})
    {
        qCTVector<int> ai;
        ai.SetLength(c.m_uExact, true);
        EXPECT_EQ(ai.GetCapacity(), c.m_uExact);
        ai.Add();
        EXPECT_EQ(ai.GetCapacity(), c.m_uGrown) << c.m_uExact;
    }
}

TEST_F(qCTVectorTest, ShrinkingWaitsForHalfTheSlotsAndStopsAtEight)
{
    qCTVector<int> ai;
    ai.SetLength(16, true);
    // Capacity after dropping to each length, from 15 down to 0.
    unsigned const auExpected[16] = {0, 8, 8, 8, 8, 8, 8, 8, 8, 16, 16, 16, 16, 16, 16, 16};
    for (unsigned uLength = 15; uLength-- > 0;)
    {
        ai.SetLength(uLength, false);
        // The table is indexed by length. Eight elements are half of 16 slots and bring the block
        // down to 8, where it stays until length 0 frees it.
        EXPECT_EQ(ai.GetCapacity(), auExpected[uLength]) << uLength;
    }
    EXPECT_EQ(ai.GetData(), nullptr);

    // 16 elements in 32 slots losing one: exactly 15 slots; one more: 30.
    qCTVector<int> aiHalf;
    aiHalf._Realloc(0, 32);
    // _Grow sets the length to 16 without constructing anything, which is enough for ints here.
    // The 32 slots already suffice and stay.
    aiHalf._Grow(16);
    aiHalf.SetLength(15, false);
    EXPECT_EQ(aiHalf.GetCapacity(), 15u);
    aiHalf.Add();
    EXPECT_EQ(aiHalf.GetCapacity(), 30u);

    // The threshold is inclusive: 8 and 9 elements alternate between 8 and 16 slots.
    qCTVector<int> aiEight;
    // Adding a ninth element needs 16 slots, and going back to 8 elements reaches half of them, so
    // each step across this border changes the block.
    aiEight.SetLength(8, false);
    for (int i = 0; i < 2; ++i)
    {
        aiEight.Add();
        EXPECT_EQ(aiEight.GetCapacity(), 16u);
        aiEight.SetLength(8, false);
        EXPECT_EQ(aiEight.GetCapacity(), 8u);
    }
}

TEST_F(qCTVectorTest, ShrinkingFromUnevenCapacities)
{
    struct qSCase
    {
        unsigned m_uCapacity;   // left by an exact SetLength
        unsigned m_uLength;     // then SetLength(m_uLength, false)
        unsigned m_uExpected;
    };
    // The target is the larger of the length and 8, taken when it is at most half the capacity,
    // rounded down. For 17 slots half is 8: length 8 shrinks the block, length 9 does not. For 64
    // the border is 32.
    for (qSCase const& c : {qSCase{15, 7, 15},      // 8 is above 15 / 2
                            qSCase{64, 10, 10},     // max(10, 8), not a power of two
                            qSCase{64, 33, 64}, qSCase{64, 32, 32}, qSCase{17, 8, 8}, qSCase{17, 9, 17}})
    {
        qCTVector<int> ai;
        ai.SetLength(c.m_uCapacity, true);
        ai.SetLength(c.m_uLength, false);
        EXPECT_EQ(ai.GetCapacity(), c.m_uExpected) << c.m_uCapacity << " -> " << c.m_uLength;
    }
}

TEST_F(qCTVectorTest, ExactAndGrowingSetLengthDestroyTheSameElements)
{
    struct qSCase
    {
        bool m_bExact;
        unsigned m_uCapacity;
    };
    // Exact sizing fits the block to 3 slots, while the growing kind stops at the minimum of 8.
    // The elements destroyed must not depend on which is used.
    for (qSCase const& c : {qSCase{true, 3}, qSCase{false, 8}})
    {
        qCTVector<qCTrackedVector> ao;
        _AddTracked(ao, 0, 10);
        ASSERT_EQ(ao.GetCapacity(), 16u);
        qCTrackedVector::s_asLog.clear();
        ao.SetLength(3, c.m_bExact);
        EXPECT_EQ(ao.GetCapacity(), c.m_uCapacity);
        EXPECT_EQ(qCTrackedVector::s_asLog,
                  (std::vector<std::string>{"del3", "del4", "del5", "del6", "del7", "del8", "del9"}));
        EXPECT_EQ(_TrackedValues(ao), (std::vector<int>{0, 1, 2}));
    }
}

TEST_F(qCTVectorTest, ExactSetLengthKeepsALargeEnoughBlockWhileGrowing)
{
    qCTVector<int> ai;
    ai.SetLength(20, false);
    ASSERT_EQ(ai.GetCapacity(), 32u);
    // A lower length with exact sizing fits the block at once, although the growing kind would
    // also have gone to 10 here.
    ai.SetLength(10, true);
    EXPECT_EQ(ai.GetCapacity(), 10u);
    // Stays at 10 slots, since the minimum of eight is more than half of them. This leaves a block
    // with room to spare for the next step.
    ai.SetLength(4, false);
    // Going up from 4 to 9 elements fits in the 10 slots, so exact sizing does not reallocate.
    ai.SetLength(9, true);
    EXPECT_EQ(ai.GetCapacity(), 10u);
    ai.SetLength(9, true);      // same length, spare slots: sized down to fit
    EXPECT_EQ(ai.GetCapacity(), 9u);
}

TEST_F(qCTVectorTest, SetLengthZeroAndClearFreeTheBlock)
{
    // Bytes allocated less bytes released. The test compares this difference at its end, so that
    // blocks freed in between cancel out and a leaked one shows.
    uint64_t const sLive = g_sTotalAlloc.load() - g_sTotalDealloc.load();
    for (bool const bExact : {true, false})
    {
        qCTVector<qCTrackedVector> ao;
        _AddTracked(ao, 0, 3);
        ao.SetLength(0, bExact);
        EXPECT_EQ(ao.GetData(), nullptr);
        EXPECT_EQ(ao.GetCapacity(), 0u);
        // Checked while the vector still exists, so its own destructor cannot have done the work.
        EXPECT_EQ(qCTrackedVector::s_iLive, 0);
    }
    qCTVector<int> ai;
    ai.Clear();                 // never allocated: nothing happens
    ai.SetLength(0, true);
    EXPECT_EQ(ai.GetCapacity(), 0u);
    ai.Add() = 4;
    ai.Clear();
    EXPECT_EQ(ai.GetData(), nullptr);
    ai.Add() = 5;               // allocates afresh
    EXPECT_EQ(ai.GetCapacity(), 8u);
    EXPECT_EQ(ai[0], 5);
    ai.Clear();
    EXPECT_EQ(g_sTotalAlloc.load() - g_sTotalDealloc.load(), sLive);
}

TEST_F(qCTVectorTest, EmptyDestroysTheElementsAndKeepsTheBlock)
{
    qCTVector<qCTrackedVector> ao;
    ao.Empty();                 // never allocated: nothing happens
    EXPECT_EQ(ao.GetCapacity(), 0u);
    // Nine elements, one more than the first block holds, so the capacity to be kept is 16 and not
    // the minimum.
    _AddTracked(ao, 0, 9);
    qCTrackedVector const* const pBlock = ao.GetData();
    qCTrackedVector::s_asLog.clear();
    uint64_t const uAllocated = g_sTotalAlloc.load();
    ao.Empty();
    EXPECT_EQ(qCTrackedVector::s_iLive, 0);
    // One destructor entry per element, although the block itself stays.
    EXPECT_EQ(qCTrackedVector::s_asLog.size(), 9u);
    EXPECT_EQ(ao.GetLength(), 0u);
    EXPECT_EQ(ao.GetCapacity(), 16u);
    _AddTracked(ao, 3, 5);      // refilled in the same block
    EXPECT_EQ(ao.GetData(), pBlock);
    EXPECT_EQ(_TrackedValues(ao), (std::vector<int>{3, 4}));
    // The total allocated does not go down on a release, so an equal value rules out even a block
    // that was freed and allocated again.
    EXPECT_EQ(g_sTotalAlloc.load(), uAllocated);
}

TEST_F(qCTVectorTest, ClearAndDestructorDestroyInAscendingOrder)
{
    {
        qCTVector<qCTrackedVector> ao;
        _AddTracked(ao, 0, 3);
        ao.Clear();
        EXPECT_EQ(qCTrackedVector::s_asLog, (std::vector<std::string>{"del0", "del1", "del2"}));
        // Cleared so that the last check sees the destructor's entries alone, without those of
        // Clear.
        qCTrackedVector::s_asLog.clear();
        _AddTracked(ao, 5, 7);
    }
    // The vector went out of scope at the closing brace above, and its destructor follows the same
    // order as Clear.
    EXPECT_EQ(qCTrackedVector::s_asLog, (std::vector<std::string>{"del5", "del6"}));
}

TEST_F(qCTVectorTest, ElementsMoveAsBytesWhenTheBlockChanges)
{
    qCTVector<qCTrackedVector> ao;
    _AddTracked(ao, 0, 8);
    qCTrackedVector::s_asLog.clear();
    // Forty elements take the block from 8 to 16, 32 and 64 slots.
    _AddTracked(ao, 8, 40);     // several reallocations
    // Nine is well below half of 64, so the block shrinks to exactly 9 slots after elements 9 to
    // 39 are destroyed.
    ao.SetLength(9, false);     // and a shrink
    EXPECT_EQ(ao.GetCapacity(), 9u);
    std::vector<std::string> asExpected;
    for (int i = 9; i < 40; ++i)
        asExpected.push_back("del" + std::to_string(i));
    EXPECT_EQ(qCTrackedVector::s_asLog, asExpected);  // no copy, no destruction of moved elements
    EXPECT_EQ(_TrackedValues(ao), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(qCTVectorTest, CopyFromReusesLiveElements)
{
    qCTVector<qCTrackedVector> aoSource;
    _AddTracked(aoSource, 10, 15);

    qCTVector<qCTrackedVector> ao;
    _AddTracked(ao, 0, 3);
    qCTrackedVector::s_asLog.clear();
    ao.CopyFrom(aoSource.GetData(), 5);
    // The three live elements are assigned to and the two extra slots are copy-constructed, since
    // they hold no object yet.
    EXPECT_EQ(qCTrackedVector::s_asLog,
              (std::vector<std::string>{"assign10", "assign11", "assign12", "copy13", "copy14"}));
    EXPECT_EQ(_TrackedValues(ao), (std::vector<int>{10, 11, 12, 13, 14}));

    qCTrackedVector::s_asLog.clear();
    ao.CopyFrom(aoSource.GetData() + 3, 2);
    // Two elements are reused by assignment, and the three left over are destroyed with the values
    // they had before the call.
    EXPECT_EQ(qCTrackedVector::s_asLog, (std::vector<std::string>{"assign13", "assign14", "del12", "del13", "del14"}));
    EXPECT_EQ(_TrackedValues(ao), (std::vector<int>{13, 14}));

    // Its own elements: each is assigned to itself, nothing else changes.
    qCTrackedVector const* const pData = ao.GetData();
    qCTrackedVector::s_asLog.clear();
    ao.CopyFrom(ao.GetData(), ao.GetLength());
    EXPECT_EQ(qCTrackedVector::s_asLog, (std::vector<std::string>{"assign13", "assign14"}));
    EXPECT_EQ(ao.GetData(), pData);
    // Two elements in eight slots stay as they are: the minimum of eight is more than half the
    // capacity.
    EXPECT_EQ(ao.GetCapacity(), 8u);

    // A count of zero frees the block, unlike Empty, which keeps it.
    ao.CopyFrom(aoSource.GetData(), 0);
    EXPECT_EQ(ao.GetData(), nullptr);
    EXPECT_EQ(ao.GetCapacity(), 0u);
}

TEST_F(qCTVectorTest, CopiesAreDeep)
{
    qCTVector<qCTVector<int>> aai;
    // The outer Add returns the new inner vector, and the inner Add returns its new int, which is
    // then set.
    aai.Add().Add() = 1;
    aai.Add().Add() = 2;
    aai[1].Add() = 3;
    qCTVector<qCTVector<int>> aaiCopy(aai);
    // Changed after the copy was made: the copy must still read 2, while the assignment further
    // down picks up the 9.
    aai[1][0] = 9;
    ASSERT_EQ(aaiCopy.GetLength(), 2u);
    EXPECT_NE(aaiCopy[1].GetData(), aai[1].GetData());
    EXPECT_EQ(_Values(aaiCopy[0]), (std::vector<int>{1}));
    EXPECT_EQ(_Values(aaiCopy[1]), (std::vector<int>{2, 3}));

    qCTVector<qCTVector<int>> aaiAssigned;
    // The target already owns an inner vector holding 7, so the assignment has to replace live
    // contents as well as add a second element.
    aaiAssigned.Add().Add() = 7;
    aaiAssigned = aai;
    EXPECT_EQ(_Values(aaiAssigned[0]), (std::vector<int>{1}));
    EXPECT_EQ(_Values(aaiAssigned[1]), (std::vector<int>{9, 3}));
}

TEST_F(qCTVectorTest, NewElementsAreValueInitialisedPerKind)
{
    // Stale bytes first: fill, drop the elements while keeping the block, regrow.
    qCTVector<int> ai;
    for (int i = 0; i < 8; ++i)
        ai.Add() = 0x5A5A5A5A;
    // Two elements in eight slots do not shrink the block, so slots 2 to 7 keep the old pattern
    // until the next line makes elements of them again.
    ai.SetLength(2, false);
    ai.SetLength(8, false);
    EXPECT_EQ(_Values(ai), (std::vector<int>{0x5A5A5A5A, 0x5A5A5A5A, 0, 0, 0, 0, 0, 0}));
    ai.SetLength(2, false);
    EXPECT_EQ(ai.Add(), 0);

    int iTarget = 0;
    qCTVector<int*> ap;
    ap.AddParam(&iTarget);
    ap.SetLength(0, false);
    ap.SetLength(3, true);
    for (int* p : ap)
        EXPECT_EQ(p, nullptr);

    qCTVector<qSWhite> ao;
    ao.SetLength(3, true);
    // The last float of each element is checked, which is 1 only if the constructor reached the
    // end of the record.
    for (qSWhite const& o : ao)
        EXPECT_EQ(o.m_af[3], 1.0f);

    qCTVector<qSPlainDeclared> aoPlain;
    aoPlain.SetLength(2, false);
    // Zero, not 7: the specialisation of qSTIsPlainType above makes new elements cleared bytes.
    EXPECT_EQ(aoPlain[0].m_i, 0);
    EXPECT_EQ(aoPlain.Add().m_i, 0);

    qCTVector<qSMixed> aoMixed;
    aoMixed.AddParam().m_i = 4;
    aoMixed.SetLength(0, false);
    aoMixed.SetLength(2, false);
    // m_i has no initialiser of its own, so its zero comes from the clearing, while the ones in
    // m_oWhite come from that member's constructor.
    EXPECT_EQ(aoMixed[0].m_i, 0);
    EXPECT_EQ(aoMixed[1].m_oWhite.m_af[0], 1.0f);

    qCTVector<qCTrackedVector> aoTracked;
    aoTracked.SetLength(2, false);
    EXPECT_EQ(qCTrackedVector::s_asLog, (std::vector<std::string>{"new", "new"}));
}

// Owning strings move as bytes through every reallocation; a wrong move
// would show as a double release or a leak under the sanitizer.
TEST_F(qCTVectorTest, StringElementsStartEmptyAndCopyDeeply)
{
    qCTVector<qCTString<char>> as;
    as.SetLength(2, true);
    EXPECT_EQ(as[0].m_uStrWord, 0x40000000u);
    EXPECT_EQ(as[1].m_uCapacity, 0u);
    for (int i = 0; i < 40; ++i)
        as.AddParam(std::to_string(i).c_str());
    as.SetLength(10, false);
    // The two empty strings come first, so element 9 was built from 9 - 2 = 7.
    EXPECT_TRUE(as[9].Equals("7"));

    qCTVector<qCTString<char>> asCopy(as);
    // Different buffers: the copy owns its text, which is why the change to as[9] below does not
    // reach it.
    EXPECT_NE(asCopy[9].m_sz, as[9].m_sz);
    as[9] = "changed";
    EXPECT_TRUE(asCopy[9].Equals("7"));
    // Takes elements 8 and 9 of the source, so the changed string lands at index 1. The other
    // eight strings of the copy are destroyed.
    asCopy.CopyFrom(as.GetData() + 8, 2);
    EXPECT_TRUE(asCopy[1].Equals("changed"));
    EXPECT_EQ(asCopy.GetLength(), 2u);
}

TEST_F(qCTVectorTest, EveryAllocatorCallCarriesTheBlockSizeAndAlignment)
{
    uint64_t const sAllocated = g_sTotalAlloc.load();
    uint64_t const sReleased = g_sTotalDealloc.load();
    qCTVector<qSOverAligned, qCBasicAllocator, 64> ao;
    ao.Add();
    // The first element allocates the minimum of eight slots, 8 times 16 bytes, and the counter
    // rises by exactly that.
    EXPECT_EQ(g_sTotalAlloc.load() - sAllocated, 8 * sizeof(qSOverAligned));
    for (int i = 0; i < 200; ++i)
    {
        ao.Add().m_af[0] = static_cast<float>(i);
        // Checked after every Add, because each new block has to honour the 64 bytes given as a
        // template argument, beyond the 16 the element type needs.
        ASSERT_EQ(reinterpret_cast<uintptr_t>(ao.GetData()) % 64, 0u);
        // The size recorded with the block has to follow the capacity, not the length.
        ASSERT_EQ(qCRealignAllocator::_ReadSize(ao.GetData()), ao.GetCapacity() * sizeof(qSOverAligned));
    }
    // The element added before the loop holds index 0, so the value i sits at index i + 1.
    EXPECT_EQ(ao[150].m_af[0], 149.0f);
    ao.Clear();
    // The sizes handed back on release must add up to the sizes requested over all the
    // reallocations.
    EXPECT_EQ(g_sTotalAlloc.load() - sAllocated, g_sTotalDealloc.load() - sReleased);

    qCTVector<float, qCBasicAllocator, 16> af;
    af.SetLength(3, true);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(af.GetData()) % 16, 0u);
    // The alignment argument wins over the 4 bytes of a float. The extra parentheses keep the
    // commas of the template arguments from splitting the macro's arguments.
    EXPECT_EQ((qCTVector<float, qCBasicAllocator, 16>::c_sAlign), 16u);
    EXPECT_EQ((qCTVector<char>::c_sAlign), 1u);
}

TEST_F(qCTVectorTest, ARunIsConstructedAndDestructedInAscendingOrder)
{
    // Raw storage with the right alignment, so that no constructor or destructor runs besides the
    // two calls under test.
    alignas(qCTrackedVector) unsigned char acSlots[3 * sizeof(qCTrackedVector)];
    qCTrackedVector* const p = reinterpret_cast<qCTrackedVector*>(acSlots);
    qSTTypeSpecifierUtil<qCTrackedVector>::Construct(p, 3);
    // The items come out of Construct with the same value, -1; numbering them makes the order of
    // destruction visible.
    for (int i = 0; i < 3; ++i)
        p[i].m_iValue = i;
    qSTTypeSpecifierUtil<qCTrackedVector>::Destruct(p, 3);
    EXPECT_EQ(qCTrackedVector::s_asLog, (std::vector<std::string>{"new", "new", "new", "del0", "del1", "del2"}));
}

TEST_F(qCTVectorTest, BuffersViewAVector)
{
    qCTVector<int> ai;
    for (int i : {3, 5, 8})
        ai.Add() = i;
    // The view takes over the vector's pointer and length without copying, so it is good only
    // while the block stays where it is.
    qCTBuffer<int const> const atView = ai;
    EXPECT_EQ(atView.GetLength(), 3u);
    EXPECT_EQ(atView.GetData(), ai.GetData());
    EXPECT_TRUE(atView.ContainsT(5));
}

TEST(qCTVectorDeathTest, LengthsTheCapacityCannotReachAreFatal)
{
    qCTVector<char> ac;
    // Doubling from 8 reaches 0x80000000 at most in 32 bits, and the length asked for is one more.
    // EXPECT_EXIT runs the call in a child process, so the fatal exit does not end the test
    // program.
    EXPECT_EXIT(ac._Grow(0x80000001u), testing::ExitedWithCode(c_iVectorFatalExitStatus), "A fatal error occurred");
}
