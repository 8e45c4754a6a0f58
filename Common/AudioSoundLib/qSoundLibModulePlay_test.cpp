// The program's audio module playing on the capture sink: sound loads and
// their groups, instances on channels, the audible limit, and music streams.
#include "Common/AudioSoundLib/qSoundLib_testutil.h"

#include "Common/Audio/qSoundAnim.h"

namespace
{
double SoundLibPlayRms(std::vector<float> const& a_v)
{
    return PfSoundTest::Rms(a_v, 0, 0, a_v.size() / 2);
}
} // namespace

TEST_F(qCSoundLibTest, SoundsLoadFromTheArchiveAndItsCookedFilesWithTheirModes)
{
    AddWav("Sounds/step.wav", 0.1);
    AddWav("Sounds/wind~L.wav", 0.1);
    AddOgg("Sounds/menu~2D.ogg", 0.1);
    AddWav("_Cooking/Sounds/step.wav.Sound.gen", 0.2);
    qCSoundLibModule& rModule = Start();
    struct
    {
        char const* m_szStream;
        unsigned int m_uRequest;
        unsigned int m_uMode;
        float m_fSeconds;
    } const aCases[] = {
        {"step.wav", 9, 0x210000 | 0x120 | 0x1 | 0x10, 0.1f},
        {"step.wav", 1, 0x210000 | 0x120 | 0x1 | 0x10, 0.2f},     // the cooked file
        {"wind~L.wav", 9, 0x210000 | 0x120 | 0x2 | 0x10, 0.1f},
        {"menu~2D.ogg", 9, 0x210000 | 0x120 | 0x1 | 0x8, 0.1f},
        {"step.wav", 9 | 0x60, 0x210000 | 0x120 | 0x2 | 0x8, 0.1f},
    };
    for (auto const& r : aCases)
    {
        qCSound& rSound = Sound(r.m_szStream, r.m_uRequest);
        ASSERT_NE(rSound.m_pApi, nullptr) << r.m_szStream;
        EXPECT_EQ(static_cast<PfSoundImpl const*>(static_cast<PfSound*>(rSound.m_pApi))->m_uMode, r.m_uMode);
        EXPECT_NEAR(rSound.ComputeSecondsDuration(), r.m_fSeconds, 0.002f);
    }
    EXPECT_EQ(rModule.m_vpLoadedSounds.GetLength(), 5u);
    // Opened, each joins the "sound" group at the next update.
    EXPECT_EQ(rModule.GetGroupSoundsCount(rModule.GetDefaultSoundGroup()), 0);
    Update();
    EXPECT_EQ(rModule.GetGroupSoundsCount(rModule.GetDefaultSoundGroup()), 5);
    EXPECT_EQ(rModule.m_vPendingGroups.GetLength(), 0u);
    // Unloading lets the library sound go.
    qCSound& rStep = Sound("step.wav");
    rStep.Unload();
    EXPECT_EQ(rStep.m_pApi, nullptr);
    EXPECT_EQ(rModule.m_vpLoadedSounds.GetLength(), 4u);
}

