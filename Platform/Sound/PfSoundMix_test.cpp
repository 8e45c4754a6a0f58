/*
 * Drives the sound system through its public calls with a capture sink in place, pulls mixed
 * stereo frames on demand and judges them mainly by their RMS level. The codec-parametrised tests
 * share a fixture: it sets up one system per test, loads a sine as WAV or Ogg, and each test plays
 * it on a channel and mixes block after block. Sound advances with the frames a test asks for, so
 * what is set between playSound and the next mix holds from the first frame. The compressor tests
 * render through a fresh system per variant instead and compare whole renders with each other.
 */
#include "Platform/Sound/PfSound.h"
#include "Platform/Sound/PfSound_testutil.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The RMS of a sine is its amplitude over the square root of two: 0.5 / 1.41421356 =
    // 0.35355339.
    constexpr double c_dPfMixTestSineRms = 0.35355339;   // a sine of amplitude 0.5
    // Frames per mixed block, about 21.3 ms at 48 kHz. The tests that count blocks pick their
    // sound lengths as multiples of it, so changing it changes their expected counts.
    constexpr unsigned c_uPfMixTestBlock = 1024;

    // Both codecs are fed the same samples, so one set of expectations serves both and only the
    // tolerance differs.
    enum class PfMixTestCodec { Wav, Ogg };

    // A capture system mixing fixtures written by the test's own WAV writer or Ogg encoder.
    class PfSoundCapture : public ::testing::TestWithParam<PfMixTestCodec>
    {
    protected:
        // The capture sink has to be chosen before the system is created. A fatal failure here
        // skips the test body, yet TearDown still runs.
        void SetUp() override
        {
            PfSoundTest::UseCaptureSink(true);
            ASSERT_EQ(PfSoundSystemCreate(&m_pSystem), PfErr::Ok);
            ASSERT_EQ(m_pSystem->init(128, PfInit::RightHanded3D, nullptr), PfErr::Ok);
        }
        // The pointer is null when SetUp failed at creation, hence the check. The hooks are reset
        // last, after the system that was made under them is gone.
        void TearDown() override
        {
            if (m_pSystem)
            {
                EXPECT_EQ(m_pSystem->release(), PfErr::Ok);
            }
            PfSoundTest::ResetHooks();
        }

        // A 1 kHz sine of amplitude 0.5 at 48 kHz.
        PfSound* LoadSine(size_t a_uFrames, unsigned a_uMode)
        {
            // One period is 48 frames, so 4800 frames hold exactly 100 periods and loop without a
            // jump in the waveform.
            const std::vector<float> vSine = PfSoundTest::Sine(1000.0, 48000, a_uFrames, 0.5f);
            const std::vector<uint8_t> vBytes = GetParam() == PfMixTestCodec::Wav
                                                    ? PfSoundTest::WriteWav(vSine, 1, 48000, 16)
                                                    : PfSoundTest::EncodeOgg(vSine, 1, 48000);
            PfSound* pSound = nullptr;
            // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
            // returning void.
            EXPECT_EQ(PfSoundTest::CreateFromMemory(m_pSystem, vBytes, a_uMode, &pSound), PfErr::Ok);
            return pSound;
        }

        // Returns interleaved left and right samples, two floats per frame. Each call consumes
        // sound: playing channels move on by that many output frames.
        std::vector<float> Mix(unsigned a_uFrames = c_uPfMixTestBlock)
        {
            std::vector<float> vOut(2 * a_uFrames);
            EXPECT_EQ(PfSoundTest::MixFrames(m_pSystem, vOut.data(), a_uFrames), PfErr::Ok);
            return vOut;
        }

        // Only the result code matters: getPosition answers InvalidHandle once the channel has
        // ended. A paused channel still counts as playing.
        static bool Playing(PfChannel* a_pChannel)
        {
            unsigned uMs = 0;
            return a_pChannel->getPosition(&uMs) == PfErr::Ok;
        }

        // Ogg is lossy, so it gets ten times the margin of 16-bit WAV: 2 % against 0.2 %.
        double Tolerance() const { return GetParam() == PfMixTestCodec::Wav ? 0.002 : 0.02; }   // relative

        PfSoundSystem* m_pSystem = nullptr;
    };
}

