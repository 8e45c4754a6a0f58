// Cameras, atomics, clumps and lights joining and leaving worlds: the
// world-object extension's constructors, destructors and copiers, the ties of
// atomics and local lights (rebuilt by the world's sync at every
// synchronisation of their hierarchy) and the walks over ties. The frustum
// side (cameras' sectors and the queries) lives in LpWorldFrustum.cpp.
#include "SceneLib/world/LpWorldMembership.h"

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwResources.h"

namespace {

// Null for an object that has no frame, so callers must test the result.
LwFrame *FrameOf(const LwObjectHasFrame *pObject) { return static_cast<LwFrame *>(pObject->object.parent); }

// Ties and frustum sectors are not worked out here: marking the frame leaves that to the sync
// hooks, which run when the hierarchy is next synchronised. An object without a frame is left
// alone.
void MarkFrame(const LwObjectHasFrame *pObject) {
    if (LwFrame *pFrame = FrameOf(pObject)) {
        LwFrameUpdateObjects(pFrame);
    }
}

// Decides how a light reaches sectors: a local one through ties, any other through the world's
// globalLights list.
LwBool IsLocal(const LpLight *pLight) { return (pLight->object.object.objectSubType & lpLIGHTLOCAL) != 0; }

// Calls onSector for every world sector the sphere's box reaches, left
// subtrees first, until it answers false; false also for a tree deeper than
// the walks' stack (no reader accepts one).
template <typename OnSector>
bool ForAllSectorsReached(const LpWorld *pWorld, const LwV3d &center, LwReal radius, OnSector onSector) {
    // The sphere is widened to its axis-aligned box, so a sector near a corner of that box can be
    // reached though the sphere itself misses it.
    const LwV3d r = {radius, radius, radius};
    LwV3d inf, sup;
    LwV3dSub(&inf, &center, &r);
    LwV3dAdd(&sup, &center, &r);
    // Holds the right subtrees put aside on the way down. At most one is added per plane on a
    // path, so the tree's depth bounds the stack.
    void *aPending[lpWORLD_MAXBSPDEPTH];
    LwInt32 iPending = 0;
    void *pSector = pWorld->topSector;
    while (pSector) {
        // Planes and world sectors can both be read through their type: a negative value marks a
        // world sector, any other names the axis a plane splits.
        if (static_cast<LpPlaneSector *>(pSector)->type < 0) {
            if (!onSector(static_cast<LpWorldSector *>(pSector))) {
                return false;
            }
            pSector = iPending > 0 ? aPending[--iPending] : nullptr;
            continue;
        }
        const auto *pPlane = static_cast<LpPlaneSector *>(pSector);
        // Strict comparisons: a box that only touches a bound does not reach that side. With both
        // bounds at 0, a centre at 3 and radius 1 give 2 to 4 and only the right side; a centre at
        // 0 gives -1 to 1 and both.
        const bool bLeft = pPlane->leftBound > _lpAxisOf(inf, pPlane->type);
        const bool bRight = _lpAxisOf(sup, pPlane->type) > pPlane->rightBound;
        if (bLeft && bRight) {
            if (iPending == lpWORLD_MAXBSPDEPTH) {
                return false;
            }
            aPending[iPending++] = pPlane->rightChild;
            pSector = pPlane->leftChild;
        } else if (bLeft) {
            pSector = pPlane->leftChild;
        } else if (bRight) {
            pSector = pPlane->rightChild;
        } else {
            // Neither side is reached when the box lies in a gap between the bounds. With
            // leftBound -1 and rightBound 1, a box from -0.5 to 0.5 fails both tests, and the walk
            // goes on with the last subtree put aside.
            pSector = iPending > 0 ? aPending[--iPending] : nullptr;
        }
    }
    return true;
}

// The next link is read before the tie is destroyed, since pLink lies inside that tie. An empty
// list's head points to itself, so the loop does not run.
void DestroyAtomicTies(LpAtomic *pAtomic) {
    LwLLLink *pHead = &pAtomic->sectorTies;
    for (LwLLLink *pLink = pHead->m_pNext, *pNext; pLink != pHead; pLink = pNext) {
        pNext = pLink->m_pNext;
        _lpTieDestroy(LW_LINK_OWNER(pLink, LpTie, atomicLink));
    }
}

// A tie that cannot be had stops the walk; the ties made so far stay.
LwBool TieAtomic(LpAtomic *pAtomic, LpWorldSector *pSector) {
    auto *pTie = static_cast<LpTie *>(LwFreeListAlloc(_lpWorldObjectGlobals()->tieFreeList, lpWORLDTIEHINT));
    if (!pTie) {
        _lwErrorRecord(E_LW_NOMEM, LwInt32(sizeof(LpTie)));
        return 0;
    }
    pTie->atomic = pAtomic;
    pTie->sector = pSector;
    // The tie is in two lists at once, so the sector finds its atomics and the atomic its sectors.
    // Both must be linked here, because later walks and the destruction of ties start from either
    // end.
    _lwLinkListAddFront(&pSector->atomicTies, &pTie->sectorLink);
    _lwLinkListAddFront(&pAtomic->sectorTies, &pTie->atomicLink);
    return 1;
}

// Works as TieAtomic does, but light ties have their own type and free list; a tie must not be
// taken from the other list.
LwBool TieLight(LpLight *pLight, LpWorldSector *pSector) {
    auto *pTie =
        static_cast<LpLightTie *>(LwFreeListAlloc(_lpWorldObjectGlobals()->lightTieFreeList, lpWORLDTIEHINT));
    if (!pTie) {
        _lwErrorRecord(E_LW_NOMEM, LwInt32(sizeof(LpLightTie)));
        return 0;
    }
    pTie->light = pLight;
    pTie->sector = pSector;
    _lwLinkListAddFront(&pSector->lightTies, &pTie->sectorLink);
    _lwLinkListAddFront(&pLight->sectorTies, &pTie->lightLink);
    return 1;
}

// Fits LpWorldAddLight to the clump's walk over its lights. The light is returned so that the walk
// goes on to the next one.
LpLight *AddClumpLight(LpLight *pLight, void *pWorld) {
    LpWorldAddLight(static_cast<LpWorld *>(pWorld), pLight);
    return pLight;
}

LwCamera *AddClumpCamera(LwCamera *pCamera, void *pWorld) {
    LpWorldAddCamera(static_cast<LpWorld *>(pWorld), pCamera);
    return pCamera;
}

// A light of the clump can be in a different world, or in none, and then stays as it is. The light
// is returned in both cases, so one that is skipped does not end the walk.
LpLight *RemoveClumpLight(LpLight *pLight, void *pWorld) {
    if (_lpLightWorldExt(pLight)->world == pWorld) {
        WorldRemoveLight(pLight, nullptr);
    }
    return pLight;
}

// The same check as for lights: a camera that was since added to another world keeps that world.
LwCamera *RemoveClumpCamera(LwCamera *pCamera, void *pWorld) {
    if (_lpCameraWorldExt(pCamera)->world == pWorld) {
        LpWorldRemoveCamera(static_cast<LpWorld *>(pWorld), pCamera);
    }
    return pCamera;
}

}  // namespace

