// The hero's common dynamic states and the ground effects on the ground
// fixture (KTestHeroGround.h): slope slide, impulse, curve, bounce, swim,
// harmful and deadly ground.
#include "Commun/K/KHero/IKHkHero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHeroGround.h"

using namespace khero;

namespace
{
// Drives a leader and a follower across prepared patches of ground, frame by frame, and checks the
// state, flags, speeds and position that result. Place puts a hero on a patch, Frame advances it
// by a time step, and State turns the engine's current index into a row of the state table. Tests
// set up a situation by writing the hero's fields directly, while CReports and CController record
// what the hero sends out. Cases within a test share one world, so each must undo or overwrite
// what the one before it left.
constexpr float c_fHalfTurn = 3.14159265358979f;  // pi

// What the ground effects tell the game's manager.
class CReports : public IKHeroPlayerReports
{
public:
    // Registers itself as the global receiver, which the destructor takes back so that no pointer
    // to a dead object remains. Only one instance can be registered at a time.
    CReports() { KSetHeroPlayerReports(this); }
    ~CReports() { KSetHeroPlayerReports(nullptr); }
    void ExtPlayerKillPlayer() override { m_Log.push_back("kill"); }
    // std::to_string promotes the byte to int, so level 3 is logged as "damage 3" and not as a
    // character.
    void ExtPlayerTakeDamage(unsigned char a_u8Level) override { m_Log.push_back("damage " + std::to_string(a_u8Level)); }
    std::vector<std::string> m_Log;
};

// A controller that logs the hero's request to be let go.
class CController : public TKTestClass<12, 990, IKSerializable>
{
public:
    // Keeps the message id alone; the payload is ignored and the answer is 0.
    unsigned MessageProc(unsigned short a_u16Id, void*) override
    {
        m_Messages.push_back(a_u16Id);
        return 0;
    }
    std::vector<unsigned short> m_Messages;
};

class CHeroStatesTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs on a world that did not
    // load.
    void SetUp() override { ASSERT_TRUE(m_W.Import()); }
    uint8_t State(IKHkHero const& a_rHero) const
    {
        uint8_t const u8Sorted = a_rHero.m_DynamicEngine.GetCurrent();
        // With no current state the index must not reach the array of states below.
        if (u8Sorted == c_u8NoState)
        {
            return c_u8NoState;
        }
        // Back from the sorted index to the table's row.
        for (uint8_t i = 0; i < eRowCount; ++i)
        {
            // The engine's index follows its own sorted order, so the method pointer is what links
            // it to a row.
            if (a_rHero.m_DynamicEngine.GetStates()[u8Sorted] == GroundHeroDynamicTable()[i].m_pfState)
            {
                return i;
            }
        }
        return c_u8NoState;
    }
    bool Flag(uint32_t a_u32Word, uint32_t a_u32Bit) const { return (a_u32Word & a_u32Bit) != 0; }

    CHeroGroundWorld m_W;
    // Bound to a hero inside m_W, so m_W has to be declared first.
    CGroundHero& m_Hero = m_W.m_Leader;
    CReports m_Reports;
};

