// The light lens flare and the spawner in a scene whose main render window
// has a pipeline: the shared layer's life across two objects, the emission
// taken from the light and what it draws, the embedded component's layer
// rules and check; the spawner's emission, show and hide, and its drawing
// without settings.
#include "Common/Game/qLensFlareSpawner.h"
#include "Common/Game/qLightLensFlareGo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Game/qLightObjects_testutil.h"
#include "Common/Game/qLight_testutil.h"
#include "Common/Render/qMaterial.h"

namespace
{
class LightLensFlare : public qCLightSceneFixture
{
protected:
    void SetUp() override
    {
        qCLightSceneFixture::SetUp();
        m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
            qCRscRequest(4u));
        m_oScene._SetGame(&m_oGame);
    }
    void TearDown() override
    {
        if (m_bIn)
            Unregister();
        m_oScene._ClearGame();
        qCLightSceneFixture::TearDown();
    }
    // One halo element the quads can draw with.
    void AddHalo(qCLensFlareSettingsGroup& a_ro)
    {
        qCHaloLensFlareSettings* const p =
            qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass()->CreateObjectPtrT<qCHaloLensFlareSettings>();
        p->m_pMaterial = m_pMaterial;
        a_ro.AddSetting(*p);
    }
    qCLightLensFlareGo& AddFlare(char const* a_szName, char const* a_szLight)
    {
        qCLightLensFlareGo& ro = Add<qCLightLensFlareGo>(a_szName);
        ro.m_oLightPtr.SetTargetName(qCTStr<char>(a_szLight));
        AddHalo(ro.m_oLensFlare.m_oSettingsGroup);
        return ro;
    }
    bool InPipeline(qIRenderLayer const* a_p) const
    {
        for (unsigned int u = 0; u < m_pPipeline->GetLayerCount(); ++u)
            if (m_pPipeline->GetLayer(u) == a_p)
                return true;
        return false;
    }
    // The vertices the pool's quads append seen from the origin along +Z.
    static unsigned int DrawnVertices(qCLensFlareRuntimePool const& a_ro)
    {
        qCCamera oCamera;
        oCamera.SetPos(qCVec3(0, 0, 0));
        oCamera.SetLookAt(qCVec3(0, 0, 1), true);
        oCamera.SetHeightFovInDegree(90.0f);
        oCamera.m_fAspectOverride = 1.0f;
        qCMatrix4 mViewProj;
        oCamera.ComputeViewProjectionMatrix(qCUInt2(100, 100), mViewProj, false, false);
        qSTriangleMesh oMesh;
        qCTResourcePtr<qCRenderTarget> pDepth;
        for (unsigned int u = 0; u < a_ro.m_vpRuntimes.GetLength(); ++u)
            if (auto const* p = dynamic_cast<qILensFlareRsRuntime const*>(a_ro.m_vpRuntimes[u]))
                p->BuildMesh(oMesh, mViewProj, oCamera, 1.0f, pDepth, false);
        return oMesh.GetNbVertices();
    }

    qIGame m_oGame;
    qCTResourcePtr<qCMaterial> m_pMaterial;
};

qCQuaternion LensTurnY(float a_fRadians)
{
    return qCQuaternion(0.0f, std::sin(a_fRadians * 0.5f), 0.0f, std::cos(a_fRadians * 0.5f));
}
} // namespace

