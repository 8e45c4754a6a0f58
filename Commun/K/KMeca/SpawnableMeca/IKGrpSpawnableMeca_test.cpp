// Spawnable mechanisms: the placing pass over seen and unseen beacon sets
// (hand-overs in one frame, hooks not ready to leave, the pathfinding
// refresh), despawning, the beacon records of the set messages, the hook's
// answers and the records of both.
#include "Commun/K/KMeca/SpawnableMeca/IKGrpSpawnableMeca.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/SpawnableMeca/KTestMecaBeacons.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceLife/CKBundle.h"
#include "K/KServices/KServiceLife/CKServiceLife.h"

namespace
{
// The beacon kind of the sets built in SSpawnWorld. CTestSpawnGroup answers it for key 7, so a
// group with that key matches those sets.
constexpr uint8_t c_u8Kind = 42;

// A pooled hook whose readiness a test can switch. It has its own class id, but its kind check
// falls back to the base, so a pool that demands spawnable hooks still accepts it.
class CTestSpawnable : public IKHkSpawnableMeca
{
public:
    static constexpr unsigned c_uTestIdent = KMakeIdent(2, 903);
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uTestIdent || IKHkSpawnableMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 903; }
    // The placing pass respects this answer when a beacon leaves the view; DespawnAll takes the
    // hook back whatever it says.
    bool IsReadyToDespawn() override { return m_bReady; }
    bool m_bReady = true;
};

// Supplies the one pure virtual of the group, lets a test choose both pathfinding answers, and
// logs the refresh calls instead of computing anything.
class CTestSpawnGroup : public IKGrpSpawnableMeca
{
public:
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(4, 903) || IKGrpSpawnableMeca::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return 903; }
    // Key 7 gives kind 42 and any other key gives 0, so changing the key is enough to make the
    // group look for sets that the world does not have.
    uint8_t GetMecaBeaconID(unsigned a_uKey) const override { return a_uKey == 7 ? c_u8Kind : 0; }
    bool IsDoingPathfinding() override { return m_bPathfinding; }
    bool IsRestartPathfinding() override { return m_bRestartPathfinding; }
    // Both lists grow together, so entry i of each belongs to the same call and the order of calls
    // can be checked as well.
    void UpdatePathfinding(CKBeaconAccessor const* a_pAccessor, void* a_pRecord) override
    {
        m_Refreshed.push_back(a_pAccessor->AsWord());
        m_Records.push_back(a_pRecord);
    }
    bool m_bPathfinding = false;
    bool m_bRestartPathfinding = false;
    std::vector<uint32_t> m_Refreshed;
    std::vector<void*> m_Records;
};

