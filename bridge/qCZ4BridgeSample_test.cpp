// The program's sample game through the bridge, drawn on llvmpipe: the game
// engine runs its level one frame per engine frame, the bridge mirrors the
// level's node with the converted cube, and the game scene's graph, drawn at
// 320 x 180 from a fixed camera over a clear of another colour, shows the
// cube's silhouette where the camera projects its corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Common/Basis/qCamera.h"
#include "Common/GlEngine/qGlImage_testutil.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderPipeline.h"
#include "Common/Render/qSampleCube_testutil.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "K/KCore/IKGameManager.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/Projects/MainCommon/KMain.h"
#include "K/Projects/MainCommon/KTestSampleGame.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4GameScene.h"
#include "cmake/qTestPaths.h"

namespace
{
constexpr int c_iFrames = 8;

// The folders are created first because a stream cannot open a file in a missing directory. Binary
// mode keeps the bytes as given, and the temporary stream closes at the end of the statement, so
// the file is complete when the function returns.
void _qSampleWrite(std::filesystem::path const& a_oPath, kwn::Bytes const& a_Bytes)
{
    std::filesystem::create_directories(a_oPath.parent_path());
    std::ofstream(a_oPath, std::ios::binary).write(reinterpret_cast<char const*>(a_Bytes.data()),
                                                     std::streamsize(a_Bytes.size()));
}

// SetUp writes the resource tree and installs the GL states, Draw renders the scene and keeps the
// matrix it used, and Project applies that matrix to find pixels. Draw must therefore run before
// Project.
class qCZ4BridgeSampleTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        // The tree as the program's build step writes it, with the shipped
        // shaders the cube draws with.
        std::filesystem::path const oRoot(m_oFolder.Path());
        // Without overwrite_existing, copy_file would throw if the destination already existed. A
        // missing source throws too, so the test cannot go on without its shaders.
        for (char const* sz : {"u_EmissiveColor.px.ot", "u_EmissiveColor.gl.px", "_default_vx.gl.vx"})
            std::filesystem::copy_file(std::filesystem::path(Q_RESOURCE_ROOT) / "@shaders" / sz, oRoot / "@shaders" / sz,
                                       std::filesystem::copy_options::overwrite_existing);
        CDefaultGameManager oNamed;
        _qSampleWrite(oRoot / "K" / kwn::c_szSampleGameFile, kwn::SampleGameFile(oNamed));
        _qSampleWrite(oRoot / "K" / kwn::c_szSampleLevelFile, kwn::SampleLevelFile());
        ASSERT_TRUE(qAddSampleCubeArchive(m_oFolder.Path()));
        // The scan follows the shader copies, the level files and the cube archive, because it can
        // only find what is already on disk.
        ScanFolder();
        ASSERT_TRUE(qWriteSampleCube());
        m_oStates.Init();
        // The global points into the fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        g_pCurrentGlStates = &m_oStates;
    }
    void TearDown() override
    {
        // A failed assertion leaves SetUp early but TearDown still runs, so the pointer is cleared
        // only if it is this fixture's.
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pModule)
        {
            // Pending resources go first, then the folder's libraries, then the module's own
            // resources. The base class was set up first and is torn down last.
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            g_oMaterialLibrary.FlushPendingResources();
            qCGeometry::FlushPendingLibraries();
            g_oRenderTargetLibrary.FlushPendingResources();
            ShutDownFolder();
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }

    // The game scene's "scene" layer with the camera, drawn over a clear of
    // the colour with no clear of its own, read back.
    qSTestImage Draw(qCColor const& a_cClear)
    {
        qCRenderPipeline oPipeline;
        qCViewRenderLayer* const pLayer = new qCViewRenderLayer;
        pLayer->SetName("scene"_qs);
        pLayer->AddDefaultOpaquePass();
        pLayer->AddDefaultTransparentPass();
        pLayer->AddDefaultAdditivePass();
        pLayer->SetEnabled(true);
        pLayer->SetCamera(&m_oCamera);
        // The layer clears neither colour nor depth, so the background comes from the explicit
        // Clear below. That clear has its own begin and end on the view, closed before the
        // pipeline renders to it.
        pLayer->m_bNoColorClear = true;
        pLayer->m_bNoDepthClear = true;
        oPipeline.AddLayer(*pLayer);
        oPipeline._ComputeLayersOrdering();
        oPipeline.SetDefaultSceneGraph(&m_oScene.GrabSceneGraph());
        qCGfxView oView;
        oView.SetSize(qCUInt2(unsigned(c_iWidth), unsigned(c_iHeight)));
        m_pModule->BeginRenderingOnView(oView);
        m_pModule->Clear(a_cClear, true, true, false);
        m_pModule->EndRenderingOnView(oView);
        oPipeline.Render(oView);
        // Taken after Render, so that Project uses the matrices the image was drawn with. The
        // product applies the view first, then the projection.
        m_mViewProj.Mul(pLayer->m_mProjection, pLayer->m_mView);
        g_oGl.ReadBuffer(GL_BACK);
        qSTestImage o = qReadFramebuffer(c_iWidth, c_iHeight);
        // The graph belongs to the fixture's scene and outlives this local pipeline, so the link
        // is cut before the pipeline goes.
        oPipeline.SetDefaultSceneGraph(nullptr);
        return o;
    }
    // The pixel (x right, y down, continuous) where the world point lands.
    void Project(qCVec3 const& a_vWorld, float& a_rfX, float& a_rfY) const
    {
        // Clip coordinates run from -1 to 1 with y up, while image rows run down, hence the
        // flipped y. At 320 x 180, (0, 0) lands at pixel (160, 90) and y = 1 at the top edge.
        qCVec3 const v = m_mViewProj.TransformPointH(a_vWorld);
        a_rfX = (v.m_fX + 1.0f) * 0.5f * float(c_iWidth);
        a_rfY = (1.0f - v.m_fY) * 0.5f * float(c_iHeight);
    }

    qCGlStates m_oStates;
    qCZ4GameScene m_oScene;
    qCCamera m_oCamera;
    qCMatrix4 m_mViewProj;
};

