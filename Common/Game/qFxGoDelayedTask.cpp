// The delayed-task pool of the composite effect object.
#include "Common/Game/qFxGoDelayedTask.h"

// The owner empties the pool first; tasks left over would only leak.
qCDelayedTaskPool::~qCDelayedTaskPool() { FreeAll(); }

void qCDelayedTaskPool::Add(qIDelayedTask& a_roTask, float a_fDelay)
{
    a_roTask.m_fRemainingDelay = a_fDelay;
    a_roTask.m_pPool = this;
    a_roTask.m_pPrevious = nullptr;
    // Going in at the front, a task added by a callback during Update lies behind the walk and is
    // first counted down in the next Update.
    a_roTask.m_pNext = m_pFirst;
    if (m_pFirst)
        m_pFirst->m_pPrevious = &a_roTask;
    else
        m_pLast = &a_roTask;
    m_pFirst = &a_roTask;
    ++m_uLength;
}

// At either end the pool's own first or last pointer is patched instead of a neighbour's link, so
// removing a sole task leaves both null.
void qCDelayedTaskPool::_Unlink(qIDelayedTask& a_roTask)
{
    (a_roTask.m_pPrevious ? a_roTask.m_pPrevious->m_pNext : m_pFirst) = a_roTask.m_pNext;
    (a_roTask.m_pNext ? a_roTask.m_pNext->m_pPrevious : m_pLast) = a_roTask.m_pPrevious;
    a_roTask.m_pNext = a_roTask.m_pPrevious = nullptr;
    a_roTask.m_pPool = nullptr;
    --m_uLength;
}

void qCDelayedTaskPool::Update(qSTime const& a_roTime)
{
    unsigned int const uClears = m_uClears;
    for (qIDelayedTask* p = m_pFirst; p;)
    {
        qIDelayedTask* const pNext = p->m_pNext;
        // A delay of 0.5 with deltas of 0.25 drops to 0.25, then to 0, and fires in the second
        // update.
        p->m_fRemainingDelay -= a_roTime.m_fDelta;
        if (p->m_fRemainingDelay <= 0.0f)
        {
            // Unlinked before the call, since the callback deletes the task and a FreeAll inside
            // it would otherwise delete it again.
            _Unlink(*p);
            p->m_oTime = a_roTime;
            p->m_oCallback.Call(*p);
            // The callback may have freed what followed.
            if (m_uClears != uClears)
                return;
        }
        p = pNext;
    }
}

void qCDelayedTaskPool::FreeAll()
{
    // Tells an Update further up the call stack that its saved next pointer may dangle.
    ++m_uClears;
    while (m_pFirst)
    {
        qIDelayedTask* const p = m_pFirst;
        _Unlink(*p);
        delete p;
    }
}
