/*
 * Drives the stream manager of a test sound world whose host writes what it is told into a log as
 * text. The fixture hands the manager a small table of names and lengths; a test then loads a
 * slot, plays or fades it, steps the clock through Update and compares the log, the slot's flags
 * and its volume. Fades, the return from a suspension and the hand-over to a waiting stream happen
 * in Update, so a request shows its effect only after frames have passed. The last test does
 * without the fixture and reads a table from a file in memory.
 */
#include "K/KModules/KSL/CKSoundStreamManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KCore/CKSrvMusic.h"

namespace
{
using Strings = std::vector<std::string>;

// Counts the calls and refreshes nothing, so a test can tell at which update the manager asks for
// the refresh and that it asks once.
class CCountingMusic : public CKSrvMusic
{
public:
    void RefreshMusicIndex() override { ++m_iRefreshes; }
    int m_iRefreshes = 0;
};

class CStreamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test meets a
        // null m_p.
        ASSERT_EQ(m_S.m_iInitialized, 1);
        m_p = m_S.m_Sound.GetStreamManager();
        // A table of four entries.
        m_p->m_pTable = new CKSoundStreamManager::STableEntry[4];
        // Has to match the array's length: indices such as 9 and 200 count as beyond the table
        // through it.
        m_p->m_u32TableCount = 4;
        char const* const aszNames[4] = {"m0", "m1", "m2", "m3"};
        for (int i = 0; i < 4; ++i)
        {
            // Lengths are 10, 20, 30 and 40, so a length read back tells which entry it came from.
            m_p->m_pTable[i].m_fLength = 10.0f * float(i + 1);
            // Two characters and the terminator. strcpy checks nothing, so longer names need a
            // larger allocation here.
            m_p->m_pTable[i].m_pName = new char[3];
            std::strcpy(m_p->m_pTable[i].m_pName, aszNames[i]);
        }
    }
    // Steps the clock before each Update, so the manager sees the new delta. The time that passes
    // is the count times the delta: Frames(8, 0.25f) makes two seconds.
    void Frames(int a_iCount, float a_fDelta = 0.1f)
    {
        for (int i = 0; i < a_iCount; ++i)
        {
            m_S.m_Clock.Step(a_fDelta);
            m_p->Update(&m_S.m_Clock);
        }
    }
    CKSoundStream& Slot(uint8_t a_u8Slot) { return *m_p->GetStream(a_u8Slot); }

    ksl::CSoundWorld m_S;
    CKSoundStreamManager* m_p = nullptr;
};

// Slots 0 to 14 are handed out in order, and 255 is the answer when no slot can be given, whether
// they are all taken or the streams are suspended.
TEST_F(CStreamTest, LoadingTakesTheFirstFreeSlotUntilSuspendedOrFull)
{
    EXPECT_EQ(m_p->LoadStream(2, true, 0, false, false), 0);
    // 0x100 alone is a slot that is loaded and has not been played; no fade or playing bit is set
    // yet.
    EXPECT_EQ(Slot(0).m_u32Flags, 0x100u);
    EXPECT_EQ(Slot(0).m_fLength, 30.0f);
    EXPECT_EQ(Slot(0).m_fFadeTarget, 1.0f);
    EXPECT_TRUE(Slot(0).IsStreaming());
    // The last argument makes the stream speech, which adds 0x200 to the loaded bit. Index 9 is
    // beyond the four entries: the load still succeeds, with a length of 0.
    EXPECT_EQ(m_p->LoadStream(9, false, 0, false, true), 1);
    EXPECT_EQ(Slot(1).m_u32Flags, 0x300u);
    EXPECT_EQ(Slot(1).m_fLength, 0.0f) << "beyond the table";
    EXPECT_TRUE(m_p->CheckSpeechesOpening());
    // Slots 0 and 1 are in use, so thirteen more loads fill 2 to 14. Number 15 belongs to the
    // waiting stream and is not given out.
    for (uint8_t i = 2; i < 15; ++i)
    {
        EXPECT_EQ(m_p->LoadStream(0, false, 0, false, false), i);
    }
    EXPECT_EQ(m_p->LoadStream(0, false, 0, false, false), 255) << "full";
    m_p->StopAllStream();
    m_p->SuspendAllStreams(1.0f);
    EXPECT_EQ(m_p->LoadStream(0, false, 0, false, false), 255) << "suspended";
    EXPECT_TRUE(m_S.m_Host.Only("stream play").empty()) << "nothing reported before it plays";
}

