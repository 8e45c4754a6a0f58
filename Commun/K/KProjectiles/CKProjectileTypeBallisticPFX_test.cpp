// The ballistic projectile type: its factory rows and level data, the aimed
// throw, flight, ground and volume contacts, death and the hit record.
#include "Commun/K/KProjectiles/CKProjectileTypeBallisticPFX.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <type_traits>
#include <vector>

#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/KTestHeroGround.h"
#include "Commun/K/KProjectiles/CKBomb.h"
#include "Commun/K/KProjectiles/CKProjectileTypeScrap.h"
#include "Commun/K/KProjectiles/KTestProjectileTypes.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CTrailNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKFireBallNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"
#include "K/KServices/KServiceProjectiles/CKSrvProjectiles.h"

namespace
{
using Ballistic = CKProjectileTypeBallisticPFX;

// Probes each identifier from 0 to 16383 and requires a yes exactly for the listed ones, so a
// missing kind and an unexpected extra kind both fail. The order of the list does not matter. An
// identifier of 16384 or more in the list would never be probed, so the range must grow if one is
// added.
void ExpectBallisticKinds(IKBaseClass const& a_Object, std::vector<unsigned> const& a_Kinds)
{
    for (unsigned uIdent = 0; uIdent < 16384; ++uIdent)
    {
        bool const bListed = std::find(a_Kinds.begin(), a_Kinds.end(), uIdent) != a_Kinds.end();
        EXPECT_EQ(a_Object.IsKindOfClass(uIdent), bListed) << uIdent;
    }
}

// Serialises the data into a memory file and hands back a copy of its bytes. The flag picks the
// target lock layout, so it has to match the class that will load the bytes.
std::vector<unsigned char> BallisticBytes(kproj::SBallisticData const& a_D, bool a_bTargetLock)
{
    CKTestMemFile file;
    kproj::WriteBallistic(&file, a_D, a_bTargetLock);
    return file.m_Bytes;
}

// The scene library for the nodes, and the collision service's pool.
struct SBallisticWorld
{
    SBallisticWorld()
    {
        // The log is shared between tests, so it is emptied here; several tests compare its exact
        // size or content.
        kproj::Log().clear();
        m_Collision.InitializeService();
        // The pages hold a plain pointer to the collision service, which is initialised before
        // they can see it.
        m_Graphic.m_World.m_pPages->SetServiceCollision(&m_Collision);
    }
    ~SBallisticWorld()
    {
        // Undoes the constructor in reverse. m_Collision is declared after m_Graphic and so is
        // destroyed first; without this reset the pages would outlive the service and keep a
        // dangling pointer to it.
        m_Graphic.m_World.m_pPages->SetServiceCollision(nullptr);
        m_Collision.Destroy();
    }
    kgl::CGraphicWorld m_Graphic;
    CKSrvCollision m_Collision;
};

// A type loaded from the data with the world's nodes as its records' nodes.
template <class TType>
bool LoadBallistic(TType& a_rType, kproj::SBallisticData a_D, std::vector<CSGBranch>& a_rNodes)
{
    // The data came in by value, so replacing its node list leaves the caller's copy alone. The
    // caller's vector must hold at least m_u8Capacity nodes, must not be resized afterwards and
    // must outlive the type, because the records keep the node addresses.
    a_D.m_Nodes.clear();
    for (unsigned i = 0; i < a_D.m_u8Capacity; ++i)
    {
        a_D.m_Nodes.push_back(&a_rNodes[i]);
    }
    // The layout is chosen from the static type: a CKProjectileTypeTargetLock passed through a
    // Ballistic reference would be given the plain layout.
    CKTestMemFile in(BallisticBytes(a_D, std::is_same_v<TType, CKProjectileTypeTargetLock>));
    return a_rType.Load(&in, eSerializationLevel) == 1;
}
}  // namespace

// Creates each type through the factory by class type 12 and its id, then checks its kinds and its
// empty start state. It also pins the ground query masks that the constructors set, without
// loading anything.
TEST(CKProjectileTypeBallisticPFXTest, RegistrationRowsAndKinds)
{
    CKTestWorld w;
    struct SRow
    {
        unsigned m_uId;
        std::vector<unsigned> m_Kinds;
    };
    // The first kind in each row is id x 64 + 12, for example 80 x 64 + 12 = 5132 and 146 x 64 +
    // 12 = 9356. Row 146 also lists 5132, so it must count as a kind of row 80, while rows 184 and
    // 77 must not.
    SRow const aRows[] = {
        {80, {5132, 4876, 12}},
        {146, {9356, 5132, 4876, 12}},
        {184, {11788, 4876, 12}},
        {77, {4940, 4876, 12}},
    };
    for (SRow const& row : aRows)
    {
        SCOPED_TRACE(row.m_uId);
        IKBaseClass* p = InternKCreateClassTI(12, row.m_uId);
        ASSERT_NE(p, nullptr);
        auto* pType = dynamic_cast<IKProjectileType*>(p);
        ASSERT_NE(pType, nullptr);
        ExpectBallisticKinds(*pType, row.m_Kinds);
        EXPECT_EQ(pType->GetClassType(), 12u);
        EXPECT_EQ(pType->GetClassID(), row.m_uId);
        EXPECT_EQ(pType->m_ui8ActiveCount, 0);
        // The object came from the factory, so it goes back through the matching delete function
        // and not a plain delete.
        KDeleteClass(p);
    }
    // Built with the ground query's masks 1 and 8.
    CKProjectileTypeTargetLock lock;
    EXPECT_EQ(lock.m_GroundQuery.m_ui32IncludeMask, 1u);
    EXPECT_EQ(lock.m_GroundQuery.m_ui32ExcludeMask, 8u);
    CKBomb bomb;
    EXPECT_EQ(bomb.m_GroundQuery.m_ui32ExcludeMask, 8u);
}

