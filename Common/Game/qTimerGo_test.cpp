// The timer on the test scene: loops ending in fixed frames, restarts and
// stops that fire nothing, added loops, a restored run, a paused scene, an
// object outside any scene; its registrations and stored forms.
#include "Common/Game/qTimerGo.h"

#include <gtest/gtest.h>

#include <string>

#include "Common/Game/qLogicGo_testutil.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Plays timers through frames of chosen length and compares what their signals did with a global
// log. The fixture hooks both end signals to that log under the names One and All, and each entry
// reads as name, game time and frame number, so One@12#1 is a loop end at 12 seconds in frame 1.
// Tests on the fixture start the timer in the scene, advance frames, then take the log and check
// the run values. The plain tests need no running game: they cover a timer without a scene, the
// clamped ranges, the reflection data and the stored text and binary forms.
struct TimerFixture : ::testing::Test
{
    TimerFixture()
    {
        // The log is global, so entries left by another test would otherwise show up in this one.
        g_vGameCallTestLog.clear();
        m_oScene.Record(m_oTimer.m_oOneLoopEndSignal, "One");
        m_oScene.Record(m_oTimer.m_oAllLoopsEndSignal, "All");
    }
    ~TimerFixture() override
    {
        // A test may end without having started the timer, so it is removed only if registered.
        if (m_oTimer.IsGameRegistered())
            m_oScene.Remove(m_oTimer);
        g_vGameCallTestLog.clear();
    }
    // The priority and id repeat the constants of the timer's step type; change them together.
    bool InStep() { return m_oScene.HasStep(30, 8110); }
    // Checks the values that End writes, plus the timer's own step flag. Whether the scene still
    // holds the step is a separate question, answered by InStep.
    void ExpectIdle()
    {
        EXPECT_FALSE(m_oTimer.Sc_IsRunning());
        EXPECT_EQ(m_oTimer.Sc_GetRunLoopsLeft(), 0u);
        EXPECT_EQ(m_oTimer.Sc_GetRunLoopsDone(), 0u);
        EXPECT_EQ(m_oTimer.Sc_GetRunLoopsTotal(), 0u);
        EXPECT_EQ(m_oTimer.m_fRunLoopsDuration, -1.0f);
        EXPECT_EQ(m_oTimer.m_fCurrentLoopTimeLeft, 0.0f);
        EXPECT_FALSE(m_oTimer.IsInStep());
    }

    // Declared before the timer, so the timer is destroyed first, while the scene still exists.
    qCLogicTestScene m_oScene;
    qCTimerGo m_oTimer;
};
} // namespace

TEST_F(TimerFixture, DefaultsBegunOnStartEndBothSignalsInTheFifthUpdate)
{
    m_oTimer.m_bBeginOnGameStart = true;
    m_oScene.Start(m_oTimer);
    EXPECT_TRUE(InStep());
    // Five frames of 1 second use up the default 5 seconds; the two further frames show that
    // nothing fires after the end.
    for (int i = 0; i < 7; ++i)
        m_oScene.Frame(1.0f);
    // Fired one loop end first; equal due times run the later-fired signal first.
    EXPECT_EQ(qLogicTestTakeLog(), (std::vector<std::string>{"All@5#5", "One@5#5"}));
    ExpectIdle();
    EXPECT_FALSE(InStep()) << "the step left with its last timer";
}

TEST_F(TimerFixture, ALongFrameEndsOneLoopAndTheNextLoopIsWhole)
{
    m_oTimer.m_uLoopsCount = 3;
    m_oScene.Start(m_oTimer);
    m_oTimer.Sc_Begin();
    // 5 - 12 gives -7, which ends one loop, not two, although 12 seconds would hold two whole
    // loops.
    m_oScene.Frame(12.0f);
    EXPECT_EQ(m_oTimer.m_fCurrentLoopTimeLeft, 5.0f) << "overshoot dropped";
    m_oScene.Frame(12.0f);
    m_oScene.Frame(12.0f);
    // The third frame ended the last loop, so this fourth one must add nothing to the log.
    m_oScene.Frame(12.0f);
    EXPECT_EQ(qLogicTestTakeLog(), (std::vector<std::string>{"One@12#1", "One@24#2", "All@36#3", "One@36#3"}));
    ExpectIdle();
}

