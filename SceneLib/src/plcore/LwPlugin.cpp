// The core of the plug-in registries: registration, block layout with
// validation words, and the constructor/destructor/copy runs. The extension
// chunk reader and writer live in LwPluginStream.cpp.

#include "SceneLib/src/plcore/LwPlugin.h"

#include <climits>
#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"

namespace {

// Keeps, for each kind of object, a linked list of plug-in blocks whose offsets are fixed at
// registration, then walks that list to build, check, copy and tear down objects. Opening creates
// the entry pool, which registration needs, and registration is refused once an engine instance
// exists, so an object's size stays stable while objects live. Construction and copying walk from
// first entry to last, destruction from last to first. Closing gives the entries back and returns
// their registries to base size, ready for another open.
LwFreeList toolkitRegEntriesSpace;
// Null before open and after close, which is how registration and close tell whether the pool
// exists.
LwFreeList *toolkitRegEntries = nullptr;
LwInt32 _lwPluginRegFreeListBlockSize = 64;

// With free lists off the entries are plain allocations, so close finds them
// through the registries that received one.
LwPluginRegistry **toolkitNonFLRegList = nullptr;
// Length of toolkitNonFLRegList; the array is reallocated for each new registry, so this is also
// its capacity.
LwInt32 numRegToolkits = 0;

bool FreeListsOff() { return _lwEngineHead()->m_fpFreeListAlloc == MallocWrapper; }

// Rounds up to a multiple of 4, leaving multiples alone: 5 becomes 8, 8 stays 8, 0 stays 0.
LwInt32 RoundUp4(LwInt32 i) { return (i + 3) & ~3; }

// Adds 4 for the leading word, then rounds up to 8: a current size of 8 gives 16 (word at 12,
// padding at 8 to 11), and 24 gives 32. The sum is done in 64 bits so a size near INT_MAX cannot
// overflow before the caller's range check.
long long BlockOffset(LwInt32 iCurrentSize) {
    return ((long long)iCurrentSize + 4 + lwPLUGINBLOCKALIGNMENT - 1) & ~(long long)(lwPLUGINBLOCKALIGNMENT - 1);
}

// The copy through memcpy makes no assumption about the alignment or type of the bytes at iOffset.
void WriteWord(void *pObject, LwInt32 iOffset) {
    LwUInt32 uCode = lwPLUGINVALIDATIONCODE;
    memcpy(static_cast<LwUInt8 *>(pObject) + iOffset, &uCode, sizeof(uCode));
}

// The word's bits that differ from the validation code: 0 when intact.
LwUInt32 WordDifference(const void *pObject, LwInt32 iOffset) {
    LwUInt32 uCode;
    memcpy(&uCode, static_cast<const LwUInt8 *>(pObject) + iOffset, sizeof(uCode));
    return uCode ^ lwPLUGINVALIDATIONCODE;
}

bool WordIntact(const void *pObject, LwInt32 iOffset) {
    LwUInt32 uCode;
    memcpy(&uCode, static_cast<const LwUInt8 *>(pObject) + iOffset, sizeof(uCode));
    return uCode == lwPLUGINVALIDATIONCODE;
}

// A broken word is only reported; the caller carries on, so callbacks still run on that object.
void Validate(const LwPluginRegistry *pReg, const void *pObject, const LwChar *pMessage) {
    if (!_lwPluginRegistryValidateObject(pReg, pObject)) {
        _lwdbsprintf("%s", pMessage);
    }
}

// Both objects of a copy checked in one walk of the entries; the messages
// come out as two separate checks would give them, the first object's first.
void ValidatePair(const LwPluginRegistry *pReg, const void *pFirst, const void *pSecond, const LwChar *pFirstMessage,
                  const LwChar *pSecondMessage) {
    LwUInt32 uFirstBroken = 0;  // any bit: a word differs
    LwUInt32 uSecondBroken = 0;
    // There is no early exit: differences are gathered with OR across every entry, so each object
    // yields at most one message however many of its words are damaged.
    for (const LwPluginRegEntry *pEntry = pReg->m_pFirstRegEntry; pEntry; pEntry = pEntry->m_pNext) {
        const LwInt32 iBefore = pEntry->m_iOffset - 4;
        const LwInt32 iAfter = pEntry->m_iOffset + RoundUp4(pEntry->m_iSize);
        uFirstBroken |= WordDifference(pFirst, iBefore) | WordDifference(pFirst, iAfter);
        uSecondBroken |= WordDifference(pSecond, iBefore) | WordDifference(pSecond, iAfter);
    }
    if (uFirstBroken != 0) {
        _lwdbsprintf("%s", pFirstMessage);
    }
    if (uSecondBroken != 0) {
        _lwdbsprintf("%s", pSecondMessage);
    }
}

// Adds the registry once, however many plug-ins it receives; a second listing would make close
// visit it twice. False means the list could not grow, and then the old list is still in place.
bool RememberRegistry(LwPluginRegistry *pReg) {
    for (LwInt32 i = 0; i < numRegToolkits; ++i) {
        if (toolkitNonFLRegList[i] == pReg) {
            return true;
        }
    }
    size_t uBytes = sizeof(LwPluginRegistry *) * size_t(numRegToolkits + 1);
    auto **ppList = static_cast<LwPluginRegistry **>(LwMalloc(uBytes, lwMEMHINTDUR_GLOBAL));
    if (!ppList) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        return false;
    }
    // The old array is released only after its pointers are copied, and numRegToolkits still holds
    // the old count at this point.
    if (toolkitNonFLRegList) {
        memcpy(ppList, toolkitNonFLRegList, sizeof(LwPluginRegistry *) * size_t(numRegToolkits));
        LwFree(toolkitNonFLRegList);
    }
    ppList[numRegToolkits++] = pReg;
    toolkitNonFLRegList = ppList;
    return true;
}

