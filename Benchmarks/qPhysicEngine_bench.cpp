// The sphere physics engine beside a discrete-world physics library as an
// order-of-magnitude peer: 1,000 falling spheres over 500 static boxes for
// 300 frames, with and without a quadtree partitioning. Counters report the
// engine's allocations (bytes through qCBasicAllocator and calls of operator
// new) over the frames: none are expected.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include <btBulletDynamicsCommon.h>

// The replaced operators pair malloc with free, which the compiler cannot see.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include "Common/Engine/qPhysicEngine.h"
#include "Common/Kernel/qMemory.h"
#include "Common/Math/qQuadTree3.h"

namespace
{
// Times the same falling-sphere scene in the project's engine and in Bullet, counting heap traffic
// as it goes. The replaced operator new below bumps this counter for the whole program, so a run
// reads it before and after its timed frames and keeps the difference. Both contenders take their
// positions from PhysicBenchBox and PhysicBenchSphere and rebuild the scene in every iteration
// with the clock paused. They step one frame untimed, then time the remaining 299.
std::atomic<long> g_lPhysicBenchNews{0};
}   // namespace

void* operator new(size_t a_uSize)
{
    // Atomic, because any thread of the process may allocate. The default operator new[] forwards
    // here, so arrays are counted as well.
    ++g_lPhysicBenchNews;
    // A zero-size new must still return a distinct non-null pointer, while malloc(0) may return
    // null, which would end in the throw below.
    if (void* p = std::malloc(a_uSize ? a_uSize : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* a_p) noexcept { std::free(a_p); }
// The sized form has to be replaced too: the memory comes from malloc, so both forms must end in
// free.
void operator delete(void* a_p, size_t) noexcept { std::free(a_p); }

namespace
{
constexpr int c_iSpheres = 1000;
constexpr int c_iBoxes = 500;
constexpr int c_iFrames = 300;
constexpr float c_fDelta = 1.0f / 60.0f;

// A 100 m square: boxes on a grid near the ground, spheres above them.
qCVec3 PhysicBenchBox(int i) { return qCVec3(float(i % 25) * 4.0f - 48.0f, -0.5f, float(i / 25) * 5.0f - 48.0f); }
// Column, height and row all follow from the index. For i = 43 the column is 3, so x = -41.5; 301
// % 11 = 4 gives y = 6; row 1 gives z = -45. Heights run from 2 to 12, and the box tops lie at y =
// 0, so with radius 0.5 no sphere starts in contact with a box.
qCVec3 PhysicBenchSphere(int i)
{
    return qCVec3(float(i % 40) * 2.5f - 49.0f, 2.0f + float((i * 7) % 11), float(i / 40) * 4.0f - 49.0f);
}

void PhysicBenchOurs(benchmark::State& a_roState, bool a_bTree)
{
    long lNews = 0;
    uint64_t uBytes = 0;
    for (auto _ : a_roState)
    {
        a_roState.PauseTiming();
        // Declared before the engine, which holds a raw pointer to it when a_bTree is set; without
        // the tree the engine runs with no partitioning call at all.
        std::unique_ptr<qCQuadTree3> pTree;
        auto pEngine = std::make_unique<qCPhysicEngine>();
        if (a_bTree)
        {
            pTree = std::make_unique<qCQuadTree3>(qSPhysicAgentKind::Count);
            // The root covers 64 each way, while the outermost starting boxes and spheres reach
            // only 49.5 from the centre.
            pTree->SetRootBounding(qCBox2(qCVec2(-64.0f, -64.0f), qCVec2(64.0f, 64.0f)));
            pEngine->SetPartitioning(pTree.get());
        }
        // Both vectors get their full size here and do not grow later, so the references and owner
        // pointers handed out below stay valid.
        std::vector<qCStaticOBox> vBoxes(c_iBoxes);
        std::vector<qCDynamicSphere> vSpheres(c_iSpheres);
        for (int i = 0; i < c_iBoxes; ++i)
        {
            vBoxes[i].m_mTransform.SetRow(3, PhysicBenchBox(i));
            vBoxes[i].m_oLocalBounds = qCBox3(qCVec3(-1.5f, -0.5f, -1.5f), qCVec3(1.5f, 0.5f, 1.5f));
            pEngine->RegisterObject(vBoxes[i]);
        }
        for (int i = 0; i < c_iSpheres; ++i)
        {
            vSpheres[i].m_vPosition = PhysicBenchSphere(i);
            vSpheres[i].m_fRadius = 0.5f;
            vSpheres[i].SetOwner(&vSpheres[i]);
            pEngine->RegisterObject(vSpheres[i]);
        }
        qSTime t;
        t.Increment(c_fDelta);
        pEngine->Update(t);   // the first frame files every agent
        // Read after the first update, so that setup and first-frame allocations stay out of the
        // counters.
        long const lNewsBefore = g_lPhysicBenchNews.load();
        uint64_t const uBytesBefore = g_sTotalAlloc.load();
        a_roState.ResumeTiming();
        for (int f = 1; f < c_iFrames; ++f)
        {
            t.Increment(c_fDelta);
            pEngine->Update(t);
        }
        a_roState.PauseTiming();
        lNews += g_lPhysicBenchNews.load() - lNewsBefore;
        uBytes += g_sTotalAlloc.load() - uBytesBefore;
        // Destroys the engine while the tree and the registered objects still exist; left to scope
        // exit, the two vectors would go first.
        pEngine.reset();
        a_roState.ResumeTiming();
    }
    // kAvgIterations divides the sum by the iteration count, so the figure is for one run of 299
    // frames.
    a_roState.counters["news/run"] = benchmark::Counter(double(lNews), benchmark::Counter::kAvgIterations);
    a_roState.counters["bytes/run"] = benchmark::Counter(double(uBytes), benchmark::Counter::kAvgIterations);
}

void PhysicBench_Ours_Plain(benchmark::State& a_roState) { PhysicBenchOurs(a_roState, false); }
void PhysicBench_Ours_Quadtree(benchmark::State& a_roState) { PhysicBenchOurs(a_roState, true); }

void PhysicBench_Peer(benchmark::State& a_roState)
{
    long lNews = 0;
    for (auto _ : a_roState)
    {
        a_roState.PauseTiming();
        btDefaultCollisionConfiguration oConfig;
        btCollisionDispatcher oDispatcher(&oConfig);
        btDbvtBroadphase oBroadphase;
        btSequentialImpulseConstraintSolver oSolver;
        btDiscreteDynamicsWorld oWorld(&oDispatcher, &oBroadphase, &oSolver, &oConfig);
        oWorld.setGravity(btVector3(0.0f, -9.8f, 0.0f));
        // Bullet takes half extents, so these numbers match the local bounds used in
        // PhysicBenchOurs.
        btBoxShape oBoxShape(btVector3(1.5f, 0.5f, 1.5f));
        btSphereShape oSphereShape(0.5f);
        std::vector<std::unique_ptr<btDefaultMotionState>> vStates;
        std::vector<std::unique_ptr<btRigidBody>> vBodies;
        for (int i = 0; i < c_iBoxes + c_iSpheres; ++i)
        {
            // Indices 0 to 499 are boxes; 500 to 1499 map to spheres 0 to 999.
            bool const bBox = i < c_iBoxes;
            qCVec3 const p = bBox ? PhysicBenchBox(i) : PhysicBenchSphere(i - c_iBoxes);
            btTransform oTransform;
            oTransform.setIdentity();
            oTransform.setOrigin(btVector3(p.m_fX, p.m_fY, p.m_fZ));
            vStates.push_back(std::make_unique<btDefaultMotionState>(oTransform));
            btVector3 vInertia(0.0f, 0.0f, 0.0f);
            // Mass zero makes a Bullet body static, and its inertia then stays zero.
            float const fMass = bBox ? 0.0f : 1.0f;
            if (!bBox)
                oSphereShape.calculateLocalInertia(fMass, vInertia);
            btRigidBody::btRigidBodyConstructionInfo oInfo(fMass, vStates.back().get(),
                                                           bBox ? static_cast<btCollisionShape*>(&oBoxShape) : &oSphereShape, vInertia);
            vBodies.push_back(std::make_unique<btRigidBody>(oInfo));
            oWorld.addRigidBody(vBodies.back().get());
        }
        // With zero substeps Bullet advances by exactly the given delta in one step, instead of
        // accumulating time into fixed steps, so one call matches one engine update.
        oWorld.stepSimulation(c_fDelta, 0, c_fDelta);
        long const lNewsBefore = g_lPhysicBenchNews.load();
        a_roState.ResumeTiming();
        for (int f = 1; f < c_iFrames; ++f)
            oWorld.stepSimulation(c_fDelta, 0, c_fDelta);
        a_roState.PauseTiming();
        lNews += g_lPhysicBenchNews.load() - lNewsBefore;
        // The world keeps raw pointers to the bodies, and vBodies is destroyed before oWorld, so
        // they are taken out first.
        for (auto& p : vBodies)
            oWorld.removeRigidBody(p.get());
        a_roState.ResumeTiming();
    }
    a_roState.counters["news/run"] = benchmark::Counter(double(lNews), benchmark::Counter::kAvgIterations);
}
}   // namespace

BENCHMARK(PhysicBench_Ours_Plain)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PhysicBench_Ours_Quadtree)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PhysicBench_Peer)->Unit(benchmark::kMillisecond)->Iterations(3);
