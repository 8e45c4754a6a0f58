// The camera animation and camera root blocs in a scene, with and without a
// camera context: where the viewpoint goes (context root, game camera,
// camera object), the modifier root rule, root fades, roll, the reference
// frame, the path's choice and evaluation, durations and the zero speed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Common/CinematicGame/qCineBlocCamera_testutil.h"
#include "Common/Cinematic/qCinematic_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

qIMPLEMENT_CLASS(qCCamBlocTestShip);

namespace
{
constexpr float c_fTol = 1e-4f;

void ExpectVec(qCVec3 const& a_v, qCVec3 const& a_vExpected, char const* a_szWhat, float a_fTol = c_fTol)
{
    EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, a_fTol) << a_szWhat;
    EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, a_fTol) << a_szWhat;
    EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, a_fTol) << a_szWhat;
}

qCAnimKeyTr Key(qCVec3 const& a_v, qCQuaternion const& a_q = qCQuaternion::Identity)
{
    return qCAnimKeyTr{a_q, a_v};
}

// An empty animation in the dynamic archive, for the test to fill.
qCTResourcePtr<qCAnimation> NewAnimation()
{
    qCResourceRef const oRef(g_DynamicArchiveId, qCTStr<char>(), qCTRegisterClass<qCAnimation>::MetaClass(), false);
    return qCAnimation::Request(oRef, qCRscRequest::Default);
}

// A quarter turn about Y: forward (row 2) +Z becomes +X... as the quaternion says.
qCQuaternion const c_qQuarterY{0.0f, 0.70710678f, 0.0f, 0.70710678f};

// A camera animation bloc from (0, 0, 0) to (4, 0, 0) over 4 s, looking down its +Z.
qCCineBlocCamAnim& AddStraightAnim(qCCamBlocWorld& a_ro, char const* a_szName, float a_fStart)
{
    qCCineBlocCamAnim& r = a_ro.AddBloc<qCCineBlocCamAnim>(a_szName, a_fStart);
    r.m_oTrack.AddEndKey(0.0f, Key(qCVec3(0.0f, 0.0f, 0.0f)), false);
    r.m_oTrack.AddEndKey(4.0f, Key(qCVec3(4.0f, 0.0f, 0.0f)), false);
    return r;
}

// A camera object the context applies to the game camera every frame: the
// view a cinematic camera gives back.
qCCameraGameObject& AddBaseCamera(qCCamBlocWorld& a_ro)
{
    qCCameraGameObject& r = a_ro.AddGo<qCCameraGameObject>("Base");
    r.m_v3Pos = qCVec3(0.0f, 10.0f, 20.0f);
    r.m_v3TargetPos = qCVec3(0.0f, 10.0f, 0.0f);
    r.m_oNearFar = qCFloatInterval(0.25f, 800.0f);
    return r;
}
} // namespace

// Without a camera object the bloc hangs its two modifiers on the context's
// root (weight = intensity) and the camera follows; exiting gives the base
// view back at the next update. Without a context it writes the game camera
// itself, clip planes included, and leaves it there.
TEST(CameraAnimBloc, ContextRootOrGameCamera)
{
    struct Case
    {
        char const* szName;
        bool bContext;
        float fIntensity;
    };
    Case const aCases[] = {{"context, full", true, 1.0f}, {"context, half", true, 0.5f}, {"no context", false, 0.5f}};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        qCCamBlocWorld oWorld(c.bContext);
        qCCameraGameObject& roBase = AddBaseCamera(oWorld);
        qCCineBlocCamAnim& roAnim = AddStraightAnim(oWorld, "Anim", 1.0f);
        roAnim.m_fIntensity = c.fIntensity;
        roAnim.m_fNear = 0.5f;
        roAnim.m_fFar = 900.0f;
        roAnim.m_fFov = 50.0f;
        roAnim.m_fLookAtDistance = 2.0f;
        if (c.bContext)
            oWorld.m_pContext->SetActiveCamera(roBase);
        oWorld.Start();
        ExpectVec(oWorld.Camera().m_vPos, c.bContext ? roBase.m_v3Pos : qCCamera().m_vPos, "before the bloc");
        oWorld.Frame(1.0f);                     // enters at 0: eye at the path's start
        oWorld.Frame(2.0f);                     // bloc time 2
        ASSERT_TRUE(roAnim.m_bActive);
        EXPECT_EQ(roAnim.GetDuration(), 4.0f);
        qCVec3 const vEye(2.0f, 0.0f, 0.0f);
        qCVec3 const vTarget(2.0f, 0.0f, 2.0f);
        if (c.bContext)
        {
            EXPECT_EQ(roAnim.m_pModifierRoot, &oWorld.Root());
            ASSERT_EQ(oWorld.Root().m_vChildren.GetLength(), 2u);
            EXPECT_EQ(oWorld.Root().m_vChildren[0], &roAnim.m_oPosModifier);
            EXPECT_EQ(oWorld.Root().m_vChildren[1], &roAnim.m_oNearFarModifier);
            EXPECT_EQ(roAnim.m_oPosModifier.m_fWeight, c.fIntensity);
            float const w = c.fIntensity;
            ExpectVec(oWorld.Camera().m_vPos, roBase.m_v3Pos * (1.0f - w) + vEye * w, "eye");
            ExpectVec(oWorld.Camera().m_vTarget, roBase.m_v3TargetPos * (1.0f - w) + vTarget * w, "target");
            EXPECT_NEAR(oWorld.Camera().m_fFovY, 70.0f * (1.0f - w) + 50.0f * w, c_fTol);
        }
        else
        {
            EXPECT_EQ(roAnim.m_pModifierRoot, nullptr);
            ExpectVec(oWorld.Camera().m_vPos, vEye, "eye, full weight");
            ExpectVec(oWorld.Camera().m_vTarget, vTarget, "target");
            ExpectVec(oWorld.Camera().m_vRequiredUp, qCVec3::UnitY, "up");
            EXPECT_EQ(oWorld.Camera().m_fFovY, 50.0f);
            EXPECT_EQ(oWorld.Camera().m_fNear, 0.5f);
            EXPECT_EQ(oWorld.Camera().m_fFar, 900.0f);
        }
        oWorld.Frame(3.0f);                     // past the end: exited
        EXPECT_FALSE(roAnim.m_bActive);
        if (c.bContext)
        {
            EXPECT_EQ(oWorld.Root().m_vChildren.GetLength(), 0u);
            ExpectVec(oWorld.Camera().m_vPos, roBase.m_v3Pos, "the base view back");
            EXPECT_EQ(oWorld.Camera().m_fNear, 0.25f);
        }
        else
            ExpectVec(oWorld.Camera().m_vPos, qCVec3(4.0f, 0.0f, 0.0f), "left where the last update put it");
    }
}

