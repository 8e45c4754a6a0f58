// The service's queries on one small level: nodes found through overlaps and
// transitions, the character's disc, crossings, nearest points, borrowed
// slots and obstacles across node borders.
#include <gtest/gtest.h>

#include <memory>

#include "K/KCore/KTestClasses.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"

using namespace kpftest;

namespace
{
using CellSetOf = std::vector<std::pair<int, int>>;
// Four rows of four free cells; with the cell size of 1 set below, a node covers 4 by 4 units.
std::vector<std::string> const c_Free = {"0000", "0000", "0000", "0000"};

class CSrvPathFindingQueriesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The cell size is a global shared with other tests, so it is set anew for each one, and
        // the half and inverse are derived from it before any node is built or queried.
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
        CPFGrid::InitializePalette();
        m_pService = std::make_unique<CKSrvPathFinding>();
        // The graph query needs the search tables, so the service has to be initialised even
        // though no update runs here.
        ASSERT_EQ(m_pService->InitializeService(), 1);
        // 0 and 1 side by side, joined at x = 4; 2 with its first column blocked;
        // 3 to 5 three floors over one place, 3 the tallest; 6 and 7 the same
        // area; 8 beside them with a way into 7.
        m_G.AddNode({0, 0, 0}, c_Free);
        m_G.AddNode({4, 0, 0}, c_Free);
        m_G.AddNode({20, 0, 0}, {"7000", "7000", "7000", "7000"});
        // These three floors start at y = 0, 3 and 6 and end at 10. So y = 7 lies in all three, y
        // = 4 in the lower two and y = 1 in the first alone.
        m_G.AddNode({40, 0, 0}, c_Free, 10.0f);
        m_G.AddNode({40, 3, 0}, c_Free, 7.0f);
        m_G.AddNode({40, 6, 0}, c_Free, 4.0f);
        m_G.AddNode({60, 0, 0}, c_Free);
        m_G.AddNode({60, 0, 0}, c_Free);
        m_G.AddNode({64, 0, 0}, c_Free);
        // The boxes are the last half unit of node 0 and the first half unit of node 1. Side code
        // 0 puts the crossing edge on the maximum X of box A, at x = 4.
        m_pAB = &m_G.Link(0, 1, CKPFGraphTransition::c_u32FlagOpen,
                          {Portal(Box({3.5f, 0, 0}, {4, 2, 4}), Box({4, 0, 0}, {4.5f, 2, 4}), 0)});
        m_G.Link(1, 0, CKPFGraphTransition::c_u32FlagOpen,
                 {Portal(Box({4, 0, 0}, {4.5f, 2, 4}), Box({3.5f, 0, 0}, {4, 2, 4}), 1u << 7)});
        // Box A starts at 21.4 so that widening it by 0.2, for a character of size 0.3, moves its
        // edge to 21.2. There is no transition back from 0 to 2.
        m_pWide = &m_G.Link(2, 0, CKPFGraphTransition::c_u32FlagOpen,
                            {Portal(Box({21.4f, 0, 0}, {22, 2, 4}), Box({0, 0, 0}, {1, 2, 4}), 0)},
                            CPFCharacter{0x0F, 1.0f});
        m_G.Link(8, 7, CKPFGraphTransition::c_u32FlagOpen,
                 {Portal(Box({64, 0, 0}, {64.5f, 2, 4}), Box({63.5f, 0, 0}, {64, 2, 4}), 1u << 7)});
        m_G.Overlap(3, {5, 4});  // from the highest minimum Y down
        ASSERT_TRUE(m_G.Publish());
        // The service borrows the builder's nodes, so a cell changed through m_G is seen by the
        // next query.
        m_pService->m_Graph.m_ppNodes = m_G.m_Graph.m_ppNodes;
        m_pService->m_Graph.m_u32Count = m_G.m_Graph.m_u32Count;
    }
    void TearDown() override
    {
        // Detaching has to come before the service is destroyed, or both it and the builder would
        // hold the same array.
        m_pService->m_Graph.Initialize();  // the builder owns the array
        m_pService.reset();
    }

    // Declared first, so it is built before the graph and the service and outlives them.
    CKTestWorld m_World;
    CKTestPFGraph m_G;
    std::unique_ptr<CKSrvPathFinding> m_pService;
    // Kept so that the cases can switch the flags of these two transitions.
    CKPFGraphTransition* m_pAB = nullptr;
    CKPFGraphTransition* m_pWide = nullptr;
};

