// What the 3D render module adds to the base: the per-primitive world, view,
// fog and light parameters.
#include "Common/Render/q3dRenderModule.h"

#include "Common/Basis/qCamera.h"
#include "Common/Render/qDrawPrimitive.h"
#include "Common/Render/qRenderContext.h"
#include "Common/Render/qRenderEffect.h"
#include "Common/Render/qRenderLight.h"
#include "Common/Render/qRenderSettings.h"

#include <cstring>

qIMPLEMENT_CLASS(qI3dRenderModule);

namespace
{
// Built once, on first use.
struct qSPrimitiveParamIds
{
    qCGfxId m_oWorld{"world"};
    qCGfxId m_oNormalWorld{"normalWorld"};
    qCGfxId m_oModelViewProj{"modelViewProj"};
    qCGfxId m_oViewProj{"viewProj"};
    qCGfxId m_oViewPos{"viewPos"};
    qCGfxId m_oFogNearInvRange{"f2FogNearInvRange"};
    qCGfxId m_oFogColor{"f4FogColor"};
};

qSPrimitiveParamIds const& _GrabPrimitiveParamIds()
{
    static qSPrimitiveParamIds const s_oIds;
    return s_oIds;
}

// Bit for bit, so -0 and +0 differ and a NaN matches only its own bits: the
// normal matrix depends on nothing else of the world matrix.
inline bool _SameOrientation(qCMatrix4 const& a_roWorld, float const (&a_raf)[3][3])
{
    return std::memcmp(a_roWorld.m_af[0], a_raf[0], sizeof(a_raf[0])) == 0 &&
           std::memcmp(a_roWorld.m_af[1], a_raf[1], sizeof(a_raf[1])) == 0 &&
           std::memcmp(a_roWorld.m_af[2], a_raf[2], sizeof(a_raf[2])) == 0;
}

// Bit for bit as well: a multiplier that is NaN fills NaN again.
inline bool _SameFill(qI3dRenderModule::qSLightFill const& a_roFill, qCLightsParams const& a_roLights,
                      float a_fExponentMul, float a_fIntensityMul)
{
    return a_roFill.m_bSet && a_roFill.m_uState == a_roLights.m_uState &&
           a_roFill.m_uLightChanges == qCRenderLightConfig::ms_uChanges &&
           std::memcmp(a_roFill.m_apLights, a_roLights.m_apLights, sizeof(a_roFill.m_apLights)) == 0 &&
           std::memcmp(&a_roFill.m_fSpecExponentMul, &a_fExponentMul, sizeof(float)) == 0 &&
           std::memcmp(&a_roFill.m_fSpecIntensityMul, &a_fIntensityMul, sizeof(float)) == 0;
}
} // namespace

void qI3dRenderModule::LoadModuleResources()
{
    qIRenderModule::LoadModuleResources();
    qSPrimitiveParamIds const& roIds = _GrabPrimitiveParamIds();
    m_pWorld = m_oWorldParams.AddParamMatrix4(roIds.m_oWorld);
    m_pNormalWorld = m_oWorldParams.AddParamMatrix4(roIds.m_oNormalWorld);
    m_pModelViewProj = m_oWorldParams.AddParamMatrix4(roIds.m_oModelViewProj);
    m_pViewProj = m_oWorldParams.AddParamMatrix4(roIds.m_oViewProj);
    m_pViewPos = m_oViewParams.AddParamVec3(roIds.m_oViewPos);
    m_pFogNearInvRange = m_oViewParams.AddParamVec2(roIds.m_oFogNearInvRange);
    m_pFogColor = m_oViewParams.AddParamVec4(roIds.m_oFogColor);
    m_bNormalWorldFromSet = false;
    m_oLastLightFill = qSLightFill();
}

void qI3dRenderModule::FreeModuleResources()
{
    m_oWorldParams.Clear();
    m_oViewParams.Clear();
    m_oLightParams.Clear();
    m_oLightSlots = qSLightParamSlots();
    m_oLastLightFill = qSLightFill();
    m_pWorld = m_pNormalWorld = m_pModelViewProj = m_pViewProj = nullptr;
    m_bNormalWorldFromSet = false;
    m_pViewPos = nullptr;
    m_pFogNearInvRange = nullptr;
    m_pFogColor = nullptr;
    qIRenderModule::FreeModuleResources();
}

