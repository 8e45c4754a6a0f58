// Post effects on the software rasteriser with the resource tree's shaders
// (found by name in the shaders archive, as the program finds them): the
// stock glow, deferred omni lights, ambient occlusion, depth of field and the
// infinite blur, each fed by a small test layer. Probes hold the shapes each
// effect must give; the PNGs beside the test guard the rest
// (testdata/PostFx.txt lists what each must show).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>

#include "Common/Basis/qCamera.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qColorGradingSettings.h"
#include "Common/Render/qDeferredLightsRenderLayer.h"
#include "Common/Render/qDofRenderBloc.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qInfiniteBlurRenderBloc.h"
#include "Common/Render/qPostFxRenderLayer.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qSsaoRenderBloc.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"

namespace
{
// The test's source pictures, drawn by gl_FragCoord: "PostFxSquare" is
// PixelParams[1] inside the pixel rectangle PixelParams[0] and black elsewhere; "PostFxGBuffer"
// writes a flat depth (PixelParams[0].x) and one view-space normal
// (PixelParams[1]); "PostFxStripes" draws, in the upper half only, vertical
// stripes of period 4 with a depth that runs from PixelParams[0].x at the left
// to .y at the right, and the lower half black at depth PixelParams[0].x;
// "PostFxCorner" is a floor and a wall meeting along a line, with their normals.
constexpr char c_szPostFxSquare[] =
    "uniform vec4 PixelParams[2];\n"
    "out vec4 fragOutColor;\n"
    "void main()\n"
    "{\n"
    "    vec2 p = gl_FragCoord.xy;\n"
    "    bool bIn = p.x >= PixelParams[0].x && p.x < PixelParams[0].z && p.y >= PixelParams[0].y && p.y < PixelParams[0].w;\n"
    "    fragOutColor = bIn ? PixelParams[1] : vec4(0.0, 0.0, 0.0, 1.0);\n"
    "}\n";
constexpr char c_szPostFxGBuffer[] =
    "uniform vec4 PixelParams[2];\n"
    "out vec4 fragOutColor;\n"
    "void main()\n"
    "{\n"
    "    fragOutColor = vec4(PixelParams[1].xyz * 0.5 + 0.5, 1.0);\n"
    "    gl_FragDepth = PixelParams[0].x;\n"
    "}\n";
constexpr char c_szPostFxStripes[] =
    "uniform vec4 PixelParams[1];\n"
    "uniform vec2 ScreenSize;\n"
    "out vec4 fragOutColor;\n"
    "void main()\n"
    "{\n"
    "    bool bTop = gl_FragCoord.y * ScreenSize.y >= 0.5;\n"
    "    float s = bTop ? mod(floor(gl_FragCoord.x / 2.0), 2.0) : 0.0;\n"
    "    fragOutColor = vec4(s, s, s, 1.0);\n"
    "    gl_FragDepth = bTop ? mix(PixelParams[0].x, PixelParams[0].y, gl_FragCoord.x * ScreenSize.x) : PixelParams[0].x;\n"
    "}\n";
// A floor (normal +y, the lower rows) meets a wall (normal +z) at row PixelParams[0].x;
// the depth of each comes from PixelParams[1] (floor at the top of its rows,
// floor at the wall line) and PixelParams[0].y (the wall).
constexpr char c_szPostFxCorner[] =
    "uniform vec4 PixelParams[2];\n"
    "uniform vec2 ScreenSize;\n"
    "out vec4 fragOutColor;\n"
    "void main()\n"
    "{\n"
    "    bool bFloor = gl_FragCoord.y < PixelParams[0].x;\n"
    "    vec3 n = bFloor ? vec3(0.0, 1.0, 0.0) : vec3(0.0, 0.0, 1.0);\n"
    "    fragOutColor = vec4(n * 0.5 + 0.5, 1.0);\n"
    "    gl_FragDepth = bFloor ? mix(PixelParams[1].x, PixelParams[1].y, gl_FragCoord.y / PixelParams[0].x) : PixelParams[0].y;\n"
    "}\n";

// A post-effect layer that draws a test picture over a cleared target,
// writing depth too.
class qCPostFxSourceLayer : public qCPostFxRenderLayer
{
public:
    qCPostFxSourceLayer()
    {
        m_oRenderStates.m_uDepthTest = 2;   // less or equal over the cleared depth: every fragment writes
        m_oRenderStates.m_bDepthWrite = true;
    }
    void Render(qCRenderPipeline& a_roPipeline, qCGfxView const& a_roView) override
    {
        qIRenderModule& r = *qIRenderModule::Get();
        r.PrepareRender(*this, a_roView);
        r.Clear(qCColor(0.0f, 0.0f, 0.0f, 1.0f), true, true, false);
        r.EndRender(*this, a_roView);
        qCPostFxRenderLayer::Render(a_roPipeline, a_roView);
    }
};
} // namespace

