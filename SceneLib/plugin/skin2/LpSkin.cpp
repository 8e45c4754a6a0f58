// The skin plug-in: its engine module, the geometry and atomic extensions,
// skins and their split data. A skin is two blocks at most: its data block
// (used bones, then 16-aligned matrices, indices and weights) and the split
// block.
#include "SceneLib/plugin/skin2/LpSkin.h"

#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"

// The three offsets stay at -1 until LpSkinPluginAttach registers the slots. The pipeline, free
// list and matrix cache exist only between the first SkinOpen and the last SkinClose, so skins can
// be created and destroyed only in that span.
LpSkinGlobals _lpSkinGlobals = {-1, -1, -1, 0, nullptr, nullptr, nullptr};
// Read once, when the first SkinOpen builds the free list. A later change takes effect at the next
// first open.
LwInt32 _lpSkinFreeListBlockSize = 20;

namespace {

constexpr LwUInt32 kSkinHint = 0x30116;
constexpr LwUInt32 kDataHint = 0x230116;
constexpr LwUInt32 kCacheHint = 0x40116;
LwFreeList s_skinFreeList;

// Adds the registered byte offset to the atomic's address, so it is valid only after a successful
// attach. The const is cast away so that one helper serves both reads and writes.
LpHAnimHierarchy **AtomicSlot(const LpAtomic *pAtomic) {
    return reinterpret_cast<LpHAnimHierarchy **>(const_cast<LwUInt8 *>(reinterpret_cast<const LwUInt8 *>(pAtomic)) +
                                                 _lpSkinGlobals.atomicOffset);
}

void *SkinOpen(void *pInstance, LwInt32 iOffset, LwInt32) {
    _lpSkinGlobals.engineOffset = iOffset;
    // Later opens only raise the count and share what the first one made.
    if (_lpSkinGlobals.openCount++ > 0) {
        return pInstance;
    }
    _lpSkinGlobals.freeList = LwFreeListCreateAndPreallocateSpace(sizeof(LpSkin), _lpSkinFreeListBlockSize,
                                                                  alignof(LpSkin), 0, &s_skinFreeList, kSkinHint);
    // 16399 is 256 matrices of 64 bytes (16384) plus 15 bytes of slack, from which
    // _lpSkinGetAlignedMatrixCache takes its 16-aligned start.
    _lpSkinGlobals.matrixCache = LwCalloc(1, lpSKINCACHESIZE, kCacheHint);
    // The pipeline is made last, so a failure here never leaves one to undo: only the cache and
    // the free list may exist.
    if (!_lpSkinGlobals.freeList || !_lpSkinGlobals.matrixCache || !_lpSkinPipelinesCreate(1)) {
        LwFree(_lpSkinGlobals.matrixCache);
        _lpSkinGlobals.matrixCache = nullptr;
        if (_lpSkinGlobals.freeList) {
            LwFreeListDestroy(_lpSkinGlobals.freeList);
            _lpSkinGlobals.freeList = nullptr;
        }
        // Takes the count back to 0, so the next open starts afresh instead of sharing resources
        // that were never made.
        --_lpSkinGlobals.openCount;
        return nullptr;
    }
    return pInstance;
}

void *SkinClose(void *pInstance, LwInt32, LwInt32) {
    // A close without an open changes nothing. With two opens, the first close takes the count
    // from 2 to 1 and returns here, and the second tears everything down.
    if (_lpSkinGlobals.openCount <= 0 || --_lpSkinGlobals.openCount > 0) {
        return pInstance;
    }
    _lpSkinPipelinesDestroy();
    if (_lpSkinGlobals.freeList) {
        // LpSkinDestroy gives its entry back to this list, so skins must be destroyed before the
        // last close.
        LwFreeListDestroy(_lpSkinGlobals.freeList);
        _lpSkinGlobals.freeList = nullptr;
    }
    LwFree(_lpSkinGlobals.matrixCache);
    _lpSkinGlobals.matrixCache = nullptr;
    return pInstance;
}

void *GeometryConstructor(void *pGeometry, LwInt32, LwInt32) {
    *_lpSkinGeometrySlot(static_cast<LpGeometry *>(pGeometry)) = nullptr;
    return pGeometry;
}

// The geometry owns the skin in its slot and destroys it here. A skin must therefore sit in one
// geometry only, or two destructors would free it.
void *GeometryDestructor(void *pGeometry, LwInt32, LwInt32) {
    LpSkin **ppSkin = _lpSkinGeometrySlot(static_cast<LpGeometry *>(pGeometry));
    if (*ppSkin) {
        LpSkinDestroy(*ppSkin);
        *ppSkin = nullptr;
    }
    return pGeometry;
}

// A copied geometry starts without skin: the source keeps the only one.
void *GeometryCopy(void *pDst, const void *, LwInt32, LwInt32) {
    *_lpSkinGeometrySlot(static_cast<LpGeometry *>(pDst)) = nullptr;
    return pDst;
}

void *AtomicConstructor(void *pAtomic, LwInt32, LwInt32) {
    *AtomicSlot(static_cast<LpAtomic *>(pAtomic)) = nullptr;
    return pAtomic;
}

// Both atomics then point at the same hierarchy. Neither owns it, which is why clearing the slot
// is enough when an atomic is destroyed.
void *AtomicCopy(void *pDst, const void *pSrc, LwInt32, LwInt32) {
    *AtomicSlot(static_cast<LpAtomic *>(pDst)) = *AtomicSlot(static_cast<const LpAtomic *>(pSrc));
    return pDst;
}

// The legacy chunk is read only: an atomic writes none.
LwStream *AtomicWrite(LwStream *pStream, LwInt32, const void *, LwInt32, LwInt32) { return pStream; }
LwInt32 AtomicSize(const void *, LwInt32, LwInt32) { return 0; }

// Runs from both stream callbacks below. An atomic without a geometry, or whose geometry has no
// skin, keeps the pipeline it has; the result is 1 either way.
LwBool GiveSkinnedAtomicThePipeline(void *pAtomic) {
    auto *pAt = static_cast<LpAtomic *>(pAtomic);
    if (pAt->geometry && LpSkinGeometryGetSkin(pAt->geometry)) {
        _lpSkinPipelinesAttach(pAt);
    }
    return 1;
}

// Whatever type the rights ask for, there is one skin pipeline.
LwBool AtomicAlways(void *pAtomic, LwInt32, LwInt32) { return GiveSkinnedAtomicThePipeline(pAtomic); }
LwBool AtomicRights(void *pAtomic, LwInt32, LwInt32, LwUInt32) { return GiveSkinnedAtomicThePipeline(pAtomic); }

}  // namespace

