// Lens flares against a recording render module: the pool's fade from the
// occlusion query, its layer membership and resynchronisation, the halo and
// advanced quads, and the stored forms of their settings.
#include "Common/Engine/qLensFlareKinds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Common/Basis/qCamera.h"
#include "Common/Kernel/qUnit.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qVariant.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Serialization/qValueSerialization.h"

namespace
{
// Answers queries as told: a result (state 3) or giving up (state 4).
class qCLensFlareRecordingModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    // Settles the query at once, without a device. The count goes up whether or not a result is
    // given.
    void GetQueryValue(qCRenderQueryParams& a_ro) override
    {
        ++m_uFetches;
        a_ro.m_uResult = m_bAnswer ? m_uResult : 0u;
        a_ro.m_uState = m_bAnswer ? 3u : 4u;
    }
    // The base class does the actual cancelling; this override just counts the call first.
    void CancelQuery(qCRenderQueryParams& a_ro) override
    {
        ++m_uCancels;
        qCRecordingRenderModule::CancelQuery(a_ro);
    }
    bool m_bAnswer = true;
    unsigned int m_uResult = 0;
    unsigned int m_uFetches = 0;
    unsigned int m_uCancels = 0;
};

// The light: position, forward and intensity an owner would give.
struct qSLensFlareTestLight
{
    // Tests change this between frames to move, turn or dim the light.
    qSLensFlareEmissionParam m_oParam;
    // Copies the whole parameter, so the pool starts from the light's full intensity before it
    // applies its fade.
    void Fill(qSLensFlareEmissionParam& a_ro) { a_ro = m_oParam; }
};

// A square 90 degree view from the origin along +Z with the light 10 units ahead, which keeps the
// expected numbers simple: one unit at that distance covers 0.1 of the half screen. Quads are
// built directly through the runtimes and read back from the mesh.
class qCLensFlareTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The render settings are global and several tests switch them, so a copy is kept for
        // TearDown to put back.
        m_oSaved = qCRenderSettings::Get();
        // A material made in memory is enough: the halo needs a non-null pointer and no file.
        m_pMaterial = qCMaterial::Request(
            qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCMaterial>::MetaClass(), false),
            qCRscRequest(4u));
        m_oCamera.SetPos(qCVec3(0, 0, 0));
        m_oCamera.SetLookAt(qCVec3(0, 0, 1), true);
        m_oCamera.SetHeightFovInDegree(90.0f);
        m_oCamera.m_fAspectOverride = 1.0f;
        m_oCamera.ComputeViewProjectionMatrix(qCUInt2(100, 100), m_mViewProj, false, false);
        m_oLight.m_oParam.m_vPosition = qCVec3(0, 0, 10);
        // Ten units ahead in the middle of the view, so an unmoved light projects to (0, 0).
        m_oLight.m_oParam.m_vDirection = qCVec3(0, 0, -1);   // towards the camera
        // Bound to the fixture's light by address, so a change to m_oLight counts from the next
        // emission call on.
        m_oPool.m_oEmissionCall = qCTCall1<qSLensFlareEmissionParam&>(&m_oLight, &qSLensFlareTestLight::Fill);
    }
    void TearDown() override
    {
        // Harmless for tests that have already left their layer themselves. Leaving comes before
        // Clear, which then deletes runtimes that are in no layer.
        m_oPool.RemoveFromLayer();
        m_oPool.Clear();
        qCRenderSettings::Grab() = m_oSaved;
    }
    // Settings a group owns come from their meta-class, as a load makes them.
    template <class T>
    static T* _New()
    {
        return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
    }
    qCHaloLensFlareRuntime& _Halo(qCHaloLensFlareSettings& a_roSettings)
    {
        // BuildMesh returns without a quad while the settings have no material, so the halo tests
        // need this.
        a_roSettings.m_pMaterial = m_pMaterial;
        auto* const p = static_cast<qCHaloLensFlareRuntime*>(a_roSettings.CreateRuntimeInstance());
        // Membership in the pool is what connects the runtime to m_oLight; the pool also deletes
        // it in Clear, while the settings stay with the test.
        m_oPool.Add(*p);
        return *p;
    }
    // The quads one runtime appends this frame: (x, y, half w, half h) each.
    std::vector<qCVec4> _Quads(qILensRenderQuad const& a_ro, float a_fAspect = 1.0f, bool a_bOcclusion = false)
    {
        // A new mesh for each call, so the result holds this frame's quads and nothing earlier.
        qSTriangleMesh oMesh;
        a_ro.BuildMesh(oMesh, m_mViewProj, m_oCamera, a_fAspect, m_pDepth, a_bOcclusion);
        std::vector<qCVec4> v;
        // Four vertices make a quad; an empty mesh skips the loop and gives an empty vector.
        for (unsigned int u = 0; u + 3 < oMesh.GetNbVertices(); u += 4)
        {
            // Vertices 0 and 2 are opposite corners: half their sum is the centre and half their
            // difference the half extents. This holds for quads without image rotation, which is
            // what these tests build.
            qCVec3 const& a = oMesh.m_vVertices[u].m_v3Position;
            qCVec3 const& c = oMesh.m_vVertices[u + 2].m_v3Position;
            v.push_back(qCVec4((a.m_fX + c.m_fX) * 0.5f, (a.m_fY + c.m_fY) * 0.5f, (c.m_fX - a.m_fX) * 0.5f,
                               (c.m_fY - a.m_fY) * 0.5f));
            // Remembered from the last quad; a call that yields no quad leaves the former values
            // standing.
            m_cLastColor = oMesh.m_vVertices[u].m_cColor;
            m_vLastUv = oMesh.m_vVertices[u].m_v2TexCoord;
        }
        return v;
    }

    // Declared ahead of the module, whose initializer takes it: members are built in order of
    // declaration.
    qSRenderCallLog m_oLog;
    qCLensFlareRecordingModule m_oModule{m_oLog};
    qCTResourcePtr<qCMaterial> m_pMaterial;
    // Null except in the depth test, which creates a target of its own.
    qCTResourcePtr<qCRenderTarget> m_pDepth;
    qCCamera m_oCamera;
    qCMatrix4 m_mViewProj;
    qSLensFlareTestLight m_oLight;
    qCLensFlareRuntimePool m_oPool;
    // The global settings as they were before the test.
    qCRenderSettings m_oSaved;
    qCColor m_cLastColor;
    qCVec2 m_vLastUv;
};
} // namespace

