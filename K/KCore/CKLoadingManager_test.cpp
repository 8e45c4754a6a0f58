// The loading manager on files the test writes into a data folder: the game
// file's runs, a level's class table with a stream, handles by index and by
// GUID, texts, memory-card saves, and bad data failing whole.
#include "K/KCore/CKLoadingManager.h"

#include <cstring>

#include <gtest/gtest.h>

#include "K/KCore/CKGroupRoot.h"
#include "K/KCore/KTestFile.h"
#include "K/KCore/KTestLoading.h"
#include "K/KServices/KServiceLife/CKBundle.h"
#include "K/KServices/KServiceLife/CKServiceLife.h"

namespace
{
using namespace kwn;

// Builds a test GUID from one word; the other three stay fixed, so two GUIDs differ only if their
// words do. Objects registered at the same time must therefore get different words, such as 10, 20
// to 22, 99 and 200 to 206 in the tests below.
CGuid Guid(uint32_t a_u32Word)
{
    return CGuid{{a_u32Word, 0x5EED, 0, 1}};
}

// A hook and a group whose loads note whether every GUID of the game file is
// registered by then.
template <class TBase>
class TGuidChecking : public TBase
{
public:
    // Runs the check before the base class reads anything, so the log tells the state at the
    // moment the loader calls the object. With an empty s_Guids the check passes trivially.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override
    {
        bool bAll = true;
        for (CGuid const& guid : s_Guids)
        {
            bAll = bAll && g_pYellowPages->GetCoreManager()->GetGuidObject(guid);
        }
        // The number after the slash is the serialization type. One missing GUID changes the text
        // to "Load before the GUIDs/1", and the comparison of the whole log then fails.
        Log().push_back(std::string(bAll ? "Load" : "Load before the GUIDs") + "/" + std::to_string(a_eType));
        return TBase::Load(a_pFile, a_eType);
    }
    int PostLoad(ESerializationType a_eType) override
    {
        Log().push_back("PostLoad/" + std::to_string(a_eType));
        return TBase::PostLoad(a_eType);
    }
    // A static of a class template exists once per instantiation: CHook and CGroup each have their
    // own list, and a test has to fill both. It also outlives the fixture.
    static inline std::vector<CGuid> s_Guids;
};
class CHook : public TGuidChecking<TKTestGuidClass<2, 900, IKHook>>
{
};
class CGroup : public TGuidChecking<TKTestGuidClass<4, 900, IKGroup<IKHook>>>
{
public:
    // 1 is the class id under which the game file below writes the group root's run (4, 1).
    int GetParentClassID() const override { return 1; }
};

class CLoadingTest : public ::testing::Test
{
protected:
    // The factory can create (2, 900) and (4, 900) from a file only once they are registered; an
    // unregistered class fails an import, as the bad-data test shows for (12, 950).
    void SetUp() override
    {
        m_W.m_World.Register<CHook>();
        m_W.m_World.Register<CGroup>();
    }
    CKCoreManager& Core() { return m_W.m_World.m_Core; }
    CLoadingWorld m_W;
};

TEST_F(CLoadingTest, TheGameFileRegistersGuidsThenLoadsThenPostLoadsEveryObject)
{
    // Source objects carry what the file will give the created ones.
    CKGroupRoot root;
    CGroup group;
    CKBundle bundle;
    CHook hooks[3];
    group.m_Guid = Guid(10);
    for (int i = 0; i < 3; ++i)
    {
        hooks[i].m_Guid = Guid(20 + i);
    }
    // One GUID for the group and three for the hooks. These are the four core manager entries
    // expected after the import.
    CGroup::s_Guids = CHook::s_Guids = {Guid(10), Guid(20), Guid(21), Guid(22)};
    bundle.m_pGroup = &group;
    bundle.m_pFirstAwake = &hooks[0];
    auto* pLife = m_W.m_Services.FindService(1);
    // The core manager's block holds two references, the group root and then the life service,
    // which GetGroupRoot and GetServiceLife must answer afterwards.
    Writer roots = [&](IKFile* a_pFile) {
        IKSerializable* apRoots[2] = {&root, pLife};
        return KWriteReferences(a_pFile, apRoots, 2);
    };
    // The life service exists already, so its block only gives it the reference to its first
    // bundle.
    Writer firstBundle = [&](IKFile* a_pFile) { return KWriteReference(a_pFile, &bundle); };
    // 49 is the class id of the game manager to create. Each run gives type, id, whether the file
    // creates its objects, and the objects. List indices follow the order of the runs: root 0,
    // group 1, bundle 2, hooks 3 to 5, core manager 6, life service 7.
    m_W.Put("GAME.KWN", GameFile(49, {{4, 1, true, {{&root}}},
                                      {4, 900, true, {{&group}}},
                                      {12, 3, true, {{&bundle}}},
                                      {2, 900, true, {{&hooks[0]}, {&hooks[1]}, {&hooks[2]}}},
                                      {12, 9, false, {{&Core(), roots}}},
                                      {1, 1, false, {{pLife, firstBundle}}}}));
    ASSERT_EQ(m_W.m_Loading.ImportKGame(), 1);
    // The group and the three hooks are the ones that log here, hence four entries of each kind.
    // Grouping them proves that no object is post-loaded before the last of them is loaded;
    // calling Load and PostLoad object by object would interleave the entries.
    EXPECT_EQ(Log(), (std::vector<std::string>{"InitializeManager", "Load/1", "Load/1", "Load/1", "Load/1",
                                               "PostLoad/1", "PostLoad/1", "PostLoad/1", "PostLoad/1"}));
    ASSERT_EQ(m_W.m_Loading.m_ui32NbGameObjects, 8u);
    IKSerializable** ppObjects = m_W.m_Loading.m_ppGameObjects;
    // Index 4 is the second hook: the hooks' run starts at 3, and hooks[1] was written with word
    // 21.
    EXPECT_EQ(Core().GetGuidObject(Guid(21)), ppObjects[4]);
    EXPECT_EQ(Core().m_u32EntryCount, 4u);
    EXPECT_EQ(Core().GetGroupRoot(), ppObjects[0]);
    EXPECT_EQ(Core().GetServiceLife(), pLife);
    auto* pBundle = dynamic_cast<CKBundle*>(ppObjects[2]);
    ASSERT_NE(pBundle, nullptr);
    EXPECT_EQ(pBundle->m_pGroup, ppObjects[1]);
    EXPECT_EQ(pBundle->m_pFirstAwake, ppObjects[3]);
    EXPECT_EQ(dynamic_cast<CKServiceLife*>(pLife)->m_pFirstBundle, pBundle);
    EXPECT_NE(m_W.m_World.m_pPages->GetKGameManager(), nullptr);

    // Unloading gives back exactly what the file created.
    EXPECT_EQ(m_W.m_Loading.UnloadKGame(), 1);
    EXPECT_EQ(Core().m_u32EntryCount, 0u);
    EXPECT_EQ(Core().GetGroupRoot(), nullptr);
    // The life service was not created by the file and survives the unload, so its pointer to the
    // destroyed bundle must have been cleared.
    EXPECT_EQ(dynamic_cast<CKServiceLife*>(pLife)->m_pFirstBundle, nullptr);
    EXPECT_EQ(m_W.m_Loading.m_ppGameObjects, nullptr);
}

TEST_F(CLoadingTest, GameRunsOfExistingObjectsAndTheirHandles)
{
    TItem<12, 901> existing[3];
    // Makes the three objects findable as the existing instances of (12, 901), in this order; the
    // file's run of that class creates none and refers to them by position.
    CGameManager::s_Existing = {&existing[0], &existing[1], &existing[2]};
    CItem created[2];
    created[0].m_u32Value = 7;
    created[1].m_u32Value = 8;
    created[1].m_pRef = &existing[2];  // by its place in its run
    // A forward reference: the run of existing objects comes before the run that holds its target.
    // The same object is source and destination, so the pointer starts at the local created[1] and
    // must end at the object the import made.
    existing[0].m_pRef = &created[1];
    m_W.m_World.Register<TItem<12, 901>>();
    m_W.Put("GAME.KWN", GameFile(49, {{12, 901, false, {{&existing[0]}, {&existing[1]}, {&existing[2]}}},
                                      {12, 900, true, {{&created[0]}, {&created[1]}}},
                                      {12, 9, false, {{&Core(), [](IKFile* f) {
                                           // Two null references are valid content for the core
                                           // manager's block; the import succeeds and the group
                                           // root stays null.
                                           IKSerializable* apNone[2] = {nullptr, nullptr};
                                           return KWriteReferences(f, apNone, 2);
                                       }}}}}));
    ASSERT_EQ(m_W.m_Loading.ImportKGame(), 1);
    IKSerializable** ppObjects = m_W.m_Loading.m_ppGameObjects;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(ppObjects[i], &existing[i]);
    }
    // Three existing objects take places 0 to 2, so the second created item is at 3 + 1 = 4.
    auto* pSecond = dynamic_cast<CItem*>(ppObjects[4]);
    ASSERT_NE(pSecond, nullptr);
    EXPECT_EQ(pSecond->m_u32Value, 8u);
    EXPECT_EQ(pSecond->m_pRef, &existing[2]);
    EXPECT_EQ(existing[0].m_pRef, pSecond);
    EXPECT_EQ(Core().GetGroupRoot(), nullptr);