// A beacon service with one sector of a_uSets klusters, each with one set
// of the kind in slot 1 holding a_uBeacons beacons of 8 bytes; a life
// service running the group's bundle; a_uHooks pooled hooks, asleep.
struct SSpawnWorld
{
    // The hooks and leaves get their full number here and are never resized, because the pool, the
    // group and the hooks keep raw pointers to them.
    SSpawnWorld(unsigned a_uSets, unsigned a_uBeacons, unsigned a_uHooks)
        : m_Beacons(c_u8Kind, a_uSets, a_uBeacons), m_Hooks(a_uHooks), m_Leaves(a_uHooks)
    {
        // The group and its bundle refer to each other, and the core reaches them through root 1,
        // the life service and its first bundle.
        m_Bundle.InitializeData(&m_Group);
        m_Group.m_apRefs[2] = &m_Bundle;
        m_LifeService.m_pFirstBundle = &m_Bundle;
        m_Graphic.m_World.m_Core.m_apRoots[1] = &m_LifeService;
        m_LifeService.Resume();
        m_Group.m_uiBeaconKey = 7;
        m_Pool.resize(a_uHooks);
        for (unsigned i = 0; i < a_uHooks; ++i)
        {
            // The hook must be marked asleep and have its leaf linked before Start, since Start
            // hides what the hook refers to. This gives the state of a hook at rest in the pool:
            // asleep, hidden and on no beacon.
            m_Hooks[i].m_u32Flags = eLifeAsleep;
            m_Hooks[i].m_apRefs[1] = &m_Leaves[i];
            m_Hooks[i].Start();
            m_Graphic.m_World.m_Core.KAddHookToGroup(&m_Hooks[i], &m_Group);
            m_Pool[i] = &m_Hooks[i];
        }
        m_Group.m_oPool.m_ppObjects = m_Pool.data();
        // Available equal to the count means that all entries are free. Hooks are handed out from
        // the end, so with two hooks entry 1 goes before entry 0.
        m_Group.m_oPool.m_u32Count = m_Group.m_oPool.m_u32Available = a_uHooks;
        // The pass does nothing while this reference is null, so it has to be set even though the
        // array belongs to the fixture.
        m_Group.m_oPool.m_pOwner = &m_Group;
    }
    // The links are undone while all members still exist. Members die in reverse order of
    // declaration: m_Pool goes first and m_Graphic last, so without this the group would keep a
    // pointer to a freed array and the core a root to a destroyed life service.
    ~SSpawnWorld()
    {
        m_Group.m_oPool.m_ppObjects = nullptr;  // the vector's
        for (CTestSpawnable& hook : m_Hooks)
        {
            m_Graphic.m_World.m_Core.KRemoveHookFromGroup(&hook, &m_Group);
        }
        m_Graphic.m_World.m_Core.m_apRoots[1] = nullptr;
    }

    // Calls the pass directly, without Update, so the test decides what is seen. The numbers are
    // klusters, and their order in a_Seen stands for nearness. A kluster may appear in just one of
    // the lists, because both are chained through the same m_pNext of the set.
    void Frame(std::vector<unsigned> const& a_Seen, std::vector<unsigned> const& a_Unseen = {})
    {
        CKBeaconSet* pSeen = m_Beacons.Chain(a_Seen);
        CKBeaconSet* pUnseen = m_Beacons.Chain(a_Unseen);
        m_Group.SpawnOnSets(&m_Beacons.m_Service, pSeen, pUnseen);
    }
    // Sector 0, kluster k, slot 1, beacon b.
    static uint32_t Accessor(unsigned a_uKluster, unsigned a_uBeacon)
    {
        return kmeca::SBeaconWorld::Accessor(a_uKluster, a_uBeacon);
    }
    bool Awake(unsigned a_uHook) const { return !(m_Hooks[a_uHook].m_u32Flags & eLifeAsleep); }
    // Leaf i belongs to hook i. It is checked apart from the life flag, so a hook that wakes
    // without being shown is noticed.
    bool Shown(unsigned a_uHook) const { return !m_Leaves[a_uHook].IsHidden(); }

    kgl::CGraphicWorld m_Graphic;
    kmeca::SBeaconWorld m_Beacons;
    CKServiceLife m_LifeService;
    CKBundle m_Bundle;
    CTestSpawnGroup m_Group;
    std::deque<CTestSpawnable> m_Hooks;
    std::deque<CSGLeaf> m_Leaves;
    std::vector<IKSerializable*> m_Pool;
};

