// The linear congruential generator: its sequence from a known state, the ranges
// of each draw and the independence of generators.
#include "Common/Kernel/qRandom.h"

#include <gtest/gtest.h>

namespace
{
// A state whose next step outputs a_uOutput (found by walking the seeds).
uint32_t SeedBefore(uint32_t a_uOutput)
{
    // Each state leads to a different next state because the multiplier is odd, so all 15-bit
    // outputs turn up and the search ends for 0 to 32767. A larger argument would loop forever.
    // The formula repeats the generator's step and output mask and has to change with them.
    for (uint32_t s = 0;; ++s)
        if ((((s * 214013u + 2531011u) >> 16) & 0x7FFFu) == a_uOutput)
            return s;
}

TEST(qCRandom, SequenceFromStateZero)
{
    // A maximum of 32767 makes the divisor 32768, which leaves the 15-bit output unchanged. The
    // third state shows the mask at work: 3539360597 >> 16 is 54006, and dropping the top bit
    // gives 21238.
    struct
    {
        uint32_t m_uState;
        int      m_iOutput;
    } const steps[] = {{2531011u, 38}, {505908858u, 7719}, {3539360597u, 21238}, {159719620u, 2437}};
    qCRandom r;
    for (auto const& s : steps)
    {
        EXPECT_EQ(r.GetInt(32767), s.m_iOutput);
        EXPECT_EQ(r.m_uSeed, s.m_uState);
    }

    qCRandom g;
    // The first output is 38, and 38 % 10 is 8.
    EXPECT_EQ(g.GetInt(9), 8);
    g.m_uSeed = 0;
    EXPECT_FALSE(g.GetBool());  // 2531011 = 0x269EC3: bit 16 clear
    EXPECT_TRUE(g.GetBool());   // 505908858 = 0x1E278E7A: bit 16 set
}

TEST(qCRandom, IntegersCoverZeroToMaxInclusive)
{
    qCRandom r;
    r.m_uSeed = 12345;
    bool seen[4] = {};
    for (int i = 0; i < 1000; ++i)
    {
        // The bounds are asserted before v indexes seen, since a failed ASSERT leaves the test.
        int const v = r.GetInt(3);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 3);
        seen[v] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]);
    EXPECT_EQ(r.GetInt(0), 0);
    EXPECT_GE(r.GetInt(2147483647), 0);  // max + 1 must not overflow
}

TEST(qCRandom, NegativeMaximumGivesZeroAndStillSteps)
{
    // Unguarded, -1 would give a divisor of 0, and -2 a divisor of 4294967295 that lets the raw
    // output through.
    for (int max : {-1, -2, -100, -2147483647 - 1})
    {
        qCRandom r;
        EXPECT_EQ(r.GetInt(max), 0) << max;
        EXPECT_EQ(r.m_uSeed, 2531011u);
    }
}

TEST(qCRandom, FloatsReachBothEndsOfTheirRange)
{
    qCRandom r;
    r.m_uSeed = SeedBefore(32767);
    EXPECT_EQ(r.GetFloat(0.0f, 1.0f), 1.0f);
    r.m_uSeed = SeedBefore(0);
    EXPECT_EQ(r.GetFloat(0.0f, 1.0f), 0.0f);
    r.m_uSeed = SeedBefore(32767);
    EXPECT_FLOAT_EQ(r.GetFloatAroundZero(2.0f), 2.0f);
    r.m_uSeed = SeedBefore(0);
    EXPECT_FLOAT_EQ(r.GetFloatAroundZero(2.0f), -2.0f);
    r.m_uSeed = SeedBefore(32767);
    EXPECT_FLOAT_EQ(r.GetFloatAround(10.0f, 3.0f), 13.0f);
    r.m_uSeed = 0;
    // State 0 outputs 38, and scaling by 1/32767 and back may round, hence the tolerant
    // comparison.
    EXPECT_FLOAT_EQ(r.GetFloat(0.0f, 32767.0f), 38.0f);
}

TEST(qCRandom, FloatDrawsStayInRange)
{
    qCRandom r;
    r.m_uSeed = 99;
    for (int i = 0; i < 5000; ++i)
    {
        // An empty range adds u * 0, so the result is exact.
        ASSERT_EQ(r.GetFloat(5.0f, 5.0f), 5.0f);
        float const a = r.GetFloat(0.0f, 1.0f);
        ASSERT_TRUE(a >= 0.0f && a <= 1.0f);
        float const z = r.GetFloatAroundZero(2.0f);
        ASSERT_TRUE(z >= -2.0f && z <= 2.0f);
        float const c = r.GetFloatAround(-4.0f, 0.5f);
        ASSERT_TRUE(c >= -4.5f && c <= -3.5f);
    }
}

TEST(qCRandom, GeneratorsSeededAlikeAgreeWhateverOthersDo)
{
    qCRandom a, b, other;
    a.m_uSeed = b.m_uSeed = 777;
    for (int i = 0; i < 100; ++i)
    {
        other.GetBool();
        other.GetFloat(0, 1);
        ASSERT_EQ(a.GetInt(1000), b.GetInt(1000));
        ASSERT_EQ(a.GetFloatAroundZero(1), b.GetFloatAroundZero(1));
    }
}

TEST(qCRandomFloat, ConstructorTakesMinimumMaximumSeed)
{
    // The seed is the last argument although it is the first field.
    qCRandomFloat const p(1.5f, 2.5f, 42u);
    EXPECT_EQ(p.m_uSeed, 42u);
    EXPECT_EQ(p.m_fMin, 1.5f);
    EXPECT_EQ(p.m_fMax, 2.5f);
}
} // namespace
