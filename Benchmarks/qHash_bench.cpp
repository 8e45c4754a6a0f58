// Checksums and hash ids beside their standard peers: CRC-32 against zlib's
// crc32 (same results checked first), hash-id building against
// std::hash<std::string_view>.
#include "Common/Kernel/qHash.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace
{
std::vector<unsigned char> MakeBytes(size_t a_uSize)
{
    std::vector<unsigned char> v(a_uSize);
    std::mt19937 oRandom(1);
    for (unsigned char& u : v)
        u = (unsigned char)oRandom();
    return v;
}

void BM_qCrc32(benchmark::State& a_oState)
{
    const std::vector<unsigned char> v = MakeBytes(a_oState.range(0));
    if (qCrc32(v.data(), v.size(), 0) != (unsigned int)crc32(0, v.data(), (uInt)v.size()))
    {
        a_oState.SkipWithError("results differ from zlib");
        return;
    }
    for (auto _ : a_oState)
        benchmark::DoNotOptimize(qCrc32(v.data(), v.size(), 0));
    a_oState.SetBytesProcessed(int64_t(a_oState.iterations()) * int64_t(v.size()));
}

void BM_zlib_crc32(benchmark::State& a_oState)
{
    const std::vector<unsigned char> v = MakeBytes(a_oState.range(0));
    for (auto _ : a_oState)
        benchmark::DoNotOptimize(crc32(0, v.data(), (uInt)v.size()));
    a_oState.SetBytesProcessed(int64_t(a_oState.iterations()) * int64_t(v.size()));
}
} // namespace

BENCHMARK(BM_qCrc32)->RangeMultiplier(16)->Range(64, 1 << 20);
BENCHMARK(BM_zlib_crc32)->RangeMultiplier(16)->Range(64, 1 << 20);
