// Sounds, music streams and voices of the game engine played through the
// program's audio module on the capture sink: what is heard, the instances
// and the channel groups, over a temporary "KAudio" of WAV files.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Common/AudioSoundLib/qSoundLib_testutil.h"
#include "Common/Kernel/qLocal.h"
#include "Common/Resource/qArchive.h"
#include "Common/Resource/qResourceCooking.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundStreamManager.h"
#include "K/KModules/KSL/CKWave.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4LocalSettings.h"
#include "bridge/qCZ4MirrorEntityHost.h"
#include "bridge/qZ4Common.h"
#include "bridge/qZ4ModelName_fuzz.h"

namespace
{
constexpr double c_dWaveSeconds = 0.1;

// "KAudio" with short sines, the program's module on the capture sink, the
// bridge's host installed and the bridge set up; the game's text kind in
// French, a language with only some of the voices.
class qCZ4BridgeSoundTest : public qCSoundLibTest
{
protected:
    void SetUp() override
    {
        qCSoundLibTest::SetUp();
        AddWav("KAudio/Sounds/Step.wav", c_dWaveSeconds);
        AddWav("KAudio/Music/Theme.wav", 0.2);
        AddWav("KAudio/Voix/EN/0007.wav", 0.2);
        AddWav("KAudio/Voix/FR/0008.wav", 0.2);
        qStartLibrariesOnTree(m_oTree);
        for (char const* sz : {"Sounds/Step.wav", "Music/Theme.wav", "Voix/EN/0007.wav", "Voix/FR/0008.wav"})
        {
            ASSERT_TRUE(Cook<qCSound>(sz)) << sz;
            ASSERT_TRUE(Cook<qCMusic>(sz)) << sz;
        }
        m_oSettings.Open(qCTStr<char>(m_oTree / "EngineSettings.ini"));
        g_oSoundLibAudioModule.PreInitialize(m_oSettings, m_oSignal);
        g_oSoundLibAudioModule.InitializeModule();
        ASSERT_TRUE(g_oSoundLibAudioModule.IsUsable());
        SetLanguage(qSLanguage::FR);
        m_pPreviousHost = IKMirrorEntityHost::Get();
        IKMirrorEntityHost::Install(&qCZ4MirrorEntityHost::Grab());
        qCZ4Bridge::SetupGameScene(m_oScene);
    }
    void TearDown() override
    {
        m_dSounds.clear();   // their instances go through the host
        qCZ4Bridge::ClearAllAsync();
        qCZ4Bridge::UnloadAllResources();
        qCZ4Bridge::UnSetupGameScene();
        IKMirrorEntityHost::Install(m_pPreviousHost);
        g_oSoundLibAudioModule.TerminateModule();
        qCSoundLibTest::TearDown();
    }

    // The cooking tools convert audio files as they are: the source copied
    // where the class's cooked file of the "KAudio" entry goes.
    template <class T>
    static bool Cook(char const* a_szEntry)
    {
        qCResourceRef const oRef("KAudio"_qs, qCTStr<char>(a_szEntry), qCTRegisterClass<T>::MetaClass());
        qCArchiveEntry const* const pEntry = g_oArchiveManager.FindArchiveEntry(oRef);
        if (!pEntry)
            return false;
        qCResourceCookingInfo const oInfo(*oRef.m_pClass, *pEntry, qCResourceCookingInfo::c_sGenCookExtension,
                                          "_Cooking"_qs, nullptr, &qCCookingPlatform::PfmEditor);
        std::error_code oError;
        std::filesystem::path const oCooked(oInfo.m_sCookedFilePath.m_sz);
        std::filesystem::create_directories(oCooked.parent_path(), oError);
        return std::filesystem::copy_file(pEntry->m_sSourcePath.m_sz, oCooked,
                                          std::filesystem::copy_options::overwrite_existing, oError);
    }

    static void SetLanguage(qSLanguage::EType a_eLanguage)
    {
        if (qLocal::IsKindExisting("GAM"_qs))
            qLocal::ChangeKindCurrentLanguage("GAM"_qs, a_eLanguage);
        else
            qLocal::AddKind("GAM"_qs, a_eLanguage);
    }

