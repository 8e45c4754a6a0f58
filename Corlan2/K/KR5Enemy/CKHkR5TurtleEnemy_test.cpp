// The turtle formation: its registration and records, its messages, one blow
// per contact, the deadly contact, its facing kept, the obstacle under it,
// its animation stepping and spears, the attack's pause and re-aim, and the
// bonuses of its death, and a flinch that cannot play.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KSquad/KTestSquad.h"
#include "Corlan2/K/KR5Enemy/CKHkR5TurtleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5TurtleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyStates.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyVariants.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestFile.h"

namespace
{
using T = CKHkR5TurtleEnemy;
using STurtleWorld = kr5enemy::TStateWorld<CKHkR5TurtleEnemy, CKR5TurtleEnemyCpnt>;
constexpr uint16_t c_u16Offensive = 1u << 5;
constexpr uint16_t c_u16Deadly = 1u << 6;

// A turtle of type 19 on the heroes' grounds (volume types 0, 2, 3 on volumes 0, 1, 2; its spears,
// shields and hot spots 0 and 1), 3 hit points, the attack tuning below, a
// hitter whose volume can touch its receiving volume (1).
struct STurtle
{
    // Four sub-objects include the raised shields and so the wide obstacle; two leave only the
    // spears and give the narrow one.
    explicit STurtle(unsigned a_uSubObjects = 4)
    {
        CKR5TurtleEnemyCpnt& c = w.m_Cpnt;
        c.m_u8StartHitPoints = 3;
        // The numbers suit frames of 0.1 s: the anticipation lasts five frames and each spear
        // movement four. The charge distance is shorter than the reach, so a leader at the edge of
        // the reach is not arrived at in one run.
        c.m_fAttackDistance = 5.0f;
        c.m_fAnticipTime = 0.5f;
        c.m_fChargeTime = 2.0f;
        c.m_fNoAttackTime = 1.0f;
        c.m_fChargeDistance = 3.0f;
        c.m_fMoveAnimSpeed = 2.0f;
        c.m_fPilumRaise = 0.5f;
        c.m_fPilumScale = 2.0f;
        c.m_fPilumOutTime = 0.4f;
        c.m_fPilumInTime = 0.4f;
        kr5enemy::TuneWalking(c.m_Move.m_Tuning, 1.0f, 2.0f, 3.0f, 0.3f);
        c.m_Move.m_Tuning.m_fFastRunSpeed = 2.0f;
        // Type 1 has no volume, which is why type 2 begins at index 1 and type 3 at index 2.
        uint8_t const au8Per[4] = {1, 0, 1, 1};
        uint8_t const au8First[4] = {0, 0, 1, 2};
        for (int i = 0; i < 4; ++i)
        {
            w.m_au8PerType[i] = au8Per[i];
            w.m_au8FirstOfType[i] = au8First[i];
        }
        T& e = w.m_Enemy;
        e.m_u8VolumeCount = 3;
        e.m_ppObjects = m_apSubs;
        e.m_u8ObjectCount = uint8_t(a_uSubObjects);
        e.m_ppHotSpots = w.m_apSpots;
        e.m_u8HotSpotCount = 2;
        // The blade belongs to the hitter, who is asked for his blow. The lava has no owner and
        // lacks the offensive bit, so it can kill but not strike.
        kr5enemy::Own(m_Blade, &m_Hitter, 3, c_u16Offensive);
        kr5enemy::Own(m_Lava, nullptr, 1, c_u16Deadly);
        m_Hitter.m_Blow.m_u8Damage = 1;
    }
    ~STurtle()
    {
        // The sub-objects are members declared after the world and are destroyed before it. The
        // enemy is handed back the world's own array so that it does not hold pointers to dead
        // objects.
        w.m_Enemy.m_ppObjects = w.m_apObjects;
        w.m_Enemy.m_u8ObjectCount = 1;
    }
    // Spawned in Move at a_v, its guard place there.
    void Spawn(CVector3 const& a_v)
    {
        // With the guard place on the spawn point, Move has nowhere to walk and the tests can rely
        // on the position.
        w.m_Enemy.m_SquadPlace.m_vTarget = a_v;
        w.m_Enemy.OnPostSpawn();
        w.m_Enemy.RespawnPosition(a_v, CVector3(0, 0, 1), 0);
    }
    // One frame with the blade touching (or not) the receiving volume.
    void Frame(bool a_bTouch, kr5enemy::CContact* a_pContact = nullptr)
    {
        kr5enemy::CContact* p = a_pContact ? a_pContact : &m_Touch;
        kr5enemy::Hang(w.m_aVolumes[1], a_bTouch ? std::vector<kr5enemy::CContact*>{p} : std::vector<kr5enemy::CContact*>{});
        w.Frame();
        // The contact list is taken off again, so a later frame run directly on the world does not
        // see an old touch.
        kr5enemy::Hang(w.m_aVolumes[1], {});
    }
    kr5enemy::SSoundsOnGround m_W{false};
    STurtleWorld w{1.0f, 19};
    CSGLeaf m_aSubs[4];
    CSGLeaf* m_apSubs[4] = {&m_aSubs[0], &m_aSubs[1], &m_aSubs[2], &m_aSubs[3]};
    kr5enemy::CHitter m_Hitter;
    CKBoundingSphere m_Blade;
    CKBoundingSphere m_Lava;
    kr5enemy::CContact m_Touch{&w.m_aVolumes[1], &m_Blade};
    kr5enemy::CContact m_Burn{&w.m_aVolumes[1], &m_Lava};
};
}  // namespace

