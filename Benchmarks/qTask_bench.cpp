// Task sets on the main task pool beside a plain std::thread pool with a
// condition variable: one set queued and waited for, with 0, 1 and 1,000
// trivial items (the per-set overhead), and a compute set worth about 1 ms on
// one thread (the efficiency: serial time / (parallel time x threads)). Both
// pools cut a set into the same parts; ours has processors - 1 workers and
// the waiting thread helps, the peer has one worker per processor and its
// caller sleeps.
#include "Common/Kernel/qTaskScheduler.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
// About 1 ms of work on one core for c_uComputeItems items.
constexpr unsigned int c_uComputeItems = 4096;
constexpr int c_iComputeRounds = 48;

inline float _Compute(unsigned int a_u)
{
    float f = float(a_u);
    for (int i = 0; i < c_iComputeRounds; ++i)
        f = std::sqrt(f * 1.0001f + 1.0f);
    return f;
}

class qCPool
{
public:
    qCPool()
    {
        g_oMainTaskScheduler.Initialize(
            qCThreadStart("qMainTaskScheduler", 65536, static_cast<qThreadPriority::EType>(5), false, true));
    }
    ~qCPool() { g_oMainTaskScheduler.WaitforAllAndTerminate(); }
};

qCPool& _Pool()
{
    static qCPool s_oPool;
    return s_oPool;
}

class qCTrivialSet : public qITaskSet
{
public:
    explicit qCTrivialSet(unsigned int a_uCount) : qITaskSet(a_uCount), m_vOut(a_uCount ? a_uCount : 1) {}
    void ExecuteRange(qCTaskSetPartition a_oRange, unsigned int) override
    {
        for (unsigned int u = a_oRange.m_uBegin; u < a_oRange.m_uEnd; ++u)
            m_vOut[u] = float(u);
    }
    std::vector<float> m_vOut;
};

class qCComputeSet : public qITaskSet
{
public:
    qCComputeSet() : qITaskSet(c_uComputeItems), m_vOut(c_uComputeItems) {}
    void ExecuteRange(qCTaskSetPartition a_oRange, unsigned int) override
    {
        for (unsigned int u = a_oRange.m_uBegin; u < a_oRange.m_uEnd; ++u)
            m_vOut[u] = _Compute(u);
    }
    std::vector<float> m_vOut;
};

// The peer: a queue of ranges under one mutex, workers woken by a condition
// variable, the caller waiting on a second one.
class qCPlainPool
{
public:
    typedef std::function<void(unsigned int, unsigned int)> tJob;

    explicit qCPlainPool(unsigned int a_uWorkers)
    {
        for (unsigned int u = 0; u < a_uWorkers; ++u)
            m_vThreads.emplace_back([this] { _Work(); });
    }
    ~qCPlainPool()
    {
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            m_bStop = true;
        }
        m_oWork.notify_all();
        for (std::thread& o : m_vThreads)
            o.join();
    }

    // Runs the job over [0, count) cut into the given number of parts.
    void Run(unsigned int a_uCount, unsigned int a_uParts, tJob const& a_fnJob)
    {
        if (a_uCount == 0)
            return;
        unsigned int const uChunk = a_uParts > a_uCount ? 1 : a_uCount / a_uParts;
        {
            std::lock_guard<std::mutex> oLock(m_oMutex);
            m_pJob = &a_fnJob;
            for (unsigned int uBegin = 0, uEnd = 0; uEnd < a_uCount; uBegin = uEnd)
            {
                uEnd = a_uCount - uBegin > uChunk ? uBegin + uChunk : a_uCount;
                m_vQueue.push_back({uBegin, uEnd});
                ++m_uPending;
            }
        }
        m_oWork.notify_all();
        std::unique_lock<std::mutex> oLock(m_oMutex);
        m_oDone.wait(oLock, [this] { return m_uPending == 0; });
    }

