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
#include "Commun/K/KProjectiles/KTestProjectileTypes.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KServices/KServiceProjectiles/CKSrvProjectiles.h"
#include "SceneLib/src/LwFrame.h"

namespace
{
constexpr unsigned c_uTypes = 4;
constexpr unsigned c_uPerType = 255;
constexpr float c_fDt = 1.0f / 60.0f;
constexpr float c_fGravity = 1.0f;
constexpr float c_fDrag = 0.1f;
constexpr float c_fRadius = 0.25f;
constexpr float c_fLifetime = 1.0e9f;
constexpr float c_fTwoPi = 6.28318531f;
constexpr float c_fDegrees = 57.29578f;
constexpr uint32_t c_u32Face = CKProjectileTypeBallisticPFX::eFlagOrient | CKProjectileTypeBallisticPFX::eFlagDieSlow |
                               CKProjectileTypeBallisticPFX::eFlagDieOld;
constexpr uint32_t c_u32Tumble = c_u32Face | CKProjectileTypeBallisticPFX::eFlagTumble;

uint32_t TypeFlags(unsigned a_uType)
{
    return a_uType % 2 == 0 ? c_u32Face : c_u32Tumble;
}

// The start of projectile i: spread over a square, thrown up and out.
void Start(unsigned a_uIndex, CVector3& a_rvPosition, CVector3& a_rvDirection, float& a_rfSpeed)
{
    float const fAngle = float(a_uIndex) * 0.37f;
    a_rvPosition = CVector3(float(a_uIndex % 16), 1.0f, float(a_uIndex / 16));
    CVector3 const v(std::cos(fAngle), 0.8f, std::sin(fAngle));
    float const fLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    a_rvDirection = CVector3(v.x / fLength, v.y / fLength, v.z / fLength);
    a_rfSpeed = 4.0f + float(a_uIndex % 7);
}

// Four loaded types, each with its 255 projectiles fired, driven by the service.
struct SServiceFrame
{
    SServiceFrame() : m_Nodes(c_uTypes * c_uPerType)
    {
        for (unsigned t = 0; t < c_uTypes; ++t)
        {
            kproj::SBallisticData d;
            d.m_u8Capacity = uint8_t(c_uPerType);
            d.m_u32Flags = TypeFlags(t);
            d.m_afTuning[0] = c_fGravity;
            d.m_afTuning[2] = c_fDrag;
            d.m_afTuning[3] = c_fLifetime;
            d.m_afTuning[4] = c_fRadius;
            for (unsigned i = 0; i < c_uPerType; ++i)
            {
                d.m_Nodes.push_back(&m_Nodes[t * c_uPerType + i]);
            }
            CKTestMemFile file;
            kproj::WriteBallistic(&file, d, false);
            CKTestMemFile in(file.m_Bytes);
            m_bReady = m_aTypes[t].Load(&in, eSerializationLevel) == 1 && m_bReady;
            m_apTypes[t] = &m_aTypes[t];
        }
        m_Service.m_ppTypes = m_apTypes;
        m_Service.m_ui8TypeCount = uint8_t(c_uTypes);
        FireAll();
    }
    ~SServiceFrame()
    {
        m_Service.m_ppTypes = nullptr;
        m_Service.m_ui8TypeCount = 0;
        for (CKProjectileTypeBallisticPFX& t : m_aTypes)
        {
            t.Destroy();
        }
        for (CSGBranch& n : m_Nodes)
        {
            n.Destroy();
        }
    }
    void FireAll()
    {
        std::srand(3);
        for (CKProjectileTypeBallisticPFX& t : m_aTypes)
        {
            for (unsigned i = 0; i < c_uPerType; ++i)
            {
                CVector3 vPosition, vDirection;
                float fSpeed = 0.0f;
                Start(i, vPosition, vDirection, fSpeed);
                t.FireFrom(vPosition, vDirection, fSpeed, nullptr, nullptr);
            }
        }
    }
    void KillAll()
    {
        for (CKProjectileTypeBallisticPFX& t : m_aTypes)
        {
            while (t.m_ui8ActiveCount > 0)
            {
                t.KillProjectile(uint8_t(t.m_ui8ActiveCount - 1u));
            }
        }
    }
    void Update() { m_Service.UpdateAllProjectiles(c_fDt); }
    unsigned Live() const
    {
        unsigned u = 0;
        for (CKProjectileTypeBallisticPFX const& t : m_aTypes)
        {
            u += t.m_ui8ActiveCount;
        }
        return u;
    }

    kgl::CGraphicWorld m_W;
    std::deque<CSGBranch> m_Nodes;
    CKProjectileTypeBallisticPFX m_aTypes[c_uTypes];
    IKProjectileType* m_apTypes[c_uTypes] = {};
    CKSrvProjectiles m_Service;
    bool m_bReady = true;
};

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
