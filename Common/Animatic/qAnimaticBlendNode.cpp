// The animatic blend node: the animation through the cross-fade node, the
// timeline through the animatic's own player, kept at the same progress.
#include "Common/Animatic/qAnimaticBlendNode.h"

#include <algorithm>

#include "Common/Kernel/qTime.h"

namespace
{
// A reversed animatic runs its animation from the mirrored start backwards.
void MirrorWhenReversed(qCAnimationPlay& a_roPlay, qCAnimatic const& a_roAnimatic)
{
    qCAnimation const* const pAnimation = a_roAnimatic.m_rrAnimation.GetResource();
    // Without a loaded animation there is no duration to mirror around, so the play stays
    // unchanged.
    if (!a_roAnimatic.m_bRevertAnimation || !pAnimation)
        return;
    a_roPlay.m_fSpeed = -a_roPlay.m_fSpeed;
    // With a duration of 2 and a start of 0.5, the animation starts at 1.5 and runs down towards
    // 0.
    a_roPlay.m_fStartTime = pAnimation->m_fDuration - a_roPlay.m_fStartTime;
}
} // namespace

void qCAnimaticBlendNode::_StopCurrentCinematic()
{
    // The pointer is dereferenced here, so an animatic must stay alive for as long as it is
    // current.
    if (m_pCurAnimatic)
        m_pCurAnimatic->m_oCinematic.m_oPlayer.Stop();
}

void qCAnimaticBlendNode::_Switch(qCAnimatic* a_pAnimatic)
{
    // Playing the current animatic again makes both pointers equal.
    m_pPrevAnimatic = m_pCurAnimatic;
    m_pCurAnimatic = a_pAnimatic;
}

void qCAnimaticBlendNode::SetAnimatic(qCAnimaticPlay const& a_roPlay)
{
    // The stop has to precede _Switch, which overwrites the pointer it works on.
    _StopCurrentCinematic();
    _Switch(a_roPlay.m_pAnimatic);
    qCAnimationPlay const oPlay(a_roPlay.m_pAnimatic->m_rrAnimation.m_ptrResource, a_roPlay);
    m_oBlendNode.BlendAnimation(oPlay, 0.0f);
    a_roPlay.m_pAnimatic->m_oCinematic.m_oPlayer.Restart(a_roPlay.m_bLoop, 0.0f, false);
}

void qCAnimaticBlendNode::SetAnimaticPose(qCAnimaticPlay const& a_roPlay)
{
    // Posing the same animatic repeatedly leaves its player's playing state alone; only a
    // different animatic stops the former timeline.
    if (m_pCurAnimatic != a_roPlay.m_pAnimatic)
        _StopCurrentCinematic();
    _Switch(a_roPlay.m_pAnimatic);
    qCAnimationPlay oPlay(a_roPlay.m_pAnimatic->m_rrAnimation.m_ptrResource, a_roPlay);
    MirrorWhenReversed(oPlay, *a_roPlay.m_pAnimatic);
    m_oBlendNode.BlendAnimation(oPlay, 0.0f);
    a_roPlay.m_pAnimatic->m_oCinematic.m_oPlayer.m_fCurTime = a_roPlay.m_fStartTime;
}

void qCAnimaticBlendNode::BlendAnimatic(qCAnimaticPlay const& a_roPlay, float a_fBlendTime)
{
    // The new start time, speed and fade time are ignored in this case. A play that does not loop
    // goes on and starts over, even for the same animatic.
    if (a_roPlay.m_pAnimatic == m_pCurAnimatic && a_roPlay.m_bLoop)
        return;
    _StopCurrentCinematic();
    _Switch(a_roPlay.m_pAnimatic);
    qCAnimationPlay oPlay(a_roPlay.m_pAnimatic->m_rrAnimation.m_ptrResource, a_roPlay);
    MirrorWhenReversed(oPlay, *a_roPlay.m_pAnimatic);
    m_oBlendNode.BlendAnimation(oPlay, a_fBlendTime);
    // The timeline takes the unmirrored start time because it runs forwards in both directions of
    // play: a reversed start of 0.5 in 2 seconds puts the animation at 1.5 and the timeline at
    // 0.5.
    a_roPlay.m_pAnimatic->m_oCinematic.m_oPlayer.Restart(a_roPlay.m_bLoop, a_roPlay.m_fStartTime, false);
}

