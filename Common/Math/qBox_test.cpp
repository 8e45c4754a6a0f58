// Axis-aligned, oriented and 2D boxes: construction, transformed bounds,
// corner orders, the intersection and containment tests, the text form.
#include "Common/Math/qBox2.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qPlane.h"

#include "Common/Kernel/qRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>

namespace
{
// Compares with an absolute tolerance per component, for results that went through a rotation or
// long sums, where exact equality would fail on rounding.
void _ExpectNear(qCVec3 const& a_v, qCVec3 const& a_vExpected, float a_fTolerance)
{
    EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, a_fTolerance);
    EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, a_fTolerance);
    EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, a_fTolerance);
}

// Builds a frame with uniform scale. The rows are the images of the local axes, so multiplying
// rows 0 to 2 scales the box; the translation row is set afterwards and keeps its world units.
qCMatrix4 _Frame(qCVec3 const& a_vEuler, float a_fScale, qCVec3 const& a_vTranslation)
{
    qCMatrix4 m;
    m.SetRotation(a_vEuler);
    for (unsigned int i = 0; i < 3; ++i)
        m.SetRow(i, m.GetRow(i) * a_fScale);
    m.SetRow(3, a_vTranslation);
    return m;
}
} // namespace

TEST(qCBox3, SetFromNoPointsIsTheEmptyBoxThatExtendReplaces)
{
    qCBox3 b;
    EXPECT_EQ(b, qCBox3(qCVec3::Null, qCVec3::Null)) << "a default box is a point at the origin";
    b.Set(nullptr, 0);
    EXPECT_EQ(b.m_v3Min, qCVec3(FLT_MAX));
    EXPECT_EQ(b.m_v3Max, qCVec3(-FLT_MAX));
    // Had this started from the default box, the result would also cover the origin.
    b.Extend(qCVec3(1, -2, 3));
    EXPECT_EQ(b, qCBox3({1, -2, 3}, {1, -2, 3}));

    qCVec3 const aPoints[] = {{1, 5, 0}, {-1, 2, 4}, {0, 7, -3}};
    b.Set(aPoints, 3);
    EXPECT_EQ(b, qCBox3({-1, 2, -3}, {1, 7, 4}));
    // Neither point is the smaller on all axes: the first has the larger x, the second the larger
    // y and z. The z bounds stay at -3 and 4, since 0 and 1 lie between them.
    b.Extend(qCVec3(3, 0, 0), qCVec3(-4, 9, 1));
    EXPECT_EQ(b, qCBox3({-4, 0, -3}, {3, 9, 4}));
    b.Extend(qCBox3({0, -1, 0}, {0, 0, 10}));
    EXPECT_EQ(b, qCBox3({-4, -1, -3}, {3, 9, 10}));

    // One NaN is enough to make a box unequal to itself, so equality cannot be used to find such a
    // box.
    qCBox3 oNaN({0, 0, 0}, {1, 1, std::nanf("")});
    EXPECT_FALSE(oNaN == oNaN);
}