void qI3dRenderModule::ApplyPrimitiveParams(qCMaterial const& a_roMaterial, qCDrawPrimitiveEx const& a_roPrimitive,
                                            qCRenderContext& a_roContext, qCRenderEffect& a_roEffect)
{
    // Without loaded resources there are no parameters to fill.
    if (!a_roMaterial.m_pShader.Get() || !m_pWorld)
        return;

    // A primitive without a transform is drawn where its vertices are.
    qCMatrix4 const& roWorld = a_roPrimitive.m_pWorldMatrix ? *a_roPrimitive.m_pWorldMatrix : qCMatrix4::Identity;
    // Products go straight into their parameters: a local matrix copied in
    // afterwards was read back before its element stores had landed.
    m_pWorld->SetValue(roWorld);
    m_pModelViewProj->m_tValue.Mul(a_roContext.m_oViewProj, roWorld);
    m_pModelViewProj->m_bModified = true;
    m_pViewProj->SetValue(a_roContext.m_oViewProj);
    if (!m_bNormalWorldFromSet || !_SameOrientation(roWorld, m_afNormalWorldFrom))
    {
        m_pNormalWorld->m_tValue.InvertTranspose3x3(roWorld);
        for (unsigned int i = 0; i < 3; ++i)
            std::memcpy(m_afNormalWorldFrom[i], roWorld.m_af[i], sizeof(m_afNormalWorldFrom[i]));
        m_bNormalWorldFromSet = true;
    }
    m_pNormalWorld->m_bModified = true;
    a_roEffect.ApplyParams(m_oWorldParams, qCRenderEffectApplyHint{1, true});

    if (a_roContext.m_bColorPass)
    {
        // Light counts above four are light modes (none, default): no light values then.
        if (a_roPrimitive.m_oLightsParams.GetLightCount() <= 4)
        {
            qCLightsParams const& roLights = a_roPrimitive.m_oLightsParams;
            float const fExponentMul = a_roMaterial.GetSpecExponentMul();
            float const fIntensityMul = a_roMaterial.GetSpecIntensityMul();
            if (!_SameFill(m_oLastLightFill, roLights, fExponentMul, fIntensityMul))
            {
                // The set holds the slots' parameters and nothing else once
                // they are resolved (only this fill adds to it).
                if (m_oLightSlots.IsResolved() && m_oLightParams.GetParamCount() == qSLightParamSlots::c_uParamCount)
                    m_oLightSlots.SetAllClear();
                else
                    m_oLightParams.SetAllClear();
                roLights.ComputeParams(m_oLightSlots, m_oLightParams, a_roMaterial);
                std::memcpy(m_oLastLightFill.m_apLights, roLights.m_apLights, sizeof(m_oLastLightFill.m_apLights));
                m_oLastLightFill.m_uState = roLights.m_uState;
                m_oLastLightFill.m_fSpecExponentMul = fExponentMul;
                m_oLastLightFill.m_fSpecIntensityMul = fIntensityMul;
                m_oLastLightFill.m_uLightChanges = qCRenderLightConfig::ms_uChanges;
                m_oLastLightFill.m_bSet = true;
            }
            a_roEffect.ApplyParams(m_oLightParams, qCRenderEffectApplyHint{0, true});
        }
        m_pViewPos->SetValue(a_roContext.GetEyePosition());
        qCFogSettings const* const pFog = a_roContext.m_pFogSettings;
        if (pFog && qCRenderSettings::Get().m_bFogEnabled && pFog->m_bEnabled)
        {
            float const fRange = pFog->m_fFar - pFog->m_fNear;
            m_pFogNearInvRange->SetValue(qCVec2(pFog->m_fNear, fRange != 0.0f ? 1.0f / fRange : 0.0f));
            m_pFogColor->SetValue(qCVec4(pFog->m_cColor));
        }
        else
        {
            m_pFogNearInvRange->m_bModified = false;
            m_pFogColor->m_bModified = false;
        }
        a_roEffect.ApplyParams(m_oViewParams, qCRenderEffectApplyHint{0, true});
    }

    if (a_roContext.m_bApplyPrimitiveParams && a_roPrimitive.m_pMaterialOverride)
    {
        a_roEffect.ApplyParams(a_roPrimitive.m_pMaterialOverride->m_oVxParams, qCRenderEffectApplyHint{1, true});
        if (a_roContext.m_bColorPass)
            a_roEffect.ApplyParams(a_roPrimitive.m_pMaterialOverride->m_oPxParams, qCRenderEffectApplyHint{0, true});
    }
}
