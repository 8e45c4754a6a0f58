// The boss in its arena, frame after frame: a 6 × 6 arena with a wall ahead of
// the boss and a cell it may not walk, two sequences (walking melee, then a
// turning gunner chosen by level logic half-way), and a leader walking a
// recorded script: far ahead behind the wall, into the boss's cell in front,
// behind it, onto the cell without walk, off the arena, then aside and ahead
// again. The boss stays in Static, so the trace shows only what the boss asks
// for. Each frame's leader and boss cells, path status, length, index and
// cells, request word and sequence match the reviewed trace beside this test
// (written anew with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5Boss.h"
#include "K/KCore/IKTime.h"

char const* qTestSourceDir();

// Named apart: the tests of this library build as one unit.
namespace r5bossarena
{
// Property words: 0 walk and every attack, 1 every attack but no walk, 2 a wall.
std::vector<uint32_t> const c_Words = {0x7F, 0x7E, 0x200};
// Row 0 first; the boss stands on (2, 2) facing +Z, towards higher rows.
std::vector<std::string> const c_Rows = {
    "000000",
    "000000",
    "000000",
    "022200",
    "000000",
    "000010",
};
CVector3 const c_vOrigin(100.0f, 0.0f, 100.0f);  // the zero vector lies outside
constexpr float c_fDt = 0.1f;
constexpr int c_iSwitchFrame = 30;  // level logic selects sequence 1

using kr5boss::CStandingBoss;
using kr5boss::CFrameTime;

// A stretch of the script: the leader stands for a_iFrames at a cell's centre
// plus an offset (column and row of 255 put it off the arena).
struct SStretch
{
    int m_iFrames;
    uint8_t m_u8Column;
    uint8_t m_u8Row;
    float m_fDx;
    float m_fDz;
};
SStretch const c_aScript[] = {
    {6, 2, 5, 0.0f, 0.0f},    // 0: far ahead, behind the wall
    {6, 2, 2, 0.0f, 3.0f},    // 6: in the boss's cell, in front
    {6, 2, 2, 0.0f, -3.0f},   // 12: in the boss's cell, behind
    {6, 4, 5, 0.0f, 0.0f},    // 18: on the cell without walk
    {6, 255, 255, 0.0f, 0.0f},  // 24: off the arena
    {6, 5, 2, 0.0f, 0.0f},    // 30: aside, to the right (sequence 1 from here)
    {6, 2, 5, 0.0f, 0.0f},    // 36: far ahead again
};

struct SRunRow
{
    int m_iFrame;
    CPFCellIndex m_Leader;
    CPFCellIndex m_Boss;
    uint32_t m_u32Status;
    int16_t m_i16Length;
    int16_t m_i16Index;
    uint32_t m_u32Request;
    int16_t m_i16Sequence;
    CPFCellIndex m_PathEnd;  // the last cell of the path
};

std::string RunArena(std::vector<SRunRow>& a_rRows)
{
    kr5boss::CTestArena arena(c_Rows, c_Words, c_vOrigin);
    EXPECT_TRUE(arena.m_bLoaded);
    CKR5BossSequence aSequences[2];
    // 0: walks, punches, double punches and charges; waits 0.3 s between attacks.
    aSequences[0].m_u32Flags = CKR5BossSequence::eFlagWalk | CKR5BossSequence::eFlagPunch |
                               CKR5BossSequence::eFlagDoublePunch | CKR5BossSequence::eFlagPicked;
    aSequences[0].m_fAttackWait = 0.3f;
    aSequences[0].m_fProjectileWait = 1.0f;
    uint8_t const au8Melee[6] = {3, 2, 1, 0, 0, 0};
    std::copy(au8Melee, au8Melee + 6, aSequences[0].m_au8Weights);
    // 1: stands and turns, fires both projectiles every 0.2 s.
    aSequences[1].m_u32Flags = CKR5BossSequence::eFlagFireBall | CKR5BossSequence::eFlagChain;
    aSequences[1].m_fAttackWait = 0.3f;
    aSequences[1].m_fProjectileWait = 0.2f;
    uint8_t const au8Shots[6] = {0, 0, 0, 0, 2, 2};
    std::copy(au8Shots, au8Shots + 6, aSequences[1].m_au8Weights);
    CKR5BossSequence* apSequences[2] = {&aSequences[0], &aSequences[1]};

    CStandingBoss boss;
    boss.m_pGrid = &arena.m_Grid;
    boss.m_ppSequences = apSequences;
    boss.m_u8SequenceCount = 2;
    boss.m_afAttackRanges[0] = 15.0f;
    boss.m_afAttackRanges[1] = 35.0f;
    boss.m_afAttackRanges[2] = 45.0f;
    boss.m_vInitialPosition = arena.m_Grid.GetCenterCell(CPFCellIndex{2, 2});
    EXPECT_EQ(boss.PostLoad(eSerializationLevel), 1);
    boss.SetDefaultState(false);

    std::srand(184);
    CFrameTime time(c_fDt);
    std::string sTrace;
    int iFrame = 0;
    bool bPlaced = false;
    for (SStretch const& s : c_aScript)
    {
        for (int i = 0; i < s.m_iFrames; ++i, ++iFrame)
        {
            CVector3 const vCentre = s.m_u8Column == 255 ? CVector3(c_vOrigin.x - 20.0f, 0.0f, c_vOrigin.z - 20.0f)
                                                         : arena.m_Grid.GetCenterCell({s.m_u8Column, s.m_u8Row});
            boss.m_vLeader = CVector3(vCentre.x + s.m_fDx, vCentre.y, vCentre.z + s.m_fDz);
            if (!bPlaced)
            {
                boss.SectorNowValid();  // the leader is where the script starts
                bPlaced = true;
            }
            if (iFrame == c_iSwitchFrame)
            {
                int16_t const i16Sequence = 1;
                EXPECT_EQ(boss.MessageProc(0x1300, const_cast<int16_t*>(&i16Sequence)), 0u);
            }
            boss.Update(&time);
            CKR5BossGrid const& grid = arena.m_Grid;
            a_rRows.push_back({iFrame, boss.m_LeaderCell, boss.m_BossCell, grid.m_u32PathStatus,
                               grid.m_i16PathLength, boss.m_i16PathIndex, boss.m_u32Request,
                               boss.m_i16SequenceIndex,
                               grid.m_aPath[grid.m_i16PathLength > 0 ? grid.m_i16PathLength - 1 : 0]});
            char szLine[96];
            std::snprintf(szLine, sizeof szLine, "%02d leader %3u %3u boss %u %u status %2u length %2d index %2d path",
                          iFrame, boss.m_LeaderCell.x, boss.m_LeaderCell.z, boss.m_BossCell.x, boss.m_BossCell.z,
                          grid.m_u32PathStatus, grid.m_i16PathLength, boss.m_i16PathIndex);
            sTrace += szLine;
            for (int16_t p = 0; p < grid.m_i16PathLength; ++p)
            {
                std::snprintf(szLine, sizeof szLine, " %u,%u", grid.m_aPath[p].x, grid.m_aPath[p].z);
                sTrace += szLine;
            }
            std::snprintf(szLine, sizeof szLine, " request %04x sequence %d\n", boss.m_u32Request,
                          boss.m_i16SequenceIndex);
            sTrace += szLine;
        }
    }
    boss.m_ppSequences = nullptr;
    boss.m_u8SequenceCount = 0;
    return sTrace;
}

uint32_t Movement(SRunRow const& a_r)
{
    return a_r.m_u32Request & 7;
}
uint32_t Attack(SRunRow const& a_r)
{
    return (a_r.m_u32Request >> 3) & 7;
}
}  // namespace r5bossarena

