// Lane constants, component tables and normalisation of the portable SIMD layer.
#include "Common/Simd/qSimd.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

using qSoftSimd::qC4Float;

namespace
{
uint32_t Bits(float a_f) { return std::bit_cast<uint32_t>(a_f); }

// Read while this file's statics are built: the tables must already hold their values.
qC4Float const s_vStaticReadZero = c_Simdf4MaskZeroOne[0];
// Set 7 is 1 + 2 + 4, so x, y and z are one and w is zero.
qC4Float const s_vStaticReadXYZ  = c_Simdf4MaskZeroOne[7];

static_assert(c_Simdf4MaskZeroOne[4].z == 1.0f && c_Simdf4MaskZeroOne[4].y == 0.0f);
// Set 9 is 8 + 1, so w is selected and has all its bits set. That pattern is a NaN, hence the cast
// to an integer.
static_assert(std::bit_cast<uint32_t>(c_Simdf4MaskComp[9].w) == 0xFFFFFFFFu);

TEST(qSimd, SharedConstantsHoldTheirBitPatternsInEveryLane)
{
    struct
    {
        char const* m_szName;
        qC4Float    m_v;
        uint32_t    m_uBits;
    } const cases[] = {
        {"FloatInvalid", c_Simdf4FloatInvalid, 0x7F800002u},
        {"FloatMin", c_Simdf4FloatMin, 0xFF7FFFFFu},
        {"FloatMax", c_Simdf4FloatMax, 0x7F7FFFFFu},
        {"FloatHalf", c_Simdf4FloatHalf, 0x3F000000u},
        {"FloatTwo", c_Simdf4FloatTwo, 0x40000000u},
        {"FloatThree", c_Simdf4FloatThree, 0x40400000u},
        {"FloatFour", c_Simdf4FloatFour, 0x40800000u},
        {"FloatInvEpsilon", c_Simdf4FloatInvEpsilon, Bits(1e-7f)},
        {"Normalized3fEpsilon", c_Simdf4Normalized3fEpsilon, Bits(0.001f)},
        {"NormalizableFloatEpsilon", c_Simdf4NormalizableFloatEpsilon, Bits(1e-6f)},
        {"SignMask", c_Simdf4SignMask, 0x80000000u},
        {"InvSignMask", c_Simdf4InvSignMask, 0x7FFFFFFFu},
        {"ExponentMask", c_Simdf4ExponentMask, 0x7F800000u},
        {"MatissaMask", c_Simdf4MatissaMask, 0x007FFFFFu},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.m_szName);
        EXPECT_EQ(Bits(c.m_v.x), c.m_uBits);
        EXPECT_EQ(Bits(c.m_v.y), c.m_uBits);
        EXPECT_EQ(Bits(c.m_v.z), c.m_uBits);
        EXPECT_EQ(Bits(c.m_v.w), c.m_uBits);
    }
    EXPECT_EQ(c_Simdi4Maxu32.z, 0x0000FFFFu);
    EXPECT_EQ(c_Simdi4NotMaxu32.w, 0xFFFF0000u);
    // 0x7F800002 has all exponent bits set and a non-zero mantissa, which makes it a NaN.
    EXPECT_TRUE(std::isnan(c_Simdf4FloatInvalid.x));
}

TEST(qSimd, ComponentTablesFollowTheLaneSet)
{
    struct
    {
        unsigned m_uSet;
        float    m_af[4];
    } const cases[] = {
        {0, {0, 0, 0, 0}}, {1, {1, 0, 0, 0}}, {2, {0, 1, 0, 0}}, {5, {1, 0, 1, 0}},
        {10, {0, 1, 0, 1}}, {12, {0, 0, 1, 1}}, {15, {1, 1, 1, 1}},
    };
    for (auto const& c : cases)
    {
        SCOPED_TRACE(c.m_uSet);
        qC4Float const zo   = c_Simdf4MaskZeroOne[c.m_uSet];
        qC4Float const comp = c_Simdf4MaskComp[c.m_uSet];
        float const    zol[4] = {zo.x, zo.y, zo.z, zo.w};
        float const    cl[4]  = {comp.x, comp.y, comp.z, comp.w};
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(zol[i], c.m_af[i]);
            EXPECT_EQ(Bits(cl[i]), c.m_af[i] != 0 ? 0xFFFFFFFFu : 0u);
        }
    }
}

TEST(qSimd, TablesAreFilledBeforeOtherStaticsReadThem)
{
    EXPECT_EQ(s_vStaticReadZero.x + s_vStaticReadZero.y + s_vStaticReadZero.z + s_vStaticReadZero.w, 0.0f);
    EXPECT_EQ(s_vStaticReadXYZ.x, 1.0f);
    EXPECT_EQ(s_vStaticReadXYZ.y, 1.0f);
    EXPECT_EQ(s_vStaticReadXYZ.z, 1.0f);
    EXPECT_EQ(s_vStaticReadXYZ.w, 0.0f);
}

TEST(qSimd, ReinterpretPutsOneBytePerLaneInLaneOrder)
{
    qUSimdReinterpret const r(true, false, true, true);
    EXPECT_EQ(r.m_au8[0], 1);
    EXPECT_EQ(r.m_au8[1], 0);
    EXPECT_EQ(r.m_au8[2], 1);
    EXPECT_EQ(r.m_au8[3], 1);
    if constexpr (std::endian::native == std::endian::little)
    {
        // Lane 0 is the lowest byte here, so lanes 0, 2 and 3 add up to 1 + 0x10000 + 0x1000000. A
        // big-endian machine reads the same bytes as another number.
        EXPECT_EQ(r.m_u32, 0x01010001u);
    }
}

TEST(qSimd, NormalizeScalesXyzAndCopiesW)
{
    qC4Float const n = qSoftSimd::Normalize({3.0f, 0.0f, -4.0f, 7.5f});
    // The length of (3, 0, -4) is 5, giving 0.6 and -0.8. Had w = 7.5 taken part, the length would
    // be larger.
    EXPECT_FLOAT_EQ(n.x, 0.6f);
    EXPECT_FLOAT_EQ(n.y, 0.0f);
    EXPECT_FLOAT_EQ(n.z, -0.8f);
    EXPECT_EQ(n.w, 7.5f);
}
} // namespace
