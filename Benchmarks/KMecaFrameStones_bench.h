// The mechanism frame benchmark's pressure stones and counters, our side: 10
// stones that heroes and mechanisms press, each testing the heroes and then
// scanning the level's lockable list (filled to its 249 mechanisms) whenever
// nothing it remembers stands on it, while a visitor from the list's end
// steps on and off it; and 10 counters showing 3D digits, driven through
// their cycle (shown, counting down, ending fade, completed) with their
// anchors swept through the fade band before a leader and a turning camera.
// The scene's settings are shared with the floor
// (KMecaFrameStonesFloor_bench.h). Benchmarks only.
#pragma once

#include <cmath>
#include <cstdint>
#include <deque>
#include <vector>

#include "Benchmarks/KLockables_bench.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/Counter/CKHkCounter.h"
#include "Commun/K/KMeca/Counter/KTestChallengeWorld.h"
#include "Commun/K/KMeca/Counter/KTestCounter.h"
#include "Commun/K/KMeca/Door/KTestDoor.h"
#include "Commun/K/KMeca/Switch/CKHkPressionStone.h"
#include "Commun/K/KMeca/Switch/KTestSwitch.h"
#include "K/KBasic/CVector3.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"

namespace kmecaframe
{
constexpr unsigned c_uStones = 10;
constexpr unsigned c_uCounters = 10;
constexpr unsigned c_uDigitModels = 30;  // a counter's pool: three models of each digit

// The time manager's part at the top of a frame: the totals advance by the
// frame's deltas (the counters' ending fade waits on the game total).
inline void Tick(IKTime& a_rClock)
{
    for (int i = IKTime::eGame; i <= IKTime::eReal; ++i)
    {
        a_rClock.m_afTotals[i] += a_rClock.m_afDeltas[i];
    }
}

// ---- The stones ---------------------------------------------------------------------

constexpr uint32_t c_u32StoneFlags =
    CKHkPressionStone::c_u32FlagMayRise | CKHkPressionStone::c_u32FlagByHeroes | CKHkPressionStone::c_u32FlagByMecas;
constexpr uint16_t c_u16StoneHeroes = 0x3;
constexpr float c_fStoneDepth = -0.2f, c_fStonePress = 1.0f, c_fStoneRise = 0.5f;
constexpr unsigned c_uStoneCycle = 90, c_uStoneVisit = 30;  // a visitor stands on its stone 30 frames of 90
constexpr unsigned c_uNeighbours = 2;                        // on a stone's ground, out of its reach
constexpr unsigned c_uFirstVisitor = unsigned(klockables::c_iLockables) - c_uStones;

inline CVector3 StonePlace(unsigned a_u)
{
    return CVector3(-300.0f - 4.0f * float(a_u), 0.0f, 0.0f);
}
// The list's first 20 stand two by two on a stone's ground, one beyond its
// reach along x, one within it along x and z but not in the disc; the last
// ten are the stones' visitors; the others stand on the common ground.
inline CVector3 NeighbourPlace(unsigned a_uIndex)
{
    CVector3 const v = StonePlace(a_uIndex / c_uNeighbours);
    return a_uIndex % 2 ? CVector3(v.x + 0.2f, 0.0f, v.z + 0.2f) : CVector3(v.x + 0.3f, 0.0f, v.z);
}
inline CVector3 CommonPlace(unsigned a_uIndex)
{
    return CVector3(-400.0f + 2.0f * float(a_uIndex % 20), 0.0f, 20.0f + 2.0f * float(a_uIndex / 20));
}
inline bool Visiting(unsigned a_uStone, unsigned a_uFrame)
{
    return (a_uFrame + 9 * a_uStone) % c_uStoneCycle < c_uStoneVisit;
}
inline CVector3 VisitorPlace(unsigned a_uStone, bool a_bOn)
{
    CVector3 const v = StonePlace(a_uStone);
    return a_bOn ? CVector3(v.x + 0.1f, 0.0f, v.z - 0.1f) : CVector3(v.x, 0.0f, v.z + 3.0f);
}

// ---- The counters -------------------------------------------------------------------

constexpr float c_fShowDistance = 10.0f, c_fFadeDistance = 4.0f, c_fDigitSize = 0.5f;
constexpr unsigned c_uCounterCycle = 240, c_uCounterShow = 1, c_uCounterFinish = 190;
constexpr uint32_t c_au32CounterStart[c_uCounters] = {7, 12, 40, 99, 100, 105, 111, 130, 250, 1000};
CVector3 const c_vCounterLeader(-300.0f, 0.0f, -40.0f);

inline float DigitWidth(unsigned a_uDigit)
{
    return 0.3f + 0.02f * float(a_uDigit);
}
inline unsigned CounterPhase(unsigned a_uCounter, unsigned a_uFrame)
{
    return (a_uFrame + 24 * a_uCounter) % c_uCounterCycle;
}
// The enemies still to throw: one fewer every 8 frames of the cycle, not below 0.
inline uint32_t CounterSource(unsigned a_uCounter, unsigned a_uFrame)
{
    uint32_t const u32Start = c_au32CounterStart[a_uCounter];
    return u32Start - std::min(u32Start, uint32_t(CounterPhase(a_uCounter, a_uFrame) / 8));
}
// The anchor swept between 2 and 14 in front of the leader, through the fade band and beyond.
inline CVector3 AnchorPlace(unsigned a_uCounter, unsigned a_uFrame)
{
    float const f = float((a_uFrame + 17 * a_uCounter) % 200) / 100.0f;
    float const fAhead = 2.0f + 12.0f * (f < 1.0f ? f : 2.0f - f);
    return CVector3(c_vCounterLeader.x + 1.5f * (float(a_uCounter) - 4.5f), 1.5f, c_vCounterLeader.z + fAhead);
}
// The camera turning about the vertical, looking a little down.
inline CVector3 CameraAt(unsigned a_uFrame)
{
    float const a = float(a_uFrame % 628) * 0.01f;
    return CVector3(std::sin(a), -0.3f, std::cos(a));
}

// The level logic's part, before the counter's update: the cycle's switches
// (started again, shown, finished) and the anchor's place.
inline void Drive(CKHkCounter& a_rCounter, unsigned a_uCounter, unsigned a_uFrame)
{
    unsigned const uPhase = CounterPhase(a_uCounter, a_uFrame);
    if (uPhase == 0)
    {
        a_rCounter.m_u32Flags |= IKHkMeca::c_u32FlagActivated;
        a_rCounter.ModuleInit_StateON();
        a_rCounter.ExtCounterModeStandBy();
    }
    else if (uPhase == c_uCounterShow)
    {
        a_rCounter.ExtCounterShow();
    }
    else if (uPhase == c_uCounterFinish)
    {
        a_rCounter.ExtCounterFinish();
    }
    a_rCounter.ExtCounterSetPosition(AnchorPlace(a_uCounter, a_uFrame));
}

// ---- Our side -----------------------------------------------------------------------

// The bridge's host as a level without mirrored entities sees it: nothing to
// mirror when a digit is hung under its anchor or taken off. (The test
// world's own host records every report: its list would grow frame by frame.)
class CQuietSceneHost : public kgl::CSceneHost
{
public:
    void OnBranchAttachChild(CSGBranch&, CSGLeaf&, int) override {}
    void OnBranchDetachChild(CSGBranch&, CSGLeaf&) override {}
};

// Needs the world's yellow pages (a graphic world made before it): it
// installs its game manager (the lockable list, the leader's group), camera
// and host, and leaves none installed when it goes.
struct SStonesOurs
{
    SStonesOurs()
    {
        m_Group.m_apTable[0] = &m_Leader;
        m_Leader.m_bLog = false;
        m_Leader.m_pHeroGroup = &m_Group;
        m_Leader.FirstTimeInitializeDatas();
        m_Leader.InitializeDatas(true);
        m_Leader.m_vPosition = c_vCounterLeader;
        m_Leader.m_GroundContact.m_pMesh = &m_CommonGround;
        m_Group.FirstTimeInitializeDatas();
        m_Group.UpdateLeadersAndTrackersLists();
        m_Manager.m_apLevelObjects[1] = &m_Group;
        m_Manager.m_apLevelObjects[2] = &m_Lockables.m_Group;
        g_pYellowPages->SetKGameManager(&m_Manager);
        g_pYellowPages->SetServiceCamera(&m_Camera);
        m_Camera.m_vCurrentAt = CameraAt(0);
        m_bReady = m_Lockables.List([](int a_i) {
            unsigned const u = unsigned(a_i);
            return u < c_uStones * c_uNeighbours ? NeighbourPlace(u)
                 : u < c_uFirstVisitor         ? CommonPlace(u)
                                               : VisitorPlace(u - c_uFirstVisitor, false);
        });
        for (unsigned i = 0; i < unsigned(klockables::c_iLockables); ++i)
        {
            m_Lockables.m_aLockables[i].m_pGround =
                i < c_uStones * c_uNeighbours ? &m_aStoneGrounds[i / c_uNeighbours] : &m_CommonGround;
        }
        for (unsigned u = 0; u < c_uStones; ++u)
        {
            m_bReady = LoadStone(u) && m_bReady;
        }
        for (unsigned u = 0; u < c_uCounters; ++u)
        {
            m_bReady = LoadCounter(u) && m_bReady;
        }
    }
    ~SStonesOurs()
    {
        m_Triggers.clear();
        for (unsigned u = 0; u < c_uCounters; ++u)
        {
            m_aCounters[u].Destroy();
            m_aPools[u].Destroy();
            m_aAnchors[u].DetachAllChilds();
            for (CNode& rNode : m_aaDigits[u])
            {
                rNode.m_pFirstGeometry = nullptr;
            }
        }
        for (CKHkPressionStone& rStone : m_aStones)
        {
            rStone.Destroy();
        }
        g_pYellowPages->SetServiceCamera(nullptr);
        g_pYellowPages->SetKGameManager(nullptr);
        m_Manager.m_apLevelObjects[1] = nullptr;
        m_Manager.m_apLevelObjects[2] = nullptr;
        m_Leader.Destroy();
        m_Group.m_apTable[0] = nullptr;
    }
    SStonesOurs(SStonesOurs const&) = delete;
    SStonesOurs& operator=(SStonesOurs const&) = delete;

