// The core manager: GUID registry, hook moves, life locks, debug records and
// the routing of objects that exist before any file is read.
#include "K/KCore/CKCoreManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "K/KBasic/CFreeList.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKBaseGroup.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KTestFile.h"

namespace
{
// Gives a test class its type and id. IsKindOfClass matches its own ident first and then asks
// TBase, so a test object still counts as each kind its base answers to.
template <unsigned TType, unsigned TId, class TBase>
class TClass : public TBase
{
public:
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(TType, TId) || TBase::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return TType; }
    unsigned GetClassID() const override { return TId; }
};

// A plain object with a GUID of its own. GetGuid returns the address of the member, so the pointer
// is good for as long as the object lives.
class CGuidObject : public TClass<12, 950, IKSerializable>
{
public:
    explicit CGuidObject(CGuid a_Guid = {}) : m_Guid(a_Guid) {}
    CGuid const* GetGuid() const override { return &m_Guid; }
    CGuid m_Guid;
};

class CHookCoreManager : public TClass<2, 950, IKHook>
{
};
// The locking test needs a life for which IsHero() is true, and asserts that this class is one;
// CLife below is the other kind of life.
class CHero : public TClass<2, 218, IKHook>
{
};
class CLife : public TClass<12, 951, IKLife>
{
};
// A second kind of hook, whose id 951 differs from the 950 of CHookCoreManager. A group made for
// this kind therefore has a reason to refuse the other one.
class COtherHook : public TClass<2, 951, IKHook>
{
public:
    static constexpr unsigned c_uKindIdent = KMakeIdent(2, 951);
};
// Logs each HookAdded and HookRemoved call. A refused move leaves the hook where it began, so
// membership alone could not show that it was taken out and put back.
template <class T>
class TGroup : public TClass<4, 950, IKGroup<T>>
{
public:
    int GetParentClassID() const override { return -1; }
    int GetGroupType() const override { return 1; }
    std::vector<char const*> m_Log;
    void HookAdded(IKHook*) override { m_Log.push_back("added"); }
    void HookRemoved(IKHook*) override { m_Log.push_back("removed"); }
};

// Registry entries come from a free list, so the lists are set up before the manager, and the
// manager is initialised before a test registers anything.
class CCoreManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeFreeLists();
        ASSERT_EQ(m_manager.InitializeCoreManager(), 1);
    }
    // Also runs after a test that has called DestroyCoreManager itself, so a second call must do
    // no harm.
    void TearDown() override { m_manager.DestroyCoreManager(); }
    CKCoreManager m_manager;
};

TEST_F(CCoreManagerTest, GuidBucketsChainNewestFirstAndCompareAll128Bits)
{
    // The four words XOR to 15, which is below 37, so the bucket is 15 as well.
    EXPECT_EQ(CKCoreManager::GuidBucket(CGuid{{1, 2, 4, 8}}), (1u ^ 2u ^ 4u ^ 8u) % 37);
    // 1 and 38 share bucket 1; so does a GUID whose words cancel to 1.
    CGuidObject a(CGuid{{1, 0, 0, 0}}), b(CGuid{{38, 0, 0, 0}}), c(CGuid{{5, 5, 7, 6}});
    ASSERT_EQ(CKCoreManager::GuidBucket(c.m_Guid), 1u);
    for (CGuidObject* p : {&a, &b, &c})
    {
        m_manager.RegisterGuidObject(p);
    }
    EXPECT_EQ(m_manager.m_u32EntryCount, 3u);
    // Registered in the order a, b, c, the chain reads c, b, a. Finding a and b below means
    // walking past entries with other GUIDs in the same bucket.
    EXPECT_EQ(m_manager.m_ppGuidBuckets[1]->m_pObject, &c);
    EXPECT_EQ(m_manager.GetGuidObject(a.m_Guid), &a);
    EXPECT_EQ(m_manager.GetGuidObject(b.m_Guid), &b);
    EXPECT_EQ(m_manager.GetGuidObject(c.m_Guid), &c);
    // These words XOR to 0, so the search goes to bucket 0, where nothing was registered.
    EXPECT_EQ(m_manager.GetGuidObject(CGuid{{1, 0, 0, 1}}), nullptr);

    // b stands in the middle of the chain, so taking it out has to join c to a; otherwise a could
    // no longer be found.
    m_manager.UnregisterGuidObject(&b);
    EXPECT_EQ(m_manager.GetGuidObject(b.m_Guid), nullptr);
    EXPECT_EQ(m_manager.GetGuidObject(a.m_Guid), &a);

    // Two objects with one GUID: unregistering either removes the newer entry.
    CGuidObject twin(a.m_Guid);
    m_manager.RegisterGuidObject(&twin);
    EXPECT_EQ(m_manager.GetGuidObject(a.m_Guid), &twin);
    // The chain is twin, c, a. The search goes by GUID and not by object address, so passing a
    // drops the entry of twin, and a is found again. The count goes from 3 back to 2: c and a.
    m_manager.UnregisterGuidObject(&a);
    EXPECT_EQ(m_manager.GetGuidObject(a.m_Guid), &a);
    EXPECT_EQ(m_manager.m_u32EntryCount, 2u);
}

