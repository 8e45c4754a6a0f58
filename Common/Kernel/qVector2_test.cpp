/*
 * Checks that a grid keeps each value at its row and column while the row length and row count
 * change. Grids are filled with 1, 2, 3 and so on in storage order, so a misplaced value shows up
 * when the flat contents are compared. Zeros in an expected list therefore mark newly added cells.
 */
#include "Common/Kernel/qVector2.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using qCGrid = qCTVector2<float, qCBasicAllocator>;

// Rows are set first, while the row length is still 0, so the second call widens existing empty
// rows. Row r, column c then holds r * a_uColumns + c + 1.
qCGrid MakeGrid(unsigned int a_uRows, unsigned int a_uColumns)
{
    qCGrid o;
    o.SetRowsCount(a_uRows);
    o.SetRowLength(a_uColumns);
    for (unsigned int u = 0; u < o.m_vElements.m_uLength; ++u)
        o.m_vElements.m_ptData[u] = float(u + 1);
    return o;
}

std::vector<float> Values(const qCGrid& a_o)
{
    return std::vector<float>(a_o.m_vElements.m_ptData, a_o.m_vElements.m_ptData + a_o.m_vElements.m_uLength);
}
} // namespace

TEST(qCTVector2, RowLengthChangesKeepRowsAndColumns)
{
    // Widening 2x3 to 4 moves row 1 from offset 3 to offset 4 and zeroes offsets 7 and 3.
    struct
    {
        unsigned int m_uRows, m_uColumns, m_uNewColumns;
        std::vector<float> m_vExpected;
    } const aCases[] = {
        {2, 3, 4, {1, 2, 3, 0, 4, 5, 6, 0}},
        {2, 3, 2, {1, 2, 4, 5}},
        {2, 3, 3, {1, 2, 3, 4, 5, 6}},
        {3, 2, 5, {1, 2, 0, 0, 0, 3, 4, 0, 0, 0, 5, 6, 0, 0, 0}},
        {3, 3, 1, {1, 4, 7}},
        {1, 2, 4, {1, 2, 0, 0}},
        {2, 2, 0, {}},
    };
    for (const auto& c : aCases)
    {
        qCGrid o = MakeGrid(c.m_uRows, c.m_uColumns);
        o.SetRowLength(c.m_uNewColumns);
        EXPECT_EQ(o.m_uRowLength, c.m_uNewColumns);
        EXPECT_EQ(o.m_uRowsCount, c.m_uRows);
        EXPECT_EQ(Values(o), c.m_vExpected) << c.m_uRows << "x" << c.m_uColumns << " to " << c.m_uNewColumns;
    }
}

TEST(qCTVector2, CallingTheWrongDirectionStillResizesSafely)
{
    qCGrid o = MakeGrid(2, 3);
    o.IncreaseRowLength(2);
    EXPECT_EQ(Values(o), (std::vector<float>{1, 2, 4, 5}));
    o.DecreaseRowLength(3);
    EXPECT_EQ(Values(o), (std::vector<float>{1, 2, 0, 4, 5, 0}));
}

TEST(qCTVector2, RowsCountAppendsZeroRowsOrDropsRowsExactly)
{
    qCGrid o = MakeGrid(2, 3);
    o.SetRowsCount(3);
    EXPECT_EQ(Values(o), (std::vector<float>{1, 2, 3, 4, 5, 6, 0, 0, 0}));
    o.SetRowsCount(1);
    EXPECT_EQ(Values(o), (std::vector<float>{1, 2, 3}));
    // Shrinking asks the vector for an exact block, so the capacity falls to one row of three.
    EXPECT_EQ(o.m_vElements.GetCapacity(), 3u);
    EXPECT_EQ(o.m_uRowsCount, 1u);
}

TEST(qCTVector2, RowLengthWithoutRowsOnlyChangesTheLength)
{
    // With no rows there is nothing to allocate; the stored length takes effect once rows are
    // added, 2 * 5 = 10 zeros.
    qCGrid o;
    o.SetRowLength(5);
    EXPECT_EQ(o.m_uRowLength, 5u);
    EXPECT_EQ(o.m_vElements.m_uLength, 0u);
    EXPECT_EQ(o.m_vElements.GetCapacity(), 0u);
    o.SetRowsCount(2);
    EXPECT_EQ(Values(o), std::vector<float>(10, 0.0f));
}

TEST(qCTVector2, CopyKeepsShapeAndValues)
{
    const qCGrid o = MakeGrid(2, 3);
    const qCGrid oCopy(o);
    EXPECT_EQ(oCopy.m_uRowLength, 3u);
    EXPECT_EQ(oCopy.m_uRowsCount, 2u);
    EXPECT_EQ(Values(oCopy), Values(o));
    // The copy must own a separate block.
    EXPECT_NE(oCopy.m_vElements.m_ptData, o.m_vElements.m_ptData);
}
