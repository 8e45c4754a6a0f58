// The test hero on a running scene with its game camera: stored form by
// minor, a hidden hero, tank and camera-relative steering, the yaw wrap, AI
// moves and their call, jumps with and without physics, the camera swap of
// the look mode, the animation choice, and a recorded play on a level read
// from its text file.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Game/qCameraGo_testutil.h"
#include "Common/Game/qDetectorGo.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/PhysicsGame/qBasicHeroGo.h"
#include "Common/PhysicsGame/qPhysicsGame.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/PhysicsGame/qBasicHeroPlay_testutil.h"
#include "Common/PhysicsGame/qPhysicsGame_testutil.h"
#include "Common/Render/q2dGraphPlug.h"

namespace
{
// Drives a hero through whole frames and checks its position, yaw, wanted animation and recorded
// calls. The fixture owns the world and the hero: a test sets fields and recorders first, then
// calls Start, holds keys or forces the stick, and steps time with Frames. Signals reach the
// checks through a global log, which Record fills by tag and Count reads. Key states and logs are
// global too, so the fixture clears them around a test. The stored-form test needs no scene: it
// writes older layouts with a subclass and loads them into fresh heroes.
constexpr float c_fPi = 3.1415927f;

// Writes the hero's layout of a given minor under its own class row.
class qCHeroOldWriter : public qCBasicHeroGo
{
public:
    // Fields go out in stored order and a higher minor adds its own at the end, so the tests are
    // "at least" tests. Minor 3, for example, writes the common part, the tank flag, the fall and
    // run clips and the run speed, then nothing more.
    bool Serialize(qISerializer& s) override
    {
        unsigned int const m = m_uWriteMinor;
        // This part is common to all minors, so minor 1 ends after m_bUsePhysics.
        if (!qCPosRotGo::Serialize(s) || !s.Serialize(static_cast<qISerializable&>(m_oBody), nullptr) ||
            !m_rrIdleAnim.Serialize(s, "") || !m_rrWalkAnim.Serialize(s, "") || !s.Serialize(m_fWalkSpeed, "") ||
            !s.Serialize(m_fTurnSpeed, "") || !s.Serialize(static_cast<qISerializable&>(m_oStick), nullptr) ||
            !s.Serialize(static_cast<qISerializable&>(m_oCharacter), nullptr) || !s.Serialize(m_bUsePhysics, ""))
            return false;
        // In each pair a false minor test skips the field without counting as a failure; a failed
        // write ends the chain at once, so nothing follows a broken field.
        if ((m >= 2 && !s.Serialize(m_bTankControls, "")) ||
            (m >= 3 && (!m_rrFallAnim.Serialize(s, "") || !m_rrRunAnim.Serialize(s, "") || !s.Serialize(m_fRunSpeed, ""))) ||
            (m >= 4 && (!s.Serialize(m_bShowHero, "") || !m_v2StickSmoothing.Serialize(s, ""))) ||
            (m >= 5 && !s.Serialize(m_bUseStick, "")) ||
            (m >= 6 && (!m_pCamera.Serialize(s, "") || !m_pLookCamera.Serialize(s, "") || !m_pLookMarker.Serialize(s, ""))) ||
            (m >= 7 && !m_rrTurnAnim.Serialize(s, "")) || (m >= 8 && !s.Serialize(m_fLookDistance, "")))
            return false;
        if (m >= 9 && (!m_oOnDetectorInSight.Serialize(s, "") || !m_oOnDetectorOutOfSight.Serialize(s, "") ||
                       !m_oOnDetectorActivated.Serialize(s, "") || !m_oOnJump.Serialize(s, "")))
            return false;
        if ((m >= 10 && !s.Serialize(m_fRunThreshold, "")) ||
            (m >= 11 && !qSTSerialize<qCTVector<qCTResourceRef<qCAnimation>>>::Serialize(s, m_vrrExtraAnims, "")) ||
            (m >= 12 && !s.Serialize(m_oActionProbe, "")))
            return false;
        if (m >= 13 && (!m_oOnLookModeEnter.Serialize(s, "") || !m_oOnLookModeLeave.Serialize(s, "")))
            return false;
        // Below 14 this is true without writing, otherwise the result is that of the last signal.
        return m < 14 || m_oOnAiMoveDone.Serialize(s, "");
    }
    // The default equals the minor in the class row of the saved text, so an untouched writer
    // produces a form that loads without editing the row.
    unsigned int m_uWriteMinor = 14;
};

// Rotation about y alone, with the half angle's sine in y and its cosine in w. A quarter turn
// gives about (0, 0.707, 0, 0.707). Positive yaw turns +z towards +x.
qCQuaternion YawRotation(float a_fYaw) { return qCQuaternion(0.0f, std::sin(0.5f * a_fYaw), 0.0f, std::cos(0.5f * a_fYaw)); }

// A hero at the origin facing +z; the game camera 4 m behind it looking along +z.
class Hero : public testing::Test
{
protected:
    Hero() : m_roHero(m_oWorld.Add<qCBasicHeroGo>("Hero"))
    {
        // Key states and logs outlive a test, so leftovers from an earlier one would move this
        // hero or be counted here.
        HeroPlayResetInput();
        g_vGameCallTestLog.clear();
        g_vsPhysicsTestLog.clear();
        // The view runs along (0, -1, 4), slightly downwards; its horizontal part is +z, the way
        // the hero faces.
        m_oWorld.GameCamera().m_vPos = qCVec3(0.0f, 2.0f, -4.0f);
        m_oWorld.GameCamera().m_vTarget = qCVec3(0.0f, 1.0f, 0.0f);
    }
    ~Hero() override
    {
        // The scene may be stopped already: in the play test qSPlayLevelInScene does it when the
        // test body ends, before this destructor runs.
        if (m_oWorld.m_oScene.IsStarted())
            m_oWorld.m_oScene.GameStop();
        // The context leaves after the scene has stopped, and only if the last Start put it in.
        if (m_bPhysics)
            m_oWorld.m_oScene.RemoveSceneContext(m_oPhysics);
        HeroPlayResetInput();
        g_vGameCallTestLog.clear();
    }
    // The physics context joins before the scene starts, so it is there when the objects come into
    // play. Without it a hero that asks for physics has no world to make a body in.
    void Start(bool a_bPhysics = false)
    {
        m_bPhysics = a_bPhysics;
        if (a_bPhysics)
            m_oWorld.m_oScene.AddSceneContext(m_oPhysics);
        m_oWorld.Start();
    }
    // With the default step, 60 frames are one second of play, which is how the distances and
    // angles in the tests are worked out.
    void Frames(int a_iCount, float a_fDelta = 1.0f / 60.0f)
    {
        for (int i = 0; i < a_iCount; ++i)
            m_oWorld.Frame(a_fDelta);
    }
    // A recording call tagged with the signal's name.
    static void Record(qCGameCallSignal& a_roSignal, char const* a_szTag)
    {
        // The cast holds because the signal is asked for exactly this class. The tag is what Count
        // later looks for in the log.
        auto& r = *static_cast<qCRecordingGameCall*>(a_roSignal.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass));
        r.m_sTag = qCTStr<char>(a_szTag);
    }
    static int Count(char const* a_szTag)
    {
        int i = 0;
        // The comparison is by text and a match adds 1, so the result is how often the tagged
        // signal has fired since the log was cleared.
        for (std::string const& s : g_vGameCallTestLog)
            i += s == a_szTag;
        return i;
    }

