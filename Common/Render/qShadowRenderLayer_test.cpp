// Shadow layers on a recording module: the pool's hand-out, reuse and
// release, map sizes, the light projections and their mends, the depth pass.
#include "Common/Render/qShadowRenderLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "Common/Basis/qCamera.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qConfigFile.h"
#include "Common/Math/qBox3.h"
#include "Common/Render/q3dLight.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qRenderPipeline_testutil.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qViewRenderLayer.h"

namespace
{
// Logs what a depth pass asks of the device, and whether shadows were on then.
class qCShadowRecordingModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    // The letters name the buffers cleared, so "Clear(d)" means depth alone with shadows off, and
    // ",shadows" is added when the setting was still on at that moment.
    void Clear(qCColor const&, bool a_bColor, bool a_bDepth, bool a_bStencil) override
    {
        m_roLog.Add(std::string("Clear(") + (a_bColor ? "c" : "") + (a_bDepth ? "d" : "") + (a_bStencil ? "s" : "") +
                    (qCRenderSettings::Get().m_bShadows ? ",shadows" : "") + ")");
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
    void ApplyRenderStates(qCRenderStates const& a_ro) override
    {
        char sz[64];
        std::snprintf(sz, sizeof(sz), "States(%g,%g)", a_ro.m_fPolygonOffsetFactor, a_ro.m_fPolygonOffsetUnits);
        m_roLog.Add(sz);
    }
    bool DecompressDepth(qCTexture&) override
    {
        m_roLog.Add("DecompressDepth");
        return true;
    }
    // Layers read this limit in their constructor, so a test has to change m_uMaxTexture before it
    // makes the layer.
    void FillCaps(qSRenderModuleCaps& a_roCaps) const override { a_roCaps.m_uMaxTextureSize = m_uMaxTexture; }
    unsigned int m_uMaxTexture = 8192;
};

// A pooled layer class of the cache's choosing: it keeps the user data it is told.
class qCUserDataShadowLayer : public qCShadowRenderLayer
{
    qDECLARE_CLASS(qCUserDataShadowLayer, qCShadowRenderLayer, 4100018701u)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    void OnSetUserDataFromPipeline(void* a_pData) override { m_pData = a_pData; }
    void* m_pData = nullptr;
};

// Exists only to be refused: the pure virtual function below makes it impossible to create,
// although it does derive from the shadow layer.
class qCAbstractShadowLayer : public qCShadowRenderLayer
{
    qDECLARE_CLASS(qCAbstractShadowLayer, qCShadowRenderLayer, 4100018702u)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    virtual void DrawSomething() = 0;
};

unsigned int s_uShadowWarnings = 0;
// Stands in as the failure function while refusals are expected; the comparison adds 1 for a
// warning and 0 for any other kind.
bool qShadowTestWarning(qCAssertParam const& a_roParam)
{
    s_uShadowWarnings += a_roParam.m_eType == qAssertion::eWarning;
    return true;
}

class qCShadowLayerTest : public ::testing::Test
{
protected:
    // The settings object is global, so shadows are turned on again even if a test stopped
    // halfway. The module drops the file pointer here because m_oFile, declared after it, is
    // destroyed first.
    void TearDown() override
    {
        m_oModule.m_pConfigFile = nullptr;
        qCRenderSettings::Grab().m_bShadows = true;
        if (!m_sIni.empty())
            std::remove(m_sIni.c_str());
    }
    // A base size through the settings file the module reads.
    void _SetBaseSize(char const* a_szValue)
    {
        // An ASSERT in this helper leaves only the helper, not the calling test. The inner scope
        // closes the stream before Open reads the file.
        m_sIni = ::testing::TempDir() + "qShadowRenderLayer_test.ini";
        {
            std::ofstream oOut(m_sIni, std::ios::binary | std::ios::trunc);
            oOut << "[Render]\nShadowMapSize=" << a_szValue << "\n";
        }
        ASSERT_TRUE(m_oFile.Open(qCTStr<char>(m_sIni.c_str())));
        m_oModule.m_pConfigFile = &m_oFile;
    }
    // The light stands at (0, 10, 0) and looks along +Z with a reach of 20 and a half angle of
    // 0.5. The expected points and depths in the tests below are worked out from these numbers, so
    // changing one moves them all.
    qCRenderLight _Light(unsigned int a_uType)
    {
        qCRenderLight o;
        o.m_uType = a_uType;
        o.m_vPosition = qCVec3(0.0f, 10.0f, 0.0f);
        o.m_vDirection = qCVec3(0.0f, 0.0f, 1.0f);
        o.m_vUp = qCVec3(0.0f, 1.0f, 0.0f);
        o.m_fDistMax = 20.0f;
        o.m_fConeAngle = 0.5f;
        return o;
    }
    bool _Ask(qCShadowLayerCache& a_roCache, qC3dLightBase const& a_roLight, qCRenderLight& a_roRender,
              qCShadowLayerUse& a_roUse)
    {
        return a_roCache.CreateOrDeleteShadowLayer(m_oPipeline, a_roLight, a_roRender, m_oCamera, m_oView, a_roUse);
    }
    static std::vector<qCShadowRenderLayer*> _Layers(qCTNodeList<qCShadowRenderLayer, 0> const& a_rl)
    {
        // A snapshot from head to tail, so the layer lent last comes first. It stays usable for
        // comparison after the list itself has changed.
        std::vector<qCShadowRenderLayer*> v;
        for (qCShadowRenderLayer* p = a_rl.GetFirst(); !a_rl.IsEnd(p); p = p->qCShadowRenderLayer::tPoolLink::GetNext())
            v.push_back(p);
        return v;
    }

