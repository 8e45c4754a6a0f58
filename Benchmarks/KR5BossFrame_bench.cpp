// One boss frame with its states standing still: a 10 x 10 arena with a wall,
// the boss on its cell facing +Z, a leader walking a 400-frame loop round the
// arena (a new cell every 4 frames, through the boss's own cell), a walking
// sequence. Beside it, the floor: plain structures and one loop doing only
// what the frame's steps need here (the sleep and death tests, the cells, the
// distance, the waits, the pending-attack check, the aligned and unaligned
// tests with the obstacle line and the cone, the path kept by the same
// searches on the same grid, the direction of the next step and the request
// word, with the cell centres, the facing rows and the state's function as the
// boss has them), then the steps that run beside the states (the camera's stick and
// distance test, the weak point's and the 15 body volumes' contact lists,
// the rider, iris and lever fields, the shadow, glow and two feet, the
// breathing sound's state test and the dodge). Both runs are checked to write
// the same request words first.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/IR5BossTrap.h"
#include "K/KBasic/KReference.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss_Frame.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5BossFight.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/KTestR5BossGrid.h"
#include "Commun/K/KCommonServiceFx/CKPowerBallFx.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KCore/CTriggerStarter.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/KSceneRoot.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KServices/KServiceCamera/CKCameraQuakeDatas.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"
#include "K/KServices/KServiceCollision/KIntersections/KIntersections.h"
#include "K/KCore/CGround.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KR5BossVolumeSize.h"
#include "K/KServices/KServiceFx/Effects/CKElectricArcNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFx.h"
#include "K/KServices/KServiceFx/Effects/CKFireBallNodeFx.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"
#include "K/KServices/KServicePathFinding/CKSrvPathFinding.h"
#include "K/KServices/KServicePathFinding/PFGraph/CKPFGraphNode.h"

namespace
{
constexpr int c_iSide = 10;
constexpr int c_iFrames = 400;
constexpr float c_fDt = 1.0f / 60.0f;
CVector3 const c_vOrigin(100.0f, 0.0f, 100.0f);
std::vector<uint32_t> const c_Words = {0x7F, 0x200};  // walk and everything; a wall

std::vector<std::string> ArenaRows()
{
    std::vector<std::string> rows(c_iSide, std::string(c_iSide, '0'));
    for (int x = 2; x < 7; ++x)
    {
        rows[6][size_t(x)] = '1';
    }
    return rows;
}

using kr5boss::CStandingBoss;
using kr5boss::CFrameTime;

// The aligned test's bound (half a degree) and the front half's, as cosines.
r5boss::SAngleBound const c_AlignedBound = r5boss::AngleBound(double(0.5f) / double(57.29578f));
r5boss::SAngleBound const c_FrontHalfBound = r5boss::AngleBound(double(3.14159265f) * 0.5);

// The arena's shape as the floor knows it: fixed for the standing boss, the
// scene's own in the fight.
struct SFixedShape
{
    static constexpr int Columns() { return c_iSide; }
    static constexpr int Rows() { return c_iSide; }
    static CVector3 const& Origin() { return c_vOrigin; }
};
struct SSceneShape
{
    int m_iColumns = 0, m_iRows = 0;
    CVector3 m_vOrigin;
    int Columns() const { return m_iColumns; }
    int Rows() const { return m_iRows; }
    CVector3 const& Origin() const { return m_vOrigin; }
};

// The floor's boss: plain fields, the frame as one function.
template <class TShape>
struct TFloorBoss : TShape
{
    CKR5BossGrid* m_pGrid = nullptr;  // its searches only
    std::vector<uint32_t> m_Words;    // by column × rows + row
    float m_fAttackWaitMax = 0.3f;
    float m_fProjectileWaitMax = 1.0f;
    CVector3 m_vBoss;
    uint8_t m_u8LeaderC = 0, m_u8LeaderR = 0, m_u8BossC = 0, m_u8BossR = 0;
    uint32_t m_u32Flags = 0, m_u32Phase = 0, m_u32Request = 0;
    float m_fAttackWait = 0.0f, m_fProjectileWait = 0.0f, m_fLeaderDistance = 0.0f;
    int16_t m_i16PathIndex = -1;
    // What the steps beside the states look at: none of it is set here, as
    // on the boss (no volumes, nodes, feet, shadow or sounds).
    void const* m_apContacts[16] = {};
    void const* m_apParts[6] = {};  // weak point, lever, shadow spot, two glows, breathing sound
    void const* m_apFeet[2] = {};
    float m_afCameraDistances[2] = {30.0f, 20.0f};
    uint32_t m_u32Selected = 0;
    uint8_t m_u8State = 0;

    void BesideTheStates(CVector3 const& a_vLeader)
    {
        if (m_u32Flags & 0x200)
        {
            if (KGetVirtualStickPosition(IKVirtualSticks::c_uCameraStick).x != 0.0f)
            {
                m_u32Selected = 0;
            }
            else
            {
                float const fX = m_vBoss.x - a_vLeader.x, fY = m_vBoss.y - a_vLeader.y, fZ = m_vBoss.z - a_vLeader.z;
                float const fD = std::sqrt(fX * fX + fY * fY + fZ * fZ);
                m_u32Selected = m_u32Selected == 1 ? uint32_t(fD >= m_afCameraDistances[1])
                                                   : uint32_t(fD > m_afCameraDistances[0] && m_apParts[2]);
            }
        }
        for (void const* p : m_apContacts)
        {
            if (p)
            {
                m_u8State = 11;
            }
        }
        uint32_t const u32Rider = (m_u32Phase >> 6) & 7;
        if (u32Rider != ((m_u32Request >> 6) & 7) || (m_apParts[0] && ((m_u32Request >> 11) & 3)) ||
            (m_apParts[1] && ((m_u32Request >> 13) & 3)))
        {
            m_u8State = 15;
        }
        if ((m_u32Request | m_u32Phase) & 0x7E0600u)
        {
            m_u8State = 16;
        }
        for (void const* p : {m_apParts[2], m_apParts[3], m_apParts[4], m_apFeet[0], m_apFeet[1]})
        {
            if (p)
            {
                m_u8State = 17;
            }
        }
        if (m_apParts[5] && m_u8State <= 4)
        {
            m_u8State = 0;
        }
        if (m_u32Flags & 0x400)
        {
            m_u32Flags &= ~0x400u;
        }
    }

    uint32_t Word(int a_iC, int a_iR) const
    {
        int const iColumns = this->Columns(), iRows = this->Rows();
        return a_iC >= 0 && a_iR >= 0 && a_iC < iColumns && a_iR < iRows ? m_Words[size_t(a_iC * iRows + a_iR)] : 0;
    }
    bool Cell(CVector3 const& a_v, uint8_t& a_rC, uint8_t& a_rR) const
    {
        CVector3 const& vOrigin = this->Origin();
        float const fC = (a_v.x - vOrigin.x) * 0.1f;
        float const fR = (a_v.z - vOrigin.z) * 0.1f;
        if (!(fC >= 0.0f) || !(fR >= 0.0f) || !(fC < float(this->Columns())) || !(fR < float(this->Rows())))
        {
            return false;
        }
        a_rC = uint8_t(fC);
        a_rR = uint8_t(fR);
        return true;
    }
    void SetMove(uint32_t a_u) { m_u32Request = (m_u32Request & ~7u) | a_u; }
    void SetAttack(uint32_t a_u) { m_u32Request = (m_u32Request & ~0x38u) | (a_u << 3); }
    // A cell's centre as the grid gives it: 0.01 over the floor.
    CVector3 Centre(uint8_t a_u8C, uint8_t a_u8R) const
    {
        CVector3 const& vOrigin = this->Origin();
        return CVector3((float(a_u8C) + 0.5f) * 10.0f + vOrigin.x, vOrigin.y + 0.01f,
                        (float(a_u8R) + 0.5f) * 10.0f + vOrigin.z);
    }
    static float Dot(CVector3 const& a, CVector3 const& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static CVector3 Unit(CVector3 const& a_v)
    {
        float const fLength = std::sqrt(Dot(a_v, a_v));
        return fLength > 0.0f ? CVector3(a_v.x / fLength, a_v.y / fLength, a_v.z / fLength) : a_v;
    }
    // The direction of the leader or of the next path step against the facing:
    // 0 ahead, 1 and 2 the sides, 3 behind (6 when the path is used up, 7 when unclear).
    uint8_t WithoutPath(CVector3 const& a_vLeader) const
    {
        CVector3 const d = Unit(CVector3(a_vLeader.x - m_vBoss.x, 0.0f, a_vLeader.z - m_vBoss.z));
        float const fO = Dot(m_vAt, d);
        return fO >= 0.70710677f ? 0 : fO >= 0.0f ? (Dot(m_vRight, d) > 0.0f ? 1 : 2) : 3;
    }
    uint8_t WithPath() const
    {
        CKR5BossGrid const& g = *m_pGrid;
        if (m_i16PathIndex >= g.m_i16PathLength - 1)
        {
            return 6;
        }
        CPFCellIndex const a = g.m_aPath[m_i16PathIndex], b = g.m_aPath[m_i16PathIndex + 1];
        CVector3 const d = Unit(CVector3(float(int(b.x) - int(a.x)), 0.0f, float(int(b.z) - int(a.z))));
        float const fA = Dot(m_vAt, d);
        int const k = fA >= 0.0f ? int(fA + 0.5f) : int(fA - 0.5f);
        return k == 1 ? 0 : k == -1 ? 3 : k == 0 ? (Dot(m_vRight, d) > 0.0f ? 1 : 2) : 7;
    }

    // The state's function for this frame, as the state machine calls it.
    using TState = uint8_t (*)(TFloorBoss&);
    static uint8_t Stay(TFloorBoss& a_r) { return a_r.m_u8Current; }
    TState m_apStates[21] = {&Stay, &Stay, &Stay, &Stay, &Stay, &Stay, &Stay, &Stay, &Stay, &Stay, &Stay,
                             &Stay, &Stay, &Stay, &Stay, &Stay, &Stay, &Stay, &Stay, &Stay, &Stay};
    uint8_t m_u8Current = 0;

    void Frame(CVector3 const& a_vLeader, float a_fDt)
    {
        if (m_u32Flags & 0x10000)
        {
            m_u32Flags &= ~0x10000u;
        }
        if ((m_u32Phase & 7) == 7)
        {
            return;
        }
        uint8_t c, r;
        bool const bInside = Cell(a_vLeader, c, r);
        if (bInside && (c != m_u8LeaderC || r != m_u8LeaderR))
        {
            m_u8LeaderC = c;
            m_u8LeaderR = r;
            m_u32Flags |= 1;
        }
        else if (!bInside)
        {
            m_u8LeaderC = m_u8BossC;
            m_u8LeaderR = m_u8BossR;
        }
        Cell(m_vBoss, m_u8BossC, m_u8BossR);
        CVector3 const vLeaderCentre = Centre(m_u8LeaderC, m_u8LeaderR), vBossCentre = Centre(m_u8BossC, m_u8BossR);
        CVector3 const vBetween(vLeaderCentre.x - vBossCentre.x, vLeaderCentre.y - vBossCentre.y,
                                vLeaderCentre.z - vBossCentre.z);
        float const fD = std::sqrt(Dot(vBetween, vBetween));
        CVector3 const vU = fD != 0.0f ? CVector3(vBetween.x / fD, vBetween.y / fD, vBetween.z / fD) : vBetween;
        CVector3 const vToLeader(a_vLeader.x - m_vBoss.x, a_vLeader.y - m_vBoss.y, a_vLeader.z - m_vBoss.z);
        m_fLeaderDistance = std::sqrt(Dot(vToLeader, vToLeader));
        float const fFacing = Dot(m_vAt, Unit(vToLeader));
        uint32_t const uAttack = (m_u32Request >> 3) & 7;
        if (uAttack)
        {
            bool const bSame = m_u8LeaderC == m_u8BossC && m_u8LeaderR == m_u8BossR;
            if (uAttack == 1 && !bSame)
            {
                SetAttack(0);
            }
        }
        else if (bInside)
        {
            if (m_fAttackWait < m_fAttackWaitMax)
            {
                m_fAttackWait += a_fDt;
            }
            if (m_fProjectileWait < m_fProjectileWaitMax)
            {
                m_fProjectileWait += a_fDt;
            }
            if (fD != 0.0f)
            {
                // The angle tests as the boss makes them: by cosine, with acos only near the bound.
                float const fCos = Dot(m_vAt, vU);
                bool const bAligned = r5boss::IsWithinAngle(fCos, c_AlignedBound, [fCos] {
                    return std::acos(std::clamp(fCos, -1.0f, 1.0f)) * 57.29578f < 0.5f;
                });
                if (bAligned)
                {
                    // The obstacle line; the sequence draws no melee here.
                    int const iSx = int(std::round(vU.x)), iSz = int(std::round(vU.z));
                    for (int iC = m_u8BossC + iSx, iR = m_u8BossR + iSz;; iC += iSx, iR += iSz)
                    {
                        if ((Word(iC, iR) & 0x200) || (iC == m_u8LeaderC && iR == m_u8LeaderR))
                        {
                            break;
                        }
                    }
                }
                if (bAligned || fFacing >= 0.0f)
                {
                    // No jump; a projectile only when its wait ran out and the leader is ahead.
                    bool const bAhead = r5boss::IsWithinAngle(fFacing, c_FrontHalfBound, [fFacing] {
                        return std::acos(std::clamp(fFacing, -1.0f, 1.0f)) <= 3.14159265f * 0.5f;
                    });
                    if (m_fProjectileWait >= m_fProjectileWaitMax && bAhead)
                    {
                        m_fProjectileWait = 0.0f;
                    }
                }
            }
            else if (fFacing < 0.0f)
            {
                SetMove(2);
            }
            else if (m_fAttackWait >= m_fAttackWaitMax)
            {
                SetAttack(1);
            }
        }
        if (fD > 0.0f)
        {
            // A new path between two walkable cells, the leader's with its cell.
            CPFCellIndex const leader{m_u8LeaderC, m_u8LeaderR};
            bool const bLeaderWalk = (Word(m_u8LeaderC, m_u8LeaderR) & 1) != 0;
            if ((m_u32Flags & 1) && ((m_u32Request >> 3) & 7) != 3 && m_pGrid->GetCell(leader) && bLeaderWalk &&
                (Word(m_u8BossC, m_u8BossR) & 1))
            {
                m_pGrid->SearchPath(CPFCellIndex{m_u8BossC, m_u8BossR}, leader);
                m_i16PathIndex = 0;
                m_u32Flags &= ~1u;
                uint32_t const u = (m_u32Request >> 3) & 7;
                if ((u >= 1 && u <= 4) || u == 7)
                {
                    SetAttack(0);
                }
            }
            uint8_t u8O = 6;
            if (m_pGrid->m_u32PathStatus == CKR5BossGrid::ePathNone)
            {
                u8O = WithoutPath(a_vLeader);
                u8O = u8O == 0 ? 6 : u8O;
            }
            else if (bLeaderWalk || !m_pGrid->IsAtLastPFCell(m_vBoss))
            {
                u8O = WithPath();
            }
            else
            {
                u8O = WithoutPath(a_vLeader);
                u8O = u8O == 0 ? 6 : u8O;
            }
            SetMove(u8O == 0 ? 1 : u8O <= 3 ? 2 : 0);
        }
        else
        {
            uint8_t const u8O = WithoutPath(a_vLeader);
            if (u8O >= 1 && u8O <= 3)
            {
                SetMove(2);
                SetAttack(0);
            }
            else
            {
                SetMove(0);
            }
        }
        m_u8Current = m_apStates[m_u8Current](*this);
    }
    // Read each frame as the boss reads its node: it cannot know it keeps facing +Z.
    CVector3 m_vRight{1.0f, 0.0f, 0.0f};
    CVector3 m_vAt{0.0f, 0.0f, 1.0f};
};

using SFloorBoss = TFloorBoss<SFixedShape>;

struct SWorld
{
    SWorld() : m_Arena(ArenaRows(), c_Words, c_vOrigin), m_FloorArena(ArenaRows(), c_Words, c_vOrigin)
    {
        m_Sequence.m_u32Flags = CKR5BossSequence::eFlagWalk;
        m_Sequence.m_fAttackWait = 0.3f;
        m_Sequence.m_fProjectileWait = 1.0f;
        // The leader's loop: round the arena's border, then through the boss's cell.
        std::vector<CPFCellIndex> cells;
        for (uint8_t x = 0; x < c_iSide; ++x)
        {
            cells.push_back({x, 9});
        }
        for (uint8_t z = 9; z-- > 0;)
        {
            cells.push_back({9, z});
        }
        for (uint8_t x = 9; x-- > 0;)
        {
            cells.push_back({x, 0});
        }
        for (uint8_t z = 1; z < 9; ++z)
        {
            cells.push_back({0, z});
        }
        for (uint8_t x = 1; x < 9; ++x)
        {
            cells.push_back({x, 4});
        }
        for (int i = 0; i < c_iFrames; ++i)
        {
            CPFCellIndex const cell = cells[size_t(i / 4) % cells.size()];
            CVector3 v = m_Arena.m_Grid.GetCenterCell(cell);
            v.x += float(i % 4) - 1.5f;  // moving within the cell too
            m_Script.push_back(v);
        }
        for (uint8_t c = 0; c < c_iSide; ++c)
        {
            for (uint8_t r = 0; r < c_iSide; ++r)
            {
                m_Floor.m_Words.push_back(m_FloorArena.m_Grid.GetCellWord({c, r}));
            }
        }
        m_Floor.m_pGrid = &m_FloorArena.m_Grid;
        m_Floor.m_vBoss = m_Arena.m_Grid.GetCenterCell({4, 4});
        m_Boss.m_pGrid = &m_Arena.m_Grid;
        m_Boss.m_ppSequences = m_apSequences;
        m_Boss.m_u8SequenceCount = 1;
        m_Boss.m_afAttackRanges[0] = 15.0f;
        m_Boss.m_afAttackRanges[1] = 35.0f;
        m_Boss.m_afAttackRanges[2] = 45.0f;
        m_Boss.m_vInitialPosition = m_Floor.m_vBoss;
        m_Boss.PostLoad(eSerializationLevel);
        m_Boss.SetDefaultState(false);
        m_Boss.m_vLeader = m_Script[0];
        m_Boss.SectorNowValid();
        m_Boss.m_u32Flags &= ~uint32_t(eLifeSectorNotLoaded);
        // The floor starts where the boss's placing left it, facing as it does.
        CVector3 vRight, vAt, vBoss;
        m_Boss.GetBossFrame(vRight, vAt, vBoss);
        m_Floor.m_vRight = vRight;
        m_Floor.m_vAt = vAt;
        m_Floor.m_u8LeaderC = m_Boss.m_LeaderCell.x;
        m_Floor.m_u8LeaderR = m_Boss.m_LeaderCell.z;
        m_Floor.m_u32Flags = m_Boss.m_u32BossFlags & (1u | 0x200u);
        m_Floor.m_fAttackWait = m_Boss.m_fAttackWait;
    }
    ~SWorld()
    {
        m_Boss.m_ppSequences = nullptr;
        m_Boss.m_u8SequenceCount = 0;
    }
    void BossLoop()
    {
        for (CVector3 const& v : m_Script)
        {
            m_Boss.m_vLeader = v;
            m_Boss.Update(&m_Time);
        }
    }
    void FloorLoop()
    {
        for (CVector3 const& v : m_Script)
        {
            m_Floor.Frame(v, c_fDt);
            m_Floor.BesideTheStates(v);
        }
    }
    // The two write the same request words over a loop from the same start.
    bool Same()
    {
        for (CVector3 const& v : m_Script)
        {
            m_Boss.m_vLeader = v;
            m_Boss.Update(&m_Time);
            m_Floor.Frame(v, c_fDt);
            if (m_Boss.m_u32Request != m_Floor.m_u32Request || m_Boss.m_i16PathIndex != m_Floor.m_i16PathIndex)
            {
                return false;
            }
        }
        return true;
    }