TEST_F(CHeroStatesTest, TheSlopeSlideStartsAfterItsDelayAndSlidesDownhillFasterWithTheStick)
{
    // The steep ground rises towards +z at 45°: downhill is -z, heading 3pi/2.
    struct SCase
    {
        char const* m_szWhat;
        bool m_bStick;
    };
    for (SCase const c : {SCase{"no stick", false}, SCase{"stick downhill", true}})
    {
        SCOPED_TRACE(c.m_szWhat);
        // A frame on the flat takes the hero off the slope, so that the second case measures the
        // delay from the start again.
        m_W.Place(m_Hero, {0, 0, -10}, {0, 0, 1});
        m_W.Frame(m_Hero, 0.02f);
        m_W.Place(m_Hero, {10, 10, 40}, {1, 0, 0});
        // Negative means not entered yet. If the slide does not start within 40 frames (0.8 s),
        // the value stays -1 and the check below fails.
        float fEntered = -1.0f;
        float const fStart = m_W.m_Time.GetTotal(IKTime::eGame);
        for (int i = 0; i < 40 && fEntered < 0.0f; ++i)
        {
            m_W.Frame(m_Hero, 0.02f);
            if (State(m_Hero) == eRowSlopeSlide)
            {
                fEntered = m_W.m_Time.GetTotal(IKTime::eGame) - fStart;
            }
        }
        // The steep flag is set in the first frame; the slide takes over once 0.5 s have passed since.
        EXPECT_NEAR(fEntered, 0.52f, 0.021f);
        EXPECT_TRUE(Flag(m_Hero.m_u32ControlFlags, IKHkHero::eCtrlSliding));
        EXPECT_TRUE(Flag(m_Hero.m_u32DynamicFlags, IKHkHero::eDynJumpForbidden));
        m_Hero.m_u8StickSpeedMode = c.m_bStick ? 1 : 0;
        m_Hero.m_vWantedDirection = CVector3(0, 0, -1);
        float const fZ = m_Hero.m_vPosition.z;
        for (int i = 0; i < 10; ++i)
        {
            m_W.Frame(m_Hero, 0.02f);
        }
        // Along the slope at the slide speed (6): 0.2 s, cos 45° of it in z; the stick adds 2 u/s in z.
        float const fWant = 6.0f * 0.2f * std::sqrt(0.5f) + (c.m_bStick ? 2.0f * 0.2f : 0.0f);
        // This is 0.849 without the stick and 1.249 with it.
        EXPECT_NEAR(fZ - m_Hero.m_vPosition.z, fWant, 0.02f);
        // Both cases expect the same 4.24 u/s, because the stick's push moves the hero without
        // entering its stored speed.
        EXPECT_NEAR(m_Hero.m_fHorizontalSpeed, 6.0f * std::sqrt(0.5f), 1e-3f);
        EXPECT_LT(m_Hero.m_fVerticalSpeed, 0.0f);
        // Turning at 180°/s from +x the short way to -z: 0.22 s of it so far, a quarter turn after 0.5 s.
        EXPECT_NEAR(m_Hero.GetHeading(), 2 * c_fHalfTurn - 0.22f * c_fHalfTurn, 1e-3f);
        // With 0.22 s of turning done, 15 more frames make 0.52 s, just past the 0.5 s that a
        // quarter turn takes at 180°/s. The heading must then rest on the target and not
        // overshoot.
        for (int i = 0; i < 15; ++i)
        {
            m_W.Frame(m_Hero, 0.02f);
        }
        EXPECT_NEAR(m_Hero.GetHeading(), 1.5f * c_fHalfTurn, 1e-3f);
        m_Hero.m_u8StickSpeedMode = 0;
    }
    // Off the slope the state leaves and gives the jump back.
    m_W.Place(m_Hero, {0, 0, -10}, {0, 0, 1});
    // One frame on the flat is enough to leave, since the slide's condition no longer holds.
    m_W.Frame(m_Hero, 0.02f);
    EXPECT_EQ(State(m_Hero), eRowGround);
    EXPECT_FALSE(Flag(m_Hero.m_u32ControlFlags, IKHkHero::eCtrlSliding));
    EXPECT_FALSE(Flag(m_Hero.m_u32DynamicFlags, IKHkHero::eDynJumpForbidden));
}