    // Declaration order matters here: the world must exist before m_roHero can refer to a hero in
    // it, and the physics context, declared first, outlives the world.
    qCPhysicsTestSceneContext m_oPhysics;
    qCCameraTestWorld m_oWorld;
    qCBasicHeroGo& m_roHero;
    // Remembers what the last Start did, for the destructor.
    bool m_bPhysics = false;
};
} // namespace

// The writer's values differ from the hero's defaults, so a loaded field shows whether it was read
// or left alone. At minor 7, for example, the run speed comes back as 4 while the look distance
// stays at its default of 10.
TEST(HeroStoredForm, EachMinorReadsItsFieldsOnly)
{
    qCHeroOldWriter oWriter;
    oWriter.m_fWalkSpeed = 1.5f;
    oWriter.m_bUsePhysics = true;
    oWriter.m_oCharacter.m_fWidth = 0.5f;
    oWriter.m_bTankControls = true;
    oWriter.m_fRunSpeed = 4.0f;
    oWriter.m_bShowHero = false;
    oWriter.m_bUseStick = false;
    oWriter.m_pCamera.SetTargetName("scene:Cam"_qs);
    oWriter.m_fLookDistance = 20.0f;
    oWriter.m_fRunThreshold = 0.8f;
    oWriter.m_vrrExtraAnims.SetLength(2, true);
    for (unsigned int m = 1; m <= 14; ++m)
    {
        SCOPED_TRACE(m);
        oWriter.m_uWriteMinor = m;
        // The text is saved under version 1.14 whatever the writer left out. The row is rewritten
        // to the minor under test, or the reader would look for fields that are not there.
        std::string const s = Replace(SaveText(oWriter), "qCBasicHeroGo[41709178](1.14)",
                                      "qCBasicHeroGo[41709178](1." + std::to_string(m) + ")");
        // A fresh hero for each minor: a reused one would keep values from the pass before and
        // hide a field that was skipped.
        qCBasicHeroGo o;
        ASSERT_TRUE(PhysicsGameLoad(s, o)) << s;
        EXPECT_EQ(o.m_fWalkSpeed, 1.5f);
        EXPECT_TRUE(o.m_bUsePhysics);
        EXPECT_EQ(o.m_oCharacter.m_fWidth, 0.5f) << "the embedded character";
        EXPECT_EQ(o.m_bTankControls, m >= 2);
        // From here on the second value of each pair is the default, which must survive when the
        // minor is too old to hold the field.
        EXPECT_EQ(o.m_fRunSpeed, m >= 3 ? 4.0f : 2.0f);
        EXPECT_EQ(o.m_bShowHero, m < 4);
        EXPECT_EQ(o.m_bUseStick, m < 5);
        EXPECT_STREQ(o.m_pCamera.GetTargetName().m_sz, m >= 6 ? "scene:Cam" : "");
        EXPECT_EQ(o.m_fLookDistance, m >= 8 ? 20.0f : 10.0f);
        EXPECT_EQ(o.m_fRunThreshold, m >= 10 ? 0.8f : 0.6f);
        EXPECT_EQ(o.m_vrrExtraAnims.GetLength(), m >= 11 ? 2u : 0u);
    }
    // The loop left the writer at minor 14, so this form matches its class row as saved and the
    // infinite run speed is the reason for refusal.
    oWriter.m_fRunSpeed = std::numeric_limits<float>::infinity();
    qCBasicHeroGo o;
    EXPECT_FALSE(PhysicsGameLoad(SaveBinary(oWriter), o)) << "a non-finite speed is refused";
}