// Loads one data set in both layouts and checks where each value lands, then shows that a
// truncated file or a reference of the wrong kind makes Load return 0 with no records kept.
TEST(CKProjectileTypeBallisticPFXTest, LoadLandsEveryFieldAndFailsLeavingNothing)
{
    SBallisticWorld w;
    std::vector<CSGBranch> nodes(3);
    CParticlesNodeFx collisionFx, flightFx;
    kproj::SBallisticData d;
    d.m_u8Capacity = 3;
    d.m_u32Flags = 0x12345;
    CTrailNodeFx trail;
    CKExplosionFxData explosion;
    CKShockWaveFxData shockWave;
    CKFireBallFxData fireBall;
    // The position in this list decides the meaning: collision particles, flight particles, trail,
    // explosion, shock wave, fireball. The pointer checks below would catch two swapped entries.
    d.m_Effects = {&collisionFx, &flightFx, &trail, &explosion, &shockWave, &fireBall};
    // One value per tuning field, so that no two can trade places unseen.
    float const afTuning[7] = {10.0f, 0.5f, 0.125f, 5.0f, 0.25f, 1.5f, 0.1f};
    // The index order is 0 gravity, 1 restitution, 2 drag, 3 lifetime, 4 radius, 5 effect
    // threshold, 6 trail half-height. The other tests change single entries by these indices.
    std::copy(std::begin(afTuning), std::end(afTuning), d.m_afTuning);
    d.m_u16Properties = 0xBEEF;
    d.m_u8Kind = 7;
    d.m_u32HitIndex = 9;
    d.m_Nodes = {&nodes[0], &nodes[1], &nodes[2]};
    for (bool bLock : {false, true})
    {
        SCOPED_TRACE(bLock ? "target lock" : "ballistic");
        std::vector<unsigned char> const bytes = BallisticBytes(d, bLock);
        CKProjectileTypeTargetLock lock;
        Ballistic ballistic;
        // Binds to the base part of whichever object is under test, so one set of checks serves
        // both classes. Load must therefore dispatch to the target lock's own reader through a
        // base reference.
        Ballistic& t = bLock ? lock : ballistic;
        CKTestMemFile in(bytes);
        ASSERT_EQ(t.Load(&in, eSerializationLevel), 1);
        // The reader has to consume the file to its last byte; stopping early would mean that
        // reader and writer disagree about the layout.
        EXPECT_EQ(in.m_uPosition, bytes.size());
        EXPECT_EQ(t.m_ui8Capacity, 3);
        EXPECT_EQ(t.m_ui32Flags, 0x12345u);
        EXPECT_EQ(t.m_fGravity, 10.0f);
        EXPECT_EQ(t.m_fRestitution, 0.5f);
        EXPECT_EQ(t.m_fDrag, 0.125f);
        EXPECT_EQ(t.m_fLifetime, 5.0f);
        EXPECT_EQ(t.m_fRadius, 0.25f);
        EXPECT_EQ(t.m_fEffectThreshold, 1.5f);
        EXPECT_EQ(t.m_fTrailHalfHeight, 0.1f);
        EXPECT_EQ(t.m_pTrail, &trail);
        EXPECT_EQ(t.m_pExplosion, &explosion);
        EXPECT_EQ(t.m_pShockWave, &shockWave);
        EXPECT_EQ(t.m_pFireBall, &fireBall);
        // The loaded type has a first tolerance equal to its radius, 0.25, and a second of 0.5,
        // twice that number.
        EXPECT_EQ(t.m_GroundQuery.m_fFirstDepthTolerance, 0.25f);
        EXPECT_EQ(t.m_GroundQuery.m_fSecondDepthTolerance, 0.5f);
        EXPECT_EQ(t.m_pCollisionParticles, &collisionFx);
        EXPECT_EQ(t.m_pFlightParticles, &flightFx);
        EXPECT_EQ(t.m_u16CollisionProperties, 0xBEEF);
        EXPECT_EQ(t.m_u8CollisionKind, 7);
        EXPECT_EQ(t.m_u32HitIndex, 9u);
        for (uint8_t i = 0; i < 3; ++i)
        {
            Ballistic::SRecord const& r = t.Record(i);
            EXPECT_EQ(r.m_pNode, &nodes[i]);
            // Loading hides the nodes; firing is what shows them.
            EXPECT_TRUE(nodes[i].IsHidden());
            EXPECT_EQ(r.m_u8Slot, i);
            EXPECT_EQ(r.m_vDirection, g_unitZVector);
            // State 4 means no ground was found, which is the right start for a record that has
            // not been tested against the ground yet.
            EXPECT_EQ(r.m_Contact.m_i32State, 4);
            EXPECT_EQ(r.m_pTarget, nullptr);
        }
        if (bLock)
        {
            // These fields exist only in the derived class, so they are read through lock and not
            // through the base reference t.
            EXPECT_EQ(lock.m_fFarTurnRate, 1.0f);
            EXPECT_EQ(lock.m_fNearTurnRate, 4.0f);
            EXPECT_EQ(lock.m_fNearDistance, 2.0f);
        }
        // Every shorter file fails, keeping no record.
        for (size_t uCut = 0; uCut < bytes.size(); ++uCut)
        {
            CKTestMemFile cut(std::vector<unsigned char>(bytes.begin(), bytes.begin() + long(uCut)));
            // The same object is loaded again and again. At the first cut it still holds the three
            // records of the good load, so a failing Load must also leave none of the earlier
            // state behind, not merely avoid adding new state.
            ASSERT_EQ(t.Load(&cut, eSerializationLevel), 0) << uCut;
            EXPECT_EQ(t.m_ppRecords, nullptr) << uCut;
            EXPECT_EQ(t.m_pRecordBuffer, nullptr) << uCut;
            EXPECT_EQ(t.m_ui8ActiveCount, 0) << uCut;
            EXPECT_EQ(t.m_pCollisionParticles, nullptr) << uCut;
        }
        // The last load failed, so this Destroy runs on a type that holds nothing and has to cope
        // with that.
        t.Destroy();
    }
    // A reference of another kind fails: a node where particles go, a
    // volume (a leaf that carries nothing) where a node goes.
    CKDynamicBoundingSphere leaf;
    for (int iWrong : {0, 1})
    {
        kproj::SBallisticData bad = d;
        if (iWrong == 0)
        {
            bad.m_Effects[0] = &nodes[0];
        }
        else
        {
            // The wrong node is the second of three, so a valid one comes before it; even so, no
            // record table may remain after the failure.
            bad.m_Nodes[1] = &leaf;
        }
        CKTestMemFile in(BallisticBytes(bad, false));
        Ballistic t;
        EXPECT_EQ(t.Load(&in, eSerializationLevel), 0) << iWrong;
        EXPECT_EQ(t.m_ppRecords, nullptr);
    }
}

