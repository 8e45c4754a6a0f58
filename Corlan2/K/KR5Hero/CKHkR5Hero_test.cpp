// The game's hero: registration, its record, its state tables, queries,
// messages, the frame's order, restart and lock, on the test doubles of
// KTestR5Hero.h.
#include "Corlan2/K/KR5Hero/CKHkR5Hero.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KHero/KTestHeroGeneric.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/IKR5LevelPotion.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5HeroTuning.h"
#include "Corlan2/K/KR5Hero/R5Combos/CKR5ComboOutlet.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceFx/Effects/CKQuadNodeFx.h"

using namespace kr5hero;

namespace
{
// Two of the game's heroes over the test group, their engines built.
struct SR5Heroes
{
    // Sets up in a fixed order: both heroes enter the group's table and get their group pointer
    // before they initialise. The logs are emptied last, so whatever the initialisation logged
    // does not reach the tests, which compare whole logs.
    SR5Heroes()
    {
        m_Group.m_apTable[0] = &m_Hero;
        m_Group.m_apTable[1] = &m_Other;
        m_Other.m_u8HeroIndex = 1;
        // Hero 1 names hero 0 as its leader before InitializeDatas runs, which makes it the
        // follower that the fall-death and tracking tests rely on.
        m_Other.m_InitialState.m_u8LeaderIndex = 0;
        for (CTestR5Hero* pHero : {&m_Hero, &m_Other})
        {
            pHero->m_pHeroGroup = &m_Group;
            pHero->FirstTimeInitializeDatas();
            pHero->InitializeDatas(true);
            pHero->m_Log.clear();
        }
    }
    // Destroys the heroes in the destructor's body, while the group, the host and the graphic
    // world still exist; the members themselves go afterwards.
    ~SR5Heroes()
    {
        m_Hero.Destroy();
        m_Other.Destroy();
    }
    // Member order matters here: C++ builds members from the top down and destroys them from the
    // bottom up, so the world, the host and the group exist before the heroes and outlast them.
    kgl::CGraphicWorld m_Graphic;
    CR5HeroHost m_Host;
    CTestR5HeroGroup m_Group;
    CTestR5Hero m_Hero;   // hero 0, the leader
    CTestR5Hero m_Other;  // hero 1
    kgl::CFxClock m_Time{IKTime::eRunning, 0.125f, 0.125f, 0.125f};
};

// Builds the bytes of a record from plain test data, with no hero involved, so a hero's load and
// save can both be checked against it. The bytes are returned as a copy, because the memory file
// ends with the function.
std::vector<unsigned char> R5RecordBytes(SR5RecordData const& a_D)
{
    CKTestMemFile file;
    EXPECT_TRUE(WriteR5Record(&file, a_D));
    return file.m_Bytes;
}

// An effect node that logs its release.
class CR5LoggedFx : public CKQuadNodeFx
{
public:
    // Keeps only pointers to the log and the name, so both must outlive the node. The tests
    // declare the log before the nodes for that reason and pass string literals as names.
    CR5LoggedFx(std::vector<std::string>* a_pLog, char const* a_szName) : m_pLog(a_pLog), m_szName(a_szName) {}
    // Only logs, without calling the base's release, so nodes that live on a test's stack are not
    // handed back to any service. The suffix " by owner" shows that the caller passed a non-null
    // owner.
    void ReleaseFx(IKSerializable* a_pOwner) override
    {
        m_pLog->push_back(std::string("release ") + m_szName + (a_pOwner ? " by owner" : ""));
    }
    std::vector<std::string>* m_pLog;
    char const* m_szName;
};
}  // namespace

// Checks the identifiers on a hero built directly and on one made by the factory, which also shows
// that the class is registered. The class identifier packs both numbers given to the factory: 218
// * 64 + 2 = 13954, for class 218 of type 2.
TEST(CKHkR5HeroTest, RegistrationIdentsAndKinds)
{
    SR5Heroes h;
    EXPECT_EQ(CKHkR5Hero::c_uIdent, 13954u);
    struct SCase
    {
        unsigned m_uIdent;
        bool m_bKind;
    };
    // The last row is the telling one: 14594 is 228 * 64 + 2, so it shares the hero's type 2 but
    // has another class number, and it must be refused. A check of the type alone would let it
    // through.
    SCase const aCases[] = {{13954, true}, {13890, true}, {2, true}, {12, true}, {766, true},
                            {1022, true},  {5444, false}, {5508, false}, {14594, false}};
    IKBaseClass* pCreated = InternKCreateClassTI(2, 218);
    ASSERT_NE(pCreated, nullptr);
    for (SCase const& c : aCases)
    {
        EXPECT_EQ(h.m_Hero.IsKindOfClass(c.m_uIdent), c.m_bKind) << c.m_uIdent;
        EXPECT_EQ(pCreated->IsKindOfClass(c.m_uIdent), c.m_bKind) << c.m_uIdent;
    }
    EXPECT_EQ(pCreated->GetClassType(), 2u);
    EXPECT_EQ(pCreated->GetClassID(), 218u);
    KDeleteClass(pCreated);
}

// ---- Record ---------------------------------------------------------------------

TEST(CKHkR5HeroTest, RecordLoadsFieldByFieldAndSavesByteIdentical)
{
    SR5Heroes h;
    CKSoundDictionaryID dictionary;
    SR5RecordData d;
    // The record refers to a sound dictionary, and loading must find this same object again, so it
    // has to be set before the bytes are written and must live until the pointer is compared
    // below.
    d.m_pDictionary = &dictionary;
    CKTestMemFile in(R5RecordBytes(d));
    ASSERT_EQ(h.m_Hero.LoadR5Record(&in), 1);
    // The load must end exactly at the last byte; a field skipped or read with the wrong size
    // would shift the position.
    EXPECT_EQ(in.m_uPosition, in.m_Bytes.size());
    SR5HeroRecord const& r = h.m_Hero.m_Record;
    EXPECT_EQ(r.bPunchAllowed, d.m_au8Head[0]);
    EXPECT_EQ(r.bBiteAllowed, d.m_au8Head[7]);
    // The bytes no one uses are still kept in the record, because the save has to give back the
    // same bytes that were loaded.
    EXPECT_EQ(r.au8Unused[1], d.m_au8Head[9]);
    EXPECT_EQ(r.sPunchImpulse.m_fHorizontalSpeed, d.m_afImpulses[0]);
    EXPECT_EQ(r.sDiveShootBounceImpulse.m_fDeceleration, d.m_afImpulses[14]);
    EXPECT_EQ(r.sPunchHit.m_u8Damage, d.m_aHits[0].m_u8Damage);
    EXPECT_EQ(r.sSecondShockWaveHit.m_fKnockBack2, d.m_aHits[7].m_fKnockBack2);
    EXPECT_EQ(r.sSecondShockWaveHit.m_u8Damage, d.m_aHits[7].m_u8Damage);
    // The punch values are stored as pairs, one pair for each level: level i takes entries 2i and
    // 2i + 1. Level 4 thus has its pitch at entry 9, and level 2 its bonus at entry 4.
    EXPECT_EQ(r.asPunchLevel[4].m_fSoundPitch, d.m_afPunch[9]);
    EXPECT_EQ(r.asPunchLevel[2].m_fBonusCopy, d.m_afPunch[4]);
    // Half the bonus is worked out while loading and has no entry of its own in the test data, so
    // a change to how the bonus is loaded must keep both in step.
    EXPECT_EQ(r.asPunchLevel[2].m_fHalfBonus, d.m_afPunch[4] * 0.5f);
    EXPECT_EQ(r.asVibration[7].m_u8Motor2, d.m_aVibrations[7].m_u8Motor2);
    EXPECT_EQ(r.asVibration[7].m_fDuration, d.m_aVibrations[7].m_fDuration);
    EXPECT_EQ(r.t.fPunchChainWindow, d.m_afTuning[0]);
    EXPECT_EQ(r.t.fAvoidanceRadius, d.m_afTuning[49]);
    EXPECT_EQ(r.b.ui8PunchAngle, d.m_au8Bytes[0]);
    EXPECT_EQ(r.b.ui8ShowBeaconSearch, d.m_au8Bytes[11]);
    EXPECT_EQ(r.b.ui8Unused89, d.m_au8Bytes[13]);
    EXPECT_EQ(h.m_Hero.pSoundDictionary, &dictionary);
    // The shock waves come in the order 2, 1, 4, 5, 3.
    float const afHeldDurations[5] = {11.0f, 10.0f, 14.0f, 12.0f, 13.0f};
    // With the stored order above, the durations 10, 11, 12, 13 and 14 go to waves 2, 1, 4, 5 and
    // 3. Read back by wave number, that gives 11, 10, 14, 12, 13. Loading in plain order would
    // fail at the first wave.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(h.m_Hero.aShockWaveFx[i].m_fDuration, afHeldDurations[i]) << "wave " << i + 1;
    }
    EXPECT_EQ(h.m_Hero.aCameraQuake[1].m_u32NbAmplitudeKeys, 2u);
    EXPECT_EQ(h.m_Hero.aCameraQuake[1].m_fAmplitudeScale, 1.5f);
    CKTestMemFile out;
    ASSERT_EQ(h.m_Hero.SaveR5Record(&out), 1);
    EXPECT_EQ(out.m_Bytes, in.m_Bytes);
}