TEST_F(TimerFixture, BeginRestartsAndEndStopsWithoutFiring)
{
    m_oTimer.m_uLoopsCount = 3;
    m_oScene.Start(m_oTimer);
    m_oTimer.Sc_Begin();
    // Exactly one loop long: 5 - 5 is 0, which counts as ended.
    m_oScene.Frame(5.0f);
    EXPECT_EQ(m_oTimer.Sc_GetRunLoopsDone(), 1u);
    // Drops the entry of the loop that just ended, so the empty log expected below speaks for the
    // restart and the stop alone.
    qLogicTestTakeLog();
    m_oTimer.Sc_Begin();
    EXPECT_EQ(m_oTimer.Sc_GetRunLoopsDone(), 0u);
    EXPECT_EQ(m_oTimer.Sc_GetRunLoopsLeft(), 3u);
    EXPECT_EQ(m_oTimer.m_fCurrentLoopTimeLeft, 5.0f);
    m_oScene.Frame(1.0f);
    m_oTimer.Sc_End();
    // Twice the loop duration: a timer still counting would end a loop here.
    m_oScene.Frame(10.0f);
    EXPECT_TRUE(qLogicTestTakeLog().empty());
    ExpectIdle();
    EXPECT_FALSE(InStep());
    // A count of 0 does nothing, not even to a running timer.
    m_oTimer.Sc_Begin();
    // The duration of 1 must not be taken over either, which the check for 5 below shows.
    m_oTimer.Begin(0, 1.0f);
    EXPECT_EQ(m_oTimer.Sc_GetRunLoopsLeft(), 3u);
    EXPECT_EQ(m_oTimer.m_fRunLoopsDuration, 5.0f);
}

TEST_F(TimerFixture, AddedLoopsCountOnlyWhileRunning)
{
    m_oTimer.m_uLoopsCount = 3;
    m_oScene.Start(m_oTimer);
    // An idle timer answers 0 and is not started by added loops.
    EXPECT_EQ(m_oTimer.Sc_AddRunLoopsLeft(3), 0u);
    ExpectIdle();
    m_oTimer.Sc_Begin();
    m_oScene.Frame(5.0f);
    // Stops 2 seconds into the second loop, so the 3 seconds left can be seen to survive the added
    // loops.
    m_oScene.Frame(2.0f);
    ASSERT_EQ(m_oTimer.Sc_GetRunLoopsLeft(), 2u);
    EXPECT_EQ(m_oTimer.Sc_AddRunLoopsLeft(3), 5u);
    EXPECT_EQ(m_oTimer.Sc_GetRunLoopsDone(), 1u);
    EXPECT_EQ(m_oTimer.m_fCurrentLoopTimeLeft, 3.0f);
    EXPECT_EQ(m_oTimer.Sc_GetRunLoopsTotal(), 6u);
}

