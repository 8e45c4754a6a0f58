// The distances over which the deferred point lights fade out with their
// distance from the camera.
#pragma once

#include "Common/Render/qRenderPipelineSettings.h"

class qCZDeferredLightingSettings : public qIRenderPipelineSettings
{
    qDECLARE_CLASS(qCZDeferredLightingSettings, qIRenderPipelineSettings, 269910927)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, icon, 1.0
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;      // the base; start, end
    void ResetToDefault() override;                             // the enabled flag stays
    void LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio) override;

    float m_fLightFadeStartDist = 35.0f;    // metres
    float m_fLightFadeEndDist = 45.0f;      // metres; 0: no fade
};