    // A wave named as the game engine's data names it, reported loaded.
    CKWave& Wave(char const* a_szName)
    {
        m_dWaves.emplace_back();
        m_dWaves.back().SetName(a_szName);
        qCZ4Bridge::OnWavLoaded(m_dWaves.back());
        if (qCSound* const pSound = qCZ4Bridge::GetWaveSound(m_dWaves.back()).Get())
            WaitOpened(*pSound);
        return m_dWaves.back();
    }
    CKSound& Sound(CKWave& a_roWave, uint32_t a_u32Flags, float a_fVolume = 1.0f, float a_fPause = 0.0f)
    {
        m_dSounds.emplace_back();
        CKSound& ro = m_dSounds.back();
        ro.m_pWave = &a_roWave;
        ro.m_u32Flags = a_u32Flags;
        ro.m_fVolume = a_fVolume;   // unclamped, as a record may hold it
        ro.m_fPauseTime = a_fPause;
        return ro;
    }

    // The RMS of what the next seconds sound like (left side), the module updated after.
    double Heard(double a_dSeconds)
    {
        std::vector<float> v(2 * size_t(a_dSeconds * 48000));
        EXPECT_EQ(PfSoundTest::MixFrames(g_oSoundLibAudioModule.m_pSystem, v.data(), unsigned(v.size() / 2)), PfErr::Ok);
        m_oTime.Increment(1.0f / 60.0f);
        g_oSoundLibAudioModule._UpdateModule(m_oTime);
        return PfSoundTest::Rms(v, 0, 0, v.size() / 2);
    }
    static int Playing() { return g_oSoundLibAudioModule.GetSystemChannelsPlaying(); }
    static float GroupVolume(PfChannelGroup* a_pGroup)
    {
        PfSoundSystemImpl* const pSystem = PfSoundImplOf(g_oSoundLibAudioModule.m_pSystem);
        std::lock_guard<std::mutex> oLock(pSystem->m_oLock);
        return static_cast<PfChannelGroupImpl*>(a_pGroup)->m_fVolume;
    }
    static PfChannelGroup* ChannelGroupOf(qCMusic& a_roMusic)
    {
        auto const* pRecord = static_cast<qCSoundLibModule::qSMusicRecord const*>(a_roMusic.m_pApi);
        return pRecord ? pRecord->m_pChannelGroup : nullptr;
    }
    static std::string Stream(qCTResourcePtr<qCMusic> const& a_rp)
    {
        return a_rp.Get() ? std::string(a_rp->GetStreamId().m_sz, a_rp->GetStreamId().GetLength()) : "<none>";
    }

    qCZ4GameScene m_oScene;
    IKMirrorEntityHost* m_pPreviousHost = nullptr;
    std::deque<CKWave> m_dWaves;
    std::deque<CKSound> m_dSounds;
};
}  // namespace

