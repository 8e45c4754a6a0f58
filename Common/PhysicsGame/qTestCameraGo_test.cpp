// The test cameras on a running scene: the basic camera's stored form,
// placement, blending weight, manual orientation, ground clearance,
// collision pitch, listener and frozen state; the spherical camera's
// stored form, steering and pull-in along its line of sight.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Common/Audio/qAudio_testutil.h"
#include "Common/Game/qCameraGo_testutil.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Input/qInputModule.h"
#include "Common/PhysicsGame/qPhysicsGame_testutil.h"
#include "Common/PhysicsGame/qTestCameraGo.h"
#include "Common/PhysicsGame/qPhysicsGame.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Reflection/qMetaConstraint.h"

namespace
{
// Writes the basic camera's layout of a given minor under its own class row.
class qCBasicCamOldWriter : public qCBasicCamGo
{
public:
    // Mirrors the reader's field order, leaving out what came after m_uWriteMinor. The class id is
    // inherited, so the row still names the basic camera at 1.6 and the test must rewrite the
    // minor to match. No value is checked here, which lets a test store an infinite radius that
    // the reader has to refuse.
    bool Serialize(qISerializer& s) override
    {
        unsigned int const m = m_uWriteMinor;
        if (!qCPosRotGo::Serialize(s) || !m_v3CamPosOffset.Serialize(s, "") || !m_v3CamTgtOffset.Serialize(s, "") ||
            !s.Serialize(m_fCamPosSmooth, "") || !s.Serialize(m_fCamTgtSmooth, "") ||
            !s.Serialize(m_fFreeLookSmooth, "") || !m_v2FreeLookTgtAmplitude.Serialize(s, "") ||
            !m_v2FreeLookPosAmplitude.Serialize(s, "") || !m_pTarget.Serialize(s, ""))
            return false;
        // Later minors only append, so the order of these conditions is the order in the stored
        // data. Minors 1 to 3 add one field each.
        if ((m >= 1 && !s.Serialize(m_fCamHeightFov, "")) || (m >= 2 && !s.Serialize(m_bMoveWithLeftPad, "")) ||
            (m >= 3 && !s.Serialize(m_bEnableManualOrientation, "")))
            return false;
        // Minor 4 added three fields at once; they are written together or not at all.
        if (m >= 4 && (!s.Serialize(m_fManualOrientationFadeOutTime, "") || !s.Serialize(m_bUsePhysicCollision, "") ||
                       !s.Serialize(m_fTargetRadius, "")))
            return false;
        return (m < 5 || s.Serialize(m_fSmoothIntensity, "")) && (m < 6 || s.Serialize(m_bAssignAudioListener, ""));
    }
    unsigned int m_uWriteMinor = 6;
};

// The same device for the spherical camera. Its conditions must stay in step with
// qCSphericalCameraGo::Serialize: the minimum at 1, both speeds at 2, the latitude margin at 3.
// The reader's check for finite values has no counterpart here.
class qCSphericalOldWriter : public qCSphericalCameraGo
{
public:
    bool Serialize(qISerializer& s) override
    {
        unsigned int const m = m_uWriteMinor;
        return qCCameraGameObject::Serialize(s) && s.Serialize(m_fSphericalRadiusNormal, "") &&
               (m < 1 || s.Serialize(m_fSphericalRadiusMin, "")) &&
               (m < 2 || (s.Serialize(m_fSphericalSpeedX, "") && s.Serialize(m_fSphericalSpeedY, ""))) &&
               (m < 3 || s.Serialize(m_fLatitudeMinMax, ""));
    }
    unsigned int m_uWriteMinor = 3;
};

// Pad, keys and mouse are global state that outlives a test. Both fixtures reset them on the way
// in and out, so a stick or key left held cannot steer the next test's camera.
void ResetTestInput()
{
    qCInputModule::GrabFirstPadState().Reset();
    for (qCInputKeyState& r : g_aInputKeyStates)
        r = qCInputKeyState();
    g_oInputMousePosState = qCInputMousePosState();
}

// The key stays held over any number of frames until it is released here or by ResetTestInput.
void Hold(qSInputKey::EType a_eKey, bool a_bHeld) { g_aInputKeyStates[a_eKey].SetFlag(qCInputKeyState::Held, a_bHeld); }

// A target at the origin facing +z, a basic camera 2 up and 4 behind it
// looking 1 above it, with or without the recording physics back end.
class BasicCam : public testing::Test
{
protected:
    // Both references come from m_oWorld, which must therefore be declared, and so constructed,
    // before them. Objects are added before the scene starts, and the target is set by name, to be
    // resolved by the scene.
    BasicCam() : m_roTarget(m_oWorld.Add<qCCameraTestTarget>("Target")), m_roCam(m_oWorld.Add<qCBasicCamGo>("Cam"))
    {
        ResetTestInput();
        g_vsPhysicsTestLog.clear();
        m_roCam.m_pTarget.SetTargetName("scene:Target"_qs);
        m_roCam.m_v3CamPosOffset = qCVec3(0.0f, 2.0f, -4.0f);
        m_roCam.m_v3CamTgtOffset = qCVec3(0.0f, 1.0f, 0.0f);
    }
    ~BasicCam() override
    {
        // Undoes Start in reverse: the game stops while the physics context is still attached, and
        // only then is the context removed. The check covers tests that stopped the scene
        // themselves or never started it.
        if (m_oWorld.m_oScene.IsStarted())
            m_oWorld.m_oScene.GameStop();
        if (m_bPhysics)
            m_oWorld.m_oScene.RemoveSceneContext(m_oPhysics);
        ResetTestInput();
    }
    void Start(bool a_bPhysics = false)
    {
        m_bPhysics = a_bPhysics;
        // The context is attached before the world starts, so the camera finds the physics world
        // from its first frame on.
        if (a_bPhysics)
            m_oWorld.m_oScene.AddSceneContext(m_oPhysics);
        m_oWorld.Start();
    }
    qCPhysicsTestWorld& Physics() { return m_oPhysics.m_oWorld; }
    // A static box of the recording world with its top face at the given height.
    void AddBox(qCVec3 const& a_vCentre, qCVec3 const& a_vHalf)
    {
        // The top face lies at the centre's height plus the half height: a centre at 1.0 with a
        // half height of 0.5 puts it at 1.5.
        qIStaticBox* const p = Physics().CreateStaticBox(qCPhysicFilter::DefaultStatic, a_vHalf, nullptr);
        p->SetPosition(a_vCentre);
        m_vpBoxes.push_back(p);
    }
    // Boxes go back to the world that made them. Emptying the list keeps a second call from
    // destroying them twice.
    void ClearBoxes()
    {
        for (qIStaticBox* p : m_vpBoxes)
            Physics().DestroyStaticBox(p);
        m_vpBoxes.clear();
    }
    qCPositionCameraModifier const& Modifier() const { return m_roCam.GetModifier(); }