// The hero faces +z at z -10 in both cases. A source at z -5 pushes it to -z and one at -15 to +z,
// but the facing target comes out as +z each time, so the heading must not change during the push.
TEST_F(CHeroStatesTest, AnImpulseFromTheFrontPushesBackWhileTheHeroKeepsFacingItsSource)
{
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vSource;
        float m_fFacingHeading;  // where the hero faces through the push
        float m_fPushZ;          // the side it is pushed to
    };
    SCase const aCases[] = {
        {"from the front", {0, 0, -5}, c_fHalfTurn / 2, -1.0f},
        {"from behind", {0, 0, -15}, c_fHalfTurn / 2, 1.0f},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        m_W.Place(m_Hero, {0, 0, -10}, {0, 0, 1});
        m_W.Frame(m_Hero, 0.02f);
        // The values are horizontal speed, vertical speed and deceleration. A vertical speed of 0
        // keeps the hero on the ground.
        SHeroImpulse const impulse{4.0f, 0.0f, 8.0f};
        m_Hero.MakeImpactImpulse(impulse, c.m_vSource);
        EXPECT_TRUE(Flag(m_Hero.m_u32DynamicFlags, IKHkHero::eDynImpact));
        float fZ = m_Hero.m_vPosition.z;
        for (int i = 0; i < 10; ++i)
        {
            m_W.Frame(m_Hero, 0.02f);
            // The test renews the impact bit by hand after each frame from ChildTestImpactFlag;
            // without this the bit set by MakeImpactImpulse would not follow the state of the
            // push.
            m_Hero.m_u32DynamicFlags = (m_Hero.m_u32DynamicFlags & ~IKHkHero::eDynImpact) |
                                       (m_Hero.ChildTestImpactFlag() ? IKHkHero::eDynImpact : 0u);
            EXPECT_NEAR(m_Hero.GetHeading(), c.m_fFacingHeading, 1e-4f) << i;
        }
        EXPECT_EQ(State(m_Hero), eRowImpulse);
        EXPECT_TRUE(Flag(m_Hero.m_u32DynamicFlags, IKHkHero::eDynImpulseRunning));
        // In 0.2 s the push covers about 4 * 0.2 - 0.5 * 8 * 0.04 = 0.64. Multiplying by the
        // expected side makes one comparison serve both directions.
        EXPECT_GT((m_Hero.m_vPosition.z - fZ) * c.m_fPushZ, 0.5f) << "pushed away from the source";
        EXPECT_NEAR(m_Hero.m_fHorizontalSpeed, 4.0f - 8.0f * 0.2f, 1e-4f) << "slowing at the deceleration";
        // The 2.4 u/s that remain need 0.3 s at 8 u/s²; 40 frames give 0.8 s.
        for (int i = 0; i < 40; ++i)
        {
            m_W.Frame(m_Hero, 0.02f);
            m_Hero.m_u32DynamicFlags = (m_Hero.m_u32DynamicFlags & ~IKHkHero::eDynImpact) |
                                       (m_Hero.ChildTestImpactFlag() ? IKHkHero::eDynImpact : 0u);
        }
        EXPECT_EQ(m_Hero.m_fHorizontalSpeed, 0.0f);
        EXPECT_EQ(State(m_Hero), eRowGround) << "left once the push is spent";
        EXPECT_FALSE(Flag(m_Hero.m_u32DynamicFlags, IKHkHero::eDynImpulseRunning));
    }
}

