// The scene graph and its render cache: the list of each kind, newest first,
// the walk over the lists, renderability queued from worker threads, the
// step's order, the signal, and the graph's end with nodes still attached.
#include "Common/Render/qSceneGraph.h"

#include <gtest/gtest.h>

#include <memory>
#include <semaphore>
#include <thread>
#include <vector>

#include "Common/Kernel/qTime.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/qSceneGraph_testutil.h"

namespace
{
class qCTestGraphicObject : public qCGraphic3dObject
{
public:
    qCTestGraphicObject(qSTestSceneLog& a_roLog, char const* a_szName, unsigned int a_uClassId)
        : m_roLog(a_roLog), m_sName(a_szName), m_uTestClassId(a_uClassId)
    {
        SetLocalBounds(qCBox3(qCVec3(-1.0f), qCVec3(1.0f)));
    }
    unsigned int GetClassId() const override { return m_uTestClassId; }
    void InsertToPipeline(qIDrawPrimitiveHandler&, qI3dGraphNode&) override { m_roLog.Add(m_sName); }
    qSTestSceneLog& m_roLog;
    std::string m_sName;
    unsigned int m_uTestClassId;
};

qSTestSceneLog* s_pSceneGraphTestLog = nullptr;

template <int List>
void _qSceneGraphTestInsert(qI3dObject& a_roObject, qIDrawPrimitiveHandler&, qI3dGraphNode&)
{
    s_pSceneGraphTestLog->Add(std::to_string(List) + ":" + static_cast<qCTestObject&>(a_roObject).m_sName);
}

// Installs recording insertion functions for lists 0, 3 and 4 and puts the
// installed ones back.
struct qSSceneGraphTestInserters
{
    explicit qSSceneGraphTestInserters(qSTestSceneLog& a_roLog)
    {
        for (unsigned int u : {0u, 3u, 4u})
            m_apfKept[u] = qCSceneGraphRenderCache::GetInsertFunction(u);
        s_pSceneGraphTestLog = &a_roLog;
        qCSceneGraphRenderCache::SetInsertFunction(0, &_qSceneGraphTestInsert<0>);
        qCSceneGraphRenderCache::SetInsertFunction(3, &_qSceneGraphTestInsert<3>);
        qCSceneGraphRenderCache::SetInsertFunction(4, &_qSceneGraphTestInsert<4>);
    }
    ~qSSceneGraphTestInserters()
    {
        for (unsigned int u : {0u, 3u, 4u})
            qCSceneGraphRenderCache::SetInsertFunction(u, m_apfKept[u]);
        s_pSceneGraphTestLog = nullptr;
    }
    qCSceneGraphRenderCache::tInsertPf m_apfKept[5] = {};
};

class qCTestMerger : public qIParticlesMerger
{
public:
    void ClearParticles() override { ++m_uClears; }
    void InsertPrimitives(qIDrawPrimitiveHandler&) override {}
    unsigned int m_uClears = 0;
};

class qCTestStep : public qIScheduleStep
{
public:
    qCTestStep(qSTestSceneLog& a_roLog, qCSceneGraph& a_roGraph, qI3dGraphNode& a_roNode)
        : qIScheduleStep(0, "test"_qs), m_roLog(a_roLog), m_roGraph(a_roGraph), m_roNode(a_roNode)
    {
    }
    // What the step had done before the scheduler ran.
    void StepRun(qSTime const&) override
    {
        m_roLog.Add(std::string("scheduler pending=") + std::to_string(m_roGraph.GrabRenderCache().GetPendingCount())
                    + " dirty=" + (m_roNode.IsWorldDirty() ? "1" : "0"));
    }
    qSTestSceneLog& m_roLog;
    qCSceneGraph& m_roGraph;
    qI3dGraphNode& m_roNode;
};
} // namespace

TEST(qCSceneGraphRenderCache, EachClassIdHasItsList)
{
    struct qSCase
    {
        unsigned int m_uClassId, m_uList;
    } const aCases[] = {{4803, 0}, {5632, 1}, {5803, 2}, {94473903, 3}, {5812, 4}, {7864456, 4},
                        {5884, 0}, {0, 0},    {0xFFFFFFFFu, 0}, {5813, 0}};
    for (qSCase const& r : aCases)
        EXPECT_EQ(qCSceneGraphRenderCache::GetRenderableListIndex(r.m_uClassId), r.m_uList) << r.m_uClassId;
    EXPECT_EQ(qCSceneGraphRenderCache::GetInsertFunction(1), nullptr);
    qCSceneGraphRenderCache::SetInsertFunction(2, &_qSceneGraphTestInsert<2>);   // lists 1 and 2 take none
    EXPECT_EQ(qCSceneGraphRenderCache::GetInsertFunction(2), nullptr);
}

