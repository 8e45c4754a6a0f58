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
#include <cmath>
#include <string>
#include <vector>

#include "Benchmarks/KAllocationCount_bench.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/KTestR5BossGrid.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/IKVirtualSticks.h"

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

// The floor's boss: plain fields, the frame as one function.
struct SFloorBoss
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
        return a_iC >= 0 && a_iR >= 0 && a_iC < c_iSide && a_iR < c_iSide ? m_Words[size_t(a_iC * c_iSide + a_iR)] : 0;
    }
    static bool Cell(CVector3 const& a_v, uint8_t& a_rC, uint8_t& a_rR)
    {
        float const fC = (a_v.x - c_vOrigin.x) * 0.1f;
        float const fR = (a_v.z - c_vOrigin.z) * 0.1f;
        if (!(fC >= 0.0f) || !(fR >= 0.0f) || !(fC < float(c_iSide)) || !(fR < float(c_iSide)))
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
    static CVector3 Centre(uint8_t a_u8C, uint8_t a_u8R)
    {
        return CVector3((float(a_u8C) + 0.5f) * 10.0f + c_vOrigin.x, c_vOrigin.y + 0.01f,
                        (float(a_u8R) + 0.5f) * 10.0f + c_vOrigin.z);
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
    using TState = uint8_t (*)(SFloorBoss&);
    static uint8_t Stay(SFloorBoss& a_r) { return a_r.m_u8Current; }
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
                float const fDegrees = std::acos(std::clamp(Dot(m_vAt, vU), -1.0f, 1.0f)) * 57.29578f;
                if (fDegrees < 0.5f)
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
                if (fDegrees < 0.5f || fFacing >= 0.0f)
                {
                    // No jump; a projectile only when its wait ran out and the leader is ahead.
                    float const fAngle = std::acos(std::clamp(fFacing, -1.0f, 1.0f));
                    if (m_fProjectileWait >= m_fProjectileWaitMax && fAngle <= 3.14159265f * 0.5f)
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
}  // namespace
