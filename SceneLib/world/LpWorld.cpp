// World and world-sector plug-in registries, the extension sub-chunks the
// world plug-in gives them, the registered-world list and the tree walk.
#include "SceneLib/world/LpWorld.h"

#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpMesh.h"

// Both registries start from the size of the plain struct, so plug-in data lies behind the base
// fields. Worlds and sectors are extended independently of each other.
LwPluginRegistry _worldTKList = LwPluginRegistryMake(sizeof(LpWorld));
LwPluginRegistry _sectorTKList = LwPluginRegistryMake(sizeof(LpWorldSector));

// ---- Tree walk ----------------------------------------------------------------------------

LpWorld *LpWorldForAllWorldSectors(LpWorld *pWorld, LpWorldSectorCallBack fpCallBack, void *pData) {
    // Holds the right children still to be visited while the walk goes down the left side. For a
    // root whose left plane has sectors A and B and whose right child is sector C, C and then B
    // are stored, and the visits run A, B, C. An empty tree returns pWorld without a call. Planes
    // need both children, since a null one ends the loop.
    void *aPending[lpWORLD_MAXBSPDEPTH];
    LwInt32 iPending = 0;
    void *pSector = pWorld->topSector;
    while (pSector) {
        // A negative type marks a leaf, that is a world sector; other values are planes with two
        // children.
        if (static_cast<LpPlaneSector *>(pSector)->type < 0) {
            // A null result from the callback stops the walk but still returns pWorld, so a caller
            // who must know why it ended has to record that through pData.
            if (!fpCallBack(static_cast<LpWorldSector *>(pSector), pData)) {
                return pWorld;
            }
            pSector = iPending > 0 ? aPending[--iPending] : nullptr;
            continue;
        }
        auto *pPlane = static_cast<LpPlaneSector *>(pSector);
        // Tested before the push, so aPending is not overrun. This is the one case that returns
        // null, and sectors visited before it have already had their callback.
        if (iPending == lpWORLD_MAXBSPDEPTH) {
            return nullptr;  // deeper than any world the readers accept
        }
        aPending[iPending++] = pPlane->rightChild;
        pSector = pPlane->leftChild;
    }
    return pWorld;
}

// ---- Registered worlds --------------------------------------------------------------------

LwBool _lpWorldRegisterWorld(LpWorld *pWorld, LwInt32 iBlockSize) {
    LpWorldGlobals *pGlobals = _lpWorldGlobals();
    // If no entry can be allocated the list is left as it was and 0 is returned.
    auto *pEntry = static_cast<LpWorldListEntry *>(LwFreeListAlloc(pGlobals->worldListFreeList, 0x40507));
    if (!pEntry) {
        return 0;
    }
    pEntry->world = pWorld;
    // The size in bytes of the block that starts at pWorld. LpWorldSectorGetWorld relies on it for
    // worlds flagged WorldSingleBlock, where too small a value would hide sectors at the end of
    // the block.
    pEntry->blockSize = iBlockSize;
    // New worlds go to the front and are searched first. Registering a world twice makes two
    // entries, and each unregister call removes one.
    _lwLinkListAddFront(&pGlobals->worldList, &pEntry->link);
    return 1;
}

namespace {

// Steps back from the embedded link to the entry around it. The list head is not part of an entry,
// so loops must stop before passing it here.
LpWorldListEntry *EntryOfWorld(LwLLLink *pLink) {
    return reinterpret_cast<LpWorldListEntry *>(reinterpret_cast<LwUInt8 *>(pLink) -
                                                offsetof(LpWorldListEntry, link));
}

struct SectorSearch {
    const LpWorldSector *sector;
    bool found;
};

// Returns null on a match to end the walk. Since nothing is visited after that, the last value
// written to found is the answer for the whole tree.
LpWorldSector *MatchSector(LpWorldSector *pSector, void *pData) {
    auto *pSearch = static_cast<SectorSearch *>(pData);
    pSearch->found = pSector == pSearch->sector;
    return pSearch->found ? nullptr : pSector;
}

// The callbacks receive an untyped object, so bWorld has to match its real type; otherwise the
// pipeline would be read through the wrong struct.
const LxPipeline *PipelineOfRights(const void *pObject, bool bWorld) {
    return bWorld ? static_cast<const LpWorld *>(pObject)->pipeline
                  : static_cast<const LpWorldSector *>(pObject)->pipeline;
}

LwStream *WriteRights(LwStream *pStream, const LxPipeline *pPipeline) {
    // Reads through pPipeline without a test, so it needs a pipeline. SizeRights reports 0 when
    // there is none or when its owner id is 0.
    const LwInt32 aWords[2] = {LwInt32(pPipeline->ownerPluginId), LwInt32(pPipeline->ownerPluginData)};
    return LwStreamWriteInt32(pStream, aWords, sizeof aWords);
}

// The 8 bytes are the two 32-bit words WriteRights puts out, so the two functions must change
// together.
LwInt32 SizeRights(const LxPipeline *pPipeline) { return pPipeline && pPipeline->ownerPluginId != 0 ? 8 : 0; }

}  // namespace

