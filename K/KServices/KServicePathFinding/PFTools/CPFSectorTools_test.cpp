// Grid tools: which cells the line and band tests read, smoothing, free
// points and dynamic obstacles.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "K/KCore/KTestClasses.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"

using namespace kpftest;

namespace
{
using CellSet = std::set<std::pair<int, int>>;

// Shared fixture for the tests below. Cells are one unit wide, so in an area whose origin is (0,
// 0, 0) the point (2.5, 1.5) is the centre of cell (2, 1), and the expected values can be read
// straight from the coordinates.
class CPFSectorToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPFGrid::InitializePalette();
        // The size, its half and its inverse are separate globals, so a change to one needs the
        // other two changed with it.
        g_fPFFixedCellSize = 1.0f;
        g_fPFHalfFixedCellSize = 0.5f;
        g_fPFInvertFixedCellSize = 1.0f;
    }

    // The cells a test reads: blocking one of them alone must fail the test,
    // blocking any other must not.
    template <class TTest>
    CellSet CellsRead(CPFSector& a_rArea, TTest a_Test, int a_iX0 = 0, int a_iX1 = -1)
    {
        // The probe relies on a_Test passing on the grid as it stands. If it already failed, each
        // probed cell would be reported as read.
        CellSet read;
        CPFGrid& grid = a_rArea.m_Grid;
        // A negative last column, the default, stands for the grid's full width.
        int const iX1 = a_iX1 < 0 ? grid.m_u8Width - 1 : a_iX1;
        for (int z = 0; z < grid.m_u8Height; ++z)
        {
            for (int x = a_iX0; x <= iX1; ++x)
            {
                CPFCellIndex const cell{uint8_t(x), uint8_t(z)};
                // The old code is kept and put back after the probe, so just one cell differs from
                // the caller's grid at a time and the grid ends unchanged.
                uint8_t const u8Code = grid.GetElement(cell);
                grid.SetElement(cell, 7);
                if (!a_Test())
                {
                    read.insert({x, z});
                }
                grid.SetElement(cell, u8Code);
            }
        }
        return read;
    }

    CKTestWorld m_World;
};
}  // namespace

