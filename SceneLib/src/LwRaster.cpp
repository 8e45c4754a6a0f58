// The raster object and its module (0x407): creation through the device's
// standard functions, locks, palettes, sub-rasters, the context stack and the
// transfers from images. The device decides formats and owns pixel memory.

#include "SceneLib/src/LwRaster.h"

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwEngineModules.h"
#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/plcore/LwResources.h"

// Raster objects come from a free list that opens with the engine module, and each carries plug-in
// data whose size the registry adds up. Most work on pixels goes through _lwStandardCall to the
// device, while the code here checks the request first and undoes its own steps on failure. A
// raster that LwRasterCreate makes is its own parent, and sub-rasters point at that root and
// borrow its memory. The module's globals also hold the stack of drawing contexts, with a base
// raster at the bottom. They can be reached only after _lwRasterOpen has stored the module's
// offset.
LwPluginRegistry rasterTKList = LwPluginRegistryMake(sizeof(LwRaster));
LwInt32 rasterModule = 0;

namespace {

constexpr LwInt32 lwRASTERCONTEXTSTACKSIZE = 10;

// One such block lies in the engine's memory at the offset rasterModule. The base raster is part
// of the block and does not come from the free list.
struct LwRasterGlobals {
    LwRaster *m_apContextStack[lwRASTERCONTEXTSTACKSIZE];
    LwInt32 m_iTop;  // index of the current context; 0 is the base raster
    LwRaster m_baseRaster;
    LwFreeList *m_pRasterFreeList;
};

// Read only when the module opens, so a change through LwRasterSetFreeListCreateParams takes
// effect at the next open.
LwInt32 s_iRasterFreeListBlockSize = 128;
LwFreeList s_rasterFreeList;  // _lwRasterFreeList

LwRasterGlobals *GlobalsRaster() { return static_cast<LwRasterGlobals *>(_lwEngineGlobals(rasterModule)); }

// Only a warning: push and pop go ahead after it.
void WarnInsideCameraUpdate() {
    if (LwEngineInstance->m_pCurCamera) {
        _lwdbsprintf("LwRasterPushContext has been used between LwCameraBeginUpdate and LwCameraEndUpdate.");
    }
}

}  // namespace

// Number of the highest set bit of a byte, counted from 1, with 0 for no bits: 5 gives 3, 200
// gives 8.
const LwUInt8 _lwMsbBit[256] = {
#define LW_MSB16(n) n, n, n, n, n, n, n, n, n, n, n, n, n, n, n, n
    0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4,
    LW_MSB16(5), LW_MSB16(6), LW_MSB16(6),
    LW_MSB16(7), LW_MSB16(7), LW_MSB16(7), LW_MSB16(7),
    LW_MSB16(8), LW_MSB16(8), LW_MSB16(8), LW_MSB16(8), LW_MSB16(8), LW_MSB16(8), LW_MSB16(8), LW_MSB16(8),
#undef LW_MSB16
};

// Finds the highest byte that is not zero, looks it up and adds its position. For 0x1234 that is
// byte 0x12 at shift 8: 8 + 5 = 13. Zero gives 0, so callers can tell it from 1, which gives 1.
LwInt32 _lwMsbBitOf(LwUInt32 uValue) {
    for (LwInt32 iShift = 24; iShift > 0; iShift -= 8) {
        if (uValue >> iShift) {
            return iShift + _lwMsbBit[(uValue >> iShift) & 0xFF];
        }
    }
    return _lwMsbBit[uValue & 0xFF];
}

void *_lwRasterOpen(void *pInstance, LwInt32 iOffset, LwInt32 /*iSize*/) {
    // Must come first, since GlobalsRaster uses this offset to find the block.
    rasterModule = iOffset;
    // The block is reset, the base raster becomes the current context, and the free list is
    // created. Entry sizes are rounded up to a multiple of 4: 53 bytes become 56. Without the list
    // the open fails by answering null.
    LwRasterGlobals *pGlobals = GlobalsRaster();
    *pGlobals = LwRasterGlobals{};
    pGlobals->m_baseRaster.m_uFlags = lwRASTERDONTALLOCATE;
    pGlobals->m_apContextStack[0] = &pGlobals->m_baseRaster;
    pGlobals->m_iTop = 0;
    // Entries as large as the registry is now: raster plug-ins register before start.
    pGlobals->m_pRasterFreeList = LwFreeListCreateAndPreallocateSpace(
        (rasterTKList.m_iSizeOfStruct + 3) & ~3, s_iRasterFreeListBlockSize, alignof(LwRaster), 0,
        &s_rasterFreeList, 0x40407);
    return pGlobals->m_pRasterFreeList ? pInstance : nullptr;
}

