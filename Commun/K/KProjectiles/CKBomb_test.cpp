// The bomb: its throw, the fuse lit at the first impact and its sparks, the
// explosion, volume contacts with the leader's kick, the ground and rest.
#include "Commun/K/KProjectiles/CKBomb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <vector>

#include "Commun/K/KHero/KTestHeroGround.h"
#include "Commun/K/KProjectiles/KTestProjectileTypes.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace
{
bool LoadBomb(CKBomb& a_rBomb, kproj::SBombData a_D, std::vector<CSGBranch>& a_rNodes)
{
    a_D.m_Nodes.clear();
    for (unsigned i = 0; i < a_D.m_u8Capacity; ++i)
    {
        a_D.m_Nodes.push_back(&a_rNodes[i]);
    }
    CKTestMemFile file;
    kproj::WriteBomb(&file, a_D);
    CKTestMemFile in(file.m_Bytes);
    return a_rBomb.Load(&in, eSerializationLevel) == 1 && in.m_uPosition == file.m_Bytes.size();
}

// The flat ground of the heroes' fixtures with the collision service's pool.
struct SBombWorld
{
    SBombWorld()
    {
        kproj::Log().clear();
        m_bImported = m_World.Import();
        m_World.m_Collision.InitializeService();
        m_World.m_Collision.m_pScratchPad = m_World.m_Pad.data();
    }
    khero::CHeroGroundWorld m_World;
    bool m_bImported = false;
};
}  // namespace

