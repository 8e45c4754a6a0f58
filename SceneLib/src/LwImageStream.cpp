// The image chunk (type 24): a struct of width, height, depth and stored
// stride, the rows as held in memory, then the palette for depths 4 and 8.
// The reader checks every field, and the payload against the bytes the
// stream still holds, before it allocates anything.

#include <cstring>

#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/plcore/LwError.h"
#include "SceneLib/src/plcore/LwMemory.h"
#include "SceneLib/src/plcore/LwStream.h"

namespace {

constexpr LwUInt32 lwID_IMAGE = 24;

LwUInt32 PaletteBytes(LwInt32 iDepth) { return iDepth <= 8 ? 4u << iDepth : 0u; }

bool ReadFailed() {
    _lwErrorRecord(E_LW_READ);
    return false;
}

}  // namespace

LwUInt32 LwImageStreamGetSize(const LwImage *pImage) {
    return 28 + LwUInt32(pImage->stride) * LwUInt32(pImage->height) + PaletteBytes(pImage->depth);
}

const LwImage *LwImageStreamWrite(const LwImage *pImage, LwStream *pStream) {
    if (!_lwStreamWriteChunkHeader(pStream, lwID_IMAGE, LwImageStreamGetSize(pImage)) ||
        !_lwStreamWriteChunkHeader(pStream, lwID_STRUCT, 16)) {
        return nullptr;
    }
    const LwInt32 aStruct[4] = {pImage->width, pImage->height, pImage->depth, pImage->stride};
    const LwUInt32 uPixels = LwUInt32(pImage->stride) * LwUInt32(pImage->height);
    if (!LwStreamWriteInt32(pStream, aStruct, sizeof aStruct) ||
        (uPixels && !LwStreamWrite(pStream, pImage->pixels, uPixels)) ||
        (pImage->depth <= 8 && !LwStreamWrite(pStream, pImage->palette, PaletteBytes(pImage->depth)))) {
        return nullptr;
    }
    return pImage;
}

LwImage *LwImageStreamRead(LwStream *pStream) {
    LwUInt32 uStructLength = 0;
    if (!_lwStreamFindChunkAnyVersion(pStream, lwID_STRUCT, &uStructLength, nullptr)) {
        return nullptr;
    }
    LwInt32 aStruct[4];
    if (uStructLength < sizeof aStruct) {
        ReadFailed();
        return nullptr;
    }
    if (!LwStreamReadInt32(pStream, aStruct, sizeof aStruct)) {
        return nullptr;
    }
    if (uStructLength > sizeof aStruct && !LwStreamSkip(pStream, uStructLength - LwUInt32(sizeof aStruct))) {
        return nullptr;
    }
    const LwInt32 iWidth = aStruct[0], iHeight = aStruct[1], iDepth = aStruct[2], iStored = aStruct[3];
    if (iWidth < 0 || iHeight < 0 || (iDepth != 4 && iDepth != 8 && iDepth != 32)) {
        ReadFailed();
        return nullptr;
    }
    const int64_t iRowBytes = int64_t(iWidth) * ((iDepth + 7) / 8);
    const int64_t iPayload = int64_t(iStored) * iHeight + PaletteBytes(iDepth);
    if (iStored < iRowBytes || iPayload > 0x7FFFFFFF || iPayload > int64_t(_lwStreamBytesLeft(pStream))) {
        ReadFailed();
        return nullptr;
    }
    // The stored rows and palette come in as they arrive, so a size field
    // never becomes an allocation the stream cannot fill.
    auto *pStored = static_cast<LwUInt8 *>(_lwStreamReadAllocated(pStream, LwUInt32(iPayload), 0x230018));
    if (!pStored) {
        ReadFailed();
        return nullptr;
    }
    LwImage *pImage = LwImageCreate(iWidth, iHeight, iDepth);
    if (!pImage) {
        LwFree(pStored);
        return nullptr;
    }
    const LwInt32 iOwnStride = LwInt32((iRowBytes + 3) & ~int64_t(3));
    if (iStored == iOwnStride) {
        // Laid out as the image's own block: rows, then the palette.
        pImage->stride = iOwnStride;
        pImage->pixels = pStored;
        pImage->palette = iDepth <= 8 ? reinterpret_cast<LwRGBA *>(pStored + size_t(iStored) * size_t(iHeight))
                                      : nullptr;
        pImage->flags |= lwIMAGEOWNSPIXELS;
        return pImage;
    }
    if (!LwImageAllocatePixels(pImage)) {
        LwFree(pStored);
        LwImageDestroy(pImage);
        return nullptr;
    }
    // Rows of another stride: the common part of each, padding zeroed, the stored surplus skipped.
    const size_t uCopy = size_t(iStored < pImage->stride ? iStored : pImage->stride);
    for (LwInt32 y = 0; y < iHeight; ++y) {
        LwUInt8 *pRow = pImage->pixels + size_t(y) * size_t(pImage->stride);
        memcpy(pRow, pStored + size_t(y) * size_t(iStored), uCopy);
        memset(pRow + uCopy, 0, size_t(pImage->stride) - uCopy);
    }
    if (iDepth <= 8) {
        memcpy(pImage->palette, pStored + size_t(iStored) * size_t(iHeight), PaletteBytes(iDepth));
    }
    LwFree(pStored);
    return pImage;
}
