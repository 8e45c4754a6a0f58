// Attaching the world plug-in: its engine modules, the world-object extension
// of the engine, cameras, atomics, clumps and lights, and the extension
// sub-chunks of geometries, worlds, sectors, atomics and materials. The order
// is fixed: offsets and stream layouts follow from it.
#include "SceneLib/world/LpWorld.h"

#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpMesh.h"
#include "SceneLib/world/LpWorldMembership.h"

// Registers the plug-in's engine modules first and then the extensions of the single object kinds,
// keeping the offsets by which later code finds its data. LpWorldPluginAttach chains the modules
// and ends with _lpWorldObjRegisterExtensions, which makes all its registrations before it looks
// at any answer. The world-object module's two free lists, from which the ties between sectors and
// their atomics and lights come, are made and destroyed by its open and close callbacks. Both
// callbacks reach the lists through the engine record at worldObjModule, so that offset has to be
// set first.
LwInt32 worldObjModule = 0;
// The four object offsets start at -1, the same sign a failed registration gives, so a negative
// value means there is no extension space to read.
LwInt32 cameraExtOffset = -1;
LwInt32 atomicExtOffset = -1;
LwInt32 clumpExtOffset = -1;
LwInt32 lightExtOffset = -1;
// Read when WorldObjectOpen makes the lists, so a new value counts only if it is set before the
// engine opens.
LwInt32 _lpTieFreeListBlockSize = 256;
LwInt32 _lpLightTieFreeListBlockSize = 32;

namespace {

// Static storage handed to the create calls. The rest of the code goes through the pointers in
// LpWorldObjectGlobals, where null means there is no list.
LwFreeList s_tieFreeList;
LwFreeList s_lightTieFreeList;

// Stores the offset before anything else, because _lpWorldObjectGlobals() resolves through
// worldObjModule. It answers null when either list cannot be made, and then leaves neither behind.
void *WorldObjectOpen(void *pInstance, LwInt32 iOffset, LwInt32) {
    worldObjModule = iOffset;
    LpWorldObjectGlobals *pGlobals = _lpWorldObjectGlobals();
    pGlobals->tieFreeList = LwFreeListCreateAndPreallocateSpace(sizeof(LpTie), _lpTieFreeListBlockSize,
                                                                alignof(LpTie), 0, &s_tieFreeList, 0x30507);
    if (!pGlobals->tieFreeList) {
        return nullptr;
    }
    pGlobals->lightTieFreeList = LwFreeListCreateAndPreallocateSpace(
        sizeof(LpLightTie), _lpLightTieFreeListBlockSize, alignof(LpLightTie), 0, &s_lightTieFreeList, 0x30507);
    if (!pGlobals->lightTieFreeList) {
        // The first list is given back and its pointer nulled, so that a close that still follows
        // finds nothing to destroy a second time.
        LwFreeListDestroy(pGlobals->tieFreeList);
        pGlobals->tieFreeList = nullptr;
        return nullptr;
    }
    LwEngineInstance->m_uRenderFrame = 1;
    // Clumps keep in queryMark the counter's value at the query that last reported them; the
    // counting starts over with each open.
    pGlobals->queryCounter = 0;
    return pInstance;
}

// Destroys the lists in the reverse order of their creation and tests each pointer, so a list that
// is already gone is passed over.
void *WorldObjectClose(void *pInstance, LwInt32, LwInt32) {
    LpWorldObjectGlobals *pGlobals = _lpWorldObjectGlobals();
    if (pGlobals->lightTieFreeList) {
        LwFreeListDestroy(pGlobals->lightTieFreeList);
        pGlobals->lightTieFreeList = nullptr;
    }
    if (pGlobals->tieFreeList) {
        LwFreeListDestroy(pGlobals->tieFreeList);
        pGlobals->tieFreeList = nullptr;
    }
    return pInstance;
}

}  // namespace

