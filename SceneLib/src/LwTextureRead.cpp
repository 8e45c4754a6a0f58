// The default texture reader and mip-level generator: images found on the
// search path under a registered extension, sized by the device, palettised
// for palette rasters, gamma-corrected and handed to the raster level by
// level. Everything made on a failed path is released before returning.

#include <cstring>

#include "SceneLib/driver/common/LwPalQuant.h"
#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTextureModule.h"

namespace {

// Turns a name and optional mask name into a texture, and fills a raster's mip levels from a
// single image. Both routes collect up to 16 level images in an array, give them one palette if
// the raster is palettised, and set each on the raster while that level is locked. The reader
// loads each level from its own file, named by the naming hook, whereas the generator resamples
// each level from the one before. Images are owned by the array until destroyed, except one the
// caller passed in.
constexpr LwInt32 lwTEXTUREPATHBUFFER = 256;
// Size of the level arrays; LevelCount must keep larger counts away from them.
constexpr LwInt32 lwMAXMIPLEVELS = 16;

// A null name becomes an empty string, which the callers treat as no name given.
void CopyName(LwChar (&aBuffer)[lwTEXTUREPATHBUFFER], const LwChar *pName) {
    size_t uLength = pName ? strlen(pName) : 0;
    // A name of 256 characters or more is cut to 255, leaving the last byte for the terminator.
    if (uLength >= lwTEXTUREPATHBUFFER) {
        _lwErrorRecord(E_LW_STRING_TRUNCATION, pName, lwTEXTUREPATHBUFFER, lwTEXTUREPATHBUFFER - 1,
                       int(pName[lwTEXTUREPATHBUFFER - 1]));
        uLength = lwTEXTUREPATHBUFFER - 1;
    }
    // With a null name there is nothing to pass to memcpy, so the copy is skipped.
    if (uLength) {
        memcpy(aBuffer, pName, uLength);
    }
    aBuffer[uLength] = '\0';
}

// Appends the registered extension under which the file exists, when one does and it fits.
void AppendExtension(LwChar (&aBuffer)[lwTEXTUREPATHBUFFER]) {
    if (const LwChar *pExtension = LwImageFindFileType(aBuffer)) {
        size_t uLength = strlen(aBuffer);
        // The strict comparison leaves room for the terminator: 251 characters plus ".bmp" make
        // 255 and fit, 252 make 256 and do not. The name then stays as it was.
        if (uLength + strlen(pExtension) < lwTEXTUREPATHBUFFER) {
            strcpy(aBuffer + uLength, pExtension);
        }
    }
}

// Sets or clears the bit, so the raster describes the image set last and not an earlier one.
void CopyGammaBit(LwRaster *pRaster, const LwImage *pImage) {
    if (pImage->flags & lwIMAGEGAMMACORRECTED) {
        pRaster->m_uPrivateFlags |= lwRASTERGAMMACORRECTED;
    } else {
        pRaster->m_uPrivateFlags &= LwUInt8(~lwRASTERGAMMACORRECTED);
    }
}

// Gives either an image with pixels or null, so callers never have a half-made one to clean up.
LwImage *NewImage(LwInt32 iWidth, LwInt32 iHeight, LwInt32 iDepth) {
    LwImage *pImage = LwImageCreate(iWidth, iHeight, iDepth);
    if (pImage && !LwImageAllocatePixels(pImage)) {
        LwImageDestroy(pImage);
        return nullptr;
    }
    return pImage;
}

// Owns a quantiser for the length of a scope, so that the early returns of its users release it.
// Users must test m_bInit first, which covers both a failed allocation and a failed
// initialisation.
struct Quantizer {
    LwPalQuant *m_pQuant = static_cast<LwPalQuant *>(LwMalloc(sizeof(LwPalQuant), 0x10411));
    // Members are initialised in order of declaration, so m_pQuant has to stay above this one.
    bool m_bInit = m_pQuant && LwPalQuantInit(m_pQuant);
    ~Quantizer() {
        if (m_bInit) {
            LwPalQuantTerm(m_pQuant);
        }
        LwFree(m_pQuant);
    }
};

// The image replaced by one of the given depth matched to its own quantised palette.
bool PalettizeImage(LwImage **ppImage, LwInt32 iDepth) {
    // On failure *ppImage is left as it was and still belongs to the caller.
    Quantizer quant;
    LwImage *pOld = *ppImage;
    LwRGBA aPalette[256];
    if (!quant.m_bInit || !LwPalQuantAddImage(quant.m_pQuant, pOld, 1.0f) ||
        !LwPalQuantResolvePalette(aPalette, 1 << iDepth, quant.m_pQuant)) {
        return false;
    }
    LwImage *pNew = NewImage(pOld->width, pOld->height, iDepth);
    if (!pNew) {
        return false;
    }
    // Matching reads the old pixels, so the old image may be destroyed only afterwards.
    LwPalQuantMatchImage(pNew->pixels, pNew->stride, iDepth, 0, quant.m_pQuant, pOld);
    memcpy(pNew->palette, aPalette, sizeof(LwRGBA) << iDepth);
    // The new pixels are taken from the old image's colours, so they carry the same gamma state.
    pNew->flags |= pOld->flags & lwIMAGEGAMMACORRECTED;
    LwImageDestroy(pOld);
    *ppImage = pNew;
    return true;
}

// One palette for every level, written to pPalette; levels are replaced by
// images of the depth sharing it (the kept image is never destroyed).
bool PalettizeMipmaps(LwRGBA *pPalette, const LwImage *pKeep, LwImage **apImages, LwInt32 iCount, LwInt32 iDepth) {
    const LwImage *pFirst = apImages[0];
    bool bShared = pFirst->palette != nullptr && (pFirst->depth == 4 || pFirst->depth == 8);
    for (LwInt32 i = 1; bShared && i < iCount; ++i) {
        bShared = apImages[i]->palette &&
                  memcmp(apImages[i]->palette, pFirst->palette, sizeof(LwRGBA) << iDepth) == 0;
    }
    // When the levels already share one palette of the right depth, it is copied out and the
    // images stay as they are, with no loss from quantising again.
    if (bShared && pFirst->depth == iDepth) {
        memcpy(pPalette, pFirst->palette, sizeof(LwRGBA) << pFirst->depth);
        return true;
    }
    Quantizer quant;
    if (!quant.m_bInit) {
        return false;
    }
    // All levels are added before the palette is resolved, so its colours are chosen for the whole
    // chain and not only for level 0.
    for (LwInt32 i = 0; i < iCount; ++i) {
        if (!LwPalQuantAddImage(quant.m_pQuant, apImages[i], 1.0f)) {
            return false;
        }
    }
    if (!LwPalQuantResolvePalette(pPalette, 1 << iDepth, quant.m_pQuant)) {
        return false;
    }
    for (LwInt32 i = 0; i < iCount; ++i) {
        LwImage *pOld = apImages[i];
        LwImage *pNew = NewImage(pOld->width, pOld->height, iDepth);
        if (!pNew) {
            return false;
        }
        LwPalQuantMatchImage(pNew->pixels, pNew->stride, iDepth, 0, quant.m_pQuant, pOld);
        // The images now point into the caller's array, which must therefore outlive them.
        pNew->palette = pPalette;  // shared, not owned
        pNew->flags |= pOld->flags & lwIMAGEGAMMACORRECTED;
        if (pOld != pKeep) {
            LwImageDestroy(pOld);
        }
        // Each slot is updated as soon as its old image is gone. If a later level fails, the array
        // still lists exactly the images the caller has to destroy.
        apImages[i] = pNew;
    }
    return true;
}

// Empty slots are skipped, so the full array can be passed however many levels were made. Clearing
// the slots prevents a second destroy.
void DestroyImages(LwImage **apImages, LwInt32 iCount, const LwImage *pKeep) {
    for (LwInt32 i = 0; i < iCount; ++i) {
        if (apImages[i] && apImages[i] != pKeep) {
            LwImageDestroy(apImages[i]);
        }
        apImages[i] = nullptr;
    }
}

// 0 means the raster has no palette, so callers can use the result directly as a condition.
LwInt32 PaletteDepth(const LwRaster *pRaster) {
    LwInt32 iFormat = LwRasterGetFormat(pRaster);
    return iFormat & lwRASTERFORMATPAL4 ? 4 : iFormat & lwRASTERFORMATPAL8 ? 8 : 0;
}

// The number of levels the raster's images need, refused beyond the 16 held.
LwInt32 LevelCount(LwRaster *pRaster) {
    // The 0 returned for too many levels makes both callers fail before they index their 16-entry
    // arrays.
    LwInt32 iLevels = LwRasterGetNumLevels(pRaster);
    if (iLevels > lwMAXMIPLEVELS) {
        _lwErrorRecord(E_LW_INVRASTERMIPLEVEL);
        return 0;
    }
    return iLevels;
}

}  // namespace