// Pins the exact cells of the line test through CellsRead, so a cell read too many shows up just
// as one too few does.
TEST_F(CPFSectorToolsTest, LinesReadTheirEndCellsAndTheCellsAtEachCrossing)
{
    CPFSector area;
    ASSERT_TRUE(FillArea(area, CVector3{0, 0, 0}, {"00000", "00000", "00000", "00000"}));
    struct SCase
    {
        char const* m_szWhat;
        CVector2 m_vFrom, m_vTo;
        CellSet m_Read;
    };
    // In the diagonal case (0, 1) is read but (1, 0) is not, so of the two cells beside the shared
    // corner just one counts. In the shallow case the line rises 1 over 4 columns and meets z = 1
    // at x = 2.5, which is why column 2 appears in both rows. The empty set for the same cell
    // means the line passes without depending on that cell's code.
    SCase const aCases[] = {
        {"horizontal", {0.5f, 0.5f}, {3.5f, 0.5f}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"horizontal backwards", {3.5f, 0.5f}, {0.5f, 0.5f}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        // The cell behind each crossing where the row changes: no corner cutting.
        {"diagonal", {0.5f, 0.5f}, {2.5f, 2.5f}, {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {1, 2}}},
        {"vertical", {1.5f, 0.2f}, {1.5f, 3.7f}, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
        {"shallow", {0.5f, 0.5f}, {4.5f, 1.5f}, {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {3, 1}, {4, 1}}},
        // Ends outside are not read; the cells inside the grid are.
        {"from outside", {-2.5f, 1.5f}, {2.5f, 1.5f}, {{0, 1}, {1, 1}, {2, 1}}},
        {"same cell", {1.2f, 1.2f}, {1.8f, 1.7f}, {}},
    };
    for (SCase const& c : aCases)
    {
        // The lambda goes back to the live area on each call, so it sees the cell that CellsRead
        // has just blocked.
        EXPECT_EQ(CellsRead(area, [&] { return area.IsPathWalkable(c.m_vFrom, c.m_vTo, false); }), c.m_Read)
            << c.m_szWhat;
    }
    // Strict asks for cost 1: code 2 (cost 2) passes only the ordinary test.
    area.m_Grid.SetElement(CPFCellIndex{2, 0}, 2);
    EXPECT_TRUE(area.IsPathWalkable(CVector2{0.5f, 0.5f}, CVector2{3.5f, 0.5f}, false));
    EXPECT_FALSE(area.IsPathWalkable(CVector2{0.5f, 0.5f}, CVector2{3.5f, 0.5f}, true));
}

// A line running purely along z, at a column number above 127. Held in a signed byte, 200 would
// turn into -56 and the line would read some other column.
TEST_F(CPFSectorToolsTest, ZMajorLineReadsItsColumnInAWideGrid)
{
    CPFSector area;
    ASSERT_TRUE(FillGrid(area.m_Grid, 250, 40, 0));
    // FillGrid is handed only the grid, so the bounds are set here. They must agree with it: 250
    // by 40 cells of one unit.
    area.m_Bounds = Box(CVector3{0, 0, 0}, CVector3{250, 2, 40});
    CellSet column;
    for (int z = 0; z < 40; ++z)
    {
        column.insert({200, z});
    }
    // Probing columns 198 to 202 takes 5 × 40 = 200 line tests instead of 10000, and still shows a
    // read that slips up to two columns to either side.
    EXPECT_EQ(CellsRead(area, [&] { return area.IsPathWalkable(CVector2{200.5f, 0.5f}, CVector2{200.5f, 39.5f}, false); },
                        198, 202),
              column);
}

// The band along z = 2.5 with half width 1 has its edges at z = 1.5 and z = 3.5. A blocked cell in
// row 2, between them, does not fail the test, so a caller cannot take success to mean that the
// whole band is free.
TEST_F(CPFSectorToolsTest, BandsReadOnlyTheirTwoEdgeLines)
{
    CPFSector area;
    ASSERT_TRUE(FillArea(area, CVector3{0, 0, 0}, {"00000000", "00000000", "00000000", "00000000", "00000000"}));
    CellSet edges;
    // The band ends at x = 6.5, in column 6, so column 7 of the eight must stay unread.
    for (int x = 0; x <= 6; ++x)
    {
        edges.insert({x, 1});
        edges.insert({x, 3});
    }
    // A half width of one cell puts the edges on rows 1 and 3; row 2 is the centre.
    EXPECT_EQ(CellsRead(area, [&] { return area.IsPathWalkableWithWidth(CVector2{0.5f, 2.5f}, CVector2{6.5f, 2.5f}, 1.0f, false); }),
              edges);
    // A zero-length band holds even on a blocked cell.
    area.m_Grid.SetElement(CPFCellIndex{1, 1}, 7);
    EXPECT_TRUE(area.IsPathWalkableWithWidth(CVector2{1.5f, 1.5f}, CVector2{1.5f, 1.5f}, 0.3f, false));
    EXPECT_TRUE(area.IsPathWalkable(CVector2{1.5f, 1.5f}, CVector2{1.5f, 1.5f}, false));
}

// The input runs from goal to start, while the corners come out from start to goal, as the case
// with two of them shows. The corners kept here leave out the start and goal cells, so a path in
// plain sight gives an empty list.
TEST_F(CPFSectorToolsTest, SmoothingKeepsOnlyTheCornersThatLineOfSightNeeds)
{
    using Cells = std::vector<CPFCellIndex>;
    // Lets the cases be written in walking order and turns them round for the call.
    auto Path = [](std::vector<std::pair<int, int>> const& a_StartFirst) {
        Cells cells;
        for (auto it = a_StartFirst.rbegin(); it != a_StartFirst.rend(); ++it)
        {
            cells.push_back(CPFCellIndex{uint8_t(it->first), uint8_t(it->second)});
        }
        return cells;  // goal first, as the search gives it
    };
    struct SCase
    {
        char const* m_szWhat;
        std::vector<std::string> m_Rows;
        std::vector<std::pair<int, int>> m_Path;  // start first
        Cells m_Corners;
    };
    // Staircase in a diagonal corridor: the free cells are the stairs and the
    // squares' fourth corners, and a wall above the last step.
    std::vector<std::string> const stairs = {"00777777", "00077777", "70007777", "77000000", "77700000",
                                             "77777777"};
    std::vector<std::pair<int, int>> const stairPath = {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {3, 2},
                                                        {3, 3}, {4, 3}, {5, 3}, {6, 3}, {7, 3}, {7, 4}};
    // With the first square's fourth corner blocked the first pass keeps (1, 0),
    // and the line of sight then needs it.
    std::vector<std::string> stairsFirstCornerBlocked = stairs;
    // Rows are indexed [z][x], so this blocks cell (0, 1). The diagonal line from (0, 0) to (1, 1)
    // reads that cell, so the step through (1, 0) can no longer be skipped.
    stairsFirstCornerBlocked[1][0] = '7';
    // The plain staircase needs (3, 3) because a straight line from (0, 0) to (7, 4) passes x = 3
    // at about z = 1.9, inside the blocked cell (3, 1). Both parts, (0, 0) to (3, 3) and (3, 3) to
    // (7, 4), stay on free cells.
    SCase const aCases[] = {
        {"free corridor", {"0000000", "0000000"}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}, {}},
        {"L bend", {"0000", "7770", "7770", "7770"}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}}, {{3, 0}}},
        {"equal-cost staircase", stairs, stairPath, {{3, 3}}},
        {"staircase, first square's corner blocked", stairsFirstCornerBlocked, stairPath, {{1, 0}, {3, 3}}},
    };
    for (SCase const& c : aCases)
    {
        CPFSector area;
        ASSERT_TRUE(FillArea(area, CVector3{10, 0, 20}, c.m_Rows)) << c.m_szWhat;
        area.m_Grid.SetForCharacter(0x0F);
        Cells const cells = Path(c.m_Path);
        auto const& s = c.m_Path.front();
        auto const& g = c.m_Path.back();
        // Cell centre in world space: the area starts at (10, 20), so cell (6, 0) gives (16.5,
        // 20.5). With an origin away from zero, mixing up world and cell coordinates cannot go
        // unnoticed.
        CVector3 const vStart{10.5f + s.first, 0, 20.5f + s.second};
        CVector3 const vGoal{10.5f + g.first, 0, 20.5f + g.second};
        Cells out(500);
        uint16_t const u16Count =
            area.OptimizeGridPath(vStart, vGoal, 0.1f, cells.data(), uint16_t(cells.size()), out.data(), 500);
        out.resize(u16Count <= 500 ? u16Count : 0);
        EXPECT_EQ(out, c.m_Corners) << c.m_szWhat;
        // The corners fit exactly; one fewer place overflows.
        if (!c.m_Corners.empty())
        {
            // Reached only with at least one corner, since on an empty list size() - 1 would wrap
            // to 65535. A single corner gives a capacity of 0, which must overflow too.
            uint16_t const u16Capacity = uint16_t(c.m_Corners.size() - 1);
            EXPECT_EQ(area.OptimizeGridPath(vStart, vGoal, 0.1f, cells.data(), uint16_t(cells.size()), out.data(),
                                            u16Capacity),
                      CPFSector::c_u16PathOverflow)
                << c.m_szWhat;
        }
    }
}