TEST_F(CHeroStatesTest, TheCurveEndsExactlyAtItsLastPointInTheFrameItsParameterReachesOne)
{
    struct SCase
    {
        float m_fDuration;
        int m_iFrames;  // frames of 0.05 s until the end
    };
    // 0.05 / 0.2 adds 0.25 a frame, so four frames reach 1. A duration of 0 or NaN is not greater
    // than 0 and ends the curve in its first frame.
    for (SCase const c : {SCase{0.2f, 4}, SCase{0.0f, 1}, SCase{std::numeric_limits<float>::quiet_NaN(), 1}})
    {
        SCOPED_TRACE(c.m_fDuration);
        m_W.Place(m_Hero, {0, 0, -10}, {0, 0, 1});
        m_W.Frame(m_Hero, 0.05f);
        // The curve starts where the hero stands, so its first move has no jump in it.
        m_Hero.m_avCurve[0] = m_Hero.m_vPosition;
        m_Hero.m_avCurve[1] = CVector3(1, 3, -10);
        m_Hero.m_avCurve[2] = CVector3(3, 3, -10);
        m_Hero.m_avCurve[3] = CVector3(4, 1, -10);
        m_Hero.m_fCurveDuration = c.m_fDuration;
        m_Hero.m_fCurveT = 0.0f;
        m_Hero.m_u32ControlFlags |= IKHkHero::eCtrlCurveJump | IKHkHero::eCtrlCurveMarker;
        int iFrames = 0;
        // The limit of 10 frames keeps a curve that does not end from hanging the test.
        while (iFrames < 10 && Flag(m_Hero.m_u32ControlFlags, IKHkHero::eCtrlCurveJump))
        {
            m_W.Frame(m_Hero, 0.05f);
            ++iFrames;
            if (iFrames == 1)
            {
                EXPECT_EQ(State(m_Hero), eRowCurve);
                EXPECT_TRUE(Flag(m_Hero.m_u32DynamicFlags, IKHkHero::eDynInAir)) << "entered with a jump";
            }
        }
        EXPECT_EQ(iFrames, c.m_iFrames);
        // Exact equality holds because the parameter is clamped to 1 and the last move is measured
        // from the hero's actual position.
        EXPECT_EQ(m_Hero.m_vPosition, CVector3(4, 1, -10));
        EXPECT_GT(m_Hero.m_vDirection.x, 0.99f) << "facing along the curve";
        // The flag falls in the frame that reaches the end, and the engine changes state in the
        // next one.
        m_W.Frame(m_Hero, 0.05f);
        EXPECT_NE(State(m_Hero), eRowCurve) << "left the frame after";
    }
}

TEST_F(CHeroStatesTest, ABounceGroundThrowsTheHeroAlongItsNormalForBounceSpeedOverGravitySeconds)
{
    m_W.Place(m_Hero, {35, 0, 35}, {0, 0, 1});
    float const fDt = 1.0f / 45.0f;
    // This frame only finds the bounce flags of the ground; the throw starts in the next, which is
    // frame 0 of the loop.
    m_W.Frame(m_Hero, fDt);  // the ground flags of this ground
    float fFlight = 0.0f;
    float fTop = 0.0f;
    for (int i = 0; i < 60; ++i)
    {
        m_W.Frame(m_Hero, fDt);
        if (i == 0)
        {
            EXPECT_EQ(State(m_Hero), eRowBounce);
            EXPECT_TRUE(Flag(m_Hero.m_u32StateFlags, IKHkHero::eStateBounceEntered));
            EXPECT_TRUE(Flag(m_Hero.m_u32DynamicFlags, IKHkHero::eDynJumpForbidden));
        }
        fTop = std::max(fTop, m_Hero.m_vPosition.y);
        // The active flag falls in the frame where the velocity reaches zero, so that frame counts
        // towards the flight. Half a second is 22.5 frames here, hence a tolerance of one frame.
        if (!Flag(m_Hero.m_u32ControlFlags, IKHkHero::eCtrlBounceActive))
        {
            fFlight = float(i + 1) * fDt;
            break;
        }
    }
    // 10 u/s against 20 u/s²: half a second, to within one sub-step.
    EXPECT_NEAR(fFlight, 0.5f, fDt);
    // The height of a throw is v² / 2g = 100 / 40 = 2.5. The sub-steps only approximate it, so the
    // tolerance is wide.
    EXPECT_NEAR(fTop, 10.0f * 10.0f / (2 * 20.0f), 0.25f);
    EXPECT_NEAR(m_Hero.m_vPosition.x, 35.0f, 1e-4f) << "straight up the normal";
    m_W.Frame(m_Hero, fDt);
    EXPECT_NE(State(m_Hero), eRowBounce);
    EXPECT_FALSE(Flag(m_Hero.m_u32DynamicFlags, IKHkHero::eDynJumpForbidden));
}

