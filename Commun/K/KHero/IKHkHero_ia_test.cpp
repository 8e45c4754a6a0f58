// The IA and fight engines with their generic states on the generic test
// hero: who drives the hero, the moves the states ask for, the leader's
// jumps, and the fight engine's stops.
#include "Commun/K/KHero/IKHkHero.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHeroGeneric.h"

using namespace khero;

namespace
{
using Moves = std::vector<std::string>;

// Advances the clock by a sixtieth of a second and runs only the IA manager. The dynamics never
// run here, so the speeds, flags and moves checked afterwards are what the IA itself left on the
// hero.
void IAFrame(CGenericHeroes& a_rH, CGenericHero& a_rHero)
{
    a_rH.Tick(1.0f / 60.0f);
    a_rHero.IAManager(&a_rH.m_Time);
}

// The rank and two state flags pick the row. The last case sets both flags on the leader and still
// expects the go-to row, so the go-to flag wins over Wait, and either flag wins over being the
// leader.
TEST(IKHkHeroIATest, TheFlagsChooseWhoDrivesTheHero)
{
    struct SCase
    {
        bool m_bLeader;
        uint32_t m_u32State;
        uint8_t m_u8Row;
        Moves m_Moves;
    };
    uint32_t const uGo = IKHkHero::eStateGoToTrackingTarget;
    uint32_t const uWait = IKHkHero::eStateWait;
    // The recorded moves carry their arguments: the 4 in "goto 4" is the x of the tracking target
    // set below, and the number after "track" is the track mode, which the next test changes to 2.
    SCase const aCases[] = {
        {true, 0, eIARowLeader, {}},
        {false, 0, eIARowTracker, {"track 3"}},
        {false, uWait, eIARowWait, {}},
        {true, uWait, eIARowWait, {}},
        {false, uGo, eIARowGoToStaticPos, {"goto 4 follower"}},
        {true, uGo | uWait, eIARowGoToStaticPos, {"goto 4 leader"}},
    };
    for (SCase const& c : aCases)
    {
        // Both fixtures are rebuilt for each case, so no move, flag or current row leaks into the
        // next one. The sticks are declared first and therefore outlive the heroes.
        CHeroSticks sticks;
        CGenericHeroes h;
        CGenericHero& hero = c.m_bLeader ? h.m_Leader : h.m_Follower;
        hero.m_u32StateFlags = c.m_u32State;
        hero.m_vTrackingTarget = CVector3(4.0f, 0.0f, 0.0f);
        IAFrame(h, hero);
        EXPECT_EQ(hero.m_IAEngine.GetCurrent(), c.m_u8Row) << c.m_bLeader << " " << c.m_u32State;
        EXPECT_EQ(hero.m_Moves, c.m_Moves) << c.m_bLeader << " " << c.m_u32State;
    }
}

TEST(IKHkHeroIATest, TrackerMarksTrackingAndTheHandedOutIAStopsTheEngine)
{
    CGenericHeroes h;
    CGenericHero& hero = h.m_Follower;
    // Starts with only the bit that tracking must remove. The check after the frame compares the
    // whole word, so it proves both that this bit went and that the tracking bit is the only one
    // set.
    hero.m_u32StateFlags = IKHkHero::eStateClearedOnTracking;
    hero.m_u8TrackMode = 2;
    IAFrame(h, hero);
    EXPECT_EQ(hero.m_u32StateFlags, IKHkHero::eStateTrackingLeader);
    EXPECT_EQ(hero.m_u8TrackLeadMode, 2);
    EXPECT_EQ(hero.m_Moves, (Moves{"track 2"}));
    // Handing the IA out must stop the engine through the state's exit: the row becomes
    // c_u8NoState, the tracking bit goes, and the move list keeps its single entry from the first
    // frame.
    hero.m_u32ControlFlags |= IKHkHero::eCtrlIAHandedOut;
    IAFrame(h, hero);
    EXPECT_EQ(hero.m_IAEngine.GetCurrent(), c_u8NoState);
    EXPECT_EQ(hero.m_u32StateFlags & IKHkHero::eStateTrackingLeader, 0u) << "Tracker was left";
    EXPECT_EQ(hero.m_Moves.size(), 1u) << "no move while handed out";
    // Taking the IA back needs no other reset: from no state at all, one frame is enough to enter
    // Tracker again.
    hero.m_u32ControlFlags &= ~IKHkHero::eCtrlIAHandedOut;
    IAFrame(h, hero);
    EXPECT_EQ(hero.m_IAEngine.GetCurrent(), eIARowTracker);
}

// Arrival needs two things at once: the move must report it and the path flags must hold the
// arrived bit. Either one alone leaves the hero in the go-to state.
TEST(IKHkHeroIATest, GoToStaticPosWaitsOnceArrivedWithThePathArrivedBit)
{
    struct SCase
    {
        bool m_bArrive;
        uint32_t m_u32Path;
        uint32_t m_u32State;
    };
    SCase const aCases[] = {
        {true, IKHkHero::c_u32PathArrived, IKHkHero::eStateWait},
        {true, 0, IKHkHero::eStateGoToTrackingTarget},
        {false, IKHkHero::c_u32PathArrived, IKHkHero::eStateGoToTrackingTarget},
    };
    for (SCase const& c : aCases)
    {
        CGenericHeroes h;
        CGenericHero& hero = h.m_Follower;
        hero.m_u32StateFlags = IKHkHero::eStateGoToTrackingTarget;
        hero.m_bArrive = c.m_bArrive;
        hero.m_u32PathFollowingFlags = c.m_u32Path;
        IAFrame(h, hero);
        // The flags are compared after the first frame, and as a whole word: on arrival the go-to
        // bit has been exchanged for the Wait bit. The row is checked only after a second frame,
        // which starts from those flags.
        EXPECT_EQ(hero.m_u32StateFlags, c.m_u32State) << c.m_bArrive << " " << c.m_u32Path;
        IAFrame(h, hero);
        uint8_t const u8Next = c.m_u32State == IKHkHero::eStateWait ? eIARowWait : eIARowGoToStaticPos;
        EXPECT_EQ(hero.m_IAEngine.GetCurrent(), u8Next);
    }
    // Leaving Wait clears its bit; leaving the go-to clears bit 6.
    CGenericHeroes h;
    CGenericHero& hero = h.m_Follower;
    hero.m_u32StateFlags = IKHkHero::eStateWait;
    IAFrame(h, hero);
    // Handing the IA out is used here to make the engine leave Wait without another row taking
    // over, so the cleared bit can only come from leaving the state.
    hero.m_u32ControlFlags |= IKHkHero::eCtrlIAHandedOut;
    IAFrame(h, hero);
    EXPECT_EQ(hero.m_u32StateFlags & IKHkHero::eStateWait, 0u);
}

// The leader's row turns a jump stroke, or the jump-after-release control bit, into a vertical
// speed and a jump index, and each case shows one condition that allows or blocks it.
TEST(IKHkHeroIATest, TheLeaderJumpsOnTheStrokeOrAfterReleaseAndInfiniteJumpForcesTheFirstJump)
{
    uint32_t const uStroke = 1u << IKVirtualSticks::eKeyJump;
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Stroke;
        uint32_t m_u32Dyn, m_u32Ctrl, m_u32State;
        int8_t m_i8Jump;  // in the air: the jump running
        bool m_bInfinite;
        float m_fVSpeed;  // after the frame
        int8_t m_i8JumpAfter;
    };
    uint32_t const uAir = IKHkHero::eDynInAir;
    // A speed of 8 means jump 0 started, 6 means jump 1, and -2 is the untouched starting speed. A
    // steep slope blocks the jump only on the ground: in the air, index 0 still goes on to 1. With
    // jump 1 running none is left, so infinite jump starts again at index 0, unless the forbidden
    // or do-not-jump flag is set.
    SCase const aCases[] = {
        {"stroke on the ground", uStroke, 0, 0, 0, -1, false, 8.0f, 0},
        {"no stroke", 0, 0, 0, 0, -1, false, -2.0f, -1},
        {"stroke on a steep slope", uStroke, IKHkHero::eDynSteepSlope, 0, 0, -1, false, -2.0f, -1},
        {"stroke in the air over a steep slope", uStroke, IKHkHero::eDynSteepSlope | uAir, 0, 0, 0, false, 6.0f, 1},
        {"jump after release", 0, 0, IKHkHero::eCtrlJumpAfterRelease, 0, -1, false, 8.0f, 0},
        {"no jump left", uStroke, uAir, 0, 0, 1, false, -2.0f, 1},
        {"no jump left, infinite jump", uStroke, uAir, 0, 0, 1, true, 8.0f, 0},
        {"infinite jump, jump forbidden", uStroke, uAir | IKHkHero::eDynJumpForbidden, 0, 0, 1, true, -2.0f, 1},
        {"infinite jump, do not jump", uStroke, uAir, 0, IKHkHero::eStateDontJump, 1, true, -2.0f, 1},
    };
    for (SCase const& c : aCases)
    {
        CHeroSticks sticks;
        CGenericHeroes h;
        CGenericHero& hero = h.m_Leader;
        h.m_Time.m_afTotals[IKTime::eGame] = 10.0f;
        sticks.m_u32Stroke = c.m_u32Stroke;
        sticks.m_bInfiniteJump = c.m_bInfinite;
        hero.m_u32DynamicFlags = c.m_u32Dyn;
        hero.m_u32ControlFlags = c.m_u32Ctrl;
        hero.m_u32StateFlags = c.m_u32State;
        hero.m_i8JumpIndex = c.m_i8Jump;
        // A falling speed that no jump produces, so a value still at -2 after the frame shows that
        // no jump was made.
        hero.m_fVerticalSpeed = -2.0f;
        IAFrame(h, hero);
        EXPECT_EQ(hero.m_fVerticalSpeed, c.m_fVSpeed) << c.m_szWhat;
        EXPECT_EQ(hero.m_i8JumpIndex, c.m_i8JumpAfter) << c.m_szWhat;
    }
}