TEST_F(CStreamTest, AFadeInStartsAtZeroNextUpdateAndReachesItsVolumeInItsTime)
{
    uint8_t u8Slot = m_p->LoadStream(1, true, 0, false, false);
    m_p->StreamFadeIn(u8Slot, 0.8f, 2.0f);
    // The loaded bit 0x100, 0x10 for a fade in, and 0x04, which a fade out sets too.
    EXPECT_EQ(Slot(u8Slot).m_u32Flags, 0x114u);
    EXPECT_TRUE(m_S.m_Host.m_Log.empty());
    // The first update only starts the stream at volume 0; its 0.25 s does not count towards the
    // fade.
    Frames(1, 0.25f);
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"stream play 1 m1 0.00"}));
    EXPECT_EQ(Slot(u8Slot).m_u32Flags & 0x405u, 0x405u);
    m_S.m_Host.m_Log.clear();
    // The speed is 0.8 / 2 s = 0.4 per second, so 0.1 for each frame of 0.25 s, and eight frames
    // reach 0.8.
    Frames(8, 0.25f);
    EXPECT_EQ(m_S.m_Host.m_Log, Strings(8, "stream update 1"));
    EXPECT_FLOAT_EQ(Slot(u8Slot).GetVolume(), 0.8f);
    EXPECT_EQ(Slot(u8Slot).m_u32Flags & 0x14u, 0u) << "the fade is over";
    // The game delta is taken as it is (already scaled), nothing while paused.
    m_p->StreamFadeOut(u8Slot, 0.4f, 4.0f);
    m_S.m_Clock.m_i32State = IKTime::ePaused;
    Frames(3, 1.0f);
    EXPECT_FLOAT_EQ(Slot(u8Slot).GetVolume(), 0.8f);
    m_S.m_Clock.m_i32State = IKTime::eRunning;
    // From 0.8 to 0.4 in 4 s is 0.1 per second. The three paused frames take nothing off, and this
    // running second leaves 0.7.
    Frames(1, 1.0f);
    EXPECT_FLOAT_EQ(Slot(u8Slot).GetVolume(), 0.7f);
}

TEST_F(CStreamTest, FadesOfTimeZeroEndAtTheNextUpdateAndLowerVolumesAreKept)
{
    uint8_t u8Slot = m_p->LoadStream(0, true, 0, false, false);
    m_p->PlayStream(u8Slot, 0.7f, false, 1.0f);
    EXPECT_EQ(Slot(u8Slot).m_fBaseVolume, 0.7f);
    // A fade in can only raise the volume. Asked for 0.5 while at 0.7 it changes nothing, and the
    // target keeps the 1.0 it got from loading.
    m_p->StreamFadeIn(u8Slot, 0.5f, 1.0f);
    EXPECT_EQ(Slot(u8Slot).m_fFadeTarget, 1.0f) << "below the volume: nothing";
    EXPECT_EQ(Slot(u8Slot).m_u32Flags & 0x10u, 0u);
    // A time of zero cannot be divided by, so a fixed speed takes its place. It has to cover the
    // 0.2 from 0.7 to 0.9 within one frame of 0.02 s, and the exact comparison below shows that
    // the volume stops at the target.
    m_p->StreamFadeIn(u8Slot, 0.9f, 0.0f);
    EXPECT_EQ(Slot(u8Slot).m_fFadeSpeed, CKSoundStreamManager::c_fInstantSpeed);
    Frames(1, 0.02f);
    EXPECT_EQ(Slot(u8Slot).GetVolume(), 0.9f);
    m_p->PlayStream(u8Slot, 0.0f, false, 1.0f);
    EXPECT_EQ(Slot(u8Slot).m_fBaseVolume, 0.9f) << "volume 0 keeps the base";
}

