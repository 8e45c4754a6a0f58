// The object model: type tests, the group rules and tree, names, the base
// loads of lives, hooks and groups, and the hook's mirror entity.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKCoreManager.h"
#include "K/KCore/IKBaseGroup.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/KTestFile.h"

namespace
{
// Checks the object model with small stub classes that supply a class type and id, and where
// needed a group id or group type, so that the rules under test are those of the real bases. The
// plain tests build hooks, groups and lives on the stack and link them by hand or through the
// group's methods. The load tests share a fixture that writes a record from a table of objects,
// with or without the saving interface, and reads it back into a fresh object. Others cut records
// short, follow one hook through sector loads, or install a recording host.
template <unsigned TType, unsigned TId, class TBase>
class TTestClass : public TBase
{
public:
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(TType, TId) || TBase::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return TType; }
    unsigned GetClassID() const override { return TId; }
};

// The counter shows how often SectorNowValid arrived, so a test can tell one call from none or
// two. The settings pointer starts as null, the state in which Start does not ask the host for a
// mirror entity.
class CTestHookObjectModel : public TTestClass<2, 114, IKHook>
{
public:
    void SectorNowValid() override { ++m_iValid; }
    SKMirrorEntitySettings const* GetMirrorEntitySettings() const override { return m_pSettings; }
    int m_iValid = 0;
    SKMirrorEntitySettings const* m_pSettings = nullptr;
};
class CTestOtherHook : public TTestClass<2, 80, IKHook>
{
public:
    static constexpr unsigned c_uKindIdent = KMakeIdent(2, 80);
};
// TGroupType decides how far the rule walks go. With 1, as in CRootGroup, a walk coming from a
// group below stops before this group; with the default 0 it passes through. T is the kind of hook
// the group accepts.
template <class T, unsigned TId = 1, int TGroupType = 0>
class TTestGroup : public TTestClass<4, TId, IKGroup<T>>
{
public:
    int GetParentClassID() const override { return -1; }
    int GetGroupType() const override { return TGroupType; }
};
using CTestGroup = TTestGroup<IKHook>;
using COtherGroup = TTestGroup<CTestOtherHook, 2>;
using CRootGroup = TTestGroup<CTestOtherHook, 3, 1>;
class CTestBundle : public TTestClass<12, 901, IKSerializable>
{
};
class CTestLife : public TTestClass<12, 902, IKLife>
{
};
// Counts the registrations that reach it.
class CCountingLeaf : public TTestClass<11, 5, IKSerializable>
{
public:
    int RecursiveRegistration(ESerializationType) override { return ++m_iCount; }
    int m_iCount = 0;
};
// The argument is the class id of the group this life belongs to, which the life rules compare
// with the groups they meet. As a parameter it lets one test try a match, a match higher up and a
// miss.
template <int TBaseGroupID>
class TTestHookLife : public TTestClass<12, 903, IKHookLife>
{
public:
    int GetBaseGroupID() const override { return TBaseGroupID; }
};
template <int TBaseGroupID>
class TTestGroupLife : public TTestClass<12, 904, IKGroupLife>
{
public:
    int GetBaseGroupID() const override { return TBaseGroupID; }
};

}  // namespace

// Registered like every class, before main; nothing names it.
K_REGISTER_CLASS(CTestHookObjectModel, 2, 114, 1);