TEST(IKGrpSpawnableMecaTest, TwoHooksOnThreeBeaconsHandOverInTheSameFrame)
{
    SSpawnWorld w(3, 1, 2);
    EXPECT_FALSE(w.Shown(0));  // Start hides a pooled hook
    w.Frame({0, 1, 2});
    // The last free element goes first: hook 1 to B1, hook 0 to B2, none for B3.
    EXPECT_EQ(w.m_Hooks[1].GetBeaconAccessor(), SSpawnWorld::Accessor(0, 0));
    EXPECT_EQ(w.m_Hooks[0].GetBeaconAccessor(), SSpawnWorld::Accessor(1, 0));
    EXPECT_EQ(w.m_Group.m_oPool.m_u32Available, 0u);
    EXPECT_TRUE(w.Awake(0) && w.Awake(1));
    EXPECT_TRUE(w.Shown(0) && w.Shown(1));
    // The same view keeps every hook where it is.
    w.Frame({0, 1, 2});
    EXPECT_EQ(w.m_Hooks[1].GetBeaconAccessor(), SSpawnWorld::Accessor(0, 0));
    EXPECT_EQ(w.m_Hooks[0].GetBeaconAccessor(), SSpawnWorld::Accessor(1, 0));
    // B1 leaves the view: its hook goes to B3 in the same frame.
    w.Frame({1, 2}, {0});
    EXPECT_EQ(w.m_Hooks[1].GetBeaconAccessor(), SSpawnWorld::Accessor(2, 0));
    EXPECT_EQ(w.m_Hooks[0].GetBeaconAccessor(), SSpawnWorld::Accessor(1, 0));
    EXPECT_TRUE(w.Awake(1) && w.Shown(1));
    // Nothing seen: both back in the pool, asleep, hidden, detached.
    w.Frame({}, {0, 1, 2});
    for (unsigned i = 0; i < 2; ++i)
    {
        EXPECT_FALSE(w.m_Hooks[i].IsAttachedToBeacon()) << i;
        EXPECT_FALSE(w.Awake(i)) << i;
        EXPECT_FALSE(w.Shown(i)) << i;
    }
    EXPECT_EQ(w.m_Group.m_oPool.m_u32Available, 2u);
}

TEST(IKGrpSpawnableMecaTest, TheFramesUpdateAsksTheBeaconServiceForItsKindNearestFirst)
{
    SSpawnWorld w(3, 1, 2);
    // Without a level the service hands out no set: nothing is placed.
    w.m_Group.Update(nullptr);
    EXPECT_EQ(w.m_Group.m_oPool.m_u32Available, 2u);
    // One loaded sector; no camera, so every set is seen, nearest the origin first.
    kmeca::SBeaconLevel level(w.m_Graphic.m_World.m_pPages, 1);
    // The distances from the origin are 3, 1 and 2, so the order is kluster 1, 2, 0. With two
    // hooks, hook 1 takes kluster 1, hook 0 takes kluster 2 and kluster 0 gets none.
    w.m_Beacons.m_Klusters[0].m_oSphere[0] = 3.0f;
    w.m_Beacons.m_Klusters[1].m_oSphere[0] = 1.0f;
    w.m_Beacons.m_Klusters[2].m_oSphere[2] = -2.0f;
    w.m_Group.m_uiBeaconKey = 8;  // a key of another beacon kind: no set
    w.m_Group.Update(nullptr);
    EXPECT_EQ(w.m_Group.m_oPool.m_u32Available, 2u);
    w.m_Group.m_uiBeaconKey = 7;
    w.m_Group.Update(nullptr);
    EXPECT_EQ(w.m_Hooks[1].GetBeaconAccessor(), SSpawnWorld::Accessor(1, 0));
    EXPECT_EQ(w.m_Hooks[0].GetBeaconAccessor(), SSpawnWorld::Accessor(2, 0));
    // Without the pool's reference the frame does nothing.
    w.m_Group.m_oPool.m_pOwner = nullptr;
    w.m_Beacons.m_Klusters[0].m_oSphere[0] = 0.0f;
    w.m_Group.Update(nullptr);
    EXPECT_EQ(w.m_Hooks[1].GetBeaconAccessor(), SSpawnWorld::Accessor(1, 0));
}

