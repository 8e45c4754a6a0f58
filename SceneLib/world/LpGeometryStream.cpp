// The geometry chunk (type 15): a structure with the head, the vertex and
// triangle arrays and the morph targets, the material list, the extension
// with the mesh (0x50E) and native-data (0x510) sub-chunks. The reader checks
// every count against the structure's length before anything is sized by it.

#include <algorithm>
#include <bit>
#include <cstring>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpGeometry.h"
#include "SceneLib/world/LpMesh.h"

namespace {

bool HasVertexData(const LpGeometry *pGeometry) {
    return !(pGeometry->flags & GeometryNative) && pGeometry->vertexCount > 0;
}

// Whether the arrays the format names for the structure exist: flags set since
// creation (LpGeometrySetFlags stores any word) may name colours the geometry
// never had, or clear the native bit of one without arrays. Written anyway, the
// structure would be shorter than its header says, or read through null.
bool ArraysMatchFormat(const LpGeometry *pGeometry) {
    if (!HasVertexData(pGeometry)) {
        return true;
    }
    if (((pGeometry->flags & GeometryPrelit) && !pGeometry->preLitColors) ||
        (pGeometry->triangleCount > 0 && !pGeometry->triangles)) {
        return false;
    }
    for (LwInt32 s = 0; s < pGeometry->texCoordSetCount; ++s) {
        if (!pGeometry->texCoords[s]) {
            return false;
        }
    }
    return true;
}

// Normals are written when the format names them as well as the target having
// them: a reader makes normal arrays only for a format that names them.
bool HasNormals(const LpGeometry *pGeometry, const LpMorphTarget &target) {
    return target.normals && (pGeometry->flags & GeometryNormals);
}

LwUInt32 StructureSize(const LpGeometry *pGeometry) {
    const LwUInt32 uVertices = LwUInt32(pGeometry->vertexCount);
    LwUInt32 uSize = 16;
    if (HasVertexData(pGeometry)) {
        uSize += (pGeometry->flags & GeometryPrelit) ? 4 * uVertices : 0;
        uSize += 8 * (LwUInt32(pGeometry->texCoordSetCount) * uVertices + LwUInt32(pGeometry->triangleCount));
    }
    for (LwInt32 i = 0; i < pGeometry->morphTargetCount; ++i) {
        const LpMorphTarget &target = pGeometry->morphTargets[i];
        uSize += 24;
        if (HasVertexData(pGeometry)) {
            uSize += target.vertexPositions ? 12 * uVertices : 0;
            uSize += HasNormals(pGeometry, target) ? 12 * uVertices : 0;
        }
    }
    return uSize;
}

// Reads an array of 32-bit values, or zeroes it when the stream does not carry it.
bool ReadReals(LwStream *pStream, void *pArray, LwUInt32 uBytes, bool bPresent) {
    if (!bPresent) {
        std::memset(pArray, 0, uBytes);
        return true;
    }
    return LwStreamReadReal(pStream, static_cast<LwReal *>(pArray), uBytes) != nullptr;
}

// What the reader learns of the triangles on the way: the largest material
// index, and the vertices each of the first kRanged materials spans, which is
// all the sorted check needs when no index goes past them.
struct TriangleSummary {
    static constexpr LwUInt32 kRanged = 64;
    LwUInt32 largestMaterial = 0;
    LpGeometryVertexRange ranges[kRanged];
};

// Eight 16-bit lanes: two triangles, (v0, v1, v2, material) each.
typedef LwUInt16 U16x8 __attribute__((vector_size(16)));

U16x8 Min(U16x8 a, U16x8 b) {
    const U16x8 uLess = U16x8(a < b);
    return (a & uLess) | (b & ~uLess);
}
U16x8 Max(U16x8 a, U16x8 b) {
    const U16x8 uMore = U16x8(a > b);
    return (a & uMore) | (b & ~uMore);
}

// The run of triangles of one material from uFirst: its end, and the
// vertices it spans, two triangles at a time.
LwUInt32 Span(const LpGeometryTriangle *pTriangles, LwUInt32 uFirst, LwUInt32 uTriangles,
              LpGeometryVertexRange *pRange) {
    const U16x8 uVertexLanes = {0xFFFF, 0xFFFF, 0xFFFF, 0, 0xFFFF, 0xFFFF, 0xFFFF, 0};
    const LwUInt16 uMaterial = pTriangles[uFirst].materialIndex;
    const U16x8 uMaterials = {0, 0, 0, uMaterial, 0, 0, 0, uMaterial};
    U16x8 uLow = ~U16x8{}, uHigh = U16x8{};
    LwUInt32 t = uFirst;
    for (; t + 2 <= uTriangles; t += 2) {
        U16x8 uPair;
        std::memcpy(&uPair, pTriangles + t, sizeof uPair);
        const U16x8 uOther = (uPair & ~uVertexLanes) ^ uMaterials;
        uint64_t aOther[2];
        std::memcpy(aOther, &uOther, sizeof aOther);
        if (aOther[0] | aOther[1]) {
            break;
        }
        uLow = Min(uLow, uPair | ~uVertexLanes);
        uHigh = Max(uHigh, uPair & uVertexLanes);
    }
    LpGeometryVertexRange range = {0xFFFF, 0};
    for (int k : {0, 1, 2, 4, 5, 6}) {
        range.min = std::min(range.min, uLow[k]);
        range.max = std::max(range.max, uHigh[k]);
    }
    for (; t < uTriangles && pTriangles[t].materialIndex == uMaterial; ++t) {
        for (LwUInt16 v : pTriangles[t].vertexIndices) {
            range.min = std::min(range.min, v);
            range.max = std::max(range.max, v);
        }
    }
    *pRange = range;
    return t;
}

// The stored triangles (two words each, (v0 << 16 | v1) and (v2 << 16 |
// material), little-endian) as the four halves: each word turned by 16 bits.
// Then, run by run of one material, the vertices spanned: the largest vertex
// index (the answer) and the summary.
LwUInt32 SplitTriangles(const LwUInt8 *pStored, LpGeometryTriangle *pTriangles, LwUInt32 uTriangles,
                        TriangleSummary *pSummary) {
    auto *pWords = reinterpret_cast<LwUInt32 *>(pTriangles);
    for (LwUInt32 w = 0; w < 2 * uTriangles; ++w) {
        LwUInt32 uWord;
        std::memcpy(&uWord, pStored + 4 * size_t(w), 4);
        if constexpr (std::endian::native == std::endian::big) {
            uWord = (uWord >> 24) | ((uWord >> 8) & 0xFF00) | ((uWord << 8) & 0xFF0000) | (uWord << 24);
        }
        pWords[w] = (uWord >> 16) | (uWord << 16);
    }
    for (LpGeometryVertexRange &range : pSummary->ranges) {
        range = LpGeometryVertexRange{0xFFFF, 0};
    }
    LwUInt32 uLargest = 0, uLargestMaterial = 0;
    for (LwUInt32 t = 0; t < uTriangles;) {
        const LwUInt16 uMaterial = pTriangles[t].materialIndex;
        LpGeometryVertexRange span;
        const LwUInt32 uEnd = Span(pTriangles, t, uTriangles, &span);
        LpGeometryVertexRange &range = pSummary->ranges[uMaterial % TriangleSummary::kRanged];
        range.min = std::min(range.min, span.min);
        range.max = std::max(range.max, span.max);
        uLargest = std::max<LwUInt32>(uLargest, span.max);
        uLargestMaterial = std::max<LwUInt32>(uLargestMaterial, uMaterial);
        t = uEnd;
    }
    pSummary->largestMaterial = uLargestMaterial;
    return uLargest;
}

// The structure's body after the head, into a geometry made from the head.
// Every size was checked against the structure's length, and that length
// against what the stream holds, before the geometry was created.
bool ReadBody(LwStream *pStream, LpGeometry *pGeometry, LwUInt32 uLength, LwUInt32 *puConsumed,
              TriangleSummary *pSummary) {
    const LwUInt32 uVertices = LwUInt32(pGeometry->vertexCount);
    if (HasVertexData(pGeometry)) {
        if (pGeometry->preLitColors && LwStreamRead(pStream, pGeometry->preLitColors, 4 * uVertices) != 4 * uVertices) {
            return false;
        }
        for (LwInt32 s = 0; s < pGeometry->texCoordSetCount; ++s) {
            if (!ReadReals(pStream, pGeometry->texCoords[s], 8 * uVertices, true)) {
                return false;
            }
        }
        const LwUInt32 uTriangleBytes = 8 * LwUInt32(pGeometry->triangleCount);
        const LwInt32 iTriangles = pGeometry->triangleCount;
        // Split where the stream's window holds them, else read first and split in place.
        LwUInt32 uWindow = 0;
        const LwUInt8 *pStored = _lwStreamWindow(pStream, &uWindow);
        if (!pStored || uWindow < uTriangleBytes) {
            if (uTriangleBytes && LwStreamRead(pStream, pGeometry->triangles, uTriangleBytes) != uTriangleBytes) {
                return false;
            }
            pStored = reinterpret_cast<const LwUInt8 *>(pGeometry->triangles);
        } else {
            _lwStreamConsume(pStream, uTriangleBytes);
        }
        const LwUInt32 uLargest = SplitTriangles(pStored, pGeometry->triangles, LwUInt32(iTriangles), pSummary);
        if (iTriangles > 0 && uLargest >= uVertices) {
            _lwErrorRecord(E_LW_READ);
            return false;
        }
        *puConsumed += (pGeometry->preLitColors ? 4 * uVertices : 0) +
                       8 * uVertices * LwUInt32(pGeometry->texCoordSetCount) + uTriangleBytes;
    }
    for (LwInt32 i = 0; i < pGeometry->morphTargetCount; ++i) {
        LpMorphTarget &target = pGeometry->morphTargets[i];
        struct {
            LwSphere sphere;
            LwInt32 positions;
            LwInt32 normals;
        } record;
        static_assert(sizeof record == 24, "a morph-target record is 24 bytes");
        if (uint64_t(*puConsumed) + 24 > uLength || LwStreamRead(pStream, &record, 24) != 24) {
            _lwErrorRecord(E_LW_READ);
            return false;
        }
        LwMemNative32(&record, 24);
        target.boundingSphere = record.sphere;
        *puConsumed += 24;
        // Data the geometry has no array for is refused rather than read.
        const LwUInt32 uArray = 12 * uVertices;
        const LwUInt32 uCarried = (record.positions ? uArray : 0) + (record.normals ? uArray : 0);
        if ((record.positions && !target.vertexPositions) || (record.normals && !target.normals) ||
            uCarried > uLength - *puConsumed) {
            _lwErrorRecord(E_LW_READ);
            return false;
        }
        if ((target.vertexPositions && !ReadReals(pStream, target.vertexPositions, uArray, record.positions != 0)) ||
            (target.normals && !ReadReals(pStream, target.normals, uArray, record.normals != 0))) {
            return false;
        }
        *puConsumed += uCarried;
    }
    return true;
}

// Creates the geometry from the structure (of uLength bytes at the stream's position) and reads it.
LpGeometry *ReadStructure(LwStream *pStream, LwUInt32 uLength, TriangleSummary *pSummary) {
    LpGeometryChunkInfo head;
    if (uLength < sizeof head || !LwStreamReadInt32(pStream, &head.format, sizeof head)) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    const LwUInt32 uFormat = LwUInt32(head.format);
    const LwInt32 iSets = _lpGeometryFormatTexCoordSets(uFormat);
    const bool bVertexData = !(uFormat & GeometryNative) && head.numVertices > 0;
    const uint64_t uVertices = bVertexData ? uint64_t(head.numVertices) : 0;
    const uint64_t uTargets = head.numMorphTargets > 1 ? uint64_t(head.numMorphTargets) : 1;
    // What the structure must hold: the arrays, and each morph target's record
    // and positions (the geometry has position arrays for every target).
    const uint64_t uNeeded = 16 +
                             (bVertexData ? ((uFormat & GeometryPrelit) ? 4 : 0) * uVertices +
                                                8 * (uint64_t(iSets) * uVertices + uint64_t(head.numTriangles))
                                          : 0) +
                             uTargets * (24 + 12 * uVertices);
    // Every geometry has morph target 0, and every writer writes its record.
    if (head.numMorphTargets < 1 || head.numVertices < 0 || head.numVertices > 0xFFFF || head.numTriangles < 0 ||
        iSets > lpMAXTEXCOORDSETS ||
        (!(uFormat & GeometryNative) && head.numVertices == 0 && head.numTriangles > 0) || uNeeded > uLength) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    LpGeometry *pGeometry = _lpGeometryCreateToFill(head.numVertices, head.numTriangles, uFormat);
    if (!pGeometry) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    LwUInt32 uConsumed = 16;
    if ((uTargets > 1 && LpGeometryAddMorphTargets(pGeometry, LwInt32(uTargets - 1)) < 0) ||
        !ReadBody(pStream, pGeometry, uLength, &uConsumed, pSummary) ||
        (uConsumed < uLength && !LwStreamSkip(pStream, uLength - uConsumed))) {
        _lwErrorRecord(E_LW_READ);
        LpGeometryDestroy(pGeometry);
        return nullptr;
    }
    return pGeometry;
}

// The sorted check, from the summary when every triangle's material was ranged.
const LpGeometry *IsSorted(const LpGeometry *pGeometry, const TriangleSummary &summary, LwBool *pResult) {
    if (!pGeometry->triangles || (pGeometry->flags & GeometryNative) ||
        summary.largestMaterial >= TriangleSummary::kRanged) {
        return LpGeometryIsCorrectlySorted(pGeometry, pResult);
    }
    const LwInt32 iMaterials = std::min<LwInt32>(pGeometry->materialList.count, TriangleSummary::kRanged);
    *pResult = _lpGeometryVertexRangesFit(summary.ranges, iMaterials, pGeometry->vertexCount);
    return pGeometry;
}

}  // namespace