// Puts a complete hero record behind the base's data and loads with eSerializationGame. The load
// must succeed and stop at the end of the base's part, although more bytes follow, and leave the
// hero's record as it was.
TEST(CKHkR5HeroTest, RecordOfAnotherTypeReadsOnlyTheBase)
{
    SR5Heroes h;
    CKTestMemFile base;
    // The second hero writes the base's part, so its length is measured from a real save and the
    // test needs no fixed size that would go stale when the base changes.
    ASSERT_EQ(h.m_Other.Save(&base, eSerializationGame), 1);
    size_t const uBase = base.m_Bytes.size();
    std::vector<unsigned char> bytes = base.m_Bytes;
    std::vector<unsigned char> const record = R5RecordBytes(SR5RecordData());
    bytes.insert(bytes.end(), record.begin(), record.end());
    CKTestMemFile in(bytes);
    uint8_t const u8Before = h.m_Hero.m_Record.b.ui8PunchAngle;
    ASSERT_EQ(h.m_Hero.Load(&in, eSerializationGame), 1);
    EXPECT_EQ(in.m_uPosition, uBase);
    EXPECT_EQ(h.m_Hero.m_Record.b.ui8PunchAngle, u8Before);
}

// Cuts the record at each possible length, from an empty file to one byte short, and wants 0 every
// time. The two derived values are also watched: they may change only once the field they come
// from has been read in full.
TEST(CKHkR5HeroTest, LoadAnswersZeroAtTheFirstShortRead)
{
    SR5Heroes h;
    std::vector<unsigned char> const full = R5RecordBytes(SR5RecordData());
    // Where fields 16 and 57 end: nothing derived from them before they are whole.
    constexpr size_t c_uField16End = 10 + 60 + 9;
    // Field 16 ends at byte 79: ten head bytes, 60 bytes of impulses and the first nine-byte hit.
    // Then come seven more hits, 40 bytes of punch levels, 56 of vibrations and 32 floats of
    // tuning, so field 57 ends at 79 + 63 + 40 + 56 + 128 = 366. Changing the record's layout
    // means changing both sums.
    constexpr size_t c_uField57End = c_uField16End + 7 * 9 + 40 + 56 + 32 * 4;
    for (size_t uLength = 0; uLength < full.size(); ++uLength)
    {
        // Both marks are set again on each pass, because a longer cut gets far enough to overwrite
        // them and the next pass must not see what the last one left.
        h.m_Hero.ui8FuryLevel2Bonus = 77;
        h.m_Hero.fDiveShootRadius = -5.0f;
        CKTestMemFile in(std::vector<unsigned char>(full.begin(), full.begin() + long(uLength)));
        EXPECT_EQ(h.m_Hero.LoadR5Record(&in), 0) << "cut at " << uLength;
        EXPECT_LE(in.m_uPosition, uLength);
        if (uLength < c_uField16End)
        {
            EXPECT_EQ(h.m_Hero.ui8FuryLevel2Bonus, 77) << "cut at " << uLength;
        }
        if (uLength < c_uField57End)
        {
            EXPECT_EQ(h.m_Hero.fDiveShootRadius, -5.0f) << "cut at " << uLength;
        }
    }
    // The uncut bytes must load, which shows that the zeros above came from the cuts and not from
    // a record that is bad in itself.
    CKTestMemFile in(full);
    EXPECT_EQ(h.m_Hero.LoadR5Record(&in), 1);
}

// The rows fit whole-number division with a floor: damage / 4 but at least 1 for level 2, and
// damage / 2 but at least 2 for level 3. Damage 6 gives 1 and 3, damage 255 gives 63 and 127, and
// damage 0 still gives 1 and 2.
TEST(CKHkR5HeroTest, FuryBonusesDerivedFromThePunchDamage)
{
    SR5Heroes h;
    struct SCase
    {
        uint8_t m_u8Damage, m_u8Level2, m_u8Level3;
    };
    SCase const aCases[] = {{0, 1, 2}, {1, 1, 2}, {2, 1, 2},  {3, 1, 2},  {4, 1, 2},
                            {6, 1, 3}, {8, 2, 4}, {12, 3, 6}, {255, 63, 127}};
    for (SCase const& c : aCases)
    {
        SR5RecordData d;
        d.m_aHits[0].m_u8Damage = c.m_u8Damage;
        CKTestMemFile in(R5RecordBytes(d));
        ASSERT_EQ(h.m_Hero.LoadR5Record(&in), 1);
        EXPECT_EQ(h.m_Hero.ui8FuryLevel2Bonus, c.m_u8Level2) << int(c.m_u8Damage);
        EXPECT_EQ(h.m_Hero.ui8FuryLevel3Bonus, c.m_u8Level3) << int(c.m_u8Damage);
    }
}

TEST(CKHkR5HeroTest, DiveShootCopiesAreKeptAndNotSaved)
{
    SR5Heroes h;
    SR5RecordData d;
    std::vector<unsigned char> const bytes = R5RecordBytes(d);
    CKTestMemFile in(bytes);
    ASSERT_EQ(h.m_Hero.LoadR5Record(&in), 1);
    // The tuning floats begin at field 26, so an index is the field number less 26: field 56 is
    // entry 30 and field 57 is entry 31, the last of the 32.
    EXPECT_EQ(h.m_Hero.fDiveShootRadius, d.m_afTuning[56 - 26]);
    EXPECT_EQ(h.m_Hero.fDiveShootHeight, d.m_afTuning[57 - 26]);
    // A dive shoot rescales the fields; the copies stay and Save writes the fields.
    h.m_Hero.m_Record.t.fDiveShootValue *= 1.3f;
    h.m_Hero.m_Record.t.fDiveShootAttackRadius *= 1.3f;
    EXPECT_EQ(h.m_Hero.fDiveShootRadius, d.m_afTuning[56 - 26]);
    // The expected data takes over the rescaled fields, since a save made during a dive shoot
    // writes the values as they are at that moment. The unscaled copies have no place in the saved
    // bytes.
    d.m_afTuning[56 - 26] = h.m_Hero.m_Record.t.fDiveShootValue;
    d.m_afTuning[57 - 26] = h.m_Hero.m_Record.t.fDiveShootAttackRadius;
    CKTestMemFile out;
    ASSERT_EQ(h.m_Hero.SaveR5Record(&out), 1);
    EXPECT_EQ(out.m_Bytes, R5RecordBytes(d));
}

// ---- State tables ---------------------------------------------------------------

