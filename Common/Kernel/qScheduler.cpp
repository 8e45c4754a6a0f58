// Schedule steps, the scheduler's pass, the main scheduler and its
// "Pre modules update" step.
#include "Common/Kernel/qScheduler.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMemory.h"

#include <new>

// The label is not stored. A new step has id 0 and is not deleted on removal unless its flag is
// set later.
qIScheduleStep::qIScheduleStep(int a_iPriority, qCTStr<char> const&)
    : m_iPriority(a_iPriority), m_uId(0), m_bDeleteOnRemove(false), m_bRunning(false)
{
}

qIScheduleStep::qIScheduleStep(qCTStr<char> const& a_rsLabel) : qIScheduleStep(0, a_rsLabel)
{
}

// The copy takes priority and id only. The list node is default-constructed because the links
// describe the original's place in a scheduler, and the deletion and running flags start cleared.
qIScheduleStep::qIScheduleStep(qIScheduleStep const& a_roOther)
    : qCTNodeListNode<qIScheduleStep, 0>(), m_iPriority(a_roOther.m_iPriority), m_uId(a_roOther.m_uId),
      m_bDeleteOnRemove(false), m_bRunning(false)
{
}

qIScheduleStep::~qIScheduleStep() = default;

// Default hook that does nothing. AddStep calls it before the step is linked, while
// RemovedFromScheduler is called after the step is unlinked.
void qIScheduleStep::AddingToScheduler()
{
}

void qIScheduleStep::RemovedFromScheduler()
{
}

// Run asks this after each run that made no removal request; false keeps the step scheduled.
bool qIScheduleStep::CanBeRemoved()
{
    return false;
}

