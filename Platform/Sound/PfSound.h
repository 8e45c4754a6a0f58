// Our sound library: a system that mixes sounds on channels into one stereo
// float output (the audio device, nothing, or a capture sink for tests), with
// sound groups, channel groups, 3D placement and a master DSP chain. Every
// operation answers a result code, 0 for success (texts: PfErrorString).
// Calls come from one thread (the caller's); the library mixes, loads and
// streams on threads of its own and never calls back from them: callbacks
// wait in a queue for PfSoundSystem::update.
#pragma once

#include <cstdint>

using PfResult = int;

// Result codes 1 to 95, each with a text (PfErrorString); the names are those
// this library answers, the rest of the range is kept for the event layer.
namespace PfErr
{
    enum : int
    {
        Ok = 0,
        InvalidHandle = 1,                          // the object or channel is gone
        InvalidParam = 2,
        Unsupported = 3,
        Uninitialized = 4,
        Initialized = 5,
        Memory = 6,
        FileNotFound = 7,
        FileRead = 8,
        Format = 9,                                 // neither WAV nor Ogg Vorbis
        FileBad = 10,                               // malformed content
        FileEof = 11,                               // content cut short
        NotReady = 12,                              // still opening, or opening failed
        ChannelAlloc = 13,
        MaxAudible = 14,
        StreamBusy = 15,                            // a stream plays on one channel at a time
        InvalidMode = 16,
        BadExInfo = 17,
        TooLarge = 18,
        Decoder = 19,
        OutputNone = 20,
        OutputStart = 21,
        DspInChain = 23,
        DspParamIndex = 26,
        DspParamRange = 27,
        InvalidDriver = 28,
        ThreadStart = 44,
        OutputBuffer = 56,                          // "output buffer cannot be created"
        Last = 95,
    };
}

const char* PfErrorString(PfResult a_iResult);      // "no error" for 0, "unknown error" outside 0 to 95

// Mode bits of createSound, createStream and setMode.
namespace PfMode
{
    enum : uint32_t
    {
        OneShot = 0x1,                              // plays once, loop counts ignored
        Loop = 0x2,                                 // loops as the loop count says (-1 for ever)
        Is2D = 0x8,
        Is3D = 0x10,
        Hardware = 0x20,                            // accepted; everything mixes in software
        Software = 0x40,
        CreateStream = 0x80,                        // decoded on the fly into a ring buffer
        CreateSample = 0x100,                       // decoded whole into memory (the default)
        OpenRaw = 0x800,                            // headerless PCM described by the extended information
        OpenMemory = 0x1000,                        // the name is the data, its length in the extended information
        NonBlocking = 0x10000,                      // opens on the loader thread; see getOpenState
        LinearRolloff = 0x200000,                   // 3D gain falls linearly from min to max distance
    };
}

enum PfSoundFormat : int { PfFormat_None = 0, PfFormat_Pcm8 = 1, PfFormat_Pcm16 = 2, PfFormat_Pcm24 = 3,
                           PfFormat_Pcm32 = 4, PfFormat_PcmFloat = 5 };
enum PfOutputType : int { PfOutput_Auto = 0, PfOutput_NoSound = 2 };
enum PfSpeakerMode : int { PfSpeaker_Raw = 0, PfSpeaker_Mono = 1, PfSpeaker_Stereo = 2, PfSpeaker_Quad = 3,
                           PfSpeaker_Surround = 4, PfSpeaker_5Point1 = 5, PfSpeaker_7Point1 = 6 };
enum PfResampler : int { PfResampler_Linear = 1 };
enum PfOpenState : int { PfOpenState_Ready = 0, PfOpenState_Loading = 1, PfOpenState_Error = 2,
                         PfOpenState_Playing = 6 };
enum PfSoundGroupBehavior : int { PfGroupBehavior_Fail = 0 };
enum PfDspType : int { PfDsp_Compressor = 16 };
enum PfChannelCallbackType : int { PfChannelCallback_End = 0 };
enum PfSystemCallbackType : int { PfSystemCallback_DeviceListChanged = 0, PfSystemCallback_DeviceLost = 1 };

namespace PfInit { enum : uint32_t { RightHanded3D = 0x2 }; }         // listener right = forward x up
namespace PfCaps { enum : uint32_t { Emulated = 0x2 }; }              // the driver is an emulation layer

