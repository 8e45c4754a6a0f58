// Property tables of the standard particles: which property codes an
// emitter or particle block holds, at which offsets and sizes; shared by
// equality of their codes and aligned sizes, and freed at their last release.
#include <cstdint>
#include <cstring>

#include "SceneLib/plugin/prtstd/LpPrtStd.h"
#include "SceneLib/plugin/prtstd/LpPrtStdRing.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"

namespace {

// Rounds up to a multiple of 4: 13 becomes 16, and 16 stays 16. The unsigned addition avoids
// signed overflow near the top of the range.
LwInt32 PropTabAligned(LwInt32 iSize) { return LwInt32((LwUInt32(iSize) + 3) & ~3u); }

// Makes sure the creation scratch holds iCount entries.
LwInt32 *PropTabScratch(LwInt32 iCount) {
    LpPrtStdGlobals &g = lpPrtStdGlobals;
    const int64_t iBytes = int64_t(iCount) * 4;
    // The scratch only grows. With iCount 0 nothing is allocated, so the answer may be null
    // without being a failure; the caller tests for that.
    if (iBytes > g.createScratchSize) {
        if (iBytes > INT32_MAX) {
            return nullptr;
        }
        auto *p = static_cast<LwInt32 *>(LwRealloc(g.createScratch, size_t(iBytes), 0x1040130));
        // When growing fails, the old scratch and its recorded size stay in place and remain
        // usable.
        if (!p) {
            return nullptr;
        }
        g.createScratch = p;
        g.createScratchSize = LwInt32(iBytes);
    }
    return g.createScratch;
}

}  // namespace

LpPrtStdPropertyTable *LpPrtStdPropTabCreate(LwInt32 iCount, const LwInt32 *pCodes, const LwInt32 *pSizes) {
    // The limit keeps four arrays of iCount + 1 entries, 16 bytes per step together, within
    // INT32_MAX.
    if (iCount < 0 || iCount > (INT32_MAX / 16) - 1) {
        return nullptr;
    }
    // Stream reads pass codes and sizes from the separate read scratch, so growing this one does
    // not move the input.
    LwInt32 *pAligned = PropTabScratch(iCount);
    if (iCount > 0 && !pAligned) {
        return nullptr;
    }
    LwUInt32 uSum = 0;
    for (LwInt32 i = 0; i < iCount; ++i) {
        pAligned[i] = PropTabAligned(pSizes[i]);
        uSum += LwUInt32(pCodes[i]);
    }
    if (LpPrtStdPropertyTable *pShared = LpPrtStdPropTabGetByProperties(iCount, pCodes, pSizes)) {
        // Each caller that shares a table owns one reference and gives it back through
        // LpPrtStdPropTabDestroy.
        ++pShared->referenceCount;
        return pShared;
    }
    // One entry more than there are properties, which leaves room for the end offset.
    const size_t uArray = size_t(iCount + 1) * sizeof(LwInt32);
    constexpr size_t c_uAlign = alignof(LpPrtStdPropertyTable);
    // Header and arrays share one allocation. The extra alignment bytes let the header be moved up
    // to an aligned address, while the storage field keeps the original pointer for LwFree.
    void *pStorage = LwMalloc(sizeof(LpPrtStdPropertyTable) + 4 * uArray + c_uAlign - 1, 0x30130);
    if (!pStorage) {
        return nullptr;
    }
    auto *t = reinterpret_cast<LpPrtStdPropertyTable *>((reinterpret_cast<uintptr_t>(pStorage) + c_uAlign - 1) &
                                                        ~uintptr_t(c_uAlign - 1));
    auto *pArrays = reinterpret_cast<LwInt32 *>(t + 1);
    *t = {pStorage, t, 0, 1, iCount, pArrays, pArrays + (iCount + 1), pArrays + 2 * (iCount + 1),
          pArrays + 3 * (iCount + 1)};
    LwInt32 iOffset = 0;
    for (LwInt32 i = 0; i < iCount; ++i) {
        t->codes[i] = pCodes[i];
        t->givenSizes[i] = pSizes[i];
        t->paddedSizes[i] = pAligned[i];
        t->offsets[i] = iOffset;
        // Offsets add up the padded sizes: sizes 13 and 8 give offsets 0 and 16, with an end
        // offset of 24.
        iOffset = LwInt32(LwUInt32(iOffset) + LwUInt32(pAligned[i]));
    }
    // The end offset is the size of the whole block; classes made from a stream take their
    // blockSize from it.
    t->offsets[iCount] = iOffset;
    t->codes[iCount] = t->givenSizes[iCount] = t->paddedSizes[iCount] = 0;
    // 32-bit arithmetic, the right shift arithmetic.
    const auto iSum = LwInt32(uSum);
    // The id mixes the sum of the codes with the count: a single property of code 1 gives 1024 |
    // 32 | 0 = 1056. Sizes do not enter it, so tables with equal codes and different sizes have
    // equal ids.
    t->id = LwInt32((uSum << 10) | ((LwUInt32(iCount + 1) << 4) & 0xFFFF) | LwUInt32(iSum >> 10));
    _lpPrtStdRingAppend(lpPrtStdGlobals.propTabRing, t);
    return t;
}