// Drops the links without freeing entries, so whoever calls this must release them as well. The
// size limit and the static flag are left as they are.
void ResetRegistry(LwPluginRegistry *pReg) {
    pReg->m_iSizeOfStruct = pReg->m_iOrigSizeOfStruct;
    pReg->m_pFirstRegEntry = nullptr;
    pReg->m_pLastRegEntry = nullptr;
}

// Runs for each pool entry in use at close. The registry pointer has to be read before the entry
// is freed; resetting the same registry again for its next entry changes nothing.
void ReleaseEntry(void *pEntry, void * /*pData*/) {
    auto *pRegEntry = static_cast<LwPluginRegEntry *>(pEntry);
    ResetRegistry(pRegEntry->m_pRegistry);
    LwFreeListFree(toolkitRegEntries, pRegEntry);
}

// A linear search in registration order; ids are unique within a registry because registration
// looks here first.
LwPluginRegEntry *FindEntry(const LwPluginRegistry *pReg, LwUInt32 uPluginID) {
    for (LwPluginRegEntry *pEntry = pReg->m_pFirstRegEntry; pEntry; pEntry = pEntry->m_pNext) {
        if (pEntry->m_uPluginID == uPluginID) {
            return pEntry;
        }
    }
    return nullptr;
}

}  // namespace

void *PluginDefaultConstructor(void *pObject, LwInt32, LwInt32) { return pObject; }
void *PluginDefaultDestructor(void *pObject, LwInt32, LwInt32) { return pObject; }
void *PluginDefaultCopy(void *pDst, const void *, LwInt32, LwInt32) { return pDst; }

