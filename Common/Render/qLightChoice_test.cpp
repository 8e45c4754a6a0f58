#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Common/Math/qBox3.h"
#include "Common/Render/q3dLight.h"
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

    // An overflow (mode 5) fills the four lights it kept.
    m_oConfig.Clear();
    for (int i = 0; i < 5; ++i)
        Omni(qCVec3(float(i), 0.0f, 0.0f), 8.0f);
    ASSERT_EQ(Choose(true), 5u);
    m_oParams.ComputeParams(oSet, m_oMaterial);
    EXPECT_EQ(pPos->GetUsedCount(), 4u);
    EXPECT_EQ(pPos->m_vtValues[3], qCVec3(3.0f, 0.0f, 0.0f));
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

namespace
{
// The light values as first written: every array built whole in locals, then
// copied in from element 0 (at most the capacity). Kept to check that filling
// the parameters entry by entry gives the same arrays.
void LightChoiceReferenceValues(qCLightsParams const& a_roParams, qCShaderParamSet& a_roSet,
                                qCMaterial const& a_roMaterial)
{
    unsigned int const uCount = a_roParams.GetLightCount();
    if (uCount == 0 || uCount > 4)
        return;
    auto const Vec4 = [&](char const* a_sz) {
        return dynamic_cast<qCVec4ArrayShaderParam*>(a_roSet._FindParam(qCGfxId(a_sz)));
    };
    auto* const pPos = dynamic_cast<qCVec3ArrayShaderParam*>(a_roSet._FindParam(qCGfxId("lightsPosArray")));
    qCVec3 avPos[4] = {};
    qCVec4 avColor[4] = {qCVec4(1, 1, 1, 1), qCVec4(1, 1, 1, 1), qCVec4(1, 1, 1, 1), qCVec4(1, 1, 1, 1)};
    qCVec4 avConfig[4] = {}, avConfig2[4] = {}, avDir[4] = {}, avMapSize[4] = {};
    bool bAnyShadowMap = false;
    for (unsigned int i = 0; i < uCount; ++i)
    {
        qCRenderLight const* const pLight = a_roParams.m_apLights[i];
        if (!pLight)
            continue;
        qCRenderLight const& r = *pLight;
        avPos[i] = r.m_vPosition;
        avColor[i] = qCVec4(r.m_cColor);
        float const fMax = r.m_fDistMax > r.m_fDistMin ? r.m_fDistMax : r.m_fDistMin + 0.01f;
        avConfig[i] = qCVec4(r.m_fDistMin, fMax, r.m_fAmbientIntensity, r.m_fDiffuseIntensity);
        avConfig2[i] = qCVec4(r.m_fSpecularExponent * a_roMaterial.GetSpecExponentMul(),
                              r.m_fSpecularIntensity * a_roMaterial.GetSpecIntensityMul(), 0.0f, 0.0f);
        avDir[i] = qCVec4(r.m_vDirection.m_fX, r.m_vDirection.m_fY, r.m_vDirection.m_fZ, std::cos(r.m_fConeAngle));
        if ((a_roParams.m_uState & qCLightsParams::c_uShadowsAllowed) && r.m_bHasShadow && r.m_pShadowSurface &&
            r.m_pShadowSurface->m_pShadowTexture.Get())
        {
            qCTexture const& roMap = *r.m_pShadowSurface->m_pShadowTexture;
            float const fW = float(roMap.GetWidth()), fH = float(roMap.GetHeight());
            avMapSize[i] = qCVec4(fW, fH, fW > 0.0f ? 1.0f / fW : 0.0f, fH > 0.0f ? 1.0f / fH : 0.0f);
            char szMatrix[] = "shadowMatrix0", szTexture[] = "shadowTexture0";
            szMatrix[12] = char('0' + i);
            szTexture[13] = char('0' + i);
            dynamic_cast<qCMatrix4ShaderParam*>(a_roSet._FindParam(qCGfxId(qCTStr<char>(szMatrix))))
                ->SetValue(r.m_pShadowSurface->m_mShadowMatrix);
            dynamic_cast<qCTextureShaderParam*>(a_roSet._FindParam(qCGfxId(qCTStr<char>(szTexture))))
                ->SetValue(r.m_pShadowSurface->m_pShadowTexture);
            bAnyShadowMap = true;
        }
    }
    pPos->SetValues(avPos, uCount);
    Vec4("lightsColorArray")->SetValues(avColor, uCount);
    Vec4("lightsConfigArray")->SetValues(avConfig, uCount);
    if (a_roParams.m_uState & qCLightsParams::c_uHasSpecular)
        Vec4("lightsConfig2Array")->SetValues(avConfig2, uCount);
    if (a_roParams.m_uState & qCLightsParams::c_uNeedsDirections)
        Vec4("lightsDirArray")->SetValues(avDir, uCount);
    if (bAnyShadowMap)
        Vec4("shadowMapSizeArray")->SetValues(avMapSize, uCount);
}
} // namespace

