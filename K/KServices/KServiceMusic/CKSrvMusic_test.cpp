// The music service and its play lists over a recorder of stream calls with
// scripted positions and lengths: starting, chaining, priorities, waiting,
// enabling, shuffled orders; loading, with its bad inputs; and one run on
// the sound module's real stream manager.
#include "K/KCore/CKSrvMusic.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KSL/KTestSound.h"
#include "K/KServices/KServiceMusic/CKMusicPlayList.h"

namespace
{
using Strings = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

// Every argument passes through as a double, so one %g format serves ids, bools and floats alike,
// and 0.8f prints as "0.8" because %g keeps six significant digits. Arguments the format doesn't
// use are ignored, and text beyond 127 characters is cut off.
std::string Format(char const* a_szFormat, double a, double b = 0, double c = 0)
{
    char sz[128];
    std::snprintf(sz, sizeof sz, a_szFormat, a, b, c);
    return sz;
}

// Logs every call; a stream's slot is its id + 1; positions are scripted by
// slot and lengths by stream id.
class CRecorder : public IKMusicStreams
{
public:
    // The returned slot ties the later calls to this one: after "load 3" the prepare, fade and
    // pitch entries carry slot 4. The " flags" suffix appears when either of the last two bools is
    // set, so an expected string without it also checks that both were false.
    uint8_t LoadStream(uint32_t a_u32Id, bool a_bLoop, uint32_t a_u32Arg, bool a_bFlag, bool a_bSpeech) override
    {
        m_Log.push_back(Format("load %g loop %g arg %g", a_u32Id, a_bLoop, a_u32Arg) +
                        (a_bFlag || a_bSpeech ? " flags" : ""));
        return uint8_t(a_u32Id + 1);
    }
    void PrepareStream(uint8_t a_u8Slot, float a_fPos) override { m_Log.push_back(Format("prepare %g %g", a_u8Slot, a_fPos)); }
    void StreamFadeIn(uint8_t a_u8Slot, float a_fVolume, float a_fTime) override
    {
        m_Log.push_back(Format("fadein %g %g %g", a_u8Slot, a_fVolume, a_fTime));
    }
    void StreamFadeOut(uint8_t a_u8Slot, float a_fTarget, float a_fTime) override
    {
        m_Log.push_back(Format("fadeout %g %g %g", a_u8Slot, a_fTarget, a_fTime));
    }
    void SetStreamPitch(uint8_t a_u8Slot, float a_fPitch) override { m_Log.push_back(Format("pitch %g %g", a_u8Slot, a_fPitch)); }
    void StopStream(uint8_t a_u8Slot) override { m_Log.push_back(Format("stop %g", a_u8Slot)); }
    void PauseStream(uint8_t a_u8Slot) override { m_Log.push_back(Format("pause %g", a_u8Slot)); }
    void ResumeStream(uint8_t a_u8Slot) override { m_Log.push_back(Format("resume %g", a_u8Slot)); }
    // A slot that was never scripted gets 0 from the map's operator[], so its stream stays at its
    // beginning until the test moves it.
    float GetStreamPosition(uint8_t a_u8Slot) override { return m_Positions[a_u8Slot]; }
    float GetStreamLength(uint32_t a_u32Id) override { return m_Lengths.count(a_u32Id) ? m_Lengths[a_u32Id] : 10.0f; }
    // The offset of 100 differs from the id + 1 of LoadStream, so a slot that was looked up again
    // can't be mistaken for one that came from loading.
    uint8_t GetStreamIndex(uint32_t a_u32Id) override { return uint8_t(a_u32Id + 100); }
    bool IsSuspended() override { return m_bSuspended; }

    // Hands over the calls logged since the last Take and leaves the log empty, so each
    // expectation covers just the steps in between. Tests also call it to throw away entries they
    // don't care about.
    Strings Take()
    {
        Strings log;
        log.swap(m_Log);
        return log;
    }

