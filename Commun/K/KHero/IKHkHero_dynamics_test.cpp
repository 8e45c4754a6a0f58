// The hero's dynamics on real collision meshes (KTestHeroGround.h):
// locomotion in sub-steps, ground contact, jumps and landing, moving ground,
// edges, the camera's target freeze and the node's matrix.
#include "Commun/K/KHero/IKHkHero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHeroGround.h"
#include "K/KBasic/CMatrix34.h"

using namespace khero;

namespace
{
constexpr float c_fPi = 3.14159265358979f;

// gtest builds a new fixture for each test, so a test starts from a newly imported world. The
// cases inside one test share the world and its heroes, which is why the loops place the hero
// again and set the flags they depend on.
class CHeroDynamicsTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on to use
    // the ground meshes after a failed import.
    void SetUp() override { ASSERT_TRUE(m_W.Import()); }

    // Frames of a hero until a_fSeconds have passed.
    void Run(IKHkHero& a_rHero, float a_fSeconds, float a_fDt = 0.02f)
    {
        // The sum of float steps can end a hair below the target, and the 1e-6 keeps that from
        // adding a frame. 0.1 s at 0.02 s gives five frames, and a time that is no multiple of the
        // step is rounded up to a whole frame.
        for (float t = 0.0f; t < a_fSeconds - 1e-6f; t += a_fDt)
        {
            m_W.Frame(a_rHero, a_fDt);
        }
    }
    // Sets only what the hero wants; nothing moves before the next frame. The current speed is
    // separate, so tests that need to start at full speed also write m_fHorizontalSpeed. A speed
    // of 0 gives a direction to face without walking.
    void Walk(IKHkHero& a_rHero, CVector3 const& a_vDirection, float a_fSpeed)
    {
        a_rHero.m_vWantedDirection = a_vDirection;
        a_rHero.m_fWantedSpeed = a_fSpeed;
    }
    bool InAir(IKHkHero const& a_rHero) const { return (a_rHero.m_u32DynamicFlags & IKHkHero::eDynInAir) != 0; }

    CHeroGroundWorld m_W;
    // Refers into m_W, so it has to stay declared after it: members are initialised in the order
    // of their declaration.
    CGroundHero& m_Hero = m_W.m_Leader;
};

TEST_F(CHeroDynamicsTest, AFrameOfFiftyMillisecondsRunsThreeSubStepsAndTurnsTheHeadingOnce)
{
    // Accelerating from 0 at 20 u/s² towards 100 u/s: the distance is the
    // sum over sub-steps of 1/45, 1/45 and the 0.0056 s left.
    m_W.Place(m_Hero, {0, 0, -10}, {0, 0, 1});
    m_Hero.m_Tuning.m_fAccelerationOnGround = 20.0f;
    CVector3 const vWanted(std::cos(1.0f), 0.0f, std::sin(1.0f));  // heading 1 rad, from pi/2
    // 100 u/s is far out of reach in one frame (20 x 0.05 = 1 u/s), so the acceleration is not cut
    // short by the wanted speed.
    Walk(m_Hero, vWanted, 100.0f);
    // An edge met on the way could take some of the speed and spoil the distance being summed.
    m_Hero.m_Abilities.m_u8EdgeSliding = 0;
    m_W.Frame(m_Hero, 0.05f);
    // The last step is what two full ones leave: 0.05 - 0.04444 = 0.00556 s.
    float const afSteps[3] = {1.0f / 45.0f, 1.0f / 45.0f, 0.05f - 2.0f / 45.0f};
    float fSpeed = 0.0f, fDistance = 0.0f;
    for (float fStep : afSteps)
    {
        // The speed is raised before the step is moved, so each step runs at the speed it ends
        // with: 0.444, 0.889 and 1.0 u/s. That gives 0.00988 + 0.01975 + 0.00556 = 0.0352 units;
        // adding the distance first would give a smaller sum.
        fSpeed += 20.0f * fStep;
        fDistance += fStep * fSpeed;
    }
    EXPECT_NEAR(m_Hero.m_fHorizontalSpeed, 1.0f, 1e-5f);
    CVector3 const vMoved(m_Hero.m_vPosition.x, 0.0f, m_Hero.m_vPosition.z + 10.0f);
    EXPECT_NEAR(std::sqrt(vMoved.x * vMoved.x + vMoved.z * vMoved.z), fDistance, 1e-5f);
    // The turn rate of the walking row (180°/s) over the whole frame, once.
    EXPECT_NEAR(m_Hero.GetHeading(), c_fPi / 2 - c_fPi * 0.05f, 1e-5f);
    // A heading is measured from +x towards +z, so +x is 0 and +z is pi/2. The frame turns it by
    // 180 x 0.05 = 9 degrees (0.157 rad) of the 0.571 rad to the wanted heading. The direction
    // must be rebuilt from the new heading in the same frame.
    EXPECT_NEAR(m_Hero.m_vDirection.x, std::cos(m_Hero.GetHeading()), 1e-6f);
    EXPECT_NEAR(m_Hero.m_vDirection.z, std::sin(m_Hero.GetHeading()), 1e-6f);
    // The move went along the old direction (+z), the heading turned after.
    EXPECT_NEAR(vMoved.x, 0.0f, 1e-6f);
}

