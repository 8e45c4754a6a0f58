// The null device's raster functions: format selection, creation with a
// description but no pixel memory, mip levels, locks, palettes, sub-rasters
// and colour/pixel conversion, and the table of its standard functions.

#include "SceneLib/src/LwNullDevice.h"

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwColor.h"

namespace {

// Clearing the lowest set bit leaves nothing only for a power of two: 64 & 63 is 0, but 96 & 95 is
// 64. Zero and negative values are turned away first.
bool IsPowerOfTwo(LwInt32 iValue) { return iValue > 0 && (iValue & (iValue - 1)) == 0; }

// max(1, size >> level); levels past the word's width leave 1.
LwInt32 LevelSize(LwInt32 iSize, LwInt32 iLevel) {
    // A shift by 32 or more is undefined for a 32-bit value, and NullRasterLock can ask for levels
    // up to 255. A side of 20 gives 2 at level 3 and 1 from level 4 on.
    LwInt32 iValue = iLevel < 31 ? iSize >> iLevel : 0;
    return iValue > 1 ? iValue : 1;
}

bool Palettised(const LwRaster *pRaster) {
    return (LwRasterGetFormat(pRaster) & (lwRASTERFORMATPAL4 | lwRASTERFORMATPAL8)) != 0;
}

}  // namespace

// Answers failure, unlike the stubs below. Those do nothing but answer 1, so callers that check
// the result, such as LwRasterPushContext, carry on although nothing is drawn.
LwBool NullNoStandard(void *, void *, LwInt32) { return 0; }
LwBool NullCameraBeginUpdate(void *, void *, LwInt32) { return 1; }
LwBool NullCameraEndUpdate(void *, void *, LwInt32) { return 1; }
LwBool NullCameraClear(void *, void *, LwInt32) { return 1; }
LwBool NullHintRenderFront2Back(void *, void *, LwInt32) { return 1; }
LwBool NullRasterSetContext(void *, void *, LwInt32) { return 1; }
LwBool NullRasterClearRect(void *, void *, LwInt32) { return 1; }
LwBool NullRasterClear(void *, void *, LwInt32) { return 1; }
LwBool NullRasterRender(void *, void *, LwInt32) { return 1; }
LwBool NullRasterRenderScaled(void *, void *, LwInt32) { return 1; }
LwBool NullRasterRenderFast(void *, void *, LwInt32) { return 1; }
LwBool NullRasterShowRaster(void *, void *, LwInt32) { return 1; }

// Packs a colour with red in the highest used byte. Red 0x11, green 0x22, blue 0x33 and alpha 0x44
// give 0x11223344 for format 5, and 0x112233 for format 6, which loses the alpha. Format 0 is
// treated as 5. Other formats fail and leave pPixel unwritten.
LwBool NullRGBToPixel(void *pPixel, void *pColor, LwInt32 iFormat) {
    const auto *pRGBA = static_cast<const LwRGBA *>(pColor);
    LwUInt32 uPixel;
    switch ((iFormat >> 8) & 0xF) {
        case 0:
        case 5:
            uPixel = LwUInt32(pRGBA->red) << 24 | LwUInt32(pRGBA->green) << 16 | LwUInt32(pRGBA->blue) << 8 |
                     pRGBA->alpha;
            break;
        case 6:
            uPixel = LwUInt32(pRGBA->red) << 16 | LwUInt32(pRGBA->green) << 8 | pRGBA->blue;
            break;
        default:
            _lwErrorRecord(E_LW_INVRASTERFORMAT);
            return 0;
    }
    *static_cast<LwInt32 *>(pPixel) = LwInt32(uPixel);
    return 1;
}

// Undoes NullRGBToPixel for the same iFormat. Format 6 has no alpha to read, so the colour comes
// back opaque.
LwBool NullPixelToRGB(void *pColor, void *pPixel, LwInt32 iFormat) {
    auto *pRGBA = static_cast<LwRGBA *>(pColor);
    LwUInt32 uPixel = LwUInt32(*static_cast<const LwInt32 *>(pPixel));
    switch ((iFormat >> 8) & 0xF) {
        case 0:
        case 5:
            *pRGBA = {LwUInt8(uPixel >> 24), LwUInt8(uPixel >> 16), LwUInt8(uPixel >> 8), LwUInt8(uPixel)};
            return 1;
        case 6:
            *pRGBA = {LwUInt8(uPixel >> 16), LwUInt8(uPixel >> 8), LwUInt8(uPixel), 255};
            return 1;
        default:
            _lwErrorRecord(E_LW_INVRASTERFORMAT);
            return 0;
    }
}