// FireAt without drag: the launch velocity carries the arc through the
// target; past 999 the speed is cut along the same direction and the shot
// falls short; straight above or below (or a speed of 0) goes vertically.
TEST(CKProjectileTypeBallisticPFXTest, FireAtAimsTheArcThroughTheTarget)
{
    // No flight step runs in this test. It takes the launch direction and speed from the record
    // and works out the position at the arrival time in closed form.
    SBallisticWorld w;
    std::vector<CSGBranch> nodes(1);
    struct SCase
    {
        char const* m_szWhat;
        CVector3 m_vFrom, m_vTo;
        float m_fSpeed;
        bool m_bReaches;      // the arc passes through the target
        CVector3 m_vVertical;  // the direction when there is no horizontal distance
    };
    // In the level case the distance is 10 and the horizontal speed 8, so the flight takes 1.25.
    // With gravity 10 the upward speed must be 0.5 x 10 x 1.25 = 6.25, giving a launch speed of
    // about 10.15. The speed passed to FireAt is thus the horizontal part, and the record's speed
    // comes out larger.
    SCase const aCases[] = {
        {"level", {0, 1, 0}, {10, 1, 0}, 8.0f, true, {}},
        {"higher and sideways", {1, 0, 2}, {-3, 4, 7}, 6.0f, true, {}},
        {"lower", {0, 5, 0}, {0, -2, 12}, 10.0f, true, {}},
        {"slow lob", {0, 0, 0}, {3, 0, 4}, 2.0f, true, {}},
        {"past 999: short", {0, 0, 0}, {1, 2000, 0}, 5.0f, false, {}},
        {"straight above", {2, 0, 2}, {2, 9, 2}, 7.0f, false, {0, 1, 0}},
        {"straight below", {2, 9, 2}, {2, 0, 2}, 7.0f, false, {0, -1, 0}},
        {"the same point", {2, 3, 2}, {2, 3, 2}, 7.0f, false, {0, 1, 0}},
        {"speed 0", {0, 0, 0}, {5, -1, 0}, 0.0f, false, {0, -1, 0}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        Ballistic t;
        kproj::SBallisticData d;
        d.m_u8Capacity = 1;
        ASSERT_TRUE(LoadBallistic(t, d, nodes));
        kproj::COwner owner;
        t.FireAt(c.m_vFrom, c.m_vTo, c.m_fSpeed, &owner, nullptr, 0.0f);
        ASSERT_EQ(t.m_ui8ActiveCount, 1);
        Ballistic::SRecord const& r = t.Record(0);
        EXPECT_EQ(r.m_u8State, Ballistic::eStateAlive);
        float const fH = std::hypot(c.m_vTo.x - c.m_vFrom.x, c.m_vTo.z - c.m_vFrom.z);
        // With no horizontal distance or no speed the flight time cannot be computed, so the shot
        // keeps the given speed and goes straight up or down by the sign of the height difference.
        // Equal heights count as up, as the case with identical points shows.
        if (fH == 0.0f || c.m_fSpeed <= 0.0f)
        {
            EXPECT_EQ(r.m_vDirection, c.m_vVertical);
            EXPECT_EQ(r.m_fSpeed, c.m_fSpeed);
            // The node vector is shared by the cases, so the type is taken down before the next
            // one loads onto the same node.
            t.Destroy();
            continue;
        }
        // The flight time is H over the given (horizontal) speed.
        float const fT = fH / c.m_fSpeed;
        CVector3 const v(r.m_vDirection.x * r.m_fSpeed, r.m_vDirection.y * r.m_fSpeed, r.m_vDirection.z * r.m_fSpeed);
        CVector3 const vAt(c.m_vFrom.x + v.x * fT, c.m_vFrom.y + v.y * fT - 0.5f * t.m_fGravity * fT * fT,
                           c.m_vFrom.z + v.z * fT);
        EXPECT_NEAR(std::hypot(r.m_vDirection.x, r.m_vDirection.y, r.m_vDirection.z), 1.0f, 1e-6f);
        if (c.m_bReaches)
        {
            EXPECT_LE(r.m_fSpeed, 999.0f);
            EXPECT_NEAR(vAt.x, c.m_vTo.x, 1e-4f);
            EXPECT_NEAR(vAt.y, c.m_vTo.y, 1e-4f);
            EXPECT_NEAR(vAt.z, c.m_vTo.z, 1e-4f);
        }
        else
        {
            EXPECT_EQ(r.m_fSpeed, 999.0f);
            // The vertical speed the arc would need is height x speed / H plus half of gravity x
            // flight time. For the far case that is 2000 x 5 / 1 + 0.5 x 10 x 1 / 5 = 10001, well
            // past 999.
            float const fWanted = (c.m_vTo.y - c.m_vFrom.y) * c.m_fSpeed / fH + 0.5f * t.m_fGravity * fH / c.m_fSpeed;
            // The target lies along +x, so y over x is the slope of the launch, here 10001 / 5 =
            // 2000.2. Capping the speed must scale both parts alike and leave this ratio as it
            // was.
            EXPECT_NEAR(r.m_vDirection.y / r.m_vDirection.x, fWanted / c.m_fSpeed, 1e-3f) << "the direction stays";
            EXPECT_LT(vAt.y, c.m_vTo.y - 1.0f) << "short";
        }
        t.Destroy();
    }
}

// One flight step: drag, then gravity on the velocity, the move, the new
// speed and direction; a stuck projectile only ages.
TEST(CKProjectileTypeBallisticPFXTest, FlightStepDragGravityAndStuckAges)
{
    SBallisticWorld w;
    std::vector<CSGBranch> nodes(1);
    Ballistic t;
    kproj::SBallisticData d;
    d.m_u8Capacity = 1;
    d.m_afTuning[2] = 0.5f;  // drag
    ASSERT_TRUE(LoadBallistic(t, d, nodes));
    // There is no owner here, and only the position update is called, so contacts cannot disturb
    // the numbers.
    t.FireFrom({1, 2, 3}, {1, 0, 0}, 4.0f, nullptr, nullptr);
    t.UpdateProjectilePosition(0, 0.1f);
    Ballistic::SRecord const& r = t.Record(0);
    // Drag takes away drag x speed x time along the flight before gravity is added: 0.5 x 4 x 0.1
    // = 0.2.
    float const fSpeed = 4.0f - 0.5f * 4.0f * 0.1f;  // 3.8
    // Gravity adds -1 to the vertical velocity, giving (3.8, -1, 0). The move uses this new
    // velocity and not the old one, so the projectile ends at x = 1.38 and y = 1.9. Swapping the
    // two steps would leave y at 2.
    CVector3 const v(fSpeed, -10.0f * 0.1f, 0.0f);
    float const fLength = std::hypot(v.x, v.y);
    EXPECT_NEAR(r.m_vPosition.x, 1.0f + v.x * 0.1f, 1e-6f);
    EXPECT_NEAR(r.m_vPosition.y, 2.0f + v.y * 0.1f, 1e-6f);
    EXPECT_EQ(r.m_vPreviousPosition, CVector3(1, 2, 3));
    EXPECT_NEAR(r.m_fSpeed, fLength, 1e-5f);
    EXPECT_NEAR(r.m_vDirection.y, v.y / fLength, 1e-6f);
    EXPECT_FLOAT_EQ(r.m_fAge, 0.1f);
    // r refers to the same record, so the change is visible through it. The bit is added with an
    // or, which keeps the alive bit set.
    t.Record(0).m_u8State |= Ballistic::eStateStuck;
    CVector3 const vStuck = r.m_vPosition;
    t.UpdateProjectilePosition(0, 0.1f);
    EXPECT_EQ(r.m_vPosition, vStuck);
    EXPECT_FLOAT_EQ(r.m_fAge, 0.2f);
    t.Destroy();
}

// Ground bounces on the heroes' flat ground: restitution 1 keeps the speed
// and mirrors the direction; 0 removes the normal part. The owner hears
// 0x2800 with the new position.
TEST(CKProjectileTypeBallisticPFXTest, GroundBounceByRestitution)
{
    khero::CHeroGroundWorld world;
    ASSERT_TRUE(world.Import());
    world.m_Collision.InitializeService();
    // The service borrows this buffer; the memory stays with the world.
    world.m_Collision.m_pScratchPad = world.m_Pad.data();
    struct SCase
    {
        float m_fE;
        CVector3 m_vDirection;
        float m_fSpeed;
    };
    float const s = std::sqrt(0.5f);
    // The shot comes in along (s, -s, 0) onto ground facing up, and the vertical part becomes e x
    // s. The direction is not brought back to unit length. The speed drops by (1 - e) x s x 5:
    // nothing for e = 1, about 3.54 for e = 0 and about 1.77 for e = 0.5.
    SCase const aCases[] = {
        {1.0f, {s, s, 0}, 5.0f},
        {0.0f, {s, 0, 0}, 5.0f - s * 5.0f},
        {0.5f, {s, 0.5f * s, 0}, 5.0f - 0.5f * s * 5.0f},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_fE);
        // Cleared in each case, since the check below expects exactly one message per bounce.
        kproj::Log().clear();
        std::vector<CSGBranch> nodes(1);
        Ballistic t;
        kproj::SBallisticData d;
        d.m_u8Capacity = 1;
        d.m_u32Flags = Ballistic::eFlagBounce;
        d.m_afTuning[1] = c.m_fE;
        ASSERT_TRUE(LoadBallistic(t, d, nodes));
        kproj::COwner owner;
        t.FireFrom({0, 1, 0}, {s, -s, 0}, 5.0f, &owner, nullptr);
        Ballistic::SRecord& r = t.Record(0);
        ASSERT_NE(r.m_pVolume, nullptr);
        // The sphere (radius 0.25) has sunk 0.05 into the flat.
        r.m_vPreviousPosition = {0, 0.3f, 0};
        // Positions are written straight into the record, so the contact does not depend on a
        // flight step. The centre at 0.2 less the radius 0.25 puts the lowest point at -0.05, and
        // the previous position lies higher, so the projectile is moving down.
        r.m_vPosition = {0.05f, 0.2f, 0};
        t.UpdateProjectileCollision(0, 0.02f);
        EXPECT_EQ(r.m_Contact.m_i32State, 1);
        EXPECT_NEAR(r.m_vDirection.x, c.m_vDirection.x, 1e-5f);
        EXPECT_NEAR(r.m_vDirection.y, c.m_vDirection.y, 1e-5f);
        EXPECT_NEAR(r.m_fSpeed, c.m_fSpeed, 1e-4f);
        // The centre ends at 0.3 for e = 1, at 0.275 for e = 0.5 and at 0.25, just touching, for e
        // = 0.
        float const fUp = 0.2f + 0.05f * (1.0f + c.m_fE);
        EXPECT_NEAR(r.m_vPosition.y, fUp, 2e-3f) << "pushed out by (1 + e) x the depth";
        ASSERT_EQ(kproj::Log().size(), 1u);
        // Compares only the sender and the message number; the position that follows in the text
        // varies with the restitution.
        EXPECT_EQ(kproj::Log()[0].substr(0, 10), "owner 2800");
        // The query belongs to the type and is shared by its records, so a tolerance changed for
        // one projectile and not put back would alter the ground test of the next.
        EXPECT_EQ(t.m_GroundQuery.m_fFirstDepthTolerance, 0.25f) << "limits restored";
        // Killing gives the pool volume back, so it comes before the type and its node go away.
        t.KillProjectile(0);
        t.Destroy();
    }
}

