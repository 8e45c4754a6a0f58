// Screen-space ambient occlusion: one layer samples a hemisphere kernel of up
// to 32 directions rotated by a 4x4 noise texture, a second blurs it. Kernel
// and noise come from seeds, so one settings object always gives one pattern.
// The layers belong to the pipeline; the holders own their parameters.
#pragma once

#include "Common/Render/qPostFxRenderLayer.h"
#include "Common/Render/qRenderPipelineSettings.h"
#include "Common/Render/qShaderParamHolder.h"

class qCCamera;

class qCSsaoRenderBlocSettings : public qIRenderPipelineSettings
{
    qDECLARE_CLASS(qCSsaoRenderBlocSettings, qIRenderPipelineSettings, 256741748)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, minor 2
    unsigned int GetClassId() const override { return c_uClassId; }

    // The base; kernel seed, noise seed, power, radius, count (before the
    // angle), angle, blur radius; from minor 1 the mix.
    bool Serialize(qISerializer& a_roSerializer) override;
    void ResetToDefault() override;
    // Every number moves; the unsigned ones are blended as floats and truncated.
    void LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio) override;

    uint32_t m_uKernelSeed = 0;
    uint32_t m_uNoiseSeed = 0;
    float m_fPower = 1.0f;
    float m_fRadius = 1.0f;
    float m_fMinKernelAngle = 0.08726646f;  // 5 degrees
    uint32_t m_uKernelCount = 16;           // at most 32 are used
    float m_fBlurRadius = 1.0f;
    float m_fSsaoMix = 0.0f;                // read by the game's pipeline, not by the bloc
    qCColor m_cColor = qCColor(0.0f, 0.0f, 0.0f, 1.0f);   // not read, not stored
};

class qCSsaoRenderBloc : public qIRenderPipelineBloc
{
public:
    static constexpr unsigned int c_uMaxKernel = 32;

    ~qCSsaoRenderBloc() override;

    void CreateLayers(qCTResourcePtr<qCGfxView> const& a_rpView, qCRenderPipeline& a_roPipeline, qIRenderLayer& a_roSource,
                      qCTResourcePtr<qCTexture> a_pNormals);
    // The holders, the kernel array and the noise; then seed 0, 16 directions, 30 degrees.
    void Init();
    void Destroy();                         // before the layers go away
    void Update(qCCamera const& a_roCamera);
    void UpdateAutoRenderTargetSizeFactor(float a_fFactor);
    qIRenderLayer* GrabLastLayer() const override { return m_pBlurLayer; }
    // Settings of another class are ignored; a value that is not finite takes its default.
    void ApplySettings(qIRenderPipelineSettings const& a_roSettings) override;

    // Directions written into "av3Kernel" (at most 32); "iKernelCount" is how many.
    void _ComputeSsaoKernel(uint32_t a_uSeed, uint32_t a_uCount, float a_fMinAngle);
    void _ComputeSsaoNoise(uint32_t a_uSeed);
    static void ComputeKernel(uint32_t a_uSeed, unsigned int a_uCount, float a_fMinAngle, qCVec3* a_pOut);
    static qCColor ComputeNoisePixel(float a_fR1, float a_fR2);   // a unit rotation, or (1, 0.5) for none

    qCPostFxRenderLayer* m_pSsaoLayer = nullptr;
    qCPostFxRenderLayer* m_pBlurLayer = nullptr;
    qCMatrix4ShaderParamHolder m_oInvProj, m_oProj;
    qCVec2ShaderParamHolder m_oNearFar;
    qCVec3ArrayShaderParam* m_pKernel = nullptr;
    qCIntShaderParamHolder m_oKernelCount;
    qCFloatShaderParamHolder m_oRadius, m_oPower, m_oTanHalfFov, m_oAspectRatio;
    qCTextureShaderParamHolder m_oNoise;
    qCVec2ShaderParamHolder m_oNoiseScale;
    qCTResourcePtr<qCTexture> m_pNoiseTexture;
    qCFloatShaderParamHolder m_oBlurRadius;
    qCVec2ShaderParamHolder m_oBlurNearFar;
};
