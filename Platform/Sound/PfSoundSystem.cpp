// The sound system: its outputs (an SDL audio device, nothing, or the capture
// sink of the tests), drivers, init and shut-down, the channel slots and their
// handles, and the notification queue that update empties on its caller's
// thread. Also the test hooks and the library's memory count.
#include "Platform/Sound/PfSound_local.h"
#include "Platform/Sound/PfSound_testutil.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{
    constexpr unsigned c_uPfSoundVersion = 0x00050000;

    // Switches that tests set to steer the sound system; the defaults give normal behaviour. They
    // are one set per process and have no lock, so they should be changed on the thread that makes
    // the set-up calls.
    struct PfSoundHooks
    {
        bool bCapture = false;
        // Kept apart from vsNames so that an injected empty list, which leaves just "default",
        // differs from no injection at all.
        bool bHasNames = false;
        std::vector<std::string> vsNames;
        bool bEmulated = false;
        bool bInitNeedsStereo = false;
        // 0 stands for the built-in version.
        unsigned uVersion = 0;
        bool bRefuseCreate = false;
        bool bNoDrivers = false;
        std::vector<std::string> vsSetUpCalls;
    };

    // The static is built on first use, so it is ready whatever order other static objects are
    // initialised in.
    PfSoundHooks& _pfSoundSystemHooks()
    {
        static PfSoundHooks s_oHooks;
        return s_oHooks;
    }

    // Records a set-up call while the capture sink is selected (tests only).
    template <class... V>
    void _pfSoundSystemRecord(const char* a_szCall, V... a_Values)
    {
        PfSoundHooks& rHooks = _pfSoundSystemHooks();
        if (!rHooks.bCapture)
            return;
        // Appends each value after a space: a buffer size of 1024 with a count of 4 is kept as
        // "setDSPBufferSize 1024 4".
        std::string sCall = a_szCall;
        ((sCall += " " + std::to_string(a_Values)), ...);
        rHooks.vsSetUpCalls.push_back(sCall);
    }

    // Bytes in use now and their highest value so far, atomic so that threads can report without a
    // lock.
    std::atomic<int64_t> g_iPfSoundBytes { 0 };
    std::atomic<int64_t> g_iPfSoundBytesMax { 0 };

    void SDLCALL _pfSoundSystemDeviceCallback(void* a_pUser, Uint8* a_pStream, int a_iLength)
    {
        // SDL gives the length in bytes. A frame is two 4-byte floats, so 8192 bytes ask for 1024
        // frames.
        static_cast<PfSoundSystemImpl*>(a_pUser)->Mix(reinterpret_cast<float*>(a_pStream), uint32_t(a_iLength) / 8);
    }

    // Runs on whichever thread posts the event: the notice waits for update.
    int SDLCALL _pfSoundSystemWatch(void* a_pUser, SDL_Event* a_pEvent)
    {
        auto* pSystem = static_cast<PfSoundSystemImpl*>(a_pUser);
        if ((a_pEvent->type == SDL_AUDIODEVICEADDED || a_pEvent->type == SDL_AUDIODEVICEREMOVED) &&
            !a_pEvent->adevice.iscapture)
        {
            // The event type must be tested first: for a removal, which holds the id of an opened
            // device, but for an addition it is an index that could equal m_uDevice by chance. The
            // loss of some other device counts as a change of the list.
            const bool bLost = a_pEvent->type == SDL_AUDIODEVICEREMOVED && a_pEvent->adevice.which == pSystem->m_uDevice;
            pSystem->DeviceNotice(bLost ? PfSystemCallback_DeviceLost : PfSystemCallback_DeviceListChanged);
        }
        // SDL ignores the result of an event watch.
        return 1;
    }

    // Describes the one format that Mix writes. The callback's division by 8 depends on float
    // samples and two channels, so these have to change together.
    SDL_AudioSpec _pfSoundSystemSpec(PfSoundSystemImpl* a_pSystem, unsigned a_uFrames)
    {
        SDL_AudioSpec oSpec {};
        oSpec.freq = int(c_uPfSoundMixRate);
        oSpec.format = AUDIO_F32SYS;
        oSpec.channels = 2;
        // setDSPBufferSize accepts at most 8192 frames, which fits in 16 bits.
        oSpec.samples = Uint16(a_uFrames);
        oSpec.callback = &_pfSoundSystemDeviceCallback;
        oSpec.userdata = a_pSystem;
        return oSpec;
    }

    bool _pfSoundSystemFinite(float a_f) { return std::isfinite(a_f); }

    // A channel count read under the system lock.
    template <class F>
    PfResult _pfSoundSystemCount(PfSoundSystemImpl* a_pSystem, int* a_piCount, F a_fCount)
    {
        if (!a_piCount)
            return PfErr::InvalidParam;
        // The lock keeps the slots still while they are counted. std::invoke lets callers pass a
        // member function or a lambda.
        std::lock_guard<std::mutex> oLock(a_pSystem->m_oLock);
        *a_piCount = int(std::invoke(a_fCount, *a_pSystem));
        return PfErr::Ok;
    }
}

