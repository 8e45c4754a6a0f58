// Task pools: a fixed set of worker threads that execute task sets. A set is
// the index range [0, count) with a virtual function that processes a
// sub-range; the pool cuts the range into about W x W - 1 parts, queues them
// as a stack (the part queued last runs first), and its workers and the
// thread waiting for the set execute them until none is left. The queue is
// guarded by the pool's mutex; ExecuteRange runs without it.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qMutex.h"
#include "Common/Kernel/qThread.h"

struct qCTaskSetPartition
{
    unsigned int m_uBegin;
    unsigned int m_uEnd;  // exclusive
};

// Lives with its caller, usually on the stack of the function that queues it
// and waits for it; it may be queued again once finished.
class qITaskSet
{
public:
    qITaskSet() : m_uSetSize(1), m_uRemainingParts(0) {}
    explicit qITaskSet(unsigned int a_uSetSize) : m_uSetSize(a_uSetSize), m_uRemainingParts(0) {}
    virtual ~qITaskSet() = default;

    // Worker index 0 on the waiting thread, 1 to W on the workers.
    virtual void ExecuteRange(qCTaskSetPartition a_oRange, unsigned int a_uThread) = 0;

    // Parts not finished yet; 0 when idle or done. Written and read atomically:
    // the waiting thread polls it while workers count it down.
    unsigned int GetRemainingParts() const;

    unsigned int m_uSetSize;
    unsigned int m_uRemainingParts;
};

// One queued part: 16 bytes from qCBasicAllocator, released once executed.
struct _qCSubTaskSet
{
    qITaskSet* m_pTaskSet;
    qCTaskSetPartition m_oPartition;

    static _qCSubTaskSet* New(qITaskSet& a_roSet, unsigned int a_uBegin, unsigned int a_uEnd);
    static void Delete(_qCSubTaskSet* a_p);
};

class qCTaskScheduler;

class qCTaskSchedulerThread : public qIThread
{
public:
    void Run() override;

    qCTaskScheduler* m_pScheduler = nullptr;
    unsigned int m_uIndex = 0xFFFFFFFFu;  // 1 to W once assigned
};

class qCTaskScheduler
{
public:
    qCTaskScheduler() = default;
    // Owners stop the pool first; a pool still running (an exit through the C
    // library) is stopped here, and queued parts are released here at the latest.
    ~qCTaskScheduler();
    qCTaskScheduler(qCTaskScheduler const&) = delete;
    qCTaskScheduler& operator=(qCTaskScheduler const&) = delete;

    // Default settings "qThread", 65,536-byte stacks, and/or the default worker count.
    void Initialize();
    void Initialize(qCThreadStart const& a_roSettings);
    void Initialize(qCThreadStart const& a_roSettings, unsigned int a_uWorkers);  // ignored while running

    void AddTaskSetToPipe(qITaskSet& a_roSet);  // returns at once
    // Returns when every part of the set has finished, executing queued parts
    // (of any set) on the calling thread meanwhile.
    void WaitforTaskSet(qITaskSet& a_roSet);
    // Stops and joins every worker; parts still queued are released unexecuted.
    void WaitforAllAndTerminate();
    // Takes the last queued part and executes it; called after taking a unit
    // of the work semaphore.
    void _ExecuteAvailableTask(unsigned int a_uThread);

    unsigned int GetWorkersCount() const { return m_vWorkers.GetLength(); }
    // Processors online - 1, and 1 below 3 processors.
    static unsigned int GetDefaultWorkersCount();
    // Parts per set for W workers: 1 for one worker, else W x W - 1 (unsigned).
    static unsigned int GetPartsCount(unsigned int a_uWorkers);
    // A new part of the same set for the next min(n, end - begin) items of
    // a_roPart, whose begin advances past them.
    static _qCSubTaskSet* SplitTask(_qCSubTaskSet& a_roPart, unsigned int a_uCount);

    qCTVector<qCTaskSchedulerThread, qCBasicAllocator, 0> m_vWorkers;
    qCSemaphore m_oWorkSemaphore;  // one unit per queued part
    qCMutex m_oQueueMutex;
    qCTVector<_qCSubTaskSet*, qCBasicAllocator, 0> m_vQueue;

private:
    void _ReleaseQueuedParts();
};

// Only the main pool receives work (the parallel array steps); the long-term
// pool is started and stopped.
extern qCTaskScheduler g_oMainTaskScheduler;
extern qCTaskScheduler g_oLongTermTaskScheduler;
