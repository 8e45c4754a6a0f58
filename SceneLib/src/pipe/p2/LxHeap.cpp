// The pipeline heap: blocks from the host allocator, each recorded in the
// heap's list so that a reset or destroy frees whatever is still out. A block
// the heap did not hand out is never freed by it.

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/pipe/p2/LxPipelineLocal.h"

LxHeap *_lxHeapGlobal = nullptr;
LwUInt32 _lxHeapInitialSize = 4096;

namespace {

// Yields the address of the link that leads to the record, either the heap's head or the next
// field of the record before it, so LxHeapFree can unlink with one store and no special case for
// the head. The walk is linear, and nullptr means the block is not in this heap's list.
LxHeapBlockRecord **FindRecord(LxHeap *pHeap, const void *pBlock) {
    for (LxHeapBlockRecord **pp = &pHeap->head; *pp; pp = &(*pp)->next) {
        if ((*pp)->block == pBlock) {
            return pp;
        }
    }
    return nullptr;
}

}  // namespace

LxHeap *LxHeapCreate(LwUInt32 uInitialSize) {
    auto *pHeap = static_cast<LxHeap *>(LwMalloc(sizeof(LxHeap), lxHINT_PIPELINE));
    if (!pHeap) {
        _lwErrorRecord(E_LW_NOMEM, int(sizeof(LxHeap)));
        return nullptr;
    }
    *pHeap = LxHeap{};
    pHeap->initialSize = uInitialSize;
    // Records come from a free list of the heap's own, apart from the blocks they describe.
    pHeap->recordFreeList = _lwFreeListCreate(sizeof(LxHeapBlockRecord), 100, alignof(LxHeapBlockRecord), lxHINT_PIPELINE, __FILE__, __LINE__);
    if (!pHeap->recordFreeList) {
        LwFree(pHeap);
        _lwErrorRecord(E_LW_NOMEM, int(sizeof(LxHeapBlockRecord)));
        return nullptr;
    }
    return pHeap;
}

void _lxHeapReset(LxHeap *pHeap) {
    // The head moves on before the record is freed, because next is read out of that record.
    while (LxHeapBlockRecord *pRecord = pHeap->head) {
        pHeap->head = pRecord->next;
        LwFree(pRecord->block);
        LwFreeListFree(pHeap->recordFreeList, pRecord);
    }
    pHeap->blocksOut = pHeap->recordsOut = 0;
    pHeap->dirty = 0;
}

void LxHeapDestroy(LxHeap *pHeap) {
    if (!pHeap) {
        _lwErrorRecord(E_LW_NULLP);
        return;
    }
    // dirty is cleared by a reset but not by LxHeapFree, so the reset may run over an empty list,
    // which does no harm.
    if (pHeap->dirty || pHeap->head) {
        _lxHeapReset(pHeap);
    }
    // The reset gives records back to this free list, so it must come first. The heap goes last
    // because it holds the list's pointer.
    LwFreeListDestroy(pHeap->recordFreeList);
    LwFree(pHeap);
}

void *LxHeapAlloc(LxHeap *pHeap, LwUInt32 uSize) {
    if (!pHeap) {
        _lwErrorRecord(E_LW_NULLP);
        return nullptr;
    }
    // The record is obtained before the block, so a block is not handed out without one. If the
    // block fails, only the record has to go back.
    auto *pRecord = static_cast<LxHeapBlockRecord *>(LwFreeListAlloc(pHeap->recordFreeList, lxHINT_PIPELINE));
    if (!pRecord) {
        _lwErrorRecord(E_LW_NOMEM, int(sizeof(LxHeapBlockRecord)));
        return nullptr;
    }
    // A size of 0 asks for one byte, so that a null result means failure.
    void *pBlock = LwMalloc(uSize ? uSize : 1, lxHINT_SUPERBLOCK);
    if (!pBlock) {
        LwFreeListFree(pHeap->recordFreeList, pRecord);
        _lwErrorRecord(E_LW_NOMEM, int(uSize));
        return nullptr;
    }
    pRecord->block = pBlock;
    pRecord->next = pHeap->head;
    pHeap->head = pRecord;
    ++pHeap->blocksOut;
    ++pHeap->recordsOut;
    pHeap->dirty = 1;
    return pBlock;
}

void LxHeapFree(LxHeap *pHeap, void *pBlock) {
    if (!pHeap || !pBlock) {
        _lwErrorRecord(E_LW_NULLP);
        return;
    }
    LxHeapBlockRecord **pp = FindRecord(pHeap, pBlock);
    // A foreign block is ignored: no error is recorded and the counts stay as they were.
    if (!pp) {
        return;
    }
    LxHeapBlockRecord *pRecord = *pp;
    *pp = pRecord->next;
    LwFree(pRecord->block);
    LwFreeListFree(pHeap->recordFreeList, pRecord);
    --pHeap->blocksOut;
    --pHeap->recordsOut;
}

void *LxHeapRealloc(LxHeap *pHeap, void *pBlock, LwUInt32 uSize) {
    if (!pHeap || !pBlock) {
        _lwErrorRecord(E_LW_NULLP);
        return nullptr;
    }
    LxHeapBlockRecord **pp = FindRecord(pHeap, pBlock);
    if (!pp) {
        return nullptr;
    }
    // The record is rewritten only after success and keeps its place in the list. On failure it
    // still names the old block.
    void *pNew = LwRealloc(pBlock, uSize ? uSize : 1, lxHINT_SUPERBLOCK);
    if (!pNew) {
        _lwErrorRecord(E_LW_NOMEM, int(uSize));
        return nullptr;
    }
    (*pp)->block = pNew;
    return pNew;
}

LxHeap *LxHeapGetGlobalHeap() { return _lxHeapGlobal; }