TEST_F(CHeroDynamicsTest, TurnBrakingStopsBeforeTurningRoundAndWithoutItTheHeroCurvesAtFullSpeed)
{
    for (bool bBraking : {true, false})
    {
        SCOPED_TRACE(bBraking ? "braking" : "no braking");
        m_W.Place(m_Hero, {0, 0, 10}, {0, 0, 1});
        m_Hero.m_Abilities.m_u8TurnBraking = bBraking ? 1 : 0;
        m_Hero.m_fHorizontalSpeed = 4.0f;
        Walk(m_Hero, {0, 0, -1}, 4.0f);  // straight behind
        float fLowest = 4.0f;
        bool bTurnedWhileMoving = false;
        for (int i = 0; i < 80; ++i)
        {
            m_W.Frame(m_Hero, 0.02f);
            // A running minimum, so it stays at 0 once the hero has stopped. The check below
            // relies on that: a braking hero that speeds up again after turning is not counted as
            // having turned while moving.
            fLowest = std::min(fLowest, m_Hero.m_fHorizontalSpeed);
            // Facing more than 90° away from +z with speed still on.
            bTurnedWhileMoving |= m_Hero.m_vDirection.z < 0.0f && fLowest > 0.0f;
        }
        if (bBraking)
        {
            EXPECT_EQ(fLowest, 0.0f) << "stopped to turn round";
            EXPECT_FALSE(bTurnedWhileMoving);
        }
        else
        {
            // Compared exactly, because without braking the speed should never be touched; even a
            // tiny loss in one frame would show in the minimum.
            EXPECT_EQ(fLowest, 4.0f) << "never slowed";
            EXPECT_TRUE(bTurnedWhileMoving);
        }
        EXPECT_LT(m_Hero.m_vDirection.z, -0.99f) << "turned round in the end";
    }
}

TEST_F(CHeroDynamicsTest, WalkingOffGroundSnapsDownALittleFallsFurtherAndNeverLeavesALedgeWithoutJumping)
{
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vStart;
        CVector3 m_vDirection;
        uint8_t m_u8CanJump;
        bool m_bFalls;
        float m_fY;      // height once off the flat (when it does not fall)
        float m_fLimit;  // x or z the hero never passes when it may not leave
    };
    // The hero stands 0.001 above its ground, hence -0.199 over ground at -0.2 and 0.001 on the
    // flat. The flat ends at 20 units from the origin, so the hero has one unit to walk at 0.06 a
    // frame and reaches the border after about 17 of the 40 frames.
    SCase const aCases[] = {
        {"0.2 below: snapped", {0, 0, -19}, {0, 0, -1}, 1, false, -0.199f, -1000.0f},
        {"2 below: falls", {-19, 0, 0}, {-1, 0, 0}, 1, true, 0.0f, -1000.0f},
        {"cannot jump: stops at the ledge", {-19, 0, 0}, {-1, 0, 0}, 0, false, 0.001f, -20.0f},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        m_W.Place(m_Hero, c.m_vStart, c.m_vDirection);
        m_Hero.m_Abilities.m_u8CanJump = c.m_u8CanJump;
        m_Hero.m_fHorizontalSpeed = 3.0f;
        Walk(m_Hero, c.m_vDirection, 3.0f);
        bool bFell = false;
        float fVerticalAtTakeOff = -1.0f;
        // Stops at the first frame in the air, so that the vertical speed read is the one of the
        // take-off and not one that later frames of falling have changed.
        for (int i = 0; i < 40 && !bFell; ++i)
        {
            m_W.Frame(m_Hero, 0.02f);
            if (InAir(m_Hero))
            {
                bFell = true;
                fVerticalAtTakeOff = m_Hero.m_fVerticalSpeed;
            }
        }
        EXPECT_EQ(bFell, c.m_bFalls);
        if (c.m_bFalls)
        {
            EXPECT_EQ(fVerticalAtTakeOff, 0.0f) << "a fall starts with no vertical speed";
            EXPECT_EQ(m_Hero.m_i8JumpIndex, 0) << "the first usable row";
            EXPECT_EQ(m_Hero.m_u32DynamicFlags & IKHkHero::eDynJumped, 0u) << "not a jump";
            // A falling hero has no fixed height or ground to compare, so the checks below are for
            // the cases that stay on the ground.
            continue;
        }
        EXPECT_NEAR(m_Hero.m_vPosition.y, c.m_fY, 1e-4f);
        // -1000 stands for no limit. Only the hero that cannot jump has one, and it must also
        // still be in contact with the flat it was not allowed to leave.
        if (c.m_fLimit > -1000.0f)
        {
            EXPECT_GE(m_Hero.m_vPosition.x, c.m_fLimit);
            EXPECT_EQ(m_Hero.m_GroundContact.m_pMesh, m_W.m_apGrounds[eGroundFlat]);
        }
    }
}

