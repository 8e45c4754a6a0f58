/*
 * Checks the enemy group's type tables, the reading of its level record and the choice of the tips
 * configuration for the current sector. The record tests build bytes from a plain description, or
 * by hand, and load them through SR5Table, which gives writer and reader the same objects so that
 * references resolve. Damaged records are made by cutting the bytes or by writing a false entry
 * count. The choice is tested on a small tree of sector roots, zones and squads installed as the
 * current level, with one row of expectations per situation.
 */
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Commun/K/KSquad/CKFightZoneSectorGrpRoot.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace
{
// The objects a record's references name, by their place in the table.
struct SR5Table
{
    // The reader finds an object by its place here, so a table must list every object the record
    // names and keep the same order for Written and Loaded.
    std::vector<IKSerializable*> m_Objects;
    SKTestGuidTable m_Guids;

    // Gives the bytes rather than a file, so that a test can cut them or load them more than once.
    std::vector<unsigned char> Written(kr5enemy::SR5GroupData const& a_D)
    {
        CKTestMemFile file;
        CKTestSavingInterface saving;
        saving.m_pObjects = &m_Objects;
        saving.m_pGuids = &m_Guids;
        file.m_pSavingInterface = &saving;
        EXPECT_TRUE(kr5enemy::WriteR5Group(&file, a_D));
        return file.m_Bytes;
    }
    // The bytes come by value and move into the file, so the caller's own copy stays whole for the
    // next load. The result is that of Load, 1 or 0.
    int Loaded(CKGrpR5Enemy& a_Group, std::vector<unsigned char> a_Bytes)
    {
        CKTestLoadingInterface loading;
        loading.m_pObjects = &m_Objects;
        loading.m_pGuids = &m_Guids;
        CKTestMemFile file(std::move(a_Bytes), &loading);
        return a_Group.Load(&file, eSerializationLevel);
    }
};

SFZBonusTipsConfig Tips(float a_fMin, uint8_t a_u8UseDefaults = 0)
{
    SFZBonusTipsConfig t;
    t.m_fMinDelay = a_fMin;
    // The two delays differ by 1, so reading one in the other's place shows. Only the last weight
    // of each array is set, which makes a copy that stops short fail.
    t.m_fMaxDelay = a_fMin + 1.0f;
    t.m_au8RewardWeights[3] = 4;
    t.m_au8TipWeights[7] = 8;
    t.m_u8MinEnemies = 2;
    t.m_u8UseDefaults = a_u8UseDefaults;
    return t;
}

bool SameTips(SFZBonusTipsConfig const& a, SFZBonusTipsConfig const& b)
{
    // Compares field by field rather than the whole structure, whose padding bytes may differ
    // between equal values.
    return a.m_pZone == b.m_pZone && a.m_fMinDelay == b.m_fMinDelay && a.m_fMaxDelay == b.m_fMaxDelay &&
           std::memcmp(a.m_au8RewardWeights, b.m_au8RewardWeights, 4) == 0 &&
           std::memcmp(a.m_au8TipWeights, b.m_au8TipWeights, 8) == 0 && a.m_u8MinEnemies == b.m_u8MinEnemies &&
           a.m_u8UseDefaults == b.m_u8UseDefaults;
}
}  // namespace

TEST(CKGrpR5Enemy, ConstantQueriesAndConstruction)
{
    CKGrpR5Enemy group;
    EXPECT_EQ(group.GetNumberOfPool(), 22u);
    EXPECT_EQ(group.GetNumberOfBVType(), 4u);
    EXPECT_EQ(group.GetNumberOfBehavior(), 3u);
    EXPECT_EQ(group.GetNumberOfRespawnFlag(), 4u);
    EXPECT_EQ(group.GetNbBitForRespawnFlag(), 2u);
    // The allocated count starts at 1 although there is no array yet, so the pointer, not this
    // count, tells whether a level has been loaded.
    EXPECT_EQ(group.m_u32ZoneTipsAllocated, 1u);
    EXPECT_EQ(group.m_u32ZoneTipsUsed, 0u);
    EXPECT_EQ(group.m_pZoneTips, nullptr);
}

