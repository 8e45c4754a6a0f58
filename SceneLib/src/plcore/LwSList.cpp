// Simple lists: growable arrays of fixed-size entries whose records come from
// the simple-list free list. Sizes are computed in 64 bits and refused past
// 2^31 - 1 bytes, so a growth can never wrap into a short array.

#include "SceneLib/src/plcore/LwSList.h"

#include <climits>
#include <cstring>

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"

namespace {

// Grows the array to iCapacity entries; false (list unchanged, E_LW_NOMEM recorded) on failure.
bool Grow(LwSList *pList, long long llCapacity, LwUInt32 uHint) {
    long long llBytes = llCapacity * pList->m_iEntrySize;
    // The entry count needs its own check: with an entry size of 0 the byte total stays 0 however
    // large the count gets, and the count must still fit in m_iCapacity.
    if (llCapacity > INT_MAX || llBytes < 0 || llBytes > INT_MAX) {
        // The error takes an int, so a total too large for it is reported as INT_MAX.
        _lwErrorRecord(E_LW_NOMEM, int(llBytes > INT_MAX || llBytes < 0 ? INT_MAX : llBytes));
        return false;
    }
    void *pArray = pList->m_pEntries ? LwRealloc(pList->m_pEntries, size_t(llBytes), uHint)
                                     : LwMalloc(size_t(llBytes), uHint);
    // A null result for zero bytes is not a failure, since entries of size 0 need no storage.
    if (!pArray && llBytes > 0) {
        _lwErrorRecord(E_LW_NOMEM, int(llBytes));
        return false;
    }
    // The list is updated only after success, so after a failure it still holds its old array and
    // capacity.
    pList->m_pEntries = static_cast<LwUInt8 *>(pArray);
    pList->m_iCapacity = LwInt32(llCapacity);
    return true;
}

}  // namespace

LwSList *_lwSListCreateZQB(LwInt32 iEntrySize, LwInt32 iInitialCapacity, LwUInt32 uHint) {
    if (iEntrySize < 0) {
        _lwErrorRecord(E_LW_BADPARAM, "negative entry size");
        return nullptr;
    }
    auto *pList = static_cast<LwSList *>(LwFreeListAlloc(_LwSListFreeList, 0x30000));
    if (!pList) {
        _lwErrorRecord(E_LW_NOMEM, int(sizeof(LwSList)));
        return nullptr;
    }
    pList->m_pEntries = nullptr;
    pList->m_iNumEntries = 0;
    pList->m_iCapacity = 0;
    pList->m_iEntrySize = iEntrySize;
    // With a capacity of zero or less no array is made, and the first added entry allocates it.
    if (iInitialCapacity > 0 && !Grow(pList, iInitialCapacity, uHint | lwMEMHINTFLAG_RESIZABLE)) {
        // Hands the record back, so a failed creation leaves nothing behind.
        LwFreeListFree(_LwSListFreeList, pList);
        return nullptr;
    }
    return pList;
}

LwSList *_lwSListCreate(LwInt32 iEntrySize, LwUInt32 uHint) { return _lwSListCreateZQB(iEntrySize, 0, uHint); }

void *_lwSListGetNewEntry(LwSList *pList, LwUInt32 uHint) {
    if (pList->m_iNumEntries >= pList->m_iCapacity) {
        long long llCapacity = pList->m_iCapacity;
        // Grows by one up to 4 entries and by a quarter after that, giving 1, 2, 3, 4, 5, 6, 7, 8,
        // 10, 12, 15. The step is never 0, so there is always room for the new entry.
        llCapacity += llCapacity < 4 ? 1 : llCapacity / 4;
        if (!Grow(pList, llCapacity, uHint)) {
            return nullptr;
        }
    }
    // Returns the slot at the old count and then raises the count. Nothing is written into the
    // slot, and a later growth may move it.
    return pList->m_pEntries + (long long)pList->m_iNumEntries++ * pList->m_iEntrySize;
}

