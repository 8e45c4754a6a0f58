// Squad spawning: auto respawn under the threshold and the limit, deaths
// with and without a kill, empty pools, the respawn positions' visibility
// modes and cool-downs, forced and constrained spawns.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Commun/K/KSquad/KTestSquad.h"

using namespace ksquadtest;

namespace
{
SSquadData SpawnOneEntry(int16_t a_i16Total, uint8_t a_u8Threshold)
{
    SSquadData d;
    d.m_States.resize(1);
    d.m_Entries.push_back({nullptr, 0, a_i16Total, a_u8Threshold});
    return d;
}

std::vector<SPos> SpawnRow(unsigned a_uCount)
{
    std::vector<SPos> v;
    for (unsigned i = 0; i < a_uCount; ++i)
    {
        v.push_back({{float(i), 0, 2}, {0, 0, 1}, 0, 0});
    }
    return v;
}

IKHkEnemy* SpawnNthMember(CKGrpSquad const& a_Squad, unsigned a_uIndex)
{
    IKHkEnemy* p = a_Squad.FirstMember();
    for (unsigned i = 0; p && i < a_uIndex; ++i)
    {
        p = static_cast<IKHkEnemy*>(p->m_pNext);
    }
    return p;
}
}  // namespace

// 4 positions, no limit, threshold 1: two deaths request nothing, the third
// requests 3, which come at once from the pool.
TEST(CKGrpSquadSpawnTest, AutoRespawnWaitsForTheThreshold)
{
    SSquadRig rig;
    FillKey(rig.m_Key, SpawnRow(4), 100.0f, 0);
    ASSERT_EQ(rig.Load(SpawnOneEntry(-1, 1)), 1);
    rig.Wake();
    rig.m_Squad.Spawn();
    EXPECT_TRUE(rig.m_Spawn.Take()) << "the spawn trigger";
    CKGrpSquad::SEntry const& e = rig.m_Squad.m_aEntries[0];
    ASSERT_EQ(e.m_u8Alive, 4u);
    rig.Kill(SpawnNthMember(rig.m_Squad, 0), true);
    rig.Kill(SpawnNthMember(rig.m_Squad, 1), true);
    rig.Frame();
    EXPECT_EQ(e.m_u8Alive, 2u);
    EXPECT_EQ(e.m_u8Requests, 0u);
    EXPECT_EQ(e.m_u16Spawned, 4u);
    rig.Frame();
    EXPECT_EQ(rig.Members(), 2u) << "despawned one update after they were counted";
    EXPECT_EQ(rig.m_Pool.InPool(), 6u);
    rig.Kill(SpawnNthMember(rig.m_Squad, 0), true);
    rig.Frame();
    EXPECT_EQ(e.m_u16Spawned, 7u) << "3 requested and spawned";
    EXPECT_EQ(e.m_u8Alive, 4u);
    EXPECT_EQ(e.m_u8Requests, 0u);
}

// A limit of 5: the fifth comes, then nothing; ExtRemoveEnemyToSpawn at the
// limit changes nothing; below it the count is held at the limit.
TEST(CKGrpSquadSpawnTest, TheLimitStopsRespawns)
{
    SSquadRig rig;
    FillKey(rig.m_Key, SpawnRow(4), 100.0f, 0);
    ASSERT_EQ(rig.Load(SpawnOneEntry(5, 3)), 1);
    rig.Wake();
    rig.m_Squad.Spawn();
    CKGrpSquad::SEntry& e = rig.m_Squad.m_aEntries[0];
    rig.Kill(SpawnNthMember(rig.m_Squad, 0), true);
    rig.Frame();
    EXPECT_EQ(e.m_u16Spawned, 5u);
    EXPECT_EQ(e.m_u8Alive, 4u);
    // The list is now [the new one, the dead one (leaving next update), ...].
    rig.Kill(SpawnNthMember(rig.m_Squad, 2), true);
    rig.Frame();
    rig.Frame();
    EXPECT_EQ(e.m_u16Spawned, 5u) << "never respawned";
    EXPECT_EQ(e.m_u8Alive, 3u);
    rig.m_Squad.ExtRemoveEnemyToSpawn(0, 1);
    EXPECT_EQ(e.m_u16Spawned, 5u);
    e.m_u16Spawned = 4;
    rig.m_Squad.ExtRemoveEnemyToSpawn(0, 3);
    EXPECT_EQ(e.m_u16Spawned, 5u);
    e.m_i16Total = -1;
    rig.m_Squad.ExtRemoveEnemyToSpawn(0, 3);
    EXPECT_EQ(e.m_u16Spawned, 8u) << "no limit: added";
}