TEST(CKHkR5TurtleEnemy, RegistrationAndKinds)
{
    ksl::CSoundWorld s;
    CKHkR5TurtleEnemy e;
    EXPECT_EQ(CKHkR5TurtleEnemy::c_uIdent, 16130u);
    // The numbers are built as ID x 64 + type: 252 x 64 + 2 = 16130 for the turtle, and 52 x 64 +
    // 6 = 3334 for its component further down.
    for (unsigned u : {16130u, 5122u, 2u, 766u, 1022u, 12u})
    {
        EXPECT_TRUE(e.IsKindOfClass(u)) << u;
    }
    EXPECT_FALSE(e.IsKindOfClass(16322u)) << "not taken for one of the game's common enemies";
    EXPECT_FALSE(e.IsKindOfClass(14594u));
    EXPECT_EQ(e.GetBaseGroupID(), 39);
    CKR5TurtleEnemyCpnt c;
    EXPECT_EQ(CKR5TurtleEnemyCpnt::c_uIdent, 3334u);
    for (unsigned u : {3334u, 390u, 6u, 12u})
    {
        EXPECT_TRUE(c.IsKindOfClass(u)) << u;
    }
    EXPECT_FALSE(c.IsKindOfClass(2310u));
    // Creating both by type and ID shows that they are registered under these numbers; the casts
    // show that the right class came out.
    IKBaseClass* apMade[2] = {InternKCreateClassTI(2, 252), InternKCreateClassTI(6, 52)};
    EXPECT_NE(dynamic_cast<CKHkR5TurtleEnemy*>(apMade[0]), nullptr);
    EXPECT_NE(dynamic_cast<CKR5TurtleEnemyCpnt*>(apMade[1]), nullptr);
    for (IKBaseClass* p : apMade)
    {
        KDeleteClass(p);
    }
    // The queries heroes put to it.
    EXPECT_TRUE(e.ExtIsPunchable() && e.ExtIsLockable() && e.ExtIsOnGround() && e.ExtIsTurtle() && e.ExtIsVulnerable());
    EXPECT_FALSE(e.ExtIsSeizable() || e.ExtIsSmatchable() || e.ExtIsStunable() || e.ExtHaveAShield() ||
                 e.ExtIsSeizableAndStoned() || e.ExtIsInStoneState() || e.ExtIsInSleepState() || e.ExtHaveATopShield());
    EXPECT_EQ(e.ExtGetHeight(), 1.0f);
}

