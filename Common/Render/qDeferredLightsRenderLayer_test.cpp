// Deferred omni lights on a recording module: which lights are drawn, with
// which colour, in which camera, and the frame's calls.
#include "Common/Render/qDeferredLightsRenderLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "Common/Basis/qCamera.h"
#include "Common/Kernel/qTime.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderPipeline_testutil.h"
#include "Common/Render/qSceneGraph.h"

namespace
{
// Logs the clear, the states and each draw's world scale and translation.
class qCDeferredRecordingModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    void PrepareRender(qIRenderLayer&, qCGfxView const&) override { m_roLog.Add("PrepareRender"); }
    void EndRender(qIRenderLayer&, qCGfxView const&) override { m_roLog.Add("EndRender"); }
    void Clear(qCColor const& a_c, bool a_bColor, bool a_bDepth, bool a_bStencil) override
    {
        // A colour clear to black is logged as "Clear(black,c)"; depth and stencil would add ",d"
        // and ",s". Alpha is not part of the entry.
        m_roLog.Add(std::string("Clear(") + (a_c.m_fR == 0.0f && a_c.m_fG == 0.0f && a_c.m_fB == 0.0f ? "black" : "?") +
                    (a_bColor ? ",c" : "") + (a_bDepth ? ",d" : "") + (a_bStencil ? ",s" : "") + ")");
    }
    void ApplyRenderStates(qCRenderStates const& a_ro) override
    {
        // The layer's states read "States(0,-,2)": depth test 0, "-" for no depth write, blend
        // mode 2.
        m_roLog.Add("States(" + std::to_string(a_ro.m_uDepthTest) + (a_ro.m_bDepthWrite ? ",w" : ",-") + "," +
                    std::to_string(a_ro.m_uBlendMode) + ")");
    }
    void DrawPrimitive(qCDrawPrimitiveEx const& a_ro, qCRenderContext* a_pContext, qCRenderEffect*) override
    {
        // Scale and translation are copied during the call because the matrix is a local of Render
        // that is overwritten for the next light.
        m_fLastScale = a_ro.m_pWorldMatrix->m_af[0][0];
        m_vLastTranslation = a_ro.m_pWorldMatrix->GetTranslation();
        m_pLastContext = a_pContext;
        m_roLog.Add("Draw");
    }
    float m_fLastScale = 0.0f;
    qCVec3 m_vLastTranslation;
    qCRenderContext const* m_pLastContext = nullptr;
};

class qCDeferredLightsTest : public ::testing::Test
{
protected:
    // The camera sits at the origin and looks along -Z, so lights with negative z are in front of
    // it.
    qCDeferredLightsTest()
    {
        m_oView.SetSize(qCUInt2(320, 180));
        m_oCamera.SetPos(qCVec3(0.0f, 0.0f, 0.0f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.0f, -1.0f), true);
        m_pLayer = std::make_unique<qCDeferredLightsRenderLayer>();
        // The recording shader takes the place of the one the layer's constructor named, and must
        // be set before the first frame.
        m_pLayer->m_pMaterial->m_pShader = m_oShader.m_pShader;
    }
    ~qCDeferredLightsTest() override
    {
        // The layer goes first, while the log, the module and the shader are still alive; the
        // shader's variants are cleared after it.
        m_pLayer.reset();
        if (m_oShader.m_pShader.Get())
            m_oShader.m_pShader->ClearAllVariants();
    }
    // StepRun follows the attachment because Render reads the graph's render cache and the light's
    // world transform, not the local translation set here.
    qC3dOmniLight& _Light(qCVec3 const& a_vPos, float a_fReach = 2.0f)
    {
        qC3dOmniLight* const p = new qC3dOmniLight;
        p->SetTranslation(a_vPos);
        p->m_bDeferred = true;
        p->m_fDistMax = a_fReach;
        m_oGraph.GrabRootNode().AttachChild(*p);
        m_oGraph.StepRun(qSTime());
        return *p;
    }
    // The trailing space is part of the search text, so longer names starting with "Draw" are not
    // counted. Searching from i + 1 keeps the same entry from being found twice.
    unsigned int _Draws() const
    {
        unsigned int u = 0;
        for (size_t i = m_oLog.m_s.find("Draw "); i != std::string::npos; i = m_oLog.m_s.find("Draw ", i + 1))
            ++u;
        return u;
    }
    void _Render()
    {
        // Clearing first makes the log, and so the draw count, cover a single frame.
        m_oLog.m_s.clear();
        m_pLayer->Render(m_oPipeline, m_oView);
    }

    // The log is declared before the module, which keeps a reference to it: it is built first and
    // destroyed last.
    qSRenderCallLog m_oLog;
    qCDeferredRecordingModule m_oModule{m_oLog};
    qSRecordingShader m_oShader;
    qCRenderPipeline m_oPipeline;
    qCGfxView m_oView;
    qCCamera m_oCamera;
    qCSceneGraph m_oGraph;
    std::unique_ptr<qCDeferredLightsRenderLayer> m_pLayer;
};
} // namespace

