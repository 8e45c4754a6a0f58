// Sounds, musics and instances on a recording module: what reaches the back
// end, with which flags and paths, and what the objects keep.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Common/Audio/qAudioData_fuzz.h"
#include "Common/Audio/qAudio_testutil.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Serialization/qObjectFile_fuzz.h"

qIMPLEMENT_CLASS(qCAudioDataFades);

namespace
{
// A scanned tree holding sound and music files (their bytes do not matter to
// the recording module), with the libraries on it.
class qCSoundResourceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (char const* sz : {"Sounds/step.wav", "Sounds/wind~L.ogg", "Sounds/menu~2D.wav", "Music/theme~L.ogg",
                               "Music/intro.ogg", "_Cooking/Sounds/step.wav.Sound.gen",
                               "_Cooking/Sounds/wind~L.ogg.Sound.gen", "_Cooking/Music/theme~L.ogg.Music.gen"})
            m_oTree.Add(sz);
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
    }
    void TearDown() override
    {
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }

    qCTResourcePtr<qCSound> _Sound(char const* a_szStream, unsigned int a_uRequest)
    {
        qCTResourcePtr<qIResource> const p =
            qCSound::Request(qCResourceRef("Sounds"_qs, qCTStr<char>(a_szStream), nullptr), qCRscRequest(a_uRequest));
        qCTResourcePtr<qCSound> ptr;
        ptr._Set(p.m_pObject);
        return ptr;
    }
    std::string _Path(char const* a_szRelative) const { return m_oTree.Path() + a_szRelative; }

    qCTestResourceTree m_oTree;
    qCRecordingAudioModule m_oModule;
};
} // namespace

TEST_F(qCSoundResourceTest, LoopAnd2dComeFromTheArchiveNameOrTheRequest)
{
    EXPECT_EQ(qCSound::Default2d.m_uWord, 33u);
    EXPECT_EQ(qCSound::Default2dLoop.m_uWord, 97u);
    EXPECT_EQ(qCSound::DefaultLoop.m_uWord, 65u);
    struct
    {
        char const* m_szStream;
        unsigned int m_uRequest;
        char const* m_szLoad;
    } const aCases[] = {
        // The cooked path, as the library finds it; bit 8 asks for the source.
        {"step.wav", 1, "_Cooking/Sounds/step.wav.Sound.gen loop 0 2d 0"},
        {"wind~L.ogg", 1, "_Cooking/Sounds/wind~L.ogg.Sound.gen loop 1 2d 0"},
        {"step.wav", 9, "Sounds/step.wav loop 0 2d 0"},
        {"wind~L.ogg", 9, "Sounds/wind~L.ogg loop 1 2d 0"},
        {"menu~2D.wav", 9, "Sounds/menu~2D.wav loop 0 2d 1"},
        {"step.wav", 9 | 0x20, "Sounds/step.wav loop 0 2d 1"},
        {"step.wav", 9 | 0x40, "Sounds/step.wav loop 1 2d 0"},
        {"step.wav", 9 | 0x60, "Sounds/step.wav loop 1 2d 1"},
    };
    for (auto const& r : aCases)
    {
        qCTResourcePtr<qCSound> const ptr = _Sound(r.m_szStream, r.m_uRequest);
        ASSERT_NE(ptr.Get(), nullptr);
        EXPECT_EQ(m_oModule.Take(), std::vector<std::string>{"LoadSound " + _Path(r.m_szLoad)}) << r.m_szStream;
        EXPECT_FALSE(ptr->m_bDefaultLoaded);
    }
    // A failed load leaves the default state; its unload reaches no back end.
    m_oModule.m_bAnswer = false;
    {
        qCTResourcePtr<qCSound> const ptr = _Sound("menu~2D.wav", 1);
        EXPECT_TRUE(ptr->m_bDefaultLoaded);
        EXPECT_FALSE(ptr->m_bLoop || ptr->m_b2d);
        m_oModule.Take();
        ptr->Unload();
        EXPECT_TRUE(m_oModule.Take().empty());
    }
    // A loaded sound's unload does.
    m_oModule.m_bAnswer = true;
    qCTResourcePtr<qCSound> const ptr = _Sound("menu~2D.wav", 9);
    m_oModule.Take();
    ptr->Unload();
    EXPECT_EQ(m_oModule.Take(), std::vector<std::string>{"UnloadSound"});
}

TEST_F(qCSoundResourceTest, MusicsKeepTheirPathAndLoopUntilTheyPlay)
{
    struct
    {
        char const* m_szStream;
        unsigned int m_uRequest;
        char const* m_szLoad;
    } const aCases[] = {
        {"theme~L.ogg", 1, "_Cooking/Music/theme~L.ogg.Music.gen loop 1"},
        {"intro.ogg", 9, "Music/intro.ogg loop 0"},
        {"intro.ogg", 9 | 0x40, "Music/intro.ogg loop 1"},
    };
    for (auto const& r : aCases)
    {
        qCTResourcePtr<qIResource> const p =
            qCMusic::Request(qCResourceRef("Music"_qs, qCTStr<char>(r.m_szStream), nullptr), qCRscRequest(r.m_uRequest));
        EXPECT_EQ(m_oModule.Take(), std::vector<std::string>{"LoadMusic " + _Path(r.m_szLoad)});
        EXPECT_EQ(static_cast<qCMusic*>(p.m_pObject)->m_sPath.m_sz, _Path(r.m_szLoad).substr(0, _Path(r.m_szLoad).find(' ')));
    }
}