    Strings m_Log;
    std::map<uint8_t, float> m_Positions;
    std::map<uint32_t, float> m_Lengths;
    bool m_bSuspended = false;
};

// Written as an aggregate, so the order of the fields is the order in the braces: {3, 0.5f, 2.0f}
// sets the id, fade-in and fade-out and leaves volume 0.8 and pitch 1. The fields also go into the
// record in this order.
struct SSequence
{
    uint32_t m_u32Id;
    float m_fFadeIn = 0.5f;
    float m_fFadeOut = 1.0f;
    float m_fVolume = 0.8f;
    float m_fPitch = 1.0f;
};

// Appends the raw bytes of the value in the machine's own byte order. The width comes from the
// deduced type, which is why callers cast to uint8_t or uint32_t: a plain int would put four bytes
// where the record wants one.
template <class T>
void Put(Bytes& a_rOut, T a_Value)
{
    unsigned char const* p = reinterpret_cast<unsigned char const*>(&a_Value);
    a_rOut.insert(a_rOut.end(), p, p + sizeof a_Value);
}

// Builds the bytes that a play list's Load reads: one count byte, 24 bytes for each sequence, then
// two fade times and three single bytes. Two sequences give 1 + 48 + 11 = 60 bytes. The count must
// stay at 255 or below, since 256 would wrap to 0 in its byte.
Bytes PlayListRecord(std::vector<SSequence> const& a_Sequences, uint8_t a_u8Priority, uint8_t a_u8LoopStart,
                     uint8_t a_u8Flags, float a_fStopFade = 2.0f, float a_fPriorityFade = 3.0f)
{
    Bytes out;
    Put(out, uint8_t(a_Sequences.size()));
    for (SSequence const& s : a_Sequences)
    {
        Put(out, s.m_u32Id);
        Put(out, s.m_fFadeIn);
        Put(out, s.m_fFadeOut);
        Put(out, s.m_fVolume);
        Put(out, s.m_fPitch);
        Put(out, uint32_t(1));
    }
    Put(out, a_fStopFade);
    Put(out, a_fPriorityFade);
    Put(out, a_u8Priority);
    Put(out, a_u8LoopStart);
    Put(out, a_u8Flags);
    return out;
}

// Members are destroyed in reverse order, so the lists go first, then the service, while the
// recorder and the test world it works with still exist. Keep that order when adding members.
class CMusicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The level count and the waiting table are filled in by hand here, in place of a Load.
        // The trailing () zeroes the table, so each of the priorities 0 to 3 starts with nobody
        // waiting.
        m_Music.SetStreams(&m_Rec);
        m_Music.m_u8PriorityLevels = 4;
        m_Music.m_ppWaiting = new CKMusicPlayList*[4]();
        m_Music.PostLoad(eSerializationLevel);
    }
    // Runs the real Load on a built record, so a shuffled list draws its order here. The deque
    // keeps references to earlier lists valid as more are added, which a vector would not. EXPECT
    // is used because ASSERT can't appear in a function that returns a value.
    CKMusicPlayList& List(std::vector<SSequence> const& a_Sequences, uint8_t a_u8Priority, uint8_t a_u8Flags,
                          uint8_t a_u8LoopStart = 0)
    {
        CKMusicPlayList& list = m_Lists.emplace_back();
        CKTestMemFile file(PlayListRecord(a_Sequences, a_u8Priority, a_u8LoopStart, a_u8Flags));
        EXPECT_EQ(list.Load(&file, eSerializationLevel), 1);
        return list;
    }
    // The clock moves but the recorder's stream positions don't: a stream reaches its end only
    // when a test writes m_Positions.
    void Frame()
    {
        m_Clock.Step(0.1f);
        m_Music.Update(&m_Clock);
    }

    CKTestWorld m_World;
    ksl::CTestClock m_Clock;
    CRecorder m_Rec;
    CKSrvMusic m_Music;
    std::deque<CKMusicPlayList> m_Lists;
};

