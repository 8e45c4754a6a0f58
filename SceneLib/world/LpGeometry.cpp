// The geometry module (engine plug-in 0x503): creation and destruction,
// morph targets, locking and unlocking (the mesh header), transformation,
// bounding spheres, accessors and the geometry plug-in row. Sorting by
// material lives in LpGeometrySort.cpp, the chunk in LpGeometryStream.cpp.

#include "SceneLib/world/LpGeometry.h"

#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwResources.h"
#include "SceneLib/world/LpMesh.h"

// Builds and manages reference-counted geometry objects. The object, its plug-in data and its
// colour, texture coordinate and triangle arrays share one allocation, while a second, resizable
// block holds the morph target records followed by their positions and normals. Creation allocates
// both and then runs the plug-in constructors of this registry. Callers assign materials to the
// triangles and unlock, which turns the triangles into a mesh header. Locking the polygons
// discards that header so that the next unlock rebuilds it.
LwPluginRegistry geometryTKList = LwPluginRegistryMake(sizeof(LpGeometry));
LwInt32 geometryModule = 0;  // open instances

namespace {

// The arrays of a non-native geometry follow the object, 8-aligned.
size_t ObjectBytes() { return (size_t(geometryTKList.m_iSizeOfStruct) + 7) & ~size_t(7); }

// Positions and normals each morph target carries after the records. Once the
// block exists its layout is what its first target points at: the flags may
// have been set since (LpGeometrySetFlags stores any word), and a layout read
// from them would move and copy past the block.
size_t MorphDataBytes(const LpGeometry *pGeometry) {
    // Without vertices a morph target is a bare record, and PointMorphTargets turns the zero into
    // null pointers.
    if (pGeometry->vertexCount <= 0) {
        return 0;
    }
    // Twelve bytes are three floats. With 100 vertices an array takes 1200 bytes, so a target with
    // normals carries 2400.
    const size_t uArray = 12 * size_t(pGeometry->vertexCount);
    if (pGeometry->morphTargets && pGeometry->morphTargetCount > 0) {
        const LpMorphTarget &first = pGeometry->morphTargets[0];
        return (first.vertexPositions ? uArray : 0) + (first.normals ? uArray : 0);
    }
    // Reached while there is no block yet, as when CreateGeometry adds the first target: here the
    // flags do decide the layout. A native geometry gets records without data.
    if (pGeometry->flags & GeometryNative) {
        return 0;
    }
    return (pGeometry->flags & GeometryNormals) ? 2 * uArray : uArray;
}

// Points every morph target at its data (uData bytes each, as MorphDataBytes
// answered): positions then normals, target by target, after the records.
void PointMorphTargets(LpGeometry *pGeometry, size_t uData) {
    // uData is 0, 12 or 24 bytes per vertex, so its size alone tells whether normals follow the
    // positions. With no vertices this test is true as well, which is why the pointers below also
    // check uData.
    const bool bNormals = uData == 24 * size_t(pGeometry->vertexCount);
    auto *pData = reinterpret_cast<LwUInt8 *>(pGeometry->morphTargets + pGeometry->morphTargetCount);
    for (LwInt32 i = 0; i < pGeometry->morphTargetCount; ++i) {
        LpMorphTarget &target = pGeometry->morphTargets[i];
        // With 100 vertices and normals, target 2 has its positions at byte 4800 of the data and
        // its normals at 6000.
        target.vertexPositions = uData ? reinterpret_cast<LwV3d *>(pData + i * uData) : nullptr;
        target.normals = uData && bNormals ? reinterpret_cast<LwV3d *>(pData + i * uData + uData / 2) : nullptr;
    }
}

// The position of the value among those met so far, appended when new.
LwUInt16 Key(const void **pSeen, LwInt32 *piSeen, const void *pValue) {
    // Null is a value like the others, so materials without a texture share one key. The caller
    // provides the room in pSeen: there is no bound check on appending.
    for (LwInt32 i = 0; i < *piSeen; ++i) {
        if (pSeen[i] == pValue) {
            return LwUInt16(i);
        }
    }
    pSeen[*piSeen] = pValue;
    return LwUInt16((*piSeen)++);
}

}  // namespace

