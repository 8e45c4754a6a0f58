// The game render record.
#include "bridge/qCZ4GameRenderSettings.h"

#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCZ4GameRenderSettings);

void qCZ4GameRenderSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Z4 Game Render Settings"_qs);
    a_roMetaClass.SetIcon(qIcons::Options);
    // The minor number is what Serialize compares against when loading, so a further field needs a
    // higher one here and there.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
}

// Field order is the stored format. Saving always writes all four floats; loading a record of
// minor version 0 reads three and leaves m_fDofRtSizeFactor as it was. The first failure stops the
// chain and returns false.
bool qCZ4GameRenderSettings::Serialize(qISerializer& a_roSerializer)
{
    if (!qIRenderPipelineSettings::Serialize(a_roSerializer))
        return false;
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 1u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    return a_roSerializer.Serialize(m_fStartDisappearDist, "") && a_roSerializer.Serialize(m_fMaxCameraDist, "") &&
           a_roSerializer.Serialize(m_fSsaoRtSizeFactor, "") && (uMinor < 1 || a_roSerializer.Serialize(m_fDofRtSizeFactor, ""));
}

void qCZ4GameRenderSettings::ResetToDefault()
{
    m_fStartDisappearDist = 90.0f;
    m_fMaxCameraDist = 100.0f;
    m_fSsaoRtSizeFactor = 1.0f;
    m_fDofRtSizeFactor = 1.0f;
}

// The cast is unchecked, so the other record must be of this class. The ratio isn't clamped: 0
// keeps the own values, 1 takes the other's, and 90 towards 50 at 0.25 gives 67.5 + 12.5 = 80.
void qCZ4GameRenderSettings::LerpTo(qIRenderPipelineSettings const& a_roOther, float a_fRatio)
{
    auto const& r = static_cast<qCZ4GameRenderSettings const&>(a_roOther);
    auto const Mix = [a_fRatio](float a_fOwn, float a_fOther) { return a_fOwn * (1.0f - a_fRatio) + a_fOther * a_fRatio; };
    m_fStartDisappearDist = Mix(m_fStartDisappearDist, r.m_fStartDisappearDist);
    m_fMaxCameraDist = Mix(m_fMaxCameraDist, r.m_fMaxCameraDist);
    m_fSsaoRtSizeFactor = Mix(m_fSsaoRtSizeFactor, r.m_fSsaoRtSizeFactor);
    m_fDofRtSizeFactor = Mix(m_fDofRtSizeFactor, r.m_fDofRtSizeFactor);
}
