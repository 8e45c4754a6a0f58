// The camera object on a game scene with its game and camera context: follow
// offsets, the lazy look-at, the step, direct and modifier modes, targets
// that resolve or not, checks, the debug drawing, stored forms and old data.
#include "Common/Game/qCameraGameObject.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Common/Engine/qGameReport.h"
#include "Common/Game/qCameraGo_testutil.h"
#include "Common/Math/qImRenderer_testutil.h"

namespace
{
struct CameraGoFixture : ::testing::Test
{
    CameraGoFixture()
        : m_roTarget(m_oWorld.Add<qCCameraTestTarget>("Target")),
          m_roCamera(m_oWorld.AddCamera("Cam", qCVec3(0.0f, 0.0f, 10.0f), qCVec3::Null))
    {
        m_roCamera.m_bActiveOnStart = true;
    }
    bool InStep() { return m_oWorld.m_oScene.GrabScheduler().FindSingleStepByPriorityAndId(60, 5710) != nullptr; }

    qCCameraTestWorld m_oWorld;
    qCCameraTestTarget& m_roTarget;
    qCCameraTestCamera& m_roCamera;
};
} // namespace

TEST_F(CameraGoFixture, FollowOffsetsNeverStandStraightAboveTheTarget)
{
    m_roCamera.m_oTargetGo.SetTargetName("scene:Target"_qs);
    m_roCamera.m_bFollowTarget = true;
    m_oWorld.Start();
    m_roTarget.m_vPos = qCVec3(3.0f, 1.0f, -2.0f);
    struct
    {
        qCVec3 m_vOffset, m_vExpected;
    } const aCases[] = {{qCVec3(0.0f, 5.0f, 0.0f), qCVec3(1.0f, 0.0f, 0.0f)},
                        {qCVec3(0.0f, 0.0f, 0.0f), qCVec3(1.0f, 0.0f, 0.0f)},
                        {qCVec3(0.0f, 5.0f, 0.5f), qCVec3(0.0f, 5.0f, 0.5f)},
                        {qCVec3(-2.0f, 3.0f, 0.0f), qCVec3(-2.0f, 3.0f, 0.0f)}};
    for (auto const& r : aCases)
    {
        m_roCamera.m_v3FollowOffset = r.m_vOffset;
        m_oWorld.Frame(0.1f);
        CameraTestExpectNear(m_oWorld.GameCamera().m_vPos, m_roTarget.m_vPos + r.m_vExpected, "the view");
        CameraTestExpectNear(m_roCamera.GetPos(), m_roTarget.m_vPos + r.m_vExpected, "the object follows");
        CameraTestExpectNear(m_oWorld.GameCamera().m_vTarget, m_roTarget.m_vPos, "looking at the target");
    }
}

TEST_F(CameraGoFixture, TheLazyLookAtHoldsInsideTheDeadZoneAndEasesOutside)
{
    m_roCamera.m_oTargetGo.SetTargetName("scene:Target"_qs);
    m_roCamera.m_fLookAtSpeed = 1.0f;
    m_oWorld.Start();
    m_oWorld.Frame(0.5f);       // the target at the origin, the screen's centre
    CameraTestExpectNear(m_roCamera.GetLookAt(), qCVec3::Null, "centred");
    // At 10 units with a 70-degree lens (no desktop: aspect 1) the screen's
    // half height is 10 tan(35 degrees).
    float const fHalf = 10.0f * std::tan(35.0f * 0.0174532924f);
    m_roTarget.m_vPos = qCVec3(0.19f * fHalf, -0.19f * fHalf, 0.0f);
    m_oWorld.Frame(0.5f);
    CameraTestExpectNear(m_roCamera.GetLookAt(), qCVec3::Null, "inside the zone: held");
    m_roTarget.m_vPos = qCVec3(0.7f * fHalf, 0.3f * fHalf, 0.0f);
    m_roCamera.m_fRoll = 0.5f;  // the projection uses the previous, unrolled pose
    m_oWorld.Frame(0.5f);
    // d = (0.5, 0.1), w = 0.5: m = 0.25 of the way to the target.
    qCVec3 const vExpected = m_roTarget.m_vPos * 0.25f;
    CameraTestExpectNear(m_roCamera.GetLookAt(), vExpected, "eased", 1e-3f);
    CameraTestExpectNear(m_oWorld.GameCamera().m_vTarget, vExpected, "the view's look-at", 1e-3f);
    // The roll turns about the line to the target, not to the smoothed point.
    CameraTestExpectNear(m_oWorld.GameCamera().m_vRequiredUp,
                         qCCamera::ComputeRollUp(0.5f, m_roCamera.GetPos(), m_roTarget.m_vPos), "roll toward t");
    qCVec3 const vTowardLookAt = qCCamera::ComputeRollUp(0.5f, m_roCamera.GetPos(), vExpected);
    EXPECT_GT((vTowardLookAt - m_oWorld.GameCamera().m_vRequiredUp).GetNorm(), 1e-3f) << "the cases must differ";
    // A paused frame leaves the look-at where it was (w = 0).
    qCVec3 const vBefore = m_roCamera.GetLookAt();
    m_roTarget.m_vPos = qCVec3(fHalf, fHalf, 0.0f);
    m_oWorld.Frame(0.0f);
    CameraTestExpectNear(m_roCamera.GetLookAt(), vBefore, "paused");
}

