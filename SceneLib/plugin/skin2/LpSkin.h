// Skinning: per-geometry bone weights, packed bone indices and skin-to-bone
// matrices (chunk 0x116 in the geometry's extension), optional split data
// partitioning the bones per mesh, the atomic's hierarchy pointer and the
// skin pipeline. The library deforms nothing: the host blends the vertices
// itself from what a skin holds.
#pragma once

#include "SceneLib/src/plcore/LwMatrix.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwTypes.h"

struct LpAtomic;
struct LpGeometry;
struct LpHAnimHierarchy;
struct LwStream;
struct LxPipeline;

constexpr LwUInt32 lwID_SKINPLUGIN = 0x116;
constexpr LwInt32 lpSKINMAXWEIGHTS = 4;     // weights per vertex
constexpr LwInt32 lpSKINMAXBONES = 256;     // a packed index is one byte
constexpr LwUInt32 lpSKINCACHESIZE = 16399;  // 256 matrices after the first 16-aligned address

struct LwMatrixWeights {
    LwReal w0;
    LwReal w1;
    LwReal w2;
    LwReal w3;
};
static_assert(sizeof(LwMatrixWeights) == 16, "four weights per vertex");

// One split run: a first index and a count, a byte each.
struct LpSkinBoneRLE {
    LwUInt8 startIndex;
    LwUInt8 length;
};

struct LpSkin {
    LwUInt32 boneCount;
    LwUInt32 usedBoneCount;
    LwUInt8 *usedBones;  // first-use order, inside dataBlock
    LwMatrix *skinToBone;  // boneCount matrices, 16-aligned inside dataBlock
    LwUInt32 maxWeights;   // 1 to 4
    LwUInt32 *vertexBones;  // index k in bits 8k to 8k + 7
    LwMatrixWeights *vertexWeights;
    LwUInt32 boneLimit;       // split data from here on
    LwUInt32 splitMeshCount;  // 0: not split
    LwUInt32 rleCount;
    LwUInt8 *boneRemap;  // the split block: boneCount remaps, then meshRleCount, then meshRle
    LpSkinBoneRLE *meshRleCount;  // per mesh: first run entry, number of runs
    LpSkinBoneRLE *meshRle;       // per run: first bone, number of bones
    void *dataBlock;
};

enum LpSkinType : LwInt32 {
    SkinTypeNone = 0,
    SkinTypeGeneric = 1,
    SkinTypeMatFX = 2,  // the material-effects flavour: the same one pipeline here
};

struct LpSkinGlobals {
    LwInt32 engineOffset;
    LwInt32 atomicOffset;    // of the hierarchy pointer in every atomic
    LwInt32 geometryOffset;  // of the skin pointer in every geometry
    LwInt32 openCount;
    LxPipeline *pipeline;
    LwFreeList *freeList;
    void *matrixCache;  // lpSKINCACHESIZE bytes, zeroed
};
extern LpSkinGlobals _lpSkinGlobals;
extern LwInt32 _lpSkinFreeListBlockSize;

LwBool LpSkinPluginAttach();
void LpSkinSetFreeListCreateParams(LwInt32 iBlockSize);

// Maximum weights and used bones come from the arrays; each given array is copied.
LpSkin *LpSkinCreate(LwUInt32 uVertices, LwUInt32 uBones, const LwMatrixWeights *pWeights, const LwUInt32 *pIndices,
                     const LwMatrix *pMatrices);
LpSkin *LpSkinDestroy(LpSkin *pSkin);  // null

LpSkin *LpSkinGeometryGetSkin(const LpGeometry *pGeometry);
LpGeometry *LpSkinGeometrySetSkin(LpGeometry *pGeometry, LpSkin *pSkin);  // no ownership change
LpAtomic *LpSkinAtomicSetHAnimHierarchy(LpAtomic *pAtomic, LpHAnimHierarchy *pHierarchy);
LpHAnimHierarchy *LpSkinAtomicGetHAnimHierarchy(const LpAtomic *pAtomic);

