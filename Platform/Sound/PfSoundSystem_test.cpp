/*
 * Checks the sound library from outside, mostly through its public calls, with test hooks standing
 * in for devices, driver lists and versions. Most tests that listen to output run on a capture
 * sink, where the test itself pulls mixed frames and so decides exactly when a sound ends.
 * Callbacks do no checking: they append to one shared log, which a test clears, lets the library
 * fill during update, and then compares as a whole. Hooks have to be set before a system is
 * created and are reset afterwards, because they are not tied to a single test.
 */
#include "Platform/Sound/PfSound.h"
#include "Platform/Sound/PfSoundEvent.h"
#include "Platform/Sound/PfSound_local.h"
#include "Platform/Sound/PfSound_testutil.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

namespace
{
    // Shared by all tests in the process, so a test clears it just before the steps whose
    // callbacks it compares.
    std::vector<std::string> g_vsPfSystemTestLog;

    // Reads the user data through the ending handle itself, which works only while that end is
    // being delivered. The result is "end 0 A" for user data "A", and "?" stands for both a failed
    // read and a null pointer.
    PfResult _pfSystemTestChannelEnd(PfChannel* a_pChannel, PfChannelCallbackType a_eType, void*, void*)
    {
        void* pData = nullptr;
        const PfResult iUserData = a_pChannel->getUserData(&pData);
        g_vsPfSystemTestLog.push_back("end " + std::to_string(a_eType) + " " +
                                      (iUserData == PfErr::Ok && pData ? static_cast<const char*>(pData) : "?"));
        return PfErr::Ok;
    }

    PfResult _pfSystemTestSystemEvent(PfSoundSystem*, PfSystemCallbackType a_eType, void*, void*)
    {
        g_vsPfSystemTestLog.push_back("device " + std::to_string(a_eType));
        return PfErr::Ok;
    }

    // The sink hook is set before creation and reset once init is done: this system keeps its
    // capture output, while systems created later do not inherit it. Failures use EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value. The caller releases
    // the system.
    PfSoundSystem* _pfSystemTestCapture(int a_iChannels)
    {
        PfSoundTest::UseCaptureSink(true);
        PfSoundSystem* pSystem = nullptr;
        EXPECT_EQ(PfSoundSystemCreate(&pSystem), PfErr::Ok);
        EXPECT_EQ(pSystem->init(a_iChannels, PfInit::RightHanded3D, nullptr), PfErr::Ok);
        PfSoundTest::ResetHooks();
        return pSystem;
    }

    // A 1 kHz tone at 48000 Hz repeats every 48 frames, so a length of 4800 holds 100 whole
    // periods and loops without a jump. The rate equals the mixing rate, so one source frame is
    // used per mixed frame and lengths can be counted directly in output frames.
    PfSound* _pfSystemTestSine(PfSoundSystem* a_pSystem, size_t a_uFrames, unsigned a_uMode)
    {
        PfSound* pSound = nullptr;
        EXPECT_EQ(PfSoundTest::CreateFromMemory(
                      a_pSystem, PfSoundTest::WriteWav(PfSoundTest::Sine(1000.0, 48000, a_uFrames, 0.5f), 1, 48000, 16),
                      a_uMode, &pSound),
                  PfErr::Ok);
        return pSound;
    }

    // Returns interleaved stereo, two floats per frame. Some callers ignore the result and use the
    // call only to move playback on by that many frames.
    std::vector<float> _pfSystemTestMix(PfSoundSystem* a_pSystem, unsigned a_uFrames)
    {
        std::vector<float> vOut(2 * a_uFrames);
        EXPECT_EQ(PfSoundTest::MixFrames(a_pSystem, vOut.data(), a_uFrames), PfErr::Ok);
        return vOut;
    }
}

