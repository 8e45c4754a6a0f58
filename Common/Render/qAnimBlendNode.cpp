// The cross-fade blend node: starting plays, reversing and freezing fades,
// the per-frame update with its end and event notifications, debug drawing.
#include "Common/Render/qAnimBlendNode.h"

#include <cmath>

#include "Common/Kernel/qColor.h"
#include "Common/Kernel/qMath.h"
#include "Common/Kernel/qTime.h"
#include "Common/Math/qImRenderer.h"

// Plays one animation at a time and mixes it with the one before it, or with a snapshot of the
// last output, over a timed fade. A request to play rearranges the two branches and the fade times
// and sets m_bForceUpdate, but the output pose stays as it was until the next Update. Update
// advances the fade, then the branches, then chooses the pose behind m_pOutput, and makes its
// callbacks last. Compute merely copies that pose, so a new play shows only after an Update.
qIMPLEMENT_CLASS(qCAnimBlendNode);

namespace qAnimBlendNodeLocal
{
// The marker was crossed during the step.
bool _qAnimShouldNotify(float a_fMarker, float a_fBefore, float a_fAfter)
{
    // Open below and closed above, so a marker on the border of two steps counts once: 0.3 is met
    // by the step from 0.1 to 0.3 and not by the one from 0.3 to 0.5.
    return a_fBefore < a_fMarker && a_fMarker <= a_fAfter;
}
}  // namespace qAnimBlendNodeLocal

qCAnimBlendNode::qCAnimBlendNode(qCAnimBlendNode const& a_ro) : qIAnimNode(a_ro)
{
    *this = a_ro;
}

qCAnimBlendNode& qCAnimBlendNode::operator=(qCAnimBlendNode const& a_ro)
{
    if (&a_ro == this)
        return *this;
    m_pSkeleton = a_ro.m_pSkeleton;
    m_oOut = a_ro.m_oOut;
    m_bFrozen = a_ro.m_bFrozen;
    m_oFrozenPose = a_ro.m_oFrozenPose;
    m_oCur = a_ro.m_oCur;
    m_fFadeDuration = a_ro.m_fFadeDuration;
    m_fFadeElapsed = a_ro.m_fFadeElapsed;
    m_oBlendedPose = a_ro.m_oBlendedPose;
    // m_pOutput points into its own node. Copied as it is, it would refer to the other node's pose
    // and dangle once that node is gone, so the choice is carried over and not the address.
    m_pOutput = a_ro.m_pOutput == &a_ro.m_oCur.m_oPose ? &m_oCur.m_oPose : &m_oBlendedPose;
    m_bForceUpdate = a_ro.m_bForceUpdate;
    m_oEventCall = a_ro.m_oEventCall;
    m_oEndCall = a_ro.m_oEndCall;
    return *this;
}

// Both branch nodes need the skeleton, because a switch moves plays and times between the branches
// and leaves the nodes where they are.
void qCAnimBlendNode::SetSkeleton(qCTResourcePtr<qCSkeleton> const& a_pSkeleton)
{
    m_pSkeleton = a_pSkeleton;
    m_oOut.m_oNode.SetSkeleton(a_pSkeleton);
    m_oCur.m_oNode.SetSkeleton(a_pSkeleton);
}

void qCAnimBlendNode::_CallEnd(qCAnimation const* a_pAnimation, int a_iReason, float a_fTime) const
{
    if (m_oEndCall.IsSet())
        m_oEndCall.Call(a_pAnimation, a_iReason, a_fTime);
}

