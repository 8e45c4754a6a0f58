// The enemy's contacts: its attack, receiving and body volumes, the list of
// attackers with its re-hit delay, the thrown enemy's volume against its
// target, and the blow it deals when a hero uses it as a weapon (0x1304).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyStates.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/KTestGraphic.h"

using kr5enemy::CContact;
using kr5enemy::SStateWorld;
using E = CKHkR5Enemy;

namespace
{
// In the push cases below, the solid bit lets a hero or another life push the enemy. The fully bit
// is enough on its own for another life, and the offensive bit alone gives no push.
constexpr uint16_t c_u16Offensive = 1u << 5;
constexpr uint16_t c_u16Deadly = 1u << 6;
constexpr uint16_t c_u16Solid = 1u << 4;
constexpr uint16_t c_u16Fully = 1u << 13;

using kr5enemy::CHitter;

// Attackers' volumes and the contacts they make with the enemy's main receiving volume (index 1).
struct SAttackers
{
    // The contacts keep plain pointers to the volumes, and each volume is owned by its hitter.
    // Holding them by unique_ptr keeps those addresses fixed while the vectors grow. The contacts
    // are declared last, so they are destroyed before what they point at. The world is held by
    // reference and must outlive this struct.
    explicit SAttackers(SStateWorld& a_rW, size_t a_uCount) : m_rW(a_rW)
    {
        for (size_t i = 0; i < a_uCount; ++i)
        {
            m_Hitters.push_back(std::make_unique<CHitter>(CVector3(0, 0, 2)));
            m_Volumes.push_back(std::make_unique<CKBoundingSphere>());
            kr5enemy::Own(*m_Volumes.back(), m_Hitters.back().get(), 3, c_u16Offensive);
            m_Contacts.push_back(std::make_unique<CContact>(&a_rW.m_aVolumes[1], m_Volumes.back().get()));
            m_Contacts.back()->m_vPoint = CVector3(0, 1, 0.5f);
        }
    }
    // The given attackers touch this frame (none when empty), then the frame runs.
    void Frame(std::vector<size_t> const& a_Touching, float a_fDt = 0.05f)
    {
        std::vector<CContact*> contacts;
        for (size_t i : a_Touching)
        {
            contacts.push_back(m_Contacts[i].get());
        }
        // An empty touch list still goes through Hang, so a frame apart takes the same path as a
        // frame with contacts.
        kr5enemy::Hang(m_rW.m_aVolumes[1], contacts);
        m_rW.Frame(a_fDt);
        // The list is taken off after the frame, because these contacts are destroyed before the
        // world and its volume must not keep pointers to them.
        m_rW.m_aVolumes[1].m_pCollisionResults = nullptr;
    }
    SStateWorld& m_rW;
    std::vector<std::unique_ptr<CHitter>> m_Hitters;
    std::vector<std::unique_ptr<CKBoundingSphere>> m_Volumes;
    std::vector<std::unique_ptr<CContact>> m_Contacts;
};

// An enemy that takes its blows in TakenByHero: held, no state eats the pending hit.
void Hold(SStateWorld& a_rW)
{
    a_rW.m_Cpnt.m_u8HitPoints = 50;
    a_rW.SpawnInMove();
    a_rW.m_Enemy.ExtForcedTakenEnemy();
}
}  // namespace

