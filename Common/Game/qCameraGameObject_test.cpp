// The camera object on a game scene with its game and camera context: follow
// offsets, the lazy look-at, the step, direct and modifier modes, targets
// that resolve or not, checks, the debug drawing, stored forms and old data.
#include "Common/Game/qCameraGameObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Game/qGoCptAnimTrack.h"
#include "Common/Game/qOmniLightGo.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qObjectFile_testutil.h"
#include "Common/Game/qCameraGo_testutil.h"
#include "Common/Math/qImRenderer_testutil.h"

namespace
{
// Places the camera at (0, 0, 10) looking at the origin, with one target object in the same world.
// Tests set the camera's fields first and then call Start(), which activates the camera and puts
// its step into the scene's scheduler. Frame() afterwards runs the step with the given time delta.
struct CameraGoFixture : ::testing::Test
{
    CameraGoFixture()
        : m_roTarget(m_oWorld.Add<qCCameraTestTarget>("Target")),
          m_roCamera(m_oWorld.AddCamera("Cam", qCVec3(0.0f, 0.0f, 10.0f), qCVec3::Null))
    {
        m_roCamera.m_bActiveOnStart = true;
    }
    // The step is found by its priority and the camera's class id 5710 together, so a null result
    // means this camera class has nothing scheduled at that priority.
    bool InStep() { return m_oWorld.m_oScene.GrabScheduler().FindSingleStepByPriorityAndId(60, 5710) != nullptr; }

    // Must stay declared before the two references. Members are initialised in declaration order,
    // and both references bind to objects that this world creates.
    qCCameraTestWorld m_oWorld;
    qCCameraTestTarget& m_roTarget;
    qCCameraTestCamera& m_roCamera;
};
// Holds one embedded animation-track component: the old stored forms carry one.
class qCCameraGoTrackHolder : public qISerializable
{
    qDECLARE_CLASS(qCCameraGoTrackHolder, qISerializable, 920169)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    bool Serialize(qISerializer& a_roSerializer) override
    {
        // A default track held only for the call. Just the text it produces matters:
        // CameraGoOldText cuts the track's class rows and body out of a saved holder.
        qCGoCptAnimTrack o;
        return a_roSerializer.Serialize(o, "");
    }
};

// Stores a camera it does not own, embedded.
class qCCameraGoHolder : public qISerializable
{
    qDECLARE_CLASS(qCCameraGoHolder, qISerializable, 920168)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }
    // The camera is serialized in place through the pointer, so a load writes straight into the
    // caller's object and the caller can still inspect its fields after a failed load. A null
    // pointer makes the call return false.
    bool Serialize(qISerializer& a_roSerializer) override { return m_pCamera && a_roSerializer.Serialize(*m_pCamera, ""); }
    qCCameraGameObject* m_pCamera = nullptr;
};

// The values every old form stores, each distinct from its default.
struct qSCameraGoOldValues
{
    // The bool is written for minors 7 to 18 and the integer from minor 19 on, so one stored form
    // holds only one of them. The integer 2 reads back as CameraLocal, the bool true as
    // TargetLocal.
    bool m_bOffsetBool = true;
    int m_iOffsetMode = 2;
};

// Returns the lines without their line ends. Only text closed by a line end counts: "a\nb\n" gives
// a and b, while "a\nb" gives just a.
std::vector<std::string> CameraGoSplit(std::string const& a_s)
{
    std::vector<std::string> v;
    size_t u = 0;
    for (size_t n; (n = a_s.find('\n', u)) != std::string::npos; u = n + 1)
        v.push_back(a_s.substr(u, n - u));
    return v;
}

