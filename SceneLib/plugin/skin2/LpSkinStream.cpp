// The skin's chunks: 0x116 in a geometry's extension (counts word, used
// bones, packed indices, weights, matrices, split data) and the older 0x116
// of an atomic's extension, read only. Both are sized from the owning
// geometry's vertex count; the sizes are checked against the chunk before
// anything is allocated, and every bone index that carries weight must name
// one of the skin's bones.
#include <cstdint>

#include "SceneLib/plugin/skin2/LpSkin.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpGeometry.h"

namespace {

// Records the read error, prints the reason and returns null, so a reader can end with a single
// return. The needed size is 64-bit because counts taken from a file can ask for more than 32 bits
// hold.
LwStream *Refuse(const LwChar *pWhat, int64_t iNeeded, LwInt32 iLength) {
    _lwErrorRecord(E_LW_READ);
    _lwdbsprintf("Skin chunk refused: %s (%lld bytes needed, %d in the chunk)", pWhat, static_cast<long long>(iNeeded),
                 iLength);
    return nullptr;
}

bool IsNative(const LpGeometry *pGeometry) { return (pGeometry->flags & GeometryNative) != 0; }

// The owning geometry's vertex count sizes the skin's per-vertex arrays.
LwUInt32 VertexCount(const LpGeometry *pGeometry) {
    // A negative count is taken as 0, which keeps it from turning into a huge unsigned size.
    return LwUInt32(pGeometry->vertexCount > 0 ? pGeometry->vertexCount : 0);
}

// Every weighted index and every used bone names a bone of the skin.
bool BonesInRange(const LpSkin *pSkin, LwUInt32 uVertices) {
    for (LwUInt32 v = 0; v < uVertices; ++v) {
        for (LwUInt32 k = 0; k < lpSKINMAXWEIGHTS; ++k) {
            // Tests all four weights, whatever maxWeights says. With 4 bones, the index word
            // 0x0503 passes with weights (1, 0, 0, 0) but fails with (0.6, 0.4, 0, 0), because 5
            // names no bone.
            if (_lpSkinWeightIsSet(pSkin->vertexWeights[v], k) && ((pSkin->vertexBones[v] >> (8 * k)) & 0xFF) >= pSkin->boneCount) {
                return false;
            }
        }
    }
    // Covers a list taken from the file. When the list is still to be computed the count is 0
    // here, and its bones will come from the indices just checked.
    for (LwUInt32 i = 0; i < pSkin->usedBoneCount; ++i) {
        if (pSkin->usedBones[i] >= pSkin->boneCount) {
            return false;
        }
    }
    return true;
}

// Both callers have already checked the array sizes against the chunk length, so the 32-bit byte
// counts cannot overflow.
bool ReadIndicesAndWeights(LwStream *pStream, LpSkin *pSkin, LwUInt32 uVertices) {
    return (uVertices == 0 ||
            (LwStreamReadInt32(pStream, reinterpret_cast<LwInt32 *>(pSkin->vertexBones), 4 * uVertices) &&
             LwStreamReadReal(pStream, reinterpret_cast<LwReal *>(pSkin->vertexWeights), 16 * uVertices)));
}

// The chunk without its split part: 3 bones, 3 used, and 10 vertices give 4 + 3 + 200 + 192 = 399
// bytes. The sum is 64-bit so that large counts cannot wrap.
int64_t ChunkBytes(LwUInt32 uBones, LwUInt32 uUsed, LwUInt32 uVertices) {
    return 4 + int64_t(uUsed) + 20 * int64_t(uVertices) + 64 * int64_t(uBones);
}

}  // namespace

// ---- Geometry chunk --------------------------------------------------------------------------

