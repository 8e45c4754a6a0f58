/*
 * Checks with GoogleTest how the sound module shares a fixed pool of voices among sounds, keeps
 * those without one in a waiting list, and revisits both on each frame. Most tests ready a sound
 * in a CSoundWorld, play it, change what the host or the clock says, run a frame, then compare run
 * flags, voice and waiting counts, and the host's log. The host decides when a wave has ended; the
 * module learns of it at the next frame. Tests that hang their own tables on the module unhook
 * them before they return, because the module outlives the test's locals.
 */
#include "K/KModules/KSL/CKSoundManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSekens.h"
#include "K/KCore/IKError.h"
#include "K/KModules/KSL/KTestSound.h"

namespace
{
using ksl::CSoundWorld;
using Strings = std::vector<std::string>;

// A leaf whose sector number the test gives.
class CSectorLeaf : public CSGLeaf
{
public:
    int GetSectorNumber() const override { return m_iSector; }
    int m_iSector = 0;
};

class CSoundManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // module that did not start.
        ASSERT_EQ(m_S.m_iInitialized, 1);
        // One entry per dictionary, giving its wave count: dictionary 0 holds three waves,
        // dictionary 1 has no index (-1), dictionary 2 holds two. The sound ids used in the tests
        // rely on these numbers.
        m_S.SetDictionaries({3, -1, 2});
    }
    // GoogleTest builds a new fixture for each test, so no voice or log entry carries over. As a
    // member, it is destroyed after the test's local sounds, which can therefore still reach the
    // module when they go.
    CSoundWorld m_S;
};

TEST_F(CSoundManagerTest, WavesAreFoundByDictionaryAndIndexWithinTheTable)
{
    struct Case
    {
        uint32_t m_u32Id;
        char const* m_szWave;  // null: none
    };
    // The top byte of an id picks the dictionary and the rest picks the wave: 0x02000001 is wave 1
    // of dictionary 2, so "w2.1", while 0x02000002 asks for a third wave where there are two and
    // finds none.
    Case const cases[] = {{0xFDFFFFFF, nullptr}, {0x00000000, "w0.0"}, {0x02000001, "w2.1"},
                          {0x02000002, nullptr},  // index = count
                          {0x01000000, nullptr},  // empty index
                          {0x03000000, nullptr},  // dictionary = W
                          {0xFF000000, nullptr}};
    for (Case const& c : cases)
    {
        CKWave* pWave = m_S.m_Sound.GetKWaveFromSoundID(c.m_u32Id);
        if (c.m_szWave)
        {
            // ASSERT rather than EXPECT: the next check dereferences the wave, so a null must end
            // the test here.
            ASSERT_NE(pWave, nullptr) << std::hex << c.m_u32Id;
            EXPECT_STREQ(pWave->GetName(), c.m_szWave);
        }
        else
        {
            EXPECT_EQ(pWave, nullptr) << std::hex << c.m_u32Id;
        }
    }
}

// One table over the play order: refusal, report, sector byte, voice.
TEST_F(CSoundManagerTest, PlayReportsFirstThenChecksTheSectorThenTakesAVoiceOrWaits)
{
    struct Case
    {
        char const* m_szWhat;
        uint32_t m_u32Id;
        bool m_bWave;
        int m_iLeafSector;  // -1: not attached
        int m_iHostSector;
        int m_iLoadedSector;
        bool m_bVoicesFull;
        int m_iAnswer;
        bool m_bReported;
        bool m_bVoice;
        bool m_bWaiting;
    };
    // The first two rows are refused before the host hears of them. The row with sector 1 loaded
    // is refused later: its id has top byte 2, which differs from 1, so the answer is 0 although
    // "play s" is already logged. A leaf in another sector than the host suppresses just the
    // report: that sound still gets its voice and answers 1. With the voices full the answer is 1
    // as well, but the sound waits.
    Case const cases[] = {
        {"no id", 0xFDFFFFFF, true, -1, 0, 0, false, 0, false, false, false},
        {"no wave", 0x00000001, false, -1, 0, 0, false, 0, false, false, false},
        {"common part", 0x00000001, true, -1, 0, 0, false, 1, true, true, false},
        {"leaf of sector 3, host at 5", 0x00000001, true, 3, 5, 0, false, 1, false, true, false},
        {"leaf of sector 5, host at 5", 0x00000001, true, 5, 5, 0, false, 1, true, true, false},
        {"leaf of the common part", 0x00000001, true, 0, 5, 0, false, 1, true, true, false},
        {"sector 2's sound, sector 1 loaded", 0x02000001, true, -1, 0, 1, false, 0, true, false, false},
        {"sector 2's sound, sector 2 loaded", 0x02000001, true, -1, 0, 2, false, 1, true, true, false},
        {"every voice busy", 0x00000001, true, -1, 0, 0, true, 1, true, false, true},
    };
    for (Case const& c : cases)
    {
        // Each row needs its own world, since the rows change the host's sector, the loaded sector
        // and the number of busy voices.
        CSoundWorld s;
        s.SetDictionaries({3, -1, 2});
        CKSound sound, filler;
        CSectorLeaf leaf;
        leaf.m_iSector = c.m_iLeafSector;
        s.Ready(sound, c.m_u32Id, "s");
        s.Ready(filler, 0x00000000, "filler");
        // The id stays valid and just the wave pointer is taken away, so this row tests the
        // pointer and not the id lookup. It has to come after Ready.
        if (!c.m_bWave)
        {
            sound.m_pWave = nullptr;
        }
        if (c.m_iLeafSector >= 0)
        {
            sound.AttachToObject(&leaf);
        }
        s.m_Host.m_iCurrentSector = c.m_iHostSector;
        s.m_Level.m_i32CurrentSector = c.m_iLoadedSector;
        if (c.m_bVoicesFull)
        {
            s.FillVoices(filler);
        }
        // Taken after the filling, so that the check below counts what this one play added,
        // whether the pool was empty or full before.
        uint16_t const u16Busy = s.m_Sound.GetBusyVoiceCount();
        EXPECT_EQ(s.m_Sound.KSLPlayKSound(&sound, 0.0f), c.m_iAnswer) << c.m_szWhat;
        EXPECT_EQ(s.m_Host.m_Log, c.m_bReported ? Strings{"play s"} : Strings{}) << c.m_szWhat;
        EXPECT_EQ(s.m_Sound.GetBusyVoiceCount(), u16Busy + (c.m_bVoice ? 1 : 0)) << c.m_szWhat;
        EXPECT_EQ((sound.GetRunFlags() & CKSound::eRunPlaying) != 0, c.m_bVoice) << c.m_szWhat;
        EXPECT_EQ((sound.GetRunFlags() & CKSound::eRunWaiting) != 0, c.m_bWaiting) << c.m_szWhat;
        EXPECT_EQ(s.m_Sound.GetWaitingCount(), c.m_bWaiting ? 1u : 0u) << c.m_szWhat;
        s.m_Sound.StopAllLifeSounds();
    }
}

