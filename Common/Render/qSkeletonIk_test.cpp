// Two-bone IK: the solve's reach, its mirror pair and its refusals (out of
// reach, on the root, lengths not above 0, numbers not finite), and the
// chain re-seating that picks the solution nearer the old middle joint.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Common/Render/qSkeleton.h"

namespace
{
void ExpectVec(qCVec3 const& a_v, float a_fX, float a_fY, float a_fZ)
{
    EXPECT_NEAR(a_v.m_fX, a_fX, 1e-6f);
    EXPECT_NEAR(a_v.m_fY, a_fY, 1e-6f);
    EXPECT_NEAR(a_v.m_fZ, a_fZ, 1e-6f);
}
} // namespace

TEST(qCIkSlover, ReachesWithAMirrorPairOrRefusesAndLeavesTheOutputs)
{
    qCVec3 const vZ(0.0f, 0.0f, 1.0f), vO(0.0f, 0.0f, 0.0f);
    // Straight out: one solution, both joints in the middle, angles 0 and -0.
    qCVec3 j1, j2;
    float a1 = 9.0f, a2 = 9.0f;
    ASSERT_TRUE(qCIkSlover::_ResolveIk3d(vO, qCVec3(2.0f, 0.0f, 0.0f), vZ, 1.0f, 1.0f, j1, j2, a1, a2));
    ExpectVec(j1, 1.0f, 0.0f, 0.0f);
    ExpectVec(j2, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(a1, 0.0f);
    EXPECT_EQ(a2, 0.0f);
    EXPECT_TRUE(std::signbit(a2));
    // sqrt(2) along x: 45 degrees above and below.
    ASSERT_TRUE(qCIkSlover::_ResolveIk3d(vO, qCVec3(std::sqrt(2.0f), 0.0f, 0.0f), vZ, 1.0f, 1.0f, j1, j2, a1, a2));
    ExpectVec(j1, 0.7071068f, 0.7071068f, 0.0f);
    ExpectVec(j2, 0.7071068f, -0.7071068f, 0.0f);
    EXPECT_NEAR(a1, 0.7853982f, 1e-6f);
    EXPECT_NEAR(a2, -0.7853982f, 1e-6f);

    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    float const fInf = std::numeric_limits<float>::infinity();
    struct Row
    {
        char const* szCase;
        qCVec3 vTarget;
        float fLa, fLb;
    } const aRefused[] = {
        {"out of reach", {0.0f, 0.0f, 3.0f}, 1.0f, 1.0f},
        {"too close for unequal lengths", {0.5f, 0.0f, 0.0f}, 2.0f, 1.0f},
        {"on the root", {0.0f, 0.0f, 0.0f}, 1.0f, 1.0f},
        {"a zero first length", {1.0f, 0.0f, 0.0f}, 0.0f, 1.0f},
        {"a negative second length", {1.0f, 0.0f, 0.0f}, 1.0f, -1.0f},
        {"negative lengths whose cosine lands in range", {1.0f, 0.0f, 0.0f}, -1.0f, -1.0f},
        {"a NaN length", {1.0f, 0.0f, 0.0f}, fNaN, 1.0f},
        {"an infinite length", {1.0f, 0.0f, 0.0f}, fInf, fInf},
        {"a NaN target", {fNaN, 0.0f, 0.0f}, 1.0f, 1.0f},
    };
    for (Row const& r : aRefused)
    {
        qCVec3 k1(5.0f, 5.0f, 5.0f), k2(6.0f, 6.0f, 6.0f);
        float b1 = 7.0f, b2 = 8.0f;
        EXPECT_FALSE(qCIkSlover::_ResolveIk3d(vO, r.vTarget, vZ, r.fLa, r.fLb, k1, k2, b1, b2)) << r.szCase;
        EXPECT_EQ(k1, qCVec3(5.0f, 5.0f, 5.0f)) << r.szCase;
        EXPECT_EQ(k2, qCVec3(6.0f, 6.0f, 6.0f)) << r.szCase;
        EXPECT_EQ(b1, 7.0f) << r.szCase;
        EXPECT_EQ(b2, 8.0f) << r.szCase;
    }
}

TEST(qCIkSlover, APatchedChainKeepsItsEndAndBendsTheWayItDid)
{
    // a -> b -> c bent upwards; moved to start at d, still bending upwards.
    qCVec3 const a(0.0f, 0.0f, 0.0f), b(1.0f, 1.0f, 0.0f), c(2.0f, 0.0f, 0.0f);
    qCVec3 vJoint(9.0f, 9.0f, 9.0f);
    ASSERT_TRUE(qCIkSlover::ResolveIk3dPatch(a, b, c, qCVec3(0.5f, 0.0f, 0.0f), vJoint));
    // |a - b| = |c - b| = sqrt 2; from (0.5, 0, 0) to c the middle is at x 1.25.
    EXPECT_NEAR(vJoint.m_fX, 1.25f, 1e-5f);
    EXPECT_GT(vJoint.m_fY, 0.0f);
    EXPECT_NEAR((vJoint - c).GetNorm(), std::sqrt(2.0f), 1e-5f);
    // The same chain bent downwards picks the lower solution.
    qCVec3 const bDown(1.0f, -1.0f, 0.0f);
    ASSERT_TRUE(qCIkSlover::ResolveIk3dPatch(a, bDown, c, qCVec3(0.5f, 0.0f, 0.0f), vJoint));
    EXPECT_LT(vJoint.m_fY, 0.0f);

    struct Row
    {
        char const* szCase;
        qCVec3 vB, vD;
    } const aRefused[] = {{"a straight chain", {1.0f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.0f}},
                          {"a new start out of reach", {1.0f, 1.0f, 0.0f}, {-5.0f, 0.0f, 0.0f}}};
    for (Row const& r : aRefused)
    {
        qCVec3 vKept(9.0f, 9.0f, 9.0f);
        EXPECT_FALSE(qCIkSlover::ResolveIk3dPatch(a, r.vB, c, r.vD, vKept)) << r.szCase;
        EXPECT_EQ(vKept, qCVec3(9.0f, 9.0f, 9.0f)) << r.szCase;
    }
}
