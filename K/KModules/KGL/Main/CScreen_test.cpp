// The screen: its two cameras as made, the focal and far clip rules, the
// projections, a render window without size, and display changes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "K/KModules/KGL/KTestGraphic.h"
#include "SceneLib/src/LwCamera.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwImage.h"
#include "SceneLib/src/LwImageTestHost.h"
#include "SceneLib/src/LwRaster.h"

namespace
{
using kgl::CGraphicWorld;

// The window's x is tan(focal / 2), so the tests read through it which focal the camera really
// has.
float ScreenViewWindowX(CScreen const& a_Screen)
{
    return LwCameraGetViewWindow(a_Screen.m_pMainCamera)->x;
}

// Compares each axis on its own within 1e-4; a_szWhat names the point in the failure message,
// since several calls share these lines.
void ExpectScreenPoint(CVector3 const& a_v, LwV3d const& a_Expected, char const* a_szWhat)
{
    EXPECT_NEAR(a_v.x, a_Expected.x, 1e-4) << a_szWhat;
    EXPECT_NEAR(a_v.y, a_Expected.y, 1e-4) << a_szWhat;
    EXPECT_NEAR(a_v.z, a_Expected.z, 1e-4) << a_szWhat;
}

// What the image writer was given; a name starting "refuse" fails the write.
struct SWrittenImage
{
    std::string m_sName;
    LwInt32 m_iWidth = 0, m_iHeight = 0, m_iDepth = 0;
    std::vector<LwUInt8> m_Pixels;  // rows of width x 4 bytes
};
// File-wide because the writer is a plain function without a context argument. It outlives each
// test, so a test that counts entries has to clear it first.
std::vector<SWrittenImage> s_WrittenImages;

// Stands in for an image format's writer. The image is recorded before success or failure is
// decided, so a refused write still adds an entry.
LwImage* WriteTestImage(LwImage* a_pImage, LwChar const* a_szName)
{
    SWrittenImage written{a_szName, a_pImage->width, a_pImage->height, a_pImage->depth, {}};
    // The depth test sits in the loop condition: an image that is not 32 bits deep is recorded
    // with no pixels.
    for (LwInt32 y = 0; a_pImage->depth == 32 && y < a_pImage->height; ++y)
    {
        LwUInt8 const* pRow = a_pImage->pixels + static_cast<size_t>(y) * static_cast<size_t>(a_pImage->stride);
        // Copies width * 4 bytes of each row and drops any stride padding, so pixel (x, y) is
        // found at (y * width + x) * 4.
        written.m_Pixels.insert(written.m_Pixels.end(), pRow, pRow + a_pImage->width * 4);
    }
    s_WrittenImages.push_back(written);
    // rfind limited to position 0 matches only a prefix. The null return is what makes
    // GrabScreenToFile report 0.
    return written.m_sName.rfind("refuse", 0) == 0 ? nullptr : a_pImage;
}
}  // namespace