LwStream *_lpSkinGeometryRead(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32, LwInt32) {
    auto *pGeometry = static_cast<LpGeometry *>(pObject);
    // A native geometry has its chunk left unread here, and the write and size functions likewise
    // give it no bytes.
    if (IsNative(pGeometry)) {
        return pStream;
    }
    LwInt32 iWord = 0;
    if (iLength < 4 || !LwStreamReadInt32(pStream, &iWord, 4)) {
        return Refuse("no counts", 4, iLength);
    }
    // One byte per count, lowest first: 0x00020303 means 3 bones, 3 used bones and at most 2
    // weights. The top byte is ignored.
    const LwUInt32 uBones = LwUInt32(iWord) & 0xFF, uUsed = (LwUInt32(iWord) >> 8) & 0xFF;
    const LwUInt32 uMaxWeights = (LwUInt32(iWord) >> 16) & 0xFF;
    const LwUInt32 uVertices = VertexCount(pGeometry);
    // The extra 12 bytes are the three split counts, which are required even for a skin that is
    // not split.
    const int64_t iNeeded = ChunkBytes(uBones, uUsed, uVertices) + 12;
    if (uMaxWeights > lpSKINMAXWEIGHTS) {
        return Refuse("more than four weights", iNeeded, iLength);
    }
    if (iNeeded > iLength) {
        return Refuse("arrays beyond the chunk", iNeeded, iLength);
    }
    // Setting another skin would overwrite the geometry's only pointer to the first one.
    if (LpSkinGeometryGetSkin(pGeometry)) {
        return Refuse("a second skin", iNeeded, iLength);
    }
    // A used-bone count of 0 is computed once the arrays are in: room for
    // every bone, since each weighted index must name one.
    LpSkin *pSkin = _lpSkinCreate(uVertices, uBones, uUsed ? uUsed : uBones, uMaxWeights, nullptr, nullptr, nullptr);
    if (!pSkin) {
        return nullptr;
    }
    // Creation stored the room reserved, not the file's count. With a count of 0, the next read
    // then takes no used-bone bytes.
    pSkin->usedBoneCount = uUsed;
    // The chunk holds used bones, indices, weights, then matrices, while the data block has the
    // matrices second, so each array is read on its own.
    bool bOk = LwStreamRead(pStream, pSkin->usedBones, uUsed) == uUsed &&
               ReadIndicesAndWeights(pStream, pSkin, uVertices) &&
               (uBones == 0 || LwStreamReadReal(pStream, &pSkin->skinToBone[0].right.x, 64 * uBones));
    // Must come before the used bones are computed: once each weighted index is below uBones, the
    // list cannot outgrow the uBones bytes reserved for it.
    if (bOk && !BonesInRange(pSkin, uVertices)) {
        LpSkinDestroy(pSkin);
        return Refuse("a weighted bone index beyond the bones", iNeeded, iLength);
    }
    if (bOk) {
        // A maximum of 0 is worked out from the weights, and before the used bones, whose search
        // depends on it.
        if (uMaxWeights == 0) {
            pSkin->maxWeights = _lpSkinFindMaxWeights(uVertices, pSkin->vertexWeights);
        }
        if (uUsed == 0) {
            pSkin->usedBoneCount = _lpSkinFindUsedBones(uVertices, pSkin->maxWeights, pSkin->vertexWeights,
                                                        pSkin->vertexBones, pSkin->usedBones);
        }
        // Passes on what the arrays left: a 426-byte chunk with iNeeded at 411 leaves 426 - 399 =
        // 27 bytes, the 12 of counts and 15 of split data.
        bOk = _lpSkinSplitDataStreamRead(pStream, pSkin, iLength - LwInt32(iNeeded - 12)) != nullptr;
    }
    if (!bOk) {
        LpSkinDestroy(pSkin);
        return nullptr;
    }
    // Attached only once everything has been read, so a failed read leaves the geometry without a
    // skin.
    LpSkinGeometrySetSkin(pGeometry, pSkin);
    return pStream;
}

