// Measures, sampling, cursor moves, queries and builders of qCLine3d.
#include "Common/Math/qLine3d.h"

#include "Common/Math/qMatrix4.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Reflection/qMetaProperty.h"
#include "Common/Reflection/qVariant.h"

#include <cfloat>
#include <cmath>

namespace
{
// The squared length is compared with 3e-6, so a vector shorter than about 0.0017 gives the zero
// vector instead of a direction made of rounding noise.
qCVec3 _qLine3dNormalizedOrZero(qCVec3 const& a_v)
{
    float const fSq = a_v.GetSquareNorm();
    return fSq <= 3e-6f ? qCVec3() : a_v * (1.0f / std::sqrt(fSq));
}

// A designated segment past the end is read as the last one.
unsigned int _qLine3dClampSegment(qCLine3d const& a_roLine, unsigned int a_uSegment)
{
    // A line without segments would make uCount - 1 wrap to the largest unsigned value, so callers
    // must rule that line out first.
    unsigned int const uCount = a_roLine.GetSegmentsCount();
    return a_uSegment < uCount ? a_uSegment : uCount - 1;
}
} // namespace

float Angle2D(float a_fX1, float a_fY1, float a_fX2, float a_fY2)
{
    float const c_fPi = 3.14159265358979f;
    // Each atan2 lies in -pi..pi, so the difference can be a whole turn off. From angle 3 to angle
    // -3 it is -6, and adding 2 pi gives the short way round, about 0.283.
    float f = std::atan2(a_fY2, a_fX2) - std::atan2(a_fY1, a_fX1);
    while (f > c_fPi)
        f -= 2.0f * c_fPi;
    while (f < -c_fPi)
        f += 2.0f * c_fPi;
    return f;
}

void qCLine3d::Translate(qCVec3 const& a_vOffset)
{
    for (qCVec3& r : m_vPoints)
        r = r + a_vOffset;
}

void qCLine3d::Rotate(qCVec3 const& a_vCentre, qCQuaternion const& a_qRotation)
{
    for (qCVec3& r : m_vPoints)
        r = a_vCentre + a_qRotation.TransformVector(r - a_vCentre);
}

void qCLine3d::ComputeSegment(unsigned int a_uIndex, qCVec3& a_rOut) const
{
    // There is no range check: a_uIndex must be below GetSegmentsCount(), or the read goes past
    // the last point.
    a_rOut = m_vPoints[a_uIndex + 1] - m_vPoints[a_uIndex];
}

float qCLine3d::ComputeSegmentNorm(unsigned int a_uIndex) const
{
    return std::sqrt(ComputeSegmentSquareNorm(a_uIndex));
}

float qCLine3d::ComputeSegmentSquareNorm(unsigned int a_uIndex) const
{
    qCVec3 v;
    ComputeSegment(a_uIndex, v);
    return v.GetSquareNorm();
}

float qCLine3d::ComputeTotalLength() const
{
    float f = 0.0f;
    for (unsigned int u = 0; u < GetSegmentsCount(); ++u)
        f += ComputeSegmentNorm(u);
    return f;
}

qCVec3 qCLine3d::ComputePositionAtLength(float a_fLength) const
{
    unsigned int const uPoints = m_vPoints.GetLength();
    if (uPoints == 0)
        return qCVec3();
    // Only an exact zero takes this way out. A negative length goes on into the loop and is
    // extrapolated from the first segment.
    if (a_fLength == 0.0f || uPoints == 1)
        return m_vPoints[0];
    float fEnd = 0.0f;
    for (unsigned int k = 0; k + 1 < uPoints; ++k)
    {
        float const fLen = ComputeSegmentNorm(k);
        fEnd += fLen;
        if (a_fLength <= fEnd)
        {
            // A zero-length segment (a duplicated joint) has nothing to divide.
            float const r = fLen > 0.0f ? (fEnd - a_fLength) / fLen : 0.0f;
            // r is the weight of the segment's start. With segments of 2, 4 and 1, length 4 stops
            // at k = 1 with fEnd = 6, so r = (6 - 4) / 4 = 0.5, the middle. Length -1 stops at k =
            // 0 with r = 1.5, which lies 1 before the first point.
            return m_vPoints[k] * r + m_vPoints[k + 1] * (1.0f - r);
        }
    }
    // Reached when the length exceeds the total, and also for a NaN length, which fails each
    // comparison above.
    return m_vPoints[uPoints - 1];
}

