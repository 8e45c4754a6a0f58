// The program's audio module on our sound library: one static object,
// g_oSoundLibAudioModule, that joins the engine's module list and becomes the
// audio singleton by being constructed, and a schedule step ("SoundLib
// module", priority 200) that updates the library once per frame. It plays
// sounds and music through the groups "sound" and "music", and offers the
// game engine's bridge groups, channel groups and drivers. The module is
// unusable (every slot inert) without output, while silent, or without a
// system. Main thread only; the library calls back from its update.
#pragma once

#include "Common/Audio/qSoundInstance.h"
#include "Common/AudioSoundLib/qSoundLib.h"
#include "Common/Kernel/qScheduler.h"
#include "Platform/Sound/PfSound.h"

class PfEventSystem;
class PfEventCategory;
class PfEventGroup;
class PfMusicSystem;

class qCSoundLibModule : public qIAudioModule, public qIScheduleStep
{
    qDECLARE_CLASS(qCSoundLibModule, qIAudioModule, 5663)
    static void StaticConstructor(qCMetaClass&) {}

public:
    static constexpr int c_iStepPriority = 200;
    static constexpr int c_iChannels = 128;
    static constexpr int c_iSoundGroupMax = 112;
    static constexpr int c_iMusicGroupMax = 16;
    static constexpr int c_iAudibleLimit = 111;     // the play check's, one below the group's
    static constexpr int c_iChannelLimit = 127;     // this many playing channels refuse a play
    static constexpr unsigned int c_uMinVersion = 0x00044414;
    typedef qCTCall0<void> tDriversListChanged;

    // A music's back-end record, in its back-end pointer.
    struct qSMusicRecord
    {
        PfSound* m_pStream = nullptr;
        PfSoundGroup* m_pSoundGroup = nullptr;
        PfChannelGroup* m_pChannelGroup = nullptr;
        PfChannel* m_pChannel = nullptr;
        uint32_t m_uWord = 0;
    };
    struct qSPendingGroup
    {
        qCSound* m_pSound = nullptr;
        PfSoundGroup* m_pGroup = nullptr;
        bool operator==(qSPendingGroup const&) const = default;
    };

    qCSoundLibModule();
    ~qCSoundLibModule() override;
    qCSoundLibModule(qCSoundLibModule const&) = delete;
    qCSoundLibModule& operator=(qCSoundLibModule const&) = delete;
    using qIScheduleStep::operator new;
    using qIScheduleStep::operator delete;
    static void* operator new(size_t, void* a_pPlace) noexcept { return a_pPlace; }
    static void operator delete(void*, void*) noexcept {}

    // Engine module.
    void InitializeModule() override;
    void TerminateModule() override;
    char const* GetName() const override { return "SoundLib audio module"; }
    unsigned int GetClassId() const override { return c_uClassId; }
    void SetGlobalSoundVolume(float a_fVolume) override;    // also the "sound" group's volume
    void SetGlobalMusicVolume(float a_fVolume) override;    // also the "music" group's (and the music system's)
    // Up is made perpendicular to forward unless their dot product is exactly 0.
    void Set3dListenner(qCVec3 const& a_vPosition, qCVec3 const& a_vForward, qCVec3 const& a_vUp,
                        qCVec3 const& a_vVelocity) override;
    // With an event system on another language, every event project is
    // unloaded and reinstalled around the event system's language change.
    void SetLanguage(qSLanguage::EType a_eLanguage) override;
    void GetMemoryStats(qCAudioMemoryStats& a_roStats) const override;
    uint32_t GetMusicPosition(qCMusic& a_roMusic) override;
    float _ComputeSoundSecondsDuration(qCSound const& a_roSound) override;
    void _PlaySound2d(qCSoundInstance& a_roInstance, qCSoundHandle* a_pHandle) override;
    void _UpdateSoundVolume(void* a_pChannel, float a_fVolume) override;
    void _SetPausedSound(void* a_pChannel, bool a_bPaused) override;
    bool _SetPausedSound(qCSoundInstance& a_roInstance, bool a_bPaused) override;
    void _StopSound(void* a_pChannel) override;
    bool _StopSound(qCSoundInstance& a_roInstance) override;
    void _SoundInstanceDestroyed(qCSoundInstance& a_roInstance) override;
    bool _UpdateSoundPos(qCSoundInstance const& a_roInstance, qCVec3 const& a_vPosition) override;
    bool _UpdateSoundVolume(qCSoundInstance const& a_roInstance, float a_fVolume) override;
    bool _UpdateSoundRadius(qCSoundInstance const& a_roInstance, float a_fMin, float a_fMax) override;
    bool _UpdatePitch(qCSoundInstance const& a_roInstance, float a_fPitch) override;
    bool _LoadSound(qCSound& a_roSound, qCTStr<char> const& a_rsPath) override;
    bool _LoadSoundFromPcm(qCSound& a_roSound, qCSoundPcmBuffer const& a_roBuffer) override;
    void _UnloadSound(qCSound& a_roSound) override;
    void _PlaySound2d(qCSoundInstance& a_roInstance) override;
    void _PlaySound3d(qC3dSoundInstance& a_roInstance) override;
    void _SetSoundLoop(qCSound& a_roSound, bool a_bLoop) override;
    void _SetMusicLoop(qCMusic&, bool) override {}
    void _SetMusicPaused(qCMusic& a_roMusic, bool a_bPaused) override;
    void _SetMusicVolume(qCMusic& a_roMusic, float a_fVolume) override;
    bool _LoadMusic(qCMusic& a_roMusic) override;
    void _UnloadMusic(qCMusic& a_roMusic) override;
    void _PlayMusic(qCMusic& a_roMusic) override;
    void _StopMusic(qCMusic& a_roMusic) override;
    void StepRun(qSTime const& a_roTime) override { _UpdateModule(a_roTime); }
    void _UpdateModule(qSTime const& a_roTime);

