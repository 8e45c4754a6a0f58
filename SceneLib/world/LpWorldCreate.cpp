// Worlds as objects: creation with one sector, destruction (lights and clumps
// taken out first), locking and unlocking the sector meshes, the sector boxes
// the tree gives, instancing, rendering entry points and accessors. A created
// world allocates each object on its own; a read world (LpWorldStream.cpp) is
// one block whose sectors are only released, never freed one by one.
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwResources.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpMesh.h"
#include "SceneLib/world/LpWorld.h"
#include "SceneLib/world/LpWorldMembership.h"

namespace {

// Builds, locks, draws and tears down worlds. Work on the sectors goes through
// LpWorldForAllWorldSectors with small callbacks, whose null answer ends the walk. Creation
// registers the world before it runs the plug-in constructors and unlocks it last, so that the
// sector has its mesh header when the caller gets the world. Destruction runs the other way:
// lights and clumps leave while the sectors still hold their ties, then come the meshes, the
// material list, the sectors and the world's memory. Rendering takes the current camera and world
// from the engine instance.
constexpr LwUInt32 kWorldHint = 0x3000B;

// A null header is what marks a sector as locked, and UnlockSector builds only where it finds one.
// ReleaseWorldSector calls this directly, outside a walk.
LpWorldSector *LockSector(LpWorldSector *pSector, void *) {
    if (pSector->meshHeader) {
        _lpMeshDestroy(pSector->meshHeader);
        pSector->meshHeader = nullptr;
    }
    return pSector;
}

// Carries a failure out of the walk: ok turns false wherever UnlockSector answers null.
struct UnlockState {
    LpWorld *world;
    bool ok;
};

// Builds the mesh header of one sector from its triangles. A sector that still has a header is
// left as it is, so unlocking an unlocked world changes nothing.
LpWorldSector *UnlockSector(LpWorldSector *pSector, void *pData) {
    auto *pState = static_cast<UnlockState *>(pData);
    if (pSector->meshHeader) {
        return pSector;
    }
    const LpMaterialList &list = pState->world->materialList;
    LpBuildMesh *pBuild = _lpBuildMeshCreate(pSector->triangleCount);
    if (!pBuild) {
        pState->ok = false;
        return nullptr;
    }
    // The sector's materials are a window into the world's list.
    const LwInt32 iWindow = list.count > pSector->materialIndexBase ? list.count - pSector->materialIndexBase : 0;
    // With 5 materials in the world and a base of 3, the window holds 2 and a triangle's index 0
    // means the world's material 3. A base at or past the count gives an empty window, passed on
    // as a null list. A null triangle array counts as no triangles, whatever triangleCount says.
    const LwInt32 iTriangles = pSector->triangles ? pSector->triangleCount : 0;
    bool bOk = true;
    // A sector without triangles, such as the one LpWorldCreate makes, takes neither branch; its
    // empty build still goes on to get a header.
    if (list.count == 0 && iTriangles > 0) {
        _lwdbsprintf("Must have materials assigned to triangles to unlock the world");
    } else if (iTriangles > 0) {
        bOk = _lpBuildMeshAddTriangles(pBuild, iWindow ? list.materials + pSector->materialIndexBase : nullptr,
                                       iWindow, pSector->triangles, iTriangles,
                                       "All triangles in a world must have materials assigned to unlock the world");
    }
    // Adding and optimising share one sign of failure, a null header. The build mesh is destroyed
    // here only in that case.
    pSector->meshHeader = bOk ? _lpMeshOptimise(pBuild, LwUInt32(pState->world->flags & GeometryTriStrip)) : nullptr;
    if (!pSector->meshHeader) {
        _lpBuildMeshDestroy(pBuild);
        pState->ok = false;
        return nullptr;
    }
    return pSector;
}

// What a world sector holds besides its arrays and its own memory.
void ReleaseWorldSector(LpWorldSector *pSector) {
    if (pSector->instanceEntry) {
        LwResourcesFreeResEntry(pSector->instanceEntry);
        pSector->instanceEntry = nullptr;
    }
    // The next link is read before the tie is destroyed, because the tie's memory goes back to its
    // free list. The light ties below need the same.
    for (LwLLLink *pLink = pSector->atomicTies.m_pNext; pLink != &pSector->atomicTies;) {
        LwLLLink *pNext = pLink->m_pNext;
        _lpTieDestroy(LW_LINK_OWNER(pLink, LpTie, sectorLink));
        pLink = pNext;
    }
    for (LwLLLink *pLink = pSector->lightTies.m_pNext; pLink != &pSector->lightTies;) {
        LwLLLink *pNext = pLink->m_pNext;
        _lpLightTieDestroy(LW_LINK_OWNER(pLink, LpLightTie, sectorLink));
        pLink = pNext;
    }
    _lwPluginRegistryDeInitObject(&_sectorTKList, pSector);
    // After LpWorldDestroy has locked the world there is no header left here; this covers sectors
    // released without a lock before.
    LockSector(pSector, nullptr);
}

// Clumps still in a world at its destruction leave it here, with their atomics and cameras.
void TakeOutClumps(LpWorld *pWorld) {
    // Taking a clump out unlinks its worldLink, so the next link has to be read beforehand.
    for (LwLLLink *pLink = pWorld->worldClumps.m_pNext; pLink != &pWorld->worldClumps;) {
        LwLLLink *pNext = pLink->m_pNext;
        LpWorldRemoveClump(pWorld, LW_LINK_OWNER(pLink, LpClump, worldLink));
        pLink = pNext;
    }
}

// A subtree still to be visited, with the region that the planes above leave to it.
struct BoxedSector {
    void *sector;
    LwBBox box;
};

// Two opposite corners are enough to take in a whole axis-aligned box.
LpWorldSector *AddTightBox(LpWorldSector *pSector, void *pData) {
    auto *pBox = static_cast<LwBBox *>(pData);
    LwBBoxAddPoint(pBox, &pSector->tightBoundingBox.inf);
    LwBBoxAddPoint(pBox, &pSector->tightBoundingBox.sup);
    return pSector;
}

// Answers null to end the walk at the first sector it meets. The caller's pointer keeps its old
// value when there is none.
LpWorldSector *FirstSector(LpWorldSector *pSector, void *pData) {
    *static_cast<LpWorldSector **>(pData) = pSector;
    return nullptr;
}

// Frees the old instance first, so that the callback finds none and has to make a new one. pData
// is the world whose callback serves, which need not be the world being walked. The callback's
// answer is ignored: a null from it does not end the instancing.
LpWorldSector *InstanceSector(LpWorldSector *pSector, void *pData) {
    if (pSector->instanceEntry) {
        LwResourcesFreeResEntry(pSector->instanceEntry);
        pSector->instanceEntry = nullptr;
    }
    static_cast<LpWorld *>(pData)->sectorRenderCallBack(pSector);
    return pSector;
}

}  // namespace