using namespace r5bossarena;

TEST(CKHkR5BossArena, ALeaderOnARecordedScriptMatchesTheReviewedTrace)
{
    std::vector<SRunRow> rows;
    std::string const sTrace = RunArena(rows);
    ASSERT_EQ(rows.size(), 42u);

    // What a reviewer checks in the trace, whatever the golden file says.
    for (SRunRow const& r : rows)
    {
        // The states stand still: the boss never leaves its cell.
        EXPECT_EQ(r.m_Boss.x, 2) << r.m_iFrame;
        EXPECT_EQ(r.m_Boss.z, 2) << r.m_iFrame;
        EXPECT_EQ(r.m_i16Sequence, r.m_iFrame < c_iSwitchFrame ? 0 : 1) << r.m_iFrame;
    }
    // Far ahead behind the wall: a path around it, from the boss's cell to
    // the leader's, and a turn towards its first step (to the right, +X).
    SRunRow const& ahead = rows[0];
    ASSERT_EQ(ahead.m_u32Status, unsigned(CKR5BossGrid::ePathComplete));
    EXPECT_EQ(ahead.m_i16Index, 0);
    EXPECT_EQ(Movement(ahead), 2u);
    // In the boss's cell in front: a standard punch is asked for (the wait
    // already ran out); behind it: a turn, and no punch.
    EXPECT_EQ(Attack(rows[6]), 1u);
    EXPECT_EQ(Movement(rows[12]), 2u);
    EXPECT_EQ(Attack(rows[12]), 0u);
    // On the cell without walk: the path ends on its first walkable neighbour (5, 5).
    SRunRow const& noWalk = rows[18];
    EXPECT_EQ(noWalk.m_Leader.x, 4);
    EXPECT_EQ(noWalk.m_Leader.z, 5);
    EXPECT_EQ(noWalk.m_u32Status, unsigned(CKR5BossGrid::ePathComplete));
    EXPECT_EQ(noWalk.m_PathEnd.x, 5);
    EXPECT_EQ(noWalk.m_PathEnd.z, 5);
    EXPECT_EQ(ahead.m_PathEnd.x, 2);
    EXPECT_EQ(ahead.m_PathEnd.z, 5);
    // Off the arena: the leader's cell follows the boss's and no attack is
    // chosen; the boss still turns towards where the leader went.
    for (int i = 24; i < 30; ++i)
    {
        EXPECT_EQ(rows[size_t(i)].m_Leader.x, 2) << i;
        EXPECT_EQ(rows[size_t(i)].m_Leader.z, 2) << i;
        EXPECT_EQ(Attack(rows[size_t(i)]), 0u) << i;
    }
    // Sequence 1 does not walk: aside (90° away) it only turns, and the turn
    // drops the shot it drew; ahead again, behind the wall, it asks for a
    // projectile and never for a walk.
    for (int i = c_iSwitchFrame; i < 36; ++i)
    {
        EXPECT_EQ(Movement(rows[size_t(i)]), 2u) << i;
        EXPECT_EQ(Attack(rows[size_t(i)]), 0u) << i;
    }
    for (int i = 36; i < 42; ++i)
    {
        EXPECT_NE(Movement(rows[size_t(i)]), 1u) << i;
        EXPECT_TRUE(Attack(rows[size_t(i)]) == 5 || Attack(rows[size_t(i)]) == 6) << i;
    }

    std::string const sPath = std::string(qTestSourceDir()) + "/KR5Boss/CKHkR5BossArena_golden.txt";
    std::string const sWant = qReferenceText(sPath, sTrace);
    ASSERT_FALSE(sWant.empty()) << sPath << " (Q_UPDATE_GOLDENS=1 writes it)";
    EXPECT_EQ(sWant, sTrace);
}
