/*
 * Stores which effect component the update drives and whether its emission is manual. NewCpnt
 * hands the component a reference to these settings, so they must outlive it, and Serialize
 * carries both fields by minor version.
 */
#include "bridge/qCZ4EntityCpntFxEntityUpdateSettings.h"

#include "Common/GameEntity/qEntityCpntFx.h"
#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4EntityCpntFxEntityUpdate.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntFxEntityUpdateSettings);

void qCZ4EntityCpntFxEntityUpdateSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Fx Entity Update"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

qCZ4EntityCpntFxEntityUpdateSettings::qCZ4EntityCpntFxEntityUpdateSettings()
{
    m_oFxPicker.SetOwner(this);
    // The filter names the settings class, while the component's Link asks the same picker for the
    // component class.
    m_oFxPicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntFxSettings>::ms_pMetaClass, true);
}

qCZ4EntityCpntFxEntityUpdateSettings::qCZ4EntityCpntFxEntityUpdateSettings(
    qCZ4EntityCpntFxEntityUpdateSettings const& a_ro)
    : qCZ4EntityCpntSettings(a_ro), m_oFxPicker(a_ro.m_oFxPicker), m_bManualEmission(a_ro.m_bManualEmission)
{
    // The picker is now a member of this copy, so its owner is set here, not left to what a_ro
    // had.
    m_oFxPicker.SetOwner(this);
}

qIEntityCpnt* qCZ4EntityCpntFxEntityUpdateSettings::NewCpnt() const { return new qCZ4EntityCpntFxEntityUpdate(*this); }

bool qCZ4EntityCpntFxEntityUpdateSettings::Serialize(qISerializer& a_roSerializer)
{
    // Data of minor 1 yields the picker but no emission flag. The chain stops at the first part
    // that fails.
    unsigned int const uMinor = _GetMinor(a_roSerializer, c_uClassId, c_uMinor);
    return qIEntityCpntSettings::Serialize(a_roSerializer)
           && _SerializeSince(a_roSerializer, uMinor, 1, m_oFxPicker)
           && _SerializeSince(a_roSerializer, uMinor, 2, m_bManualEmission);
}
