// Lines against circles, arcs and spheres, 2D segments, the 2D time of impact
// (qIntersect) and the moving-circle sweep (qGeometryXZ).
#include "Common/Math/qGeometry.h"

#include "Common/Math/qPlane.h"
#include "Common/Math/qShapes.h"

#include <cmath>

namespace
{
// The z part of the 3D cross product: positive when b lies counter-clockwise of a, 0 when they are
// parallel; (1,0) with (0,1) gives 1.
float _qIntersect_Cross(qCVec2 const& a_a, qCVec2 const& a_b) { return a_a.m_fX * a_b.m_fY - a_a.m_fY * a_b.m_fX; }

// The point where the line a b meets the plane through the centre with the
// normal n (normalised here): false when parallel.
bool _qIntersect_LinePlane(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_vCentre, qCVec3 const& a_vNormal,
                           float& a_rfT, qCVec3& a_rPoint)
{
    // The plane's distance is the normal dotted with the centre, which needs unit length; callers
    // may therefore pass a normal of another length.
    qCVec3 const vNormal = a_vNormal / a_vNormal.GetNorm();
    if (!qCPlane(vNormal, vNormal.Dot(a_vCentre)).GetIntersectionWithLine(a_a, a_b, a_rfT))
        return false;
    // The ratio blends from a (0) to b (1). No range is imposed here, so callers that want the
    // segment only must test it themselves.
    a_rPoint = a_a * (1.0f - a_rfT) + a_b * a_rfT;
    return true;
}

bool _qIntersect_InRing(float a_fSquareDistance, float a_fRadius, float a_fWidth)
{
    // Comparing squares avoids a root: radius 5 and width 1 accept squared distances from 16 to
    // 36.
    float const fInner = a_fRadius - a_fWidth, fOuter = a_fRadius + a_fWidth;
    return fInner * fInner <= a_fSquareDistance && a_fSquareDistance <= fOuter * fOuter;
}
} // namespace

bool qIntersect::LineCircle(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_vCentre, qCVec3 const& a_vNormal,
                            float a_fRadius, float a_fWidth, float& a_rfT)
{
    qCVec3 vPoint;
    return _qIntersect_LinePlane(a_a, a_b, a_vCentre, a_vNormal, a_rfT, vPoint)
        && _qIntersect_InRing((vPoint - a_vCentre).GetSquareNorm(), a_fRadius, a_fWidth);
}

bool qIntersect::LineArc(qCVec3 const& a_a, qCVec3 const& a_b, qCOArc3 const& a_oArc, float a_fWidth, float& a_rfT)
{
    qCVec3 vPoint;
    // The cross product of the arc's two axes is the normal of its plane.
    if (!_qIntersect_LinePlane(a_a, a_b, a_oArc.m_v3Center, a_oArc.m_v3CosineAxis.Cross(a_oArc.m_v3SineAxis), a_rfT,
                               vPoint))
        return false;
    qCVec3 const v = vPoint - a_oArc.m_v3Center;
    if (!_qIntersect_InRing(v.GetSquareNorm(), a_oArc.m_fRadius, a_fWidth))
        return false;
    // The distance from the centre scales both projections alike and cancels out, so v needs no
    // normalising. The angle is in -pi..pi; a point along the sine axis gives pi/2.
    float const fAngle = std::atan2(a_oArc.m_v3SineAxis.Dot(v), a_oArc.m_v3CosineAxis.Dot(v));
    return a_oArc.m_fStartAngle <= fAngle && fAngle <= a_oArc.m_fEndAngle;
}

