// 100,000 camera-facing particles built into vertices and indices by the
// render module, unsorted and sorted by distance, beside a hand loop over the
// same records (after std::sort for the sorted case) writing the same vertex.
#include "Common/Render/q3dRenderModule.h"
#include "Common/Render/qParticleTank.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
// Builds quads for 100,000 particles through the render module and through a hand loop, each
// unsorted and sorted by distance. Both benchmarks take the one SParticleFixture from _Grab and
// write into its vertex and index arrays, so they share records and camera. The module's run sets
// the sort mode at its start because the fixture outlives it. This small subclass only supplies
// the name, so that a module object can be created.
class qCBenchParticleModule : public qI3dRenderModule
{
public:
    char const* GetName() const override { return "BenchParticleModule"; }
};

constexpr unsigned int c_uParticles = 100000;

struct SParticleFixture
{
    qCBenchParticleModule m_oModule;
    qCParticleTank m_oTank;
    qCParticleRenderData m_oData{&m_oTank};
    qCDrawPrimitive m_oPrimitive;
    qCMatrix4 m_oCamera;
    // Four vertices and six indices per particle. The 400,000 vertices are beyond what 16 bits can
    // number, hence the 32-bit indices.
    std::vector<qCParticlesInterlacedVertex> m_vVertices = std::vector<qCParticlesInterlacedVertex>(4 * c_uParticles);
    std::vector<unsigned int> m_vIndices = std::vector<unsigned int>(6 * c_uParticles);
    std::vector<qSPartSort> m_vSort = std::vector<qSPartSort>(c_uParticles);

    SParticleFixture()
    {
        m_oTank.m_vSprites.SetLength(c_uParticles, true);
        unsigned int uSeed = 12345;
        auto fnRandom = [&uSeed]
        {
            uSeed = uSeed * 1664525u + 1013904223u;
            // The top 24 bits fit a float exactly and give a value from 0 up to but not including
            // 1, spread here over -50 to 50.
            return float(uSeed >> 8) / float(1u << 24) * 100.0f - 50.0f;
        };
        for (unsigned int u = 0; u < c_uParticles; ++u)
        {
            qCParticleTankSprite& r = m_oTank.m_vSprites[u];
            r = qCParticleTankSprite();
            r.m_v3Pos = qCVec3(fnRandom(), fnRandom(), fnRandom());
            r.m_v2HalfSize = qCVec2(0.5f, 0.25f);
            r.m_fLife = 1.0f;
        }
        // The records were written directly and not requested from the tank, so the count has to
        // be set by hand.
        m_oTank.m_uLivingCount = c_uParticles;
        m_oPrimitive.m_pParticleData = &m_oData;
        m_oCamera.SetRow(3, qCVec3(0.0f, 0.0f, 80.0f));
    }
};

SParticleFixture& _Grab()
{
    static std::unique_ptr<SParticleFixture> s_p = std::make_unique<SParticleFixture>();
    return *s_p;
}

void BM_RebuildParticleBuffer(benchmark::State& a_rState)
{
    SParticleFixture& r = _Grab();
    r.m_oData.m_uSortMode = a_rState.range(0) ? qCParticleRenderData::c_uSortByDistance : 0u;
    for (auto _ : a_rState)
    {
        unsigned int const u =
            r.m_oModule.RebuildParticleBuffer32(r.m_oPrimitive, r.m_vVertices.data(), r.m_vIndices.data(), r.m_oCamera, true);
        benchmark::DoNotOptimize(u);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RebuildParticleBuffer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same quads written by a plain loop: facing the camera, UVs fixed,
// a triangle list; sorted farthest first by std::sort when asked.
void BM_HandLoop(benchmark::State& a_rState)
{
    SParticleFixture& r = _Grab();
    bool const bSort = a_rState.range(0) != 0;
    qCVec3 const vX = r.m_oCamera.GetRow(0), vY = r.m_oCamera.GetRow(1), vZ = r.m_oCamera.GetRow(2);
    qCVec3 const vEye = r.m_oCamera.GetRow(3);
    for (auto _ : a_rState)
    {
        for (unsigned int u = 0; u < c_uParticles; ++u)
        {
            // Pointers are set again in each iteration, since the last sort left them reordered;
            // otherwise std::sort would be timed on sorted input.
            r.m_vSort[u].m_pParticle = &r.m_oTank.m_vSprites[u];
            if (bSort)
                r.m_vSort[u].m_fSquareDistance = (r.m_oTank.m_vSprites[u].m_v3Pos - vEye).GetSquareNorm();
        }
        if (bSort)
            std::sort(r.m_vSort.begin(), r.m_vSort.end(),
                      [](qSPartSort const& a, qSPartSort const& b) { return a.m_fSquareDistance > b.m_fSquareDistance; });
        for (unsigned int k = 0; k < c_uParticles; ++k)
        {
            qCParticleTankSprite const& p = *r.m_vSort[k].m_pParticle;
            // vU and vV point towards negative X and Y. For a particle at the origin with half
            // size (0.5, 0.25) the corners are (0.5, 0.25), (-0.5, 0.25), (-0.5, -0.25) and (0.5,
            // -0.25) along the camera's axes.
            qCVec3 const vU = vX * -p.m_v2HalfSize.m_fX, vV = vY * -p.m_v2HalfSize.m_fY;
            qCVec3 const avCorners[4] = {p.m_v3Pos - vU - vV, p.m_v3Pos + vU - vV, p.m_v3Pos + vU + vV, p.m_v3Pos - vU + vV};
            for (unsigned int c = 0; c < 4; ++c)
            {
                qCParticlesInterlacedVertex& v = r.m_vVertices[4 * k + c];
                v.m_cColor = p.m_cColor;
                v.m_v3Normal = vZ;
                v.m_v2Uv = c_av2ParticleUvs[c];
                v.m_fUnused = 0.0f;
                v.m_v3Position = avCorners[c];
            }
            unsigned int* const pIndex = &r.m_vIndices[6 * k];
            // Two triangles sharing the diagonal from corner 0 to corner 2: particle 2 gets 8, 9,
            // 10 and 8, 10, 11.
            pIndex[0] = 4 * k;
            pIndex[1] = 4 * k + 1;
            pIndex[2] = 4 * k + 2;
            pIndex[3] = 4 * k;
            pIndex[4] = 4 * k + 2;
            pIndex[5] = 4 * k + 3;
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HandLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