TEST(CKHkR5EnemyContacts, FourAttackersAtMostAndTheFifthIsIgnored)
{
    kgl::CGraphicWorld graphic;
    SStateWorld w;
    Hold(w);
    SAttackers a(w, 5);
    w.m_Enemy.UpdateCollidingBVState(nullptr);
    kr5enemy::Hang(w.m_aVolumes[1], {a.m_Contacts[0].get(), a.m_Contacts[1].get(), a.m_Contacts[2].get(),
                                     a.m_Contacts[3].get(), a.m_Contacts[4].get()});
    // Runs the contact step alone instead of a whole frame, so the new entries can be read with
    // their full 0.15 s delay and the hit is still pending.
    w.m_Enemy.UpdateBVCollision();
    w.m_aVolumes[1].m_pCollisionResults = nullptr;
    EXPECT_EQ(w.m_Enemy.m_u8AttackerCount, 4);
    for (size_t i = 0; i < 5; ++i)
    {
        // Being asked for its blow is how an attacker shows that its touch counted: the first four
        // are asked once, the fifth not at all.
        EXPECT_EQ(a.m_Hitters[i]->m_iAsked, i < 4 ? 1 : 0) << i;
        // The fifth attacker has no entry of its own, so its pass reads entry 0 again and the
        // index stays within the four.
        EXPECT_EQ(w.m_Enemy.m_aAttackers[i < 4 ? i : 0].m_fDelay, 0.15f);
    }
    EXPECT_EQ(a.m_Hitters[0]->m_pAsker, &w.m_Enemy) << "the asker names itself";
    EXPECT_EQ(w.m_Enemy.PendingHit(), 2) << "from the front (the attacker stands ahead)";
    EXPECT_EQ(w.m_Enemy.m_u8KilledBy, 1) << "by a hero's blow";
}

// An entry leaves the list only when two things hold: its delay has run out and its attacker no
// longer touches. The three parts below break one or both of these in turn.
TEST(CKHkR5EnemyContacts, AnAttackerThatKeepsTouchingHitsOnceAndAgainAfterTheDelayAndAFrameApart)
{
    kgl::CGraphicWorld graphic;
    SStateWorld w;
    Hold(w);
    SAttackers a(w, 1);
    // Touching for 0.4 s: one hit.
    for (int i = 0; i < 8; ++i)
    {
        // Eight frames of 0.05 s go well past the 0.15 s delay, so it is the unbroken touch that
        // holds back a second hit here, not the delay.
        a.Frame({0});
    }
    EXPECT_EQ(a.m_Hitters[0]->m_iAsked, 1);
    // One frame apart, then touching again: a second hit.
    a.Frame({});
    // One frame apart, 0.05 s, is enough to empty the list, which shows that the delay ran down
    // while the attacker was still touching.
    EXPECT_EQ(w.m_Enemy.m_u8AttackerCount, 0);
    a.Frame({0});
    EXPECT_EQ(a.m_Hitters[0]->m_iAsked, 2);
    // Apart before its 0.15 s are over: still listed, so the next touch is no hit.
    a.Frame({});
    a.Frame({0});
    // Since the second hit only a frame apart and a touching frame have passed, 0.1 s of the 0.15
    // s, so the entry still stands and the attacker is not asked a third time.
    EXPECT_EQ(a.m_Hitters[0]->m_iAsked, 2);
    EXPECT_EQ(w.m_Enemy.m_u8AttackerCount, 1);
    // The pending hit lives one update.
    EXPECT_EQ(w.m_Enemy.PendingHit(), 0);
}

// The entries must stay packed from index 0 to the count. When the middle one of three goes, the
// third moves from index 2 to 1 and the freed last place is cleared to null.
TEST(CKHkR5EnemyContacts, AnEntryThatLeavesShiftsTheLaterOnesDown)
{
    kgl::CGraphicWorld graphic;
    SStateWorld w;
    Hold(w);
    SAttackers a(w, 3);
    a.Frame({0, 1, 2});
    for (int i = 0; i < 6; ++i)
    {
        a.Frame({0, 2});  // the second stopped at once; its delay runs out, then it goes
    }
    // The six frames add up to 0.3 s, twice the delay, so the second attacker's entry is gone
    // while the two that kept touching remain.
    ASSERT_EQ(w.m_Enemy.m_u8AttackerCount, 2);
    EXPECT_EQ(w.m_Enemy.m_aAttackers[0].m_pLife, a.m_Hitters[0].get());
    EXPECT_EQ(w.m_Enemy.m_aAttackers[1].m_pLife, a.m_Hitters[2].get());
    EXPECT_EQ(w.m_Enemy.m_aAttackers[2].m_pLife, nullptr);
}

