// Free lists: fixed-size entries carved out of blocks, one bit per entry
// (most significant bit first). Every address is computed at full pointer
// width and every size in 64 bits; a list whose block would not fit in 2^31
// bytes is refused at creation.

#include <climits>
#include <cstdint>
#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"

namespace {

// Sentinel of a circular list holding each created list's record; pointing at itself means empty.
// It is shared state, and nothing here locks it.
LwLLLink s_FreeListList = {&s_FreeListList, &s_FreeListList};

constexpr LwUInt8 lwFREELISTALLOCBYTE = 0xDD;
constexpr LwUInt8 lwFREELISTFREEBYTE = 0xEE;

// A block: its links, then the bitmap, then the aligned entries.
struct LwFreeListBlock {
    LwLLLink m_lLink;
};

LwFreeListBlock *BlockOf(LwLLLink *pLink) { return LW_LINK_OWNER(pLink, LwFreeListBlock, m_lLink); }

// The bitmap starts directly behind the links, so its place does not depend on the entry
// alignment.
LwUInt8 *Bitmap(LwFreeListBlock *pBlock) { return reinterpret_cast<LwUInt8 *>(pBlock + 1); }

// Rounds the end of the bitmap up to the alignment. Division is used instead of a bit mask, so
// alignments that are not powers of two, such as 12, work as well. Allocation, freeing and walking
// all get entry addresses from here and must agree.
LwUInt8 *FirstEntry(const LwFreeList *pList, LwFreeListBlock *pBlock) {
    uintptr_t uEnd = reinterpret_cast<uintptr_t>(Bitmap(pBlock)) + pList->m_uHeapSize;
    uintptr_t uAlign = pList->m_uAlignment;
    uintptr_t uStart = (uEnd + uAlign - 1) / uAlign * uAlign;
    return reinterpret_cast<LwUInt8 *>(uStart);
}

// Covers the links, bitmap, entries and padding. With two eight-byte links, the 16 bytes of links
// plus at most alignment - 1 bytes of padding come to exactly alignment + 15. A change here must
// be matched by the size check in CreateList.
size_t BlockBytes(const LwFreeList *pList) {
    return size_t(pList->m_uHeapSize) + size_t(pList->m_uEntriesPerBlock) * pList->m_uEntrySize +
           pList->m_uAlignment + 15;
}

// Whole bytes can be tested because the unused bits after the last entry start at zero and
// allocation never sets them.
bool BitmapEmpty(const LwFreeList *pList, LwFreeListBlock *pBlock) {
    const LwUInt8 *pBitmap = Bitmap(pBlock);
    for (LwUInt32 i = 0; i < pList->m_uHeapSize; ++i) {
        if (pBitmap[i]) {
            return false;
        }
    }
    return true;
}

LwFreeList *CreateList(LwInt32 iEntrySize, LwInt32 iEntriesPerBlock, LwInt32 iAlignment, LwFreeList *pRecord,
                       LwUInt32 uHint) {
    if (iAlignment <= 0) {
        iAlignment = 4;
        _lwdbsprintf("unspecified alignment, defaulting to %d, might be wasting space", iAlignment);
    }
    // Rounds the entry size up to a multiple of the alignment, so that all entries are aligned
    // once the first is: 10 bytes at alignment 8 become 16. The 64-bit type keeps large sizes from
    // wrapping before they are checked.
    long long llEntrySize = (iEntrySize + (long long)iAlignment - 1) / iAlignment * iAlignment;
    long long llBlock = (iEntriesPerBlock + 7LL) / 8 + (long long)iEntriesPerBlock * llEntrySize + iAlignment + 15;
    if (iEntrySize <= 0 || iEntriesPerBlock <= 0 || llBlock > INT_MAX) {
        _lwErrorRecord(E_LW_BADPARAM, "free list entry size or entries per block out of range");
        return nullptr;
    }

    LwFreeList *pList = pRecord;
    // A record supplied by the caller is marked static, which tells LwFreeListDestroy to leave its
    // memory alone.
    LwUInt32 uFlags = lwFREELISTFLAG_STATIC | lwFREELISTFLAG_FREEBLOCKS;
    if (!pList) {
        // The record is allocated with just the duration bits of the hint.
        uHint &= lwMEMHINTDUR_MASK;
        // Records normally come from the master free list. While that does not exist, as when it
        // is itself being created, plain memory is used.
        pList = static_cast<LwFreeList *>(_masterFreeListPtr ? LwFreeListAlloc(_masterFreeListPtr, uHint)
                                                             : LwMalloc(sizeof(LwFreeList), uHint));
        if (!pList) {
            _lwErrorRecord(E_LW_NOMEM, int(sizeof(LwFreeList)));
            return nullptr;
        }
        uFlags = lwFREELISTFLAG_FREEBLOCKS;
    }
    pList->m_uEntrySize = LwUInt32(llEntrySize);
    pList->m_uEntrySizeRequested = LwUInt32(iEntrySize);
    pList->m_uEntriesPerBlock = LwUInt32(iEntriesPerBlock);
    pList->m_uHeapSize = (LwUInt32(iEntriesPerBlock) + 7) / 8;
    pList->m_uAlignment = LwUInt32(iAlignment);
    // The list starts without blocks; the first allocation obtains one.
    _lwLinkListInitialize(&pList->m_lBlockList);
    pList->m_uFlags = uFlags;
    _lwLinkListAddFront(&s_FreeListList, &pList->m_lLink);
    pList->m_pFileCreate = nullptr;
    pList->m_iLineCreate = 0;
    return pList;
}

}  // namespace

