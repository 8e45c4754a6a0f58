// The enemy's own states: Respawn by kind (plain, rise, fall, walk in) and
// Move (the target choice and the attack choice).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KSL/KTestSound.h"

namespace
{
// The enemy's own states, a leader standing where a test puts him, and a clock.
struct SStateLevel : kr5enemy::TR5EnemyLevel<CKHkR5Enemy>
{
    SStateLevel()
    {
        // The array's second slot stays null, so the group offers one leader. Tests that need none
        // clear slot 0 afterwards.
        m_apLeaders[0] = &m_Leader;
        m_Heroes.m_ppLeaders = m_apLeaders;
        m_Manager.m_apLevelObjects[1] = &m_Heroes;
        m_Enemy.Start();
        m_Enemy.SetKilled(false);
        // The clock is stepped once, here. Later Updates pass the same clock without stepping it,
        // so each of them sees a frame of 0.1 s and a test can turn seconds into frames by
        // multiplying by ten.
        m_Clock.Step(0.1f);
    }
    ~SStateLevel()
    {
        // The manager lives in the base and outlives m_Heroes, and the leader array is destroyed
        // before m_Heroes. Both links are cut here so that no destructor meets a pointer to a
        // member that is already gone.
        m_Heroes.m_ppLeaders = nullptr;
        m_Manager.m_apLevelObjects[1] = nullptr;
    }
    void PlaceLeader(CVector3 const& a_v)
    {
        m_Leader.m_vPosition = a_v;
        // Both positions get the same point, height included, so the leader counts as standing
        // there even when a test puts him above the ground.
        m_Leader.m_vPositionOnGround = a_v;
    }
    // Frames until the state leaves Respawn (at most a_iMax); -1 when it stays.
    int FramesInRespawn(int a_iMax)
    {
        // Counting starts at 1, so the result includes the Update that left the state: 1 means
        // that the first frame was enough.
        for (int i = 1; i <= a_iMax; ++i)
        {
            m_Enemy.Update(&m_Clock);
            if (m_Enemy.GetState() != CKHkR5Enemy::eStateRespawn)
            {
                return i;
            }
        }
        return -1;
    }
    khero::CTestHeroGroup m_Heroes;
    khero::CTestHero m_Leader;
    IKHkHero* m_apLeaders[2] = {nullptr, nullptr};
    ksl::CTestClock m_Clock;
};

// The scene library's maths, made before the level that it would replace.
struct SGraphicFirst
{
    // As the first base of SAnimStateLevel, this is built before the level and destroyed after it.
    // Swapping the two bases would change that order.
    kgl::CGraphicWorld m_Graphic;
};

// The same on a bare animated node with the type's 48 animations, each
// a_fDuration long, and a group time unit of 0.25 s.
struct SAnimStateLevel : SGraphicFirst, SStateLevel
{
    explicit SAnimStateLevel(float a_fDuration = 1.0f)
    {
        for (unsigned i = 0; i < 48; ++i)
        {
            m_aAnims[i].duration = a_fDuration;
            // The dictionary takes a table of pointers, so the animations stay in m_aAnims and
            // this second array points at them. An animation's number, such as 39 or 40 in the
            // tests, is its index in both.
            m_apAnims[i] = &m_aAnims[i];
        }
        m_Dictionary.m_ppAnimations = m_apAnims;
        m_Dictionary.m_u32Count = 48;
        m_Enemy.m_pAnimationDictionary = &m_Dictionary;
        // The enemy gets its animated node through reference slot 1. With the slot empty, as in a
        // plain SStateLevel, there is no node to play an animation.
        m_Enemy.m_apRefs[1] = &m_Node;
        m_Group.m_fTimeUnit = 0.25f;
    }
    ~SAnimStateLevel()
    {
        // This body runs before the members are destroyed. The dictionary's destructor then finds
        // an empty table instead of arrays that belong to this fixture, and the enemy, which lives
        // in a base and goes last, keeps no pointer to the node or the dictionary.
        m_Dictionary.m_ppAnimations = nullptr;
        m_Dictionary.m_u32Count = 0;
        m_Enemy.m_apRefs[1] = nullptr;
        m_Enemy.m_pAnimationDictionary = nullptr;
    }
    CAnimation m_aAnims[48] = {};
    CAnimation* m_apAnims[48] = {};
    CAnimationDictionary m_Dictionary;
    CAnimatedNode m_Node;
};

// The heroes' grounds (the flat [-20, 20]² at height 0), with no path-finding graph.
struct SOnGround
{
    // m_Ground is declared before m_pSaved and so is constructed first: the service saved here is
    // the one in place after that construction. The destructor puts it back while m_Ground still
    // exists.
    SOnGround() : m_pSaved(g_pYellowPages->GetServicePathFinding())
    {
        // A fatal gtest assertion can't be used in a constructor, so the result is kept for each
        // test to assert before it relies on the ground.
        m_bImported = m_Ground.Import();
        g_pYellowPages->SetServicePathFinding(nullptr);
    }
    ~SOnGround() { g_pYellowPages->SetServicePathFinding(m_pSaved); }
    khero::CHeroGroundWorld m_Ground;
    CKSrvPathFinding* m_pSaved;
    bool m_bImported = false;
};
}  // namespace

