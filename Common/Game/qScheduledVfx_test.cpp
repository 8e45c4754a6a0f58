// Scheduled visual effects on a scene graph's own scheduler, with recording
// effects: the pool's starts and reuse, tags, the finished signal, the
// schedule step, the control and event blocs, the randomized restart drawn
// through the game-call seam, a reused instance moved to another node, the
// default setup and the stored forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Common/Cinematic/qStickTimeCineBloc.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qRandomGameCall.h"
#include "Common/Engine/qVisualEffectParticle.h"
#include "Common/Engine/qVisualEffect_testutil.h"
#include "Common/Game/qScheduledVfx.h"
#include "Common/Game/qVfxCineBlocs.h"
#include "Common/Game/qVisualEffectSound.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Render/qSceneGraph.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// The scripted C-library draws of the randomized restart, in order.
std::vector<int> s_viSchedVfxDraws;
// Counts calls beyond the end of the script too, so a test can compare it with the script's length
// and catch one draw too many.
unsigned int s_uSchedVfxDrawn = 0;
// Takes the place of std::rand behind g_pfGameCallRand. Past the end of the script it returns 0
// and still counts the call, so an unexpected draw shows in the counter rather than reading out of
// range.
int SchedVfxScriptedRand()
{
    int const i = s_uSchedVfxDrawn < s_viSchedVfxDraws.size() ? s_viSchedVfxDraws[s_uSchedVfxDrawn] : 0;
    ++s_uSchedVfxDrawn;
    return i;
}

// Settings with the recording effect "a" driven by a control bloc over
// [0, 0.5] of a 1 s timeline; two nodes of a graph with its own scheduler;
// a pool set up on the first node; frames of 0.3 s (the play ends in the fourth).
struct qSSchedVfxRig
{
    // The pool is given the settings by reference and synchronises an instance when it makes it,
    // so a test may still add effects and blocs after this constructor, up to its first StartNew.
    qSSchedVfxRig()
    {
        // The log is shared by the whole test program, so lines left by an earlier test must go
        // first.
        g_vsVfxTestLog.clear();
        qVfxTestAdd(m_oSettings.m_oSetting, "a");
        AddControl("a", 0.0f, 0.5f);
        m_oSettings.m_oCine.m_fDuration = 1.0f;
        m_oGraph.SetEditorMode();
        m_pNodeA = new qCBasic3dGraphNode();
        m_pNodeB = new qCBasic3dGraphNode();
        m_oGraph.GrabRootNode().AttachChild(*m_pNodeA);
        m_oGraph.GrabRootNode().AttachChild(*m_pNodeB);
        m_oPool.Setup(m_oSettings, *m_pNodeA, nullptr, &m_oScene);
        // The time is advanced once and the same value is passed to each frame. The timeline then
        // reads 0.3, 0.6, 0.9 and 1.2 s: the bloc ending at 0.5 stops in the second frame, the 1 s
        // play in the fourth.
        m_oTime.Increment(0.3f);
    }
    // The seam is a global pointer. Restoring it here keeps the scripted draws out of later tests,
    // even when a failed ASSERT leaves the test early.
    ~qSSchedVfxRig() { g_pfGameCallRand = &std::rand; }

    // The returned bloc belongs to the settings' timeline. An instance plays its own copy, so
    // changing this bloc after the instance is synchronised does not reach that instance.
    qCVfxControlCineBloc& AddControl(char const* a_szEffect, float a_fStart, float a_fDuration)
    {
        qCVfxControlCineBloc* const p =
            qCTRegisterClass<qCVfxControlCineBloc>::MetaClass()->CreateObjectPtrT<qCVfxControlCineBloc>();
        p->m_sEffectName = qCTStr<char>(a_szEffect);
        p->m_fStartTime = a_fStart;
        p->m_fDuration = a_fDuration;
        m_oSettings.m_oCine.AddBloc(*p);
        return *p;
    }
    // The event's name goes into the bloc's own name, while a control bloc keeps its target in
    // m_sEffectName. ContainsBlocEvent relies on telling the two kinds apart.
    qCVfxEventCineBloc& AddEvent(char const* a_szName, float a_fStart)
    {
        qCVfxEventCineBloc* const p =
            qCTRegisterClass<qCVfxEventCineBloc>::MetaClass()->CreateObjectPtrT<qCVfxEventCineBloc>();
        p->m_sBlocName = qCTStr<char>(a_szName);
        p->m_fStartTime = a_fStart;
        m_oSettings.m_oCine.AddBloc(*p);
        return *p;
    }
    // A null node means the pool's default one, which is node A here.
    qCScheduledVfx* StartNew(qI3dGraphNode* a_pNode = nullptr)
    {
        return m_oPool.StartNew(qCMatrix4::Identity, m_oTime, nullptr, a_pNode);
    }
    void Frame() { m_oGraph.GrabScheduler()->Run(m_oTime); }
    void Frames(unsigned int a_u)
    {
        for (unsigned int u = 0; u < a_u; ++u)
            Frame();
    }
    // Looks the step up by the values of c_iStepPriority and c_uStepId, written out so that a
    // change to either constant shows up here. The result is null once the last playing instance
    // has left the step.
    qIScheduleStep* Step() const
    {
        return m_oGraph.GrabScheduler()->FindSingleStepByPriorityAndId(-19100, 51414162u);
    }
    // The cast is unchecked: the effect at this index must come from a setting added with
    // qVfxTestAdd. Runtimes stand in the order of their settings, so the index is the setting's.
    static qCVfxTestEffect& Effect(qCScheduledVfx& a_ro, unsigned int a_u = 0)
    {
        return static_cast<qCVfxTestEffect&>(a_ro.m_oEffects.Get(a_u));
    }

