// Material-effects chunks: the material payload (effects, then each slot's
// type and fields with its texture records) and the atomic and world-sector
// flag, plus the texture record shared with the multi-texture and team
// payloads.
#include <cstring>

#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/world/LpMaterial.h"

namespace {

// Chunk type that _lpMatFXStreamReadTexture looks for after a non-zero presence flag. On the write
// side LwTextureStreamWrite supplies the chunk, so nothing here emits this value.
constexpr LwUInt32 kMatFXTextureChunk = 6;

// The value arrives as a by-value parameter so that constants and negated fields can be passed,
// while the stream call still gets an address. The 4 is the byte count of one value.
LwStream *MatFXWriteInt(LwStream *pStream, LwInt32 iValue) { return LwStreamWriteInt32(pStream, &iValue, 4); }
LwStream *MatFXWriteReal(LwStream *pStream, LwReal fValue) { return LwStreamWriteReal(pStream, &fValue, 4); }
bool MatFXReadInt(LwStream *pStream, LwInt32 *piValue) { return LwStreamReadInt32(pStream, piValue, 4) != nullptr; }
bool MatFXReadReal(LwStream *pStream, LwReal *pfValue) { return LwStreamReadReal(pStream, pfValue, 4) != nullptr; }

// Bytes one slot takes in the payload, its leading type field included. This has to stay in step
// with MatFXMaterialStreamWrite: a field added there needs its bytes added here.
LwInt32 MatFXSlotSize(const MatFXEffectSlot &slot) {
    switch (slot.type) {
    case MatFXEffectBumpMap:
        // 8 is the type and the coefficient; both texture records follow, and each costs 4 bytes
        // even when its texture is null.
        return 8 + LwInt32(_lpMatFXStreamSizeTexture(slot.data.bumpMap.combinedTexture) +
                           _lpMatFXStreamSizeTexture(slot.data.bumpMap.bumpMapTexture));
    case MatFXEffectEnvMap:
        // 12 is the type, the coefficient and the frame-buffer-alpha flag.
        return 12 + LwInt32(_lpMatFXStreamSizeTexture(slot.data.envMap.texture));
    case MatFXEffectDual:
        // 12 is the type and the two blend modes, so a dual slot without a texture takes 12 + 4 =
        // 16 bytes.
        return 12 + LwInt32(_lpMatFXStreamSizeTexture(slot.data.dual.texture));
    // Empty and UV-transform slots stream their type alone; the UV matrices are not owned and
    // never reach the payload.
    default:
        return 4;
    }
}

void MatFXDropTexture(LwTexture *pTexture) {
    if (pTexture) {
        LwTextureDestroy(pTexture);
    }
}

// One slot entry of a material payload; the slot's type must be what the
// material's combination set up.
bool MatFXReadSlot(LwStream *pStream, LpMaterial *pMaterial, lpMatFXMaterialData *pData, LwInt32 i) {
    LwInt32 iType = 0;
    if (!MatFXReadInt(pStream, &iType)) {
        return false;
    }
    // The slot data is a union, so fields may only be stored under the type the slot already has.
    // A mismatch is recorded as a read error before any field is consumed.
    if (iType != pData->data[i].type) {
        _lwErrorRecord(E_LW_READ);
        return false;
    }
    switch (iType) {
    case MatFXEffectDual: {
        LwInt32 aBlend[2];
        LwTexture *pTexture = nullptr;
        // Both blend modes come in with one 8-byte read, source first, matching the two separate
        // writes.
        if (LwStreamReadInt32(pStream, aBlend, 8) == nullptr || !_lpMatFXStreamReadTexture(pStream, &pTexture)) {
            return false;
        }
        // The setter does not accept null, so a missing texture skips it and the blend modes are
        // still applied. The reference obtained by the read is released here; the slot has to hold
        // its own.
        if (pTexture) {
            LpMatFXMaterialSetDualTexture(pMaterial, pTexture);
            LwTextureDestroy(pTexture);
        }
        LpMatFXMaterialSetDualBlendModes(pMaterial, aBlend[0], aBlend[1]);
        return true;
    }
    case MatFXEffectEnvMap: {
        LwReal fCoef = 0.0f;
        LwInt32 iAlpha = 0;
        LwTexture *pTexture = nullptr;
        if (!MatFXReadReal(pStream, &fCoef) || !MatFXReadInt(pStream, &iAlpha) ||
            !_lpMatFXStreamReadTexture(pStream, &pTexture)) {
            return false;
        }
        if (pTexture) {
            LpMatFXMaterialSetEnvMapTexture(pMaterial, pTexture);
            LwTextureDestroy(pTexture);
        }
        LpMatFXMaterialSetEnvMapCoefficient(pMaterial, fCoef);
        LpMatFXMaterialSetEnvMapFrameBufferAlpha(pMaterial, iAlpha);
        return true;
    }
    case MatFXEffectBumpMap: {
        LwReal fCoef = 0.0f;
        LwTexture *pBumped = nullptr, *pBump = nullptr;
        if (!MatFXReadReal(pStream, &fCoef) || !_lpMatFXStreamReadTexture(pStream, &pBumped)) {
            return false;
        }
        if (!_lpMatFXStreamReadTexture(pStream, &pBump)) {
            // The first record may already have produced a texture that no slot holds yet, so it
            // is released before failing.
            MatFXDropTexture(pBumped);
            return false;
        }
        MatFXBumpMapData &bump = pData->data[i].data.bumpMap;
        // A streamed bumped texture is used as it is, without deriving it again. Both references
        // move into the slot, so unlike the other cases nothing is released afterwards; pBump may
        // be null here. The old textures are dropped first, and the reciprocal width follows the
        // new one: 1/256 for a raster 256 wide.
        if (pBumped) {
            MatFXDropTexture(bump.combinedTexture);
            MatFXDropTexture(bump.bumpMapTexture);
            bump.combinedTexture = pBumped;
            bump.bumpMapTexture = pBump;
            bump.reciprocalWidth = _lpMatFXReciprocalWidth(pBumped);
        } else if (pBump) {
            // With only the bump map available, the setter has to supply the bumped texture. The
            // local reference is released whether or not that works, and a refusal fails the whole
            // read.
            const bool bBuilt = LpMatFXMaterialSetBumpMapTexture(pMaterial, pBump) != nullptr;
            LwTextureDestroy(pBump);
            if (!bBuilt) {
                return false;
            }
        } else {
            MatFXDropTexture(bump.combinedTexture);
            MatFXDropTexture(bump.bumpMapTexture);
            bump.combinedTexture = bump.bumpMapTexture = nullptr;
        }
        // The stream holds the coefficient with its public sign and the slot holds it negated: 0.5
        // read here is stored as -0.5, and the writer negates it back to 0.5.
        bump.coefficient = -fCoef;
        return true;
    }
    default:
        return true;
    }
}

}  // namespace