// With just two cells either may be dropped or kept, depending on what the exact start and goal
// points can see.
TEST_F(CPFSectorToolsTest, TwoCellPathsGiveNoneOneOrBothCells)
{
    // Start (0, 0), goal (1, 0); search start and goal points vary.
    CPFCellIndex const cells[2] = {{1, 0}, {0, 0}};
    struct SCase
    {
        char const* m_szWhat;
        std::vector<std::string> m_Rows;
        CVector3 m_vStart, m_vGoal;
        std::vector<CPFCellIndex> m_Corners;
    };
    // In the second case the goal point lies in the blocked cell (1, 1), so the goal cell (1, 0)
    // is kept as the last stop before it. In the third both points lie in the blocked row 1, and
    // both cells are kept, start cell first.
    SCase const aCases[] = {
        {"in sight", {"00", "00"}, {0.5f, 0, 0.5f}, {1.5f, 0, 0.5f}, {}},
        // The goal point lies past a blocked cell, the goal cell's centre is in sight.
        {"goal cell in sight", {"00", "07"}, {0.5f, 0, 0.2f}, {1.5f, 0, 1.5f}, {{1, 0}}},
        {"neither", {"00", "77"}, {0.5f, 0, 1.9f}, {1.9f, 0, 1.9f}, {{0, 0}, {1, 0}}},
    };
    for (SCase const& c : aCases)
    {
        CPFSector area;
        ASSERT_TRUE(FillArea(area, CVector3{0, 0, 0}, c.m_Rows));
        CPFCellIndex out[2] = {};
        uint16_t const u16Count = area.OptimizeGridPath(c.m_vStart, c.m_vGoal, 0.05f, cells, 2, out, 2);
        // A hard stop, because the next line reads u16Count entries from out, which has room for
        // two.
        ASSERT_EQ(u16Count, c.m_Corners.size()) << c.m_szWhat;
        EXPECT_EQ(std::vector<CPFCellIndex>(out, out + u16Count), c.m_Corners) << c.m_szWhat;
    }
}

