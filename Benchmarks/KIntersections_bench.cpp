// The narrow phase: the intersection tests of bounding volumes through the
// kind table, beside a physics library's narrow phase on the same pairs
// (Debian libbullet-dev): its sphere-pair algorithm, its box-box detector and
// its GJK pair detector and GJK convex cast. Each pair set holds 256 pairs at
// deterministic positions, about half of them touching; time per iteration
// divided by 256 is the time per test.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btSphereSphereCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkConvexCast.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceCollision/KIntersections/KIntersections.h"

namespace
{
// Times intersection tests on one shared, repeatable set of pairs. BenchPairs makes the offsets,
// turns and moves once; COurPairs turns them into bounding volumes and runs them through
// g_aIntersectionTests, while the Bullet functions turn the same numbers into transforms for
// Bullet's own algorithms. Setup stays outside the timed loops, and each benchmark ends in
// ReportPerTest, which publishes the time per test and the hit count of the last iteration.
// Shapes, sizes and turn direction have to agree on both sides for the times to be comparable.
constexpr int c_iPairs = 256;

// One pair: where volume 2 stands from volume 1, its turn about y, and its move.
struct SBenchPair
{
    // Volume 1 stands at the origin in every benchmark, so the offset is also the position of
    // volume 2.
    float m_afOffset[3];
    float m_fTurn1, m_fTurn2;
    float m_afMove[3];
};

// Offsets within about 1.6 times the sum of the sizes, so that about half touch.
std::vector<SBenchPair> const& BenchPairs()
{
    // Built on the first call and shared by all benchmarks afterwards, so each of them sees
    // identical pairs.
    static std::vector<SBenchPair> const s_Pairs = [] {
        std::vector<SBenchPair> pairs(c_iPairs);
        uint32_t uSeed = 12345u;
        auto Next = [&uSeed] {
            // The unsigned product wraps modulo 2^32 by definition, which keeps the sequence the
            // same on every run. Each pair takes eight draws in a fixed order, so adding or moving
            // a draw changes the pairs that follow.
            uSeed = uSeed * 1664525u + 1013904223u;
            // The upper 24 bits fit a float exactly, so the result is at least 0 and stays below
            // 1.
            return float(uSeed >> 8) / float(1u << 24);
        };
        for (SBenchPair& p : pairs)
        {
            for (float& f : p.m_afOffset)
            {
                // Maps a draw to the range from -2.2 up to 2.2 on each axis: 0.75 becomes 0.5 *
                // 2.2 = 1.1. Widening the range lowers the share of touching pairs and so changes
                // which paths the tests take.
                f = (Next() * 2.0f - 1.0f) * 2.2f;
            }
            p.m_fTurn1 = Next() * 3.0f;
            p.m_fTurn2 = Next() * 3.0f;
            for (float& f : p.m_afMove)
            {
                f = (Next() * 2.0f - 1.0f) * 2.0f;
            }
        }
        return pairs;
    }();
    return s_Pairs;
}

// Volumes of the two kinds for every pair, size 1, on frames of a started
// graphics module.
class COurPairs
{
public:
    // Builds two fresh volumes per pair, the first at the origin and the second at the offset.
    // Only the second gets a velocity, and it gets one whatever its flags are, so the flags alone
    // distinguish a still setup from a moving one.
    COurPairs(unsigned a_uId1, uint8_t a_u8Flags1, unsigned a_uId2, uint8_t a_u8Flags2)
    {
        for (SBenchPair const& p : BenchPairs())
        {
            IKBoundingVolume* p1 = Make(a_uId1, a_u8Flags1);
            IKBoundingVolume* p2 = Make(a_uId2, a_u8Flags2);
            Place(p1, CVector3(), p.m_fTurn1);
            Place(p2, CVector3(p.m_afOffset[0], p.m_afOffset[1], p.m_afOffset[2]), p.m_fTurn2);
            p2->SetVelocity(CVector3(p.m_afMove[0], p.m_afMove[1], p.m_afMove[2]));
            m_Pairs.push_back({p1, p2});
        }
    }
    // The volumes belong to this class but come from the world's factory, so each is destroyed and
    // handed back here, while m_World still exists.
    ~COurPairs()
    {
        for (auto const& pair : m_Pairs)
        {
            for (IKBoundingVolume* p : {pair.first, pair.second})
            {
                p->Destroy();
                m_World.m_World.m_Factory.DeleteClass(p);
            }
        }
    }

