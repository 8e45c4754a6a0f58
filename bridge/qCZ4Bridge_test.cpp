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
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource_testutil.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "SceneLib/src/LwFrame.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4EntitySceneContext.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4MirrorEntityHost.h"
#include "bridge/qCZ4RootGs.h"

using tLengths = qCZ4Bridge::qSAsyncQueuesLengths;

// Drives the bridge's process-wide state as a running game would: reports come from a second
// thread, the main thread drains them with ProcessAsync, and all queue lengths are compared as one
// value. Since the tests share that state, fixtures and table rows hand it back with nothing
// queued and sector 0. The set-up tests start the libraries on a temporary resource tree and check
// what SetupGameScene makes and UnSetupGameScene undoes. The rest covers the signals, the host
// that forwards reports into the queues, and the root state that runs set-up on enter and
// tear-down on exit.
std::ostream& operator<<(std::ostream& a_ro, tLengths const& a_roLengths)
{
    // GoogleTest finds this operator through the argument's own namespace, the global one of
    // qCZ4Bridge, so it would not be found in the unnamed namespace below. A failed comparison
    // then names each queue.
    return a_ro << "{geom " << a_roLengths.m_uGeomLoaded << ", anim " << a_roLengths.m_uAnimatedCloneLoaded
                << ", clone " << a_roLengths.m_uCloneLoaded << ", attach " << a_roLengths.m_uAttached << ", detach "
                << a_roLengths.m_uDetached << ", full " << a_roLengths.m_uFullDetach << ", unloaded "
                << a_roLengths.m_uGeomUnloaded << ", sector " << a_roLengths.m_iChangeSector << "}";
}

namespace
{
using tLengths = qCZ4Bridge::qSAsyncQueuesLengths;

// Classes are built at start-up, as the program builds them: the reflection
// phases only, once for the whole test program (the common functions' tests
// run the game's own start-up functions themselves).
class qCZ4BridgeReflectionStartUp : public testing::Environment
{
public:
    void SetUp() override
    {
        // The functions are sorted before they are run. The tear-down passes the same bounds with
        // false, so it covers the same range of priorities.
        qCGlobalFunction::Sort();
        qCGlobalFunction::InvokeAll(true, 3700, 7000);
    }
    void TearDown() override { qCGlobalFunction::InvokeAll(false, 3700, 7000); }
};
// The initializer runs before main, which registers the environment in time for the first test.
// GoogleTest owns the object from then on, so it must not be deleted here.
testing::Environment* const g_pReflectionStartUp = testing::AddGlobalTestEnvironment(new qCZ4BridgeReflectionStartUp);

// Lengths(3, 1, 0, 1, 0, 4) reads as three geometries, one attach, one full detach and a waiting
// change to sector 4. A sector of -1 means no change is waiting, so Lengths(0) stands for empty
// queues.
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
    // The join orders the reports before whatever the caller checks next, so lengths can be
    // compared exactly without polling.
    oThread.join();
}

// Game-engine objects to report: geometries with names, plain leaves and
// branches (their frames on the scene library's own memory, which any
// thread may use). A level above the first ones is loaded, so that
// attachments are queued rather than held.
class qCZ4BridgeQueueTest : public testing::Test
{
public:
    qCZ4BridgeQueueTest()
    {
        // A name id of 0 would keep a geometry out of the queue, so they get 1000 to 1044.
        for (unsigned int u = 0; u < 45; ++u)
            m_aoGeometries[u].m_ui32NameId = 1000 + u;
        qCZ4Bridge::OnLevelLoaded(8);
    }
    ~qCZ4BridgeQueueTest() override
    {
        // A test may end with its stream still open, which would stop the drain on the next line
        // from emptying anything.
        g_pCurrentlyLoading.store(nullptr);
        qCZ4Bridge::ProcessAsync();
        for (CSGLeaf& roLeaf : m_aoLeaves)
        {
            // Leaves, branches and geometries are members and die right after this body, so the
            // bridge is told to drop them first.
            qCZ4Bridge::OnGraphicNodeDestroy(roLeaf);
        }
        qCZ4Bridge::OnGraphicNodeDestroy(m_oBranch);
        qCZ4Bridge::OnGraphicNodeDestroy(m_oBranch2);
        qCZ4Bridge::OnSectorChange(0);
        for (CGeometry& roGeometry : m_aoGeometries)
            qCZ4Bridge::OnGeometryUnloaded(roGeometry);
        qCZ4Bridge::OnLevelUnloaded();
    }

    // 45 is two full drains of 20 and a partial one of 5.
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
    // The size also sets how many drains run: {45, 25, 5, 0} is one look before and three drains.
    std::vector<tLengths> m_vLengths;
    int m_iSectorAfter;
};

