// The plane set's tests and builders.
#include "Common/Math/qPlaneSet.h"

#include <cmath>

// The slots are cleared first because the second loop copies just the planes in use. The defaulted
// assignment differs: it copies all six slots, whatever the count.
qCPlaneSet::qCPlaneSet(qCPlaneSet const& a_oOther)
{
    for (qCPlane& rPlane : m_aPlanes)
        rPlane = qCPlane();
    m_uCount = a_oOther.m_uCount;
    for (unsigned int i = 0; i < m_uCount; ++i)
        m_aPlanes[i] = a_oOther.m_aPlanes[i];
}

// The volume is the common part of the negative sides, so being past one plane settles it. A point
// exactly on a plane is not outside.
bool qCPlaneSet::IsPointOutside(qCVec3 const& a_p) const
{
    for (unsigned int i = 0; i < m_uCount; ++i)
        if (m_aPlanes[i].m_v3Normal.Dot(a_p) > m_aPlanes[i].m_fDistance)
            return true;
    return false;
}

// Needs unit normals. The test is conservative near edges: for the cube of half size 1, a sphere
// of radius 1 at (1.8, 1.8, 0) misses the cube, yet it passes neither plane completely (1.8 > 2
// fails), so the answer is false.
bool qCPlaneSet::IsSphereOutside(qCVec3 const& a_vCenter, float a_fRadius) const
{
    for (unsigned int i = 0; i < m_uCount; ++i)
        if (m_aPlanes[i].m_v3Normal.Dot(a_vCenter) > m_aPlanes[i].m_fDistance + a_fRadius)
            return true;
    return false;
}

bool qCPlaneSet::IsSphereOutside(qCSphere const& a_s) const
{
    for (unsigned int i = 0; i < m_uCount; ++i)
        if (m_aPlanes[i].IsSphereInsidePositiveHalfSpace(a_s))
            return true;
    return false;
}

bool qCPlaneSet::IsBoxOutside(qCBox3 const& a_b, qCMatrix4 const& a_m) const
{
    qCBox3 oBox;
    // The axis-aligned box around the transformed one can be larger than it. A rotated box that is
    // really outside may therefore be reported as not outside.
    oBox.Transform(a_m, a_b.m_v3Min, a_b.m_v3Max);
    return IsBoxOutside(oBox);
}

bool qCPlaneSet::IsBoxOutside(qCOBox3 const& a_b) const
{
    return IsBoxOutside(a_b.m_b3Box, a_b.m_m4Transform);
}

bool qCPlaneSet::IsConeOutside(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fLength, float a_fAngle) const
{
    for (unsigned int i = 0; i < m_uCount; ++i)
        if (m_aPlanes[i].IsConeInsidePositiveHalfSpace(a_vApex, a_vAxis, a_fLength, a_fAngle))
            return true;
    return false;
}

bool qCPlaneSet::IsLineOutside(qCVec3 const& a_a, qCVec3 const& a_b) const
{
    return IsLineOutside(a_a, a_b, 0.0f);
}

// The ends may come in either order, as the minimum and maximum are taken per axis. The box of a
// diagonal line is much larger than the line, so false does not prove that the line meets the
// volume.
bool qCPlaneSet::IsLineOutside(qCVec3 const& a_a, qCVec3 const& a_b, float a_fRadius) const
{
    qCVec3 const vMin(std::fmin(a_a.m_fX, a_b.m_fX), std::fmin(a_a.m_fY, a_b.m_fY), std::fmin(a_a.m_fZ, a_b.m_fZ));
    qCVec3 const vMax(std::fmax(a_a.m_fX, a_b.m_fX), std::fmax(a_a.m_fY, a_b.m_fY), std::fmax(a_a.m_fZ, a_b.m_fZ));
    return IsBoxOutside(qCBox3(vMin - qCVec3(a_fRadius), vMax + qCVec3(a_fRadius)));
}

bool qCPlaneSet::IsSphereInside(qCVec3 const& a_vCenter, float a_fRadius) const
{
    // Written as a negated less-than so that touching a plane, and a NaN in the input, both answer
    // false.
    for (unsigned int i = 0; i < m_uCount; ++i)
        if (!(m_aPlanes[i].m_v3Normal.Dot(a_vCenter) < m_aPlanes[i].m_fDistance - a_fRadius))
            return false;
    return true;
}

bool qCPlaneSet::IsBoxInside(qCBox3 const& a_b, qCMatrix4 const& a_m) const
{
    qCBox3 oBox;
    // Here the enclosing box errs the other way: true holds for the real box as well, while false
    // may come from the added space alone.
    oBox.Transform(a_m, a_b.m_v3Min, a_b.m_v3Max);
    return IsBoxInside(oBox);
}

bool qCPlaneSet::IsBoxInside(qCOBox3 const& a_b) const
{
    return IsBoxInside(a_b.m_b3Box, a_b.m_m4Transform);
}

// Unlike the outside test, one failing plane decides against the cone, and true needs the whole
// loop to finish.
bool qCPlaneSet::IsConeInside(qCVec3 const& a_vApex, qCVec3 const& a_vAxis, float a_fLength, float a_fAngle) const
{
    for (unsigned int i = 0; i < m_uCount; ++i)
        if (!m_aPlanes[i].IsConeInsideNegativeHalfSpace(a_vApex, a_vAxis, a_fLength, a_fAngle))
            return false;
    return true;
}

