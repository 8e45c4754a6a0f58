// Per-class array schedule steps: one step per (scheduler, priority, id) runs
// a member update on every registered object of a class, in registration
// order, or as a task set on the main task pool when it was created parallel.
// The step is created on the first registration and unlinked and destroyed
// once its array is empty. During a parallel run removals are deferred to the
// run's end under the step's own lock, and no object may be registered.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Containers/qVectorOperations.h"
#include "Common/Kernel/qMutex.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Kernel/qTaskScheduler.h"

template <class T, void (T::*Member)(qSTime const&)>
class qCTArrayScheduleStep : public qIScheduleStep
{
public:
    static constexpr unsigned int c_uIdle = 0xFFFFFFFFu;
    static constexpr unsigned int c_uParallelRun = 0xFFFFFFFEu;

    // Priority and id 0; always destroyed by the system, never by the objects.
    explicit qCTArrayScheduleStep(qCTStr<char> const& a_rsLabel)
        : qIScheduleStep(0, a_rsLabel), m_oLock(_NoInit()), m_uRunPosition(c_uIdle), m_bParallel(false)
    {
        SetDeleteOnRemove(true);
    }
    // Releases both arrays and the lock; the step was removed from its scheduler.
    ~qCTArrayScheduleStep() override = default;

    // Adds the object to the step of that scheduler, priority and id, creating
    // it (as Step, this class or one derived from it) when there is none. The
    // parallel flag counts only then; no duplicate check.
    template <class Step = qCTArrayScheduleStep>
    static void RegisterToSchedulerT(qCScheduler& a_roScheduler, T& a_roObject, qCTStr<char> const&, int a_iPriority,
                                     unsigned int a_uId, bool a_bParallel)
    {
        qCTArrayScheduleStep* pStep =
            static_cast<qCTArrayScheduleStep*>(a_roScheduler.FindSingleStepByPriorityAndId(a_iPriority, a_uId));
        if (!pStep)
        {
            pStep = new Step(qCTStr<char>());
            pStep->SetId(a_uId);
            pStep->SetPriority(a_iPriority);
            pStep->SetMultiThreaded(a_bParallel);
            a_roScheduler.AddStep(*pStep);
        }
        pStep->m_vObjects.AddParam(&a_roObject);
    }

    // Removes the object; a step left empty outside its run is unlinked and
    // destroyed at once, one that empties while it runs right after the run.
    static void UnregisterFromScheduler(qCScheduler& a_roScheduler, T& a_roObject, int a_iPriority, unsigned int a_uId,
                                        bool)
    {
        qCTArrayScheduleStep* pStep =
            static_cast<qCTArrayScheduleStep*>(a_roScheduler.FindSingleStepByPriorityAndId(a_iPriority, a_uId));
        if (!pStep)
            return;
        pStep->RemoveObject(a_roObject);
        if (pStep->IsEmpty() && !pStep->IsRunning())
        {
            a_roScheduler.RemoveStep(*pStep);
            delete pStep;
        }
    }

    void RemoveObject(T& a_roObject)
    {
        if (m_uRunPosition == c_uParallelRun)
        {
            m_oLock.Lock();
            m_vPendingRemovals.AddParam(&a_roObject);
            m_oLock.Unlock();
            return;
        }
        unsigned int uIndex = 0;
        if (!m_vObjects.FindAndRemove(&a_roObject, uIndex))
            return;
        // Below the run position: the next object to run moved down by one.
        if (m_uRunPosition != c_uIdle && uIndex < m_uRunPosition)
            --m_uRunPosition;
    }

    // During a parallel run: whether every object is pending removal.
    bool IsEmpty()
    {
        if (m_uRunPosition == c_uParallelRun && IsRunning())
        {
            m_oLock.Lock();
            unsigned int const uPending = m_vPendingRemovals.GetLength();
            m_oLock.Unlock();
            return uPending >= m_vObjects.GetLength();
        }
        return m_vObjects.GetLength() == 0;
    }

    bool CanBeRemoved() override { return IsEmpty(); }

    void SetMultiThreaded(bool a_bParallel)
    {
        if (a_bParallel == m_bParallel)
            return;
        m_bParallel = a_bParallel;
        if (a_bParallel)
            m_oLock.Initialize(false, nullptr);
        else
            m_oLock.Terminate();
    }

    void StepRun(qSTime const& a_roTime) override
    {
        if (m_bParallel)
            _RunParallel(a_roTime);
        else
            _RunSequential(a_roTime);
    }

    // The set of one parallel run: the objects present when the run starts.
    class _qCTaskSet : public qITaskSet
    {
    public:
        _qCTaskSet(qCTArrayScheduleStep& a_roStep, qSTime const& a_roTime)
            : qITaskSet(a_roStep.m_vObjects.GetLength()), m_roStep(a_roStep), m_roTime(a_roTime)
        {
        }
        void ExecuteRange(qCTaskSetPartition a_oRange, unsigned int) override
        {
            T* const* const ppObjects = m_roStep.m_vObjects.m_ptData;
            for (unsigned int u = a_oRange.m_uBegin; u < a_oRange.m_uEnd; ++u)
                (ppObjects[u]->*Member)(m_roTime);
        }

        qCTArrayScheduleStep& m_roStep;
        qSTime const& m_roTime;
    };

    qCTVector<T*> m_vObjects;           // in registration order
    qCTVector<T*> m_vPendingRemovals;   // during a parallel run, in request order
    qCMutex m_oLock;                    // initialised while parallel; guards the pending removals
    unsigned int m_uRunPosition;        // idle, parallel run, or the index of the next object to run
    bool m_bParallel;

private:
    static _qCNoInitArg& _NoInit()
    {
        static _qCNoInitArg s_oNoInit;
        return s_oNoInit;
    }

    // Count and position are read again after every call: objects removed
    // during the run are handled by RemoveObject, appended ones run too.
    void _RunSequential(qSTime const& a_roTime)
    {
        m_uRunPosition = 0;
        while (m_uRunPosition < m_vObjects.GetLength())
        {
            T* const pObject = m_vObjects[m_uRunPosition];
            ++m_uRunPosition;
            (pObject->*Member)(a_roTime);
        }
        m_uRunPosition = c_uIdle;
    }

    void _RunParallel(qSTime const& a_roTime)
    {
        m_uRunPosition = c_uParallelRun;
        {
            _qCTaskSet oSet(*this, a_roTime);
            g_oMainTaskScheduler.AddTaskSetToPipe(oSet);
            g_oMainTaskScheduler.WaitforTaskSet(oSet);
        }
        m_oLock.Lock();
        for (unsigned int u = 0; u < m_vPendingRemovals.GetLength(); ++u)
            m_vObjects.FindAndRemove(m_vPendingRemovals[u]);
        m_vPendingRemovals.Clear();
        m_oLock.Unlock();
        m_uRunPosition = c_uIdle;
    }
};

// The same step with its registration values fixed by its owner class.
template <class T, void (T::*Member)(qSTime const&), int Priority, unsigned int Id, bool Parallel>
class qCTGameAtomArrayScheduleStep : public qCTArrayScheduleStep<T, Member>
{
public:
    static constexpr int c_iPriority = Priority;
    static constexpr unsigned int c_uId = Id;
    static constexpr bool c_bParallel = Parallel;

    explicit qCTGameAtomArrayScheduleStep(qCTStr<char> const& a_rsLabel) : qCTArrayScheduleStep<T, Member>(a_rsLabel) {}
    ~qCTGameAtomArrayScheduleStep() override = default;
};
