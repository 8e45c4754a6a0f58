// The value mixer component: publishes the weighted sum of 3D vector values
// of sibling components (no normalisation) on activation and on every input
// change while active. No update phase.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"

class qCMixerValue : public qISerializable
{
    qDECLARE_CLASS(qCMixerValue, qISerializable, 272369363)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCMixerValue() = default;

    bool Serialize(qISerializer& a_roSerializer) override;     // weight, value picker

    float m_fWeight = 1.0f;
    qCEntityCpntValuePicker m_oValue;
};

class qCEntityCpntValueMixerSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntValueMixerSettings, qIEntityCpntSettings, 272368900)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntValueMixerSettings() = default;

    bool Serialize(qISerializer& a_roSerializer) override;     // base, values
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 990; }
    void OnGameRegister(qCEntitySettings& a_roSettings) override;
    void OnGameUnregister(qCEntitySettings& a_roSettings) override { qIEntityCpntSettings::OnGameUnregister(a_roSettings); }

    qCTVector<qCMixerValue> m_vValues;
};

class qCEntityCpntValueMixer : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntValueMixer, qIEntityCpnt, 272368905)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iMixedValueId = 265455237;

    explicit qCEntityCpntValueMixer(qCEntityCpntValueMixerSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roMixerSettings(a_roSettings)
    {
    }

    void Init(qCEntity& a_roEntity) override { qIEntityCpnt::Init(a_roEntity); }
    void Destroy() override { qIEntityCpnt::Destroy(); }
    void Link() override;
    void Unlink() override;
    tEntityValueSignal* GrabValueSignal(int a_iId) override;
    void InternActivate() override;
    void InternDeactivate() override;

    void _ComputeMixedValue();                              // sums and publishes
    void _OnValueChange(qCEntityValueUnion const&) { _ComputeMixedValue(); }

    // Sized once before any connects: a listener's source calls it by address.
    qCTVector<qCEntityCpntValueListener> m_vListeners;
    tEntityValueSignal m_oMixedSignal;

private:
    qCEntityCpntValueMixerSettings const& m_roMixerSettings;
};
