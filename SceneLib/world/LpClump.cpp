// The clump module (engine plug-in 0x504, pooling atomics and clumps):
// clumps and their atomic, light and camera lists, cloning, rendering, the
// space clump, the clump extension of cameras and lights, and the geometry
// list the clump chunk shares. The chunk itself is in LpClumpStream.cpp.

#include <cstddef>

#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpClumpModule.h"

// Clumps hold their members in circular lists: a list head sits in the clump, and the links sit
// inside the atomics or in the clump extension of lights and cameras. Adding, removing and walking
// work on those links, and pointer arithmetic leads from a link back to its object. Opening the
// module builds the two pools that creation draws from, so it must come before the first clump and
// after the plug-ins that enlarge atomics and clumps. A clump owns what is in it: destroying it
// destroys its members and then its frame hierarchy.
LwPluginRegistry clumpTKList = LwPluginRegistryMake(sizeof(LpClump));
LwInt32 clumpModule = 0;
LwInt32 _lpClumpFreeListBlockSize = 128;
// Both offsets stay at -1 until _lpClumpRegisterExtensions runs; a negative value means the
// extension is not registered.
LwInt32 _lpClumpCameraExtOffset = -1;
LwInt32 _lpClumpLightExtOffset = -1;

namespace {

// Storage handed to the free-list creator in _lpClumpOpen. The rest of the code uses the pointers
// kept in the module globals, not these objects.
LwFreeList s_atomicFreeList;  // _lpAtomicFreeList
LwFreeList s_clumpFreeList;   // _lpClumpFreeList

// Looks the offset up in the registry on each call and gives null if that object type does not
// carry the clump extension.
LpClumpExtension *Extension(void *pObject, const LwPluginRegistry *pRegistry) {
    const LwInt32 iOffset = _lwPluginRegistryGetPluginOffset(pRegistry, lpID_CLUMPEXTENSION);
    return iOffset < 0 ? nullptr : reinterpret_cast<LpClumpExtension *>(static_cast<LwUInt8 *>(pObject) + iOffset);
}

// The object whose extension holds the link.
void *Owner(LwLLLink *pLink, const LwPluginRegistry *pRegistry) {
    const LwInt32 iOffset = _lwPluginRegistryGetPluginOffset(pRegistry, lpID_CLUMPEXTENSION);
    // The inverse of Extension. With 8-byte pointers clumpLink lies 8 bytes into the extension, so
    // for an object at 1000 and a plug-in offset of 200 the link is at 1208, and 1208 - 8 - 200
    // gives 1000 again.
    return reinterpret_cast<LwUInt8 *>(pLink) - offsetof(LpClumpExtension, clumpLink) - iOffset;
}

// An atomic has its link in the struct itself, so a fixed offset is enough and no registry is
// needed.
LpAtomic *AtomicOf(LwLLLink *pLink) {
    return reinterpret_cast<LpAtomic *>(reinterpret_cast<LwUInt8 *>(pLink) - offsetof(LpAtomic, clumpLink));
}

LwInt32 Count(const LwLLLink *pHead) {
    LwInt32 n = 0;
    // The list is a ring through its head: an empty one points at itself and counts 0. The count
    // is not stored, so each call walks the whole list.
    for (const LwLLLink *p = pHead->m_pNext; p != pHead; p = p->m_pNext) {
        ++n;
    }
    return n;
}

void *ClumpInitExt(void *pObject, LwInt32 iOffset, LwInt32) {
    auto *pExtension = reinterpret_cast<LpClumpExtension *>(static_cast<LwUInt8 *>(pObject) + iOffset);
    // A null clump and a link pointing at itself mark an object that is in no clump. The remove
    // functions restore this same state.
    pExtension->clump = nullptr;
    _lwLinkListInitialize(&pExtension->clumpLink);
    return pObject;
}
// Nothing is freed and the link is not taken out of a list here, so the object has to have left
// its clump before its extension goes.
void *ClumpDeInitExt(void *pObject, LwInt32, LwInt32) { return pObject; }

void ClumpTidyDestroyClump(void *pEntry, void *) { LpClumpDestroy(static_cast<LpClump *>(pEntry)); }
void ClumpTidyDestroyAtomic(void *pEntry, void *) { LpAtomicDestroy(static_cast<LpAtomic *>(pEntry)); }

}  // namespace