// ---- Extension callbacks ------------------------------------------------------------------

void *WorldInitCameraExt(void *pObject, LwInt32, LwInt32) {
    auto *pCamera = static_cast<LwCamera *>(pObject);
    *_lpCameraWorldExt(pCamera) = LpCameraWorldExt{nullptr, 0, 0, nullptr, pCamera->beginUpdateHook,
                                                   pCamera->endUpdateHook, pCamera->object.sync};
    // The hooks are replaced only after the old ones were saved above. The other way round, the
    // saved hook would be WorldCameraBeginUpdate itself, and it would call itself without end.
    pCamera->beginUpdateHook = WorldCameraBeginUpdate;
    pCamera->endUpdateHook = WorldCameraEndUpdate;
    pCamera->object.sync = WorldCameraSync;
    return pObject;
}

void *WorldDeInitCameraExt(void *pObject, LwInt32, LwInt32) {
    auto *pCamera = static_cast<LwCamera *>(pObject);
    LpCameraWorldExt *pExt = _lpCameraWorldExt(pCamera);
    // The removal comes before the array is freed and sets the sector count to 0, so no query can
    // walk freed memory.
    if (pExt->world) {
        _lwdbsprintf("Camera destroyed whilst still in a world");
        LpWorldRemoveCamera(pExt->world, pCamera);
    }
    LwFree(pExt->frustumSectors);
    pExt->frustumSectors = nullptr;
    pExt->frustumSectorCapacity = 0;
    // Puts back the hooks that the constructor found, so nothing calls into the extension after
    // its data is gone.
    pCamera->beginUpdateHook = pExt->savedBeginUpdate;
    pCamera->endUpdateHook = pExt->savedEndUpdate;
    pCamera->object.sync = pExt->savedSync;
    return pObject;
}