TEST(IKHkHeroFightTest, AHeroUnableToFightLeavesAtOnceAndAHeldOneStops)
{
    CGenericHeroes h;
    CGenericHero& hero = h.m_Leader;
    // The step serves as a marker: each phase writes another nonzero value and then checks whether
    // the engine zeroed it or left it alone.
    hero.m_u8FightStep = 4;
    hero.FightManager(&h.m_Time);
    EXPECT_EQ(hero.m_FightEngine.GetCurrent(), 0);
    EXPECT_EQ(hero.m_u8FightStep, 0) << "None's enter";
    hero.m_u8FightStep = 3;
    hero.FightManager(&h.m_Time);
    EXPECT_EQ(hero.m_u8FightStep, 3) << "None's update keeps it";
    hero.SetHeroIsAbleToFight(false);
    hero.FightManager(&h.m_Time);
    EXPECT_EQ(hero.m_FightEngine.GetCurrent(), c_u8NoState);
    EXPECT_EQ(hero.m_u8FightStep, 0);
    // No state is current by now, yet the step is zeroed again. A hero unable to fight loses its
    // step on every call, unlike the held hero below.
    hero.m_u8FightStep = 5;
    hero.FightManager(&h.m_Time);
    EXPECT_EQ(hero.m_u8FightStep, 0) << "whatever the table asks";
    // Held: stopped, the step zeroed only when a state was current.
    hero.SetHeroIsAbleToFight(true);
    hero.FightManager(&h.m_Time);
    // The held case is only meaningful if a state is current before the flag is set, hence the
    // assertion rather than an expectation.
    ASSERT_EQ(hero.m_FightEngine.GetCurrent(), 0);
    hero.m_u8FightStep = 2;
    hero.m_u32ControlFlags |= IKHkHero::eCtrlHeld;
    hero.FightManager(&h.m_Time);
    EXPECT_EQ(hero.m_FightEngine.GetCurrent(), c_u8NoState);
    EXPECT_EQ(hero.m_u8FightStep, 0);
    hero.m_u8FightStep = 2;
    hero.FightManager(&h.m_Time);
    EXPECT_EQ(hero.m_u8FightStep, 2) << "no state was current";
}
}  // namespace