// One emitter per row, played a number of times at once, then heard for a
// while: the instances made, the channels playing, what they were set to.
TEST_F(qCZ4BridgeSoundTest, EmittersPlayOnTheirInstances)
{
    struct
    {
        char const* m_szName;
        char const* m_szWave;
        uint32_t m_u32Flags;
        float m_fVolume;
        float m_fPause;
        int m_iPlays;
        bool m_bHasSound;
        unsigned int m_uInstances;
        int m_iPlayingAtOnce;
        float m_fInstanceVolume;
        unsigned int m_uLoopCount;
        bool m_bPlaysPastTheWave;
    } const aCases[] = {
        {"a localisation wave gets no sound", "Data\\localisation\\Sounds\\Step.wav", 0, 1.0f, 0.0f, 1, false, 0, 0, 0.0f, 0, false},
        {"a wave without a file gets none", "Data\\Sounds\\Missing.wav", 0, 1.0f, 0.0f, 1, false, 0, 0, 0.0f, 0, false},
        {"2D, played once", "Data\\Sounds\\Step.wav", CKSound::eFlag2D, 1.0f, 0.0f, 1, true, 1, 1, 1.0f, 0, false},
        {"3D, played once", "Data\\Sounds\\Step.wav", 0, 0.5f, 0.0f, 1, true, 1, 1, 0.5f, 0, false},
        {"one instance played twice only updates", "Data\\Sounds\\Step.wav", CKSound::eFlag2D, 1.0f, 0.0f, 2, true, 1, 1, 1.0f, 0, false},
        {"several instances played three times sound together", "Data\\Sounds\\Step.wav",
         CKSound::eFlag2D | CKSound::eFlagOverlap, 1.0f, 0.0f, 3, true, 3, 3, 1.0f, 0, false},
        {"a loop without pause loops in the instance", "Data\\Sounds\\Step.wav", CKSound::eFlag2D | CKSound::eFlagLoop, 1.0f,
         0.0f, 1, true, 1, 1, 1.0f, 0xFFFFFFFFu, true},
        {"a loop with a pause plays once per call", "Data\\Sounds\\Step.wav", CKSound::eFlag2D | CKSound::eFlagLoop, 1.0f,
         2.0f, 1, true, 1, 1, 1.0f, 0, false},
        {"a volume of 1.5 plays at 1", "Data\\Sounds\\Step.wav", CKSound::eFlag2D, 1.5f, 0.0f, 1, true, 1, 1, 1.0f, 0, false},
        {"a volume of -0.2 plays at 0", "Data\\Sounds\\Step.wav", CKSound::eFlag2D, -0.2f, 0.0f, 1, true, 1, 1, 0.0f, 0, false},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        CKSound& roSound = Sound(Wave(c.m_szWave), c.m_u32Flags, c.m_fVolume, c.m_fPause);
        ASSERT_EQ(qCZ4Bridge::GetWaveSound(*roSound.GetWave()).Get() != nullptr, c.m_bHasSound);
        for (int i = 0; i < c.m_iPlays; ++i)
            qCZ4Bridge::OnSoundPlay(roSound);
        ASSERT_EQ(roSound.GetSoundInstanceCount(), c.m_uInstances);
        EXPECT_EQ(qCZ4Bridge::GetPlayingSoundInstances().GetLength(), c.m_uInstances);
        EXPECT_EQ(Playing(), c.m_iPlayingAtOnce);
        double const dRms = Heard(c_dWaveSeconds / 2);
        if (c.m_iPlayingAtOnce > 0 && c.m_fInstanceVolume > 0.0f)
            EXPECT_GT(dRms, 0.01);
        else
            EXPECT_EQ(dRms, 0.0);
        for (uint32_t u = 0; u < roSound.GetSoundInstanceCount(); ++u)
        {
            qC3dSoundInstance const& ro = *roSound.GetSoundInstance(u);
            EXPECT_EQ(ro.m_fVolume, c.m_fInstanceVolume);
            EXPECT_EQ(ro.m_uLoopCount, c.m_uLoopCount);
            EXPECT_TRUE(ro.m_bPlaying);
        }
        Heard(c_dWaveSeconds);
        Heard(c_dWaveSeconds);
        EXPECT_EQ(Playing() > 0, c.m_bPlaysPastTheWave);
        if (c.m_uInstances)
        {
            EXPECT_EQ(qCZ4Bridge::IsSoundInstancePlaying(roSound.GetSoundInstance(0)), c.m_bPlaysPastTheWave);
        }
        // Played again once the wave is over: no new instance; of several,
        // the last that is not playing starts.
        qCZ4Bridge::OnSoundPlay(roSound);
        EXPECT_EQ(roSound.GetSoundInstanceCount(), c.m_uInstances);
        for (uint32_t u = 0; u < c.m_uInstances; ++u)
            EXPECT_EQ(qCZ4Bridge::IsSoundInstancePlaying(roSound.GetSoundInstance(u)),
                      u + 1 == c.m_uInstances || c.m_bPlaysPastTheWave) << u;
        qCZ4Bridge::OnSoundStop(roSound);
        EXPECT_EQ(qCZ4Bridge::GetPlayingSoundInstances().GetLength(), 0u);
        EXPECT_EQ(Playing(), 0);
    }
}

