// Scene "debug draw": a view layer whose debug-draw pass owns the renderer the
// GLSL module made for it draws a quad mesh buffer, with a material whose
// shader reads "u_color", in the option colour over the grey clear; a second
// quad out of the view is culled and leaves no pixel. The probes compute
// where the quad lies; the PNG beside the test guards the rest.
#include <gtest/gtest.h>

#include <string>

#include "Common/GlEngine/qGlEngine.h"
#include "Common/GlEngine/qGlImRenderer.h"
#include "Common/GlEngine/qGlStates.h"
#include "Common/GlEngine/qGlViewLayer_testutil.h"
#include "Common/GlEngine/qGlslRenderModule_testutil.h"
#include "Common/Math/qPlaneSet.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qMeshBuffer.h"
#include "Common/Render/qRenderPass.h"

namespace
{
// The GL viewport, the view's size, the read-back and the probes' pixel positions share these two,
// so a change here moves them together, and the reference PNG must then be made anew.
constexpr int c_iImSceneWidth = 160, c_iImSceneHeight = 90;

// The camera of the scene tests: x and y as they are, depth = world z from 0
// to 1; its culling planes are that box's six faces.
class qCImSceneLayer : public qCGlTestViewLayer
{
public:
    qCImSceneLayer()
    {
        // With the translation in row 3, the view takes z to z + 10 and the projection then gives
        // 2 * (z + 10) - 21 = 2z - 1. World z 0 lands on clip -1 and z 1 on clip 1, the full depth
        // range of GL.
        m_oView = qCMatrix4::Identity;
        m_oView.SetRow(3, qCVec3(0.0f, 0.0f, 10.0f));
        m_oProjection = qCMatrix4::Identity;
        m_oProjection.SetRow(2, qCVec3(0.0f, 0.0f, 2.0f));
        m_oProjection.SetRow(3, qCVec3(0.0f, 0.0f, -21.0f));
        // A plane keeps the points whose dot product with its normal is at most its distance, so
        // the normals point out of the box. The last one keeps -z <= 0: a quad at z = -20 gives 20
        // there and is rejected.
        qCPlane const aPlanes[6] = {{qCVec3(1, 0, 0), 1.0f},  {qCVec3(-1, 0, 0), 1.0f}, {qCVec3(0, 1, 0), 1.0f},
                                    {qCVec3(0, -1, 0), 1.0f}, {qCVec3(0, 0, 1), 1.0f},  {qCVec3(0, 0, -1), 0.0f}};
        for (unsigned int u = 0; u < 6; ++u)
            m_oPlanes.m_aPlanes[u] = aPlanes[u];
        m_oPlanes.m_uCount = 6;
    }
    // The passes, then the debug drawing through the debug pass's renderer.
    void Render(qCRenderPipeline&, qCGfxView const& a_roView) override
    {
        qIRenderModule& r = *qIRenderModule::Get();
        r.PrepareRender(*this, a_roView);
        r.Clear(qCColor(0.5f, 0.5f, 0.5f, 1.0f), true, true, false);
        // The passes and the debug draws below share this projection and view. Both must follow
        // the clear, which would wipe whatever was drawn before it.
        r.SetProjection(m_oProjection);
        r.SetModelView(m_oView);
        for (unsigned int u = 0; u < GetPassCount(); ++u)
            GetPass(u)->_Render();
        if (qCImRenderer* const pRenderer = m_pDebug ? m_pDebug->GetRenderer() : nullptr)
        {
            // The planes have to be in place before the draws, since without them nothing is
            // culled. Both pointers lead to members of the layer and its pass, so the renderer may
            // use them no longer than those live.
            pRenderer->m_pCullPlanes = &m_oPlanes;
            pRenderer->m_pRenderContext = &m_pDebug->m_oContext;
            for (qCMatrix4 const& m : m_aoWorlds)
                pRenderer->DrawMeshBuffer(m_pQuad, m, m_oOptions);
        }
        r.EndRender(*this, a_roView);
    }

