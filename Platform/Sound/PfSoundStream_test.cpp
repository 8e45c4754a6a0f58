/*
 * Tests streamed and non-blocking sounds on a real sound system whose output is the capture sink.
 * No audio device pulls samples: the test thread mixes the blocks itself, so a channel moves on
 * just when a test asks for a block, while decoding and loading run on the library's own threads.
 * The tests check both sides of that hand-over: what is heard, and which position and open state
 * are reported while a ring runs dry, refills or ends, or while a file is still being opened.
 * Waits for a state or for sound are polled with a 20 s limit, so a stalled thread shows up as a
 * failed check.
 */
#include "Platform/Sound/PfSound.h"
#include "Platform/Sound/PfSound_local.h"
#include "Platform/Sound/PfSound_testutil.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
    // Frames per mixed block, about 21.3 ms at 48 kHz. A buffer needs twice as many floats, left
    // and right interleaved.
    constexpr unsigned c_uPfStreamTestBlock = 1024;

    // Gives each test its own initialised system. A failed assertion in SetUp skips the test body,
    // but googletest still runs TearDown.
    class PfSoundStreams : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // The system's constructor reads this switch to pick its output, so it has to be set
            // before PfSoundSystemCreate.
            PfSoundTest::UseCaptureSink(true);
            ASSERT_EQ(PfSoundSystemCreate(&m_pSystem), PfErr::Ok);
            ASSERT_EQ(m_pSystem->init(128, PfInit::RightHanded3D, nullptr), PfErr::Ok);
            // The hooks are shared by the whole process, so they return to their defaults here.
            // The system made above keeps the capture output it was built with.
            PfSoundTest::ResetHooks();
        }
        void TearDown() override
        {
            // Still null when the creation failed.
            if (m_pSystem)
            {
                EXPECT_EQ(m_pSystem->release(), PfErr::Ok);
            }
        }

        // Mixes the next block on the calling thread. No device mixes in capture mode, so one call
        // moves a 48 kHz sound at its normal frequency on by 1024 frames.
        std::vector<float> Mix()
        {
            std::vector<float> vOut(2 * c_uPfStreamTestBlock);
            EXPECT_EQ(PfSoundTest::MixFrames(m_pSystem, vOut.data(), c_uPfStreamTestBlock), PfErr::Ok);
            return vOut;
        }

        // Waits at most 20 s for the sound to leave the loading state.
        static PfOpenState Opened(PfSound* a_pSound)
        {
            PfOpenState eState = PfOpenState_Loading;
            const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            // A failing getOpenState ends the wait as well. After a timeout the result is still
            // Loading, which the callers' comparison with Ready or Error turns into a failure.
            while (a_pSound->getOpenState(&eState) == PfErr::Ok && eState == PfOpenState_Loading &&
                   std::chrono::steady_clock::now() < tEnd)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return eState;
        }

        PfSoundSystem* m_pSystem = nullptr;
    };

    // The shortest stretch, in frames, of one side where no sample reaches a_fLevel.
    size_t _pfStreamTestLongestQuiet(const std::vector<float>& a_vStereo, float a_fLevel)
    {
        // uRun counts neighbouring left samples below the level and drops to 0 at the first one
        // that reaches it; uLongest keeps the greatest run. Both start at 0 in each call, so a
        // quiet stretch across two blocks is measured in two parts.
        size_t uLongest = 0, uRun = 0;
        for (size_t i = 0; i < a_vStereo.size(); i += 2)
        {
            uRun = std::fabs(a_vStereo[i]) < a_fLevel ? uRun + 1 : 0;
            uLongest = std::max(uLongest, uRun);
        }
        return uLongest;
    }
}

