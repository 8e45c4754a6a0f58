// qCGlobalPositioningNode: the light record by which anything that moves on
// the ground makes itself findable (position, radius, facing, velocity and 32
// flag bits) as an agent of a ground-plane quadtree. The publisher writes the
// fields, then calls UpdatePosition. Not copyable: it is listed in a tree and
// signals hold calls to it.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Math/qQuadTree2.h"
#include "Common/Math/qVec3.h"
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
    ~qCGlobalPositioningNode() { m_oDestroyedSignal.Call(*this); }   // then the agent leaves its tree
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
};
