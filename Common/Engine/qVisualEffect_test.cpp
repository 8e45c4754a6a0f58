// Visual effects below the game: the runtime pool's fan-out and the node and
// scene it hands to late runtimes, the setting's stored name, and the
// particle kind driving its emitter object on a node of a scene graph.
#include <gtest/gtest.h>

#include <string>

#include "Common/Engine/qParticleEmitterShapes.h"
#include "Common/Engine/qVisualEffectParticle.h"
#include "Common/Engine/qVisualEffect_testutil.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// A particle effect (a point emitter: burst 3, life 0.35) on a node of a graph
// with its own scheduler, in a group and pool of its own.
struct qSVfxParticleFixture
{
    qSVfxParticleFixture()
    {
        m_pSetting = qCTRegisterClass<qCVisualEffectParticleSetting>::MetaClass()
                         ->CreateObjectPtrT<qCVisualEffectParticleSetting>();
        m_pSetting->m_sName = "spark"_qs;
        qC3dParticleEmitterPointSettings* const pEmitter =
            qCTRegisterClass<qC3dParticleEmitterPointSettings>::MetaClass()
                ->CreateObjectPtrT<qC3dParticleEmitterPointSettings>();
        pEmitter->m_oLife = qCFloatInterval{0.35f, 0.35f};
        pEmitter->m_uEmissionBurst = 3;
        pEmitter->m_fEmissionRate = 0.0f;
        m_pSetting->m_oEffectSetting.m_oEmitSettings.AddSetting(*pEmitter);
        m_oGroup.AddSetting(*m_pSetting);
        m_oGroup.SynchronizeRuntimePool(m_oPool);
        m_oGraph.SetEditorMode();
        m_pNode = new qCBasic3dGraphNode();
        m_oGraph.GrabRootNode().AttachChild(*m_pNode);
        m_oTime.Increment(0.1f);
    }
    qCVisualEffectParticle& Effect() { return static_cast<qCVisualEffectParticle&>(m_oPool.Get(0)); }
    unsigned int Living() { return Effect().m_oEmitter.m_pTank.Get() ? Effect().m_oEmitter.m_pTank->m_uLivingCount : 0u; }
    void Frame() { m_oGraph.GrabScheduler()->Run(m_oTime); }

    qCSceneGraph m_oGraph;
    qCBasic3dGraphNode* m_pNode = nullptr;  // the graph's
    qCVisualEffectSettings m_oGroup;
    qCVisualEffectParticleSetting* m_pSetting = nullptr;
    qCVisualEffectRtPool m_oPool;           // goes first: its effects leave the node
    qSTime m_oTime;
};
} // namespace

TEST(qCVisualEffectRtPool, FansEveryCallOutInOrderAndHandsLateRuntimesItsNodeAndScene)
{
    g_vsVfxTestLog.clear();
    qCVisualEffectSettings oGroup;
    qVfxTestAdd(oGroup, "a");
    qVfxTestAdd(oGroup, "b");
    qCVisualEffectRtPool oPool;
    oGroup.SynchronizeRuntimePool(oPool);
    EXPECT_EQ(qVfxTestTakeLog(), "");       // neither node nor scene yet
    qCBasic3dGraphNode oNode;
    qCGameScene* const pScene = reinterpret_cast<qCGameScene*>(&oNode);   // only compared
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(3, qCVec3(7.0f, 0.0f, 0.0f));
    qSTime oTime;
    oTime.m_fTime = 0.5f;
    oPool.SetContextScene(pScene);
    oPool.Attach(oNode);
    oPool.SetTransform(m);
    oPool.Start(oTime);
    oPool.Stop(false);
    oPool.Stop(true);
    EXPECT_EQ(qVfxTestTakeLog(), "a:scene b:scene a:attach b:attach a:transform 7 b:transform 7 a:start 500 "
                                 "b:start 500 a:stop soft b:stop soft a:stop now b:stop now");
    EXPECT_EQ(oPool.m_pAttachedNode, &oNode);
    EXPECT_EQ(oPool.m_pContextScene, pScene);
    // A setting added later: its runtime joins attached and in the scene.
    qVfxTestAdd(oGroup, "c");
    oGroup.SynchronizeRuntimePool(oPool);
    std::string const sRebuilt = qVfxTestTakeLog();
    EXPECT_NE(sRebuilt.find("c:attach c:scene"), std::string::npos) << sRebuilt;
    ASSERT_EQ(oPool.GetCount(), 3u);
    qCVfxTestEffect& roLate = static_cast<qCVfxTestEffect&>(oPool.Get(2));
    EXPECT_EQ(roLate.m_pNode, &oNode);
    EXPECT_EQ(roLate.m_pScene, pScene);
    // Leaving runtimes are detached while the pool is attached, not after.
    oPool.Detach();
    EXPECT_EQ(qVfxTestTakeLog(), "a:detach b:detach c:detach");
    EXPECT_EQ(oPool.m_pAttachedNode, nullptr);
    oPool.Attach(oNode);
    qVfxTestTakeLog();
    oPool.RemoveAndDelete(oPool.Get(0));
    EXPECT_EQ(qVfxTestTakeLog(), "a:detach");
    oPool.Detach();
    qVfxTestTakeLog();
    oPool.RemoveAndDelete(oPool.Get(0));
    EXPECT_EQ(qVfxTestTakeLog(), "");
    // A traversal goes into each effect and stops where the traverser says.
    qCVfxTestTraverser oTraverser;
    oTraverser.m_uStopAt = 1;
    EXPECT_FALSE(oPool.TraverseRuntimes(oTraverser));
    EXPECT_EQ(oTraverser.m_uVisits, 1u);
    qVfxTestTakeLog();
}