TEST_F(CCoreManagerTest, EntriesComeFromFreeListSixAndGoBack)
{
    CFreeList& list = g_aKFreeLists[6];
    CGuidObject a(CGuid{{3, 0, 0, 0}}), b(CGuid{{4, 0, 0, 0}});
    m_manager.RegisterGuidObject(&a);
    m_manager.RegisterGuidObject(&b);
    // Each GUID has a single word that is not 0, 3 or 4, so each entry is alone at the head of the
    // bucket with that number.
    void* pEntryA = m_manager.m_ppGuidBuckets[3];
    void* pEntryB = m_manager.m_ppGuidBuckets[4];
    // An entry in use must not be the block that the free list would hand out next.
    EXPECT_NE(list.m_pFreeHead, pEntryA);
    EXPECT_NE(list.m_pFreeHead, pEntryB);
    m_manager.DestroyCoreManager();
    EXPECT_EQ(m_manager.m_ppGuidBuckets, nullptr);
    EXPECT_EQ(m_manager.m_u32EntryCount, 0u);
    void* pFirst = list.Allocate();
    void* pSecond = list.Allocate();
    // The next two blocks must be the two returned entries. Either order passes, because it
    // depends on the order in which the buckets are emptied.
    EXPECT_TRUE((pFirst == pEntryA && pSecond == pEntryB) || (pFirst == pEntryB && pSecond == pEntryA));
    // The free lists are global, so the blocks go back before the test ends.
    list.Free(pSecond);
    list.Free(pFirst);
    m_manager.RegisterGuidObject(&a);  // destroyed: nothing to register into
    EXPECT_EQ(m_manager.GetGuidObject(a.m_Guid), nullptr);
}