// The copy keeps the hooks its own constructor saved and gets no frustum array.
void *WorldCopyCameraExt(void *pDst, const void *pSrc, LwInt32, LwInt32) {
    auto *pCopy = static_cast<LwCamera *>(pDst);
    LpCameraWorldExt *pExt = _lpCameraWorldExt(pCopy);
    pExt->frustumSectors = nullptr;
    pExt->frustumSectorCapacity = 0;
    pExt->frustumSectorCount = 0;
    // The copy joins its source's world. Its own sectors are collected when its frame is
    // synchronised.
    if (LpWorld *pWorld = _lpCameraWorldExt(static_cast<const LwCamera *>(pSrc))->world) {
        LpWorldAddCamera(pWorld, pCopy);
    }
    return pDst;
}

void *WorldInitAtomicExt(void *pObject, LwInt32, LwInt32) {
    auto *pAtomic = static_cast<LpAtomic *>(pObject);
    // One less than the current frame, so that a new atomic does not pass for one already drawn in
    // it. At frame 7 the mark is 6; at frame 0 it wraps to 65535.
    pAtomic->lastRenderFrame = LwUInt16(LwEngineInstance->m_uRenderFrame - 1);
    *_lpAtomicWorldExt(pAtomic) = LpAtomicWorldExt{nullptr, pAtomic->object.sync};
    pAtomic->object.sync = WorldAtomicSync;
    return pObject;
}

void *WorldDeInitAtomicExt(void *pObject, LwInt32, LwInt32) {
    auto *pAtomic = static_cast<LpAtomic *>(pObject);
    LpAtomicWorldExt *pExt = _lpAtomicWorldExt(pAtomic);
    // Done whether or not the atomic is in a world, so that no sector keeps a tie to a freed
    // atomic. The removal below then finds the list empty.
    DestroyAtomicTies(pAtomic);
    if (pExt->world) {
        _lwdbsprintf("Atomic destroyed whilst still in a world");
        LpWorldRemoveAtomic(pExt->world, pAtomic);
    }
    pAtomic->object.sync = pExt->savedSync;
    return pObject;
}

// A cloned atomic is in no world.
void *WorldCopyAtomicExt(void *pDst, const void *, LwInt32, LwInt32) { return pDst; }

// A query raises the counter before it compares, so a clump marked with the present value is new
// to the next query: made at 4, it is reported by query 5. A clump made inside a query's callback
// is not reported by that same query.
void *WorldInitClumpExt(void *pObject, LwInt32, LwInt32) {
    *_lpClumpWorldExt(static_cast<LpClump *>(pObject)) = LpClumpWorldExt{nullptr, _lpWorldObjectGlobals()->queryCounter};
    return pObject;
}

// Left linked, the clump would stay in its world's list after it is freed.
void *WorldDeInitClumpExt(void *pObject, LwInt32, LwInt32) {
    auto *pClump = static_cast<LpClump *>(pObject);
    if (LpWorld *pWorld = _lpClumpWorldExt(pClump)->world) {
        _lwdbsprintf("Clump destroyed whilst still in a world");
        LpWorldRemoveClump(pWorld, pClump);
    }
    return pObject;
}

// The atomics' own copier leaves them outside any world, so it is LpWorldAddClump that brings in
// the atomics, lights and cameras the copy holds at this point.
void *WorldCopyClumpExt(void *pDst, const void *pSrc, LwInt32, LwInt32) {
    auto *pCopy = static_cast<LpClump *>(pDst);
    if (LpWorld *pWorld = _lpClumpWorldExt(static_cast<const LpClump *>(pSrc))->world) {
        LpWorldAddClump(pWorld, pCopy);
    }
    return pDst;
}

void *WorldInitLightExt(void *pObject, LwInt32, LwInt32) {
    auto *pLight = static_cast<LpLight *>(pObject);
    *_lpLightWorldExt(pLight) = LpLightWorldExt{nullptr, pLight->object.sync};
    // The old sync was saved just above, and WorldLightSync calls it first.
    pLight->object.sync = WorldLightSync;
    return pObject;
}

