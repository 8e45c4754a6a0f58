// The particle emitter object: registration (pending, serial or parallel
// step), sleep after unseen views, start and stop, bounds, the render cache's
// emitter list, and many emitters updating on workers at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qParticlesEmitter3dObject.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Kernel/qTaskScheduler.h"
#include "Common/Render/qRenderModule_testutil.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Render/qSceneGraph_testutil.h"

namespace
{
// Draws when told to; may refuse to run on workers.
class qCEmitterObjectTestRenderer;

class qCEmitterObjectTestRendererSetting : public qI3dParticleRendererSetting
{
    qDECLARE_CLASS(qCEmitterObjectTestRendererSetting, qI3dParticleRendererSetting, 918401001)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qIMetaClass* GetRuntimeClass() const override;
    bool m_bParallel = true;
    bool m_bDraws = true;
};

class qCEmitterObjectTestRenderer : public qI3dParticleRenderer
{
    qDECLARE_CLASS(qCEmitterObjectTestRenderer, qI3dParticleRenderer, 918401002)

public:
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    qCEmitterObjectTestRendererSetting const& S() const
    {
        return *static_cast<qCEmitterObjectTestRendererSetting const*>(m_pSettings);
    }
    bool Render(qIDrawPrimitiveHandler&, qI3dGraphNode&, qCParticlesEmitter3dObject&) override
    {
        ++m_uRenders;
        return S().m_bDraws;
    }
    bool UpdateCanBeMultithreaded() const override { return S().m_bParallel; }
    void OnActivated() override { m_vLog.push_back("on"); }
    void OnDeactivated() override { m_vLog.push_back("off"); }
    unsigned int m_uRenders = 0;
    std::vector<std::string> m_vLog;
};

qIMetaClass* qCEmitterObjectTestRendererSetting::GetRuntimeClass() const
{
    return qCTRegisterClass<qCEmitterObjectTestRenderer>::MetaClass();
}

// A point emitter (rate 10, life 0.35, no auto emission unless allowed) and
// the test renderer, on an object under a node of a graph with its own scheduler.
struct qSEmitterObjectFixture
{
    explicit qSEmitterObjectFixture(bool a_bInGraph = true)
    {
        m_pEmitter = static_cast<qC3dParticleEmitterPointSettings*>(
            qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()->CreateObject());
        m_pEmitter->m_oLife = qCFloatInterval{0.35f, 0.35f};
        m_pEmitter->m_uEmissionBurst = 3;
        m_pEmitter->m_vSpeedMean = qCVec3(0, 1, 0);
        m_oSettings.m_oEmitSettings.AddSetting(*m_pEmitter);
        m_pRenderer = static_cast<qCEmitterObjectTestRendererSetting*>(
            qCTRegisterClass<qCEmitterObjectTestRendererSetting>::MetaClass()->CreateObject());
        m_oSettings.m_oRenderSettings.AddSetting(*m_pRenderer);
        m_oSettings.m_uSeed = 5;
        m_oSettings.SynchronizeRuntimePool(m_oObject.m_oEffect);
        m_oGraph.SetEditorMode();
        m_pNode = new qCMatrix3dGraphNode();
        m_pNode->AttachObject(m_oObject);
        if (a_bInGraph)
            Join();
        m_oTime.Increment(0.1f);
    }
    ~qSEmitterObjectFixture()
    {
        // The graph would destroy what hangs on its nodes.
        m_pNode->DetachAllObject();
        if (!m_pNode->GetSceneGraph())
            delete m_pNode;
    }
    void Join() { m_oGraph.GrabRootNode().AttachChild(*m_pNode); }
    qCEmitterObjectTestRenderer& Renderer()
    {
        return static_cast<qCEmitterObjectTestRenderer&>(m_oObject.m_oEffect.m_oRenderers.Get(0));
    }
    qIScheduleStep* Step(bool a_bParallel) const
    {
        return m_oGraph.GrabScheduler()->FindSingleStepByPriorityAndId(-19200, a_bParallel ? 250691914u : 250691913u);
    }
    unsigned int Living() const { return m_oObject.m_pTank->m_uLivingCount; }
    void Frame() { m_oGraph.GrabScheduler()->Run(m_oTime); }

    qC3dParticleEffectSetting m_oSettings;
    qC3dParticleEmitterPointSettings* m_pEmitter = nullptr;
    qCEmitterObjectTestRendererSetting* m_pRenderer = nullptr;
    qCParticlesEmitter3dObject m_oObject;
    qCSceneGraph m_oGraph;
    qCMatrix3dGraphNode* m_pNode = nullptr;
    qSTime m_oTime;
};
} // namespace

qIMPLEMENT_CLASS(qCEmitterObjectTestRendererSetting);
qIMPLEMENT_CLASS(qCEmitterObjectTestRenderer);