TEST_F(CCoreManagerTest, HookMovesFollowFlagsAndRules)
{
    TGroup<IKHook> source, target;
    TGroup<COtherHook> picky;
    CHookCoreManager hook;
    ASSERT_TRUE(m_manager.KAddHookToGroup(&hook, &source));
    EXPECT_TRUE(source.IsHookInGroup(&hook));

    struct Case
    {
        char const* m_szName;
        uint32_t m_u32SourceFlags, m_u32TargetFlags;
        IKBaseGroup* m_pTarget;
        bool m_bMoves;
    };
    const Case cases[] = {
        {"target refuses new hooks (bit 3)", 0, eGroupRefusesNewHooks, &target, false},
        {"source refuses removal (bit 4)", eGroupRefusesRemoval, 0, &target, false},
        {"target's rules refuse the kind", 0, 0, &picky, false},
        // The hook was in the source: it goes back although the source takes no new hooks.
        {"refused, and the source refuses new hooks (bit 3)", eGroupRefusesNewHooks, 0, &picky, false},
        {"allowed", 0, 0, &target, true},
    };
    // The case that moves the hook comes last: each refused case leaves it in the source, where
    // the next one expects to start. The log is cleared per case, so it shows that one move.
    for (Case const& c : cases)
    {
        source.m_u32Flags = c.m_u32SourceFlags;
        target.m_u32Flags = c.m_u32TargetFlags;
        source.m_Log.clear();
        EXPECT_EQ(m_manager.KChangeHookGroup(&hook, c.m_pTarget, &source, nullptr), c.m_bMoves) << c.m_szName;
        EXPECT_EQ(source.IsHookInGroup(&hook), !c.m_bMoves) << c.m_szName;
        EXPECT_EQ(c.m_pTarget->IsHookInGroup(&hook), c.m_bMoves) << c.m_szName;
        // With bit 4 set on the source the hook is not taken out at all, so that case has no
        // removed and added pair to look for.
        if (!c.m_bMoves && !(c.m_u32SourceFlags & eGroupRefusesRemoval))
        {
            // Taken out, refused, put back.
            EXPECT_EQ(source.m_Log, (std::vector<char const*>{"removed", "added"})) << c.m_szName;
        }
    }
    // The hook is in the target by now. A change that names no source group answers false.
    EXPECT_FALSE(m_manager.KChangeHookGroup(&hook, &source, nullptr, nullptr));

    // Bit 4 stops the plain removal and leaves the hook inside; the forced removal goes ahead with
    // the same flag still set.
    target.m_u32Flags = eGroupRefusesRemoval;
    EXPECT_FALSE(m_manager.KRemoveHookFromGroup(&hook, &target));
    EXPECT_TRUE(target.IsHookInGroup(&hook));
    EXPECT_TRUE(m_manager.KRemoveHookFromGroupForced(&hook, &target));
    EXPECT_FALSE(target.IsHookInGroup(&hook));
    // The hook is in no group here. Bit 3 stops a plain add, although the put-back in the fourth
    // case above went through with the same bit set.
    source.m_u32Flags = eGroupRefusesNewHooks;
    EXPECT_FALSE(m_manager.KAddHookToGroup(&hook, &source));
}

TEST_F(CCoreManagerTest, HeroLocksCountOtherLivesFollowTheRequest)
{
    CHero hero;
    CLife life;
    ASSERT_TRUE(hero.IsHero());
    // The count goes 1, 2, 1 for both lives. The hero stays locked because its count is not 0,
    // while the other life is unlocked because the last request was false.
    for (IKLife* pLife : {static_cast<IKLife*>(&hero), static_cast<IKLife*>(&life)})
    {
        m_manager.KLockLife(pLife, true);
        m_manager.KLockLife(pLife, true);
        m_manager.KLockLife(pLife, false);
        EXPECT_EQ(pLife->m_i32LockCount, 1);
    }
    EXPECT_TRUE(hero.m_u32Flags & eLifeLocked);
    EXPECT_FALSE(life.m_u32Flags & eLifeLocked);
    // The second unlock brings the hero's count from 1 to 0, and the flag goes with it.
    m_manager.KLockLife(&hero, false);
    EXPECT_FALSE(hero.m_u32Flags & eLifeLocked);
    m_manager.KForceLockLife(&hero, true);  // the life's own count operations: nothing in the base
    EXPECT_EQ(hero.m_i32LockCount, 0);
}

// Debug records as a data file holds them: 4-byte handles into a table.
struct SRecordWriter
{
    std::vector<unsigned char> m_Bytes;
    // Appends the four bytes as they lie in memory, so the data has the byte order of the machine
    // that runs the test.
    void U32(uint32_t a_u)
    {
        auto* p = reinterpret_cast<unsigned char*>(&a_u);
        m_Bytes.insert(m_Bytes.end(), p, p + 4);
    }
    // A name is a 16-bit length followed by its characters, without a terminator. The length is
    // signed, so a name may have at most 32767 characters.
    void Name(char const* a_sz)
    {
        int16_t i16 = static_cast<int16_t>(std::strlen(a_sz));
        auto* p = reinterpret_cast<unsigned char*>(&i16);
        m_Bytes.insert(m_Bytes.end(), p, p + 2);
        m_Bytes.insert(m_Bytes.end(), a_sz, a_sz + i16);
    }
    // One record takes 38 bytes plus the name: "Mill door" has 9 characters and makes 47. The
    // 0x1234 is the word that the game test reads back as m_u32Value.
    void Record(uint32_t a_u32Object, char const* a_szName)
    {
        U32(a_u32Object);
        Name(a_szName);
        U32(0x1234);
        U32(0xFFFFFFFF);
        m_Bytes.insert(m_Bytes.end(), 16, 0xAB);
        U32(0xFFFFFFFF);
        U32(0xFFFFFFFF);
    }
    using tList = std::initializer_list<std::pair<uint32_t, char const*>>;  // object handle, name
    // The count comes first, so an empty list is just four zero bytes.
    void List(tList a_Records)
    {
        U32(static_cast<uint32_t>(a_Records.size()));
        for (auto const& record : a_Records)
        {
            Record(record.first, record.second);
        }
    }
    // The game's form: one list.
    static std::vector<unsigned char> Game(tList a_Records)
    {
        SRecordWriter w;
        w.List(a_Records);
        return w.m_Bytes;
    }
    // The level's form: a word nothing reads, the sector count, one list per sector.
    static std::vector<unsigned char> Level(std::initializer_list<tList> a_Sectors)
    {
        SRecordWriter w;
        w.U32(0);
        w.U32(static_cast<uint32_t>(a_Sectors.size()));
        for (tList sector : a_Sectors)
        {
            w.List(sector);
        }
        return w.m_Bytes;
    }
};