// A stored camera of that minor as the table of its stored form lays it out,
// written by hand from the current form's header and game-object part.
std::string CameraGoOldText(unsigned int a_uMinor, qSCameraGoOldValues const& a_r)
{
    // A blank camera is saved in today's form to borrow its header and game-object lines. Only the
    // camera's own fields, which follow those, are written by hand below.
    qCCameraGameObject oBlank;
    std::vector<std::string> const vCurrent = CameraGoSplit(qTestSaveText(oBlank));
    qCCameraGoTrackHolder oHolder;
    std::vector<std::string> const vHolder = CameraGoSplit(qTestSaveText(oHolder));
    std::string sOut;
    std::vector<std::string> vClasses;
    size_t uLine = 0;
    // Leaves uLine on the "*Objects=0" row, which the copy of the game-object part counts from.
    // The saved text must contain that row, as the loop has no other end.
    for (; vCurrent[uLine] != "*Objects=0"; ++uLine)
    {
        std::string const& r = vCurrent[uLine];
        // The count row is dropped here and written again once the track's classes are added. This
        // test has to come before the "*Class" one, whose prefix also matches "*Classes=".
        if (r.rfind("*Classes=", 0) == 0)
            continue;
        // Only the camera's own row changes: minor 3 turns its version into (1.3), which is what
        // makes the loader read the older layout. The other class rows are copied as they are.
        if (r.rfind("*Class0=", 0) == 0)
            vClasses.push_back("*Class0=qCCameraGameObject[5710](1." + std::to_string(a_uMinor) + ")<[6034]");
        else if (r.rfind("*Class", 0) == 0)
            vClasses.push_back(r);
        else
            sOut += r + "\n";
    }
    // The track's two classes, numbered after the camera's own.
    std::string const sTrackClass = std::to_string(vClasses.size());
    // The first seven characters, such as "*Class2", are cut and replaced by the next free number,
    // keeping everything from the equals sign on. sTrackClass was taken before this loop, so it
    // names the first of the two appended rows. They are added for every minor, even one that
    // stores no track.
    for (std::string const& r : vHolder)
        if (r.rfind("*Class2=", 0) == 0 || r.rfind("*Class3=", 0) == 0)
            vClasses.push_back("*Class" + std::to_string(vClasses.size()) + r.substr(7));
    sOut += "*Classes=" + std::to_string(vClasses.size()) + "\n";
    for (std::string const& r : vClasses)
        sOut += r + "\n";
    // These rows match the three at uLine in the current form: the object count, the object's
    // class and the opening brace. The game-object part therefore begins at uLine + 3.
    sOut += "*Objects=0\nObject=C0\n{\n";
    // The game-object part: the ten lines after the opening brace.
    for (size_t u = uLine + 3; u < uLine + 13; ++u)
        sOut += vCurrent[u] + "\n";
    // The helpers append one or more rows to sOut, so the order of the calls below is the stored
    // field order. Lists of calls are joined by comma operators, which run left to right; passing
    // them as function arguments would not guarantee that order.
    auto const F = [&sOut](float a_f) { sOut += "f|=" + std::to_string(a_f) + "\n"; };
    auto const B = [&sOut](bool a_b) { sOut += std::string("b|=") + (a_b ? "1" : "0") + "\n"; };
    // A reference takes two rows, the integer and then the target's name, so leaving out either
    // would shift every field after it.
    auto const P = [&sOut](char const* a_sz) { sOut += std::string("i|=2\ns|=") + a_sz + "\n"; };
    auto const V = [&F](float x, float y, float z) { F(x), F(y), F(z); };
    auto const Colour = [&sOut]() { sOut += "f|r=0.1\nf|g=0.2\nf|b=0.3\nf|a=0.4\n"; };
    unsigned int const u = a_uMinor;
    // The position and then the target position, the two fields written for every minor.
    V(1.0f, 2.0f, 3.0f);
    V(4.0f, 5.0f, 6.0f);
    // Minors 1 to 4 carry an embedded animation track between the target position and the target
    // reference. Its body is copied from the holder's text: copying starts after the "=C" row,
    // skips the opening brace and stops at the first closing one. The heading is rewritten with
    // the track's class number in this file.
    if (u >= 1 && u <= 4)
    {
        sOut += "=C" + sTrackClass + "\n{\n";
        bool bIn = false;
        for (std::string const& r : vHolder)
        {
            if (r.rfind("=C", 0) == 0)
            {
                bIn = true;
                continue;
            }
            if (bIn && r == "}")
                break;
            if (bIn && r != "{")
                sOut += r + "\n";
        }
        sOut += "}\n";
    }
    // From here each block is added by the minor that introduced it and stays in place for later
    // ones, unless an upper bound is given. A new field belongs at the end under a new minor;
    // inserting one earlier would change the older forms.
    if (u >= 2)
        P("scene:T"), V(7.0f, 8.0f, 9.0f);
    if (u >= 3)
        F(45.0f);
    // The same fog values in two layouts. Minors 3 to 10 store enabled, start, end and colour;
    // from 11 on there is a leading integer, then colour, start, end and enabled last. Both must
    // load as start 11 and end 22.
    if (u >= 11)
        sOut += "u|=0\n", Colour(), F(11.0f), F(22.0f), B(true);
    else if (u >= 3)
        B(true), F(11.0f), F(22.0f), Colour();
    // Stored as false on purpose: minor 3 has no such row and must load as active on start, so the
    // loaded value shows which path was taken.
    if (u >= 4)
        B(false);
    if (u >= 6)
        B(true);
    // The offset mode as a bool. Minor 19 stops writing it here and stores an integer as the very
    // last field instead, so the two rows never appear together.
    if (u >= 7 && u <= 18)
        B(a_r.m_bOffsetBool);
    // The first of the two is the look-at speed, expected as 2 by the table of old forms.
    if (u >= 8)
        F(2.0f), F(3.0f);
    // The first half of the on-list. The second half came with minor 15 and sits after the
    // off-list, so L5 to L8 have to be read into slots 4 to 7 of the same array.
    if (u >= 9)
        P("scene:L1"), P("scene:L2"), P("scene:L3"), P("scene:L4");
    if (u >= 10)
        F(0.5f);
    if (u >= 12)
        P("scene:O1"), P("scene:O2"), P("scene:O3"), P("scene:O4");
    if (u >= 13)
        B(true);
    if (u >= 14)
        F(0.3f), F(0.4f);
    if (u >= 15)
        P("scene:L5"), P("scene:L6"), P("scene:L7"), P("scene:L8");
    if (u >= 16)
        V(5.0f, 6.0f, 7.0f);
    if (u >= 17)
        F(0.5f), F(900.0f);
    if (u >= 18)
        B(false);
    if (u >= 19)
        sOut += "i|=" + std::to_string(a_r.m_iOffsetMode) + "\n";
    return sOut + "}\n";
}
} // namespace
qIMPLEMENT_CLASS(qCCameraGoTrackHolder);
qIMPLEMENT_CLASS(qCCameraGoHolder);