    kr5boss::CTestArena m_Arena;
    kr5boss::CTestArena m_FloorArena;
    CKR5BossSequence m_Sequence;
    CKR5BossSequence* m_apSequences[1] = {&m_Sequence};
    std::vector<CVector3> m_Script;
    CStandingBoss m_Boss;
    SFloorBoss m_Floor;
    CFrameTime m_Time{c_fDt};
};

SWorld& World()
{
    static SWorld s_World;
    return s_World;
}

void BM_BossFrame(benchmark::State& a_rState)
{
    SWorld& w = World();
    if (!w.m_Arena.m_bLoaded || !w.Same())
    {
        a_rState.SkipWithError("the boss and the floor disagree");
        return;
    }
    long lAllocations = 0;
    long lFrames = 0;
    for (auto _ : a_rState)
    {
        long const lBefore = g_lCountedAllocations;
        w.BossLoop();
        benchmark::DoNotOptimize(w.m_Boss.m_u32Request);
        lAllocations += g_lCountedAllocations - lBefore;
        lFrames += c_iFrames;
    }
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
    a_rState.counters["time/frame"] =
        benchmark::Counter(double(lFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BossFrame)->Unit(benchmark::kMicrosecond);

void BM_FloorFrame(benchmark::State& a_rState)
{
    SWorld& w = World();
    long lFrames = 0;
    for (auto _ : a_rState)
    {
        w.FloorLoop();
        benchmark::DoNotOptimize(w.m_Floor.m_u32Request);
        lFrames += c_iFrames;
    }
    a_rState.counters["time/frame"] =
        benchmark::Counter(double(lFrames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FloorFrame)->Unit(benchmark::kMicrosecond);
// ---- The fight: every state, on the fight's doubles ----
//
// The boss plays the fight's script scene by scene, each on a fight fixture
// of its own (sounds on a logging host, volumes, meshes, weak point, lever,
// seat, cameras, two heroes in the game manager's group): the fight's turn
// (the trap, lying, the rider, the wound, the roar), the same turn with one
// life left (death) and without the wound (the rider holds on to the end),
// the two punches, a charge into a wall and one to its full length, the
// jump, the fireballs, the chain and a walk round a corner. Only the boss's
// Update is timed, frame by frame (the fixture's scene pass between frames
// is not its work), and each frame's allocations count against the state
// the frame began in.
//
// The floor replays what the boss met each frame (the leader, the collisions
// on its volumes, the rider's moves, and which state came next), doing each
// state's own work: its clocks and end tests, timings, sound tests and
// pitches, aims, the walk, charge, slide and jump moves, the touch and strike
// bits it sets on its body volumes on entry and exit; and every frame the
// standing floor's behaviour, the camera choice, a look at each volume's
// contact list and the walk of the contacts met with the wound, blow and trap
// tests, the rider, iris and lever with their nodes' clips, the node's matrix
// turned and placed, the fades, footsteps, and the breathing sound played and
// stopped. The boss's own data are plain copies; the objects the boss calls
// are called as it calls them, on objects of the same kind in a fixture of
// the floor's own: the sounds are asked whether they play, then played,
// pitched and stopped; the body volumes' bits set, woken and put to sleep;
// the collision meshes switched; the dodge volume grown; the starters raised;
// the cameras switched and the quakes given through the camera service after
// the virtual stick's look-up; the pads shaken through the input module; the
// shock waves, explosions and arcs asked of the effect service, the waves
// from the ground under the striking volume; the rider taken, seated on the
// seat's hot spot, its leap off aimed through the path-finding service, and
// the heroes' group told of the hand-over and the release. Its end tests are
// checked to fall on the frames where the boss leaves the states its clip
// ends, and its life points, body volume and mesh bits, the sounds playing,
// the pending camera and the quake given to equal the boss's after every
// frame.
//
// Each side plays every scene in a loop of its own, on a fixture of its own,
// with the fixture's scene pass between its frames: replayed straight after
// the boss's frame, the floor found the sounds, volumes, heroes and shared
// code the boss had just brought into the caches, which flattered it. The
// two loops take turns within each iteration, each going first every other
// time, so that neither runs on the other's leavings more than the other.
using B = CKHkR5Boss;
using TClock = std::chrono::steady_clock;
constexpr float c_fFightDt = kr5boss::SBossOnNode::c_fDt;

enum EFightScene : uint8_t
{
    eSceneTurn,
    eSceneDeath,
    eSceneRideOut,
    eScenePunch,
    eSceneDoublePunch,
    eSceneChargeWall,
    eSceneChargeFull,
    eSceneJump,
    eSceneFireballs,
    eSceneChain,
    eSceneCorner,
    eSceneCount,
};

// One collision of a boss volume as the floor walks it: whether its contact
// is set, and the other volume's kind, properties and owner.
struct SPlainContact
{
    int8_t m_i8Next = -1;  // the list's next contact, or none
    bool m_bSet = false;
    uint8_t m_u8Type = 0;
    uint16_t m_u16Properties = 0;
    bool m_bFromRider = false;  // its owner rides the boss
    bool m_bTrap = false;       // its owner is a trap
    CVector3 m_vTrap;           // where that trap stands
};

// The weak point's list, then the 15 body volumes'.
constexpr unsigned c_uContactLists = 1 + B::c_uBodyVolumes;
constexpr unsigned c_uContacts = 4;  // more than any frame of the script meets

// What the floor replays of one boss frame.
struct SFightFrame
{
    CVector3 m_vLeader;
    uint8_t m_u8Before = 0;  // the state the frame began in
    uint8_t m_u8After = 0;   // and the one it ended in
    uint8_t m_u8Lives = 0;   // the boss's life points after it
    uint16_t m_au16Volumes[B::c_uBodyVolumes] = {};  // its body volumes' touch and strike bits after it
    bool m_bMount = false;   // the leader uses the boss
    bool m_bCameras = false;  // the boss's cameras were on
    uint32_t m_u32PlayingAfter = 0;  // a bit per boss sound playing after it
    uint8_t m_u8MeshesAfter = 0;     // its collision meshes' active and walkable bits after it
    float m_fQuakeAfter = -1.0f;     // the quake the camera service was given in it, or none
    int8_t m_i8PendingAfter = -1;    // the camera service's pending camera after it: the boss's first or second, another
    int8_t m_i8Rider = -1;   // the boss's rider, by its index in the heroes' group
    bool m_bLand = false;    // the rider lands
    int8_t m_ai8Lists[c_uContactLists] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    SPlainContact m_aContacts[c_uContacts];
    uint8_t m_u8Contacts = 0;
    bool m_bContactsCut = false;  // the frame met more than the floor keeps
};

// The collisions the boss's volumes hold before its frame, as plain contacts
// in the same lists and order.
void RecordContacts(CKHkR5Boss const& a_rBoss, SFightFrame& a_rFrame)
{
    IKBoundingVolume* apLists[c_uContactLists] = {a_rBoss.m_apSpecialVolumes[1]};
    std::copy(std::begin(a_rBoss.m_apBodyVolumes), std::end(a_rBoss.m_apBodyVolumes), apLists + 1);
    for (unsigned u = 0; u < c_uContactLists; ++u)
    {
        if (!apLists[u])
        {
            continue;
        }
        int8_t* pLink = &a_rFrame.m_ai8Lists[u];
        for (auto* p = static_cast<ICollision*>(apLists[u]->m_pCollisionResults); p; p = p->m_pNext)
        {
            if (a_rFrame.m_u8Contacts == c_uContacts)
            {
                a_rFrame.m_bContactsCut = true;
                return;
            }
            SPlainContact& c = a_rFrame.m_aContacts[a_rFrame.m_u8Contacts];
            IKBoundingVolume* pFirst = p->GetBoundingVolume1();
            IKBoundingVolume* pOther = pFirst == apLists[u] ? p->GetBoundingVolume2() : pFirst;
            if (!pOther)
            {
                continue;
            }
            c.m_bSet = p->HasContactSet();
            c.m_u8Type = pOther->m_ui8BVType;
            c.m_u16Properties = pOther->m_ui16BVProperties;
            c.m_bFromRider = pOther->m_pOwner == a_rBoss.m_pRider;
            if (auto* pTrap = KCastOfClass<IR5BossTrap>(pOther->m_pOwner))
            {
                c.m_bTrap = true;
                c.m_vTrap = pTrap->GetBossTrapPosition();
            }
            *pLink = int8_t(a_rFrame.m_u8Contacts++);
            pLink = &c.m_i8Next;
        }
    }
}

// The sequence's values the states read, as plain fields.
struct SFloorSequence
{
    float m_fAttackWait = 0.0f, m_fProjectileWait = 0.0f, m_fLyingTime = 0.0f, m_fRidingTime = 0.0f;
    float m_fPunchAimSpeed = 0.0f, m_fDoublePunchAimSpeed = 0.0f, m_fJumpAirTime = 0.0f;
    float m_fFireBallChargeTime = 0.0f, m_fFireBallShotInterval = 0.0f, m_fFireBallAimSpeed = 0.0f;
    uint32_t m_u32FireBallShotCount = 0;
    float m_fChainTurnSpeed = 0.0f, m_fChainHalfSpan = 0.0f, m_fChainSweepSpeed = 0.0f, m_fChainShotInterval = 0.0f;
    uint32_t m_u32ChargeLength = 0;
    float m_fChargeStartSpeed = 0.0f, m_fChargeMaxSpeed = 0.0f, m_fChargeAcceleration = 0.0f;
    float m_afProjectileValues[2] = {};  // the fireball's and the chain's
};

// The boss's values a scene set, as the floor copies them.
struct SFightValues
{
    std::vector<std::string> m_Rows;
    std::vector<uint32_t> m_Words;
    float m_fClip = 0.3f;  // every clip's length
    float m_afTimings[B::eTimingCount] = {};
    float m_afQuakes[6] = {};
    float m_fQuakeDistance = 0.0f, m_fUsable = 0.0f, m_fWoundTime = 0.0f, m_fWalkSpeed = 0.0f;
    float m_afCameraDistances[2] = {};
    uint8_t m_u8Lives = 0;
    SFloorSequence m_Sequence;
    CVector3 m_vStart, m_vAt, m_vRight;
    uint32_t m_u32Facing = 0;
    bool m_abFeet[2] = {};  // the feet's hot spots are set
    bool m_bShadow = false;  // the shadow's spot is set and its ground in use
    float m_fFootDown = 0.0f, m_fFootUp = 0.0f;
    uint8_t m_au8Vibrations[6] = {};
    float m_afVibrationTimes[6] = {};
    float m_fVibrationDistance = 0.0f, m_fShockWaveHeight = 0.0f;
    float m_fDodgeScale = 0.0f, m_fDodgeTime = 0.0f, m_fArcDuration = 0.0f;
};

struct SFightScene
{
    SFightValues m_Values;
    std::vector<SFightFrame> m_Frames;
};

// The fight's sound host without the test host's log: a played sound's first
// instance is marked playing and a stop clears it, as the bridge does, the
// instances taken from a fixed pool and each sound given its instance before
// the frames run. Made before the fight, it outlives the fight's sounds.
class CQuietSoundHost : public ksl::CSoundHost
{
public:
    void OnSoundPlay(CKSound& a_rSound) override
    {
        if (a_rSound.GetSoundInstanceCount() == 0)
        {
            a_rSound.AddSoundInstance();
        }
        if (qC3dSoundInstance* p = a_rSound.GetSoundInstance(0))
        {
            ksl::Instance(p)->m_bPlaying = true;
        }
    }
    void SoundUpdate(CKSound&) override {}
    void OnSoundStop(CKSound& a_rSound) override { Finish(a_rSound); }
    void OnSoundDestroy(CKSound& a_rSound) override { Finish(a_rSound); }
    qC3dSoundInstance* CreateSoundInstance() override
    {
        return m_uUsed < c_uPool ? reinterpret_cast<qC3dSoundInstance*>(&m_aPool[m_uUsed++]) : nullptr;
    }
    void DestroySoundInstance(qC3dSoundInstance*) override {}
    // Takes the host's place for the fight's sounds, each with its instance.
    void Serve(kr5boss::SBossFight& a_rFight)
    {
        Install(this);
        for (CKSound& sound : a_rFight.m_aSounds)
        {
            if (sound.GetSoundInstanceCount() == 0)
            {
                sound.AddSoundInstance();
            }
        }
    }

private:
    static constexpr unsigned c_uPool = 2 * B::eSoundCount;
    ksl::SInstance m_aPool[c_uPool];
    unsigned m_uUsed = 0;
};

// Per state: frames begun in it and their allocations.
struct SStateCounts
{
    long m_alAllocations[B::c_u8StateCount] = {};
    long m_alFrames[B::c_u8StateCount] = {};
};

std::vector<std::string> SceneRows(EFightScene a_e)
{
    switch (a_e)
    {
    case eSceneTurn:
    case eSceneDeath:
    case eSceneRideOut: return kr5boss::c_FightTurnRows;
    case eScenePunch:
    case eSceneDoublePunch: return {"000", "000", "000"};
    case eSceneChargeWall: return {"0", "0", "1", "0", "0", "0"};
    case eSceneChargeFull: return {"0", "0", "0", "0", "0", "0"};
    case eSceneCorner: return {"011", "011", "011", "000"};
    default: return {"000", "000", "000", "000"};
    }
}

std::vector<uint32_t> SceneWords(EFightScene a_e)
{
    switch (a_e)
    {
    case eSceneTurn:
    case eSceneDeath:
    case eSceneRideOut: return kr5boss::c_FightTurnWords;
    case eSceneCorner: return {0x001, 0x200, 0x101, 0x000};
    default: return {0x001, 0x200, 0x081, 0x400, 0x101};  // walk, wall, hurting wall ahead, void, trap
    }
}

// The boss in a_rFight set up for the scene, its first state entered as the attack tests enter theirs.
void SetUpScene(EFightScene a_e, kr5boss::SBossFight& a_rFight)
{
    auto& b = a_rFight.m_Boss;
    CKR5BossSequence& q = a_rFight.m_Sequence;
    auto Attack = [&](uint8_t a_u8State) {
        b.UpdateBehavior(&a_rFight.m_Time);
        b.SwitchState(a_u8State);
    };
    switch (a_e)
    {
    case eScenePunch:
    case eSceneDoublePunch:
    {
        uint8_t const u8Punch = a_e == eScenePunch ? B::eAttackPunchStandard : B::eAttackPunchDouble;
        q.m_u32Flags = 0;
        q.m_fDoublePunchAimSpeed = 0.5f;
        for (uint32_t u : {B::eTimingPunchImpact, B::eTimingDoublePunchWindUp, B::eTimingDoublePunchSecondSound,
                           B::eTimingDoublePunchImpact})
        {
            b.m_afTimings[u] = 0.1f * float(u + 1);
        }
        b.m_afTimings[B::eTimingDoublePunchEnd] = 0.8f;
        a_rFight.Place({1, 0}, {2, 2});
        b.SetAttackRequest(uint32_t(u8Punch) - 4);
        Attack(u8Punch);
        break;
    }
    case eSceneChargeWall:
    case eSceneChargeFull:
        q.m_u32Flags = 0;
        q.m_u32ChargeLength = 3;
        q.m_fChargeStartSpeed = 20.0f;
        q.m_fChargeMaxSpeed = 40.0f;
        q.m_fChargeAcceleration = 20.0f;
        a_rFight.Place({0, 0}, {0, 5});
        Attack(B::eAttackPicked);
        break;
    case eSceneJump:
        q.m_u32Flags = 0;
        q.m_fJumpAirTime = 0.5f;
        a_rFight.Place({1, 0}, {2, 3});
        Attack(B::eAttackJump);
        a_rFight.Lead({0, 1});  // the leader runs off once the jump has begun
        break;
    case eSceneFireballs:
        q.m_u32Flags = 0;
        q.m_fFireBallChargeTime = 0.5f;
        q.m_fFireBallShotInterval = 0.3f;
        q.m_fFireBallAimSpeed = 3.0f;
        q.m_u32FireBallShotCount = 3;
        a_rFight.Place({1, 1}, {1, 3});
        Attack(B::eAttackProjectilFireball);
        break;
    case eSceneChain:
        q.m_u32Flags = 0;
        q.m_fChainHalfSpan = 45.0f;
        q.m_fChainTurnSpeed = 100.0f;
        q.m_fChainSweepSpeed = 1.5707964f;
        q.m_fChainShotInterval = 0.2f;
        a_rFight.Place({1, 0}, {1, 3});
        std::srand(1);
        Attack(B::eAttackProjectilChain);
        break;
    case eSceneCorner: a_rFight.Place({0, 0}, {2, 3}, 2.0f); break;
    default: break;
    }
}

// The bits of the body volumes the states set: touch (0x40), strike (0x100) and no strike (0x200).
constexpr uint16_t c_u16VolumeBits = 0x40 | 0x100 | 0x200;
void RecordVolumes(CKHkR5Boss const& a_rBoss, uint16_t (&a_au16Volumes)[B::c_uBodyVolumes])
{
    for (unsigned u = 0; u < B::c_uBodyVolumes; ++u)
    {
        IKBoundingVolume const* pVolume = a_rBoss.m_apBodyVolumes[u];
        a_au16Volumes[u] = pVolume ? uint16_t(pVolume->m_ui16BVProperties & c_u16VolumeBits) : 0;
    }
}

void CopyValues(kr5boss::SBossFight const& a_rFight, SFightValues& a_rValues)
{
    auto const& b = a_rFight.m_Boss;
    std::copy(std::begin(b.m_afTimings), std::end(b.m_afTimings), a_rValues.m_afTimings);
    std::copy(std::begin(b.m_afQuakeAmplitudes), std::end(b.m_afQuakeAmplitudes), a_rValues.m_afQuakes);
    a_rValues.m_fQuakeDistance = b.m_fQuakeDistance;
    a_rValues.m_fUsable = b.m_fUsableDistance;
    a_rValues.m_fWoundTime = b.m_fWoundTime;
    a_rValues.m_fWalkSpeed = b.m_fWalkSpeed;
    a_rValues.m_afCameraDistances[0] = b.m_afCameraDistances[0];
    a_rValues.m_afCameraDistances[1] = b.m_afCameraDistances[1];
    a_rValues.m_u8Lives = b.m_u8LifePoints;
    CKR5BossSequence const& q = a_rFight.m_Sequence;
    a_rValues.m_Sequence = {q.m_fAttackWait,         q.m_fProjectileWait,       q.m_fLyingTime,
                            q.m_fRidingTime,         q.m_fPunchAimSpeed,        q.m_fDoublePunchAimSpeed,
                            q.m_fJumpAirTime,        q.m_fFireBallChargeTime,   q.m_fFireBallShotInterval,
                            q.m_fFireBallAimSpeed,   q.m_u32FireBallShotCount,  q.m_fChainTurnSpeed,
                            q.m_fChainHalfSpan,      q.m_fChainSweepSpeed,      q.m_fChainShotInterval,
                            q.m_u32ChargeLength,     q.m_fChargeStartSpeed,     q.m_fChargeMaxSpeed,
                            q.m_fChargeAcceleration};
    a_rValues.m_Sequence.m_afProjectileValues[0] = q.m_fFireBallProjectileValue;
    a_rValues.m_Sequence.m_afProjectileValues[1] = q.m_fChainProjectileValue;
    b.GetBossFrame(a_rValues.m_vRight, a_rValues.m_vAt, a_rValues.m_vStart);
    a_rValues.m_u32Facing = b.GetOrientation();
    a_rValues.m_abFeet[0] = b.m_apHotSpots[0] != nullptr;
    a_rValues.m_abFeet[1] = b.m_apHotSpots[1] != nullptr;
    a_rValues.m_bShadow = b.m_apHotSpots[6] != nullptr && b.m_ShadowGround.m_u8InUse;
    a_rValues.m_fFootDown = b.m_fFootDownDistance;
    a_rValues.m_fFootUp = b.m_fFootUpDistance;
    std::copy(std::begin(b.m_au8VibrationIntensities), std::end(b.m_au8VibrationIntensities),
              a_rValues.m_au8Vibrations);
    std::copy(std::begin(b.m_afVibrationDurations), std::end(b.m_afVibrationDurations), a_rValues.m_afVibrationTimes);
    a_rValues.m_fVibrationDistance = b.m_fVibrationDistance;
    a_rValues.m_fShockWaveHeight = b.m_fShockWaveHeight;
    a_rValues.m_fDodgeScale = b.m_fDodgeScale;
    a_rValues.m_fDodgeTime = b.m_fDodgeTime;
    a_rValues.m_fArcDuration = b.m_fArcDuration;
}

// The outside objects the boss calls, which the floor calls as well: the
// fixture's sounds, body volumes, cameras (through the camera service) and
// heroes (their group is found through the game manager, as the boss finds
// it). Only the boss's own data is copied.
struct SFightObjects
{
    CKSound* m_apSounds[B::eSoundCount] = {};
    IKBoundingVolume* m_apBody[B::c_uBodyVolumes] = {};
    IKCamera* m_apCameras[2] = {};
    IKHkHero* m_apHeroes[2] = {};  // by index in the group
    IKSerializable* m_pOffered = nullptr;  // what the lying boss offers the leader
    IKBoundingVolume* m_pWeakPoint = nullptr;
    IR5BossTrap* m_pTrap = nullptr;  // the trap whose volume strikes the body
    CSGHotSpot* m_pSeat = nullptr;   // where the rider sits
    CKCameraQuakeDatas* m_pQuakes = nullptr;  // the boss's six, as the floor's fixture has them
    CKShockWaveFxData* m_pShockWaves = nullptr;
    CKExplosionFxData* m_pExplosions = nullptr;
    CGroundContactDatasIn const* m_pGroundIn = nullptr;
    ICollisionMesh* m_apMeshes[2] = {};  // standing on it lying, and dead
    IKBoundingVolume* m_pDodge = nullptr;  // the volume heroes dodge the falling boss by
    CTriggerStarter* m_pStarters = nullptr;  // the boss's eight
    CKElectricArcFxData* m_pArcs = nullptr;  // the wound's two arcs and its flash
    CKFlashFxData* m_pFlash = nullptr;
    CKFireBallFxData* m_pChargeEffect = nullptr;
    CKPowerBallFxData* m_pPowerBall = nullptr;
    IKBoundingVolume* m_pChargeVolume = nullptr;
    CSGHotSpot* const* m_ppSpots = nullptr;  // the boss's hot spots and particles, as its fixture has them
    CParticlesNodeFx* const* m_ppParticles = nullptr;
    IKProjectileType* const* m_ppProjectiles = nullptr;  // the fireball's and the chain's
};

SFightObjects FightObjects(kr5boss::SBossFight& a_rFight)
{
    SFightObjects o;
    for (uint32_t u = 0; u < B::eSoundCount; ++u)
    {
        o.m_apSounds[u] = a_rFight.m_Boss.GetBossSound(u);
    }
    std::copy(std::begin(a_rFight.m_Boss.m_apBodyVolumes), std::end(a_rFight.m_Boss.m_apBodyVolumes), o.m_apBody);
    o.m_apCameras[0] = a_rFight.m_Boss.m_apCameras[0];
    o.m_apCameras[1] = a_rFight.m_Boss.m_apCameras[1];
    o.m_apHeroes[0] = &a_rFight.m_Hero0;
    o.m_apHeroes[1] = &a_rFight.m_Hero1;
    o.m_pOffered = &a_rFight.m_Boss;
    o.m_pWeakPoint = a_rFight.m_Boss.m_apSpecialVolumes[1];
    o.m_pSeat = a_rFight.m_Boss.m_apHotSpots[15];
    o.m_pQuakes = a_rFight.m_Boss.m_aQuakes;
    o.m_pShockWaves = a_rFight.m_Boss.m_aShockWaves;
    o.m_pExplosions = a_rFight.m_Boss.m_aExplosions;
    o.m_pGroundIn = &a_rFight.m_Boss.m_GroundContactIn;
    o.m_apMeshes[0] = a_rFight.m_Boss.m_apCollisionMeshes[0];
    o.m_apMeshes[1] = a_rFight.m_Boss.m_apCollisionMeshes[1];
    o.m_pDodge = a_rFight.m_Boss.m_apSpecialVolumes[3];
    o.m_pStarters = a_rFight.m_Boss.m_aTriggers;
    o.m_pArcs = a_rFight.m_Boss.m_aArcs;
    o.m_pFlash = &a_rFight.m_Boss.m_Flash;
    o.m_pChargeEffect = &a_rFight.m_Boss.m_ChargeEffect;
    o.m_pPowerBall = &a_rFight.m_Boss.m_PowerBall;
    o.m_pChargeVolume = a_rFight.m_Boss.m_apSpecialVolumes[2];
    o.m_ppSpots = a_rFight.m_Boss.m_apHotSpots;
    o.m_ppParticles = a_rFight.m_Boss.m_apParticles;
    o.m_ppProjectiles = a_rFight.m_Boss.m_apProjectileTypes;
    return o;
}

// The camera service's pending camera as one of a_apCameras (0 or 1), another (2) or none (-1).
int8_t PendingCamera(IKCamera* const (&a_apCameras)[2])
{
    CKSrvCamera const* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    IKCamera const* p = pService ? pService->m_pPendingCamera : nullptr;
    return p == nullptr ? -1 : p == a_apCameras[0] ? 0 : p == a_apCameras[1] ? 1 : 2;
}

// The two collision meshes' active bits and the first's walkable bit.
uint8_t MeshBits(ICollisionMesh* const (&a_apMeshes)[2])
{
    uint8_t u8 = 0;
    for (unsigned u = 0; u < 2; ++u)
    {
        if (ICollisionMesh const* p = a_apMeshes[u])
        {
            u8 |= (p->m_ui16Flags & ICollisionMesh::c_ui16FlagActive) ? uint8_t(1u << u) : 0u;
            u8 |= u == 0 && (p->m_ui16Flags & 0x2) ? 4u : 0u;
        }
    }
    return u8;
}

// The amplitude of the quake the camera service was last given, or -1 for none.
float QuakeGiven()
{
    CKSrvCamera const* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    return pService && pService->m_pQuakeDatas ? pService->m_pQuakeDatas->m_fAmplitudeScale : -1.0f;
}
void ForgetQuake()
{
    if (CKSrvCamera* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr)
    {
        pService->m_pQuakeDatas = nullptr;
    }
}

// The floor's fight: plain fields, the frame as one function and a step per state.
struct SFloorFight
{
    struct SSmoothed
    {
        float m_fCurrent = 0.0f, m_fTarget = 0.0f, m_fSpeed = 0.0f;
        void Step(float a_fDt)
        {
            float const fStep = m_fSpeed * a_fDt;
            m_fCurrent = std::fabs(m_fTarget - m_fCurrent) <= fStep ? m_fTarget
                         : m_fCurrent < m_fTarget               ? m_fCurrent + fStep
                                                                : m_fCurrent - fStep;
        }
    };
    struct SMoving
    {
        CVector3 m_vCurrent, m_vTarget;
        float m_fSpeed = 0.0f, m_fAcceleration = 0.0f, m_fMaxSpeed = 0.0f;
    };
    // The boss's scene node: its local matrix by rows, with its marks.
    struct SPlainNode
    {
        CVector3 m_avRows[4] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
        uint32_t m_u32Flags = 0;
        bool m_bDirty = false;  // its world matrix is to be made again
        // A turn about a_vAxis composed after the matrix, the position kept, as the node turns.
        void LocalRotate(CVector3 const& a_vAxis, float a_fDegrees)
        {
            float const fInv = 1.0f / std::sqrt(Dot(a_vAxis, a_vAxis));
            float const x = a_vAxis.x * fInv, y = a_vAxis.y * fInv, z = a_vAxis.z * fInv;
            float const fRadians = a_fDegrees * 0.017453292f;
            float const a = 1.0f - std::cos(fRadians), s = std::sin(fRadians);
            CVector3 const avRot[3] = {{1.0f - (1.0f - x * x) * a, x * y * a + z * s, x * z * a - y * s},
                                       {x * y * a - z * s, 1.0f - (1.0f - y * y) * a, y * z * a + x * s},
                                       {y * s + x * z * a, y * z * a - x * s, 1.0f - (1.0f - z * z) * a}};
            CVector3 const vPos = m_avRows[3];
            CVector3 avResult[4];
            for (unsigned u = 0; u < 4; ++u)
            {
                CVector3 const& r = m_avRows[u];
                avResult[u] = CVector3(r.x * avRot[0].x + r.y * avRot[1].x + r.z * avRot[2].x,
                                       r.x * avRot[0].y + r.y * avRot[1].y + r.z * avRot[2].y,
                                       r.x * avRot[0].z + r.y * avRot[1].z + r.z * avRot[2].z);
            }
            std::copy(std::begin(avResult), std::end(avResult), m_avRows);
            m_avRows[3] = vPos;
            m_u32Flags &= ~0x20000u;  // no longer an identity
            m_bDirty = true;
        }
        void Place(CVector3 const& a_vPosition)
        {
            m_avRows[3] = a_vPosition;
            m_u32Flags &= ~0x20000u;
            m_bDirty = true;
        }
    };
    // An animated node: the clip asked for, the one playing, and their clocks.
    struct SPlainAnimated
    {
        float const* m_pCurrent = nullptr;  // a clip, by its length
        float const* m_pNext = nullptr;
        float m_fTime = 0.0f, m_fAnimTime = 0.0f;
        void SetAnimation(float const* a_pClip)
        {
            m_pNext = a_pClip;
            m_fTime = 0.0f;
        }
        bool Ending(float a_fDt) const
        {
            float const* p = m_pNext ? m_pNext : m_pCurrent;
            return p && *p > 0.0f && m_fTime + a_fDt >= *p;
        }
    };
    TFloorBoss<SSceneShape> m_Behaviour;  // the standing floor's behaviour, on the scene's arena
    SFightValues const* m_pValues = nullptr;
    SFloorSequence const* m_pSequence = nullptr;
    float m_fDt = c_fFightDt;

    CVector3 m_vPosition, m_vAt, m_vRight, m_vLeader;
    uint32_t m_u32Facing = 0;
    uint8_t m_u8State = 0, m_u8Sub = 0, m_u8Lives = 0;
    uint32_t m_u32Flags = 0, m_u32Request = 0, m_u32Phase = 0;
    float m_fClipTime = 0.0f;
    bool m_bClipSet = false;  // a clip set this frame has not ended
    bool m_bFrozen = false;
    float m_fTimer = 0.0f, m_fBlend = 0.0f, m_fProjectileWait = 0.0f, m_fWoundClock = 0.0f;
    SSmoothed m_Aim;
    SMoving m_Move;
    uint32_t m_u32Shots = 0, m_u32Crossed = 0;
    uint8_t m_u8Column = 0, m_u8Row = 0, m_u8PreviousColumn = 0, m_u8PreviousRow = 0;
    uint8_t m_u8RiderPhase = 0, m_u8RiderRequest = 0;
    CVector3 m_vLanding, m_vTrapTarget;
    SSmoothed m_aFades[5];  // trail, lever effect, hit point, ray, glow
    SFightObjects m_Objects;
    float m_fChargePitch = 0.0f, m_fChainPitch = 1.0f;
    IKHkHero* m_pRiderHero = nullptr;
    SPlainNode m_Node;
    SPlainAnimated m_BossClip, m_Lever, m_WeakPoint, m_RiderClip;  // the boss's clock is m_fClipTime
    float m_afClips[B::c_u8StateCount] = {};  // each state's clip, by its length
    uint32_t m_u32Sparks = 0;
    CVector3 m_vShadow;
    unsigned m_uLifeMismatches = 0;  // frames that end with other life points than the boss's
    unsigned m_uVolumeMismatches = 0;  // frames that end with other body volume or mesh bits than the boss's
    uint32_t m_u32Camera = 0;
    bool m_bCameraSystem = false;  // the boss's cameras are on
    float m_fQuake = 0.0f;
    CKShockWaveNodeFx* m_pWave = nullptr;  // the last wave, held until the next
    CGroundContactDatasIn m_GroundIn;
    CGroundContactDatasInOut m_GroundOut;
    SR5BossVolumeSize m_DodgeBase;
    SSmoothed m_Dodge;
    bool m_bDodging = false;
    bool m_bSleepBody = false;  // a mesh took the body's place: its volumes sleep from the next frame
    CKElectricArcNodeFx* m_apArcs[2] = {};
    CKFireBallNodeFx* m_pCharge = nullptr;
    bool m_bArcs = false;
    float m_fArcClock = 0.0f;  // how long the wound's arcs have shown
    CVector3 m_vShockWave;
    uint32_t m_u32Rand = 185;
    bool m_bStepLeft = false;  // the frame's state step asked to leave
    uint8_t m_u8Stepped = 0;   // from this state
    bool m_bWoundSparks = false;  // the wound's sparks fly until the wound time is over
    unsigned m_uEndMismatches = 0;  // frames its end test and the boss disagree on
    unsigned m_uSoundMismatches = 0;  // frames that end with other sounds playing than the boss's
    unsigned m_uCameraMismatches = 0;  // frames that end with another camera pending than the boss's
    unsigned m_uQuakeMismatches = 0;   // frames whose quake differs from the boss's

    static float Dot(CVector3 const& a, CVector3 const& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static float Distance(CVector3 const& a, CVector3 const& b)
    {
        CVector3 const d(a.x - b.x, a.y - b.y, a.z - b.z);
        return std::sqrt(Dot(d, d));
    }
    uint32_t Rand()
    {
        m_u32Rand = m_u32Rand * 1103515245u + 12345u;
        return (m_u32Rand >> 16) & 0xFFFFu;
    }
    bool ClipEnds() const
    {
        float const d = m_pValues->m_fClip;
        return !m_bClipSet && d > 0.0f && m_fDt + (m_fClipTime - d * std::trunc(m_fClipTime / d)) >= d;
    }
    void Clip(float a_fStart = 0.0f)
    {
        m_BossClip.SetAnimation(&m_afClips[m_u8State]);
        m_fClipTime = a_fStart;
        m_bClipSet = true;
    }
    bool Playing(uint32_t a_u32Sound) const
    {
        CKSound const* const pSound = m_Objects.m_apSounds[a_u32Sound];
        return pSound && pSound->HasPlayingInstance();
    }
    // A sound played unless it plays or loops, at a pitch when one is given.
    void Sound(uint32_t a_u32Sound, float a_fPitch = -1.0f)
    {
        CKSound* const pSound = m_Objects.m_apSounds[a_u32Sound];
        if (pSound && !(pSound->GetFlags() & CKSound::eFlagLoop) && !pSound->HasPlayingInstance())
        {
            if (a_fPitch >= 0.0f)
            {
                pSound->SetPitch(a_fPitch);
            }
            pSound->Play(0.0f);
        }
    }
    void StopSound(uint32_t a_u32Sound)
    {
        CKSound* const pSound = m_Objects.m_apSounds[a_u32Sound];
        if (pSound && pSound->HasPlayingInstance())
        {
            pSound->Stop();
        }
    }
    // A looping sound started, at a pitch when one is given, unless it plays.
    void Loop(uint32_t a_u32Sound, float a_fPitch = -1.0f)
    {
        CKSound* const pSound = m_Objects.m_apSounds[a_u32Sound];
        if (pSound && !pSound->HasPlayingInstance())
        {
            pSound->SetFlags(pSound->GetFlags() | CKSound::eFlagLoop);
            if (a_fPitch >= 0.0f)
            {
                pSound->SetPitch(a_fPitch);
            }
            pSound->Play(0.0f);
        }
    }
    // A sound started whether it plays or not.
    void Restart(uint32_t a_u32Sound)
    {
        if (CKSound* const pSound = m_Objects.m_apSounds[a_u32Sound])
        {
            pSound->Play(0.0f);
        }
    }
    void Pitch(uint32_t a_u32Sound, float a_fPitch)
    {
        if (CKSound* const pSound = m_Objects.m_apSounds[a_u32Sound])
        {
            pSound->SetPitch(a_fPitch);
        }
    }
    // The leader's distance beyond a_fReference weakens a quake or a shake.
    float Weakening(float a_fReference) const
    {
        float const fD = m_Behaviour.m_fLeaderDistance;
        return fD > a_fReference ? a_fReference / fD : 1.0f;
    }
    void Quake(uint32_t a_u32Kind)
    {
        CKCameraQuakeDatas& rQuake = m_Objects.m_pQuakes[a_u32Kind];
        rQuake.m_fAmplitudeScale =
            std::max(0.0f, m_pValues->m_afQuakes[a_u32Kind] * Weakening(m_pValues->m_fQuakeDistance));
        m_fQuake = rQuake.m_fAmplitudeScale;
        if (CKSrvCamera* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr)
        {
            pService->Quake(&rQuake);
        }
    }
    void Shake(uint32_t a_u32Kind)
    {
        CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule<CKInput>() : nullptr;
        if (!pInput)
        {
            return;
        }
        float const fLevel =
            float(m_pValues->m_au8Vibrations[a_u32Kind]) * Weakening(m_pValues->m_fVibrationDistance);
        for (uint8_t u8Motor = 0; u8Motor < 2; ++u8Motor)
        {
            pInput->StartPadTimedVibration(m_Objects.m_pOffered, 0, 0, u8Motor, uint8_t(fLevel),
                                           m_pValues->m_afVibrationTimes[a_u32Kind]);
        }
    }
    // An effect from the effect service's pools, when it has one of the kind.
    template <class TNode>
    TNode* Spawn(IKFxData& a_rData) const
    {
        CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
        IKFx* pInstance = pService ? pService->StartReservedEffect(&a_rData, m_Objects.m_pOffered) : nullptr;
        auto* pNode = dynamic_cast<TNode*>(pInstance);
        if (!pNode && pInstance)
        {
            pInstance->ReleaseFx(m_Objects.m_pOffered);
        }
        return pNode;
    }
    CVector3 OnGround(CVector3 a_vPoint)
    {
        CKSrvCollision::GetGroundContact(m_GroundIn, &m_GroundOut, &a_vPoint, 1);
        if (m_GroundOut.m_i32State != CGroundContactDatasInOut::eStateNoGround && m_GroundOut.m_pMesh)
        {
            m_GroundOut.ComputeWorldProjectionOnGround(a_vPoint);
        }
        return a_vPoint;
    }
    void ShockWave(uint32_t a_u32Wave, CVector3 const& a_vStart)
    {
        IKSerializable* const pOwner = m_Objects.m_pOffered;
        if (m_pWave)
        {
            m_pWave->UnLockFx(pOwner);  // the last runs its course unheld
        }
        m_vShockWave = a_vStart;
        m_pWave = Spawn<CKShockWaveNodeFx>(m_Objects.m_pShockWaves[a_u32Wave]);
        if (m_pWave)
        {
            m_pWave->SetBoundingOwner(pOwner, pOwner);
            m_pWave->SetBoundingOwnerType(2, pOwner);
            m_pWave->SetBoundingPropertiesFlags(0x248, pOwner);
            m_pWave->SetStartPoint(a_vStart, pOwner);
            m_pWave->LaunchShockWave(pOwner);
        }
    }
    void Explosion(uint32_t a_u32Explosion, CVector3 const& a_vAt)
    {
        IKSerializable* const pOwner = m_Objects.m_pOffered;
        if (auto* pBlast = Spawn<CKExplosionNodeFx>(m_Objects.m_pExplosions[a_u32Explosion]))
        {
            pBlast->SetEffectPosition(a_vAt, pOwner);
            pBlast->LaunchExplosion(pOwner);
            pBlast->UnLockFx(pOwner);
        }
    }
    // The punch's impact under the striking volume: the wave from the ground
    // there, the explosion, the quake and the shake.
    void PunchFx(uint32_t a_u32Kind)
    {
        if (IKBoundingVolume const* pStrike = m_Objects.m_apBody[13])
        {
            CVector3 v = OnGround(GetBoundingVolumeCentre(pStrike));
            v.y += m_pValues->m_fShockWaveHeight;
            ShockWave(a_u32Kind - 1, v);
            Explosion(a_u32Kind - 1, v);
            Quake(a_u32Kind);
            Shake(a_u32Kind);
        }
        m_u32Flags |= 4;
    }
    void FallFx()
    {
        Explosion(2, m_vPosition);
        Quake(3);
        Shake(3);
    }
    // The fall's effects with its sound once a_rClock reaches a_fTime, the
    // first time only (a_u32Once marks it), with a_bWave the landing's wave
    // as well; the clock starts again from there.
    void FallOnceAt(float& a_rClock, float a_fTime, uint32_t a_u32Once, uint32_t a_u32Sound, bool a_bWave)
    {
        if (a_rClock < a_fTime)
        {
            a_rClock += m_fDt;
            return;
        }
        a_rClock = 0.0f;
        if (!(m_u32Flags & a_u32Once))
        {
            FallFx();
            if (a_bWave)
            {
                CVector3 v = OnGround(m_vPosition);
                v.y += m_pValues->m_fShockWaveHeight;
                ShockWave(2, v);
            }
            Sound(a_u32Sound);
            m_u32Flags |= a_u32Once;
        }
    }
    float LeaderCos() const
    {
        CVector3 d(m_vLeader.x - m_vPosition.x, 0.0f, m_vLeader.z - m_vPosition.z);
        float const fL = std::sqrt(Dot(d, d));
        return fL > 0.0f ? std::clamp(Dot(m_vAt, d) / fL, -1.0f, 1.0f) : 1.0f;
    }
    float LeaderAngle() const { return std::acos(LeaderCos()); }
    // Whether the leader stands within 90 degrees of the facing, by cosine as the boss asks it.
    bool IsLeaderAhead() const
    {
        float const fCos = LeaderCos();
        return r5boss::IsWithinAngle(fCos, c_FrontHalfBound, [fCos] { return std::acos(fCos) <= 1.5707964f; });
    }
    // Answers the leader's angle, which the aim is clamped from.
    float Aim(float a_fLimit)
    {
        CVector3 d(m_vLeader.x - m_vPosition.x, 0.0f, m_vLeader.z - m_vPosition.z);
        float const fSide = Dot(m_vRight, d);
        float const fAngle = LeaderAngle();
        m_Aim.m_fTarget = std::clamp(fSide < 0.0f ? -fAngle : fAngle, -a_fLimit, a_fLimit);
        return fAngle;
    }
    void BlendAim()
    {
        float const fWeight = m_Aim.m_fCurrent * 57.29578f / 90.0f;
        m_fQuake += fWeight * 0.0f;  // the blend's weight, as the node would take it
        if (!m_bFrozen)
        {
            m_fBlend += m_fDt;
        }
        m_Aim.Step(m_fDt);
    }
    bool AtCentre() const
    {
        CVector3 const c = m_Behaviour.Centre(m_u8Column, m_u8Row);
        return std::fabs(m_vPosition.x - c.x) <= 0.2f && std::fabs(m_vPosition.z - c.z) <= 0.2f;
    }
    bool TrapUnder() const { return (m_Behaviour.Word(m_u8Column, m_u8Row) & 0x100) != 0; }
    bool Ahead(uint32_t a_u32Bits) const
    {
        int const dx = int(std::round(m_vAt.x)), dz = int(std::round(m_vAt.z));
        return (m_Behaviour.Word(m_u8Column + dx, m_u8Row + dz) & a_u32Bits) != 0 ||
               m_u8Column + dx < 0 || m_u8Row + dz < 0 || m_u8Column + dx >= m_Behaviour.m_iColumns ||
               m_u8Row + dz >= m_Behaviour.m_iRows;
    }
    // The moving position: speed up to its most, on toward the target, never past it along the facing.
    void MoveOn()
    {
        m_Move.m_fSpeed = std::min(m_Move.m_fSpeed + m_Move.m_fAcceleration * m_fDt, m_Move.m_fMaxSpeed);
        CVector3 const d(m_Move.m_vTarget.x - m_Move.m_vCurrent.x, 0.0f, m_Move.m_vTarget.z - m_Move.m_vCurrent.z);
        float const fL = std::sqrt(Dot(d, d)), fStep = m_Move.m_fSpeed * m_fDt;
        if (fL <= fStep || fL == 0.0f)
        {
            m_Move.m_vCurrent = m_Move.m_vTarget;
        }
        else
        {
            m_Move.m_vCurrent.x += d.x * fStep / fL;
            m_Move.m_vCurrent.z += d.z * fStep / fL;
        }
        bool const bPassed = m_u32Facing == 0   ? m_Move.m_vCurrent.x >= m_Move.m_vTarget.x
                             : m_u32Facing == 1 ? m_Move.m_vCurrent.z <= m_Move.m_vTarget.z
                             : m_u32Facing == 2 ? m_Move.m_vCurrent.x <= m_Move.m_vTarget.x
                                                : m_Move.m_vCurrent.z >= m_Move.m_vTarget.z;
        if (bPassed)
        {
            m_Move.m_vCurrent = m_Move.m_vTarget;
        }
        m_vPosition = m_Move.m_vCurrent;
    }
    void Walk()
    {
        float const fStep = m_pValues->m_fWalkSpeed * m_fDt;
        m_vPosition.x += m_vAt.x * fStep;
        m_vPosition.z += m_vAt.z * fStep;
        m_vPosition.y = m_pValues->m_vStart.y;
    }
    void Turn(int a_iSteps)
    {
        m_u32Facing = (m_u32Facing + uint32_t(a_iSteps)) & 3;
        m_Node.LocalRotate(CVector3(0.0f, 1.0f, 0.0f), a_iSteps == 3 ? -90.0f : 90.0f * float(a_iSteps));
        for (int i = 0; i < a_iSteps; ++i)
        {
            m_vAt = CVector3(m_vAt.z, 0.0f, -m_vAt.x);  // a quarter turn about +Y
        }
        m_vRight = CVector3(m_vAt.z, 0.0f, -m_vAt.x);
    }

    // The state's own step; true where its own test leaves it.
    bool Step()
    {
        SFloorSequence const& q = *m_pSequence;
        float const* t = m_pValues->m_afTimings;
        switch (m_u8State)
        {
        case B::eStatic:
            return !(m_u32Flags & 0x10) && (m_u32Request & 0x3F) != 0;
        case B::eOrientation:
        case B::eStartMoveFoward:
        case B::eEndMoveFoward:
        case B::eTouchWall:
        case B::eWakeUp:
        case B::eHeroUnlink:
        case B::eFury:
            return ClipEnds();
        case B::eFallDown:
            if (m_u8Sub == 0)
            {
                Clip();  // its clip starts with its first step
                m_u8Sub = 1;
                MoveOn();
                return false;
            }
            if (!AtCentre())
            {
                MoveOn();
                return false;
            }
            m_vPosition = m_Behaviour.Centre(m_u8Column, m_u8Row);
            if (!ClipEnds())
            {
                return false;
            }
            Sound(B::eSoundClimbOut);
            return true;
        case B::eMoveFoward:
            if (TrapUnder())
            {
                m_u32Flags |= 0x100;
            }
            m_u8PreviousColumn = m_u8Column;
            m_u8PreviousRow = m_u8Row;
            if (!AtCentre())
            {
                Walk();
                return false;
            }
            Walk();
            return (m_u32Request & 7) != 1;
        case B::eAttackPunchStandard:
            if (m_u8Sub == 0)
            {
                Sound(B::eSoundPunch);
                if (ClipEnds())
                {
                    m_u8Sub = 1;
                    Clip();
                }
                return false;
            }
            if (ClipEnds())
            {
                return true;
            }
            if (m_fTimer >= t[B::eTimingPunchImpact])
            {
                if (!(m_u32Flags & 0x20))
                {
                    PunchFx(1);
                    m_u32Flags |= 0x20;
                    Sound(B::eSoundPunchImpact);
                }
            }
            else
            {
                m_fTimer += m_fDt;
            }
            return false;
        case B::eAttackPunchDouble:
            if (m_u8Sub == 0)
            {
                Sound(B::eSoundDoublePunchA);
                Aim(1.5707964f);
                if (m_fTimer >= t[B::eTimingDoublePunchWindUp])
                {
                    m_u8Sub = 1;
                }
                else
                {
                    m_fTimer += m_fDt;
                }
            }
            else if (m_u8Sub == 1)
            {
                if (m_fTimer >= t[B::eTimingDoublePunchEnd])
                {
                    m_Aim.m_fTarget = 0.0f;
                    m_u8Sub = 2;
                }
                else
                {
                    if (m_fTimer < t[B::eTimingDoublePunchImpact])
                    {
                        if (m_fTimer >= t[B::eTimingDoublePunchSecondSound])
                        {
                            Sound(B::eSoundDoublePunchB);
                        }
                        if (IsLeaderAhead())
                        {
                            Aim(1.5707964f);
                        }
                    }
                    else if (!(m_u32Flags & 0x20))
                    {
                        PunchFx(2);
                        m_u32Flags |= 0x20;
                        m_Aim.m_fTarget = m_Aim.m_fCurrent;
                        Sound(B::eSoundDoublePunchImpact);
                    }
                    m_fTimer += m_fDt;
                }
            }
            else if (ClipEnds())
            {
                return true;
            }
            BlendAim();
            return false;
        case B::eAttackPicked:
        {
            if (TrapUnder())
            {
                m_vPosition = m_Move.m_vTarget = m_Behaviour.Centre(m_u8Column, m_u8Row);
            }
            if (m_fTimer >= t[B::eTimingChargeEffect] && !(m_u32Flags & 0x40))
            {
                m_u32Flags |= 0x40;
                m_aFades[0].m_fTarget = 255.0f;
                ChargeFx();
            }
            m_fTimer += m_fDt;
            bool const bRunning = Playing(B::eSoundChargeRun);
            if (bRunning)
            {
                m_fChargePitch += 0.01f;
                Pitch(B::eSoundChargeRun, m_fChargePitch);
            }
            if (m_u8Sub == 0)
            {
                if (m_fTimer >= t[B::eTimingChargeSound] && !bRunning)
                {
                    m_fChargePitch = 0.5f;
                    Loop(B::eSoundChargeRun, m_fChargePitch);
                }
                if (ClipEnds())
                {
                    m_vPosition = m_Move.m_vCurrent =
                        CVector3(m_vPosition.x + m_vAt.x * 10.0f, m_vPosition.y, m_vPosition.z + m_vAt.z * 10.0f);
                    m_u8Sub = 1;
                    Clip();
                }
                return false;
            }
            if (m_u8Sub == 1)
            {
                if (m_u8Column == m_u8PreviousColumn && m_u8Row == m_u8PreviousRow)
                {
                    MoveOn();
                    return false;
                }
                m_u8PreviousColumn = m_u8Column;
                m_u8PreviousRow = m_u8Row;
                ++m_u32Crossed;
                bool const bBlocked = Ahead(0x200 | 0x400);
                if (m_u32Crossed >= q.m_u32ChargeLength || bBlocked)
                {
                    if (bBlocked)
                    {
                        m_Move.m_vTarget = m_Behaviour.Centre(m_u8Column, m_u8Row);
                    }
                    m_u8Sub = 2;
                    return false;
                }
                MoveOn();
                return false;
            }
            if (m_u32Crossed >= q.m_u32ChargeLength)
            {
                StopChargeFx();
                return true;
            }
            if (m_Move.m_vCurrent.x == m_Move.m_vTarget.x && m_Move.m_vCurrent.z == m_Move.m_vTarget.z)
            {
                StopChargeFx();
                return Ahead(0x400) || Ahead(0x200);
            }
            MoveOn();
            return false;
        }
        case B::eAttackJump:
            if (m_u8Sub == 0)
            {
                if (ClipEnds())
                {
                    m_u8Sub = 1;
                    m_bFrozen = true;
                    CameraSystem(false);  // in the air
                    m_u32Request = (m_u32Request & ~(3u << 21)) | (1u << 21);
                }
                else if (m_fTimer >= t[B::eTimingJumpSound])
                {
                    Sound(B::eSoundJumpOffGround);
                }
                else
                {
                    m_fTimer += m_fDt;
                }
                return false;
            }
            if (m_u8Sub == 1)
            {
                if (m_fTimer >= q.m_fJumpAirTime)
                {
                    m_fTimer = 0.0f;
                    m_bFrozen = false;
                    Clip();
                    m_vPosition = m_vLanding;
                    Starter(B::eStarterJumpLanding);
                    Field(21, 3);  // the ray fades out
                    Sound(B::eSoundJumpLanding);
                    m_u8Sub = 2;
                }
                else
                {
                    m_fTimer += m_fDt;
                    m_aFades[3].m_fCurrent = 255.0f * m_fTimer / q.m_fJumpAirTime;  // the ray grows over the air time
                }
                return false;
            }
            FallOnceAt(m_fTimer, t[B::eTimingJumpLandingEffect], 0x20, B::eSoundShockWave, true);
            return ClipEnds();
        case B::eAttackProjectilFireball:
        {
            float const fAngle = Aim(1.5707964f);
            if (m_u8Sub == 0)
            {
                if (fAngle >= 1.5707964f)
                {
                    m_u8Sub = 2;
                }
                else
                {
                    Loop(B::eSoundFireBallCharge, 1.0f);
                    m_bFrozen = m_fBlend >= m_pValues->m_fClip;
                    if (m_fTimer >= q.m_fFireBallChargeTime)
                    {
                        m_u8Sub = 1;
                        m_bFrozen = false;
                    }
                    else
                    {
                        m_fTimer += m_fDt;
                    }
                }
            }
            else if (m_u8Sub == 1)
            {
                m_fProjectileWait += m_fDt;
                if (m_u32Shots == 0 || m_fProjectileWait >= q.m_fFireBallShotInterval)
                {
                    Shoot(0, 21, m_vLeader, B::eSoundFireBallShot);
                    m_fProjectileWait = m_fBlend = 0.0f;
                    if (++m_u32Shots >= q.m_u32FireBallShotCount)
                    {
                        m_u8Sub = 2;
                        m_fTimer = 0.0f;
                    }
                }
            }
            else
            {
                StopSound(B::eSoundFireBallCharge);
                if (m_Aim.m_fCurrent == m_Aim.m_fTarget)
                {
                    return true;
                }
            }
            BlendAim();
            return false;
        }
        case B::eAttackProjectilChain:
        {
            float const fEnd = m_vLanding.x;  // the sweep's end, kept at the entry
            if (m_u8Sub == 0)
            {
                Loop(B::eSoundChainSweep, 1.0f);
                if (m_Aim.m_fCurrent == m_Aim.m_fTarget)
                {
                    m_u8Sub = 1;
                    m_Aim.m_fTarget = fEnd;
                    m_Aim.m_fSpeed = q.m_fChainSweepSpeed;
                }
            }
            else
            {
                m_fProjectileWait += m_fDt;
                if (m_fProjectileWait >= q.m_fChainShotInterval)
                {
                    m_fProjectileWait = 0.0f;
                    float const g = m_Aim.m_fCurrent / 1.5707964f;
                    CVector3 const vDir(std::cos(g), 0.0f, std::sin(g));
                    float const fD = std::hypot(m_vLeader.x - m_vPosition.x, m_vLeader.z - m_vPosition.z);
                    Shoot(1, 16, CVector3(m_vPosition.x + vDir.x * fD, m_vPosition.y, m_vPosition.z + vDir.z * fD),
                          B::eSoundChainShot);
                    ++m_u32Shots;
                    m_fChainPitch += 0.1f;
                    Pitch(B::eSoundChainSweep, m_fChainPitch);
                }
                if (m_Aim.m_fCurrent == fEnd)
                {
                    return true;
                }
            }
            BlendAim();
            return false;
        }
        case B::eHurt:
            if (m_fTimer >= t[B::eTimingHurtSlideStart] && m_fTimer <= t[B::eTimingHurtSlideEnd])
            {
                MoveOn();  // onto the trap cell's centre
            }
            m_fTimer += m_fDt;
            FallOnceAt(m_fBlend, t[m_u32Flags & 2 ? B::eTimingFallEffectAfterTrap : B::eTimingFallEffect], 4,
                       B::eSoundFallImpact, false);
            if (!ClipEnds())
            {
                return false;
            }
            ActivateMesh(0);  // lying, the boss is a ground, not yet to walk on
            MeshWalkable(false);
            return true;
        case B::eOnGroundHurt:
            if (m_u8Sub == 0)
            {
                if (m_u8RiderRequest != 0)
                {
                    if (m_u8RiderPhase == 2)  // the rider holds on
                    {
                        Clip();
                        m_u8Sub = 1;
                    }
                    return false;
                }
                if (m_fTimer < q.m_fLyingTime)
                {
                    m_fTimer += m_fDt;
                    // The lever offered to a leader within reach.
                    CVector3 const vLever(m_vPosition.x + m_vRight.x, m_vPosition.y, m_vPosition.z + m_vRight.z);
                    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
                    auto* pCommon = KCastOfClass<IKCommonGameManager>(pManager);
                    if (pCommon && Distance(vLever, m_vLeader) < m_pValues->m_fUsable)
                    {
                        pCommon->ExtAddUsableObject(m_Objects.m_pOffered, EHeroTakeControlPriority(1), 0);
                    }
                    return false;
                }
                m_fTimer = 0.0f;
                Clip();
                m_u8Sub = 1;
                return false;
            }
            MeshWalkable(true);
            WakeBody(true);
            if (ClipEnds())
            {
                return true;
            }
            if (m_u8RiderPhase == 1 || m_u8RiderPhase == 2)
            {
                if (m_fTimer >= t[B::eTimingLyingWithRiderSound])
                {
                    m_fTimer = 0.0f;
                    StopSound(B::eSoundLyingLoop);
                    Sound(B::eSoundLyingWithRider);
                }
                else
                {
                    m_fTimer += m_fDt;
                }
            }
            return false;
        case B::eHeroLinked:
        {
            bool const bEnded = ClipEnds();
            if (m_fTimer >= q.m_fRidingTime)
            {
                if (bEnded)
                {
                    Field(11, 3);  // the weak point shuts as the rider is let go
                }
                return bEnded;
            }
            if (bEnded)
            {
                m_fBlend = 0.0f;
                m_u32Flags ^= 0x80;  // the other side
                Clip();
                Sound(m_u32Flags & 0x80 ? B::eSoundRiderShakeB : B::eSoundRiderShakeA);
            }
            m_fTimer += m_fDt;
            if (m_fBlend >= t[m_u32Flags & 0x80 ? B::eTimingRiderShakeSoundB : B::eTimingRiderShakeSoundA])
            {
                m_fBlend = 0.0f;
                Sound(m_u32Flags & 0x80 ? B::eSoundRiderShakeB : B::eSoundRiderShakeA);
            }
            else
            {
                m_fBlend += m_fDt;
            }
            return false;
        }
        case B::eHitByHero:
            return ClipEnds();
        case B::eDeath:
            if (m_fTimer >= t[B::eTimingDeathFirstVibration] && !(m_u32Flags & 0x200))
            {
                Sound(B::eSoundFootstep);
                Shake(4);
                m_u32Flags |= 0x200;
            }
            if (m_fTimer >= t[B::eTimingDeathSecondVibration] && !(m_u32Flags & 0x400))
            {
                Sound(B::eSoundFallImpact);
                Shake(5);
                m_u32Flags |= 0x400;
            }
            m_fTimer += m_fDt;
            if (!ClipEnds())
            {
                return false;
            }
            m_u32Flags |= 0x800;  // dead: the frames do nothing more
            Clip();
            CameraSystem(false);
            ActivateMesh(1);
            if (IKGrpHero* pGroup = Group(); pGroup && pGroup->ExtGetManualSwitchDisabled())
            {
                pGroup->ExtSetManualSwitchDisabled(false);
            }
            return false;
        default:
            return false;
        }
    }

    // The state entered: its clip from the start, its clocks and fields reset.
    // The body volumes touch, or not; the six striking ones (8 to 13) strike, or not.
    void Touch(bool a_bOn)
    {
        for (IKBoundingVolume* pVolume : m_Objects.m_apBody)
        {
            if (pVolume)
            {
                uint16_t& rBits = pVolume->m_ui16BVProperties;
                rBits = a_bOn ? uint16_t(rBits | 0x40) : uint16_t(rBits & ~0x40);
            }
        }
    }
    void Strike(bool a_bOn)
    {
        for (unsigned u = 8; u <= 13; ++u)
        {
            if (IKBoundingVolume* pVolume = m_Objects.m_apBody[u])
            {
                uint16_t& rBits = pVolume->m_ui16BVProperties;
                rBits = uint16_t((rBits & ~0x300) | (a_bOn ? 0x100 : 0x200));
            }
        }
    }
    // What a state's entry (or exit) sets of the body volumes.
    void SetVolumes(uint8_t a_u8State, bool a_bEnter)
    {
        switch (a_u8State)
        {
        case B::eAttackPunchStandard:
        case B::eAttackPunchDouble:
            Strike(!a_bEnter);
            Touch(!a_bEnter);
            break;
        case B::eOnGroundHurt:
            if (a_bEnter)
            {
                Strike(true);
            }
            Touch(!a_bEnter);
            break;
        case B::eStatic:
        case B::eAttackProjectilFireball:
        case B::eAttackProjectilChain:
        case B::eHurt:
        case B::eHeroLinked:
        case B::eHitByHero:
        case B::eHeroUnlink: Touch(!a_bEnter); break;
        default: break;
        }
    }

    void Field(unsigned a_uShift, uint32_t a_u32Value)
    {
        m_u32Request = (m_u32Request & ~(3u << a_uShift)) | (a_u32Value << a_uShift);
    }
    void Starter(unsigned a_uStarter)
    {
        if (m_Objects.m_pStarters)
        {
            m_Objects.m_pStarters[a_uStarter].Activate();
        }
    }
    static void Wake(IKBoundingVolume* a_pVolume, bool a_bAwake)
    {
        CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
        if (!pCollision || !a_pVolume)
        {
            return;
        }
        if (a_bAwake)
        {
            pCollision->AwakeForCoupleCollisions(a_pVolume);
        }
        else
        {
            pCollision->AsleepForCoupleCollisions(a_pVolume);
        }
    }
    void WakeBody(bool a_bAwake)
    {
        for (IKBoundingVolume* pVolume : m_Objects.m_apBody)
        {
            Wake(pVolume, a_bAwake);
        }
    }
    void ActivateMesh(unsigned a_uMesh)
    {
        ICollisionMesh* pMesh = m_Objects.m_apMeshes[a_uMesh];
        if (pMesh && !(pMesh->m_ui16Flags & ICollisionMesh::c_ui16FlagActive))
        {
            pMesh->SetActive(true);
            m_bSleepBody = true;
        }
    }
    // The lying boss's mesh is a ground to walk on, or not.
    void MeshWalkable(bool a_bWalkable)
    {
        if (ICollisionMesh* pMesh = m_Objects.m_apMeshes[0])
        {
            pMesh->m_ui16Flags = a_bWalkable ? uint16_t(pMesh->m_ui16Flags | 0x2) : uint16_t(pMesh->m_ui16Flags & ~0x2);
        }
    }
    // The dodge volume grows from its own size to the dodge's scale.
    void StartDodge()
    {
        if (m_bDodging)
        {
            return;
        }
        IKBoundingVolume* const pDodge = m_Objects.m_pDodge;
        Wake(pDodge, true);
        m_DodgeBase.KeepOnce(pDodge);
        m_DodgeBase.Apply(pDodge, 1.0f);
        float const fGrowth = std::fabs(m_pValues->m_fDodgeScale - 1.0f);
        m_Dodge = {1.0f, m_pValues->m_fDodgeScale,
                   m_pValues->m_fDodgeTime > 0.0f ? fGrowth / m_pValues->m_fDodgeTime : fGrowth};
        m_bDodging = true;
    }
    // The charge's effect on its hot spot, facing the run, the trail, the
    // charge volume woken and the charge's particles on their hot spot.
    void ChargeFx()
    {
        IKSerializable* const pOwner = m_Objects.m_pOffered;
        if (m_pCharge)
        {
            m_pCharge->StartFadeOff(pOwner);
            m_pCharge->UnLockFx(pOwner);
        }
        m_pCharge = Spawn<CKFireBallNodeFx>(*m_Objects.m_pChargeEffect);
        if (m_pCharge)
        {
            m_pCharge->SetHotSpot(m_Objects.m_ppSpots[14], pOwner);
            m_pCharge->SetNormalizedMovingDirection(m_vAt, pOwner);
        }
        Field(9, 1);
        Wake(m_Objects.m_pChargeVolume, true);
        CSGHotSpot const* pSpot = m_Objects.m_ppSpots[18];
        for (unsigned u : {4u, 5u})
        {
            CParticlesNodeFx* pEffect = m_Objects.m_ppParticles[u];
            if (!pEffect)
            {
                continue;
            }
            if (pSpot && pSpot->IsValid())
            {
                if (pEffect->m_pParent)
                {
                    pEffect->m_pParent->DetachChild(pEffect);
                }
                pSpot->AttachToHotSpot(pEffect);
            }
            pEffect->ActivateEmitter(true);
        }
    }
    void StopChargeFx()
    {
        if (m_pCharge)
        {
            m_pCharge->StartFadeOff(m_Objects.m_pOffered);
            m_pCharge->UnLockFx(m_Objects.m_pOffered);
            m_pCharge = nullptr;
        }
        Wake(m_Objects.m_pChargeVolume, false);
        Field(9, 3);
        for (unsigned u : {4u, 5u})
        {
            if (CParticlesNodeFx* pEffect = m_Objects.m_ppParticles[u])
            {
                pEffect->ActivateEmitter(false);
            }
        }
    }
    // A shot of the projectile type a_uType from the hot spot a_uSpot, where it is set, with its sound.
    void Shoot(unsigned a_uType, unsigned a_uSpot, CVector3 const& a_vTarget, uint32_t a_u32Sound)
    {
        m_vShockWave = a_vTarget;
        CVector3 vSpot;
        CSGHotSpot const* pSpot = m_Objects.m_ppSpots[a_uSpot];
        if (!pSpot || !pSpot->ComputeHotSpotWorldPosition(vSpot))
        {
            return;
        }
        if (IKProjectileType* pType = m_Objects.m_ppProjectiles[a_uType])
        {
            pType->FireAt(vSpot, a_vTarget, m_pSequence->m_afProjectileValues[a_uType], m_Objects.m_pOffered, nullptr,
                          1.0f);
        }
        Restart(a_u32Sound);
    }
    // The power ball on its hot spot, growing over the charge time.
    void PowerBall()
    {
        CKPowerBallFxData& rBall = *m_Objects.m_pPowerBall;
        float const fCharge = m_pSequence->m_fFireBallChargeTime, fGrowth = rBall.m_fGrowthTime;
        rBall.m_fTimeScale = fGrowth > 0.0f && fCharge > 0.0f ? fCharge / fGrowth : 1.0f;
        rBall.m_u8Options |= CKPowerBallFxData::c_u8StopWhenGrown;
        if (auto* pBall = Spawn<CKPowerBallNodeFx>(rBall))
        {
            pBall->SetHotSpot(m_Objects.m_ppSpots[21], m_Objects.m_pOffered);
            pBall->UnLockFx(m_Objects.m_pOffered);
        }
    }
    // The wound's arcs from the effect service, shown for the arcs' time, and its flash.
    void Arcs()
    {
        for (unsigned u = 0; u < 2; ++u)
        {
            if (m_apArcs[u])
            {
                m_apArcs[u]->ReleaseFx(m_Objects.m_pOffered);
            }
            m_apArcs[u] = Spawn<CKElectricArcNodeFx>(m_Objects.m_pArcs[u]);
        }
        m_bArcs = true;
        m_fArcClock = 0.0f;
        if (CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr)
        {
            pService->StartEffect(m_Objects.m_pFlash, m_Objects.m_pOffered);
        }
    }
    // The heroes' group, found through the game manager as the boss finds it.
    static IKGrpHero* Group()
    {
        IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
        auto* pCommon = KCastOfClass<IKCommonGameManager>(pManager);
        return pCommon ? pCommon->GetHeroGroup() : nullptr;
    }
    // The lever let go, and the rider asked to leap off.
    void LetRiderGo()
    {
        Field(13, 3);
        if (m_pRiderHero)
        {
            m_u8RiderRequest = 3;
        }
    }
    // What the rider's request asks, when its phase is not there yet: the
    // landing on the seat, the hand-over, the leap off four units behind the
    // boss, its landing and the release, with the boss's calls on the rider,
    // its node and the heroes' group.
    void Ride()
    {
        IKHkHero* const pRider = m_pRiderHero;
        switch (m_u8RiderRequest)
        {
        case 0:
            m_u8RiderPhase = 0;
            if (pRider)
            {
                pRider->ExtReleaseControl();
            }
            if (IKGrpHero* pGroup = Group())
            {
                pGroup->ExtSetManualSwitchDisabled(false);
            }
            m_pRiderHero = nullptr;
            break;
        case 1:
            if (!pRider || !pRider->ExtJumpToStaticPos())
            {
                break;  // still jumping on
            }
            m_u8RiderPhase = 1;
            pRider->ExtSetAnimControl(true);
            pRider->ExtSetDynamicControl(true);
            if (CSGLeaf* pNode = pRider->ExtGetMovable(); pNode && m_Objects.m_pSeat)
            {
                if (pNode->m_pParent)
                {
                    pNode->m_pParent->DetachChild(pNode);
                }
                m_Objects.m_pSeat->AttachToHotSpot(pNode);
            }
            m_RiderClip.SetAnimation(&m_afClips[0]);
            Sound(B::eSoundRiderMounted);
            Field(13, 1);  // the lever goes down
            break;
        case 2:
            if (pRider)
            {
                if (IKGrpHero* pGroup = Group())
                {
                    uint8_t const u8Rider = pRider->ExtGetIndex();
                    if (IKHkHero* pNext = pGroup->ExtGetHero(pGroup->ExtFindNextLeader(u8Rider)))
                    {
                        static uint8_t s_au8Leaders[2] = {0, 1};
                        pNext->MessageProc(0x0C33, &s_au8Leaders[u8Rider & 1]);
                    }
                    pGroup->ExtSetManualSwitchDisabled(true);
                }
            }
            m_RiderClip.SetAnimation(&m_afClips[1]);
            Starter(B::eStarterRiderHoldsOn);
            break;
        case 3:
        {
            m_u8RiderPhase = 3;
            if (!pRider)
            {
                m_u8RiderRequest = 0;
                break;
            }
            CVector3 vSeat = m_vPosition;
            if (m_Objects.m_pSeat)
            {
                m_Objects.m_pSeat->ComputeHotSpotWorldPosition(vSeat);
            }
            CVector3 const vTarget(m_vPosition.x - 4.0f * m_vAt.x, m_vPosition.y, m_vPosition.z - 4.0f * m_vAt.z);
            CVector3 vDrop = vTarget;  // on the heroes' floor where the path-finding has a node there
            CKSrvPathFinding* pService = g_pYellowPages ? g_pYellowPages->GetServicePathFinding() : nullptr;
            CPFPoint point;
            point.m_vPosition = vTarget;
            if (CKPFGraphNode* pNode =
                    pService && pService->UpdateGraphNodeIndex(point) ? pService->GetNode(point.m_i16NodeIndex) : nullptr)
            {
                CPFCharacter const& character = pRider->ExtGetPFCharacter();
                pNode->m_Area.m_Grid.SetForCharacter(character.m_u32Word);
                if (!pNode->m_Area.FindNearestVectorInCellFromObstacleBis(vTarget, vDrop, character.m_fSize))
                {
                    vDrop = vTarget;
                }
            }
            pRider->ExtSetDynamicControl(false);
            pRider->ExtSetAnimControl(false);
            if (CSGLeaf* pLeaf = pRider->ExtGetMovable(); pLeaf && pLeaf->m_pParent)
            {
                KAttachToRootNode(pLeaf);
            }
            CVector3 const vMiddle(vDrop.x, vSeat.y + 2.0f, vDrop.z);
            pRider->ExtInitializeJumpToStaticPos(vSeat, vMiddle, vMiddle, vDrop, 0.5f);
            m_u8RiderRequest = 4;
            break;
        }
        case 4:
            if (!pRider || pRider->ExtJumpToStaticPos())
            {
                m_u8RiderRequest = 0;  // the next frame lets the rider go
            }
            break;
        default: break;
        }
    }

    void Enter(uint8_t a_u8State, uint8_t a_u8From)
    {
        SetVolumes(a_u8From, false);
        SetVolumes(a_u8State, true);
        switch (a_u8From)  // what the state left stops
        {
        case B::eAttackPicked:
            if (m_u8Sub != 2)
            {
                StopChargeFx();
            }
            StopSound(B::eSoundChargeRun);
            NewPath();
            break;
        case B::eAttackJump:
            NewPath();
            CameraSystem(true);
            break;
        case B::eAttackProjectilFireball:
            StopSound(B::eSoundFireBallCharge);
            StopSound(B::eSoundFireBallShot);
            Field(11, 3);  // the weak point closes
            break;
        case B::eAttackProjectilChain:
            StopSound(B::eSoundChainSweep);
            StopSound(B::eSoundChainShot);
            Field(11, 3);
            break;
        case B::eOnGroundHurt:
            StopSound(B::eSoundLyingLoop);
            if (ICollisionMesh* pMesh = m_Objects.m_apMeshes[0])
            {
                pMesh->SetActive(false);
            }
            Field(19, 3);  // the lever's effect fades out
            break;
        case B::eHeroLinked:
            StopSound(B::eSoundRiderShakeA);
            StopSound(B::eSoundRiderShakeB);
            Field(17, 3);
            break;
        default: break;
        }
        m_u8State = a_u8State;
        m_u8Sub = 0;
        m_fTimer = m_fBlend = 0.0f;
        m_u32Flags &= ~(0x20u | 0x40u | 4u);
        SFloorSequence const& q = *m_pSequence;
        switch (a_u8State)
        {
        case B::eOrientation:
        {
            CVector3 const d(m_vLeader.x - m_vPosition.x, 0.0f, m_vLeader.z - m_vPosition.z);
            Turn(Dot(m_vAt, d) < 0.0f ? 2 : Dot(m_vRight, d) > 0.0f ? 1 : 3);
            break;
        }
        case B::eAttackPunchStandard: m_Aim = {0.0f, 0.0f, q.m_fPunchAimSpeed}; break;
        case B::eAttackPunchDouble: m_Aim = {0.0f, 0.0f, q.m_fDoublePunchAimSpeed}; break;
        case B::eAttackPicked:
            m_u32Crossed = 0;
            m_u8PreviousColumn = m_u8Column;
            m_u8PreviousRow = m_u8Row;
            m_Move.m_fAcceleration = q.m_fChargeAcceleration;
            m_Move.m_fSpeed = q.m_fChargeStartSpeed;
            m_Move.m_fMaxSpeed = q.m_fChargeMaxSpeed;
            m_Move.m_vCurrent = m_vPosition;
            m_Move.m_vTarget =
                CVector3(m_vPosition.x + m_vAt.x * 10.0f * float(q.m_u32ChargeLength), m_vPosition.y,
                         m_vPosition.z + m_vAt.z * 10.0f * float(q.m_u32ChargeLength));
            Sound(B::eSoundChargeStart);
            break;
        case B::eAttackJump:
            m_vLanding = m_Behaviour.Centre(m_Behaviour.m_u8LeaderC, m_Behaviour.m_u8LeaderR);
            Sound(B::eSoundJumpTakeOff);
            Starter(B::eStarterJumpTakeOff);
            break;
        case B::eAttackProjectilFireball:
            m_u32Shots = 0;
            m_Aim = {0.0f, 0.0f, q.m_fFireBallAimSpeed};
            Field(11, 1);  // the weak point opens
            PowerBall();
            Restart(B::eSoundFireBallStart);
            break;
        case B::eAttackProjectilChain:
        {
            m_u32Shots = 0;
            float const fHalf = q.m_fChainHalfSpan * 0.01745329f;
            bool const bBack = (Rand() & 0x8000) != 0;
            m_Aim = {0.0f, 1.5707964f + (bBack ? fHalf : -fHalf), q.m_fChainTurnSpeed};
            m_vLanding.x = 1.5707964f + (bBack ? -fHalf : fHalf);
            m_fChainPitch = 1.0f;
            Field(11, 1);
            break;
        }
        case B::eHurt:
            m_Move = {m_vPosition, m_vTrapTarget, 10.0f, 10.0f, 30.0f};
            if (!(m_u32Flags & 2))  // a trap's fall makes no cry
            {
                Sound(B::eSoundHurtA);
                Sound(B::eSoundHurtB);
            }
            StartDodge();
            break;
        case B::eTouchWall: Sound(B::eSoundHurtA); break;
        case B::eWakeUp:
            if (a_u8From == B::eOnGroundHurt)
            {
                Turn(2);  // it gets up facing the other way
                if (!m_pRiderHero)
                {
                    Starter(B::eStarterGetUpAlone);
                }
            }
            Sound(B::eSoundGetUp);
            break;
        case B::eHeroLinked:
            Sound(B::eSoundRiderShakeA);
            Field(11, 1);
            Field(13, 0);
            Field(17, 1);
            break;
        case B::eHitByHero:
            Sound(B::eSoundWeakPointStruck);
            Starter(B::eStarterWeakPointStruck);
            Arcs();
            break;
        case B::eOnGroundHurt:
            Loop(B::eSoundLyingLoop);
            Field(19, 1);  // the lever's effect fades in
            Starter(B::eStarterBossDown);
            break;
        case B::eFury:
            if (CKSound* const pFury = m_Objects.m_apSounds[B::eSoundFury])
            {
                pFury->SetPitch(1.2f - 0.4f * float(Rand()) / 65535.0f);
                pFury->Play(0.0f);
            }
            if (a_u8From == B::eHitByHero)
            {
                LetRiderGo();
            }
            break;
        case B::eDeath:
            Sound(B::eSoundDying);
            LetRiderGo();
            StartDodge();
            Starter(B::eStarterDeath);
            break;
        case B::eHeroUnlink:
            LetRiderGo();
            if (a_u8From == B::eHeroLinked)
            {
                Starter(B::eStarterRiderThrownOff);
            }
            break;
        default: break;
        }
        if (a_u8State != B::eFallDown)
        {
            Clip();
        }
        if (a_u8From == B::eMoveFoward && a_u8State != B::eHurt)
        {
            m_vPosition = m_Behaviour.Centre(m_u8Column, m_u8Row);  // every way out of the walk but Hurt
        }
    }

    void Start(SFightValues const& a_rValues, CKR5BossGrid* a_pGrid, SFightObjects const& a_rObjects)
    {
        *this = SFloorFight{};
        m_Objects = a_rObjects;
        m_GroundIn = *a_rObjects.m_pGroundIn;
        m_pValues = &a_rValues;
        m_pSequence = &a_rValues.m_Sequence;
        m_Behaviour.m_pGrid = a_pGrid;
        m_Behaviour.m_iRows = int(a_rValues.m_Rows.size());
        m_Behaviour.m_iColumns = int(a_rValues.m_Rows[0].size());
        m_Behaviour.m_vOrigin = c_vOrigin;
        m_Behaviour.m_Words.clear();
        for (uint8_t c = 0; c < m_Behaviour.m_iColumns; ++c)
        {
            for (uint8_t r = 0; r < m_Behaviour.m_iRows; ++r)
            {
                m_Behaviour.m_Words.push_back(a_pGrid->GetCellWord({c, r}));
            }
        }
        m_Behaviour.m_fAttackWaitMax = a_rValues.m_Sequence.m_fAttackWait;
        m_Behaviour.m_fProjectileWaitMax = a_rValues.m_Sequence.m_fProjectileWait;
        m_vPosition = m_Move.m_vCurrent = a_rValues.m_vStart;
        m_vAt = a_rValues.m_vAt;
        m_vRight = a_rValues.m_vRight;
        m_u32Facing = a_rValues.m_u32Facing;
        m_u8Lives = a_rValues.m_u8Lives;
        m_vTrapTarget = m_Behaviour.Centre(2, 2);
        for (SSmoothed& fade : m_aFades)
        {
            fade.m_fSpeed = 255.0f / 0.3f;
        }
        std::fill(std::begin(m_afClips), std::end(m_afClips), a_rValues.m_fClip);
        m_Node.m_avRows[0] = m_vRight;
        m_Node.m_avRows[2] = m_vAt;
        m_Node.m_avRows[3] = m_vPosition;
    }

    // The boss's camera a_u32Camera made the service's pending one, or let go
    // of for the level's own camera when it is the active or pending one.
    void Camera(uint32_t a_u32Camera, bool a_bActive) const
    {
        CKSrvCamera* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
        IKCamera* pCamera = m_Objects.m_apCameras[a_u32Camera];
        if (!pService || !pCamera)
        {
            return;
        }
        if (a_bActive)
        {
            pService->m_pPendingCamera = pCamera;
        }
        else if (pCamera == pService->m_pActiveCamera || pCamera == pService->m_pPendingCamera)
        {
            pService->m_pPendingCamera = pService->ComputeNextCameraFromSectorCamera(false);
        }
        else
        {
            return;
        }
        if (!(pService->m_u32Flags & CKSrvCamera::eFlagKeepTransition))
        {
            pService->m_fNextTransitionDuration = 0.0f;
            pService->m_u8NextTransitionKind = 0;
        }
    }
    // The boss's cameras let go of, and with a_bOn the close one taken, and
    // the choice made at once where the cameras were on already.
    void CameraSystem(bool a_bOn)
    {
        Camera(0, false);
        Camera(1, false);
        if (a_bOn)
        {
            m_u32Camera = 0;
            Camera(0, true);
            if (m_bCameraSystem)
            {
                Cameras();
            }
        }
        m_bCameraSystem = a_bOn;
    }
    // After an attack the behaviour searches a new path and waits again.
    void NewPath()
    {
        m_Behaviour.m_u32Flags |= 1;
        m_Behaviour.m_fAttackWait = 0.0f;
    }
    void Cameras()
    {
        CKSrvCamera const* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
        if (pService && (pService->m_u32Flags & CKSrvCamera::eFlagSwitchTransition))
        {
            return;
        }
        if (KGetVirtualStickPosition(IKVirtualSticks::c_uCameraStick).x != 0.0f)
        {
            if (m_u32Camera == 1)
            {
                Camera(1, false);
                Camera(0, true);
                m_u32Camera = 0;
            }
            return;
        }
        float const fD = Distance(m_vPosition, m_vLeader);
        if (m_u32Camera == 1)
        {
            if (fD < m_pValues->m_afCameraDistances[1])
            {
                Camera(1, false);
                Camera(0, true);
                m_u32Camera = 0;
            }
            return;
        }
        if (!(fD > m_pValues->m_afCameraDistances[0]))
        {
            return;
        }
        Camera(0, false);
        IKCamera const* pCurrent = pService ? pService->m_pActiveCamera : nullptr;
        bool bInView = !pCurrent;
        if (pCurrent)
        {
            CVector3 const vTo(m_vPosition.x - m_vLeader.x, m_vPosition.y - m_vLeader.y, m_vPosition.z - m_vLeader.z);
            float const fCos = Dot(pService->m_vCurrentAt, vTo) / fD;
            bInView = fCos > std::cos(pCurrent->m_fFieldOfView * 0.5f * 0.017453292f);
        }
        if (bInView)
        {
            Camera(1, true);
            m_u32Camera = 1;
        }
    }

    uint32_t Phase(unsigned a_uShift) const { return (m_u32Phase >> a_uShift) & 3; }
    void SetPhase(unsigned a_uShift, uint32_t a_u32Value)
    {
        m_u32Phase = (m_u32Phase & ~(3u << a_uShift)) | (a_u32Value << a_uShift);
    }
    bool Rewound(SPlainAnimated const& a_rClip) const
    {
        float const d = a_rClip.m_pNext ? *a_rClip.m_pNext : 0.0f, t = a_rClip.m_fTime;
        return !(d > 0.0f) || t - std::trunc(t / d) * d - m_fDt < 0.0f;
    }
    // The weak point opens on its clip with its looping sound, and shuts by playing it back.
    void Iris()
    {
        uint32_t const a = (m_u32Request >> 11) & 3;
        if (a != 1 && a != 3)
        {
            return;
        }
        Wake(m_Objects.m_pWeakPoint, a == 1);
        uint32_t const b = Phase(11);
        if (a == 1)
        {
            if (b == 0)
            {
                m_WeakPoint.SetAnimation(&m_afClips[1]);
                SetPhase(11, 1);
                if (CKSound* const pSound = m_Objects.m_apSounds[B::eSoundWeakPointOpen])
                {
                    pSound->SetLoop(true);
                    pSound->Play(0.0f);
                }
            }
            else if (b == 1 && m_WeakPoint.Ending(m_fDt))
            {
                SetPhase(11, 2);
                Field(11, 2);
            }
            else if (b == 1)
            {
                m_WeakPoint.m_fTime += m_fDt;
            }
            else if (b == 2)
            {
                Field(11, 2);
            }
            return;
        }
        if (b == 0)
        {
            Field(11, 0);
        }
        else if (b != 3)
        {
            SetPhase(11, 3);
        }
        else if (Rewound(m_WeakPoint))
        {
            SetPhase(11, 0);
            Field(11, 0);
            if (CKSound* const pSound = m_Objects.m_apSounds[B::eSoundWeakPointOpen])
            {
                pSound->Stop();
            }
        }
        else
        {
            m_WeakPoint.m_fTime -= m_fDt;
        }
    }
    // The lever goes down on its clip, holds, and comes back up by playing it back.
    void Lever()
    {
        uint32_t const a = (m_u32Request >> 13) & 3, b = Phase(13);
        if (a == 1 && b == 0)
        {
            m_Lever.SetAnimation(&m_afClips[1]);
            SetPhase(13, 1);
        }
        else if (a == 1 && b == 1)
        {
            if (m_Lever.Ending(m_fDt))
            {
                SetPhase(13, 2);
                Field(13, 2);
                m_Lever.SetAnimation(&m_afClips[2]);
            }
            else
            {
                m_Lever.m_fTime += m_fDt;
            }
        }
        else if (a == 3 && b == 2)
        {
            SetPhase(13, 3);
        }
        else if (a == 3 && b == 3)
        {
            if (Rewound(m_Lever))
            {
                SetPhase(13, 0);
                Field(13, 0);
                m_Lever.SetAnimation(&m_afClips[0]);
            }
            else
            {
                m_Lever.m_fTime -= m_fDt;
            }
        }
    }

    [[gnu::noinline]] void Frame(SFightFrame const& a_rFrame)  // apart, for the instruction counts
    {
        m_vLeader = a_rFrame.m_vLeader;
        m_bClipSet = false;
        if (m_bSleepBody)
        {
            WakeBody(false);
            m_bSleepBody = false;
        }
        if (m_u32Flags & 0x800)
        {
            return;  // dead
        }
        if (a_rFrame.m_u8Before != m_u8State)
        {
            Enter(a_rFrame.m_u8Before, m_u8State);  // switched by the script, outside the frame
            m_bClipSet = false;
        }
        // The cameras, while they are on: the stick, or the distance with the
        // view cone, switched through the camera service.
        m_bCameraSystem = a_rFrame.m_bCameras;  // as the script left them
        if (m_bCameraSystem)
        {
            Cameras();
        }
        // The contact lists: a blow on the weak point, blows and the trap's
        // volume on the body. Each volume's list is looked at, as the boss
        // looks at its own; the fixture's volumes meet nothing, the boss's
        // contacts come from the frame.
        uintptr_t uHeads = m_Objects.m_pWeakPoint ? uintptr_t(m_Objects.m_pWeakPoint->m_pCollisionResults) : 0u;
        for (IKBoundingVolume const* pBody : m_Objects.m_apBody)
        {
            uHeads |= pBody ? uintptr_t(pBody->m_pCollisionResults) : 0u;
        }
        for (unsigned u = 0; (uHeads != 0 || a_rFrame.m_u8Contacts != 0) && u < c_uContactLists; ++u)
        {
            for (int8_t i = a_rFrame.m_ai8Lists[u]; i >= 0; i = a_rFrame.m_aContacts[i].m_i8Next)
            {
                SPlainContact const& c = a_rFrame.m_aContacts[i];
                if (!c.m_bSet)
                {
                    continue;
                }
                bool const bStriking = (c.m_u16Properties & 0x20) != 0;
                if (u == 0)
                {
                    if (m_u8State != B::eHeroLinked)
                    {
                        break;
                    }
                    if (!c.m_bFromRider && c.m_u8Type == 3 && bStriking)
                    {
                        m_u32Sparks += 2;
                        m_bWoundSparks = true;
                        m_u8Lives = m_u8Lives > 0 ? uint8_t(m_u8Lives - 1) : 0;  // saturates
                        m_fWoundClock = 0.0f;
                        Enter(B::eHitByHero, m_u8State);  // at once: its step runs in this frame
                    }
                    continue;
                }
                if (!bStriking)
                {
                    continue;
                }
                if (c.m_u8Type == 3)
                {
                    ++m_u32Sparks;
                    continue;
                }
                uint8_t u8C = 0, u8R = 0;
                if (c.m_u8Type != 1 || m_u8State == B::eHurt || m_u8State == B::eOnGroundHurt || !c.m_bTrap ||
                    !m_Behaviour.Cell(c.m_vTrap, u8C, u8R))
                {
                    continue;
                }
                m_u32Flags |= 2;
                if (m_Objects.m_pTrap)
                {
                    m_Objects.m_pTrap->Impact();
                }
                m_vTrapTarget = m_Behaviour.Centre(u8C, u8R);
                Enter(B::eHurt, m_u8State);
            }
        }
        // The behaviour, as the standing floor does it, from where the boss stands.
        m_Behaviour.m_vBoss = m_vPosition;
        m_Behaviour.m_vAt = m_vAt;
        m_Behaviour.m_vRight = m_vRight;
        m_Behaviour.Frame(m_vLeader, m_fDt);
        m_u8Column = m_Behaviour.m_u8BossC;
        m_u8Row = m_Behaviour.m_u8BossR;
        m_u32Request = (m_u32Request & ~0x3Fu) | (m_Behaviour.m_u32Request & 0x3Fu);
        // The state's step; the state the boss went to follows.
        uint8_t const u8Before = m_u8Stepped = m_u8State;
        m_bStepLeft = Step();
        if (a_rFrame.m_u8After != u8Before)
        {
            Enter(a_rFrame.m_u8After, u8Before);
        }
        // The rider: asked for by the mount, its clip driven while it rides,
        // then what its request asks.
        if (a_rFrame.m_bMount)
        {
            m_u8RiderRequest = 1;
            m_fTimer = 0.0f;
            m_pRiderHero = a_rFrame.m_i8Rider >= 0 ? m_Objects.m_apHeroes[a_rFrame.m_i8Rider] : nullptr;
        }
        if (uint8_t const u8Phase = m_u8RiderPhase; u8Phase != 0 || m_u8RiderRequest != 0)
        {
            if (u8Phase != 0)
            {
                if (u8Phase == 1 && m_RiderClip.Ending(m_fDt))
                {
                    m_u8RiderPhase = m_u8RiderRequest = 2;
                }
                m_RiderClip.m_fTime += m_fDt;  // the boss drives the rider's clip
            }
            if (u8Phase != m_u8RiderRequest)
            {
                Ride();
            }
        }
        Iris();
        Lever();
        // The clip's clock, unless frozen.
        if (!m_bFrozen)
        {
            m_fClipTime += m_fDt;
        }
        // The effects: the fades, the weak point's closing after its wound time.
        for (SSmoothed& fade : m_aFades)
        {
            fade.Step(m_fDt);
            fade.m_fCurrent = std::clamp(fade.m_fCurrent, 0.0f, 255.0f);
        }
        if (m_bWoundSparks)
        {
            if (m_fWoundClock >= m_pValues->m_fWoundTime)
            {
                m_bWoundSparks = false;
                Field(11, 3);
            }
            m_fWoundClock += m_fDt;
        }
        // Breathing while idle, walking or turning.
        if (m_u8State <= B::eEndMoveFoward)
        {
            Sound(B::eSoundBreathing, 1.0f + 0.2f * float(m_pValues->m_u8Lives - m_u8Lives));
        }
        else
        {
            StopSound(B::eSoundBreathing);
        }
        // The wound's arcs while shown; the dodge volume while it grows.
        if (m_bArcs)
        {
            if (m_fArcClock >= m_pValues->m_fArcDuration)
            {
                for (CKElectricArcNodeFx*& pArc : m_apArcs)
                {
                    if (pArc)
                    {
                        pArc->ReleaseFx(m_Objects.m_pOffered);
                        pArc = nullptr;
                    }
                }
                m_bArcs = false;
            }
            else
            {
                m_fArcClock += m_fDt;
            }
        }
        if (m_bDodging)
        {
            m_DodgeBase.Apply(m_Objects.m_pDodge, m_Dodge.m_fCurrent);
            if (m_Dodge.m_fCurrent == m_Dodge.m_fTarget)
            {
                Wake(m_Objects.m_pDodge, false);
                m_bDodging = false;
            }
            m_Dodge.Step(m_fDt);
        }
        // The feet's and the shadow's ground, where their spots are set (none
        // are in the fight's scenes, as on the boss): the arena's flat floor.
        for (unsigned u = 0; u < 2; ++u)
        {
            if (!m_pValues->m_abFeet[u])
            {
                continue;
            }
            float const fHeight = m_vPosition.y - m_Behaviour.m_vOrigin.y;
            uint32_t const u32Bit = 0x1000u << u;
            if (!(m_u32Flags & u32Bit) && fHeight <= m_pValues->m_fFootDown)
            {
                m_u32Flags |= u32Bit;
                // A foot down: its quake and footstep, which may overlap the last.
                Quake(0);
                Shake(0);
                if (CKSound* const pStep = m_Objects.m_apSounds[B::eSoundFootstep])
                {
                    float const fSpread = 0.1f;
                    pStep->SetPitch(1.0f + fSpread - 2.0f * fSpread * float(Rand()) / 65535.0f);
                    pStep->SetFlags(pStep->GetFlags() | CKSound::eFlagOverlap);
                    pStep->Play(0.0f);
                }
            }
            else if ((m_u32Flags & u32Bit) && fHeight > m_pValues->m_fFootUp)
            {
                m_u32Flags &= ~u32Bit;
            }
        }
        if (m_pValues->m_bShadow)
        {
            m_vShadow = CVector3(m_vPosition.x, m_Behaviour.m_vOrigin.y, m_vPosition.z);
        }
        // The node follows the boss wherever it moved this frame.
        if (m_vPosition.x != m_Node.m_avRows[3].x || m_vPosition.y != m_Node.m_avRows[3].y ||
            m_vPosition.z != m_Node.m_avRows[3].z)
        {
            m_Node.Place(m_vPosition);
        }
    }

    // After a frame, outside the timed work: whether it ended as the boss's did.
    void Check(SFightFrame const& a_rFrame)
    {
        uint8_t const u8Before = m_u8Stepped;
        if (!(m_u32Flags & 0x800) &&
            (u8Before == B::eStartMoveFoward || u8Before == B::eTouchWall || u8Before == B::eFallDown ||
             u8Before == B::eWakeUp || u8Before == B::eHitByHero || u8Before == B::eHeroUnlink ||
             u8Before == B::eFury))
        {
            m_uEndMismatches += m_bStepLeft != (a_rFrame.m_u8After != u8Before) ? 1 : 0;
        }
        m_bStepLeft = false;
        m_uLifeMismatches += m_u8Lives != a_rFrame.m_u8Lives ? 1 : 0;
        uint16_t au16Volumes[B::c_uBodyVolumes] = {};
        for (unsigned u = 0; u < B::c_uBodyVolumes; ++u)
        {
            IKBoundingVolume const* pVolume = m_Objects.m_apBody[u];
            au16Volumes[u] = pVolume ? uint16_t(pVolume->m_ui16BVProperties & c_u16VolumeBits) : 0;
        }
        m_uVolumeMismatches +=
            std::equal(std::begin(au16Volumes), std::end(au16Volumes), std::begin(a_rFrame.m_au16Volumes)) &&
                    MeshBits(m_Objects.m_apMeshes) == a_rFrame.m_u8MeshesAfter
                ? 0
                : 1;
        uint32_t u32Playing = 0;
        for (uint32_t u = 0; u < B::eSoundCount; ++u)
        {
            u32Playing |= Playing(u) ? 1u << u : 0u;
        }
        m_uSoundMismatches += u32Playing != a_rFrame.m_u32PlayingAfter ? 1 : 0;
        m_uCameraMismatches += PendingCamera(m_Objects.m_apCameras) != a_rFrame.m_i8PendingAfter ? 1 : 0;
        m_uQuakeMismatches += QuakeGiven() != a_rFrame.m_fQuakeAfter ? 1 : 0;
    }
};

float SceneClip(EFightScene a_e) { return a_e == eScenePunch || a_e == eSceneDoublePunch ? 0.6f : 0.3f; }

double Nanoseconds(TClock::time_point a_t0, TClock::time_point a_t1, double a_f64ClockCost)
{
    return double(std::chrono::duration_cast<std::chrono::nanoseconds>(a_t1 - a_t0).count()) - a_f64ClockCost;
}

// Plays a scene on a fixture of its own: answers the nanoseconds its Updates
// took and counts their allocations by state. With a_bRecord it keeps in
// a_rScene what the floor replays; without, it only counts the frames whose
// state differs from a_rScene's: the timed runs read nothing of the boss's
// before its frame, which would bring its volumes and sounds into the caches.
double PlayBossScene(EFightScene a_e, SFightScene& a_rScene, bool a_bRecord, SStateCounts& a_rCounts,
                     double a_f64ClockCost, unsigned& a_ruDeviations)
{
    CQuietSoundHost host;
    kr5boss::SBossFight fight(SceneRows(a_e), SceneWords(a_e), SceneClip(a_e));
    host.Serve(fight);
    auto& b = fight.m_Boss;
    std::optional<kr5boss::CFightTurnScript> script;
    if (a_e <= eSceneRideOut)
    {
        script.emplace(fight, a_e == eSceneDeath ? uint8_t(1) : uint8_t(2), a_e != eSceneRideOut);
    }
    else
    {
        SetUpScene(a_e, fight);
    }
    auto PlayingSounds = [&b] {
        uint32_t u32Playing = 0;
        for (uint32_t u = 0; u < B::eSoundCount; ++u)
        {
            CKSound const* pSound = b.GetBossSound(u);
            u32Playing |= pSound && pSound->HasPlayingInstance() ? 1u << u : 0u;
        }
        return u32Playing;
    };
    if (a_bRecord)
    {
        a_rScene.m_Values.m_Rows = SceneRows(a_e);
        a_rScene.m_Values.m_Words = SceneWords(a_e);
        a_rScene.m_Values.m_fClip = SceneClip(a_e);
        CopyValues(fight, a_rScene.m_Values);
        a_rScene.m_Frames.clear();
        a_rScene.m_Frames.reserve(256);
    }
    uint8_t const u8First = b.m_u8State;
    bool bLeft = false;     // the first state was left
    bool bPunched = false;  // the corner's walk ends in a punch
    int iDead = 0;
    double f64Ns = 0.0;
    size_t uFrames = 0;
    for (int iFrame = 0; iFrame < 240; ++iFrame)
    {
        SFightFrame f;
        if (script)
        {
            std::string const sEvents = script->BeforeFrame(iFrame);
            f.m_bMount = sEvents.find(" use") != std::string::npos;
            f.m_bLand = sEvents.find(" landed") != std::string::npos || sEvents.find(" off") != std::string::npos;
        }
        if (a_bRecord)
        {
            RecordContacts(b, f);
            f.m_bCameras = (b.m_u32BossFlags & B::eFlagCameraSystem) != 0;
            f.m_i8Rider = b.m_pRider == &fight.m_Hero0 ? 0 : b.m_pRider == &fight.m_Hero1 ? 1 : -1;
            f.m_vLeader = b.m_vLeader;
            f.m_u8Before = b.m_u8State;
        }
        ForgetQuake();  // a frame's quake is read after it
        uint8_t const u8Before = b.m_u8State;
        long const lBefore = g_lCountedAllocations;
        TClock::time_point const t0 = TClock::now();
        b.Update(&fight.m_Time);
        TClock::time_point const t1 = TClock::now();
        a_rCounts.m_alAllocations[u8Before] += g_lCountedAllocations - lBefore;
        ++a_rCounts.m_alFrames[u8Before];
        f64Ns += Nanoseconds(t0, t1, a_f64ClockCost);
        fight.ScenePasses();
        if (a_bRecord)
        {
            f.m_u8After = b.m_u8State;
            f.m_u8Lives = b.m_u8LifePoints;
            f.m_u32PlayingAfter = PlayingSounds();
            f.m_i8PendingAfter = PendingCamera(b.m_apCameras);
            f.m_fQuakeAfter = QuakeGiven();
            f.m_u8MeshesAfter = MeshBits(b.m_apCollisionMeshes);
            RecordVolumes(b, f.m_au16Volumes);
            a_rScene.m_Frames.push_back(f);
        }
        else
        {
            a_ruDeviations += uFrames >= a_rScene.m_Frames.size() || a_rScene.m_Frames[uFrames].m_u8After != b.m_u8State;
        }
        ++uFrames;
        bLeft = bLeft || b.m_u8State != u8First;
        bPunched = bPunched || b.m_u8State == B::eAttackPunchStandard || b.m_u8State == B::eAttackPunchDouble;
        bool bOver = false;
        if (script)
        {
            bOver = a_e == eSceneDeath ? b.GetMotion() == B::c_u32MotionDead && ++iDead > 3 : script->Over();
        }
        else
        {
            bOver = bLeft && b.m_u8State == B::eStatic && (a_e != eSceneCorner || bPunched);
        }
        if (bOver)
        {
            break;
        }
    }
    a_ruDeviations += uFrames != a_rScene.m_Frames.size() ? 1 : 0;
    return f64Ns;
}

// The mount message's work on a_rHero, which the boss does outside its frame:
// the hero taken and sent leaping onto the seat.
void Mount(kr5boss::SBossFight& a_rFight, IKHkHero& a_rHero)
{
    B const& b = a_rFight.m_Boss;
    if (!a_rHero.ExtTakeControl(&a_rFight.m_Boss, EHeroTakeControlPriority(1)))
    {
        return;
    }
    a_rHero.ExtSetIAControl(true);
    CVector3 const vFrom = a_rHero.ExtGetPos();
    CVector3 vRight, vAt, vSeat;
    b.GetBossFrame(vRight, vAt, vSeat);
    if (CSGHotSpot* pSeat = b.m_apHotSpots[15])
    {
        pSeat->ComputeHotSpotWorldPosition(vSeat);
    }
    CVector3 const vMiddle((vFrom.x + vSeat.x) * 0.5f, (vFrom.y + vSeat.y) * 0.5f + b.m_fMountHeight,
                           (vFrom.z + vSeat.z) * 0.5f);
    a_rHero.ExtInitializeJumpToStaticPos(vFrom, vMiddle, vMiddle, vSeat, b.m_fMountDuration);
}

// Replays a recorded scene on the floor, on a fixture of its own with its
// scene pass between the frames as the boss has it, and answers the
// nanoseconds its frames took. With a_bCheck each frame is checked against
// the boss's, outside the timed work.
double PlayFloorScene(EFightScene a_e, SFightScene const& a_rScene, SFloorFight& a_rFloor, double a_f64ClockCost,
                      bool a_bCheck)
{
    CQuietSoundHost host;
    kr5boss::SBossFight fight(SceneRows(a_e), SceneWords(a_e), SceneClip(a_e));
    host.Serve(fight);
    kr5boss::CTestTrap trap;
    SFightObjects objects = FightObjects(fight);
    objects.m_pTrap = &trap;
    a_rFloor.Start(a_rScene.m_Values, &fight.m_Arena.m_Grid, objects);
    a_rFloor.Enter(a_rScene.m_Frames.front().m_u8Before, B::eStatic);
    double f64Ns = 0.0;
    for (SFightFrame const& f : a_rScene.m_Frames)
    {
        // What the others do before the frame, as the script does it to the boss's heroes.
        if (f.m_bMount && f.m_i8Rider >= 0)
        {
            Mount(fight, *objects.m_apHeroes[f.m_i8Rider]);
        }
        if (f.m_bLand)
        {
            fight.m_Hero0.Land();
        }
        ForgetQuake();
        TClock::time_point const t0 = TClock::now();
        a_rFloor.Frame(f);
        TClock::time_point const t1 = TClock::now();
        f64Ns += Nanoseconds(t0, t1, a_f64ClockCost);
        fight.ScenePasses();
        if (a_bCheck)
        {
            a_rFloor.Check(f);
        }
    }
    return f64Ns;
}

// The cost of the two clock reads around a frame, taken off each frame's time.
double ClockCost()
{
    double f64Best = 1e9;
    for (int r = 0; r < 5; ++r)
    {
        constexpr int c_iPairs = 20000;
        long long llSum = 0;
        for (int i = 0; i < c_iPairs; ++i)
        {
            TClock::time_point const t0 = TClock::now();
            TClock::time_point const t1 = TClock::now();
            llSum += std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count();
        }
        f64Best = std::min(f64Best, double(llSum) / c_iPairs);
    }
    return f64Best;
}

struct SFightWorld
{
    SFightWorld() : m_f64ClockCost(ClockCost())
    {
        for (uint8_t e = 0; e < eSceneCount; ++e)
        {
            SStateCounts counts;
            PlayBossScene(EFightScene(e), m_aScenes[e], true, counts, 0.0, m_uDeviations);
            for (uint8_t u = 0; u < B::c_u8StateCount; ++u)
            {
                m_uStatesCovered += counts.m_alFrames[u] > 0 && !m_abSeen[u] ? 1 : 0;
                m_abSeen[u] = m_abSeen[u] || counts.m_alFrames[u] > 0;
            }
            PlayFloorScene(EFightScene(e), m_aScenes[e], m_Floor, 0.0, true);
            m_uEndMismatches += m_Floor.m_uEndMismatches;
            m_uLifeMismatches += m_Floor.m_uLifeMismatches;
            m_uVolumeMismatches += m_Floor.m_uVolumeMismatches;
            m_uSoundMismatches += m_Floor.m_uSoundMismatches;
            m_uCameraMismatches += m_Floor.m_uCameraMismatches;
            m_uQuakeMismatches += m_Floor.m_uQuakeMismatches;
            for (SFightFrame const& f : m_aScenes[e].m_Frames)
            {
                m_uContactsCut += f.m_bContactsCut ? 1 : 0;
                m_uContacts += f.m_u8Contacts;
            }
            m_uFrames += unsigned(m_aScenes[e].m_Frames.size());
        }
    }
    double const m_f64ClockCost;
    SFightScene m_aScenes[eSceneCount];
    SFloorFight m_Floor;
    bool m_abSeen[B::c_u8StateCount] = {};
    unsigned m_uStatesCovered = 0;
    unsigned m_uEndMismatches = 0;
    unsigned m_uLifeMismatches = 0;
    unsigned m_uVolumeMismatches = 0;
    unsigned m_uSoundMismatches = 0;
    unsigned m_uCameraMismatches = 0;
    unsigned m_uQuakeMismatches = 0;
    unsigned m_uDeviations = 0;  // frames where a play of the boss went otherwise than the recorded one
    unsigned m_uContactsCut = 0;
    unsigned m_uContacts = 0;
    unsigned m_uFrames = 0;
};

SFightWorld& FightWorld()
{
    static SFightWorld s_World;
    return s_World;
}

// Every iteration plays all scenes on the boss, then replays them all on the
// floor, or the other way round every other time; both benchmarks do the same
// and differ only in the side they report.
void PlayFight(benchmark::State& a_rState, bool a_bFloorTimed)
{
    SFightWorld& w = FightWorld();
    if (w.m_uStatesCovered != B::c_u8StateCount || w.m_uEndMismatches != 0 || w.m_uLifeMismatches != 0 ||
        w.m_uVolumeMismatches != 0 || w.m_uSoundMismatches != 0 || w.m_uCameraMismatches != 0 || w.m_uQuakeMismatches != 0 ||
        w.m_uContactsCut != 0 || w.m_uDeviations != 0)
    {
        a_rState.SkipWithError("the script misses a state, or the floor's end tests, life points, body volumes, "
                               "sounds, cameras, quakes or contacts disagree with the boss");
        return;
    }
    SStateCounts counts;
    unsigned uDeviations = 0;
    long lFrames = 0;
    double f64Total = 0.0;
    bool bFloorFirst = false;
    for (auto _ : a_rState)
    {
        double f64BossNs = 0.0, f64FloorNs = 0.0;
        for (int iSide = 0; iSide < 2; ++iSide)
        {
            for (uint8_t e = 0; e < eSceneCount; ++e)
            {
                SFightScene& rScene = w.m_aScenes[e];
                if ((iSide == 0) == bFloorFirst)
                {
                    f64FloorNs += PlayFloorScene(EFightScene(e), rScene, w.m_Floor, w.m_f64ClockCost, false);
                    benchmark::DoNotOptimize(w.m_Floor.m_u32Phase);
                    benchmark::DoNotOptimize(w.m_Floor.m_fQuake);
                }
                else
                {
                    f64BossNs += PlayBossScene(EFightScene(e), rScene, false, counts, w.m_f64ClockCost, uDeviations);
                    lFrames += long(rScene.m_Frames.size());
                }
            }
        }
        bFloorFirst = !bFloorFirst;
        double const f64Ns = a_bFloorTimed ? f64FloorNs : f64BossNs;
        f64Total += f64Ns;
        a_rState.SetIterationTime(f64Ns * 1e-9);
    }
    if (uDeviations != 0)
    {
        a_rState.SkipWithError("a timed play of the boss went otherwise than the recorded one");
        return;
    }
    a_rState.counters["frames"] = double(w.m_uFrames);
    a_rState.counters["us/frame"] = f64Total * 1e-3 / double(lFrames);
    if (a_bFloorTimed)
    {
        a_rState.counters["contacts"] = double(w.m_uContacts);
        return;
    }
    long lAllocations = 0;
    unsigned uAllocating = 0;
    for (uint8_t u = 0; u < B::c_u8StateCount; ++u)
    {
        lAllocations += counts.m_alAllocations[u];
        uAllocating += counts.m_alAllocations[u] != 0 ? 1 : 0;
    }
    a_rState.counters["states"] = double(w.m_uStatesCovered);
    a_rState.counters["allocating states"] = double(uAllocating);
    a_rState.counters["allocations/frame"] = double(lAllocations) / double(lFrames);
}

// Each iteration sleeps through the fixtures' blank screens, outside the
// timed frames: a fixed count keeps both sides' runs short and alike.
constexpr int c_iFightIterations = 60;
void BM_BossFight(benchmark::State& a_rState) { PlayFight(a_rState, false); }
BENCHMARK(BM_BossFight)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(c_iFightIterations);
void BM_FloorFight(benchmark::State& a_rState) { PlayFight(a_rState, true); }
BENCHMARK(BM_FloorFight)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(c_iFightIterations);

}  // namespace