// Handles 0, 1 and 2 in the written data stand for m_a, m_b and m_c through m_objects. m_manager
// is declared last and so is destroyed first, while the objects that its records may link to are
// still alive.
class CDbgRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_loading.m_pObjects = &m_objects;
        m_loading.m_pGuids = &m_guids;
    }
    // The file exists only during the call, so whatever the tests check afterwards must be held by
    // the manager and its records.
    int ReadGame(std::vector<unsigned char> const& a_Bytes)
    {
        CKTestMemFile file(a_Bytes, &m_loading);
        return m_manager.ReadAllGameDbgObjectInfo(&file);
    }
    int ReadLevel(std::vector<unsigned char> const& a_Bytes)
    {
        CKTestMemFile file(a_Bytes, &m_loading);
        return m_manager.ReadAllLevelDbgObjectInfo(&file);
    }
    CGuidObject m_a, m_b, m_c;
    std::vector<IKSerializable*> m_objects{&m_a, &m_b, &m_c};
    SKTestGuidTable m_guids;
    CKTestLoadingInterface m_loading;
    CKCoreManager m_manager;
};

TEST_F(CDbgRecordTest, GameRecordsNameTheirObjects)
{
    SRecordWriter w;
    w.U32(2);
    w.Record(0, "Mill door");
    w.Record(1, std::string(300, 'n').c_str());
    ASSERT_EQ(ReadGame(w.m_Bytes), 1);
    EXPECT_STREQ(m_a.GetName(), "Mill door");
    EXPECT_EQ(std::strlen(m_b.GetName()), 255u);  // cut to the record's 256 bytes
    // Game records belong to no sector and carry -1.
    EXPECT_EQ(m_a.m_pDbgInfo->m_i32Sector, -1);
    EXPECT_EQ(m_a.m_pDbgInfo->m_u32Value, 0x1234u);
    // Two records need one step of 10, and 10 times 312 bytes gives the 3120 of the total.
    EXPECT_EQ(m_manager.m_GameDbgInfo.m_u32Capacity, 10u);
    EXPECT_EQ(m_manager.m_u32GameDbgBytes, 3120u);

    SRecordWriter empty;
    empty.U32(0);
    ASSERT_EQ(ReadGame(empty.m_Bytes), 1);
    EXPECT_EQ(m_manager.m_GameDbgInfo.m_u32Capacity, 1u);  // room for one
    EXPECT_EQ(m_a.m_pDbgInfo, nullptr);                    // the first read's records are gone
}