void *ClumpInitCameraExt(void *pObject, LwInt32 iOffset, LwInt32 iSize) { return ClumpInitExt(pObject, iOffset, iSize); }
void *ClumpInitLightExt(void *pObject, LwInt32 iOffset, LwInt32 iSize) { return ClumpInitExt(pObject, iOffset, iSize); }
void *ClumpDeInitCameraExt(void *pObject, LwInt32 iOffset, LwInt32 iSize) { return ClumpDeInitExt(pObject, iOffset, iSize); }
void *ClumpDeInitLightExt(void *pObject, LwInt32 iOffset, LwInt32 iSize) { return ClumpDeInitExt(pObject, iOffset, iSize); }

// ---- Module -------------------------------------------------------------------------------------

void *_lpClumpOpen(void *pInstance, LwInt32 iOffset, LwInt32 /*iSize*/) {
    clumpModule = iOffset;
    LpClumpGlobals *pGlobals = _lpClumpGlobals();
    // The entry size is fixed here from the registered struct size, rounded up to a multiple of 4:
    // 105 becomes 108 and 108 stays 108. Plug-in data registered later would have no room in the
    // entries.
    pGlobals->atomicFreeList = LwFreeListCreateAndPreallocateSpace(
        (atomicTKList.m_iSizeOfStruct + 3) & ~3, _lpAtomicFreeListBlockSize, alignof(LpAtomic), 0, &s_atomicFreeList,
        0x40504);
    if (!pGlobals->atomicFreeList) {
        return nullptr;
    }
    pGlobals->clumpFreeList = LwFreeListCreateAndPreallocateSpace(
        (clumpTKList.m_iSizeOfStruct + 3) & ~3, _lpClumpFreeListBlockSize, alignof(LpClump), 0, &s_clumpFreeList,
        0x40504);
    if (!pGlobals->clumpFreeList) {
        // Undoes the first pool so that a failed open leaves both pointers null.
        LwFreeListDestroy(pGlobals->atomicFreeList);
        pGlobals->atomicFreeList = nullptr;
        return nullptr;
    }
    return pInstance;
}

void *_lpClumpClose(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/) {
    LpClumpGlobals *pGlobals = _lpClumpGlobals();
    if (pGlobals->clumpFreeList) {
        // Clumps go first because each one destroys its own atomics. The walk over the atomic pool
        // below then meets only those that were in no clump. Both pools must still exist during
        // this, since destroying a clump returns entries to them.
        LwFreeListForAllUsed(pGlobals->clumpFreeList, ClumpTidyDestroyClump, nullptr);
    }
    if (pGlobals->atomicFreeList) {
        LwFreeListForAllUsed(pGlobals->atomicFreeList, ClumpTidyDestroyAtomic, nullptr);
        LwFreeListDestroy(pGlobals->atomicFreeList);
    }
    if (pGlobals->clumpFreeList) {
        LwFreeListDestroy(pGlobals->clumpFreeList);
    }
    pGlobals->atomicFreeList = pGlobals->clumpFreeList = nullptr;
    return pInstance;
}

// Takes effect only if called before _lpClumpOpen, which reads the value once when it creates the
// pool.
void LpClumpSetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lpClumpFreeListBlockSize = iEntriesPerBlock; }

LwBool _lpClumpRegisterExtensions() {
    _lpClumpCameraExtOffset = LwCameraRegisterPlugin(sizeof(LpClumpExtension), lpID_CLUMPEXTENSION,
                                                     ClumpInitCameraExt, ClumpDeInitCameraExt, nullptr);
    // The light extension is registered even if the camera one failed; the result is true only
    // when both offsets are valid.
    _lpClumpLightExtOffset = LpLightRegisterPlugin(sizeof(LpClumpExtension), lpID_CLUMPEXTENSION, ClumpInitLightExt,
                                                   ClumpDeInitLightExt, nullptr);
    return _lpClumpCameraExtOffset >= 0 && _lpClumpLightExtOffset >= 0;
}