    // Declared before m_oWorld and so destroyed after it: the scene never outlives a context it
    // may have used.
    qCPhysicsTestSceneContext m_oPhysics;
    qCCameraTestWorld m_oWorld;
    qCCameraTestTarget& m_roTarget;
    qCBasicCamGo& m_roCam;
    std::vector<qIStaticBox*> m_vpBoxes;
    // Remembers what Start attached, so the destructor removes the context only if it was added.
    bool m_bPhysics = false;
};

// Every ray is blocked; each cast's filter and start distance from the target are kept.
class qCBlockedWorld : public qCPhysicsTestWorld
{
public:
    // The camera calls RayCast, and the tests rely on that arriving here. The cast is noted before
    // m_bBlock is looked at, so a clear cast is counted too.
    void RayCastEach(qCPhysicFilter const& a_roFilter, qCVec3 const& a_vFrom, qCVec3 const& a_vTo, tRayCastCallback a_pf,
                     void* a_pData) override
    {
        m_vFilters.push_back(PhysicsTestFilter(a_roFilter));
        // The camera casts from its own position to the look-at point, so this length is the
        // radius being tried.
        m_vfDistances.push_back((a_vFrom - a_vTo).GetNorm());
        // One hit is reported for each cast. The spherical camera passes null for all three
        // results of RayCast, so only the fact of a hit matters to it, not these values.
        if (m_bBlock)
            a_pf(m_oSelf, qCVec3(0.0f, 1.0f, 0.0f), 0.5f, a_pData);
    }
    qCPhysicsTestCapsule m_oSelf{"blocker"};
    std::vector<std::string> m_vFilters;
    std::vector<float> m_vfDistances;
    bool m_bBlock = true;
};

// Hands the scene the blocking world, so that the camera's own lookup of the physics world finds
// it.
class qCBlockedContext : public qIPhysicSceneContext
{
public:
    qIPhysicWorld* GetPhysicWorld() override { return &m_oWorld; }
    qCBlockedWorld m_oWorld;
};

// A spherical camera 5 m from its target point (0, 1, 0), straight behind it.
class SphericalCam : public testing::Test
{
protected:
    SphericalCam() : m_roCam(m_oWorld.Add<qCSphericalCameraGo>("Sphere"))
    {
        ResetTestInput();
        // Placement and target point are set before Start because GameStart derives the sphere
        // from their difference, here (0, 0, -5): radius 5 and latitude 0.
        m_roCam.m_v3Pos = qCVec3(0.0f, 1.0f, -5.0f);
        m_roCam.m_v3TargetPos = qCVec3(0.0f, 1.0f, 0.0f);
    }
    ~SphericalCam() override
    {
        if (m_oWorld.m_oScene.IsStarted())
            m_oWorld.m_oScene.GameStop();
        if (m_bPhysics)
            m_oWorld.m_oScene.RemoveSceneContext(m_oPhysics);
        ResetTestInput();
    }
    void Start(bool a_bPhysics)
    {
        m_bPhysics = a_bPhysics;
        if (a_bPhysics)
            m_oWorld.m_oScene.AddSceneContext(m_oPhysics);
        m_oWorld.Start();
    }
    // One scene frame of the given delta, then the camera applied to a scratch camera.
    void Apply(float a_fDelta)
    {
        // The frame sets the scene time from which ApplyToCamera takes its delta, so it has to
        // come first. Clearing the records after it leaves only the casts of the direct call
        // below.
        m_oWorld.Frame(a_fDelta);
        m_oPhysics.m_oWorld.m_vFilters.clear();
        m_oPhysics.m_oWorld.m_vfDistances.clear();
        m_roCam.ApplyToCamera(m_oCamera);
    }