TEST_F(CDbgRecordTest, SectorRecordsLinkAndUnlinkWithTheirSector)
{
    // Three sectors: the common part with one record, sector 1 with none, and sector 2 with two.
    SRecordWriter w;
    w.U32(77);  // read, not used
    w.U32(3);
    w.U32(1);
    w.Record(0, "common");
    w.U32(0);
    w.U32(2);
    w.Record(1, "first");
    w.Record(2, "second");
    ASSERT_EQ(ReadLevel(w.m_Bytes), 1);
    EXPECT_EQ(m_manager.m_u32SectorCount, 3u);
    // Three array heads of 16 bytes make 48. The capacities are 10, 1 and 10, as an empty list
    // still gets room for one, and 21 records of 312 bytes make 6552. The total is 6600.
    EXPECT_EQ(m_manager.m_u32LevelDbgBytes, 16u * 3 + 312u * (10 + 1 + 10));
    // The read links the common part at once; records of the other sectors wait for SectorLoaded.
    EXPECT_STREQ(m_a.GetName(), "common");
    EXPECT_EQ(m_b.m_pDbgInfo, nullptr);  // sector 2 not loaded yet

    m_manager.SectorLoaded(2);
    EXPECT_STREQ(m_b.GetName(), "first");
    EXPECT_EQ(m_c.m_pDbgInfo->m_i32Sector, 2);
    m_manager.SectorUnload(2);
    EXPECT_EQ(m_b.m_pDbgInfo, nullptr);
    EXPECT_EQ(m_c.m_pDbgInfo, nullptr);
    m_manager.SectorLoaded(7);  // out of range: nothing
    m_manager.SectorUnload(-1);
    m_manager.Destroy();
    EXPECT_EQ(m_manager.m_u32SectorCount, 0u);
    EXPECT_EQ(m_manager.m_u32LevelDbgBytes, 0u);
    EXPECT_EQ(m_a.m_pDbgInfo, nullptr);
}

// Every way records are freed while their objects live on detaches the
// objects first, so no debug pointer is left into freed memory.
TEST_F(CDbgRecordTest, FreeingRecordsDetachesTheObjectsStillLinked)
{
    // The game list names m_a and m_b and the level list m_c, so no object is claimed twice and
    // each check below concerns one record.
    std::vector<unsigned char> const game = SRecordWriter::Game({{0, "game a"}, {1, "game b"}});
    std::vector<unsigned char> const level = SRecordWriter::Level({{{2, "level c"}}});
    // Drops the last three bytes, which leaves one byte of the final word of the last record, so
    // the read fails only at its very end.
    auto const Cut = [](std::vector<unsigned char> const& a_Bytes) {
        return std::vector<unsigned char>(a_Bytes.begin(), a_Bytes.end() - 3);
    };
    struct Case
    {
        char const* m_szName;
        std::function<void()> m_Free;
    };
    const Case cases[] = {
        {"read again", [&] {
             // Four zero bytes are an empty game list. The level form needs eight: the word
             // nothing reads, then a sector count of 0.
             EXPECT_EQ(ReadGame({0, 0, 0, 0}), 1);
             EXPECT_EQ(ReadLevel({0, 0, 0, 0, 0, 0, 0, 0}), 1);
         }},
        {"failed second read", [&] {
             EXPECT_EQ(ReadGame(Cut(game)), 0);
             EXPECT_EQ(ReadLevel(Cut(level)), 0);
         }},
        {"Destroy and DestroyGame", [&] {
             m_manager.DestroyGame();
             m_manager.Destroy();
         }},
    };
    // Both lists are read afresh for each case, and the names are checked first, so that a null
    // pointer afterwards can only come from m_Free.
    for (Case const& c : cases)
    {
        ASSERT_EQ(ReadGame(game), 1) << c.m_szName;
        ASSERT_EQ(ReadLevel(level), 1) << c.m_szName;
        ASSERT_STREQ(m_a.GetName(), "game a") << c.m_szName;
        ASSERT_STREQ(m_c.GetName(), "level c") << c.m_szName;
        c.m_Free();
        EXPECT_EQ(m_a.m_pDbgInfo, nullptr) << c.m_szName;
        EXPECT_EQ(m_b.m_pDbgInfo, nullptr) << c.m_szName;
        EXPECT_EQ(m_c.m_pDbgInfo, nullptr) << c.m_szName;
    }

    // The manager goes before the objects: its destructor detaches them.
    {
        // The block ends the life of this manager while the fixture's objects live on, so the two
        // checks after it see what its destructor did.
        CKCoreManager manager;
        CKTestMemFile gameFile(game, &m_loading), levelFile(level, &m_loading);
        ASSERT_EQ(manager.ReadAllGameDbgObjectInfo(&gameFile), 1);
        ASSERT_EQ(manager.ReadAllLevelDbgObjectInfo(&levelFile), 1);
        ASSERT_NE(m_c.m_pDbgInfo, nullptr);
    }
    EXPECT_EQ(m_a.m_pDbgInfo, nullptr);
    EXPECT_EQ(m_c.m_pDbgInfo, nullptr);
}

