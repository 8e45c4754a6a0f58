// Geometries: vertices with optional pre-lit colours and up to eight
// texture-coordinate sets, triangles indexing them and a material list, one
// or more morph targets (bounding sphere, positions, normals), the mesh
// header built from the triangles, and the geometry chunk (type 15). A
// geometry is two blocks whatever its size: the object with its per-vertex
// and per-triangle arrays, and the morph targets with theirs. The geometry
// module is engine plug-in 0x503.
#pragma once

#include "SceneLib/src/LwObject.h"
#include "SceneLib/src/plcore/LwBBox.h"
#include "SceneLib/src/plcore/LwColor.h"
#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwPlugin.h"
#include "SceneLib/src/plcore/LwTypes.h"
#include "SceneLib/world/LpMaterial.h"
#include "SceneLib/world/LpMesh.h"

struct LwResEntry;
struct LwStream;

// The game engine and the strip code read these records: their layout is fixed.
struct LpGeometryTriangle {
    LwUInt16 vertexIndices[3];
    LwUInt16 materialIndex;  // 0xFFFF: no material
};
static_assert(sizeof(LpGeometryTriangle) == 8, "a triangle is 8 bytes");

struct LwTexCoords {
    float u;
    float v;
};

struct LpGeometry;

struct LpMorphTarget {
    LpGeometry *ownerGeometry;
    LwSphere boundingSphere;
    LwV3d *vertexPositions;  // vertexCount positions, or null
    LwV3d *normals;          // vertexCount normals, or null
};

constexpr LwInt32 lpMAXTEXCOORDSETS = 8;

struct LpGeometry {
    ObjectHeader object;  // objectType 8
    LwInt32 flags;        // the format bits below; the mesh code reads it right after the head
    LwUInt16 lockFlags;   // only grows
    LwInt16 referenceCount;
    LwInt32 triangleCount;
    LwInt32 vertexCount;
    LwInt32 morphTargetCount;
    LwInt32 texCoordSetCount;
    LpMaterialList materialList;
    LpGeometryTriangle *triangles;
    LwRGBA *preLitColors;
    LwTexCoords *texCoords[lpMAXTEXCOORDSETS];
    LpMeshHeader *meshHeader;  // null while the polygons are locked
    LwResEntry *instanceEntry;
    LpMorphTarget *morphTargets;
    // plug-in extension data follows (geometryTKList)
};

enum LpGeometryFlag : LwInt32 {
    GeometryTriStrip = 0x00000001,
    GeometryPositions = 0x00000002,
    GeometryTextured = 0x00000004,
    GeometryPrelit = 0x00000008,
    GeometryNormals = 0x00000010,
    GeometryLight = 0x00000020,
    GeometryTintByMaterial = 0x00000040,
    GeometryTextured2 = 0x00000080,
    GeometryNative = 0x01000000,
    GeometryNativeInstance = 0x02000000,
};
constexpr LwUInt32 lpGEOMETRYTEXCOORDSETS = 0x00FF0000;  // set count, in a creation or stream format only
constexpr LwUInt32 lpGEOMETRYSTOREDFLAGS = 0x0F00007B;

// The texture-coordinate sets a creation or stream format names: its set
// count, or else one or two by the textured bits.
inline LwInt32 _lpGeometryFormatTexCoordSets(LwUInt32 uFormat) {
    const LwInt32 iSets = LwInt32((uFormat & lpGEOMETRYTEXCOORDSETS) >> 16);
    return iSets ? iSets : (uFormat & GeometryTextured2) ? 2 : (uFormat & GeometryTextured) ? 1 : 0;
}

enum LpGeometryLockMode : LwInt32 {
    GeometryLockPolygons = 0x0001,
    GeometryLockVertices = 0x0002,
    GeometryLockNormals = 0x0004,
    GeometryLockPrelight = 0x0008,
    GeometryLockTexCoords = 0x0010,
    GeometryLockAll = 0x0FFF,
};

constexpr LwUInt32 lpID_GEOMETRY = 15;
constexpr LwUInt32 lpID_GEOMETRYMODULE = 0x503;
constexpr LwUInt32 lpID_NATIVEDATAPLUGIN = 0x510;
constexpr LwInt32 lpWORLDPLUGINID = 0x180;  // the world plug-in's errors
constexpr LwInt32 lpWORLDERRORFRAMELESSCLONE = 5;
constexpr LwInt32 lpWORLDERRORTOOMANYVERTICES = 6;

