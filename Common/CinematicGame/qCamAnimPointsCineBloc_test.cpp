// The camera point animation bloc: fade weights, the eased factor, where its
// points stand (world with the engine offset, context frame, reference),
// its clip planes and fog through modifiers or straight on the game camera.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Common/CinematicGame/qCineBlocCamera_testutil.h"
#include "Common/Cinematic/qCinematicContext.h"

namespace
{
constexpr float c_fPointsTol = 1e-4f;

void PointsExpectVec(qCVec3 const& a_v, qCVec3 const& a_vExpected, char const* a_szWhat)
{
    EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, c_fPointsTol) << a_szWhat;
    EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, c_fPointsTol) << a_szWhat;
    EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, c_fPointsTol) << a_szWhat;
}

// A straight move from (0, 0, 0) to (10, 0, 0), looking at (0, 0, -10) to (10, 0, -10).
qCCamAnimPointsCineBloc& AddMove(qCCamBlocWorld& a_ro, float a_fDuration)
{
    qCCamAnimPointsCineBloc& r = a_ro.AddBloc<qCCamAnimPointsCineBloc>("Move", 0.0f);
    r.m_fDuration = a_fDuration;
    r.m_v3StartPos = qCVec3(0.0f, 0.0f, 0.0f);
    r.m_v3EndPos = qCVec3(10.0f, 0.0f, 0.0f);
    r.m_v3StartTarget = qCVec3(0.0f, 0.0f, -10.0f);
    r.m_v3EndTarget = qCVec3(10.0f, 0.0f, -10.0f);
    r.m_bEaseInOut = false;
    return r;
}
} // namespace

// Fade-in 1 and fade-out 1 on 3 s: 0, 0.5, 1, 1, 0.5, 0. Fades longer than
// half the bloc: the fade-out's value wherever both apply. Played, the
// position modifier takes that weight.
TEST(CameraPointsBloc, FadeWeights)
{
    struct Case
    {
        float fFadeIn;
        float fFadeOut;
        float fTime;
        float fWeight;
    };
    Case const aCases[] = {
        {1.0f, 1.0f, 0.0f, 0.0f},  {1.0f, 1.0f, 0.5f, 0.5f},  {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.5f, 1.0f},
        {1.0f, 1.0f, 2.0f, 1.0f},  {1.0f, 1.0f, 2.5f, 0.5f},  {1.0f, 1.0f, 3.0f, 0.0f}, {2.5f, 2.0f, 0.5f, 0.2f},
        {2.5f, 2.0f, 1.5f, 0.75f}, {0.0f, 0.0f, 0.0f, 1.0f},  {0.0f, 0.0f, 3.0f, 1.0f}, {1e-8f, 1e-8f, 0.0f, 1.0f},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "fades " << c.fFadeIn << ", " << c.fFadeOut << " at " << c.fTime);
        qCCamAnimPointsCineBloc o;
        o.m_fDuration = 3.0f;
        o.m_fFadeIn = c.fFadeIn;
        o.m_fFadeOut = c.fFadeOut;
        EXPECT_NEAR(o.ComputeWeight(c.fTime), c.fWeight, 1e-6f);
    }

    qCCamBlocWorld oWorld(true);
    qCCamAnimPointsCineBloc& r = AddMove(oWorld, 3.0f);
    r.m_fFadeIn = 1.0f;
    r.m_fFadeOut = 1.0f;
    oWorld.Camera().SetPos(qCVec3(0.0f, 20.0f, 0.0f));
    oWorld.Start();
    float const afWeights[] = {0.5f, 1.0f, 1.0f, 1.0f, 0.5f, 0.0f};
    for (unsigned int u = 0; u < 6; ++u)
    {
        SCOPED_TRACE(u);
        oWorld.Camera().SetPos(qCVec3(0.0f, 20.0f, 0.0f));
        oWorld.Frame(0.5f);
        EXPECT_NEAR(r.m_oPosModifier.m_fWeight, afWeights[u], 1e-5f);
        float const fX = 10.0f * 0.5f * static_cast<float>(u + 1) / 3.0f;
        float const w = afWeights[u];
        if (w > 0.0f)
            PointsExpectVec(oWorld.Camera().m_vPos, qCVec3(fX * w, 20.0f * (1.0f - w), 0.0f), "eye blended by the weight");
    }
    qCTVector<qCVec2> vPoints;
    r.GetUiPoints(vPoints);
    ASSERT_EQ(vPoints.GetLength(), 4u);
    EXPECT_EQ(vPoints[1], qCVec2(1.0f, 1.0f));
    EXPECT_EQ(vPoints[2], qCVec2(2.0f, 1.0f));
    EXPECT_EQ(vPoints[3], qCVec2(3.0f, 0.0f));
}