TEST(qCLensFlareRuntimePool, FadeFromTheVisibleRatio)
{
    struct
    {
        // Between the bounds the fade is (ratio - 0.25) / 0.3, so 0.4 gives 0.15 / 0.3 = 0.5. The
        // last row requires NaN to count as hidden.
        float fRatio, fFade;
    } const aCases[] = {{0.25f, 0.0f}, {0.4f, 0.5f}, {0.55f, 1.0f}, {0.1f, 0.0f}, {0.9f, 1.0f}, {std::nanf(""), 0.0f}};
    for (auto const& c : aCases)
        EXPECT_NEAR(qCLensFlareRuntimePool::ComputeFade(c.fRatio), c.fFade, 1e-6f) << c.fRatio;
}

TEST_F(qCLensFlareTest, QueryResultsFadeTheEmission)
{
    qCQueryRenderLayerPrim oPrim;
    m_oPool.m_pQueryPrim = &oPrim;
    qCRenderSettings::Grab().m_bLastFrameLensFlareQuery = false;     // slot 0, no pipeline needed
    // With alternation off, slot 0 is both filled by the loop below and read by the pool.
    qCQueryRenderLayerPrim::qSSlot& r = oPrim.m_aoSlots[0];
    struct qSCase
    {
        // Named in the failure message, since the rows share one set of checks.
        char const* szWhat;
        float fIntensity;
        // The sample count a fully visible light would reach; the ratio is the result over this.
        unsigned int uExpected;
        unsigned int uState;                // of the slot's query before the read
        bool bAnswer;
        unsigned int uResult;
        // The ratio kept from an earlier read. It decides the outcome when the query gives no
        // answer.
        float fStoredRatio;
        float fIntensityOut;
        unsigned int uStateOut;
    };
    // Second row: 550 of 1000 is 0.55, full fade. Third: 0.4 fades to 0.5, times intensity 0.8
    // gives 0.4. Fourth: without an answer the stored 0.4 still gives 0.5. Fifth: 100 of 1000
    // replaces the stored 0.55 and hides the light.
    qSCase const aCases[] = {
        {"nothing expected: hidden", 1, 0, 0, true, 0, 1.0f, 0.0f, 0},
        {"answered now: read the same frame", 1, 1000, 2, true, 550, 0.0f, 1.0f, 3},
        {"answered at 0.4: half", 0.8f, 1000, 2, true, 400, 1.0f, 0.4f, 3},
        {"given up: the stored ratio stays", 1, 1000, 2, false, 0, 0.4f, 0.5f, 4},
        {"already read: its result counts again", 1, 1000, 3, true, 100, 0.55f, 0.0f, 3},
        {"no light: disabled, pending query cancelled", 0, 1000, 2, true, 550, 1.0f, 0.0f, 0},
    };
    for (qSCase const& c : aCases)
    {
        // The slot and the module are set anew for each row, so no row depends on the one before.
        m_oLight.m_oParam.m_fIntensity = c.fIntensity;
        r.m_uExpected = c.uExpected;
        r.m_oQuery.m_uState = c.uState;
        // The value an already finished query carries; the fifth row counts on it.
        r.m_oQuery.m_uResult = 100;
        r.m_fRatio = c.fStoredRatio;
        m_oModule.m_bAnswer = c.bAnswer;
        m_oModule.m_uResult = c.uResult;
        qSLensFlareEmissionParam o;
        m_oPool.ComputeEmissionPositionAndDirection(o);
        EXPECT_NEAR(o.m_fIntensity, c.fIntensityOut, 1e-5f) << c.szWhat;
        EXPECT_EQ(r.m_oQuery.m_uState, c.uStateOut) << c.szWhat;
        // The primitive follows the light even in the rows where the fade or the light itself is
        // 0.
        EXPECT_EQ(oPrim.m_vPosition, qCVec3(0, 0, 10)) << c.szWhat;
        // A dark light must switch the query off, while a hidden one keeps it on, or it could not
        // be found visible again.
        EXPECT_EQ(oPrim.m_bEnabled, c.fIntensity > 0.0f) << c.szWhat;
    }
}

