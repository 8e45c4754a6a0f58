// Tests only: the geometries the geometry tests, harness rows and benchmark
// share, and the harness's read-and-write of one geometry chunk.
#pragma once

#include <cstring>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpGeometry.h"

// Gives the geometry n new materials (the list holds the only references).
inline void LpTestGeometryAddMaterials(LpGeometry *pGeometry, int n) {
    for (int i = 0; i < n; ++i) {
        LpMaterial *pMaterial = LpMaterialCreate();
        const LwRGBA colour = {LwUInt8(40 * i), 2, 3, 255};
        LpMaterialSetColor(pMaterial, &colour);
        _lpMaterialListAppendMaterial(&pGeometry->materialList, pMaterial);
        LpMaterialDestroy(pMaterial);
    }
}

// Seven vertices with pre-lit colours, two coordinate sets and normals, two
// morph targets, two materials over three triangles (sorted), strips, unlocked.
inline LpGeometry *LpTestGeometryFull() {
    constexpr LwInt32 V = 7;
    LpGeometry *pGeometry = LpGeometryCreate(V, 3, GeometryPrelit | GeometryNormals | GeometryTextured2 | GeometryTriStrip);
    LpTestGeometryAddMaterials(pGeometry, 2);
    const LwUInt16 aTriangles[3][4] = {{0, 1, 2, 0}, {2, 1, 3, 0}, {4, 5, 6, 1}};
    for (int t = 0; t < 3; ++t) {
        LpGeometryTriangleSetVertexIndices(pGeometry, &pGeometry->triangles[t], aTriangles[t][0], aTriangles[t][1],
                                           aTriangles[t][2]);
        pGeometry->triangles[t].materialIndex = aTriangles[t][3];
    }
    LpGeometryAddMorphTarget(pGeometry);
    for (LwInt32 v = 0; v < V; ++v) {
        pGeometry->preLitColors[v] = LwRGBA{LwUInt8(v), 2, 3, 255};
        pGeometry->texCoords[0][v] = LwTexCoords{0.5f * float(v), 1.0f};
        pGeometry->texCoords[1][v] = LwTexCoords{0.25f * float(v), -1.0f};
        for (LwInt32 m = 0; m < 2; ++m) {
            pGeometry->morphTargets[m].vertexPositions[v] = LwV3d{float(v), float(m), float(v * m)};
            pGeometry->morphTargets[m].normals[v] = LwV3d{0.0f, 0.0f, 1.0f};
        }
    }
    for (LwInt32 m = 0; m < 2; ++m) {
        LpMorphTargetCalcBoundingSphere(&pGeometry->morphTargets[m], &pGeometry->morphTargets[m].boundingSphere);
    }
    return LpGeometryUnlock(pGeometry);
}

// A geometry the writer takes: the one read, or, when it is unsorted (the
// writer refuses those), its copy sorted by material. The given reference
// is used up; null with a read error when no sorted copy can be made.
inline LpGeometry *LpTestWritableGeometry(LpGeometry *pGeometry) {
    LwBool bSorted = 1;
    if (pGeometry->materialList.count < 2 || !LpGeometryIsCorrectlySorted(pGeometry, &bSorted) || bSorted) {
        return pGeometry;
    }
    LpGeometry *pSorted = LpGeometrySortByMaterial(pGeometry, nullptr);
    LpGeometryDestroy(pGeometry);
    if (!pSorted) {
        LwError error;
        LwErrorGet(&error);
        _lwErrorRecord(E_LW_READ);
    }
    return pSorted;
}

// Three vertices and one triangle under one material: the small geometry of clump seeds.
inline LpGeometry *LpTestGeometrySmall() {
    LpGeometry *pGeometry = LpGeometryCreate(3, 1, 0);
    LpTestGeometryAddMaterials(pGeometry, 1);
    LpGeometryTriangleSetVertexIndices(pGeometry, &pGeometry->triangles[0], 0, 1, 2);
    pGeometry->triangles[0].materialIndex = 0;
    for (LwInt32 v = 0; v < 3; ++v) {
        pGeometry->morphTargets[0].vertexPositions[v] = LwV3d{float(v), float(v & 1), 0.0f};
    }
    LpMorphTargetCalcBoundingSphere(&pGeometry->morphTargets[0], &pGeometry->morphTargets[0].boundingSphere);
    return LpGeometryUnlock(pGeometry);
}

// The harness row's reader: one geometry chunk read and written again.
inline bool LpTestGeometryReadAndWrite(LwStream *in, LwStream *out) {
    if (!LwStreamFindChunk(in, lpID_GEOMETRY, nullptr, nullptr)) {
        return false;
    }
    LpGeometry *pGeometry = LpGeometryStreamRead(in);
    if (!pGeometry || !(pGeometry = LpTestWritableGeometry(pGeometry))) {
        return false;
    }
    const bool bWritten = LpGeometryStreamWrite(pGeometry, out) != nullptr;
    LpGeometryDestroy(pGeometry);
    return bWritten;
}