// An object deleted before its records lets go of them, and a record only
// ever touches the object linked to it.
TEST_F(CDbgRecordTest, ObjectsGoneFirstAreNeverTouched)
{
    // Made with new so that they can be deleted while the manager still holds records for them.
    auto* pGone = new CGuidObject;
    auto* pUnloaded = new CGuidObject;
    // Handle 0 is now m_a, 1 is pGone and 2 is pUnloaded.
    m_objects = {&m_a, pGone, pUnloaded};
    ASSERT_EQ(ReadGame(SRecordWriter::Game({{0, "a in the game"}, {1, "gone"}})), 1);
    // m_a has a record in both lists and the level is read second, so its common part takes m_a
    // over from the game record. The record of pUnloaded stays unlinked until sector 1 is loaded.
    ASSERT_EQ(ReadLevel(SRecordWriter::Level({{{0, "a in the level"}}, {{2, "sector 1"}}})), 1);
    EXPECT_STREQ(m_a.GetName(), "a in the level");  // the newer record takes the object
    m_manager.SectorLoaded(1);
    m_manager.SectorUnload(1);
    EXPECT_EQ(pUnloaded->m_pDbgInfo, nullptr);
    delete pUnloaded;  // its sector's records stay, unlinked
    delete pGone;      // linked: it unlinks itself
    // Record 1 belonged to pGone, whose destructor cleared the pointer. Record 0 lost its link
    // earlier, when the level's record took m_a.
    EXPECT_EQ(m_manager.m_GameDbgInfo.m_pRecords[1].m_pObject, nullptr);
    EXPECT_FALSE(m_manager.m_GameDbgInfo.m_pRecords[0].m_bLinked);
    m_manager.DestroyGame();
    EXPECT_STREQ(m_a.GetName(), "a in the level");  // not the game record's to clear
    // Frees sector 1's record as well, whose object has been deleted, so it must not follow a
    // pointer to it. The common record is still linked and clears the pointer of m_a.
    m_manager.Destroy();
    EXPECT_EQ(m_a.m_pDbgInfo, nullptr);
}

TEST_F(CDbgRecordTest, EveryStrictPrefixFailsAndLinksNothing)
{
    std::vector<unsigned char> const game = SRecordWriter::Game({{0, "one"}, {2, "two"}});
    std::vector<unsigned char> const level = SRecordWriter::Level({{{0, "common"}}, {{1, "first"}}});
    // A prefix cut inside the second record still holds the whole first one, so m_a must end up
    // unlinked even though its own record could be read.
    KForEachStrictPrefix(game, [&](std::vector<unsigned char> const& a_Bytes, size_t a_uLength) {
        EXPECT_EQ(ReadGame(a_Bytes), 0) << a_uLength;
        EXPECT_EQ(m_a.m_pDbgInfo, nullptr) << a_uLength;
        EXPECT_EQ(m_manager.m_GameDbgInfo.m_pRecords, nullptr);
    });
    // Here the cut may fall in sector 1 after the common part is complete; m_a must stay unlinked
    // then too, and the array of sectors must be gone.
    KForEachStrictPrefix(level, [&](std::vector<unsigned char> const& a_Bytes, size_t a_uLength) {
        EXPECT_EQ(ReadLevel(a_Bytes), 0) << a_uLength;
        EXPECT_EQ(m_a.m_pDbgInfo, nullptr) << a_uLength;
        EXPECT_EQ(m_manager.m_pLevelDbgInfo, nullptr);
    });
    // Counts far beyond the bytes are refused before anything is allocated.
    SRecordWriter huge;
    huge.U32(0xFFFFFFFF);
    EXPECT_EQ(ReadGame(huge.m_Bytes), 0);
    SRecordWriter sectors;
    sectors.U32(0);
    // 0x40000000 array heads of 16 bytes would need 2 to the power of 34 bytes, a product that
    // comes out as 0 in 32 bits. The count therefore has to be held against the bytes left in the
    // file.
    sectors.U32(0x40000000);
    EXPECT_EQ(ReadLevel(sectors.m_Bytes), 0);
}

