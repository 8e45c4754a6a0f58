// qCGlobalPositioningNode: the light record by which anything that moves on
// the ground makes itself findable (position, radius, facing, velocity and 32
// flag bits) as an agent of a ground-plane quadtree. The publisher writes the
// fields, then calls UpdatePosition. Not copyable: it is listed in a tree and
// signals hold calls to it.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Math/qQuadTree2.h"
#include "Common/Math/qVec3.h"

class qCCylinder;
class qCExtentUnion;
class qCMatrix4;
class qCOBox3;
class qCSphere;
#include "Common/Reflection/qTypedPtr.h"

class qCGlobalPositioningNode : public qCBasicQuadTree2Agent
{
public:
    qCTypedPtr m_oOwner;
    bool m_bFacingValid = false;
    qCVec3 m_v3Facing{0.0f, 0.0f, 1.0f};
    bool m_bPositionValid = false;
    qCVec3 m_v3Position;
    bool m_bRadiusValid = false;
    float m_fRadius = 0.0f;
    bool m_bVelocityValid = false;
    qCVec3 m_v3Velocity;
    uint32_t m_uFlags = 0;
    qCTCallSignal1<qCGlobalPositioningNode const&, void> m_oDestroyedSignal;
    qCTCallSignal1<qCGlobalPositioningNode const&, void> m_oRemovedSignal;

    qCGlobalPositioningNode() = default;
    // Listeners hear of the end, then are dropped; the agent then leaves its tree.
    ~qCGlobalPositioningNode()
    {
        m_oDestroyedSignal.Call(*this);
        m_oDestroyedSignal.m_vCalls.Clear();
        m_oRemovedSignal.m_vCalls.Clear();
    }
    qCGlobalPositioningNode(qCGlobalPositioningNode const&) = delete;
    qCGlobalPositioningNode& operator=(qCGlobalPositioningNode const&) = delete;

    // The square of half side radius around the position's x and z.
    void UpdatePosition() { SetBoundingCircle(qCVec2(m_v3Position.m_fX, m_v3Position.m_fZ), m_fRadius); }
    // Out of its tree, deactivated, the removed signal called and emptied; a
    // node in no tree is left alone.
    void RemoveFromGpnRoot();
    float GetDistanceX0Z(qCVec3 const& a_vPoint) const;   // ground distance minus the radius
    // The point of the node's circle facing a_vFrom and the normal there.
    void ComputeColPosNorm(qCVec3 const& a_vFrom, qCVec3& a_rvPosition, qCVec3& a_rvNormal) const;
    qCVec3 ComputeFlatDirFrom(qCVec3 const& a_vFrom) const;   // unit XZ direction to the node, (0, 0, 1) when too short
    // The translation when the position is valid, the rotation from the facing when it is.
    void ComputeWorldMatrix(qCMatrix4& a_rm) const;

    // The tests below measure on XZ unless said; the valid flags are read only where said.
    float GetDistanceX0Z(qCGlobalPositioningNode const& a_roOther) const;   // minus both radii
    bool GetProximityX0Z(qCGlobalPositioningNode const& a_roOther, float a_fRange, bool a_bIgnoreRadius) const;
    bool GetProximityX0Z(qCVec3 const& a_vPoint, float a_fRange, bool a_bIgnoreRadius) const;
    bool IsInRange(qCVec3 const& a_vPoint, float a_fMin, float a_fMax, bool a_bIgnoreRadius) const;   // position valid
    bool IsInRange(qCGlobalPositioningNode const& a_roOther, float a_fMin, float a_fMax, bool a_bIgnoreRadius) const;
    bool IsInHeight(qCVec3 const& a_vPoint, float a_fMin, float a_fMax) const;   // position valid; Y minus the point's
    bool IsInCone(qCVec3 const& a_vApex, qCVec3 const& a_vDirection, float a_fDistanceMin, float a_fDistanceMax,
                  float a_fHalfAngle, bool a_bIgnoreRadius) const;
    bool IsInLine(qCVec3 const& a_vStart, qCVec3 const& a_vEnd, float a_fWidth, bool a_bIgnoreRadius) const;
    bool IsInSphere(qCSphere const& a_oSphere, bool a_bIgnoreRadius) const;   // in 3D
    bool IsInCylinder(qCCylinder const& a_oCylinder, bool a_bIgnoreRadius) const;
    bool IsInBox(qCOBox3 const& a_oBox, bool a_bIgnoreRadius) const;
    // A cylinder keeps world Y (the matrix turns it not); a cone reaches 2h tan(angle).
    bool IsInExtent(qCExtentUnion const& a_oExtent, qCMatrix4 const& a_m, bool a_bIgnoreRadius) const;
};