// The frames run with neither pointer, with the graph alone and with both, so a missing camera is
// shown to stop the frame even when a graph is set.
TEST_F(qCDeferredLightsTest, NoGraphOrCameraOnlyClearsAnEmptyListClearsToBlack)
{
    _Render();
    EXPECT_EQ(m_oLog.m_s, "SetRenderTarget(null) PrepareRender Clear(black,c) EndRender ");
    m_pLayer->m_pSceneGraph = &m_oGraph;
    _Render();
    EXPECT_EQ(m_oLog.m_s, "SetRenderTarget(null) PrepareRender Clear(black,c) EndRender ") << "still no camera";
    m_pLayer->m_pCamera = &m_oCamera;
    _Render();
    // Only the start of the log is compared, as the calls between the states and EndRender are not
    // the subject here.
    EXPECT_EQ(m_oLog.m_s.find("SetRenderTarget(null) PrepareRender Clear(black,c) States(0,-,2) "), 0u) << m_oLog.m_s;
    EXPECT_EQ(_Draws(), 0u);
    // "EndRender " with its trailing space has 10 characters.
    EXPECT_EQ(m_oLog.m_s.substr(m_oLog.m_s.size() - 10), "EndRender ");
}

// The table calls ComputeLightColor directly, with distances that need not match the light's real
// position. The frames after it check that Render obeys the same result and passes the colour on.
TEST_F(qCDeferredLightsTest, LightsAreSkippedForFlagsReachIntensitiesAndDistanceAndFadeWithDistance)
{
    qC3dOmniLight& r = _Light(qCVec3(0.0f, 0.0f, -10.0f));
    r.m_cColor = qCColor(1.0f, 0.5f, 0.25f, 0.8f);
    struct
    {
        char const* m_szCase;
        bool m_bDeferred, m_bVisible;
        float m_fReach, m_fAmbient, m_fDiffuse, m_fMax, m_fFade, m_fDistance;
        bool m_bDrawn;
        // The factor expected on red, green and blue. For distance 90 between 80 and 100 it is
        // 0.5, so green 0.5 becomes 0.25. At 100 it is 0 although the light still counts as drawn.
        float m_fRgbScale;
    } const aCases[] = {
        {"drawn", true, true, 2.0f, 0.0f, 1.0f, 0.0f, 0.0f, 10.0f, true, 1.0f},
        {"not deferred", false, true, 2.0f, 0.0f, 1.0f, 0.0f, 0.0f, 10.0f, false, 0.0f},
        {"hidden", true, false, 2.0f, 0.0f, 1.0f, 0.0f, 0.0f, 10.0f, false, 0.0f},
        {"no reach", true, true, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 10.0f, false, 0.0f},
        {"both intensities 0", true, true, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 10.0f, false, 0.0f},
        {"ambient only", true, true, 2.0f, 0.5f, 0.0f, 0.0f, 0.0f, 10.0f, true, 1.0f},
        {"90 of 80..100: half", true, true, 2.0f, 0.0f, 1.0f, 100.0f, 80.0f, 90.0f, true, 0.5f},
        {"at 100: black", true, true, 2.0f, 0.0f, 1.0f, 100.0f, 80.0f, 100.0f, true, 0.0f},
        {"at 101: skipped", true, true, 2.0f, 0.0f, 1.0f, 100.0f, 80.0f, 101.0f, false, 0.0f},
        {"max 0: full at any distance", true, true, 2.0f, 0.0f, 1.0f, 0.0f, 80.0f, 5000.0f, true, 1.0f},
    };
    for (auto const& c : aCases)
    {
        // Each row sets every value the function reads except the colour, so no row depends on the
        // one before it.
        r.m_bDeferred = c.m_bDeferred;
        r.SetVisible(c.m_bVisible);
        r.m_fDistMax = c.m_fReach;
        r.m_fAmbientIntensity = c.m_fAmbient;
        r.m_fDiffuseIntensity = c.m_fDiffuse;
        m_pLayer->m_fMaxDist = c.m_fMax;
        m_pLayer->m_fFadeStartDist = c.m_fFade;
        qCColor cOut;
        ASSERT_EQ(m_pLayer->ComputeLightColor(r, c.m_fDistance, cOut), c.m_bDrawn) << c.m_szCase;
        // A refused light may leave cOut unset or unfaded, so the colour is not compared.
        if (!c.m_bDrawn)
            continue;
        EXPECT_FLOAT_EQ(cOut.m_fR, 1.0f * c.m_fRgbScale) << c.m_szCase;
        EXPECT_FLOAT_EQ(cOut.m_fG, 0.5f * c.m_fRgbScale) << c.m_szCase;
        EXPECT_FLOAT_EQ(cOut.m_fB, 0.25f * c.m_fRgbScale) << c.m_szCase;
        EXPECT_FLOAT_EQ(cOut.m_fA, 0.8f) << c.m_szCase << ": alpha kept";
    }
    // Through a frame: the hidden light is not drawn, the visible one is, with its colour.
    m_pLayer->m_fMaxDist = 0.0f;
    // The deferred flag and the ambient intensity are not set again: they keep the values of the
    // last table row, which must therefore have the light deferred.
    r.m_fDiffuseIntensity = 1.0f;
    r.m_fDistMax = 2.0f;
    m_pLayer->m_pSceneGraph = &m_oGraph;
    m_pLayer->m_pCamera = &m_oCamera;
    r.SetVisible(false);
    _Render();
    EXPECT_EQ(_Draws(), 0u);
    r.SetVisible(true);
    _Render();
    EXPECT_EQ(_Draws(), 1u) << m_oLog.m_s;
    // The y component is green, 0.5 and unfaded because the maximum distance is 0. The x of the
    // radius parameter is 1 / 2 for a reach of 2.
    EXPECT_FLOAT_EQ(m_pLayer->m_pLightColParam->GetValue().m_fY, 0.5f);
    EXPECT_FLOAT_EQ(m_pLayer->m_pLightRadParam->GetValue().m_fX, 0.5f);
    // At depth 10 with reach 2 the sphere begins 8 units ahead, clear of the near plane, so it is
    // placed in the world at its real size.
    EXPECT_FLOAT_EQ(m_oModule.m_fLastScale, 2.0f) << "drawn at its reach, in the scene camera";
    EXPECT_FLOAT_EQ(m_oModule.m_vLastTranslation.m_fZ, -10.0f);
    // Behind the camera: outside the frustum.
    r.SetTranslation(qCVec3(0.0f, 0.0f, 30.0f));
    // Without this step the light would keep its old world transform. At z = 30 with reach 2 it
    // spans 28 to 32, wholly behind the camera.
    m_oGraph.StepRun(qSTime());
    _Render();
    EXPECT_EQ(_Draws(), 0u);
}