TEST(CKHkR5EnemyStates, RespawnEnterByKindAndPlainGoesToMoveAtOnce)
{
    struct SCase
    {
        uint8_t m_u8Kind;
        uint8_t m_u8SpecialIdle;
        uint8_t m_u8Anim;
        float m_fBlend;
        float m_fRise;
        uint8_t m_u8IdleLoops;
    };
    // Kind 0 without the special idle keeps what the spawn asked (27, 0.2 s).
    SCase const aCases[] = {
        {0, 1, 29, 0.0f, 0.0f, 5}, {0, 0, 27, 0.2f, 0.0f, 0}, {1, 1, 27, 0.0f, 1.5f, 0},
        {2, 1, 37, 0.0f, 0.0f, 0}, {3, 1, 33, 0.0f, 0.0f, 0},
    };
    // Kind 0 takes animation 29 and the 5 idle loops when the special idle is on. Kind 1 asks for
    // the same 27 as the spawn but cuts the blend from 0.2 to 0, which tells it apart from a
    // request left untouched. Kinds 2 and 3 ask for 37 and 33, and kind 1 alone stores a rise.
    for (SCase const& k : aCases)
    {
        SStateLevel w;
        CKHkR5Enemy& e = w.m_Enemy;
        w.m_Cpnt.m_u8SpecialIdle = k.m_u8SpecialIdle;
        w.m_Cpnt.m_u8IdleLoopCount = 5;
        w.m_Cpnt.m_fHeight = 1.5f;
        // The request and the zero loop count are set before RespawnPosition and differ from what
        // the special idle would give, so a kept value and a written one can be told apart.
        e.SetNextAnimAndBlend(27, 0.2f);
        e.m_u8IdleLoopCount = 0;
        e.RespawnPosition({4, 2, 4}, {0, 0, 1}, k.m_u8Kind);
        EXPECT_EQ(e.GetState(), CKHkR5Enemy::eStateRespawn);
        // The unary plus turns the uint8_t into an int, so a failure prints the kind as a number
        // and not as a raw character.
        EXPECT_EQ(e.m_u8NextAnim, k.m_u8Anim) << +k.m_u8Kind;
        EXPECT_EQ(e.m_fNextAnimBlend, k.m_fBlend) << +k.m_u8Kind;
        EXPECT_EQ(e.m_fRespawnRise, k.m_fRise) << +k.m_u8Kind;
        // For kind 1 the start is 2.0 - 1.5 = 0.5. The other kinds store no rise and start at the
        // given height of 2.0, although the type's height is 1.5 for them too.
        EXPECT_FLOAT_EQ(e.m_vPosition.y, 2.0f - k.m_fRise) << "a rise starts lowered by the height";
        EXPECT_EQ(e.m_u8IdleLoopCount, k.m_u8IdleLoops) << +k.m_u8Kind;
    }
    SStateLevel w;
    w.m_Enemy.RespawnPosition({0, 0, 0}, {0, 0, 1}, 0);
    EXPECT_EQ(w.FramesInRespawn(1), 1);
    EXPECT_EQ(w.m_Enemy.GetState(), CKHkR5Enemy::eStateMove);
}