// Runs each TEST_P of the fixture once per codec.
INSTANTIATE_TEST_SUITE_P(Codecs, PfSoundCapture, ::testing::Values(PfMixTestCodec::Wav, PfMixTestCodec::Ogg),
                         [](const ::testing::TestParamInfo<PfMixTestCodec>& a_rInfo) {
                             // These names become part of the test names, which allow only
                             // letters, digits and underscores.
                             return a_rInfo.param == PfMixTestCodec::Wav ? "Wav" : "Ogg";
                         });

TEST_P(PfSoundCapture, TwoDMonoPlaysOnBothSidesScaledByEveryVolume)
{
    PfSound* pSound = LoadSine(4800, PfMode::Loop | PfMode::Is2D);
    PfSoundGroup* pSoundGroup = nullptr;
    PfChannelGroup* pChannelGroup = nullptr;
    ASSERT_EQ(m_pSystem->createSoundGroup("sound", &pSoundGroup), PfErr::Ok);
    ASSERT_EQ(m_pSystem->createChannelGroup(nullptr, &pChannelGroup), PfErr::Ok);
    ASSERT_EQ(pSound->setSoundGroup(pSoundGroup), PfErr::Ok);
    struct Row { float fChannel, fChannelGroup, fSoundGroup; };
    // The first row is the reference, the next three move one volume each, and the last shows that
    // the three multiply: 0.5 * 0.5 * 0.5 = 0.125, an RMS of about 0.044.
    for (const Row& r : { Row { 1, 1, 1 }, Row { 0.5f, 1, 1 }, Row { 1, 0.5f, 1 }, Row { 1, 1, 0.25f },
                          Row { 0.5f, 0.5f, 0.5f } })
    {
        SCOPED_TRACE(testing::Message() << r.fChannel << " " << r.fChannelGroup << " " << r.fSoundGroup);
        PfChannel* pChannel = nullptr;
        // Started paused so that all volumes are in place before a frame is heard.
        ASSERT_EQ(m_pSystem->playSound(-1, pSound, true, &pChannel), PfErr::Ok);
        ASSERT_EQ(pChannel->setVolume(r.fChannel), PfErr::Ok);
        ASSERT_EQ(pChannel->setChannelGroup(pChannelGroup), PfErr::Ok);
        ASSERT_EQ(pChannelGroup->setVolume(r.fChannelGroup), PfErr::Ok);
        ASSERT_EQ(pSoundGroup->setVolume(r.fSoundGroup), PfErr::Ok);
        ASSERT_EQ(pChannel->setPaused(false), PfErr::Ok);
        const std::vector<float> vOut = Mix(4096);
        const double dExpected = c_dPfMixTestSineRms * r.fChannel * r.fChannelGroup * r.fSoundGroup;
        // Skips the first 1024 frames and measures the other 3072, which are 64 whole periods, so
        // no partial period skews the RMS.
        EXPECT_NEAR(PfSoundTest::Rms(vOut, 0, 1024, 3072), dExpected, dExpected * Tolerance());
        EXPECT_NEAR(PfSoundTest::Rms(vOut, 1, 1024, 3072), dExpected, dExpected * Tolerance());
        // Without this the looping channel would add itself to the next row's mix.
        ASSERT_EQ(pChannel->stop(), PfErr::Ok);
    }
}

TEST_P(PfSoundCapture, FrequencyScalesTheDuration)
{
    PfSound* pSound = LoadSine(2048, PfMode::OneShot | PfMode::Is2D);
    float fDefault = 0.0f;
    ASSERT_EQ(pSound->getDefaults(&fDefault, nullptr, nullptr, nullptr), PfErr::Ok);
    EXPECT_EQ(fDefault, 48000.0f);
    unsigned uLength = 0;
    ASSERT_EQ(pSound->getLength(&uLength), PfErr::Ok);
    // 2048 * 1000 / 48000 is 42.67, and the integer division drops the fraction.
    EXPECT_EQ(uLength, 42u);                        // 2048 frames at 48 kHz
    struct Row { float fFactor; int iBlocks; };
    // 2048 source frames last 2048 / factor output frames: 2048, 1024 and 4096, which are 2, 1 and
    // 4 blocks.
    for (const Row& r : { Row { 1.0f, 2 }, Row { 2.0f, 1 }, Row { 0.5f, 4 } })
    {
        SCOPED_TRACE(r.fFactor);
        PfChannel* pChannel = nullptr;
        ASSERT_EQ(m_pSystem->playSound(-1, pSound, false, &pChannel), PfErr::Ok);
        ASSERT_EQ(pChannel->setFrequency(fDefault * r.fFactor), PfErr::Ok);
        int iBlocks = 0;
        std::vector<float> vLast;
        // The cap of eight turns a channel that never ends into a failed count instead of a hang.
        while (Playing(pChannel) && iBlocks < 8)
        {
            vLast = Mix();
            ++iBlocks;
        }
        EXPECT_EQ(iBlocks, r.iBlocks);
        EXPECT_GT(PfSoundTest::Rms(vLast, 0, c_uPfMixTestBlock - 64, 64), 0.2);   // it sounded to the block's end
    }
}

