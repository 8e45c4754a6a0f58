// The target-lock projectile type: homing by distance, the lock's messages,
// the target's touch and a full type.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KProjectiles/CKProjectileTypeBallisticPFX.h"
#include "Commun/K/KProjectiles/KTestProjectileTypes.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

namespace
{
using Lock = CKProjectileTypeTargetLock;

struct SLockWorld
{
    SLockWorld()
    {
        kproj::Log().clear();
        m_Collision.InitializeService();
        m_Graphic.m_World.m_pPages->SetServiceCollision(&m_Collision);
    }
    ~SLockWorld()
    {
        m_Graphic.m_World.m_pPages->SetServiceCollision(nullptr);
        m_Collision.Destroy();
    }
    // A type of the given capacity over fresh nodes: far rate 1, near rate 4, near distance 2.
    bool Load(Lock& a_rType, uint8_t a_u8Capacity, uint32_t a_u32Flags = 0)
    {
        kproj::SBallisticData d;
        d.m_u8Capacity = a_u8Capacity;
        d.m_u32Flags = a_u32Flags;
        for (unsigned i = 0; i < a_u8Capacity; ++i)
        {
            d.m_Nodes.push_back(&m_aNodes[i]);
        }
        CKTestMemFile file;
        kproj::WriteBallistic(&file, d, true);
        CKTestMemFile in(file.m_Bytes);
        return a_rType.Load(&in, eSerializationLevel) == 1;
    }
    kgl::CGraphicWorld m_Graphic;
    CKSrvCollision m_Collision;
    CSGBranch m_aNodes[4];
};

void PutTarget(kproj::CTarget& a_rTarget, CVector3 const& a_v)
{
    a_rTarget.m_Leaf.LocalMatrix().pos = a_v;
    a_rTarget.m_Leaf.UpdateSceneGraph(true);
}
}  // namespace

// The turn: the far rate beyond the near distance, growing to the near rate
// at distance 0; a remaining turn smaller than the step snaps; no turn when
// the direction already points at the aim. Speed kept, the direction not
// renormalised, no gravity while locked.
TEST(CKProjectileTypeTargetLockTest, HomingTurnsByDistance)
{
    SLockWorld w;
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vTarget;
        float m_fDt;
        float m_fRate;  // expected; 0 for a snap or no turn
        CVector3 m_vDirection;
    };
    SCase const aCases[] = {
        {"far", {0, 0, 10}, 0.1f, 1.0f, {}},
        {"at the near distance", {0, 0, 2}, 0.1f, 1.0f, {}},
        {"half way in", {0, 0, 1}, 0.1f, 2.5f, {}},
        {"at distance 0", {0, 0, 0}, 0.1f, 4.0f, {}},
        {"snaps", {0, 0, 10}, 2.0f, 0.0f, {0, 0, 1}},
        {"straight on", {10, 0, 0}, 0.1f, 0.0f, {1, 0, 0}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        Lock t;
        ASSERT_TRUE(w.Load(t, 1));
        kproj::CTarget target;
        PutTarget(target, c.m_vTarget);
        kproj::COwner owner;
        t.FireFrom({0, 0, 0}, {1, 0, 0}, 3.0f, &owner, &target, nullptr);
        kproj::Log().clear();
        t.UpdateProjectilePosition(0, c.m_fDt);
        Lock::SRecord const& r = t.Record(0);
        CVector3 vWanted = c.m_vDirection;
        if (c.m_fRate != 0.0f)
        {
            CVector3 const w = c.m_vTarget == g_nullVector ? g_nullVector : CVector3(0, 0, 1);
            CVector3 const delta(w.x - 1.0f, 0.0f, w.z);
            float const fDelta = std::sqrt(delta.x * delta.x + delta.z * delta.z);
            float const fStep = c.m_fRate * c.m_fDt;
            vWanted = CVector3(1.0f + delta.x * fStep / fDelta, 0.0f, delta.z * fStep / fDelta);
        }
        EXPECT_NEAR(r.m_vDirection.x, vWanted.x, 1e-5f);
        EXPECT_NEAR(r.m_vDirection.y, vWanted.y, 1e-5f);
        EXPECT_NEAR(r.m_vDirection.z, vWanted.z, 1e-5f);
        EXPECT_EQ(r.m_fSpeed, 3.0f);
        EXPECT_NEAR(r.m_vPosition.x, vWanted.x * 3.0f * c.m_fDt, 1e-5f);
        EXPECT_NEAR(r.m_vPosition.y, 0.0f, 1e-6f) << "no gravity";
        EXPECT_EQ(r.m_pTarget, &target);
        std::vector<std::string> const expected = {"target 0402", "target 0400"};
        EXPECT_EQ(kproj::Log(), expected);
        t.KillProjectile(0);
        t.Destroy();
    }
}

// The target may move the aim; a non-zero answer to 0x0402 drops the lock,
// after which the projectile falls like a ballistic one and meets the ground.
TEST(CKProjectileTypeTargetLockTest, AimMovedByTheTargetAndLockDropped)
{
    SLockWorld w;
    Lock t;
    ASSERT_TRUE(w.Load(t, 1));
    kproj::CTarget target;
    target.m_bRaiseAim = true;
    PutTarget(target, {0, -1, 10});  // raised to (0, 0, 10): straight on
    t.FireFrom({0, 0, 0}, {0, 0, 1}, 2.0f, nullptr, &target, nullptr);
    t.UpdateProjectilePosition(0, 0.5f);
    EXPECT_EQ(t.Record(0).m_vDirection, CVector3(0, 0, 1));
    target.m_uLockAnswer = 3;
    t.UpdateProjectilePosition(0, 0.5f);
    Lock::SRecord const& r = t.Record(0);
    EXPECT_EQ(r.m_pTarget, nullptr);
    EXPECT_LT(r.m_vDirection.y, 0.0f) << "gravity once the lock is gone";
    EXPECT_FALSE(t.IsProjectileNeedToBeKilled(0));
    t.KillProjectile(0);
    t.Destroy();
}

