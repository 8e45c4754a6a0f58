// The invincible enemy: its registration and records, the blow that flattens
// it instead of killing it, the stomps (counted, blocked, fatal), the potion,
// the stomps kept over a respawn, and getting up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commun/K/KSquad/KTestSquad.h"
#include "Corlan2/K/KR5Enemy/CKHkR5InvincibleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5InvincibleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyStates.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyVariants.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestFile.h"

namespace
{
using E = CKHkR5Enemy;
using SInvincibleWorld = kr5enemy::TStateWorld<CKHkR5InvincibleEnemy, CKR5InvincibleEnemyCpnt>;

// An invincible enemy of type 9 in Move: 2 hit points, a stoned time of 3 s,
// with its collision mesh when a_bMesh, the sounds logged.
struct SInvincible
{
    // The component's numbers and the mesh are in place before the spawn, because spawning
    // switches the mesh off. The sounds and effects logged up to then are thrown away, so a test
    // sees what its own steps cause.
    explicit SInvincible(bool a_bMesh = false, uint8_t a_u8ToKill = 3, bool a_bFatalOnly = false)
    {
        w.UseSounds(m_Sounds);
        w.m_Cpnt.m_u8HitPoints = 2;
        w.m_Cpnt.m_fStonedTime = 3.0f;
        w.m_Cpnt.m_u8StompsToKill = a_u8ToKill;
        w.m_Cpnt.m_bStompFatalOnly = a_bFatalOnly;
        if (a_bMesh)
        {
            w.m_Enemy.m_ppGrounds = m_apMesh;
            w.m_Enemy.m_u8GroundCount = 1;
        }
        w.SpawnInMove();
        w.Played();
        w.Effects();
    }
    // Members are destroyed in reverse order, so the mesh and its list go before the enemy in w.
    // The enemy is therefore made to forget them first.
    ~SInvincible()
    {
        w.m_Enemy.m_ppGrounds = nullptr;
        w.m_Enemy.m_u8GroundCount = 0;
    }
    // Flattened by a blow that would kill it.
    void Flatten()
    {
        // One hit point against a damage of 1 makes the base's Hit state answer Dead;
        // UpdateHitState turns that into Stoned, so a single frame is enough.
        w.m_Enemy.m_u8HitPoints = 1;
        w.Blow(kr5enemy::Blow(1));
        w.Frame();
    }
    // The effects' points cleared, each free to take a point again (without an
    // entity host a played effect refuses points until told to try anew).
    void ClearEffects()
    {
        w.Effects();
        for (CParticlesNodeFx& x : w.m_aEffects)
        {
            x.m_bCreationFailed = false;
        }
    }
    void Stomp(uint8_t a_u8Damage)
    {
        SR5EnemyHitProperties h = kr5enemy::Blow(a_u8Damage);
        h.m_u8FromAbove = 1;
        w.Blow(h);
        w.Frame();
    }
    ksl::CSoundWorld m_Sounds;
    SInvincibleWorld w{1.0f, 9};
    CCollisionMesh m_Mesh;
    ICollisionMesh* m_apMesh[1] = {&m_Mesh};
};

using kr5enemy::Listed;

// Where the enemy is after its frame; a death from Stoned ends the machine at
// once (the crash), which reads as Dead here.
uint8_t After(CKHkR5Enemy const& a_rE)
{
    bool const bEnded = a_rE.GetState() == 255 && (a_rE.m_u32Flags & E::eFlagFinished);
    return bEnded ? uint8_t(E::eStateDead) : a_rE.GetState();
}
}  // namespace