TEST_F(qCZ4BridgeQueueTest, QueuesAndTheirDrain)
{
    auto Geoms = [](unsigned int a_uCount) {
        // The count is captured by value, because the outer lambda's parameter is gone by the time
        // the reports run.
        return [a_uCount](qCZ4BridgeQueueTest& t) {
            for (unsigned int u = 0; u < a_uCount; ++u)
                qCZ4Bridge::OnGeometryLoaded(t.m_aoGeometries[u]);
        };
    };
    // The rows run in order on one fixture, so each relies on the clean-up at the end of the loop.
    SQueueCase const aCases[] = {
        {"45 geometries drain 20, 20, then 5", Geoms(45), false,
         {Lengths(45), Lengths(25), Lengths(5), Lengths(0)}, -1},
        {"nothing drains while a stream is open", [&](qCZ4BridgeQueueTest& t) {
             Geoms(3)(t);
             qCZ4Bridge::OnBranchAttachChild(t.m_oBranch, t.m_aoLeaves[0], 255);
             qCZ4Bridge::OnBranchDetachAllChild(t.m_oBranch2);
             // The change to sector 4 stays pending over the drain, so the current sector is still
             // expected to be 0.
             qCZ4Bridge::OnSectorChange(4);
         }, true, {Lengths(3, 1, 0, 1, 0, 4), Lengths(3, 1, 0, 1, 0, 4)}, 0},
        {"a geometry reported twice is queued once", [&](qCZ4BridgeQueueTest& t) {
             Geoms(2)(t);
             Geoms(2)(t);
         }, false, {Lengths(2), Lengths(0)}, -1},
        {"a geometry without a name id is not queued", [](qCZ4BridgeQueueTest& t) {
             // The clean-up after the row gives this geometry its id back.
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
             // The leaf's queued attachment is to the other branch, so this detach cancels nothing
             // and is queued itself.
             qCZ4Bridge::OnBranchDetachChild(t.m_oBranch2, t.m_aoLeaves[0]);
             // Unlike a single detach, a full detach leaves the branch's queued attachments alone:
             // all four are still counted beside it.
             qCZ4Bridge::OnBranchDetachAllChild(t.m_oBranch);
             qCZ4Bridge::OnBranchDetachAllChild(t.m_oBranch2);
             qCZ4Bridge::OnGeometryUnloaded(t.m_aoGeometries[5]);
             qCZ4Bridge::OnGeometryUnloaded(t.m_aoGeometries[6]);
         }, false, {Lengths(0, 4, 1, 2, 2), Lengths(0)}, -1},
        {"a detach cancels the queued attach of its pair", [](qCZ4BridgeQueueTest& t) {
             qCZ4Bridge::OnBranchAttachChild(t.m_oBranch, t.m_aoLeaves[0], 255);
             qCZ4Bridge::OnBranchAttachChild(t.m_oBranch, t.m_aoLeaves[1], 255);
             // Both halves vanish: the attachment is taken out and the detach is not queued, which
             // leaves only the second leaf's attachment.
             qCZ4Bridge::OnBranchDetachChild(t.m_oBranch, t.m_aoLeaves[0]);
         }, false, {Lengths(0, 1), Lengths(0)}, -1},
        {"a destroyed leaf leaves every queue", [](qCZ4BridgeQueueTest& t) {
             qCZ4Bridge::OnBranchAttachChild(t.m_oBranch, t.m_aoLeaves[0], 255);
             qCZ4Bridge::OnBranchAttachChild(t.m_oBranch, t.m_aoLeaves[1], 255);
             qCZ4Bridge::OnBranchDetachChild(t.m_oBranch2, t.m_aoLeaves[0]);
             qCZ4Bridge::OnBranchAttachChild(t.m_oBranch2, t.m_aoLeaves[2], 255);
             qCZ4Bridge::OnBranchDetachAllChild(t.m_oBranch2);
             // Takes out the first leaf's attachment and its detach from the second branch. The
             // next line takes out that branch's attachment and full detach, so of five entries
             // only the second leaf's attachment stays.
             qCZ4Bridge::OnGraphicNodeDestroy(t.m_aoLeaves[0]);
             qCZ4Bridge::OnGraphicNodeDestroy(t.m_oBranch2);
         }, false, {Lengths(0, 1), Lengths(0)}, -1},
        {"a destroyed geometry leaves the loaded queue and queues its unload", [&](qCZ4BridgeQueueTest& t) {
             Geoms(3)(t);
             qCZ4Bridge::OnGeometryUnloaded(t.m_aoGeometries[1]);
             // The repeated report must not queue a second unload. Geometries 0 and 2 stay in the
             // loaded queue, hence lengths of 2 and 1.
             qCZ4Bridge::OnGeometryUnloaded(t.m_aoGeometries[1]);
         }, false, {Lengths(2, 0, 0, 0, 1), Lengths(0)}, -1},
    };
    for (SQueueCase const& roCase : aCases)
    {
        SCOPED_TRACE(roCase.m_szName);
        qCZ4BridgeQueueTest& t = *this;
        // Set before the reports are made; a non-null pointer is what marks a stream as open.
        g_pCurrentlyLoading.store(roCase.m_bStreamOpen ? &m_oStream : nullptr);
        OnLoadingThread([&] { roCase.m_fReports(t); });
        // Collected before the first drain and in array order, which is also the order of the
        // reports, so a position in this list tells how early a geometry was queued.
        std::vector<CGeometry*> vQueued;
        for (CGeometry& roGeometry : m_aoGeometries)
            if (qCZ4Bridge::IsGeometryLoadedQueued(roGeometry))
                vQueued.push_back(&roGeometry);
        for (size_t u = 0; u < roCase.m_vLengths.size(); ++u)
        {
            // The first entry describes the queues as the reports left them, so no drain comes
            // before it.
            if (u > 0)
                qCZ4Bridge::ProcessAsync();
            EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths(), roCase.m_vLengths[u]) << "after drain " << u;
            // Last in, first out: what stays is what came first.
            unsigned int const uLeft = qCZ4Bridge::GetAsyncQueuesLengths().m_uGeomLoaded;
            // With 45 queued, the first drain leaves 25: positions 0 to 24 must still be queued
            // and 25 to 44 gone.
            for (size_t v = 0; v < vQueued.size(); ++v)
                EXPECT_EQ(qCZ4Bridge::IsGeometryLoadedQueued(*vQueued[v]), v < uLeft) << "geometry " << v;
        }
        if (roCase.m_iSectorAfter >= 0)
        {
            EXPECT_EQ(qCZ4Bridge::GetCurrentSector(), static_cast<unsigned int>(roCase.m_iSectorAfter));
        }
        // The next row starts from empty queues and leaves without data.
        g_pCurrentlyLoading.store(nullptr);
        // Needed after the row with the open stream, whose entries are still waiting. The stream
        // pointer is cleared first so that they can drain.
        qCZ4Bridge::ProcessAsync();
        for (CSGLeaf& roLeaf : m_aoLeaves)
            qCZ4Bridge::OnGraphicNodeDestroy(roLeaf);
        // Undoes the row that set an id to 0; the index comes from the distance to the start of
        // the array.
        for (CGeometry& roGeometry : m_aoGeometries)
            roGeometry.m_ui32NameId = 1000 + static_cast<unsigned int>(&roGeometry - m_aoGeometries);
        // Made on the main thread. The next row expects no waiting sector, so this change must not
        // stay in the queue.
        qCZ4Bridge::OnSectorChange(0);
    }
}

