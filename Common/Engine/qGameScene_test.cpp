// The game scene: lifecycle by call log, the frame entry with its debug keys,
// the update order, searches and the file-kind rule.
#include "Common/Engine/qGameScene_testutil.h"

#include "Common/Engine/qGameCall_testutil.h"

#include <map>
#include <sstream>

// Each test drives a real qCGameScene and compares what it did with a written expectation. Test
// objects, contexts and steps append to one shared log, and SceneTestJoin reads and empties it, so
// an expectation covers only what happened since the previous join. Levels and extra schedule
// steps are locals declared after the scene and are destroyed before it. Each test therefore takes
// them out of the scene before it ends, or the scene would be left holding dead pointers.
qIMPLEMENT_CLASS(qCSceneTestGo);
qIMPLEMENT_CLASS(qCSceneTestMultiGo);

namespace
{
// Emptying the log is part of the result: a call whose return value is ignored throws away the
// lines of a setup phase.
std::string SceneTestJoin()
{
    std::string s;
    for (std::string const& r : g_vsSceneTestLog)
        s += (s.empty() ? "" : ", ") + r;
    g_vsSceneTestLog.clear();
    return s;
}

// A step that logs its label when it runs.
class qCSceneTestStep : public qIScheduleStep
{
public:
    // The steps share the name "t", so only the label tells them apart in the log. The priority
    // decides where the scheduler runs them.
    qCSceneTestStep(int a_iPriority, char const* a_szLabel) : qIScheduleStep(a_iPriority, "t"_qs), m_sLabel(a_szLabel) {}
    void StepRun(qSTime const&) override { g_vsSceneTestLog.push_back(m_sLabel); }
    std::string m_sLabel;
};

// Only the delta is filled in. A test that depends on the running time sets m_fTime itself, as the
// debug key test does.
qSTime SceneTestFrame(float a_fDelta)
{
    qSTime t;
    t.m_fDelta = a_fDelta;
    return t;
}
} // namespace

TEST(qCGameScene, ConstructionPutsTheCallStepThenTheGraphInTheScenesScheduler)
{
    qCGameScene oScene;
    EXPECT_EQ(oScene.GrabSceneGraph().GrabScheduler(), &oScene.GrabScheduler());
    EXPECT_EQ(oScene.GrabSceneGraph().GetPriority(), -21000);
    EXPECT_EQ(oScene.GrabCallScheduleStep().GetPriority(), -1000);
    EXPECT_EQ(oScene.GrabCallScheduleStep().GetOwner(), oScene.GrabSceneGraph().GetOwner());
    EXPECT_NE(oScene.GrabSceneGraph().GetOwner(), nullptr);
    // Higher priority comes first in the scheduler's list: -1000 for the call step stands ahead of
    // -21000 for the graph.
    EXPECT_EQ(oScene.GrabCallScheduleStep().GetNext(), &oScene.GrabSceneGraph());
    ASSERT_NE(qCTRegisterClass<qCGameScene>::ms_pMetaClass, nullptr);
    EXPECT_EQ(qCTRegisterClass<qCGameScene>::ms_pMetaClass->GetSuperClass(), qCTRegisterClass<qIGameScene>::ms_pMetaClass);
    // The ids are written out as literals, so a changed class id fails here instead of passing
    // against itself.
    EXPECT_EQ(oScene.GetClassId(), 22429585u);
    EXPECT_EQ(qIGameSceneContext::c_uClassId, 56891785u);
    EXPECT_EQ(qIGameScene::c_uClassId, 21429585u);
}

TEST(qCGameScene, PhysicWorldPointerIsNullUntilSetAndClearsBack)
{
    qCGameScene oScene;
    EXPECT_EQ(oScene._GetPhysicWorld(), nullptr);
    // The engine only knows the world's name; any address stands for one here.
    int iStandIn = 0;
    // The pointer is only stored and compared, never followed, so the address of an int is enough.
    qIPhysicWorld* const pWorld = reinterpret_cast<qIPhysicWorld*>(&iStandIn);
    oScene._SetPhysicWorld(pWorld);
    EXPECT_EQ(oScene._GetPhysicWorld(), pWorld);
    qCGameScene oOther;
    EXPECT_EQ(oOther._GetPhysicWorld(), nullptr) << "one pointer per scene";
    oScene._SetPhysicWorld(nullptr);
    EXPECT_EQ(oScene._GetPhysicWorld(), nullptr);
}

