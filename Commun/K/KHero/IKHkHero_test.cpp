// The hero hook: registration, level data, state engines, the frame's order,
// messages and life cycle, on the test hero and group of KTestHero.h.
#include "Commun/K/KHero/IKHkHero.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/KTestHero.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestKwn.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

using namespace khero;

namespace
{
// Keeps the entries that begin with the prefix, in their logged order. All four engines and the
// hero's own steps write to one log, so a test on a single engine filters by "IA." or "Fight." and
// can then compare the whole sequence.
std::vector<std::string> Only(std::vector<std::string> const& a_Log, std::string const& a_sPrefix)
{
    std::vector<std::string> out;
    for (std::string const& s : a_Log)
    {
        // The start position 0 lets rfind match only at the very beginning, so a prefix found
        // further inside an entry does not count.
        if (s.rfind(a_sPrefix, 0) == 0)
        {
            out.push_back(s);
        }
    }
    return out;
}

// A hero over a group, its engines built, without a file.
struct SHero
{
    // The group, its hero table and the second hero's index are set before the data calls.
    // FirstTimeInitializeDatas takes the number of engine rows from the group, so the group
    // pointer has to be there first. InitializeDatas(true) then gives both heroes the state of a
    // restart.
    SHero()
    {
        m_Group.m_apTable[0] = &m_Hero;
        m_Group.m_apTable[1] = &m_Other;
        m_Other.m_u8HeroIndex = 1;
        for (CTestHero* pHero : {&m_Hero, &m_Other})
        {
            pHero->m_pHeroGroup = &m_Group;
            pHero->FirstTimeInitializeDatas();
            pHero->InitializeDatas(true);
            // Set-up writes to the log too; clearing it here lets a test compare its log from the
            // first entry on.
            pHero->m_Log.clear();
        }
    }
    // The heroes are destroyed by hand while the group and the graphic world still exist, before
    // the members' own destructors run.
    ~SHero()
    {
        m_Hero.Destroy();
        m_Other.Destroy();
    }
    // Members are built in the order of declaration and torn down in reverse, so the world has to
    // stay first: m_World refers into it, and the heroes live inside its lifetime.
    kgl::CGraphicWorld m_Graphic;
    CKTestWorld& m_World = m_Graphic.m_World;
    CTestHeroGroup m_Group;
    CTestHero m_Hero;   // hero 0, the leader
    CTestHero m_Other;  // hero 1, a follower of hero 0
    // One step is 0.125, which a float holds exactly, so limits derived from it, such as 1 - 0.125
    // = 0.875, can be tested without a tolerance.
    kgl::CFxClock m_Time{IKTime::eRunning, 0.125f, 0.125f, 0.125f};
};

TEST(IKHkHeroTest, RegistrationIdentsAndKinds)
{
    SHero h;
    // The ident is built from the two numbers the factory call below takes: 217 * 64 + 2 = 13890.
    // In the same way 5444 is 85 * 64 + 4.
    EXPECT_EQ(IKHkHero::c_uIdent, 13890u);
    EXPECT_EQ(IKGrpHero::c_uIdent, 5444u);
    struct SCase
    {
        IKBaseClass const* m_pObject;
        unsigned m_uIdent;
        bool m_bKind;
    };
    // The false rows matter as much as the true ones: the hero is no kind of 5444 or 4, and the
    // group is no kind of 13890 or 2, though both share 12, 766 and 1022.
    SCase const aCases[] = {
        {&h.m_Hero, 13890, true}, {&h.m_Hero, 2, true},     {&h.m_Hero, 12, true},    {&h.m_Hero, 766, true},
        {&h.m_Hero, 1022, true},  {&h.m_Hero, 5444, false}, {&h.m_Hero, 4, false},    {&h.m_Group, 5444, true},
        {&h.m_Group, 4, true},    {&h.m_Group, 382, true},  {&h.m_Group, 766, true},  {&h.m_Group, 1022, true},
        {&h.m_Group, 12, true},   {&h.m_Group, 2, false},   {&h.m_Group, 13890, false},
    };
    for (SCase const& c : aCases)
    {
        EXPECT_EQ(c.m_pObject->IsKindOfClass(c.m_uIdent), c.m_bKind) << c.m_uIdent;
    }
    EXPECT_EQ(h.m_Group.GetParentClassID(), 1);
    EXPECT_EQ(h.m_Group.GetGroupType(), 0);
    // The hero hook is abstract: the factory has no row for it.
    EXPECT_EQ(InternKCreateClassTI(2, 217), nullptr);
    EXPECT_TRUE(h.m_Group.TestHookTypeCompatibleWithGroup(&h.m_Hero));
}

// ---- State engines ----------------------------------------------------------------

TEST(IKHkHeroTest, EnginesAreBuiltSortedHighestPriorityFirstWithTiesInTableOrder)
{
    SHero h;
    // The engines have to stand in the order of the eIA, eFight, eDynamics and eAnim indices,
    // because e also picks the row count, the name, the source table and the expected order.
    CHeroStateEngine const* apEngines[eEngineCount] = {&h.m_Hero.m_IAEngine, &h.m_Hero.m_FightEngine,
                                                        &h.m_Hero.m_DynamicEngine, &h.m_Hero.m_AnimEngine};
    // The four tables have different record types, so only the address of each record's state
    // function is kept. Tables with fewer than four rows leave their last cells null; the check
    // below stops at the engine's row count.
    FHeroState const* apTables[eEngineCount][4] = {};
    for (int r = 0; r < 3; ++r)
    {
        apTables[eIA][r] = &IATable()[r].m_pfState;
        apTables[eDynamics][r] = &DynamicTable()[r].m_pfState;
    }
    for (int r = 0; r < 2; ++r)
    {
        apTables[eFight][r] = &FightTable()[r].m_pfState;
    }
    for (int r = 0; r < 4; ++r)
    {
        apTables[eAnim][r] = &AnimTable()[r].m_pfState;
    }
    for (int e = 0; e < eEngineCount; ++e)
    {
        // This has to be an ASSERT: the loop below reads the engine's states up to the expected
        // count, which would run past the array if the engine held fewer.
        ASSERT_EQ(apEngines[e]->GetCount(), c_au8Rows[e]) << c_aszEngines[e];
        // 255 is the index that means no state, and a freshly built engine has entered none.
        EXPECT_EQ(apEngines[e]->GetCurrent(), 255) << c_aszEngines[e];
        for (int i = 0; i < c_au8Rows[e]; ++i)
        {
            // c_aaiSorted gives, for each sorted position, the row of the unsorted table expected
            // there. In the IA table the rows are Follow, Player, Goal and the sorted order is
            // Player, Goal, Follow, so position 0 expects row 1.
            EXPECT_TRUE(apEngines[e]->GetStates()[i] == *apTables[e][c_aaiSorted[e][i]]) << c_aszEngines[e] << i;
        }
    }
    // The animation records keep their base animation beside the sorted state.
    EXPECT_EQ(h.m_Hero.m_pSortedAnimStates[0].m_u16BaseAnim, 101);
    EXPECT_EQ(h.m_Hero.m_pSortedAnimStates[3].m_u16BaseAnim, 100);
    // Comparators: 1 when the first is lower, unsigned.
    SHeroIAStateProperties low{nullptr, nullptr, 10}, high{nullptr, nullptr, 200};
    // The value 200 is chosen because a comparison as signed bytes would read it as -56, below 10,
    // and turn the answer round. Answering 1 for the lower priority is what moves it towards the
    // end of the sorted array.
    EXPECT_EQ(CompareIAStates(&low, &high), 1);
    EXPECT_EQ(CompareIAStates(&high, &low), -1);
    // Equal priorities compare as 0, so the comparator does not settle a tie; the table order of
    // ties has to come from the way the sort is done.
    EXPECT_EQ(CompareIAStates(&low, &low), 0);
}

// Two numberings meet here. m_aabWant and m_aaiReturn are indexed by table row (Follow 0, Player
// 1, Goal 2), while the engine's current index, the values an update returns and the numbers in
// the log are sorted positions (Player 0, Goal 1, Follow 2). The number after "enter" is the state
// left before, after "leave" the state that comes next, and after "update" the state's own
// position.
TEST(IKHkHeroTest, EngineSwitchesLeaveAndEnterAndUpdatesInTheSameFrame)
{
    SHero h;
    CTestHero& hero = h.m_Hero;
    hero.m_bLogEvaluate = true;
    // IA sorted: Player(0), Goal(1), Follow(2). Goal wants: Player is asked first.
    hero.m_aabWant[eIA][2] = true;
    // Row 0 is Follow, the lowest in sorted order. The log holds no evaluate entry for it, which
    // shows that the search stops at the first state that says yes.
    hero.m_aabWant[eIA][0] = true;  // Follow wants too, but Goal answers first
    hero.IAManager(&h.m_Time);
    EXPECT_EQ(Only(hero.m_Log, "IA."), (std::vector<std::string>{"IA.Player evaluate 0", "IA.Goal evaluate 1",
                                                                  "IA.Goal enter 255", "IA.Goal update 1"}));
    EXPECT_EQ(hero.m_IAEngine.GetCurrent(), 1);

    // Nobody wants: the highest priority state (index 0) is entered.
    hero.m_Log.clear();
    // From here on only the switches are of interest, so the evaluate entries are turned off to
    // keep the expected logs short.
    hero.m_bLogEvaluate = false;
    hero.m_aabWant[eIA][2] = hero.m_aabWant[eIA][0] = false;
    // Goal is left before Player is entered, and each is told the other's position: Goal hears 0,
    // Player hears 1. The fallback to position 0 means that an evaluation without a taker still
    // ends with a state.
    hero.IAManager(&h.m_Time);
    EXPECT_EQ(Only(hero.m_Log, "IA."),
              (std::vector<std::string>{"IA.Goal leave 0", "IA.Player enter 1", "IA.Player update 0"}));

    // An update that returns another index leaves and enters in the same frame.
    hero.m_Log.clear();
    // Row 1 is Player and the value 2 is a sorted position, so it means Follow, not Goal, which is
    // row 2. Follow is entered in this frame but gets no update in it.
    hero.m_aaiReturn[eIA][1] = 2;  // Player's update asks for Follow
    hero.IAManager(&h.m_Time);
    EXPECT_EQ(Only(hero.m_Log, "IA."),
              (std::vector<std::string>{"IA.Player update 0", "IA.Player leave 2", "IA.Follow enter 0"}));
    EXPECT_EQ(hero.m_IAEngine.GetCurrent(), 2);

    // Next frame the evaluation decides again; an update returning 255
    // leaves the engine empty until the next evaluation.
    hero.m_Log.clear();
    // Follow is still current when the frame starts. The evaluation has no taker and falls back to
    // Player, whose update then returns 255, so both switches show in one log.
    hero.m_aaiReturn[eIA][1] = 255;
    hero.IAManager(&h.m_Time);
    EXPECT_EQ(Only(hero.m_Log, "IA."), (std::vector<std::string>{"IA.Follow leave 0", "IA.Player enter 2",
                                                                  "IA.Player update 0", "IA.Player leave 255"}));
    EXPECT_EQ(hero.m_IAEngine.GetCurrent(), 255);

    // Stop leaves with 255; a stopped engine stays quiet.
    hero.m_Log.clear();
    // With -1 the test state no longer asks for a change, so Player stays current after its update
    // and the leave entry can only come from Stop.
    hero.m_aaiReturn[eIA][1] = -1;
    hero.IAManager(&h.m_Time);
    hero.m_IAEngine.Stop(&hero, &h.m_Time);
    // The second Stop finds the engine at 255 and adds no second leave entry.
    hero.m_IAEngine.Stop(&hero, &h.m_Time);
    EXPECT_EQ(Only(hero.m_Log, "IA."),
              (std::vector<std::string>{"IA.Player enter 255", "IA.Player update 0", "IA.Player leave 255"}));
    EXPECT_EQ(hero.m_IAEngine.GetCurrent(), 255);
}

TEST(IKHkHeroTest, AnIndexOutsideTheTableCountsAsNoStateAndAnEmptyTableStaysEmpty)
{
    SHero h;
    CTestHero& hero = h.m_Hero;
    // The update returns 9, yet Guard's leave event reports 255: the index is turned into "no
    // state" before the leave is sent, so a state is not handed an index outside the table.
    hero.m_aaiReturn[eFight][0] = 9;  // outside the two rows
    hero.FightManager(&h.m_Time);
    EXPECT_EQ(Only(hero.m_Log, "Fight."),
              (std::vector<std::string>{"Fight.Guard enter 255", "Fight.Guard update 0", "Fight.Guard leave 255"}));
    EXPECT_EQ(hero.m_FightEngine.GetCurrent(), 255);

    // A group that gives a table no rows: the engine never calls a state.
    h.m_Group.m_Counts.m_au8States[eAnim] = 0;
    // The row counts are taken when the engines are built, so the changed count needs a second
    // build to have an effect.
    hero.FirstTimeInitializeDatas();
    hero.m_Log.clear();
    // A state that wants to run is set on purpose; an engine that still read its old rows would
    // enter it and write to the log.
    hero.m_aabWant[eAnim][1] = true;
    hero.AnimationManager(&h.m_Time);
    // Stop is tried on the empty engine as well, where it has no current state to leave.
    hero.m_AnimEngine.Stop(&hero, &h.m_Time);
    EXPECT_EQ(hero.m_AnimEngine.GetCurrent(), 255);
    EXPECT_EQ(hero.m_AnimEngine.GetCount(), 0);
    EXPECT_TRUE(Only(hero.m_Log, "Anim.").empty());
}

// ---- The frame ----------------------------------------------------------------

TEST(IKHkHeroTest, UpdateRunsItsStepsInOrderAndSetsAndClearsTheFrameBits)
{
    SHero h;
    CTestHero& hero = h.m_Hero;
    // With this on, each step writes the three flag words next to its name, which lets the checks
    // below see the bits as they were in the middle of the frame.
    hero.m_bLogSteps = true;
    hero.m_bRealFx = true;
    // Starting with nearly every bit set makes each clearing visible: a bit that reads 0 later was
    // cleared by the frame and was not 0 all along.
    hero.m_u32DynamicFlags = 0xFFFFFFFFu & ~IKHkHero::eDynInAir;
    // Nothing handed out: every engine runs.
    hero.m_u32ControlFlags = 0xFFFFFFFFu & ~(IKHkHero::eCtrlHeld | IKHkHero::eCtrlAnimHandedOut |
                                             IKHkHero::eCtrlDynamicsHandedOut | IKHkHero::eCtrlIAHandedOut);
    // Every state bit but the suspended dynamics, which would skip the dynamics' own steps.
    hero.m_u32StateFlags = 0xFFFFFFFFu & ~IKHkHero::eStateDynamicsSuspended;
    hero.m_bImpact = false;
    hero.m_i8JumpIndex = 1;
    // The previous jump index differs from the current one, so the 1 checked after the frame must
    // have been copied during it. The animation 7 below serves the same purpose.
    hero.m_i8PreviousJumpIndex = -1;
    hero.m_u16CurrentAnim = 7;
    hero.Update(&h.m_Time);
    std::vector<std::string> steps;
    for (std::string const& s : hero.m_Log)
    {
        // Cuts the entry at its first blank, which drops the flag words. An entry without a blank
        // is kept whole, since the search then gives npos.
        steps.push_back(s.substr(0, s.find(' ')));
    }
    // Names with a dot, such as "IA.Player", belong to the engines' states. Removing them leaves
    // only the hero's own steps for the comparison.
    steps.erase(std::remove_if(steps.begin(), steps.end(),
                               [](std::string const& s) { return s.find('.') != std::string::npos; }),
                steps.end());
    EXPECT_EQ(steps, (std::vector<std::string>{"ComputeSpeedMode", "TestBoundingsCollisions", "TestGroundFlags",
                                               "IAManager", "FightManager", "DynamicManager",
                                               "ComputeSpeedMode",  // the dynamics' own, at their end
                                               "TeleportBehindCamera", "ConstructObjectMatrix",
                                               "AnimationManager", "UpdateBoundings", "ChildUpdateBoundings",
                                               "FxAndSoundManager", "ChildParticleManager", "ChildTrailManager",
                                               "ChildVibrationManager", "ChildSoundManager", "ChildOtherFxManager",
                                               "ChildTestImpactFlag"}));
    // The engines run in their steps: IA before fight before dynamics before animation.
    auto const At = [&](std::string const& a_s) {
        // Gives the position of the first equal entry in the full log, so comparing two positions
        // compares the moments at which the states were entered.
        return std::find(hero.m_Log.begin(), hero.m_Log.end(), a_s) - hero.m_Log.begin();
    };
    EXPECT_LT(At("IA.Player enter 255"), At("Fight.Guard enter 255"));
    EXPECT_LT(At("Fight.Guard enter 255"), At("Dyn.Idle enter 255"));
    EXPECT_LT(At("Dyn.Idle enter 255"), At("Anim.Run enter 255"));
    // Steps 1 and 4 before the speed mode: dynamic 1, 25, 30, control 31, state 19, 20 cleared.
    auto const Words = [&](char const* a_szStep) {
        // Reads back the dynamic, control and state words that a step logged, in that order. They
        // show the flags at the moment the step was called, which the hero's fields no longer do
        // after the frame.
        unsigned au[3] = {};
        for (std::string const& s : hero.m_Log)
        {
            if (s.rfind(a_szStep, 0) == 0)
            {
                // Parsing starts right behind the step's name. The blank at the front of the
                // format skips the space there, and %x reads the words in the base they are logged
                // in.
                std::sscanf(s.c_str() + std::strlen(a_szStep), " dyn=%x ctrl=%x state=%x", &au[0], &au[1], &au[2]);
                break;  // the step's first call
            }
        }
        return std::vector<unsigned>{au[0], au[1], au[2]};
    };
    std::vector<unsigned> const start = Words("ComputeSpeedMode");
    EXPECT_EQ(start[0] & ((1u << 1) | (1u << 25) | (1u << 30) | (1u << 15)), 0u);  // no animation: no bit 15
    EXPECT_EQ(start[1] & (1u << 31), 0u);
    EXPECT_EQ(start[2] & ((1u << 19) | (1u << 20)), 0u);
    // Step 9: bit 3 := bit 0, bit 2 cleared, before the dynamics.
    std::vector<unsigned> const dynamics = Words("DynamicManager");
    // Bit 3 was set before the frame, so reading 0 here shows that it was overwritten before the
    // dynamics ran and did not simply keep its old value.
    EXPECT_EQ(dynamics[0] & ((1u << 3) | (1u << 2)), 0u);
    // Step 13: the touched bits 19, 20, 21 still seen by the effects, cleared
    // before the impact test; no walk cycle, so no footstep mark (27, 28).
    EXPECT_EQ(Words("FxAndSoundManager")[0] & ((1u << 19) | (1u << 20) | (1u << 21)),
              (1u << 19) | (1u << 20) | (1u << 21));
    // This line and the next place the clearing of bits 27 and 28: they are still set when
    // FxAndSoundManager is called and gone at the first child manager, so it happens inside the
    // effects step.
    EXPECT_EQ(Words("ChildParticleManager")[0] & ((1u << 27) | (1u << 28)), 0u);
    EXPECT_EQ(Words("FxAndSoundManager")[0] & ((1u << 27) | (1u << 28)), (1u << 27) | (1u << 28));
    EXPECT_EQ(Words("ChildTestImpactFlag")[0] & ((1u << 19) | (1u << 20) | (1u << 21)), 0u);
    // End of frame.
    EXPECT_EQ(hero.m_u32DynamicFlags & ((1u << 24) | (1u << 12)), 0u);
    // The animation engine clears it before its states run, and the test's states set no animation.
    EXPECT_EQ(hero.m_u32DynamicFlags & (1u << 13), 0u);
    // These control bits last for one frame: they were set before Update and must be gone after
    // it, or the next frame would act on them again.
    EXPECT_EQ(hero.m_u32ControlFlags & ((1u << 5) | (1u << 6) | (1u << 14) | (1u << 15) | (1u << 16)), 0u);
    EXPECT_EQ(hero.m_u32ControlFlags & (0x1Fu << 23), 0u) << "no ground";
    EXPECT_EQ(hero.m_u32StateFlags & (1u << 15), 0u);
    // The previous values are taken over by the end of the frame, so during a frame they still
    // hold those of the frame before.
    EXPECT_EQ(hero.m_i8PreviousJumpIndex, 1);
    EXPECT_EQ(hero.m_u16PreviousAnim, 7);

    // Impact, handed-out animation and ground flags.
    CGround ground;
    // The ground fills control bits 23 to 27 from both of its flag words. With bit 6 here and bits
    // 0, 1 and 3 in the second word, four of the five are set: 23, 24, 25 and 27, while 26 stays
    // clear.
    ground.m_ui16Flags = 1u << 6;
    ground.m_ui16SecondFlags = 0x0B;  // bits 0, 1, 3
    hero.m_GroundContact.m_pMesh = &ground;
    hero.m_GroundContact.m_i32State = CGroundContactDatasInOut::eStateBelow;
    hero.m_bImpact = true;
    // With the animation handed out its engine does not run, so the clearing of bit 13 checked
    // below has to come from the frame itself and not from the engine.
    hero.m_u32ControlFlags |= IKHkHero::eCtrlAnimHandedOut;
    hero.m_u32DynamicFlags |= (1u << 13) | (1u << 12);
    hero.Update(&h.m_Time);
    // The counterpart of the first frame: bit 24 follows m_bImpact, and was cleared there because
    // no impact was reported.
    EXPECT_NE(hero.m_u32DynamicFlags & (1u << 24), 0u);
    EXPECT_EQ(hero.m_u32DynamicFlags & ((1u << 13) | (1u << 12)), 0u);
    EXPECT_EQ(hero.m_u32ControlFlags & (0x1Fu << 23), (1u << 23) | (1u << 24) | (1u << 25) | (1u << 27));
    // The mesh is still in the contact, so the cleared bits show that the contact's state decides
    // whether the ground's flags count, not the mesh pointer alone.
    hero.m_GroundContact.m_i32State = CGroundContactDatasInOut::eStateDeepBelow;
    hero.Update(&h.m_Time);
    EXPECT_EQ(hero.m_u32ControlFlags & (0x1Fu << 23), 0u);
    // The contact points to a local ground that ends before the hero does, so the pointer is
    // dropped first.
    hero.m_GroundContact = CGroundContactDatasInOut();
}

TEST(IKHkHeroTest, BitFifteenTellsTheAnimationEndsWithinTheFrame)
{
    SHero h;
    CTestHero& hero = h.m_Hero;
    CAnimatedNode node;
    CAnimation animation;
    animation.duration = 1.0f;
    // Reference 1 is the hero's scene node; the frame reads the current animation and its time
    // from there.
    hero.m_apRefs[1] = &node;
    struct SCase
    {
        bool m_bPlaying;
        float m_fTime;
        bool m_bEnds;
    };
    // d = 1, dt = 0.125: ends when the time within the loop is at least 0.875.
    SCase const aCases[] = {{true, 0.8f, false}, {true, 0.875f, true}, {true, 2.9f, true},
                            {true, 2.5f, false}, {false, 0.95f, false}};
    // The time is first reduced to one loop of length 1: 2.9 becomes 0.9, which is at least 0.875,
    // so the animation ends within this step, while 2.5 becomes 0.5 and does not. At 0.95 the time
    // would be late enough, but there is no current animation.
    for (SCase const& c : aCases)
    {
        node.m_pCurrentAnimation = c.m_bPlaying ? &animation : nullptr;
        node.m_fAnimTime = c.m_fTime;
        // The bit starts with the opposite of the expected value, so a frame that left it alone
        // would fail both kinds of row.
        hero.m_u32DynamicFlags = c.m_bEnds ? 0u : IKHkHero::eDynAnimEnds;
        hero.Update(&h.m_Time);
        EXPECT_EQ((hero.m_u32DynamicFlags & IKHkHero::eDynAnimEnds) != 0, c.m_bEnds) << c.m_fTime;
    }
    // The node and the animation are locals that end before the hero, so both links are cut before
    // the hero is destroyed.
    node.m_pCurrentAnimation = nullptr;
    hero.m_apRefs[1] = nullptr;
}

TEST(IKHkHeroTest, BodyHeightUsesOnlyAHotSpotTheHeroHas)
{
    SHero h;
    CTestHero& hero = h.m_Hero;
    // The fallback height that each of the four indices below must lead to.
    hero.m_Tuning.m_fDefaultBodyHeight = 1.25f;
    CSGHotSpot spot;  // no node: its position cannot be computed
    CSGHotSpot* apSpots[2] = {&spot, &spot};
    hero.m_ppHotSpots = apSpots;
    hero.m_u32DynamicFlags = IKHkHero::eDynInAir;
    // Index 1 names an existing spot whose position cannot be computed, 2 and 100 lie beyond the
    // two spots, and -1 lies before them.
    for (int8_t i8Index : {int8_t(1), int8_t(2), int8_t(100), int8_t(-1)})
    {
        hero.m_i8BodyHeightHotSpot = i8Index;
        // Zero is put in first, so the 1.25 checked after the frame must have been written by this
        // Update.
        hero.m_fBodyHeight = 0.0f;
        hero.Update(&h.m_Time);
        EXPECT_EQ(hero.m_fBodyHeight, 1.25f) << int(i8Index);
    }
    // The array lives on the test's stack, so the hero must let go of it before it is destroyed.
    hero.m_ppHotSpots = nullptr;
}

// ---- Messages -----------------------------------------------------------------

TEST(IKHkHeroTest, MessagesTable)
{
    SHero h;
    // A plain scene leaf as the target: the hero takes the tracking position from its world
    // matrix's pos and the direction from its at axis.
    CSGLeaf target;
    target.WorldMatrix().pos = CVector3(4.0f, 5.0f, 6.0f);
    target.WorldMatrix().at = CVector3(0.0f, 0.0f, 1.0f);
    CTestHeroGroup wrongKind;  // not a scene leaf
    struct SAction
    {
        IKSerializable* m_pObject;
        uint32_t m_au32Rest[4];
    };
    SAction actionLeaf{&target, {}}, actionWrong{&wrongKind, {}}, actionNull{nullptr, {}};
    // The data of message 0x0C43: the position first, the direction second, with no scene object
    // involved.
    CVector3 avTrack[2] = {{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, -1.0f}};
    uint32_t const u32Go = IKHkHero::eStateGoToTrackingTarget;
    uint32_t const u32Wait = IKHkHero::eStateWait;
    uint32_t const u32Behind = IKHkHero::eStateTeleportBehindCamera;
    struct SCase
    {
        unsigned short m_u16Id;
        bool m_bLeader;
        void* m_pData;
        uint32_t m_u32StateBefore;
        unsigned m_uAnswer;
        uint32_t m_u32StateAfter;
    };
    // The answer tells whether an id is handled, not whether it had an effect: a leader, a wrong
    // object or null data still gives 0 and leaves the state as it was, while the last two ids
    // give 1. The row with 1u shows that 0x0C3B clears just its two bits, and 0x0C41 swaps the
    // go-to bit for the wait bit.
    SCase const aCases[] = {
        {0x0402, true, nullptr, 0, 0, 0},
        {0x0C3A, false, &actionLeaf, 0, 0, u32Go},
        {0x0C3A, true, &actionLeaf, 0, 0, 0},
        {0x0C3A, false, &actionWrong, 0, 0, 0},
        {0x0C3A, false, &actionNull, 0, 0, 0},
        {0x0C3A, false, nullptr, 0, 0, 0},
        {0x0C3B, false, nullptr, u32Go | u32Wait | 1u, 0, 1u},
        {0x0C3B, true, nullptr, u32Go | u32Wait, 0, u32Go | u32Wait},
        {0x0C41, false, nullptr, u32Go, 0, u32Wait},
        {0x0C41, true, nullptr, u32Go, 0, u32Go},
        {0x0C43, false, avTrack, 0, 0, u32Go},
        {0x0C43, true, avTrack, 0, 0, 0},
        {0x0C44, false, nullptr, 0, 0, u32Behind},
        {0x0C44, true, nullptr, 0, 0, 0},
        {0x0C39, false, &actionLeaf, 0, 0, 0},
        {0x0C3C, true, &actionLeaf, 0, 0, 0},
        {0x0C3D, false, &actionLeaf, 0, 0, 0},
        {0x0C45, false, nullptr, 0, 1, 0},
        {0x0401, false, nullptr, 0, 1, 0},
    };
    for (SCase const& c : aCases)
    {
        CTestHero& hero = c.m_bLeader ? h.m_Hero : h.m_Other;
        // The reset comes before the flags are set because it clears the flag words itself. It
        // also zeroes the tracking target, so a target stored by an earlier row cannot pass for
        // this row's.
        hero.InitializeDatas(true);
        hero.m_u32StateFlags = c.m_u32StateBefore;
        EXPECT_EQ(hero.MessageProc(c.m_u16Id, c.m_pData), c.m_uAnswer) << std::hex << c.m_u16Id;
        EXPECT_EQ(hero.m_u32StateFlags, c.m_u32StateAfter) << std::hex << c.m_u16Id;
        EXPECT_TRUE(h.m_Group.m_Log.empty()) << std::hex << c.m_u16Id;
        // True only where the go-to bit is new in this row. A leader that keeps the bit it started
        // with, as in the second 0x0C41 row, has stored no target and falls under the check for a
        // zero one.
        bool const bTracked = c.m_uAnswer == 0 && (c.m_u32StateAfter & u32Go) && !(c.m_u32StateBefore & u32Go);
        if (bTracked && c.m_u16Id == 0x0C3A)
        {
            EXPECT_EQ(hero.m_vTrackingTarget, CVector3(4.0f, 5.0f, 6.0f));
            EXPECT_EQ(hero.m_vTrackingTargetDirection, CVector3(0.0f, 0.0f, 1.0f));
        }
        if (bTracked && c.m_u16Id == 0x0C43)
        {
            EXPECT_EQ(hero.m_vTrackingTarget, avTrack[0]);
            EXPECT_EQ(hero.m_vTrackingTargetDirection, avTrack[1]);
        }
        if (!bTracked)
        {
            EXPECT_EQ(hero.m_vTrackingTarget, CVector3()) << std::hex << c.m_u16Id;
        }
    }
    h.m_Hero.m_Log.clear();
    // This message is answered by the derived hero: the only trace in the log is the call of its
    // child method.
    EXPECT_EQ(h.m_Hero.MessageProc(0x0400, nullptr), 0u);
    EXPECT_EQ(h.m_Hero.m_Log, (std::vector<std::string>{"GetChildTargetPosition"}));
    target.Destroy();
}

TEST(IKHkHeroTest, AUsableObjectIsOfferedOncePerFrameAndForgottenAtItsEnd)
{
    SHero h;
    CTestHero& hero = h.m_Hero;
    kwn::CItem object, second;
    // The layout of the offer's data as the hero reads it: the object's pointer first, then the
    // priority byte.
    struct SOffer
    {
        IKSerializable* m_pObject;
        uint8_t m_u8Priority;
    };
    SOffer offer{&object, 7}, offerSecond{&second, 9};
    // An offer without data answers 2, which sets it apart from a refusal; the refusals below
    // answer 0.
    EXPECT_EQ(hero.MessageProc(0x093E, nullptr), 2u);
    // Refused while held, or on the hero's veto: handled, nothing stored.
    hero.m_u32ControlFlags = IKHkHero::eCtrlHeld;
    EXPECT_EQ(hero.MessageProc(0x093E, &offer), 0u);
    EXPECT_EQ(hero.m_pUsableObject, nullptr);
    hero.m_u32ControlFlags = 0;
    // The veto is the derived hero's own answer in ChildIsExternCanTakeControl, which the accepted
    // offer below logs together with its priority.
    hero.m_bCanTakeControl = false;
    EXPECT_EQ(hero.MessageProc(0x093E, &offer), 0u);
    EXPECT_EQ(hero.m_pUsableObject, nullptr);
    hero.m_bCanTakeControl = true;
    hero.m_Log.clear();
    EXPECT_EQ(hero.MessageProc(0x093E, &offer), 0u);
    EXPECT_EQ(hero.m_pUsableObject, &object);
    EXPECT_EQ(hero.m_u32UsablePriority, 7u);
    EXPECT_NE(hero.m_u32ControlFlags & IKHkHero::eCtrlUseOfferedObject, 0u);
    EXPECT_EQ(hero.m_Log, (std::vector<std::string>{"ChildIsExternCanTakeControl 7"}));
    // A second offer in the same frame is refused.
    EXPECT_EQ(hero.MessageProc(0x093E, &offerSecond), 0u);
    // The second offer has the higher priority, 9 against 7, and is refused all the same: within a
    // frame the first accepted offer stays.
    EXPECT_EQ(hero.m_pUsableObject, &object);
    // Two conditions guard the slot, the control bit and the stored pointer. Taking the bit away
    // shows that the pointer alone is enough to refuse.
    hero.m_u32ControlFlags &= ~IKHkHero::eCtrlUseOfferedObject;  // an object already set refuses too
    EXPECT_EQ(hero.MessageProc(0x093E, &offerSecond), 0u);
    EXPECT_EQ(hero.m_pUsableObject, &object);
    // The bit is put back because the frame is to find the offer complete, as the accepted message
    // left it.
    hero.m_u32ControlFlags |= IKHkHero::eCtrlUseOfferedObject;
    // The frame asks the object to take the hero, then forgets it.
    kwn::Log().clear();
    hero.Update(&h.m_Time);
    EXPECT_EQ(hero.m_pUsableObject, nullptr);
    EXPECT_EQ(hero.m_u32UsablePriority, 0u);
    EXPECT_EQ(hero.m_u32ControlFlags & IKHkHero::eCtrlUseOfferedObject, 0u);
    // Once the frame has emptied the slot, the object refused before is accepted.
    EXPECT_EQ(hero.MessageProc(0x093E, &offerSecond), 0u);
    EXPECT_EQ(hero.m_pUsableObject, &second);
}

TEST(IKHkHeroTest, HeroMessagesForwardToTheGroupAndPassItsRefusalsThrough)
{
    // Each message becomes up to two for the group: 0x0C00 selects a hero, then 0x0C02, 0x0C03 or
    // 0x0C04 follows. Ids 0x0C33 to 0x0C35 select the index passed as data, 0x0C36 to 0x0C38 the
    // first leader, and both groups then send the hero's own index. A refused select stops the
    // second message.
    struct SCase
    {
        unsigned short m_u16Id;
        bool m_bFollower;
        unsigned m_uSelectAnswer;
        unsigned m_uThenAnswer;
        // Answers 0, 2 and 3 of the group are passed through as they are, while the other values
        // tried become 1: 5 after the select and 7 at the select both give 1.
        unsigned m_uAnswer;
        std::vector<std::string> m_Sent;
    };
    // Hero 0 is the first leader; hero 1 follows it.
    std::vector<SCase> const cases = {
        {0x0C33, true, 0, 0, 0, {"group 0c00 1234", "group 0c02 1"}},
        {0x0C34, true, 0, 0, 0, {"group 0c00 1234", "group 0c03 1"}},
        {0x0C35, true, 0, 5, 1, {"group 0c00 1234", "group 0c04 1"}},
        {0x0C36, true, 0, 0, 0, {"group 0c00 0", "group 0c02 1"}},
        {0x0C37, true, 0, 3, 3, {"group 0c00 0", "group 0c03 1"}},
        {0x0C38, true, 0, 0, 0, {"group 0c00 0", "group 0c04 1"}},
        {0x0C33, true, 2, 0, 2, {"group 0c00 1234"}},
        {0x0C33, true, 3, 0, 3, {"group 0c00 1234"}},
        {0x0C33, true, 7, 0, 1, {"group 0c00 1234"}},
        {0x0C42, false, 0, 0, 0, {"group 0c00 0", "group 0c02 1"}},
        {0x0C42, true, 0, 0, 0, {}},
    };
    for (SCase const& c : cases)
    {
        // A fresh hero and group for each row, so neither the scripted answers nor the group's log
        // carry over.
        SHero h;
        h.m_Group.m_auAnswers[0] = c.m_uSelectAnswer;
        // The answers are indexed by the low part of the message id: entry 0 belongs to 0x0C00 and
        // entries 2 to 4 to 0x0C02 to 0x0C04.
        for (int i = 2; i < 5; ++i)
        {
            h.m_Group.m_auAnswers[i] = c.m_uThenAnswer;
        }
        CTestHero& hero = c.m_bFollower ? h.m_Other : h.m_Hero;
        // The data pointer carries a plain number here, which the hero hands on to the group
        // unchanged; it shows up as 1234 in the group's log.
        EXPECT_EQ(hero.MessageProc(c.m_u16Id, reinterpret_cast<void*>(intptr_t(1234))), c.m_uAnswer)
            << std::hex << c.m_u16Id;
        EXPECT_EQ(h.m_Group.m_Log, c.m_Sent) << std::hex << c.m_u16Id;
    }
}

TEST(IKHkHeroTest, TheFirstLeaderIsTheFirstOfTheGroupsLeaderListNotOfItsHeroTable)
{
    SHero h;
    // Both lead; the second hero plays for the first player, so it is listed first.
    h.m_Other.m_u8LeaderIndex = 1;
    h.m_Hero.m_u8PlayerIndex = 1;
    // The leader list ends with a null entry and its order is set here by hand: hero 1 before hero
    // 0, the reverse of the hero table.
    IKHkHero* apLeaders[3] = {&h.m_Other, &h.m_Hero, nullptr};
    h.m_Group.m_ppLeaders = apLeaders;
    // The select names hero 1, the first of the list, and the second message names hero 0, the one
    // that received the call. Going by the hero table would have selected 0.
    EXPECT_EQ(h.m_Hero.MessageProc(0x0C36, nullptr), 0u);
    EXPECT_EQ(h.m_Group.m_Log, (std::vector<std::string>{"group 0c00 1", "group 0c02 0"}));
    // The list is a local array, so the group must not keep it beyond the test.
    h.m_Group.m_ppLeaders = nullptr;
}

// ---- Life cycle -----------------------------------------------------------------

TEST(IKHkHeroTest, InitializeDatasResetsEveryFieldFromTheStartPose)
{
    SHero h;
    CTestHero& hero = h.m_Hero;
    // In both arrays one entry is initially enabled and the other is not. The one that is not
    // starts enabled and locked, so the reset must both copy the initial setting and remove the
    // old state.
    SHeroSpeedMode aModes[2] = {};
    SHeroJump aJumps[2] = {};
    aModes[0].m_u8InitiallyEnabled = 1;
    aJumps[1].m_u8InitiallyEnabled = 1;
    aModes[1].m_u8Enabled = aModes[1].m_u8Locked = aJumps[0].m_u8Enabled = aJumps[0].m_u8Locked = 1;
    hero.m_pSpeedModes = aModes;
    hero.m_pJumps = aJumps;
    hero.m_InitialState = {{1.0f, 2.0f, 3.0f}, {1.0f, 0.0f, 0.0f}, 1, 2};
    hero.m_Tuning.m_fDefaultBodyHeight = 1.5f;
    hero.m_Tuning.m_fEdgeSlideRadius = 0.4f;
    hero.m_Tuning.m_fGravity = -20.0f;
    hero.m_Tuning.m_fBlockedTeleportJumpDistance = 100.0f;
    // The class goes into the low 11 bits of the word: 0x7F << 3 is 0x3F8, and with 0x401 that
    // gives 0x7F9. The word starts with all its higher bits set, so the result 0xFFFFFFF9 also
    // shows that those are kept.
    hero.m_u32PFCharacterClass = 0x7F;
    hero.m_PFCharacter.m_u32Word = 0xFFFFF800u;
    // Everything dirty.
    kwn::CItem item;
    hero.m_pController = hero.m_pUsableObject = hero.m_pForcedHitter = &item;
    hero.m_pAttackedVolume = hero.m_pLastPushingOwner = &item;
    hero.m_u32ControlPriority = hero.m_u32UsablePriority = 3;
    hero.m_u8FightStep = 4;
    hero.m_u16CurrentAnim = 5;
    hero.m_fStaticStartTime = hero.m_fLastAnimStep = 6.0f;
    hero.m_u8GroundMaterial = 7;
    // All ones and the nines below are values the reset does not produce, so a field it forgot
    // cannot look right by chance.
    hero.m_u32DynamicFlags = hero.m_u32ControlFlags = hero.m_u32StateFlags = hero.m_u32PathFollowingFlags = ~0u;
    hero.m_vStickDirection = hero.m_vTrackingTarget = hero.m_vTrackingTargetDirection = CVector3(9, 9, 9);
    hero.m_vDisplayOffset = hero.m_vMove = hero.m_vDisplacement = CVector3(9, 9, 9);
    hero.m_fActionHoldTime = hero.m_fWantedSpeed = hero.m_fHorizontalSpeed = hero.m_fVerticalSpeed = 9.0f;
    hero.m_i16StickX = hero.m_i16StickY = 9;
    hero.m_u8StickIntensity = hero.m_u8StickSpeedMode = hero.m_u8TrackLeadMode = hero.m_u8SpeedMode = 9;
    hero.m_fGoToTimeout = hero.m_fGoToStartTime = 9.0f;
    hero.m_GroundContact.m_i32State = 0;
    hero.m_GroundContactIn.m_ui32IncludeMask = hero.m_GroundContactIn.m_ui32ExcludeMask = 0x80;
    hero.m_u32SlopeModifier = 9;
    hero.m_i8JumpIndex = 1;
    // Puts the IA engine into a state, so that the reset has one to forget. The enter event this
    // logs is cleared on the next line.
    hero.m_IAEngine.Change(&hero, &h.m_Time, 0);
    hero.m_Log.clear();

    hero.InitializeDatas(true);
    CVector3 const vStart(1.0f, 2.0f, 3.0f), vDir(1.0f, 0.0f, 0.0f), vNull;
    // Nothing is left through a leave event: the data reset forgets the states.
    EXPECT_TRUE(hero.m_Log.empty() || hero.m_Log == std::vector<std::string>{"ResetObjectMatrix"});
    // Each check is computed while the table is built, so the table has to follow the reset. The
    // loop then reports every failed field by its name instead of stopping at the first.
    struct SField
    {
        char const* m_szName;
        bool m_bReset;
    };
    SField const aFields[] = {
        {"leader index", hero.m_u8LeaderIndex == 1},
        {"player index", hero.m_u8PlayerIndex == 2},
        {"shadow position", hero.m_ShadowGround.m_vPosition == vStart},
        {"shadow normal", hero.m_ShadowGround.m_vNormal == CVector3(0.0f, 1.0f, 0.0f)},
        {"controller", !hero.m_pController && hero.m_u32ControlPriority == 0},
        {"usable object", !hero.m_pUsableObject && hero.m_u32UsablePriority == 0},
        {"engines", hero.m_IAEngine.GetCurrent() == 255 && hero.m_FightEngine.GetCurrent() == 255 &&
                        hero.m_AnimEngine.GetCurrent() == 255 && hero.m_DynamicEngine.GetCurrent() == 255},
        {"fight step", hero.m_u8FightStep == 0},
        {"hitters", !hero.m_pForcedHitter && !hero.m_pAttackedVolume && !hero.m_pLastPushingOwner},
        {"animation", hero.m_u16CurrentAnim == 0xFFFF && hero.m_fStaticStartTime == -1000.0f &&
                          hero.m_fLastAnimStep == 0.0f},
        {"ground material", hero.m_u8GroundMaterial == 0},
        {"speed modes", aModes[0].m_u8Enabled == 1 && aModes[1].m_u8Enabled == 0 && aModes[1].m_u8Locked == 0},
        {"jumps", aJumps[0].m_u8Enabled == 0 && aJumps[0].m_u8Locked == 0 && aJumps[1].m_u8Enabled == 1},
        {"flag words", hero.m_u32DynamicFlags == 0 && hero.m_u32ControlFlags == 0 && hero.m_u32StateFlags == 0},
        {"stick", hero.m_vStickDirection == vNull && hero.m_fActionHoldTime == 0.0f && hero.m_i16StickX == 0 &&
                      hero.m_i16StickY == 0 && hero.m_u8StickIntensity == 0 && hero.m_u8StickSpeedMode == 0},
        {"tracking", hero.m_vTrackingTarget == vNull && hero.m_vTrackingTargetDirection == vNull &&
                         hero.m_u32PathFollowingFlags == 0 && hero.m_u8TrackLeadMode == 0},
        {"goal", hero.m_vTrackingGoal == vStart && hero.m_vWantedDirection == vDir && hero.m_fWantedSpeed == 0.0f},
        {"path-finding class", (hero.m_PFCharacter.m_u32Word & 0x7FF) == ((0x7Fu << 3 | 0x401u) & 0x7FF) &&
                                   (hero.m_PFCharacter.m_u32Word & ~0x7FFu) == 0xFFFFF800u},
        {"path-finding radius", hero.m_PFCharacter.m_fSize == 0.4f &&
                                    hero.m_PathFindingCpnt.m_CurrentCharacter.m_fSize == 0.4f},
        {"path-finding step", hero.m_PathFindingCpnt.m_fThreshold == g_fPFHalfFixedCellSize * g_fPFHalfFixedCellSize},
        {"dynamics", hero.m_vDisplayOffset == vNull && hero.m_vJumpStartPosition == vStart &&
                         hero.m_fGoToTimeout == 0.0f && hero.m_fGoToStartTime == -1000.0f},
        {"contact", hero.m_GroundContact.m_i32State == 4 && !hero.m_GroundContact.m_pMesh},
        // A query accepting no ground type would never find the level's ground.
        {"ground query", hero.m_GroundContactIn.m_ui32IncludeMask == IKHkHero::c_u32GroundTypesAccepted &&
                             hero.m_GroundContactIn.m_ui32ExcludeMask == 0},
        {"body height", hero.m_fBodyHeight == 1.5f && hero.m_fEdgeSlideRadius == 0.4f},
        {"speeds", hero.m_fHorizontalSpeed == 0.0f && hero.m_fVerticalSpeed == 0.0f},
        {"position", hero.m_vPosition == vStart && hero.m_vDirection == vDir && hero.m_vPositionOnGround == vStart},
        {"gravity", hero.m_fCurrentGravity == -20.0f && hero.m_vGroundNormal == CVector3(0.0f, 1.0f, 0.0f)},
        {"speed mode", hero.m_u8SpeedMode == 0 && hero.m_u32SlopeModifier == 0 && hero.m_i8JumpIndex == -1},
        {"moves", hero.m_vMove == vNull && hero.m_vDisplacement == vNull},
    };
    for (SField const& f : aFields)
    {
        EXPECT_TRUE(f.m_bReset) << f.m_szName;
    }
    // Both arrays end with the test, before the hero is destroyed, so the hero's pointers to them
    // are cleared.
    hero.m_pSpeedModes = nullptr;
    hero.m_pJumps = nullptr;
}

TEST(IKHkHeroTest, RestartLeavesEveryRunningStateFirstAndMarksTheFrameAsRestarted)
{
    SHero h;
    CTestHero& hero = h.m_Hero;
    CTimeManager times;  // the restart's time
    h.m_World.m_pPages->SetTimeManager(&times);
    // One frame is run first so that each engine has a current state; without it Restart would
    // have no state to leave and the log no leave entries.
    hero.Update(&h.m_Time);
    hero.m_Log.clear();
    hero.Restart();
    EXPECT_EQ(hero.m_Log, (std::vector<std::string>{"ActiveShadow on", "IA.Player leave 255", "Fight.Guard leave 255",
                                                     "Dyn.Idle leave 255", "Anim.Run leave 255", "ResetObjectMatrix",
                                                     "ChildInitializeLeaderTracker"}));
    // A restart also reaches the group: the hero attaches itself again under its own index, 0.
    EXPECT_EQ(h.m_Group.m_Log, (std::vector<std::string>{"attach 0"}));
    EXPECT_NE(hero.m_u32DynamicFlags & IKHkHero::eDynJustRestarted, 0u);
    EXPECT_NE(hero.m_u32ControlFlags & IKHkHero::eCtrlLeadershipChanged, 0u);
    // The mark outlives Restart so that the next frame can see it, and that frame removes it, so
    // it holds for exactly one.
    hero.Update(&h.m_Time);
    EXPECT_EQ(hero.m_u32DynamicFlags & IKHkHero::eDynJustRestarted, 0u);
    // The time manager is a local and ends before the world does, so the world must not keep its
    // address.
    h.m_World.m_pPages->SetTimeManager(nullptr);
}

TEST(IKHkHeroTest, RestartStartsFromThePoseTheGameManagerChoosesElseFromTheLoadedOne)
{
    // A source of start poses that the test controls. It notes which hero asked, and a null answer
    // means that no pose was chosen.
    struct SStates : IKHeroInitialStates
    {
        SHeroInitialState const* ExtGetHeroInitialState(unsigned char a_u8Hero) const override
        {
            m_u8Asked = a_u8Hero;
            return m_bAnswer ? &m_State : nullptr;
        }
        SHeroInitialState m_State{{7.0f, 8.0f, 9.0f}, {-1.0f, 0.0f, 0.0f}, 1, 3};
        bool m_bAnswer = true;
        // Mutable because the interface's method is const. The 0xFF tells "not asked" apart from a
        // hero's index, which the last case relies on.
        mutable uint8_t m_u8Asked = 0xFF;
    } states;
    SHero h;
    CTestHero& hero = h.m_Other;
    hero.m_InitialState = {{1.0f, 2.0f, 3.0f}, {0.0f, 0.0f, 1.0f}, 0, 0};
    // The source is set globally and not on one hero, so it has to be removed again at the end:
    // the object is a local and later tests would still find its address.
    KSetHeroInitialStates(&states);
    hero.InitializeDatas(true);
    // The hero asks with its own index, here 1. The leader index 1 and player index 3 come with
    // the chosen pose and replace the loaded zeros.
    EXPECT_EQ(states.m_u8Asked, 1);
    EXPECT_EQ(hero.m_vPosition, CVector3(7.0f, 8.0f, 9.0f));
    EXPECT_EQ(hero.m_vDirection, CVector3(-1.0f, 0.0f, 0.0f));
    EXPECT_EQ(hero.m_u8LeaderIndex, 1);
    EXPECT_EQ(hero.m_u8PlayerIndex, 3);
    // No pose chosen: the loaded one.
    states.m_bAnswer = false;
    hero.InitializeDatas(true);
    EXPECT_EQ(hero.m_vPosition, CVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(hero.m_u8LeaderIndex, 0);
    // Without a restart the manager is not asked.
    states.m_bAnswer = true;
    states.m_u8Asked = 0xFF;
    hero.InitializeDatas(false);
    EXPECT_EQ(states.m_u8Asked, 0xFF);
    KSetHeroInitialStates(nullptr);
}

TEST(IKHkHeroTest, LockAsksTheHolderToReleaseTheHeroBeforeTheEnginesStop)
{
    SHero h;
    CTestHero& hero = h.m_Hero;
    // The holder writes to the hero's log, so the order shows.
    class CHolder : public TKTestClass<12, 901, IKSerializable>
    {
    public:
        // The message's data is the hero itself, sent as an IKHkHero pointer. A void pointer has
        // to be cast back to that same type first; going straight to CTestHero could miss an
        // address adjustment between the two classes.
        unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override
        {
            static_cast<CTestHero*>(static_cast<IKHkHero*>(a_pData))->Write("holder " + std::to_string(a_u16Id));
            return 0;
        }
    } holder;
    // A frame is run first so that each engine holds a state that Lock has to leave.
    hero.Update(&h.m_Time);
    hero.m_Log.clear();
    hero.m_pController = &holder;
    hero.m_u32ControlFlags |= IKHkHero::eCtrlHeld;
    hero.Lock();
    // The holder is told, by message 2368, while the states are still running; only then do the
    // engines stop, in the order IA, fight, dynamics, animation. Stopping them first would let the
    // holder release a hero whose states are already gone.
    EXPECT_EQ(hero.m_Log, (std::vector<std::string>{"holder 2368", "IA.Player leave 255", "Fight.Guard leave 255",
                                                     "Dyn.Idle leave 255", "Anim.Run leave 255", "ResetObjectMatrix",
                                                     "LockFxAndSound"}));
    EXPECT_EQ(hero.m_i32LockCount, 1);
    // Not held: no message.
    hero.m_Log.clear();
    hero.m_u32ControlFlags = 0;
    // The lock is taken a second time without an Unlock between, now with the held bit clear; that
    // bit decides whether a message goes out.
    hero.Lock();
    EXPECT_EQ(Only(hero.m_Log, "holder"), std::vector<std::string>{});
}

TEST(IKHkHeroTest, ShadowComponentIsTheHerosGroundRecord)
{
    SHero h;
    IKComponent* pRecord = h.m_Hero.GetComponent(CKShadowCpnt::c_uIdent);
    // The component is the record inside the hero, at the same address, not a copy. An ASSERT is
    // used because the test writes through this pointer further down.
    ASSERT_EQ(static_cast<void*>(pRecord), static_cast<void*>(&h.m_Hero.m_ShadowGround));
    // Adding 64 raises the class number by one and keeps the low six bits, so a neighbouring ident
    // of the same kind must not find the record.
    EXPECT_EQ(h.m_Hero.GetComponent(CKShadowCpnt::c_uIdent + 64), nullptr);
    // What a writer of shadow grounds puts there: position, normal, distance.
    float const afGround[7] = {1, 2, 3, 0, 1, 0, 0.5f};
    // Writes 28 bytes over the start of the record: three floats of position, three of normal, one
    // of distance. The record's members must keep this order, with the position at offset 0 and
    // the distance at 24, or writers of raw ground data would fill the wrong fields.
    std::memcpy(static_cast<void*>(pRecord), afGround, sizeof afGround);
    EXPECT_EQ(h.m_Hero.m_ShadowGround.m_vPosition, CVector3(1, 2, 3));
    EXPECT_EQ(h.m_Hero.m_ShadowGround.m_fDistance, 0.5f);
}
}  // namespace

namespace
{
// Records what registers itself for saving.
class CRecordingSaver : public kwn::CHandleWriter
{
public:
    // Notes the object and reports success with 1. The order of the calls is kept, since the test
    // compares it.
    int RegisterSerializableObject(IKSerializable* a_pObject, IKSerializable*) override
    {
        m_Registered.push_back(a_pObject);
        return 1;
    }
    std::vector<IKSerializable*> m_Registered;
};

TEST(IKHkHeroTest, RegistrationTakesTheHeroThenItsHotSpotsOutsideTheSavePasses)
{
    SHero h;
    CRecordingSaver saver;
    h.m_World.m_pPages->SetSavingInterface(&saver);
    CSGHotSpot aSpots[2];
    CSGHotSpot* apSpots[2] = {&aSpots[0], &aSpots[1]};
    h.m_Hero.m_ppHotSpots = apSpots;
    struct SCase
    {
        ESerializationType m_eType;
        std::vector<IKSerializable*> m_Expected;
    };
    // Only the level pass registers anything, the hero first and then its hot spots in array
    // order. The other passes still answer 1, so registering nothing does not count as a failure.
    SCase const aCases[] = {
        {eSerializationLevel, {&h.m_Hero, &aSpots[0], &aSpots[1]}},
        {eSerializationActivePlayer, {}},
        {eSerializationSaveSlots, {}},
        {eSerializationOptions, {}},
    };
    for (SCase const& c : aCases)
    {
        saver.m_Registered.clear();
        EXPECT_EQ(h.m_Hero.RecursiveRegistration(c.m_eType), 1);
        EXPECT_EQ(saver.m_Registered, c.m_Expected) << int(c.m_eType);
    }
    // The spots and the saver are locals that end before the hero and the world, so both links are
    // cut here.
    h.m_Hero.m_ppHotSpots = nullptr;
    h.m_World.m_pPages->SetSavingInterface(nullptr);
}

TEST(IKHkHeroTest, UnlockStartsAgainFromTheNodeKeepingTheLeader)
{
    SHero h;
    CTestHero& hero = h.m_Other;
    CSGLeaf leaf;
    leaf.WorldMatrix().pos = CVector3(7.0f, 0.5f, 3.0f);
    leaf.WorldMatrix().at = CVector3(1.0f, 0.0f, 0.0f);
    // Unlock takes the position and the direction from the node at reference 1, so the pose here
    // differs from the hero's loaded one, which a restart would use.
    hero.m_apRefs[1] = &leaf;
    hero.m_InitialState.m_u8LeaderIndex = 1;  // a restart would make it a leader
    hero.Lock();
    // Unlock has to follow Lock, which raised the count to 1; the count is back at 0 afterwards.
    hero.Unlock();
    EXPECT_EQ(hero.m_i32LockCount, 0);
    EXPECT_EQ(hero.m_vPosition, CVector3(7.0f, 0.5f, 3.0f));
    EXPECT_EQ(hero.m_vDirection, CVector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(hero.m_vTrackingGoal, CVector3(7.0f, 0.5f, 3.0f));
    // The initial state says 1, so the 0 here shows that Unlock kept the hero's present role and
    // did not read the loaded one again.
    EXPECT_EQ(hero.m_u8LeaderIndex, 0);
    EXPECT_FALSE(hero.IsLeader());
    // The hero lets go of the node before the node is destroyed, so it does not meet a dead
    // reference in its own Destroy.
    hero.m_apRefs[1] = nullptr;
    leaf.Destroy();
}
}  // namespace
