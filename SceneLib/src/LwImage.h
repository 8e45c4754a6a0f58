// Images: pictures in main memory (32-bit RGBA, or 4- and 8-bit palettised
// with one index byte per pixel), their pixel blocks, copying, resampling,
// gamma, masks, files by name through registered formats and a search path,
// the image chunk, and the exchange with rasters through the device.
#pragma once

#include "SceneLib/src/plcore/LwColor.h"
#include "SceneLib/src/plcore/LwPlugin.h"
#include "SceneLib/src/plcore/LwTypes.h"

struct LwRaster;
struct LwStream;

enum LwImageFlag : LwInt32 {
    lwIMAGEOWNSPIXELS = 0x1,  // imageOwnsPixels: the block is released with the image
    lwIMAGEGAMMACORRECTED = 0x2,  // imageGammaCorrected
};

struct LwImage {
    LwInt32 flags;
    LwInt32 width, height;
    LwInt32 depth;   // 4, 8 (palettised, one byte per pixel) or 32
    LwInt32 stride;  // bytes from one row to the next
    LwUInt8 *pixels;
    LwRGBA *palette;  // 16 or 256 entries, behind the rows of an owned block
};

typedef LwImage *(*LwImageCallBackRead)(const LwChar *pImageName);
typedef LwImage *(*LwImageCallBackWrite)(LwImage *pImage, const LwChar *pImageName);

extern LwPluginRegistry imageTKList;
extern LwInt32 imageModule;

LwImage *LwImageCreate(LwInt32 iWidth, LwInt32 iHeight, LwInt32 iDepth);
LwBool LwImageDestroy(LwImage *pImage);
LwImage *LwImageAllocatePixels(LwImage *pImage);
LwImage *LwImageFreePixels(LwImage *pImage);  // releases the block only when the image owns it

LwInt32 LwImageGetWidth(const LwImage *pImage);
LwInt32 LwImageGetHeight(const LwImage *pImage);
LwInt32 LwImageGetDepth(const LwImage *pImage);
LwInt32 LwImageGetStride(const LwImage *pImage);
LwUInt8 *LwImageGetPixels(const LwImage *pImage);
LwRGBA *LwImageGetPalette(const LwImage *pImage);
LwImage *LwImageSetStride(LwImage *pImage, LwInt32 iStride);
LwImage *LwImageSetPixels(LwImage *pImage, LwUInt8 *pPixels);
LwImage *LwImageSetPalette(LwImage *pImage, LwRGBA *pPalette);

// Null (E_LW_INVIMAGESIZE) when the source is smaller than the destination.
LwImage *LwImageCopy(LwImage *pDestImage, const LwImage *pSourceImage);
LwImage *LwImageResize(LwImage *pImage, LwInt32 iWidth, LwInt32 iHeight);
LwImage *LwImageResample(LwImage *pDestImage, const LwImage *pSourceImage);  // both 32-bit
LwImage *LwImageCreateResample(const LwImage *pSrcImage, LwInt32 iWidth, LwInt32 iHeight);
LwImage *LwImageMakeMask(LwImage *pImage);
LwImage *LwImageApplyMask(LwImage *pImage, const LwImage *pMask);

LwBool LwImageSetGamma(LwReal fGammaValue);
LwReal LwImageGetGamma();
LwImage *LwImageGammaCorrect(LwImage *pImage);
LwRGBA *LwRGBAGammaCorrect(LwRGBA *pRGB);
LwBool _lwImageGammaCorrectArrayOfRGBA(LwRGBA *pDst, const LwRGBA *pSrc, LwInt32 iCount);
LwBool _lwImageGammaUnCorrectArrayOfRGBA(LwRGBA *pDst, const LwRGBA *pSrc, LwInt32 iCount);

const LwChar *LwImageSetPath(const LwChar *pPath);
const LwChar *LwImageGetPath();
void _lwImageSwapPath(LwChar **ppPath, LwInt32 *piSize);  // reports the buffer; changes nothing
LwBool LwImageRegisterImageFormat(const LwChar *pExtension, LwImageCallBackRead fpRead,
                                  LwImageCallBackWrite fpWrite);
LwImage *LwImageRead(const LwChar *pImageName);
LwImage *LwImageReadMaskedImage(const LwChar *pImageName, const LwChar *pMaskname);
LwImage *LwImageWrite(LwImage *pImage, const LwChar *pImageName);
const LwChar *LwImageFindFileType(const LwChar *pImageName);

