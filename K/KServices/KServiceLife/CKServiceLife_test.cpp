// The life service and bundles with recording hooks and groups: list order,
// what an update visits, waking and sleeping in each service state, and
// lists read from a file that loop.
#include "K/KServices/KServiceLife/CKServiceLife.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "K/KCore/IKBaseGroup.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KServices/KServiceLife/CKBundle.h"

namespace
{
std::vector<std::string> s_Log;

// Sits on top of a test class and replaces five callbacks with log entries. The overrides do not
// call TBase, so what the log shows is the full effect of a call on the object.
template <class TBase>
class TRecording : public TBase
{
public:
    void Update(IKTime*) override { s_Log.push_back(m_sName + ".Update"); }
    void LifeAwaked() override { s_Log.push_back(m_sName + ".Awaked"); }
    void LifeAsleeped() override { s_Log.push_back(m_sName + ".Asleeped"); }
    void Start() override { s_Log.push_back(m_sName + ".Start"); }
    void Stop() override { s_Log.push_back(m_sName + ".Stop"); }
    std::string m_sName;
};

class CHook : public TRecording<TKTestClass<2, 900, IKHook>>
{
};

class CGroup : public TRecording<TKTestClass<4, 900, IKGroup<IKHook>>>
{
public:
    int GetParentClassID() const override { return -1; }
    int GetGroupType() const override { return 1; }
};

// A group with its bundle in a life service, and hooks made on demand.
class CLifeTest : public ::testing::Test
{
protected:
    // s_Log outlives a single test, so it is cleared before anything can log. The bundle gets its
    // group before the service can reach it through m_pFirstBundle.
    void SetUp() override
    {
        s_Log.clear();
        m_Group.m_sName = "g";
        m_Bundle.InitializeData(&m_Group);
        m_Service.m_pFirstBundle = &m_Bundle;
        m_World.m_Core.m_apRoots[1] = &m_Service;
    }
    // The priority and flags must be set before KAddHookToGroup, because adding the hook picks its
    // list from the asleep flag and its place from the priority. Setting them later would leave
    // the hook where it was first filed.
    CHook& Hook(char const* a_szName, int32_t a_i32Priority, uint32_t a_u32Flags = 0)
    {
        CHook& hook = m_Hooks.emplace_back();
        hook.m_sName = a_szName;
        hook.m_i32Priority = a_i32Priority;
        hook.m_u32Flags = a_u32Flags;
        m_World.m_Core.KAddHookToGroup(&hook, &m_Group);
        return hook;
    }
    // The swap hands over the entries and leaves s_Log empty, so the next check starts from
    // nothing.
    std::vector<std::string> Take()
    {
        std::vector<std::string> log;
        log.swap(s_Log);
        return log;
    }
    // Walks either life list of a bundle by its next links. The cast result is used unchecked, so
    // the list may hold only CHook objects; the group is not in these lists.
    static std::vector<std::string> Names(IKLife* a_pFirst)
    {
        std::vector<std::string> names;
        for (IKLife* p = a_pFirst; p; p = p->m_pNextUpdatableLife)
        {
            names.push_back(dynamic_cast<CHook*>(p)->m_sName);
        }
        return names;
    }