TEST(CKGrpR5Enemy, TypeTableMatchesValueByValue)
{
    // hook, component, animations, sounds, hot spots, volumes, projectile
    // volumes, objects, grounds, particles, trails, fog boxes, then the
    // volume counts and first indices of volume types 0 to 3.
    struct SRow
    {
        unsigned m_au[12];
        unsigned m_auCount[4];
        unsigned m_auFirst[4];
    };
    // The values are written out again here instead of being taken from the group's own table, so
    // an accidental change there fails. Types 0 to 8 and 21 share this row.
    SRow const plain = {{228, 2310, 48, 19, 7, 5, 2, 1, 0, 11, 3, 1}, {1, 1, 2, 1}, {0, 3, 1, 4}};
    SRow const aRows[22] = {
        plain, plain, plain, plain, plain, plain, plain, plain, plain,
        {{244, 2950, 49, 19, 7, 5, 2, 1, 1, 11, 3, 1}, {1, 1, 2, 1}, {0, 3, 1, 4}},
        {{228, 2310, 48, 19, 7, 6, 2, 1, 0, 11, 3, 1}, {1, 1, 2, 2}, {0, 3, 1, 4}},
        {{265, 4102, 48, 19, 7, 5, 2, 1, 0, 12, 3, 1}, {1, 1, 2, 1}, {0, 3, 1, 4}},
        {{247, 3014, 48, 20, 7, 5, 2, 1, 0, 11, 3, 1}, {1, 1, 2, 1}, {0, 3, 1, 4}},
        {{247, 3014, 48, 20, 7, 5, 2, 1, 0, 11, 3, 1}, {1, 1, 2, 1}, {0, 3, 1, 4}},
        {{247, 3014, 48, 20, 8, 7, 2, 1, 0, 11, 3, 1}, {1, 1, 2, 3}, {0, 3, 1, 4}},
        {{244, 2950, 49, 19, 7, 6, 2, 1, 1, 11, 3, 1}, {1, 1, 2, 2}, {0, 3, 1, 4}},
        {{244, 2950, 49, 19, 9, 6, 2, 1, 1, 11, 3, 1}, {1, 1, 2, 2}, {0, 3, 1, 4}},
        {{244, 2950, 49, 19, 7, 5, 2, 1, 1, 11, 3, 1}, {1, 1, 2, 1}, {0, 3, 1, 4}},
        {{167, 2374, 49, 20, 7, 5, 2, 2, 0, 11, 3, 1}, {1, 1, 2, 1}, {0, 3, 1, 4}},
        {{252, 3334, 5, 6, 2, 3, 0, 4, 1, 8, 0, 0}, {1, 0, 1, 1}, {0, 0, 1, 2}},
        {{252, 3334, 5, 6, 10, 17, 0, 4, 1, 8, 0, 0}, {1, 0, 8, 8}, {0, 0, 1, 9}},
        plain,
    };
    CKGrpR5Enemy g;
    using FColumn = unsigned (*)(CKGrpR5Enemy&, uint8_t);
    // Lambdas without captures convert to plain function pointers. Their order is that of m_au,
    // which ties column c of a row to its query.
    FColumn const apColumns[12] = {
        [](CKGrpR5Enemy& x, uint8_t t) { return x.GetEnemyClassIdent(t); },
        [](CKGrpR5Enemy& x, uint8_t t) { return x.GetEnemyCpntClassIdent(t); },
        [](CKGrpR5Enemy& x, uint8_t t) { return x.GetNumberOfAnimation(t); },
        [](CKGrpR5Enemy& x, uint8_t t) { return x.GetNumberOfSound(t); },
        [](CKGrpR5Enemy& x, uint8_t t) { return x.GetNumberOfHotSpots(t); },
        [](CKGrpR5Enemy& x, uint8_t t) { return x.GetNumberOfBoundings(t); },
        [](CKGrpR5Enemy& x, uint8_t t) { return x.GetNumberOfBoundingsProj(t); },
        [](CKGrpR5Enemy& x, uint8_t t) { return x.GetNumberOfObjects(t); },
        [](CKGrpR5Enemy& x, uint8_t t) { return x.GetNumberOfGrounds(t); },
        [](CKGrpR5Enemy& x, uint8_t t) { return x.GetNumberOfParticles(t); },
        [](CKGrpR5Enemy& x, uint8_t t) { return x.GetNumberOfTrails(t); },
        [](CKGrpR5Enemy& x, uint8_t t) { return x.GetNumberOfFogBox(t); },
    };
    for (unsigned t = 0; t < 22; ++t)
    {
        for (unsigned c = 0; c < 12; ++c)
        {
            EXPECT_EQ(apColumns[c](g, uint8_t(t)), aRows[t].m_au[c]) << "type " << t << " column " << c;
        }
        for (uint8_t v = 0; v < 4; ++v)
        {
            // The unary plus turns the uint8_t into an int, so the message shows a number and not
            // a character.
            EXPECT_EQ(g.GetNumberOfBVByType(uint8_t(t), v), aRows[t].m_auCount[v]) << "type " << t << " bv " << +v;
            EXPECT_EQ(g.GetIndexOfBVByType(uint8_t(t), v), aRows[t].m_auFirst[v]) << "type " << t << " bv " << +v;
        }
    }
    // Past the tables every query answers 0.
    for (unsigned t : {22u, 23u, 255u})
    {
        for (FColumn pColumn : apColumns)
        {
            EXPECT_EQ(pColumn(g, uint8_t(t)), 0u) << t;
        }
        EXPECT_EQ(g.GetNumberOfBVByType(uint8_t(t), 0), 0u);
        EXPECT_EQ(g.GetIndexOfBVByType(uint8_t(t), 3), 0u);
    }
    // Here the enemy type is valid and the volume type is one too far, which tests the second
    // bound by itself.
    EXPECT_EQ(g.GetNumberOfBVByType(0, 4), 0u);
}

