// The buffer view's bisection searches (checked against the standard bounds
// over many sorted runs), linear searches, swap and range assignment.
#include "Common/Containers/qBuffer.h"

#include "Common/Kernel/qString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The tag takes no part in the ordering, so elements with one key and different tags show whether
// a search looks at anything but the comparison function.
struct qSKeyed
{
    int m_iKey;
    int m_iTag;
};

bool _KeyIsLess(qSKeyed const& a_roA, qSKeyed const& a_roB)
{
    return a_roA.m_iKey < a_roB.m_iKey;
}

bool _IntIsLess(int const& a_iA, int const& a_iB)
{
    return a_iA < a_iB;
}

// The view works on the vector's own storage, so writes through it reach the vector. It must not
// be used after the vector is destroyed or reallocates.
template <class T>
qCTBuffer<T> _View(std::vector<T>& a_rat)
{
    return qCTBuffer<T>(a_rat.data(), static_cast<unsigned>(a_rat.size()));
}
} // namespace

TEST(qCTBuffer, FindSortedInsertIndexIsAnUpperBound)
{
    std::vector<int> ai = {1, 2, 2, 3};
    struct qSCase
    {
        int m_iItem;
        unsigned m_uExpected;
    };
    // The expected index is the first element greater than the item: for 2 in {1, 2, 2, 3} that is
    // index 3, after both equal elements. An item not below the last element gives the length, 4,
    // which is a place to insert and not an element to read.
    for (qSCase const& c : {qSCase{0, 0}, qSCase{1, 1}, qSCase{2, 3}, qSCase{3, 4}, qSCase{4, 4}})
        EXPECT_EQ(_View(ai).FindSortedInsertIndexT<_IntIsLess>(c.m_iItem), c.m_uExpected) << c.m_iItem;
    // A default-constructed view has no elements, so position 0 is the one possible answer.
    EXPECT_EQ(qCTBuffer<int>().FindSortedInsertIndexT<_IntIsLess>(5), 0u);

    // Every sorted run of lengths 0 to 40 with repeated keys, every key around them.
    for (unsigned uLength = 0; uLength <= 40; ++uLength)
    {
        std::vector<int> aiRun;
        // Gives 0, 0, 0, 2, 2, 2, 4 and so on: each key up to three times, and even keys alone, so
        // that odd items fall into the gaps between groups.
        for (unsigned u = 0; u < uLength; ++u)
            aiRun.push_back(static_cast<int>(u / 3) * 2);
        // Starts below the smallest element, 0, and ends above the largest, so both ends of the
        // run are covered.
        for (int iItem = -1; iItem <= static_cast<int>(uLength); ++iItem)
        {
            auto const itUpper = std::upper_bound(aiRun.begin(), aiRun.end(), iItem);
            ASSERT_EQ(_View(aiRun).FindSortedInsertIndexT<_IntIsLess>(iItem), itUpper - aiRun.begin())
                << "length " << uLength << " item " << iItem;
        }
    }
}

TEST(qCTBuffer, FindSortedInsertIndexComparesThroughTheGivenFunctionOnly)
{
    // Equal keys stay before the position whatever the other fields hold.
    std::vector<qSKeyed> ao = {{1, 9}, {2, 8}, {2, 7}, {3, 6}};
    // The tags 0 and 100 lie below and above the stored tags 8 and 7. Were tags compared too, {2,
    // 0} would land at index 1 instead of 3.
    EXPECT_EQ(_View(ao).FindSortedInsertIndexT<_KeyIsLess>({2, 0}), 3u);
    EXPECT_EQ(_View(ao).FindSortedInsertIndexT<_KeyIsLess>({2, 100}), 3u);
    EXPECT_EQ(_View(ao).FindSortedInsertIndexT<_KeyIsLess>({0, 0}), 0u);
}

TEST(qCTBuffer, FindDichoNearestLEqFindsTheLastElementNotGreater)
{
    std::vector<float> af = {0.0f, 1.0f, 2.0f};
    struct qSCase
    {
        float m_fValue;
        unsigned m_uExpected;
    };
    // A value below the first element is answered 0, the same as a match on the first, so a caller
    // that cares must compare the element itself. A NaN compares false with everything, and the
    // expected answer is then the last index.
    for (qSCase const& c : {qSCase{1.5f, 1}, qSCase{2.0f, 2}, qSCase{-1.0f, 0}, qSCase{9.0f, 2}, qSCase{0.0f, 0},
                            qSCase{std::numeric_limits<float>::quiet_NaN(), 2}})
        EXPECT_EQ(_View(af).FindDichoNearestLEq(c.m_fValue), c.m_uExpected) << c.m_fValue;

    std::vector<float> afOne = {5.0f};
    for (float const f : {-1.0f, 5.0f, 9.0f})
        EXPECT_EQ(_View(afOne).FindDichoNearestLEq(f), 0u) << f;

    // An empty buffer has no element to read: answered 0 without reading.
    EXPECT_EQ(qCTBuffer<float>().FindDichoNearestLEq(1.0f), 0u);

    for (unsigned uLength = 1; uLength <= 40; ++uLength)
    {
        std::vector<float> afRun;
        // Gives pairs 0, 0, 1, 1, 2, 2. The values tried advance by 0.5, which a float holds
        // exactly, so they hit each element and each midpoint without rounding.
        for (unsigned u = 0; u < uLength; ++u)
            afRun.push_back(static_cast<float>(u / 2));
        for (float fValue = -1.0f; fValue <= static_cast<float>(uLength); fValue += 0.5f)
        {
            long const lUpper = std::upper_bound(afRun.begin(), afRun.end(), fValue) - afRun.begin();
            // The last element not greater sits just before the upper bound. In {0, 0, 1, 1} the
            // value 0.5 has upper bound 2, so index 1 is expected. An upper bound of 0 is kept at
            // 0, since subtracting one would give -1 and wrap as unsigned.
            unsigned const uExpected = lUpper == 0 ? 0u : static_cast<unsigned>(lUpper - 1);
            ASSERT_EQ(_View(afRun).FindDichoNearestLEq(fValue), uExpected) << "length " << uLength << " value " << fValue;
        }
    }
}

