// The closed-form geometry functions of qGeometry: bounding volumes, tests and
// measures (the line intersections and the sweep are in qIntersect.cpp).
#include "Common/Math/qGeometry.h"

#include "Common/Kernel/qMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Indexing from m_fX relies on the three components lying next to each other in x, y, z order; a_i
// must stay within 0 to 2.
float _qGeometry_At(qCVec3 const& a_v, unsigned int a_i) { return (&a_v.m_fX)[a_i]; }

// The box's extent along one axis of a disc of the given radius whose normal
// is the unit axis; rounding can push a unit component a hair past 1.
float _qGeometry_DiscReach(float a_fAxisComponent, float a_fRadius)
{
    // For a unit normal (0.6, 0.8, 0) and radius 5 the disc reaches 4 along x, 3 along y and 5
    // along z. Clamping at 0 keeps the square root from turning that rounding into NaN.
    return std::sqrt(std::max(0.0f, 1.0f - a_fAxisComponent * a_fAxisComponent)) * a_fRadius;
}

template <bool XZ> float _qGeometry_SquareDistance(qCVec3 const& a_a, qCVec3 const& a_b)
{
    qCVec3 v = a_b - a_a;
    if constexpr (XZ)
        v.m_fY = 0.0f;
    return v.GetSquareNorm();
}

// The result is a reference into the caller's array, so it lives no longer than those points.
// Point 0 is read before the loop, hence the need for at least one point.
template <bool XZ>
qCVec3 const& _qGeometry_Farest(qCVec3 const& a_vFrom, qCVec3 const* a_pPoints, unsigned int a_uCount, float& a_rfSquare)
{
    unsigned int uBest = 0;
    float fBest = _qGeometry_SquareDistance<XZ>(a_vFrom, a_pPoints[0]);
    for (unsigned int u = 1; u < a_uCount; ++u)
    {
        float const f = _qGeometry_SquareDistance<XZ>(a_vFrom, a_pPoints[u]);
        if (f > fBest)
        {
            fBest = f;
            uBest = u;
        }
    }
    a_rfSquare = fBest;
    return a_pPoints[uBest];
}

// Ritter's sphere: the span of two far points, then passes that move the
// centre and grow the radius by half the excess of the farthest point. The
// passes are bounded; the radius then reaches the farthest point, so every
// point is enclosed whatever rounding did.
template <bool XZ>
void _qGeometry_BoundingSphere(qCVec3 const* a_pPoints, unsigned int a_uCount, qCVec3& a_rCentre, float& a_rfRadius)
{
    if (a_uCount == 0)
        return;
    if (a_uCount == 1)
    {
        a_rCentre = a_pPoints[0];
        a_rfRadius = 0.0f;
        return;
    }
    float fSquare = 0.0f;
    // Counts 0 and 1 have returned above, so skipping the first point still leaves one to scan.
    qCVec3 const vA = _qGeometry_Farest<XZ>(a_pPoints[0], a_pPoints + 1, a_uCount - 1, fSquare);
    // fSquare now holds the squared span from vA to vB; the starting radius below is half its
    // root, so this search must come last.
    qCVec3 const vB = _qGeometry_Farest<XZ>(vA, a_pPoints, a_uCount, fSquare);
    qCVec3 vCentre = (vA + vB) * 0.5f;
    float fRadius = std::sqrt(fSquare) * 0.5f;
    for (unsigned int uPass = 0; uPass < 64; ++uPass)
    {
        qCVec3 const vFar = _qGeometry_Farest<XZ>(vCentre, a_pPoints, a_uCount, fSquare);
        // The slack on the squared distance ends the passes once the excess is negligible. It also
        // means fDistance is above zero past this point, so the division below is sound.
        if (fSquare <= fRadius * fRadius + 1e-5f)
            break;
        float const fDistance = std::sqrt(fSquare);
        // With radius 5 and the farthest point at distance 7, the centre moves 1 towards it and
        // the radius becomes 6. The point then lies on the new sphere, and the old sphere is still
        // inside it, so points already covered stay covered.
        float const fHalfExcess = (fDistance - fRadius) * 0.5f;
        qCVec3 vStep = (vFar - vCentre) * (fHalfExcess / fDistance);
        // The step was scaled by a distance measured in x and z only, so its y part has no meaning
        // here.
        if constexpr (XZ)
            vStep.m_fY = 0.0f;
        vCentre += vStep;
        fRadius += fHalfExcess;
    }
    // The last pass moved the centre after measuring, and an early break tolerates a small excess,
    // so the farthest distance is taken again from the final centre.
    _qGeometry_Farest<XZ>(vCentre, a_pPoints, a_uCount, fSquare);
    a_rCentre = vCentre;
    a_rfRadius = std::max(fRadius, std::sqrt(fSquare));
}
} // namespace