// The camera stands at the target plus the offset, unless the offset has neither an x nor a z
// part. Such an offset is replaced whole by (1, 0, 0), its height dropped too: with the target at
// (3, 1, -2), an offset of (0, 5, 0) gives (4, 1, -2). Half a unit along z is enough to keep (0,
// 5, 0.5), giving (3, 6, -1.5).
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
        // The delta must be above zero, since the camera leaves the game camera as it is in a
        // paused frame.
        m_oWorld.Frame(0.1f);
        CameraTestExpectNear(m_oWorld.GameCamera().m_vPos, m_roTarget.m_vPos + r.m_vExpected, "the view");
        CameraTestExpectNear(m_roCamera.GetPos(), m_roTarget.m_vPos + r.m_vExpected, "the object follows");
        CameraTestExpectNear(m_oWorld.GameCamera().m_vTarget, m_roTarget.m_vPos, "looking at the target");
    }
}

// The target's place on the screen, measured in half heights, is compared with the dead zone of
// 0.2 on each axis. Inside it the look-at holds; outside, it covers a part of the way that grows
// with the excess and with speed times delta. Each frame projects with the pose of the one before,
// so the order of the frames matters.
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
    // With fHalf about 7.0, this lies 0.19 half heights off centre on both axes, just short of the
    // 0.2 limit. The negative y shows that the distance counts, not its sign.
    m_roTarget.m_vPos = qCVec3(0.19f * fHalf, -0.19f * fHalf, 0.0f);
    m_oWorld.Frame(0.5f);
    CameraTestExpectNear(m_roCamera.GetLookAt(), qCVec3::Null, "inside the zone: held");
    // Now 0.7 and 0.3 half heights off centre, so the excess over the zone is 0.5 and 0.1. The
    // larger excess times w gives 0.5 x 0.5 = 0.25, and the look-at moves from the origin to about
    // (1.23, 0.53, 0).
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
    // Guards the check before it. If rolling about the smoothed point gave nearly the same up
    // vector, that check would pass whichever point the camera used.
    qCVec3 const vTowardLookAt = qCCamera::ComputeRollUp(0.5f, m_roCamera.GetPos(), vExpected);
    EXPECT_GT((vTowardLookAt - m_oWorld.GameCamera().m_vRequiredUp).GetNorm(), 1e-3f) << "the cases must differ";
    // A paused frame leaves the look-at where it was (w = 0).
    qCVec3 const vBefore = m_roCamera.GetLookAt();
    // A full half height off centre on both axes, well outside the zone, so the look-at would move
    // if any time passed.
    m_roTarget.m_vPos = qCVec3(fHalf, fHalf, 0.0f);
    m_oWorld.Frame(0.0f);
    CameraTestExpectNear(m_roCamera.GetLookAt(), vBefore, "paused");
}

// A target level with the camera has zero depth in the view, and a projection that divides by it
// yields infinity or NaN. The look-at is carried from frame to frame, so one bad value would stay.
// Such a target counts as outside the zone, with the plain weight w.
TEST_F(CameraGoFixture, ATargetOnTheCameraPlaneNeverPoisonsTheLookAt)
{
    m_roCamera.m_oTargetGo.SetTargetName("scene:Target"_qs);
    m_roCamera.m_fLookAtSpeed = 1.0f;
    m_oWorld.Start();
    m_oWorld.Frame(0.5f);
    struct
    {
        // The first case goes from the origin to (2.5, 0, 5), halfway to the target. The second
        // target is the camera's own position, which has zero depth whichever way the camera
        // looks. The starting look-at then depends on the case before, hence the fresh vBefore in
        // each round.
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
        // Back to an ordinary target, to show that the look-at stays usable in the frame after.
        m_roTarget.m_vPos = qCVec3::Null;
        m_oWorld.Frame(0.5f);
        qCVec3 const vAfter = m_roCamera.GetLookAt();
        EXPECT_TRUE(std::isfinite(vAfter.m_fX) && std::isfinite(vAfter.m_fY) && std::isfinite(vAfter.m_fZ)) << r.m_szCase;
    }
}