TEST(qCSceneGraphRenderCache, ListsAreWalkedZeroToFourNewestFirst)
{
    qSTestSceneLog oLog;
    qSSceneGraphTestInserters oInserters(oLog);
    qCSceneGraph oGraph;
    qCTestNode oNode(oLog, "N");
    oGraph.GrabRootNode().AttachChild(oNode);
    qCTestObject oTrailOld(oLog, "trailOld", 4803), oTrailNew(oLog, "trailNew", 4803);
    qCTestObject oEmitter(oLog, "emitter", 94473903), oHolder(oLog, "holder", 7864456), oLegacy(oLog, "legacy", 5812);
    qCTestGraphicObject oAnim(oLog, "anim", 5632), oGfxOld(oLog, "gfxOld", 5803), oGfxNew(oLog, "gfxNew", 5803);
    qCTestObject oHidden(oLog, "hidden", 4803);
    oHidden.InvertLocalBounds();
    for (qI3dObject* p : std::initializer_list<qI3dObject*>{&oHolder, &oLegacy, &oEmitter, &oGfxOld, &oGfxNew, &oAnim,
                                                             &oTrailOld, &oTrailNew, &oHidden})
        oNode.AttachObject(*p);
    oLog.Clear();
    qCTestPrimitiveHandler oHandler;
    oGraph.GetRenderCache().InsertRenderableObjectsToPipeline(oHandler);
    EXPECT_EQ(oLog.m_vEntries, (std::vector<std::string>{"0:trailNew", "0:trailOld", "anim", "gfxNew", "gfxOld",
                                                         "3:emitter", "4:legacy", "4:holder"}));
    EXPECT_EQ(oGraph.GetRenderCache().GetList(5).GetFirst(), &oHidden);

    // A list without an insertion function hands nothing over.
    qCSceneGraphRenderCache::SetInsertFunction(3, nullptr);
    oLog.Clear();
    oGraph.GetRenderCache().InsertRenderableObjectsToPipeline(oHandler);
    EXPECT_EQ(oLog.m_vEntries.size(), 7u);
    oNode.DetachAllObject();
    oGraph.GrabRootNode().DetachChild(oNode);
}

TEST(qCSceneGraphRenderCache, WorkerReportsWaitForTheStepAndCollapse)
{
    qSTestSceneLog oLog;
    qCSceneGraph oGraph;
    qCTestNode oNode(oLog, "N");
    oGraph.GrabRootNode().AttachChild(oNode);
    qCTestObject oObject(oLog, "o"), oOther(oLog, "other");
    oObject.InvertLocalBounds();
    oOther.InvertLocalBounds();
    oNode.AttachObject(oObject);
    oNode.AttachObject(oOther);
    qCSceneGraphRenderCache& roCache = oGraph.GrabRenderCache();
    EXPECT_EQ(roCache.GetList(5).GetLength(), 2u);   // attached while not renderable: waits in list 5

    qCBox3 const oValid(qCVec3(-1.0f), qCVec3(1.0f));
    std::thread([&] {
        oObject.SetLocalBounds(oValid);         // renderable, then not, in one frame
        oObject.InvertLocalBounds();
        oOther.SetLocalBounds(oValid);
    }).join();
    EXPECT_EQ(roCache.GetPendingCount(), 2u);   // o held once
    EXPECT_EQ(roCache.GetList(5).GetLength(), 2u);   // nothing applied off the main thread
    oGraph.StepRun(qSTime());
    EXPECT_EQ(roCache.GetPendingCount(), 0u);
    EXPECT_EQ(roCache.GetList(5).GetFirst(), &oObject);
    EXPECT_EQ(roCache.GetList(0).GetFirst(), &oOther);
    EXPECT_TRUE(oOther.m_bListedAsRenderable);
    EXPECT_FALSE(oObject.m_bListedAsRenderable);

    // An object removed before the step takes its pending change with it.
    qCTestObject* const pGone = new qCTestObject(oLog, "gone");
    pGone->InvertLocalBounds();
    oNode.AttachObject(*pGone);
    std::thread([&] { pGone->SetLocalBounds(oValid); }).join();
    EXPECT_EQ(roCache.GetPendingCount(), 1u);
    oNode.DetachObject(*pGone);
    delete pGone;
    EXPECT_EQ(roCache.GetPendingCount(), 0u);
    oGraph.StepRun(qSTime());

    // A main-thread report without a real change moves nothing.
    oGraph.ObjectTurnsRenderable(oOther);
    oGraph.ObjectTurnsNotRenderable(oOther);
    oGraph.ObjectTurnsRenderable(oObject);
    EXPECT_EQ(roCache.GetList(0).GetFirst(), &oOther);
    EXPECT_EQ(roCache.GetList(0).GetLength(), 1u);
    EXPECT_EQ(roCache.GetList(5).GetFirst(), &oObject);
    EXPECT_EQ(roCache.GetList(5).GetLength(), 1u);

    // Two workers, one after the other, report one object: held once all the same.
    std::thread([&] { oObject.SetLocalBounds(oValid); }).join();
    std::thread([&] { oObject.InvertLocalBounds(); }).join();
    EXPECT_EQ(roCache.GetPendingCount(), 1u);
    oGraph.StepRun(qSTime());
    EXPECT_EQ(roCache.GetPendingCount(), 0u);
    EXPECT_EQ(roCache.GetList(5).GetLength(), 1u);
    EXPECT_FALSE(oObject.m_bListedAsRenderable);
    oNode.DetachAllObject();
    oGraph.GrabRootNode().DetachChild(oNode);
}

