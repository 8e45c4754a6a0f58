// The lockable mirror component: any hook accepted, the lock marker shown
// while locked until shot, an enemy lockable again from its next update, a
// crumbling zone's entity kept at the zone's world position.
#include "bridge/qCZ4EntityCpntLockable.h"

#include "bridge/qCZ4MirrorCpnt_testutil.h"

namespace
{
struct qCZ4LockableCpntTest : qCZ4MirrorCpntTest
{
    qCZ4LockableCpntTest()
    {
        AddRecorder("Spawn");
        AddRecorder("Locked");
        qCZ4EntityCpntLockableSettings* const p = AddCpnt<qCZ4EntityCpntLockableSettings>("Lock");
        Pick(p->m_oSpawnPicker, "Spawn");
        Pick(p->m_oLockedPicker, "Locked");
        Begin();
    }
    // The hook's entity and its lockable, from the hook's side.
    IKLockableEntityCpnt* Mirror(IKHook* a_pHook, qCEntity*& a_rpEntity)
    {
        a_rpEntity = Spawn(a_pHook);
        qEntityTestTakeLog();
        return a_pHook->m_pMirrorLockComponent;
    }
};
} // namespace

TEST_F(qCZ4LockableCpntTest, AnyHookPointsBackAndOnlyACrumblingZoneIsFollowed)
{
    struct
    {
        IKHook* m_pHook;
        qCVec3 m_vExpected;
    } const aRows[] = {
        {MakeHook<CZ4TestCrumblyZoneHook>(&m_oLeaf), qCVec3(7.0f, 8.0f, 9.0f)},   // world, not local
        {MakeHook<CZ4TestEnemyHook>(&m_oLeaf), qCVec3(0.0f, 0.0f, 0.0f)},
        {MakeHook<CZ4TestPlainHook>(&m_oLeaf), qCVec3(0.0f, 0.0f, 0.0f)},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_pHook->GetClassID());
        qCEntity* pEntity = nullptr;
        IKLockableEntityCpnt* const pLock = Mirror(r.m_pHook, pEntity);
        EXPECT_EQ(pLock, static_cast<IKLockableEntityCpnt*>(Cpnt<qCZ4EntityCpntLockable>(*pEntity, "Lock")));
        m_oScene.Frame();
        EXPECT_EQ(pEntity->GetPosition(), r.m_vExpected);
        pEntity->Despawn(true);
        EXPECT_EQ(r.m_pHook->m_pMirrorLockComponent, nullptr);
    }
}

// Shot, a crumbling zone shows no lock again (unlocking still hides it); an
// enemy's flag clears at its next update, so the next lock shows again.
TEST_F(qCZ4LockableCpntTest, ShotHooksStayUnmarkedExceptEnemiesAfterAnUpdate)
{
    struct
    {
        IKHook* m_pHook;
        std::vector<std::string> m_vsAfterUpdate;   // locking after the shot and an update
    } const aRows[] = {
        {MakeHook<CZ4TestCrumblyZoneHook>(&m_oLeaf), {}},
        {MakeHook<CZ4TestPlainHook>(&m_oLeaf), {}},
        {MakeHook<CZ4TestEnemyHook>(&m_oLeaf), {"on Locked"}},
    };
    for (auto const& r : aRows)
    {
        SCOPED_TRACE(r.m_pHook->GetClassID());
        qCEntity* pEntity = nullptr;
        IKLockableEntityCpnt* const pLock = Mirror(r.m_pHook, pEntity);
        ASSERT_NE(pLock, nullptr);
        pLock->OnKSpawn();
        pLock->OnKSetLocked();
        // The gun fires: unlock, then the flag.
        pLock->OnKSetUnlocked();
        pLock->m_bShot = true;
        EXPECT_EQ(qEntityTestTakeLog(), (std::vector<std::string>{"on Spawn", "on Locked", "off Locked"}));
        pLock->OnKSetLocked();
        EXPECT_EQ(qEntityTestTakeLog(), std::vector<std::string>{}) << "shot: no lock marker";
        m_oScene.Frame();
        pLock->OnKSetLocked();
        EXPECT_EQ(qEntityTestTakeLog(), r.m_vsAfterUpdate);
        pLock->OnKSetUnlocked();
        pLock->OnKDespawn();
        std::vector<std::string> const vsExpected =
            r.m_vsAfterUpdate.empty() ? std::vector<std::string>{"off Spawn"}
                                      : std::vector<std::string>{"off Locked", "off Spawn"};
        EXPECT_EQ(qEntityTestTakeLog(), vsExpected);
        pEntity->Despawn(true);
    }
}

TEST_F(qCZ4LockableCpntTest, WithoutAHookOnlyThePickersResolve)
{
    for (IKBaseClass* pObject : {static_cast<IKBaseClass*>(nullptr), static_cast<IKBaseClass*>(&m_oLeaf)})
    {
        qCEntity* const pEntity = Spawn(pObject);
        qCZ4EntityCpntLockable* const pLock = Cpnt<qCZ4EntityCpntLockable>(*pEntity, "Lock");
        EXPECT_EQ(pLock->GetHook(), nullptr);
        EXPECT_NE(pLock->m_pLockedCpnt, nullptr);
        qEntityTestTakeLog();
        pLock->OnKSpawn();
        pLock->OnKSetLocked();
        pLock->m_bShot = true;
        m_oScene.Frame();
        EXPECT_TRUE(pLock->m_bShot);
        EXPECT_EQ(qEntityTestTakeLog(), std::vector<std::string>{});
        pEntity->Despawn(true);
    }
}
