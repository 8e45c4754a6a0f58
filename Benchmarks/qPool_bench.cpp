// Fixed-size pool slots beside the C heap and the standard pool resources:
// batches of 64 allocations then 64 releases of one size (32 to 256 bytes),
// on one thread, then on 2, 4 and 8 threads sharing the pools beside one
// shared synchronized_pool_resource. Times are per batch.
#include "Common/Kernel/qFreeAllocator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory_resource>

namespace
{
constexpr int c_iBatch = 64;

void _Sizes(benchmark::internal::Benchmark* a_pBench)
{
    for (long l = 32; l <= 256; l *= 2)
        a_pBench->Arg(l);
}

void BM_qCFreeAllocator(benchmark::State& a_rState)
{
    qCFreeAllocatorProxy oProxy(static_cast<uint64_t>(a_rState.range(0)));
    void* ap[c_iBatch];
    for (auto _ : a_rState)
    {
        for (void*& p : ap)
            p = oProxy.Allocate();
        benchmark::DoNotOptimize(ap);
        for (void* p : ap)
            oProxy.Deallocate(p);
    }
}

void BM_Malloc(benchmark::State& a_rState)
{
    size_t const sSize = static_cast<size_t>(a_rState.range(0));
    void* ap[c_iBatch];
    for (auto _ : a_rState)
    {
        for (void*& p : ap)
            p = std::malloc(sSize);
        benchmark::DoNotOptimize(ap);
        for (void* p : ap)
            std::free(p);
    }
}

template <class Resource>
void _Pmr(benchmark::State& a_rState, Resource& a_roResource)
{
    size_t const sSize = static_cast<size_t>(a_rState.range(0));
    void* ap[c_iBatch];
    for (auto _ : a_rState)
    {
        for (void*& p : ap)
            p = a_roResource.allocate(sSize, 8);
        benchmark::DoNotOptimize(ap);
        for (void* p : ap)
            a_roResource.deallocate(p, sSize, 8);
    }
}

void BM_PmrUnsynchronizedPool(benchmark::State& a_rState)
{
    std::pmr::unsynchronized_pool_resource oResource;
    _Pmr(a_rState, oResource);
}

void BM_PmrSynchronizedPool(benchmark::State& a_rState)
{
    // One resource shared by every thread of the run.
    static std::pmr::synchronized_pool_resource s_oResource;
    _Pmr(a_rState, s_oResource);
}
} // namespace

BENCHMARK(BM_qCFreeAllocator)->Apply(_Sizes);
BENCHMARK(BM_Malloc)->Apply(_Sizes);
BENCHMARK(BM_PmrUnsynchronizedPool)->Apply(_Sizes);

BENCHMARK(BM_qCFreeAllocator)->Apply(_Sizes)->ThreadRange(2, 8)->UseRealTime();
BENCHMARK(BM_PmrSynchronizedPool)->Apply(_Sizes)->ThreadRange(2, 8)->UseRealTime();