// A second play of a playing single instance follows the emitter: its
// volume, pitch, position and distances, no new start.
TEST_F(qCZ4BridgeSoundTest, APlayingInstancePlayedAgainIsUpdated)
{
    CKSound& roSound = Sound(Wave("Sounds/Step.wav"), 0, 1.0f);
    roSound.m_fDistanceMin = 2.0f;
    roSound.m_fDistanceMax = 9.0f;
    qCZ4Bridge::OnSoundPlay(roSound);
    qC3dSoundInstance const& ro = *roSound.GetSoundInstance(0);
    void* const pChannel = ro.m_pChannel;
    ASSERT_NE(pChannel, nullptr);
    EXPECT_EQ(ro.m_fMinDistance, 2.0f);
    roSound.m_fVolume = 0.25f;
    roSound.m_fPitch = 1.5f;
    roSound.m_vPosition = CVector3(1.0f, 2.0f, 3.0f);
    roSound.m_fDistanceMax = 12.0f;
    qCZ4Bridge::OnSoundPlay(roSound);
    EXPECT_EQ(ro.m_pChannel, pChannel);
    EXPECT_EQ(ro.m_fVolume, 0.25f);
    EXPECT_EQ(ro.m_fPitch, 1.5f);
    EXPECT_EQ(ro.m_vPosition, V2V(CVector3(1.0f, 2.0f, 3.0f)));
    EXPECT_EQ(ro.m_fMaxDistance, 12.0f);
    EXPECT_EQ(Playing(), 1);

    // Bound to an object it has not got: not updated.
    roSound.m_u32Flags |= CKSound::eFlagAttached;
    roSound.m_fVolume = 0.75f;
    qCZ4Bridge::SoundUpdate(roSound);
    EXPECT_EQ(ro.m_fVolume, 0.25f);
}

TEST_F(qCZ4BridgeSoundTest, PauseAllDropsFinishedInstancesAndResumeAllResumesTheRest)
{
    CKWave& roWave = Wave("Sounds/Step.wav");
    CKSound& roShort = Sound(roWave, CKSound::eFlag2D);
    CKSound& roLoop = Sound(roWave, CKSound::eFlag2D | CKSound::eFlagLoop);
    qCZ4Bridge::OnSoundPlay(roShort);
    Heard(c_dWaveSeconds);
    Heard(c_dWaveSeconds);
    qCZ4Bridge::OnSoundPlay(roLoop);
    ASSERT_EQ(qCZ4Bridge::GetPlayingSoundInstances().GetLength(), 2u);
    ASSERT_FALSE(qCZ4Bridge::IsSoundInstancePlaying(roShort.GetSoundInstance(0)));

    qCZ4Bridge::PauseAllSound();
    ASSERT_EQ(qCZ4Bridge::GetPlayingSoundInstances().GetLength(), 1u);
    EXPECT_EQ(qCZ4Bridge::GetPlayingSoundInstances()[0], roLoop.GetSoundInstance(0));
    EXPECT_FALSE(qCZ4Bridge::IsSoundInstancePlaying(roLoop.GetSoundInstance(0)));
    EXPECT_EQ(Heard(c_dWaveSeconds), 0.0);
    // The sound module pauses again (nothing guards it): the paused
    // instance is not taken for a finished one.
    qCZ4Bridge::PauseAllSound();
    EXPECT_EQ(qCZ4Bridge::GetPlayingSoundInstances().GetLength(), 1u);

    qCZ4Bridge::ResumeAllSound();
    EXPECT_TRUE(qCZ4Bridge::IsSoundInstancePlaying(roLoop.GetSoundInstance(0)));
    EXPECT_GT(Heard(c_dWaveSeconds), 0.01);
}

// The game engine destroys a sound's instances through the host: a paused
// one (which the sound's destruction leaves, as it does not play) must not
// stay listed, or the next pause of everything reaches freed memory.
TEST_F(qCZ4BridgeSoundTest, ADestroyedInstanceLeavesThePlayingList)
{
    CKWave& roWave = Wave("Sounds/Step.wav");
    CKSound& roKept = Sound(roWave, CKSound::eFlag2D | CKSound::eFlagLoop);
    CKSound& roGone = Sound(roWave, CKSound::eFlag2D | CKSound::eFlagLoop);
    qCZ4Bridge::OnSoundPlay(roKept);
    qCZ4Bridge::OnSoundPlay(roGone);
    qCZ4Bridge::PauseAllSound();
    ASSERT_EQ(qCZ4Bridge::GetPlayingSoundInstances().GetLength(), 2u);
    roGone.Destroy();
    roGone.ClearSoundInstance();
    ASSERT_EQ(qCZ4Bridge::GetPlayingSoundInstances().GetLength(), 1u);
    EXPECT_EQ(qCZ4Bridge::GetPlayingSoundInstances()[0], roKept.GetSoundInstance(0));
    qCZ4Bridge::ResumeAllSound();
    EXPECT_TRUE(qCZ4Bridge::IsSoundInstancePlaying(roKept.GetSoundInstance(0)));
}