TEST(PfSoundSystem, EveryResultCodeHasItsOwnText)
{
    // A set drops duplicates, so two codes sharing one text would leave it smaller than
    // PfErr::Last.
    std::set<std::string> vsTexts;
    for (int i = 1; i <= PfErr::Last; ++i)
    {
        const std::string sText = PfErrorString(i);
        EXPECT_FALSE(sText.empty()) << i;
        // Code -1 yields the text for unknown codes; a code that was added without its own text
        // would fall back to it and fail here.
        EXPECT_NE(sText, PfErrorString(-1)) << i;
        vsTexts.insert(sText);
    }
    EXPECT_EQ(vsTexts.size(), size_t(PfErr::Last));
    EXPECT_STREQ(PfErrorString(PfErr::OutputBuffer), "output buffer cannot be created");
    // Pins the numeric value, so inserting a code earlier in the enumeration is noticed.
    EXPECT_EQ(PfErr::OutputBuffer, 56);
    EXPECT_STREQ(PfErrorString(PfErr::InvalidHandle), "invalid handle");
    EXPECT_STREQ(PfErrorString(PfErr::Unsupported), "unsupported");
    EXPECT_STREQ(PfErrorString(96), PfErrorString(-1));
}

TEST(PfSoundSystem, EventSystemIsUnsupported)
{
    PfEventSystem* pEvents = reinterpret_cast<PfEventSystem*>(uintptr_t(0x10));   // must be cleared
    // Holds only while the event system hook is null, so a test that sets the hook must clear it
    // again.
    EXPECT_EQ(PfEventSystemCreate(&pEvents), PfErr::Unsupported);
    EXPECT_EQ(pEvents, nullptr);
}

TEST(PfSoundSystem, HooksInjectDriversCapabilitiesVersionAndTheOutputBufferError)
{
    // The second name is longer than the 128-byte buffer used below, to test truncation.
    const std::vector<std::string> vsNames = { "Speakers", std::string(200, 'x') };
    PfSoundTest::UseCaptureSink(true);
    PfSoundTest::SetDriverNames(&vsNames);
    PfSoundTest::SetEmulatedDriver(true);
    PfSoundTest::SetInitNeedsStereo(true);
    PfSoundTest::SetVersion(0x00044413);
    PfSoundSystem* pSystem = nullptr;
    ASSERT_EQ(PfSoundSystemCreate(&pSystem), PfErr::Ok);
    unsigned uVersion = 0;
    ASSERT_EQ(pSystem->getVersion(&uVersion), PfErr::Ok);
    EXPECT_EQ(uVersion, 0x00044413u);
    int iDrivers = 0;
    ASSERT_EQ(pSystem->getNumDrivers(&iDrivers), PfErr::Ok);
    // The list starts with a "default" entry, followed by the two injected names.
    ASSERT_EQ(iDrivers, 3);
    char szName[128];
    // Of the 200 characters, 127 fit, leaving the last byte of the buffer for the terminator.
    const std::string asExpected[] = { "default", "Speakers", std::string(127, 'x') };
    for (int i = 0; i < 3; ++i)
    {
        PfGuid oGuid;
        ASSERT_EQ(pSystem->getDriverInfo(i, szName, sizeof(szName), &oGuid), PfErr::Ok);
        EXPECT_EQ(szName, asExpected[i]);
        unsigned uCaps = 0;
        ASSERT_EQ(pSystem->getDriverCaps(i, &uCaps, nullptr, nullptr, nullptr), PfErr::Ok);
        // Masked, because a driver may report other capabilities besides this one.
        EXPECT_EQ(uCaps & PfCaps::Emulated, unsigned(PfCaps::Emulated));
    }
    EXPECT_EQ(pSystem->getDriverInfo(3, szName, sizeof(szName), nullptr), PfErr::InvalidDriver);
    ASSERT_EQ(pSystem->setDriver(1), PfErr::Ok);
    int iDriver = -1;
    ASSERT_EQ(pSystem->getDriver(&iDriver), PfErr::Ok);
    EXPECT_EQ(iDriver, 1);
    // The start-up calls of the audio module, in its order.
    EXPECT_EQ(pSystem->setDSPBufferSize(1024, 10), PfErr::Ok);
    EXPECT_EQ(pSystem->setSoftwareFormat(48000, PfFormat_PcmFloat, 0, 0, PfResampler_Linear), PfErr::Ok);
    // The hook makes init fail until stereo has been asked for. The failed attempt must leave the
    // system uninitialized but usable, so that setting the speaker mode and calling init again
    // succeeds.
    EXPECT_EQ(pSystem->init(128, PfInit::RightHanded3D, nullptr), PfErr::OutputBuffer);
    EXPECT_EQ(pSystem->setSpeakerMode(PfSpeaker_Stereo), PfErr::Ok);
    EXPECT_EQ(pSystem->init(128, PfInit::RightHanded3D, nullptr), PfErr::Ok);
    EXPECT_EQ(pSystem->set3DSettings(1, 1, 1), PfErr::Ok);
    // The driver can be chosen only before init.
    EXPECT_EQ(pSystem->setDriver(0), PfErr::Initialized);
    EXPECT_EQ(pSystem->release(), PfErr::Ok);

    // The injected version is one below the lowest accepted here, so the check passes only if the
    // reset really removed it.
    PfSoundTest::ResetHooks();
    ASSERT_EQ(PfSoundSystemCreate(&pSystem), PfErr::Ok);
    ASSERT_EQ(pSystem->getVersion(&uVersion), PfErr::Ok);
    EXPECT_GE(uVersion, 0x00044414u);
    pSystem->release();
}