TEST(qCParticlesEmitter3dObject, PendingUntilItsNodeJoinsAGraphThenInTheStepItsRuntimesAllow)
{
    struct qSCase
    {
        char const* m_szName;
        bool m_bRendererParallel;
        unsigned int m_uId;
    };
    qSCase const aCases[] = {
        {"every runtime allows workers: the parallel step", true, 250691914u},
        {"one renderer refuses: the serial step", false, 250691913u},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qSEmitterObjectFixture o(false);
        o.m_pRenderer->m_bParallel = r.m_bRendererParallel;
        o.m_oObject.StartEmit(o.m_oTime);
        EXPECT_EQ(o.Living(), 3u);          // the burst happens at once
        EXPECT_TRUE(o.m_oObject.m_bUpdatePending);
        EXPECT_FALSE(o.m_oObject.IsUpdateRegistered());
        EXPECT_EQ(o.m_oObject.m_pTank->m_fMaxParticleSize, 0.5f);
        o.Join();
        EXPECT_FALSE(o.m_oObject.m_bUpdatePending);
        EXPECT_TRUE(o.m_oObject.IsUpdateRegistered());
        EXPECT_EQ(o.m_oObject.m_bRegisteredParallel, r.m_bRendererParallel);
        // The margin now comes from the settings: size maximum 1.
        EXPECT_EQ(o.m_oObject.m_pTank->m_fMaxParticleSize, 1.0f);
        qIScheduleStep* const pStep = o.m_oGraph.GrabScheduler()->FindSingleStepByPriorityAndId(-19200, r.m_uId);
        ASSERT_NE(pStep, nullptr);
        EXPECT_EQ(pStep, o.Step(r.m_bRendererParallel));
        EXPECT_EQ(o.Step(!r.m_bRendererParallel), nullptr);
        // Four steps of 0.1 s: the burst dies, the step empties and leaves.
        for (int i = 0; i < 3; ++i)
            o.Frame();
        EXPECT_EQ(o.Living(), 3u);
        EXPECT_TRUE(o.m_oObject.IsUpdateRegistered());
        o.Frame();
        EXPECT_EQ(o.Living(), 0u);
        EXPECT_FALSE(o.m_oObject.IsUpdateRegistered());
        EXPECT_EQ(o.Step(r.m_bRendererParallel), nullptr);
        // A new start registers again; detaching from the graph unregisters.
        o.m_oObject.StartEmit(o.m_oTime);
        EXPECT_NE(o.Step(r.m_bRendererParallel), nullptr);
        o.m_oGraph.GrabRootNode().DetachChild(*o.m_pNode);
        EXPECT_FALSE(o.m_oObject.IsUpdateRegistered());
        EXPECT_EQ(o.Step(r.m_bRendererParallel), nullptr);
    }
}

TEST(qCParticlesEmitter3dObject, StopAutoEmitPlaysOutOrEmptiesAtOnce)
{
    for (bool bImmediate : {false, true})
    {
        SCOPED_TRACE(bImmediate);
        qSEmitterObjectFixture o;
        o.m_oObject.SetAllowAutoEmit(true);
        EXPECT_TRUE(o.m_oObject.IsUpdateRegistered());
        o.Frame();
        o.Frame();
        EXPECT_EQ(o.Living(), 2u);          // rate 10 at 0.1 s
        o.m_oObject.StopAutoEmit(bImmediate);
        EXPECT_FALSE(o.m_oObject.GetAllowAutoEmit());
        EXPECT_EQ(o.Living(), bImmediate ? 0u : 2u);
        if (bImmediate)
        {
            EXPECT_FALSE(o.m_oObject.HasLocalBounds());
        }
        o.Frame();
        EXPECT_EQ(o.m_oObject.IsUpdateRegistered(), !bImmediate);
        if (!bImmediate)
        {
            // No new particle; each dies in its fourth step.
            EXPECT_EQ(o.Living(), 2u);
            o.Frame();
            EXPECT_EQ(o.Living(), 1u);
            EXPECT_TRUE(o.m_oObject.IsUpdateRegistered());
            o.Frame();
            EXPECT_EQ(o.Living(), 0u);
            EXPECT_FALSE(o.m_oObject.IsUpdateRegistered());
        }
        EXPECT_EQ(o.Step(true), nullptr);
    }
}