    // Declared before the module, which is built on it: members are constructed in this order and
    // destroyed in reverse, so the log is there for as long as the module writes to it.
    qSRenderCallLog m_oLog;
    qCShadowRecordingModule m_oModule{m_oLog};
    qCConfigFile m_oFile;
    std::string m_sIni;
    qCRenderPipeline m_oPipeline;
    qCCamera m_oCamera;
    qCGfxView m_oView;
};
} // namespace

qIMPLEMENT_CLASS(qCUserDataShadowLayer);
qIMPLEMENT_CLASS(qCAbstractShadowLayer);

TEST_F(qCShadowLayerTest, LayersAreMatchedByFactorReusedNextFrameAndAFifthLightGoesWithout)
{
    qCShadowLayerCache oCache;
    qCShadowLayerUse oUse;
    qC3dSpotLight aLights[5];
    // Only the third light asks for factor 2. The last two wait until the pool holds three layers,
    // so that one takes the fourth place and the other finds none.
    unsigned int const auFactors[5] = {1, 1, 2, 1, 1};
    qCRenderLight aRender[5];
    for (unsigned int u = 0; u < 5; ++u)
    {
        aLights[u].m_uShadowMapFactor = auFactors[u];
        aRender[u] = _Light(qCRenderLight::Spot);
    }
    for (unsigned int u = 0; u < 3; ++u)
        ASSERT_TRUE(_Ask(oCache, aLights[u], aRender[u], oUse)) << u;
    std::vector<qCShadowRenderLayer*> const vFirst = _Layers(oUse.m_lLayers);
    ASSERT_EQ(vFirst.size(), 3u);
    EXPECT_EQ(oCache.m_uAllocatedCount, 3u);
    std::vector<qCRenderTarget*> vTargets;
    // Each layer is linked at the front, so light 0 has the last of the three entries: index 2 - u
    // turns the order round.
    for (unsigned int u = 0; u < 3; ++u)
    {
        EXPECT_TRUE(aRender[u].m_bHasShadow);
        EXPECT_EQ(aRender[u].m_pShadowSurface, &vFirst[2 - u]->m_oSurface) << "lent layers are linked first";
        EXPECT_EQ(vFirst[2 - u]->m_oSurface.m_uShadowMapFactor, auFactors[u]);
        vTargets.push_back(vFirst[2 - u]->GetRenderTarget().Get());
    }
    oCache.RecclaimShadowLayers(oUse);
    EXPECT_TRUE(oUse.m_lLayers.IsEmpty());
    EXPECT_EQ(oCache.m_lFreeLayers.GetLength(), 3u);

    // The next frame: the same lights get the same three maps, no new target.
    for (unsigned int u = 0; u < 3; ++u)
        ASSERT_TRUE(_Ask(oCache, aLights[u], aRender[u], oUse)) << u;
    std::vector<qCRenderTarget*> vAgain;
    for (qCShadowRenderLayer* p : _Layers(oUse.m_lLayers))
        vAgain.push_back(p->GetRenderTarget().Get());
    // Compared as sets, because two lights trade places. The free list holds the layers of lights
    // 2, 1 and 0 in that order, so light 0 now finds the one light 1 had, and light 1 gets light
    // 0's; light 2 alone fits its own.
    std::sort(vTargets.begin(), vTargets.end());
    std::sort(vAgain.begin(), vAgain.end());
    EXPECT_EQ(vAgain, vTargets);
    EXPECT_EQ(oCache.m_uAllocatedCount, 3u);
    EXPECT_TRUE(oCache.m_lFreeLayers.IsEmpty());

    // A fourth fits; the fifth finds every layer lent and goes without.
    ASSERT_TRUE(_Ask(oCache, aLights[3], aRender[3], oUse));
    // Set beforehand, so that the check below shows the refusal clearing the flag and not merely
    // leaving it false.
    aRender[4].m_bHasShadow = true;
    EXPECT_FALSE(_Ask(oCache, aLights[4], aRender[4], oUse));
    EXPECT_FALSE(aRender[4].m_bHasShadow);
    EXPECT_EQ(aRender[4].m_pShadowSurface, nullptr);
    EXPECT_EQ(oCache.m_uAllocatedCount, 4u);
    for (unsigned int u = 0; u < 4; ++u)
        EXPECT_TRUE(aRender[u].m_bHasShadow) << u;
    oCache.RecclaimShadowLayers(oUse);
}