void _lpWorldUnregisterWorld(LpWorld *pWorld) {
    LpWorldGlobals *pGlobals = _lpWorldGlobals();
    // The list is circular, so the loop ends on coming back to the head. A world that is not
    // listed leaves everything unchanged.
    for (LwLLLink *pLink = pGlobals->worldList.m_pNext; pLink != &pGlobals->worldList; pLink = pLink->m_pNext) {
        LpWorldListEntry *pEntry = EntryOfWorld(pLink);
        if (pEntry->world == pWorld) {
            _lwLinkListRemove(pLink);
            LwFreeListFree(pGlobals->worldListFreeList, pEntry);
            // Returning at once matters, because the loop step would read the next pointer from
            // the entry just freed.
            return;
        }
    }
}

LpWorld *LpWorldSectorGetWorld(const LpWorldSector *pSector) {
    LpWorldGlobals *pGlobals = _lpWorldGlobals();
    for (LwLLLink *pLink = pGlobals->worldList.m_pNext; pLink != &pGlobals->worldList; pLink = pLink->m_pNext) {
        LpWorldListEntry *pEntry = EntryOfWorld(pLink);
        LpWorld *pWorld = pEntry->world;
        // A world in a single block can be tested by address alone: with a block size of 1000,
        // offsets 0 to 999 from pWorld belong to it. If the sector lies outside, the tree walk is
        // skipped for this world.
        if (pWorld->object.internalFlags & WorldSingleBlock) {
            const auto *pAt = reinterpret_cast<const LwUInt8 *>(pSector);
            const auto *pBlock = reinterpret_cast<const LwUInt8 *>(pWorld);
            if (pAt >= pBlock && pAt < pBlock + pEntry->blockSize) {
                return pWorld;
            }
            continue;
        }
        // Other worlds have their tree walked, so the cost grows with the number of sectors. The
        // search record is fresh for each world, so found starts out false.
        SectorSearch search{pSector, false};
        LpWorldForAllWorldSectors(pWorld, MatchSector, &search);
        if (search.found) {
            return pWorld;
        }
    }
    // Reached when no registered world holds the sector. The mesh callbacks below therefore depend
    // on the world being registered before its sectors are streamed.
    return nullptr;
}

// ---- Extension sub-chunks -----------------------------------------------------------------

LwStream *_lpReadWorldRights(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize) {
    // Reading goes through the material rights reader with the offset and size passed on, whereas
    // writing and sizing use the local helpers.
    return _lpReadMaterialRights(pStream, iLength, pObject, iOffset, iSize);
}

LwStream *_lpWriteWorldRights(LwStream *pStream, LwInt32, const void *pObject, LwInt32, LwInt32) {
    return WriteRights(pStream, PipelineOfRights(pObject, true));
}

LwInt32 _lpSizeWorldRights(const void *pObject, LwInt32, LwInt32) { return SizeRights(PipelineOfRights(pObject, true)); }

LwStream *_lpReadSectRights(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize) {
    return _lpReadMaterialRights(pStream, iLength, pObject, iOffset, iSize);
}

LwStream *_lpWriteSectRights(LwStream *pStream, LwInt32, const void *pObject, LwInt32, LwInt32) {
    return WriteRights(pStream, PipelineOfRights(pObject, false));
}

LwInt32 _lpSizeSectRights(const void *pObject, LwInt32, LwInt32) { return SizeRights(PipelineOfRights(pObject, false)); }

// A sector's meshes name the world's materials, so the world is their owner.
LwStream *readSectorMesh(LwStream *pStream, LwInt32, void *pObject, LwInt32, LwInt32) {
    auto *pSector = static_cast<LpWorldSector *>(pObject);
    LpWorld *pWorld = LpWorldSectorGetWorld(pSector);
    // Without the world there is no material list to resolve the meshes against, so the chunk
    // fails with a read error.
    if (!pWorld) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    LpMeshHeader *pHeader = _lpMeshRead(pStream, pWorld, &pWorld->materialList, pSector->vertexCount);
    // The old header goes even if the new read failed. The assignment below then leaves meshHeader
    // null instead of pointing at freed memory.
    if (pSector->meshHeader) {
        _lpMeshDestroy(pSector->meshHeader);  // a repeated sub-chunk replaces the first
    }
    pSector->meshHeader = pHeader;
    return pHeader ? pStream : nullptr;
}

LwStream *writeSectorMesh(LwStream *pStream, LwInt32, const void *pObject, LwInt32, LwInt32) {
    const auto *pSector = static_cast<const LpWorldSector *>(pObject);
    const LpWorld *pWorld = LpWorldSectorGetWorld(pSector);
    // With no owning world the write fails by returning null, and this function records no error
    // of its own.
    return pWorld ? _lpMeshWrite(pSector->meshHeader, pWorld, pStream, &pWorld->materialList) : nullptr;
}