    // Without a level, a level-side handle still finds the game's runs.
    m_W.m_Loading.m_eCurrentSerialization = eSerializationLevel;
    // The pointer variable holds the handle's number until HandleToPointer replaces it. Position 1
    // in the run of (12, 900) is list index 4.
    IKSerializable* pRef = reinterpret_cast<IKSerializable*>(uintptr_t(Handle(12, 900, 1)));
    m_W.m_Loading.HandleToPointer(pRef);
    EXPECT_EQ(pRef, pSecond);
    EXPECT_EQ(m_W.m_Loading.FindCorrespondingHandle(pSecond), 0xFFFFFFFFu) << "no level, no class entry";
    EXPECT_EQ(m_W.m_Loading.GetInstance(12, 900, 0), nullptr);
    m_W.m_Loading.UnloadKGame();  // before the existing objects go
}

// A level: items of (12, 900), A = 10, B = 4, by GUID, mode 1, with stream 0
// holding 3; the life service as a mode-0 class; items refer to each other
// by index and by GUID.
class CLevelTest : public CLoadingTest
{
protected:
    // Runs the base set-up first, since the classes must be registered before a level that creates
    // them is imported.
    void SetUp() override
    {
        CLoadingTest::SetUp();
        m_Guided.m_Guid = Guid(99);
        m_Guided.m_u32Value = 99;
        Core().RegisterGuidObject(&m_Guided);  // an object of the game, found by GUID
        for (int i = 0; i < 7; ++i)
        {
            // Value 100 + i and GUID word 200 + i tie each source item to its index in the level's
            // array: 0 to 3 come from the level file, 4 to 6 from stream 0.
            m_Source[i].m_u32Value = 100 + i;
            m_Source[i].m_Guid = Guid(200 + i);
        }
        // Three kinds of reference: between two items of the level, from a level item to an object
        // outside the class table, and from a stream item back to a level item.
        m_Source[1].m_pRef = &m_Source[2];
        m_Source[2].m_pRef = &m_Guided;
        m_Source[5].m_pRef = &m_Source[0];
        // The arguments are type, id, mode, the by-GUID flag and the array size A. With A = 10,
        // four level items and three stream items leave slots 7 to 9 unused.
        SLevelClass items{12, 900, 1, 1, 10};
        items.m_GuidObjects = {{&m_Guided}};
        for (int i = 0; i < 4; ++i)
        {
            items.m_Level.push_back({&m_Source[i]});
        }
        items.m_Streams[0] = {{&m_Source[4]}, {&m_Source[5]}, {&m_Source[6]}};
        SLevelClass life{1, 1, 0};
        // Mode 0 names an existing object: the block is read into the life service of the world
        // and holds just a null first bundle.
        life.m_Level = {{m_W.m_Services.FindService(1), [](IKFile* a_pFile) { return KWriteReference(a_pFile, nullptr); }}};
        // One writer makes both files, so the stream's data fits the class table of the level
        // file. It is kept because the bad-data test starts from the same bytes.
        m_pWriter = std::make_unique<CLevelWriter>(std::vector<SLevelClass>{items, life});
        m_W.Put("LVL003\\LVL03.KWN", m_pWriter->Level());
        // The name follows the pattern the stream load builds: level 3 and stream 0 give
        // "LVL003\STR03_00.KWN".
        m_W.Put("LVL003\\STR03_00.KWN", m_pWriter->Stream(0));
    }
    // m_Guided is destroyed before the base fixture's world, so its registration must end here or
    // the core manager would keep a pointer to a dead object.
    void TearDown() override { Core().UnregisterGuidObject(&m_Guided); }
    CItem* Instance(unsigned a_uIndex) { return dynamic_cast<CItem*>(m_W.m_Loading.GetInstance(12, 900, a_uIndex)); }
    // Reads the stream directly on the calling thread, without the manager's own LoadStream: no
    // stream state is set to loading and no end step runs. The file is that of stream 0 whatever
    // the argument says.
    bool LoadStream(char a_cStream)
    {
        IKFile* pFile = m_W.m_World.m_Files.OpenFile("LVL003\\STR03_00.KWN", IKFile::eOpenRead, CFileIOManager::eFileDisk,
                                                     CFileIOManager::ePathData, true, -1, nullptr);
        bool bLoaded = pFile && m_W.m_Loading.LoadAllRegisteredClassForStream(pFile, a_cStream);
        m_W.m_World.m_Files.CloseFile(pFile);
        return bLoaded;
    }

