// Snibbet's bite on a small path-finding graph (node 0 and node 1 joined
// both ways, node 2 entered from node 1 with no way back): the target
// search, the run, the jump and the hang on the enemy's hot spot 2, the
// give-ups, the animation row, and where the dog comes back to at the end.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroGraph.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroTuning.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KRenderFrame.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"

using namespace kr5hero;

// Named: the unity build joins the tests' own names.
namespace kr5bitetest
{
std::vector<std::string> const c_FreeRows = {"1111", "1111", "1111", "1111"};
// A node counts as drawn when its last render frame equals this number; the tests hide one by
// giving it a smaller value.
constexpr uint16_t c_u16Frame = 9;
// Has to be larger than the highest animation index the bite plays, 57 for the jump.
constexpr unsigned c_uAnims = 66;

// An enemy that may be asleep, whose node is a branch its hot spots hang on.
class CBiteEnemy : public CTestR5Enemy
{
public:
    bool m_bAsleep = false;
    // Lets a case put an enemy to sleep without running the enemy's own state machine.
    bool ExtIsInSleepState() const override { return m_bAsleep; }
};

// Enemy slots (y 1, on the graph); the view looks along +z from Corlan at (0.5, 1, 2).
enum EEnemy : int
{
    eAhead,   // (1, 1, 3.5): along the view, node 0
    eSide,    // (2.5, 1, 2.5): off to the side, node 0
    eBehind,  // (0.6, 1, 0.5): behind Corlan, node 0
    eNode1,   // (5, 1, 3.8): a little more along the view than eSide, node 1: a longer path
    eFar,     // (3.6, 1, 8): beyond the bite radius
    // Sizes the arrays below, and doubles as the largest number of enemies List can hold.
    eEnemyCount
};
// In the order of EEnemy, which indexes it. Seen from Corlan, the cosines to the view are about
// 0.95 ahead, 0.24 to the side, -1.0 behind and 0.37 for eNode1. eFar is 45.6 away squared, over
// the radius squared of 36, while eNode1 is at 23.5 and inside it.
CVector3 const c_avEnemies[eEnemyCount] = {
    {1.0f, 1.0f, 3.5f}, {2.5f, 1.0f, 2.5f}, {0.6f, 1.0f, 0.5f}, {5.0f, 1.0f, 3.8f}, {3.6f, 1.0f, 8.0f}};

// Builds three heroes, five enemies with necks and a path graph, and hooks them into the global
// yellow pages, since the bite code finds its services, enemies and world root there. Hero 0 is
// the leader and hero 2 the dog. The tests call the state methods directly instead of running
// whole frames, so each one sets positions, flags and times by hand between calls.
class CKHkR5HeroBiteTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_pGraph = std::make_unique<CR5SearchGraph>(c_FreeRows);
        ASSERT_TRUE(m_pGraph->m_bReady);
        // HangsInTheWorld accepts this plain branch only because it is the registered common root;
        // its class alone would not do.
        g_pYellowPages->SetCommunSectorRootNode(&m_Root);

