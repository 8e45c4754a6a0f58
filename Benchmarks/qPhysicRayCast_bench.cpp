// The world's four nearest-hit casts on the recording test world, each cast
// reporting 1000 hits of decreasing fraction (so every hit is compared and
// kept), beside a hand-written floor on the same world and hits: the per-hit
// cast with a plain callback doing only the strict compare and the kept hit
// (and, for the ignore forms, the lookup in the same two-object buffer). The
// per-hit cast with an empty callback is measured beside them.
#include <benchmark/benchmark.h>

#include "Common/Physics/qPhysics_testutil.h"

namespace
{
constexpr unsigned int c_uHits = 1000;

struct qSRayBench
{
    qSRayBench()
    {
        for (qCPhysicsTestStaticBox*& p : m_apObjects)
            p = static_cast<qCPhysicsTestStaticBox*>(
                m_oWorld.CreateStaticBox(qCPhysicFilter::All, qCVec3(1.0f, 1.0f, 1.0f), nullptr));
        // The two ignored objects are never hit: every hit passes the lookup.
        m_apIgnore[0] = m_apObjects[0];
        m_apIgnore[1] = m_apObjects[1];
        for (unsigned int u = 0; u < c_uHits; ++u)
            m_oWorld.m_vHits.push_back({m_apObjects[2 + u % 6], qCVec3(0.0f, 1.0f, 0.0f),
                                        1.0f - float(u) / float(c_uHits)});
        g_vsPhysicsTestLog.clear();
    }
    ~qSRayBench()
    {
        for (qCPhysicsTestStaticBox* p : m_apObjects)
            m_oWorld.DestroyStaticBox(p);
        g_vsPhysicsTestLog.clear();
    }
    qCTBuffer<qIPhysicObject*> Ignore() { return qCTBuffer<qIPhysicObject*>(m_apIgnore, 2); }
    // The world as every caller sees it: through its interface, so the floor
    // pays the same virtual cast and indirect callback as the library does.
    qIPhysicWorld& World()
    {
        qIPhysicWorld* p = &m_oWorld;
        benchmark::DoNotOptimize(p);
        return *p;
    }