// The routing test uses only FindNonRecreableInstances, which answers 12, 97 with m_player. The
// other overrides do nothing or return fixed values.
class CTestGameManager : public TClass<12, 47, IKGameManager>
{
public:
    void Update(IKTime*) override {}
    int InitializeManager() override { return 1; }
    void DestroyManager() override {}
    void StartGame() override {}
    void ExitLevel(uint32_t) override {}
    void ExitGame() override {}
    void NewGame() override {}
    void StartSlotSelector(bool) override {}
    bool UpdateSlotSelector(bool, uint32_t*) override { return false; }
    void StopSlotSelector(bool) override {}
    unsigned GetPlayerClassIndent() override { return 0; }
    CSGLeaf* GetLeaderLeaf() override { return nullptr; }
    CVector3 GetLeaderPosition() override { return g_nullVector; }
    CVector3 GetLeaderPositionOnGround() override { return g_nullVector; }
    CVector3 GetLeaderDirection() override { return g_nullVector; }
    CVector3 GetLeaderTargetedDirection() override { return g_nullVector; }
    unsigned GetGameStructureClassIdent() override { return 0; }
    void UpdateInitialize() override {}
    bool LoopExitGame() override { return true; }
    bool FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned, IKSerializable**& a_ppOut) override
    {
        if (a_uType == 12 && a_uId == 97)
        {
            a_ppOut[0] = &m_player;
            return true;
        }
        return false;
    }
    CGuidObject m_player;
};
// One class plays the graphics, input and sound modules and the service manager. It answers types
// 10, 11 and 13 with itself whatever the id, so the slot shows which of them was asked.
class CTestModule : public TClass<0, 2, IKModule>
{
public:
    int InitializeModule(CKParams*) override { return 1; }
    void DestroyModule() override {}
    void PreUpdate(IKTime*) override {}
    void PostUpdate(IKTime*) override {}
    bool FindNonRecreableInstances(unsigned a_uType, unsigned, unsigned, IKSerializable**& a_ppOut) override
    {
        // Written before the type is checked, so the slot can be filled even when the answer is
        // false.
        a_ppOut[0] = this;
        return a_uType == 10 || a_uType == 11 || a_uType == 13;
    }
};
// Answers the projectile pool's class with its own volume, like the collision service.
class CTestService : public TClass<1, 6, IKService>
{
public:
    bool FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned a_uCount,
                                   IKSerializable**& a_ppOut) override
    {
        // Anything but 11, 6 with a count of 1 is refused, which lets 11, 5 go on to the graphics
        // module.
        if (a_uType != 11 || a_uId != 6 || a_uCount != 1)
        {
            return false;
        }
        a_ppOut[0] = &m_volume;
        return true;
    }
    CGuidObject m_volume;
};
// Answers 12, 4 with its sector. Its own class, 12, 5, is not answered here, so the yellow pages
// have to return the level itself.
class CTestLevel : public TClass<12, 5, IKUpdatable>
{
public:
    bool FindNonRecreableInstances(unsigned a_uType, unsigned a_uId, unsigned, IKSerializable**& a_ppOut) override
    {
        a_ppOut[0] = &m_sector;
        return a_uType == 12 && a_uId == 4;
    }
    CGuidObject m_sector;
};

