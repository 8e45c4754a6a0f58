// The memory module: the host's memory functions (or the C library's), the
// static master and simple-list free lists, and the list of all free lists.
// Opened first and closed last by the engine.

#include "SceneLib/src/plcore/LwMemory.h"

#include <cstdlib>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/plcore/LwSList.h"

namespace {

// Per thread: the loading thread and the main thread allocate at once, and
// each asks about its own last allocation.
thread_local const LwChar *s_pLastAllocFile = "";
thread_local LwUInt32 s_uLastAllocLine = 0;

LwFreeList s_MasterFreeList;
LwFreeList s_SListFreeList;

constexpr LwInt32 lwMASTERENTRIESPERBLOCK = 16;
constexpr LwInt32 lwSLISTENTRIESPERBLOCK = 256;

// Records hold pointers: on a 64-bit host they need 8-byte alignment.
constexpr LwInt32 AlignmentOf(size_t uNatural) { return uNatural > 4 ? LwInt32(uNatural) : 4; }

}  // namespace

LwFreeList *_masterFreeListPtr = nullptr;
LwFreeList *_LwSListFreeList = nullptr;

void *HMalloc(size_t uSize, LwUInt32 /*uHint*/) { return malloc(uSize); }
void *HRealloc(void *pMemory, size_t uSize, LwUInt32 /*uHint*/) { return realloc(pMemory, uSize); }
void *HCalloc(size_t uCount, size_t uSize, LwUInt32 /*uHint*/) { return calloc(uCount, uSize); }

void _lwMemorySetLastAlloc(const LwChar *pFile, LwUInt32 uLine) {
    s_pLastAllocFile = pFile;
    s_uLastAllocLine = uLine;
}
const LwChar *LwMemoryGetLastAllocFile() { return s_pLastAllocFile; }
LwUInt32 LwMemoryGetLastAllocLine() { return s_uLastAllocLine; }

LwMemoryFunctions *LwOsGetMemoryInterface() { return &_lwEngineHead()->m_sMemoryFuncs; }

void *LwMalloc(size_t uSize, LwUInt32 uHint, const LwChar *pFile, LwUInt32 uLine) {
    _lwMemorySetLastAlloc(pFile, uLine);
    return _lwEngineHead()->m_sMemoryFuncs.m_fpMalloc(uSize, uHint);
}
void LwFree(void *pMemory) { _lwEngineHead()->m_sMemoryFuncs.m_fpFree(pMemory); }
void *LwRealloc(void *pMemory, size_t uSize, LwUInt32 uHint, const LwChar *pFile, LwUInt32 uLine) {
    _lwMemorySetLastAlloc(pFile, uLine);
    return _lwEngineHead()->m_sMemoryFuncs.m_fpRealloc(pMemory, uSize, uHint);
}
void *LwCalloc(size_t uCount, size_t uSize, LwUInt32 uHint, const LwChar *pFile, LwUInt32 uLine) {
    _lwMemorySetLastAlloc(pFile, uLine);
    return _lwEngineHead()->m_sMemoryFuncs.m_fpCalloc(uCount, uSize, uHint);
}

LwBool _lwMemoryOpen(const LwMemoryFunctions *pFunctions) {
    LwMemoryFunctions &funcs = _lwEngineHead()->m_sMemoryFuncs;
    if (pFunctions) {
        if (!pFunctions->m_fpMalloc || !pFunctions->m_fpFree || !pFunctions->m_fpRealloc || !pFunctions->m_fpCalloc) {
            return 0;
        }
        funcs = *pFunctions;
    } else {
        funcs = LwMemoryFunctions{HMalloc, free, HRealloc, HCalloc};
    }

    // The master list pools the records of the lists the library creates; it
    // is not in the list of all free lists, so purges never see it.
    _masterFreeListPtr = nullptr;
    if (!LwFreeListCreateAndPreallocateSpace(sizeof(LwFreeList), lwMASTERENTRIESPERBLOCK,
                                             AlignmentOf(alignof(LwFreeList)), 0, &s_MasterFreeList,
                                             lwMEMHINTDUR_GLOBAL)) {
        return 0;
    }
    _lwLinkListRemove(&s_MasterFreeList.m_lLink);
    _lwLinkListInitialize(&s_MasterFreeList.m_lLink);
    _lwLinkListInitialize(_lwFreeListGetAllList());
    _masterFreeListPtr = &s_MasterFreeList;

    _LwSListFreeList = LwFreeListCreateAndPreallocateSpace(sizeof(LwSList), lwSLISTENTRIESPERBLOCK,
                                                           AlignmentOf(alignof(LwSList)), 0, &s_SListFreeList,
                                                           lwMEMHINTDUR_GLOBAL);
    if (!_LwSListFreeList) {
        _masterFreeListPtr = nullptr;
        return 0;
    }
    return 1;
}

void _lwMemoryClose() {
    if (_LwSListFreeList) {
        LwFreeListDestroy(_LwSListFreeList);
        _LwSListFreeList = nullptr;
    }
    // Lists their modules forgot.
    LwLLLink *pAll = _lwFreeListGetAllList();
    while (!_lwLinkListEmpty(pAll)) {
        LwFreeListDestroy(LW_LINK_OWNER(pAll->m_pNext, LwFreeList, m_lLink));
    }
    if (_masterFreeListPtr) {
        LwFreeList *pMaster = _masterFreeListPtr;
        _masterFreeListPtr = nullptr;
        LwFreeListDestroy(pMaster);
    }
}
