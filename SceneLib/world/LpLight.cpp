// The light module (engine plug-in 0x505): lights, their colour, radius and
// cone, and the light chunk (type 18).

#include <cmath>

#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpClumpModule.h"

// Keeps lights in a free list made when the module opens, with plug-in data in the same entry as
// the light, found by an offset from lightTKList. LpLightCreate takes an entry, sets the defaults
// and runs the plug-in constructors; LpLightDestroy takes the light out of its clump, runs the
// destructors and gives the entry back. The chunk reader goes through the same pair, so a light
// from a stream is built like one made in code. Plug-ins have to be registered before
// _lpLightOpen, because the entry size is fixed there.
LwPluginRegistry lightTKList = LwPluginRegistryMake(sizeof(LpLight));
LwInt32 lightModule = 0;
LwInt32 _lpLightFreeListBlockSize = 32;

namespace {

LwFreeList s_lightFreeList;  // _lpLightFreeList

// Hands the object back untouched: the sync callback that LpLightCreate installs has no work to do
// for a light.
LwObjectHasFrame *LightSync(LwObjectHasFrame *pObject) { return pObject; }

// Compares the channels exactly and ignores alpha: {0.5, 0.5, 0.5} sets LightNoChroma, {0.5, 0.5,
// 0.4} clears it. It has to follow a write to color, or the flag goes stale.
void SetChroma(LpLight *pLight) {
    const LwRGBAReal &c = pLight->color;
    if (c.red == c.green && c.green == c.blue) {
        pLight->object.object.internalFlags |= LightNoChroma;
    } else {
        pLight->object.object.internalFlags &= LwUInt8(~LightNoChroma);
    }
}

void LightTidyDestroyLight(void *pEntry, void *) { LpLightDestroy(static_cast<LpLight *>(pEntry)); }

}  // namespace

// ---- Module ----------------------------------------------------------------------------

void *_lpLightOpen(void *pInstance, LwInt32 iOffset, LwInt32 /*iSize*/) {
    lightModule = iOffset;
    // The entry size comes from the registry, not sizeof(LpLight), since it has to cover the
    // plug-in data too. It is rounded up to a multiple of 4: 45 bytes become 48.
    _lpLightGlobals()->lightFreeList = LwFreeListCreateAndPreallocateSpace(
        (lightTKList.m_iSizeOfStruct + 3) & ~3, _lpLightFreeListBlockSize, alignof(LpLight), 0, &s_lightFreeList, 0x40505);
    return _lpLightGlobals()->lightFreeList ? pInstance : nullptr;
}

void *_lpLightClose(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/) {
    if (LwFreeList *pList = _lpLightGlobals()->lightFreeList) {
        // Lights still in use go through LpLightDestroy, so their plug-in data and frames are
        // released. The global has to keep pointing at the list during this walk, because
        // LpLightDestroy returns the entry through it.
        LwFreeListForAllUsed(pList, LightTidyDestroyLight, nullptr);
        LwFreeListDestroy(pList);
        _lpLightGlobals()->lightFreeList = nullptr;
    }
    return pInstance;
}

// Has an effect only before _lpLightOpen, which reads the value once.
void LpLightSetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lpLightFreeListBlockSize = iEntriesPerBlock; }

// ---- Lights -----------------------------------------------------------------------------

LpLight *LpLightCreate(LwInt32 iType) {
    auto *pLight = static_cast<LpLight *>(LwFreeListAlloc(_lpLightGlobals()->lightFreeList, 0x30012));
    if (!pLight) {
        return nullptr;
    }
    *pLight = LpLight{};
    pLight->object.object.objectType = 3;
    pLight->object.object.objectSubType = LwUInt8(iType);
    pLight->object.object.objectFlags = 0x03;
    // Set directly because the starting colour is white, which is what SetChroma would conclude.
    pLight->object.object.internalFlags = LightNoChroma;
    pLight->object.sync = LightSync;
    pLight->color = LwRGBAReal{1.0f, 1.0f, 1.0f, 1.0f};
    // One behind the engine's counter, so a new light does not look as if the current light frame
    // had already handled it. The cast wraps: a counter of 0 gives 65535.
    pLight->lightFrame = LwUInt16(LwEngineInstance->m_uLightFrame - 1);
    _lwLinkListInitialize(&pLight->sectorTies);
    _lwLinkListInitialize(&pLight->worldLink);
    if (!_lwPluginRegistryInitObject(&lightTKList, pLight)) {
        LwFreeListFree(_lpLightGlobals()->lightFreeList, pLight);
        return nullptr;
    }
    return pLight;
}