TEST(CKBombTest, LoadLandsEveryFieldAndFailsLeavingNothing)
{
    SBombWorld w;
    ASSERT_TRUE(w.m_bImported);
    std::vector<CSGBranch> nodes(2);
    CParticlesNodeFx aSparks[5];
    CKExplosionFxData explosion;
    explosion.m_fLargestRadius = 4.0f;
    CKShadowCpnt shadow;
    kproj::SBombData d;
    d.m_u32Flags = 1;
    d.m_Effects = {&aSparks[0], &aSparks[1], &aSparks[2], &aSparks[3], &aSparks[4]};
    d.m_pExplosion = &explosion;
    d.m_pShadow = &shadow;
    d.m_u32HitIndex = 3;
    d.m_Nodes = {&nodes[0], &nodes[1]};
    // One value per tuning field, so that no two can trade places unseen.
    float const afTuning[8] = {10.0f, 0.5f, 0.125f, 0.25f, 3.0f, 1.0f, 7.0f, 8.0f};
    std::copy(std::begin(afTuning), std::end(afTuning), d.m_afTuning);
    CKTestMemFile file;
    ASSERT_TRUE(kproj::WriteBomb(&file, d));
    CKBomb bomb;
    CKTestMemFile in(file.m_Bytes);
    ASSERT_EQ(bomb.Load(&in, eSerializationLevel), 1);
    EXPECT_EQ(in.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(bomb.m_fGravity, 10.0f);
    EXPECT_EQ(bomb.m_fRestitution, 0.5f);
    EXPECT_EQ(bomb.m_fDrag, 0.125f);
    EXPECT_EQ(bomb.m_fRadius, 0.25f);
    EXPECT_EQ(bomb.m_fFuseTime, 1.0f);
    EXPECT_EQ(bomb.m_fTrailSpeed, 3.0f);
    EXPECT_EQ(bomb.m_afReserved[0], 7.0f);
    EXPECT_EQ(bomb.m_afReserved[1], 8.0f);
    for (unsigned i = 0; i < CKBomb::eEffectCount; ++i)
    {
        EXPECT_EQ(bomb.m_apEffects[i], &aSparks[i]) << i;
    }
    EXPECT_EQ(bomb.m_GroundQuery.m_fSecondDepthTolerance, 0.5f);
    EXPECT_EQ(bomb.m_apEffects[CKBomb::eTrail], &aSparks[4]);
    EXPECT_EQ(bomb.m_Explosion.m_fLargestRadius, 4.0f);
    EXPECT_EQ(bomb.m_pShadowCpnt, &shadow);
    EXPECT_EQ(bomb.m_u32HitIndex, 3u);
    EXPECT_EQ(bomb.Record(1).m_pNode, &nodes[1]);
    EXPECT_TRUE(nodes[1].IsHidden());
    EXPECT_EQ(bomb.Record(1).m_vDirection, g_unitZVector);
    for (size_t uCut = 0; uCut < file.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile cut(std::vector<unsigned char>(file.m_Bytes.begin(), file.m_Bytes.begin() + long(uCut)));
        ASSERT_EQ(bomb.Load(&cut, eSerializationLevel), 0) << uCut;
        EXPECT_EQ(bomb.m_ppRecords, nullptr);
        EXPECT_EQ(bomb.m_pShadowCpnt, nullptr);
        EXPECT_EQ(bomb.m_apEffects[0], nullptr);
    }
    kproj::SBombData wrong = d;
    wrong.m_pShadow = &explosion;  // not a shadow component
    CKTestMemFile bad;
    kproj::WriteBomb(&bad, wrong);
    CKTestMemFile badIn(bad.m_Bytes);
    EXPECT_EQ(bomb.Load(&badIn, eSerializationLevel), 0);
    EXPECT_EQ(bomb.m_ppRecords, nullptr);
}

// The throw: the arc reaches the aim point at horizontal speed v; a moving
// target is led by its velocity over L / v x the lead factor (factor 0: the
// target itself); past 999 the speed is cut; no horizontal distance (or no
// speed) throws straight up or down.
TEST(CKBombTest, FireAtLeadsTheTargetAndCapsTheSpeed)
{
    SBombWorld w;
    std::vector<CSGBranch> nodes(1);
    CVector3 const vVelocity(2, 0, 1);
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vTarget;
        CVector3 const* m_pVelocity;
        float m_fLead;
        float m_fSpeed;
        CVector3 m_vAim;  // where the arc goes; the vertical direction when there is no distance
        bool m_bVertical;
    };
    SCase const aCases[] = {
        {"still target", {6, 1, 8}, nullptr, 0.0f, 5.0f, {6, 1, 8}, false},
        {"lead factor 0", {6, 1, 8}, &vVelocity, 0.0f, 5.0f, {6, 1, 8}, false},
        {"led", {6, 1, 8}, &vVelocity, 0.5f, 5.0f, {6 + 2 * 1.0f, 1, 8 + 1 * 1.0f}, false},
        {"straight above", {0, 5, 0}, nullptr, 0.0f, 5.0f, {0, 1, 0}, true},
        {"straight below", {0, -5, 0}, nullptr, 0.0f, 5.0f, {0, -1, 0}, true},
        {"no speed", {3, -1, 4}, nullptr, 0.0f, 0.0f, {0, -1, 0}, true},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        CKBomb bomb;
        kproj::SBombData d;
        d.m_u8Capacity = 1;
        ASSERT_TRUE(LoadBomb(bomb, d, nodes));
        bomb.FireAt({0, 0, 0}, c.m_vTarget, c.m_fSpeed, nullptr, c.m_pVelocity, c.m_fLead);
        ASSERT_EQ(bomb.m_ui8ActiveCount, 1);
        CKBomb::SRecord const& r = bomb.Record(0);
        EXPECT_EQ(r.m_u32Flags, CKBomb::c_u32Alive);
        if (c.m_bVertical)
        {
            EXPECT_EQ(r.m_vDirection, c.m_vAim);
            EXPECT_EQ(r.m_fSpeed, c.m_fSpeed);
        }
        else
        {
            float const fL = std::hypot(c.m_vAim.x, c.m_vAim.z);
            float const fT = fL / c.m_fSpeed;
            CVector3 const v(r.m_vDirection.x * r.m_fSpeed, r.m_vDirection.y * r.m_fSpeed,
                             r.m_vDirection.z * r.m_fSpeed);
            EXPECT_NEAR(v.x * fT, c.m_vAim.x, 1e-4f);
            EXPECT_NEAR(v.z * fT, c.m_vAim.z, 1e-4f);
            EXPECT_NEAR(v.y * fT - 0.5f * bomb.m_fGravity * fT * fT, c.m_vAim.y, 1e-4f);
        }
        bomb.KillProjectile(0);
    }
    CKBomb bomb;
    kproj::SBombData d;
    d.m_u8Capacity = 1;
    ASSERT_TRUE(LoadBomb(bomb, d, nodes));
    bomb.FireAt({0, 0, 0}, {0.01f, 5000, 0}, 5.0f, nullptr, nullptr, 0.0f);
    EXPECT_EQ(bomb.Record(0).m_fSpeed, 999.0f);
    bomb.FireAt({0, 0, 0}, {1, 0, 0}, 5.0f, nullptr, nullptr, 0.0f);  // full: nothing
    EXPECT_EQ(bomb.m_ui8ActiveCount, 1);
    bomb.KillProjectile(0);
}

