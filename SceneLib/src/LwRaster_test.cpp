/*
 * Checks raster creation, locking, mip levels, sub-rasters, the context stack, pixel and image
 * formats and image transfers against the null device. Rasters made there describe their size and
 * format but hold no pixels, so tests that need real bytes lend a buffer to a raster for the
 * length of a scope. A call that fails leaves an error code, which the tests take straight
 * afterwards so that a later check sees only its own. The fixture starts an engine before a test
 * body runs and shuts it down afterwards; rasters and images are destroyed by the test that made
 * them.
 */
#include "SceneLib/src/LwRaster.h"

#include <gtest/gtest.h>

#include "SceneLib/src/LwEngine.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/LwNullDevice.h"

namespace {

// The engine is a member, so it is initialised, opened and started when the fixture is
// constructed, and stopped, closed and terminated when it is destroyed. Its constructor also
// resets the counting memory table, so block counts start afresh with each test.
struct LwRasterTest : ::testing::Test {
    LwTestEngine m_engine;
    void SetUp() override {
        // The flag is set only when init, open and start all succeeded. A fatal failure in SetUp
        // keeps the test body from running without an engine.
        ASSERT_TRUE(m_engine.m_bStart);
        // Takes an error left by startup, so that the first check in a test body does not see it.
        LwTakeErrorCode();
    }
};

TEST_F(LwRasterTest, CreationFollowsTheCreateWord) {
    // The first four fields go into the create call; the rest are the expected outcome. With bMade
    // false only iError is still compared.
    struct Case {
        LwInt32 w, h, depth, flags;
        bool bMade;
        LwInt32 iDepth, iStride, iFlags, iError;
    };
    // A depth of 0 asks for the default: 32 for types 0 and 2, 16 for type 1. The stride is width
    // times bytes per pixel, so 64 pixels at 24 bits give 192. A 4-bit palette raster still takes
    // a byte per pixel, hence stride 64. The 60-wide mipmap case is made although it also reports
    // an error, while an unsupported depth or type 3 is refused with no error code.
    const Case cases[] = {
        {0, 0, 0, 4 | 0x500, true, 32, 0, 0x80, E_LW_NOERROR},
        {10, 10, 0, 0, true, 32, 40, 0, E_LW_NOERROR},
        {10, 10, 0, 1, true, 16, 20, 0, E_LW_NOERROR},
        {10, 10, 0, 2, true, 32, 40, 0, E_LW_NOERROR},
        {10, 10, 24, 0, false, 0, 0, 0, E_LW_NOERROR},
        {10, 10, 32, 1, false, 0, 0, 0, E_LW_NOERROR},
        {64, 32, 0, 4 | 0x500 | 0x2000, true, 8, 64, 0, E_LW_NOERROR},
        {64, 32, 0, 4 | 0x600 | 0x4000, true, 4, 64, 0, E_LW_NOERROR},
        {64, 32, 0, 4 | 0x600, true, 24, 192, 0, E_LW_NOERROR},
        {60, 32, 0, 4 | 0x8000 | 0x500, true, 32, 240, 0, E_LW_DEVICEERROR},
        {10, 10, 0, 4, false, 0, 0, 0, E_LW_INVRASTERFORMAT},
        {10, 10, 0, 4 | 0x700, false, 0, 0, 0, E_LW_INVRASTERFORMAT},
        {10, 10, 0, 3, false, 0, 0, 0, E_LW_NOERROR},
        {-1, 10, 0, 0, false, 0, 0, 0, E_LW_INVRASTERSIZE},
        {0x10000, 0x10000, 0, 4 | 0x500, false, 0, 0, 0, E_LW_INVRASTERSIZE},
        {0x7FFFFFFF, 0x7FFFFFFF, 0, 4 | 0x500, false, 0, 0, 0, E_LW_INVRASTERSIZE},  // the product x 4 overflows 64 bits
    };
    // Taken after the engine has started, because the engine holds blocks of its own; only the
    // difference across the loop matters.
    const size_t uLive = LwTestMemory::s_Live.size();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " depth " << c.depth << " flags 0x" << std::hex
                                        << c.flags);
        LwRaster *pRaster = LwRasterCreate(c.w, c.h, c.depth, c.flags);
        // Checked before the assertion on the pointer, because refused rows report codes too and a
        // made raster may come with one.
        EXPECT_EQ(LwTakeErrorCode(), c.iError);
        ASSERT_EQ(pRaster != nullptr, c.bMade);
        if (!pRaster) {
            continue;
        }
        EXPECT_EQ(LwRasterGetDepth(pRaster), c.iDepth);
        EXPECT_EQ(LwRasterGetStride(pRaster), c.iStride);
        // Zero-sized creation is the one row that expects 0x80 here, although its create word did
        // not ask for it.
        EXPECT_EQ(pRaster->m_uFlags, c.iFlags);
        EXPECT_EQ(LwRasterGetType(pRaster), c.flags & 7);
        EXPECT_EQ(LwRasterGetParent(pRaster), pRaster);
        EXPECT_EQ(pRaster->m_pPixels, nullptr);
        EXPECT_TRUE(LwRasterDestroy(pRaster));
    }
    EXPECT_EQ(LwTestMemory::s_Live.size(), uLive);  // refused records went back
}