// Reads the image (with its mask), lets the device choose the size when none
// is given, and resamples it to the size wanted, palettised back to its depth.
static LwImage *TextureImageReadAndSize(const LwChar *pName, const LwChar *pMaskName, LwInt32 iRasterFormat,
                                        LwInt32 *piWidth, LwInt32 *piHeight, LwInt32 *piDepth, LwInt32 *piFormat) {
    LwChar aName[lwTEXTUREPATHBUFFER], aMask[lwTEXTUREPATHBUFFER];
    CopyName(aName, pName);
    AppendExtension(aName);
    CopyName(aMask, pMaskName);
    // An empty mask name stays empty and is passed on as null, meaning that no mask is wanted.
    if (aMask[0]) {
        AppendExtension(aMask);
    }
    LwImage *pImage = LwImageReadMaskedImage(aName, aMask[0] ? aMask : nullptr);
    if (!pImage) {
        return nullptr;
    }
    // Level 0 arrives with zero sizes and gets size, depth and format from the device. Later
    // levels bring the size of their raster level and skip this.
    if (*piWidth == 0 || *piHeight == 0) {
        if (!LwImageFindRasterFormat(pImage, iRasterFormat, piWidth, piHeight, piDepth, piFormat)) {
            LwImageDestroy(pImage);
            _lwErrorRecord(E_LW_INVIMAGEFORMAT);
            return nullptr;
        }
    }
    if (pImage->width == *piWidth && pImage->height == *piHeight) {
        return pImage;
    }
    LwInt32 iSourceDepth = pImage->depth;
    LwImage *pSource32 = pImage;
    // Palette indices are not colours and cannot be blended, so resampling is done on a 32-bit
    // copy. A 32-bit source is used directly.
    if (iSourceDepth != 32) {
        pSource32 = NewImage(pImage->width, pImage->height, 32);
        if (!pSource32 || !LwImageCopy(pSource32, pImage)) {
            if (pSource32) {
                LwImageDestroy(pSource32);
            }
            LwImageDestroy(pImage);
            return nullptr;
        }
    }
    LwImage *pResult = NewImage(*piWidth, *piHeight, 32);
    // A failed allocation does not return here, so the source images below are still released
    // before null is returned.
    if (pResult) {
        LwImageResample(pResult, pSource32);
    }
    // Both pointers may name the same image, which must be destroyed only once.
    if (pSource32 != pImage) {
        LwImageDestroy(pSource32);
    }
    LwImageDestroy(pImage);
    // Sources of depth 4 or 8 are brought back to that depth; other depths stay at 32 bits after a
    // resample.
    if (pResult && (iSourceDepth == 4 || iSourceDepth == 8) && !PalettizeImage(&pResult, iSourceDepth)) {
        LwImageDestroy(pResult);
        return nullptr;
    }
    return pResult;
}