    // Through its record, with the bench's own events on its three starters.
    bool LoadStone(unsigned a_u)
    {
        CVector3 const v = StonePlace(a_u);
        m_aStoneNodes[a_u].LocalMatrix().pos = LwV3d{v.x, v.y, v.z};
        kswitch::SStoneData d;
        d.m_pLeaf = &m_aStoneNodes[a_u];
        d.m_u32Flags = c_u32StoneFlags;
        d.m_pPlate = &m_aPlates[a_u];
        d.m_apGrounds[0] = &m_aStoneGrounds[a_u];
        d.m_fPressedDepth = c_fStoneDepth;
        d.m_fRiseSpeed = c_fStoneRise;
        d.m_fPressSpeed = c_fStonePress;
        d.m_u16HeroMask = c_u16StoneHeroes;
        CKTestMemFile out;
        kswitch::WriteStone(&out, d);
        CKTestMemFile in(out.m_Bytes);
        CKHkPressionStone& s = m_aStones[a_u];
        if (s.Load(&in, eSerializationLevel) != 1)
        {
            return false;
        }
        m_Triggers.emplace_back(s.m_oTriggerLeader);
        m_Triggers.emplace_back(s.m_oTriggerOther);
        m_Triggers.emplace_back(s.m_oTriggerReleased);
        s.PostLoad(eSerializationLevel);
        s.Start();
        s.SetDefaultState(false);
        s.SectorNowValid();  // the list is full: the stone itself is not listed
        return true;
    }