void PfSoundMemoryAdd(int64_t a_iBytes)
{
    // fetch_add returns the value before the addition, so the bytes are added again to get this
    // call's own total. Freed memory is reported as a negative count.
    const int64_t iNow = g_iPfSoundBytes.fetch_add(a_iBytes) + a_iBytes;
    int64_t iMax = g_iPfSoundBytesMax.load();
    // A failed exchange loads the current maximum into iMax. If this thread has 500 against 300
    // and another raises the maximum to 600 first, the exchange fails, iMax becomes 600 and the
    // loop ends without lowering it.
    while (iNow > iMax && !g_iPfSoundBytesMax.compare_exchange_weak(iMax, iNow))
    {
    }
}

PfResult PfMemoryGetStats(int* a_piCurrent, int* a_piMax, bool)
{
    // The counters have 64 bits and the results are int, so larger values are reported as INT_MAX.
    PfSoundOut(a_piCurrent, std::min<int64_t>(g_iPfSoundBytes.load(), INT_MAX));
    PfSoundOut(a_piMax, std::min<int64_t>(g_iPfSoundBytesMax.load(), INT_MAX));
    return PfErr::Ok;
}

namespace PfSoundTest
{
    // Takes effect on systems created afterwards; an existing one reads it again on setOutput with
    // PfOutput_Auto.
    void UseCaptureSink(bool a_bCapture) { _pfSoundSystemHooks().bCapture = a_bCapture; }
    // Copies the list, so the caller's vector may go away. Null ends the injection.
    void SetDriverNames(const std::vector<std::string>* a_pvsNames)
    {
        _pfSoundSystemHooks().bHasNames = a_pvsNames != nullptr;
        _pfSoundSystemHooks().vsNames = a_pvsNames ? *a_pvsNames : std::vector<std::string>();
    }
    void SetEmulatedDriver(bool a_bEmulated) { _pfSoundSystemHooks().bEmulated = a_bEmulated; }
    void SetInitNeedsStereo(bool a_bNeedsStereo) { _pfSoundSystemHooks().bInitNeedsStereo = a_bNeedsStereo; }
    void SetVersion(unsigned a_uVersion) { _pfSoundSystemHooks().uVersion = a_uVersion; }
    void SetRefuseCreate(bool a_bRefuse) { _pfSoundSystemHooks().bRefuseCreate = a_bRefuse; }
    void SetNoDrivers(bool a_bNone) { _pfSoundSystemHooks().bNoDrivers = a_bNone; }
    // Swapping empties the record, so the next call returns just what was recorded in between.
    std::vector<std::string> TakeSetUpCalls()
    {
        std::vector<std::string> vsCalls;
        vsCalls.swap(_pfSoundSystemHooks().vsSetUpCalls);
        return vsCalls;
    }
    void SetEventSystem(PfEventSystem* a_pSystem) { _pfEventSystemHook() = a_pSystem; }
    void ResetHooks()
    {
        _pfSoundSystemHooks() = PfSoundHooks();
        _pfEventSystemHook() = nullptr;
    }

    // Runs the mixer on the caller's thread. a_pOut must have room for two floats per frame. Other
    // outputs are refused, as a device's own thread already mixes there.
    PfResult MixFrames(PfSoundSystem* a_pSystem, float* a_pOut, unsigned a_uFrames)
    {
        PfSoundSystemImpl* pSystem = PfSoundImplOf(a_pSystem);
        if (pSystem->m_eOutput != PfSoundOutput::Capture)
            return PfErr::Unsupported;
        if (!pSystem->m_bInitialized)
            return PfErr::Uninitialized;
        pSystem->Mix(a_pOut, a_uFrames);
        return PfErr::Ok;
    }
}

