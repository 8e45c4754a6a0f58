/*
 * Checks images from their pixel memory up to files found by name: allocation, copying, resizing,
 * resampling, gamma, masks, the stream chunk, raster pixel layouts and the search path. The tests
 * run on a started engine whose pending error is read out first, so an error code taken later
 * belongs to the call under test. Chunk tests write an image to bytes, often patch or cut them,
 * and read them back through the chunk reader. File tests add a recording file system and register
 * callbacks that log names in globals instead of decoding anything. Images are destroyed by the
 * test that made them, and some tests compare the count of live allocations to show that nothing
 * leaked.
 */
#include "SceneLib/src/LwImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/plcore/LwStream.h"

namespace {

using lwmalformed::Bytes;
using lwmalformed::Written;

struct LwImageTest : ::testing::Test {
    LwTestEngine m_engine;
    void SetUp() override {
        ASSERT_TRUE(m_engine.m_bStart);
        LwTakeErrorCode();
    }
};

// Null means either that no chunk of type 24 was found or that the reader refused it.
LwImage *ReadChunk(const Bytes &bytes) { return LwTestReadChunk(bytes, 24, LwImageStreamRead); }

Bytes ChunkOf(const LwImage *pImage) {
    return Written([&](LwStream *s) { LwImageStreamWrite(pImage, s); });
}

// A row takes one byte a pixel at depths 4 and 8 and is padded to a multiple of four, so width 5
// gives stride 8. The palette adds 4 << depth bytes: the block is 8 + 64 = 72 bytes at depth 4 and
// 8 + 1024 at depth 8.
TEST_F(LwImageTest, PixelBlocksKeepThePaletteBehindTheRows) {
    struct Case {
        LwInt32 iDepth, iStride, iPaletteBytes;
    };
    for (const Case &c : {Case{8, 8, 1024}, Case{32, 20, 0}, Case{4, 8, 64}}) {
        LwImage *pImage = LwImageCreate(5, 1, c.iDepth);
        ASSERT_EQ(LwImageAllocatePixels(pImage), pImage);
        EXPECT_EQ(LwImageGetStride(pImage), c.iStride);
        EXPECT_EQ(LwTestMemory::s_Live.at(pImage->pixels).m_uSize, size_t(c.iStride + c.iPaletteBytes));
        EXPECT_EQ(reinterpret_cast<LwUInt8 *>(pImage->palette), c.iPaletteBytes ? pImage->pixels + c.iStride : nullptr);
        EXPECT_EQ(pImage->flags, lwIMAGEOWNSPIXELS);
        LwImageDestroy(pImage);
    }
    // 0x10000 rows of 0x40000 bytes make 2^34, whose low 32 bits are zero. A size computed in 32
    // bits would come out as 0 and pass, so the allocation has to be refused.
    LwImage *pHuge = LwImageCreate(0x10000, 0x10000, 32);
    EXPECT_EQ(LwImageAllocatePixels(pHuge), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_INVIMAGESIZE);
    LwImageDestroy(pHuge);
}

TEST_F(LwImageTest, FreeingPixelsReleasesOnlyAnOwnedBlock) {
    std::vector<LwUInt8> lent(64);
    LwImage *pImage = LwImageCreate(4, 4, 32);
    LwImageSetStride(LwImageSetPixels(pImage, lent.data()), 16);
    // Counted while the image holds lent memory: dropping that memory must not change the count,
    // and an allocate and free pair must return to it.
    size_t uLive = LwTestMemory::s_Live.size();
    EXPECT_EQ(LwImageFreePixels(pImage), pImage);  // would free the test's vector
    EXPECT_EQ(pImage->pixels, nullptr);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    LwImageAllocatePixels(pImage);
    LwImageFreePixels(pImage);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    EXPECT_EQ(pImage->flags & lwIMAGEOWNSPIXELS, 0);
    LwImageDestroy(pImage);
}

TEST_F(LwImageTest, CopyExpandsThroughThePaletteAndRefusesTheRest) {
    // Pixel i holds index i % 3, so both rows read 0, 1, 2 and each palette entry is looked up
    // twice.
    LwImage *pPal = LwTestImagePalettised(3, 2, 8, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}});
    pPal->flags |= lwIMAGEGAMMACORRECTED;
    LwImage *pTrue = LwImageAllocatePixels(LwImageCreate(3, 2, 32));
    ASSERT_EQ(LwImageCopy(pTrue, pPal), pTrue);
    for (LwInt32 i = 0; i < 6; ++i) {
        LwUInt8 uIndex = pPal->pixels[(i / 3) * pPal->stride + i % 3];
        EXPECT_EQ(memcmp(pTrue->pixels + (i / 3) * pTrue->stride + (i % 3) * 4, &pPal->palette[uIndex], 4), 0) << i;
    }
    EXPECT_EQ(pTrue->flags & lwIMAGEGAMMACORRECTED, lwIMAGEGAMMACORRECTED);

    // Two rows of stride 4 plus the 1024 palette bytes. The refused copy from 32-bit to palettised
    // must leave the whole block as it was.
    Bytes before(pPal->pixels, pPal->pixels + 8 + 1024);
    EXPECT_EQ(LwImageCopy(pPal, pTrue), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_INVIMAGEFORMAT);
    EXPECT_EQ(Bytes(pPal->pixels, pPal->pixels + 8 + 1024), before);

    // Rows and columns count from the destination: a smaller source is refused, not read past.
    LwImage *pSmall = LwImageAllocatePixels(LwImageCreate(2, 2, 32));
    EXPECT_EQ(LwImageCopy(pTrue, pSmall), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_INVIMAGESIZE);
    EXPECT_EQ(LwImageCopy(pSmall, pTrue), pSmall);
    // Row 1 starts at byte 8 in the 2-wide image and at byte 12 in the 3-wide one, so the copy has
    // to step by each image's own stride.
    EXPECT_EQ(memcmp(pSmall->pixels + 8, pTrue->pixels + 12, 8), 0);
    for (LwImage *p : {pPal, pTrue, pSmall}) {
        LwImageDestroy(p);
    }
}