// A file the library cannot read: the load falls back to the default state at
// the update that finds the opening failed, and nothing plays.
TEST_F(qCSoundLibTest, AMalformedOrMissingSoundFileEndsInTheDefaultStateAndPlaysNothing)
{
    m_oTree.Add("Sounds/bad.wav", "RIFF\x10\0\0\0WAVEfmt junk");
    std::vector<uint8_t> vCut = PfSoundTest::WriteWav(PfSoundTest::Sine(440.0, 48000, 4800, 0.5f), 1, 48000, 16);
    vCut.resize(30);
    m_oTree.Add("Sounds/cut.wav", std::string(vCut.begin(), vCut.end()));
    AddWav("Sounds/good.wav", 0.1);
    qCSoundLibModule& rModule = Start();
    for (char const* sz : {"bad.wav", "cut.wav"})
    {
        qCSound& rSound = Sound(sz);
        PfSoundGroup* const pGroup = rModule.CreateGroup("later"_qs);
        rModule.SetSoundGroup(rSound, pGroup);
        Update();
        EXPECT_EQ(rSound.m_pApi, nullptr) << sz;
        EXPECT_TRUE(rSound.m_bDefaultLoaded) << sz;
        EXPECT_EQ(rModule.m_vPendingGroups.GetLength(), 0u);
        qCSoundInstance oInstance(rSound);
        oInstance.Play2d();
        EXPECT_EQ(oInstance.m_pChannel, nullptr);
        EXPECT_EQ(rModule.GetSystemChannelsPlaying(), 0);
    }
    // A good one beside them loads, joins its group and plays.
    qCSound& rGood = Sound("good.wav");
    Update();
    EXPECT_FALSE(rGood.m_bDefaultLoaded);
    EXPECT_EQ(rModule.GetGroupSoundsCount(rModule.GetDefaultSoundGroup()), 1);
    qCSoundInstance oInstance(rGood);
    oInstance.Play2d();
    EXPECT_NE(oInstance.m_pChannel, nullptr);
}

TEST_F(qCSoundLibTest, ASoundStillOpeningJoinsTheGroupAskedForOnceReady)
{
    AddWav("Sounds/long.wav", 0.2);
    qCSoundLibModule& rModule = Start();
    qCSound& rSound = Sound("long.wav");
    PfSoundGroup* const pVoices = rModule.CreateGroup("voices"_qs);
    // Held as still opening (the loader is quicker than a test can ask), the
    // sound queues the group asked for, behind the default one its load queued.
    auto* const pImpl = static_cast<PfSoundImpl*>(static_cast<PfSound*>(rSound.m_pApi));
    pImpl->m_iOpenState = PfOpenState_Loading;
    rModule.SetSoundGroup(rSound, pVoices);
    ASSERT_EQ(rModule.m_vPendingGroups.GetLength(), 2u);
    EXPECT_EQ(rModule.m_vPendingGroups[1].m_pGroup, pVoices);
    Update();
    EXPECT_EQ(rModule.m_vPendingGroups.GetLength(), 2u);        // still opening: both wait
    EXPECT_EQ(rModule.GetGroupSoundsCount(pVoices), 0);
    pImpl->m_iOpenState = PfOpenState_Ready;
    Update();
    EXPECT_EQ(rModule.m_vPendingGroups.GetLength(), 0u);
    EXPECT_EQ(rModule.GetGroupSoundsCount(pVoices), 1);
    EXPECT_EQ(rModule.GetGroupSoundsCount(rModule.GetDefaultSoundGroup()), 0);
}

TEST_F(qCSoundLibTest, LoopCountsEndsAndStops)
{
    AddWav("Sounds/tone~L.wav", 0.05);
    AddWav("Sounds/click.wav", 0.05);
    qCSoundLibModule& rModule = Start();
    qCTResourcePtr<qCSound> const ptrTone = Held("tone~L.wav"), ptrClick = Held("click.wav");

    // Loop count 0 plays a looping sound once; the end clears the channel and finishes.
    qCSoundInstance oOnce(ptrTone);
    oOnce.Play2d();
    ASSERT_NE(oOnce.m_pChannel, nullptr);
    EXPECT_GT(SoundLibPlayRms(Mix(0.04)), 0.1);
    Mix(0.04);
    EXPECT_EQ(oOnce.m_pChannel, nullptr);
    EXPECT_TRUE(oOnce.m_bFinished);
    EXPECT_FALSE(oOnce.m_bPlaying);

    // -1 loops until stopped; a one-shot sound ignores the count.
    qCSoundInstance oForever(ptrTone);
    oForever.SetLoopCount(0xFFFFFFFFu);
    oForever.Play2d();
    qCSoundInstance oClick(ptrClick);
    oClick.SetLoopCount(0xFFFFFFFFu);
    oClick.Play2d();
    Mix(0.2);
    EXPECT_NE(oForever.m_pChannel, nullptr);
    EXPECT_TRUE(oClick.m_bFinished);
    EXPECT_GT(SoundLibPlayRms(Mix(0.02)), 0.1);
    void* const pChannel = oForever.m_pChannel;
    EXPECT_TRUE(oForever.Stop());
    EXPECT_EQ(oForever.GetSound(), nullptr);
    EXPECT_FALSE(Slot(pChannel).m_bActive);
    EXPECT_LT(SoundLibPlayRms(Mix(0.02)), 1e-6);
    EXPECT_FALSE(oForever.m_bPlaying);

    // Idle: true, nothing changes.
    EXPECT_TRUE(oForever.Stop());
    // A channel that ended in the mixer before the update still answers true.
    qCSoundInstance oShort(ptrClick);
    oShort.Play2d();
    std::vector<float> v(2 * 4800);
    PfSoundTest::MixFrames(rModule.m_pSystem, v.data(), 4800);
    ASSERT_NE(oShort.m_pChannel, nullptr);
    EXPECT_TRUE(oShort.Stop());
    // Unusable: false.
    qCSoundInstance oLast(ptrClick);
    oLast.Play2d();
    rModule.m_bSilent = true;
    EXPECT_FALSE(oLast.Stop());
    rModule.m_bSilent = false;
    Update();
}