// A named camera object gets position, look-at, field of view and roll;
// no modifier is hung and the game camera is not written. A name that does
// not resolve does nothing at all.
TEST(CameraAnimBloc, CameraObjectTakesTheViewpoint)
{
    for (bool bContext : {true, false})
        for (bool bResolves : {true, false})
        {
            SCOPED_TRACE(testing::Message() << (bContext ? "context" : "no context") << (bResolves ? "" : ", missing object"));
            qCCamBlocWorld oWorld(bContext);
            qCCameraGameObject& roCam = oWorld.AddGo<qCCameraGameObject>("Cam");
            roCam.m_oNearFar = qCFloatInterval(0.25f, 800.0f);
            qCCineBlocCamAnim& roAnim = AddStraightAnim(oWorld, "Anim", 0.0f);
            roAnim.m_pCamera.SetTargetName(bResolves ? "level:Cam"_qs : "level:Nobody"_qs);
            roAnim.m_fFov = 45.0f;
            roAnim.m_fRoll = 0.25f;
            roAnim.m_fNear = 3.0f;
            oWorld.Start();
            qCCamera const oBefore = oWorld.Camera();
            oWorld.Frame(1.0f);
            EXPECT_EQ(roAnim.m_pCamera.Get(), bResolves ? &roCam : nullptr);
            if (bContext)
            {
                EXPECT_EQ(oWorld.Root().m_vChildren.GetLength(), 0u);
            }
            ExpectVec(oWorld.Camera().m_vPos, oBefore.m_vPos, "game camera untouched");
            EXPECT_EQ(oWorld.Camera().m_fNear, oBefore.m_fNear);
            if (bResolves)
            {
                ExpectVec(roCam.GetPos(), qCVec3(1.0f, 0.0f, 0.0f), "object position");
                ExpectVec(roCam.m_v3TargetPos, qCVec3(1.0f, 0.0f, 1.0f), "object look-at");
                EXPECT_EQ(roCam.m_fFovHeight, 45.0f);
                EXPECT_EQ(roCam.m_fRoll, 0.25f);
                EXPECT_EQ(roCam.m_oNearFar, qCFloatInterval(0.25f, 800.0f)) << "clip planes are not passed";
            }
            else
                ExpectVec(roCam.GetPos(), qCVec3::Null, "nothing written");
        }
}

// The first camera root bloc in list order captures every camera bloc of the
// cinematic, even one later on the timeline and disabled: below an inactive
// root the modifiers change nothing.
TEST(CameraAnimBloc, ARootBlocAnywhereCapturesTheCameraBlocs)
{
    qCCamBlocWorld oWorld(true);
    qCCineBlocCamAnim& roAnim = AddStraightAnim(oWorld, "Anim", 0.0f);
    qCCamAnimPointsCineBloc& roPoints = oWorld.AddBloc<qCCamAnimPointsCineBloc>("Points", 0.0f);
    roPoints.m_fDuration = 4.0f;
    qCCamRootCineBloc& roFirst = oWorld.AddBloc<qCCamRootCineBloc>("Root late", 50.0f);
    roFirst.m_bEnabled = false;
    qCCamRootCineBloc& roSecond = oWorld.AddBloc<qCCamRootCineBloc>("Root two", 0.0f);
    roSecond.m_bEnabled = false;
    qCCineBlocCamNoise& roNoise = oWorld.AddBloc<qCCineBlocCamNoise>("Noise", 0.0f);
    oWorld.Camera().SetPos(qCVec3(9.0f, 9.0f, 9.0f));
    oWorld.Start();
    EXPECT_EQ(roAnim.m_pModifierRoot, &roFirst.m_oModifier);
    EXPECT_EQ(roPoints.m_pModifierRoot, &roFirst.m_oModifier);
    EXPECT_EQ(roFirst.m_pParentModifier, &oWorld.Root());
    oWorld.Frame(1.0f);
    EXPECT_TRUE(roFirst.m_oModifier.HasModifier(roAnim.m_oPosModifier));
    EXPECT_TRUE(roFirst.m_oModifier.HasModifier(roPoints.m_oPosModifier));
    // Only the noise, which always joins the context, is in the scene's tree.
    ASSERT_EQ(oWorld.Root().m_vChildren.GetLength(), 1u);
    EXPECT_EQ(oWorld.Root().m_vChildren[0], &roNoise.m_oCamModifier);
    ExpectVec(oWorld.Camera().m_vPos, qCVec3(9.0f, 9.0f, 9.0f), "no effect below an inactive root");
}

