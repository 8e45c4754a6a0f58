// The bonus pool and group: requests, the lists, beacon bonuses (nearest
// first, the maximum, the spawn distance, collection, respawn modes and the
// sector messages), the beacon-set records and the level data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

#include "Commun/K/KBonus/KTestBonus.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace
{
using kbonus::CBonusWorld;
using kbonus::SBeaconFixture;

// Beacons of kind 7 at x = 1, 2, ..., 5 units (z = 5), nearest the camera at
// the origin first.
std::vector<std::array<int16_t, 3>> PoolTestRow()
{
    // The records hold tenths of a unit: {30, 0, 50} is read back as x = 3, z = 5, which the
    // address test at the end of the beacon tests checks for index 2.
    return {{10, 0, 50}, {20, 0, 50}, {30, 0, 50}, {40, 0, 50}, {50, 0, 50}};
}

struct SPoolWorld : CBonusWorld
{
    // The leader starts at (100, 0, 100), far from the row, so no beacon is collected until a test
    // moves a leader onto one.
    explicit SPoolWorld(unsigned a_uBonuses = 3) : CBonusWorld(a_uBonuses), m_Beacons(7, PoolTestRow())
    {
        // The camera is a global pointer. It is saved here and put back by the destructor, so that
        // it does not keep pointing at m_Camera once this world is gone; the table tests build one
        // world per case.
        m_pSavedCamera = g_spCameraMovable;
        g_spCameraMovable = &m_Camera;
        MoveLeader({100, 0, 100});
    }
    ~SPoolWorld() { g_spCameraMovable = m_pSavedCamera; }
    // The x of each shown beacon bonus, in list order.
    std::vector<float> Shown() const
    {
        // Rounding to one decimal lets the tests compare whole vectors with ==, since a stored
        // 2.9999 becomes 3. Each bonus is placed at the head of the list, so the nearest beacon
        // comes last: {3, 2, 1}.
        std::vector<float> out;
        for (IKHkBonus* p = m_Pool.m_pBeacon; p; p = p->m_pNextBonus)
        {
            out.push_back(std::round(p->GetSceneLeaf()->WorldMatrix().pos.x * 10.0f) / 10.0f);
        }
        return out;
    }
    SBeaconFixture m_Beacons;
    CSGMovable m_Camera;
    CSGMovable* m_pSavedCamera = nullptr;
};

TEST(CKGrpBonusPoolTest, RequestsTakeTheFreeHeadAndTheGroupFindsThePoolByType)
{
    CBonusWorld w(2);
    ASSERT_TRUE(w.m_bReady);
    EXPECT_EQ(CKGrpBonus::GetGameBonusGroup(), &w.m_Group);
    EXPECT_EQ(w.m_Group.SpawnBonus(3, {0, 0, 0}), nullptr) << "no pool of type 3";
    // A request takes the head of the free list and puts it at the head of the active list. After
    // a and then b the active list therefore reads b, a, as the checks below confirm.
    IKHkBonus* a = w.m_Group.SpawnBonus(2, {1, 0, 1});
    IKHkBonus* b = w.m_Group.SpawnBonus(2, {2, 0, 2});
    EXPECT_EQ(a, &w.m_Bonuses[0]) << "the free list in hook-list order";
    EXPECT_EQ(b, &w.m_Bonuses[1]);
    EXPECT_EQ(w.m_Group.SpawnBonus(2, {3, 0, 3}), nullptr) << "all in use";
    EXPECT_EQ(w.m_Pool.m_pActive, b);
    EXPECT_EQ(b->m_pNextBonus, a);
    // The lifetime of a requested bonus comes from the pool's component; the request itself gives
    // only a place.
    EXPECT_EQ(w.m_Bonuses[0].m_fLifetime, w.m_Cpnt.m_fLifetime);
    EXPECT_FLOAT_EQ(w.Position(w.m_Bonuses[1]).y, 0.5f) << "at the hover height";
    // Restart must give back both active bonuses and hide them, so the free list is again as long
    // as the world's count of 2.
    w.m_Group.Restart();
    EXPECT_EQ(CBonusWorld::Count(w.m_Pool.m_pFree), 2u);
    EXPECT_EQ(w.m_Pool.m_pActive, nullptr);
    EXPECT_FALSE(w.m_Bonuses[0].IsShown());
}

TEST(CKGrpBonusPoolTest, AFakeBonusAppliesItsEffectWithoutABonus)
{
    CBonusWorld w(1);
    ASSERT_TRUE(w.m_bReady);
    w.m_Group.TakeFakeBonus(3, &w.m_World.m_Leader, true, true, true);
    EXPECT_TRUE(w.m_Pool.m_Effects.empty()) << "no pool of type 3";
    // The first flag decides here: false with the other two true applies nothing, while true with
    // the other two false, in the next call, applies the effect exactly once.
    w.m_Group.TakeFakeBonus(2, &w.m_World.m_Leader, false, true, true);
    EXPECT_TRUE(w.m_Pool.m_Effects.empty());
    w.m_Group.TakeFakeBonus(2, &w.m_World.m_Leader, true, false, false);
    ASSERT_EQ(w.m_Pool.m_Effects.size(), 1u);
    EXPECT_EQ(w.m_Pool.m_Effects[0], &w.m_World.m_Leader);
    EXPECT_EQ(CBonusWorld::Count(w.m_Pool.m_pFree), 1u) << "no bonus taken";
}

TEST(CKGrpBonusPoolTest, BeaconBonusesNearestFirstWithinTheMaximumAndTheSpawnDistance)
{
    struct SCase
    {
        uint32_t m_u32Max;
        float m_fDistance;
        unsigned m_uBonuses;
        std::vector<float> m_Shown;  // x of the beacon bonuses, last placed first
    };
    // The camera stands at x = 0 on the row's own line z = 5, so the distance to a beacon is close
    // to its x. A spawn distance of 3.5 lets in 1, 2 and 3 but not 4, and a negative one sets no
    // limit.
    SCase const aCases[] = {
        {8, -1.0f, 8, {5, 4, 3, 2, 1}},  // unlimited: every beacon
        {0, -1.0f, 8, {}},               // a maximum of 0 shows none
        {2, -1.0f, 8, {2, 1}},
        {8, 3.5f, 8, {3, 2, 1}},         // closer than the distance to the camera
        {8, 0.0f, 8, {}},
        {8, -1.0f, 3, {3, 2, 1}},        // fewer bonuses than beacons: the nearest
        {0xFFFFFFFF, -1.0f, 2, {2, 1}},
    };
    for (SCase const& c : aCases)
    {
        SPoolWorld w(c.m_uBonuses);
        ASSERT_TRUE(w.m_bReady);
        w.m_Pool.m_u32MaxBeaconBonuses = c.m_u32Max;
        w.m_Pool.m_fSpawnDistance = c.m_fDistance;
        w.m_Camera.WorldMatrix().pos = {0, 0.5f, 5};
        // Placement is done anew in each frame, so three frames show that the result is stable and
        // that no bonus is lost or listed twice.
        for (int i = 0; i < 3; ++i)
        {
            w.Frame(1.0f / 60.0f);
            EXPECT_EQ(w.Shown(), c.m_Shown) << c.m_u32Max << " " << c.m_fDistance << " frame " << i;
            // Free and shown bonuses must add up to the whole pool: with 8 bonuses and 5 beacons
            // shown, 3 stay free.
            EXPECT_EQ(CBonusWorld::Count(w.m_Pool.m_pFree) + c.m_Shown.size(), c.m_uBonuses);
        }
    }
}

TEST(CKGrpBonusPoolTest, RequestsTakePrecedenceOverBeacons)
{
    SPoolWorld w(3);
    ASSERT_TRUE(w.m_bReady);
    w.Frame(1.0f / 60.0f);
    EXPECT_EQ(w.Shown().size(), 3u);
    EXPECT_EQ(w.m_Pool.SpawnBonus({9, 0, 9}), nullptr) << "all three on beacons until the next frame";
    // Giving the beacon bonuses back refills the free list, so the same request that failed a
    // moment ago now succeeds.
    w.m_Pool.DespawnBeacon();
    ASSERT_NE(w.m_Pool.SpawnBonus({9, 0, 9}), nullptr);
    w.Frame(1.0f / 60.0f);
    // One of the three bonuses is held by the request, which leaves two for the beacons; they go
    // to the nearest ones, x = 1 and x = 2.
    EXPECT_EQ(w.Shown(), (std::vector<float>{2, 1}));
}

TEST(CKGrpBonusPoolTest, ALeaderOnABeaconCollectsItInThePlacementFrame)
{
    SPoolWorld w(3);
    ASSERT_TRUE(w.m_bReady);
    // The beacons are one unit apart, so with a reach of 0.25 a leader at x = 2 touches index 1
    // and neither of its neighbours.
    w.m_Cpnt.m_fCatchDistance = 0.25f;
    w.MoveLeader({2, 0, 5});
    w.Frame(1.0f / 60.0f);
    EXPECT_TRUE(w.m_Beacons.Collected(1));
    EXPECT_FALSE(w.m_Beacons.Collected(0));
    // The catch marks the beacon as collected but the bonus stays in the beacon list for the rest
    // of this frame, so x = 2 is still shown.
    EXPECT_EQ(w.Shown(), (std::vector<float>{3, 2, 1}));
    // Which of the three bonuses served the beacon at x = 2 is left open; it is enough that one of
    // them has a catcher.
    EXPECT_TRUE(w.m_Bonuses[1].IsCatched() || w.m_Bonuses[2].IsCatched() || w.m_Bonuses[0].IsCatched());
    ASSERT_EQ(CBonusWorld::Count(w.m_Pool.m_pActive), 0u);
    // Next frame: the caught bonus becomes active and is collected; its beacon stays empty.
    w.Frame(1.0f / 60.0f);
    EXPECT_EQ(w.m_Pool.m_Effects.size(), 1u);
    // Three beacons shown means that all three bonuses were free for this placement: the caught
    // one was collected and given back earlier in the same frame. Beacon 2 is skipped, so the next
    // nearest, 4, gets a bonus.
    EXPECT_EQ(w.Shown(), (std::vector<float>{4, 3, 1}));
    // The leader still stands on the empty beacon; further frames must not apply the effect a
    // second time.
    for (int i = 0; i < 10; ++i)
    {
        w.Frame(1.0f / 60.0f);
    }
    EXPECT_EQ(w.m_Pool.m_Effects.size(), 1u);
    w.MoveLeader({100, 0, 100});
    w.Frame(1.0f / 60.0f);
    EXPECT_EQ(w.Shown(), (std::vector<float>{4, 3, 1})) << "the beacon stays empty";
}

TEST(CKGrpBonusPoolTest, TwoLeadersInReachTheFirstListedWins)
{
    SPoolWorld w(3);
    ASSERT_TRUE(w.m_bReady);
    // The list order is set against the nearness. The beacon at x = 1 is 0.05 from m_Leader and
    // 0.2 from m_Follower, so a choice by distance would name m_Leader and fail the last check.
    w.m_apLeaders[0] = &w.m_World.m_Follower;
    w.m_apLeaders[1] = &w.m_World.m_Leader;
    w.MoveLeader({0.95f, 0, 5}, 0);  // the nearer, listed second
    w.MoveLeader({1.2f, 0, 5}, 1);   // listed first
    w.m_Cpnt.m_fCatchDistance = 0.1f;
    // With this translation a caught bonus reaches the default case of CKHkBasicBonus::Update and
    // applies its effect at once, without a flight. The first frame places and catches it, the
    // second runs it.
    w.m_Cpnt.m_u32Behaviour = CKHkBasicBonus::eDynVanish << CKBonusCpnt::c_uDynamicTranslationShift;
    w.Frame(1.0f / 60.0f);
    w.Frame(1.0f / 60.0f);
    ASSERT_EQ(w.m_Pool.m_Effects.size(), 1u);
    EXPECT_EQ(w.m_Pool.m_Effects[0], &w.m_World.m_Follower) << "the first in the leader list wins";
}

TEST(CKGrpBonusPoolTest, RespawnModesAndTheSectorMessages)
{
    struct SCase
    {
        uint32_t m_u32Mode;
        bool m_bBackOnFirstLoad;
        bool m_bBackOnReload;
    };
    // Mode 1 brings beacons back on the first load only, mode 2 on a reload as well, and modes 0
    // and 3 on neither. Message 0x1002 is the first load and 0x1003 the reload.
    SCase const aCases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, false, false}};
    for (SCase const& c : aCases)
    {
        SPoolWorld w(3);
        ASSERT_TRUE(w.m_bReady);
        // Or-ing can only add bits, so this selects the wanted mode just when the field is still
        // 0, as in a freshly built world.
        w.m_Pool.m_u32Flags |= c.m_u32Mode << CKGrpBonusPool::c_uRespawnShift;
        // The message parameter is a number carried in a pointer, not an address: the low byte is
        // the sector and 7 sits above it, so sector 5 is sent as 0x705.
        auto sector = [](uint8_t a_u8) { return reinterpret_cast<void*>(uintptr_t(7u << 8 | a_u8)); };
        // All bits set means every beacon is collected. One that reads as not collected afterwards
        // can only have been put back by the message, and the bits are filled again before the
        // second message for the same reason.
        std::memset(w.m_Beacons.m_au8Bits, 0xFF, sizeof(w.m_Beacons.m_au8Bits));
        EXPECT_EQ(w.m_Pool.MessageProc(0x1002, sector(0)), 0u);
        EXPECT_EQ(!w.m_Beacons.Collected(0), c.m_bBackOnFirstLoad) << c.m_u32Mode;
        std::memset(w.m_Beacons.m_au8Bits, 0xFF, sizeof(w.m_Beacons.m_au8Bits));
        EXPECT_EQ(w.m_Pool.MessageProc(0x1003, sector(0)), 0u);
        EXPECT_EQ(!w.m_Beacons.Collected(4), c.m_bBackOnReload) << c.m_u32Mode;
        EXPECT_EQ(w.m_Pool.MessageProc(0x1002, sector(5)), 0u) << "a sector the service lacks";
    }
    SPoolWorld w(3);
    ASSERT_TRUE(w.m_bReady);
    // 0x0E03 marks all five beacons as collected, so the next frame has nothing to show; 0x0E02
    // below undoes it and the three bonuses return.
    EXPECT_EQ(w.m_Pool.MessageProc(0x0E03, nullptr), 0u);
    for (uint8_t i = 0; i < 5; ++i)
    {
        EXPECT_TRUE(w.m_Beacons.Collected(i));
    }
    w.Frame(1.0f / 60.0f);
    EXPECT_TRUE(w.Shown().empty());
    EXPECT_EQ(w.m_Pool.MessageProc(0x0E02, nullptr), 0u);
    w.Frame(1.0f / 60.0f);
    EXPECT_EQ(w.Shown().size(), 3u);
    // No frame runs between this message and the check, so the unload itself must empty the beacon
    // list.
    EXPECT_EQ(w.m_Pool.MessageProc(0x1004, reinterpret_cast<void*>(uintptr_t(0))), 0u);
    EXPECT_TRUE(w.Shown().empty()) << "the sector's unload takes the beacon bonuses back";
    EXPECT_EQ(w.m_Pool.MessageProc(0x0E01, nullptr), 1u);
}