TEST_F(CHeroStatesTest, WalkingIntoWaterHoldsTheWaterLineAndADiveRisesBackUnderBuoyancy)
{
    // Water height 0 over a bottom at -3; the water line is 1 below the surface.
    m_W.Place(m_Hero, {-30, -3, 40}, {0, 0, 1});
    m_W.Frame(m_Hero, 0.02f);
    EXPECT_EQ(State(m_Hero), eRowSwim);
    EXPECT_TRUE(Flag(m_Hero.m_u32StateFlags, IKHkHero::eStateAtSurface)) << "walked in";
    EXPECT_FALSE(Flag(m_Hero.m_u32DynamicFlags, IKHkHero::eDynJumpForbidden));
    for (int i = 0; i < 20; ++i)
    {
        m_W.Frame(m_Hero, 0.02f);
        // Placed at the bottom, the hero is lifted by 3 - 1 = 2 to the water line and must then
        // stay there.
        EXPECT_NEAR(m_Hero.m_vPosition.y, -1.0f, 1e-4f) << i;
    }
    // A dive: falling into the water from a jump.
    m_W.Place(m_Hero, {-30, -3, 40}, {0, 0, 1});
    m_W.Frame(m_Hero, 0.02f);
    m_Hero.m_vPosition.y = 1.0f;
    m_Hero.m_fVerticalSpeed = -8.0f;
    m_Hero.m_u32DynamicFlags |= IKHkHero::eDynInAir;
    // With the swimming bit still set and the surface bit clear, the swim condition would hold at
    // once, even above the water. Clearing both makes the hero enter the water anew.
    m_Hero.m_u32StateFlags &= ~(IKHkHero::eStateSwimming | IKHkHero::eStateAtSurface);
    float fLowest = 1.0f;
    bool bSurfaced = false;
    // Up to 4 s are allowed for the dive and the rise; the loop stops at the first frame back at
    // the surface.
    for (int i = 0; i < 200 && !bSurfaced; ++i)
    {
        m_W.Frame(m_Hero, 0.02f);
        fLowest = std::min(fLowest, m_Hero.m_vPosition.y);
        bSurfaced = Flag(m_Hero.m_u32StateFlags, IKHkHero::eStateAtSurface);
    }
    // The water line is at -1, so a lowest point below -1.3 shows that the hero really sank
    // through it before rising.
    EXPECT_LT(fLowest, -1.3f) << "dived below the water line";
    EXPECT_TRUE(bSurfaced) << "rose back";
    EXPECT_FALSE(Flag(m_Hero.m_u32DynamicFlags, IKHkHero::eDynInAir));
    EXPECT_FALSE(Flag(m_Hero.m_u32DynamicFlags, IKHkHero::eDynJumpForbidden));
    EXPECT_EQ(State(m_Hero), eRowSwim);
}