    CItem m_Guided;
    CItem m_Source[7];
    std::unique_ptr<CLevelWriter> m_pWriter;
};

TEST_F(CLevelTest, ClassTableStreamAndHandlesResolve)
{
    ASSERT_EQ(m_W.m_Loading.ImportKLevel(3), 1);
    EXPECT_EQ(m_W.m_Host.m_Events, std::vector<std::string>{"loaded 3"});
    CKIDBundleLoad* pEntry = m_W.m_Loading.FindEntry(12, 900);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->m_ui16CreateCount, 10);
    // The entry's handle carries index 4, the number of items the level file itself holds.
    EXPECT_EQ(pEntry->m_ui32Handle, Handle(12, 900, 4));
    for (unsigned i = 0; i < 4; ++i)
    {
        ASSERT_NE(Instance(i), nullptr);
        EXPECT_EQ(Instance(i)->m_u32Value, 100 + i);
        EXPECT_EQ(Core().GetGuidObject(Guid(200 + i)), Instance(i));
    }
    EXPECT_EQ(Instance(1)->m_pRef, Instance(2));
    EXPECT_EQ(Instance(2)->m_pRef, &m_Guided) << "0xFFFFFFFD and its GUID";
    EXPECT_EQ(m_Guided.m_u32Value, 99u) << "the GUID object's block was read into it";
    EXPECT_EQ(Core().GetUniqueInstance(KMakeIdent(12, 900)), Instance(0));
    EXPECT_EQ(Core().GetUniqueInstance(KMakeIdent(1, 1)), m_W.m_Services.FindService(1));

    Log().clear();
    // The helper goes past the manager's LoadStream, which would have set the current stream, so
    // the test sets it.
    m_W.m_Loading.m_i8CurrentStream = 0;
    ASSERT_TRUE(LoadStream(0));
    // The stream's items follow the four of the level: first index 4, then 5 and 6.
    EXPECT_EQ(pEntry->m_ui16FirstIndex, 4);
    for (unsigned i = 4; i < 7; ++i)
    {
        EXPECT_EQ(Instance(i)->m_u32Value, 100 + i);
    }
    // Slot 7 exists because the whole array of 10 is created with the level, but no data was read
    // into it.
    EXPECT_EQ(Instance(7)->m_u32Value, 0u);
    EXPECT_EQ(Instance(5)->m_pRef, Instance(0));
    IKSerializable* pRef = reinterpret_cast<IKSerializable*>(uintptr_t(Handle(12, 900, 5)));
    m_W.m_Loading.HandleToPointer(pRef);
    EXPECT_EQ(pRef, Instance(5));
    // Index 10 is the first past the array, (12, 902) and (14, 900) are not in the level's table,
    // and 0xFFFFFFFF is the null handle. Each must give null and not keep the number as a pointer.
    for (uint32_t u32Bad : {Handle(12, 900, 10), Handle(12, 902, 0), Handle(14, 900, 0), 0xFFFFFFFFu})
    {
        pRef = reinterpret_cast<IKSerializable*>(uintptr_t(u32Bad));
        m_W.m_Loading.HandleToPointer(pRef);
        EXPECT_EQ(pRef, nullptr) << std::hex << u32Bad;
    }
    // An item of a by-GUID class answers with the marker that announces a GUID, not with its
    // index; the life service's class has no such flag and gets an ordinary handle.
    EXPECT_EQ(m_W.m_Loading.FindCorrespondingHandle(Instance(2)), 0xFFFFFFFDu);
    EXPECT_EQ(m_W.m_Loading.FindCorrespondingHandle(m_W.m_Services.FindService(1)), Handle(1, 1, 0));

    // The stream goes, then the level: every instance destroyed, every GUID unregistered.
    Log().clear();
    EXPECT_TRUE(m_W.m_Loading.UnloadStream(0));
    // Only the three items the stream loaded are destroyed, in index order; the level's items 100
    // to 103 remain until the level goes.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Destroy 104", "Destroy 105", "Destroy 106"}));
    EXPECT_EQ(m_W.m_Loading.UnloadKLevel(), 1);
    EXPECT_EQ(m_W.m_Host.m_Events, (std::vector<std::string>{"loaded 3", "unloaded"}));
    EXPECT_FALSE(m_W.m_Loading.IsLevelLoaded());
    EXPECT_EQ(Core().m_u32EntryCount, 1u) << "only the game's object stays registered";
    EXPECT_EQ(Core().GetUniqueInstance(KMakeIdent(12, 900)), nullptr);
}