// Mode "None" switches the cinematic camera on at entering and off at the
// first update after exiting; "Linear" over 1 s reaches full weight after
// 1 s of frame time and fades out over the next second.
TEST(CameraRootBloc, TransitionModes)
{
    struct Case
    {
        char const* szName;
        int32_t iMode;
        float fTime;
        float afWeights[4];             // after frames of 0.5 s: 2 in, 2 after the exit
    };
    Case const aCases[] = {
        {"None", qECameraTransitionMode::None, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"Linear", qECameraTransitionMode::Linear, 1.0f, {0.5f, 1.0f, 0.5f, 0.0f}},
        {"EaseInOut", qECameraTransitionMode::EaseInOut, 1.0f, {0.5f, 1.0f, 0.5f, 0.0f}},
        {"Linear, zero time", qECameraTransitionMode::Linear, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}},
        {"unknown mode", 9, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        qCCamBlocWorld oWorld(true);
        qCCamRootCineBloc& roRoot = oWorld.AddBloc<qCCamRootCineBloc>("Root", 0.0f);
        roRoot.m_fDuration = 1.0f;
        roRoot.m_iTransition = c.iMode;
        roRoot.m_fTransitionTime = c.fTime;
        qCCineBlocCamAnim& roAnim = oWorld.AddBloc<qCCineBlocCamAnim>("Anim", 0.0f);
        roAnim.m_oTrack.AddEndKey(0.0f, Key(qCVec3(10.0f, 0.0f, 0.0f)), false);
        roAnim.m_oTrack.AddEndKey(1.0f, Key(qCVec3(10.0f, 0.0f, 0.0f)), false);
        oWorld.Camera().SetPos(qCVec3(0.0f, 0.0f, 0.0f));
        oWorld.Start();
        ASSERT_TRUE(oWorld.Root().HasModifier(roRoot.m_oModifier));
        for (unsigned int u = 0; u < 4; ++u)
        {
            oWorld.Camera().SetPos(qCVec3(0.0f, 0.0f, 0.0f));   // the base view of each frame
            oWorld.Frame(0.5f);
            float const w = c.afWeights[u];
            bool const bIn = u < 2 || w > 0.0f;
            bool const bGone = c.fTime <= 0.0f || c.iMode == qECameraTransitionMode::None || c.iMode > 4 ? u >= 2 : u >= 3;
            SCOPED_TRACE(u);
            EXPECT_EQ(oWorld.Root().HasModifier(roRoot.m_oModifier), !bGone);
            if (bIn && !bGone)
            {
                EXPECT_NEAR(roRoot.m_oModifier.m_fWeight, w, c_fTol);
                EXPECT_NEAR(oWorld.Camera().m_vPos.m_fX, u < 2 ? 10.0f * w : 0.0f, c_fTol)
                    << "the anim's own modifiers leave with it";
            }
        }
        EXPECT_EQ(roAnim.m_pModifierRoot, &roRoot.m_oModifier);
    }
}

// A root entered again while it still fades out turns back in place: one
// entry in the parent, the clock going on from where it stood.
TEST(CameraRootBloc, ReenteredWhileFadingOut)
{
    qCCamBlocWorld oWorld(true);
    oWorld.m_oCinematic.m_fDuration = 1.5f;
    qCCamRootCineBloc& roRoot = oWorld.AddBloc<qCCamRootCineBloc>("Root", 0.0f);
    roRoot.m_fDuration = 1.0f;
    roRoot.m_iTransition = qECameraTransitionMode::Linear;
    roRoot.m_fTransitionTime = 2.0f;
    oWorld.Start();
    oWorld.m_oCinematic.m_oPlayer.m_bIsLooping = true;
    oWorld.Frame(1.0f);
    EXPECT_NEAR(roRoot.m_oModifier.m_fWeight, 0.5f, c_fTol);
    oWorld.Frame(0.25f);                        // exited at 1.25: fading out
    EXPECT_FALSE(roRoot.m_bActive);
    EXPECT_NEAR(roRoot.m_oModifier.m_fWeight, 0.375f, c_fTol);
    oWorld.Frame(0.3f);                         // looped: entered again while at 0.75 s of 2
    EXPECT_TRUE(roRoot.m_bActive);
    unsigned int uEntries = 0;
    for (unsigned int u = 0; u < oWorld.Root().m_vChildren.GetLength(); ++u)
        uEntries += oWorld.Root().m_vChildren[u] == &roRoot.m_oModifier;
    EXPECT_EQ(uEntries, 1u);
    EXPECT_NEAR(roRoot.m_oModifier.m_fWeight, 0.525f, c_fTol) << "the clock went on from 0.75 s, once";
    // Unloading takes it out of the scene's tree.
    oWorld.m_oCinematic.m_oPlayer.Stop();
    oWorld.m_oCinematic.UnloadBlocsData();
    EXPECT_FALSE(oWorld.Root().HasModifier(roRoot.m_oModifier));
}

// Roll 0 keeps the path's own up; any other roll uses the roll-up vector of
// eye and target.
TEST(CameraAnimBloc, RollZeroKeepsThePathUp)
{
    float const fHalf = 0.38268343f;            // sin(22.5 degrees): a 45-degree turn about Z
    qCQuaternion const qTilt(0.0f, 0.0f, fHalf, 0.92387953f);
    for (float fRoll : {0.0f, 0.5f})
    {
        SCOPED_TRACE(fRoll);
        qCCamBlocWorld oWorld(true);
        qCCineBlocCamAnim& r = oWorld.AddBloc<qCCineBlocCamAnim>("Anim", 0.0f);
        r.m_oTrack.AddEndKey(0.0f, Key(qCVec3(1.0f, 2.0f, 3.0f), qTilt), false);
        r.m_oTrack.AddEndKey(2.0f, Key(qCVec3(1.0f, 2.0f, 3.0f), qTilt), false);
        r.m_fRoll = fRoll;
        oWorld.Start();
        oWorld.Frame(0.5f);
        qCVec3 const vEye(1.0f, 2.0f, 3.0f);
        qCVec3 const vTarget = vEye + qTilt.ComputeAt();
        ExpectVec(r.m_oPosModifier.m_vPos, vEye, "eye");
        ExpectVec(r.m_oPosModifier.m_vTarget, vTarget, "target");
        qCVec3 const vExpectedUp = fRoll == 0.0f ? qTilt.ComputeUp() : qCCamera::ComputeRollUp(fRoll, vEye, vTarget);
        ExpectVec(r.m_oPosModifier.m_vUp, vExpectedUp, "up");
        ExpectVec(oWorld.Camera().m_vRequiredUp, vExpectedUp, "camera up");
    }
}