TEST_F(LwRasterTest, FormatsCarryDefaultsAndRequestedBits) {
    LwRaster *pPlain = LwRasterCreate(4, 4, 0, 0);
    LwRaster *pDepth = LwRasterCreate(4, 4, 0, 1);
    LwRaster *pTexture = LwRasterCreate(4, 4, 0, 4 | 0x8000 | 0x1000 | 0x500);
    EXPECT_EQ(LwRasterGetFormat(pPlain), 0x500);
    EXPECT_EQ(LwRasterGetFormat(pDepth), 0x700);
    // The getter shifts the stored byte back up by 8, so 0x8000, 0x1000 and 0x500 combine to
    // 0x9500 and the type bits are gone.
    EXPECT_EQ(LwRasterGetFormat(pTexture), 0x9500);
    for (LwRaster *p : {pPlain, pDepth, pTexture}) {
        LwRasterDestroy(p);
    }
}

TEST_F(LwRasterTest, MipLevelsAndTheirLocks) {
    LwRaster *pPlain = LwRasterCreate(64, 16, 0, 4 | 0x500);
    EXPECT_EQ(LwRasterGetNumLevels(pPlain), 1);
    EXPECT_EQ(LwRasterLock(pPlain, 1, lwRASTERLOCKREAD), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_INVRASTERMIPLEVEL);

    LwRaster *pMip = LwRasterCreate(64, 16, 0, 4 | 0x8000 | 0x500);
    // The count follows the longer side down to 1: 64, 32, 16, 8, 4, 2, 1. The height reaches 1 at
    // level 4 and stays there.
    EXPECT_EQ(LwRasterGetNumLevels(pMip), 7);
    EXPECT_EQ(NullRasterGetMipLevelSize(pMip, 3), 8 * 2 * 4);
    EXPECT_EQ(NullRasterGetMipLevelSize(pMip, 6), 1 * 1 * 4);
    // Each side stops at 1 however high the level, so the size never falls to 0. The lock below is
    // stricter and refuses such levels.
    EXPECT_EQ(NullRasterGetMipLevelSize(pMip, 200), 1 * 1 * 4);

    // No pixel memory: the lock answers null, not an offset from null, and still describes the level.
    EXPECT_EQ(LwRasterLock(pMip, 3, lwRASTERLOCKWRITE), nullptr);
    EXPECT_EQ(LwRasterGetWidth(pMip), 8);
    EXPECT_EQ(LwRasterGetHeight(pMip), 2);
    // The level-0 stride of 256 is halved three times, to 32.
    EXPECT_EQ(LwRasterGetStride(pMip), 32);
    EXPECT_EQ(pMip->m_uPrivateFlags & lwRASTERPIXELLOCKEDWRITE, lwRASTERPIXELLOCKEDWRITE);
    LwRasterUnlock(pMip);
    EXPECT_EQ(LwRasterGetWidth(pMip), 64);
    EXPECT_EQ(LwRasterGetStride(pMip), 256);
    EXPECT_EQ(pMip->m_uPrivateFlags, 0);
    // Past the last level there are no pixels to point into.
    for (LwUInt8 uLevel : {LwUInt8(7), LwUInt8(200)}) {
        EXPECT_EQ(LwRasterLock(pMip, uLevel, lwRASTERLOCKREAD), nullptr);
        EXPECT_EQ(LwTakeErrorCode(), E_LW_INVRASTERMIPLEVEL);
        EXPECT_EQ(pMip->m_uPrivateFlags, 0);
        EXPECT_EQ(LwRasterGetWidth(pMip), 64);
    }
    {
        LwTestRasterPixels pixels(pMip);
        // Levels lie one after another, largest first. The sum is the sizes of levels 0 to 5,
        // which puts level 6 at byte 5464.
        EXPECT_EQ(LwRasterLock(pMip, 6, lwRASTERLOCKREAD), pixels.m_pixels.data() + 4096 + 1024 + 256 + 64 + 16 + 8);
        LwRasterUnlock(pMip);
        EXPECT_EQ(LwRasterLock(pMip, 2, lwRASTERLOCKREAD), pixels.m_pixels.data() + 64 * 16 * 4 + 32 * 8 * 4);
        LwRasterUnlock(pMip);
        // Unlock must bring back the level-0 pointer, or the next lock would count its offset from
        // the wrong place.
        EXPECT_EQ(pMip->m_pPixels, pixels.m_pixels.data());
    }

    // With the automatic mipmap bit, a level above 0 can be locked for reading but not for
    // writing.
    LwRaster *pAuto = LwRasterCreate(8, 8, 0, 4 | 0x8000 | 0x1000 | 0x500);
    EXPECT_EQ(LwRasterLock(pAuto, 1, lwRASTERLOCKWRITE), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_INVRASTERLOCKREQ);
    LwRasterLock(pAuto, 1, lwRASTERLOCKREAD);
    EXPECT_EQ(LwRasterGetWidth(pAuto), 4);
    LwRasterUnlock(pAuto);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOERROR);
    for (LwRaster *p : {pPlain, pMip, pAuto}) {
        LwRasterDestroy(p);
    }
}