TEST(qCBox3, CentreExtentAndScaleAccessors)
{
    qCBox3 b({0, 0, 0}, {2, 4, 6});
    EXPECT_EQ(b.GetCenter(), qCVec3(1, 2, 3));
    EXPECT_EQ(b.GetExtent(), qCVec3(2, 4, 6)) << "the extent is the full size";
    b.SetCenter({0, 0, 0});
    EXPECT_EQ(b, qCBox3({-1, -2, -3}, {1, 2, 3}));
    // The extents 2, 4 and 6 become 4, so the half changes are 1, 0 and -1: x grows, y stays and z
    // shrinks.
    b.SetExtent({4, 4, 4});
    EXPECT_EQ(b, qCBox3({-2, -2, -2}, {2, 2, 2}));
    b.SetCenterY(10);
    // The extent in z goes from 4 to 1, a half change of -1.5, which turns -2..2 into -0.5..0.5.
    b.SetExtentZ(1);
    EXPECT_EQ(b, qCBox3({-2, 8, -0.5f}, {2, 12, 0.5f}));
    EXPECT_EQ(b.GetCenterY(), 10.0f);
    EXPECT_EQ(b.GetExtentX(), 4.0f);
    // Centre and extent setters can be mixed in any order: x goes from -2..2 to -1..3 by its
    // centre, then to 0..2 by its extent.
    b.SetCenterX(1);
    b.SetCenterZ(1);
    b.SetExtentX(2);
    b.SetExtentY(2);
    EXPECT_EQ(b, qCBox3({0, 9, 0.5f}, {2, 11, 1.5f}));

    b = qCBox3({0, 0, 0}, {2, 2, 2});
    b.ScaleFromCenter(2.0f);
    EXPECT_EQ(b, qCBox3({-1, -1, -1}, {3, 3, 3}));
    // Works on the box -1..3 left by the previous step: x halves to 0..2, y keeps its size and z
    // collapses onto its centre 1.
    b.ScaleFromCenter(qCVec3(0.5f, 1, 0));
    EXPECT_EQ(b, qCBox3({0, -1, 1}, {2, 3, 1}));
    // The diagonal is sqrt(4 + 9 + 36) = 7, and the radius is half of it.
    EXPECT_FLOAT_EQ(qCBox3({0, 0, 0}, {2, 3, 6}).GetRadius(), 3.5f);

    // Inverted in x and z but upright in y, so a swap of whole vectors would fail here.
    b = qCBox3({1, 5, 0}, {0, 6, -1});
    b.FixInverted();
    EXPECT_EQ(b, qCBox3({0, 5, -1}, {1, 6, 0}));
}

TEST(qCBox3, CornersAndVerticesListTheSamePointsInTwoOrders)
{
    // Three different sizes, so a coordinate in the expected lists tells which axis it came from.
    // The two orders differ at indices 1, 2, 5 and 6 and agree at the others.
    qCBox3 const b({0, 0, 0}, {1, 2, 3});
    qCVec3 aCorners[8], aVertices[8];
    b.GetCorners(aCorners);
    b.GetVertices(aVertices);
    qCVec3 const aExpectedCorners[8] = {{0, 0, 0}, {0, 0, 3}, {0, 2, 0}, {0, 2, 3}, {1, 0, 0}, {1, 0, 3}, {1, 2, 0}, {1, 2, 3}};
    qCVec3 const aExpectedVertices[8] = {{0, 0, 0}, {0, 2, 0}, {0, 0, 3}, {0, 2, 3}, {1, 0, 0}, {1, 2, 0}, {1, 0, 3}, {1, 2, 3}};
    for (unsigned int i = 0; i < 8; ++i)
    {
        EXPECT_EQ(aCorners[i], aExpectedCorners[i]) << i;
        EXPECT_EQ(aVertices[i], aExpectedVertices[i]) << i;
    }
    qCVec3 aFaces[6];
    b.GetFaceCenters(aFaces);
    qCVec3 const aExpectedFaces[6] = {{0, 1, 1.5f}, {1, 1, 1.5f}, {0.5f, 0, 1.5f}, {0.5f, 2, 1.5f}, {0.5f, 1, 0}, {0.5f, 1, 3}};
    for (unsigned int i = 0; i < 6; ++i)
        EXPECT_EQ(aFaces[i], aExpectedFaces[i]) << i;
    qCBox2 oXZ;
    b.GetXZ(oXZ);
    EXPECT_EQ(oXZ, qCBox2({0, 0}, {1, 3}));
}