// The reference frame is taken when the bloc is entered: moving the object
// afterwards does not move the path. Without its rotation, only its place.
TEST(CameraAnimBloc, ReferenceFixedAtEntering)
{
    for (bool bRotation : {true, false})
    {
        SCOPED_TRACE(bRotation ? "with rotation" : "position only");
        qCCamBlocWorld oWorld(true);
        qCCamBlocTestShip& roShip = oWorld.AddGo<qCCamBlocTestShip>("Ship");
        roShip.m_vPos = qCVec3(10.0f, 0.0f, 0.0f);
        roShip.m_qRot = c_qQuarterY;
        qCCineBlocCamAnim& r = oWorld.AddBloc<qCCineBlocCamAnim>("Anim", 1.0f);
        r.m_oTrack.AddEndKey(0.0f, Key(qCVec3(0.0f, 0.0f, 1.0f)), false);
        r.m_oTrack.AddEndKey(2.0f, Key(qCVec3(0.0f, 0.0f, 1.0f)), false);
        r.m_pReference.SetTargetName("level:Ship"_qs);
        r.m_bUseReferenceRotation = bRotation;
        oWorld.Start();
        EXPECT_EQ(r.m_pReference.GetResolved(), &roShip);
        roShip.SetCurPos(qCVec3(20.0f, 0.0f, 0.0f));    // before entering: counts
        oWorld.Frame(1.5f);
        roShip.SetCurPos(qCVec3(30.0f, 5.0f, 0.0f));    // after: does not
        roShip.SetCurRot(qCQuaternion::Identity);
        oWorld.Frame(0.5f);
        qCVec3 const vEye = bRotation ? qCVec3(21.0f, 0.0f, 0.0f) : qCVec3(20.0f, 0.0f, 1.0f);
        qCVec3 const vAt = bRotation ? qCVec3(1.0f, 0.0f, 0.0f) : qCVec3(0.0f, 0.0f, 1.0f);
        ExpectVec(r.m_oPosModifier.m_vPos, vEye, "eye");
        ExpectVec(r.m_oPosModifier.m_vTarget, vEye + vAt, "target");
    }
}

// The path: the animation's first track of other than one key; none when
// every track has one key (nothing moves); the own track without tracks.
// Evaluated at speed x t + start trim, wrapping past the end.
TEST(CameraAnimBloc, PathChoiceAndEvaluation)
{
    qCTResourcePtr<qCAnimation> pAnim = NewAnimation();
    ASSERT_NE(pAnim.Get(), nullptr);
    qCAnimationTrack* const pStill = pAnim->_AddTrack("Root"_qs);
    pStill->AddEndKey(0.0f, Key(qCVec3(7.0f, 7.0f, 7.0f)), false);
    qCAnimationTrack* const pPath = pAnim->_AddTrack("Cam"_qs);
    pPath->AddEndKey(0.0f, Key(qCVec3(0.0f, 0.0f, 0.0f)), false);
    pPath->AddEndKey(2.0f, Key(qCVec3(0.0f, 20.0f, 0.0f)), false);
    qCTResourcePtr<qCAnimation> pStillOnly = NewAnimation();
    pStillOnly->_AddTrack("Root"_qs)->AddEndKey(0.0f, Key(qCVec3(7.0f, 7.0f, 7.0f)), false);
    qCTResourcePtr<qCAnimation> pNoTracks = NewAnimation();

    struct Case
    {
        char const* szName;
        qCAnimation* pAnimation;
        float fSpeed;
        float fStartTrim;
        float fTime;
        bool bMoves;
        qCVec3 vEye;
    };
    Case const aCases[] = {
        {"first track of more keys", pAnim.Get(), 1.0f, 0.0f, 1.0f, true, qCVec3(0.0f, 10.0f, 0.0f)},
        {"single-key tracks only", pStillOnly.Get(), 1.0f, 0.0f, 1.0f, false, qCVec3::Null},
        {"no tracks: own track", pNoTracks.Get(), 1.0f, 0.0f, 1.0f, true, qCVec3(1.0f, 0.0f, 0.0f)},
        {"no animation: own track", nullptr, 1.0f, 0.0f, 3.0f, true, qCVec3(3.0f, 0.0f, 0.0f)},
        {"speed and start trim", nullptr, 2.0f, 1.0f, 0.5f, true, qCVec3(2.0f, 0.0f, 0.0f)},
        {"wrapping past the end", nullptr, 2.0f, 1.0f, 2.0f, true, qCVec3(1.0f, 0.0f, 0.0f)},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        qCCineBlocCamAnim oAnim;
        oAnim.m_oTrack.AddEndKey(0.0f, Key(qCVec3(0.0f, 0.0f, 0.0f)), false);
        oAnim.m_oTrack.AddEndKey(4.0f, Key(qCVec3(4.0f, 0.0f, 0.0f)), false);
        oAnim.m_fSpeed = c.fSpeed;
        oAnim.m_fStartTrim = c.fStartTrim;
        qCCameraModifier oRoot;
        oAnim.m_pModifierRoot = &oRoot;
        oAnim.m_pAnim._Set(c.pAnimation);
        oAnim.m_oPosModifier.m_vPos = qCVec3(-1.0f, -1.0f, -1.0f);
        qSTime t;
        t.m_fTime = c.fTime;
        oAnim._Entering(t);
        oAnim._Update(t);
        ExpectVec(oAnim.m_oPosModifier.m_vPos, c.bMoves ? c.vEye : qCVec3(-1.0f, -1.0f, -1.0f), "eye");
        oAnim._Exiting(t);
        EXPECT_EQ(oRoot.m_vChildren.GetLength(), 0u);
        oAnim.m_pAnim._Set(nullptr);
    }
}