// ---------------------------------------------------------------- bounding volumes

void qGeometry::ComputeConeBoundingSphere(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHeight,
                                          float a_fHalfAngle, qCVec3& a_rCentre, float& a_rfRadius)
{
    // The factor simplifies to (1 + tan²) / 2, the distance along the axis at which apex and rim
    // are equally far. For a half angle of 45 degrees and height 2 the radius is 2 and the centre
    // falls on the base's centre; wider cones put it beyond the base.
    float const c_fHalfPi = 1.5707964f;
    float const fTan = std::tan(a_fHalfAngle);
    float const fRadius = (1.0f - std::tan(c_fHalfPi - 2.0f * a_fHalfAngle) * fTan) * a_fHeight;
    a_rCentre = a_vApex + a_vAxis * fRadius;
    a_rfRadius = fRadius;
}

void qGeometry::ComputeConeBoundingAABox(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHeight,
                                         float a_fHalfAngle, qCVec3& a_rMin, qCVec3& a_rMax)
{
    // A cone is the hull of its apex and base disc, so bounding those two bounds it all. From the
    // origin along +Y with height 2 and 45 degrees, the box runs from (-2, 0, -2) to (2, 2, 2).
    qCVec3 const vBase = a_vApex + a_vAxis * a_fHeight;
    float const fRadius = std::tan(a_fHalfAngle) * a_fHeight;
    for (unsigned int i = 0; i < 3; ++i)
    {
        float const fReach = _qGeometry_DiscReach(_qGeometry_At(a_vAxis, i), fRadius);
        (&a_rMin.m_fX)[i] = std::min(_qGeometry_At(a_vApex, i), _qGeometry_At(vBase, i) - fReach);
        (&a_rMax.m_fX)[i] = std::max(_qGeometry_At(a_vApex, i), _qGeometry_At(vBase, i) + fReach);
    }
}

void qGeometry::ComputeCylinderBoundingAABox(qCMatrix4 const& a_m, float a_fHeightA, float a_fHeightB, float a_fRadius,
                                             qCVec3& a_rMin, qCVec3& a_rMax)
{
    qCVec3 const vAxis = a_m.GetRow(1);
    qCVec3 const vA = a_m.GetTranslation() + vAxis * a_fHeightA;
    qCVec3 const vB = a_m.GetTranslation() + vAxis * a_fHeightB;
    // Both caps share one normal, so a single reach serves both, and taking min and max of the two
    // centres lets the heights come in either order.
    for (unsigned int i = 0; i < 3; ++i)
    {
        float const fReach = _qGeometry_DiscReach(_qGeometry_At(vAxis, i), a_fRadius);
        (&a_rMin.m_fX)[i] = std::min(_qGeometry_At(vA, i), _qGeometry_At(vB, i)) - fReach;
        (&a_rMax.m_fX)[i] = std::max(_qGeometry_At(vA, i), _qGeometry_At(vB, i)) + fReach;
    }
}

void qGeometry::ComputeAABoxBoundingSphere(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCVec3& a_rCentre,
                                           float& a_rfRadius)
{
    // The centre is written before the radius reads the corners, so a_rCentre must not refer to
    // either corner.
    a_rCentre = (a_vMin + a_vMax) * 0.5f;
    a_rfRadius = (a_vMax - a_vMin).GetNorm() * 0.5f;
}

qCVec3 const& qGeometry::_qGeometry_FindFarestPoint(qCVec3 const& a_vFrom, qCVec3 const* a_pPoints, unsigned int a_uCount,
                                                    float& a_rfSquareDistance)
{
    return _qGeometry_Farest<false>(a_vFrom, a_pPoints, a_uCount, a_rfSquareDistance);
}

qCVec3 const& qGeometry::_qGeometry_FindFarestPointXZ(qCVec3 const& a_vFrom, qCVec3 const* a_pPoints,
                                                      unsigned int a_uCount, float& a_rfSquareDistance)
{
    return _qGeometry_Farest<true>(a_vFrom, a_pPoints, a_uCount, a_rfSquareDistance);
}