// Start() adds the step and GameStop() removes it, as _Deactivate() does. Two effects are kept
// apart: writing the game camera needs a delta above zero, while counting as active only needs the
// camera to be applied in the update.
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
    // Activated again so that GameStop() has a step and an activated state to undo; otherwise the
    // last two checks would hold without it.
    m_roCamera._Activate();
    m_oWorld.m_oScene.GameStop();
    EXPECT_FALSE(InStep());
    EXPECT_FALSE(m_roCamera.IsActivated());
}

// With direct application off, the camera fills its position modifier instead of writing the game
// camera. The modifier hangs under the context's root from Start() to GameStop(), and the
// context's tree carries its values to the game camera, so the view ends up in the same place by
// another route.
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

// A resolved target gives its position plus the offset, (2, 0, 0) + (1, 0, 0) = (3, 0, 0) in World
// mode. TargetLocal turns the offset by the target's rotation first. CameraLocal leaves it out of
// the look-at and hands it over through ComputePostOffset. Without a resolved target the stored
// point is used as it is, with no offset added.
TEST_F(CameraGoFixture, TargetsAndOffsets)
{
    m_roCamera.m_v3TargetPos = qCVec3(-4.0f, 0.0f, 0.0f);
    m_roCamera.m_v3TargetOffset = qCVec3(1.0f, 0.0f, 0.0f);
    m_roTarget.m_vPos = qCVec3(2.0f, 0.0f, 0.0f);
    m_roTarget.m_qRot.SetFromEuler(qCVec3(0.0f, 1.5707964f, 0.0f));
    m_oWorld.Start();
    qCVec3 const vTurned = m_roTarget.m_qRot.TransformVector(qCVec3(1.0f, 0.0f, 0.0f));
    // A quarter turn moves the tip of a unit vector by about 1.41. Without a real turn, World and
    // TargetLocal would give the same look-at and the table could not tell them apart.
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
        // The name changes after Start(), so the reference is resolved again by hand before the
        // frame reads it.
        m_roCamera.m_oTargetGo._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
        m_roCamera.m_eOffsetMode = r.m_eMode;
        m_oWorld.Frame(0.25f);
        CameraTestExpectNear(m_oWorld.GameCamera().m_vTarget, r.m_vLookAt, r.m_szTarget);
        // The offset has length 1, so a limit of 0.5 separates a post offset that is applied from
        // one that is zero.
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
    // Removed from the scene but not destroyed, so a camera that still read the object would look
    // at (100, 100, 100) and fail the check instead of touching freed memory.
    m_oWorld.m_oScene.RemoveGameObject(m_roTarget);
    m_roTarget.m_vPos = qCVec3(100.0f, 100.0f, 100.0f);     // what a gone object would hold
    m_roCamera.OnPostGameRegister();
    m_oWorld.Frame(0.25f);
    EXPECT_EQ(m_roCamera.GetTargetGo(), nullptr);
    CameraTestExpectNear(m_oWorld.GameCamera().m_vTarget, qCVec3(0.0f, -3.0f, 0.0f), "back on the stored point");
    // The object is still in the level, so it is taken out there before being destroyed; otherwise
    // the level would keep a pointer to freed memory. The fixture's m_roTarget dangles from here
    // on and must not be used again.
    m_oWorld.m_oLevel.RemoveGameObject(m_roTarget);
    qCTRegisterClass<qCCameraTestTarget>::ms_pMetaClass->DestroyObject(&m_roTarget);
}

// Lights switch when a camera enters the stage, and only on the change from off to on. The
// camera's lists name single lights, while roOther first switches off every light of the scene.
TEST_F(CameraGoFixture, AStagedCameraSwitchesItsLights)
{
    qCOmniLightGo* apLights[4];
    char const* const aszNames[4] = {"L1", "L2", "L3", "L4"};
    for (unsigned int u = 0; u < 4; ++u)
        apLights[u] = &m_oWorld.Add<qCOmniLightGo>(aszNames[u]);
    qCCameraTestCamera& roOther = m_oWorld.AddCamera("Other", qCVec3::Null, qCVec3::UnitZ);
    // The used slots are spread out, with empty ones between them and an unknown name in slot 0,
    // so a loop that stopped at the first unusable slot would miss L1 and L2.
    m_roCamera.m_aoLightOnPtr[5].SetTargetName("level:L1"_qs);
    m_roCamera.m_aoLightOffPtr[2].SetTargetName("level:L2"_qs);
    m_roCamera.m_aoLightOnPtr[0].SetTargetName("level:Nobody"_qs);
    roOther.m_bSwitchOffOtherLights = true;
    roOther.m_aoLightOnPtr[0].SetTargetName("level:L3"_qs);
    roOther.m_aoLightOffPtr[0].SetTargetName("level:L4"_qs);
    m_oWorld.Start();
    // One digit for each light, L1 to L4 from left to right, 1 meaning enabled.
    auto const States = [&apLights]()
    {
        std::string s;
        for (qCOmniLightGo* p : apLights)
            s += p->IsCameraEnabled() ? "1" : "0";
        return s;
    };
    apLights[0]->SetCameraEnabled(false);
    ASSERT_EQ(States(), "0111");
    m_roCamera.SetCameraStageActive(true);
    EXPECT_EQ(States(), "1011") << "on-list on, off-list off, the others as they were";
    // L2 is switched on by hand so that a repeated application would show. The camera is already
    // on stage, so the second call must leave L2 alone.
    apLights[1]->SetCameraEnabled(true);
    m_roCamera.SetCameraStageActive(true);
    EXPECT_EQ(States(), "1111") << "no change, nothing applied";
    // Staged again after a scene change: the lights are applied once more.
    m_roCamera.OnPostGameRegister();
    EXPECT_EQ(States(), "1011");
    m_roCamera.SetCameraStageActive(false);
    EXPECT_EQ(States(), "1011") << "leaving the stage switches nothing";
    // Every light of the scene off first, then the on-list; the off-list unused.
    roOther.SetCameraStageActive(true);
    // L1 and L3 were on before. The sweep turns off all four, then the on-list brings back L3
    // alone.
    EXPECT_EQ(States(), "0010");
}

