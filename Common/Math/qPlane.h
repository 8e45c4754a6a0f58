// qCPlane and qCFrustum. A plane holds the points with normal . p = distance;
// its positive side is normal . p > distance. Frustum planes point outward:
// a point is inside when it is on no plane's positive side, so an object
// touching a plane stays in.
#pragma once

#include "Common/Math/qBox3.h"
#include "Common/Math/qMatrix4.h"

class qCCone;
class qCSphere;

class qCPlane
{
public:
    qCVec3 m_v3Normal;
    float m_fDistance = 0.0f;

    constexpr qCPlane() = default;
    constexpr qCPlane(qCVec3 const& a_vNormal, float a_fDistance) : m_v3Normal(a_vNormal), m_fDistance(a_fDistance) {}

    // The line's parameter t (p0 at 0, p1 at 1); false when parallel (|n.p1 - n.p0| < 1e-6).
    bool GetIntersectionWithLine(qCVec3 const& a_p0, qCVec3 const& a_p1, float& a_rT) const;
    bool GetIntersectionWithLine(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3& a_rOut) const;
    // As the line, and only for 0 <= t <= 1; out is written only on success.
    bool GetIntersectionWithSegment(qCVec3 const& a_p0, qCVec3 const& a_p1, qCVec3& a_rOut) const;
    bool ComputeIntersectionWithPlanes(qCPlane const& a_b, qCPlane const& a_c, qCVec3& a_rOut) const;

    // "Inside" a half space means wholly and strictly.
    bool IsSphereInsidePositiveHalfSpace(qCSphere const& a_s) const;
    bool IsSphereInsideNegativeHalfSpace(qCSphere const& a_s) const;
    // Inline: culling asks it for every object and plane.
    bool IsBoxInsidePositiveHalfSpace(qCBox3 const& a_b) const
    {
        // The corner nearest the negative side.
        qCVec3 const vCorner(m_v3Normal.m_fX >= 0.0f ? a_b.m_v3Min.m_fX : a_b.m_v3Max.m_fX,
                             m_v3Normal.m_fY >= 0.0f ? a_b.m_v3Min.m_fY : a_b.m_v3Max.m_fY,
                             m_v3Normal.m_fZ >= 0.0f ? a_b.m_v3Min.m_fZ : a_b.m_v3Max.m_fZ);
        return m_v3Normal.Dot(vCorner) > m_fDistance;
    }
    bool IsBoxInsideNegativeHalfSpace(qCBox3 const& a_b) const   // inline: occlusion asks it for every set
    {
        // The corner farthest towards the positive side.
        qCVec3 const vCorner(m_v3Normal.m_fX >= 0.0f ? a_b.m_v3Max.m_fX : a_b.m_v3Min.m_fX,
                             m_v3Normal.m_fY >= 0.0f ? a_b.m_v3Max.m_fY : a_b.m_v3Min.m_fY,
                             m_v3Normal.m_fZ >= 0.0f ? a_b.m_v3Max.m_fZ : a_b.m_v3Min.m_fZ);
        return m_fDistance > m_v3Normal.Dot(vCorner);
    }
    bool IsConeInsidePositiveHalfSpace(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHeight, float a_fHalfAngle) const;
    bool IsConeInsidePositiveHalfSpace(qCCone const& a_c) const;
    bool IsConeInsideNegativeHalfSpace(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fHeight, float a_fHalfAngle) const;
    bool IsConeInsideNegativeHalfSpace(qCCone const& a_c) const;
};

class qCFrustum
{
public:
    // From a matrix: left, right, top, bottom, near, far.
    qCPlane m_aPlanes[6];

    // The planes of a view-projection matrix whose clip depth runs from 0 to w.
    void ComputePlanesFromMatrix(qCMatrix4 const& a_m);
    // Side planes through the eye and the near rectangle N +- u halfU +- v halfV
    // (N = eye + forward near); they point outward when u x v points along forward.
    // The last two values are not used.
    void ComputePlanesFromCamera(qCVec3 const& a_u, qCVec3 const& a_v, qCVec3 const& a_vForward, qCVec3 const& a_vEye,
                                 float a_fNear, float a_fHalfU, float a_fHalfV, float a_fFar, float, float);
};