// Up is held for half a second with tank controls on, which carries a shown hero along +z; here
// the position, the animation and the smoothed stick must all stay at rest.
TEST_F(Hero, HiddenOnStartNeverMoves)
{
    m_roHero.SetVisibleOnStart(false);
    m_roHero.m_bTankControls = true;
    Start();
    HeroPlayHold(qSInputKey::KEY_Up, true);
    Frames(30);
    EXPECT_EQ(m_roHero.GetPos(), qCVec3());
    EXPECT_EQ(m_roHero.GetWantedAnim(), qCBasicHeroGo::AnimNone);
    EXPECT_EQ(m_roHero.GetSmoothedStick(), qCVec2()) << "no input read";
}

// Two spans in a row: one second of Up for the run, then half a second of Left alone for the turn.
// The second span starts where the first ended, so z must still be 2 afterwards.
TEST_F(Hero, TankControlsRunAlongTheFacingAndTurnInPlace)
{
    m_roHero.m_bTankControls = true;
    // The run clip is named before the start, so that the hero has one to choose when AnimRun is
    // expected.
    m_roHero.m_rrRunAnim.Set("Anim"_qs, "walk.anim"_qs);
    Start();
    HeroPlayHold(qSInputKey::KEY_Up, true);
    Frames(60);
    // |y| = 1 beyond the run threshold: 2 m/s along +z.
    EXPECT_NEAR(m_roHero.GetPos().m_fZ, 2.0f, 1e-4f);
    EXPECT_NEAR(m_roHero.GetPos().m_fX, 0.0f, 1e-6f);
    EXPECT_EQ(m_roHero.GetYaw(), 0.0f);
    EXPECT_EQ(m_roHero.GetWantedAnim(), qCBasicHeroGo::AnimRun);
    // Up is released first; held together with Left it would go on moving the hero and the turn
    // would not be in place.
    HeroPlayHold(qSInputKey::KEY_Up, false);
    HeroPlayHold(qSInputKey::KEY_Left, true);
    Frames(30);
    // Half a second at π/2 radians per second is π/4, about 0.785.
    EXPECT_NEAR(m_roHero.GetYaw(), 0.5f * 1.5707964f, 1e-4f) << "Left turns towards +x at the turn speed";
    EXPECT_NEAR(m_roHero.GetPos().m_fZ, 2.0f, 1e-4f);
    EXPECT_EQ(m_roHero.GetWantedAnim(), qCBasicHeroGo::AnimTurn);
}