TEST(CKGrpR5Enemy, LoadsBlowsDefaultsZonesAndEffect)
{
    CKGrpFightZone zone;
    CKGrpSquad notAZone;
    CParticlesNodeFx fx;
    // Holds an object of the wrong kind as well, so a reference can resolve to something real and
    // still have to be refused.
    SR5Table table{{&zone, &notAZone, &fx}, {}};
    kr5enemy::SR5GroupData d;
    d.m_fTimeUnit = 0.25f;
    // Each blow gets its own values, so a wrong stride shows. The two shield bytes take the low
    // bits of i: blow 5 has breaks 1 and pierces 0, blow 6 has 0 and 1.
    for (unsigned i = 0; i < 8; ++i)
    {
        d.m_aBlows[i].m_fKnockBack1 = 1.0f + float(i);
        d.m_aBlows[i].m_fKnockBack2 = 10.0f + float(i);
        d.m_aBlows[i].m_u8Damage = uint8_t(20 + i);
        d.m_aBlows[i].m_u8BreaksShields = uint8_t(i & 1);
        d.m_aBlows[i].m_u8PiercesShields = uint8_t((i >> 1) & 1);
    }
    d.m_Default = Tips(5.0f, 1);
    // A zone, a group of another kind and no object: all three entries have to load, and the last
    // two end with a null zone.
    d.m_Zones = {{&zone, Tips(1.0f)}, {&notAZone, Tips(2.0f)}, {nullptr, Tips(3.0f)}};
    d.m_pTipsFx = &fx;
    CKGrpR5Enemy g;
    ASSERT_EQ(table.Loaded(g, table.Written(d)), 1);
    EXPECT_EQ(g.GetUnitOfTime(), 0.25f);
    for (unsigned i = 0; i < 8; ++i)
    {
        SR5EnemyHitProperties const& b = g.GetWeaponBlow(CKGrpR5Enemy::EBlow(i));
        EXPECT_EQ(b.m_fKnockBack1, 1.0f + float(i)) << i;
        EXPECT_EQ(b.m_fKnockBack2, 10.0f + float(i)) << i;
        EXPECT_EQ(b.m_u8Damage, 20 + i) << i;
        EXPECT_EQ(b.m_u8BreaksShields, i & 1) << i;
        EXPECT_EQ(b.m_u8PiercesShields, (i >> 1) & 1) << i;
        // This field, the next and the stun probability are not in the record; they come from the
        // clearing and the fixed value in Load.
        EXPECT_EQ(b.m_u8KillsInFlight, 0) << i;
        EXPECT_EQ(b.m_u8FromAbove, 0) << i;
        EXPECT_EQ(b.m_fStunProbability, 1.0f) << i;
    }
    EXPECT_TRUE(SameTips(g.m_DefaultTips, d.m_Default));
    ASSERT_EQ(g.m_u32ZoneTipsUsed, 3u);
    EXPECT_EQ(g.m_u32ZoneTipsAllocated, 3u);
    SFZBonusTipsConfig want = Tips(1.0f);
    want.m_pZone = &zone;
    EXPECT_TRUE(SameTips(g.m_pZoneTips[0], want));
    // A squad named as a zone reads as none.
    EXPECT_EQ(g.m_pZoneTips[1].m_pZone, nullptr);
    EXPECT_EQ(g.m_pZoneTips[1].m_fMinDelay, 2.0f);
    EXPECT_EQ(g.m_pTipsFx, &fx);
    g.Destroy();
    EXPECT_EQ(g.m_pZoneTips, nullptr);
    EXPECT_EQ(g.m_u32ZoneTipsUsed, 0u);

    // An effect reference of another kind reads as none.
    d.m_pTipsFx = &zone;
    // Loads into the group that was just destroyed, which also shows that Destroy leaves it ready
    // for another level.
    ASSERT_EQ(table.Loaded(g, table.Written(d)), 1);
    EXPECT_EQ(g.m_pTipsFx, nullptr);
}