TEST(qIVisualEffectSetting, TheNameIsStoredFromMinorOne)
{
    qCVisualEffectSettings oGroup;
    qVfxTestAdd(oGroup, "smoke");
    std::string const s = qTestSaveText(oGroup);
    ASSERT_NE(s.find("qIVisualEffectSetting[136134186](1.1)"), std::string::npos) << s;
    ASSERT_NE(s.find("=smoke"), std::string::npos) << s;
    qCVisualEffectSettings oBack;
    ASSERT_TRUE(qTestLoadText(s, oBack));
    ASSERT_EQ(oBack.GetCount(), 1u);
    EXPECT_STREQ(oBack.Get(0).m_sName.m_sz, "smoke");
    EXPECT_EQ(oBack.Get(0).m_pListener, &oBack);
    // Minor 0 had no name.
    std::string const sOld = qTestReplace(
        qTestReplace(s, "qIVisualEffectSetting[136134186](1.1)", "qIVisualEffectSetting[136134186](1.0)"),
        "s|=smoke\n", "");
    qCVisualEffectSettings oOld;
    ASSERT_TRUE(qTestLoadText(sOld, oOld)) << sOld;
    ASSERT_EQ(oOld.GetCount(), 1u);
    EXPECT_EQ(oOld.Get(0).m_sName.GetLength(), 0u);
    // A cut name fails the group, which then keeps nothing.
    qCVisualEffectSettings oCut;
    EXPECT_FALSE(qTestLoadText(s.substr(0, s.find("s|=smoke")), oCut));
    EXPECT_EQ(oCut.GetCount(), 0u);
    // So does a setting of another kind, or none.
    qCVisualEffectSettings oForeign;
    oForeign.m_vpSettings.AddParam(
        qCTRegisterClass<qC3dParticleEffectSetting>::MetaClass()->CreateObjectPtrT<qC3dParticleEffectSetting>());
    qCVisualEffectSettings oNull;
    oNull.m_vpSettings.AddParam(nullptr);
    for (qCVisualEffectSettings* p : {&oForeign, &oNull})
    {
        qCVisualEffectSettings oBack;
        qVfxTestAdd(oBack, "kept?");
        EXPECT_FALSE(qTestLoadText(qTestSaveText(*p), oBack));
        EXPECT_EQ(oBack.GetCount(), 0u);
    }
    oNull.m_vpSettings.Clear();
}

TEST(qCVisualEffectParticle, StartArmsTheEmitterOnItsNodeAndStopHonoursTheFlag)
{
    for (bool bImmediate : {false, true})
    {
        SCOPED_TRACE(bImmediate);
        qSVfxParticleFixture o;
        qCVisualEffectParticle& r = o.Effect();
        EXPECT_EQ(r.m_oEmitter.m_oEffect.m_oEmitters.GetCount(), 1u);   // built from the embedded setting
        EXPECT_EQ(r.m_oEmitter.GetNode(), nullptr);
        o.m_oPool.Attach(*o.m_pNode);
        EXPECT_EQ(r.m_oEmitter.GetNode(), o.m_pNode);
        r.Start(o.m_oTime);
        EXPECT_TRUE(r.m_oEmitter.GetAllowAutoEmit());
        EXPECT_EQ(o.Living(), 3u);          // the start's burst
        EXPECT_TRUE(r.m_oEmitter.IsUpdateRegistered());
        o.Frame();
        r.Stop(bImmediate);
        EXPECT_FALSE(r.m_oEmitter.GetAllowAutoEmit());
        EXPECT_EQ(o.Living(), bImmediate ? 0u : 3u);
        // Detached from the node, twice: the second does nothing.
        r.Detach();
        r.Detach();
        EXPECT_EQ(r.m_oEmitter.GetNode(), nullptr);
        EXPECT_TRUE(o.m_pNode->m_oObjects.IsEmpty());
    }
}

