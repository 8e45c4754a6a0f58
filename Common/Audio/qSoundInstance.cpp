// Sound instances: their life as the back end sees it, and the fade pair's
// stored form.
#include "Common/Audio/qSoundInstance.h"

#include "Common/Audio/qSoundAnim.h"

#include <cmath>

// Keeps the state of one sound playback, hands the instance to an audio module for the actual
// work, and reads and writes the fade pair. A caller stores a sound and its values, plays, and may
// then update or stop. Whether m_pChannel is set steers the later calls: with a channel they go to
// the module, without one Stop only settles the flags and the updates return false. The module
// reports the end of a channel through _Finished.
bool qSTSerialize<qCSoundFade>::Serialize(qISerializer& a_roSerializer, qCSoundFade& a_roFade, char const*)
{
    bool const bIn = a_roSerializer.Serialize(a_roFade.m_fFadeIn, "");
    bool const bOut = bIn && a_roSerializer.Serialize(a_roFade.m_fFadeOut, "");
    // No fade reads as -1; so does a value no ramp can use (NaN, infinity).
    if (!a_roSerializer.IsSaving())
        for (float* pf : {&a_roFade.m_fFadeIn, &a_roFade.m_fFadeOut})
            if (!(*pf > 0.0f) || !std::isfinite(*pf))
                *pf = -1.0f;
    return bIn && bOut;
}

// ---- qCSoundInstance ----

qCSoundInstance::qCSoundInstance() : m_pModule(qGetAudioModule())
{
}

// m_ptrSound holds a reference to the caller's sound from here until Stop on a channel or the
// destructor lets it go.
qCSoundInstance::qCSoundInstance(qCSound& a_roSound) : m_pModule(qGetAudioModule())
{
    m_ptrSound._Set(&a_roSound);
}

qCSoundInstance::qCSoundInstance(qCTResourcePtr<qCSound> const& a_rptrSound)
    : m_pModule(qGetAudioModule()), m_ptrSound(a_rptrSound)
{
}

qCSoundInstance::qCSoundInstance(qCSound* a_pSound, void* a_pChannel)
    : qCSoundInstance(qGetAudioModule(), a_pSound, a_pChannel)
{
}

// Takes over a channel that already exists. m_bPlaying stays false here, yet Stop still reaches
// the module, since it tests the channel and not the flag.
qCSoundInstance::qCSoundInstance(qIAudioModule* a_pModule, qCSound* a_pSound, void* a_pChannel)
    : m_pModule(a_pModule), m_pChannel(a_pChannel)
{
    m_ptrSound._Set(a_pSound);
}

qCSoundInstance::~qCSoundInstance()
{
    // The derived part of a qC3dSoundInstance is already destroyed here, so the module can use
    // only the base members.
    if (m_pModule)
        m_pModule->_SoundInstanceDestroyed(*this);
    m_ptrSound._Set(nullptr);
}

void qCSoundInstance::Init2d(qCTResourcePtr<qCSound> const& a_rptrSound, float a_fVolume)
{
    m_ptrSound = a_rptrSound;
    m_fVolume = a_fVolume;
}

void qCSoundInstance::Play2d()
{
    if (m_pModule)
        m_pModule->_PlaySound2d(*this);
    m_bFinished = false;
    m_bPlaying = true;
}

bool qCSoundInstance::Stop()
{
    // One that got no channel (no back end, or none free) was still told to
    // play: stopped, it plays no longer.
    if (!m_pChannel)
    {
        if (m_bPlaying)
        {
            m_bPlaying = false;
            m_bFinished = true;
        }
        // Without a channel the sound is kept, so the instance can be played again without another
        // Init2d.
        return true;
    }
    // The module gets only the instance, so the channel must still be set during this call and is
    // cleared after it.
    bool const bResult = m_pModule && m_pModule->_StopSound(*this);
    m_pChannel = nullptr;
    m_ptrSound._Set(nullptr);
    m_bFinished = true;
    m_bPlaying = false;
    return bResult;
}

void qCSoundInstance::SetPaused(bool a_bPaused)
{
    if (m_pModule)
        m_pModule->_SetPausedSound(*this, a_bPaused);
    m_bPlaying = !a_bPaused;
}

void qCSoundInstance::SetPitch(float a_fPitch)
{
    if (m_pChannel)
        UpdatePitch(a_fPitch);
    else
        m_fPitch = a_fPitch;
}

// A refused change leaves m_fPitch alone: at 1.0, asking for 2.0 and getting false keeps 1.0.
bool qCSoundInstance::UpdatePitch(float a_fPitch)
{
    if (!m_pChannel || !m_pModule)
        return false;
    bool const bDone = m_pModule->_UpdatePitch(*this, a_fPitch);
    if (bDone)
        m_fPitch = a_fPitch;
    return bDone;
}

bool qCSoundInstance::UpdateVolume(float a_fVolume)
{
    if (!m_pChannel || !m_pModule)
        return false;
    bool const bDone = m_pModule->_UpdateSoundVolume(*this, a_fVolume);
    if (bDone)
        m_fVolume = a_fVolume;
    return bDone;
}

void qCSoundInstance::_Finished()
{
    m_bFinished = true;
    m_bPlaying = false;
}

// ---- qC3dSoundInstance ----

void qC3dSoundInstance::Init3d(qCTResourcePtr<qCSound> const& a_rptrSound, float a_fVolume, float a_fMinDistance,
                               float a_fMaxDistance, qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity)
{
    Init2d(a_rptrSound, a_fVolume);
    m_fMinDistance = a_fMinDistance;
    m_fMaxDistance = a_fMaxDistance;
    m_vPosition = a_vPosition;
    m_vVelocity = a_vVelocity;
}

void qC3dSoundInstance::Play3d()
{
    if (m_pModule)
        m_pModule->_PlaySound3d(*this);
    m_bFinished = false;
    m_bPlaying = true;
}

bool qC3dSoundInstance::UpdatePos(qCVec3 const& a_vPosition)
{
    // Stored before the channel test, so a position given while idle is there for the next Play3d.
    m_vPosition = a_vPosition;
    return m_pChannel && m_pModule && m_pModule->_UpdateSoundPos(*this, a_vPosition);
}

bool qC3dSoundInstance::UpdateRadius(float a_fMinDistance, float a_fMaxDistance)
{
    m_fMinDistance = a_fMinDistance;
    m_fMaxDistance = a_fMaxDistance;
    return m_pChannel && m_pModule && m_pModule->_UpdateSoundRadius(*this, a_fMinDistance, a_fMaxDistance);
}
