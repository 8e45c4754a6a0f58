// The data-block manager: blocks packed into one growing buffer, each its
// recall callback then the caller's data, recalled in order or in reverse;
// the buffer shrinks back to its recent high-water mark every 64 emptyings.
// Blocks are rounded to 8 bytes so every callback slot stays pointer-aligned.

#include <cstdint>
#include <cstring>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwResources.h"

namespace {

// Keeps blocks end to end in one buffer and remembers each by its byte offset, because creating a
// block may move the buffer. For the same reason a data pointer handed out earlier holds only
// until the next creation. The usual cycle is create, recall, empty: recalling leaves the blocks
// in place, and neither emptying nor destroying runs their callbacks.
constexpr LwUInt32 lwDATABLOCKHINT = 0x30411;
constexpr LwUInt32 lwDATABLOCKRESIZEHINT = 0x1030411;
constexpr LwUInt32 lwDATABLOCKOFFSETSGROWTH = 5;
constexpr LwUInt32 lwDATABLOCKEMPTYPERIOD = 64;

LwUInt8 *BlockAt(LwDataBlockMgr *pMgr, LwUInt32 uIndex) { return pMgr->m_pData + pMgr->m_puOffsets[uIndex]; }

void Recall(LwDataBlockMgr *pMgr, LwUInt32 uIndex) {
    LwDataBlockRecall fpRecall;
    LwUInt8 *pBlock = BlockAt(pMgr, uIndex);
    // The callback lies in the buffer as raw bytes, so it is copied out before use; a null one
    // means the block has nothing to recall.
    memcpy(&fpRecall, pBlock, sizeof(fpRecall));
    if (fpRecall) {
        fpRecall(pBlock + sizeof(LwDataBlockRecall));
    }
}

}  // namespace

LwDataBlockMgr *_lwDataBlockMgrCreate() {
    auto *pMgr = static_cast<LwDataBlockMgr *>(LwMalloc(sizeof(LwDataBlockMgr), lwDATABLOCKHINT));
    if (!pMgr) {
        _lwErrorRecord(E_LW_NOMEM, int(sizeof(LwDataBlockMgr)));
        return nullptr;
    }
    memset(pMgr, 0, sizeof(*pMgr));
    return pMgr;
}

LwBool _lwDataBlockMgrDestroy(LwDataBlockMgr *pMgr) {
    if (pMgr->m_pData) {
        LwFree(pMgr->m_pData);
    }
    if (pMgr->m_puOffsets) {
        LwFree(pMgr->m_puOffsets);
    }
    LwFree(pMgr);
    return 1;
}

void *_lwDataBlockMgrCreateBlock(LwDataBlockMgr *pMgr, LwUInt32 uSize, LwDataBlockRecall fpRecall) {
    // With 8-byte pointers, 5 bytes of data take (8 + 5 + 7) & ~7 = 16 bytes. The sum is 64-bit,
    // so a huge uSize cannot wrap past the limit test below.
    uint64_t ullNeed = (sizeof(LwDataBlockRecall) + uint64_t(uSize) + 7) & ~uint64_t(7);
    uint64_t ullWanted = pMgr->m_uUsed + ullNeed;
    if (ullWanted > 0x7FFFFFFF) {
        _lwErrorRecord(E_LW_NOMEM, 0x7FFFFFFF);
        return nullptr;
    }
    if (ullWanted > pMgr->m_uCapacity) {
        void *pData = pMgr->m_pData ? LwRealloc(pMgr->m_pData, size_t(ullWanted), lwDATABLOCKRESIZEHINT)
                                    : LwMalloc(size_t(ullWanted), lwDATABLOCKRESIZEHINT);
        if (!pData) {
            _lwErrorRecord(E_LW_NOMEM, int(ullWanted));
            return nullptr;
        }
        pMgr->m_pData = static_cast<LwUInt8 *>(pData);
        pMgr->m_uCapacity = LwUInt32(ullWanted);
    }
    if (pMgr->m_uNumBlocks == pMgr->m_uOffsetsCapacity) {
        LwUInt32 uCapacity = pMgr->m_uOffsetsCapacity + lwDATABLOCKOFFSETSGROWTH;
        size_t uBytes = sizeof(LwUInt32) * uCapacity;
        void *pOffsets = pMgr->m_puOffsets ? LwRealloc(pMgr->m_puOffsets, uBytes, lwDATABLOCKRESIZEHINT)
                                           : LwMalloc(uBytes, lwDATABLOCKRESIZEHINT);
        // A failure here keeps the data buffer that may just have grown, but m_uUsed and the block
        // count are still unchanged, so the manager stays consistent.
        if (!pOffsets) {
            _lwErrorRecord(E_LW_NOMEM, int(uBytes));
            return nullptr;
        }
        pMgr->m_puOffsets = static_cast<LwUInt32 *>(pOffsets);
        pMgr->m_uOffsetsCapacity = uCapacity;
    }
    LwUInt8 *pBlock = pMgr->m_pData + pMgr->m_uUsed;
    pMgr->m_puOffsets[pMgr->m_uNumBlocks++] = pMgr->m_uUsed;
    memcpy(pBlock, &fpRecall, sizeof(fpRecall));
    pMgr->m_uUsed += LwUInt32(ullNeed);
    return pBlock + sizeof(LwDataBlockRecall);
}

LwDataBlockMgr *_lwDataBlockMgrRecallBlocks(LwDataBlockMgr *pMgr, LwInt32 iOrder) {
    if (iOrder == 1) {
        // The count is read again on each round, so a block added by a callback is recalled in
        // this pass too; the reverse loop starts from the count at entry.
        for (LwUInt32 i = 0; i < pMgr->m_uNumBlocks; ++i) {
            Recall(pMgr, i);
        }
    } else {
        for (LwUInt32 i = pMgr->m_uNumBlocks; i-- > 0;) {
            Recall(pMgr, i);
        }
    }
    return pMgr;
}

LwDataBlockMgr *_lwDataBlockMgrEmptyBlocks(LwDataBlockMgr *pMgr) {
    if (pMgr->m_uUsed > pMgr->m_uHighWater) {
        pMgr->m_uHighWater = pMgr->m_uUsed;
    }
    pMgr->m_uEmptyCount = (pMgr->m_uEmptyCount + 1) % lwDATABLOCKEMPTYPERIOD;
    if (pMgr->m_uEmptyCount == 0) {
        // The half on top avoids resizing for small variations: with a high-water mark of 1000
        // bytes, the buffer is cut only if its capacity exceeds 1500.
        if (pMgr->m_uCapacity > pMgr->m_uHighWater + pMgr->m_uHighWater / 2.0) {
            // Nothing was used for a whole period, so the buffer is freed rather than resized to
            // zero bytes, and the next creation allocates a new one.
            if (pMgr->m_uHighWater == 0) {
                LwFree(pMgr->m_pData);
                pMgr->m_pData = nullptr;
                pMgr->m_uCapacity = 0;
            } else if (void *pData = LwRealloc(pMgr->m_pData, pMgr->m_uHighWater, lwDATABLOCKRESIZEHINT)) {
                // If the resize fails, this is skipped and the old buffer stays with its old
                // capacity.
                pMgr->m_pData = static_cast<LwUInt8 *>(pData);
                pMgr->m_uCapacity = pMgr->m_uHighWater;
            }
        }
        pMgr->m_uHighWater = 0;
    }
    pMgr->m_uUsed = 0;
    pMgr->m_uNumBlocks = 0;
    return pMgr;
}
