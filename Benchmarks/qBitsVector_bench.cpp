// qCBitsVector beside std::vector<bool>: packing runs of 13 bits one after the
// other, and reading runs of 1,000 bits back from odd bit positions.
#include "Common/Kernel/qBitsVector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
constexpr int      c_iRuns    = 100000;
// 13 shares no factor with 8, so successive runs start at bit offsets 0, 5, 2, 7, 4, 1, 6, 3
// within a byte before the cycle repeats.
constexpr uint32_t c_uRunBits = 13;
constexpr uint32_t c_uReadBits = 1000;

void BM_qCBitsVectorAppendRuns(benchmark::State& a_rState)
{
    // 0x1A5B is 6747, below 2^13 = 8192, so the whole value fits in one run and its top bit, bit
    // 12, is set.
    uint16_t const value = 0x1A5B;
    for (auto _ : a_rState)
    {
        // Built anew in each iteration, so the cost of growing from empty is part of the measured
        // time.
        qCBitsVector v;
        for (int i = 0; i < c_iRuns; ++i)
            v.Add(&value, c_uRunBits);
        benchmark::DoNotOptimize(v.GetData());
    }
    // An item is one 13-bit run, not one bit.
    a_rState.SetItemsProcessed(a_rState.iterations() * c_iRuns);
}

void BM_StdVectorBoolAppendRuns(benchmark::State& a_rState)
{
    uint16_t const value = 0x1A5B;
    for (auto _ : a_rState)
    {
        std::vector<bool> v;
        // Feeds the lowest bit first: 0x5B, the low byte, goes in as 1, 1, 0, 1, 1, 0, 1, 0.
        for (int i = 0; i < c_iRuns; ++i)
            for (uint32_t b = 0; b < c_uRunBits; ++b)
                v.push_back((value >> b) & 1u);
        benchmark::DoNotOptimize(v);
    }
    a_rState.SetItemsProcessed(a_rState.iterations() * c_iRuns);
}

void BM_qCBitsVectorReadRanges(benchmark::State& a_rState)
{
    std::vector<uint8_t> const src((1 << 20) / 8, 0x6D);
    qCBitsVector               v;
    v.Add(src.data(), 1 << 20);
    // 1,000 bits fill 125 bytes; the buffer has 126.
    uint8_t dst[c_uReadBits / 8 + 1] = {};
    for (auto _ : a_rState)
    {
        // 4099 is 512 * 8 + 3, so the offset within a byte moves on by 3 with each read: 3, 6, 1,
        // 4, 7, 2, 5, 0. The bound gives 256 reads, the last starting at bit 1,045,248.
        for (uint32_t first = 3; first + c_uReadBits < (1u << 20); first += 4099)
            v.Get(dst, first, c_uReadBits);
        benchmark::DoNotOptimize(dst);
    }
}

void BM_StdVectorBoolReadRanges(benchmark::State& a_rState)
{
    std::vector<bool> v(1 << 20, true);
    // Sized beforehand because std::copy overwrites existing elements and doesn't grow its
    // destination.
    std::vector<bool> dst(c_uReadBits);
    for (auto _ : a_rState)
    {
        for (uint32_t first = 3; first + c_uReadBits < (1u << 20); first += 4099)
            std::copy(v.begin() + first, v.begin() + first + c_uReadBits, dst.begin());
        benchmark::DoNotOptimize(dst);
    }
}
} // namespace

BENCHMARK(BM_qCBitsVectorAppendRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdVectorBoolAppendRuns)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_qCBitsVectorReadRanges)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdVectorBoolReadRanges)->Unit(benchmark::kMicrosecond);
