// Multi-texture records of materials: the platform registrations, the
// material extensions (one pointer per registered platform) and their
// payload. Effects and effect dictionaries live in LpMTEffect.cpp.
#include "SceneLib/plugin/matfx/LpMultiTexture.h"

#include <cstring>
#include <initializer_list>

#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpMaterial.h"

// Zeroed entries mean that no platform is registered. Records keep pointers into this table, so an
// entry must stay unchanged while records of its platform live.
lpMultiTextureRegEntry RegEntries[lpMTEFFECTMAXPLATFORMS];
lpMTEffectPlatformEntry EffectRegEntries[lpMTEFFECTMAXPLATFORMS];
LpMultiTextureModuleRecord _lpMultiTextureModule = {-1, 0};

// Effect module open and close, in LpMTEffect.cpp.
LwBool _lpMTEffectOpen();
void _lpMTEffectClose();

namespace {

constexpr LwUInt32 kMultiTextureHint = 0x103012C;
constexpr LwInt32 kMultiTextureVersion = 0x37002;

LpMultiTexture **MultiTextureSlot(const void *pMaterial, LwInt32 iOffset) {
    return reinterpret_cast<LpMultiTexture **>(const_cast<LwUInt8 *>(static_cast<const LwUInt8 *>(pMaterial)) +
                                               iOffset);
}

const lpMultiTextureRegEntry *MultiTextureEntry(LwInt32 iPlatform) {
    if (iPlatform < 0 || iPlatform >= lpMTEFFECTMAXPLATFORMS || RegEntries[iPlatform].materialPluginId == 0) {
        return nullptr;
    }
    return &RegEntries[iPlatform];
}

// Makes a record that no material points to yet; the caller stores it or destroys it. The count is
// checked first because textures and coords hold eight entries: 8 passes, 9 records E_LW_RANGE.
LpMultiTexture *MultiTextureCreate(const lpMultiTextureRegEntry *pEntry, LwUInt32 uCount) {
    if (uCount > LwUInt32(lpMULTITEXTUREMAXTEXTURES)) {
        _lwErrorRecord(E_LW_RANGE);
        return nullptr;
    }
    // Record and platform bytes share one block, so the single LwFree in MultiTextureDestroy
    // releases both. The zeroing matters: null texture slots and a null effect let that function
    // take a half-filled record.
    const size_t uSize = sizeof(LpMultiTexture) + size_t(pEntry->extraSize);
    auto *pMT = static_cast<LpMultiTexture *>(LwCalloc(1, uSize, kMultiTextureHint));
    if (!pMT) {
        _lwErrorRecord(E_LW_NOMEM, int(uSize));
        return nullptr;
    }
    pMT->platformEntry = pEntry;
    pMT->textureCount = uCount;
    pMT->platformData = pEntry->extraSize ? reinterpret_cast<LwUInt8 *>(pMT + 1) : nullptr;
    return pMT;
}

// Gives back the record's references, then its memory. It walks all eight slots, not textureCount;
// those beyond the count are null from creation. The caller has to clear or overwrite the slot
// that held pMT.
void MultiTextureDestroy(LpMultiTexture *pMT) {
    for (LwTexture *&pTexture : pMT->textures) {
        if (pTexture) {
            LwTextureDestroy(pTexture);
            pTexture = nullptr;
        }
    }
    if (pMT->effect) {
        LpMTEffectDestroy(pMT->effect);
    }
    LwFree(pMT);
}

void *MultiTextureConstructor(void *pMaterial, LwInt32 iOffset, LwInt32) {
    *MultiTextureSlot(pMaterial, iOffset) = nullptr;
    return pMaterial;
}

// Also serves LpMaterialDestroyMultiTexture, so the slot is nulled: when the material itself is
// destroyed later, the record is not released twice.
void *MultiTextureDestructor(void *pMaterial, LwInt32 iOffset, LwInt32) {
    LpMultiTexture **ppMT = MultiTextureSlot(pMaterial, iOffset);
    if (*ppMT) {
        MultiTextureDestroy(*ppMT);
        *ppMT = nullptr;
    }
    return pMaterial;
}

// The copy shares textures and effect with the source by taking references, but has its own
// pointers and coordinate bytes. A source without a record leaves the target's slot as it was.
void *MultiTextureCopy(void *pDst, const void *pSrc, LwInt32 iOffset, LwInt32) {
    const LpMultiTexture *pSource = *MultiTextureSlot(pSrc, iOffset);
    if (!pSource) {
        return pDst;
    }
    // The target's old record goes only after the copy is complete, so running out of memory here
    // leaves the target unchanged.
    LpMultiTexture *pCopy = MultiTextureCreate(pSource->platformEntry, pSource->textureCount);
    if (!pCopy) {
        return pDst;
    }
    for (LwUInt32 i = 0; i < pSource->textureCount; ++i) {
        if ((pCopy->textures[i] = pSource->textures[i])) {
            LwTextureAddRef(pCopy->textures[i]);
        }
        pCopy->coords[i] = pSource->coords[i];
    }
    if ((pCopy->effect = pSource->effect)) {
        LpMTEffectAddRef(pCopy->effect);
    }
    LpMultiTexture **ppDst = MultiTextureSlot(pDst, iOffset);
    if (*ppDst) {
        MultiTextureDestroy(*ppDst);
    }
    *ppDst = pCopy;
    return pDst;
}

// Must add up what MultiTextureStreamWrite emits, in the same cases: nothing without a record,
// else 8 bytes of version and head, then coordinates, textures and the effect's name.
LwInt32 MultiTextureStreamGetSize(const void *pMaterial, LwInt32 iOffset, LwInt32) {
    const LpMultiTexture *pMT = *MultiTextureSlot(pMaterial, iOffset);
    if (!pMT) {
        return 0;
    }
    LwUInt32 uSize = 8;
    if (pMT->textureCount > 0) {
        uSize += pMT->textureCount;
        for (LwUInt32 i = 0; i < pMT->textureCount; ++i) {
            uSize += _lpMatFXStreamSizeTexture(pMT->textures[i]);
        }
    }
    if (pMT->effect) {
        // A string chunk has 12 header bytes plus the name with its terminator, padded to a
        // multiple of 4. "glow" gives (4 + 16) & ~3 = 20, that is 12 + 8; "abc" gives 19 & ~3 =
        // 16, that is 12 + 4.
        uSize += (LwUInt32(std::strlen(pMT->effect->name)) + 16) & ~3u;
    }
    return LwInt32(uSize);
}

LwStream *MultiTextureStreamWrite(LwStream *pStream, LwInt32, const void *pMaterial, LwInt32 iOffset, LwInt32) {
    const LpMultiTexture *pMT = *MultiTextureSlot(pMaterial, iOffset);
    if (!pMT) {
        return pStream;
    }
    const LwInt32 iVersion = kMultiTextureVersion;
    const LwUInt8 aHead[4] = {LwUInt8(pMT->platformEntry->platform), LwUInt8(pMT->textureCount),
                              LwUInt8(pMT->effect ? 1 : 0), 0};
    if (!LwStreamWriteInt32(pStream, &iVersion, 4) || !LwStreamWrite(pStream, aHead, 4)) {
        return nullptr;
    }
    if (pMT->textureCount > 0) {
        if (!LwStreamWrite(pStream, pMT->coords, pMT->textureCount)) {
            return nullptr;
        }
        for (LwUInt32 i = 0; i < pMT->textureCount; ++i) {
            if (!_lpMatFXStreamWriteTexture(pStream, pMT->textures[i])) {
                return nullptr;
            }
        }
    }
    if (pMT->effect && !_lwStringStreamWrite(pMT->effect->name, pStream)) {
        return nullptr;
    }
    return pStream;
}

// The record is built apart and stored only once whole.
LwStream *MultiTextureStreamRead(LwStream *pStream, LwInt32, void *pMaterial, LwInt32 iOffset, LwInt32) {
    LwInt32 iVersion = 0;
    LwUInt8 aHead[4];
    if (!LwStreamReadInt32(pStream, &iVersion, 4)) {
        return nullptr;
    }
    if (LwStreamRead(pStream, aHead, 4) != 4) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    // Byte 0 picks the entry and byte 1 is the count; both are checked before the count sizes a
    // read into coords. A payload of platform 6 arriving at platform 5's extension fails on the
    // offset.
    const lpMultiTextureRegEntry *pEntry = MultiTextureEntry(aHead[0]);
    // The platform byte must name the platform whose extension this chunk is.
    if (!pEntry || pEntry->materialOffset != iOffset || aHead[1] > lpMULTITEXTUREMAXTEXTURES) {
        _lwErrorRecord(E_LW_READ);
        return nullptr;
    }
    LpMultiTexture *pMT = MultiTextureCreate(pEntry, aHead[1]);
    if (!pMT) {
        return nullptr;
    }
    // From here a failure clears bRead instead of returning, because pMT already owns memory and
    // perhaps textures; the common exit below destroys it.
    bool bRead = true;
    if (pMT->textureCount > 0) {
        if (LwStreamRead(pStream, pMT->coords, pMT->textureCount) != pMT->textureCount) {
            _lwErrorRecord(E_LW_READ);
            bRead = false;
        }
        for (LwUInt32 i = 0; bRead && i < pMT->textureCount; ++i) {
            bRead = _lpMatFXStreamReadTexture(pStream, &pMT->textures[i]);
        }
    }
    if (bRead && (aHead[2] & 1)) {
        LwChar aName[lpMTEFFECTNAMELENGTH];
        bRead = _lwStringStreamFindAndRead(aName, sizeof aName, pStream) != nullptr;
        if (bRead) {
            // An unknown name does not fail the read. A dummy carries the name instead, so writing
            // the material out again still gives that name.
            LpMTEffect *pEffect = LpMTEffectFind(aName);
            if (!pEffect && (pEffect = LpMTEffectCreateDummy())) {
                LpMTEffectSetName(pEffect, aName);
            }
            if (pEffect) {
                // The record takes its own reference, after which the one obtained from the find
                // or the creation is dropped.
                LpMultiTextureSetEffect(pMT, pEffect);
                LpMTEffectDestroy(pEffect);
            } else {
                bRead = false;
            }
        }
    }
    if (!bRead) {
        MultiTextureDestroy(pMT);
        return nullptr;
    }
    LpMultiTexture **ppMT = MultiTextureSlot(pMaterial, iOffset);
    if (*ppMT) {
        MultiTextureDestroy(*ppMT);
    }
    *ppMT = pMT;
    return pStream;
}

// The instance is counted before the effect module opens and uncounted if that fails, so a failed
// open leaves numInstances as it was. MultiTextureClose undoes the two steps in reverse order.
void *MultiTextureOpen(void *pInstance, LwInt32 iOffset, LwInt32) {
    _lpMultiTextureModule.globalsOffset = iOffset;
    ++_lpMultiTextureModule.numInstances;
    if (!_lpMTEffectOpen()) {
        --_lpMultiTextureModule.numInstances;
        return nullptr;
    }
    return pInstance;
}

void *MultiTextureClose(void *pInstance, LwInt32, LwInt32) {
    _lpMTEffectClose();
    --_lpMultiTextureModule.numInstances;
    return pInstance;
}

}  // namespace