// Volumes and the low-volume factor come from level data: a fade towards a
// value that is not a number would never reach it, leaving the stream
// changing for ever with a volume that is no number either.
TEST_F(CStreamTest, AFadeTowardsAValueThatIsNotANumberIsIgnored)
{
    float const fNan = std::nanf("");
    struct SCase
    {
        char const* m_szWhat;
        // Lambdas without captures convert to this plain pointer, so one table can hold fades with
        // different arguments; the mode's case leaves the slot unused.
        void (*m_pFade)(CKSoundStreamManager&, uint8_t, float);
    };
    SCase const cases[] = {
        {"fade in", [](CKSoundStreamManager& m, uint8_t u, float f) { m.StreamFadeIn(u, f, 1.0f); }},
        {"fade out", [](CKSoundStreamManager& m, uint8_t u, float f) { m.StreamFadeOut(u, f, 1.0f); }},
        {"low-volume mode", [](CKSoundStreamManager& m, uint8_t, float f) { m.StartLowStreamVolumeMode(f, 1.0f); }},
        {"fade in while low", [](CKSoundStreamManager& m, uint8_t u, float f) {
             // Puts the bad value in the stored factor and not in the call: a fade in during the
             // mode has its target lowered, so a bad factor could spoil a valid 0.9.
             m.m_fLowFactor = f;
             m.StartLowStreamVolumeMode(0.5f, 0.0f);
             m.StreamFadeIn(u, 0.9f, 1.0f);
         }},
    };
    for (SCase const& c : cases)
    {
        m_p->UnloadStreams();
        // Cleared by hand, since StopLowStreamVolumeMode would start fades of its own and the next
        // case must begin with none.
        m_p->m_bLowMode = m_p->m_bLowModeLast = false;
        uint8_t const u8Slot = m_p->LoadStream(0, true, 0, false, false);
        m_p->PlayStream(u8Slot, 0.6f, false, 1.0f);
        Frames(1);
        c.m_pFade(*m_p, u8Slot, fNan);
        // Three seconds, well over the one second the fades ask for, so a changing flag that is
        // still set means a fade that cannot end.
        Frames(30);
        EXPECT_FALSE(std::isnan(Slot(u8Slot).m_fFadeTarget)) << c.m_szWhat;
        EXPECT_FALSE(std::isnan(Slot(u8Slot).GetVolume())) << c.m_szWhat;
        EXPECT_EQ(Slot(u8Slot).m_u32Flags & CKSoundStream::eFlagChanging, 0u) << c.m_szWhat;
        EXPECT_GE(Slot(u8Slot).GetVolume(), 0.0f) << c.m_szWhat;
        // Undoes what the last case writes to the factor, so that the order of the cases does not
        // matter.
        m_p->m_fLowFactor = 0.3f;
    }
}

TEST_F(CStreamTest, AFadeOutToZeroFreesTheSlotForTheWaitingStream)
{
    uint8_t u8Slot = m_p->LoadStream(3, true, 0, false, false);
    m_p->PlayStream(u8Slot, 1.0f, false, 1.0f);
    // Number 15 yields the waiting stream. What is set in it, here a start at 4 s and a volume of
    // 0.25, goes to the next slot that becomes free.
    CKSoundStream* pWaiting = m_p->PrepareStream(15, 4.0f);
    ASSERT_EQ(pWaiting, &m_p->m_WaitingStream);
    pWaiting->m_fVolume = 0.25f;
    m_p->StreamFadeOut(u8Slot, 0.0f, 0.5f);
    // The mask covers both directions: 0x08 marks the fade out, 0x04 the change under way, and the
    // fade-in bit 0x10 stays off.
    EXPECT_EQ(Slot(u8Slot).m_u32Flags & 0x1Cu, 0x0Cu);
    m_S.m_Host.m_Log.clear();
    // 1.0 in 0.5 s is 0.2 for each frame of 0.1 s.
    Frames(6, 0.1f);  // five frames leave a rounding above 0
    EXPECT_EQ(m_S.m_Host.Only("stream stop"), Strings({"stream stop 3"}));
    EXPECT_EQ(m_S.m_Host.Only("stream unload"), Strings({"stream unload 3"}));
    EXPECT_EQ(Slot(u8Slot).m_fStartSeconds, 4.0f);
    EXPECT_EQ(Slot(u8Slot).GetVolume(), 0.25f);
    EXPECT_EQ(m_p->m_WaitingStream.m_u32Flags & 0x100u, 0u);
    // GetStreamIndex goes from table index to slot and gives 255 when none matches. A slot it
    // finds may have been freed, so a result below 255 does not prove that the stream is loaded.
    EXPECT_EQ(m_p->GetStreamIndex(3), u8Slot) << "a freed slot keeps its table index";
    EXPECT_EQ(m_p->GetStreamIndex(2), 255);
    // A paused slot stops at once.
    uint8_t u8Other = m_p->LoadStream(2, true, 0, false, false);
    m_p->PlayStream(u8Other, 1.0f, false, 1.0f);
    m_p->PauseStream(u8Other);
    m_S.m_Host.m_Log.clear();
    // The target of 0.5 and the time play no part for a paused slot: it is stopped within the call
    // and all its flags are cleared.
    m_p->StreamFadeOut(u8Other, 0.5f, 1.0f);
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"stream stop 2"}));
    EXPECT_EQ(Slot(u8Other).m_u32Flags, 0u);
}