TEST(IKGrpSpawnableMecaTest, AHookNotReadyKeepsItsBeaconUntilReadyOrStop)
{
    SSpawnWorld w(3, 1, 2);
    w.Frame({0, 1, 2});
    // Kluster 0 leaves the view next, but its hook refuses to go. It stays awake on its beacon,
    // the pool stays empty, and kluster 2 has to wait although it is seen.
    w.m_Hooks[1].m_bReady = false;  // on B1
    w.Frame({1, 2}, {0});
    EXPECT_EQ(w.m_Hooks[1].GetBeaconAccessor(), SSpawnWorld::Accessor(0, 0));
    EXPECT_TRUE(w.Awake(1));
    EXPECT_EQ(w.m_Hooks[0].GetBeaconAccessor(), SSpawnWorld::Accessor(1, 0));
    // A second identical frame shows that the refusal holds for as long as the hook is not ready,
    // not just for one pass.
    w.Frame({1, 2}, {0});
    EXPECT_EQ(w.m_Hooks[1].GetBeaconAccessor(), SSpawnWorld::Accessor(0, 0));
    w.m_Hooks[1].m_bReady = true;
    w.Frame({1, 2}, {0});
    EXPECT_EQ(w.m_Hooks[1].GetBeaconAccessor(), SSpawnWorld::Accessor(2, 0));
    // Stop takes every hook back, ready or not.
    w.m_Hooks[0].m_bReady = false;
    w.m_Hooks[1].m_bReady = false;
    w.m_Group.Stop();
    EXPECT_EQ(w.m_Group.m_oPool.m_u32Available, 2u);
    for (unsigned i = 0; i < 2; ++i)
    {
        EXPECT_EQ(w.m_Hooks[i].GetBeaconAccessor(), IKHkSpawnableMeca::c_u32NotPlaced) << i;
        EXPECT_FALSE(w.Awake(i)) << i;
        EXPECT_FALSE(w.Shown(i)) << i;
    }
}

TEST(IKGrpSpawnableMecaTest, MoreBeaconsThanHooksFillTheNearestSetsFirst)
{
    SSpawnWorld w(2, 3, 4);
    // The queue is (1,0), (1,1), (1,2), (0,0), (0,1), (0,2). Four hooks serve the first four
    // entries, hook 3 first and hook 0 last, so the last two beacons of set 0 get nothing. Read in
    // hook order, the placements appear reversed.
    w.Frame({1, 0});  // set 1 nearest
    std::vector<uint32_t> placed;
    for (CTestSpawnable const& hook : w.m_Hooks)
    {
        placed.push_back(hook.GetBeaconAccessor());
    }
    // Acquired from the last free element down, in queue order.
    EXPECT_EQ(placed, (std::vector<uint32_t>{SSpawnWorld::Accessor(0, 0), SSpawnWorld::Accessor(1, 2),
                                             SSpawnWorld::Accessor(1, 1), SSpawnWorld::Accessor(1, 0)}));
    // One hook: once a nearer beacon is queued up to what the pool can
    // serve, a farther beacon no longer keeps its hook and the nearer one takes it.
    {
        SSpawnWorld one(2, 1, 1);
        one.Frame({0, 1});
        EXPECT_EQ(one.m_Hooks[0].GetBeaconAccessor(), SSpawnWorld::Accessor(0, 0));
        // Both sets remain in view and just their order changes. Beacon (1,0) now comes first and
        // uses up the single place, so (0,0) loses its hook even though it is still seen.
        one.Frame({1, 0});
        EXPECT_EQ(one.m_Hooks[0].GetBeaconAccessor(), SSpawnWorld::Accessor(1, 0));
        EXPECT_TRUE(one.Awake(0));
    }
    // A set the service does not hold names no beacon and places nothing.
    CKBeaconSet stray;
    // The stray set borrows real records, so its beacons are readable. What it lacks is a place in
    // the service, and a beacon's accessor is derived from that place.
    stray.m_pBeacons = w.m_Beacons.m_Beacons.data();
    stray.m_u32NbBeacons = 1;
    stray.m_u8BeaconSize = 8;
    // All four hooks are freed first, so a count still at four afterwards shows that the stray set
    // took none.
    w.m_Group.DespawnAll();
    w.m_Group.SpawnOnSets(&w.m_Beacons.m_Service, &stray, nullptr);
    EXPECT_EQ(w.m_Group.m_oPool.m_u32Available, 4u);
    // Without the pool's reference nothing happens.
    w.m_Group.m_oPool.m_pOwner = nullptr;
    // Six beacons are seen and four hooks are free, so a pass that ran would bring the available
    // count down to 0.
    w.Frame({0, 1});
    EXPECT_EQ(w.m_Group.m_oPool.m_u32Available, 4u);
}

