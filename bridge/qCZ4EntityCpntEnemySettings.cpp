/*
 * Describes the enemy component to reflection, stores its three pickers and bone name, and makes
 * the component. The component keeps a reference to these settings and reads them in its Init and
 * Link, so they must outlive it.
 */
#include "bridge/qCZ4EntityCpntEnemySettings.h"

#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/GameEntity/qEntityCpntState.h"
#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4EntityCpntEnemy.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntEnemySettings);

void qCZ4EntityCpntEnemySettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Enemy"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

qCZ4EntityCpntEnemySettings::qCZ4EntityCpntEnemySettings()
{
    m_oSpawnPicker.SetOwner(this);
    m_oTipsBonusUiPicker.SetOwner(this);
    m_oKilledStatePicker.SetOwner(this);
    // The UI and state pickers are narrowed to the kinds that Link casts to; the spawn picker gets
    // no filter, as Link takes its component as a plain qIEntityCpnt.
    m_oTipsBonusUiPicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntGameUiSettings>::ms_pMetaClass, false);
    m_oKilledStatePicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpntStateSettings>::ms_pMetaClass, false);
}

qCZ4EntityCpntEnemySettings::qCZ4EntityCpntEnemySettings(qCZ4EntityCpntEnemySettings const& a_ro)
    : qCZ4EntityCpntSettings(a_ro), m_oSpawnPicker(a_ro.m_oSpawnPicker),
      m_oTipsBonusUiPicker(a_ro.m_oTipsBonusUiPicker), m_oKilledStatePicker(a_ro.m_oKilledStatePicker),
      m_sBoneName(a_ro.m_sBoneName)
{
    // Each copied picker must belong to this object, not to the source settings.
    m_oSpawnPicker.SetOwner(this);
    m_oTipsBonusUiPicker.SetOwner(this);
    m_oKilledStatePicker.SetOwner(this);
}

qIEntityCpnt* qCZ4EntityCpntEnemySettings::NewCpnt() const { return new qCZ4EntityCpntEnemy(*this); }

bool qCZ4EntityCpntEnemySettings::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = _GetMinor(a_roSerializer, c_uClassId, c_uMinor);
    // The order here is the stored order, and the first failure ends the chain. Data of minor 1
    // gives the three pickers but no bone name; a new field needs a higher minor and c_uMinor
    // raised to it.
    return qIEntityCpntSettings::Serialize(a_roSerializer)
           && _SerializeSince(a_roSerializer, uMinor, 0, m_oSpawnPicker)
           && _SerializeSince(a_roSerializer, uMinor, 0, m_oTipsBonusUiPicker)
           && _SerializeSince(a_roSerializer, uMinor, 1, m_oKilledStatePicker)
           && _SerializeSince(a_roSerializer, uMinor, 2, m_sBoneName);
}