namespace {
const LwChar kMissingMaterial[] = "All triangles in a geometry must have materials assigned to unlock the geometry";
}  // namespace

LwBool _lpGeometryTriangleMaterialsValid(const LpGeometry *pGeometry, LwUInt32 uLargest) {
    const LwInt32 iMaterials = pGeometry->materialList.count;
    // Passes when there is nothing to check: no triangles or an empty material list, a case
    // LpGeometryUnlock handles itself. Otherwise the largest index must be below the count: with
    // three materials 2 passes and 3 fails.
    if (!pGeometry->triangles || pGeometry->triangleCount <= 0 || iMaterials == 0 || uLargest < LwUInt32(iMaterials)) {
        return 1;
    }
    _lwdbsprintf("%s", kMissingMaterial);
    return 0;
}

// Feeds the triangles to the build mesh, giving each the index of its material plus small keys for
// the texture, raster and pipeline, numbered in order of first use. If the first three triangles
// use textures T, T and none, their texture keys are 0, 0 and 1. A failure stops at that triangle
// and leaves pBuild partly filled, for the caller to destroy.
LwBool _lpBuildMeshAddTriangles(LpBuildMesh *pBuild, LpMaterial *const *ppMaterials, LwInt32 iMaterials,
                                const LpGeometryTriangle *pTriangles, LwInt32 iTriangles, const LwChar *pMissing) {
    // One slot per material is enough: each key comes from a material, so there can't be more
    // distinct values than materials, however many triangles there are.
    const size_t uBytes = sizeof(void *) * size_t(iMaterials);
    auto **pTextures = static_cast<const void **>(LwMalloc(uBytes, 0x10006));
    auto **pRasters = static_cast<const void **>(LwMalloc(uBytes, 0x10503));
    auto **pPipelines = static_cast<const void **>(LwMalloc(uBytes, 0x10503));
    LwInt32 iTextures = 0, iRasters = 0, iPipelines = 0;
    bool bOk = pTextures && pRasters && pPipelines;
    if (!bOk) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
    }
    for (LwInt32 i = 0; bOk && i < iTriangles; ++i) {
        const LpGeometryTriangle &triangle = pTriangles[i];
        // Also catches triangles without a material: their index is 0xFFFF, which lies past the
        // end of a list of, say, three materials.
        if (triangle.materialIndex >= iMaterials) {
            _lwdbsprintf("%s", pMissing);
            bOk = false;
            break;
        }
        LpMaterial *pMaterial = ppMaterials[triangle.materialIndex];
        const LwTexture *pTexture = pMaterial->texture;
        const LwUInt16 uTexture = Key(pTextures, &iTextures, pTexture);
        // Two textures may share a raster, so the raster key is worked out separately from the
        // texture key.
        const LwUInt16 uRaster = Key(pRasters, &iRasters, pTexture ? pTexture->raster : nullptr);
        const LwUInt16 uPipeline = Key(pPipelines, &iPipelines, pMaterial->pipeline);
        // A null answer clears bOk, which ends the loop through its condition and still reaches
        // the frees below.
        bOk = _lpBuildMeshAddTriangle(pBuild, pMaterial, triangle.vertexIndices[0], triangle.vertexIndices[1],
                                      triangle.vertexIndices[2], triangle.materialIndex, uTexture, uRaster,
                                      uPipeline) != nullptr;
    }
    LwFree(pTextures);
    LwFree(pRasters);
    LwFree(pPipelines);
    return bOk;
}

// ---- Module -----------------------------------------------------------------------------

void *_lpGeometryOpen(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/) {
    ++geometryModule;
    return pInstance;
}

void *_lpGeometryClose(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/) {
    --geometryModule;
    return pInstance;
}

// ---- Creation ------------------------------------------------------------------------------