PfResult PfSoundSystemCreate(PfSoundSystem** a_ppSystem)
{
    if (!a_ppSystem)
        return PfErr::InvalidParam;
    if (_pfSoundSystemHooks().bRefuseCreate)
    {
        *a_ppSystem = nullptr;
        return PfErr::Memory;
    }
    *a_ppSystem = new PfSoundSystemImpl();
    return PfErr::Ok;
}

// The output is chosen here, so later changes to the hook do not reach a system that exists,
// unless setOutput picks again.
PfSoundSystemImpl::PfSoundSystemImpl()
    : m_eOutput(_pfSoundSystemHooks().bCapture ? PfSoundOutput::Capture : PfSoundOutput::Device)
{
}

// Rebuilds the driver list and returns its length, 0 meaning no usable output. Entry 0 is the
// default output, so with two named devices the result is 3 and they have the indices 1 and 2.
// References into the old list end with each call.
int PfSoundSystemImpl::ProbeDrivers()
{
    m_vsDrivers.clear();
    const PfSoundHooks& rHooks = _pfSoundSystemHooks();
    if (m_eOutput == PfSoundOutput::Silent || rHooks.bNoDrivers)
        return 0;
    if (m_eOutput == PfSoundOutput::Device)
    {
        // SDL counts its subsystem starts. Starting it once per system matches the single
        // SDL_QuitSubSystem in close.
        if (!m_bSdlAudio)
        {
            if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
                return 0;
            m_bSdlAudio = true;
        }
        if (!m_bTrialOpened)
        {
            // A subsystem that starts is not yet an output that plays: try the default once.
            SDL_AudioSpec oWant = _pfSoundSystemSpec(this, m_uBufferFrames), oHave;
            const SDL_AudioDeviceID uTrial = SDL_OpenAudioDevice(nullptr, 0, &oWant, &oHave, 0);
            if (uTrial != 0)
                SDL_CloseAudioDevice(uTrial);
            // The outcome is kept until close, because driver queries probe on each call and would
            // otherwise open the device every time.
            m_bTrialOpened = true;
            m_bTrialFailed = uTrial == 0;
        }
        if (m_bTrialFailed)
            return 0;
    }
    m_vsDrivers.push_back("default");
    // Injected names take the place of the real devices. The capture sink without them offers just
    // the default.
    if (rHooks.bHasNames)
        m_vsDrivers.insert(m_vsDrivers.end(), rHooks.vsNames.begin(), rHooks.vsNames.end());
    else if (m_eOutput == PfSoundOutput::Device)
        for (int i = 0, n = SDL_GetNumAudioDevices(0); i < n; ++i)
            if (const char* szName = SDL_GetAudioDeviceName(i, 0))
                m_vsDrivers.push_back(szName);
    return int(m_vsDrivers.size());
}

PfResult PfSoundSystem::getVersion(unsigned* a_puVersion)
{
    if (!a_puVersion)
        return PfErr::InvalidParam;
    *a_puVersion = _pfSoundSystemHooks().uVersion ? _pfSoundSystemHooks().uVersion : c_uPfSoundVersion;
    return PfErr::Ok;
}

PfResult PfSoundSystem::setCallback(PfSystemCallback a_pfCallback)
{
    PfSoundImplOf(this)->m_pfCallback = a_pfCallback;
    return PfErr::Ok;
}

PfResult PfSoundSystem::getNumDrivers(int* a_piCount)
{
    if (!a_piCount)
        return PfErr::InvalidParam;
    *a_piCount = PfSoundImplOf(this)->ProbeDrivers();
    return PfErr::Ok;
}

