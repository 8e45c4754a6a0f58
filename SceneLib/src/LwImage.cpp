// The image module (0x406): image records and pixel blocks, copy, resize,
// box-filter resampling, gamma tables, masks and the exchange with rasters
// through the device. Files by name and the image chunk live beside it
// (LwImageFile.cpp, LwImageStream.cpp).

#include "SceneLib/src/LwImage.h"

#include <cmath>
#include <cstring>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwEngineModules.h"
#include "SceneLib/src/LwImageModule.h"
#include "SceneLib/src/LwRaster.h"

// Holds the size of an image record including plugin data. _lwImageOpen reads it once to size the
// free list's entries.
LwPluginRegistry imageTKList = LwPluginRegistryMake(sizeof(LwImage));
// Offset of this module's globals inside the engine's block. It is set by _lwImageOpen, and
// _lwImageGlobals means nothing before that.
LwInt32 imageModule = 0;

namespace {

// Entries per block for both free lists below. It is read only in _lwImageOpen, so a change takes
// effect at the next open.
LwInt32 s_iImageFreeListBlockSize = 128;
LwFreeList s_imageFreeList;        // _lwImageFreeList
LwFreeList s_imageFormatFreeList;  // _lwImageFormatFreeList

// Palette length by depth: 16 for 4 bits, 256 for 8 bits and 0 for depths whose pixels carry their
// own colour.
LwInt32 PaletteEntries(LwInt32 iDepth) { return iDepth == 4 ? 16 : iDepth == 8 ? 256 : 0; }

// Row bytes rounded up to 4, the block's size with the palette behind the
// rows; false when the size does not fit the library's 32-bit sizes.
bool BlockLayout(LwInt32 iWidth, LwInt32 iHeight, LwInt32 iDepth, LwInt32 *piStride, size_t *puBytes) {
    if (iWidth < 0 || iHeight < 0 || iDepth <= 0 || iDepth > 32) {
        return false;
    }
    // A pixel takes whole bytes, so a 4-bit pixel uses one byte just like an 8-bit one. A 24-bit
    // row of 5 pixels is 15 bytes, and (15 + 3) & ~3 gives a stride of 16. The sum is done in 64
    // bits so that 65536 x 65536 at 32 bits comes out as 2^34 and is refused below, where 32 bits
    // would wrap to 0.
    int64_t iStride = ((int64_t(iDepth) + 7) / 8 * iWidth + 3) & ~int64_t(3);
    int64_t iBytes = iStride * iHeight + int64_t(PaletteEntries(iDepth)) * 4;
    if (iBytes > 0x7FFFFFFF) {
        return false;
    }
    *piStride = LwInt32(iStride);
    *puBytes = size_t(iBytes);
    return true;
}

}  // namespace

LwImageGlobals *_lwImageGlobals() { return static_cast<LwImageGlobals *>(_lwEngineGlobals(imageModule)); }

// Sets up the globals, both free lists, the two 256-byte strings and the gamma tables. It answers
// null with everything released again if one allocation fails, and pInstance otherwise.
void *_lwImageOpen(void *pInstance, LwInt32 iOffset, LwInt32 /*iSize*/) {
    // Has to come first: _lwImageGlobals finds the block through this offset.
    imageModule = iOffset;
    LwImageGlobals *pGlobals = _lwImageGlobals();
    *pGlobals = LwImageGlobals{};
    // The entry size is rounded up to a multiple of 4, so a record of 45 bytes would take 48.
    // Plugins add to the record, which is why the registry's size is used and not sizeof(LwImage).
    pGlobals->m_pImageFreeList = LwFreeListCreateAndPreallocateSpace(
        (imageTKList.m_iSizeOfStruct + 3) & ~3, s_iImageFreeListBlockSize, alignof(LwImage), 0, &s_imageFreeList,
        0x40018);
    pGlobals->m_pFormatFreeList = pGlobals->m_pImageFreeList
                                      ? LwFreeListCreateAndPreallocateSpace(
                                            sizeof(LwImageFormatEntry), s_iImageFreeListBlockSize,
                                            alignof(LwImageFormatEntry), 0, &s_imageFormatFreeList, 0x40406)
                                      : nullptr;
    pGlobals->searchPath = static_cast<LwChar *>(LwMalloc(256, 0x1040406));
    pGlobals->scratchBuffer = static_cast<LwChar *>(LwMalloc(256, 0x1040018));
    // The image free list needs no test of its own: without it the format free list was never
    // created and is null here.
    if (!pGlobals->m_pFormatFreeList || !pGlobals->searchPath || !pGlobals->scratchBuffer) {
        LwFree(pGlobals->searchPath);
        LwFree(pGlobals->scratchBuffer);
        if (pGlobals->m_pFormatFreeList) {
            LwFreeListDestroy(pGlobals->m_pFormatFreeList);
        }
        if (pGlobals->m_pImageFreeList) {
            LwFreeListDestroy(pGlobals->m_pImageFreeList);
        }
        *pGlobals = LwImageGlobals{};
        return nullptr;
    }
    pGlobals->searchPath[0] = '\0';
    pGlobals->searchPathSize = 256;
    pGlobals->scratchBufferSize = 256;
    // Fills both gamma tables, so the correction calls have valid maps before a caller chooses a
    // gamma.
    LwImageSetGamma(1.0f);
    pGlobals->m_pFormatList = nullptr;
    return pInstance;
}

