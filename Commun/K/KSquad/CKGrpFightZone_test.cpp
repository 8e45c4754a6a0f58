// Fight zones under their sector root: the leader against the activation
// box, the squads woken and spawned on entry and emptied on exit, the
// root's restart and invalid sector, the zone's accessors and level data,
// the squad pool's level data, and the enemy group's question whether the
// hero is targeted.
#include "Commun/K/KSquad/CKGrpSquad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "Commun/K/KSquad/KTestSquad.h"

using namespace ksquadtest;

namespace
{
// A rig whose squad (one state, auto spawn, 3 positions, no limit) sits in a
// zone under a root; activation box centre (0, 0, 0), half-extent (5, 2, 5);
// area box centre (0, 0, 0), half-extent (10, 3, 10).
struct SZoneRig : SSquadRig
{
    SZoneRig() : SSquadRig(8)
    {
        std::vector<SPos> v;
        for (int i = 0; i < 3; ++i)
        {
            v.push_back({{float(i), 0, 1}, {0, 0, 1}, 0, 0});
        }
        FillKey(m_Key, v, 100.0f, 0);
        SSquadData d;
        d.m_States.resize(1);
        d.m_Entries.push_back({nullptr, 0, -1, 0});
        m_bLoaded = Load(d) == 1;
        m_Zone.m_ActivationBox.SetCenterAndExtent({0, 0, 0}, {5, 2, 5});
        m_Zone.m_AreaBox.SetCenterAndExtent({0, 0, 0}, {10, 3, 10});
        m_Zone.m_u32Flags |= eLifeAsleep;
        m_Zone.AttachChild(&m_Squad);
        m_Root.AttachChild(&m_Zone);
    }
    ~SZoneRig()
    {
        m_Root.m_pFirstChild = nullptr;
        m_Zone.m_pFirstChild = nullptr;
    }
    void At(CVector3 const& a_v)
    {
        m_W.PlaceLeader(a_v);
        m_Root.Update(&m_Time);
    }
    bool ZoneAwake() const { return (m_Zone.m_u32Flags & eLifeAsleep) == 0; }

    bool m_bLoaded = false;
    CKGrpFightZone m_Zone;
    CKFightZoneSectorGrpRoot m_Root;
};

std::vector<unsigned char> ZoneFile(float const (&a_af)[12], uint32_t a_u32Word)
{
    SZoneData d;
    std::copy(a_af, a_af + 12, d.m_afBoxes);
    d.m_u32Word = a_u32Word;
    CKTestMemFile f;
    WriteFightZoneRecord(&f, d);
    return f.m_Bytes;
}
}  // namespace

// Bounds included on every axis; one step past a face is outside.
TEST(CKGrpFightZoneTest, LeaderOnTheActivationBox)
{
    struct SCase
    {
        CVector3 m_vLeader;
        bool m_bInside;
    };
    SCase const aCases[] = {
        {{0, 0, 0}, true},      {{5, 0, 0}, true},         {{-5, 0, 0}, true},  {{0, 2, 0}, true},
        {{0, -2, 0}, true},     {{0, 0, 5}, true},         {{5, 2, -5}, true},  {{5.001f, 0, 0}, false},
        {{0, 2.001f, 0}, false}, {{0, 0, -5.001f}, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_vLeader.x << " " << c.m_vLeader.y << " " << c.m_vLeader.z);
        SZoneRig rig;
        ASSERT_TRUE(rig.m_bLoaded);
        rig.At(c.m_vLeader);
        EXPECT_EQ(rig.ZoneAwake(), c.m_bInside);
        EXPECT_EQ(rig.Members(), c.m_bInside ? 3u : 0u);
    }
}

