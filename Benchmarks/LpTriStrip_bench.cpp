// The triangle-list builder's batch reordering on a fan (informative), and
// the default triangle-strip builder on grids of 20k and 200k triangles, time
// and strip length, beside meshoptimizer's meshopt_stripify on the same
// triangles (one call per material run, degenerate triangles as joins).
// 16-bit indices hold at most 65536 vertices, so 200k is four grids of 50k,
// one material each.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <vector>

#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/world/LpTestTextures.h"
#include "SceneLib/world/LpWorld.h"
#include "SceneLib/world/LpTriStrip.h"

namespace {

struct Engine {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false, nullptr};
    LpMaterial *m_apMaterials[4] = {};
    Engine() {
        LpWorldPluginAttach();
        m_engine.Open();
        m_engine.Start();
        for (LpMaterial *&pMaterial : m_apMaterials) {
            pMaterial = LpMaterialCreate();
        }
    }
    ~Engine() {
        for (LpMaterial *pMaterial : m_apMaterials) {
            LpMaterialDestroy(pMaterial);
        }
    }
};

// Grids of side x side quads, two triangles each, in one winding; one material per grid.
LpBuildMesh *Grids(LpMaterial *const *ppMaterials, int iSide, int iGrids) {
    LpBuildMesh *pBuild = _lpBuildMeshCreate(LwUInt32(2 * iSide * iSide * iGrids));
    for (int g = 0; g < iGrids; ++g) {
        for (int y = 0; y < iSide; ++y) {
            for (int x = 0; x < iSide; ++x) {
                const int a = y * (iSide + 1) + x, b = a + 1, c = a + iSide + 1, d = c + 1;
                _lpBuildMeshAddTriangle(pBuild, ppMaterials[g], a, c, b, LwUInt16(g), 0, 0, 0);
                _lpBuildMeshAddTriangle(pBuild, ppMaterials[g], b, c, d, LwUInt16(g), 0, 0, 0);
            }
        }
    }
    return pBuild;
}

void BM_DefaultTriStrip(benchmark::State &state) {
    static Engine engine;
    LpBuildMesh *pBuild = Grids(engine.m_apMaterials, int(state.range(0)), int(state.range(1)));
    LwUInt32 uIndices = 0;
    for (auto _ : state) {
        LpMeshHeader *pHeader = LpBuildMeshGenerateDefaultTriStrip(pBuild, nullptr);
        uIndices = pHeader->totalIndexCount;
        _lpMeshDestroy(pHeader);
    }
    state.counters["triangles"] = double(pBuild->triangleCount);
    state.counters["indices"] = double(uIndices);
    _lpBuildMeshDestroy(pBuild);
}
BENCHMARK(BM_DefaultTriStrip)->Args({100, 1})->Args({158, 4})->Unit(benchmark::kMillisecond);

// The peer on the build mesh's own triangles, one index list per material run
// (the grids are added run by run). Its output buffers are sized once, outside
// the timing; its working memory is allocated on every call, as ours is.
void BM_MeshoptStripify(benchmark::State &state) {
    static Engine engine;
    LpBuildMesh *pBuild = Grids(engine.m_apMaterials, int(state.range(0)), int(state.range(1)));
    struct Run {
        std::vector<unsigned int> indices, strip;
        size_t vertexCount = 0;
    };
    std::vector<Run> runs;
    const LpMaterial *pRunMaterial = nullptr;
    for (LwUInt32 t = 0; t < pBuild->triangleCount; ++t) {
        const LpBuildMeshTriangle &triangle = pBuild->triangles[t];
        if (runs.empty() || triangle.material != pRunMaterial) {
            runs.emplace_back();
            pRunMaterial = triangle.material;
        }
        for (LwUInt16 v : triangle.vertexIndex) {
            runs.back().indices.push_back(v);
            if (v >= runs.back().vertexCount) {
                runs.back().vertexCount = size_t(v) + 1;
            }
        }
    }
    for (Run &run : runs) {
        run.strip.resize(meshopt_stripifyBound(run.indices.size()));
    }
    size_t uIndices = 0;
    for (auto _ : state) {
        uIndices = 0;
        for (Run &run : runs) {
            uIndices += meshopt_stripify(run.strip.data(), run.indices.data(), run.indices.size(),
                                         run.vertexCount, 0);
        }
        benchmark::DoNotOptimize(uIndices);
    }
    state.counters["triangles"] = double(pBuild->triangleCount);
    state.counters["indices"] = double(uIndices);
    _lpBuildMeshDestroy(pBuild);
}
BENCHMARK(BM_MeshoptStripify)->Args({100, 1})->Args({158, 4})->Unit(benchmark::kMillisecond);

// The triangle-list builder's vertex-disjoint batches on a fan: every triangle
// shares the centre, so each pass places one triangle (informative).
void BM_TriListFan(benchmark::State &state) {
    static Engine engine;
    const int iTriangles = int(state.range(0));
    LpBuildMesh *pBuild = _lpBuildMeshCreate(LwUInt32(iTriangles));
    for (int i = 1; i <= iTriangles; ++i) {
        _lpBuildMeshAddTriangle(pBuild, engine.m_apMaterials[0], 0, i, i + 1, 0, 0, 0, 0);
    }
    for (auto _ : state) {
        _lpMeshDestroy(_lpTriListMeshGenerate(pBuild, nullptr));
    }
    _lpBuildMeshDestroy(pBuild);
}
BENCHMARK(BM_TriListFan)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
