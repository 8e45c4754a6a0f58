// The animation node interface, the evaluation node that samples one
// animation on one skeleton (turning the root bone's planar motion into a
// per-frame delta when asked), and the play descriptions that blend nodes
// and the animated object take. Nodes are plain objects owned by whoever
// builds the tree; they are registered for creation and copy by class only.
// Below them, the bone controllers: each computes a replacement matrix for
// one bone from a frame's pose matrices (a fixed offset, a wobble, an aim).
#pragma once

#include <cfloat>

#include "Common/Containers/qBuffer.h"
#include "Common/Math/qMatrix4.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qVec3.h"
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

// ------------------------------------------------------------ bone controllers

// What a controller's owner offers it: an offset for the fixed controller and
// a world matrix for the look-at controller.
class qIBoneCtrlOwner
{
public:
    virtual ~qIBoneCtrlOwner() = default;
    virtual qCVec3 GetBoneCtrlOffset() const = 0;
    virtual qCMatrix4 const& GetBoneCtrlWorldMatrix() const = 0;
};

class qIBoneCtrl
{
    qDECLARE_VIRTUAL_CLASS(qIBoneCtrl, qCNullClass, 1941910)
    static void StaticConstructor(qCMetaClass&) {}
    virtual unsigned int GetClassId() const { return c_uClassId; }

public:
    virtual ~qIBoneCtrl() = default;
    virtual bool IsLocal() const { return true; }                  // relative to the parent
    virtual bool PrecomputeWorldMatrix() { return false; }         // the pose must hold world matrices
    // A bone or parent outside the skeleton or the pose leaves the matrix as it was.
    virtual qCMatrix4 const& GetMatrix(qCTBuffer<qCMatrix4> const& a_roPose) = 0;
    virtual void Update(qSTime const&) {}

    qCTResourcePtr<qCSkeleton> m_pSkeleton;
    unsigned int m_uBone = 0;

protected:
    qCBone const* _GetBone() const;                                // null when out of range
};

class qCFixedBoneCtrl : public qIBoneCtrl
{
    qDECLARE_CLASS(qCFixedBoneCtrl, qIBoneCtrl, 5642)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    bool IsLocal() const override { return false; }
    // The parent's pose translation plus the owner's offset (none without an
    // owner), with no rotation; a root bone leaves the matrix unchanged.
    qCMatrix4 const& GetMatrix(qCTBuffer<qCMatrix4> const& a_roPose) override;

    qCMatrix4 m_mMatrix = qCMatrix4::Identity;
    qIBoneCtrlOwner const* m_pOwner = nullptr;
};

class qCRotateBoneCtrl : public qIBoneCtrl
{
    qDECLARE_CLASS(qCRotateBoneCtrl, qIBoneCtrl, 5646)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    // A wobble of +-0.3 rad at 15 rad/s about z, before the local bind pose.
    qCMatrix4 const& GetMatrix(qCTBuffer<qCMatrix4> const& a_roPose) override;
    void Update(qSTime const& a_roTime) override;                 // takes the game time

    qCQuaternion m_qRotation = qCQuaternion::Identity;
    qCMatrix4 m_mMatrix = qCMatrix4::Identity;
    float m_fTime = 0.0f;
};

class qCBoneCtrlLookAt : public qIBoneCtrl
{
    qDECLARE_CLASS(qCBoneCtrlLookAt, qIBoneCtrl, 5649)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    bool IsLocal() const override { return false; }
    bool PrecomputeWorldMatrix() override { return true; }
    // The bone's pose matrix turned to face the target (up +Y). Without an
    // owner the target is taken as it is; a target on the bone, or an owner
    // matrix without inverse, keeps the pose's rotation.
    qCMatrix4 const& GetMatrix(qCTBuffer<qCMatrix4> const& a_roPose) override;

    qCMatrix4 m_mMatrix = qCMatrix4::Identity;
    qIBoneCtrlOwner const* m_pOwner = nullptr;
    qCVec3 m_vTarget{0.0f, 0.0f, 0.0f};     // world space
};