const LwChar *_lpStreamTypeName(const LwStream *pStream) {
    switch (pStream->type) {
        case lwNASTREAM: return "lwNASTREAM";
        case lwSTREAMFILE: return "lwSTREAMFILE";
        case lwSTREAMFILENAME: return "lwSTREAMFILENAME";
        case lwSTREAMMEMORY: return "lwSTREAMMEMORY";
        default: return "Unknown";
    }
}

LwUInt32 LpGeometryStreamGetSize(const LpGeometry *pGeometry) {
    return StructureSize(pGeometry) + _lpMaterialListStreamGetSize(&pGeometry->materialList) +
           LwUInt32(_lwPluginRegistryGetSize(&geometryTKList, pGeometry)) + 36;
}

const LpGeometry *LpGeometryStreamWrite(const LpGeometry *pGeometry, LwStream *pStream) {
    if (!ArraysMatchFormat(pGeometry)) {
        _lwErrorRecord(E_LW_BADPARAM, "geometry flags name arrays it does not hold");
        return nullptr;
    }
    if (pGeometry->materialList.count >= 2) {
        LwBool bSorted = 0;
        if (!LpGeometryIsCorrectlySorted(pGeometry, &bSorted)) {
            return nullptr;
        }
        if (!bSorted) {
            _lwErrorRecord(E_LX_MESHES_RANGES_OVERLAP, static_cast<void *>(pStream), _lpStreamTypeName(pStream));
            return nullptr;
        }
    }
    const LwInt32 aHead[4] = {pGeometry->flags | ((pGeometry->texCoordSetCount << 16) & LwInt32(0xFF0000)),
                              pGeometry->triangleCount, pGeometry->vertexCount, pGeometry->morphTargetCount};
    if (!_lwStreamWriteChunkHeader(pStream, lpID_GEOMETRY, LpGeometryStreamGetSize(pGeometry)) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, StructureSize(pGeometry)) ||
        !LwStreamWriteInt32(pStream, aHead, sizeof aHead)) {
        return nullptr;
    }
    const bool bNative = (pGeometry->flags & GeometryNative) != 0;
    const LwUInt32 uVertices = LwUInt32(pGeometry->vertexCount);
    if (HasVertexData(pGeometry)) {
        if ((pGeometry->flags & GeometryPrelit) && pGeometry->preLitColors &&
            !LwStreamWrite(pStream, pGeometry->preLitColors, 4 * uVertices)) {
            return nullptr;
        }
        for (LwInt32 s = 0; s < pGeometry->texCoordSetCount; ++s) {
            if (!LwStreamWriteReal(pStream, &pGeometry->texCoords[s]->u, 8 * uVertices)) {
                return nullptr;
            }
        }
        for (LwInt32 t = 0; t < pGeometry->triangleCount; ++t) {
            const LpGeometryTriangle &triangle = pGeometry->triangles[t];
            const LwInt32 aWords[2] = {LwInt32((LwUInt32(triangle.vertexIndices[0]) << 16) | triangle.vertexIndices[1]),
                                       LwInt32((LwUInt32(triangle.vertexIndices[2]) << 16) | triangle.materialIndex)};
            if (!LwStreamWriteInt32(pStream, aWords, sizeof aWords)) {
                return nullptr;
            }
        }
    }
    for (LwInt32 i = 0; i < pGeometry->morphTargetCount; ++i) {
        const LpMorphTarget &target = pGeometry->morphTargets[i];
        const bool bPositions = !bNative && target.vertexPositions && uVertices;
        const bool bNormals = !bNative && uVertices && HasNormals(pGeometry, target);
        const LwReal aSphere[4] = {target.boundingSphere.center.x, target.boundingSphere.center.y,
                                   target.boundingSphere.center.z, target.boundingSphere.radius};
        const LwInt32 aPresent[2] = {bPositions ? 1 : 0, bNormals ? 1 : 0};
        if (!LwStreamWriteReal(pStream, aSphere, sizeof aSphere) ||
            !LwStreamWriteInt32(pStream, aPresent, sizeof aPresent) ||
            (bPositions && !LwStreamWriteReal(pStream, &target.vertexPositions->x, 12 * uVertices)) ||
            (bNormals && !LwStreamWriteReal(pStream, &target.normals->x, 12 * uVertices))) {
            return nullptr;
        }
    }
    if (!_lpMaterialListStreamWrite(&pGeometry->materialList, pStream) ||
        !_lwPluginRegistryWriteDataChunks(&geometryTKList, pStream, pGeometry)) {
        return nullptr;
    }
    return pGeometry;
}

