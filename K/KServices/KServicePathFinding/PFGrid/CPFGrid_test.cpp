// Grids and areas: packing, palette, cost mask, cell lookups and loads.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "K/KCore/KTestClasses.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"

using namespace kpftest;

namespace
{
// Builds small grids and areas in memory, then checks how codes are packed into nibbles, turned
// into costs, looked up by position and carried through files. The palette is static and shared by
// all grids, so SetUp resets it before each test; without that, the costs one test leaves behind
// would reach the next. File tests write a record to a memory file and load it from the start into
// a fresh object. Refused loads are also checked for what they leave behind, which must be an
// empty area.
class CPFGridTest : public ::testing::Test
{
protected:
    void SetUp() override { CPFGrid::InitializePalette(); }
    CKTestWorld m_World;
};
}  // namespace

TEST_F(CPFGridTest, OddCellCountTakesOneMoreByteWithTheLastCellInItsHighNibble)
{
    CPFGrid grid;
    // Nine cells need (9 + 1) / 2 = 5 bytes. Cell (2, 2) is b = 2 * 3 + 2 = 8, an even index, so
    // it sits in the high nibble of byte 4 and the low nibble there belongs to no cell.
    ASSERT_TRUE(FillGrid(grid, {"000", "000", "00A"}));
    EXPECT_EQ(grid.GetByteCount(), 5);
    EXPECT_EQ(grid.m_pCodes[4] >> 4, 0xA);
    // b = width * z + x: (1, 0) is b = 1, the low nibble of byte 0.
    grid.SetElement(CPFCellIndex{1, 0}, 3);
    // The high nibble still holds code 0 of cell (0, 0); a write that replaced the whole byte
    // would show here.
    EXPECT_EQ(grid.m_pCodes[0], 0x03);

    // The stored form holds exactly those 5 bytes after the size.
    SPFMemFile file;
    ASSERT_TRUE(WriteGrid(file.Get(), grid));
    // Two size bytes, width and height, and the 5 code bytes.
    EXPECT_EQ(file.Bytes().size(), 7u);
    file.Rewind();
    CPFGrid loaded;
    ASSERT_EQ(loaded.Load(file.Get(), eSerializationLevel), 1);
    // FindCost gives back the whole code 0xA, so the mask of a newly loaded grid lets bit 3
    // through; a mask of 7 would give 2.
    EXPECT_EQ(loaded.FindCost(CPFCellIndex{2, 2}), 0xA);
    EXPECT_EQ(loaded.FindCost(CPFCellIndex{1, 0}), 3);
    EXPECT_EQ(loaded.FindCost(CPFCellIndex{0, 0}), 0);
}

TEST_F(CPFGridTest, PaletteVariantsRewriteOnlyCodesZeroFourAndFive)
{
    // Codes 8 to 15 all cost 255. Bit 3 of a code marks a dynamic obstacle, so setting it on any
    // terrain code lands in this blocked half.
    uint8_t const au8Defaults[16] = {1, 1, 2, 3, 1, 1, 6, 127, 255, 255, 255, 255, 255, 255, 255, 255};
    EXPECT_EQ(std::vector<uint8_t>(CPFGrid::m_aPalette, CPFGrid::m_aPalette + 16),
              std::vector<uint8_t>(au8Defaults, au8Defaults + 16));
    struct SCase
    {
        uint32_t m_u32Kind;
        uint8_t m_au8Costs[3];  // codes 0, 4, 5 after the call
    };
    // Kind 3 comes after kind 4 and leaves what kind 4 set.
    SCase const aCases[] = {{1, {127, 1, 127}}, {2, {1, 127, 127}}, {4, {1, 127, 1}}, {3, {1, 127, 1}}, {0, {1, 127, 1}}};
    // The order of the rows matters: each call starts from the palette the row before it left,
    // which is why kinds 3 and 0 expect the costs of kind 4.
    for (SCase const& c : aCases)
    {
        CPFGrid::ModifyPalette(c.m_u32Kind);
        EXPECT_EQ(CPFGrid::m_aPalette[0], c.m_au8Costs[0]) << c.m_u32Kind;
        EXPECT_EQ(CPFGrid::m_aPalette[4], c.m_au8Costs[1]) << c.m_u32Kind;
        EXPECT_EQ(CPFGrid::m_aPalette[5], c.m_au8Costs[2]) << c.m_u32Kind;
        for (int iCode : {1, 2, 3, 6, 7, 8, 15})
        {
            EXPECT_EQ(CPFGrid::m_aPalette[iCode], au8Defaults[iCode]) << c.m_u32Kind << " code " << iCode;
        }
    }
}