TEST(CKHkR5EnemyContacts, DeadlyVolumesKillKilledByFollowsTheAttackerAndTheSecondaryVolumePushes)
{
    kgl::CGraphicWorld graphic;
    {
        SStateWorld w;
        Hold(w);
        // The trap stands at x = 3 and the enemy at the origin, so the hit direction, from the
        // trap to the enemy, comes out as -x.
        CHitter trap(CVector3(3, 0, 0));
        CKBoundingSphere volume;
        for (uint8_t u8Category : {1, 2})
        {
            kr5enemy::Own(volume, &trap, u8Category, c_u16Deadly);
            CContact c(&w.m_aVolumes[1], &volume);
            kr5enemy::Hang(w.m_aVolumes[1], {&c});
            // Both flags are cleared before each category, or the second pass could succeed on
            // what the first one left behind.
            w.m_Enemy.m_u32Flags &= ~uint32_t(E::eFlagFatal | E::eFlagKilled);
            w.m_Enemy.UpdateBVCollision();
            w.m_aVolumes[1].m_pCollisionResults = nullptr;
            EXPECT_EQ(w.m_Enemy.PendingHit(), 1);
            EXPECT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagKilled);
            // Both categories kill, but only category 2 also sets the fatal flag.
            EXPECT_EQ((w.m_Enemy.m_u32Flags & E::eFlagFatal) != 0, u8Category == 2);
            EXPECT_EQ(kr5enemy::Vec(w.m_Enemy.m_v3HitDir), "(-1.0000 0.0000 0.0000)") << "away from the trap";
            // A deadly volume kills by its property bit alone: its owner is never asked for a
            // blow, unlike the owner of an offensive one.
            EXPECT_EQ(trap.m_iAsked, 0);
        }
    }
    {
        // Another enemy's blow counts 2, 3 when it pierces; the secondary volume pushes (kind 1).
        for (bool bPierce : {false, true})
        {
            SStateWorld w;
            SStateWorld other;
            Hold(w);
            other.m_Group.m_aBlows[CKGrpR5Enemy::eBlowSlam].m_u8PiercesShields = bPierce;
            other.SpawnInMove({0, 0, -2});
            // Animation 13 makes the other enemy answer with its slam blow, the record whose
            // piercing flag was set above. Whether the victim counts 2 or 3 therefore depends on
            // that answer, not on the volume.
            other.m_Enemy.m_u8CurAnim = 13;
            CKBoundingSphere volume;
            kr5enemy::Own(volume, &other.m_Enemy, 1, c_u16Offensive);
            CContact c(&w.m_aVolumes[2], &volume);
            kr5enemy::Hang(w.m_aVolumes[2], {&c});
            w.m_Enemy.UpdateBVCollision();
            w.m_aVolumes[2].m_pCollisionResults = nullptr;
            EXPECT_EQ(w.m_Enemy.m_u8KilledBy, bPierce ? 3 : 2);
            EXPECT_EQ(w.m_Enemy.PendingHit(), 1) << "the secondary volume";
        }
    }
}

// Both runs use the same contact and differ only in the shield. With it the thrown enemy is killed
// and sent back; without it the thrown enemy is not killed. The enemy that was struck takes a hit
// in both.
TEST(CKHkR5EnemyContacts, AThrownEnemyBouncesOffAStandingShieldAndDies)
{
    kgl::CGraphicWorld graphic;
    for (bool bShield : {true, false})
    {
        SStateWorld w;
        SStateWorld thrown;
        w.m_Cpnt.m_u8ShieldKind = bShield ? 1 : 0;
        w.m_Cpnt.m_u8HitPoints = 5;
        w.SpawnInMove({0, 0, 0});
        thrown.SpawnInMove({-1, 0, 0});
        // The flag goes on after the spawn; it marks this enemy as a thrown body, so that its
        // touch is more than another enemy's blow.
        thrown.m_Enemy.m_u32Flags |= E::eFlagThrown;
        CKBoundingSphere volume;
        kr5enemy::Own(volume, &thrown.m_Enemy, 1, c_u16Offensive);
        // The thrown enemy's volume comes first here and the receiving one second, the reverse of
        // the contacts above, so the attacker has to be found on either side of a contact.
        CContact c(&volume, &w.m_aVolumes[1]);
        c.m_vNormal = CVector3(1, 0, 0);
        kr5enemy::Hang(w.m_aVolumes[1], {&c});
        w.m_Enemy.UpdateBVCollision();
        w.m_aVolumes[1].m_pCollisionResults = nullptr;
        // The normal is +x and the thrown enemy came from x = -1, so a bounce sends it along -x,
        // the normal reversed.
        EXPECT_EQ((thrown.m_Enemy.m_u32Flags & E::eFlagKilled) != 0, bShield);
        if (bShield)
        {
            EXPECT_NEAR(thrown.m_Enemy.m_v3HitDir.x, -1.0f, 1e-6f) << "back along the contact";
            EXPECT_NEAR(thrown.m_Enemy.m_v3HitDir.z, 0.0f, 1e-6f);
            EXPECT_TRUE(thrown.m_Enemy.m_u32Flags & E::eFlagPushedFromBehind);
        }
        // Swept along the thrown body's right axis, away from it.
        EXPECT_NEAR(w.m_Enemy.m_v3HitDir.x, 1.0f, 1e-6f);
        EXPECT_NEAR(w.m_Enemy.m_v3HitDir.z, 0.0f, 1e-6f);
        EXPECT_NE(w.m_Enemy.PendingHit(), 0);
    }
}

