// The animation node interface, the evaluation node that samples one
// animation on one skeleton (turning the root bone's planar motion into a
// per-frame delta when asked), and the play descriptions that blend nodes
// and the animated object take. Nodes are plain objects owned by whoever
// builds the tree; they are registered for creation and copy by class only.
#pragma once

#include <cfloat>

#include "Common/Reflection/qRegisterClass.h"
#include "Common/Render/qAnimMapping.h"
#include "Common/Render/qAnimation.h"
#include "Common/Render/qLocalAnimPose.h"
#include "Common/Render/qSkeleton.h"

struct qSTime;

class qIAnimNode
{
    qDECLARE_VIRTUAL_CLASS(qIAnimNode, qCNullClass, 49629763)
    static void StaticConstructor(qCMetaClass&) {}
    virtual unsigned int GetClassId() const { return c_uClassId; }

public:
    virtual ~qIAnimNode() = default;
    virtual void Update(qSTime const&) {}
    virtual void Compute(qCLocalAnimPose& a_rPose) = 0;
};

struct qSRootMotion
{
    // Any other value behaves as None.
    enum EType : unsigned int { None = 0, XY = 1 };
};

class qCAnimPlayParam
{
public:
    qCAnimPlayParam(bool a_bLoop, qSRootMotion::EType a_eMode, float a_fStartTime, float a_fSpeed, float a_fEventTime)
        : m_bLoop(a_bLoop), m_eRootMotion(a_eMode), m_fStartTime(a_fStartTime), m_fSpeed(a_fSpeed), m_fEventTime(a_fEventTime)
    {
    }
    // Every field but the root offset, which a copy starts again from zero.
    qCAnimPlayParam(qCAnimPlayParam const& a_ro)
        : m_bLoop(a_ro.m_bLoop), m_eRootMotion(a_ro.m_eRootMotion), m_fStartTime(a_ro.m_fStartTime), m_fSpeed(a_ro.m_fSpeed),
          m_fEventTime(a_ro.m_fEventTime)
    {
    }
    qCAnimPlayParam& operator=(qCAnimPlayParam const&) = default;   // every field

    static constexpr float c_fNoEvent = -FLT_MAX;
    static qCAnimPlayParam const Default;   // once, no root motion, from 0 at speed 1, no event
    static qCAnimPlayParam const Loop;      // the same, looped

    // Carried along with the play for the animatics player; no node reads it.
    qCVec3 m_v3RootOffset{0.0f, 0.0f, 0.0f};
    bool m_bLoop;
    qSRootMotion::EType m_eRootMotion;
    float m_fStartTime;
    float m_fSpeed;
    // A value e > 0 marks time e from the start in play direction; e <= 0
    // marks |e| before the end in play direction; c_fNoEvent: none.
    float m_fEventTime;
};

// One play of an animation. It refers to the caller's counted pointer and
// holds no reference of its own: it must not outlive that pointer.
class qCAnimationPlay : public qCAnimPlayParam
{
public:
    qCAnimationPlay(qCTResourcePtr<qCAnimation> const& a_pAnimation, bool a_bLoop, qSRootMotion::EType a_eMode,
                    float a_fStartTime, float a_fSpeed, float a_fEventTime)
        : qCAnimPlayParam(a_bLoop, a_eMode, a_fStartTime, a_fSpeed, a_fEventTime), m_pAnimation(&a_pAnimation)
    {
    }
    qCAnimationPlay(qCTResourcePtr<qCAnimation> const& a_pAnimation, qCAnimPlayParam const& a_roParam)
        : qCAnimPlayParam(a_roParam), m_pAnimation(&a_pAnimation)
    {
    }
    qCAnimationPlay(qCAnimationPlay const& a_ro) : qCAnimPlayParam(a_ro), m_pAnimation(a_ro.m_pAnimation) {}

    qCTResourcePtr<qCAnimation> const& GetAnimation() const { return *m_pAnimation; }

    qCTResourcePtr<qCAnimation> const* m_pAnimation;
};

class qCAnimEvalNode : public qIAnimNode
{
    qDECLARE_CLASS(qCAnimEvalNode, qIAnimNode, 6148)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    qCAnimEvalNode() = default;

    // Each rebinds the mapping at once (or clears it when either is missing).
    void SetSkeleton(qCTResourcePtr<qCSkeleton> const& a_pSkeleton);
    void SetAnimation(qCTResourcePtr<qCAnimation> const& a_pAnimation);
    // Mode XY: the next Compute extracts no motion across a jump in time.
    void ResetRootMotion();
    unsigned int GetTrackIdFromBoneId(unsigned int a_uBone) const;   // none with an empty mapping

    // Sized to the bones (new keys identity); bones without a track keep
    // their key. Without skeleton, animation or a bone bound to a track the
    // keys are emptied.
    void Compute(qCLocalAnimPose& a_rPose) override;

    // Looping, no root motion, scale 1. The world form leaves the pose as it
    // is when the local one has no keys.
    static void ComuteLocalPoseOnce(qCSkeleton const& a_roSkeleton, qCAnimation const& a_roAnimation, float a_fTime,
                                    qCLocalAnimPose& a_rPose);
    static void ComuteWorldPoseOnce(qCSkeleton const& a_roSkeleton, qCAnimation const& a_roAnimation, float a_fTime,
                                    qCWorldAnimPose& a_rPose);

    float m_fTime = 0.0f;
    bool m_bLoop = true;
    qCTResourcePtr<qCSkeleton> m_pSkeleton;
    qCTResourcePtr<qCAnimation> m_pAnimation;
    qCSkeletonToAnimMapping m_oMapping;
    unsigned int m_uRootMotion = qSRootMotion::None;
    float m_fRootMotionScale = 1.0f;
    float m_fPreviousTime = 0.0f;           // of the last root-motion extraction

private:
    void _Rebind();
    void _Compute(qCSkeleton const* a_pSkeleton, qCAnimation const* a_pAnimation, qCTBuffer<unsigned int> const& a_auTable,
                  qCLocalAnimPose& a_rPose);
};