// Without a scene and without a root bloc nothing is written anywhere.
TEST(CameraAnimBloc, NoSceneNoRootDoesNothing)
{
    qCCinematic oCinematic;
    qCCineBlocCamAnim* const p = qCineTestNew<qCCineBlocCamAnim>();
    p->m_oTrack.AddEndKey(0.0f, Key(qCVec3(1.0f, 0.0f, 0.0f)), false);
    p->m_oTrack.AddEndKey(1.0f, Key(qCVec3(2.0f, 0.0f, 0.0f)), false);
    oCinematic.AddBloc(*p);
    oCinematic.LoadBlocsData();
    EXPECT_EQ(p->m_pModifierRoot, nullptr);
    oCinematic.m_oPlayer.Restart(false, 0.0f, true);
    qSTime t;
    t.Increment(0.5f);
    oCinematic.m_oPlayer.Update(t);
    EXPECT_TRUE(p->m_bActive);
    ExpectVec(p->m_oPosModifier.m_vPos, qCVec3::Null, "the modifier untouched");
    oCinematic.m_oPlayer.Stop();
}

// Duration (length - trims) / speed. SetDuration ignores a negative or
// not-a-number request and never trims past the path: a longer request
// leaves the end trim at 0. A speed below 0.01 (or not a number) makes the
// bloc last 0 instead of for ever.
TEST(CameraAnimBloc, DurationsAndTheZeroSpeed)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        char const* szName;
        float fSpeed;
        bool bSet;
        float fSet;
        float fEndTrim;                 // after
        float fDuration;
    };
    Case const aCases[] = {
        {"plain", 1.0f, false, 0.0f, 0.5f, 2.5f},
        {"set -1 ignored", 1.0f, true, -1.0f, 0.5f, 2.5f},
        {"set NaN ignored", 1.0f, true, fNaN, 0.5f, 2.5f},
        {"set 2", 1.0f, true, 2.0f, 1.0f, 2.0f},
        {"set longer than the path", 1.0f, true, 10.0f, 0.0f, 3.0f},
        {"set 1 at speed 2", 2.0f, true, 1.0f, 1.0f, 1.0f},
        {"speed 0", 0.0f, false, 0.0f, 0.5f, 0.0f},
        {"speed 0.005", 0.005f, false, 0.0f, 0.5f, 0.0f},
        {"speed -0.005", -0.005f, false, 0.0f, 0.5f, 0.0f},
        {"speed NaN", fNaN, false, 0.0f, 0.5f, 0.0f},
        {"speed infinite", std::numeric_limits<float>::infinity(), false, 0.0f, 0.5f, 0.0f},
        {"speed 0.01", 0.01f, false, 0.0f, 0.5f, 250.0f},
        {"speed -1", -1.0f, false, 0.0f, 0.5f, -2.5f},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        qCCineBlocCamAnim o;
        o.m_oTrack.AddEndKey(0.0f, Key(qCVec3::Null), false);
        o.m_oTrack.AddEndKey(4.0f, Key(qCVec3::Null), false);
        o.LoadData();
        EXPECT_EQ(o.m_fAnimDuration, 4.0f);
        o.m_fStartTrim = 1.0f;
        o.m_fEndTrim = 0.5f;
        o.m_fSpeed = c.fSpeed;
        if (c.bSet)
            o.SetDuration(c.fSet);
        EXPECT_EQ(o.m_fEndTrim, c.fEndTrim);
        EXPECT_NEAR(o.GetDuration(), c.fDuration, 1e-3f);
    }

    // Played, a zero-speed bloc enters and leaves within the frame that reaches it.
    qCCamBlocWorld oWorld(true);
    qCCineBlocCamAnim& r = AddStraightAnim(oWorld, "Still", 1.0f);
    r.m_fSpeed = 0.0f;
    r.m_fStartTrim = 3.0f;
    oWorld.Start();
    oWorld.Frame(1.5f);
    EXPECT_FALSE(r.m_bActive) << "ended, not running for ever";
    ExpectVec(r.m_oPosModifier.m_vPos, qCVec3(3.0f, 0.0f, 0.0f), "entered and updated once at the start trim");
    EXPECT_EQ(oWorld.Root().m_vChildren.GetLength(), 0u);
}

// The editor envelope: a point per path key inside the bloc, the motion from
// the previous key scaled so that the largest is 1.
TEST(CameraAnimBloc, EditorEnvelope)
{
    qCCineBlocCamAnim o;
    qCTVector<qCVec2> vPoints;
    vPoints.AddParam(qCVec2(9.0f, 9.0f));
    o.GetUiPoints(vPoints);
    EXPECT_EQ(vPoints.GetLength(), 1u) << "no keys: untouched";
    vPoints.Clear();
    o.m_oTrack.AddEndKey(0.0f, Key(qCVec3(0.0f, 0.0f, 0.0f)), false);
    o.m_oTrack.AddEndKey(1.0f, Key(qCVec3(2.0f, 0.0f, 0.0f)), false);
    o.m_oTrack.AddEndKey(2.0f, Key(qCVec3(3.0f, 0.0f, 0.0f)), false);
    o.m_oTrack.AddEndKey(3.0f, Key(qCVec3(3.0f, 0.0f, 0.0f)), false);
    o.LoadData();
    o.m_fEndTrim = 1.0f;                        // the last key falls outside
    o.m_fIntensity = 0.5f;
    o.GetUiPoints(vPoints);
    ASSERT_EQ(vPoints.GetLength(), 3u);
    float const afU[] = {0.0f, 1.0f, 2.0f};
    float const afV[] = {0.0f, 0.5f, 0.25f};
    for (unsigned int u = 0; u < 3; ++u)
    {
        EXPECT_FLOAT_EQ(vPoints[u].m_fX, afU[u]) << u;
        EXPECT_FLOAT_EQ(vPoints[u].m_fY, afV[u]) << u;
    }
}