// The light is about 1.12 from the eye with a reach of 3, so the camera is inside the sphere and
// the near-plane branch is taken.
TEST_F(qCDeferredLightsTest, ASphereAroundTheCameraIsDrawnOnTheScreenCameraAtItsProjectedSize)
{
    qC3dOmniLight& r = _Light(qCVec3(0.5f, 0.0f, -1.0f), 3.0f);
    m_pLayer->m_pSceneGraph = &m_oGraph;
    m_pLayer->m_pCamera = &m_oCamera;
    _Render();
    ASSERT_EQ(_Draws(), 1u) << m_oLog.m_s;
    qCMatrix4 oViewProj;
    m_oCamera.ComputeViewProjectionMatrix(m_oView.GetSize(), oViewProj, false, false);
    qCVec3 c0 = oViewProj.TransformPointH(r.GetWorldTransform().GetTranslation());
    c0.m_fZ = 0.0f;
    // Repeats Render's own projection, where 6 is twice the reach of 3.
    qCVec3 const c1 = oViewProj.TransformPointH(r.GetWorldTransform().GetTranslation() + m_oCamera.GetLeftDir() * 6.0f);
    qCVec3 const d = c0 - c1;
    EXPECT_NEAR(m_oModule.m_fLastScale, std::sqrt(d.m_fX * d.m_fX + d.m_fY * d.m_fY + d.m_fZ * d.m_fZ), 1e-5f);
    EXPECT_NEAR(m_oModule.m_vLastTranslation.m_fX, c0.m_fX, 1e-6f);
    // Render writes this z as a constant 0, so it is compared exactly, while the projected values
    // get a tolerance.
    EXPECT_EQ(m_oModule.m_vLastTranslation.m_fZ, 0.0f);
    ASSERT_NE(m_oModule.m_pLastContext, nullptr);
    EXPECT_TRUE(m_oModule.m_pLastContext->m_oProjection.m_af[3][3] == 1.0f) << "orthographic screen camera";
}

// With the centre at depth 0 and a reach of 3 the near-plane branch is chosen, and its test on w
// then drops the light.
TEST_F(qCDeferredLightsTest, ALightInTheCameraPlaneHasNoProjectedCentreAndIsSkipped)
{
    _Light(qCVec3(2.0f, 0.0f, 0.0f), 3.0f);  // beside the eye: clip w is 0
    m_pLayer->m_pSceneGraph = &m_oGraph;
    m_pLayer->m_pCamera = &m_oCamera;
    _Render();
    EXPECT_EQ(_Draws(), 0u) << m_oLog.m_s;
    // Dropping a light moves on to the next one; the frame itself still ends normally.
    EXPECT_NE(m_oLog.m_s.find("EndRender"), std::string::npos);
    // The first light stays in the graph, so a count of 1 also shows that it is still skipped.
    _Light(qCVec3(2.0f, 0.0f, -0.5f), 3.0f);   // slightly in front: drawn on the screen camera
    _Render();
    EXPECT_EQ(_Draws(), 1u) << m_oLog.m_s;
}
