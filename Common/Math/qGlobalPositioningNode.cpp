// The positioning node's record operations.
#include "Common/Math/qGlobalPositioningNode.h"

#include "Common/Math/qExtentUnion.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qOBox3.h"
#include "Common/Math/qShapes.h"

#include <algorithm>
#include <cmath>

// Measures a node, taken as a circle of m_fRadius around m_v3Position, against points, other nodes
// and shapes, and takes it out of its tree. The range, cone and line tests ignore y, while sphere,
// cylinder and box get the full position; IsInExtent builds the matching shape and hands over to
// one of these tests. On removal the node leaves the tree and is deactivated before the signal
// runs, so listeners meet a node that is already out, and emptying the list afterwards means they
// are called once.
void qCGlobalPositioningNode::RemoveFromGpnRoot()
{
    if (!m_pTree)
        return;
    m_pTree->RemoveAgent(*this);
    Deactivate();
    m_oRemovedSignal.Call(*this);
    m_oRemovedSignal.m_vCalls.Clear();
}

// Negative when the point lies inside the circle: 2 away with radius 3 gives -1.
float qCGlobalPositioningNode::GetDistanceX0Z(qCVec3 const& a_vPoint) const
{
    float const dx = a_vPoint.m_fX - m_v3Position.m_fX, dz = a_vPoint.m_fZ - m_v3Position.m_fZ;
    return std::sqrt(dx * dx + dz * dz) - m_fRadius;
}

void qCGlobalPositioningNode::ComputeColPosNorm(qCVec3 const& a_vFrom, qCVec3& a_rvPosition, qCVec3& a_rvNormal) const
{
    qCVec3 d(m_v3Position.m_fX - a_vFrom.m_fX, 0.0f, m_v3Position.m_fZ - a_vFrom.m_fZ);
    float const fSquare = d.GetSquareNorm();
    // Within about 0.0017 of the centre there is no usable direction, so +Z stands in and the
    // division by zero is avoided.
    d = fSquare <= 3e-6f ? qCVec3(0.0f, 0.0f, 1.0f) : d * (1.0f / std::sqrt(fSquare));
    // Seen from (5, 0, 0), a node at the origin with radius 1 gives the position (1, 0, 0) and the
    // normal (1, 0, 0). The height is the node's own.
    a_rvPosition = m_v3Position - d * m_fRadius;
    a_rvNormal = -d;
}

namespace
{
// The unit XZ direction (x, z), or (0, 1) when too short.
void _qGpnFlatUnit(float a_fX, float a_fZ, float& a_rfX, float& a_rfZ)
{
    float const fSq = a_fX * a_fX + a_fZ * a_fZ;
    if (fSq <= 3e-6f)
    {
        a_rfX = 0.0f;
        a_rfZ = 1.0f;
        return;
    }
    float const f = 1.0f / std::sqrt(fSq);
    a_rfX = a_fX * f;
    a_rfZ = a_fZ * f;
}
} // namespace

qCVec3 qCGlobalPositioningNode::ComputeFlatDirFrom(qCVec3 const& a_vFrom) const
{
    qCVec3 v;
    _qGpnFlatUnit(m_v3Position.m_fX - a_vFrom.m_fX, m_v3Position.m_fZ - a_vFrom.m_fZ, v.m_fX, v.m_fZ);
    return v;
}

// A part whose flag is unset keeps what the caller's matrix held, so pass in an initialised one.
void qCGlobalPositioningNode::ComputeWorldMatrix(qCMatrix4& a_rm) const
{
    if (m_bPositionValid)
        a_rm.SetRow(3, m_v3Position);
    if (m_bFacingValid)
        a_rm.SetRotationFromAtBestUp(m_v3Facing, qCVec3(0.0f, 1.0f, 0.0f));
}

float qCGlobalPositioningNode::GetDistanceX0Z(qCGlobalPositioningNode const& a_roOther) const
{
    return GetDistanceX0Z(a_roOther.m_v3Position) - a_roOther.m_fRadius;
}

bool qCGlobalPositioningNode::GetProximityX0Z(qCVec3 const& a_vPoint, float a_fRange, bool a_bIgnoreRadius) const
{
    float const r = a_fRange + (a_bIgnoreRadius ? 0.0f : m_fRadius);
    float const dx = a_vPoint.m_fX - m_v3Position.m_fX, dz = a_vPoint.m_fZ - m_v3Position.m_fZ;
    // More than a shortcut: it also rejects a negative r, whose square would pass below. With r =
    // -2 a point 1 away would otherwise count as near.
    if (std::fabs(dx) > r || std::fabs(dz) > r)
        return false;
    return r * r >= dx * dx + dz * dz;
}