TEST(CKHkR5EnemyContacts, FlyingToAHeroABlowThatKillsInFlightKillsWithoutAPendingHit)
{
    kgl::CGraphicWorld graphic;
    SStateWorld w;
    w.m_Cpnt.m_u8HitPoints = 5;
    w.SpawnInMove();
    // The state is forced after the spawn, which leaves the enemy moving. The blow's
    // kill-in-flight flag is tested in this state.
    w.m_Enemy.ForceState(&w.m_Clock, E::eStateThrownToHero);
    CHitter hero(CVector3(0, 0, 3));
    hero.m_Blow.m_u8KillsInFlight = 1;
    CKBoundingSphere volume;
    kr5enemy::Own(volume, &hero, 3, c_u16Offensive);
    CContact c(&w.m_aVolumes[1], &volume);
    kr5enemy::Hang(w.m_aVolumes[1], {&c});
    w.m_Enemy.UpdateBVCollision();
    w.m_aVolumes[1].m_pCollisionResults = nullptr;
    // The kill shows only in the flag and the direction. The hero stands at z = 3 and the enemy at
    // the origin, so it is driven along -z.
    EXPECT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagKilled);
    EXPECT_EQ(w.m_Enemy.PendingHit(), 0);
    EXPECT_EQ(kr5enemy::Vec(w.m_Enemy.m_v3HitDir), "(0.0000 0.0000 -1.0000)");
}

