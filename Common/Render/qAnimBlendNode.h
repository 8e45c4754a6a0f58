// The cross-fading player: one animation at a time, switched with a timed
// fade from the animation going out (its own branch, still playing) or from
// a frozen snapshot of the output. A request for the animation that is
// fading out, both looping, reverses the fade instead. The owner hears of
// ends (0 reached, 1 replaced, 2 cleared) and of event times through two
// callables; an empty callable is not called.
#pragma once

#include "Common/Kernel/qCall.h"
#include "Common/Render/qAnimCtrl.h"

class qCImRenderer;
class qCDebugDrawInfo;

// A play kept by the blend node: the play's fields and a counted reference to
// its animation. The root offset travels with it unread.
struct _qSAnimBlendNodeParam : public qCAnimPlayParam
{
    _qSAnimBlendNodeParam() : qCAnimPlayParam(true, qSRootMotion::None, 0.0f, 1.0f, c_fNoEvent) {}
    _qSAnimBlendNodeParam(_qSAnimBlendNodeParam const& a_ro) : qCAnimPlayParam(a_ro), m_pAnimation(a_ro.m_pAnimation)
    {
        m_v3RootOffset = a_ro.m_v3RootOffset;
    }
    _qSAnimBlendNodeParam& operator=(_qSAnimBlendNodeParam const&) = default;
    _qSAnimBlendNodeParam& operator=(qCAnimationPlay const& a_roPlay)   // every field, the root offset too
    {
        qCAnimPlayParam::operator=(a_roPlay);
        m_pAnimation = a_roPlay.GetAnimation();
        return *this;
    }
    void Clear() { m_pAnimation = qCTResourcePtr<qCAnimation>(); }

    qCTResourcePtr<qCAnimation> m_pAnimation;
};

class qCAnimBlendNode : public qIAnimNode
{
    qDECLARE_CLASS(qCAnimBlendNode, qIAnimNode, 1941963)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

public:
    typedef qCTCall3<qCAnimation const*, bool, float> tEventCall;   // animation, finished, event time
    typedef qCTCall3<qCAnimation const*, int, float> tEndCall;      // animation, reason, time

    // One playing branch: its evaluation node, pose, play and time.
    struct qSBranch
    {
        qCAnimEvalNode m_oNode;
        qCLocalAnimPose m_oPose;
        _qSAnimBlendNodeParam m_oParam;
        float m_fTime = 0.0f;
    };

    qCAnimBlendNode() = default;
    // Every field, the callables too; the output refers to the copy's own pose.
    qCAnimBlendNode(qCAnimBlendNode const& a_ro);
    qCAnimBlendNode& operator=(qCAnimBlendNode const& a_ro);

    void SetSkeleton(qCTResourcePtr<qCSkeleton> const& a_pSkeleton);
    void BlendAnimation(qCAnimationPlay const& a_roPlay, float a_fFadeTime);
    void BlendAnimationFromCurrentPose(qCAnimationPlay const& a_roPlay, float a_fFadeTime);
    void Update(qSTime const& a_roTime) override;
    // Whether an output pose is available; the wrap count of the current
    // branch (-1 per subtraction of the duration) comes back.
    bool Update(qSTime const& a_roTime, int& a_riWraps);
    void Compute(qCLocalAnimPose& a_rPose) override;   // unchanged without an output pose
    void Clear();                                       // end call reason 2; poses and fade times stay

    void SetAnimationTime(float a_fTime);
    void SetAnimationSpeed(float a_fSpeed) { m_oCur.m_oParam.m_fSpeed = a_fSpeed; }
    float GetAnimationTime(qCAnimation const& a_roAnimation) const;   // -1 when neither plays it
    bool IsCurAnimationFinished(float a_fDelta) const;
    qCAnimation const* GetCurAnimation() const { return m_oCur.m_oParam.m_pAnimation.Get(); }
    bool IsFading() const { return m_fFadeDuration > m_fFadeElapsed; }

    // Fading: the source blue, the current branch green, the blend yellow;
    // else the current branch red (when playing) and the bind pose white.
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo, qCMatrix4 const& a_mWorld) const;

    qCTResourcePtr<qCSkeleton> m_pSkeleton;
    qSBranch m_oOut;                        // the animation fading out
    bool m_bFrozen = false;                 // the fade starts from m_oFrozenPose
    qCLocalAnimPose m_oFrozenPose;
    qSBranch m_oCur;                        // the animation last asked for
    float m_fFadeDuration = 0.0f;
    float m_fFadeElapsed = 0.0f;
    qCLocalAnimPose m_oBlendedPose;
    qCLocalAnimPose const* m_pOutput = &m_oBlendedPose;
    bool m_bForceUpdate = false;            // the next Update runs even with a zero delta
    tEventCall m_oEventCall;
    tEndCall m_oEndCall;

private:
    // Advances the branch's time (wrapped or clamped) and computes its pose.
    static void _UpdateAndComputePose(qSBranch& a_roBranch, float a_fDelta, int& a_riWraps);
    void _CallEnd(qCAnimation const* a_pAnimation, int a_iReason, float a_fTime) const;
};