TEST(PfSoundSystem, SilentOutputAnswersEveryCall)
{
    PfSoundSystem* pSystem = nullptr;
    ASSERT_EQ(PfSoundSystemCreate(&pSystem), PfErr::Ok);
    ASSERT_EQ(pSystem->setOutput(PfOutput_NoSound), PfErr::Ok);
    int iDrivers = -1;
    ASSERT_EQ(pSystem->getNumDrivers(&iDrivers), PfErr::Ok);
    EXPECT_EQ(iDrivers, 0);
    ASSERT_EQ(pSystem->init(128, PfInit::RightHanded3D, nullptr), PfErr::Ok);
    int iBytesBefore = 0, iBytesAfter = 0, iPeak = 0;
    // The statistics cover every system in the process, so the test compares differences from this
    // baseline rather than absolute values.
    ASSERT_EQ(PfMemoryGetStats(&iBytesBefore, nullptr, false), PfErr::Ok);
    PfSound* pSound = _pfSystemTestSine(pSystem, 4800, PfMode::Loop | PfMode::Is3D);
    ASSERT_NE(pSound, nullptr);
    ASSERT_EQ(PfMemoryGetStats(&iBytesAfter, &iPeak, false), PfErr::Ok);
    // The mono sound is held as floats: 4800 frames of 4 bytes give at least 19200 bytes.
    EXPECT_GE(iBytesAfter - iBytesBefore, int(4800 * sizeof(float)));
    EXPECT_GE(iPeak, iBytesAfter);
    PfSoundGroup* pGroup = nullptr;
    PfChannelGroup* pChannels = nullptr;
    PfDsp* pDsp = nullptr;
    PfChannel* pChannel = nullptr;
    const PfVector oAt { 1, 2, 3 };
    ASSERT_EQ(pSystem->createSoundGroup("sound", &pGroup), PfErr::Ok);
    ASSERT_EQ(pSystem->createChannelGroup(nullptr, &pChannels), PfErr::Ok);
    ASSERT_EQ(pSystem->createDSPByType(PfDsp_Compressor, &pDsp), PfErr::Ok);
    // Elements of a braced list are evaluated from left to right, so playSound has filled pChannel
    // before the entries that use it. Keep that order when adding calls. The channel starts paused
    // and is resumed only after it has been set up.
    const PfResult aiResults[] = {
        pSound->setSoundGroup(pGroup), pGroup->setMaxAudible(112), pGroup->setVolume(0.5f),
        pSystem->addDSP(pDsp), pDsp->setParameter(PfCompressor::Threshold, -10), pDsp->setBypass(false),
        pSystem->set3DListenerAttributes(0, &oAt, &oAt, &oAt, &oAt), pSystem->playSound(-1, pSound, true, &pChannel),
        pChannel->setPriority(0), pChannel->setVolume(0.5f), pChannel->setLoopCount(3), pChannel->setFrequency(24000),
        pChannel->set3DAttributes(&oAt, &oAt), pChannel->set3DMinMaxDistance(1, 10), pChannel->set3DPanLevel(1),
        pChannel->set3DSpread(0), pChannel->setChannelGroup(pChannels), pChannel->setCallback(&_pfSystemTestChannelEnd),
        pChannel->setUserData(nullptr), pChannel->setPaused(false), pChannels->setVolume(0.5f),
        pChannels->setPaused(false), pSystem->update(),
    };
    // The printed index is the position of the failing call in the list.
    for (size_t i = 0; i < sizeof(aiResults) / sizeof(aiResults[0]); ++i)
        EXPECT_EQ(aiResults[i], PfErr::Ok) << i;
    int iPlaying = 0;
    ASSERT_EQ(pSystem->getChannelsPlaying(&iPlaying), PfErr::Ok);
    EXPECT_EQ(iPlaying, 1);
    float afOut[2];
    // Frames can't be pulled from a silent system, even with a channel playing.
    EXPECT_EQ(PfSoundTest::MixFrames(pSystem, afOut, 1), PfErr::Unsupported);
    EXPECT_EQ(pChannels->stop(), PfErr::Ok);
    EXPECT_EQ(pChannels->release(), PfErr::Ok);
    EXPECT_EQ(pGroup->release(), PfErr::Ok);
    EXPECT_EQ(pSound->release(), PfErr::Ok);
    ASSERT_EQ(PfMemoryGetStats(&iBytesAfter, nullptr, false), PfErr::Ok);
    // Releasing the sound must give back all the bytes it counted.
    EXPECT_EQ(iBytesAfter, iBytesBefore);
    EXPECT_EQ(pSystem->close(), PfErr::Ok);
    EXPECT_EQ(pSystem->release(), PfErr::Ok);
}