// ---- Plug-in ------------------------------------------------------------------------

LwBool LpSkinPluginAttach() {
    if (LwEngineRegisterPlugin(0, lwID_SKINPLUGIN, SkinOpen, SkinClose) < 0) {
        return 0;
    }
    // The slot is one pointer wide. AtomicConstructor is passed as destructor too, since both only
    // set the slot to null.
    _lpSkinGlobals.atomicOffset = LpAtomicRegisterPlugin(LwInt32(sizeof(LpHAnimHierarchy *)), lwID_SKINPLUGIN,
                                                         AtomicConstructor, AtomicConstructor, AtomicCopy);
    if (_lpSkinGlobals.atomicOffset < 0 ||
        LpAtomicRegisterPluginStream(lwID_SKINPLUGIN, _lpSkinAtomicRead, AtomicWrite, AtomicSize) < 0 ||
        LpAtomicSetStreamAlwaysCallBack(lwID_SKINPLUGIN, AtomicAlways) < 0 ||
        LpAtomicSetStreamRightsCallBack(lwID_SKINPLUGIN, AtomicRights) < 0) {
        return 0;
    }
    _lpSkinGlobals.geometryOffset = LpGeometryRegisterPlugin(LwInt32(sizeof(LpSkin *)), lwID_SKINPLUGIN,
                                                             GeometryConstructor, GeometryDestructor, GeometryCopy);
    return _lpSkinGlobals.geometryOffset >= 0 &&
           LpGeometryRegisterPluginStream(lwID_SKINPLUGIN, _lpSkinGeometryRead, _lpSkinGeometryWrite,
                                          _lpSkinGeometrySize) >= 0;
}

void LpSkinSetFreeListCreateParams(LwInt32 iBlockSize) { _lpSkinFreeListBlockSize = iBlockSize; }