// Images have to be destroyed before this runs: it drops the free list that holds their records,
// and nothing here frees their pixel blocks.
void *_lwImageClose(void *pInstance, LwInt32 /*iOffset*/, LwInt32 /*iSize*/) {
    LwImageGlobals *pGlobals = _lwImageGlobals();
    LwFree(pGlobals->scratchBuffer);
    LwFree(pGlobals->searchPath);
    // The head moves on before the entry is freed, because the next pointer lives inside the
    // entry. The entries must go back before their free list is destroyed below.
    while (LwImageFormatEntry *pEntry = pGlobals->m_pFormatList) {
        pGlobals->m_pFormatList = pEntry->next;
        LwFreeListFree(pGlobals->m_pFormatFreeList, pEntry);
    }
    LwFreeListDestroy(pGlobals->m_pFormatFreeList);
    LwFreeListDestroy(pGlobals->m_pImageFreeList);
    *pGlobals = LwImageGlobals{};
    return pInstance;
}

// Constructed during static initialisation. It hands over the module's id, the size of its globals
// and the open and close functions, so no other code in this file has to call them.
static LwEngineModuleProvider s_imageModule(
    {lwID_IMAGEMODULE, LwInt32(sizeof(LwImageGlobals)), _lwImageOpen, _lwImageClose});

// Sets the block size for the image and the format free list alike. Call it before the engine
// opens the module, because existing lists keep their size.
LwBool LwImageSetFreeListCreateParams(LwInt32 iEntriesPerBlock) {
    s_iImageFreeListBlockSize = iEntriesPerBlock;
    return 1;
}

LwBool LwImageFormatSetFreeListCreateParams() { return 1; }

// Makes the record only: stride is 0, pixels and palette are null and no ownership flag is set.
// The caller follows with LwImageAllocatePixels, or with LwImageSetStride, LwImageSetPixels and,
// if needed, LwImageSetPalette.
LwImage *LwImageCreate(LwInt32 iWidth, LwInt32 iHeight, LwInt32 iDepth) {
    LwImageGlobals *pGlobals = _lwImageGlobals();
    auto *pImage = static_cast<LwImage *>(LwFreeListAlloc(pGlobals->m_pImageFreeList, 0x30018));
    if (!pImage) {
        return nullptr;
    }
    *pImage = LwImage{0, iWidth, iHeight, iDepth, 0, nullptr, nullptr};
    // Runs after the record's own fields are filled, so plugin constructors can read the size and
    // depth. If it fails, the record goes back to the free list.
    if (!_lwPluginRegistryInitObject(&imageTKList, pImage)) {
        LwFreeListFree(pGlobals->m_pImageFreeList, pImage);
        return nullptr;
    }
    return pImage;
}

// Frees the pixel block only if the image owns it; pixels set from outside are left alone. Plugin
// destructors run after that free, so they must not read the pixels.
LwBool LwImageDestroy(LwImage *pImage) {
    if (pImage->flags & lwIMAGEOWNSPIXELS) {
        LwFree(pImage->pixels);
    }
    _lwPluginRegistryDeInitObject(&imageTKList, pImage);
    LwFreeListFree(_lwImageGlobals()->m_pImageFreeList, pImage);
    return 1;
}

// Allocates rows and palette as one block from the width, height and depth in the record. The old
// pointers are overwritten, so an owned block has to be released with LwImageFreePixels first, as
// LwImageApplyMask does. An impossible size leaves the record unchanged; running out of memory
// leaves the new stride and null pixels.
LwImage *LwImageAllocatePixels(LwImage *pImage) {
    LwInt32 iStride = 0;
    size_t uBytes = 0;
    if (!BlockLayout(pImage->width, pImage->height, pImage->depth, &iStride, &uBytes)) {
        _lwErrorRecord(E_LW_INVIMAGESIZE);
        return nullptr;
    }
    pImage->stride = iStride;
    auto *pBlock = static_cast<LwUInt8 *>(LwMalloc(uBytes, 0x230018));
    if (!pBlock) {
        _lwErrorRecord(E_LW_NOMEM, int(uBytes));
        pImage->pixels = nullptr;
        return nullptr;
    }
    pImage->pixels = pBlock;
    // The palette starts right behind the last row, so freeing the pixels frees it too. An 8-bit
    // 10 x 10 image has a stride of 12, its palette at byte 120 and a block of 120 + 1024 = 1144
    // bytes.
    pImage->palette = PaletteEntries(pImage->depth)
                          ? reinterpret_cast<LwRGBA *>(pBlock + size_t(iStride) * size_t(pImage->height))
                          : nullptr;
    pImage->flags |= lwIMAGEOWNSPIXELS;
    return pImage;
}