// Returns the sentinel, not a list: start at its next link and stop on coming back to it.
LwLLLink *_lwFreeListGetAllList() { return &s_FreeListList; }

LwFreeList *_lwFreeListCreate(LwInt32 iEntrySize, LwInt32 iEntriesPerBlock, LwInt32 iAlignment, LwUInt32 uHint,
                              const LwChar *pFile, LwInt32 iLine) {
    LwFreeList *pList = CreateList(iEntrySize, iEntriesPerBlock, iAlignment, nullptr, uHint);
    if (pList) {
        pList->m_pFileCreate = pFile;
        pList->m_iLineCreate = iLine;
    }
    return pList;
}

LwFreeList *LwFreeListCreateAndPreallocateSpace(LwInt32 iEntrySize, LwInt32 iEntriesPerBlock, LwInt32 iAlignment,
                                                LwInt32 /*iBlocksToPreallocate*/, LwFreeList *pRecord,
                                                LwUInt32 uHint) {
    return CreateList(iEntrySize, iEntriesPerBlock, iAlignment, pRecord, uHint);
}

LwBool LwFreeListDestroy(LwFreeList *pList) {
    _lwLinkListRemove(&pList->m_lLink);
    // Leaves a caller's record linked to itself, so it no longer refers to the global list.
    _lwLinkListInitialize(&pList->m_lLink);
    while (!_lwLinkListEmpty(&pList->m_lBlockList)) {
        LwLLLink *pLink = pList->m_lBlockList.m_pNext;
        _lwLinkListRemove(pLink);
        LwFree(BlockOf(pLink));
    }
    if (!(pList->m_uFlags & lwFREELISTFLAG_STATIC)) {
        // The master list cannot hold its own record, and without a master the record has no list
        // to return to; in both cases it is freed directly.
        if (pList == _masterFreeListPtr || !_masterFreeListPtr) {
            LwFree(pList);
        } else {
            LwFreeListFree(_masterFreeListPtr, pList);
        }
    }
    return 1;
}

// Goes through the engine's function pointer, so one call serves both the block allocator and the
// plain-memory wrappers. An entry must be freed under the same choice that allocated it.
void *LwFreeListAlloc(LwFreeList *pList, LwUInt32 uHint) { return _lwEngineHead()->m_fpFreeListAlloc(pList, uHint); }

LwFreeList *LwFreeListFree(LwFreeList *pList, void *pEntry) {
    return _lwEngineHead()->m_fpFreeListFree(pList, pEntry);
}