TEST_F(CHeroStatesTest, SwimmingLocksEverySpeedModeButItsTwoAndLeavingUndoesBoth)
{
    m_W.Place(m_Hero, {-30, -3, 40}, {0, 0, 1});
    m_W.Frame(m_Hero, 0.02f);
    ASSERT_EQ(State(m_Hero), eRowSwim);
    for (uint8_t i = 0; i < 5; ++i)
    {
        // The swim rows of this fixture are 3 and 4; rows 0 to 2 are the ordinary ones. While
        // swimming the ordinary rows stay enabled but are locked, so both fields have to be
        // checked.
        bool const bSwim = i == 3 || i == 4;
        EXPECT_EQ(m_Hero.m_pSpeedModes[i].m_u8Locked, bSwim ? 0 : 1) << int(i);
        EXPECT_EQ(m_Hero.m_pSpeedModes[i].m_u8Enabled, bSwim || i < 3 ? 1 : 0) << int(i);
    }
    EXPECT_TRUE(Flag(m_Hero.m_u32StateFlags, IKHkHero::eStateInWater));
    EXPECT_TRUE(Flag(m_Hero.m_u32StateFlags, IKHkHero::eStateSwimming));
    m_Hero.m_fWantedSpeed = 0.5f;
    m_W.Frame(m_Hero, 0.02f);
    EXPECT_EQ(m_Hero.m_u8SpeedMode, 3) << "only the swim rows are usable";
    // Out onto the flat.
    m_W.Place(m_Hero, {0, 0, -10}, {0, 0, 1});
    m_W.Frame(m_Hero, 0.02f);
    EXPECT_EQ(State(m_Hero), eRowGround);
    for (uint8_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(m_Hero.m_pSpeedModes[i].m_u8Locked, 0) << int(i);
        // The swim rows must end up disabled and not merely unlocked, or the ground state could
        // pick them.
        EXPECT_EQ(m_Hero.m_pSpeedModes[i].m_u8Enabled, i < 3 ? 1 : 0) << int(i);
    }
    EXPECT_EQ(m_Hero.m_u32StateFlags & (IKHkHero::eStateInWater | IKHkHero::eStateSwimming | IKHkHero::eStateAtSurface),
              0u);
}

TEST_F(CHeroStatesTest, HarmfulGroundPushesByTheLevelReleasesTheControllerAndReportsTheLeadersDamage)
{
    struct SCase
    {
        char const* m_szWhat;
        CGroundHero* m_pHero;
        float m_fLevel;
        float m_fGain;    // applied to both impulse speeds
        char const* m_szReport;
    };
    SCase const aCases[] = {
        {"leader, level 3", &m_W.m_Leader, 3.0f, 2.0f, "damage 3"},
        {"follower, level 3", &m_W.m_Follower, 3.0f, 2.0f, nullptr},
        {"leader, level 1", &m_W.m_Leader, 1.0f, 1.0f, "damage 1"},
        {"leader, a level that is no number", &m_W.m_Leader, std::numeric_limits<float>::quiet_NaN(), 1.0f,
         "damage 0"},
        {"leader, a level past a byte", &m_W.m_Leader, 300.0f, 1.0f, "damage 0"},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // Written as the bits of a float, which is how GroundValue reads the field.
        m_W.m_apGrounds[eGroundHarmful]->m_ui32Value = FloatBits(c.m_fLevel);
        m_Reports.m_Log.clear();
        CGroundHero& hero = *c.m_pHero;
        m_W.Place(hero, {55, 0, 35}, {0, 0, 1});
        hero.m_vJumpStartPosition = CVector3(55, 0, 33);  // the source mirrored: (55, 0, 37), in front
        CController controller;
        // The controller lives for one pass of the loop, so the hero's pointer to it is cleared
        // before the pass ends.
        hero.m_pController = &controller;
        hero.m_u32ControlFlags |= IKHkHero::eCtrlHeld;
        // The previous case leaves the impact bit set; without clearing it, the check below would
        // prove nothing.
        hero.m_u32DynamicFlags &= ~IKHkHero::eDynImpact;
        m_W.Frame(hero, 0.02f);
        EXPECT_EQ(controller.m_Messages, std::vector<unsigned short>{0x0940}) << "asked to let go";
        EXPECT_TRUE(Flag(hero.m_u32DynamicFlags, IKHkHero::eDynGroundHit));
        EXPECT_TRUE(Flag(hero.m_u32DynamicFlags, IKHkHero::eDynImpact));
        // Both speeds of the impact impulse (4, 3) by the gain, pushed away from the source.
        EXPECT_NEAR(hero.m_Impulse.m_vPushDirection.z, -1.0f, 1e-6f);
        // The impulse state already runs in the frame of the hit, so one step of gravity is gone:
        // 3 * 2 - 0.4 = 5.6 at level 3 and 2.6 at level 1.
        EXPECT_NEAR(hero.m_fVerticalSpeed, 3.0f * c.m_fGain - 20.0f * 0.02f, 1e-4f);
        // In the same way 8 * 0.02 = 0.16 is lost, which leaves 7.84 at level 3 and 3.84 at level
        // 1.
        EXPECT_NEAR(hero.m_fHorizontalSpeed, 4.0f * c.m_fGain - 8.0f * 0.02f, 1e-4f);
        std::vector<std::string> const want =
            c.m_szReport ? std::vector<std::string>{c.m_szReport} : std::vector<std::string>{};
        // The follower is pushed just like the leader, but its report list must stay empty. A
        // level that cannot be used is still reported, as 0.
        EXPECT_EQ(m_Reports.m_Log, want);
        hero.m_pController = nullptr;
        hero.m_u32ControlFlags &= ~IKHkHero::eCtrlHeld;
    }
    // Immune heroes take nothing.
    m_W.m_apGrounds[eGroundHarmful]->m_ui32Value = FloatBits(3.0f);
    m_Reports.m_Log.clear();
    m_W.Place(m_Hero, {55, 0, 35}, {0, 0, 1});
    m_Hero.m_u32StateFlags |= IKHkHero::eStateGroundDamageImmune;
    // Cleared so that a hit bit from an earlier case is not taken for a new one.
    m_Hero.m_u32DynamicFlags &= ~(IKHkHero::eDynImpact | IKHkHero::eDynGroundHit);
    m_W.Frame(m_Hero, 0.02f);
    EXPECT_FALSE(Flag(m_Hero.m_u32DynamicFlags, IKHkHero::eDynGroundHit));
    EXPECT_TRUE(m_Reports.m_Log.empty());
}

