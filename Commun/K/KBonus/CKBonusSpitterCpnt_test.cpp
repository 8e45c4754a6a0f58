// The bonus spitter through the game's bonus group: its timing, a failed
// spawn kept for later, the typical list, the aimed spread and its data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "Commun/K/KBonus/KTestBonus.h"
#include "K/KCore/KGlobal.h"
#include "K/KCore/KTestFile.h"

namespace
{
using kbonus::CBonusWorld;

// Pairs the bonus world with a spitter that throws from (5, 1, 5) every half second. A test queues
// entries with Spit, steps SpitFrame and reads the outcome from the spitter's queue and from the
// world's pool and bonuses. The leader is parked 20 units away on both x and z, well apart from
// the spawn position.
struct SSpitWorld : CBonusWorld
{
    explicit SSpitWorld(unsigned a_uBonuses = 4) : CBonusWorld(a_uBonuses)
    {
        m_Spitter.m_vSpawnPosition = {5, 1, 5};
        m_Spitter.m_vThrow = {1, 2, 0};
        m_Spitter.m_fInterval = 0.5f;
        MoveLeader({-15, 0, -15});
    }
    // One frame: the spitter, then the bonuses; whether a bonus was spat.
    bool SpitFrame(float a_fDt)
    {
        // The total is advanced with the delta, since the pool's update takes the rotation of its
        // bonuses from the game total.
        m_World.m_Time.m_afDeltas[IKTime::eGame] = a_fDt;
        m_World.m_Time.m_afTotals[IKTime::eGame] += a_fDt;
        // The spitter goes first, so a bonus it spawns is already in the pool's active list when
        // the group updates in the same frame.
        m_Spitter.Update(&m_World.m_Time);
        m_Group.Update(&m_World.m_Time);
        return m_Spitter.HasSpat();
    }
    CKBonusSpitterCpnt m_Spitter;
};

TEST(CKBonusSpitterCpntTest, SpitsAtTheNextUpdateThenEveryIntervalThenIdles)
{
    SSpitWorld w;
    ASSERT_TRUE(w.m_bReady);
    w.m_Spitter.Spit(2, 3);
    // Queueing leaves the timer at one whole interval, which is why the very first update spits.
    EXPECT_FLOAT_EQ(w.m_Spitter.m_fTimer, 0.5f);
    std::vector<int> spat;
    // Sixteen frames make 2 s, so the eight after the last expected spit show that a spent queue
    // stays quiet. 0.125 is exact in binary, so the sums do not drift around the interval.
    for (int i = 1; i <= 16; ++i)  // 0.125 s frames
    {
        if (w.SpitFrame(0.125f))
        {
            spat.push_back(i);
        }
    }
    // The expected frames need the surplus time to be kept: 0.5 + 0.125 = 0.625 spits and leaves
    // 0.125, so 0.5 is reached again at frame 4, then at frame 8. A timer cleared at each spit
    // would give 1, 5, 9.
    EXPECT_EQ(spat, (std::vector<int>{1, 4, 8})) << "at the first update, at +0.5 s and at +1.0 s";
    EXPECT_TRUE(w.m_Spitter.IsIdle());
    EXPECT_EQ(CBonusWorld::Count(w.m_Pool.m_pActive), 3u);
}

TEST(CKBonusSpitterCpntTest, AFailedSpawnKeepsTheEntryForALaterUpdate)
{
    // One bonus in the pool against a count of two: the second spit finds nothing to take until
    // the first bonus returns.
    SSpitWorld w(1);
    ASSERT_TRUE(w.m_bReady);
    w.m_Spitter.Spit(2, 2);
    EXPECT_TRUE(w.SpitFrame(0.1f));
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_FALSE(w.SpitFrame(0.1f)) << "the pool's only bonus is out";
    }
    ASSERT_NE(w.m_Spitter.m_pQueue, nullptr);
    EXPECT_EQ(w.m_Spitter.m_pQueue->m_u16Count, 1u);
    // The bonus goes straight back to the free list without the spitter being told, so the next
    // spit has to come from the entry it kept.
    w.m_Pool.DespawnAll();
    int iSpat = 0;
    for (int i = 0; i < 10; ++i)
    {
        iSpat += w.SpitFrame(0.1f) ? 1 : 0;
    }
    EXPECT_EQ(iSpat, 1) << "the kept entry, once the bonus is back";
    // A used-up entry may still head the queue with a count of 0, so both states are accepted.
    EXPECT_TRUE(w.m_Spitter.IsIdle() || w.m_Spitter.m_pQueue->m_u16Count == 0);
    // A type no pool has waits just the same.
    w.m_Spitter.Spit(9, 1);
    // Each frame lasts a full interval, so the entry stays for want of a pool and not for want of
    // time.
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FALSE(w.SpitFrame(0.5f));
    }
    EXPECT_FALSE(w.m_Spitter.IsIdle());
    w.m_Spitter.StopSpit();
    EXPECT_TRUE(w.m_Spitter.IsIdle());
    EXPECT_EQ(w.m_Spitter.m_fTimer, 0.0f);
}

