/*
 * Runs real task pools and checks how a set is cut, who executes its parts and in what order, and
 * what termination leaves behind. Most checks queue a recording set, wait for it, and then read
 * its records from the test thread without a lock, which works because the wait returns only after
 * every part has finished. A second kind of set holds workers at a gate, so that a test can decide
 * which threads are free. Thread functions count worker starts and ends across the whole process,
 * so tests compare differences. The last test uses the two global pools and stops them again.
 */
#include "Common/Kernel/qTaskScheduler.h"

#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace
{
// Records every range it is given, with the worker index and the thread.
class qCRecordingSet : public qITaskSet
{
public:
    // One hit counter per index, sized before any part runs, so that workers never resize it.
    explicit qCRecordingSet(unsigned int a_uCount) : qITaskSet(a_uCount), m_vHits(a_uCount, 0) {}

    void ExecuteRange(qCTaskSetPartition a_oRange, unsigned int a_uThread) override
    {
        // Parts of one set run on several threads at once, and the push_back calls below may move
        // the vectors' storage.
        std::lock_guard<std::mutex> oLock(m_oMutex);
        m_vRanges.push_back({a_oRange.m_uBegin, a_oRange.m_uEnd});
        m_vThreads.push_back({a_uThread, qThread::GetLocalId()});
        for (unsigned int u = a_oRange.m_uBegin; u < a_oRange.m_uEnd; ++u)
            ++m_vHits[u];
    }

    // Which part runs first depends on thread timing, so the ranges are compared sorted by begin.
    // The copy keeps m_vRanges in execution order for the test that checks that order.
    std::vector<std::pair<unsigned int, unsigned int>> SortedRanges() const
    {
        auto v = m_vRanges;
        std::sort(v.begin(), v.end());
        return v;
    }

    std::mutex m_oMutex;
    std::vector<std::pair<unsigned int, unsigned int>> m_vRanges;    // in execution order
    std::vector<std::pair<unsigned int, uint64_t>> m_vThreads;       // worker index, thread id
    std::vector<int> m_vHits;
};

// Holds every worker that takes one of its parts until the gate opens.
class qCBlockingSet : public qITaskSet
{
public:
    explicit qCBlockingSet(unsigned int a_uCount) : qITaskSet(a_uCount) {}
    void ExecuteRange(qCTaskSetPartition, unsigned int) override
    {
        // Counted before the wait begins, so m_iEntered tells how many threads are held at the
        // gate.
        ++m_iEntered;
        while (!m_bOpen.load())
            qThread::LocalYield();
    }
    std::atomic<int> m_iEntered{0};
    std::atomic<bool> m_bOpen{false};
};

std::atomic<int> s_iThreadStarts{0};
std::atomic<int> s_iThreadEnds{0};
// Called on the new thread itself, before and after its entry function. Several workers may do so
// at once, hence the atomic counters.
void _qCountThreads(bool a_bStart)
{
    (a_bStart ? s_iThreadStarts : s_iThreadEnds)++;
}
// Registers the counter for the life of the process, so threads of other tests that run thread
// functions are counted too.
qCThreadFunction _qCountThreads_ThreadFunc(&_qCountThreads);

// Joinable, because termination joins the workers. The constructor leaves thread functions
// switched off, so the start and end counts checked below depend on the pool switching them on.
qCThreadStart Settings()
{
    return qCThreadStart("", 65536, static_cast<qThreadPriority::EType>(3), false, true);
}

// The expected cut: parts of a_uChunk items and a shorter last one. Chunks(12, 100) gives [0, 12)
// up to [84, 96) and then [96, 100), nine parts. A count of 0 gives no parts; a_uChunk must not be
// 0, or the loop would not end.
std::vector<std::pair<unsigned int, unsigned int>> Chunks(unsigned int a_uChunk, unsigned int a_uCount)
{
    std::vector<std::pair<unsigned int, unsigned int>> v;
    for (unsigned int u = 0; u < a_uCount; u += a_uChunk)
        v.push_back({u, std::min(u + a_uChunk, a_uCount)});
    return v;
}
} // namespace