// Takes the first clear bit in list order and gets a new block only when none is left. Byte k and
// bit j name entry k * 8 + j: with 8-byte entries, k = 1 and j = 1 is entry 9, 72 bytes past the
// first.
void *_lwFreeListAllocReal(LwFreeList *pList, LwUInt32 uHint) {
    for (LwLLLink *pLink = pList->m_lBlockList.m_pNext; pLink != &pList->m_lBlockList; pLink = pLink->m_pNext) {
        LwFreeListBlock *pBlock = BlockOf(pLink);
        LwUInt8 *pBitmap = Bitmap(pBlock);
        long long llRemaining = pList->m_uEntriesPerBlock;
        for (LwUInt32 k = 0; k < pList->m_uHeapSize && llRemaining > 0; ++k, llRemaining -= 8) {
            if (pBitmap[k] == 0xFF) {
                continue;
            }
            // The last byte may be partly used. With 10 entries its final six bits stand for no
            // entry and must not be handed out.
            long long llBits = llRemaining < 8 ? llRemaining : 8;
            for (LwUInt32 j = 0; j < llBits; ++j) {
                LwUInt8 uMask = LwUInt8(0x80 >> j);
                if (!(pBitmap[k] & uMask)) {
                    pBitmap[k] |= uMask;
                    LwUInt8 *pEntry = FirstEntry(pList, pBlock) + size_t(k * 8 + j) * pList->m_uEntrySize;
                    memset(pEntry, lwFREELISTALLOCBYTE, pList->m_uEntrySize);
                    return pEntry;
                }
            }
        }
    }

    auto *pBlock = static_cast<LwFreeListBlock *>(LwMalloc(BlockBytes(pList), uHint));
    if (!pBlock) {
        return nullptr;
    }
    // New memory has arbitrary contents; without clearing, stray bits would look like entries in
    // use.
    memset(Bitmap(pBlock), 0, pList->m_uHeapSize);
    _lwLinkListAddFront(&pList->m_lBlockList, &pBlock->m_lLink);
    // Marks entry 0, the one returned below, as used.
    Bitmap(pBlock)[0] = 0x80;
    LwUInt8 *pEntry = FirstEntry(pList, pBlock);
    memset(pEntry, lwFREELISTALLOCBYTE, pList->m_uEntrySize);
    return pEntry;
}

// Finds the owning block by address range, clears the entry's bit and may release the block.
// Returns null when no block owns the address.
LwFreeList *_lwFreeListFreeReal(LwFreeList *pList, void *pEntry) {
    uintptr_t uAddress = reinterpret_cast<uintptr_t>(pEntry);
    for (LwLLLink *pLink = pList->m_lBlockList.m_pNext; pLink != &pList->m_lBlockList; pLink = pLink->m_pNext) {
        LwFreeListBlock *pBlock = BlockOf(pLink);
        uintptr_t uStart = reinterpret_cast<uintptr_t>(FirstEntry(pList, pBlock));
        uintptr_t uEnd = uStart + uintptr_t(pList->m_uEntriesPerBlock) * pList->m_uEntrySize;
        // Only the start of one of this block's entries: an address past the
        // last entry or inside an entry would index beyond the bitmap or fill
        // beyond the entry.
        if (uAddress < uStart || uAddress >= uEnd || (uAddress - uStart) % pList->m_uEntrySize != 0) {
            continue;
        }
        size_t uIndex = (uAddress - uStart) / pList->m_uEntrySize;
        LwUInt8 *pByte = Bitmap(pBlock) + uIndex / 8;
        LwUInt8 uMask = LwUInt8(0x80 >> (uIndex % 8));
        if (!(*pByte & uMask)) {
            _lwdbsprintf("entry 0x%X was not previously allocated", unsigned(uAddress));
        }
        *pByte &= LwUInt8(~uMask);
        // Overwrites the requested size, not the rounded one, and must run before the block can be
        // released.
        memset(pEntry, lwFREELISTFREEBYTE, pList->m_uEntrySizeRequested);
        if ((pList->m_uFlags & lwFREELISTFLAG_FREEBLOCKS) && BitmapEmpty(pList, pBlock)) {
            _lwLinkListRemove(&pBlock->m_lLink);
            LwFree(pBlock);
        }
        return pList;
    }
    _lwdbsprintf("Entry 0x%08X was not allocated from this FreeList", unsigned(uAddress));
    return nullptr;
}