TEST(CKHkR5EnemyStates, RiseWithoutGroundEndsWhenTheRiseIsSpent)
{
    SStateLevel w;
    w.m_Cpnt.m_fHeight = 1.0f;
    w.m_Cpnt.m_fRiseSpeed = 2.5f;  // 0.25 a frame: four frames
    // There is no ground here, so only the spent rise can end the state. The enemy starts at 3 - 1
    // = 2 and passes 2.25, 2.5 and 2.75 before it reaches 3 in the fourth frame.
    w.m_Enemy.RespawnPosition({0, 3, 0}, {0, 0, 1}, 1);
    EXPECT_EQ(w.FramesInRespawn(10), 4);
    EXPECT_EQ(w.m_Enemy.GetState(), CKHkR5Enemy::eStateMove);
    EXPECT_NEAR(w.m_Enemy.m_vPosition.y, 3.0f, 1e-5f) << "back at its height";
    // The remaining rise is counted down by a step per frame and may pass zero, so the check
    // accepts a negative rest.
    EXPECT_LE(w.m_Enemy.m_fRespawnRise, 0.0f);

    SStateLevel still;
    still.m_Cpnt.m_fHeight = 1.0f;
    still.m_Enemy.RespawnPosition({0, 3, 0}, {0, 0, 1}, 1);
    EXPECT_EQ(still.FramesInRespawn(10), -1) << "no rise speed: it stays under ground";
}

TEST(CKHkR5EnemyStates, FallAndRiseOnTheGroundAndAPendingHitDuringTheFall)
{
    SOnGround ground;
    ASSERT_TRUE(ground.m_bImported);
    {
        // The fall lands on the flat (y 0) and, without a landing animation
        // in the type, goes straight on to Move with the idle.
        SStateLevel w;
        w.m_Cpnt.m_fFallGravity = 20.0f;
        w.m_Enemy.RespawnPosition({-5, 3, -5}, {0, 0, 1}, 2);
        int const iFrames = w.FramesInRespawn(30);
        // With gravity 20 the speed grows by 2 a frame, so the first three drops are 0.2, 0.4 and
        // 0.6. They leave the enemy 1.8 above the flat, beyond its reach of 0.8 below. The exact
        // landing frame is left open because the reach grows too.
        EXPECT_GT(iFrames, 3);
        EXPECT_EQ(w.m_Enemy.GetState(), CKHkR5Enemy::eStateMove);
        EXPECT_NEAR(w.m_Enemy.m_vPosition.y, 0.0f, 0.01f);
    }
    {
        // The reach grows with the drop: 0.2 + drop below, 2.0 + drop above.
        SStateLevel w;
        w.m_Cpnt.m_fFallGravity = 10.0f;
        // The start at 8 is high enough that two frames, a fall of 0.3 in all, leave the flat far
        // out of reach, so the tolerances can be read in mid-fall.
        w.m_Enemy.RespawnPosition({-5, 8, -5}, {0, 0, 1}, 2);
        w.m_Enemy.Update(&w.m_Clock);  // speed 1, drop 0.1
        w.m_Enemy.Update(&w.m_Clock);  // speed 2, drop 0.2
        EXPECT_EQ(w.m_Enemy.GetState(), CKHkR5Enemy::eStateRespawn);
        // Both values use the second frame's drop of 0.2: 0.2 + 0.2 = 0.4 below and 2.0 + 0.2 =
        // 2.2 above. They don't add up over the frames, which would give 0.5 and 2.3.
        EXPECT_NEAR(w.m_Enemy.m_GroundQuery.m_fFirstDepthTolerance, 0.4f, 1e-5f);
        EXPECT_NEAR(w.m_Enemy.m_GroundQuery.m_fSecondDepthTolerance, 2.2f, 1e-5f);
        w.m_Enemy.m_u8HitPoints = 5;
        w.m_Enemy.SetPendingHit(2);
        w.m_Enemy.Update(&w.m_Clock);
        EXPECT_EQ(w.m_Enemy.GetState(), CKHkR5Enemy::eStateHit) << "a blow in the air";
    }
    {
        // A rise that meets the ground just below the surface stands on it.
        SStateLevel w;
        w.m_Cpnt.m_fHeight = 1.0f;
        w.m_Cpnt.m_fRiseSpeed = 9.5f;
        // The reach is set by hand: 0.2 below and 2.0 above. The enemy starts at -1 and rises 0.95
        // in the first frame to -0.05, so the flat is just above it and well within the upper
        // reach.
        w.m_Enemy.m_GroundQuery.m_fFirstDepthTolerance = 0.2f;
        w.m_Enemy.m_GroundQuery.m_fSecondDepthTolerance = 2.0f;
        w.m_Enemy.RespawnPosition({-5, 0.0f, -5}, {0, 0, 1}, 1);
        EXPECT_EQ(w.FramesInRespawn(1), 1) << "0.05 below the flat is contact kind 1";
        EXPECT_NEAR(w.m_Enemy.m_vPosition.y, 0.0f, 0.01f);
        // About 0.05 of the rise is left, which shows that the contact with the ground ended the
        // state and not the countdown.
        EXPECT_GT(w.m_Enemy.m_fRespawnRise, 0.0f) << "before the rise is spent";
    }
}

