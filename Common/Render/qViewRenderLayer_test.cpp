// The view layer's frame on a recording module: light harvest, shadow
// requests, routing through its parser, transfers, clears and reclaims.
#include "Common/Render/qViewRenderLayer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Common/Basis/qCamera.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Math/qBox3.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qSceneGraph.h"

namespace
{
// Drives whole frames of the view layer against a module that writes its calls to a text log and a
// merger that hands over chosen primitives. The fixture builds one camera, graph, pipeline and
// layer, and each test adds lights, primitives or further layers and then calls Update, Render and
// PostRender by hand. Results are read from the light counts, the pass batches, the lent shadow
// maps and the log. The last test stands outside the fixture, because it needs a process without a
// render module. The counter here is raised by the assertion handler below and must be reset
// before use.
unsigned int s_uViewLayerWarnings = 0;
bool qViewLayerTestWarning(qCAssertParam const& a_roParam)
{
    // Adds 1 for a warning and 0 for other kinds, so a different failure does not pass for the
    // expected refusal.
    s_uViewLayerWarnings += a_roParam.m_eType == qAssertion::eWarning;
    return true;
}

// Adds the view's own calls to the log, so a test can compare the order of a whole frame as one
// string. The matrix setters still call the base, which keeps its own handling of them.
class qCViewRecordingModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    void Clear(qCColor const& a_c, bool a_bColor, bool a_bDepth, bool a_bStencil) override
    {
        char sz[96];
        // Writes the four colour parts, then a letter for each buffer cleared: an opaque black
        // clear of colour and depth reads "Clear(0 0 0 1,cd)".
        std::snprintf(sz, sizeof(sz), "Clear(%g %g %g %g,%s%s%s)", a_c.m_fR, a_c.m_fG, a_c.m_fB, a_c.m_fA,
                      a_bColor ? "c" : "", a_bDepth ? "d" : "", a_bStencil ? "s" : "");
        m_roLog.Add(sz);
    }
    void PrepareRender(qIRenderLayer& a_ro, qCGfxView const&) override
    {
        m_roLog.Add(std::string("PrepareRender(") + a_ro.GetName().m_sz + ")");
    }
    void EndRender(qIRenderLayer& a_ro, qCGfxView const&) override
    {
        m_roLog.Add(std::string("EndRender(") + a_ro.GetName().m_sz + ")");
    }
    void SetProjection(qCMatrix4 const& a_m) override
    {
        m_roLog.Add("SetProjection");
        qCRecordingRenderModule::SetProjection(a_m);
    }
    void SetModelView(qCMatrix4 const& a_m) override
    {
        m_roLog.Add("SetModelView");
        qCRecordingRenderModule::SetModelView(a_m);
    }
    bool DecompressDepth(qCTexture&) override
    {
        m_roLog.Add("DecompressDepth");
        return true;
    }
};

// Stands in for the scene's objects: its walk hands over the primitives it
// holds, and it notes what a watched pass carried when the walk began.
class qCViewTestMerger : public qIParticlesMerger
{
public:
    void ClearParticles() override
    {
        // The layer clears the merger just before each walk, so this counts walks. A transferred
        // layer stops before that point and adds nothing.
        ++m_uWalks;
        // Copies the view matrix at this moment; looking after the update could not tell whether
        // the setup came before the walk or after it.
        if (m_pWatched)
            m_vSeenViews.push_back(m_pWatched->m_oContext.m_oView);
    }
    void InsertPrimitives(qIDrawPrimitiveHandler& a_roHandler) override
    {
        // Answers are kept in the order of m_vPrimitives and pile up over several updates, so a
        // test clears them before reading a later walk.
        for (qCDrawPrimitive const& r : m_vPrimitives)
            m_vTaken.push_back(a_roHandler.InsertPrimitive(r));
    }
    std::vector<qCDrawPrimitive> m_vPrimitives;
    std::vector<bool> m_vTaken;
    unsigned int m_uWalks = 0;
    qCRenderPass* m_pWatched = nullptr;
    std::vector<qCMatrix4> m_vSeenViews;
};

class qCViewLayerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // The camera stands at z = 10 and looks down towards the origin. With near 1 and far 100,
        // it sees depths from z = 9 to z = -90, and the positions in the tests are chosen against
        // that range.
        m_oView.SetSize(qCUInt2(160, 90));
        m_oCamera.SetPos(qCVec3(0.0f, 0.0f, 10.0f));
        m_oCamera.SetLookAt(qCVec3(0.0f, 0.0f, 0.0f), true);
        m_oCamera.SetNear(1.0f);
        m_oCamera.SetFar(100.0f);
        m_pLayer = _NewLayer("scene");
        m_oGraph.SetParticlesMerger(&m_oMerger);
        m_oOpaque.m_pShader = m_oShader.m_pShader;
        m_oOpaque.m_uAlphaMode = qCMaterial::AlphaMode::Opaque;
        m_oBlend.m_pShader = m_oShader.m_pShader;
        m_oBlend.m_uAlphaMode = qCMaterial::AlphaMode::Blend;
    }
    void TearDown() override
    {
        // The merger is declared after the graph and so is destroyed before it; the graph must not
        // be left pointing at it.
        m_oGraph.SetParticlesMerger(nullptr);
        // The settings are global. A failed ASSERT leaves a test early, so the switch is restored
        // here and not only at the end of the test that changed it.
        qCRenderSettings::Grab().m_bShadows = true;
    }
    qCViewRenderLayer* _NewLayer(char const* a_szName)
    {
        qCViewRenderLayer* const p = new qCViewRenderLayer;
        p->SetName(qCTStr<char>(a_szName));
        // The order fixes the indices the tests use: GetPass(0) is opaque, GetPass(1) transparent,
        // GetPass(2) additive.
        p->AddDefaultOpaquePass();
        p->AddDefaultTransparentPass();
        p->AddDefaultAdditivePass();
        p->SetEnabled(true);
        p->SetCamera(&m_oCamera);
        p->SetSceneGraph(&m_oGraph);
        // Joining the pipeline also gives the layer the pipeline's shadow cache, so lights can get
        // maps without further setup.
        m_oPipeline.AddLayer(*p);
        return p;
    }
    // Hangs a new light under the root node and returns it for further changes. Tests remove it
    // with DestroyAllChildren.
    template <class L>
    L& _Light(qCVec3 const& a_vPos)
    {
        L* const p = new L;
        p->SetTranslation(a_vPos);
        m_oGraph.GrabRootNode().AttachChild(*p);
        // The harvest reads world transforms, so they must be brought up to date after the move
        // and before the next Update.
        m_oGraph.ForceUpdateAllNodes();
        return *p;
    }
    qCDrawPrimitive _Primitive(qCMaterial& a_roMaterial, qCVec3 const& a_vCentre, bool a_bCasts = false)
    {
        // A primitive only points to its box, so the boxes live in the fixture. The ninth call
        // would use index 8 % 8 = 0 again and overwrite the first box.
        qCBox3& rBox = m_aoBoxes[m_uBoxes++ % 8];
        // Gives a cube 0.2 wide around the centre, small enough to lie clearly inside or outside a
        // frustum or cone.
        rBox = qCBox3(a_vCentre - qCVec3(0.1f), a_vCentre + qCVec3(0.1f));
        qCDrawPrimitive o;
        o.m_pMaterial = &a_roMaterial;
        o.m_pWorldBox = &rBox;
        o.m_bCastShadows = a_bCasts;
        return o;
    }
    // Adds up the lengths of the batches, since an emptied pass keeps its batches with length 0.
    // The cast is valid only for passes derived from qCMaterialRenderPass.
    static unsigned int _Count(qCRenderPass const* a_pPass)
    {
        qCMaterialRenderPass const& r = static_cast<qCMaterialRenderPass const&>(*a_pPass);
        unsigned int u = 0;
        for (unsigned int i = 0; i < r.m_vBatches.GetLength(); ++i)
            u += r.m_vBatches[i].m_Value->GetLength();
        return u;
    }

    qSRenderCallLog m_oLog;
    // Holds a reference to the log, so the log must be declared first. Being declared before the
    // graph and pipeline, the module also outlives them.
    qCViewRecordingModule m_oModule{m_oLog};
    qSRecordingShader m_oShader;
    qCMaterial m_oOpaque, m_oBlend;
    qCSceneGraph m_oGraph;
    qCViewTestMerger m_oMerger;
    qCRenderPipeline m_oPipeline;
    qCCamera m_oCamera;
    qCGfxView m_oView;
    qCViewRenderLayer* m_pLayer = nullptr;
    qCBox3 m_aoBoxes[8];
    unsigned int m_uBoxes = 0;
};
} // namespace

