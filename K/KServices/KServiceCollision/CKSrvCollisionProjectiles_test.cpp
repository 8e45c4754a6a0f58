// The collision service's projectile pool and projectile pass: handing out
// and releasing pool volumes, contacts per target and fine volume, which side
// gets a record, and the order of the 0x0301 messages.
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KServices/KServiceCollision/KTestCollision.h"
#include "SceneLib/src/LwFrame.h"

namespace
{
using kcollision::Log;
using kcollision::SLevelRecord;

constexpr uint8_t c_u8ProjectileHit = CKSrvCollision::c_u8FlagAwakeForProjectiles;
constexpr uint8_t c_u8ProjectileOwnList = CKSrvCollision::c_u8FlagOwnList;

// Gives each test a service, target spheres and owners that write the messages they receive into a
// shared log, from which the tests read order and content.
class CProjectilePassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log outlives a single test, so leftovers from the one before would spoil the
        // comparison.
        Log().clear();
        m_Service.InitializeService();
    }
    void TearDown() override
    {
        // The service goes first, since it may still list spheres and write to them while it shuts
        // down.
        m_Service.Destroy();
        for (CKBoundingSphere& s : m_Spheres)
        {
            s.Destroy();
        }
    }
    static void MoveTo(CSGLeaf& a_Leaf, float a_fX)
    {
        a_Leaf.LocalMatrix().pos = {a_fX, 0.0f, 0.0f};
        // Setting the local position is not enough: the world matrix, which GetProjectile reads,
        // follows with this update.
        a_Leaf.UpdateSceneGraph(true);
    }
    // A target sphere named by its index.
    CKBoundingSphere& Sphere(float a_fX, IKSerializable* a_pOwner, float a_fRadius = 1.0f, uint8_t a_u8Flags = c_u8ProjectileHit)
    {
        // A deque keeps references to earlier elements valid when it grows at the end, so the
        // tests can hold several spheres at once.
        CKBoundingSphere& s = m_Spheres.emplace_back();
        s.m_ui16BVProperties = uint16_t(m_Spheres.size() - 1);
        s.m_fRadius = a_fRadius;
        s.m_ui8BVFlags = a_u8Flags;
        s.m_pOwner = a_pOwner;
        MoveTo(s, a_fX);
        return s;
    }
    // A pool projectile as a caller sets it up: placed, named 100 + n, awake for projectile tests.
    IKBoundingVolume* Shoot(float a_fX, IKSerializable* a_pOwner, uint8_t a_u8Extra = 0)
    {
        IKBoundingVolume* p = m_Service.GetProjectile();
        if (p)
        {
            MoveTo(*p, a_fX);
            // Removes the dynamic flag that GetProjectile sets and adds the one for projectile
            // tests, without which the pass would skip the shot.
            p->m_ui8BVFlags = uint8_t((p->m_ui8BVFlags & ~CKSrvCollision::c_u8FlagDynamic) | c_u8ProjectileHit | a_u8Extra);
            // The counter rises only for shots that the pool could serve: the first is 100, the
            // second 101.
            p->m_ui16BVProperties = uint16_t(100 + m_iShots++);
            p->m_fRadius = 1.0f;
            p->m_pOwner = a_pOwner;
        }
        return p;
    }
    // Each inner list is one target group in the order of its volumes, so the first sphere of a
    // longer list is the coarse one. An empty list makes a group without volumes.
    int Load(std::vector<std::vector<IKSerializable*>> a_Targets)
    {
        SLevelRecord level;
        level.m_Pool = kcollision::PoolOf(m_Service);
        level.m_Targets = std::move(a_Targets);
        return kcollision::LoadRecord(m_Service, level.Write(m_Table), m_Table);
    }
    void Run()
    {
        kcollision::CClock clock;
        m_Service.Update(&clock);
    }

    // Declared before the service and the spheres, so it is constructed before them and destroyed
    // after them.
    kgl::CGraphicWorld m_W;
    CKSrvCollision m_Service;
    std::deque<CKBoundingSphere> m_Spheres;
    kcollision::COwner m_a{"a"}, m_b{"b"}, m_c{"c"}, m_p{"p"}, m_q{"q"};
    std::vector<IKSerializable*> m_Table;
    int m_iShots = 0;
};