// ---- Clumps ---------------------------------------------------------------------------------------

LpClump *LpClumpCreate() {
    // Pool entries can hold data of an earlier clump, so the fixed part is cleared below. The
    // extension data behind it is left to the plug-in constructors.
    auto *pClump = static_cast<LpClump *>(LwFreeListAlloc(_lpClumpGlobals()->clumpFreeList, 0x30010));
    if (!pClump) {
        return nullptr;
    }
    *pClump = LpClump{};
    pClump->object.objectType = 2;
    // The cleared links are null, which is not an empty list. Each head must point at itself
    // before anything walks or counts it.
    _lwLinkListInitialize(&pClump->clumpAtomics);
    _lwLinkListInitialize(&pClump->clumpLights);
    _lwLinkListInitialize(&pClump->clumpCameras);
    _lwLinkListInitialize(&pClump->worldLink);
    pClump->callBack = ClumpCallBack;
    if (!_lwPluginRegistryInitObject(&clumpTKList, pClump)) {
        // The lists are still empty and there is no frame, so returning the entry to the pool is
        // enough.
        LwFreeListFree(_lpClumpGlobals()->clumpFreeList, pClump);
        return nullptr;
    }
    return pClump;
}

LwBool LpClumpDestroy(LpClump *pClump) {
    // Plug-in destructors run first, while the clump still has its members and its frame.
    _lwPluginRegistryDeInitObject(&clumpTKList, pClump);
    for (LwLLLink *p = pClump->clumpAtomics.m_pNext, *pNext; p != &pClump->clumpAtomics; p = pNext) {
        // The next link is read first because destroying the atomic also ends the life of the link
        // p points to.
        pNext = p->m_pNext;
        LpAtomicDestroy(AtomicOf(p));
    }
    for (LwLLLink *p = pClump->clumpLights.m_pNext, *pNext; p != &pClump->clumpLights; p = pNext) {
        pNext = p->m_pNext;
        auto *pLight = static_cast<LpLight *>(Owner(p, &lightTKList));
        // Unlinking comes before destruction because the link lies in the light's own extension
        // data.
        LpClumpRemoveLight(pClump, pLight);
        LpLightDestroy(pLight);
    }
    for (LwLLLink *p = pClump->clumpCameras.m_pNext, *pNext; p != &pClump->clumpCameras; p = pNext) {
        pNext = p->m_pNext;
        auto *pCamera = static_cast<LwCamera *>(Owner(p, &cameraTKList));
        LpClumpRemoveCamera(pClump, pCamera);
        LwCameraDestroy(pCamera);
    }
    if (pClump->object.parent) {
        // The frames go last, after the members that may be attached to them. The whole hierarchy
        // under the root is destroyed, so a caller must not keep using any frame of it.
        LwFrameDestroyHierarchy(static_cast<LwFrame *>(pClump->object.parent));
    }
    LwFreeListFree(_lpClumpGlobals()->clumpFreeList, pClump);
    return 1;
}