TEST(qCTaskScheduler, SetsAreCutIntoPartsCoveringEveryIndexOnce)
{
    // uChunk is the count divided by W x W - 1 parts, rounded down, and at least 1. With 4 workers
    // 1000 / 15 gives 66, and the 10 items left over form a sixteenth part. With 2 workers 10 / 3
    // gives 3, so four parts.
    struct
    {
        unsigned int uWorkers, uCount, uChunk;
    } const aCases[] = {
        {3, 100, 12},  // 4 processors: 8 parts wanted, 9 made
        {3, 5, 1},     // more parts wanted than items
        {3, 8, 1},
        {3, 0, 1},
        {1, 100, 100}, // 1 or 2 processors: one part
        {2, 10, 3},
        {4, 1000, 66},
    };
    for (auto const& c : aCases)
    {
        qCTaskScheduler oPool;
        oPool.Initialize(Settings(), c.uWorkers);
        ASSERT_EQ(oPool.GetWorkersCount(), c.uWorkers);
        qCRecordingSet oSet(c.uCount);
        oPool.AddTaskSetToPipe(oSet);
        // For the set of 0 items no part is queued, so this must return without anything having
        // run.
        oPool.WaitforTaskSet(oSet);
        EXPECT_EQ(oSet.GetRemainingParts(), 0u);
        EXPECT_EQ(oSet.SortedRanges(), Chunks(c.uChunk, c.uCount)) << c.uWorkers << " " << c.uCount;
        // Counts the indices hit exactly once; an index that was skipped or executed twice makes
        // the result smaller than the count.
        EXPECT_EQ(std::count(oSet.m_vHits.begin(), oSet.m_vHits.end(), 1), int(c.uCount));
        for (auto const& o : oSet.m_vThreads)
        {
            // Index 0 must appear exactly when the part ran on this thread, the one that waits;
            // the workers report 1 to W.
            EXPECT_LE(o.first, c.uWorkers);
            EXPECT_EQ(o.first == 0, o.second == qThread::GetLocalId());
        }
        // A finished set may be queued again.
        oSet.m_vRanges.clear();
        oPool.AddTaskSetToPipe(oSet);
        oPool.WaitforTaskSet(oSet);
        // Only the ranges were cleared. The hit counters now stand at 2, so the second run is
        // checked by its number of parts.
        EXPECT_EQ(oSet.m_vRanges.size(), Chunks(c.uChunk, c.uCount).size());
        oPool.WaitforAllAndTerminate();
        EXPECT_EQ(oPool.GetWorkersCount(), 0u);
    }
}

// With every worker held, the waiting thread executes the parts alone: the
// part queued last first.
TEST(qCTaskScheduler, PartsAreTakenLastQueuedFirst)
{
    qCTaskScheduler oPool;
    oPool.Initialize(Settings(), 3);
    // Three workers want 8 parts, but 3 items give only three parts of one item, one to hold each
    // worker.
    qCBlockingSet oBlocker(3);
    oPool.AddTaskSetToPipe(oBlocker);
    // A worker not yet held could take parts of the recording set queued next. This thread polls
    // instead of calling WaitforTaskSet, which could make it execute a blocking part and spin at a
    // gate that only it opens.
    while (oBlocker.m_iEntered.load() < 3)
        qThread::LocalYield();

    qCRecordingSet oSet(100);
    oPool.AddTaskSetToPipe(oSet);
    oPool.WaitforTaskSet(oSet);
    auto vExpected = Chunks(12, 100);
    std::reverse(vExpected.begin(), vExpected.end());
    // Compared unsorted: [96, 100) was queued last and must come first, then [84, 96), down to [0,
    // 12).
    EXPECT_EQ(oSet.m_vRanges, vExpected);
    for (auto const& o : oSet.m_vThreads)
        EXPECT_EQ(o.first, 0u);

    // The gate must open before the wait, since the held parts finish only then. Both sets live on
    // this stack, so their parts have to be done before the function returns.
    oBlocker.m_bOpen = true;
    oPool.WaitforTaskSet(oBlocker);
    oPool.WaitforAllAndTerminate();
}

