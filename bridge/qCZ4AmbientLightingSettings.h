// The level's ambient and sun lighting: a sky and a ground colour blended by
// the normal's height, a ratio, and one sun given by colour, powers and two
// angles. The game pipeline turns the blended record into the lighting
// shader's global parameters.
#pragma once

#include "Common/Kernel/qColor.h"
#include "Common/Math/qVec3.h"
#include "Common/Render/qRenderPipelineSettings.h"

// The defaults, shared with the pipeline's initial shader parameters.
namespace qZ4DefaultAmbientLightingSettings
{
inline constexpr qCColor c_cSkyColor = qColors::White;
inline constexpr qCColor c_cGroundColor = qColors::White;
inline constexpr qCColor c_cSunColor = qColors::TransparentBlack;
} // namespace qZ4DefaultAmbientLightingSettings

class qCZ4AmbientLightingSettings : public qIRenderPipelineSettings
{
    qDECLARE_CLASS(qCZ4AmbientLightingSettings, qIRenderPipelineSettings, 256752704)

public:
    static void StaticConstructor(qCMetaClass& a_roMetaClass);   // label, icon, 1.2
    unsigned int GetClassId() const override { return c_uClassId; }

    // The base; sky, ground, ratio; from minor 1 the sun colour; from minor 2
    // the specular power; from minor 1 the angle power, yaw and pitch.
    bool Serialize(qISerializer& a_roSerializer) override;
    void ResetToDefault() override;          // the enabled flag stays
    // Plain numbers: no clamp, the angles not wrapped.
    void LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio) override;

    // (sin Y cos P, sin P, cos Y cos P): the direction the sun comes from.
    qCVec3 ComputeSunDirection() const;

    qCColor m_cSkyColor = qZ4DefaultAmbientLightingSettings::c_cSkyColor;
    qCColor m_cGroundColor = qZ4DefaultAmbientLightingSettings::c_cGroundColor;
    float m_fRatio = 1.0f;
    qCColor m_cSunColor = qZ4DefaultAmbientLightingSettings::c_cSunColor;
    float m_fSunSpecularPower = 1.0f;
    float m_fSunAnglePower = 1.0f;
    float m_fSunYaw = 0.0f;                  // radians
    float m_fSunPitch = 1.5707964f;          // radians: straight overhead
};