// Every light arrangement (empty slots, kinds, specular, directions, maps,
// arrays smaller than four, last frame's values left past the count) gives
// the same parameters as the whole-array reference above.
TEST_F(qCLightChoiceTest, ParametersMatchTheWholeArrayReferenceOnATableOfChoices)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    qCTResourcePtr<qCTexture> const pMap = qCTexture::RequestEmpty(qCUInt2(512, 128), qCRscRequest(1));
    ASSERT_NE(pMap.Get(), nullptr);
    qCShadowSurface oSurface;
    oSurface.m_pShadowTexture = pMap;
    oSurface.m_mShadowMatrix.m_af[3][1] = 0.25f;
    qCRenderLight aoLights[4];
    for (unsigned int u = 0; u < 4; ++u)
    {
        qCRenderLight& r = aoLights[u];
        r.m_uType = u == 1 ? qCRenderLight::Spot : qCRenderLight::Omni;
        r.m_vPosition = qCVec3(float(u), 2.0f - float(u), 0.5f * float(u));
        r.m_vDirection = qCVec3(0.0f, -1.0f, float(u) * 0.1f);
        r.m_cColor = qCColor(0.1f * float(u + 1), 0.5f, 1.0f - 0.2f * float(u), 1.0f);
        r.m_fDistMin = 1.0f + float(u);
        r.m_fDistMax = u == 2 ? 1.0f : 6.0f + float(u);   // one band of no width
        r.m_fAmbientIntensity = 0.1f * float(u);
        r.m_fDiffuseIntensity = 1.0f - 0.1f * float(u);
        r.m_fSpecularExponent = 8.0f + float(u);
        r.m_fSpecularIntensity = 0.5f * float(u);
        r.m_fConeAngle = 0.3f + 0.2f * float(u);
        r.m_bHasShadow = u != 3;
        r.m_pShadowSurface = u == 2 ? nullptr : &oSurface;
    }
    m_oMaterial.UiSetSpecIntensityMul(1.5f);
    struct qSCase
    {
        unsigned int m_uCount;
        int m_aiLight[4];              // index into the lights, -1 for an empty slot
        unsigned int m_uFlags;         // state bits 29-31
        unsigned int m_uCapacity;      // of the colour, direction and map size arrays, made beforehand
    };
    unsigned int const S = qCLightsParams::c_uShadowsAllowed, H = qCLightsParams::c_uHasSpecular,
                       D = qCLightsParams::c_uNeedsDirections;
    qSCase const aCases[] = {
        {1, {0, -1, -1, -1}, 0, 4},        {2, {0, 3, -1, -1}, H, 4},         {3, {0, 1, 2, -1}, S | D, 4},
        {4, {0, 1, 2, 3}, S | H | D, 4},   {4, {3, 2, 1, 0}, S | H | D, 2},   {3, {3, -1, 2, -1}, H | D, 4},
        {2, {-1, -1, -1, -1}, S | H | D, 4}, {4, {2, 3, 2, 3}, S, 4},         {1, {1, -1, -1, -1}, S | D, 1},
        {4, {0, -1, 1, -1}, H | D, 3},     {0, {0, 1, 2, 3}, S | H | D, 4},   {5, {0, 1, 2, 3}, S | H | D, 4},
        {3, {3, -1, 0, -1}, S, 4},         {4, {2, -1, 3, 1}, S | D, 4},      {4, {3, 2, 0, 1}, S | H, 3},
        {4, {2, 3, -1, 1}, S, 2},
    };
    char const* const aszArrays[] = {"lightsColorArray", "lightsConfigArray", "lightsConfig2Array", "lightsDirArray",
                                     "shadowMapSizeArray"};
    for (qSCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "count " << c.m_uCount << " flags " << (c.m_uFlags >> 29) << " capacity "
                                        << c.m_uCapacity << " lights " << c.m_aiLight[0] << c.m_aiLight[1]
                                        << c.m_aiLight[2] << c.m_aiLight[3]);
        qCShaderParamSet oOld, oNew;
        for (qCShaderParamSet* pSet : {&oOld, &oNew})
        {
            // Three arrays made beforehand at the case's size; all hold last frame's values.
            pSet->AddParamVec4Array(qCGfxId("lightsColorArray"), c.m_uCapacity);
            pSet->AddParamVec4Array(qCGfxId("lightsDirArray"), c.m_uCapacity);
            pSet->AddParamVec4Array(qCGfxId("shadowMapSizeArray"), c.m_uCapacity);
            qSLightParamSlots oResolve;
            oResolve.Resolve(*pSet);
            for (unsigned int u = 0; u < 4; ++u)
                oResolve.m_pPos->m_vtValues[u] = qCVec3(-7.0f, float(u), 3.0f);
            for (char const* sz : aszArrays)
            {
                auto* const p = dynamic_cast<qCVec4ArrayShaderParam*>(pSet->_FindParam(qCGfxId(sz)));
                for (unsigned int u = 0; u < p->GetCapacity(); ++u)
                    p->m_vtValues[u] = qCVec4(-1.0f, float(u), 9.0f, 2.0f);
                p->m_uUsed = 1;
            }
            for (unsigned int u = 0; u < pSet->GetParamCount(); ++u)
                pSet->GetParam(u)->m_bModified = false;
        }
        qCLightsParams oParams;
        for (unsigned int u = 0; u < 4; ++u)
            oParams.m_apLights[u] = c.m_aiLight[u] < 0 ? nullptr : &aoLights[c.m_aiLight[u]];
        oParams.m_uState = c.m_uFlags | c.m_uCount;
        LightChoiceReferenceValues(oParams, oOld, m_oMaterial);
        qSLightParamSlots oSlots;
        oParams.ComputeParams(oSlots, oNew, m_oMaterial);

        ASSERT_EQ(oNew.GetParamCount(), oOld.GetParamCount());
        for (unsigned int u = 0; u < oNew.GetParamCount(); ++u)
        {
            qIShaderParam const* const pOld = oOld.GetParam(u);
            qIShaderParam const* const pNew = oNew.GetParam(u);
            ASSERT_EQ(pNew->m_oId, pOld->m_oId);
            EXPECT_EQ(pNew->m_bModified, pOld->m_bModified) << u;
            qCTString<char> sOld, sNew;
            pOld->FormatValue(sOld);
            pNew->FormatValue(sNew);
            EXPECT_EQ(std::string(sNew.m_sz, sNew.GetLength()), std::string(sOld.m_sz, sOld.GetLength())) << u;
        }
        auto const SameArray = [&](char const* a_sz) {
            auto* const pA = dynamic_cast<qCVec4ArrayShaderParam*>(oOld._FindParam(qCGfxId(a_sz)));
            auto* const pB = dynamic_cast<qCVec4ArrayShaderParam*>(oNew._FindParam(qCGfxId(a_sz)));
            ASSERT_EQ(pA->GetCapacity(), pB->GetCapacity()) << a_sz;
            EXPECT_EQ(pA->GetUsedCount(), pB->GetUsedCount()) << a_sz;
            for (unsigned int u = 0; u < pA->GetCapacity(); ++u)
                EXPECT_EQ(pA->m_vtValues[u], pB->m_vtValues[u]) << a_sz << " " << u;
        };
        for (char const* sz : aszArrays)
            SameArray(sz);
        auto* const pPosA = dynamic_cast<qCVec3ArrayShaderParam*>(oOld._FindParam(qCGfxId("lightsPosArray")));
        auto* const pPosB = dynamic_cast<qCVec3ArrayShaderParam*>(oNew._FindParam(qCGfxId("lightsPosArray")));
        EXPECT_EQ(pPosA->GetUsedCount(), pPosB->GetUsedCount());
        for (unsigned int u = 0; u < 4; ++u)
            EXPECT_EQ(pPosA->m_vtValues[u], pPosB->m_vtValues[u]) << u;
    }
}

