// One playback of a sound, 2D or positional, and the stored fade pair. An
// instance is idle (no channel), playing, paused or finished; the back end sets
// and clears its channel and tells it when the channel ends. Values set while
// idle take effect at the next play.
#pragma once

#include "Common/Audio/qSound.h"
#include "Common/Serialization/qSerializer.h"

// Fade-in and fade-out seconds; -1 means no fade.
struct qCSoundFade
{
    float m_fFadeIn = -1.0f;
    float m_fFadeOut = -1.0f;
};

// The two floats in order, unnamed; a value that is not a finite number above 0
// reads back as -1. False when either float fails.
template <> struct qSTSerialize<qCSoundFade>
{
    static bool Serialize(qISerializer& a_roSerializer, qCSoundFade& a_roFade, char const* a_szName);
};

class qCSoundInstance
{
public:
    qCSoundInstance();
    explicit qCSoundInstance(qCSound& a_roSound);
    explicit qCSoundInstance(qCTResourcePtr<qCSound> const& a_rptrSound);
    qCSoundInstance(qCSound* a_pSound, void* a_pChannel);
    qCSoundInstance(qIAudioModule* a_pModule, qCSound* a_pSound, void* a_pChannel);
    virtual ~qCSoundInstance();             // the back end forgets it, then the sound is released
    qCSoundInstance(qCSoundInstance const&) = delete;
    qCSoundInstance& operator=(qCSoundInstance const&) = delete;

    void Init2d(qCTResourcePtr<qCSound> const& a_rptrSound, float a_fVolume);
    void Play2d();
    bool Stop();                            // true when idle; else the back end's answer, and the sound is released
    void SetPaused(bool a_bPaused);
    void SetPitch(float a_fPitch);          // at once while playing, else for the next play
    bool UpdatePitch(float a_fPitch);       // false when idle; stored on success
    bool UpdateVolume(float a_fVolume);     // false when idle; stored on success
    void SetLoopCount(unsigned int a_uCount) { m_uLoopCount = a_uCount; }
    void SetPriority(unsigned int a_uPriority) { m_uPriority = a_uPriority; }
    void SetFade(qCSoundFade const& a_roFade) { m_oFade = a_roFade; }
    void _Finished();                       // the back end: the channel ended

    qCSound* GetSound() const { return m_ptrSound.Get(); }

    qIAudioModule* m_pModule = nullptr;
    qCTResourcePtr<qCSound> m_ptrSound;
    void* m_pChannel = nullptr;
    bool m_bFinished = false;
    bool m_bPlaying = false;
    float m_fVolume = 1.0f;
    float m_fPitch = 1.0f;
    unsigned int m_uLoopCount = 0;          // looping sounds only: 0xFFFFFFFF for ever, n more times
    unsigned int m_uPriority = 128;         // 0 most important
    qCSoundFade m_oFade;
    qCTNodeList<qISoundAnim, 0> m_lAnims;
};

class qC3dSoundInstance : public qCSoundInstance
{
public:
    using qCSoundInstance::qCSoundInstance;

    void Init3d(qCTResourcePtr<qCSound> const& a_rptrSound, float a_fVolume, float a_fMinDistance, float a_fMaxDistance,
                qCVec3 const& a_vPosition, qCVec3 const& a_vVelocity);
    void Play3d();
    bool UpdatePos(qCVec3 const& a_vPosition);                      // stored; false when idle
    bool UpdateRadius(float a_fMinDistance, float a_fMaxDistance);  // stored; false when idle

    float m_fMinDistance = 25.0f;
    float m_fMaxDistance = 100.0f;
    qCVec3 m_vPosition = qCVec3::Null;
    qCVec3 m_vVelocity = qCVec3::Null;
};