void qGeometry::ComputePointsBoundingSphere(qCVec3 const* a_pPoints, unsigned int a_uCount, qCVec3& a_rCentre,
                                            float& a_rfRadius)
{
    _qGeometry_BoundingSphere<false>(a_pPoints, a_uCount, a_rCentre, a_rfRadius);
}

void qGeometry::ComputePointsBoundingCircleXZ(qCVec3 const* a_pPoints, unsigned int a_uCount, qCVec2& a_rCentre,
                                              float& a_rfRadius)
{
    // Without this return an empty set would still overwrite a_rCentre, from a vCentre the helper
    // never filled.
    if (a_uCount == 0)
        return;
    qCVec3 vCentre;
    _qGeometry_BoundingSphere<true>(a_pPoints, a_uCount, vCentre, a_rfRadius);
    // The 2D y holds the world z; ComputePointsBoundingCylinder relies on this when it rebuilds a
    // 3D centre.
    a_rCentre = qCVec2(vCentre.m_fX, vCentre.m_fZ);
}

void qGeometry::ComputePointsBoundingCylinder(qCVec3 const* a_pPoints, unsigned int a_uCount, qCVec3& a_rCentre,
                                              float& a_rfRadius, float& a_rfHeight)
{
    if (a_uCount == 0)
        return;
    qCVec2 vCircle;
    ComputePointsBoundingCircleXZ(a_pPoints, a_uCount, vCircle, a_rfRadius);
    float fLow = a_pPoints[0].m_fY, fHigh = a_pPoints[0].m_fY;
    for (unsigned int u = 1; u < a_uCount; ++u)
    {
        // The height range is independent of the circle: points between y 1 and y 5 give a centre
        // at y 3 and a height of 4.
        fLow = std::min(fLow, a_pPoints[u].m_fY);
        fHigh = std::max(fHigh, a_pPoints[u].m_fY);
    }
    a_rCentre = qCVec3(vCircle.m_fX, (fLow + fHigh) * 0.5f, vCircle.m_fY);
    a_rfHeight = fHigh - fLow;
}

// ---------------------------------------------------------------- tests

bool qGeometry::AABoxIntersectsSphere(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCVec3 const& a_vCentre,
                                      float a_fRadius)
{
    qCVec3 vDelta;
    for (unsigned int i = 0; i < 3; ++i)
    {
        float const c = _qGeometry_At(a_vCentre, i);
        float const lo = _qGeometry_At(a_vMin, i), hi = _qGeometry_At(a_vMax, i);
        float const fNearest = c <= lo ? lo : (c >= hi ? hi : c);
        float const d = fNearest - c;
        // A gap wider than the radius on one axis already decides the miss. Passing all three axes
        // is not enough: for the box 0..1, centre (2, 2, 0.5) and radius 1.2, the gaps 1, 1 and 0
        // pass, but 2 exceeds 1.44 in the final comparison.
        if (std::fabs(d) > a_fRadius)
            return false;
        (&vDelta.m_fX)[i] = d;
    }
    return vDelta.GetSquareNorm() <= a_fRadius * a_fRadius;
}

bool qGeometry::AABoxIntersectsCone(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCVec3 const& a_vApex,
                                    qCVec3 const& a_vAxis, float a_fHeight, float a_fHalfAngle)
{
    qCVec3 vCentre;
    float fRadius;
    ComputeConeBoundingSphere(a_vApex, a_vAxis, a_fHeight, a_fHalfAngle, vCentre, fRadius);
    if (!AABoxIntersectsSphere(a_vMin, a_vMax, vCentre, fRadius))
        return false;
    // vCentre and fRadius change meaning here, from the cone's sphere to the box's. As the box's
    // sphere bulges past its faces, the answer leans towards true near the box.
    ComputeAABoxBoundingSphere(a_vMin, a_vMax, vCentre, fRadius);
    return SphereIntersectsCone(vCentre, fRadius, a_vApex, a_vAxis, a_fHeight, a_fHalfAngle);
}