// Each row adds one light and states which counter must rise. The functions capture nothing, so
// they fit a plain function pointer, and they get the fixture as an argument.
TEST_F(qCViewLayerTest, HarvestKeepsTheLightsThatReachTheViewAndCountsTheRest)
{
    struct
    {
        char const* m_szCase;
        void (*m_pfSet)(qCViewLayerTest&);
        unsigned int m_uOmni, m_uSpot, m_uDirectional, m_uRejected;
    } const aCases[] = {
        {"omni in view", [](qCViewLayerTest& t) { t._Light<qC3dOmniLight>(qCVec3()); }, 1, 0, 0, 0},
        {"another layer's name",
         [](qCViewLayerTest& t) { t._Light<qC3dOmniLight>(qCVec3()).m_sRenderLayerName = "Other"_qs; }, 0, 0, 0, 1},
        {"this layer's name",
         [](qCViewLayerTest& t) { t._Light<qC3dOmniLight>(qCVec3()).m_sRenderLayerName = "scene"_qs; }, 1, 0, 0, 0},
        {"hidden", [](qCViewLayerTest& t) { t._Light<qC3dSpotLight>(qCVec3()).SetVisible(false); }, 0, 0, 0, 1},
        {"deferred", [](qCViewLayerTest& t) { t._Light<qC3dOmniLight>(qCVec3()).m_bDeferred = true; }, 0, 0, 0, 1},
        {"no reach", [](qCViewLayerTest& t) { t._Light<qC3dOmniLight>(qCVec3()).m_fDistMax = 0.0f; }, 0, 0, 0, 1},
        {"omni outside the frustum", [](qCViewLayerTest& t) { t._Light<qC3dOmniLight>(qCVec3(0, 0, 500)); }, 0, 0, 0, 1},
        {"spot behind the camera facing away",
         [](qCViewLayerTest& t) { t._Light<qC3dSpotLight>(qCVec3(0, 0, 25)).m_fAngleMax = 0.3f; }, 0, 0, 0, 1},
        {"spot in view", [](qCViewLayerTest& t) { t._Light<qC3dSpotLight>(qCVec3()); }, 0, 1, 0, 0},
        {"spot wider than a half turn behind the camera",
         [](qCViewLayerTest& t) { t._Light<qC3dSpotLight>(qCVec3(0, 0, 25)).m_fAngleMax = 3.0f; }, 0, 1, 0, 0},
        {"directional without intensity",
         [](qCViewLayerTest& t) {
             // Placed at z = 900, far out of view, like the lit light of the next row; only the
             // missing intensity may refuse it.
             qC3dDirectionalLight& r = t._Light<qC3dDirectionalLight>(qCVec3(0, 0, 900));
             r.m_fDiffuseIntensity = 0.0f;
         },
         0, 0, 0, 1},
        {"directional far away", [](qCViewLayerTest& t) { t._Light<qC3dDirectionalLight>(qCVec3(0, 0, 900)); }, 0, 0, 1, 0},
        {"dark spot in shadow-only mode",
         [](qCViewLayerTest& t) {
             // Without diffuse light this spot is refused in normal mode, as the next row shows.
             // Shadow mode 1 alone keeps it.
             qC3dSpotLight& r = t._Light<qC3dSpotLight>(qCVec3());
             r.m_fDiffuseIntensity = 0.0f;
             r.m_iSpotShadowMode = 1;
         },
         0, 1, 0, 0},
        {"dark spot in normal mode",
         [](qCViewLayerTest& t) { t._Light<qC3dSpotLight>(qCVec3()).m_fDiffuseIntensity = 0.0f; }, 0, 0, 0, 1},
        {"ambient only", [](qCViewLayerTest& t) {
             // Either intensity is enough: diffuse 0 with ambient 0.2 still counts as lit.
             qC3dOmniLight& r = t._Light<qC3dOmniLight>(qCVec3());
             r.m_fDiffuseIntensity = 0.0f;
             r.m_fAmbientIntensity = 0.2f;
         },
         1, 0, 0, 0},
    };
    // The rows share one layer, so they also show that each update starts from empty counts.
    for (auto const& c : aCases)
    {
        c.m_pfSet(*this);
        m_pLayer->Update(m_oPipeline, m_oView);
        qCRenderLightConfig const& r = m_pLayer->GetLightConfig();
        EXPECT_EQ(r.m_uOmniCount, c.m_uOmni) << c.m_szCase;
        EXPECT_EQ(r.m_uSpotCount, c.m_uSpot) << c.m_szCase;
        EXPECT_EQ(r.m_uDirectionalCount, c.m_uDirectional) << c.m_szCase;
        EXPECT_EQ(r.m_uRejectedCount, c.m_uRejected) << c.m_szCase;
        if (std::string(c.m_szCase) == "dark spot in shadow-only mode")
        {
            // The render light must carry the shadow-only type as well, or it would be shaded as
            // an ordinary spot.
            EXPECT_EQ(r.m_pSpotLights[0].m_uType, unsigned(qCRenderLight::SpotShadowOnly));
        }
        // Leaves the graph empty, so that the next row again has a single light.
        m_oGraph.GrabRootNode().DestroyAllChildren();
    }
}