TEST_F(CPFGridTest, DynamicObstacleBitIsSeenOnlyByCharactersWithBitTen)
{
    CPFGrid grid;
    // Code C is 12 = 8 + 4: terrain code 4 with the dynamic-obstacle bit set. Its neighbour has
    // the same terrain without the bit.
    ASSERT_TRUE(FillGrid(grid, {"C4"}));
    CPFCellIndex const cell{0, 0};
    // Without the character's bit the mask drops bit 3: 12 & 7 = 4, and the palette gives code 4
    // the cost 1.
    grid.SetForCharacter(0x0F);
    EXPECT_EQ(grid.FindCost(cell), 4);  // a code, not a cost
    EXPECT_TRUE(grid.IsCellWalkable(cell));
    grid.SetForCharacter(0x0F | CPFCharacter::c_u32DynamicObstacles);
    EXPECT_EQ(grid.FindCost(cell), 12);
    EXPECT_FALSE(grid.IsCellWalkable(cell));

    // Both cells share byte 0, so each write must change one bit of its own nibble: 12 becomes 4,
    // then the neighbour's 4 becomes 12 while this cell stays 4.
    grid.SetDynamicElement(cell, false);
    EXPECT_EQ(grid.GetElement(cell), 4);
    grid.SetDynamicElement(CPFCellIndex{1, 0}, true);
    EXPECT_EQ(grid.GetElement(CPFCellIndex{1, 0}), 12);
    EXPECT_EQ(grid.GetElement(cell), 4);
}

TEST_F(CPFGridTest, PositionsMapToCellsAndOutOfRangeOnesFallOutside)
{
    CPFSector area;
    // Cells are one unit wide, so the area covers x from 10 to 14 and z from 20 to 23.
    ASSERT_TRUE(FillArea(area, CVector3{10.0f, 5.0f, 20.0f}, {"0000", "0000", "0000"}));
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    struct SCase
    {
        float m_fX, m_fZ;
        int m_iX, m_iZ;
    };
    // Width 4, height 3: 4 and 3 are outside; a truncated value equal to the
    // size is the last cell, one above it is outside.
    SCase const aCases[] = {
        {10.2f, 20.7f, 0, 0},   {12.5f, 21.5f, 2, 1}, {14.0f, 23.0f, 3, 2},  // the maximum edge is the last cell
        {14.5f, 20.5f, 3, 0},   {15.5f, 20.5f, 4, 0}, {310.0f, 20.5f, 4, 0},  // 300 cells out must not wrap inside
        {8.5f, 20.5f, 4, 0},    {9.5f, 20.5f, 0, 0},  {fNaN, fNaN, 4, 3},      // truncation: -0.5 is cell 0
        {1.0e30f, -1.0e30f, 4, 3},
    };
    for (SCase const& c : aCases)
    {
        CPFCellIndex const cell = area.FindIndexFromVector(CVector3{c.m_fX, 5.0f, c.m_fZ});
        EXPECT_EQ(cell.x, c.m_iX) << c.m_fX << ", " << c.m_fZ;
        EXPECT_EQ(cell.z, c.m_iZ) << c.m_fX << ", " << c.m_fZ;
    }

    // The centre of cell (2, 1) is 10 + 2.5 and 20 + 1.5; the height is the area's floor 5 plus
    // 0.01.
    CVector3 const v = area.FindVectorFromIndex(CPFCellIndex{2, 1});
    EXPECT_FLOAT_EQ(v.x, 12.5f);
    EXPECT_FLOAT_EQ(v.y, 5.01f);
    EXPECT_FLOAT_EQ(v.z, 21.5f);
}

TEST_F(CPFGridTest, NegativeCellsDoNotWrapIntoAWideGrid)
{
    // -1.5 as a byte would be 255, inside a 255-wide grid... which holds at
    // most 10000 cells, so 255 x 39.
    CPFSector area;
    // 255 * 39 = 9945 cells; one more row would make 10200 and pass the limit.
    ASSERT_TRUE(FillGrid(area.m_Grid, 255, 39, 0));
    area.m_Bounds = Box(CVector3{0, 0, 0}, CVector3{255, 2, 39});
    CPFCellIndex const cell = area.FindIndexFromVector(CVector3{-1.5f, 0.0f, -1.5f});
    EXPECT_FALSE(area.IsPointInGrid(cell.x, cell.z));
    // The outside value equals the size, and 255 is the largest width a byte holds, so it still
    // fits the cell index.
    EXPECT_EQ(cell.x, 255);
    EXPECT_EQ(cell.z, 39);
}