qCLocalAnimPose& qCAnimaticBlendNode::BlendAnimaticFromCurrentPose(qCAnimaticPlay const& a_roPlay, float a_fBlendTime)
{
    _StopCurrentCinematic();
    _Switch(a_roPlay.m_pAnimatic);
    qCAnimationPlay const oPlay(a_roPlay.m_pAnimatic->m_rrAnimation.m_ptrResource, a_roPlay);
    m_oBlendNode.BlendAnimationFromCurrentPose(oPlay, a_fBlendTime);
    a_roPlay.m_pAnimatic->m_oCinematic.m_oPlayer.Restart(a_roPlay.m_bLoop, 0.0f, false);
    // This refers to the blend node's own pose, so it is valid only while this node exists.
    return m_oBlendNode.m_oFrozenPose;
}

void qCAnimaticBlendNode::ClearAnimatics()
{
    qCAnimatic* const pFormer = m_pCurAnimatic;
    if (!pFormer)
        return;
    // Both pointers are reset before Stop, so code reached from Stop already finds no current
    // animatic. The local copy keeps the player reachable.
    m_pPrevAnimatic = m_pCurAnimatic = nullptr;
    m_oBlendNode.Clear();
    pFormer->m_oCinematic.m_oPlayer.Stop();
}

float qCAnimaticBlendNode::GetCurrentAnimaticDuration() const
{
    return m_pCurAnimatic ? m_pCurAnimatic->GetAnimDuration() : 0.0f;
}

float qCAnimaticBlendNode::GetCurrentAnimaticTime() const
{
    qCAnimation const* const pAnimation = m_pCurAnimatic ? m_pCurAnimatic->m_rrAnimation.GetResource() : nullptr;
    if (!pAnimation)
        return 0.0f;
    float const fTime = std::max(0.0f, m_oBlendNode.GetAnimationTime(*pAnimation));
    // A reversed animation at 1.5 of 2 seconds has made 0.5 of progress.
    return m_pCurAnimatic->m_bRevertAnimation ? pAnimation->m_fDuration - fTime : fTime;
}

bool qCAnimaticBlendNode::IsCurrentAnimaticFinished(float a_fLookAhead) const
{
    if (!m_pCurAnimatic || !m_pCurAnimatic->m_rrAnimation.GetResource())
        return false;
    return m_oBlendNode.IsCurAnimationFinished(a_fLookAhead);
}

void qCAnimaticBlendNode::Update(qSTime const& a_roTime)
{
    int iWraps = 0;
    qCAnimatic* const pAnimatic = m_pCurAnimatic;
    if (!pAnimatic)
    {
        m_oBlendNode.Update(a_roTime, iWraps);
        return;
    }
    qCAnimation const* const pAnimation = pAnimatic->m_rrAnimation.GetResource();
    if (!pAnimation)
        return;
    // The animation stays alive through the update even if an event call
    // switches animatics and unloads this one.
    qCTResourcePtr<qCAnimation> const pKeep = pAnimatic->m_rrAnimation.m_ptrResource;
    float const fDuration = pAnimation->m_fDuration;
    qCCinematicPlayer& roPlayer = pAnimatic->m_oCinematic.m_oPlayer;
    // Read before the blend node updates, because an event call in there may move the timeline.
    float const fBefore = std::max(0.0f, roPlayer.m_fCurTime);   // not yet started: from 0
    m_oBlendNode.Update(a_roTime, iWraps);
    // An event call that switched animatics restarted the new timeline itself.
    if (m_pCurAnimatic != pAnimatic)
        return;
    float fTime = m_oBlendNode.GetAnimationTime(*pAnimation);
    // Keeps the time within the animation, so the mirrored value below cannot leave that range
    // either.
    fTime = fTime > fDuration ? fDuration : (fTime > 0.0f ? fTime : 0.0f);
    if (pAnimatic->m_bRevertAnimation)
        fTime = fDuration - fTime;
    if (iWraps != 0)
    {
        // The rest of the old pass plays first, so blocs near the end still run. From 1.8 of 2
        // seconds with a step of 0.3, this advances by 0.2, then the timeline restarts at 0 and
        // advances by 0.1. More than one wrap in a single update is still played as one.
        roPlayer.Update(qSTime{std::max(0.0f, fDuration - fBefore), fDuration});
        roPlayer.Restart(roPlayer.m_bIsLooping, 0.0f, false);
        roPlayer.Update(qSTime{fTime, fTime});
        return;
    }
    // The step is the distance to the animation's progress, not the frame's own delta, so
    // differences do not add up. It is never negative: a timeline that is ahead waits.
    roPlayer.Update(qSTime{std::max(0.0f, fTime - fBefore), fTime});
}
