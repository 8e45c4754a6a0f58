// The camera context on a game scene with its game: cuts and eased blends
// between the cameras of stand-in stagings, the choice among active
// stagings, the switch order, forgotten cameras, the modifier tree, its
// step, its debug drawing and its debug object.
#include "Common/Game/qCameraSceneContext.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Game/qCameraGo_testutil.h"
#include "Common/Game/qCameraSceneContextDebugObject.h"
#include "Common/Math/qImRenderer_testutil.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaProperty.h"

namespace
{
// Drives the context through whole scene updates and checks what reaches the game's camera. The
// fixture puts three cameras into a started world; a test activates stagings, runs frames and
// reads the view, the recorded lerps or the shared log. A staging has to be deactivated before it
// goes out of scope, since it dies before the fixture's world while the context keeps a plain
// pointer to the winner. The tests without the fixture build a context by hand or call the
// interpolation alone.
typedef qCTNodeListNode<qCCameraStagingGO, 0u> tCameraContextTestNode;

// Moves the camera up by one and records the position it was given.
class qCCameraContextTestModifier : public qCCameraModifier
{
public:
    // Stores the position before changing it, so a test can tell what the camera step wrote from
    // what the modifier added.
    void Apply(qSTime const&, qCCamera& a_roCamera, float a_fWeight) override
    {
        m_vSeen.push_back(a_roCamera.m_vPos);
        m_vWeights.push_back(a_fWeight);
        a_roCamera.SetPos(a_roCamera.m_vPos + qCVec3(0.0f, 1.0f, 0.0f));
    }
    std::vector<qCVec3> m_vSeen;
    std::vector<float> m_vWeights;
};

// The cameras look at the origin from well separated points, so a position tells which camera, or
// which mix of two, is in view.
struct CameraContextFixture : ::testing::Test
{
    CameraContextFixture()
        : m_roCam1(m_oWorld.AddCamera("Cam1", qCVec3(0.0f, 0.0f, 10.0f), qCVec3::Null)),
          m_roCam2(m_oWorld.AddCamera("Cam2", qCVec3(10.0f, 0.0f, 0.0f), qCVec3::Null)),
          m_roCam3(m_oWorld.AddCamera("Cam3", qCVec3(0.0f, 10.0f, 1.0f), qCVec3::Null))
    {
        // Differs from the other cameras' field of view and far plane, so the blend test can see
        // those move too: 70 to 30 degrees and 5000 to 100.
        m_roCam2.m_fFovHeight = 30.0f;
        m_roCam2.m_oNearFar = qCFloatInterval(1.0f, 100.0f);
        m_oWorld.Start();
    }
    qCCameraSceneContext& Context() { return *m_oWorld.m_pContext; }
    // The view the camera gives on its own.
    static qCCamera ViewOf(qCCameraGameObject& a_roCamera)
    {
        qCCamera o;
        a_roCamera.ApplyToCamera(o);
        return o;
    }

    // Declared before the references, because members are initialised in this order and the
    // cameras are created through the world.
    qCCameraTestWorld m_oWorld;
    qCCameraTestCamera& m_roCam1;
    qCCameraTestCamera& m_roCam2;
    qCCameraTestCamera& m_roCam3;
};
} // namespace

// The cut armed by PreGameStart makes _Switch skip the blend setup, so the staging's 2 seconds are
// ignored and the blend time stays 0. The flag falls with that first switch.
TEST_F(CameraContextFixture, TheFirstSwitchIsACutEvenWithABlendTime)
{
    qCCameraTestStaging oA(&m_roCam1, 2.0f, "A");
    oA.Activate(Context());
    m_oWorld.Frame(0.5f);
    EXPECT_TRUE(oA.m_vLerps.empty());
    CameraTestExpectNear(m_oWorld.GameCamera().m_vPos, qCVec3(0.0f, 0.0f, 10.0f), "at the camera at once");
    EXPECT_EQ(Context().GetBlendTime(), 0.0f);
    EXPECT_FALSE(Context().IsCutArmed());
    EXPECT_TRUE(m_roCam1.IsStageActive());
    oA.Deactivate(Context());
}