void *_lwSListGetNewEntries(LwSList *pList, LwInt32 iCount, LwUInt32 uHint) {
    if (iCount < 0) {
        return nullptr;
    }
    if ((long long)pList->m_iNumEntries + iCount > pList->m_iCapacity) {
        // Adds a quarter of the capacity on top of the request: with 7 of 8 slots used, asking for
        // 3 grows the array to 8 + 2 + 3 = 13.
        long long llCapacity = (long long)pList->m_iCapacity + pList->m_iCapacity / 4 + iCount;
        if (!Grow(pList, llCapacity, uHint)) {
            return nullptr;
        }
    }
    // The new entries lie side by side from here, so the caller can fill them as one array. A
    // count of 0 gives the current end.
    LwUInt8 *pFirst = pList->m_pEntries + (long long)pList->m_iNumEntries * pList->m_iEntrySize;
    pList->m_iNumEntries += iCount;
    return pFirst;
}

void *_lwSListGetEntry(LwSList *pList, LwInt32 iIndex) {
    // The index is not checked, so the caller must keep it between 0 and the entry count less one.
    return pList->m_pEntries + (long long)iIndex * pList->m_iEntrySize;
}

LwInt32 _lwSListGetNumEntries(const LwSList *pList) { return pList->m_iNumEntries; }

// Null for a list without entries, even if it still has an array; _lwSListGetBegin returns that
// array regardless.
void *_lwSListGetArray(LwSList *pList) { return pList->m_iNumEntries > 0 ? pList->m_pEntries : nullptr; }

void *_lwSListGetBegin(LwSList *pList) { return pList->m_pEntries; }

void *_lwSListGetEnd(LwSList *pList) {
    // One past the last entry, equal to the begin pointer when the list is empty, so a loop
    // between the two runs zero times.
    return pList->m_pEntries + (long long)pList->m_iNumEntries * pList->m_iEntrySize;
}

// The array and its capacity stay, so refilling needs no new memory until the old capacity is
// passed.
void _lwSListEmpty(LwSList *pList) { pList->m_iNumEntries = 0; }

LwBool _lwSListDestroyEntry(LwSList *pList, LwInt32 iIndex) {
    if (iIndex < 0 || iIndex >= pList->m_iNumEntries) {
        return 0;
    }
    LwUInt8 *pEntry = pList->m_pEntries + (long long)iIndex * pList->m_iEntrySize;
    // Bytes behind the removed entry: with 5 entries of 8 bytes, removing index 1 moves 3 x 8 = 24
    // down. For the last entry it is 0.
    size_t uTail = size_t(pList->m_iNumEntries - iIndex - 1) * size_t(pList->m_iEntrySize);
    memmove(pEntry, pEntry + pList->m_iEntrySize, uTail);  // the order of the rest stays
    --pList->m_iNumEntries;
    return 1;
}

void _lwSListDestroyEndEntries(LwSList *pList, LwInt32 iCount) {
    // A count of zero or less changes nothing, and one beyond the list's length just empties it.
    if (iCount > 0) {
        pList->m_iNumEntries = iCount >= pList->m_iNumEntries ? 0 : pList->m_iNumEntries - iCount;
    }
}

LwBool _lwSListDestroy(LwSList *pList) {
    if (pList->m_pEntries && pList->m_iCapacity != 0) {
        LwFree(pList->m_pEntries);
    }
    LwFreeListFree(_LwSListFreeList, pList);
    return 1;
}

void *_lwSListToArray(LwSList *pList) {
    // Ownership of the array passes to the caller while the list record is freed, so pList is dead
    // afterwards. Read the entry count beforehand, because the array does not carry it.
    void *pArray = pList->m_pEntries;
    // An empty list gives null, so any array it still holds is freed here instead of being handed
    // out.
    if (pList->m_iNumEntries == 0) {
        if (pArray) {
            LwFree(pArray);
        }
        pArray = nullptr;
    }
    LwFreeListFree(_LwSListFreeList, pList);
    return pArray;
}

// Leaves the array allocated; _lwSListDestroyArray is the call that frees it.
LwBool _lwSListReleaseArray(void * /*pArray*/) { return 1; }

LwBool _lwSListDestroyArray(void *pArray) {
    LwFree(pArray);
    return 1;
}