qCVec3 qCLine3d::ComputePosition(qCLine3dPosition const& a_oPosition) const
{
    // This has to come before the clamp, which needs at least one segment.
    if (GetSegmentsCount() == 0)
        return m_vPoints.GetLength() ? m_vPoints[0] : qCVec3();
    unsigned int const k = _qLine3dClampSegment(*this, a_oPosition.m_uSegment);
    // The ratio is not clamped: outside 0..1 it extrapolates along the segment. When the segment
    // was clamped, the ratio is kept and applied to the last one.
    return m_vPoints[k] * (1.0f - a_oPosition.m_fRatio) + m_vPoints[k + 1] * a_oPosition.m_fRatio;
}

// Blends the tangents of the segment's two joints by the ratio. An inner joint's tangent is the
// direction between its two neighbours, an end point's that of its only segment. The blend is not
// normalized again, so it is shorter than 1 where the two tangents differ.
qCVec3 qCLine3d::ComputeTangentLerp(qCLine3dPosition const& a_oPosition) const
{
    unsigned int const uPoints = m_vPoints.GetLength();
    if (uPoints < 2)
        return qCVec3();
    qCVec3 t0, t1;
    if (uPoints == 2)
        t0 = t1 = _qLine3dNormalizedOrZero(m_vPoints[1] - m_vPoints[0]);
    else
    {
        unsigned int const k = _qLine3dClampSegment(*this, a_oPosition.m_uSegment);
        // The first segment has no point before it, so t0 falls back to the segment's own
        // direction. Point 2 exists because lines of two points were handled above.
        if (k == 0)
        {
            t0 = _qLine3dNormalizedOrZero(m_vPoints[1] - m_vPoints[0]);
            t1 = _qLine3dNormalizedOrZero(m_vPoints[2] - m_vPoints[0]);
        }
        else
        {
            t0 = _qLine3dNormalizedOrZero(m_vPoints[k + 1] - m_vPoints[k - 1]);
            // k == uPoints - 2 is the last segment, where k + 2 would index past the points.
            t1 = k == uPoints - 2 ? _qLine3dNormalizedOrZero(m_vPoints[k + 1] - m_vPoints[k])
                                  : _qLine3dNormalizedOrZero(m_vPoints[k + 2] - m_vPoints[k]);
        }
    }
    return t0 * (1.0f - a_oPosition.m_fRatio) + t1 * a_oPosition.m_fRatio;
}

// Uses up the distance segment by segment and returns true once the end of the line is reached.
// The position is changed in place, and its ratio is expected to lie in 0..1.
bool qCLine3d::MoveForwardLinear(qCLine3dPosition& a_roPosition, float a_fDistance) const
{
    unsigned int const uSegments = GetSegmentsCount();
    if (uSegments == 0)
        return true;                                    // nowhere to go: already at the end
    unsigned int const uLast = uSegments - 1;
    if (a_roPosition.m_uSegment > uLast)
        a_roPosition.m_uSegment = uLast;
    // Written as a negation so that NaN is caught together with zero and negative distances. None
    // of them moves the position; the result only tells whether it already stands at the end.
    if (!(a_fDistance > 0.0f))
        return a_roPosition.m_uSegment == uLast && a_roPosition.m_fRatio == 1.0f;
    do
    {
        float const fLen = ComputeSegmentNorm(a_roPosition.m_uSegment);
        float const e = (1.0f - a_roPosition.m_fRatio) * fLen;
        // The strict comparison sends an exact landing on a joint to the next segment at ratio 0:
        // from {0, 0.5} on a segment of length 2, a distance of 1 equals e and gives {1, 0}. It
        // also means fLen is above zero in the division below.
        if (a_fDistance < e)
        {
            a_roPosition.m_fRatio += a_fDistance / fLen;
            return false;
        }
        if (a_roPosition.m_uSegment == uLast)
        {
            a_roPosition.m_fRatio = 1.0f;
            return true;
        }
        ++a_roPosition.m_uSegment;
        a_roPosition.m_fRatio = 0.0f;
        a_fDistance -= e;
    } while (a_fDistance > 0.0f);
    // Only a distance that ran out exactly on an inner joint gets here.
    return false;
}

