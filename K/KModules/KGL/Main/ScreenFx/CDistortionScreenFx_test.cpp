// The distortion screen effect and its record: the amplitude curve, the
// grid's size, the pull of one grid point, switching on and off, and the record.
#include "K/KModules/KGL/Main/ScreenFx/CDistortionScreenFx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "K/KCore/KTestFile.h"

namespace
{
// Checks the distortion record's curve, grid, point pull and reading, and the effect's switching.
// DistortionRecord writes a record in the order in which Load reads it: the grid byte, three
// floats, the colour, the key count, the keys and the offset. The tests feed those bytes to Load
// whole, cut short or with a false key count, and compare the fields and arrays left behind. A
// change to the order in Load has to be made here too, and in the byte offsets that the cut and
// overwritten records rely on.
std::vector<unsigned char> DistortionRecord(uint8_t a_u8Grid, std::vector<CDistortionScreenData::SKey> const& a_Keys)
{
    CKTestMemFile f;
    float const afFloats[3] = {3.0f, 0.5f, 0.25f};  // first parameter, decay, alpha scale
    CColor const color{1, 2, 3, 4};
    uint32_t const u32Keys = uint32_t(a_Keys.size());
    float const afOffset[3] = {7.0f, 8.0f, 9.0f};
    f.Write(&a_u8Grid, 1);
    f.Write(afFloats, 12);
    f.Write(&color, 4);
    f.Write(&u32Keys, 4);
    f.Write(a_Keys.data(), unsigned(a_Keys.size() * sizeof(CDistortionScreenData::SKey)));
    f.Write(afOffset, 12);
    return f.m_Bytes;
}
}  // namespace

TEST(CDistortionScreenDataTest, TheAmplitudeFollowsTheFirstEnclosingPairOfKeys)
{
    CDistortionScreenData data;
    EXPECT_EQ(data.m_ui32NbKeys, 2u);
    // The constructor already builds the default grid: 9 rows of 23 indices less one.
    EXPECT_EQ(data.m_ui32NbIndices, 206u) << "n = 10";
    CKTestMemFile file(DistortionRecord(10, {{0.0f, 0.0f}, {1.0f, 2.0f}, {2.0f, -4.0f}}));
    ASSERT_EQ(data.Load(&file, eSerializationLevel), 1);
    // The whole record is used up, so the offset was read as its last field.
    EXPECT_EQ(file.m_uPosition, file.m_Bytes.size());
    struct SAmplitudeRow
    {
        float m_fTime, m_fAmplitude;
    };
    // The times -1, 0 and 2.5 lie outside the half-open pairs and give 0. Time 1 falls on a shared
    // key and takes that key's amplitude, 2, through the earlier pair.
    SAmplitudeRow const rows[] = {{-1.0f, 0.0f}, {0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 2.0f},
                                  {1.5f, -1.0f}, {2.0f, -4.0f}, {2.5f, 0.0f}};
    for (SAmplitudeRow const& row : rows)
    {
        EXPECT_FLOAT_EQ(data.GetAmplitude(row.m_fTime), row.m_fAmplitude) << row.m_fTime;
    }
    // The largest size counts, not the largest value: the key of -4 wins over the key of 2.
    EXPECT_EQ(data.GetMaxAmplitude(), 4.0f);
    EXPECT_EQ(data.m_fDecay, 0.5f);
    EXPECT_EQ(data.m_fAlphaScale, 0.25f);
    EXPECT_EQ(data.m_vOffset, CVector3(7.0f, 8.0f, 9.0f));
}

