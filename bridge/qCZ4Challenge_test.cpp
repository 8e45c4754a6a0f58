// The running challenge: the reward of each grade reached against the best
// grade reached before, never past gold, and the reward paid out in steps.
#include "bridge/qCZ4Challenge.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bridge/qCZ4GameZoneSettingGo.h"

TEST(qCZ4Challenge, EachGradePaysInFullOnlyAboveThePreviousBest)
{
    qCZ4ChalengeDesc oDesc;
    uint32_t const auRewards[3] = {105, 255, 1000};
    for (unsigned int u = 0; u < 3; ++u)
        oDesc.m_aiHelmetReward[u] = auRewards[u];
    struct
    {
        int m_iPreviousBest;
        int m_aiGrades[4];
        uint32_t m_auRewards[4];
    } const aRows[] = {
        {-1, {0, 1, 2, 2}, {105, 255, 1000, 1000}},   // a fourth step stays at gold
        {1, {0, 1, 2, 2}, {10, 25, 1000, 1000}},      // silver again: a tenth, truncated
        {2, {0, 1, 2, 2}, {10, 25, 100, 100}},
    };
    for (auto const& r : aRows)
    {
        qCZ4Challenge o;
        o.m_pDesc = &oDesc;
        o.m_iPreviousBestGrade = r.m_iPreviousBest;
        for (unsigned int u = 0; u < 4; ++u)
        {
            SCOPED_TRACE("best " + std::to_string(r.m_iPreviousBest) + ", step " + std::to_string(u + 1));
            EXPECT_EQ(o.LadderUp(), r.m_aiGrades[u]);
            EXPECT_EQ(o.m_iCurrentGrade, r.m_aiGrades[u]);
            EXPECT_EQ(o.GetTotalReward(), r.m_auRewards[u]);
        }
    }
}

TEST(qCZ4Challenge, TheRewardIsPaidInStepsAndOnce)
{
    qCZ4Challenge o;
    uint32_t uAmount = 7;
    EXPECT_FALSE(o.CollectAmountOfReward(uAmount, 0.5f));   // nothing to pay
    EXPECT_EQ(uAmount, 0u);

    o.m_uTotalReward = 255;
    struct
    {
        float m_fFraction;
        uint32_t m_uAmount;
        bool m_bMore;
    } const aSteps[] = {{0.5f, 127, true}, {0.5f, 0, true}, {0.25f, 0, true},   // nothing taken back
                        {-1.0f, 0, true}, {std::nanf(""), 0, true}, {0.9f, 102, true}, {1.5f, 26, false}};
    for (auto const& r : aSteps)
    {
        EXPECT_EQ(o.CollectAmountOfReward(uAmount, r.m_fFraction), r.m_bMore) << r.m_fFraction;
        EXPECT_EQ(uAmount, r.m_uAmount) << r.m_fFraction;
    }
    EXPECT_EQ(o.CollectAllReward(), 0u);

    qCZ4Challenge oAll;
    oAll.m_uTotalReward = 90;
    EXPECT_TRUE(oAll.CollectAmountOfReward(uAmount, 0.25f));
    EXPECT_EQ(oAll.CollectAllReward(), 68u);
    EXPECT_EQ(oAll.CollectAllReward(), 0u);
}