bool qCLine3d::MoveLinear(qCLine3dPosition& a_roPosition, float a_fDistance) const
{
    // Only a distance that is a number goes back: MoveForwardLinear moves
    // nothing for one that is not, where going back would poison the ratio.
    if (!(a_fDistance <= 0.0f))
        return MoveForwardLinear(a_roPosition, a_fDistance);
    if (GetSegmentsCount() == 0)
        return true;
    a_roPosition.m_uSegment = _qLine3dClampSegment(*this, a_roPosition.m_uSegment);
    float fRest = -a_fDistance;
    float fLen = ComputeSegmentNorm(a_roPosition.m_uSegment);
    float e = a_roPosition.m_fRatio * fLen;
    bool bEntered = false;
    // Going back, an exact landing on a joint moves to the previous segment at ratio 1, the mirror
    // of the forward case. From {2, 0.5} with lengths 2, 4 and 1, going back 1 spends 0.5 here,
    // enters segment 1 with 0.5 left and ends at 1 - 0.5 / 4 = 0.875.
    while (e <= fRest)
    {
        if (a_roPosition.m_uSegment == 0)
        {
            a_roPosition.m_fRatio = 0.0f;
            return true;
        }
        --a_roPosition.m_uSegment;
        a_roPosition.m_fRatio = 1.0f;
        fRest -= e;
        fLen = ComputeSegmentNorm(a_roPosition.m_uSegment);
        e = fLen;
        bEntered = true;
    }
    // Here e > fRest >= 0, so the length is not zero.
    a_roPosition.m_fRatio = (bEntered ? 1.0f : a_roPosition.m_fRatio) - fRest / fLen;
    return false;
}

float qCLine3d::GetNearestPoint(qCVec3 const& a_vPoint, qCVec3& a_rOut) const
{
    unsigned int uSegment;
    float fRatio;
    return GetNearestPoint(a_vPoint, a_rOut, uSegment, fRatio);
}

float qCLine3d::GetNearestPoint(qCVec3 const& a_vPoint, qCVec3& a_rOut, unsigned int& a_ruSegment, float& a_rfRatio) const
{
    float fBest = FLT_MAX;
    // The outputs are set before the loop so that a line without segments still defines them. It
    // then returns FLT_MAX, even when its single point is handed out.
    a_rOut = m_vPoints.GetLength() ? m_vPoints[0] : qCVec3();
    a_ruSegment = 0;
    a_rfRatio = 0.0f;
    for (unsigned int k = 0; k < GetSegmentsCount(); ++k)
    {
        qCVec3 const& a = m_vPoints[k];
        qCVec3 const& b = m_vPoints[k + 1];
        float const t = qGetSegmentNearestPointLerp(a, b, a_vPoint);
        // The end points are copied as they are, since a + (b - a) may differ from b by a
        // rounding.
        qCVec3 const c = t == 0.0f ? a : t == 1.0f ? b : a + (b - a) * t;
        float const fSq = (c - a_vPoint).GetSquareNorm();
        // Strictly less, so on a tie, as at a shared joint, the earlier segment is kept.
        if (fSq < fBest)
        {
            fBest = fSq;
            a_rOut = c;
            a_ruSegment = k;
            a_rfRatio = t;
        }
    }
    return fBest;
}

float qCLine3d::GetNearestPoint(qCVec3 const& a_vPoint, qCLine3dPosition& a_roPosition) const
{
    qCVec3 v;
    return GetNearestPoint(a_vPoint, v, a_roPosition.m_uSegment, a_roPosition.m_fRatio);
}

// Returns the squared distance. Without points a_ruIndex is left as it was, so the caller has to
// check for FLT_MAX or set the index beforehand.
float qCLine3d::GetNearestControlPoint(qCVec3 const& a_vPoint, unsigned int& a_ruIndex) const
{
    float fBest = FLT_MAX;
    for (unsigned int u = 0; u < m_vPoints.GetLength(); ++u)
    {
        float const fSq = (m_vPoints[u] - a_vPoint).GetSquareNorm();
        if (fSq < fBest)
        {
            fBest = fSq;
            a_ruIndex = u;
        }
    }
    return fBest;
}

// Adds up the signed angles under which the point sees the edges on the XZ plane; Y is ignored.
// For a simple outline the sum is about 2 pi in size inside and about 0 outside, so pi separates
// the two. The sign depends on the outline's direction, hence the absolute value.
bool qCLine3d::IsPointInsideClosedPolygon(qCVec3 const& a_vPoint) const
{
    unsigned int const uPoints = m_vPoints.GetLength();
    if (uPoints == 0)
        return false;
    double dSum = 0.0;
    for (unsigned int u = 0; u < uPoints; ++u)
    {
        qCVec3 const& a = m_vPoints[u];
        // The modulo joins the last point to the first, so the outline need not repeat its first
        // point.
        qCVec3 const& b = m_vPoints[(u + 1) % uPoints];
        dSum += Angle2D(a.m_fX - a_vPoint.m_fX, a.m_fZ - a_vPoint.m_fZ, b.m_fX - a_vPoint.m_fX, b.m_fZ - a_vPoint.m_fZ);
    }
    return std::fabs(dSum) >= 3.1415927410125732;
}