bool qCGlobalPositioningNode::GetProximityX0Z(qCGlobalPositioningNode const& a_roOther, float a_fRange, bool a_bIgnoreRadius) const
{
    // The flag drops only this node's radius; the other node's always counts.
    return GetProximityX0Z(a_roOther.m_v3Position, a_fRange + a_roOther.m_fRadius, a_bIgnoreRadius);
}

bool qCGlobalPositioningNode::IsInRange(qCVec3 const& a_vPoint, float a_fMin, float a_fMax, bool a_bIgnoreRadius) const
{
    if (!m_bPositionValid)
        return false;
    // Adding the radius back gives the distance from centre to centre.
    float const d = GetDistanceX0Z(a_vPoint) + m_fRadius;
    float const r = a_bIgnoreRadius ? 0.0f : m_fRadius;
    // True when the span d - r to d + r overlaps the range, ends included: d = 5 and r = 1 just
    // reach a minimum of 6.
    return d + r >= a_fMin && d - r <= a_fMax;
}

bool qCGlobalPositioningNode::IsInRange(qCGlobalPositioningNode const& a_roOther, float a_fMin, float a_fMax,
                                        bool a_bIgnoreRadius) const
{
    if (!m_bPositionValid)
        return false;
    float const d = GetDistanceX0Z(a_roOther.m_v3Position) + m_fRadius;
    float const r = (a_bIgnoreRadius ? 0.0f : m_fRadius) + a_roOther.m_fRadius;
    return d + r >= a_fMin && d - r <= a_fMax;
}

bool qCGlobalPositioningNode::IsInHeight(qCVec3 const& a_vPoint, float a_fMin, float a_fMax) const
{
    if (!m_bPositionValid)
        return false;
    // Signed: positive when the node is above the point.
    float const dy = m_v3Position.m_fY - a_vPoint.m_fY;
    return a_fMin <= dy && dy <= a_fMax;
}

bool qCGlobalPositioningNode::IsInCone(qCVec3 const& a_vApex, qCVec3 const& a_vDirection, float a_fDistanceMin,
                                       float a_fDistanceMax, float a_fHalfAngle, bool a_bIgnoreRadius) const
{
    if (a_fDistanceMax == 0.0f)
        return false;
    float const r = a_bIgnoreRadius ? 0.0f : m_fRadius;
    float const dx = m_v3Position.m_fX - a_vApex.m_fX, dz = m_v3Position.m_fZ - a_vApex.m_fZ;
    float const d = std::sqrt(dx * dx + dz * dz);
    if (d - r > a_fDistanceMax || d + r < a_fDistanceMin)
        return false;
    if (d <= 3e-6f || r > d)
        return true;                                    // the apex is inside the node
    float ax, az, bx, bz;
    _qGpnFlatUnit(a_vDirection.m_fX * a_fDistanceMax, a_vDirection.m_fZ * a_fDistanceMax, ax, az);
    _qGpnFlatUnit(dx, dz, bx, bz);
    // Rounding can push the product of two unit vectors past 1, where acos gives NaN.
    float const c = std::clamp(ax * bx + az * bz, -1.0f, 1.0f);
    // The distance was checked above, so a centre within the angle is enough.
    if (c > std::cos(a_fHalfAngle))
        return true;
    if (!(r > 0.0f))
        return false;
    // The centre in the frame of the nearer cone edge.
    float const fPhi = std::acos(c) - a_fHalfAngle;
    // With a half angle of 30 degrees and a centre 45 degrees off the axis, the rest is 15
    // degrees. At d = 10 that is 9.66 along the edge and 2.59 beside it, so a radius of 2.6
    // touches.
    float const fAlong = std::cos(fPhi) * d, fAcross = std::sin(fPhi) * d;
    if (a_fDistanceMin <= fAlong && fAlong <= a_fDistanceMax)
        return fAcross <= r;
    // Past either end of the edge, the distance to that end point decides.
    float const fEnd = fAlong < a_fDistanceMin ? a_fDistanceMin : a_fDistanceMax;
    return r * r > (fAlong - fEnd) * (fAlong - fEnd) + fAcross * fAcross;
}

