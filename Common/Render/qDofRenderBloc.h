// The depth-of-field bloc: the source's depth turned into a circle of
// confusion with four planes, blurred horizontally then vertically with a
// radius bounded in pixels, and mixed with the sharp source. The layers
// belong to the pipeline; the holders own their parameters in the layers' sets.
#pragma once

#include "Common/Render/qPostFxRenderLayer.h"
#include "Common/Render/qRenderPipelineSettings.h"
#include "Common/Render/qShaderParamHolder.h"

class qCCamera;

class qCDofRenderBlocSettings : public qIRenderPipelineSettings
{
    qDECLARE_CLASS(qCDofRenderBlocSettings, qIRenderPipelineSettings, 257681285)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, minor 1
    unsigned int GetClassId() const override { return c_uClassId; }

    // The base, the five first values, then (from minor 1) the far mix factor.
    bool Serialize(qISerializer& a_roSerializer) override;
    void ResetToDefault() override;
    void LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio) override;

    float m_fNearBlurryPlaneZ = 0.0f;
    float m_fNearSharpPlaneZ = 1.0f;
    float m_fFarSharpPlaneZ = 100.0f;
    float m_fFarBlurryPlaneZ = 200.0f;
    float m_fMaxCoCRadiusRatio = 0.001f;
    float m_fFarMixFactor = 10.0f;
};

class qCDofRenderBloc : public qIRenderPipelineBloc
{
public:
    void CreateLayers(qCTResourcePtr<qCGfxView> const& a_rpView, qCRenderPipeline& a_roPipeline, qIRenderLayer& a_roSource,
                      bool a_bTwoColors);
    void Init();                            // the holders, after CreateLayers
    void Destroy();                         // before the layers go away
    void Update(qCCamera const& a_roCamera);
    void UpdateAutoRenderTargetSizeFactor(float a_fFactor);
    qIRenderLayer* GrabLastLayer() const override { return m_pComposite; }
    // Settings of another class are ignored; a value that is not finite takes
    // its default, and equal planes give a large finite normalise value.
    void ApplySettings(qIRenderPipelineSettings const& a_roSettings) override;
    static float ComputeNormalize(float a_fFrom, float a_fTo);   // 1 / (to - from), |to - from| at least 1e-6

    qCPostFxRenderLayer* m_pDepthToCoc = nullptr;
    qCPostFxRenderLayer* m_pFirstPass = nullptr;
    qCPostFxRenderLayer* m_pSecondPass = nullptr;
    qCPostFxRenderLayer* m_pComposite = nullptr;
    qCVec2ShaderParamHolder m_oNearFar;
    qCFloatShaderParamHolder m_oNearBlurry, m_oNearSharp, m_oFarSharp, m_oFarBlurry;
    qCFloatShaderParamHolder m_oNearNormalize, m_oFarNormalize;
    qCIntShaderParamHolder m_oFirstMaxRadius, m_oSecondMaxRadius;
    qCFloatShaderParamHolder m_oFarMixFactor;
};
