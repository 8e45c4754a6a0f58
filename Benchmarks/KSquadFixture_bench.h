// Ten squads of 8 members on keys of 16 positions and fifty walkers through
// the move component over a path-finding grid: the engine side of the squad
// benchmark, shared with the busy level's frame.
#pragma once

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Commun/K/KEnemy/CKHkMoveCpnt.h"
#include "Commun/K/KSquad/KTestSquad.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/KTestPathFinding.h"
#include "K/KServices/KServicePathFinding/PFFollower/CKPathFindingCpnt.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"

namespace ksquadbench
{
constexpr unsigned c_uSquads = 10;
constexpr unsigned c_uMembers = 8;
constexpr unsigned c_uPositions = 16;
constexpr unsigned c_uRespawns = 8;
constexpr float c_fDt = 1.0f / 60.0f;
constexpr unsigned c_uWalkers = 50;
constexpr int c_iGridCells = 32;        // unit cells from (0, 0, 0)
constexpr float c_fWaypointReach = 0.5f;  // a walker this near its waypoint turns to the other one
constexpr float c_fBenchPi = 3.14159265358979f;
constexpr uint32_t c_u32BenchOnDemand = 0x80;  // the follower word's on-demand bit as the move reads it
CVector3 const c_vBenchFacing(0.0f, 0.0f, 1.0f);

// Lone blocked cells every 4 cells: a 2 x 2 block is never all blocked.
bool BenchBlocked(int a_iX, int a_iZ)
{
    return a_iX % 4 == 2 && a_iZ % 4 == 2;
}
// Walker i goes back and forth between its two waypoints across the grid.
CVector3 BenchWaypoint(unsigned i, int a_iWay)
{
    float const c = float(i % 10), r = float(i / 10);
    return a_iWay == 0 ? CVector3(5.0f + c * 2.3f, 0.5f, 5.0f + r * 4.6f)
                       : CVector3(27.0f - c * 2.3f, 0.5f, 27.0f - r * 4.3f);
}
uint8_t BenchWalkMode(unsigned i)
{
    return uint8_t(i % 3);
}
CKHkMoveCpnt::STuning BenchMoveTuning()
{
    CKHkMoveCpnt::STuning t;
    t.m_fRadius = 0.3f;
    t.m_fWalkAnimSpeed = 1.5f;
    t.m_fRunAnimSpeed = 4.0f;
    t.m_fStepAnimSpeed = 1.0f;
    t.m_fFastRunSpeed = 6.0f;
    t.m_fRunSpeed = 4.0f;
    t.m_fWalkSpeed = 1.5f;
    t.m_fFastAcceleration = 12.0f;
    t.m_fRunAcceleration = 8.0f;
    t.m_fWalkAcceleration = 4.0f;
    t.m_fFastTurnRate = 6.0f;
    t.m_fRunTurnRate = 4.0f;
    t.m_fWalkTurnRate = 5.0f;
    t.m_fWalkThreshold = 0.2f;
    t.m_fRunThreshold = 0.7f;
    t.m_fRunningTurnLimit = 1.2f;
    t.m_fStartRunTurnLimit = 0.9f;
    t.m_fArrivalRadius = 1.0f;
    t.m_fPathDistance = 1000.0f;  // never asks for a route: the push alone steers
    t.m_fStaticWeight = 1.5f;
    t.m_fDynamicWeight = 1.0f;
    t.m_fDestinationWeight = 1.0f;
    return t;
}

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

