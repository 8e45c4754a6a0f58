// Render lights filled from light nodes: the fields each kind copies, the spot
// types by shadow mode, the shadow face cull resolved against the settings,
// and a full kind refusing and counting.
#include "Common/Render/qRenderLight.h"

#include <gtest/gtest.h>

#include "Common/Render/q3dLight.h"
#include "Common/Render/qRenderSettings.h"

namespace
{
// World rows: x (1,0,0), y (0,0,1), z (0,-1,0), translation (3,4,5).
void _qRenderLightPlace(qI3dGraphNode& a_roNode)
{
    // The rotation is a quarter turn about x, so the y and z rows differ from each other and from
    // an unrotated matrix. A fill that reads the wrong row then gives a visibly wrong direction.
    qCMatrix4 m;
    float const af[4][4] = {{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {3, 4, 5, 1}};
    for (unsigned int r = 0; r < 4; ++r)
        for (unsigned int c = 0; c < 4; ++c)
            m.m_af[r][c] = af[r][c];
    // The world matrix is written straight into the node, so the test needs no scene around it.
    a_roNode.m_mWorld = m;
}
} // namespace

// Places one light of each kind in one configuration and compares the returned records field by
// field. Each kind lands in element 0 of its own array.
TEST(qCRenderLightConfig, AddLightCopiesEachKindsFields)
{
    qCRenderLightConfig oConfig(8);
    qC3dOmniLight oOmni;
    _qRenderLightPlace(oOmni);
    // These values all differ from the defaults of qCRenderLight (diffuse 2 against 1, maximum
    // distance 9 against 6), so a field that is not copied fails its check below.
    oOmni.m_cColor = qCColor(0.5f, 0.25f, 1.0f, 1.0f);
    oOmni.m_fDiffuseIntensity = 2.0f;
    oOmni.m_fAmbientIntensity = 0.1f;
    oOmni.m_fSpecularExponent = 8.0f;
    oOmni.m_fSpecularIntensity = 0.5f;
    oOmni.m_fShadowBiasBase = 0.01f;
    oOmni.m_fShadowBiasBoostRatio = 0.5f;
    oOmni.m_fDistMin = 1.0f;
    oOmni.m_fDistMax = 9.0f;
    oOmni.SetLightOutOfShadow(false);
    oOmni.m_vShadowOverridePosition = qCVec3(7.0f, 7.0f, 7.0f);   // inactive: not copied
    qCRenderLight* const pOmni = oConfig.AddLight(oOmni);
    // The answer is the array element itself, not a copy, so a caller can go on changing the light
    // through it.
    ASSERT_EQ(pOmni, &oConfig.m_pOmniLights[0]);
    EXPECT_EQ(pOmni->m_uType, unsigned(qCRenderLight::Omni));
    EXPECT_EQ(pOmni->m_cColor, oOmni.m_cColor);
    EXPECT_EQ(pOmni->m_fDiffuseIntensity, 2.0f);
    EXPECT_EQ(pOmni->m_fAmbientIntensity, 0.1f);
    EXPECT_EQ(pOmni->m_fSpecularExponent, 8.0f);
    EXPECT_EQ(pOmni->m_fSpecularIntensity, 0.5f);
    EXPECT_EQ(pOmni->m_fShadowBiasBase, 0.01f);
    EXPECT_EQ(pOmni->m_fShadowBiasBoostRatio, 0.5f);
    EXPECT_TRUE(pOmni->m_bFilled);
    // Filling from a node leaves this flag off; it belongs to the shadow-layer cache.
    EXPECT_FALSE(pOmni->m_bHasShadow);
    EXPECT_FALSE(pOmni->m_bLightOutOfShadow);
    EXPECT_EQ(pOmni->m_vPosition, qCVec3(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(pOmni->m_fDistMin, 1.0f);
    EXPECT_EQ(pOmni->m_fDistMax, 9.0f);
    EXPECT_EQ(pOmni->m_pSourceLight, &oOmni);
    EXPECT_FALSE(pOmni->m_bShadowOverrideActive);
    // Zero is the record's own default: the node's (7, 7, 7) stays behind because its override
    // flag is off.
    EXPECT_EQ(pOmni->m_vShadowOverridePosition, qCVec3(0.0f, 0.0f, 0.0f));

    qC3dSpotLight oSpot;
    _qRenderLightPlace(oSpot);
    oSpot.m_fAngleMax = 0.4f;
    // With the flag on, the half angle, direction and position of the override must all come
    // across.
    oSpot.m_bShadowOverrideActive = true;
    oSpot.m_fShadowOverrideHalfAngle = 0.3f;
    oSpot.m_vShadowOverrideDirection = qCVec3(0.0f, 0.0f, 1.0f);
    oSpot.m_vShadowOverridePosition = qCVec3(1.0f, 2.0f, 3.0f);
    qCRenderLight* const pSpot = oConfig.AddLight(oSpot);
    ASSERT_EQ(pSpot, &oConfig.m_pSpotLights[0]);
    EXPECT_EQ(pSpot->m_vDirection, qCVec3(0.0f, -1.0f, 0.0f)) << "the world z row";
    EXPECT_EQ(pSpot->m_fConeAngle, 0.4f);
    // The test never sets this distance: 20 comes from the spot node, while an unfilled record
    // would hold 6.
    EXPECT_EQ(pSpot->m_fDistMax, 20.0f);
    EXPECT_TRUE(pSpot->m_bShadowOverrideActive);
    EXPECT_EQ(pSpot->m_fShadowOverrideHalfAngle, 0.3f);
    EXPECT_EQ(pSpot->m_vShadowOverrideDirection, qCVec3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(pSpot->m_vShadowOverridePosition, qCVec3(1.0f, 2.0f, 3.0f));

    qC3dDirectionalLight oSun;
    _qRenderLightPlace(oSun);
    oSun.m_fShadowExtent = 50.0f;
    oSun.m_fShadowNear = 2.0f;
    oSun.m_fShadowFar = 80.0f;
    qCRenderLight* const pSun = oConfig.AddLight(oSun);
    ASSERT_EQ(pSun, &oConfig.m_pDirectionalLights[0]);
    EXPECT_EQ(pSun->m_uType, unsigned(qCRenderLight::Directional));
    EXPECT_EQ(pSun->m_vDirection, qCVec3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(pSun->m_vUp, qCVec3(0.0f, 0.0f, 1.0f)) << "the world y row";
    EXPECT_EQ(pSun->m_fShadowExtent, 50.0f);
    EXPECT_EQ(pSun->m_fShadowNear, 2.0f);
    EXPECT_EQ(pSun->m_fShadowFar, 80.0f);
    EXPECT_EQ(oConfig.GetTotalLightsCount(), 3u);
    EXPECT_EQ(oConfig.m_uRejectedCount, 0u);
}

// Runs two tables: shadow mode to render-light type, then the light's own face cull together with
// the settings' default.
TEST(qCRenderLightConfig, SpotTypesAndShadowFaceCullFollowTheLightAndTheSettings)
{
    // The settings are shared state that the second table changes, so a copy is kept and put back
    // at the end.
    qCRenderSettings const oSaved = qCRenderSettings::Get();
    struct
    {
        int m_iMode;
        unsigned int m_uType;
    } const aModes[] = {{0, qCRenderLight::Spot}, {1, qCRenderLight::SpotShadowOnly}, {2, qCRenderLight::SpotShadowAfterAll}};
    qCRenderLightConfig oConfig(4);
    for (auto const& r : aModes)
    {
        qC3dSpotLight oSpot;
        oSpot.m_iSpotShadowMode = r.m_iMode;
        // Clearing sets the counts to 0, so each new light is read back from element 0.
        oConfig.Clear();
        ASSERT_NE(oConfig.AddLight(oSpot), nullptr);
        EXPECT_EQ(oConfig.m_pSpotLights[0].m_uType, r.m_uType) << r.m_iMode;
    }

    // A light with its own value wins over the opposite default; a light with none follows the
    // default, true or false.
    struct
    {
        qCTriBool m_oCull;
        bool m_bDefault;
        bool m_bFront;
    } const aCulls[] = {{qCTriBool(true), false, true},  {qCTriBool(false), true, false},
                        {qCTriBool(), true, true},       {qCTriBool(), false, false}};
    for (auto const& r : aCulls)
    {
        qCRenderSettings::Grab().m_bDefaultShadowFrontFaceCull = r.m_bDefault;
        qC3dOmniLight oOmni;
        oOmni.m_oShadowFaceCull = r.m_oCull;
        oConfig.Clear();
        ASSERT_NE(oConfig.AddLight(oOmni), nullptr);
        EXPECT_EQ(oConfig.m_pOmniLights[0].m_bShadowFrontFaceCull, r.m_bFront) << r.m_bDefault;
    }
    qCRenderSettings::Grab() = oSaved;
}

// Fills the omni array to its capacity and checks that one more light changes only the rejected
// count.
TEST(qCRenderLightConfig, AFullKindRefusesAndCountsTheLightAsRejected)
{
    qCRenderLightConfig oConfig(128);
    qC3dOmniLight oOmni;
    for (unsigned int u = 0; u < 128; ++u)
        ASSERT_EQ(oConfig.AddLight(oOmni), &oConfig.m_pOmniLights[u]);
    // The count stays at 128 after the refusal, so it still describes valid elements only.
    EXPECT_EQ(oConfig.AddLight(oOmni), nullptr) << "the 129th";
    EXPECT_EQ(oConfig.m_uOmniCount, 128u);
    EXPECT_EQ(oConfig.m_uRejectedCount, 1u);
    qC3dSpotLight oSpot;
    EXPECT_NE(oConfig.AddLight(oSpot), nullptr) << "each kind has its own room";
    // Clear also resets the rejected count and makes element 0 available again.
    oConfig.Clear();
    EXPECT_EQ(oConfig.m_uRejectedCount, 0u);
    EXPECT_EQ(oConfig.AddLight(oOmni), &oConfig.m_pOmniLights[0]);

    // With capacity 0 even the first light is refused and counted.
    qCRenderLightConfig oNone(0);
    EXPECT_EQ(oNone.AddLight(oOmni), nullptr);
    EXPECT_EQ(oNone.m_uRejectedCount, 1u);
}