// Compressor parameters: threshold dB (-80..0, 0), attack ms (0.1..1000, 50),
// release ms (1..5000, 50), make-up gain dB (0..30, 0). Ratio 4:1.
namespace PfCompressor { enum : int { Threshold = 0, Attack = 1, Release = 2, GainMakeup = 3, Count = 4 }; }

struct PfVector
{
    float x = 0, y = 0, z = 0;
};

struct PfGuid
{
    uint32_t m_uData1 = 0;
    uint16_t m_uData2 = 0;
    uint16_t m_uData3 = 0;
    uint8_t  m_auData4[8] = {};
};

// What createSound needs beside the name for memory and raw input; the caller
// sets m_iSize to sizeof (216) and zeroes what it does not use.
struct PfCreateSoundExInfo
{
    int32_t       m_iSize = sizeof(PfCreateSoundExInfo);
    uint32_t      m_uLength = 0;                    // bytes of memory input
    uint32_t      m_uFileOffset = 0;                // unused, must be 0
    int32_t       m_iNumChannels = 0;               // raw input: 1 or 2
    int32_t       m_iDefaultFrequency = 0;          // raw input: its rate
    PfSoundFormat m_eFormat = PfFormat_None;        // raw input: 8 or 16 bit PCM (1, 2)
    uint8_t       m_auReserved[192] = {};           // room for fields we do not read
};
static_assert(sizeof(PfCreateSoundExInfo) == 216, "callers write a 216-byte record");

class PfSound;
class PfSoundGroup;
class PfChannel;
class PfChannelGroup;
class PfDsp;
class PfSoundSystem;

using PfChannelCallback = PfResult (*)(PfChannel* a_pChannel, PfChannelCallbackType a_eType, void* a_pData1,
                                       void* a_pData2);
using PfSystemCallback = PfResult (*)(PfSoundSystem* a_pSystem, PfSystemCallbackType a_eType, void* a_pData1,
                                      void* a_pData2);

PfResult PfSoundSystemCreate(PfSoundSystem** a_ppSystem);
// Bytes the library holds for sound data, now and at most; the query never waits.
PfResult PfMemoryGetStats(int* a_piCurrent, int* a_piMax, bool a_bBlocking);

class PfSoundSystem
{
public:
    PfResult getVersion(unsigned* a_puVersion);
    PfResult setCallback(PfSystemCallback a_pfCallback);
    // Driver 0 is "default", then the output devices; 0 drivers when there is no output.
    PfResult getNumDrivers(int* a_piCount);
    PfResult getDriverInfo(int a_iDriver, char* a_szName, int a_iNameLength, PfGuid* a_pGuid);
    PfResult getDriverCaps(int a_iDriver, unsigned* a_puCaps, int* a_piMinRate, int* a_piMaxRate,
                           PfSpeakerMode* a_peSpeakerMode);
    PfResult getDriver(int* a_piDriver);
    PfResult setDriver(int a_iDriver);              // before init
    PfResult setOutput(PfOutputType a_eOutput);     // before init; NoSound: a silent system
    PfResult setDSPBufferSize(unsigned a_uLength, int a_iCount);
    PfResult setSoftwareFormat(int a_iRate, PfSoundFormat a_eFormat, int a_iOutputChannels, int a_iMaxInputChannels,
                               PfResampler a_eResampler);
    PfResult setSpeakerMode(PfSpeakerMode a_eMode); // the output stays stereo
    PfResult init(int a_iMaxChannels, unsigned a_uFlags, void* a_pDriverData);
    PfResult set3DSettings(float a_fDopplerScale, float a_fDistanceFactor, float a_fRolloffScale);
    PfResult createSoundGroup(const char* a_szName, PfSoundGroup** a_ppGroup);
    PfResult createChannelGroup(const char* a_szName, PfChannelGroup** a_ppGroup);
    PfResult createSound(const char* a_szNameOrData, unsigned a_uMode, PfCreateSoundExInfo* a_pExInfo,
                         PfSound** a_ppSound);
    PfResult createStream(const char* a_szNameOrData, unsigned a_uMode, PfCreateSoundExInfo* a_pExInfo,
                          PfSound** a_ppSound);
    // Channel -1: a free channel, else the least important one (largest
    // priority, then oldest) when the sound is at least as important.
    PfResult playSound(int a_iChannel, PfSound* a_pSound, bool a_bPaused, PfChannel** a_ppChannel);
    PfResult set3DListenerAttributes(int a_iListener, const PfVector* a_pPosition, const PfVector* a_pVelocity,
                                     const PfVector* a_pForward, const PfVector* a_pUp);
    PfResult createDSPByType(PfDspType a_eType, PfDsp** a_ppDsp);
    PfResult addDSP(PfDsp* a_pDsp);                 // appends to the master chain and activates it
    PfResult update();                              // delivers the queued callbacks, in order
    PfResult getChannelsPlaying(int* a_piCount);
    PfResult getHardwareChannels(int* a_piCount);   // always 0: everything mixes in software
    PfResult getSoftwareChannels(int* a_piCount);
    PfResult getSoundRAM(int* a_piCurrent, int* a_piMax, int* a_piTotal);   // no device memory: 0s
    PfResult close();                               // stops the output, frees sounds and channels
    PfResult release();                             // close, then frees the system

protected:
    PfSoundSystem() = default;
    ~PfSoundSystem() = default;
};