TEST_F(qCShadowLayerTest, OnlyUnfittingFreeLayersAtTheMaximumAreAllDroppedForOneNew)
{
    // Declared before the cache, since the layers write to it from their destructors and the cache
    // may still destroy some at the end of the test.
    std::string sLog;
    qCShadowLayerCache oCache;
    for (char const* sz : {"A", "B", "C", "D"})
        oCache.m_lFreeLayers.AddLast(*new qCLogShadowLayer(sLog, sz));   // factor 1 each
    // The layers were put into the list by hand, so the count has to be set to match; with a lower
    // one the cache would make a fifth layer instead of dropping these.
    oCache.m_uAllocatedCount = 4;
    qCShadowLayerUse oUse;
    qCShadowRenderLayerSpecs oSpecs;
    oSpecs.m_uShadowMapFactor = 2;
    qCShadowRenderLayer* const pLayer = oCache.GetUnusedShadowLayer(oSpecs, oUse);
    ASSERT_NE(pLayer, nullptr);
    // All four go, in list order, although one free place would have been enough. The count falls
    // from 4 to 0 and the new layer brings it to 1.
    EXPECT_EQ(sLog, "~A ~B ~C ~D ");
    EXPECT_EQ(oCache.m_uAllocatedCount, 1u);
    EXPECT_EQ(pLayer->m_oSurface.m_uShadowMapFactor, 2u);
    EXPECT_EQ(oUse.m_lLayers.GetFirst(), pLayer);

    // A fitting free layer is taken from the head of the list, no new one made.
    oCache.RecclaimShadowLayers(oUse);
    // The free list now holds the layer of factor 2 and behind it E of factor 1. A request for
    // factor 1 passes over the first and takes E, and the first stays where it was.
    oCache.m_lFreeLayers.AddLast(*new qCLogShadowLayer(sLog, "E"));
    oCache.m_uAllocatedCount = 2;
    sLog.clear();
    oSpecs.m_uShadowMapFactor = 1;
    qCShadowRenderLayer* const pFitting = oCache.GetUnusedShadowLayer(oSpecs, oUse);
    EXPECT_EQ(pFitting, oUse.m_lLayers.GetFirst());
    EXPECT_EQ(oCache.m_uAllocatedCount, 2u);
    EXPECT_EQ(oCache.m_lFreeLayers.GetFirst(), pLayer);
    oCache.RecclaimShadowLayers(oUse);
    oCache.Dealloc();
    // Both layers are destroyed here, but only E is of the class that writes to the log.
    EXPECT_EQ(sLog, "~E ");
    EXPECT_EQ(oCache.m_uAllocatedCount, 0u);
}

