// The hero's external control on the test hero and group: taking and
// releasing, the hand-over setters, the switches, outside moves, queries and
// the stick as outside objects read it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHeroEntityCpnt.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KHero/KTestHeroGeneric.h"
#include "K/KCore/IKLife.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

using namespace khero;

namespace
{
// Keeps each HideShadow argument in call order, so a test can tell a component that was told to
// show the shadow from one that was told nothing. The water callbacks do nothing, as no test here
// looks at them.
class CShadowRecorder : public IKHeroEntityCpnt
{
public:
    void SetIsInWater(bool) override {}
    void UpdateWaterHeight(float) override {}
    void HideShadow(bool a_bHide) override { m_Calls.push_back(a_bHide); }
    std::vector<bool> m_Calls;
};

// A leader and a follower, set up in one group, with two further heroes that serve only as
// addresses for controllers and hitters. Each test builds a new one, so no flags carry over from
// one test or case to the next.
struct SControl
{
    SControl()
    {
        // The table slots have to agree with the hero indices: the leader sits in slot 0 with the
        // index it was built with, the follower in slot 1 with the index set below.
        m_Group.m_apTable[0] = &m_Leader;
        m_Group.m_apTable[1] = &m_Follower;
        m_Follower.m_u8HeroIndex = 1;
        for (CTestHero* pHero : {&m_Leader, &m_Follower})
        {
            // The group pointer goes in before the two initialising calls, so the group is already
            // reachable while they run.
            pHero->m_pHeroGroup = &m_Group;
            pHero->FirstTimeInitializeDatas();
            pHero->InitializeDatas(true);
            pHero->SetHeroEntityCpnt(&m_Shadow);
            // Setup may write to the log, and the tests compare the whole log, so it has to start
            // empty.
            pHero->m_Log.clear();
        }
    }
    ~SControl()
    {
        // Runs in the destructor body, while the group, the shadow recorder and the graphic world
        // still exist; the members themselves go afterwards, in reverse order of declaration. Only
        // the two heroes that were initialised are destroyed.
        m_Leader.Destroy();
        m_Follower.Destroy();
    }
    // Held by m_Controller with the given parts handed out.
    void Hold(CTestHero& a_rHero, bool a_bAnim, bool a_bDynamics, bool a_bIA)
    {
        // ASSERT_TRUE returns from Hold alone. If the take fails, the test is marked as failed,
        // but its body carries on with a hero that has no parts handed out.
        ASSERT_TRUE(a_rHero.ExtTakeControl(&m_Controller, EHeroTakeControlPriority(3)));
        // The three setters must follow the take, because without a hold they change nothing.
        a_rHero.ExtSetAnimControl(a_bAnim);
        a_rHero.ExtSetDynamicControl(a_bDynamics);
        a_rHero.ExtSetIAControl(a_bIA);
        a_rHero.m_Log.clear();
    }
    kgl::CGraphicWorld m_Graphic;
    CTestHeroGroup m_Group;
    CTestHero m_Leader;    // hero 0, its own leader
    CTestHero m_Follower;  // hero 1, following hero 0
    CTestHero m_Controller;
    CTestHero m_Other;
    CShadowRecorder m_Shadow;
};

// The second take asks with priority 9 against the 7 already held and is still refused, so a
// higher priority does not displace a controller. The stored controller and priority must both
// stay as the first take left them.
TEST(IKHkHeroControlTest, OneControllerAtATime)
{
    SControl c;
    CTestHero& hero = c.m_Leader;
    ASSERT_TRUE(hero.ExtTakeControl(&c.m_Controller, EHeroTakeControlPriority(7)));
    EXPECT_EQ(hero.ExtGetExternController(), &c.m_Controller);
    EXPECT_EQ(hero.m_u32ControlPriority, 7u);
    EXPECT_TRUE(hero.m_u32ControlFlags & IKHkHero::eCtrlHeld);
    // A second take fails, from another controller or the same one, and changes nothing.
    EXPECT_FALSE(hero.ExtTakeControl(&c.m_Other, EHeroTakeControlPriority(9)));
    EXPECT_FALSE(hero.ExtTakeControl(&c.m_Controller, EHeroTakeControlPriority(9)));
    EXPECT_EQ(hero.ExtGetExternController(), &c.m_Controller);
    EXPECT_EQ(hero.m_u32ControlPriority, 7u);
    // The derived hero's veto.
    c.m_Follower.m_bCanTakeControl = false;
    // The veto has to show in the take and in the question alike, and a vetoed take must leave
    // neither a controller nor the held bit behind.
    EXPECT_FALSE(c.m_Follower.ExtTakeControl(&c.m_Controller, EHeroTakeControlPriority(1)));
    EXPECT_FALSE(c.m_Follower.ExtIsExternCanTakeControl(EHeroTakeControlPriority(1)));
    EXPECT_EQ(c.m_Follower.ExtGetExternController(), nullptr);
    EXPECT_EQ(c.m_Follower.m_u32ControlFlags & IKHkHero::eCtrlHeld, 0u);
}

TEST(IKHkHeroControlTest, ReleaseClearsInOrderAndLeavesTheShadowComponentAlone)
{
    struct SCase
    {
        bool m_bFollower;
        uint32_t m_u32StateAfter;  // of the go-to and wait bits
    };
    // These two bits are the only state that differs between the roles after a release: the leader
    // keeps them, the follower loses them. eStateDontMove, set beside them below, goes for both.
    uint32_t const u32GoToWait = IKHkHero::eStateGoToTrackingTarget | IKHkHero::eStateWait;
    for (SCase const& k : {SCase{false, u32GoToWait}, SCase{true, 0u}})
    {
        SCOPED_TRACE(k.m_bFollower ? "follower" : "leader");
        SControl c;
        CTestHero& hero = k.m_bFollower ? c.m_Follower : c.m_Leader;
        // Without a hold: nothing.
        hero.m_u32StateFlags = u32GoToWait | IKHkHero::eStateDontMove;
        // The hero is not held yet, so the release must return before it clears any bit or calls
        // the derived hero; the empty log shows the second part.
        hero.ExtReleaseControl();
        EXPECT_EQ(hero.m_u32StateFlags, u32GoToWait | IKHkHero::eStateDontMove);
        EXPECT_TRUE(hero.m_Log.empty());

        c.Hold(hero, true, true, true);
        hero.ExtSetDontMove(true);
        hero.ExtSetDontJump(true);
        hero.ExtSetImmortality(true);
        hero.ExtDisableShadow(true);
        hero.ExtSetDontTestBounding(true);
        hero.ExtSetCantBecomeLeader(true);
        hero.ExtDoActionAfterRelease();
        // Set by hand, since an outside move is refused while the dynamics are handed out, as they
        // are here.
        hero.m_u32ControlFlags |= IKHkHero::eCtrlOutsideMove;
        // ExtDisableShadow(true) above has already reached the recorder. Dropping that call leaves
        // only what the release itself sends.
        c.m_Shadow.m_Calls.clear();
        hero.ExtReleaseControl();
        // The derived hero hears of it with every part and switch already
        // cleared, while the controller is still known.
        char szExpected[96];
        // The state printed is the go-to and wait pair for the follower too, although it ends with
        // 0: its two bits are cleared only after the derived hero was called. The text takes 61
        // characters and the terminator, well within the 96.
        std::snprintf(szExpected, sizeof szExpected, "ChildReleaseControl ctrl=%08x state=%08x controller=1",
                      IKHkHero::eCtrlHeld | IKHkHero::eCtrlActionAfterRelease, u32GoToWait);
        EXPECT_EQ(hero.m_Log, std::vector<std::string>{szExpected});
        // The action-after-release request must outlive the release, while the held bit that was
        // still set during the callback is gone.
        EXPECT_EQ(hero.m_u32ControlFlags, uint32_t(IKHkHero::eCtrlActionAfterRelease));
        EXPECT_EQ(hero.m_u32StateFlags, k.m_u32StateAfter);
        EXPECT_EQ(hero.ExtGetExternController(), nullptr);
        EXPECT_EQ(hero.m_u32ControlPriority, 0u);
        EXPECT_TRUE(c.m_Shadow.m_Calls.empty());  // never HideShadow(false)
        // The hero's own shadow switch is cleared even though the component was not told, so the
        // two checks together pin that difference.
        EXPECT_FALSE(hero.ExtIsShadowDisabled());
    }
}

TEST(IKHkHeroControlTest, SwitchesActOnlyWhileHeld)
{
    // One row per switch. The member functions are stored as std::function, which takes the hero
    // as its first argument, so one loop can drive all eight pairs.
    struct SSwitch
    {
        char const* m_szName;
        std::function<void(IKHkHero&, bool)> m_Set;
        std::function<bool(IKHkHero const&)> m_Get;
    };
    std::vector<SSwitch> const switches = {
        {"anim", &IKHkHero::ExtSetAnimControl, &IKHkHero::ExtGetAnimControl},
        {"dynamics", &IKHkHero::ExtSetDynamicControl, &IKHkHero::ExtGetDynamicControl},
        {"IA", &IKHkHero::ExtSetIAControl, &IKHkHero::ExtGetIAControl},
        {"don't move", &IKHkHero::ExtSetDontMove, &IKHkHero::ExtGetDontMove},
        {"don't jump", &IKHkHero::ExtSetDontJump, &IKHkHero::ExtGetDontJump},
        {"immortal", &IKHkHero::ExtSetImmortality, &IKHkHero::ExtGetImmortality},
        {"bounding", &IKHkHero::ExtSetDontTestBounding, &IKHkHero::ExtGetDontTestBounding},
        {"can't lead", &IKHkHero::ExtSetCantBecomeLeader, &IKHkHero::ExtGetCantBecomeLeader},
    };
    for (SSwitch const& s : switches)
    {
        SCOPED_TRACE(s.m_szName);
        SControl c;
        // The follower is used because the leader refuses the "can't lead" switch, which would
        // fail that row.
        CTestHero& hero = c.m_Follower;
        s.m_Set(hero, true);
        EXPECT_FALSE(s.m_Get(hero));
        // Both flag words are compared whole, so a refused setter may not leave any other bit
        // behind either.
        EXPECT_EQ(hero.m_u32StateFlags, 0u);
        EXPECT_EQ(hero.m_u32ControlFlags, 0u);
        // All three parts are held back, so the row's own setter is what turns its switch on, also
        // for the anim, dynamics and IA rows.
        c.Hold(hero, false, false, false);
        s.m_Set(hero, true);
        EXPECT_TRUE(s.m_Get(hero));
        s.m_Set(hero, false);
        EXPECT_FALSE(s.m_Get(hero));
    }
    // The leader may not be marked as unable to lead.
    SControl c;
    // The leader is properly held here, so the refusal comes from its role and not from a missing
    // hold.
    c.Hold(c.m_Leader, false, false, false);
    c.m_Leader.ExtSetCantBecomeLeader(true);
    EXPECT_FALSE(c.m_Leader.ExtGetCantBecomeLeader());
    // Shadow: told to the entity component held or not.
    c.m_Follower.ExtDisableShadow(true);
    // The follower of this fixture was never held, yet the switch is set and exactly one call with
    // true reached the component.
    EXPECT_TRUE(c.m_Follower.ExtIsShadowDisabled());
    EXPECT_EQ(c.m_Shadow.m_Calls, std::vector<bool>{true});
}

TEST(IKHkHeroControlTest, TakingTheAnimationForgetsTheCurrentOne)
{
    SControl c;
    CTestHero& hero = c.m_Leader;
    // Takes control directly rather than through Hold, so that the animation and flags can be set
    // up between the take and the hand-over.
    ASSERT_TRUE(hero.ExtTakeControl(&c.m_Controller, EHeroTakeControlPriority(0)));
    hero.m_u16CurrentAnim = 3;
    hero.m_u32DynamicFlags = IKHkHero::eDynAnimEnds;
    hero.ExtSetAnimControl(true);
    EXPECT_EQ(hero.m_u16CurrentAnim, 0xFFFF);
    // An exact comparison: the end mark of the forgotten animation must be dropped and the changed
    // mark set, with nothing else left in the word.
    EXPECT_EQ(hero.m_u32DynamicFlags, uint32_t(IKHkHero::eDynAnimChanged));
    // Taking it again while handed out changes nothing more.
    hero.m_u16CurrentAnim = 2;
    // Only the change from not handed out to handed out resets the animation. Were each call to
    // reset it, the 2 set above would become 0xFFFF.
    hero.ExtSetAnimControl(true);
    EXPECT_EQ(hero.m_u16CurrentAnim, 2);
}

TEST(IKHkHeroControlTest, JumpSwitches)
{
    SControl c;
    CTestHero& hero = c.m_Leader;
    // Don't-jump-until-land: set only in the air, cleared always.
    hero.ExtSetDontJumpUntilLand(true);
    EXPECT_FALSE(hero.ExtGetDontJumpUntilLand());
    hero.m_u32DynamicFlags = IKHkHero::eDynInAir;
    hero.ExtSetDontJumpUntilLand(true);
    EXPECT_TRUE(hero.ExtGetDontJumpUntilLand());
    // The word is assigned without eDynInAir, so this clears the switch for a hero on the ground,
    // where setting it was refused above.
    hero.m_u32DynamicFlags = IKHkHero::eDynDontJumpUntilLand;
    hero.ExtSetDontJumpUntilLand(false);
    EXPECT_FALSE(hero.ExtGetDontJumpUntilLand());
    // Jumping: only with the dynamics handed out.
    c.Hold(hero, false, false, false);
    // Held, but without the dynamics: the hold alone is not enough for the jumping state.
    hero.ExtSetJumping(true);
    EXPECT_FALSE(hero.ExtIsJumping());
    hero.ExtSetDynamicControl(true);
    hero.m_u32DynamicFlags = IKHkHero::eDynLanded;
    hero.ExtSetJumping(true);
    // Starting a jump from outside swaps the landed bit for the in-air bit and does not set
    // eDynJumpStarted, which is why the next line adds it by hand.
    EXPECT_EQ(hero.m_u32DynamicFlags, uint32_t(IKHkHero::eDynInAir));
    hero.m_u32DynamicFlags |= IKHkHero::eDynJumpStarted;
    hero.m_i8JumpIndex = 1;
    hero.ExtSetJumping(false);
    // Ending the jump clears both air bits but does not report a landing, unlike
    // ExtJumpAfterRelease further down, which leaves eDynLanded set.
    EXPECT_EQ(hero.m_u32DynamicFlags, 0u);
    EXPECT_EQ(hero.m_i8JumpIndex, -1);
    // Jump after release: refused while the IA is handed out.
    hero.ExtSetIAControl(true);
    // A null time is passed in both calls, so neither the refusal nor the accepted request may
    // depend on a clock.
    hero.ExtJumpAfterRelease(nullptr);
    EXPECT_FALSE(hero.m_u32ControlFlags & IKHkHero::eCtrlJumpAfterRelease);
    hero.ExtSetIAControl(false);
    hero.m_u32DynamicFlags = IKHkHero::eDynInAir | IKHkHero::eDynJumpStarted | IKHkHero::eDynDontJumpUntilLand;
    hero.m_i8JumpIndex = 0;
    hero.ExtJumpAfterRelease(nullptr);
    // The request puts the hero back on the ground at once: three air bits become eDynLanded alone
    // and the jump index returns to -1, so the later jump starts from the first row.
    EXPECT_EQ(hero.m_u32DynamicFlags, uint32_t(IKHkHero::eDynLanded));
    EXPECT_EQ(hero.m_i8JumpIndex, -1);
    EXPECT_TRUE(hero.m_u32ControlFlags & IKHkHero::eCtrlJumpAfterRelease);
    // A forced hit needs a hitter and a hold.
    hero.ExtForceHit(nullptr);
    EXPECT_FALSE(hero.m_u32StateFlags & IKHkHero::eStateForcedHit);
    hero.ExtForceHit(&c.m_Other);
    EXPECT_EQ(hero.m_pForcedHitter, &c.m_Other);
    EXPECT_TRUE(hero.m_u32StateFlags & IKHkHero::eStateForcedHit);
}

TEST(IKHkHeroControlTest, OutsideMovesNeedTheIAHeldAndTheDynamicsFree)
{
    struct SCase
    {
        // Held, dynamics handed out, IA handed out, and whether the requests should be accepted.
        // Of the five rows only held, dynamics free and IA handed out passes.
        bool m_bHeld, m_bDynamics, m_bIA, m_bAccepted;
    };
    CVector3 const vTarget(4.0f, 0.0f, -2.0f);
    CVector3 const vDirection(0.0f, 0.0f, 1.0f);
    for (SCase const& k : {SCase{false, false, false, false}, SCase{true, false, false, false},
                           SCase{true, true, true, false}, SCase{true, true, false, false},
                           SCase{true, false, true, true}})
    {
        SCOPED_TRACE(testing::Message() << k.m_bHeld << k.m_bDynamics << k.m_bIA);
        SControl c;
        CTestHero& hero = c.m_Follower;
        if (k.m_bHeld)
        {
            c.Hold(hero, false, k.m_bDynamics, k.m_bIA);
        }
        uint32_t const u32Before = hero.m_u32ControlFlags;
        // Arrival and bit 1 of the path-following flags together make an accepted go-to poll
        // answer true at once, so the poll results below show acceptance and nothing else.
        hero.m_bArrived = true;
        hero.m_u32PathFollowingFlags = 0x2;
        hero.ExtInitializeGoToStaticPosWithPF(vTarget, vDirection, 0.0f, true);
        // A refused request must leave the old target in place, so comparing it with vTarget tells
        // whether the request got through.
        EXPECT_EQ(hero.m_vTrackingTarget == vTarget, k.m_bAccepted);
        EXPECT_EQ(hero.ExtGoToStaticPosWithPF(nullptr), k.m_bAccepted);
        EXPECT_EQ(hero.ExtGoToStaticPosWithoutPF(nullptr), k.m_bAccepted);
        hero.ExtInitializeJumpToStaticPos(vTarget, vTarget, vTarget, vTarget, 1.0f);
        EXPECT_EQ(hero.ExtJumpToStaticPos(), false);  // a curve accepted is running; a refused one never answers
        if (k.m_bAccepted)
        {
            EXPECT_EQ(hero.m_u32ControlFlags, u32Before | IKHkHero::eCtrlGoToArgument | IKHkHero::eCtrlOutsideMove |
                                                  IKHkHero::eCtrlCurveJump);
            // The first request asks for path finding, and one of the later calls has to turn it
            // off again, or the plain moves would go on following a path.
            EXPECT_FALSE(hero.m_u32DynamicFlags & IKHkHero::eDynUsePathFinding);
            hero.m_u32ControlFlags &= ~IKHkHero::eCtrlCurveJump;  // the curve ended
            EXPECT_TRUE(hero.ExtJumpToStaticPos());
            // Each accepted go-to poll calls the derived hero once; the curve jump adds no entry
            // of its own.
            EXPECT_EQ(hero.m_Log, (std::vector<std::string>{"GoToStaticPosWithPF", "GoToStaticPos"}));
        }
        else
        {
            EXPECT_EQ(hero.m_u32ControlFlags, u32Before);
            EXPECT_TRUE(hero.m_Log.empty());
        }
    }
}

TEST(IKHkHeroControlTest, GoToTimeoutStartsAtTheFirstPollAndTeleports)
{
    SControl c;
    CTestHero& hero = c.m_Follower;
    c.Hold(hero, false, false, true);
    kgl::CFxClock time(IKTime::eRunning, 0.1f, 0.1f, 0.1f);
    time.m_afTotals[IKTime::eGame] = 10.0f;
    hero.ExtInitializeGoToStaticPosWithoutPF(CVector3(1.0f, 2.0f, 3.0f), CVector3(1.0f, 0.0f, 0.0f), 0.5f, false);
    // -1000 marks a timer that has not started. The request was made at 10 seconds, and that time
    // must not be stored.
    EXPECT_EQ(hero.m_fGoToStartTime, -1000.0f);
    time.m_afTotals[IKTime::eGame] = 20.0f;  // long after the request: the timer has not started
    EXPECT_FALSE(hero.ExtGoToStaticPosWithoutPF(&time));
    // The first poll, at 20 seconds, becomes the start. Counted from the request, 10 seconds would
    // have passed and the 0.5 timeout would already be over.
    EXPECT_EQ(hero.m_fGoToStartTime, 20.0f);
    time.m_afTotals[IKTime::eGame] = 20.5f;
    // Exactly 0.5 seconds have passed, which is not yet too long: the timeout must be exceeded.
    // 20.5 and 20.625 are exact in binary, so no rounding blurs the limit.
    EXPECT_FALSE(hero.ExtGoToStaticPosWithoutPF(&time));
    time.m_afTotals[IKTime::eGame] = 20.625f;
    EXPECT_TRUE(hero.ExtGoToStaticPosWithoutPF(&time));
    // Three polls, but two go-to entries: the poll that finds 0.625 above 0.5 teleports instead of
    // walking, and answers true.
    EXPECT_EQ(hero.m_Log, (std::vector<std::string>{"GoToStaticPos", "GoToStaticPos", "Teleport 1 2 3"}));
    // Timeout 0: never teleports.
    hero.m_Log.clear();
    hero.ExtInitializeGoToStaticPosWithPF(CVector3(1.0f, 2.0f, 3.0f), CVector3(1.0f, 0.0f, 0.0f), 0.0f, false);
    EXPECT_TRUE(hero.m_u32DynamicFlags & IKHkHero::eDynUsePathFinding);
    time.m_afTotals[IKTime::eGame] = 1000.0f;
    EXPECT_FALSE(hero.ExtGoToStaticPosWithPF(&time));
    // Arrival counts only with bit 1 of the path-following flags.
    hero.m_bArrived = true;
    // Having arrived is not enough while bit 1 is missing; the same poll answers true once the
    // flag is set.
    EXPECT_FALSE(hero.ExtGoToStaticPosWithPF(&time));
    hero.m_u32PathFollowingFlags = 0x2;
    EXPECT_TRUE(hero.ExtGoToStaticPosWithPF(&time));
    EXPECT_EQ(hero.m_Log, std::vector<std::string>(3, "GoToStaticPosWithPF"));
}

TEST(IKHkHeroControlTest, PositionReadsTheNodeWhileLocked)
{
    SControl c;
    CSGLeaf leaf;
    leaf.WorldMatrix().pos = CVector3(7.0f, 8.0f, 9.0f);
    CTestHero& hero = c.m_Leader;
    hero.m_apRefs[1] = &leaf;
    hero.m_vPosition = CVector3(1.0f, 2.0f, 3.0f);
    hero.m_vPositionOnGround = CVector3(1.0f, 0.0f, 3.0f);
    EXPECT_EQ(hero.ExtGetPos(), hero.m_vPosition);
    EXPECT_EQ(hero.ExtGetPosOnGround(), hero.m_vPositionOnGround);
    // From here both queries must answer with the node's position. The ground query returns the
    // node's height of 8 as well, not a point projected on the ground.
    hero.m_u32Flags |= eLifeLocked;
    EXPECT_EQ(hero.ExtGetPos(), CVector3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(hero.ExtGetPosOnGround(), CVector3(7.0f, 8.0f, 9.0f));
    // The leaf lives on the stack and goes before the fixture does, so the hero must let go of it
    // before ~SControl calls Destroy.
    hero.m_apRefs[1] = nullptr;
}

TEST(IKHkHeroControlTest, QueriesAndBounds)
{
    SControl c;
    c.m_Leader.m_u8PlayerIndex = 2;
    EXPECT_TRUE(c.m_Leader.ExtIsLeader());
    EXPECT_FALSE(c.m_Follower.ExtIsLeader());
    EXPECT_EQ(c.m_Leader.ExtGetPlayer(), 2);
    EXPECT_EQ(c.m_Follower.ExtGetPlayer(), -1);
    EXPECT_EQ(c.m_Follower.ExtGetIndex(), 1);
    // Hot spots and speed modes past the group's counts answer nothing.
    CSGHotSpot* apSpots[2] = {reinterpret_cast<CSGHotSpot*>(&c.m_Other), nullptr};
    c.m_Leader.m_ppHotSpots = apSpots;
    EXPECT_EQ(c.m_Leader.ExtGetHotSpot(0), apSpots[0]);
    EXPECT_EQ(c.m_Leader.ExtGetHotSpot(2), nullptr);
    EXPECT_EQ(c.m_Leader.ExtGetHotSpot(255), nullptr);
    // The table is a local array, so it is taken back before the hero is destroyed.
    c.m_Leader.m_ppHotSpots = nullptr;
    EXPECT_EQ(c.m_Leader.ExtGetSpeedModeAnimNormalHSpeed(200), 0.0f);
    EXPECT_EQ(c.m_Leader.ExtGetNumberOfClassicSpeedModes(), c.m_Group.m_Counts.m_u8SpeedModes);
    // Tracking: the leader always; a follower unless it goes somewhere or waits.
    c.m_Leader.m_u32StateFlags = IKHkHero::eStateWait;
    c.m_Follower.m_u32StateFlags = IKHkHero::eStateWait;
    EXPECT_TRUE(c.m_Leader.ExtIsTrackingLeader());
    // Both heroes wait, so the different answers come from their roles alone.
    EXPECT_FALSE(c.m_Follower.ExtIsTrackingLeader());
    // Joining up is for a free follower only.
    EXPECT_FALSE(c.m_Leader.ExtComputeCanJoinUpLeader());
}

TEST(IKHkHeroControlTest, StickQueriesAnswerOnlyTheFreeLeader)
{
    SControl c;
    for (CTestHero* pHero : {&c.m_Leader, &c.m_Follower})
    {
        pHero->m_vStickDirection = CVector3(0.0f, 0.0f, 1.0f);
        pHero->m_fActionHoldTime = 0.75f;
        pHero->m_i16StickX = -120;
        pHero->m_i16StickY = 255;
        pHero->m_u8StickIntensity = 200;
        pHero->m_u8StickSpeedMode = 2;
        // The whole word is assigned, so the held and IA bits are off and both heroes count as
        // free.
        pHero->m_u32ControlFlags = IKHkHero::eCtrlStickJump | IKHkHero::eCtrlStickAction;
    }
    // Gathers the eight single queries into the outside record, so that a refusal can be checked
    // in one comparison against a zeroed one.
    auto const Read = [](IKHkHero const& a_Hero) {
        SHeroExtJoyProperties p{a_Hero.ExtGetJoyDir(),
                                a_Hero.ExtGetJoyActionTimePressed(),
                                a_Hero.ExtGetJoyXAxis(),
                                a_Hero.ExtGetJoyYAxis(),
                                a_Hero.ExtGetJoyIntensity(),
                                a_Hero.ExtGetJoySpeedMode(),
                                uint8_t(a_Hero.ExtGetJoyJump()),
                                uint8_t(a_Hero.ExtGetJoyAction())};
        return p;
    };
    SHeroExtJoyProperties const leader = Read(c.m_Leader);
    EXPECT_EQ(leader.m_vDirection, CVector3(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(leader.m_fActionHoldTime, 0.75f);
    EXPECT_EQ(leader.m_i16X, -120);
    EXPECT_EQ(leader.m_i16Y, 255);
    EXPECT_EQ(leader.m_u8Intensity, 200);
    EXPECT_EQ(leader.m_u8SpeedMode, 2);
    EXPECT_EQ(leader.m_u8Jump, 1);
    EXPECT_EQ(leader.m_u8Action, 1);
    SHeroExtJoyProperties const zero{};
    SHeroExtJoyProperties const follower = Read(c.m_Follower);
    // Comparing bytes works because the record has no padding: 12 for the direction, 4 for the
    // time, 2 and 2 for the axes and four single bytes make 24.
    EXPECT_EQ(std::memcmp(&follower, &zero, sizeof zero), 0);
    // With the IA handed out the leader answers 0; the outside object asks for the record instead.
    c.Hold(c.m_Leader, false, false, true);
    SHeroExtJoyProperties const held = Read(c.m_Leader);
    EXPECT_EQ(std::memcmp(&held, &zero, sizeof zero), 0);
    // The record is read from the sticks at the call: x 120.5/255 gives X -120,
    // y -1 gives Y 255, the length above 254 intensity 255.
    CHeroSticks sticks;
    // 120.5 is cut to 120, where rounding away from zero would give 121, so the expected -120 pins
    // the truncation. The length of (120, 255) is about 281.8, hence the full intensity.
    sticks.m_Hero = {120.5f / 255.0f, -1.0f};
    sticks.m_u32Stroke = (1u << IKVirtualSticks::eKeyJump) | (1u << IKVirtualSticks::eKeyPunchHeld);
    sticks.m_u32Pressed = 1u << IKVirtualSticks::eKeyPunchHeld;
    sticks.m_fHeld = 0.75f;
    SHeroExtJoyProperties record{};
    c.m_Leader.ExtComputeJoyProperties(&record);
    EXPECT_EQ(record.m_fActionHoldTime, 0.75f);
    EXPECT_EQ(record.m_i16X, -120);
    EXPECT_EQ(record.m_i16Y, 255);
    EXPECT_EQ(record.m_u8Intensity, 255);
    EXPECT_EQ(record.m_u8Jump, 1);
    EXPECT_EQ(record.m_u8Action, 1);
    // No camera: the stick's own direction, a unit vector.
    EXPECT_NEAR(record.m_vDirection.x, -120.0f / std::sqrt(120.0f * 120.0f + 255.0f * 255.0f), 1e-5f);
    // 255 / 281.8 is about 0.905, and x is about -0.426. The positive z shows that a stick y of -1
    // points towards +Z.
    EXPECT_NEAR(record.m_vDirection.z, 255.0f / std::sqrt(120.0f * 120.0f + 255.0f * 255.0f), 1e-5f);
    EXPECT_TRUE(c.m_Leader.m_u32ControlFlags & IKHkHero::eCtrlStickForOutside);
    c.m_Leader.ExtComputeJoyProperties(nullptr);  // no record: nothing
    // A follower's record stays untouched.
    c.Hold(c.m_Follower, false, false, true);
    SHeroExtJoyProperties untouched{};
    c.m_Follower.ExtComputeJoyProperties(&untouched);
    // The call is made while held with the IA, as for the leader, so only the follower's role can
    // keep the record at zero.
    EXPECT_EQ(std::memcmp(&untouched, &zero, sizeof zero), 0);
    // Pins the layout outside objects read: a field added or moved shifts these offsets.
    EXPECT_EQ(offsetof(SHeroExtJoyProperties, m_i16X), 16u);
    EXPECT_EQ(offsetof(SHeroExtJoyProperties, m_u8Action), 23u);
    EXPECT_EQ(sizeof(SHeroExtJoyProperties), 24u);
}
}  // namespace
