// The bumped texture of a bump map: the base texture's colours with the
// bump map's mask as alpha, named after both textures so that materials
// sharing base and bump share it through the current dictionary.
//
// On the null device rasters hold no pixels: filling an image from such a
// raster, and the final transfer into the new raster, fail. The texture is
// still made (its raster simply has no pixels), the failed fills leave their
// images zeroed, and none of it becomes an error of the caller's.
#include <cstring>

#include "SceneLib/plugin/matfx/LpMatFX.h"
#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/src/plcore/LwError.h"

namespace {

constexpr LwUInt32 kBumpMipmapBit = 0x8000;

const LwChar *BumpTextureName(const LwTexture *pTexture) {
    return LwTextureGetName(const_cast<LwTexture *>(pTexture));
}

// A zeroed 32-bit image of the raster's size, filled from the raster when it can be.
LwImage *BumpImageFromRaster(LwRaster *pRaster) {
    LwImage *pImage = LwImageCreate(LwRasterGetWidth(pRaster), LwRasterGetHeight(pRaster), 32);
    if (!pImage) {
        return nullptr;
    }
    if (!LwImageAllocatePixels(pImage)) {
        LwImageDestroy(pImage);
        return nullptr;
    }
    std::memset(LwImageGetPixels(pImage), 0, size_t(LwImageGetStride(pImage)) * size_t(LwImageGetHeight(pImage)));
    LwImageSetFromRaster(pImage, pRaster);
    return pImage;
}

LwImage *BumpWhiteImage(LwInt32 iWidth, LwInt32 iHeight) {
    LwImage *pImage = LwImageCreate(iWidth, iHeight, 32);
    if (!pImage) {
        return nullptr;
    }
    if (!LwImageAllocatePixels(pImage)) {
        LwImageDestroy(pImage);
        return nullptr;
    }
    std::memset(LwImageGetPixels(pImage), 0xFF, size_t(LwImageGetStride(pImage)) * size_t(iHeight));
    return pImage;
}

}  // namespace

void GenBumpedTextureName(LwChar *pOut, const LwTexture *pBase, const LwTexture *pBump) {
    const LwChar *pFirst = BumpTextureName(pBase ? pBase : pBump);
    const LwChar *pSecond = BumpTextureName(pBump);
    LwInt32 n = 0;
    while (*pFirst || *pSecond) {
        if (*pFirst) {
            pOut[n++] = *pFirst++;
        }
        if (*pSecond) {
            pOut[n++] = *pSecond++;
        }
        if (n >= 30) {
            break;
        }
    }
    pOut[n] = 0;
}

LwTexture *_lpMatFXTextureMaskCreate(LwTexture *pBase, LwTexture *pBump) {
    LwRaster *pBumpRaster = LwTextureGetRaster(pBump);
    LwRaster *pBaseRaster = pBase ? LwTextureGetRaster(pBase) : nullptr;
    if (!pBumpRaster || (pBase && !pBaseRaster)) {
        _lwErrorRecord(E_LW_NULLP);
        return nullptr;
    }
    // The fills' own failures (no pixel memory) are not the caller's: keep
    // whatever was pending before and drop what they record.
    LwError pending;
    LwErrorGet(&pending);
    LwImage *pBumpImage = BumpImageFromRaster(pBumpRaster);
    LwImage *pBaseImage = pBase ? BumpImageFromRaster(pBaseRaster)
                                : BumpWhiteImage(LwRasterGetWidth(pBumpRaster), LwRasterGetHeight(pBumpRaster));
    LwTexture *pTexture = nullptr;
    LwError noise;
    if (pBumpImage && pBaseImage) {
        if (LwImageGetWidth(pBumpImage) != LwImageGetWidth(pBaseImage) ||
            LwImageGetHeight(pBumpImage) != LwImageGetHeight(pBaseImage)) {
            LwImage *pResampled = LwImageCreateResample(pBumpImage, LwImageGetWidth(pBaseImage),
                                                        LwImageGetHeight(pBaseImage));
            LwImageDestroy(pBumpImage);
            pBumpImage = pResampled;
        }
    }
    if (pBumpImage && pBaseImage) {
        LwImageMakeMask(pBumpImage);
        LwImageApplyMask(pBaseImage, pBumpImage);
        LwRaster *pModel = pBase ? pBaseRaster : pBumpRaster;
        LwInt32 iWidth = 0, iHeight = 0, iDepth = 0, iFormat = 0;
        if (LwImageFindRasterFormat(pBaseImage, lwRASTERTYPETEXTURE, &iWidth, &iHeight, &iDepth, &iFormat)) {
            if (LwUInt32(LwRasterGetFormat(pModel)) & kBumpMipmapBit) {
                iFormat |= 0x9000;
            }
            LwRaster *pRaster = LwRasterCreate(iWidth, iHeight, iDepth, iFormat);
            if (pRaster) {
                LwErrorGet(&noise);
                LwRasterSetFromImage(pRaster, pBaseImage);
                LwErrorGet(&noise);
                pTexture = LwTextureCreate(pRaster);
                if (!pTexture) {
                    LwRasterDestroy(pRaster);
                }
            }
        }
    }
    if (pTexture) {
        LwErrorGet(&noise);
        LwTexture *pModelTexture = pBase ? pBase : pBump;
        LwTextureSetFilterMode(pTexture, LwTextureGetFilterMode(pModelTexture));
        const LwInt32 iU = LwTextureGetAddressingU(pModelTexture), iV = LwTextureGetAddressingV(pModelTexture);
        LwTextureSetAddressing(pTexture, iU == iV ? iU : 0);
        LwChar aName[32];
        GenBumpedTextureName(aName, pBase, pBump);
        LwTextureSetName(pTexture, aName);
    }
    if (pBumpImage) {
        LwImageDestroy(pBumpImage);
    }
    if (pBaseImage) {
        LwImageDestroy(pBaseImage);
    }
    if (pTexture && pending.m_iErrorCode != E_LW_NOERROR) {
        LwErrorGet(&noise);
        LwErrorSet(&pending);
    }
    return pTexture;
}

LwTexture *_lpMatFXSetupBumpMapTexture(LwTexture *pBase, LwTexture *pBump) {
    return _lpMatFXTextureMaskCreate(pBase, pBump);
}
