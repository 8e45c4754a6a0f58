// The null device's image exchange: the raster format for an image, and
// pixel transfers between images and whatever pixels a raster has (none of
// its own on this device, so a transfer into one of its rasters fails).

#include <cstring>
#include <initializer_list>

#include "SceneLib/driver/common/LwPalQuant.h"
#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/LwNullDevice.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"

namespace {

// Answers true at the first pixel whose alpha is not 255. Palette colours count only where a pixel
// uses them, so a translucent entry that no index reaches leaves the image opaque. An image
// without pixels, or an indexed one without a palette, counts as opaque.
bool AnyTranslucent(const LwImage *pImage) {
    if (!pImage->pixels) {
        return false;
    }
    for (LwInt32 y = 0; y < pImage->height; ++y) {
        const LwUInt8 *pRow = pImage->pixels + size_t(y) * size_t(pImage->stride);
        // Each index takes a whole byte, for 4-bit images too, so x steps by bytes. Depth 4 keeps
        // the low four bits: a byte of 0x2A reads entry 10.
        for (LwInt32 x = 0; x < pImage->width; ++x) {
            if (pImage->depth == 32) {
                if (pRow[x * 4 + 3] != 255) {
                    return true;
                }
            } else if (pImage->palette && pImage->palette[pImage->depth == 4 ? pRow[x] & 0xF : pRow[x]].alpha != 255) {
                return true;
            }
        }
    }
    return false;
}

LwInt32 RasterPixelFormat(const LwRaster *pRaster) {
    return LwRasterGetFormat(pRaster) & lwRASTERFORMATPIXELFORMATMASK;
}

// Palette entry or pixel bytes in the raster's form: 4 for 0x500, 3 for 0x600, else 0.
LwInt32 EntryBytes(const LwRaster *pRaster) {
    switch (RasterPixelFormat(pRaster)) {
        case lwRASTERFORMAT8888:
            return 4;
        case lwRASTERFORMAT888:
            return 3;
        default:
            return 0;
    }
}

// Writes the entries packed at iBytes steps. LwRGBA begins with red, green and blue, so copying 3
// bytes drops the alpha: entry 2 then goes to byte 6.
void CopyPaletteOut(LwUInt8 *pRasterPalette, const LwRGBA *pPalette, LwInt32 iEntries, LwInt32 iBytes) {
    for (LwInt32 i = 0; i < iEntries; ++i) {
        memcpy(pRasterPalette + i * iBytes, &pPalette[i], size_t(iBytes));
    }
}

}  // namespace

// Fills pTarget as a description only: size, depth, type, flags and format, with no pixel memory
// touched. NullGetRasterFormat checks the request first, then for textures the format is chosen
// again from the image's own depth and alpha.
LwBool NullImageFindRasterFormat(void *pTarget, void *pSource, LwInt32 iFlags) {
    auto *pRaster = static_cast<LwRaster *>(pTarget);
    const auto *pImage = static_cast<const LwImage *>(pSource);
    pRaster->m_iWidth = pImage->width;
    pRaster->m_iHeight = pImage->height;
    // Depth 0 asks NullGetRasterFormat for its default, so a depth left over in the record cannot
    // make it refuse.
    pRaster->m_iDepth = 0;
    if (!NullGetRasterFormat(pRaster, iFlags)) {
        return 0;
    }
    LwInt32 iType = iFlags & lwRASTERTYPEMASK;
    // For these types the format that NullGetRasterFormat chose stands, whatever the image holds.
    if (iType <= lwRASTERTYPECAMERA) {
        return 1;
    }
    if (iType != lwRASTERTYPETEXTURE) {
        return 0;
    }
    // Each side is rounded down to a power of two: for 100 the highest bit is number 7, so the
    // side becomes 1 << 6 = 64, while 64 stays 64. Sides of zero or less are kept, which avoids a
    // negative shift.
    if (iFlags & lwRASTERFORMATMIPMAP) {
        for (LwInt32 *pSize : {&pRaster->m_iWidth, &pRaster->m_iHeight}) {
            *pSize = *pSize > 0 ? 1 << (_lwMsbBitOf(LwUInt32(*pSize)) - 1) : *pSize;
        }
    }
    // The low digit is 5 when alpha must be kept and 6 when every used colour is opaque. The high
    // digit tells 4-bit from 8-bit indices, and is 0 for direct colour.
    LwUInt8 uFormat = 0;
    bool bTranslucent = AnyTranslucent(pImage);
    switch (pImage->depth) {
        case 4:
            uFormat = bTranslucent ? 0x45 : 0x46;
            break;
        case 8:
            uFormat = bTranslucent ? 0x25 : 0x26;
            break;
        case 32:
            uFormat = bTranslucent ? 0x05 : 0x06;
            break;
        default:
            break;
    }
    // Bits 0x90 of the requested format byte are carried over from the caller, the rest comes from
    // the image. An opaque 8-bit image asked for with 0x8000 set gives 0x26 | 0x80 = 0xA6.
    pRaster->m_uFormat = LwUInt8(uFormat | ((iFlags >> 8) & 0x90));
    return 1;
}