TEST_F(TimerFixture, ARestoredRunResumesWithItsTimeLeftAndAPauseFreezesIt)
{
    m_oScene.Start(m_oTimer);
    ASSERT_FALSE(InStep());
    // A run in the middle of its second loop: 1 done, 2 left including the current one, 1.5 of 5
    // seconds to go.
    qCTimerGoState oState;
    oState.m_uRunLoopsLeft = 2;
    oState.m_uRunLoopDone = 1;
    oState.m_fRunLoopsDuration = 5.0f;
    oState.m_fCurrentLoopTimeLeft = 1.5f;
    m_oTimer.LoadGoState(oState);
    EXPECT_TRUE(InStep());
    m_oScene.Frame(0.5f);
    m_oScene.GamePause(true);
    // These two frames pass while paused: they raise the frame number but not the game time or the
    // countdown.
    m_oScene.Frame(0.5f);
    m_oScene.Frame(0.5f);
    m_oScene.GamePause(false);
    m_oScene.Frame(0.5f);
    m_oScene.Frame(0.5f);
    // Three unpaused frames of 0.5 use up the 1.5 seconds, and the two paused ones make the last
    // frame number 5.
    EXPECT_EQ(qLogicTestTakeLog(), (std::vector<std::string>{"One@1.5#5"}));
    qCTimerGoState oSaved;
    m_oTimer.SaveGoState(oSaved);
    EXPECT_EQ(oSaved.m_uRunLoopsLeft, 1u);
    EXPECT_EQ(oSaved.m_uRunLoopDone, 2u);
    // The next loop starts from the duration held in the restored record.
    EXPECT_EQ(oSaved.m_fCurrentLoopTimeLeft, 5.0f);
    // A record with no time left leaves the step as it is.
    m_oTimer.Sc_End();
    oState.m_fCurrentLoopTimeLeft = 0.0f;
    m_oTimer.LoadGoState(oState);
    EXPECT_FALSE(m_oTimer.IsInStep());
    // The counts are copied all the same, so the timer has loops left without being in the step.
    EXPECT_EQ(m_oTimer.Sc_GetRunLoopsLeft(), 2u);
}

TEST(TimerGo, OutsideASceneTheRunChangesButNoStepIsJoined)
{
    qCTimerGo oTimer;
    // GetScene gives nothing here, so Begin fills the run values and joins no step.
    oTimer.Sc_Begin();
    EXPECT_TRUE(oTimer.Sc_IsRunning());
    EXPECT_FALSE(oTimer.IsInStep());
    qCTimerGoState oState;
    oState.m_uRunLoopsLeft = 4;
    oState.m_fCurrentLoopTimeLeft = 2.0f;
    oTimer.LoadGoState(oState);
    EXPECT_EQ(oTimer.Sc_GetRunLoopsLeft(), 4u);
    EXPECT_FALSE(oTimer.IsInStep());
    oTimer.Sc_End();
    EXPECT_FALSE(oTimer.Sc_IsRunning());
}

TEST(TimerGo, SettersClampToTheirRanges)
{
    qCTimerGo oTimer;
    // Zero and a negative value meet the lower bound, 2.5 passes unchanged and 5000 meets the
    // upper bound.
    struct Row { float fIn, fOut; } const aRows[] = {{0.0f, 0.0001f}, {-3.0f, 0.0001f}, {2.5f, 2.5f}, {5000.0f, 1000.0f}};
    for (Row const& r : aRows)
    {
        oTimer.SetLoopDuration(r.fIn);
        EXPECT_EQ(oTimer.m_fLoopDuration, r.fOut) << r.fIn;
    }
    oTimer.SetLoopsCount(0);
    EXPECT_EQ(oTimer.m_uLoopsCount, 1u);
    oTimer.SetLoopsCount(0xFFFFFFFFu);
    EXPECT_EQ(oTimer.m_uLoopsCount, 0xFFFFFFFEu);
}

TEST(TimerGo, RegistrationAndIdLookups)
{
    qCMetaClass const& ro = static_cast<qCMetaClass const&>(*qCTRegisterClass<qCTimerGo>::ms_pMetaClass);
    EXPECT_STREQ(ro.GetLabel().m_sz, "Timer");
    EXPECT_EQ(ro.GetVersion(), qMakeClassVersion(2, 0));
    qIMetaMember* const p8124 = ro.FindMember(8124, false);
    ASSERT_NE(p8124, nullptr);
    EXPECT_STREQ(p8124->GetName().m_sz, "Sc_End");
    // Id 8125 is carried by a field and by a method: FindMember yields the signal, while
    // FindMethod below yields Sc_IsRunning.
    qIMetaMember* const p8125 = ro.FindMember(8125, false);
    ASSERT_NE(p8125, nullptr);
    EXPECT_STREQ(p8125->GetName().m_sz, "m_oOneLoopEndSignal");
    ASSERT_NE(ro.FindMethod(8125, false), nullptr);
    EXPECT_STREQ(ro.FindMethod(8125, false)->GetName().m_sz, "Sc_IsRunning");
    EXPECT_STREQ(ro.FindMethod(8124, false)->GetName().m_sz, "Sc_End");
    qCTimerGo oTimer;
    EXPECT_EQ(oTimer.GetGoStateType(), qCTRegisterClass<qCTimerGoState>::ms_pMetaClass);
    EXPECT_STREQ(qCTRegisterClass<qCTimerGoState>::ms_pMetaClass->GetLabel().m_sz, "Timer save state");
}