TEST_F(qCLensFlareTest, TheReaderTakesLastFramesSlotWhenAlternating)
{
    // Supplies the frame counter by which the pool chooses a slot when alternating.
    qCRenderPipeline oPipeline;
    qCLensRenderLayer* const pLayer = new qCLensRenderLayer;
    oPipeline.AddLayer(*pLayer);
    qCQueryRenderLayerPrim oPrim;
    m_oPool.m_pQueryPrim = &oPrim;
    // The pool reaches the pipeline's frame counter through its layer, so it has to join before
    // the cases run.
    m_oPool.AddToLayer(*pLayer, true);
    // The slots differ in their stored ratio alone, 1 against 0, so the resulting intensity tells
    // which one was read.
    oPrim.m_aoSlots[0].m_uExpected = 100;
    oPrim.m_aoSlots[0].m_fRatio = 1.0f;
    oPrim.m_aoSlots[1].m_uExpected = 100;
    oPrim.m_aoSlots[1].m_fRatio = 0.0f;
    struct
    {
        // Alternating, even frame 4 reads slot 1 and odd frame 5 reads slot 0, the slot of the
        // frame before. Without alternation both frames read slot 0.
        bool bAlternate;
        unsigned int uFrame;
        float fIntensity;                   // 1 reads slot 0, 0 reads slot 1
    } const aCases[] = {{true, 4, 0.0f}, {true, 5, 1.0f}, {false, 4, 1.0f}, {false, 5, 1.0f}};
    for (auto const& c : aCases)
    {
        qCRenderSettings::Grab().m_bLastFrameLensFlareQuery = c.bAlternate;
        oPipeline.m_uFrameCounter = c.uFrame;
        qSLensFlareEmissionParam o;
        m_oPool.ComputeEmissionPositionAndDirection(o);
        EXPECT_EQ(o.m_fIntensity, c.fIntensity) << c.uFrame << c.bAlternate;
    }
    // Must happen while the layer exists. The pool has no runtimes here, so no _OnLayerDestroyed
    // call would clear its layer pointer before TearDown uses it.
    m_oPool.RemoveFromLayer();
}

TEST_F(qCLensFlareTest, LayerMembershipAndResynchronisation)
{
    qCLensRenderLayer oLayer;
    qCLensFlareSettingsGroup oGroup;
    // Made through the meta-class because the group takes it over and deletes it later.
    auto* const pHalo = _New<qCHaloLensFlareSettings>();
    pHalo->m_pMaterial = m_pMaterial;
    oGroup.AddSetting(*pHalo);
    // Makes one runtime for the one settings object and puts it into the pool.
    oGroup.SynchronizeRuntimePool(m_oPool);
    ASSERT_EQ(m_oPool.m_vpRuntimes.GetLength(), 1u);
    auto* const pFirst = static_cast<qCHaloLensFlareRuntime*>(m_oPool.m_vpRuntimes[0]);
    // The back pointer is how a runtime finds its emission and fade.
    EXPECT_EQ(pFirst->m_pPool, &m_oPool);
    EXPECT_EQ(pFirst->m_pMaterial.Get(), m_pMaterial.Get());   // taken from the settings

    // Joining with occlusion on applies to runtimes already in the pool; the next block shows that
    // later ones do not inherit it.
    m_oPool.AddToLayer(oLayer, true);
    EXPECT_EQ(pFirst->m_pLayer, &oLayer);
    EXPECT_TRUE(pFirst->m_pQuadList->m_bOcclusion);

    // A runtime joining a pool already in a layer comes in with occlusion off.
    qCAdvancedLensFlareSettings oLoose;
    // Made from settings outside the group, so the pool now holds a runtime the group knows
    // nothing of.
    auto* const pJoined = static_cast<qILensFlareRsRuntime*>(oLoose.CreateRuntimeInstance());
    m_oPool.Add(*pJoined);
    EXPECT_EQ(pJoined->m_pLayer, &oLayer);
    EXPECT_FALSE(pJoined->m_pQuadList->m_bOcclusion);
    // Takes the extra runtime out again, so the pool matches the group before the next
    // synchronisation.
    m_oPool.RemoveAndDelete(*pJoined);

    // Same classes: the runtimes stay and follow the new settings; another
    // class: the pool is made again.
    auto* const pOther = _New<qCHaloLensFlareSettings>();
    // The replacement goes in before the old settings are deleted; what the group holds at
    // synchronisation is again a single halo.
    oGroup.AddSetting(*pOther);
    oGroup.DeleteSetting(*pHalo);
    oGroup.SynchronizeRuntimePool(m_oPool);
    ASSERT_EQ(m_oPool.m_vpRuntimes.GetLength(), 1u);
    // Pointer identity shows that the runtime was kept and not rebuilt as an equal one.
    EXPECT_EQ(m_oPool.m_vpRuntimes[0], pFirst);
    EXPECT_EQ(pFirst->m_pSettings, pOther);
    EXPECT_EQ(pFirst->m_pMaterial.Get(), nullptr);             // the new settings have none loaded
    // The classes are now halo and advanced, which no longer fit the pool's single runtime. The
    // pool is rebuilt, so pFirst must not be used past this point.
    oGroup.AddSetting(*_New<qCAdvancedLensFlareSettings>());
    oGroup.SynchronizeRuntimePool(m_oPool);
    ASSERT_EQ(m_oPool.m_vpRuntimes.GetLength(), 2u);
    EXPECT_EQ(m_oPool.m_vpRuntimes[0]->GetMetaClass(), qCTRegisterClass<qCHaloLensFlareRuntime>::MetaClass());
    EXPECT_EQ(m_oPool.m_vpRuntimes[1]->GetMetaClass(), qCTRegisterClass<qCAdvancedLensFlareRuntime>::MetaClass());
    // The pool stayed in its layer: the new runtimes went in with occlusion off.
    EXPECT_EQ(static_cast<qILensFlareRsRuntime*>(m_oPool.m_vpRuntimes[1])->m_pLayer, &oLayer);

    // The layer is a local of this test and is gone by the time TearDown runs.
    m_oPool.RemoveFromLayer();
    // Leaving takes the runtimes' quads out and no empty list stays behind.
    EXPECT_TRUE(oLayer.m_oQuadLists.IsEmpty());
    // The runtimes point at settings the local group owns, so they go before the group does.
    m_oPool.Clear();
}