// All 129 lights stand in view, so the capacity of 128 is the only limit met. The last gets no
// slot and is counted once: 128 kept and 1 rejected make 129.
TEST_F(qCViewLayerTest, The129thOmniIsRefusedAndCounted)
{
    for (unsigned int u = 0; u < 129; ++u)
        _Light<qC3dOmniLight>(qCVec3());
    m_pLayer->Update(m_oPipeline, m_oView);
    EXPECT_EQ(m_pLayer->GetLightConfig().m_uOmniCount, 128u);
    EXPECT_EQ(m_pLayer->GetLightConfig().m_uRejectedCount, 1u);
    m_oGraph.GrabRootNode().DestroyAllChildren();
}

// Starts from a light that gets a shadow and then turns off one condition per row, so each
// condition is shown to be enough to stop the request.
TEST_F(qCViewLayerTest, AShadowIsAskedOnlyForACastingLightWithShadowsOnAndNotPrevented)
{
    struct
    {
        char const* m_szCase;
        bool m_bCasts, m_bSettings, m_bPrevented, m_bShadow;
    } const aCases[] = {
        {"casting", true, true, false, true},
        {"not casting", false, true, false, false},
        {"settings off", true, false, false, false},
        {"prevented", true, true, true, false},
    };
    for (auto const& c : aCases)
    {
        qC3dSpotLight& rSpot = _Light<qC3dSpotLight>(qCVec3());
        rSpot.m_bCastShadows = c.m_bCasts;
        qCRenderSettings::Grab().m_bShadows = c.m_bSettings;
        m_pLayer->SetPreventShadows(c.m_bPrevented);
        // Preventing shadows drops the layer's cache pointer, and allowing them does not restore
        // it. The cache is therefore chosen again for each row that needs one.
        if (!c.m_bPrevented)
            m_pLayer->SetExternalShadowCache(m_oPipeline.GrabShadowLayerCache());
        m_pLayer->Update(m_oPipeline, m_oView);
        // The light must be harvested in every row; otherwise a missing shadow would prove
        // nothing.
        ASSERT_EQ(m_pLayer->GetLightConfig().m_uSpotCount, 1u) << c.m_szCase;
        // Checked on both sides: the flag on the render light and the map listed in the layer's
        // shadow use.
        EXPECT_EQ(m_pLayer->GetLightConfig().m_pSpotLights[0].m_bHasShadow, c.m_bShadow) << c.m_szCase;
        EXPECT_EQ(m_pLayer->m_oShadowUse.m_lLayers.GetLength(), c.m_bShadow ? 1u : 0u) << c.m_szCase;
        m_pLayer->PostRender(m_oPipeline, m_oView);
        // Render was not called, so it is PostRender that gives the map back here.
        EXPECT_TRUE(m_pLayer->m_oShadowUse.m_lLayers.IsEmpty()) << c.m_szCase;
        m_oGraph.GrabRootNode().DestroyAllChildren();
        qCRenderSettings::Grab().m_bShadows = true;
    }
}

