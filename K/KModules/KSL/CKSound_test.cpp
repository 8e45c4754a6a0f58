/*
 * Checks how a sound keeps its settings within bounds, plays and stops through the sound module,
 * and is saved and loaded. The settings tests use a bare CKSound, since the setters only change
 * its own fields. The others run in a sound world whose host logs plays, stops and destroyed
 * instances; Ready prepares a sound under the name that then appears in the log. Play and Stop go
 * through the module entry of the yellow pages, so a test that swaps that entry puts the real
 * module back. The record tests write bytes, load them into a fresh sound and compare its fields.
 */
#include "K/KModules/KSL/CKSound.h"

#include <gtest/gtest.h>

#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKModule.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KSL/KTestSound.h"

namespace
{
using ksl::CSoundWorld;
using Strings = std::vector<std::string>;

TEST(CKSoundSettings, PitchKeepsThePlayedRateWithinItsBounds)
{
    // Declared outside the loop so that it outlives the sounds that point to it.
    CKWave wave;
    wave.m_u16Rate = 22050;
    struct Case
    {
        float m_fAsked;
        bool m_bWave;
        float m_fStored;
    };
    // What is bounded is pitch times the wave's rate, from 100 to 100000. At 22050 a pitch of
    // 0.001 would play at about 22, so 100 / 22050 is stored; 10 would play at 220500 and becomes
    // 100000 / 22050, about 4.54. Without a wave there is no rate to check, and the value is
    // stored as asked.
    Case const cases[] = {{0.001f, true, 100.0f / 22050.0f},
                          {10.0f, true, 100000.0f / 22050.0f},
                          {2.0f, true, 2.0f},
                          {0.001f, false, 0.001f},
                          {10.0f, false, 10.0f}};
    for (Case const& c : cases)
    {
        CKSound sound;
        sound.m_pWave = c.m_bWave ? &wave : nullptr;
        sound.SetPitch(c.m_fAsked);
        EXPECT_EQ(sound.GetPitch(), c.m_fStored) << c.m_fAsked << " " << c.m_bWave;
    }
}

TEST(CKSoundSettings, PanGivesItsDirectionInSinglePrecision)
{
    struct Case
    {
        float m_fAsked;
        float m_fPan;
        CVector3 m_vPosition;
    };
    // The directions fit an angle of (pan + 1) * 90 degrees with x as its cosine and z as its
    // sine: pan -1 is +x, 0 is +z, 1 is -x. The tiny values are what float rounding leaves of
    // zero; as the comparison is exact, doing the sum in double would fail here.
    Case const cases[] = {{-3.0f, -1.0f, {1.0f, 0.0f, 0.0f}},
                          {-1.0f, -1.0f, {1.0f, 0.0f, 0.0f}},
                          {0.0f, 0.0f, {-4.371139e-08f, 0.0f, 1.0f}},
                          {1.0f, 1.0f, {-1.0f, 0.0f, -8.742278e-08f}},
                          {3.0f, 1.0f, {-1.0f, 0.0f, -8.742278e-08f}}};
    for (Case const& c : cases)
    {
        CKSound sound;  // 3D: SetPan writes the position all the same
        sound.SetPan(c.m_fAsked);
        EXPECT_EQ(sound.GetPan(), c.m_fPan) << c.m_fAsked;
        EXPECT_EQ(sound.m_vPosition.x, c.m_vPosition.x) << c.m_fAsked;
        EXPECT_EQ(sound.m_vPosition.y, c.m_vPosition.y) << c.m_fAsked;
        EXPECT_EQ(sound.m_vPosition.z, c.m_vPosition.z) << c.m_fAsked;
    }
    // Set2D resets the pan to 0 and the position to straight ahead whichever way it is called,
    // even when the sound is 2D already, so a pan has to be set after it.
    for (bool bOn : {true, false})
    {
        CKSound sound;
        sound.Set2D(true);
        sound.SetPan(0.5f);
        sound.Set2D(bOn);
        EXPECT_EQ(sound.GetPan(), 0.0f);
        EXPECT_EQ(sound.m_vPosition.x, -4.371139e-08f);
        EXPECT_EQ(sound.m_vPosition.z, 1.0f);
        EXPECT_EQ((sound.GetFlags() & CKSound::eFlag2D) != 0, bOn);
    }
}

TEST(CKSoundSettings, DistancesKeepMinBelowMax)
{
    CKSound sound;
    // With both given, the maximum is raised to the minimum. The single setters below bend the
    // value being set instead and leave the other alone: a minimum of 50 stops at the maximum of
    // 40, and a maximum of 5 stops at the minimum of 40.
    sound.SetDistances(30.0f, 20.0f);
    EXPECT_EQ(sound.GetDistanceMin(), 30.0f);
    EXPECT_EQ(sound.GetDistanceMax(), 30.0f);
    sound.SetDistances(10.0f, 40.0f);
    sound.SetDistanceMin(50.0f);
    EXPECT_EQ(sound.GetDistanceMin(), 40.0f);
    sound.SetDistanceMax(5.0f);
    EXPECT_EQ(sound.GetDistanceMax(), 40.0f);
    sound.SetVolume(1.5f);
    EXPECT_EQ(sound.GetVolume(), 1.0f);
    sound.SetVolume(-0.5f);
    EXPECT_EQ(sound.GetVolume(), 0.0f);
}

TEST(CKSoundSettings, SetPositionDetachesAndIsIgnoredWhen2D)
{
    CKSound sound;
    // This address is no real leaf, so nothing that reads through it may be called while the sound
    // is attached.
    CSGLeaf* pLeaf = reinterpret_cast<CSGLeaf*>(&sound);  // only stored
    sound.AttachToObject(pLeaf);
    sound.SetPosition(CVector3(1, 2, 3));
    EXPECT_EQ(sound.GetFlags() & CKSound::eFlagAttached, 0u);
    EXPECT_EQ(sound.GetLeafObjectAttached(), pLeaf) << "the leaf pointer stays";
    EXPECT_EQ(sound.GetPosition(), CVector3(1, 2, 3));
    sound.Set2D(true);
    // Ignored for a 2D sound, whose position holds the direction of its pan; x therefore stays at
    // the rounded zero and does not become 7.
    sound.SetPosition(CVector3(7, 8, 9));
    EXPECT_EQ(sound.GetPosition().x, -4.371139e-08f);
    sound.AttachToObject(nullptr);
    EXPECT_EQ(sound.GetPosition().z, 1.0f) << "attached to no leaf: the stored position";
}

class CKSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(m_S.m_iInitialized, 1);
        m_S.SetDictionaries({3});
    }
    CSoundWorld m_S;
};