// References of a kind read through the loader answer what the objects
// themselves answer, though the kind of an array's objects is checked on the
// array's first one: every form of handle, of the kind and of another.
TEST_F(CLevelTest, ReferencesOfAKindAnswerAsTheObjectsDo)
{
    ASSERT_EQ(m_W.m_Loading.ImportKLevel(3), 1);
    unsigned const uItem = KMakeIdent(12, 900), uOther = KMakeIdent(12, 901);
    auto Bytes4 = [](uint32_t a_u32) {
        std::vector<unsigned char> bytes(4);
        std::memcpy(bytes.data(), &a_u32, 4);
        return bytes;
    };
    // A reference by GUID takes 20 bytes: the 4-byte marker 0xFFFFFFFD and then the 16 bytes of
    // the GUID.
    auto ByGuid = [&Bytes4](uint32_t a_u32Word) {
        std::vector<unsigned char> bytes = Bytes4(0xFFFFFFFDu);
        CGuid const guid = Guid(a_u32Word);
        bytes.insert(bytes.end(), reinterpret_cast<unsigned char const*>(guid.m_aui32Data),
                     reinterpret_cast<unsigned char const*>(guid.m_aui32Data) + 16);
        return bytes;
    };
    IKSerializable* const pLife = m_W.m_Services.FindService(1);
    struct Case
    {
        char const* m_szWhat;
        std::vector<unsigned char> m_Bytes;
        unsigned m_uIdent;
        bool m_bRead;               // the file held the whole reference
        IKSerializable* m_pObject;  // what the handle names
        bool m_bOfKind;
    };
    // The table is built after the import because Instance(i) needs the loaded level. A handle
    // that names nothing still counts as read; only the two-byte case ends too early.
    for (Case const& c :
         {Case{"the array's first", Bytes4(Handle(12, 900, 0)), uItem, true, Instance(0), true},
          Case{"a later one", Bytes4(Handle(12, 900, 3)), uItem, true, Instance(3), true},
          Case{"a later one as a base", Bytes4(Handle(12, 900, 3)), eIdentIKSerializable, true, Instance(3), true},
          Case{"a later one of another kind", Bytes4(Handle(12, 900, 3)), uOther, true, Instance(3), false},
          Case{"null", Bytes4(0xFFFFFFFFu), uItem, true, nullptr, false},
          Case{"past the array", Bytes4(Handle(12, 900, 10)), uItem, true, nullptr, false},
          Case{"no such class", Bytes4(Handle(12, 902, 0)), uItem, true, nullptr, false},
          Case{"a single object of another kind", Bytes4(Handle(1, 1, 0)), uItem, true, pLife, false},
          Case{"a game object by GUID", ByGuid(99), uItem, true, &m_Guided, true},
          Case{"a game object by GUID of another kind", ByGuid(99), uOther, true, &m_Guided, false},
          Case{"a level item by GUID", ByGuid(201), uItem, true, Instance(1), true},
          Case{"cut short", {0x0C, 0x39}, uItem, false, nullptr, false}})
    {
        SCOPED_TRACE(c.m_szWhat);
        // The answers of the object itself.
        CKTestMemFile plainFile(c.m_Bytes, &m_W.m_Loading);
        IKSerializable* pPlain = nullptr;
        // The result tells whether the bytes were there, not whether an object was found: "past
        // the array" gives true and a null pointer.
        EXPECT_EQ(KReadReference(&plainFile, pPlain), c.m_bRead);
        EXPECT_EQ(pPlain, c.m_pObject);
        CItem* const pExpected = c.m_bOfKind ? dynamic_cast<CItem*>(c.m_pObject) : nullptr;
        EXPECT_EQ(KReferenceOfKind<CItem>(pPlain, c.m_uIdent), pExpected);
        // Checks the table itself: a row marked as of the kind must name an object that really
        // casts to CItem.
        EXPECT_EQ(pExpected != nullptr, c.m_bOfKind);

        // Each reader gets a file of its own, since reading moves the position.
        CKTestMemFile typedFile(c.m_Bytes, &m_W.m_Loading);
        // Starts from a non-null dummy, so a reader that leaves the pointer untouched on failure
        // is noticed.
        CItem* pTyped = reinterpret_cast<CItem*>(uintptr_t(0x10));
        // A null reference is accepted and an object of another kind is refused: "past the array"
        // gives true, "a later one of another kind" gives false, and both leave null.
        EXPECT_EQ(KReadTypedReference(&typedFile, pTyped, c.m_uIdent), c.m_bRead && (c.m_bOfKind || !c.m_pObject));
        EXPECT_EQ(pTyped, pExpected);
        for (bool bRequired : {false, true})
        {
            CKTestMemFile file(c.m_Bytes, &m_W.m_Loading);
            CItem* pOfKind = reinterpret_cast<CItem*>(uintptr_t(0x10));
            // When the object is not required, another kind is read as null and still succeeds;
            // when it is required, null and another kind both fail.
            EXPECT_EQ(KReadReferenceOfKind(&file, pOfKind, c.m_uIdent, bRequired),
                      c.m_bRead && (c.m_bOfKind || !bRequired))
                << bRequired;
            EXPECT_EQ(pOfKind, pExpected) << bRequired;
        }
    }
    EXPECT_EQ(m_W.m_Loading.UnloadKLevel(), 1);
}

