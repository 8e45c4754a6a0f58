// The boss's choice of what to do next: its direction tests, the checks of a
// pending attack, the obstacle line and the per-frame decision, on arenas
// built in memory with the boss facing +Z (no node) and a leader placed by hand.
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss_Frame.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5Boss.h"
#include "K/KCore/IKTime.h"

namespace
{
using kr5boss::CTestArena;

// Property words by index: 0 walk and every attack, 1 walk only, 2 an obstacle
// (no walk), 3 every attack but no walk.
std::vector<uint32_t> const c_Words = {0x7F, 0x01, 0x200, 0x7E};
CVector3 const c_vOrigin(100.0f, 0.0f, 100.0f);  // the zero vector lies outside

using kr5boss::CFrameTime;
using kr5boss::CLedBoss;

struct SFight
{
    explicit SFight(std::vector<std::string> const& a_Rows) : m_Arena(a_Rows, c_Words, c_vOrigin)
    {
        m_Boss.m_pGrid = &m_Arena.m_Grid;
        m_Boss.m_ppSequences = m_apSequences;
        m_Boss.m_u8SequenceCount = 1;
        m_Boss.m_afAttackRanges[0] = 15.0f;
        m_Boss.m_afAttackRanges[1] = 35.0f;
        m_Boss.m_afAttackRanges[2] = 45.0f;
        m_Sequence.m_u32Flags = CKR5BossSequence::eFlagWalk;
    }
    ~SFight()
    {
        m_Boss.m_ppSequences = nullptr;
        m_Boss.m_u8SequenceCount = 0;
    }
    CVector3 Centre(uint8_t a_u8Column, uint8_t a_u8Row) const
    {
        return m_Arena.m_Grid.GetCenterCell(CPFCellIndex{a_u8Column, a_u8Row});
    }
    void PlaceBoss(uint8_t a_u8Column, uint8_t a_u8Row) { m_Boss.m_vInitialPosition = Centre(a_u8Column, a_u8Row); }
    // The leader a_fDistance away from the boss, a_fDegrees from its facing towards its right.
    void PlaceLeaderAt(float a_fDegrees, float a_fDistance)
    {
        float const f = a_fDegrees / 57.29578f;
        CVector3 const& b = m_Boss.m_vInitialPosition;
        m_Boss.m_vLeader = CVector3(b.x + a_fDistance * std::sin(f), b.y, b.z + a_fDistance * std::cos(f));
    }
    void Frames(int a_iCount)
    {
        CFrameTime time(0.1f);
        for (int i = 0; i < a_iCount; ++i)
        {
            m_Boss.UpdateBehavior(&time);
        }
    }