namespace
{
TEST(IKObjectModel, TypeTests)
{
    CTestHookObjectModel hook;
    CTestGroup group;
    CKCoreManager manager;
    struct Case
    {
        char const* m_szName;
        IKBaseClass const* m_pObject;
        std::vector<unsigned> m_Yes, m_No;
    };
    // An identifier holds the type in its low six bits and the id above them: 2 | 114 << 6 is 2 +
    // 7296 = 7298, the hook's own. The same type with id 115 has to fail, which catches a test
    // that compares the type alone. Likewise 68 is 4 + 1 * 64, the test group's own identifier,
    // which the hook must refuse.
    const Case cases[] = {
        {"hook", &hook, {2, 766, 1022, 12, 2 | 114 << 6}, {4, 68, 382, 1, 13954, 2 | 115 << 6}},
        {"group", &group, {4, 68, 382, 766, 1022, 12}, {2, 588, 830}},
        {"core manager", &manager, {12, 588}, {1022, 766, 76}},
    };
    for (Case const& c : cases)
    {
        for (unsigned uIdent : c.m_Yes)
        {
            EXPECT_TRUE(c.m_pObject->IsKindOfClass(uIdent)) << c.m_szName << " " << uIdent;
        }
        for (unsigned uIdent : c.m_No)
        {
            EXPECT_FALSE(c.m_pObject->IsKindOfClass(uIdent)) << c.m_szName << " " << uIdent;
        }
    }
    EXPECT_EQ(manager.GetSerializationFlags(), 0u);
    EXPECT_FALSE(hook.IsHero());
    EXPECT_EQ(hook.m_i32Priority, INT32_MAX);
    // 13954 is 218 * 64 + 2, so it splits into type 2 and id 218.
    EXPECT_EQ(KIdentType(13954), 2u);
    EXPECT_EQ(KIdentId(13954), 218u);
}

TEST(IKObjectModel, NamesComeFromTheDebugRecordElseTheFactory)
{
    SDbgObjectInfo info = {};  // outlives the hook, which lets go of it when deleted
    CTestHookObjectModel hook;
    // No debug record is attached yet, so the name is made from the class type and id. Once
    // m_pDbgInfo points at the filled record, the same call answers the record's name instead.
    EXPECT_STREQ(hook.GetName(), "Type '2', Id '114'");
    EXPECT_STREQ(KGetNameOrClassName(&hook), "Type '2', Id '114'");
    std::strcpy(info.m_szName, "Crate of the mill");
    hook.m_pDbgInfo = &info;
    EXPECT_STREQ(hook.GetName(), "Crate of the mill");
    // CTestBundle overrides neither GUID method, so these are the answers of the base: 0 for
    // setting one, and null when a fresh object is asked.
    EXPECT_EQ(CTestBundle().SetGuid(CGuid()), 0);
    EXPECT_EQ(CTestBundle().GetGuid(), nullptr);
}

TEST(IKObjectModel, HookRulesWalkUpToTheFirstRootTypeGroup)
{
    CTestHookObjectModel hook;
    CTestOtherHook other;
    CTestGroup anyHooks, upper;
    COtherGroup otherOnly;
    CRootGroup root;

    // Every group below the root must accept the hook's kind.
    upper.AttachChild(&anyHooks);
    root.AttachChild(&upper);
    // The root takes CTestOtherHook and would refuse this hook, yet the check passes: the walk
    // asks anyHooks, then upper, and stops before the group of type 1.
    EXPECT_TRUE(anyHooks.TestHookFundamentalRules(&hook));
    otherOnly.AttachChild(&anyHooks);  // moved below a group of other hooks
    root.AttachChild(&otherOnly);
    // Attaching a child that already has a parent must first unlink it from the old one. Otherwise
    // upper would go on listing a group whose parent is otherOnly.
    EXPECT_EQ(anyHooks.GetParent(), &otherOnly);
    EXPECT_EQ(upper.m_pFirstChild, nullptr);
    // otherOnly now stands between anyHooks and the root and refuses the hook, although anyHooks
    // by itself would take it. The second hook suits both groups and passes.
    EXPECT_FALSE(anyHooks.TestHookFundamentalRules(&hook));
    EXPECT_TRUE(anyHooks.TestHookFundamentalRules(&other));

    // A root-type group decides alone, with its own test.
    EXPECT_FALSE(root.TestHookFundamentalRules(&hook));
    EXPECT_TRUE(root.TestHookFundamentalRules(&other));
    // No parent: this group's own test.
    CTestGroup alone;
    EXPECT_TRUE(alone.TestHookFundamentalRules(&hook));
}

TEST(IKObjectModel, GroupTreeAndHookList)
{
    CTestGroup parent, child, stranger;
    parent.AttachChild(&child);
    parent.AttachChild(&stranger);
    // AttachChild puts the new child in front, so the list runs from the last attached to the
    // first: stranger, then child.
    EXPECT_EQ(parent.m_pFirstChild, &stranger);
    EXPECT_EQ(stranger.m_pNext, &child);

    CTestGroup elsewhere;
    elsewhere.m_apRefs[0] = &parent;  // claims a parent that does not list it
    // The parent reference is cleared although the child is not in the list, and the list itself
    // has to come through unchanged.
    parent.DetachChild(&elsewhere);
    EXPECT_EQ(elsewhere.GetParent(), nullptr);
    EXPECT_EQ(parent.m_pFirstChild, &stranger);
    parent.DetachChild(&stranger);
    EXPECT_EQ(parent.m_pFirstChild, &child);
    EXPECT_EQ(stranger.m_pNext, nullptr);

    CTestHookObjectModel a, b, outsider;
    parent.AddHookToList(&a);
    parent.AddHookToList(&b);
    EXPECT_TRUE(parent.IsHookInGroup(&a));
    EXPECT_FALSE(parent.IsHookInGroup(&outsider));
    // The outsider's next pointer is aimed into the list, so a removal that trusted this pointer
    // instead of searching for the hook would show up in the two checks after the call.
    outsider.m_pNext = &a;
    parent.RemoveHookFromList(&outsider);  // not listed: the list is untouched
    // Hooks go in at the front as well, so b, added last, is the first one.
    EXPECT_EQ(parent.m_pFirstHook, &b);
    EXPECT_EQ(outsider.m_pNext, &a);
    parent.RemoveHookFromList(&b);
    EXPECT_EQ(parent.m_pFirstHook, &a);
    EXPECT_EQ(b.m_pNext, nullptr);
    // Child and hook a are still linked here, so the two null checks can pass only if Destroy
    // really empties both lists.
    parent.Destroy();
    EXPECT_EQ(parent.m_pFirstHook, nullptr);
    EXPECT_EQ(parent.m_pFirstChild, nullptr);
}

TEST(IKObjectModel, RegistrationReachesLeavesChildrenAndHooks)
{
    CCountingLeaf leaf;
    CTestHookObjectModel hook;
    hook.m_apRefs[1] = &leaf;
    for (ESerializationType eType : {eSerializationLevel, eSerializationActivePlayer, eSerializationSaveSlots,
                                     eSerializationOptions, eSerializationGameObjectCommon})
    {
        // The hook answers 1 whatever its leaf returns: in the last round the leaf's own answer is
        // 2. Of the five types, the level and the common game object types reach the leaf, which
        // gives the count below.
        EXPECT_EQ(hook.RecursiveRegistration(eType), 1);
    }
    EXPECT_EQ(leaf.m_iCount, 2) << "not during the save passes 4, 5 and 6";

    CCountingLeaf leaf2, leaf3;
    CTestHookObjectModel hook2, hook3;
    hook2.m_apRefs[1] = &leaf2;
    hook3.m_apRefs[1] = &leaf3;
    CTestGroup parent, child;
    parent.AttachChild(&child);
    child.AddHookToList(&hook2);
    parent.AddHookToList(&hook3);
    // One call on the parent has to reach hook3 in its own list and hook2 through the child group.
    // The level type is used because the three save passes do not get from a hook to its leaf.
    parent.RecursiveRegistration(eSerializationLevel);
    EXPECT_EQ(leaf2.m_iCount, 1);
    EXPECT_EQ(leaf3.m_iCount, 1);
}

TEST(IKObjectModel, LifeRulesMatchTheGroupKind)
{
    CTestHookObjectModel hook;
    CTestGroup upper;                   // class id 1
    TTestGroup<IKHook, 7> lower;        // class id 7
    upper.AttachChild(&lower);
    TTestHookLife<1> forUpper;
    TTestHookLife<7> forLower;
    TTestHookLife<9> forNone;
    // The life's group id is compared with class ids from this group upwards: 7 matches lower at
    // once, 1 matches upper one step later, and 9 matches neither, so the walk ends in a refusal.
    EXPECT_TRUE(lower.TestHookLifeFundamentalRules(&hook, &forLower));
    EXPECT_TRUE(lower.TestHookLifeFundamentalRules(&hook, &forUpper)) << "found one group up";
    EXPECT_FALSE(lower.TestHookLifeFundamentalRules(&hook, &forNone)) << "runs out of parents";
    CRootGroup root;                    // group type 1: the walk may not step past it
    root.AttachChild(&upper);
    TTestHookLife<3> forRoot;
    // The root has class id 3, just what forRoot asks for, but its group type 1 ends the walk
    // before the two are compared.
    EXPECT_FALSE(lower.TestHookLifeFundamentalRules(&hook, &forRoot));

    TTestGroupLife<7> groupLife;
    TTestGroupLife<1> otherGroupLife;
    // Group lives get no walk: id 1 would match upper, the parent, and is still refused.
    EXPECT_TRUE(lower.TestGroupLifeFundamentalRules(&groupLife));
    EXPECT_FALSE(lower.TestGroupLifeFundamentalRules(&otherGroupLife));
}

// The objects a level file's handles index, and the two ways of writing them.
struct CBaseLoadTest : ::testing::Test
{
    CTestHookObjectModel m_NextHook, m_Hook;
    CTestLife m_NextLife, m_HookLife, m_GroupLife;
    CTestGroup m_Sibling, m_Parent, m_Child, m_Group;
    CTestBundle m_Bundle, m_Leaf;
    // The order here sets the handles, since an object's position is its handle: m_NextHook is 0,
    // m_NextLife 1, m_HookLife 2 and m_Hook 9. Reordering the table changes the handle list that
    // HookAndGroupFieldsLandInOrder expects.
    std::vector<IKSerializable*> m_Table = {&m_NextHook, &m_NextLife, &m_HookLife, &m_Leaf,   &m_Sibling,
                                            &m_Parent,   &m_GroupLife, &m_Bundle,  &m_Child, &m_Hook};
    SKTestGuidTable m_Guids;
    CKTestLoadingInterface m_Loading;
    CKTestSavingInterface m_Saving;