TEST_F(CLevelTest, BadDataFailsTheImportAndLeavesNothing)
{
    Bytes const good = m_pWriter->Level();
    auto Level = [](std::vector<SLevelClass> const& a_Classes) { return CLevelWriter(a_Classes).Level(); };
    // Overwrites bytes in a copy of the good file without changing its length, so that just the
    // patched field is wrong.
    auto Patched = [&good](size_t a_uAt, std::vector<uint8_t> const& a_Bytes) {
        Bytes bad = good;
        std::copy(a_Bytes.begin(), a_Bytes.end(), bad.begin() + long(a_uAt));
        return bad;
    };
    SLevelClass items(12, 900, 1, 1, 2);  // A = 2 cannot hold 4 level instances
    items.m_Level = {{&m_Source[0]}, {&m_Source[1]}, {&m_Source[2]}, {&m_Source[3]}};
    SLevelClass unguided(12, 900, 1, 0);  // GUID objects without the by-GUID flag
    unguided.m_GuidObjects = {{&m_Guided}};
    // Nothing registers (12, 950), so the factory has no class to create it from.
    SLevelClass unregistered(12, 950);
    unregistered.m_Level = {{&m_Source[0]}};
    SLevelClass missing(12, 901, 0);  // two existing objects, one there
    TItem<12, 901> existing;
    CGameManager::s_Existing = {&existing};
    missing.m_Level = {{&existing}, {&m_Source[1]}};
    // The first block holds 2 bytes and another block follows. The read past its end therefore
    // still finds data in the file, and it is the block's length that has to catch it.
    SLevelClass overread(12, 900);  // a block shorter than its object reads
    overread.m_Level = {{&m_Source[0], [](IKFile* a_pFile) { return a_pFile->Write("ab", 2) == 2; }}, {&m_Source[1]}};
    SLevelClass looping(0, 1, 0);  // a service listed twice
    IKService* pLife = m_W.m_Services.FindService(1);
    looping.m_Level = {{&m_W.m_Services, [pLife](IKFile* a_pFile) {
                            IKSerializable* apList[2] = {pLife, pLife};
                            uint32_t u32Count = 2;
                            return a_pFile->Write(&u32Count, 4) == 4 && KWriteReferences(a_pFile, apList, 2);
                        }}};
    // Gives the service an entry in the class table, so that both references in the list resolve
    // and the repetition is what is wrong.
    SLevelClass life(1, 1, 0);
    life.m_Level = {{pLife}};
    // 4 + 1 + 16 + 4 = 25 bytes, after which the class table starts. The entry count E lies at 4 +
    // 1 + 16 = 21, where the first two cases patch it to 65535 and to 9; the third sets the first
    // type's entry count to 64.
    size_t const uTable = 25;  // header: u32, u8, GUID, u32 E
    struct Case
    {
        char const* m_szWhat;
        Bytes m_Bytes;
    };
    std::vector<Case> const cases = {
        {"more entries than the file can hold", Patched(21, {0xFF, 0xFF, 0, 0})},
        {"the types' entries do not add up", Patched(21, {9, 0, 0, 0})},
        {"more entries of a type than counted", Patched(uTable, {0x40, 0})},
        {"a level count above the array size", Level({items})},
        {"GUID objects without the by-GUID flag", Level({unguided})},
        {"a class the factory does not know", Level({unregistered})},
        {"an existing object that is not there", Level({missing})},
        {"an object that reads past its block", Level({overread})},
        {"a service listed twice", Level({looping, life})},
        {"cut short", Bytes(good.begin(), good.end() - 9)},
    };
    for (Case const& c : cases)
    {
        m_W.Put("LVL004\\LVL04.KWN", c.m_Bytes);
        // Taken before each import because the count is not zero: m_Guided is registered by the
        // set-up. A failed import must return to the same number.
        uint32_t u32Entries = Core().m_u32EntryCount;
        EXPECT_EQ(m_W.m_Loading.ImportKLevel(4), 0x20002) << c.m_szWhat;
        EXPECT_FALSE(m_W.m_Loading.IsLevelLoaded()) << c.m_szWhat;
        EXPECT_EQ(Core().m_u32EntryCount, u32Entries) << c.m_szWhat;
        // The service manager existed before the import, so its list has to be emptied again by
        // the failure and not just the created objects deleted.
        EXPECT_EQ(m_W.m_Services.m_pFirstService, nullptr) << c.m_szWhat;
    }
    EXPECT_TRUE(m_W.m_Host.m_Events.empty()) << "a failed level is not announced";
    // Level 5 has no file, which gives the code for a file that cannot be opened and not the one
    // for bad data.
    EXPECT_EQ(m_W.m_Loading.ImportKLevel(5), 0x20000);

    // A stream whose first index leaves no room in the array fails, and
    // leaves none of its instances loaded.
    SLevelClass tight(12, 900, 2, 0, 6);  // mode 2 puts the stream at 4: 4 + 3 > 6
    tight.m_Level = {{&m_Source[0]}, {&m_Source[1]}, {&m_Source[2]}, {&m_Source[3]}};
    tight.m_Streams[0] = {{&m_Source[4]}, {&m_Source[5]}, {&m_Source[6]}};
    CLevelWriter writer({tight});
    m_W.Put("LVL003\\LVL03.KWN", writer.Level());
    m_W.Put("LVL003\\STR03_00.KWN", writer.Stream(0));
    // The level file alone is good, as its four items fit into six slots; the conflict appears
    // when the stream is added.
    ASSERT_EQ(m_W.m_Loading.ImportKLevel(3), 1);
    EXPECT_FALSE(LoadStream(0));
    // Slot 4 was created with the array and still exists, but holds nothing of the failed stream.
    EXPECT_EQ(Instance(4)->m_u32Value, 0u);
    EXPECT_EQ(m_W.m_Loading.UnloadKLevel(), 1);
}
}  // namespace