TEST_F(qCLensFlareTest, DepthReadOcclusion)
{
    qCHaloLensFlareSettings oSettings;
    qCHaloLensFlareRuntime& r = _Halo(oSettings);
    // With this target set, _Quads passes a depth source to the runtimes as well.
    m_pDepth = qCRenderTarget::Request(qCRenderTarget::DynamicRef(), qCRscRequest(0u));
    m_pDepth->Create(qCUInt2(64, 64));
    m_oModule.m_bHasDepth = true;
    m_oModule.m_fDepth = 0.0f;              // the near plane: everything behind it is hidden
    qCMatrix4 const& m = m_mViewProj;
    struct
    {
        // For the last three points no pixel of the target can be compared, so they count as
        // visible even though the stored depth hides everything else.
        char const* szWhat;
        qCVec3 vPoint;
        bool bOccluded;
    } const aCases[] = {
        {"in view, behind the stored depth", qCVec3(0, 0, 10), true},
        {"behind the eye", qCVec3(0, 0, -10), false},
        {"on the eye plane", qCVec3(1, 0, 0), false},
        {"outside the target", qCVec3(100, 0, 1), false},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(r._IsPointOccluded(c.vPoint, m, m_oCamera, m_pDepth), c.bOccluded) << c.szWhat;
    // Same point as the first row; now the stored depth lies behind it, so the result flips.
    m_oModule.m_fDepth = 1.0f;              // the far plane: nothing in between
    EXPECT_FALSE(r._IsPointOccluded(qCVec3(0, 0, 10), m, m_oCamera, m_pDepth));

    // Nothing appended: the mesh stays, occluded or not.
    m_oModule.m_fDepth = 0.0f;
    qSTriangleMesh oMesh;
    // One quad is 4 vertices and 2 triangles, the very counts passed below, so nothing lies past
    // them.
    oMesh.Add2dQuadXY(qCVec2(0, 0), qCVec2(1, 1), 0);
    qSLensFlareEmissionParam oEmission;
    oEmission.m_vPosition = qCVec3(0, 0, 10);
    r._CheckOcclusionOnMesh(oEmission, oMesh, m, m_oCamera, m_pDepth, 4, 2);
    EXPECT_EQ(oMesh.GetNbVertices(), 4u);
    // A second quad past those counts: the hidden point cuts the mesh from 8 vertices back to 4.
    oMesh.Add2dQuadXY(qCVec2(0, 0), qCVec2(1, 1), 0);
    r._CheckOcclusionOnMesh(oEmission, oMesh, m, m_oCamera, m_pDepth, 4, 2);
    EXPECT_EQ(oMesh.GetNbVertices(), 4u);
    EXPECT_EQ(oMesh.GetNbTriangles(), 2u);
    oMesh.Add2dQuadXY(qCVec2(0, 0), qCVec2(1, 1), 0);
    // A point behind the eye counts as visible, so this time the appended quad survives.
    oEmission.m_vPosition = qCVec3(0, 0, -10);
    r._CheckOcclusionOnMesh(oEmission, oMesh, m, m_oCamera, m_pDepth, 4, 2);
    EXPECT_EQ(oMesh.GetNbVertices(), 8u);

    // The halo asks only with the flag, the switch and a target.
    EXPECT_EQ(_Quads(r, 1.0f, true).size(), 1u);
    // This is the switch IsDepthOcclusionOn reports. It was off above, so the quad stayed there
    // despite the flag and the target.
    qCRenderSettings::Grab().m_bHaloLensFlare = true;
    EXPECT_EQ(_Quads(r, 1.0f, true).size(), 0u);
    // With the flag off the depth is not asked, although the switch and the target are both in
    // place.
    EXPECT_EQ(_Quads(r, 1.0f, false).size(), 1u);
}

TEST_F(qCLensFlareTest, HaloQuad)
{
    qCHaloLensFlareSettings oSettings;
    oSettings.m_oColor = qCColor(1, 0.5f, 0.25f, 0.5f);
    // Half the texture's width and its full height, so the quad must come out half as wide but
    // just as high.
    oSettings.m_v2TextureClamp = qCVec2(0.5f, 1.0f);
    qCHaloLensFlareRuntime& r = _Halo(oSettings);
    std::vector<qCVec4> v = _Quads(r);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0].m_fX, 0.0f, 1e-6f);
    // Size 1 at 10 units with a 90 degree field: 0.1, times the clamp.
    EXPECT_NEAR(v[0].m_fZ, 0.05f, 1e-5f);
    EXPECT_NEAR(v[0].m_fW, 0.1f, 1e-5f);
    // Alpha is the colour's 0.5 times the light's intensity of 1; red, green and blue pass through
    // unscaled.
    EXPECT_EQ(m_cLastColor, qCColor(1, 0.5f, 0.25f, 0.5f));
    EXPECT_EQ(m_vLastUv, qCVec2(0.25f, 1.0f));   // least corner: (0.5 - cx/2, 0.5 + cy/2)
    oSettings.m_v2TextureClamp = qCVec2(1.0f, 1.0f);

    // Width/height ratio 2 on a square view: twice as high.
    oSettings.m_fAspectRatio = 2.0f;
    // Half width 0.1 times ratio 2 makes half height 0.2.
    v = _Quads(r);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0].m_fW, 2.0f * v[0].m_fZ, 1e-5f);
    oSettings.m_fAspectRatio = 1.0f;

    // The default angle ramp keeps the size when the light faces away.
    m_oLight.m_oParam.m_vDirection = qCVec3(0, 0, 1);
    // Facing is now -1 and is clamped to 0, where the ramp also holds 1.
    v = _Quads(r);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0].m_fZ, 0.1f, 1e-5f);

    // A centre off screen whose rectangle still reaches it is drawn.
    m_oLight.m_oParam.m_vPosition = qCVec3(-10.5f, 0, 10);     // x = 1.05 on screen
    // The rectangle spans 0.95 to 1.15, so a strip of it lies inside the edge at 1.
    EXPECT_EQ(_Quads(r).size(), 1u);
    m_oLight.m_oParam.m_vPosition = qCVec3(-12, 0, 10);
    // The centre is at 1.2 and the near edge at 1.1, past the screen.
    EXPECT_EQ(_Quads(r).size(), 0u);

    // Behind the camera, no light, no colour, negative size: nothing.
    m_oLight.m_oParam.m_vPosition = qCVec3(0, 0, -10);
    EXPECT_EQ(_Quads(r).size(), 0u);
    m_oLight.m_oParam.m_vPosition = qCVec3(0, 0, 10);
    m_oLight.m_oParam.m_fIntensity = 0.0f;
    EXPECT_EQ(_Quads(r).size(), 0u);
    m_oLight.m_oParam.m_fIntensity = 1.0f;
    // Written straight into the field, past the editor's minimum of 0, so BuildMesh's own size
    // test has to stop it.
    oSettings.m_fSize = -1.0f;
    EXPECT_EQ(_Quads(r).size(), 0u);
    // Size restored, so the black colour alone accounts for the missing quad, even with alpha 1.
    oSettings.m_fSize = 1.0f;
    oSettings.m_oColor = qCColor(0, 0, 0, 1);
    EXPECT_EQ(_Quads(r).size(), 0u);
}