    // Stands before m_oWorld so that the context outlives the scene.
    qCBlockedContext m_oPhysics;
    qCCameraTestWorld m_oWorld;
    qCSphericalCameraGo& m_roCam;
    qCCamera m_oCamera;
    bool m_bPhysics = false;
};
} // namespace

// Writes each layout from 0 to 6 and loads it into a new camera. Every value checked below that
// depends on the minor differs from its default, so a field that was skipped shows the default and
// a field read too early or too late shows up as a wrong value.
TEST(BasicCamStoredForm, EveryMinorReadsItsOwnFieldsOnly)
{
    qCBasicCamOldWriter oWriter;
    oWriter.m_v3CamPosOffset = qCVec3(1.0f, 2.0f, 3.0f);
    oWriter.m_fCamPosSmooth = 4.0f;
    oWriter.m_v2FreeLookPosAmplitude = qCVec2(0.5f, 0.25f);
    oWriter.m_pTarget.SetTargetName("scene:Hero"_qs);
    oWriter.m_fCamHeightFov = 50.0f;
    oWriter.m_bMoveWithLeftPad = true;
    oWriter.m_bEnableManualOrientation = true;
    oWriter.m_fManualOrientationFadeOutTime = 3.0f;
    oWriter.m_bUsePhysicCollision = false;
    oWriter.m_fTargetRadius = 2.5f;
    oWriter.m_fSmoothIntensity = 2.0f;
    oWriter.m_bAssignAudioListener = false;
    for (unsigned int m = 0; m <= 6; ++m)
    {
        SCOPED_TRACE(m);
        oWriter.m_uWriteMinor = m;
        // The writer's row always says 1.6. The text is rewritten to the minor whose fields were
        // really written; at 6 the replacement changes nothing.
        std::string const s = Replace(SaveText(oWriter), "qCBasicCamGo[41701168](1.6)",
                                      "qCBasicCamGo[41701168](1." + std::to_string(m) + ")");
        qCBasicCamGo o;
        ASSERT_TRUE(PhysicsGameLoad(s, o)) << s;
        EXPECT_EQ(o.m_v3CamPosOffset, qCVec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(o.m_fCamPosSmooth, 4.0f);
        EXPECT_EQ(o.m_v2FreeLookPosAmplitude, qCVec2(0.5f, 0.25f));
        EXPECT_STREQ(o.m_pTarget.GetTargetName().m_sz, "scene:Hero");
        EXPECT_EQ(o.m_fCamHeightFov, m >= 1 ? 50.0f : 70.0f);
        EXPECT_EQ(o.m_bMoveWithLeftPad, m >= 2);
        EXPECT_EQ(o.m_bEnableManualOrientation, m >= 3);
        EXPECT_EQ(o.m_fManualOrientationFadeOutTime, m >= 4 ? 3.0f : 1.5f);
        // The stored value is false and the default true, so true here means the field was not
        // read. The listener flag below works the same way.
        EXPECT_EQ(o.m_bUsePhysicCollision, m < 4);
        EXPECT_EQ(o.m_fTargetRadius, m >= 4 ? 2.5f : 1.5f);
        EXPECT_EQ(o.m_fSmoothIntensity, m >= 5 ? 2.0f : 0.0f);
        EXPECT_EQ(o.m_bAssignAudioListener, m < 6);
    }
    // The loop left the writer at minor 6, so the row and the fields agree and the binary needs no
    // rewriting.
    oWriter.m_fTargetRadius = std::numeric_limits<float>::infinity();
    qCBasicCamGo o;
    EXPECT_FALSE(PhysicsGameLoad(SaveBinary(oWriter), o)) << "a non-finite radius is refused";
}

TEST(SphericalCamStoredForm, EveryMinorReadsItsOwnFieldsOnly)
{
    qCSphericalOldWriter oWriter;
    oWriter.m_fSphericalRadiusNormal = 8.0f;
    oWriter.m_fSphericalRadiusMin = 2.0f;
    oWriter.m_fSphericalSpeedX = 1.0f;
    oWriter.m_fSphericalSpeedY = -1.0f;
    oWriter.m_fLatitudeMinMax = 0.5f;
    for (unsigned int m = 0; m <= 3; ++m)
    {
        SCOPED_TRACE(m);
        oWriter.m_uWriteMinor = m;
        // As with the basic camera, the row says 1.3 whatever was written and is brought down to
        // m. Old data then has to leave the newer fields at their defaults, such as a minimum
        // radius of 1 at minor 0.
        std::string const s = Replace(SaveText(oWriter), "qCSphericalCameraGo[51702177](1.3)",
                                      "qCSphericalCameraGo[51702177](1." + std::to_string(m) + ")");
        qCSphericalCameraGo o;
        ASSERT_TRUE(PhysicsGameLoad(s, o)) << s;
        EXPECT_EQ(o.m_fSphericalRadiusNormal, 8.0f);
        EXPECT_EQ(o.m_fSphericalRadiusMin, m >= 1 ? 2.0f : 1.0f);
        EXPECT_EQ(o.m_fSphericalSpeedX, m >= 2 ? 1.0f : -3.1415927f);
        EXPECT_EQ(o.m_fSphericalSpeedY, m >= 2 ? -1.0f : 1.5707964f);
        EXPECT_EQ(o.m_fLatitudeMinMax, m >= 3 ? 0.5f : 0.19634955f);
    }
    // The writer is at the full layout after the loop, so the NaN is read back and only the final
    // check for finite values can refuse it.
    oWriter.m_fSphericalRadiusMin = std::numeric_limits<float>::quiet_NaN();
    qCSphericalCameraGo o;
    EXPECT_FALSE(PhysicsGameLoad(SaveBinary(oWriter), o));
}

TEST_F(BasicCam, WithoutSmoothingTheModifierGetsThePlacementAndTheListenerFollows)
{
    qCRecordingAudioModule oAudio;
    m_roTarget.m_vPos = qCVec3(1.0f, 0.0f, 2.0f);
    // The half angle is a quarter of pi, which makes a turn of 90 degrees about the vertical.
    m_roTarget.m_qRot = qCQuaternion(0.0f, std::sin(0.25f * 3.1415927f), 0.0f, std::cos(0.25f * 3.1415927f));
    Start();
    EXPECT_EQ(Modifier().m_fWeight, 0.0f) << "started at weight 0";
    ASSERT_TRUE(m_oWorld.m_pContext->GrabRootModifier().HasModifier(Modifier()));
    m_oWorld.Frame(0.1f);
    // A quarter turn: forward is +x, right is -z.
    qCVec3 const vFwd = m_roTarget.m_qRot.ComputeAt();
    // With forward at +x this is (1, 0, 2) + (0, 2, 0) - (4, 0, 0) = (-3, 2, 2), and the target
    // point below is (1, 1, 2). Using the quaternion's own forward vector gives the expected value
    // the same rounding as the camera's, as the exact comparisons need.
    qCVec3 const P = m_roTarget.m_vPos + qCVec3(0.0f, 2.0f, 0.0f) - vFwd * 4.0f;
    qCVec3 const T = m_roTarget.m_vPos + qCVec3(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(Modifier().m_vPos, P);
    EXPECT_EQ(Modifier().m_vTarget, T);
    EXPECT_EQ(Modifier().m_vUp, qCVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(Modifier().m_fFovY, 70.0f);
    // The show rate is 0 by default, so a single frame takes the weight from 0 to 1.
    EXPECT_EQ(Modifier().m_fWeight, 1.0f);
    qCVec3 vForward = T - P;
    vForward.SelfNormalizeOr(qCVec3::Null);
    EXPECT_EQ(oAudio.m_vListenerPosition, P);
    EXPECT_EQ(oAudio.m_vListenerForward, vForward);
    EXPECT_EQ(oAudio.m_vListenerUp, qCVec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(oAudio.m_vListenerVelocity, qCVec3(0.0f, 0.0f, 0.0f));
    m_oWorld.m_oScene.GameStop();
    EXPECT_FALSE(m_oWorld.m_pContext->GrabRootModifier().HasModifier(Modifier()));
    // The step is looked up by the camera's priority and class id; null means that GameStop took
    // the camera out of the scheduler.
    EXPECT_EQ(m_oWorld.m_oScene.GrabScheduler().FindSingleStepByPriorityAndId(40, 41701168), nullptr);
}

TEST_F(BasicCam, HidingFadesTheWeightAtItsRateOrAtOnce)
{
    struct Case
    {
        float m_fIntensity;
        std::vector<float> m_vfWeights;     // after each 0.125 s frame once hidden
    };
    // At 2 per second a frame of 0.125 s takes off 0.25. The repeated zero shows that the weight
    // does not fall below 0. A rate of 0 drops it in the first frame.
    Case const aCases[] = {{2.0f, {0.75f, 0.5f, 0.25f, 0.0f, 0.0f}}, {0.0f, {0.0f, 0.0f}}};
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_fIntensity);
        m_roCam.m_fSmoothIntensity = c.m_fIntensity;
        m_roCam.SetVisible(true);
        // Only the first case starts the scene; the second goes on in the same one, after being
        // shown again.
        if (!m_oWorld.m_oScene.IsStarted())
            Start();
        // Eight frames make one second, twice what the rate of 2 needs to bring the weight from 0
        // to 1.
        for (int i = 0; i < 8; ++i)
            m_oWorld.Frame(0.125f);
        ASSERT_EQ(m_roCam.GetVisibleWeight(), 1.0f);
        m_roCam.SetVisible(false);
        // Only the modifier is cleared. The camera's own weight is kept, so the next frame puts
        // the modifier back to 0.75 and the fade runs from there.
        EXPECT_EQ(Modifier().m_fWeight, 0.0f) << "hiding drops the modifier at once";
        for (float fWeight : c.m_vfWeights)
        {
            m_oWorld.Frame(0.125f);
            EXPECT_FLOAT_EQ(Modifier().m_fWeight, fWeight);
        }
    }
}

TEST_F(BasicCam, ManualOrientationHoldsUntilTheTargetMovesThenFades)
{
    m_roCam.m_bEnableManualOrientation = true;
    m_roCam.m_v2FreeLookPosAmplitude = qCVec2(1.0f, 0.3f);
    m_roCam.m_fFreeLookSmooth = 5.0f;
    m_roCam.m_fCamPosSmooth = 4.0f;
    Start();
    m_oWorld.Frame(0.1f);
    // Full deflection on both axes. Five frames of 0.1 s give 0.5 in x, within the amplitude of 1,
    // while y would go as far but stops at 0.3.
    qCInputModule::GrabFirstPadState().m_oRightStick.m_vPosition = qCVec2(1.0f, 1.0f);
    for (int i = 0; i < 5; ++i)
        m_oWorld.Frame(0.1f);
    EXPECT_TRUE(m_roCam.IsManuallyOriented());
    EXPECT_NEAR(m_roCam.GetFreeLook().m_fX, 0.5f, 1e-5f);
    EXPECT_NEAR(m_roCam.GetFreeLook().m_fY, 0.3f, 1e-6f) << "held within the position amplitude";
    qCInputModule::GrabFirstPadState().m_oRightStick.m_vPosition = qCVec2();
    m_oWorld.Frame(0.1f);
    EXPECT_TRUE(m_roCam.IsManuallyOriented());
    EXPECT_NEAR(m_roCam.GetFreeLook().m_fX, 0.5f, 1e-5f) << "the free look stays while the flag is set";
    m_roTarget.m_vPos = qCVec3(0.15f, 0.0f, 0.0f);
    m_oWorld.Frame(0.1f);
    EXPECT_TRUE(m_roCam.IsManuallyOriented()) << "0.15 m is not enough";
    // This is again a step of 0.15 m from the last frame, which was not enough before. The release
    // shows that the distance is counted from where the target stood earlier, not from frame to
    // frame.
    m_roTarget.m_vPos = qCVec3(0.3f, 0.0f, 0.0f);
    // Taken just before the frame, so the difference below is the movement of this frame alone.
    qCVec3 const vBefore = Modifier().m_vPos;
    m_oWorld.Frame(0.1f);
    EXPECT_FALSE(m_roCam.IsManuallyOriented());
    // The timer starts at the default 1.5 s and already loses this frame's 0.1 s.
    EXPECT_NEAR(m_roCam.GetFadeTimer(), 1.4f, 1e-6f);
    // The fade factor is 0.1 ÷ 1.5 here: the camera barely drifts this frame.
    qCVec3 const vDesired = qCVec3(0.3f, 2.0f, -4.0f);
    float const fMoved = (Modifier().m_vPos - vBefore).GetNorm();
    EXPECT_GT(fMoved, 0.0f);
    // Position smoothing at 4 per second would cover several tenths of the way in 0.1 s. Staying
    // under one tenth shows that the fade factor is holding it back.
    EXPECT_LT(fMoved, 0.1f * (vDesired - vBefore).GetNorm());
}

TEST_F(BasicCam, GroundClearanceAndCollisionPitch)
{
    struct Case
    {
        char const* m_szName;
        float m_fGroundTop;     // under P = (0, 2, -4)
        float m_fExpectedY;
    };
    // The camera wants a height of 2. Ground at -1 leaves it there; ground at 1.5 lifts it to 2.5,
    // one metre above the box.
    Case const aCases[] = {{"ground 3 m below", -1.0f, 2.0f}, {"ground 0.5 m below", 1.5f, 2.5f}};
    Start(true);
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // The centre sits half a metre under the wanted top. The box reaches only 0.4 m to each
        // side of the camera, so it stays below the line to the target and the pitch remains 0.
        AddBox(qCVec3(0.0f, c.m_fGroundTop - 0.5f, -4.0f), qCVec3(0.4f, 0.5f, 0.4f));
        m_oWorld.Frame(0.1f);
        EXPECT_FLOAT_EQ(Modifier().m_vPos.m_fY, c.m_fExpectedY);
        EXPECT_EQ(m_roCam.GetCollisionPitch(), 0.0f);
        ClearBoxes();
    }
    // Between camera and target, 2.5 m from the target: the pitch falls 0.25 per second.
    AddBox(qCVec3(0.0f, 1.25f, -2.5f), qCVec3(0.5f, 0.5f, 0.2f));
    // Each frame of 0.1 s takes off 0.025, so the loop ends at -0.1, the value the next check
    // starts from.
    for (int i = 1; i <= 4; ++i)
    {
        m_oWorld.Frame(0.1f);
        EXPECT_NEAR(m_roCam.GetCollisionPitch(), -0.025f * float(i), 1e-6f);
    }
    ClearBoxes();
    // Within the target radius: the pitch returns towards 0.
    AddBox(qCVec3(0.0f, 0.4f, -0.6f), qCVec3(0.3f, 0.3f, 0.3f));
    m_oWorld.Frame(0.1f);
    // Strictly between -0.1 and 0 after one frame: the pitch goes back gradually and does not
    // jump.
    EXPECT_GT(m_roCam.GetCollisionPitch(), -0.1f);
    EXPECT_LT(m_roCam.GetCollisionPitch(), 0.0f);
    // The fixture does not destroy boxes itself, so the test returns its last one.
    ClearBoxes();
}

TEST_F(BasicCam, FreeLookOrbitsThePositionAndTheTargetAboutTheTarget)
{
    // The position gets only the horizontal amplitude and the target only the vertical one, so
    // each stick axis moves one point and the two orbits can be checked apart.
    m_roCam.m_v2FreeLookPosAmplitude = qCVec2(1.0f, 0.0f);
    m_roCam.m_v2FreeLookTgtAmplitude = qCVec2(0.0f, 0.5f);
    m_roCam.m_v3CamTgtOffset = qCVec3(0.0f, 0.0f, 3.0f);
    Start();
    qCInputModule::GrabFirstPadState().m_oRightStick.m_vPosition = qCVec2(0.5f, 0.4f);
    m_oWorld.Frame(0.1f);
    EXPECT_EQ(m_roCam.GetFreeLook(), qCVec2(0.5f, 0.4f)) << "a rate of 0 follows the stick at once";
    // The position turns 0.5 rad about the vertical from behind the target, at its height.
    CameraTestExpectNear(Modifier().m_vPos, qCVec3(-4.0f * std::sin(0.5f), 2.0f, -4.0f * std::cos(0.5f)), "position");
    // The target, 3 m ahead, tips down by 0.4 x 0.5 rad.
    CameraTestExpectNear(Modifier().m_vTarget, qCVec3(0.0f, -3.0f * std::sin(0.2f), 3.0f * std::cos(0.2f)), "target");
    // 5 times the amplitude of 0.5 asks for 2.5 rad, well past the vertical. The expected angle of
    // 1.4707963 is pi/2 less 0.1.
    qCInputModule::GrabFirstPadState().m_oRightStick.m_vPosition = qCVec2(0.0f, 5.0f);
    m_oWorld.Frame(0.1f);
    EXPECT_NEAR(Modifier().m_vTarget.m_fY, -3.0f * std::sin(1.4707963f), 1e-4f) << "the elevation stops short of the pole";
}

TEST_F(BasicCam, UnresolvedTargetFreezesTheCamera)
{
    // No object has this name, so the target stays unresolved and each frame returns before
    // placing anything. The modifier keeps its weight of 0 and its initial position.
    m_roCam.m_pTarget.SetTargetName("scene:Nothing"_qs);
    Start();
    for (int i = 0; i < 3; ++i)
        m_oWorld.Frame(0.1f);
    EXPECT_EQ(Modifier().m_fWeight, 0.0f);
    EXPECT_EQ(Modifier().m_vPos, qCVec3());
    EXPECT_EQ(m_roCam.GetVisibleWeight(), 0.0f);
}

TEST_F(SphericalCam, EveryRadiusDownToTheMinimumIsTriedThroughStaticFilter)
{
    Start(true);
    Apply(0.1f);
    // The step is an eighth of the span, (5 - 1) / 8 = 0.5, which gives nine radii from 5 to 1.
    // The next would be 0.5, below the minimum, so the search ends although the view is still
    // blocked at 1.
    std::vector<float> const vfExpected = {5.0f, 4.5f, 4.0f, 3.5f, 3.0f, 2.5f, 2.0f, 1.5f, 1.0f};
    ASSERT_EQ(m_oPhysics.m_oWorld.m_vfDistances.size(), vfExpected.size());
    for (size_t u = 0; u < vfExpected.size(); ++u)
    {
        EXPECT_NEAR(m_oPhysics.m_oWorld.m_vfDistances[u], vfExpected[u], 1e-5f);
        // The first half is the camera's own mask of 0xFFFF, the second the flags of
        // DefaultStatic.
        EXPECT_EQ(m_oPhysics.m_oWorld.m_vFilters[u], "ffff/0001");
    }
    EXPECT_NEAR(m_roCam.GetSpherical().m_fRadius, 1.0f, 1e-6f);
    EXPECT_NEAR((m_roCam.GetPos() - qCVec3(0.0f, 1.0f, 0.0f)).GetNorm(), 1.0f, 1e-5f);
    // One metre behind the target point at z = 0: the pulled-in position reaches the camera passed
    // in as well as the object.
    EXPECT_NEAR(m_oCamera.m_vPos.m_fZ, -1.0f, 1e-5f);
    // Clear: the radius restarts from the normal one.
    m_oPhysics.m_oWorld.m_bBlock = false;
    Apply(0.1f);
    EXPECT_EQ(m_roCam.GetSpherical().m_fRadius, 5.0f);
    // The first cast is clear, so no shorter radius is tried.
    EXPECT_EQ(m_oPhysics.m_oWorld.m_vfDistances.size(), 1u);
}

TEST_F(SphericalCam, KeysStickAndDragTurnItAndTheLatitudeStopsShortOfThePole)
{
    struct Case
    {
        char const* m_szName;
        qSInputKey::EType m_eKey;
        float m_fLongitude;     // change, for 0.1 s
        float m_fLatitude;
    };
    float const fPi = 3.1415927f;
    // A key counts as 1 and is scaled by 0.1 s and the speed. D gives 0.1 x -pi, and Z gives 0.1 x
    // pi/2 = 0.05 pi. Q and S undo D and Z, so the camera is back at its start after the four
    // cases.
    Case const aCases[] = {
        {"D", qSInputKey::KEY_D, -0.1f * fPi, 0.0f},
        {"Q", qSInputKey::KEY_Q, 0.1f * fPi, 0.0f},
        {"Z", qSInputKey::KEY_Z, 0.0f, 0.05f * fPi},
        {"S", qSInputKey::KEY_S, 0.0f, -0.05f * fPi},
    };
    Start(false);
    Apply(0.1f);
    ASSERT_EQ(m_roCam.GetSpherical().m_fRadius, 5.0f) << "without a world the normal radius stays";
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // Read again for each case, since the sphere keeps its angles from one to the next.
        qCSpherical const oBefore = m_roCam.GetSpherical();
        Hold(c.m_eKey, true);
        Apply(0.1f);
        Hold(c.m_eKey, false);
        // The camera wraps its longitude at a full turn, so a plain difference could be off by 2
        // pi. The remainder gives the shortest turn instead.
        float const fTurn = std::remainder(m_roCam.GetSpherical().m_fLongitude - oBefore.m_fLongitude, 2.0f * fPi);
        EXPECT_NEAR(fTurn, c.m_fLongitude, 1e-5f);
        EXPECT_NEAR(m_roCam.GetSpherical().m_fLatitude - oBefore.m_fLatitude, c.m_fLatitude, 1e-5f);
    }
    // A right-button drag of a tenth of the window turns as a stick held one second would.
    qCSpherical const oBefore = m_roCam.GetSpherical();
    // The mouse delta is not scaled by the frame time: 0.1 x -pi is the same turn as D held for
    // 0.1 s. It stays set for the following calls, as nothing here clears it.
    g_oInputMousePosState.m_vRelativeDelta = qCVec2(0.1f, 0.0f);
    Apply(0.1f);
    EXPECT_NEAR(m_roCam.GetSpherical().m_fLongitude, oBefore.m_fLongitude, 1e-6f) << "no drag without the button";
    Hold(qSInputKey::KEY_MouseButtonRight, true);
    Apply(0.1f);
    EXPECT_NEAR(std::remainder(m_roCam.GetSpherical().m_fLongitude - oBefore.m_fLongitude, 2.0f * fPi), -0.1f * fPi, 1e-5f);
    // The delta is still 0.1, so the button must be let go or the drag would go on turning the
    // camera during the stick part.
    Hold(qSInputKey::KEY_MouseButtonRight, false);
    qCInputModule::GrabFirstPadState().m_oRightStick.m_vPosition = qCVec2(0.0f, 1.0f);
    // 30 frames of 0.1 s at pi/2 per second ask for about 4.7 rad, far beyond the limit of pi/2 -
    // 0.196 = 1.374.
    for (int i = 0; i < 30; ++i)
        Apply(0.1f);
    EXPECT_FLOAT_EQ(m_roCam.GetSpherical().m_fLatitude, 1.5707964f - 0.19634955f);
}

