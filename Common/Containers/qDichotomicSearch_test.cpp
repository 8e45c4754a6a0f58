/*
 * Checks the equality search over an inclusive index range in two ways: a table of chosen keys and
 * subranges, then a sweep against std::binary_search. The table pins exact indices, while the
 * sweep accepts whichever index holds an element equal to the key. Both use one instantiation over
 * int.
 */
#include "Common/Containers/qDichotomicSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
bool IsLessInt(const int& a, const int& b)
{
    return a < b;
}

using qSSearch = qSTDichotomicSearch<int, &IsLessInt>;
constexpr unsigned int c_uDichotomicNone = qSSearch::c_uNotFound;
} // namespace

TEST(qSTDichotomicSearch, FindEqTable)
{
    const std::vector<int> v = {1, 3, 5, 7, 9, 11};
    struct
    {
        int m_iKey;
        unsigned int m_uLo, m_uHi, m_uExpected;
    } const aCases[] = {
        {1, 0, 5, 0},       {11, 0, 5, 5},     {7, 0, 5, 3},       {5, 0, 5, 2},
        {0, 0, 5, c_uDichotomicNone}, {12, 0, 5, c_uDichotomicNone}, {4, 0, 5, c_uDichotomicNone}, {10, 0, 5, c_uDichotomicNone},
        {3, 1, 1, 1},       {5, 1, 1, c_uDichotomicNone},  {3, 2, 5, c_uDichotomicNone}, // key below element lo
        {9, 1, 3, c_uDichotomicNone},                      // key above element hi
        {5, 1, 2, 2},       {3, 1, 2, 1},
    };
    for (const auto& c : aCases)
        EXPECT_EQ(qSSearch::FindEq(c.m_iKey, v.data(), c.m_uLo, c.m_uHi), c.m_uExpected)
            << c.m_iKey << " in " << c.m_uLo << ".." << c.m_uHi;

    // Equal keys: the bisection settles on the middle one of three.
    const std::vector<int> vSame = {5, 5, 5};
    // With lo 0 and hi 2 the middle is 1. The key is not below it, so lo becomes 1, the loop stops
    // and element 1 matches first.
    EXPECT_EQ(qSSearch::FindEq(5, vSame.data(), 0, 2), 1u);
}

// Every key in and around every run length up to 40, checked against std::binary_search.
TEST(qSTDichotomicSearch, AgreesWithBinarySearchOnEveryLength)
{
    for (int iLength = 1; iLength <= 40; ++iLength)
    {
        std::vector<int> v;
        // Past the middle the values turn odd: length 4 gives 0, 2, 4, 7. Absent keys thus differ
        // between the halves.
        for (int i = 0; i < iLength; ++i)
            v.push_back(2 * i + (i > iLength / 2 ? 1 : 0));
        for (int iKey = -2; iKey <= 2 * iLength + 3; ++iKey)
        {
            // Lengths start at 1 because FindEq reads both end elements at once, and length 0
            // would wrap the upper index.
            const unsigned int u = qSSearch::FindEq(iKey, v.data(), 0, (unsigned int)iLength - 1);
            if (std::binary_search(v.begin(), v.end(), iKey))
            {
                // Must come first: the not-found value would index far outside the vector.
                ASSERT_NE(u, c_uDichotomicNone) << iLength << " " << iKey;
                ASSERT_EQ(v[u], iKey);
            }
            else
                ASSERT_EQ(u, c_uDichotomicNone) << iLength << " " << iKey;
        }
    }
}