TEST_F(qCLensFlareTest, AdvancedQuad)
{
    qCAdvancedLensFlareSettings oSettings;
    oSettings.m_oParam.m_pMaterial = m_pMaterial;
    auto* const pRuntime = static_cast<qCAdvancedLensFlareRuntime*>(oSettings.CreateRuntimeInstance());
    m_oPool.Add(*pRuntime);
    qCAdvancedLensRenderQuadParam& p = oSettings.m_oParam;
    // Screen x grows to the camera's left here, hence the sign change: -5 / 10 becomes 0.5, while
    // y keeps the opposite sign of the other axis' mirror.
    m_oLight.m_oParam.m_vPosition = qCVec3(-5, -2.5f, 10);     // on screen at (0.5, -0.25)
    struct
    {
        float fDispersal, fX, fY;
    } const aCases[] = {{1.0f, 0.5f, -0.25f}, {-1.0f, -0.5f, 0.25f}, {0.0f, 0.0f, 0.0f}};
    for (auto const& c : aCases)
    {
        // The runtime reads its settings at each build, so a changed parameter needs no
        // notification.
        p.m_fDispersal = c.fDispersal;
        std::vector<qCVec4> const v = _Quads(*pRuntime);
        ASSERT_EQ(v.size(), 1u) << c.fDispersal;
        EXPECT_NEAR(v[0].m_fX, c.fX, 1e-5f) << c.fDispersal;
        EXPECT_NEAR(v[0].m_fY, c.fY, 1e-5f) << c.fDispersal;
    }
    // The rotation offset turns about the centre before the dispersal.
    p.m_fDispersal = 2.0f;
    // A quarter turn takes (0.5, -0.25) to (0.25, 0.5); the dispersal of 2 then gives (0.5, 1).
    p.m_fRotationOffset = 3.1415927f * 0.5f;
    std::vector<qCVec4> v = _Quads(*pRuntime);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_NEAR(v[0].m_fX, 0.5f, 1e-5f);
    EXPECT_NEAR(v[0].m_fY, 1.0f, 1e-5f);
    p.m_fRotationOffset = 0.0f;
    p.m_fDispersal = 1.0f;

    // 16/9 with ratio 1: as wide as high in pixels.
    v = _Quads(*pRuntime, 16.0f / 9.0f);
    ASSERT_EQ(v.size(), 1u);
    // The half height keeps its default of 0.2; the aspect narrows the width to 0.1125 instead.
    EXPECT_NEAR(v[0].m_fW, 0.2f, 1e-6f);
    EXPECT_NEAR(v[0].m_fZ * 16.0f / 9.0f, v[0].m_fW, 1e-6f);

    // Emission max pi/2: a light facing away adds nothing.
    p.m_fEmissionAngleMax = 3.1415927f * 0.5f;
    EXPECT_EQ(_Quads(*pRuntime).size(), 1u);
    m_oLight.m_oParam.m_vDirection = qCVec3(0, 0, 1);
    EXPECT_EQ(_Quads(*pRuntime).size(), 0u);
    m_oLight.m_oParam.m_vDirection = qCVec3(0, 0, -1);
    // Behind the camera: nothing.
    m_oLight.m_oParam.m_vPosition = qCVec3(0, 0, -10);
    // The emission maximum is still pi/2 and the light now points directly away from the eye, so
    // the angle of pi already ends the build.
    EXPECT_EQ(_Quads(*pRuntime).size(), 0u);
}