TEST(PfSoundSystem, ChannelEndsWaitForUpdateAndArriveInOrder)
{
    PfSoundSystem* pSystem = _pfSystemTestCapture(128);
    // With blocks of 1024 frames, 512 frames end inside the first block and 1536 inside the
    // second, while the loop ends only when stopped.
    PfSound* pShort = _pfSystemTestSine(pSystem, 512, PfMode::OneShot | PfMode::Is2D);
    PfSound* pLonger = _pfSystemTestSine(pSystem, 1536, PfMode::OneShot | PfMode::Is2D);
    PfSound* pLoop = _pfSystemTestSine(pSystem, 4800, PfMode::Loop | PfMode::Is2D);
    static char s_szA[] = "A", s_szB[] = "B", s_szC[] = "C";
    // Started in the order C, B, A; they end A (first block), B (second), C (stopped).
    PfChannel* apChannels[3] = {};
    PfSound* apSounds[3] = { pLoop, pLonger, pShort };
    char* aszNames[3] = { s_szC, s_szB, s_szA };
    // Starting in the reverse of the ending order shows that notices follow the order of the ends,
    // not that of the starts or slots.
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(pSystem->playSound(-1, apSounds[i], false, &apChannels[i]), PfErr::Ok);
        ASSERT_EQ(apChannels[i]->setCallback(&_pfSystemTestChannelEnd), PfErr::Ok);
        ASSERT_EQ(apChannels[i]->setUserData(aszNames[i]), PfErr::Ok);
    }
    g_vsPfSystemTestLog.clear();
    _pfSystemTestMix(pSystem, 1024);
    _pfSystemTestMix(pSystem, 1024);
    ASSERT_EQ(apChannels[0]->stop(), PfErr::Ok);
    EXPECT_TRUE(g_vsPfSystemTestLog.empty());       // the mixer calls nothing back
    ASSERT_EQ(pSystem->update(), PfErr::Ok);
    EXPECT_EQ(g_vsPfSystemTestLog, (std::vector<std::string> { "end 0 A", "end 0 B", "end 0 C" }));
    ASSERT_EQ(pSystem->update(), PfErr::Ok);
    // Each end is delivered once; a second update adds nothing.
    EXPECT_EQ(g_vsPfSystemTestLog.size(), 3u);
    void* pData = nullptr;
    EXPECT_EQ(apChannels[2]->getUserData(&pData), PfErr::InvalidHandle);   // only inside its own callback
    pSystem->release();
}