TEST_F(LwImageTest, ResizeKeepsTheCommonCorner) {
    LwImage *pImage = LwTestImage32(3, 3, {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}, {4, 4, 4, 4}});
    // Narrower and taller at once: the stride falls from 12 to 8, so the kept rows have to move
    // within the new layout. The contents of the added row 3 are not checked.
    ASSERT_EQ(LwImageResize(pImage, 2, 4), pImage);
    EXPECT_EQ(pImage->stride, 8);
    EXPECT_EQ(pImage->pixels[0], 1);
    EXPECT_EQ(pImage->pixels[4], 2);
    EXPECT_EQ(pImage->pixels[8], 4);  // row 1 of the old image began with its 4th colour
    LwImageDestroy(pImage);
}

TEST_F(LwImageTest, ResamplingReproducesAndAverages) {
    std::vector<LwRGBA> colours;
    for (LwInt32 i = 0; i < 16; ++i) {
        colours.push_back({LwUInt8(i * 16), LwUInt8(255 - i * 16), LwUInt8(i * 7), 255});
    }
    LwImage *pSource = LwTestImage32(4, 4, colours);
    // At equal size each target pixel covers exactly one source pixel, so the result has to match
    // to the byte.
    LwImage *pSame = LwImageCreateResample(pSource, 4, 4);
    ASSERT_NE(pSame, nullptr);
    for (LwInt32 y = 0; y < 4; ++y) {
        EXPECT_EQ(memcmp(pSame->pixels + y * pSame->stride, pSource->pixels + y * pSource->stride, 16), 0) << y;
    }
    LwImage *pHalf = LwImageCreateResample(pSource, 2, 2);
    ASSERT_NE(pHalf, nullptr);
    for (LwInt32 y = 0; y < 2; ++y) {
        for (LwInt32 x = 0; x < 2; ++x) {
            for (LwInt32 c = 0; c < 4; ++c) {
                // Each target pixel stands for a 2 by 2 block of the source. For the first one,
                // red comes from colours 0, 1, 4 and 5: (0 + 16 + 64 + 80) / 4 = 40.
                double fSum = 0;
                for (LwInt32 dy = 0; dy < 2; ++dy) {
                    for (LwInt32 dx = 0; dx < 2; ++dx) {
                        fSum += pSource->pixels[(2 * y + dy) * pSource->stride + (2 * x + dx) * 4 + c];
                    }
                }
                // The covered area stops one unit short of the next pixel.
                EXPECT_NEAR(pHalf->pixels[y * pHalf->stride + x * 4 + c], fSum / 4, 1.0) << x << "," << y << ":" << c;
            }
        }
    }
    // LwImageCreateResample takes a palettised source and delivers 32-bit pixels, while
    // LwImageResample refuses one, as a later test shows.
    LwImage *pPal = LwTestImagePalettised(2, 1, 4, {{10, 20, 30, 40}, {50, 60, 70, 80}});
    LwImage *pWide = LwImageCreateResample(pPal, 4, 1);  // enlarging repeats pixels
    ASSERT_NE(pWide, nullptr);
    const LwUInt8 aExpected[16] = {10, 20, 30, 40, 10, 20, 30, 40, 50, 60, 70, 80, 50, 60, 70, 80};
    EXPECT_EQ(memcmp(pWide->pixels, aExpected, 16), 0);
    for (LwImage *p : {pSource, pSame, pHalf, pPal, pWide}) {
        LwImageDestroy(p);
    }
}

