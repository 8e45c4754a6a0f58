// Planes, the frustum and the bounding shapes: intersections, half-space
// tests with their strict and touching edges, containment, constructions.
#include "Common/Math/qShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace
{
// Compares two vectors component by component with an absolute tolerance; no plane takes part.
void _ExpectNearPlane(qCVec3 const& a_v, qCVec3 const& a_vExpected, float a_fTolerance)
{
    EXPECT_NEAR(a_v.m_fX, a_vExpected.m_fX, a_fTolerance);
    EXPECT_NEAR(a_v.m_fY, a_vExpected.m_fY, a_fTolerance);
    EXPECT_NEAR(a_v.m_fZ, a_vExpected.m_fZ, a_fTolerance);
}

// Signed distance of a point from the plane n.p = d, in units of the normal's length: positive on
// the side the normal points to, zero on the plane.
float _Side(qCPlane const& a_plane, qCVec3 const& a_p) { return a_plane.m_v3Normal.Dot(a_p) - a_plane.m_fDistance; }
} // namespace

TEST(qCPlane, LinesSegmentsAndThreePlanes)
{
    qCPlane const oPlane({0, 1, 0}, 2);
    // A value no call below would produce, so the check after the refused call shows that the
    // output was left alone.
    float t = -7;
    // The direction's dot product with the normal is 5e-7, under the limit, although the direction
    // itself is about 5 long.
    EXPECT_FALSE(oPlane.GetIntersectionWithLine({0, 0, 0}, {5, 5e-7f, 0}, t)) << "parallel within 1e-6";
    EXPECT_EQ(t, -7.0f);
    EXPECT_TRUE(oPlane.GetIntersectionWithLine({0, 0, 0}, {0, 1, 0}, t));
    EXPECT_EQ(t, 2.0f) << "a line is not limited to [0, 1]";
    qCVec3 v(9, 9, 9);
    // The overload with a vector output gives the point instead of the parameter: t = 2 along (2,
    // 1, 0) is (4, 2, 0).
    EXPECT_TRUE(oPlane.GetIntersectionWithLine({0, 0, 0}, {2, 1, 0}, v));
    EXPECT_EQ(v, qCVec3(4, 2, 0));

    v = {9, 9, 9};
    // The same line meets the plane at t = 2, beyond the segment's end, so the segment form
    // refuses it. Both end points count as hits, as the next two calls show.
    EXPECT_FALSE(oPlane.GetIntersectionWithSegment({0, 0, 0}, {0, 1, 0}, v));
    EXPECT_EQ(v, qCVec3(9, 9, 9)) << "written only on success";
    EXPECT_TRUE(oPlane.GetIntersectionWithSegment({1, 2, 0}, {1, 5, 0}, v)) << "t = 0";
    EXPECT_EQ(v, qCVec3(1, 2, 0));
    EXPECT_TRUE(oPlane.GetIntersectionWithSegment({1, 0, 0}, {1, 2, 0}, v)) << "t = 1";
    EXPECT_EQ(v, qCVec3(1, 2, 0));

    // The planes x = 1, y = 2 and z = 3 share the single point (1, 2, 3).
    EXPECT_TRUE(qCPlane({1, 0, 0}, 1).ComputeIntersectionWithPlanes({{0, 1, 0}, 2}, {{0, 0, 1}, 3}, v));
    EXPECT_EQ(v, qCVec3(1, 2, 3));
    v = {9, 9, 9};
    // The normals (1, 0, 0) and (-1, 0, 0) are parallel, so the three planes have no single common
    // point and the output must keep its value.
    EXPECT_FALSE(qCPlane({1, 0, 0}, 1).ComputeIntersectionWithPlanes({{-1, 0, 0}, 2}, {{0, 0, 1}, 3}, v));
    EXPECT_EQ(v, qCVec3(9, 9, 9));
}

