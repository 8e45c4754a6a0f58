// The resource heap: first-fit allocation inside one memory area given by the
// caller. Blocks lie end to end, each a 48-byte header and a payload; the
// first free block is always the lowest free one. Nothing allocates here.

#include <cstdint>
#include <cstring>

#include "SceneLib/src/plcore/LwResources.h"

namespace {

constexpr uintptr_t lwRESHEAPHEADER = 48;
constexpr LwUInt32 lwRESHEAPSPLIT = 64;  // a split must leave more than this
constexpr LwUInt32 lwRESHEAPINUSE = 1;

// Payload and HeaderOf step by the constant while the code clears and moves sizeof bytes, so the
// two must stay equal.
static_assert(sizeof(lwResHeapBlockHeader) == lwRESHEAPHEADER, "block headers are 48 bytes");

LwUInt8 *Payload(lwResHeapBlockHeader *pBlock) { return reinterpret_cast<LwUInt8 *>(pBlock) + lwRESHEAPHEADER; }

// The reverse of Payload. It holds only for the exact pointer an allocation returned, not for one
// inside the payload.
lwResHeapBlockHeader *HeaderOf(void *pPayload) {
    return reinterpret_cast<lwResHeapBlockHeader *>(static_cast<LwUInt8 *>(pPayload) - lwRESHEAPHEADER);
}

// Null counts as not free, so the merges at either end of the heap need no test of their own.
bool IsFree(const lwResHeapBlockHeader *pBlock) { return pBlock && !(pBlock->m_uFlags & lwRESHEAPINUSE); }

// Rounds up to 32, so 33 becomes 64 and 0 stays 0. Above 0xFFFFFFE0 the addition would wrap to a
// tiny size; the clamped value is larger than any block can be, so such a request fails.
LwUInt32 RoundUp32(LwUInt32 uSize) { return uSize > 0xFFFFFFE0u ? 0xFFFFFFE0u : (uSize + 31) & ~31u; }

// Starts behind pBlock, whose own state does not matter.
lwResHeapBlockHeader *NextFree(lwResHeapBlockHeader *pBlock) {
    for (pBlock = pBlock->m_pNext; pBlock; pBlock = pBlock->m_pNext) {
        if (IsFree(pBlock)) {
            return pBlock;
        }
    }
    return nullptr;
}

// Keeps uSize bytes in pBlock and makes the rest of its payload a free block,
// merged with a free successor.
lwResHeapBlockHeader *Split(lwResHeapBlockHeader *pBlock, LwUInt32 uSize) {
    auto *pNew = reinterpret_cast<lwResHeapBlockHeader *>(Payload(pBlock) + uSize);
    lwResHeapBlockHeader *pFollowing = pBlock->m_pNext;
    memset(pNew, 0, sizeof(*pNew));
    pNew->m_pHeap = pBlock->m_pHeap;
    pNew->m_pPrev = pBlock;
    if (IsFree(pFollowing)) {
        // The new header takes over the room of the follower's header, so no 48 is subtracted.
        // Keeping 128 of 320 before a free block of 64 gives 320 - 128 + 64 = 256.
        pNew->m_uSize = pBlock->m_uSize - uSize + pFollowing->m_uSize;
        pNew->m_pNext = pFollowing->m_pNext;
        if (pBlock->m_pHeap->m_pFirstFree == pFollowing) {
            pBlock->m_pHeap->m_pFirstFree = pNew;
        }
    } else {
        // Here the new header comes out of the payload: keeping 128 of 320 leaves 144. The caller
        // must have checked that the header fits.
        pNew->m_uSize = pBlock->m_uSize - uSize - LwUInt32(lwRESHEAPHEADER);
        pNew->m_pNext = pFollowing;
    }
    if (pNew->m_pNext) {
        pNew->m_pNext->m_pPrev = pNew;
    }
    pBlock->m_pNext = pNew;
    pBlock->m_uSize = uSize;
    return pNew;
}

}  // namespace

LwBool _lwResHeapInit(void *pArea, LwUInt32 uSize) {
    uintptr_t uArea = reinterpret_cast<uintptr_t>(pArea);
    uintptr_t uFirst = (uArea + sizeof(LwResHeap) + 31) & ~uintptr_t(31);
    uintptr_t uEnd = (uArea + uSize) & ~uintptr_t(31);
    // Refuses an area that cannot hold the heap structure, one header and 32 bytes of payload
    // after both ends are rounded inwards to 32.
    if (uSize < sizeof(LwResHeap) || uEnd < uFirst + lwRESHEAPHEADER + 32) {
        return 0;
    }
    auto *pHeap = static_cast<LwResHeap *>(pArea);
    auto *pBlock = reinterpret_cast<lwResHeapBlockHeader *>(uFirst);
    memset(pBlock, 0, sizeof(*pBlock));
    pBlock->m_pHeap = pHeap;
    pBlock->m_uSize = LwUInt32(uEnd - uFirst - lwRESHEAPHEADER);
    pHeap->m_pFirst = pBlock;
    pHeap->m_pFirstFree = pBlock;
    return 1;
}

