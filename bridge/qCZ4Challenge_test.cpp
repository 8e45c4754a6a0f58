// The running challenge: the reward of each grade reached against the best
// grade reached before, never past gold, and the reward paid out in steps.
#include "bridge/qCZ4Challenge.h"

#include <gtest/gtest.h>

#include <cmath>

#include "bridge/qCZ4GameStage.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4Profile.h"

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

    // A step up while paying, to a grade paying less than already paid: the
    // rest is nothing, never a wrapped-around count.
    qCZ4ChalengeDesc oDesc;
    oDesc.m_aiHelmetReward[0] = 300;
    oDesc.m_aiHelmetReward[1] = 100;
    qCZ4Challenge oLess;
    oLess.m_pDesc = &oDesc;
    oLess.LadderUp();
    EXPECT_TRUE(oLess.CollectAmountOfReward(uAmount, 0.5f));
    oLess.LadderUp();
    EXPECT_FALSE(oLess.CollectAmountOfReward(uAmount, 0.75f));
    EXPECT_EQ(uAmount, 0u);
    EXPECT_EQ(oLess.CollectAllReward(), 0u);

    qCZ4Challenge oAll;
    oAll.m_uTotalReward = 90;
    EXPECT_TRUE(oAll.CollectAmountOfReward(uAmount, 0.25f));
    EXPECT_EQ(oAll.CollectAllReward(), 68u);
    EXPECT_EQ(oAll.CollectAllReward(), 0u);
}

// The grade modules are the profile's challenge modules named by the
// description; the highest done one is the best grade reached before.
TEST(qCZ4Challenge, TheDescriptionFindsTheGradeModulesAndThePreviousBest)
{
    qCZ4Profile oProfile;
    qCZ4GameStage* const pStage = qCTRegisterClass<qCZ4GameStage>::MetaClass()->CreateObjectPtrT<qCZ4GameStage>();
    oProfile.m_vpGameStages.AddParam(pStage);
    qCZ4GameStage::SChallengeRow oRow;
    char const* const aszNames[3] = {"Bronze1", "Silver1", "Gold1"};
    for (unsigned int g = 0; g < 3; ++g)
    {
        qCZ4Module* const p = qCTRegisterClass<qCZ4Module>::MetaClass()->CreateObjectPtrT<qCZ4Module>();
        p->m_sShortName = qCTStr<char>(aszNames[g]);
        pStage->m_vpGameModules.AddParam(p);
        oRow.m_apModules[g] = p;
    }
    pStage->m_vChallengeRows.AddParam(oRow);
    qCZ4ChalengeDesc oDesc;
    for (unsigned int g = 0; g < 3; ++g)
        oDesc.m_asModuleShortNames[g] = qCTStr<char>(aszNames[g]);
    oDesc.m_asModuleShortNames[1] = "Silver2"_qs;   // none of that name

    struct
    {
        bool m_abDone[3];
        int m_iPreviousBest;
    } const aRows[] = {
        {{false, false, false}, -1}, {{true, false, false}, 0}, {{true, true, false}, 0},   // silver not found
        {{false, false, true}, 2},   {{true, false, true}, 2},
    };
    for (auto const& r : aRows)
    {
        for (unsigned int g = 0; g < 3; ++g)
            pStage->m_vpGameModules[g]->m_bState = r.m_abDone[g];
        qCZ4Challenge o;
        o.SetChallengeDesc(oProfile, &oDesc);
        EXPECT_EQ(o.m_pDesc, &oDesc);
        EXPECT_EQ(o.m_apGradeModules[0], pStage->m_vpGameModules[0]);
        EXPECT_EQ(o.m_apGradeModules[1], nullptr);
        EXPECT_EQ(o.m_apGradeModules[2], pStage->m_vpGameModules[2]);
        EXPECT_EQ(o.m_iPreviousBestGrade, r.m_iPreviousBest) << r.m_abDone[0] << r.m_abDone[1] << r.m_abDone[2];
    }
    qCZ4Challenge oNone;
    oNone.SetChallengeDesc(oProfile, nullptr);
    EXPECT_EQ(oNone.m_apGradeModules[0], nullptr);
    EXPECT_EQ(oNone.LadderUp(), 0);
    EXPECT_EQ(oNone.GetTotalReward(), 0u);
}