// The first frame uses up the armed cut on Cam1. Then 2 seconds in steps of 0.5 give t = 0.25,
// 0.5, 0.75 and 1, eased to the weights in afG.
TEST_F(CameraContextFixture, ABlendEasesOverItsTimeAndEndsInTheFourthUpdate)
{
    qCCameraTestStaging oA(&m_roCam1, 0.0f, "A"), oB(&m_roCam2, 2.0f, "B");
    oA.Activate(Context());
    m_oWorld.Frame(0.5f);
    // A leaves first, because B has equal rank and would not take over from an active staging.
    oA.Deactivate(Context());
    oB.Activate(Context());
    qCCamera const oFrom = ViewOf(m_roCam1), oTo = ViewOf(m_roCam2);
    float const afG[] = {0.146447f, 0.5f, 0.853553f, 1.0f};
    for (unsigned int u = 0; u < 4; ++u)
    {
        m_oWorld.Frame(0.5f);
        ASSERT_EQ(oB.m_vLerps.size(), u + 1);
        EXPECT_NEAR(oB.m_vLerps[u].m_fG, afG[u], 1e-6f) << u;
        // The source is the camera that was current, applied afresh each update.
        CameraTestExpectNear(oB.m_vLerps[u].m_oFrom.m_vPos, oFrom.m_vPos, "from");
        CameraTestExpectNear(oB.m_vLerps[u].m_oTo.m_vPos, oTo.m_vPos, "to");
        float const g = afG[u];
        CameraTestExpectNear(m_oWorld.GameCamera().m_vPos, oFrom.m_vPos * (1.0f - g) + oTo.m_vPos * g, "blended");
        // For the first weight this is 70 * 0.853553 + 30 * 0.146447, about 64.14 degrees.
        EXPECT_NEAR(m_oWorld.GameCamera().m_fFovY, 70.0f * (1.0f - g) + 30.0f * g, 1e-3f) << u;
        EXPECT_NEAR(m_oWorld.GameCamera().m_fFar, 5000.0f * (1.0f - g) + 100.0f * g, 1e-2f) << u;
        EXPECT_EQ(Context().GetBlendTime(), u < 3 ? 2.0f : 0.0f) << u;
    }
    m_oWorld.Frame(0.5f);
    EXPECT_EQ(oB.m_vLerps.size(), 4u) << "the blend ended";
    CameraTestExpectNear(m_oWorld.GameCamera().m_vPos, oTo.m_vPos, "at the new camera");
    oB.Deactivate(Context());
}

// Elapsed time outside the duration is clamped: 5 of 2 seconds gives 1, and -1 gives 0. For 1.5 of
// 2, t is 0.75, the cosine of -0.25 pi is 0.7071 and the weight 0.853553.
TEST_F(CameraContextFixture, TheWeightTable)
{
    struct
    {
        float m_fElapsed, m_fDuration, m_fG;
    } const aCases[] = {{0.0f, 1.0f, 0.0f}, {0.5f, 2.0f, 0.146447f}, {1.0f, 2.0f, 0.5f}, {1.5f, 2.0f, 0.853553f},
                        {2.0f, 2.0f, 1.0f}, {5.0f, 2.0f, 1.0f},      {-1.0f, 2.0f, 0.0f}};
    for (auto const& r : aCases)
        EXPECT_NEAR(qCCameraSceneContext::ComputeBlendWeight(r.m_fElapsed, r.m_fDuration), r.m_fG, 1e-6f)
            << r.m_fElapsed << "/" << r.m_fDuration;
}

// B is stopped at half weight, at (0, 0, 10) * 0.5 + (10, 0, 0) * 0.5 = (5, 0, 5). Its blend time
// is still 2 when C arrives, so _Switch leaves the source null and the new blend starts from the
// snapshot.
TEST_F(CameraContextFixture, AnInterruptedBlendContinuesFromTheSnapshot)
{
    qCCameraTestStaging oA(&m_roCam1, 0.0f, "A"), oB(&m_roCam2, 2.0f, "B"), oC(&m_roCam3, 1.0f, "C");
    oA.Activate(Context());
    m_oWorld.Frame(0.5f);
    oA.Deactivate(Context());
    oB.Activate(Context());
    m_oWorld.Frame(0.5f);
    m_oWorld.Frame(0.5f);
    qCVec3 const vMidway = m_oWorld.GameCamera().m_vPos;
    CameraTestExpectNear(vMidway, qCVec3(5.0f, 0.0f, 5.0f), "halfway between the first two");
    oB.Deactivate(Context());
    oC.Activate(Context());
    m_oWorld.Frame(0.5f);
    ASSERT_EQ(oC.m_vLerps.size(), 1u);
    CameraTestExpectNear(oC.m_vLerps[0].m_oFrom.m_vPos, vMidway, "from the blended view, not from the second camera");
    EXPECT_EQ(Context().GetBlendSource(), nullptr);
    // The elapsed time restarted at the switch: 0.5 of C's 1 second, not 1.5.
    EXPECT_NEAR(oC.m_vLerps[0].m_fG, 0.5f, 1e-6f);
    oC.Deactivate(Context());
}

