// The hittable component: receives the hits delivered to its entity while
// active, publishes where and from which side each came, passes it to its own
// listeners (hit points) and activates a sibling. Hits sent to it from inside
// its own listeners wait for the outer delivery.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/GameEntity/qEntityHitData.h"

class qCEntityCpntHittableSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntHittableSettings, qIEntityCpntSettings, 266337261)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntHittableSettings() { m_oActivateOnHit.SetOwner(this); }

    bool Serialize(qISerializer& a_roSerializer) override;     // base, on-hit picker
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 700; }

    qCEntityCpntPicker m_oActivateOnHit;
};

class qCEntityCpntHittable : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntHittable, qIEntityCpnt, 266337263)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iPositionValueId = 267443180;
    static constexpr int c_iNormalValueId = 267443177;

    explicit qCEntityCpntHittable(qCEntityCpntHittableSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roHittableSettings(a_roSettings)
    {
    }

    void Link() override;
    void Unlink() override;
    tEntityValueSignal* GrabValueSignal(int a_iId) override;
    void InternActivate() override;
    void InternDeactivate() override;
    // The listeners, then the on-hit sibling; a call from inside the listeners is stored.
    virtual void Hit(qCEntityHitData const& a_roHit);

    tEntityHitSignal m_oHitSignal;
    tEntityValueSignal m_oPositionSignal;
    tEntityValueSignal m_oNormalSignal;
    qIEntityCpnt* m_pActivateOnHit = nullptr;

private:
    void _Hit(qCEntityHitData const& a_roHit);                 // the entity's hit signal, while active
    void _Deliver(qCEntityHitData const& a_roHit);

    qCEntityCpntHittableSettings const& m_roHittableSettings;
};