namespace
{
using namespace kwn;

// Dictionaries (type 9) are read first in a stream but come last in the
// unload's numeric walk; the last one read asks for the break, so the
// components' block (type 6) is never reached.
class CBreakingDictionary : public TItem<9, 900>
{
public:
    // Loads first and tests after, because m_u32Value has its value from the file only then. The
    // second dictionary carries 91; the "or" keeps a break that was asked before.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override
    {
        int iLoaded = TItem::Load(a_pFile, a_eType);
        g_bBreakAsked = g_bBreakAsked || m_u32Value == 91;
        return iLoaded;
    }
};
using CComponentItem = TItem<6, 900>;

TEST_F(CLoadingTest, AStreamBrokenOffDestroysWhatItReadWhateverTheTypeOrder)
{
    m_W.m_World.Register<CBreakingDictionary>();
    m_W.m_World.Register<CComponentItem>();
    CBreakingDictionary dictionaries[2];
    CComponentItem components[2];
    SLevelClass dictionaryClass(9, 900);
    SLevelClass componentClass(6, 900);
    // The values tell the classes apart in the log: 90 and 91 for dictionaries, 60 and 61 for
    // components.
    for (uint32_t i = 0; i < 2; ++i)
    {
        dictionaries[i].m_u32Value = 90 + i;
        components[i].m_u32Value = 60 + i;
        dictionaryClass.m_Streams[0].push_back({&dictionaries[i]});
        componentClass.m_Streams[0].push_back({&components[i]});
    }
    CLevelWriter writer({dictionaryClass, componentClass});
    m_W.Put("LVL003\\LVL03.KWN", writer.Level());
    m_W.Put("LVL003\\STR03_00.KWN", writer.Stream(0));
    ASSERT_EQ(m_W.m_Loading.ImportKLevel(3), 1);
    Log().clear();
    // Answers true because the load was started, although it was broken off. With a_bNow both the
    // reading and the end step have run on this thread by the time it returns, so the results can
    // be checked at once.
    ASSERT_TRUE(m_W.m_Loading.LoadStream(0, true, nullptr, nullptr));
    // Neither 60 nor 61 appears, in loads or in destructions: the undo is limited to what was
    // read, even though type 6 comes before type 9 in numeric order.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Load 90/0", "Load 91/0", "Destroy 90", "Destroy 91"}));
    // Unloaded state, no current stream and a cleared break flag are what the next stream load
    // needs; a flag left set would stop it before it opens its file.
    EXPECT_EQ(m_W.m_Loading.m_aui32StreamState[0], uint32_t(CKLoadingManager::eStreamUnloaded));
    EXPECT_EQ(m_W.m_Loading.m_i8CurrentStream, -1);
    EXPECT_FALSE(g_bBreakAsked);
}

TEST_F(CLoadingTest, TextsLoadIntoTheExistingObjects)
{
    TItem<12, 59> loc;
    // Text files are read into existing objects, so the target must be known to the yellow pages
    // before the import.
    m_W.m_World.m_pPages->SetLocManager(&loc);
    TItem<12, 59> source;
    source.m_u32Value = 42;
    m_W.Put("02GLOC.KWN", TextFile({{&source}}, eSerializationGlobalTexts));
    // A new value shows that the second import really read the level's file. The names carry the
    // language first, 02 and 01, and the level file's name the level, 07.
    source.m_u32Value = 43;
    m_W.Put("LVL007\\01LLOC07.KWN", TextFile({{&source}}, eSerializationLevelTexts));
    ASSERT_EQ(m_W.m_Loading.ImportKLocalizedDatas(2, eSerializationGlobalTexts, 0), 1);
    EXPECT_EQ(loc.m_u32Value, 42u);
    ASSERT_EQ(m_W.m_Loading.ImportKLocalizedDatas(1, eSerializationLevelTexts, 7), 1);
    EXPECT_EQ(loc.m_u32Value, 43u);
    // The suffix is the serialization type, 3 for global texts and 2 for level texts; each import
    // post-loads before it returns.
    EXPECT_EQ(Log(), (std::vector<std::string>{"Load 42/3", "PostLoad 42/3", "Load 43/2", "PostLoad 43/2"}));
    EXPECT_EQ(m_W.m_Loading.ImportKLocalizedDatas(3, eSerializationGlobalTexts, 0), 0x20000);

    CItem stranger;  // no such existing object
    m_W.Put("02GLOC.KWN", TextFile({{&stranger}}, eSerializationGlobalTexts));
    EXPECT_EQ(m_W.m_Loading.ImportKLocalizedDatas(2, eSerializationGlobalTexts, 0), 0x20002);
    // Clears the yellow pages' pointer before the local object it names goes out of scope.
    m_W.m_World.m_pPages->SetLocManager(nullptr);
}

TEST_F(CLoadingTest, TextureNamesAreLookedUpUpTo31Characters)
{
    LwTexDictionary* pDictionary = LwTexDictionaryCreate();
    // The look-up by name goes to the current dictionary, so it must be set before the first read.
    LwTexDictionarySetCurrent(pDictionary);
    std::string const s31(31, 't');
    LwTexture* pTexture = LwTextureCreate(nullptr);
    LwTextureSetName(pTexture, s31.c_str());
    LwTexDictionaryAddTexture(pDictionary, pTexture);
    struct Case
    {
        std::string m_sName;
        bool m_bFound;
        unsigned m_uRead;
    };
    // Bytes read are two plus the length of the name: 31 characters give 33. A name that is too
    // long is still consumed whole, so the next read starts in the right place. "d\" with 31
    // characters makes 33 and is refused, since the path counts here.
    const Case cases[] = {{"", false, 2}, {s31, true, 33}, {s31 + "t", false, 34}, {"d\\" + s31, false, 35}};
    for (Case const& c : cases)
    {
        CHandleWriter handles;
        COut out(&handles);
        CHandleWriter::WriteName(out.File(), c.m_sName);
        Bytes bytes = out.Take();
        CKTestMemFile file(bytes, &m_W.m_Loading);
        CTexture* pRead = nullptr;
        EXPECT_EQ(m_W.m_Loading.ReadTexture(&file, pRead), c.m_uRead) << c.m_sName;
        EXPECT_EQ(pRead, c.m_bFound ? pTexture : nullptr) << c.m_sName;
        EXPECT_EQ(pTexture->referenceCount, 1) << "borrowed from the dictionary";
        // A second file over the same bytes, as the first has been read to its end. Here the read
        // goes through the file's own ReadTexture.
        CKTestMemFile again(bytes, &m_W.m_Loading);
        EXPECT_EQ(again.ReadTexture(pRead, true), c.m_uRead);
        EXPECT_EQ(pTexture->referenceCount, c.m_bFound ? 2 : 1) << "a reference of the caller's own";
        if (pRead)
        {
            // Gives back the reference that the file's read added, so that the next case starts
            // from a count of 1 again.
            LwTextureDestroy(pRead);
        }
    }
    // The look-up itself measures only the file-name part.
    CTexture* pFound = CTexture::ReadTexture(s31.c_str());
    EXPECT_EQ(pFound, pTexture);
    LwTextureDestroy(pFound);
    // Without the directory the name still has 32 characters, one too many.
    EXPECT_EQ(CTexture::ReadTexture(("dir\\" + s31 + "t").c_str()), nullptr);
    // The dictionary stops being the current one before it is destroyed, so no later look-up can
    // reach it.
    LwTexDictionarySetCurrent(nullptr);
    LwTexDictionaryDestroy(pDictionary);
}
}  // namespace