TEST(qCGameScene, LifecycleFollowsTheStepsInOrder)
{
    g_vsSceneTestLog.clear();
    qCSceneTestScene oScene;
    qCSceneTestContext oA("A"), oB("B");
    // A is added before B, yet every context line below shows B first: contexts are called newest
    // first.
    oScene.AddSceneContext(oA);
    oScene.AddSceneContext(oB);
    EXPECT_EQ(oA.GetScene(), &oScene);

    qCGameLevel oFirst, oSecond;
    SceneTestAdd(oFirst, "Box");
    SceneTestAdd(oFirst, "Multi", true);
    SceneTestAdd(oFirst, "UBee");
    SceneTestAdd(oSecond, "UCat");

    oScene.AddLevel(oFirst, true);
    // Multi registers ahead of Box although it was added later, because of the class id it
    // answers. The post pass goes back to the level's own order. That pass runs here because the
    // second argument is true; the next level passes false and logs only "reg".
    EXPECT_EQ(SceneTestJoin(), "reg Multi, reg Box, reg UBee, post Box, post Multi, post UBee");
    oScene.AddLevel(oSecond, false);
    EXPECT_EQ(SceneTestJoin(), "reg UCat");
    EXPECT_EQ(oScene.GetFirstLevel(), &oSecond);    // newest first
    EXPECT_EQ(oScene.GetGameObjects().GetLength(), 4u);

    oScene.GameStart();
    // The contexts bracket the whole start. All objects are reinitialised before the first one
    // starts, and both passes take the newest level first, so UCat precedes the objects of oFirst.
    EXPECT_EQ(SceneTestJoin(), "scene start, prestart B, prestart A, reinit UCat, reinit Box, reinit Multi, reinit UBee, "
                               "start UCat, start Box, start Multi, start UBee, poststart B, poststart A");
    // Four objects are registered, but only UCat and UBee have names starting with 'U'.
    ASSERT_EQ(oScene.GetUpdatableGameObjects().GetLength(), 2u);
    EXPECT_EQ(oScene.GetUpdatableGameObjects()[0]->GetGoName(), "UCat"_qs);

    // A level added to a started scene starts at once; its updatable objects come last, from the next update.
    qCGameLevel oThird;
    qCSceneTestGo* const pLate = SceneTestAdd(oThird, "UDog");
    oScene.AddLevel(oThird, false);
    // No "reinit" line and no context lines appear here, unlike in a full scene start.
    EXPECT_EQ(SceneTestJoin(), "reg UDog, start UDog");
    ASSERT_EQ(oScene.GetUpdatableGameObjects().GetLength(), 3u);
    EXPECT_EQ(oScene.GetUpdatableGameObjects()[2], pLate);
    oScene.GameUpdate(SceneTestFrame(0.1f));
    // The updates follow the updatable list, not the level order: UDog belongs to the newest level
    // but was appended last.
    EXPECT_EQ(SceneTestJoin(), "preupdate B, preupdate A, update UCat, update UBee, update UDog, postupdate B, postupdate A");

    // Pending messages and delayed calls never run after a stop.
    qCSceneTestGo& roBox = *static_cast<qCSceneTestGo*>(oFirst.GetGameObjects()[0]);
    oScene.GrabMessenger().AddMessage().Set(roBox, &qCSceneTestGo::OnMessage, qCNativeUnion());
    qCRecordingGameCall* const pCall = q2dGraphCreate<qCRecordingGameCall>();
    pCall->m_sTag = "late"_qs;
    // The call log is separate from the scene log and has to be empty for the check after the stop
    // to mean anything.
    g_vGameCallTestLog.clear();
    // The call is due after 0.5 and the update after the stop advances by 1.0, so a call that
    // survived the stop would show up there.
    oScene.GrabCallScheduleStep().AddCallOccurrence(*pCall, qCGameCallSignalInfo(roBox), 0.5f);
    oScene.GameStop();
    // The level order is again newest first, now with UDog in front. Every object has stopped
    // before the first one is reinitialised.
    EXPECT_EQ(SceneTestJoin(), "scene stop, prestop B, prestop A, stop UDog, stop UCat, stop Box, stop Multi, stop UBee, "
                               "reinit UDog, reinit UCat, reinit Box, reinit Multi, reinit UBee, poststop B, poststop A");
    EXPECT_EQ(oScene.GetUpdatableGameObjects().GetLength(), 0u);
    EXPECT_EQ(oScene.GrabCallScheduleStep().GetPendingCount(), 0u);
    EXPECT_FALSE(oScene.m_oPauseKey.IsInModule());
    oScene.GameUpdate(SceneTestFrame(1.0f));
    EXPECT_TRUE(g_vGameCallTestLog.empty());
    // Contexts still get their update calls while the scene is stopped. The missing "message Box"
    // shows that the message queued before the stop is gone too.
    EXPECT_EQ(SceneTestJoin(), "preupdate B, preupdate A, postupdate B, postupdate A");

    // Messages to a removed level's objects are dropped.
    oScene.GrabMessenger().AddMessage().Set(roBox, &qCSceneTestGo::OnMessage, qCNativeUnion());
    oScene.RemoveLevel(oFirst);
    EXPECT_EQ(SceneTestJoin(), "unreg Box, unreg Multi, unreg UBee");
    EXPECT_EQ(roBox.GetScene(), nullptr);
    EXPECT_EQ(oFirst.m_pScene, nullptr);
    oScene.GrabMessenger().Dispatch();
    EXPECT_EQ(SceneTestJoin(), "");

    // Removing a level from a started scene stops its objects first.
    oScene.GameStart();
    // Throws away the lines of the second start, so that the next check sees only the removal.
    SceneTestJoin();
    oScene.RemoveLevel(oThird);
    EXPECT_EQ(SceneTestJoin(), "stop UDog, unreg UDog");
    // UCat is the one left: UDog has just gone and UBee left with oFirst.
    EXPECT_EQ(oScene.GetUpdatableGameObjects().GetLength(), 1u);
    oScene.GameStop();
    oScene.RemoveLevel(oSecond);
    oScene.RemoveSceneContext(oB);
    oScene.RemoveSceneContext(oA);
    EXPECT_EQ(oA.GetScene(), nullptr);
    // The test created the call and destroys it itself, after the stop has dropped the pending
    // entry that referred to it.
    qISerializer::_DestroyObject(pCall);
    // The last stop and the removals logged lines too; they must not leak into the next test.
    g_vsSceneTestLog.clear();
}

