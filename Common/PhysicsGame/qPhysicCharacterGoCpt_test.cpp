// The physical character component: its stored form at every minor and under
// its old name, what each mode makes and lets go, the capsule's ground test,
// and the movement calls on either body and on none.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "Common/Game/qPositionedGo.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/PhysicsGame/qPhysicCharacterGoCpt.h"
#include "Common/PhysicsGame/qPhysicsGame_testutil.h"

namespace
{
// Writes the layout a given minor held, under the component's own class row.
class qCCharacterOldWriter : public qCPhysicCharacterGoCpt
{
public:
    bool Serialize(qISerializer& s) override
    {
        // This minor only shapes the fields; the saved class row still says 1.5. AtMinor must
        // patch the text to the same number, or the component would read a layout that was not
        // written.
        unsigned int const m = m_uWriteMinor;
        if (!qCGoComponent::Serialize(s) || !s.Serialize(m_fWidth, "") || !s.Serialize(m_fHeight, "") ||
            !s.Serialize(m_fGravity, "") || !s.Serialize(m_fFallSpeed, "") || !s.Serialize(m_fStepHeight, ""))
            return false;
        // Flags and mask differ, so reading them in the wrong order would show.
        unsigned short uFlags = 0x0005, uMask = 0x00F0;
        if (m >= 1 && m <= 4 && (!s.Serialize(uFlags, "") || !s.Serialize(uMask, "")))
            return false;
        if (m >= 2 && !s.Serialize(m_bUseBuiltInCharacter, ""))
            return false;
        if (m >= 3 && !s.Serialize(m_fJumpUpSpeed, ""))
            return false;
        // Below minor 4 the slope is left out and the write still succeeds.
        return m < 4 || s.Serialize(m_fMaxSlope, "");
    }
    unsigned int m_uWriteMinor = 5;
};

std::string AtMinor(std::string const& a_s, unsigned int a_uMinor)
{
    // The search string repeats the class id and the current version, so it has to change together
    // with c_uMinor. For minor 5 the text comes out unchanged.
    return Replace(a_s, "qCPhysicCharacterGoCpt[23534661](1.5)",
                   "qCPhysicCharacterGoCpt[23534661](1." + std::to_string(a_uMinor) + ")");
}

// An owner standing at (1, 2, 3) in a scene, holding the component under test.
class Character : public testing::Test
{
protected:
    void Start(bool a_bBuiltIn, bool a_bWorld = true)
    {
        m_pScene = std::make_unique<qCPhysicsGameScene>(a_bWorld);
        // The mode, the scene and the initial position must be in place before GameStart, because
        // the body is made there from all three.
        m_oCpt.m_bUseBuiltInCharacter = a_bBuiltIn;
        m_oOwner.SetInitialPos(qCVec3(1.0f, 2.0f, 3.0f));
        m_oOwner.SetScene(&m_pScene->m_oScene);
        // The component is a fixture member and is destroyed before the owner, which is declared
        // ahead of it. TearDown therefore has to detach it first.
        m_oOwner.AddExistingComponent(m_oCpt, "Character"_qs);
        m_oOwner.OnGameRegister();
        m_oOwner.GameStart();
    }
    void TearDown() override
    {
        // The scene is null when a test has cleaned up by itself and released it; only the
        // detaching below is then repeated.
        if (m_pScene)
        {
            // Some tests have already stopped the component directly. A second stop finds no body
            // and only reaches the base class.
            m_oOwner.GameStop();
            m_oOwner.OnGameUnregister();
            EXPECT_EQ(World().CountObjects(), 0u) << "the body is let go at game stop";
        }
        m_oOwner.RemoveComponent(m_oCpt);
        m_oOwner.SetScene(nullptr);
    }
    qCPhysicsTestWorld& World() { return m_pScene->World(); }
    // Valid only after a start in capsule mode with a world, since the pointer is dereferenced
    // without a test.
    qCPhysicsTestCapsule& Capsule() { return *static_cast<qCPhysicsTestCapsule*>(m_oCpt.GetCapsule()); }
    qIScheduleStep* CapsuleStep()
    {
        // Priority and id are written out as numbers, so a change of either constant in the
        // component makes this lookup miss.
        return m_pScene->m_oScene.GrabScheduler().FindSingleStepByPriorityAndId(40, 23534661);
    }
    void Frame(float a_fDelta)
    {
        // The update is reached through the scheduler rather than called directly, so the step's
        // registration is exercised too.
        qSTime t;
        t.m_fDelta = a_fDelta;
        m_pScene->m_oScene.GrabScheduler().Run(t);
    }