LwInt32 sizeSectorMesh(const void *pObject, LwInt32, LwInt32) {
    const auto *pSector = static_cast<const LpWorldSector *>(pObject);
    // A sector without a mesh has size 0, and testing that first also spares the search through
    // the registered worlds.
    const LpWorld *pWorld = pSector->meshHeader ? LpWorldSectorGetWorld(pSector) : nullptr;
    return pWorld ? _lpMeshSize(pSector->meshHeader, pWorld) : 0;
}

// The null device keeps no native data for sectors either.
LpWorldSector *_lpWorldSectorNativeRead(LwStream *, LpWorldSector *pSector) { return pSector; }

LwStream *_lpWorldSectorNativeWrite(LwStream *pStream, const LpWorldSector *) { return pStream; }

// Zero agrees with the native write above, which returns the stream without putting anything into
// it.
LwInt32 _lpWorldSectorNativeSize(const LpWorldSector *) { return 0; }

LwStream *readWorldSectorNative(LwStream *pStream, LwInt32, void *pObject, LwInt32, LwInt32) {
    // A null object fails the read; otherwise the stream is handed back where it stood, as no
    // native data is consumed.
    return pObject && _lpWorldSectorNativeRead(pStream, static_cast<LpWorldSector *>(pObject)) ? pStream : nullptr;
}

LwStream *writeWorldSectorNative(LwStream *pStream, LwInt32, const void *pObject, LwInt32, LwInt32) {
    return _lpWorldSectorNativeWrite(pStream, static_cast<const LpWorldSector *>(pObject));
}

LwInt32 sizeWorldSectorNative(const void *pObject, LwInt32, LwInt32) {
    return _lpWorldSectorNativeSize(static_cast<const LpWorldSector *>(pObject));
}

// ---- Plug-ins -----------------------------------------------------------------------------

LwInt32 LpWorldRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                              LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy) {
    // This and the world functions after it work on _worldTKList; their sector twins further down
    // do the same on _sectorTKList and pass results back unchanged.
    return _lwPluginRegistryAddPlugin(&_worldTKList, iSize, uPluginID, fpConstruct, fpDestruct, fpCopy);
}

LwInt32 LpWorldRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                    LwPluginDataChunkWriteCallBack fpWrite, LwPluginDataChunkGetSizeCallBack fpGetSize) {
    return _lwPluginRegistryAddPluginStream(&_worldTKList, uPluginID, fpRead, fpWrite, fpGetSize);
}

LwInt32 LpWorldSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways) {
    return _lwPluginRegistryAddPlgnStrmlwysCB(&_worldTKList, uPluginID, fpAlways);
}

LwInt32 LpWorldSetStreamRightsCallBack(LwUInt32 uPluginID, LwPluginDataChunkRightsCallBack fpRights) {
    return _lwPluginRegistryAddPlgnStrmRightsCB(&_worldTKList, uPluginID, fpRights);
}

LwInt32 LpWorldGetPluginOffset(LwUInt32 uPluginID) { return _lwPluginRegistryGetPluginOffset(&_worldTKList, uPluginID); }

LwBool LpWorldValidatePlugins(const LpWorld *pWorld) { return _lwPluginRegistryValidateObject(&_worldTKList, pWorld); }

LwInt32 LpWorldSectorRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                                    LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy) {
    return _lwPluginRegistryAddPlugin(&_sectorTKList, iSize, uPluginID, fpConstruct, fpDestruct, fpCopy);
}

LwInt32 LpWorldSectorRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                          LwPluginDataChunkWriteCallBack fpWrite,
                                          LwPluginDataChunkGetSizeCallBack fpGetSize) {
    return _lwPluginRegistryAddPluginStream(&_sectorTKList, uPluginID, fpRead, fpWrite, fpGetSize);
}

LwInt32 LpWorldSectorSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways) {
    return _lwPluginRegistryAddPlgnStrmlwysCB(&_sectorTKList, uPluginID, fpAlways);
}

LwInt32 LpWorldSectorSetStreamRightsCallBack(LwUInt32 uPluginID, LwPluginDataChunkRightsCallBack fpRights) {
    return _lwPluginRegistryAddPlgnStrmRightsCB(&_sectorTKList, uPluginID, fpRights);
}

LwInt32 LpWorldSectorGetPluginOffset(LwUInt32 uPluginID) {
    // An offset belongs to the registry it was asked from. A plug-in that extends both worlds and
    // sectors has to look up and keep one for each.
    return _lwPluginRegistryGetPluginOffset(&_sectorTKList, uPluginID);
}

LwBool LpWorldSectorValidatePlugins(const LpWorldSector *pSector) {
    return _lwPluginRegistryValidateObject(&_sectorTKList, pSector);
}