TEST(qCVisualEffectParticle, MovesItsEmittersTraversesItselfFirstAndLeavesItsNodeWhenDestroyed)
{
    qSVfxParticleFixture o;
    qCVisualEffectParticle& r = o.Effect();
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(3, qCVec3(1.0f, 2.0f, 3.0f));
    r.SetTransform(m);
    EXPECT_EQ(r.m_oEmitter.m_oEffect.m_oEmitters.Get(0).m_mTransform.GetTranslation().m_fZ, 3.0f);
    g_vsVfxTestLog.clear();
    qCVfxTestTraverser oAll;
    EXPECT_TRUE(r.TraverseRuntimes(oAll));
    EXPECT_EQ(qVfxTestTakeLog(), std::string("visit qCVisualEffectParticle visit ")
                                     + r.m_oEmitter.m_oEffect.m_oEmitters.Get(0).GetMetaClass()->GetName().m_sz);
    qCVfxTestTraverser oFirst;
    oFirst.m_uStopAt = 1;
    EXPECT_FALSE(r.TraverseRuntimes(oFirst));
    EXPECT_EQ(oFirst.m_uVisits, 1u);
    g_vsVfxTestLog.clear();
    // Destroyed while attached: the node forgets the emitter (the graph would destroy it).
    o.m_oPool.Attach(*o.m_pNode);
    EXPECT_FALSE(o.m_pNode->m_oObjects.IsEmpty());
    o.m_oPool.Clear();
    EXPECT_TRUE(o.m_pNode->m_oObjects.IsEmpty());
}

TEST(qCVisualEffectSettings, WorldBoxesAndSharingAssignment)
{
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(3, qCVec3(10.0f, 0.0f, 0.0f));
    qCOBox3 oBox(m, qCBox3(qCVec3(5.0f), qCVec3(6.0f)));
    qCVisualEffectSettings oGroup;
    oGroup.ComputeWorldBoxAt(m, oBox);      // empty group: an empty box, identity orientation
    EXPECT_EQ(oBox.m_m4Transform, qCMatrix4::Identity);
    EXPECT_GT(oBox.m_b3Box.m_v3Min.m_fX, oBox.m_b3Box.m_v3Max.m_fX);
    qCVfxTestEffectSetting& roA = qVfxTestAdd(oGroup, "a");
    roA.m_oBox = qCBox3(qCVec3(0.0f), qCVec3(1.0f));
    oGroup.ComputeWorldBoxAt(m, oBox);      // one setting: its own box, at the matrix
    EXPECT_EQ(oBox.m_m4Transform, m);
    EXPECT_EQ(oBox.m_b3Box.m_v3Max.m_fX, 1.0f);
    qCVfxTestEffectSetting& roB = qVfxTestAdd(oGroup, "b");
    roB.m_oBox = qCBox3(qCVec3(-2.0f), qCVec3(-1.0f));
    oGroup.ComputeWorldBoxAt(m, oBox);      // two: the union of the world boxes, identity
    EXPECT_EQ(oBox.m_m4Transform, qCMatrix4::Identity);
    EXPECT_EQ(oBox.m_b3Box.m_v3Min.m_fX, 8.0f);
    EXPECT_EQ(oBox.m_b3Box.m_v3Max.m_fX, 11.0f);
    EXPECT_EQ(oBox.m_b3Box.m_v3Min.m_fY, -2.0f);
    // Assignment shares the setting objects and the callback.
    qCVisualEffectSettings oOther;
    oOther = oGroup;
    ASSERT_EQ(oOther.GetCount(), 2u);
    EXPECT_EQ(&oOther.Get(0), &roA);
    EXPECT_EQ(&oOther.Get(1), &roB);
    oOther.m_vpSettings.Clear();            // one owner only
}
