// The basic damage component: the factory of an attacker's damage and
// feedback records and its reaction to the feedback; activated on its own it
// deals its damage to its own entity's first active hittable, once.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/GameEntity/qEntityHitData.h"

class qCEntityCpntBasicDamageSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntBasicDamageSettings, qIEntityCpntSettings, 266681790)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntBasicDamageSettings();

    bool Serialize(qISerializer& a_roSerializer) override;     // base, damage, the two pickers (>= 2)
    qIEntityCpnt* NewCpnt() const override;

    float m_fDamageValue = 0.0f;
    qCEntityCpntPicker m_oActivateOnDamageDealt;
    qCEntityCpntPicker m_oActivateOnDestroyed;
};

class qCEntityCpntBasicDamage : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntBasicDamage, qIEntityCpnt, 266681789)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntBasicDamage(qCEntityCpntBasicDamageSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roDamageSettings(a_roSettings)
    {
    }

    void Link() override;
    void Unlink() override;
    void InternActivate() override;                            // one-shot: damages the own entity
    void InternDeactivate() override {}
    virtual qCBasicDamage* NewDamage() const;                  // the caller deletes it
    virtual qCBasicDamageFeedback* NewDamageFeedback() const;  // the caller deletes it
    virtual void ProcessDamageFeedback(qCBasicDamageFeedback& a_roFeedback);

    qIEntityCpnt* m_pActivateOnDamageDealt = nullptr;
    qIEntityCpnt* m_pActivateOnDestroyed = nullptr;

private:
    qCEntityCpntBasicDamageSettings const& m_roDamageSettings;
};
