// Ten squads of 8 members on keys of 16 positions: each frame every squad
// runs its update (cool-downs, dead-member scan, auto-respawn counts, the
// key's clock, the anchor turned towards its target point, the placement of
// every member from the last to the first) and its respawn-position
// selection over 8 positions with the camera's cone test. Beside it a
// hand-written loop doing the same required work over plain arrays: the
// same counts, the strict-order placement scan from n - 1, the anchor's
// frame from its at axis, the point and vector transforms and the cone test.
// The steady-state frame counts its allocations (there should be none).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Commun/K/KSquad/KTestSquad.h"

namespace
{
constexpr unsigned c_uSquads = 10;
constexpr unsigned c_uMembers = 8;
constexpr unsigned c_uPositions = 16;
constexpr unsigned c_uRespawns = 8;
constexpr float c_fDt = 1.0f / 60.0f;

CVector3 BenchPoint(unsigned a_uSquad, unsigned a_uPosition)
{
    float const fAngle = float(a_uPosition) * 0.3927f + float(a_uSquad);
    return {3.0f * std::cos(fAngle), 0.0f, 3.0f * std::sin(fAngle)};
}
uint8_t BenchOrder(unsigned a_uPosition)
{
    return uint8_t((a_uPosition * 7) % 5);
}
CVector3 BenchAnchor(unsigned a_uSquad)
{
    return {float(a_uSquad) * 10.0f, 0.0f, 5.0f};
}
CVector3 BenchTarget(unsigned a_uSquad)
{
    return {float(a_uSquad) * 10.0f + 4.0f, 0.0f, -3.0f};
}
CKGrpSquad::SRespawnPosition BenchRespawn(unsigned a_uSquad, unsigned i)
{
    return {{float(a_uSquad) * 10.0f + float(i), 0.0f, float(i * 3) - 6.0f}, {0.0f, 0.0f, i % 2 ? 1.0f : -1.0f},
            uint8_t(i % 8), 0.0f};
}

// The engine's squads in one world.
struct SEngineFrame
{
    struct SOne
    {
        explicit SOne(unsigned a_uSquad) : m_Pool(c_uMembers)
        {
            std::vector<ksquadtest::SPos> v;
            for (unsigned p = 0; p < c_uPositions; ++p)
            {
                v.push_back({BenchPoint(a_uSquad, p), {0, 0, 1}, 0, BenchOrder(p)});
            }
            ksquadtest::FillKey(m_Key, v, 1.0e9f, 1);
            m_Choreo.m_apKeys[0] = &m_Key;
            m_Choreo.m_u8KeyCount = 1;
        }
        ksquadtest::SSquadPool m_Pool;
        CKChoreoKey m_Key;
        CKChoreography m_Choreo;
        CKGrpSquad m_Squad;
    };

    SEngineFrame()
    {
        m_W.m_Camera.m_vCurrentPosition = {40, 5, -20};
        m_W.m_Camera.m_vFinalTarget = {40, 0, 10};
        m_W.m_Camera.m_fFinalFieldOfView = 70.0f;
        m_W.PlaceLeader({50, 0, 0});
        m_bReady = true;
        for (unsigned s = 0; s < c_uSquads; ++s)
        {
            m_Squads.push_back(std::make_unique<SOne>(s));
            SOne& o = *m_Squads.back();
            ksquadtest::SSquadData d;
            d.m_States.resize(1);
            d.m_States[0].m_Anchor.pos = BenchAnchor(s);
            d.m_States[0].m_u32Orientation = CKGrpSquad::eOrientPoint;
            d.m_States[0].m_vTarget = BenchTarget(s);
            d.m_States[0].m_pChoreography = &o.m_Choreo;
            d.m_Entries.push_back({&o.m_Pool.m_Pool, 0, -1, 0});
            for (unsigned i = 0; i < c_uRespawns; ++i)
            {
                d.m_Respawns.push_back(BenchRespawn(s, i));
            }
            m_bReady = m_bReady && ksquadtest::LoadFrom(o.m_Squad, ksquadtest::SquadFile(d)) == 1 &&
                       o.m_Squad.PostLoad(eSerializationLevel) == 1;
            m_W.m_World.m_Core.KAwakeGroup(&o.m_Squad, true);
            o.m_Squad.Spawn();
            m_bReady = m_bReady && o.m_Squad.GetMemberNb(-1) == c_uMembers;
        }
        m_Time.m_afDeltas[IKTime::eGame] = c_fDt;
    }
    ~SEngineFrame()
    {
        for (auto& o : m_Squads)
        {
            o->m_Squad.m_pFirstHook = nullptr;
        }
    }
    void Update()
    {
        for (auto& o : m_Squads)
        {
            o->m_Squad.Update(&m_Time);
            o->m_Squad.ComputeRespawnPosSelection();
            benchmark::DoNotOptimize(o->m_Squad.m_RespawnSelection.m_u32Count);
        }
    }
    float Checksum() const
    {
        float f = 0.0f;
        for (auto const& o : m_Squads)
        {
            for (IKHkEnemy const* p = o->m_Squad.FirstMember(); p; p = static_cast<IKHkEnemy const*>(p->m_pNext))
            {
                f += p->m_SquadPlace.m_vTarget.x + p->m_SquadPlace.m_vDirection.z + float(p->m_i32SquadPlaceIndex);
            }
        }
        return f;
    }

