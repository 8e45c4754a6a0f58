// The two key sorts of the pipeline code: a radix-exchange sort on unsigned
// 32-bit keys (partitions by key bit with an explicit stack, finished by
// straight insertion) and a selection sort on signed keys. Records of any
// stride are exchanged in place.

#include <cstring>

#include "SceneLib/src/pipe/p2/LxPipeline.h"

namespace {

LwUInt8 *At(void *pBase, LwUInt32 i, LwUInt32 uStride) { return static_cast<LwUInt8 *>(pBase) + size_t(i) * uStride; }

LwUInt32 Key(void *pBase, LwUInt32 i, LwUInt32 uStride, LwUInt32 uKeyOffset) {
    LwUInt32 uKey;
    std::memcpy(&uKey, At(pBase, i, uStride) + uKeyOffset, 4);
    return uKey;
}

// Four bytes at a time over the whole record.
void Exchange(void *pBase, LwUInt32 i, LwUInt32 j, LwUInt32 uStride) {
    LwUInt8 *pA = At(pBase, i, uStride), *pB = At(pBase, j, uStride);
    for (LwUInt32 o = 0; o < uStride; o += 4) {
        LwUInt8 aTemp[4];
        const LwUInt32 uBytes = uStride - o < 4 ? uStride - o : 4;
        std::memcpy(aTemp, pA + o, uBytes);
        std::memcpy(pA + o, pB + o, uBytes);
        std::memcpy(pB + o, aTemp, uBytes);
    }
}

}  // namespace

LwUInt32 _lxNotAFunction17(LwUInt32 a) { return a * a; }

void _lx_rxRadixExchangeSort(void *pBase, LwUInt32 uCount, LwUInt32 uStride, LwUInt32 uKeyOffset, LwUInt32 uLowKey,
                             LwUInt32 uHighKey) {
    if (!pBase || uStride < uKeyOffset + 4 || uLowKey >= uHighKey) {
        return;
    }
    struct Partition {
        LwUInt32 lo, hi;
        LwInt32 bit;
    };
    Partition aStack[2 * 33];
    LwUInt32 uTop = 0;
    aStack[uTop++] = {0, uCount, 31 - __builtin_clz(uHighKey)};
    while (uTop > 0) {
        const Partition p = aStack[--uTop];
        if (p.hi - p.lo <= 5 || p.bit < 1) {
            continue;
        }
        const LwUInt32 uMask = 1u << p.bit;
        LwUInt32 i = p.lo, j = p.hi;  // [lo, i) clear, [j, hi) set
        while (i < j) {
            if (!(Key(pBase, i, uStride, uKeyOffset) & uMask)) {
                ++i;
            } else if (Key(pBase, j - 1, uStride, uKeyOffset) & uMask) {
                --j;
            } else {
                Exchange(pBase, i, j - 1, uStride);
                ++i;
                --j;
            }
        }
        aStack[uTop++] = {p.lo, i, p.bit - 1};
        aStack[uTop++] = {i, p.hi, p.bit - 1};
    }
    if (uCount < 2) {
        return;
    }
    // The smallest of the first five goes first: a guard for the insertion below.
    LwUInt32 uSmallest = 0;
    for (LwUInt32 i = 1; i < uCount && i < 5; ++i) {
        if (Key(pBase, i, uStride, uKeyOffset) < Key(pBase, uSmallest, uStride, uKeyOffset)) {
            uSmallest = i;
        }
    }
    if (uSmallest != 0) {
        Exchange(pBase, 0, uSmallest, uStride);
    }
    // The guard is the minimum only when bit 0 alone separates no more than five
    // records, so the insertion checks its bound as well.
    for (LwUInt32 i = 1; i < uCount; ++i) {
        for (LwUInt32 j = i; j > 0 && Key(pBase, j, uStride, uKeyOffset) < Key(pBase, j - 1, uStride, uKeyOffset);
             --j) {
            Exchange(pBase, j, j - 1, uStride);
        }
    }
}

void _lxSelectionSort(void *pBase, LwUInt32 uCount, LwUInt32 uStride, LwUInt32 uKeyOffset, LwUInt32 uLowKey,
                      LwUInt32 uHighKey) {
    if (!pBase || uStride < uKeyOffset + 4 || LwInt32(uLowKey) >= LwInt32(uHighKey) || uCount < 2) {
        return;
    }
    for (LwUInt32 i = 0; i + 1 < uCount; ++i) {
        LwUInt32 uMin = i;
        for (LwUInt32 j = i + 1; j < uCount; ++j) {
            if (LwInt32(Key(pBase, j, uStride, uKeyOffset)) < LwInt32(Key(pBase, uMin, uStride, uKeyOffset))) {
                uMin = j;
            }
        }
        if (uMin != i) {
            Exchange(pBase, i, uMin, uStride);
        }
    }
}