TEST(TimerGo, StoredFormsRoundTrip)
{
    qCLogicTestScene oScene;
    qCTimerGo oTimer;
    // Each of the four settings differs from its default, so a field that was not stored or not
    // loaded would show.
    oTimer.m_fLoopDuration = 0.75f;
    oTimer.m_uLoopsCount = 9;
    oTimer.m_bBeginOnGameStart = true;
    oTimer.m_bLog = true;
    // Only the all-loops signal gets a call, so the two signals trading places would be noticed in
    // the list lengths.
    oScene.Record(oTimer.m_oAllLoopsEndSignal, "All", 0.5f);
    std::string const sText = qTestSaveText(oTimer);
    qCTimerGo oText;
    ASSERT_TRUE(qTestLoadText(sText, oText));
    EXPECT_EQ(oText.m_fLoopDuration, 0.75f);
    EXPECT_EQ(oText.m_uLoopsCount, 9u);
    EXPECT_TRUE(oText.m_bBeginOnGameStart);
    EXPECT_TRUE(oText.m_bLog);
    EXPECT_EQ(oText.m_oOneLoopEndSignal.GetCallList().GetLength(), 0u);
    EXPECT_EQ(oText.m_oAllLoopsEndSignal.GetCallList().GetLength(), 1u);
    // Saving the loaded timer again must give the same text, which also covers parts not compared
    // one by one above.
    EXPECT_EQ(qTestSaveText(oText), sText);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oTimer);
    qCTimerGo oBinary;
    ASSERT_TRUE(qTestLoadBinary(vBinary, oBinary));
    EXPECT_EQ(qTestSaveBinary(oBinary), vBinary);
    // Cuts the record short at 8, 13, 18 bytes and so on; loading must report failure at each of
    // these lengths.
    for (size_t u = 8; u < vBinary.size(); u += 5)
    {
        qCTimerGo oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + u), oCut)) << u;
    }
    qCTimerGoState oState;
    oState.m_uRunLoopsLeft = 2;
    oState.m_uRunLoopDone = 1;
    oState.m_fRunLoopsDuration = 5.0f;
    oState.m_fCurrentLoopTimeLeft = 1.5f;
    qCTimerGoState oLoaded;
    ASSERT_TRUE(qTestLoadBinary(qTestSaveBinary(oState), oLoaded));
    EXPECT_EQ(oLoaded.m_uRunLoopsLeft, 2u);
    EXPECT_EQ(oLoaded.m_uRunLoopDone, 1u);
    EXPECT_EQ(oLoaded.m_fRunLoopsDuration, 5.0f);
    EXPECT_EQ(oLoaded.m_fCurrentLoopTimeLeft, 1.5f);
}
// Edited values keep the setters' ranges; the duration is in seconds.
TEST(TimerGo, EditedValuesKeepTheirRanges)
{
    qCMetaClass const& ro = static_cast<qCMetaClass const&>(*qCTRegisterClass<qCTimerGo>::ms_pMetaClass);
    qIMetaField const* const pDuration = ro.FindField(8111, false);
    qIMetaField const* const pCount = ro.FindField(8112, false);
    ASSERT_NE(pDuration, nullptr);
    ASSERT_NE(pCount, nullptr);
    EXPECT_EQ(pDuration->m_oUnit.m_pCompute, &qCUnit::S);
    qCTimerGo oTimer;
    // These edits go through the reflected field and bypass SetLoopDuration, so the clamp
    // constraint on the field has to give the same results as the setter.
    struct
    {
        float m_fEdited, m_fStored;
    } const aDurations[] = {{0.0f, 0.0001f}, {-3.0f, 0.0001f}, {2.5f, 2.5f}, {5000.0f, 1000.0f}};
    for (auto const& r : aDurations)
    {
        float f = r.m_fEdited;
        qCVariant oValue;
        oValue.Construct(&f, *qTGetNativeMetaClass<float>(), false);
        // An out-of-range edit still succeeds; it is stored clamped, not refused.
        EXPECT_TRUE(pDuration->SetValue(&oTimer, oValue, 0xFFFFFFFFu, 0));
        EXPECT_EQ(oTimer.m_fLoopDuration, r.m_fStored) << r.m_fEdited;
    }
    struct
    {
        unsigned int m_uEdited, m_uStored;
    } const aCounts[] = {{0, 1}, {7, 7}, {0xFFFFFFFFu, 0xFFFFFFFEu}};
    for (auto const& r : aCounts)
    {
        unsigned int u = r.m_uEdited;
        qCVariant oValue;
        oValue.Construct(&u, *qTGetNativeMetaClass<unsigned int>(), false);
        EXPECT_TRUE(pCount->SetValue(&oTimer, oValue, 0xFFFFFFFFu, 0));
        EXPECT_EQ(oTimer.m_uLoopsCount, r.m_uStored) << r.m_uEdited;
    }
}