// A level's unload empties the loaded queues only.
TEST_F(qCZ4BridgeQueueTest, ClearingTheLoadedQueuesKeepsTheOthers)
{
    OnLoadingThread([&] {
        for (unsigned int u = 0; u < 3; ++u)
            qCZ4Bridge::OnGeometryLoaded(m_aoGeometries[u]);
        qCZ4Bridge::OnBranchAttachChild(m_oBranch, m_aoLeaves[0], 255);
        qCZ4Bridge::OnGeometryUnloaded(m_aoGeometries[5]);
        qCZ4Bridge::OnSectorChange(2);
    });
    // No drain has run: the three loaded geometries go, while the attachment, the unload and the
    // change to sector 2 stay for the fixture's destructor to drain.
    qCZ4Bridge::ClearAllAsync();
    EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths(), Lengths(0, 1, 0, 0, 1, 2));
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
    // The leaf is already marked when the report has been made, but its data has to wait for the
    // drain on the main thread.
    EXPECT_EQ(m_aoLeaves[0].m_bSyncNeeded, 1);
    EXPECT_EQ(m_aoLeaves[0].m_pAdditionnalData, nullptr);
    qCZ4Bridge::ProcessAsync();
    EXPECT_NE(m_aoLeaves[0].m_pAdditionnalData, nullptr);
    // The second leaf lost its attachment to the detach and the third to its destruction, so the
    // drain had nothing to give them.
    EXPECT_EQ(m_aoLeaves[1].m_pAdditionnalData, nullptr);
    EXPECT_EQ(m_aoLeaves[2].m_pAdditionnalData, nullptr);
}