TEST(CKHkR5TurtleEnemy, TheComponentReadsItsFieldsThenTheExplosion)
{
    CKR5TurtleEnemyCpnt src;
    src.m_u32Value = 7;
    src.m_fAttackDistance = 4.5f;
    src.m_fAnticipTime = 0.75f;
    src.m_fChargeTime = 1.25f;
    src.m_fNoAttackTime = 2.5f;
    src.m_fChargeDistance = 6.0f;
    src.m_iHitPropsIndex = -1;
    src.m_u8StartHitPoints = 9;
    src.m_fMoveAnimSpeed = 1.5f;
    src.m_fPilumRaise = 0.3f;
    src.m_fPilumScale = 1.75f;
    src.m_fPilumOutTime = 0.2f;
    src.m_fPilumInTime = 0.6f;
    src.m_oDeathExplosion.m_fLargestRadius = 3.5f;
    CKTestMemFile file;
    ASSERT_TRUE(kr5enemy::WriteTurtleCpnt(&file, src, 0xEE));
    CKTestMemFile common;
    // The part shared with other components is written separately to learn its size, so the test
    // does not fix the length of the movement record.
    ASSERT_TRUE(khero::PutValue(&common, src.m_u32Value) && src.m_Move.Save(&common, eSerializationLevel) == 1);
    CKTestMemFile blast;
    ASSERT_EQ(src.m_oDeathExplosion.Save(&blast, eSerializationLevel), 1);
    // The 46 bytes are ten floats (40), the hit properties index (4), the start hit points (1) and
    // the one byte that is read and dropped before the explosion.
    EXPECT_EQ(file.m_Bytes.size(), common.m_Bytes.size() + 46 + blast.m_Bytes.size());
    CKR5TurtleEnemyCpnt c;
    ASSERT_EQ(ksquadtest::LoadFrom(c, file.m_Bytes), 1);
    // Every field its own value, so two fields read in each other's place fail.
    EXPECT_EQ(c.m_u32Value, 7u);
    EXPECT_EQ(c.m_fAttackDistance, 4.5f);
    EXPECT_EQ(c.m_fAnticipTime, 0.75f);
    EXPECT_EQ(c.m_fChargeTime, 1.25f);
    EXPECT_EQ(c.m_fNoAttackTime, 2.5f);
    EXPECT_EQ(c.m_fChargeDistance, 6.0f);
    EXPECT_EQ(c.m_iHitPropsIndex, -1);
    EXPECT_EQ(c.m_u8StartHitPoints, 9);
    EXPECT_EQ(c.m_fMoveAnimSpeed, 1.5f);
    EXPECT_EQ(c.m_fPilumRaise, 0.3f);
    EXPECT_EQ(c.m_fPilumScale, 1.75f);
    EXPECT_EQ(c.m_fPilumOutTime, 0.2f);
    EXPECT_EQ(c.m_fPilumInTime, 0.6f);
    EXPECT_EQ(c.m_oDeathExplosion.m_fLargestRadius, 3.5f) << "after the dropped byte";
    // The three cuts end the data inside the explosion, right before it, and among the turtle's
    // own fields. Loading has to report failure in each case.
    for (size_t uCut : {size_t(1), blast.m_Bytes.size(), blast.m_Bytes.size() + 20})
    {
        std::vector<unsigned char> cut(file.m_Bytes.begin(), file.m_Bytes.end() - long(uCut));
        CKR5TurtleEnemyCpnt t;
        EXPECT_EQ(ksquadtest::LoadFrom(t, cut), 0) << "cut by " << uCut;
        t.Destroy();
    }
    CKTestMemFile saved;
    // Save reports success but writes nothing, which is why the data above comes from a helper and
    // not from a round trip.
    EXPECT_EQ(c.Save(&saved, eSerializationLevel), 1);
    EXPECT_TRUE(saved.m_Bytes.empty()) << "the common component's Save";
    c.Destroy();
    src.Destroy();

    // The hook's record is the common enemy hook's alone.
    kenemy::SEnemyData d;
    // Only the address of the component matters here; it serves as the reference to be found again
    // after loading.
    d.m_pEnemyCpnt = &c;
    d.m_u8Type = 19;
    CKTestMemFile hook;
    ASSERT_TRUE(kr5enemy::WriteEnemyHookRecord(&hook, d));
    CKHkR5TurtleEnemy e;
    EXPECT_EQ(ksquadtest::LoadFrom(e, hook.m_Bytes), 1);
    EXPECT_EQ(e.m_u8EnemyType, 19);
    EXPECT_EQ(e.m_pEnemyCpnt, &c);
    e.Destroy();
}