// A record reads as both volumes, then contact set, projectile index, target index and volume
// index. So v100-v4/102,0,1,3 is set 102, projectile 0, group 1 and the fourth volume of that
// group.
TEST_F(CProjectilePassTest, ContactsPerTargetAndFineVolumeAndWhichSideIsTold)
{
    CKBoundingSphere& s0 = Sphere(0, &m_a);
    CKBoundingSphere& s1 = Sphere(0, &m_b, 5.0f);  // coarse
    CKBoundingSphere& s2 = Sphere(0.5f, &m_b);
    CKBoundingSphere& s3 = Sphere(10, &m_b);  // missed
    CKBoundingSphere& s4 = Sphere(-0.5f, &m_b);
    CKBoundingSphere& s5 = Sphere(0, nullptr);  // no owner, no flag 128
    CKBoundingSphere& s6 = Sphere(0, nullptr);  // a first volume without owner
    CKBoundingSphere& s7 = Sphere(0, &m_c);
    CKBoundingSphere& s8 = Sphere(0, &m_c, 1.0f, 0);  // not awake for projectiles
    // The six groups cover a single volume, a coarse volume with three finer ones, one without an
    // owner, an empty group, a first volume without an owner, and one asleep for projectiles. The
    // shot has radius 1, so the sphere at 10 is out of reach while those at 0.5 and -0.5 overlap
    // it.
    ASSERT_EQ(Load({{&s0}, {&s1, &s2, &s3, &s4}, {&s5}, {}, {&s6, &s7}, {&s8}}), 1);
    ASSERT_NE(Shoot(0, &m_p), nullptr);
    Run();
    // Numbers run on across groups: group 0 takes set 100, the two fine hits 101 and 102, the
    // ownerless sphere 103 and v7 104. The lists show the latest contact first, and neither the
    // coarse v1 nor the sleeping v8 appears.
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "a 0301: v100-v0/100,0,0,0",
                         "b 0301: v100-v4/102,0,1,3 v100-v2/101,0,1,1",
                         // target 4's record for v7 is listed, its first volume has no one to tell
                         "p 0301: v100-v7/104,0,4,1 v100-v5/103,0,2,0 v100-v4/102,0,1,3 v100-v2/101,0,1,1 "
                         "v100-v0/100,0,0,0",
                     }));
    EXPECT_EQ(kcollision::Records(m_Service.m_pTargets[4].m_pCollisions), "v100-v7/104,0,4,1");
    EXPECT_EQ(m_Service.m_pTargets[2].m_pCollisions, nullptr) << "no target-side record without an owner";
    // Each contact has its own contact set.
    EXPECT_NE(g_aContactSet[101].m_ui32Mask, 0u);
    EXPECT_NE(g_aContactSet[102].m_ui32Mask, 0u);
    // The two fine spheres lie on opposite sides of the shot, so equal points would mean that one
    // contact had overwritten the other.
    EXPECT_NE(g_aContactSet[101].m_v3WorldContactPoint.x, g_aContactSet[102].m_v3WorldContactPoint.x);
}

