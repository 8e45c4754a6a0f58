// The boss group: its kinds, its first life word, which hooks it takes, and
// its basic record.
#include "Corlan2/K/KR5Enemy/CKGrpR5Boss.h"

#include <gtest/gtest.h>

#include "Commun/K/KHero/KTestHero.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"

namespace
{
// A hook answering the ident it is given, as the boss hook and others do.
class CTestHook : public IKHook
{
public:
    explicit CTestHook(unsigned a_uIdent = 0) : m_uIdent(a_uIdent) {}
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        // The test for a non-zero ident keeps a default hook from claiming kind 0 as its own; it
        // then answers just the kinds of IKHook.
        return (m_uIdent && a_uIdent == m_uIdent) || IKHook::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return 2; }
    unsigned GetClassID() const override { return KIdentId(m_uIdent); }
    unsigned m_uIdent;
};

TEST(CKGrpR5Boss, IsMadeWithItsKindsAndLifeWordAndTakesOnlyBossHooks)
{
    CKTestWorld world;
    IKBaseClass* pObject = world.m_Factory.CreateClass(4, 4);
    ASSERT_NE(pObject, nullptr);
    // 260 is the group's own ident, KMakeIdent(4, 4); the others have to come from its base
    // classes through the chained IsKindOfClass calls.
    for (unsigned uKind : {4u, 260u, 382u, 766u, 1022u, 12u})
    {
        EXPECT_TRUE(pObject->IsKindOfClass(uKind)) << uKind;
    }
    // This is the ident of the enemy group, which shares the class type 4 but is no base of the
    // boss group.
    EXPECT_FALSE(pObject->IsKindOfClass(KMakeIdent(4, 94)));
    auto* pGroup = dynamic_cast<CKGrpR5Boss*>(pObject);
    ASSERT_NE(pGroup, nullptr);
    EXPECT_EQ(pGroup->m_u32Flags, 0x80000022u);
    EXPECT_EQ(pGroup->GetParentClassID(), 1);
    EXPECT_EQ(pGroup->GetGroupType(), 0);

    CTestHook boss(16258);
    CTestHook enemy(KMakeIdent(2, 228));
    CTestHook plain;
    EXPECT_TRUE(pGroup->TestHookTypeCompatibleWithGroup(&boss));
    EXPECT_FALSE(pGroup->TestHookTypeCompatibleWithGroup(&enemy));
    EXPECT_FALSE(pGroup->TestHookTypeCompatibleWithGroup(&plain));
    EXPECT_FALSE(pGroup->TestHookTypeCompatibleWithGroup(nullptr));

    // Destroy forgets the hooks and children; they are not deleted.
    pGroup->AddHookToList(&boss);
    // The child and the hook live on the stack, so a Destroy that deleted them would break the
    // test rather than pass unnoticed.
    CKGrpR5Boss child;
    pGroup->m_pFirstChild = &child;
    pGroup->Destroy();
    EXPECT_EQ(pGroup->m_pFirstHook, nullptr);
    EXPECT_EQ(pGroup->m_pFirstChild, nullptr);
    EXPECT_EQ(boss.m_uIdent, 16258u);
    // The factory made the object, so it goes back to the factory instead of being deleted here.
    world.m_Factory.DeleteClass(pObject);
}

TEST(CKGrpR5Boss, ReadsTheBasicGroupRecordAndRefusesAShortOne)
{
    CKTestMemFile file;
    ASSERT_TRUE(khero::WriteGroupBasics(&file, nullptr));
    // Runs from the empty file to the whole record, both included: every shorter length must give
    // 0 and just the last one 1.
    for (size_t uCut = 0; uCut <= file.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile in(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        CKGrpR5Boss group;
        EXPECT_EQ(group.Load(&in, eSerializationLevel), uCut == file.m_Bytes.size() ? 1 : 0) << "cut at " << uCut;
    }
}
TEST(CKGrpR5Boss, AHookListWithAnythingButBossesIsRefused)
{
    CTestHook boss(16258);
    CTestHook secondBoss(16258);
    CTestHook enemy(KMakeIdent(2, 228));
    struct SCase
    {
        char const* m_szName;
        std::vector<IKHook*> m_Hooks;
        int m_iResult;
    };
    // The last two cases differ in where the enemy stands: a check of the first hook alone would
    // let the boss-then-enemy list pass.
    SCase const aCases[] = {
        {"none", {}, 1},
        {"two bosses", {&boss, &secondBoss}, 1},
        {"an enemy first", {&enemy, &boss}, 0},
        {"an enemy behind a boss", {&boss, &enemy}, 0},
    };
    for (SCase const& c : aCases)
    {
        CKGrpR5Boss group;
        for (size_t u = 0; u < c.m_Hooks.size(); ++u)
        {
            // The hooks are shared by the cases, so each case rewrites every link it uses, the
            // closing null too. Otherwise the boss would still point to secondBoss after the
            // second case.
            c.m_Hooks[u]->m_pNext = u + 1 < c.m_Hooks.size() ? c.m_Hooks[u + 1] : nullptr;
        }
        group.m_pFirstHook = c.m_Hooks.empty() ? nullptr : c.m_Hooks[0];
        EXPECT_EQ(group.PostLoad(eSerializationLevel), c.m_iResult) << c.m_szName;
        // Empties the list before the group goes, while the hooks live on for the next case.
        group.Destroy();
    }
}
}  // namespace