class qCGlPostFxTest : public qCGlslModuleTest
{
protected:
    struct qSDeferredLight
    {
        qCVec3 m_vPos;
        float m_fReach;
        qCColor m_cColor;
    };
    // A G-buffer wall facing the camera a_fWall away, lit by deferred omni
    // lights: the lights layer's frame.
    template <size_t N>
    qSTestImage DeferredLightsOnAWall(float a_fWall, qSDeferredLight const (&a_aLights)[N])
    {
        return Frame(AddDeferredLights(a_fWall, a_aLights));
    }
    // The same layers, the lights layer drawing into the window.
    template <size_t N>
    qCDeferredLightsRenderLayer& AddDeferredLights(float a_fWall, qSDeferredLight const (&a_aLights)[N])
    {
        qCPostFxSourceLayer& rG = Source("gbuffer", "PostFxGBuffer");
        rG.m_oPixelParams.AddParam(qCVec4(DepthAt(a_fWall), 0.0f, 0.0f, 0.0f));
        rG.m_oPixelParams.AddParam(qCVec4(0.0f, 0.0f, 1.0f, 0.0f));
        m_pGraph = std::make_unique<qCSceneGraph>();
        for (qSDeferredLight const& r : a_aLights)
        {
            qC3dOmniLight* const p = new qC3dOmniLight;
            p->SetTranslation(r.m_vPos);
            p->m_bDeferred = true;
            p->m_fDistMax = r.m_fReach;
            p->m_cColor = r.m_cColor;
            m_pGraph->GrabRootNode().AttachChild(*p);
        }
        m_pGraph->StepRun(qSTime());
        qCDeferredLightsRenderLayer* const pLights = new qCDeferredLightsRenderLayer;
        Pipeline().AddLayer(*pLights);
        pLights->AddInputDependency(rG);
        pLights->m_pSceneGraph = m_pGraph.get();
        pLights->m_pCamera = &m_oCamera;
        pLights->m_pZParam->SetValue(rG.GetRenderTarget()->GetDepth());
        pLights->m_pNZParam->SetValue(rG.GetRenderTarget()->GetColor(0));
        return *pLights;
    }
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        for (auto const& rEntry : std::filesystem::directory_iterator(std::string(Q_RESOURCE_ROOT) + "@shaders"))
            std::filesystem::copy_file(rEntry.path(), std::filesystem::path(m_oFolder / "@shaders") / rEntry.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
        struct
        {
            char const* m_szName;
            char const* m_szSource;
        } const aTest[] = {{"PostFxSquare", c_szPostFxSquare}, {"PostFxGBuffer", c_szPostFxGBuffer}, {"PostFxStripes", c_szPostFxStripes},
                           {"PostFxCorner", c_szPostFxCorner}};
        for (auto const& r : aTest)
        {
            qCTestFolder::Write(m_oFolder / ("@shaders/" + std::string(r.m_szName) + ".gl.px"), r.m_szSource);
            qCTestFolder::Write(m_oFolder / ("@shaders/" + std::string(r.m_szName) + ".px.ot"), "");
        }
        ScanFolder();
        m_oStates.Init();
        g_pCurrentGlStates = &m_oStates;
        m_oView.SetSize(qCUInt2(c_iWidth, c_iHeight));
        m_pView._Set(&m_oView);
        m_oCamera.SetHeightFovInDegree(60.0f);
        m_oCamera.SetNear(1.0f);
        m_oCamera.SetFar(50.0f);
        m_oCamera.SetPos(qCVec3(0.0f, 0.0f, 0.0f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.0f, -1.0f), true);
    }
    void TearDown() override
    {
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pModule)
        {
            m_pPipeline.reset();
            m_pGraph.reset();
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            g_oRenderTargetLibrary.FlushPendingResources();
            ShutDownFolder();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }
    qCRenderPipeline& Pipeline()
    {
        if (!m_pPipeline)
            m_pPipeline = std::make_unique<qCRenderPipeline>();
        return *m_pPipeline;
    }
    // A source layer of the view's size (colour and depth) with a test picture.
    qCPostFxSourceLayer& Source(char const* a_szName, char const* a_szShader)
    {
        qCPostFxSourceLayer* const p = qAddPostFxLayer<qCPostFxSourceLayer>(Pipeline(), qCTStr<char>(a_szName));
        p->CreateColorAndDepthRt(m_oView.GetSize(), qSTexturePixelFormat::RGBA8, 1);
        p->ReloadShader(qShaderArchiveRef((std::string(a_szShader) + ".px.ot").c_str()));
        return *p;
    }
    // The window's picture after one frame of the pipeline (the layer given is the last).
    qSTestImage Frame(qIRenderLayer& a_roLast)
    {
        a_roLast.SetEnabled(true);
        Pipeline()._ComputeLayersOrdering();
        Pipeline().Render(m_oView);
        return ReadFrame();
    }
    // Draws the layer's colour 0 into the window through "DirectCopy".
    qCPostFxRenderLayer& Show(qIRenderLayer& a_roLayer)
    {
        qCPostFxRenderLayer* const p = qAddPostFxLayer<qCPostFxRenderLayer>(Pipeline(), "show"_qs);
        p->CreateMixer(m_pView, 1.0f, qShaderArchiveRef("DirectCopy.px.ot"));
        p->AddInputDependency(a_roLayer);
        return *p;
    }
    // Device depth (0..1) of a view-space distance along the camera's axis.
    float DepthAt(float a_fDistance) const
    {
        qCMatrix4 oProj;
        m_oCamera.ComputeProjectionMatrix(m_oView.GetSize(), oProj, false, false);
        return oProj.TransformPointH(qCVec3(0.0f, 0.0f, -a_fDistance)).m_fZ * 0.5f + 0.5f;
    }
    static int Red(qSTestImage const& a_ro, int a_iX, int a_iY) { return a_ro.At(a_iX, a_iY)[0]; }
    std::string Reference(char const* a_szName) const
    {
        return std::string(Q_TEST_SOURCE_DIR) + "/testdata/" + a_szName + ".png";
    }

    qCGlStates m_oStates;
    std::unique_ptr<qCRenderPipeline> m_pPipeline;
    std::unique_ptr<qCSceneGraph> m_pGraph;
    qCGfxView m_oView;
    qCTResourcePtr<qCGfxView> m_pView;
    qCCamera m_oCamera;
};

TEST_F(qCGlPostFxTest, GlowOfAWhiteSquareIsSymmetricAndFadesOutward)
{
    if (IsSkipped())
        GTEST_SKIP();
    // 16x16 in the upper left of 320x180, on the quarter-size grid: columns
    // 64..79 and rows 44..59, top row first (frame-buffer rows 120..135).
    qCPostFxSourceLayer& rScene = Source("scene", "PostFxSquare");
    rScene.m_oPixelParams.AddParam(qCVec4(64.0f, 120.0f, 80.0f, 136.0f));
    rScene.m_oPixelParams.AddParam(qCVec4(1.0f, 1.0f, 1.0f, 1.0f));
    Pipeline().CreateBloomPostFxGraph(m_oView);
    qIRenderLayer* const pCombine = Pipeline().FindLayerByName("CombineFx"_qs);
    ASSERT_NE(pCombine, nullptr);
    qSTestImage const o = Frame(*pCombine);
    EXPECT_EQ(Red(o, 72, 52), 255) << "the square itself";
    int iPreviousX = 256, iPreviousY = 256;
    for (int k = 0; k < 10; k += 3)
    {
        int const iLeft = Red(o, 63 - k, 52), iRight = Red(o, 80 + k, 52);
        int const iUp = Red(o, 72, 43 - k), iDown = Red(o, 72, 60 + k);
        EXPECT_NEAR(iLeft, iRight, 2) << k;
        EXPECT_NEAR(iUp, iDown, 2) << k;
        EXPECT_LE(iLeft, iPreviousX) << k;
        EXPECT_LE(iUp, iPreviousY) << k;
        iPreviousX = iLeft;
        iPreviousY = iUp;
        int const aiCorners[4] = {Red(o, 63 - k, 43 - k), Red(o, 80 + k, 43 - k), Red(o, 63 - k, 60 + k),
                                  Red(o, 80 + k, 60 + k)};
        for (int i : aiCorners)
            EXPECT_NEAR(i, aiCorners[0], 2) << "corner at " << k;
    }
    EXPECT_GT(Red(o, 63, 52), 20) << "a glow next to the square";
    EXPECT_GT(Red(o, 72, 43), 10) << "and above it";
    EXPECT_LT(Red(o, 130, 52), 3) << "and none far away";
    // Where the square and its glow would be if a pass drew upside down
    // (rows 120..135), and the far corner: black.
    EXPECT_EQ(Red(o, 72, 127), 0) << "the square's mirror image";
    EXPECT_EQ(Red(o, 72, 116), 0) << "the glow's mirror image";
    EXPECT_EQ(Red(o, 310, 170), 0);
    EXPECT_TRUE(qMatchesReferencePng(o, Reference("PostFxGlow"), "PostFxGlow"));

    // The bright pass keeps max(0, c - 0.5): a square of one half has no glow.
    rScene.m_oPixelParams[1] = qCVec4(0.5f, 0.5f, 0.5f, 1.0f);
    qSTestImage const oHalf = Frame(*pCombine);
    EXPECT_NEAR(Red(oHalf, 72, 52), 128, 1);
    EXPECT_EQ(Red(oHalf, 63, 52), 0);
    EXPECT_EQ(Red(oHalf, 72, 43), 0);

    // Each blur runs twice, so a blur drawing upside down would turn the glow
    // back again: after the first blur each way the glow of the white square
    // already lies round the square, with nothing at its mirror image.
    rScene.m_oPixelParams[1] = qCVec4(1.0f, 1.0f, 1.0f, 1.0f);
    pCombine->SetEnabled(false);
    qIRenderLayer* const pOnce = Pipeline().FindLayerByName("VerticalBlurFx1"_qs);
    ASSERT_NE(pOnce, nullptr);
    qSTestImage const oOnce = Frame(Show(*pOnce));
    EXPECT_GT(Red(oOnce, 72, 52), 20) << "the glow after one blur each way";
    EXPECT_EQ(Red(oOnce, 72, 127), 0) << "its mirror image";
}