// ---- Registration ---------------------------------------------------------------------

LwBool _lpMultiTexturePluginAttach() {
    // Clearing leaves every platform unregistered, so this has to run before the per-platform
    // registrations; _lpMultiTexturePlatformPluginsAttach keeps that order.
    std::memset(EffectRegEntries, 0, sizeof EffectRegEntries);
    std::memset(RegEntries, 0, sizeof RegEntries);
    return LwEngineRegisterPlugin(0, lwID_MULTITEXPLUGIN, MultiTextureOpen, MultiTextureClose) >= 0;
}

// Empties the effect callbacks but leaves RegEntries alone. Called after the platforms are
// registered, it would drop their effect callbacks while their material extensions stayed.
LwBool _lpMTEffectSystemInit() {
    std::memset(EffectRegEntries, 0, sizeof EffectRegEntries);
    return 1;
}

LwBool _lpMaterialRegisterMultiTexturePlugin(LwInt32 iPlatform, LwUInt32 uPluginID, LwInt32 iExtraSize) {
    if (iPlatform < 0 || iPlatform >= lpMTEFFECTMAXPLATFORMS || iExtraSize < 0) {
        return 0;
    }
    const LwInt32 iOffset = LpMaterialRegisterPlugin(LwInt32(sizeof(LpMultiTexture *)), uPluginID,
                                                     MultiTextureConstructor, MultiTextureDestructor, MultiTextureCopy);
    if (iOffset < 0 || LpMaterialRegisterPluginStream(uPluginID, MultiTextureStreamRead, MultiTextureStreamWrite,
                                                      MultiTextureStreamGetSize) < 0) {
        return 0;
    }
    // Filled in last, so MultiTextureEntry reports the platform only once both material
    // registrations have succeeded.
    RegEntries[iPlatform] = {iPlatform, LwInt32(uPluginID), iOffset, iExtraSize};
    return 1;
}