TEST(qCBox3, TransformEqualsTheBoundsOfTheEightTransformedCorners)
{
    qCRandom oRandom;
    // A fixed seed makes a failing round repeatable, and the trace below names the round.
    oRandom.m_uSeed = 2026;
    for (unsigned int uRound = 0; uRound < 500; ++uRound)
    {
        // Any matrix: rotations, shears, scales, reflections and translations alike.
        qCMatrix4 m;
        // The fourth column keeps its default, so the matrix stays affine and TransformPoint is a
        // fair reference.
        for (unsigned int r = 0; r < 4; ++r)
            for (unsigned int c = 0; c < 3; ++c)
                m.m_af[r][c] = oRandom.GetFloat(-5, 5);
        qCVec3 const a(oRandom.GetFloat(-3, 3), oRandom.GetFloat(-3, 3), oRandom.GetFloat(-3, 3));
        // Sizes are not negative, so the minimum stays at or below the maximum.
        qCVec3 const d(oRandom.GetFloat(0, 4), oRandom.GetFloat(0, 4), oRandom.GetFloat(0, 4));
        qCBox3 const oLocal(a, a + d);
        qCVec3 aCorners[8];
        oLocal.GetCorners(aCorners);
        qCBox3 oExpected;
        // Has to be the empty box: a default one would pull the origin into the expected bounds.
        oExpected.Set(nullptr, 0);
        for (qCVec3 const& v : aCorners)
            oExpected.Extend(m.TransformPoint(v));
        qCBox3 b;
        b.Transform(m, oLocal.m_v3Min, oLocal.m_v3Max);
        SCOPED_TRACE(uRound);
        // The two ways add their terms in different orders. Coordinates reach about 5 * 7 * 3 + 5
        // = 110, where float rounding is well below this tolerance.
        _ExpectNear(b.m_v3Min, oExpected.m_v3Min, 1e-4f);
        _ExpectNear(b.m_v3Max, oExpected.m_v3Max, 1e-4f);
    }

    // Extending by a transformed box takes the union with it.
    qCMatrix4 m;
    // The other rows keep the identity, so the added box spans x = 10..11. The union 0..11 also
    // covers the gap between the two boxes.
    m.SetRow(3, {10, 0, 0});
    qCBox3 b({0, 0, 0}, {1, 1, 1});
    b.Extend(m, qCBox3({0, 0, 0}, {1, 2, 1}));
    EXPECT_EQ(b, qCBox3({0, 0, 0}, {11, 2, 1}));
}