CPFPoint P(float a_fX, float a_fY, float a_fZ, int a_iNode)
{
    return CPFPoint{CVector3{a_fX, a_fY, a_fZ}, int16_t(a_iNode)};
}
}  // namespace

TEST_F(CSrvPathFindingQueriesTest, PointsFindTheirNodeThroughOverlapsTransitionsAndTheScan)
{
    struct SCase
    {
        char const* m_szWhat;
        CPFPoint m_Point;
        int m_iNode;
    };
    // The point at x = 62 lies in both 6 and 7. From 8 the transition leads to 7 before the scan
    // runs; from -1, or from 0, whose one transition leads to 1, the scan meets 6 first.
    SCase const aCases[] = {
        {"own node", P(1, 1, 1, 0), 0},
        {"neighbour through the transition", P(5, 1, 1, 0), 1},
        {"higher floor of two holding it", P(41, 7, 1, 3), 5},
        {"middle floor, below the top one", P(41, 4, 1, 3), 4},
        {"ground floor", P(41, 1, 1, 3), 3},
        {"through the transition before the scan", P(62, 1, 2, 8), 7},
        {"by the scan", P(62, 1, 2, -1), 6},
        {"by the scan from a far hint", P(62, 1, 2, 0), 6},
        {"nowhere", P(30, 1, 1, 0), -1},
        {"hint out of range", P(1, 1, 1, 300), 0},
    };
    for (SCase const& c : aCases)
    {
        // A copy, because the query writes the index it finds into the point.
        CPFPoint point = c.m_Point;
        EXPECT_EQ(m_pService->UpdateGraphNodeIndex(point), c.m_iNode >= 0) << c.m_szWhat;
        EXPECT_EQ(point.m_i16NodeIndex, c.m_iNode) << c.m_szWhat;
    }
}

TEST_F(CSrvPathFindingQueriesTest, PointWalkabilityKeepsTheDiscOffBlockedCellsOutsideWidenedPortals)
{
    CPFCharacter const wide{0x0F, 0.3f};
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Flags;  // of the transition out of node 2
        float m_fX;
        CPFCharacter m_Character;
        bool m_bWalkable;
    };
    // Node 2 starts at x = 20, so its blocked column ends at 21. At 21.2 a disc of 0.3 reaches
    // back to 20.9, at 21.5 only to 21.2, and one of 0.1 at 21.2 stops at 21.1.
    SCase const aCases[] = {
        {"disc reaches the blocked left cell", 0, 21.2f, wide, false},
        {"disc clear of it", 0, 21.5f, wide, true},
        {"thin character", 0, 21.2f, CPFCharacter{0x0F, 0.1f}, true},
        {"inside the widened box A", CKPFGraphTransition::c_u32FlagOpen, 21.2f, wide, true},
        {"just outside the widened box A", CKPFGraphTransition::c_u32FlagOpen, 21.19f, wide, false},
        {"closed transition", 0, 21.2f, wide, false},
        {"complex transition", 5, 21.2f, wide, false},
        {"character not allowed", CKPFGraphTransition::c_u32FlagOpen, 21.2f, CPFCharacter{0x07, 0.3f}, false},
        {"blocked cell", CKPFGraphTransition::c_u32FlagOpen, 20.5f, wide, false},
    };
    for (SCase const& c : aCases)
    {
        // The flags are written for every case, since the transition is shared. With z = 1.5 the
        // disc sits in the middle of its row, so X alone decides.
        m_pWide->m_u32Flags = c.m_u32Flags;
        EXPECT_EQ(m_pService->IsPointInGridWalkable(P(c.m_fX, 1, 1.5f, 2), c.m_Character), c.m_bWalkable) << c.m_szWhat;
    }
    // The grid's edges count as blocked sides; a point beside the grid is not walkable.
    EXPECT_FALSE(m_pService->IsPointInGridWalkable(P(0.1f, 1, 1.5f, 0), wide));
    // In the middle of the edge cell the disc spans 0.2 to 0.8 and stays inside the grid.
    EXPECT_TRUE(m_pService->IsPointInGridWalkable(P(0.5f, 1, 1.5f, 0), wide));
    // The query does not look for a better node: x = 9.5 is judged against node 0, which ends at
    // 4.
    EXPECT_FALSE(m_pService->IsPointInGridWalkable(P(9.5f, 1, 1.5f, 0), wide));
    // Before the grid, and past its last row (whose cell would lie past the codes).
    EXPECT_FALSE(m_pService->IsPointInGridWalkable(P(-1.5f, 1, 1.5f, 0), wide));
    EXPECT_FALSE(m_pService->IsPointInGridWalkable(P(2.5f, 1, 9.5f, 0), CPFCharacter{0x0F, 0.1f}));
    // The nodes run from 0 to 8, so index 9 names none.
    EXPECT_FALSE(m_pService->IsPointInGridWalkable(P(0.5f, 1, 1.5f, 9), wide));
}

