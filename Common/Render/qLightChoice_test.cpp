#include <gtest/gtest.h>

#include <cmath>

#include "Common/Math/qBox3.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qLightsParams.h"
#include "Common/Render/qMaterial.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qShaderParamSet.h"
#include "Common/Render/qShadowSurface.h"
#include "Common/Render/qTexture.h"

namespace
{
// A unit box around the origin lit from a configuration the test fills.
class qCLightChoiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_oBox = qCBox3(qCVec3(-1.0f, -1.0f, -1.0f), qCVec3(1.0f, 1.0f, 1.0f));
        m_oPrimitive.m_pWorldBox = &m_oBox;
        m_oPrimitive.m_pMaterial = &m_oMaterial;
        m_oSaved = qCRenderSettings::Get();
    }
    void TearDown() override { qCRenderSettings::Grab() = m_oSaved; }

    qCRenderLight& Omni(qCVec3 const& a_vPosition, float a_fMax)
    {
        qCRenderLight& r = m_oConfig.m_pOmniLights[m_oConfig.m_uOmniCount++];
        r = qCRenderLight();
        r.m_vPosition = a_vPosition;
        r.m_fDistMax = a_fMax;
        return r;
    }
    // The light count (or mode) the choice wrote into the key.
    unsigned int Choose(bool a_bShadows = true)
    {
        m_oKey.m_uKey = 0;
        m_oParams.Init(m_oKey, a_bShadows, m_oContext);
        m_oParams.FindLights(m_oConfig, m_oMaterial, m_oPrimitive);
        return m_oKey.GetField(qCShaderCompileParam::c_uLightCountBit, qCShaderCompileParam::c_uLightCountWidth);
    }

    qCRenderLightConfig m_oConfig{8};
    qCMaterial m_oMaterial;
    qCBox3 m_oBox;
    qCDrawPrimitive m_oPrimitive;
    qCShaderCompileParam m_oKey;
    qCRenderContext m_oContext;
    qCLightsParams m_oParams;
    qCRenderSettings m_oSaved;
};
} // namespace

TEST_F(qCLightChoiceTest, AnOmniLightReachesTheNearestBoxPointWithinItsDistance)
{
    struct
    {
        char const* m_szCase;
        qCVec3 m_vPosition;
        float m_fMax;
        unsigned int m_uCount;
    } const aCases[] = {
        {"exactly at the maximum distance", {3.0f, 0.0f, 0.0f}, 2.0f, 1},
        {"just beyond it", {3.01f, 0.0f, 0.0f}, 2.0f, 0},
        {"inside the box", {0.5f, 0.0f, 0.0f}, 0.1f, 1},
        {"each axis within, the diagonal beyond", {2.5f, 2.5f, 0.0f}, 2.0f, 0},
        {"below, within", {0.0f, -2.0f, 0.0f}, 1.5f, 1},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szCase);
        m_oConfig.Clear();
        Omni(c.m_vPosition, c.m_fMax);
        EXPECT_EQ(Choose(), c.m_uCount);
        EXPECT_EQ(m_oParams.GetLightCount(), c.m_uCount);
    }
}

