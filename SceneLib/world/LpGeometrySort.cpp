// Re-ordering a geometry's vertices so that each material's triangles use one
// run of vertices (a vertex shared by two materials is copied), and the check
// that a geometry already is so ordered, which the chunk's writer and reader run.

#include <cstdlib>
#include <cstring>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/world/LpGeometry.h"

namespace {

// One triangle corner: corner number in bits 30-31 and triangle index below.
struct SortVert {
    LwUInt32 corner;
    // Signed on purpose of the sort: a triangle without material (0xFFFF) is held as -1, so its
    // corners come before those of material 0 and take the first new vertices.
    LwInt16 materialIndex;
    LwUInt16 vertexIndex;
};

// Orders by material, then by old vertex index. A result of 0 also means that two corners share
// one new vertex, so the counting and numbering loops both use it to find where a new vertex
// begins. The order qsort gives equal corners does not matter, since each carries its own triangle
// and corner number.
int SortVertsByMaterialCB(const void *pA, const void *pB) {
    const auto *a = static_cast<const SortVert *>(pA);
    const auto *b = static_cast<const SortVert *>(pB);
    if (a->materialIndex != b->materialIndex) {
        return a->materialIndex < b->materialIndex ? -1 : 1;
    }
    if (a->vertexIndex != b->vertexIndex) {
        return a->vertexIndex < b->vertexIndex ? -1 : 1;
    }
    return 0;
}

}  // namespace