TEST_F(qCSoundLibTest, PitchVolumePauseAndHandles)
{
    AddWav("Sounds/beep.wav", 0.1);
    qCSoundLibModule& rModule = Start();
    qCTResourcePtr<qCSound> const ptrBeep = Held("beep.wav");

    // Pitch 2 plays the 0.1 s sound in half the time.
    qCSoundInstance oFast(ptrBeep), oNormal(ptrBeep);
    oFast.SetPitch(2.0f);
    oFast.SetPriority(5);
    oFast.Play2d();
    oNormal.Play2d();
    EXPECT_EQ(Slot(oFast.m_pChannel).m_iPriority, 5);
    EXPECT_NEAR(double(Slot(oFast.m_pChannel).m_uStep) / 4294967296.0, 2.0, 1e-6);
    EXPECT_NEAR(double(Slot(oNormal.m_pChannel).m_uStep) / 4294967296.0, 1.0, 1e-6);
    Mix(0.07);
    EXPECT_TRUE(oFast.m_bFinished);
    EXPECT_FALSE(oNormal.m_bFinished);
    EXPECT_TRUE(oNormal.UpdatePitch(0.5f));
    EXPECT_NEAR(double(Slot(oNormal.m_pChannel).m_uStep) / 4294967296.0, 0.5, 1e-6);

    // The global volume scales through the group; the instance's through its channel, alone.
    rModule.SetGlobalSoundVolume(0.5f);
    EXPECT_TRUE(oNormal.UpdateVolume(0.25f));
    EXPECT_EQ(Slot(oNormal.m_pChannel).m_fVolume, 0.25f);
    EXPECT_EQ(static_cast<PfSoundGroupImpl const*>(rModule.GetDefaultSoundGroup())->m_fVolume, 0.5f);
    rModule.UpdateSoundVolume(oNormal.m_pChannel, 0.75f);
    EXPECT_EQ(Slot(oNormal.m_pChannel).m_fVolume, 0.75f);
    oNormal.SetPaused(true);
    EXPECT_TRUE(Slot(oNormal.m_pChannel).m_bPaused);
    oNormal.SetPaused(false);
    EXPECT_FALSE(Slot(oNormal.m_pChannel).m_bPaused);

    // With a handle, the handle knows the channel and the module.
    qCSoundHandle oHandle;
    qCSoundInstance oHeld(ptrBeep);
    oHeld.m_oFade = qCSoundFade{0.5f, -1.0f};
    rModule.PlaySound2d(oHeld, &oHandle);
    EXPECT_EQ(oHandle.m_pChannel, oHeld.m_pChannel);
    EXPECT_EQ(oHandle.m_pModule, &rModule);
    EXPECT_FALSE(Slot(oHandle.m_pChannel).m_bPaused);
    new qCFadeSoundAnim(oHandle, oHeld, m_oTime);
    rModule.SetPausedSound(oHandle, true);
    EXPECT_TRUE(Slot(oHandle.m_pChannel).m_bPaused);
    rModule.StopSound(oHandle);
    EXPECT_TRUE(oHandle.m_lAnims.IsEmpty());
    EXPECT_FALSE(Slot(oHandle.m_pChannel).m_bActive);
    EXPECT_FLOAT_EQ(ptrBeep->ComputeSecondsDuration(), 0.1f);
    Update();
}