TEST_F(PfSoundStreams, LoopingOggStreamPlaysOnWithoutUpdateAtRealTimePace)
{
    // 1.25 s of sine, looping: 2 s of play reads past the end and past the ring.
    const std::vector<uint8_t> vOgg = PfSoundTest::EncodeOgg(PfSoundTest::Sine(1000.0, 48000, 60000, 0.5f), 1, 48000);
    PfSound* pStream = nullptr;
    PfCreateSoundExInfo oInfo;
    // The memory address is passed in place of a file name and carries no size, so the size goes
    // in here.
    oInfo.m_uLength = uint32_t(vOgg.size());
    ASSERT_EQ(m_pSystem->createStream(reinterpret_cast<const char*>(vOgg.data()), 202 | PfMode::OpenMemory, &oInfo, &pStream),
              PfErr::Ok);
    unsigned uLength = 0;
    ASSERT_EQ(pStream->getLength(&uLength), PfErr::Ok);
    // 60000 frames at 48 kHz are 1250 ms.
    EXPECT_EQ(uLength, 1250u);
    PfChannel* pChannel = nullptr;
    ASSERT_EQ(m_pSystem->playSound(-1, pStream, false, &pChannel), PfErr::Ok);
    PfChannel* pSecond = nullptr;
    // One stream feeds one channel at a time: a second play is refused while the first is running.
    EXPECT_EQ(m_pSystem->playSound(-1, pStream, false, &pSecond), PfErr::StreamBusy);
    constexpr unsigned c_uBlocks = 94;              // 2005 ms
    // 94 * 1024 = 96256 frames, more than the ring holds, so the test cannot pass on the first
    // filling alone. The stream thread has to refill the ring with no call to update.
    static_assert(c_uBlocks * c_uPfStreamTestBlock > PfStreamRing::c_uFrames);
    const auto tStart = std::chrono::steady_clock::now();
    size_t uQuiet = 0;
    for (unsigned b = 0; b < c_uBlocks; ++b)
    {
        // Each block is timed from tStart, so oversleeping does not add up; block 1 is due at
        // 21333 us. The 64-bit product matters: 93 * 1024 * 1000000 does not fit in 32 bits.
        std::this_thread::sleep_until(tStart + std::chrono::microseconds(uint64_t(b) * c_uPfStreamTestBlock * 1000000 / 48000));
        // A 1000 Hz sine has a period of 48 frames and at amplitude 0.5 stays below 0.25 for about
        // 8 frames around each zero crossing. A longer run means missing samples.
        uQuiet = std::max(uQuiet, _pfStreamTestLongestQuiet(Mix(), 0.25f));
    }
    EXPECT_LT(uQuiet, 24u);                         // no gap: half a period is the longest quiet stretch of a sine
    unsigned uMs = 0;
    ASSERT_EQ(pChannel->getPosition(&uMs), PfErr::Ok);
    // 96256 % 60000 leaves 36256 frames, so 755 ms is expected: the position counts from the
    // loop's start, not from the start of play.
    EXPECT_EQ(uMs, (c_uBlocks * c_uPfStreamTestBlock) % 60000 * 1000 / 48000);   // 2005 ms, looped once
}

TEST_F(PfSoundStreams, StarvedStreamMixesSilenceAndHoldsItsPosition)
{
    // Three seconds are 144000 frames, well beyond the ring, so the silence below comes from
    // starvation and not from the end of the sound.
    const std::vector<uint8_t> vWav =
        PfSoundTest::WriteWav(PfSoundTest::Sine(1000.0, 48000, 3 * 48000, 0.5f), 1, 48000, 16);
    PfSound* pStream = nullptr;
    ASSERT_EQ(PfSoundTest::CreateFromMemory(m_pSystem, vWav, 201, &pStream), PfErr::Ok);
    PfChannel* pChannel = nullptr;
    ASSERT_EQ(m_pSystem->playSound(-1, pStream, false, &pChannel), PfErr::Ok);
    // At eight times the rate one block uses up 8 * 1024 = 8192 source frames, which empties the
    // ring in a few calls.
    ASSERT_EQ(pChannel->setFrequency(8 * 48000), PfErr::Ok);
    // The decode lock is not part of the public interface, so the test reaches through to the
    // implementation.
    PfStream& rStream = *static_cast<PfSoundImpl*>(pStream)->m_pStream;
    unsigned uHeld = 0, uNow = 0;
    {
        // The stream thread cannot decode while the test holds the stream.
        std::lock_guard<std::mutex> oHold(rStream.m_oDecodeLock);
        for (int i = 0; i < 8; ++i)                 // 8 blocks at 8x read the ring's 65536 frames
            EXPECT_GT(PfSoundTest::Rms(Mix(), 0, 0, c_uPfStreamTestBlock), 0.3) << i;
        ASSERT_EQ(pChannel->getPosition(&uHeld), PfErr::Ok);
        // With the ring empty the blocks must be exactly silent, and the channel must neither end
        // nor skip ahead.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(PfSoundTest::Rms(Mix(), 0, 0, c_uPfStreamTestBlock), 0.0);
        ASSERT_EQ(pChannel->getPosition(&uNow), PfErr::Ok);
        EXPECT_EQ(uNow, uHeld);
    }
    // Woken by the mixer, the stream thread refills the ring: the sound comes back where it stopped.
    double dRms = 0.0;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The lock has to be released before this loop, or the refill could not start. Silent blocks
    // do not move the position, so the number of tries does not change the result.
    while (dRms == 0.0 && std::chrono::steady_clock::now() < tEnd)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        dRms = PfSoundTest::Rms(Mix(), 0, 0, c_uPfStreamTestBlock);
    }
    EXPECT_GT(dRms, 0.3);
    ASSERT_EQ(pChannel->getPosition(&uNow), PfErr::Ok);
    // Exactly one audible block was mixed since uHeld: 8192 frames, or 170.7 ms. Both positions
    // are cut to whole milliseconds, hence the tolerance of 1.
    EXPECT_NEAR(double(uNow), uHeld + 8 * c_uPfStreamTestBlock * 1000 / 48000.0, 1.0);   // whole milliseconds
}