    // Declared first and so destroyed last: the nodes and the scheduler must outlive the pool's
    // instances, which are attached to the former and step in the latter.
    qCSceneGraph m_oGraph;
    qCBasic3dGraphNode* m_pNodeA = nullptr; // the graph's
    qCBasic3dGraphNode* m_pNodeB = nullptr;
    // The pool keeps a bare pointer to these settings, so they have to stay declared before it.
    qCScheduledVfxSettings m_oSettings;
    qCGameScene m_oScene;
    qCScheduledVfxPool m_oPool;             // goes first: its effects leave the nodes
    qSTime m_oTime;
};

// Counts the finished signals it hears.
struct qSSchedVfxListener
{
    void OnFinished(qCScheduledVfx&) { ++m_uCalls; }
    unsigned int m_uCalls = 0;
};

// Serves both ways an event can arrive: as a receiver through the virtual method, and as a handler
// through Handle. Each writes the same kind of line, so the log's order shows who was told first.
struct qSSchedVfxEventLog : public qIGameNamedEventReceiver
{
    // Only the pointer is kept, so the text must outlive the object; the test passes literals.
    explicit qSSchedVfxEventLog(char const* a_szWho) : m_szWho(a_szWho) {}
    void OnGameNamedEvent(qCGameNamedEvent const& a_ro) override
    {
        g_vsVfxTestLog.push_back(std::string(m_szWho) + " got " + a_ro.m_oName.m_sName.m_sz);
    }
    void Handle(qCGameNamedEvent const& a_ro) { OnGameNamedEvent(a_ro); }
    char const* m_szWho;
};
} // namespace