TEST(IKGrpSpawnableMecaTest, TheRefreshFlagRunsPathfindingOnceForEveryBeaconSeenOrNot)
{
    // There is one hook for six beacons, so a refresh that reached just the beacons with a hook
    // would log too few calls.
    SSpawnWorld w(3, 2, 1);
    struct SCase
    {
        char const* m_szWhat;
        bool m_bPathfinding;
        bool m_bRestartPathfinding;
        int m_iHow;  // 0 Start, 1 Restart, 2 message 0x1002, 3 message 0x1003
        bool m_bRefresh;
    };
    // Start asks IsDoingPathfinding, while for Restart that answer alone is not enough. The two
    // messages raise the flag with both answers false, so they do not depend on them.
    SCase const aCases[] = {
        {"start with pathfinding", true, false, 0, true},
        {"start without", false, false, 0, false},
        {"restart with both", true, true, 1, true},
        {"restart without restart pathfinding", true, false, 1, false},
        {"sector restored", false, false, 2, true},
        {"sector first loaded", false, false, 3, true},
    };
    for (SCase const& c : aCases)
    {
        w.m_Group.m_bPathfinding = c.m_bPathfinding;
        w.m_Group.m_bRestartPathfinding = c.m_bRestartPathfinding;
        w.m_Group.m_Refreshed.clear();
        w.m_Group.m_Records.clear();
        switch (c.m_iHow)
        {
        case 0: w.m_Group.Start(); break;
        case 1: w.m_Group.Restart(); break;
        // The case number is also the message offset: 2 gives 0x1002 and 3 gives 0x1003. Both
        // answer 0 and accept a null context.
        default: EXPECT_EQ(w.m_Group.MessageProc(uint16_t(0x1000 + c.m_iHow), nullptr), 0u) << c.m_szWhat; break;
        }
        // 0x20 is c_u32FlagRefreshBeacons, 1 << 5. The request is just noted here; the calls
        // happen in the next pass.
        EXPECT_EQ((w.m_Group.m_u32Flags & 0x20u) != 0, c.m_bRefresh) << c.m_szWhat;
        w.Frame({2}, {0, 1});
        std::vector<uint32_t> expected;
        std::vector<void*> records;
        if (c.m_bRefresh)
        {
            // Seen sets are refreshed before unseen ones, each in chain order, which gives 2, 0, 1
            // for this frame. Within a set the beacons go by index, and each record lies 8 bytes
            // after the one before.
            for (unsigned s : {2u, 0u, 1u})
            {
                for (unsigned b = 0; b < 2; ++b)
                {
                    expected.push_back(SSpawnWorld::Accessor(s, b));
                    records.push_back(w.m_Beacons.m_Sets[s].m_pBeacons + b * 8);
                }
            }
        }
        EXPECT_EQ(w.m_Group.m_Refreshed, expected) << c.m_szWhat;
        EXPECT_EQ(w.m_Group.m_Records, records) << c.m_szWhat;
        // The pass clears the flag, so the refresh runs once per request. The cases share one
        // world and rely on this: a flag left standing would spoil the next case that expects no
        // refresh.
        EXPECT_EQ(w.m_Group.m_u32Flags & 0x20u, 0u) << c.m_szWhat;
    }
    EXPECT_EQ(w.m_Group.MessageProc(0x1004, nullptr), 1u);
    EXPECT_EQ(w.m_Group.MessageProc(0x900, nullptr), 1u);
}