    std::unique_ptr<qCPhysicsGameScene> m_pScene;
    qCPosRotGo m_oOwner;
    qCPhysicCharacterGoCpt m_oCpt;
};
} // namespace

TEST(CharacterStoredForm, EveryMinorReadsItsOwnFieldsOnly)
{
    qCCharacterOldWriter oWriter;
    // Each value set here differs from the component's default, so a field that was read can be
    // told from one that was skipped.
    oWriter.m_fWidth = 0.5f;
    oWriter.m_fHeight = 2.0f;
    oWriter.m_fGravity = 9.8f;
    oWriter.m_fFallSpeed = 0.7f;
    oWriter.m_fStepHeight = 0.3f;
    oWriter.m_bUseBuiltInCharacter = false;
    oWriter.m_fJumpUpSpeed = 7.0f;
    oWriter.m_fMaxSlope = 0.5f;
    for (unsigned int m = 0; m <= 5; ++m)
    {
        SCOPED_TRACE(m);
        oWriter.m_uWriteMinor = m;
        std::string const s = AtMinor(SaveText(oWriter), m);
        // A fresh component per minor keeps values loaded in an earlier turn from hiding a field
        // that was not read.
        qCPhysicCharacterGoCpt o;
        ASSERT_TRUE(PhysicsGameLoad(s, o)) << s;
        EXPECT_EQ(o.m_fWidth, 0.5f);
        EXPECT_EQ(o.m_fHeight, 2.0f);
        EXPECT_EQ(o.m_fGravity, 9.8f);
        EXPECT_EQ(o.m_fFallSpeed, 0.7f);
        EXPECT_EQ(o.m_fStepHeight, 0.3f);
        // Minor 0 had no filter yet and minor 5 no longer stores one, so both end with the
        // default.
        qCPhysicFilter const oFilter = m >= 1 && m <= 4 ? qCPhysicFilter(0x0005, 0x00F0) : qCPhysicFilter::DefaultDynamic;
        EXPECT_EQ(o.GetFilter(), oFilter);
        // The writer holds false, so true below minor 2 can only be the default left in place.
        EXPECT_EQ(o.m_bUseBuiltInCharacter, m < 2);
        EXPECT_EQ(o.m_fJumpUpSpeed, m >= 3 ? 7.0f : 5.0f);
        EXPECT_EQ(o.m_fMaxSlope, m >= 4 ? 0.5f : 0.7853982f);
    }
}

TEST(CharacterStoredForm, SavesModeJumpAndSlopeButNeverTheFilterNorTheForwardForce)
{
    // The two components end up equal in the stored fields and differ only in filter and forward
    // force, so equal bytes show that neither of those is written.
    qCPhysicCharacterGoCpt oPlain;
    oPlain.m_bUseBuiltInCharacter = false;
    oPlain.m_fJumpUpSpeed = 7.0f;
    oPlain.m_fMaxSlope = 0.5f;
    // The filter only comes from older data: load it through minor 1.
    qCCharacterOldWriter oOld;
    oOld.m_uWriteMinor = 1;
    // The old writer keeps the default sizes, so this load leaves the five sizes equal to those of
    // oPlain.
    qCPhysicCharacterGoCpt oFiltered;
    ASSERT_TRUE(PhysicsGameLoad(AtMinor(SaveText(oOld), 1), oFiltered));
    // Without a differing filter the byte comparison below would prove nothing, hence the assert.
    ASSERT_NE(oFiltered.GetFilter(), qCPhysicFilter::DefaultDynamic);
    oFiltered.m_bUseBuiltInCharacter = false;
    oFiltered.m_fJumpUpSpeed = 7.0f;
    oFiltered.m_fMaxSlope = 0.5f;
    oFiltered.m_fJumpForceForward = 9.0f;
    for (bool bBinary : {false, true})
    {
        std::string sPlain, sFiltered;
        ASSERT_TRUE(SaveObjectFileBytes(oPlain, bBinary, sPlain));
        ASSERT_TRUE(SaveObjectFileBytes(oFiltered, bBinary, sFiltered));
        EXPECT_EQ(sFiltered, sPlain);
        qCPhysicCharacterGoCpt o;
        ASSERT_TRUE(PhysicsGameLoad(sPlain, o));
        EXPECT_FALSE(o.m_bUseBuiltInCharacter);
        EXPECT_EQ(o.m_fJumpUpSpeed, 7.0f);
        EXPECT_EQ(o.m_fMaxSlope, 0.5f);
    }
}

