// The tester component: combines boolean values of sibling components by AND
// or OR, optionally inverted, switches components by the result and
// publishes it and its negation. It tests once per activation, or on every
// input change while active when continuous. No update phase.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"

class qCEntityCpntTesterSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntTesterSettings, qIEntityCpntSettings, 260116880)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uMinor = 2;

    qCEntityCpntTesterSettings();

    // Base, tested values (minor 0: component pickers read as their "is
    // active" value), continuous (>= 2), not, all, on true, deactivate on
    // false (>= 2), on false, deactivate on true (>= 2).
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 980; }
    void OnGameRegister(qCEntitySettings& a_roSettings) override;
    void OnGameUnregister(qCEntitySettings& a_roSettings) override { qIEntityCpntSettings::OnGameUnregister(a_roSettings); }

    qCTVector<qCEntityCpntValuePicker> m_vTestedValues;
    bool m_bNot = false;
    bool m_bAll = false;
    bool m_bContinuous = false;
    qCEntityCpntPicker m_oActivateOnTrue;
    qCEntityCpntPicker m_oDeactivateOnFalse;
    qCEntityCpntPicker m_oActivateOnFalse;
    qCEntityCpntPicker m_oDeactivateOnTrue;
};

class qCEntityCpntTester : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntTester, qIEntityCpnt, 260116898)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iResultValueId = 272303535;
    static constexpr int c_iNotResultValueId = 272303536;

    explicit qCEntityCpntTester(qCEntityCpntTesterSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roTesterSettings(a_roSettings)
    {
    }

    void Link() override;
    void Unlink() override;
    tEntityValueSignal* GrabValueSignal(int a_iId) override;
    void InternActivate() override;
    void InternDeactivate() override;

    bool Test() const;                                      // the combined result, inverted when asked
    void SetTestResult(bool a_bResult);                     // switches, then publishes

    // Sized once before any connects: a listener's source calls it by address.
    qCTVector<qCEntityCpntValueListener> m_vListeners;
    qIEntityCpnt* m_pActivateOnTrue = nullptr;
    qIEntityCpnt* m_pDeactivateOnFalse = nullptr;
    qIEntityCpnt* m_pActivateOnFalse = nullptr;
    qIEntityCpnt* m_pDeactivateOnTrue = nullptr;
    tEntityValueSignal m_oResultSignal;
    tEntityValueSignal m_oNotResultSignal;

private:
    void _OnValueChange(qCEntityValueUnion const&);

    qCEntityCpntTesterSettings const& m_roTesterSettings;
};
