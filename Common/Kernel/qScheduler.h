// Schedulers and schedule steps: every recurring per-frame job is a step with
// a signed priority, run once per pass by a scheduler in descending priority
// (equal priorities in order of addition) with the frame's time. Schedulers
// are intrusive lists: they allocate nothing, take no lock and own no step,
// except that a delete-on-remove step that leaves after its run is destroyed.
// Each scheduler is used from the one thread that runs it.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Kernel/qCall.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qStr.h"
#include "Common/Kernel/qTime.h"

#include <cstddef>
#include <new>

class qIScheduleStep : public qCTNodeListNode<qIScheduleStep, 0>
{
public:
    // The label is for the caller's benefit and is not kept.
    qIScheduleStep(int a_iPriority, qCTStr<char> const& a_rsLabel);
    explicit qIScheduleStep(qCTStr<char> const& a_rsLabel);
    // Copies priority and id; the copy is unlinked, idle and not deleted on removal.
    qIScheduleStep(qIScheduleStep const& a_roOther);
    qIScheduleStep& operator=(qIScheduleStep const&) = delete;
    virtual ~qIScheduleStep();

    virtual void StepRun(qSTime const& a_roTime) = 0;
    virtual void AddingToScheduler();    // before AddStep links the step
    virtual void RemovedFromScheduler(); // after RemoveStep unlinked it
    virtual bool CanBeRemoved();         // asked after each run; true makes the scheduler unlink the step

    // Steps created with new come from the general allocator, and a scheduler
    // destroying a delete-on-remove step gives its memory back there.
    static void* operator new(size_t a_sSize);
    static void* operator new(size_t a_sSize, std::align_val_t a_eAlign);
    static void operator delete(void* a_pBlock, size_t a_sSize);
    static void operator delete(void* a_pBlock, size_t a_sSize, std::align_val_t a_eAlign);

    // A scheduler places a step by priority when it is added only.
    void SetPriority(int a_iPriority) { m_iPriority = a_iPriority; }
    int GetPriority() const { return m_iPriority; }
    void SetId(unsigned int a_uId) { m_uId = a_uId; }
    unsigned int GetId() const { return m_uId; }
    void SetDeleteOnRemove(bool a_bDelete) { m_bDeleteOnRemove = a_bDelete; }
    bool IsDeleteOnRemove() const { return m_bDeleteOnRemove; }
    bool IsRunning() const { return m_bRunning; }
    void _BeginRun() { m_bRunning = true; }
    void _EndRun() { m_bRunning = false; }

    int m_iPriority;
    unsigned int m_uId;
    bool m_bDeleteOnRemove;  // a scheduler that unlinks the step after its run also destroys it
    bool m_bRunning;         // true while StepRun executes inside qCScheduler::Run
};

// A step must never be unlinked with RemoveStep during its own run (its
// successor would be lost): it leaves through CanBeRemoved or
// RemoveStepAtRunEnd, and outside code checks IsRunning first. Adding a
// linked step and removing one of another scheduler are caller errors.
class qCScheduler
{
public:
    typedef qCTNodeList<qIScheduleStep, 0> tStepList;

    qCScheduler() = default;
    // A scheduler dies empty: it neither unlinks nor destroys remaining steps.
    ~qCScheduler() = default;
    qCScheduler(qCScheduler const&) = delete;
    qCScheduler& operator=(qCScheduler const&) = delete;

    // Inserts before the first step of strictly lower priority.
    void AddStep(qIScheduleStep& a_roStep);
    // Unlinks and calls RemovedFromScheduler; never destroys, whatever the step's flag.
    void RemoveStep(qIScheduleStep& a_roStep);
    // The request applies to the step whose run ends next, whichever is passed.
    void RemoveStepAtRunEnd(qIScheduleStep& a_roStep, bool a_bDestroy);
    qIScheduleStep* FindFirstStepById(unsigned int a_uId) const;
    qIScheduleStep* FindFirstStepByPriorityAndId(int a_iPriority, unsigned int a_uId) const;
    // For owners that keep at most one step per pair.
    qIScheduleStep* FindSingleStepByPriorityAndId(int a_iPriority, unsigned int a_uId) const;
    // One pass; not re-entrant.
    void Run(qSTime const& a_roTime);

    tStepList m_oSteps;
    qIScheduleStep* m_pRunningStep = nullptr;
    bool m_bRemoveAtRunEnd = false;
    bool m_bDestroyAtRunEnd = false;

private:
    static void _Destroy(qIScheduleStep& a_roStep);
};

// The frame scheduler, run once per frame by the engine.
class qCMainScheduler : public qCScheduler, public qCTSingleton<qCMainScheduler>
{
public:
    qCMainScheduler() : qCTSingleton<qCMainScheduler>(this) {}

    // "Pre modules update" (priority 300, ahead of every module): null outside
    // the kernel's initialisation.
    class qCSignalScheduleStep* GrabPreModulesUpdateStep();
};

extern qCMainScheduler g_oMainScheduler;

// Calls its signal with the frame time.
class qCSignalScheduleStep : public qIScheduleStep
{
public:
    qCSignalScheduleStep(int a_iPriority, qCTStr<char> const& a_rsLabel);
    void StepRun(qSTime const& a_roTime) override;

    // Safe: a callable may leave (or add another) during its own call.
    qCTCallSafeSignal1<qSTime const&, void> m_oSignal;
};

// Calls one callable with the frame time; an unset callable does nothing.
class qCCallScheduleStep : public qIScheduleStep
{
public:
    qCCallScheduleStep(int a_iPriority, qCTStr<char> const& a_rsLabel);
    void StepRun(qSTime const& a_roTime) override;

    qCTCall1<qSTime const&, void> m_oCall;
};
