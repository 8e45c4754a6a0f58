// The named event component: triggers one named event on its entity at each
// activation, then deactivates itself. No update phase.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/GameEntity/qEntityCpnt.h"

class qCEntityCpntNamedEventSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntNamedEventSettings, qIEntityCpntSettings, 265537006)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntNamedEventSettings() = default;

    bool Serialize(qISerializer& a_roSerializer) override;     // base, event name
    qIEntityCpnt* NewCpnt() const override;                    // the event made from the name now

    qCTString<char> m_sEventName;
};

class qCEntityCpntNamedEvent : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntNamedEvent, qIEntityCpnt, 265537009)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntNamedEvent(qCEntityCpntNamedEventSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_oEvent(a_roSettings.m_sEventName)
    {
    }

    // An event raised while the entity delivers another waits for it (the
    // entity queues it), so listeners see both, in order.
    void InternActivate() override;

    qCGameNamedEvent m_oEvent;
};
