// Per-channel animations hung on a sound handle and run by the main scheduler's
// pre-modules update step. An anim belongs to whoever made it with new until it
// is attached; from then it is deleted when it finishes, when its handle stops
// (qIAudioModule::StopSound) or when its handle dies.
#pragma once

#include "Common/Audio/qSoundInstance.h"
#include "Common/Kernel/qTime.h"

class qISoundAnim : public qCTNodeListNode<qISoundAnim, 0>
{
public:
    typedef qCTCall1<qSTime const&, void> tUpdateCall;

    explicit qISoundAnim(qCSoundHandle& a_roHandle);   // attaches itself
    virtual ~qISoundAnim();                 // leaves the signal and the handle
    qISoundAnim(qISoundAnim const&) = delete;
    qISoundAnim& operator=(qISoundAnim const&) = delete;

    virtual void HandleStopped(qCSoundHandle&) {}
    virtual void HandleDestroyed(qCSoundHandle& a_roHandle);   // unlinks and forgets the handle
    virtual void Finished();                // unlinks from the handle, if any

    void AttachToHandle(qCSoundHandle& a_roHandle);   // first in its list; copies channel and module
    void DetachFromHandle();
    void AddToSignal(tUpdateCall const& a_roCall);
    void RemoveFromSignal(tUpdateCall const& a_roCall);

    void* m_pChannel = nullptr;
    qIAudioModule* m_pModule = nullptr;
    qCSoundHandle* m_pHandle = nullptr;
    bool m_bInSignal = false;
    tUpdateCall m_oRegistered;              // what AddToSignal added, removed at destruction
};

// Ramps the channel volume from 0 to the instance's volume over the fade-in
// and back to 0 over the fade-out that ends with the sound; deletes itself
// once the last ramp is done.
class qCFadeSoundAnim : public qISoundAnim
{
public:
    qCFadeSoundAnim(qCSoundHandle& a_roHandle, qCSoundInstance const& a_roInstance, qSTime const& a_roTime);

    void UpdateFadeIn(qSTime const& a_roTime);
    void UpdateFadeOut(qSTime const& a_roTime);
    void UpdateDistinct(qSTime const& a_roTime);    // fade-in, then fade-out
    void UpdateOverlap(qSTime const& a_roTime);     // the smaller of the two

    float ComputeFadeInVolume(float a_fTime) const;
    float ComputeFadeOutVolume(float a_fTime) const;

    float m_fTargetVolume = 1.0f;
    float m_fFadeIn = -1.0f;
    float m_fFadeOut = -1.0f;
    float m_fFadeInEnd;                     // the largest finite float until set
    float m_fFadeOutStart;

private:
    void _SetVolumeOrFinish(float a_fVolume, bool a_bDone);
};