// The forced stick is read against the game camera, which looks along +z, so stick up (y = -1)
// means forward. Pointing away from the facing turns at full rate without a step; pointing ahead
// moves and turns in proportion to the sideways part.
TEST_F(Hero, CameraRelativeSteering)
{
    struct Case
    {
        char const* m_szName;
        qCVec2 m_vStick;        // x right, y down
        float m_fYawChange;     // per second, over one 0.1 s frame
        bool m_bMoves;
    };
    // One frame of 0.1 s at the default quarter turn per second, about 0.157 radians.
    float const fTurn = 1.5707964f * 0.1f;
    // The sideways part scales the turn in the last case: 0.6 to the right gives -0.157 * 0.6,
    // about -0.094. In the third, 0.09 is small enough to count as straight.
    Case const aCases[] = {
        {"away from the facing turns in place", qCVec2(0.0f, 1.0f), fTurn, false},
        {"away and a little left turns towards +x", qCVec2(-0.5f, 0.8f), fTurn, false},
        {"ahead, almost straight: no turn", qCVec2(0.09f, -1.0f), 0.0f, true},
        {"ahead and right turns towards -x", qCVec2(0.6f, -0.8f), -fTurn * 0.6f, true},
    };
    Start();
    // Without a dead zone the table's values take effect as written, even the small 0.09.
    m_roHero.m_oStick.m_fDeadZone = 0.0f;
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // The hero goes back to the origin facing +z, so yaw and position after the frame are the
        // change made by this case alone.
        m_roHero.SetRot(qCQuaternion::Identity);
        m_roHero.SetPos(qCVec3());
        // A forced position takes the place of the pad and keys, which could not give a direction
        // such as (-0.5, 0.8).
        m_roHero.m_oStick.m_oStick.m_bForced = true;
        m_roHero.m_oStick.m_oStick.m_vForcedPosition = c.m_vStick;
        m_oWorld.Frame(0.1f);
        EXPECT_NEAR(m_roHero.GetYaw(), c.m_fYawChange, 1e-5f);
        // Any difference from the origin counts as a move; the length of the step is not checked
        // here.
        EXPECT_EQ(m_roHero.GetPos() != qCVec3(), c.m_bMoves);
    }
}

// Starting at 3.1, a tenth of a second at 1 radian per second reaches 3.2, past π. The yaw must
// come out as 3.2 - 2π, about -3.083.
TEST_F(Hero, YawWrapsIntoTheHalfOpenTurn)
{
    m_roHero.m_bTankControls = true;
    m_roHero.m_fTurnSpeed = 1.0f;
    // The initial rotation is set before the start, which takes the hero's first facing from it.
    m_roHero.SetInitialRot(YawRotation(3.1f));
    Start();
    HeroPlayHold(qSInputKey::KEY_Left, true);
    m_oWorld.Frame(0.1f);
    EXPECT_NEAR(m_roHero.GetYaw(), 3.2f - 6.2831855f, 1e-5f);
    // The comparison is exact, and a whole turn flips a quaternion's sign: 3.2 gives y near +1 and
    // -3.083 gives y near -1. So the hero's rotation must be built from the wrapped yaw.
    qCQuaternion const q = YawRotation(m_roHero.GetYaw());
    EXPECT_EQ(m_roHero.GetRot(), q);
    // A turn speed from level data so large that a step of 2π no longer
    // changes the yaw: the wrap must still end, inside the half-open turn.
    m_roHero.m_fTurnSpeed = 1e30f;
    // Left is still held, so the step is 1e29, where neighbouring floats lie about 1e22 apart and
    // taking off 2π does nothing.
    m_oWorld.Frame(0.1f);
    // The lower end belongs to the range and the upper end does not, hence the two different
    // comparisons.
    EXPECT_GE(m_roHero.GetYaw(), -3.1415927f);
    EXPECT_LT(m_roHero.GetYaw(), 3.1415927f);
}

// The target is 5 m ahead and the hero stops two widths short of it, 0.8 m, so the walk ends near
// 4.2 m. The quarter turn follows and only then is the move done.
TEST_F(Hero, AiMoveWalksThereTurnsInPlaceAndReportsDoneOnce)
{
    Record(m_roHero.m_oOnAiMoveDone, "done");
    Start();
    m_roHero.AiMove(qCVec3(0.0f, 0.0f, 5.0f), YawRotation(0.5f * c_fPi));
    // With the stick at rest the move walks (1 m/s): 4.2 m, then a quarter turn.
    Frames(4 * 60);
    // After 4 s at 1 m/s the hero has come about 4 m, so it must still be walking.
    EXPECT_TRUE(m_roHero.Sc_AiIsMoving());
    EXPECT_EQ(m_roHero.GetWantedAnim(), qCBasicHeroGo::AnimWalk);
    // At 7 s there is room to spare: 4.2 s of walking and about 1 s for the quarter turn at the
    // default turn speed.
    Frames(3 * 60);
    EXPECT_NEAR(m_roHero.GetPos().m_fZ, 4.2f, 0.05f) << "stops within two widths";
    EXPECT_FALSE(m_roHero.Sc_AiIsMoving());
    EXPECT_GT(std::fabs(m_roHero.GetYaw()), 0.5f * c_fPi - 0.15f) << "turned in place towards the target orientation";
    // More frames after the arrival would show a done signal that fires again while the hero
    // stands.
    Frames(10);
    EXPECT_EQ(Count("done"), 1);
}

