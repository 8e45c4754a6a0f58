// The audio module interface: the one engine module and audio singleton through
// which sounds, music, the listener and the global volumes reach a back end.
// Front operations check the silent flag ("-nosound", the [Debug] key
// "EnableSound") and call the back-end slots (names beginning with '_'), which
// a concrete module implements; the null module plays nothing. Main thread only.
#pragma once

#include "Common/Basis/qEngineModule.h"
#include "Common/Containers/qNodeList.h"
#include "Common/Containers/qVector.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qString.h"
#include "Common/Math/qVec3.h"
#include "Common/Reflection/qRegisterClass.h"

#include <cstdint>

class qCMusic;
class qCSound;
class qCSoundInstance;
class qC3dSoundInstance;
class qISoundAnim;
class qIAudioModule;

// Archive-name tags: "~L" loops a sound or music, "~2D" makes a sound 2D.
extern qCTStr<char> const g_oAudioLoopTag;
extern qCTStr<char> const g_oAudio2dTag;

// What a caller keeps of one playing channel; the back end fills channel and
// module when it starts a sound with a handle. Anims hang on it (qSoundAnim.h).
class qCSoundHandle
{
public:
    qCSoundHandle() = default;
    ~qCSoundHandle();                       // every anim is told HandleDestroyed
    qCSoundHandle(qCSoundHandle const&) = delete;
    qCSoundHandle& operator=(qCSoundHandle const&) = delete;

    void* m_pChannel = nullptr;
    qIAudioModule* m_pModule = nullptr;
    qCTNodeList<qISoundAnim, 0> m_lAnims;
};

// Each value -1 until the back end reports it.
struct qCAudioMemoryStats
{
    int64_t m_iLibraryCurrent = -1;
    int64_t m_iLibraryMax = -1;
    int64_t m_iSoundCurrent = -1;
    int64_t m_iSoundMax = -1;
    int64_t m_iSoundTotal = -1;
};

struct qCSoundPcmBuffer
{
    uint32_t m_uLength = 0;                 // bytes of m_pSamples
    int16_t const* m_pSamples = nullptr;
    uint32_t m_uRate = 0;                   // Hz
    uint32_t m_uChannels = 0;
};

class qIAudioModule : public qIEngineModule, public qCTSingleton<qIAudioModule>
{
    qDECLARE_VIRTUAL_CLASS(qIAudioModule, qCNullClass, 5661)

public:
    qIAudioModule();                        // the newest module is the singleton
    ~qIAudioModule() override;              // clears the singleton only while it points here
    qIAudioModule(qIAudioModule const&) = delete;
    qIAudioModule& operator=(qIAudioModule const&) = delete;

    // Engine module.
    void InitializeModule() override;       // language, silent flag, language notifier
    void TerminateModule() override;        // notifier removed, supported languages cleared

    // Back-end slots and settings, in their fixed order. A bool answer of an
    // update tells whether it was handled: true when done or when the
    // instance is not playing, false when the module cannot play at all.
    virtual unsigned int GetClassId() const { return c_uClassId; }
    virtual void SetGlobalSoundVolume(float a_fVolume) { m_fGlobalSoundVolume = a_fVolume; }
    virtual void SetGlobalMusicVolume(float a_fVolume) { m_fGlobalMusicVolume = a_fVolume; }
    virtual void Set3dListenner(qCVec3 const& a_vPosition, qCVec3 const& a_vForward, qCVec3 const& a_vUp,
                                qCVec3 const& a_vVelocity);
    virtual void SetLanguage(qSLanguage::EType a_eLanguage);   // only to a supported language
    virtual void GetMemoryStats(qCAudioMemoryStats&) const {}
    virtual uint32_t GetMusicPosition(qCMusic&) { return 0; }  // milliseconds
    virtual float _ComputeSoundSecondsDuration(qCSound const&) { return 0.0f; }
    virtual void _PlaySound2d(qCSoundInstance& a_roInstance, qCSoundHandle* a_pHandle) = 0;
    virtual void _UpdateSoundVolume(void* a_pChannel, float a_fVolume) = 0;
    virtual void _SetPausedSound(void*, bool) {}
    virtual bool _SetPausedSound(qCSoundInstance&, bool) { return false; }
    virtual void _StopSound(void* a_pChannel) = 0;
    virtual bool _StopSound(qCSoundInstance&) { return false; }
    virtual void _SoundInstanceDestroyed(qCSoundInstance&) {}
    virtual bool _UpdateSoundPos(qCSoundInstance const&, qCVec3 const&) { return false; }
    virtual bool _UpdateSoundVolume(qCSoundInstance const&, float) { return false; }
    virtual bool _UpdateSoundRadius(qCSoundInstance const&, float, float) { return false; }
    virtual bool _UpdatePitch(qCSoundInstance const&, float) { return false; }
    virtual bool _LoadSound(qCSound&, qCTStr<char> const&) { return false; }
    virtual bool _LoadSoundFromPcm(qCSound&, qCSoundPcmBuffer const&) { return false; }
    virtual void _UnloadSound(qCSound&) {}
    virtual void _PlaySound2d(qCSoundInstance&) {}
    virtual void _PlaySound3d(qC3dSoundInstance&) {}
    virtual void _SetSoundLoop(qCSound&, bool) {}
    virtual void _SetMusicLoop(qCMusic&, bool) {}
    virtual void _SetMusicPaused(qCMusic&, bool) {}
    virtual void _SetMusicVolume(qCMusic&, float) {}
    virtual bool _LoadMusic(qCMusic&) { return false; }
    virtual void _UnloadMusic(qCMusic&) {}
    virtual void _PlayMusic(qCMusic&) {}
    virtual void _StopMusic(qCMusic&) {}