TEST(CKGrpBonusPoolTest, BeaconAddressesNamingNothingMeanNoBeacon)
{
    SPoolWorld w(3);
    ASSERT_TRUE(w.m_bReady);
    // Each address is wrong in a single place: a 1 in one of the first three fields, or an index
    // past the row, where 5 is the first beyond the valid 0 to 4 and 255 the largest a byte holds.
    CKBeaconAccessor const aOdd[] = {{{1, 0, 0, 0}}, {{0, 1, 0, 0}}, {{0, 0, 1, 0}}, {{0, 0, 0, 5}}, {{0, 0, 0, 255}}};
    for (CKBeaconAccessor const& a : aOdd)
    {
        CVector3 v{9, 9, 9};
        EXPECT_FALSE(CKGrpBonusPool::GetBeaconPosition(a, v));
        EXPECT_FALSE(CKGrpBonusPool::IsBeaconCollected(a));
        // The write must land nowhere. The loop after this one checks that none of the five real
        // beacons was marked, either by this call or by Catched.
        CKGrpBonusPool::SetBeaconCollected(a, true);
        CKHkBasicBonus& b = w.m_Bonuses[0];
        // FastSpawn looks up the position first and returns when there is none, so the bonus stays
        // hidden and its fields are untouched.
        b.FastSpawn(a);
        EXPECT_FALSE(b.IsShown());
        // Catched returns early unless the age exceeds the catch delay; the age is raised so that
        // the call goes on to the beacon address.
        b.m_fAge = 1.0f;
        b.Catched(&w.m_World.m_Leader, &a);
        // A FastSpawn that finds no beacon returns before it resets the catcher, so it is cleared
        // by hand for the next address.
        b.m_pCatcher = nullptr;
    }
    for (uint8_t i = 0; i < 5; ++i)
    {
        EXPECT_FALSE(w.m_Beacons.Collected(i));
    }
    CVector3 v;
    ASSERT_TRUE(CKGrpBonusPool::GetBeaconPosition(w.m_Beacons.Address(2), v));
    EXPECT_FLOAT_EQ(v.x, 3.0f);
    EXPECT_FLOAT_EQ(v.z, 5.0f);
}