// The order of the four calls is part of the expectation, and slot 4 in the last three comes from
// the load of id 3. The second sequence must not be touched yet.
TEST_F(CMusicTest, StartLoadsPreparesFadesInAndPitchesTheFirstSequence)
{
    CKMusicPlayList& a = List({{3, 0.5f, 1.0f, 0.8f, 1.5f}, {4}}, 1, 0);
    m_Music.StartPlayList(&a, false);
    EXPECT_EQ(m_Rec.Take(), Strings({"load 3 loop 0 arg 255", "prepare 4 0", "fadein 4 0.8 0.5", "pitch 4 1.5"}));
    EXPECT_EQ(m_Music.m_pCurrent, &a);
    m_Music.StartPlayList(&a, false);
    EXPECT_TRUE(m_Rec.Take().empty()) << "starting the current list again does nothing";
}

TEST_F(CMusicTest, NextSequenceStartsAtLengthLessFadeOutWithTheOldOnesOwnFadeOut)
{
    CKMusicPlayList& a = List({{3, 0.5f, 2.0f}, {4, 0.25f, 7.0f}}, 1, 0);
    m_Rec.m_Lengths[3] = 10.0f;
    m_Music.StartPlayList(&a, false);
    m_Rec.Take();
    m_Rec.m_Positions[4] = 7.9f;
    Frame();
    EXPECT_TRUE(m_Rec.Take().empty());
    m_Rec.m_Positions[4] = 8.0f;
    Frame();
    EXPECT_EQ(m_Rec.Take(), Strings({"fadeout 4 0 2", "load 4 loop 0 arg 255", "prepare 5 0", "fadein 5 0.8 0.25",
                                     "pitch 5 1"}));
    // The end of a list without the loop flag stops it through the service.
    m_Rec.m_Positions[5] = 10.0f;
    // The 2 expected below is the record's stop fade, not the last sequence's own fade-out of 7.
    Frame();
    EXPECT_EQ(m_Rec.Take(), Strings({"fadeout 5 0 2"})) << "the stop fade time";
    EXPECT_EQ(m_Music.m_pCurrent, nullptr);
}

// Walks one service through four situations in a row, each starting from the state the last one
// left: a higher list pushes a looping one aside, a lower list without loop is refused, an equal
// one takes over, and stopping it brings the waiting list back.
TEST_F(CMusicTest, PrioritiesReplaceDropOrKeepWaiting)
{
    CKMusicPlayList& low = List({{1}}, 1, CKMusicPlayList::eFlagLoop);
    CKMusicPlayList& lowOnce = List({{2}}, 1, 0);
    CKMusicPlayList& high = List({{3}}, 2, 0);
    CKMusicPlayList& same = List({{4}}, 2, 0);

    m_Music.StartPlayList(&low, false);
    m_Music.StartPlayList(&high, false);
    EXPECT_EQ(m_Music.m_ppWaiting[1], &low) << "a looping list pushed aside waits";
    // Starting the first list logs four calls at indices 0 to 3, so index 4 is the first thing the
    // higher list causes: the fade-out of slot 2, which belongs to id 1.
    EXPECT_EQ(m_Rec.Take()[4], "fadeout 2 0 3") << "with the priority-change fade time";

    m_Music.StartPlayList(&lowOnce, false);
    EXPECT_EQ(m_Music.m_ppWaiting[1], &low) << "a list without loop under a higher one is dropped";
    EXPECT_TRUE(m_Rec.Take().empty());

    m_Music.StartPlayList(&same, false);
    EXPECT_EQ(m_Music.m_pCurrent, &same);
    EXPECT_EQ(m_Music.m_ppWaiting[2], nullptr) << "equal priority replaces without waiting";
    m_Rec.Take();

    // Resuming loads the waiting list's stream from the start again and doesn't continue the old
    // one, so the full four calls of a start follow the fade-out of slot 5.
    m_Music.StopPlayList(&same);
    EXPECT_EQ(m_Music.m_pCurrent, &low) << "the waiting list resumes";
    EXPECT_EQ(m_Music.m_ppWaiting[1], nullptr);
    EXPECT_EQ(m_Rec.Take(), Strings({"fadeout 5 0 2", "load 1 loop 1 arg 255", "prepare 2 0", "fadein 2 0.8 0.5",
                                     "pitch 2 1"}))
        << "a looping list's only sequence is its last and its loop start";
}