TEST(CKHkR5EnemyStates, AttackChoiceByChargeRangeJumpAndMinimum)
{
    struct SCase
    {
        char const* m_szName;
        float m_fDistance;
        float m_fCharge1;
        uint8_t m_u8Jump;
        uint8_t m_u8Min1;
        uint8_t m_u8Min0;
        float m_fReturnTimer;
        int m_iChosen;  // -1 none
    };
    // Attack 1: range 6, charge 2, minimum 3 when set; attack 0: range 2, charge 1, minimum 1 when set.
    SCase const aCases[] = {
        {"attack 1 charged and in range", 4.0f, 2.0f, 0, 0, 0, 0.0f, 1},
        {"attack 1 not charged: attack 0 too far", 4.0f, 1.9f, 0, 0, 0, 0.0f, -1},
        {"attack 1 not charged: attack 0", 1.5f, 1.9f, 0, 0, 0, 0.0f, 0},
        {"a jump needs to be beyond attack 0's range", 1.5f, 2.0f, 1, 0, 0, 0.0f, 0},
        {"a jump beyond attack 0's range", 2.5f, 2.0f, 1, 0, 0, 0.0f, 1},
        {"attack 1 within its minimum", 2.5f, 2.0f, 0, 1, 0, 0.0f, -1},
        {"attack 1 beyond its minimum", 3.5f, 2.0f, 0, 1, 0, 0.0f, 1},
        {"attack 0 within its minimum", 0.5f, 0.0f, 0, 0, 1, 0.0f, -1},
        {"out of every range", 7.0f, 2.0f, 0, 0, 0, 0.0f, -1},
        {"the after-attack delay runs", 1.5f, 2.0f, 0, 0, 0, 0.5f, -1},
    };
    // Attack 1 is tried first and attack 0 is the fallback. A charge equal to the type's value is
    // enough: 2.0 passes and 1.9 does not. When attack 1 fails on its minimum at 2.5, attack 0 is
    // still tried, but its range of 2 is too short, so nothing is chosen.
    for (SCase const& k : aCases)
    {
        SStateLevel w;
        CKR5EnemyCpnt& c = w.m_Cpnt;
        // Both attacks are reset to their defaults so that nothing set up by the base level
        // reaches a case; each case then switches on what it needs.
        c.m_aAttacks[1] = SR5EnemyAttack{};
        c.m_aAttacks[0] = SR5EnemyAttack{};
        c.m_aAttacks[1].m_u8Enabled = c.m_aAttacks[0].m_u8Enabled = 1;
        c.m_aAttacks[1].m_fRange = 6.0f;
        c.m_aAttacks[0].m_fRange = 2.0f;
        c.m_aAttacks[1].m_u8HasMinimum = k.m_u8Min1;
        c.m_aAttacks[1].m_fMinimum = 3.0f;
        c.m_aAttacks[0].m_u8HasMinimum = k.m_u8Min0;
        c.m_aAttacks[0].m_fMinimum = 1.0f;
        c.m_u8JumpAttack = k.m_u8Jump;
        c.m_fAttack1Charge = 2.0f;
        c.m_fAttack0Charge = 1.0f;
        CKHkR5Enemy& e = w.m_Enemy;
        e.m_vPosition = {0, 0, 0};
        // A 3-D distance: part of it is height.
        w.PlaceLeader({k.m_fDistance * 0.6f, k.m_fDistance * 0.8f, 0});
        e.m_fAttack1Charge = k.m_fCharge1;
        e.m_fAttack0Charge = 1.0f;
        e.m_fReturnToPosTimer = k.m_fReturnTimer;
        // The target and the current attack are filled in beforehand to show both outcomes. A
        // refusal clears the target but leaves the attack at 2, a value that no case expects to be
        // chosen.
        e.m_pTargetHero = &w.m_Leader;
        e.SetCurrentAttack(2);
        bool const bChosen = e.TestAttackCondition();
        EXPECT_EQ(bChosen, k.m_iChosen >= 0) << k.m_szName;
        EXPECT_EQ(e.m_pTargetHero, bChosen ? &w.m_Leader : nullptr) << k.m_szName;
        EXPECT_EQ(e.CurrentAttack(), bChosen ? k.m_iChosen : 2) << k.m_szName;
        // Choosing attack 1 spends its whole charge. A refusal or the choice of attack 0 leaves
        // the charge as it was, so 1.9 stays 1.9.
        EXPECT_EQ(e.m_fAttack1Charge, k.m_iChosen == 1 ? 0.0f : k.m_fCharge1) << k.m_szName;
        EXPECT_EQ(e.m_fAttack0Charge, 1.0f) << k.m_szName << ": attack 0's charge is never reset";
    }
    SStateLevel w;
    w.m_Cpnt.m_aAttacks[0].m_u8Enabled = 1;
    w.m_Cpnt.m_aAttacks[0].m_fRange = 2.0f;
    w.m_apLeaders[0] = nullptr;
    EXPECT_FALSE(w.m_Enemy.TestAttackCondition()) << "no leader, no attack";
}