// What an editor finds on the latitude limit: its label, and a range that
// every write through the field is clamped to.
TEST(SphericalCamRegistration, TheLatitudeLimitWritesClampToItsEditorRange)
{
    qIMetaClass const& roClass = *qCTRegisterClass<qCSphericalCameraGo>::MetaClass();
    qCSphericalCameraGo o;
    // The attribute is found by the field's offset in the object, the same offset that
    // StaticConstructor registered it with.
    qIMetaAttribute const* const pAttribute =
        roClass.FindAttributeByOffset(qPhysicsGameOffset(o, o.m_fLatitudeMinMax), false);
    ASSERT_NE(pAttribute, nullptr);
    EXPECT_STREQ(pAttribute->GetLabel().m_sz, "Latitude Min Max");
    // Asserted, not just expected, because the constraint is indexed right after.
    ASSERT_EQ(pAttribute->m_vpConstraints.GetLength(), 1u);
    qCTString<char> sText;
    pAttribute->m_vpConstraints[0]->AppendText(sText);
    EXPECT_STREQ(sText.m_sz, "clamp to range [0.1..1.5708]");
    float const fHalfPi = 1.5707964f;
    // Covers values below the range, both bounds, one inside and one above. The bounds must come
    // back exactly as given.
    for (auto const& [fIn, fOut] : {std::pair<float, float>{-1.0f, 0.1f}, {0.0f, 0.1f}, {0.05f, 0.1f}, {0.1f, 0.1f},
                                    {0.5f, 0.5f}, {fHalfPi, fHalfPi}, {2.0f, fHalfPi}})
    {
        float fValue = fIn;
        qCVariant oValue;
        oValue.Construct(&fValue, *qTGetNativeMetaClass<float>(), false);
        // SetValue reports success for out-of-range input too: -1 is accepted and stored as 0.1,
        // not refused.
        EXPECT_TRUE(pAttribute->SetValue(&o, oValue, 0, 0)) << fIn;
        EXPECT_EQ(o.m_fLatitudeMinMax, fOut) << fIn;
    }
}

// A stored limit past pi/2 (no editor wrote it) leaves no latitude but the
// equator, whichever way the camera is steered, rather than inverted bounds.
TEST_F(SphericalCam, AStoredLatitudeLimitPastHalfPiHoldsTheEquator)
{
    // Writing the member directly goes round the attribute's clamp, as loading stored data does.
    // ApplyToCamera cuts the 2.0 to pi/2, so both latitude bounds become 0. Uncut, they would be
    // about 0.43 and -0.43, and std::clamp is undefined when the lower bound exceeds the upper.
    m_roCam.m_fLatitudeMinMax = 2.0f;
    Start(false);
    // Two frames up, two down and one at rest, so a latitude that slipped past the bounds on
    // either side would show.
    for (float fStick : {1.0f, 1.0f, -1.0f, -1.0f, 0.0f})
    {
        SCOPED_TRACE(fStick);
        qCInputModule::GrabFirstPadState().m_oRightStick.m_vPosition = qCVec2(0.0f, fStick);
        Apply(0.1f);
        EXPECT_EQ(m_roCam.GetSpherical().m_fLatitude, 0.0f);
    }
}