// A list of priority 2 plays while a looping one of priority 0 waits. Asking for 2 alone stops the
// first and lets the second resume. Asking for 2 or 3 with the lower ones stops it and empties the
// waiting slot too. Asking for 3 alone matches nothing, and 1 with the lower ones clears just the
// waiting list.
TEST_F(CMusicTest, StopPriorityResumesOnlyForEqualPriorityWithoutAndLower)
{
    struct Case
    {
        unsigned m_uPriority;
        bool m_bAndLower;
        bool m_bStops;
        bool m_bResumes;
    };
    for (Case c : {Case{2, false, true, true}, Case{2, true, true, false}, Case{3, true, true, false},
                   Case{3, false, false, false}, Case{1, true, false, false}})
    {
        CKMusicPlayList& low = List({{1}}, 0, CKMusicPlayList::eFlagLoop);
        CKMusicPlayList& high = List({{3}}, 2, 0);
        // The five cases share one service, and {3, false} leaves its list playing, so Start is
        // called at the top of each round and not once for the test.
        m_Music.Start();
        m_Music.StartPlayList(&low, false);
        m_Music.StartPlayList(&high, false);
        m_Music.StopPriority(c.m_uPriority, c.m_bAndLower);
        CKMusicPlayList* pExpected = c.m_bResumes ? &low : c.m_bStops ? nullptr : &high;
        EXPECT_EQ(m_Music.m_pCurrent, pExpected) << c.m_uPriority << " " << c.m_bAndLower;
        // The waiting slot must be empty for two different reasons: the call covered priority 0 as
        // a lower one, or the list left the slot to play again.
        EXPECT_EQ(m_Music.m_ppWaiting[0], (c.m_bAndLower && c.m_uPriority > 0) || c.m_bResumes ? nullptr : &low)
            << c.m_uPriority << " " << c.m_bAndLower;
    }
}

// While the service is disabled nothing reaches the streams, yet looping lists are remembered
// under their priority; the list without loop leaves slot 2 empty. Enabling then picks priority 3
// over priority 1 and takes it out of its slot.
TEST_F(CMusicTest, DisabledLoopingStartFillsItsSlotAndEnablePlaysTheHighestWaiting)
{
    CKMusicPlayList& a = List({{1}}, 1, CKMusicPlayList::eFlagLoop);
    CKMusicPlayList& b = List({{2}}, 3, CKMusicPlayList::eFlagLoop);
    CKMusicPlayList& once = List({{3}}, 2, 0);
    m_Music.Enable(false, true);
    m_Music.StartPlayList(&a, false);
    m_Music.StartPlayList(&b, false);
    m_Music.StartPlayList(&once, false);
    EXPECT_TRUE(m_Rec.Take().empty());
    EXPECT_EQ(m_Music.m_ppWaiting[1], &a);
    EXPECT_EQ(m_Music.m_ppWaiting[2], nullptr);
    EXPECT_EQ(m_Music.m_ppWaiting[3], &b);
    m_Music.Enable(true, true);
    EXPECT_EQ(m_Music.m_pCurrent, &b);
    EXPECT_EQ(m_Music.m_ppWaiting[3], nullptr);
    EXPECT_EQ(m_Rec.Take()[0], "load 2 loop 1 arg 255");
    // Off again: the current list stops (no fade asked) and waits, still current.
    m_Music.Enable(false, false);
    // Slot 3 belongs to id 2. A plain stop is logged and not a fade-out, and the list is then both
    // current and waiting.
    EXPECT_EQ(m_Rec.Take(), Strings({"stop 3"}));
    EXPECT_EQ(m_Music.m_ppWaiting[3], &b);
    EXPECT_EQ(m_Music.m_pCurrent, &b);
}