TEST(CKHkR5EnemyStates, MoveChasesWithoutItsShieldAndAttacksInReach)
{
    SOnGround ground;
    ASSERT_TRUE(ground.m_bImported);
    SStateLevel w;
    CKR5EnemyCpnt& c = w.m_Cpnt;
    CKHkMoveCpnt::STuning& t = c.m_Move.m_Tuning;
    // The three gaits get the same acceleration and turn rate, and both run speeds are 5, so the
    // length of the chase hardly depends on which gait the movement picks.
    t.m_fRadius = 0.25f;
    t.m_fRunSpeed = t.m_fFastRunSpeed = 5.0f;
    t.m_fWalkSpeed = 2.0f;
    t.m_fWalkAcceleration = t.m_fRunAcceleration = t.m_fFastAcceleration = 10.0f;
    t.m_fWalkTurnRate = t.m_fRunTurnRate = t.m_fFastTurnRate = 10.0f;
    t.m_fWalkThreshold = 0.2f;
    t.m_fRunThreshold = 0.7f;
    t.m_fRunningTurnLimit = t.m_fStartRunTurnLimit = 3.2f;
    t.m_fArrivalRadius = 1.0f;
    t.m_fDestinationWeight = 1.0f;
    c.m_fGuardRadius = 3.0f;
    c.m_u8ShieldKind = 1;
    c.m_fShieldRegrowTime = 100.0f;  // a lost shield stays lost
    c.m_aAttacks[0].m_u8Enabled = 1;
    c.m_aAttacks[0].m_fRange = 1.5f;
    CKHkR5Enemy& e = w.m_Enemy;
    e.m_SquadPlace.m_vTarget = {-10, 0, -10};
    e.m_SquadPlace.m_vDirection = {0, 0, 1};
    // The leader stands 8 from the enemy's place, beyond both the guard radius of 3 and the attack
    // range of 1.5.
    w.PlaceLeader({-2, 0, -10});
    e.RespawnPosition({-10, 0, -10}, {0, 0, 1}, 0);
    e.Update(&w.m_Clock);
    ASSERT_EQ(e.GetState(), CKHkR5Enemy::eStateMove);

    // With its shield, it guards home: the far hero draws it nowhere.
    for (int i = 0; i < 10; ++i)
    {
        e.Update(&w.m_Clock);
    }
    EXPECT_LT(std::fabs(e.m_vPosition.x + 10.0f), 0.2f);
    EXPECT_EQ(e.GetState(), CKHkR5Enemy::eStateMove);

    // Without it (and the switch on), it chases the hero and strikes in reach.
    c.m_u8ChaseWithoutShield = 1;
    // The chase needs the type's switch and this flag together. The long regrow time set above
    // keeps the shield from coming back during the loop.
    e.m_u32Flags |= CKHkR5Enemy::eFlagShieldLost;
    // A running timer makes TestAttackCondition refuse, as the attack choice test shows, so the
    // chase has to clear it before the enemy can strike.
    e.m_fReturnToPosTimer = 5.0f;
    int iFrames = 0;
    // The enemy has 6.5 to cover before its range of 1.5 is reached, about 1.3 s at full speed.
    // The cap of 100 frames, 10 s, leaves room for acceleration and stops the loop if the attack
    // doesn't come.
    while (e.GetState() == CKHkR5Enemy::eStateMove && iFrames < 100)
    {
        e.Update(&w.m_Clock);
        ++iFrames;
    }
    EXPECT_EQ(e.m_fReturnToPosTimer, 0.0f) << "a chase ends the way home";
    EXPECT_EQ(e.GetState(), CKHkR5Enemy::eStateAttack);
    EXPECT_EQ(e.CurrentAttack(), 0);
    EXPECT_LT(std::fabs(e.m_vPosition.x + 2.0f), 1.5f);
    EXPECT_EQ(e.m_pTargetHero, &w.m_Leader);

    // A pending hit wins over the attack.
    SStateLevel hit;
    hit.m_Cpnt.m_aAttacks[0] = c.m_aAttacks[0];
    // The leader is 0.5 away, within the copied attack's range of 1.5, so the attack and the hit
    // compete in the same Update.
    hit.PlaceLeader({0.5f, 0, 0});
    hit.m_Enemy.RespawnPosition({0, 0, 0}, {0, 0, 1}, 0);
    hit.m_Enemy.Update(&hit.m_Clock);
    hit.m_Enemy.m_u8HitPoints = 5;
    hit.m_Enemy.SetPendingHit(1);
    hit.m_Enemy.Update(&hit.m_Clock);
    EXPECT_EQ(hit.m_Enemy.GetState(), CKHkR5Enemy::eStateHit);
}