TEST(CKHkR5HeroTest, StateTablesSortByPriorityWithTheirFirstAnimations)
{
    SR5Heroes h;
    CKHkR5Hero const& r = h.m_Hero;
    // These counts are asserted, not just expected, because the loops below index the sorted
    // tables with the same fixed numbers and would run past the end of a shorter one.
    ASSERT_EQ(r.m_IAEngine.GetCount(), 11);
    ASSERT_EQ(r.m_FightEngine.GetCount(), 12);
    ASSERT_EQ(r.m_DynamicEngine.GetCount(), 8);
    ASSERT_EQ(r.m_AnimEngine.GetCount(), 21);
    std::vector<int> ia, fight, dynamics;
    for (int i = 0; i < 11; ++i)
    {
        ia.push_back(r.m_pSortedIAStates[i].m_u8Priority);
    }
    for (int i = 0; i < 12; ++i)
    {
        fight.push_back(r.m_pSortedFightStates[i].m_u8Priority);
    }
    for (int i = 0; i < 8; ++i)
    {
        dynamics.push_back(r.m_pSortedDynamicStates[i].m_u8Priority);
    }
    // Priorities fall strictly in each table with no two alike, so the order does not depend on
    // how the sort treats equals. A new state needs a priority of its own to keep it that way, and
    // the state with priority 0 comes last.
    EXPECT_EQ(ia, (std::vector<int>{45, 40, 38, 35, 32, 30, 22, 20, 15, 10, 0}));
    EXPECT_EQ(fight, (std::vector<int>{40, 39, 38, 30, 25, 22, 20, 15, 12, 10, 5, 0}));
    EXPECT_EQ(dynamics, (std::vector<int>{40, 35, 30, 25, 20, 15, 10, 0}));
    // Animation rows: (priority, first animation) in sorted order.
    std::vector<std::pair<int, int>> anim;
    for (int i = 0; i < 21; ++i)
    {
        anim.emplace_back(r.m_pSortedAnimStates[i].m_u8Priority, r.m_pSortedAnimStates[i].m_u16BaseAnim);
    }
    EXPECT_EQ(anim, (std::vector<std::pair<int, int>>{{80, 26}, {60, 61}, {50, 58}, {49, 59}, {48, 60}, {45, 52},
                                                       {40, 42}, {37, 48}, {35, 47}, {32, 50}, {31, 41}, {30, 31},
                                                       {28, 57}, {25, 28}, {22, 29}, {20, 16}, {15, 7},  {10, 6},
                                                       {7, 64},  {5, 1},   {0, 0}}));
    // The base's rows keep the base's functions.
    EXPECT_TRUE(CKHkR5Hero::IAStateTable()[3].m_pfState == &IKHkHero::IAStateGoToStaticPos);
    EXPECT_TRUE(CKHkR5Hero::AnimStateTable()[4].m_pfState == &IKHkHero::AnimStateJump);
    EXPECT_TRUE(CKHkR5Hero::DynamicStateTable()[5].m_pfEvaluate == &IKHkHero::EvaluateDynamicStateSwim);
}

TEST(CKHkR5HeroTest, ThisGamesIAEvaluationsReadTheFlagsAndFightAction)
{
    SR5Heroes h;
    CKHkR5Hero& r = h.m_Hero;
    struct SCase
    {
        uint32_t m_u32Action;
        uint8_t m_u8Fight;
        bool m_bGroundDeath, m_bDoNothing;
    };
    // A ground death holds with bit 22 alone and is refused once bit 23 joins it. Doing nothing
    // holds in the rows with fight actions 14 and 17 and is refused in those with 13 and 18, just
    // outside them.
    SCase const aCases[] = {{0, 0, false, false},       {1u << 22, 13, true, false}, {3u << 22, 14, false, true},
                            {1u << 23, 17, false, true}, {1u << 22, 18, true, false}};
    for (SCase const& c : aCases)
    {
        r.ui32ActionFlags = c.m_u32Action;
        r.SetFightAction(c.m_u8Fight);
        // Both tests are called without a clock, so they have to decide from the hero's own state
        // and must not read the time.
        EXPECT_EQ(r.EvaluateIAStateGroundDeath(nullptr, 6), c.m_bGroundDeath) << c.m_u32Action;
        EXPECT_EQ(r.EvaluateIAStateDoNothing(nullptr, 10), c.m_bDoNothing) << int(c.m_u8Fight);
    }
}

// ---- IA states: deaths and first-person camera ----------------------------------

TEST(CKHkR5HeroTest, AGroundDeathTellsTheHostAndTakesTheFuryAndInputsUntilReinitialised)
{
    // Takes the ground death through enter, update and leave. Leaving frees the hero's dynamics
    // and starts the host's fade-out but keeps the dead flag, so the state would be chosen again
    // until InitializeDatas clears it.
    SR5Heroes h;
    CTestR5Hero& r = h.m_Hero;
    r.m_bLogSteps = true;
    r.ui32ActionFlags = CKHkR5Hero::c_u32ActionDead;
    r.ui8FuryLevel = 2;
    r.ui8FuryHits = 5;
    r.fFuryTime = 3.0f;
    ASSERT_GT(r.m_u8InputCount, 0);
    // The inputs are filled with a value other than zero so that their clearing can be seen, and
    // the assertion before it makes sure there is at least one input, or the count below would
    // prove nothing.
    std::fill(r.m_pu8InputStates, r.m_pu8InputStates + r.m_u8InputCount, uint8_t(7));
    r.IAStateGroundDeath(&h.m_Time, eStateEnter, 6);
    EXPECT_EQ(h.m_Host.m_uDeaths, 1u);
    EXPECT_EQ(r.m_u32DynamicFlags & CKHkR5Hero::c_u32DynamicDeadStill, CKHkR5Hero::c_u32DynamicDeadStill);
    EXPECT_EQ(r.ui8FuryLevel, 0);
    EXPECT_EQ(r.ui8FuryHits, 0);
    EXPECT_EQ(r.fFuryTime, -1000.0f);
    EXPECT_EQ(std::count(r.m_pu8InputStates, r.m_pu8InputStates + r.m_u8InputCount, 0), r.m_u8InputCount);
    EXPECT_EQ(r.m_Log, std::vector<std::string>{"NotifyPunchLevel 0 0"});
    // An update answers the state's own number, 6, which means that the hero stays in it.
    EXPECT_EQ(r.IAStateGroundDeath(&h.m_Time, eStateUpdate, 6), 6);
    r.IAStateGroundDeath(&h.m_Time, eStateLeave, 0);
    EXPECT_EQ(r.m_u32DynamicFlags & CKHkR5Hero::c_u32DynamicDeadStill, 0u);
    EXPECT_EQ(h.m_Host.m_uDeathFadeOuts, 1u);
    EXPECT_EQ(r.ui32ActionFlags, CKHkR5Hero::c_u32ActionDead) << "only the reinitialisation ends it";
    EXPECT_TRUE(r.EvaluateIAStateGroundDeath(&h.m_Time, 6));
    r.InitializeDatas(true);
    EXPECT_FALSE(r.EvaluateIAStateGroundDeath(&h.m_Time, 6));
}

TEST(CKHkR5HeroTest, AFallOnDeadlyGroundKillsTheLeaderAndPutsAFollowerBack)
{
    SR5Heroes h;
    // A fall sets both bits together. The second one is what keeps EvaluateIAStateGroundDeath from
    // claiming the same death.
    uint32_t const u32Dead = CKHkR5Hero::c_u32ActionDead | CKHkR5Hero::c_u32ActionFallDeath;
    // The leader: the player takes the fall's damage, the hero moves freely.
    CTestR5Hero& r = h.m_Hero;
    r.m_bLogSteps = true;
    r.ui8FuryLevel = 3;
    r.IAStateFallDeath(&h.m_Time, eStateEnter, 7);
    EXPECT_EQ(r.m_Log, (std::vector<std::string>{"PlayerTakeDeathDamage", "NotifyPunchLevel 0 0"}));
    EXPECT_EQ(r.ui32ActionFlags & u32Dead, u32Dead);
    EXPECT_NE(r.m_u32StateFlags & IKHkHero::eStateNoGroundContact, 0u);
    EXPECT_EQ(r.m_u32DynamicFlags & CKHkR5Hero::c_u32DynamicDeadStill, CKHkR5Hero::c_u32DynamicDeadStill);
    EXPECT_EQ(r.ui8FuryLevel, 0);
    EXPECT_FALSE(r.EvaluateIAStateGroundDeath(&h.m_Time, 6)) << "a fall is not a ground death";
    // Unlike the ground death, leaving a fall clears the death bits itself, along with the missing
    // ground contact and the stillness, so the leader can go on without being reinitialised.
    r.IAStateFallDeath(&h.m_Time, eStateLeave, 0);
    EXPECT_EQ(r.ui32ActionFlags & u32Dead, 0u);
    EXPECT_EQ(r.m_u32StateFlags & IKHkHero::eStateNoGroundContact, 0u);
    EXPECT_EQ(r.m_u32DynamicFlags & CKHkR5Hero::c_u32DynamicDeadStill, 0u);
    EXPECT_EQ(h.m_Host.m_uDeaths, 1u);
    EXPECT_EQ(h.m_Host.m_uDeathFadeOuts, 1u);
    // A follower costs nothing: back where it was walking to.
    CTestR5Hero& f = h.m_Other;
    f.m_bLogSteps = true;
    f.ui8FuryLevel = 2;
    f.m_vPosition = CVector3(9.0f, -4.0f, 9.0f);
    f.m_vTrackingTarget = CVector3(3.0f, 0.0f, 4.0f);
    f.m_vTrackingTargetDirection = CVector3(0.0f, 0.0f, 1.0f);
    // For a follower, entering the state only moves him to his tracking target: no damage to the
    // player, no death bits, and his fury stays at 2. The host's counters were checked before
    // this, so they cover the leader alone.
    f.IAStateFallDeath(&h.m_Time, eStateEnter, 7);
    EXPECT_TRUE(f.m_Log.empty());
    EXPECT_EQ(f.ui32ActionFlags & u32Dead, 0u);
    EXPECT_EQ(f.ui8FuryLevel, 2);
    EXPECT_EQ(f.m_vPosition.x, 3.0f);
    EXPECT_EQ(f.m_vPosition.z, 4.0f);
    EXPECT_EQ(f.m_u32StateFlags & IKHkHero::eStateNoGroundContact, 0u);
}

