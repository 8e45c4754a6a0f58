/*
 * Stores the two component choices of a bonus and builds its component from them. Both
 * constructors tie the pickers to the settings object that holds them, and the component made by
 * NewCpnt keeps a reference to these settings, which must therefore outlive it.
 */
#include "bridge/qCZ4EntityCpntBonusSettings.h"

#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4EntityCpntBonus.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntBonusSettings);

void qCZ4EntityCpntBonusSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Bonus"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

qCZ4EntityCpntBonusSettings::qCZ4EntityCpntBonusSettings()
{
    m_oSpawnPicker.SetOwner(this);
    m_oFastSpawnPicker.SetOwner(this);
}

qCZ4EntityCpntBonusSettings::qCZ4EntityCpntBonusSettings(qCZ4EntityCpntBonusSettings const& a_ro)
    : qCZ4EntityCpntSettings(a_ro), m_oSpawnPicker(a_ro.m_oSpawnPicker), m_oFastSpawnPicker(a_ro.m_oFastSpawnPicker)
{
    // Set again after the copy, so that this object is the owner whatever the source's pickers
    // carried over.
    m_oSpawnPicker.SetOwner(this);
    m_oFastSpawnPicker.SetOwner(this);
}

qIEntityCpnt* qCZ4EntityCpntBonusSettings::NewCpnt() const { return new qCZ4EntityCpntBonus(*this); }

bool qCZ4EntityCpntBonusSettings::Serialize(qISerializer& a_roSerializer)
{
    // The minor must be known before the fields.
    unsigned int const uMinor = _GetMinor(a_roSerializer, c_uClassId, c_uMinor);
    return qIEntityCpntSettings::Serialize(a_roSerializer)
           && _SerializeSince(a_roSerializer, uMinor, 0, m_oSpawnPicker)
           && _SerializeSince(a_roSerializer, uMinor, 0, m_oFastSpawnPicker);
}