// The path walk behind reading: each full name the search path gives for
// pName goes to the callback (valid during the call only); null from the
// callback ends the walk.
typedef const LwChar *(*LwImagePathCallBack)(const LwChar *pFullName, void *pData);
void _lwImagePathForAllFullNames(const LwChar *pName, LwInt32 iExtraBytes, LwImagePathCallBack fpCallBack,
                                 void *pData);

LwImage *LwImageFindRasterFormat(LwImage *pImage, LwInt32 iRasterType, LwInt32 *piWidth, LwInt32 *piHeight,
                                 LwInt32 *piDepth, LwInt32 *piFormat);
LwImage *LwImageSetFromRaster(LwImage *pImage, LwRaster *pRaster);
LwInt32 LwRGBAToPixel(LwRGBA *pRGBIn, LwInt32 iRasterFormat);
LwRGBA *LwRGBASetFromPixel(LwRGBA *pRGBOut, LwInt32 iPixelValue, LwInt32 iRasterFormat);

LwUInt32 LwImageStreamGetSize(const LwImage *pImage);
LwImage *LwImageStreamRead(LwStream *pStream);  // after the type-24 header
const LwImage *LwImageStreamWrite(const LwImage *pImage, LwStream *pStream);

LwInt32 LwImageRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                              LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy);
LwInt32 LwImageGetPluginOffset(LwUInt32 uPluginID);
LwBool LwImageValidatePlugins(const LwImage *pImage);
LwBool LwImageSetFreeListCreateParams(LwInt32 iEntriesPerBlock);
LwBool LwImageFormatSetFreeListCreateParams();

void *_lwImageOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lwImageClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);

// Fixed raster pixel layouts (converters of LwImageConvert.cpp).
LwBool _lwRasterSetFromImage8888(LwUInt8 *pPixels, LwInt32 iStride, const LwImage *pImage);
LwBool _lwRasterSetFromImage888(LwUInt8 *pPixels, LwInt32 iStride, const LwImage *pImage);
LwBool _lwRasterSetFromImage4444(LwUInt8 *pPixels, LwInt32 iStride, const LwImage *pImage);
LwBool _lwRasterSetFromImage1555(LwUInt8 *pPixels, LwInt32 iStride, const LwImage *pImage);
LwBool _lwRasterSetFromImage565(LwUInt8 *pPixels, LwInt32 iStride, const LwImage *pImage);
LwBool _lwMipmapRasterSetFromImage8888(LwUInt8 *pPixels, LwInt32 iStride, const LwImage *pImage, LwInt32 iLevel);
LwBool _lwMipmapRasterSetFromImage888(LwUInt8 *pPixels, LwInt32 iStride, const LwImage *pImage, LwInt32 iLevel);
LwBool _lwMipmapRasterSetFromImage4444(LwUInt8 *pPixels, LwInt32 iStride, const LwImage *pImage, LwInt32 iLevel);
LwBool _lwMipmapRasterSetFromImage1555(LwUInt8 *pPixels, LwInt32 iStride, const LwImage *pImage, LwInt32 iLevel);
LwBool _lwMipmapRasterSetFromImage565(LwUInt8 *pPixels, LwInt32 iStride, const LwImage *pImage, LwInt32 iLevel);
LwBool _lwImageSetFromRaster8888(LwImage *pImage, const LwUInt8 *pPixels, LwInt32 iStride);
LwBool _lwImageSetFromRaster888(LwImage *pImage, const LwUInt8 *pPixels, LwInt32 iStride);
LwBool _lwImageSetFromRaster4444(LwImage *pImage, const LwUInt8 *pPixels, LwInt32 iStride);
LwBool _lwImageSetFromRaster1555(LwImage *pImage, const LwUInt8 *pPixels, LwInt32 iStride);
LwBool _lwImageSetFromRaster565(LwImage *pImage, const LwUInt8 *pPixels, LwInt32 iStride);
LwInt32 _lwImageFindAlphaType(const LwImage *pImage);  // 1 opaque, 2 on/off, 3 translucent
LwInt32 _lwImageFindNearestPaletteColor(const LwRGBA *pPalette, const LwRGBA *pColor, LwInt32 iCount);
