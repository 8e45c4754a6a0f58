// Images: halving against bilinear resizing, sampling at the edge, flipping,
// and the image processors' edge cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Render/qImageProcessor.h"

namespace
{
// Pixel (x, y) = (x, y, x + y, 255), or alpha a_uAlpha at (0, 0).
void _Ramp(qCImage& a_ro, unsigned int a_uWidth, unsigned int a_uHeight, uint8_t a_uAlpha = 255)
{
    // Colours wrap at 256, so in a 256 x 128 ramp blue is 0 again where x + y is 256, while red
    // and green still name the column and row.
    a_ro.SetSize(qCUInt2(a_uWidth, a_uHeight));
    for (unsigned int y = 0; y < a_uHeight; ++y)
        for (unsigned int x = 0; x < a_uWidth; ++x)
            a_ro.At(x, y) = qCColor4u(uint8_t(x), uint8_t(y), uint8_t(x + y), 255);
    // Needs at least one pixel; the others stay opaque.
    a_ro.At(0, 0).m_u8A = a_uAlpha;
}
} // namespace

TEST(qImage, ResizeHalvesOnlyAtExactlyHalf)
{
    qCImage oSource;
    _Ramp(oSource, 256, 128);
    qCImage oHalf;
    oHalf.ResizeFrom(oSource, qCUInt2(128, 64));
    // The 2 x 2 mean of x = 2i, 2i + 1: i * 2 + 0.5, truncated.
    EXPECT_NEAR(oHalf.At(10, 5).m_u8R, 20, 1);
    EXPECT_NEAR(oHalf.At(10, 5).m_u8G, 10, 1);
    qCImage oBilinear;
    // The width is still half, but 63 rows instead of 64 are enough to leave the halving path.
    oBilinear.ResizeFrom(oSource, qCUInt2(128, 63));
    // Sampled at (x * 2, y * 128 / 63): row 40 reads y = 81.27, where the
    // halving averages rows 80 and 81.
    EXPECT_EQ(oBilinear.At(10, 0).m_u8R, 20);
    EXPECT_EQ(oBilinear.At(10, 40).m_u8G, 81);
    // The mean 80.5 is truncated to 80, one below the bilinear 81, which tells the two paths
    // apart.
    EXPECT_EQ(oHalf.At(10, 40).m_u8G, 80);
    // The last column and row read their neighbours at the edge.
    qCImageConstBuffer const oBuffer = oSource.GetPixels();
    // Both neighbours in each direction are the same edge pixel, so blending must give it back
    // exactly.
    EXPECT_EQ(qImage::GetPixelBilinear(oBuffer, 255.5f, 127.5f), oSource.At(255, 127));
    EXPECT_EQ(qImage::GetPixelBilinear(oBuffer, 1.5f, 0.0f).m_u8R, 1);   // (1 * 32768 + 2 * 32768) >> 16
    // This buffer has a null pointer, so the answer has to come before any pixel is read.
    EXPECT_EQ(qImage::GetPixelBilinear(qCImageConstBuffer(), 0.0f, 0.0f), qCColor4u(0, 0, 0, 0));
}

TEST(qImage, HalvingAnOddSideBlendsTheExtraColumnAndRow)
{
    qCImage oSource;
    oSource.SetSize(qCUInt2(3, 3));
    for (unsigned int y = 0; y < 3; ++y)
        for (unsigned int x = 0; x < 3; ++x)
            oSource.At(x, y) = qCColor4u(x == 2 || y == 2 ? 240 : 0, 0, 0, 255);
    // 3 / 2 is 1 in integers, so 1 x 1 counts as exactly half and the extra column and row must be
    // blended in.
    qCImage oHalf;
    oHalf.ResizeFrom(oSource, qCUInt2(1, 1));
    // Two blends of a third each: 0 -> 80 -> 80 + (240 - 80) / 3.
    EXPECT_NEAR(oHalf.At(0, 0).m_u8R, 133, 2);
}