PfResult PfSoundSystem::getDriverInfo(int a_iDriver, char* a_szName, int a_iNameLength, PfGuid* a_pGuid)
{
    PfSoundSystemImpl* pSelf = PfSoundImplOf(this);
    // The probe fills m_vsDrivers, so it has to run before the name is read. The sign test comes
    // first and spares a probe for a negative index.
    if (a_iDriver < 0 || a_iDriver >= pSelf->ProbeDrivers())
        return PfErr::InvalidDriver;
    const std::string& rsName = pSelf->m_vsDrivers[size_t(a_iDriver)];
    if (a_szName)
    {
        if (a_iNameLength <= 0)
            return PfErr::InvalidParam;
        // One byte is left for the terminator: with a_iNameLength 4, "default" becomes "def". A
        // cut name is not an error.
        const size_t uLength = std::min(rsName.size(), size_t(a_iNameLength - 1));
        std::memcpy(a_szName, rsName.data(), uLength);
        a_szName[uLength] = '\0';
    }
    if (a_pGuid)
    {
        // Stable per name, so a chosen device is recognised again.
        uint64_t uHash = 1469598103934665603ull;
        // Reading the bytes as unsigned keeps values above 127 from being sign-extended into the
        // upper half of the hash.
        for (unsigned char c : rsName)
            uHash = (uHash ^ c) * 1099511628211ull;
        *a_pGuid = PfGuid();
        // The 64 hash bits are spread over three fields: bits 0 to 31, 32 to 47 and 48 to 63.
        a_pGuid->m_uData1 = uint32_t(uHash);
        a_pGuid->m_uData2 = uint16_t(uHash >> 32);
        a_pGuid->m_uData3 = uint16_t(uHash >> 48);
        a_pGuid->m_auData4[0] = uint8_t(a_iDriver);
    }
    return PfErr::Ok;
}

PfResult PfSoundSystem::getDriverCaps(int a_iDriver, unsigned* a_puCaps, int* a_piMinRate, int* a_piMaxRate,
                                      PfSpeakerMode* a_peSpeakerMode)
{
    if (a_iDriver < 0 || a_iDriver >= PfSoundImplOf(this)->ProbeDrivers())
        return PfErr::InvalidDriver;
    PfSoundOut(a_puCaps, _pfSoundSystemHooks().bEmulated ? unsigned(PfCaps::Emulated) : 0u);
    // Lowest and highest rate are equal because the mixer runs at one fixed rate, whichever driver
    // is chosen.
    PfSoundOut(a_piMinRate, c_uPfSoundMixRate);
    PfSoundOut(a_piMaxRate, c_uPfSoundMixRate);
    PfSoundOut(a_peSpeakerMode, PfSpeaker_Stereo);
    return PfErr::Ok;
}

PfResult PfSoundSystem::getDriver(int* a_piDriver)
{
    if (!a_piDriver)
        return PfErr::InvalidParam;
    *a_piDriver = PfSoundImplOf(this)->m_iDriver;
    return PfErr::Ok;
}

PfResult PfSoundSystem::setDriver(int a_iDriver)
{
    PfSoundSystemImpl* pSelf = PfSoundImplOf(this);
    if (pSelf->m_bInitialized)
        return PfErr::Initialized;
    if (a_iDriver < 0 || a_iDriver >= pSelf->ProbeDrivers())
        return PfErr::InvalidDriver;
    // Recorded after the range check, so a refused index leaves no entry. The set-up calls below
    // record before checking their values.
    _pfSoundSystemRecord("setDriver", a_iDriver);
    pSelf->m_iDriver = a_iDriver;
    return PfErr::Ok;
}

PfResult PfSoundSystem::setOutput(PfOutputType a_eOutput)
{
    PfSoundSystemImpl* pSelf = PfSoundImplOf(this);
    if (pSelf->m_bInitialized)
        return PfErr::Initialized;
    _pfSoundSystemRecord("setOutput", int(a_eOutput));
    if (a_eOutput == PfOutput_NoSound)
        pSelf->m_eOutput = PfSoundOutput::Silent;
    else if (a_eOutput == PfOutput_Auto)
        pSelf->m_eOutput = _pfSoundSystemHooks().bCapture ? PfSoundOutput::Capture : PfSoundOutput::Device;
    else
        return PfErr::InvalidParam;
    return PfErr::Ok;
}

PfResult PfSoundSystem::setDSPBufferSize(unsigned a_uLength, int a_iCount)
{
    PfSoundSystemImpl* pSelf = PfSoundImplOf(this);
    if (pSelf->m_bInitialized)
        return PfErr::Initialized;
    _pfSoundSystemRecord("setDSPBufferSize", a_uLength, a_iCount);
    // The upper limit also protects the 16-bit field of the SDL spec.
    if (a_uLength < 64 || a_uLength > 8192 || a_iCount < 1)
        return PfErr::InvalidParam;
    pSelf->m_uBufferFrames = a_uLength;             // the device's block; the count only matters to hardware rings
    return PfErr::Ok;
}