void *WorldDeInitLightExt(void *pObject, LwInt32, LwInt32) {
    auto *pLight = static_cast<LpLight *>(pObject);
    if (_lpLightWorldExt(pLight)->world) {
        _lwdbsprintf("Light destroyed whilst still in a world");
        WorldRemoveLight(pLight, nullptr);
    }
    // Also runs for a light in no world: a tie left behind would let a sector's walk reach the
    // freed light.
    LightDestroyTies(pLight);
    return pObject;
}

void *WorldCopyLightExt(void *pDst, const void *pSrc, LwInt32, LwInt32) {
    auto *pCopy = static_cast<LpLight *>(pDst);
    if (LpWorld *pWorld = _lpLightWorldExt(static_cast<const LpLight *>(pSrc))->world) {
        LpWorldAddLight(pWorld, pCopy);
    }
    return pDst;
}

// ---- Membership ---------------------------------------------------------------------------

LpWorld *LpWorldAddCamera(LpWorld *pWorld, LwCamera *pCamera) {
    // The world keeps no list of cameras; the camera's pointer is the whole membership. The marked
    // frame makes WorldCameraSync collect the frustum sectors at the next synchronisation.
    MarkFrame(&pCamera->object);
    _lpCameraWorldExt(pCamera)->world = pWorld;
    return pWorld;
}

LpWorld *LpWorldRemoveCamera(LpWorld *pWorld, LwCamera *pCamera) {
    LpCameraWorldExt *pExt = _lpCameraWorldExt(pCamera);
    // A camera in no world gives null. Otherwise the caller's pWorld is returned without being
    // compared with the camera's world.
    if (!pExt->world) {
        return nullptr;
    }
    pExt->world = nullptr;
    // With a count of 0 the frustum queries visit nothing. The array and its capacity stay for the
    // next world the camera joins.
    pExt->frustumSectorCount = 0;
    return pWorld;
}

LpWorld *LwCameraGetWorld(const LwCamera *pCamera) { return _lpCameraWorldExt(pCamera)->world; }

LpWorld *LpWorldAddAtomic(LpWorld *pWorld, LpAtomic *pAtomic) {
    // As with cameras there is no list in the world. The ties are made by WorldAtomicSync, so
    // until the frame is synchronised the sectors do not know the atomic.
    MarkFrame(&pAtomic->object);
    _lpAtomicWorldExt(pAtomic)->world = pWorld;
    return pWorld;
}

LpWorld *LpWorldRemoveAtomic(LpWorld *pWorld, LpAtomic *pAtomic) {
    if (pAtomic->instanceEntry) {
        LwResourcesFreeResEntry(pAtomic->instanceEntry);  // clears the atomic's pointer
    }
    // The ties go at once, not at the next sync: WorldAtomicSync returns early for an atomic
    // without a world and would leave them in the sectors.
    DestroyAtomicTies(pAtomic);
    _lpAtomicWorldExt(pAtomic)->world = nullptr;
    return pWorld;
}

LpWorld *LpAtomicGetWorld(const LpAtomic *pAtomic) { return _lpAtomicWorldExt(pAtomic)->world; }

// A clump or light already in a world stays where it is: linked a second
// time, its list would lose the first link and a removal would corrupt it.
LpWorld *LpWorldAddClump(LpWorld *pWorld, LpClump *pClump) {
    // The answer is pWorld whether or not the clump was added; LpClumpGetWorld tells which world
    // it is in.
    if (_lpClumpWorldExt(pClump)->world) {
        return pWorld;
    }
    _lwLinkListAddFront(&pWorld->worldClumps, &pClump->worldLink);
    ++pWorld->clumpCount;
    LpClumpWorldExt *pExt = _lpClumpWorldExt(pClump);
    pExt->world = pWorld;
    for (LwLLLink *pLink = pClump->clumpAtomics.m_pNext; pLink != &pClump->clumpAtomics; pLink = pLink->m_pNext) {
        LpWorldAddAtomic(pWorld, LW_LINK_OWNER(pLink, LpAtomic, clumpLink));
    }
    LpClumpForAllLights(pClump, AddClumpLight, pWorld);
    LpClumpForAllCameras(pClump, AddClumpCamera, pWorld);
    // Marks the clump's frame as well, so that what hangs below it is synchronised and tied.
    if (LwFrame *pFrame = LpClumpGetFrame(pClump)) {
        LwMatrixOptimize(&pFrame->localMatrix, nullptr);
        LwFrameUpdateObjects(pFrame);
    }
    // Taking the counter's present value keeps a clump added during a query out of that query,
    // while the next one, with a higher mark, reports it.
    pExt->queryMark = _lpWorldObjectGlobals()->queryCounter;
    return pWorld;
}