TEST(qCParticlesEmitter3dObject, APreWarmedEffectSleepsUnseenAndResumesWhenDrawn)
{
    qSRenderCallLog oLog;
    qCRecordingRenderModule oModule(oLog);
    qSEmitterObjectFixture o;
    o.m_pEmitter->m_oLife = qCFloatInterval{100.0f, 100.0f};
    o.m_pEmitter->m_uEmissionBurst = 0;
    o.m_oSettings.m_bPreWarm = true;
    o.m_oObject.SetAllowAutoEmit(true);
    o.m_oObject.StartEmit(o.m_oTime);
    unsigned int const uWarm = o.Living();
    ASSERT_GT(uWarm, 0u);
    o.Frame();
    unsigned int const uAwake = o.Living();
    EXPECT_GT(uAwake, uWarm);
    float const fAge = o.m_oObject.m_pTank->m_vSprites[0].m_fLife;

    qCTestPrimitiveHandler oHandler;
    // Five views unseen: still awake. The sixth: asleep, no emission, no ageing.
    for (unsigned int u = 1; u <= 6; ++u)
    {
        ++oModule.m_uViewCounter;
        EXPECT_EQ(o.m_oObject.IsSleeping(), u == 6) << u;
    }
    o.Frame();
    EXPECT_EQ(o.Living(), uAwake);
    EXPECT_EQ(o.m_oObject.m_pTank->m_vSprites[0].m_fLife, fAge);
    // A start while asleep registers only: no burst.
    o.m_pEmitter->m_uEmissionBurst = 4;
    o.m_oObject.StartEmit(o.m_oTime);
    EXPECT_EQ(o.Living(), uAwake);

    // A renderer that inserts nothing does not wake it; one that does, does.
    o.m_pRenderer->m_bDraws = false;
    o.m_oObject.InsertToPipeline2(oHandler, *o.m_pNode);
    EXPECT_TRUE(o.m_oObject.IsSleeping());
    o.m_pRenderer->m_bDraws = true;
    // Through the render cache's emitter list, as a view draws it.
    qCSceneGraphRenderCache::tInsertPf const pfKept = qCSceneGraphRenderCache::GetInsertFunction(3);
    qCSceneGraphRenderCache::SetInsertFunction(3, &qCParticlesEmitter3dObject::_InsertFromRenderCache);
    o.m_oGraph.GetRenderCache().InsertRenderableObjectsToPipeline(oHandler);
    qCSceneGraphRenderCache::SetInsertFunction(3, pfKept);
    EXPECT_EQ(o.Renderer().m_uRenders, 2u);
    EXPECT_FALSE(o.m_oObject.IsSleeping());
    o.Frame();
    EXPECT_GT(o.Living(), uAwake);
    EXPECT_LT(o.m_oObject.m_pTank->m_vSprites[0].m_fLife, fAge);

    // Effects without pre-warm never sleep.
    o.m_oSettings.m_bPreWarm = false;
    oModule.m_uViewCounter += 100;
    EXPECT_FALSE(o.m_oObject.IsSleeping());
    // The unsigned difference: a counter that wrapped round still counts.
    o.m_oSettings.m_bPreWarm = true;
    o.m_oObject.m_uLastSeenFrame = 0xFFFFFFFEu;
    oModule.m_uViewCounter = 3;
    EXPECT_FALSE(o.m_oObject.IsSleeping());
    oModule.m_uViewCounter = 4;
    EXPECT_TRUE(o.m_oObject.IsSleeping());
    o.m_oObject.WakeUp();
    EXPECT_FALSE(o.m_oObject.IsSleeping());
}

TEST(qCParticlesEmitter3dObject, DrawsOnlyWithRenderersAndParticles)
{
    qSEmitterObjectFixture o;
    qCTestPrimitiveHandler oHandler;
    o.m_oObject.InsertToPipeline2(oHandler, *o.m_pNode);
    EXPECT_EQ(o.Renderer().m_uRenders, 0u);     // an empty tank
    o.m_oObject.ManualEmit(o.m_oTime);
    EXPECT_EQ(o.Living(), 1u);
    EXPECT_TRUE(o.m_oObject.IsUpdateRegistered());
    EXPECT_TRUE(o.m_oObject.HasLocalBounds());
    o.m_oObject.InsertToPipeline2(oHandler, *o.m_pNode);
    EXPECT_EQ(o.Renderer().m_uRenders, 1u);
    // "Active" off then on: one call each; the same value again: none. The
    // owner synchronizes the pools after each edit.
    auto fnSet = [&o](bool a_b)
    {
        o.m_pRenderer->UiSetActive(a_b);
        o.m_oSettings.SynchronizeRuntimePool(o.m_oObject.m_oEffect);
    };
    fnSet(false);
    o.m_oObject.InsertToPipeline2(oHandler, *o.m_pNode);
    EXPECT_EQ(o.Renderer().m_uRenders, 1u);
    fnSet(false);
    fnSet(true);
    fnSet(true);
    EXPECT_EQ(o.Renderer().m_vLog, (std::vector<std::string>{"off", "on"}));
}