namespace
{
TEST_F(CLoadingTest, AGameManagerOfAnotherClassFailsAndTakesNothingAway)
{
    // The loading manager's own class as the game manager: made, refused, deleted.
    m_W.Put("GAME.KWN", kwn::GameFile(CKLoadingManager::c_uClassID, {}));
    EXPECT_EQ(m_W.m_Loading.ImportKGame(), 0x20002);
    // Constructing a loading manager makes it the yellow pages' loading interface, so the refused
    // object took that place for a moment. After its deletion the interface must be the test's
    // manager again.
    EXPECT_EQ(m_W.m_World.m_pPages->GetLoadingInterface(), &m_W.m_Loading);
    EXPECT_EQ(m_W.m_World.m_pPages->GetKGameManager(), nullptr);
}
}  // namespace

namespace
{
// An object with two object bases: a pointer to either one is cast alike.
struct CTwoBases : kwn::TItem<12, 903>, kwn::CItem
{
};
// Adds nothing to CItem but has its own dynamic type, so the cast must succeed for a class other
// than CItem itself.
struct CDerivedItem : kwn::CItem
{
};

// The remembered cast answers as dynamic_cast does, for more classes than it
// remembers, in turn and again, whichever base of an object it is given.
TEST(KCastOfClass, AnswersAsTheCastForEveryClassAndPlaceInTurn)
{
    kwn::CItem item;
    CDerivedItem derived;
    kwn::TItem<12, 902> other;
    kwn::TItem<12, 904> another;
    kwn::TItem<12, 905> third;
    CTwoBases two;
    IKSerializable* const apObjects[] = {&item,
                                         &derived,
                                         &other,
                                         &another,
                                         &third,
                                         static_cast<kwn::TItem<12, 903>*>(&two),
                                         static_cast<kwn::CItem*>(&two),
                                         nullptr};
    // Later rounds ask again for classes whose remembered answer may have been replaced meanwhile,
    // and for failed casts as well as successful ones.
    for (int iRound = 0; iRound < 3; ++iRound)
    {
        for (IKSerializable* p : apObjects)
        {
            EXPECT_EQ(KCastOfClass<kwn::CItem>(p), p ? dynamic_cast<kwn::CItem*>(p) : nullptr) << iRound;
        }
    }
    // A cast across the object: the two bases lie at different places, so returning the given
    // address unchanged would be wrong.
    EXPECT_EQ(KCastOfClass<kwn::CItem>(static_cast<kwn::TItem<12, 903>*>(&two)), static_cast<kwn::CItem*>(&two));
    // A failed cast must still answer null after successful ones for other classes.
    EXPECT_EQ(KCastOfClass<kwn::CItem>(&other), nullptr);
}
}  // namespace