    // Front operations: nothing (or 0) while silent.
    float ComputeSoundSecondsDuration(qCSound const& a_roSound);
    void PlaySound2d(qCSoundInstance& a_roInstance, qCSoundHandle* a_pHandle);
    void UpdateSoundVolume(void* a_pChannel, float a_fVolume);
    void SetPausedSound(qCSoundHandle& a_roHandle, bool a_bPaused);
    // Each anim of the handle is told HandleStopped and destroyed, then the channel stops.
    void StopSound(qCSoundHandle& a_roHandle);

    bool IsSilent() const { return m_bSilent; }
    qSLanguage::EType GetCurrentLanguage() const { return m_eCurrentLanguage; }
    float GetGlobalSoundVolume() const { return m_fGlobalSoundVolume; }
    float GetGlobalMusicVolume() const { return m_fGlobalMusicVolume; }

    qCVec3 m_vListenerPosition = qCVec3::Null;
    qCVec3 m_vListenerUp = qCVec3::Null;
    qCVec3 m_vListenerForward = qCVec3::Null;
    qCVec3 m_vListenerVelocity = qCVec3::Null;
    qSLanguage::EType m_eCurrentLanguage = qSLanguage::None;
    qCTVector<qSLanguage::EType> m_veSupportedLanguages;
    bool m_bSilent = false;
    qCTVector<qCSound*> m_vpLoadedSounds;  // kept by the back end
    qCTVector<qCMusic*> m_vpOpenMusics;    // kept by the back end
    float m_fGlobalSoundVolume = 1.0f;
    float m_fGlobalMusicVolume = 1.0f;
};

// Plays nothing and reports success.
class qCNullAudioModule : public qIAudioModule
{
    qDECLARE_CLASS(qCNullAudioModule, qIAudioModule, 5653)
    static void StaticConstructor(qCMetaClass&) {}

public:
    qCNullAudioModule() = default;
    qCNullAudioModule(qCNullAudioModule const&) : qCNullAudioModule() {}   // reflection's copy: a fresh module
    qCNullAudioModule& operator=(qCNullAudioModule const&) = delete;

    char const* GetName() const override { return "qCNullAudioModule"; }
    unsigned int GetClassId() const override { return c_uClassId; }
    void SetGlobalSoundVolume(float) override {}
    void SetGlobalMusicVolume(float) override {}
    void Set3dListenner(qCVec3 const&, qCVec3 const&, qCVec3 const&, qCVec3 const&) override {}
    float _ComputeSoundSecondsDuration(qCSound const&) override { return 0.0f; }
    void _PlaySound2d(qCSoundInstance&, qCSoundHandle*) override {}
    void _UpdateSoundVolume(void*, float) override {}
    void _SetPausedSound(void*, bool) override {}
    bool _SetPausedSound(qCSoundInstance&, bool) override { return true; }
    void _StopSound(void*) override {}
    bool _StopSound(qCSoundInstance&) override { return true; }
    void _SoundInstanceDestroyed(qCSoundInstance&) override {}
    bool _UpdateSoundPos(qCSoundInstance const&, qCVec3 const&) override { return true; }
    bool _UpdateSoundVolume(qCSoundInstance const&, float) override { return true; }
    bool _UpdateSoundRadius(qCSoundInstance const&, float, float) override { return true; }
    bool _UpdatePitch(qCSoundInstance const&, float) override { return true; }
    bool _LoadSound(qCSound&, qCTStr<char> const&) override { return true; }
    void _UnloadSound(qCSound&) override {}
    void _PlaySound2d(qCSoundInstance&) override {}
    void _PlaySound3d(qC3dSoundInstance&) override {}
    void _SetSoundLoop(qCSound&, bool) override {}
    void _SetMusicLoop(qCMusic&, bool) override {}
    void _SetMusicVolume(qCMusic&, float) override {}
    bool _LoadMusic(qCMusic&) override { return true; }
    void _UnloadMusic(qCMusic&) override {}
    void _PlayMusic(qCMusic&) override {}
    void _StopMusic(qCMusic&) override {}
};

// The audio singleton, or null.
inline qIAudioModule* qGetAudioModule()
{
    return *qCTSingleton<qIAudioModule>::_GrabPointer();
}
