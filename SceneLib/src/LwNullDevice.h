// The null device's standard functions: it keeps raster descriptions and
// converts between images and whatever pixels a raster has, but allocates
// none; drawing, clearing and camera updates succeed and do nothing.
// Each is (target, source, parameter) -> success, as the slots call them.
#pragma once

#include "SceneLib/src/LwDevice.h"

struct LwRaster;

// Fills slots 1-24 and 28; the others keep what the engine put there.
void _lwNullDeviceFillStandards(LwStandardFunc *pTable, LwInt32 iCount);

LwBool NullNoStandard(void *pTarget, void *pSource, LwInt32 iParam);
LwBool NullCameraBeginUpdate(void *pTarget, void *pSource, LwInt32 iParam);
LwBool NullCameraEndUpdate(void *pTarget, void *pSource, LwInt32 iParam);
LwBool NullCameraClear(void *pTarget, void *pSource, LwInt32 iParam);
LwBool NullHintRenderFront2Back(void *pTarget, void *pSource, LwInt32 iParam);
LwBool NullRGBToPixel(void *pPixel, void *pColor, LwInt32 iFormat);  // LwInt32* <- LwRGBA*
LwBool NullPixelToRGB(void *pColor, void *pPixel, LwInt32 iFormat);  // LwRGBA* <- LwInt32*
LwBool NullRasterCreate(void *pRaster, void *pUnused, LwInt32 iFlags);
LwBool NullRasterDestroy(void *pUnused, void *pRaster, LwInt32 iParam);
LwBool NullImageGetRaster(void *pImage, void *pRaster, LwInt32 iParam);
LwBool NullRasterSetImage(void *pRaster, void *pImage, LwInt32 iParam);
LwBool NullTextureSetRaster(void *pTexture, void *pRaster, LwInt32 iParam);
LwBool NullImageFindRasterFormat(void *pRaster, void *pImage, LwInt32 iFlags);
LwBool NullRasterSetContext(void *pTarget, void *pRaster, LwInt32 iParam);
LwBool NullRasterSubRaster(void *pSub, void *pParent, LwInt32 iParam);
LwBool NullRasterClearRect(void *pTarget, void *pRect, LwInt32 iPixel);
LwBool NullRasterClear(void *pTarget, void *pSource, LwInt32 iPixel);
LwBool NullRasterLock(void *pPixels, void *pRaster, LwInt32 iLevelAndMode);  // LwUInt8** out
LwBool NullRasterUnlock(void *pUnused, void *pRaster, LwInt32 iParam);
LwBool NullRasterRender(void *pRaster, void *pPoint, LwInt32 iParam);
LwBool NullRasterRenderScaled(void *pRaster, void *pRect, LwInt32 iParam);
LwBool NullRasterRenderFast(void *pRaster, void *pPoint, LwInt32 iParam);
LwBool NullRasterShowRaster(void *pRaster, void *pDev, LwInt32 iFlags);
LwBool NullRasterLockPalette(void *pPalette, void *pRaster, LwInt32 iMode);  // LwUInt8** out
LwBool NullRasterUnlockPalette(void *pUnused, void *pRaster, LwInt32 iParam);
LwBool NullRasterGetMipLevels(void *pCount, void *pRaster, LwInt32 iParam);  // LwInt32* out

LwBool NullGetRasterFormat(LwRaster *pRaster, LwInt32 iFlags);
LwInt32 NullRasterGetMipLevelSize(const LwRaster *pRaster, LwInt32 iLevel);  // 0 for a bad format
