/*
 * Checks that Init resets the state word and writes the key's shadow-quality field, and that the
 * mode setters replace the count bits and drop the specular flag while keeping the shadow switch.
 * The render settings are shared, so the test saves the value it changes and puts it back at the
 * end.
 */
#include "Common/Render/qLightsParams.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderSettings.h"

#include <gtest/gtest.h>

TEST(qCLightsParams, InitKeepsTheShadowSwitchAndTheModesWriteTheKey)
{
    qCLightsParams const oZero;
    EXPECT_EQ(oZero.m_uState, 0u);
    EXPECT_EQ(oZero.m_pKey, nullptr);

    qCRenderSettings& roSettings = qCRenderSettings::Grab();
    unsigned int const uWas = roSettings.m_uDefaultShadowQualityKey;
    roSettings.m_uDefaultShadowQualityKey = 0xB;          // only the low three bits count
    qCShaderCompileParam oKey;
    oKey.SetFromProgramUid(0);
    qCRenderContext const oContext;
    qCLightsParams oParams(oKey, true, oContext);
    EXPECT_EQ(oParams.m_uState, qCLightsParams::c_uShadowsAllowed);
    EXPECT_EQ(oParams.m_pContext, &oContext);
    EXPECT_EQ(oKey.GetField(qCShaderCompileParam::c_uShadowQualityBit, 3), 3u);

    // A count of 3 is set first because or-ing mode 6 onto it would give 7, so the next check
    // proves that the old count is cleared.
    oParams.m_uState |= qCLightsParams::c_uHasSpecular | 3u;
    oParams.SetNoLights();
    EXPECT_EQ(oParams.m_uState, qCLightsParams::c_uShadowsAllowed | 6u);
    EXPECT_EQ(oParams.GetLightCount(), 6u);
    EXPECT_EQ(oKey.GetField(qCShaderCompileParam::c_uLightCountBit, 3), 6u);
    oParams.SetDefaultLights();
    EXPECT_EQ(oKey.GetField(qCShaderCompileParam::c_uLightCountBit, 3), 7u);
    EXPECT_EQ(oKey.m_uKey, (7ull << 21) | (3ull << 4));

    oParams.Init(oKey, false, oContext);
    EXPECT_EQ(oParams.m_uState, 0u);
    roSettings.m_uDefaultShadowQualityKey = uWas;
}