        // The walkers' ground: one node of unit cells.
        m_fSavedCell = g_fPFFixedCellSize;
        g_fPFFixedCellSize = 1.0f;
        CKSrvPathFinding::UpdatePFConstant();
        CPFGrid::InitializePalette();
        m_pPathFinding = std::make_unique<CKSrvPathFinding>();
        std::vector<std::string> rows(size_t(c_iGridCells), std::string(size_t(c_iGridCells), '0'));
        for (int z = 0; z < c_iGridCells; ++z)
        {
            for (int x = 0; x < c_iGridCells; ++x)
            {
                rows[size_t(z)][size_t(x)] = BenchBlocked(x, z) ? '7' : '0';
            }
        }
        m_Graph.AddNode({0, 0, 0}, rows);
        m_bReady = m_bReady && m_pPathFinding->InitializeService() == 1 && m_Graph.Publish();
        m_pPathFinding->m_Graph.m_ppNodes = m_Graph.m_Graph.m_ppNodes;
        m_pPathFinding->m_Graph.m_u32Count = m_Graph.m_Graph.m_u32Count;
        m_bReady = m_bReady && g_pYellowPages->GetServicePathFinding() == m_pPathFinding.get();
        m_Move.m_Tuning = BenchMoveTuning();
        for (unsigned i = 0; i < c_uWalkers; ++i)
        {
            m_aWalkers[i].m_vPosition = BenchWaypoint(i, 0);
            m_aWalkers[i].m_u8Mode = BenchWalkMode(i);
        }
    }
    ~SEngineFrame()
    {
        for (auto& o : m_Squads)
        {
            o->m_Squad.m_pFirstHook = nullptr;
        }
        m_pPathFinding->m_Graph.Initialize();
        m_pPathFinding.reset();
        g_fPFFixedCellSize = m_fSavedCell;
        CKSrvPathFinding::UpdatePFConstant();
    }
    // An enemy walking to its waypoint; its follower asks for no route.
    struct SWalker
    {
        CVector3 m_vPosition;
        CVector3 m_vVelocity;
        float m_fAngle = 0.0f;
        int m_iWay = 1;
        uint8_t m_u8Mode = 0;
        CKPathFindingCpnt m_Follower;
    };
    void Update()
    {
        for (auto& o : m_Squads)
        {
            o->m_Squad.Update(&m_Time);
            o->m_Squad.ComputeRespawnPosSelection();
            m_u32Selected += o->m_Squad.m_RespawnSelection.m_u32Count;
        }
        for (unsigned i = 0; i < c_uWalkers; ++i)
        {
            SWalker& w = m_aWalkers[i];
            CVector3 vWay = BenchWaypoint(i, w.m_iWay);
            float const dx = vWay.x - w.m_vPosition.x, dz = vWay.z - w.m_vPosition.z;
            if (dx * dx + dz * dz < c_fWaypointReach * c_fWaypointReach)
            {
                w.m_iWay ^= 1;
                vWay = BenchWaypoint(i, w.m_iWay);
            }
            // Put back on demand every frame: the move computes the push and
            // resets the goal, and no route is handed to a service that the
            // benchmark does not run.
            w.m_Follower.m_u32Flags = c_u32BenchOnDemand;
            m_Move.Move(w.m_vPosition, w.m_fAngle, w.m_vVelocity, vWay, c_vBenchFacing, c_fDt, nullptr,
                        &w.m_Follower, w.m_u8Mode, nullptr);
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
    float WalkersChecksum() const
    {
        float f = 0.0f;
        for (SWalker const& w : m_aWalkers)
        {
            f += w.m_vPosition.x + w.m_vPosition.z + w.m_fAngle;
        }
        return f;
    }

    ksquadtest::SSquadWorld m_W;
    std::vector<std::unique_ptr<SOne>> m_Squads;
    kil::CTestTime m_Time;
    bool m_bReady = false;
    float m_fSavedCell = 0.0f;
    kpftest::CKTestPFGraph m_Graph;
    std::unique_ptr<CKSrvPathFinding> m_pPathFinding;
    CKHkMoveCpnt m_Move;  // one component shared by the walkers, as by the enemies of one type
    SWalker m_aWalkers[c_uWalkers];
    uint32_t m_u32Selected = 0;  // the selections' sizes, kept so that they are computed
};
}  // namespace ksquadbench