TEST_F(qCGlPostFxTest, DeferredOmniLightsLightDiscsAsWideAsTheirReach)
{
    if (IsSkipped())
        GTEST_SKIP();
    // A wall facing the camera 10 away; three lights 1 in front of it.
    float const fWall = 10.0f, fFront = 1.0f;
    qSDeferredLight const aLights[3] = {{qCVec3(-5.0f, 1.0f, -fWall + fFront), 2.0f, qCColor(8.0f, 0.0f, 0.0f, 1.0f)},
                                        {qCVec3(0.0f, -1.0f, -fWall + fFront), 3.0f, qCColor(0.0f, 8.0f, 0.0f, 1.0f)},
                                        {qCVec3(5.0f, 1.5f, -fWall + fFront), 2.5f, qCColor(0.0f, 0.0f, 8.0f, 1.0f)}};
    qSTestImage const o = DeferredLightsOnAWall(fWall, aLights);

    // Each disc's edge on the wall: sqrt(reach^2 - front^2) from the foot of the light.
    qCMatrix4 oViewProj;
    m_oCamera.ComputeViewProjectionMatrix(m_oView.GetSize(), oViewProj, false, false);
    auto const Pixel = [&](qCVec3 const& a_v) {
        qCVec3 const c = oViewProj.TransformPointH(a_v);
        return qCVec3((c.m_fX + 1.0f) * 0.5f * float(c_iWidth), (1.0f - c.m_fY) * 0.5f * float(c_iHeight), 0.0f);
    };
    for (unsigned int u = 0; u < 3; ++u)
    {
        qCVec3 const vFoot(aLights[u].m_vPos.m_fX, aLights[u].m_vPos.m_fY, -fWall);
        float const fOnWall = std::sqrt(aLights[u].m_fReach * aLights[u].m_fReach - fFront * fFront);
        qCVec3 const vCentre = Pixel(vFoot);
        float const fExpected = Pixel(vFoot + qCVec3(fOnWall, 0.0f, 0.0f)).m_fX - vCentre.m_fX;
        int const iRow = int(vCentre.m_fY);
        int iEdge = int(vCentre.m_fX);
        while (iEdge + 1 < c_iWidth && o.At(iEdge + 1, iRow)[u] > 0)
            ++iEdge;
        EXPECT_NEAR(float(iEdge) + 1.0f - vCentre.m_fX, fExpected, 1.0f) << "light " << u;
        EXPECT_EQ(o.At(int(vCentre.m_fX), iRow)[u], 255) << "light " << u << " at its foot";
        EXPECT_EQ(o.At(int(vCentre.m_fX), iRow)[(u + 1) % 3], 0) << "light " << u << ": its colour only";
    }
    // Inside the red disc, near its edge (below 255): colour x max(0, n.l) x max(0, 1 - d / reach).
    float const fTan = std::tan(30.0f * 3.14159265f / 180.0f);
    for (int iX : {int(Pixel(qCVec3(-5.0f, 1.0f, -fWall)).m_fX) + 20, int(Pixel(qCVec3(-5.0f, 1.0f, -fWall)).m_fX) + 24})
    {
        int const iY = int(Pixel(qCVec3(-5.0f, 1.0f, -fWall)).m_fY);
        qCVec3 const vPoint(((float(iX) + 0.5f) / float(c_iWidth) * 2.0f - 1.0f) * fTan * 16.0f / 9.0f * fWall,
                            (1.0f - (float(iY) + 0.5f) / float(c_iHeight) * 2.0f) * fTan * fWall, -fWall);
        qCVec3 const l = aLights[0].m_vPos - vPoint;
        float const d = l.GetNorm();
        float const fLit = 8.0f * std::max(0.0f, l.m_fZ / d) * std::max(0.0f, 1.0f - d / aLights[0].m_fReach);
        EXPECT_NEAR(Red(o, iX, iY), std::min(255.0f, fLit * 255.0f), 3.0f) << iX;
    }
    EXPECT_EQ(Red(o, 160, 10), 0) << "unlit wall stays black";
    EXPECT_TRUE(qMatchesReferencePng(o, Reference("PostFxDeferred"), "PostFxDeferred"));
}

TEST_F(qCGlPostFxTest, DeferredOmniLightsAddUpWhereTheyOverlap)
{
    // The wall 10 away, lit over its middle by a wide bluish light; a red and a
    // green light 1 in front of it and 2 apart, whose discs overlap between
    // them. Each channel of each probe is the sum of the three lights' values.
    float const fWall = 10.0f;
    qSDeferredLight const aLights[3] = {{qCVec3(0.0f, 0.0f, -8.0f), 6.0f, qCColor(0.2f, 0.2f, 0.6f, 1.0f)},
                                        {qCVec3(-1.0f, 0.0f, -9.0f), 3.0f, qCColor(0.8f, 0.0f, 0.0f, 1.0f)},
                                        {qCVec3(1.0f, 0.0f, -9.0f), 3.0f, qCColor(0.0f, 0.8f, 0.0f, 1.0f)}};
    qSTestImage const o = DeferredLightsOnAWall(fWall, aLights);

    qCMatrix4 oViewProj;
    m_oCamera.ComputeViewProjectionMatrix(m_oView.GetSize(), oViewProj, false, false);
    float const fTan = std::tan(30.0f * 3.14159265f / 180.0f);
    struct
    {
        char const* m_szWhere;
        float m_fX, m_fY;                   // on the wall
    } const aProbes[] = {
        {"between the red and the green light", 0.0f, 0.0f},
        {"red and green, lower", 0.0f, -1.2f},
        {"red only", -2.2f, 0.3f},
        {"green only", 2.2f, -0.3f},
        {"the wide light only", 0.0f, 3.5f},
        {"no light", -8.0f, 4.5f},
    };
    for (auto const& rProbe : aProbes)
    {
        qCVec3 const c = oViewProj.TransformPointH(qCVec3(rProbe.m_fX, rProbe.m_fY, -fWall));
        int const iX = int((c.m_fX + 1.0f) * 0.5f * float(c_iWidth)), iY = int((1.0f - c.m_fY) * 0.5f * float(c_iHeight));
        // The wall point under the pixel's centre, lit by each light:
        // colour x max(0, n.l) x max(0, 1 - d / reach), n = +z.
        qCVec3 const vPoint(((float(iX) + 0.5f) / float(c_iWidth) * 2.0f - 1.0f) * fTan * 16.0f / 9.0f * fWall,
                            (1.0f - (float(iY) + 0.5f) / float(c_iHeight) * 2.0f) * fTan * fWall, -fWall);
        qCVec3 vSum(0.0f, 0.0f, 0.0f);
        for (auto const& rLight : aLights)
        {
            qCVec3 const l = rLight.m_vPos - vPoint;
            float const d = l.GetNorm();
            vSum = vSum + qCVec3(rLight.m_cColor.m_fR, rLight.m_cColor.m_fG, rLight.m_cColor.m_fB)
                              * (std::max(0.0f, l.m_fZ / d) * std::max(0.0f, 1.0f - d / rLight.m_fReach));
        }
        float const afSum[3] = {vSum.m_fX, vSum.m_fY, vSum.m_fZ};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(o.At(iX, iY)[i], std::min(255.0f, afSum[i] * 255.0f), 3.0f)
                << rProbe.m_szWhere << ", channel " << i;
    }
}