// The loop start is index 1, the last sequence, so looping the list means repeating that one
// stream. It is loaded with loop 1 and the stream repeats by itself; holding its position at the
// end for three frames must not cause another load.
TEST_F(CMusicTest, OrderedLoopingListWhoseLoopStartIsItsLastLoadsItLoopingAndNeverRestartsIt)
{
    CKMusicPlayList& a = List({{1}, {2}}, 0, CKMusicPlayList::eFlagLoop, 1);
    m_Music.StartPlayList(&a, false);
    EXPECT_EQ(m_Rec.Take()[0], "load 1 loop 0 arg 255");
    m_Rec.m_Positions[2] = 10.0f;
    Frame();
    EXPECT_EQ(m_Rec.Take()[1], "load 2 loop 1 arg 255");
    m_Rec.m_Positions[3] = 10.0f;
    for (int i = 0; i < 3; ++i)
    {
        Frame();
    }
    EXPECT_TRUE(m_Rec.Take().empty());
    EXPECT_EQ(a.GetCurrentSequence(), 1);
}

// Checks the order drawn in Load against a plain model: keep a pool of indices, pick one, erase
// it, go on. Both start from the same seed, so the test holds only as long as Load calls rand
// exactly as often and in the same order as the model, with no other draws in between.
TEST_F(CMusicTest, ShuffledOrderTakesTheSameDrawsAsAPoolOfTheCount)
{
    for (unsigned uCount : {1u, 5u, 16u, 40u, 255u})
    {
        std::vector<SSequence> seqs;
        for (unsigned i = 0; i < uCount; ++i)
        {
            seqs.push_back({i});
        }
        std::srand(1234);
        CKMusicPlayList& list = List(seqs, 0, CKMusicPlayList::eFlagShuffle);
        std::srand(1234);
        std::vector<unsigned> pool;
        for (unsigned i = 0; i < uCount; ++i)
        {
            pool.push_back(i);
        }
        for (unsigned pos = 0; pos < uCount; ++pos)
        {
            unsigned uPick = 0;
            // The last position has one candidate left and must not take a draw; an extra one
            // would put later users of rand out of step.
            if (pos + 1 < uCount)
            {
                // Scales 16 random bits to an index below the pool size. With five left and a draw
                // of 32768 the product is 163840, and shifting by 16 gives index 2.
                uPick = ((unsigned(std::rand()) & 0xFFFF) * unsigned(pool.size())) >> 16;
            }
            ASSERT_EQ(list.GetSequenceAt(uint8_t(pos)), pool[uPick]) << uCount << " at " << pos;
            pool.erase(pool.begin() + uPick);
        }
    }
}

TEST_F(CMusicTest, ShuffledListComparesTheSequenceAtThePosition)
{
    // Order 1, 0: the first position plays sequence 1; a naive test of the
    // current index against position 1 would take it for playing already.
    CKMusicPlayList& a = List({{10}, {11}}, 0, CKMusicPlayList::eFlagLoop, 1);
    // The flag is set after the load so that the order can be written by hand and doesn't depend
    // on rand.
    a.m_u8Flags |= CKMusicPlayList::eFlagShuffle;
    a.m_pOrder[0] = 1;
    a.m_pOrder[1] = 0;
    m_Music.StartPlayList(&a, false);
    EXPECT_EQ(m_Rec.Take()[0], "load 11 loop 0 arg 255");
    m_Rec.m_Positions[12] = 10.0f;
    Frame();
    EXPECT_EQ(m_Rec.Take(), Strings({"fadeout 12 0 1", "load 10 loop 1 arg 255", "prepare 11 0", "fadein 11 0.8 0.5",
                                     "pitch 11 1"}))
        << "the last position loops by itself as the loop start";
    m_Rec.m_Positions[11] = 10.0f;
    Frame();
    EXPECT_TRUE(m_Rec.Take().empty());
}