TEST_F(CameraGoFixture, ATargetOnTheCameraPlaneNeverPoisonsTheLookAt)
{
    m_roCamera.m_oTargetGo.SetTargetName("scene:Target"_qs);
    m_roCamera.m_fLookAtSpeed = 1.0f;
    m_oWorld.Start();
    m_oWorld.Frame(0.5f);
    struct
    {
        char const* m_szCase;
        qCVec3 m_vTarget;
    } const aCases[] = {{"beside the camera", qCVec3(5.0f, 0.0f, 10.0f)}, {"on the camera", qCVec3(0.0f, 0.0f, 10.0f)}};
    for (auto const& r : aCases)
    {
        qCVec3 const vBefore = m_roCamera.GetLookAt();
        m_roTarget.m_vPos = r.m_vTarget;
        m_oWorld.Frame(0.5f);
        qCVec3 const v = m_roCamera.GetLookAt();
        ASSERT_TRUE(std::isfinite(v.m_fX) && std::isfinite(v.m_fY) && std::isfinite(v.m_fZ)) << r.m_szCase;
        // Counted as outside the zone: half the way at w = 0.5.
        CameraTestExpectNear(v, vBefore * 0.5f + r.m_vTarget * 0.5f, r.m_szCase);
        m_roTarget.m_vPos = qCVec3::Null;
        m_oWorld.Frame(0.5f);
        qCVec3 const vAfter = m_roCamera.GetLookAt();
        EXPECT_TRUE(std::isfinite(vAfter.m_fX) && std::isfinite(vAfter.m_fY) && std::isfinite(vAfter.m_fZ)) << r.m_szCase;
    }
}

TEST_F(CameraGoFixture, TheStepWritesTheGameCameraOnlyWhenTimeRuns)
{
    EXPECT_FALSE(InStep());
    m_oWorld.Start();
    EXPECT_TRUE(InStep()) << "priority 60, id 5710";
    EXPECT_TRUE(m_roCamera.IsActivated());
    m_oWorld.Frame(0.25f);
    CameraTestExpectNear(m_oWorld.GameCamera().m_vPos, qCVec3(0.0f, 0.0f, 10.0f), "written");
    EXPECT_TRUE(m_roCamera.Sc_GetCameraIsActive());
    m_roCamera.m_v3Pos = qCVec3(0.0f, 0.0f, 20.0f);
    m_oWorld.Frame(0.0f);
    CameraTestExpectNear(m_oWorld.GameCamera().m_vPos, qCVec3(0.0f, 0.0f, 10.0f), "a paused frame leaves it");
    EXPECT_TRUE(m_roCamera.Sc_GetCameraIsActive()) << "applied in this update all the same";
    // A camera nobody applies is not active.
    m_roCamera._Deactivate();
    EXPECT_FALSE(InStep());
    m_oWorld.Frame(0.25f);
    EXPECT_FALSE(m_roCamera.Sc_GetCameraIsActive());
    m_roCamera._Activate();
    m_oWorld.m_oScene.GameStop();
    EXPECT_FALSE(InStep());
    EXPECT_FALSE(m_roCamera.IsActivated());
}