// Copies the frame hierarchy first, then each atomic onto the matching new frame, then the
// callback and plug-in data. Lights and cameras are not copied. Since each copy is added at the
// front, atomics A, B, C come out as C, B, A.
LpClump *LpClumpClone(LpClump *pClump) {
    LpClump *pClone = LpClumpCreate();
    if (!pClone) {
        return nullptr;
    }
    auto *pRoot = static_cast<LwFrame *>(pClump->object.parent);
    if (pRoot) {
        // Until the purge every source frame's root names its copy.
        LwFrame *pCopy = _lwFrameCloneAndLinkClones(pRoot);
        if (!pCopy) {
            LpClumpDestroy(pClone);
            return nullptr;
        }
        // From here on LpClumpDestroy on the clone also removes the copied frames, which the
        // failure path below relies on.
        pClone->object.parent = pCopy;
    }
    for (LwLLLink *p = pClump->clumpAtomics.m_pNext; p != &pClump->clumpAtomics; p = p->m_pNext) {
        LpAtomic *pSource = AtomicOf(p);
        LpAtomic *pCopy = LpAtomicClone(pSource);
        if (!pCopy) {
            if (pRoot) {
                // The source frames must get their real roots back on this path too, or the source
                // hierarchy would keep pointing into the copy that is about to be destroyed.
                _lwFramePurgeClone(pRoot);
            }
            LpClumpDestroy(pClone);
            return nullptr;
        }
        LwFrame *pFrame = LpAtomicGetFrame(pSource);
        if (!pFrame || !pRoot) {
            // An atomic that cannot be placed on a copied frame ends the loop. Its copy is dropped
            // and an error recorded, but the clone is still returned with the atomics added so
            // far.
            LpAtomicDestroy(pCopy);
            _lwErrorRecordPlugin(lpWORLDPLUGINID, lpWORLDERRORFRAMELESSCLONE);
            break;
        }
        // For the moment root holds the copy of this very frame, not the top of the hierarchy, so
        // this moves the new atomic to its counterpart frame.
        LpAtomicSetFrame(pCopy, pFrame->root);
        LpClumpAddAtomic(pClone, pCopy);
    }
    if (pRoot) {
        _lwFramePurgeClone(pRoot);
    }
    pClone->callBack = pClump->callBack;
    _lwPluginRegistryCopyObject(&clumpTKList, pClone, pClump);
    return pClone;
}

LpClump *LpClumpCreateSpace(const LwV3d *pPosition, LwReal fRadius) {
    // Each object is created only if the one before it succeeded, so a null clump at the end
    // stands for a failure anywhere in the chain, and the cleanup releases just what exists.
    LpGeometry *pGeometry = LpGeometryCreateSpace(fRadius);
    LwFrame *pFrame = pGeometry ? LwFrameCreate() : nullptr;
    LpAtomic *pAtomic = pFrame ? LpAtomicCreate() : nullptr;
    LpClump *pClump = pAtomic ? LpClumpCreate() : nullptr;
    if (!pClump) {
        if (pAtomic) {
            LpAtomicDestroy(pAtomic);
        }
        if (pFrame) {
            LwFrameDestroy(pFrame);
        }
        if (pGeometry) {
            LpGeometryDestroy(pGeometry);
        }
        return nullptr;
    }
    LwFrameTranslate(pFrame, pPosition, lwCOMBINEREPLACE);
    LpAtomicSetFrame(pAtomic, pFrame);
    LpAtomicSetGeometry(pAtomic, pGeometry, 0);
    // The atomic holds its own counted reference by now; this gives up the one from creation,
    // leaving the atomic as the geometry's owner.
    LpGeometryDestroy(pGeometry);
    // Without this flag LpClumpRender skips the atomic, so the clump has an extent but draws
    // nothing. Only that bit changes: 0x05 becomes 0x01.
    pAtomic->object.object.objectFlags &= LwUInt8(~AtomicRender);
    // The one frame serves both the atomic and the clump as root, so destroying the clump frees
    // it.
    LpClumpSetFrame(pClump, pFrame);
    return LpClumpAddAtomic(pClump, pAtomic);
}

LpClump *LpClumpAddAtomic(LpClump *pClump, LpAtomic *pAtomic) {
    // The atomic must not be in a clump already: no earlier list is unlinked here, and the link
    // can be in just one list. From now on the clump destroys the atomic.
    _lwLinkListAddFront(&pClump->clumpAtomics, &pAtomic->clumpLink);
    pAtomic->clump = pClump;
    return pClump;
}

LpClump *LpClumpRemoveAtomic(LpClump *pClump, LpAtomic *pAtomic) {
    // The atomic must be in this clump's list. pClump is only returned, never compared with the
    // atomic's clump. Ownership goes back to the caller.
    _lwLinkListRemove(&pAtomic->clumpLink);
    _lwLinkListInitialize(&pAtomic->clumpLink);
    pAtomic->clump = nullptr;
    return pClump;
}

LpClump *LpClumpAddLight(LpClump *pClump, LpLight *pLight) {
    // As for atomics, but link and clump pointer lie in the light's extension, so the extension
    // must have been registered before the light was created.
    LpClumpExtension *pExtension = Extension(pLight, &lightTKList);
    _lwLinkListAddFront(&pClump->clumpLights, &pExtension->clumpLink);
    pExtension->clump = pClump;
    return pClump;
}