// Splits iFlags into the raster's fields: the type, the flag bits under 0xF8, and the format in
// bits 8 to 15. It also settles the depth. No memory is touched, so NullImageFindRasterFormat can
// use it as a query and NullRasterCreate as its first step.
LwBool NullGetRasterFormat(LwRaster *pRaster, LwInt32 iFlags) {
    LwInt32 iType = iFlags & lwRASTERTYPEMASK;
    LwUInt8 uRequested = LwUInt8(iFlags >> 8);
    pRaster->m_uType = LwUInt8(iType);
    pRaster->m_uFlags = LwUInt8(iFlags & 0xF8);
    switch (iType) {
        case lwRASTERTYPENORMAL:
        case lwRASTERTYPECAMERA:
            // Depth 0 means the caller leaves the choice open. Any other depth than 32 is refused
            // without an error being recorded.
            if (pRaster->m_iDepth == 0) {
                pRaster->m_iDepth = 32;
            }
            if (pRaster->m_iDepth != 32) {
                return 0;
            }
            // A format the caller names is stored as it stands; the default is used only when the
            // whole format byte is 0.
            pRaster->m_uFormat = uRequested ? uRequested : 0x05;
            return 1;
        case lwRASTERTYPEZBUFFER:
            if (pRaster->m_iDepth == 0) {
                pRaster->m_iDepth = 16;
            }
            if (pRaster->m_iDepth != 16) {
                return 0;
            }
            pRaster->m_uFormat = uRequested ? uRequested : 0x07;
            return 1;
        case lwRASTERTYPETEXTURE:
            // For textures the depth follows from the format, and the depth passed in is
            // overwritten.
            switch (iFlags & lwRASTERFORMATPIXELFORMATMASK) {
                case lwRASTERFORMAT888:
                    pRaster->m_iDepth = 24;
                    break;
                case lwRASTERFORMAT8888:
                    pRaster->m_iDepth = 32;
                    break;
                case 0:
                    pRaster->m_iDepth = 32;
                    // The bits are added, not assigned, so palette and mip requests in the same
                    // byte survive.
                    uRequested |= 0x05;
                    break;
                default:
                    _lwErrorRecord(E_LW_INVRASTERFORMAT);
                    return 0;
            }
            // For palettised textures the depth is the width of an index, not of a colour. PAL4
            // wins if both bits are set, the same order as in the image transfers.
            if (iFlags & lwRASTERFORMATPAL4) {
                pRaster->m_iDepth = 4;
            } else if (iFlags & lwRASTERFORMATPAL8) {
                pRaster->m_iDepth = 8;
            }
            pRaster->m_uFormat = uRequested;
            return 1;
        default:
            return 0;
    }
}

