// Four-lane sine, cosine, logarithm and exponential beside the C library's float
// functions, over a million inputs each. Our runs also report the largest
// distance from the C library's result in units in the last place (max_ulps).
#include "Common/Simd/qSimdMath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using qSoftSimd::qC4Float;

// 1,048,576 values. The count must stay a multiple of 4, because RunOurs steps four floats at a
// time and has no tail loop.
constexpr int c_iCount = 1 << 20;

// With a_bLogSpread the bounds are exponents: a draw from -80 to 80 goes through exp, so the
// values are positive and spread evenly over magnitudes from about 1.8e-35 to 5.5e34. A plain
// uniform draw would leave nearly all of them close to the upper end. The fixed seed repeats the
// same inputs in every run.
std::vector<float> Inputs(float a_fLo, float a_fHi, bool a_bLogSpread)
{
    std::mt19937                          gen(7);
    std::uniform_real_distribution<float> d(a_fLo, a_fHi);
    std::vector<float>                    v(c_iCount);
    for (float& f : v)
        f = a_bLogSpread ? std::exp(d(gen)) : d(gen);
    return v;
}

// Distance between two floats counted in representable values.
int64_t Ulps(float a_f, float a_g)
{
    // Maps a float to an integer that rises with its value. Non-negative floats keep their bit
    // pattern; negative ones, whose patterns run backwards, become minus their magnitude bits.
    // Both zeros map to 0. The smallest negative float, 0x80000001, maps to -1 and the smallest
    // positive one to 1, so they are 2 apart.
    auto key = [](float f)
    {
        int32_t const i = std::bit_cast<int32_t>(f);
        // Done in 64 bits because the difference between a large positive and a large negative key
        // does not fit in 32.
        return i < 0 ? int64_t(INT32_MIN) - i : int64_t(i);
    };
    return std::abs(key(a_f) - key(a_g));
}

// F and Ref are template arguments, so both calls are fixed at compile time and F can be inlined
// into the loop instead of being reached through a pointer.
template <qC4Float (*F)(qC4Float const&), float (*Ref)(float)>
void RunOurs(benchmark::State& a_rState, std::vector<float> const& a_vIn)
{
    std::vector<float> out(a_vIn.size());
    float const*       in = a_vIn.data();
    float*             o  = out.data();
    size_t const       n  = a_vIn.size();
    for (auto _ : a_rState)
    {
        // Whole-vector copies, as a caller holding four-lane data would pass them.
        for (size_t i = 0; i < n; i += 4)
        {
            // memcpy puts no alignment or aliasing demands on the float buffers, which a cast of
            // the pointer to qC4Float would do.
            qC4Float v;
            std::memcpy(static_cast<void*>(&v), in + i, sizeof(v));
            qC4Float const r = F(v);
            std::memcpy(o + i, &r, sizeof(r));
        }
        // Exposes the output pointer and then marks memory as touched, so the compiler must really
        // store each pass's results rather than drop or merge passes.
        benchmark::DoNotOptimize(o);
        benchmark::ClobberMemory();
    }
    // Runs after the timed loop, on the output of the last pass, so the reference calls add
    // nothing to the measured time.
    int64_t worst = 0;
    for (size_t i = 0; i < a_vIn.size(); ++i)
        worst = std::max(worst, Ulps(out[i], Ref(a_vIn[i])));
    a_rState.counters["max_ulps"] = double(worst);
    // Counts single floats, not four-lane calls, so the rate compares directly with RunLibm.
    a_rState.SetItemsProcessed(a_rState.iterations() * int64_t(a_vIn.size()));
}

template <float (*Ref)(float)> void RunLibm(benchmark::State& a_rState, std::vector<float> const& a_vIn)
{
    std::vector<float> out(a_vIn.size());
    float const*       in = a_vIn.data();
    float*             o  = out.data();
    size_t const       n  = a_vIn.size();
    for (auto _ : a_rState)
    {
        for (size_t i = 0; i < n; ++i)
            o[i] = Ref(in[i]);
        benchmark::DoNotOptimize(o);
        benchmark::ClobberMemory();
    }
    a_rState.SetItemsProcessed(a_rState.iterations() * int64_t(a_vIn.size()));
}

// These wrappers give each overloaded library function one plain float(float) signature, which the
// template parameter Ref needs. The float argument selects the float overload.
float LibSin(float a_f) { return std::sin(a_f); }
float LibCos(float a_f) { return std::cos(a_f); }
float LibLog(float a_f) { return std::log(a_f); }
float LibExp(float a_f) { return std::exp(a_f); }

// A named function per case, because the comma between the template arguments would split them
// into two arguments of the BENCHMARK_CAPTURE macro.
void BM_OursSin(benchmark::State& a_rState, std::vector<float> const& a_vIn)
{
    RunOurs<qSimdSin4, LibSin>(a_rState, a_vIn);
}
void BM_OursCos(benchmark::State& a_rState, std::vector<float> const& a_vIn)
{
    RunOurs<qSimdCos4, LibCos>(a_rState, a_vIn);
}
void BM_OursLog(benchmark::State& a_rState, std::vector<float> const& a_vIn)
{
    RunOurs<qSimdLog4, LibLog>(a_rState, a_vIn);
}
void BM_OursExp(benchmark::State& a_rState, std::vector<float> const& a_vIn)
{
    RunOurs<qSimdExp4, LibExp>(a_rState, a_vIn);
}
void BM_LibmSin(benchmark::State& a_rState, std::vector<float> const& a_vIn)
{
    RunLibm<LibSin>(a_rState, a_vIn);
}
void BM_LibmCos(benchmark::State& a_rState, std::vector<float> const& a_vIn)
{
    RunLibm<LibCos>(a_rState, a_vIn);
}
void BM_LibmLog(benchmark::State& a_rState, std::vector<float> const& a_vIn)
{
    RunLibm<LibLog>(a_rState, a_vIn);
}
void BM_LibmExp(benchmark::State& a_rState, std::vector<float> const& a_vIn)
{
    RunLibm<LibExp>(a_rState, a_vIn);
}

// 200 radians span almost 32 full turns, so the angles lie well beyond a single period. Ours and
// the library's run share the same vector.
std::vector<float> const g_vAngles = Inputs(-100.0f, 100.0f, false);
std::vector<float> const g_vPositives = Inputs(-80.0f, 80.0f, true);  // e^-80 .. e^80
// The bounds keep the results in the normal float range: e^-87 is about 1.6e-38, just above the
// smallest normal float, and e^88 about 1.7e38, below the largest.
std::vector<float> const g_vExponents = Inputs(-87.0f, 88.0f, false);
} // namespace

BENCHMARK_CAPTURE(BM_OursSin, angles, g_vAngles)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LibmSin, angles, g_vAngles)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OursCos, angles, g_vAngles)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LibmCos, angles, g_vAngles)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OursLog, positives, g_vPositives)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LibmLog, positives, g_vPositives)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_OursExp, exponents, g_vExponents)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LibmExp, exponents, g_vExponents)->Unit(benchmark::kMicrosecond);