TEST_F(qCGlPostFxTest, DeferredLightsTargetIsClearedInFramesWithoutSceneGraphOrCamera)
{
    if (IsSkipped())
        GTEST_SKIP();
    // The lights layer in its own target, as the game has it, shown in the
    // window: a light in front of the wall's middle, then frames that lack
    // the scene graph or the camera. What the lighting pass would read from
    // that target then is black, not the light of the frame before.
    qSDeferredLight const aLights[1] = {{qCVec3(0.0f, 0.0f, -9.0f), 3.0f, qCColor(8.0f, 8.0f, 8.0f, 1.0f)}};
    qCDeferredLightsRenderLayer& rLights = AddDeferredLights(10.0f, aLights);
    rLights.CreateColorOnlyRt(m_oView.GetSize(), qSTexturePixelFormat::RGBA8, 1);
    qCPostFxRenderLayer& rShow = Show(rLights);
    qCSceneGraph* const pGraph = rLights.m_pSceneGraph;
    EXPECT_EQ(Red(Frame(rShow), c_iWidth / 2, c_iHeight / 2), 255) << "lit";
    rLights.m_pSceneGraph = nullptr;
    EXPECT_EQ(Red(Frame(rShow), c_iWidth / 2, c_iHeight / 2), 0) << "no scene graph";
    rLights.m_pSceneGraph = pGraph;
    EXPECT_EQ(Red(Frame(rShow), c_iWidth / 2, c_iHeight / 2), 255) << "lit again";
    rLights.m_pCamera = nullptr;
    EXPECT_EQ(Red(Frame(rShow), c_iWidth / 2, c_iHeight / 2), 0) << "no camera";
}

TEST_F(qCGlPostFxTest, AmbientOcclusionDarkensTheInnerCorner)
{
    if (IsSkipped())
        GTEST_SKIP();
    // The wall 10 away fills the upper rows; the floor, 2 below the eye, runs
    // from 4 away at the bottom row to the wall at row 60 (from the bottom).
    float const fWallRow = 60.0f;
    qCPostFxSourceLayer& rG = Source("gbuffer", "PostFxCorner");
    qCMatrix4 oProj;
    m_oCamera.ComputeProjectionMatrix(m_oView.GetSize(), oProj, false, false);
    rG.m_oPixelParams.AddParam(qCVec4(fWallRow, DepthAt(10.0f), 0.0f, 0.0f));
    rG.m_oPixelParams.AddParam(qCVec4(DepthAt(4.0f), DepthAt(10.0f), 0.0f, 0.0f));
    qCSsaoRenderBloc oBloc;
    oBloc.CreateLayers(m_pView, Pipeline(), rG, rG.GetRenderTarget()->GetColor(0));
    oBloc.Init();
    oBloc.Update(m_oCamera);
    qCSsaoRenderBlocSettings oSettings;
    oSettings.m_uKernelCount = 32;
    oSettings.m_fRadius = 1.5f;
    oBloc.ApplySettings(oSettings);
    qSTestImage const o = Frame(Show(*oBloc.GrabLastLayer()));
    int const iCornerRow = c_iHeight - int(fWallRow);   // top row first
    int const iCorner = Red(o, 160, iCornerRow + 1), iFloor = Red(o, 160, c_iHeight - 8), iWall = Red(o, 160, 20);
    EXPECT_LT(iCorner + 20, iFloor) << "the corner is darker than the open floor";
    EXPECT_LT(iCorner + 20, iWall) << "and than the open wall";
    EXPECT_TRUE(qMatchesReferencePng(o, Reference("PostFxSsao"), "PostFxSsao"));
    oBloc.Destroy();
}

TEST_F(qCGlPostFxTest, DepthOfFieldKeepsTheSharpBandAndBlursTheFarBand)
{
    if (IsSkipped())
        GTEST_SKIP();
    // Stripes of period 4 over the upper half, whose depth runs from 2 at the
    // left to 40 at the right; the lower half black at 2 (sharp).
    qCPostFxSourceLayer& rSource = Source("stripes", "PostFxStripes");
    rSource.m_oPixelParams.AddParam(qCVec4(DepthAt(2.0f), DepthAt(40.0f), 0.0f, 0.0f));
    qCDofRenderBloc oBloc;
    oBloc.CreateLayers(m_pView, Pipeline(), rSource, false);
    oBloc.Init();
    oBloc.Update(m_oCamera);
    qCDofRenderBlocSettings oSettings;
    oSettings.m_fNearBlurryPlaneZ = 0.0f;
    oSettings.m_fNearSharpPlaneZ = 1.0f;
    oSettings.m_fFarSharpPlaneZ = 5.0f;
    oSettings.m_fFarBlurryPlaneZ = 10.0f;
    oSettings.m_fMaxCoCRadiusRatio = 0.04f;  // 7 pixels on 180 rows
    oBloc.ApplySettings(oSettings);
    qSTestImage const o = Frame(*oBloc.GrabLastLayer());
    // The lowest and highest red over 8 columns from a_iFrom; row 45 (top
    // row first) is in the middle of the stripes.
    auto const Range = [&o](int a_iFrom, int a_iRow = 45) {
        int iMin = 255, iMax = 0;
        for (int x = a_iFrom; x < a_iFrom + 8; ++x)
        {
            iMin = std::min(iMin, Red(o, x, a_iRow));
            iMax = std::max(iMax, Red(o, x, a_iRow));
        }
        return std::pair<int, int>(iMin, iMax);
    };
    auto const Contrast = [&Range](int a_iFrom) { return Range(a_iFrom).second - Range(a_iFrom).first; };
    EXPECT_GT(Contrast(8), 200) << "near the left the stripes are sharp";
    EXPECT_LT(Contrast(280), 60) << "far to the right they are blurred";
    // Blurred over 15 columns at most, white two in four: half grey.
    int iSum = 0;
    for (int x = 280; x < 288; ++x)
        iSum += Red(o, x, 45);
    EXPECT_NEAR(iSum / 8, 128, 16) << "blurred to grey, not black";
    for (int iX : {8, 160, 280})
        EXPECT_EQ(Range(iX, 135).second, 0) << "the lower half stays black from column " << iX;
    EXPECT_TRUE(qMatchesReferencePng(o, Reference("PostFxDof"), "PostFxDof"));
    oBloc.Destroy();
}