// Checks the state InitializeData leaves behind, before any other call changes a camera. Module
// and renderer are started by hand so that the background colour is in the parameters first.
TEST(CScreenTest, CamerasAsMade)
{
    CGraphicWorld w(false, false);
    w.m_Params.m_BackgroundColor = {10, 20, 30, 40};
    ASSERT_EQ(w.m_Graphic.InitializeModule(&w.m_Params), 1);
    ASSERT_NE(w.m_Graphic.CreateRender(&w.m_Params), nullptr);
    CScreen& s = *w.m_Graphic.m_pRenderer->m_pScreen;
    // The alpha of 40 has become 0, while the colour channels are kept.
    EXPECT_EQ(s.m_ClearColor, (CColor{10, 20, 30, 0}));
    ASSERT_TRUE(s.HasRasters());
    EXPECT_EQ(LwRasterGetWidth(s.m_pFrameBufferRaster), 320);
    EXPECT_EQ(LwRasterGetHeight(s.m_pZRaster), 180);
    EXPECT_EQ(LwCameraGetRaster(s.m_pScreenSpaceCamera), s.m_pFrameBufferRaster);

    EXPECT_EQ(LwCameraGetFrame(s.m_pMainCamera), s.m_pCameraMovable->m_pFrame);
    EXPECT_FLOAT_EQ(LwCameraGetNearClipPlane(s.m_pMainCamera), 0.1f);
    EXPECT_FLOAT_EQ(LwCameraGetFarClipPlane(s.m_pMainCamera), 100.0f);
    // The default focal of 90 degrees was applied during creation, which also shows that the
    // rasters existed by then.
    EXPECT_NEAR(ScreenViewWindowX(s), 1.0f, 1e-6);  // tan(45 degrees)
    EXPECT_NEAR(LwCameraGetViewWindow(s.m_pMainCamera)->y, 0.75f, 1e-6);

    LwMatrix const& m = LwCameraGetFrame(s.m_pScreenSpaceCamera)->localMatrix;
    EXPECT_EQ(m.right.x, -1.0f);
    EXPECT_EQ(m.up.y, 1.0f);
    EXPECT_EQ(m.at.z, 1.0f);
    // Adds up the six off-diagonal elements, expected to be zero.
    EXPECT_EQ(m.right.y + m.right.z + m.up.x + m.up.z + m.at.x + m.at.y, 0.0f);
    EXPECT_EQ(m.pos.x, 0.5f);
    EXPECT_EQ(m.pos.y, 0.5f);
    EXPECT_EQ(m.pos.z, -1.0f);
    EXPECT_EQ(m.flags & lwMATRIXTYPEMASK, unsigned(lwMATRIXTYPEORTHONORMAL));
    EXPECT_EQ(LwCameraGetViewWindow(s.m_pScreenSpaceCamera)->x, 0.5f);
    EXPECT_EQ(LwCameraGetViewWindow(s.m_pScreenSpaceCamera)->y, 0.5f);
    EXPECT_FLOAT_EQ(LwCameraGetNearClipPlane(s.m_pScreenSpaceCamera), 0.2f);
    EXPECT_FLOAT_EQ(LwCameraGetFarClipPlane(s.m_pScreenSpaceCamera), 100.0f);
}

TEST(CScreenTest, FocalAndFarClipRules)
{
    CGraphicWorld w;
    ASSERT_NE(w.Screen(), nullptr);
    CScreen& s = *w.Screen();
    s.SetFocal(60.0f, eCameraMovableMain, false);
    float fWindow60 = ScreenViewWindowX(s);
    EXPECT_NEAR(fWindow60, std::tan(30.0 * 3.14159265 / 180.0), 1e-5);
    // 0.0005 away from the last focal is under the 0.001 threshold, so neither the window nor the
    // stored focal may move. The same value passes when forced below.
    s.SetFocal(60.0005f, eCameraMovableMain, false);
    EXPECT_EQ(ScreenViewWindowX(s), fWindow60);
    EXPECT_EQ(s.m_aCameraSettings[0].m_fFocal, 60.0f);
    s.SetFocal(60.0005f, eCameraMovableMain, true);
    EXPECT_NE(ScreenViewWindowX(s), fWindow60);
    EXPECT_EQ(s.m_aCameraSettings[0].m_fLastFocal, 60.0005f);

    struct Case
    {
        float m_fFar, m_fAppliedFar, m_fNear;
    };
    // One case for each rule: 0.5 is raised to 1, with near 0.001; 5000 would give near 5 and is
    // capped at 0.99; 300 gives 0.3 unchanged. The 300 case must stay last, as the check after the
    // loop relies on its near plane.
    Case const cases[] = {{0.5f, 1.0f, 0.001f}, {5000.0f, 5000.0f, 0.99f}, {300.0f, 300.0f, 0.3f}};
    for (Case const& c : cases)
    {
        EXPECT_EQ(s.SetFarClipPlane(c.m_fFar, true, eCameraMovableMain), c.m_fAppliedFar);
        EXPECT_FLOAT_EQ(LwCameraGetFarClipPlane(s.m_pMainCamera), c.m_fAppliedFar);
        EXPECT_FLOAT_EQ(LwCameraGetNearClipPlane(s.m_pMainCamera), c.m_fNear) << c.m_fFar;
        EXPECT_EQ(s.m_aCameraSettings[0].m_fFarClip, c.m_fAppliedFar);
    }
    s.SetFarClipPlane(20.0f, false, eCameraMovableMain);
    // Still 0.3 from the last case; adjusting for far 20 would have given 0.02.
    EXPECT_FLOAT_EQ(LwCameraGetNearClipPlane(s.m_pMainCamera), 0.3f);
}