TEST_F(qCViewLayerTest, RoutingCastersFirstThenForcedOrAutomaticPassesAfterCulling)
{
    // The spot shines along +z, away from the origin and past the camera. A caster at z = 20 lies
    // in its cone, while the one at z = -20 lies behind it.
    qC3dSpotLight& rSpot = _Light<qC3dSpotLight>(qCVec3(0.0f, 0.0f, 5.0f));
    rSpot.m_bCastShadows = true;
    // Below a quarter turn from the axis, so the light is still tested as a cone.
    rSpot.m_fAngleMax = 1.2f;
    qCSceneGraphParser& rParser = m_pLayer->m_oParser;
    qCMaterial oForced;
    oForced.m_pShader = m_oShader.m_pShader;
    // Layer name, dot, pass name: this asks for the opaque pass of the second layer created below.
    oForced.m_sForceRenderPassName = "other.Opaque"_qs;
    qCViewRenderLayer* const pOther = _NewLayer("other");
    // Without a graph this layer fills nothing itself, so whatever its passes hold came from the
    // first layer's walk.
    pOther->SetSceneGraph(nullptr);

    // A caster behind the camera reaches the shadow map, though culled for the view.
    m_oMerger.m_vPrimitives = {_Primitive(m_oOpaque, qCVec3(0.0f, 0.0f, -20.0f), true),
                               _Primitive(m_oOpaque, qCVec3(0.0f, 0.0f, 20.0f), true),
                               _Primitive(m_oBlend, qCVec3(0.5f, 0.0f, 0.0f)),
                               // At 1.5 x near in front of the camera.
                               _Primitive(m_oOpaque, qCVec3(0.0f, 0.0f, 10.0f - 1.5f)),
                               _Primitive(oForced, qCVec3(0.0f, 0.0f, 0.0f))};
    m_pLayer->Update(m_oPipeline, m_oView);
    ASSERT_EQ(m_pLayer->m_oShadowUse.m_lLayers.GetLength(), 1u);
    qCShadowRenderLayer& rShadow = *m_pLayer->m_oShadowUse.m_lLayers.GetFirst();
    EXPECT_EQ(_Count(&rShadow.m_oPass), 1u) << "the caster in the light's cone";
    // In order: in view, behind the camera, blended and in view, just past the near plane, and
    // forced into a foreign pass.
    EXPECT_EQ(m_oMerger.m_vTaken, (std::vector<bool>{true, false, true, true, false}))
        << "the forced primitive is dropped while the layer extracts for itself";
    // The opaque primitives at z = -20 and z = 8.5; the blended one goes to the next pass.
    EXPECT_EQ(_Count(m_pLayer->GetPass(0)), 2u);
    EXPECT_EQ(_Count(m_pLayer->GetPass(1)), 1u);
    // Empties the passes and returns the map, so the counts of the second update start from zero.
    m_pLayer->PostRender(m_oPipeline, m_oView);

    // Once the other layer's passes are fed by this walk, its forced pass takes it.
    ASSERT_TRUE(pOther->TransferAutoPassExtractionTo(*m_pLayer, true));
    // Appending a pass of another layer has lifted the restriction, which is what lets the forced
    // primitive through below.
    EXPECT_EQ(rParser.m_pRestrictingLayer, nullptr);
    m_oMerger.m_vTaken.clear();
    m_pLayer->Update(m_oPipeline, m_oView);
    EXPECT_EQ(m_oMerger.m_vTaken.back(), true);
    EXPECT_EQ(_Count(pOther->GetPass(0)), 1u) << "only the forced one: appended passes follow the exclusive opaque pass";
    m_pLayer->PostRender(m_oPipeline, m_oView);
    pOther->PostRender(m_oPipeline, m_oView);
    m_oGraph.GrabRootNode().DestroyAllChildren();
}

// Goes through both forms of transfer on the same receiving layer, then tries two transfers that
// would close a circle.
TEST_F(qCViewLayerTest, TransfersShareOneWalkInFrontOrAppendedAndRefuseCycles)
{
    // Front: the other layer's passes are offered first and share the primitive.
    qCViewRenderLayer* const pFront = _NewLayer("front");
    pFront->SetSceneGraph(nullptr);
    ASSERT_TRUE(pFront->TransferAutoPassExtractionTo(*m_pLayer, false));
    // Three passes of the new layer and three of the receiving one. The new ones stand first, in
    // reverse order.
    ASSERT_EQ(m_pLayer->m_oParser.m_vpAutoPasses.GetLength(), 6u);
    EXPECT_EQ(m_pLayer->m_oParser.m_vpAutoPasses[0]->m_pOwner, pFront);
    EXPECT_FALSE(pFront->GetPass(0)->m_bExclusive);
    m_oMerger.m_vPrimitives = {_Primitive(m_oOpaque, qCVec3())};
    m_pLayer->Update(m_oPipeline, m_oView);
    // One primitive ends up in both opaque passes, because the front pass no longer keeps it to
    // itself.
    EXPECT_EQ(_Count(pFront->GetPass(0)), 1u);
    EXPECT_EQ(_Count(m_pLayer->GetPass(0)), 1u);
    m_pLayer->PostRender(m_oPipeline, m_oView);
    pFront->PostRender(m_oPipeline, m_oView);

    // Appended: the fed layer's setup runs inside the feeder's update before
    // its walk, and again in its own update, which walks nothing.
    qCCamera oOtherCamera;
    // A second viewpoint gives a different view matrix, so the fed layer's context cannot be
    // mistaken for the feeder's.
    oOtherCamera.SetPos(qCVec3(5.0f, 0.0f, 0.0f));
    oOtherCamera.SetLookAt(qCVec3(), true);
    qCViewRenderLayer* const pFed = _NewLayer("fed");
    pFed->SetCamera(&oOtherCamera);
    ASSERT_TRUE(pFed->TransferAutoPassExtractionTo(*m_pLayer, true));
    m_oMerger.m_pWatched = pFed->GetPass(0);
    // The earlier update has already walked once; from here one walk is expected for both layers
    // together.
    m_oMerger.m_uWalks = 0;
    m_pLayer->Update(m_oPipeline, m_oView);
    qCMatrix4 mFedView;
    oOtherCamera.ComputeViewMatrix(mFedView);
    ASSERT_EQ(m_oMerger.m_vSeenViews.size(), 1u);
    // Recorded as the feeder's walk began and before the fed layer's own Update, so only the
    // feeder can have run that setup.
    EXPECT_EQ(m_oMerger.m_vSeenViews[0], mFedView);
    // Blanks the context so that the next check can pass only if the fed layer's own Update writes
    // it again.
    pFed->GetPass(0)->m_oContext = qCRenderContext();
    pFed->Update(m_oPipeline, m_oView);
    EXPECT_EQ(pFed->GetPass(0)->m_oContext.m_oView, mFedView);
    // Still one: the fed layer has a graph of its own, yet its Update ends before the walk.
    EXPECT_EQ(m_oMerger.m_uWalks, 1u);

    // A layer cannot extract through itself or through a layer it feeds: refused with a warning.
    qAssertion::tFailurePf const pfPrevious = qAssertion::GetFailureFunction();
    qAssertion::SetFailureFunction(&qViewLayerTestWarning);
    s_uViewLayerWarnings = 0;
    EXPECT_FALSE(m_pLayer->TransferAutoPassExtractionTo(*m_pLayer, true));
    // The receiving layer already runs the setup of pFed; accepting this would make each run the
    // other's without end.
    EXPECT_FALSE(m_pLayer->TransferAutoPassExtractionTo(*pFed, true));
    qAssertion::SetFailureFunction(pfPrevious);
    EXPECT_EQ(s_uViewLayerWarnings, 2u);
    m_pLayer->Update(m_oPipeline, m_oView);   // ends: no setup loop
    m_oMerger.m_pWatched = nullptr;
    for (qCViewRenderLayer* p : {m_pLayer, pFed, pFront})
        p->PostRender(m_oPipeline, m_oView);
}