// Copies an image into the raster, converting by way of the palette or the quantiser where the two
// differ. Locks are taken only if the caller does not hold them, and only those taken here are
// released. An image smaller than the raster fills its top left corner and leaves the rest alone.
LwBool NullRasterSetImage(void *pTarget, void *pSource, LwInt32) {
    auto *pRaster = static_cast<LwRaster *>(pTarget);
    const auto *pImage = static_cast<const LwImage *>(pSource);
    bool bLocked = false;
    // If the caller already holds a write lock, m_pPixels, the size and the stride describe the
    // level it locked, so the image goes into that level. Otherwise level 0 is locked.
    if (!(pRaster->m_uPrivateFlags & lwRASTERPIXELLOCKEDWRITE)) {
        if (!LwRasterLock(pRaster, 0, lwRASTERLOCKWRITE)) {
            // NullRasterLock sets the lock flags even when it has no pixels to answer with. The
            // unlock takes them back, or the raster would stay marked as locked after this
            // failure.
            if (pRaster->m_uPrivateFlags & lwRASTERPIXELLOCKEDWRITE) {
                LwRasterUnlock(pRaster);
            }
            return 0;
        }
        bLocked = true;
    }
    LwBool bDone = 1;
    LwUInt8 *pDstRow = pRaster->m_pPixels;
    if (!pDstRow || !pImage->pixels) {
        bDone = 0;
    } else if (pImage->width > pRaster->m_iWidth || pImage->height > pRaster->m_iHeight) {
        // The image's rows are written whole: a larger image would run past the raster's pixels.
        bDone = 0;
    } else if (LwRasterGetFormat(pRaster) & (lwRASTERFORMATPAL4 | lwRASTERFORMATPAL8)) {
        bool bPaletteLocked = false;
        if (!(pRaster->m_uPrivateFlags & lwRASTERPALETTELOCKEDWRITE)) {
            bPaletteLocked = LwRasterLockPalette(pRaster, lwRASTERLOCKWRITE) != nullptr;
            bDone = bPaletteLocked;
        }
        // PAL4 gives 1 << 4 = 16 entries, otherwise there are 256.
        LwInt32 iDepth = LwRasterGetFormat(pRaster) & lwRASTERFORMATPAL4 ? 4 : 8;
        LwInt32 iEntries = 1 << iDepth;
        LwInt32 iBytes = EntryBytes(pRaster);
        if (bDone && iBytes == 0) {
            _lwErrorRecord(E_LW_INVRASTERFORMAT);
            bDone = 0;
        }
        // Indices of another depth, or direct colours, do not fit the raster's palette, so a new
        // palette is made from the image and its pixels are matched to it.
        if (bDone && pImage->depth != iDepth) {
            LwPalQuant *pQuant = static_cast<LwPalQuant *>(LwMalloc(sizeof(LwPalQuant), 0x10411));
            LwRGBA aPalette[256];
            bDone = pQuant && LwPalQuantInit(pQuant);
            if (bDone) {
                // The steps depend on each other: the image's colours are gathered, the palette is
                // resolved from them, then pixels are matched to it. The first failure stops the
                // chain, and the raster's palette is written only after all three succeed.
                bDone = LwPalQuantAddImage(pQuant, pImage, 1.0f) && LwPalQuantResolvePalette(aPalette, iEntries, pQuant) &&
                        LwPalQuantMatchImage(pDstRow, pRaster->m_iStride, 8, 0, pQuant, pImage);
                if (bDone) {
                    CopyPaletteOut(pRaster->m_pPalette, aPalette, iEntries, iBytes);
                }
                // Reached only after LwPalQuantInit succeeded.
                LwPalQuantTerm(pQuant);
            }
            LwFree(pQuant);
        } else if (bDone) {
            // With equal depths the indices keep their meaning, so palette and rows are copied as
            // they are.
            if (!pImage->palette || !pRaster->m_pPalette) {
                bDone = 0;
            } else {
                CopyPaletteOut(pRaster->m_pPalette, pImage->palette, iEntries, iBytes);
                // Rows are copied one at a time because the strides may differ: with 12 in the
                // image and 16 in the raster, row 2 goes from byte 24 to byte 32.
                for (LwInt32 y = 0; y < pImage->height; ++y) {
                    memcpy(pDstRow + size_t(y) * size_t(pRaster->m_iStride),
                           pImage->pixels + size_t(y) * size_t(pImage->stride), size_t(pImage->width));
                }
            }
        }
        if (bPaletteLocked) {
            LwRasterUnlockPalette(pRaster);
        }
    } else {
        LwInt32 iBytes = EntryBytes(pRaster);
        if (pImage->depth != 4 && pImage->depth != 8 && pImage->depth != 32) {
            _lwErrorRecord(E_LW_INVIMAGEDEPTH);
            bDone = 0;
        } else if (iBytes == 0) {
            _lwErrorRecord(E_LW_INVRASTERFORMAT);
            // An indexed image has no colours without its palette, so it cannot fill a
            // direct-colour raster.
            bDone = 0;
        } else if (pImage->depth != 32 && !pImage->palette) {
            bDone = 0;
        } else {
            for (LwInt32 y = 0; y < pImage->height; ++y) {
                const LwUInt8 *pSrc = pImage->pixels + size_t(y) * size_t(pImage->stride);
                LwUInt8 *pDst = pDstRow + size_t(y) * size_t(pRaster->m_iStride);
                for (LwInt32 x = 0; x < pImage->width; ++x) {
                    // Both sources lead to a red byte followed by green, blue and alpha, so one
                    // copy serves both. With iBytes 3 it stops before the alpha.
                    const LwUInt8 *pColour =
                        pImage->depth == 32 ? pSrc + x * 4
                                            : &pImage->palette[pImage->depth == 4 ? pSrc[x] & 0xF : pSrc[x]].red;
                    memcpy(pDst + x * iBytes, pColour, size_t(iBytes));
                }
            }
        }
    }
    // The pixel lock goes last, since NullRasterUnlock may build mip levels from what was written.
    if (bLocked) {
        LwRasterUnlock(pRaster);
    }
    return bDone;
}

