// The resource arena: a byte-bounded cache of per-object instance data with
// least-recently-used eviction (resources module, plug-in 0x40B), and two
// allocators nothing in the program calls: the resource heap (first fit inside
// one area) and the data-block manager.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

struct LwResEntry;
typedef void (*LwResEntryDestroyNotify)(LwResEntry *pEntry);

// Header followed by the entry's data (at pEntry + 1).
struct LwResEntry {
    LwLLLink m_lLink;            // null next: outside the arena
    LwInt32 m_iSize;             // bytes of data
    void *m_pOwner;
    LwResEntry **m_ppOwnerRef;   // cleared when the entry is freed
    LwResEntryDestroyNotify m_fpDestroyNotify;
};

LwResEntry *LwResourcesAllocateResEntry(void *pOwner, LwResEntry **ppOwnerRef, LwInt32 iSize,
                                        LwResEntryDestroyNotify fpDestroyNotify);
LwResEntry *LwResourcesUseResEntry(LwResEntry *pEntry);
LwBool LwResourcesFreeResEntry(LwResEntry *pEntry);
LwBool LwResourcesEmptyArena();
LwBool LwResourcesSetArenaSize(LwUInt32 uSize);  // before open: stored for the next open
LwUInt32 LwResourcesGetArenaSize();
LwUInt32 LwResourcesGetArenaUsage();  // this frame's bytes plus those evicted while in use
void _lwResourcesPurge();             // per frame: the current-frame list ages

void *_lwResourcesOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lwResourcesClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
extern LwInt32 resourcesModule;

// ---- Resource heap ------------------------------------------------------
// Blocks laid end to end inside the area, each a 48-byte header then a
// payload whose size is a multiple of 32.

struct LwResHeap;
struct lwResHeapBlockHeader {
    LwResHeap *m_pHeap;
    lwResHeapBlockHeader *m_pNext;
    lwResHeapBlockHeader *m_pPrev;
    LwUInt32 m_uSize;   // payload bytes
    LwUInt32 m_uFlags;  // bit 0: in use
    LwUInt8 m_aPad[16];
};
struct LwResHeap {
    lwResHeapBlockHeader *m_pFirst;
    lwResHeapBlockHeader *m_pFirstFree;
};

LwBool _lwResHeapInit(void *pArea, LwUInt32 uSize);  // the heap record sits at pArea
LwBool _lwResHeapClose();
void *_lwResHeapAlloc(void *pHeap, LwUInt32 uSize);
void *_lwResHeapCalloc(void *pHeap, LwUInt32 uCount, LwUInt32 uSize);
void *_lwResHeapRealloc(void *pPayload, LwUInt32 uSize);
void _lwResHeapFree(void *pPayload);
LwBool _lwResHeapGetStats(void *pHeap, LwUInt32 *puUsedTotal, LwUInt32 *puFreeTotal, LwUInt32 *puLargestUsed,
                          LwUInt32 *puLargestFree, LwUInt32 *puSmallestUsed, LwUInt32 *puSmallestFree);

// ---- Data-block manager -------------------------------------------------
// Blocks packed in one growing buffer, each its recall callback then data.
// Data addresses go stale when the buffer moves; offsets stay valid.

typedef void (*LwDataBlockRecall)(void *pData);
struct LwDataBlockMgr {
    LwUInt8 *m_pData;
    LwUInt32 m_uCapacity;
    LwUInt32 m_uUsed;
    LwUInt32 *m_puOffsets;
    LwUInt32 m_uOffsetsCapacity;
    LwUInt32 m_uNumBlocks;
    LwUInt32 m_uEmptyCount;  // modulo 64
    LwUInt32 m_uHighWater;
};

LwDataBlockMgr *_lwDataBlockMgrCreate();
LwBool _lwDataBlockMgrDestroy(LwDataBlockMgr *pMgr);
void *_lwDataBlockMgrCreateBlock(LwDataBlockMgr *pMgr, LwUInt32 uSize, LwDataBlockRecall fpRecall);
LwDataBlockMgr *_lwDataBlockMgrRecallBlocks(LwDataBlockMgr *pMgr, LwInt32 iOrder);  // 1: first to last
LwDataBlockMgr *_lwDataBlockMgrEmptyBlocks(LwDataBlockMgr *pMgr);
