// The class factory's rows of the level passages: each class is created by
// its ident, answers its own ident and its bases' kinds, and no other passage's.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Commun/K/KMeca/Door/CKHkDoor.h"
#include "Commun/K/KMeca/Door/CKHkFoldawayBridge.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepher.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepherAuto.h"
#include "Commun/K/KMeca/Telepher/CKHkTelepherTowed.h"
#include "Commun/K/KMeca/Toll/CKHkToll.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"

namespace
{
TEST(KMecaPassageRegisterTest, RowsIdentsAndKinds)
{
    CKTestWorld w;
    struct SCase
    {
        unsigned m_uType;
        unsigned m_uId;
        unsigned m_uKey;
        // Bases' kinds only. The own key is checked separately, and this list also decides which
        // other rows' keys the object may answer.
        std::vector<unsigned> m_Kinds;  // besides its own
        char const* m_szName;
        bool m_bZonable = false;
    };
    std::vector<unsigned> const meca = {2, 766, 1022, 12, 3458};
    std::vector<unsigned> const zoned = {2, 766, 1022, 12, 3458, 15554};
    // Adds 10114, the key of the CKHkTelepher row, so the two cars listed with it must also pass
    // as that class.
    std::vector<unsigned> const car = {2, 766, 1022, 12, 3458, 15554, 10114};
    std::vector<SCase> const cases = {
        {2, 101, 6466, meca, "CKHkDoor"},
        {2, 257, 16450, meca, "CKHkFoldawayBridge"},
        {2, 259, 16578, meca, "CKHkToll"},
        {2, 158, 10114, zoned, "CKHkTelepher", true},
        {2, 246, 15746, car, "CKHkTelepherAuto", true},
        {2, 159, 10178, car, "CKHkTelepherTowed", true},
        {6, 65, 4166, {6, 12, 2566}, "CKTelepherTowedCpnt"},
    };
    for (SCase const& c : cases)
    {
        // In each row the key is the ID times 64 plus the type: 101 * 64 + 2 = 6466.
        EXPECT_EQ(KMakeIdent(c.m_uType, c.m_uId), c.m_uKey) << c.m_szName;
        IKBaseClass* pCreated = InternKCreateClassTI(c.m_uType, c.m_uId);
        // Ends the test on null, since the checks below dereference the object.
        ASSERT_NE(pCreated, nullptr) << c.m_szName;
        EXPECT_TRUE(pCreated->IsKindOfClass(c.m_uKey)) << c.m_szName;
        for (unsigned uKind : c.m_Kinds)
        {
            EXPECT_TRUE(pCreated->IsKindOfClass(uKind)) << c.m_szName << " " << uKind;
        }
        for (SCase const& other : cases)
        {
            // The relation is one-way: CKHkTelepherTowed must answer 10114, but CKHkTelepher must
            // not answer 10178.
            bool const bBase = std::find(c.m_Kinds.begin(), c.m_Kinds.end(), other.m_uKey) != c.m_Kinds.end();
            // Comparing addresses finds the row itself, which works because both loops take
            // references into the same vector.
            EXPECT_EQ(pCreated->IsKindOfClass(other.m_uKey), &other == &c || bBase)
                << c.m_szName << " " << other.m_szName;
        }
        // No row has 15554 as its key, so the loop above never proves its absence; the first three
        // rows and the last must answer false here.
        EXPECT_EQ(pCreated->IsKindOfClass(15554), c.m_bZonable) << c.m_szName << ": zonable";
        EXPECT_EQ(pCreated->GetClassType(), c.m_uType) << c.m_szName;
        EXPECT_EQ(pCreated->GetClassID(), c.m_uId) << c.m_szName;
        // Reached even after failed EXPECT checks, which do not leave the loop.
        KDeleteClass(pCreated);
    }
}
}  // namespace
