// The geometric tests and operations of the vector units: relative and fixed
// tolerances, bases, moving points, nearest points, smoothing, dead zones and
// the 2D triangle and segment tests.
#include "Common/Kernel/qMath.h"
#include "Common/Math/qVec3.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

// Measures vectors against tolerances, moves points along their connecting line and classifies 2D
// points by the side of a line they fall on. Relative tests take their tolerance from
// qGetRelativeEpsilon, so it grows with the operands; the overloads with an epsilon and the base
// tests compare with an absolute number. The triangle and segment tests reduce to signs of
// _qOrient. For triangle overlap, both inputs are first wound counter-clockwise, then the second
// is relabelled so that a single vertex or edge test can decide.
float qGetRelativeEpsilon(float a_fMagnitude)
{
    // The shift drops the mantissa and the mask drops the sign. For 1.0 the biased exponent 127
    // becomes 113, which gives a tolerance of about 2^-14, or 0.000061.
    int const iExponent = int((std::bit_cast<uint32_t>(a_fMagnitude) >> 23) & 0xFFu) - 14;
    // Without the lower clamp a tiny magnitude would wrap to a huge exponent. At exponent 0 the
    // mantissa bit still leaves the smallest denormal rather than 0, so a strict comparison with
    // an exact 0 can succeed.
    uint32_t const uExponent = uint32_t(std::clamp(iExponent, 0, 255));
    return std::bit_cast<float>((uExponent << 23) | 1u);
}

// ---------------------------------------------------------------- qCVec3 tests

bool qCVec3::IsOrthogonal(qCVec3 const& a_v) const
{
    float const fMagnitude = std::sqrt(GetSquareNorm() * a_v.GetSquareNorm());
    // For (100, 0, 0) and (0.001, 100, 0) the magnitude is about 10000 and the tolerance about
    // 0.5, so the dot product of 0.1 passes as orthogonal.
    return qGetRelativeEpsilon(fMagnitude) > std::fabs(Dot(a_v));
}

// The dot product is not scaled by the lengths, so the same angle yields a larger value for longer
// vectors. The comparison is strict: an epsilon of 0 never passes.
bool qCVec3::IsOrthogonal(qCVec3 const& a_v, float a_fEpsilon) const { return a_fEpsilon > std::fabs(Dot(a_v)); }

bool qCVec3::IsCollinear(qCVec3 const& a_v) const
{
    float const fMagnitude = std::sqrt(GetSquareNorm() * a_v.GetSquareNorm());
    // The absolute dot product equals the product of the lengths only for parallel or opposite
    // vectors. Flooring the magnitude at 1 keeps the tolerance from shrinking for short vectors; a
    // null vector counts as collinear with a finite one.
    return qGetRelativeEpsilon(std::max(fMagnitude, 1.0f)) > std::fabs(fMagnitude - std::fabs(Dot(a_v)));
}

bool qCVec3::IsCollinear(qCVec3 const& a_v, float a_fEpsilon) const
{
    float const fMagnitude = std::sqrt(GetSquareNorm() * a_v.GetSquareNorm());
    return a_fEpsilon > std::fabs(fMagnitude - std::fabs(Dot(a_v)));
}

namespace
{
bool _qIsCollinearToComponent(qCVec3 const& a_v, float a_fComponent)
{
    float const fLength = a_v.GetNorm();
    // A length equal to one component's absolute value means that the other two are close to 0.
    return qGetRelativeEpsilon(std::max(fLength, 1.0f)) > std::fabs(fLength - std::fabs(a_fComponent));
}

// Returns the smallest gap between the length and an absolute component, which is the gap for the
// axis nearest to the vector.
float _qAxisDistance(qCVec3 const& a_v, float a_fLength)
{
    return std::min({std::fabs(a_fLength - std::fabs(a_v.m_fX)), std::fabs(a_fLength - std::fabs(a_v.m_fY)),
                     std::fabs(a_fLength - std::fabs(a_v.m_fZ))});
}
} // namespace