    ksquadtest::SSquadWorld m_W;
    std::vector<std::unique_ptr<SOne>> m_Squads;
    kil::CTestTime m_Time;
    bool m_bReady = false;
};

// The same required work over plain arrays.
struct SFloorFrame
{
    struct SPosition
    {
        float x, y, z, dx, dy, dz;
        uint8_t m_u8Entry, m_u8Order, m_u8Occupied;
    };
    struct SMember
    {
        int32_t m_i32Place = -1;
        uint8_t m_u8Entry = 0;
        uint32_t m_u32Flags = 0;
        uint32_t m_u32SquadFlags = 0;
        float m_afTarget[3] = {};
        float m_afDirection[3] = {};
    };
    struct SRespawn
    {
        float m_afPosition[3], m_afDirection[3];
        uint8_t m_u8Mode;
        float m_fCoolDown;
    };
    struct SSquad
    {
        // Counts are data, as the engine's: no loop is unrolled on a constant.
        uint32_t m_u32Positions = c_uPositions;
        uint32_t m_u32Members = c_uMembers;
        uint32_t m_u32Respawns = c_uRespawns;
        SPosition m_aPositions[c_uPositions];
        SMember m_aMembers[c_uMembers];  // list order
        SRespawn m_aRespawns[c_uRespawns];
        uint8_t m_au8Selection[c_uRespawns];
        uint32_t m_u32Selected = 0;
        float m_afStateAnchor[12];  // right, up, at, position
        float m_afAnchor[12];
        float m_afTarget[3];
        float m_fElapsed = 0.0f;
        float m_fDuration = 1.0e9f;
        uint16_t m_u16KeyFlags = 1;
        uint8_t m_u8Alive = c_uMembers, m_u8Requests = 0, m_u8Threshold = 0;
        int16_t m_i16Total = -1;
        uint16_t m_u16Spawned = c_uMembers;
    };

    SFloorFrame() : m_Squads(c_uSquads)
    {
        for (unsigned s = 0; s < c_uSquads; ++s)
        {
            SSquad& q = m_Squads[s];
            for (unsigned p = 0; p < c_uPositions; ++p)
            {
                CVector3 const v = BenchPoint(s, p);
                q.m_aPositions[p] = {v.x, v.y, v.z, 0, 0, 1, 0, BenchOrder(p), 0};
            }
            CVector3 const a = BenchAnchor(s);
            float const af[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, a.x, a.y, a.z};
            std::copy(af, af + 12, q.m_afStateAnchor);
            CVector3 const t = BenchTarget(s);
            q.m_afTarget[0] = t.x;
            q.m_afTarget[1] = t.y;
            q.m_afTarget[2] = t.z;
            for (unsigned i = 0; i < c_uRespawns; ++i)
            {
                CKGrpSquad::SRespawnPosition const r = BenchRespawn(s, i);
                q.m_aRespawns[i] = {{r.m_vPosition.x, r.m_vPosition.y, r.m_vPosition.z},
                                    {r.m_vDirection.x, r.m_vDirection.y, r.m_vDirection.z},
                                    r.m_u8Mode,
                                    0.0f};
            }
        }
    }