LpGeometry *LpGeometryStreamRead(LwStream *pStream) {
    LwUInt32 uLength = 0;
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr)) {
        return nullptr;
    }
    LpGeometry *pGeometry = nullptr;
    TriangleSummary summary;
    const LwUInt32 uLeft = _lwStreamBytesLeft(pStream);
    if (uLeft == 0xFFFFFFFFu) {
        // A stream that cannot tell its length gives the structure to a memory
        // stream first, read in pieces, so the checks against it hold there too.
        void *pPayload = _lwStreamReadAllocated(pStream, uLength, 0x1050F);
        if (!pPayload && uLength) {
            return nullptr;
        }
        LwMemory memory = {static_cast<LwUInt8 *>(pPayload), uLength};
        LwStream structure;
        if (_lwStreamInitialize(&structure, 0, lwSTREAMMEMORY, lwSTREAMREAD, &memory)) {
            pGeometry = ReadStructure(&structure, uLength, &summary);
        }
        LwFree(pPayload);
    } else if (uLength > uLeft) {
        _lwErrorRecord(E_LW_ENDOFSTREAM);
    } else {
        pGeometry = ReadStructure(pStream, uLength, &summary);
    }
    if (!pGeometry) {
        return nullptr;
    }
    LwBool bSorted = 1;
    // A triangle naming no material fails the read whether the mesh sub-chunk
    // spares the unlock or not: readers of triangles[] rely on it.
    if (!LwStreamFindChunk(pStream, lpID_MATLIST, nullptr, nullptr) ||
        !_lpMaterialListStreamRead(pStream, &pGeometry->materialList) ||
        !_lpGeometryTriangleMaterialsValid(pGeometry, summary.largestMaterial) ||
        !_lwPluginRegistryReadDataChunks(&geometryTKList, pStream, pGeometry) || !LpGeometryUnlock(pGeometry) ||
        !IsSorted(pGeometry, summary, &bSorted)) {
        _lwErrorRecord(E_LW_READ);
        LpGeometryDestroy(pGeometry);
        return nullptr;
    }
    if (!bSorted) {
        _lwErrorRecord(E_LX_MESHES_RANGES_OVERLAP, static_cast<void *>(pStream), _lpStreamTypeName(pStream));
    }
    return pGeometry;
}