TEST_F(CStreamTest, SlotsBeyondTheTableAreIgnoredButTheWaitingStream)
{
    uint8_t u8Slot = m_p->LoadStream(0, true, 0, false, false);
    // The pitch is held between 0.3 and 3.0, so 5.0 and 0.1 end at the bounds.
    m_p->SetStreamPitch(u8Slot, 5.0f);
    EXPECT_EQ(Slot(u8Slot).m_fPitch, 3.0f);
    m_p->SetStreamPitch(u8Slot, 0.1f);
    EXPECT_EQ(Slot(u8Slot).m_fPitch, 0.3f);
    EXPECT_EQ(Slot(u8Slot).m_u32Flags & 0x400u, 0x400u);
    m_S.m_Host.m_Log.clear();
    // The waiting stream's number, the first number after it, and the 255 of a failed load, which
    // a caller may therefore pass on to these calls without testing it.
    for (uint8_t u8 : {uint8_t(15), uint8_t(16), uint8_t(255)})
    {
        m_p->PlayStream(u8, 1.0f, false, 1.0f);
        m_p->StopStream(u8);
        m_p->PauseStream(u8);
        m_p->ResumeStream(u8);
        m_p->UnloadStream(u8);
        m_p->StreamFadeIn(u8, 1.0f, 1.0f);
        m_p->StreamFadeOut(u8, 0.0f, 1.0f);
        m_p->SetStreamVolume(u8, 0.5f);
        EXPECT_EQ(m_p->GetStreamPosition(u8), 0.0f);
        // Counts as finished, so code that waits for the end of a stream that never loaded is not
        // held up.
        EXPECT_TRUE(m_p->IsStreamFinish(u8));
        EXPECT_FALSE(m_p->IsStreamPlaying(u8));
    }
    EXPECT_TRUE(m_S.m_Host.m_Log.empty());
    EXPECT_EQ(m_p->PrepareStream(16, 1.0f), nullptr);
    EXPECT_EQ(m_p->GetStreamPosition(u8Slot), 12.5f) << "the host's answer";
    EXPECT_FALSE(m_p->IsStreamPlaying(u8Slot)) << "no back-end handle";
    // A table index beyond the table plays an empty name.
    uint8_t u8Beyond = m_p->LoadStream(200, true, 0, false, false);
    m_p->PlayStream(u8Beyond, 0.5f, false, 1.0f);
    // The two blanks between 200 and the volume enclose the empty name.
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"stream play 200  0.50"}));
    EXPECT_EQ(m_p->GetStreamLength(200), 0.0f);
}