// Two shots against two single-volume groups make four contacts, sets 100 to 103. One shot and one
// target keep their own lists, so p and b get no message.
TEST_F(CProjectilePassTest, OwnListsTakeTheRecordsAndTargetsAreToldBeforeProjectiles)
{
    CKBoundingSphere& s0 = Sphere(0, &m_a);
    CKBoundingSphere& s1 = Sphere(0, &m_b, 1.0f, c_u8ProjectileHit | c_u8ProjectileOwnList);
    ASSERT_EQ(Load({{&s0}, {&s1}}), 1);
    IKBoundingVolume* pOwnList = Shoot(0, &m_p, c_u8ProjectileOwnList);
    ASSERT_NE(pOwnList, nullptr);
    ASSERT_NE(Shoot(0, &m_q), nullptr);
    Run();
    EXPECT_EQ(Log(), (std::vector<std::string>{
                         "a 0301: v101-v0/102,1,0,0 v100-v0/100,0,0,0",
                         "q 0301: v101-v1/103,1,1,0 v101-v0/102,1,0,0",
                     }));
    // The own list holds both of the first shot's contacts, latest first, just as a message would
    // have delivered them.
    EXPECT_EQ(kcollision::Records(static_cast<ICollision*>(pOwnList->m_pCollisionResults)),
              "v100-v1/101,0,1,0 v100-v0/100,0,0,0");
    EXPECT_EQ(kcollision::Records(static_cast<ICollision*>(s1.m_pCollisionResults)),
              "v101-v1/103,1,1,0 v100-v1/101,0,1,0");
    // Records on a volume's own list must still identify themselves as projectile contacts with a
    // contact set, because the reader has only the base type.
    for (ICollision const* p = static_cast<ICollision*>(s1.m_pCollisionResults); p; p = p->m_pNext)
    {
        EXPECT_EQ(p->GetCollisionType(), 1);
        EXPECT_TRUE(p->HasContactSet());
    }
}

TEST_F(CProjectilePassTest, AFreedProjectileKeepsThisFramesRecordsThenLandsBehindTheInUseRange)
{
    CKBoundingSphere& s0 = Sphere(0, &m_a);
    ASSERT_EQ(Load({{&s0}}), 1);
    // The third shot stands at 20, far from the target at 0. It produces no record and serves only
    // as the last in-use entry, which later fills the gap.
    IKBoundingVolume* apShot[3] = {Shoot(0, &m_p), Shoot(0, &m_q), Shoot(20, &m_c)};
    Run();
    m_Service.FreeProjectile(apShot[0]);
    // Between FreeProjectile and the next pass nothing has changed yet: record, owner and count
    // are all still there.
    EXPECT_EQ(kcollision::Records(m_Service.m_aProjectiles[0].m_pCollisions), "v100-v0/100,0,0,0");
    EXPECT_EQ(apShot[0]->m_pOwner, &m_p);
    EXPECT_EQ(m_Service.m_ui8ProjectilesInUse, 3);
    Log().clear();
    // This pass releases entry 0 before it tests anything, so the freed shot no longer hits,
    // although it still stands on the target.
    Run();
    EXPECT_EQ(apShot[0]->m_pOwner, nullptr);
    EXPECT_EQ(m_Service.m_ui8ProjectilesInUse, 2);
    EXPECT_EQ(m_Service.m_aProjectiles[2].m_pVolume, apShot[0]);
    EXPECT_EQ(m_Service.m_aProjectiles[2].m_pCollisions, nullptr);
    EXPECT_EQ(m_Service.m_aProjectiles[0].m_pVolume, apShot[2]) << "the last in use took its place";
    EXPECT_EQ(m_Service.m_aProjectiles[1].m_pVolume, apShot[1]);
    // Shot 101 kept index 1, because the swap touched entries 0 and 2 only. The contact sets start
    // again at 100.
    EXPECT_EQ(Log(), (std::vector<std::string>{"a 0301: v101-v0/100,1,0,0", "q 0301: v101-v0/100,1,0,0"}));
    // The released volume is the next one handed out.
    EXPECT_EQ(m_Service.GetProjectile(), apShot[0]);
}

