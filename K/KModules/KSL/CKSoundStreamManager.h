// The sound module's streams: the level's stream table, 15 slots the host
// plays from it, fades between them, a low-volume mode for cinematics, the
// suspension of every stream while a video plays, and the stream file names.
// Slots are u8: above 14 an operation does nothing (15 is the waiting stream
// for PrepareStream only), and 255 answers "no slot". Main thread only.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"

class IKTime;
struct CKParams;

class CKSoundStream
{
public:
    static constexpr int c_iNameSize = 1024;
    enum EFlags : uint32_t
    {
        eFlagPlaying = 0x1,
        eFlagPaused = 0x2,
        eFlagChanging = 0x4,  // the fade steps run
        eFlagFadingOut = 0x8,
        eFlagFadingIn = 0x10,  // a loaded stream not yet playing starts at the next update
        eFlagPositionSet = 0x20,
        eFlagPrepared = 0x80,
        eFlagLoaded = 0x100,
        eFlagSpeech = 0x200,
        eFlagPlayRequested = 0x400,
        eFlagSamplesSet = 0x1000,
    };

    float GetVolume() const { return m_fVolume; }
    bool IsStreaming() const { return m_bStreaming; }

    void* m_pHandle = nullptr;  // nothing sets it here
    uint32_t m_u32TableIndex = 0xFFFFFFFF;  // never loaded: matches no table index
    float m_fBaseVolume = 0.0f;
    float m_fVolume = 0.0f;
    float m_fFadeTarget = 1.0f;
    float m_fFadeSpeed = 0.0f;  // volume per second
    float m_fLength = 0.0f;
    float m_fStartSeconds = 0.0f;
    uint32_t m_u32StartSamples = 0;
    float m_fPitch = 1.0f;
    uint32_t m_u32Flags = 0;
    bool m_bStreaming = false;
    char m_szFileName[c_iNameSize] = "";
};

class CKSoundStreamManager
{
public:
    static constexpr uint8_t c_u8SlotCount = 15;
    static constexpr uint8_t c_u8NoSlot = 255;
    static constexpr float c_fInstantSpeed = 100000.0f;  // a fade of time 0 ends at the next update
    enum EPlateform : int
    {
        ePlateformPS2 = 0,
        ePlateformWin = 1,
        ePlateformGcn = 2,
        ePlateformXbox = 3,
        ePlateformCount = 4,  // what LoadStream asks for; it has no text of its own
    };

    // One table entry: the name by which the host finds the stream's audio.
    struct STableEntry
    {
        float m_fLength = 0.0f;
        char* m_pName = nullptr;  // at its own length, cut at 1023 characters
    };
    struct SSuspended
    {
        uint32_t m_u32TableIndex = 0;
        uint32_t m_u32Slot = 0;
        bool m_bResume = false;
        bool m_bStreaming = false;
    };

    CKSoundStreamManager() = default;
    CKSoundStreamManager(CKSoundStreamManager const&) = delete;
    CKSoundStreamManager& operator=(CKSoundStreamManager const&) = delete;
    ~CKSoundStreamManager() { FreeTable(); }

    int InitializeModule(CKParams*);
    // Count N, N entries (name, length), the low-volume factor, fade-out and
    // fade-in times. 0, with an empty table, when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType);
    int Save(IKFile*, ESerializationType) { return 1; }
    void Destroy() {}
    void DestroyModule() {}