// Follows two instances from start to end, then checks that reuse goes by the started state and
// the order in the pool, and that stopping by tag takes an instance off its node without removing
// it from the pool.
TEST(qCScheduledVfxPool, StartsReusesFinishedInstancesAndLeavesTheStepWhenTheyEnd)
{
    qSSchedVfxRig o;
    qCScheduledVfx* const pFirst = o.StartNew();
    ASSERT_NE(pFirst, nullptr);
    EXPECT_TRUE(pFirst->IsStarted());
    EXPECT_EQ(pFirst->GetAttachedNode(), o.m_pNodeA);
    EXPECT_EQ(qSSchedVfxRig::Effect(*pFirst).m_pScene, &o.m_oScene);
    // The step exists as soon as the instance starts, before a frame has run.
    EXPECT_NE(o.Step(), nullptr);
    // A value other than 0, so that the check after the reuse can see it reset.
    pFirst->m_uTag = 7;
    // A second start while the first plays: a second instance.
    qCScheduledVfx* const pSecond = o.StartNew(o.m_pNodeA);
    // The first instance is still playing and cannot be handed out again, so the pool has to make
    // another.
    EXPECT_NE(pSecond, pFirst);
    EXPECT_EQ(o.m_oPool.m_vpInstances.GetLength(), 2u);
    // The plays: the control bloc starts its effect, then stops it softly.
    o.Frame();
    EXPECT_EQ(qSSchedVfxRig::Effect(*pFirst).m_uStarts, 1u);
    o.Frame();
    // The timeline is at 0.6 s, past the bloc's end at 0.5 s, so the bloc stops its effect while
    // the instance itself plays on.
    EXPECT_EQ(qSSchedVfxRig::Effect(*pFirst).m_uStops, 1u);
    EXPECT_EQ(g_vsVfxTestLog.back(), "a:stop soft");
    // The timeline passes 0.9 and then 1.2 s. Without a loop both instances end there, and the
    // step goes with the last of them.
    o.Frames(2);
    EXPECT_FALSE(pFirst->IsStarted());
    EXPECT_FALSE(pSecond->IsStarted());
    EXPECT_EQ(o.Step(), nullptr);
    EXPECT_FALSE(pFirst->m_bRegistered);
    // Reused without a new synchronisation (a setting added since is not
    // seen), its tag back to 0.
    qVfxTestAdd(o.m_oSettings.m_oSetting, "late");
    qCScheduledVfx* const pReused = o.StartNew();
    // Both instances are idle by now; the first in the pool's order is taken.
    EXPECT_EQ(pReused, pFirst);
    EXPECT_EQ(pReused->m_uTag, 0u);
    // The settings hold two effects now, but the instance keeps the single runtime it was
    // synchronised with.
    EXPECT_EQ(pReused->m_oEffects.GetCount(), 1u);
    EXPECT_EQ(o.m_oPool.m_vpInstances.GetLength(), 2u);
    EXPECT_NE(o.Step(), nullptr);
    // An unknown tag stops nothing; the owner's tag stops and detaches its
    // instances, which stay in the pool.
    pReused->m_uTag = 9;
    o.m_oPool.StopAndDetachByTag(5, true);
    EXPECT_TRUE(pReused->IsStarted());
    EXPECT_TRUE(pReused->IsAttached());
    o.m_oPool.StopAndDetachByTag(9, true);
    EXPECT_FALSE(pReused->IsStarted());
    EXPECT_FALSE(pReused->IsAttached());
    EXPECT_EQ(o.m_oPool.m_vpInstances.GetLength(), 2u);
    EXPECT_EQ(o.Step(), nullptr);
    // Teardown also clears the settings pointer, which is why the StartNew after it returns null
    // instead of making an instance.
    o.m_oPool.Teardown();
    EXPECT_EQ(o.m_oPool.m_vpInstances.GetLength(), 0u);
    EXPECT_EQ(o.m_oPool.m_pSettings, nullptr);
    EXPECT_EQ(o.StartNew(), nullptr);      // no settings: nothing to make
}

// Runs the three ways to a stop in turn: the end of the timeline, Stop and StartStop. The listener
// has to be added again after each signal, because firing empties the list.
TEST(qCScheduledVfx, TheFinishedSignalFiresOncePerPlayAndDropsItsListeners)
{
    qSSchedVfxRig o;
    qSSchedVfxListener oListener;
    qCScheduledVfx* const p = o.StartNew();
    p->m_oFinishedSignal.Add(&oListener, &qSSchedVfxListener::OnFinished);
    o.Frames(4);                            // ends by itself
    EXPECT_FALSE(p->IsStarted());
    EXPECT_EQ(oListener.m_uCalls, 1u);
    EXPECT_EQ(p->m_oFinishedSignal.GetCount(), 0u);
    // The instance has left its step, so further frames do not reach it.
    o.Frames(2);
    EXPECT_EQ(oListener.m_uCalls, 1u);
    // Stopped while playing: once, at once; effects stopped as asked.
    o.StartNew();
    // The pool's only instance was idle, so StartNew gave back this same one.
    p->m_oFinishedSignal.Add(&oListener, &qSSchedVfxListener::OnFinished);
    g_vsVfxTestLog.clear();
    // No frame has run since the start, so the control bloc has not started the effect; Stop still
    // stops it, as it does for every effect of the instance.
    p->Stop(true);
    EXPECT_EQ(oListener.m_uCalls, 2u);
    EXPECT_EQ(qVfxTestTakeLog(), "a:stop now");
    EXPECT_EQ(o.Step(), nullptr);
    // Stopping an idle instance stops its effects, with no signal.
    p->m_oFinishedSignal.Add(&oListener, &qSSchedVfxListener::OnFinished);
    p->Stop(false);
    EXPECT_EQ(oListener.m_uCalls, 2u);
    EXPECT_EQ(qVfxTestTakeLog(), "a:stop soft");
    // No signal was fired, so the listener stays. It is the one that hears the third call at the
    // end of this test.
    EXPECT_EQ(p->m_oFinishedSignal.GetCount(), 1u);
    // StartStop acts only across the started state.
    p->StartStop(false, o.m_oTime, true);
    // Unlike Stop, StartStop does nothing at all when the state already matches: not even the
    // effects are stopped.
    EXPECT_EQ(qVfxTestTakeLog(), "");
    p->StartStop(true, o.m_oTime, true);
    EXPECT_TRUE(p->IsStarted());
    p->StartStop(false, o.m_oTime, false);
    EXPECT_FALSE(p->IsStarted());
    EXPECT_EQ(oListener.m_uCalls, 3u);
}