// The class number sits above a six-bit type: 244 * 64 + 2 is 15618 for the enemy, and 46 * 64 + 6
// is 2950 for its component. The other identities in the two lists are the kinds they inherit.
TEST(CKHkR5InvincibleEnemy, RegistrationAndKinds)
{
    ksl::CSoundWorld s;
    CKHkR5InvincibleEnemy e;
    EXPECT_EQ(CKHkR5InvincibleEnemy::c_uIdent, 15618u);
    for (unsigned u : {15618u, 14594u, 16322u, 5122u, 2u, 766u, 1022u, 12u})
    {
        EXPECT_TRUE(e.IsKindOfClass(u)) << u;
    }
    EXPECT_FALSE(e.IsKindOfClass(KMakeIdent(2, 167)));
    CKR5InvincibleEnemyCpnt c;
    EXPECT_EQ(CKR5InvincibleEnemyCpnt::c_uIdent, 2950u);
    for (unsigned u : {2950u, 2310u, 390u, 6u, 12u})
    {
        EXPECT_TRUE(c.IsKindOfClass(u)) << u;
    }
    IKBaseClass* apMade[2] = {InternKCreateClassTI(2, 244), InternKCreateClassTI(6, 46)};
    EXPECT_NE(dynamic_cast<CKHkR5InvincibleEnemy*>(apMade[0]), nullptr);
    EXPECT_NE(dynamic_cast<CKR5InvincibleEnemyCpnt*>(apMade[1]), nullptr);
    for (IKBaseClass* p : apMade)
    {
        KDeleteClass(p);
    }
}

TEST(CKHkR5InvincibleEnemy, TheComponentReadsTwoBytesAfterTheEnemyComponentsAndSavesAsItDoes)
{
    CKR5EnemyCpnt base;
    kr5enemy::FillDistinct(base);
    CKTestMemFile plain;
    ASSERT_TRUE(kr5enemy::WriteR5EnemyCpnt(&plain, base, {}));
    CKTestMemFile file;
    ASSERT_TRUE(kr5enemy::WriteInvincibleCpnt(&file, base, 1, 4));
    // The component's own part is the fatal-only flag and the number of stomps that kill, one byte
    // apiece, behind the enemy component's record.
    ASSERT_EQ(file.m_Bytes.size(), plain.m_Bytes.size() + 2);
    CKR5InvincibleEnemyCpnt c;
    ASSERT_EQ(ksquadtest::LoadFrom(c, file.m_Bytes), 1);
    EXPECT_EQ(c.m_bStompFatalOnly, 1);
    EXPECT_EQ(c.m_u8StompsToKill, 4);
    EXPECT_EQ(c.m_fGuardRadius, base.m_fGuardRadius);
    EXPECT_EQ(c.m_fShieldPopInTime, base.m_fShieldPopInTime);
    // One byte short leaves half of that tail, two leave none of it. Both loads must report 0 and
    // not carry on with default values.
    for (size_t uCut : {size_t(1), size_t(2)})
    {
        std::vector<unsigned char> cut(file.m_Bytes.begin(), file.m_Bytes.end() - long(uCut));
        CKR5InvincibleEnemyCpnt t;
        EXPECT_EQ(ksquadtest::LoadFrom(t, cut), 0) << "cut by " << uCut;
        t.Destroy();
    }
    // Save is the enemy component's: success, nothing written.
    CKTestMemFile saved;
    EXPECT_EQ(c.Save(&saved, eSerializationLevel), base.Save(&saved, eSerializationLevel));
    EXPECT_TRUE(saved.m_Bytes.empty());
    c.Destroy();

    // The hook's record is exactly the enemy's.
    kr5enemy::CShotType death;
    kenemy::SEnemyData d;
    d.m_pEnemyCpnt = &c;
    d.m_u8Type = 9;
    CKTestMemFile hook;
    ASSERT_TRUE(kr5enemy::WriteR5EnemyHook(&hook, d, &death));
    CKHkR5InvincibleEnemy e;
    EXPECT_EQ(ksquadtest::LoadFrom(e, hook.m_Bytes), 1);
    EXPECT_EQ(e.m_pDeathProjectile, &death);
    EXPECT_EQ(e.m_u8EnemyType, 9);
    std::vector<unsigned char> cut(hook.m_Bytes.begin(), hook.m_Bytes.end() - 1);
    CKHkR5InvincibleEnemy t;
    EXPECT_EQ(ksquadtest::LoadFrom(t, cut), 0);
    e.Destroy();
    t.Destroy();
}