TEST(qCBox3, IntersectionTests)
{
    qCBox3 const a({0, 0, 0}, {1, 1, 1}), oFace({1, 0, 0}, {2, 1, 1});
    // Filled with 9s so that a write to the output on failure would be seen.
    qCBox3 oOut({9, 9, 9}, {9, 9, 9});
    EXPECT_FALSE(a.ComputeBoxIntersect(oFace, oOut)) << "touching boxes do not intersect";
    EXPECT_EQ(oOut, qCBox3({9, 9, 9}, {9, 9, 9}));
    // In y the ranges 0..1 and -1..0.5 share 0..0.5; x and z are cut in the same way.
    EXPECT_TRUE(a.ComputeBoxIntersect(qCBox3({0.5f, -1, 0.25f}, {3, 0.5f, 0.75f}), oOut));
    EXPECT_EQ(oOut, qCBox3({0.5f, 0, 0.25f}, {1, 0.5f, 0.75f}));
    EXPECT_TRUE(qCOBox3(qCMatrix4::Identity, a).Intersects(oFace)) << "the oriented box counts touching as overlap";
    EXPECT_TRUE(qCOBox3(qCMatrix4::Identity, a).Intersects(qCOBox3(qCMatrix4::Identity, oFace)));
    EXPECT_FALSE(qCOBox3(qCMatrix4::Identity, a).Intersects(qCBox3({1.01f, 0, 0}, {2, 1, 1})));

    float t = -1;
    EXPECT_TRUE(a.IntersectsSegment({-1, 0.5f, 0.5f}, {3, 0.5f, 0.5f}, &t));
    // The segment is 4 long in x and enters at x = 0, one unit from its start: 1/4.
    EXPECT_FLOAT_EQ(t, 0.25f);
    EXPECT_FALSE(a.IntersectsSegment({-1, 2, 0.5f}, {3, 2, 0.5f}, nullptr));

    // Half spaces: true when some point is strictly on the negative side.
    EXPECT_TRUE(a.IntersectsHalfSpace(qCPlane({1, 0, 0}, 0.5f)));
    // A point's side is the sign of normal * p - distance. The smallest value in the box is 0
    // here, which is not below zero.
    EXPECT_FALSE(a.IntersectsHalfSpace(qCPlane({1, 0, 0}, 0.0f))) << "touching the plane is not inside";
    // The flipped normal asks for -x + 0.5 < 0, that is x > 0.5, which half of the box meets.
    EXPECT_TRUE(a.IntersectsHalfSpace(qCPlane({-1, 0, 0}, -0.5f)));
    // The plane x = 0.5 through three points, normal (a - b) x (a - c) = +X;
    // the other winding turns the normal to -X.
    EXPECT_TRUE(a.IntersectsHalfSpace({0.5f, 0, 0}, {0.5f, 1, 0}, {0.5f, 0, 1}));
    // With the normal at +X the negative side is x < -0.5, where the box has no point. The next
    // line turns the winding and so asks for x > -0.5.
    EXPECT_FALSE(a.IntersectsHalfSpace({-0.5f, 0, 0}, {-0.5f, 1, 0}, {-0.5f, 0, 1}));
    EXPECT_TRUE(a.IntersectsHalfSpace({-0.5f, 0, 0}, {-0.5f, 0, 1}, {-0.5f, 1, 0}));
    EXPECT_FALSE(a.IntersectsHalfSpace({1.5f, 0, 0}, {1.5f, 0, 1}, {1.5f, 1, 0}));
    // The plane x = 0.5 cuts the box, so a usable normal would give true. The cross product is
    // only 0.05 * 0.05 = 0.0025 long, and such a triangle is answered with false.
    EXPECT_FALSE(a.IntersectsHalfSpace({0.5f, 0, 0}, {0.5f, 0, 0.05f}, {0.5f, 0.05f, 0})) << "too small a normal";

    // The cone's sphere through apex and rim (radius h at 45 degrees).
    float const c_fQuarter = 0.78539819f;
    EXPECT_TRUE(a.IntersectsCone({0.5f, 2.5f, 0.5f}, {0, -1, 0}, 1.0f, c_fQuarter)) << "sphere of radius 1 around y = 1.5";
    // At 45 degrees the centre lies one height along the axis, y = 3.1 - 1 = 2.1. Radius 1 reaches
    // down to 1.1, short of the box top at 1.
    EXPECT_FALSE(a.IntersectsCone({0.5f, 3.1f, 0.5f}, {0, -1, 0}, 1.0f, c_fQuarter));
    EXPECT_TRUE(a.IntersectsCone({0.5f, 3, 0.5f}, {0, -1, 0}, 1.0f, c_fQuarter)) << "touching counts";
    // The apex is at the same side, but the axis points up: the centre is at y = 2.5 and the
    // sphere ends at 1.5.
    EXPECT_FALSE(a.IntersectsCone({0.5f, 1.5f, 0.5f}, {0, 1, 0}, 1.0f, c_fQuarter)) << "opening away";
}

TEST(qCBox3, TextForm)
{
    qCTString<char> s;
    qCBox3().Format(s);
    EXPECT_STREQ(s.m_sz, "Min[0|0|0]  Max[0|0|0]");
    qCTString<wchar_t> w;
    qCBox3({0, 0, 0}, {1, 2, 3}).Format(w);
    EXPECT_EQ(std::wstring(w.m_sz), L"Min[0|0|0]  Max[1|2|3]");
    qCTString<char> t;
    // Takes the path of a {0} placeholder through the qSTStringFormat specialisation, which has to
    // give the same text as a direct Format call.
    qStringBlindFormat(t, "{0}", qCBox3({0, 0, 0}, {1, 2, 3}));
    EXPECT_STREQ(t.m_sz, "Min[0|0|0]  Max[1|2|3]");
}

