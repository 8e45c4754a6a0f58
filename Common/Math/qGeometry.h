// Closed-form geometry shared by the shapes, culling, physics and avoidance:
// bounding volumes, containment, overlap, penetration, planes (qGeometry), a
// moving-circle sweep (qGeometryXZ) and line intersections (qIntersect).
// Stateless, single precision; the tolerances are part of the behaviour
// (callers rely on them at the edges). A plane is n.p = d and its negative
// half space n.p < d; boxes are given by their minimum and maximum corners; a
// cone by its apex, unit axis, height and half angle; the axis-aligned cone
// (AACone) has its apex at the origin and opens along +Y.
#pragma once

#include "Common/Math/qMatrix4.h"

class qCOArc3;

namespace qGeometry
{
// Bounding volumes.
// The sphere through the apex and the base rim, by one formula for every angle.
void ComputeConeBoundingSphere(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHeight, float a_fHalfAngle,
                               qCVec3& a_rCentre, float& a_rfRadius);
void ComputeConeBoundingAABox(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHeight, float a_fHalfAngle,
                              qCVec3& a_rMin, qCVec3& a_rMax);
// The cylinder along the matrix's Y row from height a to height b (unit Y row).
void ComputeCylinderBoundingAABox(qCMatrix4 const& a_m, float a_fHeightA, float a_fHeightB, float a_fRadius,
                                  qCVec3& a_rMin, qCVec3& a_rMax);
void ComputeAABoxBoundingSphere(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCVec3& a_rCentre, float& a_rfRadius);
// The first of the farthest points from a_vFrom; a later one wins only when
// strictly farther. The XZ form measures with x and z only. Count above 0.
qCVec3 const& _qGeometry_FindFarestPoint(qCVec3 const& a_vFrom, qCVec3 const* a_pPoints, unsigned int a_uCount,
                                         float& a_rfSquareDistance);
qCVec3 const& _qGeometry_FindFarestPointXZ(qCVec3 const& a_vFrom, qCVec3 const* a_pPoints, unsigned int a_uCount,
                                           float& a_rfSquareDistance);
// Enclose every point within 1e-5 on the squared distance; with no point the
// outputs are left as they are.
void ComputePointsBoundingSphere(qCVec3 const* a_pPoints, unsigned int a_uCount, qCVec3& a_rCentre, float& a_rfRadius);
void ComputePointsBoundingCircleXZ(qCVec3 const* a_pPoints, unsigned int a_uCount, qCVec2& a_rCentre,
                                   float& a_rfRadius);
// The XZ circle, with y in the middle of the points' y range and the height that range.
void ComputePointsBoundingCylinder(qCVec3 const* a_pPoints, unsigned int a_uCount, qCVec3& a_rCentre,
                                   float& a_rfRadius, float& a_rfHeight);

// Tests.
bool AABoxIntersectsSphere(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCVec3 const& a_vCentre, float a_fRadius);
// Only a box that meets the cone's bounding sphere is tested, as its own bounding sphere.
bool AABoxIntersectsCone(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCVec3 const& a_vApex, qCVec3 const& a_vAxis,
                         float a_fHeight, float a_fHalfAngle);
bool SphereIntersectsCone(qCVec3 const& a_vCentre, float a_fRadius, qCVec3 const& a_vApex, qCVec3 const& a_vAxis,
                          float a_fHeight, float a_fHalfAngle);
// Some point of the box lies strictly in the negative half space.
bool AABoxIntersectsHalfSpace(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCVec3 const& a_vNormal, float a_fDistance);
// The plane through three points, normal (p0 - p1) x (p0 - p2) unnormalised;
// false when that normal's squared length is below 0.01.
bool AABoxIntersectsHalfSpace(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCVec3 const& a_p0, qCVec3 const& a_p1,
                              qCVec3 const& a_p2);
inline bool PointIsInNegativeHalfPlane(qCVec3 const& a_p, qCVec3 const& a_vNormal, float a_fDistance)
{
    return a_vNormal.Dot(a_p) < a_fDistance;
}
// Slab test; when a_pT is set it receives the entry parameter in [0, 1].
bool SegmentIntersectsAABox(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_vMin, qCVec3 const& a_vMax, float* a_pT);
// The line origin + direction t; the second form writes both parameters (t1 <= t2 for a
// non-zero direction) when it answers true. Inline: culling and avoidance call it in loops.
inline bool LineIntersectsSphere(qCVec3 const& a_vOrigin, qCVec3 const& a_vDirection, qCVec3 const& a_vCentre,
                                 float a_fRadius, float& a_rfT1, float& a_rfT2)
{
    float const A = a_vDirection.Dot(a_vDirection);
    float const B = 2.0f * a_vDirection.Dot(a_vOrigin - a_vCentre);
    float const C = a_vCentre.GetSquareNorm() + a_vOrigin.GetSquareNorm() - 2.0f * a_vOrigin.Dot(a_vCentre)
                  - a_fRadius * a_fRadius;
    if (!(4.0f * A * C <= B * B))
        return false;
    float const fRoot = std::sqrt(B * B - 4.0f * A * C);
    float const fHalfInverse = 0.5f / A;                // one division for both roots
    a_rfT1 = -(B + fRoot) * fHalfInverse;
    a_rfT2 = -(B - fRoot) * fHalfInverse;
    return true;
}
inline bool LineIntersectsSphere(qCVec3 const& a_vOrigin, qCVec3 const& a_vDirection, qCVec3 const& a_vCentre,
                                 float a_fRadius)
{
    float fT1, fT2;
    return LineIntersectsSphere(a_vOrigin, a_vDirection, a_vCentre, a_fRadius, fT1, fT2);
}
// Crosses the surface leaving it: a inside or on the sphere, b outside or on it.
bool SegmentIntersectsSphere(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_vCentre, float a_fRadius);
// Some point of the cone lies in the negative half space (or on the plane, at the apex).
bool ConeIntersectsHalfSpace(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHeight, float a_fHalfAngle,
                             qCVec3 const& a_vNormal, float a_fDistance);
bool PointIsInAACone(qCVec3 const& a_p, float a_fHalfAngle, float a_fHeight);
// The cone grown by the margin; a half angle of 1e-7 or less is the cylinder
// of radius margin from -margin to height + margin.
bool PointIsInAACone(qCVec3 const& a_p, float a_fHalfAngle, float a_fHeight, float a_fMargin);

// Measures: positive inside, negative outside.
float ComputePointPenetrationInAACone(qCVec3 const& a_p, float a_fHalfAngle, float a_fHeight);
// The outward normal of the nearest face; on the side its vertical component
// is -sin(half angle) (the side faces down and out), and a point on the axis
// takes the side's normal towards +X.
float ComputePointPenetrationAndNormalInAACone(qCVec3 const& a_p, float a_fHalfAngle, float a_fHeight,
                                               qCVec3& a_rNormal);
float ComputePointPenetrationInAAbox(qCVec3 const& a_p, qCVec3 const& a_vMin, qCVec3 const& a_vMax);
float ComputePointSquareDistanceToAAbox(qCVec3 const& a_p, qCVec3 const& a_vMin, qCVec3 const& a_vMax);   // 0 inside
float ComputePointDistanceToAAbox(qCVec3 const& a_p, qCVec3 const& a_vMin, qCVec3 const& a_vMax);
// The common point of u.p = du, v.p = dv, w.p = dw; false (p untouched) when
// |u.(v x w)| <= 1e-7.
bool Compute3PlanesIntersection(qCVec3 const& a_u, float a_fDu, qCVec3 const& a_v, float a_fDv, qCVec3 const& a_w,
                                float a_fDw, qCVec3& a_rOut);
} // namespace qGeometry