// Leaves width, height, depth and stride as they are, so the image can take a new block
// afterwards.
LwImage *LwImageFreePixels(LwImage *pImage) {
    // Pixels set from outside belong to whoever set them.
    if (pImage->flags & lwIMAGEOWNSPIXELS) {
        LwFree(pImage->pixels);
    }
    pImage->pixels = nullptr;
    pImage->palette = nullptr;
    pImage->flags &= ~lwIMAGEOWNSPIXELS;
    return pImage;
}

LwInt32 LwImageGetWidth(const LwImage *pImage) { return pImage->width; }
LwInt32 LwImageGetHeight(const LwImage *pImage) { return pImage->height; }
LwInt32 LwImageGetDepth(const LwImage *pImage) { return pImage->depth; }
LwInt32 LwImageGetStride(const LwImage *pImage) { return pImage->stride; }
LwUInt8 *LwImageGetPixels(const LwImage *pImage) { return pImage->pixels; }
LwRGBA *LwImageGetPalette(const LwImage *pImage) { return pImage->palette; }

LwImage *LwImageSetStride(LwImage *pImage, LwInt32 iStride) {
    pImage->stride = iStride;
    return pImage;
}

// Does not touch the ownership flag. An image that owns a block must give it up with
// LwImageFreePixels first; otherwise a later free would be handed the outside pointer.
LwImage *LwImageSetPixels(LwImage *pImage, LwUInt8 *pPixels) {
    pImage->pixels = pPixels;
    return pImage;
}

// Destroying the image or freeing its pixels releases only the pixels pointer, so a palette set
// from outside stays with whoever made it.
LwImage *LwImageSetPalette(LwImage *pImage, LwRGBA *pPalette) {
    pImage->palette = pPalette;
    return pImage;
}

// Copies between equal depths, from 4 to 8 bits, and from 4 or 8 bits to 32 by looking each index
// up in the source palette. All checks come before the first write, so a refused copy leaves the
// destination as it was. A larger source is cropped to its top left part.
LwImage *LwImageCopy(LwImage *pDest, const LwImage *pSource) {
    // Packs both depths into the error's argument, destination in the low byte: copying 32 bits
    // into 8 gives 8 | 32 << 8 = 0x2008.
    LwInt32 iKey = pDest->depth | pSource->depth << 8;
    bool bExpand = pDest->depth == 32 && (pSource->depth == 4 || pSource->depth == 8);
    if (pDest->depth != pSource->depth && !(pDest->depth == 8 && pSource->depth == 4) && !bExpand) {
        _lwErrorRecord(E_LW_INVIMAGEFORMAT, iKey);
        return nullptr;
    }
    // Rows are counted from the destination: a smaller source would be read past its end.
    if (pSource->width < pDest->width || pSource->height < pDest->height) {
        _lwErrorRecord(E_LW_INVIMAGESIZE);
        return nullptr;
    }
    if (!pDest->pixels || !pSource->pixels || (bExpand && !pSource->palette)) {
        _lwErrorRecord(E_LW_NULLP);
        return nullptr;
    }
    if (pDest->depth == pSource->depth && pDest->depth <= 8 && pDest->palette && pSource->palette) {
        // The shift gives the palette's size in bytes: 4 << 4 is 64 for 16 entries and 4 << 8 is
        // 1024 for 256.
        memcpy(pDest->palette, pSource->palette, sizeof(LwRGBA) << pDest->depth);
    }
    LwUInt8 *pDstRow = pDest->pixels;
    const LwUInt8 *pSrcRow = pSource->pixels;
    for (LwInt32 y = 0; y < pDest->height; ++y) {
        if (bExpand) {
            auto *pDstPixel = reinterpret_cast<LwRGBA *>(pDstRow);
            for (LwInt32 x = 0; x < pDest->width; ++x) {
                // A 4-bit index above 15 has no entry: only its low nibble counts.
                LwInt32 iIndex = pSource->depth == 4 ? (pSrcRow[x] & 0xF) : pSrcRow[x];
                memcpy(pDstPixel + x, pSource->palette + iIndex, 4);
            }
        } else {
            // Copies only the pixels of the row, not its padding. Each side then advances by its
            // own stride, so the two strides may differ.
            memcpy(pDstRow, pSrcRow, size_t(pDest->width) * size_t((pDest->depth + 7) / 8));
        }
        pDstRow += pDest->stride;
        pSrcRow += pSource->stride;
    }
    // The gamma mark describes the colours and so comes from the source. The other flags,
    // ownership among them, stay the destination's.
    pDest->flags = (pDest->flags & ~lwIMAGEGAMMACORRECTED) | (pSource->flags & lwIMAGEGAMMACORRECTED);
    return pDest;
}

