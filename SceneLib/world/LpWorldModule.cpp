// The world plug-in's engine modules and the platform pipelines they own.
#include "SceneLib/world/LpWorld.h"

// _lpWorldOpen stores the globals offset it is given in here and counts itself in once everything
// it needs exists; _lpWorldClose counts back down. A failed open leaves the count as it was.
LpWorldModule worldModule = {0, 0};
LwInt32 sectorModule = 0;
LwInt32 binWorldModule = 0;

namespace {

LwFreeList s_worldListFreeList;
constexpr LwInt32 kWorldListEntriesPerBlock = 8;
constexpr LwUInt32 kWorldListHint = 0x40507;

// An empty pipeline the null device runs: nothing to lock or unlock but the flag.
LxPipeline *CreatePlatformPipeline() {
    // The owner id goes on before the lock and unlock, and a pipeline that fails either step is
    // destroyed here, so the caller gets a finished pipeline or null and has nothing to clean up.
    LxPipeline *pPipeline = LxPipelineCreate();
    if (!pPipeline) {
        return nullptr;
    }
    pPipeline->ownerPluginId = lpWORLD_PLATFORM_PIPELINE_OWNER;
    if (!LxPipelineLock(pPipeline) || !LxLockedPipeUnlock(pPipeline)) {
        _lxPipelineDestroy(pPipeline);
        return nullptr;
    }
    return pPipeline;
}

// Both arguments refer to slots in the pipeline globals, so one call fills the platform slot and
// makes the same pipeline the default. On failure both slots end up null and the result is 0.
LwBool CreatePlatform(LxPipeline *&pPlatform, LxPipeline *&pDefault) {
    pPlatform = CreatePlatformPipeline();
    pDefault = pPlatform;
    return pPlatform != nullptr;
}

// The default slot goes with the platform pipeline rather than being left
// naming a destroyed one.
void DestroyPlatform(LxPipeline *&pPlatform, LxPipeline *&pDefault) {
    // Only the platform pipeline is destroyed. A default set through
    // LpWorldSetDefaultSectorPipeline is merely dropped from its slot, and releasing it stays with
    // its creator.
    _lxPipelineDestroy(pPlatform);
    pPlatform = nullptr;
    pDefault = nullptr;
}

}  // namespace

// ---- Counting modules -------------------------------------------------------------------

void *_lpSectorOpen(void *pInstance, LwInt32, LwInt32) {
    // The sector and binary-world modules only move a counter and hand the instance back, so
    // opening them cannot fail.
    ++sectorModule;
    return pInstance;
}

void *_lpSectorClose(void *pInstance, LwInt32, LwInt32) {
    --sectorModule;
    return pInstance;
}

void *_lpBinaryWorldOpen(void *pInstance, LwInt32, LwInt32) {
    ++binWorldModule;
    return pInstance;
}

void *_lpBinaryWorldClose(void *pInstance, LwInt32, LwInt32) {
    --binWorldModule;
    return pInstance;
}

// ---- Platform pipelines -----------------------------------------------------------------

LwBool _lpCreatePlatformMaterialPipelines() {
    LxPipelineGlobals *pGlobals = _lxPipelineGlobals();
    return CreatePlatform(pGlobals->platformMaterialPipeline, pGlobals->currentMaterialPipeline);
}

LwBool _lpCreatePlatformAtomicPipelines() {
    LxPipelineGlobals *pGlobals = _lxPipelineGlobals();
    return CreatePlatform(pGlobals->platformAtomicPipeline, pGlobals->currentAtomicPipeline);
}

LwBool _lpCreatePlatformWorldSectorPipelines() {
    LxPipelineGlobals *pGlobals = _lxPipelineGlobals();
    return CreatePlatform(pGlobals->platformWorldSectorPipeline, pGlobals->currentWorldSectorPipeline);
}