TEST_F(CHeroDynamicsTest, AStepIsClimbedWithinTheStepUpHeightWhichGrowsAboveTheReferenceSpeed)
{
    // The step ground is 0.3 above the flat; the reference speed is 5.
    struct SCase
    {
        float m_fStep;
        float m_fSpeed;
        bool m_bUp;
    };
    SCase const aCases[] = {
        {0.35f, 3.0f, true},   // 0.3 within the step
        {0.25f, 3.0f, false},  // too high at walking speed
        {0.25f, 8.0f, true},   // 0.25 + 0.25 x (8 - 5) / 5 = 0.4
        {0.25f, 5.0f, false},  // at the reference speed it does not grow
    };
    // Up to the reference speed the step height is used as it is; above it, it grows by step x
    // (speed - 5) / 5. The same 0.25 therefore refuses the 0.3 step at 5 u/s and takes it at 8
    // u/s.
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(std::to_string(c.m_fStep) + " at " + std::to_string(c.m_fSpeed));
        m_W.Place(m_Hero, {19.99f, 0, 0}, {1, 0, 0});
        m_Hero.m_Tuning.m_fStepHeight = c.m_fStep;
        m_Hero.m_fHorizontalSpeed = c.m_fSpeed;
        Walk(m_Hero, {1, 0, 0}, c.m_fSpeed);
        // A 0.02 s frame is shorter than a sub-step of 1/45 s, so one single move is tried. Even
        // at 3 u/s it covers 0.06 units and crosses the border at x = 20 from 19.99.
        m_W.Frame(m_Hero, 0.02f);
        EXPECT_EQ(m_Hero.m_GroundContact.m_pMesh, m_W.m_apGrounds[c.m_bUp ? eGroundStep : eGroundFlat]);
        EXPECT_NEAR(m_Hero.m_vPosition.y, c.m_bUp ? 0.301f : 0.001f, 1e-4f);
        EXPECT_EQ(m_Hero.m_vPosition.x > 20.0f, c.m_bUp);
        EXPECT_EQ(m_Hero.m_fHorizontalSpeed == 0.0f, !c.m_bUp) << "a refused move stops the hero";
        EXPECT_FALSE(InAir(m_Hero));
    }
}

TEST_F(CHeroDynamicsTest, AMoveWithNoGroundOrOntoAnotherGroundWhileKeepingItIsTakenBack)
{
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vStart;
        CVector3 m_vDirection;
        bool m_bKeepGround;
        bool m_bMoves;
        bool m_bNoGroundFound;  // neither attempt found any ground
        int m_iGround;          // the ground of the contact afterwards (eGroundCount: the one before)
    };
    SCase const aCases[] = {
        {"off the flat's border: the vertical attempt finds it again", {-10, 0, 19.99f}, {0, 0, 1}, false, false,
         false, eGroundFlat},
        {"over no ground at all", {-10, 0, 25}, {0, 0, 1}, false, false, true, eGroundCount},
        {"onto the step while keeping the ground", {19.99f, 0, 0}, {1, 0, 0}, true, false, false, eGroundFlat},
        {"onto the step", {19.99f, 0, 0}, {1, 0, 0}, false, true, false, eGroundStep},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        m_W.Place(m_Hero, c.m_vStart, c.m_vDirection);
        // Lets the hero settle first, so that there is a contact to go back to when the next move
        // is refused.
        m_W.Frame(m_Hero, 0.02f);
        // The settling frame may have raised this flag itself, as in the case that starts over no
        // ground. Without clearing it the check below could not tell which frame set it.
        m_Hero.m_u32StateFlags &= ~IKHkHero::eStateNoGroundFound;
        // Replaces just this one bit, so the setting of the case before does not carry over and
        // the other dynamic flags stay as the settling frame left them.
        m_Hero.m_u32DynamicFlags = (m_Hero.m_u32DynamicFlags & ~IKHkHero::eDynKeepGround) |
                                   (c.m_bKeepGround ? IKHkHero::eDynKeepGround : 0u);
        CVector3 const vBefore = m_Hero.m_vPosition;
        CGroundContactDatasInOut const contactBefore = m_Hero.m_GroundContact;
        m_Hero.m_fHorizontalSpeed = 3.0f;
        Walk(m_Hero, c.m_vDirection, 3.0f);
        m_W.Frame(m_Hero, 0.02f);
        // An exact comparison: a refused move has to put back the very position it started from,
        // not one close to it.
        EXPECT_EQ(!(m_Hero.m_vPosition == vBefore), c.m_bMoves);
        EXPECT_EQ((m_Hero.m_u32StateFlags & IKHkHero::eStateNoGroundFound) != 0, c.m_bNoGroundFound);
        // eGroundCount is a marker in this table and no index into m_apGrounds, so it has to be
        // handled before the lookup below.
        if (c.m_iGround == eGroundCount)
        {
            EXPECT_EQ(m_Hero.m_GroundContact.m_pMesh, contactBefore.m_pMesh) << "the previous contact restored";
            EXPECT_EQ(m_Hero.m_GroundContact.m_i32State, contactBefore.m_i32State);
        }
        else
        {
            EXPECT_EQ(m_Hero.m_GroundContact.m_pMesh, m_W.m_apGrounds[c.m_iGround]) << "the last contact kept";
        }
        EXPECT_EQ(m_Hero.m_fHorizontalSpeed == 0.0f, !c.m_bMoves);
    }
    m_Hero.m_u32DynamicFlags &= ~IKHkHero::eDynKeepGround;
}