PfResult PfSoundSystem::setSoftwareFormat(int a_iRate, PfSoundFormat a_eFormat, int a_iOutputChannels,
                                          int a_iMaxInputChannels, PfResampler a_eResampler)
{
    if (PfSoundImplOf(this)->m_bInitialized)
        return PfErr::Initialized;
    _pfSoundSystemRecord("setSoftwareFormat", a_iRate, int(a_eFormat), a_iOutputChannels, a_iMaxInputChannels,
                         int(a_eResampler));
    // The values are checked but not stored.
    if (a_iRate <= 0 || a_eFormat < PfFormat_Pcm8 || a_eFormat > PfFormat_PcmFloat || a_iOutputChannels < 0 ||
        a_iMaxInputChannels < 0)
        return PfErr::InvalidParam;
    // The mix stays 48 kHz float stereo with linear interpolation whatever is asked.
    return a_eResampler == PfResampler_Linear ? PfErr::Ok : PfErr::Unsupported;
}

PfResult PfSoundSystem::setSpeakerMode(PfSpeakerMode a_eMode)
{
    PfSoundSystemImpl* pSelf = PfSoundImplOf(this);
    if (pSelf->m_bInitialized)
        return PfErr::Initialized;
    _pfSoundSystemRecord("setSpeakerMode", int(a_eMode));
    if (a_eMode < PfSpeaker_Raw || a_eMode > PfSpeaker_7Point1)
        return PfErr::InvalidParam;
    // The mix is stereo in any mode. The flag is read back by init when the bInitNeedsStereo hook
    // is set.
    pSelf->m_bStereoAsked = a_eMode == PfSpeaker_Stereo;
    return PfErr::Ok;
}

// Checks the request, then prepares the channel cells and slots, starts the threads and finally
// opens the device. The device comes last because its callback needs the rest in place.
// m_bInitialized is set at the end, so init can be called again after a failure.
PfResult PfSoundSystem::init(int a_iMaxChannels, unsigned a_uFlags, void*)
{
    PfSoundSystemImpl* pSelf = PfSoundImplOf(this);
    if (pSelf->m_bInitialized)
        return PfErr::Initialized;
    _pfSoundSystemRecord("init", a_iMaxChannels, a_uFlags);
    if (a_iMaxChannels < 1 || a_iMaxChannels > int(c_uPfSoundMaxChannels))
        return PfErr::InvalidParam;
    if (_pfSoundSystemHooks().bInitNeedsStereo && !pSelf->m_bStereoAsked)
        return PfErr::OutputBuffer;
    // A silent or capture system does not probe, so having no drivers does not stop it. For a
    // device the probe also refreshes the names used below.
    if (pSelf->m_eOutput == PfSoundOutput::Device && pSelf->ProbeDrivers() == 0)
        return PfErr::OutputNone;
    pSelf->m_bRightHanded = (a_uFlags & PfInit::RightHanded3D) != 0;
    const size_t uCells = size_t(a_iMaxChannels) * c_uPfSoundGenerations;
    // Channel handles are addresses in this array. It outlives close and is reused if large
    // enough, so old handles can still be looked up and found stale. A larger channel count
    // replaces the array, and handles from before must then not be used.
    if (!pSelf->m_pCells || pSelf->m_uCells < uCells)
    {
        pSelf->m_pCells = std::make_unique<PfChannelCell[]>(uCells);
        pSelf->m_uCells = uCells;
        // A handle is all that a channel call receives, so each cell has to lead back to its
        // system.
        for (size_t i = 0; i < uCells; ++i)
            pSelf->m_pCells[i].m_pSystem = pSelf;
    }
    {
        std::lock_guard<std::mutex> oLock(pSelf->m_oLock);
        pSelf->m_vSlots.assign(size_t(a_iMaxChannels), PfChannelSlot());
        pSelf->m_uNextSlot = 0;
        // Has to follow the sizing of the slots, because the reserved room depends on their
        // number.
        pSelf->ReserveNoticesLocked();
    }
    if (!pSelf->StartThreads())
    {
        // Some threads may have started before the failure, so they are stopped here too.
        pSelf->StopThreads();
        return PfErr::ThreadStart;
    }
    if (pSelf->m_eOutput == PfSoundOutput::Device)
    {
        // Injected names are no devices: those drivers open the default output.
        const bool bNamed = pSelf->m_iDriver > 0 && !_pfSoundSystemHooks().bHasNames;
        SDL_AudioSpec oWant = _pfSoundSystemSpec(pSelf, pSelf->m_uBufferFrames), oHave;
        // With 0 as the last argument SDL allows no change to the format and converts for the
        // hardware itself, so oHave need not be checked.
        pSelf->m_uDevice = SDL_OpenAudioDevice(bNamed ? pSelf->m_vsDrivers[size_t(pSelf->m_iDriver)].c_str() : nullptr,
                                               0, &oWant, &oHave, 0);
        if (pSelf->m_uDevice == 0)
        {
            pSelf->StopThreads();
            return PfErr::OutputStart;
        }
        SDL_AddEventWatch(&_pfSoundSystemWatch, pSelf);
    }
    pSelf->m_bInitialized = true;
    // SDL opens a device paused. Starting it here means the first callback finds a system that is
    // fully set up.
    if (pSelf->m_uDevice)
        SDL_PauseAudioDevice(pSelf->m_uDevice, 0);
    return PfErr::Ok;
}

