// The sound module (0, 3): the game engine's sounds, streams and speech are
// played by the host, which this module tells of every start, update and
// stop. Beside that it keeps a fixed pool of 497 voices, the waiting list of
// sounds that found no voice, left their box or wait out a pause between
// loops, the sector binding of sounds, the listener and the output settings.
// Main thread only, within the game-engine frame.
#pragma once

#include <cstdint>

#include "K/KCore/IKModule.h"
#include "K/KModules/KSL/CKListener.h"

class CKSound;
class CKSoundDictionary;
class CKSoundDictionaryID;
class CKSoundStreamManager;
class CKSpeechManager;
class CKWave;
class CSGLeaf;

// Bookkeeping only: no audio goes through a voice.
struct CKVoice
{
    enum EFlags : uint32_t
    {
        eFlagBusy = 0x1,
        eFlagEnds = 0x2,      // ends with its wave: a one-shot, or a loop with a pause
        eFlagFollows = 0x4,   // follows the sound's leaf
        eFlagPaused = 0x8,
    };
    CKVoice* m_pNext = nullptr;  // next voice of the same sound
    void* m_pChannel = nullptr;  // a back-end channel; nothing sets it here
    CKSound* m_pSound = nullptr;
    float m_fVolume = 1.0f;
    uint32_t m_u32Flags = 0;
};

struct SKWaitingSound
{
    CKSound* m_pSound = nullptr;
    float m_fDelay = 0.0f;      // seconds still to wait
    float m_fStartTime = 0.0f;  // game time when it began to wait
    float m_fOffset = 0.0f;
};

class CKSoundManager : public IKModule
{
public:
    static constexpr unsigned c_uClassType = 0;
    static constexpr unsigned c_uClassID = 3;
    static constexpr uint16_t c_u16VoiceCount = 497;
    static constexpr uint32_t c_u32WaitingCapacity = 100;  // given by Load
    static constexpr uint32_t c_u32WaitingGrowth = 10;
    static constexpr uint32_t c_u32EffectSize = 48;
    static constexpr int c_iStopPasses = 100;
    static constexpr uint32_t c_u32StopSleep = 10;  // ms

    CKSoundManager() = default;
    ~CKSoundManager() override;
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == KMakeIdent(c_uClassType, c_uClassID) || IKModule::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;
    int RecursiveRegistration(ESerializationType a_eType) override;
    // Type 0: its own fields and the listener's, with no output or stream
    // record: not Load's inverse.
    int Save(IKFile* a_pFile, ESerializationType a_eType) override;
    // Type 0: the level record. 0, with no dictionaries, sounds or effects,
    // when a count does not fit the file or a reference names another kind.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Start() override;
    void Restart() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void Update(IKTime* a_pTime) override;
    void PreSectorLoaded(int a_iSector) override { StartAllSoundCoded(a_iSector); }
    void PostSectorUnload(int a_iSector) override;
    int InitializeModule(CKParams* a_pParams) override;  // 0 when the file systems cannot be opened
    void DestroyModule() override;
    void PreUpdate(IKTime*) override { m_bInFrame = true; }
    void PostUpdate(IKTime*) override { m_bInFrame = false; }

    int KSLPlayKSound(CKSound* a_pSound, float a_fOffset);  // 1 handled, 0 refused
    void CorePlayKSound(CKSound* a_pSound, CKVoice* a_pVoice);
    int StopSound(CKSound* a_pSound);  // 1
    bool IsSoundPlayingOrWaiting(CKSound* a_pSound) const;
    void StopAllLifeSounds();
    void PlaySoundDependent(uint32_t a_u32Index);
    void StopSoundDependent(uint32_t a_u32Index);
    void SetSoundPos(CKSound* a_pSound, CVector3 const* a_pPosition);
    void AttachSoundToObject(CKSound* a_pSound, CSGLeaf* a_pLeaf);
    void AttachListenerToObject(CSGLeaf* a_pLeaf);
    void SetListenerCamera(bool a_bOn) { m_pListener->SetCamera(a_bOn); }
    bool GetListenerIsCamera() const
    {
        return m_pListener->m_bPositionFollowsCamera && m_pListener->m_bOrientationFollowsCamera;
    }
    void SetDopplerScale(float a_f) { m_pListener->SetDopplerScale(a_f); }
    float GetDopplerScale() const { return m_pListener->m_fDopplerScale; }
    void SetRolloffFactor(float a_f) { m_pListener->SetRolloffFactor(a_f); }
    float GetRolloffFactor() const { return m_pListener->m_fRolloffFactor; }
    void SetSoundPitch(CKSound* a_pSound, float a_fPitch);
    void SetAllVolume(float a_fOutput, float a_fStreams, float a_fSpeech, float a_fSounds);
    void SetSoundsVolume(float a_fVolume);  // ignored while muted
    void SetSoundsVolumeToNull();
    void RestoreSoundVolume();
    void SetSoundVolume(CKSound* a_pSound, float a_fVolume);  // ignored while muted
    CKWave* GetKWaveFromSoundID(uint32_t a_u32Id) const;
    void PauseAllStream();
    void SetVoicePos(CKVoice*, CVector3*) {}
    uint16_t GetNbVoices(uint16_t = 0) const { return c_u16VoiceCount; }
    void RemoveWaitingSound(uint32_t a_u32Index);  // nothing beyond the count
    void StartAllSoundCoded(int a_iSector);
    // The sound's voices and waiting entries let go, nothing told to the
    // host: for a sound that goes away.
    void ForgetSound(CKSound* a_pSound);