LwUInt32 LpSkinGetNumBones(const LpSkin *pSkin);
const LwMatrixWeights *LpSkinGetVertexBoneWeights(const LpSkin *pSkin);
LwUInt32 LpSkinGetVertexBoneNumWeights(const LpSkin *pSkin);
const LwUInt32 *LpSkinGetVertexBoneIndices(const LpSkin *pSkin);
const LwMatrix *LpSkinGetSkinToBoneMatrices(const LpSkin *pSkin);
LwBool LpSkinIsSplit(const LpSkin *pSkin);
LwUInt8 *_lpSkinGetMeshBoneRemapIndices(const LpSkin *pSkin);
LpSkinBoneRLE *_lpSkinGetMeshBoneRLECount(const LpSkin *pSkin);
LpSkinBoneRLE *_lpSkinGetMeshBoneRLE(const LpSkin *pSkin);

LpAtomic *LpSkinAtomicSetType(LpAtomic *pAtomic, LpSkinType eType);
LpSkinType LpSkinAtomicGetType(const LpAtomic *pAtomic);
LxPipeline *LpSkinGetNullPipeline(LpSkinType eType);  // the skin pipeline for types 1 and 2, else null
void *_lpSkinGetAlignedMatrixCache();

// Split data: bones + 2 x meshes + 2 x runs bytes; the old block goes first.
LpSkin *_lpSkinSplitDataCreate(LpSkin *pSkin, LwUInt32 uBoneLimit, LwUInt32 uBones, LwUInt32 uMeshes, LwUInt32 uRuns);
LwBool _lpSkinSplitDataDestroy(LpSkin *pSkin);
// The split part of the chunk; iLength: the bytes the chunk has left for it.
LwStream *_lpSkinSplitDataStreamRead(LwStream *pStream, LpSkin *pSkin, LwInt32 iLength);
LwStream *_lpSkinSplitDataStreamWrite(LwStream *pStream, const LpSkin *pSkin);
LwInt32 _lpSkinSplitDataStreamGetSize(const LpSkin *pSkin);

LwBool _lpSkinPipelinesCreate(LwUInt32 uFlags);  // bit 0: the skin pipeline; 0 when it cannot be made
LwBool _lpSkinPipelinesDestroy();
LpAtomic *_lpSkinPipelinesAttach(LpAtomic *pAtomic);

// No work on this device.
LwBool _lpSkinInitialize();
LwBool _lpSkinDeinitialize();
LpGeometry *_lpSkinGeometryNativeRead(LwStream *pStream, LpGeometry *pGeometry);
LwStream *_lpSkinGeometryNativeWrite(LwStream *pStream, const LpGeometry *pGeometry);
LwInt32 _lpSkinGeometryNativeSize(const LpGeometry *pGeometry);

// Shared by the plug-in's two files.
LpSkin *_lpSkinCreate(LwUInt32 uVertices, LwUInt32 uBones, LwUInt32 uUsedBones, LwUInt32 uMaxWeights,
                      const LwMatrixWeights *pWeights, const LwUInt32 *pIndices, const LwMatrix *pMatrices);
bool _lpSkinWeightIsSet(const LwMatrixWeights &w, LwUInt32 k);  // k: 0 to 3
LwUInt32 _lpSkinFindMaxWeights(LwUInt32 uVertices, const LwMatrixWeights *pWeights);
LwUInt32 _lpSkinFindUsedBones(LwUInt32 uVertices, LwUInt32 uMaxWeights, const LwMatrixWeights *pWeights,
                              const LwUInt32 *pIndices, LwUInt8 *pUsed);  // pUsed: room for 256
LpSkin **_lpSkinGeometrySlot(const LpGeometry *pGeometry);
LwStream *_lpSkinGeometryRead(LwStream *pStream, LwInt32 iLength, void *pGeometry, LwInt32 iOffset, LwInt32 iSize);
LwStream *_lpSkinGeometryWrite(LwStream *pStream, LwInt32 iLength, const void *pGeometry, LwInt32 iOffset,
                               LwInt32 iSize);
LwInt32 _lpSkinGeometrySize(const void *pGeometry, LwInt32 iOffset, LwInt32 iSize);
LwStream *_lpSkinAtomicRead(LwStream *pStream, LwInt32 iLength, void *pAtomic, LwInt32 iOffset, LwInt32 iSize);