TEST(CKHkR5TurtleEnemy, ItsMessages)
{
    STurtle k;
    T& e = k.w.m_Enemy;
    k.Spawn({1, 0, 2});
    CVector3 v;
    // The answer is a point one unit above the turtle's position: spawned at (1, 0, 2), it gives
    // (1, 1, 2).
    EXPECT_EQ(e.MessageProc(0x0400, &v), 0u);
    EXPECT_EQ(kr5enemy::Vec(v), "(1.0000 1.0000 2.0000)");
    // The blow starts with values unlike any expected result and with all four flags up, so each
    // field checked below must have been overwritten by the message.
    SR5EnemyHitProperties blow = kr5enemy::Blow(9, 4.0f, 4.0f);
    blow.m_u8BreaksShields = blow.m_u8PiercesShields = blow.m_u8KillsInFlight = blow.m_u8FromAbove = 1;
    EXPECT_EQ(e.MessageProc(0x1304, &blow), 0u);
    EXPECT_EQ(blow.m_fKnockBack1, 1.0f);
    EXPECT_EQ(blow.m_fKnockBack2, 1.0f);
    EXPECT_EQ(blow.m_u8Damage, 1);
    EXPECT_FALSE(blow.m_u8BreaksShields || blow.m_u8PiercesShields || blow.m_u8KillsInFlight || blow.m_u8FromAbove);
    EXPECT_EQ(e.MessageProc(0x0402, nullptr), 1u) << "any other: 1";
    // 0x0C32: the group's entry of its index; an index past the table gives the safe record.
    for (int32_t i32Index : {-1, 1000000})
    {
        k.w.m_Cpnt.m_iHitPropsIndex = i32Index;
        SHeroHitProperties answer;
        CKBoundingSphere sword;
        // The volume stands away from the turtle, so a hit position taken from the turtle's own
        // place would fail.
        sword.LocalMatrix().pos = LwV3d{4, 5, 6};
        sword.UpdateSceneGraph(true);
        answer.m_pVolume = &sword;
        EXPECT_EQ(e.MessageProc(0x0C32, &answer), 0u);
        EXPECT_EQ(answer.m_afValues[0], 12.0f) << i32Index;
        EXPECT_EQ(answer.m_afValues[2], 30.0f);
        EXPECT_EQ(answer.m_u8Byte0, 1);
        EXPECT_EQ(kr5enemy::Vec(answer.m_vHitPosition), "(4.0000 5.0000 6.0000)") << "where the volume is";
        SHeroHitProperties none;
        none.m_vHitPosition = CVector3(7, 7, 7);
        e.MessageProc(0x0C32, &none);
        EXPECT_EQ(kr5enemy::Vec(none.m_vHitPosition), "(7.0000 7.0000 7.0000)") << "no volume: untouched";
    }
    // A valid index: that entry, its three values and its damage byte; not entry 0.
    SHeroHitProperties aEntries[2];
    // Entry 0 holds a value that stands out, so an answer that ignored the index would show 99 in
    // place of 2.
    aEntries[0].m_afValues[0] = 99.0f;
    aEntries[1].m_afValues[0] = 2.0f;
    aEntries[1].m_afValues[1] = 3.0f;
    aEntries[1].m_afValues[2] = 4.0f;
    aEntries[1].m_u8Byte0 = 5;
    TKGameArray<SHeroHitProperties>& table = k.w.m_Group.m_HitProperties;
    ASSERT_TRUE(table.Add(aEntries[0]) && table.Add(aEntries[1]));
    k.w.m_Cpnt.m_iHitPropsIndex = 1;
    SHeroHitProperties answer;
    EXPECT_EQ(e.MessageProc(0x0C32, &answer), 0u);
    EXPECT_EQ(answer.m_afValues[0], 2.0f);
    EXPECT_EQ(answer.m_afValues[1], 3.0f);
    EXPECT_EQ(answer.m_afValues[2], 4.0f);
    EXPECT_EQ(answer.m_u8Byte0, 5);
}

TEST(CKHkR5TurtleEnemy, AHeldContactStrikesOnceAndATouchAgainStrikesAgain)
{
    STurtle k;
    T& e = k.w.m_Enemy;
    k.Spawn({0, 0, 0});
    std::vector<int> asked;
    std::vector<uint8_t> points;
    // The first four frames are one held contact and cost one point. The fifth frame lets the
    // contact be forgotten, so the sixth is a new one: the hitter is asked a second time and the
    // points go from 2 to 1.
    for (bool bTouch : {true, true, true, true, false, true, true})
    {
        k.Frame(bTouch);
        asked.push_back(k.m_Hitter.m_iAsked);
        points.push_back(e.m_u8HitPoints);
        EXPECT_FALSE(e.m_u32Flags & T::eFlagBlow) << "the blow is spent within its frame";
    }
    EXPECT_EQ(asked, (std::vector<int>{1, 1, 1, 1, 1, 2, 2}));
    EXPECT_EQ(points, (std::vector<uint8_t>{2, 2, 2, 2, 2, 1, 1}));
    EXPECT_EQ(k.m_Hitter.m_pAsker, &e);
    EXPECT_EQ(e.GetState(), T::eStateHit);
    EXPECT_EQ(e.m_u8NextAnim, 4);
    // A third blow, damage equal to the points left: fatal.
    k.Frame(false);
    k.Frame(true);
    // 1 point against a damage of 1 leaves 0. The turtle was already in Hit, so its update takes
    // the blow and sees the empty points in the same frame, and it bursts at once.
    EXPECT_EQ(e.m_u8HitPoints, 0);
    EXPECT_EQ(e.GetState(), T::c_u8NoState) << "burst";
    EXPECT_TRUE(e.m_u32Flags & T::eFlagFinished);
}

TEST(CKHkR5TurtleEnemy, ADeadlyContactKillsItWithoutABlow)
{
    STurtle k;
    T& e = k.w.m_Enemy;
    k.Spawn({0, 0, 0});
    // The contact point differs from the turtle's position, so the check on m_v3HitPos shows that
    // the point was copied and not the fallback used.
    k.m_Burn.m_vPoint = CVector3(0.5f, 1, 0);
    k.Frame(true, &k.m_Burn);
    EXPECT_EQ(e.m_u8HitPoints, 3) << "no blow";
    EXPECT_TRUE(e.m_u32Flags & IKHkEnemy::eLifeKilled);
    EXPECT_EQ(kr5enemy::Vec(e.m_v3HitPos), "(0.5000 1.0000 0.0000)");
    k.Frame(false);
    EXPECT_EQ(e.GetState(), T::c_u8NoState) << "it bursts";
}