TEST(PfSoundSystem, EndedChannelsHandleNeverReachesTheChannelThatReusedItsSlot)
{
    // With a single channel, the second play has to reuse the slot of the first.
    PfSoundSystem* pSystem = _pfSystemTestCapture(1);
    PfSound* pSound = _pfSystemTestSine(pSystem, 4800, PfMode::Loop | PfMode::Is2D);
    PfChannel* pOld = nullptr;
    PfChannel* pNew = nullptr;
    ASSERT_EQ(pSystem->playSound(-1, pSound, false, &pOld), PfErr::Ok);
    ASSERT_EQ(pOld->stop(), PfErr::Ok);
    ASSERT_EQ(pSystem->playSound(-1, pSound, false, &pNew), PfErr::Ok);   // the only slot again
    unsigned uMs = 0;
    void* pData = nullptr;
    // Volume 0, the pause or the lower frequency would alter the mix below if any of them reached
    // the new channel.
    for (PfResult iResult : { pOld->setVolume(0.0f), pOld->setPaused(true), pOld->setFrequency(1000.0f),
                              pOld->stop(), pOld->getPosition(&uMs), pOld->getUserData(&pData) })
        EXPECT_EQ(iResult, PfErr::InvalidHandle);
    const std::vector<float> vOut = _pfSystemTestMix(pSystem, 4800);
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) = 0.35355, so the new channel plays at
    // full level.
    EXPECT_NEAR(PfSoundTest::Rms(vOut, 0, 0, 4800), 0.35355, 0.001);
    EXPECT_EQ(pNew->getPosition(&uMs), PfErr::Ok);
    EXPECT_EQ(uMs, 0u);                             // 4800 frames: one whole loop
    pSystem->release();
}

TEST(PfSoundSystem, AllChannelsBusyTakesTheLeastImportantOldestOne)
{
    PfSoundSystem* pSystem = _pfSystemTestCapture(4);
    PfSound* pSound = _pfSystemTestSine(pSystem, 4800, PfMode::Loop | PfMode::Is2D);
    PfChannel* apChannels[4] = {};
    // A larger number means less important. Channels 1 and 2 tie at 200, and channel 1 is taken
    // because it started earlier.
    const int aiPriorities[4] = { 10, 200, 200, 50 };
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_EQ(pSystem->playSound(-1, pSound, true, &apChannels[i]), PfErr::Ok);
        ASSERT_EQ(apChannels[i]->setPriority(aiPriorities[i]), PfErr::Ok);
        ASSERT_EQ(apChannels[i]->setCallback(&_pfSystemTestChannelEnd), PfErr::Ok);
    }
    PfChannel* pNew = nullptr;
    ASSERT_EQ(pSystem->playSound(-1, pSound, true, &pNew), PfErr::Ok);
    unsigned uMs = 0;
    EXPECT_EQ(apChannels[1]->getPosition(&uMs), PfErr::InvalidHandle);
    for (PfChannel* pChannel : { apChannels[0], apChannels[2], apChannels[3], pNew })
        EXPECT_EQ(pChannel->getPosition(&uMs), PfErr::Ok);
    g_vsPfSystemTestLog.clear();
    ASSERT_EQ(pSystem->update(), PfErr::Ok);
    // No user data was set on the taken channel, hence the "?".
    EXPECT_EQ(g_vsPfSystemTestLog, std::vector<std::string> { "end 0 ?" });   // the taken channel ended
    // Every channel more important than a new sound: the play is refused.
    ASSERT_EQ(apChannels[2]->setPriority(100), PfErr::Ok);
    // The priorities are now 10, 100, 50 and 127, all more important than the 128 a new channel
    // starts with, so there is none to take.
    ASSERT_EQ(pNew->setPriority(127), PfErr::Ok);
    PfChannel* pRefused = nullptr;
    EXPECT_EQ(pSystem->playSound(-1, pSound, true, &pRefused), PfErr::ChannelAlloc);
    EXPECT_EQ(pRefused, nullptr);
    int iPlaying = 0;
    ASSERT_EQ(pSystem->getChannelsPlaying(&iPlaying), PfErr::Ok);
    // The refused play must not have ended any channel.
    EXPECT_EQ(iPlaying, 4);
    pSystem->release();
}