// Whether the pixel centre lies inside the convex polygon (counter-clockwise
// or clockwise), and its distance to the nearest edge.
float _qEdgeDistance(std::vector<std::pair<float, float>> const& a_vHull, float a_fX, float a_fY, bool& a_rbInside)
{
    float fNearest = 1e9f;
    // The first edge sets the expected side and the others must agree with it, which is why either
    // winding works.
    int iSign = 0;
    a_rbInside = true;
    for (size_t i = 0; i < a_vHull.size(); ++i)
    {
        auto const& a = a_vHull[i];
        auto const& b = a_vHull[(i + 1) % a_vHull.size()];
        float const fDx = b.first - a.first, fDy = b.second - a.second;
        float const fLength = std::sqrt(fDx * fDx + fDy * fDy);
        // The cross product divided by the edge length is the signed distance to the line through
        // the edge. For the edge (0, 0) to (4, 0) and the point (1, 2) it is (4 * 2 - 0 * 1) / 4 =
        // 2. Two equal neighbouring corners would divide by zero; _qHull returns none.
        float const fCross = (fDx * (a_fY - a.second) - fDy * (a_fX - a.first)) / fLength;
        int const iSide = fCross > 0.0f ? 1 : -1;
        if (iSign == 0)
            iSign = iSide;
        else if (iSide != iSign)
            a_rbInside = false;
        fNearest = std::min(fNearest, std::fabs(fCross));
    }
    return fNearest;
}

// The convex hull of the points (monotone chain).
std::vector<std::pair<float, float>> _qHull(std::vector<std::pair<float, float>> a_vPoints)
{
    // Pairs sort by x, then y, the order the chain relies on.
    std::sort(a_vPoints.begin(), a_vPoints.end());
    auto const Cross = [](auto const& o, auto const& a, auto const& b) {
        return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
    };
    std::vector<std::pair<float, float>> vHull(2 * a_vPoints.size());
    size_t k = 0;
    for (size_t i = 0; i < a_vPoints.size(); ++i)
    {
        // A corner that does not turn strictly left is dropped, which also removes repeated points
        // and points along a straight edge.
        while (k >= 2 && Cross(vHull[k - 2], vHull[k - 1], a_vPoints[i]) <= 0.0f)
            --k;
        vHull[k++] = a_vPoints[i];
    }
    // The way back starts at the last point but one, since the last already ends the first chain.
    // The bound t keeps this pass from popping that chain. The index is unsigned, so the loop
    // stops at 1 and reads i - 1. The list must not be empty.
    for (size_t i = a_vPoints.size() - 1, t = k + 1; i > 0; --i)
    {
        while (k >= t && Cross(vHull[k - 2], vHull[k - 1], a_vPoints[i - 1]) <= 0.0f)
            --k;
        vHull[k++] = a_vPoints[i - 1];
    }
    // The second pass ends on the starting point again, so the last entry is dropped. The corners
    // of a 2 x 2 square plus its centre (1, 1) give (0, 0), (2, 0), (2, 2), (0, 2).
    vHull.resize(k - 1);
    return vHull;
}
} // namespace