LpClump *LpClumpRemoveLight(LpClump *pClump, LpLight *pLight) {
    LpClumpExtension *pExtension = Extension(pLight, &lightTKList);
    _lwLinkListRemove(&pExtension->clumpLink);
    _lwLinkListInitialize(&pExtension->clumpLink);
    pExtension->clump = nullptr;
    return pClump;
}

LpClump *LpClumpAddCamera(LpClump *pClump, LwCamera *pCamera) {
    LpClumpExtension *pExtension = Extension(pCamera, &cameraTKList);
    _lwLinkListAddFront(&pClump->clumpCameras, &pExtension->clumpLink);
    pExtension->clump = pClump;
    return pClump;
}

LpClump *LpClumpRemoveCamera(LpClump *pClump, LwCamera *pCamera) {
    LpClumpExtension *pExtension = Extension(pCamera, &cameraTKList);
    _lwLinkListRemove(&pExtension->clumpLink);
    _lwLinkListInitialize(&pExtension->clumpLink);
    pExtension->clump = nullptr;
    return pClump;
}

LwInt32 LpClumpGetNumAtomics(const LpClump *pClump) { return Count(&pClump->clumpAtomics); }
LwInt32 LpClumpGetNumLights(const LpClump *pClump) { return Count(&pClump->clumpLights); }
LwInt32 LpClumpGetNumCameras(const LpClump *pClump) { return Count(&pClump->clumpCameras); }

// A null result from the callback ends the walk early; the clump is returned either way, so the
// caller cannot tell from it whether the walk was complete.
LpClump *LpClumpForAllAtomics(LpClump *pClump, LpAtomicCallBack fpCallBack, void *pData) {
    for (LwLLLink *p = pClump->clumpAtomics.m_pNext, *pNext; p != &pClump->clumpAtomics; p = pNext) {
        pNext = p->m_pNext;  // the callback may unlink the atomic
        if (!fpCallBack(AtomicOf(p), pData)) {
            break;
        }
    }
    return pClump;
}

LpClump *LpClumpForAllLights(LpClump *pClump, LpLightCallBack fpCallBack, void *pData) {
    for (LwLLLink *p = pClump->clumpLights.m_pNext, *pNext; p != &pClump->clumpLights; p = pNext) {
        pNext = p->m_pNext;
        if (!fpCallBack(static_cast<LpLight *>(Owner(p, &lightTKList)), pData)) {
            break;
        }
    }
    return pClump;
}

LpClump *LpClumpForAllCameras(LpClump *pClump, LwCameraCallBack fpCallBack, void *pData) {
    for (LwLLLink *p = pClump->clumpCameras.m_pNext, *pNext; p != &pClump->clumpCameras; p = pNext) {
        pNext = p->m_pNext;
        if (!fpCallBack(static_cast<LwCamera *>(Owner(p, &cameraTKList)), pData)) {
            break;
        }
    }
    return pClump;
}

LpClump *LpClumpSetFrame(LpClump *pClump, LwFrame *pFrame) {
    // Only the pointer is stored. A frame set earlier is not destroyed, and members keep the
    // frames they have.
    pClump->object.parent = pFrame;
    return pClump;
}

LwFrame *LpClumpGetFrame(const LpClump *pClump) { return static_cast<LwFrame *>(pClump->object.parent); }

LpClump *LpClumpSetCallBack(LpClump *pClump, LpClumpCallBack fpCallBack) {
    pClump->callBack = fpCallBack ? fpCallBack : ClumpCallBack;
    return pClump;
}

LpClumpCallBack LpClumpGetCallBack(const LpClump *pClump) {
    // The default is reported as null, which LpClumpSetCallBack turns back into the default, so a
    // value read here can be set again unchanged.
    return pClump->callBack == ClumpCallBack ? nullptr : pClump->callBack;
}

LpClump *ClumpCallBack(LpClump *pClump, void *) { return pClump; }

