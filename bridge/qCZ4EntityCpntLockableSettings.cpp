/*
 * Sets up, copies and stores the two pickers of the lockable settings, and makes the component
 * that uses them. Serialize stops at the first part that fails.
 */
#include "bridge/qCZ4EntityCpntLockableSettings.h"

#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4EntityCpntLockable.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntLockableSettings);

void qCZ4EntityCpntLockableSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Lockable"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

qCZ4EntityCpntLockableSettings::qCZ4EntityCpntLockableSettings()
{
    m_oSpawnPicker.SetOwner(this);
    m_oLockedPicker.SetOwner(this);
}

qCZ4EntityCpntLockableSettings::qCZ4EntityCpntLockableSettings(qCZ4EntityCpntLockableSettings const& a_ro)
    : qCZ4EntityCpntSettings(a_ro), m_oSpawnPicker(a_ro.m_oSpawnPicker), m_oLockedPicker(a_ro.m_oLockedPicker)
{
    // The pickers were copied from a_ro, so ownership is set again to keep the copy independent of
    // its source.
    m_oSpawnPicker.SetOwner(this);
    m_oLockedPicker.SetOwner(this);
}

// The component keeps a reference to these settings, so they must outlive it.
qIEntityCpnt* qCZ4EntityCpntLockableSettings::NewCpnt() const { return new qCZ4EntityCpntLockable(*this); }

bool qCZ4EntityCpntLockableSettings::Serialize(qISerializer& a_roSerializer)
{
    // The minor decides which fields are read; both pickers exist from 0.
    unsigned int const uMinor = _GetMinor(a_roSerializer, c_uClassId, c_uMinor);
    return qIEntityCpntSettings::Serialize(a_roSerializer)
           && _SerializeSince(a_roSerializer, uMinor, 0, m_oSpawnPicker)
           && _SerializeSince(a_roSerializer, uMinor, 0, m_oLockedPicker);
}