PfResult PfSoundSystem::set3DSettings(float a_fDopplerScale, float a_fDistanceFactor, float a_fRolloffScale)
{
    // The negated comparisons also refuse NaN, for which every ordered comparison is false. After
    // them no term is negative, so an infinite one makes the sum infinite and the finite test
    // catches it.
    if (!(a_fDopplerScale >= 0.0f) || !(a_fDistanceFactor > 0.0f) || !(a_fRolloffScale >= 0.0f) ||
        !_pfSoundSystemFinite(a_fDopplerScale + a_fDistanceFactor + a_fRolloffScale))
        return PfErr::InvalidParam;
    PfSoundSystemImpl* pSelf = PfSoundImplOf(this);
    std::lock_guard<std::mutex> oLock(pSelf->m_oLock);
    pSelf->m_afSettings3D[0] = a_fDopplerScale;     // kept; Doppler, distance units and roll-off scale are not modelled
    pSelf->m_afSettings3D[1] = a_fDistanceFactor;
    pSelf->m_afSettings3D[2] = a_fRolloffScale;
    return PfErr::Ok;
}

PfResult PfSoundSystem::set3DListenerAttributes(int a_iListener, const PfVector* a_pPosition,
                                                const PfVector* a_pVelocity, const PfVector* a_pForward,
                                                const PfVector* a_pUp)
{
    if (a_iListener != 0)
        return PfErr::InvalidParam;
    PfSoundSystemImpl* pSelf = PfSoundImplOf(this);
    // A null argument leaves that value as it was. Making the changes under one lock lets whoever
    // holds it see them together.
    std::lock_guard<std::mutex> oLock(pSelf->m_oLock);
    if (a_pPosition)
        pSelf->m_oListenerPosition = *a_pPosition;
    if (a_pVelocity)
        pSelf->m_oListenerVelocity = *a_pVelocity;
    if (a_pForward)
        pSelf->m_oListenerForward = *a_pForward;
    if (a_pUp)
        pSelf->m_oListenerUp = *a_pUp;
    return PfErr::Ok;
}

PfResult PfSoundSystem::update()
{
    PfSoundSystemImpl* pSelf = PfSoundImplOf(this);
    if (!pSelf->m_bInitialized)
        return PfErr::Uninitialized;
    std::vector<PfSoundNotice> vNotices;
    {
        std::lock_guard<std::mutex> oLock(pSelf->m_oLock);
        // Copied and not swapped: a swap would hand the reserved room to vNotices and leave the
        // queue without any.
        vNotices.assign(pSelf->m_vNotices.begin(), pSelf->m_vNotices.end());
        pSelf->m_vNotices.clear();                  // keeps its room: the mixer never allocates
    }
    // Outside the lock: callbacks call back into the library.
    for (const PfSoundNotice& rNotice : vNotices)
    {
        // A notice with a channel reports that channel's end; one without goes to the system
        // callback. Notices queued during these callbacks wait for the next update.
        if (rNotice.m_pChannel)
        {
            // The slot was freed when the channel ended, so its user data travels in the notice.
            // It is made available here for the length of the callback.
            pSelf->m_pDelivering = rNotice.m_pChannel;
            pSelf->m_pDeliveringUserData = rNotice.m_pUserData;
            rNotice.m_pfCallback(rNotice.m_pChannel, PfChannelCallbackType(rNotice.m_iType), nullptr, nullptr);
            pSelf->m_pDelivering = nullptr;
        }
        else if (pSelf->m_pfCallback)
            pSelf->m_pfCallback(this, PfSystemCallbackType(rNotice.m_iType), nullptr, nullptr);
    }
    return PfErr::Ok;
}