TEST(qCMusic, PlaybackFlagsAndWhatReachesTheBackEnd)
{
    qCRecordingAudioModule oModule;
    qCMusic oMusic;
    oMusic.Play();
    EXPECT_TRUE(oMusic.m_bPlaying);
    EXPECT_FALSE(oMusic.m_bFinished);
    // Without a back-end record, pause and volume are only stored.
    oMusic.SetPaused(true);
    oMusic.SetVolume(0.5f);
    EXPECT_EQ(oModule.Take(), std::vector<std::string>{"PlayMusic"});
    oMusic.m_pApi = &oMusic;                        // the back end holds a record now
    oMusic.SetPaused(true);                         // the stored value: nothing
    oMusic.SetPaused(false);
    oMusic.SetVolume(0.25f);
    EXPECT_EQ(oModule.Take(), (std::vector<std::string>{"MusicPaused 0", "MusicVolume 0.250000"}));
    oModule.m_uMusicPosition = 1500;
    EXPECT_FLOAT_EQ(oMusic.GetPlayingTime(), 1.5f);

    // The callback sees the music not yet finished.
    struct qSListener
    {
        void Finished(qCMusic& a_roMusic) { m_bSawFinished = a_roMusic.m_bFinished, ++m_iCalls; }
        bool m_bSawFinished = true;
        int m_iCalls = 0;
    } oListener;
    oMusic.SetFinishedCallback(qCMusic::tFinishedCall(&oListener, &qSListener::Finished));
    oMusic._Finished();
    EXPECT_EQ(oListener.m_iCalls, 1);
    EXPECT_FALSE(oListener.m_bSawFinished);
    EXPECT_TRUE(oMusic.m_bFinished);
    oMusic.m_pApi = nullptr;
    oMusic.Stop();
    EXPECT_FALSE(oMusic.m_bPlaying || oMusic.m_bPaused);
    EXPECT_EQ(oModule.Take(), std::vector<std::string>{"StopMusic"});
    // Destroyed while playing, it stops first.
    {
        qCMusic oOther;
        oOther.Play();
    }
    EXPECT_EQ(oModule.Take(), (std::vector<std::string>{"PlayMusic", "StopMusic"}));
}

TEST(qCSoundInstance, DefaultsAndWhatAnIdleOrPlayingInstanceDoes)
{
    qCRecordingAudioModule oModule;
    qC3dSoundInstance oInstance;
    EXPECT_EQ(oInstance.m_pModule, &oModule);
    EXPECT_EQ(oInstance.m_fVolume, 1.0f);
    EXPECT_EQ(oInstance.m_fPitch, 1.0f);
    EXPECT_EQ(oInstance.m_uLoopCount, 0u);
    EXPECT_EQ(oInstance.m_uPriority, 128u);
    EXPECT_EQ(oInstance.m_oFade.m_fFadeIn, -1.0f);
    EXPECT_EQ(oInstance.m_oFade.m_fFadeOut, -1.0f);
    EXPECT_EQ(oInstance.m_fMinDistance, 25.0f);
    EXPECT_EQ(oInstance.m_fMaxDistance, 100.0f);

    // Idle: updates answer false and keep volume and pitch; position and radius are kept.
    EXPECT_TRUE(oInstance.Stop());
    EXPECT_FALSE(oInstance.UpdateVolume(0.5f));
    EXPECT_FALSE(oInstance.UpdatePitch(2.0f));
    EXPECT_FALSE(oInstance.UpdatePos(qCVec3(1, 2, 3)));
    EXPECT_FALSE(oInstance.UpdateRadius(5.0f, 50.0f));
    EXPECT_EQ(oInstance.m_fVolume, 1.0f);
    EXPECT_EQ(oInstance.m_fPitch, 1.0f);
    EXPECT_EQ(oInstance.m_vPosition, qCVec3(1, 2, 3));
    EXPECT_EQ(oInstance.m_fMaxDistance, 50.0f);
    oInstance.SetPitch(1.5f);                       // stored for the next play
    EXPECT_EQ(oInstance.m_fPitch, 1.5f);
    EXPECT_TRUE(oModule.Take().empty());

    qCSound oSound;
    qCTResourcePtr<qCSound> ptrSound;
    ptrSound._Set(&oSound);
    oInstance.Init3d(ptrSound, 0.75f, 2.0f, 20.0f, qCVec3::UnitX, qCVec3::UnitY);
    oInstance.Play3d();
    EXPECT_TRUE(oInstance.m_bPlaying);
    EXPECT_EQ(oInstance.m_pChannel, oModule.m_pNextChannel);
    oInstance.SetPitch(2.0f);                       // playing: at once
    oModule.m_bAnswer = false;
    EXPECT_FALSE(oInstance.UpdateVolume(0.5f));     // refused: the value stays
    oModule.m_bAnswer = true;
    EXPECT_TRUE(oInstance.UpdateVolume(0.25f));
    oInstance.SetPaused(true);
    EXPECT_FALSE(oInstance.m_bPlaying);
    EXPECT_EQ(oModule.Take(), (std::vector<std::string>{"Play3d", "Pitch 2.000000", "Volume 0.500000",
                                                        "Volume 0.250000", "Paused 1"}));
    EXPECT_EQ(oInstance.m_fPitch, 2.0f);
    EXPECT_EQ(oInstance.m_fVolume, 0.25f);

    // Stop answers the back end's result and lets the sound go.
    oModule.m_bAnswer = false;
    EXPECT_FALSE(oInstance.Stop());
    EXPECT_EQ(oInstance.GetSound(), nullptr);
    EXPECT_EQ(oInstance.m_pChannel, nullptr);
    EXPECT_TRUE(oInstance.m_bFinished);
    EXPECT_EQ(oModule.Take(), std::vector<std::string>{"Stop"});
    // One told to play without getting a channel plays no longer once stopped.
    {
        qC3dSoundInstance oChannelless;
        auto* const pChannel = oModule.m_pNextChannel;
        oModule.m_pNextChannel = nullptr;
        oChannelless.Init3d(ptrSound, 1.0f, 2.0f, 20.0f, qCVec3::UnitX, qCVec3::UnitY);
        oChannelless.Play3d();
        EXPECT_TRUE(oChannelless.m_bPlaying);
        EXPECT_TRUE(oChannelless.Stop());
        EXPECT_FALSE(oChannelless.m_bPlaying);
        EXPECT_TRUE(oChannelless.m_bFinished);
        oModule.m_pNextChannel = pChannel;
    }
    ptrSound._Set(nullptr);
}

