// Lane-wise xorshift generator: the first outputs from the initial state, the unit
// float grid, ranges, and the unit directions.
#include "Common/Simd/qSimdRandom.h"

#include <gtest/gtest.h>

#include <cmath>

using qSoftSimd::qC4Float;
using qSoftSimd::qC4UInt32;

namespace
{
// Compares the vector generator with a scalar xorshift128 run once per lane, then checks the float
// functions built on it for grid, range and unit length. The fixture writes one seed vector into
// all four process-wide state vectors before each test, so lane i starts with x = y = z = w and no
// test depends on the draws of another. A draw advances that shared state, so the order of calls
// within a test decides the values it sees.
constexpr qC4UInt32 c_vInitial = {123456789u, 362436069u, 521288629u, 88675123u};

// The textbook xorshift128 on one lane, started with x = y = z = w = seed.
struct qSReference
{
    uint32_t x, y, z, w;
    uint32_t Next()
    {
        // With x = y = z = w = 1, t is 1 ^ 2048 = 2049, t ^ (t >> 8) is 2057, and the new w, which
        // is also the output, is 1 ^ 2057 = 2056.
        uint32_t t = x ^ (x << 11);
        x          = y;
        y          = z;
        z          = w;
        return w = (w ^ (w >> 19)) ^ (t ^ (t >> 8));
    }
};

class qSimdRandomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _Simdf4XorshiftRandSeedX = c_vInitial;
        _Simdf4XorshiftRandSeedY = c_vInitial;
        _Simdf4XorshiftRandSeedZ = c_vInitial;
        _Simdf4XorshiftRandSeedW = c_vInitial;
    }
};

TEST_F(qSimdRandomTest, EachLaneFollowsXorshift128FromItsSeed)
{
    uint32_t const seeds[4] = {c_vInitial.x, c_vInitial.y, c_vInitial.z, c_vInitial.w};
    qSReference    ref[4];
    for (int i = 0; i < 4; ++i)
        ref[i] = {seeds[i], seeds[i], seeds[i], seeds[i]};
    for (int step = 0; step < 100; ++step)
    {
        qC4UInt32 const r = qSimdXorshiftRandUInt4();
        ASSERT_EQ(r.x, ref[0].Next()) << step;
        ASSERT_EQ(r.y, ref[1].Next()) << step;
        ASSERT_EQ(r.z, ref[2].Next()) << step;
        ASSERT_EQ(r.w, ref[3].Next()) << step;
    }
}

TEST_F(qSimdRandomTest, SetSeedPutsTheSameSeedInAllFourStateVectors)
{
    qSimdXorshiftRandSetSeed({1u, 2u, 3u, 4u});
    qC4UInt32 const first = qSimdXorshiftRandUInt4();
    qSReference     ref{3u, 3u, 3u, 3u};
    EXPECT_EQ(first.z, ref.Next());
    // The first output depends on the x and w vectors, so equal outputs show that both were reset
    // after the draw had shifted them.
    qSimdXorshiftRandSetSeed({1u, 2u, 3u, 4u});
    qC4UInt32 const again = qSimdXorshiftRandUInt4();
    EXPECT_EQ(again.x, first.x);
    EXPECT_EQ(again.w, first.w);
}

TEST_F(qSimdRandomTest, UnitFloatsLieOnTheTwoToMinus23GridBelowOne)
{
    for (int i = 0; i < 10000; ++i)
    {
        qC4Float const u    = qSimdXorshiftRandFloatUnit4();
        float const    l[4] = {u.x, u.y, u.z, u.w};
        for (float f : l)
        {
            ASSERT_GE(f, 0.0f);
            ASSERT_LT(f, 1.0f);
            // Scaling a float by 2^23 = 8388608 is exact here, so a value on the grid becomes a
            // whole number and a finer bit would show up as a fraction.
            float const scaled = f * 8388608.0f;
            ASSERT_EQ(scaled, std::floor(scaled));
        }
    }
}

TEST_F(qSimdRandomTest, ScaledAndBetweenStayInTheirRanges)
{
    for (int i = 0; i < 2000; ++i)
    {
        qC4Float const s = qSimdXorshiftRandFloatScaled4({10.0f, -2.0f, 0.0f, 1.0f});
        ASSERT_TRUE(s.x >= 0.0f && s.x < 10.0f);
        // A negative scale mirrors [0, 1) to (-2, 0], so the open end is now the lower one.
        ASSERT_TRUE(s.y <= 0.0f && s.y > -2.0f);
        ASSERT_EQ(s.z, 0.0f);
        qC4Float const b = qSimdXorshiftRandFloatBetween4({-1.0f, 5.0f, 3.0f, 0.0f}, {1.0f, 6.0f, 3.0f, 100.0f});
        ASSERT_TRUE(b.x >= -1.0f && b.x < 1.0f);
        ASSERT_TRUE(b.y >= 5.0f && b.y < 6.0f);
        ASSERT_EQ(b.z, 3.0f);
        ASSERT_TRUE(b.w >= 0.0f && b.w < 100.0f);
    }
}

TEST_F(qSimdRandomTest, Normalized3IsAUnitDirection)
{
    bool sawNegative = false;
    for (int i = 0; i < 10000; ++i)
    {
        qC4Float const d = qSimdXorshiftRandFloatNormalized3();
        ASSERT_NEAR(d.x * d.x + d.y * d.y + d.z * d.z, 1.0f, 1e-6f);
        ASSERT_TRUE(d.w > -1.0f && d.w <= 1.0f);
        sawNegative = sawNegative || d.x < 0.0f;
    }
    EXPECT_TRUE(sawNegative);
}
} // namespace