TEST_F(CameraGoFixture, ModifierModeFeedsThePositionModifierUnderTheRoot)
{
    m_roCamera.m_bApplyToGameCamera = false;
    m_roCamera.m_fFovHeight = 40.0f;
    m_roCamera.m_v3TargetPos = qCVec3(1.0f, 2.0f, 3.0f);
    m_oWorld.Start();
    ASSERT_EQ(m_roCamera.GetCameraContext(), m_oWorld.m_pContext);
    EXPECT_TRUE(m_oWorld.m_pContext->GrabRootModifier().HasModifier(m_roCamera.GrabPositionModifier()));
    m_oWorld.Frame(0.25f);
    qCPositionCameraModifier const& ro = m_roCamera.GrabPositionModifier();
    CameraTestExpectNear(ro.m_vPos, qCVec3(0.0f, 0.0f, 10.0f), "modifier position");
    CameraTestExpectNear(ro.m_vTarget, qCVec3(1.0f, 2.0f, 3.0f), "modifier look-at");
    EXPECT_EQ(ro.m_fFovY, 40.0f);
    EXPECT_EQ(ro.m_fWeight, 1.0f);
    CameraTestExpectNear(m_oWorld.GameCamera().m_vPos, qCVec3(0.0f, 0.0f, 10.0f), "the context's tree wrote it");
    m_oWorld.m_oScene.GameStop();
    EXPECT_FALSE(m_oWorld.m_pContext->GrabRootModifier().HasModifier(m_roCamera.GrabPositionModifier()));
}

