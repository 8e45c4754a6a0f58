// The world plug-in's modules: the sector and world-stream modules, which only
// count their instances, and the world module, which keeps the registered-world
// list and the platform pipelines of atomics, sectors and materials. Worlds
// themselves and their sectors build on this.
#pragma once

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/pipe/p2/LxPipeline.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwTypes.h"

constexpr LwUInt32 lpID_WORLDMODULE = 0x507;
constexpr LwUInt32 lpID_SECTORMODULE = 0x50A;
constexpr LwUInt32 lpID_BINWORLDMODULE = 0x50B;

// The pipelines the world plug-in makes for the null device carry this owner.
constexpr LwUInt32 lpWORLD_PLATFORM_PIPELINE_OWNER = 2;

// One registered world: sectors find their world through these records.
struct LpWorldListEntry {
    LpWorld *world;
    LwInt32 blockSize;
    LwLLLink link;
};

// The world module's 24 bytes in the engine record.
struct LpWorldGlobals {
    LwFreeList *worldListFreeList;
    LwLLLink worldList;  // of LpWorldListEntry, newest first
};
static_assert(sizeof(void *) != 8 || sizeof(LpWorldGlobals) == 24, "the world module's 24 bytes");

struct LpWorldModule {
    LwInt32 globalsOffset;
    LwInt32 numInstances;
};
extern LpWorldModule worldModule;
extern LwInt32 sectorModule;     // open count only
extern LwInt32 binWorldModule;   // open count only

inline LpWorldGlobals *_lpWorldGlobals() {
    return static_cast<LpWorldGlobals *>(_lwEngineGlobals(worldModule.globalsOffset));
}

void *_lpSectorOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lpSectorClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lpBinaryWorldOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lpBinaryWorldClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lpWorldOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);   // null when the pipelines or the list fail
void *_lpWorldClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);

// The platform pipelines: empty, owned by lpWORLD_PLATFORM_PIPELINE_OWNER, and
// the defaults until a caller sets its own.
LwBool _lpWorldPipelineOpen();  // all three or none
void _lpWorldPipelineClose();
LwBool _lpCreatePlatformMaterialPipelines();
LwBool _lpCreatePlatformAtomicPipelines();
LwBool _lpCreatePlatformWorldSectorPipelines();
void _lpDestroyPlatformMaterialPipelines();
void _lpDestroyPlatformAtomicPipelines();
void _lpDestroyPlatformWorldSectorPipelines();

LxPipeline *LpWorldSetDefaultSectorPipeline(LxPipeline *pPipeline);  // null restores the platform one
LxPipeline *LpWorldGetDefaultSectorPipeline();