TEST_F(qCShadowLayerTest, MapSizeFromTheModuleDefaultOrTheKeyTimesTheFactorUnderTheCap)
{
    _SetBaseSize("4096");
    qCShadowRenderLayer oLayer;             // caps filled from the module: 8192
    // 4 x 4096 = 16384 is cut to the limit of 8192, while factor 1 stays at 4096. The module
    // default of 512 then wins whatever the factor.
    EXPECT_EQ(oLayer.ComputeBestMapSize(4), 8192u);
    EXPECT_EQ(oLayer.ComputeBestMapSize(1), 4096u);
    m_oModule.SetDefaultShadowMapSize(512);
    EXPECT_EQ(oLayer.ComputeBestMapSize(4), 512u);
    m_oModule.SetDefaultShadowMapSize(0);
    m_oModule.m_uMaxTexture = 2048;
    // A second layer is needed: the first keeps the limit of 8192 it read when it was made.
    qCShadowRenderLayer oSmall;
    EXPECT_EQ(oSmall.ComputeBestMapSize(1), 2048u);

    // A new layer's map is square at that size, with a depth attachment only.
    qCShadowRenderLayerSpecs oSpecs;
    oSpecs.m_uShadowMapFactor = 1;
    // Size 0 asks for the computed one: base 4096 x factor 1, cut to 2048 by the new limit.
    oSmall.CreateShadow(0, oSpecs);
    ASSERT_NE(oSmall.GetRenderTarget().Get(), nullptr);
    EXPECT_EQ(oSmall.GetShadowSize(), 2048u);
    EXPECT_EQ(oSmall.GetRenderTarget()->GetSize().m_uY, 2048u);
    EXPECT_EQ(oSmall.m_oSurface.m_pShadowTexture.Get(), oSmall.GetRenderTarget()->GetDepth().Get());
    ASSERT_NE(oSmall.m_pShadowMaterial.Get(), nullptr);
    // Front is the culling a new layer starts with; the first Render sets the one its light asks
    // for.
    EXPECT_EQ(oSmall.m_pShadowMaterial->m_uFaceCulling, unsigned(qCMaterial::CullFront));
    EXPECT_EQ(oSmall.m_oPass.m_pShadowMaterial.Get(), oSmall.m_pShadowMaterial.Get());

    // A forced size wins over the computed one.
    qCShadowLayerCache oCache;
    // 256 is neither the key's 4096 nor the limit of 2048, so the result can only come from the
    // forced size.
    oCache.m_iForcedMapSize = 256;
    qCShadowLayerUse oUse;
    qCShadowRenderLayer* const p = oCache.GetUnusedShadowLayer(oSpecs, oUse);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetShadowSize(), 256u);
    oCache.RecclaimShadowLayers(oUse);

    // A change between two non-zero default sizes drops the free layers.
    m_oModule.SetDefaultShadowMapSize(1024);
    // The cache's remembered size starts at 0, so this call only records 1024. The next one sees
    // 1024 become 2048 and drops the layer, which had to be reclaimed above to be in the free
    // list.
    oCache.PostRender();
    EXPECT_EQ(oCache.m_uAllocatedCount, 1u) << "from 0: nothing to drop";
    m_oModule.SetDefaultShadowMapSize(2048);
    oCache.PostRender();
    EXPECT_EQ(oCache.m_uAllocatedCount, 0u);
    m_oModule.SetDefaultShadowMapSize(0);
}

