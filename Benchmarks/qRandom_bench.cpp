// qCRandom beside std::minstd_rand: a million integer draws and a million unit
// float draws, each generator stepping once per draw.
#include "Common/Kernel/qRandom.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
// Times a million draws per iteration from each generator, as integers and as floats. All four
// functions start from seed 1 and keep the generator outside the timed loop, so later iterations
// continue the sequence. The draws are summed and the sum is handed to DoNotOptimize, without
// which the compiler could drop the work.
constexpr int c_iCount = 1000000;

void BM_qCRandomInt(benchmark::State& a_rState)
{
    qCRandom r;
    r.m_uSeed = 1;
    for (auto _ : a_rState)
    {
        // Unsigned, so that the sum may wrap without undefined behaviour.
        unsigned sum = 0;
        for (int i = 0; i < c_iCount; ++i)
            sum += unsigned(r.GetInt(32767));
        benchmark::DoNotOptimize(sum);
    }
    a_rState.SetItemsProcessed(a_rState.iterations() * c_iCount);
}

void BM_StdMinstdInt(benchmark::State& a_rState)
{
    // Draws are taken raw, from 1 to 2147483646, with no reduction to a range.
    std::minstd_rand r(1);
    for (auto _ : a_rState)
    {
        unsigned sum = 0;
        for (int i = 0; i < c_iCount; ++i)
            sum += unsigned(r());
        benchmark::DoNotOptimize(sum);
    }
    a_rState.SetItemsProcessed(a_rState.iterations() * c_iCount);
}

void BM_qCRandomFloat(benchmark::State& a_rState)
{
    qCRandom r;
    r.m_uSeed = 1;
    for (auto _ : a_rState)
    {
        float sum = 0;
        for (int i = 0; i < c_iCount; ++i)
            sum += r.GetFloat(0.0f, 1.0f);
        benchmark::DoNotOptimize(sum);
    }
    a_rState.SetItemsProcessed(a_rState.iterations() * c_iCount);
}

// The same [0, 1] scaling applied to the standard generator's output.
void BM_StdMinstdFloat(benchmark::State& a_rState)
{
    std::minstd_rand  r(1);
    // The smallest draw is 1, so min is subtracted to make the range start at 0. The span
    // 2147483645 rounds to 2^31 as a float, and so does the largest draw, which therefore gives
    // exactly 1.
    float const       scale = 1.0f / float(std::minstd_rand::max() - std::minstd_rand::min());
    for (auto _ : a_rState)
    {
        float sum = 0;
        for (int i = 0; i < c_iCount; ++i)
            sum += float(r() - std::minstd_rand::min()) * scale;
        benchmark::DoNotOptimize(sum);
    }
    a_rState.SetItemsProcessed(a_rState.iterations() * c_iCount);
}
} // namespace

BENCHMARK(BM_qCRandomInt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMinstdInt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_qCRandomFloat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdMinstdFloat)->Unit(benchmark::kMicrosecond);
