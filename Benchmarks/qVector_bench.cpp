// qCTVector beside std::vector: appending 10^6 elements to an empty vector.
#include "Common/Containers/qVector.h"

#include <benchmark/benchmark.h>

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
} // namespace

BENCHMARK(BM_qCTVectorIntAdd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdVectorIntPushBack)->Unit(benchmark::kMillisecond);
