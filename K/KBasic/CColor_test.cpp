// Colour arithmetic, HSL conversions and the colour ramp with its file form.
#include "K/KBasic/CColor.h"

#include <gtest/gtest.h>

#include <cstring>

#include "K/KCore/KTestFile.h"

namespace
{
// Checks colour arithmetic, both HSL directions and the ramp against tables of worked values.
// Ramps are made from bytes: RampFile writes the file form into a memory file and Ramp loads it,
// so the interpolation, copy and round-trip tests rest on Load as well. Channels are compared
// exactly, because truncation is part of the expected result.
TEST(CColor, ScalingTruncatesAndSaturates)
{
    struct Case
    {
        char const* m_szName;
        CColor m_In;
        float m_fScale;
        CColor m_Expected;
    };
    // Fractions are dropped, not rounded: 101 * 0.5 = 50.5 gives 50, 255 * 0.5 = 127.5 gives 127,
    // and alpha 3 * 0.5 = 1.5 gives 1.
    const Case cases[] = {
        {"Scale half", {101, 50, 255, 3}, 0.5f, {50, 25, 127, 1}},
        {"Scale up clamps", {100, 200, 0, 255}, 2.0f, {200, 255, 0, 255}},
        {"Scale negative", {100, 200, 1, 255}, -1.0f, {0, 0, 0, 0}},
    };
    for (Case const& c : cases)
    {
        CColor color = c.m_In;
        color.Scale(c.m_fScale);
        EXPECT_EQ(color, c.m_Expected) << c.m_szName;
        // The 9s must vanish: ScaleColor replaces the colour it is called on and does not add to
        // it.
        CColor other = {9, 9, 9, 9};
        other.ScaleColor(c.m_In, c.m_fScale);
        EXPECT_EQ(other, c.m_Expected) << c.m_szName;
    }
    CColor color = {50, 200, 100, 0};
    color.IncrementScaled({100, 100, 100, 100}, -1.0f);
    EXPECT_EQ(color, (CColor{0, 100, 0, 0}));
    color = {50, 200, 100, 0};
    color.IncrementScaled({100, 100, 100, 100}, 1.0f);
    EXPECT_EQ(color, (CColor{150, 255, 200, 100}));
}

TEST(CColor, HslConversions)
{
    struct Case
    {
        float h, s, v;
        CColor m_Expected;
    };
    // In the last row hue 0.5 * 6 = 3 starts a sextant, so red gets the low value 0.8 * (1 - 0.5)
    // = 0.4, or 102, while green and blue get 0.8, or 204.
    const Case cases[] = {
        {0.3f, 0.0f, 0.5f, {127, 127, 127, 9}},   // grey
        {1.0f, 1.0f, 1.0f, {255, 0, 255, 9}},     // i = 6 falls in the last sextant: (v, p, q), f = 0
        {0.0f, 1.0f, 1.0f, {255, 0, 0, 9}},
        {1.0f / 3, 1.0f, 1.0f, {0, 255, 0, 9}},
        {0.5f, 0.5f, 0.8f, {102, 204, 204, 9}},
    };
    for (Case const& c : cases)
    {
        // Alpha 9 must survive each conversion; 1, 2 and 3 occur in no expected colour, so a
        // channel left unwritten shows up.
        CColor color = {1, 2, 3, 9};
        color.SetHSLValues(c.h, c.s, c.v);
        EXPECT_EQ(color, c.m_Expected) << c.h << " " << c.s << " " << c.v;
    }

    struct Back
    {
        CColor m_In;
        float h, s, v;
    };
    // As fractions of 255, 204 and 102 are 0.8 and 0.4, so the last saturation is 0.4 / 1.6 =
    // 0.25. Black has no spread between its channels and must give 0 for hue and saturation.
    const Back backs[] = {
        {{0, 0, 0, 0}, 0, 0, 0},
        {{255, 0, 0, 0}, 0, 1, 1},
        {{0, 255, 0, 0}, 1.0f / 3, 1, 1},
        {{0, 0, 255, 0}, 2.0f / 3, 1, 1},
        {{51, 0, 0, 0}, 0, 1, 0.2f},            // M < 0.5: delta / (M + m)
        {{204, 102, 102, 0}, 0, 0.4f / 1.6f, 0.8f},  // M >= 0.5: delta / (2 - delta)
    };
    for (Back const& b : backs)
    {
        float h = -1, s = -1, v = -1;
        b.m_In.GetHSLValues(h, s, v);
        EXPECT_NEAR(h, b.h, 1e-5f);
        EXPECT_NEAR(s, b.s, 1e-5f);
        EXPECT_NEAR(v, b.v, 1e-5f);
    }
}

std::vector<unsigned char> RampFile(std::vector<CColorLine::SKey> const& a_Keys, uint32_t a_u32Version = 1)
{
    CKTestMemFile file;
    uint32_t au32Head[2] = {a_u32Version, static_cast<uint32_t>(a_Keys.size())};
    file.Write(au32Head, sizeof au32Head);
    // Keys go out as raw memory, which matches the file form only while SKey is a 4-byte float
    // followed by 4 colour bytes with no padding.
    file.Write(a_Keys.data(), static_cast<unsigned>(a_Keys.size() * sizeof(CColorLine::SKey)));
    return file.m_Bytes;
}

CColorLine Ramp(std::vector<CColorLine::SKey> const& a_Keys)
{
    CKTestMemFile file(RampFile(a_Keys));
    CColorLine line;
    EXPECT_EQ(line.Load(&file), 1);
    return line;
}

TEST(CColorLine, InterpolationTable)
{
    CColorLine const empty;
    CColorLine const single = Ramp({{0.5f, {1, 2, 3, 4}}});
    CColorLine const ramp = Ramp({{0.0f, {0, 0, 0, 0}}, {1.0f, {100, 200, 255, 10}}, {3.0f, {0, 0, 0, 255}}});
    struct Case
    {
        CColorLine const* m_pLine;
        float m_fX;
        CColor m_Expected;
    };
    // At x = 2, halfway between the keys at 1 and 3, alpha is 10 + 245 * 0.5 = 132.5, truncated to
    // 132.
    const Case cases[] = {
        {&empty, 0.3f, g_opacBlack},
        {&single, -9.0f, {1, 2, 3, 4}},
        {&single, 9.0f, {1, 2, 3, 4}},
        {&ramp, -1.0f, {0, 0, 0, 0}},
        {&ramp, 4.0f, {0, 0, 0, 255}},
        {&ramp, 1.0f, {100, 200, 255, 10}},
        {&ramp, 0.5f, {50, 100, 127, 5}},          // truncated
        {&ramp, 2.0f, {50, 100, 127, 132}},
    };
    for (Case const& c : cases)
    {
        EXPECT_EQ(c.m_pLine->GetLinearInterpolatedColor(c.m_fX), c.m_Expected) << c.m_fX;
    }
}

TEST(CColorLine, SaveLoadSaveIsByteIdenticalAndPrefixesLeaveItEmpty)
{
    std::vector<CColorLine::SKey> keys;
    for (int i = 0; i < 23; ++i)
    {
        keys.push_back({i * 0.5f, {static_cast<uint8_t>(i), 2, 3, 4}});
    }
    CColorLine const line = Ramp(keys);
    EXPECT_EQ(line.m_u32Count, 23u);
    EXPECT_EQ(line.m_u32Capacity, 40u);
    CKTestMemFile first;
    ASSERT_EQ(line.Save(&first), 1);
    CKTestMemFile reader(first.m_Bytes);
    CColorLine loaded;
    ASSERT_EQ(loaded.Load(&reader), 1);
    EXPECT_TRUE(loaded == line);
    CKTestMemFile second;
    ASSERT_EQ(loaded.Save(&second), 1);
    EXPECT_EQ(first.m_Bytes, second.m_Bytes);

    KForEachStrictPrefix(first.m_Bytes, [&](std::vector<unsigned char> a_Bytes, size_t a_uLength) {
        CKTestMemFile file(std::move(a_Bytes));
        // Starts with 23 keys, so a count of 0 shows that a failed load empties a ramp that held
        // some.
        CColorLine target = line;
        EXPECT_EQ(target.Load(&file), 0) << a_uLength;
        EXPECT_EQ(target.m_u32Count, 0u) << a_uLength;
    });

    // A count that cannot fit in what is left fails before allocating.
    std::vector<unsigned char> huge = RampFile({});
    // At 8 bytes a key this asks for almost 16 GiB, while nothing follows the head.
    uint32_t u32Count = 0x7FFFFFFF;
    std::memcpy(huge.data() + 4, &u32Count, 4);
    CKTestMemFile hugeFile(huge);
    CColorLine target;
    EXPECT_EQ(target.Load(&hugeFile), 0);
    EXPECT_EQ(target.m_pKeys, nullptr);

    // Version 0 reads nothing more.
    CKTestMemFile versionZero(RampFile(keys, 0));
    // The count and 23 keys do follow in this file; position 4 shows that only the version was
    // read.
    EXPECT_EQ(target.Load(&versionZero), 1);
    EXPECT_EQ(target.m_u32Count, 0u);
    EXPECT_EQ(versionZero.Tell(), 4);
}

TEST(CColorLine, CopiesAndComparisons)
{
    CColorLine const a = Ramp({{0.0f, {1, 1, 1, 1}}, {1.0f, {2, 2, 2, 2}}});
    CColorLine b;
    b = a;
    EXPECT_TRUE(b == a);
    EXPECT_EQ(b.m_u32Capacity, 20u);
    CColorLine const c = Ramp({{0.0f, {1, 1, 1, 1}}, {1.0001f, {2, 2, 2, 2}}});
    EXPECT_TRUE(c != a);
    CColorLine const d = Ramp({{0.0f, {1, 1, 1, 1}}});
    EXPECT_TRUE(d != a);
}
}  // namespace
