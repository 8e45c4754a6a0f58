// Index-vector lookups beside std::lower_bound over a sorted std::vector of
// the same key/value records.
#include "Common/Containers/qSortedVector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace
{
// Sorting comes first because std::unique drops only neighbouring equals. The result can be
// slightly shorter than a_uCount if the generator repeated a value. The fixed seed gives both
// benchmarks the same keys.
std::vector<unsigned int> MakeKeys(size_t a_uCount)
{
    std::vector<unsigned int> v;
    std::mt19937 oRandom(4);
    while (v.size() < a_uCount)
        v.push_back(oRandom());
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

// Look-ups in a shuffled order, a miss every fourth.
std::vector<unsigned int> MakeProbes(const std::vector<unsigned int>& a_vKeys)
{
    std::vector<unsigned int> v;
    std::mt19937 oRandom(5);
    // Positions 3, 7, 11 and so on get a random odd number, which among at most 65,536 keys out of
    // 2^32 values is almost always absent. The others pick a stored key, and the modulo needs
    // a_vKeys to be non-empty.
    for (int i = 0; i < 4096; ++i)
        v.push_back(i % 4 == 3 ? oRandom() | 1u : a_vKeys[oRandom() % a_vKeys.size()]);
    return v;
}

void BM_qCTIndexVector_FindByKey(benchmark::State& a_oState)
{
    const std::vector<unsigned int> vKeys = MakeKeys(a_oState.range(0));
    qCTIndexVector<unsigned int, int, qCBasicAllocator, false> oIndex;
    // The keys arrive in ascending order, and each value is its own key as an int, the same record
    // that BM_std_lower_bound stores.
    for (unsigned int u : vKeys)
        oIndex.AddCopy(u, int(u));
    const std::vector<unsigned int> vProbes = MakeProbes(vKeys);
    size_t i = 0;
    for (auto _ : a_oState)
    {
        benchmark::DoNotOptimize(oIndex.FindByKey(vProbes[i]));
        // 4096 is a power of two, so the mask wraps the index: 4095 + 1 = 4096, and 4096 & 4095 =
        // 0. The mask has to change along with the probe count in MakeProbes.
        i = (i + 1) & 4095;
    }
}

void BM_std_lower_bound(benchmark::State& a_oState)
{
    const std::vector<unsigned int> vKeys = MakeKeys(a_oState.range(0));
    std::vector<std::pair<unsigned int, int>> vRecords;
    for (unsigned int u : vKeys)
        vRecords.emplace_back(u, int(u));
    const std::vector<unsigned int> vProbes = MakeProbes(vKeys);
    size_t i = 0;
    for (auto _ : a_oState)
    {
        const unsigned int uKey = vProbes[i];
        auto it = std::lower_bound(vRecords.begin(), vRecords.end(), uKey,
                                   [](const std::pair<unsigned int, int>& a_r, unsigned int a_u) { return a_r.first < a_u; });
        // The end test must come first, as a probe above the largest key has no record to read. A
        // miss gives null.
        const int* p = (it != vRecords.end() && it->first == uKey) ? &it->second : nullptr;
        benchmark::DoNotOptimize(p);
        i = (i + 1) & 4095;
    }
}
} // namespace

BENCHMARK(BM_qCTIndexVector_FindByKey)->Arg(16)->Arg(1024)->Arg(65536);
BENCHMARK(BM_std_lower_bound)->Arg(16)->Arg(1024)->Arg(65536);