TEST(qCParticlesEmitter3dObject, BoundsFollowTheTankInTheNodesFrameOnlyWithTheFix)
{
    qSEmitterObjectFixture o;
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(3, qCVec3(10, 0, 0));
    o.m_pNode->SetLocalTransform(m);
    o.m_pNode->ComputeWorldTransform();
    o.m_oSettings.m_bUseLocalTransform = false;
    o.m_oObject.StartEmit(o.m_oTime);
    ASSERT_FALSE(o.m_oObject.m_bLocalSpace);
    qCBox3 const oTank = o.m_oObject.m_pTank->GetBBox();
    EXPECT_NEAR(oTank.GetCenter().m_fX, 10.0f, 1.0f);   // world space
    o.m_oObject.UpdateBounds();
    EXPECT_EQ(o.m_oObject.GetLocalBounds(), oTank);
    qCParticlesEmitter3dObject::EnableLocalTransformFix();
    o.m_oObject.UpdateBounds();
    EXPECT_NEAR(o.m_oObject.GetLocalBounds().m_v3Min.m_fX, oTank.m_v3Min.m_fX - 10.0f, 1e-4f);
    EXPECT_NEAR(o.m_oObject.GetLocalBounds().m_v3Max.m_fX, oTank.m_v3Max.m_fX - 10.0f, 1e-4f);
    // Local-space particles keep the tank's box.
    o.m_oObject.m_bLocalSpace = true;
    o.m_oObject.UpdateBounds();
    EXPECT_EQ(o.m_oObject.GetLocalBounds(), oTank);
    // An empty tank's box is not moved into a huge one: the object has no bounds.
    o.m_oObject.m_bLocalSpace = false;
    o.m_oObject.StopAutoEmit(true);
    o.m_oObject.UpdateBounds();
    EXPECT_FALSE(o.m_oObject.HasLocalBounds());
    qCParticlesEmitter3dObject::ms_bLocalTransformFix = false;
}

// Two thousand unseeded emitters on three workers share the emitter
// generator: the thread sanitizer build runs this too.
TEST(qCParticlesEmitter3dObject, TwoThousandEmittersUpdateInTheParallelStep)
{
    g_oMainTaskScheduler.Initialize(qCThreadStart("", 65536, static_cast<qThreadPriority::EType>(5), false, true), 3);
    {
        constexpr unsigned int c_uCount = 2000;
        qSEmitterObjectFixture o;
        o.m_oSettings.m_uSeed = 0;
        o.m_pEmitter->m_oLife = qCFloatInterval{2.0f, 3.0f};
        o.m_pEmitter->m_fEmissionRate = 60.0f;
        o.m_pEmitter->m_uEmissionBurst = 0;
        o.m_pEmitter->m_fRandomRadius = 0.5f;
        std::vector<qCParticlesEmitter3dObject*> vp;
        for (unsigned int u = 0; u < c_uCount; ++u)
        {
            qCParticlesEmitter3dObject* const p = new qCParticlesEmitter3dObject();
            o.m_oSettings.SynchronizeRuntimePool(p->m_oEffect);
            qCMatrix3dGraphNode* const pNode = new qCMatrix3dGraphNode();
            o.m_oGraph.GrabRootNode().AttachChild(*pNode);
            pNode->AttachObject(*p);
            p->SetAllowAutoEmit(true);
            p->StartEmit(o.m_oTime);
            vp.push_back(p);
        }
        qCTArrayScheduleStep<qCParticlesEmitter3dObject, &qCParticlesEmitter3dObject::_UpdateNodeCallback>* const pStep =
            static_cast<qCTArrayScheduleStep<qCParticlesEmitter3dObject, &qCParticlesEmitter3dObject::_UpdateNodeCallback>*>(
                o.Step(true));
        ASSERT_NE(pStep, nullptr);
        EXPECT_TRUE(pStep->m_bParallel);
        EXPECT_EQ(pStep->m_vObjects.GetLength(), c_uCount);
        for (int i = 0; i < 10; ++i)
            o.Frame();
        for (qCParticlesEmitter3dObject* p : vp)
        {
            EXPECT_EQ(p->m_pTank->m_uLivingCount, 60u);   // six an update, none dead yet
            for (unsigned int u = 0; u < p->m_pTank->m_uLivingCount; ++u)
                ASSERT_GE(p->m_pTank->m_vSprites[u].m_fLife, 0.0f);
        }
        // Half stop at once; their removals wait for the run's end.
        for (unsigned int u = 0; u < c_uCount; u += 2)
            vp[u]->StopAutoEmit(true);
        o.Frame();
        EXPECT_EQ(pStep->m_vObjects.GetLength(), c_uCount / 2);
        for (qCParticlesEmitter3dObject* p : vp)
        {
            p->GetNode()->DetachAllObject();
            delete p;
        }
        EXPECT_EQ(o.Step(true), nullptr);
    }
    g_oMainTaskScheduler.WaitforAllAndTerminate();
    // The released tanks go now, not at exit after the allocators' lock.
    g_oParticleTankLibrary.FlushPendingResources();
}