// Producers on two threads report, cancel and destroy while the main thread
// drains. Destroyed objects are freed at once, so a drain that still handed
// one to its handler reads freed memory (the address sanitizer's build says
// so); attachments that were neither cancelled nor destroyed all arrive.
TEST_F(qCZ4BridgeQueueTest, ProducerThreadsLoseAndDoubleNothing)
{
    constexpr unsigned int c_uRounds = 1000;
    // Thread 0 uses entries 0 to 999 and thread 1 uses 1000 to 1999, so no leaf is shared. These
    // stay alive to the end, when each must have its data.
    std::vector<std::unique_ptr<CSGLeaf>> vKept(2 * c_uRounds);
    for (auto& rptrLeaf : vKept)
        rptrLeaf = std::make_unique<CSGLeaf>();
    // Freed only after the last drain: if a drain takes the attachment before the detach is
    // reported, the detach is queued and still refers to the leaf.
    std::vector<CSGLeaf*> vCancelled(2 * c_uRounds);
    for (CSGLeaf*& rpLeaf : vCancelled)
        rpLeaf = new CSGLeaf;
    std::vector<CSGLeaf*> vDestroyed(2 * c_uRounds);
    for (CSGLeaf*& rpLeaf : vDestroyed)
        rpLeaf = new CSGLeaf;
    // Starts at 2, before the threads exist, so the draining loop cannot see 0 too early.
    std::atomic<unsigned int> uRunning{2};
    constexpr unsigned int c_uInFlight = 8;
    // One ring of eight geometries per thread. Round 8 comes back to slot 0 and destroys what
    // round 0 put there.
    CGeometry* apGone[2][c_uInFlight] = {};

    auto Producer = [&](unsigned int a_uThread) {
        for (unsigned int u = 0; u < c_uRounds; ++u)
        {
            unsigned int const i = a_uThread * c_uRounds + u;
            // Both threads report the same geometries: each is queued once.
            qCZ4Bridge::OnGeometryLoaded(m_aoGeometries[u % 45]);
            // Destroyed a few reports after its load: by then a drain may
            // hold it in its batch, or be handling it.
            CGeometry*& rpGone = apGone[a_uThread][u % c_uInFlight];
            if (rpGone)
            {
                // Once this call has returned no drain may touch the geometry, because it is freed
                // on the next line.
                qCZ4Bridge::OnGeometryUnloaded(*rpGone);
                delete rpGone;
            }
            rpGone = new CGeometry;
            // Ids from 5000 to 6999, all different and clear of the fixture's 1000 to 1044.
            rpGone->m_ui32NameId = 5000 + i;
            qCZ4Bridge::OnGeometryLoaded(*rpGone);

            qCZ4Bridge::OnBranchAttachChild(m_oBranch, *vKept[i], 255);
            qCZ4Bridge::OnBranchAttachChild(m_oBranch, *vCancelled[i], 255);
            // The main thread may drain between the two reports, so this either cancels the
            // attachment or queues a real detach. Both are allowed.
            qCZ4Bridge::OnBranchDetachChild(m_oBranch, *vCancelled[i]);
            qCZ4Bridge::OnBranchAttachChild(m_oBranch, *vDestroyed[i], 255);
            qCZ4Bridge::OnGraphicNodeDestroy(*vDestroyed[i]);
            delete vDestroyed[i];
            // Gives sectors 1 to 15: i = 14 gives 15 and i = 15 starts again at 1.
            qCZ4Bridge::OnSectorChange(static_cast<int>(i % 15 + 1));
        }
        // With 1000 rounds all eight slots have been filled, so they are used without a null test.
        for (CGeometry*& rpGone : apGone[a_uThread])
        {
            qCZ4Bridge::OnGeometryUnloaded(*rpGone);
            delete rpGone;
        }
        // Comes last, so the main thread goes on draining while the final unloads are reported.
        --uRunning;
    };
    std::thread oFirst(Producer, 0u), oSecond(Producer, 1u);
    while (uRunning.load() != 0)
        qCZ4Bridge::ProcessAsync();
    oFirst.join();
    oSecond.join();
    // The threads' own geometries are all unloaded by now, so at most the 45 shared ones are left
    // in the loaded queue, which takes drains of 20, 20 and 5.
    for (unsigned int u = 0; u < 3; ++u)
        qCZ4Bridge::ProcessAsync();

    EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths(), Lengths(0));
    unsigned int uWithoutData = 0;
    // Adding up the leaves without data gives one failure with a number instead of up to 2000
    // messages.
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
    // With a stream open nothing can leave the queue, so its length counts distinct geometries: 3
    // threads, 50 passes and 45 geometries make 6750 reports and must leave 45 entries.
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

// ---- Set-up and tear-down ----

