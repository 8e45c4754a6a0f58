// The light-box intensities record.
#include "bridge/qCZ4DynamicLightSettings.h"

#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCZ4DynamicLightSettings);

void qCZ4DynamicLightSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Z4 Dynamic Light Settings"_qs);
    a_roMetaClass.SetIcon(qIcons::Options);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qCZ4DynamicLightSettings::Serialize(qISerializer& a_roSerializer)
{
    // The base part comes first in the stream, and its failure ends the call before any intensity
    // is touched.
    if (!qIRenderPipelineSettings::Serialize(a_roSerializer))
        return false;
    // The array fixes the stream order: the fifth float, for instance, goes to
    // m_afDiffuseIntensity[2]. Changing the order would put the values of existing files into
    // other fields.
    float* const apfStored[9] = {&m_afAmbientIntensity[0], &m_afDiffuseIntensity[0], &m_afSpecularIntensity[0],
                                 &m_afAmbientIntensity[1], &m_afDiffuseIntensity[2], &m_afSpecularIntensity[1],
                                 &m_afAmbientIntensity[2], &m_afDiffuseIntensity[1], &m_afSpecularIntensity[2]};
    for (float* const pf : apfStored)
        if (!a_roSerializer.Serialize(*pf, ""))
            return false;
    return true;
}

// Repeats the initial values of the members in the header, so the two must be changed together.
void qCZ4DynamicLightSettings::ResetToDefault()
{
    float const afAmbient[3] = {1.0f, 0.0f, 0.0f}, afDiffuse[3] = {0.0f, 1.0f, 1.0f};
    for (unsigned int u = 0; u < 3; ++u)
    {
        m_afAmbientIntensity[u] = afAmbient[u];
        m_afDiffuseIntensity[u] = afDiffuse[u];
        m_afSpecularIntensity[u] = 0.0f;
    }
}

// The other settings must be of this same class, since the cast is unchecked. Ratio 0 keeps the
// current values and 1 takes the other's: from 1.0 towards 0.0 at 0.25 gives 0.75.
void qCZ4DynamicLightSettings::LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio)
{
    auto const& r = static_cast<qCZ4DynamicLightSettings const&>(a_roOther);
    for (unsigned int u = 0; u < 3; ++u)
    {
        m_afAmbientIntensity[u] = m_afAmbientIntensity[u] * (1.0f - a_fRatio) + r.m_afAmbientIntensity[u] * a_fRatio;
        m_afDiffuseIntensity[u] = m_afDiffuseIntensity[u] * (1.0f - a_fRatio) + r.m_afDiffuseIntensity[u] * a_fRatio;
        m_afSpecularIntensity[u] = m_afSpecularIntensity[u] * (1.0f - a_fRatio) + r.m_afSpecularIntensity[u] * a_fRatio;
    }
}