TEST_F(CHeroStatesTest, DeadlyGroundKillsTheLeadersPlayerOnly)
{
    for (CGroundHero* pHero : {&m_W.m_Leader, &m_W.m_Follower})
    {
        m_Reports.m_Log.clear();
        m_W.Place(*pHero, {75, 0, 35}, {0, 0, 1});
        m_W.Frame(*pHero, 0.02f);
        // The kill is reported in each frame the leader stands there, hence two entries for two
        // frames.
        m_W.Frame(*pHero, 0.02f);
        std::vector<std::string> const want =
            pHero->IsLeader() ? std::vector<std::string>{"kill", "kill"} : std::vector<std::string>{};
        EXPECT_EQ(m_Reports.m_Log, want);
    }
    // In the air over it, nothing.
    m_Reports.m_Log.clear();
    m_W.Place(m_Hero, {75, 0, 35}, {0, 0, 1});
    // The jump puts the hero in the air before the frame runs, over the same ground that killed it
    // while standing.
    m_Hero.MakeJump(&m_W.m_Time, true);
    m_W.Frame(m_Hero, 0.02f);
    EXPECT_TRUE(m_Reports.m_Log.empty());
}

// Tuning values that are not numbers or are huge: ten frames on every kind
// of ground end with the hero in a state of its table.
TEST_F(CHeroStatesTest, DynamicsSurviveTuningThatIsNoNumberOrHuge)
{
    float const afValues[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 3.0e38f, -3.0e38f, 0.0f};
    // The first five are the flat, the steep slope, the water, the bounce ground and the harmful
    // ground of the tests above.
    CVector3 const avStarts[] = {{0, 0, -10}, {10, 10, 40}, {-30, -3, 40}, {35, 0, 35}, {55, 0, 35}, {59.6f, 0, 0}};
    for (float fValue : afValues)
    {
        for (CVector3 const& vStart : avStarts)
        {
            SCOPED_TRACE(std::to_string(fValue) + " at " + std::to_string(vStart.x));
            // Each combination first gets proper tuning back, because the one before it overwrote
            // all of it.
            SetGroundHeroTuning(m_Hero);
            m_Hero.InitializeDatas(true);
            // The tuning is filled as a plain array of floats. A member of another type in that
            // struct would be overwritten with float bits here, so the loop relies on it holding
            // floats only.
            auto* pf = reinterpret_cast<float*>(&m_Hero.m_Tuning);
            for (size_t i = 0; i < sizeof m_Hero.m_Tuning / sizeof(float); ++i)
            {
                pf[i] = fValue;
            }
            m_Hero.m_ImpactImpulse = {fValue, fValue, fValue};
            for (uint8_t i = 0; i < 5; ++i)
            {
                m_Hero.m_pSpeedModes[i].m_afEntrySpeeds[0] = fValue;
            }
            m_Hero.m_pJumps[0].m_fInitialVerticalSpeed = fValue;
            m_Hero.m_fCurveDuration = fValue;
            m_W.Place(m_Hero, vStart, {0, 0, 1});
            m_Hero.m_fWantedSpeed = fValue;
            for (int i = 0; i < 10; ++i)
            {
                m_W.Frame(m_Hero, 0.02f);
                if (i == 3)
                {
                    // The jump after the fourth frame takes the hero through the air with the
                    // broken values as well.
                    m_Hero.MakeJump(&m_W.m_Time, true);
                }
                uint8_t const u8State = State(m_Hero);
                // State returns c_u8NoState when the engine has no state or an unknown one, so
                // this fails if the hero drops out of its table.
                EXPECT_TRUE(u8State < eRowCount) << int(u8State);
                EXPECT_LT(m_Hero.m_u8SpeedMode, 5);
            }
        }
    }
}
}  // namespace