namespace {

// Makes the object with one reference and one morph target. Behind the object come the prelit
// colours, then the texture coordinate sets, then the triangles. For 100 vertices, prelit, with
// two sets and 50 triangles that is 400 + 1600 + 400 bytes. The morph targets get their own block
// so that they can grow without moving the object.
LpGeometry *CreateGeometry(LwInt32 iVertices, LwInt32 iTriangles, LwUInt32 uFormat, bool bMarkTriangles) {
    // The cast turns a negative count into a huge one, so one test refuses both. The plug-in error
    // is recorded just for counts that are too large. Triangles store vertex indices in 16 bits.
    if (LwUInt32(iVertices) > 0xFFFF) {
        if (iVertices >= 0x10000) {
            _lwErrorRecordPlugin(lpWORLDPLUGINID, lpWORLDERRORTOOMANYVERTICES);
        }
        return nullptr;
    }
    // A negative count converted to size_t would wrap to an enormous size below.
    if (iTriangles < 0) {
        return nullptr;
    }
    const LwInt32 iSets = _lpGeometryFormatTexCoordSets(uFormat);
    if (iSets > lpMAXTEXCOORDSETS) {  // there are eight set pointers
        _lwErrorRecord(E_LW_RANGE);
        return nullptr;
    }
    // A native geometry gets none of these arrays and its pointers stay null. LpGeometryUnlock
    // relies on the null triangle pointer to recognise that there is nothing to add.
    const bool bNative = (uFormat & GeometryNative) != 0;
    const size_t uVertices = size_t(iVertices);
    const size_t uPrelit = !bNative && (uFormat & GeometryPrelit) ? 4 * uVertices : 0;
    const size_t uSets = bNative ? 0 : 8 * size_t(iSets) * uVertices;
    const size_t uTriangles = bNative ? 0 : 8 * size_t(iTriangles);
    auto *pBlock = static_cast<LwUInt8 *>(LwMalloc(ObjectBytes() + uPrelit + uSets + uTriangles, 0x23000F));
    if (!pBlock) {
        return nullptr;
    }
    // The assignment below clears the fields of the object, not the arrays behind it: colours and
    // texture coordinates are for the caller to write.
    auto *pGeometry = reinterpret_cast<LpGeometry *>(pBlock);
    *pGeometry = LpGeometry{};
    pGeometry->object.objectType = lpMESHOWNERGEOMETRY;
    // The two texture flags are dropped from the format and derived again from the set count, so
    // they agree with it: no sets gives neither, one gives GeometryTextured, two or more give
    // GeometryTextured2.
    pGeometry->flags = LwInt32(uFormat & lpGEOMETRYSTOREDFLAGS) & ~(GeometryTextured | GeometryTextured2);
    pGeometry->flags |= iSets == 1 ? GeometryTextured : iSets >= 2 ? GeometryTextured2 : 0;
    pGeometry->referenceCount = 1;
    pGeometry->triangleCount = iTriangles;
    pGeometry->vertexCount = iVertices;
    pGeometry->texCoordSetCount = iSets;
    _lpMaterialListInitialize(&pGeometry->materialList);
    if (!bNative) {
        LwUInt8 *pAt = pBlock + ObjectBytes();
        if (iVertices > 0 && uPrelit) {
            pGeometry->preLitColors = reinterpret_cast<LwRGBA *>(pAt);
            pAt += uPrelit;
        }
        for (LwInt32 i = 0; iVertices > 0 && i < iSets; ++i) {
            pGeometry->texCoords[i] = reinterpret_cast<LwTexCoords *>(pAt);
            pAt += 8 * uVertices;
        }
        if (iTriangles > 0) {
            pGeometry->triangles = reinterpret_cast<LpGeometryTriangle *>(pAt);
            // With the mark in place, a triangle that is not given a material makes
            // LpGeometryUnlock fail instead of drawing on a random index.
            for (LwInt32 i = 0; bMarkTriangles && i < iTriangles; ++i) {
                pGeometry->triangles[i].materialIndex = 0xFFFF;
            }
        }
    }
    // Must come after the flags and vertex count are set, since MorphDataBytes sizes the target
    // from them. No plug-in constructor has run yet, so freeing the block is enough on failure.
    if (LpGeometryAddMorphTargets(pGeometry, 1) < 0) {
        LwFree(pBlock);
        return nullptr;
    }
    // Runs last so that the constructors see a geometry complete with arrays and morph target 0.
    if (!_lwPluginRegistryInitObject(&geometryTKList, pGeometry)) {
        // The registry unwound the constructors that ran: nothing to de-initialise.
        LwFree(pGeometry->morphTargets);
        LwFree(pBlock);
        return nullptr;
    }
    return pGeometry;
}

}  // namespace