    // Declared first, so it is constructed before the group, bundle, service and hooks and
    // destroyed after them.
    CKTestWorld m_World;
    CGroup m_Group;
    CKBundle m_Bundle;
    CKServiceLife m_Service;
    // A deque keeps its elements in place when it grows at the end. The group's and bundle's lists
    // hold the hooks' addresses, and a vector would move the hooks on reallocation.
    std::deque<CHook> m_Hooks;
};

TEST_F(CLifeTest, AwakeHooksUpdateByPriorityNewestFirstAfterTheirGroup)
{
    Hook("a", 5);
    Hook("b", 9);
    Hook("c", 5);
    Hook("d", -1);  // unsigned: above every positive priority
    Hook("e", 7, eLifeAsleep);
    // As unsigned, -1 is 0xFFFFFFFF, so d leads; b follows with 9. The two hooks of priority 5
    // come newest first, c before a.
    EXPECT_EQ(Names(m_Bundle.m_pFirstAwake), (std::vector<std::string>{"d", "b", "c", "a"}));
    EXPECT_EQ(Names(m_Bundle.m_pFirstAsleep), (std::vector<std::string>{"e"}));
    EXPECT_EQ(m_Bundle.m_i32Priority, m_Group.m_i32Priority);
    EXPECT_EQ(m_Group.GetBundle(), &m_Bundle);
    m_Service.Update(nullptr);
    // The group is updated ahead of its hooks, and e is missing because it sits in the asleep
    // list.
    EXPECT_EQ(Take(), (std::vector<std::string>{"g.Update", "d.Update", "b.Update", "c.Update", "a.Update"}));

    // Removing a hook takes it out of its bundle too.
    m_World.m_Core.KRemoveHookFromGroup(&m_Hooks[1], &m_Group);
    EXPECT_FALSE(m_Bundle.IsLifeInBundle(&m_Hooks[1]));
    EXPECT_EQ(m_Service.GetKBundle(nullptr), nullptr);
}

TEST_F(CLifeTest, UpdatesSkipWhatTheFlagsExclude)
{
    struct Case
    {
        char const* m_szWhat;
        uint32_t m_u32GroupFlags;
        uint32_t m_u32HookFlags;
        std::vector<std::string> m_Updated;
    };
    const Case cases[] = {
        {"all free", 0, 0, {"g.Update", "h.Update", "i.Update"}},
        {"a locked hook stays listed but is not updated", 0, eLifeLocked, {"g.Update", "i.Update"}},
        {"a hook waiting for its sector", 0, eLifeSectorNotLoaded, {"g.Update", "i.Update"}},
        {"an asleep group is skipped, not its hooks", eLifeAsleep, 0, {"h.Update", "i.Update"}},
        {"a locked group", eLifeLocked, 0, {"h.Update", "i.Update"}},
    };
    // h has the higher priority, so it comes before i in the expected logs.
    CHook& h = Hook("h", 2);
    Hook("i", 1);
    for (Case const& c : cases)
    {
        // The flags are written straight into the objects, without the core, so no life changes
        // list. This shows that the update tests the flags itself. Both values are overwritten in
        // each round, so no case inherits flags from the one before.
        m_Group.m_u32Flags = c.m_u32GroupFlags;
        h.m_u32Flags = c.m_u32HookFlags;
        m_Service.Update(nullptr);
        EXPECT_EQ(Take(), c.m_Updated) << c.m_szWhat;
    }
}

TEST_F(CLifeTest, WakingAndSleepingFollowTheServiceState)
{
    struct Case
    {
        char const* m_szWhat;
        void (CKServiceLife::*m_pToState)();
        bool m_bStartAsleep;
        bool m_bAwake;
        std::vector<std::string> m_Calls;
        bool m_bEndsAsleep;
    };
    const Case cases[] = {
        {"woken while running", &CKServiceLife::Resume, true, true, {"h.Awaked"}, false},
        {"put to sleep while running", &CKServiceLife::Resume, false, false, {"h.Asleeped"}, true},
        {"woken while paused: no callback", &CKServiceLife::Pause, true, true, {}, false},
        {"put to sleep while stopped: no callback", &CKServiceLife::Stop, false, false, {}, true},
        {"already awake: nothing", &CKServiceLife::Resume, false, true, {}, false},
    };
    for (Case const& c : cases)
    {
        // The hook joins before the state changes, so it starts in the list that its flag chooses
        // whatever the service is doing.
        CHook& h = Hook("h", 1, c.m_bStartAsleep ? uint32_t(eLifeAsleep) : 0u);
        (m_Service.*c.m_pToState)();
        // Drops whatever the state change itself logged, leaving just the effect of KAwakeHook for
        // the check below.
        Take();
        m_World.m_Core.KAwakeHook(&h, c.m_bAwake, &m_Group);
        EXPECT_EQ(Take(), c.m_Calls) << c.m_szWhat;
        EXPECT_EQ((h.m_u32Flags & eLifeAsleep) != 0, c.m_bEndsAsleep) << c.m_szWhat;
        // The hook must be alone in the list that matches its flag: the flag and the list have to
        // change together, even in the states that make no callback.
        EXPECT_EQ(Names(c.m_bEndsAsleep ? m_Bundle.m_pFirstAsleep : m_Bundle.m_pFirstAwake),
                  std::vector<std::string>{"h"})
            << c.m_szWhat;
        // The deque keeps the old hook objects, so the hook has to leave the group or the next
        // round would find two lives named h.
        m_World.m_Core.KRemoveHookFromGroup(&h, &m_Group);
    }

    // A group's bit and callback change; nothing moves between the lists.
    m_Service.Resume();
    Take();
    m_World.m_Core.KAwakeGroup(&m_Group, false);
    EXPECT_EQ(Take(), std::vector<std::string>{"g.Asleeped"});
    EXPECT_TRUE(m_Group.m_u32Flags & eLifeAsleep);
    EXPECT_EQ(m_Bundle.m_pFirstAwake, nullptr);
}

TEST_F(CLifeTest, StartAndStopCallEveryAwakeLifeAndKeepTheAsleepBits)
{
    Hook("a", 2);
    Hook("b", 1, eLifeAsleep);
    m_Service.Start();
    // Start reaches the asleep b as well, but the Awaked round that follows goes to awake lives
    // alone. Stop below mirrors this: Asleeped for the awake ones first, then Stop for all three.
    EXPECT_EQ(Take(), (std::vector<std::string>{"g.Start", "a.Start", "b.Start", "g.Awaked", "a.Awaked"}));
    EXPECT_EQ(m_Service.m_i32State, CKServiceLife::eRunning);
    m_Service.Stop();
    EXPECT_EQ(Take(), (std::vector<std::string>{"g.Asleeped", "a.Asleeped", "g.Stop", "a.Stop", "b.Stop"}));
    EXPECT_EQ(m_Service.m_i32State, CKServiceLife::eStopped);
    // a has received Asleeped by now, yet its bit stays clear: stopping makes the callback without
    // changing the flag, so a later Start can tell again which lives are awake.
    EXPECT_EQ(m_Hooks[0].m_u32Flags & eLifeAsleep, 0u);
    EXPECT_EQ(m_Hooks[1].m_u32Flags & eLifeAsleep, uint32_t(eLifeAsleep));
}

TEST_F(CLifeTest, BundlesReadBackWhatTheyWroteAndRefuseLoopingLists)
{
    CHook& a = Hook("a", 2);
    CHook& b = Hook("b", 1);
    CKBundle second;
    m_Bundle.m_pNext = &second;
    // A reference in the file is a position in this vector: m_Bundle is 0, second 1, the group 2,
    // a 3 and b 4. Saving and loading share the vector, so the numbers mean the same on both
    // sides.
    std::vector<IKSerializable*> objects = {&m_Bundle, &second, &m_Group, &a, &b};
    CKTestSavingInterface saving;
    saving.m_pObjects = &objects;
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    CKTestMemFile file({}, &loading);
    file.m_pSavingInterface = &saving;
    // The bundle's record is followed directly by the service's reference, and the loads after the
    // Seek must run in the same order.
    ASSERT_EQ(m_Bundle.Save(&file, eSerializationLevel), 1);
    ASSERT_EQ(m_Service.Save(&file, eSerializationLevel), 1);

    CKBundle copy;
    CKServiceLife service;
    file.Seek(0, IKFile::eSeekBegin);
    ASSERT_EQ(copy.Load(&file, eSerializationLevel), 1);
    ASSERT_EQ(service.Load(&file, eSerializationLevel), 1);
    EXPECT_EQ(copy.m_pNext, &second);
    EXPECT_EQ(copy.m_i32Priority, m_Bundle.m_i32Priority);
    EXPECT_EQ(copy.m_pGroup, &m_Group);
    EXPECT_EQ(copy.m_pFirstAwake, &a);
    EXPECT_EQ(service.m_pFirstBundle, &m_Bundle);
    EXPECT_EQ(copy.PostLoad(eSerializationLevel), 1);
    EXPECT_EQ(service.PostLoad(eSerializationLevel), 1);

    // A file can make any of the chains loop.
    b.m_pNextUpdatableLife = &a;
    EXPECT_EQ(m_Bundle.PostLoad(eSerializationLevel), 0);
    b.m_pNextUpdatableLife = nullptr;
    // With m_Bundle already pointing to second, this closes a ring of two bundles. The service
    // must refuse it and also forget its first bundle, so that no later walk enters the ring.
    second.m_pNext = &m_Bundle;
    EXPECT_EQ(service.PostLoad(eSerializationLevel), 0);
    EXPECT_EQ(service.m_pFirstBundle, nullptr);
    second.m_pNext = nullptr;
    // The unharmed group passes first, so the two failures below can come only from the links bent
    // just before them.
    EXPECT_EQ(m_Group.PostLoad(eSerializationLevel), 1);
    m_Group.m_apRefs[0] = &m_Group;
    EXPECT_EQ(m_Group.PostLoad(eSerializationLevel), 0);
    m_Group.m_apRefs[0] = nullptr;
    a.m_pNext = &b;  // the hook list is b, a: the newest leads
    EXPECT_EQ(m_Group.PostLoad(eSerializationLevel), 0);
    a.m_pNext = nullptr;

    // A reference of the wrong kind is dropped where it is optional.
    std::vector<unsigned char> wrong(24, 0);
    uint32_t u32Group = 3;  // a hook where the group goes
    // Bytes 0 to 3 stay zero, which is reference 0, so the next bundle reads as m_Bundle. Bytes 4
    // to 7 are the priority, and the group's reference starts at byte 8.
    std::memcpy(&wrong[8], &u32Group, 4);
    std::memset(&wrong[12], 0xFF, 12);
    CKTestMemFile bad(wrong, &loading);
    ASSERT_EQ(copy.Load(&bad, eSerializationLevel), 1);
    EXPECT_EQ(copy.m_pGroup, nullptr);
    EXPECT_EQ(copy.m_pNext, &m_Bundle);
}
}  // namespace