    // Returns how many of the pairs the table's tests report as hits.
    int RunAll()
    {
        int iHits = 0;
        for (auto const& pair : m_Pairs)
        {
            // The kinds are looked up inside the timed loop, so the cost of choosing the table
            // entry is part of the measured time, as for a caller that does not know the kinds
            // beforehand.
            int const k1 = pair.first->GetBoundingType();
            int const k2 = pair.second->GetBoundingType();
            iHits += g_aIntersectionTests[k1][k2](pair.first, pair.second, &m_Set) ? 1 : 0;
        }
        benchmark::DoNotOptimize(m_Set);
        return iHits;
    }

private:
    // Creates a volume of the class a_uId and gives it size 1. The radius starts as that of a unit
    // sphere and is replaced for shapes whose corners reach farther out.
    IKBoundingVolume* Make(unsigned a_uId, uint8_t a_u8Flags)
    {
        auto* p = static_cast<IKBoundingVolume*>(m_World.m_World.m_Factory.CreateClass(11, a_uId));
        p->m_ui8BVFlags = a_u8Flags;
        p->m_fRadius = 1.0f;
        if (auto* pBox = dynamic_cast<IKBoundingBox*>(p))
        {
            pBox->m_v3HalfExtents = g_unitAllVector;
            // The distance from the centre to a corner of a box with half extents 1, the square
            // root of 3.
            p->m_fRadius = 1.7320508f;
        }
        if (auto* pCylinder = dynamic_cast<CKAACylinder*>(p))
        {
            pCylinder->m_fCylinderRadius = pCylinder->m_fHalfHeight = 1.0f;
            // The distance from the centre to the rim of a cylinder of radius 1 and half height 1,
            // the square root of 2.
            p->m_fRadius = 1.4142136f;
        }
        return p;
    }
    // Writes a turn about y into the local matrix: at angle 0 the axes are those of the world, and
    // a quarter turn takes right to (0, 0, -1) and at to (1, 0, 0). The scene graph update has to
    // come last, once the matrix is complete.
    static void Place(IKBoundingVolume* a_p, CVector3 const& a_vAt, float a_fTurn)
    {
        LwMatrix& m = a_p->LocalMatrix();
        float const c = std::cos(a_fTurn);
        float const s = std::sin(a_fTurn);
        m.right = {c, 0.0f, -s};
        m.up = {0.0f, 1.0f, 0.0f};
        m.at = {s, 0.0f, c};
        m.pos = a_vAt;
        a_p->UpdateSceneGraph(true);
    }