// The result is the address of the slot, not the skin, so callers can also store through it. It
// needs the offset set by LpSkinPluginAttach.
LpSkin **_lpSkinGeometrySlot(const LpGeometry *pGeometry) {
    return reinterpret_cast<LpSkin **>(const_cast<LwUInt8 *>(reinterpret_cast<const LwUInt8 *>(pGeometry)) +
                                       _lpSkinGlobals.geometryOffset);
}

// ---- Skins ------------------------------------------------------------------------------

// By bit pattern, as the files were made: -0.0 counts as a weight.
bool _lpSkinWeightIsSet(const LwMatrixWeights &w, LwUInt32 k) {
    const LwReal a[4] = {w.w0, w.w1, w.w2, w.w3};
    LwUInt32 u;
    // Copies the bits instead of comparing floats, because -0.0 == 0.0 holds as a float comparison
    // while the bit patterns differ.
    std::memcpy(&u, &a[k], 4);
    return u != 0;
}

// Positional: a vertex raises the maximum only while its weight at the
// current maximum is set, so (0.5, 0, 0.5, 0) gives 1.
LwUInt32 _lpSkinFindMaxWeights(LwUInt32 uVertices, const LwMatrixWeights *pWeights) {
    // Weight 0 is not tested, so the result is at least 1, also for null weights or no vertices.
    LwUInt32 uMax = 1;
    for (LwUInt32 v = 0; pWeights && v < uVertices && uMax < lpSKINMAXWEIGHTS; ++v) {
        // The maximum carries over between vertices, so their order matters: (0.6, 0.4, 0, 0)
        // gives 2 and a following (0.5, 0, 0.5, 0) raises it to 3, while the reverse order ends at
        // 2.
        while (uMax < lpSKINMAXWEIGHTS && _lpSkinWeightIsSet(pWeights[v], uMax)) {
            ++uMax;
        }
    }
    return uMax;
}

// Lists each weighted bone once, in order of first use. The index word 0x0503 with weights (0.6,
// 0.4, 0, 0) yields bone 3, then bone 5. Indices are bytes, so neither aSeen nor a 256-entry pUsed
// can overflow.
LwUInt32 _lpSkinFindUsedBones(LwUInt32 uVertices, LwUInt32 uMaxWeights, const LwMatrixWeights *pWeights,
                              const LwUInt32 *pIndices, LwUInt8 *pUsed) {
    bool aSeen[lpSKINMAXBONES] = {};
    LwUInt32 uCount = 0;
    for (LwUInt32 v = 0; pWeights && pIndices && v < uVertices; ++v) {
        for (LwUInt32 k = 0; k < uMaxWeights && k < lpSKINMAXWEIGHTS; ++k) {
            // The index byte beside an unset weight may hold anything, so it must not count as a
            // use.
            if (!_lpSkinWeightIsSet(pWeights[v], k)) {
                continue;
            }
            const LwUInt8 uBone = LwUInt8(pIndices[v] >> (8 * k));
            if (!aSeen[uBone]) {
                aSeen[uBone] = true;
                pUsed[uCount++] = uBone;
            }
        }
    }
    return uCount;
}

