// The material module (engine plug-in 0x501): materials, their references,
// texture and pipeline, the material chunk (type 7) and its right-to-render
// sub-chunk. Material lists live in LpMaterialList.cpp.

#include "SceneLib/world/LpMaterial.h"

#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/pipe/p2/LxPipeline.h"
#include "SceneLib/src/plcore/LwPluginStream.h"
#include "SceneLib/src/plcore/LwStream.h"

// Creates, shares, clones and streams materials, which live in a free list whose entries also hold
// the plug-in data registered in materialTKList. A material is reference counted and in turn holds
// one reference on its texture, while its pipeline is a plain pointer. Reading a chunk goes from
// the struct record to the optional texture, then the plug-in data, and last the right-to-render
// callback. That last step depends on a rights record shared through the registry, which the
// reader clears before the plug-in data is read. Plug-ins must be registered before
// _lpMaterialOpen fixes the entry size.
LwPluginRegistry materialTKList = LwPluginRegistryMake(sizeof(LpMaterial));
// Offset of this module's block in the engine globals. GlobalsMaterial() depends on it, so it is
// meaningful only once _lpMaterialOpen has run.
LwInt32 materialModule = 0;
LwInt32 _lpMaterialFreeListBlockSize = 256;

namespace {

struct LpMaterialGlobals {
    LwFreeList *m_pMaterialFreeList;
};
// Holds with 64-bit pointers only; growing the struct stops the build here, as a reminder that the
// size reserved for the module has to match.
static_assert(sizeof(LpMaterialGlobals) == 8, "the material module's 8 bytes");

LwFreeList s_materialFreeList;  // _lpMaterialFreeList
LwInt32 s_iMaterialInstances = 0;
// Copied into a material when it is created, so a later change does not reach existing materials.
LpSurfaceProperties s_defaultSurfaceProperties = {1.0f, 1.0f, 1.0f};

LpMaterialGlobals *GlobalsMaterial() { return static_cast<LpMaterialGlobals *>(_lwEngineGlobals(materialModule)); }

// The struct chunk into a zeroed 28-byte record, a longer payload read in part and skipped.
bool ReadInfo(LwStream *pStream, LpMaterialChunkInfo *pInfo, LwUInt32 uLength) {
    // Clearing first means that a short payload leaves the missing fields at zero: 16 bytes fill
    // everything up to surfaceProps, which then stays 0, 0, 0.
    std::memset(pInfo, 0, sizeof *pInfo);
    // Takes the smaller of payload and record. A 40-byte payload gives 28 bytes here and a skip of
    // 12 below, which leaves the stream at the end of the chunk.
    const LwUInt32 uTake = uLength < sizeof *pInfo ? uLength : LwUInt32(sizeof *pInfo);
    if (LwStreamRead(pStream, pInfo, uTake) != uTake) {
        _lwErrorRecord(E_LW_READ);
        return false;
    }
    if (uLength > uTake && !LwStreamSkip(pStream, uLength - uTake)) {
        return false;
    }
    // Every field but the colour bytes is a 32-bit word.
    LwMemNative32(&pInfo->flags, 4);
    // Covers reserved, textured and the three surface reals, 20 bytes in one run. With the 4 bytes
    // of flags before it, this steps around the colour, whose bytes must keep their order.
    LwMemNative32(&pInfo->reserved, 8 + sizeof(LpSurfaceProperties));
    return true;
}

// The texture chunk is taken whole and read from memory, so the stream stands
// after it whether or not a texture comes of it. A texture no one supplies
// leaves the material untextured (the miss is recorded unless an error was
// pending); a malformed texture chunk refuses the material.
bool ReadTexture(LwStream *pStream, LpMaterial *pMaterial) {
    LwUInt32 uLength = 0;
    if (!LwStreamFindChunk(pStream, 6, &uLength, nullptr)) {
        return false;
    }
    auto *pBlock = static_cast<LwUInt8 *>(_lwStreamReadAllocated(pStream, uLength, 0x10507));
    // A null block is an error only if bytes were expected; an empty chunk goes on to the texture
    // reader.
    if (!pBlock && uLength) {
        return false;
    }
    LwMemory memory = {pBlock, uLength};
    // The memory stream reads out of pBlock, so the block is freed only after the stream is
    // closed.
    LwStream *pTextureStream = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &memory);
    LwBool bMissed = 0;
    pMaterial->texture = pTextureStream ? _lwTextureStreamReadOrMiss(pTextureStream, &bMissed) : nullptr;
    if (pTextureStream) {
        LwStreamClose(pTextureStream, nullptr);
    }
    if (pBlock) {
        LwFree(pBlock);
    }
    // A miss counts as success with a null texture. If the memory stream could not be opened,
    // bMissed is still 0 and the material is refused.
    return pMaterial->texture || bMissed;
}

}  // namespace