// A zero blend time replaces the 2 seconds of the running blend, so the update goes straight to
// the new camera and calls no lerp.
TEST_F(CameraContextFixture, ABlendTimeOfZeroCutsAndStopsTheBlend)
{
    qCCameraTestStaging oA(&m_roCam1, 0.0f, "A"), oB(&m_roCam2, 2.0f, "B"), oC(&m_roCam3, 0.0f, "C");
    oA.Activate(Context());
    m_oWorld.Frame(0.5f);
    oA.Deactivate(Context());
    oB.Activate(Context());
    m_oWorld.Frame(0.5f);
    ASSERT_EQ(Context().GetBlendTime(), 2.0f);
    oB.Deactivate(Context());
    oC.Activate(Context());
    m_oWorld.Frame(0.5f);
    EXPECT_TRUE(oC.m_vLerps.empty());
    EXPECT_EQ(Context().GetBlendTime(), 0.0f);
    CameraTestExpectNear(m_oWorld.GameCamera().m_vPos, qCVec3(0.0f, 10.0f, 1.0f), "at the third camera at once");
    oC.Deactivate(Context());
}

// None of the three overrides another, so the outcome rests on order alone: the first holds its
// place while active, and after it leaves the scan starts from the end of the list.
TEST_F(CameraContextFixture, AmongEqualStagingsTheActiveOneStaysAndTheLatestFollows)
{
    qCCameraTestStaging oA(&m_roCam1, 0.0f, "A"), oB(&m_roCam2, 0.0f, "B"), oC(&m_roCam3, 0.0f, "C");
    oA.Activate(Context());
    oB.Activate(Context());
    oC.Activate(Context());
    m_oWorld.Frame(0.5f);
    EXPECT_EQ(Context().GetActiveStaging(), &oA) << "a newcomer does not take over";
    EXPECT_EQ(Context().GetRequestedCamera(), &m_roCam1);
    EXPECT_EQ(Context().GetActiveStagings().GetLength(), 3u);
    oA.Deactivate(Context());
    EXPECT_EQ(Context().GetActiveStaging(), &oC) << "the most recently activated";
    // The winner changes at once on deactivation, but the requested camera follows only in the
    // next update.
    m_oWorld.Frame(0.5f);
    EXPECT_EQ(Context().GetRequestedCamera(), &m_roCam3);
    oC.Deactivate(Context());
    EXPECT_EQ(Context().GetActiveStaging(), &oB);
    oB.Deactivate(Context());
    EXPECT_EQ(Context().GetActiveStaging(), nullptr);
    EXPECT_TRUE(Context().GetActiveStagings().IsEmpty());
    EXPECT_FALSE(static_cast<tCameraContextTestNode&>(oB).IsLinked());
    oB.Deactivate(Context());   // not listed: nothing happens
    EXPECT_TRUE(Context().GetActiveStagings().IsEmpty());
}

// The cameras and the receiver write to one shared log, which shows the order across objects. The
// first switch has no camera to unstage, and the last frame adds nothing because the requested
// camera equals the current one.
TEST_F(CameraContextFixture, ASwitchSignalsThenUnstagesTheOldThenStagesTheNew)
{
    struct qSReceiver
    {
        void OnChanged(qCCameraGameObject* a_p)
        {
            g_vsCameraTestLog.push_back(std::string("signal ") + (a_p ? a_p->GetGoName().m_sz : "null"));
        }
    } oReceiver;
    Context().m_oCameraChanged.Add(&oReceiver, &qSReceiver::OnChanged);
    qCCameraTestStaging oA(&m_roCam1, 0.0f, "A"), oB(&m_roCam2, 0.0f, "B");
    oA.Activate(Context());
    m_oWorld.Frame(0.5f);
    oA.Deactivate(Context());
    oB.Activate(Context());
    m_oWorld.Frame(0.5f);
    m_oWorld.Frame(0.5f);
    EXPECT_EQ(g_vsCameraTestLog, (std::vector<std::string>{"signal Cam1", "staged Cam1", "signal Cam2", "unstaged Cam1",
                                                           "staged Cam2"}));
    // The receiver is a local that dies before the context, so its call must come off the signal
    // first; an equal call built from the same object and method finds it.
    Context().m_oCameraChanged.Remove(qCTCall1<qCCameraGameObject*>(&oReceiver, &qSReceiver::OnChanged));
    oB.Deactivate(Context());
}