void qCAnimBlendNode::BlendAnimation(qCAnimationPlay const& a_roPlay, float a_fFadeTime)
{
    m_bForceUpdate = true;
    // Taken first: the play may refer to one of this node's own pointers.
    _qSAnimBlendNodeParam oNew;
    oNew = a_roPlay;
    qCAnimation const* const pCurrent = m_oCur.m_oParam.m_pAnimation.Get();
    if (a_fFadeTime > 0.0f && pCurrent)
    {
        if (m_fFadeDuration > m_fFadeElapsed)
        {
            if (m_oOut.m_oParam.m_pAnimation.Get() == oNew.m_pAnimation.Get() && oNew.m_bLoop && m_oCur.m_oParam.m_bLoop)
            {
                // Reversal: the fading-out animation comes back from where it was.
                _CallEnd(pCurrent, 1, m_oCur.m_fTime);
                // Kept aside because m_oOut.m_fTime is overwritten two lines below. The play's own
                // start time is not used in a reversal.
                float const fResumed = m_oOut.m_fTime;
                m_oOut.m_oParam = m_oCur.m_oParam;
                m_oOut.m_fTime = m_oCur.m_fTime;
                m_oCur.m_oParam = oNew;
                m_oCur.m_fTime = fResumed;
                float const fDone = m_fFadeDuration > 0.0f ? m_fFadeElapsed / m_fFadeDuration : 0.0f;
                // Mirrors the progress so that each animation keeps its weight. With 0.25 s of a 1
                // s fade done, the returning animation weighs 0.75; a new fade of 2 s therefore
                // starts at (1 - 0.25) * 2 = 1.5 s, which is again 0.75.
                m_fFadeElapsed = (1.0f - fDone) * a_fFadeTime;
                m_fFadeDuration = a_fFadeTime;
                return;
            }
            // The same play, root offset included: nothing here has changed yet.
            BlendAnimationFromCurrentPose(a_roPlay, a_fFadeTime);
            return;
        }
        m_oOut.m_oParam = m_oCur.m_oParam;
        m_oOut.m_fTime = m_oCur.m_fTime;
        m_oCur.m_oParam = oNew;
        m_oCur.m_fTime = oNew.m_fStartTime;
        m_fFadeDuration = a_fFadeTime;
        m_fFadeElapsed = 0.0f;
        // The old play now lives in m_oOut, which keeps its animation referenced during the call.
        _CallEnd(m_oOut.m_oParam.m_pAnimation.Get(), 1, m_oOut.m_fTime);
        return;
    }
    m_bFrozen = false;
    m_oOut.m_oParam.Clear();
    m_fFadeDuration = 0.0f;
    m_fFadeElapsed = 0.0f;
    // Called before m_oCur takes the new play, while it still holds the reference behind pCurrent.
    if (pCurrent)
        _CallEnd(pCurrent, 1, m_oCur.m_fTime);
    m_oCur.m_oParam = oNew;
    m_oCur.m_fTime = oNew.m_fStartTime;
}

void qCAnimBlendNode::BlendAnimationFromCurrentPose(qCAnimationPlay const& a_roPlay, float a_fFadeTime)
{
    m_bForceUpdate = true;
    _qSAnimBlendNodeParam oNew;
    oNew = a_roPlay;
    if (m_oCur.m_oParam.m_pAnimation.Get())
        _CallEnd(m_oCur.m_oParam.m_pAnimation.Get(), 1, m_oCur.m_fTime);
    // m_pOutput is set only to the current or the blended pose, so this never copies the snapshot
    // onto itself. Taken in the middle of a fade, it holds the mixture last shown, and the new
    // fade starts without a jump.
    m_oFrozenPose.CopyFrom(*m_pOutput);
    m_bFrozen = true;
    m_oCur.m_oParam = oNew;
    m_oCur.m_fTime = oNew.m_fStartTime;
    m_fFadeDuration = a_fFadeTime;
    m_fFadeElapsed = 0.0f;
}

// The branch must have an animation, as it is read unchecked; Update tests for it before both
// calls.
void qCAnimBlendNode::_UpdateAndComputePose(qSBranch& a_roBranch, float a_fDelta, int& a_riWraps)
{
    qCAnimation const* const pAnimation = a_roBranch.m_oParam.m_pAnimation.Get();
    float const fDuration = pAnimation->m_fDuration;
    // Written as a negation so that a NaN duration lands here too, before it can reach the modulo.
    if (!(fDuration > 1e-7f))
        a_roBranch.m_fTime = 0.0f;
    else
    {
        float const fTime = a_roBranch.m_fTime + a_fDelta * a_roBranch.m_oParam.m_fSpeed;
        if (!std::isfinite(fTime))
            a_roBranch.m_fTime = 0.0f;     // a NaN or infinite time starts again
        else if (a_roBranch.m_oParam.m_bLoop)
            a_roBranch.m_fTime = qModuloInc(fTime, fDuration, 0.0f, a_riWraps);
        else
            a_roBranch.m_fTime = fTime < 0.0f ? 0.0f : (fTime > fDuration ? fDuration : fTime);
    }
    // The node is filled anew each time, since the play in this branch may have come from the
    // other branch or from a new request.
    qCAnimEvalNode& rNode = a_roBranch.m_oNode;
    rNode.SetAnimation(a_roBranch.m_oParam.m_pAnimation);
    rNode.m_bLoop = a_roBranch.m_oParam.m_bLoop;
    rNode.m_uRootMotion = a_roBranch.m_oParam.m_eRootMotion;
    rNode.m_fTime = a_roBranch.m_fTime;
    rNode.Compute(a_roBranch.m_oPose);
}