namespace
{
// The reach test as first written, one axis after another. Kept to check
// that the light search's faster form answers the same.
bool LightChoiceReferenceReach(qCBox3 const& a_roBox, qCVec3 const& a_vCentre, float a_fRadius)
{
    auto const Offset = [](float a_f, float a_fMin, float a_fMax) { return std::min(std::max(a_f, a_fMin), a_fMax) - a_f; };
    float const fX = Offset(a_vCentre.m_fX, a_roBox.m_v3Min.m_fX, a_roBox.m_v3Max.m_fX);
    float const fY = Offset(a_vCentre.m_fY, a_roBox.m_v3Min.m_fY, a_roBox.m_v3Max.m_fY);
    float const fZ = Offset(a_vCentre.m_fZ, a_roBox.m_v3Min.m_fZ, a_roBox.m_v3Max.m_fZ);
    if (!(fX * fX + fY * fY + fZ * fZ <= a_fRadius * a_fRadius))
        return false;
    return std::fabs(fX) <= a_fRadius && std::fabs(fY) <= a_fRadius && std::fabs(fZ) <= a_fRadius;
}

struct qSLightReachCase
{
    qCBox3 m_oBox;
    qCVec3 m_vCentre;
    float m_fRadius;
};

// Hand-picked borders and odd values, then boxes and lights scattered round
// the border of reach (each axis and the diagonal), from a fixed seed.
std::vector<qSLightReachCase> LightReachCases()
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    float const fTiny = std::numeric_limits<float>::denorm_min(), fHuge = std::numeric_limits<float>::max();
    qCBox3 const oUnit(qCVec3(-1.0f), qCVec3(1.0f));
    std::vector<qSLightReachCase> v = {
        {oUnit, {3.0f, 0.0f, 0.0f}, 2.0f},             // exactly at the radius
        {oUnit, {0.0f, -3.0f, 0.0f}, 2.0f},
        {oUnit, {0.0f, 0.0f, 3.0f}, 2.0f},
        {oUnit, {3.0f, 0.0f, 0.0f}, 1.9999999f},
        {oUnit, {2.5f, 2.5f, 0.0f}, 2.0f},             // each axis within, the diagonal beyond
        {oUnit, {2.0f, 2.0f, 2.0f}, 1.7320508f},
        {oUnit, {0.5f, 0.0f, 0.0f}, 0.0f},             // inside, radius 0
        {oUnit, {0.5f, 0.0f, 0.0f}, -1.0f},            // inside, negative radius
        {oUnit, {3.0f, 0.0f, 0.0f}, -2.0f},            // its square reaches, the axes do not
        {oUnit, {-0.0f, 0.0f, -0.0f}, 0.0f},
        {oUnit, {fNaN, 0.0f, 0.0f}, 5.0f},
        {oUnit, {0.0f, fNaN, 0.0f}, 5.0f},
        {oUnit, {0.0f, 0.0f, 0.0f}, fNaN},
        {oUnit, {fInf, 0.0f, 0.0f}, 5.0f},
        {oUnit, {fInf, 0.0f, 0.0f}, fInf},
        {oUnit, {0.0f, -fInf, 0.0f}, fInf},
        {oUnit, {1e20f, 0.0f, 0.0f}, 1e20f},           // squares overflow
        {oUnit, {fHuge, fHuge, 0.0f}, fHuge},
        {oUnit, {1.0f + fTiny, 1.0f, 1.0f}, fTiny},
        {qCBox3(qCVec3(fNaN), qCVec3(fNaN)), {0.0f, 0.0f, 0.0f}, 1.0f},
        {qCBox3(qCVec3(0.0f, fNaN, 0.0f), qCVec3(1.0f)), {2.0f, 0.5f, 0.5f}, 1.5f},
        {qCBox3(qCVec3(2.0f), qCVec3(-2.0f)), {0.0f, 0.0f, 0.0f}, 1.0f},   // min above max
        {qCBox3(qCVec3(2.0f), qCVec3(-2.0f)), {3.0f, 3.0f, 3.0f}, 9.0f},
        {qCBox3(qCVec3(-fInf), qCVec3(fInf)), {1.0f, 2.0f, 3.0f}, 0.0f},
    };
    unsigned int uSeed = 12345u;
    auto const Next = [&uSeed](float a_fLo, float a_fHi) {
        uSeed = uSeed * 1664525u + 1013904223u;
        return a_fLo + (a_fHi - a_fLo) * float(uSeed >> 8) / float(1u << 24);
    };
    for (unsigned int u = 0; u < 3000; ++u)
    {
        qCVec3 const vMin(Next(-10.0f, 10.0f), Next(-10.0f, 10.0f), Next(-10.0f, 10.0f));
        qCBox3 const oBox(vMin, vMin + qCVec3(Next(0.0f, 4.0f), Next(0.0f, 4.0f), Next(0.0f, 4.0f)));
        qCVec3 const vCentre(Next(-16.0f, 16.0f), Next(-16.0f, 16.0f), Next(-16.0f, 16.0f));
        // The exact distance to the nearest point, nudged by up to a few ulps
        // either way, so the border is crossed both ways.
        qCVec3 const vNear(std::clamp(vCentre.m_fX, oBox.m_v3Min.m_fX, oBox.m_v3Max.m_fX),
                           std::clamp(vCentre.m_fY, oBox.m_v3Min.m_fY, oBox.m_v3Max.m_fY),
                           std::clamp(vCentre.m_fZ, oBox.m_v3Min.m_fZ, oBox.m_v3Max.m_fZ));
        float fRadius = (vNear - vCentre).GetNorm();
        for (int i = int(Next(-3.0f, 3.99f)); i != 0; i += i > 0 ? -1 : 1)
            fRadius = std::nextafter(fRadius, i > 0 ? fInf : -fInf);
        v.push_back({oBox, vCentre, u % 7 == 0 ? Next(0.0f, 20.0f) : fRadius});
    }
    return v;
}
} // namespace

