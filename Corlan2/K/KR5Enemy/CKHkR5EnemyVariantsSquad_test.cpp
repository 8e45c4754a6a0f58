// The enemy group's types 9, 18 and 19 through a squad: the hook and the
// component the group's tables name, made by the class factory, put in a
// squad's pool, spawned and placed by the squad's choreography.
#include <gtest/gtest.h>

#include "Commun/K/KSquad/CKChoreography.h"
#include "Commun/K/KSquad/CKGrpPoolSquad.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Commun/K/KSquad/KTestSquad.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5InvincibleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5JetPackEnemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5TurtleEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5InvincibleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5JetPackEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5TurtleEnemyCpnt.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"

// Each case starts from a fresh world: the group's tables give the two class identifiers, the
// class factory makes the objects, and a squad takes the pair out of a pool and places it. Squad,
// pool, leaf and group are locals while the hook and component come from the factory, so the end
// of the body has to cut the links between them in a fixed order before anything is deleted.
TEST(CKGrpR5EnemyVariants, TypesNineEighteenAndNineteenSpawnTheirHookAndComponent)
{
    struct SCase
    {
        uint8_t m_u8Type;
        unsigned m_uHook, m_uCpnt;
        uint8_t m_u8FirstState;  // after the squad's placement
    };
    SCase const aCases[] = {
        {9, CKHkR5InvincibleEnemy::c_uIdent, CKR5InvincibleEnemyCpnt::c_uIdent, CKHkR5Enemy::eStateRespawn},
        {18, CKHkR5JetPackEnemy::c_uIdent, CKR5JetPackEnemyCpnt::c_uIdent, CKHkR5Enemy::eStateRespawn},
        {19, CKHkR5TurtleEnemy::c_uIdent, CKR5TurtleEnemyCpnt::c_uIdent, CKHkR5TurtleEnemy::eStateMove},
    };
    for (SCase const& c : aCases)
    {
        ksquadtest::SSquadWorld w;
        CKGrpR5Enemy group;
        // The enemy looks its group up in slot 0 of the game's level objects, so the group must be
        // there before the hook is initialized and spawned.
        w.m_Game.m_apLevelObjects[0] = &group;
        unsigned const uHookId = group.GetEnemyClassIdent(c.m_u8Type);
        unsigned const uCpnt = group.GetEnemyCpntClassIdent(c.m_u8Type);
        // The hook table gives an identifier that still needs the type 2 beside it, while the
        // component table gives a full one that is split into type and id. That is why the check
        // below builds a full identifier for the hook alone.
        IKBaseClass* pHookMade = InternKCreateClassTI(2, uHookId);
        IKBaseClass* pCpntMade = InternKCreateClassTI(KIdentType(uCpnt), KIdentId(uCpnt));
        auto* pEnemy = dynamic_cast<IKHkEnemy*>(pHookMade);
        auto* pCpnt = dynamic_cast<CKEnemyCpnt*>(pCpntMade);
        // The unary plus turns the 8-bit type into an int, so a failure prints a number and not a
        // character.
        ASSERT_TRUE(pEnemy && pCpnt) << +c.m_u8Type;
        EXPECT_EQ(KMakeIdent(2, uHookId), c.m_uHook) << +c.m_u8Type;
        EXPECT_EQ(uCpnt, c.m_uCpnt) << +c.m_u8Type;
        EXPECT_TRUE(pEnemy->IsKindOfClass(c.m_uHook) && pCpnt->IsKindOfClass(c.m_uCpnt));

        // In a pool, asleep and hidden until the squad spawns it.
        CSGLeaf leaf;
        leaf.m_ui32Flags |= CSGLeaf::eFlagHidden;
        pEnemy->m_apRefs[1] = &leaf;
        pEnemy->m_u32Flags |= eLifeAsleep;
        pEnemy->m_u8EnemyType = c.m_u8Type;
        pEnemy->Initialize();
        pEnemy->Start();
        CKGrpPoolSquad pool;
        pool.m_Components.Add(pCpnt);
        pool.AddHookToList(pEnemy);
        CKChoreoKey key;
        // The key's one place is (3, 0, 2); the position checks after the spawn expect x and z
        // within 0.11 of it.
        ksquadtest::FillKey(key, {{{3.0f, 0.0f, 2.0f}, {0.0f, 0.0f, -1.0f}, 0, 0}}, 100.0f, 0);
        CKChoreography choreo;
        choreo.m_apKeys[0] = &key;
        choreo.m_u8KeyCount = 1;
        ksquadtest::SSquadData d;
        d.m_States.resize(1);
        d.m_States[0].m_pChoreography = &choreo;
        d.m_Entries.push_back({&pool, 0, 1, 0});
        CKGrpSquad squad;
        ASSERT_EQ(ksquadtest::LoadFrom(squad, ksquadtest::SquadFile(d)), 1);
        ASSERT_EQ(squad.PostLoad(eSerializationLevel), 1);
        w.m_World.m_Core.KAwakeGroup(&squad, true);
        squad.Spawn();
        EXPECT_EQ(pEnemy->m_pSquad, &squad) << +c.m_u8Type;
        EXPECT_EQ(pEnemy->m_pEnemyCpnt, pCpnt);
        EXPECT_FALSE(leaf.IsHidden()) << "shown once spawned";
        IKHkEnemy* const* pList = group.GetEnemiesList();
        EXPECT_TRUE(pList && pList[0] == pEnemy) << "in the group's list";
        // A static_cast checks nothing at run time, so the type number has to pick the class that
        // the factory really made.
        uint8_t const u8State = c.m_u8Type == 19 ? static_cast<CKHkR5TurtleEnemy*>(pEnemy)->GetState()
                                                 : static_cast<CKHkR5Enemy*>(pEnemy)->GetState();
        EXPECT_EQ(u8State, c.m_u8FirstState) << +c.m_u8Type;
        EXPECT_NEAR(pEnemy->m_vPosition.x, 3.0f, 0.11f) << "at its choreography place";
        EXPECT_NEAR(pEnemy->m_vPosition.z, 2.0f, 0.11f);

        // Squad and pool are destroyed after the hook has been deleted, so their list heads and
        // the hook's own link are emptied first; otherwise they would still point at a deleted
        // object.
        squad.m_SpawnTrigger.m_ppEvents = nullptr;
        squad.m_SpawnTrigger.m_ui32Count = 0;
        squad.m_pFirstHook = nullptr;
        pool.m_pFirstHook = nullptr;
        pEnemy->m_pNext = nullptr;
        pEnemy->OnPreDespawn();
        pEnemy->m_apRefs[1] = nullptr;
        pEnemy->Destroy();
        pCpnt->Destroy();
        KDeleteClass(pHookMade);
        KDeleteClass(pCpntMade);
        // The group is destroyed before the world at the end of the pass, so the world gets its
        // own group back and keeps no pointer to a dead one.
        w.m_Game.m_apLevelObjects[0] = &w.m_EnemyGroup;
    }
}
