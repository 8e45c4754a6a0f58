// The bridge's core: its queues and their drain against a loading thread of
// the test's own, set-up and tear-down, the dirty-frame lock, the services
// and signals, the host and the root state.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Common/AudioSoundLib/qSoundLib_testutil.h"
#include "Common/Engine/qEngine_testutil.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMutex.h"
#include "Common/Render/q3dGraphNode.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Resource/qArchive.h"
#include "Common/Resource/qArchiveManager.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "SceneLib/src/LwFrame.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4EntitySceneContext.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4MirrorEntityHost.h"
#include "bridge/qCZ4RootGs.h"

using tLengths = qCZ4Bridge::qSAsyncQueuesLengths;

std::ostream& operator<<(std::ostream& a_ro, tLengths const& a_roLengths)
{
    return a_ro << "{geom " << a_roLengths.m_uGeomLoaded << ", anim " << a_roLengths.m_uAnimatedCloneLoaded
                << ", clone " << a_roLengths.m_uCloneLoaded << ", attach " << a_roLengths.m_uAttached << ", detach "
                << a_roLengths.m_uDetached << ", full " << a_roLengths.m_uFullDetach << ", unloaded "
                << a_roLengths.m_uGeomUnloaded << ", sector " << a_roLengths.m_iChangeSector << "}";
}

namespace
{
using tLengths = qCZ4Bridge::qSAsyncQueuesLengths;

// Classes are built at start-up, as the program builds them.
class qCZ4BridgeReflectionStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};
testing::Environment* const g_pReflectionStartUp = testing::AddGlobalTestEnvironment(new qCZ4BridgeReflectionStartUp);

tLengths Lengths(unsigned int a_uGeom, unsigned int a_uAttach = 0, unsigned int a_uDetach = 0, unsigned int a_uFull = 0,
                 unsigned int a_uUnloaded = 0, int a_iSector = -1)
{
    tLengths o;
    o.m_uGeomLoaded = a_uGeom;
    o.m_uAttached = a_uAttach;
    o.m_uDetached = a_uDetach;
    o.m_uFullDetach = a_uFull;
    o.m_uGeomUnloaded = a_uUnloaded;
    o.m_iChangeSector = a_iSector;
    return o;
}

// Runs the reports on a thread that is not the main one, as the loading
// thread makes them, and waits for it.
void OnLoadingThread(std::function<void()> const& a_rfReports)
{
    std::thread oThread(a_rfReports);
    oThread.join();
}

// Game-engine objects to report: geometries with names, plain leaves and
// branches (their frames on the scene library's own memory, which any
// thread may use).
class qCZ4BridgeQueueTest : public testing::Test
{
public:
    qCZ4BridgeQueueTest()
    {
        for (unsigned int u = 0; u < 45; ++u)
            m_aoGeometries[u].m_ui32NameId = 1000 + u;
    }
    ~qCZ4BridgeQueueTest() override
    {
        g_pCurrentlyLoading.store(nullptr);
        qCZ4Bridge::ProcessAsync();
        for (CSGLeaf& roLeaf : m_aoLeaves)
        {
            qCZ4Bridge::OnGraphicNodeDestroy(roLeaf);
        }
        qCZ4Bridge::OnGraphicNodeDestroy(m_oBranch);
        qCZ4Bridge::OnGraphicNodeDestroy(m_oBranch2);
        qCZ4Bridge::OnSectorChange(0);
        for (CGeometry& roGeometry : m_aoGeometries)
            qCZ4Bridge::OnGeometryUnloaded(roGeometry);
    }

    CGeometry m_aoGeometries[45];
    CSGLeaf m_aoLeaves[4];
    CSGBranch m_oBranch, m_oBranch2;
    CKFileMem m_oStream;
};

// One row: reports made on the loading thread, whether a stream stays open
// over the drains, the queue lengths before the first drain and after each,
// and the current sector after the last (-1: not looked at).
struct SQueueCase
{
    char const* m_szName;
    std::function<void(qCZ4BridgeQueueTest&)> m_fReports;
    bool m_bStreamOpen;
    std::vector<tLengths> m_vLengths;
    int m_iSectorAfter;
};