// A resource tree with the two archives the bridge looks for.
class qCZ4BridgeSetupTest : public testing::Test
{
public:
    qCZ4BridgeSetupTest()
    {
        // The tree is filled and the resource root set before the libraries start on them; the
        // archives can be looked up only after that.
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        m_oTree.Add("KModels/Decor/Rock_01.fbx");
        m_oTree.Add("KAudio/Sounds/Step.wav");
        m_ptrRoot = std::make_unique<qCResourceRootScope>(m_oTree.Path());
        qStartLibrariesOnTree(m_oTree);
        // A constructor cannot use ASSERT_NE, so the test body checks both pointers for null.
        m_pKModels = g_oArchiveManager.FindArchive("KModels"_qs, true);
        m_pKAudio = g_oArchiveManager.FindArchive("KAudio"_qs, true);
    }
    ~qCZ4BridgeSetupTest() override
    {
        // The libraries stop before the resource root they were started under is given up.
        g_oLibraryManager.ShutDown();
        m_ptrRoot.reset();
    }

    // Declared first and so destroyed last, after the root scope that was built from its path.
    qCTestResourceTree m_oTree;
    std::unique_ptr<qCResourceRootScope> m_ptrRoot;
    qCArchive* m_pKModels = nullptr;
    qCArchive* m_pKAudio = nullptr;
    qCZ4GameScene m_oScene;
};

TEST_F(qCZ4BridgeSetupTest, SetUpAndTearDown)
{
    // The second round shows that a set-up works again after a tear-down, and that the sector
    // lists come back empty.
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        SCOPED_TRACE(iRound);
        ASSERT_NE(m_pKModels, nullptr);
        ASSERT_NE(m_pKAudio, nullptr);
        // Listed on demand, as the archive manager may leave them.
        m_pKModels->m_bLazyPending = true;
        m_pKAudio->m_bLazyPending = true;
        qCZ4Bridge::SetupGameScene(m_oScene);
        EXPECT_EQ(qCZ4Bridge::GetGameScene(), &m_oScene);
        ASSERT_EQ(qCZ4Bridge::GrabSectorGameObjectLists().GetLength(), 16u);
        for (qCTVector<qCGameObject*> const& rvpList : qCZ4Bridge::GrabSectorGameObjectLists())
            EXPECT_EQ(rvpList.GetLength(), 0u);
        qC3dRootNode& roBgGraphRoot = qCZ4Bridge::GrabBgSceneGraph().GrabRootNode();
        EXPECT_EQ(qCZ4Bridge::GrabBgRoot().GetParent(), &roBgGraphRoot);
        EXPECT_EQ(qCZ4Bridge::GetArchiveKModels(), m_pKModels);
        EXPECT_EQ(qCZ4Bridge::GetArchiveKAudio(), m_pKAudio);
        // The models' listing is built here, on the main thread; the loading
        // thread only reads it.
        EXPECT_FALSE(m_pKModels->m_bLazyPending);
        // The audio archive is found but not listed, so its flag has to survive the set-up.
        EXPECT_TRUE(m_pKAudio->m_bLazyPending);
        EXPECT_NE(qCZ4Bridge::GetMutexDirtyFrameList(), nullptr);

        qCZ4Bridge::UnSetupGameScene();
        // Tear-down must take the background root out of the graph, or the next set-up would find
        // it still attached.
        EXPECT_EQ(qCZ4Bridge::GrabBgRoot().GetParent(), nullptr);
        EXPECT_EQ(qCZ4Bridge::GetMutexDirtyFrameList(), nullptr);
    }
}

// The scene library's dirty-frame list takes the bridge's mutex between
// set-up and tear-down, and its own lock before and after.
TEST_F(qCZ4BridgeSetupTest, TheDirtyFrameListTakesTheBridgesMutexWhileItExists)
{
    // The try is made on another thread because one by the holder proves nothing: a recursive
    // mutex would let its owner in again. The same thread gives the mutex back, and the join makes
    // bTaken readable.
    auto TryFromAnotherThread = [](qCMutex& a_roMutex) {
        bool bTaken = false;
        std::thread([&] {
            bTaken = a_roMutex.TryLock();
            if (bTaken)
                a_roMutex.Unlock();
        }).join();
        return bTaken;
    };
    qCZ4Bridge::SetupGameScene(m_oScene);
    qCMutex* const pMutex = qCZ4Bridge::GetMutexDirtyFrameList();
    ASSERT_NE(pMutex, nullptr);
    _lwFrameLockDirtyList();
    // Refused only if the library's lock call took this very mutex; the try after the unlock must
    // then succeed.
    EXPECT_FALSE(TryFromAnotherThread(*pMutex));
    _lwFrameUnlockDirtyList();
    EXPECT_TRUE(TryFromAnotherThread(*pMutex));
    qCZ4Bridge::UnSetupGameScene();

    // Without the bridge the library's own lock serves: taken and given back.
    qCMutex oUnrelated;
    _lwFrameLockDirtyList();
    EXPECT_TRUE(TryFromAnotherThread(oUnrelated));
    _lwFrameUnlockDirtyList();
}

// The audio groups are made once for the process; the module answers null
// while it cannot play, and nothing fails. This test leaves the bridge
// holding the groups of a module it terminates: nothing after it plays.
class qCZ4BridgeAudioTest : public qCSoundLibTest
{
};