TEST(CDistortionScreenDataTest, GridsBelowTwoAreNoneAndShortRecordsKeepNothing)
{
    struct SGridRow
    {
        uint8_t m_u8Size;
        uint32_t m_u32Indices;
    };
    // Size 255 gives 254 * 513 - 1 = 130301 indices, more than 16 bits can count, although each
    // index still fits them. Sizes 0 and 1 load without error and simply have no grid.
    for (SGridRow const& row : {SGridRow{0, 0}, SGridRow{1, 0}, SGridRow{2, 6}, SGridRow{10, 206}, SGridRow{255, 130301}})
    {
        CDistortionScreenData data;
        CKTestMemFile file(DistortionRecord(row.m_u8Size, {{0.0f, 1.0f}}));
        ASSERT_EQ(data.Load(&file, eSerializationLevel), 1);
        // The constructor had built a grid of 206 indices, so null here shows that Load dropped
        // it.
        EXPECT_EQ(data.m_pIndices, nullptr) << "built on demand";
        EXPECT_EQ(data.GetGrid(), row.m_u32Indices != 0);
        EXPECT_EQ(data.m_ui32NbIndices, row.m_u32Indices) << int(row.m_u8Size);
        EXPECT_EQ(data.m_pIndices != nullptr, row.m_u32Indices != 0);
        if (row.m_u32Indices)
        {
            uint32_t const n = row.m_u8Size;
            for (uint32_t i = 0; i < data.m_ui32NbIndices; ++i)
            {
                ASSERT_LT(data.m_pIndices[i], n * n);
            }
        }
    }
    std::vector<unsigned char> const bytes = DistortionRecord(4, {{0.0f, 1.0f}, {1.0f, 0.0f}});
    // The record has 21 + 16 + 12 = 49 bytes. A cut at 5 falls in the floats. A cut at 25 leaves 4
    // bytes for 16 bytes of keys. A cut at 48 comes after the keys are read, so Load has to free
    // them again.
    for (size_t uCut : {size_t(5), size_t(25), bytes.size() - 1})
    {
        CDistortionScreenData data;
        CKTestMemFile file(std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(uCut)));
        EXPECT_EQ(data.Load(&file, eSerializationLevel), 0) << uCut;
        EXPECT_EQ(data.m_pKeys, nullptr);
        EXPECT_EQ(data.m_pIndices, nullptr);
    }
    // A key count the bytes cannot hold fails before allocating.
    std::vector<unsigned char> huge = bytes;
    // At 8 bytes a key this makes 2^33 bytes, which would wrap to 0 in 32 bits and pass the size
    // check.
    uint32_t const u32Huge = 0x40000000;
    // The count follows the grid byte, the 12 bytes of floats and the 4 of the colour, at offset
    // 17.
    std::memcpy(huge.data() + 1 + 12 + 4, &u32Huge, 4);
    CDistortionScreenData data;
    CKTestMemFile file(huge);
    EXPECT_EQ(data.Load(&file, eSerializationLevel), 0);
}

TEST(CDistortionScreenDataTest, ComputeDistortionAsATable)
{
    CDistortionScreenData data;
    data.m_fDecay = 1.0f;
    data.m_fAlphaScale = 0.2f;
    struct SPullRow
    {
        CVector2 m_vPoint, m_vCentre;
        float m_fAmplitude;
        CVector2 m_vExpected;
        unsigned char m_ucAlpha;
    };
    // About 0.0607, so the second row expects an alpha of 0.0607 / 0.2 * 255, cut to 77.
    float const fE = std::exp(-0.5f) * 0.1f;  // d = 0.5, amplitude 0.1
    SPullRow const rows[] = {
        {{0.5f, 0.5f}, {0.5f, 0.5f}, 1.0f, {0.5f, 0.5f}, 0},                         // at the centre: e = d = 0
        {{0.0f, 0.5f}, {0.5f, 0.5f}, 0.1f, {0.00001f + 0.0f * fE + fE, 0.5f}, uint8_t(fE / 0.2f * 255.0f)},
        {{0.0f, 0.5f}, {0.5f, 0.5f}, 10.0f, {0.5f, 0.5f}, 255},                      // e capped at d
        {{0.1f, 0.5f}, {0.5f, 0.5f}, -1.0f, {0.00001f, 0.5f}, 255},                  // pushed out, clamped
    };
    for (SPullRow const& row : rows)
    {
        CVector2 p = row.m_vPoint;
        // No row expects 7, so an alpha byte left unwritten would fail.
        unsigned char ucAlpha = 7;
        // Only the x of the amplitude is read; y is 0 for that reason.
        data.ComputeDistortion(&ucAlpha, p, row.m_vCentre, CVector2{row.m_fAmplitude, 0.0f});
        EXPECT_NEAR(p.x, std::max(row.m_vExpected.x, 0.00001f), 1e-5f) << row.m_fAmplitude;
        EXPECT_NEAR(p.y, row.m_vExpected.y, 1e-6f);
        EXPECT_EQ(ucAlpha, row.m_ucAlpha) << row.m_fAmplitude;
    }
}

TEST(CDistortionScreenFxTest, StartStopAndPostLoad)
{
    CDistortionScreenData data;
    CDistortionScreenFx fx;
    fx.m_fElapsed = 3.0f;
    fx.StartDistortion(&data);
    EXPECT_TRUE(fx.IsActive());
    EXPECT_EQ(fx.GetDistortionData(), &data);
    EXPECT_EQ(fx.m_fElapsed, 0.0f);
    fx.StartDistortion(nullptr);
    EXPECT_FALSE(fx.IsActive());
    fx.StartDistortion(&data);
    fx.StopDistortion();
    EXPECT_FALSE(fx.IsActive());
    EXPECT_EQ(fx.GetDistortionData(), nullptr);

    fx.StartDistortion(&data);
    // 0x100 is to be cleared and 0x3 to survive. The result of exactly 0x3 also shows that the
    // active bit set by StartDistortion lies in the cleared mask.
    fx.m_ui32RenderingFlags |= 0x100 | 0x3;
    fx.m_fElapsed = 1.0f;
    ASSERT_EQ(fx.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(fx.m_ui32RenderingFlags, 0x3u) << "bits 7 and 8 cleared, the accumulator kept";
    EXPECT_EQ(fx.GetDistortionData(), nullptr);
    EXPECT_EQ(fx.m_fElapsed, 0.0f);
}