void qCAnimBlendNode::Update(qSTime const& a_roTime)
{
    int iWraps = 0;
    Update(a_roTime, iWraps);
}

bool qCAnimBlendNode::Update(qSTime const& a_roTime, int& a_riWraps)
{
    a_riWraps = 0;
    // A NaN delta counts as none: added to the fade it would never let it end.
    float const fDelta = std::isnan(a_roTime.m_fDelta) ? 0.0f : a_roTime.m_fDelta;
    if (!(fDelta > 0.0f) && !m_bForceUpdate)
        return false;
    // Reset before the callbacks run, so a play started from one of them forces the next update
    // again.
    m_bForceUpdate = false;
    if (m_fFadeDuration > m_fFadeElapsed)
        m_fFadeElapsed += fDelta;
    // Also true when no fade runs, as both times are then 0. Past this block either the duration
    // exceeds the elapsed time or there is no fade source left, which keeps the division for the
    // blend weight away from zero.
    if (m_fFadeElapsed >= m_fFadeDuration)
    {
        m_oOut.m_oParam.Clear();
        m_bFrozen = false;
        m_fFadeDuration = 0.0f;
        m_fFadeElapsed = 0.0f;
    }
    if (m_oOut.m_oParam.m_pAnimation.Get())
    {
        int iIgnored = 0;
        _UpdateAndComputePose(m_oOut, fDelta, iIgnored);
    }
    bool bFinished = false;
    bool bEvent = false;
    float fDuration = 0.0f;
    float fEvent = m_oCur.m_oParam.m_fEventTime;
    // Held so that a callback releasing the play cannot free it under us.
    qCTResourcePtr<qCAnimation> const pCurrent = m_oCur.m_oParam.m_pAnimation;
    // Until the animation is loaded, the branch keeps its time and its last pose, while the fade
    // time goes on.
    if (pCurrent.Get() && pCurrent->GetResourceState() == qIResource::Loaded && !pCurrent->m_bDefaultLoaded)
    {
        fDuration = pCurrent->m_fDuration;
        // Read before the branch advances, which replaces the time with the wrapped or clamped
        // one.
        float const fPrior = m_oCur.m_fTime;
        float const fSpeed = m_oCur.m_oParam.m_fSpeed;
        _UpdateAndComputePose(m_oCur, fDelta, a_riWraps);
        if (fDuration > 0.0f)
        {
            // From the unwrapped time: a looping play reports each pass.
            float const fNext = fPrior + fDelta * fSpeed;
            bool const bHasEvent = fEvent != qCAnimPlayParam::c_fNoEvent;
            if (fSpeed >= 0.0f)
            {
                // The strict test on fPrior makes a clamped play finish once: resting at the
                // duration, it no longer starts a step below it.
                bFinished = fPrior < fDuration && fNext >= fDuration;
                // A positive event time counts from the start, zero or a negative one from the
                // end: in a 1 s animation 0.3 is met at 0.3, -0.2 at 0.8 and 0 at 1.
                float const fMark = fEvent > 0.0f ? fEvent : fDuration + fEvent;
                bEvent = bHasEvent && qAnimBlendNodeLocal::_qAnimShouldNotify(fMark, fPrior, fNext);
            }
            else
            {
                bFinished = fPrior >= 0.0f && fNext < 0.0f;
                // Counted along the direction of play, which begins at the duration: 0.3 is met at
                // 0.7 and -0.2 at 0.2.
                float const fMark = fEvent > 0.0f ? fDuration - fEvent : -fEvent;
                bEvent = bHasEvent && fNext < fMark && fPrior >= fMark;
            }
        }
    }
    bool bAnswer = false;
    if (m_bFrozen || m_oOut.m_oParam.m_pAnimation.Get())
    {
        // The snapshot goes first, because a fade from it can begin while m_oOut still holds a
        // play.
        qCLocalAnimPose const& roSource = m_bFrozen ? m_oFrozenPose : m_oOut.m_oPose;
        // Without keys on both sides there is nothing to mix; m_pOutput then stays as it was.
        if (roSource.m_vKeys.GetLength() > 0 && m_oCur.m_oPose.m_vKeys.GetLength() > 0)
        {
            m_oBlendedPose.Lerp(roSource, m_oCur.m_oPose, m_fFadeElapsed / m_fFadeDuration);
            m_pOutput = &m_oBlendedPose;
            bAnswer = true;
        }
    }
    else if (m_oCur.m_oPose.m_vKeys.GetLength() > 0)
    {
        m_pOutput = &m_oCur.m_oPose;
        bAnswer = true;
    }
    // The output is already chosen here, so a callback can read it. The values passed were copied
    // earlier, and a play started by the event call does not alter the end call that follows.
    if (bEvent && m_oEventCall.IsSet())
        m_oEventCall.Call(pCurrent.Get(), bFinished, fEvent);
    if (bFinished)
        _CallEnd(pCurrent.Get(), 0, fDuration);
    return bAnswer;
}

