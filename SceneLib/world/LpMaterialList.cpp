// Material lists: arrays of counted material references growing by 20
// entries, and their chunk (type 8), in which an entry whose material stands
// in an earlier entry is written as that entry's index, so each shared
// material is written once.

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpMaterial.h"

namespace {

// The hint passed with each allocation of an entry array, so the first block and its later growth
// carry the same one.
constexpr LwUInt32 lpHINT_MATLIST = 0x1030008;

// -1 when no earlier entry holds the material, else the nearest earlier index.
LwInt32 EntryCode(const LpMaterialList *pList, LwInt32 i) {
    // Searching backwards finds the nearest holder: A, A, A gives -1, 0, 1, and A, B, A gives -1,
    // -1, 0.
    for (LwInt32 j = i - 1; j >= 0; --j) {
        if (pList->materials[j] == pList->materials[i]) {
            return j;
        }
    }
    return -1;
}

// The count is 16 bits: a reference past its top would wrap it, and the next
// destroy would free a material that entries still hold.
constexpr LwInt16 lpMATERIALMAXREFERENCES = 0x7FFF;
// To be called before each LpMaterialAddRef in this file; at 0x7FFF it records the range error and
// the caller must take no reference.
bool CanReference(const LpMaterial *pMaterial) {
    if (pMaterial->referenceCount >= lpMATERIALMAXREFERENCES) {
        _lwErrorRecord(E_LW_RANGE);
        return false;
    }
    return true;
}

// Sets the capacity to exactly iCapacity and leaves count alone. The fields change only once the
// new block exists, so a refused growth leaves the list as it was. Slots from count upwards are
// not initialised.
bool Grow(LpMaterialList *pList, LwInt32 iCapacity) {
    const size_t uBytes = size_t(iCapacity) * sizeof(LpMaterial *);
    auto **ppMaterials = static_cast<LpMaterial **>(pList->materials ? LwRealloc(pList->materials, uBytes, lpHINT_MATLIST)
                                                                     : LwMalloc(uBytes, lpHINT_MATLIST));
    if (!ppMaterials) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        return false;
    }
    pList->materials = ppMaterials;
    pList->capacity = iCapacity;
    return true;
}

}  // namespace

LpMaterialList *_lpMaterialListInitialize(LpMaterialList *pList) {
    *pList = LpMaterialList{};
    return pList;
}

// Drops one reference per entry, so a material standing in three entries is dropped three times,
// matching what the appends took. Ends with an empty list, on which a second call does nothing.
LpMaterialList *_lpMaterialListDeinitialize(LpMaterialList *pList) {
    for (LwInt32 i = 0; i < pList->count; ++i) {
        if (pList->materials[i]) {
            LpMaterialDestroy(pList->materials[i]);
            pList->materials[i] = nullptr;
        }
    }
    if (pList->materials) {
        LwFree(pList->materials);
    }
    return _lpMaterialListInitialize(pList);
}

// Reserves storage only: count stays, and the new slots hold nothing until they are appended to.
LpMaterialList *_lpMaterialListSetSize(LpMaterialList *pList, LwInt32 iSize) {
    if (pList->capacity < iSize && !Grow(pList, iSize)) {
        return nullptr;
    }
    return pList;
}

// Both refusals come before the reference is taken, so a return of -1 leaves the material's count
// and the list's entries unchanged. With 20 entries in 20 slots the list grows to 40 and the new
// index is 20.
LwInt32 _lpMaterialListAppendMaterial(LpMaterialList *pList, LpMaterial *pMaterial) {
    if (!CanReference(pMaterial)) {
        return -1;
    }
    if (pList->count >= pList->capacity && !Grow(pList, pList->capacity + lpMATERIALLISTGROWTH)) {
        return -1;
    }
    pList->materials[pList->count] = LpMaterialAddRef(pMaterial);
    return pList->count++;
}

// Searches from the end, so for A, B, A the index of A is 2, not 0.
LwInt32 _lpMaterialListFindMaterialIndex(const LpMaterialList *pList, const LpMaterial *pMaterial) {
    for (LwInt32 i = pList->count - 1; i >= 0; --i) {
        if (pList->materials[i] == pMaterial) {
            return i;
        }
    }
    return -1;
}

LpMaterial *_lpMaterialListGetMaterial(const LpMaterialList *pList, LwInt32 iIndex) { return pList->materials[iIndex]; }

LpMaterial **_lpMaterialListAlloc(LwInt32 iCount) {
    return static_cast<LpMaterial **>(LwMalloc(size_t(iCount) * sizeof(LpMaterial *), lpHINT_MATLIST));
}

