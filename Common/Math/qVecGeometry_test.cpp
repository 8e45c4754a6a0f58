// Tolerances, bases, moving points, nearest points, smoothing, dead zones and
// the 2D triangle and segment tests.
#include "Common/Math/qVec3.h"

#include "Common/Kernel/qRandom.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

TEST(qVecGeometry, RelativeToleranceIsBuiltFromTheMagnitudesExponent)
{
    struct
    {
        float fMagnitude;
        uint32_t uBits;
    } const aCases[] = {
        {0.0f, 0x00000001u},                       // smallest denormal
        {1e-36f, 0x00000001u},                     // exponent below 14: clamped to 0
        {1.0f, (uint32_t(127 - 14) << 23) | 1u},   // 2^-14 (1 + 2^-23)
        {1.9f, (uint32_t(127 - 14) << 23) | 1u},   // only the exponent counts
        {16384.0f, (uint32_t(127) << 23) | 1u},    // just above 1
        {3e38f, (uint32_t(254 - 14) << 23) | 1u},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(std::bit_cast<uint32_t>(qGetRelativeEpsilon(c.fMagnitude)), c.uBits) << c.fMagnitude;
}

TEST(qVecGeometry, OrthogonalityAndCollinearityTests)
{
    qCVec3 const vZero;
    EXPECT_TRUE(vZero.IsOrthogonal(vZero));  // 0 < the smallest denormal
    EXPECT_TRUE(qCVec3::UnitX.IsOrthogonal(qCVec3(0, 5, 3)));
    EXPECT_FALSE(qCVec3::UnitX.IsOrthogonal(qCVec3(0.001f, 1, 0)));
    EXPECT_TRUE(qCVec3::UnitX.IsOrthogonal(qCVec3(0.001f, 1, 0), 0.01f));
    EXPECT_FALSE(qCVec3::UnitX.IsOrthogonal(qCVec3(0.01f, 1, 0), 0.01f));  // strict

    EXPECT_TRUE(qCVec3(1, 0, 0).IsCollinear(qCVec3(-2, 0, 0)));  // the dot's sign is ignored
    EXPECT_TRUE(qCVec3(1, 2, 3).IsCollinear(qCVec3(2, 4, 6)));
    EXPECT_TRUE(qCVec3(1, 0, 0).IsCollinear(qCVec3(1, 0.01f, 0)));    // 5e-5 below 2^-14
    EXPECT_FALSE(qCVec3(1, 0, 0).IsCollinear(qCVec3(1, 0.1f, 0)));
    EXPECT_TRUE(qCVec3(1, 0, 0).IsCollinear(qCVec3(1, 0.1f, 0), 0.01f));

    struct
    {
        qCVec3 v;
        bool bX, bY, bZ, bOne;
    } const aCases[] = {
        {{3, 0, 0}, true, false, false, true},
        {{0, -2, 0}, false, true, false, true},
        {{0, 0, 0.5f}, false, false, true, true},
        {{1, 1, 0}, false, false, false, false},
        {{1, 0.02f, 0}, false, false, false, false},
        {{0, 0, 0}, true, true, true, true},
    };
    for (auto const& c : aCases)
    {
        EXPECT_EQ(c.v.IsCollinearToX(), c.bX) << c.v.m_fX << "," << c.v.m_fY << "," << c.v.m_fZ;
        EXPECT_EQ(c.v.IsCollinearToY(), c.bY);
        EXPECT_EQ(c.v.IsCollinearToZ(), c.bZ);
        EXPECT_EQ(c.v.IsCollinearToOneAxis(), c.bOne);
    }
    EXPECT_TRUE(qCVec3(1, 0.02f, 0).IsCollinearToOneAxis(0.001f));
}

TEST(qVecGeometry, BaseTestsUseAFixedTolerance)
{
    qCVec3 const x = qCVec3::UnitX, y = qCVec3::UnitY, z = qCVec3::UnitZ;
    EXPECT_TRUE(qCVec3::IsBaseOrthonormal(x, y, z));
    EXPECT_TRUE(qCVec3::IsBaseNormal(x, y, qCVec3(0, 0, 1.0004f)));    // |v|^2 - 1 = 0.0008
    EXPECT_FALSE(qCVec3::IsBaseNormal(x, y, qCVec3(0, 0, 1.001f)));
    EXPECT_TRUE(qCVec3::IsBaseOrthogonal(x * 2, y * 3, z * 4));
    EXPECT_FALSE(qCVec3::IsBaseOrthonormal(x * 2, y * 3, z * 4));
    EXPECT_FALSE(qCVec3::IsBaseOrthogonal(x, qCVec3(0.002f, 1, 0), z));
    EXPECT_TRUE(qCVec3::IsBaseOrthogonal(x, qCVec3(0.002f, 1, 0), z, 0.01f));

    qCVec3 const vSkew(1, 1, 0);
    EXPECT_TRUE(qCVec3::TestBasePropertiesT<qSBaseProperty::None>(vSkew, vSkew, vSkew));
    EXPECT_TRUE(qCVec3::TestBasePropertiesT<qSBaseProperty::Orthogonal>(x * 2, y, z));
    EXPECT_FALSE(qCVec3::TestBasePropertiesT<qSBaseProperty::Orthonormal>(x * 2, y, z));
    EXPECT_TRUE(qCVec3::TestBasePropertiesT<qSBaseProperty::Normal>(x, x, x));
    EXPECT_FALSE(qCVec3::TestBasePropertiesT<qSBaseProperty::Orthogonal>(x, x, x));
}

TEST(qVecGeometry, MovingPointsTowardsAndAwayFromOthers)
{
    qCVec3 const vRef(1, 1, 1);
    struct
    {
        qCVec3 v;
        float fDistance;
        bool bMoved;
        qCVec3 vResult;
    } const aAtLeast[] = {
        {{1.5f, 1, 1}, 2, true, {3, 1, 1}},         // pushed out to the distance
        {{4, 1, 1}, 2, false, {4, 1, 1}},           // a component already beyond
        {{2.9f, 2.9f, 1}, 2, false, {2.9f, 2.9f, 1}},  // components within, length beyond
        {{1, 1, 1}, 2, false, {1, 1, 1}},           // on the reference: no direction, stays
    };
    for (auto const& c : aAtLeast)
    {
        qCVec3 v = c.v;
        EXPECT_EQ(v.SelfSetAtLeastDistant(vRef, c.fDistance), c.bMoved);
        EXPECT_EQ(v, c.vResult);
    }

    struct
    {
        qCVec3 v;
        float fDistance;
        bool bMoved;
        qCVec3 vResult;
    } const aNoMore[] = {
        {{1, 5, 1}, 2, true, {1, 3, 1}},
        {{1, 2, 1}, 2, false, {1, 2, 1}},
        {{1, 1, 1}, 0, true, {1, 1, 1}},            // within 1e-12: set on the reference
    };
    for (auto const& c : aNoMore)
    {
        qCVec3 v = c.v;
        EXPECT_EQ(v.SelfSetNoMoreDistant(vRef, c.fDistance), c.bMoved);
        EXPECT_EQ(v, c.vResult);
    }

    qCVec3 v;
    EXPECT_TRUE(v.SetCloser({0, 0, 0}, {3, 4, 0}, 6));  // a step past the target lands on it
    EXPECT_EQ(v, qCVec3(3, 4, 0));
    EXPECT_FALSE(v.SetCloser({0, 0, 0}, {3, 4, 0}, 1));
    EXPECT_FLOAT_EQ(v.m_fX, 0.6f);
    EXPECT_FLOAT_EQ(v.m_fY, 0.8f);
    EXPECT_TRUE(v.SetCloser({2, 2, 2}, {2, 2, 2}, 0));
    qCVec3 w(0, 0, 0);
    EXPECT_FALSE(w.SelfSetCloser({0, 10, 0}, 4));
    EXPECT_TRUE(w.SelfSetCloser({0, 10, 0}, 6));
    EXPECT_EQ(w, qCVec3(0, 10, 0));
}

TEST(qVecGeometry, ProjectionsAndBases)
{
    qCVec3 const v(3, 4, 5);
    qCVec3 vCol, vOrtho;
    v.ExtractOrthogonalAndColinear(qCVec3::UnitY, vCol, vOrtho);
    EXPECT_EQ(vCol, qCVec3(0, 4, 0));
    EXPECT_EQ(vOrtho, qCVec3(3, 0, 5));
    EXPECT_EQ(v.ExtractColinear(qCVec3::UnitZ), qCVec3(0, 0, 5));
    EXPECT_EQ(v.ExtractOrthogonal(qCVec3::UnitZ), qCVec3(3, 4, 0));

    qCVec3 vRight, vUp;
    qCVec3::BuildBaseFromAtBestUp(vRight, vUp, qCVec3::UnitZ, qCVec3(0, 2, 0.5f));
    EXPECT_EQ(vRight, qCVec3::UnitX);  // right = up x at, normalised
    EXPECT_EQ(vUp, qCVec3::UnitY);
}

TEST(qVecGeometry, SegmentNearestPoint)
{
    qCVec3 const a(0, 0, 0), b(4, 0, 0);
    struct
    {
        qCVec3 p;
        float t;
        unsigned int uResult;
        qCVec3 vOut;
    } const aCases[] = {
        {{-1, 3, 0}, 0, 0, a},
        {{9, 1, 0}, 1, 1, b},           // beyond b
        {{1, 5, 0}, 0.25f, 2, {1, 0, 0}},
        {{4, 2, 0}, 1, 1, b},           // exactly at b's end
    };
    for (auto const& c : aCases)
    {
        qCVec3 vOut;
        EXPECT_EQ(qGetSegmentNearestPointLerp(a, b, c.p), c.t);
        EXPECT_EQ(qGetSegmentNearestPoint(a, b, c.p, vOut), c.uResult);
        EXPECT_EQ(vOut, c.vOut);
    }
    qCVec3 vOut(9, 9, 9);
    EXPECT_EQ(qGetSegmentNearestPoint(a, a, {1, 1, 1}, vOut), 0u);  // degenerate segment
    EXPECT_EQ(vOut, a);
}

TEST(qVecGeometry, SmoothingAndDeadZonesWorkPerComponent)
{
    qCVec3 const v = qSmoothTimeLerp(qCVec3(0, 10, 5), qCVec3(10, 10.05f, 0), 2.0f, 0.25f, 0.1f);
    EXPECT_NEAR(v.m_fX, 5.0f, 1e-6f);
    EXPECT_EQ(v.m_fY, 10.05f);          // within epsilon: lands on b
    EXPECT_NEAR(v.m_fZ, 2.5f, 1e-6f);
    EXPECT_EQ(qSmoothTimeLerp(qCVec3(0, 0, 0), qCVec3(1, 2, 3), 0.0f, 0.5f, 0.0f), qCVec3(1, 2, 3));
    qCVec3 const w = qSmoothTimeLerp(qCVec3(0, 0, 0), qCVec3(4, 4, 4), qCVec3(1, 0, 0.5f), 0.5f, 0.0f);
    EXPECT_NEAR(w.m_fX, 2.0f, 1e-6f);
    EXPECT_EQ(w.m_fY, 4.0f);            // rate 0: b
    EXPECT_NEAR(w.m_fZ, 1.0f, 1e-6f);
    qCVec2 const u = qSmoothTimeLerp(qCVec2(0, 8), qCVec2(4, 0), 0.5f, 1.0f, 0.0f);
    EXPECT_NEAR(u.m_fX, 2.0f, 1e-6f);
    EXPECT_NEAR(u.m_fY, 4.0f, 1e-6f);

    EXPECT_EQ(qDeadZone0(qCVec2(0.05f, -0.5f), 0.1f), qCVec2(0, -0.5f));
    EXPECT_EQ(qDeadZone0(qCVec2(0.1f, -0.1f), 0.1f), qCVec2(0, 0));  // the radius itself is inside
    EXPECT_EQ(qDeadZone0(qCVec2(0.3f, 0.3f), qCVec2(0.5f, 0.2f)), qCVec2(0, 0.3f));
}

TEST(qVecGeometry, PointInTriangleClassesSidesAgainstAnAbsoluteThreshold)
{
    qCVec2 const a(0, 0), b(4, 0), c(0, 4);
    // Counter-clockwise, inside values are positive, so a point on an edge or
    // a vertex (a value of 0, classed "below") is outside; clockwise, inside
    // values are all below 0.01 and edges and vertices count as inside.
    struct
    {
        qCVec2 p;
        bool bInsideCcw, bInsideCw;
    } const aCases[] = {
        {{1, 1}, true, true},
        {{5, 5}, false, false},
        {{-1, 1}, false, false},
        {{0, 0}, false, true},
        {{2, 0}, false, true},
        {{2, 2}, false, true},
        {{2, 2.002f}, false, true},     // just outside, yet within the 0.01 threshold
    };
    for (auto const& cs : aCases)
    {
        EXPECT_EQ(qCVec2::IsPointInTriangle(cs.p, a, b, c), cs.bInsideCcw) << cs.p.m_fX << "," << cs.p.m_fY;
        EXPECT_EQ(qCVec2::IsPointInTriangle(cs.p, a, c, b), cs.bInsideCw) << cs.p.m_fX << "," << cs.p.m_fY;
    }
}

namespace
{
// An independent answer for triangles in general position: some edges cross,
// or one triangle holds a vertex of the other.
bool _qSegmentsCross(qCVec2 const& a, qCVec2 const& b, qCVec2 const& c, qCVec2 const& d)
{
    auto const fnSide = [](qCVec2 const& p, qCVec2 const& q, qCVec2 const& r) {
        return (q.m_fX - p.m_fX) * (r.m_fY - p.m_fY) - (q.m_fY - p.m_fY) * (r.m_fX - p.m_fX);
    };
    return (fnSide(a, b, c) > 0) != (fnSide(a, b, d) > 0) && (fnSide(c, d, a) > 0) != (fnSide(c, d, b) > 0);
}
bool _qContains(qCVec2 const (&t)[3], qCVec2 const& p)
{
    auto const fnSide = [](qCVec2 const& u, qCVec2 const& v, qCVec2 const& r) {
        return (v.m_fX - u.m_fX) * (r.m_fY - u.m_fY) - (v.m_fY - u.m_fY) * (r.m_fX - u.m_fX);
    };
    bool const b0 = fnSide(t[0], t[1], p) > 0, b1 = fnSide(t[1], t[2], p) > 0, b2 = fnSide(t[2], t[0], p) > 0;
    return b0 == b1 && b1 == b2;
}
bool _qBruteOverlap(qCVec2 const (&t1)[3], qCVec2 const (&t2)[3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (_qSegmentsCross(t1[i], t1[(i + 1) % 3], t2[j], t2[(j + 1) % 3]))
                return true;
    return _qContains(t1, t2[0]) || _qContains(t2, t1[0]);
}
} // namespace

TEST(qVecGeometry, TriangleOverlap)
{
    qCVec2 const p1(0, 0), q1(2, 0), r1(0, 2);
    EXPECT_TRUE(qCVec2::ComputeTriangleOverlap(p1, q1, r1, {2, 0}, {4, 0}, {3, 2}));     // one shared vertex
    EXPECT_TRUE(qCVec2::ComputeTriangleOverlap(p1, q1, r1, {2, 0}, {0, 2}, {2, 2}));     // a shared edge
    EXPECT_TRUE(qCVec2::ComputeTriangleOverlap(p1, r1, q1, {0.5f, 0.5f}, {1, 0.5f}, {0.5f, 1}));  // one inside, clockwise
    EXPECT_FALSE(qCVec2::ComputeTriangleOverlap(p1, q1, r1, {2, 2}, {3, 2}, {2, 3}));
    EXPECT_FALSE(qCVec2::ComputeTriangleOverlap(p1, q1, r1, {3, 0}, {4, 0}, {3, 1}));

    // Random triangles in general position agree with an independent test, in
    // both windings of each triangle.
    qCRandom oRandom;
    oRandom.m_uSeed = 12345;
    int iOverlaps = 0;
    for (int i = 0; i < 4000; ++i)
    {
        qCVec2 t1[3], t2[3];
        for (auto& v : t1)
            v = {oRandom.GetFloat(0, 10), oRandom.GetFloat(0, 10)};
        for (auto& v : t2)
            v = {oRandom.GetFloat(0, 10), oRandom.GetFloat(0, 10)};
        bool const bExpected = _qBruteOverlap(t1, t2);
        iOverlaps += bExpected;
        ASSERT_EQ(qCVec2::ComputeTriangleOverlap(t1[0], t1[1], t1[2], t2[0], t2[1], t2[2]), bExpected) << i;
        ASSERT_EQ(qCVec2::ComputeTriangleOverlap(t1[0], t1[2], t1[1], t2[0], t2[2], t2[1]), bExpected) << i;
        ASSERT_EQ(qCVec2::ComputeTriangleOverlap(t2[1], t2[2], t2[0], t1[0], t1[1], t1[2]), bExpected) << i;
    }
    EXPECT_GT(iOverlaps, 500);  // both answers were exercised
    EXPECT_LT(iOverlaps, 3500);
}

TEST(qVecGeometry, SegmentsAndLines)
{
    qCVec2 vOut;
    EXPECT_TRUE(qCVec2::SegmentIntersect({0, 0}, {2, 2}, {0, 2}, {2, 0}, 0.0f));
    EXPECT_FALSE(qCVec2::SegmentIntersect({0, 0}, {0.9f, 0.9f}, {0, 2}, {2, 0}, 0.0f));  // stops short
    // An end touching the other segment: a value of 0 is below a positive
    // epsilon and above a negative one.
    EXPECT_FALSE(qCVec2::SegmentIntersect({0, 0}, {1, 1}, {0, 2}, {2, 0}, 0.01f));
    EXPECT_TRUE(qCVec2::SegmentIntersect({0, 0}, {1, 1}, {0, 2}, {2, 0}, -0.01f));
    EXPECT_FALSE(qCVec2::SegmentIntersect({0, 0}, {2, 0}, {0, 1}, {2, 1}, 0.0f));    // parallel
    EXPECT_TRUE(qCVec2::GetSegmentsIntersection({0, 0}, {2, 2}, {0, 2}, {2, 0}, vOut, 0.0f));
    EXPECT_EQ(vOut, qCVec2(1, 1));

    EXPECT_TRUE(qCVec2::GetLinesIntersection({0, 1}, {2, 1}, {3, -5}, {3, 5}, vOut));  // second vertical
    EXPECT_EQ(vOut, qCVec2(3, 1));
    EXPECT_TRUE(qCVec2::GetLinesIntersection({-1, 0}, {-1, 7}, {0, 0}, {1, 2}, vOut));  // first vertical
    EXPECT_EQ(vOut, qCVec2(-1, -2));
    EXPECT_FALSE(qCVec2::GetLinesIntersection({0, 0}, {0, 1}, {1, 0}, {1, 1}, vOut));   // both vertical
    // Parallel lines have no point to give; the result is no longer a
    // non-finite point reported as found.
    vOut = {7, 7};
    EXPECT_FALSE(qCVec2::GetLinesIntersection({0, 0}, {1, 1}, {0, 1}, {1, 2}, vOut));
    EXPECT_EQ(vOut, qCVec2(7, 7));
}

TEST(qVecGeometry, RescaleMapsBothComponentsWithoutClamping)
{
    EXPECT_EQ(qCVec2::Rescale({0.5f, 2}, 0, 1, 10, 20), qCVec2(15, 30));
    qCVec2 v(-1, 0);
    v.SelfRescale(-1, 1, 0, 100);
    EXPECT_EQ(v, qCVec2(0, 50));
}