// An image that owns its pixels gets a new block holding the overlapping part; the area gained by
// growing is not written. With outside pixels only width and height change, and the caller has to
// supply a matching buffer and stride.
LwImage *LwImageResize(LwImage *pImage, LwInt32 iWidth, LwInt32 iHeight) {
    if (pImage->flags & lwIMAGEOWNSPIXELS) {
        LwInt32 iStride = 0;
        size_t uBytes = 0;
        // Both ways to fail come before the old block is touched, so on null the image is still
        // whole.
        if (!BlockLayout(iWidth, iHeight, pImage->depth, &iStride, &uBytes)) {
            _lwErrorRecord(E_LW_INVIMAGESIZE);
            return nullptr;
        }
        auto *pBlock = static_cast<LwUInt8 *>(LwMalloc(uBytes, 0x230018));
        if (!pBlock) {
            _lwErrorRecord(E_LW_NOMEM, int(uBytes));
            return nullptr;
        }
        // The old palette normally sits in the block freed below, so its entries have to move to
        // the new one.
        LwRGBA *pPalette = PaletteEntries(pImage->depth)
                               ? reinterpret_cast<LwRGBA *>(pBlock + size_t(iStride) * size_t(iHeight))
                               : nullptr;
        if (pPalette && pImage->palette) {
            memcpy(pPalette, pImage->palette, sizeof(LwRGBA) * size_t(PaletteEntries(pImage->depth)));
        }
        // Only the overlap is copied: going from 100 x 50 to 60 x 80 keeps 60 columns and 50 rows.
        LwInt32 iRows = iHeight < pImage->height ? iHeight : pImage->height;
        LwInt32 iColumns = iWidth < pImage->width ? iWidth : pImage->width;
        for (LwInt32 y = 0; y < iRows; ++y) {
            memcpy(pBlock + size_t(y) * size_t(iStride), pImage->pixels + size_t(y) * size_t(pImage->stride),
                   size_t(iColumns) * size_t((pImage->depth + 7) / 8));
        }
        // Must follow the palette and row copies, which read from the old block.
        LwFree(pImage->pixels);
        pImage->pixels = pBlock;
        pImage->palette = pPalette;
        pImage->stride = iStride;
    }
    pImage->width = iWidth;
    pImage->height = iHeight;
    return pImage;
}

// ---- Resampling ---------------------------------------------------------------
// Positions are 16.16 fixed point (64-bit, so tall and wide images do not
// overflow); a destination pixel covers its span one unit short of the next,
// and every channel is averaged as a real in [0, 1].