TEST(qCPlane, HalfSpacesAreStrict)
{
    qCPlane const oPlane({0, 1, 0}, 2);
    // The centre is 3 - 2 = 1 from the plane, exactly the radius. Touching counts as neither
    // inside the positive nor inside the negative half-space.
    EXPECT_FALSE(oPlane.IsSphereInsidePositiveHalfSpace(qCSphere({0, 3, 0}, 1))) << "touching from the positive side";
    EXPECT_TRUE(oPlane.IsSphereInsidePositiveHalfSpace(qCSphere({0, 3.001f, 0}, 1)));
    EXPECT_FALSE(oPlane.IsSphereInsideNegativeHalfSpace(qCSphere({0, 1, 0}, 1)));
    EXPECT_TRUE(oPlane.IsSphereInsideNegativeHalfSpace(qCSphere({0, 0.999f, 0}, 1)));

    // Only the normal of this plane is used; each case below supplies its own distance.
    qCPlane const oTilted({0.6f, -0.8f, 0}, -1);
    qCBox3 const oBox({0, 0, 0}, {1, 1, 1});
    // The box's extreme values of 0.6x - 0.8y are -0.8 and 0.6.
    struct
    {
        // The lowest value comes from corner (0, 1) and the highest from corner (1, 0). A distance
        // below -0.8 leaves the whole box on the positive side and one above 0.6 leaves it on the
        // negative side; the two limits themselves give false for both.
        float fDistance;
        bool bPositive, bNegative;
    } const aCases[] = {{-0.81f, true, false}, {-0.8f, false, false}, {0.0f, false, false}, {0.6f, false, false},
                        {0.61f, false, true}};
    for (auto const& c : aCases)
    {
        qCPlane const p(oTilted.m_v3Normal, c.fDistance);
        EXPECT_EQ(p.IsBoxInsidePositiveHalfSpace(oBox), c.bPositive) << c.fDistance;
        EXPECT_EQ(p.IsBoxInsideNegativeHalfSpace(oBox), c.bNegative) << c.fDistance;
    }

    // A cone of height 1 and half angle 45 degrees, opening downwards from (0, 5, 0).
    qCCone oCone;
    // The base disc lies at y = 4 with radius tan(45 degrees) = 1, so the cone spans y from 4 to 5
    // and x from -1 to 1.
    oCone.m_v3Apex = {0, 5, 0};
    oCone.m_v3At = {0, -1, 0};
    oCone.m_fHeight = 1;
    oCone.m_fHalfAngle = 0.78539819f;
    EXPECT_TRUE(oPlane.IsConeInsidePositiveHalfSpace(oCone));
    // The plane y = 4.5 cuts between base and apex, while y = 5.5 clears the apex.
    EXPECT_FALSE(qCPlane({0, 1, 0}, 4.5f).IsConeInsidePositiveHalfSpace(oCone));
    EXPECT_TRUE(qCPlane({0, 1, 0}, 5.5f).IsConeInsideNegativeHalfSpace(oCone));
    EXPECT_FALSE(qCPlane({0, 1, 0}, 5.0f).IsConeInsideNegativeHalfSpace(oCone)) << "the apex on the plane";
    // Here the rim decides, not the apex or the base centre: it reaches x = -1, which is just
    // inside for a plane at -1.01 and just outside for one at -0.99.
    EXPECT_TRUE(qCPlane({1, 0, 0}, -1.01f).IsConeInsidePositiveHalfSpace({0, 5, 0}, {0, -1, 0}, 1, 0.78539819f));
    EXPECT_FALSE(qCPlane({1, 0, 0}, -0.99f).IsConeInsidePositiveHalfSpace({0, 5, 0}, {0, -1, 0}, 1, 0.78539819f));
}