TEST(CKHkR5HeroTest, AFallDeathNeedsAContactWithGroundMarkedDeadly)
{
    SR5Heroes h;
    CKHkR5Hero& r = h.m_Hero;
    CGround ground;
    struct SCase
    {
        int32_t m_i32Kind;
        uint16_t m_u16Flags;
        bool m_bGround;
        bool m_bWant;
    };
    // Three things must hold together: a contact of kind 1 or 2, ground under it, and bit 0x10 in
    // the ground's flags. The row with 0x11 shows that other bits do no harm, and the one with
    // 0x01 that they are not enough.
    SCase const aCases[] = {{1, 0x10, true, true},  {2, 0x11, true, true},  {0, 0x10, true, false},
                            {4, 0x10, true, false}, {1, 0x01, true, false}, {1, 0x10, false, false}};
    for (SCase const& c : aCases)
    {
        ground.m_ui16Flags = c.m_u16Flags;
        r.m_GroundContact.m_i32State = c.m_i32Kind;
        r.m_GroundContact.m_pMesh = c.m_bGround ? &ground : nullptr;
        EXPECT_EQ(r.EvaluateIAStateFallDeath(&h.m_Time, 7), c.m_bWant)
            << c.m_i32Kind << " " << c.m_u16Flags << " " << c.m_bGround;
    }
    // The ground is declared after the heroes and so is destroyed before them; the contact must
    // let go of it before the heroes are torn down.
    r.m_GroundContact.m_pMesh = nullptr;
}

TEST(CKHkR5HeroTest, TheFirstPersonCameraTogglesOnPressesAtRestAndEndsOnAMove)
{
    SR5Heroes h;
    khero::CHeroSticks sticks;
    CTestR5Hero& r = h.m_Hero;
    uint32_t const u32Key = 1u << IKVirtualSticks::eKeyFirstPersonCamera;
    struct SStep
    {
        char const* m_pName;
        bool m_bKey;
        float m_fSpeed;
        uint32_t m_u32Dynamic;
        bool m_bWant;
    };
    // The rows form one sequence and not separate cases: each starts from the camera and key state
    // that the row before left. The released rows are needed because only a fresh press toggles,
    // so moving or dropping one changes the results after it.
    SStep const aSteps[] = {
        {"a press while walking does nothing", true, 0.5f, 0, false},
        {"released", false, 0.0f, 0, false},
        {"a press at rest enters", true, 0.0f, 0, true},
        {"held down: no second toggle", true, 0.0f, 0, true},
        {"released: stays", false, 0.0f, 0, true},
        {"a second press leaves", true, 0.0f, 0, false},
        {"released", false, 0.0f, 0, false},
        {"entered again", true, 0.0f, 0, true},
        {"moving leaves", false, 0.25f, 0, false},
        {"entered again", true, 0.0f, 0, true},
        {"an impact leaves", false, 0.0f, IKHkHero::eDynImpact, false},
        {"entered again", true, 0.0f, 0, true},
    };
    for (SStep const& step : aSteps)
    {
        sticks.m_u32Stroke = step.m_bKey ? u32Key : 0;
        r.m_fHorizontalSpeed = step.m_fSpeed;
        // Only the impact bit is replaced; the other dynamic flags carry over from one step to the
        // next.
        r.m_u32DynamicFlags = (r.m_u32DynamicFlags & ~IKHkHero::eDynImpact) | step.m_u32Dynamic;
        r.IAManager(&h.m_Time);
        EXPECT_EQ((r.ui32ActionFlags & CKHkR5Hero::c_u32ActionFirstPerson) != 0, step.m_bWant) << step.m_pName;
    }
    // Losing control leaves it.
    sticks.m_u32Stroke = 0;
    // The last step above left the camera on, so it is the loss of control that must switch it off
    // here, with the key up and the hero at rest.
    r.m_u32ControlFlags |= IKHkHero::eCtrlHeld;
    r.IAManager(&h.m_Time);
    EXPECT_EQ(r.ui32ActionFlags & CKHkR5Hero::c_u32ActionFirstPerson, 0u);
    r.m_u32ControlFlags &= ~IKHkHero::eCtrlHeld;
}

// ---- Queries --------------------------------------------------------------------

TEST(CKHkR5HeroTest, TakeControlByPriorityFightActionAndImpact)
{
    SR5Heroes h;
    CKHkR5Hero& r = h.m_Hero;
    // For each fight action: whether priorities 0, 1, 2, 3 are allowed without impact.
    for (int iAction = 0; iAction <= 24; ++iAction)
    {
        r.SetFightAction(uint8_t(iAction));
        bool const bCombo = iAction >= 18;
        bool const bHolding = iAction >= 5 && iAction <= 7;
        // Priority 0 needs a hero with no fight action, priority 1 gives way to holding (5 to 7)
        // and to combos (18 and up), priority 2 gives way to combos only, and priority 3 to
        // neither. Fight action 6 thus yields no, no, yes, yes.
        bool const abWant[4] = {iAction == 0, !bCombo && !bHolding, !bCombo, true};
        for (uint32_t uImpact : {0u, uint32_t(IKHkHero::eDynImpact)})
        {
            r.m_u32DynamicFlags = uImpact;
            for (uint32_t uPriority = 0; uPriority < 4; ++uPriority)
            {
                // An impact refuses priorities 0 to 2 whatever the fight action is; priority 3
                // still gets through.
                bool const bWant = uPriority == 3 || (abWant[uPriority] && uImpact == 0);
                EXPECT_EQ(r.ChildIsExternCanTakeControl(EHeroTakeControlPriority(uPriority)), bWant)
                    << "action " << iAction << " priority " << uPriority << " impact " << (uImpact != 0);
            }
        }
    }
    // Held already: never.
    r.SetFightAction(0);
    r.m_u32DynamicFlags = 0;
    r.m_u32ControlFlags = IKHkHero::eCtrlHeld;
    for (uint32_t uPriority = 0; uPriority < 4; ++uPriority)
    {
        // Control that is already held beats even priority 3, which neither a combo nor an impact
        // could stop above.
        EXPECT_FALSE(r.ChildIsExternCanTakeControl(EHeroTakeControlPriority(uPriority)));
    }
}