void qCAnimBlendNode::Compute(qCLocalAnimPose& a_rPose)
{
    if (m_pOutput->m_vKeys.GetLength() > 0)
        a_rPose.CopyFrom(*m_pOutput);
}

void qCAnimBlendNode::Clear()
{
    if (m_oCur.m_oParam.m_pAnimation.Get())
    {
        // Made while m_oCur still references the animation. With nothing playing there is no call,
        // so clearing twice reports one end.
        _CallEnd(m_oCur.m_oParam.m_pAnimation.Get(), 2, m_oCur.m_fTime);
        m_bForceUpdate = true;
    }
    m_oCur.m_oParam.Clear();
    m_oOut.m_oParam.Clear();
}

void qCAnimBlendNode::SetAnimationTime(float a_fTime)
{
    // Stored as given; the next Update wraps or clamps it when it advances the branch.
    m_oCur.m_fTime = a_fTime;
    m_bForceUpdate = true;
}

float qCAnimBlendNode::GetAnimationTime(qCAnimation const& a_roAnimation) const
{
    // The current branch answers first, which matters when an animation fades into itself and both
    // branches hold it.
    if (m_oCur.m_oParam.m_pAnimation.Get() == &a_roAnimation)
        return m_oCur.m_fTime;
    if (m_oOut.m_oParam.m_pAnimation.Get() == &a_roAnimation)
        return m_oOut.m_fTime;
    return -1.0f;
}

bool qCAnimBlendNode::IsCurAnimationFinished(float a_fDelta) const
{
    qCAnimation const* const pCurrent = m_oCur.m_oParam.m_pAnimation.Get();
    if (!pCurrent)
        return false;
    // Looks ahead without changing the node. The time is not wrapped, so a looping play also
    // counts as finished when the step would reach its end.
    float const fTime = m_oCur.m_fTime + a_fDelta * m_oCur.m_oParam.m_fSpeed;
    if (m_oCur.m_oParam.m_fSpeed < 0.0f)
        return fTime <= 0.0f;
    return fTime >= pCurrent->m_fDuration;
}

void qCAnimBlendNode::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const&, qCMatrix4 const& a_mWorld) const
{
    qCSkeleton const* const pSkeleton = m_pSkeleton.Get();
    if (!pSkeleton)
        return;
    qCWorldAnimPose oWorld;
    // Each call overwrites oWorld, so a pose has to be drawn before the next is computed.
    auto const Draw = [&](qCLocalAnimPose const& a_roPose, qCColor const& a_rcColor)
    {
        a_roPose.ComputeWorldPose(oWorld, *pSkeleton);
        pSkeleton->ImRDrawMatrices(a_roRenderer, oWorld.m_vMatrices, a_mWorld, a_rcColor);
    };
    if (m_fFadeDuration > m_fFadeElapsed)
    {
        Draw(m_bFrozen ? m_oFrozenPose : m_oOut.m_oPose, qColors::Blue);
        Draw(m_oCur.m_oPose, qColors::Green);
        Draw(m_oBlendedPose, qColors::Yellow);
        return;
    }
    if (m_oCur.m_oParam.m_pAnimation.Get())
        Draw(m_oCur.m_oPose, qColors::Red);
    pSkeleton->ImRDrawBindPose(a_roRenderer, a_mWorld, qColors::White);
}