LwInt32 LpPrtStdPropTabDestroy(LpPrtStdPropertyTable *pTable) {
    if (!pTable) {
        return 0;
    }
    if (--pTable->referenceCount > 0) {
        return 1;
    }
    LpPrtStdGlobals &g = lpPrtStdGlobals;
    _lpPrtStdRingUnlink(g.propTabRing, pTable);
    // The cached pointers hold no claim on the table, so they are cleared here rather than left
    // pointing at freed memory.
    if (g.cachedEmitterPropTab == pTable) {
        g.cachedEmitterPropTab = nullptr;
    }
    if (g.cachedParticlePropTab == pTable) {
        g.cachedParticlePropTab = nullptr;
    }
    if (g.propTabBeforeFreeHook) {
        // The hook sees a table that has left the ring but can still be read.
        g.propTabBeforeFreeHook(pTable);
    }
    // Frees the original allocation, not pTable, which may have been moved up for alignment.
    LwFree(pTable->storage);
    return 1;
}

LpPrtStdPropertyTable *LpPrtStdPropTabAppend(LpPrtStdPropertyTable *pTable, LwInt32 iCount, const LwInt32 *pCodes,
                                             const LwInt32 *pSizes) {
    bool bDuplicate = false;
    for (LwInt32 i = 0; i < iCount; ++i) {
        // The loop goes on after a hit so that each clash with the existing table is logged.
        // Repeats within the new codes themselves are not looked for.
        if (LpPrtStdPropTabGetPropIndex(pTable, pCodes[i]) >= 0) {
            _lwdbsprintf("Duplicate property [%d] found.", pCodes[i]);
            bDuplicate = true;
        }
    }
    if (bDuplicate || iCount < 0) {
        return nullptr;
    }
    // The source table is left as it is; the result is another table with its own reference, and
    // the caller keeps the one on pTable.
    const LwInt32 n = pTable->propertyCount + iCount;
    // One block of 8 bytes per property, codes in the first half and sizes in the second.
    // LpPrtStdPropTabCreate copies both, so the block is freed right after.
    auto *pCodesOut = static_cast<LwInt32 *>(LwMalloc(size_t(n) * 8, 0x10130));
    if (!pCodesOut) {
        return nullptr;
    }
    LwInt32 *pSizesOut = pCodesOut + n;
    std::memcpy(pCodesOut, pTable->codes, sizeof(LwInt32) * size_t(pTable->propertyCount));
    std::memcpy(pSizesOut, pTable->paddedSizes, sizeof(LwInt32) * size_t(pTable->propertyCount));
    std::memcpy(pCodesOut + pTable->propertyCount, pCodes, sizeof(LwInt32) * size_t(iCount));
    std::memcpy(pSizesOut + pTable->propertyCount, pSizes, sizeof(LwInt32) * size_t(iCount));
    LpPrtStdPropertyTable *pNew = LpPrtStdPropTabCreate(n, pCodesOut, pSizesOut);
    LwFree(pCodesOut);
    return pNew;
}

LpPrtStdPropertyTable *LpPrtStdPropTabGet(LwInt32 iId) {
    // Adds no reference. The search starts at the newest table and then goes on from the oldest,
    // which decides between equal ids.
    return _lpPrtStdRingFind(lpPrtStdGlobals.propTabRing, [&](const LpPrtStdPropertyTable *t) { return t->id == iId; });
}