TEST(qCFrustum, PlanesOfAZeroToOnePerspectiveAreUnitAndOutward)
{
    // Identity view: the camera at the origin looks along -Z.
    qCMatrix4 mProjection;
    // The checks below take 1.0 as the full vertical angle in radians, 1.5 as width over height,
    // and 0.5 and 100 as the near and far distances.
    mProjection.PerspectiveRH(1.0f, 1.5f, 0.5f, 100.0f, true);
    qCFrustum oFrustum;
    oFrustum.ComputePlanesFromMatrix(mProjection);
    for (qCPlane const& p : oFrustum.m_aPlanes)
    {
        EXPECT_NEAR(p.m_v3Normal.GetNorm(), 1.0f, 1e-6f);
        EXPECT_LT(_Side(p, {0, 0, -10}), 0.0f) << "a point ahead is inside every plane";
    }
    // Outward: left points to -X, right to +X, top to +Y, bottom to -Y, near to +Z, far to -Z.
    qCVec3 const aOut[6] = {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // The order of the planes is part of what is tested, as callers index them. The bound of 0.3
    // checks only the direction: the side normals lean, with cos(0.5), about 0.88, for top and
    // bottom.
    for (unsigned int i = 0; i < 6; ++i)
        EXPECT_GT(oFrustum.m_aPlanes[i].m_v3Normal.Dot(aOut[i]), 0.3f) << i;
    _ExpectNearPlane(oFrustum.m_aPlanes[4].m_v3Normal, {0, 0, 1}, 1e-6f);
    EXPECT_NEAR(oFrustum.m_aPlanes[4].m_fDistance, -0.5f, 1e-6f) << "the near plane z = -near";
    EXPECT_NEAR(oFrustum.m_aPlanes[5].m_fDistance, 100.0f, 1e-3f);
    // The near plane is where the clip depth is 0.
    qCVec3 const vOnNear(0.1f, -0.1f, -0.5f);
    EXPECT_NEAR(_Side(oFrustum.m_aPlanes[4], vOnNear), 0.0f, 1e-6f);
    EXPECT_NEAR(mProjection.TransformPointH(vOnNear).m_fZ, 0.0f, 1e-6f);
    // The side planes pass through the clip edges x = +-w, y = +-w.
    qCVec3 const vEdge = mProjection.TransformPointH({0, 0, -10});
    EXPECT_NEAR(vEdge.m_fX, 0.0f, 1e-6f);
    // Half the view's height at depth 10, about 5.46; times 1.5 it gives the half width, about
    // 8.19.
    float const fHalfHeight = 10.0f * std::tan(0.5f);
    EXPECT_NEAR(_Side(oFrustum.m_aPlanes[2], {0, fHalfHeight, -10}), 0.0f, 1e-4f);
    EXPECT_NEAR(_Side(oFrustum.m_aPlanes[1], {fHalfHeight * 1.5f, 0, -10}), 0.0f, 1e-4f);

    // A unit cube at the eye straddles the near plane: on no plane's positive side.
    qCBox3 const oCube({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    // The cube's front face z = -0.5 lies on the near plane itself, so plane 4 answers false only
    // because the half-space test is strict.
    for (qCPlane const& p : oFrustum.m_aPlanes)
        EXPECT_FALSE(p.IsBoxInsidePositiveHalfSpace(oCube));
    qCBox3 const oBehind({-0.5f, -0.5f, 1.0f}, {0.5f, 0.5f, 2.0f});
    EXPECT_TRUE(oFrustum.m_aPlanes[4].IsBoxInsidePositiveHalfSpace(oBehind));
}

// Builds the planes from axes, eye and near rectangle. The first two planes come in the order +u,
// -u, the reverse of the left, right order that ComputePlanesFromMatrix gives.
TEST(qCFrustum, PlanesFromCameraPointOutward)
{
    qCFrustum oFrustum;
    // u x v = X x Y = Z = forward.
    oFrustum.ComputePlanesFromCamera({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -2}, 1, 0.5f, 0.25f, 10, 0, 0);
    qCVec3 const aOut[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (unsigned int i = 0; i < 6; ++i)
    {
        EXPECT_NEAR(oFrustum.m_aPlanes[i].m_v3Normal.GetNorm(), 1.0f, 1e-6f) << i;
        EXPECT_GT(oFrustum.m_aPlanes[i].m_v3Normal.Dot(aOut[i]), 0.2f) << i;
        EXPECT_LT(_Side(oFrustum.m_aPlanes[i], {0, 0, 2}), 0.0f) << i;
    }
    // The eye is at z = -2 and the near plane one unit ahead at z = -1, where the half width is
    // 0.5.
    EXPECT_NEAR(_Side(oFrustum.m_aPlanes[0], {0.5f, 0, -1}), 0.0f, 1e-6f) << "through the near rectangle's +u side";
    // At depth 2 the half height has doubled from 0.25 to 0.5.
    EXPECT_NEAR(_Side(oFrustum.m_aPlanes[3], {0, -0.5f, 0}), 0.0f, 1e-6f);
    // Near is z = -2 + 1 = -1 with normal -Z, hence distance 1; far is z = -2 + 10 = 8 with normal
    // +Z.
    EXPECT_EQ(oFrustum.m_aPlanes[4].m_fDistance, 1.0f);
    EXPECT_EQ(oFrustum.m_aPlanes[5].m_fDistance, 8.0f);
}

TEST(qCSphere, RadiusConstructionsAndRandomPoints)
{
    qCSphere s;
    s.SetRadius(2);
    EXPECT_EQ(s.m_fSquareRadius, 4.0f);
    // The two points become the ends of a diameter: they are 10 apart, so the radius is 5, and the
    // stored square must follow it.
    s.SetContains({0, 0, 0}, {0, 6, 8});
    EXPECT_EQ(s.m_v3Center, qCVec3(0, 3, 4));
    EXPECT_EQ(s.m_fSquareRadius, 25.0f);
    EXPECT_EQ(s.GetRadius(), 5.0f);
    // Through apex and rim: at 45 degrees the radius is the height.
    s.SetContainsCone({1, 0, 0}, {0, 0, 1}, 0.78539819f, 2);
    EXPECT_NEAR(s.m_fRadius, 2.0f, 1e-5f);
    EXPECT_NEAR(s.m_fSquareRadius, s.m_fRadius * s.m_fRadius, 1e-6f);
    _ExpectNearPlane(s.m_v3Center, {1, 0, 2}, 1e-5f);
    // With no opening the cone is a segment of length 2, so the radius falls to half the height.
    s.SetContainsCone({0, 0, 0}, {0, 1, 0}, 0.0f, 2);
    EXPECT_EQ(s.m_fRadius, 1.0f);

    qCSphere const oBall({1, 2, 3}, 2);
    // A fixed seed makes std::rand repeat the same sequence on each run.
    std::srand(7);
    for (unsigned int i = 0; i < 2000; ++i)
        ASSERT_LE((oBall.ComputeRandomPoint() - oBall.m_v3Center).GetNorm(), 2.0f * 0.99967f + 1e-5f);
}

TEST(qCCone, SettingTheAxisNormalisesOrKeepsIt)
{
    qCCone o;
    o.Ui_SetAt({0, 0, 3});
    EXPECT_EQ(o.Ui_GetAt(), qCVec3(0, 0, 1));
    // A zero vector has no direction, so the axis set before stays.
    o.Ui_SetAt({0, 0, 0});
    EXPECT_EQ(o.Ui_GetAt(), qCVec3(0, 0, 1));
    o.Ui_SetAt({1e-3f, 1e-3f, 0});     // |v|^2 = 2e-6: not normalisable
    EXPECT_EQ(o.Ui_GetAt(), qCVec3(0, 0, 1));
    o.Ui_SetAt({0, -2, 0});
    EXPECT_EQ(o.Ui_GetAt(), qCVec3(0, -1, 0));
}

TEST(qCCylinder, ContainsBoundsIncluded)
{
    qCCylinder o;
    // Top and bottom are offsets from the centre's height: 10 + 3 = 13 and 10 - 1 = 9.
    o.m_v3Center = {1, 10, 1};
    o.m_fRadius = 2;
    o.m_fTop = 3;
    o.m_fBottom = -1;
    struct
    {
        qCVec3 p;
        bool bInside;
    } const aPoints[] = {
        {{1, 13, 1}, true},     // on the top cap
        {{1, 9, 1}, true},      // on the bottom cap
        {{3, 11, 1}, true},     // on the side
        {{1, 13.01f, 1}, false},
        {{3, 11, 0}, false},    // beside the side, within both absolute tests
        {{2.4f, 11, 2.4f}, true},
    };
    // (3, 11, 0) is off the axis by 2 and 1, squared distance 5 against 4, so it is outside though
    // neither offset exceeds the radius; (2.4, 11, 2.4) gives 1.4 and 1.4, or 3.92, and is inside.
    for (auto const& c : aPoints)
        EXPECT_EQ(o.Contains(c.p), c.bInside) << c.p.m_fX << " " << c.p.m_fY << " " << c.p.m_fZ;
    EXPECT_TRUE(o.ContainsSphere({1, 11, 1}, 1));
    // One unit off the axis plus radius 1 reaches the side exactly; the heights run from 10.5 to
    // 12.5.
    EXPECT_TRUE(o.ContainsSphere({2, 11.5f, 1}, 1)) << "touching the side and the caps from inside";
    EXPECT_FALSE(o.ContainsSphere({1, 12.5f, 1}, 1));
    EXPECT_FALSE(o.ContainsSphere({2.5f, 11, 1}, 1));
}

TEST(qCPyramid, BoxesBehindASidePlaneAreOutside)
{
    // Apex above, base square below; corners ordered so that the sides face inward.
    qCPyramid const o({0, 10, 0}, {-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5});
    // These normals point inward, the opposite of the frustum's, so here a positive side value
    // means inside.
    for (qCPlane const& p : o.m_aPlanes)
    {
        EXPECT_NEAR(p.m_v3Normal.GetNorm(), 1.0f, 1e-6f);
        EXPECT_GT(_Side(p, {0, 2, 0}), 0.0f) << "the normals point inward";
    }
    EXPECT_TRUE(o.Intersects(qCBox3({-1, 1, -1}, {1, 2, 1})));
    EXPECT_TRUE(o.Intersects(qCBox3({-100, -1, -100}, {100, 20, 100}))) << "straddling every side plane";
    // The +X side runs from x = 5 at the base to x = 0 at the apex, so a box starting at x = 7 is
    // wholly behind it.
    EXPECT_FALSE(o.Intersects(qCBox3({7, 0, -1}, {8, 1, 1}))) << "behind the +X side";
    // An oriented box with the identity matrix must get the same answers as the plain box.
    EXPECT_FALSE(o.Intersects(qCOBox3(qCMatrix4::Identity, qCBox3({7, 0, -1}, {8, 1, 1}))));
    EXPECT_TRUE(o.Intersects(qCOBox3(qCMatrix4::Identity, qCBox3({-1, 1, -1}, {1, 2, 1}))));
}

TEST(qCOArc3, PointsRunFromStartToEnd)
{
    // The angle runs from the first axis, Z, to the second, Y, so the quarter turn starts at
    // centre + 2Z and ends at centre + 2Y.
    qCOArc3 const o({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 2, 0, 1.5707964f);
    _ExpectNearPlane(o.ComputePoint(0), {1, 0, 2}, 1e-6f);
    _ExpectNearPlane(o.ComputePoint(1), {1, 2, 0}, 1e-6f);
    // The second argument of 0.5 brings the point to distance 1 from the centre, half the radius.
    _ExpectNearPlane(o.ComputePoint(1, 0.5f), {1, 1, 0}, 1e-6f);
    EXPECT_EQ(qCArc(1, 2, 3).m_fEndAngle, 3.0f);
}
