// Vector angle queries, proximity tests and the normalised cross product.
#include "K/KBasic/CVector3.h"

#include <gtest/gtest.h>

#include "SceneLib/src/LwTestHost.h"

namespace
{
constexpr float c_fPi = 3.1415927f;

struct CVector3Test : ::testing::Test
{
    LwTestEngine m_engine;
};

TEST_F(CVector3Test, AngleQueriesAnswerRadiansFromZeroToTwoPi)
{
    ASSERT_TRUE(m_engine.m_bStart);
    enum EQuery { eX, eY, eYFromZ, eZ };
    struct Case
    {
        EQuery m_eQuery;
        CVector3 m_v;
        float m_fExpected;
    };
    const Case cases[] = {
        {eY, {0, 5, 0}, c_fPi / 2},            // projection of length 0 is not normalised: acos(0)
        {eY, {0, 0, 0}, 0},
        {eY, {1, 0, -1}, 7 * c_fPi / 4},
        {eY, {-3, 0, 0}, c_fPi},
        {eY, {2, 7, 0}, 0},
        {eX, {0, 0, 1}, c_fPi / 2},            // from +y towards +z
        {eX, {0, -1, 0}, c_fPi},
        {eYFromZ, {1, 0, 0}, c_fPi / 2},       // from +z towards +x
        {eYFromZ, {-1, 0, 0}, 3 * c_fPi / 2},
        {eZ, {0, -1, 0}, 3 * c_fPi / 2},       // from +x towards +y
        {eZ, {1, 1, 0}, c_fPi / 4},
    };
    for (Case const& c : cases)
    {
        float fAngle = c.m_eQuery == eX        ? c.m_v.GetAngleAroundXAxis()
                       : c.m_eQuery == eY      ? c.m_v.GetAngleAroundYAxis()
                       : c.m_eQuery == eYFromZ ? c.m_v.GetAngleAroundYAxisFromZ()
                                               : c.m_v.GetAngleAroundZAxis();
        EXPECT_NEAR(fAngle, c.m_fExpected, 2e-3f) << c.m_eQuery << " (" << c.m_v.x << ", " << c.m_v.y << ", " << c.m_v.z << ")";
        EXPECT_GE(fAngle, 0.0f);
        EXPECT_LT(fAngle, 2 * c_fPi);
    }
}

TEST_F(CVector3Test, ProximityIsABoxThenASphere)
{
    struct Case
    {
        CVector3 m_vOther;
        float m_fDistance;
        bool m_b3D, m_b2D;
    };
    const Case cases[] = {
        {{1, 1, 1}, 2, true, true},
        {{3, 0, 0}, 2, false, false},       // outside the box on x
        {{1.5f, 0, 1.5f}, 2, false, false}, // inside the box, outside the circle
        {{0, 100, 1}, 2, false, true},      // the 2D form ignores y
        {{2, 0, 0}, 2, true, true},         // on the sphere counts
    };
    CVector3 v(0, 0, 0);
    for (Case const& c : cases)
    {
        EXPECT_EQ(v.GetProximityTo(c.m_vOther, c.m_fDistance), c.m_b3D) << c.m_vOther.x << " " << c.m_vOther.z;
        EXPECT_EQ(v.Get2DProximityTo(c.m_vOther, c.m_fDistance), c.m_b2D) << c.m_vOther.x << " " << c.m_vOther.z;
    }
    // The squared distance given is the one compared.
    EXPECT_FALSE(v.GetProximityTo({1, 1, 1}, 2, 2.9f));
    EXPECT_TRUE(v.Get2DProximityTo({1, 9, 1}, 2, 2.0f));
}

TEST_F(CVector3Test, NormalizedCrossProductKeepsZero)
{
    ASSERT_TRUE(m_engine.m_bStart);
    CVector3 v;
    v.NormalizedCrossProduct({3, 0, 0}, {0, 2, 0});
    EXPECT_NEAR(v.x, 0, 1e-4f);
    EXPECT_NEAR(v.y, 0, 1e-4f);
    EXPECT_NEAR(v.z, 1, 1e-3f);
    v.NormalizedCrossProduct({1, 2, 3}, {2, 4, 6});
    EXPECT_TRUE(v == g_nullVector);
}
}  // namespace