bool qCVec3::IsCollinearToX() const { return _qIsCollinearToComponent(*this, m_fX); }
bool qCVec3::IsCollinearToY() const { return _qIsCollinearToComponent(*this, m_fY); }
bool qCVec3::IsCollinearToZ() const { return _qIsCollinearToComponent(*this, m_fZ); }

bool qCVec3::IsCollinearToOneAxis() const
{
    float const fLength = GetNorm();
    return qGetRelativeEpsilon(std::max(fLength, 1.0f)) > _qAxisDistance(*this, fLength);
}

bool qCVec3::IsCollinearToOneAxis(float a_fEpsilon) const { return a_fEpsilon > _qAxisDistance(*this, GetNorm()); }

bool qCVec3::IsBaseNormal(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_c)
{
    // The squared length is tested, so 0.001 admits a length error of about 0.0005. The negated
    // comparison also rejects NaN.
    for (qCVec3 const* pv : {&a_a, &a_b, &a_c})
        if (!(std::fabs(pv->GetSquareNorm() - 1.0f) <= 0.001f))
            return false;
    return true;
}

bool qCVec3::IsBaseOrthogonal(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_c)
{
    // The dot products are not divided by the lengths, so the limit bounds the angle only for
    // vectors of about unit length; IsBaseOrthonormal checks that first.
    return std::fabs(a_a.Dot(a_b)) < 0.001f && std::fabs(a_b.Dot(a_c)) < 0.001f && std::fabs(a_a.Dot(a_c)) < 0.001f;
}

bool qCVec3::IsBaseOrthogonal(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_c, float a_fEpsilon)
{
    return a_fEpsilon > std::fabs(a_a.Dot(a_b)) && a_fEpsilon > std::fabs(a_b.Dot(a_c)) &&
           a_fEpsilon > std::fabs(a_a.Dot(a_c));
}

bool qCVec3::IsBaseOrthonormal(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_c)
{
    return IsBaseNormal(a_a, a_b, a_c) && IsBaseOrthogonal(a_a, a_b, a_c);
}

// ---------------------------------------------------------------- moving points

bool qCVec3::SelfSetAtLeastDistant(qCVec3 const& a_vReference, float a_fDistance)
{
    qCVec3 const vDelta = *this - a_vReference;
    // One component beyond the distance already proves that the point is far enough, without
    // squaring.
    if (std::fabs(vDelta.m_fX) > a_fDistance || std::fabs(vDelta.m_fY) > a_fDistance || std::fabs(vDelta.m_fZ) > a_fDistance)
        return false;
    float const fSquare = vDelta.GetSquareNorm();
    // A point on its reference has no direction to be pushed along: it stays.
    if (fSquare >= a_fDistance * a_fDistance || fSquare == 0.0f)
        return false;
    *this = a_vReference + vDelta * (a_fDistance / std::sqrt(fSquare));
    return true;
}

bool qCVec3::SelfSetNoMoreDistant(qCVec3 const& a_vReference, float a_fDistance)
{
    qCVec3 const vDelta = *this - a_vReference;
    float const fSquare = vDelta.GetSquareNorm();
    // A point exactly at the distance is not caught here and answers true. With distance 2 and an
    // offset of (0, 0, 4), the factor 2 / 4 brings it to (0, 0, 2). Offsets with a square of 1e-12
    // or less snap to the reference instead of being divided by a tiny length.
    if (fSquare < a_fDistance * a_fDistance)
        return false;
    *this = fSquare > 1e-12f ? a_vReference + vDelta * (a_fDistance / std::sqrt(fSquare)) : a_vReference;
    return true;
}

bool qCVec3::SetCloser(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, float a_fStep)
{
    // Computed before *this is written, since SelfSetCloser passes *this as a_vFrom.
    qCVec3 const vDelta = a_vTo - a_vFrom;
    float const fSquare = vDelta.GetSquareNorm();
    // A step that reaches or passes the target lands exactly on it, so there is no overshoot. With
    // step 3 and distance 5 the point covers 3/5 of the way and the answer is false.
    if (a_fStep * a_fStep >= fSquare || fSquare <= 1e-24f)
    {
        *this = a_vTo;
        return true;
    }
    *this = a_vFrom + vDelta * (a_fStep / std::sqrt(fSquare));
    return false;
}