TEST(CKGrpR5Enemy, ZoneCountsAreBoundedAndNoZoneLeavesOneZeroedEntry)
{
    CKGrpFightZone zone;
    SR5Table table{{&zone}, {}};
    struct SCase
    {
        char const* m_pName;
        size_t m_uZones;
        int64_t m_i64Count;
        int m_iResult;
    };
    // A count of -1 writes the true number of entries, any other value replaces it. With 4097 all
    // the entries are there, so only the cap can refuse them. With a count of 3 over 2 entries the
    // cap is met but 78 bytes are asked for, and 56 are left: two entries of 26 and the effect's
    // reference.
    SCase const aCases[] = {
        {"none", 0, -1, 1},        {"one", 1, -1, 1},           {"the cap", 4096, -1, 1},
        {"past the cap", 4097, -1, 0}, {"every bit", 2, 0xFFFFFFFF, 0}, {"past the bytes", 2, 3, 0},
    };
    for (SCase const& k : aCases)
    {
        kr5enemy::SR5GroupData d;
        d.m_Zones.assign(k.m_uZones, {&zone, Tips(1.0f)});
        d.m_i64Count = k.m_i64Count;
        CKGrpR5Enemy g;
        EXPECT_EQ(table.Loaded(g, table.Written(d)), k.m_iResult) << k.m_pName;
        if (k.m_iResult == 1)
        {
            EXPECT_EQ(g.m_u32ZoneTipsUsed, k.m_uZones) << k.m_pName;
            // With no zone the used count is 0 but the allocated count 1, the one place where the
            // two differ after a good load.
            EXPECT_EQ(g.m_u32ZoneTipsAllocated, k.m_uZones ? k.m_uZones : 1u) << k.m_pName;
            ASSERT_NE(g.m_pZoneTips, nullptr) << k.m_pName;
        }
        if (k.m_iResult == 1 && k.m_uZones == 0)
        {
            // The entry comes from calloc, so this also holds the structure's default values to
            // all zeros.
            EXPECT_TRUE(SameTips(g.m_pZoneTips[0], SFZBonusTipsConfig{}));
        }
        g.Destroy();
    }
}

TEST(CKGrpR5Enemy, EveryTruncationFails)
{
    CKGrpFightZone zone;
    CParticlesNodeFx fx;
    SR5Table table{{&zone, &fx}, {}};
    kr5enemy::SR5GroupData d;
    // Two entries, so that some cuts fall after one was stored and the array has to be freed
    // halfway through.
    d.m_Zones = {{&zone, Tips(1.0f)}, {&zone, Tips(2.0f)}};
    d.m_pTipsFx = &fx;
    std::vector<unsigned char> const bytes = table.Written(d);
    // The full length is left out, since it would load. Destroy after each failed load must find
    // nothing left to free twice.
    KForEachStrictPrefix(bytes, [&](std::vector<unsigned char> const& a_Prefix, size_t a_uLength) {
        CKGrpR5Enemy g;
        EXPECT_EQ(table.Loaded(g, a_Prefix), 0) << a_uLength;
        g.Destroy();
        EXPECT_EQ(g.m_pZoneTips, nullptr) << a_uLength;
    });
}