LwTexture *TextureDefaultRead(const LwChar *pName, const LwChar *pMaskName) {
    LwTextureGlobals *pGlobals = _lwTextureGlobals();
    LwChar aName[lwTEXTUREPATHBUFFER], aMask[lwTEXTUREPATHBUFFER];
    CopyName(aName, pName);
    CopyName(aMask, pMaskName);
    LwInt32 iRequested = lwRASTERTYPETEXTURE;
    // The automatic flag counts only together with mipmapping; on its own it requests nothing.
    if (pGlobals->mipmapping) {
        iRequested |= lwRASTERFORMATMIPMAP | (pGlobals->autoMipmapping ? lwRASTERFORMATAUTOMIPMAP : 0);
    }
    if (pGlobals->mipmapNamingHook) {
        pGlobals->mipmapNamingHook(aName, aMask, 0, iRequested);
    }
    // Zero sizes ask TextureImageReadAndSize to let the device choose.
    LwInt32 iWidth = 0, iHeight = 0, iDepth = 0, iFormat = 0;
    LwImage *pImage = TextureImageReadAndSize(aName, aMask, iRequested, &iWidth, &iHeight, &iDepth, &iFormat);
    if (!pImage) {
        return nullptr;
    }
    LwRaster *pRaster = LwRasterCreate(iWidth, iHeight, iDepth, iFormat);
    if (!pRaster) {
        LwImageDestroy(pImage);
        return nullptr;
    }
    // Declared at function level because palettised images point into it until they are destroyed.
    LwRGBA aPalette[256];
    // Only level 0 is set when mipmaps were not requested or when the device chose a format
    // without them.
    if (!(iRequested & lwRASTERFORMATMIPMAP) || !(iFormat & lwRASTERFORMATMIPMAP)) {
        LwInt32 iPaletteDepth = PaletteDepth(pRaster);
        if (!(iRequested & lwRASTERFORMATMIPMAP) && iPaletteDepth &&
            !PalettizeMipmaps(aPalette, nullptr, &pImage, 1, iPaletteDepth)) {
            LwImageDestroy(pImage);
            LwRasterDestroy(pRaster);
            return nullptr;
        }
        LwImageGammaCorrect(pImage);
        _lwStandardCall(lwSTANDARDRASTERSETIMAGE, pRaster, pImage, 0);
        CopyGammaBit(pRaster, pImage);
        LwImageDestroy(pImage);
    } else if (iFormat & lwRASTERFORMATAUTOMIPMAP) {
        _lwStandardCall(lwSTANDARDRASTERSETIMAGE, pRaster, pImage, 0);  // the device makes the other levels
        CopyGammaBit(pRaster, pImage);
        LwImageDestroy(pImage);
    } else {
        // The remaining slots start as null, which lets DestroyImages run after a failure at any
        // level.
        LwImage *apImages[lwMAXMIPLEVELS] = {pImage};
        LwInt32 iLevels = LevelCount(pRaster);
        bool bDone = iLevels > 0;
        for (LwInt32 l = 1; bDone && l < iLevels; ++l) {
            // The hook appends in place, so each level starts again from the original names.
            // Otherwise "wallm1" would become "wallm1m2" at level 2.
            CopyName(aName, pName);
            CopyName(aMask, pMaskName);
            if (pGlobals->mipmapNamingHook) {
                pGlobals->mipmapNamingHook(aName, aMask, LwUInt8(l), iRequested);
            }
            // The lock serves only to make the raster report this level's dimensions, which are
            // read before it is released. The file's image is then resampled to that size if it
            // differs.
            LwRasterLock(pRaster, LwUInt8(l), lwRASTERLOCKWRITE | lwRASTERLOCKNOFETCH);
            LwInt32 iLevelWidth = LwRasterGetWidth(pRaster), iLevelHeight = LwRasterGetHeight(pRaster);
            LwInt32 iLevelDepth = LwRasterGetDepth(pRaster), iLevelFormat = LwRasterGetFormat(pRaster);
            LwRasterUnlock(pRaster);
            apImages[l] = TextureImageReadAndSize(aName, aMask, iRequested, &iLevelWidth, &iLevelHeight,
                                                  &iLevelDepth, &iLevelFormat);
            // One missing level file fails the whole read; the images gathered so far are
            // destroyed below.
            bDone = apImages[l] != nullptr;
        }
        if (bDone) {
            if (LwInt32 iPaletteDepth = PaletteDepth(pRaster)) {
                bDone = PalettizeMipmaps(aPalette, nullptr, apImages, iLevels, iPaletteDepth);
                bDone = bDone && LwImageGammaCorrect(apImages[0]);
            } else {
                for (LwInt32 l = 0; l < iLevels; ++l) {
                    LwImageGammaCorrect(apImages[l]);
                }
            }
        }
        for (LwInt32 l = 0; bDone && l < iLevels; ++l) {
            LwRasterLock(pRaster, LwUInt8(l), lwRASTERLOCKWRITE | lwRASTERLOCKNOFETCH);
            bDone = _lwStandardCall(lwSTANDARDRASTERSETIMAGE, pRaster, apImages[l], 0);
            if (bDone) {
                CopyGammaBit(pRaster, apImages[l]);
            }
            // Unlocked whether or not the device accepted the image, so the raster is never left
            // locked.
            LwRasterUnlock(pRaster);
            LwImageDestroy(apImages[l]);
            // The image is already freed, and the cleared slot keeps DestroyImages from freeing it
            // again.
            apImages[l] = nullptr;
        }
        DestroyImages(apImages, lwMAXMIPLEVELS, nullptr);
        if (!bDone) {
            LwRasterDestroy(pRaster);
            return nullptr;
        }
    }
    LwTexture *pTexture = LwTextureCreate(pRaster);
    // The texture owns the raster only once it exists, so until then the raster is released here.
    if (!pTexture) {
        LwRasterDestroy(pRaster);
        return nullptr;
    }
    // The caller's name is stored, without level suffix or extension, so that a later lookup by
    // the same name matches. The setter needs a string, hence "" for a missing mask name.
    LwTextureSetName(pTexture, pName);
    LwTextureSetMaskName(pTexture, pMaskName ? pMaskName : "");
    return pTexture;
}