// Each name that finds nothing gives one entry: the target first, then the on-list, then the
// off-list. Messages count slots from one, so array index 2 is reported as ptr3 and index 3 as
// ptr4.
TEST_F(CameraGoFixture, GameChecksNameTheUnresolvedReferences)
{
    m_roCamera.m_oTargetGo.SetTargetName("scene:Nobody"_qs);
    m_roCamera.m_aoLightOnPtr[2].SetTargetName("level:NoLight"_qs);
    m_roCamera.m_aoLightOffPtr[3].SetTargetName("level:NoLight"_qs);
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
    // The target gets a name that exists and the two light slots are emptied. An empty slot is not
    // an unresolved reference, so nothing is left to report.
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
    // The context now holds a pointer to the camera. Taking the level out of the scene has to
    // clear it, or the context would go on pointing at a camera that is no longer registered.
    m_oWorld.m_pContext->SetActiveCamera(m_roCamera);
    ASSERT_EQ(m_oWorld.m_pContext->GetRequestedCamera(), &m_roCamera);
    m_oWorld.m_oScene.GameStop();
    m_oWorld.m_oScene.RemoveLevel(m_oWorld.m_oLevel);
    // The level was taken out by hand, so the world's own flag is brought in line.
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
    // Clears the recorder before each drawing, so a log holds one drawing and two logs can be
    // compared as whole strings.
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
    // Equal to the emphasised drawing, colour included, although emphasis is now off: recent use
    // alone draws the camera deep.
    EXPECT_EQ(Frustum(), sDeep) << "applied within 0.2 s";
    m_roCamera._Deactivate();
    m_oWorld.Frame(0.1f);
    // After two frames 0.1 + 0.15 = 0.25 s have passed without the camera being applied, beyond
    // the 0.2 s for which it counts as in use.
    m_oWorld.Frame(0.15f);
    std::string const sIdle = Frustum();
    EXPECT_NE(sIdle.find("c(0 0 1 1)"), std::string::npos) << "idle cameras in blue: " << sIdle;
    m_roCamera.SetVisible(false);
    EXPECT_EQ(Frustum(), "");
}


