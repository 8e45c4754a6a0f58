// A few values of the game's own: the distances over which coloured meshes
// fade out, and the render-target size factors of the ambient-occlusion and
// depth-of-field blocs.
#pragma once

#include "Common/Render/qRenderPipelineSettings.h"

class qCZ4GameRenderSettings : public qIRenderPipelineSettings
{
    qDECLARE_CLASS(qCZ4GameRenderSettings, qIRenderPipelineSettings, 269441333)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, icon, 1.1
    unsigned int GetClassId() const override { return c_uClassId; }

    // The base; start-disappear distance, maximum camera distance, occlusion
    // size factor; from minor 1 the depth-of-field size factor.
    bool Serialize(qISerializer& a_roSerializer) override;
    void ResetToDefault() override;          // the enabled flag stays
    void LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio) override;

    float m_fStartDisappearDist = 90.0f;    // metres
    float m_fMaxCameraDist = 100.0f;        // metres
    float m_fSsaoRtSizeFactor = 1.0f;
    float m_fDofRtSizeFactor = 1.0f;
};