TEST(qCGameScene, ObjectsAddedAndRemovedAtRunTimeFollowTheirLevel)
{
    g_vsSceneTestLog.clear();
    qCGameScene oScene;
    qCGameLevel oLevel;
    oScene.AddLevel(oLevel, false);
    oScene.GameStart();
    qCSceneTestGo* const p = SceneTestAdd(oLevel, "URunner");
    EXPECT_EQ(SceneTestJoin(), "reg URunner, start URunner");
    EXPECT_EQ(p->GetScene(), &oScene);
    EXPECT_EQ(oScene.GetUpdatableGameObjects().GetLength(), 1u);
    oLevel.RemoveGameObject(*p);
    // Removing a single object from a running scene reinitialises it between stop and unregister.
    // Removing a whole level, as in the lifecycle test, logs no "reinit".
    EXPECT_EQ(SceneTestJoin(), "stop URunner, reinit URunner, unreg URunner");
    EXPECT_EQ(oScene.GetGameObjects().GetLength(), 0u);
    EXPECT_EQ(oScene.GetUpdatableGameObjects().GetLength(), 0u);
    oScene.GameStop();
    oScene.RemoveLevel(oLevel);
    // RemoveGameObject only detaches the object, so the test has to destroy it.
    qISerializer::_DestroyObject(p);
}