namespace
{
// Two sector roots under the group, each with two zones; a zone counts when
// its one squad holds an enemy.
struct STipsWorld
{
    STipsWorld()
    {
        // The current level is shared by the whole test program, so it is kept here and put back
        // by the destructor.
        m_pSavedLevel = g_pYellowPages->GetCurrentLevel<IKUpdatable>();
        g_pYellowPages->SetCurrentLevel(&m_Level);
        // Root 0 holds zones 0 and 1, root 1 holds zones 2 and 3, and the root's place in the list
        // is the sector number. Zone i owns squad i.
        Link(&m_Group, {&m_aRoots[0], &m_aRoots[1]});
        Link(&m_aRoots[0], {&m_aZones[0], &m_aZones[1]});
        Link(&m_aRoots[1], {&m_aZones[2], &m_aZones[3]});
        for (int i = 0; i < 4; ++i)
        {
            Link(&m_aZones[i], {&m_aSquads[i]});
            // One entry per squad, not yet alive, so no zone counts until a test case sets its
            // m_u8Alive.
            m_aSquads[i].m_u8EntryCount = 1;
        }
        m_Group.m_DefaultTips = Tips(9.0f);
    }
    ~STipsWorld()
    {
        g_pYellowPages->SetCurrentLevel(m_pSavedLevel);
        // The child links are cut while all the groups are still alive. The members then go in
        // reverse order of declaration, squads first and the group after its zones and roots.
        for (IKBaseGroup* p : {static_cast<IKBaseGroup*>(&m_Group), static_cast<IKBaseGroup*>(&m_aRoots[0]),
                               static_cast<IKBaseGroup*>(&m_aRoots[1]), static_cast<IKBaseGroup*>(&m_aZones[0]),
                               static_cast<IKBaseGroup*>(&m_aZones[1]), static_cast<IKBaseGroup*>(&m_aZones[2]),
                               static_cast<IKBaseGroup*>(&m_aZones[3])})
        {
            p->m_pFirstChild = nullptr;
        }
        for (auto* p : {&m_aRoots[0], &m_aRoots[1]})
        {
            p->m_pNext = nullptr;
        }
        std::free(m_Group.m_pZoneTips);
        // Set to null after the free, because the group's own destructor frees the pointer again.
        m_Group.m_pZoneTips = nullptr;
    }
    static void Link(IKBaseGroup* a_pParent, std::vector<IKBaseGroup*> const& a_Children)
    {
        // The list must not be empty, as its front is taken. The last child's m_pNext is not
        // written and has to be null already.
        a_pParent->m_pFirstChild = a_Children.front();
        for (size_t i = 0; i + 1 < a_Children.size(); ++i)
        {
            a_Children[i]->m_pNext = a_Children[i + 1];
        }
    }
    void SetZones(std::vector<kr5enemy::SZoneTips> const& a_Zones)
    {
        // Taken from calloc because it is released with free. The extra entry keeps the pointer
        // non-null for an empty list. Meant for one call per world, since the old array is not
        // released here.
        m_Group.m_pZoneTips = static_cast<SFZBonusTipsConfig*>(std::calloc(a_Zones.size() + 1, sizeof(SFZBonusTipsConfig)));
        for (size_t i = 0; i < a_Zones.size(); ++i)
        {
            m_Group.m_pZoneTips[i] = a_Zones[i].m_Tips;
            // Set after the copy, which brings the zone pointer of the tips with it.
            m_Group.m_pZoneTips[i].m_pZone = static_cast<CKGrpFightZone*>(a_Zones[i].m_pZone);
        }
        m_Group.m_u32ZoneTipsUsed = uint32_t(a_Zones.size());
    }
    IKUpdatable* m_pSavedLevel = nullptr;
    CKLevel m_Level;
    CKGrpR5Enemy m_Group;
    CKFightZoneSectorGrpRoot m_aRoots[2];
    CKGrpFightZone m_aZones[4];
    CKGrpSquad m_aSquads[4];
};
}  // namespace