TEST_F(CSoundManagerTest, AVoiceTakesTheFlagsOfItsSound)
{
    struct Case
    {
        uint32_t m_u32Flags;
        float m_fPause;
        uint32_t m_u32Voice;
    };
    // Bit 0x1 is set in each row and 0x4 follows eFlagAttached. Bit 0x2 is absent just for a loop
    // without pause, the one kind that does not end with its wave: a loop with a 2.0 s pause gives
    // 0x3, as a one-shot does, because its end has to be noticed to start the pause.
    Case const cases[] = {{0, 0.0f, 0x3},
                          {CKSound::eFlagAttached, 0.0f, 0x7},
                          {CKSound::eFlagLoop, 0.0f, 0x1},
                          {CKSound::eFlagLoop, 2.0f, 0x3},
                          {CKSound::eFlagLoop | CKSound::eFlagAttached, 0.0f, 0x5}};
    for (Case const& c : cases)
    {
        CKSound sound;
        m_S.Ready(sound, 0x00000001, "s", c.m_u32Flags);
        sound.m_fPauseTime = c.m_fPause;
        ASSERT_EQ(m_S.m_Sound.KSLPlayKSound(&sound, 0.0f), 1);
        ASSERT_NE(sound.m_pVoices, nullptr);
        EXPECT_EQ(sound.m_pVoices->m_u32Flags, c.m_u32Voice) << std::hex << c.m_u32Flags;
        EXPECT_EQ(sound.m_pVoices->m_pSound, &sound);
        // Stopping must empty the sound's voice list at once, without a frame in between; the
        // count after the loop then shows that no row left a voice behind.
        m_S.m_Sound.StopSound(&sound);
        EXPECT_EQ(sound.m_pVoices, nullptr);
    }
    EXPECT_EQ(m_S.m_Sound.GetBusyVoiceCount(), 0);
}

TEST_F(CSoundManagerTest, PlayingAnActiveSoundStopsItFirstUnlessItOverlaps)
{
    // The first pass plays without the overlap flag, the second with it.
    for (uint32_t u32Flags : {0u, uint32_t(CKSound::eFlagOverlap)})
    {
        CKSound sound;
        m_S.Ready(sound, 0x00000001, "s", u32Flags);
        m_S.m_Host.m_Log.clear();
        EXPECT_EQ(sound.Play(0.0f), 1);
        EXPECT_EQ(sound.Play(0.0f), 1);
        // Without overlap, the second Play stops the first one, so one voice stays busy. With
        // overlap no stop is logged, and the one sound holds two voices.
        EXPECT_EQ(m_S.m_Host.m_Log, u32Flags ? Strings({"play s", "play s"}) : Strings({"play s", "stop s", "play s"}));
        EXPECT_EQ(m_S.m_Sound.GetBusyVoiceCount(), u32Flags ? 2 : 1);
        m_S.m_Sound.StopSound(&sound);
    }
}

// Without the fix, a one-shot the host has finished keeps its voice for ever:
// 497 plays later every sound waits.
TEST_F(CSoundManagerTest, AOneShotTheHostFinishedFreesItsVoiceAtTheNextUpdate)
{
    CKSound oneShot, loop;
    m_S.Ready(oneShot, 0x00000001, "one");
    m_S.Ready(loop, 0x00000002, "loop", CKSound::eFlagLoop);
    oneShot.Play(0.0f);
    loop.Play(0.0f);
    m_S.Frame();
    EXPECT_EQ(m_S.m_Sound.GetBusyVoiceCount(), 2) << "both still play";
    // Finish changes what the host reports, not the module's own state: the voice stays bound
    // until the Frame below asks about it.
    m_S.m_Host.Finish(oneShot);
    m_S.m_Host.Finish(loop);  // a loop without pause never ends with its wave
    m_S.Frame();
    EXPECT_EQ(m_S.m_Sound.GetBusyVoiceCount(), 1);
    EXPECT_EQ(oneShot.m_pVoices, nullptr);
    EXPECT_EQ(oneShot.GetRunFlags(), 0);
    EXPECT_NE(loop.m_pVoices, nullptr);
    // The pool has 497 voices and the loop holds one. 600 rounds are more than the rest, so a
    // voice lost per round would run the pool dry and show up as a waiting sound.
    for (int i = 0; i < 600; ++i)
    {
        oneShot.Play(0.0f);
        m_S.m_Host.Finish(oneShot);
        m_S.Frame();
    }
    EXPECT_EQ(m_S.m_Sound.GetWaitingCount(), 0u);
    EXPECT_EQ(m_S.m_Sound.GetBusyVoiceCount(), 1);
}