TEST(IKGrpSpawnableMecaTest, BeaconRecordsAreReadAndWrittenWithinTheSet)
{
    struct SCase
    {
        char const* m_szWhat;
        uint8_t m_u8Stride;
        uint32_t m_u32Beacons;
        uint32_t m_u32Remaining;
        size_t m_uStartOffset;
        unsigned m_uAnswer;
        size_t m_uBytes;  // written
    };
    // Output is 8 bytes per record whatever the stride, so three records of 12 give 24 bytes. When
    // the context claims 5 records and the set holds 2, those 2 are written, 16 bytes, before the
    // answer turns to 1. A bad stride or a cursor beyond the set writes nothing.
    SCase const aCases[] = {
        {"three records of 12", 12, 3, 3, 0, 0, 24},
        {"stride 8", 8, 2, 2, 0, 0, 16},
        {"stride 7: refused", 7, 3, 3, 0, 1, 0},
        {"stride 0: refused", 0, 3, 3, 0, 1, 0},
        {"more left than the set holds", 8, 2, 5, 0, 1, 16},
        {"a cursor past the set", 8, 2, 1, 64, 1, 0},
    };
    for (SCase const& c : aCases)
    {
        // The 64 spare bytes keep the cursor of the last case inside the allocation, although it
        // lies past the 16 bytes of its set. Stride 0 counts as 1 here so that the buffer still
        // has a size for the records.
        std::vector<uint8_t> beacons(size_t(c.m_u32Beacons) * (c.m_u8Stride ? c.m_u8Stride : 1) + 64);
        for (size_t i = 0; i < beacons.size(); ++i)
        {
            // The largest buffer is 3 * 12 + 64 = 100 bytes, so no value repeats and a byte copied
            // from the wrong place shows up.
            beacons[i] = uint8_t(i);
        }
        CKBeaconSet set;
        set.m_pBeacons = beacons.data();
        set.m_u32NbBeacons = c.m_u32Beacons;
        set.m_u8BeaconSize = c.m_u8Stride;
        CTestSpawnGroup group;
        CKTestMemFile out;
        SKBeaconInput in;
        in.m_pFile = &out;
        in.m_pSet = &set;
        in.m_u32Remaining = c.m_u32Remaining;
        in.m_pBeacon = beacons.data() + c.m_uStartOffset;
        EXPECT_EQ(group.MessageProc(0x1000, &in), c.m_uAnswer) << c.m_szWhat;
        ASSERT_EQ(out.m_Bytes.size(), c.m_uBytes) << c.m_szWhat;
        for (size_t i = 0; i < c.m_uBytes; ++i)
        {
            // Maps a byte of the packed output back to its record. With stride 12, output byte 17
            // is byte 1 of record 2, at offset 2 * 12 + 1 = 25.
            EXPECT_EQ(out.m_Bytes[i], beacons[(i / 8) * c.m_u8Stride + i % 8]) << c.m_szWhat << " " << i;
        }
        if (c.m_uAnswer != 0)
        {
            continue;
        }
        // Read back into zeroed records: the same eight bytes at each stride, the rest untouched.
        std::vector<uint8_t> target(beacons.size(), 0);
        // The set has to move to the new buffer along with the cursor, because the cursor is
        // checked against the memory of the set.
        set.m_pBeacons = target.data();
        CKTestMemFile back(out.m_Bytes);
        SKBeaconInput read;
        read.m_pFile = &back;
        read.m_pSet = &set;
        read.m_u32Remaining = c.m_u32Remaining;
        read.m_pBeacon = target.data();
        EXPECT_EQ(group.MessageProc(0x1001, &read), 0u) << c.m_szWhat;
        // The index ends on the last record read: 2 for three records.
        EXPECT_EQ(read.m_u8Index, uint8_t(c.m_u32Remaining - 1)) << c.m_szWhat;
        for (size_t i = 0; i < size_t(c.m_u32Beacons) * c.m_u8Stride; ++i)
        {
            // With stride 12, byte 13 is byte 1 of record 1 and is restored, while byte 20 is byte
            // 8 of that record and must stay zero.
            EXPECT_EQ(target[i], i % c.m_u8Stride < 8 ? beacons[i] : 0) << c.m_szWhat << " " << i;
        }
        // A file that ends early fails the read.
        CKTestMemFile cut(std::vector<uint8_t>(out.m_Bytes.begin(), out.m_Bytes.end() - 1));
        // The copy keeps the set, but the count and the cursor are set again so that this read
        // covers all records, whatever the first read left in them.
        SKBeaconInput cutRead = read;
        cutRead.m_pFile = &cut;
        cutRead.m_u32Remaining = c.m_u32Remaining;
        cutRead.m_pBeacon = target.data();
        EXPECT_EQ(group.MessageProc(0x1001, &cutRead), 1u) << c.m_szWhat;
    }
    CTestSpawnGroup group;
    EXPECT_EQ(group.MessageProc(0x1001, nullptr), 1u);
}

