// The counter: an int script value with a threshold, whose signal fires when
// counting up by one lands exactly on it. No step; main thread only.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Game/qScriptValueGo.h"

class qCCounterGoState : public qIGoState
{
    qDECLARE_CLASS(qCCounterGoState, qIGoState, 135538471)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    int m_iCurrentValue = 0;
};

class qCCounterGo : public qCTScalarScriptValueGO<int>
{
    qDECLARE_CLASS(qCCounterGo, qIScriptValueGO, 135538472)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCCounterGo() : m_oThresholdSignal(*this) {}
    qCCounterGo(qCCounterGo const&) = delete;

    // The int script value's part, the threshold, then the signal.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;   // whatever the savable flag; fires nothing

    void Sc_IncrementByOne();                           // wraps; fires on landing on the threshold
    void Sc_DecrementByOne() { m_tCurrent = _Sub(m_tCurrent, 1); }
    bool Sc_IsGreaterOrEqualThreshold() const { return m_tCurrent >= m_iThreshold; }
    bool Sc_IsGreaterThreshold() const { return m_tCurrent > m_iThreshold; }
    bool Sc_IsLowerOrEqualThreshold() const { return m_tCurrent <= m_iThreshold; }
    bool Sc_IsLowerThreshold() const { return m_tCurrent < m_iThreshold; }
    bool Sc_IsEqualThreshold() const { return m_tCurrent == m_iThreshold; }
    bool Sc_IsNotEqualThreshold() const { return m_tCurrent != m_iThreshold; }

    int m_iThreshold = 5;
    qCGameCallSignal m_oThresholdSignal;
};