TEST_F(LwRasterTest, ContextStackKeepsItsBaseAndItsBound) {
    EXPECT_EQ(LwRasterClear(0), 0);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_RASTERSTACKEMPTY);
    EXPECT_EQ(LwRasterPopContext(), nullptr);  // the base raster stays
    EXPECT_EQ(LwTakeErrorCode(), E_LW_RASTERSTACKEMPTY);
    LwRaster *pBase = LwRasterGetCurrentContext();
    ASSERT_NE(pBase, nullptr);
    EXPECT_EQ(pBase->m_uFlags, 0x80);

    // One more than the nine pushes the stack takes, so the last one tests the bound.
    LwRaster *apRasters[10];
    for (LwRaster *&p : apRasters) {
        p = LwRasterCreate(2, 2, 0, 0);
    }
    for (LwInt32 i = 0; i < 9; ++i) {
        EXPECT_EQ(LwRasterPushContext(apRasters[i]), apRasters[i]);
    }
    EXPECT_EQ(LwRasterPushContext(apRasters[9]), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_RASTERSTACK);
    // A refused push leaves the top of the stack as it was.
    EXPECT_EQ(LwRasterGetCurrentContext(), apRasters[8]);
    EXPECT_EQ(LwRasterClear(0x123), 1);
    LwRect rect = {0, 0, 1, 1};
    EXPECT_EQ(LwRasterClearRect(&rect, 0), 1);
    for (LwInt32 i = 8; i >= 0; --i) {
        EXPECT_EQ(LwRasterPopContext(), apRasters[i]);
    }
    EXPECT_EQ(LwRasterGetCurrentContext(), pBase);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOERROR);
    for (LwRaster *p : apRasters) {
        LwRasterDestroy(p);
    }
}