TEST_F(CSrvPathFindingQueriesTest, CrossingsNeedAnOpenSimpleTransitionAndFreeSides)
{
    CPFCharacter const walker{0x0F, 0.1f};
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Flags;
        CPFPoint m_From, m_To;
        bool m_bWalkable;
    };
    uint32_t const uOpen = CKPFGraphTransition::c_u32FlagOpen;
    // The open path runs from x = 1.5 to 6.5 and meets the edge at x = 4, halfway. The one that
    // ends at 3.5 claims node 1 but stops short of the edge, so there is no crossing.
    SCase const aCases[] = {
        {"open simple", uOpen, P(1.5f, 1, 1.5f, 0), P(6.5f, 1, 1.5f, 1), true},
        {"closed", 0, P(1.5f, 1, 1.5f, 0), P(6.5f, 1, 1.5f, 1), false},
        {"complex", uOpen | 1, P(1.5f, 1, 1.5f, 0), P(6.5f, 1, 1.5f, 1), false},
        {"not crossing the edge", uOpen, P(1.5f, 1, 1.5f, 0), P(3.5f, 1, 1.5f, 1), false},
        {"no transition that way", uOpen, P(1.5f, 1, 1.5f, 0), P(21.5f, 1, 1.5f, 2), false},
    };
    for (SCase const& c : aCases)
    {
        m_pAB->m_u32Flags = c.m_u32Flags;
        EXPECT_EQ(m_pService->IsPathWalkableOnTwoGrids(c.m_From, c.m_To, walker), c.m_bWalkable) << c.m_szWhat;
    }
    m_pAB->m_u32Flags = uOpen;
    // A blocked cell on the far side, then on the near side.
    m_G.Node(1).m_Area.m_Grid.SetElement(CPFCellIndex{1, 1}, 7);
    // The path runs along z = 1.5, that is through row 1; the blocked cell of node 1 spans x from
    // 5 to 6, on the stretch after the crossing.
    EXPECT_FALSE(m_pService->IsPathWalkableOnTwoGrids(P(1.5f, 1, 1.5f, 0), P(6.5f, 1, 1.5f, 1), walker));
    // The far side is freed again so that the next failure can come from the near side alone.
    m_G.Node(1).m_Area.m_Grid.SetElement(CPFCellIndex{1, 1}, 0);
    // This cell, x from 2 to 3 in row 1, stays blocked for the checks within one node below.
    m_G.Node(0).m_Area.m_Grid.SetElement(CPFCellIndex{2, 1}, 7);
    EXPECT_FALSE(m_pService->IsPathWalkableOnTwoGrids(P(1.5f, 1, 1.5f, 0), P(6.5f, 1, 1.5f, 1), walker));
    // Within one node: the band, or the thin line past a blocked corner cell.
    EXPECT_FALSE(m_pService->IsPathWalkableInSameGrid(P(0.5f, 1, 1.5f, 0), P(3.5f, 1, 1.5f, 0), walker, true));
    EXPECT_TRUE(m_pService->IsPathWalkableInSameGrid(P(0.5f, 1, 0.5f, 0), P(3.5f, 1, 0.5f, 0), walker, false));
    // With size 0.1 the band at z = 0.9 reaches z = 1, the border of the blocked cell, and that is
    // enough to fail. At z = 0.5 it ends at 0.6, and the thin line never leaves row 0.
    EXPECT_FALSE(m_pService->IsPathWalkableInSameGrid(P(0.5f, 1, 0.9f, 0), P(3.5f, 1, 0.9f, 0), walker, false));
    EXPECT_TRUE(m_pService->IsPathWalkableInSameGrid(P(0.5f, 1, 0.9f, 0), P(3.5f, 1, 0.9f, 0), walker, true));
    // Neither area holds both points, so the query refuses them although an open transition joins
    // the nodes.
    EXPECT_FALSE(m_pService->IsPathWalkableInSameGrid(P(0.5f, 1, 0.5f, 0), P(5.5f, 1, 0.5f, 1), walker, true));
}