TEST_F(qCZ4BridgeAudioTest, AudioGroupsAreMadeOnceOverSetUpTearDownSetUp)
{
    qCZ4GameScene oScene;
    // The audio module has not been started yet, so this set-up runs through with four null
    // groups.
    qCZ4Bridge::SetupGameScene(oScene);
    EXPECT_EQ(qCZ4Bridge::GetSpeechGroup(), nullptr);
    EXPECT_EQ(qCZ4Bridge::GetMusicGroup(), nullptr);
    EXPECT_EQ(qCZ4Bridge::GetSpeechChannelGroup(), nullptr);
    EXPECT_EQ(qCZ4Bridge::GetMusicChannelGroup(), nullptr);
    qCZ4Bridge::UnSetupGameScene();

    m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
    qStartLibrariesOnTree(m_oTree);
    m_oSettings.Open(qCTStr<char>(m_oTree / "EngineSettings.ini"));
    // The settings are opened before PreInitialize reads them, and InitializeModule comes after
    // both.
    g_oSoundLibAudioModule.PreInitialize(m_oSettings, m_oSignal);
    g_oSoundLibAudioModule.InitializeModule();
    // Fatal, because the groups checked below would be null without a module that can play.
    ASSERT_TRUE(g_oSoundLibAudioModule.IsUsable());

    // The null answers of the first set-up must not be remembered: the groups are made now that
    // the module is usable.
    qCZ4Bridge::SetupGameScene(oScene);
    PfSoundGroup* const pSpeech = qCZ4Bridge::GetSpeechGroup();
    PfSoundGroup* const pMusic = qCZ4Bridge::GetMusicGroup();
    PfChannelGroup* const pSpeechChannels = qCZ4Bridge::GetSpeechChannelGroup();
    PfChannelGroup* const pMusicChannels = qCZ4Bridge::GetMusicChannelGroup();
    EXPECT_NE(pSpeech, nullptr);
    EXPECT_NE(pMusic, nullptr);
    EXPECT_NE(pSpeech, pMusic);
    EXPECT_NE(pSpeechChannels, nullptr);
    EXPECT_NE(pMusicChannels, nullptr);
    EXPECT_NE(pSpeechChannels, pMusicChannels);
    qCZ4Bridge::UnSetupGameScene();
    qCZ4Bridge::SetupGameScene(oScene);
    // Equal pointers show that the groups outlive a tear-down and are used again.
    EXPECT_EQ(qCZ4Bridge::GetSpeechGroup(), pSpeech);
    EXPECT_EQ(qCZ4Bridge::GetMusicGroup(), pMusic);
    EXPECT_EQ(qCZ4Bridge::GetSpeechChannelGroup(), pSpeechChannels);
    EXPECT_EQ(qCZ4Bridge::GetMusicChannelGroup(), pMusicChannels);
    // Speech and music give two groups of each kind; four would mean the last set-up had made them
    // anew.
    EXPECT_EQ(g_oSoundLibAudioModule.m_vpCreatedSoundGroups.GetLength(), 2u);
    EXPECT_EQ(g_oSoundLibAudioModule.m_vpCreatedChannelGroups.GetLength(), 2u);
    qCZ4Bridge::UnSetupGameScene();
    g_oSoundLibAudioModule.TerminateModule();
}

// ---- Services ----

struct SListener
{
    // Both listeners write to one log, so the order of calls between them can be compared too.
    std::vector<std::string>* m_pvLog;
    std::string m_sName;
    void Message(qCTStr<char> const& a_rsMessage)
    {
        m_pvLog->push_back(m_sName + ":" + std::string(a_rsMessage.m_sz, a_rsMessage.GetLength()));
    }
    void Pause(bool a_bAsk) { m_pvLog->push_back(m_sName + (a_bAsk ? ":pause" : ":no pause")); }
    void Other(qCTStr<char> const&) { m_pvLog->push_back(m_sName + ":other"); }
};

