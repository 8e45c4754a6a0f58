// The timer: a logic object that, once begun, counts a loop duration down a
// number of times, firing its one-loop-end signal after each loop and its
// all-loops-end signal after the last. Ticked by its per-class scene step only
// while it runs; its run values are its saved state. Main thread only.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGoStateBuffer.h"
#include "Common/Kernel/qArrayScheduleStep.h"

class qCTimerGoState : public qIGoState
{
    qDECLARE_CLASS(qCTimerGoState, qIGoState, 142957673)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    bool Serialize(qISerializer& a_roSerializer) override;

    unsigned int m_uRunLoopsLeft = 0;
    unsigned int m_uRunLoopDone = 0;
    float m_fRunLoopsDuration = -1.0f;
    float m_fCurrentLoopTimeLeft = 0.0f;
};

class qCTimerGo : public qIImmaterialGo
{
    qDECLARE_CLASS(qCTimerGo, qIImmaterialGo, 8110)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCTimerGo() : m_oOneLoopEndSignal(*this), m_oAllLoopsEndSignal(*this) {}
    qCTimerGo(qCTimerGo const&) = delete;
    ~qCTimerGo() override;

    // The game object, duration, count, begin-on-start, log, then both signals.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameStart() override;
    void GameStop() override;
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    void LoadGoState(qIGoState const& a_roState) override;

    void SetLoopDuration(float a_f);                    // clamped to 0.0001 .. 1000
    void SetLoopsCount(unsigned int a_u);               // clamped to 1 .. 2^32 - 2

    bool Sc_IsRunning() const { return m_uRunLoopsLeft != 0; }
    void Sc_Begin() { Begin(m_uLoopsCount, m_fLoopDuration); }
    unsigned int Sc_GetRunLoopsTotal() const { return m_uRunLoopsLeft + m_uRunLoopDone; }
    unsigned int Sc_GetRunLoopsDone() const { return m_uRunLoopDone; }
    unsigned int Sc_GetRunLoopsLeft() const { return m_uRunLoopsLeft; }
    void Sc_End() { End(); }
    unsigned int Sc_AddRunLoopsLeft(unsigned int a_uCount);   // idle: 0, nothing changes

    // A count of 0 does nothing; a running timer restarts, firing nothing.
    void Begin(unsigned int a_uCount, float a_fDuration);
    void End();                                         // idle values; fires nothing
    void _GameUpdate(qSTime const& a_roTime);           // at most one loop ends per update
    bool IsInStep() const { return m_bInStep; }

    float m_fLoopDuration = 5.0f;
    unsigned int m_uLoopsCount = 1;
    bool m_bBeginOnGameStart = false;
    bool m_bLog = false;                                // stored only: the timer keeps no log
    qCGameCallSignal m_oOneLoopEndSignal;
    qCGameCallSignal m_oAllLoopsEndSignal;

    unsigned int m_uRunLoopsLeft = 0;
    unsigned int m_uRunLoopDone = 0;
    float m_fRunLoopsDuration = -1.0f;
    float m_fCurrentLoopTimeLeft = 0.0f;

private:
    bool _EnterStep();                                  // false outside a scene
    void _LeaveStep();
    bool m_bInStep = false;
};
