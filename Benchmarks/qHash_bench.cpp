// Checksums and hash ids beside their standard peers: CRC-32 against zlib's
// crc32 (same results checked first), hash-id building against
// std::hash<std::string_view>.
#include "Common/Kernel/qHash.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Each benchmark builds its input from a fixed seed before the loop, so competitors see identical
// data, and reports throughput in bytes. The checksum benchmarks run over one buffer again and
// again, while the hash benchmarks cycle through a table of names so that successive calls get
// different input.
std::vector<unsigned char> MakeBytes(size_t a_uSize)
{
    std::vector<unsigned char> v(a_uSize);
    std::mt19937 oRandom(1);
    // The cast keeps the low 8 bits of each 32-bit draw.
    for (unsigned char& u : v)
        u = (unsigned char)oRandom();
    return v;
}

void BM_qCrc32(benchmark::State& a_oState)
{
    const std::vector<unsigned char> v = MakeBytes(a_oState.range(0));
    // Checked once per run, before timing; a mismatch skips the benchmark, so no speed is reported
    // for a wrong checksum.
    if (qCrc32(v.data(), v.size(), 0) != (unsigned int)crc32(0, v.data(), (uInt)v.size()))
    {
        a_oState.SkipWithError("results differ from zlib");
        return;
    }
    for (auto _ : a_oState)
        benchmark::DoNotOptimize(qCrc32(v.data(), v.size(), 0));
    a_oState.SetBytesProcessed(int64_t(a_oState.iterations()) * int64_t(v.size()));
}

// The tables alone: what processors without carry-less multiplication run.
void BM_qCrc32_TablesOnly(benchmark::State& a_oState)
{
    const std::vector<unsigned char> v = MakeBytes(a_oState.range(0));
    for (auto _ : a_oState)
        benchmark::DoNotOptimize(_qCrc32Sliced(v.data(), v.size(), 0));
    a_oState.SetBytesProcessed(int64_t(a_oState.iterations()) * int64_t(v.size()));
}

void BM_zlib_crc32(benchmark::State& a_oState)
{
    const std::vector<unsigned char> v = MakeBytes(a_oState.range(0));
    for (auto _ : a_oState)
        benchmark::DoNotOptimize(crc32(0, v.data(), (uInt)v.size()));
    a_oState.SetBytesProcessed(int64_t(a_oState.iterations()) * int64_t(v.size()));
}
// Names of a_iLength bytes, as asset paths look.
std::vector<std::string> MakeNames(size_t a_uLength)
{
    // The 256 entries match the mask of 255 in the loops that walk them; change both together.
    std::vector<std::string> v;
    std::mt19937 oRandom(2);
    for (int i = 0; i < 256; ++i)
    {
        std::string s;
        while (s.size() < a_uLength)
            s += char('a' + oRandom() % 26);
        v.push_back(s);
    }
    return v;
}

void BM_qCHashId_BuildId(benchmark::State& a_oState)
{
    const std::vector<std::string> vNames = MakeNames(a_oState.range(0));
    std::vector<qCTStr<char>> vViews;
    // Views are made ahead of the loop so that their construction is not timed.
    for (const std::string& s : vNames)
        vViews.emplace_back(s);
    size_t i = 0;
    for (auto _ : a_oState)
    {
        benchmark::DoNotOptimize(qCHashId::BuildId(vViews[i], 0));
        // Steps through the names and wraps: 255 + 1 = 256, and 256 & 255 = 0.
        i = (i + 1) & 255;
    }
    a_oState.SetBytesProcessed(int64_t(a_oState.iterations()) * a_oState.range(0));
}

void BM_std_hash_string_view(benchmark::State& a_oState)
{
    const std::vector<std::string> vNames = MakeNames(a_oState.range(0));
    // string_view does not own its characters, so vNames must outlive this vector.
    std::vector<std::string_view> vViews(vNames.begin(), vNames.end());
    size_t i = 0;
    for (auto _ : a_oState)
    {
        benchmark::DoNotOptimize(std::hash<std::string_view>()(vViews[i]));
        i = (i + 1) & 255;
    }
    a_oState.SetBytesProcessed(int64_t(a_oState.iterations()) * a_oState.range(0));
}
} // namespace

BENCHMARK(BM_qCHashId_BuildId)->Arg(8)->Arg(16)->Arg(32)->Arg(64);
BENCHMARK(BM_std_hash_string_view)->Arg(8)->Arg(16)->Arg(32)->Arg(64);
// Sizes are the lower bound, the powers of 16 between, and the upper bound: 64, 256, 4096, 65536
// and 1048576 bytes.
BENCHMARK(BM_qCrc32)->RangeMultiplier(16)->Range(64, 1 << 20);
BENCHMARK(BM_qCrc32_TablesOnly)->RangeMultiplier(16)->Range(64, 1 << 20);
BENCHMARK(BM_zlib_crc32)->RangeMultiplier(16)->Range(64, 1 << 20);
