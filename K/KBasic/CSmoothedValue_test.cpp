// Smoothed values: linear, angular (wrapping the shorter way), accelerated, vector.
#include "K/KBasic/CSmoothedValue.h"

#include <gtest/gtest.h>

#include <limits>

#include "SceneLib/src/LwTestHost.h"

namespace
{
constexpr float c_fTwoPi = 6.2831855f;

TEST(CSmoothedValue, LinearStepsStopOnTheTarget)
{
    CSmoothedFloat32Linear value{10.0f, 4.0f, 0.0f};
    EXPECT_FLOAT_EQ(value.UpdateCurrentValue(1.0f), 4.0f);
    EXPECT_FLOAT_EQ(value.UpdateCurrentValue(2.0f), 10.0f);
    value.m_fTarget = 9.0f;
    EXPECT_FLOAT_EQ(value.UpdateCurrentValue(0.1f), 9.6f);
}

TEST(CSmoothedValue, AngularTakesTheShorterWayAndWraps)
{
    struct Case
    {
        float m_fCurrent, m_fTarget, m_fStep, m_fExpected;
    };
    const Case cases[] = {
        {0.1f, 6.2f, 0.15f, c_fTwoPi - 0.05f},  // downwards through 0
        {6.2f, 0.1f, 0.15f, 0.0668145f},        // upwards through 2 pi
        {0.1f, 6.2f, 1.0f, 6.2f},               // a step past the target lands on it
        {1.0f, 2.0f, 0.5f, 1.5f},
        {2.0f, 1.0f, 0.5f, 1.5f},
    };
    for (Case const& c : cases)
    {
        CSmoothedFloat32Angular value{c.m_fTarget, c.m_fStep, c.m_fCurrent};
        EXPECT_NEAR(value.UpdateCurrentValue(1.0f), c.m_fExpected, 1e-5f) << c.m_fCurrent << " -> " << c.m_fTarget;
    }
}

TEST(CSmoothedValue, AcceleratedKindsAtTheTarget)
{
    CSmoothedFloat32AcceleratedLinear linear{5.0f, 3.0f, 0.0f, 2.0f, 0.0f};
    EXPECT_FLOAT_EQ(linear.UpdateCurrentValue(1.0f), 2.0f);  // speed 2, then moves
    EXPECT_FLOAT_EQ(linear.m_fSpeed, 2.0f);
    EXPECT_FLOAT_EQ(linear.UpdateCurrentValue(1.0f), 5.0f);  // speed 3 (the maximum), stops on 5
    EXPECT_FLOAT_EQ(linear.m_fSpeed, 3.0f);
    linear.UpdateCurrentValue(1.0f);
    EXPECT_FLOAT_EQ(linear.m_fSpeed, 1.0f);                  // slows at the target
    linear.UpdateCurrentValue(1.0f);
    EXPECT_FLOAT_EQ(linear.m_fSpeed, 0.0f);                  // not below 0

    CSmoothedFloat32AcceleratedLinear slowing{5.0f, 1.0f, 4.0f, 2.0f, 0.0f};
    slowing.UpdateCurrentValue(1.0f);
    EXPECT_FLOAT_EQ(slowing.m_fSpeed, 2.0f);                 // approaches the maximum from above

    CSmoothedFloat32AcceleratedAngular angular{1.0f, 3.0f, 2.5f, 1.0f, 1.0f};
    angular.UpdateCurrentValue(1.0f);
    EXPECT_FLOAT_EQ(angular.m_fSpeed, 2.5f);                 // at its target it keeps its speed
    angular.m_fTarget = 3.0f;
    EXPECT_FLOAT_EQ(angular.UpdateCurrentValue(0.5f), 2.5f);
    EXPECT_FLOAT_EQ(angular.m_fSpeed, 3.0f);
}

TEST(CSmoothedValue, VectorMovesAlongTheLineToTheTarget)
{
    LwTestEngine engine;  // lengths come from the library's tables
    ASSERT_TRUE(engine.m_bStart);
    CSmoothedCVector3AcceleratedLinear value;
    value.m_vTarget = {3, 4, 0};
    value.m_fMaxSpeed = 2.0f;
    value.m_fAcceleration = 4.0f;
    CVector3 v = value.UpdateCurrentVector(1.0f);  // speed limited to 2
    EXPECT_FLOAT_EQ(value.m_fSpeed, 2.0f);
    EXPECT_NEAR(v.x, 1.2f, 1e-5f);
    EXPECT_NEAR(v.y, 1.6f, 1e-5f);
    v = value.UpdateCurrentVector(2.0f);
    EXPECT_TRUE(v == value.m_vTarget);
    value.UpdateCurrentVector(1.0f);
    EXPECT_FLOAT_EQ(value.m_fSpeed, 2.0f);         // at the target nothing changes

    CSmoothedCVector3AcceleratedLinear braking;
    braking.m_vTarget = {10, 0, 0};
    braking.m_fSpeed = 5.0f;
    braking.m_fMaxSpeed = 1.0f;
    braking.m_fAcceleration = -3.0f;
    braking.UpdateCurrentVector(1.0f);
    EXPECT_FLOAT_EQ(braking.m_fSpeed, 2.0f);
    braking.UpdateCurrentVector(1.0f);
    EXPECT_FLOAT_EQ(braking.m_fSpeed, 1.0f);       // limited from above
}
}  // namespace

