// qCPlaneSet: a convex volume of up to six planes for culling. A point p is on
// a plane's positive side when n . p > d; the volume is the negative side of
// every plane. An empty set is never outside and contains everything.
#pragma once

#include "Common/Math/qOBox3.h"
#include "Common/Math/qPlane.h"
#include "Common/Math/qShapes.h"

class qCPlaneSet
{
public:
    qCPlane m_aPlanes[6];
    uint32_t m_uCount = 0;   // the first m_uCount planes take part

    qCPlaneSet() = default;
    qCPlaneSet(qCPlaneSet const& a_oOther);   // the unused slots come out zero
    qCPlaneSet& operator=(qCPlaneSet const&) = default;

    // Outside: wholly on the positive side of one plane.
    bool IsPointOutside(qCVec3 const& a_p) const;
    bool IsSphereOutside(qCVec3 const& a_vCenter, float a_fRadius) const;
    bool IsSphereOutside(qCSphere const& a_s) const;
    bool IsBoxOutside(qCBox3 const& a_b) const          // inline: culling asks it for every object
    {
        // Every plane is tested, without leaving early: an early way out
        // depends on the box, and its mispredictions cost more than the
        // planes it would spare.
        bool bOutside = false;
        for (unsigned int i = 0; i < m_uCount; ++i)
            bOutside |= m_aPlanes[i].IsBoxInsidePositiveHalfSpace(a_b);
        return bOutside;
    }
    bool IsBoxOutside(qCBox3 const& a_b, qCMatrix4 const& a_m) const;   // through the enclosing axis-aligned box
    bool IsBoxOutside(qCOBox3 const& a_b) const;
    bool IsConeOutside(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fLength, float a_fAngle) const;
    bool IsLineOutside(qCVec3 const& a_a, qCVec3 const& a_b) const;                   // the box the ends span
    bool IsLineOutside(qCVec3 const& a_a, qCVec3 const& a_b, float a_fRadius) const;  // that box grown by the radius

    // Inside: strictly on the negative side of every plane.
    bool IsSphereInside(qCVec3 const& a_vCenter, float a_fRadius) const;
    bool IsBoxInside(qCBox3 const& a_b) const   // inline: occlusion culling asks it for every set and object
    {
        // Unlike the outside test, leave at the first plane that fails: a box
        // is seldom in a set's shadow, so the first plane mostly decides.
        for (unsigned int i = 0; i < m_uCount; ++i)
            if (!m_aPlanes[i].IsBoxInsideNegativeHalfSpace(a_b))
                return false;
        return true;
    }
    bool IsBoxInside(qCBox3 const& a_b, qCMatrix4 const& a_m) const;
    bool IsBoxInside(qCOBox3 const& a_b) const;
    bool IsConeInside(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fLength, float a_fAngle) const;

    // The point projected on each plane in order, at most a_uCapacity of them;
    // answers how many were written.
    unsigned int ComputeProjectedPointOnPlanes(qCVec3 const& a_p, qCVec3* a_pOut, unsigned int a_uCapacity) const;
    void ComputeFromPyramid(qCPyramid const& a_oPyramid);   // six planes
    // The region seen from the eye through the quad in the X and Y rows of the
    // transform: five planes, or false with none when the quad is degenerate.
    bool ComputeFromXYQuad(qCVec3 const& a_vEye, qCMatrix4 const& a_m, qCVec2 const& a_vHalfSize);
};