LwBool LpLightDestroy(LpLight *pLight) {
    // A clump still listing the light would destroy it a second time.
    if (LpClump *pClump = LpLightGetClump(pLight)) {
        // Must come before the plug-in data is torn down, since the clump pointer is itself stored
        // in that data.
        LpClumpRemoveLight(pClump, pLight);
    }
    _lwPluginRegistryDeInitObject(&lightTKList, pLight);
    _lwObjectHasFrameReleaseFrame(&pLight->object);
    LwFreeListFree(_lpLightGlobals()->lightFreeList, pLight);
    return 1;
}

LpLight *LpLightSetFrame(LpLight *pLight, LwFrame *pFrame) {
    _lwObjectHasFrameSetFrame(&pLight->object, pFrame);
    return pLight;
}

LwFrame *LpLightGetFrame(const LpLight *pLight) { return static_cast<LwFrame *>(pLight->object.object.parent); }

LpLight *LpLightSetRadius(LpLight *pLight, LwReal fRadius) {
    pLight->radius = fRadius;
    // A new radius changes the light's reach, so an attached frame is told to update its objects.
    // A light without a frame has nothing to notify.
    if (pLight->object.object.parent) {
        LwFrameUpdateObjects(static_cast<LwFrame *>(pLight->object.object.parent));
    }
    return pLight;
}

LwReal LpLightGetRadius(const LpLight *pLight) { return pLight->radius; }

LpLight *LpLightSetColor(LpLight *pLight, const LwRGBAReal *pColor) {
    pLight->color = *pColor;
    // Colour and flag change together; writing the field alone would skip this.
    SetChroma(pLight);
    return pLight;
}

const LwRGBAReal *LpLightGetColor(const LpLight *pLight) { return &pLight->color; }

LpLight *LpLightSetConeAngle(LpLight *pLight, LwReal fAngle) {
    // Written as a negated range test so that NaN is refused as well. Both 0 and pi are accepted,
    // and on a null return the old angle stays.
    if (!(fAngle >= 0.0f && fAngle <= 3.1415927f)) {
        return nullptr;
    }
    // Stored as the negated cosine: an angle of pi/3 has cosine 0.5 and is kept as -0.5.
    // LpLightGetConeAngle negates again before taking the arc cosine.
    pLight->negatedConeCosine = -std::cos(fAngle);
    return pLight;
}

LwReal LpLightGetConeAngle(const LpLight *pLight) { return _lpHAnimAcos(-pLight->negatedConeCosine); }
LwInt32 LpLightGetType(const LpLight *pLight) { return pLight->object.object.objectSubType; }

// Replaces the whole set instead of adding to it, and keeps the low 8 bits.
LpLight *LpLightSetFlags(LpLight *pLight, LwInt32 iFlags) {
    pLight->object.object.objectFlags = LwUInt8(iFlags);
    return pLight;
}

LwInt32 LpLightGetFlags(const LpLight *pLight) { return pLight->object.object.objectFlags; }

LpClump *LpLightGetClump(const LpLight *pLight) {
    const LwInt32 iOffset = _lwPluginRegistryGetPluginOffset(&lightTKList, lpID_CLUMPEXTENSION);
    if (iOffset < 0) {
        return nullptr;  // not registered in this engine
    }
    return reinterpret_cast<const LpClumpExtension *>(reinterpret_cast<const LwUInt8 *>(pLight) + iOffset)->clump;
}

// ---- Chunk -------------------------------------------------------------------------------

LwUInt32 LpLightStreamGetSize(const LpLight *pLight) {
    // The 48 bytes are a 12-byte struct header, 24 bytes of payload (five reals and one word) and
    // 12 for the header around the plug-in data. The light's own chunk header is not counted.
    return LwUInt32(_lwPluginRegistryGetSize(&lightTKList, pLight)) + 48;
}

