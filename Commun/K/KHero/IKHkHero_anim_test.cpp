// The animation engine with the generic states on the generic test hero:
// which state runs, the animations each one picks, the speed-mode step and
// its proportional start, the jump's phases frame by frame, and computed
// animations the dictionary does not have.
#include "Commun/K/KHero/IKHkHero.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHeroGeneric.h"
#include "K/KModules/KGL/KTestBlendingNode.h"

using namespace khero;

namespace
{
constexpr float c_fAnimDt = 0.1f;

// Advances the test clock first, so the manager already sees the new time, then runs the animation
// manager for one hero. No other part of the hero's update is called from here, which is why the
// tests write speeds, modes and flags by hand before each call.
void AnimFrame(CGenericHeroes& a_rH, CGenericHero& a_rHero, float a_fDt = c_fAnimDt)
{
    a_rH.Tick(a_fDt);
    a_rHero.AnimationManager(&a_rH.m_Time);
}

// The hand-out flag is set directly here. ExtSetAnimControl would demand eCtrlHeld first and would
// also forget the current animation, which would blur what the engine does by itself.
TEST(IKHkHeroAnimTest, HandedOutAnimationStopsTheEngine)
{
    CGenericHeroes h;
    CGenericHero& hero = h.m_Leader;
    hero.m_fHorizontalSpeed = 2.0f;
    hero.m_u8SpeedMode = 1;
    AnimFrame(h, hero);
    // The speed-mode state must really be running before the hand-out, or the checks below would
    // pass without a state ever having been left.
    ASSERT_EQ(hero.m_AnimEngine.GetCurrent(), eAnimRowSpeedMode);
    EXPECT_NE(hero.m_u32DynamicFlags & IKHkHero::eDynSpeedModeAnim, 0u);
    hero.m_u32ControlFlags |= IKHkHero::eCtrlAnimHandedOut;
    // Taken before the second frame and compared exactly afterwards: even though the clock ticks
    // another 0.1 s, the node's time may not move at all.
    float const fTime = h.m_LeaderNode.m_fTime;
    AnimFrame(h, hero);
    EXPECT_EQ(hero.m_AnimEngine.GetCurrent(), c_u8NoState);
    EXPECT_EQ(hero.m_u32DynamicFlags & IKHkHero::eDynSpeedModeAnim, 0u) << "the state was left";
    EXPECT_EQ(h.m_LeaderNode.m_fTime, fTime) << "nothing advanced";
}

// Which state the flags choose and the animation it starts.
TEST(IKHkHeroAnimTest, TheFlagsChooseTheStateAndItsAnimation)
{
    // One row is one hero set up from scratch, run for a single frame. The row gives the inputs,
    // then the engine row and the animation index that must come out.
    struct SCase
    {
        char const* m_szWhat;
        float m_fHSpeed;
        uint8_t m_u8Mode;
        // Added to the animation index of the speed mode: 0 is flat, 1 downhill and 2 uphill in
        // the rows below.
        uint32_t m_u32Slope;
        float m_fTurnX;  // wanted direction x against the direction (0, 0, 1)
        uint32_t m_u32Dyn, m_u32Ctrl, m_u32State;
        uint8_t m_u8CanMove;
        uint8_t m_u8Row;
        // Checked twice, against the index the hero stores and against the animation the node
        // really plays, so the two cannot drift apart.
        int m_iAnim;
    };
    // The moving rows fit 7 + 3 * (mode - 1) + slope: walking downhill is 7 + 0 + 1 = 8 and
    // running uphill is 7 + 3 + 2 = 12. The last two rows show that an impact gives way to the
    // jump state's landing when eDynLanded is set as well.
    SCase const aCases[] = {
        {"rest", 0, 0, 0, 0, 0, 0, 0, 1, eAnimRowStatic, 0},
        {"turn beyond 0.02", 0, 0, 0, 0.03f, 0, 0, 0, 1, eAnimRowStaticTurn, 6},
        {"turn within 0.02", 0, 0, 0, 0.015f, 0, 0, 0, 1, eAnimRowStatic, 0},
        {"turn, do not steer", 0, 0, 0, 0.5f, IKHkHero::eDynDontSteer, 0, 0, 1, eAnimRowStatic, 0},
        {"turn, do not move", 0, 0, 0, 0.5f, 0, 0, IKHkHero::eStateDontMove, 1, eAnimRowStatic, 0},
        {"turn, cannot move", 0, 0, 0, 0.5f, 0, 0, 0, 0, eAnimRowStatic, 0},
        {"walk flat", 1, 1, 0, 0, 0, 0, 0, 1, eAnimRowSpeedMode, 7},
        {"run uphill", 4, 2, 2, 0, 0, 0, 0, 1, eAnimRowSpeedMode, 12},
        {"walk downhill", 1, 1, 1, 0, 0, 0, 0, 1, eAnimRowSpeedMode, 8},
        {"moving, cannot move", 1, 1, 0, 0, 0, 0, 0, 0, eAnimRowStatic, 0},
        {"skid", 4, 2, 0, 0, 0, IKHkHero::eCtrlSliding, 0, 1, eAnimRowSkid, 28},
        {"swim", 1, 4, 0, 0, 0, 0, IKHkHero::eStateSwimming, 1, eAnimRowSwim, 30},
        {"impact", 0, 0, 0, 0, IKHkHero::eDynImpact, 0, 0, 1, eAnimRowImpact, 26},
        {"impact on landing", 0, 0, 0, 0, IKHkHero::eDynImpact | IKHkHero::eDynLanded, 0, 0, 1, eAnimRowJump, 19},
    };
    for (SCase const& c : aCases)
    {
        // A fresh hero for each row, so no state or flag carries over. It has not started an
        // animation yet, which is why even the rest row must report a changed animation below.
        CGenericHeroes h;
        CGenericHero& hero = h.m_Leader;
        hero.m_vDirection = CVector3(0.0f, 0.0f, 1.0f);
        // The wanted direction is not of unit length. At 0.03 normalising would alter x by less
        // than 0.00002, so the rows 0.03 and 0.015 stay clearly on their own side of the 0.02
        // limit.
        hero.m_vWantedDirection = CVector3(c.m_fTurnX, 0.0f, 1.0f);
        hero.m_fHorizontalSpeed = c.m_fHSpeed;
        hero.m_u8SpeedMode = c.m_u8Mode;
        hero.m_u32SlopeModifier = c.m_u32Slope;
        hero.m_u32DynamicFlags = c.m_u32Dyn;
        hero.m_u32ControlFlags = c.m_u32Ctrl;
        hero.m_u32StateFlags = c.m_u32State;
        hero.m_Abilities.m_u8CanMove = c.m_u8CanMove;
        AnimFrame(h, hero);
        EXPECT_EQ(hero.m_AnimEngine.GetCurrent(), c.m_u8Row) << c.m_szWhat;
        EXPECT_EQ(hero.m_u16CurrentAnim, c.m_iAnim) << c.m_szWhat;
        EXPECT_EQ(h.NodeAnim(hero), c.m_iAnim) << c.m_szWhat;
        EXPECT_NE(hero.m_u32DynamicFlags & IKHkHero::eDynAnimChanged, 0u) << c.m_szWhat;
    }
}

// Follows one hero through Static and both impact animations. The node's time shows whether a
// frame entered a state, updated it or switched animation inside it.
TEST(IKHkHeroAnimTest, StaticTurnSkidAndImpactAdvanceTheNodeAndImpactGoesOnToItsSecondAnimation)
{
    CGenericHeroes h;
    CGenericHero& hero = h.m_Leader;
    // Static: its start time is the game time; the node advances by the frame.
    AnimFrame(h, hero, 0.25f);
    EXPECT_FLOAT_EQ(hero.m_fStaticStartTime, 0.25f);
    // The entering frame already counts: the animation starts at 0 and the state is updated in the
    // same frame, giving 0.25 and not 0.
    EXPECT_FLOAT_EQ(h.m_LeaderNode.m_fTime, 0.25f);
    AnimFrame(h, hero, 0.25f);
    EXPECT_FLOAT_EQ(h.m_LeaderNode.m_fTime, 0.5f);
    // Impact: base, then base + 1 once base ends, then it advances.
    hero.m_u32DynamicFlags = IKHkHero::eDynImpact;
    AnimFrame(h, hero);
    // Leaving Static puts its start time back to the sentinel, so a later stay cannot measure its
    // delay from the old start.
    EXPECT_EQ(hero.m_fStaticStartTime, IKHkHero::c_fStaticNotRunning) << "Static left";
    EXPECT_EQ(h.NodeAnim(hero), 26);
    AnimFrame(h, hero);
    EXPECT_EQ(h.NodeAnim(hero), 26);
    EXPECT_FLOAT_EQ(h.m_LeaderNode.m_fTime, 2.0f * c_fAnimDt) << "entered, then updated in each frame";
    // The end of the animation is signalled by hand; the state reacts to this flag and not to the
    // node's time, which is only 0.2 here.
    hero.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    AnimFrame(h, hero);
    EXPECT_EQ(h.NodeAnim(hero), 27);
    // This switch happens inside the state's update and replaces the advance, so the time is
    // exactly 0. Entering a state, in contrast, is followed by an update in the same frame.
    EXPECT_EQ(h.m_LeaderNode.m_fTime, 0.0f);
    hero.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    AnimFrame(h, hero);
    EXPECT_EQ(h.NodeAnim(hero), 27) << "the second animation stays";
    EXPECT_FLOAT_EQ(h.m_LeaderNode.m_fTime, c_fAnimDt);
}

// The playback rate follows speed / normal speed but is clamped around 1, so the feet match the
// ground without the animation becoming visibly slow or hasty.
TEST(IKHkHeroAnimTest, SpeedModeStepFollowsTheSpeedWithinTheTolerance)
{
    struct SCase
    {
        float m_fSpeed, m_fNormal, m_fStep;
    };
    // p = 0.1: the step lies in [0.9, 1.1] x dt and is speed x dt / normal inside.
    SCase const aCases[] = {
        {2.0f, 2.0f, 0.1f},  {2.0f, 2.1f, 2.0f * c_fAnimDt / 2.1f},
        {2.0f, 4.0f, 0.09f}, {2.0f, 1.0f, 0.11f},
        {2.0f, 0.0f, 0.11f},  // no normal speed: the fastest step
    };
    // With a speed of 2, a normal speed of 2.1 gives 0.2 / 2.1 = 0.0952, inside the limits. A
    // normal speed of 4 asks for half speed and is raised to 0.9 * 0.1 = 0.09; a normal speed of 1
    // asks for double speed and is cut to 1.1 * 0.1 = 0.11.
    for (SCase const& c : aCases)
    {
        CGenericHeroes h;
        CGenericHero& hero = h.m_Leader;
        // The tolerance is a whole percentage, so 10 stands for the p = 0.1 used in the table.
        hero.m_Angles.m_u8AnimSpeedTolerance = 10;
        // Entry 1 is the one changed because the hero is put into speed mode 1 below; the step
        // reads the normal speed of the current mode.
        hero.m_pSpeedModes[1].m_fAnimNormalHorizontalSpeed = c.m_fNormal;
        hero.m_fHorizontalSpeed = c.m_fSpeed;
        hero.m_u8SpeedMode = 1;
        AnimFrame(h, hero);
        EXPECT_NEAR(hero.m_fLastAnimStep, c.m_fStep, 1e-6f) << c.m_fNormal;
        EXPECT_NEAR(h.m_LeaderNode.m_fTime, c.m_fStep, 1e-6f) << "entered at 0, then one step";
    }
}

TEST(IKHkHeroAnimTest, ASpeedModeChangeStartsTheNewCycleAtTheSameFraction)
{
    CGenericHeroes h;
    CGenericHero& hero = h.m_Leader;
    // With no tolerance the step is exactly the frame time whatever the speed, which leaves the
    // starting fraction as the only thing being measured.
    hero.m_Angles.m_u8AnimSpeedTolerance = 0;
    hero.m_fHorizontalSpeed = 1.0f;
    hero.m_u8SpeedMode = 1;
    AnimFrame(h, hero);
    ASSERT_EQ(h.NodeAnim(hero), 7);  // 1.7 s
    // That is 3.4 + 0.425 = 3.825 s. The two whole cycles must be dropped, leaving 0.425 / 1.7 =
    // 0.25 of a cycle.
    h.m_LeaderNode.m_fTime = 1.7f * 2.0f + 0.425f;  // a quarter into its third cycle
    hero.m_u8SpeedMode = 2;
    AnimFrame(h, hero);
    EXPECT_EQ(h.NodeAnim(hero), 10);  // 2.0 s
    // A quarter of the new 2.0 s cycle is 0.5, and the update in the same frame adds one step of
    // 0.1.
    EXPECT_NEAR(h.m_LeaderNode.m_fTime, 0.5f + c_fAnimDt, 1e-5f);
    // The slope changes the animation the same way.
    hero.m_u32SlopeModifier = 2;
    AnimFrame(h, hero);
    EXPECT_EQ(h.NodeAnim(hero), 12);  // 2.2 s
    // The node stood at 0.6 of 2.0 s, a fraction of 0.3. In the 2.2 s animation this is 0.66, and
    // with the step 0.76.
    EXPECT_NEAR(h.m_LeaderNode.m_fTime, (0.6f / 2.0f) * 2.2f + c_fAnimDt, 1e-5f);
    EXPECT_EQ(hero.ComputeAnimProportionalTime(99), 0.0f) << "an animation the dictionary does not have";
}

// Computed animations outside the dictionary keep the current one.
TEST(IKHkHeroAnimTest, ComputedAnimationsOutsideTheDictionaryKeepTheCurrentOne)
{
    // Each row leads the hero into a state whose computed animation cannot be used. The state must
    // still change while the animation that is playing survives.
    struct SCase
    {
        char const* m_szWhat;
        float m_fHSpeed;
        uint8_t m_u8Mode;
        uint32_t m_u32State;
        int8_t m_i8Jump;
        uint32_t m_u32Dyn;
    };
    // The take-offs lie five apart, 16 for jump 0 and 21 for jump 1, so jump index 5 gives 16 + 5
    // * 5 = 41, which is one past the last valid index. Index -1 means that no jump is chosen.
    SCase const aCases[] = {
        {"speed mode 0 (base - 3)", 0.5f, 0, 0, -1, 0},
        {"unresolved run (10)", 4.0f, 2, 0, -1, 0},
        {"swim below its first mode", 1.0f, 1, IKHkHero::eStateSwimming, -1, 0},
        {"take-off past the count (41)", 0.0f, 0, 0, 5, IKHkHero::eDynInAir | IKHkHero::eDynJumpStarted},
        {"take-off without a jump index", 0.0f, 0, 0, -1, IKHkHero::eDynInAir | IKHkHero::eDynJumpStarted},
    };
    for (SCase const& c : aCases)
    {
        // The list names the animations that the test dictionary leaves unresolved. Animation 10
        // is the flat run, needed by the second row; the other rows are not affected by it.
        CGenericHeroes h({10});
        CGenericHero& hero = h.m_Leader;
        AnimFrame(h, hero);  // Static: animation 0
        // Without a known animation running first, the later checks for 0 would not show that
        // anything was kept.
        ASSERT_EQ(h.NodeAnim(hero), 0);
        hero.m_fHorizontalSpeed = c.m_fHSpeed;
        hero.m_u8SpeedMode = c.m_u8Mode;
        hero.m_u32StateFlags = c.m_u32State;
        hero.m_i8JumpIndex = c.m_i8Jump;
        hero.m_u32DynamicFlags = c.m_u32Dyn;
        float const fBefore = h.m_LeaderNode.m_fTime;
        AnimFrame(h, hero);
        // The engine has moved on even though the animation has not, so the state and the
        // animation index may disagree in these cases.
        EXPECT_NE(hero.m_AnimEngine.GetCurrent(), eAnimRowStatic) << c.m_szWhat;
        EXPECT_EQ(hero.m_u16CurrentAnim, 0) << c.m_szWhat;
        EXPECT_EQ(h.NodeAnim(hero), 0) << c.m_szWhat;
        // The Static entry one frame earlier did set this mark. It has to be clear now, since a
        // refused animation is not a change.
        EXPECT_EQ(hero.m_u32DynamicFlags & IKHkHero::eDynAnimChanged, 0u) << c.m_szWhat;
        // The states advance the kept animation differently, so only a restart or a step back is
        // ruled out here.
        EXPECT_GE(h.m_LeaderNode.m_fTime, fBefore) << c.m_szWhat;
    }
    CGenericHeroes h;
    EXPECT_EQ(h.m_Leader.DictionaryAnimation(-3), nullptr);
    // Valid indices run from 0 to the count minus one; the count itself is the first one refused.
    EXPECT_EQ(h.m_Leader.DictionaryAnimation(c_u16GenericAnimCount), nullptr);
    h.m_Leader.m_pAnimDictionary = nullptr;
    // 0xFFFF is the value of a hero with no current animation, and it must still be there after
    // the call.
    h.m_Leader.SetCurrentAnim(3, 0.0f, 0.0f);
    EXPECT_EQ(h.m_Leader.m_u16CurrentAnim, 0xFFFF) << "no dictionary: nothing set";
}

// Replays the hero's random numbers in the test and predicts the exact frame and animation on
// which Static gives way. An extra std::rand call, or a changed order of draws in the hero, breaks
// the prediction.
TEST(IKHkHeroAnimTest, AlternativeStaticDrawsAfterTheDelayAndNeverStartsWithCountZero)
{
    struct SCase
    {
        unsigned m_uSeed;
        uint8_t m_u8Chance, m_u8Count;
    };
    // Chance 100 starts on the first draw, chance 0 never does because no draw is below 0, and
    // count 0 must not start even when the chance is met.
    for (SCase const c : {SCase{7, 50, 3}, SCase{11, 50, 3}, SCase{3, 100, 4}, SCase{5, 100, 0}, SCase{9, 0, 3}})
    {
        CGenericHeroes h;
        CGenericHero& hero = h.m_Leader;
        hero.m_Abilities.m_u8AlternativeStatics = 1;
        hero.m_Tuning.m_fAlternativeStaticDelay = 0.35f;
        hero.m_Angles.m_u8AlternativeStaticChance = c.m_u8Chance;
        hero.m_Angles.m_u8AlternativeStaticCount = c.m_u8Count;
        // The draws the hero makes, replayed from the same seed.
        std::srand(c.m_uSeed);
        // 64 values are more than enough: an attempt comes every fourth frame, so 40 frames hold
        // at most nine, and only the last successful one takes a second draw.
        std::vector<uint32_t> draws;
        for (int i = 0; i < 64; ++i)
        {
            draws.push_back(uint32_t(std::rand()) & 0xFFFFu);
        }
        // Seeding again makes the hero receive the same sequence that was just recorded.
        std::srand(c.m_uSeed);
        size_t uDraw = 0;
        float fStart = 0.0f;
        int iExpectedAnim = -1;
        for (int f = 1; f <= 40 && iExpectedAnim < 0; ++f)
        {
            AnimFrame(h, hero);
            float const fNow = h.m_Time.GetTotal(IKTime::eGame);
            if (f == 1)
            {
                // The first frame only enters Static. Its start time is taken from the hero as the
                // origin of the delay, and no draw is made.
                fStart = hero.m_fStaticStartTime;
                continue;
            }
            // In steps of 0.1 s the difference passes 0.35 at 0.4, four frames after the start.
            // The delay lies midway between two frames so that rounding in the summed time cannot
            // shift the result.
            if (fNow - fStart > 0.35f)
            {
                // Scales 16 bits to 0..99. A draw of 32767 gives 49 and passes a chance of 50,
                // while 32768 gives 50 and fails.
                uint32_t const r = (draws[uDraw++] * 100u) >> 16;
                if (r < c.m_u8Chance && c.m_u8Count != 0)
                {
                    // The second draw selects from 1 to the count. With a count of 3, a draw of
                    // 32768 gives 98304 >> 16 = 1 and therefore animation 2.
                    iExpectedAnim = 1 + int((uint32_t(c.m_u8Count) * draws[uDraw++]) >> 16);
                    EXPECT_EQ(hero.m_AnimEngine.GetCurrent(), eAnimRowAlternativeStatic) << c.m_uSeed << " " << f;
                    EXPECT_EQ(h.NodeAnim(hero), iExpectedAnim) << c.m_uSeed;
                    break;
                }
                // A failed attempt starts the delay again from now, and the hero's own start time
                // has to move with it, as checked below.
                fStart = fNow;
            }
            EXPECT_EQ(hero.m_AnimEngine.GetCurrent(), eAnimRowStatic) << c.m_uSeed << " frame " << f;
            EXPECT_FLOAT_EQ(hero.m_fStaticStartTime, fStart) << c.m_uSeed << " frame " << f;
        }
        if (c.m_u8Count == 0 || c.m_u8Chance == 0)
        {
            EXPECT_EQ(iExpectedAnim, -1) << "never starts";
            continue;
        }
        // The seeds must lead to a start within the 40 frames; if a changed draw makes one miss,
        // the rest of the case has nothing to test.
        ASSERT_GE(iExpectedAnim, 1) << c.m_uSeed;
        // It plays while its animation runs, then Static comes back.
        AnimFrame(h, hero);
        EXPECT_EQ(hero.m_AnimEngine.GetCurrent(), eAnimRowAlternativeStatic);
        hero.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
        AnimFrame(h, hero);
        EXPECT_EQ(hero.m_AnimEngine.GetCurrent(), eAnimRowStatic);
        EXPECT_EQ(h.NodeAnim(hero), 0);
        // Dynamic flag 14 forbids it.
        hero.m_u32DynamicFlags |= IKHkHero::eDynNoAlternativeStatic;
        // With the chance at 100 only the flag can hold the hero in Static. The ten frames below
        // last 1 s, well past the 0.35 s delay.
        hero.m_Angles.m_u8AlternativeStaticChance = 100;
        for (int f = 0; f < 10; ++f)
        {
            AnimFrame(h, hero);
            EXPECT_EQ(hero.m_AnimEngine.GetCurrent(), eAnimRowStatic);
        }
    }
}

// The jump state frame by frame: the flags and speeds the dynamics leave,
// then the animation and landing bits after the animation engine's step.
TEST(IKHkHeroAnimTest, JumpPhasesFrameByFrame)
{
    constexpr uint32_t c_uAir = IKHkHero::eDynInAir;
    constexpr uint32_t c_uStart = IKHkHero::eDynJumpStarted;
    constexpr uint32_t c_uLanded = IKHkHero::eDynLanded;
    constexpr uint32_t c_uEnds = IKHkHero::eDynAnimEnds;
    constexpr uint32_t c_uStanding = IKHkHero::eDynStandingLanding;
    constexpr uint32_t c_uMoving = IKHkHero::eDynMovingLanding;
    // Inputs and expected results of one frame. Unlike the other tables here, the rows share one
    // hero and depend on each other, so a row cannot be moved or removed alone.
    struct SFrame
    {
        char const* m_szWhat;
        uint32_t m_u32Dyn;  // besides the landing bits the state keeps
        uint32_t m_u32State;
        float m_fVSpeed, m_fHSpeed;
        // The running jump's index, -1 when there is none, and the index of the jump just
        // finished, which chooses the landing's block.
        int8_t m_i8Jump, m_i8Previous;
        uint8_t m_u8Row;
        int m_iAnim;
        // The landing bits left after the frame. The state uses them to remember which landing is
        // playing.
        uint32_t m_u32Landing;
        bool m_bHeld;  // the node holds the animation's last frame
    };
    // Each jump owns a block of five animations: take-off, fall, loop, standing landing, moving
    // landing. Jump 0 has 16 to 20 and jump 1 has 21 to 25, so landing while moving after jump 1
    // gives 16 + 5 + 4 = 25.
    SFrame const aFrames[] = {
        {"take-off of jump 0", c_uAir | c_uStart, 0, 8, 2, 0, -1, eAnimRowJump, 16, 0, false},
        {"rising", c_uAir, 0, 4, 2, 0, -1, eAnimRowJump, 16, 0, false},
        {"take-off ends while rising: held", c_uAir | c_uEnds, 0, 3, 2, 0, -1, eAnimRowJump, 16, 0, true},
        {"top: falling", c_uAir, 0, -1, 2, 0, -1, eAnimRowJump, 17, 0, false},
        {"falling ends: the first block's loop", c_uAir | c_uEnds, 0, -2, 2, 0, -1, eAnimRowJump, 18, 0, false},
        {"second jump's take-off", c_uAir | c_uStart, 0, 6, 2, 1, -1, eAnimRowJump, 21, 0, false},
        {"its top", c_uAir, 0, 0, 2, 1, -1, eAnimRowJump, 22, 0, false},
        {"its fall ends: the first block's loop", c_uAir | c_uEnds, 0, -3, 2, 1, -1, eAnimRowJump, 18, 0, false},
        {"loop ends: the next valid jump's loop", c_uAir | c_uEnds, 0, -3, 2, 1, -1, eAnimRowJump, 23, 0, false},
        {"loop of the last jump ends: it goes on", c_uAir | c_uEnds, 0, -3, 2, 1, -1, eAnimRowJump, 23, 0, false},
        {"pushed up: rising again", c_uAir, 0, 1, 2, 1, -1, eAnimRowJump, 16, 0, false},
        {"landing moving after jump 1", c_uLanded, 0, 0, 2, -1, 1, eAnimRowJump, 25, c_uMoving, false},
        {"moving landing goes on", 0, 0, 0, 2, -1, 1, eAnimRowJump, 25, c_uMoving, false},
        {"stops: the standing landing", 0, 0, 0, 0, -1, 1, eAnimRowJump, 24, c_uStanding, false},
        {"in the air again: falling", c_uAir, 0, -1, 0, 0, -1, eAnimRowJump, 17, 0, false},
        {"landing standing after jump 0", c_uLanded, 0, 0, 0, -1, 0, eAnimRowJump, 19, c_uStanding, false},
        {"standing landing goes on", 0, 0, 0, 0, -1, 0, eAnimRowJump, 19, c_uStanding, false},
        {"standing landing ends: Static", c_uEnds, 0, 0, 0, -1, 0, eAnimRowStatic, 0, 0, false},
        {"landing asked: block 0", 0, IKHkHero::eStateLandingRequested, 0, 1, -1, 1, eAnimRowJump, 20, c_uMoving,
         false},
        {"moving landing, then moving on: running", c_uEnds, 0, 0, 1, -1, 1, eAnimRowSpeedMode, 7, 0, false},
        {"walking off an edge: falling", c_uAir, 0, -1, 1, 0, -1, eAnimRowJump, 17, 0, false},
    };
    // The blend of each frame that changes the animation (-1: none changes).
    float const afBlends[] = {0.04f, -1,    -1,    0.2f,  0.2f,  0.04f, 0.2f, 0.2f,  0.12f, -1,   0.04f,
                              0.04f, -1,    0.04f, 0.04f, 0.04f, -1,    0.2f, 0.04f, 0.12f, 0.04f};
    // The blends are matched to the frames by position, so a row added to one table alone must
    // stop the build.
    static_assert(std::size(afBlends) == std::size(aFrames));
    CGenericHeroes h;
    // Attached before the first frame so that the blend durations asked for by the states can be
    // read back from the node.
    kgl::CTestBlendingNode blending(h.m_LeaderNode);
    CGenericHero& hero = h.m_Leader;
    // Puts the hero in Static before the table starts, so the first take-off is a real change of
    // state.
    AnimFrame(h, hero);
    size_t uFrame = 0;
    for (SFrame const& f : aFrames)
    {
        float const fBlend = afBlends[uFrame++];
        // The landing bits belong to the jump state, not to the table's input. If they were
        // overwritten, the row where a moving landing goes on, with flags 0, would lose the
        // landing in progress.
        uint32_t const u32Keep = hero.m_u32DynamicFlags & (c_uStanding | c_uMoving);
        hero.m_u32DynamicFlags = f.m_u32Dyn | u32Keep;
        hero.m_u32StateFlags = f.m_u32State;
        hero.m_fVerticalSpeed = f.m_fVSpeed;
        hero.m_fHorizontalSpeed = f.m_fHSpeed;
        // The mode follows the speed, so a landing that ends while the hero moves can go straight
        // to the walk, animation 7.
        hero.m_u8SpeedMode = f.m_fHSpeed != 0.0f ? 1 : 0;
        hero.m_i8JumpIndex = f.m_i8Jump;
        hero.m_i8PreviousJumpIndex = f.m_i8Previous;
        float const fBefore = h.m_LeaderNode.m_fTime;
        AnimFrame(h, hero);
        EXPECT_EQ(hero.m_AnimEngine.GetCurrent(), f.m_u8Row) << f.m_szWhat;
        EXPECT_EQ(h.NodeAnim(hero), f.m_iAnim) << f.m_szWhat;
        EXPECT_EQ(hero.m_u32DynamicFlags & (c_uStanding | c_uMoving), f.m_u32Landing) << f.m_szWhat;
        if (f.m_bHeld)
        {
            // In the test dictionary animation i lasts 1 + i * 0.1 seconds, so the held take-off
            // 16 has to stand at 2.6.
            EXPECT_FLOAT_EQ(h.m_LeaderNode.m_fTime, 1.0f + float(f.m_iAnim) * 0.1f) << f.m_szWhat;
        }
        else if (!(hero.m_u32DynamicFlags & IKHkHero::eDynAnimChanged))
        {
            // If the animation neither changed nor was held, it moved by exactly one unscaled
            // frame step.
            EXPECT_FLOAT_EQ(h.m_LeaderNode.m_fTime, fBefore + c_fAnimDt) << f.m_szWhat << ": advanced";
        }
        // The sign of the blend doubles as the expected change mark: -1 means that the frame must
        // not set an animation.
        EXPECT_EQ((hero.m_u32DynamicFlags & IKHkHero::eDynAnimChanged) != 0, fBlend >= 0.0f) << f.m_szWhat;
        if (fBlend >= 0.0f)
        {
            // Within the jump, falls and first loops blend over 0.2, the passage to the next
            // jump's loop over 0.12, and take-offs and landings over 0.04.
            EXPECT_EQ(h.m_LeaderNode.m_fBlendDuration, fBlend) << f.m_szWhat;
        }
    }
}

// The swim animation is chosen by speed mode, 29 for mode 3 and 30 for mode 4.
TEST(IKHkHeroAnimTest, SwimFollowsItsSpeedModeAndOtherwiseAdvances)
{
    CGenericHeroes h;
    CGenericHero& hero = h.m_Leader;
    hero.m_u32StateFlags = IKHkHero::eStateSwimming;
    hero.m_u8SpeedMode = 3;
    AnimFrame(h, hero);
    EXPECT_EQ(hero.m_AnimEngine.GetCurrent(), eAnimRowSwim);
    EXPECT_EQ(h.NodeAnim(hero), 29) << "enter sets nothing, the first update does";
    AnimFrame(h, hero);
    EXPECT_EQ(h.NodeAnim(hero), 29);
    // Two frames but only one step: the first update sets the animation at 0, and the second is
    // the first to advance it.
    EXPECT_FLOAT_EQ(h.m_LeaderNode.m_fTime, c_fAnimDt);
    hero.m_u8SpeedMode = 4;
    AnimFrame(h, hero);
    EXPECT_EQ(h.NodeAnim(hero), 30);
    // A change of swim mode starts the new animation at 0; it does not carry over the cycle's
    // fraction as the speed modes do.
    EXPECT_EQ(h.m_LeaderNode.m_fTime, 0.0f);
}

TEST(IKHkHeroAnimTest, SetCurrentAnimMarksTheChangeForTheRestOfTheFrame)
{
    CGenericHeroes h;
    CGenericHero& hero = h.m_Leader;
    // Raised beforehand to show that setting an animation drops the end signal of the previous
    // one. Left standing, it would end the new animation at once.
    hero.m_u32DynamicFlags = IKHkHero::eDynAnimEnds;
    hero.SetCurrentAnim(5, 0.5f, 0.0f);
    EXPECT_EQ(hero.m_u16CurrentAnim, 5);
    EXPECT_EQ(h.NodeAnim(hero), 5);
    EXPECT_EQ(h.m_LeaderNode.m_fTime, 0.5f);
    EXPECT_EQ(hero.m_u32DynamicFlags & (IKHkHero::eDynAnimChanged | IKHkHero::eDynAnimEnds),
              IKHkHero::eDynAnimChanged);
    // The engine clears the mark before its states run; a frame that sets none leaves it clear.
    AnimFrame(h, hero);
    // Calling SetCurrentAnim directly does not put the engine in a state, so this frame still
    // enters Static and sets an animation of its own.
    EXPECT_NE(hero.m_u32DynamicFlags & IKHkHero::eDynAnimChanged, 0u) << "Static entered";
    AnimFrame(h, hero);
    EXPECT_EQ(hero.m_u32DynamicFlags & IKHkHero::eDynAnimChanged, 0u);
}
}  // namespace