void qCVec3::ExtractOrthogonalAndColinear(qCVec3 const& a_vN, qCVec3& a_rColinear, qCVec3& a_rOrthogonal) const
{
    // Held in a local and stored last, so either output may be the vector being split.
    qCVec3 const vColinear = ExtractColinear(a_vN);
    a_rOrthogonal = *this - vColinear;
    a_rColinear = vColinear;
}

void qCVec3::BuildBaseFromAtBestUp(qCVec3& a_rRight, qCVec3& a_rUp, qCVec3 const& a_vAt, qCVec3 const& a_vBestUp)
{
    // With at = UnitZ and best up = UnitY this gives UnitX, and the second cross product gives
    // UnitY back. Collinear inputs would make the length 0 and the division non-finite.
    qCVec3 const vRight = a_vBestUp.Cross(a_vAt);
    a_rRight = vRight / vRight.GetNorm();
    // Needs no normalising, as at and right are perpendicular unit vectors. a_vAt is read after
    // a_rRight is written, so the two must not be the same object.
    a_rUp = a_vAt.Cross(a_rRight);
}

// ---------------------------------------------------------------- free functions

float qGetSegmentNearestPointLerp(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_p)
{
    qCVec3 const vSegment = a_b - a_a;
    float const t = (a_p - a_a).Dot(vSegment);
    // Also catches a = b, where the dot product is 0, before the division below.
    if (t <= 0.0f)
        return 0.0f;
    float const fSquare = vSegment.GetSquareNorm();
    if (fSquare < t)
        return 1.0f;
    // For a at the origin, b = (4, 0, 0) and p = (1, 3, 0) this is 4 / 16 = 0.25.
    return t / fSquare;
}

unsigned int qGetSegmentNearestPoint(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_p, qCVec3& a_rOut)
{
    float const t = qGetSegmentNearestPointLerp(a_a, a_b, a_p);
    // Exact comparison works because the clamped ends are returned as literal 0 and 1; copying the
    // end point then avoids rounding.
    if (t == 0.0f)
    {
        a_rOut = a_a;
        return 0;
    }
    if (t == 1.0f)
    {
        a_rOut = a_b;
        return 1;
    }
    a_rOut = a_a * (1.0f - t) + a_b * t;
    return 2;
}

qCVec2 qSmoothTimeLerp(qCVec2 const& a_a, qCVec2 const& a_b, float a_fRate, float a_fTime, float a_fEpsilon)
{
    return qSmoothTimeLerp(a_a, a_b, qCVec2(a_fRate, a_fRate), a_fTime, a_fEpsilon);
}

qCVec2 qSmoothTimeLerp(qCVec2 const& a_a, qCVec2 const& a_b, qCVec2 const& a_vRate, float a_fTime, float a_fEpsilon)
{
    // Each component is smoothed on its own, so one may arrive before the other.
    return {qSmoothTimeLerp(a_a.m_fX, a_b.m_fX, a_vRate.m_fX, a_fTime, a_fEpsilon),
            qSmoothTimeLerp(a_a.m_fY, a_b.m_fY, a_vRate.m_fY, a_fTime, a_fEpsilon)};
}

qCVec3 qSmoothTimeLerp(qCVec3 const& a_a, qCVec3 const& a_b, float a_fRate, float a_fTime, float a_fEpsilon)
{
    return qSmoothTimeLerp(a_a, a_b, qCVec3(a_fRate), a_fTime, a_fEpsilon);
}

qCVec3 qSmoothTimeLerp(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_vRate, float a_fTime, float a_fEpsilon)
{
    return {qSmoothTimeLerp(a_a.m_fX, a_b.m_fX, a_vRate.m_fX, a_fTime, a_fEpsilon),
            qSmoothTimeLerp(a_a.m_fY, a_b.m_fY, a_vRate.m_fY, a_fTime, a_fEpsilon),
            qSmoothTimeLerp(a_a.m_fZ, a_b.m_fZ, a_vRate.m_fZ, a_fTime, a_fEpsilon)};
}