TEST_F(CHeroDynamicsTest, ALateJumpUsesTheCurrentRowAndSuccessiveJumpsWalkTheEnabledRows)
{
    struct SCase
    {
        char const* m_szWhat;
        bool m_bWalkOff;      // walk off the flat first (else jump from it)
        float m_fWait;        // air time before the press
        int8_t m_i8Row;       // the row the press uses
        float m_fVertical;    // its vertical speed
    };
    // The two waits lie on either side of the late jump delay. Walking off already makes row 0 the
    // current one: a press after 0.1 s still uses it, while a press after 0.3 s counts as the next
    // jump and gets row 1.
    SCase const aCases[] = {
        {"late jump within the delay: the current row", true, 0.1f, 0, 8.0f},
        {"after the delay: the next row", true, 0.3f, 1, 6.0f},
        {"from the ground: the first row", false, 0.0f, 0, 8.0f},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        m_W.Place(m_Hero, c.m_bWalkOff ? CVector3(-19.9f, 0, 0) : CVector3(0, 0, -10), {-1, 0, 0});
        if (c.m_bWalkOff)
        {
            m_Hero.m_fHorizontalSpeed = 3.0f;
            Walk(m_Hero, {-1, 0, 0}, 3.0f);
            // The border is 0.1 units away and a frame walks 0.06, so two frames cross it; ten are
            // only a bound on the loop.
            for (int i = 0; i < 10 && !InAir(m_Hero); ++i)
            {
                m_W.Frame(m_Hero, 0.02f);
            }
            // If the hero had not left the ground, the press below would be an ordinary jump from
            // the ground and the first case would pass without testing the delay.
            ASSERT_TRUE(InAir(m_Hero));
            Run(m_Hero, c.m_fWait);
        }
        // No frame runs between the press and the checks, so the vertical speed is still exactly
        // the one of the row.
        m_Hero.MakeJump(&m_W.m_Time, true);
        EXPECT_EQ(m_Hero.m_i8JumpIndex, c.m_i8Row);
        EXPECT_EQ(m_Hero.m_fVerticalSpeed, c.m_fVertical);
        EXPECT_NE(m_Hero.m_u32DynamicFlags & IKHkHero::eDynJumped, 0u);
    }
    // Two enabled rows (the third is not): the third press in the air is refused.
    m_W.Place(m_Hero, {0, 0, -10}, {0, 0, 1});
    m_Hero.MakeJump(&m_W.m_Time, true);
    m_W.Frame(m_Hero, 0.02f);
    // This press comes 0.02 s after the take-off, well inside the delay, and still moves on to row
    // 1. The current row is used again only after walking off, not after a jump.
    m_Hero.MakeJump(&m_W.m_Time, true);
    EXPECT_EQ(m_Hero.m_i8JumpIndex, 1);
    EXPECT_EQ(m_Hero.m_fVerticalSpeed, 6.0f);
    m_W.Frame(m_Hero, 0.02f);
    // Read after the frame, because the fall has already changed the 6.0 of the row. A refused
    // press must leave exactly this value.
    float const fVertical = m_Hero.m_fVerticalSpeed;
    m_Hero.MakeJump(&m_W.m_Time, true);
    EXPECT_EQ(m_Hero.m_i8JumpIndex, 1);
    EXPECT_EQ(m_Hero.m_fVerticalSpeed, fVertical) << "refused";
}

TEST_F(CHeroDynamicsTest, AHeadHitStopsTheRiseAndBlocksJumpsUntilLanding)
{
    m_W.Place(m_Hero, {5, 0, 5}, {0, 0, 1});  // under the ceiling at 2.5, body 1.8
    m_Hero.MakeJump(&m_W.m_Time, true);
    float fTop = 0.0f;
    bool bHit = false;
    // The head has 0.7 units of room. At 8 u/s a frame rises by up to 0.16, so the hit comes after
    // about five frames, well within the 20.
    for (int i = 0; i < 20 && !bHit; ++i)
    {
        m_W.Frame(m_Hero, 0.02f);
        fTop = std::max(fTop, m_Hero.m_vPosition.y);
        bHit = (m_Hero.m_u32DynamicFlags & IKHkHero::eDynCeilingHit) != 0;
    }
    ASSERT_TRUE(bHit);
    EXPECT_LE(m_Hero.m_fVerticalSpeed, 0.0f) << "the rise stopped";
    EXPECT_LT(fTop + 1.8f, 2.5f + 0.02f) << "the head stays under the ceiling";
    // The second row is enabled and unused here, so it is the ceiling flag that refuses this press
    // and not a lack of rows.
    m_Hero.MakeJump(&m_W.m_Time, true);
    EXPECT_LE(m_Hero.m_fVerticalSpeed, 0.0f) << "no jump while the ceiling flag is set";
    for (int i = 0; i < 100 && InAir(m_Hero); ++i)
    {
        m_W.Frame(m_Hero, 0.02f);
    }
    ASSERT_FALSE(InAir(m_Hero)) << "landed";
    EXPECT_EQ(m_Hero.m_u32DynamicFlags & IKHkHero::eDynCeilingHit, 0u);
    // The jump delay after the hit runs from the hit, not from the landing.
    Run(m_Hero, 0.5f);
    m_Hero.MakeJump(&m_W.m_Time, true);
    // MakeJump puts the hero in the air at once, without a frame, so this shows that the press was
    // accepted again.
    EXPECT_TRUE(InAir(m_Hero));
}