TEST(CKHkR5TurtleEnemy, ASpawnedTurtleIsNotKilledWhateverItsPast)
{
    // Built killed, or killed by its squad's despawn after a burst: spawned
    // again from its pool, it walks and fights.
    for (bool bBurstBefore : {false, true})
    {
        STurtle k;
        T& e = k.w.m_Enemy;
        // 15 is well beyond the attack reach of 5, so the turtle stays in Move and the final state
        // check is not disturbed by an attack.
        k.w.m_Leader.Place({0, 0, 15});
        if (bBurstBefore)
        {
            k.Spawn({0, 0, 0});
            // With one point left, the first frame takes the blow and enters Hit, and the second
            // bursts the turtle.
            e.m_u8HitPoints = 1;
            k.Frame(true);
            k.Frame(false);
            ASSERT_EQ(e.GetState(), T::c_u8NoState);
            e.OnPreDespawn();
        }
        // The killed flag is set in both rounds just before spawning, so the spawn itself has to
        // clear it. In the second round the finished flag is left over too.
        e.SetKilled(true);
        k.Spawn({0, 0, 0});
        EXPECT_FALSE(e.m_u32Flags & IKHkEnemy::eLifeKilled) << bBurstBefore;
        EXPECT_FALSE(e.m_u32Flags & T::eFlagFinished) << bBurstBefore;
        for (int i = 0; i < 3; ++i)
        {
            k.Frame(false);
        }
        EXPECT_EQ(e.GetState(), T::eStateMove) << bBurstBefore;
        EXPECT_EQ(e.m_u8HitPoints, 3) << bBurstBefore;
    }
}

TEST(CKHkR5TurtleEnemy, ItWalksWithoutTurningItsNode)
{
    STurtle k;
    T& e = k.w.m_Enemy;
    CMatrix34 m;
    // The node is turned by 1 radian before the spawn, an angle that neither the spawn facing
    // along z nor the walk would produce. If either turned the node, the axes compared at the end
    // would differ.
    m.SetOrientationUniAxis(eMatrix34AxisY, 1.0f);
    k.w.Node().SetLocalMatrix(&m);
    k.Spawn({0, 0, 0});
    // The target lies to the side and ahead, so an enemy that faced its path would have to turn.
    e.m_SquadPlace.m_vTarget = CVector3(-3, 0, 2);
    for (int i = 0; i < 20; ++i)
    {
        k.w.Frame();
    }
    LwMatrix const& l = k.w.Node().LocalMatrix();
    EXPECT_NEAR(l.at.x, m.at.x, 1e-5f);
    EXPECT_NEAR(l.at.z, m.at.z, 1e-5f);
    EXPECT_NEAR(l.right.x, m.right.x, 1e-5f);
    EXPECT_NEAR(l.pos.x, e.m_vPosition.x, 1e-5f) << "only its place follows";
    EXPECT_NEAR(l.pos.z, e.m_vPosition.z, 1e-5f);
}

TEST(CKHkR5TurtleEnemy, TheObstacleUnderItIsLiftedForItsFrameAndSetAfter)
{
    struct SCase
    {
        unsigned m_uSubObjects;
        int m_iFirst, m_iLast;  // the marked cells' columns about 4.5 into the node
    };
    // The turtle stands 4.5 into the node on both axes. With cells one unit wide, a half width of
    // 2 covers 2.5 to 6.5, which is columns 2 to 6; a half width of 1.25 covers 3.25 to 5.75,
    // columns 3 to 5.
    for (SCase const& c : {SCase{4, 2, 6}, SCase{2, 3, 5}})
    {
        STurtle k(c.m_uSubObjects);
        kr5enemy::SWalledGraph graph;  // in the ground world's pages, made current by it
        ASSERT_TRUE(graph.m_bReady);
        T& e = k.w.m_Enemy;
        k.Spawn({12.5f, 0.0f, 4.5f});  // in the second node, clear of the grounds' ceiling
        CPFGrid const& grid = graph.m_Service.GetNode(1)->m_Area.m_Grid;
        auto marked = [&grid](int& a_rFirst, int& a_rLast) {
            int iCount = 0;
            // With no marked cell the first column stays 99 and the last -1, a range that cannot
            // be taken for a real one.
            a_rFirst = 99;
            a_rLast = -1;
            for (uint8_t z = 0; z < grid.m_u8Height; ++z)
            {
                for (uint8_t x = 0; x < grid.m_u8Width; ++x)
                {
                    if (grid.GetElement(CPFCellIndex{x, z}) & CPFGrid::c_u8DynamicBit)
                    {
                        ++iCount;
                        a_rFirst = std::min(a_rFirst, int(x));
                        a_rLast = std::max(a_rLast, int(x));
                    }
                }
            }
            return iCount;
        };
        int iFirst = 0, iLast = 0;
        k.w.Frame();


        int const iCount = marked(iFirst, iLast);
        EXPECT_EQ(iFirst, c.m_iFirst) << c.m_uSubObjects;
        EXPECT_EQ(iLast, c.m_iLast) << c.m_uSubObjects;
        // The block is as deep as it is wide and has no gaps: 5 x 5 = 25 cells with the shields, 3
        // x 3 = 9 without.
        EXPECT_EQ(iCount, (iLast - iFirst + 1) * (iLast - iFirst + 1));
        // Within its own frame the cells are free: lifted before the states run.
        e.UpdatePFUnderTurtle(false);
        EXPECT_EQ(marked(iFirst, iLast), 0);
        e.UpdatePFUnderTurtle(true);
        // Despawned, it leaves none behind.
        e.OnPreDespawn();
        EXPECT_EQ(marked(iFirst, iLast), 0);
    }
}