TEST(CKHkR5HeroTest, ComboAndHandQueriesByFightAction)
{
    SR5Heroes h;
    CKHkR5Hero& r = h.m_Hero;
    for (int iAction = 0; iAction <= 24; ++iAction)
    {
        r.SetFightAction(uint8_t(iAction));
        // The three combos own neighbouring ranges of fight actions: 18 and 19, 20 to 22, 23 and
        // 24. Adding an action inside a range shifts the later ones, and the queries must move
        // with them.
        bool const abCombo[3] = {iAction == 18 || iAction == 19, iAction >= 20 && iAction <= 22,
                                 iAction == 23 || iAction == 24};
        for (uint8_t u8Combo = 0; u8Combo < 3; ++u8Combo)
        {
            EXPECT_EQ(r.ExtIsUnderSpecificCombo(u8Combo), abCombo[u8Combo]) << iAction << " " << int(u8Combo);
        }
        // Combo numbers past the last one answer no during any fight action, including those that
        // belong to a combo.
        EXPECT_FALSE(r.ExtIsUnderSpecificCombo(3)) << iAction;
        EXPECT_FALSE(r.ExtIsUnderSpecificCombo(255)) << iAction;
        EXPECT_EQ(r.ExtIsUnderCombo(), abCombo[0] || abCombo[1] || abCombo[2]) << iAction;
        // Fight action 13 counts as having an enemy in hand although the control test above does
        // not treat it as holding; the two sets differ, so one cannot stand in for the other.
        bool const bHand = iAction == 5 || iAction == 6 || iAction == 7 || iAction == 13;
        EXPECT_EQ(r.ExtHasEnemyInHand(), bHand) << iAction;
        EXPECT_EQ(r.ExtIsPowerHammering(), iAction == 13) << iAction;
        // The mask grows by single bits: 16 as a rule, 16 + 32 = 48 for action 9, and 16 + 32 + 64
        // = 112 for action 10.
        uint16_t const u16Mask = iAction == 10 ? 112 : iAction == 9 ? 48 : 16;
        EXPECT_EQ(r.GroundDontLandMask(), u16Mask) << iAction;
    }
}

TEST(CKHkR5HeroTest, ActivateTrailResetsOnceAndIgnoresAnIndexPastTheTrails)
{
    SR5Heroes h;
    CKHkR5Hero& r = h.m_Hero;
    CTrailNodeFx node;
    node.m_ui32Flags |= 1u << 7;  // fixed anchors
    node.m_ppTrails = new STrailNodeData*[1];
    node.m_ui32TrailCount = 1;
    STrailNodeData* pTrail = new STrailNodeData;
    node.m_ppTrails[0] = pTrail;
    pTrail->m_ui32PointsPerSide = 3;
    pTrail->m_pCtrlPts = new CVector3[6];
    pTrail->m_vFixedA = CVector3(1.0f, 2.0f, 3.0f);
    IKSerializable* apTrails[1] = {&node};
    r.m_ppTrails = apTrails;  // the group gives one trail
    // Puts values into the trail that a reset would overwrite: points at 99 and a fade counter of
    // 0. Whether they survive a call shows whether that call did a reset.
    auto const scramble = [pTrail] {
        for (int k = 0; k < 6; ++k)
        {
            pTrail->m_pCtrlPts[k] = CVector3(99.0f, 99.0f, 99.0f);
        }
        pTrail->m_ui8FadeCounter = 0;
    };
    scramble();
    r.ExtActivateTrailFx(0, true);
    EXPECT_EQ(pTrail->m_ui8Flags & CTrailNodeFx::c_u8Emitting, CTrailNodeFx::c_u8Emitting);
    // The reset pulls the points to the anchor, whose x is 1, and sets the fade counter to the
    // number of points on a side, 3.
    EXPECT_EQ(pTrail->m_pCtrlPts[0].x, 1.0f);
    EXPECT_EQ(pTrail->m_ui8FadeCounter, 3);
    EXPECT_EQ(r.ui8ActiveTrail, 0);
    scramble();
    r.ExtActivateTrailFx(0, true);  // already on: no second reset
    EXPECT_EQ(pTrail->m_pCtrlPts[0].x, 99.0f);
    EXPECT_EQ(pTrail->m_ui8FadeCounter, 0);
    EXPECT_EQ(r.ui8ActiveTrail, 0);
    // Indices at or past the trail count change nothing (nor read past the table).
    for (uint8_t u8Index : {uint8_t(1), uint8_t(7), uint8_t(255)})
    {
        // Index 1 is the first one past the single trail. The call asks to switch off, so a
        // missing range check would show up as a cleared emitting flag or a forgotten active
        // trail, besides reading beyond the one-entry table.
        r.ExtActivateTrailFx(u8Index, false);
        EXPECT_EQ(pTrail->m_ui8Flags & CTrailNodeFx::c_u8Emitting, CTrailNodeFx::c_u8Emitting);
        EXPECT_EQ(r.ui8ActiveTrail, 0) << int(u8Index);
    }
    // Switching off also refills the fade counter to 3 and leaves the hero with no active trail,
    // so the number in ui8ActiveTrail counts only while that trail is on.
    r.ExtActivateTrailFx(0, false);
    EXPECT_EQ(pTrail->m_ui8Flags & CTrailNodeFx::c_u8Emitting, 0);
    EXPECT_EQ(pTrail->m_ui8FadeCounter, 3);
    EXPECT_EQ(r.ui8ActiveTrail, CKHkR5Hero::c_u8NoTrail);
    // The table is a local array of this test, so the hero must forget it before the fixture
    // destroys him.
    r.m_ppTrails = nullptr;
}

TEST(CKHkR5HeroTest, MirrorSettingsFollowTheHeroIndex)
{
    SR5Heroes h;
    EXPECT_EQ(h.m_Hero.GetMirrorEntitySettings(), h.m_Host.GetHeroEntitySettings(0));
    EXPECT_EQ(h.m_Other.GetMirrorEntitySettings(), h.m_Host.GetHeroEntitySettings(1));
    // Without this the two checks above could pass on a host that gives both heroes the same
    // settings.
    EXPECT_NE(h.m_Hero.GetMirrorEntitySettings(), h.m_Other.GetMirrorEntitySettings());
}

// ---- Messages -------------------------------------------------------------------

TEST(CKHkR5HeroTest, HitAndMonolithMessagesWithoutDataAnswerTwoAndChangeNothing)
{
    SR5Heroes h;
    CKHkR5Hero& r = h.m_Hero;
    r.ui32ActionFlags = 0x12345678;
    r.ui32FightFlags = 0x0F0;
    r.SetFightAction(9);
    // These five ids need a data pointer. Without one the answer is 2, and the flag words and the
    // fight action, set beforehand to values easy to recognise, must come through untouched.
    for (unsigned short u16Id : {0x0403, 0x1303, 0x1304, 0x2801, 0x2802})
    {
        EXPECT_EQ(r.MessageProc(u16Id, nullptr), 2u) << std::hex << u16Id;
        EXPECT_EQ(r.ui32ActionFlags, 0x12345678u);
        EXPECT_EQ(r.ui32FightFlags, 0x0F0u);
        EXPECT_EQ(r.GetFightAction(), 9);
    }
    // With data the hit messages are taken.
    uint8_t au8Record[64] = {};
    for (unsigned short u16Id : {0x0403, 0x1303, 0x1304})
    {
        EXPECT_EQ(r.MessageProc(u16Id, au8Record), 0u) << std::hex << u16Id;
    }
    // Neither handler takes another id.
    EXPECT_EQ(r.MessageProc(0x0977, nullptr), 1u);
}

TEST(CKHkR5HeroTest, MessageAnswerCombinesTheBaseAndTheHero)
{
    struct SCase
    {
        unsigned m_uBase;
        bool m_bTaken, m_bHitWithoutData;
        unsigned m_uWant;
    };
    // A base answer of 2 or more stands whatever the hero says. Below that, a hit without data
    // gives 2, a message the hero took gives 0, and otherwise the base's answer passes through. So
    // base 1 with the hero taking it becomes 0, while base 3 stays 3.
    SCase const aCases[] = {
        {0, false, false, 0}, {0, true, false, 0}, {0, false, true, 2}, {1, false, false, 1}, {1, true, false, 0},
        {1, false, true, 2},  {2, false, false, 2}, {2, true, false, 2}, {3, false, true, 3}, {3, true, false, 3},
    };
    for (SCase const& c : aCases)
    {
        EXPECT_EQ(CKHkR5Hero::CombineMessageAnswers(c.m_uBase, c.m_bTaken, c.m_bHitWithoutData), c.m_uWant)
            << c.m_uBase << " " << c.m_bTaken << " " << c.m_bHitWithoutData;
    }
}

// ---- Frame ----------------------------------------------------------------------

