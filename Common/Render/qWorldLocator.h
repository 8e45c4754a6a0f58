// Where a geometry locator, a bone or a bare node is in the world: a small
// value bound to a node (and optionally an object's locator and bone) that
// computes the frame on request. It holds no references: what it is bound
// to must outlive the binding.
#pragma once

#include "Common/Kernel/qString.h"
#include "Common/Math/qMatrix4.h"

class qCAnimGraphic3dObject;
class qCGraphic3dObject;
class qCImRenderer;
class qCLocator;
class qI3dGraphNode;

class qCWorldLocator
{
public:
    qCWorldLocator() = default;

    // The object's node; its geometry's locator of that name (any case); on
    // an animated object the locator's bone, or the name as a bone. True when
    // a locator or a bone was found; bound to the node either way.
    bool Init(qCGraphic3dObject const& a_roObject, qCTStr<char> const& a_rsName);
    bool InitEmpty(qI3dGraphNode& a_roNode);
    void Destroy();                                  // the offset stays
    void SetOffset(qCMatrix4 const& a_m) { m_mOffset = a_m; }

    // Offset, then locator, then bone, then node world. A missing node counts
    // as identity and a bone index outside the current pose as no bone.
    void ComputeWorldMatrix(qCMatrix4& a_rOut) const;
    void ComputeLocalMatrix(qCMatrix4& a_rOut) const;   // the same chain without the node
    void DebugDraw(qCImRenderer const& a_roRenderer) const;

    // Null when the index lies outside the pose drawn now.
    qCMatrix4 const* _GetBoneMatrix() const;

    qI3dGraphNode* m_pNode = nullptr;
    qCAnimGraphic3dObject const* m_pAnimObject = nullptr;
    qCLocator const* m_pLocator = nullptr;
    int32_t m_iBoneIndex = -1;
    qCMatrix4 m_mOffset;
};