TEST(CharacterStoredForm, OldNameLoadsAndNonFiniteSizesAreRefused)
{
    qCPhysicCharacterGoCpt oSource;
    oSource.m_fWidth = 0.6f;
    std::string const s = SaveText(oSource);
    qCPhysicCharacterGoCpt oRenamed;
    // Only the name before the bracket is replaced; class id and version stay as they were.
    ASSERT_TRUE(PhysicsGameLoad(Replace(s, "qCPhysicCharacterGoCpt[", "qCGoCptCharacter["), oRenamed));
    EXPECT_EQ(oRenamed.m_fWidth, 0.6f);
    for (float qCPhysicCharacterGoCpt::*pField :
         {&qCPhysicCharacterGoCpt::m_fWidth, &qCPhysicCharacterGoCpt::m_fHeight, &qCPhysicCharacterGoCpt::m_fGravity,
          &qCPhysicCharacterGoCpt::m_fJumpUpSpeed, &qCPhysicCharacterGoCpt::m_fMaxSlope})
        for (float f : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
        {
            // Saving accepts the non-finite value; the refusal comes when it is loaded. Five
            // fields with two values each make ten loads.
            qCPhysicCharacterGoCpt oBad;
            oBad.*pField = f;
            qCPhysicCharacterGoCpt o;
            EXPECT_FALSE(PhysicsGameLoad(SaveBinary(oBad), o));
        }
}

TEST_F(Character, BuiltInCharacterIsMadeTenMetresUpAndLetGo)
{
    Start(true);
    ASSERT_NE(m_oCpt.GetCharacter(), nullptr);
    EXPECT_EQ(m_oCpt.TryGetPhysicObject(), m_oCpt.GetCharacter());
    // The log pins the order of the calls as well as their values. The transform is the owner's
    // (1, 2, 3) raised by 10 in Y.
    EXPECT_EQ(PhysicsGameLog(), "character#1 create 0002/ffff 1.800000, character#1 maxslope 0.785398, "
                                "character#1 fallspeed 0.400000, character#1 gravity 29.400000, "
                                "character#1 transform (1 12 3), character#1 jumpspeed 5.000000");
    // Character mode registers no step, because the character answers the ground test itself.
    EXPECT_EQ(CapsuleStep(), nullptr);
    // Remembers the length of the log, so only what the stop adds is compared.
    size_t const uFirst = g_vsPhysicsTestLog.size();
    m_oCpt.GameStop();
    EXPECT_EQ(PhysicsGameLog(uFirst), "character#1 destroy");
    EXPECT_EQ(m_oCpt.GetCharacter(), nullptr);
}

TEST_F(Character, CapsuleIsMadeUprightAndJoinsTheStepUntilStop)
{
    Start(false);
    ASSERT_NE(m_oCpt.GetCapsule(), nullptr);
    // Axes 010 means that only turning about Y is allowed.
    EXPECT_EQ(PhysicsGameLog(), "capsule#1 create 0002/ffff 1.800000, capsule#1 transform (1 12 3), capsule#1 axes 010");
    EXPECT_EQ(Capsule().m_fMass, 1.0f);
    EXPECT_NE(CapsuleStep(), nullptr);
    m_oCpt.GameStop();
    EXPECT_EQ(CapsuleStep(), nullptr) << "the step is left";
    EXPECT_EQ(World().CountObjects(), 0u);
    EXPECT_EQ(m_oCpt.GetCapsule(), nullptr);
}

TEST_F(Character, WithoutWorldOrStartFlagNothingIsMadeAndCallsAnswerDefaults)
{
    for (bool bWorld : {false, true})
    {
        SCOPED_TRACE(bWorld);
        // The first turn has the start flag but no world, the second a world but no flag. Each
        // alone must be enough to leave the component without a body.
        m_oCpt.SetStartEnabled(bWorld ? false : true);
        Start(false, bWorld);
        EXPECT_EQ(m_oCpt.TryGetPhysicObject(), nullptr);
        m_oCpt.SetPos(qCVec3(4.0f, 5.0f, 6.0f));
        m_oCpt.Move(qCVec3(1.0f, 0.0f, 0.0f), 0.1f);
        m_oCpt.Jump(0.1f, 1.0f);
        m_oCpt.ActivatePhysicCharacter(false);
        EXPECT_EQ(m_oCpt.GetPos(), qCVec3(0.0f, 0.0f, 0.0f));
        EXPECT_TRUE(m_oCpt.IsOnGround());
        EXPECT_EQ(PhysicsGameLog(), "");
        // Called by hand so that the next turn can attach the component again and build a new
        // scene.
        TearDown();
    }
    // With the scene gone, the framework's own TearDown skips the game stop that each turn has
    // already done.
    m_pScene.reset();
}

TEST_F(Character, CapsuleGroundTest)
{
    // The cases sit close to the limits: a depth of 0.82 passes and 0.8 fails against 0.81, and a
    // normal Y of 0.31 passes while 0.3 fails.
    struct Case
    {
        char const* m_szName;
        qCVec3 m_vVelocity;
        qCVec3 m_vPoint;        // the contact, relative to the capsule's centre
        qCVec3 m_vNormal;
        bool m_bGrounded;
    };
    // Height 1.8: the bottom point is 0.81 below the centre.
    Case const aCases[] = {
        {"rising steeply, ground ignored", qCVec3(0.3f, 1.0f, 0.3f), qCVec3(0.0f, -0.9f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f), false},
        {"rising at a slant, ground asked", qCVec3(0.6f, 1.0f, 0.6f), qCVec3(0.0f, -0.9f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f), true},
        {"ground below the bottom", qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, -0.82f, 0.0f), qCVec3(0.0f, 0.31f, 0.95f), true},
        {"wall only", qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, -0.9f, 0.0f), qCVec3(1.0f, 0.3f, 0.0f), false},
        {"contact above the bottom", qCVec3(0.0f, 0.0f, 0.0f), qCVec3(0.0f, -0.8f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f), false},
    };
    Start(false);
    qCPhysicsTestCapsule& r = Capsule();
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        r.m_vVelocity = c.m_vVelocity;
        World().m_vContacts = {{&r, &r, r.GetPosition() + c.m_vPoint, c.m_vNormal}};
        // Start each case on the ground, then run two frames of 0.06 s.
        World().m_vContacts.push_back({&r, &r, r.GetPosition() - qCVec3(0.0f, 1.0f, 0.0f), qCVec3(0.0f, 1.0f, 0.0f)});
        // The case's velocity is put aside for the first frame. A steep rise would skip the query,
        // and the air time could not return to zero.
        qCVec3 const vKeep = r.m_vVelocity;
        r.m_vVelocity = qCVec3();
        Frame(0.06f);
        ASSERT_EQ(m_oCpt.GetAirTime(), 0.0f);
        World().m_vContacts.pop_back();
        r.m_vVelocity = vKeep;
        size_t const uFirst = g_vsPhysicsTestLog.size();
        Frame(0.06f);
        // One frame without ground gives 0.06 s, still under 0.1 s, so this holds in each case.
        EXPECT_TRUE(m_oCpt.IsOnGround());
        Frame(0.06f);
        // Adding 0.06f to itself is an exact doubling, so the sum can be compared with 0.12f for
        // equality.
        EXPECT_EQ(m_oCpt.GetAirTime(), c.m_bGrounded ? 0.0f : 0.12f);
        EXPECT_EQ(m_oCpt.IsOnGround(), c.m_bGrounded) << "off the ground from 0.1 s";
        // Friction is already 0 in the first frame without ground, although IsOnGround still
        // answers true then, so both frames log the same value.
        std::string const sFriction = c.m_bGrounded ? "capsule#1 friction 1.000000" : "capsule#1 friction 0.000000";
        EXPECT_EQ(PhysicsGameLog(uFirst), sFriction + ", " + sFriction);
    }
}