// A wave keeps its sound by address: a destroyed wave leaves the map and the
// loaded queue, so that a later wave at the same address does not play the
// old sound or get reported twice.
TEST_F(qCZ4BridgeSoundTest, ADestroyedWaveLeavesTheMapAndTheQueue)
{
    alignas(CKWave) unsigned char acPlace[sizeof(CKWave)];
    auto Make = [&](char const* a_szName) {
        CKWave* const p = new (acPlace) CKWave;
        p->SetName(a_szName);
        return p;
    };
    auto OnLoadingThread = [](auto a_f) { std::thread(a_f).join(); };

    // Main thread: at once.
    CKWave* pWave = Make("Sounds/Step.wav");
    qCZ4Bridge::OnWavLoaded(*pWave);
    ASSERT_NE(qCZ4Bridge::GetWaveSound(*pWave).Get(), nullptr);
    pWave->~CKWave();
    pWave = Make("Sounds/Missing.wav");
    EXPECT_EQ(qCZ4Bridge::GetWaveSound(*pWave).Get(), nullptr) << "the old wave's sound at the new wave's address";
    qCZ4Bridge::OnWavLoaded(*pWave);
    EXPECT_EQ(qCZ4Bridge::GetWaveSound(*pWave).Get(), nullptr);
    pWave->~CKWave();

    // Loading thread: queued, then destroyed before the drain.
    pWave = Make("Sounds/Step.wav");
    OnLoadingThread([pWave] { qCZ4Bridge::OnWavLoaded(*pWave); });
    OnLoadingThread([pWave] { qCZ4Bridge::OnWavLoaded(*pWave); });
    EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths().m_uWaveLoaded, 1u);
    OnLoadingThread([pWave] { pWave->~CKWave(); });
    EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths().m_uWaveLoaded, 0u);
    qCZ4Bridge::ProcessAsync();
    EXPECT_EQ(qCZ4Bridge::GetWaveSound(*pWave).Get(), nullptr);

    // Loaded on the main thread, destroyed on the loading one: gone at the
    // next drain; a wave loaded there since keeps its sound.
    pWave = Make("Sounds/Step.wav");
    qCZ4Bridge::OnWavLoaded(*pWave);
    OnLoadingThread([pWave] { pWave->~CKWave(); });
    pWave = Make("Sounds/Step.wav");
    OnLoadingThread([pWave] { qCZ4Bridge::OnWavLoaded(*pWave); });
    qCZ4Bridge::ProcessAsync();
    EXPECT_NE(qCZ4Bridge::GetWaveSound(*pWave).Get(), nullptr);
    OnLoadingThread([pWave] { pWave->~CKWave(); });
    qCZ4Bridge::ProcessAsync();
    EXPECT_EQ(qCZ4Bridge::GetWaveSound(*pWave).Get(), nullptr);
}

// Waves reported on the loading thread wait for the drain, 20 a frame, and a
// level's unloading empties their queue and the playing list.
TEST_F(qCZ4BridgeSoundTest, QueuedWavesDrainAfterClonesAndGoWithTheLevel)
{
    std::deque<CKWave> dWaves(25);
    for (CKWave& ro : dWaves)
        ro.SetName("Sounds/Step.wav");
    std::thread([&] {
        for (CKWave& ro : dWaves)
            qCZ4Bridge::OnWavLoaded(ro);
    }).join();
    EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths().m_uWaveLoaded, 25u);
    qCZ4Bridge::ProcessAsync();
    EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths().m_uWaveLoaded, 5u);
    EXPECT_NE(qCZ4Bridge::GetWaveSound(dWaves.back()).Get(), nullptr) << "last queued, first handled";
    EXPECT_EQ(qCZ4Bridge::GetWaveSound(dWaves.front()).Get(), nullptr);

    CKSound& roSound = Sound(dWaves.back(), CKSound::eFlag2D | CKSound::eFlagLoop);
    qCZ4Bridge::OnSoundPlay(roSound);
    ASSERT_EQ(qCZ4Bridge::GetPlayingSoundInstances().GetLength(), 1u);
    qCZ4Bridge::ClearAllAsync();
    EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths().m_uWaveLoaded, 0u);
    EXPECT_EQ(qCZ4Bridge::GetPlayingSoundInstances().GetLength(), 0u);
    qCZ4Bridge::UnloadAllResources();
    EXPECT_EQ(qCZ4Bridge::GetWaveSound(dWaves.back()).Get(), nullptr);
    qCZ4Bridge::OnSoundStop(roSound);
    roSound.ClearSoundInstance();
    dWaves.clear();
}

