// The basic signal: one call signal fired on demand while enabled, and on its
// own at game start, at the first update or on every update (through its
// per-class scene step, whatever the enabled flag). The enabled flag is its
// saved state. Main thread only.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoStateBuffer.h"

class qCGoStateBasicSignalGo : public qIGoState
{
    qDECLARE_CLASS(qCGoStateBasicSignalGo, qIGoState, 147613280)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override;

    bool m_bActive = false;
};

class qCBasicSignalGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCBasicSignalGo, qIImmaterialGo, 8100)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCBasicSignalGo();
    qCBasicSignalGo(qCBasicSignalGo const&) = delete;
    ~qCBasicSignalGo() override;

    // The game object, active and trigger on start, the signal, every frame
    // (minor 1 on), first update (minor 2 on).
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GameStart() override;
    void GameStop() override;
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;   // false also leaves the step; true never joins it

    void Sc_SetEnabled(bool a_bEnabled) { m_bEnabled = a_bEnabled; }
    void Sc_Enable() { m_bEnabled = true; }
    void Sc_Disable() { m_bEnabled = false; }
    void Sc_Trigger();                                  // only while enabled

    void GameUpdateSignal(qSTime const& a_roTime);      // fires whatever the enabled flag
    bool IsEnabled() const { return m_bEnabled; }
    bool IsInStep() const { return m_bInStep; }

    bool m_bActiveOnStart = true;
    bool m_bTriggerSignalOnStart = false;
    bool m_bTriggerOnFirstUpdate = false;
    bool m_bTriggerEveryFrame = false;
    qCGameCallSignal m_oSignal;

private:
    void _EnterStep();
    void _LeaveStep();
    bool m_bEnabled = false;
    bool m_bInStep = false;
};
