// Sound and music components of game objects: one sound description played
// with the scene's game time (2D or at a position), its delayed sub-effect
// form with a display name, and one music resource with a volume factor.
#pragma once

#include "Common/Audio/qSound.h"
#include "Common/Engine/qGoComponent.h"
#include "Common/Game/qSoundDesc.h"

struct qIDelayedTask;

class qCGoCptSound : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptSound, qCGoComponent, 3842226)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCGoCptSound() = default;
    qCGoCptSound(qCGoCptSound const&) = delete;
    ~qCGoCptSound() override = default;

    // The component part, then the description as a nested object; data
    // before minor 9 held the description's fields inline.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnGameUnregister() override;

    void Play2d(unsigned int a_uLoopCount, qCSoundInstance* a_pInstance) const;
    void Play3d(qCVec3 const& a_vPosition, unsigned int a_uLoopCount, qC3dSoundInstance* a_pInstance) const;

    qCSoundDesc m_oSound;

private:
    float _GetSceneTime() const;
};

// The sound sub-effect of the composite effect object.
class qCGoCptSoundDelay : public qCGoCptSound
{
    qDECLARE_CLASS(qCGoCptSoundDelay, qCGoCptSound, 96756479)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCGoCptSoundDelay() = default;
    qCGoCptSoundDelay(qCGoCptSoundDelay const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override;   // the sound part, delay, name (minor 1)
    void BuildShortName(qCTString<char>& a_rsOut) const override;   // the name, else the class label
    void StopImmediate();
    // A delayed start: Play3d at the task's position, once, without an
    // instance (the sound plays to its end); the task is freed.
    void _DelayedPlay(qIDelayedTask& a_roTask);

    qC3dSoundInstance m_oInstance;
    float m_fDelay = 0.0f;
    qCTString<char> m_sUiName;
};

class qCGoCptMusic : public qCGoComponent
{
    qDECLARE_CLASS(qCGoCptMusic, qCGoComponent, 34968648)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    qCGoCptMusic();
    qCGoCptMusic(qCGoCptMusic const&) = delete;
    ~qCGoCptMusic() override;

    bool Serialize(qISerializer& a_roSerializer) override;   // component part, reference, volume
    void OnGameRegister() override;
    void OnGameUnregister() override;

    qCResourceRef const& UIGetMusicRef() const { return m_rrMusic; }
    void UISetMusicRef(qCResourceRef const& a_roRef);       // reloaded at once
    void Play() const;
    void Stop() const;
    bool IsPlaying() const;

    qCResourceRef m_rrMusic;
    qCTResourcePtr<qCMusic> m_ptrMusic;                    // null until loaded
    float m_fVolumeMultiplier = 0.5f;
};
