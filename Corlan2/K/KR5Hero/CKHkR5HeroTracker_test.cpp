// A follower's own fight: its target search on a small path-finding graph
// (node 0 and node 1 joined both ways, node 2 entered from node 1 with no
// way back), and the evaluation and state that keep it at its enemy.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroGraph.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"

using namespace kr5hero;

namespace
{
std::vector<std::string> const c_FreeRows = {"0000", "0000", "0000", "0000"};
// Not 0, because a stamp of 0 counts as never drawn.
constexpr uint16_t c_u16Frame = 7;

// Enemy slots: where each stands (y 1, on the graph).
enum EEnemy : int
{
    eNear,     // 1.5 from the leader, node 0
    eMiddle,   // 2.5, node 0
    eSide,     // 2.5, node 0, off the leader's line
    eInner,    // 0.4, inside the leader's own ring
    eNode1,    // 4.5, node 1: a longer path
    eNode2,    // 8.5, node 2: no way back
    eLow,      // 2.5, node 0, a little towards -z: a smaller cosine with the view
    eEnemyCount
};
// Indexed by EEnemy, so the order must match the enumerators. The distances noted there are taken
// from the leader at (0.5, 1, 2): eSide is off by (2, 1.5), which gives length 2.5 and a cosine of
// 0.8 with the leader's +x direction, below the 0.985 limit.
CVector3 const c_avEnemies[eEnemyCount] = {{2.0f, 1.0f, 2.0f}, {3.0f, 1.0f, 2.0f}, {2.5f, 1.0f, 3.5f},
                                           {0.9f, 1.0f, 2.0f}, {5.0f, 1.0f, 2.0f}, {9.0f, 1.0f, 2.0f},
                                           {3.0f, 1.0f, 1.7f}};

// Sets up a leader, one follower and a level of enemies on the search graph. Each test picks the
// enemies in play with List and then changes single properties, so a differing result comes from
// that one change.
class CKHkR5HeroTrackerTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_pGraph = std::make_unique<CR5SearchGraph>(c_FreeRows);
        // A fatal assertion, since no search result means anything without a graph.
        ASSERT_TRUE(m_pGraph->m_bReady);

        m_Group.m_apTable[0] = &m_Leader;
        m_Group.m_apTable[1] = &m_Follower;
        // Set before the initialisers run, so they already see which hero this is.
        m_Follower.m_u8HeroIndex = 1;
        for (CTestR5Hero* pHero : {&m_Leader, &m_Follower})
        {
            pHero->m_pHeroGroup = &m_Group;
            pHero->FirstTimeInitializeDatas();
            pHero->InitializeDatas(true);
            // The path character and the radii follow the initialisers, so the test's own values
            // are the ones in force.
            pHero->m_PFCharacter = CPFCharacter{0x0F, 0.1f};
            pHero->m_Record.t.fTrackerPunchRadius = 10.0f;
            pHero->m_Record.t.fTrackerPunchLeaderRadius = 1.0f;
            pHero->m_Record.t.fTrackerFightMemory = 2.0f;
        }
        m_Leader.m_vPosition = CVector3(0.5f, 1.0f, 2.0f);
        // The leader pushes towards +x, the line on which eNear and eMiddle lie exactly.
        m_Leader.m_vWantedDirection = CVector3(1.0f, 0.0f, 0.0f);
        m_Follower.m_vPosition = CVector3(1.0f, 1.0f, 1.0f);
        // Searches start from this path point, not from the position alone, so both have to agree.
        m_Follower.m_PFPoint = CPFPoint{m_Follower.m_vPosition, 0};
        g_ui16ThisRenderFrame = c_u16Frame;
        for (int i = 0; i < eEnemyCount; ++i)
        {
            CTestR5Enemy& e = m_Level.m_aEnemies[i];
            e.m_vPosition = c_avEnemies[i];
            // The node follows from x: below 4 is node 0, below 8 is node 1, the rest node 2. So
            // eNode1 at x 5 gets node 1 and eNode2 at x 9 gets node 2.
            e.m_PathFinding.m_CurrentPosition = CPFPoint{e.m_vPosition, int16_t(e.m_vPosition.x < 4.0f ? 0 : e.m_vPosition.x < 8.0f ? 1 : 2)};
            e.m_bStunable = true;
            e.m_u32Flags = 0;  // alive
            // Stamped with the current frame, so every enemy starts out drawn.
            m_aLeaves[i].m_ui16LastRenderFrame = c_u16Frame;
            e.m_apRefs[1] = &m_aLeaves[i];
        }
    }
    void TearDown() override
    {
        // The leaves are declared after the level and are destroyed before it, so the enemies must
        // let go of them first.
        for (CTestR5Enemy& e : m_Level.m_aEnemies)
        {
            e.m_apRefs[1] = nullptr;
        }
        // The heroes are destroyed while the group, the host and the graph still exist.
        m_Leader.Destroy();
        m_Follower.Destroy();
        m_pGraph.reset();
    }
    // The listed enemies, in order.
    void List(std::vector<int> const& a_Enemies)
    {
        size_t i = 0;
        for (; i < a_Enemies.size(); ++i)
        {
            m_Level.m_apList[i] = &m_Level.m_aEnemies[a_Enemies[i]];
        }
        // The search stops at a null entry, so the list is closed after the last enemy; this also
        // hides entries left from a longer list.
        m_Level.m_apList[i] = nullptr;
    }
    CTestR5Enemy& Enemy(int a_i) { return m_Level.m_aEnemies[a_i]; }

    kgl::CGraphicWorld m_Graphic;
    std::unique_ptr<CR5SearchGraph> m_pGraph;
    CR5HeroHost m_Host;
    CTestR5HeroGroup m_Group;
    CTestR5Hero m_Leader;    // hero 0
    CTestR5Hero m_Follower;  // hero 1
    SR5EnemyLevel m_Level;
    CSGLeaf m_aLeaves[eEnemyCount];
    kgl::CFxClock m_Time{IKTime::eRunning, 0.125f, 0.125f, 0.125f};
};
}  // namespace