// Goes through the call's attributes, its short name and its effect in one run. Call is invoked
// directly, so no jump is needed.
TEST_F(Hero, AiMoveCallNamesItselfChecksAndSendsTheHero)
{
    qCCameraTestTarget& roDest = m_oWorld.Add<qCCameraTestTarget>("Dest");
    roDest.m_vPos = qCVec3(3.0f, 0.0f, 4.0f);
    // The jump signal serves just to create and hold the call; the cast holds because this class
    // is the one asked for.
    qCBasicHeroAiMoveCall& roCall = *static_cast<qCBasicHeroAiMoveCall*>(
        m_roHero.m_oOnJump.CreateCall(*qCTRegisterClass<qCBasicHeroAiMoveCall>::ms_pMetaClass));
    // Both pointers are what an editor sets: the call's two attributes, in order.
    qIMetaClass const& rClass = *qCTRegisterClass<qCBasicHeroAiMoveCall>::MetaClass();
    ASSERT_EQ(rClass.GetAttributes().GetLength(), 2u);
    EXPECT_STREQ(rClass.GetAttributes()[0]->GetName().m_sz, "m_pHero");
    // The offset of the attribute must be that of the member itself, or an edit would write to the
    // wrong place in the call.
    EXPECT_EQ(rClass.GetAttributes()[0]->GetAttributeOffset(0), qPhysicsGameOffset(roCall, roCall.m_pHero));
    EXPECT_STREQ(rClass.GetAttributes()[1]->GetName().m_sz, "m_pDestination");
    EXPECT_EQ(rClass.GetAttributes()[1]->GetAttributeOffset(0), qPhysicsGameOffset(roCall, roCall.m_pDestination));
    qCTString<char> s;
    roCall.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "Ai Move  to ") << "two empty pointers";
    roCall.m_pHero.SetTargetName("scene:Hero"_qs);
    // No object in the scene has this name, so the pointer has a name to show but nothing to
    // resolve to.
    roCall.m_pDestination.SetTargetName("scene:Nowhere"_qs);
    roCall.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "Ai Move scene:Hero to scene:Nowhere");
    Start();
    roCall.Call();
    EXPECT_FALSE(m_roHero.Sc_AiIsMoving()) << "an unresolved destination does nothing";
    // Naming an existing object after the start is enough: the same call now finds it and the hero
    // sets off.
    roCall.m_pDestination.SetTargetName("scene:Dest"_qs);
    roCall.Call();
    EXPECT_TRUE(m_roHero.Sc_AiIsMoving());
}

// Three situations share one key stroke: no physics world, a body in the air, and a body on the
// ground. The last one alone may jump.
TEST_F(Hero, JumpsOnlyWithABodyOnTheGroundAndTheProbesWord)
{
    m_roHero.m_bUsePhysics = true;
    Record(m_roHero.m_oOnJump, "jump");
    // Without a world the hero moves itself and never jumps.
    {
        Start(false);
        // The stroke is set by hand and not cleared between the parts, so the jump expected at the
        // end still comes from it.
        g_aInputKeyStates[qSInputKey::KEY_Space].SetFlag(qCInputKeyState::JustStroke, true);
        Frames(2);
        EXPECT_EQ(Count("jump"), 0);
        EXPECT_NE(m_roHero.GetWantedAnim(), qCBasicHeroGo::AnimFall);
        // The scene has to stop before it can start again, this time with the physics context in
        // it.
        m_oWorld.m_oScene.GameStop();
    }
    Start(true);
    // The body is fetched after the second start, since the first ran without a world to create
    // one. The test context makes bodies of this class.
    qCPhysicsTestCharacter& rBody = *static_cast<qCPhysicsTestCharacter*>(m_roHero.m_oCharacter.GetCharacter());
    // The test sets the ground contact itself, which lets it switch between falling and standing
    // without any floor.
    rBody.m_bOnGround = false;
    Frames(2);
    EXPECT_EQ(Count("jump"), 0) << "airborne";
    EXPECT_EQ(m_roHero.GetWantedAnim(), qCBasicHeroGo::AnimFall);
    rBody.m_bOnGround = true;
    Frames(2);
    // The stroke flag stays set over both frames, so more than one jump is acceptable.
    EXPECT_GE(Count("jump"), 1);
    // The signal alone is not enough: the physics log must show that the body was told to jump.
    EXPECT_NE(PhysicsGameLog().find("character#1 jump"), std::string::npos);
}

