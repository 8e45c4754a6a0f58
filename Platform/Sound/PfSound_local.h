// The inside of the sound library: the system with its channel slots, the
// sounds with their decoded data or stream ring, groups and DSP units, and the
// locks that keep the mixer, the loader thread and the stream thread apart.
// Lock order: loader lock, then streams lock, then a stream's decode lock,
// then the system lock; the mixer takes only the system lock.
#pragma once

#include "Platform/Sound/PfSound.h"
#include "Platform/Sound/PfSoundDecode.h"
#include "Platform/System/PfSync.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class PfEventSystem;
// The system PfEventSystemCreate answers (tests set it; null: Unsupported).
PfEventSystem*& _pfEventSystemHook();

class PfSoundSystemImpl;

constexpr uint32_t c_uPfSoundMixRate = 48000;
constexpr uint32_t c_uPfSoundMaxChannels = 1024;    // init's limit
// Generations a channel slot goes through before a handle repeats: a handle
// kept across that many plays of one slot would reach the newest channel.
constexpr uint32_t c_uPfSoundGenerations = 256;

// Bytes of sound data held by every system (PfMemoryGetStats).
void PfSoundMemoryAdd(int64_t a_iBytes);

// Writes an optional result argument.
template <class T, class V>
void PfSoundOut(T* a_p, V a_Value)
{
    if (a_p)
        *a_p = T(a_Value);
}

// Decoded frames between the stream thread (the only writer) and the mixer
// (the only reader). Counts run from the last reset and never wrap.
struct PfStreamRing
{
    static constexpr uint32_t c_uFrames = 1 << 16;  // 1.37 s at 48 kHz
    static constexpr uint32_t c_uMask = c_uFrames - 1;
    std::unique_ptr<float[]> m_pFrames;             // c_uFrames x channels
    std::atomic<uint64_t> m_uWritten { 0 };
    std::atomic<uint64_t> m_uRead { 0 };
    std::atomic<bool> m_bEnd { false };             // nothing follows m_uWritten
    std::atomic<bool> m_bWakeAsked { false };       // the mixer signalled the stream thread
};

struct PfStream
{
    std::mutex m_oDecodeLock;                       // whoever decodes into the ring or resets it
    std::unique_ptr<PfSoundDecoder> m_pDecoder;
    PfStreamRing m_oRing;
    std::atomic<int> m_iLoopsLeft { 0 };            // wraps the writer may still make, -1 for ever
    bool m_bPlayedSinceReset = false;               // main thread only
    int m_iFilledForLoops = 0;                      // main thread: the loop count the ring was filled for
};

class PfSoundGroupImpl;
class PfChannelGroupImpl;

class PfSoundImpl final : public PfSound
{
public:
    PfSoundImpl(PfSoundSystemImpl* a_pSystem, uint32_t a_uMode)
        : m_pSystem(a_pSystem), m_bStream((a_uMode & PfMode::CreateStream) != 0), m_uMode(a_uMode)
    {
    }
    ~PfSoundImpl() { PfSoundMemoryAdd(-m_iBytes); }
    bool IsStream() const { return m_bStream; }

    PfSoundSystemImpl* const m_pSystem;
    const bool m_bStream;
    uint32_t m_uMode;                               // system lock
    int m_iLoopCount = -1;                          // system lock; a loaded stream reads it once
    PfSoundGroupImpl* m_pGroup = nullptr;           // system lock
    int m_iChannelsPlaying = 0;                     // system lock
    std::atomic<int> m_iOpenState { PfOpenState_Loading };
    bool m_bDropWhenLoaded = false;                 // loader lock: released while the loader decodes it
    // Set before the state turns ready, read-only afterwards.
    uint32_t m_uChannels = 0;
    uint32_t m_uRate = 0;
    uint64_t m_uFrames = 0;                         // length; 0 for a stream that states none
    PfSoundFrames m_vFrames;                        // samples: interleaved, plus one guard frame
    std::unique_ptr<PfStream> m_pStream;
    int64_t m_iBytes = 0;                           // counted in the library's memory statistics
};