namespace
{
// A bundle record written by hand, a different value in each field, so that
// Save and Load agreeing on a wrong order cannot pass.
TEST_F(CLifeTest, ABundleRecordReadsItsFieldsInFileOrder)
{
    CHook& a = Hook("a", 2);
    CHook& b = Hook("b", 1);
    CKBundle second;
    // second is not linked to m_Bundle here, so a pointer to it in the results can come only from
    // the record's number 1.
    std::vector<IKSerializable*> objects = {&m_Bundle, &second, &m_Group, &a, &b};
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    // next bundle 1, priority 0x01020304, group 2, first awake 3, first asleep 4; then the service's first bundle 1.
    uint32_t const au32Record[] = {1, 0x01020304, 2, 3, 4, 1};
    std::vector<unsigned char> bytes(sizeof au32Record);
    std::memcpy(bytes.data(), au32Record, sizeof au32Record);
    CKTestMemFile file(bytes, &loading);
    CKBundle copy;
    CKServiceLife service;
    ASSERT_EQ(copy.Load(&file, eSerializationLevel), 1);
    ASSERT_EQ(service.Load(&file, eSerializationGame), 1);
    // The bundle takes five values of 4 bytes and the service one, 24 bytes in all, so a load that
    // read too little would leave the file short of its end.
    EXPECT_TRUE(file.Eof());
    EXPECT_EQ(copy.m_pNext, &second);
    EXPECT_EQ(copy.m_i32Priority, 0x01020304);
    EXPECT_EQ(copy.m_pGroup, &m_Group);
    EXPECT_EQ(copy.m_pFirstAwake, &a);
    EXPECT_EQ(copy.m_pFirstAsleep, &b);
    EXPECT_EQ(service.m_pFirstBundle, &second);
}
}  // namespace
