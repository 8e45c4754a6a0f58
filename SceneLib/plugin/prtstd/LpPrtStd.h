// Standard particles (plug-in 0x130): shared, reference-counted property
// tables that lay out emitter and particle blocks, emitter and particle
// classes pairing a table with callback sets, emitters with their particle
// batches, and the atomic extension that keeps an atomic's emitter ring.
// Every ring points at its newest member, whose next is the oldest.
#pragma once

#include "SceneLib/src/plcore/LwTypes.h"
#include "SceneLib/world/LpClump.h"

constexpr LwUInt32 lwID_PRTSTDPLUGIN = 0x130;

struct LpPrtStdEmitter;
struct LpPrtStdParticleBatch;

struct LpPrtStdPropertyTable {
    void *storage;  // the allocation; the table sits at its first aligned address
    LpPrtStdPropertyTable *next;
    LwInt32 id;
    LwInt32 referenceCount;
    LwInt32 propertyCount;
    LwInt32 *codes;
    LwInt32 *offsets;  // propertyCount + 1: the last is the block size
    LwInt32 *paddedSizes;
    LwInt32 *givenSizes;
};

typedef LpPrtStdEmitter *(*LpPrtStdEmitterCallBack)(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
typedef LpPrtStdParticleBatch *(*LpPrtStdParticleCallBack)(LpPrtStdEmitter *pEmitter, LpPrtStdParticleBatch *pBatch,
                                                            void *pData);

// Each slot may be null (skipped); each answers its emitter, null on failure.
struct LpPrtStdEClassCallBackSet {
    LpPrtStdEmitterCallBack onEmit;
    LpPrtStdEmitterCallBack onBeginUpdate;
    LpPrtStdEmitterCallBack onEndUpdate;
    LpPrtStdEmitterCallBack onRender;
    LpPrtStdEmitterCallBack onAfterRender;
    LpPrtStdEmitterCallBack onCreate;   // (null, emitter, creation data)
    LpPrtStdEmitterCallBack onDestroy;  // (null, emitter, null)
    LpPrtStdEmitterCallBack onStreamRead;
    LpPrtStdEmitterCallBack onStreamWrite;
    LpPrtStdEmitterCallBack onStreamSize;
    LpPrtStdEmitterCallBack onClone;  // (source atomic, source emitter, new emitter)
};

struct LpPrtStdPClassCallBackSet {
    LpPrtStdParticleCallBack onUpdate;
    LpPrtStdParticleCallBack onRender;
    LpPrtStdParticleCallBack onCreate;   // (null, batch, null)
    LpPrtStdParticleCallBack onDestroy;  // (null, batch, null)
    LpPrtStdParticleCallBack reserved[3];
};

// The game reads the table as the fifth field of a class: the order is fixed.
struct LpPrtStdEClass {
    LpPrtStdEClass *next;
    LwInt32 id;  // its own address's low 32 bits until its creator sets one
    LwInt32 referenceCount;
    LwInt32 blockSize;
    LpPrtStdPropertyTable *table;
    LwInt32 callBackSetCount;
    LpPrtStdEClassCallBackSet *callBackSets;
};

struct LpPrtStdPClass {
    LpPrtStdPClass *next;
    LwInt32 id;
    LwInt32 referenceCount;
    LwInt32 blockSize;
    LpPrtStdPropertyTable *table;
    LwInt32 callBackSetCount;
    LpPrtStdPClassCallBackSet *callBackSets;
};

// The emitter header: property code 0, always at offset 0 of an emitter
// block. The game reads the class as its fourth field.
struct LpPrtStdEmitter {
    LpPrtStdEmitter *next;  // in its atomic's ring
    LwUInt32 flags;
    LpAtomic *atomic;
    LpPrtStdEClass *eClass;
    LwInt32 numParticles;
    LwInt32 maxParticlesPerBatch;
    LpPrtStdPClass *pClass;
    LpPrtStdParticleBatch *spareBatches;  // retired, kept for reuse
    LpPrtStdParticleBatch *liveBatches;
    LwReal boundRadius;
};
static_assert(sizeof(void *) != 8 || sizeof(LpPrtStdEmitter) == 72, "the emitter header is property 0's 72 bytes");

enum LpPrtStdEmitterFlag : LwUInt32 {
    EmitterFlagLive = 0x02,
    EmitterFlagTank = 0x04,
    EmitterFlagEmits = 0x08,
    EmitterFlagUpdates = 0x10,
    EmitterFlagMovesParticles = 0x20,
    EmitterFlagDraws = 0x40,
    EmitterFlagDrawsParticles = 0x80,
    EmitterFlagParticleDriven = 0x100,
    EmitterFlagFromStream = 0x200,
};

struct LpPrtStdParticleBatch {
    LpPrtStdParticleBatch *next;
    LpPrtStdPClass *pClass;  // not referenced
    LwInt32 numParticles;
    LwInt32 maxParticles;
    LwInt32 firstNew;  // -1 after an update pass
    LwInt32 dataOffset;  // from the batch to particle 0: the size of these fields
    // maxParticles blocks of pClass->blockSize bytes follow
};

// Property codes and the sizes their meaning fixes.
enum LpPrtStdEmitterPropertyCode : LwInt32 {
    PropEmitterHeader = 0,
    PropEmitterBasics = 1,
    PropEmitterColourRange = 2,
    PropEmitterUvRange = 3,
    PropEmitterSpinRange = 4,
    PropEmitterSizeRange = 5,
    PropEmitterTankLink = 6,
    PropEmitterOrientation = 8,
};
enum LpPrtStdParticlePropertyCode : LwInt32 {
    PropParticleHeader = 0,
    PropParticlePosition = 1,
    PropParticleColour = 2,
    PropParticleUv = 3,
    PropParticleSpin = 4,
    PropParticleSize = 5,
    PropParticleVelocity = 6,
    PropParticleMatrix = 7,
};
LwInt32 _lpPrtStdEmitterStdPropSize(LwInt32 iCode);   // -1 for a code that is not standard
LwInt32 _lpPrtStdParticleStdPropSize(LwInt32 iCode);  // -1 for a code that is not standard

typedef LpPrtStdPropertyTable *(*LpPrtStdPropTabCallBack)(LpPrtStdPropertyTable *pTable);
typedef LpPrtStdEClass *(*LpPrtStdEClassSetupCallBack)(LpPrtStdEClass *pClass);
typedef LpPrtStdPClass *(*LpPrtStdPClassSetupCallBack)(LpPrtStdPClass *pClass);

struct LpPrtStdGlobals {
    LwInt32 engineExtOffset = -1;
    LwInt32 atomicExtOffset = -1;
    LwInt32 atomicStreamExtOffset = -1;  // -1 while the atomic has no stream callbacks
    LwInt32 readVersion = 0;
    LpPrtStdEClass *eClassRing = nullptr;
    LpPrtStdPClass *pClassRing = nullptr;
    LpPrtStdPropertyTable *propTabRing = nullptr;
    LpPrtStdEClassSetupCallBack eClassSetupHook = nullptr;
    LpPrtStdPClassSetupCallBack pClassSetupHook = nullptr;
    LpPrtStdPropTabCallBack propTabAfterReadHook = nullptr;
    LpPrtStdPropTabCallBack propTabBeforeFreeHook = nullptr;
    LwInt32 embedClassesInStream = 0;
    LwInt32 *createScratch = nullptr;
    LwInt32 createScratchSize = 0;  // bytes
    LwInt32 *readScratch = nullptr;
    LwInt32 readScratchSize = 0;
    LpPrtStdPropertyTable *cachedEmitterPropTab = nullptr;
    LpPrtStdPropertyTable *cachedParticlePropTab = nullptr;
    LwInt32 emitterOffsets[7] = {-1, -1, -1, -1, -1, -1, -1};       // codes 1, 2, 3, 5, 6, 8, 4; -1 when absent
    LwInt32 particleOffsets[8] = {-1, -1, -1, -1, -1, -1, -1, -1};  // codes 1, 0, 2, 3, 5, 6, 7, 4
};
extern LpPrtStdGlobals lpPrtStdGlobals;

// ---- Plug-in ---------------------------------------------------------------------------------

LwBool LpPrtStdPluginAttach();  // FALSE when a registration is refused
void *PrtStdEngineOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *PrtStdEngineClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void LpPrtStdGlobalDataSetStreamEmbedded(LwInt32 iEmbedded);
LwInt32 LpPrtStdGlobalDataGetStreamEmbedded();

// ---- Property tables -------------------------------------------------------------------------

LpPrtStdPropertyTable *LpPrtStdPropTabCreate(LwInt32 iCount, const LwInt32 *pCodes, const LwInt32 *pSizes);
LwInt32 LpPrtStdPropTabDestroy(LpPrtStdPropertyTable *pTable);  // 0 for null
LpPrtStdPropertyTable *LpPrtStdPropTabAppend(LpPrtStdPropertyTable *pTable, LwInt32 iCount, const LwInt32 *pCodes,
                                             const LwInt32 *pSizes);
LpPrtStdPropertyTable *LpPrtStdPropTabGet(LwInt32 iId);
LpPrtStdPropertyTable *LpPrtStdPropTabGetByProperties(LwInt32 iCount, const LwInt32 *pCodes, const LwInt32 *pSizes);
LpPrtStdPropertyTable *LpPrtStdPropTabGetProperties(LpPrtStdPropertyTable *pTable, LwInt32 *piCount,
                                                    LwInt32 **ppCodes, LwInt32 **ppOffsets, LwInt32 **ppSizes);
LwInt32 LpPrtStdPropTabGetPropOffset(const LpPrtStdPropertyTable *pTable, LwInt32 iCode);  // -1 when absent
LwInt32 LpPrtStdPropTabGetPropIndex(const LpPrtStdPropertyTable *pTable, LwInt32 iCode);   // -1 when absent
LwInt32 _lpPrtStdPropTabCompareProp(const LpPrtStdPropertyTable *pTable, LwInt32 iCount, const LwInt32 *pCodes,
                                    const LwInt32 *pSizes);
LpPrtStdPropertyTable *_lpPrtStdPropTabAdd(LpPrtStdPropertyTable *pMember, LpPrtStdPropertyTable *pTable);
LwInt32 _lpPrtStdSetPropTabPostReadCBack(LpPrtStdPropTabCallBack fpCallBack);
LwInt32 _lpPrtStdSetPropTabDtorCBack(LpPrtStdPropTabCallBack fpCallBack);
LwInt32 _lpPrtStdGetPropTabPostReadCBack(LpPrtStdPropTabCallBack *pfpCallBack);
LwInt32 _lpPrtStdGetPropTabDtorCBack(LpPrtStdPropTabCallBack *pfpCallBack);
LpPrtStdPropertyTable *_lpPrtStdEmitterStdPropTabCreate();
LpPrtStdPropertyTable *_lpPrtStdParticleStdPropTabCreate();

// ---- Classes ---------------------------------------------------------------------------------

LpPrtStdEClass *LpPrtStdEClassCreate();
LwInt32 LpPrtStdEClassDestroy(LpPrtStdEClass *pClass);
LpPrtStdEClass *LpPrtStdEClassSetPropTab(LpPrtStdEClass *pClass, LpPrtStdPropertyTable *pTable);  // null table: null
LpPrtStdEClass *LpPrtStdEClassGetPropTab(LpPrtStdEClass *pClass, LpPrtStdPropertyTable **ppTable);
LpPrtStdEClass *LpPrtStdEClassSetCallBack(LpPrtStdEClass *pClass, LwInt32 iCount,
                                          const LpPrtStdEClassCallBackSet *pSets);
LpPrtStdEClass *LpPrtStdEClassGetCallBack(LpPrtStdEClass *pClass, LwInt32 *piCount, LpPrtStdEClassCallBackSet **ppSets);
LpPrtStdEClass *LpPrtStdEClassGet(LwInt32 iId);
LpPrtStdEClass *LpPrtStdEClassGetByPropTab(const LpPrtStdPropertyTable *pTable);
LpPrtStdEClass *LpPrtStdEClassStdCreate(LwInt32 iFlags);
LwInt32 LpPrtStdEClassStdCreateID(LwInt32 iFlags);
LpPrtStdEClass *LpPrtStdEClassStdSetupCB(LpPrtStdEClass *pClass);  // null for a table the standard blocks overflow
LwInt32 LpPrtStdSetEClassSetupCallBack(LpPrtStdEClassSetupCallBack fpCallBack);
LwInt32 LpPrtStdGetEClassSetupCallBack(LpPrtStdEClassSetupCallBack *pfpCallBack);
LpPrtStdEClass *_lpPrtStdEClassCtor(LpPrtStdEClass *pClass);
LpPrtStdEClass *_lpPrtStdEClassDtor(LpPrtStdEClass *pClass);
LpPrtStdEClass *_lpPrtStdEClassAdd(LpPrtStdEClass *pMember, LpPrtStdEClass *pClass);

LpPrtStdPClass *LpPrtStdPClassCreate();
LwInt32 LpPrtStdPClassDestroy(LpPrtStdPClass *pClass);
LpPrtStdPClass *LpPrtStdPClassSetPropTab(LpPrtStdPClass *pClass, LpPrtStdPropertyTable *pTable);
LpPrtStdPClass *LpPrtStdPClassGetPropTab(LpPrtStdPClass *pClass, LpPrtStdPropertyTable **ppTable);
LpPrtStdPClass *LpPrtStdPClassSetCallBack(LpPrtStdPClass *pClass, LwInt32 iCount,
                                          const LpPrtStdPClassCallBackSet *pSets);
LpPrtStdPClass *LpPrtStdPClassGetCallBack(LpPrtStdPClass *pClass, LwInt32 *piCount, LpPrtStdPClassCallBackSet **ppSets);
LpPrtStdPClass *LpPrtStdPClassGet(LwInt32 iId);
LpPrtStdPClass *LpPrtStdPClassGetByPropTab(const LpPrtStdPropertyTable *pTable);
LpPrtStdPClass *LpPrtStdPClassStdCreate(LwInt32 iFlags);
LwInt32 LpPrtStdPClassStdCreateID(LwInt32 iFlags);
LpPrtStdPClass *LpPrtStdPClassStdSetupCB(LpPrtStdPClass *pClass);
LwInt32 LpPrtStdSetPClassSetupCallBack(LpPrtStdPClassSetupCallBack fpCallBack);
LwInt32 LpPrtStdGetPClassSetupCallBack(LpPrtStdPClassSetupCallBack *pfpCallBack);
LpPrtStdPClass *_lpPrtStdPClassCtor(LpPrtStdPClass *pClass);
LpPrtStdPClass *_lpPrtStdPClassDtor(LpPrtStdPClass *pClass);
LpPrtStdPClass *_lpPrtStdPClassAdd(LpPrtStdPClass *pMember, LpPrtStdPClass *pClass);

// The standard callback sets the standard classes carry.
extern const LpPrtStdEClassCallBackSet lpPrtStdEClassStdCallBacks;
extern const LpPrtStdPClassCallBackSet lpPrtStdPClassStdCallBacks;

// ---- Emitters and batches --------------------------------------------------------------------

LpPrtStdEmitter *LpPrtStdEmitterCreate(LpPrtStdEClass *pClass, void *pData);
LwInt32 LpPrtStdEmitterDestroy(LpPrtStdEmitter *pEmitter);  // 0 when a destroy callback failed: not freed
LpPrtStdEmitter *LpPrtStdEmitterClone(LpPrtStdEmitter *pEmitter);
LpPrtStdEmitter *LpPrtStdEmitterSetPClass(LpPrtStdEmitter *pEmitter, LpPrtStdPClass *pClass, LwInt32 iMaxPerBatch);
LpPrtStdEmitter *LpPrtStdEmitterGetPClass(LpPrtStdEmitter *pEmitter, LpPrtStdPClass **ppClass, LwInt32 *piMaxPerBatch);
LpPrtStdEmitter *LpPrtStdEmitterAddEmitter(LpPrtStdEmitter *pMember, LpPrtStdEmitter *pEmitter);
LpPrtStdParticleBatch *LpPrtStdEmitterNewParticleBatch(LpPrtStdEmitter *pEmitter);
LpPrtStdEmitter *LpPrtStdEmitterAddParticleBatch(LpPrtStdEmitter *pEmitter, LpPrtStdParticleBatch *pBatch);
LpPrtStdEmitter *LpPrtStdEmitterDestroyParticleBatch(LpPrtStdEmitter *pEmitter);
LpPrtStdEmitter *LpPrtStdEmitterForAllParticleBatch(LpPrtStdEmitter *pEmitter, LpPrtStdParticleCallBack fpCallBack,
                                                    void *pData);
LpPrtStdParticleBatch *LpPrtStdParticleBatchCreate(LpPrtStdPClass *pClass, LwInt32 iMaxParticles);
LwInt32 LpPrtStdParticleBatchDestroy(LpPrtStdParticleBatch *pBatch);  // 0 for null
LpPrtStdParticleBatch *LpPrtStdParticleBatchAddBatch(LpPrtStdParticleBatch *pMember, LpPrtStdParticleBatch *pBatch);
LpPrtStdEmitter *LpPrtStdEmitterDefaultCB(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdParticleBatch *LpPrtStdParticleDefaultCB(LpPrtStdEmitter *pEmitter, LpPrtStdParticleBatch *pBatch, void *pData);
LpPrtStdEmitter *_lpPrtStdEmitterCtor(LpPrtStdEmitter *pEmitter, void *pData);
LpPrtStdEmitter *_lpPrtStdEmitterDtor(LpPrtStdEmitter *pEmitter);
LpPrtStdEmitter *_lpPrtStdEmitterCopy(LpPrtStdEmitter *pNew, LpPrtStdEmitter *pSource);
LpPrtStdParticleBatch *_lpPrtStdParticleBatchCtor(LpPrtStdParticleBatch *pBatch);
LpPrtStdParticleBatch *_lpPrtStdParticleBatchDtor(LpPrtStdParticleBatch *pBatch);

// ---- Atomics ---------------------------------------------------------------------------------

LwBool LpAtomicIsParticleEmitter(const LpAtomic *pAtomic);
LpPrtStdEmitter *LpPrtStdAtomicGetEmitter(const LpAtomic *pAtomic);  // the last added; its next is the first
LpAtomic *LpPrtStdAtomicSetEmitter(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter);
LpAtomic *LpPrtStdAtomicAddEmitter(LpAtomic *pAtomic, LpPrtStdEmitter *pEmitter);
LpAtomic *LpPrtStdAtomicForAllEmitter(LpAtomic *pAtomic, LpPrtStdEmitterCallBack fpCallBack, void *pData);