TEST(qCZ4BridgeServicesTest, SignalsCallTheirListenersInOrderUntilRemoved)
{
    std::vector<std::string> vLog;
    SListener oFirst{&vLog, "first"}, oSecond{&vLog, "second"};
    // The signals belong to the bridge and outlive this test, while the listeners are on its
    // stack, so each one added has to be removed before the end.
    auto& roMessages = qCZ4Bridge::GrabGameManagerMessageCall();
    auto& roPause = qCZ4Bridge::GrabPauseMenuGsAskFromPlayGsCall();
    // The one named second is added first, which shows that calls follow the order of adding.
    roMessages.Add(&oSecond, &SListener::Message);
    roMessages.Add(&oFirst, &SListener::Message);
    roMessages.Add(&oFirst, &SListener::Other);
    roPause.Add(&oFirst, &SListener::Pause);
    qCZ4Bridge::OnGameManagerMessage("LifeGaugeUp"_qs);
    // Called without an argument, yet the listener must receive true: the log expects "pause" and
    // not "no pause".
    qCZ4Bridge::OnPauseMenuGsAskFromPlayGs();
    EXPECT_EQ(vLog, (std::vector<std::string>{"second:LifeGaugeUp", "first:LifeGaugeUp", "first:other", "first:pause"}));

    vLog.clear();
    // A listener is identified by object and method together, so the same object's Other stays and
    // is still called.
    roMessages.Remove(qCTCall1<qCTStr<char> const&>(&oFirst, &SListener::Message));
    roPause.Remove(qCTCall1<bool>(&oFirst, &SListener::Pause));
    qCZ4Bridge::OnGameManagerMessage("JustBoughtItem"_qs);
    qCZ4Bridge::OnPauseMenuGsAskFromPlayGs();
    EXPECT_EQ(vLog, (std::vector<std::string>{"second:JustBoughtItem", "first:other"}));
    roMessages.Remove(qCTCall1<qCTStr<char> const&>(&oFirst, &SListener::Other));
    roMessages.Remove(qCTCall1<qCTStr<char> const&>(&oSecond, &SListener::Message));
}

TEST(qCZ4BridgeServicesTest, NamesLeftOutOfTheLog)
{
    struct SCase
    {
        char const* m_szName;
        bool m_bIgnored;
    };
    // Case does not matter and the name may stand anywhere in the text, as the row with a folder
    // and an extension shows. The level-of-detail suffix counts: lod0 is left out while LOD1 is
    // logged.
    SCase const aCases[] = {
        {"Arm_shuriken01", true},       {"x/ARM_SHURIKEN01.kif", true}, {"arm_bouclier01_lod0", true},
        {"Mec_Bouton_Invisible_2", true}, {"Arm_shuriken02", false},     {"Arm_bouclier01_LOD1", false},
        {"", false},
    };
    for (SCase const& roCase : aCases)
        EXPECT_EQ(qCZ4Bridge::qIgnoreNameInLog(qCTStr<char>(roCase.m_szName)), roCase.m_bIgnored) << roCase.m_szName;
}

TEST(qCZ4BridgeServicesTest, TheCinematicServiceComesFromTheGameEnginesPages)
{
    // The pages are a process-wide pointer, saved here and put back at the end for the tests that
    // follow.
    CKYellowPages* const pSaved = g_pYellowPages;
    g_pYellowPages = nullptr;
    EXPECT_EQ(qCZ4Bridge::GetKSrvCinematic(), nullptr);
    {
        CKTestWorld oWorld;
        // Pages exist now but have no cinematic service, which must give null just as having no
        // pages does.
        EXPECT_EQ(qCZ4Bridge::GetKSrvCinematic(), nullptr);
        CKSrvCinematic* const pService = reinterpret_cast<CKSrvCinematic*>(&oWorld);   // never used through
        oWorld.m_pPages->SetServiceCinematic(pService);
        EXPECT_EQ(qCZ4Bridge::GetKSrvCinematic(), pService);
        // The address is not that of a real service, so it is taken out before the world is
        // destroyed.
        oWorld.m_pPages->SetServiceCinematic(nullptr);
    }
    // Put back after the world is gone, so nothing its destruction does to the pointer outlasts
    // the test.
    g_pYellowPages = pSaved;
}

// ---- The host ----

TEST(qCZ4BridgeHostTest, TheInitFunctionInstallsTheHostAndItsTermRemovesIt)
{
    qCGlobalFunction::Sort();
    // Both bounds are the same priority, so only the functions of that one step run, first to
    // start and then to end.
    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
    EXPECT_EQ(IKMirrorEntityHost::Get(), &qCZ4MirrorEntityHost::Grab());
    qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
    EXPECT_EQ(IKMirrorEntityHost::Get(), nullptr);
}

TEST(qCZ4BridgeHostTest, PadVibrationGoesToTheFirstPadsMotors)
{
    struct SCase
    {
        unsigned int m_uState;
        float m_fValue;
        float m_fLeft, m_fRight;
    };
    // 0.1 is the value both motors are preset to, so it marks a motor left alone: state 0 drives
    // the left one, state 1 the right one, and state 2 neither.
    SCase const aCases[] = {{0, 0.5f, 0.5f, 0.1f}, {1, 0.25f, 0.1f, 0.25f}, {2, 0.75f, 0.1f, 0.1f}};
    qCInputPadState& roPad = qCInputModule::GrabFirstPadState();
    for (SCase const& roCase : aCases)
    {
        roPad.m_oLeftMotor.SetValue(0.1f);
        roPad.m_oRightMotor.SetValue(0.1f);
        qCZ4MirrorEntityHost::Grab().SetFirstPadVibration(roCase.m_uState, roCase.m_fValue);
        EXPECT_EQ(roPad.m_oLeftMotor.m_fValue, roCase.m_fLeft) << roCase.m_uState;
        EXPECT_EQ(roPad.m_oRightMotor.m_fValue, roCase.m_fRight) << roCase.m_uState;
    }
    // The pad state is shared by the process, so the motors are not left running for later tests.
    roPad.m_oLeftMotor.Clear();
    roPad.m_oRightMotor.Clear();
}