TEST(qImage, SamplesAndResizesReadOnlyPixelsThatExist)
{
    qCImage oSource;
    _Ramp(oSource, 4, 2);
    qCImageConstBuffer const oBuffer = oSource.GetPixels();
    // Far past an edge, or not a number, the sample is the edge pixel.
    EXPECT_EQ(qImage::GetPixelBilinear(oBuffer, 1e10f, 0.0f), oSource.At(3, 0));
    // 1e10 does not fit a 32-bit integer, and C++ leaves such a conversion undefined, so the
    // coordinate must be limited while it is still a float.
    EXPECT_EQ(qImage::GetPixelBilinear(oBuffer, 0.0f, 1e10f), oSource.At(0, 1));
    // NaN compares false with every number; it is expected to land on row 0, like a coordinate far
    // below the edge.
    EXPECT_EQ(qImage::GetPixelBilinear(oBuffer, -1e10f, std::numeric_limits<float>::quiet_NaN()), oSource.At(0, 0));
    // An empty source gives transparent black, not what the buffer held.
    qCImage oFromEmpty;
    oFromEmpty.SetSize(qCUInt2(2, 2));
    // Four pixels of 4 bytes. The pattern makes pixels that Resize failed to write visible, since
    // SetSize does not initialise them.
    std::memset(oFromEmpty.GetPixels().m_ptData, 0xAB, 16);
    qImage::Resize(qCImageConstBuffer(), oFromEmpty.GetPixels());
    EXPECT_EQ(oFromEmpty.At(1, 1), qCColor4u(0, 0, 0, 0));
    qCImage oEmpty;
    qCStretchSqPow2ImageProcessor oStretch;
    qSImageProcessorOutput oOut;
    // The side is 0 for an empty image and rises to the default minimum of 1; the stretch then
    // samples an empty source.
    oStretch.ProcessFullImage(oEmpty, qSImageProcessorParams(), oOut);
    ASSERT_EQ(oEmpty.GetWidth(), 1u);
    EXPECT_EQ(oEmpty.At(0, 0), qCColor4u(0, 0, 0, 0));
    // Resizing an image from itself reads the pixels it had.
    oSource.ResizeFrom(oSource, qCUInt2(2, 1));
    ASSERT_EQ(oSource.GetWidth(), 2u);
    // 4 x 2 to 2 x 1 is a halving: columns 2 and 3 average 2.5, truncated to 2. Replacing the
    // pixels before reading them would lose these values.
    EXPECT_EQ(oSource.At(1, 0).m_u8R, 2);
}

TEST(qImage, ScreenShotNamesLieInTheExecutableFolder)
{
    qCTString<char> sFolder;
    qPlatform::GetExecutableDirectory(sFolder);
    // The string copies the characters before the temporary that holds them is destroyed.
    std::string const sFirst = qCImage::TakeScreenShot(""_qs).m_sz;
    std::string const sSecond = qCImage::TakeScreenShot(""_qs).m_sz;
    // An ASSERT, because substr below throws if the name is shorter than the folder.
    ASSERT_EQ(sFirst.compare(0, sFolder.GetLength(), sFolder.m_sz), 0) << sFirst;
    std::string const sName = sFirst.substr(sFolder.GetLength());
    // "<seconds>-ScreenShot_<n>.png", the counter one higher each time.
    unsigned long long uTime = 0;
    unsigned int uCount = 0;
    char szTail[8] = {};
    // %7s fills the 8 bytes with its terminator and leaves room to notice characters after ".png".
    ASSERT_EQ(std::sscanf(sName.c_str(), "%llu-ScreenShot_%u%7s", &uTime, &uCount, szTail), 3) << sName;
    EXPECT_STREQ(szTail, ".png");
    // The seconds may change between the two calls, so the counter alone is compared.
    EXPECT_NE(sSecond.find("-ScreenShot_" + std::to_string(uCount + 1) + ".png"), std::string::npos) << sSecond;
}