TEST(IKHkSpawnableMecaTest, ItTakesNoMessageAndShowsExactlyWhileAwake)
{
    kgl::CGraphicWorld w;
    CSGLeaf leaf;
    CTestSpawnable hook;
    hook.m_apRefs[1] = &leaf;
    EXPECT_EQ(hook.GetBeaconAccessor(), 0xFFFFFFFFu);
    EXPECT_FALSE(hook.IsAttachedToBeacon());
    // The payload asks for activation, yet the hook answers 1 and stays inactive, since its
    // MessageProc ignores whatever it is sent.
    uint8_t u8On = 1;
    EXPECT_EQ(hook.MessageProc(0x900, &u8On), 1u);
    EXPECT_FALSE(hook.IsActivated());
    hook.Start();
    EXPECT_TRUE(leaf.IsHidden());
    EXPECT_FALSE(hook.IsActivated());  // no activation at start
    hook.LifeAwaked();
    EXPECT_FALSE(leaf.IsHidden());
    hook.LifeAsleeped();
    EXPECT_TRUE(leaf.IsHidden());
    // The spawnable hook replaces Start but not Restart, so the inherited Restart still activates
    // it.
    hook.Restart();
    EXPECT_TRUE(hook.IsActivated());
    // The first byte of the accessor ends up lowest in the word, so 1, 2, 3, 4 reads as
    // 0x04030201.
    hook.AttachToBeacon(CKBeaconAccessor{{1, 2, 3, 4}});
    EXPECT_EQ(hook.GetBeaconAccessor(), 0x04030201u);
    hook.DetachFromBeacon();
    EXPECT_FALSE(hook.IsAttachedToBeacon());
    // 17090 is 267 * 64 + 2, which holds the class id 267 of the spawnable hook. The test class
    // has id 903, so this answer comes through the base check.
    EXPECT_TRUE(hook.IsKindOfClass(17090));
    EXPECT_TRUE(hook.IsKindOfClass(3458));
    CTestSpawnGroup group;
    // 6468 is 101 * 64 + 4, the class id and class type of the spawnable group. The group must
    // also answer to the other idents, which come from further up its chain.
    for (unsigned uKind : {4u, 382u, 766u, 6468u, 1022u, 12u})
    {
        EXPECT_TRUE(group.IsKindOfClass(uKind)) << uKind;
    }
    EXPECT_EQ(group.GetParentClassID(), 11);
    // The priority is stored signed and is negative, so it is compared as an unsigned word.
    EXPECT_EQ(uint32_t(group.m_i32Priority), 0x80000009u);
}