TEST_F(CSrvPathFindingQueriesTest, NearestPointsComeFromTheEarliestNearestNode)
{
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vPoint;
        CVector3 m_vNear;
        int m_iNode;
    };
    // On the border at x = 4 the distance to 0 and to 1 is zero, and the lower index stands. From
    // x = 30, node 2 ends 6 units away at 24, while node 3 starts 10 units away at 40.
    SCase const aCases[] = {
        {"inside node 3 only", {41, 1, 1}, {41, 1, 1}, 3},
        {"inside node 1", {5, 1, 1}, {5, 1, 1}, 1},
        {"inside 6 and 7: the earlier", {62, 1, 2}, {62, 1, 2}, 6},
        {"on the border of 0 and 1: the earlier", {4, 1, 1}, {4, 1, 1}, 0},
        {"beside node 2", {30, 1, 1}, {24, 1, 1}, 2},
    };
    for (SCase const& c : aCases)
    {
        CPFPoint const near = m_pService->FindNearestPointInBox(c.m_vPoint);
        EXPECT_EQ(near.m_vPosition, c.m_vNear) << c.m_szWhat;
        EXPECT_EQ(near.m_i16NodeIndex, c.m_iNode) << c.m_szWhat;
    }

    CPFPoint above = P(41, 12, 1, 3);
    EXPECT_FALSE(m_pService->IsValidOrFindNearestPointInTheBox(above));
    // The nearest point is on the top at y = 10, and the step inside takes another 0.001 in the
    // direction of the move, downwards.
    EXPECT_FLOAT_EQ(above.m_vPosition.y, 10.0f - 0.001f);
    EXPECT_FLOAT_EQ(above.m_vPosition.x, 41.0f);
    CPFPoint beside = P(-2, 1, 1, 0);  // the height within the node is kept
    EXPECT_FALSE(m_pService->IsValidOrFindNearestPointInTheBox(beside));
    // An exact comparison works here: the move is 2 units long, and dividing 0.001 by 2 and
    // multiplying it by 2 again loses nothing in binary.
    EXPECT_EQ(beside.m_vPosition, (CVector3{0.001f, 1, 1}));
    CPFPoint inside = P(1, 1, 1, 0);
    EXPECT_TRUE(m_pService->IsValidOrFindNearestPointInTheBox(inside));
    EXPECT_EQ(inside.m_vPosition, (CVector3{1, 1, 1}));
    CPFPoint nowhere = P(1, 1, 1, -1);
    EXPECT_FALSE(m_pService->IsValidOrFindNearestPointInTheBox(nowhere));

    float fDx = 0, fDz = 0;
    CPFCellIndex cell;
    // Node 1 starts at x = 4, so 6.25 is 2.25 cells in: cell 2 with 0.25 left over. z = 4 would be
    // cell 4 but counts as cell 3, which leaves a whole unit.
    m_pService->FindCellIndexAndInfos(P(6.25f, 1, 4.0f, 1), fDx, fDz, cell);
    EXPECT_EQ(cell, (CPFCellIndex{2, 3}));  // the maximum edge is in the last cell
    EXPECT_FLOAT_EQ(fDx, 0.25f);
    EXPECT_FLOAT_EQ(fDz, 1.0f);
    EXPECT_EQ(m_pService->FindTransitionBetween(0, 1), m_pAB);
    // The transition between these two leads from 2 to 0, and the lookup follows the direction.
    EXPECT_EQ(m_pService->FindTransitionBetween(0, 2), nullptr);
    EXPECT_EQ(m_pService->FindTransitionBetween(0, 900), nullptr);
}