LpGeometry *LpGeometryCreate(LwInt32 iVertices, LwInt32 iTriangles, LwUInt32 uFormat) {
    return CreateGeometry(iVertices, iTriangles, uFormat, true);
}

// For callers that write the triangles themselves. Their material indices hold no defined value
// until then, so they must be filled in before unlocking.
LpGeometry *_lpGeometryCreateToFill(LwInt32 iVertices, LwInt32 iTriangles, LwUInt32 uFormat) {
    return CreateGeometry(iVertices, iTriangles, uFormat, false);
}

// Gives up one reference, and tears the geometry down when it was the last.
LwBool LpGeometryDestroy(LpGeometry *pGeometry) {
    if (pGeometry->referenceCount > 1) {
        --pGeometry->referenceCount;
        return 1;
    }
    if (pGeometry->instanceEntry) {
        LwResourcesFreeResEntry(pGeometry->instanceEntry);
    }
    pGeometry->lockFlags = GeometryLockAll;
    if (pGeometry->meshHeader) {
        _lpMeshDestroy(pGeometry->meshHeader);
        pGeometry->meshHeader = nullptr;
    }
    // The plug-in destructors run while the morph targets and the material list still exist, so
    // they can read them.
    _lwPluginRegistryDeInitObject(&geometryTKList, pGeometry);
    LwFree(pGeometry->morphTargets);
    _lpMaterialListDeinitialize(&pGeometry->materialList);
    // Releases the colours, texture coordinates and triangles too, as they share the object's
    // block.
    LwFree(pGeometry);
    return 1;
}

LpGeometry *LpGeometryAddRef(LpGeometry *pGeometry) {
    ++pGeometry->referenceCount;
    return pGeometry;
}

// Makes a geometry without vertices or triangles whose sphere has the given radius around the
// origin. The radius is set by hand since there are no vertices to calculate it from. Unlocking
// gives it a mesh header built from no triangles.
LpGeometry *LpGeometryCreateSpace(LwReal fRadius) {
    LpGeometry *pGeometry = LpGeometryCreate(0, 0, 0);
    if (!pGeometry) {
        return nullptr;
    }
    pGeometry->morphTargets[0].boundingSphere = LwSphere{{0.0f, 0.0f, 0.0f}, fRadius};
    if (!LpGeometryUnlock(pGeometry)) {
        LpGeometryDestroy(pGeometry);
        return nullptr;
    }
    return pGeometry;
}

// ---- Morph targets -----------------------------------------------------------------------------

LwInt32 LpGeometryAddMorphTargets(LpGeometry *pGeometry, LwInt32 iCount) {
    // Returns the index of the first new target, or -1 on failure. The block may move, so pointers
    // to morph targets, positions or normals obtained earlier must be fetched again.
    const LwInt32 iOld = pGeometry->morphTargetCount;
    // Written as a subtraction because iOld + iCount could itself overflow.
    if (iCount < 0 || iCount > 0x7FFFFFFF - iOld) {
        return -1;
    }
    // Must be read before the block is resized, as it looks at the first target's pointers.
    const size_t uData = MorphDataBytes(pGeometry);
    const size_t uNew = size_t(iOld) + size_t(iCount);
    const size_t uBytes = uNew * (sizeof(LpMorphTarget) + uData);
    auto *pBlock = static_cast<LpMorphTarget *>(pGeometry->morphTargets
                                                    ? LwRealloc(pGeometry->morphTargets, uBytes, 0x3000F)
                                                    : LwMalloc(uBytes, 0x23000F));
    // The result is kept in a local, so on failure the geometry's pointer and count are unchanged.
    if (!pBlock) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        return -1;
    }
    // Source and destination can overlap: growing from one target to two shifts the data by a
    // single record, far less than its own length for most meshes. Hence memmove.
    if (iOld && uData) {
        // The old data sat right after the old records: move it past the new ones.
        std::memmove(reinterpret_cast<LwUInt8 *>(pBlock + uNew), reinterpret_cast<LwUInt8 *>(pBlock + iOld),
                     size_t(iOld) * uData);
    }
    pGeometry->morphTargets = pBlock;
    pGeometry->morphTargetCount = LwInt32(uNew);
    // Gives the new targets an owner and an empty sphere. Their positions and normals are not
    // initialised.
    for (size_t i = size_t(iOld); i < uNew; ++i) {
        pBlock[i].ownerGeometry = pGeometry;
        pBlock[i].boundingSphere = LwSphere{};
    }
    // The old targets need new pointers as well, since their data has moved.
    PointMorphTargets(pGeometry, uData);
    return iOld;
}