// A worker reports every frame; the pending changes keep their blocks
// between steps, so a frame like the one before allocates nothing.
TEST(qCSceneGraphRenderCache, ASteadyFrameOfWorkerReportsAllocatesNothing)
{
    qSTestSceneLog oLog;
    qCSceneGraph oGraph;
    qCTestNode oNode(oLog, "N");
    oGraph.GrabRootNode().AttachChild(oNode);
    std::vector<std::unique_ptr<qCTestObject>> vpObjects;
    for (unsigned int i = 0; i < 40; ++i)
    {
        vpObjects.push_back(std::make_unique<qCTestObject>(oLog, "o"));
        oNode.AttachObject(*vpObjects.back());
    }
    qCSceneGraphRenderCache& roCache = oGraph.GrabRenderCache();
    qCBox3 const oValid(qCVec3(-1.0f), qCVec3(1.0f));
    // One worker for every frame, as a task pool keeps its threads.
    std::binary_semaphore oGo(0), oDone(0);
    bool bStop = false;
    std::thread oWorker([&] {
        for (oGo.acquire(); !bStop; oGo.acquire())
        {
            for (std::unique_ptr<qCTestObject> const& p : vpObjects)
                if (p->HasLocalBounds())
                    p->InvertLocalBounds();
                else
                    p->SetLocalBounds(oValid);
            oDone.release();
        }
    });
    auto const fFrame = [&] {
        oGo.release();
        oDone.acquire();
        EXPECT_EQ(roCache.GetPendingCount(), 40u);
        oGraph.StepRun(qSTime());
    };
    fFrame();
    EXPECT_EQ(roCache.GetList(5).GetLength(), 40u);
    uint64_t const uAllocated = g_sTotalAlloc.load();
    fFrame();
    EXPECT_EQ(g_sTotalAlloc.load(), uAllocated);
    EXPECT_EQ(roCache.GetList(5).GetLength(), 0u);
    EXPECT_EQ(roCache.GetPendingCount(), 0u);
    bStop = true;
    oGo.release();
    oWorker.join();
    oNode.DetachAllObject();
    oGraph.GrabRootNode().DetachChild(oNode);
}

TEST(qCSceneGraph, TheStepRunsItsSchedulerOnlyInEditorModeThenChangesThenNodes)
{
    qSTestSceneLog oLog;
    qCSceneGraph oGraph;
    EXPECT_EQ(oGraph.GetPriority(), -21000);
    EXPECT_EQ(oGraph.GrabScheduler(), nullptr);
    qCTestNode oNode(oLog, "N");
    qCTestObject oObject(oLog, "o");
    oObject.InvertLocalBounds();
    oNode.AttachObject(oObject);
    oGraph.GrabRootNode().AttachChild(oNode);
    qCTestStep oStep(oLog, oGraph, oNode);
    oGraph.m_oOwnScheduler.AddStep(oStep);
    auto const fnQueue = [&] {
        std::thread([&] {
            if (oObject.HasLocalBounds())
                oObject.InvertLocalBounds();
            else
                oObject.SetLocalBounds(qCBox3(qCVec3(-1.0f), qCVec3(1.0f)));
        }).join();
        oNode.SetWorldDirty();
        oLog.Clear();
    };

    qCScheduler oGameScheduler;
    oGraph.SetSchedulerInUse(&oGameScheduler);   // a game scene's graph never runs one itself
    fnQueue();
    oGraph.StepRun(qSTime());
    EXPECT_EQ(oLog.m_vEntries, (std::vector<std::string>{"N:compute"}));
    EXPECT_TRUE(oObject.m_bListedAsRenderable);

    oGraph.SetEditorMode();
    EXPECT_EQ(oGraph.GrabScheduler(), &oGraph.m_oOwnScheduler);
    fnQueue();
    oGraph.StepRun(qSTime());
    EXPECT_EQ(oLog.m_vEntries, (std::vector<std::string>{"scheduler pending=1 dirty=1", "N:compute"}));
    EXPECT_FALSE(oObject.m_bListedAsRenderable);

    oGraph.SetSchedulerInUse(nullptr);
    fnQueue();
    oGraph.UpdateFromEditor(qSTime());      // always runs the own scheduler
    EXPECT_EQ(oLog.m_vEntries, (std::vector<std::string>{"scheduler pending=1 dirty=1", "N:compute"}));
    EXPECT_TRUE(oObject.m_bListedAsRenderable);
    oGraph.m_oOwnScheduler.RemoveStep(oStep);
    oNode.DetachAllObject();
    oGraph.GrabRootNode().DetachChild(oNode);
}