TEST_F(CSrvPathFindingQueriesTest, GraphWalkabilityBorrowsASlotAndFailsWhenAllAreBusy)
{
    CPFCharacter const walker{0x0F, 0.1f};
    int16_t i16Count = 0;
    EXPECT_TRUE(m_pService->IsPathWalkableInGraph(P(1, 1, 1, 0), P(5, 1, 1, 1), walker, &i16Count));
    EXPECT_EQ(i16Count, 2);
    // The path goes from 2 through 0 to 1, three nodes with both ends counted.
    EXPECT_TRUE(m_pService->IsPathWalkableInGraph(P(21, 1, 1, 2), P(5, 1, 1, 1), walker, &i16Count));
    EXPECT_EQ(i16Count, 3);
    // Both points are valid, but no transition leads from 0 or 1 towards 3, so the search itself
    // fails.
    EXPECT_FALSE(m_pService->IsPathWalkableInGraph(P(1, 1, 1, 0), P(41, 1, 1, 3), walker));
    EXPECT_FALSE(m_pService->IsPathWalkableInGraph(P(1, 1, 1, 0), P(41, 1, 1, -1), walker));
    EXPECT_FALSE(m_pService->IsPathWalkableInGraph(P(9, 1, 1, 0), P(5, 1, 1, 1), walker));  // outside its node
    // Successful and failed queries alike must have left no slot in use.
    for (int i = 0; i < CKSrvPathFinding::c_iSlotCount; ++i)
    {
        EXPECT_TRUE(m_pService->m_aSlots[i].IsFree()) << i;
    }
    for (int i = 0; i < CKSrvPathFinding::c_iSlotCount; ++i)
    {
        // Requests take the slots in order from 0, and since no update runs they stay busy.
        ASSERT_EQ(m_pService->AskForPath(P(1, 1, 1, 0), P(2, 1, 1, 0), walker), i);
    }
    // The same request succeeded at the top of this test, so the lack of a slot is what fails it
    // now.
    EXPECT_FALSE(m_pService->IsPathWalkableInGraph(P(1, 1, 1, 0), P(5, 1, 1, 1), walker));
    m_pService->FreeSlot(7);
    // Slot 7 is the one free slot, so the query must borrow that one and give it back.
    EXPECT_TRUE(m_pService->IsPathWalkableInGraph(P(1, 1, 1, 0), P(5, 1, 1, 1), walker));
    EXPECT_TRUE(m_pService->m_aSlots[7].IsFree());
}

TEST_F(CSrvPathFindingQueriesTest, WideObstaclesMarkEveryNodeTheirCornersTouch)
{
    // Cells are listed row by row, x within z, so the expected lists have to follow that order.
    // Only the dynamic bit is tested, whatever else the element holds.
    auto Marked = [&](size_t a_Node) {
        CellSetOf result;
        CPFGrid const& grid = m_G.Node(a_Node).m_Area.m_Grid;
        for (uint8_t z = 0; z < grid.m_u8Height; ++z)
        {
            for (uint8_t x = 0; x < grid.m_u8Width; ++x)
            {
                if (grid.GetElement(CPFCellIndex{x, z}) & CPFGrid::c_u8DynamicBit)
                {
                    result.push_back({x, z});
                }
            }
        }
        return result;
    };
    EXPECT_TRUE(m_pService->SetDynamicObstacleWide(0, CVector3{3, 0, 1}, CVector3{5, 1, 2}, true));
    // In node 0 the maximum lies beyond the area: clamped to its edge, not lowered.
    EXPECT_EQ(Marked(0), (CellSetOf{{3, 1}, {3, 2}}));
    // In node 1 the box ends inside the area at 1 by 2 cells, exactly on cell borders; the cells
    // that start there are left out, so one cell remains.
    EXPECT_EQ(Marked(1), (CellSetOf{{0, 1}}));
    EXPECT_EQ(Marked(2), CellSetOf{});
    // Given no node, the corners still find theirs.
    EXPECT_TRUE(m_pService->SetDynamicObstacleWide(-1, CVector3{40.5f, 1, 0.5f}, CVector3{41.5f, 4, 1.5f}, true));
    // The corners at y = 1 find node 3. Those at y = 4 are refined to node 4, whose floor is at 3;
    // node 5 starts at 6 and holds no corner.
    EXPECT_EQ(Marked(3), (CellSetOf{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(Marked(4), (CellSetOf{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
    EXPECT_EQ(Marked(5), CellSetOf{});
    // The same box must be given again to clear it; nodes 3 and 4 keep their marks from the other
    // box.
    EXPECT_TRUE(m_pService->SetDynamicObstacleWide(0, CVector3{3, 0, 1}, CVector3{5, 1, 2}, false));
    EXPECT_EQ(Marked(0), CellSetOf{});
    EXPECT_EQ(Marked(1), CellSetOf{});
    // Only the fourth corner, (max x, max y, min z), lies in node 8: the others
    // are below every floor or beyond every area's z.
    EXPECT_TRUE(m_pService->SetDynamicObstacleWide(7, CVector3{63, -1, 3}, CVector3{65, 1, 5}, true));
    // Node 7 is marked because it was named, not through a corner. The box covers x from 63 and z
    // from 3, which leaves its last cell.
    EXPECT_EQ(Marked(7), (CellSetOf{{3, 3}}));
    // Here z = 5 lies beyond the area, so the maximum is clamped and not lowered, and the column
    // starting at x = 65 is marked too.
    EXPECT_EQ(Marked(8), (CellSetOf{{0, 3}, {1, 3}}));
    // Node 6 covers the same place as 7 but was neither named nor found by a corner, so it stays
    // unmarked.
    EXPECT_EQ(Marked(6), CellSetOf{});
}