TEST_F(LightLensFlare, TwoObjectsShareOneLayerThatTheLastUnregistrationTakesAway)
{
    Add<qCOmniLightGo>("Omni");
    qCLightLensFlareGo& roA = AddFlare("A", "level:Omni");
    qCGameLevel oOther;
    qCLightLensFlareGo* const pB = qCTRegisterClass<qCLightLensFlareGo>::MetaClass()->CreateObjectPtrT<qCLightLensFlareGo>();
    pB->SetGoName("B"_qs);
    AddHalo(pB->m_oLensFlare.m_oSettingsGroup);
    oOther.AddGameObject(*pB);
    unsigned int const uLayers = m_pPipeline->GetLayerCount();
    EXPECT_EQ(qCLightLensFlareGo::GetSharedLayer(), nullptr);

    Register();
    qCLensRenderLayer* const pShared = qCLightLensFlareGo::GetSharedLayer();
    ASSERT_NE(pShared, nullptr);
    EXPECT_NE(pShared, m_pLensLayer) << "its own layer, not the pipeline's default one";
    EXPECT_TRUE(InPipeline(pShared));
    EXPECT_EQ(m_pPipeline->GetLayerCount(), uLayers + 1);
    EXPECT_EQ(pShared->m_pCamera, &m_oGame.GrabCamera());
    EXPECT_EQ(roA.m_oLensFlare.GetLayer(), pShared);
    EXPECT_TRUE(roA.m_oLensFlare.IsInLayer());
    EXPECT_EQ(QuadsIn(roA.m_oLensFlare.m_oPool, pShared), 1u);

    m_oScene.AddLevel(oOther, true);
    EXPECT_EQ(qCLightLensFlareGo::GetRegisteredCount(), 2u);
    EXPECT_EQ(pB->m_oLensFlare.GetLayer(), pShared);
    EXPECT_EQ(m_pPipeline->GetLayerCount(), uLayers + 1);

    Unregister();
    EXPECT_EQ(qCLightLensFlareGo::GetSharedLayer(), pShared);
    EXPECT_TRUE(InPipeline(pShared));
    EXPECT_EQ(roA.m_oLensFlare.GetLayer(), nullptr);
    EXPECT_FALSE(roA.m_oLensFlare.IsInLayer());

    // The last one out removes the layer and frees it (the leak check sees a lost one).
    m_oScene.RemoveLevel(oOther);
    EXPECT_EQ(qCLightLensFlareGo::GetRegisteredCount(), 0u);
    EXPECT_EQ(qCLightLensFlareGo::GetSharedLayer(), nullptr);
    EXPECT_EQ(m_pPipeline->GetLayerCount(), uLayers);

    // A new registration makes a new layer.
    Register();
    EXPECT_NE(qCLightLensFlareGo::GetSharedLayer(), nullptr);
    EXPECT_EQ(m_pPipeline->GetLayerCount(), uLayers + 1);
    Unregister();
    oOther.RemoveGameObject(*pB);
    qISerializer::_DestroyObject(pB);
}

TEST_F(LightLensFlare, TheEmissionIsTheLightsPlaceFacingAndUnclampedDiffuseIntensity)
{
    struct
    {
        float m_fDiffuse;
        bool m_bDraws;
    } const aCases[] = {{2.5f, true}, {1.0f, true}, {0.0f, false}, {-1.0f, false}};
    qCSpotLightGo& roLight = Add<qCSpotLightGo>("Spot");
    roLight.SetInitialPos(qCVec3(0, 0, 10));
    roLight.SetInitialRot(LensTurnY(3.14159265f));   // facing the origin
    qCLightLensFlareGo& ro = AddFlare("Flare", "level:Spot");
    Register();
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_fDiffuse);
        roLight.Sc_SetDiffuseIntensity(r.m_fDiffuse);
        qSLensFlareEmissionParam o;
        ro.m_oLensFlare.m_oPool.ComputeEmissionPositionAndDirection(o);
        EXPECT_EQ(o.m_fIntensity, r.m_fDiffuse);
        EXPECT_EQ(o.m_vPosition, roLight.GetPos());
        EXPECT_NEAR(o.m_vDirection.m_fZ, -1.0f, 1e-6f);
        EXPECT_EQ(DrawnVertices(ro.m_oLensFlare.m_oPool) > 0, r.m_bDraws);
    }
    // An unresolved light leaves the record as the runtime prepared it.
    ro.m_oLightPtr.Unresolve();
    qSLensFlareEmissionParam o;
    o.m_fIntensity = 0.5f;
    ro.m_oLensFlare.m_oPool.ComputeEmissionPositionAndDirection(o);
    EXPECT_EQ(o.m_fIntensity, 0.5f);
    EXPECT_EQ(o.m_vPosition, qCVec3(0, 0, 0));
}