// ---- Creation and destruction -----------------------------------------------------------------

LpWorld *LpWorldCreate(const LwBBox *pBox) {
    // The registry's size covers the struct and the plug-in data behind it; sizeof(LpWorld) would
    // leave the extensions without room. The assignment of LpWorld{} below reaches only the struct
    // itself, so the extension data is up to the constructors.
    const LwInt32 iWorldSize = _worldTKList.m_iSizeOfStruct;
    auto *pWorld = static_cast<LpWorld *>(LwMalloc(size_t(iWorldSize), kWorldHint));
    if (!pWorld) {
        _lwErrorRecord(E_LW_NOMEM, iWorldSize);
        return nullptr;
    }
    *pWorld = LpWorld{};
    pWorld->object.objectType = lpWORLD_OBJECTTYPE;
    pWorld->renderOrder = lpWORLD_RENDERORDER_BACKTOFRONT;
    _lpMaterialListInitialize(&pWorld->materialList);
    const LwInt32 iSectorSize = _sectorTKList.m_iSizeOfStruct;
    auto *pSector = static_cast<LpWorldSector *>(LwMalloc(size_t(iSectorSize), kWorldHint));
    if (!pSector) {
        _lwErrorRecord(E_LW_NOMEM, iSectorSize);
        LwFree(pWorld);
        return nullptr;
    }
    *pSector = LpWorldSector{};
    pSector->type = lpWORLDSECTOR_TYPE;
    // An empty list is a head that points at itself. The walks stop when they are back at the
    // head, so links left at zero would be followed as null pointers.
    _lwLinkListInitialize(&pSector->atomicTies);
    _lwLinkListInitialize(&pSector->lightTies);
    pSector->boundingBox = *pBox;
    pSector->tightBoundingBox = *pBox;

    pWorld->topSector = pSector;
    pWorld->boundingBox = *pBox;
    _lwLinkListInitialize(&pWorld->worldClumps);
    _lwLinkListInitialize(&pWorld->localLights);
    _lwLinkListInitialize(&pWorld->globalLights);
    // Outside a walk over the clumps this link rests on the list head; LpWorldForAllClumps puts
    // the earlier value back when it ends.
    pWorld->currentClumpLink = &pWorld->worldClumps;
    pWorld->sectorRenderCallBack = _lpSectorDefaultRenderCallBack;
    // Sectors find their world through the registered list, so the world goes in before any
    // plug-in constructor runs. Up to here a failure has only the two allocations to give back.
    if (!_lpWorldRegisterWorld(pWorld, iWorldSize)) {
        LwFree(pSector);
        LwFree(pWorld);
        return nullptr;
    }
    // A failing constructor leaves nothing to de-initialise (the registry unwinds it).
    if (!_lwPluginRegistryInitObject(&_worldTKList, pWorld)) {
        _lpWorldUnregisterWorld(pWorld);
        LwFree(pSector);
        LwFree(pWorld);
        return nullptr;
    }
    if (!_lwPluginRegistryInitObject(&_sectorTKList, pSector)) {
        // The sector's constructors have been unwound already. With this type the release walk
        // passes over its contents and destructors, and LpWorldDestroy frees only its memory.
        pSector->type = lpSECTOR_OWNSNOTHING;
        LpWorldDestroy(pWorld);
        return nullptr;
    }
    // From here on both objects are complete, so a failure can go through the full destruction.
    if (!LpWorldUnlock(pWorld)) {
        LpWorldDestroy(pWorld);
        return nullptr;
    }
    return pWorld;
}

