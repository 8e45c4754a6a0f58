// The pressure stone: its record, what presses it (heroes of the mask, then
// enemies, then mechanisms near its node), the triggers of a leader, of
// anything else and of the rise, the latch without the rise bit, the forcing
// message, its accessor and saved state.
#include "Commun/K/KMeca/Switch/CKHkPressionStone.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KMeca/Counter/KTestChallengeWorld.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/Switch/KTestSwitch.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CGround.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

namespace
{
using kdoor::STestTrigger;

// A mechanism standing on the ground it is given.
class CStandingMeca : public kmeca::CTestMeca
{
public:
    // Builds a stone in a small world with a leader, a follower, an enemy group and a mechanism
    // group, and presses it by changing the ground that each of them reports. SStone's Load writes
    // the record to memory, reads it back, puts test triggers on the three starters and brings the
    // stone to its starting state; Frames then steps the clock and updates the stone. The results
    // are read from the plate's height, the flags and the triggers. The tests rely on Fired
    // telling only of activations since it was last asked, so the order of those questions
    // matters.
    ICollisionMesh* ExtGetGroundIfOnGround() const override { return m_pGround; }
    ICollisionMesh* m_pGround = nullptr;
};

// A stone at (0, 0, 3) sinking 0.2 at 1 unit a second; Corlan leads,
// Grummet follows; an enemy group and a mechanism group for the other presses.
struct SStone
{
    explicit SStone(uint32_t a_u32Flags = CKHkPressionStone::c_u32FlagByHeroes)
        : m_Leader(m_C.m_Leader)
    {
        // The stone stands away from the origin, so the reach cases show that distances are taken
        // from the stone and not from the world's centre.
        m_Node.LocalMatrix().pos = LwV3d{0.0f, 0.0f, 3.0f};
        m_D.m_pLeaf = &m_Node;
        m_D.m_pPlate = &m_Plate;
        m_D.m_apGrounds[0] = &m_Ground;
        m_D.m_pSounds = &m_C.m_Sounds;
        m_D.m_u32Flags = a_u32Flags;
        // The follower takes index 1, bit 0x2 of the hero mask. The leader and tracker lists are
        // rebuilt only after he is set up, so that they take him into account.
        m_C.m_Group.m_apTable[1] = &m_Follower;
        m_Follower.m_u8HeroIndex = 1;
        m_Follower.m_pHeroGroup = &m_C.m_Group;
        m_Follower.FirstTimeInitializeDatas();
        m_Follower.InitializeDatas(true);
        m_C.m_Group.UpdateLeadersAndTrackersLists();
        m_Enemies.PostLoad(eSerializationLevel);
        m_Mecas.PostLoad(eSerializationLevel);
        // Both slots point at members of this struct, so the destructor empties them before it
        // destroys the groups.
        m_C.m_Manager.m_apLevelObjects[0] = &m_Enemies;
        m_C.m_Manager.m_apLevelObjects[2] = &m_Mecas;
    }
    ~SStone()
    {
        // The test triggers go first, while the stone whose starters they were put on is still
        // whole.
        m_Trigger.reset();
        m_OtherTrigger.reset();
        m_Released.reset();
        m_C.m_Manager.m_apLevelObjects[0] = nullptr;
        m_C.m_Manager.m_apLevelObjects[2] = nullptr;
        m_Stone.Destroy();
        m_Mecas.Destroy();
        m_Enemies.Destroy();
        m_Follower.Destroy();
        // The follower is declared after the world and so is destroyed before it; without this
        // line the group would keep a pointer to a dead hero for a moment.
        m_C.m_Group.m_apTable[1] = nullptr;
    }
    int Load(ESerializationType a_eType = eSerializationLevel)
    {
        CKTestMemFile out;
        kswitch::WriteStone(&out, m_D, a_eType);
        CKTestMemFile in(out.m_Bytes);
        int const iLoaded = m_Stone.Load(&in, a_eType);
        if (iLoaded == 1)
        {
            // The record's own starters are empty: the test's take their place.
            m_Trigger.emplace(m_Stone.m_oTriggerLeader);
            m_OtherTrigger.emplace(m_Stone.m_oTriggerOther);
            m_Released.emplace(m_Stone.m_oTriggerReleased);
            // PostLoad waits until the test triggers are in place, so that it runs on the starters
            // as the test will use them.
            m_Stone.PostLoad(eSerializationLevel);
            m_Stone.Start();
            // The default state must come before the sector: SectorNowValid derives the plate's
            // depth from the pressed bit that is cleared here.
            m_Stone.SetDefaultState(false);
            m_Stone.SectorNowValid();
        }
        return iLoaded;
    }
    // With the default step of 0.05 and a speed of 1 the plate moves 0.05 a frame. Four frames
    // make up the 0.2; the tests run a fifth so that float rounding cannot leave the plate just
    // short.
    void Frames(int a_iCount, float a_fStep = 0.05f)
    {
        for (int i = 0; i < a_iCount; ++i)
        {
            m_C.m_S.m_Clock.Step(a_fStep);
            m_Stone.Update(&m_C.m_S.m_Clock);
        }
    }
    // The stone's node is upright, so the plate's local y is the depth itself: 0 at the top, -0.2
    // when pressed.
    float PlateY() const { return m_Plate.LocalMatrix().pos.y; }