    CTestArena m_Arena;
    CKR5BossSequence m_Sequence;
    CKR5BossSequence* m_apSequences[1] = {&m_Sequence};
    CLedBoss m_Boss;
};

std::vector<std::string> OpenArena()
{
    return std::vector<std::string>(6, "000000");
}

TEST(CKHkR5BossBehaviour, TheLeaderIsAheadOnASideOrBehind)
{
    SFight fight(OpenArena());
    ASSERT_TRUE(fight.m_Arena.m_bLoaded);
    fight.PlaceBoss(2, 2);
    struct SRow
    {
        float m_fDegrees;
        uint8_t m_u8Code;
    };
    SRow const aRows[] = {{0.0f, 0}, {30.0f, 0}, {-30.0f, 0}, {60.0f, 1}, {-60.0f, 2}, {100.0f, 3}, {-100.0f, 3}};
    for (SRow const& r : aRows)
    {
        fight.PlaceLeaderAt(r.m_fDegrees, 20.0f);
        EXPECT_EQ(fight.m_Boss.GetBossOrientationWithoutPF(), r.m_u8Code) << r.m_fDegrees;
    }
    // Cones: π leaves out only what lies behind.
    fight.PlaceLeaderAt(80.0f, 20.0f);
    EXPECT_TRUE(fight.m_Boss.IsLeaderInTargetCone(3.14159265f));
    fight.PlaceLeaderAt(100.0f, 20.0f);
    EXPECT_FALSE(fight.m_Boss.IsLeaderInTargetCone(3.14159265f));
}

TEST(CKHkR5BossBehaviour, ThePathStepIsAheadOnASideBehindOrUsedUp)
{
    SFight fight(OpenArena());
    fight.PlaceBoss(2, 2);
    CKR5BossGrid& grid = fight.m_Arena.m_Grid;
    CPFCellIndex const aPath[] = {{2, 2}, {3, 2}, {3, 3}, {2, 3}, {2, 2}, {1, 2}};
    std::copy(std::begin(aPath), std::end(aPath), grid.m_aPath);
    grid.m_i16PathLength = 6;
    grid.m_u32PathStatus = CKR5BossGrid::ePathComplete;
    uint8_t const au8Codes[] = {1, 0, 2, 3, 2, 6};  // +X right, +Z ahead, −X other side, −Z behind, −X, end
    for (int16_t i = 0; i < 6; ++i)
    {
        fight.m_Boss.m_i16PathIndex = i;
        EXPECT_EQ(fight.m_Boss.GetBossOrientationWithPF(), au8Codes[i]) << i;
    }
    fight.m_Boss.m_i16PathIndex = 1;
    CVector3 const vStep = fight.m_Boss.GetCurrentPFDirection();
    EXPECT_EQ(vStep.x, 0.0f);
    EXPECT_EQ(vStep.z, 1.0f);
    fight.m_Boss.m_i16PathIndex = 5;
    EXPECT_EQ(fight.m_Boss.GetCurrentPFDirection().z, 0.0f);
}

TEST(CKHkR5BossBehaviour, APendingAttackIsKeptOnlyWhileItMakesSense)
{
    // Column 4 is walk only (no jump); the rest allows everything.
    SFight fight(std::vector<std::string>(6, "000010"));
    fight.PlaceBoss(2, 2);
    struct SRow
    {
        uint32_t m_u32Kind;
        CPFCellIndex m_Leader;
        float m_fDegrees;  // where the leader stands, seen from the boss
        bool m_bValid;
    };
    SRow const aRows[] = {
        {0, {2, 4}, 0.0f, true},    {1, {2, 2}, 0.0f, true},    {1, {2, 3}, 0.0f, false},
        {2, {2, 3}, 0.0f, true},    {2, {2, 1}, 180.0f, false}, {2, {5, 5}, 45.0f, false},
        {3, {2, 4}, 0.0f, true},    {3, {2, 2}, 0.0f, false},   {4, {3, 3}, 45.0f, true},
        {4, {4, 3}, 60.0f, false},  {5, {2, 4}, 0.0f, true},    {5, {2, 1}, 180.0f, false},
        {6, {2, 2}, 0.0f, false},   {6, {3, 2}, 90.0f, true},   {7, {2, 2}, 180.0f, true},
    };
    for (SRow const& r : aRows)
    {
        CKHkR5Boss& boss = fight.m_Boss;
        boss.m_BossCell = CPFCellIndex{2, 2};
        boss.m_LeaderCell = r.m_Leader;
        float const fD = (r.m_Leader.x == 2 && r.m_Leader.z == 2)
                             ? 0.0f
                             : 10.0f * std::hypot(float(r.m_Leader.x) - 2.0f, float(r.m_Leader.z) - 2.0f);
        fight.PlaceLeaderAt(r.m_fDegrees, fD > 0.0f ? fD : 3.0f);
        EXPECT_EQ(boss.IsNextAttackValid(r.m_u32Kind, fD), r.m_bValid)
            << r.m_u32Kind << " (" << int(r.m_Leader.x) << ", " << int(r.m_Leader.z) << ")";
    }
}

TEST(CKHkR5BossBehaviour, AnObstacleOnTheLineToTheLeaderIsFoundAlongEitherAxis)
{
    // Obstacles at (2, 1) and (4, 4).
    SFight fight({"000000", "002000", "000000", "000000", "000020", "000000"});
    struct SRow
    {
        CPFCellIndex m_Boss, m_Leader;
        CVector3 m_vU;
        bool m_bObstacle;
    };
    SRow const aRows[] = {
        {{0, 1}, {4, 1}, {1, 0, 0}, true},    // through (2, 1)
        {{0, 1}, {1, 1}, {1, 0, 0}, false},   // stops at the leader first
        {{0, 1}, {2, 1}, {1, 0, 0}, true},    // the leader's own cell counts
        {{5, 1}, {0, 1}, {-1, 0, 0}, true},   // the other way
        {{4, 0}, {4, 5}, {0, 0, 1}, true},    // along z through (4, 4)
        {{4, 5}, {4, 0}, {0, 0, -1}, true},
        {{3, 0}, {3, 5}, {0, 0, 1}, false},
        {{2, 2}, {2, 2}, {0, 0, 0}, false},   // same cell
        {{0, 0}, {5, 0}, {0.49f, 0, 0}, false},  // rounds to no step
    };
    for (SRow const& r : aRows)
    {
        EXPECT_EQ(fight.m_Boss.IsObstacleBetweenBossAndLeader(r.m_Boss, r.m_Leader, r.m_vU), r.m_bObstacle)
            << int(r.m_Boss.x) << "," << int(r.m_Boss.z) << " -> " << int(r.m_Leader.x) << "," << int(r.m_Leader.z);
    }
}

// One decision per row, after two frames (the first sets the leader's cell
// and the path), from a boss idle at its cell facing +Z.
TEST(CKHkR5BossBehaviour, TheFrameDecisionServesTheEdgeCases)
{
    struct SRow
    {
        char const* m_szCase;
        std::vector<std::string> m_Rows;
        uint32_t m_u32SequenceFlags;
        uint8_t m_u8Weight;  // given to every attack kind
        CPFCellIndex m_Boss, m_Leader;
        float m_fSideOffset;    // leader's offset from its cell centre along x
        float m_fAheadOffset;   // and along z
        uint32_t m_u32Movement, m_u32Attack, m_u32PathStatus;  // 0: any status
    };
    using S = CKR5BossSequence;
    std::vector<SRow> const rows = {
        {"same cell, in front", OpenArena(), S::eFlagWalk | S::eFlagPunch, 5, {2, 2}, {2, 2}, 0, 3, 0, 1, 0},
        {"same cell, behind", OpenArena(), S::eFlagWalk | S::eFlagPunch, 5, {2, 2}, {2, 2}, 0, -3, 2, 0, 0},
        {"three ahead, double punch drawn", OpenArena(), S::eFlagWalk | S::eFlagDoublePunch, 5, {2, 0}, {2, 3}, 0, 0,
         1, 2, 2},
        {"three ahead behind an obstacle", {"000000", "002000", "000000", "000000", "000000", "000000"},
         S::eFlagWalk | S::eFlagDoublePunch, 5, {2, 0}, {2, 3}, 0, 0, 2, 0, 2},
        {"leader on a cell without walk", {"000000", "000000", "000000", "000300", "000000", "000000"}, S::eFlagWalk, 0,
         {3, 0}, {3, 3}, 0, 0, 1, 0, 2},
        {"leader walled in", {"000000", "000000", "000300", "003330", "000300", "000000"}, S::eFlagWalk, 0, {0, 3},
         {3, 3}, 0, 0, 2, 0, 1},
        {"boss on a cell without walk", {"000000", "000000", "000000", "000000", "000000", "003000"}, S::eFlagWalk, 0,
         {2, 5}, {2, 0}, 0, 0, 2, 0, 1},
        {"no walking, leader 60 degrees off", OpenArena(), 0, 0, {2, 2}, {3, 3}, 0, -5, 2, 0, 0},
        {"no walking, leader 30 degrees off", OpenArena(), 0, 0, {2, 2}, {3, 4}, -5, 0, 0, 0, 0},
    };
    for (SRow const& r : rows)
    {
        SFight fight(r.m_Rows);
        ASSERT_TRUE(fight.m_Arena.m_bLoaded) << r.m_szCase;
        fight.m_Sequence.m_u32Flags = r.m_u32SequenceFlags;
        std::fill(std::begin(fight.m_Sequence.m_au8Weights), std::end(fight.m_Sequence.m_au8Weights), r.m_u8Weight);
        fight.PlaceBoss(r.m_Boss.x, r.m_Boss.z);
        CVector3 const c = fight.Centre(r.m_Leader.x, r.m_Leader.z);
        fight.m_Boss.m_vLeader = CVector3(c.x + r.m_fSideOffset, c.y, c.z + r.m_fAheadOffset);
        fight.Frames(2);
        EXPECT_EQ(fight.m_Boss.GetMovementRequest(), r.m_u32Movement) << r.m_szCase;
        EXPECT_EQ(fight.m_Boss.GetAttackRequest(), r.m_u32Attack) << r.m_szCase;
        if (r.m_u32PathStatus)
        {
            EXPECT_EQ(fight.m_Arena.m_Grid.m_u32PathStatus, r.m_u32PathStatus) << r.m_szCase;
        }
    }
}

TEST(CKHkR5BossBehaviour, AWalkableNeighbourOfTheLeaderIsTakenInItsOrder)
{
    // The leader's cell (3, 3) has no walk; its neighbours are tried column + 1,
    // column − 1, row + 1, row − 1.
    struct SRow
    {
        char const* m_szRow3;
        CPFCellIndex m_Goal;
    };
    SRow const aRows[] = {{"000300", {4, 3}}, {"000320", {2, 3}}, {"002320", {3, 4}}};
    for (SRow const& r : aRows)
    {
        SFight fight({"000000", "000000", "000000", r.m_szRow3, "000000", "000000"});
        fight.PlaceBoss(0, 0);
        fight.m_Boss.m_vLeader = fight.Centre(3, 3);
        fight.Frames(1);
        CKR5BossGrid const& grid = fight.m_Arena.m_Grid;
        ASSERT_EQ(grid.m_u32PathStatus, CKR5BossGrid::ePathComplete) << r.m_szRow3;
        ASSERT_GT(grid.m_i16PathLength, 1);
        CPFCellIndex const goal = grid.m_aPath[grid.m_i16PathLength - 1];
        EXPECT_EQ(goal, r.m_Goal) << r.m_szRow3 << ": " << int(goal.x) << ", " << int(goal.z);
        EXPECT_EQ(fight.m_Boss.m_i16PathIndex, 0);
        EXPECT_EQ(fight.m_Boss.m_u32BossFlags & CKHkR5Boss::eFlagLeaderChanged, 0u);
    }
}

TEST(CKHkR5BossBehaviour, ANewPathDropsAMeleeRequestButKeepsAProjectile)
{
    struct SRow
    {
        uint32_t m_u32Request;
        uint32_t m_u32After;
    };
    for (SRow const& r : {SRow{2, 0}, SRow{5, 5}, SRow{6, 6}, SRow{4, 0}})
    {
        SFight fight(OpenArena());
        fight.m_Sequence.m_u32Flags = CKR5BossSequence::eFlagWalk;
        fight.m_Sequence.m_fAttackWait = 100.0f;  // no new choice in the way
        fight.PlaceBoss(2, 0);
        fight.m_Boss.m_vLeader = fight.Centre(2, 3);
        fight.Frames(1);
        fight.m_Boss.SetAttackRequest(r.m_u32Request);
        fight.m_Boss.m_vLeader = fight.Centre(3, 4);  // another cell: a new path
        fight.m_Boss.m_u32BossFlags |= CKHkR5Boss::eFlagLeaderChanged;
        EXPECT_TRUE(fight.m_Boss.UpdatePF()) << r.m_u32Request;
        EXPECT_EQ(fight.m_Boss.GetAttackRequest(), r.m_u32After) << r.m_u32Request;
    }
    // A charge keeps its line: no search at all.
    SFight fight(OpenArena());
    fight.m_Boss.m_u32BossFlags |= CKHkR5Boss::eFlagLeaderChanged;
    fight.m_Boss.SetAttackRequest(3);
    EXPECT_FALSE(fight.m_Boss.UpdatePF());
}

TEST(CKHkR5BossBehaviour, PendingRequestsAreDroppedWhenTheLeaderMoves)
{
    // A standard punch once the leader leaves the boss's cell.
    SFight punch(OpenArena());
    punch.m_Sequence.m_u32Flags = CKR5BossSequence::eFlagPunch;  // no walking: no path clears it
    punch.m_Sequence.m_au8Weights[0] = 5;
    punch.PlaceBoss(2, 2);
    punch.m_Boss.m_vLeader = CVector3(punch.Centre(2, 2).x, 0.0f, punch.Centre(2, 2).z + 3.0f);
    punch.Frames(1);
    ASSERT_EQ(punch.m_Boss.GetAttackRequest(), 1u);
    punch.m_Boss.m_vLeader = punch.Centre(2, 3);
    punch.Frames(1);
    EXPECT_EQ(punch.m_Boss.GetAttackRequest(), 0u);

    // A jump once the leader's cell loses its jump permission.
    SFight jump(OpenArena());
    jump.m_Sequence.m_u32Flags = 0;
    jump.PlaceBoss(2, 0);
    jump.m_Boss.m_vLeader = jump.Centre(2, 5);
    jump.Frames(1);
    jump.m_Boss.SetAttackRequest(4);
    jump.Frames(1);
    ASSERT_EQ(jump.m_Boss.GetAttackRequest(), 4u);
    int32_t i32WalkOnly = 1;
    jump.m_Arena.Cell(2, 5).MessageProc(CKR5BossCell::c_u16MsgSetProperty, &i32WalkOnly);
    jump.Frames(1);
    EXPECT_EQ(jump.m_Boss.GetAttackRequest(), 0u);
}

TEST(CKHkR5BossBehaviour, WithoutALeaderOrASequenceTheBossIdles)
{
    SFight fight(OpenArena());
    fight.PlaceBoss(1, 1);
    fight.m_Boss.m_bLeader = false;
    fight.m_Sequence.m_u32Flags = 0x7F;
    fight.Frames(3);
    EXPECT_EQ(fight.m_Boss.m_LeaderCell, fight.m_Boss.m_BossCell);
    EXPECT_EQ(int(fight.m_Boss.m_BossCell.x), 1);
    EXPECT_EQ(fight.m_Boss.m_u32Request, 0u);
    EXPECT_EQ(fight.m_Boss.m_fLeaderDistance, 0.0f);

    SFight none(OpenArena());
    none.PlaceBoss(1, 1);
    none.m_Boss.m_vLeader = none.Centre(1, 4);
    none.m_Boss.m_i16SequenceIndex = -1;
    none.m_Boss.m_u8State = CKHkR5Boss::eMoveFoward;
    none.m_Boss.SetMovementRequest(1);
    none.Frames(1);
    EXPECT_EQ(none.m_Boss.m_u32Request, 0u);
    EXPECT_EQ(int(none.m_Boss.m_LeaderCell.z), 4);  // the cells are still followed
}
// The cosine alone answers the boss's two fixed angle tests (under 0.5°,
// within the front half) as acos would: on every float for 65536 steps round
// either edge of the band, and on the clamped and NaN cosines.
TEST(CKHkR5BossBehaviour, AnAngleBoundAnswersAsAcosDoes)
{
    struct SCase
    {
        double m_f64Radians;
        bool (*m_pExact)(float);
    };
    SCase const aCases[] = {
        {0.5 / double(57.29578f),
         [](float c) { return std::acos(std::clamp(c, -1.0f, 1.0f)) * 57.29578f < 0.5f; }},
        {double(3.14159265f) * 0.5, [](float c) {
             float const fAngle = std::acos(std::clamp(c, -1.0f, 1.0f));
             return fAngle <= 3.14159265f * 0.5f && fAngle >= -0.5f * 3.14159265f;
         }},
    };
    for (SCase const& rCase : aCases)
    {
        r5boss::SAngleBound const bound = r5boss::AngleBound(rCase.m_f64Radians);
        ASSERT_LT(bound.m_fSureBeyond, bound.m_fSureWithin);
        std::vector<float> cosines = {-2.0f, -1.0f, 1.0f, 2.0f, std::numeric_limits<float>::quiet_NaN(),
                                      std::numeric_limits<float>::infinity()};
        for (float const fEdge : {bound.m_fSureBeyond, bound.m_fSureWithin})
        {
            float c = fEdge;
            for (int i = 0; i < 65536; ++i)
            {
                c = std::nextafter(c, -2.0f);
            }
            for (int i = 0; i < 2 * 65536 && c <= 1.0f; ++i, c = std::nextafter(c, 2.0f))
            {
                cosines.push_back(c);
            }
        }
        unsigned uExact = 0, uMismatches = 0, uTrue = 0;
        for (float const fCos : cosines)
        {
            bool const bFast = r5boss::IsWithinAngle(fCos, bound, [&] {
                ++uExact;
                return rCase.m_pExact(fCos);
            });
            uMismatches += bFast != rCase.m_pExact(fCos) ? 1u : 0u;
            uTrue += bFast ? 1u : 0u;
        }
        EXPECT_EQ(uMismatches, 0u) << rCase.m_f64Radians;
        EXPECT_GT(uTrue, 0u);
        EXPECT_LT(uTrue, cosines.size());
        EXPECT_GT(uExact, 0u);  // the band's own cosines still ask acos
        EXPECT_LT(uExact, cosines.size());
    }
}
}  // namespace