// Volume contacts: a bounce only while the velocity points along the normal,
// the speed then |v'| x e; without the bounce flag the kind flags kill, and
// flag 0x4000 ignores volumes altogether.
TEST(CKProjectileTypeBallisticPFXTest, VolumeContactsBounceOrKillByFlags)
{
    SBallisticWorld w;
    struct SCase
    {
        char const* m_szWhat;
        uint32_t m_u32Flags;
        uint8_t m_u8OtherKind;
        CVector3 m_vNormal;
        bool m_bBounces;
        bool m_bDies;
    };
    // The shot flies along (0.6, 0.8, 0). Against the normal (1, 0, 0) the product is 0.6, which
    // is positive, so it bounces; against (-1, 0, 0) it is -0.6 and the flight goes on unchanged.
    // The kind flags matter only when neither the bounce flag nor the ignore flag is set.
    SCase const aCases[] = {
        {"bounce along the normal", Ballistic::eFlagBounce, 1, {1, 0, 0}, true, false},
        {"bounce against the normal", Ballistic::eFlagBounce, 1, {-1, 0, 0}, false, false},
        {"bounce flag outranks the kind flags", Ballistic::eFlagBounce | Ballistic::eFlagDieOnKind1, 1, {-1, 0, 0},
         false, false},
        {"kind 1 kills", Ballistic::eFlagDieOnKind1, 1, {1, 0, 0}, false, true},
        {"kind 3 kills", Ballistic::eFlagDieOnKind3, 3, {1, 0, 0}, false, true},
        {"kind 2 kills", Ballistic::eFlagDieOnKind2, 2, {1, 0, 0}, false, true},
        {"kind 2 without its flag", Ballistic::eFlagDieOnKind1, 2, {1, 0, 0}, false, false},
        {"volumes ignored", Ballistic::eFlagIgnoreVolumes | Ballistic::eFlagDieOnKind1, 1, {1, 0, 0}, false, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        std::vector<CSGBranch> nodes(1);
        Ballistic t;
        kproj::SBallisticData d;
        d.m_u8Capacity = 1;
        d.m_u32Flags = c.m_u32Flags;
        d.m_afTuning[1] = 0.5f;
        ASSERT_TRUE(LoadBallistic(t, d, nodes));
        kproj::COwner owner;
        t.FireFrom({0, 5, 0}, {0.6f, 0.8f, 0}, 10.0f, &owner, nullptr);
        Ballistic::SRecord& r = t.Record(0);
        ASSERT_NE(r.m_pVolume, nullptr);
        CKDynamicBoundingSphere other;
        // The kind that the die flags look at is that of the other volume, not the projectile's
        // own.
        other.m_ui8BVType = c.m_u8OtherKind;
        kproj::CHandCollision hit;
        hit.m_pVolume1 = r.m_pVolume;
        hit.m_pVolume2 = &other;
        hit.m_vNormal = c.m_vNormal;
        hit.m_vPoint = {2, 5, 0};
        kproj::CHandCollision noContact = hit;
        noContact.m_bContact = false;  // listed, but no contact set: skipped
        // The entry without contact heads the list, so the scan has to pass over it and carry on
        // to the real hit; stopping there would lose the bounce or the death.
        noContact.m_pNext = &hit;
        r.m_pVolume->m_pCollisionResults = &noContact;
        t.ComputeBoundingCollision(0);
        if (c.m_bBounces)
        {
            EXPECT_NEAR(r.m_vPosition.x, 2.0f - 0.25f, 1e-6f) << "the contact point less the radius";
            // The x part is mirrored at the normal and y is kept. Restitution acts on the speed
            // alone, 10 x 0.5 = 5, so the direction keeps unit length, unlike in the ground
            // bounce.
            EXPECT_NEAR(r.m_vDirection.x, -0.6f, 1e-6f);
            EXPECT_NEAR(r.m_vDirection.y, 0.8f, 1e-6f);
            EXPECT_NEAR(r.m_fSpeed, 5.0f, 1e-5f);
        }
        else
        {
            EXPECT_EQ(r.m_vPosition, CVector3(0, 5, 0));
            EXPECT_EQ(r.m_fSpeed, 10.0f);
        }
        // The contact only marks the projectile. It stays in its place until this question is
        // asked, which is why the record can still be read above.
        EXPECT_EQ(t.IsProjectileNeedToBeKilled(0), c.m_bDies);
        // The result entries live on this iteration's stack, while the volume goes back to the
        // pool on the kill, so the link has to be cut first.
        r.m_pVolume->m_pCollisionResults = nullptr;
        t.KillProjectile(0);
        t.Destroy();
    }
}

// A sticking projectile sticks even where there is no ground (kind 4), tells
// its owner once, clears its volume's 0x04 and from then on only ages.
TEST(CKProjectileTypeBallisticPFXTest, StickingProjectileSticksAndAges)
{
    khero::CHeroGroundWorld world;
    ASSERT_TRUE(world.Import());
    world.m_Collision.InitializeService();
    world.m_Collision.m_pScratchPad = world.m_Pad.data();
    kproj::Log().clear();
    std::vector<CSGBranch> nodes(1);
    Ballistic t;
    kproj::SBallisticData d;
    d.m_u8Capacity = 1;
    // The age flag is set as well, to show that a stuck projectile still grows old and can die of
    // it.
    d.m_u32Flags = Ballistic::eFlagStick | Ballistic::eFlagDieOld;
    d.m_afTuning[3] = 0.5f;  // lifetime
    ASSERT_TRUE(LoadBallistic(t, d, nodes));
    kproj::COwner owner;
    t.FireFrom({500, 10, 500}, {1, 0, 0}, 3.0f, &owner, nullptr);  // far from every ground
    Ballistic::SRecord& r = t.Record(0);
    ASSERT_NE(r.m_pVolume, nullptr);
    t.UpdateProjectilePosition(0, 0.1f);
    t.UpdateProjectileCollision(0, 0.1f);
    EXPECT_EQ(r.m_Contact.m_i32State, 4);
    EXPECT_EQ(r.m_u8State & Ballistic::eStateStuck, Ballistic::eStateStuck);
    EXPECT_EQ(r.m_fSpeed, 0.0f);
    // Firing sets this bit, so a clear bit here proves that sticking removed it.
    EXPECT_EQ(r.m_pVolume->m_ui8BVFlags & 0x04, 0);
    CVector3 const vAt = r.m_vPosition;
    // Four more steps bring the age from 0.1 to 0.5, the lifetime. The collision update runs each
    // time too, so a second message to the owner would show up in the log count below.
    for (int i = 0; i < 4; ++i)
    {
        t.UpdateProjectilePosition(0, 0.1f);
        t.UpdateProjectileCollision(0, 0.1f);
    }
    EXPECT_EQ(r.m_vPosition, vAt);
    EXPECT_FLOAT_EQ(r.m_fAge, 0.5f);
    EXPECT_FALSE(t.IsProjectileNeedToBeKilled(0)) << "age equal to the lifetime";
    t.UpdateProjectilePosition(0, 0.1f);
    EXPECT_TRUE(t.IsProjectileNeedToBeKilled(0));
    ASSERT_EQ(kproj::Log().size(), 1u);
    EXPECT_EQ(kproj::Log()[0], "owner 2801 " + kproj::Format(vAt));
    t.KillProjectile(0);
    t.Destroy();
}

// Both limits are strict: an age equal to the lifetime of 5 survives and 5.0001 dies; a speed of
// 0.1 survives and 0.0999 dies. Each limit counts only when its own flag is set, so without flags
// an age of 50 at speed 0 is still fine.
TEST(CKProjectileTypeBallisticPFXTest, DeathByAgeAndSlownessIsStrict)
{
    SBallisticWorld w;
    struct SCase
    {
        uint32_t m_u32Flags;
        float m_fAge, m_fSpeed;
        bool m_bDies;
    };
    SCase const aCases[] = {
        {Ballistic::eFlagDieOld, 5.0f, 1.0f, false},   {Ballistic::eFlagDieOld, 5.0001f, 1.0f, true},
        {0, 50.0f, 0.0f, false},                        {Ballistic::eFlagDieSlow, 0.0f, 0.1f, false},
        {Ballistic::eFlagDieSlow, 0.0f, 0.0999f, true}, {Ballistic::eFlagDieSlow, 9.0f, 2.0f, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(::testing::Message() << c.m_u32Flags << " age " << c.m_fAge << " speed " << c.m_fSpeed);
        std::vector<CSGBranch> nodes(1);
        Ballistic t;
        kproj::SBallisticData d;
        d.m_u8Capacity = 1;
        d.m_u32Flags = c.m_u32Flags;
        ASSERT_TRUE(LoadBallistic(t, d, nodes));
        t.FireFrom({}, {1, 0, 0}, c.m_fSpeed, nullptr, nullptr);
        // The age is written directly, since flying to it would let gravity change the speed under
        // test.
        t.Record(0).m_fAge = c.m_fAge;
        EXPECT_EQ(t.IsProjectileNeedToBeKilled(0), c.m_bDies);
        // Clears the whole state, alive bit included. This must report death whatever the flags,
        // even in the case with no flags at all.
        t.Record(0).m_u8State = 0;
        EXPECT_TRUE(t.IsProjectileNeedToBeKilled(0)) << "the alive bit clear";
        t.KillProjectile(0);
        t.Destroy();
    }
}

// Killing swaps the record with the last live one; the service examines the
// same index again, so a doomed last record dies in the same frame and the
// survivor moves exactly once.
TEST(CKProjectileTypeBallisticPFXTest, KillSwapsWithTheLastAndTheIndexIsLookedAtAgain)
{
    SBallisticWorld w;
    std::vector<CSGBranch> nodes(3);
    Ballistic t;
    kproj::SBallisticData d;
    d.m_u8Capacity = 3;
    d.m_u32Flags = Ballistic::eFlagDieOld;
    // Without gravity the flight stays level, so after a step of 0.5 at speed 1 the expected z is
    // 0.5.
    d.m_afTuning[0] = 0.0f;  // no gravity
    ASSERT_TRUE(LoadBallistic(t, d, nodes));
    kproj::COwner owner;
    for (int i = 0; i < 3; ++i)
    {
        t.FireFrom({float(i), 0, 0}, {0, 0, 1}, 1.0f, &owner, nullptr);
    }
    // Keeps the address of the record, not its index. A kill swaps entries of the record table, so
    // the index of a projectile changes while its record stays where it is.
    Ballistic::SRecord* const pSurvivor = &t.Record(1);
    t.Record(0).m_fAge = 10.0f;
    t.Record(2).m_fAge = 10.0f;
    CKSrvProjectiles service;
    IKProjectileType* apTypes[1] = {&t};
    service.m_ppTypes = apTypes;
    service.m_ui8TypeCount = 1;
    // The order goes from 0, 1, 2 to 2, 1, 0 when record 0 dies, and to 1, 2, 0 when record 2 dies
    // at the same index. Moving on to index 1 after a kill would have left record 2 unexamined for
    // this frame.
    service.UpdateAllProjectiles(0.5f);
    // The type table is a local array, so the service lets go of it before its own destructor
    // runs.
    service.m_ppTypes = nullptr;
    service.m_ui8TypeCount = 0;
    ASSERT_EQ(t.m_ui8ActiveCount, 1);
    EXPECT_EQ(&t.Record(0), pSurvivor);
    EXPECT_FLOAT_EQ(pSurvivor->m_fAge, 0.5f) << "moved once";
    EXPECT_FLOAT_EQ(pSurvivor->m_vPosition.z, 0.5f);
    // Each node stays with its record through the swaps, so the visible one is still node 1
    // although its record now sits at index 0.
    EXPECT_TRUE(nodes[0].IsHidden());
    EXPECT_FALSE(nodes[1].IsHidden());
    EXPECT_TRUE(nodes[2].IsHidden());
    // The killed records hold the free slots and give their volumes back.
    EXPECT_EQ(t.Record(1).m_pVolume, nullptr);
    EXPECT_EQ(t.Record(2).m_pVolume, nullptr);
    // The positions already have z = 0.5: a doomed projectile is moved first and then killed. The
    // order of the messages follows the swaps, record 0 and then record 2.
    std::vector<std::string> const expected = {"owner 2802 (0.0000 0.0000 0.5000)",
                                               "owner 2802 (2.0000 0.0000 0.5000)"};
    EXPECT_EQ(kproj::Log(), expected);
    // The last live one killed swaps nothing.
    t.KillProjectile(0);
    EXPECT_EQ(t.m_ui8ActiveCount, 0);
    EXPECT_EQ(&t.Record(0), pSurvivor);
    t.Destroy();
}

// Firing with every record live fires nothing; an empty pool leaves the
// projectile without a volume (it flies and tells no one).
TEST(CKProjectileTypeBallisticPFXTest, FullTypeAndEmptyPool)
{
    SBallisticWorld w;
    std::vector<CSGBranch> nodes(2);
    Ballistic t;
    kproj::SBallisticData d;
    d.m_u8Capacity = 2;
    ASSERT_TRUE(LoadBallistic(t, d, nodes));
    kproj::COwner owner;
    std::vector<IKBoundingVolume*> taken;
    // Drains the pool until it returns null and keeps the volumes, so that they can be handed back
    // later.
    while (IKBoundingVolume* p = w.m_Collision.GetProjectile())
    {
        taken.push_back(p);
    }
    t.FireFrom({}, {1, 0, 0}, 1.0f, &owner, nullptr);
    EXPECT_EQ(t.Record(0).m_pVolume, nullptr);
    t.FireAt({}, {1, 0, 1}, 1.0f, &owner, nullptr, 0.0f);
    // Both records are live by now, so this third shot must change nothing and the count stays at
    // 2.
    t.FireFrom({}, {1, 0, 0}, 1.0f, &owner, nullptr);
    EXPECT_EQ(t.m_ui8ActiveCount, 2);
    t.KillProjectile(0);
    // The first kill moved the remaining projectile to index 0, so the same index is killed twice.
    t.KillProjectile(0);
    // An owner was given to the shots, yet even their deaths send nothing, because the projectiles
    // have no volume.
    EXPECT_TRUE(kproj::Log().empty());
    // The volumes return to the pool before the world destroys the collision service.
    for (IKBoundingVolume* p : taken)
    {
        w.m_Collision.FreeProjectile(p);
    }
    t.Destroy();
}

// The volume taken at firing: under the record's node at its origin, with the
// type's radius, kind and properties, the owner, flags 0x80 | 0x20 | 0x08 | 0x04.
TEST(CKProjectileTypeBallisticPFXTest, FiringFitsThePoolVolume)
{
    SBallisticWorld w;
    std::vector<CSGBranch> nodes(1);
    Ballistic t;
    kproj::SBallisticData d;
    d.m_u8Capacity = 1;
    ASSERT_TRUE(LoadBallistic(t, d, nodes));
    kproj::COwner owner;
    t.FireFrom({3, 4, 5}, {0, 0, 1}, 2.0f, &owner, nullptr);
    Ballistic::SRecord const& r = t.Record(0);
    // Keeps its own pointer to the volume, because the record gives it up on the kill while the
    // pool object lives on.
    auto* pVolume = dynamic_cast<CKDynBSphereProjectile*>(r.m_pVolume);
    ASSERT_NE(pVolume, nullptr);
    EXPECT_EQ(pVolume->m_pParent, &nodes[0]);
    EXPECT_EQ(CVector3(pVolume->LocalMatrix().pos), g_nullVector);
    EXPECT_EQ(pVolume->m_fRadius, 0.25f);
    EXPECT_EQ(pVolume->m_ui8BVType, 3);
    EXPECT_EQ(pVolume->m_ui16BVProperties, 0x0102);
    EXPECT_EQ(pVolume->m_pOwner, &owner);
    // 0x80 + 0x20 + 0x08 + 0x04 = 0xAC. The mask lets other bits of the flags be anything.
    EXPECT_EQ(pVolume->m_ui8BVFlags & 0xAC, 0xAC);
    // Both positions start at the muzzle, so a pooled volume carries no jump over from its last
    // use and its velocity reads as zero at first, although the projectile itself has speed 2.
    EXPECT_EQ(pVolume->m_v3PreviousPosition, CVector3(3, 4, 5));
    EXPECT_EQ(pVolume->m_v3CurrentPosition, CVector3(3, 4, 5));
    EXPECT_EQ(pVolume->GetVelocity(), g_nullVector);
    EXPECT_FALSE(nodes[0].IsHidden());
    EXPECT_EQ(CVector3(nodes[0].LocalMatrix().pos), CVector3(3, 4, 5));
    t.KillProjectile(0);
    // The kill must unhook the volume from the node; otherwise the next user of the pool would
    // inherit a parent.
    EXPECT_EQ(pVolume->m_pParent, nullptr);
    t.Destroy();
}

// 0x0C32: the enemy group's record at the type's index (its defaults out of
// range) fills the three values and the first byte; a named hitting volume
// gives the hit position. Other messages are not handled.
TEST(CKProjectileTypeBallisticPFXTest, HeroHitRecordFromTheEnemyGroup)
{
    SBallisticWorld w;
    kenemy::CTestGrpEnemy group;
    SHeroHitProperties row;
    row.m_afValues[0] = 1.5f;
    row.m_afValues[1] = 2.5f;
    row.m_afValues[2] = 3.5f;
    row.m_u8Byte0 = 7;
    row.m_u8Byte1 = 8;
    // Lends the group a local row as its table, with room for exactly one record, so index 0 is
    // the only valid one.
    group.m_HitProperties.m_pData = &row;
    group.m_HitProperties.m_u32Count = 1;
    group.m_HitProperties.m_u32Capacity = 1;
    struct CManager : TKTestClass<12, 1951, IKCommonGameManager>
    {
        unsigned GetPlayerClassIndent() override { return KMakeIdent(12, 1952); }
        unsigned GetGameStructureClassIdent() override { return KMakeIdent(12, 1953); }
    } manager;
    // The message handler has to find the group through the game manager, which is why the group
    // is placed among the level objects and the manager is given to the pages.
    manager.m_apLevelObjects[0] = &group;
    w.m_Graphic.m_World.m_pPages->SetKGameManager(&manager);
    CSGBranch carrier;
    carrier.LocalMatrix().pos = LwV3d{4, 5, 6};
    // Brings the carrier's world position up to date; the hit position is expected in world space.
    carrier.UpdateSceneGraph(true);
    struct SCase
    {
        uint32_t m_u32Index;
        bool m_bVolume;
        float m_afValues[3];
        uint8_t m_u8Byte0;
        CVector3 m_vPosition;
    };
    // Index 1 is the first one past the table and 0xFFFFFFFF is the largest possible. Both must
    // give the defaults 12, 6, 30 and byte 1 without reading the table. The position (9, 9, 9) is
    // what the caller put in and must survive when no volume is named.
    SCase const aCases[] = {
        {0, false, {1.5f, 2.5f, 3.5f}, 7, {9, 9, 9}},
        {0, true, {1.5f, 2.5f, 3.5f}, 7, {4, 5, 6}},
        {1, false, {12.0f, 6.0f, 30.0f}, 1, {9, 9, 9}},
        {0xFFFFFFFFu, false, {12.0f, 6.0f, 30.0f}, 1, {9, 9, 9}},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_u32Index);
        Ballistic t;
        // The type is never loaded here: the message needs the hit index but no records.
        t.m_u32HitIndex = c.m_u32Index;
        CKDynamicBoundingSphere volume;
        // The volume sits at the carrier's origin, so its world position is (4, 5, 6).
        carrier.AttachChild(&volume);
        carrier.UpdateSceneGraph(true);
        SHeroHitProperties hit;
        hit.m_vHitPosition = {9, 9, 9};
        // The table row holds 8 in this byte, so 42 shows whether it was overwritten.
        hit.m_u8Byte1 = 42;
        hit.m_pVolume = c.m_bVolume ? &volume : nullptr;
        // A return of 0 means handled and 1 means not handled.
        EXPECT_EQ(t.MessageProc(0x0C32, &hit), 0u);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(hit.m_afValues[i], c.m_afValues[i]);
        }
        EXPECT_EQ(hit.m_u8Byte0, c.m_u8Byte0);
        EXPECT_EQ(hit.m_u8Byte1, 42) << "the second byte is not copied";
        EXPECT_EQ(hit.m_vHitPosition, c.m_vPosition);
        EXPECT_EQ(t.MessageProc(0x0C33, &hit), 1u);
        // The carrier outlives the volume, which is local to this iteration, so it must be
        // detached before it goes away.
        carrier.DetachChild(&volume);
        CKBomb bomb;
        // The bomb answers the same message from the same table by its own index, defaults
        // included.
        bomb.m_u32HitIndex = c.m_u32Index;
        SHeroHitProperties bombHit;
        EXPECT_EQ(bomb.MessageProc(0x0C32, &bombHit), 0u);
        EXPECT_EQ(bombHit.m_afValues[2], c.m_afValues[2]);
        EXPECT_EQ(bomb.MessageProc(0x2800, &bombHit), 1u);
    }
    // Takes the local row out of the group before the group is destroyed, so its clean-up never
    // touches memory it does not own.
    group.m_HitProperties.m_pData = nullptr;
    group.m_HitProperties.m_u32Count = group.m_HitProperties.m_u32Capacity = 0;
    w.m_Graphic.m_World.m_pPages->SetKGameManager(nullptr);
}

