// The material-effects plug-in: its engine module and free list, the
// material, atomic and world-sector extensions with their copies, the
// effect combinations and the per-effect setters and getters. Streams live
// in LpMatFXStream.cpp, bumped textures in LpMatFXBump.cpp.
#include "SceneLib/plugin/matfx/LpMatFX.h"

#include <cstring>

#include "SceneLib/plugin/matfx/LpMultiTexture.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/world/LpClump.h"
#include "SceneLib/world/LpMaterial.h"
#include "SceneLib/world/LpWorld.h"

// Byte offsets of the plug-in's data inside each object, set by LpMatFXPluginAttach. A negative
// value means not registered, which _lpMatFXMaterialGetData tests before using the material's
// offset.
LwInt32 MatFXMaterialDataOffset = -1;
LwInt32 MatFXAtomicDataOffset = -1;
LwInt32 MatFXWorldSectorDataOffset = -1;
// Read when MatFXOpen creates the free list, so a later change does not affect a list that exists.
LwInt32 _lpMatFXMaterialDataFreeListBlockSize = 128;

// Stream callbacks, defined in LpMatFXStream.cpp.
LwStream *MatFXMaterialStreamRead(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *MatFXMaterialStreamWrite(LwStream *pStream, LwInt32 iLength, const void *pObject, LwInt32 iOffset,
                                   LwInt32 iSize);
LwInt32 MatFXMaterialStreamGetSize(const void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *MatFXFlagStreamRead(LwStream *pStream, LwInt32 iLength, void *pObject, LwInt32 iOffset, LwInt32 iSize);
LwStream *MatFXFlagStreamWrite(LwStream *pStream, LwInt32 iLength, const void *pObject, LwInt32 iOffset,
                               LwInt32 iSize);
LwInt32 MatFXFlagStreamGetSize(const void *pObject, LwInt32 iOffset, LwInt32 iSize);

namespace {

constexpr LwUInt32 kMatFXDataHint = 0x30120;

// State of the engine module. The free list supplies the material records and exists only between
// open and close.
struct MatFXInfoRecord {
    LwInt32 openCount;
    LwFreeList *freeList;
};
MatFXInfoRecord MatFXInfo = {0, nullptr};
LwFreeList s_matFXFreeListRecord;

// A material carries just a pointer to its record, at the registered offset. The const is cast
// away so that getters and setters can share this function; the offset must be valid.
lpMatFXMaterialData **MatFXMaterialSlot(const void *pMaterial) {
    return reinterpret_cast<lpMatFXMaterialData **>(
        const_cast<LwUInt8 *>(static_cast<const LwUInt8 *>(pMaterial)) + MatFXMaterialDataOffset);
}

// Atomics and world sectors hold a plain integer flag instead of a record. The offset is passed in
// because the two kinds have different ones.
LwInt32 *MatFXFlag(const void *pObject, LwInt32 iOffset) {
    return reinterpret_cast<LwInt32 *>(const_cast<LwUInt8 *>(static_cast<const LwUInt8 *>(pObject)) + iOffset);
}

// The first open creates the free list and later ones only count. A failed creation returns null
// and leaves the count at 0, so the next open tries again.
void *MatFXOpen(void *pInstance, LwInt32, LwInt32) {
    if (MatFXInfo.openCount == 0) {
        MatFXInfo.freeList = LwFreeListCreateAndPreallocateSpace(
            LwInt32(sizeof(lpMatFXMaterialData)), _lpMatFXMaterialDataFreeListBlockSize,
            LwInt32(alignof(lpMatFXMaterialData)), 0, &s_matFXFreeListRecord, kMatFXDataHint);
        if (!MatFXInfo.freeList) {
            return nullptr;
        }
    }
    ++MatFXInfo.openCount;
    return pInstance;
}

void *MatFXClose(void *pInstance, LwInt32, LwInt32) {
    if (MatFXInfo.openCount > 0) {
        --MatFXInfo.openCount;
    }
    if (MatFXInfo.freeList) {
        LwFreeListDestroy(MatFXInfo.freeList);
        MatFXInfo.freeList = nullptr;
    }
    return pInstance;
}

// Gives back the slot's reference and clears the pointer, so a second call on the same slot does
// nothing.
void MatFXReleaseTexture(LwTexture **ppTexture) {
    if (*ppTexture) {
        LwTextureDestroy(*ppTexture);
        *ppTexture = nullptr;
    }
}

// Empties a record but does not free it. Textures are the only things a slot holds references to;
// frames and matrices are merely pointed at.
void MatFXMaterialDataClean(lpMatFXMaterialData *pData) {
    for (MatFXEffectSlot &slot : pData->data) {
        // The type says which part of slot.data is in use, so it must still be the old one when
        // this runs. LpMatFXMaterialSetEffects therefore cleans before it writes new types.
        switch (slot.type) {
        case MatFXEffectBumpMap:
            MatFXReleaseTexture(&slot.data.bumpMap.bumpMapTexture);
            MatFXReleaseTexture(&slot.data.bumpMap.combinedTexture);
            break;
        case MatFXEffectEnvMap:
            MatFXReleaseTexture(&slot.data.envMap.texture);
            break;
        case MatFXEffectDual:
            MatFXReleaseTexture(&slot.data.dual.texture);
            break;
        case MatFXEffectUVTransform:
            // The matrices belong to the caller and are forgotten, not destroyed.
            slot.data.uvAnim.baseUVMatrix = slot.data.uvAnim.dualUVMatrix = nullptr;
            break;
        default:
            break;
        }
    }
    // Clears the types, the combination and the remaining pointers, which leaves the record as
    // MatFXEnsureData hands out a new one.
    std::memset(pData, 0, sizeof *pData);
}

// The record is made on the first LpMatFXMaterialSetEffects, so materials without effects cost one
// pointer.
void *MatFXMaterialConstructor(void *pMaterial, LwInt32, LwInt32) {
    *MatFXMaterialSlot(pMaterial) = nullptr;
    return pMaterial;
}

void *MatFXMaterialDestructor(void *pMaterial, LwInt32, LwInt32) {
    lpMatFXMaterialData **ppData = MatFXMaterialSlot(pMaterial);
    if (*ppData) {
        // Goes before the free, because the record's pointers are the only way to the texture
        // references it holds.
        MatFXMaterialDataClean(*ppData);
        LwFreeListFree(MatFXInfo.freeList, *ppData);
        *ppData = nullptr;
    }
    return pMaterial;
}

// Gives the copy a record of its own that shares textures, frames and matrices with the source. If
// the source has no record, or none can be made for the copy, the destination is returned without
// further changes.
void *MatFXMaterialCopy(void *pDst, const void *pSrc, LwInt32, LwInt32) {
    const lpMatFXMaterialData *pSource = *MatFXMaterialSlot(pSrc);
    auto *pDestination = static_cast<LpMaterial *>(pDst);
    // Sets up the same slot types in the destination, which the setters below need in order to
    // find their slots.
    if (!pSource || !LpMatFXMaterialSetEffects(pDestination, pSource->effects)) {
        return pDst;
    }
    lpMatFXMaterialData *pData = *MatFXMaterialSlot(pDst);
    for (LwInt32 i = 0; i < 2; ++i) {
        const MatFXEffectSlot &from = pSource->data[i];
        switch (from.type) {
        // Copied field by field, not through the setters: the texture setter would look up or
        // build the combined texture again from the destination's base texture.
        case MatFXEffectBumpMap: {
            MatFXBumpMapData &to = pData->data[i].data.bumpMap;
            to.frame = from.data.bumpMap.frame;
            // Already stored negated. Passing -0.5 through LpMatFXMaterialSetBumpMapCoefficient
            // would store 0.5 and turn the bumps round.
            to.coefficient = from.data.bumpMap.coefficient;
            to.reciprocalWidth = from.data.bumpMap.reciprocalWidth;
            // If the destination already had this combination its textures are still in place and
            // must be given back before they are replaced.
            MatFXReleaseTexture(&to.combinedTexture);
            MatFXReleaseTexture(&to.bumpMapTexture);
            if ((to.combinedTexture = from.data.bumpMap.combinedTexture)) {
                LwTextureAddRef(to.combinedTexture);
            }
            if ((to.bumpMapTexture = from.data.bumpMap.bumpMapTexture)) {
                LwTextureAddRef(to.bumpMapTexture);
            }
            break;
        }
        case MatFXEffectEnvMap:
            // The setter treats a null texture as a failure, so it is called only when there is
            // one.
            if (from.data.envMap.texture) {
                LpMatFXMaterialSetEnvMapTexture(pDestination, from.data.envMap.texture);
            }
            LpMatFXMaterialSetEnvMapFrame(pDestination, from.data.envMap.frame);
            LpMatFXMaterialSetEnvMapFrameBufferAlpha(pDestination, from.data.envMap.frameBufferAlphaOn);
            LpMatFXMaterialSetEnvMapCoefficient(pDestination, from.data.envMap.coefficient);
            break;
        case MatFXEffectDual:
            if (from.data.dual.texture) {
                LpMatFXMaterialSetDualTexture(pDestination, from.data.dual.texture);
            }
            // Replaces the default blend modes that LpMatFXMaterialSetEffects has just put in.
            LpMatFXMaterialSetDualBlendModes(pDestination, from.data.dual.sourceBlend, from.data.dual.destinationBlend);
            break;
        case MatFXEffectUVTransform:
            // Both materials now point at the same matrices, so a change to one of them shows on
            // both.
            LpMatFXMaterialSetUVTransformMatrices(pDestination, from.data.uvAnim.baseUVMatrix,
                                                  from.data.uvAnim.dualUVMatrix);
            break;
        default:
            break;
        }
    }
    return pDst;
}

// Registered as the destructor too, since clearing the flag is all that either end of the object's
// life needs.
void *MatFXFlagConstructor(void *pObject, LwInt32 iOffset, LwInt32) {
    *MatFXFlag(pObject, iOffset) = 0;
    return pObject;
}

// Only a set flag is passed on; an unset one leaves the destination's flag as it is. The pipeline
// setup is not called from here.
void *MatFXFlagCopy(void *pDst, const void *pSrc, LwInt32 iOffset, LwInt32) {
    if (*MatFXFlag(pSrc, iOffset)) {
        *MatFXFlag(pDst, iOffset) = 1;
    }
    return pDst;
}

// Slot types of each combination, slot 0 then slot 1.
constexpr LwInt32 kComboSlots[7][2] = {
    {MatFXEffectNull, MatFXEffectNull},     {MatFXEffectBumpMap, MatFXEffectNull},
    {MatFXEffectEnvMap, MatFXEffectNull},   {MatFXEffectBumpMap, MatFXEffectEnvMap},
    {MatFXEffectDual, MatFXEffectNull},     {MatFXEffectUVTransform, MatFXEffectNull},
    {MatFXEffectUVTransform, MatFXEffectDual},
};

// Returns the material's record and makes it on first use. Without a free list, as before the
// engine module is opened, this fails in the same way as running out of memory.
lpMatFXMaterialData *MatFXEnsureData(LpMaterial *pMaterial) {
    lpMatFXMaterialData **ppData = MatFXMaterialSlot(pMaterial);
    if (!*ppData) {
        auto *pData = static_cast<lpMatFXMaterialData *>(
            MatFXInfo.freeList ? LwFreeListAlloc(MatFXInfo.freeList, kMatFXDataHint) : nullptr);
        if (!pData) {
            _lwErrorRecord(E_LW_NOMEM, int(sizeof(lpMatFXMaterialData)));
            return nullptr;
        }
        // Memory from the free list can hold old contents. MatFXReleaseTexture and the slot search
        // rely on null pointers and empty types at the start.
        std::memset(pData, 0, sizeof *pData);
        *ppData = pData;
    }
    return *ppData;
}

}  // namespace

// ---- Plug-in ------------------------------------------------------------------------

LwBool LpMatFXPluginAttach() {
    if (LwEngineRegisterPlugin(0, lwID_MATERIALEFFECTSPLUGIN, MatFXOpen, MatFXClose) < 0) {
        return 0;
    }
    // Only room for a pointer is reserved in the material, not for the record.
    MatFXMaterialDataOffset =
        LpMaterialRegisterPlugin(LwInt32(sizeof(lpMatFXMaterialData *)), lwID_MATERIALEFFECTSPLUGIN,
                                 MatFXMaterialConstructor, MatFXMaterialDestructor, MatFXMaterialCopy);
    // The stream callbacks are registered under the same id, and only once the data has a valid
    // offset.
    if (MatFXMaterialDataOffset < 0 ||
        LpMaterialRegisterPluginStream(lwID_MATERIALEFFECTSPLUGIN, MatFXMaterialStreamRead, MatFXMaterialStreamWrite,
                                       MatFXMaterialStreamGetSize) < 0) {
        return 0;
    }
    MatFXAtomicDataOffset = LpAtomicRegisterPlugin(LwInt32(sizeof(LwInt32)), lwID_MATERIALEFFECTSPLUGIN,
                                                   MatFXFlagConstructor, MatFXFlagConstructor, MatFXFlagCopy);
    if (MatFXAtomicDataOffset < 0 ||
        LpAtomicRegisterPluginStream(lwID_MATERIALEFFECTSPLUGIN, MatFXFlagStreamRead, MatFXFlagStreamWrite,
                                     MatFXFlagStreamGetSize) < 0) {
        return 0;
    }
    // Uses the same flag functions as atomics; the offset given to each call tells them which
    // integer to touch.
    MatFXWorldSectorDataOffset = LpWorldSectorRegisterPlugin(LwInt32(sizeof(LwInt32)), lwID_MATERIALEFFECTSPLUGIN,
                                                             MatFXFlagConstructor, MatFXFlagConstructor, MatFXFlagCopy);
    if (MatFXWorldSectorDataOffset < 0 ||
        LpWorldSectorRegisterPluginStream(lwID_MATERIALEFFECTSPLUGIN, MatFXFlagStreamRead, MatFXFlagStreamWrite,
                                          MatFXFlagStreamGetSize) < 0) {
        return 0;
    }
    return _lpMultiTexturePlatformPluginsAttach();
}

// Has to be called before the engine module is first opened to have an effect on its free list.
void LpMatFXMaterialDataSetFreeListCreateParams(LwInt32 iEntriesPerBlock) {
    _lpMatFXMaterialDataFreeListBlockSize = iEntriesPerBlock;
}

// Null can mean no material, a plug-in that is not attached, or a material that has had no effect
// set.
lpMatFXMaterialData *_lpMatFXMaterialGetData(const LpMaterial *pMaterial) {
    return pMaterial && MatFXMaterialDataOffset >= 0 ? *MatFXMaterialSlot(pMaterial) : nullptr;
}

// Finds the slot by what it holds, so callers need not know whether an effect sits in slot 0 or 1.
// The dual texture, for example, is in slot 0 alone but in slot 1 beside a UV transform.
MatFXEffectSlot *_lpMatFXMaterialFindSlot(const LpMaterial *pMaterial, LwInt32 iType) {
    lpMatFXMaterialData *pData = _lpMatFXMaterialGetData(pMaterial);
    // Empty slots carry this type, so without the test a search for it would hand one out as if it
    // were an effect.
    if (!pData || iType == MatFXEffectNull) {
        return nullptr;
    }
    for (MatFXEffectSlot &slot : pData->data) {
        if (slot.type == iType) {
            return &slot;
        }
    }
    return nullptr;
}

// Chooses the combination and must come before the per-effect setters, which fail while their slot
// is absent. Setting the same combination again keeps its textures, frames and coefficients, while
// a different one starts from an empty record.
LpMaterial *LpMatFXMaterialSetEffects(LpMaterial *pMaterial, LwInt32 iEffects) {
    lpMatFXMaterialData *pData = MatFXEnsureData(pMaterial);
    if (!pData) {
        return nullptr;
    }
    // Choosing no effect also gives back the textures, but the record stays with the material for
    // later use.
    if (iEffects == MatFXComboNone || (pData->effects != MatFXComboNone && pData->effects != iEffects)) {
        MatFXMaterialDataClean(pData);
    }
    pData->effects = iEffects;
    // Outside the table no slot is set up: only empty slot types match it.
    if (iEffects >= MatFXComboBumpMap && iEffects <= MatFXComboDualUVTransform) {
        for (LwInt32 i = 0; i < 2; ++i) {
            // Row 3 of the table, for example, puts the bump map in slot 0 and the environment map
            // in slot 1.
            pData->data[i].type = kComboSlots[iEffects][i];
            if (pData->data[i].type == MatFXEffectDual) {
                // Written on each call, even when the combination stays the same, so blend modes
                // of one's own must be set afterwards.
                pData->data[i].data.dual.sourceBlend = 5;
                pData->data[i].data.dual.destinationBlend = 6;
            }
        }
    }
    return pMaterial;
}

// A material without a record reports the same as one whose effects were switched off.
LwInt32 LpMatFXMaterialGetEffects(const LpMaterial *pMaterial) {
    const lpMatFXMaterialData *pData = _lpMatFXMaterialGetData(pMaterial);
    return pData ? pData->effects : MatFXComboNone;
}

// Marks the atomic, then lets the renderer prepare it. The combination itself is kept on the
// materials and is not changed here.
LpAtomic *LpMatFXAtomicEnableEffects(LpAtomic *pAtomic) {
    *MatFXFlag(pAtomic, MatFXAtomicDataOffset) = 1;
    _lpMatFXPipelineAtomicSetup(pAtomic);
    return pAtomic;
}
// Reads the integer at the registered offset, so the plug-in must be attached.
LwBool LpMatFXAtomicQueryEffects(const LpAtomic *pAtomic) { return *MatFXFlag(pAtomic, MatFXAtomicDataOffset); }
// The same two steps as for atomics, with the flag at the sector's own offset.
LpWorldSector *LpMatFXWorldSectorEnableEffects(LpWorldSector *pSector) {
    *MatFXFlag(pSector, MatFXWorldSectorDataOffset) = 1;
    _lpMatFXPipelineWorldSectorSetup(pSector);
    return pSector;
}
LwBool LpMatFXWorldSectorQueryEffects(const LpWorldSector *pSector) {
    return *MatFXFlag(pSector, MatFXWorldSectorDataOffset);
}

// ---- Bump map -------------------------------------------------------------------------

namespace {

// This and the three functions after it return null when the material's combination lacks their
// effect. The setters turn that into a null result, the getters into null or zero.
MatFXBumpMapData *BumpData(const LpMaterial *pMaterial) {
    MatFXEffectSlot *pSlot = _lpMatFXMaterialFindSlot(pMaterial, MatFXEffectBumpMap);
    return pSlot ? &pSlot->data.bumpMap : nullptr;
}
MatFXEnvMapData *EnvData(const LpMaterial *pMaterial) {
    MatFXEffectSlot *pSlot = _lpMatFXMaterialFindSlot(pMaterial, MatFXEffectEnvMap);
    return pSlot ? &pSlot->data.envMap : nullptr;
}
MatFXDualData *DualData(const LpMaterial *pMaterial) {
    MatFXEffectSlot *pSlot = _lpMatFXMaterialFindSlot(pMaterial, MatFXEffectDual);
    return pSlot ? &pSlot->data.dual : nullptr;
}
MatFXUVAnimData *UVData(const LpMaterial *pMaterial) {
    MatFXEffectSlot *pSlot = _lpMatFXMaterialFindSlot(pMaterial, MatFXEffectUVTransform);
    return pSlot ? &pSlot->data.uvAnim : nullptr;
}

}  // namespace

// 1 / the raster width, or 0 for a missing texture, raster or width.
LwReal _lpMatFXReciprocalWidth(const LwTexture *pTexture) {
    const LwRaster *pRaster = pTexture ? LwTextureGetRaster(pTexture) : nullptr;
    const LwInt32 iWidth = pRaster ? LwRasterGetWidth(pRaster) : 0;
    // A width of 256 gives 0.00390625. The test also keeps a zero width out of the division.
    return iWidth > 0 ? 1.0f / LwReal(iWidth) : 0.0f;
}

// The texture goes first because it is the step that can still fail once the slot is known to
// exist; the frame and coefficient are then left as they were. A null texture is accepted.
LpMaterial *LpMatFXMaterialSetupBumpMap(LpMaterial *pMaterial, LwTexture *pTexture, LwFrame *pFrame, LwReal fCoef) {
    if (!BumpData(pMaterial) || !LpMatFXMaterialSetBumpMapTexture(pMaterial, pTexture)) {
        return nullptr;
    }
    LpMatFXMaterialSetBumpMapFrame(pMaterial, pFrame);
    return LpMatFXMaterialSetBumpMapCoefficient(pMaterial, fCoef);
}

// Stores the bump texture and finds or builds the texture that combines it with the material's
// base texture. A later change of the base texture does not reach the combined one, so this has to
// be called again after it.
LpMaterial *LpMatFXMaterialSetBumpMapTexture(LpMaterial *pMaterial, LwTexture *pBump) {
    MatFXBumpMapData *pData = BumpData(pMaterial);
    if (!pData) {
        return nullptr;
    }
    MatFXReleaseTexture(&pData->bumpMapTexture);
    // The combined texture was made for the previous bump texture and is no use with another one.
    MatFXReleaseTexture(&pData->combinedTexture);
    pData->reciprocalWidth = 0.0f;
    LwTexture *pBase = LpMaterialGetTexture(pMaterial);
    if (!pBump) {
        // With no bump texture there is nothing to combine, so the width comes from the base
        // texture, or is 0 without one.
        pData->reciprocalWidth = _lpMatFXReciprocalWidth(pBase);
        return pMaterial;
    }
    pData->bumpMapTexture = LwTextureAddRef(pBump);
    const LwRaster *pBumpRaster = LwTextureGetRaster(pBump);
    const LwRaster *pBaseRaster = pBase ? LwTextureGetRaster(pBase) : nullptr;
    // Without usable rasters the bump texture is kept but no combined one is made and the
    // reciprocal width stays 0. This still counts as success. A missing base texture is allowed;
    // one without a raster or width is not.
    if (!pBumpRaster || LwRasterGetWidth(pBumpRaster) <= 0 ||
        (pBase && (!pBaseRaster || LwRasterGetWidth(pBaseRaster) <= 0))) {
        return pMaterial;
    }
    LwChar aName[32];
    GenBumpedTextureName(aName, pBase, pBump);
    LwTexDictionary *pDict = LwTexDictionaryGetCurrent();
    // Materials with the same pair of textures can share one result, found by the name generated
    // from both.
    LwTexture *pCombined = pDict ? LwTexDictionaryFindNamedTexture(pDict, aName) : nullptr;
    if (pCombined) {
        // The texture found is already in use elsewhere, so the slot needs a reference of its own
        // to give back later.
        LwTextureAddRef(pCombined);
    } else {
        pCombined = _lpMatFXTextureMaskCreate(pBase, pBump);
        if (!pCombined) {
            // The bump texture stays set at this point, with no combined texture and a reciprocal
            // width of 0.
            return nullptr;
        }
        if (pDict) {
            // Lets the next material with the same pair find it by name instead of building it
            // again.
            LwTexDictionaryAddTexture(pDict, pCombined);
        }
    }
    pData->combinedTexture = pCombined;
    pData->reciprocalWidth = _lpMatFXReciprocalWidth(pCombined);
    return pMaterial;
}

LpMaterial *LpMatFXMaterialSetBumpMapFrame(LpMaterial *pMaterial, LwFrame *pFrame) {
    MatFXBumpMapData *pData = BumpData(pMaterial);
    if (!pData) {
        return nullptr;
    }
    // Only the pointer is kept, so the frame must outlive its use here or be replaced with null.
    pData->frame = pFrame;
    return pMaterial;
}
LpMaterial *LpMatFXMaterialSetBumpMapCoefficient(LpMaterial *pMaterial, LwReal fCoef) {
    MatFXBumpMapData *pData = BumpData(pMaterial);
    if (!pData) {
        return nullptr;
    }
    // Stored with the sign turned and turned back by the getter: 0.5 is kept as -0.5 and read as
    // 0.5. Code that reads the field directly sees the negative value.
    pData->coefficient = -fCoef;
    return pMaterial;
}
LwFrame *LpMatFXMaterialGetBumpMapFrame(const LpMaterial *pMaterial) {
    MatFXBumpMapData *pData = BumpData(pMaterial);
    return pData ? pData->frame : nullptr;
}
LwReal LpMatFXMaterialGetBumpMapCoefficient(const LpMaterial *pMaterial) {
    MatFXBumpMapData *pData = BumpData(pMaterial);
    // A result of 0 can also mean that the material has no bump map.
    return pData ? -pData->coefficient : 0.0f;
}
// No reference is added, so a caller that keeps the texture must add one. The same holds for the
// other texture getters here.
LwTexture *LpMatFXMaterialGetBumpMapTexture(const LpMaterial *pMaterial) {
    MatFXBumpMapData *pData = BumpData(pMaterial);
    return pData ? pData->bumpMapTexture : nullptr;
}
// Null as long as no combined texture exists, even if a bump texture has been set.
LwTexture *LpMatFXMaterialGetBumpMapBumpedTexture(const LpMaterial *pMaterial) {
    MatFXBumpMapData *pData = BumpData(pMaterial);
    return pData ? pData->combinedTexture : nullptr;
}

// ---- Environment map -------------------------------------------------------------------

LpMaterial *LpMatFXMaterialSetEnvMapTexture(LpMaterial *pMaterial, LwTexture *pTexture) {
    MatFXEnvMapData *pData = EnvData(pMaterial);
    if (!pData || !pTexture) {
        return nullptr;
    }
    // Taken before the old one is released. Setting the texture that is already there, held only
    // by this slot, goes 1, 2, 1; the other way round it would be destroyed first.
    LwTextureAddRef(pTexture);
    MatFXReleaseTexture(&pData->texture);
    pData->texture = pTexture;
    return pMaterial;
}
LpMaterial *LpMatFXMaterialSetEnvMapFrame(LpMaterial *pMaterial, LwFrame *pFrame) {
    MatFXEnvMapData *pData = EnvData(pMaterial);
    if (!pData) {
        return nullptr;
    }
    // Null is accepted, and no reference is taken on the frame.
    pData->frame = pFrame;
    return pMaterial;
}
LpMaterial *LpMatFXMaterialSetEnvMapFrameBufferAlpha(LpMaterial *pMaterial, LwInt32 iOn) {
    MatFXEnvMapData *pData = EnvData(pMaterial);
    if (!pData) {
        return nullptr;
    }
    // Kept as given and not reduced to 0 or 1, so the getter returns the same number.
    pData->frameBufferAlphaOn = iOn;
    return pMaterial;
}
LpMaterial *LpMatFXMaterialSetEnvMapCoefficient(LpMaterial *pMaterial, LwReal fCoef) {
    MatFXEnvMapData *pData = EnvData(pMaterial);
    if (!pData) {
        return nullptr;
    }
    // Stored with its sign unchanged, unlike the bump map coefficient.
    pData->coefficient = fCoef;
    return pMaterial;
}
// Null stands both for an absent effect and for one without a texture; LpMatFXMaterialGetEffects
// tells the two apart.
LwTexture *LpMatFXMaterialGetEnvMapTexture(const LpMaterial *pMaterial) {
    MatFXEnvMapData *pData = EnvData(pMaterial);
    return pData ? pData->texture : nullptr;
}
LwFrame *LpMatFXMaterialGetEnvMapFrame(const LpMaterial *pMaterial) {
    MatFXEnvMapData *pData = EnvData(pMaterial);
    return pData ? pData->frame : nullptr;
}
LwInt32 LpMatFXMaterialGetEnvMapFrameBufferAlpha(const LpMaterial *pMaterial) {
    MatFXEnvMapData *pData = EnvData(pMaterial);
    return pData ? pData->frameBufferAlphaOn : 0;
}
LwReal LpMatFXMaterialGetEnvMapCoefficient(const LpMaterial *pMaterial) {
    MatFXEnvMapData *pData = EnvData(pMaterial);
    return pData ? pData->coefficient : 0.0f;
}

// ---- Dual texture and transform -------------------------------------------------------------

LpMaterial *LpMatFXMaterialSetDualTexture(LpMaterial *pMaterial, LwTexture *pTexture) {
    MatFXDualData *pData = DualData(pMaterial);
    if (!pData || !pTexture) {
        return nullptr;
    }
    LwTextureAddRef(pTexture);
    MatFXReleaseTexture(&pData->texture);
    pData->texture = pTexture;
    return pMaterial;
}
// If the texture is refused the blend modes stay as they were.
LpMaterial *LpMatFXMaterialSetupDualTexture(LpMaterial *pMaterial, LwTexture *pTexture, LwInt32 iSrcBlend,
                                            LwInt32 iDstBlend) {
    if (!LpMatFXMaterialSetDualTexture(pMaterial, pTexture)) {
        return nullptr;
    }
    return LpMatFXMaterialSetDualBlendModes(pMaterial, iSrcBlend, iDstBlend);
}
// The values are stored without a range check. They last until the next call that sets a
// combination with a dual texture.
LpMaterial *LpMatFXMaterialSetDualBlendModes(LpMaterial *pMaterial, LwInt32 iSrcBlend, LwInt32 iDstBlend) {
    MatFXDualData *pData = DualData(pMaterial);
    if (!pData) {
        return nullptr;
    }
    pData->sourceBlend = iSrcBlend;
    pData->destinationBlend = iDstBlend;
    return pMaterial;
}
LwTexture *LpMatFXMaterialGetDualTexture(const LpMaterial *pMaterial) {
    MatFXDualData *pData = DualData(pMaterial);
    return pData ? pData->texture : nullptr;
}
// Either output pointer may be null when that value is not wanted. When null is returned, neither
// output has been written.
const LpMaterial *LpMatFXMaterialGetDualBlendModes(const LpMaterial *pMaterial, LwInt32 *piSrcBlend,
                                                   LwInt32 *piDstBlend) {
    MatFXDualData *pData = DualData(pMaterial);
    if (!pData) {
        return nullptr;
    }
    if (piSrcBlend) {
        *piSrcBlend = pData->sourceBlend;
    }
    if (piDstBlend) {
        *piDstBlend = pData->destinationBlend;
    }
    return pMaterial;
}

// Keeps the two pointers, not copies, so the caller can animate the matrices in place and must
// keep them alive while the material uses them. Either may be null.
LpMaterial *LpMatFXMaterialSetUVTransformMatrices(LpMaterial *pMaterial, LwMatrix *pBase, LwMatrix *pDual) {
    MatFXUVAnimData *pData = UVData(pMaterial);
    if (!pData) {
        return nullptr;
    }
    pData->baseUVMatrix = pBase;
    pData->dualUVMatrix = pDual;
    return pMaterial;
}
// Hands back the caller's own matrices. As with the blend modes, outputs are optional and stay
// unwritten when the effect is absent.
const LpMaterial *LpMatFXMaterialGetUVTransformMatrices(const LpMaterial *pMaterial, LwMatrix **ppBase,
                                                        LwMatrix **ppDual) {
    MatFXUVAnimData *pData = UVData(pMaterial);
    if (!pData) {
        return nullptr;
    }
    if (ppBase) {
        *ppBase = pData->baseUVMatrix;
    }
    if (ppDual) {
        *ppDual = pData->dualUVMatrix;
    }
    return pMaterial;
}

// ---- Renderer hooks: nothing is drawn on the null device -----------------------------------

LwBool _lpMatFXPipelinesCreate() { return 1; }
// Nothing was created, so there is nothing to give back and success is reported.
LwBool _lpMatFXPipelinesDestroy() { return 1; }
// The atomic comes back unchanged, so enabling effects on this device amounts to setting the flag.
LpAtomic *_lpMatFXPipelineAtomicSetup(LpAtomic *pAtomic) { return pAtomic; }
LpWorldSector *_lpMatFXPipelineWorldSectorSetup(LpWorldSector *pSector) { return pSector; }
// Reports success without looking at the dual data, which may therefore be null here.
LwBool _lpMatFXSetupDualRenderState(MatFXDualData *, LwInt32) { return 1; }
