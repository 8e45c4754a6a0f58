// qCBasicAllocator beside the C heap: one allocation and its release, for
// sizes 16 B to 64 KB and alignments 1, 16 and 64 (the C heap's peer for 64
// is aligned_alloc, since malloc does not give that alignment).
#include "Common/Kernel/qMemory.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
void _ApplyArguments(benchmark::internal::Benchmark* a_pBench)
{
    for (long lAlign : {1, 16, 64})
        for (long lSize = 16; lSize <= 65536; lSize *= 16)
            a_pBench->Args({lSize, lAlign});
}

void BM_qCBasicAllocator(benchmark::State& a_rState)
{
    size_t const sSize = static_cast<size_t>(a_rState.range(0));
    size_t const sAlign = static_cast<size_t>(a_rState.range(1));
    for (auto _ : a_rState)
    {
        void* const pBlock = qCBasicAllocator::Allocate(sSize, sAlign);
        benchmark::DoNotOptimize(pBlock);
        qCBasicAllocator::Deallocate(pBlock, sSize, sAlign);
    }
}

void BM_CHeap(benchmark::State& a_rState)
{
    size_t const sSize = static_cast<size_t>(a_rState.range(0));
    size_t const sAlign = static_cast<size_t>(a_rState.range(1));
    for (auto _ : a_rState)
    {
        void* const pBlock = sAlign > 16 ? std::aligned_alloc(sAlign, sSize) : std::malloc(sSize);
        benchmark::DoNotOptimize(pBlock);
        std::free(pBlock);
    }
}
} // namespace

BENCHMARK(BM_qCBasicAllocator)->Apply(_ApplyArguments);
BENCHMARK(BM_CHeap)->Apply(_ApplyArguments);
