// Plane intersections and half-space tests, and the frustum's planes.
#include "Common/Math/qPlane.h"

#include "Common/Math/qGeometry.h"
#include "Common/Math/qShapes.h"

#include <cmath>

// Puts p0 + t * (p1 - p0) into n . p = d and solves for t. With normal (0, 0, 1), distance 2 and a
// line from z = 0 to z = 8, t is (2 - 0) / 8 = 0.25. The result is not limited to 0..1, and a_rT
// stays unwritten on false.
bool qCPlane::GetIntersectionWithLine(qCVec3 const& a_p0, qCVec3 const& a_p1, float& a_rT) const
{
    float const fStart = m_v3Normal.Dot(a_p0);
    float const fDenominator = m_v3Normal.Dot(a_p1) - fStart;
    // The denominator grows with the distance between the points, so two points very close
    // together count as parallel whatever their direction.
    if (std::fabs(fDenominator) < 1e-6f)
        return false;
    a_rT = (m_fDistance - fStart) / fDenominator;
    return true;
}

bool qCPlane::GetIntersectionWithLine(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3& a_rOut) const
{
    float fT;
    // fT has no value until the call succeeds, so the early return must come before it is used. It
    // also leaves a_rOut untouched.
    if (!GetIntersectionWithLine(a_p0, a_p1, fT))
        return false;
    a_rOut = a_p1 * fT + a_p0 * (1.0f - fT);
    return true;
}

bool qCPlane::GetIntersectionWithSegment(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3& a_rOut) const
{
    float fT;
    // The order of the conditions matters: fT is read only after the line test has set it. Both
    // end points count as hits.
    if (!GetIntersectionWithLine(a_p0, a_p1, fT) || fT < 0.0f || fT > 1.0f)
        return false;
    a_rOut = a_p1 * fT + a_p0 * (1.0f - fT);
    return true;
}

bool qCPlane::ComputeIntersectionWithPlanes(qCPlane const& a_b, qCPlane const& a_c, qCVec3& a_rOut) const
{
    return qGeometry::Compute3PlanesIntersection(m_v3Normal, m_fDistance, a_b.m_v3Normal, a_b.m_fDistance, a_c.m_v3Normal,
                                                 a_c.m_fDistance, a_rOut);
}

bool qCPlane::IsSphereInsidePositiveHalfSpace(qCSphere const& a_s) const
{
    // The radius is compared directly with n . c - d, which is a true distance only for a unit
    // normal. With normal (1, 0, 0) and distance 1, a sphere at x = 3 of radius 2 gives 3 > 3, so
    // touching is not inside.
    return m_v3Normal.Dot(a_s.m_v3Center) > a_s.m_fRadius + m_fDistance;
}

bool qCPlane::IsSphereInsideNegativeHalfSpace(qCSphere const& a_s) const
{
    // The same as d - n . c > r, with the distance moved to the other side.
    return -m_v3Normal.Dot(a_s.m_v3Center) > a_s.m_fRadius - m_fDistance;
}

bool qCPlane::IsConeInsidePositiveHalfSpace(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHeight,
                                            float a_fHalfAngle) const
{
    // The cone lies wholly on the positive side exactly when the helper finds no contact with the
    // half space behind the plane.
    return !qGeometry::ConeIntersectsHalfSpace(a_vApex, a_vAxis, a_fHeight, a_fHalfAngle, m_v3Normal, m_fDistance);
}

bool qCPlane::IsConeInsidePositiveHalfSpace(qCCone const& a_c) const
{
    return IsConeInsidePositiveHalfSpace(a_c.m_v3Apex, a_c.m_v3At, a_c.m_fHeight, a_c.m_fHalfAngle);
}

bool qCPlane::IsConeInsideNegativeHalfSpace(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHeight,
                                            float a_fHalfAngle) const
{
    // Negating both normal and distance describes the same plane facing the other way, so one
    // helper serves both sides. Negating just one of them would move the plane.
    return !qGeometry::ConeIntersectsHalfSpace(a_vApex, a_vAxis, a_fHeight, a_fHalfAngle, -m_v3Normal, -m_fDistance);
}

bool qCPlane::IsConeInsideNegativeHalfSpace(qCCone const& a_c) const
{
    return IsConeInsideNegativeHalfSpace(a_c.m_v3Apex, a_c.m_v3At, a_c.m_fHeight, a_c.m_fHalfAngle);
}