// Lights and clumps leave first, because their ties are linked into the sectors' lists and the
// sectors must still be there to unlink from. Callers need not empty the world themselves; the
// messages only report that they did not.
LwBool LpWorldDestroy(LpWorld *pWorld) {
    if (!_lwLinkListEmpty(&pWorld->localLights) || !_lwLinkListEmpty(&pWorld->globalLights)) {
        _lwdbsprintf("Lights still exist in the world when world was destroyed");
        LpWorldForAllLights(pWorld, WorldRemoveLight, nullptr);
    }
    if (!_lwLinkListEmpty(&pWorld->worldClumps)) {
        _lwdbsprintf("Clumps still exist in the world when world was destroyed");
        TakeOutClumps(pWorld);
    }
    _lpWorldUnregisterWorld(pWorld);
    // The meshes were built from the material list, so they go before the list is released.
    if (pWorld->topSector) {
        LpWorldLock(pWorld);
    }
    _lpMaterialListDeinitialize(&pWorld->materialList);
    // In a single block the sectors and arrays lie inside the world's own allocation, and the
    // LwFree at the end takes them along. Freeing them one by one would hand pointers from the
    // middle of a block to LwFree.
    if (pWorld->object.internalFlags & WorldSingleBlock) {
        _lpWorldSectorDeinstanceAll(pWorld->topSector);
    } else {
        _lpWorldSectorDestroyRecurse(pWorld->topSector);
    }
    // The world's plug-in destructors run next; the null tells them that the sectors are gone.
    pWorld->topSector = nullptr;
    _lwPluginRegistryDeInitObject(&_worldTKList, pWorld);
    LwFree(pWorld);
    return 1;
}

// Both walks recurse on the left and go on with the right: the readers refuse
// trees deeper than the walks' stack, so the recursion stays as shallow.
void _lpWorldSectorDeinstanceAll(void *pSector) {
    while (pSector) {
        // Both kinds of sector begin with type, so it can be read before the kind is known: 0, 4
        // or 8 is a plane, a negative value a leaf.
        const LwInt32 iType = static_cast<LpPlaneSector *>(pSector)->type;
        // This test has to come before the one on the sign, which would take -2 for an ordinary
        // world sector and release it.
        if (iType == lpSECTOR_OWNSNOTHING) {
            return;
        }
        if (iType < 0) {
            ReleaseWorldSector(static_cast<LpWorldSector *>(pSector));
            return;
        }
        auto *pPlane = static_cast<LpPlaneSector *>(pSector);
        _lpWorldSectorDeinstanceAll(pPlane->leftChild);
        pSector = pPlane->rightChild;
    }
}