TEST_P(PfSoundCapture, LoopCountsRepeatOnlyLoopingSounds)
{
    struct Row { unsigned uMode; int iChannelLoops; int iSoundLoops; int iBlocks; };   // -1 blocks: endless
    // A count of n means n repeats after the first pass, so 0 gives one block, 2 gives three and
    // -1 never ends. The one-shot rows ask for repeats and must still play once.
    for (const Row& r : { Row { PfMode::Loop, 0, -1, 1 }, Row { PfMode::Loop, 2, -1, 3 }, Row { PfMode::Loop, -1, 0, -1 },
                          Row { PfMode::Loop, -2, 2, 3 }, Row { PfMode::OneShot, 2, 2, 1 },
                          Row { PfMode::OneShot, -1, -1, 1 } })
    {
        SCOPED_TRACE(testing::Message() << r.uMode << " " << r.iChannelLoops << " " << r.iSoundLoops);
        // The sound is exactly one block long, so the number of sounding blocks equals the number
        // of passes.
        PfSound* pSound = LoadSine(c_uPfMixTestBlock, r.uMode | PfMode::Is2D);
        // Must precede playSound, which copies the sound's count into the channel.
        ASSERT_EQ(pSound->setLoopCount(r.iSoundLoops), PfErr::Ok);
        PfChannel* pChannel = nullptr;
        ASSERT_EQ(m_pSystem->playSound(-1, pSound, true, &pChannel), PfErr::Ok);
        if (r.iChannelLoops >= -1)                  // -2: the sound's count stands
        {
            ASSERT_EQ(pChannel->setLoopCount(r.iChannelLoops), PfErr::Ok);
        }
        ASSERT_EQ(pChannel->setPaused(false), PfErr::Ok);
        int iBlocks = 0;
        while (Playing(pChannel) && iBlocks < 8)
        {
            EXPECT_GT(PfSoundTest::Rms(Mix(), 0, 0, c_uPfMixTestBlock), 0.3);
            ++iBlocks;
        }
        // A channel still alive after the eight-block cap is taken as endless and mapped to -1.
        EXPECT_EQ(Playing(pChannel) ? -1 : iBlocks, r.iBlocks);
        const double dAfter = PfSoundTest::Rms(Mix(), 0, 0, c_uPfMixTestBlock);
        EXPECT_EQ(dAfter > 0.3, r.iBlocks == -1) << dAfter;    // an ended channel leaves silence
        // Nothing in between is accepted: the block is either at full level or exactly zero, so a
        // faint leftover fails too.
        EXPECT_TRUE(dAfter > 0.3 || dAfter == 0.0) << dAfter;
        // Also ends the endless row's channel, so the next row starts from silence.
        ASSERT_EQ(pSound->release(), PfErr::Ok);
    }
}