// Nothing to release, as the area belongs to the caller.
LwBool _lwResHeapClose() { return 1; }

void *_lwResHeapAlloc(void *pHeapArea, LwUInt32 uSize) {
    auto *pHeap = static_cast<LwResHeap *>(pHeapArea);
    LwUInt32 uRounded = RoundUp32(uSize);
    lwResHeapBlockHeader *pBlock = pHeap->m_pFirstFree;
    // First fit in address order. Nothing below m_pFirstFree is free, so the search can start
    // there, but it passes used blocks on its way.
    while (pBlock && !(IsFree(pBlock) && pBlock->m_uSize >= uRounded)) {
        pBlock = pBlock->m_pNext;
    }
    if (!pBlock) {
        return nullptr;
    }
    // A request for 100 becomes 128; from a block of 976 that leaves 848, enough to split off 800
    // of payload. A rest of 64 or less stays with the block as slack.
    if (pBlock->m_uSize - uRounded > lwRESHEAPSPLIT) {
        Split(pBlock, uRounded);
    }
    pBlock->m_uFlags |= lwRESHEAPINUSE;
    // If a higher block was taken, the first free one is still the lowest and stays.
    if (pHeap->m_pFirstFree == pBlock) {
        pHeap->m_pFirstFree = NextFree(pBlock);
    }
    return Payload(pBlock);
}

void *_lwResHeapCalloc(void *pHeap, LwUInt32 uCount, LwUInt32 uSize) {
    // Multiplied in 64 bits, since 0x10000 times 0x10000 would be 0 in 32 bits.
    uint64_t uBytes = uint64_t(uCount) * uSize;
    if (uBytes > 0xFFFFFFE0u) {
        return nullptr;
    }
    void *pPayload = _lwResHeapAlloc(pHeap, LwUInt32(uBytes));
    if (pPayload) {
        memset(pPayload, 0, size_t(uBytes));
    }
    return pPayload;
}

void _lwResHeapFree(void *pPayload) {
    lwResHeapBlockHeader *pBlock = HeaderOf(pPayload);
    LwResHeap *pHeap = pBlock->m_pHeap;
    pBlock->m_uFlags &= ~lwRESHEAPINUSE;
    // Headers lie in list order, so comparing addresses tells which block is lower.
    if (!pHeap->m_pFirstFree || pBlock < pHeap->m_pFirstFree) {
        pHeap->m_pFirstFree = pBlock;
    }
    if (IsFree(pBlock->m_pPrev)) {
        lwResHeapBlockHeader *pPrev = pBlock->m_pPrev;
        // The absorbed header becomes payload too: 64 before a freed 128 gives 64 + 128 + 48 =
        // 240.
        pPrev->m_uSize += pBlock->m_uSize + LwUInt32(lwRESHEAPHEADER);
        pPrev->m_pNext = pBlock->m_pNext;
        if (pPrev->m_pNext) {
            pPrev->m_pNext->m_pPrev = pPrev;
        }
        if (pHeap->m_pFirstFree == pBlock) {
            pHeap->m_pFirstFree = pPrev;
        }
        pBlock = pPrev;
    }
    // Merging both ways keeps two free blocks from lying side by side. The first free block was
    // set at or below this one above, so it cannot point at the header absorbed here.
    if (IsFree(pBlock->m_pNext)) {
        lwResHeapBlockHeader *pNext = pBlock->m_pNext;
        pBlock->m_uSize += pNext->m_uSize + LwUInt32(lwRESHEAPHEADER);
        pBlock->m_pNext = pNext->m_pNext;
        if (pBlock->m_pNext) {
            pBlock->m_pNext->m_pPrev = pBlock;
        }
    }
}

