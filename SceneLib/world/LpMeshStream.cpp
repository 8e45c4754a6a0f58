// The mesh extension chunk (0x50E): flags, mesh count and total index count,
// then per mesh its index count, its material's index in the owner's list
// and, for a non-native world or geometry, its indices widened to 32 bits.
// The reader refuses counts and indices that do not fit what it was given.

#include <bit>
#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpMaterial.h"
#include "SceneLib/world/LpMesh.h"

namespace {

constexpr LwUInt32 kConvert = 256;

bool IndicesPresent(const void *pOwner) {
    const auto *pHead = static_cast<const LpMeshOwnerHead *>(pOwner);
    return (pHead->object.objectType == lpMESHOWNERWORLD || pHead->object.objectType == lpMESHOWNERGEOMETRY) &&
           !(pHead->flags & lpMESHOWNERNATIVE);
}

// The highest entry holding the material, 0 when none does.
LwInt32 MaterialIndex(const LpMaterialList *pList, const LpMaterial *pMaterial) {
    const LwInt32 i = _lpMaterialListFindMaterialIndex(pList, pMaterial);
    return i < 0 ? 0 : i;
}

// A word of a block already in host order.
LwUInt32 NativeWord(const LwUInt8 *p) {
    LwUInt32 u;
    std::memcpy(&u, p, 4);
    return u;
}

}  // namespace

LwInt32 _lpMeshSize(const LpMeshHeader *pHeader, const void *pOwner) {
    LwUInt32 uSize = 12 + 8 * LwUInt32(pHeader->meshCount);
    if (IndicesPresent(pOwner)) {
        uSize += 4 * pHeader->totalIndexCount;
    }
    return LwInt32(uSize);
}

LwStream *_lpMeshWrite(const LpMeshHeader *pHeader, const void *pOwner, LwStream *pStream,
                       const LpMaterialList *pMaterialList) {
    const LwInt32 aHead[3] = {LwInt32(pHeader->flags), LwInt32(pHeader->meshCount), LwInt32(pHeader->totalIndexCount)};
    if (!LwStreamWriteInt32(pStream, aHead, sizeof aHead)) {
        return nullptr;
    }
    const bool bIndices = IndicesPresent(pOwner);
    const LpMesh *pMeshes = LpMeshHeaderMeshes(const_cast<LpMeshHeader *>(pHeader));
    for (LwUInt32 m = 0; m < pHeader->meshCount; ++m) {
        const LpMesh &mesh = pMeshes[m];
        const LwInt32 aMesh[2] = {LwInt32(mesh.indexCount), MaterialIndex(pMaterialList, mesh.material)};
        if (!LwStreamWriteInt32(pStream, aMesh, sizeof aMesh)) {
            return nullptr;
        }
        for (LwUInt32 uDone = 0; bIndices && uDone < mesh.indexCount;) {
            LwInt32 aBuffer[kConvert];
            const LwUInt32 uBatch = mesh.indexCount - uDone < kConvert ? mesh.indexCount - uDone : kConvert;
            for (LwUInt32 i = 0; i < uBatch; ++i) {
                aBuffer[i] = mesh.indices[uDone + i];
            }
            if (!LwStreamWriteInt32(pStream, aBuffer, 4 * uBatch)) {
                return nullptr;  // every write is checked
            }
            uDone += uBatch;
        }
    }
    return pStream;
}

LpMeshHeader *_lpMeshRead(LwStream *pStream, const void *pOwner, const LpMaterialList *pMaterialList,
                          LwInt32 iVertexCount) {
    LwInt32 aHead[3];
    if (!LwStreamReadInt32(pStream, aHead, sizeof aHead)) {
        return nullptr;
    }
    const LwUInt32 uFlags = LwUInt32(aHead[0]), uMeshes = LwUInt32(aHead[1]), uTotal = LwUInt32(aHead[2]);
    const bool bIndices = IndicesPresent(pOwner);
    // A count the header cannot hold, or more data than the stream holds, is refused
    // before anything is sized by it: the per-mesh data is taken whole first.
    const uint64_t uData = 8 * uint64_t(uMeshes) + (bIndices ? 4 * uint64_t(uTotal) : 0);
    if (uMeshes > 0xFFFF || uTotal > 0x7FFFFFFF || uData > 0xFFFFFFFFu) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    // The words are parsed where the stream's window holds them; otherwise
    // they are read whole first (the stream may not know its length).
    LwUInt32 uWindow = 0;
    const LwUInt8 *pWindow = _lwStreamWindow(pStream, &uWindow);
    const bool bInWindow = std::endian::native == std::endian::little && pWindow && uData <= uWindow;
    LwUInt8 *pData = nullptr;
    if (!bInWindow) {
        pData = static_cast<LwUInt8 *>(_lwStreamReadAllocated(pStream, LwUInt32(uData), 0x10502));
        if (!pData && uData) {
            return nullptr;
        }
        LwMemNative32(pData, LwUInt32(uData));  // every field is a 32-bit word: converted once
    }
    const size_t uBytes = sizeof(LpMeshHeader) + sizeof(LpMesh) * uMeshes + (bIndices ? 2 * size_t(uTotal) : 0);
    LpMeshHeader *pHeader = _lpMeshHeaderCreate(LwUInt32(uBytes));
    if (!pHeader) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        if (pData) {
            LwFree(pData);
        }
        return nullptr;
    }
    *pHeader = LpMeshHeader{uFlags, LwUInt16(uMeshes), _lpMeshGetNextSerialNumber(), uTotal, 0};
    LpMesh *pMeshes = LpMeshHeaderMeshes(pHeader);
    LwUInt16 *pIndex = reinterpret_cast<LwUInt16 *>(pMeshes + uMeshes);
    const LwUInt8 *pAt = bInWindow ? pWindow : pData;
    uint64_t uSeen = 0;
    bool bOk = true;
    for (LwUInt32 m = 0; bOk && m < uMeshes; ++m) {
        const LwUInt32 uCount = NativeWord(pAt);
        const LwInt32 iMaterial = LwInt32(NativeWord(pAt + 4));
        pAt += 8;
        uSeen += uCount;
        if (uSeen > uTotal || iMaterial < 0 || iMaterial >= pMaterialList->count) {
            bOk = false;
            break;
        }
        pMeshes[m] = LpMesh{pIndex, uCount, pMaterialList->materials[iMaterial]};
        if (bIndices) {
            LwUInt32 uLargest = 0;
            for (LwUInt32 i = 0; i < uCount; ++i) {
                const LwUInt32 uVertex = NativeWord(pAt + 4 * size_t(i));
                uLargest = uVertex > uLargest ? uVertex : uLargest;
                pIndex[i] = LwUInt16(uVertex);
            }
            pAt += 4 * size_t(uCount);
            pIndex += uCount;
            if (uCount && (uLargest > 0xFFFF || int64_t(uLargest) >= iVertexCount)) {
                bOk = false;
                break;
            }
        }
    }
    if (bOk && bIndices && uSeen != uTotal) {
        bOk = false;  // the index storage would be left partly undefined
    }
    if (pData) {
        LwFree(pData);
    } else if (bOk) {
        _lwStreamConsume(pStream, LwUInt32(uData));
    }
    if (!bOk) {
        _lwErrorRecord(E_LW_READ);
        _lpMeshHeaderDestroy(pHeader);
        return nullptr;
    }
    return pHeader;
}