bool qGeometry::SphereIntersectsCone(qCVec3 const& a_vCentre, float a_fRadius, qCVec3 const& a_vApex,
                                     qCVec3 const& a_vAxis, float a_fHeight, float a_fHalfAngle)
{
    qCVec3 const v = a_vCentre - a_vApex;
    float const t = v.Dot(a_vAxis);
    float const L = v.GetNorm();
    // t is the centre's height along the axis. A sphere wholly below the apex or above the base
    // plane cannot touch, and the base case further down depends on this check having been made.
    if (t < -a_fRadius || t > a_fHeight + a_fRadius)
        return false;
    // A centre on the apex is a hit, and returning here keeps t / L from dividing by zero.
    if (L <= 3e-6f)
        return true;
    // Behind the apex the apex is the nearest point: stop here, as the side
    // line test below would answer for the mirrored cone.
    if (t < -std::sin(a_fHalfAngle) * L)
        return L <= a_fRadius;
    float const fSquareAxis = (v - a_vAxis * t).GetSquareNorm();
    float const R = std::tan(a_fHalfAngle) * a_fHeight;
    // Straight above the base disc the nearest point is directly below, and the height check has
    // already shown it to be within the radius.
    if (t >= a_fHeight && fSquareAxis <= R * R)
        return true;
    float const fTheta = qACos(t / L);
    // The left side is how far along the slanted side the centre projects, the right side the
    // slant length. Within it the side is nearest, and the sine gives the signed distance,
    // negative inside. With height 4, 45 degrees and a centre at height 1, 3 off the axis, the
    // projection 2.83 is below 5.66 and the distance is 1.41.
    if (std::cos(fTheta - a_fHalfAngle) * L <= a_fHeight / std::cos(a_fHalfAngle))
        return L * std::sin(fTheta - a_fHalfAngle) <= a_fRadius;
    // Past the end of the slant the rim is nearest, so the distance is taken in the plane through
    // the axis and the centre.
    float const fRim = std::sqrt(fSquareAxis) - R;
    return (t - a_fHeight) * (t - a_fHeight) + fRim * fRim <= a_fRadius * a_fRadius;
}

bool qGeometry::AABoxIntersectsHalfSpace(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCVec3 const& a_vNormal,
                                         float a_fDistance)
{
    qCVec3 const vCentre = (a_vMin + a_vMax) * 0.5f;
    qCVec3 vHalf;
    // For the normal (1, -1, 0) the tested corner has the minimum x and the maximum y; this one
    // corner stands for all eight.
    vHalf.CopySign(a_vNormal, vCentre - a_vMin);
    // The corner farthest towards -n.
    return a_vNormal.Dot(vCentre - vHalf) < a_fDistance;
}

bool qGeometry::AABoxIntersectsHalfSpace(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCVec3 const& a_p0,
                                         qCVec3 const& a_p1, qCVec3 const& a_p2)
{
    qCVec3 const vNormal = (a_p0 - a_p1).Cross(a_p0 - a_p2);
    // The cross product's length is twice the triangle's area, so triangles smaller than about
    // 0.05 are refused.
    if (vNormal.GetSquareNorm() < 0.01f)
        return false;
    // The distance comes from the same unnormalised normal, so both sides of the test scale alike
    // and its result is unaffected.
    return AABoxIntersectsHalfSpace(a_vMin, a_vMax, vNormal, vNormal.Dot(a_p0));
}

bool qGeometry::SegmentIntersectsAABox(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_vMin, qCVec3 const& a_vMax,
                                       float* a_pT)
{
    float const* const a = &a_a.m_fX;
    float const* const b = &a_b.m_fX;
    float const* const lo = &a_vMin.m_fX;
    float const* const hi = &a_vMax.m_fX;
    // These bound the part of the segment inside all slabs seen so far; each axis can only narrow
    // it.
    float fMin = 0.0f, fMax = 1.0f;
    for (unsigned int i = 0; i < 3; ++i)
    {
        float fEntry, fExit;
        // The direction decides which face is entered first. Going from 4 down to 0 through the
        // slab 1..3, entry is at (3 - 4) / (0 - 4) = 0.25 and exit at 0.75.
        if (b[i] <= a[i])
        {
            if (hi[i] < b[i] || a[i] < lo[i])
                return false;
            // A segment parallel to the slab never divides: it is inside, so 0 and 1 are kept.
            fEntry = hi[i] < a[i] ? (hi[i] - a[i]) / (b[i] - a[i]) : 0.0f;
            fExit = lo[i] <= b[i] ? 1.0f : (lo[i] - a[i]) / (b[i] - a[i]);
        }
        else
        {
            if (hi[i] < a[i] || b[i] < lo[i])
                return false;
            fEntry = a[i] < lo[i] ? (lo[i] - a[i]) / (b[i] - a[i]) : 0.0f;
            fExit = b[i] <= hi[i] ? 1.0f : (hi[i] - a[i]) / (b[i] - a[i]);
        }
        fMax = std::min(fMax, fExit);
        fMin = std::max(fMin, fEntry);
        // An empty range means the segment leaves one slab before it enters another.
        if (fMax < fMin)
            return false;
    }
    // The parameter is 0 when the segment starts inside the box; on a miss the target is left
    // untouched.
    if (a_pT)
        *a_pT = fMin;
    return true;
}