TEST(CKHkR5TurtleEnemy, TheMoveAnimationsByMoveKindAndTheirSpeed)
{
    struct SCase
    {
        uint32_t m_u32Kind;
        uint8_t m_u8Anim;
        bool m_bBackwards;
    };
    // The kinds are given as plain numbers to pin the values of the movement enum: 1 and 2 are the
    // steps forward and back, 6 and 7 the sides right and left. Kind 3 has no case of its own and
    // falls to animation 0.
    SCase const aCases[] = {{0, 0, false}, {1, 2, false}, {2, 2, true}, {3, 0, false}, {6, 1, true}, {7, 1, false}};
    STurtle k;
    T& e = k.w.m_Enemy;
    for (SCase const& c : aCases)
    {
        // GetNextMvtAnim sets the bit but does not clear it, so without this a backward case would
        // carry over into the next one.
        e.m_u32Flags &= ~uint32_t(T::eFlagBackwards);
        k.w.m_Cpnt.m_Move.m_u32MvtAnim = c.m_u32Kind;
        EXPECT_EQ(e.GetNextMvtAnim(), c.m_u8Anim) << c.m_u32Kind;
        EXPECT_EQ((e.m_u32Flags & T::eFlagBackwards) != 0, c.m_bBackwards) << c.m_u32Kind;
    }
    // The step: scaled by speed only in Move with an animation other than 0; backwards once.
    k.Spawn({0, 0, 0});
    struct SStep
    {
        uint8_t m_u8State, m_u8Anim;
        float m_fSpeed;
        bool m_bBackwards;
        float m_fStep;
    };
    SStep const aSteps[] = {
        {T::eStateMove, 2, 1.0f, false, 0.1f},   // 2 x 1 / 2
        {T::eStateMove, 2, 4.0f, false, 0.2f},   // at or past full speed: 2
        {T::eStateMove, 0, 1.0f, false, 0.1f},   // animation 0: not scaled
        {T::eStateAttack, 2, 1.0f, false, 0.1f}, // not in Move
        {T::eStateMove, 2, 1.0f, true, -0.1f},
    };
    for (SStep const& s : aSteps)
    {
        CAnimatedNode& n = k.w.Node();
        // Current and next are made equal so that UpdateAnim steps the time; were they different,
        // it would blend and the time would not measure the step.
        e.m_u8CurAnim = e.m_u8NextAnim = s.m_u8Anim;
        e.m_u8State = s.m_u8State;
        e.m_vMotion = CVector3(s.m_fSpeed, 0, 0);
        e.m_u32Flags = s.m_bBackwards ? e.m_u32Flags | T::eFlagBackwards : e.m_u32Flags & ~uint32_t(T::eFlagBackwards);
        // Starting at 0.5 leaves room for the backward step, so the time stays positive.
        n.m_fTime = 0.5f;
        k.w.m_Clock.Step(0.1f);
        e.UpdateAnim(&k.w.m_Clock);
        EXPECT_NEAR(n.m_fTime - 0.5f, s.m_fStep, 1e-5f) << +s.m_u8State << " " << +s.m_u8Anim << " " << s.m_fSpeed;
        EXPECT_FALSE(e.m_u32Flags & T::eFlagBackwards) << "cleared after every step";
    }
    e.m_u8State = T::eStateMove;
}

