// Rounding rules (including the downward bias callers rely on),
// interpolations, the cosine pulse, wrapping by steps and the fade envelope.
#include "Common/Kernel/qMath.h"

#include "Common/Kernel/qStr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Exercises the scalar math helpers with fixed inputs and hand-worked results: rounding and
// truncation, interpolation, the cosine pulse, wrapping by steps, the fade envelope, the arc
// functions, the ease labels and a Catmull-Rom segment. The tests share no state and can run in
// any order. Where many inputs follow one rule, a local table holds input and expected value, and
// a loop streams the input into the failure message so that the broken row can be told. Exact
// comparison is kept for results that must carry no rounding error.
TEST(qMathRound, Decimals)
{
    EXPECT_NEAR(qRoundFloatDecimals(1.2345f, 2), 1.23f, 1e-6f);
    EXPECT_NEAR(qRoundFloatDecimals(1.235f, 2), 1.24f, 1e-6f);
    // Halves go up, towards positive infinity, below zero too: -12.5 tenths become -12, just as
    // 2.5 becomes 3 in the next check.
    EXPECT_NEAR(qRoundFloatDecimals(-1.25f, 1), -1.2f, 1e-6f);
    EXPECT_NEAR(qRoundFloatDecimals(2.5f, 0), 3.0f, 1e-6f);
    // Asking for six or more decimals gives 0 in these checks, not the input unrounded.
    EXPECT_EQ(qRoundFloatDecimals(1.5f, 6), 0.0f);
    EXPECT_EQ(qRoundFloatDecimals(1.5f, 7), 0.0f);
    EXPECT_EQ(qRoundFloatDecimals(1.5f, 99), 0.0f);   // past the tables
}

TEST(qMathRound, ToIntegers)
{
    // Halves go down here, unlike in qRoundFloatDecimals: 2.5 gives 2. A negative fraction drops
    // to the next lower integer even when the upper one is nearer, so -2.3 gives -3, while the
    // whole -2.0 stays.
    struct
    {
        float m_f;
        int32_t m_iExpected;
    } const aCases[] = {{2.6f, 3}, {2.5f, 2}, {2.4f, 2}, {-2.3f, -3}, {-2.0f, -2}, {-2.5f, -3}, {0.0f, 0}, {0.51f, 1}};
    for (auto const& c : aCases)
        EXPECT_EQ(qRoundFloatToInt(c.m_f), c.m_iExpected) << c.m_f;
    EXPECT_EQ(qRoundFloatToUInt(2.5f), 2u);
    // Floats at 2^32 are 512 apart, so the sum with 8192 is held exactly and the expected low bits
    // are not blurred by rounding.
    EXPECT_EQ(qRoundFloatToUInt(4294967296.0f + 8192.0f), 8192u);   // low 32 bits of the 64-bit value
    EXPECT_EQ(qRoundFloatToUIntFloor(2.9f), 2u);
    EXPECT_EQ(qRoundFloatToUIntCeil(2.1f), 3u);

    // The limit is 2147483520, the largest float below 2^31: 2147483647 has no float of its own
    // and would round up to 2^31, which an int32_t cannot hold. The negative limit mirrors it, and
    // NaN becomes 0.
    struct
    {
        float m_f;
        int32_t m_iExpected;
    } const aTrunc[] = {{2.9f, 2},           {-2.9f, -2},          {0.0f, 0},
                        {std::nanf(""), 0},  {1e30f, 2147483520},  {-1e30f, -2147483520},
                        {2147483520.0f, 2147483520}, {-std::numeric_limits<float>::infinity(), -2147483520}};
    for (auto const& c : aTrunc)
        EXPECT_EQ(qTruncFloatToIntSaturated(c.m_f), c.m_iExpected) << c.m_f;
}

TEST(qMathInterpolation, LerpsAndSmoothApproach)
{
    // Both fractions at one half give the mean of the four values, 6 / 4 = 1.5. Fractions 1 and 0
    // pick the second value, so the first fraction runs from the first value to the second.
    EXPECT_FLOAT_EQ(qLerp4(0, 1, 2, 3, 0.5f, 0.5f), 1.5f);
    EXPECT_FLOAT_EQ(qLerp4(0, 1, 2, 3, 1.0f, 0.0f), 1.0f);
    // The part of the gap covered is the product of the third and fourth arguments: 10 * 0.5 * 0.1
    // = 0.5.
    EXPECT_FLOAT_EQ(qSmoothTimeLerp(0, 10, 0.5f, 0.1f, 0.01f), 0.5f);
    // A third argument of 0 lands on the target at once instead of standing still.
    EXPECT_FLOAT_EQ(qSmoothTimeLerp(0, 10, 0.0f, 0.1f, 0.01f), 10.0f);
    // The gap of 0.005 is smaller than the last argument, 0.01, so the value snaps to the target.
    EXPECT_FLOAT_EQ(qSmoothTimeLerp(9.995f, 10, 0.5f, 0.1f, 0.01f), 10.0f);
    EXPECT_FLOAT_EQ(qSmoothTimeLerp(0, 10, 4.0f, 1.0f, 0.01f), 40.0f);   // not clamped
}