TEST_F(qCZ4BridgeQueueTest, QueuesAndTheirDrain)
{
    auto Geoms = [](unsigned int a_uCount) {
        return [a_uCount](qCZ4BridgeQueueTest& t) {
            for (unsigned int u = 0; u < a_uCount; ++u)
                qCZ4Bridge::OnGeometryLoaded(t.m_aoGeometries[u]);
        };
    };
    SQueueCase const aCases[] = {
        {"45 geometries drain 20, 20, then 5", Geoms(45), false,
         {Lengths(45), Lengths(25), Lengths(5), Lengths(0)}, -1},
        {"nothing drains while a stream is open", [&](qCZ4BridgeQueueTest& t) {
             Geoms(3)(t);
             qCZ4Bridge::OnBranchAttachChild(t.m_oBranch, t.m_aoLeaves[0], 255);
             qCZ4Bridge::OnBranchDetachAllChild(t.m_oBranch2);
             qCZ4Bridge::OnSectorChange(4);
         }, true, {Lengths(3, 1, 0, 1, 0, 4), Lengths(3, 1, 0, 1, 0, 4)}, 0},
        {"a geometry reported twice is queued once", [&](qCZ4BridgeQueueTest& t) {
             Geoms(2)(t);
             Geoms(2)(t);
         }, false, {Lengths(2), Lengths(0)}, -1},
        {"a geometry without a name id is not queued", [](qCZ4BridgeQueueTest& t) {
             t.m_aoGeometries[0].m_ui32NameId = 0;
             qCZ4Bridge::OnGeometryLoaded(t.m_aoGeometries[0]);
         }, false, {Lengths(0), Lengths(0)}, -1},
        {"the later of two sector changes wins", [](qCZ4BridgeQueueTest&) {
             qCZ4Bridge::OnSectorChange(3);
             qCZ4Bridge::OnSectorChange(7);
         }, false, {Lengths(0, 0, 0, 0, 0, 7), Lengths(0)}, 7},
        {"attach, detach, full-detach and unloaded queues drain whole", [](qCZ4BridgeQueueTest& t) {
             for (CSGLeaf& roLeaf : t.m_aoLeaves)
                 qCZ4Bridge::OnBranchAttachChild(t.m_oBranch, roLeaf, 255);
             qCZ4Bridge::OnBranchDetachChild(t.m_oBranch2, t.m_aoLeaves[0]);
             qCZ4Bridge::OnBranchDetachAllChild(t.m_oBranch);
             qCZ4Bridge::OnBranchDetachAllChild(t.m_oBranch2);
             qCZ4Bridge::OnGeometryUnloaded(t.m_aoGeometries[5]);
             qCZ4Bridge::OnGeometryUnloaded(t.m_aoGeometries[6]);
         }, false, {Lengths(0, 4, 1, 2, 2), Lengths(0)}, -1},
        {"a detach cancels the queued attach of its pair", [](qCZ4BridgeQueueTest& t) {
             qCZ4Bridge::OnBranchAttachChild(t.m_oBranch, t.m_aoLeaves[0], 255);
             qCZ4Bridge::OnBranchAttachChild(t.m_oBranch, t.m_aoLeaves[1], 255);
             qCZ4Bridge::OnBranchDetachChild(t.m_oBranch, t.m_aoLeaves[0]);
         }, false, {Lengths(0, 1), Lengths(0)}, -1},
        {"a destroyed leaf leaves every queue", [](qCZ4BridgeQueueTest& t) {
             qCZ4Bridge::OnBranchAttachChild(t.m_oBranch, t.m_aoLeaves[0], 255);
             qCZ4Bridge::OnBranchAttachChild(t.m_oBranch, t.m_aoLeaves[1], 255);
             qCZ4Bridge::OnBranchDetachChild(t.m_oBranch2, t.m_aoLeaves[0]);
             qCZ4Bridge::OnBranchAttachChild(t.m_oBranch2, t.m_aoLeaves[2], 255);
             qCZ4Bridge::OnBranchDetachAllChild(t.m_oBranch2);
             qCZ4Bridge::OnGraphicNodeDestroy(t.m_aoLeaves[0]);
             qCZ4Bridge::OnGraphicNodeDestroy(t.m_oBranch2);
         }, false, {Lengths(0, 1), Lengths(0)}, -1},
        {"a destroyed geometry leaves the loaded queue and queues its unload", [&](qCZ4BridgeQueueTest& t) {
             Geoms(3)(t);
             qCZ4Bridge::OnGeometryUnloaded(t.m_aoGeometries[1]);
             qCZ4Bridge::OnGeometryUnloaded(t.m_aoGeometries[1]);
         }, false, {Lengths(2, 0, 0, 0, 1), Lengths(0)}, -1},
    };
    for (SQueueCase const& roCase : aCases)
    {
        SCOPED_TRACE(roCase.m_szName);
        qCZ4BridgeQueueTest& t = *this;
        g_pCurrentlyLoading.store(roCase.m_bStreamOpen ? &m_oStream : nullptr);
        OnLoadingThread([&] { roCase.m_fReports(t); });
        std::vector<CGeometry*> vQueued;
        for (CGeometry& roGeometry : m_aoGeometries)
            if (qCZ4Bridge::IsGeometryLoadedQueued(roGeometry))
                vQueued.push_back(&roGeometry);
        for (size_t u = 0; u < roCase.m_vLengths.size(); ++u)
        {
            if (u > 0)
                qCZ4Bridge::ProcessAsync();
            EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths(), roCase.m_vLengths[u]) << "after drain " << u;
            // Last in, first out: what stays is what came first.
            unsigned int const uLeft = qCZ4Bridge::GetAsyncQueuesLengths().m_uGeomLoaded;
            for (size_t v = 0; v < vQueued.size(); ++v)
                EXPECT_EQ(qCZ4Bridge::IsGeometryLoadedQueued(*vQueued[v]), v < uLeft) << "geometry " << v;
        }
        if (roCase.m_iSectorAfter >= 0)
        {
            EXPECT_EQ(qCZ4Bridge::GetCurrentSector(), static_cast<unsigned int>(roCase.m_iSectorAfter));
        }
        // The next row starts from empty queues and leaves without data.
        g_pCurrentlyLoading.store(nullptr);
        qCZ4Bridge::ProcessAsync();
        for (CSGLeaf& roLeaf : m_aoLeaves)
            qCZ4Bridge::OnGraphicNodeDestroy(roLeaf);
        for (CGeometry& roGeometry : m_aoGeometries)
            roGeometry.m_ui32NameId = 1000 + static_cast<unsigned int>(&roGeometry - m_aoGeometries);
        qCZ4Bridge::OnSectorChange(0);
    }
}

