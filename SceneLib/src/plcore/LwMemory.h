// The memory functions the library allocates with, free lists (pools of
// fixed-size entries carved out of blocks) and the list of all free lists.
// Every allocation of the library goes through the engine record's memory
// function table; nothing here calls the C library's allocator directly.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

// The host's allocator. The hint's low 16 bits name the allocating plug-in or
// chunk type, bits 16-19 a category (1 scratch, 3 object, 4 engine lifetime),
// bit 24 a resize; the library never interprets it.
struct LwMemoryFunctions {
    void *(*m_fpMalloc)(size_t uSize, LwUInt32 uHint);
    void (*m_fpFree)(void *pMemory);
    void *(*m_fpRealloc)(void *pMemory, size_t uSize, LwUInt32 uHint);
    void *(*m_fpCalloc)(size_t uCount, size_t uSize, LwUInt32 uHint);
};

constexpr LwUInt32 lwMEMHINTDUR_FUNCTION = 0x10000;  // scratch
constexpr LwUInt32 lwMEMHINTDUR_EVENT = 0x30000;     // objects
constexpr LwUInt32 lwMEMHINTDUR_GLOBAL = 0x40000;    // engine lifetime
constexpr LwUInt32 lwMEMHINTDUR_MASK = 0xF0000;
constexpr LwUInt32 lwMEMHINTFLAG_RESIZABLE = 0x1000000;

// The defaults installed without a host table: the C library, hints ignored.
void *HMalloc(size_t uSize, LwUInt32 uHint);
void *HRealloc(void *pMemory, size_t uSize, LwUInt32 uHint);
void *HCalloc(size_t uCount, size_t uSize, LwUInt32 uHint);

LwBool _lwMemoryOpen(const LwMemoryFunctions *pFunctions);  // null: the defaults
void _lwMemoryClose();
LwMemoryFunctions *LwOsGetMemoryInterface();  // the engine record's table

// Where the calling thread's last allocation came from (set by the library
// before allocating).
const LwChar *LwMemoryGetLastAllocFile();
LwUInt32 LwMemoryGetLastAllocLine();
void _lwMemorySetLastAlloc(const LwChar *pFile, LwUInt32 uLine);

// Shorthands for the engine record's memory table; they note the caller's
// file and line as the last allocation first.
void *LwMalloc(size_t uSize, LwUInt32 uHint, const LwChar *pFile = __builtin_FILE(), LwUInt32 uLine = __builtin_LINE());
void LwFree(void *pMemory);
void *LwRealloc(void *pMemory, size_t uSize, LwUInt32 uHint, const LwChar *pFile = __builtin_FILE(),
                LwUInt32 uLine = __builtin_LINE());
void *LwCalloc(size_t uCount, size_t uSize, LwUInt32 uHint, const LwChar *pFile = __builtin_FILE(),
               LwUInt32 uLine = __builtin_LINE());

// ---- Free lists ---------------------------------------------------------

enum LwFreeListFlag : LwUInt32 {
    lwFREELISTFLAG_STATIC = 0x1,      // the record belongs to its creator: destroy keeps it
    lwFREELISTFLAG_FREEBLOCKS = 0x2,  // a block whose last entry goes is released at once
};

// Blocks: next and previous block (16 bytes), a bitmap (one bit per entry,
// most significant bit first, set = in use), then the entries, the first at
// the alignment after the bitmap.
struct LwFreeList {
    LwUInt32 m_uEntrySize;           // requested size rounded up to the alignment
    LwUInt32 m_uEntrySizeRequested;
    LwUInt32 m_uEntriesPerBlock;
    LwUInt32 m_uHeapSize;            // bitmap bytes: (entries per block + 7) / 8
    LwUInt32 m_uAlignment;
    LwLLLink m_lBlockList;           // most recently added block first
    LwUInt32 m_uFlags;
    LwLLLink m_lLink;                // in the list of all free lists
    const LwChar *m_pFileCreate;
    LwInt32 m_iLineCreate;
};

LwFreeList *_lwFreeListCreate(LwInt32 iEntrySize, LwInt32 iEntriesPerBlock, LwInt32 iAlignment, LwUInt32 uHint,
                              const LwChar *pFile, LwInt32 iLine);
// With pRecord the caller owns the record (flags 3); iBlocksToPreallocate is ignored.
LwFreeList *LwFreeListCreateAndPreallocateSpace(LwInt32 iEntrySize, LwInt32 iEntriesPerBlock, LwInt32 iAlignment,
                                                LwInt32 iBlocksToPreallocate, LwFreeList *pRecord, LwUInt32 uHint);
LwBool LwFreeListDestroy(LwFreeList *pList);

// The two functions every module pools its objects through: the engine record's
// free-list pair (the real free list, or straight to the memory table when the
// engine was started with free lists off).
void *LwFreeListAlloc(LwFreeList *pList, LwUInt32 uHint);
LwFreeList *LwFreeListFree(LwFreeList *pList, void *pEntry);  // null when the entry is not the list's

void *_lwFreeListAllocReal(LwFreeList *pList, LwUInt32 uHint);
LwFreeList *_lwFreeListFreeReal(LwFreeList *pList, void *pEntry);
void *MallocWrapper(LwFreeList *pList, LwUInt32 uHint);
LwFreeList *FreeWrapper(LwFreeList *pList, void *pEntry);

typedef void (*LwFreeListCallBack)(void *pEntry, void *pData);
// Every in-use entry in block order; the callback may free the entry it gets.
// Null when the bitmap copy cannot be allocated.
LwFreeList *LwFreeListForAllUsed(LwFreeList *pList, LwFreeListCallBack fpCallBack, void *pData);

LwInt32 LwFreeListPurge(LwFreeList *pList);  // bytes released: blocks freed x entry size
LwInt32 LwFreeListPurgeAllFreeLists();
LwFreeList *LwFreeListSetFlags(LwFreeList *pList, LwUInt32 uFlags);  // ORs in, bit 0 excepted
LwUInt32 LwFreeListGetFlags(const LwFreeList *pList);
void _lwFreeListEnable();

// Head of the list of all live free lists (the master list is not in it).
LwLLLink *_lwFreeListGetAllList();
extern LwFreeList *_masterFreeListPtr;
extern LwFreeList *_LwSListFreeList;