// A death without a kill gives its spawn back; a kill fires the kill
// trigger and tells the game manager the enemy's type; both leave one
// update later.
TEST(CKGrpSquadSpawnTest, DeathsWithAndWithoutKill)
{
    struct SCase
    {
        bool m_bKilled;
        uint16_t m_u16Spawned;
        bool m_bTrigger;
    };
    for (SCase const& c : {SCase{false, 1, false}, SCase{true, 2, true}})
    {
        SCOPED_TRACE(c.m_bKilled);
        SSquadRig rig;
        FillKey(rig.m_Key, SpawnRow(2), 100.0f, 0);
        SSquadData d = SpawnOneEntry(-1, 0);
        d.m_States[0].m_u8Auto = 1;
        ASSERT_EQ(rig.Load(d), 1);
        rig.Wake();
        rig.m_Squad.Spawn();
        IKHkEnemy* pDead = SpawnNthMember(rig.m_Squad, 0);
        rig.Kill(pDead, c.m_bKilled);
        rig.Frame();
        CKGrpSquad::SEntry const& e = rig.m_Squad.m_aEntries[0];
        EXPECT_EQ(e.m_u16Spawned, c.m_u16Spawned);
        EXPECT_EQ(e.m_u8Alive, 1u);
        EXPECT_EQ(rig.m_Kill.Take(), c.m_bTrigger);
        EXPECT_EQ(rig.m_W.m_Game.m_Kills, c.m_bKilled ? std::vector<unsigned>{pDead->m_u8EnemyType} : std::vector<unsigned>{});
        EXPECT_NE(pDead->m_u32Flags & IKHkEnemy::eLifeKilled, 0u) << "killed either way";
        EXPECT_EQ(pDead->m_pSquad, &rig.m_Squad) << "still a member";
        rig.Frame();
        EXPECT_EQ(pDead->m_pSquad, nullptr);
        EXPECT_EQ(rig.Members(), 1u);
        EXPECT_FALSE(rig.m_Kill.Take()) << "once";
    }
}

// An empty pool turns the missing count into requests, served when a hook returns.
TEST(CKGrpSquadSpawnTest, AnEmptyPoolLeavesRequests)
{
    SSquadRig rig(2);
    FillKey(rig.m_Key, SpawnRow(4), 100.0f, 0);
    ASSERT_EQ(rig.Load(SpawnOneEntry(-1, 0)), 1);
    rig.Wake();
    rig.m_Squad.Spawn();
    CKGrpSquad::SEntry const& e = rig.m_Squad.m_aEntries[0];
    EXPECT_EQ(e.m_u8Alive, 2u);
    EXPECT_EQ(e.m_u8Requests, 2u);
    rig.Frame();
    EXPECT_EQ(e.m_u8Requests, 2u) << "kept while the pool is empty";
    rig.Kill(SpawnNthMember(rig.m_Squad, 0), false);
    rig.Frame();
    EXPECT_EQ(e.m_u8Alive, 1u);
    rig.Frame();  // returned to the pool, then borrowed again
    EXPECT_EQ(e.m_u8Alive, 2u);
    EXPECT_EQ(e.m_u8Requests, 1u);
    EXPECT_EQ(rig.m_Pool.InPool(), 0u);
}

// The visibility modes 0-7 against a camera at the origin looking along +z
// with a field of view of 60 (cone half-angle 45): each position under test
// is paired with one that is never selected, so the selection holds 1 when
// the position is selected and both (the fallback) when it is not.
TEST(CKGrpSquadSpawnTest, VisibilityModeTable)
{
    struct SPlace
    {
        char const* m_szWhat;
        CVector3 m_vPosition;
        CVector3 m_vDirection;
    };
    SPlace const aPlaces[] = {
        {"inside, facing", {0, 0, 10}, {0, 0, -1}},
        {"inside, turned away", {0, 0, 10}, {0, 0, 1}},
        {"inside, facing, near", {0, 0, 2}, {0, 0, -1}},
        {"outside, facing", {10, 0, 0}, {-1, 0, 0}},
        {"outside, turned away", {10, 0, 0}, {1, 0, 0}},
    };
    // Selected, per place, for modes 0 to 7.
    bool const aabExpected[5][8] = {
        {true, false, true, true, true, false, false, false},
        {true, false, false, false, true, false, false, false},
        {true, false, false, false, true, false, false, false},
        {true, true, false, true, false, false, false, false},
        {true, true, false, true, false, false, false, false},
    };
    for (int iPlace = 0; iPlace < 5; ++iPlace)
    {
        for (uint8_t m = 0; m < 8; ++m)
        {
            SCOPED_TRACE(testing::Message() << aPlaces[iPlace].m_szWhat << ", mode " << int(m));
            SSquadRig rig;
            FillKey(rig.m_Key, SpawnRow(1), 100.0f, 0);
            SSquadData d = SpawnOneEntry(-1, 0);
            d.m_Respawns.push_back({aPlaces[iPlace].m_vPosition, aPlaces[iPlace].m_vDirection, m, 0});
            d.m_Respawns.push_back({{0, 0, 5}, {0, 0, 1}, 5, 0});
            ASSERT_EQ(rig.Load(d), 1);
            rig.m_W.m_Camera.m_vCurrentPosition = {0, 0, 0};
            rig.m_W.m_Camera.m_vFinalTarget = {0, 0, 1};
            rig.m_W.m_Camera.m_fFinalFieldOfView = 60.0f;
            rig.m_Squad.ComputeRespawnPosSelection();
            EXPECT_EQ(rig.m_Squad.m_RespawnSelection.m_u32Count, aabExpected[iPlace][m] ? 1u : 2u);
        }
    }
}