TEST(qCTaskScheduler, TerminationStopsIdleWorkersAndReleasesQueuedParts)
{
    // Other tests start threads as well, so only the increase from here on is compared.
    int const iStarts = s_iThreadStarts.load();
    int const iEnds = s_iThreadEnds.load();
    {
        qCTaskScheduler oPool;
        oPool.Initialize(Settings(), 4);
        EXPECT_EQ(oPool.m_vWorkers[0].m_oStart.m_sName, "qCTaskSchedulerThread");
        // Worker indices start at 1, as 0 stands for the waiting thread; the element at position 3
        // therefore carries 4.
        EXPECT_EQ(oPool.m_vWorkers[3].m_uIndex, 4u);
        // The workers sit on the semaphore; termination must still end them.
        oPool.WaitforAllAndTerminate();
        EXPECT_EQ(oPool.GetWorkersCount(), 0u);
    }
    // Termination has joined the workers, so both counters are final when they are read here.
    EXPECT_EQ(s_iThreadStarts.load() - iStarts, 4);
    EXPECT_EQ(s_iThreadEnds.load() - iEnds, 4);

    // A pool without workers keeps what is queued: termination releases it
    // without running it.
    qCTaskScheduler oPool;
    oPool.Initialize(Settings(), 0);
    qCRecordingSet oSet(5);
    oPool.AddTaskSetToPipe(oSet);
    // For 0 workers the unsigned 0 x 0 - 1 wraps to the largest value, so the part size falls to
    // its minimum of 1 and 5 items become 5 parts.
    EXPECT_EQ(oPool.m_vQueue.GetLength(), 5u);
    EXPECT_EQ(oSet.GetRemainingParts(), 5u);
    uint64_t const uReleased = g_sTotalDealloc.load();
    // Read before termination, which also releases the queue's own block.
    size_t const sQueueBlock = oPool.m_vQueue.GetCapacity() * sizeof(_qCSubTaskSet*);
    oPool.WaitforAllAndTerminate();
    // Five parts of 16 bytes, 80 in all, plus the block that held their pointers.
    EXPECT_EQ(g_sTotalDealloc.load() - uReleased, 5 * sizeof(_qCSubTaskSet) + sQueueBlock);
    EXPECT_EQ(oPool.m_vQueue.GetLength(), 0u);
    EXPECT_TRUE(oSet.m_vRanges.empty());
    // Queueing added one semaphore unit per part. The units must go with the parts, or a later
    // worker would be woken for a part that no longer exists.
    EXPECT_FALSE(oPool.m_oWorkSemaphore.TryAcquire(0));
}

TEST(qCTaskSchedulerDeathTest, APoolStillRunningAtExitStopsItsWorkersFirst)
{
    // A fatal stop leaves the process through exit() with the pools running:
    // their workers must not outlive the pool objects destroyed then.
    auto const pfRun = [] {
        // Every worker sleeps 0.1 seconds in its start function, so the exit below arrives before
        // they have reached their loop.
        static qCThreadFunction s_oSlowStart([](bool a_bStart) {
            if (a_bStart)
                qThread::LocalSleep(100000);
        });
        // Constructed after s_oSlowStart and therefore destroyed before it: the pool joins its
        // workers while the function they may still be running is registered.
        static qCTaskScheduler s_oPool;
        s_oPool.Initialize(Settings(), 3);
        std::exit(0);
    };
    // The body runs in a child process, so neither the exit nor the slow start function reaches
    // the other tests.
    EXPECT_EXIT(pfRun(), ::testing::ExitedWithCode(0), "");
}

TEST(qCTaskScheduler, InitializingARunningPoolIsRefused)
{
    qCTaskScheduler oPool;
    oPool.Initialize(Settings(), 2);
    // Each running thread was started with the address of its element in m_vWorkers, so a refused
    // call must leave that storage where it is.
    qCTaskSchedulerThread const* const pFirst = &oPool.m_vWorkers[0];
    oPool.Initialize(Settings(), 3);
    EXPECT_EQ(oPool.GetWorkersCount(), 2u);
    EXPECT_EQ(&oPool.m_vWorkers[0], pFirst);
    // The running workers still serve the pool.
    qCRecordingSet oSet(100);
    oPool.AddTaskSetToPipe(oSet);
    oPool.WaitforTaskSet(oSet);
    EXPECT_EQ(std::count(oSet.m_vHits.begin(), oSet.m_vHits.end(), 1), 100);
    oPool.WaitforAllAndTerminate();
}