TEST_F(PfSoundStreams, OneShotStreamEndsAndPlaysAgainFromTheStart)
{
    const std::vector<uint8_t> vWav = PfSoundTest::WriteWav(PfSoundTest::Sine(1000.0, 48000, 5000, 0.5f), 1, 48000, 16);
    PfSound* pStream = nullptr;
    ASSERT_EQ(PfSoundTest::CreateFromMemory(m_pSystem, vWav, 201, &pStream), PfErr::Ok);
    PfChannel* pChannel = nullptr;
    ASSERT_EQ(m_pSystem->playSound(-1, pStream, false, &pChannel), PfErr::Ok);
    ASSERT_EQ(pChannel->setLoopCount(3), PfErr::Ok);   // a one-shot stream ignores it
    const std::vector<float> vFirst = Mix();
    int iBlocks = 1;
    unsigned uMs = 0;
    // Once the channel has ended its handle no longer resolves and getPosition fails, which ends
    // the loop. The limit of 20 stops a stream that would go on looping.
    while (pChannel->getPosition(&uMs) == PfErr::Ok && iBlocks < 20)
    {
        Mix();
        ++iBlocks;
    }
    // Four blocks give 4096 frames, so the channel runs out within the fifth.
    EXPECT_EQ(iBlocks, 5);                          // 4999 frames: the last frame has no successor to blend with
    PfOpenState eState;
    ASSERT_EQ(pStream->getOpenState(&eState), PfErr::Ok);
    EXPECT_EQ(eState, PfOpenState_Ready);
    // The play that ended left its handle stale, so pChannel is replaced by the new one.
    ASSERT_EQ(m_pSystem->playSound(-1, pStream, false, &pChannel), PfErr::Ok);
    ASSERT_EQ(pStream->getOpenState(&eState), PfErr::Ok);
    EXPECT_EQ(eState, PfOpenState_Playing);
    // The ring refills on the stream thread; until then the channel waits at its start.
    std::vector<float> vAgain = Mix();
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (PfSoundTest::Rms(vAgain, 0, 0, c_uPfStreamTestBlock) == 0.0 && std::chrono::steady_clock::now() < tEnd)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        vAgain = Mix();
    }
    // The samples must match exactly, so the first audible block has to begin at frame 0 with
    // nothing lost during the wait.
    EXPECT_EQ(vAgain, vFirst);
}