    // Declared first so that it exists before the constructor makes volumes and goes only after
    // the destructor has returned them.
    kgl::CGraphicWorld m_World;
    std::vector<std::pair<IKBoundingVolume*, IKBoundingVolume*>> m_Pairs;
    // One set is reused for every test, which keeps its construction out of the timing.
    CContactSet m_Set;
};

// Bullet's turn about y has the same direction as the matrix in COurPairs::Place, so a pair's
// angles mean the same orientation on both sides.
btTransform BulletPlace(float const* a_pfAt, float a_fTurn)
{
    btTransform t;
    t.setIdentity();
    t.setRotation(btQuaternion(btVector3(0, 1, 0), a_fTurn));
    t.setOrigin(btVector3(a_pfAt[0], a_pfAt[1], a_pfAt[2]));
    return t;
}

void ReportPerTest(benchmark::State& a_State, int a_iHits)
{
    a_State.SetItemsProcessed(int64_t(a_State.iterations()) * c_iPairs);
    a_State.counters["hits"] = double(a_iHits);
    // The flags multiply 256 by the iterations, divide by the time and invert the result, which
    // gives seconds per test. An iteration of 2.56 microseconds yields 1e-8, that is 10 ns.
    a_State.counters["ns_per_test"] =
        benchmark::Counter(double(c_iPairs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Ours: one kind pair of the table over the pair set.
void OurPairs(benchmark::State& a_State, unsigned a_uId1, uint8_t a_u8Flags1, unsigned a_uId2, uint8_t a_u8Flags2)
{
    // The world and all volumes are made before the loop starts, so only RunAll is timed.
    COurPairs pairs(a_uId1, a_u8Flags1, a_uId2, a_u8Flags2);
    int iHits = 0;
    for (auto _ : a_State)
    {
        iHits = pairs.RunAll();
        benchmark::DoNotOptimize(iHits);
    }
    ReportPerTest(a_State, iHits);
}

constexpr uint8_t c_u8Moving = IKBoundingVolume::eFlagMoving;

void BM_Ours_SphereSphereStatic(benchmark::State& a_State)
{
    OurPairs(a_State, 14, 0, 14, 0);
}
void BM_Ours_SphereSphereForecast(benchmark::State& a_State)
{
    // Only the second volume carries the moving flag, and it is also the one that COurPairs gives
    // a velocity.
    OurPairs(a_State, 14, 0, 15, c_u8Moving);
}
void BM_Ours_BoxSphere(benchmark::State& a_State)
{
    OurPairs(a_State, 17, 0, 14, 0);
}
void BM_Ours_OrientedBoxes(benchmark::State& a_State)
{
    OurPairs(a_State, 18, 0, 18, 0);
}
void BM_Ours_CylinderSphere(benchmark::State& a_State)
{
    OurPairs(a_State, 24, 0, 14, 0);
}

// The library's sphere-pair algorithm, one per pair with its own manifold;
// its object wrappers live on the stack, as its dispatcher makes them.
void BM_Bullet_SphereSphereAlgorithm(benchmark::State& a_State)
{
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btSphereShape sphere(1.0f);
    // Manifolds keep plain pointers to these objects, so the objects are declared before the
    // algorithms and outlive them. Growing the vector moves only the owning pointers, never the
    // objects.
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<std::unique_ptr<btSphereSphereCollisionAlgorithm>> algorithms;
    float const afOrigin[3] = {0, 0, 0};
    for (SBenchPair const& p : BenchPairs())
    {
        for (int i = 0; i < 2; ++i)
        {
            auto pObject = std::make_unique<btCollisionObject>();
            pObject->setCollisionShape(&sphere);
            pObject->setWorldTransform(BulletPlace(i == 0 ? afOrigin : p.m_afOffset, 0.0f));
            objects.push_back(std::move(pObject));
        }
        btCollisionObject const* o0 = objects[objects.size() - 2].get();
        btCollisionObject const* o1 = objects[objects.size() - 1].get();
        btCollisionObjectWrapper w0(nullptr, &sphere, o0, o0->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper w1(nullptr, &sphere, o1, o1->getWorldTransform(), -1, -1);
        btCollisionAlgorithmConstructionInfo ci(&dispatcher, 1);
        // With a null manifold the algorithm takes one of its own from the dispatcher.
        algorithms.push_back(std::make_unique<btSphereSphereCollisionAlgorithm>(nullptr, ci, &w0, &w1));
    }
    btDispatcherInfo info;
    int iHits = 0;
    for (auto _ : a_State)
    {
        iHits = 0;
        for (int i = 0; i < c_iPairs; ++i)
        {
            // Each pair takes two neighbouring entries: pair 3 uses objects 6 and 7.
            btCollisionObject const* o0 = objects[size_t(2 * i)].get();
            btCollisionObject const* o1 = objects[size_t(2 * i + 1)].get();
            btCollisionObjectWrapper w0(nullptr, &sphere, o0, o0->getWorldTransform(), -1, -1);
            btCollisionObjectWrapper w1(nullptr, &sphere, o1, o1->getWorldTransform(), -1, -1);
            btManifoldResult result(&w0, &w1);
            algorithms[size_t(i)]->processCollision(&w0, &w1, info, &result);
            // The result has a manifold only after processCollision has set it, so the contacts
            // can be read only here.
            iHits += result.getPersistentManifold()->getNumContacts() > 0 ? 1 : 0;
        }
        benchmark::DoNotOptimize(iHits);
    }
    // The algorithms give their manifolds back to the dispatcher when they are destroyed, so they
    // must go while it is still alive.
    algorithms.clear();
    ReportPerTest(a_State, iHits);
}

// The library's GJK convex cast: a sphere swept against a still one.
void BM_Bullet_SphereSphereGjkCast(benchmark::State& a_State)
{
    btSphereShape sphere(1.0f);
    btVoronoiSimplexSolver simplex;
    btGjkConvexCast cast(&sphere, &sphere, &simplex);
    float const afOrigin[3] = {0, 0, 0};
    btTransform const still = BulletPlace(afOrigin, 0.0f);
    std::vector<btTransform> from, to;
    for (SBenchPair const& p : BenchPairs())
    {
        // The sweep ends at the offset plus the whole move: from 1.5 with a move of -1 it ends at
        // 0.5 on that axis.
        float const afTo[3] = {p.m_afOffset[0] + p.m_afMove[0], p.m_afOffset[1] + p.m_afMove[1],
                               p.m_afOffset[2] + p.m_afMove[2]};
        from.push_back(BulletPlace(p.m_afOffset, 0.0f));
        to.push_back(BulletPlace(afTo, 0.0f));
    }
    int iHits = 0;
    for (auto _ : a_State)
    {
        iHits = 0;
        for (int i = 0; i < c_iPairs; ++i)
        {
            // A fresh result per test keeps the fraction of one cast from reaching the next.
            btConvexCast::CastResult result;
            iHits += cast.calcTimeOfImpact(still, still, from[size_t(i)], to[size_t(i)], result) ? 1 : 0;
            benchmark::DoNotOptimize(result.m_fraction);
        }
        benchmark::DoNotOptimize(iHits);
    }
    ReportPerTest(a_State, iHits);
}

// The library's GJK pair detector (with its EPA solver for overlaps).
void BulletGjk(benchmark::State& a_State, btConvexShape const* a_pA, btConvexShape const* a_pB, bool a_bTurnA)
{
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver epa;
    std::vector<btDiscreteCollisionDetectorInterface::ClosestPointInput> inputs(c_iPairs);
    float const afOrigin[3] = {0, 0, 0};
    for (int i = 0; i < c_iPairs; ++i)
    {
        SBenchPair const& p = BenchPairs()[size_t(i)];
        // Only A can be turned. B is a sphere in both callers, for which a turn changes nothing.
        inputs[size_t(i)].m_transformA = BulletPlace(afOrigin, a_bTurnA ? p.m_fTurn1 : 0.0f);
        inputs[size_t(i)].m_transformB = BulletPlace(p.m_afOffset, 0.0f);
    }
    int iHits = 0;
    for (auto _ : a_State)
    {
        iHits = 0;
        for (int i = 0; i < c_iPairs; ++i)
        {
            // The detector is made anew for each test and its construction is timed, while the
            // simplex and penetration solvers are shared.
            btGjkPairDetector gjk(a_pA, a_pB, &simplex, &epa);
            btPointCollector result;
            gjk.getClosestPoints(inputs[size_t(i)], result, nullptr);
            // The detector also returns a result for separated pairs, because the inputs leave the
            // maximum distance at its huge default. The sign of the distance therefore decides:
            // 0.3 is a miss, -0.3 a hit.
            iHits += result.m_hasResult && result.m_distance <= 0.0f ? 1 : 0;
        }
        benchmark::DoNotOptimize(iHits);
    }
    ReportPerTest(a_State, iHits);
}

void BM_Bullet_BoxSphereGjk(benchmark::State& a_State)
{
    btBoxShape box(btVector3(1, 1, 1));
    btSphereShape sphere(1.0f);
    BulletGjk(a_State, &box, &sphere, false);
}
void BM_Bullet_CylinderSphereGjk(benchmark::State& a_State)
{
    // Bullet takes half extents and runs this shape along y, so this is radius 1 and half height
    // 1, the same size as in COurPairs::Make.
    btCylinderShape cylinder(btVector3(1, 1, 1));
    btSphereShape sphere(1.0f);
    BulletGjk(a_State, &cylinder, &sphere, false);
}

// The library's box-box detector on turned boxes.
void BM_Bullet_BoxBoxDetector(benchmark::State& a_State)
{
    btBoxShape box(btVector3(1, 1, 1));
    btBoxBoxDetector detector(&box, &box);
    std::vector<btDiscreteCollisionDetectorInterface::ClosestPointInput> inputs(c_iPairs);
    float const afOrigin[3] = {0, 0, 0};
    for (int i = 0; i < c_iPairs; ++i)
    {
        SBenchPair const& p = BenchPairs()[size_t(i)];
        inputs[size_t(i)].m_transformA = BulletPlace(afOrigin, p.m_fTurn1);
        inputs[size_t(i)].m_transformB = BulletPlace(p.m_afOffset, p.m_fTurn2);
    }
    int iHits = 0;
    for (auto _ : a_State)
    {
        iHits = 0;
        for (int i = 0; i < c_iPairs; ++i)
        {
            btPointCollector result;
            detector.getClosestPoints(inputs[size_t(i)], result, nullptr);
            // Unlike the GJK detector, this one adds points only when the boxes overlap, so having
            // a result is already a hit.
            iHits += result.m_hasResult ? 1 : 0;
        }
        benchmark::DoNotOptimize(iHits);
    }
    ReportPerTest(a_State, iHits);
}
}  // namespace

// Each of ours right beside its peer.
BENCHMARK(BM_Ours_SphereSphereStatic);
BENCHMARK(BM_Bullet_SphereSphereAlgorithm);
BENCHMARK(BM_Ours_SphereSphereForecast);
BENCHMARK(BM_Bullet_SphereSphereGjkCast);
BENCHMARK(BM_Ours_BoxSphere);
BENCHMARK(BM_Bullet_BoxSphereGjk);
BENCHMARK(BM_Ours_OrientedBoxes);
BENCHMARK(BM_Bullet_BoxBoxDetector);
BENCHMARK(BM_Ours_CylinderSphere);
BENCHMARK(BM_Bullet_CylinderSphereGjk);