// The rows cover the order of choice for the colour, then which buffers are cleared. The first row
// has fog enabled too, to show that the layer's own colour wins over it.
TEST_F(qCViewLayerTest, RenderClearsWithTheRightColourDrawsItsPassesAndGivesTheMapsBack)
{
    struct
    {
        char const* m_szCase;
        bool m_bOwn, m_bFog, m_bNoColor, m_bNoDepth;
        char const* m_szClear;
    } const aCases[] = {
        {"own colour", true, true, false, false, "Clear(0.25 0.5 0.75 1,cd) "},
        {"fog colour", false, true, false, false, "Clear(1 0 0 1,cd) "},
        {"background", false, false, false, false, "Clear(0 0 0 1,cd) "},
        {"depth only", true, false, true, false, "Clear(0 0 0 0,d) "},
        {"colour only", true, false, false, true, "Clear(0.25 0.5 0.75 1,c) "},
        {"no clear", true, false, true, true, ""},
    };
    for (auto const& c : aCases)
    {
        m_pLayer->m_bOwnClearColor = c.m_bOwn;
        // Quarters are exact in binary, so the text in the log shows no rounding.
        m_pLayer->m_cClearColor = qCColor(0.25f, 0.5f, 0.75f, 1.0f);
        m_oCamera.m_oFog.m_bEnabled = c.m_bFog;
        m_oCamera.m_oFog.m_cColor = qCColor(1.0f, 0.0f, 0.0f, 1.0f);
        m_pLayer->m_bNoColorClear = c.m_bNoColor;
        m_pLayer->m_bNoDepthClear = c.m_bNoDepth;
        m_pLayer->Update(m_oPipeline, m_oView);
        // Emptied after the update, so the comparison covers Render alone.
        m_oLog.m_s.clear();
        m_pLayer->Render(m_oPipeline, m_oView);
        // Compares the whole log, not a part of it: with no lights and no primitives, no other
        // call may appear. When nothing is cleared, the clear is missing entirely.
        EXPECT_EQ(m_oLog.m_s, std::string("PrepareRender(scene) ") + c.m_szClear + "SetProjection SetModelView EndRender(scene) ")
            << c.m_szCase;
        m_pLayer->PostRender(m_oPipeline, m_oView);
    }
}

