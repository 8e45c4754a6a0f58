// Helpers the three light kinds share: writing a render light's place only
// on a real change, and their debug-drawing gate. Not for other files.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Math/qDebugDrawFlags.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Render/q3dGraphNode.h"

namespace qLightKindLocal
{
// The debug-draw flag "Light".
constexpr int c_iLightDrawFlag = qSDebugDrawFlag::Light;

// Each coordinate compared exactly: equal values leave the node's flags alone.
inline void PlaceRotation(qCBasic3dGraphNode& a_roNode, qCQuaternion const& a_q)
{
    qCQuaternion const& r = a_roNode.m_qRotation;
    if (r.m_fX == a_q.m_fX && r.m_fY == a_q.m_fY && r.m_fZ == a_q.m_fZ && r.m_fW == a_q.m_fW)
        return;
    a_roNode.SetRotation(a_q);
}

// The kind's shape is drawn for the object of interest, or while its game runs.
inline bool ShapeWanted(qCGameObject const* a_pOwner, qCDebugDrawInfo const& a_roInfo)
{
    return a_roInfo.m_bEmphasis || a_roInfo.m_bSecondaryEmphasis || (a_pOwner && a_pOwner->IsGameStarted());
}
} // namespace qLightKindLocal