TEST(qCGameScene, DebugKeysPauseAndStepSceneTimeAndTheScaleHalvesIt)
{
    g_vsSceneTestLog.clear();
    qCGameScene oScene;
    qCGameLevel oLevel;
    qCSceneTestGo* const pGo = SceneTestAdd(oLevel, "UTimer");
    oScene.AddLevel(oLevel, false);
    EXPECT_FALSE(oScene.m_oPauseKey.IsInModule());
    oScene.GameStart();
    // Registered fast forward, pause, step, each above the last.
    ASSERT_TRUE(oScene.m_oPauseKey.IsInModule());
    EXPECT_EQ(oScene.m_oPauseKey.GetPriority(), oScene.m_oFastForwardKey.GetPriority() + 1);
    EXPECT_EQ(oScene.m_oStepKey.GetPriority(), oScene.m_oPauseKey.GetPriority() + 1);
    // The flags stand for Shift, Ctrl and Alt in that order: pause is Shift+Alt+P, step is
    // Shift+Ctrl+P and fast forward is Shift+Alt+F.
    EXPECT_EQ(oScene.m_oPauseKey.GetValue(0), qSInputKeyActionValue(qSInputKey::KEY_P, true, false, true));
    EXPECT_EQ(oScene.m_oStepKey.GetValue(0), qSInputKeyActionValue(qSInputKey::KEY_P, true, true, false));
    EXPECT_EQ(oScene.m_oFastForwardKey.GetValue(0), qSInputKeyActionValue(qSInputKey::KEY_F, true, false, true));
    EXPECT_EQ(oScene.m_uPadAxis, 9u);

    struct qSFrame
    {
        std::vector<uint32_t> m_vuKeys;
        float m_fExpectedSceneTime;
    };
    uint32_t const S = qSInputKey::KEY_Shift, C = qSInputKey::KEY_Ctrl, A = qSInputKey::KEY_Alt, P = qSInputKey::KEY_P;
    // One step stroke advances scene time by this fixed sixtieth of a second, not by the frame's
    // 0.1.
    float const fStep = 0.016666668f;
    // Each row holds the keys down in one frame and the scene time expected after it. Only the
    // first and last frames run freely, giving 0.2, and two step strokes add 0.0333, so the scene
    // ends near 0.2333 while 1.0 of outer time has passed.
    qSFrame const aFrames[] = {
        {{}, 0.1f},                         // running
        {{S, A, P}, 0.1f},                  // pause stroke: frozen
        {{S, A, P}, 0.1f},                  // still held: no second toggle
        {{}, 0.1f},
        {{S, C, P}, 0.1f + fStep},          // one step
        {{S, C, P}, 0.1f + fStep},          // held: no restrike
        {{}, 0.1f + fStep},
        {{S, C, P}, 0.1f + 2 * fStep},
        {{}, 0.1f + 2 * fStep},
        {{S, A, P}, 0.2f + 2 * fStep},      // unpaused in the same frame
    };
    float fTotal = 0.0f;
    for (unsigned int u = 0; u < sizeof(aFrames) / sizeof(aFrames[0]); ++u)
    {
        fTotal += 0.1f;
        qSTime t = SceneTestFrame(0.1f);
        t.m_fTime = fTotal;
        // The keys have to be fed before the frame entry: the table expects a stroke to freeze,
        // step or resume the scene in its own frame.
        SceneTestKeys(aFrames[u].m_vuKeys, t);
        oScene._GameUpdate(t);
        EXPECT_NEAR(oScene.GetTime().m_fTime, aFrames[u].m_fExpectedSceneTime, 1e-5f) << "frame " << u;
    }
    // After the pause the delta is one plain frame; the time spent frozen is not caught up.
    EXPECT_FLOAT_EQ(oScene.GetTime().m_fDelta, 0.1f);
    oScene.SetTimeScale(0.5f);
    // Releases the keys, so the scaled frame runs without a stroke and no key stays down for later
    // tests.
    SceneTestKeys({}, SceneTestFrame(0.1f));
    oScene._GameUpdate(SceneTestFrame(0.1f));
    // The object sees the scaled time: 0.1 * 0.5 = 0.05.
    EXPECT_FLOAT_EQ(pGo->m_fLastDelta, 0.05f);
    EXPECT_FLOAT_EQ(oScene.GetLastTimeRatio(), 1.0f);   // the time-control path is off
    oScene.GameStop();
    EXPECT_EQ(qCInputModule::GetKeyActions().GetLength(), 0u);
    oScene.RemoveLevel(oLevel);
    g_vsSceneTestLog.clear();
}