TEST(CKBonusSpitterCpntTest, SpitGoesBeforeTheQueueAndTheTypicalListInItsOrder)
{
    SSpitWorld w;
    ASSERT_TRUE(w.m_bReady);
    kbonus::SSpitterData d;
    d.m_List = {{4, 1}, {5, 2}};
    CKTestMemFile file;
    ASSERT_TRUE(kbonus::WriteSpitterData(&file, d));
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(w.m_Spitter.Load(&in, eSerializationLevel), 1);
    w.m_Spitter.StartTypicalSpit();
    w.m_Spitter.Spit(7, 1);
    std::vector<std::pair<uint16_t, uint16_t>> queue;
    for (auto const* p = w.m_Spitter.m_pQueue; p; p = p->m_pNext)
    {
        queue.push_back({p->m_u16Type, p->m_u16Count});
    }
    EXPECT_EQ(queue, (std::vector<std::pair<uint16_t, uint16_t>>{{7, 1}, {4, 1}, {5, 2}}));
    std::vector<std::pair<uint16_t, uint16_t>> typical;
    for (auto const* p = w.m_Spitter.m_pTypical; p; p = p->m_pNext)
    {
        typical.push_back({p->m_u16Type, p->m_u16Count});
    }
    EXPECT_EQ(typical, d.m_List) << "the typical list is copied, not taken";
}

// Aimed at the first leader, the throw is the spitter's with x and z each
// moved by (1 - 2r/65535) x spread, r the next 16-bit random value.
TEST(CKBonusSpitterCpntTest, AnAimedBonusFliesAtTheLeaderWithTheSeededSpread)
{
    for (unsigned uSeed : {1u, 77u, 4242u})
    {
        SSpitWorld w;
        ASSERT_TRUE(w.m_bReady);
        w.m_Spitter.m_u8AimAtLeader = 1;
        w.m_Spitter.m_fSpread = 0.75f;
        // The expected spread is drawn first, x before z, and the seed is then set again so that
        // the spitter draws the same two values. With a spread of 0.75, r = 0 gives +0.75 and r =
        // 65535 gives -0.75.
        std::srand(uSeed);
        float const fX = (1.0f - 2.0f * float(KRand() & 0xFFFF) / 65535.0f) * 0.75f;
        float const fZ = (1.0f - 2.0f * float(KRand() & 0xFFFF) / 65535.0f) * 0.75f;
        std::srand(uSeed);
        w.m_Spitter.Spit(2, 1);
        // The spitter is updated alone, without the group, so the velocity is read as it was at
        // the throw, before any bonus update changes it.
        w.m_World.m_Time.m_afDeltas[IKTime::eGame] = 0.1f;
        w.m_Spitter.Update(&w.m_World.m_Time);
        ASSERT_TRUE(w.m_Spitter.HasSpat());
        CKHkBasicBonus& b = w.m_Bonuses[0];
        EXPECT_EQ(b.m_pCatcher, &w.m_World.m_Leader);
        EXPECT_FLOAT_EQ(b.m_vVelocity.x, 1.0f + fX) << uSeed;
        EXPECT_FLOAT_EQ(b.m_vVelocity.y, 2.0f);
        EXPECT_FLOAT_EQ(b.m_vVelocity.z, fZ) << uSeed;
    }
    // Not aimed: thrown to land on the flat below the spawn position.
    SSpitWorld w;
    ASSERT_TRUE(w.m_bReady);
    w.m_Spitter.Spit(2, 1);
    ASSERT_TRUE(w.SpitFrame(0.1f));
    EXPECT_EQ(w.m_Bonuses[0].m_pCatcher, nullptr);
    EXPECT_EQ(w.m_Bonuses[0].StaticTranslation(), CKHkBasicBonus::eStaticBallistic);
}