// Written by hand after the game-object part, a value of its own in each
// field: duration, count, begin on start, log, then the one-loop signal with
// a call and the all-loops signal with none; the state record's four fields.
TEST(TimerGo, HandWrittenRecordsFillEachField)
{
    qCLogicTestScene oScene;
    qCTimerGo oFresh;
    oScene.Record(oFresh.m_oOneLoopEndSignal, "T");
    std::string const sFresh = qTestSaveText(oFresh);
    std::string const sStart = qLogicTestRecordStart(sFresh, {"one"}, "f|=5\n");
    // The fresh record is cut before f|=5, the default duration and the first value of the timer's
    // own part.
    ASSERT_FALSE(sStart.empty()) << sFresh;
    // The two flags differ, as do the signals' call counts, so reading them in the wrong order
    // would fail the checks below.
    std::string const sText = sStart + "f|=2.5\nu|=7\nb|=1\nb|=0\n" + qLogicTestSignalText({0}) + qLogicTestSignalText({}) + "}\n";
    qCTimerGo o;
    ASSERT_TRUE(qTestLoadText(sText, o)) << sText;
    EXPECT_EQ(o.m_fLoopDuration, 2.5f);
    EXPECT_EQ(o.m_uLoopsCount, 7u);
    EXPECT_TRUE(o.m_bBeginOnGameStart);
    EXPECT_FALSE(o.m_bLog);
    EXPECT_EQ(o.m_oOneLoopEndSignal.GetCallList().GetLength(), 1u);
    EXPECT_EQ(o.m_oAllLoopsEndSignal.GetCallList().GetLength(), 0u);

    qCTimerGoState oFreshState;
    std::string const sFreshState = qTestSaveText(oFreshState);
    qCTimerGoState oState;
    // Keeps the fresh record up to its first u|=0, the default loops left, then appends four
    // different values so that swapped fields would show.
    ASSERT_TRUE(qTestLoadText(sFreshState.substr(0, sFreshState.find("u|=0\n")) + "u|=3\nu|=4\nf|=2.5\nf|=1.25\n}\n", oState))
        << sFreshState;
    EXPECT_EQ(oState.m_uRunLoopsLeft, 3u);
    EXPECT_EQ(oState.m_uRunLoopDone, 4u);
    EXPECT_EQ(oState.m_fRunLoopsDuration, 2.5f);
    EXPECT_EQ(oState.m_fCurrentLoopTimeLeft, 1.25f);
}