TEST(qCGameScene, UpdateRunsObjectsMessagesThenTheSchedulerByPriority)
{
    g_vsSceneTestLog.clear();
    qCGameScene oScene;
    // The two priorities lie on either side of the call step's -1000, so the log shows where
    // delayed calls run among the steps.
    qCSceneTestStep oHigh(-500, "high step"), oLow(-30000, "low step");
    oScene.GrabScheduler().AddStep(oHigh);
    oScene.GrabScheduler().AddStep(oLow);
    qCGameLevel oLevel;
    qCSceneTestGo* const pFirst = SceneTestAdd(oLevel, "UFirst");
    oScene.AddLevel(oLevel, false);
    oScene.GameStart();
    qCRecordingGameCall* const pCall = q2dGraphCreate<qCRecordingGameCall>();
    pCall->m_fOnCall = [](qCRecordingGameCall&) { g_vsSceneTestLog.push_back("call"); };
    // With a delay of zero the call is due in the first update.
    oScene.GrabCallScheduleStep().AddCallOccurrence(*pCall, qCGameCallSignalInfo(*pFirst), 0.0f);
    // An object appended while the loop runs updates in the same pass.
    static qCGameLevel* s_pLevel;
    s_pLevel = &oLevel;
    pFirst->m_pOnUpdate = [](qCSceneTestGo& a_ro) {
        // Cleared before the add, so that UFirst appends one object and not another one in each
        // later update.
        a_ro.m_pOnUpdate = nullptr;
        SceneTestAdd(*s_pLevel, "USecond");
    };
    oScene.GrabMessenger().AddMessage().Set(*pFirst, &qCSceneTestGo::OnMessage, qCNativeUnion());
    SceneTestJoin();
    oScene.GameUpdate(SceneTestFrame(0.1f));
    // USecond is registered, started and updated before the message is dispatched. The steps then
    // run by falling priority: -500, the call step at -1000, then -30000.
    EXPECT_EQ(SceneTestJoin(), "update UFirst, reg USecond, start USecond, update USecond, message UFirst, high step, "
                               "call, low step");
    oScene.GameStop();
    oScene.RemoveLevel(oLevel);
    oScene.GrabScheduler().RemoveStep(oHigh);
    oScene.GrabScheduler().RemoveStep(oLow);
    qISerializer::_DestroyObject(pCall);
    g_vsSceneTestLog.clear();
}