void* qIScheduleStep::operator new(size_t a_sSize)
{
    return qCBasicAllocator::Allocate(a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

// Chosen by the language for step types aligned beyond the default; the matching delete hands the
// same alignment back to the allocator.
void* qIScheduleStep::operator new(size_t a_sSize, std::align_val_t a_eAlign)
{
    return qCBasicAllocator::Allocate(a_sSize, static_cast<size_t>(a_eAlign));
}

void qIScheduleStep::operator delete(void* a_pBlock, size_t a_sSize)
{
    qCBasicAllocator::Deallocate(a_pBlock, a_sSize, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}

void qIScheduleStep::operator delete(void* a_pBlock, size_t a_sSize, std::align_val_t a_eAlign)
{
    qCBasicAllocator::Deallocate(a_pBlock, a_sSize, static_cast<size_t>(a_eAlign));
}

// Keeps the list in descending priority, with equal priorities in order of addition. Adding 300 to
// 300, 100 passes the existing 300 and stops at 100, so the new step lands between them. A
// priority must therefore not change while its step is linked.
void qCScheduler::AddStep(qIScheduleStep& a_roStep)
{
    a_roStep.AddingToScheduler();
    qIScheduleStep* pBefore = m_oSteps.GetFirst();
    while (!tStepList::IsEnd(pBefore) && pBefore->m_iPriority >= a_roStep.m_iPriority)
        pBefore = pBefore->GetNext();
    m_oSteps._Insert(a_roStep, pBefore);
}

void qCScheduler::RemoveStep(qIScheduleStep& a_roStep)
{
    m_oSteps.Remove(a_roStep);
    a_roStep.RemovedFromScheduler();
}

// Only records the request, because Run still needs the running step's next link after StepRun
// returns. Run then removes that step, and the last call decides whether it is also destroyed.
void qCScheduler::RemoveStepAtRunEnd(qIScheduleStep&, bool a_bDestroy)
{
    m_bRemoveAtRunEnd = true;
    m_bDestroyAtRunEnd = a_bDestroy;
}

// Ids need not be unique: the match with the highest priority wins, then the earliest added.
// Returns null if there is none.
qIScheduleStep* qCScheduler::FindFirstStepById(unsigned int a_uId) const
{
    for (qIScheduleStep* p = m_oSteps.GetFirst(); !tStepList::IsEnd(p); p = p->GetNext())
        if (p->m_uId == a_uId)
            return p;
    return nullptr;
}

qIScheduleStep* qCScheduler::FindFirstStepByPriorityAndId(int a_iPriority, unsigned int a_uId) const
{
    for (qIScheduleStep* p = m_oSteps.GetFirst(); !tStepList::IsEnd(p); p = p->GetNext())
        if (p->m_iPriority == a_iPriority && p->m_uId == a_uId)
            return p;
    return nullptr;
}

qIScheduleStep* qCScheduler::FindSingleStepByPriorityAndId(int a_iPriority, unsigned int a_uId) const
{
    return FindFirstStepByPriorityAndId(a_iPriority, a_uId);
}

// The step must come from new and already be unlinked, as deleting it does not touch the list.
void qCScheduler::_Destroy(qIScheduleStep& a_roStep)
{
    delete &a_roStep;
}

void qCScheduler::Run(qSTime const& a_roTime)
{
    qIScheduleStep* pStep = m_oSteps.GetFirst();
    while (!tStepList::IsEnd(pStep))
    {
        m_pRunningStep = pStep;
        pStep->_BeginRun();
        pStep->StepRun(a_roTime);
        pStep->_EndRun();
        // Read only now: a step inserted behind the running one during its run
        // runs in this pass, one removed from there does not.
        qIScheduleStep* const pNext = pStep->GetNext();

        // A request made during the run takes precedence: CanBeRemoved is then not asked, and the
        // request's own destroy choice is used instead of m_bDeleteOnRemove.
        if (m_bRemoveAtRunEnd)
        {
            m_bRemoveAtRunEnd = false;
            // Cleared before the removal so that it does not point at a step that has left or been
            // destroyed.
            m_pRunningStep = nullptr;
            RemoveStep(*pStep);
            if (m_bDestroyAtRunEnd)
            {
                m_bDestroyAtRunEnd = false;
                _Destroy(*pStep);
            }
        }
        else if (pStep->CanBeRemoved())
        {
            m_pRunningStep = nullptr;
            RemoveStep(*pStep);
            if (pStep->m_bDeleteOnRemove)
                _Destroy(*pStep);
        }
        // pNext was read before any removal, since pStep may no longer exist here.
        pStep = pNext;
    }
    m_pRunningStep = nullptr;
}

qCMainScheduler g_oMainScheduler;

// Null before initialisation and again after termination, so GrabPreModulesUpdateStep can return
// null.
static qCSignalScheduleStep* g_pPreModulesUpdateScheduleStep = nullptr;

qCSignalScheduleStep* qCMainScheduler::GrabPreModulesUpdateStep()
{
    return g_pPreModulesUpdateScheduleStep;
}

qCSignalScheduleStep::qCSignalScheduleStep(int a_iPriority, qCTStr<char> const& a_rsLabel)
    : qIScheduleStep(a_iPriority, a_rsLabel)
{
}

void qCSignalScheduleStep::StepRun(qSTime const& a_roTime)
{
    m_oSignal.Call(a_roTime);
}

qCCallScheduleStep::qCCallScheduleStep(int a_iPriority, qCTStr<char> const& a_rsLabel)
    : qIScheduleStep(a_iPriority, a_rsLabel)
{
}

void qCCallScheduleStep::StepRun(qSTime const& a_roTime)
{
    m_oCall.Call(a_roTime);
}

static void _qInitTermPreModulesUpdateScheduleStep(bool a_bInit)
{
    if (a_bInit)
    {
        g_pPreModulesUpdateScheduleStep = new qCSignalScheduleStep(300, "Pre modules update");
        g_oMainScheduler.AddStep(*g_pPreModulesUpdateScheduleStep);
    }
    else if (g_pPreModulesUpdateScheduleStep)
    {
        // Unlinked before the delete, or the scheduler would keep a pointer to freed memory.
        g_oMainScheduler.RemoveStep(*g_pPreModulesUpdateScheduleStep);
        delete g_pPreModulesUpdateScheduleStep;
        // Makes a repeated termination call do nothing.
        g_pPreModulesUpdateScheduleStep = nullptr;
    }
}
// Defined after g_oMainScheduler in the same file, so the scheduler is constructed before this
// object and destroyed after it.
static qCGlobalFunction _qInitTermPreModulesUpdateScheduleStep_GlobFunc(&_qInitTermPreModulesUpdateScheduleStep,
                                                                       qSGlobalFunctionPriority::Utilities);