TEST_F(CSoundManagerTest, ALoopWithAPauseRestartsAfterThePauseOfRunningGameTime)
{
    CKSound loop;
    m_S.Ready(loop, 0x00000001, "loop", CKSound::eFlagLoop);
    loop.m_fPauseTime = 2.0f;
    loop.Play(0.0f);
    m_S.Frame(0.5f);
    m_S.m_Host.Finish(loop);
    m_S.m_Host.m_Log.clear();
    m_S.Frame(0.5f);  // ended: waits 2.0 s from now
    ASSERT_EQ(m_S.m_Sound.GetWaitingCount(), 1u);
    EXPECT_EQ(loop.GetRunFlags(), CKSound::eRunWaiting);
    // Frozen while the clock is paused, and while the system holds it.
    for (int32_t i32State : {IKTime::ePaused, IKTime::eHeld})
    {
        m_S.m_Clock.m_i32State = i32State;
        for (int i = 0; i < 10; ++i)
        {
            m_S.Frame(0.5f);
        }
    }
    m_S.m_Clock.m_i32State = IKTime::eRunning;
    m_S.m_Host.m_Log.clear();
    int iFrames = 0;
    // The limit of 20 frames ends the test with a failed count, instead of hanging it, if the loop
    // does not come back.
    while (m_S.m_Host.Only("play").empty() && iFrames < 20)
    {
        m_S.Frame(0.5f);
        ++iFrames;
    }
    // The entry's own frame counted 0.5 s, three more frames 1.5 s: the
    // fourth running frame after it, 2.0 s of game time later, restarts it.
    EXPECT_EQ(iFrames, 4);
    EXPECT_EQ(loop.GetRunFlags(), CKSound::eRunPlaying);
    EXPECT_EQ(m_S.m_Sound.GetWaitingCount(), 0u);
}

// A pause time that is not a number (a bad level record) never counts down:
// the loop would wait for ever, its waiting flag never clearing.
TEST_F(CSoundManagerTest, ALoopWhosePauseIsNotANumberRestartsAtOnce)
{
    CKSound loop;
    m_S.Ready(loop, 0x00000001, "loop", CKSound::eFlagLoop);
    // Comparisons such as less-than with NaN are false, so a countdown that waits for its time to
    // drop to zero would not see it happen.
    loop.m_fPauseTime = std::nanf("");
    loop.Play(0.0f);
    m_S.Frame(0.5f);
    m_S.m_Host.Finish(loop);
    m_S.m_Host.m_Log.clear();
    m_S.Frame(0.5f);  // ended, waits no time: played again in the same update
    EXPECT_FALSE(m_S.m_Host.Only("play").empty());
    EXPECT_EQ(loop.GetRunFlags(), CKSound::eRunPlaying);
    EXPECT_EQ(m_S.m_Sound.GetWaitingCount(), 0u);
}

TEST(CSoundManagerOffset, RestartPicksUpWhereTheLoopWouldBe)
{
    // The first argument less the second is the time elapsed, and whole turns of the third, the
    // duration, are dropped: 7.5 - 0 leaves 1.5 after three turns of 2.0.
    EXPECT_FLOAT_EQ(CKSoundManager::RestartOffset(7.5f, 0.0f, 2.0f, 0.0f), 1.5f);
    // 10.0 - 2.5 = 7.5 seconds have passed. Three turns of 2.0 leave 1.5, and the starting offset
    // of 0.25 makes it 1.75.
    EXPECT_FLOAT_EQ(CKSoundManager::RestartOffset(10.0f, 2.5f, 2.0f, 0.25f), 1.75f);
    // With a duration of zero there is no turn to drop, and the starting offset comes back as it
    // was given.
    EXPECT_FLOAT_EQ(CKSoundManager::RestartOffset(3.0f, 1.0f, 0.0f, 0.5f), 0.5f) << "no duration: no division";
}