class PfSoundGroupImpl final : public PfSoundGroup
{
public:
    explicit PfSoundGroupImpl(PfSoundSystemImpl* a_pSystem) : m_pSystem(a_pSystem) {}
    PfSoundSystemImpl* const m_pSystem;
    std::string m_sName;
    int m_iMaxAudible = -1;                         // system lock, as the rest
    float m_fVolume = 1.0f;
};

class PfChannelGroupImpl final : public PfChannelGroup
{
public:
    explicit PfChannelGroupImpl(PfSoundSystemImpl* a_pSystem) : m_pSystem(a_pSystem) {}
    PfSoundSystemImpl* const m_pSystem;
    std::string m_sName;
    float m_fVolume = 1.0f;                         // system lock, as the rest
    bool m_bPaused = false;
};

class PfDspImpl final : public PfDsp
{
public:
    explicit PfDspImpl(PfSoundSystemImpl* a_pSystem) : m_pSystem(a_pSystem) {}
    PfSoundSystemImpl* const m_pSystem;
    std::string m_sName;                            // empty: units are made by type
    bool m_bBypass = false;                         // system lock, as the rest
    bool m_bActive = false;
    bool m_bInChain = false;
    float m_afParams[PfCompressor::Count] = { 0.0f, 50.0f, 50.0f, 0.0f };
    float m_fEnvelope = 0.0f;                       // mixer state
};

// What a handle points at: one cell per slot and generation.
class PfChannelCell final : public PfChannel
{
public:
    PfSoundSystemImpl* m_pSystem = nullptr;
};

struct PfChannelSlot
{
    uint32_t m_uGeneration = 0;                     // advances when the channel ends
    bool m_bActive = false;
    bool m_bPaused = false;
    bool m_bLoop = false;
    bool m_b3D = false;
    bool m_bLinearRolloff = false;
    PfSoundImpl* m_pSound = nullptr;
    uint64_t m_uPos = 0;                            // 32.32 frames: in the sound, or past the ring's read count
    uint64_t m_uStep = uint64_t(1) << 32;           // 32.32 frames per output frame
    uint64_t m_uStreamFrames = 0;                   // frames a stream channel consumed since it started
    uint64_t m_uStartOrder = 0;                     // larger is newer
    int m_iLoopsLeft = 0;                           // samples: wraps still allowed, -1 for ever
    int m_iPriority = 128;
    float m_fVolume = 1.0f;
    PfVector m_oPosition;
    PfVector m_oVelocity;
    float m_fMinDistance = 1.0f;
    float m_fMaxDistance = 10000.0f;
    float m_fPanLevel = 1.0f;
    float m_fSpread = 0.0f;
    PfChannelGroupImpl* m_pGroup = nullptr;
    PfChannelCallback m_pfCallback = nullptr;
    void* m_pUserData = nullptr;
};

// A callback waiting for update: a channel's end or a device notification.
struct PfSoundNotice
{
    PfChannel* m_pChannel = nullptr;                // null: a system notification
    PfChannelCallback m_pfCallback = nullptr;
    void* m_pUserData = nullptr;
    int m_iType = 0;
};

enum class PfSoundOutput { Device, Capture, Silent };

struct PfLoadJob
{
    PfSoundImpl* m_pSound = nullptr;
    uint32_t m_uMode = 0;
    std::string m_sPath;                            // empty: the input is in memory
    PfSoundBytes m_oBytes;                          // borrowed only while the caller waits
    bool m_bRaw = false;
    PfRawFormat m_oRaw;
};

class PfSoundSystemImpl final : public PfSoundSystem
{
public:
    PfSoundSystemImpl();

    // Locked helpers (system lock held by the caller).
    PfChannelSlot* ResolveLocked(const PfChannel* a_pChannel);
    size_t ActiveChannelsLocked() const;
    PfChannel* HandleLocked(uint32_t a_uSlot);
    void EndChannelLocked(PfChannelSlot& a_rSlot);  // queues its end callback, frees the slot
    void ReserveNoticesLocked();                    // room for every end and a few device notices
    void PushNoticeLocked(const PfSoundNotice& a_rNotice, bool a_bDevice);
    void SetStepLocked(PfChannelSlot& a_rSlot, float a_fFrequency);

