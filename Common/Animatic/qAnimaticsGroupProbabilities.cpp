// Weight presets of a group.
#include "Common/Animatic/qAnimaticsGroupProbabilities.h"

#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Keeps a list of weights beside a group and copies it into the group's current weights on
// request. Attach and Detach change both ends of the link together: m_pGroup here and the raw
// pointer to this preset in the group's list. Initialize links first and then takes over the
// group's default weights, while Apply passes the values on without changing those defaults.
qIMPLEMENT_CLASS(qCAnimaticsGroupProbabilities);

void qCAnimaticsGroupProbabilities::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qCAnimaticsGroupProbabilities const oSample;
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&oSample.m_vfValues)
                                                             - reinterpret_cast<char const*>(&oSample));
    qTRegisterAttribute<qCTVector<float>>(a_roMetaClass, 126369051, "m_vfValues"_qs, uOffset).SetName("Probabilities"_qs);
}

bool qCAnimaticsGroupProbabilities::Serialize(qISerializer& a_roSerializer)
{
    return qISerializable::Serialize(a_roSerializer)
           && qSTSerialize<qCTVector<float>>::Serialize(a_roSerializer, m_vfValues, "")
           && qSTSerialize<qCTVector<qCResourceRef>>::Serialize(a_roSerializer, m_vrrAnimations, "");
}

void qCAnimaticsGroupProbabilities::Initialize(qCAnimaticsGroup& a_roGroup)
{
    Attach(a_roGroup);
    m_vfValues = a_roGroup.m_vfDefaultProbabilities;
}

void qCAnimaticsGroupProbabilities::Attach(qCAnimaticsGroup& a_roGroup)
{
    // Attaching again to the same group ends here, so the group's list does not gain a second
    // entry for this preset.
    if (m_pGroup == &a_roGroup)
        return;
    Detach();
    m_pGroup = &a_roGroup;
    a_roGroup.m_vpProbabilityPresets.AddParam(this);
}

void qCAnimaticsGroupProbabilities::Detach()
{
    if (m_pGroup)
        m_pGroup->m_vpProbabilityPresets.FindAndRemove(this);
    m_pGroup = nullptr;
}

void qCAnimaticsGroupProbabilities::Apply() const
{
    if (m_pGroup)
        m_pGroup->SetCurrentProbabilities(m_vfValues);
}

float qCAnimaticsGroupProbabilities::GetValuesSum() const
{
    float f = 0.0f;
    for (unsigned int u = 0; u < m_vfValues.GetLength(); ++u)
        f += m_vfValues[u];
    return f;
}

float qCAnimaticsGroupProbabilities::GetValueProbability(unsigned int a_uIndex) const
{
    if (a_uIndex >= m_vfValues.GetLength())
        return 0.0f;
    float const fSum = GetValuesSum();
    // Weights {1, 3} give 3 / 4 = 0.75 for index 1. {0, 5e-8} sums below the threshold and gives 1
    // / 2. The check above ensures a count of at least one, so the fallback cannot divide by zero.
    return fSum >= 1e-7f ? m_vfValues[a_uIndex] / fSum : 1.0f / static_cast<float>(m_vfValues.GetLength());
}