    kchallenge::SChallengeWorld m_C;
    khero::CTestHero& m_Leader;
    khero::CTestHero m_Follower;
    CNode m_Node;
    CNode m_Plate;
    CGround m_Ground;
    CGround m_OtherGround;
    kenemy::CTestGrpEnemy m_Enemies;
    CKGrpMeca m_Mecas;
    kswitch::SStoneData m_D;
    CKHkPressionStone m_Stone;
    std::optional<STestTrigger> m_Trigger;
    std::optional<STestTrigger> m_OtherTrigger;
    std::optional<STestTrigger> m_Released;
};

TEST(CKHkPressionStoneTest, LoadsForEveryTypeAndRefusesWhatCannotBeRead)
{
    for (ESerializationType eType : {eSerializationLevel, eSerializationGame})
    {
        SStone s;
        ASSERT_EQ(s.Load(eType), 1);
        EXPECT_EQ(s.m_Stone.m_pPlate, &s.m_Plate);
        EXPECT_EQ(s.m_Stone.m_apGrounds[0], &s.m_Ground);
        EXPECT_EQ(s.m_Stone.m_fPressedDepth, -0.2f);
        EXPECT_EQ(s.m_Stone.m_uHeroMask, 0x7);
    }
    SStone whole;
    CKTestMemFile out;
    kswitch::WriteStone(&out, whole.m_D);
    // Each shorter length must be refused, down to an empty file, and a new stone is used each
    // time so that nothing from an earlier cut remains.
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKHkPressionStone stone;
        CKTestMemFile in(std::vector<uint8_t>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        EXPECT_EQ(stone.Load(&in, eSerializationLevel), 0) << "cut at " << uCut;
    }
    struct SCase
    {
        char const* m_szName;
        void (*m_pfSpoil)(SStone&);
    };
    // The reference cases name objects that exist but are of the wrong kind, so it is the kind
    // check that refuses them. NaN and infinity both fail the same finiteness test, here on two
    // different fields.
    SCase const aCases[] = {
        {"plate of another kind", [](SStone& s) { s.m_D.m_pPlate = &s.m_Ground; }},
        {"ground of another kind", [](SStone& s) { s.m_D.m_apGrounds[1] = &s.m_Plate; }},
        {"sounds of another kind", [](SStone& s) { s.m_D.m_pSounds = &s.m_Ground; }},
        {"depth NaN", [](SStone& s) { s.m_D.m_fPressedDepth = std::numeric_limits<float>::quiet_NaN(); }},
        {"speed infinite", [](SStone& s) { s.m_D.m_fRiseSpeed = std::numeric_limits<float>::infinity(); }},
    };
    for (SCase const& c : aCases)
    {
        SStone s;
        c.m_pfSpoil(s);
        EXPECT_EQ(s.Load(), 0) << c.m_szName;
    }
}

// Each field of the record takes its own value, so that two fields read in
// each other's place fail here.
TEST(CKHkPressionStoneTest, EachStoredFieldLandsInItsOwnMember)
{
    SStone s;
    s.m_D.m_apGrounds[1] = &s.m_OtherGround;
    s.m_D.m_fPressedDepth = -0.3f;
    s.m_D.m_fRiseSpeed = 2.0f;
    s.m_D.m_fPressSpeed = 3.0f;
    s.m_D.m_u16HeroMask = 0x5;
    ASSERT_EQ(s.Load(), 1);
    CKHkPressionStone const& c = s.m_Stone;
    EXPECT_EQ(c.m_pPlate, &s.m_Plate);
    EXPECT_EQ(c.m_apGrounds[0], &s.m_Ground);
    EXPECT_EQ(c.m_apGrounds[1], &s.m_OtherGround);
    EXPECT_EQ(c.m_pSounds, &s.m_C.m_Sounds);
    // Exact comparison is right here: the floats are copied from the file byte for byte, with no
    // arithmetic in between.
    EXPECT_EQ(c.m_fPressedDepth, -0.3f);
    EXPECT_EQ(c.m_fRiseSpeed, 2.0f);
    EXPECT_EQ(c.m_fPressSpeed, 3.0f);
    EXPECT_EQ(c.m_uHeroMask, 0x5);
}

TEST(CKHkPressionStoneTest, ALeaderFiresTheLeaderTriggerAnyOtherHeroTheOther)
{
    struct SCase
    {
        char const* m_szName;
        bool m_bLeader;
        uint16_t m_u16Mask;
        bool m_bPressed;
    };
    // Mask 0x7 admits indices 0 to 2. Mask 0x6 lacks bit 0 and shuts out the leader; 0x1 holds
    // nothing else and shuts out the follower.
    SCase const aCases[] = {
        {"the leader", true, 0x7, true},
        {"the follower", false, 0x7, true},
        {"the leader outside the mask", true, 0x6, false},
        {"the follower outside the mask", false, 0x1, false},
    };
    for (SCase const& c : aCases)
    {
        SStone s;
        s.m_D.m_u16HeroMask = c.m_u16Mask;
        ASSERT_EQ(s.Load(), 1);
        khero::CTestHero& rHero = c.m_bLeader ? s.m_Leader : s.m_Follower;
        // The reported ground is all the stone asks of a hero besides the mask; his position plays
        // no part.
        rHero.m_GroundContact.m_pMesh = &s.m_Ground;
        s.Frames(3);  // 0.15 of 0.2 down: not yet pressed
        EXPECT_FALSE(s.m_Stone.IsPressed()) << c.m_szName;
        EXPECT_FALSE(s.m_Trigger->Fired() || s.m_OtherTrigger->Fired()) << c.m_szName;
        s.Frames(2);
        EXPECT_EQ(s.m_Stone.IsPressed(), c.m_bPressed) << c.m_szName;
        EXPECT_EQ(s.m_Trigger->Fired(), c.m_bPressed && c.m_bLeader) << c.m_szName;
        EXPECT_EQ(s.m_OtherTrigger->Fired(), c.m_bPressed && !c.m_bLeader) << c.m_szName;
        EXPECT_FLOAT_EQ(s.PlateY(), c.m_bPressed ? -0.2f : 0.0f) << c.m_szName;
        EXPECT_EQ(s.m_C.Played(), c.m_bPressed ? std::vector<std::string>{"play s0"} : std::vector<std::string>{})
            << c.m_szName;
        // The hero still stands there, but without the rise bit the stone is latched: Update
        // returns early and activates nothing more.
        s.Frames(4);
        EXPECT_FALSE(s.m_Trigger->Fired() || s.m_OtherTrigger->Fired()) << c.m_szName << ": once";
    }
}

TEST(CKHkPressionStoneTest, WithoutTheRiseBitItStaysDownWithItItRisesAndFiresTheReleaseOnce)
{
    for (bool bMayRise : {false, true})
    {
        SStone s(CKHkPressionStone::c_u32FlagByHeroes | (bMayRise ? CKHkPressionStone::c_u32FlagMayRise : 0));
        ASSERT_EQ(s.Load(), 1);
        s.m_Leader.m_GroundContact.m_pMesh = &s.m_Ground;
        s.Frames(5);
        ASSERT_TRUE(s.m_Stone.IsPressed());
        s.m_Leader.m_GroundContact.m_pMesh = &s.m_OtherGround;  // the hero steps off
        // The pressed bit drops in the first of these frames, and after both the plate is at -0.2
        // + 2 * 0.05 = -0.1.
        s.Frames(2);
        if (!bMayRise)
        {
            // The press set the forced bit along with the pressed one, and without the rise bit
            // the two hold the stone however long it is left alone.
            s.Frames(20);
            EXPECT_TRUE(s.m_Stone.IsPressed());
            EXPECT_FLOAT_EQ(s.PlateY(), -0.2f);
            EXPECT_FALSE(s.m_Released->Fired());
            continue;
        }
        EXPECT_FALSE(s.m_Stone.IsPressed());
        EXPECT_FALSE(s.m_Released->Fired()) << "still rising";
        EXPECT_NEAR(s.PlateY(), -0.1f, 1e-6f);
        s.Frames(3);  // two steps and the float sum's last crumb
        EXPECT_EQ(s.PlateY(), 0.0f);
        EXPECT_TRUE(s.m_Released->Fired());
        s.Frames(5);
        EXPECT_FALSE(s.m_Released->Fired()) << "once";
    }
}

TEST(CKHkPressionStoneTest, TheForcingMessageActsOnlyWhileActivated)
{
    SStone s;
    ASSERT_EQ(s.Load(), 1);
    uint8_t u8Off = 0, u8On = 1;
    s.m_Stone.MessageProc(IKHkMeca::c_usActivation, &u8Off);
    // The 1 is the base's result: a deactivated stone neither takes the message nor keeps it for
    // later.
    EXPECT_EQ(s.m_Stone.MessageProc(CKHkPressionStone::c_usForce, &u8On), 1u);
    EXPECT_FALSE(s.m_Stone.IsForced());
    s.m_Stone.MessageProc(IKHkMeca::c_usActivation, &u8On);
    EXPECT_EQ(s.m_Stone.MessageProc(CKHkPressionStone::c_usForce, &u8On), 0u);
    EXPECT_TRUE(s.m_Stone.IsForced());
    // Until the stone is pressed, the forced bit acts like a presser, so the plate sinks at its
    // usual speed over several frames.
    s.Frames(5);
    EXPECT_TRUE(s.m_Stone.IsPressed()) << "forced down with nobody on it";
    EXPECT_TRUE(s.m_OtherTrigger->Fired()) << "not pressed by a leader";
    // Deactivated, a pressed stone that may rise goes up.
    s.m_Stone.m_u32Flags |= CKHkPressionStone::c_u32FlagMayRise;
    s.m_Stone.MessageProc(IKHkMeca::c_usActivation, &u8Off);
    // Once deactivated, the pressed stone no longer looks for pressers. Six frames allow 0.3 of
    // travel, more than the 0.2 it needs.
    s.Frames(6);
    EXPECT_FALSE(s.m_Stone.IsPressed());
    EXPECT_FLOAT_EQ(s.PlateY(), 0.0f);
    EXPECT_TRUE(s.m_Released->Fired());
    s.Frames(3);
    EXPECT_FLOAT_EQ(s.PlateY(), 0.0f) << "deactivated at the top, nothing moves it";
}

TEST(CKHkPressionStoneTest, EnemiesAndMechanismsPressItWhenTheirBitsAreSet)
{
    uint32_t const u32All = CKHkPressionStone::c_u32FlagByHeroes | CKHkPressionStone::c_u32FlagByEnemies |
                            CKHkPressionStone::c_u32FlagByMecas | CKHkPressionStone::c_u32FlagMayRise;
    {
        SStone s(u32All & ~CKHkPressionStone::c_u32FlagByEnemies);
        ASSERT_EQ(s.Load(), 1);
        kenemy::CTestHkEnemy enemy;
        enemy.m_GroundContact.m_pMesh = &s.m_Ground;
        ASSERT_TRUE(s.m_Enemies.AddEnemyToList(&enemy));
        // The enemy is listed and on the right ground, so only the missing bit can make the answer
        // false.
        EXPECT_FALSE(s.m_Stone.IsEnemyOnMe()) << "enemies do not press it";
        s.m_Stone.m_u32Flags |= CKHkPressionStone::c_u32FlagByEnemies;
        EXPECT_TRUE(s.m_Stone.IsEnemyOnMe()) << "found in the list, squad not asked";
        EXPECT_EQ(s.m_Stone.m_pPressingEnemy, &enemy);
        EXPECT_FALSE(s.m_Stone.IsHeroOnMe());
        // The rise bit is set too, but the enemy stays on the ground and keeps the plate down
        // after the press.
        s.Frames(6);
        EXPECT_TRUE(s.m_OtherTrigger->Fired());
        // Once remembered, it counts only while spawned.
        s.m_Enemies.RemoveEnemyToList(&enemy);
        EXPECT_FALSE(s.m_Stone.IsEnemyOnMe()) << "no squad link and no longer listed";
        // The stone only asks whether the squad pointer is null, so any group will do here.
        enemy.m_pSquad = &s.m_Mecas;
        // Set by hand because the failed search above has cleared the remembered enemy, and the
        // list is now empty.
        s.m_Stone.m_pPressingEnemy = &enemy;
        EXPECT_TRUE(s.m_Stone.IsEnemyOnMe());
        enemy.m_GroundContact.m_pMesh = &s.m_OtherGround;
        EXPECT_FALSE(s.m_Stone.IsEnemyOnMe());
        EXPECT_EQ(s.m_Stone.m_pPressingEnemy, nullptr);
        enemy.m_pSquad = nullptr;
    }
    struct SCase
    {
        char const* m_szName;
        float m_fX, m_fZ;
        bool m_bSameGround;
        bool m_bOn;
    };
    // The stone is at x 0, z 3 with a reach of 0.25. An offset of 0.1 on both axes is about 0.14
    // away and counts, exactly 0.25 still counts, 0.3 does not.
    SCase const aCases[] = {
        {"on the stone", 0.1f, 3.1f, true, true},
        {"at the reach", 0.25f, 3.0f, true, true},
        {"beyond the reach", 0.3f, 3.0f, true, false},
        {"near, on another ground", 0.0f, 3.0f, false, false},
    };
    for (SCase const& c : aCases)
    {
        SStone s(u32All);
        ASSERT_EQ(s.Load(), 1);
        CNode node;
        node.LocalMatrix().pos = LwV3d{c.m_fX, 5.0f, c.m_fZ};  // height does not count
        CStandingMeca meca;
        // Gives the mechanism its scene leaf; the search passes over a mechanism that has none.
        meca.m_apRefs[1] = &node;
        meca.m_pGround = c.m_bSameGround ? &s.m_Ground : &s.m_OtherGround;
        ASSERT_TRUE(s.m_Mecas.AddMecaToList(&meca));
        EXPECT_EQ(s.m_Stone.IsMecaOnMe(), c.m_bOn) << c.m_szName;
        if (c.m_bOn)
        {
            // Remembered, it counts wherever it stands on the ground.
            node.LocalMatrix().pos = LwV3d{4.0f, 0.0f, 0.0f};
            EXPECT_TRUE(s.m_Stone.IsMecaOnMe()) << c.m_szName;
            meca.m_pGround = &s.m_OtherGround;
            EXPECT_FALSE(s.m_Stone.IsMecaOnMe()) << c.m_szName;
        }
        // The mechanism and its node are declared after the stone's world and are destroyed first,
        // so they must be out of the list and unlinked by then.
        s.m_Mecas.RemoveMecaToList(&meca);
        meca.m_apRefs[1] = nullptr;
    }
}

TEST(CKHkPressionStoneTest, AccessorSavedStateAndDefault)
{
    SStone s;
    ASSERT_EQ(s.Load(), 1);
    SKAccessor const accessor = KAskAccessor(&s.m_Stone, CKHkPressionStone::c_u32AccessorIsOn);
    ASSERT_NE(accessor.m_pfFunction, nullptr);
    struct SCase
    {
        uint32_t m_u32Kind, m_u32Value;
        bool m_bPressed;
    };
    // Only kind 155 with value 1 presses the stone. Value 2 shows that not every non-zero value
    // will do, and 154 is the accessor's number, not the state's.
    SCase const aCases[] = {{155, 1, true}, {155, 0, false}, {155, 2, false}, {154, 1, false}};
    for (SCase const& c : aCases)
    {
        // Cleared each time, so that finding the bit set afterwards proves that SetGameState set
        // it in this very case.
        s.m_Stone.m_u32Flags &= ~CKHkPressionStone::c_u32FlagReleasedFired;
        SApplyGameState const state{c.m_u32Kind, c.m_u32Value};
        EXPECT_EQ(s.m_Stone.SetGameState(&state), 1);
        EXPECT_EQ(s.m_Stone.IsPressed(), c.m_bPressed) << c.m_u32Kind << " " << c.m_u32Value;
        EXPECT_EQ(s.m_Stone.IsForced(), c.m_bPressed);
        EXPECT_NE(s.m_Stone.m_u32Flags & CKHkPressionStone::c_u32FlagReleasedFired, 0u);
        // One accessor serves all cases: it is called with the stone and reads the flag at that
        // moment.
        EXPECT_EQ(accessor.m_pfFunction(&s.m_Stone, 0).m_au8[0], c.m_bPressed ? 1 : 0);
    }
    // A stone restored down shows its plate down once its sector is valid, and fires nothing.
    SApplyGameState const down{155, 1};
    s.m_Stone.SetGameState(&down);
    // The plate moves here and not in the line before, because SetGameState changes flags only.
    s.m_Stone.SectorNowValid();
    EXPECT_FLOAT_EQ(s.PlateY(), -0.2f);
    // Restored as pressed and forced without the rise bit, the stone stops at the latch in Update
    // and reaches no trigger.
    s.Frames(3);
    EXPECT_FALSE(s.m_Trigger->Fired() || s.m_OtherTrigger->Fired() || s.m_Released->Fired());
    s.m_Stone.SetDefaultState(false);
    EXPECT_FALSE(s.m_Stone.IsPressed() || s.m_Stone.IsForced());
}
}  // namespace