void _lpDestroyPlatformMaterialPipelines() {
    LxPipelineGlobals *pGlobals = _lxPipelineGlobals();
    DestroyPlatform(pGlobals->platformMaterialPipeline, pGlobals->currentMaterialPipeline);
}

void _lpDestroyPlatformAtomicPipelines() {
    LxPipelineGlobals *pGlobals = _lxPipelineGlobals();
    DestroyPlatform(pGlobals->platformAtomicPipeline, pGlobals->currentAtomicPipeline);
}

void _lpDestroyPlatformWorldSectorPipelines() {
    LxPipelineGlobals *pGlobals = _lxPipelineGlobals();
    DestroyPlatform(pGlobals->platformWorldSectorPipeline, pGlobals->currentWorldSectorPipeline);
}

LwBool _lpWorldPipelineOpen() {
    LxPipelineGlobals *pGlobals = _lxPipelineGlobals();
    pGlobals->currentAtomicPipeline = nullptr;
    pGlobals->currentWorldSectorPipeline = nullptr;
    pGlobals->currentMaterialPipeline = nullptr;
    pGlobals->platformMaterialPipeline = nullptr;
    if (_lpCreatePlatformMaterialPipelines() && _lpCreatePlatformAtomicPipelines() &&
        _lpCreatePlatformWorldSectorPipelines()) {
        return 1;
    }
    _lpWorldPipelineClose();
    return 0;
}

void _lpWorldPipelineClose() {
    // Takes the pipelines down in the reverse of the order _lpWorldPipelineOpen builds them:
    // sector, atomic, material.
    _lpDestroyPlatformWorldSectorPipelines();
    _lpDestroyPlatformAtomicPipelines();
    _lpDestroyPlatformMaterialPipelines();
}

LxPipeline *LpWorldSetDefaultSectorPipeline(LxPipeline *pPipeline) {
    LxPipelineGlobals *pGlobals = _lxPipelineGlobals();
    // Null means back to the platform pipeline, so a caller undoes its own choice by passing null.
    // The result is the default now in force, not the one it replaced.
    pGlobals->currentWorldSectorPipeline = pPipeline ? pPipeline : pGlobals->platformWorldSectorPipeline;
    return pGlobals->currentWorldSectorPipeline;
}

LxPipeline *LpWorldGetDefaultSectorPipeline() { return _lxPipelineGlobals()->currentWorldSectorPipeline; }

// ---- World module -----------------------------------------------------------------------

void *_lpWorldOpen(void *pInstance, LwInt32 iOffset, LwInt32) {
    // Stored first, ahead of the _lpWorldGlobals call below. A null result from this function
    // reports a failed open.
    worldModule.globalsOffset = iOffset;
    if (!_lpWorldPipelineOpen()) {
        return nullptr;
    }
    LpWorldGlobals *pGlobals = _lpWorldGlobals();
    pGlobals->worldListFreeList =
        LwFreeListCreateAndPreallocateSpace(sizeof(LpWorldListEntry), kWorldListEntriesPerBlock,
                                            alignof(LpWorldListEntry), 0, &s_worldListFreeList, kWorldListHint);
    // The pipelines are already up at this point, so a failed free list has to close them before
    // reporting failure. The instance count has not been raised yet and needs no undoing.
    if (!pGlobals->worldListFreeList) {
        _lpWorldPipelineClose();
        return nullptr;
    }
    _lwLinkListInitialize(&pGlobals->worldList);
    ++worldModule.numInstances;
    return pInstance;
}

void *_lpWorldClose(void *pInstance, LwInt32, LwInt32) {
    LpWorldGlobals *pGlobals = _lpWorldGlobals();
    // The list is destroyed only when present, and its slot is cleared so that it does not go on
    // naming a destroyed list.
    if (pGlobals->worldListFreeList) {
        LwFreeListDestroy(pGlobals->worldListFreeList);
        pGlobals->worldListFreeList = nullptr;
    }
    _lpWorldPipelineClose();
    --worldModule.numInstances;
    return pInstance;
}
