// The closed-form geometry functions at their boundaries.
#include "Common/Math/qGeometry.h"

#include "Common/Math/qShapes.h"

#include <gtest/gtest.h>

#include <cmath>

// Checks box, cone, sphere, plane, circle and segment functions against answers worked out by
// hand, with inputs placed just on either side of each limit. Most tests loop over a table of rows
// and stream a row's inputs or name into the failure text, so a broken case can be found without a
// debugger. Outputs are often preset to -1 or 9, values the functions would not give, to tell a
// written result from an untouched one. The tests share no state, so they can run alone or in any
// order.
TEST(qGeometry, SegmentIntersectsAABoxTable)
{
    qCVec3 const vMin(0, 0, 0), vMax(1, 1, 1);
    struct
    {
        qCVec3 a, b;
        bool bResult;
        float fT;   // entry parameter, when true
    } const aCases[] = {
        {{-1, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, true, 0.5f},
        {{2, 0.5f, 0.5f}, {0, 0.5f, 0.5f}, true, 0.5f},          // the other direction
        {{0.5f, 0.5f, 0.5f}, {3, 3, 3}, true, 0.0f},             // starts inside
        {{-1, 1, 0.5f}, {2, 1, 0.5f}, true, 1.0f / 3.0f},        // in the face plane y = 1, across the face
        {{-1, 0, 0}, {-1, 1, 1}, false, 0},                      // parallel to x, outside the slab
        {{0.5f, 2, 0.5f}, {0.5f, 1.5f, 0.5f}, false, 0},         // short of the box
        {{-1, 2, 0.5f}, {2, -1.01f, 0.5f}, true, 1.0f / 3.0f},   // across the corner region, entering at x = 0
        {{-1, 3.1f, 0.5f}, {3.1f, -1, 0.5f}, false, 0},          // misses the corner (x + y = 2.1)
        {{0.25f, 0.25f, 0.25f}, {0.25f, 0.25f, 0.25f}, true, 0}, // a point inside
    };
    for (auto const& c : aCases)
    {
        // Reset for each row, because a hit would otherwise leave its parameter behind and the
        // next miss would fail the check for -1.
        float t = -1;
        // Three expectations run per row, and the trace adds the segment's x and y to whichever of
        // them fails.
        SCOPED_TRACE(testing::Message() << c.a.m_fX << "," << c.a.m_fY << " -> " << c.b.m_fX << "," << c.b.m_fY);
        EXPECT_EQ(qGeometry::SegmentIntersectsAABox(c.a, c.b, vMin, vMax, &t), c.bResult);
        if (c.bResult)
        {
            // The entry is the latest of the per-axis entries. From (-1, 2) to (2, -1.01), y comes
            // down to 1 at 1 / 3.01 = 0.332 and x reaches 0 at 1 / 3, so 1 / 3 is expected.
            EXPECT_NEAR(t, c.fT, 1e-6f);
        }
        else
        {
            EXPECT_EQ(t, -1.0f) << "untouched";
        }
        // The parameter is optional: passing null must not change the answer.
        EXPECT_EQ(qGeometry::SegmentIntersectsAABox(c.a, c.b, vMin, vMax, nullptr), c.bResult);
    }
}

TEST(qGeometry, BoxesAndConesAgainstHalfSpaces)
{
    qCVec3 const vMin(0, 0, 0), vMax(1, 2, 3);
    struct
    {
        qCVec3 n;
        float d;
        bool bResult;
    } const aBoxes[] = {
        {{1, 0, 0}, 0.0f, false},   // the box touches x = 0 from the positive side
        {{1, 0, 0}, 0.01f, true},
        {{-1, 0, 0}, -1.0f, false},
        {{-1, 0, 0}, -0.99f, true},
        {{0, 0, 2}, 0.5f, true},    // an unnormalised normal
        {{1, 1, 1}, 0.0f, false},
        {{-1, -1, -1}, -6.0f, false},
        {{-1, -1, -1}, -5.9f, true},
    };
    // A row is true when the smallest dot product of n with a corner is strictly below d. For n =
    // (-1, -1, -1) the corner (1, 2, 3) gives -6, so d = -6 only touches and d = -5.9 cuts.
    for (auto const& c : aBoxes)
        EXPECT_EQ(qGeometry::AABoxIntersectsHalfSpace(vMin, vMax, c.n, c.d), c.bResult)
            << c.n.m_fX << " " << c.n.m_fY << " " << c.n.m_fZ << " " << c.d;
    // The plane x = 0.5 cuts the box; only the unnormalised normal's length decides.
    EXPECT_FALSE(qGeometry::AABoxIntersectsHalfSpace(vMin, vMax, {0.5f, 0, 0}, {0.5f, 0.09f, 0}, {0.5f, 0, 1}))
        << "a normal of squared length 0.0081";
    // The edges (0, 0.1, 0) and (0, 0, 1.01) from the first point give the normal (0.101, 0, 0),
    // squared length 0.0102. That is just long enough to be accepted, where 0.0081 was not.
    EXPECT_TRUE(qGeometry::AABoxIntersectsHalfSpace(vMin, vMax, {0.5f, 0, 0}, {0.5f, 0.1f, 0}, {0.5f, 0, 1.01f}));
    // The same edges moved to x = 0, so the normal is long enough and the false comes from the box
    // having nothing strictly below the plane.
    EXPECT_FALSE(qGeometry::AABoxIntersectsHalfSpace(vMin, vMax, {0, 0, 0}, {0, 0.1f, 0}, {0, 0, 1.01f})) << "touching";

    // Apex at y = 5 opening down, height 2, 45 degrees: the base rim reaches y = 3.
    qCVec3 const vApex(0, 5, 0), vDown(0, -1, 0);
    // The tangent of this angle is 1, so the base radius equals the height: a disc of radius 2
    // around (0, 3, 0).
    float const fQuarter = 0.78539819f;
    struct
    {
        qCVec3 n;
        float d;
        bool bResult;
    } const aCones[] = {
        {{0, 1, 0}, 5.0f, true},    // apex on the plane
        {{0, 1, 0}, 3.0f, false},   // the base touches the plane: not strictly below
        {{0, 1, 0}, 3.01f, true},
        {{1, 0, 0}, 2.01f, true},   // the rim reaches x = 2
        {{1, 0, 0}, -1.99f, true},  // the rim reaches x = -2
        {{1, 0, 0}, -2.01f, false},
        {{1, 0, 0}, -1.0f, true},
        {{0, -1, 0}, -5.0f, true},  // apex on the plane, facing the other way
        {{0, -1, 0}, -5.01f, false},
    };
    // Apex and base follow different rules. The apex counts when it lies on the plane, as with n =
    // (0, -1, 0) and d = -5, while the base has to reach strictly below it, so d = 3 with n = (0,
    // 1, 0) is false.
    for (auto const& c : aCones)
        EXPECT_EQ(qGeometry::ConeIntersectsHalfSpace(vApex, vDown, 2, fQuarter, c.n, c.d), c.bResult)
            << c.n.m_fX << " " << c.n.m_fY << " " << c.n.m_fZ << " " << c.d;
}

TEST(qGeometry, ThreePlanes)
{
    qCVec3 p(9, 9, 9);
    EXPECT_TRUE(qGeometry::Compute3PlanesIntersection({1, 0, 0}, 1, {0, 1, 0}, 2, {0, 0, 1}, 3, p));
    EXPECT_EQ(p, qCVec3(1, 2, 3));
    // The normals need not be unit vectors. 2y = 4 gives y = 2, x + y = 2 then gives x = 0, and -z
    // = 1 gives z = -1.
    EXPECT_TRUE(qGeometry::Compute3PlanesIntersection({1, 1, 0}, 2, {0, 2, 0}, 4, {0, 0, -1}, 1, p));
    EXPECT_EQ(p, qCVec3(0, 2, -1));
    // Preset again so that the last check proves that neither refused call wrote the point.
    p = {9, 9, 9};
    EXPECT_FALSE(qGeometry::Compute3PlanesIntersection({1, 0, 0}, 1, {2, 0, 0}, 3, {0, 0, 1}, 3, p)) << "two parallel planes";
    // These planes are at right angles and do meet, but 1e-3 * 1e-2 * 1e-2 is too small a
    // determinant. Short normals can therefore cause a refusal, whatever their angles.
    EXPECT_FALSE(qGeometry::Compute3PlanesIntersection({1e-3f, 0, 0}, 1, {0, 1e-2f, 0}, 1, {0, 0, 1e-2f}, 1, p))
        << "determinant 1e-7";
    EXPECT_EQ(p, qCVec3(9, 9, 9));
}

// The boundary cases every caller leans on, one row each.
TEST(qGeometry, FixedCasesAtTheBoundaries)
{
    // The default constructor supplies the zeros here; the vector serves as box minimum, start of
    // the sweeps and cone apex.
    qCVec3 const vZero, vOne(1, 1, 1);
    qCVec3 p;
    qCVec2 v2;
    float t = -1, t1 = 0, t2 = 0;
    // The functions run while this table is being built, and the loop below only compares stored
    // results. The sphere radii bracket the exact distances from the box: 1 to the face, 1.4142 to
    // the edge and 1.7321 to the corner. The sphere behind the apex is 1.2 from it but only about
    // 0.86 from the extended side line, so a radius of 1 would pass a test against that line
    // alone.
    struct
    {
        char const* szCase;
        bool bGot, bWant;
    } const aCases[] = {
        {"three coordinate planes", qGeometry::Compute3PlanesIntersection({1, 0, 0}, 1, {0, 1, 0}, 2, {0, 0, 1}, 3, p), true},
        {"two parallel planes", qGeometry::Compute3PlanesIntersection({0, 1, 0}, 1, {0, 2, 0}, 2, {0, 0, 1}, 3, p), false},
        {"a segment in the face z = 1", qGeometry::SegmentIntersectsAABox({-1, 0.5f, 1}, {2, 0.5f, 1}, vZero, vOne, &t), true},
        {"parallel to x outside the slab", qGeometry::SegmentIntersectsAABox({-1, 2, 0.5f}, {2, 2, 0.5f}, vZero, vOne, nullptr),
         false},
        {"a sphere touching a face", qGeometry::AABoxIntersectsSphere(vZero, vOne, {2, 0.5f, 0.5f}, 1.0f), true},
        {"a sphere short of the face", qGeometry::AABoxIntersectsSphere(vZero, vOne, {2, 0.5f, 0.5f}, 0.999f), false},
        {"a sphere reaching an edge", qGeometry::AABoxIntersectsSphere(vZero, vOne, {2, 2, 0.5f}, 1.42f), true},
        {"a sphere short of an edge", qGeometry::AABoxIntersectsSphere(vZero, vOne, {2, 2, 0.5f}, 1.41f), false},
        {"a sphere reaching a corner", qGeometry::AABoxIntersectsSphere(vZero, vOne, {2, 2, 2}, 1.74f), true},
        {"a sphere short of a corner", qGeometry::AABoxIntersectsSphere(vZero, vOne, {2, 2, 2}, 1.72f), false},
        {"a small sphere inside", qGeometry::AABoxIntersectsSphere(vZero, vOne, {0.5f, 0.5f, 0.5f}, 0.01f), true},
        {"a sphere holding the box", qGeometry::AABoxIntersectsSphere(vZero, vOne, {-3, 0, 0}, 9.0f), true},
        {"segments meeting at an end", qIntersect::LineLine({0, 0}, {1, 0}, {1, -1}, {1, 1}, v2), true},
        {"parallel segments", qIntersect::LineLine({0, 0}, {1, 0}, {0, 1}, {1, 1.0000001f}, v2), false},
        {"a sweep slower than 0.01", qGeometryXZ::SweepCircleCircle(vZero, 1, {0.0099f, 0, 0}, {5, 0, 0}, 1, t1, t2), false},
        {"never a box against a cone", qIntersect::AABox_Cone(vZero, vOne, vZero, {0, 1, 0}, 5, 0.5f), false},
        // L = 1.2 behind the apex: the side-line step would say true.
        {"a sphere behind the apex", qGeometry::SphereIntersectsCone({0.7730612f, -0.9178106f, 0}, 1, vZero, {0, 1, 0}, 5, 0.1f),
         false},
    };
    for (auto const& c : aCases)
        EXPECT_EQ(c.bGot, c.bWant) << c.szCase;
    // List initialisers are evaluated in order, so these outputs come from the rows that
    // succeeded. The refused rows that follow, parallel planes and parallel segments, were given
    // the same p and v2 and must have left them alone.
    EXPECT_EQ(p, qCVec3(1, 2, 3));
    // The segment in the face z = 1 runs from x = -1 to x = 2 and enters at x = 0, a third of the
    // way.
    EXPECT_NEAR(t, 1.0f / 3.0f, 1e-6f);
    EXPECT_EQ(v2, qCVec2(1, 0));

    // The centres are 0.5 apart with radii adding up to 2, so contact began before the sweep: |t -
    // 0.5| = 2 gives -1.5 and 2.5. A negative first time is thus a valid answer that callers must
    // expect.
    ASSERT_TRUE(qGeometryXZ::SweepCircleCircle(vZero, 1, {1, 0, 0}, {0.5f, 0, 0}, 1, t1, t2)) << "overlapping circles";
    EXPECT_LT(t1, 0.0f);
    EXPECT_GT(t2, 0.0f);
    ASSERT_TRUE(qGeometryXZ::SweepCircleCircle(vZero, 1, {10, 0, 0}, {5, 0, 0}, 1, t1, t2));
    // The moving centre is at 10t and the other at 5, so they are 2 apart at t = 0.3 and again at
    // t = 0.7.
    EXPECT_NEAR(t1, 0.3f, 1e-6f);
    EXPECT_NEAR(t2, 0.7f, 1e-6f);
    // At the closest moment the centres are still 2.1 apart in y, more than the radii's sum of 2.
    EXPECT_FALSE(qGeometryXZ::SweepCircleCircle(vZero, 1, {10, 0, 0}, {5, 2.1f, 0}, 1, t1, t2)) << "y takes part";
}

TEST(qGeometry, TimeOfImpactAgainstASegment)
{
    struct
    {
        qCVec2 p, d, q, e;
        float fWant;
    } const aCases[] = {
        {{0, 0}, {2, 0}, {1, -1}, {0, 2}, 0.5f},
        {{0, 0}, {-2, 0}, {-1, -1}, {0, 2}, 0.5f},     // along -X: once a division by a zero y
        {{0, 0}, {0, -4}, {-1, -1}, {2, 0}, 0.25f},    // no x part: along y
        {{0, 0}, {2, 0}, {1, 0.5f}, {0, 2}, 1.0f},     // passes below the segment
        {{0, 0}, {2, 0}, {3, -1}, {0, 2}, 1.0f},       // beyond the step
        {{0, 0}, {2, 0}, {0, 1}, {4, 0}, 1.0f},        // parallel
    };
    // Each row is a start p with a step d against a segment from q to q + e, and the result is the
    // fraction of the step that can be made. A miss gives 1, the whole step. In the third row y
    // falls by 4 per step and meets y = -1 at 0.25.
    for (auto const& c : aCases)
        EXPECT_NEAR(qIntersect::ComputeTimeOfImpact(c.p, c.d, c.q, c.e, 0.01f), c.fWant, 1e-6f)
            << c.d.m_fX << "," << c.d.m_fY << " against " << c.q.m_fX << "," << c.q.m_fY;
}

TEST(qGeometry, BoundingVolumes)
{
    // The cone's sphere passes through its apex and its base rim at every angle.
    qCVec3 const vApex(1, 2, 3), vAxis(0, 0.6f, 0.8f), vSide(1, 0, 0);
    for (float fAngle : {0.1f, 0.3f, 0.78539819f, 1.0f, 1.3f})
    {
        qCVec3 c;
        float r;
        qGeometry::ComputeConeBoundingSphere(vApex, vAxis, 2.0f, fAngle, c, r);
        // The axis has unit length and the side vector is perpendicular to it, so this point lies
        // exactly on the base rim, at radius height * tan(angle).
        qCVec3 const vRim = vApex + vAxis * 2.0f + vSide * (std::tan(fAngle) * 2.0f);
        // The tolerance scales with r because the radius grows steeply with the angle, from about
        // 1.01 at 0.1 to about 14 at 1.3.
        EXPECT_NEAR((c - vApex).GetNorm(), r, 1e-4f * r) << fAngle;
        EXPECT_NEAR((c - vRim).GetNorm(), r, 1e-4f * r) << fAngle;
    }
    qCVec3 vMin, vMax;
    auto const Near = [](qCVec3 const& a_a, qCVec3 const& a_b) { return (a_a - a_b).GetNorm() < 1e-5f; };
    // Height 2 at 45 degrees gives a base radius of 2 around (1, 4, 3). The apex sets the lowest y
    // and the rim sets the other five bounds.
    qGeometry::ComputeConeBoundingAABox(vApex, {0, 1, 0}, 2.0f, 0.78539819f, vMin, vMax);
    EXPECT_TRUE(Near(vMin, {-1, 2, 1}) && Near(vMax, {3, 4, 5}));
    qGeometry::ComputeConeBoundingAABox(vApex, {0, -1, 0}, 2.0f, 0.78539819f, vMin, vMax);
    EXPECT_TRUE(Near(vMin, {-1, 0, 1}) && Near(vMax, {3, 2, 5}));
    // A slanted axis: the apex bounds one side, the rim's reach per axis the other.
    qGeometry::ComputeConeBoundingAABox(vApex, {0.6f, 0.8f, 0}, 1.0f, 0.1f, vMin, vMax);
    // The height is 1, so this is the base radius. The rim reaches fR * sqrt(1 - a * a) along an
    // axis where the cone's direction has component a: 0.8 fR in x, 0.6 fR in y and the full fR in
    // z.
    float const fR = std::tan(0.1f);
    EXPECT_TRUE(Near(vMin, {1, 2, 3 - fR}) && Near(vMax, {1.6f + 0.8f * fR, 2.8f + 0.6f * fR, 3 + fR}));

    qCMatrix4 m;
    // The rows turn the local y axis onto world x and move the origin to x = 1.
    m.SetRow(0, {0, -1, 0});
    m.SetRow(1, {1, 0, 0});
    m.SetRow(3, {1, 0, 0});
    // Along its axis the cylinder runs from 1 - 1 = 0 to 1 + 2 = 3 in x. The radius 0.5 widens
    // only y and z, as the flat ends add nothing in x.
    qGeometry::ComputeCylinderBoundingAABox(m, 2.0f, -1.0f, 0.5f, vMin, vMax);
    EXPECT_EQ(vMin, qCVec3(0, -0.5f, -0.5f));
    EXPECT_EQ(vMax, qCVec3(3, 0.5f, 0.5f));

    qCVec3 c;
    float r;
    // The box's centre and half its diagonal.
    struct
    {
        qCVec3 m_vMin, m_vMax, m_vCentre;
        float m_fRadius;
    } const aBoxes[] = {
        {{-1, 0, 0}, {1, 2, 1}, {0, 1, 0.5f}, 1.5f},
        {{2, 3, 4}, {2, 3, 4}, {2, 3, 4}, 0.0f},      // a point
        {{0, 0, 0}, {6, 8, 0}, {3, 4, 0}, 5.0f},      // flat
        {{-5, -5, -5}, {-3, -3, -3}, {-4, -4, -4}, 1.7320508f},
    };
    // The first box has the diagonal (2, 2, 1) of length 3, hence the radius 1.5. A box without
    // volume is valid too and gives a radius of 0 if it is a single point.
    for (auto const& b : aBoxes)
    {
        qGeometry::ComputeAABoxBoundingSphere(b.m_vMin, b.m_vMax, c, r);
        EXPECT_EQ(c, b.m_vCentre);
        EXPECT_FLOAT_EQ(r, b.m_fRadius);
    }
}

TEST(qGeometry, PointSetsAreEnclosed)
{
    qCVec3 const aPoints[] = {{1, 0, 0}, {-1, 5, 0}, {0, 0, 1}, {0, -2, -1}, {0.7f, 1, 0.7f}, {0.2f, 3, 0.1f}, {-0.7f, 0, -0.7f}};
    float d2 = 0;
    // Addresses are compared because the function returns a reference into the caller's array. The
    // point (-1, 5, 0) wins with 1 + 25 = 26.
    EXPECT_EQ(&qGeometry::_qGeometry_FindFarestPoint({0, 0, 0}, aPoints, 7, d2), &aPoints[1]);
    EXPECT_FLOAT_EQ(d2, 26.0f);
    // Ties keep the first; the XZ form ignores y.
    EXPECT_EQ(&qGeometry::_qGeometry_FindFarestPointXZ({0, 0, 0}, aPoints, 7, d2), &aPoints[0]);
    EXPECT_FLOAT_EQ(d2, 1.0f);

    // Recognisable values, so that the call with a count of zero can be seen to write nothing. A
    // caller with an empty set keeps its old sphere.
    qCVec3 c(9, 9, 9);
    float r = 9;
    qGeometry::ComputePointsBoundingSphere(aPoints, 0, c, r);
    EXPECT_EQ(r, 9.0f) << "no point: untouched";
    qGeometry::ComputePointsBoundingSphere(aPoints + 2, 1, c, r);
    EXPECT_EQ(c, aPoints[2]);
    EXPECT_EQ(r, 0.0f);
    qGeometry::ComputePointsBoundingSphere(aPoints, 7, c, r);
    // Being enclosed is checked with a little slack for rounding, since points on the surface may
    // come out just outside.
    for (qCVec3 const& v : aPoints)
        EXPECT_LE((v - c).GetSquareNorm(), r * r + 1e-5f);
    // The enclosure check alone would accept a sphere of any size. Two points lie sqrt(51) = 7.14
    // apart, so no sphere can be smaller than 3.57, and this limit keeps the result close to that.
    EXPECT_LT(r, 4.0f) << "the span's half is 3.57";

    qCVec2 c2;
    qGeometry::ComputePointsBoundingCircleXZ(aPoints, 7, c2, r);
    for (qCVec3 const& v : aPoints)
        EXPECT_LE((qCVec2(v.m_fX, v.m_fZ) - c2).GetSquareNorm(), r * r + 1e-5f);
    // The points at x = 1 and x = -1 already force a radius of 1, which leaves a tenth of slack.
    EXPECT_LT(r, 1.1f);
    float h = 0;
    qGeometry::ComputePointsBoundingCylinder(aPoints, 7, c, r, h);
    // The cylinder has to agree with the circle on the ground. In y the points span -2 to 5, which
    // gives the centre 1.5 and the full height, not half of it, of 7.
    EXPECT_EQ(qCVec2(c.m_fX, c.m_fZ), c2);
    EXPECT_FLOAT_EQ(c.m_fY, 1.5f);
    EXPECT_FLOAT_EQ(h, 7.0f);
}

TEST(qGeometry, ConesAgainstSpheresBoxesAndPoints)
{
    qCVec3 const vApex, vUp(0, 1, 0);
    float const fH = 5.0f, fAngle = 0.1f;   // the base radius is 0.5017
    struct
    {
        qCVec3 vCentre;
        float fRadius;
        bool bWant;
    } const aSpheres[] = {
        {{0, 2.5f, 0}, 0.1f, true},         // on the axis
        {{0, 5.9f, 0}, 1.0f, true},         // beyond the base, over the disc
        {{0, 6.1f, 0}, 1.0f, false},        // too far beyond it
        {{1.2f, 5.5f, 0}, 0.86f, true},     // the rim is nearest, 0.859 away
        {{1.2f, 5.5f, 0}, 0.85f, false},
        {{1.5f, 5.5f, 0}, 0.8f, false},
        {{0.55f, 2.5f, 0}, 0.31f, true},    // the side is 0.298 away
        {{0.55f, 2.5f, 0}, 0.29f, false},
        {{0, -0.5f, 0}, 0.6f, true},        // behind the apex, within reach
        {{0, -0.5f, 0}, 0.4f, false},
    };
    // The nearest part of the cone decides: side, base disc, rim or apex. For (0.55, 2.5, 0) the
    // side is 0.55 * cos(0.1) - 2.5 * sin(0.1) = 0.298 away, between the radii 0.29 and 0.31.
    for (auto const& c : aSpheres)
        EXPECT_EQ(qGeometry::SphereIntersectsCone(c.vCentre, c.fRadius, vApex, vUp, fH, fAngle), c.bWant)
            << c.vCentre.m_fX << "," << c.vCentre.m_fY << " r " << c.fRadius;
    EXPECT_TRUE(qGeometry::SphereIntersectsCone(vApex, 0.0f, vApex, vUp, fH, fAngle)) << "the apex itself";

    // Inside the cone's bounding sphere but away from the cone; then near its side.
    EXPECT_FALSE(qGeometry::AABoxIntersectsCone({1.5f, 2.4f, -0.1f}, {1.7f, 2.6f, 0.1f}, vApex, vUp, fH, fAngle));
    // At y = 2.6 the cone is 0.261 wide, so the box's edge at x = 0.2 lies inside it.
    EXPECT_TRUE(qGeometry::AABoxIntersectsCone({0.2f, 2.4f, -0.1f}, {0.4f, 2.6f, 0.1f}, vApex, vUp, fH, fAngle));
    EXPECT_FALSE(qGeometry::AABoxIntersectsCone({10, 0, 0}, {11, 1, 1}, vApex, vUp, fH, fAngle));

    float const fQuarter = 0.78539819f;
    struct
    {
        qCVec3 p;
        bool bWant;
    } const aPoints[] = {
        {{0, 1, 0}, true}, {{1, 1, 0}, true}, {{1.01f, 1, 0}, false}, {{0, -0.01f, 0}, false}, {{0, 2.01f, 0}, false},
        {{0, 2, 0}, true},
    };
    // The cone has its apex at the origin and opens towards +Y. At 45 degrees its radius equals y,
    // and side and base belong to it: (1, 1, 0) is in and (1.01, 1, 0) is out.
    for (auto const& c : aPoints)
        EXPECT_EQ(qGeometry::PointIsInAACone(c.p, fQuarter, 2.0f), c.bWant) << c.p.m_fX << "," << c.p.m_fY;

    // Half angle 0 with a margin: the cylinder of radius m from -m to h + m.
    float const m = 0.25f;
    struct
    {
        qCVec3 p;
        bool bWant;
    } const aCylinder[] = {
        {{0.25f, 1, 0}, true}, {{0, 1, -0.25f}, true}, {{0.18f, 1, 0.18f}, false}, {{0.26f, 1, 0}, false},
        {{0, -0.25f, 0}, true}, {{0, -0.26f, 0}, false}, {{0.25f, 2.25f, 0}, true}, {{0, 2.26f, 0}, false},
    };
    // The point (0.18, 1, 0.18) is 0.2546 from the axis and so out, which shows a round section
    // and not a square one. (0.25, 2.25, 0) is in, so the ends are flat with full width.
    for (auto const& c : aCylinder)
        EXPECT_EQ(qGeometry::PointIsInAACone(c.p, 0.0f, 2.0f, m), c.bWant) << c.p.m_fX << "," << c.p.m_fY << "," << c.p.m_fZ;
    // With an angle the margin moves the apex down by margin / sin(angle).
    EXPECT_TRUE(qGeometry::PointIsInAACone({0.2f, 0, 0}, fQuarter, 2.0f, 0.2f));
    // The apex moves down by 0.2 / 0.7071 = 0.283, which is also the radius at y = 0. So x = 0.2
    // is in and x = 0.3 is out.
    EXPECT_FALSE(qGeometry::PointIsInAACone({0.3f, 0, 0}, fQuarter, 2.0f, 0.2f));
}

TEST(qGeometry, PenetrationsAndDistances)
{
    float const fQuarter = 0.78539819f, s = 0.70710677f;
    struct
    {
        qCVec3 p;
        float fDepth;
        qCVec3 vNormal;
    } const aCone[] = {
        {{0, -0.5f, 0}, -0.5f, {0, -1, 0}},
        {{0, 2.5f, 0}, -0.5f, {0, 1, 0}},
        {{0, 1.9f, 0}, 0.1f, {0, 1, 0}},
        {{0.5f, 1, 0}, 0.35355339f, {s, -s, 0}},
        {{0, 1, -0.5f}, 0.35355339f, {0, -s, -s}},
        {{2, 1, 0}, -0.70710677f, {s, -s, 0}},         // outside the side
        {{0, 0.1f, 0}, 0.070710677f, {s, -s, 0}},      // on the axis: towards +X, never NaN
    };
    // Depth is positive inside and negative outside, measured to the nearest surface. At (0.5, 1,
    // 0) the side is (1 - 0.5) * 0.7071 = 0.354 away and the base a full 1, so the side's normal
    // is returned.
    for (auto const& c : aCone)
    {
        qCVec3 n(9, 9, 9);
        EXPECT_NEAR(qGeometry::ComputePointPenetrationAndNormalInAACone(c.p, fQuarter, 2.0f, n), c.fDepth, 1e-6f)
            << c.p.m_fX << "," << c.p.m_fY << "," << c.p.m_fZ;
        EXPECT_NEAR((n - c.vNormal).GetNorm(), 0.0f, 1e-6f) << c.p.m_fX << "," << c.p.m_fY << "," << c.p.m_fZ;
        // Compared without tolerance: the two functions must give the very same depth, so change
        // them together.
        EXPECT_EQ(qGeometry::ComputePointPenetrationInAACone(c.p, fQuarter, 2.0f),
                  qGeometry::ComputePointPenetrationAndNormalInAACone(c.p, fQuarter, 2.0f, n));
    }

    qCVec3 const vMin(0, 0, 0), vMax(1, 1, 1);
    // The nearest face decides: z = 1 is 0.1 away, x = 0 is 0.2 away.
    EXPECT_NEAR(qGeometry::ComputePointPenetrationInAAbox({0.2f, 0.5f, 0.9f}, vMin, vMax), 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(qGeometry::ComputePointPenetrationInAAbox({1.5f, 0.5f, 0.5f}, vMin, vMax), -0.5f);
    // Only the excess per axis counts: 1 in x, 2 in y and none in z give 1 + 4 = 5.
    EXPECT_FLOAT_EQ(qGeometry::ComputePointSquareDistanceToAAbox({2, 3, 0.5f}, vMin, vMax), 5.0f);
    EXPECT_FLOAT_EQ(qGeometry::ComputePointDistanceToAAbox({-3, 0.5f, -4}, vMin, vMax), 5.0f);
    EXPECT_EQ(qGeometry::ComputePointDistanceToAAbox({0.3f, 0.5f, 0.5f}, vMin, vMax), 0.0f);
    EXPECT_TRUE(qGeometry::PointIsInNegativeHalfPlane({0, 0.99f, 0}, {0, 1, 0}, 1));
    // The half-space is open, so a point on the plane itself is not in it.
    EXPECT_FALSE(qGeometry::PointIsInNegativeHalfPlane({0, 1, 0}, {0, 1, 0}, 1));
}

TEST(qGeometry, LinesAgainstSpheres)
{
    qCVec3 const vCentre;
    float t1 = 0, t2 = 0;
    // The direction has unit length, so the parameters are distances from the start: 5 - 1 and 5 +
    // 1. The assertion ends the test on a miss, as the two values would then mean nothing.
    ASSERT_TRUE(qGeometry::LineIntersectsSphere({-5, 0, 0}, {1, 0, 0}, vCentre, 1, t1, t2));
    EXPECT_FLOAT_EQ(t1, 4.0f);
    EXPECT_FLOAT_EQ(t2, 6.0f);
    EXPECT_TRUE(qGeometry::LineIntersectsSphere({-5, 1, 0}, {1, 0, 0}, vCentre, 1)) << "tangent";
    EXPECT_FALSE(qGeometry::LineIntersectsSphere({-5, 1.01f, 0}, {1, 0, 0}, vCentre, 1));

    struct
    {
        qCVec3 a, b;
        bool bWant;
    } const aSegments[] = {
        {{0, 0, 0}, {2, 0, 0}, true},     // leaves the sphere
        {{1, 0, 0}, {2, 0, 0}, true},     // starts on it
        {{2, 0, 0}, {0, 0, 0}, false},    // enters it
        {{-2, 0, 0}, {2, 0, 0}, false},   // crosses it whole
        {{0, 0, 0}, {0.5f, 0, 0}, false}, // stays inside
    };
    // Without output pointers both functions report only a segment that starts in or on the sphere
    // and ends outside it. Crossing the whole sphere is false, so this is no general overlap test.
    for (auto const& c : aSegments)
    {
        EXPECT_EQ(qGeometry::SegmentIntersectsSphere(c.a, c.b, vCentre, 1), c.bWant) << c.a.m_fX << " -> " << c.b.m_fX;
        EXPECT_EQ(qIntersect::LineSphere(c.a, c.b, vCentre, 1, nullptr, nullptr), c.bWant) << c.a.m_fX << " -> " << c.b.m_fX;
    }

    qCVec3 p1(9, 9, 9), p2(9, 9, 9);
    // The segment that was false with null pointers is true once points are asked for. The exit
    // comes first in p1 and the entry second in p2.
    ASSERT_TRUE(qIntersect::LineSphere({-2, 0, 0}, {2, 0, 0}, vCentre, 1, &p1, &p2)) << "the exit lies in the segment";
    EXPECT_EQ(p1, qCVec3(1, 0, 0));
    EXPECT_EQ(p2, qCVec3(-1, 0, 0));
    EXPECT_FALSE(qIntersect::LineSphere({-2, 0, 0}, {0, 0, 0}, vCentre, 1, &p1, &p2)) << "the exit lies beyond b";
    p1 = qCVec3(9, 9, 9);
    // With p2 null, p1 receives the point nearest to the centre and not the exit, which would be
    // at x = 0.866.
    ASSERT_TRUE(qIntersect::LineSphere({-2, 0.5f, 0}, {2, 0.5f, 0}, vCentre, 1, &p1, nullptr));
    EXPECT_EQ(p1, qCVec3(0, 0.5f, 0)) << "the closest approach";
    p1 = qCVec3(9, 9, 9);
    // True does not mean that p1 was written: the nearest point at x = 0 lies past the end at x =
    // -1.5. A caller should preset p1 if it needs to know.
    ASSERT_TRUE(qIntersect::LineSphere({-2, 0.5f, 0}, {-1.5f, 0.5f, 0}, vCentre, 1, &p1, nullptr));
    EXPECT_EQ(p1, qCVec3(9, 9, 9)) << "the closest approach lies beyond b";
    EXPECT_FALSE(qIntersect::LineSphere({-2, 2, 0}, {2, 2, 0}, vCentre, 1, &p1, &p2)) << "a miss";
    EXPECT_FALSE(qIntersect::LineSphere({0, 0, 0}, {0.001f, 0, 0}, vCentre, 1, &p1, nullptr)) << "too short";
}

TEST(qGeometry, LinesAgainstCirclesAndArcs)
{
    qCVec3 const vCentre;
    float t = -1;
    // The line runs from z = -1 to z = 3 and meets the plane z = 0 after a quarter of its length.
    // The plane's normal has length 2, so it need not be a unit vector.
    EXPECT_TRUE(qIntersect::LineCircle({1, 0, -1}, {1, 0, 3}, vCentre, {0, 0, 2}, 1, 0.1f, t));
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_TRUE(qIntersect::LineCircle({1.1f, 0, -1}, {1.1f, 0, 1}, vCentre, {0, 0, 2}, 1, 0.1f, t)) << "the ring's edge";
    t = -1;
    // The line passes 0.5 from the centre, off the ring of radius 1 with its margin of 0.1. Since
    // t is written even so, only the return value tells a hit.
    EXPECT_FALSE(qIntersect::LineCircle({0.5f, 0, -1}, {0.5f, 0, 1}, vCentre, {0, 0, 1}, 1, 0.1f, t));
    EXPECT_FLOAT_EQ(t, 0.5f) << "written where the line meets the plane";
    t = -1;
    EXPECT_FALSE(qIntersect::LineCircle({0, 0, 0}, {1, 0, 0}, vCentre, {0, 0, 1}, 1, 0.1f, t)) << "in the plane";
    EXPECT_EQ(t, -1.0f);

    qCOArc3 const oArc(vCentre, {1, 0, 0}, {0, 1, 0}, 1, 0.0f, 1.5707964f);
    struct
    {
        float fAngle;
        bool bWant;
    } const aAngles[] = {{0.0f, true}, {0.5f, true}, {1.5707964f, true}, {2.0f, false}, {-0.1f, false}};
    // Each line runs along z through a point of the full circle, so only the angle can decide.
    // Both ends of the arc, 0 and a quarter turn, belong to it.
    for (auto const& c : aAngles)
    {
        qCVec3 const vOn(std::cos(c.fAngle), std::sin(c.fAngle), 0);
        EXPECT_EQ(qIntersect::LineArc(vOn + qCVec3(0, 0, 1), vOn - qCVec3(0, 0, 1), oArc, 0.05f, t), c.bWant) << c.fAngle;
    }
    // Here the angle is a quarter turn, which the arc includes, but the point is only 0.5 from the
    // centre, so the radius decides.
    EXPECT_FALSE(qIntersect::LineArc({0, 0.5f, 1}, {0, 0.5f, -1}, oArc, 0.05f, t)) << "inside the ring";
}