TEST(qCZ4BridgeHostTest, TheMainRenderWindowsSize)
{
    qCZ4MirrorEntityHost& roHost = qCZ4MirrorEntityHost::Grab();
    // Starting from 1 makes a size of 0 something the host must have written.
    uint32_t uWidth = 1, uHeight = 1;
    roHost.GetMainRenderWindowSize(uWidth, uHeight);
    EXPECT_EQ(uWidth, 0u);
    EXPECT_EQ(uHeight, 0u);

    qSEngineCallLog oLog;
    qCTestEngine oEngine(oLog);
    roHost.GetMainRenderWindowSize(uWidth, uHeight);
    EXPECT_EQ(uWidth, 0u);
    qCTestRenderWindow oWindow(oLog, "W");
    oEngine.m_pMainRenderWindow = &oWindow;
    roHost.GetMainRenderWindowSize(uWidth, uHeight);
    EXPECT_EQ(uWidth, 1280u);
    EXPECT_EQ(uHeight, 720u);
    // The window is destroyed before the engine, being declared after it, so the engine must let
    // go of it first.
    oEngine.m_pMainRenderWindow = nullptr;
}

// Reports that reach the host from the loading thread go to the queues.
TEST_F(qCZ4BridgeQueueTest, TheHostForwardsTheGameEnginesReports)
{
    // Held by its interface, so the calls take the same path as the game engine's own.
    IKMirrorEntityHost& roHost = qCZ4MirrorEntityHost::Grab();
    OnLoadingThread([&] {
        roHost.OnGeometryLoaded(m_aoGeometries[0]);
        roHost.OnGeometryUnloaded(m_aoGeometries[1]);
        roHost.OnBranchAttachChild(m_oBranch, m_aoLeaves[0], 3);
        // Names another leaf than the attachment above; the same one would cancel it and both
        // lengths would be 0.
        roHost.OnBranchDetachChild(m_oBranch, m_aoLeaves[1]);
        roHost.OnSectorChange(5);
    });
    EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths(), Lengths(1, 1, 1, 0, 1, 5));
    OnLoadingThread([&] { roHost.OnGraphicNodeDestroy(m_aoLeaves[0]); });
    EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths().m_uAttached, 0u);
}

// ---- The root state ----

TEST_F(qCZ4BridgeSetupTest, TheRootStatesEnterSetsTheBridgeUpOnItsSceneAndItsExitUndoesIt)
{
    qSEngineCallLog oLog;
    qCRecordingGame oGame(oLog, "G");
    // Created through its registered class, which needs the reflection start-up of the global
    // environment.
    qCZ4RootGs* const pRoot = qCTRegisterClass<qCZ4RootGs>::MetaClass()->CreateObjectPtrT<qCZ4RootGs>();
    ASSERT_NE(pRoot, nullptr);
    // Pushing is what enters the state; the checks below read what its enter did.
    oGame.GrabStack().Push(*pRoot);
    EXPECT_EQ(pRoot->m_oGameScene.GetGame(), &oGame);
    EXPECT_NE(pRoot->m_oGameScene.m_pEntitySceneContext, nullptr);
    EXPECT_EQ(qCZ4Bridge::GetGameScene(), &pRoot->m_oGameScene);
    EXPECT_NE(qCZ4Bridge::GetMutexDirtyFrameList(), nullptr);
    EXPECT_EQ(qCZ4Bridge::GrabBgRoot().GetParent(), &qCZ4Bridge::GrabBgSceneGraph().GrabRootNode());

    qCZ4GameScene& roScene = pRoot->m_oGameScene;
    // Called by hand while the state is still on the stack, so what the exit undid can be read
    // from its scene before the pop.
    pRoot->OnExit(oGame.GetLastFrameTime());
    EXPECT_EQ(qCZ4Bridge::GetMutexDirtyFrameList(), nullptr);
    EXPECT_EQ(qCZ4Bridge::GrabBgRoot().GetParent(), nullptr);
    EXPECT_EQ(roScene.m_pEntitySceneContext, nullptr);
    EXPECT_EQ(roScene.GetGame(), nullptr);
    // The stack exits it again when it pops it: nothing is left to undo.
    oGame.GrabStack().Pop();
}
} // namespace