// Frees the children before the plane that holds their pointers. A sector marked
// lpSECTOR_OWNSNOTHING fits neither branch and loses only its own memory.
void _lpWorldSectorDestroyRecurse(void *pSector) {
    if (!pSector) {
        return;
    }
    const LwInt32 iType = static_cast<LpPlaneSector *>(pSector)->type;
    if (iType == lpWORLDSECTOR_TYPE) {
        auto *pWorldSector = static_cast<LpWorldSector *>(pSector);
        ReleaseWorldSector(pWorldSector);
        LwFree(pWorldSector->triangles);
        LwFree(pWorldSector->vertices);
        LwFree(pWorldSector->normals);
        LwFree(pWorldSector->preLitColors);
        for (LwTexCoords *pSet : pWorldSector->texCoords) {
            LwFree(pSet);
        }
    } else if (iType >= 0) {
        auto *pPlane = static_cast<LpPlaneSector *>(pSector);
        _lpWorldSectorDestroyRecurse(pPlane->leftChild);
        _lpWorldSectorDestroyRecurse(pPlane->rightChild);
    }
    LwFree(pSector);
}

// ---- Locking -----------------------------------------------------------------------------------

LpWorld *LpWorldLock(LpWorld *pWorld) {
    if (!pWorld->topSector) {
        return nullptr;
    }
    return LpWorldForAllWorldSectors(pWorld, LockSector, nullptr);
}

// A failure ends the walk midway and leaves the sectors before it with their new headers. A second
// call skips those and tries the rest.
LpWorld *LpWorldUnlock(LpWorld *pWorld) {
    UnlockState state{pWorld, true};
    if (!LpWorldForAllWorldSectors(pWorld, UnlockSector, &state) || !state.ok) {
        return nullptr;
    }
    return pWorld;
}

// ---- Sector boxes ----------------------------------------------------------------------------

LpWorld *_lpWorldSetupSectorBoundingBoxes(LpWorld *pWorld) {
    // Gives each leaf the world's box as cut by the planes above it. The walk goes down the left
    // side and keeps the right subtrees on a fixed stack, so it allocates nothing and does not
    // recurse.
    BoxedSector aPending[lpWORLD_MAXBSPDEPTH];
    LwInt32 iPending = 0;
    BoxedSector at{pWorld->topSector, pWorld->boundingBox};
    while (at.sector) {
        if (static_cast<LpPlaneSector *>(at.sector)->type < 0) {
            static_cast<LpWorldSector *>(at.sector)->boundingBox = at.box;
            // A leaf ends one descent, and the newest pending right subtree comes next. With the
            // stack empty, the null sector ends the loop.
            at = iPending > 0 ? aPending[--iPending] : BoxedSector{nullptr, {}};
            continue;
        }
        // Each plane on a left descent leaves one right subtree pending: 64 in a row fit, the 65th
        // gives null. Boxes written to leaves before that stay changed.
        if (iPending == lpWORLD_MAXBSPDEPTH) {
            return nullptr;
        }
        const auto *pPlane = static_cast<LpPlaneSector *>(at.sector);
        // The axis is the component's byte offset in an LwV3d.
        const LwInt32 iAxis = pPlane->type / LwInt32(sizeof(LwReal));
        // The right side copies the box before the left side cuts it. Type 4 gives axis 1, which
        // is y: in a box from y 0 to 10, with leftBound 6 and rightBound 5, the left child gets 0
        // to 6 and the right one 5 to 10, so the two regions may overlap.
        BoxedSector right{pPlane->rightChild, at.box};
        (&right.box.inf.x)[iAxis] = pPlane->rightBound;
        aPending[iPending++] = right;
        (&at.box.sup.x)[iAxis] = pPlane->leftBound;
        at.sector = pPlane->leftChild;
    }
    return pWorld;
}

