// A leader and two followers of the generic group through whole frames on
// the ground fixture with a path-finding graph over the flat and the classic
// camera: 600 frames of a stick script (walk, double jump, wading); the
// followers track the leader along the graph and one is sent behind the
// camera while it is not drawn. Each frame's positions, IA and animation
// states, animation numbers and the sounds played match the reviewed trace
// beside this test (written anew with Q_UPDATE_GOLDENS set).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Commun/K/KHero/KTestHeroLevel.h"
#include "Common/Kernel/qFile_testutil.h"

char const* qTestSourceDir();

using namespace khero;
using namespace kherolevel;

namespace
{
class CHeroMovesLevelTest : public CHeroLevelFixture
{
};
}  // namespace

TEST_F(CHeroMovesLevelTest, TheLeaderAndTwoFollowersMatchTheReviewedTrace)
{
    ASSERT_TRUE(m_aHeroes[0].IsLeader());
    ASSERT_FALSE(m_aHeroes[1].IsLeader());
    std::vector<SStickStretch> const frames = ScriptFrames(StickScript());
    ASSERT_EQ(frames.size(), size_t(c_iLevelFrames));
    std::string const sTrace = RunLevel(frames);
    int const iBehindFrame = m_iBehindFrame;

    // What a reviewer checks in the trace, whatever the golden file says.
    std::vector<std::vector<double>> const got = ParseLevelTrace(sTrace);
    std::vector<std::vector<double>> heroRows, soundRows;
    for (std::vector<double> const& row : got)
    {
        (int(row[1]) == c_iSoundRow ? soundRows : heroRows).push_back(row);
    }
    ASSERT_EQ(heroRows.size(), size_t(3 * c_iLevelFrames));
    auto const Row = [&](int a_iFrame, int a_iHero) -> std::vector<double> const& {
        return heroRows[size_t(3 * a_iFrame + a_iHero)];
    };
    // Sounds: footsteps while walking (none while everyone stands at the
    // start), a jump sound at each take-off, a landing.
    auto const Plays = [&](int a_iFirst, int a_iLast, int a_iSound) {
        int n = 0;
        for (std::vector<double> const& row : soundRows)
        {
            n += row[0] >= a_iFirst && row[0] <= a_iLast && int(row[2]) == a_iSound ? 1 : 0;
        }
        return n;
    };
    EXPECT_EQ(Plays(0, 19, 0) + Plays(0, 19, 1), 0);
    EXPECT_GT(Plays(30, 100, 0) + Plays(30, 100, 1), 5);
    EXPECT_GE(Plays(110, 160, 4) + Plays(110, 160, 5), 2) << "two jumps";
    EXPECT_GE(Plays(110, 160, 2) + Plays(110, 160, 3), 1) << "a landing";
    // The leader runs forward (+z, away from the camera), then jumps twice.
    EXPECT_GT(Row(109, 0)[4], Row(20, 0)[4] + 5.0);
    // Jump blocks of 5 from animation 16: the second jump's block is 21 to 25.
    bool bFirstJump = false, bSecondJump = false;
    for (int i = 110; i < 160; ++i)
    {
        int const iAnim = int(Row(i, 0)[8]);
        bFirstJump = bFirstJump || (iAnim >= 16 && iAnim <= 20 && Row(i, 0)[3] > 0.1);
        bSecondJump = bSecondJump || (iAnim >= 21 && iAnim <= 25 && Row(i, 0)[3] > 0.1);
    }
    EXPECT_TRUE(bFirstJump && bSecondJump) << "two jumps, the second in the air";
    // The followers are the trackers, with the leader's IA above theirs; they
    // keep within a few units of the leader once it stands.
    for (int h = 1; h < 3; ++h)
    {
        EXPECT_EQ(int(Row(20, h)[6]), int(eIARowTracker));
        double const dX = Row(370, h)[2] - Row(370, 0)[2];
        double const dZ = Row(370, h)[4] - Row(370, 0)[4];
        EXPECT_LT(std::sqrt(dX * dX + dZ * dZ), 4.0) << "follower " << h;
    }
    EXPECT_EQ(int(Row(20, 0)[6]), int(eIARowLeader));
    // Everyone ends wading in the shallow pool: on its floor, feet in the water,
    // not swimming; the water entry was heard.
    for (int h = 0; h < 3; ++h)
    {
        std::vector<double> const& last = Row(c_iLevelFrames - 1, h);
        EXPECT_GT(last[4], 20.0) << "hero " << h;
        EXPECT_NEAR(last[3], -0.299, 1e-4) << "hero " << h;
        EXPECT_EQ(int(last[10]), 1) << "hero " << h;
        EXPECT_NE(int(last[7]), int(eAnimRowSwim)) << "hero " << h;
    }
    EXPECT_GE(Plays(372, c_iLevelFrames - 1, 8), 1) << "the water entry";
    // Follower 2 goes behind the camera on the first undrawn frame.
    EXPECT_EQ(iBehindFrame, c_iUndrawnFirst);

    std::string const sPath = std::string(qTestSourceDir()) + "/IKHkHeroMovesLevel_golden.txt";
    std::vector<std::vector<double>> const want = ParseLevelTrace(qReferenceText(sPath, sTrace));
    ASSERT_EQ(want.size(), got.size()) << sPath << " (Q_UPDATE_GOLDENS=1 writes it)";
    for (size_t i = 0; i < got.size(); ++i)
    {
        ASSERT_EQ(want[i].size(), got[i].size()) << "row " << i;
        for (size_t k = 0; k < got[i].size(); ++k)
        {
            // States, animation numbers and flags exactly, the rest within 1e-4.
            double const dTolerance = k >= 6 ? 0.0 : 1e-4;
            ASSERT_NEAR(want[i][k], got[i][k], dTolerance) << "row " << i << " column " << k;
        }
    }
}