bool qCGlobalPositioningNode::IsInLine(qCVec3 const& a_vStart, qCVec3 const& a_vEnd, float a_fWidth, bool a_bIgnoreRadius) const
{
    float const r = a_bIgnoreRadius ? 0.0f : m_fRadius;
    float const ex = a_vEnd.m_fX - a_vStart.m_fX, ez = a_vEnd.m_fZ - a_vStart.m_fZ;
    float const fLenSq = ex * ex + ez * ez;
    float ux, uz;
    _qGpnFlatUnit(ex, ez, ux, uz);
    // A segment too short for a direction counts as length 0, pointing to +Z.
    float const fLen = fLenSq <= 3e-6f ? 0.0f : std::sqrt(fLenSq);
    float const rx = m_v3Position.m_fX - a_vStart.m_fX, rz = m_v3Position.m_fZ - a_vStart.m_fZ;
    float fAlong = rx * ux + rz * uz;
    if (fAlong < -r || fAlong > fLen + r)
        return false;
    float const fHalf = a_fWidth * 0.5f;
    // A node this small is treated as a point: its distance from the line is compared with half
    // the width.
    if (r < 0.001f)
    {
        float const fDist = std::sqrt(rx * rx + rz * rz);
        if (fDist <= 1e-7f)
            return true;                                // on the start point: no angle to take
        float const c = std::clamp(fAlong / fDist, -1.0f, 1.0f);
        return std::sin(std::acos(c)) * fDist <= fHalf + r;
    }
    // Clamping both coordinates gives the rectangle's point nearest to the centre. For a line from
    // (0, 0) to (10, 0) of width 2, a node at x = 5, z = 3 gets the point (5, 1), so a radius of 2
    // just touches.
    float const fSide = std::clamp(rz * ux - rx * uz, -fHalf, fHalf);
    fAlong = std::clamp(fAlong, 0.0f, fLen);
    float const dx = m_v3Position.m_fX - (a_vStart.m_fX + ux * fAlong - uz * fSide);
    float const dz = m_v3Position.m_fZ - (a_vStart.m_fZ + uz * fAlong + ux * fSide);
    if (std::fabs(dx) > r || std::fabs(dz) > r)
        return false;
    return dx * dx + dz * dz <= r * r;
}

bool qCGlobalPositioningNode::IsInSphere(qCSphere const& a_oSphere, bool a_bIgnoreRadius) const
{
    qCVec3 const v = m_v3Position - a_oSphere.m_v3Center;
    if (a_bIgnoreRadius)
        return v.GetSquareNorm() <= a_oSphere.m_fRadius * a_oSphere.m_fRadius;
    // The whole node has to fit inside, unlike the range tests, where overlap is enough.
    return v.GetNorm() + m_fRadius <= a_oSphere.m_fRadius;
}

bool qCGlobalPositioningNode::IsInCylinder(qCCylinder const& a_oCylinder, bool a_bIgnoreRadius) const
{
    return a_bIgnoreRadius ? a_oCylinder.Contains(m_v3Position) : a_oCylinder.ContainsSphere(m_v3Position, m_fRadius);
}

bool qCGlobalPositioningNode::IsInBox(qCOBox3 const& a_oBox, bool a_bIgnoreRadius) const
{
    return a_bIgnoreRadius ? a_oBox.ContainsPoint(m_v3Position) : a_oBox.ContainsSphere(m_v3Position, m_fRadius);
}

bool qCGlobalPositioningNode::IsInExtent(qCExtentUnion const& a_oExtent, qCMatrix4 const& a_m, bool a_bIgnoreRadius) const
{
    qCVec3 const vAt = a_m.GetTranslation();
    switch (a_oExtent.m_eKind)
    {
    case qSExtent::Sphere:
        return IsInSphere(qCSphere(vAt, a_oExtent.m_fSphereRadius), a_bIgnoreRadius);
    case qSExtent::Cylinder:
    {
        qCCylinder o;
        o.m_v3Center = vAt;
        o.m_fRadius = a_oExtent.m_fCylinderRadius;
        // Top and bottom are offsets from the centre, hence the opposite signs.
        o.m_fTop = a_oExtent.m_fCylinderHalfHeight;
        o.m_fBottom = -a_oExtent.m_fCylinderHalfHeight;
        return IsInCylinder(o, a_bIgnoreRadius);
    }
    case qSExtent::Cone:
        return IsInCone(vAt, a_m.GetRow(2), 0.0f,
                        2.0f * a_oExtent.m_fConeHalfHeight * std::tan(a_oExtent.m_fConeHalfAngle),
                        a_oExtent.m_fConeHalfAngle, a_bIgnoreRadius);
    // Any other kind is treated as a box centred on the matrix's origin.
    default:
        return IsInBox(qCOBox3(a_m, qCBox3(-a_oExtent.m_v3BoxHalfSize, a_oExtent.m_v3BoxHalfSize)), a_bIgnoreRadius);
    }
}