TEST(qCSceneGraph, DestroyingAGraphThatStillHoldsNodesReleasesThemFirst)
{
    qSTestSceneLog oLog;
    qCTestMerger oMerger;
    bool bDestroyed = false;
    {
        qCSceneGraph* const pGraph = new qCSceneGraph();
        pGraph->SetParticlesMerger(&oMerger);
        pGraph->ClearParticlesMerger();
        EXPECT_EQ(oMerger.m_uClears, 1u);
        qCTestNode* const pNode = new qCTestNode(oLog, "N", &bDestroyed);
        pNode->AttachChild(*new qCTestNode(oLog, "M"));
        pNode->AttachObject(*new qCTestObject(oLog, "o"));
        pGraph->GrabRootNode().AttachChild(*pNode);
        pGraph->GrabRootNode().AttachObject(*new qCTestObject(oLog, "r"));
        std::thread([&] { static_cast<qCTestObject*>(pNode->m_oObjects.GetFirst())->InvertLocalBounds(); }).join();
        delete pGraph;
    }
    EXPECT_TRUE(bDestroyed);
    EXPECT_EQ(oMerger.m_uClears, 2u);
    for (char const* sz : {"N:removing", "M:removing", "o:destroyed", "r:destroyed", "M:destroyed"})
        EXPECT_NE(std::find(oLog.m_vEntries.begin(), oLog.m_vEntries.end(), sz), oLog.m_vEntries.end()) << sz;
}

TEST(qCSceneGraph, DebugBoxesTakeTheNextHuePerLevelAndGreyOffTheGraph)
{
    qSTestSceneLog oLog;
    qCSceneGraph oGraph;
    qCTestNode oA(oLog, "A"), oB(oLog, "B"), oC(oLog, "C"), oD(oLog, "D");
    qCTestObject oa(oLog, "a"), oNoBounds(oLog, "none"), ob(oLog, "b"), oc(oLog, "c"), od(oLog, "d");
    oNoBounds.InvertLocalBounds();
    oA.AttachObject(oNoBounds);
    oA.AttachObject(oa);
    oB.AttachObject(ob);
    oC.AttachObject(oc);
    oD.AttachObject(od);
    oA.SetTranslation(qCVec3(1.0f, 0.0f, 0.0f));
    oA.AttachChild(oB);
    oA.AttachChild(oC);                     // walked first
    oC.AttachChild(oD);
    oC.SetVisible(false);
    oGraph.GrabRootNode().AttachChild(oA);
    oGraph.StepRun(qSTime());
    qCRecordingImRenderer oRenderer;
    oGraph.ImrDrawBoxes(oRenderer, oA, qColors::Red);
    EXPECT_EQ(oRenderer.Log(),
              "OBox (-0.5|-0.5|-0.5) (0.5|0.5|0.5) at (1|0|0) c(1 0 0 1) [WDT s1]\n"
              "AABox (0.5|-0.5|-0.5) (1.5|0.5|0.5) c(1 0.5 0.5 1) [WDT s1]\n"
              "OBox (-0.5|-0.5|-0.5) (0.5|0.5|0.5) at (1|0|0) c(0.5 0.5 0.5 1) [WDT s1]\n"
              "OBox (-0.5|-0.5|-0.5) (0.5|0.5|0.5) at (1|0|0) c(0.5 0.5 0.5 1) [WDT s1]\n"
              "OBox (-0.5|-0.5|-0.5) (0.5|0.5|0.5) at (1|0|0) c(1 0.6 0 1) [WDT s1]\n"
              "AABox (0.5|-0.5|-0.5) (1.5|0.5|0.5) c(1 0.5 0.5 1) [WDT s1]\n");
    oGraph.GrabRootNode().DetachChild(oA);
    for (qI3dGraphNode* p : std::initializer_list<qI3dGraphNode*>{&oA, &oB, &oC, &oD})
    {
        p->DetachAllObject();
        p->DetachAllChildren(false);
    }
}