TEST_F(qCGlPostFxTest, InfiniteBlurOfOneBrightPixelIsAMonotonicSymmetricGlow)
{
    if (IsSkipped())
        GTEST_SKIP();
    // One bright 2x2 block centred across the view (a single pixel cannot stay
    // centred through the halvings) and a third of the way down: columns
    // 159..160, rows 59..60 top row first (frame-buffer rows 119..120). A
    // 640x360 reference makes the first level 320x180. With the final combine
    // the chain ends in "IbFinalCombine16", which adds the source back.
    auto const Draw = [this](bool a_bFinalCombine) {
        m_pPipeline.reset();
        qCPostFxSourceLayer& rSource = Source("dot", "PostFxSquare");
        rSource.m_oPixelParams.AddParam(qCVec4(159.0f, 119.0f, 161.0f, 121.0f));
        rSource.m_oPixelParams.AddParam(qCVec4(1.0f, 1.0f, 1.0f, 1.0f));
        qCInfiniteBlurRenderBloc oBloc;
        oBloc.m_uReferenceWidth = 640;
        oBloc.m_uReferenceHeight = 360;
        oBloc.m_bCreateFinalCombine = a_bFinalCombine;
        qIRenderLayer* const pLast = oBloc.CreateLayers(Pipeline(), rSource, m_pView, qSTexturePixelFormat::RGBA16F);
        EXPECT_EQ(pLast != nullptr && pLast == oBloc.m_pFinalCombine, a_bFinalCombine);
        EXPECT_EQ(oBloc.m_apDownLayers[0]->GetRenderTarget()->GetSize().m_uX, 320u);
        oBloc.SetCombineParams(3.0f, 1.0f, 1.0f);
        return pLast ? Frame(Show(*pLast)) : qSTestImage();
    };
    qSTestImage const o = Draw(false);
    ASSERT_EQ(o.iWidth, c_iWidth);
    int iPrevious = 256;
    for (int k = 1; k < 40; k += 3)
    {
        int const iLeft = Red(o, 159 - k, 59), iRight = Red(o, 160 + k, 59);
        int const iUp = Red(o, 159, 59 - k), iDown = Red(o, 159, 60 + k);
        EXPECT_NEAR(iLeft, iRight, 2) << k;
        EXPECT_NEAR(iUp, iDown, 2) << k;
        EXPECT_LE(iLeft, iPrevious + 1) << k;
        iPrevious = iLeft;
    }
    EXPECT_GT(Red(o, 159, 59), 60) << "brightest on the block";
    EXPECT_LT(Red(o, 159, 59), 250) << "the glow alone, without the block";
    EXPECT_GT(Red(o, 150, 59), 0) << "the glow reaches past the pixel";
    // Where the block and its glow would be if a level were drawn upside
    // down (rows 119..120), 60 rows from the block: black.
    for (int iRow : {110, 119, 120, 129})
        EXPECT_EQ(Red(o, 159, iRow), 0) << "the block's mirror image, row " << iRow;
    EXPECT_TRUE(qMatchesReferencePng(o, Reference("PostFxInfiniteBlur"), "PostFxInfiniteBlur"));

    // The final combine: the same glow everywhere off the block, white on it
    // (the source plus the glow, clamped), and nothing in the mirror rows.
    qSTestImage const oFinal = Draw(true);
    ASSERT_EQ(oFinal.iWidth, c_iWidth);
    for (int iRow : {20, 45, 58, 61, 75, 110, 119, 120, 129})
        for (int iX : {100, 140, 155, 159, 160, 164, 180, 220})
            EXPECT_NEAR(Red(oFinal, iX, iRow), Red(o, iX, iRow), 1) << "column " << iX << ", row " << iRow;
    for (int iX : {159, 160})
        for (int iRow : {59, 60})
            EXPECT_EQ(Red(oFinal, iX, iRow), 255) << "the block at column " << iX << ", row " << iRow;
}

// The game's lighting pass ("LightingFx") over flat geometry-buffer inputs:
// each row sets one part of the formula apart, and the centre pixel must be
// what the formula gives, worked out here on the processor.
namespace
{
struct qSRgb
{
    float r, g, b;
};
struct qSLightingCase
{
    char const* m_szWhat;
    qSRgb m_cBase{1.0f, 1.0f, 1.0f};
    qSRgb m_vNormal{0.0f, 1.0f, 0.0f};   // view space, unit
    float m_fAmbientScale = 1.0f, m_fSpecular = 0.0f;
    float m_fOcclusion = 1.0f, m_fSsaoMix = 0.0f;
    qSRgb m_cLights{0.0f, 0.0f, 0.0f};
    qSRgb m_cTop{1.0f, 1.0f, 1.0f}, m_cBottom{1.0f, 1.0f, 1.0f};
    float m_fRatio = 1.0f;
    qSRgb m_cSun{0.0f, 0.0f, 0.0f}, m_vSunDir{0.0f, 1.0f, 0.0f};
    float m_fAnglePower = 1.0f, m_fSpecPower = 1.0f;
    qSRgb m_cFog{0.0f, 0.0f, 0.0f};
    float m_fFogAlpha = 1.0f, m_fFogIntensity = 1.0f, m_fFogStart = 100.0f, m_fFogEnd = 1000.0f;
    qSRgb m_cNear{0.0f, 0.0f, 0.0f};
    float m_fNearAlpha = 1.0f, m_fNearStart = 0.0f, m_fNearEnd = 1.0f;
    float m_fDistance = 10.0f;
};

float qLightingRamp(float a_fV, float a_fStart, float a_fEnd)
{
    float const w = a_fEnd - a_fStart;
    return std::fabs(w) > 1e-6f ? std::clamp((a_fV - a_fStart) / w, 0.0f, 1.0f) : (a_fV >= a_fStart ? 1.0f : 0.0f);
}

// The formula the pass must follow, with the camera at the origin looking
// down -z (view space is world space) and the probe on the axis, at height 0.
qSRgb qLightingExpected(qSLightingCase const& c)
{
    auto const Dot = [](qSRgb const& a, qSRgb const& b) { return a.r * b.r + a.g * b.g + a.b * b.b; };
    auto const Unit = [&](qSRgb const& a) {
        float const f = std::sqrt(Dot(a, a));
        return qSRgb{a.r / f, a.g / f, a.b / f};
    };
    qSRgb const n = Unit(c.m_vNormal), l = Unit(c.m_vSunDir);
    qSRgb const h = Unit(qSRgb{l.r, l.g, l.b + 1.0f});   // the eye lies along +z from the point
    float const fAo = 1.0f + (c.m_fOcclusion - 1.0f) * c.m_fSsaoMix;
    float const fUp = n.g * 0.5f + 0.5f;
    float const fSun = std::pow(std::max(Dot(n, l), 0.0f), c.m_fAnglePower);
    float const fSpec = c.m_fSpecular * std::pow(std::max(Dot(n, h), 0.0f), c.m_fSpecPower);
    float const fFog = std::clamp(c.m_fFogIntensity * c.m_fFogAlpha * qLightingRamp(c.m_fDistance, c.m_fFogStart, c.m_fFogEnd), 0.0f, 1.0f);
    float const fNear =
        std::clamp(c.m_fNearAlpha * (1.0f - qLightingRamp(c.m_fDistance, c.m_fNearStart, c.m_fNearEnd)), 0.0f, 1.0f);
    auto const Channel = [&](float base, float top, float bottom, float sun, float lights, float fog, float nearc) {
        float const fAmbient = (bottom + (top - bottom) * fUp) * c.m_fRatio * c.m_fAmbientScale * fAo;
        float const fLit = base * (fAmbient + sun * fSun + lights) + sun * fSpec;
        float const fFogged = fLit + (fog - fLit) * fFog;
        return fFogged + (nearc - fFogged) * fNear;
    };
    return {Channel(c.m_cBase.r, c.m_cTop.r, c.m_cBottom.r, c.m_cSun.r, c.m_cLights.r, c.m_cFog.r, c.m_cNear.r),
            Channel(c.m_cBase.g, c.m_cTop.g, c.m_cBottom.g, c.m_cSun.g, c.m_cLights.g, c.m_cFog.g, c.m_cNear.g),
            Channel(c.m_cBase.b, c.m_cTop.b, c.m_cBottom.b, c.m_cSun.b, c.m_cLights.b, c.m_cFog.b, c.m_cNear.b)};
}
} // namespace