// Builds a new geometry and leaves the source as it was. Triangles keep their order and material;
// only their vertex indices change. Null means that nothing was built and everything allocated on
// the way was released.
LpGeometry *LpGeometrySortByMaterial(const LpGeometry *pSource, LpGeometrySortByMaterialCallBack fpCallBack) {
    if (pSource->triangleCount > 0 && !pSource->triangles) {
        return nullptr;  // a native geometry's triangles exist only in the device's form
    }
    const LwInt32 iTargets = pSource->morphTargetCount;
    const LwInt32 iTriangles = pSource->triangleCount;
    const bool bNormals = (pSource->flags & GeometryNormals) != 0;
    const size_t uPointers = sizeof(LwV3d *) * size_t(iTargets);
    auto **pSourcePositions = static_cast<LwV3d **>(LwMalloc(uPointers, 0x1050D));
    auto **pNewPositions = static_cast<LwV3d **>(LwMalloc(uPointers, 0x1050D));
    auto **pSourceNormals = bNormals ? static_cast<LwV3d **>(LwMalloc(uPointers, 0x1050D)) : nullptr;
    auto **pNewNormals = bNormals ? static_cast<LwV3d **>(LwMalloc(uPointers, 0x1050D)) : nullptr;
    auto *pCorners = static_cast<SortVert *>(LwMalloc(sizeof(SortVert) * 3 * size_t(iTriangles), 0x1050D));
    // Captures by reference, so a pointer set to null after an early free is seen as null here and
    // is not freed twice.
    auto release = [&] {
        LwFree(pSourcePositions);
        LwFree(pNewPositions);
        LwFree(pSourceNormals);
        LwFree(pNewNormals);
        LwFree(pCorners);
    };
    if (!pSourcePositions || !pNewPositions || (bNormals && (!pSourceNormals || !pNewNormals)) || !pCorners) {
        release();
        return nullptr;
    }
    for (LwInt32 t = 0; t < iTriangles; ++t) {
        for (LwUInt32 c = 0; c < 3; ++c) {
            // A corner past the vertices would have its copy read from past the source's arrays.
            if (pSource->triangles[t].vertexIndices[c] >= pSource->vertexCount) {
                _lwErrorRecord(E_LW_RANGE);
                release();
                return nullptr;
            }
            // Corner 2 of triangle 5 goes to entry 17 as 0x80000005, which leaves 30 bits for the
            // triangle index.
            pCorners[3 * t + c] = SortVert{(c << 30) | LwUInt32(t), LwInt16(pSource->triangles[t].materialIndex),
                                           pSource->triangles[t].vertexIndices[c]};
        }
    }
    const size_t uCorners = 3 * size_t(iTriangles);
    // Example: triangle 0 is (0,1,2) with material 1, triangle 1 is (2,1,3) with material 0.
    // Sorted, the corners read 1,2,3 for material 0 and 0,1,2 for material 1: six new vertices,
    // remap {1,2,3,0,1,2}, and the triangles become (3,4,5) and (1,0,2).
    std::qsort(pCorners, uCorners, sizeof(SortVert), SortVertsByMaterialCB);
    size_t uNewVertices = 0;
    for (size_t i = 0; i < uCorners; ++i) {
        uNewVertices += i == 0 || SortVertsByMaterialCB(&pCorners[i - 1], &pCorners[i]) != 0;
    }
    auto *pRemap = static_cast<LwUInt16 *>(LwMalloc(sizeof(LwUInt16) * (uNewVertices ? uNewVertices : 1), 0x1050D));
    // Copying shared vertices can push the count past what 16-bit indices and the callback's count
    // hold, and the sort then fails. The set count is put back into bits 16 to 23, where creation
    // looks for it: two sets add 0x00020000.
    LpGeometry *pSorted =
        pRemap && uNewVertices <= 0xFFFF
            ? LpGeometryCreate(LwInt32(uNewVertices), iTriangles,
                               LwUInt32(pSource->flags) | (LwUInt32(pSource->texCoordSetCount) << 16))
            : nullptr;
    if (!pSorted) {
        LwFree(pRemap);
        release();
        return nullptr;
    }
    LpGeometryLock(pSorted, GeometryLockAll);
    LwInt32 iNumber = -1;
    for (size_t i = 0; i < uCorners; ++i) {
        if (i == 0 || SortVertsByMaterialCB(&pCorners[i - 1], &pCorners[i]) != 0) {
            ++iNumber;
            pRemap[iNumber] = pCorners[i].vertexIndex;
        }
        // The corner's own number leads back to its place in the triangle, whatever position the
        // sort gave it.
        const LwUInt32 uTriangle = pCorners[i].corner & 0x3FFFFFFF, uCorner = pCorners[i].corner >> 30;
        pSorted->triangles[uTriangle].vertexIndices[uCorner] = LwUInt16(iNumber);
        pSorted->triangles[uTriangle].materialIndex = pSource->triangles[uTriangle].materialIndex;
    }
    LwFree(pCorners);
    pCorners = nullptr;
    // Only the targets that creation did not make are added. This must precede the loop below,
    // which collects the array addresses of every target.
    if (pSorted->morphTargetCount < iTargets &&
        LpGeometryAddMorphTargets(pSorted, iTargets - pSorted->morphTargetCount) < 0) {
        LpGeometryDestroy(pSorted);
        LwFree(pRemap);
        release();
        return nullptr;
    }
    for (LwInt32 m = 0; m < iTargets; ++m) {
        pSourcePositions[m] = pSource->morphTargets[m].vertexPositions;
        pNewPositions[m] = pSorted->morphTargets[m].vertexPositions;
        if (bNormals) {
            pSourceNormals[m] = pSource->morphTargets[m].normals;
            pNewNormals[m] = pSorted->morphTargets[m].normals;
        }
    }
    // The remap runs from new to old, so a vertex used by two materials is simply read twice.
    // Source vertices that no triangle uses are never reached and drop out.
    for (size_t k = 0; k < uNewVertices; ++k) {
        const LwUInt16 uFrom = pRemap[k];
        if (pSorted->preLitColors && pSource->preLitColors) {
            pSorted->preLitColors[k] = pSource->preLitColors[uFrom];
        }
        for (LwInt32 m = 0; m < iTargets; ++m) {
            if (pNewPositions[m] && pSourcePositions[m]) {
                pNewPositions[m][k] = pSourcePositions[m][uFrom];
            }
            if (bNormals && pNewNormals[m] && pSourceNormals[m]) {
                pNewNormals[m][k] = pSourceNormals[m][uFrom];
            }
        }
        for (LwInt32 s = 0; s < pSorted->texCoordSetCount; ++s) {
            if (pSorted->texCoords[s] && pSource->texCoords[s]) {
                pSorted->texCoords[s][k] = pSource->texCoords[s][uFrom];
            }
        }
    }
    // Computed afresh rather than copied, because dropped vertices may have been the ones that
    // stretched the source's sphere.
    for (LwInt32 m = 0; m < iTargets; ++m) {
        LpMorphTargetCalcBoundingSphere(&pSorted->morphTargets[m], &pSorted->morphTargets[m].boundingSphere);
    }
    release();
    // The unlock below needs this list in place, since it requires triangles to name entries of
    // it.
    if (!_lpMaterialListCopy(&pSorted->materialList, &pSource->materialList)) {
        LwFree(pRemap);
        LpGeometryDestroy(pSorted);
        return nullptr;
    }
    for (const LwPluginRegEntry *pEntry = geometryTKList.m_pFirstRegEntry; pEntry; pEntry = pEntry->m_pNext) {
        if (pEntry->m_iSize > 0) {
            std::memcpy(reinterpret_cast<LwUInt8 *>(pSorted) + pEntry->m_iOffset,
                        reinterpret_cast<const LwUInt8 *>(pSource) + pEntry->m_iOffset, size_t(pEntry->m_iSize));
        }
    }
    // A plug-in that owns what its block points at (a skin) says through its
    // copy callback what a copy may keep; the others keep their bytes.
    _lwPluginRegistryCopyObject(&geometryTKList, pSorted, pSource);
    // Runs while the new geometry is still locked and after the plug-in data is copied. The remap
    // is freed right afterwards, so the callback must not keep it; its return value is ignored.
    if (fpCallBack) {
        fpCallBack(const_cast<LpGeometry *>(pSource), pSorted, pRemap, LwUInt16(uNewVertices));
    }
    LwFree(pRemap);
    if (!LpGeometryUnlock(pSorted)) {
        LpGeometryDestroy(pSorted);
        return nullptr;
    }
    return pSorted;
}