// The light search takes an omni light, and a spot by the sphere round its
// cone, exactly when the one-axis-at-a-time reference says it reaches the box.
TEST_F(qCLightChoiceTest, ReachMatchesTheOneAxisReferenceOnATableOfBoxesAndLights)
{
    unsigned int uReached = 0, uMissed = 0;
    for (qSLightReachCase const& c : LightReachCases())
    {
        bool const bExpected = LightChoiceReferenceReach(c.m_oBox, c.m_vCentre, c.m_fRadius);
        (bExpected ? uReached : uMissed) += 1;
        m_oBox = c.m_oBox;
        m_oConfig.Clear();
        Omni(c.m_vCentre, c.m_fRadius);
        // Each light tested on its own, then through the reach boxes first.
        for (bool const bSealed : {false, true})
        {
            if (bSealed)
                m_oConfig.SealOmniReach();
            ASSERT_EQ(Choose(), bExpected ? 1u : 0u)
                << (bSealed ? "sealed " : "") << "omni (" << c.m_vCentre.m_fX << ", " << c.m_vCentre.m_fY << ", "
                << c.m_vCentre.m_fZ << ") r " << c.m_fRadius << ", box (" << c.m_oBox.m_v3Min.m_fX << ", "
                << c.m_oBox.m_v3Min.m_fY << ", " << c.m_oBox.m_v3Min.m_fZ << ")-(" << c.m_oBox.m_v3Max.m_fX << ", "
                << c.m_oBox.m_v3Max.m_fY << ", " << c.m_oBox.m_v3Max.m_fZ << ")";
        }

        // A spot whose cone's sphere is centred at the light's position plus
        // its axis times the distance computed from the angle.
        m_oConfig.Clear();
        qCRenderLight& rSpot = m_oConfig.m_pSpotLights[m_oConfig.m_uSpotCount++];
        rSpot = qCRenderLight();
        rSpot.m_uType = qCRenderLight::Spot;
        rSpot.m_vPosition = c.m_vCentre;
        rSpot.m_vDirection = qCVec3(0.0f, 0.0f, 1.0f);
        rSpot.m_fConeAngle = 0.4f;
        rSpot.m_fDistMax = c.m_fRadius;
        float const fDist = c.m_fRadius * (1.0f - std::tan(0.4f) * std::tan(1.5707963267948966f - 2.0f * 0.4f));
        bool const bSpot = LightChoiceReferenceReach(c.m_oBox, c.m_vCentre + rSpot.m_vDirection * fDist, fDist);
        ASSERT_EQ(Choose(), bSpot ? 1u : 0u) << "spot from (" << c.m_vCentre.m_fX << ", " << c.m_vCentre.m_fY << ", "
                                             << c.m_vCentre.m_fZ << ") r " << c.m_fRadius;
    }
    // The table crosses the border both ways.
    EXPECT_GT(uReached, 500u);
    EXPECT_GT(uMissed, 500u);
}