bool qGeometry::SegmentIntersectsSphere(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_vCentre, float a_fRadius)
{
    qCVec3 const d = a_b - a_a;
    float const A = d.Dot(d);
    float const B = 2.0f * d.Dot(a_a - a_vCentre);
    float const C = a_vCentre.GetSquareNorm() + a_a.GetSquareNorm() - 2.0f * a_a.Dot(a_vCentre) - a_fRadius * a_fRadius;
    float const D = B * B - 4.0f * A * C;
    // This avoids the square root. For a segment of non-zero length the first test says C is at
    // most 0, so a is not outside; the second says A + B + C is at least 0, so b is not inside.
    // From the centre of a unit sphere to a point 2 away, A = 4, B = 0 and D = 16, and 0 <= 16 <=
    // 64 holds; the reverse direction fails with 64 <= 16.
    return B * B <= D && D <= (2.0f * A + B) * (2.0f * A + B);
}

bool qGeometry::ConeIntersectsHalfSpace(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHeight, float a_fHalfAngle,
                                        qCVec3 const& a_vNormal, float a_fDistance)
{
    float const fApex = a_vNormal.Dot(a_vApex);
    if (fApex <= a_fDistance)
        return true;
    // fK is used as a cosine in the rim reach below, so both the normal and the axis must be unit
    // vectors.
    float const fK = a_vNormal.Dot(a_vAxis);
    float const fBase = fApex + fK * a_fHeight;
    float const fRadius = std::tan(a_fHalfAngle) * a_fHeight;
    // No rim point can lie lower than a full radius under the base centre, so this rejects without
    // a square root. With a horizontal axis the bound is exact: base centre at 3 and radius 4 put
    // the lowest point at -1.
    if (fBase - fRadius > a_fDistance)
        return false;
    // The base rim's lowest point along -n.
    return fBase - fRadius * std::sqrt(std::max(0.0f, 1.0f - fK * fK)) < a_fDistance;
}

bool qGeometry::PointIsInAACone(qCVec3 const& a_p, float a_fHalfAngle, float a_fHeight)
{
    // Height 0 is let through, so the apex itself counts as inside; atan2 copes with it where a
    // division would not.
    if (a_p.m_fY < 0.0f || a_p.m_fY > a_fHeight)
        return false;
    return std::atan2(std::sqrt(a_p.m_fX * a_p.m_fX + a_p.m_fZ * a_p.m_fZ), a_p.m_fY) <= a_fHalfAngle;
}

bool qGeometry::PointIsInAACone(qCVec3 const& a_p, float a_fHalfAngle, float a_fHeight, float a_fMargin)
{
    if (a_p.m_fY < -a_fMargin || a_p.m_fY > a_fHeight + a_fMargin)
        return false;
    float const fSquareRho = a_p.m_fX * a_p.m_fX + a_p.m_fZ * a_p.m_fZ;
    // This case must come first, since the division below would blow up as the sine vanishes.
    // Lowering the apex by margin / sin moves the side outwards by exactly the margin: at 30
    // degrees and margin 1 the apex drops 2, and 2 * sin 30 is 1.
    if (a_fHalfAngle <= 1e-7f)
        return fSquareRho <= a_fMargin * a_fMargin;
    // The grown cone's apex lies margin / sin(angle) below the apex.
    return std::atan2(std::sqrt(fSquareRho), a_p.m_fY + a_fMargin / std::sin(a_fHalfAngle)) <= a_fHalfAngle;
}

// ---------------------------------------------------------------- measures

float qGeometry::ComputePointPenetrationInAACone(qCVec3 const& a_p, float a_fHalfAngle, float a_fHeight)
{
    qCVec3 vNormal;
    return ComputePointPenetrationAndNormalInAACone(a_p, a_fHalfAngle, a_fHeight, vNormal);
}