TEST_F(LwImageTest, GammaTablesFollowThePowerLaw) {
    EXPECT_FLOAT_EQ(LwImageGetGamma(), 1.0f);  // the null device's gamma, applied at start
    LwImage *pImage = LwTestImage32(16, 16, {{0, 1, 2, 3}, {100, 128, 200, 7}, {254, 255, 17, 9}});
    // 16 rows of 64 bytes. With gamma 1 the correction changes no byte but still sets the flag.
    Bytes before(pImage->pixels, pImage->pixels + 16 * 64);
    ASSERT_EQ(LwImageGammaCorrect(pImage), pImage);
    EXPECT_EQ(Bytes(pImage->pixels, pImage->pixels + 16 * 64), before);
    EXPECT_EQ(pImage->flags & lwIMAGEGAMMACORRECTED, lwIMAGEGAMMACORRECTED);

    LwImageSetGamma(2.2f);
    std::vector<LwRGBA> all(256), corrected(256), back(256);
    for (LwInt32 i = 0; i < 256; ++i) {
        // Alpha runs opposite to the colours, so a table applied to alpha by mistake would show.
        all[size_t(i)] = {LwUInt8(i), LwUInt8(i), LwUInt8(i), LwUInt8(255 - i)};
    }
    _lwImageGammaCorrectArrayOfRGBA(corrected.data(), all.data(), 256);
    _lwImageGammaUnCorrectArrayOfRGBA(back.data(), all.data(), 256);
    for (LwInt32 i = 1; i < 256; ++i) {
        // Adding 0.5 before the cut to an integer rounds to nearest. For i = 128 the upward value
        // is about 186.4, plus 0.5 is 186.9, which gives 186.
        double fUp = 255 * std::pow(i / 255.0, 1 / 2.2) + 0.5, fDown = 255 * std::pow(i / 255.0, 2.2) + 0.5;
        // Next to a whole number, a tiny difference in floating-point precision could tip the cut
        // either way, so such values are left out.
        if (std::fabs(fUp - std::round(fUp)) > 1e-3) {
            EXPECT_EQ(corrected[size_t(i)].red, LwInt32(fUp)) << i;
        }
        if (std::fabs(fDown - std::round(fDown)) > 1e-3) {
            EXPECT_EQ(back[size_t(i)].green, LwInt32(fDown)) << i;
        }
        EXPECT_EQ(corrected[size_t(i)].alpha, 255 - i);
    }
    EXPECT_EQ(corrected[0].red, 0);
    EXPECT_EQ(corrected[128].red, 186);
    // For a palettised image the correction goes to the palette entries and not to the pixel
    // indices. Red 128 becomes 186 as above, and alpha 128 stays.
    LwImage *pPal = LwTestImagePalettised(2, 2, 8, {{128, 0, 255, 128}});
    LwImageGammaCorrect(pPal);
    EXPECT_EQ(pPal->palette[0].red, 186);
    EXPECT_EQ(pPal->palette[0].alpha, 128);
    // An image of depth 16 can be created, but the gamma correction refuses it.
    LwImage *pOdd = LwImageCreate(2, 2, 16);
    EXPECT_EQ(LwImageGammaCorrect(pOdd), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_INVIMAGEDEPTH);
    for (LwImage *p : {pImage, pPal, pOdd}) {
        LwImageDestroy(p);
    }
}

TEST_F(LwImageTest, MasksSetAlphaFromTheBrightestChannel) {
    LwImage *pImage = LwTestImagePalettised(2, 1, 8, {{1, 2, 3, 255}, {4, 5, 6, 255}});
    // The mask's alpha starts at 0, so the 90 and 200 expected below can come from nothing but its
    // colour channels.
    LwImage *pMask = LwTestImage32(2, 1, {{10, 90, 20, 0}, {200, 5, 5, 0}});
    LwImageMakeMask(pMask);
    EXPECT_EQ(pMask->pixels[3], 90);
    // The image is converted in place: the same pointer comes back, now with 32-bit pixels, its
    // palette colours written out and its alpha taken from the mask.
    ASSERT_EQ(LwImageApplyMask(pImage, pMask), pImage);
    EXPECT_EQ(pImage->depth, 32);
    const LwUInt8 aExpected[8] = {1, 2, 3, 90, 4, 5, 6, 200};
    EXPECT_EQ(memcmp(pImage->pixels, aExpected, 8), 0);
    // A mask three pixels wide does not fit an image two pixels wide and is refused.
    LwImage *pOther = LwTestImage32(3, 1, {{0, 0, 0, 0}});
    EXPECT_EQ(LwImageApplyMask(pImage, pOther), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_INVIMAGEMASK);
    for (LwImage *p : {pImage, pMask, pOther}) {
        LwImageDestroy(p);
    }
}