// ---- Texture records ---------------------------------------------------------------------

LwUInt32 _lpMatFXStreamSizeTexture(const LwTexture *pTexture) {
    // A null texture costs just the 4-byte flag. Otherwise 16 bytes, that flag among them, are
    // added to the reported texture size: 100 gives 116.
    return pTexture ? LwTextureStreamGetSize(pTexture) + 16 : 4;
}

LwBool _lpMatFXStreamWriteTexture(LwStream *pStream, const LwTexture *pTexture) {
    if (!MatFXWriteInt(pStream, pTexture ? 1 : 0)) {
        return 0;
    }
    // A null texture is complete once its zero flag is written and counts as success.
    return !pTexture || LwTextureStreamWrite(pTexture, pStream) != nullptr;
}

// The texture chunk is taken whole and read from memory, so the stream
// stands after it whether or not a texture comes of it.
LwBool _lpMatFXStreamReadTexture(LwStream *pStream, LwTexture **ppTexture) {
    *ppTexture = nullptr;
    LwInt32 iPresent = 0;
    if (!MatFXReadInt(pStream, &iPresent)) {
        return 0;
    }
    if (iPresent == 0) {
        return 1;
    }
    LwUInt32 uLength = 0;
    if (!LwStreamFindChunk(pStream, kMatFXTextureChunk, &uLength, nullptr)) {
        return 0;
    }
    auto *pBlock = static_cast<LwUInt8 *>(_lwStreamReadAllocated(pStream, uLength, 0x10120));
    // A null block is an error only when the chunk has a length; an empty chunk goes on to the
    // texture reader.
    if (!pBlock && uLength) {
        return 0;
    }
    LwError pending;
    LwErrorGet(&pending);  // a miss must not hide behind an older error, nor leave one
    LwMemory memory = {pBlock, uLength};
    LwStream *pTextureStream = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &memory);
    LwBool bMissed = 0;
    // bMissed separates a texture that could not be found, which is acceptable, from a record that
    // could not be read.
    LwTexture *pTexture = pTextureStream ? _lwTextureStreamReadOrMiss(pTextureStream, &bMissed) : nullptr;
    if (pTextureStream) {
        // The memory stream reads out of pBlock, so it is closed before the block is freed.
        LwStreamClose(pTextureStream, nullptr);
    }
    LwFree(pBlock);
    // Found or missed, the record counts as read. Errors recorded on the way are fetched and
    // discarded, so the caller sees no failure.
    if (pTexture || bMissed) {
        LwError error;
        LwErrorGet(&error);
        *ppTexture = pTexture;
        return 1;
    }
    // Reached for a malformed record, and also when the memory stream could not be opened. The
    // error is fetched and recorded again under its own code, or as E_LW_READ if none was pending.
    LwError error;
    LwErrorGet(&error);
    _lwErrorRecord(error.m_iErrorCode == E_LW_NOERROR ? E_LW_READ : error.m_iErrorCode);
    return 0;
}