// The fixture's service was given no play lists, so index 7 lies beyond its count and
// StartPlayList has to cope with what GetPlayList returns for it.
TEST_F(CMusicTest, SuspendedStreamsNullListsAndIndicesBeyondTheCountAreIgnored)
{
    CKMusicPlayList& a = List({{1}}, 0, 0);
    m_Rec.m_bSuspended = true;
    m_Music.StartPlayList(&a, false);
    m_Music.StartPlayList(nullptr, false);
    m_Music.StartPlayList(m_Music.GetPlayList(7), false);
    EXPECT_TRUE(m_Rec.Take().empty());
    EXPECT_EQ(m_Music.m_pCurrent, nullptr);
}

// The lists are sent the messages but the effects are read from the service, so a list must find
// the service on its own. A return of 0 means the message was handled and 1 that it was not.
TEST_F(CMusicTest, MessagesStartStopAndClearWaiting)
{
    CKMusicPlayList& a = List({{1}}, 1, CKMusicPlayList::eFlagLoop);
    CKMusicPlayList& b = List({{2}}, 2, 0);
    EXPECT_EQ(a.MessageProc(CKMusicPlayList::c_usStart, nullptr), 0u);
    EXPECT_EQ(b.MessageProc(CKMusicPlayList::c_usStart, nullptr), 0u);
    EXPECT_EQ(m_Music.m_ppWaiting[1], &a);
    // Clearing the waiting lists leaves the current one playing. It also decides the next step:
    // stopping the current list then leaves none, where a looping list still waiting would have
    // resumed.
    EXPECT_EQ(m_Music.MessageProc(0x0102, nullptr), 0u);
    EXPECT_EQ(m_Music.m_ppWaiting[1], nullptr);
    EXPECT_EQ(b.MessageProc(CKMusicPlayList::c_usStop, nullptr), 0u);
    EXPECT_EQ(m_Music.m_pCurrent, nullptr);
    EXPECT_EQ(b.MessageProc(0x0103, nullptr), 1u);
    EXPECT_EQ(m_Music.MessageProc(0x0100, nullptr), 1u);
}

// The full record uses priority 3, the highest that fits the fixture's four levels, so each
// cut-off copy can fail only for its missing bytes. Priorities 4 and 255 then fail with complete
// data.
TEST_F(CMusicTest, PlayListLoadFailsOnShortDataAndPriorityBeyondTheWaitingTable)
{
    Bytes const good = PlayListRecord({{1}, {2}}, 3, 0, 1);
    KForEachStrictPrefix(good, [](Bytes const& a_Prefix, size_t a_uLength) {
        CKMusicPlayList list;
        CKTestMemFile file(a_Prefix);
        EXPECT_EQ(list.Load(&file, eSerializationLevel), 0) << a_uLength;
    });
    for (uint8_t u8Priority : {uint8_t(4), uint8_t(255)})
    {
        CKMusicPlayList list;
        CKTestMemFile file(PlayListRecord({{1}}, u8Priority, 0, 1));
        EXPECT_EQ(list.Load(&file, eSerializationLevel), 0) << int(u8Priority);
    }
    // No sequences at all is valid data: the list loads, and starting it and running a frame must
    // not reach for a first sequence.
    CKMusicPlayList empty;
    CKTestMemFile file(PlayListRecord({}, 0, 0, 3));
    EXPECT_EQ(empty.Load(&file, eSerializationLevel), 1);
    m_Music.StartPlayList(&empty, false);
    Frame();
    EXPECT_TRUE(m_Rec.Take().empty());
}