// Dropped on the flat: the fuse lights at the first bounce; the sparks go to
// the effect of the fuse's quarter; past the fuse time the bomb explodes at
// its position lowered by its radius, owner type 1, properties 580, the
// volume's owner as the explosion's.
TEST(CKBombTest, FuseSparksByQuarterThenExplodes)
{
    SBombWorld w;
    ASSERT_TRUE(w.m_bImported);
    std::vector<CSGBranch> nodes(1);
    CParticlesNodeFx aEffects[5];
    CKExplosionNodeFx blast;
    kproj::CFxPools pools({{CKExplosionNodeFx::c_uIdent, {&blast}}});
    CKBomb bomb;
    kproj::SBombData d;
    d.m_u8Capacity = 1;
    d.m_Effects = {&aEffects[0], &aEffects[1], &aEffects[2], &aEffects[3], &aEffects[4]};
    d.m_afTuning[4] = 100.0f;  // no trail
    d.m_afTuning[5] = 1.0f;    // fuse time
    ASSERT_TRUE(LoadBomb(bomb, d, nodes));
    kproj::COwner owner;
    bomb.FireFrom({1, 0.3f, 1}, {0, -1, 0}, 2.0f, &owner, nullptr);
    CKBomb::SRecord& r = bomb.Record(0);
    ASSERT_NE(r.m_pVolume, nullptr);
    EXPECT_EQ(r.m_pVolume->m_ui8BVType, 2);
    EXPECT_EQ(r.m_pVolume->m_ui16BVProperties, 0);
    EXPECT_EQ(r.m_pVolume->m_ui8BVFlags & 0xAC, 0xAC);
    float fValue = 0.0f;
    std::memcpy(&fValue, &r.m_pVolume->m_ui32CollisionValue, 4);
    EXPECT_EQ(fValue, 0.25f) << "the radius";
    float const fDt = 0.125f;  // exact in binary: the quarters fall on steps
    int iFrames = 0;
    while (!(r.m_u32Flags & CKBomb::c_u32FuseLit) && iFrames++ < 50)
    {
        bomb.UpdateProjectilePosition(0, fDt);
        bomb.UpdateProjectileCollision(0, fDt);
    }
    ASSERT_TRUE(r.m_u32Flags & CKBomb::c_u32FuseLit) << "lit by the bounce";
    EXPECT_EQ(r.m_fFuse, 0.0f);
    for (CParticlesNodeFx const& e : aEffects)
    {
        EXPECT_EQ(e.m_ui8PointCount, 0);
    }
    // Rest it so that the fuse alone runs: timer 0 .. 1 sparks, past 1
    // explodes. Each effect gets its first point at its quarter's first frame.
    r.m_fSpeed = 0.0f;
    int aiFirst[4] = {-1, -1, -1, -1};
    for (int i = 0; i < 9; ++i)
    {
        bomb.UpdateProjectilePosition(0, fDt);
        for (int e = 0; e < 4; ++e)
        {
            if (aiFirst[e] < 0 && aEffects[e].m_ui8PointCount > 0)
            {
                aiFirst[e] = i;
            }
        }
    }
    // Timer 0 (first), 0.375 (past a quarter), 0.625 (past a half), 0.875 (past three quarters).
    EXPECT_EQ(aiFirst[0], 0);
    EXPECT_EQ(aiFirst[1], 3);
    EXPECT_EQ(aiFirst[2], 5);
    EXPECT_EQ(aiFirst[3], 7);
    EXPECT_EQ(aEffects[4].m_ui8PointCount, 0) << "no trail below the trail speed";
    EXPECT_TRUE(r.m_u32Flags & CKBomb::c_u32Alive);
    CVector3 const vAt = r.m_vPosition;
    bomb.UpdateProjectilePosition(0, fDt);
    EXPECT_FALSE(r.m_u32Flags & CKBomb::c_u32Alive);
    EXPECT_EQ(r.m_pVolume, nullptr) << "given back";
    EXPECT_TRUE(bomb.IsProjectileNeedToBeKilled(0));
    EXPECT_EQ(blast.m_u8State & CKExplosionNodeFx::eLaunched, CKExplosionNodeFx::eLaunched);
    EXPECT_EQ(blast.GetEffectPosition(), CVector3(vAt.x, vAt.y - 0.25f, vAt.z));
    EXPECT_EQ(blast.m_Sphere.m_pBoundingOwner, &owner);
    EXPECT_EQ(blast.m_Sphere.m_u8Category, 1);
    EXPECT_EQ(blast.m_Sphere.m_u16OwnerValue, 580);
    EXPECT_FALSE(blast.m_u8State & IKFx::eStateReserved) << "unlocked";
    bomb.KillProjectile(0);
    EXPECT_EQ(bomb.m_ui8ActiveCount, 0);
    EXPECT_TRUE(nodes[0].IsHidden());
    blast.StopFx();
}