TEST(qCOBox3, WorldQueriesInTheFrame)
{
    // A quarter turn about Y, scaled by 2, moved to (10, 0, 0).
    qCOBox3 o(_Frame({0, 1.5707964f, 0}, 2.0f, {10, 0, 0}), qCBox3({0, 0, 0}, {1, 1, 1}));
    qCBox3 oWorld;
    o.ComputeWorldBox(oWorld);
    _ExpectNear(oWorld.m_v3Min, {10, 0, -2}, 1e-5f);
    _ExpectNear(oWorld.m_v3Max, {12, 2, 0}, 1e-5f);
    _ExpectNear(o.ComputeWorldCenter(), {11, 1, -1}, 1e-5f);
    _ExpectNear(o.GetWorldExtent(), {2, 2, 2}, 1e-5f);
    qCVec3 aCorners[8];
    o.GetWorldCorners(aCorners);
    _ExpectNear(aCorners[1], {12, 0, 0}, 1e-5f);   // local (0, 0, 1) turns onto +X
    qCBox2 oXZ;
    o.GetWorldXZ(oXZ);
    // The y of the footprint holds world Z.
    EXPECT_NEAR(oXZ.m_v2Min.m_fY, -2.0f, 1e-5f);

    EXPECT_TRUE(o.ContainsPoint({11, 1, -1}));
    EXPECT_FALSE(o.ContainsPoint({12.1f, 1, -1}));
    qCVec3 vNearest;
    // A point outside is moved to the nearest face, here x = 12, while the point inside, tested
    // next, comes back unchanged.
    o.ComputeNearestPoint({20, 1, -1}, vNearest);
    _ExpectNear(vNearest, {12, 1, -1}, 1e-5f);
    o.ComputeNearestPoint({11, 1, -1}, vNearest);
    _ExpectNear(vNearest, {11, 1, -1}, 1e-5f);

    float t = -1;
    EXPECT_TRUE(o.IntersectsSegment({8, 1, -1}, {12, 1, -1}, &t));
    // From x = 8 to 12 the segment enters at x = 10, halfway.
    EXPECT_NEAR(t, 0.5f, 1e-5f);

    // The amount is in world units: each face moves out by 1 although the frame scales by 2, which
    // is 0.5 in the local box.
    o.InflateWorld(1.0f);
    o.ComputeWorldBox(oWorld);
    _ExpectNear(oWorld.m_v3Min, {9, -1, -3}, 1e-5f);
    _ExpectNear(oWorld.m_v3Max, {13, 3, 1}, 1e-5f);
    // Also in world units: the centre rises by 5 and not by 10.
    o.Offset({0, 5, 0});
    _ExpectNear(o.ComputeWorldCenter(), {11, 6, -1}, 1e-5f);
}