// The answer comes only through pResult. A null return means the ranges could not be allocated,
// not that the geometry is unsorted.
const LpGeometry *LpGeometryIsCorrectlySorted(const LpGeometry *pGeometry, LwBool *pResult) {
    if (pGeometry->flags & GeometryNative) {
        *pResult = 1;
        return pGeometry;
    }
    const LwInt32 iMaterials = pGeometry->materialList.count;
    using Range = LpGeometryVertexRange;
    auto *pRanges = static_cast<Range *>(LwMalloc(sizeof(Range) * size_t(iMaterials > 0 ? iMaterials : 1), 0x1050D));
    if (!pRanges) {
        return nullptr;
    }
    for (LwInt32 i = 0; i < iMaterials; ++i) {
        // Minimum above maximum marks a material with no triangle yet, and any first vertex
        // replaces both ends.
        pRanges[i] = Range{0xFFFF, 0};
    }
    const LpGeometryTriangle *pTriangles = pGeometry->triangles;
    const LwInt32 iTriangles = pTriangles ? pGeometry->triangleCount : 0;
    // Triangles of one material usually come in runs: each run's range is found in one tight pass.
    for (LwInt32 t = 0; t < iTriangles;) {
        const LwUInt16 uMaterial = pTriangles[t].materialIndex;
        LwInt32 iEnd = t + 1;
        while (iEnd < iTriangles && pTriangles[iEnd].materialIndex == uMaterial) {
            ++iEnd;
        }
        if (uMaterial < iMaterials) {  // a geometry with a read mesh header may keep triangles without material
            // Starts from what earlier runs of this material left, so runs over 0..2 and 10..12
            // merge into 0..12, with the gap counted as well.
            LwUInt16 uLow = pRanges[uMaterial].min, uHigh = pRanges[uMaterial].max;
            for (LwInt32 i = t; i < iEnd; ++i) {
                const LwUInt16 *v = pTriangles[i].vertexIndices;
                const LwUInt16 a = v[0] < v[1] ? v[0] : v[1], b = v[0] > v[1] ? v[0] : v[1];
                uLow = a < uLow ? a : uLow;
                uLow = v[2] < uLow ? v[2] : uLow;
                uHigh = b > uHigh ? b : uHigh;
                uHigh = v[2] > uHigh ? v[2] : uHigh;
            }
            pRanges[uMaterial] = Range{uLow, uHigh};
        }
        t = iEnd;
    }
    *pResult = _lpGeometryVertexRangesFit(pRanges, iMaterials, pGeometry->vertexCount);
    LwFree(pRanges);
    return pGeometry;
}

LwBool _lpGeometryVertexRangesFit(const LpGeometryVertexRange *pRanges, LwInt32 iMaterials, LwInt32 iVertices) {
    // Wide enough for thousands of materials that each span up to 65536 vertices, which could
    // overflow 32 bits.
    int64_t iSum = 0;
    for (LwInt32 i = 0; i < iMaterials; ++i) {
        // Without this test an unused material would add 0 - 65535 + 1 = -65534 and hide overlaps
        // elsewhere.
        if (pRanges[i].min <= pRanges[i].max) {  // the material owns a triangle
            iSum += int64_t(pRanges[i].max) - pRanges[i].min + 1;
        }
    }
    // Separate ranges cannot total more than the vertices there are, so a larger sum proves
    // sharing. In the sort's example the source spans 1..3 and 0..2, 6 against 4 vertices, and
    // fails; the result spans 0..2 and 3..5, 6 against 6, and passes.
    return iSum <= iVertices;
}
