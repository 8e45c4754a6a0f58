/*
 * Proves the reference-image comparison from both ends. One test reads back a real GL frame and
 * holds it against an image computed on the CPU; the harness tests need no GL context and feed the
 * comparison hand-made images that sit just inside or outside its limits. Failure and reference
 * PNGs are read back to check what was written. The environment variable and the working folder
 * are process-wide, so the last test puts each back as soon as its step is done.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlTest_testutil.h"
#include "Common/Kernel/qFile_testutil.h"

using qGlImageTest = qCGlContextTest;

// Two clears through a new context's state cache, the second scissored to
// the top-left quarter before any render states were applied: the frame
// matches the reference the test computes (GL counts rows from the bottom).
TEST_F(qGlImageTest, AScissoredClearOfTheTopLeftQuarterMatchesItsComputedReference)
{
    qCGlStates oStates;
    g_pCurrentGlStates = &oStates;
    oStates.Init();
    oStates.SetClearColor(qCColor(1.f, 0.f, 0.f, 1.f));
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    // The box starts at half height because it is measured from the bottom: with a height of 180,
    // GL rows 90 to 179 are image rows 0 to 89.
    oStates.EnableScisors(0, c_iHeight / 2, c_iWidth / 2, c_iHeight / 2);
    oStates.SetClearColor(qCColor(0.f, 0.f, 1.f, 1.f));
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    oStates.DisableScisors();
    // The cache is a local, so the global pointer must not outlive it.
    g_pCurrentGlStates = nullptr;

    qSTestImage oReference = qSTestImage::Filled(c_iWidth, c_iHeight, 255, 0, 0);
    for (int y = 0; y < c_iHeight / 2; ++y)
        for (int x = 0; x < c_iWidth / 2; ++x)
            oReference.Set(x, y, 0, 0, 255);
    qSTestImage const oFrame = qReadFramebuffer(c_iWidth, c_iHeight);
    EXPECT_TRUE(qMatchesReference(oFrame, oReference, "scissored-clear"));
    EXPECT_EQ(g_oGl.GetError(), GLenum(GL_NO_ERROR));
}

TEST(qGlImageHarness, ToleranceIsTwoLevelsOnAtMostOnePixelInAThousand)
{
    qSTestImage const oReference = qSTestImage::Filled(320, 180, 100, 100, 100, 255);
    qSTestImage oActual = qSTestImage::Filled(320, 180, 102, 98, 102, 253);
    EXPECT_TRUE(qCompareImages(oActual, oReference).bMatch);    // every channel 2 off
    for (int i = 0; i < 57; ++i)                                // 57 of 57,600: within 0.1 %
        oActual.Set(i, 0, 103, 100, 100);
    EXPECT_TRUE(qCompareImages(oActual, oReference).bMatch);
    // The limit is 0.001 * 57600 = 57.6 pixels, so the 58th tips the result. Its colour equals the
    // reference, so the red expected below comes from the alpha alone.
    oActual.Set(57, 0, 100, 100, 100, 97);                      // one more, by its alpha
    qSImageComparison const oResult = qCompareImages(oActual, oReference);
    EXPECT_FALSE(oResult.bMatch);
    EXPECT_EQ(oResult.uOutside, 58u);
    EXPECT_EQ(oResult.sWhy, "58 of 57600 pixels differ by more than 2/255");
    EXPECT_EQ(oResult.oDiff.At(57, 0)[0], 255);
    EXPECT_EQ(oResult.oDiff.At(58, 0)[0], 32);                  // 2 off, times 16

    // A failure writes the frame and the difference.
    std::filesystem::remove("harness-failure.actual.png");
    // Files left by an earlier run could satisfy the reads below without a new write.
    std::filesystem::remove("harness-failure.diff.png");
    EXPECT_FALSE(qMatchesReference(oActual, oReference, "harness-failure"));
    qSTestImage oWritten;
    ASSERT_TRUE(qReadPng("harness-failure.actual.png", oWritten));
    EXPECT_EQ(oWritten.vRgba, oActual.vRgba);
    ASSERT_TRUE(qReadPng("harness-failure.diff.png", oWritten));
    EXPECT_EQ(oWritten.vRgba, oResult.oDiff.vRgba);
    std::filesystem::remove("harness-failure.actual.png");
    std::filesystem::remove("harness-failure.diff.png");

    EXPECT_FALSE(qCompareImages(qSTestImage::Filled(2, 2, 0, 0, 0), oReference).bMatch);
    // The two images are identical; 321 columns are refused before any comparison, so no PNG is
    // written.
    EXPECT_FALSE(qMatchesReference(qSTestImage::Filled(321, 1, 0, 0, 0), qSTestImage::Filled(321, 1, 0, 0, 0), "big"));
}

TEST(qGlImageHarness, PngReferencesAreReadAndRegeneratedOnRequest)
{
    qCTestFolder oFolder;
    std::string const sPath = oFolder / "reference.png";
    qSTestImage oFrame = qSTestImage::Filled(4, 3, 10, 20, 30);
    // A partly transparent pixel shows that alpha survives the PNG round trip.
    oFrame.Set(3, 2, 200, 0, 0, 128);
    EXPECT_FALSE(qMatchesReferencePng(oFrame, sPath, "png"));   // none yet
    setenv("Q_REGENERATE_REFERENCE_IMAGES", "1", 1);
    EXPECT_TRUE(qMatchesReferencePng(oFrame, sPath, "png"));
    unsetenv("Q_REGENERATE_REFERENCE_IMAGES");
    EXPECT_TRUE(qMatchesReferencePng(oFrame, sPath, "png"));
    // In 12 pixels the limit is 0.012, so a single wrong pixel fails.
    oFrame.Set(0, 0, 0, 0, 0);
    std::string const sDir = std::filesystem::current_path().string();
    // Failure PNGs get relative names, so this sends them to the test's folder.
    std::filesystem::current_path(oFolder.Path());
    EXPECT_FALSE(qMatchesReferencePng(oFrame, sPath, "png"));   // 1 of 12 pixels
    std::filesystem::current_path(sDir);
    EXPECT_TRUE(std::filesystem::exists(oFolder / "png.diff.png"));
    // Screenshot bytes (RGB, top row first) become an opaque image.
    uint8_t const au8Rgb[6] = {1, 2, 3, 4, 5, 6};
    qSTestImage const oShot = qImageFromRgb(au8Rgb, 2, 1);
    EXPECT_EQ(oShot.vRgba, (std::vector<uint8_t>{1, 2, 3, 255, 4, 5, 6, 255}));
    qSTestImage oMissing;
    EXPECT_FALSE(qReadPng(oFolder / "none.png", oMissing));
}