namespace
{
// The hook's frame with the generic engines: the IA reads the stick before
// the dynamics move the hero, and the animation follows what the dynamics
// did in the same frame.
TEST(IKHkHeroIATest, UpdateRunsTheIABeforeTheDynamicsAndTheAnimationAfterThem)
{
    CHeroSticks sticks;
    CHeroGroundWorld w;  // its registry is the one the heroes see
    ASSERT_TRUE(w.Import());
    CGenericAnims anims;
    CGenericHeroGroup group;
    CGenericHero leader, follower;
    CAnimatedNode leaderNode, followerNode;
    kil::CTestTime time;
    // The table slot and the hero index must agree: the leader stands in slot 0 and the follower,
    // whose index is set to 1, in slot 1.
    group.m_apTable[0] = &leader;
    group.m_apTable[1] = &follower;
    follower.m_u8HeroIndex = 1;
    leader.m_apRefs[1] = &leaderNode;
    follower.m_apRefs[1] = &followerNode;
    for (CGenericHero* pHero : {&leader, &follower})
    {
        pHero->m_pHeroGroup = &group;
        SetGroundHeroTuning(*pHero);
        pHero->FirstTimeInitializeDatas();
        pHero->InitializeDatas(true);
        pHero->m_pAnimDictionary = &anims.m_Dictionary;
    }
    leaderNode.WorldMatrix() = HeroIdentity();
    followerNode.WorldMatrix() = HeroIdentity();
    CHeroGroundWorld::Place(leader, {0, 0, -10}, {0, 0, 1});
    CHeroGroundWorld::Place(follower, {-5, 0, -10}, {0, 0, 1});
    // The leader is updated before the follower within a frame, as the follower tracks it. The
    // follower can be left out, so that a single leader frame can be looked at alone.
    auto const Frame = [&](bool a_bFollower) {
        time.m_afDeltas[IKTime::eGame] = 1.0f / 30.0f;
        time.m_afTotals[IKTime::eGame] += 1.0f / 30.0f;
        leader.Update(&time);
        if (a_bFollower)
        {
            follower.Update(&time);
        }
    };
    // Stick forward with the camera on +X: the leader heads +X and runs.
    w.m_Camera.m_vCurrentAt = CVector3(1.0f, 0.0f, 0.0f);
    // Y at -1 is forward, because the hero turns the axis sign when it reads the stick: -1 becomes
    // +255.
    sticks.m_Hero = {0.0f, -1.0f};
    for (int f = 0; f < 3; ++f)
    {
        Frame(true);
    }
    EXPECT_EQ(leader.m_IAEngine.GetCurrent(), eIARowLeader);
    EXPECT_EQ(leader.m_FightEngine.GetCurrent(), 0);
    EXPECT_NEAR(leader.m_vWantedDirection.x, 1.0f, 1e-6f);
    EXPECT_GT(leader.m_vPosition.x, 0.0f) << "the dynamics used the stick";
    EXPECT_GT(leader.m_fHorizontalSpeed, 0.0f);
    EXPECT_EQ(leader.m_AnimEngine.GetCurrent(), eAnimRowSpeedMode) << "the animation saw the speed";
    EXPECT_EQ(follower.m_IAEngine.GetCurrent(), eIARowTracker);
    // One tracking move per frame: three frames, three moves.
    EXPECT_EQ(follower.m_Moves.size(), 3u);
    EXPECT_EQ(follower.m_AnimEngine.GetCurrent(), eAnimRowStatic);
    // A jump stroke: the take-off animation in the frame the dynamics start it.
    sticks.m_u32Stroke = 1u << IKVirtualSticks::eKeyJump;
    // One frame must carry the whole chain. The IA reads the stroke, the dynamics set the in-air
    // flag, and the animation picks the jump row from it; another order would show the jump
    // animation a frame late.
    Frame(false);
    EXPECT_NE(leader.m_u32DynamicFlags & IKHkHero::eDynInAir, 0u);
    EXPECT_EQ(leader.m_AnimEngine.GetCurrent(), eAnimRowJump);
    EXPECT_EQ(leader.m_u16CurrentAnim, 16);
    for (CGenericHero* pHero : {&leader, &follower})
    {
        // The nodes are declared after the heroes and so are destroyed before them. The references
        // are dropped first, so that neither Destroy nor the heroes' destructors meet a dead node.
        pHero->m_apRefs[1] = nullptr;
        pHero->m_pAnimDictionary = nullptr;
        pHero->Destroy();
    }
}
}  // namespace