TEST_F(CPFSectorToolsTest, NearestFreeCellSearchesRingsAndGivesUpAfterAHundred)
{
    CPFSector area;
    ASSERT_TRUE(FillGrid(area.m_Grid, 100, 100, 7));
    area.m_Bounds = Box(CVector3{0, 0, 0}, CVector3{100, 2, 100});
    // Starts away from zero, so the check after the failed search proves that failure overwrites
    // the output with the null vector.
    CVector3 out{5, 5, 5};
    EXPECT_FALSE(area.FindNearestPointFromObstacleBis(CVector3{50.5f, 1, 50.5f}, out));
    EXPECT_EQ(out, g_nullVector);

    struct SCase
    {
        char const* m_szWhat;
        std::vector<std::pair<int, int>> m_Free;
        CVector3 m_vPoint;
        bool m_bFound;
        CVector3 m_vOut;
    };
    // When the point's own cell is free the height becomes 0.01, but a cell found on a ring keeps
    // the point's height. Diagonal neighbours belong to the first ring: from (3.8, 3.9) the centre
    // (4.5, 4.5) is about 0.92 away and (2.5, 2.5) about 1.91. On a tie the lower column wins
    // here. The last case searches 99 rings, from (0, 0) to the opposite corner.
    SCase const aCases[] = {
        {"own cell free", {{3, 3}}, {3.2f, 1.5f, 3.7f}, true, {3.5f, 0.01f, 3.5f}},
        {"two rings out, point's height", {{5, 3}}, {3.2f, 1.5f, 3.7f}, true, {5.5f, 1.5f, 3.5f}},
        {"the nearer of one ring", {{2, 2}, {4, 4}}, {3.8f, 1.0f, 3.9f}, true, {4.5f, 1.0f, 4.5f}},
        {"equally near: the first met", {{2, 3}, {4, 3}}, {3.5f, 1.0f, 3.5f}, true, {3.5f - 1.0f, 1.0f, 3.5f}},
        {"beyond a hundred rings", {{99, 99}}, {0.5f, 1.0f, 0.5f}, true, {99.5f, 1.0f, 99.5f}},
    };
    for (SCase const& c : aCases)
    {
        // Blocks the whole grid again, or the free cells of the previous case would be found as
        // well.
        ASSERT_TRUE(FillGrid(area.m_Grid, 100, 100, 7));
        for (auto const& cell : c.m_Free)
        {
            area.m_Grid.SetElement(CPFCellIndex{uint8_t(cell.first), uint8_t(cell.second)}, 0);
        }
        EXPECT_EQ(area.FindNearestPointFromObstacleBis(c.m_vPoint, out), c.m_bFound) << c.m_szWhat;
        EXPECT_NEAR(out.x, c.m_vOut.x, 1e-5f) << c.m_szWhat;
        EXPECT_NEAR(out.y, c.m_vOut.y, 1e-5f) << c.m_szWhat;
        EXPECT_NEAR(out.z, c.m_vOut.z, 1e-5f) << c.m_szWhat;
    }
}

