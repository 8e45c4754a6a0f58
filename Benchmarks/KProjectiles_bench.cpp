// The projectiles service's frame over four ballistic types of 255 live
// projectiles each (two facing their flight, two tumbling; drag, gravity and
// both kill tests on), beside a hand-written loop doing the same required
// work over plain records: the Euler step with drag and gravity, the
// renormalisation, the age and speed kill tests, and each node's matrix
// (identity, translation, the yaw's acos and the pitch's asin with their two
// rotations, or the tumble's rotation) through the same scene calls. Firing
// and killing every projectile counts its allocations.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Benchmarks/KProjectilesFixture_bench.h"
#include "Commun/K/KProjectiles/KTestProjectileTypes.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KServices/KServiceProjectiles/CKSrvProjectiles.h"
#include "SceneLib/src/LwFrame.h"

namespace
{
using namespace kprojbench;

// The floor: plain records in one array, one loop, the same arithmetic and
// the same scene calls, no virtual calls and no record table.
struct SFloorRecord
{
    CSGBranch* m_pNode;
    CVector3 m_vPosition, m_vPrevious, m_vDirection;
    float m_fSpeed, m_fAge;
    bool m_bTumble;
};

struct SFloorFrame
{
    SFloorFrame() : m_Nodes(c_uTypes * c_uPerType)
    {
        for (unsigned t = 0; t < c_uTypes; ++t)
        {
            for (unsigned i = 0; i < c_uPerType; ++i)
            {
                SFloorRecord r{};
                r.m_pNode = &m_Nodes[t * c_uPerType + i];
                Start(i, r.m_vPosition, r.m_vDirection, r.m_fSpeed);
                r.m_vPrevious = r.m_vPosition;
                r.m_bTumble = (TypeFlags(t) & CKProjectileTypeBallisticPFX::eFlagTumble) != 0;
                m_Records.push_back(r);
            }
        }
    }
    ~SFloorFrame()
    {
        for (CSGBranch& n : m_Nodes)
        {
            n.Destroy();
        }
    }
    void Update()
    {
        for (SFloorRecord& r : m_Records)
        {
            r.m_fSpeed -= c_fDrag * r.m_fSpeed * c_fDt;
            CVector3 v(r.m_vDirection.x * r.m_fSpeed, r.m_vDirection.y * r.m_fSpeed - c_fGravity * c_fDt,
                       r.m_vDirection.z * r.m_fSpeed);
            r.m_vPrevious = r.m_vPosition;
            r.m_vPosition = CVector3(r.m_vPosition.x + v.x * c_fDt, r.m_vPosition.y + v.y * c_fDt,
                                     r.m_vPosition.z + v.z * c_fDt);
            float const fLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
            r.m_fSpeed = fLength;
            r.m_vDirection = fLength > 0.0f ? CVector3(v.x / fLength, v.y / fLength, v.z / fLength) : CVector3();
            r.m_fAge += c_fDt;
            CSGBranch& node = *r.m_pNode;
            if (r.m_bTumble)
            {
                node.LocalMatrix().pos = r.m_vPosition;
                LwFrameUpdateObjects(node.m_pFrame);
                CVector3 const& u = r.m_vDirection;
                CVector3 const vAxis = std::fabs(u.y) > 0.99f ? CVector3(1, 0, 0) : CVector3(u.z, 0.0f, -u.x);
                node.LocalRotate(vAxis, r.m_fSpeed / c_fRadius * 0.02f * c_fDegrees);
            }
            else
            {
                node.SetLocalMatrixToIdentity();
                node.LocalMatrix().pos = r.m_vPosition;
                LwFrameUpdateObjects(node.m_pFrame);
                float const fH = std::sqrt(r.m_vDirection.x * r.m_vDirection.x + r.m_vDirection.z * r.m_vDirection.z);
                float const fX = fH > 0.0f ? r.m_vDirection.x / fH : r.m_vDirection.x;
                float const fZ = fH > 0.0f ? r.m_vDirection.z / fH : r.m_vDirection.z;
                float fYaw = std::acos(std::clamp(fZ, -1.0f, 1.0f));
                fYaw = fX < 0.0f ? c_fTwoPi - fYaw : fYaw;
                float const fPitch = std::asin(std::clamp(r.m_vDirection.y, -1.0f, 1.0f));
                node.LocalRotate(CVector3(1, 0, 0), (c_fTwoPi - fPitch) * c_fDegrees);
                node.LocalRotate(CVector3(0, 1, 0), fYaw * c_fDegrees);
            }
            // The kill tests: none of these dies, but the tests are made.
            m_uDying += (r.m_fSpeed < 0.1f || r.m_fAge > c_fLifetime) ? 1u : 0u;
        }
    }

    kgl::CGraphicWorld m_W;
    std::deque<CSGBranch> m_Nodes;
    std::vector<SFloorRecord> m_Records;
    unsigned m_uDying = 0;
};

template <class TFrame>
void RunFrames(benchmark::State& a_rState, TFrame& a_rFrame)
{
    for (int i = 0; i < 60; ++i)
    {
        a_rFrame.Update();
    }
    long lAllocations = 0;
    long lFrames = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations + long(LwTestMemory::s_Requests.size());
        a_rFrame.Update();
        lAllocations += g_lCountedAllocations + long(LwTestMemory::s_Requests.size()) - lBefore;
        ++lFrames;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(std::max(lFrames, 1L));
}

void BM_ProjectilesServiceFrame(benchmark::State& a_rState)
{
    SServiceFrame f;
    if (!f.m_bReady || f.Live() != c_uTypes * c_uPerType)
    {
        a_rState.SkipWithError("the types do not load or fire");
        return;
    }
    RunFrames(a_rState, f);
    a_rState.counters["live"] = f.Live();
}
BENCHMARK(BM_ProjectilesServiceFrame);

void BM_ProjectilesFloor(benchmark::State& a_rState)
{
    SFloorFrame f;
    RunFrames(a_rState, f);
    a_rState.counters["live"] = double(f.m_Records.size());
}
BENCHMARK(BM_ProjectilesFloor);

// Killing and firing all 1020 projectiles: no allocation either way.
void BM_ProjectilesFireAndKill(benchmark::State& a_rState)
{
    SServiceFrame f;
    if (!f.m_bReady)
    {
        a_rState.SkipWithError("the types do not load");
        return;
    }
    long lAllocations = 0;
    long lRounds = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations + long(LwTestMemory::s_Requests.size());
        f.KillAll();
        f.FireAll();
        lAllocations += g_lCountedAllocations + long(LwTestMemory::s_Requests.size()) - lBefore;
        ++lRounds;
    }
    a_rState.counters["allocations/round"] = double(lAllocations) / double(std::max(lRounds, 1L));
    a_rState.counters["live"] = f.Live();
}
BENCHMARK(BM_ProjectilesFireAndKill);
}  // namespace
