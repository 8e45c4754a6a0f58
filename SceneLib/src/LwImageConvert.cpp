// Converters between images and five fixed raster pixel layouts (8888, 888,
// 4444, 1555, 565; 32- or 16-bit pixels in host order), box-filtered mip
// levels, the alpha kind of an image and the nearest palette colour.

#include <cstring>

#include "SceneLib/src/LwImage.h"

namespace {

// One raster pixel format as data: bytes per pixel and the pair that turns a colour into a pixel
// value and back. The loops below take it by reference, so a further layout needs a constant and
// its wrappers but no new loop. For a two-byte layout the packed value must fit in the low 16
// bits, as Store drops the rest.
struct Layout {
    LwInt32 m_iBytes;
    LwUInt32 (*m_fpPack)(const LwRGBA &c);
    LwRGBA (*m_fpUnpack)(LwUInt32 uPixel);
};

// Alpha is in the top byte: red 0x11, green 0x22, blue 0x33 and alpha 0x44 pack to 0x44112233. No
// bits are lost either way.
constexpr Layout k8888 = {
    4, [](const LwRGBA &c) { return LwUInt32(c.alpha) << 24 | LwUInt32(c.red) << 16 | LwUInt32(c.green) << 8 | c.blue; },
    [](LwUInt32 p) { return LwRGBA{LwUInt8(p >> 16), LwUInt8(p >> 8), LwUInt8(p), LwUInt8(p >> 24)}; }};
// Still four bytes per pixel, not three. The top byte is written as 0xFF and ignored on reading,
// so the alpha of the image is lost.
constexpr Layout k888 = {
    4, [](const LwRGBA &c) { return 0xFFu << 24 | LwUInt32(c.red) << 16 | LwUInt32(c.green) << 8 | c.blue; },
    [](LwUInt32 p) { return LwRGBA{LwUInt8(p >> 16), LwUInt8(p >> 8), LwUInt8(p), 255}; }};
constexpr Layout k4444 = {
    2,
    [](const LwRGBA &c) {
        // Each channel keeps its top four bits, so 0xAB is stored as 0xA.
        return LwUInt32(c.alpha >> 4) << 12 | LwUInt32(c.red >> 4) << 8 | LwUInt32(c.green >> 4) << 4 | LwUInt32(c.blue >> 4);
    },
    [](LwUInt32 p) {
        // The four bits return to the high half with zeros below, so a channel of 255 comes back
        // as 240.
        return LwRGBA{LwUInt8((p >> 8 & 0xF) << 4), LwUInt8((p >> 4 & 0xF) << 4), LwUInt8((p & 0xF) << 4),
                      LwUInt8((p >> 12 & 0xF) << 4)};
    }};
constexpr Layout k1555 = {
    2,
    [](const LwRGBA &c) {
        // Alpha shrinks to its top bit: 128 and above sets bit 15, 127 and below clears it.
        return LwUInt32(c.alpha >> 7) << 15 | LwUInt32(c.red >> 3) << 10 | LwUInt32(c.green >> 3) << 5 | LwUInt32(c.blue >> 3);
    },
    [](LwUInt32 p) {
        // Five-bit colours come back as multiples of 8, 248 at most, while the alpha bit widens to
        // exactly 0 or 255.
        return LwRGBA{LwUInt8((p >> 10 & 0x1F) << 3), LwUInt8((p >> 5 & 0x1F) << 3), LwUInt8((p & 0x1F) << 3),
                      LwUInt8(p & 0x8000 ? 255 : 0)};
    }};
// Green has six bits and there is no alpha. White packs to 0xFFFF and comes back as 248, 252, 248
// with alpha 255.
constexpr Layout k565 = {
    2, [](const LwRGBA &c) { return LwUInt32(c.red >> 3) << 11 | LwUInt32(c.green >> 2) << 5 | LwUInt32(c.blue >> 3); },
    [](LwUInt32 p) {
        return LwRGBA{LwUInt8((p >> 11 & 0x1F) << 3), LwUInt8((p >> 5 & 0x3F) << 2), LwUInt8((p & 0x1F) << 3), 255};
    }};

// Copies bytewise because the caller's base address and stride need not keep pixels aligned for a
// direct 16- or 32-bit write.
void Store(LwUInt8 *pAt, const Layout &layout, LwUInt32 uPixel) {
    if (layout.m_iBytes == 4) {
        memcpy(pAt, &uPixel, 4);
    } else {
        // Narrowing before the copy picks the low half by value; copying two bytes of the 32-bit
        // variable would depend on the byte order.
        LwUInt16 uShort = LwUInt16(uPixel);
        memcpy(pAt, &uShort, 2);
    }
}

// The counterpart of Store. Two-byte pixels are widened with zeros, so the unpackers see nothing
// above bit 15.
LwUInt32 Load(const LwUInt8 *pAt, const Layout &layout) {
    if (layout.m_iBytes == 4) {
        LwUInt32 uPixel;
        memcpy(&uPixel, pAt, 4);
        return uPixel;
    }
    LwUInt16 uShort;
    memcpy(&uShort, pAt, 2);
    return uShort;
}

// Returns false and leaves the colour unwritten when the depth is unknown or the palette is
// missing. The coordinates and the pixel block are not checked; callers must do that first.
bool ColourAt(const LwImage *pImage, LwInt32 x, LwInt32 y, LwRGBA *pColour) {
    const LwUInt8 *pRow = pImage->pixels + size_t(y) * size_t(pImage->stride);
    if (pImage->depth == 32) {
        memcpy(pColour, pRow + x * 4, 4);
        return true;
    }
    // Both palettised depths use one byte per pixel. At depth 4 only the low four bits form the
    // index, which keeps it within 16 entries.
    if ((pImage->depth == 4 || pImage->depth == 8) && pImage->palette) {
        *pColour = pImage->palette[pImage->depth == 4 ? pRow[x] & 0xF : pRow[x]];
        return true;
    }
    return false;
}

LwBool RasterFromImage(LwUInt8 *pPixels, LwInt32 iStride, const LwImage *pImage, const Layout &layout) {
    // This test admits the same depths as ColourAt, so its result can be ignored in the loop and
    // the colour is set for each pixel.
    if (!pImage->pixels || (pImage->depth != 32 && !((pImage->depth == 4 || pImage->depth == 8) && pImage->palette))) {
        return 0;
    }
    for (LwInt32 y = 0; y < pImage->height; ++y) {
        for (LwInt32 x = 0; x < pImage->width; ++x) {
            LwRGBA c;
            ColourAt(pImage, x, y, &c);
            // The stride counts bytes and may exceed the width times the pixel size; padding at
            // the row ends is left untouched. The raster must have room for the full width and
            // height of the image.
            Store(pPixels + size_t(y) * size_t(iStride) + size_t(x) * size_t(layout.m_iBytes), layout,
                  layout.m_fpPack(c));
        }
    }
    return 1;
}

// Channel sums of a (1 << level)-square block.
void BlockSum(const LwImage *pImage, LwInt32 x0, LwInt32 y0, LwInt32 iSide, LwUInt32 aSum[4]) {
    // Adds to the sums without clearing them, so the caller must start from zeros. The whole block
    // must lie inside the image.
    for (LwInt32 y = y0; y < y0 + iSide; ++y) {
        for (LwInt32 x = x0; x < x0 + iSide; ++x) {
            LwRGBA c;
            ColourAt(pImage, x, y, &c);
            aSum[0] += c.red;
            aSum[1] += c.green;
            aSum[2] += c.blue;
            aSum[3] += c.alpha;
        }
    }
}

// The block readers: through the palette (depth 8) or direct (depth 32).
void _lwRGBAFromImage8(const LwImage *pImage, LwInt32 x0, LwInt32 y0, LwInt32 iSide, LwUInt32 aSum[4]) {
    BlockSum(pImage, x0, y0, iSide, aSum);
}
void _lwRGBAFromImage32(const LwImage *pImage, LwInt32 x0, LwInt32 y0, LwInt32 iSide, LwUInt32 aSum[4]) {
    BlockSum(pImage, x0, y0, iSide, aSum);
}

LwBool MipmapFromImage(LwUInt8 *pPixels, LwInt32 iStride, const LwImage *pImage, LwInt32 iLevel,
                       const Layout &layout) {
    // mipmapPixFns: readers for depths 8 and 32 only.
    auto fpRead = pImage->depth == 8 && pImage->palette ? _lwRGBAFromImage8
                  : pImage->depth == 32                  ? _lwRGBAFromImage32
                                                         : nullptr;
    // A depth-4 image is refused here, even with a palette, although the plain converters accept
    // it.
    if (!fpRead || !pImage->pixels || iLevel < 0 || iLevel > 15) {
        return 0;
    }
    LwInt32 iSide = 1 << iLevel;
    // The shift rounds down, so source columns and rows that do not fill a block are dropped: a
    // width of 5 at level 1 gives 2 pixels and column 4 is unused. It also keeps each block inside
    // the image.
    for (LwInt32 y = 0; y < (pImage->height >> iLevel); ++y) {
        for (LwInt32 x = 0; x < (pImage->width >> iLevel); ++x) {
            LwUInt32 aSum[4] = {0, 0, 0, 0};
            fpRead(pImage, x * iSide, y * iSide, iSide, aSum);
            // A block holds 4 to the power of the level pixels, so shifting by twice the level
            // gives the mean, rounded down. At level 1, reds 10, 20, 30 and 41 sum to 101, and 101
            // >> 2 is 25. Alpha is averaged on its own and does not weight the colours.
            LwRGBA c = {LwUInt8(aSum[0] >> 2 * iLevel), LwUInt8(aSum[1] >> 2 * iLevel), LwUInt8(aSum[2] >> 2 * iLevel),
                        LwUInt8(aSum[3] >> 2 * iLevel)};
            Store(pPixels + size_t(y) * size_t(iStride) + size_t(x) * size_t(layout.m_iBytes), layout,
                  layout.m_fpPack(c));
        }
    }
    return 1;
}

LwBool ImageFromRaster(LwImage *pImage, const LwUInt8 *pPixels, LwInt32 iStride, const Layout &layout) {
    // Only a 32-bit image can be filled; nothing here maps colours back to a palette.
    if (pImage->depth != 32 || !pImage->pixels) {
        return 0;
    }
    // The image size drives the loop, so the raster must be at least that large.
    for (LwInt32 y = 0; y < pImage->height; ++y) {
        for (LwInt32 x = 0; x < pImage->width; ++x) {
            LwRGBA c = layout.m_fpUnpack(
                Load(pPixels + size_t(y) * size_t(iStride) + size_t(x) * size_t(layout.m_iBytes), layout));
            memcpy(pImage->pixels + size_t(y) * size_t(pImage->stride) + size_t(x) * 4, &c, 4);
        }
    }
    return 1;
}

}  // namespace