// Appends to the points already there, so a caller who wants only the circle has to clear the line
// first. The axes are used at their given length.
void qCLine3d::SetAsCircle(float a_fRadius, unsigned int a_uCount, qCVec3 const& a_vCentre, qCVec3 const& a_vAxisA,
                           qCVec3 const& a_vAxisB, bool a_bClosed)
{
    float const fStep = 2.0f * 3.14159265358979f / static_cast<float>(a_uCount);
    float fAngle = 0.0f;
    // Angle 0 lies along axis B and a quarter turn later along axis A.
    for (unsigned int u = 0; u < a_uCount; ++u, fAngle += fStep)
        AddPoint(a_vCentre + a_vAxisA * (a_fRadius * std::sin(fAngle)) + a_vAxisB * (a_fRadius * std::cos(fAngle)));
    // Built without the summed angle, whose rounding would keep the closing point from matching
    // the first one exactly.
    if (a_bClosed)
        AddPoint(a_vCentre + a_vAxisB * a_fRadius);
}

void qCLine3d::SetAsCircle(float a_fRadius, unsigned int a_uCount, qCVec3 const& a_vCentre, qCVec3 const& a_vNormal,
                           bool a_bClosed)
{
    qCVec3 vB = a_vNormal.Cross(qCVec3::UnitAll);
    vB.SelfNormalizeOr(qCVec3::UnitX);
    qCVec3 vA = vB.Cross(a_vNormal);
    vA.SelfNormalizeOr(qCVec3::UnitZ);
    SetAsCircle(a_fRadius, a_uCount, a_vCentre, vA, vB, a_bClosed);
}

void qCLine3d::SetAsCircle(float a_fRadius, unsigned int a_uCount, qCMatrix4 const& a_m, bool a_bClosed)
{
    // Rows 0 and 2 serve as the axes without being normalized, so a scale in the matrix scales the
    // circle too.
    SetAsCircle(a_fRadius, a_uCount, a_m.GetTranslation(), a_m.GetRow(0), a_m.GetRow(2), a_bClosed);
}

void qCLine3d::SetAsStraightLine(qCVec3 const& a_vFrom, qCVec3 const& a_vTo, unsigned int a_uSegments)
{
    // Unlike SetAsCircle, this replaces the points the line had.
    Clear();
    AddPoint(a_vFrom);
    if (a_uSegments == 0)
        return;
    qCVec3 const vStep = (a_vTo - a_vFrom) * (1.0f / static_cast<float>(a_uSegments));
    qCVec3 v = a_vFrom;
    for (unsigned int u = 0; u < a_uSegments; ++u)
    {
        // The steps are summed, so the last point can miss a_vTo by a few roundings.
        v = v + vStep;
        AddPoint(v);
    }
}

unsigned int qCLine3d::PointsCount(qCVariant const& a_roValue)
{
    qIMetaType const* const pType = a_roValue.GetType();
    // The type is checked before the cast below; an empty value or one of another type counts as 0
    // points.
    if (a_roValue.IsEmpty() || !pType || !pType->IsKindOf(*qCTRegisterClass<qCLine3d>::ms_pMetaClass))
        return 0;
    return static_cast<qCLine3d const*>(a_roValue.GetValuePtr())->m_vPoints.GetLength();
}

unsigned int qCLine3d::SegmentsCount(qCVariant const& a_roValue)
{
    unsigned int const u = PointsCount(a_roValue);
    // Without this test a line with no points would wrap to a huge count.
    return u < 2 ? 0 : u - 1;
}

qCVec3 _qCLine3d_GetPtPos(qSFunctionsMetaPropertyInfo const& a_roInfo, qCLine3d const& a_roLine)
{
    return a_roInfo.m_uIndex < a_roLine.m_vPoints.GetLength() ? a_roLine.m_vPoints[a_roInfo.m_uIndex] : qCVec3::Null;
}

void _qCLine3d_SetPtPos(qSFunctionsMetaPropertyInfo const& a_roInfo, qCLine3d& a_roLine, qCVec3 a_v)
{
    // An index past the points is ignored; the line does not grow.
    if (a_roInfo.m_uIndex < a_roLine.m_vPoints.GetLength())
        a_roLine.m_vPoints[a_roInfo.m_uIndex] = a_v;
}