// The reverse of NullRasterSetImage: the raster's pixels are copied out as 32-bit colours or as
// indices with their palette. The image must already have pixels and be at least as large as the
// raster; anything beyond the raster's size is left as it was.
LwBool NullImageGetRaster(void *pTarget, void *pSource, LwInt32) {
    auto *pImage = static_cast<LwImage *>(pTarget);
    auto *pRaster = static_cast<LwRaster *>(pSource);
    if (!pImage->pixels) {
        _lwErrorRecord(E_LW_INVIMAGEFORMAT);
        return 0;
    }
    if (pImage->width < pRaster->m_iWidth || pImage->height < pRaster->m_iHeight) {
        return 0;
    }
    bool bLocked = false, bPaletteLocked = false;
    if (!(pRaster->m_uPrivateFlags & lwRASTERPIXELLOCKEDREAD)) {
        if (!LwRasterLock(pRaster, 0, lwRASTERLOCKREAD)) {
            if (pRaster->m_uPrivateFlags & lwRASTERPIXELLOCKEDREAD) {
                LwRasterUnlock(pRaster);
            }
            return 0;
        }
        bLocked = true;
    }
    // The mask keeps the bits the cases below name and drops the others, so these do not stop a
    // case from matching.
    LwInt32 iFormat = LwRasterGetFormat(pRaster) & 0x6F00;
    bool bPalettised = (iFormat & (lwRASTERFORMATPAL4 | lwRASTERFORMATPAL8)) != 0;
    if (bPalettised && !(pRaster->m_uPrivateFlags & lwRASTERPALETTELOCKED)) {
        bPaletteLocked = LwRasterLockPalette(pRaster, lwRASTERLOCKREAD) != nullptr;
    }
    LwBool bDone = 1;
    const LwInt32 iEntryBytes = EntryBytes(pRaster);
    const LwInt32 iEntries = iFormat & lwRASTERFORMATPAL4 ? 16 : 256;
    // Read after the palette lock. A raster without a palette gives null here, which the
    // palettised case refuses.
    const LwUInt8 *pRasterPalette = pRaster->m_pPalette;
    switch (iFormat) {
        case lwRASTERFORMAT8888:
        case lwRASTERFORMAT888:
            if (pImage->depth != 32) {
                _lwErrorRecord(E_LW_INVIMAGEDEPTH);
                bDone = 0;
                break;
            }
            for (LwInt32 y = 0; y < pRaster->m_iHeight; ++y) {
                const LwUInt8 *pSrc = pRaster->m_pPixels + size_t(y) * size_t(pRaster->m_iStride);
                LwUInt8 *pDst = pImage->pixels + size_t(y) * size_t(pImage->stride);
                for (LwInt32 x = 0; x < pRaster->m_iWidth; ++x) {
                    // Source and target steps differ for 888: pixel 5 is read at byte 15 and
                    // written at byte 20, and its missing alpha is filled with 255.
                    memcpy(pDst + x * 4, pSrc + x * iEntryBytes, size_t(iEntryBytes));
                    if (iEntryBytes == 3) {
                        pDst[x * 4 + 3] = 255;
                    }
                }
            }
            break;
        case lwRASTERFORMATPAL8 | lwRASTERFORMAT8888:
        case lwRASTERFORMATPAL4 | lwRASTERFORMAT8888:
        case lwRASTERFORMATPAL8 | lwRASTERFORMAT888:
        case lwRASTERFORMATPAL4 | lwRASTERFORMAT888: {
            // Alpha starts at 255, so 3-byte entries come out opaque. The modulo keeps the read
            // inside the palette: index 18 with 16 entries reads entry 2.
            auto Entry = [&](LwInt32 iIndex) {
                LwRGBA c = {0, 0, 0, 255};
                memcpy(&c, pRasterPalette + (iIndex % iEntries) * iEntryBytes, size_t(iEntryBytes));
                return c;
            };
            // Indices can be kept if the image has room for them: an 8-bit image takes either
            // palette size, a 4-bit one only PAL4. A 32-bit image gets colours instead.
            bool bIndices = pImage->depth == 8 || (pImage->depth == 4 && (iFormat & lwRASTERFORMATPAL4));
            if (!pRasterPalette || (pImage->depth != 32 && !bIndices) || (bIndices && !pImage->palette)) {
                if (pImage->depth != 32 && !bIndices) {
                    _lwErrorRecord(E_LW_INVIMAGEDEPTH);
                }
                bDone = 0;
                break;
            }
            if (bIndices) {
                // The smaller palette sets the limit, so an 8-bit image filled from a PAL4 raster
                // gets 16 entries and keeps its other 240.
                for (LwInt32 i = 0; i < (pImage->depth == 4 ? 16 : 256) && i < iEntries; ++i) {
                    pImage->palette[i] = Entry(i);
                }
            }
            for (LwInt32 y = 0; y < pRaster->m_iHeight; ++y) {
                const LwUInt8 *pSrc = pRaster->m_pPixels + size_t(y) * size_t(pRaster->m_iStride);
                LwUInt8 *pDst = pImage->pixels + size_t(y) * size_t(pImage->stride);
                for (LwInt32 x = 0; x < pRaster->m_iWidth; ++x) {
                    if (bIndices) {
                        pDst[x] = pSrc[x];
                    } else {
                        LwRGBA c = Entry(pSrc[x]);
                        memcpy(pDst + x * 4, &c, 4);
                    }
                }
            }
            break;
        }
        default:
            _lwErrorRecord(E_LW_INVRASTERFORMAT);
            bDone = 0;
            break;
    }
    if (bPaletteLocked) {
        LwRasterUnlockPalette(pRaster);
    }
    if (bLocked) {
        LwRasterUnlock(pRaster);
    }
    return bDone;
}