// An instance gets its scheduler from the node it is attached to. Without one the registered flag
// is set, but no step exists to move the timeline, so only an explicit Stop ends the play.
TEST(qCScheduledVfx, AnInstanceStartedWithoutANodeIsRegisteredButNeverEnds)
{
    qSSchedVfxRig o;
    qCScheduledVfx oLoose;
    o.m_oSettings.SynchronizeRuntime(oLoose);
    qSSchedVfxListener oListener;
    oLoose.m_oFinishedSignal.Add(&oListener, &qSSchedVfxListener::OnFinished);
    oLoose.Start(o.m_oTime);
    EXPECT_TRUE(oLoose.IsStarted());
    EXPECT_TRUE(oLoose.m_bRegistered);
    EXPECT_EQ(oLoose.m_pScheduler, nullptr);
    EXPECT_EQ(o.Step(), nullptr);
    // Ten frames make 3 s, three times the timeline's length, so an instance that was being
    // updated would have ended.
    o.Frames(10);
    EXPECT_TRUE(oLoose.IsStarted());
    EXPECT_EQ(oListener.m_uCalls, 0u);
    oLoose.Stop(true);
    EXPECT_FALSE(oLoose.m_bRegistered);
    EXPECT_EQ(oListener.m_uCalls, 1u);
}

// There is one runtime per setting in the same order, so a bloc finds the first setting of its
// name and takes the runtime at that index. With a, b, b the name b gives index 1, and the runtime
// at index 2 is driven by no bloc.
TEST(qCVfxControlCineBloc, ResolvesTheRuntimeAtTheIndexOfTheFirstSettingOfItsName)
{
    qSSchedVfxRig o;
    // Settings: a, b, b again. Blocs: b, an unknown name, an empty name.
    qVfxTestAdd(o.m_oSettings.m_oSetting, "b");
    qVfxTestAdd(o.m_oSettings.m_oSetting, "b");
    o.AddControl("b", 0.0f, 0.5f);
    o.AddControl("nothing", 0.0f, 0.5f);
    o.AddControl("", 0.0f, 0.5f);
    qCScheduledVfx* const p = o.StartNew();
    ASSERT_EQ(p->m_oEffects.GetCount(), 3u);
    // Reads the instance's own copies: these hold the resolved pointers, not the blocs in the
    // settings.
    auto Bloc = [&](unsigned int u) { return static_cast<qCVfxControlCineBloc*>(p->m_oCine.m_vpBlocs[u]); };
    ASSERT_EQ(p->m_oCine.m_vpBlocs.GetLength(), 4u);
    qIVisualEffect* aExpected[] = {&p->m_oEffects.Get(0), &p->m_oEffects.Get(1), nullptr, nullptr};
    for (unsigned int u = 0; u < 4; ++u)
        EXPECT_EQ(Bloc(u)->m_pResolvedVfx, aExpected[u]) << Bloc(u)->m_sEffectName.m_sz;
    // Unresolved blocs only come and go.
    qVfxTestTakeLog();
    o.Frame();
    // A bloc without an effect still becomes active in its time range; it just has nothing to
    // start or stop.
    EXPECT_TRUE(Bloc(3)->m_bActive);
    EXPECT_EQ(qVfxTestTakeLog(), "a:start 300 b:start 300");
    o.Frame();
    EXPECT_FALSE(Bloc(3)->m_bActive);
    EXPECT_EQ(qVfxTestTakeLog(), "a:stop soft b:stop soft");
    // A low-performance bloc is silent only while the process-wide switch is on.
    p->Stop(true);
    qVfxTestTakeLog();
    Bloc(0)->m_bLowPerf = true;
    // The switch is static and outlives this test, so it is set for these two frames only and put
    // back right after them.
    qCVfxControlCineBloc::m_bLowPerfFxEnable = true;
    p->Start(o.m_oTime);
    // Two frames cover both the start at 0.3 s and the stop at 0.6 s, so the log would show "a" if
    // the bloc were silent for only one of them.
    o.Frames(2);
    qCVfxControlCineBloc::m_bLowPerfFxEnable = false;
    EXPECT_EQ(qVfxTestTakeLog(), "b:start 300 b:stop soft");
}