TEST_F(CHeroDynamicsTest, ComingDownOnAGroundOfTheHerosDontLandTypesIgnoresItAndTheDontLandMarkStopsTheFall)
{
    // One of the ground's type bits, used on both sides: a ground carries it in its flags and a
    // hero avoids it through its mask. The two meet when they share a bit. The don't-land mark
    // needs no such match and works with an empty mask too.
    constexpr uint16_t c_u16Type = 1u << 4;
    struct SCase
    {
        char const* m_szName;
        uint16_t m_u16GroundFlags;  // besides active
        uint16_t m_u16DontLandTypes;
        bool m_bLanded;
        bool m_bStopped;  // vertical speed 0 and ceiling hit, still in the air
    };
    SCase const aCases[] = {
        {"a type the hero avoids", c_u16Type, c_u16Type, false, false},
        {"the mark, types avoided elsewhere", IKHkHero::c_u16GroundDontLand, c_u16Type, false, true},
        {"the mark, nothing avoided", IKHkHero::c_u16GroundDontLand, 0, false, true},
        {"a type nobody avoids", c_u16Type, 0, true, false},
    };
    CGround* const pStep = m_W.m_apGrounds[eGroundStep];
    ASSERT_NE(pStep, nullptr);
    uint16_t const u16Flags = pStep->m_ui16Flags;
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        // Built from the saved flags each time, which keeps the active bit and stops the types of
        // earlier cases from piling up on the ground.
        pStep->m_ui16Flags = u16Flags | c.m_u16GroundFlags;
        m_Hero.m_u16DontLandTypes = c.m_u16DontLandTypes;
        m_W.Place(m_Hero, {25, 0.3f, 0}, {1, 0, 0});
        // Lifted 0.05 above the step and falling at 5 u/s, the hero drops at least 0.1 in the
        // frame, so its path crosses the face at 0.3 whatever the ground then does with it.
        m_Hero.m_vPosition.y = 0.35f;
        m_Hero.m_u32DynamicFlags |= IKHkHero::eDynInAir;
        m_Hero.m_fVerticalSpeed = -5.0f;
        m_W.Frame(m_Hero, 0.02f);  // through the step's face
        EXPECT_EQ(!InAir(m_Hero), c.m_bLanded);
        // The ceiling flag is needed in this check, since a landed hero may have no vertical speed
        // either. The mark is answered like a head hit: the fall stops, but the hero stays in the
        // air.
        EXPECT_EQ(m_Hero.m_fVerticalSpeed == 0.0f && (m_Hero.m_u32DynamicFlags & IKHkHero::eDynCeilingHit), c.m_bStopped);
        if (!c.m_bLanded && !c.m_bStopped)
        {
            EXPECT_LT(m_Hero.m_vPosition.y, 0.3f) << "went on through";
        }
    }
    pStep->m_ui16Flags = u16Flags;
    m_Hero.m_u16DontLandTypes = 0;
}

TEST_F(CHeroDynamicsTest, APlatformTurningNinetyDegreesTurnsHeadingAndWantedDirectionWithIt)
{
    m_W.Place(m_Hero, {101, 0.0f, 1}, {0, 0, 1});
    m_W.Frame(m_Hero, 0.02f);
    ASSERT_EQ(m_Hero.m_GroundContact.m_pMesh, m_W.m_apGrounds[eGroundPlatform]);
    float const fHeading = m_Hero.GetHeading();
    // Standing still and already facing the wanted way, the hero has no reason to turn by itself,
    // so any change of heading comes from the platform.
    Walk(m_Hero, {0, 0, 1}, 0.0f);
    for (int i = 1; i <= 10; ++i)
    {
        CMatrix34 m;
        // Each angle is counted from the start and not added to the last matrix, so rounding does
        // not build up over the ten steps. At 9 degrees a frame the hero's spot moves at about 11
        // u/s, far below the speed at which ground is no longer followed.
        m.SetRotationFromAxisAngle(g_unitYVector, -9.0f * float(i));
        m.pos = {100, 0, 0};
        m_W.SetPlatform(m);
        m_W.Frame(m_Hero, 0.02f);
    }
    // The platform's heading went from +z by the same turn as its node.
    float const fPlatform = CVector3(m_W.m_pPlatform->GetWorldMatrix()->at).GetAngleAroundYAxis();
    // The remainder folds the difference into -pi to pi, so a heading that wraps round on the way
    // does not appear as a turn of a full circle more or less.
    float const fTurn = std::remainder(fPlatform - c_fPi / 2, 2 * c_fPi);
    // Only the size is checked here; which way the matrix turns is left open. The hero's heading
    // and wanted direction are then compared with the signed turn, so they must go the same way as
    // the platform.
    EXPECT_NEAR(std::fabs(fTurn), c_fPi / 2, 1e-4f);
    EXPECT_NEAR(std::remainder(m_Hero.GetHeading() - fHeading - fTurn, 2 * c_fPi), 0.0f, 1e-4f);
    EXPECT_NEAR(std::remainder(m_Hero.m_vWantedDirection.GetAngleAroundYAxis() - c_fPi / 2 - fTurn, 2 * c_fPi),
                0.0f, 1e-4f);
    // And it was carried round the platform's centre.
    EXPECT_NEAR(std::hypot(m_Hero.m_vPosition.x - 100, m_Hero.m_vPosition.z), std::sqrt(2.0f), 1e-3f);
}

TEST_F(CHeroDynamicsTest, GroundMovingFasterThanAHundredAndFiftyUnitsASecondIsNotFollowed)
{
    struct SCase
    {
        float m_fStep;  // platform move in a 0.05 s frame
        bool m_bCarried;
    };
    for (SCase const c : {SCase{5.0f, true}, SCase{8.0f, false}})  // 100 and 160 u/s
    {
        SCOPED_TRACE(c.m_fStep);
        CMatrix34 m = HeroIdentity();
        m.pos = {100, 0, 0};
        // Puts the platform back, since the case before left it moved away from x = 100.
        m_W.SetPlatform(m);
        m_W.Place(m_Hero, {100, 0, 0}, {0, 0, 1});
        // Makes the contact with the platform at its old place; the move that follows is measured
        // from there. 5 units in 0.05 s are 100 u/s and are followed, 8 units are 160 u/s and are
        // not.
        m_W.Frame(m_Hero, 0.05f);
        m.pos.x += c.m_fStep;
        m_W.SetPlatform(m);
        m_W.Frame(m_Hero, 0.05f);
        EXPECT_NEAR(m_Hero.m_vPosition.x, c.m_bCarried ? 100 + c.m_fStep : 100.0f, 1e-4f);
    }
}

