// Sound anims: attachment to a handle, registration on the pre-modules update
// step, and the fade ramps.
#include "Common/Audio/qSoundAnim.h"

#include "Common/Kernel/qScheduler.h"

#include <cfloat>

// ---- qISoundAnim ----

qISoundAnim::qISoundAnim(qCSoundHandle& a_roHandle)
{
    // The handle must already have its channel and module: both are copied now, and later changes
    // to the handle are not followed.
    AttachToHandle(a_roHandle);
}

qISoundAnim::~qISoundAnim()
{
    // The signal holds a callable bound to this object, so it has to go first or the next step
    // would call a deleted anim.
    if (m_bInSignal)
        RemoveFromSignal(m_oRegistered);
    DetachFromHandle();
}

void qISoundAnim::HandleDestroyed(qCSoundHandle&)
{
    DetachFromHandle();
}

void qISoundAnim::Finished()
{
    DetachFromHandle();
}

void qISoundAnim::AttachToHandle(qCSoundHandle& a_roHandle)
{
    // The node can sit in only one handle's list, so it leaves the old one first.
    DetachFromHandle();
    a_roHandle.m_lAnims.AddFirst(*this);
    m_pHandle = &a_roHandle;
    m_pChannel = a_roHandle.m_pChannel;
    m_pModule = a_roHandle.m_pModule;
}

void qISoundAnim::DetachFromHandle()
{
    // The list may already have dropped this node. Once m_pHandle is null a further call does
    // nothing, which lets the destructor run after Finished.
    if (m_pHandle && IsLinked())
        m_pHandle->m_lAnims.Remove(*this);
    m_pHandle = nullptr;
}

void qISoundAnim::AddToSignal(tUpdateCall const& a_roCall)
{
    qCSignalScheduleStep* const pStep = g_oMainScheduler.GrabPreModulesUpdateStep();
    if (!pStep)
        return;
    // One registration at a time: the destructor removes only the last one stored.
    if (m_bInSignal)
        RemoveFromSignal(m_oRegistered);
    pStep->m_oSignal.Add(a_roCall);
    m_oRegistered = a_roCall;
    m_bInSignal = true;
}

void qISoundAnim::RemoveFromSignal(tUpdateCall const& a_roCall)
{
    if (qCSignalScheduleStep* const pStep = g_oMainScheduler.GrabPreModulesUpdateStep())
        pStep->m_oSignal.Remove(a_roCall);
    m_bInSignal = false;
    // The callers in this class pass m_oRegistered itself as a_roCall, so it may be reset only
    // after the removal above.
    m_oRegistered = tUpdateCall();
}

// ---- qCFadeSoundAnim ----

qCFadeSoundAnim::qCFadeSoundAnim(qCSoundHandle& a_roHandle, qCSoundInstance const& a_roInstance,
                                 qSTime const& a_roTime)
    : qISoundAnim(a_roHandle),
      m_fTargetVolume(a_roInstance.m_fVolume),
      m_fFadeIn(a_roInstance.m_oFade.m_fFadeIn),
      m_fFadeOut(a_roInstance.m_oFade.m_fFadeOut),
      m_fFadeInEnd(FLT_MAX),
      m_fFadeOutStart(FLT_MAX)
{
    float const fNow = a_roTime.m_fTime;
    // A fade of 0 or less means no ramp, and its time stays at FLT_MAX.
    if (m_fFadeIn > 0.0f)
        m_fFadeInEnd = fNow + m_fFadeIn;
    if (m_fFadeOut > 0.0f)
    {
        float const fDuration = m_pModule && a_roInstance.GetSound()
                                    ? m_pModule->ComputeSoundSecondsDuration(*a_roInstance.GetSound())
                                    : 0.0f;
        // Started at 10 with a 5 second sound and a 2 second fade-out, the ramp starts at 13 and
        // ends at 15 with the sound.
        m_fFadeOutStart = fNow + fDuration - m_fFadeOut;
    }
    // The update is chosen once, for good. From 10 with a 5 second sound, fades of 1 and 2 give in
    // until 11 and out from 13, so distinct; 4 and 4 give 14 and 11, so overlap. With no fade
    // nothing is registered.
    if (m_fFadeOut > 0.0f && m_fFadeIn <= 0.0f)
        AddToSignal(tUpdateCall(this, &qCFadeSoundAnim::UpdateFadeOut));
    else if (m_fFadeOut > 0.0f)
        AddToSignal(m_fFadeOutStart >= m_fFadeInEnd ? tUpdateCall(this, &qCFadeSoundAnim::UpdateDistinct)
                                                    : tUpdateCall(this, &qCFadeSoundAnim::UpdateOverlap));
    else if (m_fFadeIn > 0.0f)
        AddToSignal(tUpdateCall(this, &qCFadeSoundAnim::UpdateFadeIn));
}