void *_lwRasterClose(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/) {
    LwRasterGlobals *pGlobals = GlobalsRaster();
    // The test covers an open that failed to create the list, and clearing the pointer makes a
    // second close harmless to it.
    if (pGlobals->m_pRasterFreeList) {
        LwFreeListDestroy(pGlobals->m_pRasterFreeList);
        pGlobals->m_pRasterFreeList = nullptr;
    }
    return pInstance;
}

static LwEngineModuleProvider s_rasterModule(
    {lwID_RASTERMODULE, LwInt32(sizeof(LwRasterGlobals)), _lwRasterOpen, _lwRasterClose});

LwBool LwRasterSetFreeListCreateParams(LwInt32 iEntriesPerBlock) {
    s_iRasterFreeListBlockSize = iEntriesPerBlock;
    return 1;
}

// Sets every field the device may read, lets the device choose format and stride, then runs the
// plug-in constructors. Any failure takes back what was done before it and answers null.
LwRaster *LwRasterCreate(LwInt32 iWidth, LwInt32 iHeight, LwInt32 iDepth, LwInt32 iFlags) {
    LwRasterGlobals *pGlobals = GlobalsRaster();
    auto *pRaster = static_cast<LwRaster *>(LwFreeListAlloc(pGlobals->m_pRasterFreeList, 0x30407));
    if (!pRaster) {
        return nullptr;
    }
    // Being its own parent marks a root. The sub-raster code relies on it to find the memory in
    // one step.
    pRaster->m_pParent = pRaster;
    pRaster->m_pPixels = nullptr;
    pRaster->m_pPalette = nullptr;
    pRaster->m_iWidth = iWidth;
    pRaster->m_iHeight = iHeight;
    pRaster->m_iDepth = iDepth;
    pRaster->m_iStride = 0;
    pRaster->m_iOffsetX = pRaster->m_iOffsetY = 0;
    pRaster->m_uType = pRaster->m_uFlags = pRaster->m_uPrivateFlags = pRaster->m_uFormat = 0;
    pRaster->m_pSavedPixels = nullptr;
    pRaster->m_iSavedWidth = pRaster->m_iSavedHeight = pRaster->m_iSavedStride = 0;
    if (!_lwStandardCall(lwSTANDARDRASTERCREATE, pRaster, nullptr, iFlags)) {
        LwFreeListFree(pGlobals->m_pRasterFreeList, pRaster);
        return nullptr;
    }
    // Plug-ins come after the device, so their constructors see a raster with its format and size
    // settled.
    if (!_lwPluginRegistryInitObject(&rasterTKList, pRaster)) {
        // Destroy takes the raster as the second object, where create takes it as the first.
        _lwStandardCall(lwSTANDARDRASTERDESTROY, nullptr, pRaster, 0);
        LwFreeListFree(pGlobals->m_pRasterFreeList, pRaster);
        return nullptr;
    }
    return pRaster;
}

// Runs LwRasterCreate backwards: plug-ins first, while the raster is still whole, then the
// device's memory, then the entry itself.
LwBool LwRasterDestroy(LwRaster *pRaster) {
    _lwPluginRegistryDeInitObject(&rasterTKList, pRaster);
    _lwStandardCall(lwSTANDARDRASTERDESTROY, nullptr, pRaster, 0);
    LwFreeListFree(GlobalsRaster()->m_pRasterFreeList, pRaster);
    return 1;
}

LwRaster *LwRasterSubRaster(LwRaster *pSub, LwRaster *pParent, LwRect *pRect) {
    // Only a raster without memory of its own may become a window, because the call overwrites its
    // pixel pointers.
    if (!(pSub->m_uFlags & lwRASTERDONTALLOCATE)) {
        return nullptr;
    }
    pSub->m_iWidth = pRect->w;
    pSub->m_iHeight = pRect->h;
    // Offsets are counted from the root, not the parent: x = 5 inside a parent that sits at 10 is
    // stored as 15. They are held in 16 bits.
    pSub->m_iOffsetX = LwInt16(pRect->x + pParent->m_iOffsetX);
    pSub->m_iOffsetY = LwInt16(pRect->y + pParent->m_iOffsetY);
    if (!_lwStandardCall(lwSTANDARDRASTERSUBRASTER, pSub, pParent, 0)) {
        return nullptr;
    }
    // Set to the root even if pParent is itself a sub-raster, so chains stay one step deep.
    pSub->m_pParent = pParent->m_pParent;
    return pSub;
}