TEST_P(PfSoundCapture, GroupAtItsLimitRefusesTheNextPlay)
{
    PfSound* pSound = LoadSine(4800, PfMode::Loop | PfMode::Is2D);
    PfSoundGroup* pGroup = nullptr;
    ASSERT_EQ(m_pSystem->createSoundGroup("sound", &pGroup), PfErr::Ok);
    // Below the 128 channels given to init, so it is the group's limit that refuses the play and
    // not a lack of channels.
    ASSERT_EQ(pGroup->setMaxAudible(112), PfErr::Ok);
    ASSERT_EQ(pGroup->setMaxAudibleBehavior(PfGroupBehavior_Fail), PfErr::Ok);
    ASSERT_EQ(pSound->setSoundGroup(pGroup), PfErr::Ok);
    std::vector<PfChannel*> vChannels(112);
    // These channels stay paused and are never mixed, yet they count towards the limit.
    for (PfChannel*& rpChannel : vChannels)
        ASSERT_EQ(m_pSystem->playSound(-1, pSound, true, &rpChannel), PfErr::Ok);
    PfChannel* pRefused = nullptr;
    EXPECT_EQ(m_pSystem->playSound(-1, pSound, true, &pRefused), PfErr::MaxAudible);
    // playSound clears the result before its checks, so a refused play leaves null behind.
    EXPECT_EQ(pRefused, nullptr);
    int iPlaying = 0, iSounds = 0, iMax = 0;
    ASSERT_EQ(pGroup->getNumPlaying(&iPlaying), PfErr::Ok);
    ASSERT_EQ(pGroup->getNumSounds(&iSounds), PfErr::Ok);
    ASSERT_EQ(pGroup->getMaxAudible(&iMax), PfErr::Ok);
    // 112 channels share one sound: playing counts channels, sounds counts the group's members.
    EXPECT_EQ(iPlaying, 112);
    EXPECT_EQ(iSounds, 1);
    EXPECT_EQ(iMax, 112);
    // Ending one channel brings the count to 111, which leaves room for exactly one more play.
    ASSERT_EQ(vChannels[5]->stop(), PfErr::Ok);
    EXPECT_EQ(m_pSystem->playSound(-1, pSound, true, &pRefused), PfErr::Ok);
    // -1 lifts the limit, so a 113th channel is allowed.
    ASSERT_EQ(pGroup->setMaxAudible(-1), PfErr::Ok);
    EXPECT_EQ(m_pSystem->playSound(-1, pSound, true, &pRefused), PfErr::Ok);
}

TEST_P(PfSoundCapture, PauseSilencesAndKeepsThePosition)
{
    PfSound* pSound = LoadSine(4800, PfMode::Loop | PfMode::Is2D);
    PfChannel* pChannel = nullptr;
    // The second block of an uninterrupted play is what a resumed channel must give.
    ASSERT_EQ(m_pSystem->playSound(-1, pSound, false, &pChannel), PfErr::Ok);
    // The first block is mixed and dropped; only the one after it is kept for comparison.
    Mix();
    const std::vector<float> vExpected = Mix();
    ASSERT_EQ(pChannel->stop(), PfErr::Ok);
    PfChannelGroup* pGroup = nullptr;
    ASSERT_EQ(m_pSystem->createChannelGroup("group", &pGroup), PfErr::Ok);
    // Pausing through the channel and through its group must have the same effect, so both take
    // the same path.
    for (bool bByGroup : { false, true })
    {
        SCOPED_TRACE(bByGroup ? "channel group" : "channel");
        ASSERT_EQ(m_pSystem->playSound(-1, pSound, false, &pChannel), PfErr::Ok);
        ASSERT_EQ(pChannel->setChannelGroup(pGroup), PfErr::Ok);
        Mix();
        unsigned uBefore = 0, uAfter = 0;
        ASSERT_EQ(pChannel->getPosition(&uBefore), PfErr::Ok);
        ASSERT_EQ(bByGroup ? pGroup->setPaused(true) : pChannel->setPaused(true), PfErr::Ok);
        // This block is mixed while paused: it must be exactly zero and must not move the
        // position, or the comparison after resuming would be a block off.
        EXPECT_EQ(PfSoundTest::Rms(Mix(), 0, 0, c_uPfMixTestBlock), 0.0);
        ASSERT_EQ(pChannel->getPosition(&uAfter), PfErr::Ok);
        EXPECT_EQ(uAfter, uBefore);
        ASSERT_EQ(bByGroup ? pGroup->setPaused(false) : pChannel->setPaused(false), PfErr::Ok);
        // Compares sample for sample, so even a shift of a fraction of a frame would show.
        EXPECT_EQ(Mix(), vExpected);
        ASSERT_EQ(pChannel->stop(), PfErr::Ok);
    }
}

