// The class factory's rows of the boss: one table of idents, names and the
// kinds each answers.
#include <gtest/gtest.h>

#include <vector>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"

namespace
{
// Each row's ident is split into type and id to create an object through the world's factory,
// which is then asked about its kinds, compared with the other rows, and deleted through the same
// factory.
TEST(KR5BossRegister, TheFactoryMakesEachBossClassFromItsIdent)
{
    CKTestWorld world;
    struct SRow
    {
        unsigned m_uIdent;
        char const* m_szName;
        // Holds the class's own ident as well as the broader kinds it must answer to.
        std::vector<unsigned> m_Kinds;
    };
    SRow const aRows[] = {
        {13772, "CKR5BossGrid", {12, 13772}},
        {13836, "CKR5BossCell", {12, 13836}},
        {13964, "CKR5BossSequence", {12, 13964}},
        {15756, "CKR5BossGroundPatch", {12, 15756}},
        {16258, "CKHkR5Boss", {2, 12, 766, 1022, 16258}},
    };
    for (SRow const& r : aRows)
    {
        // A null result ends the whole test here, since the checks below dereference the object.
        IKBaseClass* pObject = world.m_Factory.CreateClass(KIdentType(r.m_uIdent), KIdentId(r.m_uIdent));
        ASSERT_NE(pObject, nullptr) << r.m_szName;
        for (unsigned uKind : r.m_Kinds)
        {
            EXPECT_TRUE(pObject->IsKindOfClass(uKind)) << r.m_szName << " " << uKind;
        }
        for (SRow const& other : aRows)
        {
            // Skips the row itself, leaving four foreign idents to refuse per object.
            if (other.m_uIdent != r.m_uIdent)
            {
                EXPECT_FALSE(pObject->IsKindOfClass(other.m_uIdent)) << r.m_szName << " " << other.m_szName;
            }
        }
        // Rejoining the object's type and id must give back the ident that was split to create it.
        EXPECT_EQ(KMakeIdent(pObject->GetClassType(), pObject->GetClassID()), r.m_uIdent) << r.m_szName;
        world.m_Factory.DeleteClass(pObject);
    }
}
}  // namespace