// A used-bone count or maximum of 0 asks for it to be computed, which needs the arrays. The stream
// readers pass null arrays and their own counts to get zeroed room, which they fill afterwards.
LpSkin *_lpSkinCreate(LwUInt32 uVertices, LwUInt32 uBones, LwUInt32 uUsedBones, LwUInt32 uMaxWeights,
                      const LwMatrixWeights *pWeights, const LwUInt32 *pIndices, const LwMatrix *pMatrices) {
    auto *pSkin = static_cast<LpSkin *>(LwFreeListAlloc(_lpSkinGlobals.freeList, kSkinHint));
    if (!pSkin) {
        _lwErrorRecord(E_LW_NOMEM, LwInt32(sizeof(LpSkin)));
        return nullptr;
    }
    // Leaves boneRemap null and splitMeshCount 0, so the skin starts unsplit and LpSkinDestroy
    // finds no stray split pointer.
    std::memset(pSkin, 0, sizeof *pSkin);
    if (uMaxWeights == 0 && pWeights) {
        uMaxWeights = _lpSkinFindMaxWeights(uVertices, pWeights);
    }
    LwUInt8 aUsed[lpSKINMAXBONES];
    const bool bComputeUsed = uUsedBones == 0 && pWeights && pIndices;
    if (bComputeUsed) {
        // Collected on the stack first, because the count must be known before the data block can
        // be sized.
        uUsedBones = _lpSkinFindUsedBones(uVertices, uMaxWeights, pWeights, pIndices, aUsed);
    }
    // Per bone a 64-byte matrix, per vertex 4 bytes of indices and 16 of weights, a byte per used
    // bone and 15 for alignment. Ten vertices with 3 bones, all used, take 192 + 200 + 3 + 15 =
    // 410 bytes.
    const size_t uBytes = 64 * size_t(uBones) + 20 * size_t(uVertices) + uUsedBones + 15;
    void *pBlock = LwCalloc(1, uBytes, kDataHint);
    if (!pBlock) {
        _lwErrorRecord(E_LW_NOMEM, LwInt32(uBytes));
        LwFreeListFree(_lpSkinGlobals.freeList, pSkin);
        return nullptr;
    }
    pSkin->dataBlock = pBlock;
    pSkin->boneCount = uBones;
    pSkin->usedBoneCount = uUsedBones;
    pSkin->maxWeights = uMaxWeights;
    pSkin->usedBones = static_cast<LwUInt8 *>(pBlock);
    const uintptr_t uAfterUsed = reinterpret_cast<uintptr_t>(pBlock) + uUsedBones;
    // Rounds up to the next multiple of 16: a block at 0x1000 with 3 used bones ends its list at
    // 0x1003 and puts the matrices at 0x1010. At most 15 bytes are lost, which the size allows
    // for.
    pSkin->skinToBone = reinterpret_cast<LwMatrix *>((uAfterUsed + 15) & ~uintptr_t(15));
    // The matrices come before the indices and weights, so these stay aligned without padding of
    // their own. The pointer steps by sizeof(LwMatrix), which must agree with the 64 in the block
    // size.
    pSkin->vertexBones = reinterpret_cast<LwUInt32 *>(pSkin->skinToBone + uBones);
    pSkin->vertexWeights = reinterpret_cast<LwMatrixWeights *>(pSkin->vertexBones + uVertices);
    if (bComputeUsed) {
        std::memcpy(pSkin->usedBones, aUsed, uUsedBones);
    }
    if (pMatrices) {
        std::memcpy(pSkin->skinToBone, pMatrices, 64 * size_t(uBones));
    }
    if (pIndices) {
        std::memcpy(pSkin->vertexBones, pIndices, 4 * size_t(uVertices));
    }
    if (pWeights) {
        std::memcpy(pSkin->vertexWeights, pWeights, 16 * size_t(uVertices));
    }
    return pSkin;
}

LpSkin *LpSkinCreate(LwUInt32 uVertices, LwUInt32 uBones, const LwMatrixWeights *pWeights, const LwUInt32 *pIndices,
                     const LwMatrix *pMatrices) {
    return _lpSkinCreate(uVertices, uBones, 0, 0, pWeights, pIndices, pMatrices);
}

// Reads through pSkin, so it must not be null. Any geometry slot still naming the skin is left as
// it is; the caller clears it, as GeometryDestructor does.
LpSkin *LpSkinDestroy(LpSkin *pSkin) {
    _lpSkinSplitDataDestroy(pSkin);
    LwFree(pSkin->dataBlock);
    LwFreeListFree(_lpSkinGlobals.freeList, pSkin);
    return nullptr;
}

LpSkin *LpSkinGeometryGetSkin(const LpGeometry *pGeometry) { return *_lpSkinGeometrySlot(pGeometry); }

// Overwrites the slot without destroying the skin already there, so a caller replacing one must
// deal with the old skin first.
LpGeometry *LpSkinGeometrySetSkin(LpGeometry *pGeometry, LpSkin *pSkin) {
    *_lpSkinGeometrySlot(pGeometry) = pSkin;
    return pGeometry;
}

LpAtomic *LpSkinAtomicSetHAnimHierarchy(LpAtomic *pAtomic, LpHAnimHierarchy *pHierarchy) {
    *AtomicSlot(pAtomic) = pHierarchy;
    return pAtomic;
}

LpHAnimHierarchy *LpSkinAtomicGetHAnimHierarchy(const LpAtomic *pAtomic) { return *AtomicSlot(pAtomic); }