// Writing, reading and writing again must give the same bytes for each depth, and also for an
// empty image, whose chunk ends right behind the struct.
TEST_F(LwImageTest, ChunkRewritesByteForByte) {
    LwImage *aImages[] = {
        LwTestImagePalettised(5, 3, 4, {{1, 2, 3, 4}, {5, 6, 7, 8}}),
        LwTestImagePalettised(7, 2, 8, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 9, 9, 9}}),
        LwTestImage32(3, 4, {{1, 2, 3, 4}, {250, 251, 252, 253}}),
        LwTestImage32(0, 0, {{0, 0, 0, 0}}),
    };
    for (LwImage *pImage : aImages) {
        SCOPED_TRACE(pImage->depth);
        // Row padding is part of the chunk: make it deterministic.
        for (LwInt32 y = 0; y < pImage->height; ++y) {
            // (depth + 7) / 8 is 1 for depths 4 and 8 and 4 for depth 32, so a 4-bit image also
            // uses a whole byte for each pixel.
            LwInt32 iRowBytes = pImage->width * ((pImage->depth + 7) / 8);
            memset(pImage->pixels + y * pImage->stride + iRowBytes, 0, size_t(pImage->stride - iRowBytes));
        }
        Bytes chunk = ChunkOf(pImage);
        // The outer chunk header takes 12 bytes and is not part of the reported size. The 28 is
        // the struct's own 12-byte header plus its four 32-bit fields: 5 by 3 at depth 4 gives 28
        // + 24 + 64 = 116, so 128 bytes in all.
        EXPECT_EQ(chunk.size(), 12 + LwImageStreamGetSize(pImage));
        EXPECT_EQ(LwImageStreamGetSize(pImage),
                  28 + LwUInt32(pImage->stride * pImage->height) + (pImage->depth <= 8 ? 4u << pImage->depth : 0u));
        LwImage *pRead = ReadChunk(chunk);
        ASSERT_NE(pRead, nullptr);
        EXPECT_EQ(ChunkOf(pRead), chunk);
        LwImageDestroy(pRead);
        LwImageDestroy(pImage);
    }
}

// A stream that takes the first uBudget bytes and refuses any write past them.
struct LimitedSink {
    size_t m_uBudget;
    // A write that does not fit is refused whole and leaves the budget untouched, so a later,
    // smaller write could still succeed. The chunk writer therefore has to stop at the first
    // failure and not judge by its last write.
    static LwBool Write(void *pData, const void *, LwUInt32 uLength) {
        auto *pSink = static_cast<LimitedSink *>(pData);
        if (uLength > pSink->m_uBudget) {
            return 0;
        }
        pSink->m_uBudget -= uLength;
        return 1;
    }
};

TEST_F(LwImageTest, ChunkWriterAnswersNullWhenAWriteFails) {
    LwImage *pImage = LwTestImagePalettised(5, 3, 4, {{1, 2, 3, 4}, {5, 6, 7, 8}});
    const size_t uChunk = ChunkOf(pImage).size();
    // Tries each length up to the full chunk, so the failure falls in turn on the headers, the
    // struct, the rows and the palette. With 50 bytes, the 12 + 12 + 16 before the rows fit and
    // the 24 bytes of rows do not.
    for (size_t uBudget = 0; uBudget <= uChunk; ++uBudget) {
        LimitedSink sink = {uBudget};
        LwStreamCustom custom = {nullptr, nullptr, LimitedSink::Write, nullptr, &sink};
        LwStream *pStream = LwStreamOpen(lwSTREAMCUSTOM, lwSTREAMWRITE, &custom);
        EXPECT_EQ(LwImageStreamWrite(pImage, pStream) != nullptr, uBudget == uChunk) << uBudget;
        LwStreamClose(pStream, nullptr);
    }
    LwTakeErrorCode();
    LwImageDestroy(pImage);
}