LpGeometryChunkInfo *_lpGeometryChunkInfoRead(LwStream *pStream, LpGeometryChunkInfo *pInfo, LwInt32 *piBytesRead) {
    LwUInt32 uLength = 0;
    if (!_lwStreamFindChunkAnyVersion(pStream, lwID_STRUCT, &uLength, nullptr)) {
        return nullptr;
    }
    std::memset(pInfo, 0, sizeof *pInfo);
    if (uLength < sizeof *pInfo || !LwStreamReadInt32(pStream, &pInfo->format, sizeof *pInfo) ||
        !LwStreamSkip(pStream, uLength - LwUInt32(sizeof *pInfo))) {
        return nullptr;
    }
    *piBytesRead = LwInt32(uLength + 12);
    return pInfo;
}

// ---- Extension sub-chunks ----------------------------------------------------------------------------

LwStream *readGeometryMesh(LwStream *pStream, LwInt32, void *pObject, LwInt32, LwInt32) {
    auto *pGeometry = static_cast<LpGeometry *>(pObject);
    LpMeshHeader *pHeader = _lpMeshRead(pStream, pGeometry, &pGeometry->materialList, pGeometry->vertexCount);
    if (pGeometry->meshHeader) {
        _lpMeshDestroy(pGeometry->meshHeader);  // a repeated sub-chunk replaces the first
    }
    pGeometry->meshHeader = pHeader;
    return pHeader ? pStream : nullptr;
}