// Each case hangs one contact on the enemy's body volume and measures how far the enemy is moved
// along the normal: the whole depth of 0.4, half of it, or nothing.
TEST(CKHkR5EnemyContacts, BodyPushesByCategoryBitAndTheLeadersMotion)
{
    kr5enemy::SStateGround ground;  // the push ends on the ground
    ASSERT_TRUE(ground.m_bImported);
    struct SCase
    {
        char const* m_szName;
        bool m_bLeader;
        uint8_t m_u8Category;
        uint16_t m_u16Props;
        bool m_bEnemyMoving;
        float m_fLeaderSpeed;
        // Sets 0x2000 on the enemy's own body volume, not on the pusher's.
        bool m_bOwn2000;
        float m_fPushed;  // along +x, of a depth of 0.4
    };
    // A standing enemy is not moved by the leader but gives way by half, 0.2, to another hero. A
    // moving enemy takes the whole 0.4 from a hero, except from a moving leader, with whom it
    // shares the depth. The fully bit gives 0.4 even when the enemy stands.
    SCase const aCases[] = {
        {"the leader, standing enemy", true, 3, c_u16Solid, false, 0.0f, false, 0.0f},
        {"the leader moving, moving enemy", true, 3, c_u16Solid, true, 2.0f, false, 0.2f},
        {"the leader still, moving enemy", true, 3, c_u16Solid, true, 0.0f, false, 0.4f},
        {"the leader, pushing fully", true, 3, c_u16Solid | c_u16Fully, false, 2.0f, false, 0.4f},
        {"another hero, standing enemy", false, 3, c_u16Solid, false, 0.0f, false, 0.2f},
        {"another hero, moving enemy", false, 3, c_u16Solid, true, 0.0f, false, 0.4f},
        {"a hero's volume not solid", false, 3, 0, true, 0.0f, false, 0.0f},
        {"off the ground or attacking", false, 3, c_u16Solid, true, 0.0f, true, 0.0f},
        {"another life, solid", false, 1, c_u16Solid, false, 0.0f, false, 0.4f},
        {"another life, pushing fully", false, 1, c_u16Fully, false, 0.0f, false, 0.4f},
        {"another life, neither", false, 1, c_u16Offensive, false, 0.0f, false, 0.0f},
    };
    for (SCase const& k : aCases)
    {
        // A new world for each case keeps an earlier push, motion or contact out of the next one.
        SStateWorld w;
        w.m_Cpnt.m_fHeight = 1.8f;
        w.SpawnInMove();
        khero::CTestHero other;
        IKSerializable* pOwner = k.m_bLeader ? static_cast<IKSerializable*>(&w.m_Leader) : &other;
        w.m_Leader.m_fHorizontalSpeed = k.m_fLeaderSpeed;
        w.m_Enemy.m_vMotion = k.m_bEnemyMoving ? CVector3(1, 0, 0) : CVector3();
        // This is the same bit as c_u16Fully. On the pusher it asks for the full push, but on the
        // enemy's own volume it turns the hero's push off.
        w.m_aVolumes[3].m_ui16BVProperties = k.m_bOwn2000 ? 0x2000 : 0;
        CKBoundingSphere volume;
        kr5enemy::Own(volume, pOwner, k.m_u8Category, k.m_u16Props);
        // The pusher is the first volume and the normal points along +x, so a push moves the enemy
        // towards +x.
        CContact c(&volume, &w.m_aVolumes[3]);
        c.m_vNormal = CVector3(1, 0, 0);
        c.m_fDepth = 0.4f;
        kr5enemy::Hang(w.m_aVolumes[3], {&c});
        // The push is read as a difference, so the result does not depend on where the enemy was
        // spawned.
        CVector3 const vBefore = w.m_Enemy.m_vPosition;
        w.m_Enemy.UpdateBVCollision();
        w.m_aVolumes[3].m_pCollisionResults = nullptr;
        EXPECT_NEAR(w.m_Enemy.m_vPosition.x - vBefore.x, k.m_fPushed, 1e-5f) << k.m_szName;
    }
}

TEST(CKHkR5EnemyContacts, TheThrownEnemysVolumeFindsItsPitOrItsTarget)
{
    kgl::CGraphicWorld graphic;
    SStateWorld w;
    w.SpawnInMove();
    kr5enemy::CLoggedPit pit;
    kr5enemy::CLoggedTarget target;
    CKBoundingSphere thrown, pitVolume, targetVolume;
    kr5enemy::Own(pitVolume, &pit, 1, 0);
    kr5enemy::Own(targetVolume, &target, 1, 0);
    // The second place is null although the count is 2, so the walk over the attack volumes has to
    // pass over empty places.
    IKBoundingVolume* apProjectiles[2] = {&thrown, nullptr};
    w.m_Enemy.m_ppAttackVolumes = apProjectiles;
    w.m_Enemy.m_u8AttackCount = 2;
    CContact toPit(&thrown, &pitVolume), toTarget(&thrown, &targetVolume);
    // Both contacts hang there for both updates, so only the change of throw target decides which
    // one counts.
    kr5enemy::Hang(thrown, {&toPit, &toTarget});
    w.m_Enemy.m_pThrowTarget = &target;
    w.m_Enemy.UpdateBVCollision();
    // With the target as the throw's goal, the target is told which enemy reached it, and the pit
    // contact in the same list is ignored.
    EXPECT_EQ(target.m_pLastEnemy, &w.m_Enemy);
    EXPECT_EQ(w.m_Enemy.m_u32Flags & E::eFlagPit, 0u) << "only the throw's own target counts";
    w.m_Enemy.m_pThrowTarget = &pit;
    w.m_Enemy.UpdateBVCollision();
    EXPECT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagPit);
    thrown.m_pCollisionResults = nullptr;
    // The array and its volume are locals declared after the world and are destroyed before it, so
    // the enemy has to let go of them first.
    w.m_Enemy.m_ppAttackVolumes = nullptr;
    w.m_Enemy.m_u8AttackCount = 0;
}