TEST_F(Character, CapsuleMovesJumpsAndPlacesItsFeet)
{
    Start(false);
    qCPhysicsTestCapsule& r = Capsule();
    r.m_vVelocity = qCVec3(0.0f, -3.25f, 0.0f);
    // The Y of 7 must be ignored, and the 0.5 s must not scale the velocity.
    m_oCpt.Move(qCVec3(2.0f, 7.0f, -1.0f), 0.5f);
    EXPECT_EQ(r.m_vVelocity, qCVec3(2.0f, -3.25f, -1.0f)) << "the vertical speed is the body's own";
    r.m_fMass = 2.0f;
    size_t const uFirst = g_vsPhysicsTestLog.size();
    m_oCpt.Jump(0.25f, 0.5f);
    EXPECT_EQ(PhysicsGameLog(uFirst), "capsule#1 impulse (0 20 0)") << "2 × 5 ÷ 0.25 × 0.5";
    // A frame of no time (a pause) or a broken one has no impulse to give:
    // dividing by it would hand the body an infinite or NaN push for good.
    for (float fDelta : {0.0f, -0.1f, std::numeric_limits<float>::quiet_NaN()})
    {
        size_t const uBefore = g_vsPhysicsTestLog.size();
        m_oCpt.Jump(fDelta, 1.0f);
        EXPECT_EQ(PhysicsGameLog(uBefore), "") << fDelta;
    }
    m_oCpt.SetPos(qCVec3(4.0f, 5.0f, 6.0f));
    // Half of the 1.8 height lifts the centre 0.9 above the feet, and GetPos takes the same amount
    // off again.
    EXPECT_EQ(r.GetPosition(), qCVec3(4.0f, 5.9f, 6.0f));
    EXPECT_EQ(m_oCpt.GetPos(), qCVec3(4.0f, 5.0f, 6.0f));
    // A turn of 1 radian about Y, the one axis the capsule may turn on; a quaternion holds the
    // half angle.
    qCQuaternion const q(0.0f, std::sin(0.5f), 0.0f, std::cos(0.5f));
    m_oCpt.SetRot(q);
    qCMatrix4 mExpected = qCMatrix4::Identity;
    mExpected.SetOrientation(q);
    mExpected.SetRow(3, qCVec3(4.0f, 5.9f, 6.0f));
    EXPECT_EQ(r.m_m, mExpected) << "turned in place";
    m_oCpt.SetEnableGravity(false);
    EXPECT_FALSE(m_oCpt.IsGravityEnabled());
}