TEST(CameraGoStored, OldDataLoadsWithTheConversionsOfItsMinor)
{
    // The current form written by hand reads back: the generator is faithful.
    qCCameraGameObject oCurrent;
    // The empty braces keep the default old values, so the stored offset mode is 2. If this load
    // fails, the hand-written layout no longer matches the current form, and the results for older
    // minors mean little.
    ASSERT_TRUE(qTestLoadText(CameraGoOldText(19, {}), oCurrent)) << CameraGoOldText(19, {});
    EXPECT_EQ(oCurrent.m_eOffsetMode, qECameraGoOffsetMode::CameraLocal);
    EXPECT_EQ(oCurrent.m_oNearFar, qCFloatInterval(0.5f, 900.0f));
    EXPECT_STREQ(oCurrent.m_aoLightOnPtr[7].GetTargetName().m_sz, "scene:L8");
    EXPECT_STREQ(oCurrent.m_aoLightOffPtr[3].GetTargetName().m_sz, "scene:O4");

    struct
    {
        // Each row gives the values expected after loading that minor. Fields the minor does not
        // store are expected at 0, an empty name, false, or the range 0.1 to 5000, so a row also
        // shows that nothing was read from a field that is not there yet.
        unsigned int m_uMinor;
        bool m_bActiveOnStart;
        float m_fFov;
        bool m_bFogEnabled;
        float m_fFogStart, m_fFogEnd, m_fFogRed;
        float m_fLookAtSpeed, m_fRoll;
        char const* m_szLightOff1;
        bool m_bSwitchOff;
        qCFloatInterval m_oNearFar;
    } const aCases[] = {
        // Minor 3: fog as enabled, start, end, colour, and active on start.
        {3, true, 45.0f, true, 11.0f, 22.0f, 0.1f, 0.0f, 0.0f, "", false, qCFloatInterval(0.1f, 5000.0f)},
        {4, false, 45.0f, true, 11.0f, 22.0f, 0.1f, 0.0f, 0.0f, "", false, qCFloatInterval(0.1f, 5000.0f)},
        {10, false, 45.0f, true, 11.0f, 22.0f, 0.1f, 2.0f, 0.5f, "", false, qCFloatInterval(0.1f, 5000.0f)},
        // Minor 12: one fog record.
        {12, false, 45.0f, true, 11.0f, 22.0f, 0.1f, 2.0f, 0.5f, "scene:O1", false, qCFloatInterval(0.1f, 5000.0f)},
        {18, false, 45.0f, true, 11.0f, 22.0f, 0.1f, 2.0f, 0.5f, "scene:O1", true, qCFloatInterval(0.5f, 900.0f)},
    };
    for (auto const& r : aCases)
    {
        qCCameraGameObject o;
        ASSERT_TRUE(qTestLoadText(CameraGoOldText(r.m_uMinor, {}), o)) << r.m_uMinor;
        EXPECT_EQ(o.m_v3Pos, qCVec3(1.0f, 2.0f, 3.0f)) << r.m_uMinor;
        EXPECT_EQ(o.m_v3TargetPos, qCVec3(4.0f, 5.0f, 6.0f)) << r.m_uMinor;
        EXPECT_STREQ(o.m_oTargetGo.GetTargetName().m_sz, "scene:T") << r.m_uMinor;
        EXPECT_EQ(o.m_bActiveOnStart, r.m_bActiveOnStart) << r.m_uMinor;
        EXPECT_EQ(o.m_fFovHeight, r.m_fFov) << r.m_uMinor;
        EXPECT_EQ(o.m_oFog.m_bEnabled, r.m_bFogEnabled) << r.m_uMinor;
        EXPECT_EQ(o.m_oFog.m_fNear, r.m_fFogStart) << r.m_uMinor;
        EXPECT_EQ(o.m_oFog.m_fFar, r.m_fFogEnd) << r.m_uMinor;
        // 0.1 and 0.4 have no exact float form and pass through text, hence the tolerance. Loaded
        // values such as 45, 22 and 0.5 are exact and are compared directly.
        EXPECT_NEAR(o.m_oFog.m_cColor.m_fR, r.m_fFogRed, 1e-6f) << r.m_uMinor;
        EXPECT_NEAR(o.m_oFog.m_cColor.m_fA, 0.4f, 1e-6f) << r.m_uMinor;
        EXPECT_EQ(o.m_fLookAtSpeed, r.m_fLookAtSpeed) << r.m_uMinor;
        EXPECT_EQ(o.m_fRoll, r.m_fRoll) << r.m_uMinor;
        EXPECT_STREQ(o.m_aoLightOffPtr[0].GetTargetName().m_sz, r.m_szLightOff1) << r.m_uMinor;
        EXPECT_EQ(o.m_bSwitchOffOtherLights, r.m_bSwitchOff) << r.m_uMinor;
        EXPECT_EQ(o.m_oNearFar, r.m_oNearFar) << r.m_uMinor;
        // Default old values store the bool as true, which becomes TargetLocal. Minors below 7
        // store no mode and load as World.
        EXPECT_EQ(o.m_eOffsetMode, r.m_uMinor >= 7 ? qECameraGoOffsetMode::TargetLocal : qECameraGoOffsetMode::World)
            << r.m_uMinor;
    }
    // Minors 7 to 18 carry the offset mode as a bool.
    for (unsigned int u = 7; u <= 18; ++u)
        for (bool b : {false, true})
        {
            qCCameraGameObject o;
            // Starts on the one mode that neither bool value maps to, so the check fails if the
            // load leaves the field untouched.
            o.m_eOffsetMode = qECameraGoOffsetMode::CameraLocal;
            ASSERT_TRUE(qTestLoadText(CameraGoOldText(u, {b, 0}), o)) << u;
            EXPECT_EQ(o.m_eOffsetMode, b ? qECameraGoOffsetMode::TargetLocal : qECameraGoOffsetMode::World) << u;
        }
    // Minor 19: a value outside the enumeration fails and leaves the field
    // (the camera sits in a holder: a failed main object is rebuilt).
    qCCameraGameObject oKept;
    oKept.m_eOffsetMode = qECameraGoOffsetMode::CameraLocal;
    qCCameraGoHolder oHolder;
    oHolder.m_pCamera = &oKept;
    std::string const sHeld = qTestSaveText(oHolder);
    // The offset mode is the last stored field, so the text ends in its row and the closing braces
    // of camera and holder: 5 + 2 + 2 = 9 characters. The cases below cut off exactly this tail,
    // and a new field after the mode would break that.
    ASSERT_EQ(sHeld.substr(sHeld.size() - 9), "i|=2\n}\n}\n");
    struct
    {
        // The valid values are 0 to 2. Besides a good one, the cases try the first value past the
        // end, a negative one and the largest int, which all must be refused with the field still
        // at CameraLocal.
        int m_iStored;
        bool m_bLoads;
        qECameraGoOffsetMode::EType m_eAfter;
    } const aModes[] = {{1, true, qECameraGoOffsetMode::TargetLocal},
                        {3, false, qECameraGoOffsetMode::CameraLocal},
                        {-1, false, qECameraGoOffsetMode::CameraLocal},
                        {0x7FFFFFFF, false, qECameraGoOffsetMode::CameraLocal}};
    for (auto const& r : aModes)
    {
        qCCameraGameObject oTarget;
        oTarget.m_eOffsetMode = qECameraGoOffsetMode::CameraLocal;
        qCCameraGoHolder oInto;
        oInto.m_pCamera = &oTarget;
        std::string const s =
            sHeld.substr(0, sHeld.size() - 9) + "i|=" + std::to_string(r.m_iStored) + "\n}\n}\n";
        EXPECT_EQ(qTestLoadText(s, oInto), r.m_bLoads) << r.m_iStored;
        EXPECT_EQ(oTarget.m_eOffsetMode, r.m_eAfter) << r.m_iStored;
    }
}