    qCPhysicsTestWorld m_oWorld;
    qCPhysicsTestStaticBox* m_apObjects[8] = {};
    qIPhysicObject* m_apIgnore[2] = {};
    qCVec3 const m_vFrom{0.0f, 10.0f, 0.0f};
    qCVec3 const m_vTo{0.0f, -10.0f, 0.0f};
};

// The floor's per-hit work.
struct qSFloorHit
{
    float m_fFraction = 3.4028235e38f;
    qCVec3 m_vNormal;
    qIPhysicObject* m_pObject = nullptr;
    qIPhysicObject* const* m_ppIgnore = nullptr;
};

void FloorKeep(qIPhysicObject& a_ro, qCVec3 const& a_vNormal, float a_f, void* a_p)
{
    qSFloorHit& r = *static_cast<qSFloorHit*>(a_p);
    if (a_f < r.m_fFraction)
        r.m_fFraction = a_f, r.m_vNormal = a_vNormal, r.m_pObject = &a_ro;
}

void FloorKeepIgnoring(qIPhysicObject& a_ro, qCVec3 const& a_vNormal, float a_f, void* a_p)
{
    qSFloorHit& r = *static_cast<qSFloorHit*>(a_p);
    if (a_f < r.m_fFraction && r.m_ppIgnore[0] != &a_ro && r.m_ppIgnore[1] != &a_ro)
        r.m_fFraction = a_f, r.m_vNormal = a_vNormal, r.m_pObject = &a_ro;
}

void Empty(qIPhysicObject&, qCVec3 const&, float, void*) {}

// A callback the compiler cannot see through, as the library's own are to it.
qIPhysicWorld::tRayCastCallback Opaque(qIPhysicWorld::tRayCastCallback a_pf)
{
    benchmark::DoNotOptimize(a_pf);
    return a_pf;
}

qCPhysicRaycastFilter const c_oRequest(1, 2, 3);

void BM_RayCast(benchmark::State& a_rState)
{
    qSRayBench o;
    qCVec3 vPoint;
    for (auto _ : a_rState)
        benchmark::DoNotOptimize(o.World().RayCast(qCPhysicFilter::All, o.m_vFrom, o.m_vTo, &vPoint, nullptr, nullptr));
}
BENCHMARK(BM_RayCast);

void BM_RayCastFloor(benchmark::State& a_rState)
{
    qSRayBench o;
    for (auto _ : a_rState)
    {
        qSFloorHit oHit;
        o.World().RayCastEach(qCPhysicFilter::All, o.m_vFrom, o.m_vTo, Opaque(&FloorKeep), &oHit);
        benchmark::DoNotOptimize(oHit.m_pObject);
    }
}
BENCHMARK(BM_RayCastFloor);

void BM_RayCastIgnore(benchmark::State& a_rState)
{
    qSRayBench o;
    qCTBuffer<qIPhysicObject*> const vIgnore = o.Ignore();
    qCVec3 vPoint;
    for (auto _ : a_rState)
        benchmark::DoNotOptimize(
            o.World().RayCast(qCPhysicFilter::All, o.m_vFrom, o.m_vTo, vIgnore, &vPoint, nullptr, nullptr));
}
BENCHMARK(BM_RayCastIgnore);

void BM_RayCastIgnoreFloor(benchmark::State& a_rState)
{
    qSRayBench o;
    for (auto _ : a_rState)
    {
        qSFloorHit oHit;
        oHit.m_ppIgnore = o.m_apIgnore;
        o.World().RayCastEach(qCPhysicFilter::All, o.m_vFrom, o.m_vTo, Opaque(&FloorKeepIgnoring), &oHit);
        benchmark::DoNotOptimize(oHit.m_pObject);
    }
}
BENCHMARK(BM_RayCastIgnoreFloor);

void BM_RayCastRequest(benchmark::State& a_rState)
{
    qSRayBench o;
    qCVec3 vPoint;
    for (auto _ : a_rState)
        benchmark::DoNotOptimize(o.World().RayCastRequest(c_oRequest, o.m_vFrom, o.m_vTo, &vPoint, nullptr, nullptr));
}
BENCHMARK(BM_RayCastRequest);

void BM_RayCastRequestFloor(benchmark::State& a_rState)
{
    qSRayBench o;
    for (auto _ : a_rState)
    {
        qSFloorHit oHit;
        o.World().RayCastRequestEach(c_oRequest, o.m_vFrom, o.m_vTo, Opaque(&FloorKeep), &oHit);
        benchmark::DoNotOptimize(oHit.m_pObject);
    }
}
BENCHMARK(BM_RayCastRequestFloor);

void BM_RayCastRequestIgnore(benchmark::State& a_rState)
{
    qSRayBench o;
    qCTBuffer<qIPhysicObject*> const vIgnore = o.Ignore();
    qCVec3 vPoint;
    for (auto _ : a_rState)
        benchmark::DoNotOptimize(
            o.World().RayCastRequest(c_oRequest, o.m_vFrom, o.m_vTo, vIgnore, &vPoint, nullptr, nullptr));
}
BENCHMARK(BM_RayCastRequestIgnore);

void BM_RayCastRequestIgnoreFloor(benchmark::State& a_rState)
{
    qSRayBench o;
    for (auto _ : a_rState)
    {
        qSFloorHit oHit;
        oHit.m_ppIgnore = o.m_apIgnore;
        o.World().RayCastRequestEach(c_oRequest, o.m_vFrom, o.m_vTo, Opaque(&FloorKeepIgnoring), &oHit);
        benchmark::DoNotOptimize(oHit.m_pObject);
    }
}
BENCHMARK(BM_RayCastRequestIgnoreFloor);

void BM_RayCastEachEmpty(benchmark::State& a_rState)
{
    qSRayBench o;
    for (auto _ : a_rState)
    {
        o.World().RayCastEach(qCPhysicFilter::All, o.m_vFrom, o.m_vTo, Opaque(&Empty), nullptr);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RayCastEachEmpty);
} // namespace