float qCFadeSoundAnim::ComputeFadeInVolume(float a_fTime) const
{
    if (a_fTime >= m_fFadeInEnd)
        return m_fTargetVolume;
    float const fLeft = (m_fFadeInEnd - a_fTime) / m_fFadeIn;
    // Times before the ramp began would give a negative volume, hence the clamp to 0. With target
    // 0.8 and a 2 second ramp ending at 12, time 10.5 leaves 0.75 and gives 0.2.
    return fLeft >= 1.0f ? 0.0f : m_fTargetVolume * (1.0f - fLeft);
}

float qCFadeSoundAnim::ComputeFadeOutVolume(float a_fTime) const
{
    if (a_fTime <= m_fFadeOutStart)
        return m_fTargetVolume;
    float const fDone = (a_fTime - m_fFadeOutStart) / m_fFadeOut;
    return fDone >= 1.0f ? 0.0f : m_fTargetVolume * (1.0f - fDone);
}

void qCFadeSoundAnim::_SetVolumeOrFinish(float a_fVolume, bool a_bDone)
{
    if (m_pModule)
        m_pModule->UpdateSoundVolume(m_pChannel, a_fVolume);
    if (!a_bDone)
        return;
    // The signal lets a callable leave during its own call.
    Finished();
    // Needs an anim made with new. No member may be touched after this, so every update makes this
    // call its last act.
    delete this;
}

void qCFadeSoundAnim::UpdateFadeIn(qSTime const& a_roTime)
{
    float const fTime = a_roTime.m_fTime;
    // Strictly later than the end, so a frame exactly at the end sets the target and the anim
    // leaves one frame later.
    _SetVolumeOrFinish(ComputeFadeInVolume(fTime), fTime > m_fFadeInEnd);
}

void qCFadeSoundAnim::UpdateFadeOut(qSTime const& a_roTime)
{
    float const fTime = a_roTime.m_fTime;
    if (fTime <= m_fFadeOutStart)
        return;     // the sound plays at its own volume until the ramp starts
    _SetVolumeOrFinish(ComputeFadeOutVolume(fTime), fTime >= m_fFadeOutStart + m_fFadeOut);
}

void qCFadeSoundAnim::UpdateDistinct(qSTime const& a_roTime)
{
    float const fTime = a_roTime.m_fTime;
    if (fTime <= m_fFadeInEnd)
        _SetVolumeOrFinish(ComputeFadeInVolume(fTime), false);
    else if (fTime <= m_fFadeOutStart)
        _SetVolumeOrFinish(m_fTargetVolume, false);
    else
        UpdateFadeOut(a_roTime);
}

void qCFadeSoundAnim::UpdateOverlap(qSTime const& a_roTime)
{
    float const fTime = a_roTime.m_fTime;
    float const fIn = ComputeFadeInVolume(fTime);
    float const fOut = ComputeFadeOutVolume(fTime);
    // With in until 14, out from 11 to 15 and target 0.8, time 12 gives 0.4 and 0.6, so 0.4 is
    // set. Only the fade-out's end finishes the anim.
    _SetVolumeOrFinish(fIn < fOut ? fIn : fOut, fTime >= m_fFadeOutStart + m_fFadeOut);
}
