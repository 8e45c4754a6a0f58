// Task pools: splitting sets into parts, the workers' loop, waiting with help
// from the calling thread, and the two process-wide pools with their
// init/term function.
#include "Common/Kernel/qTaskScheduler.h"

#include "Common/Kernel/qAtomic.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMemory.h"

#include <cstdlib>
#include <new>

qCTaskScheduler g_oMainTaskScheduler;
qCTaskScheduler g_oLongTermTaskScheduler;

namespace
{
class qCQueueLock
{
public:
    explicit qCQueueLock(qCMutex& a_roMutex) : m_roMutex(a_roMutex) { m_roMutex.Lock(); }
    ~qCQueueLock() { m_roMutex.Unlock(); }
    qCQueueLock(qCQueueLock const&) = delete;
    qCQueueLock& operator=(qCQueueLock const&) = delete;

private:
    qCMutex& m_roMutex;
};
} // namespace

unsigned int qITaskSet::GetRemainingParts() const
{
    return __atomic_load_n(&m_uRemainingParts, __ATOMIC_SEQ_CST);
}

_qCSubTaskSet* _qCSubTaskSet::New(qITaskSet& a_roSet, unsigned int a_uBegin, unsigned int a_uEnd)
{
    void* const p = qCBasicAllocator::Allocate(sizeof(_qCSubTaskSet), 8);
    return ::new (p) _qCSubTaskSet{&a_roSet, {a_uBegin, a_uEnd}};
}

void _qCSubTaskSet::Delete(_qCSubTaskSet* a_p)
{
    qCBasicAllocator::Deallocate(a_p, sizeof(_qCSubTaskSet), 8);
}

void qCTaskSchedulerThread::Run()
{
    while (!IsStopRequired())
    {
        m_pScheduler->m_oWorkSemaphore.Acquire();
        if (IsStopRequired())
            break;
        m_pScheduler->_ExecuteAvailableTask(m_uIndex);
    }
}

qCTaskScheduler::~qCTaskScheduler()
{
    // An exit through the C library with the pools running: their workers
    // would go on reading this object (and the semaphore they sleep on) once
    // destroyed.
    if (m_vWorkers.GetLength() != 0)
        WaitforAllAndTerminate();
    _ReleaseQueuedParts();
}

unsigned int qCTaskScheduler::GetDefaultWorkersCount()
{
    unsigned int const uProcessors = qThread::GetHardwareThreadsCount();
    return uProcessors < 3 ? 1 : uProcessors - 1;
}

unsigned int qCTaskScheduler::GetPartsCount(unsigned int a_uWorkers)
{
    return a_uWorkers == 1 ? 1 : a_uWorkers * a_uWorkers - 1;
}

void qCTaskScheduler::Initialize()
{
    Initialize(qCThreadStart::Default());
}

void qCTaskScheduler::Initialize(qCThreadStart const& a_roSettings)
{
    Initialize(a_roSettings, GetDefaultWorkersCount());
}

void qCTaskScheduler::Initialize(qCThreadStart const& a_roSettings, unsigned int a_uWorkers)
{
    // Starting a running pool again would move its live thread objects.
    if (m_vWorkers.GetLength() != 0)
        return;
    qCThreadStart oSettings = a_roSettings;
    if (oSettings.m_sName.GetLength() == 0)
        oSettings.m_sName = "qCTaskSchedulerThread";
    oSettings.m_bRunThreadFunctions = true;

    m_vWorkers.SetLength(a_uWorkers, true);
    for (unsigned int u = 0; u < a_uWorkers; ++u)
    {
        qCTaskSchedulerThread& ro = m_vWorkers[u];
        ro.m_pScheduler = this;
        ro.m_uIndex = u + 1;
        ro.Start(oSettings);
    }
}

void qCTaskScheduler::AddTaskSetToPipe(qITaskSet& a_roSet)
{
    unsigned int const uParts = GetPartsCount(m_vWorkers.GetLength());
    unsigned int uMade = 0;
    {
        qCQueueLock oLock(m_oQueueMutex);
        unsigned int const uCount = a_roSet.m_uSetSize;
        unsigned int const uChunk = uParts > uCount ? 1 : uCount / uParts;
        // Stepping by ends, never past the count: no wrap near the largest counts.
        for (unsigned int uBegin = 0, uEnd = 0; uEnd < uCount; uBegin = uEnd, ++uMade)
        {
            uEnd = uCount - uBegin > uChunk ? uBegin + uChunk : uCount;
            m_vQueue.AddParam(_qCSubTaskSet::New(a_roSet, uBegin, uEnd));
        }
        __atomic_store_n(&a_roSet.m_uRemainingParts, uMade, __ATOMIC_SEQ_CST);
    }
    m_oWorkSemaphore.Release(uMade);
}

