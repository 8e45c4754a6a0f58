// The fog record.
#include "bridge/qCZ4FogSettings.h"

#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Holds one fog record and supports storing, resetting and blending it. Construction goes through
// ResetToDefault, Serialize runs the base and then the members in a fixed order, and LerpTo moves
// this record in place towards another. A field added to the class has to be handled in all three.
qIMPLEMENT_CLASS(qCZ4FogSettings);

void qCZ4FogSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Z4 Fog Settings"_qs);
    a_roMetaClass.SetIcon(qIcons::Options);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
}

bool qCZ4FogSettings::Serialize(qISerializer& a_roSerializer)
{
    // The chain stops at the first part that fails, so the members after it are then not visited.
    return qIRenderPipelineSettings::Serialize(a_roSerializer) &&
           qSTSerialize<qCColor>::Serialize(a_roSerializer, m_cFogColor, "") && m_v2FogRange.Serialize(a_roSerializer, "") &&
           m_v2FogHeightRange.Serialize(a_roSerializer, "") && m_v2FogWorldHeightRange.Serialize(a_roSerializer, "") &&
           qSTSerialize<qCColor>::Serialize(a_roSerializer, m_cNearColor, "") && m_v2NearRange.Serialize(a_roSerializer, "");
}

void qCZ4FogSettings::ResetToDefault()
{
    m_cFogColor = qZ4DefaultFogSettings::c_cFogColor;
    m_v2FogRange = qZ4DefaultFogSettings::c_v2FogRange;
    m_v2FogHeightRange = qZ4DefaultFogSettings::c_v2FogHeightRange;
    m_v2FogWorldHeightRange = qZ4DefaultFogSettings::c_v2FogWorldHeightRange;
    m_cNearColor = qZ4DefaultFogSettings::c_cNearColor;
    m_v2NearRange = qZ4DefaultFogSettings::c_v2NearRange;
}

void qCZ4FogSettings::LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio)
{
    // The cast is unchecked: a_roOther has to be a qCZ4FogSettings.
    auto const& r = static_cast<qCZ4FogSettings const&>(a_roOther);
    // Works on each component: 100 towards 500 at ratio 0.25 gives 75 + 125 = 200. The ratio is
    // not clamped here.
    auto const Mix = [a_fRatio](qCVec2& a_rv, qCVec2 const& a_roOther)
    {
        a_rv.m_fX = a_rv.m_fX * (1.0f - a_fRatio) + a_roOther.m_fX * a_fRatio;
        a_rv.m_fY = a_rv.m_fY * (1.0f - a_fRatio) + a_roOther.m_fY * a_fRatio;
    };
    m_cFogColor.Lerp(m_cFogColor, r.m_cFogColor, a_fRatio);
    Mix(m_v2FogRange, r.m_v2FogRange);
    Mix(m_v2FogHeightRange, r.m_v2FogHeightRange);
    Mix(m_v2FogWorldHeightRange, r.m_v2FogWorldHeightRange);
    m_cNearColor.Lerp(m_cNearColor, r.m_cNearColor, a_fRatio);
    Mix(m_v2NearRange, r.m_v2NearRange);
}