LwBool _lpMTEffectRegisterPlatform(LwInt32 iPlatform, LpMTEffectReadCallBack fpRead, LpMTEffectWriteCallBack fpWrite,
                                   LpMTEffectGetSizeCallBack fpGetSize, LpMTEffectDestroyCallBack fpDestroy) {
    if (iPlatform < 0 || iPlatform >= lpMTEFFECTMAXPLATFORMS) {
        return 0;
    }
    // The entry's fields run destroy, read, write, getSize, while the parameters end with
    // fpDestroy, so the callbacks change places here.
    EffectRegEntries[iPlatform] = {iPlatform, fpDestroy, fpRead, fpWrite, fpGetSize};
    return 1;
}

LwBool _lpMultiTexturePlatformPluginsAttach() {
    if (!_lpMultiTexturePluginAttach()) {
        return 0;
    }
    for (LwInt32 iPlatform : {6, 5}) {
        if (!_lpMaterialRegisterMultiTexturePlugin(iPlatform, iPlatform == 6 ? 0x129 : 0x12B, 0)) {
            return 0;
        }
        _lpMTEffectRegisterPlatform(iPlatform, NullEffectRead, NullEffectWrite, NullEffectGetSize, nullptr);
    }
    return 1;
}

// ---- Records -------------------------------------------------------------------------