TEST_F(qCSoundLibTest, ThreeDimensionalInstancesAreSetUpBeforeTheyPlay)
{
    AddWav("Sounds/engine.wav", 0.5);
    qCSoundLibModule& rModule = Start();
    qCTResourcePtr<qCSound> const ptrEngine = Held("engine.wav");
    qC3dSoundInstance oInstance(ptrEngine);
    oInstance.Init3d(ptrEngine, 0.5f, 2.0f, 40.0f, qCVec3(1, 2, 3), qCVec3(4, 5, 6));
    oInstance.Play3d();
    PfChannelSlot oSlot = Slot(oInstance.m_pChannel);
    EXPECT_TRUE(oSlot.m_b3D);
    EXPECT_FALSE(oSlot.m_bPaused);
    EXPECT_EQ(oSlot.m_oPosition.z, 3.0f);
    EXPECT_EQ(oSlot.m_oVelocity.x, 4.0f);
    EXPECT_EQ(oSlot.m_fMinDistance, 2.0f);
    EXPECT_EQ(oSlot.m_fMaxDistance, 40.0f);
    EXPECT_EQ(oSlot.m_fPanLevel, 1.0f);
    EXPECT_EQ(oSlot.m_fSpread, 0.0f);
    EXPECT_EQ(oSlot.m_fVolume, 0.5f);
    EXPECT_TRUE(oInstance.UpdatePos(qCVec3(7, 8, 9)));
    EXPECT_TRUE(oInstance.UpdateRadius(3.0f, 30.0f));
    oSlot = Slot(oInstance.m_pChannel);
    EXPECT_EQ(oSlot.m_oPosition.x, 7.0f);
    EXPECT_EQ(oSlot.m_oVelocity.x, 0.0f);
    EXPECT_EQ(oSlot.m_oVelocity.y, 0.0f);
    EXPECT_EQ(oSlot.m_fMaxDistance, 30.0f);

    // Destroyed while playing, the instance leaves its channel playing unowned.
    void* pChannel = nullptr;
    {
        qC3dSoundInstance oGone(ptrEngine);
        oGone.Play3d();
        pChannel = oGone.m_pChannel;
    }
    EXPECT_EQ(Slot(pChannel).m_pUserData, nullptr);
    EXPECT_TRUE(Slot(pChannel).m_bActive);
    Mix(0.6);                                               // its end reaches nobody
    EXPECT_FALSE(Slot(pChannel).m_bActive);
    // Fire and forget, the same way.
    ptrEngine->Play2d();
    EXPECT_EQ(rModule.GetSystemChannelsPlaying(), 1);
}

// The audible check refuses a play once 111 sounds of the "sound" group play.
TEST_F(qCSoundLibTest, TheHundredAndTwelfthSoundIsRefused)
{
    AddWav("Sounds/hum.wav", 0.5);
    qCSoundLibModule& rModule = Start();
    qCTResourcePtr<qCSound> const ptrHum = Held("hum.wav");
    std::vector<std::unique_ptr<qCSoundInstance>> vInstances;
    for (int i = 0; i < 112; ++i)
    {
        vInstances.push_back(std::make_unique<qCSoundInstance>(ptrHum));
        vInstances.back()->Play2d();
        EXPECT_EQ(vInstances.back()->m_pChannel != nullptr, i < 111) << i;
    }
    EXPECT_EQ(rModule.GetGroupPlayingCount(rModule.GetDefaultSoundGroup()), 111);
    EXPECT_EQ(rModule.GetSystemChannelsPlaying(), 111);
    // Sounds outside the group still play until 127 channels are busy.
    qCSound& rOther = Sound("hum.wav", 9 | 0x20);
    PfSoundGroup* const pOwn = rModule.CreateGroup("own"_qs);
    Update();
    rModule.SetSoundGroup(rOther, pOwn);
    EXPECT_FALSE(rModule.CheckMaxAudibleNotReached(rModule.GetDefaultSoundGroup()));
    EXPECT_TRUE(rModule.CheckMaxAudibleNotReached(pOwn));
    EXPECT_TRUE(rModule.CheckAreChannelsAvailable());
    vInstances.clear();
    Update();
}

