// The game scene as the logic of levels sees it so far: the scene's own
// scheduler, its time record and its call schedule step, which the scene adds
// to its scheduler at priority -1000 so due game calls run after the logic
// objects' steps. Not copied. Main thread only.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Kernel/qScheduler.h"

class qIGame;

class qCGameScene
{
public:
    static constexpr int c_iCallScheduleStepPriority = -1000;

    qCGameScene() { m_oScheduler.AddStep(m_oCallScheduleStep); }
    // Pending calls are dropped with the step.
    ~qCGameScene()
    {
        m_oCallScheduleStep.ClearAllCallOccurences();
        m_oScheduler.RemoveStep(m_oCallScheduleStep);
    }
    qCGameScene(qCGameScene const&) = delete;
    qCGameScene& operator=(qCGameScene const&) = delete;

    qIGame* GetGame() const { return m_pGame; }
    qSTime const& GetTime() const { return m_tTime; }
    qCScheduler& GrabScheduler() { return m_oScheduler; }
    qCGameCallScheduleStep& GrabCallScheduleStep() { return m_oCallScheduleStep; }

    qIGame* m_pGame = nullptr;                          // not owned
    qCScheduler m_oScheduler;
    qCGameCallScheduleStep m_oCallScheduleStep;
    qSTime m_tTime;                                     // scene seconds: advanced only while the scene runs
};