LpWorld *LpWorldRemoveClump(LpWorld *pWorld, LpClump *pClump) {
    LpClumpWorldExt *pExt = _lpClumpWorldExt(pClump);
    // The list and the count are those of the world the clump is in, but its atomics, lights and
    // cameras are matched against pWorld. Callers therefore pass the clump's own world.
    LpWorld *pOwner = pExt->world;
    if (!pOwner) {
        _lwErrorRecordPlugin(lpWORLDPLUGINID, lpWORLDERRORCLUMPNOTINWORLD);
        return nullptr;
    }
    --pOwner->clumpCount;
    // This must come before the link is removed and initialised, because afterwards m_pNext no
    // longer leads to the next clump.
    if (pOwner->currentClumpLink == &pClump->worldLink) {
        pOwner->currentClumpLink = pClump->worldLink.m_pNext;  // a walk over the clumps goes on after it
    }
    _lwLinkListRemove(&pClump->worldLink);
    // Leaves the link pointing to itself, as an unlinked one should.
    _lwLinkListInitialize(&pClump->worldLink);
    for (LwLLLink *pLink = pClump->clumpAtomics.m_pNext; pLink != &pClump->clumpAtomics; pLink = pLink->m_pNext) {
        LpAtomic *pAtomic = LW_LINK_OWNER(pLink, LpAtomic, clumpLink);
        // An atomic that was put into another world on its own stays there.
        if (_lpAtomicWorldExt(pAtomic)->world == pWorld) {
            LpWorldRemoveAtomic(pWorld, pAtomic);
        }
    }
    LpClumpForAllLights(pClump, RemoveClumpLight, pWorld);
    LpClumpForAllCameras(pClump, RemoveClumpCamera, pWorld);
    pExt->world = nullptr;
    return pWorld;
}

LpWorld *LpClumpGetWorld(const LpClump *pClump) { return _lpClumpWorldExt(pClump)->world; }

LpWorld *LpWorldAddLight(LpWorld *pWorld, LpLight *pLight) {
    if (_lpLightWorldExt(pLight)->world) {
        return pWorld;
    }
    _lpLightWorldExt(pLight)->world = pWorld;
    if (IsLocal(pLight)) {
        // Only a local light needs its frame marked, since only local lights are tied to sectors.
        MarkFrame(&pLight->object);
        _lwLinkListAddFront(&pWorld->localLights, &pLight->worldLink);
    } else {
        // A global light gets no ties: LpWorldSectorForAllLights goes through this list for any
        // sector of the world.
        _lwLinkListAddFront(&pWorld->globalLights, &pLight->worldLink);
    }
    return pWorld;
}

// pWorld is returned but not looked at; the light is taken out of whichever world holds it.
LpWorld *LpWorldRemoveLight(LpWorld *pWorld, LpLight *pLight) {
    WorldRemoveLight(pLight, nullptr);
    return pWorld;
}

LpWorld *LpLightGetWorld(const LpLight *pLight) { return _lpLightWorldExt(pLight)->world; }

// ---- Ties ---------------------------------------------------------------------------------

void LpTieSetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lpTieFreeListBlockSize = iEntriesPerBlock; }

void LpLightTieSetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lpLightTieFreeListBlockSize = iEntriesPerBlock; }

LwObjectHasFrame *WorldAtomicSync(LwObjectHasFrame *pObject) {
    auto *pAtomic = reinterpret_cast<LpAtomic *>(pObject);
    LpAtomicWorldExt *pExt = _lpAtomicWorldExt(pAtomic);
    // The hook that was there before runs first, and a null from it ends the sync with the old
    // ties in place.
    if (!pExt->savedSync(pObject)) {
        return nullptr;
    }
    if (!pExt->world) {
        return pObject;
    }
    // The ties are rebuilt from nothing, since the atomic may have moved or changed worlds.
    // Without this, each sync would tie it to the same sectors once more.
    DestroyAtomicTies(pAtomic);
    const LwSphere *pSphere = LpAtomicGetWorldBoundingSphere(pAtomic);
    ForAllSectorsReached(pExt->world, pSphere->center, pSphere->radius,
                         [pAtomic](LpWorldSector *pSector) { return TieAtomic(pAtomic, pSector) != 0; });
    return pObject;
}