TEST(qMathPulse, SingleCos)
{
    // A quarter of the period of 2 is cos(pi / 2), which float rounding keeps from being exactly
    // 0, hence the tolerance.
    EXPECT_NEAR(qMath::SingleCos(0.5f, 2.0f), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(qMath::SingleCos(0.0f, 2.0f), 1.0f);
    EXPECT_FLOAT_EQ(qMath::SingleCos(2.0f, 2.0f), 1.0f);
    // Both ends of the period still count as inside; past them, and for NaN, the pulse is 0.
    EXPECT_EQ(qMath::SingleCos(2.5f, 2.0f), 0.0f);
    EXPECT_EQ(qMath::SingleCos(-0.1f, 2.0f), 0.0f);
    EXPECT_EQ(qMath::SingleCos(std::nanf(""), 2.0f), 0.0f);
    // Half the period gives cos(pi) = -1, scaled by the third argument to -3.
    EXPECT_FLOAT_EQ(qMath::SingleCos(1.0f, 2.0f, 3.0f), -3.0f);
}

TEST(qMathModulo, WrapsByWholeStepsAndCounts)
{
    // The count is signed by direction, so value + steps * 360 is the result: -730 + 3 * 360 =
    // 350. Both 0 and 360 are already in range and stay where they are.
    struct
    {
        float m_fValue;
        float m_fExpected;
        int m_iSteps;
    } const aCases[] = {{370, 10, -1}, {-30, 330, 1}, {360, 360, 0}, {0, 0, 0}, {1090, 10, -3}, {-730, 350, 3}};
    for (auto const& c : aCases)
    {
        int iSteps = 0;
        EXPECT_FLOAT_EQ(qModuloInc(c.m_fValue, 360, 0, iSteps), c.m_fExpected) << c.m_fValue;
        EXPECT_EQ(iSteps, c.m_iSteps) << c.m_fValue;
        EXPECT_FLOAT_EQ(qModuloInc(c.m_fValue, 360, 0), c.m_fExpected);
    }
}

TEST(qMathModulo, ValuesThatWouldNeverArriveEnd)
{
    // A step that is not positive, an infinity, or a value whose precision a
    // step cannot change would loop forever.
    int iSteps = 0;
    EXPECT_EQ(qModuloInc(5.0f, 0.0f, 0.0f, iSteps), 5.0f);
    EXPECT_EQ(qModuloInc(5.0f, -1.0f, 0.0f, iSteps), 5.0f);
    EXPECT_TRUE(std::isinf(qModuloInc(std::numeric_limits<float>::infinity(), 1.0f, 0.0f, iSteps)));
    EXPECT_TRUE(std::isinf(qModuloInc(-std::numeric_limits<float>::infinity(), 1.0f, 0.0f, iSteps)));
    // Taking 1 from 1e30f changes nothing in float, so only the range of the result is checked,
    // not its value.
    float const fFar = qModuloInc(1e30f, 1.0f, 0.0f);
    EXPECT_GT(fFar, 0.0f);
    EXPECT_LE(fFar, 1.0f);
    EXPECT_TRUE(std::isnan(qModuloInc(std::nanf(""), 1.0f, 0.0f)));
    // A start other than 0 shows that the early exits neither reset nor change the caller's
    // counter.
    iSteps = 7;
    qModuloInc(std::numeric_limits<float>::infinity(), 1.0f, 0.0f, iSteps);
    qModuloInc(5.0f, 0.0f, 0.0f, iSteps);
    EXPECT_EQ(iSteps, 7);   // untouched
}

TEST(qMathModulo, FarValuesTakeAClosedFormInTheLoopsRanges)
{
    // A value from above stops at the upper limit, so 1e9 takes 999999999 steps and ends at 1. One
    // from below stops on reaching 0, so -1e9 takes the full 1000000000. The starts of -5 and 5
    // lie on the side of the limit that the count runs into.
    struct
    {
        float m_fValue, m_fStep;
        int m_iStart;
        float m_fLow, m_fHigh;   // the range the value must land in
        bool m_bHighIncluded;
        int m_iSteps;
    } const aCases[] = {
        {3.0f, 1.0f, 0, 0.0f, 1.0f, true, -2},                   // looped: (low, low + step]
        {1e9f, 1.0f, 0, 0.0f, 1.0f, true, -999999999},
        {-1e9f, 1.0f, 0, 0.0f, 1.0f, false, 1000000000},         // from below: [low, low + step)
        {100.05f, 0.1f, 0, 0.0f, 0.1f, true, -1000},
        {1e30f, 1.0f, -5, 0.0f, 1.0f, true, -2147483647 - 1},    // the counter saturates
        {-1e30f, 1.0f, 5, 0.0f, 1.0f, false, 2147483647},
    };
    for (auto const& c : aCases)
    {
        int iSteps = c.m_iStart;
        float const f = qModuloInc(c.m_fValue, c.m_fStep, 0.0f, iSteps);
        EXPECT_GE(f, c.m_fLow) << c.m_fValue;
        if (c.m_bHighIncluded)
        {
            EXPECT_GT(f, c.m_fLow) << c.m_fValue;
            EXPECT_LE(f, c.m_fHigh) << c.m_fValue;
        }
        else
            EXPECT_LT(f, c.m_fHigh) << c.m_fValue;
        // The slack of 2 absorbs the float rounding of inputs such as 100.05f and 0.1f; as
        // doubles, even the int limits subtract without overflow.
        EXPECT_NEAR(double(iSteps), double(c.m_iSteps), 2.0) << c.m_fValue;
    }
    // Up to sixteen steps, exactly the step-by-step result.
    float fLooped = 16.75f;
    // Sixteen subtractions take 16.75 to 0.75.
    while (fLooped > 1.0f)
        fLooped -= 1.0f;
    EXPECT_EQ(qModuloInc(16.75f, 1.0f, 0.0f), fLooped);
}

TEST(qMathFade, InOutEnvelope)
{
    // The value rises over 0 to 1, holds until 3 and falls until 4; outside it rests at the low
    // value.
    struct
    {
        float m_fTime, m_fExpected;
    } const aCases[] = {{-1, 0}, {0, 0}, {0.5f, 0.5f}, {1, 1}, {2, 1}, {3, 1}, {3.5f, 0.5f}, {4, 0}, {5, 0}};
    for (auto const& c : aCases)
        EXPECT_FLOAT_EQ(qFadeInOutValue(c.m_fTime, 0, 1, 3, 4, 0, 1), c.m_fExpected) << c.m_fTime;
    // Overlapping fades take the lower of the two ramps.
    EXPECT_FLOAT_EQ(qFadeInOutValue(1.0f, 0, 2, 1, 3, 0, 1), 0.5f);
    // The ramps cross here: 1.5 / 2 and (3 - 1.5) / 2 are both 0.75.
    EXPECT_FLOAT_EQ(qFadeInOutValue(1.5f, 0, 2, 1, 3, 0, 1), 0.75f);
}

TEST(qMathArc, Guarded)
{
    EXPECT_FLOAT_EQ(qASin(1.0f), static_cast<float>(M_PI / 2));
    EXPECT_FLOAT_EQ(qACos(1.0f), 0.0f);
}

TEST(qSEase, Labels)
{
    EXPECT_EQ(qSEase::GetValuesCount(), 30u);
    EXPECT_TRUE(qSEase::GetLabel(qSEase::EaseInSine) == "EaseInSine");
    EXPECT_TRUE(qSEase::GetLabel(qSEase::EaseInOutBounce) == "EaseInOutBounce");
    EXPECT_TRUE(qSEase::GetLabel(qSEase::EaseOutElastic) == "EaseOutElastic");
    // The count is 30, so this is the first index past the last label; it gives an empty text.
    EXPECT_TRUE(qSEase::GetLabel(30).GetLength() == 0);
    EXPECT_TRUE(c_asEaseGlyphLabel[0].IsConst());
}

namespace
{
// Scaling takes the float on the right only, so expressions must put the vector first, as At does.
struct _qSVec2
{
    float x, y;
    _qSVec2 operator+(_qSVec2 const& a_r) const { return {x + a_r.x, y + a_r.y}; }
    _qSVec2 operator-(_qSVec2 const& a_r) const { return {x - a_r.x, y - a_r.y}; }
    _qSVec2 operator*(float a_f) const { return {x * a_f, y * a_f}; }
};
} // namespace

TEST(qCTCatmullRom, SegmentPassesThroughTheInnerPoints)
{
    _qSVec2 const p0{0, 0}, p1{1, 2}, p2{3, 3}, p3{4, 0};
    qCTCatmullRom<_qSVec2> const oSegment(p0, p1, p2, p3);
    // Evaluates the cubic from its coefficients: at 0 only m_c0 is left, which must be p1, and at
    // 1 the sum of all four must be p2.
    auto const At = [&](float t) {
        return oSegment.m_c0 + oSegment.m_c1 * t + oSegment.m_c2 * (t * t) + oSegment.m_c3 * (t * t * t);
    };
    EXPECT_FLOAT_EQ(At(0).x, 1);
    EXPECT_FLOAT_EQ(At(0).y, 2);
    EXPECT_FLOAT_EQ(At(1).x, 3);
    EXPECT_FLOAT_EQ(At(1).y, 3);
    // The tangent at p1 is half the chord p0 -> p2.
    EXPECT_FLOAT_EQ(oSegment.m_c1.x, 1.5f);
    EXPECT_FLOAT_EQ(oSegment.m_c1.y, 1.5f);
}