// In the second frame nothing renews the request, so _Switch signals null, unstages Cam2 and
// applies its view to the snapshot. _Update then skips the write to the game's camera.
TEST_F(CameraContextFixture, TheLastStagingLeavingSignalsNullAndTheSnapshotKeepsTheView)
{
    std::vector<qCCameraGameObject*> vpSignalled;
    struct qSReceiver
    {
        std::vector<qCCameraGameObject*>* m_pv;
        void OnChanged(qCCameraGameObject* a_p) { m_pv->push_back(a_p); }
    } oReceiver{&vpSignalled};
    Context().m_oCameraChanged.Add(&oReceiver, &qSReceiver::OnChanged);
    qCCameraTestStaging oA(&m_roCam2, 0.0f, "A");
    oA.Activate(Context());
    m_oWorld.Frame(0.5f);
    qCCamera const oLast = m_oWorld.GameCamera();
    oA.Deactivate(Context());
    m_oWorld.Frame(0.5f);
    EXPECT_EQ(vpSignalled, (std::vector<qCCameraGameObject*>{&m_roCam2, nullptr}));
    EXPECT_FALSE(m_roCam2.IsStageActive());
    EXPECT_EQ(Context().GetRequestedCamera(), nullptr);
    CameraTestExpectNear(Context().GetSnapshotCamera().m_vPos, qCVec3(10.0f, 0.0f, 0.0f), "the camera's own view");
    EXPECT_EQ(Context().GetSnapshotCamera().m_fFovY, 30.0f);
    CameraTestExpectNear(m_oWorld.GameCamera().m_vPos, oLast.m_vPos, "the game's camera keeps its last view");
    Context().m_oCameraChanged.Remove(qCTCall1<qCCameraGameObject*>(&oReceiver, &qSReceiver::OnChanged));
}

// B's 3 seconds keep the blend running after one frame of 0.5, so Cam1 is still its source and
// also the current camera, while Cam2 is the requested one. Removing both therefore reaches all
// three pointers.
TEST_F(CameraContextFixture, ARemovedCameraIsForgottenAndTheModifiersRunLast)
{
    qCCameraContextTestModifier oModifier;
    Context().GrabRootModifier().AddModifier(oModifier);
    qCCameraTestStaging oA(&m_roCam1, 0.0f, "A"), oB(&m_roCam2, 3.0f, "B");
    oA.Activate(Context());
    m_oWorld.Frame(0.5f);
    ASSERT_EQ(oModifier.m_vSeen.size(), 1u);
    CameraTestExpectNear(oModifier.m_vSeen[0], qCVec3(0.0f, 0.0f, 10.0f), "after the camera applied");
    CameraTestExpectNear(m_oWorld.GameCamera().m_vPos, qCVec3(0.0f, 1.0f, 10.0f), "the modifier's change stays");
    oA.Deactivate(Context());
    oB.Activate(Context());
    m_oWorld.Frame(0.5f);
    ASSERT_EQ(Context().GetBlendSource(), &m_roCam1);
    Context().NofyCameraRemoved(m_roCam1);
    Context().NofyCameraRemoved(m_roCam2);
    EXPECT_EQ(Context().GetBlendSource(), nullptr);
    EXPECT_EQ(Context().GetRequestedCamera(), nullptr);
    EXPECT_EQ(Context().GetCurrentCamera(), nullptr);
    // Without a camera (the staging leaves), the modifiers still run.
    oB.Deactivate(Context());
    // Already holds the modifier's move from the previous frame. No camera overwrites the view
    // now, so the next move comes on top of it.
    qCVec3 const vBefore = m_oWorld.GameCamera().m_vPos;
    m_oWorld.Frame(0.5f);
    EXPECT_EQ(oModifier.m_vSeen.size(), 3u);
    CameraTestExpectNear(m_oWorld.GameCamera().m_vPos, vBefore + qCVec3(0.0f, 1.0f, 0.0f), "moved by the modifier alone");
    Context().GrabRootModifier().RemoveModifier(oModifier);
}