// b = t / D in [0, 1], not-a-number gives 0; the cosine ease puts a quarter
// of the bloc at 0.1464466 and its middle at a half.
TEST(CameraPointsBloc, InterpolationFactor)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float fDuration;
        bool bEase;
        float fTime;
        float fFactor;
    };
    Case const aCases[] = {
        {4.0f, true, 1.0f, 0.1464466f}, {4.0f, true, 2.0f, 0.5f},  {4.0f, true, 3.0f, 0.8535534f},
        {4.0f, true, 4.0f, 1.0f},       {4.0f, false, 1.0f, 0.25f}, {4.0f, false, -1.0f, 0.0f},
        {4.0f, false, 9.0f, 1.0f},      {0.0f, false, 0.0f, 0.0f},  {0.0f, false, 1.0f, 1.0f},
        {4.0f, true, fNaN, 0.0f},       {fNaN, false, 1.0f, 0.0f},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << "D " << c.fDuration << (c.bEase ? " eased" : "") << " at " << c.fTime);
        qCCamAnimPointsCineBloc o;
        o.m_fDuration = c.fDuration;
        o.m_bEaseInOut = c.bEase;
        EXPECT_NEAR(o.ComputeFactor(c.fTime), c.fFactor, 1e-6f);
    }
}

// World points move by the engine offset; points in the context's origin
// frame or in a reference's frame do not. A reference that does not resolve
// falls back to the context frame, then to world points.
TEST(CameraPointsBloc, PointPlacement)
{
    struct Case
    {
        char const* szName;
        char const* szReference;
        bool bContextTransform;
        qCVec3 vExpected;               // where (1, 2, 3) stands
    };
    // Origin: translation (100, 0, 0); ship at (0, 50, 0) turned a quarter about Y.
    Case const aCases[] = {
        {"world, offset", nullptr, false, qCVec3(1.5f, 2.0f, 3.0f)},
        {"context frame", nullptr, true, qCVec3(101.0f, 2.0f, 3.0f)},
        {"reference", "level:Ship", true, qCVec3(3.0f, 52.0f, -1.0f)},
        {"missing reference, context", "level:Nobody", true, qCVec3(101.0f, 2.0f, 3.0f)},
        {"missing reference, world", "level:Nobody", false, qCVec3(1.5f, 2.0f, 3.0f)},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        qCCamBlocWorld oWorld(true);
        qCCamBlocTestShip& roShip = oWorld.AddGo<qCCamBlocTestShip>("Ship");
        roShip.m_vPos = qCVec3(0.0f, 50.0f, 0.0f);
        roShip.m_qRot = qCQuaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f);
        oWorld.m_oCinematic.m_oContext.m_m4Origin.SetRow(3, qCVec3(100.0f, 0.0f, 0.0f));
        qCCamAnimPointsCineBloc& r = AddMove(oWorld, 2.0f);
        r.m_v3StartPos = r.m_v3EndPos = qCVec3(1.0f, 2.0f, 3.0f);
        r.m_v3StartTarget = r.m_v3EndTarget = qCVec3(1.0f, 2.0f, 4.0f);
        r.m_bUseContextTransform = c.bContextTransform;
        if (c.szReference)
            r.m_pReference.SetTargetName(qCTStr<char>(c.szReference));
        r.m_v3EnginePosOffset = qCVec3(0.5f, 0.0f, 0.0f);
        oWorld.Start();
        oWorld.Frame(1.0f);
        PointsExpectVec(r.m_oPosModifier.m_vPos, c.vExpected, "eye");
        EXPECT_EQ(r.m_pReference.GetResolved() != nullptr, c.szReference && std::string(c.szReference) == "level:Ship");
        oWorld.Frame(2.0f);                     // exited: the reference is let go
        EXPECT_FALSE(r.m_bActive);
        EXPECT_EQ(r.m_pReference.GetResolved(), nullptr);
    }
}