TEST(CKHkR5HeroTest, UpdateRunsItsStepsInOrderAndClearsTheFlagWords)
{
    SR5Heroes h;
    SR5EnemyLevel level;
    // Ten listed enemies, all ten stunned, are just enough for the report step to appear at the
    // end of the log.
    level.List(10, 10);
    CTestR5Hero& r = h.m_Hero;
    r.m_bLogSteps = true;
    r.ui32ActionFlags = 0xFFFFFFFF;
    r.ui32FightFlags = 0xFFFFFFFF;
    // The hero must be on the ground here, because bit 21 of the action flags is cleared only
    // there; the second half of the test checks the airborne case.
    r.m_u32DynamicFlags &= ~IKHkHero::eDynInAir;
    r.Update(&h.m_Time);
    // Step 1 cleared 9-17 and 24-26 (action) and 2 (fight) before step 2;
    // step 6 cleared 4-7, 19 and 21 (on the ground), and 3, 6-9 (fight); the
    // IA let the first-person latch (29) go, its key not being down.
    EXPECT_EQ(r.m_Log, (std::vector<std::string>{
                           "UpdateDynamic action=f8fc01ff fight=fffffffb",
                           "UpdateFight",
                           "VibrationManager",
                           "CameraModeManager",
                           "TimeScaleManager",
                           "KGLObjectVisibilityManager",
                           "IAManager",
                           "AnimationManager action=d8fc01ff fight=fffffffb",
                           "ReportStun10Soldiers",
                       }));
    // Worked out, the action word ends as 0xD8D4010F: 0xD8FC01FF without bits 4 to 7, 19 and 21.
    // The fight word ends as 0xFFFFFC33, that is 0xFFFFFFFB without bits 3 and 6 to 9.
    EXPECT_EQ(r.ui32ActionFlags, 0xD8FC01FFu & ~((0xFu << 4) | (1u << 19) | (1u << 21)));
    EXPECT_EQ(r.ui32FightFlags, 0xFFFFFFFBu & ~((1u << 3) | (0xFu << 6)));
    // Airborne, bit 21 stays.
    r.ui32ActionFlags = 1u << 21;
    r.m_u32DynamicFlags |= IKHkHero::eDynInAir;
    r.m_bLogSteps = false;
    r.Update(&h.m_Time);
    EXPECT_EQ(r.ui32ActionFlags & (1u << 21), 1u << 21);
}

// The game's own steps 2 and 4 run for real around the fight step: the
// dynamics step has allowed the potion's fastest run when the fight runs,
// then the vibration, the camera mode, the time scale and the model's
// visibility, before the base's frame.
TEST(CKHkR5HeroTest, UpdateRunsTheGamesDynamicsBeforeTheFightAndItsFeedbackAfter)
{
    class COrderHero : public CTestR5Hero
    {
    public:
        // Logs first and then calls the game's own step by its class name, going past the test
        // hero's version of it.
        void UpdateDynamic(IKTime* a_pTime) override
        {
            Log("UpdateDynamic");
            CKHkR5Hero::UpdateDynamic(a_pTime);
        }
        // Replaces the fight and only records whether the fastest run is allowed at that moment.
        // The dynamics step must already have decided it, so swapping the two steps would change
        // this line of the log.
        void UpdateFight(IKTime*) override
        {
            Log(std::string("UpdateFight, fastest run ") +
                (m_pSpeedModes[c_u8FastestSpeedMode].m_u8Enabled ? "allowed" : "refused"));
        }
        void VibrationManager(IKTime* a_pTime) override { CKHkR5Hero::VibrationManager(a_pTime); }
        void CameraModeManager(IKTime* a_pTime) override { CKHkR5Hero::CameraModeManager(a_pTime); }
        void TimeScaleManager(IKTime* a_pTime) override { CKHkR5Hero::TimeScaleManager(a_pTime); }
        // Logs after the call, unlike the dynamics step, because what matters is the state in
        // which the step leaves the model.
        void KGLObjectVisibilityManager(IKTime* a_pTime) override
        {
            CKHkR5Hero::KGLObjectVisibilityManager(a_pTime);
            CSGLeaf const* pModel = ExtGetMovable();
            Log(pModel && pModel->IsHidden() ? "model hidden" : "model shown");
        }
    };
    // What the steps ask of the world, in the hero's own log.
    class COrderOutlet : public CKR5ComboOutlet
    {
    public:
        explicit COrderOutlet(CTestR5Hero* a_pHero) : m_pHero(a_pHero) {}
        void PadTimedVibration(IKSerializable*, uint8_t a_u8Channel, uint8_t, uint8_t, float) override
        {
            m_pHero->Log("vibration " + std::to_string(a_u8Channel));
        }
        void CameraSectorMode(uint8_t a_u8Mode) override { m_pHero->Log("camera mode " + std::to_string(a_u8Mode)); }
        void SetTimeScale(float a_fScale) override { m_pHero->Log("time scale " + std::to_string(int(a_fScale))); }
        CTestR5Hero* m_pHero;
    };
    class CPotion : public IKSerializable, public IKR5LevelPotion
    {
    public:
        unsigned GetClassType() const override { return 4; }
        unsigned GetClassID() const override { return 88; }
        bool ExtActivatePotion() override { return true; }
        bool IsPotionActive(unsigned) const override { return true; }
        void PausePotion() override {}
        void ResumePotion() override {}
        void ExtStopPotionSound() override {}
        void SetGamePaused(bool) override {}
    };
    kgl::CGraphicWorld graphic;
    CR5HeroHost host;
    khero::SGroupCounts counts;
    counts.m_u8SpeedModes = 4;
    // The counts are a static of the test group, set just before the group is built and put back
    // right after it, so that groups built by later tests do not inherit four speed modes.
    khero::CTestHeroGroup::s_NextCounts = counts;
    CTestR5HeroGroup group;
    khero::CTestHeroGroup::s_NextCounts = khero::SGroupCounts();
    COrderHero corlan;
    group.m_apTable[0] = &corlan;
    corlan.m_pHeroGroup = &group;
    SetR5GroundTuning(corlan);
    corlan.FirstTimeInitializeDatas();
    corlan.InitializeDatas(true);
    COrderOutlet outlet(&corlan);
    corlan.m_pOutlet = &outlet;
    corlan.m_Record.asVibration[0] = {1, 100, 200, 0.5f};
    CNode model;
    // The model starts out hidden, and the visibility step is expected to show it.
    model.m_ui32Flags |= CSGLeaf::eFlagHidden;
    corlan.m_apRefs[1] = &model;
    CPotion potion;
    CKR5GameManager manager;
    manager.m_pLevelPotionGroup = &potion;
    // The game manager is reached through a global. The old one is kept here and put back at the
    // end, or later tests would find a pointer to this test's dead object.
    IKGameManager* pSaved = g_pYellowPages->GetKGameManager();
    g_pYellowPages->SetKGameManager(&manager);
    kgl::CFxClock time{IKTime::eRunning, 0.125f, 0.125f, 0.125f};
    corlan.m_u32DynamicFlags = (corlan.m_u32DynamicFlags & ~IKHkHero::eDynInAir) | IKHkHero::eDynHitTaken;
    corlan.m_Log.clear();
    corlan.m_bLogSteps = true;
    corlan.Update(&time);
    std::vector<std::string> const want = {
        "UpdateDynamic", "UpdateFight, fastest run allowed", "vibration 0", "camera mode 5", "time scale 1",
        "model shown",   "IAManager",
    };
    // Only the first seven entries are compared, as the rest of the frame may log more. The size
    // is asserted first because the range below would otherwise reach past the end of the log.
    ASSERT_GE(corlan.m_Log.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(corlan.m_Log.begin(), corlan.m_Log.begin() + long(want.size())), want);
    // In the air under the potion the leader Corlan has no fastest run.
    corlan.m_Log.clear();
    corlan.m_u32DynamicFlags |= IKHkHero::eDynInAir;
    corlan.Update(&time);
    ASSERT_GE(corlan.m_Log.size(), 2u);
    // Entry 1 is the fight step, which follows the dynamics step in entry 0. The potion is still
    // active, so being in the air is what refuses the run.
    EXPECT_EQ(corlan.m_Log[1], "UpdateFight, fastest run refused");
    g_pYellowPages->SetKGameManager(pSaved);
    manager.m_pLevelPotionGroup = nullptr;
    corlan.m_apRefs[1] = nullptr;
    // This hero is built without SR5Heroes, so the test has to undo his links itself. The model,
    // the potion and the manager are declared after him and are gone before his own destructor
    // runs.
    corlan.m_pHeroGroup = nullptr;
    corlan.Destroy();
}