TEST(qCTBuffer, FindAndContains)
{
    std::vector<int> ai = {4, 7, 7, 9};
    qCTBuffer<int> const at = _View(ai);
    // 99 is no index of this buffer, so it shows whether Find wrote its output.
    unsigned uIndex = 99;
    // 7 is at indices 1 and 2, and the first of them is reported.
    EXPECT_TRUE(at.Find(7, &uIndex));
    EXPECT_EQ(uIndex, 1u);
    // The index is optional: a null pointer asks just whether the item is present.
    EXPECT_TRUE(at.Find(9, nullptr));
    uIndex = 99;
    // A failed search leaves the caller's index as it was.
    EXPECT_FALSE(at.Find(5, &uIndex));
    EXPECT_EQ(uIndex, 99u);

    // The item's type may differ from the element's: a long is compared with int elements here.
    EXPECT_TRUE(at.ContainsT<long>(9L));
    EXPECT_FALSE(at.ContainsT<long>(5L));
    EXPECT_FALSE(qCTBuffer<int>().ContainsT<long>(0L));
}

TEST(qCTBuffer, ContainsComparesTheTextsOfStrings)
{
    std::vector<qCTString<char>> as;
    as.emplace_back("alpha");
    as.emplace_back("");
    as.emplace_back("beta");
    qCTBuffer<qCTString<char>> const at = _View(as);
    struct qSCase
    {
        char const* m_szText;
        bool m_bFound;
    };
    // A prefix, a longer text and a different case must all fail, so the whole text has to match
    // exactly.
    for (qSCase const& c : {qSCase{"beta", true}, qSCase{"bet", false}, qSCase{"betas", false},
                            qSCase{"Alpha", false}, qSCase{"", true}})
        EXPECT_EQ(at.ContainsT<char const*>(c.m_szText), c.m_bFound) << c.m_szText;
}

TEST(qCTBuffer, SwapInstancesExchangesTwoElements)
{
    int i1 = 1, i2 = 2, i3 = 3;
    std::vector<int*> ap = {&i1, &i2, &i3};
    // The elements are pointers, so the slots trade places while the integers they point to stay
    // untouched.
    _View(ap).SwapInstances(0, 2);
    EXPECT_EQ(ap, (std::vector<int*>{&i3, &i2, &i1}));
    _View(ap).SwapInstances(1, 1);          // with itself: unchanged
    EXPECT_EQ(ap, (std::vector<int*>{&i3, &i2, &i1}));
}

TEST(qCTBuffer, AssignAllRangeChangesContentsOnly)
{
    std::vector<int> aiTarget = {1, 2, 3};
    std::vector<short> asSource = {7, 8, 9};
    qCTBuffer<int> at = _View(aiTarget);
    qCTBuffer<short> const as = _View(asSource);
    // Each short is converted to int as it is assigned, so the two views need not share an element
    // type.
    at.AssignAllRange(as);
    EXPECT_EQ(aiTarget, (std::vector<int>{7, 8, 9}));
    // Both views still point at their own vectors: the values were copied, and the target was not
    // redirected to the source.
    EXPECT_EQ(at.GetData(), aiTarget.data());
    EXPECT_EQ(as.GetData(), asSource.data());

    // Lengths that differ: only the common elements, nothing past either end.
    std::vector<short> asShort = {5};
    // One source element against three targets: index 0 becomes 5, while 8 and 9 stay from the
    // assignment before.
    at.AssignAllRange(_View(asShort));
    EXPECT_EQ(aiTarget, (std::vector<int>{5, 8, 9}));
    std::vector<int> aiShort = {0};
    // The other way round, one target against three source elements: 7 is taken, and 8 and 9 are
    // ignored.
    _View(aiShort).AssignAllRange(as);
    EXPECT_EQ(aiShort, (std::vector<int>{7}));
}

TEST(qCTBuffer, ViewsOfConstElements)
{
    std::vector<int> ai = {3, 1};
    // A view of mutable elements converts to a view of const ones, which still offers length,
    // indexing and iteration.
    qCTBuffer<int const> const atConst = _View(ai);
    EXPECT_EQ(atConst.GetLength(), 2u);
    EXPECT_EQ(atConst[1], 1);
    int iSum = 0;
    for (int const i : atConst)
        iSum += i;
    EXPECT_EQ(iSum, 4);
}