TEST_F(CSoundManagerTest, ABoxLimitedSoundAwayFromTheOriginWaitsForGood)
{
    CKSound boxed, inside;
    m_S.Ready(boxed, 0x00000001, "boxed", CKSound::eFlagBox | CKSound::eFlagLoop);
    // This sound keeps the box it got from Ready, and serves as the control: the same flags, yet
    // it plays.
    m_S.Ready(inside, 0x00000002, "inside", CKSound::eFlagBox | CKSound::eFlagLoop);
    boxed.m_Box.m_vMax = CVector3(20, 20, 20);
    // On y and z the origin lies within -5 to 20, so x alone (0 is below 10) puts it outside.
    boxed.m_Box.m_vMin = CVector3(10, -5, -5);  // the origin is left of it
    boxed.Play(0.0f);
    inside.Play(0.0f);
    // The entry is looked at again on each frame. The count has to stay at 1, so a failed retry
    // must not add a second entry for the same sound.
    for (int i = 0; i < 5; ++i)
    {
        m_S.Frame();
        EXPECT_EQ(boxed.GetRunFlags(), CKSound::eRunWaiting) << i;
        EXPECT_EQ(m_S.m_Sound.GetWaitingCount(), 1u) << i;
    }
    EXPECT_EQ(inside.GetRunFlags(), CKSound::eRunPlaying);
    EXPECT_EQ(m_S.m_Sound.GetBusyVoiceCount(), 1);
}

TEST_F(CSoundManagerTest, TheClockPausesTheModuleAndItsStateZeroResumesIt)
{
    CKSound sound;
    m_S.Ready(sound, 0x00000001, "s", CKSound::eFlagLoop);
    sound.Play(0.0f);
    CKSoundStreamManager* pStreams = m_S.m_Sound.GetStreamManager();
    uint8_t u8Slot = pStreams->LoadStream(0, true, 0, false, false);
    pStreams->PlayStream(u8Slot, 1.0f, false, 1.0f);
    struct Step
    {
        int32_t m_i32State;
        bool m_bModal;
        bool m_bPaused;
    };
    // Two separate causes are covered, a clock that is held and a modal loop. Each is given twice
    // in a row, since the host must be told on the change alone and not again while the pause
    // lasts.
    Step const steps[] = {{IKTime::eRunning, false, false}, {IKTime::eHeld, false, true},
                          {IKTime::eHeld, false, true},     {IKTime::eRunning, false, false},
                          {IKTime::eRunning, true, true},   {IKTime::eRunning, true, true},
                          {IKTime::eRunning, false, false}};
    int iPauses = 0, iResumes = 0;
    for (Step const& step : steps)
    {
        m_S.m_Host.m_Log.clear();
        m_S.m_Clock.m_i32State = step.m_i32State;
        m_S.m_Loop.m_bModal = step.m_bModal;
        // Read before the frame, because Frame is what changes it; the two values together show
        // whether this step was a transition.
        bool bWasPaused = m_S.m_Sound.IsPausedBySystem();
        m_S.Frame();
        EXPECT_EQ(m_S.m_Sound.IsPausedBySystem(), step.m_bPaused);
        EXPECT_EQ((sound.m_pVoices->m_u32Flags & CKVoice::eFlagPaused) != 0, step.m_bPaused);
        EXPECT_EQ((pStreams->GetStream(u8Slot)->m_u32Flags & CKSoundStream::eFlagPaused) != 0, step.m_bPaused);
        // The log is cleared at each step, so a size of 1 means that this very frame sent the
        // pause, once to the voices and once to the stream.
        if (step.m_bPaused && !bWasPaused)
        {
            ++iPauses;
            EXPECT_EQ(m_S.m_Host.Only("pause all").size(), 1u);
            EXPECT_EQ(m_S.m_Host.Only("stream pause").size(), 1u);
            EXPECT_EQ(m_S.m_Sound.GetSpeechManager()->m_u8Flags, CKSpeechManager::eFlagPaused);
        }
        if (!step.m_bPaused && bWasPaused)
        {
            ++iResumes;
            EXPECT_EQ(m_S.m_Host.Only("resume all").size(), 1u);
            EXPECT_EQ(m_S.m_Host.Only("stream play").size(), 1u);
        }
    }
    // The checks inside the two branches count for nothing if the branches are not entered. The
    // totals prove that both pauses and both resumes took place.
    EXPECT_EQ(iPauses, 2);
    EXPECT_EQ(iResumes, 2);
    EXPECT_NE(sound.m_pVoices, nullptr) << "a paused loop keeps its voice";
}

TEST_F(CSoundManagerTest, AStoppedClockSkipsEverythingButThePauseStep)
{
    CKSound sound;
    m_S.Ready(sound, 0x00000001, "s");
    // The module holds this array by pointer, so the old one is deleted before another takes its
    // place. The new one stays with the module after the test.
    delete[] m_S.m_Sound.m_ppManaged;
    m_S.m_Sound.m_ppManaged = new CKSound*[1]{&sound};
    m_S.m_Sound.m_u32ManagedCount = 1;
    sound.Play(0.0f);
    // In a running frame this finished one-shot would lose its voice. That it still has one at the
    // end shows that the voices were not visited.
    m_S.m_Host.Finish(sound);
    m_S.m_Clock.m_i32State = IKTime::eStopped;
    m_S.m_Loop.m_bModal = true;
    m_S.m_Host.m_Log.clear();
    m_S.Frame();
    EXPECT_TRUE(m_S.m_Sound.IsPausedBySystem()) << "step 1 runs in every state";
    // An "update s" would appear here if the managed sounds had been handled, as the sound is
    // managed and still active.
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"pause all"}));
    EXPECT_NE(sound.m_pVoices, nullptr) << "no voice visited";
    // The array still points to the local sound, which is about to go. A count of zero keeps the
    // module from following that pointer.
    m_S.m_Sound.m_u32ManagedCount = 0;
}