TEST(CScreenTest, ProjectionsThroughTheMainCamera)
{
    CGraphicWorld w;
    ASSERT_NE(w.Screen(), nullptr);
    CScreen& s = *w.Screen();
    // With an identity frame the camera sits at the origin looking along +z, so the expected
    // points can be read straight from world coordinates.
    s.m_pCameraMovable->SetLocalMatrixToIdentity();
    w.m_Graphic.Update(nullptr);  // the camera synchronised with its frame

    // A point in the camera's own plane: divided by 1e-6, not by 0.
    CVector3 vView(9.0f, 9.0f, 9.0f);
    s.WorldToView(CVector3(0.25f, 0.0f, 0.0f), vView);
    // These two checks keep the next one meaningful: z must be exactly 0 to reach the substitute
    // divisor, and x must not be 0, or the result would be 0 whatever the divisor.
    ASSERT_EQ(vView.z, 0.0f);
    ASSERT_NE(vView.x, 0.0f);
    CVector2 vPixel;
    s.WorldToScreen(CVector3(0.25f, 0.0f, 0.0f), vPixel);
    EXPECT_FLOAT_EQ(vPixel.x, vView.x / 1e-6f * 320.0f);
    s.WorldToScreen(CVector3(0.0f, 0.5f, 2.0f), vPixel);
    s.WorldToView(CVector3(0.0f, 0.5f, 2.0f), vView);
    EXPECT_FLOAT_EQ(vPixel.y, vView.y / vView.z * 180.0f);

    // Pixel rays: from the near plane to the far plane through the pixel.
    LwV3d const* pCorners = s.m_pMainCamera->cornerPoints;
    CLine line;
    // Pixel (0, 0) gives u = v = 0 and so corner 0 of the near plane; origin plus direction must
    // then be corner 4, the same corner of the far plane.
    s.CalcPixelRay(CVector2(0.0f, 0.0f), &line);
    ExpectScreenPoint(line.m_vOrigin, pCorners[0], "top-left near");
    CVector3 const vFar(line.m_vOrigin.x + line.m_vDirection.x, line.m_vOrigin.y + line.m_vDirection.y,
                        line.m_vOrigin.z + line.m_vDirection.z);
    ExpectScreenPoint(vFar, pCorners[4], "top-left far");
    // The full raster size gives u = v = 1, which is corner 2, diagonally opposite.
    s.CalcPixelRay(CVector2(320.0f, 180.0f), &line);
    ExpectScreenPoint(line.m_vOrigin, pCorners[2], "bottom-right near");
    // Half of 320 x 180 is the view axis: the ray starts at the near plane, z = 0.1, and runs 100
    // - 0.1 = 99.9 to the far plane.
    s.CalcPixelRay(CVector2(160.0f, 90.0f), &line);
    EXPECT_NEAR(line.m_vOrigin.x, 0.0f, 1e-5);
    EXPECT_NEAR(line.m_vOrigin.y, 0.0f, 1e-5);
    EXPECT_NEAR(line.m_vOrigin.z, 0.1f, 1e-5);
    EXPECT_NEAR(line.m_vDirection.z, 99.9f, 1e-3);
    EXPECT_NEAR(line.m_vDirection.x, 0.0f, 1e-3);
}