    // The audio singleton when it is a module of this class (the program's, or a test's own).
    static qCSoundLibModule* GetActive();
    // Its event system; null without one.
    static PfEventSystem* GetActiveEventSystem();

    void SetRequiresEvents() { m_bRequiresEvents = true; }   // before the engine initialises its modules
    bool IsUsable() const { return !m_bNoOutput && !m_bSilent && m_pSystem; }

    // Groups (the bridge's). Counts are -1 on a null group or an unusable module.
    PfSoundGroup* CreateGroup(qCTStr<char> const& a_rsName);
    void SetGroupVolume(PfSoundGroup* a_pGroup, float a_fVolume);
    int GetGroupSoundsCount(PfSoundGroup* a_pGroup);
    int GetGroupPlayingCount(PfSoundGroup* a_pGroup);
    int GetGroupMaxAudibleCount(PfSoundGroup* a_pGroup);
    float GetGroupVolume(PfSoundGroup* a_pGroup);            // 0 when unusable
    PfChannelGroup* CreateChannelGroup();
    void SetChannelGroupVolume(PfChannelGroup* a_pGroup, float a_fVolume);
    void SetChannelGroupPaused(PfChannelGroup* a_pGroup, bool a_bPaused);
    void StopChannelGroup(PfChannelGroup* a_pGroup);
    void SetChannelGroup(void* a_pChannel, PfChannelGroup* a_pGroup);
    void SetChannelGroup(qCMusic& a_roMusic, PfChannelGroup* a_pGroup);
    void SetSoundGroup(qCSound& a_roSound, PfSoundGroup* a_pGroup);   // queued while the sound opens
    void SetMusicGroup(qCMusic& a_roMusic, PfSoundGroup* a_pGroup);
    PfSoundGroup* GetDefaultSoundGroup() const { return m_pDefaultSoundGroup; }
    PfSoundGroup* GetDefaultMusicGroup() const { return m_pDefaultMusicGroup; }

    // Master compressor: "qSoundLib.ini" in the resource root is applied at start-up.
    void ApplySettingsFile(qCConfigFile const& a_roFile);
    bool AddMasterCompressorDsp();
    bool SetMasterCompressorDspParameters(float a_fThreshold, float a_fAttack, float a_fRelease, float a_fGainMakeup);
    void SetGlobalReverbOff();

    // Drivers.
    int GetDriversCount();
    int FindDriverIndexByName(qCTStr<char> const& a_rsName);   // -1 when absent
    void GetDriverName(unsigned int a_uIndex, qCTString<char>& a_rsOut);   // appends
    bool GetDriverInfo(unsigned int a_uIndex, qCSoundLibDriverInfo& a_roInfo);
    int GetCurrentDriver();                                     // -1 when the library gives none
    bool SetCurrentDriver(unsigned int a_uIndex);
    bool IsCurrentDriverValid() const { return false; }
    static tDriversListChanged& GrabDriversListChangedCb();

    // Channels.
    int GetSystemChannelsPlaying();                             // -1 without system or on error
    int GetSystemHardwareChannels();
    int GetSystemSoftwareChannels();
    bool CheckAreChannelsAvailable();
    bool CheckMaxAudibleNotReached(PfSoundGroup* a_pGroup);
    bool CheckAbleToPlay(PfSoundGroup* a_pGroup);

    // Event lookups: null or 0 without an event system.
    int GetEventCategoriesCount();
    PfEventCategory* GetMasterEventCategory();
    PfEventCategory* FindEventCategory(qCTStr<char> const& a_rsName);
    bool SetEventCategoryVolume(PfEventCategory* a_pCategory, float a_fVolume);
    bool SetEventCategoryPaused(PfEventCategory* a_pCategory, bool a_bPaused);
    PfEventGroup* FindEventGroup(qCTStr<char> const& a_rsName);

    PfSoundSystem* m_pSystem = nullptr;
    PfSoundGroup* m_pDefaultSoundGroup = nullptr;
    PfSoundGroup* m_pDefaultMusicGroup = nullptr;
    qCTVector<PfSoundGroup*> m_vpCreatedSoundGroups;
    qCTVector<PfChannelGroup*> m_vpCreatedChannelGroups;
    qCTVector<qSPendingGroup> m_vPendingGroups;
    PfEventSystem* m_pEventSystem = nullptr;
    bool m_bRequiresEvents = false;
    bool m_bNoOutput = false;
    PfMusicSystem* m_pMusicSystem = nullptr;
    PfDsp* m_pMasterCompressor = nullptr;
    qCTCallSafeSignal1<qSTime const&, void> m_oUpdateSignal;
    bool m_bStepRegistered = false;

private:
    bool _InitializeSystem();               // steps 2 to 13; false where a step stops
    void _CreateEventSystem();
    void _AbandonSystem();                  // a stopping step: no system afterwards
    // The channel, started paused and set up, or null when nothing plays.
    PfChannel* _PlayInstance(qCSoundInstance& a_roInstance, qCSoundHandle* a_pHandle);
    bool _OpenMusicStream(qCMusic& a_roMusic);
    void _CloseMusicStream(qCMusic& a_roMusic);
    qSMusicRecord& _GrabMusicRecord(qCMusic& a_roMusic);
    void _FreeMusicRecord(qCMusic& a_roMusic);
};

extern qCSoundLibModule g_oSoundLibAudioModule;
extern qCSoundLibModule::tDriversListChanged g_oSoundLibDriversListChanged;