LwStream *writeGeometryMesh(LwStream *pStream, LwInt32, const void *pObject, LwInt32, LwInt32) {
    const auto *pGeometry = static_cast<const LpGeometry *>(pObject);
    return _lpMeshWrite(pGeometry->meshHeader, pGeometry, pStream, &pGeometry->materialList);
}

LwInt32 sizeGeometryMesh(const void *pObject, LwInt32, LwInt32) {
    const auto *pGeometry = static_cast<const LpGeometry *>(pObject);
    return pGeometry->meshHeader ? _lpMeshSize(pGeometry->meshHeader, pGeometry) : 0;
}

LwStream *readGeometryNative(LwStream *pStream, LwInt32, void *pObject, LwInt32, LwInt32) {
    return pObject && _lpGeometryNativeRead(pStream, static_cast<LpGeometry *>(pObject)) ? pStream : nullptr;
}

LwStream *writeGeometryNative(LwStream *pStream, LwInt32, const void *pObject, LwInt32, LwInt32) {
    return _lpGeometryNativeWrite(pStream, static_cast<const LpGeometry *>(pObject));
}

LwInt32 sizeGeometryNative(const void *pObject, LwInt32, LwInt32) {
    return _lpGeometryNativeSize(static_cast<const LpGeometry *>(pObject));
}

// The null device keeps no native data.
LpGeometry *_lpGeometryNativeRead(LwStream *, LpGeometry *pGeometry) { return pGeometry; }
LwStream *_lpGeometryNativeWrite(LwStream *pStream, const LpGeometry *) { return pStream; }
LwInt32 _lpGeometryNativeSize(const LpGeometry *) { return 0; }