TEST_F(CHeroDynamicsTest, AnEdgeMetAtFortyFiveDegreesCostsPartOfTheEdgeLossAndHeadOnAllOfIt)
{
    // The wall ground's +x edge at x = 60; the loss is 40 %.
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vDirection;
        float m_fFactor;
        bool m_bHeadOn;  // the direction at or past square to the edge
    };
    // The cosine of 45 degrees, which is the share of the movement that goes straight at the edge.
    // The loss is scaled by it: 1 - 0.4 x 0.707 = 0.717, so 4 u/s become 2.87, against 2.4 when
    // met head on.
    float const r = std::sqrt(0.5f);
    SCase const aCases[] = {
        {"45 degrees", {r, 0, r}, 1.0f - 0.4f * r, true},
        {"head on", {1, 0, 0}, 1.0f - 0.4f, true},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        m_W.Place(m_Hero, {59.6f, 0, 0}, c.m_vDirection);
        m_Hero.m_fHorizontalSpeed = 4.0f;
        Walk(m_Hero, c.m_vDirection, 4.0f);
        // Unhindered, the hero would reach x = 59.8 head on and 59.74 at 45 degrees, both nearer
        // to the edge than its radius allows. The frame has three sub-steps, but the expected
        // speed contains the loss only once.
        m_W.Frame(m_Hero, 0.05f);
        EXPECT_NE(m_Hero.m_u32DynamicFlags & IKHkHero::eDynSlidOnEdge, 0u);
        EXPECT_NEAR(m_Hero.m_fHorizontalSpeed, 4.0f * c.m_fFactor, 1e-4f);
        EXPECT_EQ((m_Hero.m_u32StateFlags & IKHkHero::eStateEdgeHeadOn) != 0, c.m_bHeadOn);
        EXPECT_LT(m_Hero.m_vPosition.x, 60.0f - 0.29f) << "kept off the wall by the radius";
    }
}

TEST_F(CHeroDynamicsTest, TheCameraFreezesForALeaderTakingOffAndIsReleasedWhenItLands)
{
    struct SCase
    {
        CGroundHero* m_pHero;
        bool m_bFreezes;
    };
    for (SCase const c : {SCase{&m_W.m_Leader, true}, SCase{&m_W.m_Follower, false}})
    {
        SCOPED_TRACE(c.m_bFreezes ? "leader" : "follower");
        m_W.m_Camera.m_u32Flags = 0;
        // Set to something other than up, so that the (0, 1, 0) found below must have been written
        // by the jump.
        m_W.m_Camera.m_vFreezeDirection = CVector3(0, 0, 1);
        m_W.Place(*c.m_pHero, {0, 0, -10}, {0, 0, 1});
        c.m_pHero->MakeJump(&m_W.m_Time, true);
        ASSERT_TRUE(InAir(*c.m_pHero));
        EXPECT_EQ((m_W.m_Camera.m_u32Flags & CKSrvCamera::eFlagTargetFrozen) != 0, c.m_bFreezes);
        if (c.m_bFreezes)
        {
            EXPECT_EQ(m_W.m_Camera.m_vFreezeDirection, CVector3(0, 1, 0));
        }
        // A second jump in the air does not freeze again; landing releases.
        m_W.m_Camera.m_u32Flags |= CKSrvCamera::eFlagTargetFrozen;
        // The flag was set by hand just above for both heroes. The follower's jump never froze the
        // camera, so without that its landing would have nothing it could wrongly clear.
        for (int i = 0; i < 100 && InAir(*c.m_pHero); ++i)
        {
            m_W.Frame(*c.m_pHero, 0.02f);
        }
        ASSERT_FALSE(InAir(*c.m_pHero));
        EXPECT_EQ((m_W.m_Camera.m_u32Flags & CKSrvCamera::eFlagTargetFrozen) == 0, c.m_bFreezes)
            << "only a leader's landing clears it";
    }
    // MakeLand on a leader on the ground leaves the camera alone.
    m_W.m_Camera.m_u32Flags = CKSrvCamera::eFlagTargetFrozen;
    // The leader landed in the first case and has not moved since, so this call ends no flight.
    // The release belongs to coming down from the air, not to the call alone.
    m_W.m_Leader.MakeLand();
    EXPECT_NE(m_W.m_Camera.m_u32Flags & CKSrvCamera::eFlagTargetFrozen, 0u);
}