LwUInt32 LpSkinGetNumBones(const LpSkin *pSkin) { return pSkin->boneCount; }
const LwMatrixWeights *LpSkinGetVertexBoneWeights(const LpSkin *pSkin) { return pSkin->vertexWeights; }
LwUInt32 LpSkinGetVertexBoneNumWeights(const LpSkin *pSkin) { return pSkin->maxWeights; }
const LwUInt32 *LpSkinGetVertexBoneIndices(const LpSkin *pSkin) { return pSkin->vertexBones; }
const LwMatrix *LpSkinGetSkinToBoneMatrices(const LpSkin *pSkin) { return pSkin->skinToBone; }
LwBool LpSkinIsSplit(const LpSkin *pSkin) { return pSkin->splitMeshCount != 0; }
// This and the next two return null while the skin is not split.
LwUInt8 *_lpSkinGetMeshBoneRemapIndices(const LpSkin *pSkin) { return pSkin->boneRemap; }
LpSkinBoneRLE *_lpSkinGetMeshBoneRLECount(const LpSkin *pSkin) { return pSkin->meshRleCount; }
LpSkinBoneRLE *_lpSkinGetMeshBoneRLE(const LpSkin *pSkin) { return pSkin->meshRle; }

void *_lpSkinGetAlignedMatrixCache() {
    // A cache at 0x2008 gives 0x2010, with all 256 matrices still inside the block. Without a
    // cache the sum rounds down to null.
    return reinterpret_cast<void *>((reinterpret_cast<uintptr_t>(_lpSkinGlobals.matrixCache) + 15) & ~uintptr_t(15));
}

// ---- Split data ----------------------------------------------------------------------------

LpSkin *_lpSkinSplitDataCreate(LpSkin *pSkin, LwUInt32 uBoneLimit, LwUInt32 uBones, LwUInt32 uMeshes, LwUInt32 uRuns) {
    // Since the old split data is gone before the allocation, a failure leaves the skin unsplit,
    // not as it was.
    _lpSkinSplitDataDestroy(pSkin);
    const size_t uBytes = size_t(uBones) + 2 * size_t(uMeshes) + 2 * size_t(uRuns);
    // Asks for at least one byte, so that null can only mean a failed allocation. The contents
    // start as zeros for the caller to fill.
    auto *pBlock = static_cast<LwUInt8 *>(LwCalloc(1, uBytes ? uBytes : 1, kSkinHint));
    if (!pBlock) {
        _lwErrorRecord(E_LW_NOMEM, LwInt32(uBytes));
        return nullptr;
    }
    pSkin->boneLimit = uBoneLimit;
    pSkin->splitMeshCount = uMeshes;
    pSkin->rleCount = uRuns;
    pSkin->boneRemap = pBlock;
    // May fall on an odd address when the bone count is odd. That is allowed, as LpSkinBoneRLE is
    // made of single bytes.
    pSkin->meshRleCount = reinterpret_cast<LpSkinBoneRLE *>(pBlock + uBones);
    pSkin->meshRle = pSkin->meshRleCount + uMeshes;
    return pSkin;
}

// Puts every split field back to its unsplit state, so it can run again on the same skin and
// before new split data is made.
LwBool _lpSkinSplitDataDestroy(LpSkin *pSkin) {
    LwFree(pSkin->boneRemap);
    pSkin->boneRemap = nullptr;
    pSkin->meshRleCount = nullptr;
    pSkin->meshRle = nullptr;
    pSkin->boneLimit = 0;
    pSkin->splitMeshCount = 0;
    pSkin->rleCount = 0;
    return 1;
}

// ---- Empty device hooks ---------------------------------------------------------------------

LwBool _lpSkinInitialize() { return 1; }
LwBool _lpSkinDeinitialize() { return 1; }
// Handing back the argument tells a caller that tests for null that all went well; the write hook
// below does the same.
LpGeometry *_lpSkinGeometryNativeRead(LwStream *, LpGeometry *pGeometry) { return pGeometry; }
LwStream *_lpSkinGeometryNativeWrite(LwStream *pStream, const LpGeometry *) { return pStream; }
LwInt32 _lpSkinGeometryNativeSize(const LpGeometry *) { return 0; }