TEST_F(LwRasterTest, SubRasterSharesItsRootsPixels) {
    LwRaster *pParent = LwRasterCreate(10, 10, 0, 0);
    LwRaster *pOwning = LwRasterCreate(4, 4, 0, 0);
    LwRaster *pSub = LwRasterCreate(0, 0, 0, 0x80);
    LwRect rect = {2, 3, 4, 5};
    EXPECT_EQ(LwRasterSubRaster(pOwning, pParent, &rect), nullptr);  // not made to share
    ASSERT_EQ(LwRasterSubRaster(pSub, pParent, &rect), pSub);
    EXPECT_EQ(pSub->m_pPixels, nullptr);
    EXPECT_EQ(LwRasterGetWidth(pSub), 4);
    // The stride stays the parent's, 10 pixels of 4 bytes, since rows of the sub-raster are a
    // parent row apart; its own width would give 16.
    EXPECT_EQ(LwRasterGetStride(pSub), 40);
    LwInt16 x = 0, y = 0;
    LwRasterGetOffset(pSub, &x, &y);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 3);
    {
        LwTestRasterPixels pixels(pParent);
        // Done again because the pixel pointer is worked out during this call, and the first time
        // the parent had no pixels.
        ASSERT_EQ(LwRasterSubRaster(pSub, pParent, &rect), pSub);
        // Three rows of 40 bytes plus two pixels of 4 bytes make an offset of 128.
        EXPECT_EQ(pSub->m_pPixels, pixels.m_pixels.data() + 40 * 3 + 2 * 4);
        // The sub-raster's view survives a lock and unlock.
        LwRasterLock(pSub, 0, lwRASTERLOCKREAD);
        LwRasterUnlock(pSub);
        EXPECT_EQ(pSub->m_pPixels, pixels.m_pixels.data() + 40 * 3 + 2 * 4);
        EXPECT_EQ(LwRasterGetHeight(pSub), 5);
        // Both pointers lead into the lent buffer, which ends with this scope, so they are cleared
        // before the raster is used or destroyed later.
        pSub->m_pPixels = pSub->m_pSavedPixels = nullptr;
    }
    for (LwRaster *p : {pParent, pOwning, pSub}) {
        LwRasterDestroy(p);
    }
}

TEST_F(LwRasterTest, PixelValuesByFormat) {
    LwRGBA colour = {1, 2, 3, 4};
    EXPECT_EQ(LwUInt32(LwRGBAToPixel(&colour, 0x500)), 0x01020304u);
    EXPECT_EQ(LwUInt32(LwRGBAToPixel(&colour, 0x0000)), 0x01020304u);
    EXPECT_EQ(LwUInt32(LwRGBAToPixel(&colour, 0x600)), 0x010203u);
    LwRGBA back = {};
    // Without alpha in the format the top byte, 1, is ignored: red is 2, green 3, blue 4, and
    // alpha is filled in as 255.
    LwRGBASetFromPixel(&back, 0x01020304, 0x600);
    EXPECT_EQ(back.red, 2);
    EXPECT_EQ(back.blue, 4);
    EXPECT_EQ(back.alpha, 255);
    LwRGBASetFromPixel(&back, 0x01020304, 0x500);
    EXPECT_EQ(back.red, 1);
    EXPECT_EQ(back.alpha, 4);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_NOERROR);
    LwInt32 iPixel = 0;
    EXPECT_FALSE(NullRGBToPixel(&iPixel, &colour, 0x700));
    EXPECT_EQ(LwTakeErrorCode(), E_LW_INVRASTERFORMAT);
}

TEST_F(LwRasterTest, ImageFormatsForTextures) {
    LwImage *pOpaque = LwTestImage32(60, 33, {{1, 2, 3, 255}});
    LwImage *pTranslucent = LwTestImage32(4, 4, {{1, 2, 3, 255}, {1, 2, 3, 128}});
    LwImage *pPal8 = LwTestImagePalettised(4, 4, 8, {{0, 0, 0, 255}, {9, 9, 9, 10}});
    LwImage *pPal4 = LwTestImagePalettised(4, 4, 4, {{0, 0, 0, 255}});
    struct Case {
        LwImage *pImage;
        LwInt32 iFlags;
        LwInt32 iFormatByte, iWidth, iHeight;
    };
    // Mipmapped textures shrink to powers of two, so 60x33 becomes 32x32; without mipmaps the size
    // is kept. Opaque images get 888 and those with a lower alpha get 8888, judged by the palette
    // for palettised images: 0x25 is 8-bit palette with 8888 entries, 0x46 is 4-bit palette with
    // 888. A plain raster gets 8888 even for an opaque image.
    const Case cases[] = {
        {pOpaque, 4 | 0x8000, 0x86, 32, 32},
        {pOpaque, 4, 0x06, 60, 33},
        {pOpaque, 4 | 0x8000 | 0x1000, 0x96, 32, 32},
        {pTranslucent, 4, 0x05, 4, 4},
        {pPal8, 4, 0x25, 4, 4},
        {pPal4, 4, 0x46, 4, 4},
        {pOpaque, 0, 0x05, 60, 33},
    };
    for (const Case &c : cases) {
        // Only the description is filled in, so a zeroed local is enough and nothing has to be
        // destroyed.
        LwRaster raster = {};
        ASSERT_TRUE(NullImageFindRasterFormat(&raster, c.pImage, c.iFlags));
        EXPECT_EQ(raster.m_uFormat, c.iFormatByte) << std::hex << c.iFlags;
        EXPECT_EQ(raster.m_iWidth, c.iWidth);
        EXPECT_EQ(raster.m_iHeight, c.iHeight);
    }
    LwRaster raster = {};
    EXPECT_FALSE(NullImageFindRasterFormat(&raster, pOpaque, 3));
    LwInt32 iWidth, iHeight, iDepth, iFormat;
    ASSERT_EQ(LwImageFindRasterFormat(pOpaque, 4 | 0x8000, &iWidth, &iHeight, &iDepth, &iFormat), pOpaque);
    // The format word and the type share one value: 0x8600 for mipmapped 888, plus type 4.
    EXPECT_EQ(iFormat, 0x8604);
    EXPECT_NE(std::string(_lwdbGetDiagnostic()).find("Image Conversion:\nImage: width=60 height=33"),
              std::string::npos);
    for (LwImage *p : {pOpaque, pTranslucent, pPal8, pPal4}) {
        LwImageDestroy(p);
    }
}