    // The pool and the counter through their records; the counter adds its
    // stone's pressed accessor to its source's value; it is then standing by.
    bool LoadCounter(unsigned a_u)
    {
        std::vector<IKSerializable*> nodes;
        for (unsigned i = 0; i < c_uDigitModels; ++i)
        {
            m_aaDigits[a_u][i].m_pFirstGeometry = &m_aaGeometries[a_u][i];
            nodes.push_back(&m_aaDigits[a_u][i]);
        }
        std::vector<float> widths;
        for (unsigned d = 0; d < 10; ++d)
        {
            widths.push_back(DigitWidth(d));
        }
        CKTestMemFile pool;
        kcounter::WriteNumber(&pool, nodes, widths);
        CKTestMemFile poolIn(pool.m_Bytes);
        if (m_aPools[a_u].Load(&poolIn, eSerializationLevel) != 1)
        {
            return false;
        }
        kcounter::SCounterData d;
        d.m_pLeaf = &m_aCounterNodes[a_u];
        d.m_pNumber = &m_aPools[a_u];
        d.m_pAnchor = &m_aAnchors[a_u];
        d.m_fShowDistance = c_fShowDistance;
        d.m_fFadeDistance = c_fFadeDistance;
        d.m_fInitDigitSize = c_fDigitSize;
        d.m_Entries = {{&m_aStones[a_u], 0, CKHkPressionStone::c_u32AccessorIsOn},
                       {&m_aSources[a_u], 0, kcounter::CValueSource::c_u32Value}};
        d.m_bDriven = 1;
        d.m_b3DMode = 1;
        CKTestMemFile out;
        kcounter::WriteCounter(&out, d);
        CKTestMemFile in(out.m_Bytes);
        CKHkCounter& c = m_aCounters[a_u];
        if (c.Load(&in, eSerializationLevel) != 1)
        {
            return false;
        }
        c.PostLoad(eSerializationLevel);
        c.Start();
        c.SetDefaultState(false);
        c.SectorNowValid();
        m_aSources[a_u].m_u32Value = CounterSource(a_u, 0);
        c.ModuleInit_StateON();
        c.ExtCounterModeStandBy();
        return true;
    }