// A spot of a half turn or more reaches every side of its apex up to its
// maximum distance, not a sphere ahead of it; just under a quarter turn the
// sphere ahead is huge but still holds the apex's side.
TEST_F(qCLightChoiceTest, WideSpotsReachEverySideOfTheirApex)
{
    struct SCase
    {
        float m_fAngle;
        float m_fBoxZ;   // box centre on the axis, relative to the apex
        unsigned int m_uChosen;
    } const aCases[] = {
        {3.0f, -8.0f, 1u},        {3.0f, 8.0f, 1u},  {3.0f, -12.0f, 0u}, {1.5707964f, -8.0f, 1u},
        {3.14159265f, -9.0f, 1u}, {1.5f, 8.0f, 1u},  {1.5f, -8.0f, 0u},  {0.4f, -8.0f, 0u},
    };
    for (SCase const& c : aCases)
    {
        m_oConfig.Clear();
        qCRenderLight& rSpot = m_oConfig.m_pSpotLights[m_oConfig.m_uSpotCount++];
        rSpot = qCRenderLight();
        rSpot.m_uType = qCRenderLight::Spot;
        rSpot.m_vPosition = qCVec3(0.0f, 0.0f, 0.0f);
        rSpot.m_vDirection = qCVec3(0.0f, 0.0f, 1.0f);
        rSpot.m_fConeAngle = c.m_fAngle;
        rSpot.m_fDistMax = 10.0f;
        m_oBox = qCBox3(qCVec3(-0.5f, -0.5f, c.m_fBoxZ - 0.5f), qCVec3(0.5f, 0.5f, c.m_fBoxZ + 0.5f));
        EXPECT_EQ(Choose(), c.m_uChosen) << "angle " << c.m_fAngle << ", box at z " << c.m_fBoxZ;
    }
}