TEST_F(LwImageTest, ChunkWithAWiderStoredStrideSkipsTheSurplus) {
    LwImage *pImage = LwTestImage32(3, 2, {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}});
    // Each stored row is 12 bytes of pixels and 4 of 0xAB. Any 0xAB in the image read back would
    // mean that the surplus was taken for pixels.
    std::vector<LwUInt8> wide(2 * 16, 0xAB);
    for (LwInt32 y = 0; y < 2; ++y) {
        memcpy(wide.data() + y * 16, pImage->pixels + y * pImage->stride, 12);
    }
    LwImage *pWide = LwImageCreate(3, 2, 32);
    LwImageSetStride(LwImageSetPixels(pWide, wide.data()), 16);
    LwImage *pRead = ReadChunk(ChunkOf(pWide));
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->stride, 12);
    // At stride 12 the rows have no padding, so 24 bytes cover both of them in one comparison.
    EXPECT_EQ(memcmp(pRead->pixels, pImage->pixels, 24), 0);
    LwImageSetPixels(pWide, nullptr);
    for (LwImage *p : {pImage, pWide, pRead}) {
        LwImageDestroy(p);
    }
}

// Resampling reads and writes four bytes a pixel: an image of another depth,
// or one without pixels, is refused rather than run past.
TEST_F(LwImageTest, ResamplingRefusesImagesThatAreNot32Bit) {
    LwImage *pTrue = LwTestImage32(4, 4, {{1, 2, 3, 4}});
    LwImage *pPal = LwTestImagePalettised(4, 4, 8, {{1, 2, 3, 4}});
    LwImage *pBare = LwImageCreate(4, 4, 32);
    // Each side in turn gets the wrong depth and then no pixels, with a usable image opposite, so
    // a check made on one side alone would not pass.
    const struct {
        LwImage *pDest;
        LwImage *pSource;
    } aCases[] = {{pPal, pTrue}, {pTrue, pPal}, {pBare, pTrue}, {pTrue, pBare}};
    for (const auto &c : aCases) {
        EXPECT_EQ(LwImageResample(c.pDest, c.pSource), nullptr);
        EXPECT_NE(LwTakeErrorCode(), E_LW_NOERROR);
    }
    for (LwImage *p : {pTrue, pPal, pBare}) {
        LwImageDestroy(p);
    }
}

// A chunk written by hand, a different value in every struct field, so a
// reader that takes width, height, depth or stride from another's place fails.
TEST_F(LwImageTest, HandWrittenChunkLandsFieldByField) {
    // In order: type 24 with its length and version, the struct's type, length 16 and version,
    // then width 3, height 2, depth 8 and stride 4. The last two words are the rows; in
    // little-endian order 0x00030201 is the bytes 1, 2, 3 and a zero of padding.
    std::vector<LwUInt32> words = {24, 28 + 4 * 2 + 1024, 0x1C020065, 1, 16, 0x1C020065, 3, 2, 8, 4,
                                   0x00030201, 0x00060504};
    for (LwUInt32 i = 0; i < 256; ++i) {
        // Entry i has red i, green i + 1, blue i + 2 and full alpha, so entry 7 must read 7, 8, 9,
        // 255 and swapped channels or a shifted palette would show.
        words.push_back(i | (i + 1) << 8 | (i + 2) << 16 | 0xFFu << 24);
    }
    std::vector<LwUInt8> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    LwImage *pRead = LwTestReadChunk(bytes, 24, LwImageStreamRead);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->width, 3);
    EXPECT_EQ(pRead->height, 2);
    EXPECT_EQ(pRead->depth, 8);
    EXPECT_EQ(pRead->stride, 4);
    const LwUInt8 aRows[8] = {1, 2, 3, 0, 4, 5, 6, 0};
    EXPECT_EQ(std::memcmp(pRead->pixels, aRows, 8), 0);
    ASSERT_NE(pRead->palette, nullptr);
    EXPECT_EQ(pRead->palette[7].red, 7);
    EXPECT_EQ(pRead->palette[7].green, 8);
    EXPECT_EQ(pRead->palette[7].blue, 9);
    EXPECT_EQ(pRead->palette[7].alpha, 255);
    LwImageDestroy(pRead);
}

