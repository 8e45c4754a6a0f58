// qCTString beside std::string: building a text by appending single
// characters, and by appending chunks of a few sizes, from an empty string.
#include "Common/Kernel/qString.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// 98 characters, so a chunk size passed as range(1) must not exceed that; the largest one
// registered is 64.
constexpr char c_szChunk[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz";

// The string starts empty and dies in each iteration, so its growth and its release are both part
// of the measured time.
void BM_qCTStringAddChar(benchmark::State& a_rState)
{
    int const iCount = static_cast<int>(a_rState.range(0));
    for (auto _ : a_rState)
    {
        qCTString<char> s;
        // The mask keeps the characters within 'a' to 'p': i = 17 gives 17 & 15 = 1, which is 'b'.
        for (int i = 0; i < iCount; ++i)
            s._AddChar(static_cast<char>('a' + (i & 15)));
        benchmark::DoNotOptimize(s.m_sz);
    }
    a_rState.SetItemsProcessed(a_rState.iterations() * iCount);
}

void BM_StdStringPushBack(benchmark::State& a_rState)
{
    int const iCount = static_cast<int>(a_rState.range(0));
    for (auto _ : a_rState)
    {
        std::string s;
        for (int i = 0; i < iCount; ++i)
            s.push_back(static_cast<char>('a' + (i & 15)));
        benchmark::DoNotOptimize(s.data());
    }
    a_rState.SetItemsProcessed(a_rState.iterations() * iCount);
}

// Appends a chunk of range(1) characters range(0) / range(1) times.
void BM_qCTStringAddChunk(benchmark::State& a_rState)
{
    int const iChunk = static_cast<int>(a_rState.range(1));
    // Integer division, so a remainder would be dropped; the registered sizes divide evenly. 4096
    // characters in chunks of 64 make 64 appends, and 1,048,576 in chunks of 8 make 131,072.
    int const iCount = static_cast<int>(a_rState.range(0)) / iChunk;
    // Built once outside the timed loop, so only the appends are measured. The std::string
    // counterpart passes the pointer and length directly.
    qCTStr<char> const sChunk(c_szChunk, static_cast<unsigned int>(iChunk));
    for (auto _ : a_rState)
    {
        qCTString<char> s;
        for (int i = 0; i < iCount; ++i)
            s._AddStr(sChunk);
        benchmark::DoNotOptimize(s.m_sz);
    }
    // The iteration count is 64 bits wide and comes first, so the whole product is computed in 64
    // bits and does not overflow an int.
    a_rState.SetBytesProcessed(a_rState.iterations() * iCount * iChunk);
}

void BM_StdStringAppendChunk(benchmark::State& a_rState)
{
    int const iChunk = static_cast<int>(a_rState.range(1));
    int const iCount = static_cast<int>(a_rState.range(0)) / iChunk;
    for (auto _ : a_rState)
    {
        std::string s;
        for (int i = 0; i < iCount; ++i)
            s.append(c_szChunk, static_cast<size_t>(iChunk));
        benchmark::DoNotOptimize(s.data());
    }
    a_rState.SetBytesProcessed(a_rState.iterations() * iCount * iChunk);
}
} // namespace

BENCHMARK(BM_qCTStringAddChar)->Arg(64)->Arg(4096)->Arg(1 << 20);
BENCHMARK(BM_StdStringPushBack)->Arg(64)->Arg(4096)->Arg(1 << 20);
// Each pair is the total number of characters, then the chunk size. Equal totals let the cost of
// many small appends be set against fewer large ones.
BENCHMARK(BM_qCTStringAddChunk)->Args({4096, 8})->Args({4096, 64})->Args({1 << 20, 8})->Args({1 << 20, 64});
BENCHMARK(BM_StdStringAppendChunk)->Args({4096, 8})->Args({4096, 64})->Args({1 << 20, 8})->Args({1 << 20, 64});
