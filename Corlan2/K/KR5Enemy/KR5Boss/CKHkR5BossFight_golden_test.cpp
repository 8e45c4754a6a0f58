// One turn of the fight, frame after frame, on a 6 × 6 arena with an armed
// trap on the boss's way, a hurting wall and a void: the boss walks towards
// the leader, springs the trap, falls and lies; the leader uses it and
// rides; the boss gets up turned round and rampages; the second hero strikes
// its open weak point; it roars, throws the rider off and stands. Each
// frame's state, clip, sounds with their pitch, quakes, messages, the three
// boss words and the position match the reviewed trace beside this test
// (written anew with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/KTestR5BossFight.h"

char const* qTestSourceDir();

// Named apart: the tests of this library build as one unit.
namespace r5bossfightgolden
{
using B = CKHkR5Boss;

struct SFrameRow
{
    int m_iFrame;
    uint8_t m_u8State;
    CPFCellIndex m_Cell;
    uint8_t m_u8Lives;
};

// With a_bMessages, level logic sends every frame what changes nothing here.
std::string RunTurn(std::vector<SFrameRow>& a_rRows, bool a_bMessages = false)
{
    kr5boss::SBossFight fight(kr5boss::c_FightTurnRows, kr5boss::c_FightTurnWords);
    auto& b = fight.m_Boss;
    EXPECT_TRUE(fight.m_Arena.m_bLoaded);
    kr5boss::CFightTurnScript script(fight);
    kr5boss::CTestTrap const& trap = script.m_Trap;
    std::string sTrace;
    size_t uLog = 0;
    for (int iFrame = 0; iFrame < 160; ++iFrame)
    {
        std::string const sEvents = script.BeforeFrame(iFrame, a_bMessages);
        fight.Frame();

        CVector3 const v = fight.Position();
        int iAnim = -1;
        for (int i = 0; i < int(B::eAnimCount); ++i)
        {
            if (fight.m_Node.m_pNextAnimation == fight.m_apAnims[i])
            {
                iAnim = i;
            }
        }
        int iQuake = -1;
        for (int i = 0; i < 6; ++i)
        {
            if (fight.m_Camera.m_pQuakeDatas == &b.m_aQuakes[i])
            {
                iQuake = i;
            }
        }
        char szLine[192];
        std::snprintf(szLine, sizeof szLine,
                      "%03d st %2u an %2d cell %u,%u pos %6.2f %5.2f %6.2f ph %08x rq %08x fl %08x life %u q %d",
                      iFrame, b.m_u8State, iAnim, b.m_BossCell.x, b.m_BossCell.z, double(v.x), double(v.y),
                      double(v.z), b.m_u32Phase, b.m_u32Request, b.m_u32BossFlags, b.m_u8LifePoints, iQuake);
        sTrace += szLine;
        if (iQuake >= 0)
        {
            std::snprintf(szLine, sizeof szLine, " amp %.2f", double(b.m_aQuakes[iQuake].m_fAmplitudeScale));
            sTrace += szLine;
        }
        for (; uLog < fight.m_Host.m_Log.size(); ++uLog)
        {
            std::string const& s = fight.m_Host.m_Log[uLog];
            sTrace += " " + s;
            if (s.rfind("play s", 0) == 0)
            {
                CKSound const& sound = fight.m_aSounds[std::stoi(s.substr(6))];
                std::snprintf(szLine, sizeof szLine, "@%.2f", double(sound.GetPitch()));
                sTrace += szLine;
            }
        }
        sTrace += sEvents;
        if (!b.m_sNews.empty())
        {
            sTrace += " news " + b.m_sNews;
            b.m_sNews.clear();
        }
        for (auto const& m : fight.m_Hero1.m_Messages)
        {
            std::snprintf(szLine, sizeof szLine, " hero1 %04x %u", m.first, unsigned(m.second));
            sTrace += szLine;
        }
        fight.m_Hero1.m_Messages.clear();
        if (trap.m_uDrops || trap.m_uImpacts)
        {
            std::snprintf(szLine, sizeof szLine, " trap %u %u", trap.m_uDrops, trap.m_uImpacts);
            sTrace += szLine;
        }
        sTrace += "\n";
        a_rRows.push_back({iFrame, b.m_u8State, b.m_BossCell, b.m_u8LifePoints});
        if (script.Over())
        {
            break;
        }
    }
    return sTrace;
}
}  // namespace r5bossfightgolden

using namespace r5bossfightgolden;

TEST(CKHkR5BossFightTurn, ATrapARiderAndAWoundMatchTheReviewedTrace)
{
    std::vector<SFrameRow> rows;
    std::string const sTrace = RunTurn(rows);
    ASSERT_FALSE(rows.empty());

    // What a reviewer checks in the trace, whatever the golden file says:
    // the states in their order, each entered once.
    std::vector<uint8_t> order;
    for (SFrameRow const& r : rows)
    {
        if (order.empty() || order.back() != r.m_u8State)
        {
            order.push_back(r.m_u8State);
        }
    }
    std::vector<uint8_t> fight;
    for (uint8_t u8 : order)
    {
        if (u8 >= B::eHurt)
        {
            fight.push_back(u8);
        }
    }
    EXPECT_EQ(fight, (std::vector<uint8_t>{B::eHurt, B::eOnGroundHurt, B::eWakeUp, B::eHeroLinked, B::eHitByHero,
                                           B::eFury}));
    EXPECT_EQ(rows.back().m_u8State, B::eStatic);
    EXPECT_EQ(rows.back().m_u8Lives, 1);
    // It was walking until the trap, on the trap's cell when it fell.
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], B::eStartMoveFoward);
    EXPECT_EQ(order[1], B::eMoveFoward);
    EXPECT_EQ(order[2], B::eHurt);
    for (SFrameRow const& r : rows)
    {
        if (r.m_u8State == B::eOnGroundHurt)
        {
            EXPECT_EQ(r.m_Cell, CPFCellIndex({2, 2})) << r.m_iFrame;
        }
    }

    std::string const sPath = std::string(qTestSourceDir()) + "/KR5Boss/CKHkR5BossFight_golden.txt";
    std::string const sWant = qReferenceText(sPath, sTrace);
    ASSERT_FALSE(sWant.empty()) << sPath << " (Q_UPDATE_GOLDENS=1 writes it)";
    EXPECT_EQ(sWant, sTrace);
}

TEST(CKHkR5BossFightTurn, LevelLogicsNeutralMessagesEveryFrameLeaveTheTurnAsItWas)
{
    std::vector<SFrameRow> plain, sent;
    std::string const sPlain = RunTurn(plain);
    std::string const sSent = RunTurn(sent, true);
    EXPECT_EQ(sSent, sPlain);
}