TEST_F(CHeroDynamicsTest, WithoutFrameTimeTheSpeedsAreZeroAndNothingMoves)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    for (bool bHeld : {false, true})
    {
        // NaN compares false with every number, so a check like dt <= 0 would let it through and
        // it would spread into speeds and position. It has to be turned away like zero and
        // negative times.
        for (float fDt : {0.0f, -0.05f, fNaN})
        {
            SCOPED_TRACE(std::string(bHeld ? "held outside, " : "free, ") + std::to_string(fDt));
            m_W.Place(m_Hero, {0, 0, -10}, {0, 0, 1});
            m_Hero.m_fHorizontalSpeed = 3.0f;
            Walk(m_Hero, {0, 0, 1}, 3.0f);
            m_Hero.m_u32ControlFlags = bHeld ? IKHkHero::eCtrlDynamicsHandedOut : 0u;
            // Held outside, the node moved: the move over no time is no speed.
            m_W.m_LeaderLeaf.WorldMatrix().pos = bHeld ? CVector3(0, 0, -9) : CVector3(0, 0, -10);
            m_W.m_LeaderLeaf.WorldMatrix().at = CVector3(0, 0, 1);
            m_W.Frame(m_Hero, fDt);
            EXPECT_EQ(m_Hero.m_fHorizontalSpeed, 0.0f);
            EXPECT_EQ(m_Hero.m_fVerticalSpeed, 0.0f);
            // Only the free hero has to stay where it was; for the held one the node itself was
            // put a unit further, at z = -9.
            if (!bHeld)
            {
                EXPECT_EQ(m_Hero.m_vPosition, CVector3(0, 0.001f, -10));
            }
        }
    }
    m_Hero.m_u32ControlFlags = 0;
}

TEST_F(CHeroDynamicsTest, WhileItMirrorsItsNodeTheHeadingFollowsTheNodesDirection)
{
    for (uint32_t u32State : {0u, IKHkHero::eStateDynamicsSuspended})
    {
        SCOPED_TRACE(u32State ? "suspended" : "held outside");
        m_W.Place(m_Hero, {0, 0, -10}, {0, 0, 1});
        // Exactly one of the two conditions is set in each pass, so each must make the hero mirror
        // its node without the other.
        m_Hero.m_u32ControlFlags = u32State ? 0u : IKHkHero::eCtrlDynamicsHandedOut;
        m_Hero.m_u32StateFlags |= u32State;
        // Whoever holds the dynamics turns the node to face +x.
        m_W.m_LeaderLeaf.WorldMatrix().at = CVector3(1, 0, 0);
        m_W.Frame(m_Hero, 0.02f);
        EXPECT_NEAR(m_Hero.m_vDirection.x, 1.0f, 1e-6f);
        EXPECT_NEAR(m_Hero.GetHeading(), 0.0f, 1e-6f);
        // Given back without a restore, the hero walks on the way it faces.
        m_Hero.m_u32ControlFlags = 0;
        m_Hero.m_u32StateFlags &= ~IKHkHero::eStateDynamicsSuspended;
        Walk(m_Hero, {1, 0, 0}, 0.0f);
        // Shows that the heading was taken over too. A heading still at pi/2 could turn by only
        // 3.6 degrees in this frame at 180 degrees a second, and the direction rebuilt from it
        // would point almost along +z.
        m_W.Frame(m_Hero, 0.02f);
        EXPECT_NEAR(m_Hero.m_vDirection.x, 1.0f, 1e-5f);
    }
}

TEST_F(CHeroDynamicsTest, TheDisplayOffsetDiesOutAtTheCatchUpSpeed)
{
    m_W.Place(m_Hero, {0, 0, -10}, {0, 0, 1});
    // The offset has length 1 and lies along no axis, so the loop checks that its length shrinks
    // by a steady 0.2 and not each component on its own.
    m_Hero.m_vDisplayOffset = CVector3(0.6f, 0.0f, 0.8f);
    m_Hero.m_u32ControlFlags |= IKHkHero::eCtrlDisplayOffset;
    m_W.m_Time.m_afDeltas[IKTime::eGame] = 0.1f;  // catch-up 2 u/s: 0.2 a frame
    float const afLengths[] = {0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f};
    for (float fLength : afLengths)
    {
        m_Hero.ConstructObjectMatrix(&m_W.m_Time);
        CVector3 const vShown = m_W.m_LeaderLeaf.LocalMatrix().pos;
        EXPECT_NEAR(std::hypot(vShown.x - m_Hero.m_vPosition.x, vShown.z - m_Hero.m_vPosition.z), fLength, 1e-5f);
        // The flag has to go in the same call that brings the offset to zero, the fifth one, and
        // stay off afterwards.
        EXPECT_EQ((m_Hero.m_u32ControlFlags & IKHkHero::eCtrlDisplayOffset) != 0, fLength > 0.0f);
    }
    // Suppressed, the node stands at the position.
    m_Hero.m_vDisplayOffset = CVector3(1, 0, 0);
    m_Hero.m_u32ControlFlags |= IKHkHero::eCtrlDisplayOffset | IKHkHero::eCtrlDisplayOffsetSuppressed;
    m_Hero.ConstructObjectMatrix(&m_W.m_Time);
    EXPECT_EQ(CVector3(m_W.m_LeaderLeaf.LocalMatrix().pos), m_Hero.m_vPosition);
}