TEST_F(qCShadowLayerTest, ADirectionalLightLooksThroughAnOrthographicBoxAlongItsZ)
{
    qCShadowLayerCache oCache;
    qCShadowLayerUse oUse;
    qC3dDirectionalLight oSun;
    oSun.m_bCastShadows = true;
    qCRenderLight oRender = _Light(qCRenderLight::Directional);
    // A width of 100 reaches 50 to each side of the axis, which runs along +Z at height 10.
    oRender.m_fShadowExtent = 100.0f;
    oRender.m_fShadowNear = 1.0f;
    oRender.m_fShadowFar = 100.0f;
    ASSERT_TRUE(_Ask(oCache, oSun, oRender, oUse));
    qCShadowRenderLayer& r = *oUse.m_lLayers.GetFirst();
    qCMatrix4 const& rShadow = r.m_oSurface.m_mShadowMatrix;
    // Straight ahead at 50: the map's centre; 50 to the side: its edge.
    qCVec3 const vCentre = rShadow.TransformPointH(qCVec3(0.0f, 10.0f, 50.0f));
    EXPECT_NEAR(vCentre.m_fX, 0.5f, 1e-5f);
    EXPECT_NEAR(vCentre.m_fY, 0.5f, 1e-5f);
    // 50 above the axis is 1 in clip space, and the bias makes it 1 x 0.5 + 0.5 = 1, the edge of
    // the map.
    qCVec3 const vEdge = rShadow.TransformPointH(qCVec3(0.0f, 60.0f, 50.0f));
    EXPECT_NEAR(vEdge.m_fY, 1.0f, 1e-5f);
    // Depth grows from near to far.
    float const fNear = rShadow.TransformPointH(qCVec3(0.0f, 10.0f, 1.0f)).m_fZ;
    float const fFar = rShadow.TransformPointH(qCVec3(0.0f, 10.0f, 100.0f)).m_fZ;
    EXPECT_LT(fNear, fFar);
    // The far plane is at 100 along the axis, so its clip depth of 1 stays 1 after the bias.
    EXPECT_NEAR(fFar, 1.0f, 1e-5f);

    // The casters are culled against that box.
    struct
    {
        qCVec3 m_vCentre;
        bool m_bTaken;
    } const aCases[] = {
        {qCVec3(0.0f, 10.0f, 50.0f), true},   {qCVec3(49.0f, 10.0f, 50.0f), true},
        {qCVec3(53.0f, 10.0f, 50.0f), false}, {qCVec3(0.0f, 10.0f, 103.0f), false},
        {qCVec3(0.0f, 10.0f, -3.0f), false},
    };
    // Each box is 2 wide. The one centred at x = 49 spans 48 to 50 and just fits; at x = 53 it
    // starts at 52, outside. At z = 103 it starts at 102, beyond the far plane, and at z = -3 it
    // lies wholly behind the light.
    for (auto const& c : aCases)
    {
        qCBox3 const oBox(c.m_vCentre - qCVec3(1.0f), c.m_vCentre + qCVec3(1.0f));
        qCDrawPrimitive o;
        o.m_pWorldBox = &oBox;
        EXPECT_EQ(r.m_oPass.CanAddObject(o), c.m_bTaken) << c.m_vCentre.m_fX << " " << c.m_vCentre.m_fZ;
    }
    // Back faces culled: offset (20, 6) raised by the boost; front faces: none.
    EXPECT_FALSE(r.m_oSurface.m_bFrontFaceCull);
    EXPECT_EQ(r.m_oPass.m_oStates.m_fPolygonOffsetFactor, 20.0f);
    EXPECT_EQ(r.m_oPass.m_oStates.m_fPolygonOffsetUnits, 6.0f);
    // The layer keeps a pointer to this render light, so changing it and calling Update is enough:
    // the factor 1 + 0.5 turns 20 and 6 into 30 and 9.
    oRender.m_fShadowBiasBoostRatio = 0.5f;
    r.Update(m_oPipeline, m_oView);
    EXPECT_EQ(r.m_oPass.m_oStates.m_fPolygonOffsetFactor, 30.0f);
    EXPECT_EQ(r.m_oPass.m_oStates.m_fPolygonOffsetUnits, 9.0f);
    oRender.m_bShadowFrontFaceCull = true;
    r.Update(m_oPipeline, m_oView);
    EXPECT_TRUE(r.m_oSurface.m_bFrontFaceCull);
    // With front faces culled the base offset is 0, so the boost of 0.5 still in force has nothing
    // to raise.
    EXPECT_EQ(r.m_oPass.m_oStates.m_fPolygonOffsetFactor, 0.0f);
    // The casters' context: no lights, the layer's flags, the light's view.
    EXPECT_FALSE(r.m_oPass.m_oContext.m_bLighting);
    EXPECT_EQ(r.m_oPass.m_oContext.m_oView, r.m_oPass.m_mLightView);
    oCache.RecclaimShadowLayers(oUse);
}

