// The detection service's frame: 200 event detectors (boxes, spheres and
// gates in turn) over 4 movables walking through them, stepped through the
// level's loaded sector, beside a hand-written floor over packed arrays doing
// the required work (the same box, sphere and gate tests per detector and
// movable, any gate direction, inactive detectors and movables, the flag-bit
// transitions, the entered/inside/left starters' entries raised atomically
// through their handles, the movables' recorded positions), and beside a
// plain loop over packed shapes (the tests only). Both sides raise and take
// the same compared data. A frame allocates nothing.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <deque>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Benchmarks/KSrvDetectFixture_bench.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/KTestClasses.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceDetect/CKDetectors.h"
#include "K/KServices/KServiceDetect/CKSrvDetect.h"

namespace
{
using namespace kdetbench;

void BM_DetectionService(benchmark::State& a_rState)
{
    static CDetectWorld* s_pWorld = new CDetectWorld;
    CDetectWorld& w = *s_pWorld;
    long lFrame = 1;
    long lAllocations = 0;
    uint64_t u64Events = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        w.Place(lFrame++);
        w.m_Service.Update(nullptr);
        u64Events += w.TakeEvents();
        lAllocations += g_lCountedAllocations - lBefore;
    }
    a_rState.counters["allocations"] = double(lAllocations);
    a_rState.counters["events"] = benchmark::Counter(double(u64Events), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DetectionService);

// ---- The hand-written floor over packed arrays ------------------------------------------

struct SFloorDetector
{
    uint8_t m_u8Kind;
    uint8_t m_u8Movable;
    uint32_t m_u32Flags;
    float m_af[6];  // box max, min; sphere centre, radius, squared radius; gate centre, a, b
    uint8_t m_u8Direction;
    // Each starter: its count of entries in a packed array of handles.
    uint32_t m_au32StarterCounts[3];
    CKComparedData* const* m_appStarters[3];
};

struct SFloor
{
    SFloor()
    {
        for (int k = 0; k < c_iDetectors; ++k)
        {
            SFloorDetector& d = m_aDetectors[k];
            float const fX = ZoneX(k);
            float const fZ = Lane(k);
            d.m_u8Kind = uint8_t(k % 3);
            d.m_u8Movable = uint8_t(k % c_iMovables);
            d.m_u32Flags = 0x30;
            d.m_u8Direction = 1;
            if (d.m_u8Kind == 0)
            {
                float const af[6] = {fX + 0.3f, 1.0f, fZ + 0.5f, fX - 0.3f, -1.0f, fZ - 0.5f};
                std::copy(af, af + 6, d.m_af);
            }
            else
            {
                float const af[6] = {fX, 0.0f, fZ, d.m_u8Kind == 1 ? 0.4f : 1.0f, d.m_u8Kind == 1 ? 0.16f : 1.0f, 0};
                std::copy(af, af + 6, d.m_af);
            }
            for (int t = 0; t < 3; ++t)
            {
                m_apHandles[k * 3 + t] = &m_aEvents[k * 3 + t];
                d.m_au32StarterCounts[t] = 1;
                d.m_appStarters[t] = &m_apHandles[k * 3 + t];
            }
        }
    }
    static float Axis(CVector3 const& a_v, unsigned a_uAxis)
    {
        return a_uAxis == 0 ? a_v.x : a_uAxis == 1 ? a_v.y : a_v.z;
    }
    // Any of the six directions, decoded from the gate's byte as the engine does.
    static bool Crossed(SFloorDetector const& a_d, CVector3 const& a, CVector3 const& b)
    {
        if (a_d.m_u8Direction > 5)
        {
            return false;
        }
        unsigned const uAxis = a_d.m_u8Direction >> 1;
        float const fSign = (a_d.m_u8Direction & 1) ? 1.0f : -1.0f;
        float const fA = (Axis(a, uAxis) - a_d.m_af[uAxis]) * fSign;
        float const fB = (Axis(b, uAxis) - a_d.m_af[uAxis]) * fSign;
        if (!(fA < 0.0f) || !(fB >= 0.0f))
        {
            return false;
        }
        unsigned const uAxisA = uAxis == 0 ? 1 : 0;
        unsigned const uAxisB = uAxis == 2 ? 1 : 2;
        float const t = fA / (fA - fB);
        float const fU = Axis(a, uAxisA) + t * (Axis(b, uAxisA) - Axis(a, uAxisA)) - a_d.m_af[uAxisA];
        float const fV = Axis(a, uAxisB) + t * (Axis(b, uAxisB) - Axis(a, uAxisB)) - a_d.m_af[uAxisB];
        return fU > -a_d.m_af[3] && fU < a_d.m_af[3] && fV > -a_d.m_af[4] && fV < a_d.m_af[4];
    }
    void Frame()
    {
        for (SFloorDetector& d : m_aDetectors)
        {
            // Stepped unless another list steps it; an inactive one only loses its events.
            if (d.m_u32Flags & CKDetectorBase::eFlagNotSteppedBySector)
            {
                continue;
            }
            uint32_t u32Flags = d.m_u32Flags & ~0xEu;
            if (!(u32Flags & CKDetectorBase::eFlagActive))
            {
                d.m_u32Flags = u32Flags;
                continue;
            }
            // An inactive movable stands at the origin.
            CVector3 const p = m_abActive[d.m_u8Movable] ? m_avPosition[d.m_u8Movable] : CVector3();
            if (d.m_u8Kind == 2)
            {
                CVector3 const& q = m_avRecorded[d.m_u8Movable];
                u32Flags |= (Crossed(d, q, p) ? 0x2u : 0u) | (Crossed(d, p, q) ? 0x8u : 0u);
            }
            else
            {
                bool bInside;
                if (d.m_u8Kind == 0)
                {
                    bInside = d.m_af[3] <= p.x && p.x <= d.m_af[0] && d.m_af[5] <= p.z && p.z <= d.m_af[2] &&
                              d.m_af[4] <= p.y && p.y <= d.m_af[1];
                }
                else
                {
                    float const dx = p.x - d.m_af[0], dy = p.y - d.m_af[1], dz = p.z - d.m_af[2];
                    float const r = d.m_af[3];
                    bInside = dx <= r && dx >= -r && dy <= r && dy >= -r && dz <= r && dz >= -r &&
                              dx * dx + dy * dy + dz * dz <= d.m_af[4];
                }
                bool const bWas = (d.m_u32Flags & 0x4) != 0;
                u32Flags |= bInside ? (0x4u | (bWas ? 0u : 0x2u)) : (bWas ? 0x8u : 0u);
            }
            d.m_u32Flags = u32Flags;
            for (int t = 0; t < 3; ++t)
            {
                if (u32Flags & (2u << t))
                {
                    for (uint32_t u = d.m_au32StarterCounts[t]; u-- > 0;)
                    {
                        d.m_appStarters[t][u]->m_ui8EventFlags.fetch_or(1, std::memory_order_acq_rel);
                    }
                }
            }
        }
        for (int m = 0; m < c_iMovables; ++m)
        {
            if (m_abActive[m])
            {
                m_avRecorded[m] = m_avPosition[m];
            }
        }
    }
    uint64_t TakeEvents()
    {
        uint64_t u64 = 0;
        for (CKComparedData& e : m_aEvents)
        {
            u64 += e.TakeEvent();
        }
        return u64;
    }