// Stands in for the block allocator when free lists are off. Entries are separate allocations and
// the block list stays empty, so walking the list finds none of them and destroying it does not
// free them.
void *MallocWrapper(LwFreeList *pList, LwUInt32 uHint) { return LwMalloc(pList->m_uEntrySize, uHint); }

LwFreeList *FreeWrapper(LwFreeList *pList, void *pEntry) {
    LwFree(pEntry);
    return pList;
}

LwFreeList *LwFreeListForAllUsed(LwFreeList *pList, LwFreeListCallBack fpCallBack, void *pData) {
    LwLLLink *pLink = pList->m_lBlockList.m_pNext;
    if (pLink == &pList->m_lBlockList) {
        return pList;
    }
    // The walk reads a copy of each bitmap, because a callback that frees its entry changes the
    // real one and may release the whole block.
    auto *pCopy = static_cast<LwUInt8 *>(LwMalloc(pList->m_uHeapSize, lwMEMHINTDUR_FUNCTION));
    if (!pCopy) {
        return nullptr;
    }
    while (pLink != &pList->m_lBlockList) {
        LwFreeListBlock *pBlock = BlockOf(pLink);
        memcpy(pCopy, Bitmap(pBlock), pList->m_uHeapSize);
        LwUInt8 *pFirst = FirstEntry(pList, pBlock);
        // Since the next link is already held, a callback must not cause that next block to be
        // released.
        pLink = pLink->m_pNext;  // the callback may release this block
        for (LwUInt32 i = 0; i < pList->m_uEntriesPerBlock; ++i) {
            if (pCopy[i / 8] & (0x80 >> (i % 8))) {
                fpCallBack(pFirst + size_t(i) * pList->m_uEntrySize, pData);
            }
        }
    }
    LwFree(pCopy);
    return pList;
}

LwInt32 LwFreeListPurge(LwFreeList *pList) {
    // Every block is unlinked in list order, and each that still holds an
    // entry goes back at the front: the kept blocks end up in reverse order,
    // so the next allocation looks first in the one that was last.
    LwLLLink lUnlinked;
    // A local sentinel: the second loop has to empty it before the function returns, or blocks
    // would stay linked to the stack.
    _lwLinkListInitialize(&lUnlinked);
    while (!_lwLinkListEmpty(&pList->m_lBlockList)) {
        LwLLLink *pLink = pList->m_lBlockList.m_pPrev;
        _lwLinkListRemove(pLink);
        _lwLinkListAddFront(&lUnlinked, pLink);
    }
    LwInt32 iFreed = 0;
    while (!_lwLinkListEmpty(&lUnlinked)) {
        LwLLLink *pLink = lUnlinked.m_pNext;
        _lwLinkListRemove(pLink);
        LwFreeListBlock *pBlock = BlockOf(pLink);
        if (BitmapEmpty(pList, pBlock)) {
            LwFree(pBlock);
            ++iFreed;
        } else {
            _lwLinkListAddFront(&pList->m_lBlockList, pLink);
        }
    }
    long long llBytes = (long long)iFreed * pList->m_uEntrySize;
    return llBytes > INT_MAX ? INT_MAX : LwInt32(llBytes);
}

LwInt32 LwFreeListPurgeAllFreeLists() {
    LwInt32 iTotal = 0;
    for (LwLLLink *pLink = s_FreeListList.m_pNext; pLink != &s_FreeListList; pLink = pLink->m_pNext) {
        LwInt32 iFreed = LwFreeListPurge(LW_LINK_OWNER(pLink, LwFreeList, m_lLink));
        if (iFreed > 0) {
            iTotal += iFreed;
        }
    }
    return iTotal;
}

LwFreeList *LwFreeListSetFlags(LwFreeList *pList, LwUInt32 uFlags) {
    // Flags can be added but not removed. The static bit is masked out because it records who owns
    // the list record, which is settled at creation.
    pList->m_uFlags |= uFlags & ~LwUInt32(lwFREELISTFLAG_STATIC);
    return pList;
}

LwUInt32 LwFreeListGetFlags(const LwFreeList *pList) { return pList->m_uFlags; }

void _lwFreeListEnable() {}
