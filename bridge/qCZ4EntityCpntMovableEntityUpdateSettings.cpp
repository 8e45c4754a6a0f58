/*
 * Registers the settings class with its label and version and creates the live component from it.
 * NewCpnt hands the settings themselves to the component's constructor, and Serialize passes
 * straight to the base.
 */
#include "bridge/qCZ4EntityCpntMovableEntityUpdateSettings.h"

#include "Common/Reflection/qMetaClass.h"
#include "bridge/qCZ4EntityCpntMovableEntityUpdate.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntMovableEntityUpdateSettings);

void qCZ4EntityCpntMovableEntityUpdateSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb Movable Entity Update"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uMinor));
}

qCZ4EntityCpntMovableEntityUpdateSettings::qCZ4EntityCpntMovableEntityUpdateSettings(
    qCZ4EntityCpntMovableEntityUpdateSettings const& a_ro)
    : qCZ4EntityCpntSettings(a_ro)
{
}

qIEntityCpnt* qCZ4EntityCpntMovableEntityUpdateSettings::NewCpnt() const { return new qCZ4EntityCpntMovableEntityUpdate(*this); }

bool qCZ4EntityCpntMovableEntityUpdateSettings::Serialize(qISerializer& a_roSerializer)
{
    // With no fields of its own, this class needs no minor version check here.
    return qIEntityCpntSettings::Serialize(a_roSerializer);
}
