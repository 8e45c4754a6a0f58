// qUnique: later copies go, first occurrences stay in their order.
#include "Common/Containers/qUnique.h"

#include <gtest/gtest.h>

#include <vector>

TEST(qUnique, KeepsTheFirstOfEachValueInPlace)
{
    // Each row pairs an input with what must remain. In the third, the later 3, 1 and 3 go and 3,
    // 1, 2 stay, where a sorting version would give 1, 2, 3.
    struct
    {
        std::vector<int> m_viIn, m_viOut;
    } const a[] = {
        {{}, {}},
        {{4}, {4}},
        {{3, 1, 3, 2, 1, 3}, {3, 1, 2}},
        {{5, 5, 5}, {5}},
        {{1, 2, 3}, {1, 2, 3}},
    };
    for (auto const& r : a)
    {
        qCTVector<int> v;
        for (int i : r.m_viIn)
            v.AddParam(i);
        qUnique(v);
        EXPECT_EQ(std::vector<int>(v.begin(), v.end()), r.m_viOut);
    }
}
