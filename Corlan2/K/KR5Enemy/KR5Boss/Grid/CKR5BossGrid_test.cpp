// The boss arena: its records, its cell queries and its path search.
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/CKR5BossGrid.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/KTestR5BossGrid.h"
#include "K/KCore/KTestClasses.h"

// The sanitizers' allocation hooks; a plain build skips the allocation check.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(void const volatile*, size_t),
                                                         void (*)(void const volatile*)) __attribute__((weak));

namespace
{
using kr5boss::CTestArena;
using kr5boss::OpenRows;

constexpr uint32_t c_u32Walk = CKR5BossGrid::eCellWalk;

// Copies the used part of the path, start first. A partial search leaves a negative length, which
// is read here as 0; otherwise the end pointer would lie before the start pointer.
std::vector<CPFCellIndex> Path(CKR5BossGrid const& a_rGrid)
{
    int const iLength = a_rGrid.m_i16PathLength < 0 ? 0 : a_rGrid.m_i16PathLength;
    return std::vector<CPFCellIndex>(a_rGrid.m_aPath, a_rGrid.m_aPath + iLength);
}

// Turns a path into one string, so a failed comparison prints the cells themselves. std::to_string
// promotes the 8-bit coordinates to int and writes digits, where streaming them directly would
// write characters.
std::string Text(std::vector<CPFCellIndex> const& a_Cells)
{
    std::string s;
    for (CPFCellIndex c : a_Cells)
    {
        s += "(" + std::to_string(c.x) + "," + std::to_string(c.z) + ")";
    }
    return s;
}

// Loads a 3 × 2 grid and then single cells from records written in memory, and compares each
// loaded field with what was written. At the end it feeds shortened copies of both records to
// fresh objects.
TEST(CKR5BossGrid, TheRecordsLandEveryField)
{
    CKR5BossGrid grid;
    CKR5BossCell cells[6];
    CKR5BossCell other;
    CKR5BossGrid trap;  // not a boss trap: the cell keeps none
    TKTestClass<2, 261, IKSerializable> bossTrap;
    // Slot 0 is null and is left out of the handles below, so entry i of handles is entry i + 1
    // here. Both lists must keep the same order for a written reference to resolve to the same
    // object.
    std::vector<IKSerializable*> objects = {nullptr, &grid, &cells[0], &cells[1], &cells[2],
                                            &cells[3], &cells[4], &cells[5], &trap, &other, &bossTrap};
    std::vector<IKSerializable*> handles(objects.begin() + 1, objects.end());
    CKTestLoadingInterface table;
    table.m_pObjects = &objects;

    kr5boss::SGridRecord record;
    record.m_u8Columns = 3;
    record.m_u8Rows = 2;
    // Cells are listed column by column, entry = column × rows + row. With 2 rows, entry 1 is (0,
    // 1), entry 3 is (1, 1) and entry 5 is (2, 1). The indices below use the same order, so entry
    // 2 is [1][0].
    record.m_Cells = {&cells[0], &cells[1], &cells[2], &trap, &cells[4], &cells[5]};  // a non-cell at (1, 1)
    record.m_vOrigin = CVector3(-5.0f, 2.5f, 7.0f);
    record.m_Words = {0x001, 0x200, 0x40F};
    record.m_Indices = {0, 1, 2, 0, 1, 2};
    CKTestMemFile gridFile(kr5boss::WrittenWithHandles(handles, [&](IKFile* f) { return kr5boss::WriteGrid(f, record); }),
                           &table);
    ASSERT_EQ(grid.Load(&gridFile, eSerializationLevel), 1);
    // The load must consume the record to its last byte, neither stopping early nor asking for
    // more.
    EXPECT_EQ(gridFile.m_uPosition, gridFile.m_Bytes.size());
    EXPECT_EQ(grid.m_u8ColumnCount, 3);
    EXPECT_EQ(grid.m_u8RowCount, 2);
    EXPECT_EQ(grid.m_vOrigin, CVector3(-5.0f, 2.5f, 7.0f));
    ASSERT_EQ(grid.m_u8PropertyCount, 3);
    EXPECT_EQ(grid.m_pu32Properties[2], 0x40Fu);
    EXPECT_EQ(grid.GetCell({0, 1}), &cells[1]);
    EXPECT_EQ(grid.GetCell({2, 1}), &cells[5]);
    // The object written for (1, 1) is a grid, so the slot loads as null, and the load as a whole
    // still succeeds.
    EXPECT_EQ(grid.GetCell({1, 1}), nullptr);
    EXPECT_EQ(grid.GetCell({3, 0}), nullptr);
    EXPECT_EQ(grid.m_ppu8PropertyIndices[1][0], 2);
    EXPECT_EQ(grid.m_Search.GetIndexTableSize(), 6u);
    EXPECT_EQ(grid.m_Search.GetPoolSize(), 11u);  // 6 cells, node 0 and the 4 of the capacity test

    // The four bytes of the index all differ, so a swapped or narrowed read would show. Neither
    // the index nor position (7, 9) fits the 3 × 2 grid: loading a cell stores the values as they
    // come, without comparing them with the grid.
    kr5boss::SCellRecord fields{&grid, &trap, 0x01020304, 7, 9, 127};
    CKTestMemFile cellFile(kr5boss::WrittenWithHandles(handles, [&](IKFile* f) { return kr5boss::WriteCell(f, fields); }),
                           &table);
    ASSERT_EQ(cells[0].Load(&cellFile, eSerializationLevel), 1);
    EXPECT_EQ(cells[0].m_pGrid, &grid);
    EXPECT_EQ(cells[0].m_pTrap, nullptr);
    EXPECT_EQ(cells[0].m_u32PropertyIndex, 0x01020304u);
    EXPECT_EQ(cells[0].m_u8Column, 7);
    EXPECT_EQ(cells[0].m_u8Row, 9);
    EXPECT_EQ(cells[0].m_u8StepCost, 127);
    // A grid reference of another class reads as none.
    kr5boss::SCellRecord wrong{&other, nullptr, 1, 0, 0, 0};
    CKTestMemFile wrongFile(kr5boss::WrittenWithHandles(handles, [&](IKFile* f) { return kr5boss::WriteCell(f, wrong); }),
                            &table);
    ASSERT_EQ(cells[1].Load(&wrongFile, eSerializationLevel), 1);
    EXPECT_EQ(cells[1].m_pGrid, nullptr);
    // A boss trap on the cell is kept, in its own field.
    kr5boss::SCellRecord trapped{&grid, &bossTrap, 2, 1, 0, 255};
    CKTestMemFile trappedFile(
        kr5boss::WrittenWithHandles(handles, [&](IKFile* f) { return kr5boss::WriteCell(f, trapped); }), &table);
    ASSERT_EQ(cells[2].Load(&trappedFile, eSerializationLevel), 1);
    EXPECT_EQ(cells[2].m_pTrap, &bossTrap);
    EXPECT_EQ(cells[2].m_pGrid, &grid);

    // Every truncation of either record fails and leaves the grid empty.
    for (size_t uCut = 0; uCut < gridFile.m_Bytes.size(); ++uCut)
    {
        CKR5BossGrid cut;
        CKTestMemFile in(std::vector<unsigned char>(gridFile.m_Bytes.begin(), gridFile.m_Bytes.begin() + long(uCut)),
                         &table);
        EXPECT_EQ(cut.Load(&in, eSerializationLevel), 0) << "cut at " << uCut;
        // The cell arrays and the counts must be cleared together. GetCell relies on the counts
        // alone before it indexes the arrays, so a count left above 0 beside a null array would
        // make it read through null.
        EXPECT_EQ(cut.m_pppCells, nullptr);
        EXPECT_EQ(cut.m_u8ColumnCount, 0);
    }
    for (size_t uCut = 0; uCut < cellFile.m_Bytes.size(); ++uCut)
    {
        CKR5BossCell cut;
        CKTestMemFile in(std::vector<unsigned char>(cellFile.m_Bytes.begin(), cellFile.m_Bytes.begin() + long(uCut)),
                         &table);
        EXPECT_EQ(cut.Load(&in, eSerializationLevel), 0) << "cut at " << uCut;
        EXPECT_EQ(cut.m_pGrid, nullptr);
    }
}

// Tries the six combinations of 0, 1 or 20 columns with 0 or 1 row; just 1 × 1 and 20 × 1 may
// load. A 30 × 20 arena then shows that a grid with more cells than search nodes can still be
// searched.
TEST(CKR5BossGrid, AGridWithoutColumnsOrRowsIsRefusedAndALargeOneIsSearchable)
{
    for (uint8_t u8Columns : {0, 1, 20})
    {
        for (uint8_t u8Rows : {0, 1})
        {
            kr5boss::SGridRecord record;
            record.m_u8Columns = u8Columns;
            record.m_u8Rows = u8Rows;
            // Null cells are enough here: the size decides the result, and a grid whose slots are
            // all empty still loads.
            record.m_Cells.assign(size_t(u8Columns) * u8Rows, nullptr);
            record.m_Indices.assign(size_t(u8Columns) * u8Rows, 0);
            CKTestMemFile in;
            kr5boss::WriteGrid(&in, record);
            // Writing left the position at the end of the file; the load has to start at the first
            // byte.
            in.m_uPosition = 0;
            CKR5BossGrid grid;
            EXPECT_EQ(grid.Load(&in, eSerializationLevel), u8Columns && u8Rows ? 1 : 0)
                << int(u8Columns) << " x " << int(u8Rows);
        }
    }
    // 30 × 20 = 600 cells: the map follows the arena, the pool stays at 400.
    CTestArena arena(OpenRows(30, 20), {c_u32Walk});
    ASSERT_TRUE(arena.m_bLoaded);
    EXPECT_EQ(arena.m_Grid.m_Search.GetIndexTableSize(), 600u);
    EXPECT_EQ(arena.m_Grid.m_Search.GetPoolSize(), 400u);
    // The start has the highest key of the map, 29 × 20 + 19 = 599, the last of the 600 entries.
    // Open cells cost 0 to enter, so distance alone guides the search along row 19 and few of the
    // 400 nodes are needed.
    arena.m_Grid.SearchPath(CPFCellIndex{29, 19}, CPFCellIndex{0, 19});
    EXPECT_EQ(arena.m_Grid.m_u32PathStatus, CKR5BossGrid::ePathComplete);
    EXPECT_EQ(Text(Path(arena.m_Grid)), "(29,19)(0,19)");
}

// The step cost follows the walk bit of the cell's property word: 0 with it, 255 without it. The
// obstacle bit alone does not close a cell to the search, as word 2 shows. The same rule must hold
// after loading, after a message and after a reset.
TEST(CKR5BossGrid, PostLoadAndTheCellMessageSetIndexAndStepCost)
{
    // Words: 0 walk, 1 blocked, 2 walk with an obstacle bit.
    CTestArena arena({"012", "120"}, {c_u32Walk, 0x200, c_u32Walk | 0x200});
    ASSERT_TRUE(arena.m_bLoaded);
    struct SCase
    {
        uint8_t m_u8Column, m_u8Row;
        uint32_t m_u32Index;
        uint8_t m_u8Cost;
    };
    for (SCase const& c : {SCase{0, 0, 0, 0}, SCase{1, 0, 1, 255}, SCase{2, 0, 2, 0}, SCase{0, 1, 1, 255},
                           SCase{1, 1, 2, 0}, SCase{2, 1, 0, 0}})
    {
        CKR5BossCell const& cell = arena.Cell(c.m_u8Column, c.m_u8Row);
        EXPECT_EQ(cell.m_u32PropertyIndex, c.m_u32Index) << int(c.m_u8Column) << "," << int(c.m_u8Row);
        EXPECT_EQ(cell.m_u8StepCost, c.m_u8Cost) << int(c.m_u8Column) << "," << int(c.m_u8Row);
    }
    // Level logic re-labels a cell: an index outside the table counts as word 0.
    struct SMessage
    {
        int32_t m_i32Index;
        uint8_t m_u8Cost;
        uint32_t m_u32Word;
    };
    CKR5BossCell& cell = arena.Cell(0, 0);
    // Index 3 is the first one past the table of three words, and -1 is stored as 0xFFFFFFFF but
    // read back as a signed number, so both give word 0 and cost 255. A valid index after a bad
    // one opens the cell again. INT_MAX comes last and is the value the checks below expect to
    // find.
    for (SMessage m : {SMessage{1, 255, 0x200}, SMessage{2, 0, c_u32Walk | 0x200}, SMessage{-1, 255, 0},
                       SMessage{0, 0, c_u32Walk}, SMessage{3, 255, 0}, SMessage{INT_MAX, 255, 0}})
    {
        int32_t i32 = m.m_i32Index;
        EXPECT_EQ(cell.MessageProc(0x1300, &i32), 0u);
        EXPECT_EQ(cell.m_u32PropertyIndex, uint32_t(m.m_i32Index));
        EXPECT_EQ(cell.m_u8StepCost, m.m_u8Cost) << m.m_i32Index;
        EXPECT_EQ(cell.GetPropertyWord(), m.m_u32Word) << m.m_i32Index;
    }
    int32_t i32 = 1;
    for (unsigned short u16 : {0x1301, 0x1200, 0x0400})
    {
        // Other messages return 1 and must leave the cell alone. Had one of them been acted on,
        // the index would now be 1 instead of INT_MAX.
        EXPECT_EQ(cell.MessageProc(u16, &i32), 1u);
    }
    EXPECT_EQ(cell.m_u32PropertyIndex, uint32_t(INT_MAX));
    // A restart gives the cells back the table's indices.
    arena.m_Grid.ResetCellProperties();
    EXPECT_EQ(cell.m_u32PropertyIndex, 0u);
    EXPECT_EQ(cell.m_u8StepCost, 0);
}

// With this origin, 4 columns and 3 rows cover x from 100 up to but not including 140, and z from
// -20 up to but not including 10. A lower edge belongs to its cell and an upper edge to the next
// one, so x = 110 is column 1 and x = 140 is outside. Height plays no part.
TEST(CKR5BossGrid, PositionsMapToCellsAndBack)
{
    CTestArena arena(OpenRows(4, 3), {c_u32Walk}, CVector3(100.0f, 2.0f, -20.0f));
    ASSERT_TRUE(arena.m_bLoaded);
    CKR5BossGrid const& grid = arena.m_Grid;
    struct SCase
    {
        CVector3 m_vPosition;
        bool m_bInside;
        CPFCellIndex m_Cell;
    };
    for (SCase const& c : {SCase{{100.0f, 50.0f, -20.0f}, true, {0, 0}}, SCase{{110.0f, 0.0f, -20.0f}, true, {1, 0}},
                           SCase{{139.9f, 0.0f, 9.9f}, true, {3, 2}}, SCase{{99.99f, 0.0f, -20.0f}, false, {255, 255}},
                           SCase{{100.0f, 0.0f, -20.01f}, false, {255, 255}},
                           SCase{{140.0f, 0.0f, -20.0f}, false, {255, 255}},
                           SCase{{100.0f, 0.0f, 10.0f}, false, {255, 255}},
                           SCase{{1e30f, 0.0f, 0.0f}, false, {255, 255}},
                           SCase{{__builtin_nanf(""), 0.0f, 0.0f}, false, {255, 255}}})
    {
        // Starts with a value that no case expects, so a failed lookup has to write (255, 255)
        // itself. FindVectorFromIndex behaves differently: on failure it leaves its output
        // untouched, as checked further down.
        CPFCellIndex cell{9, 9};
        EXPECT_EQ(grid.FindIndexFromVector(c.m_vPosition, cell), c.m_bInside) << c.m_vPosition.x;
        EXPECT_EQ(cell, c.m_Cell) << c.m_vPosition.x;
    }
    CVector3 v(1.0f, 1.0f, 1.0f);
    ASSERT_TRUE(grid.FindVectorFromIndex({3, 1}, v));
    // x = 3.5 × 10 + 100 = 135, z = 1.5 × 10 - 20 = -5, and y is the floor at 2 plus the lift of
    // 0.01.
    EXPECT_EQ(v, CVector3(135.0f, 2.01f, -5.0f));
    CVector3 const vUntouched(7.0f, 7.0f, 7.0f);
    for (CPFCellIndex outside : {CPFCellIndex{4, 0}, CPFCellIndex{0, 3}, CPFCellIndex{255, 255}})
    {
        v = vUntouched;
        EXPECT_FALSE(grid.FindVectorFromIndex(outside, v));
        EXPECT_EQ(v, vUntouched);
    }
    EXPECT_EQ(grid.GetCenterCell({3, 1}), CVector3(135.0f, 2.0f, -5.0f));
    // A cell reports its minimum corner, not its centre: x = 3 × 10 + 100 = 130 and z = 1 × 10 -
    // 20 = -10.
    arena.Cell(3, 1).GetPosition(v);
    EXPECT_EQ(v, CVector3(130.0f, 2.0f, -10.0f));
}

// Asks the four forward tests about the same neighbour. Where there is no neighbour, obstacle and
// void answer true and picked answers false, but walk allowed answers true. Walk allowed on its
// own therefore does not tell a caller that there is a cell ahead.
TEST(CKR5BossGrid, ForwardTestsReadTheNeighbourAndTreatTheBorder)
{
    // Words: 0 walk, 1 obstacle, 2 void and walk, 3 walk with picked.
    CTestArena arena({"013", "020"}, {c_u32Walk, 0x200, c_u32Walk | 0x400, c_u32Walk | 0x004});
    ASSERT_TRUE(arena.m_bLoaded);
    CKR5BossGrid const& grid = arena.m_Grid;
    struct SCase
    {
        CPFCellIndex m_Cell;
        uint8_t m_u8Direction;
        bool m_bObstacle, m_bVoid, m_bPicked, m_bWalk;
    };
    SCase const aCases[] = {
        {{0, 0}, 0, true, false, false, false},   // (1, 0): obstacle, not walkable
        {{0, 0}, 3, false, false, true, true},    // (0, 1): plain
        {{0, 1}, 0, false, true, false, true},    // (1, 1): void
        {{1, 0}, 0, false, false, true, true},    // (2, 0): picked allowed
        {{0, 0}, 1, true, true, false, true},     // row − 1 = 255: no neighbour
        {{0, 0}, 2, true, true, false, true},     // column − 1 = 255
        {{2, 1}, 0, true, true, false, true},     // column 3: outside
        {{2, 1}, 3, true, true, false, true},     // row 2: outside
        {{0, 0}, 4, true, true, false, true},     // no such direction
        {{0, 0}, 255, true, true, false, true},
    };
    for (SCase const& c : aCases)
    {
        EXPECT_EQ(grid.IsFowardCellIsObstacle(c.m_Cell, c.m_u8Direction), c.m_bObstacle) << Text({c.m_Cell}) << int(c.m_u8Direction);
        EXPECT_EQ(grid.IsFowardCellIsVoid(c.m_Cell, c.m_u8Direction), c.m_bVoid) << Text({c.m_Cell}) << int(c.m_u8Direction);
        // An obstacle or a void ahead makes this false. The picked bit is not needed: (0, 1) has
        // the walk bit alone and still passes.
        EXPECT_EQ(grid.IsFowardCellIsValidForPicked(c.m_Cell, c.m_u8Direction), c.m_bPicked) << Text({c.m_Cell}) << int(c.m_u8Direction);
        EXPECT_EQ(grid.IsFowardCellIsWalkAllowed(c.m_Cell, c.m_u8Direction), c.m_bWalk) << Text({c.m_Cell}) << int(c.m_u8Direction);
    }
    uint32_t u32Index = 99;
    EXPECT_TRUE(grid.InternGetNextCellPropertiesIndex({1, 0}, 3, u32Index));
    EXPECT_EQ(u32Index, 2u);
    // Row 0 has no row before it and direction 4 does not exist. Both calls return false and keep
    // the 2 from the successful call, so a caller must test the result before using the index.
    EXPECT_FALSE(grid.InternGetNextCellPropertiesIndex({1, 0}, 1, u32Index));
    EXPECT_FALSE(grid.InternGetNextCellPropertiesIndex({1, 0}, 4, u32Index));
    EXPECT_EQ(u32Index, 2u);
}

// Checks the search's own path length against the smoothed path the grid keeps. A straight run of
// 7 cells shrinks to its 2 ends, while a staircase of 7 keeps all 7 because each inner cell is a
// turn.
TEST(CKR5BossGrid, SearchesFindSmoothAndReportTheirPaths)
{
    struct SCase
    {
        char const* m_szName;
        unsigned m_uSize;
        std::vector<CPFCellIndex> m_Blocked;
        CPFCellIndex m_Start, m_Goal;
        uint32_t m_u32Status;
        int m_iFound;  // the search's own length; 0 none, < 0 partial
        char const* m_szPath;
    };
    // Closes column 2 except for row 4 in the arena of 5 × 5. The way round has 13 cells: 2 to
    // reach (1, 0), 4 down to (1, 4), 2 across to (3, 4), 4 up to (3, 0) and the goal. Smoothing
    // leaves the ends and the four corners.
    std::vector<CPFCellIndex> const wall = {{2, 0}, {2, 1}, {2, 2}, {2, 3}};
    SCase const aCases[] = {
        // Every inner cell turns (column + 1 before row + 1, the older of equal f first): nothing dropped.
        {"staircase", 20, {}, {0, 0}, {3, 3}, 2, 7, "(0,0)(1,0)(1,1)(2,1)(2,2)(3,2)(3,3)"},
        {"straight", 20, {}, {0, 0}, {6, 0}, 2, 7, "(0,0)(6,0)"},
        {"wall", 5, wall, {0, 0}, {4, 0}, 2, 13, "(0,0)(1,0)(1,4)(3,4)(3,0)(4,0)"},
        {"start is goal", 5, {}, {2, 3}, {2, 3}, 2, 1, "(2,3)"},
        {"adjacent", 5, {}, {1, 1}, {1, 2}, 2, 2, "(1,1)(1,2)"},
        {"goal closed, small", 5, {{4, 4}}, {0, 0}, {4, 4}, 1, 0, ""},
        {"goal closed, pool runs out", 20, {{19, 19}}, {0, 0}, {19, 19}, 33, -1, nullptr},
    };
    for (SCase const& c : aCases)
    {
        // A closed goal ends in one of two ways. In the small arena the reachable cells fit the
        // pool, the search runs out of cells and the status is 1. With 20 × 20 cells the pool runs
        // short first and the status is 33.
        CTestArena arena(OpenRows(c.m_uSize, c.m_uSize, c.m_Blocked), {c_u32Walk, 0});
        ASSERT_TRUE(arena.m_bLoaded) << c.m_szName;
        CKR5BossGrid& grid = arena.m_Grid;
        grid.SearchPath(c.m_Start, c.m_Goal);
        EXPECT_EQ(grid.m_u32PathStatus, c.m_u32Status) << c.m_szName;
        // The partial case must stay out of the other branch: its expected text is null, which
        // cannot be compared with a string.
        if (c.m_iFound < 0)
        {
            EXPECT_LT(grid.m_i16PathLength, 0) << c.m_szName;
            // More than 396 of the 400 records in use leaves fewer than four, the most neighbours
            // one expansion can add.
            EXPECT_GT(grid.m_Search.GetRecordsUsed(), 396) << c.m_szName;
        }
        else
        {
            EXPECT_EQ(grid.m_Search.GetPathLength(), c.m_iFound) << c.m_szName;
            EXPECT_EQ(Text(Path(grid)), c.m_szPath) << c.m_szName;
        }
        // Only a complete path gives points.
        CVector3 v(1.0f, 1.0f, 1.0f);
        grid.GetPoint(0, v);
        CVector3 vStart;
        grid.FindVectorFromIndex(c.m_Start, vStart);
        // Entry 0 is the start, at its cell centre with the 0.01 lift. For the other statuses
        // GetPoint overwrites the output with the null vector instead of leaving the ones set
        // above.
        EXPECT_EQ(v, c.m_u32Status == 2 ? vStart : g_nullVector) << c.m_szName;
    }
}

// A search reads the step costs from the cells as it goes, so a message to a cell takes effect at
// the next search with no rebuilding of the grid.
TEST(CKR5BossGrid, TheCellMessageClosesAndReopensAWay)
{
    // A corridor three cells long: (1, 0) is the only way from (0, 0) to (2, 0).
    CTestArena arena({"000", "111"}, {c_u32Walk, 0});
    ASSERT_TRUE(arena.m_bLoaded);
    CKR5BossGrid& grid = arena.m_Grid;
    int32_t i32Closed = 1;
    int32_t i32Open = 0;
    struct SStep
    {
        // Null means that this step searches without sending a message first.
        int32_t* m_pIndex;
        uint32_t m_u32Status;
    };
    for (SStep s : {SStep{nullptr, 2}, SStep{&i32Closed, 1}, SStep{&i32Open, 2}})
    {
        if (s.m_pIndex)
        {
            EXPECT_EQ(arena.Cell(1, 0).MessageProc(0x1300, s.m_pIndex), 0u);
        }
        grid.SearchPath(CVector3(5.0f, 0.0f, 5.0f), CVector3(25.0f, 0.0f, 5.0f));
        EXPECT_EQ(grid.m_u32PathStatus, s.m_u32Status);
        // x = 29 and z = 1 lie in cell (2, 0), the goal's cell, so any position in that cell
        // counts as arrived. After a failed search there is no last cell, and the answer is false.
        EXPECT_EQ(grid.IsAtLastPFCell(CVector3(29.0f, 0.0f, 1.0f)), s.m_u32Status == 2);
    }
    // A position off the grid: no path.
    grid.SearchPath(CVector3(5.0f, 0.0f, 5.0f), CVector3(-1.0f, 0.0f, 5.0f));
    EXPECT_EQ(grid.m_u32PathStatus, 1u);
    EXPECT_EQ(grid.m_i16PathLength, 0);
    EXPECT_FALSE(grid.IsAtLastPFCell(CVector3(29.0f, 0.0f, 1.0f)));
}

TEST(CKR5BossGrid, TheOpenListExpandsTheOlderOfEqualEstimates)
{
    // Both ways the start's first two neighbours tie on f = 1; the one
    // inserted first is expanded, and the goal is next to it. Neighbours go
    // in as row − 1, column + 1, row + 1, column − 1.
    CTestArena arena(OpenRows(3, 3), {c_u32Walk});
    ASSERT_TRUE(arena.m_bLoaded);
    // From (1, 0) the estimates are 5 for (2, 0), 1 for (1, 1) and 1 for (0, 0). Row + 1 goes in
    // before column - 1, so (1, 1) wins. On the way back row - 1 goes in first, and (0, 0) wins.
    arena.m_Grid.SearchPath(CPFCellIndex{1, 0}, CPFCellIndex{0, 1});
    EXPECT_EQ(Text(Path(arena.m_Grid)), "(1,0)(1,1)(0,1)");
    arena.m_Grid.SearchPath(CPFCellIndex{0, 1}, CPFCellIndex{1, 0});
    EXPECT_EQ(Text(Path(arena.m_Grid)), "(0,1)(0,0)(1,0)");
}

// Counts heap allocations through the sanitizer's hooks, but just while s_bCounting is set, so
// building the arena and the test framework's own work stay out of the count. OnAlloc runs inside
// the allocator and must not allocate itself.
struct SGridAllocations
{
    static inline long s_lCount = 0;
    static inline bool s_bCounting = false;
    static void OnAlloc(void const volatile*, size_t)
    {
        if (s_bCounting)
        {
            ++s_lCount;
        }
    }
    static void OnFree(void const volatile*) {}
    static bool Install()
    {
        // The static runs the installation once, even if the test is repeated in one process. The
        // hook function is a weak symbol, null when the runtime does not provide it, so its
        // address is tested before the call.
        static bool const s_bInstalled =
            __sanitizer_install_malloc_and_free_hooks && __sanitizer_install_malloc_and_free_hooks(OnAlloc, OnFree);
        return s_bInstalled;
    }
};

TEST(CKR5BossGrid, ASearchAllocatesNothing)
{
    if (!SGridAllocations::Install())
    {
        GTEST_SKIP() << "no allocation hooks in this build";
    }
    // The closed cells (5, 0) to (5, 2) force a detour on the first search, and the closed goal
    // (19, 19) makes the second run the pool short. The allocation count thus covers a complete
    // and a partial search.
    CTestArena arena(OpenRows(20, 20, {{19, 19}, {5, 0}, {5, 1}, {5, 2}}), {c_u32Walk, 0});
    ASSERT_TRUE(arena.m_bLoaded);
    SGridAllocations::s_lCount = 0;
    SGridAllocations::s_bCounting = true;
    arena.m_Grid.SearchPath(CPFCellIndex{0, 0}, CPFCellIndex{9, 0});
    // The second search overwrites the status, so the first is copied now and checked later. The
    // expectations wait until counting is off, because the test framework may allocate.
    uint32_t const u32Found = arena.m_Grid.m_u32PathStatus;
    arena.m_Grid.SearchPath(CPFCellIndex{0, 0}, CPFCellIndex{19, 19});
    SGridAllocations::s_bCounting = false;
    EXPECT_EQ(SGridAllocations::s_lCount, 0);
    EXPECT_EQ(u32Found, 2u);
    EXPECT_EQ(arena.m_Grid.m_u32PathStatus, 33u);
}
}  // namespace