TEST_F(CProjectilePassTest, TheFiftyFirstProjectileIsNone)
{
    // No pass runs in between, so nothing is released and each call takes the next entry until the
    // pool is used up.
    for (unsigned i = 0; i < CKSrvCollision::c_uPoolSize; ++i)
    {
        ASSERT_NE(m_Service.GetProjectile(), nullptr) << i;
    }
    EXPECT_EQ(m_Service.GetProjectile(), nullptr);
    // The refused call must not raise the count, or the pass would read past the end of the pool.
    EXPECT_EQ(m_Service.m_ui8ProjectilesInUse, CKSrvCollision::c_uPoolSize);
}

TEST_F(CProjectilePassTest, GetProjectileResetsWhatItListsAndKeepsTheRest)
{
    struct Case
    {
        uint8_t m_u8Before, m_u8After;
    };
    // Kept: 1, 64, 128; set: 2, 8, 16, 32; cleared: 4.
    for (Case const& c : {Case{0x00, 0x3A}, Case{0xFF, 0xFB}, Case{0x45, 0x7B}, Case{0x84, 0xBA}})
    {
        SCOPED_TRACE(int(c.m_u8Before));
        // Looks up the entry that the next GetProjectile will hand out, so that it can be filled
        // with old values first. The index rises with each case, so each one gets another volume.
        auto* pNext = static_cast<CKDynBSphereProjectile*>(m_Service.m_aProjectiles[m_Service.m_ui8ProjectilesInUse].m_pVolume);
        pNext->m_ui8BVFlags = c.m_u8Before;
        pNext->m_ui8BVType = 7;
        pNext->m_ui16BVProperties = 9;
        // The collision value is not among the fields that GetProjectile resets, so it has to come
        // back unchanged.
        pNext->m_ui32CollisionValue = 1234;
        pNext->SetVelocity(CVector3(1, 2, 3));
        pNext->m_v3PreviousPosition = CVector3(7, 7, 7);
        pNext->LocalMatrix().pos = {4.0f, 5.0f, 6.0f};
        pNext->UpdateSceneGraph(true);
        ASSERT_EQ(m_Service.GetProjectile(), pNext);
        EXPECT_EQ(pNext->m_ui8BVFlags, c.m_u8After);
        EXPECT_EQ(pNext->m_ui8BVType, 0);
        EXPECT_EQ(pNext->m_ui16BVProperties, 0);
        EXPECT_EQ(pNext->m_ui32CollisionValue, 1234u);
        CVector3 const v = pNext->GetVelocity();
        EXPECT_EQ(v.x, 0.0f);
        EXPECT_EQ(v.y, 0.0f);
        EXPECT_EQ(v.z, 0.0f);
        // Both positions must come from the world matrix set above, not from the old 7, 7, 7.
        for (CVector3 const& p : {pNext->m_v3PreviousPosition, pNext->m_v3CurrentPosition})
        {
            EXPECT_EQ(p.x, 4.0f);
            EXPECT_EQ(p.y, 5.0f);
            EXPECT_EQ(p.z, 6.0f);
        }
    }
}
}  // namespace

namespace
{
// A pool projectile on its own list is listed for the frame; the pool's
// release must not leave it listed, or the level's release writes into it.
TEST_F(CProjectilePassTest, ReleasingThePoolForgetsTheListedPoolVolumes)
{
    CKBoundingSphere& s0 = Sphere(0, &m_a);
    ASSERT_EQ(Load({{&s0}}), 1);
    // The own-list flag is what makes the pass enter this pool volume in m_apListed.
    IKBoundingVolume* pShot = Shoot(0, &m_p, c_u8ProjectileOwnList);
    ASSERT_NE(pShot, nullptr);
    Run();
    // Makes sure that the volume really was listed; otherwise the count of 0 below would prove
    // nothing.
    ASSERT_NE(pShot->m_pCollisionResults, nullptr);
    m_Service.DestroyService();
    // With the count at 0, a later reset has no pointer left to follow into the released pool.
    EXPECT_EQ(m_Service.m_ui32ListedCount, 0u);
    m_Service.Destroy();  // once wrote into the released volume
}
}  // namespace