// Unites the tight boxes of all sectors. Both corners start at a point of the first sector, so the
// old contents of pBox do not count. Without a sector pBox stays as it was, and the answer is
// still 1.
LwBool _lpWorldFindBBox(LpWorld *pWorld, LwBBox *pBox) {
    LpWorldSector *pFirst = nullptr;
    LpWorldForAllWorldSectors(pWorld, FirstSector, &pFirst);
    if (pFirst) {
        pBox->inf = pFirst->tightBoundingBox.inf;
        pBox->sup = pFirst->tightBoundingBox.inf;
    }
    LpWorldForAllWorldSectors(pWorld, AddTightBox, pBox);
    return 1;
}

// ---- Instancing and rendering -----------------------------------------------------------------

LwBool LpWorldInstance(LpWorld *pWorld) {
    // A native world is not instanced again, so a repeated call costs nothing.
    if (pWorld->flags & GeometryNative) {
        return 1;
    }
    pWorld->flags |= GeometryNativeInstance;
    // The device instances a sector when it is rendered during the instancing;
    // outside a camera update there is no current world, so the world's own
    // callback serves.
    LpWorld *pRenderer = LwEngineInstance->m_pCurWorld ? LwEngineInstance->m_pCurWorld : pWorld;
    LpWorldForAllWorldSectors(pWorld, InstanceSector, pRenderer);
    // The instancing bit is set only while the walk runs. The native bit comes on once the last
    // sector is done, and the other format bits are kept.
    pWorld->flags = (pWorld->flags & ~GeometryNativeInstance) | GeometryNative;
    return 1;
}

LpWorldSector *_lpSectorDefaultRenderCallBack(LpWorldSector *pSector) {
    // The null device draws no triangles: only empty sectors count as drawn.
    return pSector->triangleCount == 0 ? pSector : nullptr;
}

// Draws from the current camera's list and with the current world's callback; pWorld is only
// handed back.
LpWorld *LpWorldRender(LpWorld *pWorld) {
    // Outside a world camera's update there is no current world and no frustum to draw.
    LwCamera *pCamera = LwEngineInstance->m_pCurCamera;
    LpWorld *pCurrent = LwEngineInstance->m_pCurWorld;
    if (!pCamera || !pCurrent) {
        return pWorld;
    }
    const LpCameraWorldExt *pExt = _lpCameraWorldExt(pCamera);
    for (LwInt32 i = 0; i < pExt->frustumSectorCount; ++i) {
        LpWorldSector *pSector = pExt->frustumSectors[i];
        // The answer also decides about the atomics: null holds back those of the sector. The
        // default callback does so for each sector that has triangles.
        if (pCurrent->sectorRenderCallBack(pSector)) {
            WorldSectorRenderAtomics(pSector);
        }
    }
    return pWorld;
}

LpWorldSector *LpWorldSectorRender(LpWorldSector *pSector) {
    LpWorld *pWorld = LwEngineInstance->m_pCurWorld;
    return pWorld ? pWorld->sectorRenderCallBack(pSector) : nullptr;
}

LwBool _lpWorldPipeAttach() { return 1; }
LwBool _lxWorldDevicePluginAttach() { return 1; }

// ---- Ties and lights ----------------------------------------------------------------------------

LwBool _lpTieDestroy(LpTie *pTie) {
    if (pTie->atomic && pTie->sector) {
        _lwLinkListRemove(&pTie->sectorLink);
        _lwLinkListRemove(&pTie->atomicLink);
        LwFreeListFree(_lpWorldObjectGlobals()->tieFreeList, pTie);
    }
    return 1;
}

// Makes no test like the one for atomic ties: a light tie must be in both of its lists when it
// gets here.
LwBool _lpLightTieDestroy(LpLightTie *pTie) {
    _lwLinkListRemove(&pTie->sectorLink);
    _lwLinkListRemove(&pTie->lightLink);
    LwFreeListFree(_lpWorldObjectGlobals()->lightTieFreeList, pTie);
    return 1;
}

// Goes through the ties from the light's side, by lightLink, where ReleaseWorldSector comes from
// the sector's side by sectorLink. Either way each tie leaves both lists.
void LightDestroyTies(LpLight *pLight) {
    for (LwLLLink *pLink = pLight->sectorTies.m_pNext; pLink != &pLight->sectorTies;) {
        LwLLLink *pNext = pLink->m_pNext;
        _lpLightTieDestroy(LW_LINK_OWNER(pLink, LpLightTie, lightLink));
        pLink = pNext;
    }
}

