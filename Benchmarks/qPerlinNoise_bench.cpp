// A 512 x 512 image of 4 octaves of smooth noise beside libnoise's Perlin
// module sampled at the same 262,144 points with 4 octaves (its standard
// quality): both fill a buffer of the same size per iteration.
#include "Common/Math/qPerlinNoise.h"

#include <benchmark/benchmark.h>
#include <libnoise/noise.h>

#include <cstdint>
#include <vector>

namespace
{
constexpr int c_iPerlinBenchSide = 512;
constexpr float c_fPerlinBenchZoom = 64.0f;

void BM_PerlinGenerate_Ours(benchmark::State& a_rState)
{
    std::vector<uint32_t> vPixels(c_iPerlinBenchSide * c_iPerlinBenchSide);
    for (auto _ : a_rState)
    {
        qCPerlinNoise2d::Generate(vPixels.data(), 0.5f, 4, c_iPerlinBenchSide, c_iPerlinBenchSide, 1.0f, 1.0f, 1.0f, 3,
                                  c_fPerlinBenchZoom);
        benchmark::DoNotOptimize(vPixels.data());
    }
}
BENCHMARK(BM_PerlinGenerate_Ours)->Unit(benchmark::kMillisecond);

void BM_PerlinGenerate_LibnoisePerlin(benchmark::State& a_rState)
{
    std::vector<uint32_t> vPixels(c_iPerlinBenchSide * c_iPerlinBenchSide);
    noise::module::Perlin oPerlin;
    oPerlin.SetOctaveCount(4);
    oPerlin.SetPersistence(0.5);
    oPerlin.SetSeed(3);
    for (auto _ : a_rState)
    {
        for (int y = 0; y < c_iPerlinBenchSide; ++y)
            for (int x = 0; x < c_iPerlinBenchSide; ++x)
            {
                double const d = oPerlin.GetValue(x / double(c_fPerlinBenchZoom), y / double(c_fPerlinBenchZoom), 0.0);
                uint32_t const c = static_cast<uint32_t>(static_cast<int>((d + 1.0) * 127.5)) & 0xFFu;
                vPixels[static_cast<size_t>(y) * c_iPerlinBenchSide + x] = 0xFF000000u | c << 16 | c << 8 | c;
            }
        benchmark::DoNotOptimize(vPixels.data());
    }
}
BENCHMARK(BM_PerlinGenerate_LibnoisePerlin)->Unit(benchmark::kMillisecond);
} // namespace