LpClump *LpClumpRender(LpClump *pClump) {
    LpClump *pResult = pClump;
    // The next link is read after the render callback has run, so unlike in LpClumpForAllAtomics
    // the callback must leave the atomic in the list.
    for (LwLLLink *p = pClump->clumpAtomics.m_pNext; p != &pClump->clumpAtomics; p = p->m_pNext) {
        LpAtomic *pAtomic = AtomicOf(p);
        if (!(pAtomic->object.object.objectFlags & AtomicRender)) {
            continue;
        }
        if (LwFrame *pFrame = LpAtomicGetFrame(pAtomic)) {
            // The returned matrix is not used; the call is made for its effect on the frame before
            // the callback draws.
            LwFrameGetLTM(pFrame);
        }
        if (!pAtomic->renderCallBack(pAtomic)) {
            // One failure makes the result null, but the remaining atomics are still rendered.
            pResult = nullptr;
        }
    }
    return pResult;
}

// ---- Geometry list ------------------------------------------------------------------------------------

lpGeometryList *GeometryListInitialize(lpGeometryList *pList, const LpClump *pClump) {
    pList->geometries = nullptr;
    pList->geometryCount = 0;
    const LwInt32 iAtomics = LpClumpGetNumAtomics(pClump);
    if (iAtomics == 0) {
        return pList;
    }
    // One slot per atomic is the upper bound, reached when no geometry is shared. Three atomics
    // using G, H, G reserve three slots and end with a geometryCount of 2.
    const size_t uBytes = sizeof(LpGeometry *) * size_t(iAtomics);
    pList->geometries = static_cast<LpGeometry **>(LwMalloc(uBytes, 0x3000F));
    if (!pList->geometries) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        return nullptr;
    }
    for (const LwLLLink *p = pClump->clumpAtomics.m_pNext; p != &pClump->clumpAtomics; p = p->m_pNext) {
        LpGeometry *pGeometry = AtomicOf(const_cast<LwLLLink *>(p))->geometry;
        if (!pGeometry) {  // an atomic without geometry has no index to write
            // Releases the references taken so far, so the caller has nothing to clean up after a
            // null result.
            GeometryListDeinitialize(pList);
            return nullptr;
        }
        bool bListed = false;
        // A linear search keeps each geometry in the list once, in the order of first use. The
        // cost grows with atomics times distinct geometries.
        for (LwInt32 i = 0; i < pList->geometryCount && !bListed; ++i) {
            bListed = pList->geometries[i] == pGeometry;
        }
        if (!bListed) {
            pList->geometries[pList->geometryCount++] = LpGeometryAddRef(pGeometry);
        }
    }
    return pList;
}

lpGeometryList *GeometryListDeinitialize(lpGeometryList *pList) {
    for (LwInt32 i = 0; i < pList->geometryCount; ++i) {
        // Gives back the one reference per entry that GeometryListInitialize took; a geometry
        // still used by an atomic lives on.
        LpGeometryDestroy(pList->geometries[i]);
    }
    LwFree(pList->geometries);
    pList->geometries = nullptr;
    pList->geometryCount = 0;
    return pList;
}

// ---- Plug-ins -------------------------------------------------------------------------------------------

LwInt32 LpClumpRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                              LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy) {
    // Returns the offset of the new data inside a clump. Register before _lpClumpOpen, which sizes
    // the pool entries.
    return _lwPluginRegistryAddPlugin(&clumpTKList, iSize, uPluginID, fpConstruct, fpDestruct, fpCopy);
}

LwInt32 LpClumpRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                    LwPluginDataChunkWriteCallBack fpWrite, LwPluginDataChunkGetSizeCallBack fpGetSize) {
    return _lwPluginRegistryAddPluginStream(&clumpTKList, uPluginID, fpRead, fpWrite, fpGetSize);
}

LwInt32 LpClumpSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways) {
    return _lwPluginRegistryAddPlgnStrmlwysCB(&clumpTKList, uPluginID, fpAlways);
}

LwInt32 LpClumpGetPluginOffset(LwUInt32 uPluginID) { return _lwPluginRegistryGetPluginOffset(&clumpTKList, uPluginID); }
LwBool LpClumpValidatePlugins(const LpClump *pClump) { return _lwPluginRegistryValidateObject(&clumpTKList, pClump); }
