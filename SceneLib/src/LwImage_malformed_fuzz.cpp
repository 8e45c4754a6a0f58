// Malformed-stream rows of the image chunk.
#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwImage.h"

#include <cstring>

namespace {

using namespace lwmalformed;

// Pixels and padding from a pattern, palette entries after them.
LwImage *SeedImage(LwInt32 iWidth, LwInt32 iHeight, LwInt32 iDepth) {
    // The fill runs past the rows into the palette, because an allocated image keeps both in one
    // block. A 5 by 3 image of depth 4 has stride 8, so 3 * 8 + 64 = 88 bytes get the pattern.
    LwImage *pImage = LwImageAllocatePixels(LwImageCreate(iWidth, iHeight, iDepth));
    size_t uBytes = size_t(pImage->stride) * size_t(iHeight) + (iDepth <= 8 ? 4u << iDepth : 0u);
    for (size_t i = 0; i < uBytes; ++i) {
        pImage->pixels[i] = LwUInt8(i * 37 + 11);
    }
    return pImage;
}

Bytes ImageChunk(const LwImage *pImage) {
    return Written([&](LwStream *s) { LwImageStreamWrite(pImage, s); });
}

std::vector<Bytes> ImageSeeds() {
    std::vector<Bytes> seeds;
    for (LwInt32 iDepth : {4, 8, 32}) {
        LwImage *pImage = SeedImage(5, 3, iDepth);
        seeds.push_back(ImageChunk(pImage));
        LwImageDestroy(pImage);
    }
    return seeds;
}

// Rows stored 8 bytes wider than the image's own: read back at its own stride.
std::vector<Bytes> WideStrideImageSeeds() {
    // Two rows of 20 bytes, where three 32-bit pixels need 12.
    std::vector<LwUInt8> rows(2 * 20);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i] = LwUInt8(i * 13 + 5);
    }
    LwImage *pImage = LwImageCreate(3, 2, 32);
    LwImageSetStride(LwImageSetPixels(pImage, rows.data()), 20);
    Bytes seed = ImageChunk(pImage);
    // The rows belong to the vector, so the image lets go of them before it is destroyed.
    LwImageSetPixels(pImage, nullptr);
    LwImageDestroy(pImage);
    return {seed};
}

bool ReadImage(LwStream *in, LwStream *out) {
    // The reader expects the stream to stand behind the chunk's own header, so that header is
    // found first.
    if (!LwStreamFindChunk(in, 24, nullptr, nullptr))
        return false;
    LwImage *pImage = LwImageStreamRead(in);
    if (!pImage)
        return false;
    LwImageStreamWrite(pImage, out);
    LwImageDestroy(pImage);
    return true;
}

} // namespace

LW_MALFORMED_ROW(kImageRow) = {
    .m_pName = "image",
    .m_fpSeeds = ImageSeeds,
    .m_fpRead = ReadImage,
};

// The reader packs the rows to stride 12, so the rewritten chunk is 2 * 8 = 16 bytes shorter than
// the seed and cannot match it.
LW_MALFORMED_ROW(kWideStrideImageRow) = {
    .m_pName = "image with wider stored rows",
    .m_fpSeeds = WideStrideImageSeeds,
    .m_fpRead = ReadImage,
    .m_bSeedsRewriteExactly = false,
};