// ---- Module ------------------------------------------------------------------------

void *_lpMaterialOpen(void *pInstance, LwInt32 iOffset, LwInt32 /*iSize*/) {
    // Has to be stored first, since GlobalsMaterial() below finds the module's block through it.
    materialModule = iOffset;
    LwFreeList *pList = LwFreeListCreateAndPreallocateSpace((materialTKList.m_iSizeOfStruct + 3) & ~3,
                                                            _lpMaterialFreeListBlockSize, alignof(LpMaterial), 0,
                                                            &s_materialFreeList, 0x40501);
    if (!pList) {
        return nullptr;
    }
    GlobalsMaterial()->m_pMaterialFreeList = pList;
    ++s_iMaterialInstances;
    return pInstance;
}

// Owners have to destroy their materials before this runs. Unlike the light module's close, it
// drops the list without visiting entries, so no plug-in destructor runs and no texture reference
// is released here.
void *_lpMaterialClose(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/) {
    if (GlobalsMaterial()->m_pMaterialFreeList) {
        LwFreeListDestroy(GlobalsMaterial()->m_pMaterialFreeList);
        GlobalsMaterial()->m_pMaterialFreeList = nullptr;
    }
    --s_iMaterialInstances;
    return pInstance;
}

void LpMaterialSetFreeListCreateParams(LwInt32 iEntriesPerBlock) { _lpMaterialFreeListBlockSize = iEntriesPerBlock; }

// Null restores 1, 1, 1. The values are copied, so the caller's struct need not outlive the call.
void _lpMaterialSetDefaultSurfaceProperties(const LpSurfaceProperties *pProperties) {
    s_defaultSurfaceProperties = pProperties ? *pProperties : LpSurfaceProperties{1.0f, 1.0f, 1.0f};
}

LwPluginRegistry *LpMaterialGetRegistry() { return &materialTKList; }

// ---- Materials ------------------------------------------------------------------------

LpMaterial *LpMaterialCreate() {
    LwFreeList *pList = GlobalsMaterial()->m_pMaterialFreeList;
    auto *pMaterial = static_cast<LpMaterial *>(LwFreeListAlloc(pList, 0x30007));
    if (!pMaterial) {
        return nullptr;
    }
    *pMaterial = LpMaterial{};
    pMaterial->color = LwRGBA{255, 255, 255, 255};
    pMaterial->surfaceProperties = s_defaultSurfaceProperties;
    pMaterial->referenceCount = 1;
    if (!_lwPluginRegistryInitObject(&materialTKList, pMaterial)) {
        // The registry unwound the constructors that ran: the entry goes back as it is.
        LwFreeListFree(pList, pMaterial);
        return nullptr;
    }
    return pMaterial;
}

// Gives up one reference; only the last one tears the material down. With a count of 2 the first
// call just lowers it to 1, and the second frees the entry. The plug-in destructors run first,
// while the texture is still in place.
LwBool LpMaterialDestroy(LpMaterial *pMaterial) {
    if (pMaterial->referenceCount > 1) {
        --pMaterial->referenceCount;
        return 1;
    }
    _lwPluginRegistryDeInitObject(&materialTKList, pMaterial);
    if (pMaterial->texture) {
        LwTextureDestroy(pMaterial->texture);
        pMaterial->texture = nullptr;
    }
    LwFreeListFree(GlobalsMaterial()->m_pMaterialFreeList, pMaterial);
    return 1;
}