PfResult PfSoundSystem::getChannelsPlaying(int* a_piCount)
{
    return _pfSoundSystemCount(PfSoundImplOf(this), a_piCount, &PfSoundSystemImpl::ActiveChannelsLocked);
}

PfResult PfSoundSystem::getHardwareChannels(int* a_piCount)
{
    // Mixing is done in software, so there are no hardware channels to count.
    return _pfSoundSystemCount(PfSoundImplOf(this), a_piCount, [](const PfSoundSystemImpl&) { return size_t(0); });
}

PfResult PfSoundSystem::getSoftwareChannels(int* a_piCount)
{
    // This is the channel count given to init, and 0 before init or after close.
    return _pfSoundSystemCount(PfSoundImplOf(this), a_piCount,
                               [](const PfSoundSystemImpl& a_rSystem) { return a_rSystem.m_vSlots.size(); });
}

PfResult PfSoundSystem::getSoundRAM(int* a_piCurrent, int* a_piMax, int* a_piTotal)
{
    for (int* p : { a_piCurrent, a_piMax, a_piTotal })
        PfSoundOut(p, 0);
    return PfErr::Ok;
}

// Takes the system down from the output inwards: the device, then the threads, then the objects
// they use. Sounds, groups and DSPs still listed are deleted, so their pointers end here. The
// chosen output, driver and buffer size are kept for another init. It also works on a system that
// was never initialised.
PfResult PfSoundSystem::close()
{
    PfSoundSystemImpl* pSelf = PfSoundImplOf(this);
    if (pSelf->m_uDevice)
    {
        // Removed before the device closes, so events from here on no longer queue notices.
        SDL_DelEventWatch(&_pfSoundSystemWatch, pSelf);
        SDL_CloseAudioDevice(pSelf->m_uDevice);     // waits for the device's thread
        pSelf->m_uDevice = 0;
    }
    // Must come before the deletions below, since the threads work on streams and sounds.
    pSelf->StopThreads();
    {
        std::lock_guard<std::mutex> oLock(pSelf->m_oLock);
        // The slots point to sounds and go first. With no slots left, ResolveLocked returns null
        // for old handles while the cell array stays.
        pSelf->m_vSlots.clear();
        pSelf->m_vNotices.clear();
        pSelf->m_vChain.clear();
    }
    pSelf->m_vStreams.clear();                      // the stream thread has stopped
    for (PfSoundImpl* pSound : pSelf->m_vSounds)
        delete pSound;
    for (PfSoundGroupImpl* pGroup : pSelf->m_vSoundGroups)
        delete pGroup;
    for (PfChannelGroupImpl* pGroup : pSelf->m_vChannelGroups)
        delete pGroup;
    for (PfDspImpl* pDsp : pSelf->m_vDsps)
        delete pDsp;
    pSelf->m_vSounds.clear();
    pSelf->m_vSoundGroups.clear();
    pSelf->m_vChannelGroups.clear();
    pSelf->m_vDsps.clear();
    pSelf->m_bInitialized = false;
    // Depends on this flag and not on m_bInitialized, because a mere driver query starts SDL as
    // well.
    if (pSelf->m_bSdlAudio)
    {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        pSelf->m_bSdlAudio = false;
        // Lets the next probe try the output again, so an earlier failure does not last.
        pSelf->m_bTrialOpened = false;
    }
    return PfErr::Ok;
}

PfResult PfSoundSystem::release()
{
    // close has to run first: it stops the device and the threads, which still use this object.
    close();
    delete PfSoundImplOf(this);
    return PfErr::Ok;
}