TEST(CKHkR5TurtleEnemy, TheSpearsComeOutScaledAndRaisedAndGoBackIn)
{
    STurtle k;
    T& e = k.w.m_Enemy;
    k.Spawn({0, 0, 0});
    // The spears are placed from the world matrices of the hot spots, so the scene graph is
    // brought up to date before the first placing.
    k.w.Node().UpdateSceneGraph(true);
    e.m_fPilumTimer = 0.0f;
    k.w.m_Clock.Step(0.1f);
    e.UpdatePilumScaleOut(&k.w.m_Clock);  // f = 0.25
    LwMatrix const& s0 = k.m_aSubs[0].LocalMatrix();
    // The scaling is the same on all three axes, so the length of one axis of the matrix gives the
    // factor.
    float const fScale = std::sqrt(s0.right.x * s0.right.x + s0.right.y * s0.right.y + s0.right.z * s0.right.z);
    EXPECT_NEAR(fScale, 1.25f, 1e-4f) << "1 + (2 - 1) x 0.25";
    // Taking the difference between shield and spear cancels the height of the hot spot they share
    // and leaves the raise alone.
    EXPECT_NEAR(k.m_aSubs[2].LocalMatrix().pos.y - k.m_aSubs[0].LocalMatrix().pos.y, 0.125f, 1e-4f) << "0.5 x 0.25";
    EXPECT_NEAR(k.m_aSubs[3].LocalMatrix().pos.y - k.m_aSubs[1].LocalMatrix().pos.y, 0.125f, 1e-4f);
    // The clock keeps its step of 0.1, so five more calls would bring the timer to 0.6. It is held
    // at 0.4, and the shields stay at the full raise of 0.5.
    for (int i = 0; i < 5; ++i)
    {
        e.UpdatePilumScaleOut(&k.w.m_Clock);
    }
    EXPECT_EQ(e.m_fPilumTimer, 0.4f) << "held at its out time";
    EXPECT_NEAR(k.m_aSubs[2].LocalMatrix().pos.y - k.m_aSubs[0].LocalMatrix().pos.y, 0.5f, 1e-4f);
    // In: f = 1 - t / in, then snapped back unscaled and unraised.
    e.m_fPilumTimer = 0.0f;
    e.UpdatePilumScaleIn(&k.w.m_Clock);
    EXPECT_NEAR(k.m_aSubs[2].LocalMatrix().pos.y - k.m_aSubs[0].LocalMatrix().pos.y, 0.375f, 1e-4f);
    // Four more calls pass the in time of 0.4, which reaches the branch that snaps the spears
    // back.
    for (int i = 0; i < 4; ++i)
    {
        e.UpdatePilumScaleIn(&k.w.m_Clock);
    }
    LwMatrix const& s1 = k.m_aSubs[1].LocalMatrix();
    EXPECT_NEAR(std::sqrt(s1.right.x * s1.right.x + s1.right.y * s1.right.y + s1.right.z * s1.right.z), 1.0f, 1e-5f);
    EXPECT_NEAR(k.m_aSubs[3].LocalMatrix().pos.y, k.m_aSubs[1].LocalMatrix().pos.y, 1e-5f);
    EXPECT_NEAR(k.m_aSubs[1].LocalMatrix().pos.y, 0.25f, 1e-5f) << "on hot spot 1";
}

TEST(CKHkR5TurtleEnemy, ABlowInTheAnticipationStillStartsThePauseAndAnEarlyChargeReAims)
{
    {
        STurtle k;
        T& e = k.w.m_Enemy;
        k.Spawn({0, 0, 0});
        // A leader 3 away is within the reach of 5, so the first frame already goes from Move to
        // Attack. The blow in the second frame then lands inside the anticipation.
        k.w.m_Leader.Place({0, 0, 3});
        k.Frame(false);
        ASSERT_EQ(e.GetState(), T::eStateAttack);
        k.Frame(true);
        EXPECT_EQ(e.GetState(), T::eStateHit);
        EXPECT_EQ(e.m_fNoAttackTimer, 1.0f) << "leaving Attack starts the pause";
        // The limit of ten frames turns a flinch without end into a failed check instead of a test
        // that hangs.
        for (int i = 0; i < 10 && e.GetState() == T::eStateHit; ++i)
        {
            k.Frame(false);
        }
        ASSERT_EQ(e.GetState(), T::eStateMove);
        EXPECT_EQ(e.m_fNoAttackTimer, 1.0f) << "not counted down in Hit";
        // The leader is still within reach, so it is the pause alone that keeps the turtle in
        // Move. This is the first frame that counts it down, from 1.0 to 0.9.
        k.Frame(false);
        EXPECT_EQ(e.GetState(), T::eStateMove) << "no attack in its pause";
        EXPECT_NEAR(e.m_fNoAttackTimer, 0.9f, 1e-5f);
    }
    {
        STurtle k;
        T& e = k.w.m_Enemy;
        k.Spawn({0, 0, 0});
        k.w.m_Leader.Place({0, 0, 3});
        k.Frame(false);
        // Five frames of 0.1 s fill the anticipation of 0.5 s. The last of them sets the charge
        // target, and no step of the charge has been made yet.
        for (int i = 0; i < 5; ++i)
        {
            k.Frame(false);
        }
        ASSERT_EQ(e.GetState(), T::eStateAttack);
        EXPECT_EQ(kr5enemy::Vec(e.m_v3ChargeTarget), "(0.0000 0.0000 3.0000)") << "3 toward the leader";
        // Arrived early (within 0.1 on the ground plane): a new target from there.
        k.w.m_Leader.Place({4, 0, 3});
        e.m_vPosition = CVector3(0.05f, 0, 2.95f);
        k.Frame(false);
        EXPECT_EQ(e.GetState(), T::eStateAttack);
        EXPECT_NEAR(e.m_v3ChargeTarget.x, 0.05f + 3.0f * 3.95f / std::sqrt(3.95f * 3.95f + 0.05f * 0.05f), 1e-2f);
    }
}

