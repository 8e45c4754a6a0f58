// The timer component: counts loops down in the post-update while active,
// activating a component at each loop end and another after the set number
// of loops, then deactivating itself; publishes the loop's progress and the
// loops done. A loop's length may vary at random around the duration.
#pragma once

#include "Common/GameEntity/qEntityCpnt.h"

class qCEntityCpntTimerSettings : public qIEntityCpntSettings
{
    qDECLARE_CLASS(qCEntityCpntTimerSettings, qIEntityCpntSettings, 260117221)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntityCpntTimerSettings();

    // Base, duration, variation (>= 1; older data keeps 0), loop count, loop end, timer end.
    bool Serialize(qISerializer& a_roSerializer) override;
    qIEntityCpnt* NewCpnt() const override;
    int GetPriority() const override { return 1000; }

    float m_fDuration = 3.0f;
    float m_fRandomVariation = 0.0f;
    unsigned int m_uLoopCount = 1;                              // 0: until deactivated
    qCEntityCpntPicker m_oLoopEndCpnt;
    qCEntityCpntPicker m_oTimerEndCpnt;
};

class qCEntityCpntTimer : public qIEntityCpnt
{
    qDECLARE_CLASS(qCEntityCpntTimer, qIEntityCpnt, 260117219)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr int c_iProgressValueId = 265454170;
    static constexpr int c_iLoopValueId = 265454179;
    static constexpr int c_iPostUpdatePriority = 950;

    explicit qCEntityCpntTimer(qCEntityCpntTimerSettings const& a_roSettings)
        : qIEntityCpnt(a_roSettings), m_roTimerSettings(a_roSettings)
    {
    }

    void Init(qCEntity& a_roEntity) override { qIEntityCpnt::Init(a_roEntity); }
    void Destroy() override { qIEntityCpnt::Destroy(); }
    void Link() override;
    void Unlink() override;
    tEntityValueSignal* GrabValueSignal(int a_iId) override;
    void PostUpdate(qSTime const& a_roTime) override;           // at most one loop ends per call
    void InternActivate() override;
    void InternDeactivate() override { DisconnectToPostUpdate(c_iPostUpdatePriority); }

    // The duration, moved by (rand % 1000) x 0.002 v - v with a variation v > 0.
    float ComputeLoopDuration() const;

    qIEntityCpnt* m_pLoopEndCpnt = nullptr;
    qIEntityCpnt* m_pTimerEndCpnt = nullptr;
    float m_fRemainingTime = 0.0f;
    float m_fLoopDuration = 0.0f;
    unsigned int m_uLoopsDone = 0;
    tEntityValueSignal m_oProgressSignal;
    tEntityValueSignal m_oLoopSignal;

private:
    void _PublishProgress();

    qCEntityCpntTimerSettings const& m_roTimerSettings;
};
