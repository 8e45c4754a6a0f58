// The ambient and sun record: its defaults, blend and stored form.
#include "bridge/qCZ4AmbientLightingSettings.h"

#include <cmath>

#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCZ4AmbientLightingSettings);

void qCZ4AmbientLightingSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Z4 Ambient Lighting Settings"_qs);
    a_roMetaClass.SetIcon(qIcons::Options);
    // The minor given here and the 2 that Serialize takes when saving must be raised together.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
}

bool qCZ4AmbientLightingSettings::Serialize(qISerializer& a_roSerializer)
{
    if (!qIRenderPipelineSettings::Serialize(a_roSerializer))
        return false;
    // Saving writes the newest form; loading follows the minor stored with the object.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 2u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    // The chain stops at the first failure and fixes the stored order. The specular power of minor
    // 2 sits between fields of minor 1, so a minor 1 record goes from the sun colour straight to
    // the angle power. Fields a record lacks keep the values they had before loading.
    return qSTSerialize<qCColor>::Serialize(a_roSerializer, m_cSkyColor, "") &&
           qSTSerialize<qCColor>::Serialize(a_roSerializer, m_cGroundColor, "") &&
           a_roSerializer.Serialize(m_fRatio, "") &&
           (uMinor < 1 || qSTSerialize<qCColor>::Serialize(a_roSerializer, m_cSunColor, "")) &&
           (uMinor < 2 || a_roSerializer.Serialize(m_fSunSpecularPower, "")) &&
           (uMinor < 1 || (a_roSerializer.Serialize(m_fSunAnglePower, "") && a_roSerializer.Serialize(m_fSunYaw, "") &&
                           a_roSerializer.Serialize(m_fSunPitch, "")));
}

// Repeats the header's member initializers, so a changed default has to be changed in both places.
void qCZ4AmbientLightingSettings::ResetToDefault()
{
    m_cSkyColor = qZ4DefaultAmbientLightingSettings::c_cSkyColor;
    m_cGroundColor = qZ4DefaultAmbientLightingSettings::c_cGroundColor;
    m_fRatio = 1.0f;
    m_cSunColor = qZ4DefaultAmbientLightingSettings::c_cSunColor;
    m_fSunSpecularPower = 1.0f;
    m_fSunAnglePower = 1.0f;
    m_fSunYaw = 0.0f;
    m_fSunPitch = 1.5707964f;
}

void qCZ4AmbientLightingSettings::LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio)
{
    // Not checked: the other record must be of this same class.
    auto const& r = static_cast<qCZ4AmbientLightingSettings const&>(a_roOther);
    // Ratio 0 keeps the own value and 1 takes the other's. A yaw of 6.2 blended halfway to 0.1
    // gives 3.15, the long way round.
    auto const Mix = [a_fRatio](float a_fOwn, float a_fOther) { return a_fOwn * (1.0f - a_fRatio) + a_fOther * a_fRatio; };
    m_cSkyColor.Lerp(m_cSkyColor, r.m_cSkyColor, a_fRatio);
    m_cGroundColor.Lerp(m_cGroundColor, r.m_cGroundColor, a_fRatio);
    m_fRatio = Mix(m_fRatio, r.m_fRatio);
    m_cSunColor.Lerp(m_cSunColor, r.m_cSunColor, a_fRatio);
    m_fSunSpecularPower = Mix(m_fSunSpecularPower, r.m_fSunSpecularPower);
    m_fSunAnglePower = Mix(m_fSunAnglePower, r.m_fSunAnglePower);
    m_fSunYaw = Mix(m_fSunYaw, r.m_fSunYaw);
    m_fSunPitch = Mix(m_fSunPitch, r.m_fSunPitch);
}

qCVec3 qCZ4AmbientLightingSettings::ComputeSunDirection() const
{
    // Scaling both horizontal parts by this keeps the vector at length 1. At the default pitch it
    // is almost 0, so the result is about (0, 1, 0) whatever the yaw.
    float const fCosPitch = std::cos(m_fSunPitch);
    return qCVec3(std::sin(m_fSunYaw) * fCosPitch, std::sin(m_fSunPitch), std::cos(m_fSunYaw) * fCosPitch);
}