TEST(CKHkR5InvincibleEnemy, AKillingBlowFlattensItWithItsHitPointsBack)
{
    SInvincible k(true);
    CKHkR5InvincibleEnemy& e = k.w.m_Enemy;
    EXPECT_FALSE(k.m_Mesh.m_ui16Flags & ICollisionMesh::c_ui16FlagActive) << "standing: no mesh";
    EXPECT_EQ(e.ExtGetHeight(), 0.0f + k.w.m_Cpnt.m_fHeight);
    k.Flatten();
    EXPECT_EQ(e.GetState(), E::eStateStoned);
    EXPECT_EQ(e.m_u8CurAnim, 48);
    // The blow took the last point; entering Stoned puts back the component's 2 and clears the
    // killed flag, without which the next update would end in Dead.
    EXPECT_EQ(e.m_u8HitPoints, 2) << "hit points back";
    EXPECT_FALSE(e.m_u32Flags & E::eFlagKilled);
    EXPECT_EQ(e.ExtGetHeight(), 0.0f) << "flat";
    EXPECT_FALSE(e.ExtIsPunchable());
    // The mesh is not active yet, but ExtIsSlimAndOnGround asks whether there is one and not
    // whether it is on.
    EXPECT_FALSE(e.ExtIsSlimAndOnGround()) << "with a mesh the heroes stand on it";
    EXPECT_TRUE(Listed(k.w.Effects(), "e10")) << "the stoned hit";
    // Animation 48 plays out (1 s), then it lies (4) as a mesh and its time runs.
    for (int i = 0; i < 10; ++i)
    {
        k.w.Frame();
    }
    EXPECT_EQ(e.m_u8CurAnim, 4);
    EXPECT_TRUE(k.m_Mesh.m_ui16Flags & ICollisionMesh::c_ui16FlagActive);
    // The update that asks for animation 4 takes the other branch, so no time is taken off in it;
    // the next one brings 3.0 down to 2.9.
    EXPECT_NEAR(e.m_fStonedTimer, 3.0f, 1e-5f) << "the timer waits for the lying loop";
    k.w.Frame();
    EXPECT_NEAR(e.m_fStonedTimer, 2.9f, 1e-5f);
    // Up again after its time: Move, the mesh off, its volumes awake.
    EXPECT_GT(k.w.FramesIn(E::eStateStoned, 40), 0);
    // The remaining 2.9 s are about 29 frames of 0.1 s, well inside the limit of 40. With attack 2
    // not enabled it rises into Move, and Stoned's leave event switches the mesh off.
    EXPECT_EQ(e.GetState(), E::eStateMove);
    EXPECT_FALSE(k.m_Mesh.m_ui16Flags & ICollisionMesh::c_ui16FlagActive);
}

// Flattened by a blow from behind it lies turned about, its yaw kept below 2 pi.
TEST(CKHkR5InvincibleEnemy, FlattenedFromBehindItLiesTurnedAbout)
{
    float const fPi = 3.14159265f;
    struct SCase
    {
        char const* m_szName;
        float m_fYaw;
        bool m_bBehind;
        float m_fWant;
    };
    // Half a turn is added, and a full one taken off once the sum reaches 2 pi: 1 becomes 4.1416,
    // while 4 becomes 7.1416 and then 0.8584. A blow from the front leaves the yaw at 4.
    for (SCase const& c : {SCase{"from the front", 4.0f, false, 4.0f}, SCase{"from behind", 1.0f, true, 1.0f + fPi},
                           SCase{"from behind, past 2 pi", 4.0f, true, 4.0f + fPi - 2.0f * fPi}})
    {
        SInvincible k;
        CKHkR5InvincibleEnemy& e = k.w.m_Enemy;
        e.m_fYaw = c.m_fYaw;
        e.ApplyTransform();
        k.w.m_Node.UpdateSceneGraph(true);
        CVector3 const vAt = e.ForwardAxis();
        float const s = c.m_bBehind ? 1.0f : -1.0f;  // a push along its facing comes from behind
        e.m_u8HitPoints = 1;
        k.w.Blow(kr5enemy::Blow(1), CVector3(s * vAt.x, 0.0f, s * vAt.z));
        k.w.Frame();
        ASSERT_EQ(e.GetState(), E::eStateStoned) << c.m_szName;
        EXPECT_NEAR(e.m_fYaw, c.m_fWant, 1e-4f) << c.m_szName;
    }
}