namespace qGeometryXZ
{
// A (moving with the velocity relative to B) against B: the entry and exit
// times in units of the velocity; false for a velocity below 0.01 or a miss.
// All three components take part.
bool SweepCircleCircle(qCVec3 const& a_vPosA, float a_fRadiusA, qCVec3 const& a_vVelocity, qCVec3 const& a_vPosB,
                       float a_fRadiusB, float& a_rfT1, float& a_rfT2);
} // namespace qGeometryXZ

namespace qIntersect
{
// The line through a and b against the ring of the circle (radius +- width)
// in its plane; t, not limited to [0, 1], is written whenever the line meets
// the plane (|n.b - n.a| >= 1e-6).
bool LineCircle(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_vCentre, qCVec3 const& a_vNormal, float a_fRadius,
                float a_fWidth, float& a_rfT);
// As LineCircle in the arc's plane, then the angle within [start, end].
bool LineArc(qCVec3 const& a_a, qCVec3 const& a_b, qCOArc3 const& a_oArc, float a_fWidth, float& a_rfT);
// Without outputs: a inside or on the sphere and b outside or on it. With p1
// only: true when the line meets it, p1 the closest approach when that lies in
// [0, 1). With both: true when the larger root lies in [0, 1), p1 there and p2
// at the smaller one. False for |b - a|^2 below 3e-6.
bool LineSphere(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_vCentre, float a_fRadius, qCVec3* a_pP1,
                qCVec3* a_pP2);
// Never built: always false.
inline bool AABox_Cone(qCVec3 const&, qCVec3 const&, qCVec3 const&, qCVec3 const&, float, float) { return false; }
// 2D segments a1 a2 and b1 b2, each end accepted within 1e-6 (the far one
// within 8 ulps of 1); p is written only on success.
bool LineLine(qCVec2 const& a_a1, qCVec2 const& a_a2, qCVec2 const& a_b1, qCVec2 const& a_b2, qCVec2& a_rOut);
// A point moving from p by d in one step against the segment q -> q + e:
// the step fraction of the impact, or 1.0 when there is none within the margin.
float ComputeTimeOfImpact(qCVec2 const& a_p, qCVec2 const& a_d, qCVec2 const& a_q, qCVec2 const& a_e, float a_fMargin);
} // namespace qIntersect