TEST(CSmoothedValue, ColourStepsAlongTheWayLeftAndLandsOnTheTarget)
{
    CSmoothedCColorLinear colour;
    colour.m_Target = CColor{255, 0, 0, 0};
    colour.SetCurrentColor(CColor{0, 0, 0, 0});
    struct SStep
    {
        float m_fStep;
        CColor m_Expected;
    };
    // The way is along red only: steps add exactly; the last would pass, so it lands.
    SStep const aSteps[] = {{100.0f, {100, 0, 0, 0}}, {50.5f, {150, 0, 0, 0}}, {104.0f, {254, 0, 0, 0}},
                            {2.0f, {255, 0, 0, 0}}, {10.0f, {255, 0, 0, 0}}};
    for (SStep const& step : aSteps)
    {
        EXPECT_EQ(colour.Step(step.m_fStep), step.m_Expected) << step.m_fStep;
        EXPECT_EQ(colour.m_Current, step.m_Expected);
    }
    EXPECT_EQ(colour.m_afCurrent[0], 255.0f);
    // Along a diagonal: 3-4-5 in green and alpha, bytes truncated.
    colour.m_Target = CColor{0, 30, 0, 40};
    colour.SetCurrentColor(CColor{0, 0, 0, 0});
    EXPECT_EQ(colour.Step(7.5f), (CColor{0, 4, 0, 6}));
    EXPECT_FLOAT_EQ(colour.m_afCurrent[1], 4.5f);
    EXPECT_FLOAT_EQ(colour.m_afCurrent[3], 6.0f);
    // At the target a step of 0 stays there.
    colour.SetCurrentColor(colour.m_Target);
    EXPECT_EQ(colour.Step(0.0f), colour.m_Target);
}

// A current value that became NaN (a NaN speed or step once) could never
// reach a target again: it takes the target at its next step.
TEST(CSmoothedValue, ANaNCurrentValueTakesTheTarget)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    CSmoothedFloat32Linear linear{2.0f, 1.0f, fNaN};
    EXPECT_EQ(linear.UpdateCurrentValue(0.1f), 2.0f);
    CSmoothedFloat32Angular angular{1.0f, 1.0f, fNaN};
    EXPECT_EQ(angular.UpdateCurrentValue(0.1f), 1.0f);
    CSmoothedFloat32AcceleratedLinear accelerated{2.0f, 1.0f, 0.5f, 1.0f, fNaN};
    EXPECT_EQ(accelerated.UpdateCurrentValue(0.1f), 2.0f);
    CSmoothedFloat32AcceleratedAngular acceleratedAngular{1.0f, 1.0f, 0.5f, 1.0f, fNaN};
    EXPECT_EQ(acceleratedAngular.UpdateCurrentValue(0.1f), 1.0f);
    LwTestEngine engine;  // the vector's length comes from the library's tables
    ASSERT_TRUE(engine.m_bStart);
    CSmoothedCVector3AcceleratedLinear vector;
    vector.m_vTarget = CVector3(1, 2, 3);
    vector.m_vCurrent = CVector3(fNaN, 0, 0);
    vector.m_fMaxSpeed = vector.m_fSpeed = 1.0f;
    CVector3 const v = vector.UpdateCurrentVector(0.1f);
    EXPECT_TRUE(v.x == 1 && v.y == 2 && v.z == 3) << v.x << " " << v.y << " " << v.z;
    // A NaN step moves nothing into NaN for good either: the next step recovers.
    CSmoothedFloat32Linear nanSpeed{2.0f, fNaN, 0.0f};
    nanSpeed.UpdateCurrentValue(0.1f);
    nanSpeed.m_fSpeed = 1.0f;
    for (int i = 0; i < 30; ++i)
    {
        nanSpeed.UpdateCurrentValue(0.1f);
    }
    EXPECT_EQ(nanSpeed.m_fCurrent, 2.0f);
}