namespace
{
// Writes a parameter set the way format version V laid it out; reads through
// the parameter set itself.
class qCLensFlareOldParam : public qISerializable
{
    qDECLARE_CLASS(qCLensFlareOldParam, qISerializable, 919501)
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& s) override
    {
        // Reading goes through the real parameter set, so the writer below is checked against the
        // code in use and not against itself.
        if (!s.IsSaving())
            return m_oParam.Serialize(s, "");
        // Written for the material and, from version 1 on, once more for the texture.
        qCResourceRef oEmpty(qCTRegisterClass<qCMaterial>::MetaClass());
        qCFloatRamp oRamp;
        oRamp.SetOrInsertAt(0.0f, 1.0f);
        qCColor c(1, 1, 1, 1);
        float fUnsized = m_fHalfHeight;
        bool bFlag = true;
        // Follows the reader's order: version, references, then a maximum and a ramp for emission
        // and the same again for incidence, then the colour.
        bool bOk = s.Serialize(m_uVersion, "") && oEmpty.Serialize(s, "") && (m_uVersion == 0 || oEmpty.Serialize(s, "")) &&
                   s.Serialize(m_fAngleMax, "") && oRamp.Serialize(s, "") && s.Serialize(m_fAngleMax, "") &&
                   oRamp.Serialize(s, "") && qSTSerialize<qCColor>::Serialize(s, c, "");
        // Old files hold width and height, later ones height and ratio, so the height changes
        // place as well.
        if (m_uVersion < 2)
            bOk = bOk && s.Serialize(m_fWidth, "") && s.Serialize(fUnsized, "");
        else
            bOk = bOk && s.Serialize(fUnsized, "") && s.Serialize(m_fRatio, "");
        // All five values differ, so a field read one place too early or late shows up in the
        // checks.
        float fRotation = 0.25f, fDispersal = -0.5f, fClampX = 0.75f, fClampY = 0.5f, fOffset = 0.125f;
        return bOk && s.Serialize(fRotation, "") && s.Serialize(fDispersal, "") &&
               (m_uVersion < 3 || s.Serialize(bFlag, "")) &&
               (m_uVersion < 4 || (s.Serialize(fClampX, "") && s.Serialize(fClampY, ""))) &&
               (m_uVersion < 5 || s.Serialize(fOffset, ""));
    }
    unsigned int m_uVersion = 5;
    // Written for both angle maxima, so one value tests both clamps.
    float m_fAngleMax = 1.0f;
    // The width goes into files before version 2 and the ratio into later ones.
    float m_fWidth = 0.4f, m_fHalfHeight = 0.2f, m_fRatio = 3.0f;

public:
    qCAdvancedLensRenderQuadParam m_oParam;
};
qIMPLEMENT_CLASS(qCLensFlareOldParam);
} // namespace

TEST(qCAdvancedLensRenderQuadParam, EveryFormatVersionReadsAndLaterOnesFail)
{
    // Runs one past c_uVersion, so the refusal of a later format is tested too.
    for (unsigned int uVersion = 0; uVersion <= 6; ++uVersion)
    {
        qCLensFlareOldParam oOld;
        oOld.m_uVersion = uVersion;
        std::string const sText = qTestSaveText(oOld);
        qCLensFlareOldParam oRead;
        bool const bRead = qTestLoadText(sText, oRead);
        EXPECT_EQ(bRead, uVersion <= 5) << uVersion;
        // A refused file has filled in no fields worth comparing.
        if (!bRead)
            continue;
        qCAdvancedLensRenderQuadParam const& p = oRead.m_oParam;
        EXPECT_EQ(p.m_fScreenHalfHeight, 0.2f) << uVersion;
        EXPECT_FLOAT_EQ(p.m_fWidthHeightRatio, uVersion < 2 ? 2.0f : 3.0f) << uVersion;   // (0.4, 0.2) before 2
        EXPECT_EQ(p.m_fImageRotation, 0.25f) << uVersion;
        EXPECT_EQ(p.m_fDispersal, -0.5f) << uVersion;
        // Fields a version did not store must keep the defaults of a newly built parameter set.
        EXPECT_EQ(p.m_v2TextureClamp, uVersion >= 4 ? qCVec2(0.75f, 0.5f) : qCVec2(1, 1)) << uVersion;
        EXPECT_EQ(p.m_fRotationOffset, uVersion >= 5 ? 0.125f : 0.0f) << uVersion;
        // The constructor names a sample material, so an empty reference here shows that the
        // stored one replaced it.
        EXPECT_TRUE(p.m_rrMaterial.IsEmpty()) << uVersion;
        EXPECT_EQ(p.m_pMaterial.Get(), nullptr) << uVersion;
    }

    // Out-of-range angles and sizes from a file are brought into range.
    struct
    {
        // Each input is paired with what must come back; the last row shows NaN ending on the
        // lower bounds.
        float fAngle, fAngleRead, fHeight, fHeightRead;
    } const aCases[] = {
        {0.0f, 0.01f, -1.0f, 0.0f},
        {10.0f, 3.1415927f, 1000.0f, 100.0f},
        {std::nanf(""), 0.01f, std::nanf(""), 0.0f},
    };
    for (auto const& c : aCases)
    {
        // The version stays at its default of 5, so the height is stored directly and not as half
        // of a size pair.
        qCLensFlareOldParam oOld;
        oOld.m_fAngleMax = c.fAngle;
        oOld.m_fHalfHeight = c.fHeight;
        qCLensFlareOldParam oRead;
        ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oOld), oRead));
        EXPECT_EQ(oRead.m_oParam.m_fEmissionAngleMax, c.fAngleRead);
        EXPECT_EQ(oRead.m_oParam.m_fIncidenceAngleMax, c.fAngleRead);
        EXPECT_EQ(oRead.m_oParam.m_fScreenHalfHeight, c.fHeightRead);
    }
}