// In: squads woken and spawned; out: every enemy back in its pool; in
// again: respawned with fresh counters.
TEST(CKGrpFightZoneTest, EnterLeaveAndComeBack)
{
    SZoneRig rig;
    ASSERT_TRUE(rig.m_bLoaded);
    rig.At({20, 0, 0});
    EXPECT_FALSE(rig.ZoneAwake());
    EXPECT_TRUE(rig.m_Squad.IsAsleep());
    rig.At({1, 0, 1});
    EXPECT_TRUE(rig.ZoneAwake());
    EXPECT_FALSE(rig.m_Squad.IsAsleep());
    EXPECT_TRUE(rig.m_Spawn.Take());
    EXPECT_EQ(rig.Members(), 3u);
    EXPECT_EQ(rig.m_Pool.InPool(), 5u);
    rig.Kill(rig.m_Squad.FirstMember(), true);
    rig.Frame();
    EXPECT_EQ(rig.m_Squad.m_aEntries[0].m_u16Spawned, 3u);
    rig.Frame();
    rig.Frame();
    EXPECT_EQ(rig.m_Squad.m_aEntries[0].m_u16Spawned, 3u) << "alive 2 is above threshold 0: no respawn";
    EXPECT_EQ(rig.Members(), 2u);
    rig.At({0, 0, 30});
    EXPECT_FALSE(rig.ZoneAwake());
    EXPECT_TRUE(rig.m_Squad.IsAsleep());
    EXPECT_EQ(rig.Members(), 0u);
    EXPECT_EQ(rig.m_Pool.InPool(), 8u);
    for (CSquadEnemy const& e : rig.m_Pool.m_Enemies)
    {
        EXPECT_EQ(e.m_pSquad, nullptr);
        EXPECT_NE(e.m_u32Flags & eLifeAsleep, 0u);
        EXPECT_TRUE(static_cast<CSGLeaf const*>(e.m_apRefs[1])->IsHidden());
    }
    rig.At({0, 1, 0});
    EXPECT_EQ(rig.Members(), 3u);
    EXPECT_EQ(rig.m_Squad.m_aEntries[0].m_u16Spawned, 3u) << "fresh counters";
    EXPECT_EQ(rig.m_Squad.m_aEntries[0].m_u8Alive, 3u);
    // The root's restart and an invalid sector put the zones to sleep.
    rig.m_Root.Restart();
    EXPECT_FALSE(rig.ZoneAwake());
    EXPECT_EQ(rig.Members(), 0u);
    rig.At({0, 1, 0});
    EXPECT_TRUE(rig.ZoneAwake());
    rig.m_Root.SectorNowInvalid();
    EXPECT_FALSE(rig.ZoneAwake());
    EXPECT_EQ(rig.m_Pool.InPool(), 8u);
}

// Zone accessors 1 to 3 with their result words; other ids answer 1.
TEST(CKGrpFightZoneTest, AccessorsTable)
{
    SZoneRig rig;
    ASSERT_TRUE(rig.m_bLoaded);
    rig.At({0, 0, 0});
    struct SCase
    {
        uint32_t m_u32Id;
        uint32_t m_u32Type;
        CVector3 m_vLeader;
        int32_t m_i32Value;
    };
    SCase const aCases[] = {
        {1, 0, {0, 0, 0}, 1}, {2, 0, {0, 0, 0}, 1},  {2, 0, {10, 3, -10}, 1},
        {2, 0, {10.01f, 0, 0}, 0}, {2, 0, {0, -3.01f, 0}, 0}, {3, 1, {0, 0, 0}, 3},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_u32Id);
        rig.m_W.PlaceLeader(c.m_vLeader);
        CKAccessorPointerInfoData info(c.m_u32Id);
        ASSERT_EQ(rig.m_Zone.GetInfo(&info, eGetInfoAccessor), 0);
        EXPECT_EQ(info.m_u32Result, c.m_u32Type);
        UKValue const v = info.m_pfAccessor(&rig.m_Zone, 0);
        EXPECT_EQ(c.m_u32Type == 0 ? int32_t(v.m_au8[0]) : v.m_i32, c.m_i32Value);
    }
    CKAccessorPointerInfoData other(4);
    EXPECT_EQ(rig.m_Zone.GetInfo(&other, eGetInfoAccessor), 1);
    rig.m_W.NoLeader();
    EXPECT_FALSE(rig.m_Zone.IsLeaderInAreaAccessor(0));
    rig.m_Squad.MessageProc(CKGrpSquad::eMsgSleep, nullptr);
    EXPECT_EQ(rig.m_Zone.GetTotalNbOfEnemyAccessor(0), 0);
}

// Save writes centre and half-extent that Load reads back; the boxes are
// built from them; short files answer 0; NaN or negative half-extents never
// wake the zone.
TEST(CKGrpFightZoneTest, LevelDataRoundTripAndBadBoxes)
{
    SSquadWorld w;
    float const af[12] = {1, 2, 3, 4, 5, 6, -1, 0, 1, 2, 2, 2};
    std::vector<unsigned char> const bytes = ZoneFile(af, 0xBEEF);
    CKGrpFightZone zone;
    ASSERT_EQ(LoadFrom(zone, bytes), 1);
    EXPECT_EQ(zone.m_AreaBox.m_vMax, CVector3(5, 7, 9));
    EXPECT_EQ(zone.m_AreaBox.m_vMin, CVector3(-3, -3, -3));
    EXPECT_EQ(zone.m_ActivationBox.m_vMin, CVector3(-3, -2, -1));
    EXPECT_EQ(zone.m_u32ZoneWord, 0xBEEFu);
    ASSERT_EQ(zone.PostLoad(eSerializationLevel), 1);
    EXPECT_NE(zone.m_u32Flags & eLifeAsleep, 0u);
    CKTestMemFile out;
    ASSERT_EQ(zone.Save(&out, eSerializationLevel), 1);
    EXPECT_EQ(out.m_Bytes, std::vector<unsigned char>(bytes.end() - 52, bytes.end())) << "after the group's basics";
    for (size_t n = 0; n < bytes.size(); ++n)
    {
        CKGrpFightZone shorter;
        EXPECT_EQ(LoadFrom(shorter, std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(n))), 0) << n;
    }
    // Bad boxes fail the load and leave the zone's boxes as they were.
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    float const fInf = std::numeric_limits<float>::infinity();
    for (float fHalf : {fNaN, -1.0f, fInf})
    {
        SZoneRig rig;
        float const afBad[12] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, fHalf, 1};
        EXPECT_EQ(LoadFrom(rig.m_Zone, ZoneFile(afBad, 0)), 0) << fHalf;
        EXPECT_EQ(rig.m_Zone.m_ActivationBox.m_vMax, CVector3(5, 2, 5));
        // A NaN bound put there by hand never holds the leader.
        rig.m_Zone.m_ActivationBox.m_vMin.y = fNaN;
        rig.At({0, 0, 0});
        EXPECT_FALSE(rig.ZoneAwake()) << fHalf;
    }
    float const afBadCentre[12] = {0, 0, 0, 1, 1, 1, fNaN, 0, 0, 1, 1, 1};
    EXPECT_EQ(LoadFrom(zone, ZoneFile(afBadCentre, 0)), 0);
}

