// Malformed-stream rows of the geometry chunk: a full geometry (pre-lit
// colours, two coordinate sets, normals, two morph targets, a mesh
// sub-chunk), a native one made by instancing, and an unsorted one without a mesh sub-chunk
// (the reader unlocks it) that no writer makes: a sorted seed's triangles
// patched. What the writer refuses (an unsorted geometry) is sorted by
// material first.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpTestGeometry.h"
#include "SceneLib/world/LpTestWorld.h"

namespace {

using namespace lwmalformed;

void AttachGeometryRows() { LpTestWorldPluginAttach(); }

Bytes Chunk(const LpGeometry *pGeometry) {
    return Written([&](LwStream *s) { LpGeometryStreamWrite(pGeometry, s); });
}

std::vector<Bytes> Seeds() {
    std::vector<Bytes> seeds;
    LpGeometry *pFull = LpTestGeometryFull();
    seeds.push_back(Chunk(pFull));
    LpGeometryDestroy(pFull);
    // Instancing makes a geometry of one morph target native.
    LpGeometry *pNative = LpTestGeometryFull();
    LpGeometryRemoveMorphTarget(pNative, 1);
    LpAtomic *pAtomic = LpAtomicCreate();
    LpAtomicSetGeometry(pAtomic, pNative, 0);
    LpAtomicInstance(pAtomic);
    seeds.push_back(Chunk(pNative));
    LpAtomicDestroy(pAtomic);
    LpGeometryDestroy(pNative);
    return seeds;
}

std::vector<Bytes> UnsortedSeeds() {
    LpGeometry *pFull = LpTestGeometryFull();
    LpGeometryLock(pFull, GeometryLockPolygons);
    Bytes seed = Chunk(pFull);
    LpGeometryDestroy(pFull);
    // The last triangle (4, 5, 6; material 1) becomes (2, 5, 6): material 1 then spans 2 to 6.
    const size_t uLast = 24 + 16 + 4 * LpTestGeometryVertices + 8 * 2 * LpTestGeometryVertices + 8 * 2;
    const LwUInt32 uWord = (2u << 16) | 5u;
    std::memcpy(&seed[uLast], &uWord, 4);
    return {seed};
}

} // namespace

LW_MALFORMED_ROW(kGeometryRow) = {
    .m_pName = "geometry",
    .m_fpSeeds = Seeds,
    .m_fpRead = LpTestGeometryReadAndWrite,
    .m_fpAttach = AttachGeometryRows,
};

LW_MALFORMED_ROW(kUnsortedGeometryRow) = {
    .m_pName = "geometry, unsorted",
    .m_fpSeeds = UnsortedSeeds,
    .m_fpRead = LpTestGeometryReadAndWrite,
    .m_bSeedsRewriteExactly = false,
    .m_fpAttach = AttachGeometryRows,
};