TEST(qImage, FlipSwapsOuterRowsAndKeepsTheMiddle)
{
    qCImage o;
    _Ramp(o, 2, 3);
    // Green holds the row number: rows 0, 1, 2 must read 2, 1, 0 afterwards, the middle one
    // staying in place.
    qImage::FlipUpsideDown(o.GetPixels());
    EXPECT_EQ(o.At(1, 0).m_u8G, 2);
    EXPECT_EQ(o.At(1, 1).m_u8G, 1);
    EXPECT_EQ(o.At(1, 2).m_u8G, 0);
    qCImage oEmpty;
    EXPECT_TRUE(oEmpty.HasAllPixelsOpaque());
    EXPECT_FALSE(oEmpty.LoadFromMemory("x", 1, 0, nullptr));
    EXPECT_FALSE(oEmpty.LoadFromFile("a.png"_qs, nullptr));
    // A given path comes back unchanged, with no folder, time or counter added.
    EXPECT_EQ(std::string(qCImage::TakeScreenShot("shot.png"_qs).m_sz), "shot.png");
}

TEST(qIImageProcessor, SquaresFollowTheirLimits)
{
    qCTestFolder oFolder;
    // One file per limit, so that each case below meets a single setting and the defaults for the
    // rest.
    oFolder.Write(oFolder / "Min.ini", "[qCStretchSqPow2ImageProcessor]\nSizeMin=256\n");
    oFolder.Write(oFolder / "Max.ini", "[qCStretchSqPow2ImageProcessor]\nSizeMax=100\n");
    oFolder.Write(oFolder / "Width.ini", "[Pic]\nMaxWidth=50\n");
    qCConfigFileSet oMin, oMax, oWidth;
    oMin.AddCfgFile(qCTStr<char>((oFolder / "Min.ini").c_str()));
    oMax.AddCfgFile(qCTStr<char>((oFolder / "Max.ini").c_str()));
    oWidth.AddCfgFile(qCTStr<char>((oFolder / "Width.ini").c_str()));
    struct qSCase
    {
        char const* m_szWhat;
        qIImageProcessor* m_pProcessor;
        qCConfigFileSet const* m_pSet;
        unsigned int m_uWidth, m_uHeight;
        // Given to pixel (0, 0) alone; the rest of the ramp is opaque.
        uint8_t m_uAlpha;
        unsigned int m_uOutWidth, m_uOutHeight;
        unsigned int m_uFlags;
    };
    qCStretchSqPow2ImageProcessor oStretch;
    qCBlitSqPow2ImageProcessor oBlit;
    qCMaxSizeImageProcessor oMaxSize;
    qCSplitAlphaChannelYImageProcessor oSplit;
    // A null set means the defaults. SizeMin=256 lifts 100 to 256; SizeMax=100 lowers 300 to 100,
    // which rounds up to 128. Min.ini has no [Pic] section, so the width stays unlimited there.
    // One pixel of alpha 77 is enough to split 4 x 3 into 4 x 6 and set the flag.
    qSCase const aCases[] = {
        {"stretch", &oStretch, nullptr, 100, 60, 255, 128, 128, 0},
        {"stretch square", &oStretch, nullptr, 64, 64, 255, 64, 64, 0},
        {"stretch min", &oStretch, &oMin, 100, 60, 255, 256, 256, 0},
        {"stretch max", &oStretch, &oMax, 300, 60, 255, 128, 128, 0},
        {"blit", &oBlit, nullptr, 100, 60, 255, 128, 128, 0},
        {"max width", &oMaxSize, &oWidth, 100, 60, 255, 50, 30, 0},
        {"max width missing", &oMaxSize, &oMin, 100, 60, 255, 100, 60, 0},
        {"split opaque", &oSplit, nullptr, 4, 3, 255, 4, 3, 0},
        {"split", &oSplit, nullptr, 4, 3, 77, 4, 6, 1},
    };
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        qCImage o;
        _Ramp(o, c.m_uWidth, c.m_uHeight, c.m_uAlpha);
        qSImageProcessorParams oParams;
        // Matters to the width limit; the square processors read a section of fixed name.
        oParams.m_sName = "Pic"_qs;
        oParams.m_pConfigFileSet = c.m_pSet;
        // Fresh for each case, because the split adds its flag to those already set and would
        // carry it over.
        qSImageProcessorOutput oOut;
        c.m_pProcessor->ProcessFullImage(o, oParams, oOut);
        EXPECT_EQ(o.GetWidth(), c.m_uOutWidth);
        EXPECT_EQ(o.GetHeight(), c.m_uOutHeight);
        EXPECT_EQ(oOut.m_uFlags, c.m_uFlags);
    }
    // A mip of a width-limited image shrinks by the full image's factor.
    qCImage oFull, oMip;
    _Ramp(oFull, 100, 60);
    _Ramp(oMip, 50, 30);
    qSImageProcessorParams oWidthParams;
    oWidthParams.m_sName = "Pic"_qs;
    oWidthParams.m_pConfigFileSet = &oWidth;
    // The factor is 50 / 100, so 50 x 30 becomes 25 x 15, although the mip alone is already within
    // the limit.
    oMaxSize.ProcessMip(oFull, oMip, 1, oWidthParams);
    EXPECT_EQ(oMip.GetWidth(), 25u);
    EXPECT_EQ(oMip.GetHeight(), 15u);
    // Extending keeps the source in the corner and fills opaque, or
    // transparent once one pixel is not opaque.
    for (uint8_t uAlpha : {uint8_t(255), uint8_t(0)})
    {
        qCImage o;
        _Ramp(o, 100, 60, uAlpha);
        qSImageProcessorOutput oOut;
        oBlit.ProcessFullImage(o, qSImageProcessorParams(), oOut);
        // The last source pixel, 99 + 59 = 158 in blue; the next two lines look just past it, to
        // the right and below.
        EXPECT_EQ(o.At(99, 59), qCColor4u(99, 59, 158, 255));
        EXPECT_EQ(o.At(100, 0), qCColor4u(0, 0, 0, uAlpha));
        EXPECT_EQ(o.At(0, 60), qCColor4u(0, 0, 0, uAlpha));
    }
    qCImage oSplitImage;
    _Ramp(oSplitImage, 2, 1, 77);
    qSImageProcessorOutput oOut;
    // 2 x 1 becomes 2 x 2: the colours in row 0, then the alphas 77 and 255 as grey in row 1.
    oSplit.ProcessFullImage(oSplitImage, qSImageProcessorParams(), oOut);
    EXPECT_EQ(oSplitImage.At(0, 0), qCColor4u(0, 0, 0, 255));
    EXPECT_EQ(oSplitImage.At(0, 1), qCColor4u(77, 77, 77, 255));
    EXPECT_EQ(oSplitImage.At(1, 1), qCColor4u(255, 255, 255, 255));
}

TEST(qIImageProcessor, AlphaFixesReachFullImagesAndMips)
{
    qCImage oFull, oMip;
    _Ramp(oFull, 2, 1, 100);
    _Ramp(oMip, 2, 1, 0);
    // Alpha 0 and 1 sit on either side of the lower bound of partial transparency.
    oMip.At(1, 0).m_u8A = 1;
    qCFillTransparentAlphaImageProcessor oFill;
    qSImageProcessorOutput oOut;
    oFill.ProcessFullImage(oFull, qSImageProcessorParams(), oOut);
    oFill.ProcessMip(oFull, oMip, 1, qSImageProcessorParams());
    EXPECT_EQ(oFull.At(0, 0), qCColor4u::Black);
    EXPECT_EQ(oFull.At(1, 0), qCColor4u(1, 0, 1, 255));
    EXPECT_EQ(oMip.At(0, 0).m_u8A, 0);                   // alpha 0 stays
    EXPECT_EQ(oMip.At(1, 0), qCColor4u::Black);
    // Unlike the fill, this also raises the alpha 0 that the step before left.
    qCOpacifyImageProcessor().ProcessMip(oFull, oMip, 1, qSImageProcessorParams());
    EXPECT_TRUE(oMip.HasAllPixelsOpaque());
}