qCVec2 qDeadZone0(qCVec2 const& a_v, float a_fRadius) { return qDeadZone0(a_v, qCVec2(a_fRadius, a_fRadius)); }

// The zone is a rectangle, not a circle, and its border belongs to it: radii of 0.25 turn (0.25,
// -0.5) into (0, -0.5). Kept values are not shifted, so the output jumps at the border.
qCVec2 qDeadZone0(qCVec2 const& a_v, qCVec2 const& a_vRadii)
{
    return {std::fabs(a_v.m_fX) <= a_vRadii.m_fX ? 0.0f : a_v.m_fX, std::fabs(a_v.m_fY) <= a_vRadii.m_fY ? 0.0f : a_v.m_fY};
}

// ---------------------------------------------------------------- 2D tests

namespace
{
// Twice the signed area of the triangle: positive when a, b, c run counter-clockwise with y up, 0
// when they are collinear. (0, 0), (1, 0), (0, 1) gives 1.
float _qOrient(qCVec2 const& a_a, qCVec2 const& a_b, qCVec2 const& a_c)
{
    return (a_a.m_fX - a_c.m_fX) * (a_b.m_fY - a_c.m_fY) - (a_a.m_fY - a_c.m_fY) * (a_b.m_fX - a_c.m_fX);
}

// The triangle-triangle overlap test of Guigue and Devillers for two
// counter-clockwise triangles: p1 is classed against the edges of the second
// triangle, then one vertex or edge case decides.
bool _qVertexTest(qCVec2 const& p1, qCVec2 const& q1, qCVec2 const& r1, qCVec2 const& p2, qCVec2 const& q2, qCVec2 const& r2)
{
    // The caller guarantees that p1 lies outside both edges meeting at r2. The side of line r2-p2
    // that q1 and r1 fall on picks the branch.
    if (_qOrient(r2, p2, q1) >= 0.0f)
    {
        if (_qOrient(r2, q2, q1) <= 0.0f)
        {
            // q1 is inside both lines through r2, so the triangles meet when the edge p1-q1 passes
            // between p2 and q2.
            if (_qOrient(p1, p2, q1) >= 0.0f)
                return _qOrient(p1, q2, q1) <= 0.0f;
            // p2 is already on the inner side of p1-q1; being inside the other two edges as well
            // puts it within the first triangle.
            return _qOrient(p1, p2, r1) >= 0.0f && _qOrient(q1, r1, p2) >= 0.0f;
        }
        // p1 and q1 are both outside edge q2-r2, so r1 must be inside it, and q2 must be on the
        // inner side of p1-q1 and q1-r1.
        return _qOrient(p1, q2, q1) <= 0.0f && _qOrient(r2, q2, r1) <= 0.0f && _qOrient(q1, r1, q2) >= 0.0f;
    }
    if (_qOrient(r2, p2, r1) >= 0.0f)
    {
        if (_qOrient(q1, r1, r2) >= 0.0f)
            return _qOrient(p1, p2, r1) >= 0.0f;
        return _qOrient(q1, r1, q2) >= 0.0f && _qOrient(r2, r1, q2) >= 0.0f;
    }
    // All three vertices of the first triangle are outside line r2-p2, which therefore separates
    // the triangles.
    return false;
}

// Expects p1 outside the edge from r2 to p2 and inside the other two. The unnamed vertex plays no
// part in the decision.
bool _qEdgeTest(qCVec2 const& p1, qCVec2 const& q1, qCVec2 const& r1, qCVec2 const& p2, qCVec2 const&, qCVec2 const& r2)
{
    if (_qOrient(r2, p2, q1) >= 0.0f)
    {
        // p1-q1 crosses the line of the edge; it hits the edge itself when p2 and r2 are on
        // opposite sides of it. Otherwise p2 has to lie inside the first triangle.
        if (_qOrient(p1, p2, q1) >= 0.0f)
            return _qOrient(p1, q1, r2) >= 0.0f;
        return _qOrient(q1, r1, p2) >= 0.0f && _qOrient(r1, p1, p2) >= 0.0f;
    }
    if (_qOrient(r2, p2, r1) >= 0.0f && _qOrient(p1, p2, r1) >= 0.0f)
        return _qOrient(p1, r1, r2) >= 0.0f || _qOrient(q1, r1, r2) >= 0.0f;
    return false;
}

bool qCVec2_ccw_tri_tri_intersection_2d(qCVec2 const& p1, qCVec2 const& q1, qCVec2 const& r1, qCVec2 const& p2,
                                        qCVec2 const& q2, qCVec2 const& r2)
{
    if (_qOrient(p2, q2, p1) >= 0.0f)
    {
        // Inside all three edges, p1 alone proves the overlap. If only r2-p2 fails, the edge test
        // needs no relabelling.
        if (_qOrient(q2, r2, p1) >= 0.0f)
            return _qOrient(r2, p2, p1) >= 0.0f || _qEdgeTest(p1, q1, r1, p2, q2, r2);
        // Rotating the labels keeps the winding and moves the edge that p1 is outside of into the
        // r2-p2 position the edge test expects.
        if (_qOrient(r2, p2, p1) >= 0.0f)
            return _qEdgeTest(p1, q1, r1, r2, p2, q2);
        return _qVertexTest(p1, q1, r1, p2, q2, r2);
    }
    if (_qOrient(q2, r2, p1) >= 0.0f)
    {
        if (_qOrient(r2, p2, p1) >= 0.0f)
            return _qEdgeTest(p1, q1, r1, q2, r2, p2);
        return _qVertexTest(p1, q1, r1, q2, r2, p2);
    }
    // A point cannot be outside all three edges of a counter-clockwise triangle, so the third sign
    // needs no test: p1 lies beyond corner q2, which is passed as r2.
    return _qVertexTest(p1, q1, r1, r2, p2, q2);
}

bool qCVec2_tri_tri_overlap_test_2d(qCVec2 const& p1, qCVec2 const& q1, qCVec2 const& r1, qCVec2 const& p2,
                                    qCVec2 const& q2, qCVec2 const& r2)
{
    // Swapping q and r reverses the winding: (0, 0), (0, 1), (1, 0) has orientation -1 and is
    // swapped. The sign logic further down holds only for counter-clockwise input.
    bool const bFirstClockwise = _qOrient(p1, q1, r1) < 0.0f;
    bool const bSecondClockwise = _qOrient(p2, q2, r2) < 0.0f;
    qCVec2 const& b1 = bFirstClockwise ? r1 : q1;
    qCVec2 const& c1 = bFirstClockwise ? q1 : r1;
    if (bSecondClockwise)
        return qCVec2_ccw_tri_tri_intersection_2d(p1, b1, c1, p2, r2, q2);
    return qCVec2_ccw_tri_tri_intersection_2d(p1, b1, c1, p2, q2, r2);
}
} // namespace