// The place a hero is sent back to: kept each frame it stands by itself on
// ground that neither bounces, kills nor hurts.
TEST_F(CHeroStatesTest, TheSafePlaceIsWhereTheHeroLastStoodOnPlainGround)
{
    m_Hero.m_InitialState.m_vPosition = CVector3(1.0f, 0.0f, 2.0f);
    m_Hero.m_InitialState.m_vDirection = CVector3(0.0f, 0.0f, 1.0f);
    // Initialising has to come after the start place is written, since it is what takes that place
    // over as the first one to return to.
    m_Hero.InitializeDatas(true);
    EXPECT_EQ(m_Hero.m_vSafePosition, CVector3(1.0f, 0.0f, 2.0f)) << "the start";
    m_W.Place(m_Hero, {0, 0, -10}, {1, 0, 0});
    m_W.Frame(m_Hero, 0.02f);
    m_Hero.KeepSafePosition();
    // Taken after the frame, because the frame may move the hero from where it was placed.
    CVector3 const vSafe = m_Hero.m_vPosition;
    EXPECT_EQ(m_Hero.m_vSafePosition, vSafe);
    EXPECT_EQ(m_Hero.m_vSafeDirection, m_Hero.m_vDirection);
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vAt;
        bool m_bJump;
    };
    SCase const aCases[] = {
        {"harmful", {55, 0, 35}, false}, {"deadly", {75, 0, 35}, false}, {"bounce", {35, 0, 35}, false},
        {"swimming", {-30, -3, 40}, false}, {"in the air", {5, 0, -5}, true},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        m_W.Place(m_Hero, c.m_vAt, {0, 0, 1});
        if (c.m_bJump)
        {
            m_Hero.MakeJump(&m_W.m_Time, true);
        }
        m_W.Frame(m_Hero, 0.02f);  // twice: the ground flags of the place
        m_W.Frame(m_Hero, 0.02f);
        m_Hero.KeepSafePosition();
        EXPECT_EQ(m_Hero.m_vSafePosition, vSafe);
        // The flags are zeroed after the change of state, so nothing that the change writes to
        // them reaches the next case.
        m_Hero.m_DynamicEngine.Change(&m_Hero, &m_W.m_Time, c_u8NoState);
        m_Hero.m_u32DynamicFlags = m_Hero.m_u32ControlFlags = m_Hero.m_u32StateFlags = 0;
    }
}
