// Reading a geometry chunk from a memory stream beside memcpy of the same
// bytes into a new block: a full geometry (65,535 vertices with pre-lit
// colours, one coordinate set and normals, 100k triangles under four
// materials, a mesh sub-chunk),
// and the raw vertex arrays alone (no triangles, so no split, mesh or check).
// Both sides allocate what they produce and free it inside the timing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpTestTextures.h"
#include "SceneLib/world/LpWorld.h"

namespace {

constexpr LwInt32 kVertices = 65535;
constexpr LwInt32 kTriangles = 100000;
constexpr int kMaterials = 4;

std::vector<LwUInt8> Chunk(LwInt32 iTriangles) {
    LpGeometry *pGeometry = LpGeometryCreate(kVertices, iTriangles, GeometryPrelit | GeometryNormals | GeometryTextured);
    for (int m = 0; m < kMaterials; ++m) {
        LpMaterial *pMaterial = LpMaterialCreate();
        _lpMaterialListAppendMaterial(&pGeometry->materialList, pMaterial);
        LpMaterialDestroy(pMaterial);
    }
    for (LwInt32 v = 0; v < kVertices; ++v) {
        pGeometry->preLitColors[v] = LwRGBA{LwUInt8(v), LwUInt8(v >> 8), 7, 255};
        pGeometry->texCoords[0][v] = LwTexCoords{float(v % 256) / 256.0f, float(v / 256) / 256.0f};
        pGeometry->morphTargets[0].vertexPositions[v] = LwV3d{float(v % 256), float(v / 256), 0.0f};
        pGeometry->morphTargets[0].normals[v] = LwV3d{0.0f, 0.0f, 1.0f};
    }
    // Four materials, each over its own quarter of the vertices (sorted), its triangles in one run
    // that walks the quarter a few times, so the list builder needs few passes.
    const LwInt32 iQuarter = kVertices / kMaterials, iPerMaterial = iTriangles / kMaterials;
    for (LwInt32 t = 0; t < iTriangles; ++t) {
        const LwInt32 m = t / (iPerMaterial ? iPerMaterial : 1) < kMaterials ? t / (iPerMaterial ? iPerMaterial : 1)
                                                                               : kMaterials - 1;
        const LwInt32 a = m * iQuarter + (3 * t) % (iQuarter - 2);
        LpGeometryTriangleSetVertexIndices(pGeometry, &pGeometry->triangles[t], LwUInt16(a), LwUInt16(a + 1),
                                           LwUInt16(a + 2));
        pGeometry->triangles[t].materialIndex = LwUInt16(m);
    }
    LpMorphTargetCalcBoundingSphere(&pGeometry->morphTargets[0], &pGeometry->morphTargets[0].boundingSphere);
    LpGeometryUnlock(pGeometry);
    LwStream *pOut = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMWRITE, nullptr);
    LpGeometryStreamWrite(pGeometry, pOut);
    LwMemory memory = {nullptr, 0};
    LwStreamClose(pOut, &memory);
    std::vector<LwUInt8> bytes(memory.start, memory.start + memory.length);
    LwFree(memory.start);
    LpGeometryDestroy(pGeometry);
    return bytes;
}

struct Engine {
    LwTestEngine m_engine{lwENGINEFLAG_FREELISTSOFF, false, nullptr};
    std::vector<LwUInt8> m_full, m_arrays;
    Engine() {
        LpWorldPluginAttach();
        m_engine.Open();
        m_engine.Start();
        m_full = Chunk(kTriangles);
        m_arrays = Chunk(0);
    }
};

Engine &TheEngine() {
    static Engine engine;
    return engine;
}

void Read(benchmark::State &state, std::vector<LwUInt8> &bytes) {
    for (auto _ : state) {
        LwMemory memory = {bytes.data(), LwUInt32(bytes.size())};
        LwStream *pIn = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &memory);
        LpGeometry *pGeometry = LwStreamFindChunk(pIn, lpID_GEOMETRY, nullptr, nullptr) ? LpGeometryStreamRead(pIn) : nullptr;
        if (!pGeometry) {
            state.SkipWithError("the geometry did not read");
            break;
        }
        benchmark::DoNotOptimize(pGeometry->morphTargets[0].vertexPositions[kVertices - 1]);
        LpGeometryDestroy(pGeometry);
        LwStreamClose(pIn, nullptr);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void Copy(benchmark::State &state, const std::vector<LwUInt8> &bytes) {
    for (auto _ : state) {
        void *pCopy = std::malloc(bytes.size());
        std::memcpy(pCopy, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(pCopy);
        benchmark::ClobberMemory();
        std::free(pCopy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

void BM_GeometryStreamRead(benchmark::State &state) { Read(state, TheEngine().m_full); }
void BM_GeometryMemcpy(benchmark::State &state) { Copy(state, TheEngine().m_full); }
void BM_GeometryArraysStreamRead(benchmark::State &state) { Read(state, TheEngine().m_arrays); }
void BM_GeometryArraysMemcpy(benchmark::State &state) { Copy(state, TheEngine().m_arrays); }

}  // namespace

BENCHMARK(BM_GeometryStreamRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeometryMemcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeometryArraysStreamRead)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GeometryArraysMemcpy)->Unit(benchmark::kMicrosecond);