// 0x1001 reads each record of 8 bytes at the set's stride, within the set's memory.
TEST(CKGrpBonusPoolTest, BeaconRecordsOneByOneAtTheSetStrideWithinItsMemory)
{
    struct SCase
    {
        uint32_t m_u32Count;
        unsigned m_uAnswer;
        uint32_t m_u32Read;
    };
    // The third case asks for 5 records of a set that holds 3: three are read, the answer becomes
    // 1 and nothing is written past the set.
    SCase const aCases[] = {{3, 0, 3}, {2, 0, 2}, {5, 1, 3}};
    for (SCase const& c : aCases)
    {
        CKGrpBonusPool pool;
        // The 0xEE filling shows what was not written: bytes 8 and 9 of each 10-byte beacon must
        // keep it.
        std::vector<uint8_t> beacons(30, 0xEE);  // three beacons of 10 bytes
        CKBeaconSet set;
        set.m_pBeacons = beacons.data();
        set.m_u32NbBeacons = 3;
        set.m_u8BeaconSize = 10;
        // Forty bytes are five whole records, so in the case of 5 the end of the set stops the
        // reading and not the end of the file.
        std::vector<unsigned char> bytes(40);
        std::iota(bytes.begin(), bytes.end(), 1);
        CKTestMemFile file(bytes);
        SKBeaconInput in;
        in.m_pFile = &file;
        in.m_pSet = &set;
        in.m_u32Remaining = c.m_u32Count;
        in.m_pBeacon = beacons.data();
        EXPECT_EQ(pool.MessageProc(0x1001, &in), c.m_uAnswer) << c.m_u32Count;
        for (uint32_t r = 0; r < 3; ++r)
        {
            for (uint32_t i = 0; i < 10; ++i)
            {
                // The file counts up from 1 without gaps, so byte 0 of record 1 comes from file
                // offset 8 and must be 9, although it lies at offset 10 in memory.
                uint8_t const u8Want = r < c.m_u32Read && i < 8 ? uint8_t(1 + r * 8 + i) : 0xEE;
                EXPECT_EQ(beacons[r * 10 + i], u8Want) << c.m_u32Count << " record " << r << " byte " << i;
            }
        }
        // The count is used up even when more records were asked for than the set holds.
        EXPECT_EQ(in.m_u32Remaining, 0u);
        // The index ends on the last record read, 2 for a count of 3 and 1 for a count of 2. When
        // the set is overrun it ends one past the last, 2 + 1 = 3.
        EXPECT_EQ(in.m_u8Index, uint8_t(c.m_u32Read - 1 + (c.m_uAnswer ? 1 : 0)));
        // Written back the same way.
        CKTestMemFile out;
        in = SKBeaconInput();
        in.m_pFile = &out;
        in.m_pSet = &set;
        in.m_u32Remaining = 3;
        in.m_pBeacon = beacons.data();
        EXPECT_EQ(pool.MessageProc(0x1000, &in), 0u);
        // Three records of 8 bytes go out and the two spare bytes of each stride do not, so file
        // byte 8 is the first byte of the second beacon, beacons[10].
        ASSERT_EQ(out.m_Bytes.size(), 24u);
        EXPECT_EQ(out.m_Bytes[8], beacons[10]);
    }
}

