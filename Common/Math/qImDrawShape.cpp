// The frustum shape's frame and corners.
#include "Common/Math/qImDrawShape.h"

#include "Common/Math/qPlane.h"

#include <cmath>

void qSImDrawFrustumPoints::ComputeFromFrustum(qCFrustum const& a_oFrustum)
{
    // These values index the frustum's plane array, so their order must stay that of m_aPlanes.
    enum : unsigned int { eLeft, eRight, eTop, eBottom, eNear, eFar };
    // Side planes for each corner, in the corner order of the points. Corner 6, for example, uses
    // entry 6 % 4 = 2 with the far plane: far, bottom, left.
    static constexpr unsigned int c_auSides[4][2] = {{eRight, eTop}, {eLeft, eTop}, {eLeft, eBottom}, {eRight, eBottom}};
    qCPlane const* const p = a_oFrustum.m_aPlanes;
    for (unsigned int u = 0; u < 8; ++u)
        p[u < 4 ? eNear : eFar].ComputeIntersectionWithPlanes(p[c_auSides[u % 4][0]], p[c_auSides[u % 4][1]], m_av3Points[u]);
}

qSImDrawFrustum::qSImDrawFrustum(qCVec3 const& a_vPosition, qCVec3 const& a_vDirection, float a_fFov, float a_fRoll,
                                 float a_fNear, float a_fFar)
    : m_fNear(a_fNear), m_fFar(a_fFar), m_fFov(a_fFov), m_fRoll(a_fRoll)
{
    // Reads m_fRoll, which the initialiser list has already set. It fills rows 0 to 2 only, so the
    // position goes into row 3 separately.
    ComputeTransformRotation(a_vDirection);
    m_m4Transform.SetRow(3, a_vPosition);
}

void qSImDrawFrustum::ComputeTransformRotation(qCVec3 const& a_vDirection)
{
    qCVec3 const& d = a_vDirection;
    qCVec3 vForward, vRight;
    // Tests the direction as passed, before normalising, so a very short vector also lands here.
    if (d.m_fX * d.m_fX + d.m_fZ * d.m_fZ < 0.001f)
    {
        vForward = std::fabs(d.m_fY) < 0.01f ? qCVec3::UnitY : d / d.GetNorm();
        vRight = qCVec3::UnitX;
    }
    else
    {
        vForward = d / d.GetNorm();
        // Perpendicular to forward and level, so the view has no tilt before the roll. Forward +Z
        // gives right +X and, below, up +Y.
        vRight = qCVec3(vForward.m_fZ, 0.0f, -vForward.m_fX);
        vRight = vRight / vRight.GetNorm();
    }
    qCVec3 vUp = vForward.Cross(vRight);
    // With right fixed at +X the two axes need not be perpendicular, and their cross product is
    // then shorter than 1.
    vUp = vUp / vUp.GetNorm();
    if (m_fRoll != 0.0f)
    {
        float const c = std::cos(m_fRoll), s = std::sin(m_fRoll);
        // Kept apart because the new up still needs the unrolled right.
        qCVec3 const vRolledRight = vRight * c + vUp * s;
        vUp = vUp * c - vRight * s;
        vRight = vRolledRight;
    }
    m_m4Transform.SetRow(0, vRight);
    m_m4Transform.SetRow(1, vUp);
    m_m4Transform.SetRow(2, vForward);
}

void qSImDrawFrustum::ComputePoints(qSImDrawFrustumPoints& a_rOut) const
{
    // Half the height at distance 1. A 90 degree angle gives half heights of 1 at near 1 and 10 at
    // far 10, with widths 16/9 of that.
    float const t = std::tan(m_fFov * 0.5f);
    qCVec3 const vPosition = m_m4Transform.GetTranslation();
    qCVec3 const vRight = m_m4Transform.GetRow(0), vUp = m_m4Transform.GetRow(1), vForward = m_m4Transform.GetRow(2);
    float const afDistances[2] = {m_fNear, m_fFar};
    for (unsigned int uPlane = 0; uPlane < 2; ++uPlane)
    {
        float const fHalfHeight = afDistances[uPlane] * t;
        float const fHalfWidth = fHalfHeight * m_fAspect;
        qCVec3 const vCentre = vPosition + vForward * afDistances[uPlane];
        qCVec3 const vUpStep = vUp * fHalfHeight, vRightStep = vRight * fHalfWidth;
        qCVec3* const p = a_rOut.m_av3Points + uPlane * 4;
        p[0] = vCentre + vUpStep + vRightStep;
        p[1] = vCentre + vUpStep - vRightStep;
        p[2] = vCentre - vUpStep - vRightStep;
        p[3] = vCentre - vUpStep + vRightStep;
    }
}