LwRaster *TextureRasterDefaultBuildMipmaps(LwRaster *pRaster, LwImage *pImage) {
    LwImage *pLevel0 = pImage;
    // Without an image, level 0 is read back from the raster at 32 bits, along with its gamma
    // state.
    if (!pImage) {
        pLevel0 = NewImage(pRaster->m_iWidth, pRaster->m_iHeight, 32);
        if (!pLevel0) {
            return nullptr;
        }
        if (!_lwStandardCall(lwSTANDARDIMAGEGETRASTER, pLevel0, pRaster, 0)) {
            LwImageDestroy(pLevel0);
            return nullptr;
        }
        if (pRaster->m_uPrivateFlags & lwRASTERGAMMACORRECTED) {
            pLevel0->flags |= lwIMAGEGAMMACORRECTED;
        }
    } else if (pImage->depth != 32) {
        // An image of another depth is converted into a copy, leaving the caller's image as it
        // was.
        pLevel0 = NewImage(pImage->width, pImage->height, 32);
        if (!pLevel0 || !LwImageCopy(pLevel0, pImage)) {
            if (pLevel0) {
                LwImageDestroy(pLevel0);
            }
            return nullptr;
        }
    }
    // The bit is taken off while the levels are set one by one and is put back at the end on
    // success and failure alike. No return may be added in between. m_uFormat holds the format
    // flags shifted down by 8, hence the shift.
    const LwUInt8 uAutoBit = pRaster->m_uFormat & (lwRASTERFORMATAUTOMIPMAP >> 8);
    pRaster->m_uFormat &= LwUInt8(~(lwRASTERFORMATAUTOMIPMAP >> 8));
    LwImage *apImages[lwMAXMIPLEVELS] = {pLevel0};
    LwInt32 iLevels = LevelCount(pRaster);
    bool bDone = iLevels > 0;
    for (LwInt32 l = 1; bDone && l < iLevels; ++l) {
        LwRasterLock(pRaster, LwUInt8(l), lwRASTERLOCKREAD);
        // Each level shrinks the previous one, so a failure ends the chain. The lock is needed
        // only for the level's width and height.
        apImages[l] = LwImageCreateResample(apImages[l - 1], LwRasterGetWidth(pRaster), LwRasterGetHeight(pRaster));
        LwRasterUnlock(pRaster);
        bDone = apImages[l] != nullptr;
    }
    LwRGBA aPalette[256];
    if (bDone) {
        if (LwInt32 iPaletteDepth = PaletteDepth(pRaster)) {
            // Passing pImage as the kept image stops the palette step from destroying what the
            // caller owns. If it is null, the level 0 made here is destroyed when replaced.
            bDone = PalettizeMipmaps(aPalette, pImage, apImages, iLevels, iPaletteDepth) &&
                    LwImageGammaCorrect(apImages[0]);
        } else {
            for (LwInt32 l = 0; l < iLevels; ++l) {
                LwImageGammaCorrect(apImages[l]);
            }
        }
    }
    for (LwInt32 l = 0; bDone && l < iLevels; ++l) {
        LwRasterLock(pRaster, LwUInt8(l), lwRASTERLOCKWRITE | lwRASTERLOCKNOFETCH);
        if (_lwStandardCall(lwSTANDARDRASTERSETIMAGE, pRaster, apImages[l], 0)) {
            CopyGammaBit(pRaster, apImages[l]);
        }
        LwRasterUnlock(pRaster);
    }
    // Frees the levels made here, including a converted level 0, but spares the caller's image.
    DestroyImages(apImages, lwMAXMIPLEVELS, pImage);
    pRaster->m_uFormat |= uAutoBit;
    return bDone ? pRaster : nullptr;
}