        for (unsigned i = 0; i < c_uAnims; ++i)
        {
            // Each index gets a valid animation of one second, so a change of animation finds
            // something to play.
            m_aAnims[i].duration = 1.0f;
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = c_uAnims;
        m_Group.m_ppHeros = new IKHkHero*[3]{&m_aHeroes[0], &m_aHeroes[1], &m_aHeroes[2]};
        m_Group.m_u8HeroCount = 3;
        // The longest run in step 14, in the same units as the clock's game total.
        m_Group.m_fBiteMaxTime = 2.0f;
        for (uint8_t i = 0; i < 3; ++i)
        {
            CKHkR5Hero& hero = m_aHeroes[i];
            hero.m_u8HeroIndex = i;
            hero.m_pHeroGroup = &m_Group;
            SetR5GroundTuning(hero);
            hero.FirstTimeInitializeDatas();
            hero.InitializeDatas(true);
            hero.m_PFCharacter = CPFCharacter{0x0F, 0.1f};
            hero.m_pAnimDictionary = &m_Dictionary;
            // Slot 1 holds the node that GetSceneLeaf returns, the one the bite detaches and hangs
            // on the enemy.
            hero.m_apRefs[1] = &m_aNodes[i];
            m_Root.AttachChild(&m_aNodes[i]);
        }
        Corlan().m_vPosition = CVector3(0.5f, 1.0f, 2.0f);
        Snibbet().m_vPosition = CVector3(1.0f, 1.0f, 1.0f);
        // The path search starts from this point and not from m_vPosition, so both have to be set.
        Snibbet().m_PFPoint = CPFPoint{Snibbet().m_vPosition, 0};
        SR5HeroRecord& r = Snibbet().m_Record;
        r.bBiteAllowed = 1;
        // The radius is compared squared, as 36, with the distance from Corlan.
        r.t.fBiteRadius = 6.0f;
        r.t.fBiteDistance = 1.0f;
        g_ui16ThisRenderFrame = c_u16Frame;
        for (int i = 0; i < eEnemyCount; ++i)
        {
            CBiteEnemy& e = m_aEnemies[i];
            e.m_vPosition = c_avEnemies[i];
            // The graph node follows from x: only eNode1, at 5, lies on node 1. eFar, at 3.6, is
            // still on node 0, so its distance alone rules it out.
            e.m_PathFinding.m_CurrentPosition = CPFPoint{e.m_vPosition, int16_t(e.m_vPosition.x < 4.0f ? 0 : 1)};
            e.m_bStunable = true;
            e.m_u32Flags = 0;  // alive
            m_aEnemyNodes[i].m_ui16LastRenderFrame = c_u16Frame;
            // The neck's world position comes from this matrix and not from the enemy's position,
            // so the two are kept equal.
            m_aEnemyNodes[i].WorldMatrix().pos = {e.m_vPosition.x, e.m_vPosition.y, e.m_vPosition.z};
            e.m_apRefs[1] = &m_aEnemyNodes[i];
            // Hot spot 2, the neck, half a unit above the enemy's position.
            m_aSpots[i].m_pNode = &m_aEnemyNodes[i];
            m_aSpots[i].m_v3Offset = CVector3(0.0f, 0.5f, 0.0f);
            // Entries 0 and 1 stay null. The count of 3 just brings index 2 into range, and a
            // count of 2 is enough to take the neck away.
            m_aapSpots[i][2] = &m_aSpots[i];
            e.m_ppHotSpots = m_aapSpots[i];
            e.m_u8HotSpotCount = 3;
        }
        // The dog's enemy list is reached through this slot; with the slot empty the search finds
        // no list at all.
        m_Manager.m_apLevelObjects[0] = &m_Enemies;
        // Kept so that TearDown can put back the manager that was there before the fixture.
        m_pSaved = g_pYellowPages->GetKGameManager();
        g_pYellowPages->SetKGameManager(&m_Manager);
        m_Enemies.SetList(m_apList);
    }
    void TearDown() override
    {
        // The globals outlive the fixture, so each link from them to one of its members is taken
        // back here.
        g_pYellowPages->SetKGameManager(m_pSaved);
        m_Manager.m_apLevelObjects[0] = nullptr;
        m_Manager.m_pTipsBonusEnemy = nullptr;
        for (CBiteEnemy& e : m_aEnemies)
        {
            // Node and hot spots are members of the fixture, so the enemy lets go of them before
            // any of them is destroyed.
            e.m_apRefs[1] = nullptr;
            e.m_ppHotSpots = nullptr;
            e.m_u8HotSpotCount = 0;
        }
        for (uint8_t i = 0; i < 3; ++i)
        {
            CSGLeaf& node = m_aNodes[i];
            // A test may leave the node under the root, under an enemy's branch or under nothing,
            // so it is detached from whatever parent it has.
            if (node.m_pParent)
            {
                node.m_pParent->DetachChild(&node);
            }
            // Links to the fixture's nodes and dictionary are cut before Destroy runs on the hero.
            m_aHeroes[i].m_apRefs[1] = nullptr;
            m_aHeroes[i].m_pAnimDictionary = nullptr;
            m_aHeroes[i].Destroy();
        }
        m_Group.Destroy();
        m_Dictionary.m_ppAnimations = nullptr;
        m_Dictionary.m_u32Count = 0;
        g_pYellowPages->SetCommunSectorRootNode(nullptr);
        m_pGraph.reset();
    }
    // The listed enemies, in order.
    void List(std::vector<int> const& a_Enemies)
    {
        size_t i = 0;
        for (; i < a_Enemies.size(); ++i)
        {
            m_apList[i] = &m_aEnemies[a_Enemies[i]];
        }
        // The search stops at a null entry, so a list shorter than the one before must be closed
        // again at its own end.
        m_apList[i] = nullptr;
    }
    CBiteEnemy& Enemy(int a_i) { return m_aEnemies[a_i]; }
    CKHkR5Hero& Corlan() { return m_aHeroes[0]; }
    CKHkR5Hero& Snibbet() { return m_aHeroes[2]; }
    uint8_t Row(uint8_t a_u8Priority) const
    {
        // Rows are sorted by priority, so an index is looked up and not written down. The bite has
        // priority 5; 255 means no such row.
        for (uint8_t i = 0; i < CKHkR5Hero::c_u8FightStateCount; ++i)
        {
            if (m_aHeroes[2].m_pSortedFightStates[i].m_u8Priority == a_u8Priority)
            {
                return i;
            }
        }
        return 255;
    }
    // The bite started on a_iEnemy: the leader's dog-attack key, the row taken.
    void StartBite(int a_iEnemy)
    {
        List({a_iEnemy});
        Corlan().ui32ActionFlags |= CKHkR5Hero::c_u32ActionDogAttack;
        // Evaluated before the change because this call picks the target. The bite must not be
        // running already, or the call would ask whether to go on instead of searching.
        ASSERT_TRUE(Snibbet().EvaluateFightStateBite(&m_Time, Row(5)));
        Snibbet().m_FightEngine.Change(&Snibbet(), &m_Time, Row(5));
        // The key matters only for the start; from here on the evaluation no longer reads it.
        Corlan().ui32ActionFlags = 0;
    }
    void At(float a_fNow)
    {
        // KHeroTotalTime reads this total, so it sets both the start of a bite and the moment it
        // is judged.
        m_Time.m_afTotals[IKTime::eGame] = a_fNow;
    }

