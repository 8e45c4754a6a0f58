// Closed-form geometry shared by the shapes: segments against boxes, boxes and
// cones against half spaces, three planes. Stateless, single precision; the
// tolerances are part of the behaviour (callers rely on them at the edges).
// A plane is n.p = d and its negative half space n.p < d; boxes are given by
// their minimum and maximum corners.
#pragma once

#include "Common/Math/qVec3.h"

namespace qGeometry
{
// Slab test; when a_pT is set it receives the entry parameter in [0, 1].
bool SegmentIntersectsAABox(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_vMin, qCVec3 const& a_vMax, float* a_pT);
// Some point of the box lies strictly in the negative half space.
bool AABoxIntersectsHalfSpace(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCVec3 const& a_vNormal, float a_fDistance);
// The plane through three points, normal (p0 - p1) x (p0 - p2) unnormalised;
// false when that normal's squared length is below 0.01.
bool AABoxIntersectsHalfSpace(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCVec3 const& a_p0, qCVec3 const& a_p1,
                              qCVec3 const& a_p2);
// Some point of the cone (apex, unit axis, height, half angle) lies in the
// negative half space (or on the plane, at the apex).
bool ConeIntersectsHalfSpace(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHeight, float a_fHalfAngle,
                             qCVec3 const& a_vNormal, float a_fDistance);
// The common point of u.p = du, v.p = dv, w.p = dw; false (p untouched) when
// |u.(v x w)| <= 1e-7.
bool Compute3PlanesIntersection(qCVec3 const& a_u, float a_fDu, qCVec3 const& a_v, float a_fDv, qCVec3 const& a_w,
                                float a_fDw, qCVec3& a_rOut);
} // namespace qGeometry