float qGeometry::ComputePointPenetrationAndNormalInAACone(qCVec3 const& a_p, float a_fHalfAngle, float a_fHeight,
                                                          qCVec3& a_rNormal)
{
    // At or below the apex plane the result is simply the height, not the distance to the apex.
    if (a_p.m_fY <= 0.0f)
    {
        a_rNormal = qCVec3(0.0f, -1.0f, 0.0f);
        return a_p.m_fY;
    }
    float const fBase = a_fHeight - a_p.m_fY;
    // Set ahead of both base returns; only the side case at the end replaces it.
    a_rNormal = qCVec3::UnitY;
    if (fBase <= 0.0f)
        return fBase;
    float const fRho = std::sqrt(a_p.m_fX * a_p.m_fX + a_p.m_fZ * a_p.m_fZ);
    // The signed distance to the side, negative outside. On the axis at height 2 with 45 degrees
    // it is 1.41: a cone of height 3 answers 1 with the base normal, one of height 5 answers 1.41
    // with the side normal.
    float const fSide = std::sin(a_fHalfAngle - std::atan2(fRho, a_p.m_fY)) * a_p.GetNorm();
    if (fBase <= fSide)
        return fBase;
    float const fCos = std::cos(a_fHalfAngle);
    // On the axis every side direction is as near: +X, as the extent's cylinder takes.
    float const fX = fRho > 1e-7f ? a_p.m_fX / fRho : 1.0f;
    float const fZ = fRho > 1e-7f ? a_p.m_fZ / fRho : 0.0f;
    // Already unit length, because (fX, fZ) is unit and the squares of cosine and sine add up to
    // 1.
    a_rNormal = qCVec3(fCos * fX, -std::sin(a_fHalfAngle), fCos * fZ);
    return fSide;
}

float qGeometry::ComputePointPenetrationInAAbox(qCVec3 const& a_p, qCVec3 const& a_vMin, qCVec3 const& a_vMax)
{
    // The smallest of the six face gaps. Outside, it is the worst single axis rather than the true
    // distance: for the box 0..1 and the point (3, 2, 0.5) it is -2.
    float fResult = std::min(a_p.m_fX - a_vMin.m_fX, a_vMax.m_fX - a_p.m_fX);
    for (unsigned int i = 1; i < 3; ++i)
        fResult = std::min({fResult, _qGeometry_At(a_p, i) - _qGeometry_At(a_vMin, i),
                            _qGeometry_At(a_vMax, i) - _qGeometry_At(a_p, i)});
    return fResult;
}

float qGeometry::ComputePointSquareDistanceToAAbox(qCVec3 const& a_p, qCVec3 const& a_vMin, qCVec3 const& a_vMax)
{
    float fResult = 0.0f;
    for (unsigned int i = 0; i < 3; ++i)
    {
        float const c = _qGeometry_At(a_p, i);
        float const lo = _qGeometry_At(a_vMin, i), hi = _qGeometry_At(a_vMax, i);
        // Axes on which the point lies within the box add nothing. The point (3, 2, 0.5) against
        // the box 0..1 gives 4 + 1 + 0 = 5, hence a distance of about 2.24.
        float const d = c < lo ? c - lo : (c > hi ? c - hi : 0.0f);
        fResult += d * d;
    }
    return fResult;
}

float qGeometry::ComputePointDistanceToAAbox(qCVec3 const& a_p, qCVec3 const& a_vMin, qCVec3 const& a_vMax)
{
    return std::sqrt(ComputePointSquareDistanceToAAbox(a_p, a_vMin, a_vMax));
}

bool qGeometry::Compute3PlanesIntersection(qCVec3 const& a_u, float a_fDu, qCVec3 const& a_v, float a_fDv,
                                           qCVec3 const& a_w, float a_fDw, qCVec3& a_rOut)
{
    qCVec3 const vVW = a_v.Cross(a_w);
    float const fDet = a_u.Dot(vVW);
    // The determinant vanishes when two normals are parallel or all three lie in one plane. The
    // limit is absolute, so it also depends on the normals' lengths.
    if (std::fabs(fDet) <= 1e-7f)
        return false;
    // Cramer's rule: each cross product is perpendicular to the other two normals, so its term
    // affects one plane only. The planes x = 1, y = 2 and z = 3 give (1, 2, 3) / 1.
    a_rOut = (vVW * a_fDu + a_w.Cross(a_u) * a_fDv + a_u.Cross(a_v) * a_fDw) / fDet;
    return true;
}