TEST(CKGrpBonusPoolTest, LoadsItsDataAndFailsWithoutAComponent)
{
    CKBonusCpnt cpnt;
    CKHkBasicBonus bonus, active, shown;
    CParticlesNodeFx trail, burst;
    CKBonusSpitterCpnt other;
    kbonus::SPoolData good;
    good.m_u32Flags = 2u << CKGrpBonusPool::c_uRespawnShift;
    good.m_fDistance = 12.5f;
    // The three list heads are stored in the order active, beacon, free, as the checks on the
    // loaded pool show; each gets its own bonus so that a swap is noticed.
    good.m_apLists[0] = &active;
    good.m_apLists[1] = &shown;
    good.m_apLists[2] = &bonus;
    good.m_pCpnt = &cpnt;
    good.m_pTrail = &trail;
    good.m_pCatch = &burst;
    struct SCase
    {
        char const* m_szWhat;
        int m_iResult;
        kbonus::SPoolData m_Data;
    };
    std::vector<SCase> cases = {{"good", 1, good}};
    // Each case is a copy of the good data with one edit, so a refusal has exactly one cause.
    auto add = [&](char const* a_sz, int a_iResult, auto a_fEdit) {
        kbonus::SPoolData d = good;
        a_fEdit(d);
        cases.push_back({a_sz, a_iResult, d});
    };
    add("no component", 0, [](kbonus::SPoolData& d) { d.m_pCpnt = nullptr; });
    add("a component of another kind", 0, [&](kbonus::SPoolData& d) { d.m_pCpnt = &other; });
    // The references are checked for their kind, not just for being present: a component where a
    // bonus is expected fails the load.
    add("a list head of another kind", 0, [&](kbonus::SPoolData& d) { d.m_apLists[0] = &cpnt; });
    add("an effect of another kind", 0, [&](kbonus::SPoolData& d) { d.m_pTrail = &cpnt; });
    add("spawn distance NaN", 0, [](kbonus::SPoolData& d) { d.m_fDistance = std::nanf(""); });
    // Both ends of the range of the maximum are plain values to Load and are kept as they are.
    add("maximum 0", 1, [](kbonus::SPoolData& d) { d.m_u32Max = 0; });
    add("maximum 0xFFFFFFFF", 1, [](kbonus::SPoolData& d) { d.m_u32Max = 0xFFFFFFFF; });
    add("respawn mode 3", 1, [](kbonus::SPoolData& d) { d.m_u32Flags = 3u << CKGrpBonusPool::c_uRespawnShift; });
    for (SCase const& c : cases)
    {
        CKTestMemFile file;
        ASSERT_TRUE(kbonus::WritePoolData(&file, c.m_Data));
        CKTestMemFile in(file.m_Bytes);
        CKGrpBonusPool pool;
        EXPECT_EQ(pool.Load(&in, eSerializationLevel), c.m_iResult) << c.m_szWhat;
        if (c.m_iResult == 1)
        {
            // The type 2 and the kind 7 are defaults of SPoolData, which this test never sets.
            EXPECT_EQ(pool.m_u32BonusType, 2u);
            EXPECT_EQ(pool.m_u32BeaconKind, 7u);
            EXPECT_EQ(pool.m_u32MaxBeaconBonuses, c.m_Data.m_u32Max);
            EXPECT_EQ(pool.m_fSpawnDistance, 12.5f);
            EXPECT_EQ(pool.m_pActive, &active);
            EXPECT_EQ(pool.m_pBeacon, &shown);
            EXPECT_EQ(pool.m_pFree, &bonus);
            EXPECT_EQ(pool.m_pComponent, &cpnt);
            EXPECT_EQ(pool.m_pTrailEffect, &trail);
            EXPECT_EQ(pool.m_pCatchEffect, &burst);
            // The plain shift equals the mode only because the test data sets no flag above the
            // mode's bits.
            EXPECT_EQ(pool.RespawnMode(), c.m_Data.m_u32Flags >> CKGrpBonusPool::c_uRespawnShift);
            EXPECT_EQ(pool.GetComponent(CKBonusCpnt::c_uIdent), &cpnt);
            EXPECT_EQ(pool.GetComponent(CKBonusSpitterCpnt::c_uIdent), nullptr);
        }
        // With the last byte cut off the load must fail even for the good data, which proves that
        // Load reads to the very end and checks it.
        CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.end() - 1));
        CKGrpBonusPool cutPool;
        EXPECT_EQ(cutPool.Load(&cut, eSerializationLevel), 0) << c.m_szWhat;
    }
}