TEST(CScreenTest, AWindowWithoutSizeHasNoRasters)
{
    CGraphicWorld w(false, false);
    // Only the width is zero, which is enough to prevent both rasters. Creating the renderer must
    // still succeed.
    w.m_Host.m_u32Width = 0;
    ASSERT_EQ(w.m_Graphic.InitializeModule(&w.m_Params), 1);
    ASSERT_NE(w.m_Graphic.CreateRender(&w.m_Params), nullptr);
    CScreen& s = *w.m_Graphic.m_pRenderer->m_pScreen;
    EXPECT_FALSE(s.HasRasters());
    EXPECT_EQ(LwCameraGetRaster(s.m_pMainCamera), nullptr);
    float fWindow = ScreenViewWindowX(s);
    s.SetFocal(50.0f, eCameraMovableMain, true);
    // Even a forced focal is refused. The last focal is still its default 0, so the call made
    // during creation was refused as well.
    EXPECT_EQ(s.m_aCameraSettings[0].m_fLastFocal, 0.0f);
    EXPECT_EQ(s.m_aCameraSettings[0].m_fFocal, 90.0f);
    EXPECT_EQ(ScreenViewWindowX(s), fWindow);
    // Recognisable start values show that WorldToScreen leaves its output alone.
    CVector2 vPixel(7.0f, 8.0f);
    s.WorldToScreen(CVector3(1.0f, 2.0f, 3.0f), vPixel);
    EXPECT_EQ(vPixel.x, 7.0f);
    EXPECT_EQ(s.DisplayBlankScreen(CColor{1, 2, 3, 4}), 0);
    // Without a host there is no size either.
    IKMirrorEntityHost::Install(nullptr);
    // Having no rasters counts as success here, unlike a failed destruction.
    EXPECT_EQ(s.CreateCameraRaster(), 1);
    EXPECT_FALSE(s.HasRasters());
    // Puts the fixture's host back before w is torn down.
    IKMirrorEntityHost::Install(&w.m_Host);
}

TEST(CScreenTest, DisplayChangesRebuildOnlyAtANewSize)
{
    CGraphicWorld w;
    ASSERT_NE(w.Screen(), nullptr);
    CScreen& s = *w.Screen();
    // The parameters are made equal to the existing rasters, so the first call has to take the
    // early return.
    w.m_Params.m_u32Width = 320;
    w.m_Params.m_u32Height = 180;
    w.m_Params.m_u32Depth = 32;
    LwRaster* pBefore = s.m_pFrameBufferRaster;
    s.SetFocal(70.0f, eCameraMovableMain, true);
    s.m_pMainCamera->windowExtent.x = 5.0f;  // marks whether the focal is applied again
    EXPECT_EQ(w.m_Graphic.DisplaySettingsChanged(), 1);
    // The same pointer means the raster was kept, and the 5.0 below that SetFocal was not run.
    EXPECT_EQ(s.m_pFrameBufferRaster, pBefore);
    EXPECT_EQ(ScreenViewWindowX(s), 5.0f);

    // Both are changed because they play different parts: the parameters decide whether to
    // rebuild, the host's window gives the new size.
    w.m_Host.m_u32Width = 640;
    w.m_Host.m_u32Height = 360;
    w.m_Params.m_u32Width = 640;  // unchanged params would differ from the old rasters too
    EXPECT_EQ(w.m_Graphic.DisplaySettingsChanged(), 1);
    ASSERT_TRUE(s.HasRasters());
    EXPECT_EQ(LwRasterGetWidth(s.m_pFrameBufferRaster), 640);
    EXPECT_EQ(LwRasterGetHeight(s.m_pZRaster), 360);
    EXPECT_EQ(LwCameraGetRaster(s.m_pMainCamera), s.m_pFrameBufferRaster);
    // The marker 5.0 is gone and the focal of 70 is back, at tan(35 degrees), or about 0.7,
    // although its value never changed.
    EXPECT_NEAR(ScreenViewWindowX(s), std::tan(35.0 * 3.14159265 / 180.0), 1e-5);
}

