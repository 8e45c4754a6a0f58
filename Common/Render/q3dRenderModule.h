// The 3D render module: the render module a 3D back end derives from. It
// keeps the world, view and light parameter sets a draw sends per primitive,
// with cached pointers into them so that no draw looks a parameter up.
#pragma once

#include "Common/Render/qLightsParams.h"
#include "Common/Render/qRenderModule.h"

class qI3dRenderModule : public qIRenderModule
{
    qDECLARE_CLASS(qI3dRenderModule, qIRenderModule, 27170018)
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qI3dRenderModule() = default;
    ~qI3dRenderModule() override = default;

    // The base's resources, then "world", "normalWorld", "modelViewProj",
    // "viewProj" in the world set and "viewPos", "f2FogNearInvRange",
    // "f4FogColor" in the view set.
    void LoadModuleResources() override;
    void FreeModuleResources() override;     // empties the three sets, then the base's
    // A material without a shader gets nothing. Transforms {1, force}; in a
    // colour pass lights {0, force} (at most four), eye and fog {0, force};
    // the override's vertex {1, force} and, in a colour pass, pixel {0, force}
    // parameters when the context applies them per primitive.
    void ApplyPrimitiveParams(qCMaterial const& a_roMaterial, qCDrawPrimitiveEx const& a_roPrimitive,
                              qCRenderContext& a_roContext, qCRenderEffect& a_roEffect) override;

    qCShaderParamSet m_oWorldParams;
    qCShaderParamSet m_oViewParams;
    qCShaderParamSet m_oLightParams;        // refilled per primitive by its light parameters; only ApplyPrimitiveParams writes it
    qSLightParamSlots m_oLightSlots;        // m_oLightParams' light parameters, found once
    qCMatrix4ShaderParam* m_pWorld = nullptr;
    qCMatrix4ShaderParam* m_pNormalWorld = nullptr;
    // The upper 3x3 of the world matrix whose normal matrix m_pNormalWorld
    // holds (bit for bit), so that draws sharing an orientation (most props are
    // only moved) skip the inversion; only ApplyPrimitiveParams writes that
    // parameter. Forgotten when the parameters are made or freed.
    float m_afNormalWorldFrom[3][3] = {};
    bool m_bNormalWorldFromSet = false;
    // The light choice m_oLightParams was last filled for, values and
    // modified flags as that fill left them: a draw with the same lights in
    // the same state, under a material with the same specular multipliers,
    // while no light configuration changed, would write the very same, so it
    // skips the fill (most draws of a batch share their lights). Forgotten
    // when the parameters are made or freed.
    struct qSLightFill
    {
        qCRenderLight const* m_apLights[4] = {nullptr, nullptr, nullptr, nullptr};
        unsigned int m_uState = 0;
        float m_fSpecExponentMul = 0.0f;
        float m_fSpecIntensityMul = 0.0f;
        unsigned int m_uLightChanges = 0;
        bool m_bSet = false;
    };
    qSLightFill m_oLastLightFill;
    qCMatrix4ShaderParam* m_pModelViewProj = nullptr;
    qCMatrix4ShaderParam* m_pViewProj = nullptr;
    qCVec3ShaderParam* m_pViewPos = nullptr;
    qCVec2ShaderParam* m_pFogNearInvRange = nullptr;
    qCVec4ShaderParam* m_pFogColor = nullptr;
};