TEST_F(LwImageTest, MalformedChunksFailWithAReadError) {
    LwImage *pImage = LwTestImagePalettised(4, 2, 8, {{1, 2, 3, 4}});
    const Bytes good = ChunkOf(pImage);
    LwImageDestroy(pImage);
    // Overwrites one 32-bit word of a good chunk. Behind the 12-byte outer header, the struct's
    // length is at 16, and width, height, depth and stride are at 24, 28, 32 and 36.
    auto With = [&](size_t uAt, LwUInt32 uWord) {
        Bytes b = good;
        memcpy(b.data() + uAt, &uWord, 4);
        return b;
    };
    // The good chunk is 4 by 2 with stride 4, so stride 3 is one byte short of a row. Height
    // 0x7FFFFFFF times 4 does not fit in 32 bits, which is why the reader multiplies in 64. The
    // short palette leaves 1031 bytes for a payload of 1032.
    const struct {
        const char *m_pWhat;
        Bytes m_bytes;
    } cases[] = {
        {"depth 16", With(32, 16)},
        {"depth 0", With(32, 0)},
        {"negative width", With(24, 0xFFFFFFFF)},
        {"stride below the row", With(36, 3)},
        {"stride beyond the stream", With(36, 0x40000000)},
        {"height beyond the stream", With(28, 0x7FFFFFFF)},
        {"short palette", Bytes(good.begin(), good.end() - 1)},
        {"short struct", With(16, 8)},
    };
    // Taken after the seed image is gone, so an allocation that a refused read leaves behind
    // raises the count.
    const size_t uLive = LwTestMemory::s_Live.size();
    for (const auto &c : cases) {
        EXPECT_EQ(ReadChunk(c.m_bytes), nullptr) << c.m_pWhat;
        LwInt32 iError = LwTakeErrorCode();
        // The reader records E_LW_READ for the fields it rejects itself, and a failure inside the
        // stream may be reported as the end of the stream.
        EXPECT_TRUE(iError == E_LW_READ || iError == E_LW_ENDOFSTREAM) << c.m_pWhat << " " << std::hex << iError;
        EXPECT_EQ(LwTestMemory::s_Live.size(), uLive) << c.m_pWhat;
    }
}

// ---- Files by name ------------------------------------------------------------------

std::vector<std::string> g_Tried;
// The callbacks are plain functions without access to the fixture, so the names they receive go to
// globals, which SetUp empties for each test.
std::vector<std::string> g_Read;

// The engine has to be running before the file system is opened, hence the base SetUp first. On
// the way out, m_files is destroyed before the base's m_engine, so the file manager closes while
// the engine object still exists.
struct LwImageFileTest : LwImageTest {
    LwTestImageFiles m_files;
    void SetUp() override {
        LwImageTest::SetUp();
        ASSERT_TRUE(m_files.Open());
        g_Tried.clear();
        g_Read.clear();
    }
    void AddFile(const std::string &name) { m_files.Add(name); }
    // The file's contents are not looked at: any name gives the same 2 by 2 image, so a test
    // learns from g_Read which full name was chosen.
    static LwImage *ReadAny(const LwChar *pName) {
        g_Read.push_back(pName);
        return LwTestImage32(2, 2, {{7, 7, 7, 7}});
    }
    static LwImage *WriteAny(LwImage *pImage, const LwChar *pName) {
        // The prefix keeps writes apart from reads in the shared list.
        g_Read.push_back(std::string("w ") + pName);
        return pImage;
    }
};

// Collects the full names offered for pName under the current path. The callback returns a
// non-null name, which lets the walk go on to the next entry.
std::vector<std::string> Walk(const char *pName) {
    g_Tried.clear();
    _lwImagePathForAllFullNames(
        pName, 5,
        [](const LwChar *pFull, void *) -> const LwChar * {
            g_Tried.push_back(pFull);
            return pFull;
        },
        nullptr);
    return g_Tried;
}

TEST_F(LwImageFileTest, SearchPathGivesTheFullNames) {
    using V = std::vector<std::string>;
    EXPECT_EQ(Walk("N"), V{"N"});
    ASSERT_NE(LwImageSetPath("A;B;"), nullptr);
    EXPECT_STREQ(LwImageGetPath(), "A;B;");
    // An entry is put in front of the name as it is, with no separator added, so a directory needs
    // its own trailing slash.
    EXPECT_EQ(Walk("N"), (V{"AN", "BN"}));
    // A name that starts with a backslash or has a drive letter is offered once, without the path
    // entries.
    EXPECT_EQ(Walk("\\x"), V{"\\x"});
    EXPECT_EQ(Walk("c:x"), V{"c:x"});
    // An empty entry ends the path: the B behind it is not tried.
    LwImageSetPath("A;;B");
    EXPECT_EQ(Walk("N"), V{"AN"});
    // A 300-character entry must arrive uncut.
    std::string longPath(300, 'p');
    ASSERT_NE(LwImageSetPath((longPath + "/").c_str()), nullptr);
    EXPECT_EQ(Walk("N"), V{longPath + "/N"});
    LwImageSetPath("");
    EXPECT_EQ(Walk("N"), V{"N"});
}