TEST_F(qCGlPostFxTest, GameLightingPassFollowsItsFormula)
{
    if (IsSkipped())
        GTEST_SKIP();
    float const s = std::sqrt(0.5f);
    qSLightingCase const aCases[] = {
        {.m_szWhat = "defaults: white sky and ground, no sun, a white object stays white"},
        {.m_szWhat = "sky above, ground below, by the normal", .m_cBase = {0.5f, 1.0f, 1.0f}, .m_vNormal = {0.0f, s, s},
         .m_cTop = {1.0f, 0.0f, 0.2f}, .m_cBottom = {0.0f, 0.6f, 0.0f}, .m_fRatio = 0.8f},
        {.m_szWhat = "ground only, facing down", .m_vNormal = {0.0f, -1.0f, 0.0f}, .m_cTop = {1.0f, 1.0f, 1.0f},
         .m_cBottom = {0.1f, 0.3f, 0.5f}},
        {.m_szWhat = "ambient scale and occlusion at half mix", .m_fAmbientScale = 0.5f, .m_fOcclusion = 0.2f, .m_fSsaoMix = 0.5f},
        {.m_szWhat = "sun at an angle with its power, and the deferred lights", .m_cBase = {0.4f, 0.4f, 0.4f},
         .m_cLights = {0.2f, 0.0f, 0.0f}, .m_cTop = {0.1f, 0.1f, 0.1f}, .m_cBottom = {0.1f, 0.1f, 0.1f},
         .m_cSun = {1.0f, 0.5f, 0.25f}, .m_vSunDir = {s, s, 0.0f}, .m_fAnglePower = 2.0f},
        {.m_szWhat = "sun specular", .m_cBase = {0.0f, 0.0f, 0.0f}, .m_vNormal = {0.0f, 0.0f, 1.0f}, .m_fSpecular = 1.0f,
         .m_cSun = {0.8f, 0.8f, 0.8f}, .m_vSunDir = {0.0f, 0.6f, 0.8f}, .m_fSpecPower = 4.0f},
        {.m_szWhat = "fog halfway through its range", .m_cFog = {0.0f, 0.5f, 1.0f}, .m_fFogStart = 6.0f, .m_fFogEnd = 14.0f},
        {.m_szWhat = "fog ended before the object: the fog colour exactly", .m_cFog = {0.2f, 0.4f, 0.6f}, .m_fFogStart = 1.0f,
         .m_fFogEnd = 5.0f},
        {.m_szWhat = "fog at a quarter of its intensity", .m_cFog = {0.0f, 0.0f, 0.0f}, .m_fFogIntensity = 0.25f,
         .m_fFogStart = 1.0f, .m_fFogEnd = 5.0f},
        {.m_szWhat = "near colour a quarter of the way out", .m_cNear = {1.0f, 0.0f, 0.0f}, .m_fNearStart = 0.0f,
         .m_fNearEnd = 40.0f},
    };
    qCPostFxSourceLayer& rBase = Source("base", "PostFxGBuffer");
    qCPostFxSourceLayer& rOcclusion = Source("occlusion", "PostFxGBuffer");
    qCPostFxSourceLayer& rLights = Source("lights", "PostFxGBuffer");
    qCPostFxSourceLayer& rNormal = Source("normal", "PostFxGBuffer");
    qCPostFxSourceLayer& rScales = Source("scales", "PostFxGBuffer");
    qCPostFxSourceLayer* const apSources[] = {&rBase, &rOcclusion, &rLights, &rNormal, &rScales};
    for (qCPostFxSourceLayer* p : apSources)
    {
        p->m_oPixelParams.AddParam(qCVec4(0.5f, 0.0f, 0.0f, 0.0f));
        p->m_oPixelParams.AddParam(qCVec4(0.0f, 0.0f, 0.0f, 0.0f));
    }
    qCPostFxRenderLayer* const pLighting = qAddPostFxLayer<qCPostFxRenderLayer>(Pipeline(), "lighting"_qs);
    pLighting->m_eColorFormat = qSTexturePixelFormat::RGBA16F;
    ASSERT_TRUE(pLighting->Create(m_pView, 1.0f, qShaderArchiveRef("LightingFx.px.ot"), false));
    pLighting->m_bBindInputDepths = true;
    for (qCPostFxSourceLayer* p : apSources)
        pLighting->AddInputDependency(*p);
    qCShaderParamSet& rP = pLighting->m_oParams;
    qCMatrix4 mView, mViewProj, mInverse;
    m_oCamera.ComputeViewMatrix(mView);
    m_oCamera.ComputeViewProjectionMatrix(m_oView.GetSize(), mViewProj, false, false);
    mInverse.Invert(mViewProj);
    rP.AddParamMatrix4(qCGfxId("g_InvViewProj"))->SetValue(mInverse);
    rP.AddParamMatrix4(qCGfxId("g_ViewMat"))->SetValue(mView);
    rP.AddParamVec3(qCGfxId("g_ViewPos"))->SetValue(qCVec3(0.0f, 0.0f, 0.0f));
    rP.AddParamFloat(qCGfxId("g_FogNominalHeight"))->SetValue(0.0f);
    rP.AddParamVec2(qCGfxId("g_FogHeightRange"))->SetValue(qCVec2(-1000.0f, -100.0f));
    rP.AddParamVec2(qCGfxId("g_FogWorldHeightRange"))->SetValue(qCVec2(-1000.0f, -100.0f));
    qCVec4ShaderParam* const pTop = rP.AddParamVec4(qCGfxId("g_AmbientTop"));
    qCVec4ShaderParam* const pBottom = rP.AddParamVec4(qCGfxId("g_AmbientBottom"));
    qCFloatShaderParam* const pRatio = rP.AddParamFloat(qCGfxId("g_AmbientRatio"));
    qCVec4ShaderParam* const pSun = rP.AddParamVec4(qCGfxId("g_AmbientSunColor"));
    qCVec3ShaderParam* const pSunDir = rP.AddParamVec3(qCGfxId("g_AmbientSunDirection"));
    qCFloatShaderParam* const pSpecPower = rP.AddParamFloat(qCGfxId("g_AmbientSunSpecPower"));
    qCFloatShaderParam* const pAnglePower = rP.AddParamFloat(qCGfxId("g_AmbientSunAnglePower"));
    qCFloatShaderParam* const pSsaoMix = rP.AddParamFloat(qCGfxId("g_SsaoMix"));
    qCFloatShaderParam* const pFogIntensity = rP.AddParamFloat(qCGfxId("g_FogIntensity"));
    qCFloatShaderParam* const pNearIntensity = rP.AddParamFloat(qCGfxId("g_NearIntensity"));
    qCVec4ShaderParam* const pFog = rP.AddParamVec4(qCGfxId("g_FogColor"));
    qCVec2ShaderParam* const pFogRange = rP.AddParamVec2(qCGfxId("g_FogRange"));
    qCVec4ShaderParam* const pNear = rP.AddParamVec4(qCGfxId("g_NearColor"));
    qCVec2ShaderParam* const pNearRange = rP.AddParamVec2(qCGfxId("g_NearRange"));
    qCPostFxRenderLayer& rShow = Show(*pLighting);

    // A source shows x * 0.5 + 0.5 of what it is given: give 2c - 1 for c.
    auto const Feed = [](qCPostFxSourceLayer& r, qSRgb const& c) {
        r.m_oPixelParams[1] = qCVec4(c.r * 2.0f - 1.0f, c.g * 2.0f - 1.0f, c.b * 2.0f - 1.0f, 0.0f);
    };
    auto const V4 = [](qSRgb const& c, float a) { return qCVec4(c.r, c.g, c.b, a); };
    for (qSLightingCase const& c : aCases)
    {
        rBase.m_oPixelParams[0] = qCVec4(DepthAt(c.m_fDistance), 0.0f, 0.0f, 0.0f);
        Feed(rBase, c.m_cBase);
        Feed(rOcclusion, {c.m_fOcclusion, c.m_fOcclusion, c.m_fOcclusion});
        Feed(rLights, c.m_cLights);
        rNormal.m_oPixelParams[1] = qCVec4(c.m_vNormal.r, c.m_vNormal.g, c.m_vNormal.b, 0.0f);
        Feed(rScales, {c.m_fAmbientScale, c.m_fSpecular, 0.0f});
        pTop->SetValue(V4(c.m_cTop, 1.0f));
        pBottom->SetValue(V4(c.m_cBottom, 1.0f));
        pRatio->SetValue(c.m_fRatio);
        pSun->SetValue(V4(c.m_cSun, 0.0f));
        pSunDir->SetValue(qCVec3(c.m_vSunDir.r, c.m_vSunDir.g, c.m_vSunDir.b));
        pSpecPower->SetValue(c.m_fSpecPower);
        pAnglePower->SetValue(c.m_fAnglePower);
        pSsaoMix->SetValue(c.m_fSsaoMix);
        pFogIntensity->SetValue(c.m_fFogIntensity);
        pNearIntensity->SetValue(1.0f);
        pFog->SetValue(V4(c.m_cFog, c.m_fFogAlpha));
        pFogRange->SetValue(qCVec2(c.m_fFogStart, c.m_fFogEnd));
        pNear->SetValue(V4(c.m_cNear, c.m_fNearAlpha));
        pNearRange->SetValue(qCVec2(c.m_fNearStart, c.m_fNearEnd));
        qSTestImage const o = Frame(rShow);
        qSRgb const e = qLightingExpected(c);
        uint8_t const* const p = o.At(c_iWidth / 2, c_iHeight / 2);
        float const afExpected[3] = {e.r, e.g, e.b};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], std::clamp(afExpected[i], 0.0f, 1.0f) * 255.0f, 3.0f) << c.m_szWhat << ", channel " << i;
    }
}