    // Set by the test from the pass it adds; while it is null, Render runs the passes and skips
    // the debug draws.
    qCImRenderPassOpaque* m_pDebug = nullptr;
    qCPlaneSet m_oPlanes;
    qCTResourcePtr<qCMeshBuffer> m_pQuad;
    // One draw of the same quad for each matrix: the first in view, the second to be culled.
    qCMatrix4 m_aoWorlds[2];
    qCImDrawOpt m_oOptions;
};
} // namespace

class qCGlImSceneTest : public qCGlslModuleTest
{
protected:
    void SetUp() override
    {
        qCGlslModuleTest::SetUp();
        // TearDown runs after this early return as well, so it checks the module and the shader
        // before it undoes anything.
        if (!HasContext())
            return;
        Module().LoadModuleResources();
        qCTestFolder::Write(m_oFolder / "@shaders/ImFlat.gl.vx", c_szGlTestPositionVertex);
        qCTestFolder::Write(m_oFolder / "@shaders/ImFlat.gl.px", c_szColorFragment);
        m_pShader = qCShader::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCShader>::MetaClass()), qCRscRequest::Default);
        ASSERT_NE(m_pShader.Get(), nullptr);
        m_oEntry.m_oName.SetName("ImFlat.px.ot"_qs);
        // The shader borrows the fixture's entry, whose name matches the two source files written
        // above. TearDown takes the pointer back before the entry dies.
        m_pShader->m_pArchiveEntry = &m_oEntry;
        // The material sets no colour of its own: the renderer's "u_color" is what shows.
        m_oMaterial.m_pShader = m_pShader;
        // Without face culling the quad shows whatever its winding, so a missing quad cannot be
        // blamed on that.
        m_oMaterial.SetFaceCulling(qCMaterial::NoCulling);
        qGlTestQuad(m_oQuad);
        // DrawMeshBuffer culls by this box, so it must fit the vertices before the first draw.
        m_oQuad.RecomputeBBox();
        m_oQuad.InvalidateAllLockFlags();
        ASSERT_TRUE(m_pModule->InstallMeshBuffer(m_oQuad));
        g_oGl.Viewport(0, 0, c_iImSceneWidth, c_iImSceneHeight);
        m_oStates.Init();
        // The draw options act on the current state cache and do nothing without one, so the
        // fixture's own is made current after its Init.
        g_pCurrentGlStates = &m_oStates;
    }
    void TearDown() override
    {
        if (g_pCurrentGlStates == &m_oStates)
            g_pCurrentGlStates = nullptr;
        if (m_pModule)
        {
            if (m_pShader.Get())
            {
                // The material lets go first, then the variants and the borrowed entry, and the
                // last reference at the end. The libraries are flushed after that, while the
                // module that serves them is still up.
                m_oMaterial.m_pShader._Set(nullptr);
                m_pShader->ClearAllVariants();
                m_pShader->m_pArchiveEntry = nullptr;
                m_pShader._Set(nullptr);
            }
            g_oShaderLibrary.FlushPendingResources();
            g_oShaderVariantLibrary.FlushPendingResources();
            m_pModule->UninstallMeshBuffer(m_oQuad);
            m_pModule->FreeModuleResources();
        }
        qCGlslModuleTest::TearDown();
    }

    qCGlStates m_oStates;
    qCArchiveEntry m_oEntry;
    qCTResourcePtr<qCShader> m_pShader;
    qCMaterial m_oMaterial;
    qCMeshBuffer m_oQuad;
};