bool qCVec2::ComputeTriangleOverlap(qCVec2 const& a_p1, qCVec2 const& a_q1, qCVec2 const& a_r1, qCVec2 const& a_p2,
                                    qCVec2 const& a_q2, qCVec2 const& a_r2)
{
    return qCVec2_tri_tri_overlap_test_2d(a_p1, a_q1, a_r1, a_p2, a_q2, a_r2);
}

bool qCVec2::IsPointInTriangle(qCVec2 const& a_p, qCVec2 const& a_a, qCVec2 const& a_b, qCVec2 const& a_c)
{
    // The point is inside when all three sides fall in the same class, so both windings work. For
    // (1, 1) in (0, 0), (4, 0), (0, 4) the values are 4, 8 and 4, all in the upper class.
    bool const b1 = _qOrient(a_p, a_a, a_b) < 0.01f;
    bool const b2 = _qOrient(a_p, a_b, a_c) < 0.01f;
    if (b1 != b2)
        return false;
    return (_qOrient(a_p, a_c, a_a) < 0.01f) == b2;
}

bool qCVec2::SegmentIntersect(qCVec2 const& a_a, qCVec2 const& a_b, qCVec2 const& a_c, qCVec2 const& a_d, float a_fEpsilon)
{
    // c and d must fall in different classes about line a-b, and a and b about line c-d. Collinear
    // segments put both ends in one class and answer false. The epsilon is compared with a doubled
    // area, not a distance.
    if ((_qOrient(a_a, a_b, a_c) < a_fEpsilon) == (_qOrient(a_a, a_b, a_d) < a_fEpsilon))
        return false;
    return (_qOrient(a_c, a_d, a_a) < a_fEpsilon) != (_qOrient(a_c, a_d, a_b) < a_fEpsilon);
}