// Answers 0 when any registration failed, but undoes none of the others: the offsets that were
// obtained stay stored.
LwBool _lpWorldObjRegisterExtensions() {
    // This offset is only tested below. The one in use reaches worldObjModule later, through
    // WorldObjectOpen.
    const LwInt32 iEngine = LwEngineRegisterPlugin(sizeof(LpWorldObjectGlobals), lpID_WORLDOBJECTEXTENSION,
                                                   WorldObjectOpen, WorldObjectClose);
    cameraExtOffset = LwCameraRegisterPlugin(sizeof(LpCameraWorldExt), lpID_WORLDOBJECTEXTENSION,
                                             WorldInitCameraExt, WorldDeInitCameraExt, WorldCopyCameraExt);
    atomicExtOffset = LpAtomicRegisterPlugin(sizeof(LpAtomicWorldExt), lpID_WORLDOBJECTEXTENSION,
                                             WorldInitAtomicExt, WorldDeInitAtomicExt, WorldCopyAtomicExt);
    clumpExtOffset = LpClumpRegisterPlugin(sizeof(LpClumpWorldExt), lpID_WORLDOBJECTEXTENSION, WorldInitClumpExt,
                                           WorldDeInitClumpExt, WorldCopyClumpExt);
    lightExtOffset = LpLightRegisterPlugin(sizeof(LpLightWorldExt), lpID_WORLDOBJECTEXTENSION, WorldInitLightExt,
                                           WorldDeInitLightExt, WorldCopyLightExt);
    // Stream-only sub-chunks: no extension space, only their callbacks.
    const LwInt32 aOffsets[] = {
        iEngine,
        cameraExtOffset,
        atomicExtOffset,
        clumpExtOffset,
        lightExtOffset,
        LpGeometryRegisterPlugin(0, lpID_BINMESHPLUGIN, nullptr, nullptr, nullptr),
        LpGeometryRegisterPluginStream(lpID_BINMESHPLUGIN, readGeometryMesh, writeGeometryMesh, sizeGeometryMesh),
        LpWorldSectorRegisterPlugin(0, lpID_BINMESHPLUGIN, nullptr, nullptr, nullptr),
        LpWorldSectorRegisterPluginStream(lpID_BINMESHPLUGIN, readSectorMesh, writeSectorMesh, sizeSectorMesh),
        LpGeometryRegisterPlugin(0, lpID_NATIVEDATAPLUGIN, nullptr, nullptr, nullptr),
        LpGeometryRegisterPluginStream(lpID_NATIVEDATAPLUGIN, readGeometryNative, writeGeometryNative,
                                       sizeGeometryNative),
        LpWorldSectorRegisterPlugin(0, lpID_NATIVEDATAPLUGIN, nullptr, nullptr, nullptr),
        LpWorldSectorRegisterPluginStream(lpID_NATIVEDATAPLUGIN, readWorldSectorNative, writeWorldSectorNative,
                                          sizeWorldSectorNative),
        LpAtomicRegisterPlugin(0, lpID_RIGHTTORENDER, nullptr, nullptr, nullptr),
        LpAtomicRegisterPluginStream(lpID_RIGHTTORENDER, _lpReadAtomicRights, _lpWriteAtomicRights,
                                     _lpSizeAtomicRights),
        LpWorldRegisterPlugin(0, lpID_RIGHTTORENDER, nullptr, nullptr, nullptr),
        LpWorldRegisterPluginStream(lpID_RIGHTTORENDER, _lpReadWorldRights, _lpWriteWorldRights, _lpSizeWorldRights),
        LpWorldSectorRegisterPlugin(0, lpID_RIGHTTORENDER, nullptr, nullptr, nullptr),
        LpWorldSectorRegisterPluginStream(lpID_RIGHTTORENDER, _lpReadSectRights, _lpWriteSectRights,
                                          _lpSizeSectRights),
        LpMaterialRegisterPlugin(0, lpID_RIGHTTORENDER, nullptr, nullptr, nullptr),
        LpMaterialRegisterPluginStream(lpID_RIGHTTORENDER, _lpReadMaterialRights, _lpWriteMaterialRights,
                                       _lpSizeMaterialRights),
    };
    // The entries of a braced list are evaluated left to right, so each size-0 registration above
    // has run before the stream callbacks for the same id. An offset of 0 or more counts as
    // success, also for a plug-in that takes no space.
    for (LwInt32 iOffset : aOffsets) {
        if (iOffset < 0) {
            return 0;
        }
    }
    return 1;
}

// The first failure skips the remaining registrations and answers 0. The modules already
// registered stay so.
LwBool LpWorldPluginAttach() {
    // The sizes are literals and must hold what each module keeps in the engine record: 24 bytes
    // for the world module match LpWorldGlobals with 8-byte pointers, while the sector and
    // world-stream modules only count their opens and take 0.
    return LwEngineRegisterPlugin(8, lpID_MATERIALMODULE, _lpMaterialOpen, _lpMaterialClose) >= 0 &&
           LwEngineRegisterPlugin(56, lpID_MESHMODULE, _lpMeshOpen, _lpMeshClose) >= 0 &&
           LwEngineRegisterPlugin(8, lpID_GEOMETRYMODULE, _lpGeometryOpen, _lpGeometryClose) >= 0 &&
           LwEngineRegisterPlugin(16, lpID_CLUMPMODULE, _lpClumpOpen, _lpClumpClose) >= 0 &&
           LwEngineRegisterPlugin(8, lpID_LIGHTMODULE, _lpLightOpen, _lpLightClose) >= 0 &&
           LwEngineRegisterPlugin(0, lpID_SECTORMODULE, _lpSectorOpen, _lpSectorClose) >= 0 &&
           LwEngineRegisterPlugin(24, lpID_WORLDMODULE, _lpWorldOpen, _lpWorldClose) >= 0 &&
           LwEngineRegisterPlugin(0, lpID_BINWORLDMODULE, _lpBinaryWorldOpen, _lpBinaryWorldClose) >= 0 &&
           _lpWorldObjRegisterExtensions() && _lpClumpRegisterExtensions();
}
