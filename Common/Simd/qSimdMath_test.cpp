// Four-lane sine, cosine, logarithm and exponential: the listed values, the
// invalid and clamped lanes, and accuracy sweeps against the C library in double.
#include "Common/Simd/qSimdMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using qSoftSimd::qC4Float;

namespace
{
constexpr float c_fPi = std::numbers::pi_v<float>;

void ExpectLanesNear(qC4Float const& a_v, qC4Float const& a_vExpected, float a_fTol)
{
    EXPECT_NEAR(a_v.x, a_vExpected.x, a_fTol);
    EXPECT_NEAR(a_v.y, a_vExpected.y, a_fTol);
    EXPECT_NEAR(a_v.z, a_vExpected.z, a_fTol);
    EXPECT_NEAR(a_v.w, a_vExpected.w, a_fTol);
}

// Largest error of a lane function against a double reference over n evenly spread
// inputs, in units of the float spacing at the reference value (or of a fixed floor
// for results near zero, where sine and cosine are judged absolutely).
template <class F, class R>
double MaxError(F a_f, R a_ref, double a_lo, double a_hi, int a_n, double a_floor)
{
    double worst = 0;
    for (int i = 0; i < a_n; i += 4)
    {
        float in[4];
        for (int k = 0; k < 4; ++k)
            in[k] = float(a_lo + (a_hi - a_lo) * (i + k) / (a_n - 1));
        qC4Float const out = a_f(qC4Float{in[0], in[1], in[2], in[3]});
        float const    o[4] = {out.x, out.y, out.z, out.w};
        for (int k = 0; k < 4; ++k)
        {
            double const ref  = a_ref(double(in[k]));
            double const unit = std::max(std::abs(ref), a_floor) * 0x1p-23;
            worst             = std::max(worst, std::abs(o[k] - ref) / unit);
        }
    }
    return worst;
}

TEST(qSimdMath, SineAndCosineOfTheQuarterTurns)
{
    ExpectLanesNear(qSimdSin4({0.0f, c_fPi / 2, c_fPi, -c_fPi / 2}), {0.0f, 1.0f, 0.0f, -1.0f}, 1e-6f);
    ExpectLanesNear(qSimdCos4({0.0f, c_fPi / 2, c_fPi, 2 * c_fPi}), {1.0f, 0.0f, -1.0f, 1.0f}, 1e-6f);

    qC4Float s, c;
    qSimdSinCos4({0.5f, -2.0f, 10.0f, -100.0f}, s, c);
    qC4Float const s1 = qSimdSin4({0.5f, -2.0f, 10.0f, -100.0f});
    qC4Float const c1 = qSimdCos4({0.5f, -2.0f, 10.0f, -100.0f});
    ExpectLanesNear(s, s1, 0.0f);
    ExpectLanesNear(c, c1, 0.0f);
    ExpectLanesNear(s, {std::sin(0.5f), std::sin(-2.0f), std::sin(10.0f), std::sin(-100.0f)}, 1e-6f);
    ExpectLanesNear(c, {std::cos(0.5f), std::cos(-2.0f), std::cos(10.0f), std::cos(-100.0f)}, 1e-6f);
}

TEST(qSimdMath, SineAndCosineStayWithinTwoUlpsUpTo8192)
{
    double const sinErr = MaxError(qSimdSin4, [](double x) { return std::sin(x); }, -8192, 8192, 200000, 1.0);
    double const cosErr = MaxError(qSimdCos4, [](double x) { return std::cos(x); }, -8192, 8192, 200000, 1.0);
    EXPECT_LT(sinErr, 2.0);
    EXPECT_LT(cosErr, 2.0);
}

TEST(qSimdMath, LogarithmOfTheListedValues)
{
    qC4Float const r = qSimdLog4({1.0f, std::numbers::e_v<float>, 0.0f, -1.0f});
    EXPECT_NEAR(r.x, 0.0f, 1e-7f);
    EXPECT_NEAR(r.y, 1.0f, 1e-6f);
    EXPECT_TRUE(std::isnan(r.z));
    EXPECT_TRUE(std::isnan(r.w));

    qC4Float const q = qSimdLog4({NAN, 1e-30f, 0.5f, 3e38f});
    EXPECT_TRUE(std::isnan(q.x));
    EXPECT_NEAR(q.y, std::log(1e-30), 1e-4);
    EXPECT_NEAR(q.z, std::log(0.5), 1e-7);
    EXPECT_NEAR(q.w, std::log(3e38), 1e-4);
}

TEST(qSimdMath, LogarithmStaysWithinTwoUlps)
{
    double const err = MaxError(qSimdLog4, [](double x) { return std::log(x); }, 1e-3, 1e6, 200000, 0.0);
    EXPECT_LT(err, 2.0);
}

TEST(qSimdMath, ExponentialOfTheListedValuesClampsOutOfRangeLanes)
{
    qC4Float const r = qSimdExp4({0.0f, 1.0f, 100.0f, -100.0f});
    EXPECT_FLOAT_EQ(r.x, 1.0f);
    EXPECT_FLOAT_EQ(r.y, std::numbers::e_v<float>);
    EXPECT_TRUE(std::isfinite(r.z));
    EXPECT_NEAR(r.z / std::exp(88.3762626647949), 1.0, 1e-5);
    // e^-88.376 lies below the normal floats; 2^n is built in the exponent field,
    // so the lane comes out as zero or a tiny value, never negative or large.
    EXPECT_GE(r.w, 0.0f);
    EXPECT_LT(r.w, 1e-37f);
    EXPECT_TRUE(std::isnan(qSimdExp4({NAN, 0, 0, 0}).x));
}

TEST(qSimdMath, ExponentialStaysWithinTwoUlps)
{
    double const err = MaxError(qSimdExp4, [](double x) { return std::exp(x); }, -87.0, 88.0, 200000, 0.0);
    EXPECT_LT(err, 2.0);
}

TEST(qSimdMath, NonFiniteInputsGiveNoFiniteSine)
{
    qC4Float const s = qSimdSin4({INFINITY, -INFINITY, NAN, 1e30f});
    EXPECT_FALSE(std::isfinite(s.x));
    EXPECT_FALSE(std::isfinite(s.y));
    EXPECT_FALSE(std::isfinite(s.z));
}
} // namespace