// The ribbon trail: each record drives the trail entry of its load index,
// its two points the position lowered and raised by the half-height; a
// record whose index is past the trail's entries drives none.
TEST(CKProjectileTypeBallisticPFXTest, TrailEntryByLoadIndexWithinTheTrail)
{
    SBallisticWorld w;
    std::vector<CSGBranch> nodes(2);
    CTrailNodeFx trail;
    // Two points per side make four control points.
    CVector3 aCtrl[4];
    STrailNodeData entry;
    entry.m_pCtrlPts = aCtrl;
    entry.m_ui32PointsPerSide = 2;
    STrailNodeData* apEntries[1] = {&entry};
    trail.m_ppTrails = apEntries;
    // One entry against two records: record 0 has a trail and record 1 has none.
    trail.m_ui32TrailCount = 1;
    Ballistic t;
    kproj::SBallisticData d;
    d.m_u8Capacity = 2;
    d.m_u32Flags = Ballistic::eFlagTrail;
    d.m_Effects[2] = &trail;
    ASSERT_TRUE(LoadBallistic(t, d, nodes));
    t.FireFrom({1, 2, 3}, {1, 0, 0}, 1.0f, nullptr, nullptr);
    EXPECT_EQ(entry.m_ui8Flags & CTrailNodeFx::c_u8Emitting, CTrailNodeFx::c_u8Emitting);
    EXPECT_EQ(entry.m_ui8FadeCounter, 2);
    // The half-height is 0.1, so the points lie at 2 - 0.1 = 1.9 and 2 + 0.1 = 2.1, with x and z
    // as fired.
    EXPECT_EQ(entry.m_vFixedA, CVector3(1, 1.9f, 3));
    EXPECT_EQ(entry.m_vFixedB, CVector3(1, 2.1f, 3));
    t.FireFrom({7, 7, 7}, {1, 0, 0}, 1.0f, nullptr, nullptr);  // slot 1: no entry
    t.UpdateProjectilePosition(1, 0.1f);
    EXPECT_EQ(entry.m_vFixedA, CVector3(1, 1.9f, 3)) << "record 1 drives nothing";
    t.UpdateProjectilePosition(0, 0.1f);
    EXPECT_NEAR(entry.m_vFixedA.x, t.Record(0).m_vPosition.x, 1e-6f);
    t.KillProjectile(0);  // slot 0 now holds record 1; record 0's entry stops
    // The entry to stop is found by the record's load index, not its place in the table, which the
    // swap has just changed.
    EXPECT_EQ(entry.m_ui8Flags & CTrailNodeFx::c_u8Emitting, 0);
    t.KillProjectile(0);
    // The entry table is local, so the trail forgets it before its own destructor runs.
    trail.m_ppTrails = nullptr;
    trail.m_ui32TrailCount = 0;
    t.Destroy();
}