// Runs the search over a table of cases, each starting from the same fit enemies and changing at
// most a few properties. List order is part of a case, because the search compares each enemy with
// the one it accepted before.
TEST_F(CKHkR5HeroTrackerTest, SearchSkipsRingsPathsAndOffLineChoices)
{
    struct SCase
    {
        char const* m_szWhat;
        std::vector<int> m_Listed;
        std::function<void(CKHkR5HeroTrackerTest&)> m_Change;
        int m_iExpected;  // -1 none
    };
    auto const none = [](CKHkR5HeroTrackerTest&) {};
    // The last two cases show the step back from an off-line choice. With eNear then eSide, both
    // are accepted and the result returns to eNear. With eSide first, the nearer eNear is refused,
    // nothing came before eSide, and the result is none.
    SCase const aCases[] = {
        {"one enemy drawn", {eNear}, none, -1},
        {"two listed, one drawn", {eNear, eMiddle}, [](auto& t) { t.m_aLeaves[eMiddle].m_ui16LastRenderFrame = 3; }, -1},
        {"two drawn: the farther is taken last", {eNear, eMiddle}, none, eMiddle},
        {"the farther listed first: the nearer is not examined", {eMiddle, eNear}, none, eMiddle},
        {"a stunned one gives way to a nearer one that is not",
         {eMiddle, eNear},
         [](auto& t) { t.Enemy(eMiddle).m_bStone = true; },
         eNear},
        {"once one not stunned is taken, stunned ones are skipped",
         {eNear, eMiddle},
         [](auto& t) { t.Enemy(eMiddle).m_bStone = true; },
         eNear},
        {"the leader's target of the previous frame",
         {eNear, eMiddle},
         [](auto& t) { t.m_Leader.pPreviousFightTarget = &t.Enemy(eMiddle); },
         eNear},
        {"not punchable", {eNear, eMiddle}, [](auto& t) { t.Enemy(eMiddle).m_bPunchable = false; }, eNear},
        {"not on the ground", {eNear, eMiddle}, [](auto& t) { t.Enemy(eMiddle).m_bOnGround = false; }, eNear},
        {"not for followers", {eNear, eMiddle}, [](auto& t) { t.Enemy(eMiddle).m_u8FollowerTargetable = 0; }, eNear},
        {"life flag 21",
         {eNear, eMiddle},
         [](auto& t) { t.Enemy(eMiddle).m_u32Flags |= CKHkR5Enemy::eFlagTips; },
         eNear},
        {"stunned but not stunnable",
         {eNear, eMiddle},
         [](auto& t)
         {
             // Both flags are needed: a stunned enemy that is stunable would get past this
             // particular refusal.
             t.Enemy(eMiddle).m_bStone = true;
             t.Enemy(eMiddle).m_bStunable = false;
         },
         eNear},
        {"a shield without the potion", {eNear, eMiddle}, [](auto& t) { t.Enemy(eMiddle).m_bShield = true; }, eNear},
        {"a shield under the potion",
         {eNear, eMiddle},
         [](auto& t)
         {
             // The potion is given to the follower, since the search asks the searching hero and
             // not the leader.
             t.Enemy(eMiddle).m_bShield = true;
             t.m_Follower.ui32FightFlags |= CKHkR5Hero::c_u32FightPotion;
         },
         eMiddle},
        {"inside the leader's ring", {eNear, eInner}, none, eNear},
        {"beyond the outer ring", {eNear, eMiddle}, [](auto& t) { t.m_Follower.m_Record.t.fTrackerPunchRadius = 2.0f; }, eNear},
        {"holding an enemy: no outer ring, a smaller view cosine",
         {eNear, eLow},
         [](auto& t)
         {
             // With a radius of 2, eLow at about 2.52 lies outside the ring and could not be
             // chosen normally. Step 6 drops that limit, and its cosine with a +z view, about
             // -0.12, is below the 0 of eNear.
             t.m_Follower.m_Record.t.fTrackerPunchRadius = 2.0f;
             t.m_Leader.SetFightAction(6);
         },
         eLow},
        {"holding an enemy: the same view cosine loses",
         {eNear, eMiddle},
         [](auto& t) { t.m_Leader.SetFightAction(6); },
         eNear},
        {"a longer path loses", {eNear, eNode1}, none, eNear},
        {"a longer path alone wins", {eInner, eNode1}, none, eNode1},
        {"no way back", {eInner, eNode2}, none, -1},
        {"an off-line best gives the best before it", {eNear, eSide}, none, eNear},
        {"an off-line best with none before it", {eSide, eNear}, none, -1},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        for (int i = 0; i < eEnemyCount; ++i)
        {
            CTestR5Enemy& e = Enemy(i);
            // Undoes whatever the previous case changed, so cases can be reordered or added
            // freely.
            e.m_bStone = e.m_bShield = false;
            e.m_bPunchable = e.m_bOnGround = e.m_bStunable = true;
            e.m_u8FollowerTargetable = 1;
            e.m_u32Flags = 0;
            m_aLeaves[i].m_ui16LastRenderFrame = c_u16Frame;
        }
        m_Leader.pPreviousFightTarget = nullptr;
        m_Leader.SetFightAction(0);
        m_Follower.ui32FightFlags = 0;
        // Only the outer radius is restored, as no case changes the inner one.
        m_Follower.m_Record.t.fTrackerPunchRadius = 10.0f;
        List(c.m_Listed);
        // Comes after the resets, which would otherwise wipe out the change.
        c.m_Change(*this);
        CKHkR5Enemy const* pFound = m_Follower.FindBestEnemyToPunchForTracker();
        EXPECT_EQ(pFound, c.m_iExpected < 0 ? nullptr : &Enemy(c.m_iExpected));
    }
    // Without an enemy group there is nothing to search.
    g_pYellowPages->GetKGameManager()->m_apLevelObjects[0] = nullptr;
    EXPECT_EQ(m_Follower.FindBestEnemyToPunchForTracker(), nullptr);
    // Puts the group back so that the level is whole again when the fixture is taken down.
    g_pYellowPages->GetKGameManager()->m_apLevelObjects[0] = &m_Level.m_Group;
}