LwStream *_lpSkinGeometryWrite(LwStream *pStream, LwInt32, const void *pObject, LwInt32, LwInt32) {
    const auto *pGeometry = static_cast<const LpGeometry *>(pObject);
    const LpSkin *pSkin = LpSkinGeometryGetSkin(pGeometry);
    if (!pSkin || IsNative(pGeometry)) {
        return pStream;
    }
    // The counts word has a byte for each count: a larger one would store another skin.
    if (pSkin->boneCount > 0xFF || pSkin->usedBoneCount > 0xFF || pSkin->maxWeights > 0xFF) {
        _lwErrorRecord(E_LW_WRITE);
        return nullptr;
    }
    // The skin does not store its vertex count, so its arrays must have been made for as many
    // vertices as the geometry has now.
    const LwUInt32 uVertices = VertexCount(pGeometry);
    const LwInt32 iWord = LwInt32(pSkin->boneCount | pSkin->usedBoneCount << 8 | pSkin->maxWeights << 16);
    if (!LwStreamWriteInt32(pStream, &iWord, 4) ||
        (pSkin->usedBoneCount && !LwStreamWrite(pStream, pSkin->usedBones, pSkin->usedBoneCount))) {
        return nullptr;
    }
    if (uVertices && (!LwStreamWriteInt32(pStream, reinterpret_cast<const LwInt32 *>(pSkin->vertexBones),
                                          4 * uVertices) ||
                      !LwStreamWriteReal(pStream, reinterpret_cast<const LwReal *>(pSkin->vertexWeights),
                                         16 * uVertices))) {
        return nullptr;
    }
    if (pSkin->boneCount && !LwStreamWriteReal(pStream, &pSkin->skinToBone[0].right.x, 64 * pSkin->boneCount)) {
        return nullptr;
    }
    return _lpSkinSplitDataStreamWrite(pStream, pSkin);
}

// Must equal what _lpSkinGeometryWrite puts out, including the 12 bytes of split counts written
// for an unsplit skin.
LwInt32 _lpSkinGeometrySize(const void *pObject, LwInt32, LwInt32) {
    const auto *pGeometry = static_cast<const LpGeometry *>(pObject);
    const LpSkin *pSkin = LpSkinGeometryGetSkin(pGeometry);
    if (!pSkin || IsNative(pGeometry)) {
        return 0;
    }
    const LwUInt32 uVertices = VertexCount(pGeometry);
    return LwInt32(ChunkBytes(pSkin->boneCount, pSkin->usedBoneCount, uVertices)) + _lpSkinSplitDataStreamGetSize(pSkin);
}

// ---- Split data ----------------------------------------------------------------------------------

LwStream *_lpSkinSplitDataStreamRead(LwStream *pStream, LpSkin *pSkin, LwInt32 iLength) {
    LwInt32 aCounts[3];
    if (iLength < 12 || !LwStreamReadInt32(pStream, aCounts, sizeof aCounts)) {
        return Refuse("no split counts", 12, iLength);
    }
    const LwInt32 iMeshes = aCounts[1], iRuns = aCounts[2];
    // No meshes means no split data: the other two counts are dropped and the skin stays unsplit.
    if (iMeshes <= 0) {
        return pStream;
    }
    // A remap byte per bone and two bytes per mesh and per run: 3 bones, 2 meshes and 4 runs take
    // 3 + 4 + 8 = 15.
    const int64_t iBytes = int64_t(pSkin->boneCount) + 2 * int64_t(iMeshes) + 2 * int64_t(iRuns);
    if (iRuns < 0 || iBytes > iLength - 12) {
        return Refuse("split data beyond the chunk", iBytes + 12, iLength);
    }
    if (!_lpSkinSplitDataCreate(pSkin, LwUInt32(aCounts[0]), pSkin->boneCount, LwUInt32(iMeshes), LwUInt32(iRuns))) {
        return nullptr;
    }
    // One read fills all three arrays, as they lie back to back in the split block in file order
    // and consist of single bytes.
    if (LwStreamRead(pStream, pSkin->boneRemap, LwUInt32(iBytes)) != LwUInt32(iBytes)) {
        _lpSkinSplitDataDestroy(pSkin);
        return nullptr;
    }
    // A mesh's runs lie among the runs, a run's bones among the bones.
    for (LwInt32 m = 0; m < iMeshes; ++m) {
        // The bytes are added as ints, so the sum cannot wrap at 256. With 4 runs, start 2 and
        // length 3 give 5 and are refused.
        if (pSkin->meshRleCount[m].startIndex + pSkin->meshRleCount[m].length > iRuns) {
            _lpSkinSplitDataDestroy(pSkin);
            return Refuse("a mesh's runs beyond the runs", iBytes + 12, iLength);
        }
    }
    for (LwInt32 r = 0; r < iRuns; ++r) {
        if (LwUInt32(pSkin->meshRle[r].startIndex + pSkin->meshRle[r].length) > pSkin->boneCount) {
            _lpSkinSplitDataDestroy(pSkin);
            return Refuse("a run beyond the bones", iBytes + 12, iLength);
        }
    }
    return pStream;
}

