/*
 * Stores the two message names and the target picker of a listener. NewCpnt passes these settings
 * by reference, so they must outlive the component, and a name changed here counts from the next
 * message on.
 */
#include "bridge/qCZ4EntityCpntGmListenerSettings.h"

#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4EntityCpntGmListener.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntGmListenerSettings);

void qCZ4EntityCpntGmListenerSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb GameManager Listener"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

qCZ4EntityCpntGmListenerSettings::qCZ4EntityCpntGmListenerSettings()
{
    m_oTargetPicker.SetOwner(this);
}

qCZ4EntityCpntGmListenerSettings::qCZ4EntityCpntGmListenerSettings(qCZ4EntityCpntGmListenerSettings const& a_ro)
    : qCZ4EntityCpntSettings(a_ro), m_sActivationMessage(a_ro.m_sActivationMessage),
      m_sDeactivationMessage(a_ro.m_sDeactivationMessage), m_oTargetPicker(a_ro.m_oTargetPicker)
{
    // As a member of the copy, the picker gets the copy as its owner.
    m_oTargetPicker.SetOwner(this);
}

qIEntityCpnt* qCZ4EntityCpntGmListenerSettings::NewCpnt() const { return new qCZ4EntityCpntGmListener(*this); }

bool qCZ4EntityCpntGmListenerSettings::Serialize(qISerializer& a_roSerializer)
{
    // The order below is the stored order: the deactivation message, added in minor 1, sits
    // between two fields of minor 0. Data of minor 0 therefore goes from the activation message
    // straight to the target.
    unsigned int const uMinor = _GetMinor(a_roSerializer, c_uClassId, c_uMinor);
    return qIEntityCpntSettings::Serialize(a_roSerializer)
           && _SerializeSince(a_roSerializer, uMinor, 0, m_sActivationMessage)
           && _SerializeSince(a_roSerializer, uMinor, 1, m_sDeactivationMessage)
           && _SerializeSince(a_roSerializer, uMinor, 0, m_oTargetPicker);
}