TEST_F(qCGlImSceneTest, TheDebugPassDrawsAMeshBufferInTheOptionColourAndCullsWhatIsOutOfView)
{
    qCRenderPipeline oPipeline;
    qCImSceneLayer* const pLayer = new qCImSceneLayer;
    pLayer->m_pDebug = pLayer->AddDefaultImRenderOpaquePass();
    // The checks below concern the GL renderer, so the test stops here if the pass was given
    // another kind.
    ASSERT_NE(dynamic_cast<qCGlImRenderer*>(pLayer->m_pDebug->GetRenderer()), nullptr);
    pLayer->SetEnabled(true);
    pLayer->SetContexts();
    oPipeline.AddLayer(*pLayer);
    oPipeline._ComputeLayersOrdering();
    // An off-centre quad (x -0.8 to 0.2, y -0.2 to 0.7) in view, a second one behind the camera.
    pLayer->m_pQuad._Set(&m_oQuad);
    // The unit quad is scaled and then moved: x runs from 0 - 0.8 to 1 - 0.8 = 0.2, and y from
    // -0.2 to 0.9 - 0.2 = 0.7. At z 0.5 it lies midway in the depth range.
    pLayer->m_aoWorlds[0] = qCMatrix4::Identity;
    pLayer->m_aoWorlds[0].SetRow(0, qCVec3(1.0f, 0.0f, 0.0f));
    pLayer->m_aoWorlds[0].SetRow(1, qCVec3(0.0f, 0.9f, 0.0f));
    pLayer->m_aoWorlds[0].SetRow(3, qCVec3(-0.8f, -0.2f, 0.5f));
    pLayer->m_aoWorlds[1] = qCMatrix4::Identity;
    pLayer->m_aoWorlds[1].SetRow(3, qCVec3(-0.5f, -0.5f, -20.0f));
    pLayer->m_oOptions.m_pMaterial = &m_oMaterial;
    pLayer->m_oOptions.m_cColor = qCColor(1.0f, 0.0f, 0.0f, 1.0f);
    // The counters are global and may hold earlier draws, so they start from zero here.
    g_uImrCount = g_uImrCullCount = 0;
    qCGfxView oView;
    oView.SetSize(qCUInt2(c_iImSceneWidth, c_iImSceneHeight));
    {
        qCGlCallRecorder oRecorder;
        oPipeline.Render(oView);
        // Summed over three entry points, so the test accepts any one of them, but one draw in
        // total: the culled quad must not reach GL.
        EXPECT_EQ(oRecorder.Count("glDrawElements") + oRecorder.Count("glDrawArrays")
                      + oRecorder.Count("glDrawElementsBaseVertex"),
                  1u)
            << oRecorder.Joined();
    }
    // A culled primitive is counted in both: two quads offered, one of them rejected.
    EXPECT_EQ(g_uImrCount, 2u);
    EXPECT_EQ(g_uImrCullCount, 1u);
    g_oGl.ReadBuffer(GL_BACK);
    qSTestImage const oFrame = qReadFramebuffer(c_iImSceneWidth, c_iImSceneHeight);
    struct
    {
        char const* m_szRegion;
        float m_fX, m_fY;
        bool m_bRed;
    } const aProbes[] = {
        {"quad centre", -0.3f, 0.25f, true},     {"quad, bottom left", -0.75f, -0.15f, true},
        {"quad, top right", 0.15f, 0.65f, true}, {"right of the quad", 0.5f, 0.25f, false},
        {"below the quad", -0.3f, -0.5f, false}, {"above the quad", -0.3f, 0.85f, false},
        {"where the culled quad would be", 0.3f, -0.4f, false},
    };
    for (auto const& p : aProbes)
    {
        // Maps -1..1 to pixels with row 0 at the top, hence the flipped y. The probe at (0.5,
        // 0.25) gives x = 1.5 * 0.5 * 160 = 120 and y = 0.75 * 0.5 * 90 = 33.75, cut to 33.
        int const iX = int((p.m_fX + 1.0f) * 0.5f * c_iImSceneWidth);
        int const iY = int((1.0f - p.m_fY) * 0.5f * c_iImSceneHeight);
        uint8_t const* const pPixel = oFrame.At(iX, iY);
        // Red is 255, 0, 0 and the clear 127.5 in each channel; the tolerance of 3 absorbs the
        // rounding to whole bytes.
        float const afWant[3] = {p.m_bRed ? 1.0f : 0.5f, p.m_bRed ? 0.0f : 0.5f, p.m_bRed ? 0.0f : 0.5f};
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pPixel[c], afWant[c] * 255.0f, 3.0f) << p.m_szRegion << " channel " << c;
    }
    EXPECT_TRUE(qMatchesReferencePng(oFrame, std::string(Q_TEST_SOURCE_DIR) + "/testdata/SceneDebugDraw.png", "SceneDebugDraw"));
    // The quad belongs to the fixture, so the layer's pointer is emptied before TearDown
    // uninstalls the buffer.
    pLayer->m_pQuad._Set(nullptr);
}