// Expects the width, height and depth that LwRasterCreate stored. It settles the format, checks
// the size, works out the stride and records the saved view. m_pPixels stays null, so a later lock
// on such a raster succeeds but answers a null pointer.
LwBool NullRasterCreate(void *pTarget, void *, LwInt32 iFlags) {
    auto *pRaster = static_cast<LwRaster *>(pTarget);
    if (!NullGetRasterFormat(pRaster, iFlags)) {
        return 0;
    }
    pRaster->m_pPixels = nullptr;
    // Sizes whose rows or levels would not fit the library's 32-bit sizes are refused.
    if (pRaster->m_iWidth < 0 || pRaster->m_iHeight < 0 ||
        int64_t(pRaster->m_iWidth) * int64_t(pRaster->m_iHeight) > 0x7FFFFFFF / 4) {  // both below 2^31: no overflow
        // The limit is 536870911 pixels, so that 4 bytes for each still fit a signed 32-bit size:
        // 16384 by 16384 passes, 32768 by 16384 is one pixel too many.
        _lwErrorRecord(E_LW_INVRASTERSIZE);
        return 0;
    }
    // An empty raster is marked as owning no memory. LwRasterSubRaster demands this mark of its
    // target, and NullRasterDestroy frees nothing for it.
    if (pRaster->m_iWidth == 0 || pRaster->m_iHeight == 0) {
        pRaster->m_uFlags = lwRASTERDONTALLOCATE;
        pRaster->m_iStride = 0;
    } else {
        switch (pRaster->m_uType) {
            case lwRASTERTYPENORMAL:
            case lwRASTERTYPECAMERA:
                pRaster->m_iStride = pRaster->m_iWidth * 4;
                break;
            case lwRASTERTYPEZBUFFER:
                pRaster->m_iStride = pRaster->m_iWidth * 2;
                break;
            case lwRASTERTYPETEXTURE: {
                if ((iFlags & lwRASTERFORMATMIPMAP) &&
                    (!IsPowerOfTwo(pRaster->m_iWidth) || !IsPowerOfTwo(pRaster->m_iHeight))) {
                    _lwErrorRecord(E_LW_DEVICEERROR, "Mipmapped rasters must be power of 2");
                }
                LwInt32 iBytes;
                switch (iFlags & lwRASTERFORMATPIXELFORMATMASK) {
                    case lwRASTERFORMAT888:
                        iBytes = 3;
                        break;
                    case lwRASTERFORMAT8888:
                        iBytes = 4;
                        break;
                    default:
                        _lwErrorRecord(E_LW_INVRASTERFORMAT);
                        return 0;
                }
                if (iFlags & (lwRASTERFORMATPAL4 | lwRASTERFORMATPAL8)) {
                    pRaster->m_iStride = pRaster->m_iWidth;  // one index byte per pixel, 4-bit too
                    pRaster->m_pPalette = nullptr;
                } else {
                    // Rows are packed without padding: 10 pixels of 888 make a stride of 30.
                    pRaster->m_iStride = pRaster->m_iWidth * iBytes;
                }
                break;
            }
            default:
                return 0;
        }
    }
    // The saved fields hold the whole raster. NullRasterLock changes only the live ones to show a
    // level, NullRasterUnlock copies these back, and the mip sizes are worked out from them.
    pRaster->m_pSavedPixels = pRaster->m_pPixels;
    pRaster->m_iSavedWidth = pRaster->m_iWidth;
    pRaster->m_iSavedHeight = pRaster->m_iHeight;
    pRaster->m_iSavedStride = pRaster->m_iStride;
    return 1;
}

LwBool NullRasterDestroy(void *, void *pSource, LwInt32) {
    auto *pRaster = static_cast<LwRaster *>(pSource);
    // A raster with this flag may be a sub-raster, whose pixels and palette belong to its root;
    // freeing them here would pull them from under the root.
    if (!(pRaster->m_uFlags & lwRASTERDONTALLOCATE)) {
        const LwMemoryFunctions *pMemory = _lwNullDeviceGetMemoryFunctions();
        // The saved pointer is the start of the block, while m_pPixels may point at a level inside
        // it.
        pMemory->m_fpFree(pRaster->m_pSavedPixels);
        if (Palettised(pRaster)) {
            pMemory->m_fpFree(pRaster->m_pPalette);
        }
    }
    return 1;
}

// Bytes taken by one level, with rows packed: a 64 by 32 raster in 8888 has 32 * 16 * 4 = 2048
// bytes at level 1. It works from the saved size, so the answer does not change while a level is
// locked. An unsupported format gives 0.
LwInt32 NullRasterGetMipLevelSize(const LwRaster *pRaster, LwInt32 iLevel) {
    LwInt32 iBytes;
    if (Palettised(pRaster)) {
        iBytes = 1;
    } else {
        switch (LwRasterGetFormat(pRaster) & lwRASTERFORMATPIXELFORMATMASK) {
            case lwRASTERFORMAT888:
                iBytes = 3;
                break;
            case lwRASTERFORMAT8888:
                iBytes = 4;
                break;
            default:
                _lwErrorRecord(E_LW_INVRASTERFORMAT);
                return 0;
        }
    }
    return LevelSize(pRaster->m_iSavedWidth, iLevel) * LevelSize(pRaster->m_iSavedHeight, iLevel) * iBytes;
}

// The longer side decides, since the shorter one stays at 1 once it gets there. A 64 by 16 raster
// has 7 levels, from 64 down to 1; an empty one has 0.
LwBool NullRasterGetMipLevels(void *pCount, void *pSource, LwInt32) {
    const auto *pRaster = static_cast<const LwRaster *>(pSource);
    LwInt32 iLargest = pRaster->m_iSavedWidth > pRaster->m_iSavedHeight ? pRaster->m_iSavedWidth
                                                                         : pRaster->m_iSavedHeight;
    *static_cast<LwInt32 *>(pCount) = iLargest > 0 ? _lwMsbBitOf(LwUInt32(iLargest)) : 0;
    return 1;
}