TEST(CKHkR5TurtleEnemy, DeathSpawnsTenBonusesUnlessOverAHole)
{
    for (bool bHole : {false, true})
    {
        STurtle k;
        ASSERT_TRUE(k.m_W.m_Ground.m_bImported);
        T& e = k.w.m_Enemy;
        CVector3 const vAt = bHole ? CVector3(-10, 0, 25) : CVector3(2, 0, 3);
        k.Spawn(vAt);
        e.m_u8HitPoints = 1;
        k.Frame(true);
        // The blow empties the points on entering Hit, but Dead is decided by the next update.
        // That gap lets the test set position and seed just before the bonuses appear.
        ASSERT_EQ(e.GetState(), T::eStateHit);
        ASSERT_EQ(e.m_u8HitPoints, 0);
        // The position is put back exactly, so that the spawn point can be compared as text.
        e.m_vPosition = vAt;
        std::srand(183);
        k.w.m_Clock.Step(0.1f);
        e.Update(&k.w.m_Clock);
        EXPECT_EQ(e.GetState(), T::c_u8NoState);
        kr5enemy::CBonusLog const& two = k.w.m_Bonuses.m_Two;
        if (bHole)
        {
            EXPECT_TRUE(two.m_Spawned.empty()) << "none over a hole";
            continue;
        }
        ASSERT_EQ(two.m_Spawned.size(), 10u);
        EXPECT_EQ(k.w.m_Bonuses.Count(), 10u) << "type 2 only";
        // The same seed replays the draws made in the update, so they have to be taken in the same
        // order here: the x share first, then the z share, bonus by bonus.
        std::srand(183);
        for (size_t i = 0; i < 10; ++i)
        {
            // The bonuses start one unit above the turtle, which is the height it reports: (2, 0,
            // 3) becomes (2, 1, 3).
            EXPECT_EQ(kr5enemy::Vec(two.m_Spawned[i]), "(2.0000 1.0000 3.0000)");
            // The formula maps 0 to 1 and 65535 to -1, so the sideways speed stays within 2.5
            // either way while the upward speed is fixed at 5.
            float const u1 = 1.0f - float(std::rand() & 0xFFFF) / 32767.5f;
            float const u2 = 1.0f - float(std::rand() & 0xFFFF) / 32767.5f;
            CVector3 const t = two.Throw(i);
            EXPECT_NEAR(t.x, 2.5f * u1, 1e-3f) << i;
            EXPECT_NEAR(t.y, 5.0f, 1e-4f);
            EXPECT_NEAR(t.z, 2.5f * u2, 1e-3f) << i;
        }
    }
}


TEST(CKHkR5TurtleEnemy, AFlinchItCannotPlayEndsAtOnce)
{
    // Without a node, without animation 4 in its dictionary, or with one of
    // no length, the flinch cannot play out: the turtle must not stand in Hit
    // for ever.
    enum ECase
    {
        eNoNode,
        eNoFlinch,
        eFlinchOfNoLength,
    };
    for (ECase eCase : {eNoNode, eNoFlinch, eFlinchOfNoLength})
    {
        STurtle k;
        T& e = k.w.m_Enemy;
        k.Spawn({0, 0, 0});
        k.w.m_Leader.Place({0, 0, 15});  // out of its reach: back in Move it stays there
        switch (eCase)
        {
        // Reference 1 is the scene node. With it cleared, the turtle has nothing to play an
        // animation on.
        case eNoNode: e.m_apRefs[1] = nullptr; break;
        // With a count of 4, the last valid number is 3, so animation 4 lies just past the end.
        case eNoFlinch: k.w.m_Dictionary.m_u32Count = 4; break;
        case eFlinchOfNoLength: k.w.m_aAnims[4].duration = 0.0f; break;
        }
        // The blow is taken in full even though the flinch cannot play: Hit is entered and one of
        // the 3 points is lost. Only the length of the stay in Hit depends on the animation.
        k.Frame(true);
        ASSERT_EQ(e.GetState(), T::eStateHit) << eCase;
        EXPECT_EQ(e.m_u8HitPoints, 2) << eCase;
        k.Frame(false);
        k.Frame(false);
        EXPECT_EQ(e.GetState(), T::eStateMove) << eCase;
        // The node reference is put back before the fixture is torn down, as the first case had
        // cleared it.
        e.m_apRefs[1] = &k.w.m_Node;
    }
}