// Checks the level and mode, then has the device show that level in the raster's fields. Null can
// mean refusal or a raster without pixels; in the second case the lock flags may be set and need
// LwRasterUnlock.
LwUInt8 *LwRasterLock(LwRaster *pRaster, LwUInt8 uLevel, LwInt32 iLockMode) {
    LwInt32 iFormat = LwRasterGetFormat(pRaster);
    if (!(iFormat & lwRASTERFORMATMIPMAP) && uLevel > 0) {
        _lwErrorRecord(E_LW_INVRASTERMIPLEVEL);
        return nullptr;
    }
    // With automatic mipmaps the lower levels are rebuilt from level 0 on unlock, so what was
    // written there would be lost.
    if ((iFormat & lwRASTERFORMATMIPMAP) && (iFormat & lwRASTERFORMATAUTOMIPMAP) && uLevel > 0 &&
        (iLockMode & lwRASTERLOCKWRITE)) {
        _lwErrorRecord(E_LW_INVRASTERLOCKREQ);
        return nullptr;
    }
    // A level past the last would answer a pointer beyond the raster's pixels.
    if ((iFormat & lwRASTERFORMATMIPMAP) && uLevel > 0) {
        LwInt32 iLevels = LwRasterGetNumLevels(pRaster);
        // Seven levels allow 0 to 6. A count of 0 or -1 says nothing about the limit, so the
        // device then decides.
        if (iLevels > 0 && uLevel >= iLevels) {
            _lwErrorRecord(E_LW_INVRASTERMIPLEVEL);
            return nullptr;
        }
    }
    LwUInt8 *pPixels = nullptr;
    // Level 2 is sent as 0x200 plus the mode; NullRasterLock takes the two apart again.
    if (!_lwStandardCall(lwSTANDARDRASTERLOCK, &pPixels, pRaster, (LwInt32(uLevel) << 8) + iLockMode)) {
        return nullptr;
    }
    return pPixels;
}

LwRaster *LwRasterUnlock(LwRaster *pRaster) {
    _lwStandardCall(lwSTANDARDRASTERUNLOCK, nullptr, pRaster, 0);
    return pRaster;
}

// Null stands both for a refused lock and for a raster that has no palette.
LwUInt8 *LwRasterLockPalette(LwRaster *pRaster, LwInt32 iLockMode) {
    LwUInt8 *pPalette = nullptr;
    return _lwStandardCall(lwSTANDARDRASTERLOCKPALETTE, &pPalette, pRaster, iLockMode) ? pPalette : nullptr;
}

LwRaster *LwRasterUnlockPalette(LwRaster *pRaster) {
    _lwStandardCall(lwSTANDARDRASTERUNLOCKPALETTE, nullptr, pRaster, 0);
    // Cleared here as well, so the flags are gone even if the device refused the unlock.
    pRaster->m_uPrivateFlags &= LwUInt8(~(lwRASTERPALETTELOCKED | lwRASTERPALETTELOCKEDWRITE));
    return pRaster;
}

// Rasters without mipmaps count as one level without asking the device; -1 means the device could
// not answer.
LwInt32 LwRasterGetNumLevels(LwRaster *pRaster) {
    if (!(LwRasterGetFormat(pRaster) & lwRASTERFORMATMIPMAP)) {
        return 1;
    }
    LwInt32 iLevels = 0;
    return _lwStandardCall(lwSTANDARDRASTERGETMIPLEVELS, &iLevels, pRaster, 0) ? iLevels : -1;
}

LwRaster *LwRasterPushContext(LwRaster *pRaster) {
    WarnInsideCameraUpdate();
    LwRasterGlobals *pGlobals = GlobalsRaster();
    // Slot 0 belongs to the base raster, so nine of the ten slots can be pushed.
    if (pGlobals->m_iTop + 1 >= lwRASTERCONTEXTSTACKSIZE) {
        _lwErrorRecord(E_LW_RASTERSTACK);
        return nullptr;
    }
    // The device switches first, so a refusal leaves the stack as it was.
    if (!_lwStandardCall(lwSTANDARDSETRASTERCONTEXT, nullptr, pRaster, 0)) {
        return nullptr;
    }
    pGlobals->m_apContextStack[++pGlobals->m_iTop] = pRaster;
    return pRaster;
}