LwInt32 LpGeometryAddMorphTarget(LpGeometry *pGeometry) { return LpGeometryAddMorphTargets(pGeometry, 1); }

LpGeometry *LpGeometryRemoveMorphTarget(LpGeometry *pGeometry, LwInt32 iIndex) {
    const LwInt32 iOld = pGeometry->morphTargetCount;
    // Every geometry keeps morph target 0: atomics and the chunk read it.
    if (iIndex < 0 || iIndex >= iOld || iOld < 2) {
        _lwErrorRecord(E_LW_RANGE);
        return nullptr;
    }
    // The remaining targets are copied to a fresh, smaller block, so a failed allocation leaves
    // the geometry as it was.
    const size_t uData = MorphDataBytes(pGeometry);
    const size_t uNew = size_t(iOld) - 1;
    const size_t uBytes = uNew * (sizeof(LpMorphTarget) + uData);
    auto *pBlock = static_cast<LpMorphTarget *>(LwMalloc(uBytes, 0x3000F));
    if (!pBlock) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        return nullptr;
    }
    const LpMorphTarget *pOld = pGeometry->morphTargets;
    auto *pNewData = reinterpret_cast<LwUInt8 *>(pBlock + uNew);
    const auto *pOldData = reinterpret_cast<const LwUInt8 *>(pOld + iOld);
    // Targets after the removed one move down by one: removing 1 of three keeps 0 in place and
    // turns 2 into 1.
    for (LwInt32 i = 0, j = 0; i < iOld; ++i) {
        if (i == iIndex) {
            continue;
        }
        // The record's copied pointers still lead into the old block until PointMorphTargets
        // replaces them below.
        pBlock[j] = pOld[i];
        if (uData) {
            std::memcpy(pNewData + size_t(j) * uData, pOldData + size_t(i) * uData, uData);
        }
        ++j;
    }
    LwFree(pGeometry->morphTargets);
    pGeometry->morphTargets = pBlock;
    pGeometry->morphTargetCount = LwInt32(uNew);
    PointMorphTargets(pGeometry, uData);
    return pGeometry;
}

// The index is not checked: it must lie between 0 and the count less one. The pointer holds until
// targets are added or removed.
LpMorphTarget *LpGeometryGetMorphTarget(const LpGeometry *pGeometry, LwInt32 iIndex) {
    return pGeometry->morphTargets + iIndex;
}

// ---- Locking ------------------------------------------------------------------------------------

LpGeometry *LpGeometryLock(LpGeometry *pGeometry, LwInt32 iLockMode) {
    // Modes accumulate over successive locks, and LpGeometryUnlock leaves them set.
    pGeometry->lockFlags = LwUInt16(pGeometry->lockFlags | LwUInt16(iLockMode));
    // Other modes keep the mesh header, as it depends on the triangles and their materials. The
    // following unlock then has nothing to rebuild.
    if ((iLockMode & GeometryLockPolygons) && pGeometry->meshHeader) {
        _lpMeshDestroy(pGeometry->meshHeader);
        pGeometry->meshHeader = nullptr;
    }
    return pGeometry;
}