// Checks the two name queries on the instance, then the order of delivery: the instance's handler
// hears the event before the receiver in the timeline's context.
TEST(qCVfxEventCineBloc, SendsItsNameToTheInstanceThenToTheContextsReceiver)
{
    qSSchedVfxRig o;
    o.AddEvent("ping", 0.1f);
    qCStickTimeBloc* const pStick = qCTRegisterClass<qCStickTimeBloc>::MetaClass()->CreateObjectPtrT<qCStickTimeBloc>();
    pStick->m_sUnstickEventName = "go"_qs;
    pStick->m_fStartTime = 5.0f;            // never reached
    o.m_oSettings.m_oCine.AddBloc(*pStick);
    qSSchedVfxEventLog oOwner("owner"), oContext("context");
    qCScheduledVfx* const p = o.StartNew();
    // The handler and the context's receiver belong to the instance, not to the settings, so they
    // can only be set once StartNew has made it.
    p->m_oNamedEventHandler = qCTCall1<qCGameNamedEvent const&>(&oOwner, &qSSchedVfxEventLog::Handle);
    p->m_oCine.m_oContext.m_pEventReceiver = &oContext;
    // Names are compared with case. This query looks at event blocs only, while a stick-time
    // bloc's event has a query of its own.
    EXPECT_TRUE(p->ContainsBlocEvent("ping"_qs));
    EXPECT_FALSE(p->ContainsBlocEvent("Ping"_qs));
    EXPECT_FALSE(p->ContainsBlocEvent("a"_qs));   // a control bloc's name does not count
    EXPECT_FALSE(p->ContainsBlocEvent("go"_qs));
    EXPECT_TRUE(p->ContainsStickTimeBlocEvent("go"_qs));
    EXPECT_FALSE(p->ContainsStickTimeBlocEvent("Go"_qs));
    EXPECT_FALSE(p->ContainsStickTimeBlocEvent("ping"_qs));
    g_vsVfxTestLog.clear();
    o.Frame();
    EXPECT_EQ(qVfxTestTakeLog(), "a:start 300 owner got ping context got ping");
    // Without a handler the instance passes nothing on; the context still hears.
    p->m_oNamedEventHandler = qCTCall1<qCGameNamedEvent const&>();
    p->Stop(true);
    // Starting again takes the timeline back to its beginning, so the first frame passes the event
    // at 0.1 s once more.
    p->Start(o.m_oTime);
    g_vsVfxTestLog.clear();
    o.Frame();
    EXPECT_EQ(qVfxTestTakeLog(), "a:start 300 context got ping");
}

// With a spread, each start sets the duration to the base plus two draws, each (D - R) + 2R u with
// u the draw mod 1000 over 1000. For 1500 and 250 that is 1 + (0.5 + 0.5) + (0.5 + 0.25) = 2.75.
// Were the last duration used instead of the base, draws of 0 would give 2, 3, 4 and not 2 each
// time.
TEST(qCScheduledVfx, EachStartDrawsTwiceFromTheBaseDurationAndNeverGrowsWithoutBound)
{
    struct qSCase
    {
        char const* m_szName;
        float m_fSpread;
        std::vector<int> m_viDraws;         // two per start
        std::vector<float> m_vfDurations;   // after each of three starts
    };
    qSCase const aCases[] = {
        {"no spread: no draw, the duration stays", 0.0f, {}, {1.0f, 1.0f, 1.0f}},
        // (D - R) + 2R u with D = 1, R = 0.5: 0.5 + u per draw.
        {"draws of 0: 0.5 twice on the base each time", 0.5f, {0, 0, 0, 0, 0, 0}, {2.0f, 2.0f, 2.0f}},
        {"draws mod 1000", 0.5f, {1500, 250, 999, 0, 2000, 2000}, {2.75f, 2.999f, 2.0f}},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qSSchedVfxRig o;
        // Has to be set before StartNew, since the instance works with its own copy of the spread.
        o.m_oSettings.m_fRandBetweenLoop = r.m_fSpread;
        s_viSchedVfxDraws = r.m_viDraws;
        s_uSchedVfxDrawn = 0;
        // Installed before StartNew because the first start already draws.
        g_pfGameCallRand = &SchedVfxScriptedRand;
        qCScheduledVfx* const p = o.StartNew();
        EXPECT_EQ(p->m_fBaseDuration, 1.0f);
        for (unsigned int u = 0; u < 3; ++u)
        {
            // The first pass checks the start made by the pool; the other two stop the instance
            // and start it again.
            if (u > 0)
            {
                p->Stop(true);
                p->Start(o.m_oTime);
            }
            EXPECT_NEAR(p->m_oCine.m_fDuration, r.m_vfDurations[u], 1e-5f) << u;
        }
        // Three starts of two draws make six, and none without a spread. The script returns 0 past
        // its end, so this count is what would reveal extra draws.
        EXPECT_EQ(s_uSchedVfxDrawn, r.m_viDraws.size());
        EXPECT_EQ(p->m_fBaseDuration, 1.0f);
    }
}