TEST_P(PfSoundCapture, ThreeDSourcePansByItsSideOfTheListener)
{
    PfSound* pSound = LoadSine(4800, PfMode::Loop | PfMode::Is3D | PfMode::LinearRolloff);
    const PfVector oListener { 10, 2, 3 }, oForward { 0, 0, 1 }, oUp { 0, 1, 0 };
    ASSERT_EQ(m_pSystem->set3DSettings(1, 1, 1), PfErr::Ok);
    ASSERT_EQ(m_pSystem->set3DListenerAttributes(0, &oListener, nullptr, &oForward, &oUp), PfErr::Ok);
    // Looking along +Z with +Y up, the listener's right is -X.
    const double dFar = (100.0 - 5.0) / 99.0;       // linear roll-off at distance 5 of 1..100
    // The gain of the far rows is 95 / 99, about 0.96.
    struct Row { PfVector oOffset; double dLeft, dRight; };
    // A source at -X is heard on the right alone and one at +X on the left alone. The one straight
    // ahead splits at equal power, 0.96 * 0.7071 = 0.679 a side.
    for (const Row& r : { Row { { -5, 0, 0 }, 0.0, dFar }, Row { { 5, 0, 0 }, dFar, 0.0 },
                          Row { { 0, 0, 5 }, dFar * M_SQRT1_2, dFar * M_SQRT1_2 } })
    {
        SCOPED_TRACE(testing::Message() << r.oOffset.x << " " << r.oOffset.z);
        const PfVector oAt { oListener.x + r.oOffset.x, oListener.y + r.oOffset.y, oListener.z + r.oOffset.z };
        PfChannel* pChannel = nullptr;
        ASSERT_EQ(m_pSystem->playSound(-1, pSound, true, &pChannel), PfErr::Ok);
        ASSERT_EQ(pChannel->set3DAttributes(&oAt, nullptr), PfErr::Ok);
        ASSERT_EQ(pChannel->set3DMinMaxDistance(1, 100), PfErr::Ok);
        ASSERT_EQ(pChannel->set3DPanLevel(1), PfErr::Ok);
        // The expected all-or-nothing sides rest on full pan level together with zero spread.
        ASSERT_EQ(pChannel->set3DSpread(0), PfErr::Ok);
        ASSERT_EQ(pChannel->setPaused(false), PfErr::Ok);
        const std::vector<float> vOut = Mix(4096);
        // The margin is absolute, since a silent side has an expected value of 0: about 0.0018 for
        // WAV and 0.009 for Ogg.
        EXPECT_NEAR(PfSoundTest::Rms(vOut, 0, 1024, 3072), c_dPfMixTestSineRms * r.dLeft, 0.001 + Tolerance() * 0.4);
        EXPECT_NEAR(PfSoundTest::Rms(vOut, 1, 1024, 3072), c_dPfMixTestSineRms * r.dRight, 0.001 + Tolerance() * 0.4);
        ASSERT_EQ(pChannel->stop(), PfErr::Ok);
    }
}

TEST_P(PfSoundCapture, LinearRolloffFallsFromMinimumToMaximumDistance)
{
    PfSound* pSound = LoadSine(4800, PfMode::Loop | PfMode::Is3D | PfMode::LinearRolloff);
    const PfVector oForward { 0, 0, 1 }, oUp { 0, 1, 0 };
    ASSERT_EQ(m_pSystem->set3DListenerAttributes(0, nullptr, nullptr, &oForward, &oUp), PfErr::Ok);
    struct Row { float fDistance; double dGain; };
    // Between 2 and 12 the gain is (12 - d) / 10, so 7 gives 0.5. Nearer than 2 it stays at 1, and
    // from 12 onwards it is 0.
    for (const Row& r : { Row { 1, 1.0 }, Row { 2, 1.0 }, Row { 7, 0.5 }, Row { 12, 0.0 }, Row { 30, 0.0 } })
    {
        SCOPED_TRACE(r.fDistance);
        const PfVector oAt { 0, 0, r.fDistance };
        PfChannel* pChannel = nullptr;
        ASSERT_EQ(m_pSystem->playSound(-1, pSound, true, &pChannel), PfErr::Ok);
        ASSERT_EQ(pChannel->set3DAttributes(&oAt, nullptr), PfErr::Ok);
        ASSERT_EQ(pChannel->set3DMinMaxDistance(2, 12), PfErr::Ok);
        ASSERT_EQ(pChannel->setPaused(false), PfErr::Ok);
        const std::vector<float> vOut = Mix(4096);
        const double dExpected = c_dPfMixTestSineRms * M_SQRT1_2 * r.dGain;   // centred: constant power
        // The 1e-6 keeps the margin above zero in the rows whose expected level is 0.
        EXPECT_NEAR(PfSoundTest::Rms(vOut, 0, 1024, 3072), dExpected, 1e-6 + dExpected * Tolerance());
        EXPECT_NEAR(PfSoundTest::Rms(vOut, 1, 1024, 3072), dExpected, 1e-6 + dExpected * Tolerance());
        ASSERT_EQ(pChannel->stop(), PfErr::Ok);
    }
}