// Serves global and local lights alike, since worldLink sits in one list or the other. The link is
// initialised again so that it no longer points into the list it has left. Answering the light
// keeps the walk in LpWorldDestroy going.
LpLight *WorldRemoveLight(LpLight *pLight, void *) {
    _lpLightWorldExt(pLight)->world = nullptr;
    LightDestroyTies(pLight);
    _lwLinkListRemove(&pLight->worldLink);
    _lwLinkListInitialize(&pLight->worldLink);
    return pLight;
}

// ---- Walks ------------------------------------------------------------------------------------

LpWorld *LpWorldForAllMaterials(LpWorld *pWorld, LpWorldMaterialCallBack fpCallBack, void *pData) {
    for (LwInt32 i = 0; i < pWorld->materialList.count; ++i) {
        if (!fpCallBack(pWorld->materialList.materials[i], pData)) {
            break;
        }
    }
    return pWorld;
}

// The next link is read first and kept in the world, where taking that clump
// out moves it on: a callback may take out any clump, not only its own.
LpWorld *LpWorldForAllClumps(LpWorld *pWorld, LpWorldClumpCallBack fpCallBack, void *pData) {
    // A walk started from another walk's callback overwrites this link, so the earlier value is
    // kept and put back at the end, also after a break.
    LwLLLink *pOuter = pWorld->currentClumpLink;
    for (LwLLLink *pLink = pWorld->worldClumps.m_pNext; pLink != &pWorld->worldClumps;
         pLink = pWorld->currentClumpLink) {
        // With clumps A, B and C, the link stands on B while A's callback runs. If that callback
        // takes out B, the link moves on to C and the loop continues there.
        pWorld->currentClumpLink = pLink->m_pNext;
        if (!fpCallBack(LW_LINK_OWNER(pLink, LpClump, worldLink), pData)) {
            break;
        }
    }
    pWorld->currentClumpLink = pOuter;
    return pWorld;
}

namespace {

// The next link is read first, so a callback may take its light out.
bool ForAllLightsOf(LwLLLink *pHead, LpWorldLightCallBack fpCallBack, void *pData) {
    for (LwLLLink *pLink = pHead->m_pNext; pLink != pHead;) {
        LwLLLink *pNext = pLink->m_pNext;
        if (!fpCallBack(LW_LINK_OWNER(pLink, LpLight, worldLink), pData)) {
            return false;
        }
        pLink = pNext;
    }
    return true;
}

}  // namespace

// A null answer for a global light ends the whole walk, and the local lights are not visited. The
// caller gets the world back in either case.
LpWorld *LpWorldForAllLights(LpWorld *pWorld, LpWorldLightCallBack fpCallBack, void *pData) {
    if (ForAllLightsOf(&pWorld->globalLights, fpCallBack, pData)) {
        ForAllLightsOf(&pWorld->localLights, fpCallBack, pData);
    }
    return pWorld;
}

// Without a current world nothing is called, and the answer is 1 as well.
LwBool _lpWorldForAllGlobalLights(LpWorldLightCallBack fpCallBack, void *pData) {
    if (LpWorld *pWorld = LwEngineInstance->m_pCurWorld) {
        ForAllLightsOf(&pWorld->globalLights, fpCallBack, pData);
    }
    return 1;
}

// The lights are found through the sector's ties, so a light tied to three sectors is reported by
// each of them. A caller that goes over several sectors has to expect repeats.
LpWorldSector *_lpWorldSectorForAllLocalLights(LpWorldSector *pSector, LpWorldLightCallBack fpCallBack,
                                               void *pData) {
    for (LwLLLink *pLink = pSector->lightTies.m_pNext; pLink != &pSector->lightTies;) {
        LwLLLink *pNext = pLink->m_pNext;
        if (!fpCallBack(LW_LINK_OWNER(pLink, LpLightTie, sectorLink)->light, pData)) {
            break;
        }
        pLink = pNext;
    }
    return pSector;
}

// Null means that the sector has no mesh header, as after LpWorldLock. A callback that stops early
// does not show in the answer.
LpWorldSector *LpWorldSectorForAllMeshes(LpWorldSector *pSector, LpMeshCallBack fpCallBack, void *pData) {
    if (!pSector->meshHeader) {
        return nullptr;
    }
    _lpMeshHeaderForAllMeshes(pSector->meshHeader, fpCallBack, pData);
    return pSector;
}

