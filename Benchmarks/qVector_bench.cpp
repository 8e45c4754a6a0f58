// qCTVector beside std::vector: appending 10^6 elements to an empty vector,
// numbers and copies of an owned 32-character string (beyond the standard
// string's inline buffer, so both copies allocate).
// The string pair also runs at 4 x 10^5 and 1.5 x 10^6 elements: the C heap
// maps a large block on its own only above a threshold that it raises, up to
// 32 MiB, to the size of the last such block freed. A final block under that
// ceiling (ours: 2^20 x 24 bytes at 10^6) then lives in the heap, and freeing
// it merges and returns to the system the strings' freed memory, which the next
// pass faults in again; the standard vector's 2^20 x 32-byte block stays mapped
// and escapes it. The three sizes show both sides of the ceiling.
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int c_iCount = 1000000;

void BM_qCTVectorIntAdd(benchmark::State& a_rState)
{
    for (auto _ : a_rState)
    {
        qCTVector<int> ai;
        for (int i = 0; i < c_iCount; ++i)
            ai.Add() = i;
        benchmark::DoNotOptimize(ai.GetData());
    }
}

void BM_StdVectorIntPushBack(benchmark::State& a_rState)
{
    for (auto _ : a_rState)
    {
        std::vector<int> ai;
        for (int i = 0; i < c_iCount; ++i)
            ai.push_back(i);
        benchmark::DoNotOptimize(ai.data());
    }
}

constexpr char c_szItem[] = "a string of thirty-two letters..";

void BM_qCTVectorStringAdd(benchmark::State& a_rState)
{
    qCTString<char> const sItem(c_szItem);
    for (auto _ : a_rState)
    {
        qCTVector<qCTString<char>> as;
        for (int64_t i = 0; i < a_rState.range(0); ++i)
            as.AddParam(sItem);
        benchmark::DoNotOptimize(as.GetData());
    }
}

void BM_StdVectorStringPushBack(benchmark::State& a_rState)
{
    std::string const sItem(c_szItem);
    for (auto _ : a_rState)
    {
        std::vector<std::string> as;
        for (int64_t i = 0; i < a_rState.range(0); ++i)
            as.push_back(sItem);
        benchmark::DoNotOptimize(as.data());
    }
}
} // namespace

BENCHMARK(BM_qCTVectorIntAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdVectorIntPushBack)->Unit(benchmark::kMillisecond);
// Registered by size, each pair side by side.
BENCHMARK(BM_qCTVectorStringAdd)->Arg(c_iCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdVectorStringPushBack)->Arg(c_iCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_qCTVectorStringAdd)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdVectorStringPushBack)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_qCTVectorStringAdd)->Arg(1500000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdVectorStringPushBack)->Arg(1500000)->Unit(benchmark::kMillisecond);
