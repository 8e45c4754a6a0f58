// The mechanism group: the lockable list's order and bound, the priority
// keys, the components' update order, and its record with every short read.
#include "Commun/K/KMeca/Group/CKGrpMeca.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KCore/KTestFile.h"

namespace
{
using kmeca::CTestMeca;
using kmeca::LockableList;
using kmeca::SGrpMecaData;

// Follows one group through its life: refused before PostLoad, then additions, removals, Start, a
// full list and Destroy. The list is compared entry by entry, since the order matters as much as
// the membership.
TEST(CKGrpMecaTest, TheLockableListKeepsItsOrderAndHoldsAtMost249)
{
    CKGrpMeca group;
    EXPECT_FALSE(group.AddMecaToList(nullptr));  // no list before the post-load
    ASSERT_EQ(group.PostLoad(eSerializationLevel), 1);
    // Sized once and never grown, so the addresses put in the list stay valid.
    std::vector<CTestMeca> mecas(251);
    group.AddMecaToList(&mecas[0]);
    group.AddMecaToList(&mecas[1]);
    group.AddMecaToList(&mecas[0]);  // listed once
    group.AddMecaToList(&mecas[2]);
    EXPECT_EQ(LockableList(group), (std::vector<IKHkMeca*>{&mecas[0], &mecas[1], &mecas[2]}));
    EXPECT_EQ(group.m_uiLockableCount, 3u);
    // Taking out the first entry shows that the ones behind it move up in order.
    group.RemoveMecaToList(&mecas[0]);
    EXPECT_EQ(LockableList(group), (std::vector<IKHkMeca*>{&mecas[1], &mecas[2]}));
    group.RemoveMecaToList(&mecas[5]);  // not listed: nothing
    group.RemoveMecaToList(nullptr);
    EXPECT_EQ(group.m_uiLockableCount, 2u);
    // Start forgets the count, not the entries.
    group.Start();
    EXPECT_EQ(group.m_uiLockableCount, 0u);
    EXPECT_EQ(LockableList(group).size(), 2u);
    group.RemoveMecaToList(&mecas[1]);
    group.RemoveMecaToList(&mecas[2]);
    EXPECT_TRUE(LockableList(group).empty());
    // Filled to the bound: the 250th has no room, the end stays null.
    for (int i = 0; i < 249; ++i)
    {
        EXPECT_TRUE(group.AddMecaToList(&mecas[size_t(i)])) << i;
    }
    EXPECT_FALSE(group.AddMecaToList(&mecas[249]));
    // With 249 listed this still returns true, because the walk meets the mechanism before it
    // reaches the bound.
    EXPECT_TRUE(group.AddMecaToList(&mecas[3]));  // already there
    EXPECT_EQ(LockableList(group).size(), 249u);
    // Index 249 is the last of the 250 entries, the one that ends the list.
    EXPECT_EQ(group.m_ppLockableMecas[249], nullptr);
    // One removal leaves 248 entries, so the mechanism refused above now fits at index 248, and
    // mecas[1] has moved to the front.
    group.RemoveMecaToList(&mecas[0]);
    EXPECT_TRUE(group.AddMecaToList(&mecas[249]));
    EXPECT_EQ(LockableList(group).back(), &mecas[249]);
    EXPECT_EQ(LockableList(group).front(), &mecas[1]);
    group.Destroy();
    EXPECT_EQ(group.m_ppLockableMecas, nullptr);
    // Refused for want of a list, not of room: Destroy freed it.
    EXPECT_FALSE(group.AddMecaToList(&mecas[0]));
}

// A mechanism component that logs its updates.
class CLoggedCpnt : public IKMecaCpnt
{
public:
    // Keeps a pointer to the caller's log, which must outlive the component; several components
    // share one log, so it shows the order between them.
    CLoggedCpnt(std::vector<std::string>* a_pLog, char const* a_szName) : m_pLog(a_pLog), m_szName(a_szName) {}
    unsigned GetClassID() const override { return 900; }
    // Ignores the time, which is why the test can update the group with a null one.
    void Update(IKTime*) override { m_pLog->push_back(m_szName); }
    std::vector<std::string>* m_pLog;
    char const* m_szName;
};

// A component but not a mechanism component: Load takes it as a valid reference, and Update must
// pass over it.
class COtherCpnt : public IKComponent
{
public:
    unsigned GetClassType() const override { return 6; }
    unsigned GetClassID() const override { return 901; }
};

// Each case writes a record, loads it into a fresh group and checks the result. Those that load
// are also checked for capacity, update order and key search, then loaded again from every shorter
// cut.
TEST(CKGrpMecaTest, ItsRecordGivesComponentsUpdatedInOrderAndKeysSearchedFromTheEnd)
{
    std::vector<std::string> log;
    CLoggedCpnt a(&log, "a"), b(&log, "b"), c(&log, "c");
    COtherCpnt other;
    CTestMeca notAComponent;
    struct SCase
    {
        char const* m_szWhat;
        SGrpMecaData m_Data;
        ESerializationType m_eType;
        int m_iResult;
        // Compared only when the load succeeds; the failing cases put 0 here.
        uint32_t m_u32Capacity;
        std::vector<std::string> m_Updates;
    };
    // In the case with a gap, the null and the other kind both count as components, so the
    // capacity is 4 while only a and c log an update.
    std::vector<SCase> const cases = {
        {"three in order, keys 5 9 5", {{&b, &a, &c}, {5, 9, 5}}, eSerializationLevel, 1, 3, {"b", "a", "c"}},
        {"none: room for ten", {{}, {5, 9, 5}}, eSerializationLevel, 1, 10, {}},
        {"one of another kind of component, and a gap", {{&a, &other, nullptr, &c}, {5, 9, 5}}, eSerializationLevel, 1, 4,
         {"a", "c"}},
        {"a hook in place of a component", {{&a, &notAComponent}, {5, 9, 5}}, eSerializationLevel, 0, 0, {}},
        {"a game record: keys only", {{&a}, {5, 9, 5}}, eSerializationGame, 1, 10, {}},
        {"more components than written", {{&a}, {5}, 2}, eSerializationLevel, 0, 0, {}},
        {"0xFFFF components in a small record", {{}, {}, 0xFFFF - 1}, eSerializationLevel, 0, 0, {}},
        {"0xFFFF keys in a small record", {{}, {1, 2}, 0, 0xFFFE}, eSerializationLevel, 0, 0, {}},
    };
    for (SCase const& c : cases)
    {
        CKTestMemFile file;
        ASSERT_TRUE(kmeca::WriteGrpMeca(&file, c.m_Data, c.m_eType)) << c.m_szWhat;
        CKTestMemFile in(file.m_Bytes);
        CKGrpMeca group;
        EXPECT_EQ(group.Load(&in, c.m_eType), c.m_iResult) << c.m_szWhat;
        if (c.m_iResult != 1)
        {
            continue;
        }
        // The load must end exactly at the record's last byte, neither leaving some nor reading
        // past it.
        EXPECT_EQ(in.m_uPosition, file.m_Bytes.size()) << c.m_szWhat;
        EXPECT_EQ(group.m_uiComponentCapacity, c.m_u32Capacity) << c.m_szWhat;
        // The components are shared by all cases, so the log still holds the updates of the case
        // before.
        log.clear();
        group.Update(nullptr);
        EXPECT_EQ(log, c.m_Updates) << c.m_szWhat;
        struct SKey
        {
            unsigned m_uKey;
            int32_t m_i32Priority;
        };
        // One set of expectations serves because every case that loads has the keys 5, 9, 5: 5 is
        // found at its higher index 2, 9 at 1, and 7 nowhere.
        for (SKey const k : {SKey{5, 2}, SKey{9, 1}, SKey{7, 1000}})
        {
            EXPECT_EQ(group.GetMecaPriority(k.m_uKey), k.m_i32Priority) << c.m_szWhat << " key " << k.m_uKey;
        }
        // Each cut of the record fails at its first short read.
        for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
        {
            CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
            CKGrpMeca cutGroup;
            EXPECT_EQ(cutGroup.Load(&cut, c.m_eType), 0) << c.m_szWhat << " cut at " << uCut;
        }
    }
    CKGrpMeca empty;
    // A group that was never loaded has no table, so even key 0 is absent.
    EXPECT_EQ(empty.GetMecaPriority(0), 1000);
}

TEST(CKGrpMecaTest, EachLoadReplacesTheKeyTable)
{
    CKGrpMeca group;
    // Three loads into the same group with tables of 3, 1 and 0 keys: each must shrink the one
    // before, down to none.
    for (std::vector<uint32_t> const& keys : {std::vector<uint32_t>{1, 2, 3}, std::vector<uint32_t>{4}, std::vector<uint32_t>{}})
    {
        CKTestMemFile file;
        ASSERT_TRUE(kmeca::WriteGrpMeca(&file, {{}, keys}, eSerializationGame));
        CKTestMemFile in(file.m_Bytes);
        // The table before is freed: the sanitizer's leak check sees the one that is not.
        ASSERT_EQ(group.Load(&in, eSerializationGame), 1);
        EXPECT_EQ(group.m_usPriorityCount, keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
        {
            EXPECT_EQ(group.GetMecaPriority(keys[i]), int32_t(i));
        }
        // Key 1 is only in the first table, at index 0; finding it later would mean that old keys
        // were left behind.
        EXPECT_EQ(group.GetMecaPriority(1), keys.size() == 3 ? 0 : 1000);
    }
    CKTestMemFile level;
    ASSERT_TRUE(kmeca::WriteGrpMeca(&level, {{}, {8, 8}}));
    CKTestMemFile in(level.m_Bytes);
    ASSERT_EQ(group.Load(&in, eSerializationLevel), 1);
    ASSERT_EQ(group.PostLoad(eSerializationLevel), 1);
    // Both entries hold 8, and the higher index wins.
    EXPECT_EQ(group.GetMecaPriority(8), 1);
    group.Destroy();
    EXPECT_EQ(group.m_puiPriorityKeys, nullptr);
    EXPECT_EQ(group.GetMecaPriority(8), 1000);
}

// The record is the group's basics alone, so the load must use it up and leave the hook list
// pointing at the mechanism.
TEST(CKGrpMecaLastTest, OnlyTheBasicGroupRecord)
{
    CKGrpMecaLast last;
    CTestMeca meca;
    CKTestMemFile file;
    ASSERT_TRUE(kmeca::WriteGroupBasics(&file, &meca));
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(last.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(last.m_pFirstHook, &meca);
    last.Update(nullptr);
    // Drops the head of the hook list without touching the mechanism, which is a local of the
    // test.
    last.Destroy();
    EXPECT_EQ(last.m_pFirstHook, nullptr);
}
}  // namespace