TEST_F(qCZ4BridgeSoundTest, StreamsPlayInTheMusicGroupUntilUnloaded)
{
    CKSoundStream oStream;
    oStream.m_fVolume = 1.5f;
    EXPECT_TRUE(qCZ4Bridge::IsStreamFinished(oStream));
    EXPECT_EQ(qCZ4Bridge::GetStreamPosition(oStream), 0.0f);
    qCZ4Bridge::OnStreamPlay(oStream, "Data\\Music\\Missing.wav"_qs);
    EXPECT_FALSE(qCZ4Bridge::HasStreamEntry(oStream));

    qCZ4Bridge::OnStreamPlay(oStream, "Data\\MUSIC\\Theme.wav"_qs);
    qCTResourcePtr<qCMusic> const ptrMusic = qCZ4Bridge::GetStreamMusic(oStream);
    ASSERT_NE(ptrMusic.Get(), nullptr);
    EXPECT_EQ(Stream(ptrMusic), "Music/Theme.wav");
    EXPECT_EQ(ptrMusic->m_oRequest, qCRscRequest::Default) << "a stream that does not ask for another";
    EXPECT_EQ(ChannelGroupOf(*ptrMusic), qCZ4Bridge::GetMusicChannelGroup());
    EXPECT_EQ(ptrMusic->m_fVolume, 1.0f);
    EXPECT_FALSE(qCZ4Bridge::IsStreamFinished(oStream));
    EXPECT_GT(Heard(0.05), 0.01);
    EXPECT_GT(qCZ4Bridge::GetStreamPosition(oStream), 0.0f);

    oStream.m_fVolume = -0.2f;
    qCZ4Bridge::StreamUpdate(oStream);
    EXPECT_EQ(ptrMusic->m_fVolume, 0.0f);
    oStream.m_fVolume = 1.0f;
    qCZ4Bridge::StreamUpdate(oStream);
    qCZ4Bridge::OnStreamPause(oStream);
    EXPECT_EQ(Heard(0.05), 0.0);
    qCZ4Bridge::OnStreamPlay(oStream, "Data\\MUSIC\\Theme.wav"_qs);   // resumes
    EXPECT_FALSE(ptrMusic->m_bPaused);
    for (int i = 0; i < 8 && !qCZ4Bridge::IsStreamFinished(oStream); ++i)
        Heard(0.05);
    EXPECT_TRUE(qCZ4Bridge::IsStreamFinished(oStream));
    EXPECT_EQ(qCZ4Bridge::GetStreamPosition(oStream), FLT_MAX);

    qCZ4Bridge::OnStreamStop(oStream);
    EXPECT_TRUE(qCZ4Bridge::HasStreamEntry(oStream));
    EXPECT_EQ(qCZ4Bridge::GetStreamMusic(oStream).Get(), nullptr);
    EXPECT_EQ(qCZ4Bridge::GetStreamPosition(oStream), 0.0f);
    qCZ4Bridge::OnStreamUnload(oStream);
    EXPECT_FALSE(qCZ4Bridge::HasStreamEntry(oStream));

    // A stream that asks for it gets the request of flag 64.
    CKSoundStream oLooped;
    oLooped.m_bStreaming = true;
    qCZ4Bridge::OnStreamPlay(oLooped, "Music/Theme.wav"_qs);
    ASSERT_NE(qCZ4Bridge::GetStreamMusic(oLooped).Get(), nullptr);
    EXPECT_EQ(qCZ4Bridge::GetStreamMusic(oLooped)->m_oRequest, qCRscRequest(64));
    qCZ4Bridge::UnloadAllResources();
    EXPECT_FALSE(qCZ4Bridge::HasStreamEntry(oLooped));
}