    static void Place(SSquad& q, SMember& m)
    {
        uint32_t u32Best = 255;
        int32_t p = m.m_i32Place;
        if (p >= 0 && p < int32_t(c_uPositions))
        {
            u32Best = q.m_aPositions[p].m_u8Order;
            q.m_aPositions[p].m_u8Occupied = 0;
        }
        else
        {
            p = -1;
        }
        if (p >= int32_t(q.m_u32Positions))
        {
            p = -1;
        }
        for (uint32_t i = q.m_u32Positions; u32Best != 0 && i-- > 0;)
        {
            SPosition const& pos = q.m_aPositions[i];
            if (!pos.m_u8Occupied && pos.m_u8Entry == m.m_u8Entry && pos.m_u8Order < u32Best)
            {
                p = int32_t(i);
                u32Best = pos.m_u8Order;
            }
        }
        float const* a = q.m_afAnchor;
        if (p >= 0)
        {
            SPosition& pos = q.m_aPositions[p];
            pos.m_u8Occupied = 1;
            for (int k = 0; k < 3; ++k)
            {
                m.m_afTarget[k] = pos.x * a[k] + pos.y * a[3 + k] + pos.z * a[6 + k] + a[9 + k];
                m.m_afDirection[k] = pos.dx * a[k] + pos.dy * a[3 + k] + pos.dz * a[6 + k];
            }
        }
        else
        {
            for (int k = 0; k < 3; ++k)
            {
                m.m_afTarget[k] = a[9 + k];
                m.m_afDirection[k] = a[6 + k];
            }
        }
        m.m_i32Place = p;
        m.m_u32SquadFlags = (m.m_u32SquadFlags & ~3u) | (q.m_u16KeyFlags & 3u);
    }