// Through the reach boxes the search takes the same lights in the same order,
// overflows at the same light and flags the same bits as testing every light,
// for sets of 1 to 11 lights (groups of four and a part) with odd radii among
// them; a light written by hand after sealing is still searched.
TEST_F(qCLightChoiceTest, SealedReachChoosesAsTheFullSearchOnATableOfLightSets)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN(), fInf = std::numeric_limits<float>::infinity();
    unsigned int uSeed = 777u;
    auto const Next = [&uSeed](float a_fLo, float a_fHi) {
        uSeed = uSeed * 1664525u + 1013904223u;
        return a_fLo + (a_fHi - a_fLo) * float(uSeed >> 8) / float(1u << 24);
    };
    float const afOdd[] = {fNaN, -1.0f, 0.0f, fInf};
    unsigned int uTaken = 0, uOverflows = 0;
    for (unsigned int uCase = 0; uCase < 400; ++uCase)
    {
        m_oConfig.Clear();
        unsigned int const uLights = 1 + uCase % 8;
        for (unsigned int u = 0; u < uLights; ++u)
        {
            float const fRadius = (uCase + u) % 13 == 0 ? afOdd[(uCase / 13) % 4] : Next(0.5f, 7.0f);
            Omni(qCVec3(Next(-6.0f, 6.0f), Next(-2.0f, 2.0f), Next(-6.0f, 6.0f)), fRadius).m_fSpecularIntensity =
                u % 2 == 0 ? 1.0f : 0.0f;
        }
        qCVec3 const vMin(Next(-6.0f, 6.0f), Next(-2.0f, 2.0f), Next(-6.0f, 6.0f));
        m_oBox = qCBox3(vMin, vMin + qCVec3(Next(0.0f, 3.0f), Next(0.0f, 3.0f), Next(0.0f, 3.0f)));
        qCRenderSettings::Grab().m_bFlagLightOverflow = uCase % 3 != 0;

        unsigned int const uFull = Choose();
        qCLightsParams const oFull = m_oParams;
        m_oConfig.SealOmniReach();
        ASSERT_EQ(Choose(), uFull) << uCase;
        ASSERT_EQ(qCLightsParams::CompareForBatchSort(oFull, m_oParams), 0) << uCase;
        uTaken += oFull.GetLightCount() > 0;
        uOverflows += uFull == 5;

        // Written by hand after sealing: at the box's centre, it reaches.
        if (uLights < 8)
        {
            Omni(m_oBox.GetCenter(), 1.0f);
            qCRenderSettings::Grab().m_bFlagLightOverflow = true;
            Choose();
            bool bFound = false;
            for (qCRenderLight const* p : m_oParams.m_apLights)
                bFound = bFound || p == &m_oConfig.m_pOmniLights[uLights];
            EXPECT_TRUE(bFound || m_oParams.GetLightCount() == 4) << uCase;
        }
    }
    // The table has boxes some lights reach, and boxes more than four reach.
    EXPECT_GT(uTaken, 100u) << uOverflows;
    EXPECT_GT(uOverflows, 3u) << uTaken;
}

