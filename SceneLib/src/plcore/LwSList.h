// The simple list: a growable array of fixed-size entries. Records come from
// the simple-list free list; growth is by a quarter (by one below 4 entries);
// emptying keeps the array; a failed growth leaves the list as it was.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

struct LwSList {
    LwUInt8 *m_pEntries;
    LwInt32 m_iNumEntries;
    LwInt32 m_iCapacity;
    LwInt32 m_iEntrySize;
};

LwSList *_lwSListCreate(LwInt32 iEntrySize, LwUInt32 uHint);
LwSList *_lwSListCreateZQB(LwInt32 iEntrySize, LwInt32 iInitialCapacity, LwUInt32 uHint);
void *_lwSListGetNewEntry(LwSList *pList, LwUInt32 uHint);
void *_lwSListGetNewEntries(LwSList *pList, LwInt32 iCount, LwUInt32 uHint);  // the first of them
void *_lwSListGetEntry(LwSList *pList, LwInt32 iIndex);
LwInt32 _lwSListGetNumEntries(const LwSList *pList);
void *_lwSListGetArray(LwSList *pList);  // null while empty
void *_lwSListGetBegin(LwSList *pList);
void *_lwSListGetEnd(LwSList *pList);    // one past the last entry
void _lwSListEmpty(LwSList *pList);      // count 0, array kept
LwBool _lwSListDestroyEntry(LwSList *pList, LwInt32 iIndex);  // later entries move down; 0 when out of range
void _lwSListDestroyEndEntries(LwSList *pList, LwInt32 iCount);
LwBool _lwSListDestroy(LwSList *pList);
void *_lwSListToArray(LwSList *pList);  // the array now belongs to the caller; the record is gone
LwBool _lwSListReleaseArray(void *pArray);
LwBool _lwSListDestroyArray(void *pArray);