// Turns a handle back into its slot, or null once the channel has ended. The handle's place in the
// cell array holds both slot and generation: with 16 generations, cell 35 would be slot 2,
// generation 3. The caller holds m_oLock, and the handle must come from this system's array.
PfChannelSlot* PfSoundSystemImpl::ResolveLocked(const PfChannel* a_pChannel)
{
    const size_t uCell = size_t(static_cast<const PfChannelCell*>(a_pChannel) - m_pCells.get());
    const size_t uSlot = uCell / c_uPfSoundGenerations;
    if (uSlot >= m_vSlots.size())
        return nullptr;
    PfChannelSlot& rSlot = m_vSlots[uSlot];
    // Each end raises the slot's generation, so an old handle no longer matches when the slot
    // plays something else. Just the remainder is compared, so the numbers repeat after
    // c_uPfSoundGenerations ends.
    if (!rSlot.m_bActive || rSlot.m_uGeneration % c_uPfSoundGenerations != uCell % c_uPfSoundGenerations)
        return nullptr;
    return &rSlot;
}

size_t PfSoundSystemImpl::ActiveChannelsLocked() const
{
    return size_t(std::count_if(m_vSlots.begin(), m_vSlots.end(),
                                [](const PfChannelSlot& a_rSlot) { return a_rSlot.m_bActive; }));
}

// The inverse of ResolveLocked: with 16 generations, slot 2 at generation 19 gives cell 2 * 16 + 3
// = 35.
PfChannel* PfSoundSystemImpl::HandleLocked(uint32_t a_uSlot)
{
    return &m_pCells[size_t(a_uSlot) * c_uPfSoundGenerations + m_vSlots[a_uSlot].m_uGeneration % c_uPfSoundGenerations];
}

// Frees an active slot and queues its end notice. a_rSlot must be an element of m_vSlots, since
// its index is worked out from its address.
void PfSoundSystemImpl::EndChannelLocked(PfChannelSlot& a_rSlot)
{
    // Queued before the generation changes, so the callback receives the same handle that
    // playSound gave out.
    if (a_rSlot.m_pfCallback)
        PushNoticeLocked({ HandleLocked(uint32_t(&a_rSlot - m_vSlots.data())), a_rSlot.m_pfCallback,
                           a_rSlot.m_pUserData, PfChannelCallback_End }, false);
    // The sound's count has to be lowered while the slot still points to it.
    --a_rSlot.m_pSound->m_iChannelsPlaying;
    a_rSlot.m_bActive = false;
    a_rSlot.m_pSound = nullptr;
    ++a_rSlot.m_uGeneration;
}

// Makes room for the waiting notices, one end per slot and 8 more: with 3 waiting and 128 slots,
// at least 139. It may allocate, so it must not be called from the mixer.
void PfSoundSystemImpl::ReserveNoticesLocked()
{
    m_vNotices.reserve(m_vNotices.size() + m_vSlots.size() + 8);
}

void PfSoundSystemImpl::PushNoticeLocked(const PfSoundNotice& a_rNotice, bool a_bDevice)
{
    // Room for every channel's end is kept by playSound; a device notice only
    // takes what is left over, so the mixer never allocates.
    const size_t uNeeded = m_vNotices.size() + 1 + (a_bDevice ? ActiveChannelsLocked() : 0);
    // A notice that does not fit is dropped. With a capacity of 136 and 100 active channels, a
    // device notice fits behind 35 waiting ones (35 + 1 + 100 = 136) but not behind 36.
    if (uNeeded <= m_vNotices.capacity())
        m_vNotices.push_back(a_rNotice);
}

// Can be called from whichever thread SDL posts on. It takes m_oLock itself, so the caller must
// not hold it.
void PfSoundSystemImpl::DeviceNotice(PfSystemCallbackType a_eType)
{
    std::lock_guard<std::mutex> oLock(m_oLock);
    PfSoundNotice oNotice;
    oNotice.m_iType = a_eType;
    PushNoticeLocked(oNotice, true);
}

void PfSoundSystemImpl::SetStepLocked(PfChannelSlot& a_rSlot, float a_fFrequency)
{
    // The step is the number of source frames per mixed frame, with 32 fractional bits: at a 48000
    // Hz mix, 48000 gives 2^32 and 24000 gives 2^31. Adding 0.5 rounds to the nearest step, and
    // the minimum of 1 keeps a very low frequency from stopping the channel. The frequency must
    // not be negative, as the result is unsigned.
    a_rSlot.m_uStep = std::max<uint64_t>(1, uint64_t(double(a_fFrequency) / c_uPfSoundMixRate * 4294967296.0 + 0.5));
}