TEST(qCHaloLensFlareSettings, StoredFormRoundTrips)
{
    qCHaloLensFlareSettings oSaved;
    // Replaces the constructor's sample material, so the read has no material to load.
    oSaved.m_rrMaterial = qCResourceRef(qCTRegisterClass<qCMaterial>::MetaClass());
    oSaved.m_fSize = 2.5f;
    oSaved.m_oColor = qCColor(0.5f, 0.25f, 1, 0.75f);
    oSaved.m_fAspectRatio = 1.5f;
    oSaved.m_v3WorldOffset = qCVec3(1, 2, 3);
    oSaved.m_fRotation = 0.5f;
    oSaved.m_v2TextureClamp = qCVec2(0.5f, 0.25f);
    // A third key between the two the constructor sets. The count of 3 after loading shows that
    // the keys were neither lost nor doubled.
    oSaved.m_oAngleToRadius.SetOrInsertAt(0.5f, 0.25f);
    qCHaloLensFlareSettings oRead;
    ASSERT_TRUE(qTestLoadText(qTestSaveText(oSaved), oRead));
    EXPECT_EQ(oRead.m_fSize, 2.5f);
    EXPECT_EQ(oRead.m_oColor, oSaved.m_oColor);
    EXPECT_EQ(oRead.m_fAspectRatio, 1.5f);
    EXPECT_EQ(oRead.m_v3WorldOffset, qCVec3(1, 2, 3));
    EXPECT_EQ(oRead.m_fRotation, 0.5f);
    EXPECT_EQ(oRead.m_v2TextureClamp, qCVec2(0.5f, 0.25f));
    EXPECT_EQ(oRead.m_oAngleToRadius.GetKeysCount(), 3u);
    EXPECT_TRUE(oRead.m_rrMaterial.IsEmpty());
    EXPECT_EQ(qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass()->GetVersion(), qMakeClassVersion(1, 3));

    qCAdvancedLensFlareSettings oAdvanced;
    oAdvanced.m_oParam.m_rrMaterial = qCResourceRef(qCTRegisterClass<qCMaterial>::MetaClass());
    // The last field stored, so it comes back right only if what precedes it was read in full.
    oAdvanced.m_oParam.m_fRotationOffset = 0.75f;
    oAdvanced.m_oParam.m_fWidthHeightRatio = 4.0f;
    qCAdvancedLensFlareSettings oAdvancedRead;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oAdvanced), oAdvancedRead));
    EXPECT_EQ(oAdvancedRead.m_oParam.m_fRotationOffset, 0.75f);
    EXPECT_EQ(oAdvancedRead.m_oParam.m_fWidthHeightRatio, 4.0f);
}

// Written by hand, each value of its own, so that two fields read in each
// other's place fail here.
TEST(qCLensFlareSettings, HandWrittenFilesLoadEachValueInItsPlace)
{
    std::string const sHead = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=4\n*Class0=";
    // Completes the class table: the tested class stands first, followed by its three bases, and
    // then the single object opens.
    std::string const sBases = "<[79609642]\n*Class1=qILensFlareRsSettings[79609642](1.0)<[79609644]\n"
                               "*Class2=qIRsSettings[79609644](1.0)<[1941868]\n*Class3=qISerializable[1941868](1.0)\n"
                               "*Objects=0\nObject=C0\n{\n";
    // Two keys of a ramp: (0, a) and (1, b).
    auto const Ramp = [](char const* a_szAt0, char const* a_szAt1) {
        // Besides the two values passed in, the text is fixed: a header, a key count of 2 and the
        // key positions 0 and 1.
        return std::string("u|=0\nf|=-3.40282347e+38\nf|=3.40282347e+38\nu|Vector.Length=2\nf|=0\nf|=") + a_szAt0 +
               "\nf|=1\nf|=" + a_szAt1 + "\n";
    };
    std::string const sNoRefs = "s|=\ns|=\ns|=\ns|=\n";
    // These fractions are exact in binary, as are the other test values, so the checks can compare
    // with EXPECT_EQ.
    std::string const sColor = "f|r=0.5\nf|g=0.25\nf|b=0.75\nf|a=0.875\n";

    qCHaloLensFlareSettings oHalo;
    // After the colour come ratio 1.5, offset (1, 2, 3), rotation 0.625, the intensity ramp, the
    // clamp pair and the angle ramp, as Serialize reads them for minor 3.
    ASSERT_TRUE(qTestLoadText(sHead + "qCHaloLensFlareSettings[132508267](1.3)" + sBases + "f|=2\n" + sNoRefs + sColor +
                                  "f|=1.5\nf|=1\nf|=2\nf|=3\nf|=0.625\n" + Ramp("0.25", "0.5") + "f|=0.375\nf|=0.125\n" +
                                  Ramp("0.0625", "0.1875") + "}\n",
                              oHalo));
    EXPECT_EQ(oHalo.m_fSize, 2.0f);
    EXPECT_TRUE(oHalo.m_rrMaterial.IsEmpty());
    EXPECT_EQ(oHalo.m_oColor, qCColor(0.5f, 0.25f, 0.75f, 0.875f));
    EXPECT_EQ(oHalo.m_fAspectRatio, 1.5f);
    EXPECT_EQ(oHalo.m_v3WorldOffset, qCVec3(1, 2, 3));
    EXPECT_EQ(oHalo.m_fRotation, 0.625f);
    // Evaluated right on a key, so the result is the stored value whatever happens between keys.
    EXPECT_EQ(oHalo.m_oIntensityToRadius.EvalAt(0.0f), 0.25f);
    EXPECT_EQ(oHalo.m_oIntensityToRadius.EvalAt(1.0f), 0.5f);
    EXPECT_EQ(oHalo.m_v2TextureClamp, qCVec2(0.375f, 0.125f));
    EXPECT_EQ(oHalo.m_oAngleToRadius.EvalAt(0.0f), 0.0625f);
    EXPECT_EQ(oHalo.m_oAngleToRadius.EvalAt(1.0f), 0.1875f);

    qCAdvancedLensFlareSettings oAdvanced;
    // The leading 5 is the parameter set's own version, so each field gated by version is present.
    ASSERT_TRUE(qTestLoadText(sHead + "qCAdvancedLensFlareSettings[79609646](1.0)" + sBases + "u|=5\n" + sNoRefs +
                                  "f|=2\n" + Ramp("0.5", "0.75") + "f|=1.5\n" + Ramp("0.125", "0.25") + sColor +
                                  "f|=0.375\nf|=2.5\nf|=0.0625\nf|=-0.5\nb|=1\nf|=0.625\nf|=0.8125\nf|=0.3125\n}\n",
                              oAdvanced));
    qCAdvancedLensRenderQuadParam const& p = oAdvanced.m_oParam;
    EXPECT_TRUE(p.m_rrMaterial.IsEmpty());
    // Like the other maximum of 1.5, within 0.01 to pi, so the clamping after the read leaves it
    // alone.
    EXPECT_EQ(p.m_fEmissionAngleMax, 2.0f);
    EXPECT_EQ(p.m_oEmissionAngleIntensity.EvalAt(0.0f), 0.5f);
    EXPECT_EQ(p.m_oEmissionAngleIntensity.EvalAt(1.0f), 0.75f);
    EXPECT_EQ(p.m_fIncidenceAngleMax, 1.5f);
    EXPECT_EQ(p.m_oIncidenceAngleIntensity.EvalAt(0.0f), 0.125f);
    EXPECT_EQ(p.m_oIncidenceAngleIntensity.EvalAt(1.0f), 0.25f);
    EXPECT_EQ(p.m_cColor, qCColor(0.5f, 0.25f, 0.75f, 0.875f));
    EXPECT_EQ(p.m_fScreenHalfHeight, 0.375f);
    EXPECT_EQ(p.m_fWidthHeightRatio, 2.5f);
    EXPECT_EQ(p.m_fImageRotation, 0.0625f);
    EXPECT_EQ(p.m_fDispersal, -0.5f);
    // Follows the dropped flag in the file; were the flag not consumed, these two values would not
    // line up.
    EXPECT_EQ(p.m_v2TextureClamp, qCVec2(0.625f, 0.8125f));
    EXPECT_EQ(p.m_fRotationOffset, 0.3125f);
}