// References are indices into the objects vector: 0 is a play list and 1 is the music service
// itself, which must be refused by its class. The record holds a count of one, that reference,
// three priority levels and a final zero word.
TEST_F(CMusicTest, ServiceLoadChecksItsReferencesKinds)
{
    CKMusicPlayList list;
    CKMusicPlayList other;
    std::vector<IKSerializable*> objects{&list, &m_Music};
    CKTestLoadingInterface loading;
    loading.m_pObjects = &objects;
    auto record = [](uint32_t a_u32Ref) {
        Bytes out;
        Put(out, uint32_t(1));
        Put(out, a_u32Ref);
        Put(out, uint8_t(3));
        Put(out, uint32_t(0));
        return out;
    };
    CKSrvMusic service;
    service.SetStreams(&m_Rec);
    CKTestMemFile good(record(0), &loading);
    ASSERT_EQ(service.Load(&good, eSerializationLevel), 1);
    EXPECT_EQ(service.GetPlayList(0), &list);
    EXPECT_EQ(service.GetPlayList(1), nullptr);
    EXPECT_EQ(service.m_u8PriorityLevels, 3);
    CKTestMemFile wrong(record(1), &loading);
    EXPECT_EQ(service.Load(&wrong, eSerializationLevel), 0) << "a service is no play list";
    // The same service is loaded again for each prefix, after a load that succeeded, so every
    // failure also has to deal with data left from before.
    KForEachStrictPrefix(record(0), [&](Bytes const& a_Prefix, size_t a_uLength) {
        CKTestMemFile file(a_Prefix, &loading);
        EXPECT_EQ(service.Load(&file, eSerializationLevel), 0) << a_uLength;
    });
    m_Music.SetStreams(&m_Rec);  // the newest service took the yellow pages; give them back
    m_World.m_pPages->SetServiceMusic(&m_Music);
}

// The sound module's stream manager behind the service: a start loads the
// stream and fades it in, the host plays it, a refresh after the suspended
// streams come back finds its slot.
TEST(CMusicStreamManagerTest, TheServiceDrivesTheSoundModulesStreams)
{
    ksl::CSoundWorld s;
    ASSERT_EQ(s.m_iInitialized, 1);
    CKSoundStreamManager* p = s.m_Sound.GetStreamManager();
    p->m_pTable = new CKSoundStreamManager::STableEntry[2];
    p->m_u32TableCount = 2;
    for (int i = 0; i < 2; ++i)
    {
        p->m_pTable[i].m_fLength = 10.0f;
        p->m_pTable[i].m_pName = new char[3]{'m', char('0' + i), 0};
    }
    // This service gets no SetStreams call, so it works on the sound module's own manager, and the
    // expectations look at the manager and the host in place of a recorder.
    CKSrvMusic music;
    music.m_u8PriorityLevels = 1;
    music.m_ppWaiting = new CKMusicPlayList*[1]();
    music.PostLoad(eSerializationLevel);
    CKMusicPlayList list;
    CKTestMemFile file(PlayListRecord({{1, 0.0f, 0.0f, 1.0f, 5.0f}}, 0, 0, CKMusicPlayList::eFlagLoop));
    ASSERT_EQ(list.Load(&file, eSerializationLevel), 1);
    music.StartPlayList(&list, false);
    EXPECT_EQ(p->GetStreamIndex(1), 0);
    EXPECT_FLOAT_EQ(p->GetStream(0)->m_fPitch, 3.0f) << "the manager clamps the pitch";
    // Starting the list only prepares the stream; the host is told to play when the manager itself
    // is updated.
    s.m_Clock.Step(0.1f);
    p->Update(&s.m_Clock);
    EXPECT_EQ(s.m_Host.m_Log.back(), "stream play 1 m1 0.00");
    // A wrong slot is written on purpose, so the value 0 afterwards can only come from a real
    // lookup.
    list.m_pSequences[0].m_u32Slot = 9;
    music.RefreshMusicIndex();
    EXPECT_EQ(list.m_pSequences[0].m_u32Slot, 0u);
    s.m_Host.m_Log.clear();
    list.Pause();
    EXPECT_EQ(s.m_Host.m_Log, Strings({"stream pause 1"}));
}
}  // namespace
