// The particles sequencer's hook: registration and record, its messages
// (play, place, stop, attach, game state), the end trigger of a watched
// sequence, its accessors, its game state and its life's starts and stops.
#include "Commun/K/KParticlesSequencer/CKHkParticlesSequencer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Commun/K/KParticlesSequencer/KTestParticlesSequencer.h"
#include "Commun/K/Tools/KTools.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestFile.h"
#include "K/KModules/KGL/KTestGraphic.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KSL/KTestSound.h"

namespace kseqhooktest
{
namespace
{
using P = CKHkParticlesSequencer;

// A hook over a component of two sequences: 1 s plain and 0.5 s looping;
// the end trigger's one event is the test's.
struct SSeq
{
    SSeq()
    {
        kseqhook::GiveSequences(m_Cpnt, {1.0f, 0.5f}, {0, 1});
        m_D.m_pCpnt = &m_Cpnt;
        m_D.m_i32Default = 1;
    }
    ~SSeq()
    {
        // The trigger was lent an array that lives in this fixture, so it is detached before the
        // members are destroyed.
        m_H.m_oEndTrigger.m_ppEvents = nullptr;
        m_H.m_oEndTrigger.m_ui32Count = 0;
        m_Cpnt.Destroy();
    }
    SSeq(SSeq const&) = delete;
    SSeq& operator=(SSeq const&) = delete;
    int Load()
    {
        // The written bytes are handed to a second file, so the reading starts at their beginning.
        CKTestMemFile out;
        kseqhook::WriteParticlesSequencer(&out, m_D);
        CKTestMemFile in(out.m_Bytes);
        int const i = m_H.Load(&in, eSerializationLevel);
        if (i == 1)
        {
            m_H.PostLoad(eSerializationLevel);
            // Set after the load and PostLoad, so neither can replace the test's event. The record
            // itself is written with an empty trigger list.
            m_H.m_oEndTrigger.m_ppEvents = m_apEvents;
            m_H.m_oEndTrigger.m_ui32Count = 1;
        }
        return i;
    }
    // Frames until the end trigger fires (at most a_iMax); -1 when it does not.
    int FramesToEnd(int a_iMax)
    {
        // Counting from 1 makes the result the number of updates done. At 0.1 s each, 30 frames
        // are 3 s: longer than the plain sequence and several rounds of the looping one.
        for (int i = 1; i <= a_iMax; ++i)
        {
            m_Clock.Step(0.1f);
            m_H.Update(&m_Clock);
            if (m_Event.TakeEvent())
            {
                return i;
            }
        }
        return -1;
    }
    bool Accessor(uint32_t a_u32Id, unsigned a_uArgument)
    {
        SKAccessor const a = KAskAccessor(&m_H, a_u32Id);
        EXPECT_TRUE(a.IsValid()) << a_u32Id;
        // The kind is checked first because the value is then read through its first byte.
        EXPECT_EQ(a.m_eKind, eValueBool);
        return a.Read(a_uArgument).m_au8[0] != 0;
    }
    kgl::CGraphicWorld m_G;
    ksl::CTestClock m_Clock;
    CKParticlesSequencerCpnt m_Cpnt;
    CKComparedData m_Event;
    CKComparedData* m_apEvents[1] = {&m_Event};
    kseqhook::SSequencerData m_D;
    // Declared last and so destroyed first, while the component and the event it points to still
    // exist.
    P m_H;
};

TEST(CKHkParticlesSequencerTest, LoadsItsRecordAndRefusesWhatCannotBeRead)
{
    SSeq w;
    ASSERT_EQ(w.Load(), 1);
    EXPECT_EQ(w.m_H.m_pCpnt, &w.m_Cpnt);
    EXPECT_EQ(w.m_H.m_i32DefaultSequence, 1);
    // The default has been read as 1, but loading does not make it current.
    EXPECT_EQ(w.m_H.m_i32CurrentSequence, -1);
    SSeq b;
    // The hook is serializable but of another class, so the typed reference refuses it and the
    // whole load fails.
    b.m_D.m_pCpnt = &b.m_H;  // not a sequencer component
    EXPECT_EQ(b.Load(), 0);
    CKTestMemFile out;
    kseqhook::WriteParticlesSequencer(&out, w.m_D);
    // Tries each length from 0 to one byte short of the full record, with a fresh hook each time,
    // so a cut inside the last field must fail too.
    for (size_t uCut = 0; uCut < out.m_Bytes.size(); ++uCut)
    {
        CKTestMemFile in(std::vector<unsigned char>(out.m_Bytes.begin(), out.m_Bytes.begin() + long(uCut)));
        P h;
        EXPECT_EQ(h.Load(&in, eSerializationLevel), 0) << uCut;
    }
}

TEST(CKHkParticlesSequencerTest, AWatchedSequenceFiresItsEndTriggerOnceAndAStoppedOneNone)
{
    SSeq w;
    ASSERT_EQ(w.Load(), 1);
    uint16_t u16 = 0;
    EXPECT_EQ(w.m_H.MessageProc(P::c_usPlay, &u16), 0u);
    EXPECT_EQ(w.m_H.m_i32CurrentSequence, -1);
    EXPECT_EQ(w.m_H.m_u8Watching, 0) << "0 plays nothing";
    EXPECT_EQ(w.m_Cpnt.m_i32Current, -1);
    // The component is idle in all of these frames, which looks like an ended sequence. Only the
    // lowered watch keeps the trigger silent.
    EXPECT_EQ(w.FramesToEnd(30), -1);

    u16 = 1;
    EXPECT_EQ(w.m_H.MessageProc(P::c_usPlay, &u16), 0u);
    EXPECT_EQ(w.m_H.m_i32CurrentSequence, 0);
    EXPECT_EQ(w.m_Cpnt.m_i32Current, 0);
    // Accessor arguments are numbers from 1, so 1 asks for index 0, the one now playing.
    EXPECT_TRUE(w.Accessor(P::c_u32AccessorPlaying, 1));
    EXPECT_FALSE(w.Accessor(P::c_u32AccessorPlaying, 2));
    EXPECT_FALSE(w.Accessor(P::c_u32AccessorNonePlaying, 0));
    EXPECT_FALSE(w.Accessor(P::c_u32AccessorEnded, 1));
    int const iFrames = w.FramesToEnd(30);
    // Ten steps of 0.1 s make the second. The two spare frames leave room for rounding in the
    // summed time.
    EXPECT_GE(iFrames, 10) << "after its second";
    EXPECT_LE(iFrames, 12);
    EXPECT_TRUE(w.Accessor(P::c_u32AccessorNonePlaying, 0));
    // The component still remembers index 0 as its previous sequence, so number 1 has ended and
    // number 2 has not.
    EXPECT_TRUE(w.Accessor(P::c_u32AccessorEnded, 1));
    EXPECT_FALSE(w.Accessor(P::c_u32AccessorEnded, 2));
    EXPECT_EQ(w.FramesToEnd(30), -1) << "once";

    // A game state plays without watching; a looping sequence never ends by itself.
    int32_t ai32[2] = {100, 2};
    // Kind 100 with number 2 plays index 1, the looping sequence.
    EXPECT_EQ(w.m_H.MessageProc(P::c_usGameState, ai32), 0u);
    EXPECT_EQ(w.m_Cpnt.m_i32Current, 1);
    EXPECT_EQ(w.m_H.m_u8Watching, 0);
    // Another kind is answered with 1, as an unknown message is.
    ai32[0] = 101;
    EXPECT_EQ(w.m_H.MessageProc(P::c_usGameState, ai32), 1u);
    u16 = 2;
    w.m_H.MessageProc(P::c_usPlay, &u16);
    // Watched this time, yet 3 s of a 0.5 s loop never bring the current index below 0.
    EXPECT_EQ(w.FramesToEnd(30), -1);
    EXPECT_TRUE(w.Accessor(P::c_u32AccessorPlaying, 2));
    // Stopped: watching cleared, no trigger.
    EXPECT_EQ(w.m_H.MessageProc(P::c_usStop, nullptr), 0u);
    EXPECT_EQ(w.m_H.m_u8Watching, 0);
    EXPECT_EQ(w.m_H.m_i32CurrentSequence, -1);
    // The component is idle again, so a watch left raised would fire on the first of these frames.
    EXPECT_EQ(w.FramesToEnd(30), -1);
    // 23 is the first id past the three the hook offers.
    EXPECT_FALSE(KAskAccessor(&w.m_H, 23).IsValid());
}

TEST(CKHkParticlesSequencerTest, PlacesAndAttachesItsParticlesAndAppliesItsGameState)
{
    SSeq w;
    ASSERT_EQ(w.Load(), 1);
    uint16_t u16 = 1;
    w.m_H.MessageProc(P::c_usPlay, &u16);
    // The quaternion's w comes last, so this is no rotation at position (1, 2, 3).
    P::SPlacement place = {{1, 2, 3}, {0, 0, 0, 1}};
    EXPECT_EQ(w.m_H.MessageProc(P::c_usPlace, &place), 0u);
    EXPECT_NE(w.m_Cpnt.m_u8Flags & CKParticlesSequencerCpnt::eFlagCustomOrientation, 0);
    EXPECT_EQ(w.m_H.MessageProc(P::c_usPlace, nullptr), 1u);
    CNode node;
    // Answered with 0 although nothing is attached: the answer tells that the message is known,
    // not that it had an effect.
    EXPECT_EQ(w.m_H.MessageProc(P::c_usAttach, &w.m_H), 0u) << "not a node: nothing";
    EXPECT_EQ(w.m_Cpnt.m_u8Flags & CKParticlesSequencerCpnt::eFlagAttached, 0);
    EXPECT_EQ(w.m_H.MessageProc(P::c_usAttach, &node), 0u);
    EXPECT_NE(w.m_Cpnt.m_u8Flags & CKParticlesSequencerCpnt::eFlagAttached, 0);
    // Leaves the current index at -1, so the 1 expected below can only come from SetGameState.
    w.m_H.MessageProc(P::c_usStop, nullptr);
    // The first number past the attach message.
    EXPECT_EQ(w.m_H.MessageProc(0x904, nullptr), 1u);

    SApplyGameState state;
    state.m_u32Kind = 100;
    state.m_u32Value = 2;
    EXPECT_EQ(w.m_H.SetGameState(&state), 1);
    EXPECT_EQ(w.m_H.m_i32CurrentSequence, 1);
    w.m_H.Start();
    EXPECT_EQ(w.m_Cpnt.m_i32Current, 1) << "Start plays the current sequence";
    state.m_u32Kind = 7;
    EXPECT_EQ(w.m_H.SetGameState(&state), 0);
    w.m_H.Stop();
    EXPECT_EQ(w.m_Cpnt.m_i32Current, -1);
    EXPECT_EQ(w.m_H.m_i32CurrentSequence, 1) << "back to the default";
    // Out of range, so Restart stops the sequencer but leaves the 5 in place. SetDefaultState then
    // puts the 1 back.
    w.m_H.m_i32CurrentSequence = 5;  // the component has two
    w.m_H.Restart();
    EXPECT_EQ(w.m_Cpnt.m_i32Current, -1);
    w.m_H.SetDefaultState(false);
    EXPECT_EQ(w.m_H.m_i32CurrentSequence, 1);
}

// Numbers from the level logic at the ends of their 32-bit range: the step
// from a number to an index wraps (the lowest number gives the highest
// index, which no component holds) and nothing plays.
TEST(CKHkParticlesSequencerTest, NumbersAtTheEndsOfTheirRangePlayNothing)
{
    SSeq w;
    ASSERT_EQ(w.Load(), 1);
    struct SCase
    {
        uint32_t m_u32Number;
        int32_t m_i32Index;
    };
    // Less one, these are 0x7FFFFFFF, 0xFFFFFFFE (-2) and 0x7FFFFFFE: two indices far above the
    // component's count and one negative that is not the usual -1.
    for (SCase const& c : {SCase{0x80000000u, INT32_MAX}, SCase{0xFFFFFFFFu, -2}, SCase{0x7FFFFFFFu, INT32_MAX - 1}})
    {
        int32_t ai32[2] = {100, int32_t(c.m_u32Number)};
        EXPECT_EQ(w.m_H.MessageProc(P::c_usGameState, ai32), 0u) << c.m_u32Number;
        EXPECT_EQ(w.m_H.m_i32CurrentSequence, c.m_i32Index) << c.m_u32Number;
        EXPECT_EQ(w.m_Cpnt.m_i32Current, -1) << c.m_u32Number;
        SApplyGameState state;
        state.m_u32Kind = 100;
        state.m_u32Value = c.m_u32Number;
        // Reset first, so the index checked below is SetGameState's and not what the message left
        // behind.
        w.m_H.m_i32CurrentSequence = 0;
        EXPECT_EQ(w.m_H.SetGameState(&state), 1);
        EXPECT_EQ(w.m_H.m_i32CurrentSequence, c.m_i32Index) << c.m_u32Number;
        EXPECT_FALSE(w.Accessor(P::c_u32AccessorPlaying, c.m_u32Number)) << c.m_u32Number;
        EXPECT_FALSE(w.Accessor(P::c_u32AccessorEnded, c.m_u32Number)) << c.m_u32Number;
    }
}
}  // namespace
}  // namespace kseqhooktest