TEST_F(CSoundManagerTest, TheHostUpdatesManagedSoundsThatPlayOrWaitThenStreamsThenSpeech)
{
    // Four managed sounds, one per case: with a voice, in the waiting list, not played at all, and
    // played but without its wave. Just the first two may be updated.
    CKSound playing, waiting, idle, waveless;
    m_S.Ready(playing, 0x00000001, "playing", CKSound::eFlagLoop);
    m_S.Ready(waiting, 0x00000002, "waiting");
    m_S.Ready(idle, 0x00000000, "idle");
    m_S.Ready(waveless, 0x00000000, "waveless");
    delete[] m_S.m_Sound.m_ppManaged;
    m_S.m_Sound.m_ppManaged = new CKSound*[4]{&playing, &waiting, &idle, &waveless};
    m_S.m_Sound.m_u32ManagedCount = 4;
    playing.Play(0.0f);
    waveless.Play(0.0f);
    // Taken away after Play, because a sound without a wave is refused and would not become active
    // at all.
    waveless.m_pWave = nullptr;
    CKSound filler;
    m_S.Ready(filler, 0, "filler", CKSound::eFlagLoop);
    // The filler takes the voices that are left, so the Play below can do nothing but wait. It
    // must come after the two sounds that need a voice.
    m_S.FillVoices(filler);
    waiting.Play(0.0f);
    CKSoundStreamManager* pStreams = m_S.m_Sound.GetStreamManager();
    uint8_t u8Slot = pStreams->LoadStream(0, true, 0, false, false);
    pStreams->StreamFadeIn(u8Slot, 1.0f, 1.0f);
    // The last number of each block is the voice seen in the log: moving from the first block to
    // the second stops 4 and starts 5.
    CKSekens::SBlock blocks[2] = {{1, 1, 1, 4}, {2, 1, 1, 5}};
    CKSekens sekens;
    sekens.m_pBlocks = blocks;
    sekens.m_u32BlockCount = 2;
    sekens.m_u32CurrentBlock = 0;  // as begun
    m_S.m_Sound.GetSpeechManager()->StartSpeech(1, &sekens);
    // Moved on by hand after the speech has begun, so that the next frame finds a new block and
    // has to change voices.
    sekens.m_u32CurrentBlock = 1;
    m_S.m_Host.m_Log.clear();
    m_S.Frame();
    // The order of the log is the point here: managed sounds in array order, then streams, then
    // speech.
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"update playing", "update waiting", "stream play 0  0.00", "voice stop 4",
                                         "voice start 5"}));
    m_S.m_Sound.m_u32ManagedCount = 0;
    m_S.m_Sound.StopAllLifeSounds();
}

TEST_F(CSoundManagerTest, StopFreesTheVoicesWhateverTheHostPlaysAndDropsEveryWaitingEntry)
{
    CKSound a, b;
    m_S.Ready(a, 0x00000001, "a", CKSound::eFlagOverlap);
    m_S.Ready(b, 0x00000002, "b");
    a.Play(0.0f);
    a.Play(0.0f);
    // The host no longer plays the sound, yet StopSound must still free both of its voices; they
    // may not depend on the host's answer.
    m_S.m_Host.Finish(a);
    m_S.m_Sound.StopSound(&a);
    EXPECT_EQ(a.m_pVoices, nullptr);
    EXPECT_EQ(m_S.m_Sound.GetBusyVoiceCount(), 0);
    CKSound filler;
    m_S.Ready(filler, 0, "filler");
    m_S.FillVoices(filler);
    a.Play(0.0f);
    b.Play(0.0f);
    // The list now reads a, b, a. Stopping a has to remove the first and the last entry and keep
    // the middle one.
    a.Play(0.0f);  // overlaps: waits twice
    ASSERT_EQ(m_S.m_Sound.GetWaitingCount(), 3u);
    m_S.m_Host.m_Log.clear();
    EXPECT_EQ(m_S.m_Sound.StopSound(&a), 1);
    // One stop is logged, although two entries were dropped.
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"stop a"}));
    ASSERT_EQ(m_S.m_Sound.GetWaitingCount(), 1u);
    // The entry of b has moved from place 1 to place 0, so an index into the list does not survive
    // a removal.
    EXPECT_EQ(m_S.m_Sound.GetWaiting(0)->m_pSound, &b);
    EXPECT_EQ(a.GetRunFlags(), 0);
    m_S.m_Sound.RemoveWaitingSound(5);  // beyond the list: nothing
    m_S.m_Sound.RemoveWaitingSound(0);
    EXPECT_EQ(b.GetRunFlags(), 0);
    EXPECT_EQ(m_S.m_Sound.GetWaitingCount(), 0u);
}

TEST_F(CSoundManagerTest, TheWaitingListGrowsByTenFromItsLoadedCapacity)
{
    CKSound filler, waiting;
    m_S.Ready(filler, 0, "filler");
    // Without the overlap flag each new Play would stop the sound first and drop its entry, and
    // the list would not grow past one.
    m_S.Ready(waiting, 1, "waiting", CKSound::eFlagOverlap);
    m_S.FillVoices(filler);
    m_S.m_Sound.m_u32WaitingCapacity = CKSoundManager::c_u32WaitingCapacity;
    // 101 entries are one more than 100 places can hold, so a single step of ten gives the 110
    // checked below.
    for (int i = 0; i < 101; ++i)
    {
        waiting.Play(0.0f);
    }
    EXPECT_EQ(m_S.m_Sound.GetWaitingCount(), 101u);
    EXPECT_EQ(m_S.m_Sound.m_u32WaitingCapacity, 110u);
    m_S.m_Sound.StopSound(&waiting);
}