// Follows one follower through a sequence of evaluations. The steps build on each other: the
// target left by one call is the starting point of the next, so their order matters.
TEST_F(CKHkR5HeroTrackerTest, EvaluationKeepsFindsAndDropsTheFollowersTarget)
{
    List({eNear, eMiddle});
    m_Time.m_afTotals[IKTime::eGame] = 10.0f;
    // One second has passed since the leader fought, 10 - 9, which is inside the memory.
    m_Follower.fLeaderFightTime = 9.0f;  // within the memory of 2 s
    // Only a human follower fights on its own.
    EXPECT_FALSE(m_Leader.EvaluateIAStateTrackerFight(&m_Time, 5));
    m_Follower.m_u32ControlFlags |= CKHkR5Hero::c_u32ControlNextLeader;
    EXPECT_FALSE(m_Follower.EvaluateIAStateTrackerFight(&m_Time, 5));
    m_Follower.m_u32ControlFlags = 0;
    // No target: the search gives one.
    EXPECT_TRUE(m_Follower.EvaluateIAStateTrackerFight(&m_Time, 5));
    // Both enemies are fit; eMiddle is farther from the leader and listed second, so it replaces
    // eNear.
    EXPECT_EQ(m_Follower.pFightTarget, &Enemy(eMiddle));
    // An enemy in hand or a power hammer: false, the target stays.
    for (uint8_t u8Action : {5, 6, 7, 13})
    {
        m_Follower.SetFightAction(u8Action);
        EXPECT_FALSE(m_Follower.EvaluateIAStateTrackerFight(&m_Time, 5)) << int(u8Action);
        EXPECT_EQ(m_Follower.pFightTarget, &Enemy(eMiddle)) << int(u8Action);
    }
    // Step 1 is not one of the four that hold the state back, so the kept target counts again.
    m_Follower.SetFightAction(1);
    EXPECT_TRUE(m_Follower.EvaluateIAStateTrackerFight(&m_Time, 5));
    // The leader's memory has run out: only being blocked by the target keeps it.
    m_Follower.fLeaderFightTime = 7.0f;
    // Three seconds have now passed, 10 - 7, so the result rests on contact alone. The flag and
    // the owner are both set, as IsBlockedBy requires.
    m_Follower.m_u32DynamicFlags |= IKHkHero::eDynTouchedKind2;
    m_Follower.m_pLastPushingOwner = &Enemy(eMiddle);
    EXPECT_TRUE(m_Follower.EvaluateIAStateTrackerFight(&m_Time, 5));
    // Contact goes on, but with another enemy, which does not keep this target.
    m_Follower.m_pLastPushingOwner = &Enemy(eNear);
    EXPECT_FALSE(m_Follower.EvaluateIAStateTrackerFight(&m_Time, 5));
    EXPECT_EQ(m_Follower.pFightTarget, nullptr);
    // Out of memory with no target: no search.
    EXPECT_FALSE(m_Follower.EvaluateIAStateTrackerFight(&m_Time, 5));
    EXPECT_EQ(m_Follower.pFightTarget, nullptr);
    // A target that became unfit is dropped; a killed one is replaced.
    m_Follower.m_u32DynamicFlags = 0;
    m_Follower.fLeaderFightTime = 9.0f;
    m_Follower.pFightTarget = &Enemy(eNear);
    Enemy(eNear).m_bShield = true;
    // The target is dropped and no other is looked for in the same call, although eMiddle would be
    // fit.
    EXPECT_FALSE(m_Follower.EvaluateIAStateTrackerFight(&m_Time, 5));
    EXPECT_EQ(m_Follower.pFightTarget, nullptr);
    Enemy(eNear).m_bShield = false;
    m_Follower.pFightTarget = &Enemy(eNear);
    Enemy(eNear).m_u32Flags |= IKHkEnemy::eLifeKilled;
    // Unlike an unfit target, a killed one leads straight to a search within the same call.
    EXPECT_TRUE(m_Follower.EvaluateIAStateTrackerFight(&m_Time, 5));
    EXPECT_EQ(m_Follower.pFightTarget, &Enemy(eMiddle));
    // An empty list: nothing.
    List({});
    // Cleared by hand so that the evaluation reaches the list test instead of checking a held
    // target.
    m_Follower.pFightTarget = nullptr;
    EXPECT_FALSE(m_Follower.EvaluateIAStateTrackerFight(&m_Time, 5));
}