// A radius of 0 has no tumble to divide out: the tumbling node does not turn
// and stays finite.
TEST(CKProjectileTypeBallisticPFXTest, RadiusZeroTumblesNothing)
{
    SBallisticWorld w;
    std::vector<CSGBranch> nodes(1);
    Ballistic t;
    kproj::SBallisticData d;
    d.m_u8Capacity = 1;
    d.m_u32Flags = Ballistic::eFlagOrient | Ballistic::eFlagTumble;
    d.m_afTuning[4] = 0.0f;
    ASSERT_TRUE(LoadBallistic(t, d, nodes));
    t.FireFrom({1, 2, 3}, {1, 0, 0}, 5.0f, nullptr, nullptr);
    // A copy, because the matrix below is a reference to the live one and would otherwise be
    // compared with itself.
    LwMatrix const before = nodes[0].LocalMatrix();
    // Applies the transform once more while the projectile has speed 5, so a turn of speed over
    // radius would show up here.
    t.ApplyTransform(0);
    LwMatrix const& after = nodes[0].LocalMatrix();
    EXPECT_TRUE(std::isfinite(after.right.x) && std::isfinite(after.up.y) && std::isfinite(after.at.z));
    EXPECT_EQ(after.right.x, before.right.x);
    EXPECT_EQ(after.up.y, before.up.y);
    EXPECT_EQ(CVector3(after.pos), CVector3(1, 2, 3));
    t.KillProjectile(0);
    t.Destroy();
}

