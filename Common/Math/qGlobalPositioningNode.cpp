// The positioning node's record operations.
#include "Common/Math/qGlobalPositioningNode.h"

#include <cmath>

void qCGlobalPositioningNode::RemoveFromGpnRoot()
{
    if (!m_pTree)
        return;
    m_pTree->RemoveAgent(*this);
    Deactivate();
    m_oRemovedSignal.Call(*this);
    m_oRemovedSignal.m_vCalls.Clear();
}

float qCGlobalPositioningNode::GetDistanceX0Z(qCVec3 const& a_vPoint) const
{
    float const dx = a_vPoint.m_fX - m_v3Position.m_fX, dz = a_vPoint.m_fZ - m_v3Position.m_fZ;
    return std::sqrt(dx * dx + dz * dz) - m_fRadius;
}

void qCGlobalPositioningNode::ComputeColPosNorm(qCVec3 const& a_vFrom, qCVec3& a_rvPosition, qCVec3& a_rvNormal) const
{
    qCVec3 d(m_v3Position.m_fX - a_vFrom.m_fX, 0.0f, m_v3Position.m_fZ - a_vFrom.m_fZ);
    float const fSquare = d.GetSquareNorm();
    d = fSquare <= 3e-6f ? qCVec3(0.0f, 0.0f, 1.0f) : d * (1.0f / std::sqrt(fSquare));
    a_rvPosition = m_v3Position - d * m_fRadius;
    a_rvNormal = -d;
}