    // The mixer: a_uFrames stereo float frames of every playing channel and
    // the master DSP chain; takes the system lock once.
    void Mix(float* a_pOut, uint32_t a_uFrames);
    void MixLocked(float* a_pOut, uint32_t a_uFrames);

    // Opening (PfSoundStream.cpp).
    PfResult OpenSound(PfLoadJob& a_rJob);          // decodes, or opens the stream and fills its ring
    void PublishSound(PfSoundImpl& a_rSound, PfResult a_iResult);
    bool StartThreads();                            // false when a thread cannot start
    void StopThreads();
    void LoaderMain();
    void StreamMain();
    void AddStream(PfSoundImpl& a_rSound);
    void RemoveStream(PfSoundImpl& a_rSound);
    void RestartStream(PfSoundImpl& a_rSound, int a_iLoops);
    bool DropLoadJob(PfSoundImpl& a_rSound);        // true when the loader now owns the sound and frees it
    PfResult CreateSound(const char* a_szNameOrData, unsigned a_uMode, PfCreateSoundExInfo* a_pExInfo,
                         PfSound** a_ppSound);

    void DeviceNotice(PfSystemCallbackType a_eType);
    int ProbeDrivers();                             // fills m_vsDrivers; 0 when there is no output

    std::mutex m_oLock;                             // the system lock
    PfSoundOutput m_eOutput = PfSoundOutput::Device;
    bool m_bInitialized = false;
    bool m_bRightHanded = false;
    bool m_bStereoAsked = false;
    bool m_bSdlAudio = false;                       // we hold a reference on SDL's audio subsystem
    bool m_bTrialOpened = false;
    bool m_bTrialFailed = false;
    uint32_t m_uDevice = 0;                         // SDL device id, 0 when none
    int m_iDriver = 0;
    unsigned m_uBufferFrames = 1024;
    std::vector<std::string> m_vsDrivers;
    PfSystemCallback m_pfCallback = nullptr;

    std::vector<PfChannelSlot> m_vSlots;
    std::unique_ptr<PfChannelCell[]> m_pCells;      // kept until release: handles point into it
    size_t m_uCells = 0;
    uint32_t m_uNextSlot = 0;
    uint64_t m_uPlayCount = 0;
    std::vector<PfSoundNotice> m_vNotices;
    PfChannel* m_pDelivering = nullptr;             // main thread: the handle whose end is being delivered
    void* m_pDeliveringUserData = nullptr;

    PfVector m_oListenerPosition;
    PfVector m_oListenerVelocity;
    PfVector m_oListenerForward { 0, 0, 1 };
    PfVector m_oListenerUp { 0, 1, 0 };
    float m_afSettings3D[3] = { 1, 1, 1 };

    std::vector<PfSoundImpl*> m_vSounds;
    std::vector<PfSoundGroupImpl*> m_vSoundGroups;
    std::vector<PfChannelGroupImpl*> m_vChannelGroups;
    std::vector<PfDspImpl*> m_vDsps;
    std::vector<PfDspImpl*> m_vChain;

    // Loader thread.
    std::mutex m_oLoadLock;
    std::condition_variable m_oLoadWake;
    std::deque<PfLoadJob> m_dLoadJobs;
    PfSoundImpl* m_pLoading = nullptr;
    bool m_bLoaderQuit = false;
    std::thread m_oLoader;

    // Stream thread.
    std::mutex m_oStreamsLock;
    std::vector<PfSoundImpl*> m_vStreams;
    Pf::Semaphore* m_pStreamWake = nullptr;
    std::atomic<bool> m_bStreamQuit { false };
    std::thread m_oStreamer;
};

inline PfSoundSystemImpl* PfSoundImplOf(PfSoundSystem* a_p) { return static_cast<PfSoundSystemImpl*>(a_p); }