LpMaterial *LpMaterialAddRef(LpMaterial *pMaterial) {
    ++pMaterial->referenceCount;
    return pMaterial;
}

// The clone starts with its own reference count of 1, whatever the source's count is. The texture
// is shared, with a reference added for the clone, and the pipeline pointer is copied as it is.
LpMaterial *LpMaterialClone(LpMaterial *pMaterial) {
    LpMaterial *pClone = LpMaterialCreate();
    if (!pClone) {
        return nullptr;
    }
    if (pMaterial->texture) {
        pClone->texture = LwTextureAddRef(pMaterial->texture);
    }
    pClone->color = pMaterial->color;
    pClone->pipeline = pMaterial->pipeline;
    pClone->surfaceProperties = pMaterial->surfaceProperties;
    // Comes last, so the plug-in copy callbacks see a clone whose own fields are already filled
    // in.
    _lwPluginRegistryCopyObject(&materialTKList, pClone, pMaterial);
    return pClone;
}

LpMaterial *LpMaterialSetTexture(LpMaterial *pMaterial, LwTexture *pTexture) {
    // The new reference is taken before the old one is dropped. If the same texture is set again
    // and the material holds its last reference, the reverse order would destroy it before it is
    // stored. The caller keeps its own reference, and null just removes the texture.
    if (pTexture) {
        LwTextureAddRef(pTexture);
    }
    if (pMaterial->texture) {
        LwTextureDestroy(pMaterial->texture);
    }
    pMaterial->texture = pTexture;
    return pMaterial;
}

LwTexture *LpMaterialGetTexture(const LpMaterial *pMaterial) { return pMaterial->texture; }

LpMaterial *LpMaterialSetColor(LpMaterial *pMaterial, const LwRGBA *pColor) {
    pMaterial->color = *pColor;
    return pMaterial;
}

const LwRGBA *LpMaterialGetColor(const LpMaterial *pMaterial) { return &pMaterial->color; }

LpMaterial *LpMaterialSetSurfaceProperties(LpMaterial *pMaterial, const LpSurfaceProperties *pProperties) {
    pMaterial->surfaceProperties = *pProperties;
    return pMaterial;
}

const LpSurfaceProperties *LpMaterialGetSurfaceProperties(const LpMaterial *pMaterial) {
    return &pMaterial->surfaceProperties;
}

// No reference is taken, so the pipeline has to outlive its use by the material. Null is a valid
// value, which _lpSizeMaterialRights checks for.
LpMaterial *LpMaterialSetPipeline(LpMaterial *pMaterial, LxPipeline *pPipeline) {
    pMaterial->pipeline = pPipeline;
    return pMaterial;
}

LpMaterial *LpMaterialGetPipeline(LpMaterial *pMaterial, LxPipeline **ppPipeline) {
    *ppPipeline = pMaterial->pipeline;
    return pMaterial;
}

// Null selects the platform's material pipeline. The return value is the pipeline now in force,
// not the previous one.
LxPipeline *LpMaterialSetDefaultPipeline(LxPipeline *pPipeline) {
    LxPipelineGlobals *pGlobals = _lxPipelineGlobals();
    pGlobals->currentMaterialPipeline = pPipeline ? pPipeline : pGlobals->platformMaterialPipeline;
    return pGlobals->currentMaterialPipeline;
}

LxPipeline *LpMaterialGetDefaultPipeline() { return _lxPipelineGlobals()->currentMaterialPipeline; }

// ---- Chunk -------------------------------------------------------------------------------