TEST(CKGrpR5Enemy, BonusTipsConfigurationOfTheActiveZone)
{
    // Its delay of 77 appears in no configuration and not in the defaults, so finding it
    // afterwards proves that nothing was written.
    SFZBonusTipsConfig const untouched = Tips(77.0f);
    struct SCase
    {
        char const* m_pName;
        int m_iSector;
        std::vector<int> m_Alive;       // zones holding an enemy
        std::vector<int> m_Disabled;    // zones switched off
        std::vector<std::pair<int, SFZBonusTipsConfig>> m_Configs;  // by zone
        int m_iWantZone;                // -1: null
        float m_fWantMin;               // 77: untouched
    };
    // In the third case sector 1 is root 1: zone 2 has no enemy, so zone 3 is taken although zone
    // 0 counts too. In the fifth, root 1 has no counting zone and the search goes back to root 0,
    // where zone 1 is found. A wanted zone of -2 means that the marker must stay, as zone 0 is
    // found but has no entry.
    SCase const aCases[] = {
        {"disabled or empty zones only", 1, {1, 2}, {1, 2}, {{1, Tips(1.0f)}}, -1, 9.0f},
        {"no zone at all", 0, {}, {}, {}, -1, 9.0f},
        {"current sector first", 1, {0, 3}, {}, {{0, Tips(1.0f)}, {3, Tips(3.0f)}}, 3, 3.0f},
        {"skips a disabled zone", 1, {0, 2, 3}, {2}, {{2, Tips(2.0f)}, {3, Tips(3.0f)}}, 3, 3.0f},
        {"first entry when the sector has none", 1, {1}, {}, {{1, Tips(1.5f)}}, 1, 1.5f},
        {"earlier entry wins", 0, {0}, {}, {{0, Tips(1.0f)}, {0, Tips(2.0f)}}, 0, 1.0f},
        {"use defaults", 0, {0}, {}, {{0, Tips(1.0f, 1)}}, 0, 9.0f},
        {"no match", 0, {0}, {}, {{1, Tips(1.0f)}}, -2, 77.0f},
    };
    for (SCase const& k : aCases)
    {
        // A new world for each case, so no living enemy or disabled zone is carried over.
        STipsWorld w;
        w.m_Level.m_i32CurrentSector = k.m_iSector;
        for (int z : k.m_Alive)
        {
            // One living entry is enough for GetTotalNbOfEnemyAccessor to report an enemy in the
            // zone.
            w.m_aSquads[z].m_aEntries[0].m_u8Alive = 1;
        }
        for (int z : k.m_Disabled)
        {
            w.m_aZones[z].m_u32ZoneWord |= CKGrpR5Enemy::c_u32ZoneDisabled;
        }
        std::vector<kr5enemy::SZoneTips> zones;
        for (auto const& [z, tips] : k.m_Configs)
        {
            zones.push_back({&w.m_aZones[z], tips});
        }
        w.SetZones(zones);
        SFZBonusTipsConfig out = untouched;
        out.m_pZone = reinterpret_cast<CKGrpFightZone*>(&w);  // a marker that must stay when untouched
        w.m_Group.ComputeCurrentBonusTipsConfig(out);
        CKGrpFightZone* const pWant = k.m_iWantZone == -2   ? reinterpret_cast<CKGrpFightZone*>(&w)
                                      : k.m_iWantZone == -1 ? nullptr
                                                            : &w.m_aZones[k.m_iWantZone];
        EXPECT_EQ(out.m_pZone, pWant) << k.m_pName;
        EXPECT_EQ(out.m_fMinDelay, k.m_fWantMin) << k.m_pName;
    }
}

