// The toggle (a bool) and the multi-toggle (0 to at most 3): values switched
// by script methods, firing the change signal and then the new value's signal.
// Never ticked; the current value is their saved state. Main thread only.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoStateBuffer.h"

class qCToggleGoState : public qIGoState
{
    qDECLARE_CLASS(qCToggleGoState, qIGoState, 124879848)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    bool m_bCurrentValue = false;
};

class qCMultiToggleGoState : public qIGoState
{
    qDECLARE_CLASS(qCMultiToggleGoState, qIGoState, 137596832)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    unsigned int m_uCurrentValue = 0;
};

class qCToggleGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCToggleGo, qIImmaterialGo, 6110)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCToggleGo() : m_oCallToggle(*this), m_oCallTrue(*this), m_oCallFalse(*this) {}
    qCToggleGo(qCToggleGo const&) = delete;

    // The game object, toggle (minor 1 on), true and false signals, then the initial value.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GameStart() override;                          // the initial value, firing nothing
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;

    void Sc_ToggleValue() { _ChangeValue(!m_bCurrentValue); }
    void Sc_SetValueOn() { Sc_SetValue(true); }
    void Sc_SetValueOff() { Sc_SetValue(false); }
    bool Sc_GetValueIsOn() const { return m_bCurrentValue; }
    bool Sc_GetValueIsOff() const { return !m_bCurrentValue; }
    void Sc_SetValue(bool a_bValue);                    // fires only on a change

    bool m_bInitValue = false;
    qCGameCallSignal m_oCallToggle;
    qCGameCallSignal m_oCallTrue;
    qCGameCallSignal m_oCallFalse;
    bool m_bCurrentValue = false;

private:
    void _ChangeValue(bool a_bValue);
};

class qCMultiToggleGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCMultiToggleGo, qIImmaterialGo, 137596765)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr unsigned int c_uMaxValue = 3;

    qCMultiToggleGo()
        : m_oCallToggle(*this), m_oCall0(*this), m_oCall1(*this), m_oCall2(*this), m_oCall3(*this)
    {
    }
    qCMultiToggleGo(qCMultiToggleGo const&) = delete;

    // The game object, the five signals, initial then maximum value; a load
    // lowers the maximum to 3, then the initial value to the maximum.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GameStart() override;                          // the initial value (at most max), firing nothing
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;   // lowered to max, firing nothing

    void SetInitValue(unsigned int a_u) { m_uInitValue = a_u > c_uMaxValue ? c_uMaxValue : a_u; }
    void SetMaxValue(unsigned int a_u) { m_uMaxValue = a_u > c_uMaxValue ? c_uMaxValue : a_u; }

    void Sc_IncreaseValue();
    void Sc_DecreaseValue();
    void Sc_IncreaseValueLoop();
    void Sc_DecreaseValueLoop();
    void Sc_RandomValue();
    void Sc_RandomValueForceChange();                   // draws until the value differs
    void Sc_SetValue0() { Sc_SetValue(0); }
    void Sc_SetValue1() { Sc_SetValue(1); }
    void Sc_SetValue2() { Sc_SetValue(2); }
    void Sc_SetValue3() { Sc_SetValue(3); }
    void Sc_SetValueMax() { Sc_SetValue(m_uMaxValue); }
    bool Sc_IsValue0() const { return m_uCurrentValue == 0; }
    bool Sc_IsValue1() const { return m_uCurrentValue == 1; }
    bool Sc_IsValue2() const { return m_uCurrentValue == 2; }
    bool Sc_IsValue3() const { return m_uCurrentValue == 3; }
    unsigned int Sc_GetValue() const { return m_uCurrentValue; }
    void Sc_SetValue(unsigned int a_uValue);            // above max: nothing
    int Sc_GetValueInt() const { return static_cast<int>(m_uCurrentValue); }

    qCGameCallSignal& GetValueSignal(unsigned int a_uValue);   // 1, 2, 3; any other value: 0

    unsigned int m_uInitValue = 0;
    unsigned int m_uMaxValue = 3;
    qCGameCallSignal m_oCallToggle;
    qCGameCallSignal m_oCall0;
    qCGameCallSignal m_oCall1;
    qCGameCallSignal m_oCall2;
    qCGameCallSignal m_oCall3;
    unsigned int m_uCurrentValue = 0;

private:
    void _ChangeValue(unsigned int a_uValue);
    unsigned int _Draw() const;
};