namespace
{
// Tests first the rule in SetCurrentAnim itself, then the durations that three of the states pass
// to it.
TEST(IKHkHeroAnimTest, BlendZeroOrJustRestartedSwitchesAtOnceOtherwiseTheNodeBlends)
{
    struct SCase
    {
        float m_fBlend;
        bool m_bRestarted;
        uint32_t m_u32Kind;
        float m_fDuration;
    };
    SCase const aCases[] = {
        {0.2f, false, CAnimatedNode::eBlendFromFrozenPose, 0.2f},
        {0.04f, false, CAnimatedNode::eBlendFromFrozenPose, 0.04f},
        {0.0f, false, CAnimatedNode::eBlendNone, 0.0f},
        {0.12f, true, CAnimatedNode::eBlendNone, 0.0f},
    };
    for (SCase const& c : aCases)
    {
        CGenericHeroes h;
        kgl::CTestBlendingNode blending(h.m_LeaderNode);
        CGenericHero& hero = h.m_Leader;
        // The restarted row asks for a blend of 0.12 and must get none, so the flag outweighs the
        // duration.
        hero.m_u32DynamicFlags = c.m_bRestarted ? IKHkHero::eDynJustRestarted : 0u;
        hero.SetCurrentAnim(3, 0.25f, c.m_fBlend);
        EXPECT_EQ(h.m_LeaderNode.GetBlendingKind(), c.m_u32Kind) << c.m_fBlend << " " << c.m_bRestarted;
        EXPECT_EQ(h.m_LeaderNode.m_fBlendDuration, c.m_fDuration) << c.m_fBlend << " " << c.m_bRestarted;
        EXPECT_EQ(h.NodeAnim(hero), 3);
        EXPECT_EQ(h.m_LeaderNode.m_fTime, 0.25f);
    }
    // The states' own blends: Static 0.2, the speed mode 0.12, the jump 0.04.
    struct SState
    {
        float m_fHSpeed;
        uint32_t m_u32Dyn;
        float m_fBlend;
    };
    for (SState const s : {SState{0.0f, 0u, 0.2f}, SState{1.0f, 0u, 0.12f}, SState{0.0f, IKHkHero::eDynInAir, 0.04f}})
    {
        CGenericHeroes h;
        kgl::CTestBlendingNode blending(h.m_LeaderNode);
        CGenericHero& hero = h.m_Leader;
        hero.m_fHorizontalSpeed = s.m_fHSpeed;
        // Mode 1 is set in all three cases. The first still ends in Static with its 0.2 blend,
        // because the speed there is 0.
        hero.m_u8SpeedMode = 1;
        hero.m_u32DynamicFlags = s.m_u32Dyn;
        AnimFrame(h, hero);
        EXPECT_EQ(h.m_LeaderNode.GetBlendingKind(), uint32_t(CAnimatedNode::eBlendFromFrozenPose));
        EXPECT_EQ(h.m_LeaderNode.m_fBlendDuration, s.m_fBlend);
    }
}
}  // namespace