TEST(IKGrpSpawnableMecaTest, RecordsOfTheGroupAndTheHook)
{
    CKTestWorld w;
    CTestSpawnable a, b;
    kmeca::CTestMeca notSpawnable;
    CTestSpawnGroup owner;
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Count;
        IKSerializable* m_pOwner;
        std::vector<IKSerializable*> m_Elements;
        int m_iResult;
    };
    // A null pool reference is a valid record, though the pass will then place nothing. An element
    // of the wrong kind, or a count larger than the elements that follow, fails the load.
    std::vector<SCase> const cases = {
        {"two hooks", 2, &owner, {&a, &b}, 1},
        {"none", 0, &owner, {}, 1},
        {"no pool reference", 1, nullptr, {&a}, 1},
        {"an element of another kind", 2, &owner, {&a, &notSpawnable}, 0},
        {"count 0xFFFFFFFF", 0xFFFFFFFF, &owner, {&a}, 0},
        {"more than written", 3, &owner, {&a, &b}, 0},
    };
    for (SCase const& c : cases)
    {
        CKTestMemFile file;
        // The values must be written in the order Load takes them: the group's basics, the beacon
        // key, the count, the pool reference and then the elements.
        ASSERT_TRUE(kmeca::WriteGroupBasics(&file) && kmeca::PutValue(&file, uint32_t(7)) &&
                    kmeca::PutValue(&file, c.m_u32Count) && KWriteReference(&file, c.m_pOwner));
        for (IKSerializable* p : c.m_Elements)
        {
            KWriteReference(&file, p);
        }
        CKTestMemFile in(file.m_Bytes);
        CTestSpawnGroup group;
        EXPECT_EQ(group.Load(&in, eSerializationLevel), c.m_iResult) << c.m_szWhat;
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(group.m_uiBeaconKey, 7u);
            EXPECT_EQ(group.m_oPool.m_u32Count, c.m_u32Count);
            EXPECT_EQ(group.m_oPool.m_u32Available, c.m_u32Count);  // all free
            EXPECT_EQ(group.m_oPool.m_pOwner, c.m_pOwner);
            group.SpawnOnSets(nullptr, nullptr, nullptr);  // no sets: nothing placed
            EXPECT_EQ(group.m_oPool.m_u32Available, c.m_u32Count);
            // Tries each shorter length from 0 to one byte less than the full record, so a read
            // that goes unchecked at any field makes a cut record load and fails here.
            for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
            {
                CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
                CTestSpawnGroup cutGroup;
                EXPECT_EQ(cutGroup.Load(&cut, eSerializationLevel), 0) << c.m_szWhat << " cut at " << uCut;
            }
        }
        else
        {
            // The first element of such a record may have been read correctly, but a failed load
            // must not leave it available for placing.
            EXPECT_EQ(group.m_oPool.m_u32Available, 0u) << c.m_szWhat;  // nothing to hand out
        }
    }
    // The hook: reserved word and spawn group.
    struct SHookCase
    {
        char const* m_szWhat;
        IKSerializable* m_pGroup;
        int m_iResult;
    };
    // The spawn group may be null. A hook in its place is refused, because the reference is
    // checked for its kind.
    SHookCase const aHookCases[] = {{"group", &owner, 1}, {"none", nullptr, 1}, {"another kind", &a, 0}};
    for (SHookCase const& c : aHookCases)
    {
        CKTestMemFile file;
        ASSERT_TRUE(kmeca::WriteHookBasics(&file) && kmeca::PutValue(&file, uint32_t(0xBEEF)) &&
                    KWriteReference(&file, c.m_pGroup));
        CKTestMemFile in(file.m_Bytes);
        CTestSpawnable hook;
        EXPECT_EQ(hook.Load(&in, eSerializationLevel), c.m_iResult) << c.m_szWhat;
        if (c.m_iResult == 1)
        {
            EXPECT_EQ(hook.m_uiReserved, 0xBEEFu);
            EXPECT_EQ(hook.m_pSpawnGroup, c.m_pGroup);
        }
        // The same check as for the group: no shortened hook record may load, wherever it is cut.
        for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
        {
            CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
            CTestSpawnable cutHook;
            EXPECT_EQ(cutHook.Load(&cut, eSerializationLevel), 0) << c.m_szWhat << " cut at " << uCut;
        }
    }
}
}  // namespace