TEST(qCTaskScheduler, SplitTaskTakesTheNextItemsOfAPart)
{
    qCRecordingSet oSet(10);
    _qCSubTaskSet* pPart = _qCSubTaskSet::New(oSet, 2, 9);
    struct
    {
        // The rows build on each other, since each split advances the same part. From [2, 9),
        // asking for 3 gives [2, 5); 0 gives the empty [5, 5); 10 is cut to the 4 items left, [5,
        // 9); after that only empty parts come, and pPart remains valid.
        unsigned int uAsked, uBegin, uEnd, uLeftBegin;
    } const aCases[] = {{3, 2, 5, 5}, {0, 5, 5, 5}, {10, 5, 9, 9}, {1, 9, 9, 9}};
    for (auto const& c : aCases)
    {
        _qCSubTaskSet* p = qCTaskScheduler::SplitTask(*pPart, c.uAsked);
        EXPECT_EQ(p->m_pTaskSet, &oSet);
        EXPECT_EQ(p->m_oPartition.m_uBegin, c.uBegin);
        EXPECT_EQ(p->m_oPartition.m_uEnd, c.uEnd);
        EXPECT_EQ(pPart->m_oPartition.m_uBegin, c.uLeftBegin);
        EXPECT_EQ(pPart->m_oPartition.m_uEnd, 9u);
        // A split part is an allocation of its own, released separately from the part it was taken
        // from.
        _qCSubTaskSet::Delete(p);
    }
    _qCSubTaskSet::Delete(pPart);
}

TEST(qCTaskScheduler, KernelStartsBothPoolsAndStopsThem)
{
    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Utilities, qSGlobalFunctionPriority::Utilities);
    unsigned int const uWorkers = qCTaskScheduler::GetDefaultWorkersCount();
    unsigned int const uProcessors = qThread::GetHardwareThreadsCount();
    // With 8 processors 7 workers are expected; with 1 or 2 processors there is still one.
    EXPECT_EQ(uWorkers, uProcessors < 3 ? 1 : uProcessors - 1);
    ASSERT_EQ(g_oMainTaskScheduler.GetWorkersCount(), uWorkers);
    ASSERT_EQ(g_oLongTermTaskScheduler.GetWorkersCount(), uWorkers);
    qCThreadStart const& roMain = g_oMainTaskScheduler.m_vWorkers[0].m_oStart;
    EXPECT_EQ(roMain.m_sName, "qMainTaskScheduler");
    EXPECT_EQ(roMain.m_uStackSize, 65536u);
    EXPECT_EQ(int(roMain.m_ePriority), 5);
    EXPECT_TRUE(roMain.m_bRunThreadFunctions);
    qCThreadStart const& roLong = g_oLongTermTaskScheduler.m_vWorkers[0].m_oStart;
    EXPECT_EQ(roLong.m_sName, "qLongTermTaskScheduler");
    EXPECT_EQ(int(roLong.m_ePriority), 2);

    qCRecordingSet oSet(1000);
    g_oMainTaskScheduler.AddTaskSetToPipe(oSet);
    g_oMainTaskScheduler.WaitforTaskSet(oSet);
    EXPECT_EQ(std::count(oSet.m_vHits.begin(), oSet.m_vHits.end(), 1), 1000);

    // The same call with false stops both pools, so no worker is left running for the tests that
    // follow.
    qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Utilities, qSGlobalFunctionPriority::Utilities);
    EXPECT_EQ(g_oMainTaskScheduler.GetWorkersCount(), 0u);
    EXPECT_EQ(g_oLongTermTaskScheduler.GetWorkersCount(), 0u);
}
