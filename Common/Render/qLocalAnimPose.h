// The poses the animation nodes exchange: the local pose (one key per bone,
// relative to its parent) that sampling and blending produce, and the world
// pose (one model-space matrix per bone) that drawing and attachment read.
// Both carry the frame's root motion. The blends trust their callers on
// sizes, as the nodes that call them guarantee; beyond the inputs' lengths
// a blend keeps pose a rather than read past them.
#pragma once

#include "Common/Containers/qVector.h"
#include "Common/Math/qBox3.h"
#include "Common/Render/qAnimationTrack.h"

class qCSkeleton;
template <class T> class qCTResourcePtr;

class qCWorldAnimPose
{
public:
    qCWorldAnimPose() = default;

    qCTVector<qCMatrix4> m_vMatrices;       // per bone, model space
    qCMatrix4 m_oRootMotion;                // the frame's root motion as a transform
    qCBox3 m_oBox = EmptyBox();             // the bone positions

    static qCBox3 EmptyBox();               // minimum +FLT_MAX, maximum -FLT_MAX
};

class qCLocalAnimPose
{
public:
    qCLocalAnimPose() = default;

    // Parent-first through the skeleton's order: world = Mul(out[parent], local).
    // A key count other than the order's length empties the matrices.
    void ComputeWorldPose(qCWorldAnimPose& a_rOut, qCSkeleton const& a_roSkeleton) const;
    void ComputeWorldPose(qCWorldAnimPose& a_rOut, qCTResourcePtr<qCSkeleton> const& a_pSkeleton) const;
    // Keys and root motion; the root bone index stays.
    void CopyFrom(qCLocalAnimPose const& a_roOther);
    // Sized to a's keys; slerp and mix per bone and for the root motion. This
    // pose may be a or b.
    void Lerp(qCLocalAnimPose const& a_roA, qCLocalAnimPose const& a_roB, float a_fT);
    // Per bone u = weight x t over this pose's keys; the root motion blends
    // only when both poses name the same root bone.
    void Lerp(qCLocalAnimPose const& a_roA, qCLocalAnimPose const& a_roB, float a_fT, qCTBuffer<float> const& a_afWeights);

    qCTVector<qCAnimKeyTr> m_vKeys;                     // per bone; empty: no pose
    unsigned int m_uRootBone = 0xFFFFFFFFu;             // the bone whose motion became root motion
    qCQuaternion m_qRootMotionRotation;
    qCVec3 m_v3RootMotionTranslation{0.0f, 0.0f, 0.0f};
};