TEST_F(LwImageFileTest, FormatsMatchTheirStoredExtensionsExactly) {
    AddFile("pic.tst");
    AddFile("pic.TST");
    AddFile("pic.Tst");
    EXPECT_EQ(LwImageRead("pic.tst"), nullptr);  // nothing registered
    LwImage *pImage = LwTestImage32(1, 1, {{0, 0, 0, 0}});
    EXPECT_EQ(LwImageWrite(pImage, "out.tst"), nullptr);
    // Registering "Tst" serves "tst" and "TST" but not the mixed spelling itself, although pic.Tst
    // exists as a file.
    ASSERT_TRUE(LwImageRegisterImageFormat("Tst", ReadAny, nullptr));
    EXPECT_EQ(LwImageWrite(pImage, "out.tst"), nullptr);  // no writer
    // Registering the extension again in another case adds the writer, and the null reader does
    // not displace ReadAny, as the reads below show.
    ASSERT_TRUE(LwImageRegisterImageFormat("tST", nullptr, WriteAny));
    for (const char *pName : {"pic.tst", "pic.TST"}) {
        LwImage *pRead = LwImageRead(pName);
        ASSERT_NE(pRead, nullptr) << pName;
        LwImageDestroy(pRead);
    }
    EXPECT_EQ(LwImageRead("pic.Tst"), nullptr);
    EXPECT_EQ(LwImageRead("missing.tst"), nullptr);
    EXPECT_EQ(LwImageRead("dir.tst/pic"), nullptr);  // the extension is the final component's
    EXPECT_EQ(LwImageWrite(pImage, "out.TST"), pImage);
    // The refused names are absent, so they were turned down before any callback ran.
    EXPECT_EQ(g_Read, (std::vector<std::string>{"pic.tst", "pic.TST", "w out.TST"}));
    LwImageDestroy(pImage);
}

TEST_F(LwImageFileTest, FileTypeAndMaskedReadWalkThePath) {
    AddFile("dir/tex.TST");
    AddFile("dir/mask.tst");
    ASSERT_TRUE(LwImageRegisterImageFormat("tst", ReadAny, nullptr));
    EXPECT_EQ(LwImageFindFileType("tex"), nullptr);
    // Nothing is stored under "none/", so each lookup has to move on to the second entry.
    LwImageSetPath("none/;dir/;");
    // The extension comes back in the case in which the file was found.
    EXPECT_STREQ(LwImageFindFileType("tex"), ".TST");
    EXPECT_STREQ(LwImageFindFileType("mask"), ".tst");
    LwImage *pImage = LwImageReadMaskedImage("tex.TST", "mask.tst");
    ASSERT_NE(pImage, nullptr);
    EXPECT_EQ(g_Read, (std::vector<std::string>{"dir/tex.TST", "dir/mask.tst"}));
    EXPECT_EQ(pImage->pixels[3], 7);  // the mask's brightest channel
    LwImageDestroy(pImage);
    // The image itself can be read, but without its mask the whole call gives null.
    EXPECT_EQ(LwImageReadMaskedImage("tex.TST", "gone.tst"), nullptr);
}

}  // namespace

