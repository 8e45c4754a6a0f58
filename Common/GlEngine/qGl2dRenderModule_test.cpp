// The GL 2D module: its projection and transform, whole-pixel rectangles,
// the scissor of a clip, texture corners, the split-alpha program, the
// stream buffer's bytes and the UI pass hooks; pixels read back from the
// software rasteriser, calls counted through the dispatch table.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Common/GlEngine/qGl2dRenderModule_testutil.h"
#include "Common/GlEngine/qGlInternalShader.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qTexture.h"

using qCGl2dRenderModuleTest = qCGl2dModuleTest;

TEST_F(qCGl2dRenderModuleTest, ProjectionMapsWindowPixelsAndTheTransformGoesFirst)
{
    m_o2d.SetViewSize(qCUInt2(1280, 720));
    EXPECT_EQ(qCGl2dRenderModule::GetProjection().TransformPoint(qCVec2(0, 0)), qCVec2(-1, 1));
    EXPECT_EQ(qCGl2dRenderModule::GetProjection().TransformPoint(qCVec2(1280, 720)), qCVec2(1, -1));
    m_o2d.SetMatrix(qCMatrix2(1, 0, 0, 1, 640, 0));
    EXPECT_EQ(qCGl2dRenderModule::GetWorldViewProjection().TransformPoint(qCVec2(0, 720)), qCVec2(0, -1));
    // A new view size is the projection alone.
    m_o2d.SetViewSize(qCUInt2(1280, 720));
    EXPECT_EQ(qCGl2dRenderModule::GetWorldViewProjection().TransformPoint(qCVec2(0, 0)), qCVec2(-1, 1));
    EXPECT_EQ(m_o2d.GetName(), std::string("GL 2D graphics engine"));
    EXPECT_EQ(m_o2d.GetClassId(), 27251691u);
}

TEST_F(qCGl2dRenderModuleTest, AGradientRectangleCoversWholePixelsFromItsTruncatedCorners)
{
    // One colour at the four corners, then four colours: the same pixels.
    qCColor const acFlat[4] = {qColors::Red, qColors::Red, qColors::Red, qColors::Red};
    m_o2d.Draw2DGradientRect(qCVec2(10.7f, 20.2f), qCVec2(5.5f, 5.5f), acFlat);
    m_o2d.Flush2DTextureBuffer();
    qSTestImage oReference = qSTestImage::Filled(c_iWidth, c_iHeight, 0, 0, 0);
    for (int y = 20; y < 25; ++y)
        for (int x = 10; x < 16; ++x)
            oReference.Set(x, y, 255, 0, 0);
    EXPECT_TRUE(FrameIs(oReference, "GradientRect"));
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    qCColor const ac[4] = {qColors::Red, qColors::Green, qColors::Blue, qColors::White};
    m_o2d.Draw2DGradientRect(qCVec2(10.7f, 20.2f), qCVec2(5.5f, 5.5f), ac);
    m_o2d.Flush2DTextureBuffer();
    qSTestImage const oFrame = ReadFrame();
    size_t uWrong = 0;
    for (int y = 0; y < c_iHeight; ++y)
        for (int x = 0; x < c_iWidth; ++x)
        {
            uint8_t const* const p = oFrame.At(x, y);
            bool const bInside = x >= 10 && x < 16 && y >= 20 && y < 25;
            uWrong += bInside != (p[0] + p[1] + p[2] > 0);
        }
    EXPECT_EQ(uWrong, 0u);
}

