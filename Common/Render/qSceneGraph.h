// The 3D scene of one game scene, play state or preview window, as a schedule
// step. So far only the step itself, the scheduler its objects register on and
// the forced node update over a root with no nodes; the nodes, the render
// cache and the particle merger come with the rest of the frame pipeline.
#pragma once

#include "Common/Kernel/qScheduler.h"

class qCSceneGraph : public qIScheduleStep
{
public:
    static constexpr int c_iStepPriority = -21000;

    qCSceneGraph() : qIScheduleStep(c_iStepPriority, "Schedule step"_qs) {}
    qCSceneGraph(qCSceneGraph const&) = delete;
    qCSceneGraph& operator=(qCSceneGraph const&) = delete;

    // A game scene's graph never runs a scheduler itself: the scene runs it.
    void StepRun(qSTime const& a_roTime) override
    {
        if (m_pSchedulerInUse == &m_oOwnScheduler)
            m_oOwnScheduler.Run(a_roTime);
        _UpdateNodes();
    }
    void SetEditorMode() { m_pSchedulerInUse = &m_oOwnScheduler; }
    void SetSchedulerInUse(qCScheduler* a_pScheduler) { m_pSchedulerInUse = a_pScheduler; }
    qCScheduler* GrabScheduler() const { return m_pSchedulerInUse; }   // null until the owner sets it
    void ForceUpdateAllNodes() { _UpdateNodes(); }

private:
    void _UpdateNodes() {}                     // the root has no nodes yet

    qCScheduler* m_pSchedulerInUse = nullptr;  // not owned
    qCScheduler m_oOwnScheduler;               // editor mode only
};
