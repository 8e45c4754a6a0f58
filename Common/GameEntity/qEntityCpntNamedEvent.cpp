// The named event component and its settings.
#include "Common/GameEntity/qEntityCpntNamedEvent.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/Serialization/qSerializer.h"

// The settings keep an event name, and NewCpnt builds a component whose event is made from that
// name; each activation triggers the event on the owning entity and then ends, so the same
// component can trigger it again at the next activation.
qIMPLEMENT_CLASS(qCEntityCpntNamedEventSettings);
qIMPLEMENT_CLASS(qCEntityCpntNamedEvent);

void qCEntityCpntNamedEventSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Named Event"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/gear.png"_qs);
}

bool qCEntityCpntNamedEventSettings::Serialize(qISerializer& a_roSerializer)
{
    return qIEntityCpntSettings::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_sEventName, "");
}

qIEntityCpnt* qCEntityCpntNamedEventSettings::NewCpnt() const { return new qCEntityCpntNamedEvent(*this); }

void qCEntityCpntNamedEvent::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntNamedEvent::InternActivate()
{
    if (m_pEntity)
        m_pEntity->TriggerEvent(m_oEvent);
    // Runs with or without an entity, so an activation that triggers nothing still ends.
    AutoDeactivate();
}
