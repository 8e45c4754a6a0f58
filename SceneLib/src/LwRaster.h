// Rasters: the device-side images (textures, camera buffers, plain bitmaps),
// their locks, palettes, sub-rasters and the context stack. Every operation
// goes through the device's standard functions; on the null device a raster
// keeps its description but never owns pixel memory.
#pragma once

#include "SceneLib/src/plcore/LwPlugin.h"
#include "SceneLib/src/plcore/LwTypes.h"

struct LwImage;

// Create word: bits 0-2 the type, 3-7 the flags, 8-15 the format.
enum LwRasterType : LwInt32 {
    lwRASTERTYPENORMAL = 0,
    lwRASTERTYPEZBUFFER = 1,
    lwRASTERTYPECAMERA = 2,
    lwRASTERTYPETEXTURE = 4,
    lwRASTERTYPEMASK = 0x7,
};
constexpr LwInt32 lwRASTERDONTALLOCATE = 0x80;  // no pixel memory of its own
enum LwRasterFormat : LwInt32 {
    lwRASTERFORMATDEFAULT = 0x0000,
    lwRASTERFORMAT8888 = 0x0500,  // bytes red, green, blue, alpha
    lwRASTERFORMAT888 = 0x0600,   // bytes red, green, blue
    lwRASTERFORMATZ = 0x0700,
    lwRASTERFORMATPIXELFORMATMASK = 0x0F00,
    lwRASTERFORMATAUTOMIPMAP = 0x1000,
    lwRASTERFORMATPAL8 = 0x2000,
    lwRASTERFORMATPAL4 = 0x4000,
    lwRASTERFORMATMIPMAP = 0x8000,
    lwRASTERFORMATMASK = 0xFF00,
};
enum LwRasterLockMode : LwInt32 {
    lwRASTERLOCKWRITE = 0x1,
    lwRASTERLOCKREAD = 0x2,
    lwRASTERLOCKNOFETCH = 0x4,
};
enum LwRasterPrivateFlag : LwUInt8 {
    lwRASTERGAMMACORRECTED = 0x1,
    lwRASTERPIXELLOCKEDREAD = 0x2,
    lwRASTERPIXELLOCKEDWRITE = 0x4,
    lwRASTERPALETTELOCKED = 0x8,
    lwRASTERPALETTELOCKEDWRITE = 0x10,
};

struct LwRaster {
    LwRaster *m_pParent;   // the raster whose pixels this one shares; itself when not a sub-raster
    LwUInt8 *m_pPixels;    // null on the null device
    LwUInt8 *m_pPalette;
    LwInt32 m_iWidth, m_iHeight, m_iDepth, m_iStride;
    LwInt16 m_iOffsetX, m_iOffsetY;  // inside the root raster
    LwUInt8 m_uType;
    LwUInt8 m_uFlags;         // create flags' bits 3-7
    LwUInt8 m_uPrivateFlags;  // LwRasterPrivateFlag
    LwUInt8 m_uFormat;        // format word's bits 8-15
    // The level-0 description that a lock changes and unlock restores.
    LwUInt8 *m_pSavedPixels;
    LwInt32 m_iSavedWidth, m_iSavedHeight, m_iSavedStride;
};

struct LwRect {
    LwInt32 x, y, w, h;
};

extern LwPluginRegistry rasterTKList;
extern LwInt32 rasterModule;

LwRaster *LwRasterCreate(LwInt32 iWidth, LwInt32 iHeight, LwInt32 iDepth, LwInt32 iFlags);
LwBool LwRasterDestroy(LwRaster *pRaster);
LwRaster *LwRasterSubRaster(LwRaster *pSub, LwRaster *pParent, LwRect *pRect);  // pSub made with flags 0x80
LwUInt8 *LwRasterLock(LwRaster *pRaster, LwUInt8 uLevel, LwInt32 iLockMode);
LwRaster *LwRasterUnlock(LwRaster *pRaster);
LwUInt8 *LwRasterLockPalette(LwRaster *pRaster, LwInt32 iLockMode);
LwRaster *LwRasterUnlockPalette(LwRaster *pRaster);
LwInt32 LwRasterGetNumLevels(LwRaster *pRaster);  // -1 when the device refuses

// The stack holds the base raster and at most nine pushed ones.
LwRaster *LwRasterPushContext(LwRaster *pRaster);
LwRaster *LwRasterPopContext();
LwRaster *LwRasterGetCurrentContext();
LwInt32 LwRasterClear(LwInt32 iPixelValue);  // 0 with nothing pushed
LwInt32 LwRasterClearRect(LwRect *pRect, LwInt32 iPixelValue);

LwRaster *LwRasterRender(LwRaster *pRaster, LwInt32 iX, LwInt32 iY);
LwRaster *LwRasterRenderFast(LwRaster *pRaster, LwInt32 iX, LwInt32 iY);
LwRaster *LwRasterRenderScaled(LwRaster *pRaster, LwRect *pRect);
LwRaster *LwRasterShowRaster(LwRaster *pRaster, void *pDev, LwUInt32 uFlags);

LwRaster *LwRasterSetFromImage(LwRaster *pRaster, LwImage *pImage);
LwRaster *LwRasterRead(const LwChar *pFilename);
LwRaster *LwRasterReadMaskedRaster(const LwChar *pFilename, const LwChar *pMaskname);

LwInt32 LwRasterGetWidth(const LwRaster *pRaster);
LwInt32 LwRasterGetHeight(const LwRaster *pRaster);
LwInt32 LwRasterGetDepth(const LwRaster *pRaster);
LwInt32 LwRasterGetStride(const LwRaster *pRaster);
LwRaster *LwRasterGetParent(const LwRaster *pRaster);
LwInt32 LwRasterGetType(const LwRaster *pRaster);    // type & 7
LwInt32 LwRasterGetFormat(const LwRaster *pRaster);  // format << 8
LwRaster *LwRasterGetOffset(LwRaster *pRaster, LwInt16 *pX, LwInt16 *pY);

LwInt32 LwRasterRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                               LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy);
LwInt32 LwRasterGetPluginOffset(LwUInt32 uPluginID);
LwBool LwRasterValidatePlugins(const LwRaster *pRaster);
LwBool LwRasterSetFreeListCreateParams(LwInt32 iEntriesPerBlock);

void *_lwRasterOpen(void *pInstance, LwInt32 iOffset, LwInt32 iSize);
void *_lwRasterClose(void *pInstance, LwInt32 iOffset, LwInt32 iSize);

// 1-based position of the highest set bit of each byte value, and the same
// over a whole word (0 for 0).
extern const LwUInt8 _lwMsbBit[256];
LwInt32 _lwMsbBitOf(LwUInt32 uValue);