// Moves the point along the normal by its signed distance, which needs unit normals. For (0.5,
// 0.5, 0) and the plane x = 1 the distance is -0.5, so the result is (1, 0.5, 0). The results are
// not limited to the faces of the volume.
unsigned int qCPlaneSet::ComputeProjectedPointOnPlanes(qCVec3 const& a_p, qCVec3* a_pOut, unsigned int a_uCapacity) const
{
    unsigned int const uCount = m_uCount < a_uCapacity ? m_uCount : a_uCapacity;
    for (unsigned int i = 0; i < uCount; ++i)
    {
        qCPlane const& rP = m_aPlanes[i];
        a_pOut[i] = a_p - rP.m_v3Normal * (rP.m_v3Normal.Dot(a_p) - rP.m_fDistance);
    }
    return uCount;
}

namespace
{
// The plane spanned by two directions through a point. The order of the directions sets the
// facing, and they must not be parallel because the length of their cross product is the divisor.
qCPlane _Plane(qCVec3 const& a_a, qCVec3 const& a_b, qCVec3 const& a_vPoint)
{
    qCVec3 vN = a_a.Cross(a_b);
    vN = vN / vN.GetNorm();
    return qCPlane(vN, vN.Dot(a_vPoint));
}
} // namespace

void qCPlaneSet::ComputeFromPyramid(qCPyramid const& a_oPyramid)
{
    qCVec3 const* const P = a_oPyramid.m_av3Points;
    // The base corners are taken round the ring 1, 2, 3, 4, so the four sides turn the same way.
    // Reversing the order of the corners flips them together with the base.
    m_aPlanes[0] = _Plane(P[2] - P[0], P[1] - P[0], P[0]);
    m_aPlanes[1] = _Plane(P[3] - P[0], P[2] - P[0], P[0]);
    m_aPlanes[2] = _Plane(P[4] - P[0], P[3] - P[0], P[0]);
    m_aPlanes[3] = _Plane(P[1] - P[0], P[4] - P[0], P[0]);
    m_aPlanes[5] = _Plane(P[2] - P[1], P[3] - P[1], P[1]);
    // Slot 4 is parallel to the base, passes through the apex and faces the opposite way. It is
    // derived from slot 5, which therefore has to be filled first.
    qCVec3 const vN = -m_aPlanes[5].m_v3Normal;
    m_aPlanes[4] = qCPlane(vN, vN.Dot(P[0]));
    m_uCount = 6;
}

bool qCPlaneSet::ComputeFromXYQuad(qCVec3 const& a_vEye, qCMatrix4 const& a_m, qCVec2 const& a_vHalfSize)
{
    qCVec3 const X = a_m.GetRow(0) * a_vHalfSize.m_fX, Y = a_m.GetRow(1) * a_vHalfSize.m_fY;
    qCVec3 const Z = a_m.GetRow(2), T = a_m.GetTranslation();
    // Slot 4 first: its side tells which way the sides face.
    qCPlane oQuad(Z, Z.Dot(T));
    // Turns the quad's plane so that the eye is on its positive side, which leaves the region
    // behind the quad. With the eye at z = -5 and the quad at z = 0, 0 > -5 holds and the normal
    // becomes (0, 0, -1).
    if (Z.Dot(T) > Z.Dot(a_vEye))
        oQuad = qCPlane(-Z, -Z.Dot(T));
    // Each side through the eye and one edge (corner c, edge direction e), then
    // turned so that the quad's centre lies on its negative side.
    qCVec3 const aCorners[4] = {T - X - Y, T + X + Y, T - X + Y, T + X - Y};
    qCVec3 const aEdges[4] = {Y, -Y, X, -X};   // left, right, top, bottom
    qCPlane aSides[4];
    for (unsigned int i = 0; i < 4; ++i)
    {
        // For a quad of half size 1 and the eye at (0, 0, -5), the left corner gives (-1, -1, 5) x
        // (0, 1, 0) = (-5, 0, -1), normalised to (-0.981, 0, -0.196) with distance 0.981.
        qCVec3 vN = (aCorners[i] - a_vEye).Cross(aEdges[i]);
        float const fSquare = vN.GetSquareNorm();
        // A side has no direction when its edge has no length or the eye lies in line with it. The
        // count of 0 leaves an empty set, which contains everything, so callers must look at the
        // return value.
        if (fSquare <= 3e-6f)
        {
            m_uCount = 0;
            return false;
        }
        vN = vN / std::sqrt(fSquare);
        float fD = vN.Dot(a_vEye);
        // Flipping both normal and distance keeps the plane and changes its facing, so the caller
        // need not care about the handedness of the transform.
        if (vN.Dot(T) > fD)
        {
            vN = -vN;
            fD = -fD;
        }
        aSides[i] = qCPlane(vN, fD);
    }
    // The sides are copied after all four have succeeded, so a failure leaves the old planes in
    // the slots and changes just the count.
    for (unsigned int i = 0; i < 4; ++i)
        m_aPlanes[i] = aSides[i];
    m_aPlanes[4] = oQuad;
    // Slot 5 keeps whatever it held before; the count keeps it out of the tests.
    m_uCount = 5;
    return true;
}