    void Frame(IKTime* a_pClock)
    {
        // The level: visitors stepping on and off, the enemies left, the camera.
        for (unsigned u = 0; u < c_uStones; ++u)
        {
            bool const bOn = Visiting(u, m_uFrame);
            klockables::CBenchLockable& r = m_Lockables.m_aLockables[c_uFirstVisitor + u];
            r.m_pGround = bOn ? &m_aStoneGrounds[u] : &m_CommonGround;
            r.Place(VisitorPlace(u, bOn));
        }
        for (unsigned u = 0; u < c_uCounters; ++u)
        {
            m_aSources[u].m_u32Value = CounterSource(u, m_uFrame);
        }
        m_Camera.m_vCurrentAt = CameraAt(m_uFrame);
        for (CKHkPressionStone& rStone : m_aStones)
        {
            rStone.Update(a_pClock);
        }
        for (unsigned u = 0; u < c_uCounters; ++u)
        {
            Drive(m_aCounters[u], u, m_uFrame);
            m_aCounters[u].Update(a_pClock);
        }
        ++m_uFrame;
    }

    CQuietSceneHost m_Host;
    klockables::SLockables m_Lockables;
    kchallenge::CLockManager m_Manager;
    kchallenge::CChallengeCamera m_Camera;
    khero::CTestHeroGroup m_Group;
    khero::CTestHero m_Leader;
    CGround m_CommonGround;
    CGround m_aStoneGrounds[c_uStones];
    CNode m_aStoneNodes[c_uStones];
    CNode m_aPlates[c_uStones];
    CKHkPressionStone m_aStones[c_uStones];
    std::deque<kdoor::STestTrigger> m_Triggers;  // leader, other, released of each stone in turn
    kcounter::CValueSource m_aSources[c_uCounters];
    CNode m_aCounterNodes[c_uCounters];
    CNode m_aAnchors[c_uCounters];
    CNode m_aaDigits[c_uCounters][c_uDigitModels];
    CGeometry m_aaGeometries[c_uCounters][c_uDigitModels];
    CKNumber m_aPools[c_uCounters];
    CKHkCounter m_aCounters[c_uCounters];
    unsigned m_uFrame = 0;
    bool m_bReady = false;
};
}  // namespace kmecaframe