TEST_F(LightLensFlare, TheComponentIsInItsLayerExactlyWhileVisible)
{
    qCLensRenderLayer oFirst, oSecond;
    qCGoCptLensFlare o;
    AddHalo(o.m_oSettingsGroup);
    o.m_bDepthTest = true;
    o.SetVisible(false);
    o.SetLayer(&oFirst);
    EXPECT_EQ(o.GetLayer(), &oFirst) << "stored while invisible";
    EXPECT_FALSE(o.IsInLayer());
    o.SetVisible(true);
    EXPECT_EQ(QuadsIn(o.m_oPool, &oFirst), 1u) << "entered once made visible";
    ASSERT_EQ(oFirst.m_oQuadLists.GetLength(), 1u);
    EXPECT_TRUE(oFirst.m_oQuadLists.GetFirst()->m_bOcclusion) << "with the depth-test flag";
    o.SetLayer(&oFirst);
    EXPECT_EQ(QuadsIn(o.m_oPool, &oFirst), 1u) << "the same layer changes nothing";
    o.SetLayer(&oSecond);
    EXPECT_EQ(QuadsIn(o.m_oPool, &oFirst), 0u);
    EXPECT_EQ(QuadsIn(o.m_oPool, &oSecond), 1u);
    o.SetVisible(false);
    EXPECT_FALSE(o.IsInLayer());
    o.SetVisible(true);
    o.SetLayer(nullptr);
    EXPECT_FALSE(o.IsInLayer());
    EXPECT_EQ(o.GetLayer(), nullptr);
    o.SetLayer(&oSecond);
    // Destroyed while visible in a layer: it leaves the layer first (the layer checks).
}

TEST_F(LightLensFlare, WithoutALayerTheCheckWarns)
{
    qCGoCptLensFlare o;
    qCGameReport oReport;
    o.GameCheck(qSGameCheck::PreStart, oReport);
    ASSERT_EQ(oReport.GetEntryCount(), 1u);
    EXPECT_EQ(oReport.GetEntry(0).m_eLevel, qSGameReportLevel::Warn);
    EXPECT_STREQ(oReport.GetEntry(0).m_sMessage.m_sz, "No lens flare layer assigned");
    EXPECT_EQ(oReport.GetEntry(0).m_pAtom, &o);
    qCLensRenderLayer oLayer;
    o.SetLayer(&oLayer);
    qCGameReport oQuiet;
    o.GameCheck(qSGameCheck::PreStart, oQuiet);
    EXPECT_EQ(oQuiet.GetEntryCount(), 0u);
    o.SetLayer(nullptr);
}

TEST_F(LightLensFlare, TheSpawnerShinesAtItsPlaceAlongItsRotationAtFullIntensity)
{
    qCLensFlareSettingsGo& roSettings = Add<qCLensFlareSettingsGo>("Flare");
    AddHalo(roSettings.m_oSettingsGroup);
    qCLensFlareSpawner& ro = Add<qCLensFlareSpawner>("Spawner");
    ro.m_oLensFlare.m_oSettingsPtr.SetTargetName("level:Flare"_qs);
    ro.SetInitialPos(qCVec3(1, 2, 10));
    ro.SetInitialRot(LensTurnY(1.5707964f));
    Register();
    // The source installed in the pool (the occlusion fade comes after it).
    qSLensFlareEmissionParam o;
    o.m_fIntensity = 0.25f;
    ro.m_oLensFlare.m_oHelper.GrabPool().m_oEmissionCall.Call(o);
    EXPECT_EQ(o.m_vPosition, qCVec3(1, 2, 10));
    EXPECT_NEAR(o.m_vDirection.m_fX, 1.0f, 1e-6f);
    EXPECT_NEAR(o.m_vDirection.m_fZ, 0.0f, 1e-6f);
    EXPECT_EQ(o.m_fIntensity, 1.0f);
    ASSERT_TRUE(ro.m_oLensFlare.m_oHelper.IsInLayer());
    EXPECT_EQ(QuadsIn(ro.m_oLensFlare.m_oHelper.GetPool(), m_pLensLayer), 1u);

    // Hiding leaves the layer; showing comes back on the group already taken,
    // with the same runtime.
    qIRsRuntime const* const pRuntime = ro.m_oLensFlare.m_oHelper.GetPool().m_vpRuntimes[0];
    ro.Sc_Hide();
    EXPECT_FALSE(ro.IsVisible());
    EXPECT_FALSE(ro.m_oLensFlare.m_oHelper.IsInLayer());
    ro.Sc_Show();
    EXPECT_TRUE(ro.IsVisible());
    EXPECT_TRUE(ro.m_oLensFlare.m_oHelper.IsInLayer());
    EXPECT_EQ(ro.m_oLensFlare.m_oHelper.GetSettings(), &roSettings.m_oSettingsGroup);
    ASSERT_EQ(ro.m_oLensFlare.m_oHelper.GetPool().m_vpRuntimes.GetLength(), 1u);
    EXPECT_EQ(ro.m_oLensFlare.m_oHelper.GetPool().m_vpRuntimes[0], pRuntime);
}