    kgl::CGraphicWorld m_Graphic;
    std::unique_ptr<CR5SearchGraph> m_pGraph;
    CR5HeroHost m_Host;
    CSGBranch m_Root;
    CAnimation m_aAnims[c_uAnims];
    CAnimation* m_apAnims[c_uAnims] = {};
    CAnimationDictionary m_Dictionary;
    CKGrpR5Hero m_Group;
    CKHkR5Hero m_aHeroes[3];
    CAnimatedNode m_aNodes[3];
    CKR5GameManager m_Manager;
    CTestR5EnemyGroup m_Enemies;
    CBiteEnemy m_aEnemies[eEnemyCount];
    CSGBranch m_aEnemyNodes[eEnemyCount];
    CSGHotSpot m_aSpots[eEnemyCount];
    CSGHotSpot* m_aapSpots[eEnemyCount][3] = {};
    // One entry more than there are enemies, for the closing null.
    IKHkEnemy* m_apList[eEnemyCount + 1] = {};
    IKGameManager* m_pSaved = nullptr;
    // The frame time of 0.125 gives the straight flight a step of 2 x 0.125 x 4 = 1 unit.
    kgl::CFxClock m_Time{IKTime::eRunning, 0.125f, 0.125f, 0.125f};
};

TEST_F(CKHkR5HeroBiteTest, SearchPrefersTheTipsEnemyThenStunableUnstunnedThenTheViewAndTheShorterPath)
{
    // Each case lists enemies in search order, changes the freshly reset fixture and names the
    // enemy expected. Order matters, because the search only compares a candidate with the best so
    // far.
    struct SCase
    {
        char const* m_szWhat;
        std::vector<int> m_Listed;
        std::function<void(CKHkR5HeroBiteTest&)> m_Change;
        int m_iExpected;  // -1 none
    };
    auto const Nothing = [](CKHkR5HeroBiteTest&) {};
    auto const NoneStunable = [](CKHkR5HeroBiteTest& t) {
        // With no stunable enemy nothing is preferred, so the cosine alone ranks enemies whose
        // paths have equal length.
        for (CBiteEnemy& e : t.m_aEnemies)
        {
            e.m_bStunable = false;
        }
    };
    SCase const aCases[] = {
        // Between enemies that cannot be stunned the view decides.
        {"the one most along the view", {eSide, eAhead, eBehind}, NoneStunable, eAhead},
        {"in either order", {eAhead, eBehind, eSide}, NoneStunable, eAhead},
        // A stunable, shieldless best gives way to any stunable one after it.
        {"the last stunable one", {eSide, eAhead, eBehind}, Nothing, eBehind},
        {"not drawn", {eAhead}, [](CKHkR5HeroBiteTest& t) { t.m_aEnemyNodes[eAhead].m_ui16LastRenderFrame = 3; }, -1},
        {"off the ground", {eAhead}, [](CKHkR5HeroBiteTest& t) { t.Enemy(eAhead).m_bOnGround = false; }, -1},
        {"asleep", {eAhead}, [](CKHkR5HeroBiteTest& t) { t.Enemy(eAhead).m_bAsleep = true; }, -1},
        {"beyond the radius", {eFar}, Nothing, -1},
        {"a longer path loses", {eSide, eNode1}, Nothing, eSide},
        {"a longer path alone wins", {eNode1}, Nothing, eNode1},
        {"behind, alone, still taken", {eBehind}, Nothing, eBehind},
        {"no path from the dog", {eAhead},
         [](CKHkR5HeroBiteTest& t) { t.Snibbet().m_PFPoint = CPFPoint{CVector3(9.0f, 1.0f, 1.0f), 2}; }, -1},
        {"a stunable best skips one that is not", {eSide, eAhead},
         [](CKHkR5HeroBiteTest& t) { t.Enemy(eAhead).m_bStunable = false; }, eSide},
        {"a stunned candidate loses to an unstunned best", {eSide, eAhead},
         [](CKHkR5HeroBiteTest& t) { t.Enemy(eAhead).m_bStone = true; }, eSide},
        // The best stunable, shieldless: a stunable candidate wins whatever its angle.
        {"preferred regardless of angle", {eAhead, eBehind}, Nothing, eBehind},
        {"a stunned best loses to an unstunned one", {eAhead, eBehind},
         [](CKHkR5HeroBiteTest& t) {
             // The shield switches off the first ground for preference, which leaves only the
             // second: a stunned best against an unstunned candidate.
             t.Enemy(eAhead).m_bShield = true;
             t.Enemy(eAhead).m_bStone = true;
         },
         eBehind},
        {"a shielded unstunned best keeps the angle rule", {eAhead, eBehind},
         [](CKHkR5HeroBiteTest& t) { t.Enemy(eAhead).m_bShield = true; }, eAhead},
        {"the tips enemy at once", {eAhead, eSide},
         [](CKHkR5HeroBiteTest& t) { t.Enemy(eSide).m_u32Flags |= CKHkR5Enemy::eFlagTips; }, eSide},
        {"even beyond the radius", {eAhead, eFar},
         [](CKHkR5HeroBiteTest& t) { t.Enemy(eFar).m_u32Flags |= CKHkR5Enemy::eFlagTips; }, eFar},
        {"a stunned tips enemy only for the dog's tip", {eFar, eSide},
         [](CKHkR5HeroBiteTest& t) {
             // Stunned and without the dog's tip, eFar falls back to the ordinary rules and fails
             // the radius.
             t.Enemy(eFar).m_u32Flags |= CKHkR5Enemy::eFlagTips;
             t.Enemy(eFar).m_bStone = true;
         },
         eSide},
        {"the dog's tip", {eFar, eSide},
         [](CKHkR5HeroBiteTest& t) {
             // Enemy and row together make this the dog's tip, and eFar is then returned before
             // its distance is looked at. The next case differs only in the row.
             t.Enemy(eFar).m_u32Flags |= CKHkR5Enemy::eFlagTips;
             t.Enemy(eFar).m_bStone = true;
             t.m_Manager.m_pTipsBonusEnemy = &t.Enemy(eFar);
             t.m_Manager.m_u8TipsBonusRow = 7;
         },
         eFar},
        {"another tip", {eFar, eSide},
         [](CKHkR5HeroBiteTest& t) {
             t.Enemy(eFar).m_u32Flags |= CKHkR5Enemy::eFlagTips;
             t.Enemy(eFar).m_bStone = true;
             t.m_Manager.m_pTipsBonusEnemy = &t.Enemy(eFar);
             t.m_Manager.m_u8TipsBonusRow = 6;
         },
         eSide},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        // Undoes what the case before changed, so each case can state only its own difference.
        for (int i = 0; i < eEnemyCount; ++i)
        {
            CBiteEnemy& e = Enemy(i);
            e.m_bStone = e.m_bShield = e.m_bAsleep = false;
            e.m_bOnGround = e.m_bStunable = true;
            e.m_u32Flags = 0;
            m_aEnemyNodes[i].m_ui16LastRenderFrame = c_u16Frame;
        }
        m_Manager.m_pTipsBonusEnemy = nullptr;
        m_Manager.m_u8TipsBonusRow = 0;
        // The case without a path moves the dog's point to node 2, which has no way back to the
        // others.
        Snibbet().m_PFPoint = CPFPoint{Snibbet().m_vPosition, 0};
        List(c.m_Listed);
        // Applied after the reset and the listing, or the reset would wipe it out.
        c.m_Change(*this);
        CKHkR5Enemy const* pFound = Snibbet().FindBestEnemyToBite();
        EXPECT_EQ(pFound, c.m_iExpected < 0 ? nullptr : &Enemy(c.m_iExpected));
    }
    // Without an enemy group there is nothing to bite.
    m_Manager.m_apLevelObjects[0] = nullptr;
    EXPECT_EQ(Snibbet().FindBestEnemyToBite(), nullptr);
    m_Manager.m_apLevelObjects[0] = &m_Enemies;
}
TEST_F(CKHkR5HeroBiteTest, TheBiteRunsJumpsAndHangsOnTheNeckThenComesBackToTheWorld)
{
    CKHkR5Hero& dog = Snibbet();
    uint8_t const u8Row = Row(5);
    List({eAhead});
    // Not asked, not allowed, or nothing to bite: no bite; the last says so.
    EXPECT_FALSE(dog.EvaluateFightStateBite(&m_Time, u8Row));
    Corlan().ui32ActionFlags |= CKHkR5Hero::c_u32ActionDogAttack;
    // The key is now set, so the refusal can only come from the record.
    dog.m_Record.bBiteAllowed = 0;
    EXPECT_FALSE(dog.EvaluateFightStateBite(&m_Time, u8Row));
    dog.m_Record.bBiteAllowed = 1;
    List({});
    EXPECT_FALSE(dog.EvaluateFightStateBite(&m_Time, u8Row));
    // The flag for a target found must stay clear: only a search that succeeds may raise it.
    EXPECT_EQ(dog.ui32ActionFlags & (CKHkR5Hero::c_u32ActionBiteNone | CKHkR5Hero::c_u32ActionBiteFound),
              CKHkR5Hero::c_u32ActionBiteNone);
    // Cleared so that the flag checked after StartBite comes from that start.
    dog.ui32ActionFlags = 0;
    At(10.0f);
    StartBite(eAhead);
    EXPECT_EQ(dog.pFightTarget, &Enemy(eAhead));
    EXPECT_NE(dog.ui32ActionFlags & CKHkR5Hero::c_u32ActionBiteFound, 0u);
    EXPECT_EQ(dog.GetFightAction(), 14);
    EXPECT_EQ(dog.fBiteTime, 10.0f);
    EXPECT_EQ(dog.m_Abilities.m_au8Unread[0], 1);

    // The run: to one unit in front of the enemy, which faces +z.
    dog.FightStateBite(&m_Time, eStateUpdate, u8Row);
    // From (1, 1, 1) the goal is 1.5 away, 2.25 squared, far over the limit of 0.1, so the step
    // stays at the run.
    EXPECT_EQ(dog.GetFightAction(), 14);
    CVector3 const vGoal(1.0f, 1.0f, 2.5f);
    CVector3 const vTo = CKHkR5Hero::FlatUnit(KVec::Sub(vGoal, dog.m_vPosition));
    // Both are unit vectors, so a product of 1 means the same direction.
    EXPECT_NEAR(KVec::Dot(dog.m_vWantedDirection, vTo), 1.0f, 1e-4f) << "runs to the goal";
    EXPECT_TRUE(dog.EvaluateFightStateBite(&m_Time, u8Row));
    // There: the jump at the neck, half a unit above the enemy.
    dog.m_vPosition = CVector3(1.2f, 1.0f, 2.6f);
    // The dog is 0.2 and 0.1 off the goal, 0.05 squared, which is close enough to jump without
    // standing exactly on it.
    dog.FightStateBite(&m_Time, eStateUpdate, u8Row);
    EXPECT_EQ(dog.GetFightAction(), 15);
    EXPECT_EQ(dog.m_vTrackingTarget, CVector3(1.0f, 1.5f, 3.5f));
    // The straight flight: twice the top speed (4) a frame time, at most the way left.
    uint8_t u8Fly = 255;
    // The row of the straight flight is found by its priority, 40, as Row does for the fight
    // states.
    for (uint8_t i = 0; i < CKHkR5Hero::c_u8DynamicStateCount; ++i)
    {
        u8Fly = dog.m_pSortedDynamicStates[i].m_u8Priority == 40 ? i : u8Fly;
    }
    EXPECT_TRUE(dog.EvaluateDynamicStateStraightFly(&m_Time, u8Fly));
    // Entering the row raises the in-air flag, without which the next evaluation in step 15 would
    // end the bite.
    dog.m_DynamicEngine.Change(&dog, &m_Time, u8Fly);
    EXPECT_NE(dog.m_u32DynamicFlags & IKHkHero::eDynInAir, 0u);
    EXPECT_NE(dog.m_u32StateFlags & IKHkHero::eStateNoGroundContact, 0u);
    // The flight adds to the move already there, so it is cleared to measure one step alone.
    dog.m_vMove = CVector3();
    dog.DynamicStateStraightFly(&m_Time, eStateUpdate, u8Fly);
    // The way is (-0.2, 0.5, 0.9), about 1.05 long, so the full step of 1 just fits and is not
    // cut.
    CVector3 const vWay = KVec::Sub(CVector3(1.0f, 1.5f, 3.5f), dog.m_vPosition);
    EXPECT_NEAR(KVec::Length(dog.m_vMove), 1.0f, 1e-4f) << "2 x 0.125 x 4";
    EXPECT_NEAR(KVec::Dot(dog.m_vDirection, KVec::Normalized(vWay)), 1.0f, 1e-4f) << "faces the way, upwards too";
    // Only (0, 0.1, 0.1) is left, about 0.14, so here the way left limits the step and not the
    // speed.
    dog.m_vPosition = CVector3(1.0f, 1.4f, 3.4f);
    dog.m_vMove = CVector3();
    dog.DynamicStateStraightFly(&m_Time, eStateUpdate, u8Fly);
    EXPECT_NEAR(KVec::Length(dog.m_vMove), std::sqrt(0.02f), 1e-4f) << "no farther than the neck";
    // On the neck: it hangs there, the enemy bitten and the tip told.
    m_Manager.m_pTipsBonusEnemy = &Enemy(eAhead);
    EXPECT_TRUE(dog.EvaluateFightStateBite(&m_Time, u8Row));
    // The gap to the neck is 0.1 up and 0.05 along z, 0.0125 squared, under the contact limit of
    // 0.05.
    dog.m_vPosition = CVector3(1.0f, 1.4f, 3.45f);
    dog.FightStateBite(&m_Time, eStateUpdate, u8Row);
    EXPECT_EQ(dog.GetFightAction(), 16);
    EXPECT_EQ(dog.m_fHorizontalSpeed, 0.0f);
    EXPECT_NE(dog.m_u32ControlFlags & CKHkR5Hero::c_u32ControlHanging, 0u);
    EXPECT_NE(dog.m_u32StateFlags & IKHkHero::eStateDynamicsSuspended, 0u);
    // The hot spot hangs the dog's node on the branch the spot belongs to, so it moves with the
    // enemy.
    EXPECT_EQ(m_aNodes[2].m_pParent, &m_aEnemyNodes[eAhead]);
    EXPECT_EQ(Enemy(eAhead).PendingHit(), 4) << "bitten";
    EXPECT_NE(m_Manager.m_u32RequestFlags & (R5GMFlag::c_u32TipsActionFirst << 4), 0u);
    EXPECT_TRUE(dog.EvaluateFightStateBite(&m_Time, u8Row)) << "hanging on";
    // The leave: back under the world, the dynamics its own again; drawn, on
    // walkable ground and walking, it stays where it is.
    dog.m_DynamicEngine.Change(&dog, &m_Time, CKHkR5Hero::c_u8DynamicStateCount - 1);  // the ground row
    // The dog must count as drawn, or the leave would send it to its stored position.
    m_aNodes[2].m_ui16LastRenderFrame = c_u16Frame;
    m_aNodes[2].WorldMatrix().pos = {1.0f, 1.0f, 3.0f};  // where the hanging left it
    // Deliberately wrong and off the graph: the dog can only end at (1, 1, 3) if its position is
    // taken from the node before it is tested.
    dog.m_vPosition = CVector3(7.0f, 7.0f, 7.0f);
    dog.m_vSafePosition = CVector3(2.0f, 1.0f, 1.0f);
    // Changing to 255 runs the leave phase and starts no other row.
    dog.m_FightEngine.Change(&dog, &m_Time, 255);
    EXPECT_EQ(m_aNodes[2].m_pParent, &m_Root);
    EXPECT_EQ(dog.m_u32ControlFlags & CKHkR5Hero::c_u32ControlHanging, 0u);
    EXPECT_EQ(dog.m_u32StateFlags & IKHkHero::eStateDynamicsSuspended, 0u);
    EXPECT_EQ(dog.pFightTarget, nullptr);
    EXPECT_EQ(dog.m_Abilities.m_au8Unread[0], 0);
    EXPECT_EQ(dog.m_vPosition, CVector3(1.0f, 1.0f, 3.0f)) << "its node's place, the dynamics restored";

    // A dog whose node hangs under its sector's root was never on the enemy: it stays there.
    CSGSectorRoot sector;
    // A sector root is recognised by its class, without being registered as the common root.
    m_Root.DetachChild(&m_aNodes[2]);
    sector.AttachChild(&m_aNodes[2]);
    StartBite(eAhead);
    // Raised by hand, so that a leave which touched the dynamics without having hung the dog would
    // show.
    dog.m_u32StateFlags |= IKHkHero::eStateDynamicsSuspended;  // as something else left it
    dog.m_FightEngine.Change(&dog, &m_Time, 255);
    EXPECT_EQ(m_aNodes[2].m_pParent, &sector);
    EXPECT_NE(dog.m_u32StateFlags & IKHkHero::eStateDynamicsSuspended, 0u) << "not the bite's to restore";
    // The sector is a local and dies before TearDown, which would otherwise follow the node's
    // parent to it.
    sector.DetachChild(&m_aNodes[2]);
}