TEST(CKBonusCpntTest, LoadsItsDataAndRefusesValuesThatAreNotNumbers)
{
    kbonus::SCpntData good;
    good.m_u32Behaviour = 0x2A5;
    good.m_fLifetime = 7.0f;
    // One value per field, so that no two can trade places unseen.
    float const afFields[12] = {0.5f, 0.75f, 0.1f, 1.5f, 3.0f, 20.0f, 0.625f, 2.0f, 90.0f, 1.25f, 0.25f, 0.375f};
    std::copy(std::begin(afFields), std::end(afFields), good.m_af);
    struct SCase
    {
        char const* m_szWhat;
        int m_iResult;
        kbonus::SCpntData m_Data;
    };
    std::vector<SCase> cases = {{"good", 1, good}};
    auto add = [&](char const* a_sz, int a_iResult, auto a_fEdit) {
        kbonus::SCpntData d = good;
        a_fEdit(d);
        cases.push_back({a_sz, a_iResult, d});
    };
    // A scale of 0 loads unchanged; UsableScale answers 1 in its place, so that code which divides
    // by the scale does not divide by 0.
    add("scale 0", 1, [](kbonus::SCpntData& d) { d.m_af[9] = 0.0f; });
    add("NaN rotation speed", 0, [](kbonus::SCpntData& d) { d.m_af[0] = std::nanf(""); });
    add("infinite attraction", 0, [](kbonus::SCpntData& d) { d.m_af[5] = INFINITY; });
    add("NaN catch distance", 0, [](kbonus::SCpntData& d) { d.m_fCatchDistance = std::nanf(""); });
    CKBonusSpitterCpnt other;
    add("a sound dictionary of another kind", 0, [&](kbonus::SCpntData& d) { d.m_pSounds = &other; });
    for (SCase const& c : cases)
    {
        CKTestMemFile file;
        ASSERT_TRUE(kbonus::WriteCpntData(&file, c.m_Data));
        CKTestMemFile in(file.m_Bytes);
        CKBonusCpnt cpnt;
        EXPECT_EQ(cpnt.Load(&in, eSerializationLevel), c.m_iResult) << c.m_szWhat;
        if (c.m_iResult == 1)
        {
            // The catch distance of 1 is the default of SCpntData; only the bad case edits it.
            EXPECT_EQ(cpnt.m_fCatchDistance, 1.0f);
            EXPECT_EQ(cpnt.m_fLifetime, 7.0f);
            // This order must match the order of m_af in the file: entry 5 is the attraction speed
            // and entry 9 the scale, the ones the edits above rely on.
            float const afLoaded[12] = {cpnt.m_fRotationSpeed,  cpnt.m_fHoverHeight,         cpnt.m_fHoverAmplitude,
                                        cpnt.m_fHoverFrequency, cpnt.m_fHopSpeed,            cpnt.m_fAttractionSpeed,
                                        cpnt.m_fAttractionSmoothing, cpnt.m_fRiseSpeed,      cpnt.m_fCaughtRotationSpeed,
                                        cpnt.m_fScale,          cpnt.m_fCatchRadius,         cpnt.m_fCatchDuration};
            for (int i = 0; i < 12; ++i)
            {
                EXPECT_EQ(afLoaded[i], c.m_Data.m_af[i]) << c.m_szWhat << " field " << i;
            }
            EXPECT_EQ(cpnt.m_fScale, c.m_Data.m_af[9]);
            EXPECT_EQ(cpnt.UsableScale(), c.m_Data.m_af[9] > 0 ? c.m_Data.m_af[9] : 1.0f);
            EXPECT_EQ(cpnt.m_u32Behaviour, 0x2A5u);
            EXPECT_TRUE(cpnt.SoundAtCatch());
            // The load itself must provide the shared matrix, before any UpdateRotationMatrix.
            ASSERT_NE(cpnt.m_pRotationMatrix, nullptr);
        }
        CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.end() - 1));
        CKBonusCpnt cutCpnt;
        EXPECT_EQ(cutCpnt.Load(&cut, eSerializationLevel), 0) << c.m_szWhat;
    }
}