TEST(CKHkR5HeroTest, AchievementReportedAtTenStunnedEnemiesOncePerFrame)
{
    struct SCase
    {
        unsigned m_uListed, m_uStunned, m_uFrames, m_uWant;
    };
    // The stunned count decides and not the length of the list: 12 listed with 9 stunned report
    // nothing. The report repeats on each frame that finds ten or more, so three frames with ten
    // stunned give three reports.
    SCase const aCases[] = {{0, 0, 1, 0}, {9, 9, 2, 0}, {12, 9, 2, 0}, {10, 10, 1, 1},
                            {10, 10, 3, 3}, {12, 12, 2, 2}, {12, 11, 1, 1}};
    for (SCase const& c : aCases)
    {
        // Fresh heroes for each case start the host's achievement counter from zero.
        SR5Heroes h;
        SR5EnemyLevel level;
        level.List(c.m_uListed, c.m_uStunned);
        for (unsigned i = 0; i < c.m_uFrames; ++i)
        {
            h.m_Hero.Update(&h.m_Time);
        }
        EXPECT_EQ(h.m_Host.m_uAchievements, c.m_uWant) << c.m_uListed << " " << c.m_uStunned;
    }
    // Without an enemy group: nothing.
    SR5Heroes h;
    h.m_Hero.Update(&h.m_Time);
    EXPECT_EQ(h.m_Host.m_uAchievements, 0u);
}

TEST(CKHkR5HeroTest, EnemiesOfAnotherKindAreNotCounted)
{
    // Nine of the game's enemies stunned among enemies of another kind: the
    // others are neither counted nor read as the game's.
    SR5Heroes h;
    SR5EnemyLevel level;
    level.List(12, 9);
    kenemy::CTestHkEnemy aOthers[3];
    for (int i = 0; i < 3; ++i)
    {
        // Entries 9 to 11 held the enemies that were not stunned; they now point to another class,
        // on which the stunned test of the game's enemies must not be called.
        level.m_apList[9 + i] = &aOthers[i];
    }
    h.m_Hero.Update(&h.m_Time);
    EXPECT_EQ(h.m_Host.m_uAchievements, 0u);
    // One more of the game's stunned: ten.
    level.m_apList[11] = &level.m_aEnemies[9];
    level.m_aEnemies[9].m_bStone = true;
    h.m_Hero.Update(&h.m_Time);
    EXPECT_EQ(h.m_Host.m_uAchievements, 1u);
}

TEST(CKHkR5HeroTest, LockableMecasComeFromTheGameManagersMechanismGroup)
{
    SR5Heroes h;
    EXPECT_EQ(CKHkR5Hero::GetLockableMecasList(), nullptr);  // no game manager's group
    SR5EnemyLevel level;
    CKGrpMeca group;
    // The mechanism group sits in entry 2 of the manager's level objects. It makes its list in
    // PostLoad, so until then the query answers null, just as it does without a group.
    level.m_Manager.m_apLevelObjects[2] = &group;
    EXPECT_EQ(CKHkR5Hero::GetLockableMecasList(), nullptr);  // its list not made yet
    ASSERT_EQ(group.PostLoad(eSerializationLevel), 1);
    kmeca::CTestMeca aMecas[3];
    for (kmeca::CTestMeca& meca : aMecas)
    {
        group.AddMecaToList(&meca);
    }
    // Removing the first entry closes the gap: the remaining two move up and a null still ends the
    // list. Callers walk to that null, so a hole in the middle would hide what follows it.
    group.RemoveMecaToList(&aMecas[0]);  // its sector unloaded
    IKHkMeca* const* ppMeca = CKHkR5Hero::GetLockableMecasList();
    ASSERT_NE(ppMeca, nullptr);
    EXPECT_EQ(ppMeca[0], &aMecas[1]);
    EXPECT_EQ(ppMeca[1], &aMecas[2]);
    EXPECT_EQ(ppMeca[2], nullptr);
    // Another kind of object in the mechanism group's place: none.
    level.m_Manager.m_apLevelObjects[2] = &level.m_Group;
    // The object in the entry is checked for its kind before it is used, so a hero group placed
    // there gives null and is not read as a list of mechanisms.
    EXPECT_EQ(CKHkR5Hero::GetLockableMecasList(), nullptr);
    level.m_Manager.m_apLevelObjects[2] = nullptr;
    group.Destroy();
}

TEST(CKHkR5HeroTest, RestartReleasesHeldNodesInOrderThenReinitialises)
{
    SR5Heroes h;
    CTestR5Hero& r = h.m_Hero;
    std::vector<std::string> log;
    CR5LoggedFx aWaves[5] = {{&log, "wave 1"}, {&log, "wave 2"}, {&log, "wave 3"}, {&log, "wave 4"}, {&log, "wave 5"}};
    CR5LoggedFx fire(&log, "fire ball");
    for (int i = 0; i < 5; ++i)
    {
        r.apShockWaveFx[i] = &aWaves[i];
    }
    r.pFireBallFx = &fire;
    // Every runtime field away from its initial value.
    r.m_Record.t.fHoldDurationStart = 4.5f;
    r.fLastPunchTime = r.fFuryTime = r.fHoldStartTime = r.fHoldHitTime = r.fLeaderFightTime = r.fBiteTime = 3.0f;
    r.fHoldAnimSpeed = 2.0f;
    r.fHoldDuration = 9.0f;
    r.fDiveStartHeight = r.fPreviousYaw = 5.0f;
    r.ui8PunchIndex = r.ui8FuryLevel = r.ui8PreviousFuryLevel = r.ui8FuryHits = r.ui8WhipCount = 3;
    r.ui8ActiveTrail = 1;
    r.ui32ActionFlags = r.ui32FightFlags = 0xFF;
    r.pThrownEnemy = r.pPunchContactEnemy = r.pSentEnemy = r.pSendTarget = &r;
    CTestR5Enemy enemy;
    r.pFightTarget = r.pPreviousFightTarget = r.pStonedEnemy = &enemy;
    r.pShowBeacon = reinterpret_cast<CKExtendedMarkerBeacon*>(&enemy);  // only compared
    r.m_bLogSteps = true;
    r.Restart();
    // The waves are given back as 4, 5, 1, 2, 3, which is neither their index order nor the order
    // in which the record stores them, and the fire ball comes last. The owner is passed with each
    // release.
    EXPECT_EQ(log, (std::vector<std::string>{"release wave 4 by owner", "release wave 5 by owner",
                                             "release wave 1 by owner", "release wave 2 by owner",
                                             "release wave 3 by owner", "release fire ball by owner"}));
    EXPECT_EQ(r.m_Log, (std::vector<std::string>{"InitializeBoundings", "NotifyPunchLevel 0 0",
                                                 "CameraModeManager none"}));
    for (IKFx* pFx : r.apShockWaveFx)
    {
        EXPECT_EQ(pFx, nullptr);
    }
    EXPECT_EQ(r.pFireBallFx, nullptr);
    for (float f : {r.fLastPunchTime, r.fFuryTime, r.fHoldStartTime, r.fHoldHitTime, r.fLeaderFightTime, r.fBiteTime})
    {
        // Times go back to -1000 and not to zero, so that at the start of a game they read as long
        // past and not as something that has just happened.
        EXPECT_EQ(f, -1000.0f);
    }
    EXPECT_EQ(r.fHoldAnimSpeed, 1.0f);
    // The hold duration returns to the record's starting value, here 4.5, so it follows the tuning
    // and not a constant.
    EXPECT_EQ(r.fHoldDuration, 4.5f);
    EXPECT_EQ(r.fDiveStartHeight, 0.0f);
    EXPECT_EQ(r.fPreviousYaw, 0.0f);
    for (uint8_t u8 : {r.ui8PunchIndex, r.ui8FuryLevel, r.ui8PreviousFuryLevel, r.ui8FuryHits, r.ui8WhipCount})
    {
        EXPECT_EQ(u8, 0);
    }
    EXPECT_EQ(r.ui8ActiveTrail, 255);
    EXPECT_EQ(r.ui32ActionFlags, 0u);
    EXPECT_EQ(r.ui32FightFlags, 0u);
    for (IKHook* p : {r.pThrownEnemy, r.pPunchContactEnemy, r.pSentEnemy, r.pSendTarget})
    {
        EXPECT_EQ(p, nullptr);
    }
    for (CKHkR5Enemy* p : {r.pFightTarget, r.pPreviousFightTarget, r.pStonedEnemy})
    {
        EXPECT_EQ(p, nullptr);
    }
    EXPECT_EQ(r.pShowBeacon, nullptr);
    // Nothing held: nothing released.
    log.clear();
    // The first restart set the held pointers to null, so a second one must not give the same
    // nodes back twice.
    r.Restart();
    EXPECT_TRUE(log.empty());
}