// Makes the raster's live fields describe one level until NullRasterUnlock. The level sits in bits
// 8 to 15 and the mode in the low byte, as LwRasterLock packs them. The level itself is not
// checked against the raster here; LwRasterLock does that.
LwBool NullRasterLock(void *pOut, void *pSource, LwInt32 iLevelAndMode) {
    auto *pRaster = static_cast<LwRaster *>(pSource);
    LwInt32 iLevel = (iLevelAndMode >> 8) & 0xFF;
    LwInt32 iMode = iLevelAndMode & 0xFF;
    if (pRaster->m_iSavedWidth > 0 && pRaster->m_iSavedHeight > 0) {
        LwInt32 iOffset = 0;
        // Levels lie one after another, so a level starts after the sum of those before it. For 64
        // by 64 in 8888, level 2 starts at 16384 + 4096 = 20480.
        for (LwInt32 i = 0; i < iLevel; ++i) {
            iOffset += NullRasterGetMipLevelSize(pRaster, i);
        }
        // Without pixel memory the answer stays null: no pointer into nothing.
        pRaster->m_pPixels = pRaster->m_pSavedPixels ? pRaster->m_pSavedPixels + iOffset : nullptr;
        pRaster->m_iWidth = LevelSize(pRaster->m_iSavedWidth, iLevel);
        pRaster->m_iHeight = LevelSize(pRaster->m_iSavedHeight, iLevel);
        // The shift follows the width, not the level. Width 64 down to 16 is bit 7 to bit 5, so a
        // stride of 256 becomes 64. Where the width has stopped at 1 the stride stops too: width 4
        // at level 4 gives 16 >> 2 = 4.
        pRaster->m_iStride = pRaster->m_iSavedStride >> (_lwMsbBitOf(LwUInt32(pRaster->m_iSavedWidth)) -
                                                         _lwMsbBitOf(LwUInt32(pRaster->m_iWidth)));
    }
    // The flags are set even when there are no pixels, so a caller that gets null must still look
    // at them and unlock.
    if (iMode & lwRASTERLOCKREAD) {
        pRaster->m_uPrivateFlags |= lwRASTERPIXELLOCKEDREAD;
    }
    if (iMode & lwRASTERLOCKWRITE) {
        pRaster->m_uPrivateFlags |= lwRASTERPIXELLOCKEDWRITE;
    }
    *static_cast<LwUInt8 **>(pOut) = pRaster->m_pPixels;
    return 1;
}

// Ends read and write locks together, as locks are flags and not counted, and shows the whole
// raster again.
LwBool NullRasterUnlock(void *, void *pSource, LwInt32) {
    auto *pRaster = static_cast<LwRaster *>(pSource);
    // Taken before the flags are cleared, since the mipmap step below needs to know whether this
    // lock could write.
    bool bWritten = (pRaster->m_uPrivateFlags & lwRASTERPIXELLOCKEDWRITE) != 0;
    pRaster->m_uPrivateFlags &= LwUInt8(~(lwRASTERPIXELLOCKEDREAD | lwRASTERPIXELLOCKEDWRITE));
    pRaster->m_pPixels = pRaster->m_pSavedPixels;
    pRaster->m_iWidth = pRaster->m_iSavedWidth;
    pRaster->m_iHeight = pRaster->m_iSavedHeight;
    pRaster->m_iStride = pRaster->m_iSavedStride;
    // Runs last, so that the generator meets an unlocked raster showing level 0.
    if (bWritten && (LwRasterGetFormat(pRaster) & lwRASTERFORMATAUTOMIPMAP)) {
        LwTextureRasterGenerateMipmaps(pRaster, nullptr);
    }
    return 1;
}

// Makes pSub a window onto its root's memory. LwRasterSubRaster must have set the size and offsets
// first, with the offsets already counted from the root.
LwBool NullRasterSubRaster(void *pTarget, void *pSource, LwInt32) {
    auto *pSub = static_cast<LwRaster *>(pTarget);
    const auto *pParent = static_cast<const LwRaster *>(pSource);
    // A raster from LwRasterCreate is its own parent and a sub-raster names its root, so one step
    // reaches the root from either.
    const LwRaster *pRoot = pParent->m_pParent;
    pSub->m_uFormat = pParent->m_uFormat;
    pSub->m_iStride = pParent->m_iStride;
    pSub->m_iDepth = pParent->m_iDepth;
    pSub->m_uType = pParent->m_uType;
    LwInt32 iBytes;
    switch (pSub->m_iDepth) {
        case 4:
        case 8:
            iBytes = 1;
            // The palette is shared with the root, so a change through one shows in the other.
            pSub->m_pPalette = pRoot->m_pPalette;
            break;
        case 24:
            iBytes = 3;
            break;
        case 32:
            iBytes = 4;
            break;
        // A depth buffer's 16 bits end up here, so it cannot have sub-rasters.
        default:
            _lwErrorRecord(E_LW_INVRASTERFORMAT);
            return 0;
    }
    // With a root stride of 30 and 3 bytes per pixel, offset (3, 2) starts at byte 60 + 9 = 69.
    pSub->m_pPixels = pRoot->m_pPixels ? pRoot->m_pPixels + pRoot->m_iStride * pSub->m_iOffsetY +
                                             pSub->m_iOffsetX * iBytes
                                       : nullptr;
    // Unlock restores these: the sub-raster's own view, not the empty record it was made as.
    pSub->m_pSavedPixels = pSub->m_pPixels;
    pSub->m_iSavedWidth = pSub->m_iWidth;
    pSub->m_iSavedHeight = pSub->m_iHeight;
    pSub->m_iSavedStride = pSub->m_iStride;
    return 1;
}