TEST(CKBonusCpntTest, TheSharedMatrixTurnsScalesAndBobs)
{
    CKBonusCpnt cpnt;
    // The speeds are in whole turns and whole bobs per second. At t = 1.125 the matrix has made
    // 0.28125 of a turn and the height 2.25 bobs, which is the top of the swing: 1 + 0.5 = 1.5.
    cpnt.m_fRotationSpeed = 0.25f;
    cpnt.m_fHoverHeight = 1.0f;
    cpnt.m_fHoverAmplitude = 0.5f;
    cpnt.m_fHoverFrequency = 2.0f;
    cpnt.m_fScale = 2.0f;
    struct SCase
    {
        float m_fTime;
        uint32_t m_u32Scale;
        float m_fRightX, m_fHeight;
    };
    SCase const aCases[] = {
        {0.0f, 0, 1.0f, 1.0f},
        {1.0f, 0, 0.0f, 1.0f},      // a quarter turn; two whole bobs
        {1.125f, 0, std::cos(0.28125f * 2.0f * float(M_PI)), 1.5f},  // a quarter bob
        {2.0f, 1, -2.0f, 1.0f},     // half a turn, scaled
        {4.0f, 2, 1.0f, 1.0f},      // only field 1 scales the matrix
    };
    for (SCase const& c : aCases)
    {
        cpnt.m_u32Behaviour = c.m_u32Scale << CKBonusCpnt::c_uScaleShift;
        cpnt.UpdateRotationMatrix(c.m_fTime);
        ASSERT_NE(cpnt.m_pRotationMatrix, nullptr);
        // Half a turn gives a cosine of -1, and with scale 2 the x of the right axis is -2. The up
        // axis does not turn, so its y shows the scale alone.
        EXPECT_NEAR(cpnt.m_pRotationMatrix->right.x, c.m_fRightX, 1e-5f) << c.m_fTime;
        EXPECT_NEAR(cpnt.m_pRotationMatrix->up.y, c.m_u32Scale == 1 ? 2.0f : 1.0f, 1e-6f) << c.m_fTime;
        EXPECT_NEAR(cpnt.RotationHeight(), c.m_fHeight, 1e-5f) << c.m_fTime;
        EXPECT_EQ(cpnt.m_pRotationMatrix->pos.x, 0.0f);
    }
    // Destroy must also clear the pointer, since Orient tests it before using the matrix.
    cpnt.Destroy();
    EXPECT_EQ(cpnt.m_pRotationMatrix, nullptr);
}
}  // namespace