// Detaching unloads the blocs' data, so an instance that the pool moves from one node to another
// must have it loaded again before it plays.
TEST(qCScheduledVfx, AReusedInstanceMovedToAnotherNodeHasItsBlocDataAgain)
{
    qSSchedVfxRig o;
    qCScheduledVfx* const p = o.StartNew();
    ASSERT_TRUE(p->m_oCine.m_bBlocsDataLoaded);
    o.Frames(4);
    ASSERT_FALSE(p->IsStarted());
    // The pool does not look at the node when it picks an idle instance; it moves the one that
    // played on node A.
    EXPECT_EQ(o.StartNew(o.m_pNodeB), p);
    EXPECT_EQ(p->GetAttachedNode(), o.m_pNodeB);
    EXPECT_EQ(qSSchedVfxRig::Effect(*p).m_pNode, o.m_pNodeB);
    EXPECT_TRUE(p->m_oCine.m_bBlocsDataLoaded);
    EXPECT_TRUE(p->m_oCine.m_vpBlocs[0]->m_bDataLoaded);
    // Detach alone unloads them.
    p->Detach();
    // The instance was playing on node B, so Detach has to stop it as well as take its effects off
    // the node.
    EXPECT_FALSE(p->IsStarted());
    EXPECT_FALSE(p->m_oCine.m_bBlocsDataLoaded);
    EXPECT_EQ(qSSchedVfxRig::Effect(*p).m_pNode, nullptr);
}

TEST(qCScheduledVfx, TheTransformReachesTheEffectsAndTheTimelinesOrigin)
{
    qSSchedVfxRig o;
    qCMatrix4 m = qCMatrix4::Identity;
    // Row 3 of the matrix holds the translation, here 4 along x.
    m.SetRow(3, qCVec3(4.0f, 0.0f, 0.0f));
    qCScheduledVfx* const p = o.m_oPool.StartNew(m, o.m_oTime, nullptr, nullptr);
    EXPECT_EQ(p->m_oCine.m_oContext.m_m4Origin, m);
    EXPECT_EQ(p->m_oCine.m_oContext.m_pScene, &o.m_oScene);
    // Searched for rather than compared, as the log also holds whatever making and attaching the
    // instance wrote.
    EXPECT_NE(qVfxTestTakeLog().find("a:transform 4"), std::string::npos);
    EXPECT_EQ(p->FindRuntimeByType(*qCTRegisterClass<qCVfxTestEffect>::MetaClass()), &p->m_oEffects.Get(0));
    // The match is on the exact class: asking for the base class of the test effect finds nothing.
    EXPECT_EQ(p->FindRuntimeByType(*qCTRegisterClass<qIVisualEffect>::MetaClass()), nullptr);
    // A traverser given to StartNew sees the fresh runtimes before the start.
    p->Stop(true);
    g_vsVfxTestLog.clear();
    qCVfxTestTraverser oTraverser;
    o.m_oPool.StartNew(m, o.m_oTime, &oTraverser, nullptr);
    EXPECT_EQ(oTraverser.m_uVisits, 1u);
    // The placement comes before the visit, so a traverser sees effects already in position. No
    // start line appears, because the control bloc starts the effect in a frame and not in
    // StartNew.
    EXPECT_EQ(qVfxTestTakeLog(), "a:transform 4 visit qCVfxTestEffect");
}