TEST(CKHkR5InvincibleEnemy, StompsCountedBlockedOrFatal)
{
    struct SCase
    {
        char const* m_szName;
        bool m_bFatalOnly;
        uint8_t m_u8ToKill;
        uint8_t m_u8CountBefore;
        uint8_t m_u8Damage;
        uint8_t m_u8State;  // after the stomp's frame
        uint8_t m_u8CountAfter;
        char const* m_szEffect;
    };
    // Two traces through TakeBlowLying: with a kill count of 3 and 2 already counted, the stomp
    // makes 3, which kills. With fatal stomps only and a kill count of 2, a damage of 255 is let
    // through but merely counts 1, since the direct kill is skipped in that mode, so the enemy
    // gets up.
    SCase const aCases[] = {
        {"counted, up at once", false, 3, 0, 1, E::eStateMove, 1, "e1"},
        {"the second, up at once", false, 3, 1, 1, E::eStateMove, 2, "e1"},
        {"the third kills", false, 3, 2, 1, E::eStateDead, 3, ""},
        {"fatal kills at once", false, 3, 0, 255, E::eStateDead, 1, ""},
        {"fatal only: blocked", true, 1, 0, 1, E::eStateStoned, 0, "e9"},
        {"fatal only: a fatal one counts", true, 2, 0, 255, E::eStateMove, 1, "e1"},
        {"fatal only: the count reached", true, 2, 1, 255, E::eStateDead, 2, ""},
        {"a kill count of 0: the first counted stomp", false, 0, 0, 1, E::eStateDead, 1, ""},
        {"the count stops at 255 and still kills", true, 255, 255, 255, E::eStateDead, 255, ""},
    };
    for (SCase const& c : aCases)
    {
        // Without a mesh the stomp's damage does not touch the hit points, so the outcome rests on
        // the count, the fatal-only flag and whether the damage is 255.
        SInvincible k(false, c.m_u8ToKill, c.m_bFatalOnly);
        CKHkR5InvincibleEnemy& e = k.w.m_Enemy;
        k.Flatten();
        k.w.Frame();
        k.w.Played();
        // Without this the effects would still refuse new points after the flattening, and e1 or
        // e9 could not be seen below.
        k.ClearEffects();
        e.m_u8StompCount = c.m_u8CountBefore;
        k.Stomp(c.m_u8Damage);
        EXPECT_EQ(After(e), c.m_u8State) << c.m_szName;
        EXPECT_EQ(e.m_u8StompCount, c.m_u8CountAfter) << c.m_szName;
        std::vector<std::string> const effects = k.w.Effects();
        std::vector<std::string> const sounds = k.w.Played();
        // The sound is drawn from a group, 3 to 4 for a block and 0 to 2 for a hit, so one of the
        // group is enough. Where the stomp kills, no effect is checked.
        if (std::string(c.m_szEffect) == "e9")
        {
            EXPECT_TRUE(Listed(effects, "e9")) << c.m_szName;
            EXPECT_TRUE(Listed(sounds, "s3") || Listed(sounds, "s4")) << c.m_szName;
            EXPECT_FALSE(Listed(effects, "e1")) << c.m_szName;
        }
        else if (std::string(c.m_szEffect) == "e1")
        {
            EXPECT_TRUE(Listed(effects, "e1") && Listed(effects, "e2")) << c.m_szName;
            EXPECT_TRUE(Listed(sounds, "s0") || Listed(sounds, "s1") || Listed(sounds, "s2")) << c.m_szName;
        }
        // The stoned update clears the pending hit before it returns, so one stomp cannot be
        // counted again in the next frame.
        EXPECT_EQ(e.PendingHit(), 0) << "the stomp is spent";
        if (c.m_u8State == E::eStateMove)
        {
            EXPECT_FALSE(e.m_u32Flags & E::eFlagKilled) << c.m_szName << ": up again, alive";
        }
    }
}