LwUInt32 LpMaterialStreamGetSize(const LpMaterial *pMaterial) {
    // Struct header, 28-byte record and the header around the plug-in data: 12 + 28 + 12 = 52 for
    // a plain material. A texture adds its size plus 12 for its own header. The material's own
    // header is left out.
    LwUInt32 uSize = 12 + LwUInt32(sizeof(LpMaterialChunkInfo)) + 12;
    if (pMaterial->texture) {
        uSize += 12 + LwTextureStreamGetSize(pMaterial->texture);
    }
    return uSize + LwUInt32(_lwPluginRegistryGetSize(&materialTKList, pMaterial));
}

const LpMaterial *LpMaterialStreamWrite(const LpMaterial *pMaterial, LwStream *pStream) {
    // Works on a local copy, so the byte-order conversion below does not touch the material. The
    // textured field has to agree with whether a texture chunk follows, because the reader looks
    // for one on the strength of it.
    LpMaterialChunkInfo info = {0, pMaterial->color, 0, pMaterial->texture ? 1 : 0, pMaterial->surfaceProperties};
    LwMemLittleEndian32(&info.flags, 4);
    // The same two runs as in ReadInfo, again leaving out the colour bytes.
    LwMemLittleEndian32(&info.reserved, 8 + sizeof(LpSurfaceProperties));
    // The order is fixed: struct, texture, then plug-in data, as LpMaterialStreamRead searches for
    // them in that sequence. A failure part way leaves what was already written on the stream.
    if (!_lwStreamWriteChunkHeader(pStream, lpID_MATERIAL, LpMaterialStreamGetSize(pMaterial)) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, sizeof info) || !LwStreamWrite(pStream, &info, sizeof info) ||
        (pMaterial->texture && !LwTextureStreamWrite(pMaterial->texture, pStream)) ||
        !_lwPluginRegistryWriteDataChunks(&materialTKList, pStream, pMaterial)) {
        return nullptr;
    }
    return pMaterial;
}

// Expects the material's own chunk header to have been read already. From LpMaterialCreate on, a
// failure destroys the half-read material, which also releases a texture it has obtained.
LpMaterial *LpMaterialStreamRead(LwStream *pStream) {
    LwUInt32 uLength = 0;
    LpMaterialChunkInfo info;
    if (!LwStreamFindChunk(pStream, lwID_STRUCT, &uLength, nullptr) || !ReadInfo(pStream, &info, uLength)) {
        return nullptr;
    }
    LpMaterial *pMaterial = LpMaterialCreate();
    if (!pMaterial) {
        return nullptr;
    }
    pMaterial->color = info.color;
    pMaterial->surfaceProperties = info.surfaceProps;
    if (info.textured && !ReadTexture(pStream, pMaterial)) {
        LpMaterialDestroy(pMaterial);
        return nullptr;
    }
    // The rights record is shared between reads. Without the reset, an id left by an earlier
    // material would trigger the callback for one that has no rights data.
    LwPluginRights *pRights = _lwPluginRegistryRights();
    *pRights = LwPluginRights{};
    if (!_lwPluginRegistryReadDataChunks(&materialTKList, pStream, pMaterial)) {
        LpMaterialDestroy(pMaterial);
        return nullptr;
    }
    // An id of 0 means no rights were read. The callback waits until the plug-in data is complete,
    // so it sees the finished material and can depend on any of that data.
    if (pRights->m_uPluginID) {
        _lwPluginRegistryInvokeRights(&materialTKList, pRights->m_uPluginID, pMaterial, pRights->m_uExtraData);
    }
    return pMaterial;
}

// Reads the raw record without creating a material, from a struct chunk of any version. The byte
// count is payload plus the 12-byte header, so a 28-byte payload gives 40, including bytes that
// ReadInfo skipped.
LpMaterialChunkInfo *_lpMaterialChunkInfoRead(LwStream *pStream, LpMaterialChunkInfo *pInfo, LwInt32 *piBytesRead) {
    LwUInt32 uLength = 0;
    if (!_lwStreamFindChunkAnyVersion(pStream, lwID_STRUCT, &uLength, nullptr) || !ReadInfo(pStream, pInfo, uLength)) {
        return nullptr;
    }
    *piBytesRead = LwInt32(uLength + 12);
    // The surface reals start at byte 16, so a payload this short has none and ReadInfo left them
    // at zero. They become 1, 1, 1 instead.
    if (uLength <= 16) {
        pInfo->surfaceProps = LpSurfaceProperties{1.0f, 1.0f, 1.0f};
    }
    return pInfo;
}