// Through modifiers: near/far and fog hang at full weight for the whole bloc
// when asked, none when not; fog "Default" hangs nothing. Straight on the
// game camera (no context): full weight, no fades, the same switches.
TEST(CameraPointsBloc, ClipPlanesAndFog)
{
    struct Case
    {
        char const* szName;
        bool bContext;
        bool bNearFar;
        qCTriBool::EType eFog;
    };
    Case const aCases[] = {
        {"context, plain", true, false, qCTriBool::Default},   {"context, near/far", true, true, qCTriBool::Default},
        {"context, fog off", true, false, qCTriBool::False},   {"context, fog on", true, true, qCTriBool::True},
        {"direct, plain", false, false, qCTriBool::Default},   {"direct, near/far", false, true, qCTriBool::Default},
        {"direct, fog off", false, false, qCTriBool::False},   {"direct, fog on", false, false, qCTriBool::True},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        qCCamBlocWorld oWorld(c.bContext);
        qCCamAnimPointsCineBloc& r = AddMove(oWorld, 2.0f);
        r.m_fFadeIn = 1.0f;
        r.m_fFadeOut = 1.0f;
        r.m_fFov = 30.0f;
        r.m_bOverrideNearFar = c.bNearFar;
        r.m_oNearFar = qCFloatInterval(2.0f, 300.0f);
        r.m_oFogMode = qCTriBool(c.eFog);
        r.m_oFogRange = qCFloatInterval(10.0f, 20.0f);
        r.m_cFogColor = qCColor(0.25f, 0.5f, 0.75f, 1.0f);
        qCCamera& roCamera = oWorld.Camera();
        roCamera.m_oFog.m_bEnabled = true;
        roCamera.m_oFog.m_fNear = 111.0f;
        roCamera.m_oFog.m_fFar = 222.0f;
        qCCamera const oBefore = roCamera;
        oWorld.Start();
        oWorld.Frame(0.5f);
        if (c.bContext)
        {
            qCCameraModifier const& roRoot = oWorld.Root();
            EXPECT_TRUE(roRoot.HasModifier(r.m_oPosModifier));
            EXPECT_EQ(roRoot.HasModifier(r.m_oNearFarModifier), c.bNearFar);
            EXPECT_EQ(roRoot.HasModifier(r.m_oFogModifier), c.eFog != qCTriBool::Default);
            EXPECT_EQ(roRoot.m_vChildren.GetLength(), 1u + c.bNearFar + (c.eFog != qCTriBool::Default));
            EXPECT_NEAR(r.m_oPosModifier.m_fWeight, 0.5f, c_fPointsTol);
            EXPECT_EQ(r.m_oNearFarModifier.m_fWeight, 1.0f);
            EXPECT_NEAR(roCamera.m_vPos.m_fX, oBefore.m_vPos.m_fX * 0.5f + 2.5f * 0.5f, c_fPointsTol);
        }
        else
        {
            EXPECT_EQ(r.m_pModifierRoot, nullptr);
            PointsExpectVec(roCamera.m_vPos, qCVec3(2.5f, 0.0f, 0.0f), "full weight: no fades");
            PointsExpectVec(roCamera.m_vTarget, qCVec3(2.5f, 0.0f, -10.0f), "target");
            PointsExpectVec(roCamera.m_vRequiredUp, qCVec3::UnitY, "roll 0: up");
            EXPECT_EQ(roCamera.m_fFovY, 30.0f);
        }
        EXPECT_EQ(roCamera.m_fNear, c.bNearFar ? 2.0f : oBefore.m_fNear);
        EXPECT_EQ(roCamera.m_fFar, c.bNearFar ? 300.0f : oBefore.m_fFar);
        EXPECT_EQ(roCamera.m_oFog.m_bEnabled, c.eFog != qCTriBool::False);
        // Switched off through a modifier, the range stays; written straight, it is set too.
        if (c.eFog == qCTriBool::True || (!c.bContext && c.eFog == qCTriBool::False))
        {
            EXPECT_EQ(roCamera.m_oFog.m_fNear, 10.0f);
            EXPECT_EQ(roCamera.m_oFog.m_fFar, 20.0f);
            EXPECT_EQ(roCamera.m_oFog.m_cColor, qCColor(0.25f, 0.5f, 0.75f, 1.0f));
        }
        else
        {
            EXPECT_EQ(roCamera.m_oFog.m_fNear, 111.0f) << "range untouched";
        }
        oWorld.Frame(2.0f);
        EXPECT_FALSE(r.m_bActive);
        if (c.bContext)
        {
            EXPECT_EQ(oWorld.Root().m_vChildren.GetLength(), 0u) << "every modifier taken down";
        }
    }
}