TEST(CKHkR5InvincibleEnemy, ThreeStompsWithRisesBetween)
{
    SInvincible k(false, 3, false);
    CKHkR5InvincibleEnemy& e = k.w.m_Enemy;
    // Flattening restores the hit points but leaves the count alone, so it climbs 1, 2, 3 over
    // three separate falls, and 3 reaches the kill count.
    for (int i = 1; i <= 3; ++i)
    {
        k.Flatten();
        ASSERT_EQ(e.GetState(), E::eStateStoned) << i;
        k.Stomp(1);
        EXPECT_EQ(After(e), i < 3 ? E::eStateMove : E::eStateDead) << "stomp " << i;
        EXPECT_EQ(e.m_u8StompCount, i);
    }
}

TEST(CKHkR5InvincibleEnemy, BlowsLyingCostHitPointsOnlyWithAMesh)
{
    for (bool bMesh : {false, true})
    {
        SInvincible k(bMesh);
        CKHkR5InvincibleEnemy& e = k.w.m_Enemy;
        k.Flatten();
        k.w.Frame();
        k.w.Blow(kr5enemy::Blow(1));
        k.w.Frame();
        // With a mesh 2 - 1 leaves 1; the second blow finds 1 > 1 false, sets 0 and marks the
        // enemy killed. Without one, TakeBlowLying skips the hit points, and a blow not from above
        // does nothing more there. The mesh counts by being there, although animation 48 is still
        // playing and it is switched off.
        EXPECT_EQ(e.m_u8HitPoints, bMesh ? 1 : 2) << bMesh;
        EXPECT_EQ(e.GetState(), E::eStateStoned);
        k.w.Blow(kr5enemy::Blow(1));
        k.w.Frame();
        EXPECT_EQ(After(e), bMesh ? E::eStateDead : E::eStateStoned) << "its last point: dead, with a mesh";
    }
}

// A blow lying that takes its last hit point kills it, even when the same
// frame would get it up: by a counted stomp, or by its time running out.
TEST(CKHkR5InvincibleEnemy, ItsLastPointTakenLyingKillsItEvenWhenItWouldGetUp)
{
    struct SCase
    {
        char const* m_szName;
        bool m_bFromAbove;
        float m_fTimeLeft;  // before the blow's frame (frames of 0.1 s)
    };
    // Both blows deal 2 against 2 hit points, giving 0 and the killed mark. The stomp then sets
    // the timer to 0, and the other case takes 0.1 off 0.05; either way the enemy is due to rise,
    // but with no hit points left the answer is Dead instead of Move.
    for (SCase const& c : {SCase{"a counted stomp", true, 2.0f}, SCase{"the time runs out", false, 0.05f}})
    {
        SInvincible k(true);
        CKHkR5InvincibleEnemy& e = k.w.m_Enemy;
        k.Flatten();
        // Ten frames play out animation 48 and one more is spent lying, so the timer set below is
        // already running down.
        for (int i = 0; i < 11; ++i)
        {
            k.w.Frame();
        }
        ASSERT_EQ(e.m_u8CurAnim, 4) << c.m_szName;
        e.m_fStonedTimer = c.m_fTimeLeft;
        SR5EnemyHitProperties h = kr5enemy::Blow(2);
        h.m_u8FromAbove = c.m_bFromAbove;
        k.w.Blow(h);
        k.w.Frame();
        EXPECT_EQ(e.m_u8HitPoints, 0) << c.m_szName;
        EXPECT_EQ(After(e), E::eStateDead) << c.m_szName;
    }
}

TEST(CKHkR5InvincibleEnemy, ThePotionKillsItFlattenedOnlyWithoutAMesh)
{
    for (bool bMesh : {false, true})
    {
        SInvincible k(bMesh);
        k.Flatten();
        EXPECT_EQ(k.w.m_Enemy.ExtIsSlimAndOnGround(), !bMesh);
        k.w.m_Manager.m_bPotion = true;
        k.w.Frame();
        // Having a mesh is what holds the potion back, even while that mesh is switched off during
        // animation 48.
        EXPECT_EQ(After(k.w.m_Enemy), bMesh ? E::eStateStoned : E::eStateDead) << bMesh;
    }
    // Standing, the potion does nothing to it.
    SInvincible k;
    k.w.m_Manager.m_bPotion = true;
    k.w.Frame();
    EXPECT_EQ(k.w.m_Enemy.GetState(), E::eStateMove);
}

