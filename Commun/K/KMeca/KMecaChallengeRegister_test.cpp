// The class factory's rows of the level challenges and inputs, the pushed
// objects and the water work: each class is created by its ident, answers
// its own ident and its bases' kinds, and no other row's.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Commun/K/KMeca/Counter/CKHkCounter.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTarget.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTargetPit.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/MovableBloc/CKHkMovableBloc.h"
#include "Commun/K/KMeca/PushBomb/CKHkPushBomb.h"
#include "Commun/K/KMeca/Switch/CKHkCheckPoint.h"
#include "Commun/K/KMeca/WaterWork/CKHkWaterWork.h"
#include "Commun/K/KMeca/LockMachineGun/CKHkLockMachineGun.h"
#include "Commun/K/KMeca/Switch/CKHkActivator.h"
#include "Commun/K/KMeca/Switch/CKHkPressionStone.h"
#include "Commun/K/KMeca/Switch/CKHkSwitch.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"

namespace
{
// Creates one object per table row through the class factory and asks it for the key of every row,
// so a class registered under another's ident, or answering a kind it should not, fails with its
// name in the message. The fourteen rows make 196 pairs; in each, true is expected just for the
// row's own key or one listed among its kinds.
TEST(KMecaChallengeRegisterTest, RowsIdentsAndKinds)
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
    // Raw keys of the bases a class has to answer besides its own. The second list is the first
    // with 15554 added, and the counter, the enemy target and the pit use it.
    std::vector<unsigned> const meca = {2, 766, 1022, 12, 3458};
    std::vector<unsigned> const zoned = {2, 766, 1022, 12, 3458, 15554};
    std::vector<unsigned> const projectileType = {IKProjectileType::c_uIdent};
    std::vector<unsigned> const cpnt = {unsigned(eIdentIKComponent), IKMecaCpnt::c_uIdent};
    std::vector<SCase> const cases = {
        {2, 241, 15426, zoned, "CKHkCounter"},
        {12, 248, 15884, projectileType, "CKNumber"},
        {2, 235, 15042, zoned, "CKHkEnemyTarget"},
        {2, 236, 15106, zoned, "CKHkEnemyTargetPit"},
        {2, 262, 16770, meca, "CKHkCheckPoint"},
        {2, 250, 16002, meca, "CKHkMovableBloc"},
        {6, 51, 3270, cpnt, "CKMovableBlocCpnt"},
        {2, 249, 15938, meca, "CKHkPushBomb"},
        {6, 48, 3078, cpnt, "CKPushBombCpnt"},
        {2, 237, 15170, meca, "CKHkWaterWork"},
        {2, 21, 1346, meca, "CKHkPressionStone"},
        {2, 238, 15234, meca, "CKHkSwitch"},
        {2, 52, 3330, meca, "CKHkActivator"},
        {2, 220, 14082, meca, "CKHkLockMachineGun"},
    };
    for (SCase const& c : cases)
    {
        // A key is the id times 64 plus the type: 241 * 64 + 2 gives 15426 for the first row. The
        // literal in the table pins the value, so a changed packing shows here.
        EXPECT_EQ(KMakeIdent(c.m_uType, c.m_uId), c.m_uKey) << c.m_szName;
        IKBaseClass* pCreated = InternKCreateClassTI(c.m_uType, c.m_uId);
        // Fatal, because the checks below call through the pointer; a null one leaves nothing to
        // delete.
        ASSERT_NE(pCreated, nullptr) << c.m_szName;
        EXPECT_TRUE(pCreated->IsKindOfClass(c.m_uKey)) << c.m_szName;
        for (unsigned uKind : c.m_Kinds)
        {
            EXPECT_TRUE(pCreated->IsKindOfClass(uKind)) << c.m_szName << " " << uKind;
        }
        for (SCase const& other : cases)
        {
            // A row may be a base of another row, so a key found among this row's kinds is
            // expected to answer too.
            bool const bBase = std::find(c.m_Kinds.begin(), c.m_Kinds.end(), other.m_uKey) != c.m_Kinds.end();
            EXPECT_EQ(pCreated->IsKindOfClass(other.m_uKey), &other == &c || bBase)
                << c.m_szName << " " << other.m_szName;
        }
        EXPECT_EQ(pCreated->GetClassType(), c.m_uType) << c.m_szName;
        EXPECT_EQ(pCreated->GetClassID(), c.m_uId) << c.m_szName;
        KDeleteClass(pCreated);
    }
}
}  // namespace