// Volume contacts: a kind-1 volume with flag bit 0 explodes the bomb at
// once; kinds 1 and 3 light the fuse and bounce it (speed x e), unless the
// other's owner is the leader, which kicks it: 10 below speed 2, up and away
// from the contact; other kinds are ignored.
TEST(CKBombTest, VolumeContactsKickBounceOrExplode)
{
    SBombWorld w;
    ASSERT_TRUE(w.m_bImported);
    ASSERT_TRUE(w.m_World.m_Leader.ExtIsLeader());
    ASSERT_FALSE(w.m_World.m_Follower.ExtIsLeader());
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Flags;
        uint8_t m_u8Kind;
        bool m_bLeader;
        float m_fSpeed;
        bool m_bExplodes, m_bLit;
        float m_fSpeedAfter;
        CVector3 m_vDirectionAfter;
    };
    float const k = 1.0f / std::sqrt(2.0f);
    SCase const aCases[] = {
        {"kind 1 with bit 0", 1, 1, false, 5.0f, true, false, 5.0f, {1, 0, 0}},
        {"kind 1 bounces", 0, 1, false, 5.0f, false, true, 2.5f, {-1, 0, 0}},
        {"kind 3 bounces", 1, 3, false, 5.0f, false, true, 2.5f, {-1, 0, 0}},
        {"kind 2 ignored", 0, 2, false, 5.0f, false, false, 5.0f, {1, 0, 0}},
        {"leader, slow", 0, 1, true, 1.0f, false, true, 10.0f, {-k, k, 0}},
        {"leader, fast", 0, 1, true, 4.0f, false, true, 2.0f, {-k, k, 0}},
        {"follower, slow", 0, 1, false, 1.0f, false, true, 0.5f, {-1, 0, 0}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        std::vector<CSGBranch> nodes(1);
        CKExplosionNodeFx blast;
        kproj::CFxPools pools({{CKExplosionNodeFx::c_uIdent, {&blast}}});
        CKBomb bomb;
        kproj::SBombData d;
        d.m_u8Capacity = 1;
        d.m_u32Flags = c.m_u32Flags;
        ASSERT_TRUE(LoadBomb(bomb, d, nodes));
        kproj::COwner owner;
        bomb.FireFrom({0, 5, 0}, {1, 0, 0}, c.m_fSpeed, &owner, nullptr);
        CKBomb::SRecord& r = bomb.Record(0);
        ASSERT_NE(r.m_pVolume, nullptr);
        CKDynamicBoundingSphere other;
        other.m_ui8BVType = c.m_u8Kind;
        other.m_pOwner = c.m_bLeader ? static_cast<IKSerializable*>(&w.m_World.m_Leader) : &w.m_World.m_Follower;
        kproj::CHandCollision hit;
        hit.m_pVolume1 = r.m_pVolume;
        hit.m_pVolume2 = &other;
        hit.m_vNormal = {1, 0, 0};  // from the bomb to the contact
        hit.m_vPoint = {0.5f, 5, 0};
        r.m_pVolume->m_pCollisionResults = &hit;
        bomb.ComputeBoundingCollision(0);
        EXPECT_EQ(!(r.m_u32Flags & CKBomb::c_u32Alive), c.m_bExplodes);
        EXPECT_EQ((r.m_u32Flags & CKBomb::c_u32FuseLit) != 0, c.m_bLit);
        EXPECT_EQ((blast.m_u8State & CKExplosionNodeFx::eLaunched) != 0, c.m_bExplodes);
        EXPECT_NEAR(r.m_fSpeed, c.m_fSpeedAfter, 1e-5f);
        EXPECT_NEAR(r.m_vDirection.x, c.m_vDirectionAfter.x, 1e-5f);
        EXPECT_NEAR(r.m_vDirection.y, c.m_vDirectionAfter.y, 1e-5f);
        if (c.m_bLit)
        {
            EXPECT_NEAR(r.m_vPosition.x, 0.25f, 1e-6f) << "the contact point less the radius";
        }
        if (r.m_pVolume)
        {
            r.m_pVolume->m_pCollisionResults = nullptr;
        }
        bomb.KillProjectile(0);
        blast.StopFx();
    }
}