// Everything refused: all positions from a random start, wrapping; the
// least cooled-down (earliest on ties) is used and gains 3 s; two respawns
// in one update take different positions; the flag is the mode byte's top
// bits masked to the enemy group's bit count (2).
TEST(CKGrpSquadSpawnTest, FallbackSelectionAndCoolDowns)
{
    SSquadRig rig;
    FillKey(rig.m_Key, SpawnRow(2), 100.0f, 0);
    SSquadData d = SpawnOneEntry(-1, 0);
    d.m_States[0].m_u8Auto = 0;
    for (int i = 0; i < 3; ++i)
    {
        d.m_Respawns.push_back({{float(10 * i), 0, 0}, {0, 0, 1}, uint8_t(5 | ((4 + i) << 3)), 0});
    }
    ASSERT_EQ(rig.Load(d), 1);
    rig.Wake();
    std::srand(152);
    uint32_t const r1 = uint32_t(std::rand()) & 0xFFFF;
    uint32_t const r2 = uint32_t(std::rand()) & 0xFFFF;
    (void)r1;
    uint32_t const u32Start = (r2 * 3) >> 16;
    std::srand(152);
    rig.m_Squad.SpawnToMax(0);
    EXPECT_EQ(rig.m_Squad.m_aEntries[0].m_u8Requests, 2u);
    rig.Frame(0.5f);
    CKGrpSquad::SEntry const& e = rig.m_Squad.m_aEntries[0];
    EXPECT_EQ(e.m_u8Alive, 2u);
    ASSERT_EQ(rig.m_Squad.m_RespawnSelection.m_u32Count, 3u);
    for (uint32_t k = 0; k < 3; ++k)
    {
        EXPECT_EQ(rig.m_Squad.m_RespawnSelection[k], (u32Start + k) % 3);
    }
    // The first two of the selection were used, one each.
    uint32_t const a = (u32Start + 0) % 3;
    uint32_t const b = (u32Start + 1) % 3;
    EXPECT_EQ(rig.m_Squad.m_RespawnPositions[a].m_fCoolDown, 3.0f);
    EXPECT_EQ(rig.m_Squad.m_RespawnPositions[b].m_fCoolDown, 3.0f);
    EXPECT_EQ(rig.m_Squad.m_RespawnPositions[(u32Start + 2) % 3].m_fCoolDown, 0.0f);
    // The second spawned is first in the list; positions are 10 apart on x.
    auto* pFirst = static_cast<CSquadEnemy*>(SpawnNthMember(rig.m_Squad, 1));
    auto* pSecond = static_cast<CSquadEnemy*>(SpawnNthMember(rig.m_Squad, 0));
    EXPECT_EQ(pFirst->m_vPosition.x, float(10 * a));
    EXPECT_EQ(pSecond->m_vPosition.x, float(10 * b));
    ASSERT_EQ(pFirst->m_Flags.size(), 1u);
    EXPECT_EQ(pFirst->m_Flags[0], (4u + a) & 3u);
    // Cooling: frames take the time off, not below 0.
    rig.Frame(1.0f);
    EXPECT_EQ(rig.m_Squad.m_RespawnPositions[a].m_fCoolDown, 2.0f);
    rig.Frame(5.0f);
    EXPECT_EQ(rig.m_Squad.m_RespawnPositions[a].m_fCoolDown, 0.0f);
}