TEST(PfSoundSystem, RawPcmFromMemoryPlaysItsSamples)
{
    PfSoundSystem* pSystem = _pfSystemTestCapture(8);
    std::vector<uint8_t> vPcm;
    const int16_t aiFrames[4][2] = { { 8192, -8192 }, { 16384, 0 }, { -16384, 4096 }, { 0, 0 } };
    // Writes each sample low byte first: -8192 is 0xE000 and becomes 0x00, 0xE0.
    for (const auto& rFrame : aiFrames)
        for (int16_t i : rFrame)
            vPcm.insert(vPcm.end(), { uint8_t(i & 0xff), uint8_t(uint16_t(i) >> 8) });
    PfCreateSoundExInfo oRaw;
    oRaw.m_iNumChannels = 2;
    oRaw.m_iDefaultFrequency = 24000;
    oRaw.m_eFormat = PfFormat_Pcm16;
    PfSound* pSound = nullptr;
    ASSERT_EQ(PfSoundTest::CreateFromMemory(pSystem, vPcm, 0x1828, &pSound, &oRaw),
              PfErr::Ok);
    ASSERT_EQ(pSound->setMode(PfMode::LinearRolloff), PfErr::Ok);
    float fRate = 0;
    ASSERT_EQ(pSound->getDefaults(&fRate, nullptr, nullptr, nullptr), PfErr::Ok);
    EXPECT_EQ(fRate, 24000.0f);
    // The channel argument may be null when the caller needs no handle.
    ASSERT_EQ(pSystem->playSound(-1, pSound, false, nullptr), PfErr::Ok);
    const std::vector<float> vOut = _pfSystemTestMix(pSystem, 8);
    // At half the mixing rate: every second frame is a source frame, those between their mean.
    const float afExpected[8][2] = { { 0.25f, -0.25f }, { 0.375f, -0.125f }, { 0.5f, 0.0f }, { 0.0f, 0.0625f },
                                     { -0.5f, 0.125f }, { -0.25f, 0.0625f }, { 0.0f, 0.0f }, { 0.0f, 0.0f } };
    // Samples are scaled by 1/32768, so 8192 gives 0.25 and 16384 gives 0.5, with 0.375 between
    // them. The last output frame lies past the final source frame, and since that one is zero it
    // shows the sound fading to silence without reading stray data.
    for (int k = 0; k < 8; ++k)
    {
        EXPECT_FLOAT_EQ(vOut[2 * size_t(k)], afExpected[k][0]) << k;
        EXPECT_FLOAT_EQ(vOut[2 * size_t(k) + 1], afExpected[k][1]) << k;
    }
    PfSound* pBad = nullptr;
    // Only the size field changes in the record; its format fields stay as they were accepted
    // above.
    oRaw.m_iSize = 12;                              // a record from another layout
    EXPECT_EQ(PfSoundTest::CreateFromMemory(pSystem, vPcm, PfMode::OpenRaw, &pBad, &oRaw), PfErr::BadExInfo);
    EXPECT_EQ(pBad, nullptr);
    pSystem->release();
}