TEST_F(qCShadowLayerTest, SpotsAndOverriddenOmnisLookThroughACone)
{
    qCShadowLayerCache oCache;
    qCShadowLayerUse oUse;
    qC3dOmniLight oOmni;

    // An omni without override has no projection: no layer, no shadow.
    qCRenderLight oPlain = _Light(qCRenderLight::Omni);
    oPlain.m_bHasShadow = true;
    // The count checked below shows that the light was turned away before the pool was asked: no
    // layer was made for it.
    EXPECT_FALSE(_Ask(oCache, oOmni, oPlain, oUse));
    EXPECT_FALSE(oPlain.m_bHasShadow);
    EXPECT_EQ(oCache.m_uAllocatedCount, 0u);

    // The columns after the override flag are the axis, the half angle given to the light and the
    // one expected after clamping to 0.1..1.5. The vertical and zero axes are there for the
    // substitute up vector and the substitute axis.
    struct
    {
        char const* m_szCase;
        unsigned int m_uType;
        bool m_bOverride;
        qCVec3 m_vAxis;
        float m_fHalf;
        float m_fExpectedHalf;
    } const aCases[] = {
        {"spot", qCRenderLight::Spot, false, qCVec3(0.0f, 0.0f, 1.0f), 0.5f, 0.5f},
        {"shadow-only spot", qCRenderLight::SpotShadowOnly, false, qCVec3(1.0f, 0.0f, 0.0f), 0.5f, 0.5f},
        {"narrow spot: at least 0.1", qCRenderLight::Spot, false, qCVec3(0.0f, 0.0f, 1.0f), 0.01f, 0.1f},
        {"spot wider than a quarter turn: at most 1.5", qCRenderLight::Spot, false, qCVec3(0.0f, 0.0f, 1.0f), 3.0f,
         1.5f},
        {"spot straight down", qCRenderLight::Spot, false, qCVec3(0.0f, -1.0f, 0.0f), 0.5f, 0.5f},
        {"spot straight up", qCRenderLight::SpotShadowAfterAll, false, qCVec3(0.0f, 1.0f, 0.0f), 0.5f, 0.5f},
        {"no axis: along +Z", qCRenderLight::Spot, false, qCVec3(0.0f, 0.0f, 0.0f), 0.5f, 0.5f},
        {"omni with override", qCRenderLight::Omni, true, qCVec3(0.0f, 0.0f, 1.0f), 0.7f, 0.7f},
        {"override angle unset", qCRenderLight::Omni, true, qCVec3(0.0f, 0.0f, 1.0f), 0.0f, 0.1f},
        {"override straight down", qCRenderLight::Omni, true, qCVec3(0.0f, -1.0f, 0.0f), 0.7f, 0.7f},
    };
    for (auto const& c : aCases)
    {
        qCRenderLight oRender = _Light(c.m_uType);
        qCVec3 vOrigin = oRender.m_vPosition;
        if (c.m_bOverride)
        {
            oRender.m_bShadowOverrideActive = true;
            // The override looks from here and not from the light at (0, 10, 0), so the eye used
            // for the expected points moves along with it.
            oRender.m_vShadowOverridePosition = vOrigin = qCVec3(3.0f, 4.0f, 0.0f);
            oRender.m_vShadowOverrideDirection = c.m_vAxis;
            oRender.m_fShadowOverrideHalfAngle = c.m_fHalf;
        }
        else
        {
            oRender.m_vDirection = c.m_vAxis;
            oRender.m_fConeAngle = c.m_fHalf;
        }
        // The same omni serves all rows, spots included: the cache takes only the map factor from
        // it and reads the type and the shape from the render light.
        ASSERT_TRUE(_Ask(oCache, oOmni, oRender, oUse)) << c.m_szCase;
        qCShadowRenderLayer& r = *oUse.m_lLayers.GetFirst();
        qCMatrix4 const& rShadow = r.m_oSurface.m_mShadowMatrix;
        // A look-at without a usable side axis would show up here as NaN or infinity, which is
        // what the vertical and zero-axis rows could produce.
        for (unsigned int i = 0; i < 4; ++i)
            for (unsigned int j = 0; j < 4; ++j)
                ASSERT_TRUE(std::isfinite(rShadow.m_af[i][j])) << c.m_szCase;
        // The cone's half angle: cot(half) on the projection's diagonal.
        EXPECT_NEAR(r.m_oPass.m_mLightProjection.m_af[1][1], 1.0f / std::tan(c.m_fExpectedHalf), 1e-3f) << c.m_szCase;
        // A point on the axis lands in the map's centre.
        qCVec3 vAxis = c.m_vAxis.GetSquareNorm() > 0.0f ? c.m_vAxis : qCVec3(0.0f, 0.0f, 1.0f);
        // Any distance on the axis would land in the centre; 5 lies between the near and far
        // planes in every row.
        qCVec3 const vOnAxis = rShadow.TransformPointH(vOrigin + vAxis * 5.0f);
        EXPECT_NEAR(vOnAxis.m_fX, 0.5f, 1e-4f) << c.m_szCase;
        EXPECT_NEAR(vOnAxis.m_fY, 0.5f, 1e-4f) << c.m_szCase;
        // Repeats the far plane of ComputeSpotShadow. For the unset override angle, clamped to
        // 0.1, it is (20 + 6.71) x 1.1003, about 29.4; without an override it is the plain reach
        // of 20. A point there must have depth 1.
        float const fFar = c.m_bOverride ? (20.0f + (oRender.m_vPosition - vOrigin).GetNorm()) *
                                               (1.0f + std::tan(c.m_fExpectedHalf))
                                         : 20.0f;
        EXPECT_NEAR(rShadow.TransformPointH(vOrigin + vAxis * fFar).m_fZ, 1.0f, 1e-3f) << c.m_szCase;
        // Giving the layer back in each round lets one layer serve all rows. Kept lent, four rows
        // would exhaust the pool and the fifth would fail.
        oCache.RecclaimShadowLayers(oUse);
    }
}