TEST(CKHkR5EnemyStates, AttackPhasesLastTheirUnitsAndZeroSkipsThem)
{
    struct SCase
    {
        float m_fDuration;
        uint8_t m_u8Anticipation;
        uint8_t m_u8Recovery;
        uint8_t m_u8FirstAnim;  // asked on entering
        int m_iAnticipationFrames;  // frames of 0.1 s until the strike is asked (one more to start); 0: at once
    };
    // Unit 0.25 s: 4 units last 1 s (10 frames) whatever the clip's length.
    SCase const aCases[] = {
        {1.0f, 4, 2, 39, 11},
        {3.0f, 4, 2, 39, 11},
        {1.0f, 2, 2, 39, 6},
        {1.0f, 0, 2, 40, 0},
    };
    // The anticipation lasts its units times 0.25 s, so the clip is fitted to that time: lengths
    // of 1 s and 3 s both take 11 frames. Two units last 0.5 s, five frames and one to start. With
    // zero units, entering the state asks for the strike, 40, directly.
    for (SCase const& k : aCases)
    {
        SAnimStateLevel w(k.m_fDuration);
        CKHkR5Enemy& e = w.m_Enemy;
        w.m_Cpnt.m_aAttacks[0].m_u8Enabled = 1;
        w.m_Cpnt.m_aAttacks[0].m_u8Anticipation = k.m_u8Anticipation;
        w.m_Cpnt.m_aAttacks[0].m_u8Recovery = k.m_u8Recovery;
        w.m_Cpnt.m_fDelayAfterAttack = 0.7f;
        w.PlaceLeader({0.5f, 0, 0});
        e.RespawnPosition({0, 0, 0}, {0, 0, 1}, 0);
        e.Update(&w.m_Clock);  // Move
        // ForceState skips the attack choice, so the attack has to be set first: entering the
        // state already reads its anticipation to pick the first animation.
        e.SetCurrentAttack(0);
        // The flag is raised by hand so that the check after the attack can show that it was
        // cleared.
        e.m_u32Flags |= CKHkR5Enemy::eFlagTouchedHero;
        e.ForceState(&w.m_Clock, CKHkR5Enemy::eStateAttack);
        EXPECT_EQ(e.m_u8NextAnim, k.m_u8FirstAnim);
        int iFrames = 0;
        // The loop watches the animation asked for, not the one playing. The strike becomes the
        // current animation in the Update that follows it.
        while (e.m_u8NextAnim != 40 && iFrames < 40)
        {
            e.Update(&w.m_Clock);
            ++iFrames;
        }
        // Within a frame: the clip's time adds up in floats.
        EXPECT_NEAR(iFrames, k.m_iAnticipationFrames, 1) << k.m_fDuration << " " << +k.m_u8Anticipation;
        EXPECT_EQ(e.GetState(), CKHkR5Enemy::eStateAttack);
        // The strike plays at its own pace, then the recovery of 2 units.
        e.Update(&w.m_Clock);
        EXPECT_EQ(e.m_u8CurAnim, 40);
        int iRest = 0;
        while (e.GetState() == CKHkR5Enemy::eStateAttack && iRest < 200)
        {
            e.Update(&w.m_Clock);
            ++iRest;
        }
        EXPECT_EQ(e.GetState(), CKHkR5Enemy::eStateMove);
        // Unlike the anticipation, the strike keeps the clip's length. A clip of 1 s gives 10 + 5
        // = 15 frames and one of 3 s gives 30 + 5 = 35, with two frames of slack for the changes
        // of phase.
        EXPECT_NEAR(float(iRest), k.m_fDuration * 10.0f + 5.0f, 2.0f) << "strike, then 0.5 s of recovery";
        // The exact comparison holds because the delay is written as the attack ends and no Move
        // frame has counted it down yet.
        EXPECT_EQ(e.m_fReturnToPosTimer, 0.7f) << "the after-attack delay";
        EXPECT_EQ(e.m_u32Flags & CKHkR5Enemy::eFlagTouchedHero, 0u);
        EXPECT_EQ(e.m_u8NextAnim, 27);
    }
}

