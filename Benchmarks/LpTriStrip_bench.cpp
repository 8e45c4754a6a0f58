// The triangle-list builder's batch reordering on a fan (informative), and
// the default triangle-strip builder on grids of 20k and 200k triangles, time
// and strip length. 16-bit indices hold at most 65536 vertices, so 200k is four
// grids of 50k, one material each. Its peer, a standard stripifier, is not
// installed on this machine: the ratio here is 200k against 20k, which shows
// whether the builder stays near linear.
#include <benchmark/benchmark.h>

#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/world/LpTestWorld.h"
#include "SceneLib/world/LpTriStrip.h"

namespace {

struct Engine {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false};
    LpMaterial *m_apMaterials[4] = {};
    Engine() {
        LpTestWorldPluginAttach();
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