    uint8_t LoadStream(uint8_t a_u8Index, bool a_bStreaming, uint32_t, bool, bool a_bSpeech);  // slot or 255
    void GetStreamFileName(char* a_szName, bool a_bSpeech, uint8_t a_u8Index, EPlateform a_ePlatform) const;
    float GetStreamLength(uint8_t a_u8TableIndex) const;  // 0 outside the table
    char const* GetTableName(uint32_t a_u32TableIndex) const;  // "" outside the table
    void PlayStream(uint8_t a_u8Slot, float a_fVolume, bool, float a_fPitch);
    void InternPlayStream(uint8_t a_u8Slot);
    CKSoundStream* PrepareStream(uint8_t a_u8Slot, float a_fPosition);
    void SetStreamVolume(uint8_t a_u8Slot, float a_fVolume);
    void SetStreamPosition(uint8_t a_u8Slot, float a_fSeconds);
    void SetStreamPosition(uint8_t a_u8Slot, uint32_t a_u32Samples);
    void SetStreamPitch(uint8_t a_u8Slot, float a_fPitch);  // clamped to 0.3..3.0
    float GetStreamPosition(uint8_t a_u8Slot) const;
    bool IsStreamFinish(uint8_t a_u8Slot) const;
    bool IsStreamPlaying(uint8_t a_u8Slot) const;
    int GetStreamIndexPosition(uint8_t, uint32_t*) const { return 0; }
    int GetStreamStatus(uint8_t) const { return 100000; }
    bool CheckSynchro(uint8_t) const { return true; }
    bool AllStreamsCheckSynchro() const { return true; }
    bool CheckStreamStopped() const { return false; }
    bool CheckSpeechesOpening() const;
    uint8_t GetStreamIndex(uint32_t a_u32TableIndex) const;  // freed slots included; 255 when none
    void StreamFadeOut(uint8_t a_u8Slot, float a_fTarget, float a_fTime);
    void StreamFadeIn(uint8_t a_u8Slot, float a_fVolume, float a_fTime);
    void StreamFadeIn(CKSoundStream* a_pStream, float a_fVolume, float a_fTime);
    void StreamsFadeTransition(uint8_t a_u8Out, float a_fTarget, uint8_t a_u8In, float a_fVolume, float a_fTime);
    void StopStream(uint8_t a_u8Slot);
    void StopStreamWithoutUnload(uint8_t a_u8Slot);
    void UnloadStream(uint8_t a_u8Slot);
    void UnloadStreams();
    void ReInitStreams() { UnloadStreams(); }
    void StopAllStream();
    void ClearWaitingStream();
    void PauseStream(uint8_t a_u8Slot);
    void ResumeStream(uint32_t a_u32Slot);
    void PauseAllStream();
    void ResumeAllStream();
    void SetStreamsVolume(float a_fVolume);
    void StartLowStreamVolumeMode(float a_fFactor, float a_fTime);
    void StopLowStreamVolumeMode(float a_fTime);
    void SuspendAllStreams(float a_fTime);
    void ResumeAllSuspendedStreams(float a_fTime);
    void InternResumeAllSuspendedStreams(float a_fTime);
    void InternResetResumeSuspendedStream();
    void PrepareWaitingStream(CKSoundStream* a_pFrom, uint8_t a_u8Slot);
    void Update(IKTime* a_pTime);

    float GetStreamsVolume() const { return m_fStreamsVolume; }
    bool IsSuspended() const { return m_bSuspended; }
    float GetLowVolumeFactor() const { return m_fLowFactor; }
    float GetLowVolumeFadeOutTime() const { return m_fLowFadeOutTime; }
    float GetLowVolumeFadeInTime() const { return m_fLowFadeInTime; }
    CKSoundStream* GetStream(uint8_t a_u8Slot) { return a_u8Slot < c_u8SlotCount ? &m_aStreams[a_u8Slot] : nullptr; }

    CKSoundStream m_aStreams[c_u8SlotCount];
    SSuspended m_aSuspended[c_u8SlotCount];
    uint32_t m_u32SuspendedCount = 0;
    bool m_bSuspended = false;
    CKSoundStream m_WaitingStream;  // takes the slot of the next stream faded out to 0
    float m_fStreamsVolume = 1.0f;
    uint32_t m_u32TableCount = 0;
    STableEntry* m_pTable = nullptr;
    bool m_bLowMode = false;
    bool m_bLowModeLast = false;
    float m_fLowFactor = 0.3f;
    float m_fLowFadeOutTime = 1.0f;
    float m_fLowFadeInTime = 2.0f;
    bool m_bResumePending = false;
    float m_fResumeFadeTime = 0.0f;

private:
    void FreeTable();
};