TEST_F(CKHkR5HeroBiteTest, TheLeaveSendsTheDogBackUnlessSeenOnWalkableGroundOnItsOwnFeet)
{
    // Each case leaves a bite that is still in its run, so the node never hung on the enemy and
    // the position tested is the one set here.
    struct SCase
    {
        char const* m_szWhat;
        bool m_bDrawn;
        CVector3 m_vAt;
        uint8_t m_u8DynamicPriority;  // the dynamic row running
        bool m_bBack;
    };
    SCase const aCases[] = {
        {"seen, walkable, walking", true, {1.0f, 1.0f, 3.0f}, 0, false},
        {"not drawn", false, {1.0f, 1.0f, 3.0f}, 0, true},
        {"off the graph", true, {1.0f, 1.0f, 30.0f}, 0, true},
        {"sliding down a slope", true, {1.0f, 1.0f, 3.0f}, 15, false},
        {"pushed by an impulse", true, {1.0f, 1.0f, 3.0f}, 10, true},
        {"in a curve jump", true, {1.0f, 1.0f, 3.0f}, 25, true},
        {"in the straight flight", true, {1.0f, 1.0f, 3.0f}, 40, true},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        CKHkR5Hero& dog = Snibbet();
        // The bite must not be the current row when StartBite evaluates it, whatever the case
        // before left running.
        dog.m_FightEngine.Change(&dog, &m_Time, 255);
        dog.m_DynamicEngine.Change(&dog, &m_Time, 255);
        StartBite(eAhead);
        // The dynamic row is set after the start and before the leave, since the leave reads the
        // move mode at that moment.
        for (uint8_t i = 0; i < CKHkR5Hero::c_u8DynamicStateCount; ++i)
        {
            if (dog.m_pSortedDynamicStates[i].m_u8Priority == c.m_u8DynamicPriority)
            {
                dog.m_DynamicEngine.Change(&dog, &m_Time, i);
            }
        }
        m_aNodes[2].m_ui16LastRenderFrame = c.m_bDrawn ? c_u16Frame : 2;
        dog.m_vPosition = c.m_vAt;
        dog.m_vDirection = CVector3(1.0f, 0.0f, 0.0f);
        // Differs from both places used in the cases, so the final position shows whether the dog
        // was sent back.
        dog.m_vSafePosition = CVector3(2.0f, 1.0f, 1.0f);
        dog.m_FightEngine.Change(&dog, &m_Time, 255);
        // A slope slide leaves the dog where it is, because its move mode is below the limit of 2;
        // impulse, curve jump and straight flight are not.
        EXPECT_EQ(dog.m_vPosition, c.m_bBack ? CVector3(2.0f, 1.0f, 1.0f) : c.m_vAt);
        // The teleport is handed the dog's current direction, so being sent back does not turn it.
        EXPECT_EQ(dog.m_vDirection, CVector3(1.0f, 0.0f, 0.0f)) << "facing as before";
    }
}