// A disc of radius 0.3 is kept inside its cell on the sides where the neighbour is blocked. Free
// sides do not move it, even when the disc overlaps them.
TEST_F(CPFSectorToolsTest, FreePositionKeepsTheDiscOffBlockedNeighboursAndDiagonals)
{
    struct SCase
    {
        char const* m_szWhat;
        std::vector<std::string> m_Rows;  // the point lies in cell (1, 1)
        float m_fX, m_fZ;
        float m_fOutX, m_fOutZ;
    };
    // The centre may be 0.5 - 0.3 = 0.2 from the middle of the cell before the disc crosses the
    // edge. The extra 0.001 keeps it just inside that limit.
    float const fIn = 1.5f - (0.5f - 0.3f) + 0.001f;  // inner bound on the low side: 1.301
    // The point (1.1, 1.1) is 0.1414 from the corner (1, 1). It is pushed out along the same ray
    // to a distance of 0.301, which gives about 1.213 on both axes.
    float const fCorner = 1.0f + 0.1f * (0.301f / 0.14142136f);
    // In the case that is far enough, (1.25, 1.3) is about 0.39 from the corner, more than the
    // radius, so it stays. In the last case the point moves down into row 0 and stops at z =
    // 0.699, its disc clear of the blocked row that starts at z = 1, while x is kept.
    SCase const aCases[] = {
        {"middle", {"777", "707", "777"}, 1.5f, 1.5f, 1.5f, 1.5f},
        {"near a blocked left", {"000", "700", "000"}, 1.1f, 1.5f, fIn, 1.5f},
        {"near a free left", {"000", "000", "000"}, 1.1f, 1.5f, 1.1f, 1.5f},
        {"near a blocked bottom", {"070", "000", "000"}, 1.5f, 1.05f, 1.5f, fIn},
        {"corner, both sides blocked", {"070", "700", "000"}, 1.1f, 1.1f, fIn, fIn},
        {"corner, left blocked", {"000", "700", "000"}, 1.1f, 1.1f, fIn, 1.1f},
        {"corner, bottom blocked", {"070", "000", "000"}, 1.1f, 1.1f, 1.1f, fIn},
        {"corner, free diagonal", {"000", "000", "000"}, 1.1f, 1.1f, 1.1f, 1.1f},
        {"corner, blocked diagonal", {"700", "000", "000"}, 1.1f, 1.1f, fCorner, fCorner},
        {"corner, blocked diagonal, far enough", {"700", "000", "000"}, 1.25f, 1.3f, 1.25f, 1.3f},
        {"blocked cell, moved into the free one", {"000", "777", "777"}, 1.2f, 1.2f, 1.2f, 0.5f + 0.2f - 0.001f},
    };
    for (SCase const& c : aCases)
    {
        CPFSector area;
        ASSERT_TRUE(FillArea(area, CVector3{0, 0, 0}, c.m_Rows));
        CVector3 out;
        ASSERT_TRUE(area.FindNearestVectorInCellFromObstacleBis(CVector3{c.m_fX, 0.5f, c.m_fZ}, out, 0.3f)) << c.m_szWhat;
        // The tolerance is a tenth of the 0.001 margin, so a result without the margin fails.
        EXPECT_NEAR(out.x, c.m_fOutX, 1e-4f) << c.m_szWhat;
        EXPECT_NEAR(out.z, c.m_fOutZ, 1e-4f) << c.m_szWhat;
    }
    CPFSector blocked;
    ASSERT_TRUE(FillArea(blocked, CVector3{0, 0, 0}, {"77", "77"}));
    CVector3 out;
    EXPECT_FALSE(blocked.FindNearestVectorInCellFromObstacleBis(CVector3{1, 0, 1}, out, 0.3f));
}