    void SetUp() override
    {
        // The leaf alone has a GUID. With the saving interface it is therefore written in the GUID
        // form rather than as handle 3, so a hook record covers both forms of reference.
        m_Guids.m_Guids[&m_Leaf] = CGuid{{1, 2, 3, 4}};
        m_Loading.m_pObjects = m_Saving.m_pObjects = &m_Table;
        m_Loading.m_pGuids = m_Saving.m_pGuids = &m_Guids;
    }
    // Writes the part that hook and group records share: 4 bytes of flags, 4 bytes of sector and
    // the reference to the next life. Whatever else a record holds comes after it.
    static void Life(CKTestMemFile& a_File, uint32_t a_u32Flags, int32_t a_i32Sector, IKSerializable* a_pNext)
    {
        a_File.Write(&a_u32Flags, 4);
        a_File.Write(&a_i32Sector, 4);
        KWriteReference(&a_File, a_pNext);
    }
    // The order has to be the one in which the hook's load reads: life, next hook, then a run of
    // two references that fill m_apRefs[0] and m_apRefs[1]. Without interfaces the references take
    // a plain form of 8 bytes.
    std::vector<unsigned char> HookRecord(bool a_bInterfaces)
    {
        CKTestMemFile file;
        file.m_pSavingInterface = a_bInterfaces ? &m_Saving : nullptr;
        Life(file, 0x41, 3, &m_NextLife);
        KWriteReference(&file, &m_NextHook);
        IKSerializable* apRun[2] = {&m_HookLife, &m_Leaf};
        KWriteReferences(&file, apRun, 2);
        return file.m_Bytes;
    }
    // The run of three fills the parent, the group life and the bundle; the first child and the
    // first hook follow as single references. Two fields swapped here would land in each other's
    // place or fail the kind check.
    std::vector<unsigned char> GroupRecord(bool a_bInterfaces)
    {
        CKTestMemFile file;
        file.m_pSavingInterface = a_bInterfaces ? &m_Saving : nullptr;
        Life(file, eGroupRefusesRemoval, 0, nullptr);
        KWriteReference(&file, &m_Sibling);
        IKSerializable* apRun[3] = {&m_Parent, &m_GroupLife, &m_Bundle};
        KWriteReferences(&file, apRun, 3);
        KWriteReference(&file, &m_Child);
        KWriteReference(&file, &m_Hook);
        return file.m_Bytes;
    }
    // The flag has to be the one the record was written with, because the forms differ: a handle
    // takes 4 bytes, a plain reference 8.
    CKTestMemFile Reader(std::vector<unsigned char> a_Bytes, bool a_bInterfaces)
    {
        return CKTestMemFile(std::move(a_Bytes), a_bInterfaces ? &m_Loading : nullptr);
    }
};

TEST_F(CBaseLoadTest, HookAndGroupFieldsLandInOrder)
{
    for (bool bInterfaces : {true, false})
    {
        m_Loading.m_Handles.clear();
        m_Loading.m_iRuns = 0;
        CKTestMemFile hookFile = Reader(HookRecord(bInterfaces), bInterfaces);
        CTestHookObjectModel hook;
        // A count other than zero is set first, so that the zero checked below must come from
        // Load.
        hook.m_i32LockCount = 5;
        ASSERT_EQ(hook.Load(&hookFile, eSerializationLevel), 1) << bInterfaces;
        EXPECT_TRUE(hookFile.Eof());
        EXPECT_EQ(hook.m_u32Flags, 0x41u);
        EXPECT_EQ(hook.m_i32Sector, 3);
        EXPECT_EQ(hook.m_i32LockCount, 0);
        EXPECT_EQ(hook.m_pNextUpdatableLife, &m_NextLife);
        EXPECT_EQ(hook.m_pNext, &m_NextHook);
        EXPECT_EQ(hook.GetHookLife(), nullptr) << "a life, but not a hook life";
        EXPECT_EQ(hook.m_apRefs[0], &m_HookLife);
        EXPECT_EQ(hook.GetSceneLeafObject(), &m_Leaf);
        if (bInterfaces)
        {
            // Handles 1 (next life), 0 (next hook), then the run: 2 and the GUID form.
            EXPECT_EQ(m_Loading.m_Handles, (std::vector<uint32_t>{1, 0, 2, 0xFFFFFFFD}));
            // The leaf and the hook life are read as one run, while the two single references
            // before them do not count as runs.
            EXPECT_EQ(m_Loading.m_iRuns, 1);
            // Flags and sector take 8 bytes, the two single references and the first of the run 4
            // each, and the leaf 20: a 4-byte marker and a 16-byte GUID. The sum is 40.
            EXPECT_EQ(hookFile.m_Bytes.size(), 8u + 4 + 4 + 4 + 20);
        }
        else
        {
            // Four plain references of 8 bytes after flags and sector also make 40, the same total
            // as above, so the length of a hook record does not tell the two forms apart.
            EXPECT_EQ(hookFile.m_Bytes.size(), 8u + 8 * 4);
        }

        CKTestMemFile groupFile = Reader(GroupRecord(bInterfaces), bInterfaces);
        CTestGroup group;
        ASSERT_EQ(group.Load(&groupFile, eSerializationLevel), 1) << bInterfaces;
        EXPECT_EQ(group.m_u32Flags, static_cast<uint32_t>(eGroupRefusesRemoval));
        EXPECT_EQ(group.m_pNextUpdatableLife, nullptr);
        EXPECT_EQ(group.m_pNext, &m_Sibling);
        EXPECT_EQ(group.GetParent(), &m_Parent);
        EXPECT_EQ(group.m_apRefs[1], &m_GroupLife);
        EXPECT_EQ(group.GetBundle<CTestBundle>(), &m_Bundle);
        EXPECT_EQ(group.m_pFirstChild, &m_Child);
        EXPECT_EQ(group.m_pFirstHook, &m_Hook);
    }
}

TEST_F(CBaseLoadTest, EveryStrictPrefixFails)
{
    for (bool bInterfaces : {true, false})
    {
        // A cut record lacks at least its last byte, so some field cannot be read and Load has to
        // answer 0. A fresh hook for each length keeps an earlier, partly filled one from
        // influencing the result.
        KForEachStrictPrefix(HookRecord(bInterfaces), [&](std::vector<unsigned char> a_Bytes, size_t a_uLength) {
            CKTestMemFile file = Reader(std::move(a_Bytes), bInterfaces);
            CTestHookObjectModel hook;
            EXPECT_EQ(hook.Load(&file, eSerializationLevel), 0) << bInterfaces << " " << a_uLength;
        });
        KForEachStrictPrefix(GroupRecord(bInterfaces), [&](std::vector<unsigned char> a_Bytes, size_t a_uLength) {
            CKTestMemFile file = Reader(std::move(a_Bytes), bInterfaces);
            CTestGroup group;
            EXPECT_EQ(group.Load(&file, eSerializationLevel), 0) << bInterfaces << " " << a_uLength;
        });
    }
}

TEST_F(CBaseLoadTest, ReferencesOfTheWrongKindFailAndOtherTypesReadNothing)
{
    CKTestMemFile file;
    file.m_pSavingInterface = &m_Saving;
    Life(file, 0, 0, &m_Bundle);  // the next life is not a life
    CKTestMemFile reader = Reader(file.m_Bytes, true);
    CTestLife life;
    EXPECT_EQ(life.Load(&reader, eSerializationLevel), 0);
    // The refused object must not stay in the field, or a later walk along the lives would take a
    // bundle for a life.
    EXPECT_EQ(life.m_pNextUpdatableLife, nullptr);

    CKTestMemFile game = Reader(HookRecord(true), true);
    CTestHookObjectModel hook;
    hook.m_i32LockCount = 2;
    // The game type reads nothing, as the file position 0 shows, but it still succeeds and still
    // resets the lock count from 2 to 0.
    EXPECT_EQ(hook.Load(&game, eSerializationGame), 1);
    EXPECT_EQ(game.Tell(), 0);
    EXPECT_EQ(hook.m_i32LockCount, 0);
}

TEST_F(CBaseLoadTest, HookAndGroupLivesReadTheLifeThenTheirObject)
{
    CKTestMemFile file;
    file.m_pSavingInterface = &m_Saving;
    Life(file, 1, 2, nullptr);
    KWriteReference(&file, &m_Hook);
    TTestHookLife<1> hookLife;
    CKTestMemFile reader = Reader(file.m_Bytes, true);
    ASSERT_EQ(hookLife.HookLifeBasicLoad(&reader, eSerializationLevel), 1);
    EXPECT_EQ(hookLife.m_pHook, &m_Hook);
    EXPECT_EQ(hookLife.m_i32Sector, 2);
    TTestGroupLife<1> groupLife;
    // The same bytes serve for the group life, because both base loads read a life followed by one
    // reference. That is why m_pGroup is expected to be the hook.
    CKTestMemFile groupReader = Reader(file.m_Bytes, true);
    ASSERT_EQ(groupLife.GroupLifeBasicLoad(&groupReader, eSerializationLevel), 1);
    EXPECT_EQ(groupLife.m_pGroup, &m_Hook);
    KForEachStrictPrefix(file.m_Bytes, [&](std::vector<unsigned char> a_Bytes, size_t a_uLength) {
        CKTestMemFile prefix = Reader(std::move(a_Bytes), true);
        TTestHookLife<1> target;
        EXPECT_EQ(target.HookLifeBasicLoad(&prefix, eSerializationLevel), 0) << a_uLength;
    });
}

TEST_F(CBaseLoadTest, SectorValidity)
{
    CKTestMemFile file = Reader(HookRecord(true), true);
    CTestHookObjectModel hook;
    ASSERT_EQ(hook.Load(&file, eSerializationLevel), 1);
    // The record puts the hook in sector 3. PostLoad leaves the flag clear for the game type and
    // sets it for the level type, so the two calls have to come in this order for the first check
    // to mean anything.
    EXPECT_EQ(hook.PostLoad(eSerializationGame), 1);
    EXPECT_EQ(hook.m_u32Flags & eLifeSectorNotLoaded, 0u);
    hook.PostLoad(eSerializationLevel);
    EXPECT_NE(hook.m_u32Flags & eLifeSectorNotLoaded, 0u);
    hook.SectorLoaded(4);  // another sector
    EXPECT_NE(hook.m_u32Flags & eLifeSectorNotLoaded, 0u);
    EXPECT_EQ(hook.m_iValid, 0);
    // Sector 3 is the hook's own, so the flag is cleared and SectorNowValid arrives once; the load
    // of sector 4 did neither.
    hook.SectorLoaded(3);
    EXPECT_EQ(hook.m_u32Flags & eLifeSectorNotLoaded, 0u);
    EXPECT_EQ(hook.m_iValid, 1);
    hook.SectorUnload(3);
    EXPECT_NE(hook.m_u32Flags & eLifeSectorNotLoaded, 0u);
}

// Records what the hooks ask of their host.
struct CRecordingHost : IKMirrorEntityHost
{
    qCSpawnable* SpawnMirrorEntity(SKMirrorEntitySettings const* a_pSettings, SKMirrorEntitySpawnData const& a_Data) override
    {
        m_Spawns.push_back({a_pSettings, a_Data});
        // The address of a member stands in as the entity: it is not null and easy to compare, but
        // it must not be used as a real qCSpawnable.
        return reinterpret_cast<qCSpawnable*>(&m_iEntity);
    }
    void DespawnMirrorEntity(qCSpawnable* a_pEntity, bool a_bFlag) override { m_Despawns.push_back({a_pEntity, a_bFlag}); }
    void OnLevelLoaded(unsigned char) override {}
    void OnLevelUnloaded() override {}
    void OnSectorChange(unsigned) override {}
    void OnLocVarValueModified() override {}