TEST_F(LightLensFlare, ASpawnerWithoutSettingsDrawsNothingButStillDebugDraws)
{
    Add<qCOmniLightGo>("NotSettings");
    qCLensFlareSpawner& ro = Add<qCLensFlareSpawner>("Spawner");
    ro.m_oLensFlare.m_oSettingsPtr.SetTargetName("level:NotSettings"_qs);
    ro.SetInitialPos(qCVec3(0, 0, 5));
    Register();
    EXPECT_FALSE(ro.m_oLensFlare.m_oHelper.IsInLayer());
    EXPECT_EQ(ro.m_oLensFlare.m_oHelper.GetPool().m_vpRuntimes.GetLength(), 0u);
    qCShapeCallImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    ro.DebugDraw(oRenderer, oInfo);
    EXPECT_EQ(oRenderer.m_sCalls, "sphere;arrow;icon Editor/Icon/icon-lens-instance.png;");
    oRenderer.m_sCalls.clear();
    oInfo.m_bAlternateMode = true;
    ro.DebugDraw(oRenderer, oInfo);
    EXPECT_EQ(oRenderer.m_sCalls, "");
}

// The main pipeline destroys its layers with it: a pipeline rebuilt while
// light lens flares are registered takes the shared layer along, and neither
// the flares nor the next registration may touch it after.
TEST_F(LightLensFlare, ARebuiltPipelineTakesTheSharedLayerWithoutLeavingItDangling)
{
    Add<qCOmniLightGo>("Omni");
    qCLightLensFlareGo& roA = AddFlare("A", "level:Omni");
    Register();
    ASSERT_NE(qCLightLensFlareGo::GetSharedLayer(), nullptr);
    ASSERT_TRUE(roA.m_oLensFlare.IsInLayer());

    BuildPipeline(true, true);   // the old pipeline and its layers are gone
    EXPECT_EQ(qCLightLensFlareGo::GetSharedLayer(), nullptr);
    EXPECT_EQ(roA.m_oLensFlare.GetLayer(), nullptr);
    EXPECT_FALSE(roA.m_oLensFlare.IsInLayer());
    Unregister();
    EXPECT_EQ(qCLightLensFlareGo::GetRegisteredCount(), 0u);

    // The next registration makes a new shared layer in the new pipeline.
    Register();
    qCLensRenderLayer* const pShared = qCLightLensFlareGo::GetSharedLayer();
    ASSERT_NE(pShared, nullptr);
    EXPECT_TRUE(InPipeline(pShared));
    EXPECT_TRUE(roA.m_oLensFlare.IsInLayer());

    // Taken out of the pipeline by someone else, who keeps it: the flare
    // leaves it and the last unregistration frees nothing.
    m_pPipeline->RemoveLayer(*pShared);
    EXPECT_EQ(qCLightLensFlareGo::GetSharedLayer(), nullptr);
    EXPECT_FALSE(roA.m_oLensFlare.IsInLayer());
    EXPECT_EQ(QuadsIn(roA.m_oLensFlare.m_oPool, pShared), 0u);
    Unregister();
    EXPECT_EQ(qCLightLensFlareGo::GetSharedLayer(), nullptr);
    delete pShared;
}
