// Plug-in registries: per object kind, the extension blocks plug-ins append
// to every object, each guarded by validation words, with constructor,
// destructor, copy and stream callbacks run in registration order.
// Registries are static records; registration happens between engine init
// and open.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"

struct LwStream;

typedef void *(*LwPluginObjectConstructor)(void *pObject, LwInt32 iOffset, LwInt32 iSize);
typedef void *(*LwPluginObjectDestructor)(void *pObject, LwInt32 iOffset, LwInt32 iSize);
typedef void *(*LwPluginObjectCopy)(void *pDst, const void *pSrc, LwInt32 iOffset, LwInt32 iSize);
typedef LwStream *(*LwPluginDataChunkReadCallBack)(LwStream *pStream, LwInt32 iLength, void *pObject,
                                                    LwInt32 iOffset, LwInt32 iSize);
typedef LwStream *(*LwPluginDataChunkWriteCallBack)(LwStream *pStream, LwInt32 iLength, const void *pObject,
                                                     LwInt32 iOffset, LwInt32 iSize);
typedef LwInt32 (*LwPluginDataChunkGetSizeCallBack)(const void *pObject, LwInt32 iOffset, LwInt32 iSize);
typedef LwBool (*LwPluginDataChunkAlwaysCallBack)(void *pObject, LwInt32 iOffset, LwInt32 iSize);
typedef LwBool (*LwPluginDataChunkRightsCallBack)(void *pObject, LwInt32 iOffset, LwInt32 iSize, LwUInt32 uExtraData);

struct LwPluginRegistry;

struct LwPluginRegEntry {
    LwInt32 m_iOffset;  // where the block begins in the object
    LwInt32 m_iSize;
    LwUInt32 m_uPluginID;  // vendor << 8 | number; also its extension sub-chunk type
    LwPluginDataChunkReadCallBack m_fpReadCB;
    LwPluginDataChunkWriteCallBack m_fpWriteCB;
    LwPluginDataChunkGetSizeCallBack m_fpGetSizeCB;
    LwPluginDataChunkAlwaysCallBack m_fpAlwaysCB;
    LwPluginDataChunkRightsCallBack m_fpRightsCB;
    LwPluginObjectConstructor m_fpConstructCB;
    LwPluginObjectDestructor m_fpDestructCB;
    LwPluginObjectCopy m_fpCopyCB;
    LwPluginRegEntry *m_pNext;
    LwPluginRegEntry *m_pPrev;
    LwPluginRegistry *m_pRegistry;
};

struct LwPluginRegistry {
    LwInt32 m_iSizeOfStruct;     // current size, every block included
    LwInt32 m_iOrigSizeOfStruct; // the object's own size; close resets to it
    LwInt32 m_iMaxSizeOfStruct;  // 0: none
    LwInt32 m_iStaticAlloc;
    LwPluginRegEntry *m_pFirstRegEntry;
    LwPluginRegEntry *m_pLastRegEntry;
};

// A static registry for objects whose own fields take iBaseSize bytes.
constexpr LwPluginRegistry LwPluginRegistryMake(LwInt32 iBaseSize) {
    return LwPluginRegistry{iBaseSize, iBaseSize, 0, 0, nullptr, nullptr};
}

constexpr LwUInt32 lwPLUGINVALIDATIONCODE = 0x12345678;

// Block layout: each block begins at the next multiple of 8 that leaves room
// for its leading validation word (any padding goes before that word), so the
// pointers and doubles a plug-in keeps there are aligned whatever sizes were
// registered before it (objects themselves are allocated 8-aligned). The
// trailing word sits at the next multiple of 4 after the block.
constexpr LwInt32 lwPLUGINBLOCKALIGNMENT = 8;