// Touching the target's volume: 0x2896 with the target, the volume's 0x04
// cleared, the lock ended; the next kill test kills, and death tells 0x2897
// with a null target, then 0x2802.
TEST(CKProjectileTypeTargetLockTest, TouchingTheTargetEndsTheProjectile)
{
    SLockWorld w;
    Lock t;
    ASSERT_TRUE(w.Load(t, 1));
    kproj::CTarget target;
    PutTarget(target, {0, 0, 10});
    kproj::COwner owner;
    t.FireFrom({0, 0, 0}, {0, 0, 1}, 2.0f, &owner, &target, nullptr);
    Lock::SRecord& r = t.Record(0);
    ASSERT_NE(r.m_pVolume, nullptr);
    CKDynamicBoundingSphere otherVolume, targetVolume;
    otherVolume.m_pOwner = &owner;
    targetVolume.m_pOwner = &target;
    kproj::CHandCollision other, touch;
    other.m_pVolume1 = touch.m_pVolume1 = r.m_pVolume;
    other.m_pVolume2 = &otherVolume;
    touch.m_pVolume2 = &targetVolume;
    other.m_pNext = &touch;
    r.m_pVolume->m_pCollisionResults = &other;
    t.ComputeBoundingCollision(0);
    EXPECT_TRUE(t.IsProjectileNeedToBeKilled(0));
    EXPECT_EQ(r.m_pTarget, nullptr);
    EXPECT_EQ(r.m_u8State & Lock::eStateHit, Lock::eStateHit);
    EXPECT_EQ(r.m_pVolume->m_ui8BVFlags & 0x04, 0);
    r.m_pVolume->m_pCollisionResults = nullptr;
    t.KillProjectile(0);
    std::vector<std::string> const expected = {"owner 2896 target", "owner 2897 null",
                                               "owner 2802 (0.0000 0.0000 0.0000)"};
    EXPECT_EQ(kproj::Log(), expected);
    t.Destroy();
}

// The target's own end kills the projectile: an enemy target killed, a
// target whose node is hidden; dying still locked tells 0x2897 with it.
TEST(CKProjectileTypeTargetLockTest, KilledOrHiddenTargetKillsTheProjectile)
{
    SLockWorld w;
    for (int iCase = 0; iCase < 3; ++iCase)
    {
        SCOPED_TRACE(iCase);
        kproj::Log().clear();
        Lock t;
        ASSERT_TRUE(w.Load(t, 1));
        kenemy::CTestHkEnemy enemy;  // built killed
        CSGBranch enemyNode;
        enemy.m_apRefs[1] = &enemyNode;
        kproj::CTarget target;
        PutTarget(target, {0, 0, 10});
        IKHook* pTarget = iCase == 0 ? static_cast<IKHook*>(&enemy) : &target;
        kproj::COwner owner;
        t.FireFrom({0, 0, 0}, {0, 0, 1}, 2.0f, &owner, pTarget, nullptr);
        if (iCase == 1)
        {
            target.m_Leaf.m_ui32Flags |= CSGLeaf::eFlagHidden;
        }
        EXPECT_EQ(t.IsProjectileNeedToBeKilled(0), iCase != 2);
        enemy.SetKilled(false);
        EXPECT_FALSE(iCase == 0 && t.IsProjectileNeedToBeKilled(0)) << "a live enemy";
        t.KillProjectile(0);
        ASSERT_FALSE(kproj::Log().empty());
        EXPECT_EQ(kproj::Log()[0], iCase == 0 ? "owner 2897 ?" : "owner 2897 target");
        enemy.m_apRefs[1] = nullptr;
        t.Destroy();
    }
}

// A full type fires nothing and tells the owner argument 0x2897 with the target.
TEST(CKProjectileTypeTargetLockTest, FullTypeTellsTheOwner)
{
    SLockWorld w;
    Lock t;
    ASSERT_TRUE(w.Load(t, 1));
    kproj::CTarget target;
    kproj::COwner owner("shooter");
    t.FireFrom({0, 0, 0}, {0, 0, 1}, 2.0f, &owner, &target, nullptr);
    t.FireFrom({0, 0, 0}, {0, 0, 1}, 2.0f, &owner, &target, nullptr);
    t.FireFrom({0, 0, 0}, {0, 0, 1}, 2.0f, nullptr, &target, nullptr);  // no owner: no one to tell
    EXPECT_EQ(t.m_ui8ActiveCount, 1);
    std::vector<std::string> const expected = {"shooter 2897 target"};
    EXPECT_EQ(kproj::Log(), expected);
    // The ballistic slot fires without a target: it flies as a ballistic one.
    t.KillProjectile(0);
    kproj::Log().clear();
    t.FireFrom({0, 0, 0}, {0, 0, 1}, 2.0f, &owner, nullptr);
    EXPECT_EQ(t.Record(0).m_pTarget, nullptr);
    t.UpdateProjectilePosition(0, 0.5f);
    EXPECT_LT(t.Record(0).m_vPosition.y, 0.0f);
    EXPECT_TRUE(kproj::Log().empty());
    t.KillProjectile(0);
    t.Destroy();
}