TEST_F(CPFSectorToolsTest, DynamicObstaclesMarkTheBoxCellsClampedToTheArea)
{
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vMin, m_vMax;
        CellSet m_Marked;
    };
    // Cells outside the grid are dropped, not treated as an error. An inverted box marks nothing,
    // yet the call is still expected to return true.
    SCase const aCases[] = {
        // A maximum on a cell edge stays out of the next cell.
        {"edges", {1, 0, 1}, {3, 1, 3}, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}},
        {"inside one cell", {0.2f, 0, 0.2f}, {0.4f, 1, 0.4f}, {{0, 0}}},
        {"past the far corner", {2.5f, 0, 3.5f}, {40, 40, 40}, {{2, 3}, {3, 3}}},
        {"before the near corner", {-9, -9, -9}, {0.5f, 0.5f, 1.0f}, {{0, 0}}},
        {"inverted", {3, 0, 3}, {1, 1, 1}, {}},
    };
    for (SCase const& c : aCases)
    {
        CPFSector area;
        ASSERT_TRUE(FillArea(area, CVector3{0, 0, 0}, {"0123", "4560", "0000", "0000"}));
        EXPECT_TRUE(area.SetDynamicObstacle(c.m_vMin, c.m_vMax, true)) << c.m_szWhat;
        CellSet marked;
        for (int z = 0; z < 4; ++z)
        {
            for (int x = 0; x < 4; ++x)
            {
                // The dynamic mark is bit 8, above the static codes 0 to 7 used in these rows, so
                // it can be tested whatever code lies beneath.
                if (area.m_Grid.GetElement(CPFCellIndex{uint8_t(x), uint8_t(z)}) & 8)
                {
                    marked.insert({x, z});
                }
            }
        }
        EXPECT_EQ(marked, c.m_Marked) << c.m_szWhat;
        area.SetDynamicObstacle(c.m_vMin, c.m_vMax, false);
        // Cell (1, 1) starts as 5 and is marked only in the "edges" case. Clearing must take away
        // the mark alone there, and leave the cell untouched in the others.
        EXPECT_EQ(area.m_Grid.GetElement(CPFCellIndex{1, 1}), 5) << c.m_szWhat;  // static code kept
    }
}

