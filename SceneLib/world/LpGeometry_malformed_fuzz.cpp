// Malformed-stream rows of the geometry chunk: a full geometry (pre-lit
// colours, two coordinate sets, normals, two morph targets, a mesh
// sub-chunk), a native one made by instancing, and an unsorted one without a mesh sub-chunk
// (the reader unlocks it) that no writer makes: a sorted seed's triangles
// patched. What the writer refuses (an unsorted geometry) is sorted by
// material first. Two more rows splice into the extension what the null
// device never writes: a native-data sub-chunk (0x510), and the mesh
// sub-chunk twice (the second replaces the first).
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

// The seed with bytes appended to its extension chunk, the last of the
// geometry chunk's payload, and the two sizes that hold them grown.
Bytes WithExtensionBytes(Bytes seed, const Bytes &extra) {
    size_t uAt = lwCHUNKHEADERSIZE;
    for (int i = 0; i < 2; ++i) {  // the structure, then the material list
        uAt += lwCHUNKHEADERSIZE + Word(seed, uAt + 4);
    }
    seed = WithWord(seed, 4, Word(seed, 4) + LwUInt32(extra.size()));
    seed = WithWord(seed, uAt + 4, Word(seed, uAt + 4) + LwUInt32(extra.size()));
    seed.insert(seed.end(), extra.begin(), extra.end());
    return seed;
}

Bytes SubChunk(LwUInt32 uType, const Bytes &payload) {
    return Written([&](LwStream *s) {
        _lwStreamWriteChunkHeader(s, uType, LwUInt32(payload.size()));
        LwStreamWrite(s, payload.data(), LwUInt32(payload.size()));
    });
}

std::vector<Bytes> NativeDataSeeds() {
    std::vector<Bytes> seeds;
    for (const Bytes &seed : Seeds()) {
        seeds.push_back(WithExtensionBytes(seed, SubChunk(lpID_NATIVEDATAPLUGIN, Bytes(4, 0))));
    }
    return seeds;
}

// The full seed's mesh sub-chunk again, after the first.
std::vector<Bytes> RepeatedMeshSeeds() {
    LpGeometry *pFull = LpTestGeometryFull();
    const Bytes mesh = Written([&](LwStream *s) {
        _lwStreamWriteChunkHeader(s, lpID_BINMESHPLUGIN, LwUInt32(sizeGeometryMesh(pFull, 0, 0)));
        writeGeometryMesh(s, 0, pFull, 0, 0);
    });
    const Bytes seed = WithExtensionBytes(ChunkGeometry(pFull), mesh);
    LpGeometryDestroy(pFull);
    return {seed};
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

LW_MALFORMED_ROW(kNativeDataGeometryRow) = {
    .m_pName = "geometry, native data",
    .m_fpSeeds = NativeDataSeeds,
    .m_fpRead = LpTestGeometryReadAndWrite,
    .m_bSeedsRewriteExactly = false,
};

LW_MALFORMED_ROW(kRepeatedMeshGeometryRow) = {
    .m_pName = "geometry, repeated mesh",
    .m_fpSeeds = RepeatedMeshSeeds,
    .m_fpRead = LpTestGeometryReadAndWrite,
    .m_bSeedsRewriteExactly = false,
};