LpGeometry *LpGeometryUnlock(LpGeometry *pGeometry) {
    // The header survives unless polygons were locked, so the triangles count as unchanged.
    if (pGeometry->meshHeader) {
        return pGeometry;
    }
    // A native geometry keeps its triangles in the device's form only: nothing
    // to add here, so its count (a stream's word) sizes nothing.
    const LwInt32 iTriangles = pGeometry->triangles ? pGeometry->triangleCount : 0;
    LpBuildMesh *pBuild = _lpBuildMeshCreate(LwUInt32(iTriangles));
    if (!pBuild) {
        return nullptr;
    }
    const LwInt32 iMaterials = pGeometry->materialList.count;
    bool bOk = true;
    // This case prints the message yet leaves bOk true, so the geometry gets a header built from
    // no triangles. A bad index with materials present fails the unlock instead.
    if (iMaterials == 0 && iTriangles > 0) {
        _lwdbsprintf("%s", kMissingMaterial);
    } else if (iMaterials > 0 && iTriangles > 0) {
        bOk = _lpBuildMeshAddTriangles(pBuild, pGeometry->materialList.materials, iMaterials, pGeometry->triangles,
                                       iTriangles, kMissingMaterial);
    }
    if (!bOk) {
        _lpBuildMeshDestroy(pBuild);
        return nullptr;
    }
    pGeometry->meshHeader = _lpMeshOptimise(pBuild, LwUInt32(pGeometry->flags & GeometryTriStrip));
    // The build mesh is destroyed here just when no header came back. After success it is not
    // touched again.
    if (!pGeometry->meshHeader) {
        _lpBuildMeshDestroy(pBuild);
        return nullptr;
    }
    return pGeometry;
}

// ---- Transformation and spheres -------------------------------------------------------------

LpGeometry *LpGeometryTransform(LpGeometry *pGeometry, const LwMatrixTag *pMatrix) {
    pGeometry->lockFlags = LwUInt16(pGeometry->lockFlags | GeometryLockVertices | GeometryLockNormals);
    for (LwInt32 i = 0; i < pGeometry->morphTargetCount; ++i) {
        LpMorphTarget &target = pGeometry->morphTargets[i];
        if (target.vertexPositions) {
            LwV3dTransformPoints(target.vertexPositions, target.vertexPositions, pGeometry->vertexCount, pMatrix);
        }
        // The matrix may scale, which would change the length of the normals, so they are brought
        // back to unit length after it.
        if (target.normals) {
            LwV3dTransformVectors(target.normals, target.normals, pGeometry->vertexCount, pMatrix);
            for (LwInt32 v = 0; v < pGeometry->vertexCount; ++v) {
                LwV3dNormalize(&target.normals[v], &target.normals[v]);
            }
        }
        // Has to follow the change of positions, from which the sphere is calculated.
        LpMorphTargetCalcBoundingSphere(&target, &target.boundingSphere);
    }
    // Failure costs the caller a reference: after a null result pGeometry must not be used through
    // it.
    if (!LpGeometryUnlock(pGeometry)) {
        LpGeometryDestroy(pGeometry);
        return nullptr;
    }
    return pGeometry;
}

// Takes the middle of the bounding box as centre and the distance to the farthest vertex as
// radius, which need not be the smallest sphere possible. For vertices (0,0,0) and (2,0,0) the
// centre is (1,0,0) and the radius 1, stored as 1.001. The result goes to pSphere; the target's
// own sphere changes only if that is what pSphere points at.
LpMorphTarget *LpMorphTargetCalcBoundingSphere(LpMorphTarget *pMorphTarget, LwSphere *pSphere) {
    const LwInt32 iVertices = pMorphTarget->ownerGeometry->vertexCount;
    const LwV3d *pPositions = pMorphTarget->vertexPositions;
    LwSphere sphere = {};
    // Without vertices or positions the sphere stays at the origin with radius 0.
    if (iVertices > 0 && pPositions) {
        LwBBox box;
        LwBBoxCalculate(&box, pPositions, iVertices);
        sphere.center = LwV3d{(box.sup.x + box.inf.x) * 0.5f, (box.sup.y + box.inf.y) * 0.5f,
                              (box.sup.z + box.inf.z) * 0.5f};
        // Compares squared distances, so a single square root at the end is enough.
        float fLargest = 0.0f;
        for (LwInt32 i = 0; i < iVertices; ++i) {
            const float dx = pPositions[i].x - sphere.center.x, dy = pPositions[i].y - sphere.center.y,
                        dz = pPositions[i].z - sphere.center.z;
            const float d2 = dx * dx + dy * dy + dz * dz;
            fLargest = d2 > fLargest ? d2 : fLargest;
        }
        sphere.radius = fLargest > 0.0f ? _lwSqrt(fLargest) : 0.0f;
    }
    // Widens the sphere by a thousandth, which leaves a little room for rounding around the
    // farthest vertex.
    sphere.radius = sphere.radius * 1.001f;
    *pSphere = sphere;
    return pMorphTarget;
}