// The game's colour pass ("ColorPostFx") through the cooked identity table:
// glow added at its mix, saturation towards the grey of the same luminance,
// and a table lookup that must give each channel back where it came from
// (a lookup with red and green or blue swapped would not), edges included.
TEST_F(qCGlPostFxTest, GameColourPassFollowsItsFormula)
{
    if (IsSkipped())
        GTEST_SKIP();
    std::filesystem::create_directories(m_oFolder / "_Cooking/@shaders");
    std::filesystem::copy_file(std::string(Q_RESOURCE_ROOT) + "_Cooking/@shaders/RGBTable16x1.png.Texture.gen",
                               m_oFolder / "_Cooking/@shaders/RGBTable16x1.png.Texture.gen");
    qCArchive* const pShaders = g_oArchiveManager.FindArchive("shaders"_qs, false);
    ASSERT_NE(pShaders, nullptr);
    pShaders->AddEntry(qCTStr<char>(), "RGBTable16x1.png"_qs);
    qCColorGradingSettings::LoadDefaultColorGradingTexture();
    ASSERT_NE(qCColorGradingSettings::GetDefaultColorGradingTexture().Get(), nullptr);
    ASSERT_FALSE(qCColorGradingSettings::GetDefaultColorGradingTexture()->m_bDefaultLoaded) << "the cooked table";

    struct
    {
        char const* m_szWhat;
        qSRgb m_cSource, m_cGlow;
        float m_fGlowMix, m_fSaturation;
    } const aCases[] = {
        {"the table gives each channel back", {0.2f, 0.6f, 0.8f}, {0.0f, 0.0f, 0.0f}, 0.0f, 1.0f},
        {"between two blue slices", {0.9f, 0.1f, 0.5f}, {0.0f, 0.0f, 0.0f}, 0.0f, 1.0f},
        {"glow at half its mix", {0.2f, 0.6f, 0.4f}, {0.4f, 0.2f, 0.0f}, 0.5f, 1.0f},
        {"no saturation: the grey of the same luminance", {0.2f, 0.6f, 0.8f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f},
        {"half saturation, over-bright glow clamped at white", {0.1f, 0.7f, 0.3f}, {1.0f, 1.0f, 1.0f}, 1.0f, 0.5f},
    };
    qCPostFxSourceLayer& rSource = Source("source", "PostFxGBuffer");
    qCPostFxSourceLayer& rGlow = Source("glow", "PostFxGBuffer");
    for (qCPostFxSourceLayer* p : {&rSource, &rGlow})
    {
        p->m_oPixelParams.AddParam(qCVec4(0.5f, 0.0f, 0.0f, 0.0f));
        p->m_oPixelParams.AddParam(qCVec4(0.0f, 0.0f, 0.0f, 0.0f));
    }
    qCPostFxRenderLayer* const pColour = qAddPostFxLayer<qCPostFxRenderLayer>(Pipeline(), "colour"_qs);
    ASSERT_TRUE(pColour->Create(m_pView, 1.0f, qShaderArchiveRef("ColorPostFx.px.ot"), false));
    pColour->AddInputDependency(rSource);
    pColour->AddInputDependency(rGlow);
    qCShaderParamSet& rP = pColour->m_oParams;
    rP.AddParamTexture(qCGfxId("g_ColorGrading"))->SetValue(qCColorGradingSettings::GetDefaultColorGradingTexture());
    qCFloatShaderParam* const pSaturation = rP.AddParamFloat(qCGfxId("g_Saturation"));
    qCFloatShaderParam* const pGlowMix = rP.AddParamFloat(qCGfxId("g_GlowMix"));
    qCPostFxRenderLayer& rShow = Show(*pColour);
    auto const Feed = [](qCPostFxSourceLayer& r, qSRgb const& c) {
        r.m_oPixelParams[1] = qCVec4(c.r * 2.0f - 1.0f, c.g * 2.0f - 1.0f, c.b * 2.0f - 1.0f, 0.0f);
    };
    for (auto const& c : aCases)
    {
        Feed(rSource, c.m_cSource);
        Feed(rGlow, c.m_cGlow);
        pSaturation->SetValue(c.m_fSaturation);
        pGlowMix->SetValue(c.m_fGlowMix);
        qSTestImage const o = Frame(rShow);
        float af[3] = {c.m_cSource.r + c.m_cGlow.r * c.m_fGlowMix, c.m_cSource.g + c.m_cGlow.g * c.m_fGlowMix,
                       c.m_cSource.b + c.m_cGlow.b * c.m_fGlowMix};
        float const fGrey = af[0] * 0.299f + af[1] * 0.587f + af[2] * 0.114f;
        for (float& f : af)
            f = std::clamp(fGrey + (f - fGrey) * c.m_fSaturation, 0.0f, 1.0f);
        uint8_t const* const p = o.At(c_iWidth / 2, c_iHeight / 2);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], af[i] * 255.0f, 3.0f) << c.m_szWhat << ", channel " << i;
    }

    // A colour that jumps between neighbours keeps its edge: the table gives
    // each side its own colour, never a blend of the whole table. Odd bounds
    // put the edges inside blocks of 2 x 2 pixels.
    rSource.ReloadShader(qShaderArchiveRef("PostFxSquare.px.ot"));
    rSource.m_oPixelParams[0] = qCVec4(101.0f, 51.0f, 211.0f, 131.0f);
    rSource.m_oPixelParams[1] = qCVec4(0.2f, 0.6f, 0.8f, 1.0f);
    Feed(rGlow, {0.0f, 0.0f, 0.0f});
    pSaturation->SetValue(1.0f);
    pGlowMix->SetValue(0.0f);
    qSTestImage const oEdge = Frame(rShow);
    int iWrong = 0;
    for (int y = 0; y < c_iHeight; ++y)
        for (int x = 0; x < c_iWidth; ++x)
        {
            int const iRow = c_iHeight - 1 - y;     // frame-buffer rows count from the bottom
            bool const bIn = x >= 101 && x < 211 && iRow >= 51 && iRow < 131;
            int const aiExpected[3] = {bIn ? 51 : 0, bIn ? 153 : 0, bIn ? 204 : 0};
            uint8_t const* const p = oEdge.At(x, y);
            bool bRight = true;
            for (int i = 0; i < 3; ++i)
                bRight = bRight && std::abs(int(p[i]) - aiExpected[i]) <= 1;
            if (!bRight && iWrong++ < 3)
                ADD_FAILURE() << "(" << x << ", " << y << ") is (" << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2])
                              << ")" << (bIn ? " inside" : " outside");
        }
    EXPECT_EQ(iWrong, 0);
    m_pPipeline.reset();
    qCColorGradingSettings::UnloadDefaultColorGradingTexture();
}

