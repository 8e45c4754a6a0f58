// qCTVector beside std::vector: appending 10^6 elements to an empty vector,
// numbers and copies of an owned 32-character string (beyond the standard
// string's inline buffer, so both copies allocate).
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qString.h"

#include <benchmark/benchmark.h>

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
        for (int i = 0; i < c_iCount; ++i)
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
        for (int i = 0; i < c_iCount; ++i)
            as.push_back(sItem);
        benchmark::DoNotOptimize(as.data());
    }
}
} // namespace

BENCHMARK(BM_qCTVectorIntAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdVectorIntPushBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_qCTVectorStringAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdVectorStringPushBack)->Unit(benchmark::kMillisecond);