LwV3d *LpMorphTargetGetVertices(const LpMorphTarget *pMorphTarget) { return pMorphTarget->vertexPositions; }
LwV3d *LpMorphTargetGetVertexNormals(const LpMorphTarget *pMorphTarget) { return pMorphTarget->normals; }
LwSphere *LpMorphTargetGetBoundingSphere(LpMorphTarget *pMorphTarget) { return &pMorphTarget->boundingSphere; }

LpMorphTarget *LpMorphTargetSetBoundingSphere(LpMorphTarget *pMorphTarget, const LwSphere *pSphere) {
    pMorphTarget->boundingSphere = *pSphere;
    return pMorphTarget;
}

// ---- Accessors -------------------------------------------------------------------------------------

LwInt32 LpGeometryGetNumMorphTargets(const LpGeometry *pGeometry) { return pGeometry->morphTargetCount; }
LwInt32 LpGeometryGetNumVertices(const LpGeometry *pGeometry) { return pGeometry->vertexCount; }
LwInt32 LpGeometryGetNumTriangles(const LpGeometry *pGeometry) { return pGeometry->triangleCount; }
LwInt32 LpGeometryGetNumTexCoordSets(const LpGeometry *pGeometry) { return pGeometry->texCoordSetCount; }
LwInt32 LpGeometryGetNumMaterials(const LpGeometry *pGeometry) { return pGeometry->materialList.count; }
LwInt32 LpGeometryGetFlags(const LpGeometry *pGeometry) { return pGeometry->flags; }

LpGeometry *LpGeometrySetFlags(LpGeometry *pGeometry, LwInt32 iFlags) {
    // Replaces the whole word, so flags to be kept must be passed again. No array is added or
    // dropped to match.
    pGeometry->flags = iFlags;
    return pGeometry;
}

LpGeometryTriangle *LpGeometryGetTriangles(const LpGeometry *pGeometry) { return pGeometry->triangles; }
LwRGBA *LpGeometryGetPreLightColors(const LpGeometry *pGeometry) { return pGeometry->preLitColors; }

LwTexCoords *LpGeometryGetVertexTexCoords(const LpGeometry *pGeometry, LwInt32 iSet) {
    // Sets are numbered from 1: set 1 is texCoords[0], and 0 gives null. A number in range that
    // the geometry was created without also gives null.
    return iSet >= 1 && iSet <= lpMAXTEXCOORDSETS ? pGeometry->texCoords[iSet - 1] : nullptr;
}

LpMaterial *LpGeometryGetMaterial(const LpGeometry *pGeometry, LwInt32 iIndex) {
    return iIndex >= 0 && iIndex < pGeometry->materialList.count ? pGeometry->materialList.materials[iIndex] : nullptr;
}

// Changing a triangle does not touch an existing mesh header. Lock the polygons first, so that the
// next unlock builds it from the new indices.
const LpGeometry *LpGeometryTriangleSetVertexIndices(const LpGeometry *pGeometry, LpGeometryTriangle *pTriangle,
                                                     LwUInt16 uV1, LwUInt16 uV2, LwUInt16 uV3) {
    pTriangle->vertexIndices[0] = uV1;
    pTriangle->vertexIndices[1] = uV2;
    pTriangle->vertexIndices[2] = uV3;
    return pGeometry;
}