TEST(CameraGoStored, EveryFieldRoundTripsInTextAndBinary)
{
    qCCameraGameObject o;
    o.SetGoName("Cam"_qs);
    o.m_v3Pos = qCVec3(1.0f, 2.0f, 3.0f);
    o.m_v3TargetPos = qCVec3(4.0f, 5.0f, 6.0f);
    o.m_oTargetGo.SetTargetName("scene:T"_qs);
    o.m_v3TargetOffset = qCVec3(7.0f, 8.0f, 9.0f);
    o.m_fFovHeight = 33.0f;
    o.m_oFog.m_bEnabled = true;
    o.m_oFog.m_fNear = 12.0f;
    o.m_bActiveOnStart = true;
    o.m_bFollowTarget = true;
    o.m_fLookAtSpeed = 1.5f;
    o.m_fLookAtReserved = 7.0f;
    o.m_aoLightOnPtr[6].SetTargetName("scene:On7"_qs);
    o.m_fRoll = -0.25f;
    o.m_aoLightOffPtr[1].SetTargetName("scene:Off2"_qs);
    o.m_bSwitchOffOtherLights = true;
    o.m_v2LookAtDeadZone = qCVec2(0.1f, 0.6f);
    o.m_v3FollowOffset = qCVec3(0.0f, 2.0f, 0.0f);
    o.m_oNearFar = qCFloatInterval(2.0f, 300.0f);
    o.m_bApplyToGameCamera = false;
    o.m_eOffsetMode = qECameraGoOffsetMode::CameraLocal;
    std::string const sText = qTestSaveText(o);
    qCCameraGameObject oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    // Comparing the saved text again covers every stored field, including those with no check of
    // their own below.
    EXPECT_EQ(qTestSaveText(oText), sText);
    EXPECT_STREQ(oText.m_aoLightOnPtr[6].GetTargetName().m_sz, "scene:On7");
    EXPECT_EQ(oText.m_v2LookAtDeadZone, qCVec2(0.1f, 0.6f));
    EXPECT_EQ(oText.m_eOffsetMode, qECameraGoOffsetMode::CameraLocal);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(o);
    qCCameraGameObject oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    EXPECT_EQ(qTestSaveBinary(oBinary), vBinary);
    // The binary copy is written as text and compared with the original's, so both forms must
    // carry the same values, not merely each agree with itself.
    EXPECT_EQ(qTestSaveText(oBinary), sText);
    // Cut anywhere, the data fails cleanly.
    for (size_t u = 8; u < vBinary.size(); u += 5)
    {
        qCCameraGameObject oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + u), oCut)) << u;
    }
}