// Facing the flight (flag 0x01 alone): the node's at axis follows the
// direction, up or down by the pitch, around by the yaw.
TEST(CKProjectileTypeBallisticPFXTest, NodeFacesTheFlight)
{
    SBallisticWorld w;
    std::vector<CSGBranch> nodes(1);
    Ballistic t;
    kproj::SBallisticData d;
    d.m_u8Capacity = 1;
    d.m_u32Flags = Ballistic::eFlagOrient;
    ASSERT_TRUE(LoadBallistic(t, d, nodes));
    float const s = std::sqrt(0.5f);
    // Straight ahead, a quarter turn to each side, a climb of 45 degrees without yaw, and a
    // descent of 45 degrees combined with a quarter turn.
    CVector3 const aDirections[] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, s, s}, {-s, -s, 0}};
    for (CVector3 const& v : aDirections)
    {
        SCOPED_TRACE(kproj::Format(v));
        t.FireFrom({1, 2, 3}, v, 5.0f, nullptr, nullptr);
        LwMatrix const& m = nodes[0].LocalMatrix();
        EXPECT_EQ(CVector3(m.pos), CVector3(1, 2, 3));
        float const fLength = std::sqrt(m.at.x * m.at.x + m.at.y * m.at.y + m.at.z * m.at.z);
        EXPECT_NEAR(fLength, 1.0f, 1e-5f);
        // The at axis, as the rotations leave it, is the flight direction
        // with its pitch sign as the X turn by 2 pi - pitch gives it.
        EXPECT_NEAR(m.at.x, v.x, 1e-4f);
        EXPECT_NEAR(std::fabs(m.at.y), std::fabs(v.y), 1e-4f);
        EXPECT_NEAR(m.at.z, v.z, 1e-4f);
        // The type has a single record, so it must be freed here; otherwise the next shot would be
        // refused and the node would keep the previous direction.
        t.KillProjectile(0);
    }
    t.Destroy();
}