void *_lwResHeapRealloc(void *pPayload, LwUInt32 uSize) {
    lwResHeapBlockHeader *pBlock = HeaderOf(pPayload);
    LwResHeap *pHeap = pBlock->m_pHeap;
    LwUInt32 uRounded = RoundUp32(uSize);
    if (uRounded > pBlock->m_uSize) {
        LwUInt32 uGrowth = uRounded - pBlock->m_uSize;
        lwResHeapBlockHeader *pNext = pBlock->m_pNext;
        // Grows in place when the next block, header included, covers the missing bytes. The sum
        // is taken in 64 bits so that it cannot wrap.
        if (IsFree(pNext) && uint64_t(pNext->m_uSize) + lwRESHEAPHEADER >= uGrowth) {
            // Growing 64 to 128 into a free 208 leaves 208 + 48 - 64 = 192, which becomes a header
            // and 144 of payload.
            LwUInt32 uSpare = pNext->m_uSize + LwUInt32(lwRESHEAPHEADER) - uGrowth;
            // Read, like pAfter, before the header at pNext can be overwritten by the move below.
            bool bWasFirstFree = pHeap->m_pFirstFree == pNext;
            lwResHeapBlockHeader *pAfter = pNext->m_pNext;
            if (uSpare > lwRESHEAPSPLIT) {
                auto *pRest = reinterpret_cast<lwResHeapBlockHeader *>(Payload(pBlock) + uRounded);
                memmove(pRest, pNext, sizeof(*pRest));  // the headers may overlap
                pRest->m_uSize = uSpare - LwUInt32(lwRESHEAPHEADER);
                pRest->m_pPrev = pBlock;
                pRest->m_pNext = pAfter;
                if (pAfter) {
                    pAfter->m_pPrev = pRest;
                }
                pBlock->m_pNext = pRest;
                pBlock->m_uSize = uRounded;
                if (bWasFirstFree) {
                    pHeap->m_pFirstFree = pRest;
                }
            } else {
                // The rest is too small for a block of its own, so the whole neighbour is taken
                // and the size may exceed uRounded.
                pBlock->m_uSize += pNext->m_uSize + LwUInt32(lwRESHEAPHEADER);
                pBlock->m_pNext = pAfter;
                if (pAfter) {
                    pAfter->m_pPrev = pBlock;
                }
                if (bWasFirstFree) {
                    pHeap->m_pFirstFree = NextFree(pBlock);
                }
            }
            return pPayload;
        }
        void *pNew = _lwResHeapAlloc(pHeap, uSize);
        // On failure the old block is still in use and unchanged.
        if (!pNew) {
            return nullptr;
        }
        // Word by word, as the payloads are multiples of 32 bytes.
        auto *pDst = static_cast<LwUInt32 *>(pNew);
        const auto *pSrc = static_cast<const LwUInt32 *>(pPayload);
        for (LwUInt32 i = 0; i < pBlock->m_uSize / 4; ++i) {
            pDst[i] = pSrc[i];
        }
        // Freed only after the copy, because freeing merges blocks and changes headers.
        _lwResHeapFree(pPayload);
        return pNew;
    }
    if (pBlock->m_uSize - uRounded > lwRESHEAPSPLIT) {
        lwResHeapBlockHeader *pNew = Split(pBlock, uRounded);
        // Split adjusts the first free block only when it absorbs it, so a lower new block, or the
        // only free one, is recorded here.
        if (!pHeap->m_pFirstFree || pNew < pHeap->m_pFirstFree) {
            pHeap->m_pFirstFree = pNew;
        }
    }
    return pPayload;
}

LwBool _lwResHeapGetStats(void *pHeapArea, LwUInt32 *puUsedTotal, LwUInt32 *puFreeTotal, LwUInt32 *puLargestUsed,
                          LwUInt32 *puLargestFree, LwUInt32 *puSmallestUsed, LwUInt32 *puSmallestFree) {
    // Index 0 gathers used blocks and 1 free ones, payload bytes only, without headers. If there
    // is no block of a kind, its smallest size stays 0xFFFFFFFF while its total and largest stay
    // 0.
    LwUInt32 aTotal[2] = {0, 0}, aLargest[2] = {0, 0}, aSmallest[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
    for (lwResHeapBlockHeader *pBlock = static_cast<LwResHeap *>(pHeapArea)->m_pFirst; pBlock;
         pBlock = pBlock->m_pNext) {
        int i = IsFree(pBlock) ? 1 : 0;
        aTotal[i] += pBlock->m_uSize;
        aLargest[i] = pBlock->m_uSize > aLargest[i] ? pBlock->m_uSize : aLargest[i];
        aSmallest[i] = pBlock->m_uSize < aSmallest[i] ? pBlock->m_uSize : aSmallest[i];
    }
    *puUsedTotal = aTotal[0];
    *puFreeTotal = aTotal[1];
    *puLargestUsed = aLargest[0];
    *puLargestFree = aLargest[1];
    *puSmallestUsed = aSmallest[0];
    *puSmallestFree = aSmallest[1];
    return 1;
}