// ---- Accessors -------------------------------------------------------------------------------

LwInt32 LpWorldGetFlags(const LpWorld *pWorld) { return pWorld->flags; }

// Replaces the whole word, the native and overlap bits included; to change one bit, start from
// LpWorldGetFlags. Meshes already built stay as they are, since GeometryTriStrip is read when a
// sector is unlocked.
LpWorld *LpWorldSetFlags(LpWorld *pWorld, LwInt32 iFlags) {
    pWorld->flags = iFlags;
    return pWorld;
}

LwInt32 LpWorldGetRenderOrder(const LpWorld *pWorld) { return pWorld->renderOrder; }

// Stored as given, with no check against the two render orders.
LpWorld *LpWorldSetRenderOrder(LpWorld *pWorld, LwInt32 iOrder) {
    pWorld->renderOrder = iOrder;
    return pWorld;
}

LpWorldSectorCallBackRender LpWorldGetSectorRenderCallBack(const LpWorld *pWorld) {
    return pWorld->sectorRenderCallBack;
}

// Null is never stored here, because the rendering and instancing code calls this pointer without
// a test.
LpWorld *LpWorldSetSectorRenderCallBack(LpWorld *pWorld, LpWorldSectorCallBackRender fpCallBack) {
    pWorld->sectorRenderCallBack = fpCallBack ? fpCallBack : _lpSectorDefaultRenderCallBack;
    return pWorld;
}

// The box and the origin are the world's own: a write through either pointer changes the world,
// and both end with it.
LwBBox *LpWorldGetBBox(LpWorld *pWorld) { return &pWorld->boundingBox; }
LwV3d *_lpWorldGetOrigin(LpWorld *pWorld) { return &pWorld->origin; }
LwInt32 LpWorldGetNumMaterials(const LpWorld *pWorld) { return pWorld->materialList.count; }

LpMaterial *LpWorldGetMaterial(const LpWorld *pWorld, LwInt32 iIndex) {
    return _lpMaterialListGetMaterial(&pWorld->materialList, iIndex);
}

LwInt32 LpWorldGetNumClumps(const LpWorld *pWorld) { return pWorld->clumpCount; }

// Only the pointer is kept. LpWorldDestroy does not destroy the pipeline, so it stays with the
// caller.
LpWorld *LpWorldSetSectorPipeline(LpWorld *pWorld, LxPipeline *pPipeline) {
    pWorld->pipeline = pPipeline;
    return pWorld;
}

LpWorld *LpWorldGetSectorPipeline(LpWorld *pWorld, LxPipeline **ppPipeline) {
    *ppPipeline = pWorld->pipeline;
    return pWorld;
}

// The first box is the region that _lpWorldSetupSectorBoundingBoxes works out, the second the one
// that _lpWorldFindBBox unites. Both pointers lead into the sector.
LwBBox *LpWorldSectorGetBBox(LpWorldSector *pSector) { return &pSector->boundingBox; }
LwBBox *LpWorldSectorGetTightBBox(LpWorldSector *pSector) { return &pSector->tightBoundingBox; }
LwInt32 LpWorldSectorGetNumTriangles(const LpWorldSector *pSector) { return pSector->triangleCount; }
LwInt32 LpWorldSectorGetNumVertices(const LpWorldSector *pSector) { return pSector->vertexCount; }
// Null for the empty sector of a newly created world, as are the triangles; both counts are 0
// there.
LwV3d *LpWorldSectorGetVertices(const LpWorldSector *pSector) { return pSector->vertices; }
LpWorldSectorTriangle *LpWorldSectorGetTriangles(const LpWorldSector *pSector) { return pSector->triangles; }

// Sets this sector's own pointer and leaves the world's pipeline alone. As with the world,
// releasing the sector does not destroy it.
LpWorldSector *LpWorldSectorSetPipeline(LpWorldSector *pSector, LxPipeline *pPipeline) {
    pSector->pipeline = pPipeline;
    return pSector;
}

LpWorldSector *LpWorldSectorGetPipeline(LpWorldSector *pSector, LxPipeline **ppPipeline) {
    *ppPipeline = pSector->pipeline;
    return pSector;
}