TEST_F(qCShadowLayerTest, TheMapBorderLightsOrShadowsByTheLightsFlag)
{
    qCShadowLayerCache oCache;
    qCShadowLayerUse oUse;
    qC3dSpotLight oSpot;
    // The second round gets the same layer back with the mode of the first still on its texture,
    // so it also shows that the mode is set at each lending.
    for (bool const bOut : {true, false})
    {
        qCRenderLight oRender = _Light(qCRenderLight::Spot);
        oRender.m_bLightOutOfShadow = bOut;
        ASSERT_TRUE(_Ask(oCache, oSpot, oRender, oUse));
        qCTexture const* const pMap = oRender.m_pShadowSurface->m_pShadowTexture.Get();
        ASSERT_NE(pMap, nullptr);
        EXPECT_EQ(pMap->m_uUvClampMode, bOut ? 2u : 3u);
        oCache.RecclaimShadowLayers(oUse);
    }
}

TEST_F(qCShadowLayerTest, RenderDrawsDepthOnlyWithShadowsOffAndNothingWhenTheyAreOff)
{
    qCShadowLayerCache oCache;
    qCShadowLayerUse oUse;
    qC3dSpotLight oSpot;
    qCRenderLight oRender = _Light(qCRenderLight::Spot);
    ASSERT_TRUE(_Ask(oCache, oSpot, oRender, oUse));
    qCShadowRenderLayer& r = *oUse.m_lLayers.GetFirst();
    qSRecordingShader oShader;
    // Puts a recording shader into the layer's material, so that binding and drawing leave entries
    // in the log; it is taken out again at the end of the test.
    r.m_pShadowMaterial->m_pShader = oShader.m_pShader;
    qCMaterial oOwn;
    // Centred at (0, 10, 5), on the light's axis and within its reach of 20. The second box lies
    // at z -6 to -4, behind the light.
    qCBox3 const oBox(qCVec3(-1.0f, 9.0f, 4.0f), qCVec3(1.0f, 11.0f, 6.0f));
    qCDrawPrimitive o;
    o.m_pMaterial = &oOwn;
    o.m_pWorldBox = &oBox;
    o.m_bCastShadows = true;
    oUse.AddPrimitive(o);
    qCBox3 const oBehind(qCVec3(-1.0f, 9.0f, -6.0f), qCVec3(1.0f, 11.0f, -4.0f));
    o.m_pWorldBox = &oBehind;
    oUse.AddPrimitive(o);
    // One batch with one entry: casters are gathered by the shadow material, not by their own, and
    // the box behind the light never got in.
    ASSERT_EQ(r.m_oPass.m_vBatches.GetLength(), 1u);
    EXPECT_EQ(r.m_oPass.m_vBatches[0].m_Value->GetLength(), 1u) << "the one behind the light is culled";

    // Dropped so that the calls made while the layer was created and set up do not count as part
    // of the pass.
    m_oLog.m_s.clear();
    oUse.Render(m_oPipeline, m_oView);
    std::string const& s = m_oLog.m_s;
    // The material turns to back-face culling first (installed again); the
    // clear sees shadows off.
    EXPECT_EQ(s.find("InstallMaterial SetRenderTarget Clear(d) SetProjection SetModelView States(20,6) Bind("), 0u)
        << s;
    EXPECT_NE(s.find(" DrawPrimitive "), std::string::npos) << s;
    // "DecompressDepth " is 16 characters with its trailing space, so this checks that the
    // decompression comes last, after the draws.
    EXPECT_EQ(s.substr(s.size() - 16), "DecompressDepth ") << s;
    EXPECT_TRUE(qCRenderSettings::Get().m_bShadows) << "restored after the pass";
    // Front-face culling turns the material's culling round.
    oRender.m_bShadowFrontFaceCull = true;
    // Update carries the flag from the light to the surface, and Render reads it only there;
    // without this call the material would keep culling back faces.
    r.Update(m_oPipeline, m_oView);
    oUse.Render(m_oPipeline, m_oView);
    EXPECT_EQ(r.m_pShadowMaterial->m_uFaceCulling, unsigned(qCMaterial::CullFront));
    oRender.m_bShadowFrontFaceCull = false;
    r.Update(m_oPipeline, m_oView);
    oUse.Render(m_oPipeline, m_oView);
    EXPECT_EQ(r.m_pShadowMaterial->m_uFaceCulling, unsigned(qCMaterial::CullBack));

    oUse.PostRender(m_oPipeline, m_oView);
    // The batch itself stays and only its entries go, so the casters of this frame are not drawn
    // again.
    EXPECT_EQ(r.m_oPass.m_vBatches[0].m_Value->GetLength(), 0u);
    qCRenderSettings::Grab().m_bShadows = false;
    m_oLog.m_s.clear();
    oUse.Render(m_oPipeline, m_oView);
    // The layer returns before touching the device, but the use still decompresses each lent
    // layer's texture, so this one entry remains.
    EXPECT_EQ(m_oLog.m_s, "DecompressDepth ");
    qCRenderSettings::Grab().m_bShadows = true;
    // The layer outlives oShader, because the cache was declared earlier and is destroyed later,
    // so the material has to let go of the shader here.
    r.m_pShadowMaterial->m_pShader._Set(nullptr);
    oShader.m_pShader->ClearAllVariants();
    oCache.RecclaimShadowLayers(oUse);
}

