// The intensities of the three light-box lights (slot 0 ambient, 1 main,
// 2 back) as the light-box lighting gives them to its render lights.
#pragma once

#include "Common/Render/qRenderPipelineSettings.h"

class qCZ4DynamicLightSettings : public qIRenderPipelineSettings
{
    qDECLARE_CLASS(qCZ4DynamicLightSettings, qIRenderPipelineSettings, 260891159)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, icon, 1.0
    unsigned int GetClassId() const override { return c_uClassId; }

    // The base; nine floats: ambient 0, diffuse 0, specular 0, ambient 1,
    // diffuse 2, specular 1, ambient 2, diffuse 1, specular 2 (the stored
    // files hold the main and back diffuse values swapped).
    bool Serialize(qISerializer& a_roSerializer) override;
    void ResetToDefault() override;          // the enabled flag stays
    void LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio) override;

    float m_afAmbientIntensity[3] = {1.0f, 0.0f, 0.0f};
    float m_afDiffuseIntensity[3] = {0.0f, 1.0f, 1.0f};
    float m_afSpecularIntensity[3] = {0.0f, 0.0f, 0.0f};
};