// ---- Material payload -------------------------------------------------------------------

LwInt32 MatFXMaterialStreamGetSize(const void *pObject, LwInt32, LwInt32) {
    const lpMatFXMaterialData *pData = _lpMatFXMaterialGetData(static_cast<const LpMaterial *>(pObject));
    if (!pData || pData->effects == MatFXComboNone) {
        return 0;
    }
    // 4 is the effects field. With one textureless dual slot and one empty slot the payload is 4 +
    // 16 + 4 = 24 bytes.
    return 4 + MatFXSlotSize(pData->data[0]) + MatFXSlotSize(pData->data[1]);
}

// Writes the effects value, then both slots in order, an empty one included, because the reader
// always expects two entries. Any failed write ends the payload with null.
LwStream *MatFXMaterialStreamWrite(LwStream *pStream, LwInt32, const void *pObject, LwInt32, LwInt32) {
    const lpMatFXMaterialData *pData = _lpMatFXMaterialGetData(static_cast<const LpMaterial *>(pObject));
    if (!pData || !MatFXWriteInt(pStream, pData->effects)) {
        return nullptr;
    }
    for (const MatFXEffectSlot &slot : pData->data) {
        if (!MatFXWriteInt(pStream, slot.type)) {
            return nullptr;
        }
        bool bWritten = true;
        switch (slot.type) {
        case MatFXEffectBumpMap:
            // Undoes the negation of the stored coefficient.
            bWritten = MatFXWriteReal(pStream, -slot.data.bumpMap.coefficient) &&
                       _lpMatFXStreamWriteTexture(pStream, slot.data.bumpMap.combinedTexture) &&
                       _lpMatFXStreamWriteTexture(pStream, slot.data.bumpMap.bumpMapTexture);
            break;
        case MatFXEffectEnvMap:
            bWritten = MatFXWriteReal(pStream, slot.data.envMap.coefficient) &&
                       MatFXWriteInt(pStream, slot.data.envMap.frameBufferAlphaOn) &&
                       _lpMatFXStreamWriteTexture(pStream, slot.data.envMap.texture);
            break;
        case MatFXEffectDual:
            bWritten = MatFXWriteInt(pStream, slot.data.dual.sourceBlend) &&
                       MatFXWriteInt(pStream, slot.data.dual.destinationBlend) &&
                       _lpMatFXStreamWriteTexture(pStream, slot.data.dual.texture);
            break;
        default:
            break;
        }
        if (!bWritten) {
            return nullptr;
        }
    }
    return pStream;
}

LwStream *MatFXMaterialStreamRead(LwStream *pStream, LwInt32, void *pObject, LwInt32, LwInt32) {
    auto *pMaterial = static_cast<LpMaterial *>(pObject);
    LwInt32 iEffects = 0;
    // The effects must be set before any slot is read: this gives the slots the types that
    // MatFXReadSlot compares against, and the record is fetched only afterwards.
    if (!MatFXReadInt(pStream, &iEffects) || !LpMatFXMaterialSetEffects(pMaterial, iEffects)) {
        return nullptr;
    }
    lpMatFXMaterialData *pData = _lpMatFXMaterialGetData(pMaterial);
    for (LwInt32 i = 0; i < 2; ++i) {
        if (!MatFXReadSlot(pStream, pMaterial, pData, i)) {
            return nullptr;
        }
    }
    return pStream;
}

// ---- Atomic and world-sector flag -----------------------------------------------------------

LwInt32 MatFXFlagStreamGetSize(const void *pObject, LwInt32 iOffset, LwInt32) {
    // The flag is an int32 located iOffset bytes into the object, so the same three functions
    // serve atomics and world sectors. A clear flag reports size 0.
    return *reinterpret_cast<const LwInt32 *>(static_cast<const LwUInt8 *>(pObject) + iOffset) ? 4 : 0;
}

LwStream *MatFXFlagStreamWrite(LwStream *pStream, LwInt32, const void *pObject, LwInt32 iOffset, LwInt32) {
    return MatFXWriteInt(pStream, *reinterpret_cast<const LwInt32 *>(static_cast<const LwUInt8 *>(pObject) + iOffset));
}

LwStream *MatFXFlagStreamRead(LwStream *pStream, LwInt32, void *pObject, LwInt32 iOffset, LwInt32) {
    LwInt32 iValue = 0;
    if (!MatFXReadInt(pStream, &iValue)) {
        return nullptr;
    }
    auto *piFlag = reinterpret_cast<LwInt32 *>(static_cast<LwUInt8 *>(pObject) + iOffset);
    // Reading can only turn the flag on: any non-zero value, say 5, becomes 1, while a streamed 0
    // leaves a flag that is already set untouched.
    if (iValue != 0 && *piFlag == 0) {
        *piFlag = 1;
    }
    return pStream;
}