// Without the fix, a sound destroyed while it held a voice or waited left the
// module pointing at it.
TEST_F(CSoundManagerTest, ASoundThatGoesLetsGoOfItsVoicesAndWaitingEntries)
{
    CKSound filler;
    m_S.Ready(filler, 0, "filler");
    {
        CKSound playing;
        m_S.Ready(playing, 1, "playing");
        playing.Play(0.0f);
        // Destroy must release the voice while the object itself still exists.
        playing.Destroy();
        EXPECT_EQ(m_S.m_Sound.GetBusyVoiceCount(), 0);
        // Played once more, so that the end of the block puts the destructor to the same test as
        // Destroy.
        playing.Play(0.0f);
    }
    EXPECT_EQ(m_S.m_Sound.GetBusyVoiceCount(), 0) << "the destructor let go too";
    // With the pool full, the next sound can just wait, which covers the other list that may point
    // to a sound.
    m_S.FillVoices(filler);
    {
        CKSound waiting;
        m_S.Ready(waiting, 1, "waiting");
        waiting.Play(0.0f);
        ASSERT_EQ(m_S.m_Sound.GetWaitingCount(), 1u);
    }
    EXPECT_EQ(m_S.m_Sound.GetWaitingCount(), 0u);
    m_S.m_Sound.StopAllLifeSounds();
    // A last frame walks the module's lists after the sounds are gone, where a pointer left behind
    // would be followed.
    m_S.Frame();
}

TEST_F(CSoundManagerTest, DependentSoundsAreThoseOfTheLevelTableWithinItsCount)
{
    CKSound a;
    m_S.Ready(a, 1, "a");
    CKSoundDictionaryID table;
    table.m_ppSounds = new CKSound*[1]{&a};
    table.m_u32Count = 1;
    m_S.m_Sound.m_pSoundObjects = &table;
    // The table holds one sound, so index 1 equals the count and is already out of range.
    EXPECT_EQ(table.GetKSound(1), nullptr);
    EXPECT_EQ(table.GetSoundID(0), &a);
    m_S.m_Sound.PlaySoundDependent(1);
    m_S.m_Sound.PlaySoundDependent(0);
    m_S.m_Sound.StopSoundDependent(7);
    m_S.m_Sound.StopSoundDependent(0);
    // The calls with 1 and 7 leave no trace in the log; those with 0 each leave one line.
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"play a", "stop a"}));
    // The table is a local and goes before the module does, so the module must let go of it first.
    m_S.m_Sound.m_pSoundObjects = nullptr;
}

TEST_F(CSoundManagerTest, StopAndRestartWaitTheirFullSecondAndStopOnlyStreams)
{
    for (bool bRestart : {false, true})
    {
        CKSound a;
        m_S.Ready(a, 1, "a");
        a.Play(0.0f);
        CKSoundStreamManager* pStreams = m_S.m_Sound.GetStreamManager();
        pStreams->LoadStream(0, true, 0, false, false);
        pStreams->LoadStream(1, true, 0, false, false);
        m_S.m_Host.m_Log.clear();
        // These counters are static and keep what earlier passes and tests added, so they are set
        // back before the call that is measured.
        ksl::SSleeps::s_iCount = 0;
        ksl::SSleeps::s_u32Total = 0;
        bRestart ? m_S.m_Sound.Restart() : m_S.m_Sound.Stop();
        // 100 sleeps with a total of 1000 make 10 for each sleep on average: the wait is taken in
        // short steps and is not cut short when nothing is left to wait for.
        EXPECT_EQ(ksl::SSleeps::s_iCount, 100);
        EXPECT_EQ(ksl::SSleeps::s_u32Total, 1000u);
        // The host hears of the two streams and of nothing else: the sound loses its voice and its
        // run flags without a "stop a".
        EXPECT_EQ(m_S.m_Host.m_Log, Strings({"stream stop 0", "stream stop 1"})) << bRestart;
        EXPECT_EQ(m_S.m_Sound.GetBusyVoiceCount(), 0);
        EXPECT_EQ(a.GetRunFlags(), 0);
        EXPECT_FALSE(m_S.m_Sound.m_bInFrame);
    }
}