TEST(CKHkR5EnemyContacts, TheAttackVolumeMarksAHeroTouched)
{
    kgl::CGraphicWorld graphic;
    SStateWorld w;
    w.SpawnInMove();
    CHitter notAHero;
    CKBoundingSphere heroVolume, otherVolume;
    kr5enemy::Own(heroVolume, &w.m_Leader, 3, 0);
    // This owner has category 3 like the leader but is no hero, so the first update shows that the
    // category alone does not set the flag.
    kr5enemy::Own(otherVolume, &notAHero, 3, 0);
    CContact toOther(&w.m_aVolumes[4], &otherVolume), toHero(&w.m_aVolumes[4], &heroVolume);
    kr5enemy::Hang(w.m_aVolumes[4], {&toOther});
    w.m_Enemy.UpdateBVCollision();
    EXPECT_EQ(w.m_Enemy.m_u32Flags & E::eFlagTouchedHero, 0u);
    // The hero's contact comes second, so the search must go on past a contact that does not
    // count.
    kr5enemy::Hang(w.m_aVolumes[4], {&toOther, &toHero});
    w.m_Enemy.UpdateBVCollision();
    EXPECT_TRUE(w.m_Enemy.m_u32Flags & E::eFlagTouchedHero);
    w.m_aVolumes[4].m_pCollisionResults = nullptr;
}

// ---- The enemy as a weapon ----

TEST(CKHkR5EnemyWeapon, TheBlowByThrowSpinSwingAndSlamWithBurningThePotionAndTheLeadersFlag)
{
    struct SCase
    {
        char const* m_szName;
        bool m_bThrown;
        uint8_t m_u8Anim;
        bool m_bBurning;
        uint8_t m_u8BonusCount;  // already earned, of a limit of 2
        unsigned m_uUpgrade7;
        bool m_bPotion;
        int m_iRecord;           // -1: the asker's record stays
        uint8_t m_u8Pierce, m_u8Above, m_u8Breaks;
        uint8_t m_u8Damage;
        uint8_t m_u8BonusAfter;
    };
    // Records: damage 10 + index; thrown and slam break shields, the spin pierces (undone).
    SCase const aCases[] = {
        {"thrown under the limit", true, 0, false, 0, 0, false, 0, 1, 0, 1, 10, 1},
        {"thrown at the limit", true, 0, false, 2, 0, false, 0, 0, 0, 1, 10, 2},
        {"thrown, burning", true, 0, true, 1, 0, false, 1, 1, 0, 1, 11, 2},
        {"spin 16", false, 16, false, 0, 0, false, 6, 0, 1, 0, 16, 0},
        {"spin 18, burning", false, 18, true, 0, 0, false, 7, 0, 1, 0, 17, 0},
        {"swing 11 without the upgrade", false, 11, false, 0, 0, false, 4, 0, 0, 0, 14, 0},
        {"slam 13", false, 13, false, 0, 0, false, 2, 0, 0, 1, 12, 0},
        {"slam 13, burning", false, 13, true, 0, 0, false, 3, 0, 0, 1, 13, 0},
        {"any other animation", false, 27, false, 0, 0, false, -1, 0, 0, 0, 99, 0},
        {"the potion on a slam", false, 13, false, 0, 0, true, 2, 1, 0, 1, 255, 0},
        {"the potion on any other animation", false, 27, false, 0, 0, true, -1, 1, 0, 0, 255, 0},
    };
    for (SCase const& k : aCases)
    {
        ksl::CSoundWorld s;
        SStateWorld w;
        w.UseSounds(s);
        for (unsigned i = 0; i < CKGrpR5Enemy::c_uBlowCount; ++i)
        {
            SR5EnemyHitProperties& b = w.m_Group.m_aBlows[i];
            b.m_u8Damage = uint8_t(10 + i);
            // The knock-back equals the record's index, so the answer tells which record was
            // copied.
            b.m_fKnockBack1 = float(i);
            b.m_u8BreaksShields = i < 4 ? 1 : 0;
            // Records 6 and 7 pierce on purpose: the spin cases that use them expect 0, so the
            // answer must take the piercing away again and set the blow from above instead.
            b.m_u8PiercesShields = i >= 6 ? 1 : 0;
        }
        w.m_Host.m_uThrownLimit = 2;
        w.m_Host.m_auUpgrades[7] = k.m_uUpgrade7;
        w.m_Manager.m_bPotion = k.m_bPotion;
        w.SpawnInMove();
        // Reads the sounds out and drops them, here and again after SetBurned, which plays one
        // when the fire starts. Only the blow's own sound is then left for the count of 1 below.
        w.Played();
        w.m_Enemy.m_u32Flags |= (k.m_bThrown ? uint32_t(E::eFlagThrown) : 0u);
        w.m_Enemy.SetBurned(k.m_bBurning);
        w.Played();
        w.m_Enemy.m_u8CurAnim = k.m_u8Anim;
        w.m_Enemy.m_u8ThrownHitBonusCount = k.m_u8BonusCount;
        SR5EnemyHitProperties asked;
        // Values that tell an untouched record from a copied one: a knock-back of -5 cannot come
        // from the records, whose knock-backs start at 0. In the potion case with animation 27 the
        // damage becomes 255 while the -5 stays.
        asked.m_u8Damage = 99;
        asked.m_fKnockBack1 = -5.0f;
        EXPECT_EQ(w.m_Enemy.MessageProc(0x1304, &asked), 0u) << k.m_szName;
        EXPECT_EQ(asked.m_u8Damage, k.m_u8Damage) << k.m_szName;
        EXPECT_EQ(asked.m_fKnockBack1, k.m_iRecord < 0 ? -5.0f : float(k.m_iRecord)) << k.m_szName;
        EXPECT_EQ(asked.m_u8PiercesShields, k.m_u8Pierce) << k.m_szName;
        EXPECT_EQ(asked.m_u8FromAbove, k.m_u8Above) << k.m_szName;
        EXPECT_EQ(asked.m_u8BreaksShields, k.m_u8Breaks) << k.m_szName;
        EXPECT_EQ(w.m_Enemy.m_u8ThrownHitBonusCount, k.m_u8BonusAfter) << k.m_szName;
        EXPECT_EQ(w.m_Leader.m_u32FightFlags, 8u) << k.m_szName << ": the leader's bit 3";
        std::vector<std::string> const played = w.Played();
        ASSERT_EQ(played.size(), 1u) << k.m_szName;
        EXPECT_TRUE(played[0] == "s15" || played[0] == "s16" || played[0] == "s17") << played[0];
        // Drops the leading letter, so "s16" gives 16, the sound's index.
        int iSound = std::stoi(played[0].substr(1));
        EXPECT_TRUE(w.m_aSounds[iSound].GetFlags() & CKSound::eFlagOverlap) << k.m_szName;
    }
}