TEST(CKHkR5EnemyStates, AttackCancelsOnDistanceOnlyDuringItsAnticipation)
{
    for (bool bInAnticipation : {true, false})
    {
        SAnimStateLevel w;
        CKHkR5Enemy& e = w.m_Enemy;
        SR5EnemyAttack& a = w.m_Cpnt.m_aAttacks[0];
        a.m_u8Enabled = 1;
        // Eight units of 0.25 s make 2 s, so the anticipation can't run out within the few frames
        // played here.
        a.m_u8Anticipation = 8;
        a.m_u8Recovery = 8;
        a.m_fRange = 3.0f;
        a.m_u8CancelOnDistance = 1;
        a.m_fCancelDistance = 2.0f;
        w.PlaceLeader({1.0f, 0, 0});
        e.RespawnPosition({0, 0, 0}, {0, 0, 1}, 0);
        e.Update(&w.m_Clock);
        // The choice is made through TestAttackCondition and not set by hand, because it also
        // stores the target hero along with the attack.
        ASSERT_TRUE(e.TestAttackCondition());
        e.ForceState(&w.m_Clock, CKHkR5Enemy::eStateAttack);
        e.Update(&w.m_Clock);  // the anticipation plays
        ASSERT_EQ(e.m_u8CurAnim, 39);
        if (!bInAnticipation)
        {
            // Asking for the strike directly saves waiting out the 2 s. The next Update makes it
            // the current animation, and its clip of 1 s is still playing when the leader moves.
            e.SetNextAnimAndBlend(40, 0.1f);  // the strike
            e.Update(&w.m_Clock);
            ASSERT_EQ(e.m_u8CurAnim, 40);
        }
        // The distance is the root of 1.5² + 1.5² = 4.5, about 2.12: past the cancel distance of 2
        // but within the range of 3, so leaving the range can't be what ends the attack.
        w.PlaceLeader({1.5f, 0, 1.5f});  // 2.12 away
        e.Update(&w.m_Clock);
        EXPECT_EQ(e.GetState(), bInAnticipation ? CKHkR5Enemy::eStateMove : CKHkR5Enemy::eStateAttack)
            << bInAnticipation;
    }
}