TEST(qCScheduledVfxSettings, DefaultParticleSetup)
{
    qCScheduledVfxSettings o;
    // Not the default value, so the check for 0 below proves that the setup resets it.
    o.m_fRandBetweenLoop = 3.0f;
    o.CreateDefaultParticleSetup();
    EXPECT_EQ(o.m_oCine.m_fDuration, 1.0f);
    EXPECT_TRUE(o.m_bLoop);
    EXPECT_EQ(o.m_fRandBetweenLoop, 0.0f);
    ASSERT_EQ(o.m_oCine.m_vpBlocs.GetLength(), 1u);
    // Asserted, not just expected: the static_cast after it is valid only for this class.
    ASSERT_EQ(o.m_oCine.m_vpBlocs[0]->GetClassId(), qCVfxControlCineBloc::c_uClassId);
    qCVfxControlCineBloc const& roBloc = *static_cast<qCVfxControlCineBloc const*>(o.m_oCine.m_vpBlocs[0]);
    EXPECT_STREQ(roBloc.m_sEffectName.m_sz, "Particle1");
    // The bloc covers the whole timeline, 0 to 1 s, so the effect is driven for the full length of
    // each loop.
    EXPECT_EQ(roBloc.m_fStartTime, 0.0f);
    EXPECT_EQ(roBloc.m_fDuration, 1.0f);
    ASSERT_EQ(o.m_oSetting.GetCount(), 1u);
    ASSERT_EQ(o.m_oSetting.Get(0).GetClassId(), qCVisualEffectParticleSetting::c_uClassId);
    qCVisualEffectParticleSetting const& roSetting = static_cast<qCVisualEffectParticleSetting const&>(o.m_oSetting.Get(0));
    EXPECT_STREQ(roSetting.m_sName.m_sz, "Particle1");
    EXPECT_EQ(roSetting.m_oEffectSetting.m_oEmitSettings.GetCount(), 1u);
    EXPECT_EQ(roSetting.m_oEffectSetting.m_oRenderSettings.GetCount(), 1u);
    // The bloc resolves to the particle runtime of an instance.
    qCScheduledVfx oInstance;
    o.SynchronizeRuntime(oInstance);
    ASSERT_EQ(oInstance.m_oEffects.GetCount(), 1u);
    EXPECT_EQ(static_cast<qCVfxControlCineBloc const*>(oInstance.m_oCine.m_vpBlocs[0])->m_pResolvedVfx,
              &oInstance.m_oEffects.Get(0));
    EXPECT_TRUE(oInstance.m_bLoop);
}

// Saves one set as text, turns it into older minor versions by changing the version number and
// removing or adding the fields that differ, and loads each one. A field that an older version
// lacks must come back at its default.
TEST(qCScheduledVfxSettings, StoredFormsOfTheSettingsAndTheirBlocs)
{
    qSSchedVfxRig o;
    o.AddEvent("ping", 0.1f);
    // The loop, the spread and the low-performance flag are given values other than their
    // defaults, so a field lost in storage cannot pass unnoticed.
    o.m_oSettings.m_bLoop = true;
    o.m_oSettings.m_fRandBetweenLoop = 0.25f;
    static_cast<qCVfxControlCineBloc*>(o.m_oSettings.m_oCine.m_vpBlocs[0])->m_bLowPerf = true;
    std::string const s = qTestSaveText(o.m_oSettings);
    // Changes only the minor number written after the class name. The caller must also edit the
    // fields, or the text would not fit the version it claims.
    auto Minor = [&](std::string const& a_s, char const* a_szClass, char const* a_szFrom, char const* a_szTo)
    { return qTestReplace(a_s, std::string(a_szClass) + "(1." + a_szFrom + ")", std::string(a_szClass) + "(1." + a_szTo + ")"); };
    char const* const szSettings = "qCScheduledVfxSettings[5413163]";
    char const* const szControl = "qCVfxControlCineBloc[127740852]";
    char const* const szEvent = "qCVfxEventCineBloc[127731852]";
    struct qSCase
    {
        char const* m_szName;
        std::string m_sText;
        bool m_bLoop;
        float m_fSpread;
        bool m_bLowPerf;
        char const* m_szEvent;
    };
    // The current form is minor 2 for the settings and minor 1 for both blocs. In the last row the
    // stored bloc name is still "ping", but the extra string of minor 0 wins, so "pong" is
    // expected.
    qSCase const aCases[] = {
        {"current", s, true, 0.25f, true, "ping"},
        {"settings minor 1: no spread", qTestReplace(Minor(s, szSettings, "2", "1"), "b|=1\nf|=0.25\n}", "b|=1\n}"),
         true, 0.0f, true, "ping"},
        {"settings minor 0: neither loop nor spread",
         qTestReplace(Minor(s, szSettings, "2", "0"), "}\nb|=1\nf|=0.25\n}", "}\n}"), false, 0.0f, true, "ping"},
        {"control bloc minor 0: no low-performance switch",
         qTestReplace(Minor(s, szControl, "1", "0"), "s|=a\nb|=1\n}", "s|=a\n}"), true, 0.25f, false, "ping"},
        {"event bloc minor 0: the extra string names it",
         qTestReplace(Minor(s, szEvent, "1", "0"), "s|=ping\nu|=0\n}", "s|=ping\nu|=0\ns|=pong\n}"), true, 0.25f,
         true, "pong"},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qCScheduledVfxSettings oBack;
        ASSERT_TRUE(qTestLoadText(r.m_sText, oBack)) << r.m_sText;
        EXPECT_EQ(oBack.m_bLoop, r.m_bLoop);
        EXPECT_EQ(oBack.m_fRandBetweenLoop, r.m_fSpread);
        ASSERT_EQ(oBack.m_oSetting.GetCount(), 1u);
        EXPECT_STREQ(oBack.m_oSetting.Get(0).m_sName.m_sz, "a");
        ASSERT_EQ(oBack.m_oCine.m_vpBlocs.GetLength(), 2u);
        // The class checks come first because the control bloc is cast without a check below.
        ASSERT_EQ(oBack.m_oCine.m_vpBlocs[0]->GetClassId(), qCVfxControlCineBloc::c_uClassId);
        ASSERT_EQ(oBack.m_oCine.m_vpBlocs[1]->GetClassId(), qCVfxEventCineBloc::c_uClassId);
        qCVfxControlCineBloc const& roControl = *static_cast<qCVfxControlCineBloc const*>(oBack.m_oCine.m_vpBlocs[0]);
        EXPECT_STREQ(roControl.m_sEffectName.m_sz, "a");
        EXPECT_EQ(roControl.m_fDuration, 0.5f);
        EXPECT_EQ(roControl.m_bLowPerf, r.m_bLowPerf);
        EXPECT_STREQ(oBack.m_oCine.m_vpBlocs[1]->m_sBlocName.m_sz, r.m_szEvent);
    }
    // Cut anywhere in the settings' own fields: refused.
    for (char const* szCut : {"b|=1\nf|=0.25\n}", "f|=0.25\n}"})
    {
        qCScheduledVfxSettings oCut;
        // The settings' own fields end the text, so the search runs from the back. The first cut
        // loses loop and spread; the second keeps the loop and loses only the spread.
        EXPECT_FALSE(qTestLoadText(s.substr(0, s.rfind(szCut)), oCut)) << szCut;
    }
}