// ForcedSpawn: false asleep, at the limit, with the entry's positions all
// taken (unless told to ignore them), without a hook, and without entries.
TEST(CKGrpSquadSpawnTest, ForcedSpawnTable)
{
    struct SCase
    {
        char const* m_szWhat;
        bool m_bAwake;
        int16_t m_i16Total;
        unsigned m_uPool;
        int m_iEntries;
        int m_iEntry;
        bool m_bIgnore;
        unsigned m_uPresent;  // members before
        bool m_bAnswer;
    };
    SCase const aCases[] = {
        {"asleep", false, -1, 4, 1, 0, false, 0, false},
        {"a free position", true, -1, 4, 1, 0, false, 1, true},
        {"positions full", true, -1, 4, 1, 0, false, 2, false},
        {"positions full, ignored", true, -1, 4, 1, 0, true, 2, true},
        {"at the limit", true, 2, 4, 1, 0, true, 2, false},
        {"empty pool", true, -1, 2, 1, 0, true, 2, false},
        {"a random entry", true, -1, 4, 1, -1, false, 0, true},
        {"no entries", true, -1, 4, 0, 0, true, 0, false},
        {"no entries, random", true, -1, 4, 0, -1, true, 0, false},
        {"an entry out of range", true, -1, 4, 1, 3, true, 0, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SSquadRig rig(c.m_uPool);
        FillKey(rig.m_Key, SpawnRow(2), 100.0f, 0);
        SSquadData d = SpawnOneEntry(c.m_i16Total, 0);
        d.m_States[0].m_u8Auto = 0;
        d.m_Entries.resize(size_t(c.m_iEntries));
        ASSERT_EQ(rig.Load(d), 1);
        if (c.m_iEntries == 0)
        {
            // A record beyond the count, as an earlier load may leave: never read.
            rig.m_Squad.m_aEntries[0] = {&rig.m_Pool.m_Pool, 0, 0, -1, 0, 0, 0};
        }
        if (c.m_bAwake)
        {
            rig.Wake();
        }
        for (unsigned i = 0; i < c.m_uPresent; ++i)
        {
            ASSERT_TRUE(rig.m_Squad.ForcedSpawn(0, {0, 0, 0}, {0, 0, 1}, true));
        }
        EXPECT_EQ(rig.m_Squad.ForcedSpawn(c.m_iEntry, {7, 0, 8}, {1, 0, 0}, c.m_bIgnore), c.m_bAnswer);
        EXPECT_EQ(rig.Members(), c.m_uPresent + (c.m_bAnswer ? 1u : 0u));
        if (c.m_bAnswer)
        {
            IKHkEnemy* p = rig.m_Squad.FirstMember();
            EXPECT_EQ(p->m_vPosition, CVector3(7, 0, 8));
            EXPECT_EQ(rig.m_Squad.m_aEntries[0].m_u16Spawned, c.m_uPresent + 1);
        }
        if (c.m_iEntries == 0)
        {
            rig.m_Squad.ExtRemoveEnemyToSpawn(-1, 1);  // nothing to count: no read past the entries
            rig.m_Squad.ExtRemoveEnemyToSpawn(0, 1);
            EXPECT_EQ(rig.m_Squad.m_aEntries[0].m_u16Spawned, 0u);
        }
    }
}

// Constrained respawns through message 0x0D01, served at the next update:
// with their own position (and flag), or at a respawn position.
TEST(CKGrpSquadSpawnTest, ConstrainedRespawns)
{
    for (uint8_t u8Own : {uint8_t(1), uint8_t(0)})
    {
        SCOPED_TRACE(int(u8Own));
        SSquadRig rig;
        FillKey(rig.m_Key, SpawnRow(1), 100.0f, 0);
        SSquadData d = SpawnOneEntry(-1, 0);
        d.m_States[0].m_u8Auto = 0;
        d.m_Respawns.push_back({{-4, 0, -4}, {0, 0, 1}, 0, 0});
        d.m_Constrained.push_back({{5, 0, 6}, {1, 0, 0}, 3, 0, 2, u8Own});
        ASSERT_EQ(rig.Load(d), 1);
        uint32_t u32Index = 0;
        EXPECT_EQ(rig.m_Squad.MessageProc(0x0D01, &u32Index), 0u);
        EXPECT_EQ(rig.m_Squad.m_ConstrainedQueue.m_u32Count, 0u) << "asleep: ignored";
        rig.Wake();
        EXPECT_EQ(rig.m_Squad.MessageProc(0x0D01, &u32Index), 0u);
        u32Index = 9;
        EXPECT_EQ(rig.m_Squad.MessageProc(0x0D01, &u32Index), 0u);
        EXPECT_EQ(rig.m_Squad.GetEnemyNbAccessor(0), 2) << "the queued count";
        rig.Frame();
        EXPECT_EQ(rig.m_Squad.m_ConstrainedQueue.m_u32Count, 0u);
        EXPECT_EQ(rig.m_Squad.m_aEntries[0].m_u8Alive, 2u);
        auto* p = static_cast<CSquadEnemy*>(SpawnNthMember(rig.m_Squad, 1));
        ASSERT_NE(p, nullptr);
        ASSERT_EQ(p->m_Flags.size(), 1u);
        EXPECT_EQ(p->m_Flags[0], u8Own ? 3u : 0u);
        EXPECT_EQ(p->m_vDirectionGiven, u8Own ? CVector3(1, 0, 0) : CVector3(0, 0, 1));
    }
}

// Empty: no member and every entry at its limit with none alive; an entry
// without a limit (total -1) keeps the squad from ever being empty. An empty
// squad falls asleep in its update and fires its empty trigger.
TEST(CKGrpSquadSpawnTest, EmptySquads)
{
    struct SCase
    {
        char const* m_szWhat;
        int16_t m_i16Total;
        bool m_bEmpty;
    };
    for (SCase const& c : {SCase{"no limit", -1, false}, SCase{"a limit of 2", 2, true}})
    {
        SCOPED_TRACE(c.m_szWhat);
        SSquadRig rig;
        FillKey(rig.m_Key, SpawnRow(2), 100.0f, 0);
        ASSERT_EQ(rig.Load(SpawnOneEntry(c.m_i16Total, 2)), 1);
        rig.Wake();
        rig.m_Squad.Spawn();
        for (int i = 0; i < 2; ++i)
        {
            rig.Kill(SpawnNthMember(rig.m_Squad, unsigned(i)), true);
        }
        bool bSlept = false;
        for (int f = 0; f < 6 && !bSlept; ++f)
        {
            EXPECT_FALSE(rig.m_Empty.Take());
            rig.Frame();
            if (rig.Members() == 2)
            {
                for (int i = 0; i < 2; ++i)
                {
                    rig.Kill(SpawnNthMember(rig.m_Squad, unsigned(i)), true);
                }
            }
            bSlept = rig.m_Squad.IsAsleep();
        }
        EXPECT_EQ(bSlept, c.m_bEmpty);
        EXPECT_EQ(rig.m_Empty.Take(), c.m_bEmpty);
        EXPECT_EQ(rig.m_Squad.IsSquadEmpty(), c.m_bEmpty);
    }
    // A squad with no entry is empty as soon as it has no member.
    SSquadRig rig;
    ASSERT_EQ(rig.Load(SpawnOneEntry(-1, 0)), 1);
    rig.m_Squad.m_u8EntryCount = 0;
    EXPECT_TRUE(rig.m_Squad.IsSquadEmpty());
}

// Locks go down from the zone to its squads and from a squad to its members;
// a despawned member leaves with its lock count cleared.
TEST(CKGrpSquadSpawnTest, LocksReachTheMembers)
{
    SSquadRig rig;
    FillKey(rig.m_Key, SpawnRow(2), 100.0f, 0);
    ASSERT_EQ(rig.Load(SpawnOneEntry(-1, 0)), 1);
    CKGrpFightZone zone;
    zone.AttachChild(&rig.m_Squad);
    rig.Wake();
    rig.m_Squad.Spawn();
    rig.m_W.m_World.m_Core.KLockLife(&zone, true);
    EXPECT_NE(rig.m_Squad.m_u32Flags & eLifeLocked, 0u);
    IKHkEnemy* p = rig.m_Squad.FirstMember();
    EXPECT_NE(p->m_u32Flags & eLifeLocked, 0u);
    EXPECT_EQ(p->m_i32LockCount, 1);
    EXPECT_EQ(rig.m_Squad.MessageProc(CKGrpSquad::eMsgSleep, nullptr), 1u);
    rig.m_Squad.DeSpawnOneEnemy(p);
    EXPECT_EQ(p->m_i32LockCount, 0);
    EXPECT_EQ(p->m_u32Flags & eLifeLocked, 0u);
    rig.m_W.m_World.m_Core.KLockLife(&zone, false);
    EXPECT_EQ(rig.m_Squad.m_u32Flags & eLifeLocked, 0u);
    EXPECT_EQ(rig.m_Squad.FirstMember()->m_u32Flags & eLifeLocked, 0u);
    zone.m_pFirstChild = nullptr;
}