// Covers both branches of the update: in contact the hero turns, stops and asks for a blow; out of
// contact it is given a destination and no attack is asked for.
TEST_F(CKHkR5HeroTrackerTest, ABlockedFollowerFacesItsTargetAndPunchesElseWalksToIt)
{
    m_Follower.pFightTarget = &Enemy(eNear);  // at (2, 1, 2), the follower at (1, 1, 1)
    // Starts above zero, so the later check for 0 proves that the state stopped the hero.
    m_Follower.m_fWantedSpeed = 3.0f;
    m_Follower.m_u32DynamicFlags |= IKHkHero::eDynTouchedKind2;
    m_Follower.m_pLastPushingOwner = &Enemy(eNear);
    EXPECT_EQ(m_Follower.IAStateTrackerFight(&m_Time, eStateUpdate, 5), 5);
    // The gap along the ground is (1, 1), so each part of the unit vector is 1 / sqrt(2), about
    // 0.7071.
    EXPECT_NEAR(m_Follower.m_vWantedDirection.x, 0.70710678f, 1e-6f);
    EXPECT_NEAR(m_Follower.m_vWantedDirection.z, 0.70710678f, 1e-6f);
    EXPECT_EQ(m_Follower.m_vWantedDirection.y, 0.0f);
    EXPECT_EQ(m_Follower.m_fWantedSpeed, 0.0f);
    EXPECT_NE(m_Follower.ui32ActionFlags & CKHkR5Hero::c_u32ActionAttack, 0u);
    // Not blocked: it walks there and asks for no blow.
    m_Follower.ui32ActionFlags = 0;
    // Without the contact flag the remembered owner no longer counts as blocking, though it is
    // still eNear.
    m_Follower.m_u32DynamicFlags = 0;
    m_Follower.m_vWantedDirection = CVector3(-1.0f, 0.0f, 0.0f);
    m_Follower.IAStateTrackerFight(&m_Time, eStateUpdate, 5);
    EXPECT_EQ(m_Follower.ui32ActionFlags & CKHkR5Hero::c_u32ActionAttack, 0u);
    // The walk is checked by the destination handed to path finding, which is the enemy's own
    // position.
    CVector3 const& vAsked = m_Follower.m_PathFindingCpnt.m_RequestedTarget.m_vPosition;
    EXPECT_EQ(vAsked.x, 2.0f);
    EXPECT_EQ(vAsked.z, 2.0f);
}