// A rolled bloc interpolates the roll and turns up about the view axis.
TEST(CameraPointsBloc, RollInterpolated)
{
    qCCamBlocWorld oWorld(false);
    qCCamAnimPointsCineBloc& r = AddMove(oWorld, 2.0f);
    r.m_fStartRoll = 0.0f;
    r.m_fEndRoll = 1.0f;
    oWorld.Start();
    oWorld.Frame(1.0f);
    qCVec3 const vEye(5.0f, 0.0f, 0.0f);
    qCVec3 const vTarget(5.0f, 0.0f, -10.0f);
    PointsExpectVec(oWorld.Camera().m_vRequiredUp, qCCamera::ComputeRollUp(0.5f, vEye, vTarget), "half the roll");
    EXPECT_GT(std::fabs(oWorld.Camera().m_vRequiredUp.m_fX), 0.1f) << "turned away from +Y";
}

// The editor's points from the view camera play back where they were seen,
// also in the context frame; switching the frame keeps the points' places.
TEST(CameraPointsBloc, EditorOperations)
{
    for (bool bContext : {false, true})
    {
        SCOPED_TRACE(bContext ? "context frame" : "world");
        qCCamBlocWorld oWorld(true);
        oWorld.m_oCinematic.m_oContext.m_m4Origin.SetOrientation(qCQuaternion(0.0f, 0.70710678f, 0.0f, 0.70710678f));
        oWorld.m_oCinematic.m_oContext.m_m4Origin.SetRow(3, qCVec3(100.0f, 0.0f, 0.0f));
        qCCamAnimPointsCineBloc& r = AddMove(oWorld, 2.0f);
        r.m_bUseContextTransform = bContext;
        oWorld.Start();
        oWorld.Camera().SetPos(qCVec3(101.0f, 2.0f, 3.0f));
        oWorld.Camera().SetLookAt(qCVec3(101.0f, 2.0f, -5.0f), true);
        ASSERT_TRUE(r.UiSetStartPositionAndRotation());
        oWorld.Camera().SetPos(qCVec3(90.0f, 0.0f, 0.0f));
        oWorld.Camera().SetLookAt(qCVec3(0.0f, 0.0f, 0.0f), true);
        ASSERT_TRUE(r.UiSetEndPositionAndRotation());
        PointsExpectVec(r.PlacePoint(r.m_v3StartPos), qCVec3(101.0f, 2.0f, 3.0f), "start eye");
        PointsExpectVec(r.PlacePoint(r.m_v3StartTarget), qCVec3(101.0f, 2.0f, -5.0f), "start target");
        PointsExpectVec(r.PlacePoint(r.m_v3EndPos), qCVec3(90.0f, 0.0f, 0.0f), "end eye");
        PointsExpectVec(r.PlacePoint(r.m_v3EndTarget), qCVec3::Null, "end target");
        if (!bContext)
            PointsExpectVec(r.m_v3StartPos, qCVec3(101.0f, 2.0f, 3.0f), "stored as seen");

        // Switched, the four points keep their places; the same value again moves nothing.
        for (bool bUse : {!bContext, !bContext, bContext})
        {
            r.Ui_SetUseCinematicContextTrans(bUse);
            EXPECT_EQ(r.m_bUseContextTransform, bUse);
            PointsExpectVec(r.PlacePoint(r.m_v3StartPos), qCVec3(101.0f, 2.0f, 3.0f), "start eye kept");
            PointsExpectVec(r.PlacePoint(r.m_v3EndTarget), qCVec3::Null, "end target kept");
        }
    }
    qCCamAnimPointsCineBloc oAlone;
    EXPECT_FALSE(oAlone.UiSetStartPositionAndRotation()) << "no game";
}