namespace
{
    // Eight blocks of a full-scale 1 kHz sine through a fresh capture system,
    // after a_fSetUp has shaped its master chain.
    template <class F>
    std::vector<float> _pfMixTestLoudSine(F a_fSetUp)
    {
        PfSoundTest::UseCaptureSink(true);
        PfSoundSystem* pSystem = nullptr;
        EXPECT_EQ(PfSoundSystemCreate(&pSystem), PfErr::Ok);
        EXPECT_EQ(pSystem->init(8, PfInit::RightHanded3D, nullptr), PfErr::Ok);
        // The hooks are needed only until init; resetting them here leaves nothing set for the
        // next test.
        PfSoundTest::ResetHooks();
        PfSound* pSound = nullptr;
        EXPECT_EQ(PfSoundTest::CreateFromMemory(
                      pSystem, PfSoundTest::WriteWav(PfSoundTest::Sine(1000.0, 48000, 4800, 1.0f), 1, 48000, 16),
                      PfMode::Loop | PfMode::Is2D, &pSound),
                  PfErr::Ok);
        // Runs before the play, so the chain is complete from the first frame on.
        a_fSetUp(pSystem);
        EXPECT_EQ(pSystem->playSound(-1, pSound, false, nullptr), PfErr::Ok);
        std::vector<float> vOut(2 * 8 * c_uPfMixTestBlock);
        // Mixes in blocks of 1024 frames, each written after the one before: block i starts at
        // float 2 * i * 1024.
        for (unsigned i = 0; i < 8; ++i)
            EXPECT_EQ(PfSoundTest::MixFrames(pSystem, vOut.data() + 2 * i * c_uPfMixTestBlock, c_uPfMixTestBlock), PfErr::Ok);
        pSystem->release();
        return vOut;
    }

    // Creates the unit and puts it in the master chain, which also makes it active; callers change
    // its parameters afterwards.
    PfDsp* _pfMixTestCompressor(PfSoundSystem* a_pSystem)
    {
        PfDsp* pDsp = nullptr;
        EXPECT_EQ(a_pSystem->createDSPByType(PfDsp_Compressor, &pDsp), PfErr::Ok);
        EXPECT_EQ(a_pSystem->addDSP(pDsp), PfErr::Ok);
        return pDsp;
    }
}

TEST(PfSoundCompressor, BypassedOrInactiveLeavesTheMixBitIdentical)
{
    const std::vector<float> vPlain = _pfMixTestLoudSine([](PfSoundSystem*) {});
    const std::vector<float> vBypassed = _pfMixTestLoudSine([](PfSoundSystem* a_pSystem) {
        PfDsp* pDsp = _pfMixTestCompressor(a_pSystem);
        // A threshold of -40 would squash this sine heavily, so an identical result shows the unit
        // had no effect at all.
        EXPECT_EQ(pDsp->setParameter(PfCompressor::Threshold, -40), PfErr::Ok);
        EXPECT_EQ(pDsp->setBypass(true), PfErr::Ok);
    });
    const std::vector<float> vInactive = _pfMixTestLoudSine([](PfSoundSystem* a_pSystem) {
        PfDsp* pDsp = _pfMixTestCompressor(a_pSystem);
        EXPECT_EQ(pDsp->setParameter(PfCompressor::Threshold, -40), PfErr::Ok);
        // Has to come after the unit was added, because addDSP switches it on.
        EXPECT_EQ(pDsp->setActive(false), PfErr::Ok);
    });
    // A full-scale sine has an RMS of 0.7071; this keeps the equalities below from passing on
    // silence.
    EXPECT_GT(PfSoundTest::Rms(vPlain, 0, 0, 8 * c_uPfMixTestBlock), 0.7);
    EXPECT_EQ(vBypassed, vPlain);
    EXPECT_EQ(vInactive, vPlain);
}