    struct Spawn
    {
        SKMirrorEntitySettings const* m_pSettings;
        // Kept by value, because the data arrives by reference and may be gone once the call
        // returns.
        SKMirrorEntitySpawnData m_Data;
    };
    std::vector<Spawn> m_Spawns;
    std::vector<std::pair<qCSpawnable*, bool>> m_Despawns;
    int m_iEntity = 0;
};

TEST(IKObjectModel, HookMirrorEntityGoesThroughTheHost)
{
    CRecordingHost host;
    CTestBundle leaf;
    int iSettings = 0;
    // The test compares this address and reads no settings through it, so an int is enough to
    // provide one.
    auto const* pSettings = reinterpret_cast<SKMirrorEntitySettings const*>(&iSettings);

    CTestHookObjectModel hook;
    hook.m_apRefs[1] = &leaf;
    hook.Start();  // no host installed: no mirror
    EXPECT_EQ(hook.m_pMirrorEntity, nullptr);

    IKMirrorEntityHost::Install(&host);
    hook.Start();  // no settings: the host is not asked
    EXPECT_TRUE(host.m_Spawns.empty());
    hook.m_pSettings = pSettings;
    hook.Start();
    ASSERT_EQ(host.m_Spawns.size(), 1u);
    EXPECT_EQ(host.m_Spawns[0].m_pSettings, pSettings);
    EXPECT_EQ(host.m_Spawns[0].m_Data.m_pHook, &hook);
    EXPECT_EQ(host.m_Spawns[0].m_Data.m_pSceneLeaf, &leaf);
    // The test sets no directions, so these are the values a hook supplies by itself: 1 in the
    // third component of the first vector and 0 in the first component of the second.
    EXPECT_EQ(host.m_Spawns[0].m_Data.m_afDirection[2], 1.0f);
    EXPECT_EQ(host.m_Spawns[0].m_Data.m_afSecond[0], 0.0f);
    qCSpawnable* pEntity = hook.m_pMirrorEntity;
    EXPECT_NE(pEntity, nullptr);

    // Stop hands the host the entity that Start stored, with the flag set, and then clears the
    // pointer. The cleared pointer is what makes the second stop do nothing.
    hook.Stop();
    ASSERT_EQ(host.m_Despawns.size(), 1u);
    EXPECT_EQ(host.m_Despawns[0].first, pEntity);
    EXPECT_TRUE(host.m_Despawns[0].second);
    EXPECT_EQ(hook.m_pMirrorEntity, nullptr) << "a despawned entity is not kept";
    hook.Stop();
    EXPECT_EQ(host.m_Despawns.size(), 1u) << "a second stop despawns nothing";
    // The host is a local variable and Install is static, so it has to be taken out before the
    // test ends, or a later Start could reach a destroyed object.
    IKMirrorEntityHost::Install(nullptr);
}
}  // namespace
