// Helpers of the raster, image, quantizer and texture tests: the pending
// error, images filled from a list of colours, a raster given pixel memory
// of the test's own (the null device never has any), and image files in a
// recording file system. Tests only.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/LwRaster.h"
#include "SceneLib/src/LwTestHost.h"
#include "SceneLib/src/plcore/LwStream.h"
#include "SceneLib/tool/fsyst/LtFSManager.h"
#include "SceneLib/tool/fsyst/LtTestFS.h"

inline LwInt32 LwTakeErrorCode() {
    LwError error;
    LwErrorGet(&error);
    return error.m_iErrorCode;
}

// Runs a chunk reader on the bytes, after their first chunk header of the type.
template <typename Reader>
auto LwTestReadChunk(std::vector<LwUInt8> bytes, LwUInt32 uType, Reader &&read) {
    LwMemory mem = {bytes.data(), LwUInt32(bytes.size())};
    LwStream *pIn = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    auto result = LwStreamFindChunk(pIn, uType, nullptr, nullptr) ? read(pIn) : nullptr;
    LwStreamClose(pIn, nullptr);
    return result;
}

// A 32-bit image of the given size whose pixels repeat the colours in order.
inline LwImage *LwTestImage32(LwInt32 iWidth, LwInt32 iHeight, const std::vector<LwRGBA> &colours) {
    LwImage *pImage = LwImageAllocatePixels(LwImageCreate(iWidth, iHeight, 32));
    for (LwInt32 i = 0; i < iWidth * iHeight; ++i) {
        auto *pRow = reinterpret_cast<LwRGBA *>(pImage->pixels + (i / iWidth) * pImage->stride);
        pRow[i % iWidth] = colours[size_t(i) % colours.size()];
    }
    return pImage;
}

// A palettised image: palette entries from the list, pixel i holds index i % entries.
inline LwImage *LwTestImagePalettised(LwInt32 iWidth, LwInt32 iHeight, LwInt32 iDepth,
                                      const std::vector<LwRGBA> &palette) {
    LwImage *pImage = LwImageAllocatePixels(LwImageCreate(iWidth, iHeight, iDepth));
    memset(pImage->palette, 0, sizeof(LwRGBA) << iDepth);
    memcpy(pImage->palette, palette.data(), palette.size() * sizeof(LwRGBA));
    for (LwInt32 i = 0; i < iWidth * iHeight; ++i) {
        pImage->pixels[(i / iWidth) * pImage->stride + i % iWidth] = LwUInt8(size_t(i) % palette.size());
    }
    return pImage;
}

// Lends a raster pixel (and palette) memory for the scope, as a device that
// allocates would; taken back before the raster is destroyed.
struct LwTestRasterPixels {
    LwRaster *m_pRaster;
    std::vector<LwUInt8> m_pixels, m_palette;
    explicit LwTestRasterPixels(LwRaster *pRaster)
        : m_pRaster(pRaster), m_pixels(size_t(pRaster->m_iStride) * size_t(pRaster->m_iHeight) * 2, 0xEE),
          m_palette(1024, 0xEE) {
        pRaster->m_pPixels = pRaster->m_pSavedPixels = m_pixels.data();
        pRaster->m_pPalette = m_palette.data();
    }
    ~LwTestRasterPixels() { m_pRaster->m_pPixels = m_pRaster->m_pSavedPixels = m_pRaster->m_pPalette = nullptr; }
};

// A recording file system as the default, for image files by name; the
// manager closes with the scope.
struct LwTestImageFiles {
    LtFileSystem *m_pFS = nullptr;
    bool Open() {
        if (!LtFSManagerOpen(2, 0)) {
            return false;
        }
        m_pFS = LtRecordingFS::Create("rec", "R:", 2);
        if (!m_pFS || !LtFSManagerRegister(m_pFS)) {
            return false;
        }
        LtFSManagerSetDefaultFileSystem(m_pFS);
        return true;
    }
    void Add(const std::string &name) { (*LtRecordingFS::Of(m_pFS)->m_pFiles)[name] = {}; }
    ~LwTestImageFiles() { LtFSManagerClose(); }
};