TEST_F(Character, BuiltInCharacterForwardsMovesJumpsAndGravity)
{
    Start(true);
    qCPhysicsTestCharacter& r = *static_cast<qCPhysicsTestCharacter*>(m_oCpt.GetCharacter());
    size_t const uFirst = g_vsPhysicsTestLog.size();
    m_oCpt.Move(qCVec3(1.0f, 0.0f, 2.0f), 0.1f);
    // A factor of 2 on the default speed of 5 logs 10, and the speed has to arrive before the
    // jump.
    m_oCpt.Jump(0.1f, 2.0f);
    m_oCpt.SetEnableGravity(false);
    // Switching gravity on again sends the stored 29.4, so switching it off must not have
    // overwritten the field.
    m_oCpt.SetEnableGravity(true);
    m_oCpt.SetPos(qCVec3(4.0f, 5.0f, 6.0f));
    m_oCpt.ActivatePhysicCharacter(false);
    EXPECT_EQ(PhysicsGameLog(uFirst), "character#1 move (1 0 2), character#1 jumpspeed 10.000000, character#1 jump, "
                                      "character#1 gravity 0.000000, character#1 gravity 29.400000, "
                                      "character#1 position (4 5 6), character#1 activate 0");
    EXPECT_EQ(m_oCpt.GetPos(), qCVec3(4.0f, 5.0f, 6.0f));
    // The answer follows the character's own flag; the air time kept for capsules plays no part.
    r.m_bOnGround = false;
    EXPECT_FALSE(m_oCpt.IsOnGround());
    r.m_bOnGround = true;
    EXPECT_TRUE(m_oCpt.IsOnGround());
}