TEST_F(CStreamTest, TheLowVolumeModeLowersFadesAndBringsThemBack)
{
    EXPECT_EQ(m_p->GetLowVolumeFactor(), 0.3f);
    m_p->StartLowStreamVolumeMode(m_p->GetLowVolumeFactor(), m_p->GetLowVolumeFadeOutTime());
    uint8_t u8Slot = m_p->LoadStream(0, true, 0, false, false);
    m_p->StreamFadeIn(u8Slot, 1.0f, 1.0f);
    // The target is 1.0 * 0.3, while the base keeps the full 1.0 so that the end of the mode knows
    // where to return to. The speed comes from the full volume as well: 1.0 in one second.
    EXPECT_FLOAT_EQ(Slot(u8Slot).m_fFadeTarget, 0.3f);
    EXPECT_EQ(Slot(u8Slot).m_fBaseVolume, 1.0f);
    EXPECT_EQ(Slot(u8Slot).m_fFadeSpeed, 1.0f);
    // One frame to start and three of 0.1 to reach 0.3; the rest show that the volume stays there.
    Frames(6, 0.1f);
    EXPECT_FLOAT_EQ(Slot(u8Slot).GetVolume(), 0.3f);
    EXPECT_EQ(m_p->PrepareStream(u8Slot, 2.0f)->m_fStartSeconds, 0.0f) << "left alone in the mode";
    // The way back is 1.0 - 0.3 = 0.7 in one second, or 0.07 a frame. Ten frames would just do,
    // and the eleventh takes up rounding.
    m_p->StopLowStreamVolumeMode(1.0f);
    EXPECT_FLOAT_EQ(Slot(u8Slot).m_fFadeSpeed, 0.7f);
    Frames(11, 0.1f);
    EXPECT_FLOAT_EQ(Slot(u8Slot).GetVolume(), 1.0f);
    // A stream lowered by the mode and paused when it ends is not faded back
    // at once; the next update aims it at its base with a one-second speed.
    m_p->StartLowStreamVolumeMode(0.5f, 0.0f);
    Frames(1, 0.1f);
    // A time of zero brings the stream to 1.0 * 0.5 in a single frame.
    EXPECT_FLOAT_EQ(Slot(u8Slot).GetVolume(), 0.5f);
    m_p->PauseStream(u8Slot);
    m_p->StopLowStreamVolumeMode(1.0f);
    EXPECT_EQ(Slot(u8Slot).m_u32Flags & 0x10u, 0u);
    Frames(1, 0.1f);
    EXPECT_EQ(Slot(u8Slot).m_fFadeTarget, 1.0f);
    // The gap from 0.5 to the base of 1.0, covered in one second.
    EXPECT_FLOAT_EQ(Slot(u8Slot).m_fFadeSpeed, 0.5f);
    EXPECT_EQ(Slot(u8Slot).m_u32Flags & 0x14u, 0x14u);
}

TEST_F(CStreamTest, AFadeInPendingWhenTheLowVolumeModeStartsResumesWhenItEnds)
{
    uint8_t u8Slot = m_p->LoadStream(1, true, 0, false, false);
    m_p->StreamFadeIn(u8Slot, 0.8f, 1.0f);  // would start at the next update
    // Begun after the fade in was asked for but before an update could start it, so the stream has
    // not been played when the mode takes hold.
    m_p->StartLowStreamVolumeMode(m_p->GetLowVolumeFactor(), m_p->GetLowVolumeFadeOutTime());
    Frames(5, 0.1f);
    EXPECT_TRUE(m_S.m_Host.Only("stream play").empty()) << "held back while the mode is on";
    m_p->StopLowStreamVolumeMode(m_p->GetLowVolumeFadeInTime());
    Frames(45, 0.05f);  // 2.25 s: started, then faded in over 2 s
    EXPECT_EQ(m_S.m_Host.Only("stream play"), Strings({"stream play 1 m1 0.00"}));
    EXPECT_FLOAT_EQ(Slot(u8Slot).GetVolume(), 0.8f);
    // The mask takes in the loaded bit and the five lowest bits and leaves out 0x400, which has no
    // bearing on fades.
    EXPECT_EQ(Slot(u8Slot).m_u32Flags & 0x11Fu, 0x101u) << "loaded, playing, no fade left";
}

TEST_F(CStreamTest, SuspensionBringsBackOnlyTheStreamsThatWereFadingInOrPaused)
{
    CCountingMusic music;
    m_S.m_W.m_World.m_pPages->SetServiceMusic(&music);
    uint8_t u8Playing = m_p->LoadStream(1, true, 0, false, false);
    m_p->PlayStream(u8Playing, 1.0f, false, 1.0f);
    uint8_t u8Fading = m_p->LoadStream(2, false, 0, false, false);
    m_p->StreamFadeIn(u8Fading, 0.6f, 1.0f);
    // One frame starts the fading stream and the next raises it, so it is caught in mid-fade by
    // the suspension.
    Frames(2);  // the second plays and rises
    m_S.m_Host.m_Log.clear();
    m_p->SuspendAllStreams(1.0f);
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"stream stop 1", "stream stop 2"}));
    EXPECT_TRUE(m_p->IsSuspended());
    m_p->ResumeAllSuspendedStreams(2.0f);
    EXPECT_EQ(music.m_iRefreshes, 0) << "at the next update";
    m_S.m_Host.m_Log.clear();
    Frames(1, 0.5f);
    EXPECT_FALSE(m_p->IsSuspended());
    EXPECT_EQ(music.m_iRefreshes, 1);
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"stream play 2 m2 0.00"}));
    // The stream was in slot 1 before. Coming back is a new load, which takes the first free slot,
    // so slot numbers must not be kept across a suspension.
    EXPECT_EQ(m_p->GetStreamIndex(2), 0);
    // It returns to full volume over the 2 s given to the resume, not to the 0.6 of the fade that
    // was cut off; that it was loaded as not streaming is kept.
    EXPECT_FLOAT_EQ(Slot(0).m_fFadeTarget, 1.0f);
    EXPECT_FALSE(Slot(0).IsStreaming());
    Frames(4, 0.5f);
    EXPECT_FLOAT_EQ(Slot(0).GetVolume(), 1.0f);
    EXPECT_EQ(music.m_iRefreshes, 1);
    // The music object is local and the pages live on in the fixture, so the pointer has to go
    // before the test ends.
    m_S.m_W.m_World.m_pPages->SetServiceMusic(nullptr);
}

