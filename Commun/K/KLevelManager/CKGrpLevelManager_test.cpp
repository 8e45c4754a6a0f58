// The level manager group: registration and the weather centre.
#include "Commun/K/KLevelManager/CKGrpLevelManager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"

namespace
{
// Checks the group's registration and its weather centre lookup on hand-linked hooks. The template
// makes test hooks that differ in class ID alone, which is the part of the ident the lookup has to
// tell apart.
template <unsigned TId>
class CHook : public TKTestClass<2, TId, IKHook>
{
};

TEST(CKGrpLevelManagerTest, RegistrationIdentsAndKinds)
{
    CKTestWorld world;
    IKBaseClass* pObject = world.m_Factory.CreateClass(4, 89);
    ASSERT_NE(pObject, nullptr);
    auto* pGroup = dynamic_cast<CKGrpLevelManager*>(pObject);
    ASSERT_NE(pGroup, nullptr);
    // An ident is the class ID times 64 plus the type: 89 * 64 + 4 = 5700. The rejected 5444 is 85
    // * 64 + 4, the same type with another class.
    for (unsigned uIdent : {5700u, 5956u, 4u, 382u, 766u, 1022u, 12u})
    {
        EXPECT_TRUE(pGroup->IsKindOfClass(uIdent)) << uIdent;
    }
    EXPECT_FALSE(pGroup->IsKindOfClass(5444u));
    EXPECT_EQ(pGroup->GetGroupType(), 1);
    EXPECT_EQ(pGroup->GetParentClassID(), 1);
    world.m_Factory.DeleteClass(pObject);
}

TEST(CKGrpLevelManagerTest, WeatherCenterIsTheFirstHookOfItsClass)
{
    CKGrpLevelManager group;
    CHook<233> before;  // ident 14914
    CHook<234> first;   // ident 14978, the weather centre's
    CHook<234> second;
    CHook<235> after;
    EXPECT_EQ(group.GetHookWeatherCenter(), nullptr);
    // Each hook is pushed at the head, so the array runs backwards and the list ends up as before,
    // first, second, after.
    for (IKHook* pHook : {static_cast<IKHook*>(&after), static_cast<IKHook*>(&second),
                          static_cast<IKHook*>(&first), static_cast<IKHook*>(&before)})
    {
        pHook->m_pNext = group.m_pFirstHook;
        group.m_pFirstHook = pHook;
    }
    EXPECT_EQ(group.GetHookWeatherCenter(), &first);
    // Destruction forgets the hooks without destroying them.
    group.Destroy();
    EXPECT_EQ(group.m_pFirstHook, nullptr);
    EXPECT_EQ(group.GetHookWeatherCenter(), nullptr);
    // The link between the hooks survives, which shows that the group dropped its head pointer
    // without unlinking them.
    EXPECT_EQ(first.m_pNext, &second);
}
}  // namespace