namespace {

struct Colour {
    float r, g, b, a;
};

// The image needs at least one row and one column, since clamping into an empty one would give
// index -1. LwImageResample turns empty images away before it gets here.
Colour Pixel(const LwImage *pImage, LwInt32 iRow, LwInt32 iColumn) {
    // Float steps may round a span's end one unit past the last pixel, and a
    // step of 0 (enlarging more than 65536 times) ends one unit before the first.
    iRow = iRow < 0 ? 0 : iRow < pImage->height ? iRow : pImage->height - 1;
    iColumn = iColumn < 0 ? 0 : iColumn < pImage->width ? iColumn : pImage->width - 1;
    const LwUInt8 *p = pImage->pixels + size_t(iRow) * size_t(pImage->stride) + size_t(iColumn) * 4;
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void AddScaled(Colour &sum, const Colour &c, float fWeight) {
    sum.r += c.r * fWeight;
    sum.g += c.g * fWeight;
    sum.b += c.b * fWeight;
    sum.a += c.a * fWeight;
}

// Averages one row between two 16.16 positions, weighting each pixel by the part covered. With a
// step of 1.5, the second destination pixel has x0 = 98304 and x1 = 196607: pixel 1 counts 0.5,
// pixel 2 counts 65535/65536, and the sum is divided by the width 98303/65536.
Colour ImageResampleGetSpan(const LwImage *pImage, LwInt32 iRow, int64_t x0, int64_t x1) {
    LwInt32 iFirst = LwInt32(x0 >> 16), iLast = LwInt32(x1 >> 16);
    // A span inside one pixel is that pixel's colour whatever its width. Returning here also
    // avoids dividing by zero when x0 equals x1.
    if (iFirst == iLast) {
        return Pixel(pImage, iRow, iFirst);
    }
    Colour sum = {0, 0, 0, 0};
    AddScaled(sum, Pixel(pImage, iRow, iFirst), float((int64_t(iFirst + 1) << 16) - x0) / 65536.0f);
    for (LwInt32 p = iFirst + 1; p < iLast; ++p) {
        AddScaled(sum, Pixel(pImage, iRow, p), 1.0f);
    }
    AddScaled(sum, Pixel(pImage, iRow, iLast), float(x1 - (int64_t(iLast) << 16)) / 65536.0f);
    float fWidth = float(x1 - x0) / 65536.0f;
    return {sum.r / fWidth, sum.g / fWidth, sum.b / fWidth, sum.a / fWidth};
}

}  // namespace

// Averages each source row across the span with ImageResampleGetSpan, then combines those rows by
// the height each one covers. An empty source or destination counts as success and writes no
// pixels.
LwImage *LwImageResample(LwImage *pDest, const LwImage *pSource) {
    // Both sides are read and written four bytes a pixel.
    if (pDest->depth != 32 || pSource->depth != 32) {
        _lwErrorRecord(E_LW_INVIMAGEDEPTH);
        return nullptr;
    }
    if (pSource->flags & lwIMAGEGAMMACORRECTED) {
        pDest->flags |= lwIMAGEGAMMACORRECTED;
    }
    if (pDest->height <= 0 || pDest->width <= 0 || pSource->width <= 0 || pSource->height <= 0) {
        return pDest;
    }
    if (!pDest->pixels || !pSource->pixels) {
        _lwErrorRecord(E_LW_NULLP);
        return nullptr;
    }
    // Source pixels per destination pixel in 16.16: 100 columns into 40 give 2.5, stored as
    // 163840.
    LwInt32 xStep = _lwRealToInt32(float(pSource->width) / float(pDest->width) * 65536.0f);
    LwInt32 yStep = _lwRealToInt32(float(pSource->height) / float(pDest->height) * 65536.0f);
    for (LwInt32 i = 0; i < pDest->height; ++i) {
        // Ending one unit short keeps the span out of the next row. At half size yStep is 131072,
        // so the first span is 0 to 131071 and covers rows 0 and 1, not row 2.
        int64_t y0 = int64_t(i) * yStep, y1 = y0 + yStep - 1;
        LwInt32 iTop = LwInt32(y0 >> 16), iBottom = LwInt32(y1 >> 16);
        LwUInt8 *pOut = pDest->pixels + size_t(i) * size_t(pDest->stride);
        for (LwInt32 j = 0; j < pDest->width; ++j) {
            int64_t x0 = int64_t(j) * xStep, x1 = x0 + xStep - 1;
            Colour c = {0, 0, 0, 0};
            if (iTop == iBottom) {
                // The whole span lies in one source row. Its weight cancels against fScale below:
                // at double size yStep is 32768, so 32767/65536 is multiplied by 65536/32767.
                AddScaled(c, ImageResampleGetSpan(pSource, iTop, x0, x1), float(yStep - 1) / 65536.0f);
            } else {
                // The top row counts from y0 to its lower edge, rows in between count fully, and
                // the bottom row counts up to y1.
                AddScaled(c, ImageResampleGetSpan(pSource, iTop, x0, x1), float((int64_t(iTop + 1) << 16) - y0) / 65536.0f);
                for (LwInt32 r = iTop + 1; r < iBottom; ++r) {
                    AddScaled(c, ImageResampleGetSpan(pSource, r, x0, x1), 1.0f);
                }
                AddScaled(c, ImageResampleGetSpan(pSource, iBottom, x0, x1), float(y1 - (int64_t(iBottom) << 16)) / 65536.0f);
            }
            // The row weights add up to y1 - y0, which is yStep - 1, over 65536. Multiplying by
            // the inverse turns the sum back into an average.
            float fScale = 65536.0f / float(yStep - 1);
            pOut[j * 4 + 0] = _lwRealToColorByte(c.r * fScale);
            pOut[j * 4 + 1] = _lwRealToColorByte(c.g * fScale);
            pOut[j * 4 + 2] = _lwRealToColorByte(c.b * fScale);
            pOut[j * 4 + 3] = _lwRealToColorByte(c.a * fScale);
        }
    }
    return pDest;
}

// Answers a new 32-bit image that the caller destroys, or null with everything made here released.
// A 4-bit or 8-bit source is first expanded into a temporary 32-bit image, because palette indices
// cannot be averaged.
LwImage *LwImageCreateResample(const LwImage *pSource, LwInt32 iWidth, LwInt32 iHeight) {
    LwImage *pDest = LwImageCreate(iWidth, iHeight, 32);
    if (!pDest) {
        return nullptr;
    }
    if (!LwImageAllocatePixels(pDest)) {
        LwImageDestroy(pDest);
        return nullptr;
    }
    if (pSource->depth == 32) {
        if (!pSource->pixels) {
            _lwErrorRecord(E_LW_NULLP);
            LwImageDestroy(pDest);
            return nullptr;
        }
        if (!LwImageResample(pDest, pSource)) {
            LwImageDestroy(pDest);
            return nullptr;
        }
        return pDest;
    }
    LwImage *pTemp = LwImageCreate(pSource->width, pSource->height, 32);
    // The order matters, as each step needs the one before it. LwImageCopy also refuses source
    // depths it cannot expand, such as 16.
    if (!pTemp || !LwImageAllocatePixels(pTemp) || !LwImageCopy(pTemp, pSource)) {
        if (pTemp) {
            LwImageDestroy(pTemp);
        }
        LwImageDestroy(pDest);
        return nullptr;
    }
    // The answer needs no test: both images are 32-bit and had their pixels allocated above.
    LwImageResample(pDest, pTemp);
    LwImageDestroy(pTemp);
    return pDest;
}

// ---- Masks ------------------------------------------------------------------------

static LwUInt8 Brightest(const LwRGBA &c) {
    // Takes the largest channel, not a weighted brightness: (10, 200, 30) gives 200.
    LwUInt8 m = c.red > c.green ? c.red : c.green;
    return m > c.blue ? m : c.blue;
}

// Writes each colour's brightest channel into its alpha. For a palettised image only the palette
// changes and the indices stay. Images of another depth, or without the data needed, come back
// unchanged and no error is recorded.
LwImage *LwImageMakeMask(LwImage *pImage) {
    if ((pImage->depth == 4 || pImage->depth == 8) && pImage->palette) {
        for (LwInt32 i = 0; i < PaletteEntries(pImage->depth); ++i) {
            pImage->palette[i].alpha = Brightest(pImage->palette[i]);
        }
    } else if (pImage->depth == 32 && pImage->pixels) {
        for (LwInt32 y = 0; y < pImage->height; ++y) {
            auto *pRow = reinterpret_cast<LwRGBA *>(pImage->pixels + size_t(y) * size_t(pImage->stride));
            for (LwInt32 x = 0; x < pImage->width; ++x) {
                pRow[x].alpha = Brightest(pRow[x]);
            }
        }
    }
    return pImage;
}

// Replaces the image's alpha with the mask's, keeping its colours. A palettised image is turned
// into a 32-bit one in place first, since pixels that share a palette entry may need different
// alphas.
LwImage *LwImageApplyMask(LwImage *pImage, const LwImage *pMask) {
    if (pImage->width != pMask->width || pImage->height != pMask->height) {
        _lwErrorRecord(E_LW_INVIMAGEMASK);
        return nullptr;
    }
    if (pImage->depth == 4 || pImage->depth == 8) {
        LwImage *pTemp = LwImageCreate(pImage->width, pImage->height, pImage->depth);
        if (!pTemp) {
            return nullptr;
        }
        // The temporary keeps the indices and palette, because the image's own block is released
        // before the 32-bit one is filled.
        if (!LwImageAllocatePixels(pTemp) || !LwImageCopy(pTemp, pImage)) {
            LwImageDestroy(pTemp);
            return nullptr;
        }
        LwImageFreePixels(pImage);
        // Set before allocating, so that the new block has four bytes a pixel and no palette.
        pImage->depth = 32;
        // A failed allocation leaves nothing to copy into: the image stays 32-bit without pixels.
        bool bDone = LwImageAllocatePixels(pImage) && LwImageCopy(pImage, pTemp);
        LwImageDestroy(pTemp);
        if (!bDone) {
            return nullptr;
        }
    }
    if (pImage->depth != 32) {
        _lwErrorRecord(E_LW_INVIMAGEFORMAT);
        return nullptr;
    }
    if (!pImage->pixels || !pMask->pixels) {
        _lwErrorRecord(E_LW_NULLP);
        return nullptr;
    }
    bool bPalette = (pMask->depth == 4 || pMask->depth == 8) && pMask->palette;
    // A mask of another depth, or a palettised one without a palette, has no alpha to give. The
    // image comes back with its alpha as it was, though possibly already converted to 32 bits.
    if (!bPalette && pMask->depth != 32) {
        return pImage;
    }
    for (LwInt32 y = 0; y < pImage->height; ++y) {
        auto *pRow = reinterpret_cast<LwRGBA *>(pImage->pixels + size_t(y) * size_t(pImage->stride));
        const LwUInt8 *pMaskRow = pMask->pixels + size_t(y) * size_t(pMask->stride);
        for (LwInt32 x = 0; x < pImage->width; ++x) {
            // A palettised mask gives the alpha of the entry its index selects, with the low
            // nibble rule of LwImageCopy. A 32-bit mask gives the fourth byte of its pixel.
            pRow[x].alpha = bPalette ? pMask->palette[pMask->depth == 4 ? pMaskRow[x] & 0xF : pMaskRow[x]].alpha
                                     : pMaskRow[x * 4 + 3];
        }
    }
    return pImage;
}

// ---- Gamma ----------------------------------------------------------------------

static LwUInt8 GammaEntry(LwInt32 i, float fPower) {
    // Maps i to [0, 1], raises it to the power and scales back to a byte. For gamma 2 the power is
    // 0.5, so 64 becomes about 127.75, and 128 after rounding. The clamp keeps the cast to a byte
    // from wrapping.
    LwInt32 v = _lwRealToInt32(255.0f * powf(float(i) / 255.0f, fPower) + 0.5f);
    return LwUInt8(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Rebuilds both tables: gammaMap uses the reciprocal of the value as its power, inverseGammaMap
// the value itself. The value must therefore not be 0. Images corrected earlier are not touched.
LwBool LwImageSetGamma(LwReal fGammaValue) {
    LwImageGlobals *pGlobals = _lwImageGlobals();
    pGlobals->gammaLevel = fGammaValue;
    pGlobals->gammaMap[0] = pGlobals->inverseGammaMap[0] = 0;
    for (LwInt32 i = 1; i < 256; ++i) {
        pGlobals->gammaMap[i] = GammaEntry(i, 1.0f / fGammaValue);
        pGlobals->inverseGammaMap[i] = GammaEntry(i, fGammaValue);
    }
    return 1;
}

LwReal LwImageGetGamma() { return _lwImageGlobals()->gammaLevel; }

// pDst and pSrc may be the same array, because each entry is read in full before it is written.
// Alpha is coverage rather than light, so it passes through unmapped.
static void MapRGB(LwRGBA *pDst, const LwRGBA *pSrc, LwInt32 iCount, const LwUInt8 *pMap) {
    for (LwInt32 i = 0; i < iCount; ++i) {
        pDst[i] = {pMap[pSrc[i].red], pMap[pSrc[i].green], pMap[pSrc[i].blue], pSrc[i].alpha};
    }
}

// Maps the colours in place: the palette for 4 and 8 bits, every pixel for 32. The flag is set at
// the end but not consulted, so a second call maps the colours a second time.
LwImage *LwImageGammaCorrect(LwImage *pImage) {
    const LwUInt8 *pMap = _lwImageGlobals()->gammaMap;
    if (pImage->depth == 4 || pImage->depth == 8) {
        if (!pImage->palette) {
            _lwErrorRecord(E_LW_NULLP);
            return nullptr;
        }
        MapRGB(pImage->palette, pImage->palette, PaletteEntries(pImage->depth), pMap);
    } else if (pImage->depth == 32) {
        if (!pImage->pixels) {
            _lwErrorRecord(E_LW_NULLP);
            return nullptr;
        }
        for (LwInt32 y = 0; y < pImage->height; ++y) {
            auto *pRow = reinterpret_cast<LwRGBA *>(pImage->pixels + size_t(y) * size_t(pImage->stride));
            MapRGB(pRow, pRow, pImage->width, pMap);
        }
    } else {
        _lwErrorRecord(E_LW_INVIMAGEDEPTH);
        return nullptr;
    }
    pImage->flags |= lwIMAGEGAMMACORRECTED;
    return pImage;
}

LwRGBA *LwRGBAGammaCorrect(LwRGBA *pRGB) {
    MapRGB(pRGB, pRGB, 1, _lwImageGlobals()->gammaMap);
    return pRGB;
}

LwBool _lwImageGammaCorrectArrayOfRGBA(LwRGBA *pDst, const LwRGBA *pSrc, LwInt32 iCount) {
    MapRGB(pDst, pSrc, iCount, _lwImageGlobals()->gammaMap);
    return 1;
}

// Goes back through the inverse table. Both tables round to bytes, so correcting a colour and
// undoing it need not give exactly the same value.
LwBool _lwImageGammaUnCorrectArrayOfRGBA(LwRGBA *pDst, const LwRGBA *pSrc, LwInt32 iCount) {
    MapRGB(pDst, pSrc, iCount, _lwImageGlobals()->inverseGammaMap);
    return 1;
}

// ---- Rasters ----------------------------------------------------------------------

namespace {

// Pixel depth of a raster format's pixel nibble (1 to 10).
LwInt32 FormatPixelDepth(LwInt32 iFormat) {
    static const LwInt32 s_aDepth[11] = {0, 16, 16, 16, 8, 32, 24, 16, 24, 32, 16};
    // The nibble is bits 8 to 11 of the format, so 0x500 selects entry 5, a depth of 32. It can
    // reach 15 while the table ends at 10, hence the bound below.
    LwInt32 iNibble = (iFormat >> 8) & 0xF;
    return iNibble <= 10 ? s_aDepth[iNibble] : 0;
}

}  // namespace

// Asks the device which raster suits the image and passes the answer back through the four
// pointers. They are written only when the device succeeds. A raster that differs from the image
// is not an error; it only produces a debug message.
LwImage *LwImageFindRasterFormat(LwImage *pImage, LwInt32 iRasterType, LwInt32 *piWidth, LwInt32 *piHeight,
                                 LwInt32 *piDepth, LwInt32 *piFormat) {
    // Only a description for the device to fill in; no raster is created.
    LwRaster raster = {};
    if (!_lwStandardCall(lwSTANDARDIMAGEFINDRASTERFORMAT, &raster, pImage, iRasterType)) {
        return nullptr;
    }
    *piWidth = raster.m_iWidth;
    *piHeight = raster.m_iHeight;
    *piDepth = raster.m_iDepth;
    *piFormat = (raster.m_uType & 0xFF) | LwRasterGetFormat(&raster);

    LwInt32 iFormat = LwRasterGetFormat(&raster);
    LwInt32 iRasterPalette = iFormat & lwRASTERFORMATPAL4 ? 4 : iFormat & lwRASTERFORMATPAL8 ? 8 : 0;
    LwInt32 iImagePalette = pImage->depth == 4 || pImage->depth == 8 ? pImage->depth : 0;
    bool bImagePalettised = pImage->palette != nullptr;
    bool bRasterPalettised = (iFormat & (lwRASTERFORMATPAL4 | lwRASTERFORMATPAL8)) != 0;
    LwInt32 iRasterDepth = FormatPixelDepth(iFormat);
    // Compares size, palette use and pixel depth. The depth is held against 32 because image
    // colours, in pixels or palette, are four-byte LwRGBA values.
    if (raster.m_iWidth != pImage->width || raster.m_iHeight != pImage->height ||
        bImagePalettised != bRasterPalettised || iRasterPalette != iImagePalette || iRasterDepth != 32) {
        _lwdbsprintf("Image Conversion:\nImage: width=%d height=%d pixel depth=%d palette depth=%d palettised=%s\n"
                     "Raster: width=%d height=%d pixel depth=%d palette depth=%d palettised=%s format=0x%x",
                     pImage->width, pImage->height, 32, iImagePalette, bImagePalettised ? "Yes" : "No",
                     raster.m_iWidth, raster.m_iHeight, iRasterDepth, iRasterPalette,
                     bRasterPalettised ? "Yes" : "No", iFormat);
    }
    return pImage;
}

// The device does the copying. The raster's gamma mark is then carried over, so the image shows
// that its colours have already been mapped.
LwImage *LwImageSetFromRaster(LwImage *pImage, LwRaster *pRaster) {
    if (!_lwStandardCall(lwSTANDARDIMAGEGETRASTER, pImage, pRaster, 0)) {
        return nullptr;
    }
    if (pRaster->m_uPrivateFlags & lwRASTERGAMMACORRECTED) {
        pImage->flags |= lwIMAGEGAMMACORRECTED;
    }
    return pImage;
}

LwInt32 LwRGBAToPixel(LwRGBA *pRGBIn, LwInt32 iRasterFormat) {
    // The device call's result is not passed on, so 0 is what the caller gets if the device writes
    // nothing.
    LwInt32 iPixel = 0;
    _lwStandardCall(lwSTANDARDRGBTOPIXEL, &iPixel, pRGBIn, iRasterFormat);
    return iPixel;
}

LwRGBA *LwRGBASetFromPixel(LwRGBA *pRGBOut, LwInt32 iPixelValue, LwInt32 iRasterFormat) {
    // The pixel travels by address, as the device call takes pointers for both values. If the
    // device writes nothing, the colour keeps what the caller had in it.
    _lwStandardCall(lwSTANDARDPIXELTORGB, pRGBOut, &iPixelValue, iRasterFormat);
    return pRGBOut;
}

// Has to be called before the module opens, because _lwImageOpen fixes the size of the records.
// The constructor runs in LwImageCreate and the destructor in LwImageDestroy; LwImageCopy does not
// run fpCopy, as it handles only palette, pixels and the gamma flag.
LwInt32 LwImageRegisterPlugin(LwInt32 iSize, LwUInt32 uPluginID, LwPluginObjectConstructor fpConstruct,
                              LwPluginObjectDestructor fpDestruct, LwPluginObjectCopy fpCopy) {
    return _lwPluginRegistryAddPlugin(&imageTKList, iSize, uPluginID, fpConstruct, fpDestruct, fpCopy);
}

LwInt32 LwImageGetPluginOffset(LwUInt32 uPluginID) {
    return _lwPluginRegistryGetPluginOffset(&imageTKList, uPluginID);
}

LwBool LwImageValidatePlugins(const LwImage *pImage) {
    return _lwPluginRegistryValidateObject(&imageTKList, pImage);
}