class PfSound
{
public:
    PfResult setSoundGroup(PfSoundGroup* a_pGroup);    // null: no group
    PfResult getOpenState(PfOpenState* a_peState);
    PfResult getDefaults(float* a_pfFrequency, float* a_pfVolume, float* a_pfPan, int* a_piPriority);
    PfResult getLength(unsigned* a_puMilliseconds);
    PfResult setMode(unsigned a_uMode);                 // loop, 2D/3D and roll-off of later plays
    PfResult setLoopCount(int a_iCount);                // default of later plays (-1 for ever)
    PfResult release();                                 // stops its channels

protected:
    PfSound() = default;
    ~PfSound() = default;
};

class PfSoundGroup
{
public:
    PfResult setMaxAudible(int a_iMax);                 // -1: no limit
    PfResult getMaxAudible(int* a_piMax);
    PfResult setMaxAudibleBehavior(PfSoundGroupBehavior a_eBehavior);
    PfResult getNumPlaying(int* a_piCount);             // channels playing the group's sounds, paused ones too
    PfResult getNumSounds(int* a_piCount);
    PfResult setVolume(float a_fVolume);
    PfResult getVolume(float* a_pfVolume);
    PfResult release();                                 // its sounds leave it

protected:
    PfSoundGroup() = default;
    ~PfSoundGroup() = default;
};

// A channel handle stays valid while its channel plays; once the channel
// ended (or was stopped or taken) every call answers InvalidHandle, even after
// its slot plays again (except getUserData inside its own end callback).
class PfChannel
{
public:
    PfResult setPriority(int a_iPriority);              // 0 most important, 256 least
    PfResult setVolume(float a_fVolume);
    PfResult setLoopCount(int a_iCount);                // looping sounds only
    PfResult setFrequency(float a_fFrequency);          // playback rate in Hz
    PfResult setPaused(bool a_bPaused);
    PfResult set3DAttributes(const PfVector* a_pPosition, const PfVector* a_pVelocity);
    PfResult set3DMinMaxDistance(float a_fMin, float a_fMax);
    PfResult set3DPanLevel(float a_fLevel);
    PfResult set3DSpread(float a_fDegrees);             // stored, not used
    PfResult setChannelGroup(PfChannelGroup* a_pGroup); // null: the master group
    PfResult getPosition(unsigned* a_puMilliseconds);
    PfResult setCallback(PfChannelCallback a_pfCallback);
    PfResult setUserData(void* a_pData);
    PfResult getUserData(void** a_ppData);
    PfResult stop();                                    // ends the channel: its end callback is queued

protected:
    PfChannel() = default;
    ~PfChannel() = default;
};

class PfChannelGroup
{
public:
    PfResult setVolume(float a_fVolume);
    PfResult setPaused(bool a_bPaused);                 // its channels keep their positions
    PfResult stop();
    PfResult release();                                 // its channels go to the master group

protected:
    PfChannelGroup() = default;
    ~PfChannelGroup() = default;
};

class PfDsp
{
public:
    PfResult setBypass(bool a_bBypass);                 // bypassed: the signal passes untouched
    PfResult setActive(bool a_bActive);                 // inactive: not run at all
    PfResult setParameter(int a_iIndex, float a_fValue);
    PfResult getParameter(int a_iIndex, float* a_pfValue);

protected:
    PfDsp() = default;
    ~PfDsp() = default;
};
