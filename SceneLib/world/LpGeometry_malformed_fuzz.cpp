// Malformed-stream rows of the geometry chunk: a full geometry (pre-lit
// colours, two coordinate sets, normals, two morph targets, a mesh
// sub-chunk), a native one made by instancing, and an unsorted one without a mesh sub-chunk
// (the reader unlocks it) that no writer makes: a sorted seed's triangles
// patched. What the writer refuses (an unsorted geometry) is sorted by
// material first.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpTestGeometry.h"
#include "SceneLib/world/LpTestTextures.h"
#include "SceneLib/world/LpWorld.h"

namespace {

using namespace lwmalformed;

Bytes ChunkGeometry(const LpGeometry *pGeometry) {
    return Written([&](LwStream *s) { LpGeometryStreamWrite(pGeometry, s); });
}

std::vector<Bytes> Seeds() {
    std::vector<Bytes> seeds;
    LpGeometry *pFull = LpTestGeometryFull();
    seeds.push_back(ChunkGeometry(pFull));
    LpGeometryDestroy(pFull);
    // Instancing makes a geometry of one morph target native.
    LpGeometry *pNative = LpTestGeometryFull();
    LpGeometryRemoveMorphTarget(pNative, 1);
    LpAtomic *pAtomic = LpAtomicCreate();
    LpAtomicSetGeometry(pAtomic, pNative, 0);
    LpAtomicInstance(pAtomic);
    seeds.push_back(ChunkGeometry(pNative));
    LpAtomicDestroy(pAtomic);
    LpGeometryDestroy(pNative);
    return seeds;
}

// Two materials over vertices 0-2 and 3-5, without mesh sub-chunk; then the
// second triangle (3, 4, 5) becomes (1, 4, 5): material 1 spans 1 to 5.
std::vector<Bytes> UnsortedSeeds() {
    LpGeometry *pGeometry = LpGeometryCreate(6, 2, 0);
    LpTestGeometryAddMaterials(pGeometry, 2);
    for (LwUInt16 t = 0; t < 2; ++t) {
        LpGeometryTriangleSetVertexIndices(pGeometry, &pGeometry->triangles[t], LwUInt16(3 * t), LwUInt16(3 * t + 1),
                                           LwUInt16(3 * t + 2));
        pGeometry->triangles[t].materialIndex = t;
    }
    for (LwInt32 v = 0; v < 6; ++v) {
        pGeometry->morphTargets[0].vertexPositions[v] = LwV3d{float(v), float(v % 2), 0.0f};
    }
    Bytes seed = ChunkGeometry(pGeometry);
    LpGeometryDestroy(pGeometry);
    const size_t uSecond = 24 + 16 + 8;
    const LwUInt32 uWord = (1u << 16) | 4u;
    std::memcpy(&seed[uSecond], &uWord, 4);
    return {seed};
}

} // namespace

LW_MALFORMED_ROW(kGeometryRow) = {
    .m_pName = "geometry",
    .m_fpSeeds = Seeds,
    .m_fpRead = LpTestGeometryReadAndWrite,
};

LW_MALFORMED_ROW(kUnsortedGeometryRow) = {
    .m_pName = "geometry, unsorted",
    .m_fpSeeds = UnsortedSeeds,
    .m_fpRead = LpTestGeometryReadAndWrite,
    .m_bSeedsRewriteExactly = false,
};