TEST_F(CSoundManagerTest, SectorsStartTheirAutostartAndResumedSoundsAndTheirUnloadStopsThem)
{
    CKSound autostart, resumed, plain, other, managed;
    // Dictionary 3 has three waves, numbered 0 to 2, enough for the ids of the four sounds of
    // sector 3 below.
    m_S.SetDictionaries({2, -1, -1, 3});
    m_S.Ready(autostart, 0x03000000, "autostart", CKSound::eFlagAutostart);
    m_S.Ready(resumed, 0x03000001, "resumed", CKSound::eFlagResume);
    m_S.Ready(plain, 0x03000002, "plain");
    // Autostart as well, but not given sector 3. It is in the table to show that loading sector 3
    // passes over it.
    m_S.Ready(other, 0x00000000, "other", CKSound::eFlagAutostart);
    m_S.Ready(managed, 0x03000001, "managed", CKSound::eFlagLoop);
    for (CKSound* p : {&autostart, &resumed, &plain, &managed})
    {
        p->m_u32Sector = 3;
        // Cleared so that PreSectorLoaded has to look the waves up again from the ids, for the
        // managed sound too, which is not in the table.
        p->m_pWave = nullptr;
    }
    CKSoundDictionaryID table;
    table.m_ppSounds = new CKSound*[4]{&autostart, &resumed, &plain, &other};
    table.m_u32Count = 4;
    m_S.m_Sound.m_pSoundObjects = &table;
    delete[] m_S.m_Sound.m_ppManaged;
    m_S.m_Sound.m_ppManaged = new CKSound*[1]{&managed};
    m_S.m_Sound.m_u32ManagedCount = 1;
    // Needed before the load: sounds whose id has top byte 3 are refused unless sector 3 is the
    // loaded one.
    m_S.m_Level.m_i32CurrentSector = 3;
    m_S.m_Sound.PreSectorLoaded(3);
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"play autostart", "play resumed"}));
    // The resume flag is used up by the start, so it works for one load and not for the next.
    EXPECT_EQ(resumed.GetFlags() & CKSound::eFlagResume, 0u);
    for (CKSound* p : {&autostart, &resumed, &plain, &managed})
    {
        EXPECT_NE(p->m_pWave, nullptr) << m_S.m_Host.Name(*p);
    }
    managed.Play(0.0f);
    m_S.m_Host.m_Log.clear();
    m_S.m_Sound.PostSectorUnload(3);
    // The resumed sound has lost its flag and is not autostart, so the unload does not stop it. It
    // gives up its wave with the others, yet keeps its voice, which is the one counted below.
    EXPECT_EQ(m_S.m_Host.m_Log, Strings({"stop autostart", "stop managed"}));
    for (CKSound* p : {&autostart, &resumed, &plain, &managed})
    {
        EXPECT_EQ(p->m_pWave, nullptr) << m_S.m_Host.Name(*p);
    }
    EXPECT_EQ(m_S.m_Sound.GetBusyVoiceCount(), 1) << "the resumed one was not stopped";
    m_S.m_Sound.StopAllLifeSounds();
    m_S.m_Sound.m_pSoundObjects = nullptr;
    m_S.m_Sound.m_u32ManagedCount = 0;
}

TEST_F(CSoundManagerTest, RestartStartsTheLoadedSectorsLastFirst)
{
    CKSound common, third;
    m_S.SetDictionaries({2, -1, -1, 3});
    m_S.Ready(common, 0x00000000, "common", CKSound::eFlagAutostart);
    m_S.Ready(third, 0x03000000, "third", CKSound::eFlagAutostart);
    third.m_u32Sector = 3;
    CKSoundDictionaryID table;
    table.m_ppSounds = new CKSound*[2]{&common, &third};
    table.m_u32Count = 2;
    m_S.m_Sound.m_pSoundObjects = &table;
    CKSector sectors[4];
    for (uint16_t i = 0; i < 4; ++i)
    {
        sectors[i].m_ui16Number = i;
    }
    // Sector 3 alone is marked as loaded. The common sound is expected to start as well, without
    // such a mark on sector 0.
    sectors[3].SetLoaded(true);
    // The level is handed a malloc'ed array of pointers to local sectors. Destroy is called on it
    // below while those sectors still exist.
    m_S.m_Level.m_vpSectors = static_cast<CKSector**>(std::malloc(4 * sizeof(CKSector*)));
    for (int i = 0; i < 4; ++i)
    {
        m_S.m_Level.m_vpSectors[i] = &sectors[i];
    }
    m_S.m_Level.m_ui32NbSectors = 4;
    m_S.m_Level.m_i32CurrentSector = 3;
    m_S.m_Sound.Restart();
    EXPECT_EQ(m_S.m_Host.Only("play"), Strings({"play third", "play common"}));
    m_S.m_Sound.StopAllLifeSounds();
    m_S.m_Level.Destroy();
    m_S.m_Sound.m_pSoundObjects = nullptr;
}

TEST_F(CSoundManagerTest, MutingKeepsTheVolumesUntilRestored)
{
    CKSound a;
    a.SetVolume(0.7f);
    m_S.m_Sound.SetSoundsVolume(0.6f);
    m_S.m_Sound.SetSoundsVolumeToNull();
    EXPECT_EQ(m_S.m_Sound.GetSoundsVolume(), 0.0f);
    // While muted, a new volume for a single sound is not taken over: it still has 0.7 below.
    m_S.m_Sound.SetSoundVolume(&a, 0.2f);
    m_S.m_Sound.SetSoundsVolume(0.9f);
    // Muting a second time must not replace the kept 0.6, neither with the current 0 nor with the
    // 0.9 asked for in between.
    m_S.m_Sound.SetSoundsVolumeToNull();
    EXPECT_FLOAT_EQ(a.GetVolume(), 0.7f);
    EXPECT_EQ(m_S.m_Sound.GetSoundsVolume(), 0.0f);
    m_S.m_Sound.RestoreSoundVolume();
    EXPECT_FLOAT_EQ(m_S.m_Sound.GetSoundsVolume(), 0.6f);
    m_S.m_Sound.SetSoundVolume(&a, 0.2f);
    EXPECT_FLOAT_EQ(a.GetVolume(), 0.2f);
    // Values are held within 0 to 1: 2.0 and 1.5 end as 1.0, and -1.0 as 0.0. The 0.5 appears in
    // none of the three volumes checked.
    m_S.m_Sound.SetAllVolume(0.5f, 2.0f, -1.0f, 1.5f);
    EXPECT_EQ(m_S.m_Sound.GetSoundsVolume(), 1.0f);
    EXPECT_EQ(m_S.m_Sound.GetStreamManager()->GetStreamsVolume(), 1.0f);
    EXPECT_EQ(m_S.m_Sound.GetSpeechManager()->GetSpeechVolume(), 0.0f);
}