// Left and right colours interpolated across the quad, the right one half
// transparent, over black and over a green rectangle queued before it. The
// rectangle spans x 40..296 and y 20..120 of the 320 x 180 frame, so a flip
// either way moves it off the probes. At column x, t = (x + 0.5 - 40) / 256,
// alpha a = 1 - t / 2 and over black the pixel is (1 - t, 0.2, t) x a;
// over green 1 - a of the green is added. A second rectangle shades down.
TEST_F(qCGl2dRenderModuleTest, AGradientRectangleBlendsItsCornerColoursAcrossItself)
{
    m_o2d.Draw2DRect(qCVec2(200, 100), qCVec2(120, 80), qColors::Green);
    qCColor const cLeft(1.0f, 0.2f, 0.0f, 1.0f), cRight(0.0f, 0.2f, 1.0f, 0.5f);
    qCColor const ac[4] = {cLeft, cRight, cRight, cLeft};
    m_o2d.Draw2DGradientRect(qCVec2(40, 20), qCVec2(256, 100), ac);
    // White at the top to black at the bottom over rows 140..170: at row y,
    // t = (y + 0.5 - 140) / 30 and the grey is 1 - t.
    qCColor const acDown[4] = {qColors::White, qColors::White, qColors::Black, qColors::Black};
    m_o2d.Draw2DGradientRect(qCVec2(40, 140), qCVec2(100, 30), acDown);
    m_o2d.Flush2DTextureBuffer();
    struct qSProbe
    {
        int m_iX, m_iY;
        int m_iR, m_iG, m_iB;
    };
    qSProbe const aProbes[] = {
        {40, 25, 254, 51, 0},        // t 0.002, a 0.999
        {168, 25, 95, 38, 96},       // t 0.502, a 0.749: 0.498 x 0.749, 0.2 x 0.749, 0.502 x 0.749
        {295, 25, 0, 26, 128},       // t 0.998, a 0.501
        {295, 110, 0, 153, 128},     // the same over green: 0.2 x 0.501 + 0.499
        {39, 25, 0, 0, 0},           // left of it
        {296, 25, 0, 0, 0},          // right of it
        {100, 19, 0, 0, 0},          // above it
        {100, 120, 0, 0, 0},         // below it
        {295, 150, 0, 255, 0},       // the green rectangle alone
        {60, 141, 242, 242, 242},    // t 0.05
        {60, 168, 13, 13, 13},       // t 0.95
    };
    qSTestImage const oFrame = ReadFrame();
    for (qSProbe const& r : aProbes)
    {
        uint8_t const* const p = oFrame.At(r.m_iX, r.m_iY);
        EXPECT_NEAR(p[0], r.m_iR, 2) << r.m_iX << "," << r.m_iY;
        EXPECT_NEAR(p[1], r.m_iG, 2) << r.m_iX << "," << r.m_iY;
        EXPECT_NEAR(p[2], r.m_iB, 2) << r.m_iX << "," << r.m_iY;
    }
}

TEST_F(qCGl2dRenderModuleTest, AClipSetsItsScissorAndAFullViewQuadLandsOnlyInside)
{
    {
        m_o2d.SetViewSize(qCUInt2(1280, 720));
        qCGlCallRecorder oRecorder;
        m_o2d.Enable2dClipping(nullptr, qCInt2(100, 50), qCInt2(200, 100));
        EXPECT_EQ(oRecorder.Count("glScissor"), 1u);
        EXPECT_NE(oRecorder.Joined().find(qGlCallText("glScissor", GLint(99), GLint(569), GLsizei(201), GLsizei(101))),
                  std::string::npos)
            << oRecorder.Joined();
        m_o2d.Disable2dClipping();
        EXPECT_FALSE(m_oStates.IsScissorEnabled());
    }
    m_o2d.SetViewSize(qCUInt2(c_iWidth, c_iHeight));
    m_o2d.Enable2dClipping(nullptr, qCInt2(100, 50), qCInt2(200, 100));
    m_o2d.Draw2DRect(qCVec2(0, 0), qCVec2(c_iWidth, c_iHeight), qColors::White);
    m_o2d.Disable2dClipping();             // draws the quad, under the scissor
    qSTestImage oReference = qSTestImage::Filled(c_iWidth, c_iHeight, 0, 0, 0);
    for (int y = 50; y <= 150; ++y)
        for (int x = 99; x <= 299; ++x)
            oReference.Set(x, y, 255, 255, 255);
    EXPECT_TRUE(FrameIs(oReference, "ClippedQuad"));
}

TEST_F(qCGl2dRenderModuleTest, QuadsKeepTheirTextureCornersColourAndTransform)
{
    // Red, green / blue, white texels; the quad tinted half grey, moved by the transform.
    qCTexture& r = Texture(2, 2, {qCColor4u(255, 0, 0, 255), qCColor4u(0, 255, 0, 255), qCColor4u(0, 0, 255, 255),
                                  qCColor4u(255, 255, 255, 255)});
    m_o2d.SetMatrix(qCMatrix2(1, 0, 0, 1, 100, 40));
    qC2dUvRect oQuad;
    oQuad.m_fRight = 100;
    oQuad.m_fBottom = 60;
    oQuad.m_cColor = qCColor(1.0f, 1.0f, 1.0f, 1.0f);
    m_o2d.Draw2DTexure(&r, oQuad, false);
    m_o2d.SetMatrix(qCMatrix2());
    qSTestImage oReference = qSTestImage::Filled(c_iWidth, c_iHeight, 0, 0, 0);
    for (int y = 40; y < 100; ++y)
        for (int x = 100; x < 200; ++x)
        {
            bool const bRight = x >= 150, bBottom = y >= 70;
            if (!bBottom)
                oReference.Set(x, y, bRight ? 0 : 255, bRight ? 255 : 0, 0);
            else
                oReference.Set(x, y, bRight ? 255 : 0, bRight ? 255 : 0, 255);
        }
    EXPECT_TRUE(FrameIs(oReference, "TexturedQuad"));
}

