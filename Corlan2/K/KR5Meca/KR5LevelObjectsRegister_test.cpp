// The class factory's rows of the slot machine and its component, the
// movable character, the shopping area and the three ambience hooks: each is
// created by its ident, answers its own ident and its bases' kinds, and no
// other row's.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Commun/K/KMovableCharacter/CKHkMovableCharacter.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"

namespace
{
TEST(KR5LevelObjectsRegisterTest, RowsIdentsAndKinds)
{
    CKTestWorld w;
    struct SCase
    {
        unsigned m_uType;
        unsigned m_uId;
        unsigned m_uKey;
        std::vector<unsigned> m_Kinds;  // besides its own
        char const* m_szName;
    };
    std::vector<unsigned> const meca = {2, 766, 1022, 12, 3458};
    std::vector<unsigned> const hook = {2, 766, 1022, 12};
    std::vector<SCase> const cases = {
        {2, 260, 16642, meca, "CKHkSlotMachine"},
        {6, 62, 3974, {2566, 6, 12}, "CKSMCpnt"},
        {2, 208, 13314, hook, "CKHkMovableCharacter"},
        {2, 9, 578, hook, "CKHkShoppingArea"},  // on the mechanism base, not of its kind
        {2, 231, 14786, hook, "CKHkDynamicObject"},
        {2, 7, 450, hook, "CKHkFireWork"},
        {2, 251, 16066, hook, "CKHkParticlesSequencer"},
    };
    for (SCase const& c : cases)
    {
        EXPECT_EQ(KMakeIdent(c.m_uType, c.m_uId), c.m_uKey) << c.m_szName;
        IKBaseClass* pCreated = InternKCreateClassTI(c.m_uType, c.m_uId);
        ASSERT_NE(pCreated, nullptr) << c.m_szName;
        EXPECT_TRUE(pCreated->IsKindOfClass(c.m_uKey)) << c.m_szName;
        for (unsigned uKind : c.m_Kinds)
        {
            EXPECT_TRUE(pCreated->IsKindOfClass(uKind)) << c.m_szName << " " << uKind;
        }
        for (SCase const& other : cases)
        {
            bool const bBase = std::find(c.m_Kinds.begin(), c.m_Kinds.end(), other.m_uKey) != c.m_Kinds.end();
            EXPECT_EQ(pCreated->IsKindOfClass(other.m_uKey), &other == &c || bBase) << c.m_szName << " " << other.m_szName;
        }
        EXPECT_EQ(pCreated->IsKindOfClass(3458), c.m_Kinds == meca) << c.m_szName << ": a mechanism or not";
        EXPECT_EQ(pCreated->GetClassType(), c.m_uType) << c.m_szName;
        EXPECT_EQ(pCreated->GetClassID(), c.m_uId) << c.m_szName;
        KDeleteClass(pCreated);
    }
    EXPECT_EQ(CKHkMovableCharacter::c_uFactoryRevision, 5u) << "the factory's third number, kept and ignored";
}
}  // namespace