// The editor's path operations work on the own track only: two keys at 0 and
// the duration (a bloc of no length gets a second, so the keys stay
// readable), start and end from the view camera, smoothing passes.
TEST(CameraAnimBloc, EditorPathOperations)
{
    {
        qCCineBlocCamAnim o;
        o.m_oTrack.AddEndKey(0.0f, Key(qCVec3(1.0f, 0.0f, 0.0f), c_qQuarterY), false);
        o.m_oTrack.AddEndKey(1.0f, Key(qCVec3(2.0f, 0.0f, 0.0f)), false);
        o.m_oTrack.AddEndKey(4.0f, Key(qCVec3(3.0f, 0.0f, 0.0f)), false);
        o.LoadData();
        o.m_fStartTrim = 1.0f;
        ASSERT_TRUE(o.ConvertTo2PointsCurve());
        ASSERT_EQ(o.m_oTrack.GetKeyCount(), 2u);
        EXPECT_EQ(o.m_oTrack.m_vfTimes[0], 0.0f);
        EXPECT_EQ(o.m_oTrack.m_vfTimes[1], 3.0f);
        EXPECT_TRUE(o.m_oTrack.m_vKeys[0] == Key(qCVec3(1.0f, 0.0f, 0.0f), c_qQuarterY));
        EXPECT_TRUE(o.m_oTrack.m_vKeys[1] == Key(qCVec3(2.0f, 0.0f, 0.0f)));
    }
    {
        qCCineBlocCamAnim o;
        o.LoadData();
        ASSERT_TRUE(o.ConvertTo2PointsCurve());
        ASSERT_EQ(o.m_oTrack.GetKeyCount(), 2u);
        EXPECT_EQ(o.m_oTrack.m_vfTimes[1], 1.0f) << "no length: a second";
        EXPECT_TRUE(o.m_oTrack.m_vKeys[1] == Key(qCVec3::Null));
        qCCinematic oBack;
        qCCinematic oSaved;
        qCCineBlocCamAnim* const p = qCineTestNew<qCCineBlocCamAnim>();
        p->m_oTrack = o.m_oTrack;
        oSaved.AddBloc(*p);
        std::string const s = SaveBinary(oSaved);
        EXPECT_TRUE(LoadObjectFileBytes(reinterpret_cast<uint8_t const*>(s.data()), s.size(), oBack)) << "readable again";
    }
    {
        // Playing an animation's track: the own track is not the path.
        qCTResourcePtr<qCAnimation> pAnim = NewAnimation();
        qCAnimationTrack* const pTrack = pAnim->_AddTrack("Cam"_qs);
        pTrack->AddEndKey(0.0f, Key(qCVec3::Null), false);
        pTrack->AddEndKey(1.0f, Key(qCVec3::Null), false);
        qCCineBlocCamAnim o;
        o.m_pAnim._Set(pAnim.Get());
        EXPECT_FALSE(o.ConvertTo2PointsCurve());
        o.SmoothAll();
        EXPECT_EQ(o.m_oTrack.GetKeyCount(), 0u);
        EXPECT_EQ(o.GetTrack(), pTrack);
        o.m_pAnim._Set(nullptr);
    }

    // Start and end from the view camera: the game camera, or the free one while it is on.
    for (bool bFree : {false, true})
    {
        SCOPED_TRACE(bFree ? "free camera" : "game camera");
        qCCamBlocWorld oWorld(true);
        qCCineBlocCamAnim& r = oWorld.AddBloc<qCCineBlocCamAnim>("Anim", 0.0f);
        oWorld.Start();
        oWorld.m_oGame.GrabCamera().SetPos(qCVec3(1.0f, 2.0f, 3.0f));
        oWorld.m_oGame.GrabCamera().SetLookAt(qCVec3(1.0f, 2.0f, 13.0f), true);
        oWorld.m_oGame.GrabFreeCamera().SetPos(qCVec3(-5.0f, 0.0f, 0.0f));
        oWorld.m_oGame.GrabFreeCamera().SetLookAt(qCVec3(0.0f, 0.0f, 0.0f), true);
        oWorld.m_oGame.m_bFreeCam = bFree;
        ASSERT_TRUE(r.Ui_SetStartPoint());
        ASSERT_EQ(r.m_oTrack.GetKeyCount(), 2u);
        qCAnimKeyTr const& roKey = r.m_oTrack.m_vKeys[0];
        ExpectVec(roKey.m_v3Translation, bFree ? qCVec3(-5.0f, 0.0f, 0.0f) : qCVec3(1.0f, 2.0f, 3.0f), "place");
        ExpectVec(roKey.m_qRotation.ComputeAt(), bFree ? qCVec3(1.0f, 0.0f, 0.0f) : qCVec3(0.0f, 0.0f, 1.0f), "looking at the target");
        ExpectVec(roKey.m_qRotation.ComputeUp(), qCVec3::UnitY, "up");
        ASSERT_TRUE(r.Ui_SetEndPoint());
        ExpectVec(r.m_oTrack.m_vKeys[1].m_v3Translation, roKey.m_v3Translation, "end");
    }
    qCCineBlocCamAnim oAlone;
    EXPECT_FALSE(oAlone.Ui_SetStartPoint()) << "no game";

    // Smoothing: the middle key becomes its neighbours' blend at its time (1/3).
    qCQuaternion const qTurned(0.0f, 0.0f, 0.70710678f, 0.70710678f);
    struct Smooth
    {
        char const* szName;
        void (qCCineBlocCamAnim::*pf)();
        bool bMoves;
        bool bTurns;
    };
    Smooth const aSmooth[] = {{"all", &qCCineBlocCamAnim::SmoothAll, true, true},
                              {"move", &qCCineBlocCamAnim::SmoothMove, true, false},
                              {"rotation", &qCCineBlocCamAnim::SmoothRotation, false, true}};
    for (Smooth const& c : aSmooth)
    {
        SCOPED_TRACE(c.szName);
        qCCineBlocCamAnim o;
        o.m_oTrack.AddEndKey(0.0f, Key(qCVec3(0.0f, 0.0f, 0.0f)), false);
        o.m_oTrack.AddEndKey(1.0f, Key(qCVec3(5.0f, 0.0f, 0.0f), c_qQuarterY), false);
        o.m_oTrack.AddEndKey(3.0f, Key(qCVec3(3.0f, 0.0f, 0.0f), qTurned), false);
        (o.*c.pf)();
        qCAnimKeyTr const& roMid = o.m_oTrack.m_vKeys[1];
        ExpectVec(roMid.m_v3Translation, c.bMoves ? qCVec3(1.0f, 0.0f, 0.0f) : qCVec3(5.0f, 0.0f, 0.0f), "position");
        qCQuaternion qExpected = c_qQuarterY;
        if (c.bTurns)
            qExpected.Slerp(qCQuaternion::Identity, qTurned, 1.0f / 3.0f);
        ExpectVec(roMid.m_qRotation.ComputeAt(), qExpected.ComputeAt(), "rotation, at");
        ExpectVec(roMid.m_qRotation.ComputeUp(), qExpected.ComputeUp(), "rotation, up");
        EXPECT_TRUE(o.m_oTrack.m_vKeys[2] == Key(qCVec3(3.0f, 0.0f, 0.0f), qTurned)) << "ends kept";
    }
}