TEST(PfSoundCompressor, ThresholdLowersALoudSineAndMakeupRaisesIt)
{
    float afDefaults[PfCompressor::Count] = {};
    // Measures the right channel over the last four of eight blocks, leaving about 85 ms for the
    // 50 ms attack to settle.
    auto fRms = [](const std::vector<float>& a_v) { return PfSoundTest::Rms(a_v, 1, 4 * c_uPfMixTestBlock, 4 * c_uPfMixTestBlock); };
    const double dPlain = fRms(_pfMixTestLoudSine([](PfSoundSystem*) {}));
    const double dCompressed = fRms(_pfMixTestLoudSine([&](PfSoundSystem* a_pSystem) {
        PfDsp* pDsp = _pfMixTestCompressor(a_pSystem);
        // Read before anything is set, so these are the values a new unit starts with.
        for (int i = 0; i < PfCompressor::Count; ++i)
            EXPECT_EQ(pDsp->getParameter(i, &afDefaults[i]), PfErr::Ok);
        EXPECT_EQ(pDsp->setParameter(PfCompressor::Threshold, -20), PfErr::Ok);
    }));
    const double dMadeUp = fRms(_pfMixTestLoudSine([](PfSoundSystem* a_pSystem) {
        PfDsp* pDsp = _pfMixTestCompressor(a_pSystem);
        EXPECT_EQ(pDsp->setParameter(PfCompressor::Threshold, -20), PfErr::Ok);
        EXPECT_EQ(pDsp->setParameter(PfCompressor::GainMakeup, 10), PfErr::Ok);
    }));
    EXPECT_EQ(afDefaults[PfCompressor::Threshold], 0.0f);
    EXPECT_EQ(afDefaults[PfCompressor::Attack], 50.0f);
    EXPECT_EQ(afDefaults[PfCompressor::Release], 50.0f);
    EXPECT_EQ(afDefaults[PfCompressor::GainMakeup], 0.0f);
    // The envelope settles near the sine's mean level (-4 dB), 16 dB over the
    // threshold; 4:1 keeps 4 of them: about -12 dB.
    EXPECT_LT(dCompressed, dPlain * 0.35);
    // The two bounds are about -9 dB and -16.5 dB around the expected -12 dB, a factor of 0.25.
    EXPECT_GT(dCompressed, dPlain * 0.15);
    // 10 dB of make-up is a factor of 10^(10/20), about 3.16, on top of the same compression.
    EXPECT_NEAR(dMadeUp / dCompressed, std::pow(10.0, 0.5), 0.05);
}

TEST(PfSoundCompressor, RefusesUnknownParametersAndASecondChainPlace)
{
    // Used here only for its ready system; the rendered frames are ignored.
    _pfMixTestLoudSine([](PfSoundSystem* a_pSystem) {
        PfDsp* pOther = nullptr;
        EXPECT_EQ(a_pSystem->createDSPByType(PfDspType(3), &pOther), PfErr::Unsupported);
        EXPECT_EQ(pOther, nullptr);
        PfDsp* pDsp = _pfMixTestCompressor(a_pSystem);
        float f = 0.0f;
        EXPECT_EQ(a_pSystem->addDSP(pDsp), PfErr::DspInChain);
        EXPECT_EQ(pDsp->setParameter(PfCompressor::Count, 0.0f), PfErr::DspParamIndex);
        EXPECT_EQ(pDsp->getParameter(-1, &f), PfErr::DspParamIndex);
        // Each value lies just outside one end of its parameter's range.
        for (const auto& rBad : { std::pair { PfCompressor::Threshold, 1.0f }, std::pair { PfCompressor::Attack, 0.0f },
                                  std::pair { PfCompressor::Release, 6000.0f }, std::pair { PfCompressor::GainMakeup, -1.0f } })
            EXPECT_EQ(pDsp->setParameter(rBad.first, rBad.second), PfErr::DspParamRange) << rBad.first;
        // A refused value must leave the old one in place, here the default of 50.
        EXPECT_EQ(pDsp->getParameter(PfCompressor::Release, &f), PfErr::Ok);
        EXPECT_EQ(f, 50.0f);
    });
}