TEST(PfSoundSystem, DummyDeviceInitsPlaysNotifiesAndReleases)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);        // as the tests' environment has it: no sound card needed
    PfSoundSystem* pSystem = nullptr;
    ASSERT_EQ(PfSoundSystemCreate(&pSystem), PfErr::Ok);
    int iDrivers = 0;
    ASSERT_EQ(pSystem->getNumDrivers(&iDrivers), PfErr::Ok);
    ASSERT_GE(iDrivers, 1);
    char szName[128] = {};
    ASSERT_EQ(pSystem->getDriverInfo(0, szName, sizeof(szName), nullptr), PfErr::Ok);
    EXPECT_STREQ(szName, "default");
    ASSERT_EQ(pSystem->init(128, PfInit::RightHanded3D, nullptr), PfErr::Ok);
    ASSERT_EQ(pSystem->setCallback(&_pfSystemTestSystemEvent), PfErr::Ok);
    PfSound* pSound = _pfSystemTestSine(pSystem, 2048, PfMode::OneShot | PfMode::Is2D);
    PfChannel* pChannel = nullptr;
    static char s_szEnd[] = "played";
    ASSERT_EQ(pSystem->playSound(-1, pSound, false, &pChannel), PfErr::Ok);
    ASSERT_EQ(pChannel->setCallback(&_pfSystemTestChannelEnd), PfErr::Ok);
    ASSERT_EQ(pChannel->setUserData(s_szEnd), PfErr::Ok);
    g_vsPfSystemTestLog.clear();
    // SDL's thread mixes at real-time pace: 43 ms of sound, waited for at most 20 s.
    unsigned uMs = 0;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The handle turns invalid as soon as the mixer ends the channel, without any update, so
    // polling the position is enough to wait for the end.
    while (pChannel->getPosition(&uMs) == PfErr::Ok && std::chrono::steady_clock::now() < tEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Tells a real end from a loop that merely ran out of time.
    ASSERT_EQ(pChannel->getPosition(&uMs), PfErr::InvalidHandle);
    SDL_Event oEvent {};
    oEvent.type = SDL_AUDIODEVICEADDED;
    // SDL_PushEvent returns 1 when the event was queued, 0 when it was filtered out and a negative
    // value on error.
    ASSERT_EQ(SDL_PushEvent(&oEvent), 1);
    oEvent.type = SDL_AUDIODEVICEREMOVED;
    // The removal names the device this system opened, whose id is only found in the internal
    // class.
    oEvent.adevice.which = PfSoundImplOf(pSystem)->m_uDevice;
    ASSERT_EQ(SDL_PushEvent(&oEvent), 1);
    EXPECT_TRUE(g_vsPfSystemTestLog.empty());
    ASSERT_EQ(pSystem->update(), PfErr::Ok);
    // The channel ended before the events were pushed, so its notice comes first, then the two
    // device notices in the order of the events.
    EXPECT_EQ(g_vsPfSystemTestLog, (std::vector<std::string> { "end 0 played", "device 0", "device 1" }));
    EXPECT_EQ(pSystem->release(), PfErr::Ok);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);     // the device is closed, the subsystem let go
}

TEST(PfSoundSystem, RefusedAudioSubsystemLeavesNoDriver)
{
    // SDL reads this variable when its audio subsystem starts, and an unknown name makes that
    // start fail.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    PfSoundSystem* pSystem = nullptr;
    ASSERT_EQ(PfSoundSystemCreate(&pSystem), PfErr::Ok);
    int iDrivers = -1;
    // Having no output is reported as a count of zero, not as an error; only init fails.
    ASSERT_EQ(pSystem->getNumDrivers(&iDrivers), PfErr::Ok);
    EXPECT_EQ(iDrivers, 0);
    EXPECT_EQ(pSystem->init(128, PfInit::RightHanded3D, nullptr), PfErr::OutputNone);
    // Still allowed, because the failed init left the system uninitialized; a program can thus
    // fall back to silence on the same system.
    ASSERT_EQ(pSystem->setOutput(PfOutput_NoSound), PfErr::Ok);
    EXPECT_EQ(pSystem->init(128, PfInit::RightHanded3D, nullptr), PfErr::Ok);
    EXPECT_EQ(pSystem->release(), PfErr::Ok);
    // The environment belongs to the whole process, so later tests need the dummy driver back.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}
