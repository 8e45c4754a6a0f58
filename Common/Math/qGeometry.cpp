// The closed-form geometry functions.
#include "Common/Math/qGeometry.h"

#include <algorithm>
#include <cmath>

bool qGeometry::SegmentIntersectsAABox(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_vMin, qCVec3 const& a_vMax,
                                       float* a_pT)
{
    float const* const a = &a_a.m_fX;
    float const* const b = &a_b.m_fX;
    float const* const lo = &a_vMin.m_fX;
    float const* const hi = &a_vMax.m_fX;
    float fMin = 0.0f, fMax = 1.0f;
    for (unsigned int i = 0; i < 3; ++i)
    {
        float fEntry, fExit;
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
        if (fMax < fMin)
            return false;
    }
    if (a_pT)
        *a_pT = fMin;
    return true;
}

bool qGeometry::AABoxIntersectsHalfSpace(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCVec3 const& a_vNormal,
                                         float a_fDistance)
{
    qCVec3 const vCentre = (a_vMin + a_vMax) * 0.5f;
    qCVec3 vHalf;
    vHalf.CopySign(a_vNormal, vCentre - a_vMin);
    // The corner farthest towards -n.
    return a_vNormal.Dot(vCentre - vHalf) < a_fDistance;
}

bool qGeometry::AABoxIntersectsHalfSpace(qCVec3 const& a_vMin, qCVec3 const& a_vMax, qCVec3 const& a_p0,
                                         qCVec3 const& a_p1, qCVec3 const& a_p2)
{
    qCVec3 const vNormal = (a_p0 - a_p1).Cross(a_p0 - a_p2);
    if (vNormal.GetSquareNorm() < 0.01f)
        return false;
    return AABoxIntersectsHalfSpace(a_vMin, a_vMax, vNormal, vNormal.Dot(a_p0));
}

bool qGeometry::ConeIntersectsHalfSpace(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHeight, float a_fHalfAngle,
                                        qCVec3 const& a_vNormal, float a_fDistance)
{
    float const fApex = a_vNormal.Dot(a_vApex);
    if (fApex <= a_fDistance)
        return true;
    float const fK = a_vNormal.Dot(a_vAxis);
    float const fBase = fApex + fK * a_fHeight;
    float const fRadius = std::tan(a_fHalfAngle) * a_fHeight;
    if (fBase - fRadius > a_fDistance)
        return false;
    // The base rim's lowest point along -n.
    return fBase - fRadius * std::sqrt(std::max(0.0f, 1.0f - fK * fK)) < a_fDistance;
}

bool qGeometry::Compute3PlanesIntersection(qCVec3 const& a_u, float a_fDu, qCVec3 const& a_v, float a_fDv,
                                           qCVec3 const& a_w, float a_fDw, qCVec3& a_rOut)
{
    qCVec3 const vVW = a_v.Cross(a_w);
    float const fDet = a_u.Dot(vVW);
    if (std::fabs(fDet) <= 1e-7f)
        return false;
    a_rOut = (vVW * a_fDu + a_w.Cross(a_u) * a_fDv + a_u.Cross(a_v) * a_fDw) / fDet;
    return true;
}