TEST_F(qCSoundLibTest, MusicStreamsFromItsFirstPlayUntilItStops)
{
    AddOgg("Music/theme~L.ogg", 0.5);
    AddOgg("Music/jingle.ogg", 0.1);
    m_oTree.Add("Music/broken.ogg", "OggS not really");
    qCSoundLibModule& rModule = Start();
    auto fMusic = [&](char const* a_szStream) -> qCMusic& {
        qCTResourcePtr<qIResource> const p =
            qCMusic::Request(qCResourceRef("Music"_qs, qCTStr<char>(a_szStream), nullptr), qCRscRequest(9));
        m_vptrKept.push_back(p);
        return *static_cast<qCMusic*>(p.m_pObject);
    };
    qCMusic& rTheme = fMusic("theme~L.ogg");
    qCMusic& rJingle = fMusic("jingle.ogg");
    EXPECT_FALSE(rTheme.m_bDefaultLoaded);
    EXPECT_EQ(rTheme.m_pApi, nullptr);                      // the stream opens at the first play
    rTheme.Play();
    auto const* pRecord = static_cast<qCSoundLibModule::qSMusicRecord const*>(rTheme.m_pApi);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(static_cast<PfSoundImpl const*>(pRecord->m_pStream)->m_uMode, 202u);
    EXPECT_NEAR(rTheme.m_fDuration, 0.5f, 0.01f);
    EXPECT_EQ(rModule.m_vpOpenMusics.GetLength(), 1u);
    EXPECT_EQ(Slot(pRecord->m_pChannel).m_iPriority, 0);
    Mix(0.25);
    EXPECT_NEAR(rTheme.GetPlayingTime(), 0.25f, 0.03f);
    // Paused with the stored value: the back end is not asked.
    rTheme.SetPaused(false);
    rTheme.SetPaused(true);
    EXPECT_TRUE(Slot(pRecord->m_pChannel).m_bPaused);
    rTheme.SetPaused(false);
    rTheme.SetVolume(0.5f);
    EXPECT_EQ(Slot(pRecord->m_pChannel).m_fVolume, 0.5f);

    // A channel group set before a stop is gone after the next play.
    PfChannelGroup* const pGroup = rModule.CreateChannelGroup();
    rModule.SetChannelGroup(rTheme, pGroup);
    EXPECT_EQ(Slot(pRecord->m_pChannel).m_pGroup, static_cast<PfChannelGroupImpl*>(pGroup));
    rTheme.Stop();
    EXPECT_EQ(rTheme.m_pApi, nullptr);
    EXPECT_EQ(rModule.m_vpOpenMusics.GetLength(), 0u);
    EXPECT_FALSE(rTheme.m_bFinished);
    rTheme.Play();
    pRecord = static_cast<qCSoundLibModule::qSMusicRecord const*>(rTheme.m_pApi);
    ASSERT_NE(pRecord, nullptr);
    EXPECT_EQ(pRecord->m_pChannelGroup, nullptr);
    EXPECT_EQ(Slot(pRecord->m_pChannel).m_pGroup, nullptr);
    rTheme.Stop();

    // The end: the callback first, then finished.
    struct qSListener
    {
        void Finished(qCMusic& a_roMusic) { m_bSawFinished = a_roMusic.m_bFinished, ++m_iCalls; }
        bool m_bSawFinished = true;
        int m_iCalls = 0;
    } oListener;
    rJingle.SetFinishedCallback(qCMusic::tFinishedCall(&oListener, &qSListener::Finished));
    rJingle.Play();
    EXPECT_EQ(static_cast<PfSoundImpl const*>(static_cast<qCSoundLibModule::qSMusicRecord*>(rJingle.m_pApi)->m_pStream)->m_uMode,
              201u);
    for (int i = 0; i < 100 && !rJingle.m_bFinished; ++i)
        Mix(0.05);
    EXPECT_TRUE(rJingle.m_bFinished);
    EXPECT_EQ(oListener.m_iCalls, 1);
    EXPECT_FALSE(oListener.m_bSawFinished);
    EXPECT_EQ(rJingle.GetPlayingTime(), 0.0f);

    // A stream that cannot open plays nothing.
    qCMusic& rBroken = fMusic("broken.ogg");
    rBroken.Play();
    EXPECT_EQ(rBroken.m_pApi, nullptr);
    EXPECT_EQ(rModule.GetSystemChannelsPlaying(), 0);
    // A group asked before the first play: the stream still opens then, in that group.
    PfSoundGroup* const pMusicGroup = rModule.CreateGroup("menu music"_qs);
    rModule.SetMusicGroup(rTheme, pMusicGroup);
    rTheme.Play();
    EXPECT_EQ(rModule.GetGroupSoundsCount(pMusicGroup), 1);
    EXPECT_EQ(rModule.GetSystemChannelsPlaying(), 1);
    rTheme.Unload();
    EXPECT_EQ(rTheme.m_pApi, nullptr);
}