LwInt32 _lwPluginRegistryAddPlugin(LwPluginRegistry *pReg, LwInt32 iSize, LwUInt32 uPluginID,
                                   LwPluginObjectConstructor fpConstruct, LwPluginObjectDestructor fpDestruct,
                                   LwPluginObjectCopy fpCopy) {
    if (!toolkitRegEntries) {
        return -1;
    }
    // Objects of every kind may already exist at their old size once an instance is open.
    if (_lwGetNumEngineInstances() > 0) {
        _lwErrorRecord(E_LW_PLUGININIT);
        return -1;
    }
    // Done before the entry is allocated, so close can reach every entry that gets linked. If a
    // later check refuses the plug-in, the registry merely stays listed, which is harmless because
    // close copes with an empty chain.
    if (FreeListsOff() && !RememberRegistry(pReg)) {
        return -1;
    }
    // The first registration wins: the new size and callbacks are ignored, and the caller gets an
    // offset to a block of the size registered earlier.
    if (const LwPluginRegEntry *pExisting = FindEntry(pReg, uPluginID)) {
        _lwErrorRecord(E_LW_PLUGININIT);
        _lwdbsprintf("Plugin ,Vendor ID = 0x%02x, Object ID = 0x%02x, already registered.\n", unsigned(uPluginID >> 8),
                     unsigned(uPluginID & 0xFF));
        return pExisting->m_iOffset;
    }
    long long llOffset = BlockOffset(pReg->m_iSizeOfStruct);
    // Block rounded up to 4 plus the trailing word. With a current size of 8 and a block of 5, the
    // offset is 16, the trailing word sits at 24 and the new size is 28.
    long long llNewSize = llOffset + ((iSize + 3LL) & ~3LL) + 4;
    if (iSize < 0 || llNewSize > INT_MAX) {
        return -1;
    }
    // A limit of 0 means none. The comparison uses the whole object, base fields and padding
    // included, not just the plug-in's block.
    if (pReg->m_iMaxSizeOfStruct != 0 && llNewSize > pReg->m_iMaxSizeOfStruct) {
        return -1;
    }
    // Allocated after all the checks and before any link changes, so a failure here leaves the
    // chain and the size untouched.
    auto *pEntry = static_cast<LwPluginRegEntry *>(LwFreeListAlloc(toolkitRegEntries, lwMEMHINTDUR_GLOBAL));
    if (!pEntry) {
        return -1;
    }
    pEntry->m_iOffset = LwInt32(llOffset);
    pEntry->m_iSize = iSize;
    pEntry->m_uPluginID = uPluginID;
    // Stream callbacks start out null and are attached afterwards by id through the functions
    // below.
    pEntry->m_fpReadCB = nullptr;
    pEntry->m_fpWriteCB = nullptr;
    pEntry->m_fpGetSizeCB = nullptr;
    pEntry->m_fpAlwaysCB = nullptr;
    pEntry->m_fpRightsCB = nullptr;
    // Substituting defaults here lets the object runs call these three without testing for null.
    pEntry->m_fpConstructCB = fpConstruct ? fpConstruct : PluginDefaultConstructor;
    pEntry->m_fpDestructCB = fpDestruct ? fpDestruct : PluginDefaultDestructor;
    pEntry->m_fpCopyCB = fpCopy ? fpCopy : PluginDefaultCopy;
    pEntry->m_pNext = nullptr;
    pEntry->m_pPrev = pReg->m_pLastRegEntry;
    pEntry->m_pRegistry = pReg;
    // Appending at the tail keeps offsets rising along the chain and makes the previous links
    // usable for unwinding.
    if (pReg->m_pLastRegEntry) {
        pReg->m_pLastRegEntry->m_pNext = pEntry;
    } else {
        pReg->m_pFirstRegEntry = pEntry;
    }
    pReg->m_pLastRegEntry = pEntry;
    pReg->m_iSizeOfStruct = LwInt32(llNewSize);
    return pEntry->m_iOffset;
}

const LwPluginRegEntry *_lwPluginRegistryFindEntry(const LwPluginRegistry *pReg, LwUInt32 uPluginID) {
    return FindEntry(pReg, uPluginID);
}