// Ctrl is held over several frames and then released. The cameras' visibility shows which is in
// use, and the two counts show that holding the key reports nothing further.
TEST_F(Hero, LookKeySwapsTheCamerasAndReportsEachChangeOnce)
{
    qCBasicCamGo& roCam = m_oWorld.Add<qCBasicCamGo>("Cam");
    qCBasicCamGo& roLook = m_oWorld.Add<qCBasicCamGo>("Look");
    m_roHero.m_pCamera.SetTargetName("scene:Cam"_qs);
    m_roHero.m_pLookCamera.SetTargetName("scene:Look"_qs);
    Record(m_roHero.m_oOnLookModeEnter, "enter");
    Record(m_roHero.m_oOnLookModeLeave, "leave");
    Start();
    // Before the key is touched the normal camera must already be the visible one and the look
    // camera hidden.
    Frames(2);
    EXPECT_TRUE(roCam.IsVisible());
    EXPECT_FALSE(roLook.IsVisible());
    HeroPlayHold(qSInputKey::KEY_Ctrl, true);
    Frames(3);
    EXPECT_TRUE(m_roHero.IsLookMode());
    EXPECT_FALSE(roCam.IsVisible());
    EXPECT_TRUE(roLook.IsVisible());
    HeroPlayHold(qSInputKey::KEY_Ctrl, false);
    Frames(3);
    EXPECT_TRUE(roCam.IsVisible());
    EXPECT_EQ(Count("enter"), 1);
    EXPECT_EQ(Count("leave"), 1);
}

// The parameter is an untyped address with its class beside it. A position is taken with the
// identity rotation, an object gives both its position and rotation, and anything else must leave
// the hero as it was.
TEST_F(Hero, AiMoveFromAScriptParameterTakesAPositionOrAnObject)
{
    qCCameraTestTarget& roDest = m_oWorld.Add<qCCameraTestTarget>("Dest");
    roDest.m_vPos = qCVec3(3.0f, 0.0f, 4.0f);
    roDest.m_qRot = YawRotation(1.0f);
    // The table holds addresses of this point and the number below, so both must live as long as
    // the cases.
    qCVec3 vPoint(-2.0f, 0.5f, 1.0f);
    float fNumber = 7.0f;
    struct Case
    {
        char const* m_szName;
        qCTypedPtr m_oParameter;
        bool m_bMoves;
        qCVec3 m_vPos;
        qCQuaternion m_qRot;
    };
    Case const aCases[] = {
        {"a position", qCTypedPtr(&vPoint, qCTRegisterClass<qCVec3>::ms_pMetaClass), true, vPoint, qCQuaternion::Identity},
        {"an object", qCTypedPtr(&roDest, qCTRegisterClass<qCCameraTestTarget>::ms_pMetaClass), true, roDest.m_vPos,
         roDest.m_qRot},
        {"anything else", qCTypedPtr(&fNumber, qCTRegisterClass<float>::ms_pMetaClass), false, qCVec3(), qCQuaternion::Identity},
        {"nothing", qCTypedPtr(), false, qCVec3(), qCQuaternion::Identity},
    };
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        m_roHero.Sc_AiStop();
        // Sets the target back to the origin before the case. Otherwise the number, which follows
        // the object in the table, would find (3, 0, 4) still there and a refused parameter could
        // not be told from an accepted one.
        m_roHero.AiMove(qCVec3(), qCQuaternion::Identity);
        m_roHero.Sc_AiStop();
        m_roHero.Sc_AiMoveToAndPlayExtraAnim(c.m_oParameter, 3, true);
        EXPECT_EQ(m_roHero.Sc_AiIsMoving(), c.m_bMoves);
        EXPECT_EQ(m_roHero.GetAiTargetPos(), c.m_vPos);
        EXPECT_EQ(m_roHero.GetAiTargetRot(), c.m_qRot);
        EXPECT_FALSE(m_roHero.Sc_IsPlayingExtraAnim()) << "the index is not used";
    }
}