TEST(qCOBox3, SphereTestsDivideTheRadiusByTheFrameScale)
{
    // Scaled by 2: the local box [0, 1] is 2 wide in the world.
    qCOBox3 const o(_Frame({0, 0, 0}, 2.0f, {0, 0, 0}), qCBox3({0, 0, 0}, {1, 1, 1}));
    // In the frame the centre is (0.5, 0.5, 0.5) and the radius 0.5, an exact fit. At 1.01 the
    // local radius is 0.505 and sticks out.
    EXPECT_TRUE(o.ContainsSphere({1, 1, 1}, 1.0f));
    EXPECT_FALSE(o.ContainsSphere({1, 1, 1}, 1.01f));
    // The local centre x is 0.25, closer to the face than the radius 0.5.
    EXPECT_FALSE(o.ContainsSphere({0.5f, 1, 1}, 1.0f));
    EXPECT_TRUE(o.GetProximity({3, 1, 1}, 1.0f)) << "a sphere touching a face exactly";
    EXPECT_FALSE(o.GetProximity({3.01f, 1, 1}, 1.0f));
    // Beside an edge: within reach on each axis, yet out of reach diagonally.
    EXPECT_FALSE(o.GetProximity({2.8f, 2.8f, 1}, 1.0f));
    // The distance to the edge is 0.5 * sqrt(2) = 0.71, within the radius. For 2.8 above it is 0.8
    // * sqrt(2) = 1.13, out of reach although 0.8 on either axis alone would be near enough.
    EXPECT_TRUE(o.GetProximity({2.5f, 2.5f, 1}, 1.0f));
    EXPECT_TRUE(o.GetProximity({1, 1, 1}, 0.1f)) << "inside";
    EXPECT_TRUE(o.ContainsPoint({2, 2, 2})) << "bounds included";

    // Only the Z row's length counts: a frame stretched along Z alone halves the local radius.
    qCMatrix4 mStretched;
    // Rows 0 and 1 keep length 1, so X and Y are unscaled while the Z row has length 2.
    mStretched.SetRow(2, {0, 0, 2});
    qCOBox3 const oStretched(mStretched, qCBox3({0, 0, 0}, {1, 1, 1}));
    // The local centre is the middle of the box and the radius counts as 0.5.
    EXPECT_TRUE(oStretched.ContainsSphere({0.5f, 0.5f, 1}, 1.0f));
    EXPECT_FALSE(oStretched.GetProximity({2, 0.5f, 1}, 1.9f)) << "1 away along X, yet 1.9 counts as 0.95";
    // Radius 2 counts as 1, exactly the distance from x = 2 to the face at x = 1.
    EXPECT_TRUE(oStretched.GetProximity({2, 0.5f, 1}, 2.0f));
    EXPECT_FALSE(o.ContainsPoint({2, 2, 2.01f}));
}

TEST(qCBox2, FootprintsAndSetOrExtend)
{
    qCBox3 const b({1, 2, 3}, {4, 5, 6});
    qCBox2 o;
    o.SetFromXZ(b);
    // The height range 2..5 is left out.
    EXPECT_EQ(o, qCBox2({1, 3}, {4, 6}));
    EXPECT_TRUE(o.EqualsXZ(b));
    EXPECT_FALSE(o.EqualsXZ(qCBox3({1, 2, 3}, {4, 5, 6.5f})));

    qCBox2 s;
    s.SetOrExtend({10, 99, 10}, 1);
    // Extending the zero box instead would have kept 0 as the minimum. The height 99 plays no
    // part.
    EXPECT_EQ(s, qCBox2({9, 9}, {11, 11})) << "an all-zero box is replaced, origin or not";
    s.SetOrExtend({10, 0, 10}, 0.5f);
    // The new square covers 9.5..10.5 and already lies inside.
    EXPECT_EQ(s, qCBox2({9, 9}, {11, 11})) << "a set box only grows";
    s.SetOrExtend({0, 0, 10}, 1);
    // The square around x = 0 covers -1..1, so the minimum x moves while z stays at 9..11.
    EXPECT_EQ(s, qCBox2({-1, 9}, {11, 11}));
}