// The editor drawing: the eye's line from start to end, then each eye's line
// to its target, in the info's style, at the places playback gives the
// points; then a frustum at each eye with the bloc's field of view, looking
// at its target (+Z when the target is within the square root of 3e-6).
TEST(CameraPointsBloc, DebugDraw)
{
    struct Case
    {
        char const* szName;
        bool bContextTransform;
        qCVec3 vStartTarget;
        qCVec3 vOffset;                 // where the points stand from where they are stored
        qCVec3 vStartForward;
    };
    Case const aCases[] = {
        {"world, offset", false, qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.5f, 0.0f, 0.0f), qCVec3(-1.0f, 0.0f, 0.0f)},
        {"context frame", true, qCVec3(0.0f, 0.0f, 0.0f), qCVec3(100.0f, 0.0f, 0.0f), qCVec3(-1.0f, 0.0f, 0.0f)},
        {"target on the eye", false, qCVec3(5.0f, 0.0f, 0.0f), qCVec3(0.5f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 1.0f)},
        {"target within the bound", false, qCVec3(5.001f, 0.0f, 0.0f), qCVec3(0.5f, 0.0f, 0.0f), qCVec3(0.0f, 0.0f, 1.0f)},
        {"target past the bound", false, qCVec3(5.002f, 0.0f, 0.0f), qCVec3(0.5f, 0.0f, 0.0f), qCVec3(1.0f, 0.0f, 0.0f)},
    };
    qCDebugDrawInfo const oInfo = qCamBlocDrawInfo();
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.szName);
        qCCinematicContext oContext;
        oContext.m_m4Origin.SetRow(3, qCVec3(100.0f, 0.0f, 0.0f));
        qCCamAnimPointsCineBloc o;              // start (5, 0, 0), end (0, 0, 5), end target the origin
        o.m_pContext = &oContext;
        o.m_bUseContextTransform = c.bContextTransform;
        o.m_v3EnginePosOffset = qCVec3(0.5f, 0.0f, 0.0f);
        o.m_v3StartTarget = c.vStartTarget;
        o.m_fFov = 40.0f;
        qCRecordingImRenderer oRenderer;
        o.DebugDraw(oRenderer, oInfo, 0.5f);
        ASSERT_EQ(oRenderer.m_vDrawn.size(), 3u + 2u * 15u) << oRenderer.Log();
        qCVec3 const vStart = qCVec3(5.0f, 0.0f, 0.0f) + c.vOffset, vEnd = qCVec3(0.0f, 0.0f, 5.0f) + c.vOffset;
        qCVec3 const vStartTarget = c.vStartTarget + c.vOffset, vEndTarget = c.vOffset;
        qCVec3 const aLines[3][2] = {{vStart, vEnd}, {vStart, vStartTarget}, {vEnd, vEndTarget}};
        for (unsigned int u = 0; u < 3; ++u)
        {
            qCRecordingImRenderer::qSPrimitive const& r = oRenderer.m_vDrawn[u];
            ASSERT_EQ(r.m_vPoints.size(), 2u);
            PointsExpectVec(r.m_vPoints[0], aLines[u][0], "from");
            PointsExpectVec(r.m_vPoints[1], aLines[u][1], "to");
            EXPECT_EQ(r.m_oOptions.m_cColor, oInfo.m_oDefaultOptions.m_cColor) << u;
            EXPECT_EQ(r.m_oOptions.m_fSize, 3.0f) << u;
        }
        qCVec3 const aEyes[2] = {vStart, vEnd};
        qCVec3 const aForwards[2] = {c.vStartForward, qCVec3(0.0f, 0.0f, -1.0f)};
        for (unsigned int u = 0; u < 2; ++u)
        {
            SCOPED_TRACE(u == 0 ? "start" : "end");
            qSCamBlocDrawnFrustum const f = qSCamBlocDrawnFrustum::Read(oRenderer, 3 + 15 * u);
            ASSERT_TRUE(f.m_bFound);
            EXPECT_NEAR((f.m_vEye - aEyes[u]).GetNorm(), 0.0f, 1e-3f);
            PointsExpectVec(f.m_vForward, aForwards[u], "forward");
            EXPECT_NEAR(f.m_fFovDegrees, 40.0f, 1e-2f);
            EXPECT_EQ(f.m_cColor, oInfo.m_oDefaultOptions.m_cColor);
        }
    }
}