TEST_F(LwRasterTest, ImagesDoNotReachNullDevicePixels) {
    LwRaster *pRaster = LwRasterCreate(4, 4, 0, 4 | 0x500);
    LwImage *pImage = LwTestImage32(4, 4, {{1, 2, 3, 4}});
    // Marked so that a failed transfer which still copied the gamma flag would show up in the
    // raster's private flags.
    pImage->flags |= lwIMAGEGAMMACORRECTED;
    EXPECT_EQ(LwRasterSetFromImage(pRaster, pImage), nullptr);
    EXPECT_EQ(pRaster->m_uPrivateFlags, 0);  // unlocked again, no gamma mark
    EXPECT_EQ(LwImageSetFromRaster(pImage, pRaster), nullptr);
    LwImageDestroy(pImage);
    LwRasterDestroy(pRaster);
}

// With pixel memory lent, the transfers convert through the device's layouts.
TEST_F(LwRasterTest, TransfersBetweenImagesAndRasterPixels) {
    LwImage *pPal = LwTestImagePalettised(2, 2, 8, {{10, 20, 30, 40}, {50, 60, 70, 80}});
    LwRaster *pRGB = LwRasterCreate(2, 2, 0, 4 | 0x600);
    {
        LwTestRasterPixels pixels(pRGB);
        pPal->flags |= lwIMAGEGAMMACORRECTED;
        ASSERT_EQ(LwRasterSetFromImage(pRGB, pPal), pRGB);
        EXPECT_EQ(pRGB->m_uPrivateFlags, lwRASTERGAMMACORRECTED);
        // Palette indices are resolved to colours on the way in, and the alphas 40 and 80 are
        // dropped because 888 has no room for them.
        const LwUInt8 aRow0[6] = {10, 20, 30, 50, 60, 70};
        EXPECT_EQ(memcmp(pixels.m_pixels.data(), aRow0, 6), 0);
        LwImage *pBack = LwImageAllocatePixels(LwImageCreate(2, 2, 32));
        ASSERT_EQ(LwImageSetFromRaster(pBack, pRGB), pBack);
        EXPECT_EQ(pBack->flags & lwIMAGEGAMMACORRECTED, lwIMAGEGAMMACORRECTED);
        const LwUInt8 aPixel1[4] = {50, 60, 70, 255};
        EXPECT_EQ(memcmp(pBack->pixels + 4, aPixel1, 4), 0);
        LwImageDestroy(pBack);
    }
    // A 32-bit image into an 8-bit palette raster goes through the quantizer.
    LwImage *pTrue = LwTestImage32(3, 1, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}});
    LwRaster *pPal8 = LwRasterCreate(3, 1, 0, 4 | 0x2500);
    {
        LwTestRasterPixels pixels(pPal8);
        ASSERT_EQ(LwRasterSetFromImage(pPal8, pTrue), pPal8);
        EXPECT_EQ(pPal8->m_uPrivateFlags, 0);
        // The quantizer may order its palette freely, so each pixel is followed through its index
        // to a 4-byte entry instead of expecting fixed indices.
        for (LwInt32 x = 0; x < 3; ++x) {
            const LwUInt8 *pEntry = pixels.m_palette.data() + pixels.m_pixels[size_t(x)] * 4;
            EXPECT_EQ(memcmp(pEntry, pTrue->pixels + x * 4, 4), 0) << x;
        }
        LwImage *pBack = LwImageAllocatePixels(LwImageCreate(3, 1, 32));
        ASSERT_EQ(LwImageSetFromRaster(pBack, pPal8), pBack);
        EXPECT_EQ(memcmp(pBack->pixels, pTrue->pixels, 12), 0);
        LwImageDestroy(pBack);
    }
    for (LwImage *p : {pPal, pTrue}) {
        LwImageDestroy(p);
    }
    LwRasterDestroy(pRGB);
    LwRasterDestroy(pPal8);
}