TEST(qCGameScene, SearchesTakeTheFirstInRegistrationOrderAndTheNearestTieGoesToTheLater)
{
    qCGameScene oScene;
    qCGameLevel oLevel;
    qCSceneTestGo* const pDoorA = SceneTestAdd(oLevel, "DoorA");
    qCSceneTestGo* const pDoorB = SceneTestAdd(oLevel, "DoorB");
    qCSceneTestGo* const pBox = SceneTestAdd(oLevel, "Box");
    qCSceneTestGo* const pDoorA2 = SceneTestAdd(oLevel, "DoorA");
    // From the origin, DoorA and DoorB are both 1 away on opposite sides and the second DoorA is 5
    // away. Box stays at the origin, but its name does not contain "Door".
    pDoorA->m_vPos = qCVec3(1.0f, 0.0f, 0.0f);
    pDoorB->m_vPos = qCVec3(-1.0f, 0.0f, 0.0f);
    pDoorA2->m_vPos = qCVec3(0.0f, 5.0f, 0.0f);
    oScene.AddLevel(oLevel, false);

    EXPECT_EQ(oScene.FindGameObjectByName("DoorA"_qs), pDoorA);
    EXPECT_EQ(oScene.Sc_FindGo("Box"_qs), pBox);
    EXPECT_EQ(oScene.FindGameObjectByType(qCSceneTestGo::c_uClassId), pDoorA);
    // The name matches but the class id does not; both have to.
    EXPECT_EQ(oScene.FindGameObjectByNameAndType("Box"_qs, 1u), nullptr);
    EXPECT_EQ(oScene.FindGameObjectByName("Nope"_qs), nullptr);

    qCVec3 vOrigin = qCVec3::Null;
    // The search takes its position as a typed pointer, so the class goes along with the address.
    qCTypedPtr const oAt(&vOrigin, qCTRegisterClass<qCVec3>::ms_pMetaClass);
    struct qSCase
    {
        char const* m_szSub;
        float m_fRadius;
        qCGameObject* m_pExpected;
    };
    // The radius is inclusive: 1.0 still finds the doors at distance 1 and 0.5 finds none. "DoorA"
    // matches two objects, at 1 and at 5, and the nearer wins.
    qSCase const aCases[] = {
        {"Door", 10.0f, pDoorB},    // A and B tie at 1: the later
        {"Door", 1.0f, pDoorB},     // at the radius itself
        {"Door", 0.5f, nullptr},    // none within
        {"DoorA", 10.0f, pDoorA},
        {"Nothing", 10.0f, nullptr},
    };
    for (qSCase const& ro : aCases)
        EXPECT_EQ(oScene.Sc_FindNearestGoContaining(qCTStr<char>(ro.m_szSub), oAt, ro.m_fRadius), ro.m_pExpected)
            << ro.m_szSub << " " << ro.m_fRadius;
    EXPECT_EQ(oScene.Sc_FindNearestGoContaining("Door"_qs, qCTypedPtr(), 10.0f), nullptr);   // no position
    // Radius 2 leaves out the second DoorA at distance 5. The result is in registration order, not
    // by distance.
    qCTVector<qCGameObject*> const vAll = oScene.Sc_FindAllGoContaining("Door"_qs, oAt, 2.0f);
    ASSERT_EQ(vAll.GetLength(), 2u);
    EXPECT_EQ(vAll[0], pDoorA);
    EXPECT_EQ(vAll[1], pDoorB);
    EXPECT_EQ(oScene.Sc_FindAllGoContaining("Door"_qs, qCTypedPtr(), 2.0f).GetLength(), 0u);

    // The name index follows renames and removals; the first registered still wins.
    EXPECT_TRUE(oLevel.DoGameObjectNameChange(*pDoorA, "Hatch"_qs, false));
    EXPECT_EQ(oScene.FindGameObjectByName("Hatch"_qs), pDoorA);
    // With the first DoorA renamed, the name falls to the next object that carries it.
    EXPECT_EQ(oScene.FindGameObjectByName("DoorA"_qs), pDoorA2);
    pDoorA2->SetGoName("Box"_qs);
    EXPECT_EQ(oScene.FindGameObjectByName("Box"_qs), pBox);
    pBox->SetGoName("Crate"_qs);
    // Once pBox gives the name up, the object that was hidden behind it is found.
    EXPECT_EQ(oScene.FindGameObjectByName("Box"_qs), pDoorA2);
    pDoorA2->SetGoName("DoorA"_qs);
    oLevel.RemoveGameObject(*pDoorB);
    EXPECT_EQ(oScene.FindGameObjectByName("DoorB"_qs), nullptr);
    oLevel.AddGameObject(*pDoorB);
    EXPECT_EQ(oScene.FindGameObjectByName("DoorB"_qs), pDoorB);
    // No other object is called DoorA by now, so clearing the name has to leave the lookup empty.
    pDoorA2->ClearGoName();
    EXPECT_EQ(oScene.FindGameObjectByName("DoorA"_qs), nullptr);

    int iTarget = 0, iOther = 0;
    oScene.AddExtScriptObject("Target"_qs, qCTypedPtr(&iTarget, nullptr));
    oScene.AddExtScriptObject("Other"_qs, qCTypedPtr(&iOther, nullptr));
    EXPECT_EQ(oScene.Sc_FindObject("Other"_qs).m_pObject, &iOther);
    // Removal goes by address: a newly built typed pointer to the same int is enough, and the
    // other entry stays.
    oScene.RemoveExtScriptObject(qCTypedPtr(&iTarget, nullptr));
    EXPECT_EQ(oScene.FindExtScriptObjectByName("Target"_qs).m_pObject, nullptr);
    EXPECT_EQ(oScene.FindExtScriptObjectByName("Other"_qs).m_pObject, &iOther);
    oScene.RemoveLevel(oLevel);
}

TEST(qCGameScene, FileKindFollowsTheEnding)
{
    struct qSCase
    {
        char const* m_szPath;
        bool m_bBinary;
    };
    // Only the lower-case ending ".ot" counts as text, and it is the last ending that decides.
    // Other endings, upper case and no ending at all give binary.
    qSCase const aCases[] = {
        {"a/Forest.level.ot", false}, {"save.ob", true}, {"notes.txt", true}, {"noending", true}, {"x.OT", true},
    };
    for (qSCase const& ro : aCases)
        EXPECT_EQ(_qFileIsBinary(qCTStr<char>(ro.m_szPath)), ro.m_bBinary) << ro.m_szPath;
}

