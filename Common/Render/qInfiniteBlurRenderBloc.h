// The infinite-blur bloc: the source copied to a fixed, normalised size (half
// a reference resolution), halved level by level, each level blurred both
// ways, and the levels added back with weights that grow with the level. The
// layers belong to the pipeline; the bloc only points at them.
#pragma once

#include "Common/Render/qPostFxRenderLayer.h"
#include "Common/Render/qRenderPipelineSettings.h"

class qCInfiniteBlurRenderBlocSettings : public qIRenderPipelineSettings
{
    qDECLARE_CLASS(qCInfiniteBlurRenderBlocSettings, qIRenderPipelineSettings, 256748956)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, minor 1
    unsigned int GetClassId() const override { return c_uClassId; }

    // The base, the three combine values, then (from minor 1) the reserved value.
    bool Serialize(qISerializer& a_roSerializer) override;
    void ResetToDefault() override;
    void LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio) override;

    float m_fCombineOffset = 3.0f;
    float m_fCombineExponent = 1.0f;
    float m_fCombineScale = 1.0f;
    float m_fReserved = 0.0f;               // stored and blended; nothing reads it
};

class qCInfiniteBlurRenderBloc : public qIRenderPipelineBloc
{
public:
    static constexpr unsigned int c_uMaxLevels = 7;

    // "DirectCopy" for level 0, the final-shader choice on.
    qIRenderLayer* CreateLayers(qCRenderPipeline& a_roPipeline, qIRenderLayer& a_roSource,
                                qCTResourcePtr<qCGfxView> const& a_rpView, qSTexturePixelFormat::Type a_eFormat);
    // The caller's level-0 shader; the final combine then adds with "IbCombinePass16".
    // Null when no level fits the view (a final combine is refused then).
    qIRenderLayer* CreateLayers(qCRenderPipeline& a_roPipeline, qIRenderLayer& a_roSource, qCResourceRef const& a_roLevel0,
                                qCTResourcePtr<qCGfxView> const& a_rpView, qSTexturePixelFormat::Type a_eFormat);
    qIRenderLayer* GrabLastLayer() const override { return m_pLastLayer; }
    // Settings of another class are ignored; a value that is not finite keeps the default.
    void ApplySettings(qIRenderPipelineSettings const& a_roSettings) override;
    void SetCombineParams(float a_fOffset, float a_fExponent, float a_fScale);
    float ComputeCombineWeight(unsigned int a_uLevel) const;
    qCVec2 ComputeFirstPassScaleRatio(qCUInt2 const& a_roViewSize) const;
    // Reloads the final combine's shader when it exists and the value changes.
    void SetKeepAlpha(bool a_bKeepAlpha);

    float m_fCombineOffset = 3.0f;
    float m_fCombineExponent = 1.0f;
    float m_fCombineScale = 1.0f;
    unsigned int m_uReferenceWidth = 1920;
    unsigned int m_uReferenceHeight = 1080;
    bool m_bKeepAlpha = false;
    bool m_bCreateFinalCombine = false;
    unsigned int m_uMaxLevels = c_uMaxLevels;
    unsigned int m_uLevelCount = 0;
    qCPostFxRenderLayer* m_apDownLayers[c_uMaxLevels] = {};
    qCPostFxRenderLayer* m_apCombineLayers[c_uMaxLevels] = {};
    qCHorizontalBlurPostFx* m_apHBlurLayers[c_uMaxLevels] = {};
    qCVerticalBlurPostFx* m_apVBlurLayers[c_uMaxLevels] = {};
    qCFloatShaderParam* m_apPassWeights[c_uMaxLevels] = {};
    qIRenderLayer* m_pLastLayer = nullptr;
    qCPostFxRenderLayer* m_pFinalCombine = nullptr;
    qCRenderPipeline* m_pPipeline = nullptr;

private:
    qIRenderLayer* _CreateLayers(qCRenderPipeline& a_roPipeline, qIRenderLayer& a_roSource, qCResourceRef const& a_roLevel0,
                                 qCTResourcePtr<qCGfxView> const& a_rpView, qSTexturePixelFormat::Type a_eFormat,
                                 bool a_bFinalShaderChoice);
};