TEST_F(CKHkR5HeroBiteTest, TheBiteGivesUpOnTimeOnATakenEnemyAndOnWhatItCannotHold)
{
    CKHkR5Hero& dog = Snibbet();
    uint8_t const u8Row = Row(5);
    auto const Restart = [&](int a_iEnemy) {
        // The evaluations below only answer; they do not leave the state. The old bite is
        // therefore left here, which may also move the dog, so later steps set its position anew.
        dog.m_FightEngine.Change(&dog, &m_Time, 255);
        dog.ui32ActionFlags = 0;
        StartBite(a_iEnemy);
    };
    // The run lasts the group's bite time, not longer.
    At(10.0f);
    Restart(eAhead);
    // Exactly 2 after the start, the whole of the allowed time, which still counts as within it.
    At(12.0f);
    EXPECT_TRUE(dog.EvaluateFightStateBite(&m_Time, u8Row));
    At(12.01f);
    EXPECT_FALSE(dog.EvaluateFightStateBite(&m_Time, u8Row));
    // Taken or thrown by a hero: dropped.
    for (uint8_t u8State : {uint8_t(CKHkR5Enemy::eStateTakenByHero), uint8_t(CKHkR5Enemy::eStateThrown)})
    {
        At(10.0f);
        Restart(eAhead);
        // Changed after the start, so the target is already chosen when the enemy is taken.
        Enemy(eAhead).m_u8State = u8State;
        EXPECT_FALSE(dog.EvaluateFightStateBite(&m_Time, u8Row));
        EXPECT_EQ(dog.pFightTarget, nullptr);
        // Any state other than the two tested will do, so that the next start is not dropped at
        // once.
        Enemy(eAhead).m_u8State = 255;
    }
    // Killed or off the ground: over.
    Restart(eAhead);
    Enemy(eAhead).m_bOnGround = false;
    EXPECT_FALSE(dog.EvaluateFightStateBite(&m_Time, u8Row));
    Enemy(eAhead).m_bOnGround = true;
    // Out of sight at the goal: bitten from below, dropped.
    Restart(eAhead);
    dog.m_vPosition = CVector3(1.0f, 1.0f, 2.5f);
    // Hidden only after the start, because the search would not have picked an enemy that is not
    // drawn.
    m_aEnemyNodes[eAhead].m_ui16LastRenderFrame = 1;
    dog.FightStateBite(&m_Time, eStateUpdate, u8Row);
    // The step does not move on; the cleared target is what ends the bite at the next evaluation.
    EXPECT_EQ(dog.GetFightAction(), 14);
    EXPECT_EQ(dog.pFightTarget, nullptr);
    EXPECT_EQ(Enemy(eAhead).PendingHit(), 4);
    // Drawn again, or the search of the next start would find nothing.
    m_aEnemyNodes[eAhead].m_ui16LastRenderFrame = c_u16Frame;
    // The jump: landed before the neck, dropped.
    Enemy(eAhead).SetPendingHit(0);
    Restart(eAhead);
    dog.m_vPosition = CVector3(1.0f, 1.0f, 2.5f);
    dog.FightStateBite(&m_Time, eStateUpdate, u8Row);
    ASSERT_EQ(dog.GetFightAction(), 15);
    // Stands for a landing: the evaluation reads only this flag, so no flight has to be run.
    dog.m_u32DynamicFlags &= ~IKHkHero::eDynInAir;
    EXPECT_FALSE(dog.EvaluateFightStateBite(&m_Time, u8Row));
    EXPECT_EQ(dog.pFightTarget, nullptr);
    // At the neck of a shielded enemy: the bite ends without hanging.
    struct SCase
    {
        // m_u8Action is the step expected after the update, and m_bKept tells whether the target
        // is still set. A failure at the neck keeps the target and relies on step 17 to end the
        // bite; a lost neck clears it.
        char const* m_szWhat;
        bool m_bShield, m_bStunable, m_bSpot;
        uint8_t m_u8Action;
        bool m_bBitten, m_bKept;
    };
    SCase const aCases[] = {
        {"shield, at the neck", true, true, true, 17, false, true},
        {"not stunable, at the neck", false, false, true, 17, false, true},
        {"no neck: bitten", false, true, false, 15, true, false},
        {"no neck, shielded: ended", true, true, false, 17, false, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        Enemy(eAhead).SetPendingHit(0);
        Restart(eAhead);
        dog.m_vPosition = CVector3(1.0f, 1.0f, 2.5f);
        dog.FightStateBite(&m_Time, eStateUpdate, u8Row);
        ASSERT_EQ(dog.GetFightAction(), 15);
        // Shield, stun and neck change only after the jump has begun, so all cases start from the
        // same valid bite.
        Enemy(eAhead).m_bShield = c.m_bShield;
        Enemy(eAhead).m_bStunable = c.m_bStunable;
        Enemy(eAhead).m_u8HotSpotCount = c.m_bSpot ? 3 : 2;
        // Just 0.05 below the neck at (1, 1.5, 3.5), so in the cases with a neck the outcome
        // depends only on whether the enemy can be held.
        dog.m_vPosition = CVector3(1.0f, 1.45f, 3.5f);
        dog.FightStateBite(&m_Time, eStateUpdate, u8Row);
        EXPECT_EQ(dog.GetFightAction(), c.m_u8Action);
        EXPECT_EQ((dog.ui32ActionFlags & CKHkR5Hero::c_u32ActionBiteEnded) != 0, c.m_u8Action == 17);
        EXPECT_EQ(Enemy(eAhead).PendingHit() == 4, c.m_bBitten);
        EXPECT_EQ(dog.pFightTarget != nullptr, c.m_bKept);
        EXPECT_EQ(m_aNodes[2].m_pParent, &m_Root) << "never hung";
        if (c.m_u8Action == 17)
        {
            // With the dog still in the air, a landing cannot be the reason for the refusal.
            dog.m_u32DynamicFlags |= IKHkHero::eDynInAir;
            EXPECT_FALSE(dog.EvaluateFightStateBite(&m_Time, u8Row));
        }
        // Put back for the next case, whose start searches for this enemy again.
        Enemy(eAhead).m_bShield = false;
        Enemy(eAhead).m_bStunable = true;
        Enemy(eAhead).m_u8HotSpotCount = 3;
    }
}

TEST_F(CKHkR5HeroBiteTest, TheAnimationJumpsThenHangsAndStopsAtItsEnd)
{
    CKHkR5Hero& dog = Snibbet();
    // The step is set directly, since the animation row depends on it and not on the fight engine.
    dog.SetFightAction(14);
    EXPECT_FALSE(dog.EvaluateAnimStateBite(&m_Time, 0));
    dog.SetFightAction(15);
    EXPECT_TRUE(dog.EvaluateAnimStateBite(&m_Time, 0));
    dog.AnimStateBite(&m_Time, eStateEnter, 0);
    EXPECT_EQ(dog.m_u16CurrentAnim, 57);
    // The node's animation time is compared before and after an update to tell playing from
    // holding.
    float const fBefore = m_aNodes[2].m_fTime;
    dog.AnimStateBite(&m_Time, eStateUpdate, 0);
    EXPECT_GT(m_aNodes[2].m_fTime, fBefore) << "advances";
    // Raised by hand instead of playing the whole second; the update must then leave the time
    // alone.
    dog.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    float const fEnded = m_aNodes[2].m_fTime;
    dog.AnimStateBite(&m_Time, eStateUpdate, 0);
    EXPECT_EQ(m_aNodes[2].m_fTime, fEnded) << "held at its end";
    // The step alone brings on the hang, even from a jump animation that has already stopped.
    dog.SetFightAction(16);
    dog.AnimStateBite(&m_Time, eStateUpdate, 0);
    EXPECT_EQ(dog.m_u16CurrentAnim, 56);
    // The hanging bite ends with its animation.
    dog.m_FightEngine.Change(&dog, &m_Time, Row(5));
    // Set after the change, because entering the bite puts the step back to 14.
    dog.SetFightAction(16);
    // The row was entered without an evaluation, so no search has set a target.
    dog.pFightTarget = &Enemy(eAhead);
    // The hang animation is still current from above, so this flag alone now decides between going
    // on and ending.
    dog.m_u32DynamicFlags &= ~IKHkHero::eDynAnimEnds;
    EXPECT_TRUE(dog.EvaluateFightStateBite(&m_Time, Row(5)));
    dog.m_u32DynamicFlags |= IKHkHero::eDynAnimEnds;
    EXPECT_FALSE(dog.EvaluateFightStateBite(&m_Time, Row(5)));
}

TEST_F(CKHkR5HeroBiteTest, TheMoveModeNamesTheBasesDynamicRowRunning)
{
    CKHkR5Hero& dog = Snibbet();
    struct SCase
    {
        uint8_t m_u8Priority;
        uint8_t m_u8Mode;
    };
    // FightStateBite depends on this order: ground and slope slide have to stay below 2 and the
    // others at 2 or above, or the dog would be sent back from the wrong movements.
    SCase const aCases[] = {{0, IKHkHero::eMoveModeGround},  {15, IKHkHero::eMoveModeSlopeSlide},
                            {10, IKHkHero::eMoveModeImpulse}, {20, IKHkHero::eMoveModeBounce},
                            {30, IKHkHero::eMoveModeSwim},    {25, IKHkHero::eMoveModeCurve},
                            {40, IKHkHero::eMoveModeOther},   {35, IKHkHero::eMoveModeOther}};
    // With no row running there is nothing to name, and the answer is the same as for rows that
    // have no mode of their own.
    dog.m_DynamicEngine.Change(&dog, &m_Time, 255);
    EXPECT_EQ(dog.ExtGetMoveMode(), IKHkHero::eMoveModeOther) << "none running";
    for (SCase const& c : aCases)
    {
        // The table gives priorities and the engine takes indices, so the row is looked up each
        // time.
        for (uint8_t i = 0; i < CKHkR5Hero::c_u8DynamicStateCount; ++i)
        {
            if (dog.m_pSortedDynamicStates[i].m_u8Priority == c.m_u8Priority)
            {
                dog.m_DynamicEngine.Change(&dog, &m_Time, i);
            }
        }
        EXPECT_EQ(dog.ExtGetMoveMode(), c.m_u8Mode) << int(c.m_u8Priority);
    }
}

}  // namespace kr5bitetest
