/*
 * Checks brushes on a running test engine and 2D device, both through their setters and through
 * the 418 chunk. The stream tests write a brush to bytes, in some cases alter or cut them, and
 * compare what the reader gives back. Two of them swap the global texture read callback and must
 * put the old one back before they end. Refused reads are also checked for leaks by comparing the
 * number of live allocations before and after.
 */
#include "SceneLib/tool/2d/Lt2dBrush.h"

#include <gtest/gtest.h>

#include <cstring>

#include "SceneLib/LwMalformedStream.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/LwTexture.h"
#include "SceneLib/tool/2d/Lt2dTestHost.h"

namespace {

using lwmalformed::Bytes;
using lwmalformed::Written;

// The engine is declared before the device, so it is built first and torn down last.
struct Lt2dBrushTest : ::testing::Test {
    LwTestEngine m_engine;
    Lt2dTestDevice m_device;
    void SetUp() override { ASSERT_TRUE(m_device.m_bOpen); }
};

Bytes BrushBytes(Lt2dBrush *pBrush) {
    return Written([&](LwStream *s) { Lt2dBrushStreamWrite(pBrush, s); });
}

// Reads inside LpTestWithTextures; the tests that install their own texture callback call
// LwTestReadChunk directly instead.
Lt2dBrush *BrushFromBytes(const Bytes &bytes) {
    return LpTestWithTextures([&] { return LwTestReadChunk(bytes, lt2dID_BRUSH, Lt2dBrushStreamRead); });
}

TEST_F(Lt2dBrushTest, GradientFlagAndWidth) {
    Lt2dBrush *pBrush = Lt2dBrushCreate();
    EXPECT_EQ(Lt2dBrushGetWidth(pBrush), 1);
    // One step of alpha is the only difference, which is enough because the flatness test is
    // exact.
    const LwRGBA grey = {100, 100, 100, 255}, clear = {100, 100, 100, 254};
    Lt2dBrushSetRGBA(pBrush, &grey, &grey, &grey, &grey);
    EXPECT_EQ(pBrush->brushFlags & lt2dBrushGradient, 0);
    // The odd colour is corner 2, so it shows up in topDelta as 254 - 255 = -1.
    Lt2dBrushSetRGBA(pBrush, &grey, &grey, &clear, &grey);
    EXPECT_EQ(pBrush->brushFlags & lt2dBrushGradient, lt2dBrushGradient);
    EXPECT_EQ(pBrush->topDelta.color.alpha, -1);
    Lt2dBrushSetWidth(pBrush, 3);
    EXPECT_EQ(Lt2dBrushGetWidth(pBrush), 3);
    const LwV2d a = {0, 0}, b = {1, 0};
    Lt2dBrushSetUV(pBrush, &a, &a, &a, &a);
    EXPECT_EQ(pBrush->brushFlags & lt2dBrushTextured, 0);
    // u runs from 0 to 1 along both edges, so both u deltas are 1.
    Lt2dBrushSetUV(pBrush, &a, &b, &b, &a);
    EXPECT_EQ(pBrush->brushFlags & lt2dBrushTextured, lt2dBrushTextured);
    // One extra reference: the first destroy keeps the brush.
    ++pBrush->referenceCount;
    EXPECT_EQ(Lt2dBrushDestroy(pBrush), 0);
    EXPECT_EQ(Lt2dBrushDestroy(pBrush), 1);
}

TEST_F(Lt2dBrushTest, ChunksRoundTripWithAndWithoutTexture) {
    Lt2dBrush *pBrush = Lt2dBrushCreate();
    const LwRGBA c0 = {255, 0, 0, 255}, c1 = {0, 255, 0, 200}, c2 = {0, 0, 255, 100}, c3 = {255, 255, 255, 255};
    Lt2dBrushSetWidth(Lt2dBrushSetRGBA(pBrush, &c0, &c1, &c2, &c3), 3);
    // The order matters: the same brush is written bare first and gets its texture in the second
    // pass.
    for (bool bTextured : {false, true}) {
        if (bTextured) {
            LwTexture *pTexture = LpTestRasterlessTexture("paper", "mask");
            Lt2dBrushSetTexture(pBrush, pTexture);
            LwTextureDestroy(pTexture);
        }
        const Bytes bytes = BrushBytes(pBrush);
        // 12 bytes of chunk header come before the payload, so the bare brush takes 12 + 112 = 124
        // bytes.
        EXPECT_EQ(bytes.size(), 12 + Lt2dBrushStreamGetSize(pBrush));
        EXPECT_EQ(bytes.size() > 12 + 112, bTextured);
        Lt2dBrush *pRead = BrushFromBytes(bytes);
        ASSERT_NE(pRead, nullptr);
        EXPECT_EQ(std::memcmp(&pRead->top, &pBrush->top, 4 * sizeof(Lt2dBrushShade)), 0);
        EXPECT_EQ(pRead->brushFlags, pBrush->brushFlags);
        EXPECT_EQ(Lt2dBrushGetWidth(pRead), 3);
        EXPECT_EQ(std::memcmp(&pRead->flatColor, &c3, 4), 0);   // from corner 3, white as 255
        EXPECT_EQ(pRead->texture != nullptr, bTextured);
        if (bTextured) {
            EXPECT_STREQ(LwTextureGetName(pRead->texture), "paper");
        }
        // Writing the copy again must give identical bytes, which covers every field the chunk
        // carries.
        EXPECT_EQ(BrushBytes(pRead), bytes);
        Lt2dBrushDestroy(pRead);
    }
    Lt2dBrushDestroy(pBrush);
}

// flatColor is corner 3 truncated, its low byte kept; NaN and huge reals are defined.
TEST_F(Lt2dBrushTest, FlatColourBytesFromReals) {
    struct Case {
        LwReal fValue;
        LwUInt8 uByte;
    };
    // 256 is 0x100 and keeps a low byte of 0, while -1 keeps 0xFF. The reals of 3e9 and -3e9 lie
    // outside the 32-bit range; their expected bytes are the low ones of 0x7FFFFFFF and
    // 0x80000000.
    const Case cases[] = {{254.9f, 254}, {255.0f, 255}, {0.7f, 0}, {256.0f, 0}, {-1.0f, 255},
                          {0.0f / 0.0f, 0}, {3e9f, 0xFF}, {-3e9f, 0}};
    for (const Case &c : cases) {
        Lt2dBrush *pBrush = Lt2dBrushCreate();
        // Set directly in the shade, past the setters, so that flatColor is derived only when the
        // chunk is read back. The other channels stay at 255.
        pBrush->top.color.red = c.fValue;
        Bytes bytes = BrushBytes(pBrush);
        Lt2dBrush *pRead = BrushFromBytes(bytes);
        ASSERT_NE(pRead, nullptr);
        EXPECT_EQ(pRead->flatColor.red, c.uByte) << c.fValue;
        EXPECT_EQ(pRead->flatColor.green, 255);
        Lt2dBrushDestroy(pRead);
        Lt2dBrushDestroy(pBrush);
    }
}

TEST_F(Lt2dBrushTest, OtherVersionIsRefused) {
    Lt2dBrush *pBrush = Lt2dBrushCreate();
    Bytes bytes = BrushBytes(pBrush);
    // The version is the first value after the 12-byte header, and this is its low byte: 1 becomes
    // 2.
    bytes[12] = 2;
    // Counted while the source brush and its bytes are alive, so an equal count afterwards means
    // the refused read gave back all it took.
    const size_t uLive = LwTestMemory::s_Live.size();
    EXPECT_EQ(BrushFromBytes(bytes), nullptr);
    EXPECT_STREQ(_lwdbGetDiagnostic(), "Lt2dBrush Unsupported Version 2\n");
    EXPECT_EQ(LwTakeErrorCode(), E_LW_BADVERSION);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    Lt2dBrushDestroy(pBrush);
}

// Only the width of 3 is not a power of two; one such side has to be enough.
LwTexture *BrushOddTexture(const LwChar *pName, const LwChar *) {
    LwTexture *pTexture = LwTextureCreate(LwRasterCreate(3, 4, 0, LwInt32(lwRASTERTYPETEXTURE) | LwInt32(lwRASTERFORMAT8888)));
    return LwTextureSetName(pTexture, pName);
}

TEST_F(Lt2dBrushTest, TextureOfOddSizeIsClamped) {
    Lt2dBrush *pBrush = Lt2dBrushCreate();
    LwTexture *pTexture = LpTestRasterlessTexture("odd", nullptr);
    Lt2dBrushSetTexture(pBrush, pTexture);
    LwTextureDestroy(pTexture);
    const Bytes bytes = BrushBytes(pBrush);
    Lt2dBrushDestroy(pBrush);
    LwTextureCallBackRead fpPrevious = LwTextureGetReadCallBack();
    LwTextureSetReadCallBack(BrushOddTexture);
    Lt2dBrush *pRead = LwTestReadChunk(bytes, lt2dID_BRUSH, Lt2dBrushStreamRead);
    // Restored before the assertions, since a failed ASSERT leaves the test at once and would
    // leave the callback installed.
    LwTextureSetReadCallBack(fpPrevious);
    ASSERT_NE(pRead, nullptr);
    ASSERT_NE(pRead->texture, nullptr);
    // Mode 3 appears in both four-bit halves of this byte.
    EXPECT_EQ((pRead->texture->samplingModes >> 8) & 0xFF, 0x33u);
    EXPECT_EQ(pRead->brushFlags & lt2dBrushTextured, lt2dBrushTextured);
    Lt2dBrushDestroy(pRead);
}

LwTexture *BrushNoTexture(const LwChar *, const LwChar *) { return nullptr; }

// A texture that cannot be found leaves the brush read, without a texture,
// and the stream past the texture's chunk; a cut texture chunk fails it.
TEST_F(Lt2dBrushTest, AMissingTextureLeavesTheBrushReadWithoutOne) {
    Lt2dBrush *pBrush = Lt2dBrushCreate();
    LwTexture *pTexture = LpTestRasterlessTexture("gone", nullptr);
    Lt2dBrushSetTexture(pBrush, pTexture);
    LwTextureDestroy(pTexture);
    Bytes bytes = BrushBytes(pBrush);
    Lt2dBrushDestroy(pBrush);
    // An empty chunk to follow the brush. Reading its header next shows that the missed texture's
    // chunk was consumed to its end.
    const Bytes marker = Written([](LwStream *s) { _lwStreamWriteChunkHeader(s, 0x7E, 0); });
    // Taken before the marker is appended, so the four lost bytes belong to the texture chunk at
    // the end.
    const Bytes cut(bytes.begin(), bytes.end() - 4);
    bytes.insert(bytes.end(), marker.begin(), marker.end());
    LwTextureCallBackRead fpPrevious = LwTextureGetReadCallBack();
    LwTextureSetReadCallBack(BrushNoTexture);
    LwMemory mem = {bytes.data(), LwUInt32(bytes.size())};
    LwStream *pIn = LwStreamOpen(lwSTREAMMEMORY, lwSTREAMREAD, &mem);
    ASSERT_TRUE(LwStreamFindChunk(pIn, lt2dID_BRUSH, nullptr, nullptr));
    Lt2dBrush *pRead = Lt2dBrushStreamRead(pIn);
    LwUInt32 uType = 0;
    EXPECT_TRUE(_lwStreamReadChunkHeader(pIn, &uType, nullptr, nullptr, nullptr));
    EXPECT_EQ(uType, 0x7Eu);
    LwStreamClose(pIn, nullptr);
    // pRead is still alive and is part of this count, so only the failing read can change it.
    const size_t uLive = LwTestMemory::s_Live.size();
    EXPECT_EQ(LwTestReadChunk(cut, lt2dID_BRUSH, Lt2dBrushStreamRead), nullptr);
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);
    LwTextureSetReadCallBack(fpPrevious);
    ASSERT_NE(pRead, nullptr);
    EXPECT_EQ(pRead->texture, nullptr);
    EXPECT_EQ(pRead->brushFlags & lt2dBrushTextured, lt2dBrushTextured);
    Lt2dBrushDestroy(pRead);
}

TEST_F(Lt2dBrushTest, ColourTransformClampsAndSpreads) {
    Lt2dBrush *pBrush = Lt2dBrushCreate();
    const LwRGBA c0 = {200, 0, 0, 255}, c1 = {100, 0, 0, 255};
    // Both left corners have red 200 and both right corners 100, so each edge carries a delta of
    // -100.
    Lt2dBrushSetRGBA(pBrush, &c0, &c1, &c1, &c0);
    const LwRGBAReal mult = {2, 1, 1, 1}, offs = {-50, 0, 0, 0};
    _lt2dBrushTransformRGBARealDirect(pBrush, &mult, &offs);
    EXPECT_EQ(pBrush->bottom.color.red, 255);   // 350 clamped
    // The right corner becomes 2 * 100 - 50 = 150, and the delta is measured from the clamped 255.
    EXPECT_EQ(pBrush->bottomDelta.color.red, 150 - 255);
    EXPECT_EQ(pBrush->flatColor.red, 255);
    Lt2dBrushDestroy(pBrush);
}

}  // namespace