TEST_F(qCViewLayerTest, WithoutACameraOnlyTheShadowMapsAreDrawnAndLentMapsComeBackAfterEndRender)
{
    qC3dSpotLight& rSpot = _Light<qC3dSpotLight>(qCVec3());
    rSpot.m_bCastShadows = true;
    qCShadowLayerCache& rCache = m_oPipeline.GrabShadowLayerCache();
    m_pLayer->Update(m_oPipeline, m_oView);
    ASSERT_EQ(m_pLayer->m_oShadowUse.m_lLayers.GetLength(), 1u);
    m_oLog.m_s.clear();
    m_pLayer->Render(m_oPipeline, m_oView);
    // The map is drawn and its depth decompressed before the view begins. Its clear touches depth
    // only.
    EXPECT_NE(m_oLog.m_s.find("SetRenderTarget Clear(1 1 1 1,d) SetProjection SetModelView DecompressDepth "
                              "PrepareRender(scene)"),
              std::string::npos)
        << m_oLog.m_s;
    // Render itself returned the map, so it is free before PostRender is called.
    EXPECT_EQ(rCache.m_lFreeLayers.GetLength(), 1u) << "given back after EndRender";
    EXPECT_TRUE(m_pLayer->m_oShadowUse.m_lLayers.IsEmpty());

    // The camera goes: the lent map is still drawn, nothing else.
    m_pLayer->Update(m_oPipeline, m_oView);  // lends it again
    // Removed after the map was lent and before Render, the one point where maps are waiting but
    // there is no view to draw.
    m_pLayer->SetCamera(nullptr);
    m_oLog.m_s.clear();
    m_pLayer->Render(m_oPipeline, m_oView);
    EXPECT_NE(m_oLog.m_s.find("SetRenderTarget Clear(1 1 1 1,d) "), std::string::npos) << m_oLog.m_s;
    EXPECT_EQ(m_oLog.m_s.find("PrepareRender"), std::string::npos) << m_oLog.m_s;
    // Render left early, before its own reclaim, so the map is still lent until PostRender.
    EXPECT_EQ(m_pLayer->m_oShadowUse.m_lLayers.GetLength(), 1u);
    m_pLayer->PostRender(m_oPipeline, m_oView);
    EXPECT_TRUE(m_pLayer->m_oShadowUse.m_lLayers.IsEmpty()) << "given back in PostRender";
    // One free map after two loans: the second loan took the returned map and made no new one.
    EXPECT_EQ(rCache.m_lFreeLayers.GetLength(), 1u);
    m_oGraph.GrabRootNode().DestroyAllChildren();
}

TEST_F(qCViewLayerTest, ShadowDrawsGetOnlyTheirMatricesAndViewDrawsTheirLightsAndEye)
{
    // The spot stands at z = -5 and shines along +z, so a primitive at the origin is in its cone
    // and also in front of the camera.
    qC3dSpotLight& rSpot = _Light<qC3dSpotLight>(qCVec3(0.0f, 0.0f, -5.0f));
    rSpot.m_bCastShadows = true;
    rSpot.m_fAngleMax = 1.2f;
    // In the light's cone and in the view: one depth draw, one lit draw.
    m_oMerger.m_vPrimitives = {_Primitive(m_oOpaque, qCVec3(0.0f, 0.0f, 0.0f), true)};
    // Loaded for this test only and freed at its end.
    m_oModule.LoadModuleResources();
    // The map's material gets a shader the first frame; the second draws with it.
    m_pLayer->Update(m_oPipeline, m_oView);
    ASSERT_EQ(m_pLayer->m_oShadowUse.m_lLayers.GetLength(), 1u);
    qCShadowRenderLayer& rShadow = *m_pLayer->m_oShadowUse.m_lLayers.GetFirst();
    rShadow.m_pShadowMaterial->m_pShader = m_oShader.m_pShader;
    m_pLayer->PostRender(m_oPipeline, m_oView);
    m_pLayer->Update(m_oPipeline, m_oView);
    // The shader was put on this map's material, so the second frame must be lent the same map for
    // the shadow draw to be recorded.
    ASSERT_EQ(m_pLayer->m_oShadowUse.m_lLayers.GetFirst(), &rShadow);
    ASSERT_EQ(_Count(&rShadow.m_oPass), 1u);
    ASSERT_EQ(_Count(m_pLayer->GetPass(0)), 1u);
    m_oLog.m_s.clear();
    m_pLayer->Render(m_oPipeline, m_oView);
    std::string const& s = m_oLog.m_s;
    // The view's first call splits the log: what comes before belongs to the shadow map, the rest
    // to the colour passes.
    size_t const uView = s.find("PrepareRender(scene)");
    ASSERT_NE(uView, std::string::npos) << s;
    std::string const sShadow = s.substr(0, uView), sColour = s.substr(uView);
    // Each draw gets its matrices; only the colour draw its lights, eye and fog.
    for (std::string const* p : {&sShadow, &sColour})
    {
        EXPECT_NE(p->find("ApplyPrimitiveParams Apply("), std::string::npos) << *p;
        EXPECT_NE(p->find(",world,{1,true}) "), std::string::npos) << *p;
        EXPECT_NE(p->find("DrawPrimitive"), std::string::npos) << *p;
    }
    // A depth draw needs neither lights nor eye position, so these parameters must not turn up in
    // its half.
    EXPECT_EQ(sShadow.find("lightsPosArray"), std::string::npos) << sShadow;
    EXPECT_EQ(sShadow.find("viewPos"), std::string::npos) << sShadow;
    EXPECT_NE(sColour.find(",lightsPosArray,{0,true}) "), std::string::npos) << sColour;
    EXPECT_NE(sColour.find(",viewPos,{0,true}) "), std::string::npos) << sColour;
    m_pLayer->PostRender(m_oPipeline, m_oView);
    rShadow.m_pShadowMaterial->m_pShader._Set(nullptr);
    m_oGraph.GrabRootNode().DestroyAllChildren();
    m_oModule.FreeModuleResources();
}