TEST_F(CKSoundTest, MessagesPlayAndStopAndPassTheOthers)
{
    CKSound sound;
    m_S.Ready(sound, 1, "s");
    // 256 plays and 257 stops, and 0 says the message was used. The neighbours 255 and 258 return
    // 1 and reach no host call.
    EXPECT_EQ(sound.MessageProc(256, nullptr), 0u);
    EXPECT_EQ(sound.MessageProc(257, nullptr), 0u);
    EXPECT_EQ(sound.MessageProc(258, nullptr), 1u);
    EXPECT_EQ(sound.MessageProc(255, nullptr), 1u);
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"play s", "stop s"}));
    CKSound none;
    m_S.Ready(none, CKSound::c_u32NoId, "none");
    EXPECT_EQ(none.MessageProc(256, nullptr), 0u);
    EXPECT_EQ(none.MessageProc(257, nullptr), 0u);
    // Without an id, playing and stopping report success yet do nothing, so the log stays at the
    // two entries of the first sound.
    EXPECT_EQ(none.Play(0.0f), 1);
    EXPECT_EQ(none.Stop(), 1);
    EXPECT_EQ(m_S.m_Host.m_Log.size(), 2u);
}

// The module is looked up through a remembered cast: another class in the
// module's entry is no sound module, even at the same place, and each module
// set is the one played through.
TEST_F(CKSoundTest, PlayAndStopGoThroughTheModuleEntryOnlyWhenItHoldsASoundModule)
{
    // A complete module of another class; the overrides are there only because the class could not
    // be instantiated without them.
    struct COther : TKTestClass<1, 78, IKModule>
    {
        int InitializeModule(CKParams*) override { return 1; }
        void DestroyModule() override {}
        void PreUpdate(IKTime*) override {}
        void PostUpdate(IKTime*) override {}
    };
    CKYellowPages* const pPages = g_pYellowPages;
    CKSound sound;
    m_S.Ready(sound, 1, "s");
    EXPECT_EQ(sound.Play(0.0f), 1);  // the cast remembered for the sound module's class
    sound.Stop();
    COther other;
    // The second round comes after a refused cast and a good one, so a result remembered from
    // either would show up.
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        m_S.m_Host.m_Log.clear();
        pPages->SetSoundModule(&other);
        // A wrong class and an empty entry look the same to the caller: 0, with nothing sent to
        // the host.
        EXPECT_EQ(sound.Play(0.0f), 0) << iRound;
        EXPECT_EQ(sound.Stop(), 0) << iRound;
        EXPECT_TRUE(m_S.m_Host.m_Log.empty()) << iRound;
        pPages->SetSoundModule(nullptr);
        EXPECT_EQ(sound.Play(0.0f), 0) << iRound;
        // Makes the sound playable again for this round and leaves the world with its own module
        // at the end.
        pPages->SetSoundModule(&m_S.m_Sound);
        EXPECT_EQ(sound.Play(0.0f), 1) << iRound;
        EXPECT_EQ(sound.Stop(), 1) << iRound;
        EXPECT_EQ(m_S.m_Host.m_Log, Strings({"play s", "stop s"})) << iRound;
    }
}

