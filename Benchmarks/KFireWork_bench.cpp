// The firework's frame with 4,000 live sparks (drag, gravity, the trail
// points fed to both particle nodes, sparkles walked from the last to the
// first) beside the same integration written by hand over plain float arrays
// per component, with the same drag, gravity, removal of the last into a
// hole and point calls. Counts allocations per frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Commun/K/KFireWork/CKHkFireWork.h"
#include "Commun/K/KFireWork/KTestFireWork.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "SceneLib/src/plcore/LwMemory.h"

namespace
{
// SHookFrame and SFloorFrame carry the same spark load through RunFrames, which needs only Update
// and Live of them. Both seed with 7, take their figures from SparkKind and set the point counts
// of their two trail counters to 0 before the sparks move. RunFrames first runs untimed frames,
// then times Update with the allocation counters read around it.
constexpr uint32_t c_uSparks = 4000;
constexpr float c_fDt = 1.0f / 60.0f;
constexpr float c_fDrag = 0.1f;
constexpr float c_fGravity = 9.8f;

// The spark kind of the benchmark: long-lived, spread every way.
CKHkFireWork::SKind SparkKind()
{
    CKHkFireWork::SKind k;
    // 1e9 at 1/60 a frame is 6e10 frames, far more than a run makes, so age does not thin out the
    // sparks.
    k.m_fLifetime = 1.0e9f;
    k.m_fDrag = c_fDrag;
    k.m_vSpread = CVector3(1.0f, 1.0f, 1.0f);
    k.m_fSpeedBase = 5.0f;
    k.m_fSpeedSpread = 2.0f;
    k.m_fCountBase = float(c_uSparks);
    k.m_fGravity = c_fGravity;
    return k;
}

template <class TFrame>
void RunFrames(benchmark::State& a_rState, TFrame& a_rFrame)
{
    kgl::CFxClock clock(IKTime::eRunning, c_fDt, c_fDt, c_fDt);
    for (int i = 0; i < 10; ++i)  // every spark past its first frame
    {
        a_rFrame.Update(&clock);
    }
    long lAllocations = 0;
    long lFrames = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations + long(LwTestMemory::s_Requests.size());
        a_rFrame.Update(&clock);
        lAllocations += g_lCountedAllocations + long(LwTestMemory::s_Requests.size()) - lBefore;
        ++lFrames;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(std::max(lFrames, 1L));
    a_rState.counters["live"] = double(a_rFrame.Live());
}

// The hook itself, its sparks burst from the origin.
struct SHookFrame
{
    SHookFrame()
    {
        std::srand(7);
        m_Fire.m_Spark = SparkKind();
        m_Fire.m_Spark.m_pFirstFx = &m_aTrails[0];
        m_Fire.m_Spark.m_pSecondFx = &m_aTrails[1];
        // Copied after the trail pointers are set, so the rocket's kind carries them too.
        m_Fire.m_Rocket = m_Fire.m_Spark;
        m_Fire.ShootExplosionFrom(CVector3(0.0f, 10.0f, 0.0f));
    }
    void Update(IKTime* a_pClock)
    {
        for (kfirework::CTrailCounter& t : m_aTrails)
        {
            t.m_ui8PointCount = 0;  // the nodes' per-frame reset
        }
        m_Fire.Update(a_pClock);
    }
    uint32_t Live() const { return m_Fire.m_u32Count; }
    kgl::CGraphicWorld m_G;
    kfirework::CTrailCounter m_aTrails[2];
    CKHkFireWork m_Fire;
};

// The same work by hand: one float array per component.
struct SFloorFrame
{
    SFloorFrame()
    {
        std::srand(7);
        CKHkFireWork::SKind const k = SparkKind();
        // A new component array must join this list and the one in Kill; left out there, a moved
        // spark would get the dead one's value for it.
        for (std::vector<float>* p : {&m_Age, &m_Speed, &m_Dx, &m_Dy, &m_Dz, &m_Px, &m_Py, &m_Pz, &m_Qx, &m_Qy, &m_Qz})
        {
            p->resize(c_uSparks);
        }
        for (uint32_t i = 0; i < c_uSparks; ++i)
        {
            m_Age[i] = 0.0f;
            m_Speed[i] = k.m_fSpeedBase + CKHkFireWork::Spread(k.m_fSpeedSpread, KRand() & 0xFFFF);
            float const x = CKHkFireWork::Spread(1.0f, KRand() & 0xFFFF);
            float const y = CKHkFireWork::Spread(1.0f, KRand() & 0xFFFF);
            float const z = CKHkFireWork::Spread(1.0f, KRand() & 0xFFFF);
            float const l = std::sqrt(x * x + y * y + z * z);
            // A draw of (0, 0, 0) has no length; it gives a zero direction instead of a division
            // by zero.
            m_Dx[i] = l > 0.0f ? x / l : 0.0f;
            m_Dy[i] = l > 0.0f ? y / l : 0.0f;
            m_Dz[i] = l > 0.0f ? z / l : 0.0f;
            m_Px[i] = m_Qx[i] = 0.0f;
            m_Py[i] = m_Qy[i] = 10.0f;
            m_Pz[i] = m_Qz[i] = 0.0f;
        }
        m_uCount = c_uSparks;
    }
    // Fills the hole with the last spark, so the live ones stay packed in 0 to m_uCount - 1. With
    // 4,000 live, Kill(10) lowers the count to 3,999 and copies slot 3,999 into slot 10; killing
    // the last spark copies it onto itself. m_uCount must not be 0 here, or it wraps.
    void Kill(uint32_t i)
    {
        uint32_t const l = --m_uCount;
        for (std::vector<float>* p : {&m_Age, &m_Speed, &m_Dx, &m_Dy, &m_Dz, &m_Px, &m_Py, &m_Pz, &m_Qx, &m_Qy, &m_Qz})
        {
            (*p)[i] = (*p)[l];
        }
    }
    void Update(IKTime* a_pClock)
    {
        for (kfirework::CTrailCounter& t : m_aTrails)
        {
            t.m_ui8PointCount = 0;
        }
        float const dt = a_pClock->GetDelta(IKTime::eGame);
        // Downward, because Kill(i) brings in the last spark, which this frame has already
        // handled; going up, it would be missed. The test comes before the decrement, so the
        // unsigned index stops after 0.
        for (uint32_t i = m_uCount; i-- > 0;)
        {
            if (m_Age[i] >= 1.0e9f)
            {
                Kill(i);
                continue;
            }
            // Age 0 marks a new spark: it stays at its start for one frame but still gives its
            // points and ages.
            if (m_Age[i] != 0.0f)
            {
                float s = m_Speed[i] - c_fDrag * m_Speed[i] * dt;
                m_Qx[i] = m_Px[i];
                m_Qy[i] = m_Py[i];
                m_Qz[i] = m_Pz[i];
                float const vx = m_Dx[i] * s;
                // Drag has already lowered the speed; gravity now takes 9.8 / 60, about 0.163, off
                // the y velocity. The position then moves by this new velocity, not the old one.
                float const vy = m_Dy[i] * s - c_fGravity * dt;
                float const vz = m_Dz[i] * s;
                m_Px[i] += vx * dt;
                m_Py[i] += vy * dt;
                m_Pz[i] += vz * dt;
                s = std::sqrt(vx * vx + vy * vy + vz * vz);
                m_Speed[i] = s;
                // Speed and unit direction are stored apart, so both are derived again from the
                // new velocity. At a standstill the old direction stays, as there is nothing to
                // divide by.
                if (s != 0.0f)
                {
                    m_Dx[i] = vx / s;
                    m_Dy[i] = vy / s;
                    m_Dz[i] = vz / s;
                }
            }
            CVector3 const p(m_Px[i], m_Py[i], m_Pz[i]);
            m_aTrails[1].AddPointToList(&p, nullptr);
            m_aTrails[0].AddPointToList(&p, nullptr);
            m_Age[i] += dt;
        }
    }
    uint32_t Live() const { return m_uCount; }
    kgl::CGraphicWorld m_G;
    kfirework::CTrailCounter m_aTrails[2];
    std::vector<float> m_Age, m_Speed, m_Dx, m_Dy, m_Dz, m_Px, m_Py, m_Pz, m_Qx, m_Qy, m_Qz;
    uint32_t m_uCount = 0;
};

void BM_FireWorkFrame(benchmark::State& a_rState)
{
    SHookFrame f;
    // Fewer sparks would make the hook look faster beside the floor's fixed 4,000, so the run
    // stops here.
    if (f.Live() != c_uSparks)
    {
        a_rState.SkipWithError("the sparks were not made");
        return;
    }
    RunFrames(a_rState, f);
}
BENCHMARK(BM_FireWorkFrame);

void BM_FireWorkFloor(benchmark::State& a_rState)
{
    SFloorFrame f;
    RunFrames(a_rState, f);
}
BENCHMARK(BM_FireWorkFloor);
}  // namespace