// Builds its objects by hand, since the fixture would create a module. The whole frame runs
// through the pipeline here, not through single calls on the layer.
TEST(qCViewRenderLayer, WithoutARenderModuleAFrameDrawsNothingAndEmptiesItsPasses)
{
    // If a module were left over from elsewhere, the frame would take the ordinary path and the
    // test would show nothing.
    ASSERT_EQ(qIRenderModule::Get(), nullptr);
    qCSceneGraph oGraph;
    qCViewTestMerger oMerger;
    oGraph.SetParticlesMerger(&oMerger);
    qCCamera oCamera;
    oCamera.SetPos(qCVec3(0.0f, 0.0f, 10.0f));
    oCamera.SetLookAt(qCVec3(0.0f, 0.0f, 0.0f), true);
    qCGfxView oView;
    oView.SetSize(qCUInt2(160, 90));
    qCMaterial oOpaque;
    oOpaque.m_uAlphaMode = qCMaterial::AlphaMode::Opaque;
    qCBox3 const oBox(qCVec3(-0.1f), qCVec3(0.1f));
    qCDrawPrimitive oPrimitive;
    oPrimitive.m_pMaterial = &oOpaque;
    oPrimitive.m_pWorldBox = &oBox;
    oPrimitive.m_bCastShadows = true;
    oMerger.m_vPrimitives.push_back(oPrimitive);
    // A shadow-casting spot looking at the primitive: its map is lent too.
    qC3dSpotLight* const pSpot = new qC3dSpotLight;
    pSpot->m_bCastShadows = true;
    pSpot->SetTranslation(qCVec3(0.0f, 0.0f, -5.0f));
    oGraph.GrabRootNode().AttachChild(*pSpot);
    oGraph.ForceUpdateAllNodes();
    {
        // The inner scope ends the pipeline's life while the graph, camera and merger it worked
        // with still exist.
        qCRenderPipeline oPipeline;
        qCViewRenderLayer* const pLayer = new qCViewRenderLayer;
        pLayer->SetName("scene"_qs);
        qCRenderPass* const pOpaque = pLayer->AddDefaultOpaquePass();
        pLayer->SetEnabled(true);
        pLayer->SetCamera(&oCamera);
        pLayer->SetSceneGraph(&oGraph);
        oPipeline.AddLayer(*pLayer);
        // The layers have to be put in order before the pipeline can render them, as no fixture or
        // earlier frame has done it.
        oPipeline._ComputeLayersOrdering();
        oPipeline.Render(oView);
        ASSERT_EQ(oMerger.m_vTaken.size(), 1u);
        EXPECT_TRUE(oMerger.m_vTaken[0]);
        // One batch with nothing in it shows that the pass was filled by the walk and then
        // emptied, not skipped.
        EXPECT_EQ(static_cast<qCMaterialRenderPass*>(pOpaque)->m_vBatches.GetLength(), 1u);
        EXPECT_EQ(static_cast<qCMaterialRenderPass*>(pOpaque)->m_vBatches[0].m_Value->GetLength(), 0u);
        // A map was really created, so the empty list below means it was returned and not that
        // none was requested.
        EXPECT_EQ(oPipeline.GrabShadowLayerCache().m_uAllocatedCount, 1u);
        EXPECT_TRUE(pLayer->m_oShadowUse.m_lLayers.IsEmpty());   // the lent map came back
    }
    // The merger is destroyed before the graph, being declared after it, so the graph has to let
    // go of it first.
    oGraph.SetParticlesMerger(nullptr);
}
