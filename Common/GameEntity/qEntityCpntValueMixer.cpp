// The value mixer component, its settings and weighted values.
#include "Common/GameEntity/qEntityCpntValueMixer.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

qIMPLEMENT_CLASS(qCMixerValue);
qIMPLEMENT_CLASS(qCEntityCpntValueMixerSettings);
qIMPLEMENT_CLASS(qCEntityCpntValueMixer);

void qCMixerValue::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Mixer Value"_qs);
}

bool qCMixerValue::Serialize(qISerializer& a_roSerializer)
{
    // The order base, weight, value is the stored field order, and && ends the chain at the first
    // step that fails, so later fields are then left as they were.
    return qISerializable::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_fWeight, "")
           && a_roSerializer.Serialize(m_oValue, "");
}

void qCEntityCpntValueMixerSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Value Mixer"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/funnel.png"_qs);
}

bool qCEntityCpntValueMixerSettings::Serialize(qISerializer& a_roSerializer)
{
    // The base part comes first in the record, and the values are not touched if it fails.
    return qIEntityCpntSettings::Serialize(a_roSerializer)
           && qSTSerialize<qCTVector<qCMixerValue>>::Serialize(a_roSerializer, m_vValues, "");
}

qIEntityCpnt* qCEntityCpntValueMixerSettings::NewCpnt() const { return new qCEntityCpntValueMixer(*this); }

void qCEntityCpntValueMixerSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntSettings::OnGameRegister(a_roSettings);
    // Every picker gets these settings as owner and Vec3 as its type, which matches
    // _ComputeMixedValue reading only the vector field of each listener's value.
    for (unsigned int u = 0; u < m_vValues.GetLength(); ++u)
        m_vValues[u].m_oValue.SetOwnerAndValueType(this, qCEntityValueUnion::Vec3);
}

void qCEntityCpntValueMixer::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntValueMixer::Link()
{
    qIEntityCpnt::Link();
    qCTVector<qCMixerValue> const& rvValues = m_roMixerSettings.m_vValues;
    m_vListeners.Clear();
    // The full length is set before the first Init, because growing the vector later could move
    // listeners whose sources already hold their address.
    m_vListeners.SetLength(rvValues.GetLength(), true);
    // Listener u takes input u; _ComputeMixedValue relies on this shared index to find the weight.
    for (unsigned int u = 0; u < rvValues.GetLength(); ++u)
        m_vListeners[u].Init(*m_pEntity, rvValues[u].m_oValue);
}

void qCEntityCpntValueMixer::Unlink()
{
    // Each listener is destroyed while it still exists at its address, and only then does Clear
    // drop the storage.
    for (unsigned int u = 0; u < m_vListeners.GetLength(); ++u)
        m_vListeners[u].Destroy();
    m_vListeners.Clear();
    qIEntityCpnt::Unlink();
}

tEntityValueSignal* qCEntityCpntValueMixer::GrabValueSignal(int a_iId)
{
    return a_iId == c_iMixedValueId ? &m_oMixedSignal : qIEntityCpnt::GrabValueSignal(a_iId);
}

// Starts from zero and adds weight times vector per input: weights 2 and -1 on (1, 2, 3) and (0.5,
// 0, -1) give (1.5, 4, 7). Without inputs it still publishes (0, 0, 0).
void qCEntityCpntValueMixer::_ComputeMixedValue()
{
    qCTVector<qCMixerValue> const& rvValues = m_roMixerSettings.m_vValues;
    qCVec3 v(0.0f, 0.0f, 0.0f);
    // Bounded by both lengths, so neither vector is read past its end if the settings' list no
    // longer matches the linked listeners.
    for (unsigned int u = 0; u < m_vListeners.GetLength() && u < rvValues.GetLength(); ++u)
    {
        float const f = rvValues[u].m_fWeight;
        qCVec3 const& rv = m_vListeners[u].m_oValue.m_v3Value;
        v = qCVec3(v.m_fX + f * rv.m_fX, v.m_fY + f * rv.m_fY, v.m_fZ + f * rv.m_fZ);
    }
    qEntityPublish(m_oMixedSignal, v);
}

void qCEntityCpntValueMixer::InternActivate()
{
    // The callbacks are set here and not in Link, so an input that changes before activation
    // publishes nothing.
    for (unsigned int u = 0; u < m_vListeners.GetLength(); ++u)
        m_vListeners[u].m_oOnChange = qCTCall1<qCEntityValueUnion const&>(this, &qCEntityCpntValueMixer::_OnValueChange);
    // Picks up whatever the inputs became while no callback was set.
    _ComputeMixedValue();
}

void qCEntityCpntValueMixer::InternDeactivate()
{
    // An empty call silences the listener but leaves it linked, so its value can still follow the
    // source until the next activation.
    for (unsigned int u = 0; u < m_vListeners.GetLength(); ++u)
        m_vListeners[u].m_oOnChange = qCTCall1<qCEntityValueUnion const&>();
}