TEST_F(CameraGoFixture, TargetsAndOffsets)
{
    m_roCamera.m_v3TargetPos = qCVec3(-4.0f, 0.0f, 0.0f);
    m_roCamera.m_v3TargetOffset = qCVec3(1.0f, 0.0f, 0.0f);
    m_roTarget.m_vPos = qCVec3(2.0f, 0.0f, 0.0f);
    m_roTarget.m_qRot.SetFromEuler(qCVec3(0.0f, 1.5707964f, 0.0f));
    m_oWorld.Start();
    qCVec3 const vTurned = m_roTarget.m_qRot.TransformVector(qCVec3(1.0f, 0.0f, 0.0f));
    ASSERT_GT((vTurned - qCVec3(1.0f, 0.0f, 0.0f)).GetNorm(), 1.0f) << "a quarter turn";
    struct
    {
        char const* m_szTarget;
        qECameraGoOffsetMode::EType m_eMode;
        qCVec3 m_vLookAt;
        bool m_bPostOffset;
    } const aCases[] = {
        {"scene:Target", qECameraGoOffsetMode::World, qCVec3(3.0f, 0.0f, 0.0f), false},
        {"scene:Target", qECameraGoOffsetMode::TargetLocal, qCVec3(2.0f, 0.0f, 0.0f) + vTurned, false},
        {"scene:Target", qECameraGoOffsetMode::CameraLocal, qCVec3(2.0f, 0.0f, 0.0f), true},
        {"scene:Nobody", qECameraGoOffsetMode::World, qCVec3(-4.0f, 0.0f, 0.0f), false},
        {"scene:Nobody", qECameraGoOffsetMode::TargetLocal, qCVec3(-4.0f, 0.0f, 0.0f), false},
        {"", qECameraGoOffsetMode::World, qCVec3(-4.0f, 0.0f, 0.0f), false},
    };
    for (auto const& r : aCases)
    {
        m_roCamera.m_oTargetGo.SetTargetName(qCTStr<char>(r.m_szTarget));
        m_roCamera.m_oTargetGo._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
        m_roCamera.m_eOffsetMode = r.m_eMode;
        m_oWorld.Frame(0.25f);
        CameraTestExpectNear(m_oWorld.GameCamera().m_vTarget, r.m_vLookAt, r.m_szTarget);
        qCVec3 const vPost = m_roCamera.ComputePostOffset(qCVec3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(vPost.GetNorm() > 0.5f, r.m_bPostOffset) << r.m_szTarget << " " << r.m_eMode;
    }
}

// The target's level goes while the camera stays: the scene's post-register
// pass unresolves the reference, and the camera must not read the object.
TEST_F(CameraGoFixture, ATargetThatLeftAloneIsNotRead)
{
    m_roCamera.m_oTargetGo.SetTargetName("scene:Target"_qs);
    m_roCamera.m_v3TargetPos = qCVec3(0.0f, -3.0f, 0.0f);
    m_roTarget.m_vPos = qCVec3(4.0f, 0.0f, 0.0f);
    m_oWorld.Start();
    m_oWorld.Frame(0.25f);
    ASSERT_EQ(m_roCamera.GetTargetGo(), &m_roTarget);
    CameraTestExpectNear(m_oWorld.GameCamera().m_vTarget, qCVec3(4.0f, 0.0f, 0.0f), "on the target");
    m_oWorld.m_oScene.RemoveGameObject(m_roTarget);
    m_roTarget.m_vPos = qCVec3(100.0f, 100.0f, 100.0f);     // what a gone object would hold
    m_roCamera.OnPostGameRegister();
    m_oWorld.Frame(0.25f);
    EXPECT_EQ(m_roCamera.GetTargetGo(), nullptr);
    CameraTestExpectNear(m_oWorld.GameCamera().m_vTarget, qCVec3(0.0f, -3.0f, 0.0f), "back on the stored point");
    m_oWorld.m_oLevel.RemoveGameObject(m_roTarget);
    qCTRegisterClass<qCCameraTestTarget>::ms_pMetaClass->DestroyObject(&m_roTarget);
}

TEST_F(CameraGoFixture, GameChecksNameTheUnresolvedReferences)
{
    m_roCamera.m_oTargetGo.SetTargetName("scene:Nobody"_qs);
    m_roCamera.m_aoLightOnPtr[2].SetTargetName("scene:NoLight"_qs);
    m_roCamera.m_aoLightOffPtr[3].SetTargetName("scene:NoLight"_qs);
    m_oWorld.Start();
    qCGameReport oReport;
    m_roCamera.GameCheck(qSGameCheck::PreStart, oReport);
    std::vector<std::string> vs;
    for (unsigned int u = 0; u < oReport.GetEntryCount(); ++u)
        vs.push_back(oReport.GetEntry(u).m_sMessage.m_sz);
    ASSERT_EQ(vs.size(), 3u);
    EXPECT_EQ(vs[0], "Camera 'Cam' can't resolve target ''scene:Nobody'");
    EXPECT_EQ(oReport.GetEntry(0).m_eLevel, qSGameReportLevel::Error);
    EXPECT_NE(vs[1].find("Unknown light on ptr3"), std::string::npos) << vs[1];
    EXPECT_NE(vs[2].find("Unknown light off ptr4"), std::string::npos) << vs[2];
    qCGameReport oOther;
    m_roCamera.GameCheck(qSGameCheck::PostStart, oOther);
    EXPECT_EQ(oOther.GetEntryCount(), 0u) << "only the pre-start check";
    m_roCamera.m_oTargetGo.SetTargetName("scene:Target"_qs);
    m_roCamera.m_aoLightOnPtr[2].ClearTargetName();
    m_roCamera.m_aoLightOffPtr[3].ClearTargetName();
    qCGameReport oClean;
    m_roCamera.GameCheck(qSGameCheck::PreStart, oClean);
    EXPECT_EQ(oClean.GetEntryCount(), 0u);
}

TEST_F(CameraGoFixture, UnregisteringTellsTheContextToForgetTheCamera)
{
    m_oWorld.Start();
    m_oWorld.m_pContext->SetActiveCamera(m_roCamera);
    ASSERT_EQ(m_oWorld.m_pContext->GetRequestedCamera(), &m_roCamera);
    m_oWorld.m_oScene.GameStop();
    m_oWorld.m_oScene.RemoveLevel(m_oWorld.m_oLevel);
    m_oWorld.m_bIn = false;
    EXPECT_EQ(m_oWorld.m_pContext->GetRequestedCamera(), nullptr);
    EXPECT_EQ(m_roCamera.GetCameraContext(), nullptr);
}

TEST_F(CameraGoFixture, DebugDrawDepthFollowsUse)
{
    m_roCamera.m_v3TargetPos = qCVec3(0.0f, 0.0f, 0.0f);
    qCRecordingImRenderer oRenderer;
    qCDebugDrawInfo oInfo;
    oInfo.m_cColor = qCColor(1.0f, 0.5f, 0.0f, 1.0f);
    auto const Frustum = [&]()
    {
        oRenderer.Clear();
        m_roCamera.DebugDraw(oRenderer, oInfo);
        return oRenderer.Log();
    };
    std::string const sShallow = Frustum();
    oInfo.m_bEmphasis = true;
    std::string const sDeep = Frustum();
    EXPECT_NE(sShallow, sDeep) << "a marked camera is drawn deep";
    EXPECT_NE(sDeep.find("c(1 0.5 0 1)"), std::string::npos) << sDeep;
    m_oWorld.Start();
    m_oWorld.Frame(0.1f);
    oInfo.m_bEmphasis = false;
    EXPECT_EQ(Frustum(), sDeep) << "applied within 0.2 s";
    m_roCamera._Deactivate();
    m_oWorld.Frame(0.1f);
    m_oWorld.Frame(0.15f);
    std::string const sIdle = Frustum();
    EXPECT_NE(sIdle.find("c(0 0 1 1)"), std::string::npos) << "idle cameras in blue: " << sIdle;
    m_roCamera.SetVisible(false);
    EXPECT_EQ(Frustum(), "");
}