// A new animation reference drops the loaded one and loads again; a new
// camera pointer is resolved at once.
TEST(CameraAnimBloc, EditorReferences)
{
    qCCamBlocWorld oWorld(true);
    qCCameraGameObject& roCam = oWorld.AddGo<qCCameraGameObject>("Cam");
    qCCineBlocCamAnim& r = oWorld.AddBloc<qCCineBlocCamAnim>("Anim", 0.0f);
    r.m_oTrack.AddEndKey(0.0f, Key(qCVec3::Null), false);
    r.m_oTrack.AddEndKey(2.0f, Key(qCVec3::Null), false);
    oWorld.Start();
    qCTResourcePtr<qCAnimation> pOld = NewAnimation();
    r.m_pAnim._Set(pOld.Get());
    qCTResourceRef<qCAnimation> rrMissing("nowhere"_qs, "cams/none.anm"_qs);
    r.UiSetAnimRef(rrMissing);
    EXPECT_STREQ(r.m_rrAnim.GetFileName().m_sz, "none.anm");
    EXPECT_NE(r.m_pAnim.Get(), pOld.Get());
    EXPECT_EQ(r.GetTrack(), &r.m_oTrack) << "nothing loaded with tracks: the own track";
    EXPECT_EQ(r.m_fAnimDuration, 2.0f);
    qCTGoPtr<qCCameraGameObject> oPointer;
    oPointer.SetTargetName("level:Cam"_qs);
    r.UiSetCamera(oPointer);
    EXPECT_EQ(r.m_pCamera.Get(), &roCam);
    EXPECT_EQ(r.GetIntensityAt(0.5f), r.m_fIntensity);
}

// The editor drawing of the path: a sample every 0.3 s of path while below
// its length, then one at its length (not twice when the step lands on it),
// joined in the info's style across the renderer's batches; nothing for no
// path, a single point, or a length that is no number.
TEST(CameraAnimBloc, DebugDrawPath)
{
    qCTResourcePtr<qCAnimation> pStillOnly = NewAnimation();
    pStillOnly->_AddTrack("Root"_qs)->AddEndKey(0.0f, Key(qCVec3(7.0f, 7.0f, 7.0f)), false);
    qCTResourcePtr<qCAnimation> pAnim = NewAnimation();
    qCAnimationTrack* const pPath = pAnim->_AddTrack("Cam"_qs);
    pPath->AddEndKey(0.0f, Key(qCVec3(0.0f, 0.0f, 0.0f)), false);
    pPath->AddEndKey(0.6f, Key(qCVec3(0.0f, 6.0f, 0.0f)), false);

    float const c_fInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        char const* szName;
        float fLength;                  // of the own track (0: no keys)
        qCAnimation* pAnimation;
        float fAnimDuration;            // as loading would set it
        std::vector<qCVec3> vPoints;    // the polyline expected
    };
    Case const aCases[] = {
        {"steps then the end", 1.0f, nullptr, 1.0f,
         {qCVec3(0.0f, 0.0f, 0.0f), qCVec3(3.0f, 0.0f, 0.0f), qCVec3(6.0f, 0.0f, 0.0f), qCVec3(9.0f, 0.0f, 0.0f),
          qCVec3(10.0f, 0.0f, 0.0f)}},
        {"a step on the end", 0.6f, nullptr, 0.6f,
         {qCVec3(0.0f, 0.0f, 0.0f), qCVec3(3.0f, 0.0f, 0.0f), qCVec3(6.0f, 0.0f, 0.0f)}},
        {"the animation's path", 1.0f, pAnim.Get(), 0.6f,
         {qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, 3.0f, 0.0f), qCVec3(0.0f, 6.0f, 0.0f)}},
        {"no keys", 0.0f, nullptr, 0.0f, {}},
        {"single-key tracks only", 1.0f, pStillOnly.Get(), 0.0f, {}},
        {"endless length", 1.0f, nullptr, c_fInf, {}},
        {"length no number", 1.0f, nullptr, std::nanf(""), {}},
    };
    qCDebugDrawInfo const oInfo = qCamBlocDrawInfo();
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        qCCineBlocCamAnim o;
        if (c.fLength > 0.0f)
        {
            o.m_oTrack.AddEndKey(0.0f, Key(qCVec3(0.0f, 0.0f, 0.0f)), false);
            o.m_oTrack.AddEndKey(c.fLength, Key(qCVec3(10.0f * c.fLength, 0.0f, 0.0f)), false);
        }
        o.m_pAnim._Set(c.pAnimation);
        o.m_fAnimDuration = c.fAnimDuration;
        qCRecordingImRenderer oRenderer;
        o.DebugDraw(oRenderer, oInfo, -1.0f);   // outside the bloc: the path alone
        size_t const uSegments = c.vPoints.empty() ? 0 : c.vPoints.size() - 1;
        ASSERT_EQ(oRenderer.m_vDrawn.size(), uSegments) << oRenderer.Log();
        for (size_t u = 0; u < uSegments; ++u)
        {
            qCRecordingImRenderer::qSPrimitive const& r = oRenderer.m_vDrawn[u];
            ASSERT_EQ(r.m_vPoints.size(), 2u);
            ExpectVec(r.m_vPoints[0], c.vPoints[u], "from", 1e-3f);
            ExpectVec(r.m_vPoints[1], c.vPoints[u + 1], "to", 1e-3f);
            EXPECT_EQ(r.m_oOptions.m_cColor, oInfo.m_oDefaultOptions.m_cColor) << u;
            EXPECT_EQ(r.m_oOptions.m_fSize, 3.0f) << u;
        }
        o.m_pAnim._Set(nullptr);
    }

    // Long paths: joined across batches; the samples stop at their bound and
    // the end is still drawn. Only the segments are kept: there are many.
    struct qCSegmentRenderer : qCNullImRenderer
    {
        mutable std::vector<std::pair<qCVec3, qCVec3>> m_vSegments;
        using qCNullImRenderer::DrawLine;
        void DrawLine(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float, qCColor const&, qCImDrawOpt const&) const override
        {
            m_vSegments.emplace_back(a_vFrom, a_vTo);
        }
    };
    for (float const fLength : {29.9f, 1e6f})
    {
        SCOPED_TRACE(fLength);
        qCCineBlocCamAnim o;
        o.m_oTrack.AddEndKey(0.0f, Key(qCVec3(0.0f, 0.0f, 0.0f)), false);
        o.m_oTrack.AddEndKey(fLength, Key(qCVec3(fLength, 0.0f, 0.0f)), false);
        o.LoadData();
        qCSegmentRenderer oRenderer;
        o.DebugDraw(oRenderer, oInfo, -1.0f);
        std::vector<std::pair<qCVec3, qCVec3>> const& rv = oRenderer.m_vSegments;
        size_t const uSamples = fLength < 30.0f ? 100 : qCCineBlocCamAnim::c_uMaxDrawSamples;
        ASSERT_EQ(rv.size(), uSamples);
        EXPECT_EQ(oRenderer.m_uCount, 0u) << "segments only";
        for (size_t u = 0; u < uSamples; ++u)
        {
            ASSERT_NEAR(rv[u].first.m_fX, 0.3f * static_cast<float>(u), 0.05f) << u;
            if (u + 1 < uSamples)
            {
                ASSERT_EQ(rv[u].second.m_fX, rv[u + 1].first.m_fX) << u;
            }
        }
        EXPECT_FLOAT_EQ(rv.back().second.m_fX, fLength);
    }
}