// Both detectors lie on one ray and the far one is added first, so taking the first hit in the
// scene's order would pick the wrong one.
TEST_F(Hero, TheNearerDetectorOnTheLookRayIsActivatedWhateverTheOrder)
{
    // The look ray from the game camera, through two detectors 3 m and 6 m away.
    qCVec3 const vEye = m_oWorld.GameCamera().m_vPos;
    // From (0, 2, -4) to (0, 1, 0) this is (0, -1, 4), about (0, -0.243, 0.970) at unit length.
    // The near detector then sits close to (0, 1.27, -1.09) and the far one close to (0, 0.54,
    // 1.82).
    qCVec3 vDir = m_oWorld.GameCamera().m_vTarget - vEye;
    vDir.SelfNormalizeOr(qCVec3::UnitZ);
    qCDetectorGo& roFar = m_oWorld.Add<qCDetectorGo>("Far");
    qCDetectorGo& roNear = m_oWorld.Add<qCDetectorGo>("Near");
    roFar.SetInitialPos(vEye + vDir * 6.0f);
    roNear.SetInitialPos(vEye + vDir * 3.0f);
    for (qCDetectorGo* p : {&roFar, &roNear})
        p->m_oExtent.SetBox(qCVec3(0.5f, 0.5f, 0.5f));
    Record(roNear.m_oTargetEnters, "near enters");
    Record(roFar.m_oTargetEnters, "far enters");
    Record(m_roHero.m_oOnDetectorInSight, "in sight");
    Record(m_roHero.m_oOnDetectorOutOfSight, "out of sight");
    Record(m_roHero.m_oOnDetectorActivated, "activated");
    Start();
    // The ray matters in look mode, so Ctrl stays down until the end of the test.
    HeroPlayHold(qSInputKey::KEY_Ctrl, true);
    Frames(2);
    EXPECT_TRUE(m_roHero.IsDetectorInSight());
    // The stroke lasts for one frame and is then cleared by hand; left set, it could activate the
    // detector again in the next frames.
    g_aInputKeyStates[qSInputKey::KEY_Return].SetFlag(qCInputKeyState::JustStroke, true);
    m_oWorld.Frame(1.0f / 60.0f);
    g_aInputKeyStates[qSInputKey::KEY_Return].SetFlag(qCInputKeyState::JustStroke, false);
    Frames(2);
    EXPECT_EQ(Count("near enters"), 1);
    EXPECT_EQ(Count("far enters"), 0);
    EXPECT_EQ(Count("activated"), 1);
    EXPECT_FALSE(roNear.IsTargetInside()) << "activation leaves the inside flag alone";
    // Beyond the look distance nothing counts.
    m_roHero.m_fLookDistance = 2.0f;
    Frames(2);
    EXPECT_FALSE(m_roHero.IsDetectorInSight());
    HeroPlayHold(qSInputKey::KEY_Ctrl, false);
    Frames(2);
    // The detector was in view for several frames and yet counts once. Leaving look mode
    // afterwards must not report out of sight a second time.
    EXPECT_EQ(Count("in sight"), 1);
    EXPECT_EQ(Count("out of sight"), 1);
}