TEST(CKHkR5EnemyStates, AnAttackTheTypeCannotShowEndsOnItsNextUpdate)
{
    SStateLevel w;  // no animations at all
    CKHkR5Enemy& e = w.m_Enemy;
    w.m_Cpnt.m_aAttacks[0].m_u8Enabled = 1;
    w.m_Cpnt.m_aAttacks[0].m_u8Anticipation = 2;
    w.m_Cpnt.m_aAttacks[0].m_u8Recovery = 2;
    w.m_Cpnt.m_fDelayAfterAttack = 1.5f;
    e.RespawnPosition({0, 0, 0}, {0, 0, 1}, 0);
    e.Update(&w.m_Clock);
    e.SetCurrentAttack(0);
    e.ForceState(&w.m_Clock, CKHkR5Enemy::eStateAttack);
    EXPECT_EQ(e.GetState(), CKHkR5Enemy::eStateAttack);
    // With no clip there is no end of a phase to wait for. The Update leaves the state by itself
    // and still sets the after-attack delay, so such an enemy can't stay stuck in Attack.
    e.Update(&w.m_Clock);
    EXPECT_EQ(e.GetState(), CKHkR5Enemy::eStateMove);
    EXPECT_EQ(e.m_fReturnToPosTimer, 1.5f);
}

// The attack keeps the enemy on the ground in every phase but the jump: in
// its recovery and in attack 2 (after the stone) too.
TEST(CKHkR5EnemyStates, AttackKeepsToTheGroundInItsRecoveryAndInAttackTwo)
{
    SOnGround ground;  // its flat lies 0.001 above 0
    ASSERT_TRUE(ground.m_bImported);
    struct SCase
    {
        uint8_t m_u8Attack;
        uint8_t m_u8Anim;  // the phase playing when the enemy is lifted 0.1 above the flat
    };
    SCase const aCases[] = {{0, 39}, {0, 41}, {2, 45}, {2, 47}};
    // Each attack is tried in two of its phases: 39 and 41 belong to attack 0, 45 and 47 to attack
    // 2.
    for (SCase const& k : aCases)
    {
        SStateLevel w;
        // The type's animations, without a node: the phase asked for stays the one playing.
        CAnimation aAnims[48] = {};
        CAnimation* apAnims[48] = {};
        for (unsigned i = 0; i < 48; ++i)
        {
            apAnims[i] = &aAnims[i];
        }
        CAnimationDictionary dictionary;
        dictionary.m_ppAnimations = apAnims;
        dictionary.m_u32Count = 48;
        CKHkR5Enemy& e = w.m_Enemy;
        e.m_pAnimationDictionary = &dictionary;
        for (SR5EnemyAttack& a : w.m_Cpnt.m_aAttacks)
        {
            a.m_u8Anticipation = 8;
            a.m_u8Recovery = 8;
        }
        w.m_Cpnt.m_aAttacks[k.m_u8Attack].m_u8Enabled = 1;
        w.PlaceLeader({-3.0f, 0, -5.0f});
        // The reach of 0.2 below covers the lift of 0.1, so the flat is found and the enemy can be
        // put back on it.
        e.m_GroundQuery.m_fFirstDepthTolerance = 0.2f;
        e.m_GroundQuery.m_fSecondDepthTolerance = 2.0f;
        e.RespawnPosition({-5, 0, -5}, {0, 0, 1}, 0);
        e.Update(&w.m_Clock);  // Move
        e.SetCurrentAttack(k.m_u8Attack);
        e.ForceState(&w.m_Clock, CKHkR5Enemy::eStateAttack);
        e.m_pTargetHero = &w.m_Leader;
        // The current and the requested animation are set to the same number, so no change is
        // pending and the Update runs in exactly the phase under test.
        e.m_u8CurAnim = e.m_u8NextAnim = k.m_u8Anim;
        e.m_vPosition.y = 0.1f;
        e.Update(&w.m_Clock);
        EXPECT_EQ(e.GetState(), CKHkR5Enemy::eStateAttack) << +k.m_u8Anim;
        EXPECT_NEAR(e.m_vPosition.y, 0.0f, 0.01f) << "attack " << +k.m_u8Attack << ", animation " << +k.m_u8Anim;
        // The dictionary is declared after the level and is destroyed before it, so the enemy has
        // to let go of it here. Emptying the table keeps the dictionary from holding on to the
        // local arrays.
        e.m_pAnimationDictionary = nullptr;
        dictionary.m_ppAnimations = nullptr;
        dictionary.m_u32Count = 0;
    }
}