TEST_F(qCZ4BridgeSampleTest, TheSampleCubeShowsWhereTheCameraProjectsItsCornersOneGameFramePerEngineFrame)
{
    // The bridge's host, as the program's start-up installs it.
    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
    // The scene has to be set up before Zorb_Init, which already loads the level, as the checks
    // after it show.
    qCZ4Bridge::SetupGameScene(m_oScene);
    std::string const sLine = "-Path \"" + m_oFolder.Path() + "/K\\\" ";
    Zorb_Init(sLine.c_str());
    // The level's attachments, held while it was imported, were replayed when it was loaded.
    EXPECT_EQ(qCZ4Bridge::GetCurrentNumLevel(), 9u);
    EXPECT_EQ(qCZ4Bridge::GetHeldAttachmentCount(), 0u);
    uint16_t const u16First = g_ui16ThisRenderFrame;
    qSTime oTime;
    oTime.m_fDelta = 1.0f / 60.0f;
    int iStepped = 0;
    for (int i = 0; i < c_iFrames; ++i)
    {
        iStepped += Zorb_LoopStep() ? 1 : 0;
        qCZ4Bridge::ProcessAsync();
        m_oScene.GameUpdate(oTime);
    }
    EXPECT_EQ(iStepped, c_iFrames);
    // The cast back to 16 bits keeps the difference right when the counter wraps: from 65533,
    // eight frames lead to 5, and 5 - 65533 becomes 8.
    EXPECT_EQ(uint16_t(g_ui16ThisRenderFrame - u16First), uint16_t(c_iFrames)) << "one game-engine frame per frame";

    // The camera lies beyond the cube's faces on all three axes, so three faces show and the
    // silhouette has six corners.
    m_oCamera.SetPos(qCVec3(1.5f, 1.25f, 2.5f));
    m_oCamera.SetLookAt(qCVec3(0.0f, 0.0f, 0.0f), true);
    m_oCamera.SetHeightFovInDegree(45.0f);
    m_oCamera.SetNear(0.1f);
    m_oCamera.SetFar(100.0f);
    qCColor const cClear(0.0f, 64.0f / 255.0f, 192.0f / 255.0f, 1.0f);
    // The image is read back before the shutdown below; the comparison then needs only these
    // pixels and the stored matrix.
    qSTestImage const oImage = Draw(cClear);

    Zorb_Shutdown();
    qCZ4Bridge::UnSetupGameScene();
    qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);

    std::vector<std::pair<float, float>> vCorners;
    for (int i = 0; i < 8; ++i)
    {
        float fX = 0.0f, fY = 0.0f;
        // Bits 0, 1 and 2 of i choose the signs of x, y and z: i = 5 gives (0.5, -0.5, 0.5).
        Project(qCVec3(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f), fX, fY);
        vCorners.push_back({fX, fY});
    }
    std::vector<std::pair<float, float>> const vHull = _qHull(vCorners);
    qCColor const cCube = qSampleCubeColor();
    // Two steps per channel allow for rounding; alpha is not compared.
    auto const Near = [](uint8_t const* p, qCColor const& c) {
        return std::abs(int(p[0]) - int(std::lround(c.m_fR * 255.0f))) <= 2 &&
               std::abs(int(p[1]) - int(std::lround(c.m_fG * 255.0f))) <= 2 &&
               std::abs(int(p[2]) - int(std::lround(c.m_fB * 255.0f))) <= 2;
    };
    // Every pixel farther than one pixel from the silhouette's edge: the
    // cube's colour inside, the clear's outside.
    int iInside = 0, iWrong = 0;
    for (int y = 0; y < c_iHeight; ++y)
        for (int x = 0; x < c_iWidth; ++x)
        {
            bool bInside = false;
            // Pixels this close to an edge may go to either colour, so they are not judged. The
            // added 0.5 tests the pixel's centre.
            if (_qEdgeDistance(vHull, float(x) + 0.5f, float(y) + 0.5f, bInside) <= 1.0f)
                continue;
            iInside += bInside ? 1 : 0;
            if (!Near(oImage.At(x, y), bInside ? cCube : cClear))
            {
                // Only the first five mismatches are printed, but all are counted.
                if (iWrong++ < 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << (bInside ? "inside" : "outside") << ": "
                                  << int(oImage.At(x, y)[0]) << " " << int(oImage.At(x, y)[1]) << " "
                                  << int(oImage.At(x, y)[2]);
            }
        }
    EXPECT_EQ(iWrong, 0);
    // Guards against a pass with hardly any cube in view: at 320 x 180 more than 2880 pixels must
    // lie inside.
    EXPECT_GT(iInside, c_iWidth * c_iHeight / 20) << "the cube covers a fair part of the frame";
}