void qCTaskScheduler::_ExecuteAvailableTask(unsigned int a_uThread)
{
    _qCSubTaskSet* pPart;
    {
        qCQueueLock oLock(m_oQueueMutex);
        unsigned int const uLength = m_vQueue.GetLength();
        // Only the units released at termination outnumber the parts.
        if (uLength == 0)
            return;
        pPart = m_vQueue[uLength - 1];
        m_vQueue.SetLength(uLength - 1, false);
    }
    qITaskSet& roSet = *pPart->m_pTaskSet;
    roSet.ExecuteRange(pPart->m_oPartition, a_uThread);
    // The last access to the set: its waiter may destroy it as soon as this lands.
    qAtomic::Decrement(roSet.m_uRemainingParts);
    _qCSubTaskSet::Delete(pPart);
}

void qCTaskScheduler::WaitforTaskSet(qITaskSet& a_roSet)
{
    // The waiting thread works instead of sleeping, and spins while the
    // remaining parts all run on workers.
    while (a_roSet.GetRemainingParts() != 0)
        if (m_oWorkSemaphore.TryAcquire(0))
            _ExecuteAvailableTask(0);
}

void qCTaskScheduler::WaitforAllAndTerminate()
{
    unsigned int const uWorkers = m_vWorkers.GetLength();
    for (unsigned int u = 0; u < uWorkers; ++u)
        if (m_vWorkers[u].IsStarted())
            m_vWorkers[u].RequireStop();
    m_oWorkSemaphore.Release(10 * uWorkers);
    for (unsigned int u = 0; u < uWorkers; ++u)
        if (m_vWorkers[u].IsStarted())
            m_vWorkers[u].Join();
    m_vWorkers.Clear();
    // Units nobody took would wake the workers of a later start for nothing.
    while (m_oWorkSemaphore.TryAcquire(0))
    {
    }
    _ReleaseQueuedParts();
}

void qCTaskScheduler::_ReleaseQueuedParts()
{
    qCQueueLock oLock(m_oQueueMutex);
    for (unsigned int u = 0; u < m_vQueue.GetLength(); ++u)
        _qCSubTaskSet::Delete(m_vQueue[u]);
    m_vQueue.Clear();
}

_qCSubTaskSet* qCTaskScheduler::SplitTask(_qCSubTaskSet& a_roPart, unsigned int a_uCount)
{
    qCTaskSetPartition& ro = a_roPart.m_oPartition;
    unsigned int const uTaken = ro.m_uEnd - ro.m_uBegin < a_uCount ? ro.m_uEnd - ro.m_uBegin : a_uCount;
    _qCSubTaskSet* const p = _qCSubTaskSet::New(*a_roPart.m_pTaskSet, ro.m_uBegin, ro.m_uBegin + uTaken);
    ro.m_uBegin += uTaken;
    return p;
}

// A quit through exit() may leave with both pools running. Registered after
// static initialisation, this runs before any static object is destroyed, so
// no worker still reads the thread functions' list or a pool while they go.
static void _qStopPoolsAtExit()
{
    if (g_oLongTermTaskScheduler.GetWorkersCount() != 0)
        g_oLongTermTaskScheduler.WaitforAllAndTerminate();
    if (g_oMainTaskScheduler.GetWorkersCount() != 0)
        g_oMainTaskScheduler.WaitforAllAndTerminate();
}

static void _qInitTermMainTaskScheduler(bool a_bInit)
{
    if (a_bInit)
    {
        static bool s_bStopAtExit = false;
        if (!s_bStopAtExit)
        {
            s_bStopAtExit = true;
            std::atexit(&_qStopPoolsAtExit);
        }
        g_oMainTaskScheduler.Initialize(
            qCThreadStart("qMainTaskScheduler", 65536, static_cast<qThreadPriority::EType>(5), false, true));
        g_oLongTermTaskScheduler.Initialize(
            qCThreadStart("qLongTermTaskScheduler", 65536, static_cast<qThreadPriority::EType>(2), false, true));
    }
    else
    {
        g_oLongTermTaskScheduler.WaitforAllAndTerminate();
        g_oMainTaskScheduler.WaitforAllAndTerminate();
    }
}
static qCGlobalFunction _qInitTermMainTaskScheduler_GlobFunc(&_qInitTermMainTaskScheduler,
                                                            qSGlobalFunctionPriority::Utilities);