TEST_F(CStreamTest, StreamsVolumeGoesToEveryLoadedStreamButSpeechAndFadingOut)
{
    uint8_t a = m_p->LoadStream(0, true, 0, false, false);
    uint8_t b = m_p->LoadStream(1, true, 0, false, true);
    uint8_t c = m_p->LoadStream(2, true, 0, false, false);
    m_p->StreamFadeOut(c, 0.0f, 1.0f);
    // 1.7 is cut to 1.0. Only the first stream takes it: the second is speech, and a new volume
    // would work against the third one's fade out.
    m_p->SetStreamsVolume(1.7f);
    EXPECT_EQ(m_p->GetStreamsVolume(), 1.0f);
    EXPECT_EQ(Slot(a).GetVolume(), 1.0f);
    EXPECT_EQ(Slot(b).GetVolume(), 0.0f);
    EXPECT_EQ(Slot(c).GetVolume(), 0.0f);
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"stream update 0"}));
}

TEST_F(CStreamTest, FileNamesFollowTheLevelPlatformAndLanguage)
{
    CLocManager loc;
    loc.m_ui32CurrentLanguage = 2;
    m_S.m_W.m_World.m_pPages->SetLocManager(&loc);
    // Kept so that it can be put back once the local loading manager has been taken out again.
    IKLoadingInterfaces* pInterface = m_S.m_W.m_World.m_pPages->GetLoadingInterface();
    CKLoadingManager loading;
    m_S.m_W.m_World.m_pPages->SetLoadingManager(&loading);
    // Were the level number read from here, the folders would come out as LVL099.
    m_S.m_Level.m_ui32LevelData0 = 99;  // a word of the level's data, not its number
    std::string const sData = m_S.m_W.m_World.m_Files.GetDataPath();
    struct Case
    {
        uint32_t m_u32Level;
        CKSoundStreamManager::EPlateform m_ePlatform;
        bool m_bSpeech;
        uint8_t m_u8Index;
        char const* m_szName;
    };
    // The level is padded to three digits and the stream index is not padded. Speech names carry
    // the language twice, as folder and as prefix, and a platform outside the known ones falls
    // back to the WIN names.
    Case const cases[] = {{7, CKSoundStreamManager::ePlateformXbox, false, 12, "LVL007\\XBOXAS\\XBOXAS12.RWS"},
                          {3, CKSoundStreamManager::ePlateformWin, false, 5, "LVL003\\WINAS\\WINAS5.RWS"},
                          {3, CKSoundStreamManager::ePlateformWin, true, 5, "LVL003\\WINAS\\SPEECH\\2\\2_WIN5.RWS"},
                          {12, CKSoundStreamManager::ePlateformPS2, false, 0, "LVL012\\PS2AS\\PS2AS0.RWS"},
                          {1, CKSoundStreamManager::ePlateformGcn, true, 9, "LVL001\\GCNAS\\SPEECH\\2\\2_GCN9.RWS"},
                          {1, CKSoundStreamManager::ePlateformCount, false, 1, "LVL001\\WINAS\\WINAS1.RWS"}};
    for (Case const& c : cases)
    {
        loading.m_ui8CurrentLevel = uint8_t(c.m_u32Level);  // the number the level was imported as
        // GetStreamFileName is not told the size of the buffer, so it must hold c_iNameSize
        // characters.
        char szName[CKSoundStream::c_iNameSize];
        m_p->GetStreamFileName(szName, c.m_bSpeech, c.m_u8Index, c.m_ePlatform);
        EXPECT_EQ(szName, sData + c.m_szName);
    }
    // The level is still 1 from the last case. Loading itself builds the name and stores it in the
    // slot, with the speech form chosen by the last argument.
    uint8_t u8Slot = m_p->LoadStream(4, true, 0, false, true);
    EXPECT_EQ(Slot(u8Slot).m_szFileName, sData + "LVL001\\WINAS\\SPEECH\\2\\2_WIN4.RWS");
    m_S.m_W.m_World.m_pPages->SetLoadingManager(nullptr);
    m_S.m_W.m_World.m_pPages->SetLoadingInterface(pInterface);
    m_S.m_W.m_World.m_pPages->SetLocManager(nullptr);
}