LwStream *_lpSkinSplitDataStreamWrite(LwStream *pStream, const LpSkin *pSkin) {
    const LwInt32 aCounts[3] = {LwInt32(pSkin->boneLimit), LwInt32(pSkin->splitMeshCount), LwInt32(pSkin->rleCount)};
    if (!LwStreamWriteInt32(pStream, aCounts, sizeof aCounts)) {
        return nullptr;
    }
    // The size less the counts is 0 for an unsplit skin, so nothing follows them. Otherwise the
    // block goes out whole, which needs it to have been made with the skin's own boneCount.
    const LwInt32 iBytes = _lpSkinSplitDataStreamGetSize(pSkin) - 12;
    if (iBytes > 0 && !LwStreamWrite(pStream, pSkin->boneRemap, LwUInt32(iBytes))) {
        return nullptr;
    }
    return pStream;
}

LwInt32 _lpSkinSplitDataStreamGetSize(const LpSkin *pSkin) {
    if (pSkin->splitMeshCount == 0) {
        return 12;
    }
    return 12 + LwInt32(pSkin->boneCount + 2 * pSkin->splitMeshCount + 2 * pSkin->rleCount);
}

// ---- Legacy atomic chunk -----------------------------------------------------------------------------

// Older files kept the skin on the atomic: bone count, a skipped word, the
// indices and weights, then per bone 12 skipped bytes and its matrix. The
// skin goes to the geometry, whose vertex count sizes it; without a
// geometry, or with a skin already there, the chunk is skipped.
LwStream *_lpSkinAtomicRead(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32, LwInt32) {
    LpGeometry *pGeometry = static_cast<LpAtomic *>(pObject)->geometry;
    if (!pGeometry || LpSkinGeometryGetSkin(pGeometry)) {
        return pStream;
    }
    LwInt32 aHead[2];
    if (iLength < 8 || !LwStreamReadInt32(pStream, aHead, sizeof aHead)) {
        return Refuse("no bone count", 8, iLength);
    }
    // A full word here, not a byte. A negative count becomes a huge unsigned one, which the 64-bit
    // size check below refuses.
    const LwUInt32 uBones = LwUInt32(aHead[0]);
    const LwUInt32 uVertices = VertexCount(pGeometry);
    // Each bone takes 76 bytes, 12 skipped and 64 of matrix: 10 vertices and 3 bones need 8 + 200
    // + 228 = 436.
    const int64_t iNeeded = 8 + 20 * int64_t(uVertices) + 76 * int64_t(uBones);
    if (iNeeded > iLength) {
        return Refuse("arrays beyond the chunk", iNeeded, iLength);
    }
    // Passing uBones as the used count only reserves room, since this chunk has no used-bone list.
    // The count then goes to 0 until the list is computed below.
    LpSkin *pSkin = _lpSkinCreate(uVertices, uBones, uBones, lpSKINMAXWEIGHTS, nullptr, nullptr, nullptr);
    if (!pSkin) {
        return nullptr;
    }
    pSkin->usedBoneCount = 0;
    bool bOk = ReadIndicesAndWeights(pStream, pSkin, uVertices);
    for (LwUInt32 b = 0; bOk && b < uBones; ++b) {
        bOk = LwStreamSkip(pStream, 12) && LwStreamReadReal(pStream, &pSkin->skinToBone[b].right.x, 64);
    }
    if (bOk && !BonesInRange(pSkin, uVertices)) {
        LpSkinDestroy(pSkin);
        return Refuse("a weighted bone index beyond the bones", iNeeded, iLength);
    }
    if (!bOk) {
        LpSkinDestroy(pSkin);
        return nullptr;
    }
    // Replaces the provisional 4 with the maximum found in the weights, which the used-bone search
    // on the next lines takes as its limit.
    pSkin->maxWeights = _lpSkinFindMaxWeights(uVertices, pSkin->vertexWeights);
    pSkin->usedBoneCount =
        _lpSkinFindUsedBones(uVertices, pSkin->maxWeights, pSkin->vertexWeights, pSkin->vertexBones, pSkin->usedBones);
    LpSkinGeometrySetSkin(pGeometry, pSkin);
    return pStream;
}
