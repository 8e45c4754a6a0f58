// The common base group: its factory row, its answers, a life with nothing to
// do, and a destruction that forgets its hooks without destroying them.
#include "Commun/K/KCommonGroup/CKCommonBaseGroup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"

namespace
{
using CTestHook = TKTestClass<2, 901, IKHook>;

TEST(CKCommonBaseGroupTest, RegistrationRowKindsAndAnswers)
{
    CKTestWorld w;
    EXPECT_EQ(CKCommonBaseGroup::c_uIdent, 6340u);
    auto* pGroup = dynamic_cast<CKCommonBaseGroup*>(InternKCreateClassTI(4, 99));
    ASSERT_NE(pGroup, nullptr);
    unsigned const auKinds[] = {6340, 4, 382, 766, 1022, 12};
    for (unsigned uIdent = 0; uIdent < 16384; ++uIdent)
    {
        bool const bListed = std::find(std::begin(auKinds), std::end(auKinds), uIdent) != std::end(auKinds);
        EXPECT_EQ(pGroup->IsKindOfClass(uIdent), bListed) << uIdent;
    }
    EXPECT_EQ(pGroup->GetParentClassID(), 1);
    EXPECT_EQ(pGroup->GetGroupType(), 0);
    EXPECT_EQ(pGroup->m_pFirstHook, nullptr);
    EXPECT_EQ(pGroup->GetParent(), nullptr);
    KDeleteClass(pGroup);
}

TEST(CKCommonBaseGroupTest, ItTakesAnyHookAndDestroyForgetsItsHooksAndChildrenWithoutDestroyingThem)
{
    CKTestWorld w;
    CKCommonBaseGroup group, child;
    CTestHook first, second;
    EXPECT_TRUE(group.TestHookTypeCompatibleWithGroup(&first));
    group.AddHookToList(&first);
    group.AddHookToList(&second);
    group.AttachChild(&child);
    ASSERT_EQ(group.m_pFirstHook, &second);
    ASSERT_EQ(group.m_pFirstChild, &child);
    // A life step is nothing: the hooks and the tree stay as they are.
    group.Start();
    group.Update(nullptr);
    group.Pause();
    group.Resume();
    group.Stop();
    EXPECT_EQ(group.m_pFirstHook, &second);
    group.Destroy();
    EXPECT_EQ(group.m_pFirstHook, nullptr);
    EXPECT_EQ(group.m_pFirstChild, nullptr);
    EXPECT_EQ(second.m_pNext, &first) << "the hooks are left whole";
    EXPECT_EQ(child.GetParent(), &group) << "the child is forgotten, not changed";
}
}  // namespace