TEST_F(CKSoundTest, ANewPauseTimeRestartsAnActiveSound)
{
    CKSound sound;
    m_S.Ready(sound, 1, "s", CKSound::eFlagLoop);
    // On a sound that is not active the time is only stored. Once it plays, a new time stops and
    // restarts it, in that order, since the running voice was set up with the old one.
    sound.SetPauseTime(1.0f);
    EXPECT_TRUE(m_S.m_Host.m_Log.empty());
    EXPECT_EQ(sound.GetPauseTime(), 1.0f);
    sound.Play(0.0f);
    m_S.m_Host.m_Log.clear();
    sound.SetPauseTime(3.0f);
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"stop s", "play s"}));
    EXPECT_EQ(sound.GetPauseTime(), 3.0f);
    // Though the sound loops, its voice is marked as one that ends when a pause time is set.
    // Reading m_pVoices relies on the restart having made a voice.
    EXPECT_EQ(sound.m_pVoices->m_u32Flags & CKVoice::eFlagEnds, uint32_t(CKVoice::eFlagEnds));
    sound.Stop();
}

TEST_F(CKSoundTest, InstancesAreTheHostsKeptInOrderAndDestroyedThroughIt)
{
    // Taken before the sound exists, so instances that the world already holds do not disturb the
    // comparison at the end.
    size_t const uBefore = m_S.m_Host.m_Live.size();
    {
        CKSound sound;
        qC3dSoundInstance* ap[3];
        for (qC3dSoundInstance*& p : ap)
        {
            p = sound.AddSoundInstance();
            ASSERT_NE(p, nullptr);
        }
        // One past the last index: ignored, and the count stays at 3.
        sound.RemoveSoundInstance(3);
        EXPECT_EQ(sound.GetSoundInstanceCount(), 3u);
        // The later instances move down by one and keep their order, so an index held across a
        // removal names another instance.
        sound.RemoveSoundInstance(0);
        ASSERT_EQ(sound.GetSoundInstanceCount(), 2u);
        EXPECT_EQ(sound.GetSoundInstance(0), ap[1]);
        EXPECT_EQ(sound.GetSoundInstance(1), ap[2]);
        EXPECT_EQ(sound.GetSoundInstance(2), nullptr);
    }
    EXPECT_EQ(m_S.m_Host.m_Live.size(), uBefore);
    // One went through RemoveSoundInstance and two with the sound's destructor at the end of the
    // scope.
    EXPECT_EQ(m_S.m_Host.Only("instance destroyed").size(), 3u);
}