LwObjectHasFrame *WorldLightSync(LwObjectHasFrame *pObject) {
    auto *pLight = reinterpret_cast<LpLight *>(pObject);
    LpLightWorldExt *pExt = _lpLightWorldExt(pLight);
    // Unlike the atomic's sync, a failure here is recorded and the light is still returned, so the
    // caller sees no null.
    if (!pExt->savedSync(pObject)) {
        _lwErrorRecord(E_LW_NULLP);
        return pObject;
    }
    LwFrame *pFrame = FrameOf(&pLight->object);
    if (!IsLocal(pLight) || !pExt->world || !pFrame) {
        return pObject;
    }
    LightDestroyTies(pLight);
    // The light's reach is a sphere around its frame's world position. At x = 3 with radius 5 it
    // spans -2 to 8, so a plane at 0 gets it tied on both sides.
    ForAllSectorsReached(pExt->world, LwFrameGetLTM(pFrame)->pos, pLight->radius,
                         [pLight](LpWorldSector *pSector) { return TieLight(pLight, pSector) != 0; });
    return pObject;
}

// ---- Walks --------------------------------------------------------------------------------

LpAtomic *LpAtomicForAllWorldSectors(LpAtomic *pAtomic, LpWorldSectorCallBack fpCallBack, void *pData) {
    LwLLLink *pHead = &pAtomic->sectorTies;
    for (LwLLLink *pLink = pHead->m_pNext, *pNext; pLink != pHead; pLink = pNext) {
        // Read before the callback, which may therefore cause this tie to be destroyed, but not
        // the next one.
        pNext = pLink->m_pNext;
        if (!fpCallBack(LW_LINK_OWNER(pLink, LpTie, atomicLink)->sector, pData)) {
            break;
        }
    }
    return pAtomic;
}

// A local light answers from its ties, so it reports sectors only after a sync. Any other light
// reports all sectors of its world, and none when it is in no world.
LpLight *LpLightForAllWorldSectors(LpLight *pLight, LpWorldSectorCallBack fpCallBack, void *pData) {
    if (IsLocal(pLight)) {
        LwLLLink *pHead = &pLight->sectorTies;
        for (LwLLLink *pLink = pHead->m_pNext, *pNext; pLink != pHead; pLink = pNext) {
            pNext = pLink->m_pNext;
            if (!fpCallBack(LW_LINK_OWNER(pLink, LpLightTie, lightLink)->sector, pData)) {
                break;
            }
        }
    } else if (LpWorld *pWorld = _lpLightWorldExt(pLight)->world) {
        LpWorldForAllWorldSectors(pWorld, fpCallBack, pData);
    }
    return pLight;
}

// An atomic appears in the list of each sector it is tied to and is not marked here, so a caller
// that visits several sectors can meet it more than once.
LpWorldSector *LpWorldSectorForAllAtomics(LpWorldSector *pSector, LpAtomicCallBack fpCallBack, void *pData) {
    _lpForAllSectorTies<LpTie>(&pSector->atomicTies,
                               [&](LpTie *pTie) { return fpCallBack(pTie->atomic, pData) != nullptr; });
    return pSector;
}

// Leaves no atomic out: it is the same walk as LpWorldSectorForAllAtomics, with the same rule for
// stopping.
LpWorldSector *LpWorldSectorForAllCollisionAtomics(LpWorldSector *pSector, LpAtomicCallBack fpCallBack,
                                                   void *pData) {
    return LpWorldSectorForAllAtomics(pSector, fpCallBack, pData);
}

LpWorldSector *LpWorldSectorForAllLights(LpWorldSector *pSector, LpLightCallBack fpCallBack, void *pData) {
    // The local lights come first, through the ties. A null from the callback there ends the whole
    // walk, so the global lights are not visited either.
    if (!_lpForAllSectorTies<LpLightTie>(
            &pSector->lightTies, [&](LpLightTie *pTie) { return fpCallBack(pTie->light, pData) != nullptr; })) {
        return pSector;
    }
    // A sector that belongs to no world has no global lights to add.
    LpWorld *pWorld = LpWorldSectorGetWorld(pSector);
    if (!pWorld) {
        return pSector;
    }
    LwLLLink *pHead = &pWorld->globalLights;
    for (LwLLLink *pLink = pHead->m_pNext, *pNext; pLink != pHead; pLink = pNext) {
        pNext = pLink->m_pNext;
        if (!fpCallBack(LW_LINK_OWNER(pLink, LpLight, worldLink), pData)) {
            break;
        }
    }
    return pSector;
}