TEST_F(qCZ4BridgeQueueTest, DrainedAttachmentsGiveTheirLeavesDataAndCancelledOnesNone)
{
    OnLoadingThread([&] {
        qCZ4Bridge::OnBranchAttachChild(m_oBranch, m_aoLeaves[0], 255);
        qCZ4Bridge::OnBranchAttachChild(m_oBranch, m_aoLeaves[1], 255);
        qCZ4Bridge::OnBranchAttachChild(m_oBranch, m_aoLeaves[2], 255);
        qCZ4Bridge::OnBranchDetachChild(m_oBranch, m_aoLeaves[1]);
        qCZ4Bridge::OnGraphicNodeDestroy(m_aoLeaves[2]);
    });
    EXPECT_EQ(m_aoLeaves[0].m_bSyncNeeded, 1);
    EXPECT_EQ(m_aoLeaves[0].m_pAdditionnalData, nullptr);
    qCZ4Bridge::ProcessAsync();
    EXPECT_NE(m_aoLeaves[0].m_pAdditionnalData, nullptr);
    EXPECT_EQ(m_aoLeaves[1].m_pAdditionnalData, nullptr);
    EXPECT_EQ(m_aoLeaves[2].m_pAdditionnalData, nullptr);
}

// Producers on two threads report, cancel and destroy while the main thread
// drains. Destroyed objects are freed at once, so a drain that still handed
// one to its handler reads freed memory (the address sanitizer's build says
// so); attachments that were neither cancelled nor destroyed all arrive.
TEST_F(qCZ4BridgeQueueTest, ProducerThreadsLoseAndDoubleNothing)
{
    constexpr unsigned int c_uRounds = 400;
    std::vector<std::unique_ptr<CSGLeaf>> vKept(2 * c_uRounds);
    for (auto& rptrLeaf : vKept)
        rptrLeaf = std::make_unique<CSGLeaf>();
    std::vector<CSGLeaf*> vCancelled(2 * c_uRounds);
    for (CSGLeaf*& rpLeaf : vCancelled)
        rpLeaf = new CSGLeaf;
    std::vector<CSGLeaf*> vDestroyed(2 * c_uRounds);
    for (CSGLeaf*& rpLeaf : vDestroyed)
        rpLeaf = new CSGLeaf;
    std::atomic<unsigned int> uRunning{2};

    auto Producer = [&](unsigned int a_uThread) {
        for (unsigned int u = 0; u < c_uRounds; ++u)
        {
            unsigned int const i = a_uThread * c_uRounds + u;
            // Both threads report the same geometries: each is queued once.
            qCZ4Bridge::OnGeometryLoaded(m_aoGeometries[u % 45]);
            CGeometry* const pGone = new CGeometry;
            pGone->m_ui32NameId = 5000 + i;
            qCZ4Bridge::OnGeometryLoaded(*pGone);
            qCZ4Bridge::OnGeometryUnloaded(*pGone);
            delete pGone;

            qCZ4Bridge::OnBranchAttachChild(m_oBranch, *vKept[i], 255);
            qCZ4Bridge::OnBranchAttachChild(m_oBranch, *vCancelled[i], 255);
            qCZ4Bridge::OnBranchDetachChild(m_oBranch, *vCancelled[i]);
            qCZ4Bridge::OnBranchAttachChild(m_oBranch, *vDestroyed[i], 255);
            qCZ4Bridge::OnGraphicNodeDestroy(*vDestroyed[i]);
            delete vDestroyed[i];
            qCZ4Bridge::OnSectorChange(static_cast<int>(i % 15 + 1));
        }
        --uRunning;
    };
    std::thread oFirst(Producer, 0u), oSecond(Producer, 1u);
    while (uRunning.load() != 0)
        qCZ4Bridge::ProcessAsync();
    oFirst.join();
    oSecond.join();
    for (unsigned int u = 0; u < 3; ++u)
        qCZ4Bridge::ProcessAsync();

    EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths(), Lengths(0));
    unsigned int uWithoutData = 0;
    for (auto& rptrLeaf : vKept)
        uWithoutData += rptrLeaf->m_pAdditionnalData == nullptr;
    EXPECT_EQ(uWithoutData, 0u);
    for (auto& rptrLeaf : vKept)
        qCZ4Bridge::OnGraphicNodeDestroy(*rptrLeaf);
    for (CSGLeaf* pLeaf : vCancelled)
    {
        qCZ4Bridge::OnGraphicNodeDestroy(*pLeaf);
        delete pLeaf;
    }
}

TEST_F(qCZ4BridgeQueueTest, ConcurrentDuplicatesAreQueuedOnce)
{
    g_pCurrentlyLoading.store(&m_oStream);
    auto Reports = [&] {
        for (unsigned int uPass = 0; uPass < 50; ++uPass)
            for (CGeometry& roGeometry : m_aoGeometries)
                qCZ4Bridge::OnGeometryLoaded(roGeometry);
    };
    std::thread oFirst(Reports), oSecond(Reports), oThird(Reports);
    oFirst.join();
    oSecond.join();
    oThird.join();
    EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths().m_uGeomLoaded, 45u);
}
} // namespace