// Drawing needs either emphasis, or the alternate mode together with a started instance. The rows
// show that the alternate mode alone and the started state alone draw nothing.
TEST(qCScheduledVfx, DebugDrawsItsEffectsWhenEmphasisedOrWhenStartedInTheAlternateMode)
{
    qCScheduledVfxSettings oSettings;
    qCVisualEffectSoundSetting* const pSound =
        qCTRegisterClass<qCVisualEffectSoundSetting>::MetaClass()->CreateObjectPtrT<qCVisualEffectSoundSetting>();
    oSettings.m_oSetting.AddSetting(*pSound);
    oSettings.m_bLoop = true;
    qCScheduledVfx oInstance;
    oSettings.SynchronizeRuntime(oInstance);
    struct qSCase
    {
        // Four inputs, then whether something is expected to be drawn.
        bool m_bEmphasis, m_bSecondary, m_bAlternate, m_bStarted, m_bDrawn;
    };
    qSCase const aCases[] = {
        {false, false, false, false, false}, {true, false, false, false, true}, {false, true, false, false, true},
        {false, false, true, false, false},  {false, false, true, true, true},  {false, false, false, true, false},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(testing::Message() << r.m_bEmphasis << r.m_bSecondary << r.m_bAlternate << r.m_bStarted);
        // The instance is shared by the rows, and StartStop acts only where the started state
        // differs from the row before. It has no node, so nothing moves its timeline between rows.
        oInstance.StartStop(r.m_bStarted, qSTime(), true);
        qCDebugDrawInfo oInfo;
        oInfo.m_bEmphasis = r.m_bEmphasis;
        oInfo.m_bSecondaryEmphasis = r.m_bSecondary;
        oInfo.m_bAlternateMode = r.m_bAlternate;
        // A new recorder for each row, so what an earlier row drew cannot count for this one.
        qCRecordingImRenderer oRenderer;
        oInstance.DebugDraw(oRenderer, oInfo);
        EXPECT_EQ(!oRenderer.m_vDrawn.empty(), r.m_bDrawn);
        // The sound's two light-blue circles.
        for (auto const& roDrawn : oRenderer.m_vDrawn)
            EXPECT_EQ(roDrawn.m_oOptions.m_cColor, qColors::LightBlue) << roDrawn.m_sLine;
    }
    // The last row leaves the instance started.
    oInstance.Stop(true);
}