const LpGeometry *LpGeometryTriangleGetVertexIndices(const LpGeometry *pGeometry, const LpGeometryTriangle *pTriangle,
                                                     LwUInt16 *pV1, LwUInt16 *pV2, LwUInt16 *pV3) {
    // Callers may pass null for the indices they don't want.
    if (pV1) {
        *pV1 = pTriangle->vertexIndices[0];
    }
    if (pV2) {
        *pV2 = pTriangle->vertexIndices[1];
    }
    if (pV3) {
        *pV3 = pTriangle->vertexIndices[2];
    }
    return pGeometry;
}

// Stores the material's index in the list, appending it on first use. A material the triangle had
// before stays in the list. If appending fails the result is null and the triangle is unchanged.
LpGeometry *LpGeometryTriangleSetMaterial(LpGeometry *pGeometry, LpGeometryTriangle *pTriangle,
                                          LpMaterial *pMaterial) {
    if (!pMaterial) {
        pTriangle->materialIndex = 0xFFFF;
        return pGeometry;
    }
    LwInt32 iIndex = _lpMaterialListFindMaterialIndex(&pGeometry->materialList, pMaterial);
    if (iIndex < 0) {
        iIndex = _lpMaterialListAppendMaterial(&pGeometry->materialList, pMaterial);
        if (iIndex < 0) {
            return nullptr;
        }
    }
    pTriangle->materialIndex = LwUInt16(iIndex);
    return pGeometry;
}

LpMaterial *LpGeometryTriangleGetMaterial(const LpGeometry *pGeometry, const LpGeometryTriangle *pTriangle) {
    // 0xFFFF is the mark for no material, set by CreateGeometry and LpGeometryTriangleSetMaterial.
    return pTriangle->materialIndex == 0xFFFF ? nullptr : LpGeometryGetMaterial(pGeometry, pTriangle->materialIndex);
}

LpGeometry *LpGeometryForAllMaterials(LpGeometry *pGeometry, LpMaterialCallBack fpCallBack, void *pData) {
    // The count is read once, so materials the callback appends are not visited. A null answer
    // from the callback ends the walk early.
    const LwInt32 iCount = pGeometry->materialList.count;
    for (LwInt32 i = 0; i < iCount; ++i) {
        if (!fpCallBack(LpGeometryGetMaterial(pGeometry, i), pData)) {
            break;
        }
    }
    return pGeometry;
}

LpGeometry *LpGeometryForAllMeshes(LpGeometry *pGeometry, LpMeshCallBack fpCallBack, void *pData) {
    // Meshes exist only after a successful unlock. Null tells the caller that there was no header
    // to walk.
    if (!pGeometry->meshHeader) {
        return nullptr;
    }
    _lpMeshHeaderForAllMeshes(pGeometry->meshHeader, fpCallBack, pData);
    return pGeometry;
}

// ---- Plug-ins ----------------------------------------------------------------------------------------

const LwPluginRegEntry *_lpGeometryGetTKListFirstRegEntry() { return geometryTKList.m_pFirstRegEntry; }

// Plug-ins should be registered before geometries are created. ObjectBytes reads the object size
// at creation, and an existing object can't grow because its arrays sit right behind it.
LwInt32 LpGeometryRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                                 LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy) {
    return _lwPluginRegistryAddPlugin(&geometryTKList, iSize, uPluginID, fpConstruct, fpDestruct, fpCopy);
}

LwInt32 LpGeometryRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                       LwPluginDataChunkWriteCallBack fpWrite,
                                       LwPluginDataChunkGetSizeCallBack fpGetSize) {
    return _lwPluginRegistryAddPluginStream(&geometryTKList, uPluginID, fpRead, fpWrite, fpGetSize);
}

LwInt32 LpGeometrySetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways) {
    return _lwPluginRegistryAddPlgnStrmlwysCB(&geometryTKList, uPluginID, fpAlways);
}

LwInt32 LpGeometryGetPluginOffset(LwUInt32 uPluginID) {
    return _lwPluginRegistryGetPluginOffset(&geometryTKList, uPluginID);
}

LwBool LpGeometryValidatePlugins(const LpGeometry *pGeometry) {
    return _lwPluginRegistryValidateObject(&geometryTKList, pGeometry);
}