// What the editor shows of the flare parameters, and the ranges it keeps them in.
TEST(qCLensFlareSettings, ReflectedParametersCarryTheirLabelsUnitsAndRanges)
{
    struct
    {
        qIMetaClass const* pClass;
        unsigned int uId;
        char const* szName;
        char const* szLabel;
        qCUnit const* pUnit;
        // Equal values mean that the attribute has no limit in the way, as for rotation and
        // dispersal, where negative numbers are allowed.
        float fIn, fKept;                   // a float value through the constraints
    } const aRows[] = {
        {qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass(), 132509483, "m_fSize", "Size", &qCUnit::M, -1.0f, 0.0f},
        {qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass(), 132509484, "m_fAspectRatio", "Width/height ratio",
         &qCUnit::Ratio, 500.0f, 500.0f},
        {qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass(), 132509487, "m_fRotation", "Rotation", &qCUnit::Rad,
         -7.0f, -7.0f},
        {qCTRegisterClass<qCAdvancedLensRenderQuadParam>::MetaClass(), 239194156, "m_fEmissionAngleMax", "Emission max",
         &qCUnit::Rad, 0.0f, 0.01f},
        {qCTRegisterClass<qCAdvancedLensRenderQuadParam>::MetaClass(), 239194158, "m_fIncidenceAngleMax",
         "Incidence max", &qCUnit::Rad, 4.0f, 3.1415927f},
        {qCTRegisterClass<qCAdvancedLensRenderQuadParam>::MetaClass(), 239194154, "m_fScreenHalfHeight",
         "Screen height", &qCUnit::Ratio, -0.5f, 0.0f},
        {qCTRegisterClass<qCAdvancedLensRenderQuadParam>::MetaClass(), 239194155, "m_fWidthHeightRatio",
         "Width/height ratio", &qCUnit::Ratio, 250.0f, 100.0f},
        {qCTRegisterClass<qCAdvancedLensRenderQuadParam>::MetaClass(), 239194153, "m_fDispersal", "Dispersal",
         &qCUnit::Ratio, -3.0f, -3.0f},
        {qCTRegisterClass<qCAdvancedLensRenderQuadParam>::MetaClass(), 239194152, "m_fRotationOffset",
         "Rotation offset", &qCUnit::Rad, 9.0f, 9.0f},
    };
    for (auto const& r : aRows)
    {
        qIMetaAttribute const* const p = r.pClass->FindAttribute(r.uId, false);
        ASSERT_NE(p, nullptr) << r.szName;
        EXPECT_STREQ(p->GetName().m_sz, r.szName);
        EXPECT_STREQ(p->GetLabel().m_sz, r.szLabel) << r.szName;
        // Compared by address: an attribute must refer to the shared unit object and not to an
        // equal one.
        EXPECT_EQ(p->m_oUnit.m_pCompute, r.pUnit) << r.szName;
        float f = r.fIn;
        qCVariant oValue;
        // The variant refers to f itself, so a constraint that corrects the value changes f, which
        // the last check reads.
        oValue.Construct(&f, *qTGetNativeMetaClass<float>(), false);
        // Succeeds for corrected values too: a size of -1 is brought to 0 and not rejected.
        EXPECT_TRUE(p->ApplyConstraints(oValue)) << r.szName;
        EXPECT_EQ(f, r.fKept) << r.szName;
    }
    EXPECT_STREQ(qCTRegisterClass<qCAdvancedLensRenderQuadParam>::MetaClass()->GetLabel().m_sz, "Advanced lens quad");
    EXPECT_STREQ(qCTRegisterClass<qCAdvancedLensFlareSettings>::MetaClass()->GetLabel().m_sz, "Advanced lens flare");
    EXPECT_STREQ(qCTRegisterClass<qCHaloLensFlareSettings>::MetaClass()->GetLabel().m_sz, "Halo lens flare");
}