LwBool _lwRasterSetFromImage8888(LwUInt8 *p, LwInt32 s, const LwImage *i) { return RasterFromImage(p, s, i, k8888); }
LwBool _lwRasterSetFromImage888(LwUInt8 *p, LwInt32 s, const LwImage *i) { return RasterFromImage(p, s, i, k888); }
LwBool _lwRasterSetFromImage4444(LwUInt8 *p, LwInt32 s, const LwImage *i) { return RasterFromImage(p, s, i, k4444); }
LwBool _lwRasterSetFromImage1555(LwUInt8 *p, LwInt32 s, const LwImage *i) { return RasterFromImage(p, s, i, k1555); }
LwBool _lwRasterSetFromImage565(LwUInt8 *p, LwInt32 s, const LwImage *i) { return RasterFromImage(p, s, i, k565); }

// The image passed in is the full-size one; the level selects how far it is reduced, and the pixel
// pointer and stride belong to the reduced raster.
LwBool _lwMipmapRasterSetFromImage8888(LwUInt8 *p, LwInt32 s, const LwImage *i, LwInt32 l) {
    return MipmapFromImage(p, s, i, l, k8888);
}
LwBool _lwMipmapRasterSetFromImage888(LwUInt8 *p, LwInt32 s, const LwImage *i, LwInt32 l) {
    return MipmapFromImage(p, s, i, l, k888);
}
LwBool _lwMipmapRasterSetFromImage4444(LwUInt8 *p, LwInt32 s, const LwImage *i, LwInt32 l) {
    return MipmapFromImage(p, s, i, l, k4444);
}
LwBool _lwMipmapRasterSetFromImage1555(LwUInt8 *p, LwInt32 s, const LwImage *i, LwInt32 l) {
    return MipmapFromImage(p, s, i, l, k1555);
}
LwBool _lwMipmapRasterSetFromImage565(LwUInt8 *p, LwInt32 s, const LwImage *i, LwInt32 l) {
    return MipmapFromImage(p, s, i, l, k565);
}