TEST_F(LwRasterTest, NullDeviceFillsItsSlotsAndAcceptsDrawing) {
    // Slots 25 to 27 are expected to keep the placeholder and the others from 1 on to be filled;
    // slot 0 is left out of the check.
    for (LwInt32 i = 1; i < lwSTANDARDNUMOFSTANDARD; ++i) {
        bool bPlaceholder = LwEngineInstance->m_aStdFunc[i] == _lwStandardFuncPlaceholder;
        EXPECT_EQ(bPlaceholder, i >= 25 && i <= 27) << i;
    }
    const LwDevice &device = LwEngineInstance->m_dDevice;
    EXPECT_TRUE(device.m_fpRenderStateSet(1, nullptr));
    EXPECT_TRUE(device.m_fpRenderStateGet(1, nullptr));
    EXPECT_TRUE(device.m_fpIm2DRenderLine(nullptr, 0, 0, 0));
    EXPECT_TRUE(device.m_fpIm2DRenderTriangle(nullptr, 0, 0, 0, 0));
    EXPECT_TRUE(device.m_fpIm2DRenderPrimitive(0, nullptr, 0));
    EXPECT_TRUE(device.m_fpIm2DRenderIndexedPrimitive(0, nullptr, 0, nullptr, 0));
    LwRaster *pRaster = LwRasterCreate(2, 2, 0, 0);
    LwRect rect = {0, 0, 1, 1};
    EXPECT_EQ(LwRasterRender(pRaster, 1, 1), pRaster);
    EXPECT_EQ(LwRasterRenderFast(pRaster, 1, 1), pRaster);
    EXPECT_EQ(LwRasterRenderScaled(pRaster, &rect), pRaster);
    EXPECT_EQ(LwRasterShowRaster(pRaster, nullptr, 0), pRaster);
    EXPECT_EQ(LwRasterLockPalette(pRaster, lwRASTERLOCKWRITE), nullptr);  // lockable, but no palette
    EXPECT_EQ(pRaster->m_uPrivateFlags, lwRASTERPALETTELOCKED | lwRASTERPALETTELOCKEDWRITE);
    LwRasterUnlockPalette(pRaster);
    EXPECT_EQ(pRaster->m_uPrivateFlags, 0);
    LwRaster *pDepth = LwRasterCreate(2, 2, 0, 1);
    EXPECT_EQ(LwRasterLockPalette(pDepth, lwRASTERLOCKREAD), nullptr);
    EXPECT_EQ(LwTakeErrorCode(), E_LW_INVRASTERLOCKREQ);
    LwRasterDestroy(pRaster);
    LwRasterDestroy(pDepth);
}

// An image larger than the raster it is set into: the rows and the row
// length are the image's, so only a refusal keeps the raster's pixels whole.
TEST_F(LwRasterTest, ImagesLargerThanTheRasterAreRefused) {
    LwRaster *pRaster = LwRasterCreate(2, 2, 0, 4 | 0x500);
    // One image exceeds only the width and the other only the height, so each limit is tested by
    // itself. The wide row alone is 32 bytes, twice the raster's 16.
    LwImage *pWide = LwTestImage32(8, 1, {{1, 2, 3, 4}});
    LwImage *pTall = LwTestImage32(1, 8, {{1, 2, 3, 4}});
    {
        LwTestRasterPixels pixels(pRaster);
        for (LwImage *pImage : {pWide, pTall}) {
            EXPECT_EQ(LwRasterSetFromImage(pRaster, pImage), nullptr);
            EXPECT_EQ(pRaster->m_uPrivateFlags, 0);
        }
        // The lent buffer starts out filled with 0xEE, so a single byte written before the refusal
        // would be found here.
        for (size_t i = 0; i < pixels.m_pixels.size(); ++i) {
            ASSERT_EQ(pixels.m_pixels[i], 0xEE) << i;
        }
    }
    LwImageDestroy(pWide);
    LwImageDestroy(pTall);
    LwRasterDestroy(pRaster);
}

}  // namespace