bool qIntersect::LineSphere(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_vCentre, float a_fRadius,
                            qCVec3* a_pP1, qCVec3* a_pP2)
{
    // Putting a + d * t into the sphere's equation gives A t² + B t + C = 0, and a negative D
    // means the line misses.
    qCVec3 const d = a_b - a_a;
    float const A = d.GetSquareNorm();
    if (std::fabs(A) < 3e-6f)
        return false;
    float const B = 2.0f * d.Dot(a_a - a_vCentre);
    float const C = a_vCentre.GetSquareNorm() + a_a.GetSquareNorm() - 2.0f * a_a.Dot(a_vCentre) - a_fRadius * a_fRadius;
    float const D = B * B - 4.0f * A * C;
    if (D < 0.0f)
        return false;
    // B² <= D means C <= 0, so a is inside or on the sphere; the second test likewise puts b
    // outside or on it. True therefore means that the segment leaves the sphere.
    if (!a_pP1 && !a_pP2)
        return B * B <= D && D <= (2.0f * A + B) * (2.0f * A + B);
    if (!a_pP2)
    {
        // Halfway between both roots, the point of the line nearest the centre. Outside the
        // segment it is not written, yet the result stays true.
        float const t = -B / (2.0f * A);
        if (t >= 0.0f && t < 1.0f)
            *a_pP1 = a_a + d * t;
        return true;
    }
    float const fRoot = std::sqrt(D);
    // The far root decides the result; the near one goes to P2 unchecked and may lie before a. For
    // x from -2 to 2 and a unit sphere at the origin, t1 = 0.75 gives P1 at 1 and P2 at -1.
    float const t1 = (fRoot - B) / (2.0f * A);
    if (t1 < 0.0f || t1 >= 1.0f)
        return false;
    if (a_pP1)
        *a_pP1 = a_a + d * t1;
    *a_pP2 = a_a + d * ((-B - fRoot) / (2.0f * A));
    return true;
}

bool qIntersect::LineLine(qCVec2 const& a_a1, qCVec2 const& a_a2, qCVec2 const& a_b1, qCVec2 const& a_b2, qCVec2& a_rOut)
{
    // 1 + 8 ulps: an end exactly on the other segment passes after rounding.
    float const c_fHigh = 1.0000009536743164f;
    qCVec2 const r = a_a2 - a_a1, s = a_b2 - a_b1;
    float const fDen = _qIntersect_Cross(r, s);
    // Collinear overlaps are rejected here too. The product grows with both lengths, so very short
    // segments can also fall under the limit.
    if (-1e-6f < fDen && fDen < 1e-6f)
        return false;
    qCVec2 const w = a_b1 - a_a1;
    float const u = _qIntersect_Cross(w, r) / fDen;   // along the second segment
    float const t = _qIntersect_Cross(w, s) / fDen;   // along the first
    // Written as a negated range so that a NaN fails it as well.
    if (!(-1e-6f < u && u < c_fHigh && -1e-6f < t && t < c_fHigh))
        return false;
    a_rOut = a_b1 + s * u;
    return true;
}

float qIntersect::ComputeTimeOfImpact(qCVec2 const& a_p, qCVec2 const& a_d, qCVec2 const& a_q, qCVec2 const& a_e,
                                      float a_fMargin)
{
    // Solves p + d * t = q + e * s for s. Motion parallel to the segment divides by zero, and the
    // infinity or NaN fails the range test, giving 1, the whole motion.
    float const s = _qIntersect_Cross(a_d, a_q - a_p) / _qIntersect_Cross(a_e, a_d);
    if (-a_fMargin < s && s < 1.0f + a_fMargin)
    {
        // Along x whenever the motion has an x part, either way; a ray along -X
        // divided by a zero y otherwise.
        float const t = std::fabs(a_d.m_fX) > 1e-7f ? (a_e.m_fX * s + a_q.m_fX - a_p.m_fX) / a_d.m_fX
                                                     : (a_e.m_fY * s + a_q.m_fY - a_p.m_fY) / a_d.m_fY;
        // The time is returned unclamped, so it can be slightly below 0 or above 1, by less than
        // the margin.
        if (-a_fMargin < t && t < 1.0f + a_fMargin)
            return t;
    }
    return 1.0f;
}

bool qGeometryXZ::SweepCircleCircle(qCVec3 const& a_vPosA, float a_fRadiusA, qCVec3 const& a_vVelocity,
                                    qCVec3 const& a_vPosB, float a_fRadiusB, float& a_rfT1, float& a_rfT2)
{
    qCVec3 const D = a_vPosB - a_vPosA;
    float const V = a_vVelocity.GetSquareNorm();
    float const R = a_fRadiusA + a_fRadiusB;
    if (V < 0.0001f)
        return false;
    float const fVD = a_vVelocity.Dot(D);
    // A quarter of the usual discriminant, hence no factors 4 and 2 below. Radii 1 and 1, distance
    // 10 and velocity 10 straight at B give m = 400 and times 0.8 and 1.2. Neither time is limited
    // to 0..1; T1 is negative when the circles already overlap.
    float const m = fVD * fVD - V * (D.GetSquareNorm() - R * R);
    if (m < 0.0f)
        return false;
    float const fRoot = std::sqrt(m);
    a_rfT1 = (fVD - fRoot) / V;
    a_rfT2 = (fVD + fRoot) / V;
    return true;
}