LwBool _lwImageSetFromRaster8888(LwImage *i, const LwUInt8 *p, LwInt32 s) { return ImageFromRaster(i, p, s, k8888); }
LwBool _lwImageSetFromRaster888(LwImage *i, const LwUInt8 *p, LwInt32 s) { return ImageFromRaster(i, p, s, k888); }
LwBool _lwImageSetFromRaster4444(LwImage *i, const LwUInt8 *p, LwInt32 s) { return ImageFromRaster(i, p, s, k4444); }
LwBool _lwImageSetFromRaster1555(LwImage *i, const LwUInt8 *p, LwInt32 s) { return ImageFromRaster(i, p, s, k1555); }
LwBool _lwImageSetFromRaster565(LwImage *i, const LwUInt8 *p, LwInt32 s) { return ImageFromRaster(i, p, s, k565); }

LwInt32 _lwImageFindAlphaType(const LwImage *pImage) {
    bool bPalette = pImage->depth == 4 || pImage->depth == 8;
    // An image whose colours cannot be read is reported as opaque.
    if ((!bPalette && pImage->depth != 32) || !pImage->pixels || (bPalette && !pImage->palette)) {
        return 1;
    }
    // Palette colours count as opaque from 240 up; true colours only at 255.
    const LwInt32 iOpaque = bPalette ? 240 : 255;
    LwInt32 iType = 1;
    for (LwInt32 y = 0; y < pImage->height; ++y) {
        for (LwInt32 x = 0; x < pImage->width; ++x) {
            LwRGBA c = {};
            ColourAt(pImage, x, y, &c);
            // Low alpha raises the answer to 2 but the scan goes on, since a later pixel may still
            // be translucent. The first value between the limits settles it as 3. A 32-bit alpha
            // of 250 gives 3, while the same value in a palette counts as opaque. Palette entries
            // that no pixel uses have no influence.
            if (c.alpha <= 15) {
                iType = 2;
            } else if (c.alpha < iOpaque) {
                return 3;
            }
        }
    }
    return iType;
}

LwInt32 _lwImageFindNearestPaletteColor(const LwRGBA *pPalette, const LwRGBA *pColor, LwInt32 iCount) {
    LwInt32 iBest = 0;
    // A negative distance means no entry has been compared yet, so the first one is taken whatever
    // its distance.
    int64_t iBestDistance = -1;
    for (LwInt32 i = 0; i < iCount; ++i) {
        int64_t dr = pPalette[i].red - pColor->red, dg = pPalette[i].green - pColor->green;
        int64_t db = pPalette[i].blue - pColor->blue, da = pPalette[i].alpha - pColor->alpha;
        // Squared differences with a weight per channel: green off by 1 costs 59, blue off by 3
        // costs 99 and red off by 2 costs 120, so the green miss wins.
        int64_t iDistance = 30 * dr * dr + 59 * dg * dg + 11 * db * db + 50 * da * da;
        // The strict comparison keeps the lowest index among equal distances. With a count of zero
        // the result is also index 0.
        if (iBestDistance < 0 || iDistance < iBestDistance) {
            iBestDistance = iDistance;
            iBest = i;
        }
    }
    return iBest;
}