LwBool LpMaterialQueryMultiTexturePlatform(LwInt32 iPlatform) { return MultiTextureEntry(iPlatform) != nullptr; }

LpMaterial *LpMaterialCreateMultiTexture(LpMaterial *pMaterial, LwInt32 iPlatform, LwUInt32 uTextures) {
    const lpMultiTextureRegEntry *pEntry = MultiTextureEntry(iPlatform);
    if (!pEntry) {
        _lwErrorRecord(E_LW_BADPARAM, "platform");
        return nullptr;
    }
    // The new record is made before the old one is released, so a refused count or a lack of
    // memory returns null with the old record still in place.
    LpMultiTexture *pMT = MultiTextureCreate(pEntry, uTextures);
    if (!pMT) {
        return nullptr;
    }
    LpMultiTexture **ppMT = MultiTextureSlot(pMaterial, pEntry->materialOffset);
    if (*ppMT) {
        MultiTextureDestroy(*ppMT);
    }
    *ppMT = pMT;
    return pMaterial;
}

LpMaterial *LpMaterialDestroyMultiTexture(LpMaterial *pMaterial, LwInt32 iPlatform) {
    const lpMultiTextureRegEntry *pEntry = MultiTextureEntry(iPlatform);
    if (pEntry) {
        MultiTextureDestructor(pMaterial, pEntry->materialOffset, 0);
    }
    return pMaterial;
}

// Null may mean an unregistered platform or a material without a record. The pointer is borrowed
// and ends with the record.
LpMultiTexture *LpMaterialGetMultiTexture(const LpMaterial *pMaterial, LwInt32 iPlatform) {
    const lpMultiTextureRegEntry *pEntry = MultiTextureEntry(iPlatform);
    return pEntry ? *MultiTextureSlot(pMaterial, pEntry->materialOffset) : nullptr;
}

LwUInt32 LpMultiTextureGetNumTextures(const LpMultiTexture *pMT) { return pMT->textureCount; }

LpMultiTexture *LpMultiTextureSetTexture(LpMultiTexture *pMT, LwUInt32 uIndex, LwTexture *pTexture) {
    if (uIndex >= pMT->textureCount) {
        return nullptr;
    }
    // The new reference is taken before the old one is given up, so setting the texture already in
    // the slot cannot release its last reference midway. A null pTexture empties the slot.
    if (pTexture) {
        LwTextureAddRef(pTexture);
    }
    if (pMT->textures[uIndex]) {
        LwTextureDestroy(pMT->textures[uIndex]);
    }
    pMT->textures[uIndex] = pTexture;
    return pMT;
}

LwTexture *LpMultiTextureGetTexture(const LpMultiTexture *pMT, LwUInt32 uIndex) {
    return uIndex < pMT->textureCount ? pMT->textures[uIndex] : nullptr;
}

LpMultiTexture *LpMultiTextureSetCoords(LpMultiTexture *pMT, LwUInt32 uIndex, LwUInt8 uCoords) {
    if (uIndex >= pMT->textureCount) {
        return nullptr;
    }
    pMT->coords[uIndex] = uCoords;
    return pMT;
}

LwUInt8 LpMultiTextureGetCoords(const LpMultiTexture *pMT, LwUInt32 uIndex) {
    return uIndex < pMT->textureCount ? pMT->coords[uIndex] : 0;
}

// Null is refused, so a record's effect can be replaced here but not removed. As with textures,
// the new reference comes first in case both effects are the same.
LpMultiTexture *LpMultiTextureSetEffect(LpMultiTexture *pMT, LpMTEffect *pEffect) {
    if (!pEffect) {
        return nullptr;
    }
    LpMTEffectAddRef(pEffect);
    if (pMT->effect) {
        LpMTEffectDestroy(pMT->effect);
    }
    pMT->effect = pEffect;
    return pMT;
}

// Adds no reference, unlike LpMTEffectFind; a caller that keeps the effect beyond the record must
// take its own.
LpMTEffect *LpMultiTextureGetEffect(const LpMultiTexture *pMT) { return pMT->effect; }