// Looks the step up by the context's own priority and id. GameStop has to remove it through
// PostGameStop, and the next GameStart has to register it again.
TEST_F(CameraContextFixture, TheStepRunsLastWhileTheGameRuns)
{
    qCScheduler& ro = m_oWorld.m_oScene.GrabScheduler();
    qIScheduleStep* const pStep = ro.FindSingleStepByPriorityAndId(-10000, 56892339);
    ASSERT_NE(pStep, nullptr);
    EXPECT_EQ(pStep->GetPriority(), -10000);
    m_oWorld.m_oScene.GameStop();
    EXPECT_EQ(ro.FindSingleStepByPriorityAndId(-10000, 56892339), nullptr);
    m_oWorld.m_oScene.GameStart();
    EXPECT_NE(ro.FindSingleStepByPriorityAndId(-10000, 56892339), nullptr);
    EXPECT_TRUE(Context().IsCutArmed()) << "armed again at every start";
}

// The free camera and the active staging are drawn independently, so each is checked alone. The
// staging needs no frame, since SetStagingActive picks the winner at once.
TEST_F(CameraContextFixture, DebugDrawShowsTheActiveStagingsBoxGrown)
{
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    Context().DebugDraw(oRenderer, oInfo);
    EXPECT_EQ(oRenderer.Log(), "") << "no staging, no free camera";
    m_oWorld.m_oGame.m_bFreeCam = true;
    Context().DebugDraw(oRenderer, oInfo);
    EXPECT_NE(oRenderer.Log(), "") << "the free camera shows the game's camera";
    m_oWorld.m_oGame.m_bFreeCam = false;
    oRenderer.Clear();
    qCCameraTestStaging oA(&m_roCam1, 0.0f, "A");
    oA.m_oBox = qCOBox3(qCMatrix4::Identity, qCBox3(qCVec3(-1.0f, 0.0f, -2.0f), qCVec3(1.0f, 3.0f, 2.0f)));
    oA.m_oBox.m_m4Transform.SetRow(3, qCVec3(5.0f, 0.0f, 0.0f));
    oA.Activate(Context());
    Context().DebugDraw(oRenderer, oInfo);
    ASSERT_EQ(oRenderer.m_vDrawn.size(), 1u);
    // The box grows by 0.1 on each side: the y range 0 to 3 becomes -0.1 to 3.1. The text from the
    // colour-like tail " c(" on is cut off, so only the box itself is compared.
    EXPECT_EQ(oRenderer.m_vDrawn[0].m_sLine.substr(0, oRenderer.m_vDrawn[0].m_sLine.find(" c(")),
              "OBox (-1.1|-0.1|-2.1) (1.1|3.1|2.1) at (5|0|0)");
    oA.Deactivate(Context());
}

// The staging's name is there once it is active, but the camera's needs a frame, because _Update
// makes the request.
TEST_F(CameraContextFixture, TheDebugObjectNamesTheRequestedCameraAndTheActiveStaging)
{
    qCCameraSceneContextDebugObject* const pDebug = Context().GetDebugObject();
    ASSERT_NE(pDebug, nullptr);
    EXPECT_EQ(pDebug->m_pContext, &Context());
    EXPECT_STREQ(pDebug->Ui_GetCamera().m_sz, "<no camera>");
    EXPECT_STREQ(pDebug->Ui_GetStaging().m_sz, "<no staging>");
    qCCameraTestStaging oA(&m_roCam1, 0.0f, "Stage A");
    oA.Activate(Context());
    m_oWorld.Frame(0.5f);
    EXPECT_STREQ(pDebug->Ui_GetCamera().m_sz, "Cam1");
    EXPECT_STREQ(pDebug->Ui_GetStaging().m_sz, "Stage A");
    oA.Deactivate(Context());
}

