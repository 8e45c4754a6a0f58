// The dynamic light component on the game scene's entity context: which
// entities it relights, and the box it samples the light boxes with.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Render/qGeometry.h"
#include "Common/Render/qRenderLight.h"
#include "bridge/qCZ4EntityCpntDynamicLight.h"
#include "bridge/qCZ4LightBlocGo.h"
#include "bridge/qCZ4MirrorCpnt_testutil.h"

namespace
{
struct qCZ4DynamicLightTest : qCZ4MirrorCpntTest
{
    ~qCZ4DynamicLightTest() override { m_oScene.m_vpLightBlocs.Clear(); }

    // A graphic object "Gfx" of a geometry with the given local box (none:
    // no graphic object component), and the light picking it.
    qCEntity* SpawnLit(bool a_bGraphic, qCBox3 const& a_roLocal)
    {
        qCEntityCpnt3dGraphicObjectSettings* const p =
            a_bGraphic ? AddCpnt<qCEntityCpnt3dGraphicObjectSettings>("Gfx") : nullptr;
        if (p)
            p->m_rrGeometry = qCTResourceRef<qCGeometry>("Models"_qs, "Lit.qgeo"_qs);
        Pick(AddCpnt<qCZ4EntityCpntDynamicLightSettings>("Light")->m_oGraphicObjectPicker, "Gfx");
        Begin();
        // No such file: the geometry is made in memory, as a load gives it.
        if (p)
        {
            p->m_rrGeometry.m_ptrResource = qCGeometry::Request(
                qCResourceRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCGeometry>::MetaClass(), false),
                qCRscRequest(0u));
            if (!p->m_rrGeometry.m_ptrResource.Get())
                return nullptr;
            p->m_rrGeometry.m_ptrResource->m_oBox = a_roLocal;
        }
        return Spawn(nullptr);
    }
    // An opaque light box of the level over the world box, its three lights
    // of one colour and direction.
    qCZ4LightBlocGo& AddBox(unsigned int a_uLevel, qCBox3 const& a_roWorld, qCColor const& a_c, qCVec3 const& a_vDir)
    {
        m_vpBoxes.emplace_back(std::make_unique<qCZ4LightBlocGo>());
        qCZ4LightBlocGo& ro = *m_vpBoxes.back();
        ro.SetWorldBox(a_roWorld);
        ro.m_uOcclusionLevel = a_uLevel;
        for (qSLightConfig& r : ro.m_asLightConfig)
            r = {a_c, a_vDir};
        m_oScene.m_vpLightBlocs.AddParam(&ro);
        return ro;
    }

    std::vector<std::unique_ptr<qCZ4LightBlocGo>> m_vpBoxes;
};

qCBox3 LitBox(float x0, float y0, float z0, float x1, float y1, float z1) { return qCBox3(qCVec3(x0, y0, z0), qCVec3(x1, y1, z1)); }
} // namespace