TEST_F(qCZ4BridgeSoundTest, VoicesFallBackToTheDefaultLanguageAndPlayInTheSpeechGroup)
{
    std::string const sRoot(g_oArchiveManager.GetRootDirectory().m_sz);
    EXPECT_EQ(std::string(qCZ4Bridge::ComputeVoicePathFromIndex(7, false).m_sz), sRoot + "KAudio/Voix/FR/0007.wav");
    EXPECT_EQ(std::string(qCZ4Bridge::ComputeVoicePathFromIndex(12345, true).m_sz), sRoot + "KAudio/Voix/EN/12345.wav");

    struct
    {
        qSLanguage::EType m_eLanguage;
        unsigned int m_uVoice;
        char const* m_szPlayed;   // "<none>": nothing found
    } const aCases[] = {
        {qSLanguage::FR, 7, "Voix/EN/0007.wav"},   // not in French: the default language's
        {qSLanguage::FR, 8, "Voix/FR/0008.wav"},
        {qSLanguage::EN, 8, "<none>"},             // already the default language: no other try
        {qSLanguage::FR, 9, "<none>"},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_uVoice);
        SetLanguage(c.m_eLanguage);
        qCZ4Bridge::_ReleaseVoices();
        qCZ4Bridge::OnStartVoice(c.m_uVoice);
        EXPECT_EQ(qCZ4Bridge::GetCurrentVoice(), c.m_uVoice) << "current even when nothing is found";
        qCTResourcePtr<qCMusic> const ptrVoice = qCZ4Bridge::GetVoiceMusic(c.m_uVoice);
        EXPECT_EQ(Stream(ptrVoice), c.m_szPlayed);
        EXPECT_EQ(qCZ4Bridge::IsVoicePlaying(c.m_uVoice), ptrVoice.Get() != nullptr);
        if (ptrVoice.Get())
        {
            EXPECT_EQ(ChannelGroupOf(*ptrVoice), qCZ4Bridge::GetSpeechChannelGroup());
            EXPECT_GT(Heard(0.05), 0.01);
            qCZ4Bridge::OnPauseVoice(c.m_uVoice);
            EXPECT_EQ(Heard(0.05), 0.0);
            qCZ4Bridge::OnResumeVoice(c.m_uVoice);
            EXPECT_GT(Heard(0.05), 0.01);
        }
        qCZ4Bridge::OnStopVoice(c.m_uVoice);
        EXPECT_EQ(qCZ4Bridge::GetCurrentVoice(), 255u);
        EXPECT_FALSE(qCZ4Bridge::IsVoicePlaying(c.m_uVoice));
        EXPECT_EQ(Heard(0.05), 0.0);
    }
    SetLanguage(qSLanguage::FR);
}

TEST_F(qCZ4BridgeSoundTest, SpeechAndMusicVolumesAreClamped)
{
    struct
    {
        float m_fAsked;
        float m_fSet;
    } const aCases[] = {{0.5f, 0.5f}, {1.5f, 1.0f}, {-0.2f, 0.0f}, {1.0f, 1.0f}, {0.0f, 0.0f}};
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_fAsked);
        qCZ4Bridge::SetSpeechVolume(c.m_fAsked);
        qCZ4Bridge::SetMusicVolume(c.m_fAsked / 2);
        EXPECT_EQ(GroupVolume(qCZ4Bridge::GetSpeechChannelGroup()), c.m_fSet);
        EXPECT_EQ(GroupVolume(qCZ4Bridge::GetMusicChannelGroup()), c.m_fAsked / 2 > 1.0f ? 1.0f : c.m_fAsked / 2 < 0.0f ? 0.0f : c.m_fAsked / 2);
    }
    qCZ4Bridge::SetSpeechVolume(1.0f);
    qCZ4Bridge::SetMusicVolume(1.0f);
}