// On the ground: a bomb with no ground and no edge under it dies; one at rest
// on the flat rights itself toward the vertical by 5 x dt a component, and
// the fuse, once lit, keeps burning.
TEST(CKBombTest, GroundDeathAndRightingAtRest)
{
    SBombWorld w;
    ASSERT_TRUE(w.m_bImported);
    std::vector<CSGBranch> nodes(1);
    CKBomb bomb;
    kproj::SBombData d;
    d.m_u8Capacity = 1;
    ASSERT_TRUE(LoadBomb(bomb, d, nodes));
    bomb.FireFrom({500, 5, 500}, {1, 0, 0}, 1.0f, nullptr, nullptr);
    bomb.UpdateProjectilePosition(0, 0.1f);
    bomb.UpdateProjectileCollision(0, 0.1f);
    EXPECT_TRUE(bomb.IsProjectileNeedToBeKilled(0)) << "nothing under it";
    bomb.KillProjectile(0);

    bomb.FireFrom({0, 0.2f, 0}, {1, 0, 0}, 0.0f, nullptr, nullptr);  // sunk 0.05
    CKBomb::SRecord& r = bomb.Record(0);
    r.m_u32Flags |= CKBomb::c_u32FuseLit;
    nodes[0].SetLocalMatrixToIdentity();
    nodes[0].LocalRotate(g_unitZVector, 80.0f);  // lying nearly on its side
    LwMatrix const before = nodes[0].LocalMatrix();
    bomb.UpdateProjectilePosition(0, 0.1f);
    bomb.UpdateProjectileCollision(0, 0.1f);
    bomb.ApplyTransform(0);
    EXPECT_TRUE(bomb.Record(0).m_u32Flags & CKBomb::c_u32Alive);
    EXPECT_FLOAT_EQ(r.m_fFuse, 0.1f) << "the fuse burns at rest";
    EXPECT_NEAR(r.m_vPosition.y, 0.25f + 0.001f, 1e-4f) << "on the ground, raised by its radius";
    LwMatrix const& after = nodes[0].LocalMatrix();
    // Each component moves 0.5 toward (0, 1, 0), then the axis is renormalised.
    float const afMoved[3] = {before.up.x > 0 ? std::max(before.up.x - 0.5f, 0.0f) : std::min(before.up.x + 0.5f, 0.0f),
                              std::min(before.up.y + 0.5f, 1.0f), 0.0f};
    float const fLength = std::hypot(afMoved[0], afMoved[1]);
    EXPECT_NEAR(after.up.x, afMoved[0] / fLength, 1e-4f);
    EXPECT_NEAR(after.up.y, afMoved[1] / fLength, 1e-4f);
    EXPECT_GT(after.up.y, before.up.y);
    for (int i = 0; i < 10; ++i)
    {
        bomb.UpdateProjectilePosition(0, 0.1f);
        bomb.ApplyTransform(0);
    }
    EXPECT_NEAR(nodes[0].LocalMatrix().up.y, 1.0f, 1e-5f) << "upright";
    EXPECT_EQ(CVector3(nodes[0].LocalMatrix().pos), r.m_vPosition);
    bomb.KillProjectile(0);
}

// A radius of 0 has no roll to divide out: the rolling bomb does not turn
// and nothing becomes non-finite.
TEST(CKBombTest, RadiusZeroRollsNothing)
{
    SBombWorld w;
    std::vector<CSGBranch> nodes(1);
    CKBomb bomb;
    kproj::SBombData d;
    d.m_u8Capacity = 1;
    d.m_afTuning[3] = 0.0f;
    ASSERT_TRUE(LoadBomb(bomb, d, nodes));
    bomb.FireFrom({0, 5, 0}, {1, 0, 0}, 3.0f, nullptr, nullptr);
    bomb.UpdateProjectilePosition(0, 0.1f);
    bomb.ApplyTransform(0);
    EXPECT_EQ(bomb.Record(0).m_fRoll, 0.0f);
    LwMatrix const& m = nodes[0].LocalMatrix();
    EXPECT_EQ(m.right.x, 1.0f);
    EXPECT_EQ(m.up.y, 1.0f);
    EXPECT_TRUE(std::isfinite(m.pos.x) && std::isfinite(m.pos.y));
    bomb.KillProjectile(0);
}
