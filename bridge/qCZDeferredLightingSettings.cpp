// The deferred lights' fade record.
#include "bridge/qCZDeferredLightingSettings.h"

#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"

// Makes the fade distances a reflected settings class that is saved, reset and blended as one unit
// with its pipeline settings base.
qIMPLEMENT_CLASS(qCZDeferredLightingSettings);

void qCZDeferredLightingSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Z4 Deferred Lighting Settings"_qs);
    a_roMetaClass.SetIcon(qIcons::Options);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qCZDeferredLightingSettings::Serialize(qISerializer& a_roSerializer)
{
    // A failed step stops the chain, so if the base fails both distances keep their values. Start
    // before end is the stored order.
    return qIRenderPipelineSettings::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_fLightFadeStartDist, "") &&
           a_roSerializer.Serialize(m_fLightFadeEndDist, "");
}

void qCZDeferredLightingSettings::ResetToDefault()
{
    m_fLightFadeStartDist = 35.0f;
    m_fLightFadeEndDist = 45.0f;
}

void qCZDeferredLightingSettings::LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio)
{
    auto const& r = static_cast<qCZDeferredLightingSettings const&>(a_roOther);
    // Plain linear blend, with the ratio not clamped: 35 towards 55 at 0.25 gives 26.25 + 13.75 =
    // 40.
    m_fLightFadeStartDist = m_fLightFadeStartDist * (1.0f - a_fRatio) + r.m_fLightFadeStartDist * a_fRatio;
    m_fLightFadeEndDist = m_fLightFadeEndDist * (1.0f - a_fRatio) + r.m_fLightFadeEndDist * a_fRatio;
}