TEST(qGetFrustumCorners, TheCubeCornersThroughTheMatrix)
{
    qCMatrix4 mProjection, mInverse;
    // A full angle of 90 degrees gives a half width equal to the distance: 1 at the near plane and
    // 10 at the far one. The view looks along -Z, so corner 0 is (-1, -1, -1) and corner 7 is (10,
    // 10, -10).
    mProjection.PerspectiveRH(1.5707963f, 1.0f, 1.0f, 10.0f, false);
    mInverse.Invert(mProjection);
    qCVec3 av[8];
    qGetFrustumCorners(mInverse, av);
    EXPECT_NEAR(av[0].m_fX, -1.0f, 1e-4f);
    EXPECT_NEAR(av[0].m_fZ, -1.0f, 1e-4f);
    EXPECT_NEAR(av[7].m_fX, 10.0f, 1e-3f);
    EXPECT_NEAR(av[7].m_fY, 10.0f, 1e-3f);
    EXPECT_NEAR(av[7].m_fZ, -10.0f, 1e-3f);
}

TEST_F(qCShadowLayerTest, NewLayersAreOfTheCachesClassAndToldItsUserDataWhichRefusesWhatItCannotMake)
{
    qCShadowLayerCache oCache;
    EXPECT_TRUE(oCache.SetShadowLayerMetaClass(*qCTRegisterClass<qCUserDataShadowLayer>::MetaClass()));
    // Not a shadow layer, or one that cannot be made: refused, the class in use stays.
    qAssertion::tFailurePf const pfPrevious = qAssertion::GetFailureFunction();
    // The failure function is global. The checks before it is put back are EXPECTs, which do not
    // leave the test, so the earlier function returns even when one of them fails.
    qAssertion::SetFailureFunction(&qShadowTestWarning);
    s_uShadowWarnings = 0;
    EXPECT_FALSE(oCache.SetShadowLayerMetaClass(*qCTRegisterClass<qCViewRenderLayer>::MetaClass()));
    EXPECT_FALSE(oCache.SetShadowLayerMetaClass(*qCTRegisterClass<qCAbstractShadowLayer>::MetaClass()));
    qAssertion::SetFailureFunction(pfPrevious);
    EXPECT_EQ(s_uShadowWarnings, 2u);

    // Only the addresses serve as user data; the values are not read.
    int iFirst = 0, iSecond = 0;
    oCache.SetShadowLayerUserData(&iFirst);
    qCShadowLayerUse oUse;
    qC3dSpotLight oSpot;
    qCRenderLight oRender = _Light(qCRenderLight::Spot);
    ASSERT_TRUE(_Ask(oCache, oSpot, oRender, oUse));
    qCShadowRenderLayer* const pLayer = oUse.m_lLayers.GetFirst();
    ASSERT_EQ(pLayer->GetMetaClass(), qCTRegisterClass<qCUserDataShadowLayer>::MetaClass());
    EXPECT_EQ(static_cast<qCUserDataShadowLayer*>(pLayer)->m_pData, &iFirst);
    EXPECT_EQ(pLayer->GetShadowSize(), 2048u);

    // A free layer lent again is told the data of the time.
    oCache.RecclaimShadowLayers(oUse);
    // The layer was made while the first address was set. Being lent again, and not made anew, it
    // must still hear of the second, since the cache tells the data at each lending.
    oCache.SetShadowLayerUserData(&iSecond);
    ASSERT_TRUE(_Ask(oCache, oSpot, oRender, oUse));
    EXPECT_EQ(oUse.m_lLayers.GetFirst(), pLayer);
    EXPECT_EQ(static_cast<qCUserDataShadowLayer*>(pLayer)->m_pData, &iSecond);
    oCache.RecclaimShadowLayers(oUse);
}

TEST(qCShadowRenderLayer, ItsDepthShaderIsAGlobalReferenceOfTheShadersArchive)
{
    EXPECT_STREQ(g_rrShadowShader.m_sArchiveId.m_sz, "shaders");
    EXPECT_STREQ(g_rrShadowShader.m_sStreamId.m_sz, "shadow.px.ot");
    EXPECT_EQ(g_rrShadowShader.m_uKey, 0u);   // loaded with the other start-up references
}