// The sampling box is the geometry's size (not doubled) centred on the entity
// (not on the geometry's own centre): a level-3 box only a little larger than
// it holds it wholly, a level-7 box holds half of it, whatever the rotation.
TEST_F(qCZ4DynamicLightTest, HalfOfEachLightFromAHalfCoveringHigherLevel)
{
    qCEntity* const pEntity = SpawnLit(true, LitBox(0, 0, 0, 1, 2, 1));
    ASSERT_NE(pEntity, nullptr);
    auto* const pLight = Cpnt<qCZ4EntityCpntDynamicLight>(*pEntity, "Light");
    ASSERT_NE(pLight, nullptr);
    ASSERT_NE(pLight->m_pGraphicObject, nullptr);
    EXPECT_TRUE(pLight->m_bPostUpdateConnected);
    AddBox(3, LitBox(9.45f, -1.05f, 4.45f, 10.55f, 1.05f, 5.55f), qCColor(1, 0, 0, 1), qCVec3(0, 2, 0));
    AddBox(7, LitBox(10.0f, -9.0f, -9.0f, 20.0f, 9.0f, 9.0f), qCColor(0, 0, 1, 1), qCVec3(3, 0, 0));
    qCQuaternion const qTurn = qCQuaternion::FromAtAndUp(qCVec3(1.0f, 0.3f, 0.2f), qCVec3(0.0f, 1.0f, 0.0f));
    for (qCQuaternion const& q : {qCQuaternion::Identity, qTurn})
    {
        pEntity->SetPosition(qCVec3(10.0f, 0.0f, 5.0f));
        pEntity->SetOrientation(q);
        m_oScene.Frame();
        qCRenderLightConfig const& ro = pLight->m_oLightConfig;
        ASSERT_EQ(ro.GetTotalLightsCount(), 3u);
        for (unsigned int n = 0; n < 3; ++n)
        {
            qCRenderLight const& r = ro.m_pDirectionalLights[n];
            EXPECT_NEAR(r.m_cColor.m_fR, 0.5f, 1e-5f) << n;
            EXPECT_NEAR(r.m_cColor.m_fG, 0.0f, 1e-5f) << n;
            EXPECT_NEAR(r.m_cColor.m_fB, 0.5f, 1e-5f) << n;
            EXPECT_NEAR(r.m_cColor.m_fA, 1.0f, 1e-5f) << n;
            // Half of (3, 0, 0) and half of (0, 2, 0), then normalised.
            EXPECT_NEAR(r.m_vDirection.m_fX, 3.0f / std::sqrt(13.0f), 1e-5f) << n;
            EXPECT_NEAR(r.m_vDirection.m_fY, 2.0f / std::sqrt(13.0f), 1e-5f) << n;
            EXPECT_EQ(r.m_vPosition, qCVec3(10.0f, 0.0f, 5.0f));
        }
        EXPECT_EQ(pLight->m_pGraphicObject->m_oMaterialOverride.m_pLightConfig, &pLight->m_oLightConfig);
    }
}

// No light box around: no light; a hidden graphic object keeps its last lights.
TEST_F(qCZ4DynamicLightTest, HiddenGraphicObjectIsNotRelit)
{
    qCEntity* const pEntity = SpawnLit(true, LitBox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f));
    ASSERT_NE(pEntity, nullptr);
    auto* const pLight = Cpnt<qCZ4EntityCpntDynamicLight>(*pEntity, "Light");
    ASSERT_NE(pLight, nullptr);
    m_oScene.Frame();
    EXPECT_EQ(pLight->m_oLightConfig.GetTotalLightsCount(), 0u);
    qCZ4LightBlocGo& roBox = AddBox(0, LitBox(-5, -5, -5, 5, 5, 5), qCColor(0, 1, 0, 1), qCVec3(0, 0, 1));
    m_oScene.Frame();
    ASSERT_EQ(pLight->m_oLightConfig.GetTotalLightsCount(), 3u);
    pLight->m_pGraphicObject->SetVisible(false);
    roBox.Sc_SetLightColor(qCColor(1, 1, 1, 1), 1);
    m_oScene.Frame();
    EXPECT_EQ(pLight->m_oLightConfig.m_pDirectionalLights[1].m_cColor, qCColor(0, 1, 0, 1));
    pLight->m_pGraphicObject->SetVisible(true);
    m_oScene.Frame();
    EXPECT_EQ(pLight->m_oLightConfig.m_pDirectionalLights[1].m_cColor, qCColor(1, 1, 1, 1));
}

TEST_F(qCZ4DynamicLightTest, NoGraphicObjectNeverJoinsThePostUpdate)
{
    qCEntity* const pEntity = SpawnLit(false, qCBox3());
    ASSERT_NE(pEntity, nullptr);
    auto* const pLight = Cpnt<qCZ4EntityCpntDynamicLight>(*pEntity, "Light");
    ASSERT_NE(pLight, nullptr);
    EXPECT_TRUE(pLight->IsActivated());
    EXPECT_EQ(pLight->m_pGraphicObject, nullptr);
    EXPECT_FALSE(pLight->m_bPostUpdateConnected);
    AddBox(0, LitBox(-5, -5, -5, 5, 5, 5), qCColor(0, 1, 0, 1), qCVec3(0, 0, 1));
    m_oScene.Frame();
    EXPECT_EQ(pLight->m_oLightConfig.GetTotalLightsCount(), 0u);
}