TEST(CScreenTest, GrabsTheCameraRasterAsAnOpaqueImage)
{
    s_WrittenImages.clear();
    {
        // The inner scope ends this world before the second one is made below.
        CGraphicWorld w;
        ASSERT_NE(w.Screen(), nullptr);
        CScreen& s = *w.Screen();
        ASSERT_TRUE(LwImageRegisterImageFormat("bmp", nullptr, WriteTestImage));
        // This device keeps no pixels: there is nothing to read.
        EXPECT_EQ(s.GrabScreenToFile("shot", "bmp"), 0);
        // An empty list shows that the grab stopped before reaching the writer.
        EXPECT_TRUE(s_WrittenImages.empty());

        // Lent pixels, each telling where it lies; the alpha is the frame's, not opaque.
        LwRaster* pRaster = s.m_pFrameBufferRaster;
        LwTestRasterPixels lent(pRaster);
        LwInt32 const iWidth = LwRasterGetWidth(pRaster), iHeight = LwRasterGetHeight(pRaster);
        LwInt32 const iStride = LwRasterGetStride(pRaster);
        LwUInt8* pPixels = LwRasterLock(pRaster, 0, lwRASTERLOCKWRITE);
        ASSERT_NE(pPixels, nullptr);
        for (LwInt32 y = 0; y < iHeight; ++y)
        {
            for (LwInt32 x = 0; x < iWidth; ++x)
            {
                LwUInt8* p = pPixels + y * iStride + x * 4;
                // A width of 320 does not fit in one byte, so x is split over two: x = 300 is
                // stored as 44 and 1. y stays below 180 and needs one. The alpha x + y varies, so
                // a copied alpha would be noticed.
                p[0] = LwUInt8(x), p[1] = LwUInt8(y), p[2] = LwUInt8(x >> 8), p[3] = LwUInt8(x + y);
            }
        }
        // The lock is released before the grab reads the raster.
        LwRasterUnlock(pRaster);

        EXPECT_EQ(s.GrabScreenToFile("shot", "bmp"), 1);
        ASSERT_EQ(s_WrittenImages.size(), 1u);
        SWrittenImage const& image = s_WrittenImages[0];
        EXPECT_EQ(image.m_sName, "shot.bmp");
        EXPECT_EQ(image.m_iWidth, 320);
        EXPECT_EQ(image.m_iHeight, 180);
        ASSERT_EQ(image.m_iDepth, 32);
        int iWrong = 0;
        for (LwInt32 y = 0; y < iHeight; ++y)
        {
            for (LwInt32 x = 0; x < iWidth; ++x)
            {
                LwUInt8 const* p = &image.m_Pixels[static_cast<size_t>((y * iWidth + x) * 4)];
                // Mismatches are counted and checked once, so a misplaced image gives one failure
                // instead of up to 57600.
                iWrong += p[0] != LwUInt8(x) || p[1] != LwUInt8(y) || p[2] != LwUInt8(x >> 8) || p[3] != 255;
            }
        }
        EXPECT_EQ(iWrong, 0) << "pixels in place, every alpha 255";

        // A format nobody writes, and a writer that fails: 0.
        EXPECT_EQ(s.GrabScreenToFile("shot", "xyz"), 0);
        EXPECT_EQ(s.GrabScreenToFile("refuse", "bmp"), 0);
        // Two entries, not three: "xyz" has no writer to call, while "refuse" reached the writer
        // and was recorded before it failed.
        EXPECT_EQ(s_WrittenImages.size(), 2u);
        // 2000 characters plus ".bmp" exceed the 1024-byte name buffer, so the grab must give up
        // before any image is written.
        std::string const sLong(2000, 'n');
        EXPECT_EQ(s.GrabScreenToFile(sLong.c_str(), "bmp"), 0) << "a name that does not fit";
        EXPECT_EQ(s_WrittenImages.size(), 2u);
    }
    // A window without size has no raster to grab.
    CGraphicWorld w(false, false);
    w.m_Host.m_u32Width = 0;
    w.m_Host.m_u32Height = 0;
    ASSERT_EQ(w.m_Graphic.InitializeModule(&w.m_Params), 1);
    ASSERT_NE(w.m_Graphic.CreateRender(&w.m_Params), nullptr);
    // The writer is registered here too, so the 0 below comes from the missing raster and not from
    // an unknown format.
    ASSERT_TRUE(LwImageRegisterImageFormat("bmp", nullptr, WriteTestImage));
    EXPECT_EQ(w.m_Graphic.m_pRenderer->m_pScreen->GrabScreenToFile("shot", "bmp"), 0);
    EXPECT_EQ(s_WrittenImages.size(), 2u);
}