const LpLight *LpLightStreamWrite(const LpLight *pLight, LwStream *pStream) {
    // The order has to match LpLightChunkInfo, which the reader fills as one record. Alpha is not
    // stored; LpLightStreamRead sets it to 1.
    const LwReal aReals[5] = {pLight->radius, pLight->color.red, pLight->color.green, pLight->color.blue,
                              pLight->negatedConeCosine};
    // Type in the upper half, flags in the lower: type 0x80 with flags 0x03 gives 0x00800003.
    const LwInt32 iTypeAndFlags = LwInt32((LwUInt32(pLight->object.object.objectSubType) << 16) |
                                          pLight->object.object.objectFlags);
    if (!_lwStreamWriteChunkHeader(pStream, lpID_LIGHT, LpLightStreamGetSize(pLight)) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, sizeof(LpLightChunkInfo)) ||
        !LwStreamWriteReal(pStream, aReals, sizeof aReals) || !LwStreamWriteInt32(pStream, &iTypeAndFlags, 4) ||
        !_lwPluginRegistryWriteDataChunks(&lightTKList, pStream, pLight)) {
        return nullptr;
    }
    return pLight;
}

// Expects the stream to stand just past the light's own chunk header, as the search goes straight
// for the struct chunk.
LpLight *LpLightStreamRead(LwStream *pStream) {
    LwUInt32 uLength = 0;
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr)) {
        return nullptr;
    }
    LpLightChunkInfo info;
    if (!_lpReadStructRecord(pStream, &info, sizeof info, uLength)) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    LpLight *pLight = LpLightCreate(LwInt32((info.typeAndFlags >> 16) & 0xFF));
    if (!pLight) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    pLight->radius = info.radius;
    pLight->color = LwRGBAReal{info.red, info.green, info.blue, 1.0f};
    pLight->negatedConeCosine = info.minusCosAngle;
    // color was assigned directly above, so the flag from LpLightCreate may no longer fit.
    SetChroma(pLight);
    pLight->object.object.objectFlags = LwUInt8(info.typeAndFlags);
    if (!_lwPluginRegistryReadDataChunks(&lightTKList, pStream, pLight)) {
        _lwErrorRecord(E_LW_READ);
        // The light is fully constructed by now, so it needs the full teardown and not just a
        // return to the free list.
        LpLightDestroy(pLight);
        return nullptr;
    }
    return pLight;
}

// Reads the raw record without creating a light, and accepts a struct chunk of any version. A
// payload shorter than the record is refused, and piBytesRead is written only on success: payload
// plus 12-byte header, so 36 for a 24-byte record.
LpLightChunkInfo *_lpLightChunkInfoRead(LwStream *pStream, LpLightChunkInfo *pInfo, LwInt32 *piBytesRead) {
    LwUInt32 uLength = 0;
    if (!_lwStreamFindChunkAnyVersion(pStream, lwID_STRUCT, &uLength, nullptr) || uLength < sizeof *pInfo ||
        !_lpReadStructRecord(pStream, pInfo, sizeof *pInfo, uLength)) {
        return nullptr;
    }
    *piBytesRead = LwInt32(uLength + 12);
    return pInfo;
}

// ---- Plug-ins ----------------------------------------------------------------------------------

LwInt32 LpLightRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                              LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy) {
    return _lwPluginRegistryAddPlugin(&lightTKList, iSize, uPluginID, fpConstruct, fpDestruct, fpCopy);
}

LwInt32 LpLightRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                    LwPluginDataChunkWriteCallBack fpWrite, LwPluginDataChunkGetSizeCallBack fpGetSize) {
    return _lwPluginRegistryAddPluginStream(&lightTKList, uPluginID, fpRead, fpWrite, fpGetSize);
}

LwInt32 LpLightSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways) {
    return _lwPluginRegistryAddPlgnStrmlwysCB(&lightTKList, uPluginID, fpAlways);
}

// The offset counts from the start of the LpLight; a negative result means the plug-in is not
// registered, as LpLightGetClump relies on.
LwInt32 LpLightGetPluginOffset(LwUInt32 uPluginID) { return _lwPluginRegistryGetPluginOffset(&lightTKList, uPluginID); }
LwBool LpLightValidatePlugins(const LpLight *pLight) { return _lwPluginRegistryValidateObject(&lightTKList, pLight); }
