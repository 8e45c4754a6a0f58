// The condition: a logic object that branches. Triggered, it asks its probe
// and fires its true or its false signal; without an answer it fires
// nothing. No update step, no run-time value, no saved state. Main thread only.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameProbe.h"

class qCConditionGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCConditionGo, qIImmaterialGo, 8240)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCConditionGo() : m_oCallTrue(*this), m_oCallFalse(*this), m_oProbe(*this) {}
    qCConditionGo(qCConditionGo const&) = delete;

    // The game object, the true signal, the false signal (minor 1 on), then the probe.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;

    void Sc_TriggerIn();                            // asks the probe anew each time

    qCGameCallSignal m_oCallTrue;
    qCGameCallSignal m_oCallFalse;
    qCGameProbe m_oProbe;
};