// The group's own record laid out by hand in the level data's order, each
// field with its own value, so two fields read in each other's place fail.
TEST(CKGrpR5Enemy, AHandWrittenRecordFillsEachFieldInItsPlace)
{
    CKGrpFightZone zone;
    CParticlesNodeFx fx;
    SR5Table table{{&zone, &fx}, {}};
    CKTestMemFile file;
    CKTestSavingInterface saving;
    saving.m_pObjects = &table.m_Objects;
    saving.m_pGuids = &table.m_Guids;
    file.m_pSavingInterface = &saving;
    // The base enemy group's record: no hit records, no roots.
    ASSERT_TRUE(khero::WriteGroupBasics(&file, nullptr) && khero::PutValue(&file, uint32_t(0)) &&
                KWriteReference(&file, nullptr) && khero::PutValue(&file, uint32_t(0)));
    // ASSERT_TRUE leaves the lambda only, not the test, and needs it to return void. A failed
    // write is still reported.
    auto const U8 = [&](unsigned a_u) { ASSERT_TRUE(khero::PutValue(&file, uint8_t(a_u))); };
    auto const F32 = [&](float a_f) { ASSERT_TRUE(khero::PutValue(&file, a_f)); };
    // A tips body from b: delays b + 0.5 and b + 1.5, then bytes b + 2 to b + 15.
    auto const Body = [&](unsigned b) {
        // Halves are exact in a float, so the values can be compared for equality. Body(10) gives
        // delays 10.5 and 11.5, reward weights 12 to 15, tip weights 16 to 23, then 24 and 25: 22
        // bytes.
        F32(float(b) + 0.5f);
        F32(float(b) + 1.5f);
        for (unsigned i = 2; i < 16; ++i)
        {
            U8(b + i);
        }
    };
    F32(0.75f);  // time unit
    for (unsigned i = 0; i < 8; ++i)  // the blows: push speed, deceleration, damage, breaks, pierces
    {
        F32(float(100 + i) + 0.5f);
        F32(float(110 + i) + 0.5f);
        U8(120 + i);
        U8(130 + i);
        U8(140 + i);
    }
    Body(10);  // the default configuration
    ASSERT_TRUE(khero::PutValue(&file, uint32_t(1)));
    ASSERT_TRUE(KWriteReference(&file, &zone));
    // Starts at 40 to stay clear of the default's 10 to 25, so the two bodies cannot be mistaken
    // for each other.
    Body(40);
    ASSERT_TRUE(KWriteReference(&file, &fx));

    CKGrpR5Enemy g;
    ASSERT_EQ(table.Loaded(g, file.m_Bytes), 1);
    EXPECT_EQ(g.GetUnitOfTime(), 0.75f);
    for (unsigned i = 0; i < 8; ++i)
    {
        SR5EnemyHitProperties const& b = g.GetWeaponBlow(CKGrpR5Enemy::EBlow(i));
        EXPECT_EQ(b.m_fKnockBack1, float(100 + i) + 0.5f) << i;
        EXPECT_EQ(b.m_fKnockBack2, float(110 + i) + 0.5f) << i;
        EXPECT_EQ(b.m_u8Damage, 120 + i) << i;
        EXPECT_EQ(b.m_u8BreaksShields, 130 + i) << i;
        EXPECT_EQ(b.m_u8PiercesShields, 140 + i) << i;
    }
    ASSERT_EQ(g.m_u32ZoneTipsUsed, 1u);
    struct SCase
    {
        char const* m_pName;
        // A reference, so the checks look at the group's own entries; it holds until Destroy frees
        // the array.
        SFZBonusTipsConfig const& m_rTips;
        CKGrpFightZone* m_pZone;
        unsigned m_uBase;
    };
    for (SCase const& k : {SCase{"default", g.m_DefaultTips, nullptr, 10}, SCase{"zone", g.m_pZoneTips[0], &zone, 40}})
    {
        SFZBonusTipsConfig const& t = k.m_rTips;
        EXPECT_EQ(t.m_pZone, k.m_pZone) << k.m_pName;
        EXPECT_EQ(t.m_fMinDelay, float(k.m_uBase) + 0.5f) << k.m_pName;
        EXPECT_EQ(t.m_fMaxDelay, float(k.m_uBase) + 1.5f) << k.m_pName;
        for (unsigned i = 0; i < 4; ++i)
        {
            EXPECT_EQ(t.m_au8RewardWeights[i], k.m_uBase + 2 + i) << k.m_pName << " reward " << i;
        }
        for (unsigned i = 0; i < 8; ++i)
        {
            EXPECT_EQ(t.m_au8TipWeights[i], k.m_uBase + 6 + i) << k.m_pName << " tip " << i;
        }
        EXPECT_EQ(t.m_u8MinEnemies, k.m_uBase + 14) << k.m_pName;
        EXPECT_EQ(t.m_u8UseDefaults, k.m_uBase + 15) << k.m_pName;
    }
    EXPECT_EQ(g.m_pTipsFx, &fx);
    // Another pass reads nothing of the group's and keeps what the level gave.
    for (ESerializationType eType : {eSerializationGame, eSerializationActivePlayer})
    {
        // The file is empty, so a result of 1 means that these passes read no bytes at all.
        CKTestMemFile empty;
        EXPECT_EQ(g.Load(&empty, eType), 1) << eType;
        ASSERT_EQ(g.m_u32ZoneTipsUsed, 1u) << eType;
        ASSERT_NE(g.m_pZoneTips, nullptr) << eType;
        EXPECT_EQ(g.m_pZoneTips[0].m_pZone, &zone) << eType;
    }
    g.Destroy();
}
