// Nodes that mix two inputs they do not own: the lerp node by a ratio
// (optionally per bone through weights) and the auto-lerp node, whose ratio
// follows a target at a fixed rate.
#pragma once

#include <limits>

#include "Common/Math/qTimeCurve.h"
#include "Common/Render/qAnimCtrl.h"

class qCAnimLerpNode : public qIAnimNode
{
    qDECLARE_CLASS(qCAnimLerpNode, qIAnimNode, 49653756)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCAnimLerpNode() = default;

    // Only the inputs the ratio shows (both when weighted); nothing unless both are set.
    void Update(qSTime const& a_roTime) override;
    // Ratio 0: A alone; unweighted ratio 1: B alone; else both blended, or
    // the pose emptied when either input gives none.
    void Compute(qCLocalAnimPose& a_rPose) override;

    bool m_bWeighted = false;
    float m_fRatio = 0.0f;                  // 0 shows A, 1 shows B
    qIAnimNode* m_pA = nullptr;             // not owned
    qIAnimNode* m_pB = nullptr;             // not owned
    qCTVector<float> m_vfWeights;           // per bone, when weighted
    qCLocalAnimPose m_oPoseA;
    qCLocalAnimPose m_oPoseB;
};

class qCAnimAutoLerpNode : public qCAnimLerpNode
{
    qDECLARE_CLASS(qCAnimAutoLerpNode, qCAnimLerpNode, 51353945)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCAnimAutoLerpNode() { m_oFollower.m_fSpeed = 1.0f; }

    // A full swing in that time. No time (0 or less) gives an infinite speed:
    // the ratio then snaps to its target, even on a zero frame delta, where
    // the infinite step would make it NaN for good.
    void SetAutoLerpTime(float a_fTime) { m_oFollower.m_fSpeed = a_fTime > 0.0f ? 1.0f / a_fTime : c_fSnap; }
    void Update(qSTime const& a_roTime) override;

    static constexpr float c_fSnap = std::numeric_limits<float>::infinity();

    qCSmoothFloat m_oFollower;              // the owner sets its target
};