TEST(CKHkR5EnemyWeapon, ASwingPiercesWithTheUpgradeAndADrawBelowThirtyFivePercent)
{
    int iPierced = 0;
    for (unsigned uSeed = 1; uSeed <= 40; ++uSeed)
    {
        kgl::CGraphicWorld graphic;
        SStateWorld w;
        w.m_Host.m_auUpgrades[7] = 1;
        w.SpawnInMove();
        // Odd seeds try swing 11 and even seeds swing 12, twenty of each.
        w.m_Enemy.m_u8CurAnim = uSeed % 2 ? 11 : 12;
        std::srand(uSeed);
        // Draws in advance what the enemy will draw. A remainder of 200 gives 0.2 and pierces, 600
        // gives 0.6 and does not.
        bool const bPierce = float(std::rand() % 1000) * 0.001f < 0.35f;
        // Seeding again with the same number rewinds the generator, so the enemy's own draw gets
        // the value just used. A further rand() call ahead of that draw would break the match.
        std::srand(uSeed);
        SR5EnemyHitProperties asked;
        w.m_Enemy.MessageProc(0x1304, &asked);
        EXPECT_EQ(asked.m_u8PiercesShields, bPierce ? 1 : 0) << uSeed;
        iPierced += bPierce;
    }
    // At 35 percent about 14 of the 40 seeds pierce. The wide bounds only make sure that both
    // outcomes really came up, whatever sequence the library's rand gives.
    EXPECT_GT(iPierced, 5);
    EXPECT_LT(iPierced, 30);
}