namespace
{
// Column j of the matrix as (first three rows, fourth row).
struct _qSColumn
{
    qCVec3 vXyz;
    float fW;

    _qSColumn operator+(_qSColumn const& a_c) const { return {vXyz + a_c.vXyz, fW + a_c.fW}; }
    _qSColumn operator-(_qSColumn const& a_c) const { return {vXyz - a_c.vXyz, fW - a_c.fW}; }
};

// Points are row vectors here, with the translation in row 3, so clip component j is the dot
// product of (p, 1) with column j.
_qSColumn _qGetColumn(qCMatrix4 const& a_m, unsigned int a_j)
{
    return {{a_m.m_af[0][a_j], a_m.m_af[1][a_j], a_m.m_af[2][a_j]}, a_m.m_af[3][a_j]};
}

// The plane k.xyz p + k.w >= 0 (inside) written with an outward unit normal.
qCPlane _qPlaneFrom(_qSColumn const& a_k)
{
    // Dividing the normal and the distance by the same length keeps the plane in place and makes
    // distances true lengths. For x + 1 >= 0 the result is normal (-1, 0, 0) with distance 1. The
    // xyz part must not be zero.
    float const fLength = a_k.vXyz.GetNorm();
    return {-a_k.vXyz / fLength, a_k.fW / fLength};
}

// Through the eye and P1, P2, with normal (P2 - P1) x (eye - P1) normalised.
qCPlane _qSidePlane(qCVec3 const& a_vEye, qCVec3 const& a_p1, qCVec3 const& a_p2)
{
    // The order of the two points decides which way the plane faces; swapping them turns it round.
    qCVec3 vNormal = (a_p2 - a_p1).Cross(a_vEye - a_p1);
    vNormal = vNormal / vNormal.GetNorm();
    return {vNormal, vNormal.Dot(a_p1)};
}
} // namespace

void qCFrustum::ComputePlanesFromMatrix(qCMatrix4 const& a_m)
{
    _qSColumn const c0 = _qGetColumn(a_m, 0), c1 = _qGetColumn(a_m, 1), c2 = _qGetColumn(a_m, 2), c3 = _qGetColumn(a_m, 3);
    // Inside means -w <= x <= w, the same for y, and 0 <= z <= w. Adding or subtracting whole
    // columns turns each of these limits into one plane inequality.
    m_aPlanes[0] = _qPlaneFrom(c3 + c0);
    m_aPlanes[1] = _qPlaneFrom(c3 - c0);
    m_aPlanes[2] = _qPlaneFrom(c3 - c1);
    m_aPlanes[3] = _qPlaneFrom(c3 + c1);
    m_aPlanes[4] = _qPlaneFrom(c2);    // clip depth 0 at near
    m_aPlanes[5] = _qPlaneFrom(c3 - c2);
}

void qCFrustum::ComputePlanesFromCamera(qCVec3 const& a_u, qCVec3 const& a_v, qCVec3 const& a_vForward, qCVec3 const& a_vEye,
                                        float a_fNear, float a_fHalfU, float a_fHalfV, float a_fFar, float, float)
{
    qCVec3 const vNear = a_vEye + a_vForward * a_fNear;
    qCVec3 const u = a_u * a_fHalfU, v = a_v * a_fHalfV;
    // With the eye at the origin, axes x, y and z, and near and half sizes of 1, P1 is (1, 1, 1)
    // and P2 is (1, -1, 1). The cross product is (2, 0, -2), which faces outward on the +u side.
    // The other three calls keep the same turning direction.
    m_aPlanes[0] = _qSidePlane(a_vEye, vNear + u + v, vNear + u - v);
    m_aPlanes[1] = _qSidePlane(a_vEye, vNear - u - v, vNear - u + v);
    m_aPlanes[2] = _qSidePlane(a_vEye, vNear - u + v, vNear + u + v);
    m_aPlanes[3] = _qSidePlane(a_vEye, vNear + u - v, vNear - u - v);
    // The near and far normals are the forward vector as given, not normalised, so sphere tests
    // need it to have unit length.
    m_aPlanes[4] = {-a_vForward, -a_vForward.Dot(vNear)};
    m_aPlanes[5] = {a_vForward, a_vForward.Dot(a_vEye + a_vForward * a_fFar)};
}