// Replaces all three callbacks together, so a null argument clears one set earlier. The block
// itself must already be registered.
LwInt32 _lwPluginRegistryAddPluginStream(LwPluginRegistry *pReg, LwUInt32 uPluginID,
                                         LwPluginDataChunkReadCallBack fpRead, LwPluginDataChunkWriteCallBack fpWrite,
                                         LwPluginDataChunkGetSizeCallBack fpGetSize) {
    LwPluginRegEntry *pEntry = FindEntry(pReg, uPluginID);
    if (!pEntry) {
        return -1;
    }
    pEntry->m_fpReadCB = fpRead;
    pEntry->m_fpWriteCB = fpWrite;
    pEntry->m_fpGetSizeCB = fpGetSize;
    return pEntry->m_iOffset;
}

LwInt32 _lwPluginRegistryAddPlgnStrmlwysCB(LwPluginRegistry *pReg, LwUInt32 uPluginID,
                                           LwPluginDataChunkAlwaysCallBack fpAlways) {
    LwPluginRegEntry *pEntry = FindEntry(pReg, uPluginID);
    if (!pEntry) {
        return -1;
    }
    pEntry->m_fpAlwaysCB = fpAlways;
    return pEntry->m_iOffset;
}

LwInt32 _lwPluginRegistryAddPlgnStrmRightsCB(LwPluginRegistry *pReg, LwUInt32 uPluginID,
                                             LwPluginDataChunkRightsCallBack fpRights) {
    LwPluginRegEntry *pEntry = FindEntry(pReg, uPluginID);
    if (!pEntry) {
        return -1;
    }
    pEntry->m_fpRightsCB = fpRights;
    return pEntry->m_iOffset;
}

LwInt32 _lwPluginRegistryGetPluginOffset(const LwPluginRegistry *pReg, LwUInt32 uPluginID) {
    const LwPluginRegEntry *pEntry = FindEntry(pReg, uPluginID);
    return pEntry ? pEntry->m_iOffset : -1;
}

// Must run before the first validation of an object, since fresh memory would otherwise be
// reported as corrupt. Block contents are not touched.
void _lwPluginRegistryPlaceValidationCodes(const LwPluginRegistry *pReg, void *pObject) {
    for (const LwPluginRegEntry *pEntry = pReg->m_pFirstRegEntry; pEntry; pEntry = pEntry->m_pNext) {
        WriteWord(pObject, pEntry->m_iOffset - 4);
        WriteWord(pObject, pEntry->m_iOffset + RoundUp4(pEntry->m_iSize));
    }
}

// Stops at the first damaged word. An object whose registry has no plug-ins counts as intact.
LwBool _lwPluginRegistryValidateObject(const LwPluginRegistry *pReg, const void *pObject) {
    for (const LwPluginRegEntry *pEntry = pReg->m_pFirstRegEntry; pEntry; pEntry = pEntry->m_pNext) {
        if (!WordIntact(pObject, pEntry->m_iOffset - 4) ||
            !WordIntact(pObject, pEntry->m_iOffset + RoundUp4(pEntry->m_iSize))) {
            return 0;
        }
    }
    return 1;
}

const LwPluginRegistry *_lwPluginRegistryInitObject(const LwPluginRegistry *pReg, void *pObject) {
    _lwPluginRegistryPlaceValidationCodes(pReg, pObject);
    for (const LwPluginRegEntry *pEntry = pReg->m_pFirstRegEntry; pEntry; pEntry = pEntry->m_pNext) {
        if (!pEntry->m_fpConstructCB(pObject, pEntry->m_iOffset, pEntry->m_iSize)) {
            // Starts at the previous entry because the constructor that failed is expected to have
            // left nothing behind; its own destructor is not run.
            for (const LwPluginRegEntry *pDone = pEntry->m_pPrev; pDone; pDone = pDone->m_pPrev) {
                pDone->m_fpDestructCB(pObject, pDone->m_iOffset, pDone->m_iSize);
            }
            return nullptr;
        }
    }
    // Checked once all constructors ran: a check after each one walked every
    // entry again, quadratic in the plug-ins, on every object made.
    Validate(pReg, pObject, "Object plugin memory has become corrupt during construction");
    return pReg;
}