// Removing a level takes the last listing of each of its objects out of the
// scene's list, as removing them one by one does: the list after each step
// matches that reference on a table of add and remove sequences.
TEST(qCGameScene, RemovingALevelLeavesTheListAsRemovingItsObjectsOneByOne)
{
    // '+' adds and '-' removes. L1 holds a, b, c, L2 holds d, e and L3 holds f; x and y belong to
    // no level. In the last sequence the list is b a b c c b d e before -L1. Taking out the last
    // a, b and c leaves b b c d e, then -b leaves b c d e and -L2 leaves b c.
    char const* const aszSequences[] = {
        "+L1 +L2 +L3 -L2",
        "+L1 +L2 +L3 -L1 -L3 -L2",
        "+L1 +x +L2 -L1 +y -L2",
        "+L1 +L2 -b -L1 -L2",
        "+L2 +L1 +L3 -L3 +x -L2 -L1",
        "+L3 +L1 -L1 +L1 +L2 -L3 -L1 -L2",
        "+L1 +a +L2 -L1 -L2",                   // listed twice: the later listing goes
        "+b +L1 +c +b +L2 -L1 -b -L2",
    };
    for (char const* szSequence : aszSequences)
    {
        qCGameScene oScene;
        qCGameLevel aoLevels[3];
        std::map<std::string, qCGameObject*> mObjects;
        char const* const aaszNames[3][3] = {{"a", "b", "c"}, {"d", "e", nullptr}, {"f", nullptr, nullptr}};
        for (int i = 0; i < 3; ++i)
            for (char const* sz : aaszNames[i])
                if (sz)
                    mObjects[sz] = SceneTestAdd(aoLevels[i], sz);
        qCSceneTestGo oLooseX, oLooseY;
        oLooseX.SetGoName("x"_qs);
        oLooseY.SetGoName("y"_qs);
        mObjects["x"] = &oLooseX;
        mObjects["y"] = &oLooseY;
        std::vector<qCGameObject*> vpReference;
        // Searches from the back, so the latest listing goes. An object that is not listed changes
        // nothing, which happens when "-b" comes before "-L1".
        auto const RemoveLast = [&](qCGameObject* a_p) {
            for (size_t u = vpReference.size(); u-- > 0;)
                if (vpReference[u] == a_p)
                {
                    vpReference.erase(vpReference.begin() + std::ptrdiff_t(u));
                    return;
                }
        };
        std::istringstream oSteps(szSequence);
        for (std::string sStep; oSteps >> sStep;)
        {
            bool const bAdd = sStep[0] == '+';
            std::string const sWhat = sStep.substr(1);
            if (sWhat[0] == 'L')
            {
                // The digit gives the index: "L3" is aoLevels[2].
                qCGameLevel& ro = aoLevels[sWhat[1] - '1'];
                if (bAdd)
                {
                    oScene.AddLevel(ro, false);
                    vpReference.insert(vpReference.end(), ro.GetGameObjects().begin(), ro.GetGameObjects().end());
                }
                else
                {
                    oScene.RemoveLevel(ro);
                    // The level still lists its objects after leaving the scene, so the reference
                    // can be worked out from it afterwards.
                    for (qCGameObject* p : ro.GetGameObjects())
                        RemoveLast(p);
                }
            }
            else if (bAdd)
            {
                oScene.AddGameObject(*mObjects[sWhat]);
                vpReference.push_back(mObjects[sWhat]);
            }
            else
            {
                // This takes the object out of the scene only; its level keeps it.
                oScene.RemoveGameObject(*mObjects[sWhat]);
                RemoveLast(mObjects[sWhat]);
            }
            std::vector<qCGameObject*> const vpScene(oScene.GetGameObjects().begin(), oScene.GetGameObjects().end());
            EXPECT_EQ(vpScene, vpReference) << szSequence << " after " << sStep;
            // Names are unique here, so each object with at least one listing left must be found
            // as itself, even after another of its listings went.
            for (qCGameObject* p : vpReference)
                EXPECT_EQ(oScene.FindGameObjectByName(p->GetGoName()), p) << szSequence << " after " << sStep;
        }
        // Some levels are already out at this point, so RemoveLevel is also called with a level
        // the scene does not hold.
        for (qCGameLevel& ro : aoLevels)
            oScene.RemoveLevel(ro);
        // Works on a copy because each removal shrinks the scene's list. An object listed twice is
        // in the copy twice and so is removed twice.
        for (qCGameObject* p : std::vector<qCGameObject*>(oScene.GetGameObjects().begin(), oScene.GetGameObjects().end()))
            oScene.RemoveGameObject(*p);
    }
    g_vsSceneTestLog.clear();
}