TEST_F(CKSoundTest, ActiveLoopingAutostartSoundsAreSavedAsActive)
{
    struct Case
    {
        uint32_t m_u32Flags;
        bool m_bPlay;
        bool m_bRegistered;
        uint8_t m_u8Saved;
    };
    // Registration needs all three: loop, autostart and being active. The saved byte follows
    // activity alone, which is why the last two rows save 1 without being registered.
    Case const cases[] = {{CKSound::eFlagLoop | CKSound::eFlagAutostart, true, true, 1},
                          {CKSound::eFlagLoop | CKSound::eFlagAutostart, false, false, 0},
                          {CKSound::eFlagLoop, true, false, 1},
                          {CKSound::eFlagAutostart, true, false, 1}};
    struct CCounting : CKTestSavingInterface
    {
        int RegisterSerializableObject(IKSerializable*, IKSerializable*) override
        {
            ++m_iCount;
            return 1;
        }
        int m_iCount = 0;
    } counting;
    m_S.m_W.m_World.m_pPages->SetSavingInterface(&counting);
    for (Case const& c : cases)
    {
        CKSound sound;
        m_S.Ready(sound, 1, "s", c.m_u32Flags);
        if (c.m_bPlay)
        {
            sound.Play(0.0f);
        }
        counting.m_iCount = 0;
        // The object registers only what the save needs, so the count is set to 0 just before and
        // read right after.
        sound.RecursiveRegistration(eSerializationActivePlayer);
        EXPECT_EQ(counting.m_iCount, c.m_bRegistered ? 1 : 0) << c.m_u32Flags;
        CKTestMemFile file;
        EXPECT_EQ(sound.Save(&file, eSerializationActivePlayer), 1);
        EXPECT_EQ(file.m_Bytes, std::vector<unsigned char>{c.m_u8Saved});
        CKTestMemFile level;
        // The active state belongs to the player's save; for a level this call succeeds and writes
        // nothing.
        EXPECT_EQ(sound.Save(&level, eSerializationLevel), 1);
        EXPECT_TRUE(level.m_Bytes.empty());
        CKSound loaded;
        file.m_uPosition = 0;
        EXPECT_EQ(loaded.Load(&file, eSerializationActivePlayer), 1);
        // A saved 1 does not play the sound while loading; it only leaves the resume flag on it.
        EXPECT_EQ(loaded.GetFlags(), c.m_u8Saved ? uint32_t(CKSound::eFlagResume) : 0u);
        sound.Stop();
    }
    counting.m_iCount = 0;
    CKSound plain;
    // For a level even a sound with no flags that has never played is registered.
    plain.RecursiveRegistration(eSerializationLevel);
    EXPECT_EQ(counting.m_iCount, 1);
    m_S.m_W.m_World.m_pPages->SetSavingInterface(nullptr);
}