TEST_F(qCLightChoiceTest, TheModeTellsNoLightsDefaultLightsAndOverflow)
{
    EXPECT_EQ(Choose(), 6u);                // an empty configuration
    m_oConfig.m_uRejectedCount = 3;
    EXPECT_EQ(Choose(), 0u);                // lights were there, none taken: lit by none
    m_oConfig.m_uRejectedCount = 0;
    Omni(qCVec3(50.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_EQ(Choose(), 0u);
    qCRenderSettings::Grab().m_bForceDefaultLights = true;
    EXPECT_EQ(Choose(), 7u);
    qCRenderSettings::Grab().m_bForceDefaultLights = false;

    m_oConfig.Clear();
    for (int i = 0; i < 5; ++i)
        Omni(qCVec3(float(i) * 0.1f, 0.0f, 0.0f), 1.0f);
    EXPECT_EQ(Choose(), 5u);
    EXPECT_EQ(m_oParams.GetLightCount(), 4u);
    EXPECT_EQ(m_oParams.m_apLights[3], &m_oConfig.m_pOmniLights[3]);
    qCRenderSettings::Grab().m_bFlagLightOverflow = false;
    EXPECT_EQ(Choose(), 4u);                // the fifth is dropped silently
}

TEST_F(qCLightChoiceTest, KindsAreTakenOmniSpotDirectionalWithTheirTypeSpecularAndShadowBits)
{
    qCRenderLight& rOmni = Omni(qCVec3(2.0f, 0.0f, 0.0f), 3.0f);
    rOmni.m_bHasShadow = true;
    qCRenderLight& rSpot = m_oConfig.m_pSpotLights[m_oConfig.m_uSpotCount++];
    rSpot = qCRenderLight();
    rSpot.m_uType = qCRenderLight::SpotShadowOnly;
    rSpot.m_vPosition = qCVec3(0.0f, 0.0f, 3.0f);
    rSpot.m_vDirection = qCVec3(0.0f, 0.0f, -1.0f);
    rSpot.m_fConeAngle = 0.5f;
    rSpot.m_fDistMax = 10.0f;
    rSpot.m_fSpecularIntensity = 0.0f;
    qCRenderLight oSun;
    oSun.m_uType = qCRenderLight::Directional;
    m_oConfig.AddDirectionalRenderLight(oSun);

    EXPECT_EQ(Choose(), 3u);
    EXPECT_EQ(m_oKey.GetField(24, 3), 0u);  // LightType0: omni
    EXPECT_EQ(m_oKey.GetField(28, 3), 4u);  // LightType1: spot, shadow only
    EXPECT_EQ(m_oKey.GetField(32, 3), 2u);  // LightType2: directional
    EXPECT_EQ(m_oKey.GetField(27, 1), 1u);  // Specular0
    EXPECT_EQ(m_oKey.GetField(31, 1), 0u);  // Specular1: no specular intensity
    EXPECT_EQ(m_oKey.GetField(0, 1), 1u);   // Shadow0
    EXPECT_NE(m_oParams.m_uState & qCLightsParams::c_uNeedsDirections, 0u);
    EXPECT_NE(m_oParams.m_uState & qCLightsParams::c_uHasSpecular, 0u);

    // Shadows not allowed for the primitive, or off in the settings: no shadow bit.
    Choose(false);
    EXPECT_EQ(m_oKey.GetField(0, 4), 0u);
    qCRenderSettings::Grab().m_bShadows = false;
    Choose(true);
    EXPECT_EQ(m_oKey.GetField(0, 4), 0u);

    // A spot whose cone's sphere misses the box; only omni lights: no directions needed.
    rSpot.m_vPosition = qCVec3(0.0f, 0.0f, 30.0f);
    rSpot.m_fDistMax = 5.0f;
    m_oConfig.m_uDirectionalCount = 0;
    EXPECT_EQ(Choose(), 1u);
    EXPECT_EQ(m_oParams.m_uState & qCLightsParams::c_uNeedsDirections, 0u);
}

TEST_F(qCLightChoiceTest, BatchComparisonTellsTheSameLightsInTheSameOrder)
{
    Omni(qCVec3(0.5f, 0.0f, 0.0f), 2.0f);
    Omni(qCVec3(-0.5f, 0.0f, 0.0f), 2.0f);
    Choose();
    qCLightsParams const oFirst = m_oParams;
    Choose();
    EXPECT_EQ(qCLightsParams::CompareForBatchSort(oFirst, m_oParams), 0);
    std::swap(m_oConfig.m_pOmniLights[0], m_oConfig.m_pOmniLights[1]);
    qCLightsParams oSwapped = m_oParams;
    std::swap(oSwapped.m_apLights[0], oSwapped.m_apLights[1]);
    EXPECT_NE(qCLightsParams::CompareForBatchSort(oFirst, oSwapped), 0);
    EXPECT_NE(qCLightsParams::CompareForBatchSort(oSwapped, oFirst), 0);
    m_oConfig.m_uOmniCount = 1;
    Choose();
    EXPECT_NE(qCLightsParams::CompareForBatchSort(oFirst, m_oParams), 0);   // one light fewer
}

// The values a lit draw gets: only the chosen lights' entries, the optional
// arrays only when a light needs them, shadows only where allowed, and the
// parameters made once in the set.
TEST_F(qCLightChoiceTest, ComputeParamsFillsTheChosenLightsEntriesOnly)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    qCShaderParamSet oSet;
    // Modes 0, 6 and 7 write nothing.
    m_oConfig.m_uRejectedCount = 1;
    ASSERT_EQ(Choose(), 0u);
    m_oParams.ComputeParams(oSet, m_oMaterial);
    m_oParams.SetNoLights();
    m_oParams.ComputeParams(oSet, m_oMaterial);
    m_oParams.SetDefaultLights();
    m_oParams.ComputeParams(oSet, m_oMaterial);
    EXPECT_EQ(oSet.GetParamCount(), 0u);

    qCTResourcePtr<qCTexture> const pMap = qCTexture::RequestEmpty(qCUInt2(512, 256), qCRscRequest(1));
    ASSERT_NE(pMap.Get(), nullptr);
    qCShadowSurface oSurface;
    oSurface.m_pShadowTexture = pMap;
    oSurface.m_mShadowMatrix.m_af[3][0] = 0.5f;
    qCRenderLight& roA = Omni(qCVec3(0.0f, 2.0f, 0.0f), 3.0f);
    roA.m_fDistMin = 5.0f;   // not above: raised to min + 0.01
    roA.m_cColor = qCColor(1.0f, 0.0f, 0.0f, 1.0f);
    roA.m_fSpecularIntensity = 0.0f;
    roA.m_bHasShadow = true;
    roA.m_pShadowSurface = &oSurface;
    qCRenderLight& roB = Omni(qCVec3(0.0f, -2.0f, 0.0f), 10.0f);
    roB.m_fDistMin = 1.0f;
    roB.m_fSpecularIntensity = 0.0f;
    m_oMaterial.UiSetSpecIntensityMul(0.0f);
    ASSERT_EQ(Choose(false), 2u);
    m_oParams.ComputeParams(oSet, m_oMaterial);
    unsigned int const uParams = oSet.GetParamCount();
    EXPECT_EQ(uParams, 14u) << "six arrays, four matrices, four textures";
    auto* const pPos = dynamic_cast<qCVec3ArrayShaderParam*>(oSet._FindParam(qCGfxId("lightsPosArray")));
    auto* const pConfig = dynamic_cast<qCVec4ArrayShaderParam*>(oSet._FindParam(qCGfxId("lightsConfigArray")));
    auto* const pConfig2 = dynamic_cast<qCVec4ArrayShaderParam*>(oSet._FindParam(qCGfxId("lightsConfig2Array")));
    auto* const pDir = dynamic_cast<qCVec4ArrayShaderParam*>(oSet._FindParam(qCGfxId("lightsDirArray")));
    auto* const pSize = dynamic_cast<qCVec4ArrayShaderParam*>(oSet._FindParam(qCGfxId("shadowMapSizeArray")));
    auto* const pMatrix0 = dynamic_cast<qCMatrix4ShaderParam*>(oSet._FindParam(qCGfxId("shadowMatrix0")));
    auto* const pTexture0 = dynamic_cast<qCTextureShaderParam*>(oSet._FindParam(qCGfxId("shadowTexture0")));
    ASSERT_TRUE(pPos && pConfig && pConfig2 && pDir && pSize && pMatrix0 && pTexture0);
    EXPECT_EQ(pPos->GetUsedCount(), 2u);
    EXPECT_EQ(pPos->m_vtValues[0], qCVec3(0.0f, 2.0f, 0.0f));
    EXPECT_EQ(pConfig->m_vtValues[0], qCVec4(5.0f, 5.01f, 0.0f, 1.0f));
    EXPECT_EQ(pConfig->m_vtValues[1], qCVec4(1.0f, 10.0f, 0.0f, 1.0f));
    EXPECT_EQ(pConfig2->GetUsedCount(), 0u) << "no specular: bit 30 clear";
    EXPECT_EQ(pDir->GetUsedCount(), 0u) << "omni only: bit 31 clear";
    EXPECT_EQ(pSize->GetUsedCount(), 0u) << "shadows not allowed";
    EXPECT_EQ(pTexture0->GetValue().Get(), nullptr);

    // Shadows allowed, a spot with specular: every array, the first light's map.
    qCRenderLight& roSpot = m_oConfig.m_pSpotLights[m_oConfig.m_uSpotCount++];
    roSpot = qCRenderLight();
    roSpot.m_uType = qCRenderLight::Spot;
    roSpot.m_vPosition = qCVec3(0.0f, 3.0f, 0.0f);
    roSpot.m_vDirection = qCVec3(0.0f, -1.0f, 0.0f);
    roSpot.m_fDistMax = 10.0f;
    roSpot.m_fConeAngle = 0.5f;
    roSpot.m_fSpecularExponent = 4.0f;
    m_oMaterial.UiSetSpecIntensityMul(2.0f);
    ASSERT_EQ(Choose(true), 3u);
    m_oParams.ComputeParams(oSet, m_oMaterial);
    EXPECT_EQ(oSet.GetParamCount(), uParams) << "made once";
    EXPECT_EQ(pConfig2->GetUsedCount(), 3u);
    EXPECT_EQ(pConfig2->m_vtValues[2], qCVec4(4.0f * m_oMaterial.GetSpecExponentMul(), 2.0f, 0.0f, 0.0f));
    EXPECT_EQ(pDir->GetUsedCount(), 3u);
    EXPECT_NEAR(pDir->m_vtValues[2].m_fW, std::cos(0.5f), 1e-6f);
    EXPECT_EQ(pDir->m_vtValues[2].m_fY, -1.0f);
    EXPECT_EQ(pSize->GetUsedCount(), 3u);
    EXPECT_EQ(pSize->m_vtValues[0], qCVec4(512.0f, 256.0f, 1.0f / 512.0f, 1.0f / 256.0f));
    EXPECT_EQ(pMatrix0->GetValue().m_af[3][0], 0.5f);
    EXPECT_EQ(pTexture0->GetValue().Get(), pMap.Get());

    // Fewer lights: entries past the count keep last frame's values.
    m_oConfig.m_uSpotCount = 0;
    m_oConfig.m_uOmniCount = 1;
    ASSERT_EQ(Choose(true), 1u);
    m_oParams.ComputeParams(oSet, m_oMaterial);
    EXPECT_EQ(pPos->GetUsedCount(), 1u);
    EXPECT_EQ(pPos->m_vtValues[2], qCVec3(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(pConfig2->GetUsedCount(), 3u) << "not written without specular";
}

// A caller that keeps the slots (the 3d module for its light set) gets the
// same parameters, in the same order and with the same values, as one that
// looks them up each time; the slots stay unresolved until a light needs them.
TEST_F(qCLightChoiceTest, KeptSlotsFillTheSameParametersAsLookingThemUp)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    qCShaderParamSet oLookedUp, oKept;
    qSLightParamSlots oSlots;
    auto const Compute = [&] {
        m_oParams.ComputeParams(oLookedUp, m_oMaterial);
        m_oParams.ComputeParams(oSlots, oKept, m_oMaterial);
    };
    auto const Same = [&](char const* a_szName) {
        auto* const pA = dynamic_cast<qCVec4ArrayShaderParam*>(oLookedUp._FindParam(qCGfxId(a_szName)));
        auto* const pB = dynamic_cast<qCVec4ArrayShaderParam*>(oKept._FindParam(qCGfxId(a_szName)));
        ASSERT_TRUE(pA && pB) << a_szName;
        EXPECT_EQ(pA->GetUsedCount(), pB->GetUsedCount()) << a_szName;
        for (unsigned int u = 0; u < 4; ++u)
            EXPECT_EQ(pA->m_vtValues[u], pB->m_vtValues[u]) << a_szName << " " << u;
    };

    ASSERT_EQ(Choose(), 6u);
    Compute();
    EXPECT_FALSE(oSlots.IsResolved());
    EXPECT_EQ(oKept.GetParamCount(), 0u);

    qCRenderLight& roA = Omni(qCVec3(0.0f, 2.0f, 0.0f), 3.0f);
    roA.m_cColor = qCColor(1.0f, 0.0f, 0.0f, 1.0f);
    Omni(qCVec3(0.0f, -2.0f, 0.0f), 10.0f).m_fDistMin = 1.0f;
    ASSERT_EQ(Choose(), 2u);
    Compute();
    ASSERT_TRUE(oSlots.IsResolved());
    ASSERT_EQ(oKept.GetParamCount(), oLookedUp.GetParamCount());
    for (unsigned int u = 0; u < oKept.GetParamCount(); ++u)
        EXPECT_EQ(oKept.GetParam(u)->m_oId, oLookedUp.GetParam(u)->m_oId) << u;
    Same("lightsColorArray");
    Same("lightsConfigArray");

    // Other lights through the same slots: written where the set has them.
    m_oConfig.m_uOmniCount = 0;
    qCRenderLight& roC = Omni(qCVec3(0.0f, 0.5f, 0.0f), 4.0f);
    roC.m_cColor = qCColor(0.0f, 0.0f, 1.0f, 1.0f);
    roC.m_fDistMin = 2.0f;
    ASSERT_EQ(Choose(), 1u);
    Compute();
    EXPECT_EQ(oKept.GetParamCount(), oLookedUp.GetParamCount());
    Same("lightsColorArray");
    Same("lightsConfigArray");
    auto* const pPos = dynamic_cast<qCVec3ArrayShaderParam*>(oKept._FindParam(qCGfxId("lightsPosArray")));
    ASSERT_NE(pPos, nullptr);
    EXPECT_EQ(pPos->GetUsedCount(), 1u);
    EXPECT_EQ(pPos->m_vtValues[0], qCVec3(0.0f, 0.5f, 0.0f));
}