TEST_F(qCGl2dRenderModuleTest, ASplitAlphaTextureShowsItsColoursWithTheAlphaOfItsLowerHalf)
{
    // Upper half: the colours (left orange, right cyan); lower half: alpha in red (1/4 and 3/4).
    std::vector<qCColor4u> v;
    for (unsigned int y = 0; y < 8; ++y)
        for (unsigned int x = 0; x < 2; ++x)
            v.push_back(y < 4 ? (x ? qCColor4u(0, 200, 200, 255) : qCColor4u(240, 120, 0, 255))
                              : qCColor4u(x ? 192 : 64, 0, 0, 255));
    qCTexture& r = Texture(2, 8, v);
    r.m_uUserWord = 1;
    m_oStates.SetClearColor(qCColor(0.0f, 0.0f, 1.0f, 1.0f));
    g_oGl.Clear(GL_COLOR_BUFFER_BIT);
    m_o2d.Draw2DRect(qCVec2(0, 0), qCVec2(c_iWidth, c_iHeight), qColors::Black);   // opaque black below
    qC2dUvRect oQuad;
    oQuad.m_fRight = c_iWidth;
    oQuad.m_fBottom = c_iHeight;
    m_o2d.Draw2DTexure(&r, oQuad, true);
    m_o2d.Flush2DTextureBuffer();
    qSTestImage oReference = qSTestImage::Filled(c_iWidth, c_iHeight, 0, 0, 0);
    for (int y = 0; y < c_iHeight; ++y)
        for (int x = 0; x < c_iWidth; ++x)
        {
            bool const bRight = x >= c_iWidth / 2;
            int const a = bRight ? 192 : 64;
            auto const fnBlend = [a](int c) { return uint8_t((c * a + 127) / 255); };
            oReference.Set(x, y, fnBlend(bRight ? 0 : 240), fnBlend(bRight ? 200 : 120), fnBlend(bRight ? 200 : 0));
        }
    EXPECT_TRUE(FrameIs(oReference, "SplitAlpha"));
}

TEST_F(qCGl2dRenderModuleTest, InternalShaderStreamsThirtyTwoByteVerticesAndDrawsOnlyWhenLoaded)
{
    qCGlInternalShader oShader;
    {
        qCGlCallRecorder oRecorder;
        std::vector<float> vPositions(3000 * 2, 1.0f);
        oShader.Draw2dUnindexedTriangles(1000, vPositions.data(), nullptr, nullptr);
        EXPECT_EQ(oRecorder.Count("glDrawArrays"), 0u);   // never loaded: nothing to draw with
        ASSERT_TRUE(oShader.Load(g_szShaderTextureColorVertexSource, g_szShaderTextureColorPixelSource));
        EXPECT_EQ(oRecorder.Count("glCompileShader"), 2u);
        EXPECT_TRUE(oShader.Load(g_szShaderTextureColorVertexSource, g_szShaderTextureColorPixelSource));
        EXPECT_EQ(oRecorder.Count("glCompileShader"), 2u);
        oRecorder.Clear();
        std::vector<qCColor> vColors(3000);
        oShader.Bind();
        oShader.Draw2dUnindexedTriangles(1000, vPositions.data(), vColors.data(), nullptr);
        EXPECT_NE(oRecorder.Joined().find("glBufferData(34962,96000,"), std::string::npos) << oRecorder.Joined();
        EXPECT_NE(oRecorder.Joined().find(qGlCallText("glDrawArrays", GLenum(GL_TRIANGLES), GLint(0), GLsizei(3000))),
                  std::string::npos);
        // Lines without colours or coordinates enable the position alone.
        oRecorder.Clear();
        oShader.Draw2dUnindexedLines(1, vPositions.data(), nullptr, nullptr);
        EXPECT_EQ(oRecorder.Count("glEnableVertexAttribArray"), 1u);
        EXPECT_NE(oRecorder.Joined().find(qGlCallText("glDrawArrays", GLenum(GL_LINES), GLint(0), GLsizei(2))),
                  std::string::npos);
    }
    qCGlInternalShader oBroken;
    EXPECT_FALSE(oBroken.Load("#version 150\nnot glsl", g_szShaderTextureColorPixelSource));
    EXPECT_FALSE(oBroken.IsLoaded());
    oShader.Unload();
    EXPECT_FALSE(oShader.IsLoaded());
    g_oInternal2dVertexBuffer.FreeVRam();
}