// Offset of the new block, -1 when refused; a duplicate id answers the first
// registration's offset and records E_LW_PLUGININIT. Null callbacks mean
// "leave the object unchanged".
LwInt32 _lwPluginRegistryAddPlugin(LwPluginRegistry *pReg, LwInt32 iSize, LwUInt32 uPluginID,
                                   LwPluginObjectConstructor fpConstruct, LwPluginObjectDestructor fpDestruct,
                                   LwPluginObjectCopy fpCopy);
// These find the entry by id, store the callbacks and answer its offset, -1 when no entry has the id.
LwInt32 _lwPluginRegistryAddPluginStream(LwPluginRegistry *pReg, LwUInt32 uPluginID,
                                         LwPluginDataChunkReadCallBack fpRead, LwPluginDataChunkWriteCallBack fpWrite,
                                         LwPluginDataChunkGetSizeCallBack fpGetSize);
LwInt32 _lwPluginRegistryAddPlgnStrmlwysCB(LwPluginRegistry *pReg, LwUInt32 uPluginID,
                                           LwPluginDataChunkAlwaysCallBack fpAlways);
LwInt32 _lwPluginRegistryAddPlgnStrmRightsCB(LwPluginRegistry *pReg, LwUInt32 uPluginID,
                                             LwPluginDataChunkRightsCallBack fpRights);
LwInt32 _lwPluginRegistryGetPluginOffset(const LwPluginRegistry *pReg, LwUInt32 uPluginID);
const LwPluginRegEntry *_lwPluginRegistryFindEntry(const LwPluginRegistry *pReg, LwUInt32 uPluginID);

// Places the validation words and runs the constructors. A constructor that
// answers null unwinds the ones before it (reverse order) and the result is
// null: the caller must then free the object without de-initialising it.
const LwPluginRegistry *_lwPluginRegistryInitObject(const LwPluginRegistry *pReg, void *pObject);
const LwPluginRegistry *_lwPluginRegistryDeInitObject(const LwPluginRegistry *pReg, void *pObject);
const LwPluginRegistry *_lwPluginRegistryCopyObject(const LwPluginRegistry *pReg, void *pDst, const void *pSrc);

void _lwPluginRegistryPlaceValidationCodes(const LwPluginRegistry *pReg, void *pObject);
LwBool _lwPluginRegistryValidateObject(const LwPluginRegistry *pReg, const void *pObject);
LwBool _lwPluginRegistrySetStaticPluginsSize(LwPluginRegistry *pReg, LwInt32 iSize);

// Extension chunk (type 3) of an object: one sub-chunk per plug-in that writes data.
LwInt32 _lwPluginRegistryGetSize(const LwPluginRegistry *pReg, const void *pObject);
const LwPluginRegistry *_lwPluginRegistryWriteDataChunks(const LwPluginRegistry *pReg, LwStream *pStream,
                                                         const void *pObject);
const LwPluginRegistry *_lwPluginRegistryReadDataChunks(const LwPluginRegistry *pReg, LwStream *pStream,
                                                        void *pObject);
const LwPluginRegistry *_lwPluginRegistrySkipDataChunks(const LwPluginRegistry *pReg, LwStream *pStream);
const LwPluginRegistry *_lwPluginRegistryInvokeRights(const LwPluginRegistry *pReg, LwUInt32 uPluginID,
                                                      void *pObject, LwUInt32 uExtraData);

LwBool _lwPluginRegistryOpen();   // called by LwEngineInit
LwBool _lwPluginRegistryClose();  // called by LwEngineTerm: every registry back to its base size
void LwPluginRegistrySetFreeListCreateParams(LwInt32 iEntriesPerBlock);

// The defaults for callbacks a plug-in does not give: the object unchanged.
void *PluginDefaultConstructor(void *pObject, LwInt32 iOffset, LwInt32 iSize);
void *PluginDefaultDestructor(void *pObject, LwInt32 iOffset, LwInt32 iSize);
void *PluginDefaultCopy(void *pDst, const void *pSrc, LwInt32 iOffset, LwInt32 iSize);