// The game glow's bright pass ("16bGlowBrightPass") on a 16-bit source keeps
// only the light above white: max(0, c - 1) per channel.
TEST_F(qCGlPostFxTest, GameGlowBrightPassKeepsWhatLiesAboveWhite)
{
    if (IsSkipped())
        GTEST_SKIP();
    qCPostFxSourceLayer* const pSource = qAddPostFxLayer<qCPostFxSourceLayer>(Pipeline(), "hdr"_qs);
    pSource->CreateColorAndDepthRt(m_oView.GetSize(), qSTexturePixelFormat::RGBA16F, 1);
    pSource->ReloadShader(qShaderArchiveRef("PostFxGBuffer.px.ot"));
    pSource->m_oPixelParams.AddParam(qCVec4(0.5f, 0.0f, 0.0f, 0.0f));
    pSource->m_oPixelParams.AddParam(qCVec4(0.0f, 0.0f, 0.0f, 0.0f));
    qCPostFxRenderLayer* const pBright = qAddPostFxLayer<qCPostFxRenderLayer>(Pipeline(), "bright"_qs);
    pBright->m_eColorFormat = qSTexturePixelFormat::RGBA16F;
    ASSERT_TRUE(pBright->Create(m_pView, 1.0f, qShaderArchiveRef("16bGlowBrightPass.px.ot"), false));
    pBright->AddInputDependency(*pSource);
    qCPostFxRenderLayer& rShow = Show(*pBright);
    // The source shows x * 0.5 + 0.5 of what it is given.
    pSource->m_oPixelParams[1] = qCVec4(1.5f * 2.0f - 1.0f, 1.25f * 2.0f - 1.0f, 0.8f * 2.0f - 1.0f, 0.0f);
    qSTestImage const o = Frame(rShow);
    uint8_t const* const p = o.At(c_iWidth / 2, c_iHeight / 2);
    EXPECT_NEAR(p[0], 0.5f * 255.0f, 2.0f) << "1.5 keeps one half";
    EXPECT_NEAR(p[1], 0.25f * 255.0f, 2.0f) << "1.25 keeps a quarter";
    EXPECT_EQ(p[2], 0) << "0.8 is not above white";
}