TEST(CameraSceneContext, ReflectionAndTheDebugObjectsLifetime)
{
    qCMetaClassLister& roLister = qCMetaClassLister::GrabInstance();
    qIMetaClass const* const pContext = roLister.TryFindMetaClass(56892339);
    ASSERT_NE(pContext, nullptr);
    EXPECT_STREQ(pContext->GetName().m_sz, "qCCameraSceneContext");
    EXPECT_TRUE(pContext->IsKindOf(*qCTRegisterClass<qIGameSceneContext>::ms_pMetaClass));
    qIMetaClass const* const pStaging = roLister.TryFindMetaClass(42242567);
    ASSERT_NE(pStaging, nullptr) << "the staging registers once, with its own behaviour";
    EXPECT_STREQ(pStaging->GetName().m_sz, "qCCameraStagingGO");
    qCMetaClass const* const pDebug = static_cast<qCMetaClass const*>(roLister.TryFindMetaClass(134830117));
    ASSERT_NE(pDebug, nullptr);
    struct
    {
        unsigned int m_uId;
        char const* m_szName;
        char const* m_szLabel;
    } const aProperties[] = {{239197781, "Ui_GetCamera", "Current camera"}, {134830118, "Ui_GetStaging", "Current staging"}};
    for (auto const& r : aProperties)
    {
        qIMetaItem const* const p = pDebug->FindMember(r.m_uId, false);
        ASSERT_NE(p, nullptr) << r.m_szName;
        EXPECT_STREQ(p->GetName().m_sz, r.m_szName);
        EXPECT_STREQ(p->GetLabel().m_sz, r.m_szLabel);
        EXPECT_FALSE(static_cast<qIMetaProperty const*>(p)->HasSetter()) << r.m_szName;
    }
    // The debug object lives while the context is in a scene.
    qCGameScene oScene;
    qCCameraSceneContext* const p = qCTRegisterClass<qCCameraSceneContext>::ms_pMetaClass->CreateObjectPtrT<qCCameraSceneContext>();
    EXPECT_EQ(p->GetDebugObject(), nullptr);
    // Joining a scene creates the debug object and leaving destroys it, even though no game is
    // started here.
    oScene.AddSceneContext(*p);
    EXPECT_NE(p->GetDebugObject(), nullptr);
    EXPECT_EQ(qCCameraSceneContext::FindInScene(&oScene), p);
    oScene.RemoveSceneContext(*p);
    EXPECT_EQ(p->GetDebugObject(), nullptr);
    EXPECT_EQ(qCCameraSceneContext::FindInScene(&oScene), nullptr);
    // Removal from the scene does not destroy the context, so the test does it.
    qCTRegisterClass<qCCameraSceneContext>::ms_pMetaClass->DestroyObject(p);
}

// Activation alone links the staging, without a camera or a scene, and the destructor's loop has
// to unlink it. The staging outlives the context here, so a link left behind would point into a
// destroyed list.
TEST(CameraSceneContext, TheDestructorLeavesNoStagingLinkedToIt)
{
    qCCameraTestStaging oA(nullptr, 0.0f, "A");
    qCCameraSceneContext* const p = qCTRegisterClass<qCCameraSceneContext>::ms_pMetaClass->CreateObjectPtrT<qCCameraSceneContext>();
    oA.Activate(*p);
    ASSERT_EQ(p->GetActiveStagings().GetLength(), 1u);
    qCTRegisterClass<qCCameraSceneContext>::ms_pMetaClass->DestroyObject(p);
    EXPECT_FALSE(static_cast<tCameraContextTestNode&>(oA).IsLinked());
}

// At 0.25 the x position is 4 * 0.25 = 1, the target's z is -4 * 0.75 - 8 * 0.25 = -5, and the
// distance is 4 * 0.75 + 8 * 0.25 = 5.
TEST(CameraSceneContext, TheInPlaceInterpolationLeavesTheFogAndRecomputesTheDistance)
{
    qCCamera oFrom, oTo, oOut;
    oFrom.SetPos(qCVec3(0.0f, 0.0f, 0.0f));
    oFrom.SetLookAt(qCVec3(0.0f, 0.0f, -4.0f), true);
    oTo.SetPos(qCVec3(4.0f, 0.0f, 0.0f));
    oTo.SetLookAt(qCVec3(4.0f, 0.0f, -8.0f), true);
    oTo.SetRequiredUp(qCVec3(1.0f, 0.0f, 0.0f));
    // The interpolation writes no fog, so values set on the output beforehand must survive.
    oOut.m_oFog.m_bEnabled = true;
    oOut.m_oFog.m_fNear = 3.0f;
    qCCameraSceneContext::LerpCameraInPlace(oFrom, oTo, 0.25f, oOut);
    CameraTestExpectNear(oOut.m_vPos, qCVec3(1.0f, 0.0f, 0.0f), "position");
    CameraTestExpectNear(oOut.m_vTarget, qCVec3(1.0f, 0.0f, -5.0f), "look-at");
    CameraTestExpectNear(oOut.m_vRequiredUp, qCVec3(0.25f, 0.75f, 0.0f), "up");
    EXPECT_NEAR(oOut.m_fDistanceToTarget, 5.0f, 1e-5f) << "the two distances lerped";
    EXPECT_TRUE(oOut.m_oFog.m_bEnabled);
    EXPECT_EQ(oOut.m_oFog.m_fNear, 3.0f);
}