    void Update()
    {
        for (SSquad& q : m_Squads)
        {
            for (uint32_t i = 0; i < q.m_u32Respawns; ++i)
            {
                SRespawn& r = q.m_aRespawns[i];
                r.m_fCoolDown = r.m_fCoolDown - m_fDt > 0.0f ? r.m_fCoolDown - m_fDt : 0.0f;
            }
            for (uint32_t i = 0; i < q.m_u32Members; ++i)
            {
                benchmark::DoNotOptimize(q.m_aMembers[i].m_u32Flags & 0x08u);
            }
            bool const bSkip = (q.m_i16Total >= 0 && q.m_u16Spawned + q.m_u8Requests >= q.m_i16Total) ||
                               q.m_u8Alive + q.m_u8Requests > q.m_u8Threshold;
            if (!bSkip)
            {
                uint32_t n = 0;
                for (uint32_t i = 0; i < q.m_u32Positions; ++i)
                {
                    n += q.m_aPositions[i].m_u8Entry == 0;
                }
                if (n > uint32_t(q.m_u8Alive) + q.m_u8Requests)
                {
                    q.m_u8Requests = uint8_t(n - q.m_u8Alive);
                }
            }
            benchmark::DoNotOptimize(q.m_u8Requests);
            q.m_fElapsed += m_fDt;
            if (q.m_fElapsed >= q.m_fDuration)
            {
                q.m_fElapsed = 0.0f;
            }
            // The anchor: reset, then turned towards the target point.
            std::copy(q.m_afStateAnchor, q.m_afStateAnchor + 12, q.m_afAnchor);
            float dx = q.m_afTarget[0] - q.m_afAnchor[9];
            float dz = q.m_afTarget[2] - q.m_afAnchor[11];
            if (dx != 0.0f || dz != 0.0f)
            {
                float const fLength = std::sqrt(dx * dx + dz * dz);
                dx /= fLength;
                dz /= fLength;
                // right = up x at, up = at x right with up (0, 1, 0).
                float const rx = dz, rz = -dx;
                float const fRight = std::sqrt(rx * rx + rz * rz);
                float* a = q.m_afAnchor;
                a[0] = rx / fRight, a[1] = 0.0f, a[2] = rz / fRight;
                a[6] = dx, a[7] = 0.0f, a[8] = dz;
                a[3] = a[7] * a[2] - a[8] * a[1];
                a[4] = a[8] * a[0] - a[6] * a[2];
                a[5] = a[6] * a[1] - a[7] * a[0];
            }
            for (uint32_t i = q.m_u32Members; i-- > 0;)
            {
                Place(q, q.m_aMembers[i]);
            }
            // The respawn selection with the camera's cone test; the camera is data.
            float const* afCamera = m_afCamera;
            float afView[3] = {m_afCameraTarget[0] - afCamera[0], m_afCameraTarget[1] - afCamera[1],
                               m_afCameraTarget[2] - afCamera[2]};
            float const fView = std::sqrt(afView[0] * afView[0] + afView[1] * afView[1] + afView[2] * afView[2]);
            for (float& f : afView)
            {
                f /= fView;
            }
            float const c = std::cos(m_fFieldOfView * 1.5f * 0.01745329f * 0.5f);
            q.m_u32Selected = 0;
            uint32_t const n = q.m_u32Respawns;
            uint32_t i = ((uint32_t(std::rand()) & 0xFFFFu) * n) >> 16;
            for (uint32_t k = 0; k < n; ++k, i = i + 1 == n ? 0 : i + 1)
            {
                SRespawn const& r = q.m_aRespawns[i];
                float const D[3] = {r.m_afPosition[0] - afCamera[0], r.m_afPosition[1] - afCamera[1],
                                    r.m_afPosition[2] - afCamera[2]};
                float const d = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
                float const fInverse = d > 0.0f ? 1.0f / d : 0.0f;
                float const a = (D[0] * afView[0] + D[1] * afView[1] + D[2] * afView[2]) * fInverse;
                float const f =
                    (D[0] * r.m_afDirection[0] + D[1] * r.m_afDirection[1] + D[2] * r.m_afDirection[2]) * fInverse;
                bool const bOutside = a < c;
                bool const bFacing = d > 2.5f && f < -0.7f && a >= c;
                bool bSelected = false;
                switch (r.m_u8Mode & 7u)
                {
                case 0: bSelected = true; break;
                case 1: bSelected = bOutside; break;
                case 2: bSelected = bFacing; break;
                case 3: bSelected = bOutside || bFacing; break;
                case 4: bSelected = a > c; break;
                default: break;
                }
                if (bSelected)
                {
                    q.m_au8Selection[q.m_u32Selected++] = uint8_t(i);
                }
            }
            benchmark::DoNotOptimize(q.m_u32Selected);
        }
    }
    float Checksum() const
    {
        float f = 0.0f;
        for (SSquad const& q : m_Squads)
        {
            for (SMember const& m : q.m_aMembers)
            {
                f += m.m_afTarget[0] + m.m_afDirection[2] + float(m.m_i32Place);
            }
        }
        return f;
    }

    std::vector<SSquad> m_Squads;
    float m_afCamera[3] = {40, 5, -20};
    float m_afCameraTarget[3] = {40, 0, 10};
    float m_fFieldOfView = 70.0f;
    float m_fDt = c_fDt;
};

template <class TFrame>
void SquadRunFrames(benchmark::State& a_rState, TFrame& a_rFrame)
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
    a_rState.counters["checksum"] = a_rFrame.Checksum();
}

void BM_SquadsFrame(benchmark::State& a_rState)
{
    SEngineFrame f;
    if (!f.m_bReady)
    {
        a_rState.SkipWithError("the squads do not load or spawn");
        return;
    }
    SquadRunFrames(a_rState, f);
}
BENCHMARK(BM_SquadsFrame);

void BM_SquadsFloor(benchmark::State& a_rState)
{
    SFloorFrame f;
    SquadRunFrames(a_rState, f);
}
BENCHMARK(BM_SquadsFloor);
}  // namespace