// Lights the harvest adds keep their reach boxes in step: the search over
// them chooses as over the same lights written by hand (never sealed), and a
// Clear starts again.
TEST_F(qCLightChoiceTest, LightsAddedFromNodesAreSearchedAsTheSameLightsWrittenByHand)
{
    qCRenderLightConfig oAdded(8);
    qC3dOmniLight aoNodes[6];
    float const afAt[6][4] = {{3, 0, 0, 2.5f}, {0, 0, 2, 1.0f}, {-4, 1, 0, 3.5f}, {0, 4, 0, 2.9f},
                              {1, 1, 1, 0.5f}, {-1, -1, -6, 5.5f}};
    for (unsigned int u = 0; u < 6; ++u)
    {
        qCMatrix4 m;
        m.SetRow(3, qCVec3(afAt[u][0], afAt[u][1], afAt[u][2]));
        aoNodes[u].m_mWorld = m;
        aoNodes[u].m_fDistMax = afAt[u][3];
    }
    for (unsigned int uRound = 0; uRound < 2; ++uRound)
    {
        oAdded.Clear();
        m_oConfig.Clear();
        unsigned int const uCount = uRound == 0 ? 6 : 3;    // fewer after a Clear
        for (unsigned int u = 0; u < uCount; ++u)
        {
            qCRenderLight* const p = oAdded.AddLight(aoNodes[u]);
            ASSERT_NE(p, nullptr);
            Omni(p->m_vPosition, p->m_fDistMax) = *p;
        }
        for (int x = -6; x <= 6; ++x)
            for (int z = -7; z <= 3; ++z)
            {
                m_oBox = qCBox3(qCVec3(float(x) - 0.5f, -0.5f, float(z) - 0.5f), qCVec3(float(x) + 0.5f, 0.5f, float(z)));
                unsigned int const uByHand = Choose();
                qCRenderLight const* apByHand[4];
                for (unsigned int i = 0; i < 4; ++i)
                    apByHand[i] = m_oParams.m_apLights[i] ? oAdded.m_pOmniLights + (m_oParams.m_apLights[i] - m_oConfig.m_pOmniLights)
                                                          : nullptr;
                m_oKey.m_uKey = 0;
                m_oParams.Init(m_oKey, true, m_oContext);
                m_oParams.FindLights(oAdded, m_oMaterial, m_oPrimitive);
                ASSERT_EQ(m_oKey.GetField(qCShaderCompileParam::c_uLightCountBit, qCShaderCompileParam::c_uLightCountWidth),
                          uByHand)
                    << x << ", " << z;
                for (unsigned int i = 0; i < 4; ++i)
                    ASSERT_EQ(m_oParams.m_apLights[i], apByHand[i]) << x << ", " << z << " slot " << i;
            }
    }
}