    // Where a sound restarted from waiting picks up: where it would be had it
    // kept looping. The entry's own offset alone for a wave without duration.
    static float RestartOffset(float a_fNow, float a_fStartTime, float a_fDuration, float a_fOffset);

    CKSoundStreamManager* GetStreamManager() const { return m_pStreams; }
    CKSpeechManager* GetSpeechManager() const { return m_pSpeech; }
    float GetSoundsVolume() const { return m_fSoundsVolume; }
    uint16_t GetBusyVoiceCount() const { return m_u16BusyCount; }
    CKVoice* GetVoice(uint16_t a_u16Index) const { return m_pVoices && a_u16Index < c_u16VoiceCount ? &m_pVoices[a_u16Index] : nullptr; }
    uint32_t GetWaitingCount() const { return m_u32WaitingCount; }
    SKWaitingSound const* GetWaiting(uint32_t a_u32Index) const
    {
        return a_u32Index < m_u32WaitingCount ? &m_pWaiting[a_u32Index] : nullptr;
    }
    bool IsPausedBySystem() const { return m_bPausedBySystem; }
    bool IsMuted() const { return m_bMuted; }
    CKListener* GetListener() const { return m_pListener; }

    // The sleep of the stop passes; tests count it instead.
    static void (*s_pSleep)(uint32_t a_u32Milliseconds);

    CKListener* m_pListener = nullptr;
    CKSoundOutput* m_pOutput = nullptr;
    float m_fSoundsVolume = 1.0f;  // kept, applied to no sound
    CKVoice* m_pVoices = nullptr;
    uint16_t m_u16VoiceCount = c_u16VoiceCount;
    uint16_t m_u16BusyCount = 0;
    SKWaitingSound* m_pWaiting = nullptr;
    uint32_t m_u32WaitingCapacity = 10;
    uint32_t m_u32WaitingCount = 0;
    CKSound** m_ppManaged = nullptr;
    uint32_t m_u32ManagedCapacity = 10;
    uint32_t m_u32ManagedCount = 0;
    CKSoundDictionaryID* m_pSoundObjects = nullptr;
    CKSoundDictionary** m_ppDictionaries = nullptr;
    uint32_t m_u32DictionaryCount = 0;
    uint32_t* m_pVoiceValues = nullptr;  // per voice; 0 for idle voices on Pause, read by nothing
    bool m_bInFrame = false;
    bool m_bPausedBySystem = false;
    CKSoundStreamManager* m_pStreams = nullptr;
    CKSpeechManager* m_pSpeech = nullptr;
    uint32_t m_u32LevelValue = 0;
    bool m_bMuted = false;
    float m_fSavedVolume = 0.0f;

private:
    CKVoice* FindFreeVoice() const;
    void ReleaseVoice(CKVoice* a_pVoice);
    void AddKSoundToWaiting(CKSound* a_pSound, CKVoice* a_pVoice);
    void ReStartKSoundFromWaiting(SKWaitingSound const& a_rEntry);
    void RemoveWaitingAt(uint32_t a_u32Index);  // the last entry takes its place
    void InternStopForSounds();
    void InternStopForStreams();
    void FreeLevelData();  // dictionaries, managed sounds, effects
    bool LoadListener(IKFile* a_pFile);
    bool SaveListener(IKFile* a_pFile) const;
};

// Now, in game time: the time manager's clock, 0 without one.
float KSLGameTime();
