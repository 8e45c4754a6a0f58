// The bridge's report queues: a loading thread reports 10,000 geometries and
// 10,000 detached pairs while the main thread drains, beside a hand-written
// std::mutex + std::vector loop that makes the same required moves (the
// duplicate test, the cancel search in the attach queue, the drain's
// swap-out under the lock, at most 20 loaded geometries per drain, last in
// first out) and runs the same handlers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "K/KCore/CKLoadingManager.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "bridge/qCZ4Bridge.h"

namespace
{
constexpr unsigned int c_uReports = 10000;
constexpr unsigned int c_uLeaves = 64;
constexpr size_t c_sMaxLoadedPerDrain = 20;

struct SObjects
{
    // The queues hold raw addresses, so each object has its own allocation and stays put while
    // these vectors grow.
    std::vector<std::unique_ptr<CGeometry>> m_vptrGeometries;
    std::vector<std::unique_ptr<CSGLeaf>> m_vptrLeaves;
    CSGBranch m_oBranch;

    SObjects()
    {
        for (unsigned int u = 0; u < c_uReports; ++u)
        {
            m_vptrGeometries.push_back(std::make_unique<CGeometry>());
            // Ids run from 1 to 10,000, so they are distinct and none is zero.
            m_vptrGeometries.back()->m_ui32NameId = 1 + u;
        }
        for (unsigned int u = 0; u < c_uLeaves; ++u)
            m_vptrLeaves.push_back(std::make_unique<CSGLeaf>());
    }
};

SObjects& Objects()
{
    // Built on the first call, which both benchmarks make before their timed loops, and then
    // shared, so they report the very same objects.
    static SObjects s_oObjects;
    return s_oObjects;
}

void BM_BridgeQueues(benchmark::State& a_roState)
{
    SObjects& o = Objects();
    for (auto _ : a_roState)
    {
        std::atomic<bool> bDone{false};
        std::thread oLoading([&] {
            for (unsigned int u = 0; u < c_uReports; ++u)
            {
                qCZ4Bridge::OnGeometryLoaded(*o.m_vptrGeometries[u]);
                // Leaves repeat every 64 reports, so the same branch and leaf pair is reported
                // about 156 times per iteration.
                qCZ4Bridge::OnBranchDetachChild(o.m_oBranch, *o.m_vptrLeaves[u % c_uLeaves]);
            }
            // Set after the last report: it says that nothing more will be queued, not that the
            // queues are empty.
            bDone.store(true);
        });
        while (!bDone.load())
            qCZ4Bridge::ProcessAsync();
        oLoading.join();
        // Drains what was left when the loading thread ended. With that thread joined, no new
        // reports can arrive, so the lengths can reach zero and stay there.
        while (qCZ4Bridge::GetAsyncQueuesLengths().m_uGeomLoaded != 0 ||
               qCZ4Bridge::GetAsyncQueuesLengths().m_uDetached != 0)
            qCZ4Bridge::ProcessAsync();
    }
}
// The work is spread over two threads, so wall-clock time is used instead of the main thread's CPU
// time.
BENCHMARK(BM_BridgeQueues)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: the same moves written directly on the standard library.
struct SPeerQueues
{
    // Guards the loaded, attached and detached queues. The two batch vectors are also used outside
    // the lock, so Drain must be called from one thread at a time.
    std::mutex m_oLock;
    std::vector<CGeometry*> m_vpLoaded;
    std::vector<qSBranchLeafPair> m_vAttached;
    std::vector<qSBranchLeafPair> m_vDetached;
    std::vector<CGeometry*> m_vpLoadedBatch;
    std::vector<qSBranchLeafPair> m_vDetachedBatch;

    void OnGeometryLoaded(CGeometry& a_roGeometry)
    {
        std::lock_guard<std::mutex> oLock(m_oLock);
        // A linear search, so a report costs more the longer the backlog is; a geometry already
        // waiting is not queued twice.
        if (std::find(m_vpLoaded.begin(), m_vpLoaded.end(), &a_roGeometry) == m_vpLoaded.end())
            m_vpLoaded.push_back(&a_roGeometry);
    }
    void OnBranchDetachChild(CSGBranch& a_roBranch, CSGLeaf& a_roLeaf)
    {
        qSBranchLeafPair const oPair{&a_roBranch, &a_roLeaf, 255};
        std::lock_guard<std::mutex> oLock(m_oLock);
        // Searches from the newest entry back. The test comes before the decrement, so an empty
        // queue ends the loop at once and the unsigned index never wraps inside it.
        for (size_t u = m_vAttached.size(); u-- > 0;)
            if (m_vAttached[u] == oPair)
            {
                // A detach that meets its own waiting attach removes it and queues nothing, as the
                // two cancel out.
                m_vAttached.erase(m_vAttached.begin() + static_cast<std::ptrdiff_t>(u));
                return;
            }
        m_vDetached.push_back(oPair);
    }
    void Drain()
    {
        // While a load is in progress the queues are left untouched for a later call.
        if (g_pCurrentlyLoading.load() != nullptr)
            return;
        {
            std::lock_guard<std::mutex> oLock(m_oLock);
            m_vpLoadedBatch.clear();
            size_t const sCount = std::min(c_sMaxLoadedPerDrain, m_vpLoaded.size());
            // Takes the newest first: with 50 waiting, it copies indices 49 down to 30, and the
            // resize below then keeps the 30 oldest.
            for (size_t u = 0; u < sCount; ++u)
                m_vpLoadedBatch.push_back(m_vpLoaded[m_vpLoaded.size() - 1 - u]);
            m_vpLoaded.resize(m_vpLoaded.size() - sCount);
            m_vDetachedBatch.clear();
            // The batch was just cleared, so the detached queue becomes empty yet inherits its old
            // capacity, which spares later allocations.
            m_vDetachedBatch.swap(m_vDetached);
        }
        // The handlers run after the lock is released, so the loading thread can go on reporting
        // meanwhile.
        for (CGeometry* pGeometry : m_vpLoadedBatch)
            qCZ4Bridge::_GeometryLoadedNow(*pGeometry);
        for (qSBranchLeafPair const& roPair : m_vDetachedBatch)
            qCZ4Bridge::_BranchDetachChildNow(*roPair.m_pBranch, *roPair.m_pLeaf);
    }
    bool IsEmpty()
    {
        std::lock_guard<std::mutex> oLock(m_oLock);
        return m_vpLoaded.empty() && m_vDetached.empty();
    }
};

void BM_MutexVectorQueues(benchmark::State& a_roState)
{
    SObjects& o = Objects();
    // Lives across iterations, so its vectors keep the capacity they have grown.
    SPeerQueues oPeer;
    for (auto _ : a_roState)
    {
        std::atomic<bool> bDone{false};
        std::thread oLoading([&] {
            for (unsigned int u = 0; u < c_uReports; ++u)
            {
                oPeer.OnGeometryLoaded(*o.m_vptrGeometries[u]);
                oPeer.OnBranchDetachChild(o.m_oBranch, *o.m_vptrLeaves[u % c_uLeaves]);
            }
            bDone.store(true);
        });
        while (!bDone.load())
            oPeer.Drain();
        oLoading.join();
        // Each pass removes at most 20 geometries, so a full backlog of 10,000 would need 500
        // passes.
        while (!oPeer.IsEmpty())
            oPeer.Drain();
    }
}
BENCHMARK(BM_MutexVectorQueues)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