TEST(CKBonusSpitterCpntTest, LoadRefusesAListLongerThanItsBytesAndOddNumbers)
{
    struct SCase
    {
        char const* m_szWhat;
        int m_iResult;
        kbonus::SSpitterData m_Data;
    };
    kbonus::SSpitterData good;
    // Position, throw, interval, spread: one value per field.
    float const afFields[8] = {1, 2, 3, 0.5f, 4, 0.25f, 0.75f, 0.2f};
    std::copy(std::begin(afFields), std::end(afFields), good.m_af);
    good.m_u8Aim = 1;
    std::vector<SCase> cases = {{"good", 1, good}};
    // Every case starts from a copy of the good data and changes one thing, so a refusal can only
    // come from that change.
    auto add = [&](char const* a_sz, int a_iResult, auto a_fEdit) {
        kbonus::SSpitterData d = good;
        a_fEdit(d);
        cases.push_back({a_sz, a_iResult, d});
    };
    add("empty list", 1, [](kbonus::SSpitterData& d) { d.m_List.clear(); });
    add("count beyond the bytes", 0, [](kbonus::SSpitterData& d) { d.m_u32Count = 3; });
    add("count 0xFFFFFFFE", 0, [](kbonus::SSpitterData& d) { d.m_u32Count = 0xFFFFFFFE; });
    // Index 6 is the interval: three floats of position and three of throw come before it.
    add("NaN interval", 0, [](kbonus::SSpitterData& d) { d.m_af[6] = std::nanf(""); });
    for (SCase const& c : cases)
    {
        CKTestMemFile file;
        ASSERT_TRUE(kbonus::WriteSpitterData(&file, c.m_Data));
        CKTestMemFile in(file.m_Bytes);
        // A new spitter for each case, so no entries are carried over from the one before.
        CKBonusSpitterCpnt spitter;
        EXPECT_EQ(spitter.Load(&in, eSerializationLevel), c.m_iResult) << c.m_szWhat;
        size_t uCount = 0;
        for (auto const* p = spitter.m_pTypical; p; p = p->m_pNext)
        {
            ++uCount;
        }
        // A refused load must leave no entries behind, not even those it could read.
        EXPECT_EQ(uCount, c.m_iResult == 1 ? c.m_Data.m_List.size() : 0u) << c.m_szWhat;
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(spitter.m_vSpawnPosition, CVector3(1, 2, 3));
            EXPECT_EQ(spitter.m_vThrow, CVector3(0.5f, 4, 0.25f));
            EXPECT_EQ(spitter.m_fInterval, 0.75f);
            EXPECT_EQ(spitter.m_fSpread, 0.2f);
            EXPECT_EQ(spitter.m_u8AimAtLeader, 1u);
            auto const* pEntry = spitter.m_pTypical;
            for (auto const& e : c.m_Data.m_List)
            {
                ASSERT_NE(pEntry, nullptr);
                EXPECT_EQ(pEntry->m_u16Type, e.first);
                EXPECT_EQ(pEntry->m_u16Count, e.second);
                pEntry = pEntry->m_pNext;
            }
        }
    }
}
}  // namespace