// The enemy group asks whether a squad targets the hero: a loaded root, an
// awake zone holding the leader in its area, a squad following the leader
// with members.
TEST(CKGrpFightZoneTest, EnemyTargetHeroTable)
{
    struct SCase
    {
        char const* m_szWhat;
        bool m_bRootLoaded, m_bZoneAwake, m_bLeaderIn, m_bFollow, m_bMembers, m_bChild;
        bool m_bAnswer;
    };
    SCase const aCases[] = {
        {"all", true, true, true, true, true, true, true},
        {"sector not loaded", false, true, true, true, true, true, false},
        {"zone asleep", true, false, true, true, true, true, false},
        {"leader outside the area", true, true, false, true, true, true, false},
        {"not following", true, true, true, false, true, true, false},
        {"no members", true, true, true, true, false, true, false},
        {"root not a child", true, true, true, true, true, false, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        SZoneRig rig;
        ASSERT_TRUE(rig.m_bLoaded);
        rig.m_Squad.m_States[0].m_u8FollowLeader = c.m_bFollow ? 1 : 0;
        if (c.m_bChild)
        {
            rig.m_W.m_EnemyGroup.AttachChild(&rig.m_Root);
        }
        rig.At({1, 0, 1});
        if (!c.m_bMembers)
        {
            rig.m_Squad.Despawn();
        }
        if (!c.m_bZoneAwake)
        {
            rig.m_Zone.m_u32Flags |= eLifeAsleep;
        }
        if (!c.m_bRootLoaded)
        {
            rig.m_Root.m_u32Flags |= eLifeSectorNotLoaded;
        }
        rig.m_W.PlaceLeader(c.m_bLeaderIn ? CVector3(1, 0, 1) : CVector3(50, 0, 0));
        EXPECT_EQ(rig.m_W.m_EnemyGroup.EnemyTargetHero(), c.m_bAnswer);
        rig.m_W.m_EnemyGroup.m_pFirstChild = nullptr;
    }
}

// The pool's level data: components of the enemy component's class, a count
// of 0 giving capacity 5; a count past the bytes, another class or a short
// file fail.
TEST(CKGrpPoolSquadTest, LevelData)
{
    SSquadWorld w;
    CKEnemyCpnt cpnt;
    CKChoreoKey notACpnt;
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Count;
        std::vector<IKSerializable*> m_Refs;
        int m_iResult;
        uint32_t m_u32Capacity;
    };
    SCase const aCases[] = {
        {"none", 0, {}, 1, 5},
        {"two", 2, {&cpnt, &cpnt}, 1, 2},
        {"a count past the bytes", 1000, {&cpnt}, 0, 0},
        {"another class", 1, {&notACpnt}, 0, 0},
        {"a null component", 1, {nullptr}, 0, 0},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        CKTestMemFile f;
        khero::WriteGroupBasics(&f, nullptr);
        khero::PutValue(&f, c.m_u32Count);
        for (IKSerializable* p : c.m_Refs)
        {
            KWriteReference(&f, p);
        }
        khero::PutValue(&f, uint8_t(0x77));
        CKGrpPoolSquad pool;
        EXPECT_EQ(LoadFrom(pool, f.m_Bytes), c.m_iResult);
        EXPECT_EQ(pool.m_Components.m_u32Capacity, c.m_u32Capacity);
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(pool.m_Components.m_u32Count, c.m_u32Count);
            EXPECT_EQ(pool.m_u8PoolByte, 0x77u);
            EXPECT_EQ(pool.EntryComponent(c.m_u32Count), nullptr);
            for (size_t n = 0; n < f.m_Bytes.size(); ++n)
            {
                CKGrpPoolSquad shorter;
                EXPECT_EQ(LoadFrom(shorter, std::vector<unsigned char>(f.m_Bytes.begin(), f.m_Bytes.begin() + long(n))),
                          0)
                    << n;
            }
        }
    }
}