    SFloorDetector m_aDetectors[c_iDetectors];
    // The events a detector raises are level data of their own, as the
    // engine's: the floor sets their flag bytes.
    CKComparedData m_aEvents[c_iDetectors * 3];
    CKComparedData* m_apHandles[c_iDetectors * 3];
    CVector3 m_avPosition[c_iMovables];
    CVector3 m_avRecorded[c_iMovables];
    bool m_abActive[c_iMovables] = {true, true, true, true};
};

void BM_DetectionFloor(benchmark::State& a_rState)
{
    static SFloor* s_pFloor = new SFloor;
    SFloor& f = *s_pFloor;
    long lFrame = 1;
    long lAllocations = 0;
    uint64_t u64Events = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        for (int m = 0; m < c_iMovables; ++m)
        {
            f.m_avPosition[m] = CVector3(WalkX(m, lFrame), 0.0f, Lane(m));
        }
        ++lFrame;
        f.Frame();
        u64Events += f.TakeEvents();
        lAllocations += g_lCountedAllocations - lBefore;
    }
    a_rState.counters["allocations"] = double(lAllocations);
    a_rState.counters["events"] = benchmark::Counter(double(u64Events), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DetectionFloor);

// ---- The shapes' tests alone ---------------------------------------------------------------

void BM_PackedShapeTests(benchmark::State& a_rState)
{
    static SFloor* s_pFloor = new SFloor;
    SFloor& f = *s_pFloor;
    long lFrame = 1;
    for (auto _ : a_rState)
    {
        unsigned uInside = 0;
        for (SFloorDetector const& d : f.m_aDetectors)
        {
            CVector3 const p(WalkX(d.m_u8Movable, lFrame), 0.0f, Lane(d.m_u8Movable));
            if (d.m_u8Kind == 2)
            {
                uInside += SFloor::Crossed(d, CVector3(p.x - c_fStep, p.y, p.z), p);
            }
            else if (d.m_u8Kind == 0)
            {
                uInside += d.m_af[3] <= p.x && p.x <= d.m_af[0] && d.m_af[5] <= p.z && p.z <= d.m_af[2];
            }
            else
            {
                float const dx = p.x - d.m_af[0], dz = p.z - d.m_af[2];
                uInside += dx * dx + dz * dz <= d.m_af[4];
            }
        }
        ++lFrame;
        benchmark::DoNotOptimize(uInside);
    }
}
BENCHMARK(BM_PackedShapeTests);
}  // namespace