// Locks nest: each Unlock lowers the count, and only the one that brings it from 1 to 0 resets the
// hero. Between the two unlocks the fury level and the action flags must still be there.
TEST(CKHkR5HeroTest, TwoLocksAndOneUnlockKeepTheDataTheSecondUnlockResetsIt)
{
    SR5Heroes h;
    CTestR5Hero& r = h.m_Hero;
    r.ui8FuryLevel = 2;
    r.ui32ActionFlags = 0x40;
    r.Lock();
    r.Lock();
    EXPECT_EQ(r.m_i32LockCount, 2);
    r.Unlock();
    EXPECT_EQ(r.m_i32LockCount, 1);
    EXPECT_EQ(r.ui8FuryLevel, 2);
    EXPECT_EQ(r.ui32ActionFlags, 0x40u);
    r.Unlock();
    EXPECT_EQ(r.m_i32LockCount, 0);
    EXPECT_EQ(r.ui8FuryLevel, 0);
    EXPECT_EQ(r.ui32ActionFlags, 0u);
    // The count alone.
    r.LockCount();
    r.LockCount();
    r.UnlockCount();
    EXPECT_EQ(r.m_i32LockCount, 1);
}

// A lock acts only when it raises the count above zero. From -1 the first Lock reaches 0 and does
// nothing else; the next one reaches 1 and silences the effects and sounds.
TEST(CKHkR5HeroTest, LockFromANegativeCountOnlyCounts)
{
    SR5Heroes h;
    CTestR5Hero& r = h.m_Hero;
    r.m_bLogSteps = true;
    r.m_i32LockCount = -1;
    r.Lock();
    EXPECT_EQ(r.m_i32LockCount, 0);
    EXPECT_TRUE(r.m_Log.empty());
    r.Lock();
    EXPECT_EQ(r.m_i32LockCount, 1);
    EXPECT_EQ(r.m_Log, (std::vector<std::string>{"LockFxAndSound"}));
}

// A level potion that logs the hero's pauses and resumes.
class CLoggingPotion : public IKSerializable, public IKR5LevelPotion
{
public:
    unsigned GetClassType() const override { return 4; }
    unsigned GetClassID() const override { return 88; }
    bool ExtActivatePotion() override { return false; }
    bool IsPotionActive(unsigned) const override { return false; }
    void PausePotion() override { m_Log.push_back("pause"); }
    void ResumePotion() override { m_Log.push_back("resume"); }
    void ExtStopPotionSound() override {}
    void SetGamePaused(bool) override {}
    std::vector<std::string> m_Log;
};

TEST(CKHkR5HeroTest, LocksPauseTheLevelPotionAndUnlocksResumeIt)
{
    SR5Heroes h;
    CTestR5Hero& r = h.m_Hero;
    CLoggingPotion potion;
    r.Lock();
    r.Unlock();
    EXPECT_TRUE(potion.m_Log.empty()) << "no game manager, no potion";
    CKR5GameManager manager;
    IKGameManager* pSaved = g_pYellowPages->GetKGameManager();
    g_pYellowPages->SetKGameManager(&manager);
    r.Lock();
    r.Unlock();
    EXPECT_EQ(potion.m_Log, std::vector<std::string>{}) << "a manager without a potion group";
    manager.m_pLevelPotionGroup = &potion;
    // Starting from -1, the locks go to 0 and then 1, and only the second pauses. The unlocks go
    // to 0 and then -1, and both resume, so a potion can be told to resume more often than it was
    // paused.
    r.m_i32LockCount = -1;
    r.Lock();  // only counts
    r.Lock();
    r.Unlock();
    r.Unlock();
    EXPECT_EQ(potion.m_Log, (std::vector<std::string>{"pause", "resume", "resume"}));
    manager.m_pLevelPotionGroup = nullptr;
    g_pYellowPages->SetKGameManager(pSaved);
}

// ---- The base's calls back ------------------------------------------------------

TEST(CKHkR5HeroTest, ImpactAndTrackLeadTests)
{
    SR5Heroes h;
    CKHkR5Hero& r = h.m_Hero;
    struct SCase
    {
        uint32_t m_u32Dynamic, m_u32State;
        bool m_bImpact;
    };
    uint32_t const u32AirImpact = IKHkHero::eDynInAir | IKHkHero::eDynImpact;
    // An impact counts only when the hero is in the air and bit 9 of his state flags is clear. Bit
    // 8, its neighbour, makes no difference.
    SCase const aCases[] = {{0, 0, false},
                            {IKHkHero::eDynInAir, 0, false},
                            {IKHkHero::eDynImpact, 0, false},
                            {u32AirImpact, 0, true},
                            {u32AirImpact, 1u << 9, false},
                            {u32AirImpact, 1u << 8, true}};
    for (SCase const& c : aCases)
    {
        r.m_u32DynamicFlags = c.m_u32Dynamic;
        r.m_u32StateFlags = c.m_u32State;
        EXPECT_EQ(r.ChildTestImpactFlag(), c.m_bImpact) << std::hex << c.m_u32Dynamic << " " << c.m_u32State;
    }
    // Followers track in fight mode while the leader (hero 0) has a move.
    for (uint8_t u8Action : {uint8_t(0), uint8_t(1), uint8_t(18)})
    {
        r.SetFightAction(u8Action);
        // Both heroes answer from the leader's fight action: only hero 0's action is changed in
        // this loop, and hero 1's answer follows it.
        EXPECT_EQ(h.m_Other.ChildTestTrackLeadMode(), u8Action != 0 ? 1 : 0) << int(u8Action);
        EXPECT_EQ(r.ChildTestTrackLeadMode(), u8Action != 0 ? 1 : 0) << int(u8Action);
    }
    EXPECT_EQ(h.m_Other.GetLeaderHook(), &h.m_Hero);
    EXPECT_EQ(h.m_Hero.GetInfo(nullptr, EGetInfoRequestType(0)), 1);
}

TEST(CKHkR5HeroTest, FightFlagsOfTheGameManagerGoToTheFirstLeader)
{
    SR5Heroes h;
    CKR5GameManager manager;
    // The leader list is separate from the hero table and ends with a null. It names hero 1 here
    // although the table starts with hero 0, so the check shows which of the two the manager uses.
    IKHkHero* apLeaders[2] = {&h.m_Other, nullptr};
    h.m_Group.m_ppLeaders = apLeaders;
    manager.m_apLevelObjects[1] = &h.m_Group;
    h.m_Other.ui32FightFlags = 0x10;
    manager.SetLeaderFightFlags(0x200);
    // The new flags are added to those already set: 0x10 | 0x200 = 0x210.
    EXPECT_EQ(h.m_Other.ui32FightFlags, 0x210u);
    EXPECT_EQ(h.m_Hero.ui32FightFlags, 0u);
    manager.m_apLevelObjects[1] = nullptr;
    manager.SetLeaderFightFlags(0x1);  // no group: nowhere
    EXPECT_EQ(h.m_Other.ui32FightFlags, 0x210u);
    h.m_Group.m_ppLeaders = nullptr;
}

// Start differs from Restart in one point: it drops the held node pointers without releasing them.
// After that it goes through the same steps, as the equal log shows, so a node the hero still
// needs to give back must be released before Start is called.
TEST(CKHkR5HeroTest, StartForgetsTheNodesItHeldThenRestarts)
{
    SR5Heroes h;
    CTestR5Hero& r = h.m_Hero;
    std::vector<std::string> log;
    CR5LoggedFx wave(&log, "wave");
    CR5LoggedFx fire(&log, "fire ball");
    r.apShockWaveFx[3] = &wave;
    r.pFireBallFx = &fire;
    r.ui8FuryLevel = 3;
    r.m_bLogSteps = true;
    r.Start();
    EXPECT_TRUE(log.empty());  // a fresh start holds nothing to give back
    EXPECT_EQ(r.apShockWaveFx[3], nullptr);
    EXPECT_EQ(r.pFireBallFx, nullptr);
    EXPECT_EQ(r.ui8FuryLevel, 0);
    EXPECT_EQ(r.m_Log, (std::vector<std::string>{"InitializeBoundings", "NotifyPunchLevel 0 0",
                                                 "CameraModeManager none"}));
}