TEST(CSoundManagerLife, InitializeFailsWithoutTheFileSystems)
{
    kgl::CGraphicWorld w(false, true);
    ASSERT_TRUE(OpenLwFileSystem());  // the names are taken: a second opening fails
    CKSoundManager sound;
    w.m_World.m_pPages->SetSoundModule(&sound);
    EXPECT_EQ(sound.InitializeModule(nullptr), 0);
    // The module is a local declared after the world, so it goes first; the world has to forget it
    // before that.
    w.m_World.m_pPages->SetSoundModule(nullptr);
    CloseLwFileSystem();
}

TEST(CSoundManagerLife, TheFactoryMakesTheModuleAt192AndItsErrorObjectAt270)
{
    kgl::CGraphicWorld w(false, true);
    IKModule* pModule = KCreateClassAs<IKModule>(192);
    ASSERT_NE(dynamic_cast<CKSoundManager*>(pModule), nullptr);
    // The module answers to its own number, 192, and to three others as well, so a match does not
    // by itself mean the exact class.
    for (unsigned uIdent : {192u, 830u, 1022u, 12u})
    {
        EXPECT_TRUE(pModule->IsKindOfClass(uIdent)) << uIdent;
    }
    w.m_World.m_pPages->SetSoundModule(pModule);
    EXPECT_EQ(pModule->InitializeModule(nullptr), 1);
    // The order matters: the module is shut down while still registered, then unregistered, and
    // deleted last, so that the world is not left with a pointer to it.
    pModule->DestroyModule();
    w.m_World.m_pPages->SetSoundModule(nullptr);
    KDeleteClass(pModule);
    CloseLwFileSystem();
    IKBaseClass* pError = InternKCreateClassIdent(270);
    ASSERT_NE(pError, nullptr);
    EXPECT_TRUE(pError->IsKindOfClass(2046));
    IKError* pErr = dynamic_cast<IKError*>(pError);
    ASSERT_NE(pErr, nullptr);
    EXPECT_STREQ(pErr->GetErrorMessage(0x40000), "Le dictionnaire de sons ne peut pas \xEAtre sauvegard\xE9");
    // The literal is split because a hex escape takes in all hex digits that follow: written
    // together, the final "e" would become part of \xE9. The code 0x40001 has no text of its own
    // and gets the general message.
    EXPECT_STREQ(pErr->GetErrorMessage(0x40001), "L'erreur n'est pas document\xE9" "e par le module KSL");
    KDeleteClass(pError);
}
}  // namespace

namespace
{
TEST_F(CSoundManagerTest, AVoiceKeepsWhereItsSoundWasWhenBound)
{
    CSectorLeaf leaf;
    leaf.WorldMatrix().pos = {7.0f, 8.0f, 9.0f};
    struct Case
    {
        uint32_t m_u32Flags;
        CVector3 m_vPlayed;
    };
    // Attached takes the leaf's place, no flag takes the sound's own, and a 2D sound is put at the
    // origin.
    Case const cases[] = {{CKSound::eFlagAttached, {7, 8, 9}}, {0, {1, 2, 3}}, {CKSound::eFlag2D, {0, 0, 0}}};
    for (Case const& c : cases)
    {
        CKSound sound;
        m_S.Ready(sound, 1, "s");
        sound.m_vPosition = CVector3(1, 2, 3);
        // Set for each row, so that it is the flag, and not the presence of a leaf, that decides
        // which position is used.
        sound.m_pAttachedLeaf = &leaf;
        sound.SetFlags(c.m_u32Flags);
        sound.Play(0.0f);
        EXPECT_EQ(sound.m_vPlayPosition, c.m_vPlayed) << c.m_u32Flags;
        sound.Stop();
    }
}

TEST_F(CSoundManagerTest, TheListenerFollowsTheCameraOrItsObjects)
{
    CKSoundManager& m = m_S.m_Sound;
    m.SetListenerCamera(true);
    EXPECT_TRUE(m.GetListenerIsCamera());
    // The pointer does not lead to a real leaf, so nothing called in this test may look through
    // it; its address is just compared.
    CSGLeaf* pLeaf = reinterpret_cast<CSGLeaf*>(&m);  // only stored
    m.AttachListenerToObject(pLeaf);
    EXPECT_FALSE(m.GetListenerIsCamera());
    EXPECT_EQ(m.GetListener()->m_pPositionObject, pLeaf);
    EXPECT_EQ(m.GetListener()->m_pOrientationObject, pLeaf);
    m.SetDopplerScale(0.5f);
    m.SetRolloffFactor(2.0f);
    EXPECT_EQ(m.GetDopplerScale(), 0.5f);
    EXPECT_EQ(m.GetRolloffFactor(), 2.0f);
    EXPECT_EQ(m.GetListener()->GetPosition(), CVector3()) << "the listener places nothing";
    EXPECT_EQ(m.GetNbVoices(), 497);
    m.Stop();
    // Stop also drops the listener's objects, so the module does not keep pointing to a leaf after
    // it has been stopped.
    EXPECT_EQ(m.GetListener()->m_pPositionObject, nullptr);
}
}  // namespace