TEST_F(PfSoundStreams, NonBlockingOpenEndsReadyOrInError)
{
    const std::vector<float> vSine = PfSoundTest::Sine(1000.0, 48000, 4800, 0.5f);
    const std::vector<uint8_t> vWav = PfSoundTest::WriteWav(vSine, 1, 48000, 16);
    // The process id keeps test processes that share a directory from using the same file.
    const std::string sPath = "PfSoundStreams_" + std::to_string(getpid()) + ".wav";
    FILE* pFile = std::fopen(sPath.c_str(), "wb");
    ASSERT_NE(pFile, nullptr);
    std::fwrite(vWav.data(), 1, vWav.size(), pFile);
    std::fclose(pFile);
    const std::vector<uint8_t> vMp3 = { 'I', 'D', '3', 4, 0, 0, 0, 0, 0, 0, 0xff, 0xfb, 0x90, 0x64, 0, 0 };
    // A row with an empty sPath is opened from vBytes, any other from the file at sPath.
    struct Row { const char* szName; std::vector<uint8_t> vBytes; std::string sPath; unsigned uMode; PfOpenState eEnd; };
    const Row aRows[] = {
        { "wav file", {}, sPath, 0x210122 | PfMode::Is2D, PfOpenState_Ready },
        { "ogg sample", PfSoundTest::EncodeOgg(vSine, 1, 48000), "", 0x210121 | PfMode::Is3D, PfOpenState_Ready },
        { "ogg stream", PfSoundTest::EncodeOgg(vSine, 1, 48000), "", 202, PfOpenState_Ready },
        { "mp3", vMp3, "", 0x210122 | PfMode::Is2D, PfOpenState_Error },
        { "cut wav", std::vector<uint8_t>(vWav.begin(), vWav.end() - 100), "", 0x210122, PfOpenState_Error },
        { "missing file", {}, sPath + ".missing", 0x210122 | PfMode::Is2D, PfOpenState_Error },
    };
    for (const Row& r : aRows)
    {
        SCOPED_TRACE(r.szName);
        PfSound* pSound = nullptr;
        const unsigned uMode = r.uMode | PfMode::NonBlocking;
        // Even the rows that cannot be opened return Ok here: with NonBlocking the failure appears
        // later, in the open state.
        ASSERT_EQ(r.sPath.empty() ? PfSoundTest::CreateFromMemory(m_pSystem, r.vBytes, uMode, &pSound)
                                  : m_pSystem->createSound(r.sPath.c_str(), uMode, nullptr, &pSound),
                  PfErr::Ok);
        ASSERT_NE(pSound, nullptr);
        ASSERT_EQ(Opened(pSound), r.eEnd);
        PfChannel* pChannel = nullptr;
        unsigned uLength = 0;
        if (r.eEnd == PfOpenState_Error)
        {
            // A sound whose open failed remains a valid object that refuses use with NotReady and
            // still has to be released.
            EXPECT_EQ(m_pSystem->playSound(-1, pSound, false, &pChannel), PfErr::NotReady);
            EXPECT_EQ(pSound->getLength(&uLength), PfErr::NotReady);
        }
        else
        {
            EXPECT_EQ(pSound->getLength(&uLength), PfErr::Ok);
            EXPECT_EQ(uLength, 100u);
            ASSERT_EQ(m_pSystem->playSound(-1, pSound, false, &pChannel), PfErr::Ok);
            PfOpenState eState;
            ASSERT_EQ(pSound->getOpenState(&eState), PfErr::Ok);
            EXPECT_EQ(eState, PfOpenState_Playing);
            // Stopping the channel is enough to bring the sound from Playing back to Ready.
            ASSERT_EQ(pChannel->stop(), PfErr::Ok);
            ASSERT_EQ(pSound->getOpenState(&eState), PfErr::Ok);
            EXPECT_EQ(eState, PfOpenState_Ready);
        }
        EXPECT_EQ(pSound->release(), PfErr::Ok);
    }
    std::remove(sPath.c_str());
}

TEST_F(PfSoundStreams, NonBlockingOpenReturnsWhileTheLoaderWaitsForItsFile)
{
    // A named pipe holds the loader in its open until the test opens the other end.
    const std::string sPipe = "PfSoundStreams_" + std::to_string(getpid()) + ".pipe";
    ASSERT_EQ(mkfifo(sPipe.c_str(), 0600), 0);
    PfSoundSystemImpl& rSystem = *PfSoundImplOf(m_pSystem);
    // The first pass lets the open run to its end, the second releases the sound while the loader
    // is inside it.
    for (bool bReleaseWhileLoading : { false, true })
    {
        SCOPED_TRACE(bReleaseWhileLoading);
        PfSound* pSound = nullptr;
        ASSERT_EQ(m_pSystem->createSound(sPipe.c_str(), 0x210122 | PfMode::Is2D | PfMode::NonBlocking, nullptr, &pSound),
                  PfErr::Ok);
        bool bTaken = false;
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Waits until the loader has taken this sound. Without that, the release below could meet
        // a sound that is still queued, which is another case.
        while (!bTaken && std::chrono::steady_clock::now() < tEnd)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            std::lock_guard<std::mutex> oLock(rSystem.m_oLoadLock);
            bTaken = rSystem.m_pLoading == pSound;
        }
        ASSERT_TRUE(bTaken);
        PfOpenState eState;
        ASSERT_EQ(pSound->getOpenState(&eState), PfErr::Ok);
        EXPECT_EQ(eState, PfOpenState_Loading);
        PfChannel* pChannel = nullptr;
        EXPECT_EQ(m_pSystem->playSound(-1, pSound, false, &pChannel), PfErr::NotReady);
        if (bReleaseWhileLoading)
        {
            EXPECT_EQ(pSound->release(), PfErr::Ok);   // the loader frees it once its open ends
        }
        // Opening a pipe for writing waits in turn for its reader, so the two opens meet here.
        // Closing it at once gives the loader an end of file.
        FILE* pWriter = std::fopen(sPipe.c_str(), "wb");
        ASSERT_NE(pWriter, nullptr);
        std::fclose(pWriter);
        // After the early release pSound may already be freed, so it must not be touched on that
        // pass.
        if (!bReleaseWhileLoading)
        {
            // A pipe cannot be measured before it is read: the open fails, cleanly.
            EXPECT_EQ(Opened(pSound), PfOpenState_Error);
            EXPECT_EQ(pSound->release(), PfErr::Ok);
        }
    }
    std::remove(sPipe.c_str());
}