TEST(CKYellowPagesRouting, ObjectsThatExistBeforeAnyFileAreFoundByTheirClass)
{
    // The inner block destroys the local pages and everything registered in them before the saved
    // instance is put back, so other tests find the global pointer as it was.
    CKYellowPages* pSaved = g_pYellowPages;
    {
        CKYellowPages pages;
        CKCoreManager core;
        CTestGameManager game;
        CTestModule graphic, input, sound, services;
        CTestService collision;
        CTestLevel level;
        CGuidObject loc, groupRoot;
        // No file is loaded, so the root is put in place by hand. A search for 4, 1 must reach it
        // through the core manager.
        core.m_apRoots[0] = &groupRoot;
        pages.SetCoreManager(&core);
        pages.SetKGameManager(&game);
        pages.SetGraphicModule(&graphic);
        pages.SetInputModule(&input);
        pages.SetSoundModule(&sound);
        pages.SetServiceManager(&services);
        pages.SetServiceCollision(&collision);
        pages.SetCurrentLevel(&level);
        pages.SetLocManager(&loc);

        struct Case
        {
            unsigned m_uType, m_uId, m_uCount;
            bool m_bFound;
            IKSerializable* m_pExpected;
        };
        // The graphics module would accept 11, 6 as well, so finding m_volume shows that the
        // collision service is asked first. Types 10 and 13 go to the graphics module although the
        // input and sound modules would also answer. A count of 0 succeeds for a class that nobody
        // knows, while a count of 1 for the same class fails.
        const Case cases[] = {
            {0, 1, 1, true, &services},     {0, 2, 1, true, &graphic},      {0, 3, 1, true, &sound},
            {0, 4, 1, true, &input},        {0, 5, 1, false, nullptr},      {1, 6, 1, false, nullptr},
            {12, 4, 1, true, &level.m_sector}, {12, 5, 1, true, &level},    {12, 9, 1, true, &core},
            {12, 59, 1, true, &loc},        {12, 47, 1, true, &game},       {12, 97, 1, true, &game.m_player},
            {12, 98, 1, false, nullptr},    {4, 1, 1, true, &groupRoot},    {4, 2, 1, false, nullptr},
            {2, 7, 1, false, nullptr},      {10, 3, 1, true, &graphic},     {13, 3, 1, true, &graphic},
            {11, 6, 1, true, &collision.m_volume},   {11, 5, 1, true, &graphic},     {7, 1, 0, true, nullptr},
            {7, 1, 1, false, nullptr},
        };
        for (Case const& c : cases)
        {
            IKSerializable* pSlot = nullptr;
            // The search takes the output pointer by reference and may change it, so each case
            // starts with a fresh variable.
            IKSerializable** ppOut = &pSlot;
            EXPECT_EQ(pages.FindNonRecreableInstances(c.m_uType, c.m_uId, c.m_uCount, ppOut), c.m_bFound)
                << c.m_uType << "," << c.m_uId;
            // A null expectation is not compared, because a module may have written the slot
            // before it refused.
            if (c.m_pExpected)
            {
                EXPECT_EQ(pSlot, c.m_pExpected) << c.m_uType << "," << c.m_uId;
            }
        }
        // Without a game manager, type 12's other ids find nothing.
        pages.SetKGameManager(nullptr);
        IKSerializable* pSlot = nullptr;
        IKSerializable** ppOut = &pSlot;
        // 12, 97 was found above through the game manager's m_player, so the same request must now
        // fail.
        EXPECT_FALSE(pages.FindNonRecreableInstances(12, 97, 1, ppOut));
    }
    CKYellowPages::SetInstance(pSaved);
}

TEST(CKCoreManagerLoad, ReadsTheRootsAsOneRunAndRegistersForLevelSaves)
{
    // Neither object is a CKGroupRoot or a CKServiceLife, so the typed getters would give null
    // from their dynamic_cast; the test reads m_apRoots directly.
    CGuidObject root, life;
    std::vector<IKSerializable*> objects{&root, &life};
    SKTestGuidTable guids;
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    loading.m_pGuids = &guids;
    SRecordWriter w;
    // Two handles of four bytes: 0 for the root, 1 for the life service.
    w.U32(0);
    w.U32(1);
    CKCoreManager manager;
    KForEachStrictPrefix(w.m_Bytes, [&](std::vector<unsigned char> const& a_Bytes, size_t) {
        CKTestMemFile file(a_Bytes, &loading);
        EXPECT_EQ(manager.Load(&file, eSerializationGame), 0);
        // Prefixes of 4 to 7 bytes hold the whole first handle, yet the root must stay null: both
        // references are taken or neither.
        EXPECT_EQ(manager.m_apRoots[0], nullptr);
    });
    CKTestMemFile file(w.m_Bytes, &loading);
    ASSERT_EQ(manager.Load(&file, eSerializationGame), 1);
    EXPECT_EQ(manager.m_apRoots[0], &root);
    EXPECT_EQ(manager.m_apRoots[1], &life);
    // Both handles came in one reference run, and the failed loads before it added nothing to the
    // count.
    EXPECT_EQ(loading.m_iRuns, 1);
}
}  // namespace