LpPrtStdPropertyTable *LpPrtStdPropTabGetByProperties(LwInt32 iCount, const LwInt32 *pCodes, const LwInt32 *pSizes) {
    return _lpPrtStdRingFind(lpPrtStdGlobals.propTabRing, [&](const LpPrtStdPropertyTable *t) {
        // The count test is needed because the comparison checks only the listed codes and would
        // accept a larger table. Order does not matter, so a match may place its properties at
        // other offsets than the caller's order suggests.
        return t->propertyCount == iCount && _lpPrtStdPropTabCompareProp(t, iCount, pCodes, pSizes);
    });
}

LpPrtStdPropertyTable *LpPrtStdPropTabGetProperties(LpPrtStdPropertyTable *pTable, LwInt32 *piCount,
                                                    LwInt32 **ppCodes, LwInt32 **ppOffsets, LwInt32 **ppSizes) {
    if (piCount) {
        *piCount = pTable->propertyCount;
    }
    if (ppCodes) {
        *ppCodes = pTable->codes;
    }
    if (ppOffsets) {
        *ppOffsets = pTable->offsets;
    }
    if (ppSizes) {
        *ppSizes = pTable->paddedSizes;
    }
    // The arrays handed out belong to the table and last only as long as it does. The sizes are
    // the padded ones.
    return pTable;
}

LwInt32 LpPrtStdPropTabGetPropIndex(const LpPrtStdPropertyTable *pTable, LwInt32 iCode) {
    if (!pTable) {
        return -1;  // no table holds no code
    }
    for (LwInt32 i = 0; i < pTable->propertyCount; ++i) {
        if (pTable->codes[i] == iCode) {
            return i;
        }
    }
    return -1;
}

LwInt32 LpPrtStdPropTabGetPropOffset(const LpPrtStdPropertyTable *pTable, LwInt32 iCode) {
    const LwInt32 i = LpPrtStdPropTabGetPropIndex(pTable, iCode);
    // Offset 0 is a valid answer, so callers must test for a negative value and not for zero.
    return i < 0 ? -1 : pTable->offsets[i];
}

LwInt32 _lpPrtStdPropTabCompareProp(const LpPrtStdPropertyTable *pTable, LwInt32 iCount, const LwInt32 *pCodes,
                                    const LwInt32 *pSizes) {
    for (LwInt32 i = 0; i < iCount; ++i) {
        const LwInt32 j = LpPrtStdPropTabGetPropIndex(pTable, pCodes[i]);
        // The size asked for is held against the padded size, so 13 does not match an entry padded
        // to 16.
        if (j < 0 || pTable->paddedSizes[j] != pSizes[i]) {
            return 0;
        }
    }
    return 1;
}

LpPrtStdPropertyTable *_lpPrtStdPropTabAdd(LpPrtStdPropertyTable *pMember, LpPrtStdPropertyTable *pTable) {
    return _lpPrtStdRingInsertAfter(pMember, pTable);
}

LwInt32 _lpPrtStdSetPropTabPostReadCBack(LpPrtStdPropTabCallBack fpCallBack) {
    lpPrtStdGlobals.propTabAfterReadHook = fpCallBack;
    return 1;
}
LwInt32 _lpPrtStdSetPropTabDtorCBack(LpPrtStdPropTabCallBack fpCallBack) {
    lpPrtStdGlobals.propTabBeforeFreeHook = fpCallBack;
    return 1;
}
LwInt32 _lpPrtStdGetPropTabPostReadCBack(LpPrtStdPropTabCallBack *pfpCallBack) {
    *pfpCallBack = lpPrtStdGlobals.propTabAfterReadHook;
    return 1;
}
LwInt32 _lpPrtStdGetPropTabDtorCBack(LpPrtStdPropTabCallBack *pfpCallBack) {
    *pfpCallBack = lpPrtStdGlobals.propTabBeforeFreeHook;
    return 1;
}

LpPrtStdPropertyTable *_lpPrtStdEmitterStdPropTabCreate() {
    // The size is already a multiple of 4, so a second call finds the first table and shares it,
    // adding a reference.
    const LwInt32 iCode = PropEmitterBasics, iSize = 192;
    return LpPrtStdPropTabCreate(1, &iCode, &iSize);
}

LpPrtStdPropertyTable *_lpPrtStdParticleStdPropTabCreate() {
    const LwInt32 iCode = PropParticleHeader, iSize = 16;
    return LpPrtStdPropTabCreate(1, &iCode, &iSize);
}