// Overwrites the destination without releasing it, so it must own nothing beforehand. The spare
// capacity is copied as well, and a failure returns null with the destination empty.
LpMaterialList *_lpMaterialListCopy(LpMaterialList *pDestination, const LpMaterialList *pSource) {
    pDestination->count = pSource->count;
    pDestination->capacity = pSource->capacity;
    pDestination->materials = nullptr;
    if (!pSource->materials) {
        return pDestination;
    }
    pDestination->materials = _lpMaterialListAlloc(pSource->capacity);
    if (!pDestination->materials) {
        _lwErrorRecord(E_LW_NOMEM, int(size_t(pSource->capacity) * sizeof(LpMaterial *)));
        return _lpMaterialListInitialize(pDestination), nullptr;
    }
    // count is already the full one, so a refusal halfway makes the cleanup walk entries not yet
    // filled. Null slots let it skip those and drop just the references taken.
    for (LwInt32 i = 0; i < pSource->capacity; ++i) {
        pDestination->materials[i] = nullptr;
    }
    for (LwInt32 i = 0; i < pSource->count; ++i) {
        if (!CanReference(pSource->materials[i])) {
            return _lpMaterialListDeinitialize(pDestination), nullptr;  // drops the references taken so far
        }
        pDestination->materials[i] = LpMaterialAddRef(pSource->materials[i]);
    }
    return pDestination;
}

// ---- Chunk ------------------------------------------------------------------------------

LwUInt32 _lpMaterialListStreamGetSize(const LpMaterialList *pList) {
    // 12 bytes of struct chunk header, 4 for the count and 4 per code; the list chunk's own header
    // is left out. Three entries give 28 before any material.
    LwUInt32 uSize = 16 + 4 * LwUInt32(pList->count);
    for (LwInt32 i = 0; i < pList->count; ++i) {
        if (EntryCode(pList, i) < 0) {
            // 12 more for the material chunk's header, which LpMaterialStreamGetSize does not
            // count.
            uSize += 12 + LpMaterialStreamGetSize(pList->materials[i]);
        }
    }
    return uSize;
}

const LpMaterialList *_lpMaterialListStreamWrite(const LpMaterialList *pList, LwStream *pStream) {
    if (!_lwStreamWriteChunkHeader(pStream, lpID_MATLIST, _lpMaterialListStreamGetSize(pList)) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, 4 * LwUInt32(pList->count) + 4) ||
        !LwStreamWriteInt32(pStream, &pList->count, 4)) {
        return nullptr;
    }
    // All codes go first, inside the struct chunk; the material chunks follow in entry order, and
    // the reader pairs them with the negative codes by that order alone.
    for (LwInt32 i = 0; i < pList->count; ++i) {
        const LwInt32 iCode = EntryCode(pList, i);
        if (!LwStreamWriteInt32(pStream, &iCode, 4)) {
            return nullptr;
        }
    }
    for (LwInt32 i = 0; i < pList->count; ++i) {
        if (EntryCode(pList, i) < 0 && !LpMaterialStreamWrite(pList->materials[i], pStream)) {
            return nullptr;
        }
    }
    return pList;
}

LpMaterialList *_lpMaterialListStreamRead(LwStream *pStream, LpMaterialList *pList) {
    LwInt32 iCount = 0;
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, nullptr, nullptr) || !LwStreamReadInt32(pStream, &iCount, 4)) {
        return nullptr;
    }
    // Nothing the list held is released, so the caller passes one that owns nothing.
    _lpMaterialListInitialize(pList);
    // The code bytes must fit 32 bits: 0x3FFFFFFF entries take 0xFFFFFFFC bytes, while 0x40000000
    // would wrap to 0.
    if (iCount < 0 || iCount > 0x3FFFFFFF) {  // negative, or codes past 4 GB
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    if (iCount == 0) {
        return pList;
    }
    // The codes are read before anything is sized by the count, so a count the
    // stream does not hold never becomes an allocation.
    auto *pCodes = static_cast<LwInt32 *>(_lwStreamReadAllocated(pStream, 4 * LwUInt32(iCount), 0x10501));
    if (!pCodes) {
        return nullptr;
    }
    LwMemNative32(pCodes, 4 * LwUInt32(iCount));
    // Reserves all slots at once, so the appends below do not grow the array: three entries get a
    // capacity of 3, not 20.
    bool bOk = _lpMaterialListSetSize(pList, iCount) != nullptr;
    for (LwInt32 i = 0; bOk && i < iCount; ++i) {
        if (pCodes[i] >= 0) {
            if (pCodes[i] >= i) {
                _lwErrorRecord(E_LW_READ);  // must name an earlier entry
                bOk = false;
                break;
            }
            // Entries below i are already filled, so the index is valid, and the repeated entry
            // takes a reference of its own.
            bOk = _lpMaterialListAppendMaterial(pList, pList->materials[pCodes[i]]) >= 0;
            continue;
        }
        LpMaterial *pMaterial = nullptr;
        if (!LwStreamFindChunk(pStream, lpID_MATERIAL, nullptr, nullptr) || !(pMaterial = LpMaterialStreamRead(pStream))) {
            bOk = false;
            break;
        }
        // A material just read has one reference; the append makes it two and the destroy below
        // leaves one. If the append is refused, that same destroy frees the material.
        bOk = _lpMaterialListAppendMaterial(pList, pMaterial) >= 0;
        LpMaterialDestroy(pMaterial);  // the list holds its own reference
    }
    LwFree(pCodes);
    if (!bOk) {
        // count covers only the entries appended so far, so the unfilled slots are not touched.
        _lpMaterialListDeinitialize(pList);
        return nullptr;
    }
    return pList;
}