TEST_F(CKSoundTest, TheLevelRecordReadsAReferenceWhenAttachedAndTwelveBytesElse)
{
    CSGLeaf leaf;
    CKSound notALeaf;
    // One list serves both saving and loading, so a reference written for an object is read back
    // as the same pointer. The second entry is there to be of the wrong class for a leaf.
    std::vector<IKSerializable*> objects = {&leaf, &notALeaf};
    CKTestSavingInterface saving;
    saving.m_pObjects = &objects;
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    struct Case
    {
        uint32_t m_u32Flags;
        IKSerializable* m_pLeaf;
        size_t m_uSize;
        int m_iResult;
    };
    // Sixty bytes are common to all records. A free sound adds its position, three floats or 12
    // bytes, which makes 72; an attached one adds a 4-byte reference, which makes 64. A reference
    // to something other than a leaf fails the load, while a null one is accepted.
    Case const cases[] = {{0, nullptr, 72, 1},
                          {CKSound::eFlagAttached, &leaf, 64, 1},
                          {CKSound::eFlagAttached | CKSound::eFlag2D, nullptr, 64, 1},
                          {CKSound::eFlagAttached, &notALeaf, 64, 0}};
    for (Case const& c : cases)
    {
        ksl::SSoundData data;
        data.m_u32Flags = c.m_u32Flags;
        data.m_pLeaf = c.m_pLeaf;
        data.m_u32Id = 0x00000002;
        CKTestMemFile out;
        out.m_pSavingInterface = &saving;
        ASSERT_TRUE(ksl::WriteTestSound(&out, data));
        EXPECT_EQ(out.m_Bytes.size(), c.m_uSize);
        CKTestMemFile in(out.m_Bytes, &loading);
        CKSound sound;
        // Set beforehand to show that loading clears what an earlier run left behind.
        sound.m_u8RunFlags = CKSound::eRunWaiting;
        ASSERT_EQ(sound.Load(&in, eSerializationLevel), c.m_iResult) << c.m_u32Flags;
        if (c.m_iResult != 1)
        {
            continue;
        }
        EXPECT_EQ(in.m_uPosition, c.m_uSize);
        EXPECT_EQ(sound.GetLeafObjectAttached(), c.m_pLeaf);
        // An attached record holds no position, so the sound keeps its zero vector.
        EXPECT_EQ(sound.m_vPosition, (c.m_u32Flags & CKSound::eFlagAttached) ? CVector3() : CVector3(1, 2, 3));
        EXPECT_EQ(sound.GetSoundId(), 2u);
        EXPECT_EQ(sound.GetFlags(), c.m_u32Flags);
        EXPECT_EQ(sound.GetVolume(), 0.5f);
        EXPECT_EQ(sound.GetPitch(), 1.5f);
        EXPECT_EQ(sound.GetPan(), 0.25f);
        EXPECT_EQ(sound.GetDistanceMin(), 5.0f);
        EXPECT_EQ(sound.GetDistanceMax(), 50.0f);
        EXPECT_EQ(sound.GetPauseTime(), 2.0f);
        EXPECT_EQ(sound.m_Box.m_vMax, CVector3(10, 20, 30));
        EXPECT_EQ(sound.m_Box.m_vMin, CVector3(-10, -20, -30));
        EXPECT_EQ(sound.m_u32Sector, 3u);
        EXPECT_EQ(sound.GetRunFlags(), 0);
        // Loading only stores the id; the wave is looked up in PostLoad, so it must not be used
        // between the two.
        EXPECT_EQ(sound.GetWave(), nullptr);
        sound.PostLoad(eSerializationLevel);
        EXPECT_EQ(sound.GetWave(), m_S.m_Sound.GetKWaveFromSoundID(2));
        if (c.m_u32Flags & CKSound::eFlag2D)
        {
            EXPECT_EQ(sound.m_vPosition, KSLPanDirection(0.25f)) << "2D: the pan's direction after loading";
        }
    }
    ksl::SSoundData data;
    CKTestMemFile out;
    ASSERT_TRUE(ksl::WriteTestSound(&out, data));
    // A record cut at any length fails and leaves the sound without an id, a state in which
    // playing it sends nothing to the host.
    KForEachStrictPrefix(out.m_Bytes, [](std::vector<unsigned char> const& a_Prefix, size_t a_uLength) {
        CKTestMemFile in(a_Prefix);
        CKSound sound;
        EXPECT_EQ(sound.Load(&in, eSerializationLevel), 0) << a_uLength;
        EXPECT_EQ(sound.GetSoundId(), CKSound::c_u32NoId) << a_uLength;
    });
}
}  // namespace