// The chunk's structure head.
struct LpGeometryChunkInfo {
    LwInt32 format;
    LwInt32 numTriangles;
    LwInt32 numVertices;
    LwInt32 numMorphTargets;
};
static_assert(sizeof(LpGeometryChunkInfo) == 16, "the geometry head is 16 bytes");

extern LwPluginRegistry geometryTKList;
extern LwInt32 geometryModule;

typedef LpMaterial *(*LpMaterialCallBack)(LpMaterial *pMaterial, void *pData);
typedef LpGeometry *(*LpGeometrySortByMaterialCallBack)(LpGeometry *pSource, LpGeometry *pSorted,
                                                        LwUInt16 *pRemap, LwUInt16 uVertices);

LpGeometry *LpGeometryCreate(LwInt32 iVertices, LwInt32 iTriangles, LwUInt32 uFormat);
// As LpGeometryCreate, but the triangles are left for a reader that fills them all.
LpGeometry *_lpGeometryCreateToFill(LwInt32 iVertices, LwInt32 iTriangles, LwUInt32 uFormat);
LwBool LpGeometryDestroy(LpGeometry *pGeometry);  // drops one reference; 1
LpGeometry *LpGeometryAddRef(LpGeometry *pGeometry);
LpGeometry *LpGeometryCreateSpace(LwReal fRadius);
LpGeometry *LpGeometryLock(LpGeometry *pGeometry, LwInt32 iLockMode);
LpGeometry *LpGeometryUnlock(LpGeometry *pGeometry);  // null when the mesh header cannot be built
LpGeometry *LpGeometryTransform(LpGeometry *pGeometry, const LwMatrixTag *pMatrix);  // null: destroyed
LwInt32 LpGeometryAddMorphTargets(LpGeometry *pGeometry, LwInt32 iCount);  // the first new index, or -1
LwInt32 LpGeometryAddMorphTarget(LpGeometry *pGeometry);
LpGeometry *LpGeometryRemoveMorphTarget(LpGeometry *pGeometry, LwInt32 iIndex);
LpMorphTarget *LpGeometryGetMorphTarget(const LpGeometry *pGeometry, LwInt32 iIndex);  // no range check
LwInt32 LpGeometryGetNumMorphTargets(const LpGeometry *pGeometry);
LwInt32 LpGeometryGetNumVertices(const LpGeometry *pGeometry);
LwInt32 LpGeometryGetNumTriangles(const LpGeometry *pGeometry);
LwInt32 LpGeometryGetNumTexCoordSets(const LpGeometry *pGeometry);
LwInt32 LpGeometryGetNumMaterials(const LpGeometry *pGeometry);
LwInt32 LpGeometryGetFlags(const LpGeometry *pGeometry);
LpGeometry *LpGeometrySetFlags(LpGeometry *pGeometry, LwInt32 iFlags);  // stored unchanged
LpGeometryTriangle *LpGeometryGetTriangles(const LpGeometry *pGeometry);
LwRGBA *LpGeometryGetPreLightColors(const LpGeometry *pGeometry);
LwTexCoords *LpGeometryGetVertexTexCoords(const LpGeometry *pGeometry, LwInt32 iSet);  // sets 1 to 8
LpMaterial *LpGeometryGetMaterial(const LpGeometry *pGeometry, LwInt32 iIndex);
const LpGeometry *LpGeometryTriangleSetVertexIndices(const LpGeometry *pGeometry, LpGeometryTriangle *pTriangle,
                                                     LwUInt16 uV1, LwUInt16 uV2, LwUInt16 uV3);
const LpGeometry *LpGeometryTriangleGetVertexIndices(const LpGeometry *pGeometry, const LpGeometryTriangle *pTriangle,
                                                     LwUInt16 *pV1, LwUInt16 *pV2, LwUInt16 *pV3);
LpGeometry *LpGeometryTriangleSetMaterial(LpGeometry *pGeometry, LpGeometryTriangle *pTriangle,
                                          LpMaterial *pMaterial);
LpMaterial *LpGeometryTriangleGetMaterial(const LpGeometry *pGeometry, const LpGeometryTriangle *pTriangle);
LpGeometry *LpGeometryForAllMaterials(LpGeometry *pGeometry, LpMaterialCallBack fpCallBack, void *pData);
LpGeometry *LpGeometryForAllMeshes(LpGeometry *pGeometry, LpMeshCallBack fpCallBack, void *pData);