// Reverse order lets a plug-in's destructor still rely on blocks registered before its own.
// Destructor results are ignored, so one answering null does not stop the run.
const LwPluginRegistry *_lwPluginRegistryDeInitObject(const LwPluginRegistry *pReg, void *pObject) {
    Validate(pReg, pObject, "Object plugin memory is corrupt at destruction");
    for (const LwPluginRegEntry *pEntry = pReg->m_pLastRegEntry; pEntry; pEntry = pEntry->m_pPrev) {
        pEntry->m_fpDestructCB(pObject, pEntry->m_iOffset, pEntry->m_iSize);
    }
    return pReg;
}

// The destination must already be initialised, as its validation words are checked before any
// callback runs. Callback results are ignored.
const LwPluginRegistry *_lwPluginRegistryCopyObject(const LwPluginRegistry *pReg, void *pDst, const void *pSrc) {
    ValidatePair(pReg, pSrc, pDst, "Source object plugin memory is corrupt at copy",
                 "Destination object plugin memory is corrupt at copy");
    for (const LwPluginRegEntry *pEntry = pReg->m_pFirstRegEntry; pEntry; pEntry = pEntry->m_pNext) {
        pEntry->m_fpCopyCB(pDst, pSrc, pEntry->m_iOffset, pEntry->m_iSize);
    }
    ValidatePair(pReg, pSrc, pDst, "Source object plugin memory has become corrupt during copy",
                 "Destination object plugin memory has become corrupt during copy");
    return pReg;
}

// Refused once any plug-in has been added, because the size then no longer equals the base size.
LwBool _lwPluginRegistrySetStaticPluginsSize(LwPluginRegistry *pReg, LwInt32 iSize) {
    if (pReg->m_iSizeOfStruct != pReg->m_iOrigSizeOfStruct) {
        return 0;
    }
    if (pReg->m_iMaxSizeOfStruct <= 0 || pReg->m_iMaxSizeOfStruct > iSize) {
        pReg->m_iMaxSizeOfStruct = pReg->m_iSizeOfStruct + iSize;
    }
    pReg->m_iStaticAlloc = 1;
    return 1;
}

LwBool _lwPluginRegistryOpen() {
    toolkitRegEntries = LwFreeListCreateAndPreallocateSpace(
        sizeof(LwPluginRegEntry), _lwPluginRegFreeListBlockSize,
        alignof(LwPluginRegEntry) > 4 ? LwInt32(alignof(LwPluginRegEntry)) : 4, 0, &toolkitRegEntriesSpace,
        lwMEMHINTDUR_GLOBAL);
    toolkitNonFLRegList = nullptr;
    numRegToolkits = 0;
    return toolkitRegEntries ? 1 : 0;
}

LwBool _lwPluginRegistryClose() {
    // Closing without a successful open, or closing twice, counts as success.
    if (!toolkitRegEntries) {
        return 1;
    }
    LwFreeListForAllUsed(toolkitRegEntries, ReleaseEntry, nullptr);
    if (toolkitNonFLRegList) {
        for (LwInt32 i = 0; i < numRegToolkits; ++i) {
            LwPluginRegistry *pReg = toolkitNonFLRegList[i];
            for (LwPluginRegEntry *pEntry = pReg->m_pFirstRegEntry; pEntry;) {
                // The link is read before the entry is freed, since the entry's memory cannot be
                // used afterwards.
                LwPluginRegEntry *pNext = pEntry->m_pNext;
                LwFreeListFree(toolkitRegEntries, pEntry);
                pEntry = pNext;
            }
            ResetRegistry(pReg);
        }
        LwFree(toolkitNonFLRegList);
        toolkitNonFLRegList = nullptr;
        numRegToolkits = 0;
    }
    // Destroyed last, because the frees above still go through this pool.
    LwFreeListDestroy(toolkitRegEntries);
    toolkitRegEntries = nullptr;
    return 1;
}

// Takes effect at the next open; a pool that already exists keeps its block size.
void LwPluginRegistrySetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lwPluginRegFreeListBlockSize = iEntriesPerBlock; }