private:
    void _Work()
    {
        std::unique_lock<std::mutex> oLock(m_oMutex);
        for (;;)
        {
            m_oWork.wait(oLock, [this] { return m_bStop || !m_vQueue.empty(); });
            if (m_bStop)
                return;
            auto const oRange = m_vQueue.back();
            m_vQueue.pop_back();
            tJob const* pJob = m_pJob;
            oLock.unlock();
            (*pJob)(oRange.first, oRange.second);
            oLock.lock();
            if (--m_uPending == 0)
                m_oDone.notify_one();
        }
    }

    std::mutex m_oMutex;
    std::condition_variable m_oWork;
    std::condition_variable m_oDone;
    std::vector<std::pair<unsigned int, unsigned int>> m_vQueue;
    std::vector<std::thread> m_vThreads;
    tJob const* m_pJob = nullptr;
    unsigned int m_uPending = 0;
    bool m_bStop = false;
};

qCPlainPool& _PlainPool()
{
    static qCPlainPool s_oPool(std::thread::hardware_concurrency());
    return s_oPool;
}

// Asked once: counting the processors is a system query, not part of a set's cost.
unsigned int _Parts()
{
    static unsigned int const s_uParts =
        qCTaskScheduler::GetPartsCount(qCTaskScheduler::GetDefaultWorkersCount());
    return s_uParts;
}

void BM_qTaskSet(benchmark::State& a_rState)
{
    _Pool();
    qCTrivialSet oSet(static_cast<unsigned int>(a_rState.range(0)));
    for (auto _ : a_rState)
    {
        g_oMainTaskScheduler.AddTaskSetToPipe(oSet);
        g_oMainTaskScheduler.WaitforTaskSet(oSet);
    }
    benchmark::DoNotOptimize(oSet.m_vOut.data());
}

void BM_PlainThreadPool(benchmark::State& a_rState)
{
    unsigned int const uCount = static_cast<unsigned int>(a_rState.range(0));
    std::vector<float> vOut(uCount ? uCount : 1);
    qCPlainPool::tJob const fnJob = [&vOut](unsigned int a_uBegin, unsigned int a_uEnd) {
        for (unsigned int u = a_uBegin; u < a_uEnd; ++u)
            vOut[u] = float(u);
    };
    qCPlainPool& ro = _PlainPool();
    for (auto _ : a_rState)
        ro.Run(uCount, _Parts(), fnJob);
    benchmark::DoNotOptimize(vOut.data());
}

void BM_ComputeSerial(benchmark::State& a_rState)
{
    std::vector<float> vOut(c_uComputeItems);
    for (auto _ : a_rState)
        for (unsigned int u = 0; u < c_uComputeItems; ++u)
            vOut[u] = _Compute(u);
    benchmark::DoNotOptimize(vOut.data());
}

void BM_qTaskSetCompute(benchmark::State& a_rState)
{
    _Pool();
    qCComputeSet oSet;
    for (auto _ : a_rState)
    {
        g_oMainTaskScheduler.AddTaskSetToPipe(oSet);
        g_oMainTaskScheduler.WaitforTaskSet(oSet);
    }
    benchmark::DoNotOptimize(oSet.m_vOut.data());
}

void BM_PlainThreadPoolCompute(benchmark::State& a_rState)
{
    std::vector<float> vOut(c_uComputeItems);
    qCPlainPool::tJob const fnJob = [&vOut](unsigned int a_uBegin, unsigned int a_uEnd) {
        for (unsigned int u = a_uBegin; u < a_uEnd; ++u)
            vOut[u] = _Compute(u);
    };
    qCPlainPool& ro = _PlainPool();
    for (auto _ : a_rState)
        ro.Run(c_uComputeItems, _Parts(), fnJob);
    benchmark::DoNotOptimize(vOut.data());
}
} // namespace

BENCHMARK(BM_qTaskSet)->Arg(0)->Arg(1)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainThreadPool)->Arg(0)->Arg(1)->Arg(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ComputeSerial)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_qTaskSetCompute)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainThreadPoolCompute)->UseRealTime()->Unit(benchmark::kMicrosecond);