bool qCVec2::GetLinesIntersection(qCVec2 const& a_a, qCVec2 const& a_b, qCVec2 const& a_c, qCVec2 const& a_d, qCVec2& a_rOut)
{
    // A vertical line has no finite slope, so it is kept out of the y = m * x + k form used below.
    bool const bFirstVertical = a_a.m_fX == a_b.m_fX;
    bool const bSecondVertical = a_c.m_fX == a_d.m_fX;
    if (bFirstVertical && bSecondVertical)
        return false;
    if (bFirstVertical)
    {
        float const m2 = (a_d.m_fY - a_c.m_fY) / (a_d.m_fX - a_c.m_fX);
        float const k2 = a_c.m_fY - a_c.m_fX * m2;
        a_rOut = {a_a.m_fX, m2 * a_a.m_fX + k2};
        return true;
    }
    float const m1 = (a_b.m_fY - a_a.m_fY) / (a_b.m_fX - a_a.m_fX);
    float const k1 = a_a.m_fY - a_a.m_fX * m1;
    float fX = a_c.m_fX;
    if (!bSecondVertical)
    {
        float const m2 = (a_d.m_fY - a_c.m_fY) / (a_d.m_fX - a_c.m_fX);
        // Parallel lines have no intersection to report (the division would
        // give a non-finite point).
        if (m1 == m2)
            return false;
        // Solves m1 * x + k1 = m2 * x + k2. The lines (0, 0)-(2, 2) and (0, 2)-(2, 0) have slopes
        // 1 and -1 and offsets 0 and 2, giving x = 1 and then y = 1.
        fX = (a_c.m_fY - a_c.m_fX * m2 - k1) / (m1 - m2);
    }
    a_rOut = {fX, m1 * fX + k1};
    return true;
}

bool qCVec2::GetSegmentsIntersection(qCVec2 const& a_a, qCVec2 const& a_b, qCVec2 const& a_c, qCVec2 const& a_d,
                                     qCVec2& a_rOut, float a_fEpsilon)
{
    // The segment test runs first, so a_rOut stays untouched when the segments do not cross.
    return SegmentIntersect(a_a, a_b, a_c, a_d, a_fEpsilon) && GetLinesIntersection(a_a, a_b, a_c, a_d, a_rOut);
}

qCVec2 qCVec2::Rescale(qCVec2 const& a_vSource, float a_fInMin, float a_fInMax, float a_fOutMin, float a_fOutMax)
{
    auto const fnMap = [&](float c) {
        // The input bounds must differ, or this divides by 0. Mapping 5 from [0, 10] to [100, 200]
        // gives t = 0.5 and a result of 150.
        float const t = (c - a_fInMin) / (a_fInMax - a_fInMin);
        return (1.0f - t) * a_fOutMin + t * a_fOutMax;
    };
    return {fnMap(a_vSource.m_fX), fnMap(a_vSource.m_fY)};
}

void qCVec2::SelfRescale(float a_fInMin, float a_fInMax, float a_fOutMin, float a_fOutMax)
{
    *this = Rescale(*this, a_fInMin, a_fInMax, a_fOutMin, a_fOutMax);
}