TEST_F(CPFGridTest, LoadsRefuseOversizedGridsNonFiniteCornersAndShortFiles)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    float const fInf = std::numeric_limits<float>::infinity();
    // The byte count is given apart from the size, so a record can promise more codes than it
    // holds. The corners need not match the grid size either, since Load does not compare them.
    auto Sector = [](float a_fMinX, float a_fMaxX, uint8_t a_u8W, uint8_t a_u8H, int a_iBytes) {
        SPFMemFile file;
        PutVector(file.Get(), CVector3{a_fMinX, 0, 0});
        PutVector(file.Get(), CVector3{a_fMaxX, 1, 1});
        WriteGrid(file.Get(), a_u8W, a_u8H, std::vector<uint8_t>(size_t(a_iBytes), 0x12));
        return file.Bytes();
    };
    struct SCase
    {
        char const* m_szWhat;
        std::vector<uint8_t> m_Bytes;
        int m_iResult;
    };
    // 100 x 100 is exactly the limit of 10000 cells and 101 x 100 is just past it. A 3 x 3 grid
    // needs 5 bytes, so 4 is one short. Equal corners still count as ordered, which lets the empty
    // grid load.
    SCase const aCases[] = {
        {"100 x 100", Sector(0, 100, 100, 100, 5000), 1},
        {"101 x 100", Sector(0, 101, 101, 100, 5050), 0},
        {"255 x 255", Sector(0, 255, 255, 255, 32513), 0},
        {"one code byte short", Sector(0, 3, 3, 3, 4), 0},
        {"NaN corner", Sector(fNaN, 3, 3, 3, 5), 0},
        {"infinite corner", Sector(0, fInf, 3, 3, 5), 0},
        {"inverted corners", Sector(3, 0, 3, 3, 5), 0},
        {"empty grid", Sector(0, 0, 0, 0, 0), 1},
    };
    for (SCase const& c : aCases)
    {
        SPFMemFile file(c.m_Bytes);
        CPFSector area;
        EXPECT_EQ(area.Load(file.Get(), eSerializationLevel), c.m_iResult) << c.m_szWhat;
        if (c.m_iResult != 1)
        {
            EXPECT_EQ(area.m_Grid.m_pCodes, nullptr) << c.m_szWhat;
            EXPECT_EQ(area.m_Grid.m_u8Width, 0) << c.m_szWhat;
        }
        else
        {
            // The 26 bytes are two corners of three floats, 24, and the two size bytes.
            EXPECT_EQ(area.m_Grid.GetByteCount(), int(c.m_Bytes.size()) - 26) << c.m_szWhat;
        }
    }
    // Every truncation of a good record fails cleanly.
    std::vector<uint8_t> const good = Sector(0, 3, 3, 3, 5);
    // The full record has 24 + 2 + 5 = 31 bytes, so the cuts end inside the corners, the size and
    // the codes in turn.
    for (size_t uCut = 0; uCut < good.size(); ++uCut)
    {
        SPFMemFile file(std::vector<uint8_t>(good.begin(), good.begin() + long(uCut)));
        CPFSector area;
        EXPECT_EQ(area.Load(file.Get(), eSerializationLevel), 0) << uCut;
        EXPECT_EQ(area.m_Grid.m_pCodes, nullptr) << uCut;
    }
}

TEST_F(CPFGridTest, SectorSavesItsCornersOnly)
{
    CPFSector area;
    ASSERT_TRUE(FillArea(area, CVector3{1, 2, 3}, {"00", "00"}));
    SPFMemFile file;
    // The result is 24 bytes with no grid behind them, so Load does not accept what Save wrote.
    ASSERT_EQ(area.Save(file.Get(), eSerializationLevel), 1);
    SPFMemFile expected;
    PutVector(expected.Get(), CVector3{1, 2, 3});
    PutVector(expected.Get(), CVector3{3, 4, 5});
    EXPECT_EQ(file.Bytes(), expected.Bytes());
}
