// The sequence component: activates its steps one after the other, each when
// the previous one deactivates, and deactivates itself after the last; a run
// of one-shot steps completes within one activation. Deactivating it stops
// the running step without starting the later ones. No update phase.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"

class qCEntityCpntSequenceSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntSequenceSettings, qIEntityCpntSettings, 272301487)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntSequenceSettings() = default;

    bool Serialize(qISerializer& a_roSerializer) override;     // base, steps
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 990; }
    void OnGameRegister(qCEntitySettings& a_roSettings) override;
    void OnGameUnregister(qCEntitySettings& a_roSettings) override { qIEntityCpntSettings::OnGameUnregister(a_roSettings); }

    qCTVector<qCEntityCpntPicker> m_vSteps;                     // in running order
};

class qCEntityCpntSequence : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntSequence, qIEntityCpnt, 272301484)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    explicit qCEntityCpntSequence(qCEntityCpntSequenceSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roSequenceSettings(a_roSettings)
    {
    }

    void Init(qCEntity& a_roEntity) override { qIEntityCpnt::Init(a_roEntity); }
    void Destroy() override { qIEntityCpnt::Destroy(); }
    void Link() override;
    void Unlink() override;
    void InternActivate() override;
    void InternDeactivate() override;

    void _NextEntry();
    void _OnEntryDeactivation(qIEntityCpnt& a_roCpnt);

    qCTVector<qIEntityCpnt*> m_vpSteps;                         // one per picker, null where none found
    unsigned int m_uIndex = 0;

private:
    qCEntityCpntSequenceSettings const& m_roSequenceSettings;
    // A step that ends inside the activation _NextEntry gave it only asks
    // for the next one, which _NextEntry's loop then starts: a run of
    // one-shot steps goes on at one depth, not one nested switch per step,
    // which the components' nesting limit would cut after a few dozen.
    bool m_bStarting = false;
    bool m_bNextAsked = false;
};