// Covers both overloads: with a target only the cells on the way to it count, without one the
// point's row and column are searched. False means either that no free cell was found or that the
// point already stands on one.
TEST_F(CPFSectorToolsTest, ObstacleEscapesAlongALineOrTheRowAndColumn)
{
    CPFSector area;
    ASSERT_TRUE(FillArea(area, CVector3{0, 0, 0}, {"77707", "77777", "07777", "77777", "77777"}));
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vPoint, m_vTowards;
        bool m_bFound;
        CVector3 m_vOut;
    };
    // The first case stops at (3, 0) although the target cell (4, 0) is blocked. The second ends
    // at (2, 0), one cell short of that free cell, and must not look past its end. The diagonal
    // crosses only blocked cells.
    SCase const aCases[] = {
        {"along the row", {0.5f, 1, 0.5f}, {4.5f, 1, 0.5f}, true, {3.5f, 0.01f, 0.5f}},
        {"line ends on a blocked cell", {0.5f, 1, 0.5f}, {2.5f, 1, 0.5f}, false, {}},
        {"diagonal line", {4.5f, 1, 4.5f}, {0.5f, 1, 0.5f}, false, {}},
        {"walkable point", {3.5f, 1, 0.5f}, {0.5f, 1, 0.5f}, false, {}},
    };
    for (SCase const& c : aCases)
    {
        CVector3 out{9, 9, 9};
        EXPECT_EQ(area.FindNearestPointFromObstacle(c.m_vPoint, c.m_vTowards, out), c.m_bFound) << c.m_szWhat;
        if (c.m_bFound)
        {
            EXPECT_EQ(out, c.m_vOut) << c.m_szWhat;
        }
    }
    // Row and column of (2, 2): (0, 2) two cells left, (2, 0) is blocked; (3, 0) is off both.
    CVector3 out;
    EXPECT_TRUE(area.FindNearestPointFromObstacle(CVector3{2.5f, 1, 2.5f}, out));
    EXPECT_EQ(out, (CVector3{0.5f, 0.01f, 2.5f}));
    area.m_Grid.SetElement(CPFCellIndex{4, 2}, 0);
    // The free cells (0, 2) and (4, 2) are both two columns away, so the position inside the cell
    // decides: from x = 2.9 the centres are 2.4 and 1.6 away, and the right one wins.
    EXPECT_TRUE(area.FindNearestPointFromObstacle(CVector3{2.9f, 1, 2.5f}, out));
    EXPECT_EQ(out, (CVector3{4.5f, 0.01f, 2.5f}));
    EXPECT_FALSE(area.FindNearestPointFromObstacle(CVector3{1.5f, 1, 4.5f}, out));  // nothing in its row or column
    EXPECT_FALSE(area.FindNearestPointFromObstacle(CVector3{0.5f, 1, 2.5f}, out));  // walkable
}

TEST_F(CPFSectorToolsTest, CircularObstaclesMarkADiscAndMissAreasTheyDoNotReach)
{
    CPFSector area;
    ASSERT_TRUE(FillGrid(area.m_Grid, 7, 7, 0));
    area.m_Bounds = Box(CVector3{0, 0, 0}, CVector3{7, 2, 7});
    // Reads the marks afresh from the grid on each call, so it can be compared after each change.
    auto Marked = [&] {
        CellSet marked;
        for (int z = 0; z < 7; ++z)
        {
            for (int x = 0; x < 7; ++x)
            {
                if (area.m_Grid.GetElement(CPFCellIndex{uint8_t(x), uint8_t(z)}) & 8)
                {
                    marked.insert({x, z});
                }
            }
        }
        return marked;
    };
    EXPECT_TRUE(area.SetCircularDynamicObstacle(CVector3{3.5f, 0, 3.5f}, 2.0f, true));
    CellSet disc;
    for (int z = 1; z <= 5; ++z)
    {
        // The rows are 3, 5, 5, 5 and 3 cells wide, 21 in all. Cell (2, 1) is marked although its
        // centre is about 2.24 from the disc's, beyond the radius of 2, so the rule is not simply
        // that the cell centre lies within the radius.
        int const iHalf = (z == 1 || z == 5) ? 1 : 2;
        for (int x = 3 - iHalf; x <= 3 + iHalf; ++x)
        {
            disc.insert({x, z});
        }
    }
    EXPECT_EQ(Marked(), disc);
    EXPECT_TRUE(area.SetCircularDynamicObstacle(CVector3{3.5f, 0, 3.5f}, 2.0f, false));
    EXPECT_EQ(Marked(), CellSet{});
    // A disc over the corner is clipped to the grid; one beyond the area sets nothing.
    EXPECT_TRUE(area.SetCircularDynamicObstacle(CVector3{0.5f, 0, 0.5f}, 1.0f, true));
    EXPECT_EQ(Marked(), (CellSet{{0, 0}, {1, 0}, {0, 1}}));
    // The disc reaches down to x = 10 - 2.9 = 7.1, just past the area's edge at 7. The marks of
    // the earlier disc must survive the refused call.
    EXPECT_FALSE(area.SetCircularDynamicObstacle(CVector3{10, 0, 3}, 2.9f, true));
    EXPECT_EQ(Marked(), (CellSet{{0, 0}, {1, 0}, {0, 1}}));
}