TEST_F(CHeroDynamicsTest, TheNodeMatrixPitchesAboutXRollsAboutZThenTurnsAboutYByTheHeading)
{
    // Heading 0.3, walking downhill-pitched (modifier 1) and rolling into a turn.
    m_W.Place(m_Hero, {0, 0, -10}, {std::cos(0.3f), 0, std::sin(0.3f)});
    m_Hero.m_Abilities.m_u8Roll = 1;
    m_Hero.m_u8SpeedMode = 1;
    // The second index is the slope modifier, set to 1 below. Pitching needs the switch for that
    // slope in the row of the current speed mode.
    m_Hero.m_pSpeedModes[1].m_au8PitchSwitches[1] = 1;
    m_Hero.m_u32SlopeModifier = 1;
    m_Hero.m_fHorizontalSpeed = 4.0f;
    m_Hero.m_vWantedDirection = CVector3(std::cos(0.5f), 0, std::sin(0.5f));
    // Rates high enough for pitch and roll to reach their targets within the single call of 0.1 s,
    // so the targets themselves can be checked.
    m_Hero.m_Rates.m_u16PitchRate = 1000;
    m_Hero.m_Rates.m_u16RollRate = 1000;
    m_W.m_Time.m_afDeltas[IKTime::eGame] = 0.1f;
    m_Hero.ConstructObjectMatrix(&m_W.m_Time);
    // Pitch target +10 (downhill); roll: f = -0.2 < 0, so +15 x (4/4) x min(0.2 / (0.1 pi/2), 1).
    EXPECT_FLOAT_EQ(m_Hero.m_fPitch, 10.0f);
    // The turn still to make, 0.2 rad, is more than the 0.157 rad at which the roll is full, so
    // the minimum gives 1 and the expected roll is the whole 15 degrees.
    EXPECT_NEAR(m_Hero.m_fRoll, 15.0f * std::min(0.2f / (0.1f * c_fPi / 2), 1.0f), 1e-3f);
    CMatrix34 want = HeroIdentity();
    // Rotations do not commute, so the order of these three calls is part of what is tested. The
    // yaw is pi/2 minus the heading because an unturned node faces +z, which is heading pi/2; here
    // it is about 72.8 degrees.
    want.Rotate(g_unitXVector, m_Hero.m_fPitch);
    want.Rotate(g_unitZVector, m_Hero.m_fRoll);
    want.Rotate(g_unitYVector, (c_fPi / 2 - 0.3f) * 57.29578f);
    // A reference to the node's own matrix, so the checks at the end of the test see what the
    // later calls have built.
    LwMatrix const& got = m_W.m_LeaderLeaf.LocalMatrix();
    for (int a = 0; a < 3; ++a)
    {
        LwV3d const& g = a == 0 ? got.right : a == 1 ? got.up : got.at;
        LwV3d const& w = a == 0 ? want.right : a == 1 ? want.up : want.at;
        EXPECT_NEAR(g.x, w.x, 1e-5f) << a;
        EXPECT_NEAR(g.y, w.y, 1e-5f) << a;
        EXPECT_NEAR(g.z, w.z, 1e-5f) << a;
    }
    EXPECT_EQ(CVector3(got.pos), m_Hero.m_vPosition);
    // Without pitch or roll the node's forward axis is the direction.
    m_Hero.m_pSpeedModes[1].m_au8PitchSwitches[1] = 0;
    m_Hero.m_Abilities.m_u8Roll = 0;
    // Gives pitch and roll time to run back to zero now that both are switched off.
    for (int i = 0; i < 3; ++i)
    {
        m_Hero.ConstructObjectMatrix(&m_W.m_Time);
    }
    EXPECT_NEAR(got.at.x, std::cos(0.3f), 1e-5f);
    EXPECT_NEAR(got.at.y, 0.0f, 1e-5f);
    EXPECT_NEAR(got.at.z, std::sin(0.3f), 1e-5f);
}

// The expected modes show that row 0 is kept for standing still: speed 0 gives it even when it is
// locked. Any movement gets at least the first unlocked row from 1 on, even below its entry speed,
// so 0.5 gives row 1, or row 2 when row 1 is locked. Above that the highest unlocked row whose
// entry speed is reached wins: 9.0 gives row 2, or row 1 when row 2 is locked.
TEST_F(CHeroDynamicsTest, ComputeSpeedModeTakesTheLastUsableRowAtOrBelowTheSpeed)
{
    struct SCase
    {
        float m_fSpeed;
        uint8_t m_u8Locked;  // bit per row
        uint8_t m_u8Mode;
    };
    // Entry speeds 0, 1, 4; rows 3 and 4 (0 and 1) disabled.
    SCase const aCases[] = {
        {0.0f, 0, 0},  {0.5f, 0, 1},   {1.0f, 0, 1},   {3.9f, 0, 1}, {4.0f, 0, 2},
        {9.0f, 0, 2},  {9.0f, 4, 1},   {0.5f, 2, 2},   {0.0f, 1, 0}, {2.0f, 2, 2},
    };
    for (SCase const& c : aCases)
    {
        for (uint8_t i = 0; i < 5; ++i)
        {
            // Writes all five rows in each case, so no lock is left from the case before. A mask
            // of 4 locks row 2, and 2 locks row 1.
            m_Hero.m_pSpeedModes[i].m_u8Locked = (c.m_u8Locked >> i) & 1;
        }
        EXPECT_EQ(m_Hero.ComputeSpeedMode(c.m_fSpeed), c.m_u8Mode) << c.m_fSpeed << " locked " << int(c.m_u8Locked);
    }
    // The slope modifier picks the entry speed column.
    m_Hero.UnlockAllSpeedModes();
    // Only column 2 is raised. At 5.0 the hero is then below row 2 uphill (8) and gets row 1,
    // while column 0 still has 4 and gives row 2.
    m_Hero.m_pSpeedModes[2].m_afEntrySpeeds[2] = 8.0f;  // uphill
    m_Hero.m_u32SlopeModifier = 2;
    EXPECT_EQ(m_Hero.ComputeSpeedMode(5.0f), 1);
    m_Hero.m_u32SlopeModifier = 0;
    EXPECT_EQ(m_Hero.ComputeSpeedMode(5.0f), 2);
}
}  // namespace