// Audio paths from level data: any bytes, found only through the last
// folder and the file name.
TEST_F(qCZ4BridgeSoundTest, AudioPathsFromDataFindTheirFileOrNothing)
{
    std::string const sLong(300, 'a');
    std::string const sHigh = "Sounds\\\xE9t\xE8\xFF.wav";
    struct
    {
        std::string m_sPath;
        bool m_bFallBack;
        char const* m_szFound;   // null: not found
    } const aCases[] = {
        {"", true, nullptr},
        {"STEP.wav", false, "Sounds/Step.wav"},       // no folder: the file name is all there is
        {"Step.wav", true, "Sounds/Step.wav"},
        {"D:\\Data\\SOUNDS\\STEP.WAV", false, "Sounds/Step.wav"},
        {"\\\\\\\\", true, nullptr},
        {"\\", false, nullptr},
        {sHigh, true, nullptr},
        {sLong, true, nullptr},
        {sLong + "/Sounds/Step.wav", false, "Sounds/Step.wav"},
        {"Other/Step.wav", false, nullptr},
        {"Other/Step.wav", true, "Sounds/Step.wav"},
    };
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_sPath.substr(0, 40));
        qCResourceRef oRef;
        qCTStr<char> const sPath(c.m_sPath.c_str(), unsigned(c.m_sPath.size()));
        ASSERT_EQ(qCZ4Bridge::FindAudioResourceRef(sPath, oRef, c.m_bFallBack), c.m_szFound != nullptr);
        if (c.m_szFound)
        {
            EXPECT_STREQ(oRef.m_sArchiveId.m_sz, "KAudio");
            EXPECT_STREQ(oRef.m_sStreamId.m_sz, c.m_szFound);
        }
        EXPECT_TRUE(qZ4CheckAudioPath(sPath));
    }
    // The fuzz target's seeds, each in a buffer of its own length.
    std::vector<std::string> vSeeds = qZ4ModelNameSeeds();
    for (std::string const& s : qZ4AudioPathSeeds())
        vSeeds.push_back(s);
    for (std::string const& s : vSeeds)
    {
        std::vector<char> const vBytes(s.begin(), s.end());
        EXPECT_TRUE(qZ4CheckAudioPath(qCTStr<char>(vBytes.data(), unsigned(vBytes.size())))) << s;
    }
}

// The local settings' audio: the effects volume becomes the module's global
// sound volume and its sound group's, music and speech reach the bridge's
// two channel groups, clamped there.
TEST_F(qCZ4BridgeSoundTest, LocalSettingsApplyTheirVolumes)
{
    struct
    {
        float m_afVolumes[3];   // effects, music, speech
        float m_fMusic;
        float m_fSpeech;
    } const aCases[] = {{{0.3f, 0.4f, 0.9f}, 0.4f, 0.9f}, {{1.0f, 1.5f, -0.5f}, 1.0f, 0.0f}, {{0.0f, 0.0f, 1.0f}, 0.0f, 1.0f}};
    qCZ4LocalSettings oSettings;
    for (auto const& c : aCases)
    {
        SCOPED_TRACE(c.m_afVolumes[0]);
        oSettings.m_fSfxVolume = c.m_afVolumes[0];
        oSettings.m_fMusicVolume = c.m_afVolumes[1];
        oSettings.m_fSpeechVolume = c.m_afVolumes[2];
        oSettings.ApplyAudioOptions();
        EXPECT_EQ(g_oSoundLibAudioModule.GetGlobalSoundVolume(), c.m_afVolumes[0]);
        {
            PfSoundSystemImpl* const pSystem = PfSoundImplOf(g_oSoundLibAudioModule.m_pSystem);
            std::lock_guard<std::mutex> oLock(pSystem->m_oLock);
            EXPECT_EQ(static_cast<PfSoundGroupImpl const*>(g_oSoundLibAudioModule.GetDefaultSoundGroup())->m_fVolume,
                      c.m_afVolumes[0]);
        }
        EXPECT_EQ(GroupVolume(qCZ4Bridge::GetMusicChannelGroup()), c.m_fMusic);
        EXPECT_EQ(GroupVolume(qCZ4Bridge::GetSpeechChannelGroup()), c.m_fSpeech);
    }
    g_oSoundLibAudioModule.SetGlobalSoundVolume(1.0f);
    qCZ4Bridge::SetSpeechVolume(1.0f);
    qCZ4Bridge::SetMusicVolume(1.0f);
}