TEST_F(CStreamTest, PauseAndResumeMoveBetweenPlayingAndPaused)
{
    uint8_t a = m_p->LoadStream(0, true, 0, false, false);
    uint8_t b = m_p->LoadStream(1, true, 0, false, false);
    m_p->PlayStream(a, 0.5f, false, 1.0f);
    m_S.m_Host.m_Log.clear();
    // Touches only what is playing: the second stream is merely loaded, so it keeps its flags and
    // the host hears nothing of it.
    m_p->PauseAllStream();
    m_p->PauseStream(a);  // already paused: nothing told
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"stream pause 0"}));
    // 0x1 is playing and 0x2 is paused; a slot moves from one to the other and does not hold both.
    EXPECT_EQ(Slot(a).m_u32Flags & 0x3u, 0x2u);
    EXPECT_EQ(Slot(b).m_u32Flags, 0x100u);
    m_S.m_Host.m_Log.clear();
    m_p->ResumeStream(a);
    // Resuming also plays again with the volume the slot had kept.
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"stream resume 0", "stream play 0 m0 0.50"}));
    EXPECT_EQ(Slot(a).m_u32Flags & 0x3u, 0x1u);
    m_p->ClearWaitingStream();
    EXPECT_EQ(Slot(b).m_u32Flags, 0u) << "loaded and not playing: unloaded";
    EXPECT_EQ(Slot(a).m_u32Flags & 0x100u, 0x100u);
    m_S.m_Host.m_Log.clear();
    m_p->UnloadStreams();
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"stream stop 0", "stream unload 0"}));
}
}  // namespace

namespace
{
TEST(CStreamTable, NamesAreCutAt1023AndAShortTableLeavesNone)
{
    CKTestMemFile file;
    ASSERT_TRUE(ksl::WriteTestStreamTable(&file, {{std::string(1500, 'n'), 4.0f}, {"next", 8.0f}},
                                          {0.5f, 3.0f, 4.0f}));
    file.m_uPosition = 0;
    CKSoundStreamManager streams;
    ASSERT_EQ(streams.Load(&file, eSerializationLevel), 1);
    // The whole file is used up although the first name is cut: the 477 characters beyond 1023
    // must still be read, or the next entry would start in the middle of them.
    EXPECT_EQ(file.m_uPosition, file.m_Bytes.size());
    EXPECT_EQ(std::string(streams.GetTableName(0)), std::string(1023, 'n'));
    EXPECT_STREQ(streams.GetTableName(1), "next");
    EXPECT_EQ(streams.GetStreamLength(1), 8.0f);
    EXPECT_EQ(streams.GetLowVolumeFactor(), 0.5f);
    EXPECT_EQ(streams.GetLowVolumeFadeOutTime(), 3.0f);
    EXPECT_EQ(streams.GetLowVolumeFadeInTime(), 4.0f);
    // A table cut short at any length must fail and leave a count of 0, so no half-read entry can
    // be reached by index.
    KForEachStrictPrefix(file.m_Bytes, [](std::vector<unsigned char> const& a_Prefix, size_t a_uLength) {
        CKTestMemFile in(a_Prefix);
        CKSoundStreamManager s;
        EXPECT_EQ(s.Load(&in, eSerializationLevel), 0) << a_uLength;
        EXPECT_EQ(s.m_u32TableCount, 0u) << a_uLength;
    });
}
}  // namespace