TEST(CameraGoStored, ReflectionRows)
{
    qCMetaClass const* const p = static_cast<qCMetaClass const*>(qCMetaClassLister::GrabInstance().TryFindMetaClass(5710));
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName().m_sz, "qCCameraGameObject");
    EXPECT_STREQ(p->GetLabel().m_sz, "Camera");
    // Minor 19 is the newest layout CameraGoOldText writes. Raising the class version means
    // changing both, along with the expected end of the stored text.
    EXPECT_EQ(qGetClassInfo(*p), qSClassInfo(1, 19));
    EXPECT_TRUE(p->HasFlag(qIMetaItem::c_uFlagOption2)) << "the exposure flag";
    EXPECT_TRUE(qIGameObject::GetMetaClassCategory(*p) == qGameObjectMetaClassCategory::Render());
    qIMetaMember const* const pMethod = p->FindMember(47314138, false);
    ASSERT_NE(pMethod, nullptr);
    EXPECT_STREQ(pMethod->GetName().m_sz, "Sc_GetCameraIsActive");
    qCEnumMetaClass const* const pEnum =
        static_cast<qCEnumMetaClass const*>(qCTRegisterEnumClass<qECameraGoOffsetMode::EType, 223989689>::ms_pMetaClass);
    ASSERT_NE(pEnum, nullptr);
    EXPECT_STREQ(pEnum->GetLabel().m_sz, "Camera Offset Mode");
    ASSERT_EQ(pEnum->GetEnumValuesCount(), 3u);
    char const* const aszNames[] = {"World", "TargetLocal", "CameraLocal"};
    // The enumeration's numbers 0, 1 and 2 are what minor 19 stores, so reordering the names would
    // change the meaning of saved cameras. Each value's id follows the enumeration's own:
    // 223989689 gives 223989690 for World.
    for (unsigned int u = 0; u < 3; ++u)
    {
        qCMetaEnumValue const* const pValue = pEnum->FindEnumValue(static_cast<int>(u));
        ASSERT_NE(pValue, nullptr) << u;
        EXPECT_EQ(pValue->GetId(), 223989690u + u);
        EXPECT_STREQ(pValue->GetName().m_sz, aszNames[u]);
    }
    qCCameraGameObject const o;
    qCAxisFreedom const oRot = o.GetRotFreedom();
    EXPECT_FALSE(oRot.m_abFree[0] || oRot.m_abFree[1] || oRot.m_abFree[2]) << "moved, never turned";
    EXPECT_EQ(o.m_oFog.m_fNear, 10.0f);
    EXPECT_EQ(o.m_oFog.m_fFar, 100.0f);
    // The look-at tests above rely on this default of 0.2 without setting it.
    EXPECT_EQ(o.m_v2LookAtDeadZone, qCVec2(0.2f, 0.2f));
}

// Stored data may carry an infinite speed or a NaN zone: a paused frame
// (0 x infinity) or the zone's NaN must not leave a look-at that never clears.
TEST(CameraGoLookAt, ASpeedOrZoneOutOfRangeNeverPoisonsTheLookAt)
{
    // Infinity and NaN break ordinary range handling in different ways: infinity times a zero
    // delta is NaN, and every ordered comparison with a NaN is false, so a test for being outside
    // a limit does not catch it.
    float const fInf = std::numeric_limits<float>::infinity();
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    struct
    {
        char const* m_szCase;
        float m_fSpeed;
        qCVec2 m_vZone;
    } const aCases[] = {{"infinite speed", fInf, qCVec2(0.2f, 0.2f)},
                        {"NaN speed", fNaN, qCVec2(0.2f, 0.2f)},
                        {"NaN zone x", 1.0f, qCVec2(fNaN, 0.2f)},
                        {"NaN zone y", 1.0f, qCVec2(0.2f, fNaN)}};
    for (auto const& r : aCases)
    {
        SCOPED_TRACE(r.m_szCase);
        // A new world for each case, because a look-at spoilt by one case would carry over into
        // the next.
        qCCameraTestWorld oWorld;
        qCCameraTestTarget& roTarget = oWorld.Add<qCCameraTestTarget>("Target");
        qCCameraTestCamera& roCamera = oWorld.AddCamera("Cam", qCVec3(0.0f, 0.0f, 10.0f), qCVec3::Null);
        roCamera.m_bActiveOnStart = true;
        roCamera.m_oTargetGo.SetTargetName("scene:Target"_qs);
        roCamera.m_fLookAtSpeed = r.m_fSpeed;
        roCamera.m_v2LookAtDeadZone = r.m_vZone;
        // About 0.43 half heights off centre in x, outside a zone of 0.2, so with valid settings
        // the look-at would have to move.
        roTarget.m_vPos = qCVec3(3.0f, 1.0f, 0.0f);
        oWorld.Start();
        // Paused and running frames alternate: the first zero delta meets an untouched look-at,
        // the second one that a running frame has already changed.
        for (float fDelta : {0.0f, 0.5f, 0.0f, 0.5f})
        {
            // Straight into the scene's update: its frame entry drops a zero delta.
            qSTime t;
            t.m_fDelta = fDelta;
            oWorld.m_oScene.GameUpdate(t);
            qCVec3 const v = roCamera.GetLookAt();
            ASSERT_TRUE(std::isfinite(v.m_fX) && std::isfinite(v.m_fY) && std::isfinite(v.m_fZ)) << fDelta;
            // The view's target is checked as well as the stored look-at, since a bad value could
            // reach the game camera while the camera object's own stays finite.
            qCVec3 const vView = oWorld.GameCamera().m_vTarget;
            ASSERT_TRUE(std::isfinite(vView.m_fX) && std::isfinite(vView.m_fY) && std::isfinite(vView.m_fZ)) << fDelta;
        }
    }
}