TEST(qCBox2, SegmentsAndTriangles)
{
    qCBox2 const o({0, 0}, {10, 10});
    struct
    {
        // The cases cover inside, border, crossing, corner contact and near misses. The misses
        // past a corner matter most: both ends lie outside on different sides, so the first side
        // check cannot settle them and clipping has to.
        qCVec2 a, b;
        bool bResult;
    } const aSegments[] = {
        {{0, -5}, {0, 15}, true},       // on the left border
        {{10, 5}, {20, 5}, true},       // from the border out
        {{2, 2}, {3, 3}, true},         // inside
        {{-5, 5}, {15, 5}, true},       // across
        {{-5, 6}, {6, -5}, true},       // cuts the corner
        {{-5, 4}, {4, -5}, false},      // passes outside the corner
        {{-5, 5}, {5, -5}, true},       // grazes the corner
        {{-5, -1}, {20, -1}, false},    // above
        {{11, -5}, {11, 15}, false},    // beside
        {{5, -5}, {5, -1}, false},      // short of the box
        {{12, 9}, {9, 12}, false},      // outside the far corner
        {{15, 5}, {5, 15}, true},       // grazes the far corner
    };
    for (auto const& c : aSegments)
    {
        EXPECT_EQ(o.LineIntersects(c.a, c.b), c.bResult) << c.a.m_fX << "," << c.a.m_fY << " " << c.b.m_fX << "," << c.b.m_fY;
        // Clipping moves whichever end lies outside, so the answer must not depend on the
        // direction of the segment.
        EXPECT_EQ(o.LineIntersects(c.b, c.a), c.bResult) << "reversed";
    }

    // No vertex is in the box and no edge reaches it; only the test of the box corners against the
    // triangle finds this case.
    EXPECT_TRUE(o.TriangleIntersects({-100, -100}, {100, -100}, {0, 100})) << "the triangle holds the box";
    EXPECT_TRUE(o.TriangleIntersects({2, 2}, {3, 2}, {2, 3})) << "the box holds the triangle";
    // The first edge passes through the corner (0, 0). The point test leaves points on that edge
    // out, so the answer comes from the segment test.
    EXPECT_TRUE(o.TriangleIntersects({-5, 5}, {5, -5}, {-5, -5})) << "an edge crosses the box";
    // The triangle stays left of x = 0 at every vertex, so no part of it can reach the box.
    EXPECT_FALSE(o.TriangleIntersects({-5, 4}, {-1, 4}, {-3, 8}));
    // Two equal vertices make the determinant 0. The point test has to return before dividing by
    // it, and the edges lie beyond the far corner.
    EXPECT_FALSE(o.TriangleIntersects({20, 20}, {20, 20}, {25, 25})) << "a flat triangle outside";
}

TEST(qCBox2, QuarterOfASplitCell)
{
    // Different values for the two axes, so that comparing against the wrong one shows up.
    qCVec2 const vCentre(1, 2);
    struct
    {
        char const* szCase;
        qCVec2 vMin, vMax;                              // x, then the second axis
        // The quarter is 2 for high x plus 1 for high second axis, and 4 as soon as one axis
        // straddles its line.
        unsigned int uWant;
    } const aCases[] = {
        {"low x, low second", {0, 0}, {0.5f, 1}, 0},
        {"low x, high second", {0, 2.5f}, {0.5f, 3}, 1},
        {"high x, low second", {1.5f, 0}, {2, 1}, 2},
        {"high x, high second", {1.5f, 2.5f}, {2, 3}, 3},
        {"touching x from below", {0, 0}, {1, 1}, 4},
        {"touching the second from below", {0, 0}, {0.5f, 2}, 4},
        {"touching x from above", {1, 0}, {2, 1}, 2},
        {"touching the second from above", {0, 2}, {0.5f, 3}, 1},
        {"across x", {0.5f, 2.5f}, {1.5f, 3}, 4},
    };
    for (auto const& c : aCases)
    {
        EXPECT_EQ(qGetQuadQuater(qCBox2(c.vMin, c.vMax), vCentre), c.uWant) << c.szCase;
        // The same footprint as a 3D box, its second axis stored in z. The height range -100..100
        // crosses both split values, so using y by mistake would give 4.
        qCBox3 const o3(qCVec3(c.vMin.m_fX, -100, c.vMin.m_fY), qCVec3(c.vMax.m_fX, 100, c.vMax.m_fY));
        EXPECT_EQ(qGetQuadQuater(o3, vCentre), c.uWant) << c.szCase << " (x, z)";
    }
}