TEST_F(qCGl2dRenderModuleTest, TheUiPassSetsTheViewSizeAndDrawsWhatIsQueued)
{
    m_pModule->BeginRenderingUiOnView(qCUInt2(160, 90));
    EXPECT_EQ(m_o2d.GetViewSize(), qCUInt2(160, 90));
    EXPECT_EQ(qCGl2dRenderModule::GetProjection().TransformPoint(qCVec2(160, 90)), qCVec2(1, -1));
    m_o2d.Draw2DRect(qCVec2(0, 0), qCVec2(10, 10), qColors::White);
    m_o2d.Draw2DRect(qCVec2(20, 0), qCVec2(10, 10), qColors::White);
    qCGlCallRecorder oRecorder;
    m_pModule->EndRenderingUiOnView();
    EXPECT_EQ(m_o2d.GetPendingCount(), 0u);
    EXPECT_EQ(oRecorder.Count("glDrawArrays"), 1u);   // both in one batch
}

namespace
{
// Positions straight to clip space; the texture times the vertex colour.
constexpr char c_szGl2dQuad3dVertex[] =
    "in vec3 position;\n"
    "in vec2 inUVs;\n"
    "in vec4 inColor;\n"
    "out vec2 v_uv;\n"
    "out vec4 v_color;\n"
    "void main() { gl_Position = vec4(position, 1.0); v_uv = inUVs; v_color = inColor; }\n";
constexpr char c_szGl2dQuad3dFragment[] =
    "uniform sampler2D u_diffuse;\n"
    "in vec2 v_uv;\n"
    "in vec4 v_color;\n"
    "out vec4 fragOutColor;\n"
    "void main() { fragOutColor = texture(u_diffuse, v_uv) * v_color; }\n";
} // namespace

TEST_F(qCGl2dRenderModuleTest, A3dQuadDrawsTheFirstRectangleThroughTheBufferOfTheViewsParity)
{
    Shader("Quad3d", c_szGl2dQuad3dVertex, c_szGl2dQuad3dFragment);
    qCMaterial oMaterial;
    oMaterial.m_pShader._Set(&m_vpShaders.back()->m_oShader);
    // Left half green, right half blue; drawn in half-red.
    qCTexture& rTexture = Texture(2, 1, {qCColor4u(0, 255, 0, 255), qCColor4u(0, 0, 255, 255)});
    // Clip space: the rectangle (-0.5, 0.5) to (0.5, -0.5), the middle half of the frame.
    qC2dUvRect aoRects[2];
    aoRects[0].m_fLeft = -0.5f;
    aoRects[0].m_fTop = 0.5f;
    aoRects[0].m_fRight = 0.5f;
    aoRects[0].m_fBottom = -0.5f;
    aoRects[0].m_cColor = qCColor(1.0f, 0.5f, 1.0f, 1.0f);
    aoRects[1].m_fLeft = -1.0f;            // never drawn
    aoRects[1].m_fRight = 1.0f;
    aoRects[1].m_fTop = 1.0f;
    aoRects[1].m_fBottom = -1.0f;
    // The pending 2D quad goes first.
    m_o2d.Draw2DRect(qCVec2(0, 0), qCVec2(4, 4), qColors::White);
    unsigned int const uParity = m_pModule->GetViewCounter() & 1;
    m_pModule->Draw2DTexuresIn3d(&rTexture, aoRects, 2, oMaterial);
    EXPECT_EQ(m_o2d.GetPendingCount(), 0u);
    EXPECT_EQ(m_pModule->m_apQuadBuffers3d[uParity]->GrabSingle()->m_vVertices[2].m_v3Position,
              qCVec3(0.5f, -0.5f, 0.0f));
    EXPECT_EQ(m_pModule->m_apQuadBuffers3d[1 - uParity]->GrabSingle()->m_vVertices[2].m_v3Position, qCVec3());
    qSTestImage oReference = qSTestImage::Filled(c_iWidth, c_iHeight, 0, 0, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            oReference.Set(x, y, 255, 255, 255);
    for (int y = c_iHeight / 4; y < 3 * c_iHeight / 4; ++y)
        for (int x = c_iWidth / 4; x < 3 * c_iWidth / 4; ++x)
            oReference.Set(x, y, 0, x < c_iWidth / 2 ? 128 : 0, x < c_iWidth / 2 ? 0 : 255);
    EXPECT_TRUE(FrameIs(oReference, "Quad3d"));

    // The next view writes the other buffer.
    ++m_pModule->m_uViewCounter;
    aoRects[0].m_fRight = 0.25f;
    m_pModule->Draw2DTexuresIn3d(&rTexture, aoRects, 1, oMaterial);
    EXPECT_EQ(m_pModule->m_apQuadBuffers3d[1 - uParity]->GrabSingle()->m_vVertices[2].m_v3Position,
              qCVec3(0.25f, -0.5f, 0.0f));
    EXPECT_EQ(m_pModule->m_apQuadBuffers3d[uParity]->GrabSingle()->m_vVertices[2].m_v3Position,
              qCVec3(0.5f, -0.5f, 0.0f));
    oMaterial.m_pShader._Set(nullptr);
}