// ---- Right to render -----------------------------------------------------------------------

LwStream *_lpReadMaterialRights(LwStream *pStream, LwInt32 iLength, void *, LwInt32, LwInt32) {
    LwPluginRights *pRights = _lwPluginRegistryRights();
    LwInt32 iID = 0, iExtra = 0;
    if (!LwStreamReadInt32(pStream, &iID, 4)) {
        return nullptr;
    }
    pRights->m_uPluginID = LwUInt32(iID);
    // The extra word is present only in the 8-byte form. For other lengths m_uExtraData keeps the
    // value it had, which is the cleared one during LpMaterialStreamRead.
    if (iLength == 8) {
        if (!LwStreamReadInt32(pStream, &iExtra, 4)) {
            return nullptr;
        }
        pRights->m_uExtraData = LwUInt32(iExtra);
    }
    return pStream;
}

// The material must have a pipeline, as it is used without a check; _lpSizeMaterialRights reports
// 0 for a material that has none. Id and extra word make up the 8-byte form that
// _lpReadMaterialRights expects.
LwStream *_lpWriteMaterialRights(LwStream *pStream, LwInt32, const void *pObject, LwInt32, LwInt32) {
    const LxPipeline *pPipeline = static_cast<const LpMaterial *>(pObject)->pipeline;
    const LwInt32 aWords[2] = {LwInt32(pPipeline->ownerPluginId), LwInt32(pPipeline->ownerPluginData)};
    return LwStreamWriteInt32(pStream, aWords, sizeof aWords);
}

// Gives 8 only for a pipeline with a non-zero owner id. An id of 0 would be read back as no rights
// at all.
LwInt32 _lpSizeMaterialRights(const void *pObject, LwInt32, LwInt32) {
    const LxPipeline *pPipeline = static_cast<const LpMaterial *>(pObject)->pipeline;
    return pPipeline && pPipeline->ownerPluginId != 0 ? 8 : 0;
}

// ---- Plug-ins -------------------------------------------------------------------------------

LwInt32 LpMaterialRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                                 LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy) {
    return _lwPluginRegistryAddPlugin(&materialTKList, iSize, uPluginID, fpConstruct, fpDestruct, fpCopy);
}

LwInt32 LpMaterialRegisterPluginStream(LwUInt32 uPluginID, LwPluginDataChunkReadCallBack fpRead,
                                       LwPluginDataChunkWriteCallBack fpWrite,
                                       LwPluginDataChunkGetSizeCallBack fpGetSize) {
    return _lwPluginRegistryAddPluginStream(&materialTKList, uPluginID, fpRead, fpWrite, fpGetSize);
}

LwInt32 LpMaterialSetStreamAlwaysCallBack(LwUInt32 uPluginID, LwPluginDataChunkAlwaysCallBack fpAlways) {
    return _lwPluginRegistryAddPlgnStrmlwysCB(&materialTKList, uPluginID, fpAlways);
}

// The callback set here is what LpMaterialStreamRead reaches through the registry, with the
// material and the extra word from the stream.
LwInt32 LpMaterialSetStreamRightsCallBack(LwUInt32 uPluginID, LwPluginDataChunkRightsCallBack fpRights) {
    return _lwPluginRegistryAddPlgnStrmRightsCB(&materialTKList, uPluginID, fpRights);
}

// Counts from the start of the LpMaterial, where the plug-in data shares the entry.
LwInt32 LpMaterialGetPluginOffset(LwUInt32 uPluginID) {
    return _lwPluginRegistryGetPluginOffset(&materialTKList, uPluginID);
}

LwBool LpMaterialValidatePlugins(const LpMaterial *pMaterial) {
    return _lwPluginRegistryValidateObject(&materialTKList, pMaterial);
}