// What a player sees, frame by frame at 60 Hz on a level read from its text
// file: the hero without physics watched by a follow camera, with a look
// camera and a marker, driven by recorded key presses and then by an AI move.
TEST_F(Hero, RecordedPlayOnALevelWalksTurnsLooksAndFollowsAnAiMove)
{
    qCPhysicsGameTree oTree;
    qCTestFolder oFolder;
    std::string const sPath = oFolder / "Play.level.ot";
    WriteHeroPlayLevel(sPath);
    qCGameLevel oLevel;
    // A failed save leaves no file to read, so the play ends here and not on missing objects.
    ASSERT_TRUE(oLevel.LoadFromTextFile(qCTStr<char>(sPath.c_str()), nullptr, nullptr));
    qCBasicHeroGo* const pHero = HeroPlayFind<qCBasicHeroGo>(oLevel, "Player");
    qCBasicCamGo* const pCam = HeroPlayFind<qCBasicCamGo>(oLevel, "Cam");
    qCBasicCamGo* const pLook = HeroPlayFind<qCBasicCamGo>(oLevel, "Look");
    // The finder gives null for a missing name or another type, so this has to come before the
    // references below are bound.
    ASSERT_TRUE(pHero && pCam && pLook && HeroPlayFind<qCCameraTestTarget>(oLevel, "Marker"));
    qCBasicHeroGo& roHero = *pHero;
    qCBasicCamGo& roCam = *pCam;
    qCBasicCamGo& roLook = *pLook;
    Record(roHero.m_oOnLookModeEnter, "enter");
    Record(roHero.m_oOnLookModeLeave, "leave");
    Record(roHero.m_oOnAiMoveDone, "done");
    m_roHero.SetVisibleOnStart(false);          // the fixture's own hero stays out of the play
    // Key states per frame span, as a person pressed them.
    struct Span
    {
        int m_iFrames;
        unsigned int m_uKey;        // 0: nothing held
    };
    // Holds one key for the span and lets it go at the end. Keys held outside stay down, so a span
    // with key 0 can run while Ctrl is held.
    auto const Play = [&](Span const& a_r)
    {
        if (a_r.m_uKey)
            HeroPlayHold(a_r.m_uKey, true);
        Frames(a_r.m_iFrames, c_fHeroPlayFrame);
        if (a_r.m_uKey)
            HeroPlayHold(a_r.m_uKey, false);
    };
    // Declared after the level, so it is destroyed first: the scene stops and gives up the level
    // while the level still exists. It also has to come before Start, so that the level's objects
    // start with the scene.
    qSPlayLevelInScene const oIn(m_oWorld.m_oScene, oLevel);
    Start();

    Play({c_iHeroPlayRestFrames, 0});
    EXPECT_EQ(roCam.GetModifier().m_fWeight, 1.0f);
    qCVec3 vForward = m_oWorld.GameCamera().m_vTarget - m_oWorld.GameCamera().m_vPos;
    // Height is dropped and the rest brought back to length 1: (0, -1, 4) becomes (0, 0, 4) and
    // then (0, 0, 1). The eye is 4 m behind the aim, so the norm is not zero.
    vForward.m_fY = 0.0f;
    vForward = vForward * (1.0f / vForward.GetNorm());
    CameraTestExpectNear(vForward, qCVec3(0.0f, 0.0f, 1.0f), "the follow camera looks along the hero's facing");

    Play({c_iHeroPlayWalkFrames, qSInputKey::KEY_Up});
    CameraTestExpectNear(roHero.GetPos(), vForward * 2.0f, "Up for 1 s runs 2 m along the camera's forward");
    EXPECT_EQ(roHero.GetWantedAnim(), qCBasicHeroGo::AnimRun);
    // The hero ran straight and still faces +z, so the camera's offset of (0, 2, -4) can be added
    // to its position without a rotation.
    CameraTestExpectNear(roCam.GetModifier().m_vPos, roHero.GetPos() + c_vHeroPlayCamOffset,
                         "the follow camera stays behind", 1e-3f);

    float const fYaw = roHero.GetYaw();
    Play({30, qSInputKey::KEY_Left});
    EXPECT_GT(std::fabs(roHero.GetYaw() - fYaw), 0.1f) << "Left turns the hero";

    // Held directly, not through Play, because the checks below need the key still down.
    HeroPlayHold(qSInputKey::KEY_Ctrl, true);
    Frames(3);
    EXPECT_TRUE(roHero.IsLookMode());
    EXPECT_FALSE(roCam.IsVisible());
    EXPECT_TRUE(roLook.IsVisible());
    Play({3, 0});
    HeroPlayHold(qSInputKey::KEY_Ctrl, false);
    Frames(3);
    EXPECT_TRUE(roCam.IsVisible());
    EXPECT_FALSE(roLook.IsVisible());
    EXPECT_EQ(Count("enter"), 1);
    EXPECT_EQ(Count("leave"), 1);

    // The stick rests, so the move walks whatever its length (the stick's run flag wins).
    qCVec3 const vTo = roHero.GetPos() + qCVec3(3.0f, 0.0f, 4.0f);
    roHero.AiMove(vTo, YawRotation(roHero.GetYaw()));
    Frames(60);
    EXPECT_TRUE(roHero.Sc_AiIsMoving());
    EXPECT_EQ(roHero.GetWantedAnim(), qCBasicHeroGo::AnimWalk);
    Frames(6 * 60);
    EXPECT_FALSE(roHero.Sc_AiIsMoving());
    qCVec3 vLeft = vTo - roHero.GetPos();
    // The arrival is measured on the ground, so height does not count towards the two widths.
    vLeft.m_fY = 0.0f;
    EXPECT_LE(vLeft.GetNorm(), 2.0f * roHero.m_oCharacter.m_fWidth + 1e-3f) << "arrived within two widths";
    EXPECT_EQ(Count("done"), 1);
    EXPECT_EQ(m_roHero.GetPos(), qCVec3()) << "the hidden fixture hero never moved";
}