// Looks at the raster's type, not at whether its format has a palette. Lock and unlock share it,
// so they refuse the same rasters.
static bool PaletteLockable(const LwRaster *pRaster) {
    LwInt32 iType = pRaster->m_uType & lwRASTERTYPEMASK;
    return iType == lwRASTERTYPENORMAL || iType == lwRASTERTYPETEXTURE || iType == 5;
}

// Each lock sets the general flag and a write lock adds the second, so the general flag alone
// means reading. It succeeds even if there is no palette, and the answer is then null.
LwBool NullRasterLockPalette(void *pOut, void *pSource, LwInt32 iMode) {
    auto *pRaster = static_cast<LwRaster *>(pSource);
    if (!PaletteLockable(pRaster)) {
        _lwErrorRecord(E_LW_INVRASTERLOCKREQ);
        return 0;
    }
    pRaster->m_uPrivateFlags |= lwRASTERPALETTELOCKED;
    if (iMode & lwRASTERLOCKWRITE) {
        pRaster->m_uPrivateFlags |= lwRASTERPALETTELOCKEDWRITE;
    }
    *static_cast<LwUInt8 **>(pOut) = pRaster->m_pPalette;
    return 1;
}

LwBool NullRasterUnlockPalette(void *, void *pSource, LwInt32) {
    auto *pRaster = static_cast<LwRaster *>(pSource);
    if (!PaletteLockable(pRaster)) {
        _lwErrorRecord(E_LW_INVRASTERLOCKREQ);
        return 0;
    }
    pRaster->m_uPrivateFlags &= LwUInt8(~(lwRASTERPALETTELOCKED | lwRASTERPALETTELOCKEDWRITE));
    return 1;
}

// Only the pointer is stored; the raster it replaces is not released here.
LwBool NullTextureSetRaster(void *pTexture, void *pRaster, LwInt32) {
    // The raster is the texture's first field.
    *static_cast<LwRaster **>(pTexture) = static_cast<LwRaster *>(pRaster);
    return 1;
}

void _lwNullDeviceFillStandards(LwStandardFunc *pTable, LwInt32 iCount) {
    // The position in the table is the standard's number, so entries must not be moved:
    // NullRasterLock is found at 15 and NullRasterGetMipLevels at 28. Slots past the last
    // initialiser are null.
    static const LwStandardFunc s_aTable[lwSTANDARDNUMOFSTANDARD] = {
        NullNoStandard,          NullCameraBeginUpdate,   NullRGBToPixel,         NullPixelToRGB,
        NullRasterCreate,        NullRasterDestroy,       NullImageGetRaster,     NullRasterSetImage,
        NullTextureSetRaster,    NullImageFindRasterFormat, NullCameraEndUpdate,  NullRasterSetContext,
        NullRasterSubRaster,     NullRasterClearRect,     NullRasterClear,        NullRasterLock,
        NullRasterUnlock,        NullRasterRender,        NullRasterRenderScaled, NullRasterRenderFast,
        NullRasterShowRaster,    NullCameraClear,         NullHintRenderFront2Back, NullRasterLockPalette,
        NullRasterUnlockPalette, nullptr,                 nullptr,                nullptr,
        NullRasterGetMipLevels,
    };
    // Slot 0 and slots without a function here keep what the caller had put in pTable. Both bounds
    // are needed, as iCount may be smaller or larger than this table.
    for (LwInt32 i = 1; i < iCount && i < lwSTANDARDNUMOFSTANDARD; ++i) {
        if (s_aTable[i]) {
            pTable[i] = s_aTable[i];
        }
    }
}