namespace {

TEST_F(LwImageTest, FixedLayoutsPackAndUnpack) {
    LwImage *pImage = LwTestImage32(2, 1, {{0x12, 0x34, 0x56, 0x78}, {0xFF, 0x80, 0x07, 0xF0}});
    LwImage *pBack = LwImageAllocatePixels(LwImageCreate(2, 1, 32));
    struct Case {
        const char *m_pName;
        LwBool (*m_fpPack)(LwUInt8 *, LwInt32, const LwImage *);
        LwBool (*m_fpUnpack)(LwImage *, const LwUInt8 *, LwInt32);
        // The expected packed pixel and the colour it unpacks to. For 565, red 0x12 >> 3 = 2,
        // green 0x34 >> 2 = 13 and blue 0x56 >> 3 = 10 make 0x11AA; unpacking leaves the lost low
        // bits zero and sets alpha to 255.
        LwUInt32 m_uFirstPixel;
        LwRGBA m_firstBack;
    };
    const Case cases[] = {
        {"8888", _lwRasterSetFromImage8888, _lwImageSetFromRaster8888, 0x78123456, {0x12, 0x34, 0x56, 0x78}},
        {"888", _lwRasterSetFromImage888, _lwImageSetFromRaster888, 0xFF123456, {0x12, 0x34, 0x56, 0xFF}},
        {"4444", _lwRasterSetFromImage4444, _lwImageSetFromRaster4444, 0x7135, {0x10, 0x30, 0x50, 0x70}},
        {"1555", _lwRasterSetFromImage1555, _lwImageSetFromRaster1555, 0x08CA, {0x10, 0x30, 0x50, 0}},
        {"565", _lwRasterSetFromImage565, _lwImageSetFromRaster565, 0x11AA, {0x10, 0x34, 0x50, 255}},
    };
    for (const Case &c : cases) {
        LwUInt32 aPixels[2] = {0, 0};
        auto *pBytes = reinterpret_cast<LwUInt8 *>(aPixels);
        ASSERT_TRUE(c.m_fpPack(pBytes, 8, pImage)) << c.m_pName;
        LwUInt32 uFirst = 0;
        // Expected values above 0xFFFF belong to four-byte pixels. For the others two bytes are
        // copied, and the upper half of uFirst stays zero.
        memcpy(&uFirst, pBytes, c.m_uFirstPixel > 0xFFFF ? 4 : 2);
        EXPECT_EQ(uFirst, c.m_uFirstPixel) << c.m_pName;
        ASSERT_TRUE(c.m_fpUnpack(pBack, pBytes, 8)) << c.m_pName;
        EXPECT_EQ(memcmp(pBack->pixels, &c.m_firstBack, 4), 0) << c.m_pName;
    }
    LwImage *pOdd = LwImageCreate(2, 1, 16);
    LwUInt32 aSink[2];
    EXPECT_FALSE(_lwRasterSetFromImage8888(reinterpret_cast<LwUInt8 *>(aSink), 8, pOdd));
    for (LwImage *p : {pImage, pBack, pOdd}) {
        LwImageDestroy(p);
    }
}

TEST_F(LwImageTest, MipLevelsAverageTheirBlocks) {
    // Both rows hold the indices 0, 1, 0, 1, so each 2 by 2 block has two black pixels and two of
    // the other colour. The average is 100, 50, 20, or 0x64, 0x32, 0x14.
    LwImage *pPal = LwTestImagePalettised(4, 2, 8, {{0, 0, 0, 255}, {200, 100, 40, 255}});
    LwUInt32 aLevel[2] = {0, 0};
    ASSERT_TRUE(_lwMipmapRasterSetFromImage8888(reinterpret_cast<LwUInt8 *>(aLevel), 8, pPal, 1));
    EXPECT_EQ(aLevel[0], 0xFF643214u);  // half of each channel, full alpha
    // This function takes depth 8 but refuses depth 4.
    LwImage *pPal4 = LwTestImagePalettised(4, 2, 4, {{0, 0, 0, 255}});
    EXPECT_FALSE(_lwMipmapRasterSetFromImage8888(reinterpret_cast<LwUInt8 *>(aLevel), 8, pPal4, 1));
    for (LwImage *p : {pPal, pPal4}) {
        LwImageDestroy(p);
    }
}

TEST_F(LwImageTest, AlphaKindsAndNearestColours) {
    struct Case {
        LwImage *pImage;
        LwInt32 iType;
    };
    // Alpha 255 throughout gives 1. Values at both ends, 255 with 15 or 240 with 0, give 2, and a
    // lone 250 or 239 gives 3. For palettised images the alpha comes from the palette.
    const Case cases[] = {
        {LwTestImage32(2, 1, {{0, 0, 0, 255}}), 1},
        {LwTestImage32(2, 1, {{0, 0, 0, 255}, {0, 0, 0, 15}}), 2},
        {LwTestImage32(2, 1, {{0, 0, 0, 250}}), 3},
        {LwTestImagePalettised(2, 1, 8, {{0, 0, 0, 240}, {0, 0, 0, 0}}), 2},
        {LwTestImagePalettised(2, 1, 4, {{0, 0, 0, 239}}), 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(_lwImageFindAlphaType(c.pImage), c.iType);
        LwImageDestroy(c.pImage);
    }
    const LwRGBA aPalette[3] = {{0, 0, 0, 255}, {250, 0, 0, 255}, {250, 0, 0, 255}};
    LwRGBA colour = {200, 10, 0, 255};
    EXPECT_EQ(_lwImageFindNearestPaletteColor(aPalette, &colour, 3), 1);  // the first of equals
    // With no entries to compare, the answer is index 0, which a caller cannot tell from a real
    // match.
    EXPECT_EQ(_lwImageFindNearestPaletteColor(aPalette, &colour, 0), 0);
}

}  // namespace
