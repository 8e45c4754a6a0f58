// Mesh headers: an owner's triangles grouped by material into meshes of
// 16-bit indices, all in one block (header, mesh records, index storage);
// the build mesh they are made from, the triangle-list builder, the strip
// builder dispatch, and the mesh extension chunk (0x50E) of geometries and
// world sectors. The mesh module is engine plug-in 0x502.
#pragma once

#include "SceneLib/src/LwIm3D.h"
#include "SceneLib/src/LwObject.h"
#include "SceneLib/src/plcore/LwTypes.h"

struct LpMaterial;
struct LpMaterialList;
struct LwStream;

struct LpMeshHeader {
    LwUInt32 flags;  // low byte: the primitive type code of every mesh
    LwUInt16 meshCount;
    LwUInt16 serialNumber;
    LwUInt32 totalIndexCount;
    LwUInt32 meshOffset;  // from the end of these fields to the first record; written 0
    // mesh records follow, then the index storage
};
static_assert(sizeof(LpMeshHeader) == 16, "the mesh header fields are 16 bytes");

struct LpMesh {
    LwUInt16 *indices;
    LwUInt32 indexCount;
    LpMaterial *material;  // not counted by the header
};
static_assert(sizeof(void *) != 8 || sizeof(LpMesh) == 24, "a mesh record is 24 bytes");

enum LpMeshHeaderFlags : LwUInt32 {
    MeshTriList = 0x00,
    MeshTriStrip = 0x01,
    MeshTriFan = 0x02,
    MeshLineList = 0x04,
    MeshPolyLine = 0x08,
    MeshPointList = 0x10,
};

struct LpBuildMeshTriangle {
    LwUInt16 vertexIndex[3];
    LpMaterial *material;
    LwUInt16 materialIndex;
    LwUInt16 textureKey;
    LwUInt16 rasterKey;
    LwUInt16 pipelineKey;
};
static_assert(sizeof(void *) != 8 || sizeof(LpBuildMeshTriangle) == 24, "a build triangle is 24 bytes");

struct LpBuildMesh {
    LwUInt32 triangleCapacity;
    LwUInt32 triangleCount;
    LpBuildMeshTriangle *triangles;
};

// The head of a mesh owner: a world (type 7) or a geometry (type 8) with its flags.
struct LpMeshOwnerHead {
    ObjectHeader object;
    LwInt32 flags;
};
constexpr LwUInt8 lpMESHOWNERWORLD = 7;
constexpr LwUInt8 lpMESHOWNERGEOMETRY = 8;
constexpr LwInt32 lpMESHOWNERNATIVE = 0x01000000;  // indices live in the owner's native data

constexpr LwUInt32 lpID_MESHMODULE = 0x502;
constexpr LwUInt32 lpID_BINMESHPLUGIN = 0x50E;

typedef LpMeshHeader *(*LpMeshTriStripMethod)(LpBuildMesh *pBuildMesh, void *pData);
typedef LpMesh *(*LpMeshCallBack)(LpMesh *pMesh, LpMeshHeader *pHeader, void *pData);

struct LpMeshModuleGlobals {
    LwUInt16 nextSerialNumber;
    void *stripFreeList;  // the strip builders' working block, kept between calls (null while one is running)
    LwUInt8 primTypeOfFlags[32];
    LwUInt8 flagsOfPrimType[8];
};
static_assert(sizeof(LpMeshModuleGlobals) <= 56, "the mesh module's 56 bytes");

extern LwInt32 meshModule;

void *_lpMeshOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lpMeshClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);

LpMeshHeader *_lpMeshHeaderCreate(LwUInt32 uSize);
void _lpMeshHeaderDestroy(LpMeshHeader *pHeader);
LwBool _lpMeshDestroy(LpMeshHeader *pHeader);  // the shared empty header is never freed
LwUInt16 _lpMeshGetNextSerialNumber();
LwPrimitiveType LpMeshHeaderGetPrimType(const LpMeshHeader *pHeader);
LpMeshHeader *LpMeshHeaderSetPrimType(LpMeshHeader *pHeader, LwPrimitiveType eType);
LpMeshHeader *_lpMeshHeaderForAllMeshes(LpMeshHeader *pHeader, LpMeshCallBack fpCallBack, void *pData);
inline LpMesh *LpMeshHeaderMeshes(LpMeshHeader *pHeader) {
    return reinterpret_cast<LpMesh *>(reinterpret_cast<LwUInt8 *>(pHeader + 1) + pHeader->meshOffset);
}

LpBuildMesh *_lpBuildMeshCreate(LwUInt32 uCapacity);
LpBuildMesh *_lpBuildMeshAddTriangle(LpBuildMesh *pBuildMesh, LpMaterial *pMaterial, LwInt32 iV1, LwInt32 iV2,
                                     LwInt32 iV3, LwUInt16 uMaterialIndex, LwUInt16 uTextureIndex,
                                     LwUInt16 uRasterIndex, LwUInt16 uPipelineIndex);
LwBool _lpBuildMeshDestroy(LpBuildMesh *pBuildMesh);
// Consumes the build mesh when it succeeds; a failure leaves it to the caller.
LpMeshHeader *_lpMeshOptimise(LpBuildMesh *pBuildMesh, LwUInt32 uStripFlag);
LpMeshHeader *_lpTriListMeshGenerate(LpBuildMesh *pBuildMesh, void *pData);
LpMeshHeader *LpBuildMeshGenerateTrivialTriStrip(LpBuildMesh *pBuildMesh, void *pData);
LwBool LpMeshSetTriStripMethod(LpMeshTriStripMethod fpMethod, void *pData);  // null: the default
LwBool LpMeshGetTriStripMethod(LpMeshTriStripMethod *pfpMethod, void **ppData);
int SortPolygons(const void *pA, const void *pB);  // qsort comparison of build-triangle pointers
// Fills ppSorted with pointers to the build mesh's triangles in SortPolygons
// order, triangles of one material keeping theirs.
void _lpBuildMeshSortTriangles(const LpBuildMesh *pBuildMesh, const LpBuildMeshTriangle **ppSorted);

// The mesh extension chunk. iVertexCount bounds the indices read (the owner's vertices).
LwInt32 _lpMeshSize(const LpMeshHeader *pHeader, const void *pOwner);
LwStream *_lpMeshWrite(const LpMeshHeader *pHeader, const void *pOwner, LwStream *pStream,
                       const LpMaterialList *pMaterialList);
LpMeshHeader *_lpMeshRead(LwStream *pStream, const void *pOwner, const LpMaterialList *pMaterialList,
                          LwInt32 iVertexCount);