TEST(qCSound, PlayingFireAndForgetLeavesNoOwner)
{
    qCRecordingAudioModule oModule;
    qCSound oSound;
    qCTResourcePtr<qCSound> ptrHold;
    ptrHold._Set(&oSound);
    oSound.Play2d();
    EXPECT_EQ(oModule.Take(), (std::vector<std::string>{"Play2d", "Destroyed"}));
    EXPECT_EQ(oSound.m_iRefCount, 1);
    ptrHold._Set(nullptr);
}

// Stored fades: the two floats in order; what is not a usable duration reads as -1.
TEST(qCSoundFade, StoredValuesReadBackAsDurationsOrMinusOne)
{
    struct
    {
        float m_fIn, m_fOut;
        float m_fReadIn, m_fReadOut;
    } const aCases[] = {
        {0.5f, 2.0f, 0.5f, 2.0f},
        {0.0f, -3.0f, -1.0f, -1.0f},
        {-1.0f, 1e-3f, -1.0f, 1e-3f},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(), -1.0f, -1.0f},
    };
    for (bool bBinary : {false, true})
        for (auto const& r : aCases)
        {
            qCAudioDataFades oStored;
            oStored.m_oFirst = {r.m_fIn, r.m_fOut};
            std::string sBytes;
            // A value that is not finite has no text form: the text save fails, the binary one keeps it.
            bool const bFinite = std::isfinite(r.m_fIn) && std::isfinite(r.m_fOut);
            ASSERT_EQ(SaveObjectFileBytes(oStored, bBinary, sBytes), bBinary || bFinite);
            EXPECT_EQ(oStored.m_oFirst.m_fFadeIn, r.m_fIn);   // saving leaves the values alone
            if (!bBinary && !bFinite)
                continue;
            qCAudioDataFades oRead;
            oRead.m_oFirst = {7.0f, 7.0f};
            bool const bLoaded =
                LoadObjectFileBytesAs(reinterpret_cast<uint8_t const*>(sBytes.data()), sBytes.size(), bBinary, oRead);
            ASSERT_TRUE(bLoaded) << bBinary << " " << r.m_fIn;
            EXPECT_EQ(oRead.m_oFirst.m_fFadeIn, r.m_fReadIn) << bBinary << " " << r.m_fIn;
            EXPECT_EQ(oRead.m_oFirst.m_fFadeOut, r.m_fReadOut) << bBinary << " " << r.m_fOut;
            if (!bBinary)
                continue;
            // A cut file fails, and what it holds is still a duration or -1.
            qCAudioDataFades oCut;
            EXPECT_FALSE(LoadObjectFileBytesAs(reinterpret_cast<uint8_t const*>(sBytes.data()), sBytes.size() - 6, true, oCut));
            for (float f : {oCut.m_oSecond.m_fFadeIn, oCut.m_oSecond.m_fFadeOut})
                EXPECT_TRUE(f == -1.0f || f > 0.0f);
        }
}