// Within [0, duration] of bloc time, a yellow frustum (near 0.1, far 10,
// 16/9) at the path's place for that time (speed and start trim as in
// playback), along the key's forward axis, with the bloc's field of view and
// roll; outside, or at a time that is no number, none.
TEST(CameraAnimBloc, DebugDrawFrustumAtTheEditedTime)
{
    qCCineBlocCamAnim o;
    o.m_oTrack.AddEndKey(0.0f, Key(qCVec3(0.0f, 0.0f, 0.0f), c_qQuarterY), false);
    o.m_oTrack.AddEndKey(4.0f, Key(qCVec3(4.0f, 0.0f, 0.0f), c_qQuarterY), false);
    o.LoadData();
    o.m_fSpeed = 2.0f;
    o.m_fStartTrim = 1.0f;                      // a bloc of 1.5 s: path time 2 t + 1
    o.m_fFov = 50.0f;
    o.m_fRoll = 0.3f;
    ASSERT_FLOAT_EQ(o.GetDuration(), 1.5f);
    struct Case
    {
        float fTime;
        bool bFrustum;
        float fEyeX;
    };
    Case const aCases[] = {{-0.01f, false, 0.0f}, {0.0f, true, 1.0f}, {0.5f, true, 2.0f}, {1.5f, true, 4.0f},
                           {1.51f, false, 0.0f},  {std::nanf(""), false, 0.0f}};
    qCDebugDrawInfo const oInfo = qCamBlocDrawInfo();
    qCRecordingImRenderer oPathOnly;
    o.DebugDraw(oPathOnly, oInfo, -1.0f);
    size_t const uPath = oPathOnly.m_vDrawn.size();
    ASSERT_GT(uPath, 0u);
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.fTime);
        qCRecordingImRenderer oRenderer;
        o.DebugDraw(oRenderer, oInfo, c.fTime);
        ASSERT_EQ(oRenderer.m_vDrawn.size(), uPath + (c.bFrustum ? 15 : 0)) << oRenderer.Log();
        EXPECT_EQ(oRenderer.Log(0).substr(0, oPathOnly.Log().size()), oPathOnly.Log()) << "the path comes first";
        if (!c.bFrustum)
            continue;
        qSCamBlocDrawnFrustum const f = qSCamBlocDrawnFrustum::Read(oRenderer, uPath);
        ASSERT_TRUE(f.m_bFound) << oRenderer.Log(uPath);
        ExpectVec(f.m_vEye, qCVec3(c.fEyeX, 0.0f, 0.0f), "eye", 1e-3f);
        ExpectVec(f.m_vForward, qCVec3(1.0f, 0.0f, 0.0f), "forward");
        ExpectVec(f.m_vUp, qCVec3(0.0f, std::cos(0.3f), std::sin(0.3f)), "rolled up");
        EXPECT_NEAR(f.m_fNear, 0.1f, 1e-3f);
        EXPECT_NEAR(f.m_fFar, 10.0f, 1e-3f);
        EXPECT_NEAR(f.m_fFovDegrees, 50.0f, 1e-2f);
        EXPECT_NEAR(f.m_fAspect, 16.0f / 9.0f, 1e-4f);
        EXPECT_EQ(f.m_cColor, qColors::Yellow);
        EXPECT_EQ(oRenderer.m_vDrawn[uPath].m_oOptions.m_fSize, 3.0f) << "the info's style, yellow";
    }
}