// Answers the raster that was removed, not the one now current. The base raster cannot be popped.
LwRaster *LwRasterPopContext() {
    WarnInsideCameraUpdate();
    LwRasterGlobals *pGlobals = GlobalsRaster();
    if (pGlobals->m_iTop < 1) {
        _lwErrorRecord(E_LW_RASTERSTACKEMPTY);
        return nullptr;
    }
    // The top moves down before the device is told, so the next line can pass the raster
    // underneath. If the device refuses, the entry has still left the stack.
    LwRaster *pPopped = pGlobals->m_apContextStack[pGlobals->m_iTop--];
    if (!_lwStandardCall(lwSTANDARDSETRASTERCONTEXT, nullptr, pGlobals->m_apContextStack[pGlobals->m_iTop], 0)) {
        return nullptr;
    }
    return pPopped;
}

// With nothing pushed this is the base raster.
LwRaster *LwRasterGetCurrentContext() {
    LwRasterGlobals *pGlobals = GlobalsRaster();
    return pGlobals->m_apContextStack[pGlobals->m_iTop];
}

// Needs a pushed context, since the base raster is not meant as a target here. The device's own
// result is not passed on.
LwInt32 LwRasterClear(LwInt32 iPixelValue) {
    if (GlobalsRaster()->m_iTop < 1) {
        _lwErrorRecord(E_LW_RASTERSTACKEMPTY);
        return 0;
    }
    _lwStandardCall(lwSTANDARDRASTERCLEAR, nullptr, nullptr, iPixelValue);
    return 1;
}

LwInt32 LwRasterClearRect(LwRect *pRect, LwInt32 iPixelValue) {
    _lwStandardCall(lwSTANDARDRASTERCLEARRECT, nullptr, pRect, iPixelValue);
    return 1;
}

namespace {
// A standard call carries one source pointer, so both coordinates travel in this. It lives on the
// caller's stack and is valid only during the call.
struct RenderPoint {
    LwInt32 x, y;
};
}  // namespace

LwRaster *LwRasterRender(LwRaster *pRaster, LwInt32 iX, LwInt32 iY) {
    RenderPoint point = {iX, iY};
    _lwStandardCall(lwSTANDARDRASTERRENDER, pRaster, &point, 0);
    return pRaster;
}

LwRaster *LwRasterRenderFast(LwRaster *pRaster, LwInt32 iX, LwInt32 iY) {
    RenderPoint point = {iX, iY};
    _lwStandardCall(lwSTANDARDRASTERRENDERFAST, pRaster, &point, 0);
    return pRaster;
}

LwRaster *LwRasterRenderScaled(LwRaster *pRaster, LwRect *pRect) {
    _lwStandardCall(lwSTANDARDRASTERRENDERSCALED, pRaster, pRect, 0);
    return pRaster;
}

// Unlike the render calls, this one reports the device's failure, as null.
LwRaster *LwRasterShowRaster(LwRaster *pRaster, void *pDev, LwUInt32 uFlags) {
    _lwResourcesPurge();
    return _lwStandardCall(lwSTANDARDRASTERSHOWRASTER, pRaster, pDev, LwInt32(uFlags)) ? pRaster : nullptr;
}

// Sets or clears the flag, so a raster filled a second time does not keep the mark of its earlier
// image.
static void CopyGammaFlag(LwRaster *pRaster, const LwImage *pImage) {
    if (pImage->flags & lwIMAGEGAMMACORRECTED) {
        pRaster->m_uPrivateFlags |= lwRASTERGAMMACORRECTED;
    } else {
        pRaster->m_uPrivateFlags &= LwUInt8(~lwRASTERGAMMACORRECTED);
    }
}

LwRaster *LwRasterSetFromImage(LwRaster *pRaster, LwImage *pImage) {
    // The gamma flag follows only a successful transfer; after a failure the raster keeps its old
    // one.
    if (!_lwStandardCall(lwSTANDARDRASTERSETIMAGE, pRaster, pImage, 0)) {
        return nullptr;
    }
    CopyGammaFlag(pRaster, pImage);
    return pRaster;
}