LwV3d *LpMorphTargetGetVertices(const LpMorphTarget *pMorphTarget);
LwV3d *LpMorphTargetGetVertexNormals(const LpMorphTarget *pMorphTarget);
LwSphere *LpMorphTargetGetBoundingSphere(LpMorphTarget *pMorphTarget);
LpMorphTarget *LpMorphTargetSetBoundingSphere(LpMorphTarget *pMorphTarget, const LwSphere *pSphere);
LpMorphTarget *LpMorphTargetCalcBoundingSphere(LpMorphTarget *pMorphTarget, LwSphere *pSphere);

LpGeometry *LpGeometrySortByMaterial(const LpGeometry *pSource, LpGeometrySortByMaterialCallBack fpCallBack);
// Triangles without a valid material belong to no material's range.
const LpGeometry *LpGeometryIsCorrectlySorted(const LpGeometry *pGeometry, LwBool *pResult);
// The vertices one material's triangles span; min > max when it has none.
struct LpGeometryVertexRange {
    LwUInt16 min;
    LwUInt16 max;
};
// The sorted check's answer from the ranges of the first iMaterials materials.
LwBool _lpGeometryVertexRangesFit(const LpGeometryVertexRange *pRanges, LwInt32 iMaterials, LwInt32 iVertices);

// Whether the triangles, whose largest material index is uLargest, each name
// an entry of the material list, as the unlock requires (an empty list lets
// them through, as the unlock does); 0 comes with the unlock's debug message.
LwBool _lpGeometryTriangleMaterialsValid(const LpGeometry *pGeometry, LwUInt32 uLargest);

// Adds each triangle to the build mesh with the material its materialIndex names
// among ppMaterials, keyed by the distinct textures, rasters and pipelines met
// so far; a triangle without one gives pMissing as debug message and 0.
LwBool _lpBuildMeshAddTriangles(LpBuildMesh *pBuild, LpMaterial *const *ppMaterials, LwInt32 iMaterials,
                                const LpGeometryTriangle *pTriangles, LwInt32 iTriangles, const LwChar *pMissing);

LwUInt32 LpGeometryStreamGetSize(const LpGeometry *pGeometry);
const LpGeometry *LpGeometryStreamWrite(const LpGeometry *pGeometry, LwStream *pStream);
LpGeometry *LpGeometryStreamRead(LwStream *pStream);  // after the type-15 header
LpGeometryChunkInfo *_lpGeometryChunkInfoRead(LwStream *pStream, LpGeometryChunkInfo *pInfo, LwInt32 *piBytesRead);
const LwPluginRegEntry *_lpGeometryGetTKListFirstRegEntry();
const LwChar *_lpStreamTypeName(const LwStream *pStream);  // for E_LX_MESHES_RANGES_OVERLAP

// The mesh (0x50E) and native-data (0x510) sub-chunks of a geometry's extension.
LwStream *readGeometryMesh(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *writeGeometryMesh(LwStream *pStream, LwInt32 iLength, const void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwInt32 sizeGeometryMesh(const void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *readGeometryNative(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *writeGeometryNative(LwStream *pStream, LwInt32 iLength, const void *pObject, LwInt32 iOffset,
                              LwInt32 iSize);
LwInt32 sizeGeometryNative(const void *pObject, LwInt32 iOffset, LwInt32 iSize);
LpGeometry *_lpGeometryNativeRead(LwStream *pStream, LpGeometry *pGeometry);
LwStream *_lpGeometryNativeWrite(LwStream *pStream, const LpGeometry *pGeometry);
LwInt32 _lpGeometryNativeSize(const LpGeometry *pGeometry);

LwInt32 LpGeometryRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                                 LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy);
LwInt32 LpGeometryRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                       LwPluginDataChunkWriteCallBack fpWrite,
                                       LwPluginDataChunkGetSizeCallBack fpGetSize);
LwInt32 LpGeometrySetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways);
LwInt32 LpGeometryGetPluginOffset(LwUInt32 uPluginID);
LwBool LpGeometryValidatePlugins(const LpGeometry *pGeometry);

void *_lpGeometryOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lpGeometryClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
