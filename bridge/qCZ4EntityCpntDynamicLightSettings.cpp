/*
 * Describes the dynamic light component to reflection, stores its picker and makes the component.
 * Both constructors make these settings the picker's owner, and Serialize carries the picker to
 * and from storage. NewCpnt hands the component a reference to these settings, which must
 * therefore outlive it.
 */
#include "bridge/qCZ4EntityCpntDynamicLightSettings.h"

#include "Common/GameEntity/qEntityCpnt3dGraphicObject.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4EntityCpntDynamicLight.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntDynamicLightSettings);

void qCZ4EntityCpntDynamicLightSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Dynamic Light"_qs);
    a_roMetaClass.SetIcon(qIcons::Z4Game);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

qCZ4EntityCpntDynamicLightSettings::qCZ4EntityCpntDynamicLightSettings()
{
    m_oGraphicObjectPicker.SetOwner(this);
    m_oGraphicObjectPicker.SetMetaClassFilter(qCTRegisterClass<qCEntityCpnt3dGraphicObjectSettings>::ms_pMetaClass, false);
}

qCZ4EntityCpntDynamicLightSettings::qCZ4EntityCpntDynamicLightSettings(qCZ4EntityCpntDynamicLightSettings const& a_ro)
    : qCZ4EntityCpntSettings(a_ro), m_oGraphicObjectPicker(a_ro.m_oGraphicObjectPicker)
{
    // The copied picker must belong to this object, not to the settings it came from.
    m_oGraphicObjectPicker.SetOwner(this);
}

qIEntityCpnt* qCZ4EntityCpntDynamicLightSettings::NewCpnt() const { return new qCZ4EntityCpntDynamicLight(*this); }

bool qCZ4EntityCpntDynamicLightSettings::Serialize(qISerializer& a_roSerializer)
{
    unsigned int const uMinor = _GetMinor(a_roSerializer, c_uClassId, c_uMinor);
    // A failure in the base skips the picker; data of minor 0 holds none.
    return qIEntityCpntSettings::Serialize(a_roSerializer)
           && _SerializeSince(a_roSerializer, uMinor, 1, m_oGraphicObjectPicker);
}