// Loads the image, asks which size and format suit it, resamples if the size differs, then creates
// and fills the raster. The image is destroyed on every path. If only the transfer fails, the
// raster is still returned, without its gamma flag being updated.
LwRaster *LwRasterRead(const LwChar *pFilename) {
    LwImage *pImage = LwImageRead(pFilename);
    if (!pImage) {
        return nullptr;
    }
    LwInt32 iWidth = 0, iHeight = 0, iDepth = 0, iFormat = 0;
    if (!LwImageFindRasterFormat(pImage, lwRASTERTYPENORMAL, &iWidth, &iHeight, &iDepth, &iFormat)) {
        LwImageDestroy(pImage);
        return nullptr;
    }
    if (iWidth != pImage->width || iHeight != pImage->height) {
        LwImage *pResampled = LwImageCreateResample(pImage, iWidth, iHeight);
        // The original is finished with whether or not the resampling worked, so it goes before
        // the check.
        LwImageDestroy(pImage);
        if (!pResampled) {
            return nullptr;
        }
        pImage = pResampled;
    }
    LwRaster *pRaster = LwRasterCreate(iWidth, iHeight, iDepth, iFormat);
    if (pRaster && _lwStandardCall(lwSTANDARDRASTERSETIMAGE, pRaster, pImage, 0)) {
        CopyGammaFlag(pRaster, pImage);
    }
    LwImageDestroy(pImage);
    return pRaster;
}

LwRaster *LwRasterReadMaskedRaster(const LwChar *pFilename, const LwChar *pMaskname) {
    LwImage *pImage = LwImageReadMaskedImage(pFilename, pMaskname);
    if (!pImage) {
        return nullptr;
    }
    // Depth 0 and no flags leave the choice to the device. No format query or resampling takes
    // place, so the raster has the image's own size.
    LwRaster *pRaster = LwRasterCreate(pImage->width, pImage->height, 0, 0);
    if (pRaster && _lwStandardCall(lwSTANDARDRASTERSETIMAGE, pRaster, pImage, 0)) {
        CopyGammaFlag(pRaster, pImage);
    }
    LwImageDestroy(pImage);
    return pRaster;
}

// While a level is locked on the null device, width, height and stride are those of the level, not
// of the whole raster.
LwInt32 LwRasterGetWidth(const LwRaster *pRaster) { return pRaster->m_iWidth; }
LwInt32 LwRasterGetHeight(const LwRaster *pRaster) { return pRaster->m_iHeight; }
LwInt32 LwRasterGetDepth(const LwRaster *pRaster) { return pRaster->m_iDepth; }
LwInt32 LwRasterGetStride(const LwRaster *pRaster) { return pRaster->m_iStride; }
LwRaster *LwRasterGetParent(const LwRaster *pRaster) { return pRaster->m_pParent; }
LwInt32 LwRasterGetType(const LwRaster *pRaster) { return pRaster->m_uType & lwRASTERTYPEMASK; }
// The raster keeps only the format's byte, so the shift puts it back where the lwRASTERFORMAT
// constants have it: 0x25 becomes 0x2500.
LwInt32 LwRasterGetFormat(const LwRaster *pRaster) { return LwInt32(pRaster->m_uFormat) << 8; }

// For a sub-raster the offsets count from the root that LwRasterGetParent answers; a root has 0,
// 0.
LwRaster *LwRasterGetOffset(LwRaster *pRaster, LwInt16 *pX, LwInt16 *pY) {
    *pX = pRaster->m_iOffsetX;
    *pY = pRaster->m_iOffsetY;
    return pRaster;
}

// Must be called before _lwRasterOpen, which takes the size of the free list's entries from this
// registry.
LwInt32 LwRasterRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                               LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy) {
    return _lwPluginRegistryAddPlugin(&rasterTKList, iSize, uPluginID, fpConstruct, fpDestruct, fpCopy);
}

LwInt32 LwRasterGetPluginOffset(LwUInt32 uPluginID) {
    return _lwPluginRegistryGetPluginOffset(&rasterTKList, uPluginID);
}

LwBool LwRasterValidatePlugins(const LwRaster *pRaster) {
    return _lwPluginRegistryValidateObject(&rasterTKList, pRaster);
}