TEST_F(qCSoundLibTest, PcmBuffersBecomeSoundsOfTheSoundGroup)
{
    qCSoundLibModule& rModule = Start();
    std::vector<int16_t> vSamples(4800, 8000);
    qCSoundPcmBuffer oBuffer;
    oBuffer.m_uLength = uint32_t(vSamples.size() * 2);
    oBuffer.m_pSamples = vSamples.data();
    oBuffer.m_uRate = 48000;
    oBuffer.m_uChannels = 1;
    qCSound oSound;
    ASSERT_TRUE(oSound.FillWithPcmBuffer(oBuffer));
    EXPECT_EQ(rModule.GetGroupSoundsCount(rModule.GetDefaultSoundGroup()), 1);
    EXPECT_NEAR(oSound.ComputeSecondsDuration(), 0.1f, 0.002f);
    qCSoundPcmBuffer oEmpty;
    qCSound oNothing;
    EXPECT_FALSE(oNothing.FillWithPcmBuffer(oEmpty));
    rModule._UnloadSound(oSound);
}

// Played again while its first channel still sounds, an instance owns only
// the new channel: the first plays on unowned, its end neither finishes the
// instance nor reaches it once it is gone.
TEST_F(qCSoundLibTest, AnInstancePlayedAgainOwnsOnlyItsNewChannel)
{
    AddWav("Sounds/click.wav", 0.1);
    qCSoundLibModule& rModule = Start();
    qCTResourcePtr<qCSound> const ptrClick = Held("click.wav");
    {
        qCSoundInstance oInstance(ptrClick);
        oInstance.Play2d();
        void* const pFirst = oInstance.m_pChannel;
        Mix(0.05);
        oInstance.Play2d();
        ASSERT_NE(oInstance.m_pChannel, pFirst);
        EXPECT_EQ(rModule.GetSystemChannelsPlaying(), 2);
        Mix(0.07);                                          // the first ends, the second plays on
        EXPECT_EQ(rModule.GetSystemChannelsPlaying(), 1);
        EXPECT_NE(oInstance.m_pChannel, nullptr);
        EXPECT_FALSE(oInstance.m_bFinished);
        oInstance.Play2d();                                 // the second is left to play out unowned
    }
    for (int i = 0; i < 4; ++i)
        Mix(0.05);
    EXPECT_EQ(rModule.GetSystemChannelsPlaying(), 0);
}