TEST(CKHkR5InvincibleEnemy, TheStompsSurviveARespawnAndOnlyInitializeClearsThem)
{
    SInvincible k;
    CKHkR5InvincibleEnemy& e = k.w.m_Enemy;
    k.Flatten();
    k.Stomp(1);
    ASSERT_EQ(e.m_u8StompCount, 1);
    e.OnPreDespawn();
    e.OnPostDespawn();
    // OnPostSpawn goes through Initialize, which zeroes the count, and then writes back the value
    // it had saved. The direct call to Initialize further down has nothing to restore it.
    e.OnPostSpawn();
    e.RespawnPosition({0, 0, 0}, {0, 0, 1}, 0);
    k.w.Frame();
    EXPECT_EQ(e.m_u8StompCount, 1);
    e.Initialize();
    EXPECT_EQ(e.m_u8StompCount, 0);
}

TEST(CKHkR5InvincibleEnemy, UpAfterItsTimeWithTheRingAttackWhenTheComponentEnablesIt)
{
    for (bool bAttack2 : {false, true})
    {
        SInvincible k;
        // Set before the fall, because entering Stoned loads the timer from the component; a later
        // change would not reach it.
        k.w.m_Cpnt.m_fStonedTime = 0.3f;
        k.w.m_Cpnt.m_aAttacks[2].m_u8Enabled = bAttack2;
        k.Flatten();
        int const iFrames = k.w.FramesIn(E::eStateStoned, 30);
        EXPECT_EQ(iFrames, 10 + 4) << "48 for 1 s, 4 asked for, then 0.3 s lying";
        CKHkR5InvincibleEnemy& e = k.w.m_Enemy;
        // Attack 2 being enabled is the one difference between the two runs: the rise then picks
        // that attack, takes the leader as its target and goes to Attack.
        EXPECT_EQ(e.GetState(), bAttack2 ? E::eStateAttack : E::eStateMove) << bAttack2;
        if (bAttack2)
        {
            EXPECT_EQ(e.CurrentAttack(), 2);
            EXPECT_EQ(e.m_pTargetHero, &k.w.m_Leader);
        }
    }
}

TEST(CKHkR5InvincibleEnemy, TheQueriesByState)
{
    SInvincible k;
    CKHkR5InvincibleEnemy& e = k.w.m_Enemy;
    struct SCase
    {
        uint8_t m_u8State;
        bool m_bAirborne;
        bool m_bPunchable;
    };
    SCase const aCases[] = {
        {E::eStateMove, false, true}, {E::eStateMove, true, false}, {E::eStateAttack, false, true},
        {E::eStateHit, false, true},  {E::eStateStoned, false, false}, {E::eStateTakenByHero, false, false},
        {E::eStateDead, false, false},
    };
    for (SCase const& c : aCases)
    {
        // The state is written directly and no frame is run, so the queries are tested without the
        // side effects of entering a state.
        e.m_u8State = c.m_u8State;
        e.m_u32Flags = c.m_bAirborne ? e.m_u32Flags | E::eFlagAirborne : e.m_u32Flags & ~uint32_t(E::eFlagAirborne);
        EXPECT_EQ(e.ExtIsPunchable(), c.m_bPunchable) << +c.m_u8State << " " << c.m_bAirborne;
        EXPECT_TRUE(e.ExtIsSeizable());
        EXPECT_FALSE(e.ExtIsSeizableAndStoned());
        EXPECT_FALSE(e.ExtIsStunable());
        EXPECT_EQ(e.ExtIsSlimAndOnGround(), c.m_u8State == E::eStateStoned) << "no mesh";
    }
    // The last case leaves the state at Dead; Move and a cleared airborne flag are put back before
    // the world is torn down.
    e.m_u8State = E::eStateMove;
    e.m_u32Flags &= ~uint32_t(E::eFlagAirborne);
}
