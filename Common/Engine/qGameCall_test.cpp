// Game calls and the call schedule on a test scene: order of runs, delays,
// firing twice, two signals, calls fired by calls, disabled calls,
// unregistration and pause; the mended faults (a removed or self-unregistering
// call, a zero-delay cycle, an unregistered signal, a delay that is not a
// number); short names, cloning, the stored forms (one written by hand) with
// their old versions, and what a failed load frees.
#include "Common/Engine/qGameCall.h"

#include <cstdio>
#include <limits>

#include <gtest/gtest.h>

#include "Common/Engine/qGameCall_testutil.h"
#include "Common/Engine/qRandomGameCall.h"
#include "Common/Serialization/qObjectFile_testutil.h"

namespace
{
// Checks game calls from firing to run, and from saving to loading. The scheduling tests register
// a sender, fire its signal directly or from the logic step, advance the scene with Update and
// usually compare the tags that recording calls leave in g_vGameCallTestLog. That log is global,
// so the fixture empties it before and after each test. The storage tests save an owner, often
// edit or cut the result, and load it into a fresh object. Further senders registered by a test
// are not known to the fixture and must be unregistered by the test.
class GameCallSchedule : public ::testing::Test
{
protected:
    GameCallSchedule() { g_vGameCallTestLog.clear(); }
    ~GameCallSchedule() override
    {
        // Some tests unregister the sender themselves, even from inside a running call, hence the
        // check. The destructor body runs before the members go, so the scene still exists here.
        if (m_oSender.m_oSignal.IsRegistered())
            m_oSender.Unregister();
        g_vGameCallTestLog.clear();
    }
    // Joins the tags with single blanks, so one comparison checks both order and number of runs:
    // tags A and B give "A B", no runs give "".
    std::string Log() const
    {
        std::string s;
        for (std::string const& r : g_vGameCallTestLog)
            s += (s.empty() ? "" : " ") + r;
        return s;
    }
    // The logic step fires the sender's signal in the next update.
    void FireNextUpdate(qCGameCallTestGo& a_roSender)
    {
        // The lambda keeps a reference, so the sender must live until the update has run.
        m_oScene.m_oLogic.m_fRun = [this, &a_roSender]()
        {
            a_roSender.m_oSignal.Call(qCGameCallSignalInfo(a_roSender));
            // Makes the firing happen once; otherwise later updates would fire again. It comes
            // last because it replaces the very function being run, and its captures with it.
            m_oScene.m_oLogic.m_fRun = nullptr;
        };
    }

    // Declared before the sender so that the scene is destroyed after it.
    qCGameCallTestScene m_oScene;
    qCGameCallTestGo m_oSender{"Sender"};
};
} // namespace

TEST_F(GameCallSchedule, OneSignalRunsItsCallsInListOrderInTheFiringUpdate)
{
    m_oSender.AddRecordingCall("A");
    m_oSender.AddRecordingCall("B");
    m_oSender.AddRecordingCall("C");
    m_oSender.Register(m_oScene);
    FireNextUpdate(m_oSender);
    m_oScene.Update(0.25f);
    // All three are due at 0.25, and equal times run last queued first. A B C therefore comes out
    // only if the signal queues its calls from the last to the first.
    EXPECT_EQ(Log(), "A B C");
    EXPECT_EQ(m_oScene.GrabCallScheduleStep().GetPendingCount(), 0u);
}

TEST_F(GameCallSchedule, DelaysRunInTheFirstUpdateThatReachesThem)
{
    m_oSender.AddRecordingCall("Half", 0.5f);
    m_oSender.AddRecordingCall("Fifth", 0.2f);
    m_oSender.Register(m_oScene);
    FireNextUpdate(m_oSender);
    m_oScene.Update(0.25f);                         // fired at 0.25: due 0.75 and 0.45
    EXPECT_EQ(Log(), "");
    // Time is 0.5: past 0.45, short of 0.75.
    m_oScene.Update(0.25f);
    EXPECT_EQ(Log(), "Fifth");
    // At 0.625 nothing new is due, and Fifth must not run a second time.
    m_oScene.Update(0.125f);
    EXPECT_EQ(Log(), "Fifth");
    // Time reaches 0.75 exactly. The steps and the half second are exact in binary, so rounding
    // cannot push Half into a later update.
    m_oScene.Update(0.125f);
    EXPECT_EQ(Log(), "Fifth Half");
}

TEST_F(GameCallSchedule, FiringTwiceQueuesTwoOfEach)
{
    m_oSender.AddRecordingCall("A", 1.0f);
    m_oSender.AddRecordingCall("B", 1.0f);
    m_oSender.Register(m_oScene);
    // Fired outside an update, at time 0, so all four occurrences fall due at 1.0.
    m_oSender.m_oSignal.Call(qCGameCallSignalInfo(m_oSender));
    m_oSender.m_oSignal.Call(qCGameCallSignalInfo(m_oSender));
    EXPECT_EQ(m_oScene.GrabCallScheduleStep().GetPendingCount(), 4u);
    m_oScene.Update(1.0f);
    // The second firing's pair is queued ahead of the first's. The tags cannot tell the pairs
    // apart, but they do show that each pair stays together instead of running A A B B.
    EXPECT_EQ(Log(), "A B A B");
}

TEST_F(GameCallSchedule, TheLaterSignalsEqualTimeCallsRunFirst)
{
    qCGameCallTestGo oOther("Other");
    m_oSender.AddRecordingCall("First");
    oOther.AddRecordingCall("Second");
    m_oSender.Register(m_oScene);
    oOther.Register(m_oScene);
    // Both signals fire within one logic step, so their calls share the due time 0.25 and only the
    // queueing order decides.
    m_oScene.m_oLogic.m_fRun = [&]()
    {
        m_oSender.m_oSignal.Call(qCGameCallSignalInfo(m_oSender));
        oOther.m_oSignal.Call(qCGameCallSignalInfo(oOther));
        m_oScene.m_oLogic.m_fRun = nullptr;
    };
    m_oScene.Update(0.25f);
    EXPECT_EQ(Log(), "Second First");
    // The fixture unregisters only its own sender. This local one is destroyed before the scene
    // and has to leave it first.
    oOther.Unregister();
}

TEST_F(GameCallSchedule, AZeroDelayCallFiredByARunningCallRunsInTheSameStep)
{
    qCGameCallTestGo oNext("Next");
    oNext.AddRecordingCall("Chained");
    // Fires the second signal while the schedule step is at work, so the new occurrence joins a
    // queue that is being emptied.
    m_oSender.AddRecordingCall("A").m_fOnCall = [&](qCRecordingGameCall&)
    { oNext.m_oSignal.Call(qCGameCallSignalInfo(oNext)); };
    m_oSender.AddRecordingCall("B", 0.0f);
    m_oSender.Register(m_oScene);
    oNext.Register(m_oScene);
    FireNextUpdate(m_oSender);
    m_oScene.Update(0.25f);
    // Queued ahead of B, which falls due at the same time.
    EXPECT_EQ(Log(), "A Chained B");
    oNext.Unregister();
}

TEST_F(GameCallSchedule, DisabledCallsAreNeverQueued)
{
    m_oSender.AddRecordingCall("Off").m_bEnable = false;
    m_oSender.AddRecordingCall("On");
    m_oSender.Register(m_oScene);
    m_oSender.m_oSignal.Call(qCGameCallSignalInfo(m_oSender));
    // The flag counts at firing: the disabled call never enters the queue, rather than being
    // skipped when it falls due.
    EXPECT_EQ(m_oScene.GrabCallScheduleStep().GetPendingCount(), 1u);
    m_oScene.Update(0.25f);
    EXPECT_EQ(Log(), "On");
}

// A delay read as not a number (a level's bad float) runs as a delay of 0
// and holds back nothing queued behind it.
TEST_F(GameCallSchedule, ADelayThatIsNotANumberCountsAsZero)
{
    // A NaN compares false with every number, so as a due time it would never count as reached and
    // would have no place in a sorted list.
    m_oSender.AddRecordingCall("Bad", std::numeric_limits<float>::quiet_NaN());
    m_oSender.AddRecordingCall("Now");
    m_oSender.AddRecordingCall("Later", 0.3f);
    m_oSender.Register(m_oScene);
    FireNextUpdate(m_oSender);
    m_oScene.Update(0.25f);
    EXPECT_EQ(Log(), "Bad Now");
    // Later was fired at 0.25 and is due at 0.55; time is now 0.75. Its run shows that the bad
    // entry did not block the list behind it.
    m_oScene.Update(0.5f);
    EXPECT_EQ(Log(), "Bad Now Later");
    EXPECT_EQ(m_oScene.GrabCallScheduleStep().GetPendingCount(), 0u);
}

TEST_F(GameCallSchedule, UnregisteringDropsPendingCallsAndAnUnregisteredSignalQueuesNothing)
{
    m_oSender.AddRecordingCall("Late", 1.0f);
    m_oSender.Register(m_oScene);
    m_oSender.m_oSignal.Call(qCGameCallSignalInfo(m_oSender));
    // Drops the occurrence due at 1.0, which would otherwise outlive the signal's registration.
    m_oSender.Unregister();
    EXPECT_EQ(m_oScene.GrabCallScheduleStep().GetPendingCount(), 0u);
    // The signal has no schedule now, so this second firing must leave the count at 0 instead of
    // reaching for the scene it left.
    m_oSender.m_oSignal.Call(qCGameCallSignalInfo(m_oSender));
    EXPECT_EQ(m_oScene.GrabCallScheduleStep().GetPendingCount(), 0u);
    // Goes well past 1.0, so an occurrence that had survived would show in the log.
    m_oScene.Update(2.0f);
    EXPECT_EQ(Log(), "");
}

TEST_F(GameCallSchedule, APausedSceneRunsNothing)
{
    m_oSender.AddRecordingCall("A", 0.5f);
    m_oSender.Register(m_oScene);
    m_oSender.m_oSignal.Call(qCGameCallSignalInfo(m_oSender));
    m_oScene.GamePause(true);
    // Game time stands still while paused, so this second does not bring the due time of 0.5 any
    // closer.
    m_oScene.Update(1.0f);
    EXPECT_EQ(Log(), "");
    m_oScene.GamePause(false);
    // Time is 0.25 after resuming. Had the paused second counted, A would already run here; it has
    // to wait for the next update, at 0.5.
    m_oScene.Update(0.25f);
    EXPECT_EQ(Log(), "");
    m_oScene.Update(0.25f);
    EXPECT_EQ(Log(), "A");
}

TEST_F(GameCallSchedule, ARemovedCallTakesItsOccurrencesWithIt)
{
    m_oSender.AddRecordingCall("Gone", 1.0f);
    m_oSender.AddRecordingCall("Kept", 1.0f);
    m_oSender.Register(m_oScene);
    m_oSender.m_oSignal.Call(qCGameCallSignalInfo(m_oSender));
    // Index 0 is Gone. A queued record holds a plain pointer to its call, so its occurrence has to
    // leave the schedule before the call is destroyed.
    m_oSender.m_oSignal.DestroyCall(0);
    EXPECT_EQ(m_oScene.GrabCallScheduleStep().GetPendingCount(), 1u);
    m_oScene.Update(1.0f);
    EXPECT_EQ(Log(), "Kept");
}

TEST_F(GameCallSchedule, ARunningCallMayUnregisterItsSignalOrClearTheSchedule)
{
    // Unregisters while StepRun still holds the record of this call. Never is already queued for
    // the same time and must go with the signal.
    m_oSender.AddRecordingCall("Stop").m_fOnCall = [&](qCRecordingGameCall&) { m_oSender.Unregister(); };
    m_oSender.AddRecordingCall("Never");
    qCGameCallTestGo oOther("Other");
    // The same situation through the other route: the whole schedule is cleared from within a run,
    // which takes NeverEither along.
    oOther.AddRecordingCall("Clear").m_fOnCall = [&](qCRecordingGameCall&)
    { m_oScene.GrabCallScheduleStep().ClearAllCallOccurences(); };
    oOther.AddRecordingCall("NeverEither");
    m_oSender.Register(m_oScene);
    oOther.Register(m_oScene);
    FireNextUpdate(m_oSender);
    m_oScene.Update(0.25f);
    EXPECT_EQ(Log(), "Stop");
    // Fired directly at time 0.25, so both calls are due at once and the next update picks them
    // up.
    oOther.m_oSignal.Call(qCGameCallSignalInfo(oOther));
    m_oScene.Update(0.25f);
    EXPECT_EQ(Log(), "Stop Clear");
    EXPECT_EQ(m_oScene.GrabCallScheduleStep().GetPendingCount(), 0u);
    // Clearing the schedule does not unregister any signal, so this one is still registered here.
    oOther.Unregister();
}

TEST_F(GameCallSchedule, AZeroDelayCycleYieldsAfterTheBoundAndGoesOnNextUpdate)
{
    unsigned int uRuns = 0;
    m_oSender.AddRecordingCall("Loop").m_fOnCall = [&](qCRecordingGameCall&)
    {
        ++uRuns;
        // Keeps the log from growing by one tag in each of the thousands of runs.
        g_vGameCallTestLog.clear();
        // Each run queues its successor for the same time, so the list never becomes empty and
        // only the bound ends the step.
        m_oSender.m_oSignal.Call(qCGameCallSignalInfo(m_oSender));
    };
    m_oSender.Register(m_oScene);
    m_oSender.m_oSignal.Call(qCGameCallSignalInfo(m_oSender));
    m_oScene.Update(0.25f);
    EXPECT_EQ(uRuns, qCGameCallScheduleStep::c_uMaxRunsPerStep);
    // The last of the 10000 runs has queued one more occurrence, which stays for the next update.
    EXPECT_EQ(m_oScene.GrabCallScheduleStep().GetPendingCount(), 1u);
    m_oScene.Update(0.25f);
    // The leftover occurrence starts a second full batch, 20000 runs in total. The one pending
    // after that is dropped when the fixture unregisters the sender.
    EXPECT_EQ(uRuns, 2 * qCGameCallScheduleStep::c_uMaxRunsPerStep);
}

TEST_F(GameCallSchedule, CallsSeeTheSenderInfoWhileTheyRun)
{
    qCGameCallSignalInfo const* pSeen = nullptr;
    qCGameObject* pSender = nullptr;
    m_oSender.AddRecordingCall("A").m_fOnCall = [&](qCRecordingGameCall& a_ro)
    {
        pSeen = a_ro.GetCurrentInfo();
        // The sender is copied out during the run because the info is available only then; pSeen
        // itself must not be followed after the update.
        pSender = pSeen ? pSeen->m_pSender : nullptr;
    };
    m_oSender.Register(m_oScene);
    m_oSender.m_oSignal.Call(qCGameCallSignalInfo(m_oSender));
    m_oScene.Update(0.25f);
    EXPECT_EQ(pSender, &m_oSender);
    // Once the run ends the signal holds no info, and the call, which asks its signal, reports
    // null as well.
    EXPECT_EQ(m_oSender.m_oSignal.m_pCurrentInfo, nullptr);
    EXPECT_EQ(m_oSender.m_oSignal.GetCallList().GetFirst()->GetCurrentInfo(), nullptr);
}

TEST(qCGameCallSignal, ShortNamesMaxDelayAndAssignment)
{
    qCGameCallTestGo oOwner("Owner");
    qCTString<char> s;
    oOwner.m_oSignal.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "empty");
    // Without calls the maximum is 0, the lower limit, not some unset value.
    EXPECT_EQ(oOwner.m_oSignal.GetMaxCallDelay(), 0.0f);
    oOwner.AddRecordingCall("A", 0.5f);
    oOwner.m_oSignal.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "1 call");
    // Disabled and with the longest delay, so the maximum would be 2 if the flag were ignored. The
    // short name still counts this call.
    oOwner.AddRecordingCall("B", 2.0f).m_bEnable = false;
    oOwner.AddRecordingCall("C", 0.25f);
    oOwner.m_oSignal.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "3 calls");
    EXPECT_EQ(oOwner.m_oSignal.GetMaxCallDelay(), 0.5f) << "the disabled call's delay does not count";

    qCGameCallTestGo oCopy("Copy");
    // Gives the target a call of its own to lose: the assignment must end with 3 calls, not 4.
    oCopy.AddRecordingCall("Old");
    oCopy.m_oSignal = oOwner.m_oSignal;
    ASSERT_EQ(oCopy.m_oSignal.GetCallList().GetLength(), 3u);
    qCRecordingGameCall const* const pFirst = static_cast<qCRecordingGameCall const*>(oCopy.m_oSignal.GetCallList().GetFirst());
    EXPECT_STREQ(pFirst->m_sTag.m_sz, "A");
    // A clone belongs to the signal that was assigned to. If it still pointed at the source
    // signal, it would take its current info and its scene from the wrong owner.
    EXPECT_EQ(pFirst->GetSignal(), &oCopy.m_oSignal);
    EXPECT_NE(pFirst, oOwner.m_oSignal.GetCallList().GetFirst());
}

TEST(qCLogGameCall, ShortNameAndStoredLevel)
{
    qCGameCallTestGo oOwner("Owner");
    // The signal owns the created call, so the test keeps a reference and frees nothing.
    qCLogGameCall& roLog = *static_cast<qCLogGameCall*>(oOwner.m_oSignal.CreateCall(*qCTRegisterClass<qCLogGameCall>::ms_pMetaClass));
    roLog.m_sMsg = "door open"_qs;
    roLog.m_eLevel = qSLogLevel::Warn;
    qCTString<char> s;
    roLog.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "Warn door open");

    std::string const sText = qTestSaveText(oOwner);
    qCGameCallTestGo oLoaded;
    ASSERT_TRUE(qTestLoadText(sText, oLoaded));
    ASSERT_EQ(oLoaded.m_oSignal.GetCallsCount(), 1u);
    EXPECT_EQ(static_cast<qCLogGameCall*>(oLoaded.m_oSignal.GetCall(0))->m_eLevel, qSLogLevel::Warn);
    // A level outside 0 to 5 fails the read.
    qCGameCallTestGo oBad;
    // Warn is stored as 3. The edit puts in 6, the first value past Fatal at 5.
    EXPECT_FALSE(qTestLoadText(qTestReplace(sText, "i|Level=3\n", "i|Level=6\n"), oBad));
}

namespace
{
// A sender whose signal holds a recording call, a conditional call (its probe
// a combiner over an input tester and an int test, its success signal another
// recording call) and a random call of two entries.
void GameCallFillRich(qCGameCallTestGo& a_roOwner)
{
    a_roOwner.AddRecordingCall("Rec", 0.5f);
    qCConditionalGameCall& roCond = *static_cast<qCConditionalGameCall*>(
        a_roOwner.m_oSignal.CreateCall(*qCTRegisterClass<qCConditionalGameCall>::ms_pMetaClass));
    qCCombinerGameTest* const pCombiner = qCTRegisterClass<qCCombinerGameTest>::ms_pMetaClass->CreateObjectPtrT<qCCombinerGameTest>();
    pCombiner->TryUse(*qCTRegisterClass<qCInputTesterGameTest>::ms_pMetaClass->CreateObjectPtrT<qCInputTesterGameTest>());
    pCombiner->TryUse(*qCTRegisterClass<qCIntGoDelegateGameTest>::ms_pMetaClass->CreateObjectPtrT<qCIntGoDelegateGameTest>());
    roCond.m_oProbe.SetTest(pCombiner);
    // Only the success signal gets a call; the failure signal stays empty, so the stored form
    // covers both a filled and an empty nested signal.
    static_cast<qCRecordingGameCall*>(roCond.m_oSignalSuccess.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass))
        ->m_sTag = "Yes"_qs;
    qCRandomGameCall& roRandom = *static_cast<qCRandomGameCall*>(
        a_roOwner.m_oSignal.CreateCall(*qCTRegisterClass<qCRandomGameCall>::ms_pMetaClass));
    roRandom.AddEntry().m_fProbability = 2.0f;
    // Puts a call inside a signal of a random entry, one level deeper again, so the loads have to
    // rebuild ownership at several depths.
    static_cast<qCLogGameCall*>(roRandom.AddEntry().m_oSignal.CreateCall(*qCTRegisterClass<qCLogGameCall>::ms_pMetaClass))
        ->m_sMsg = "picked"_qs;
}
} // namespace

TEST(qCGameCallSignal, LoadsKeepEveryCallOnceAndFailedLoadsFreeWhatTheyRead)
{
    qCGameCallTestGo oOwner("Owner");
    GameCallFillRich(oOwner);
    std::string const sText = qTestSaveText(oOwner);
    std::vector<unsigned char> const vBinary = qTestSaveBinary(oOwner);
    {
        qCGameCallTestGo oLoaded;
        ASSERT_TRUE(qTestLoadText(sText, oLoaded));
        // Loading both adopts and links the calls. A call linked twice would make this 6.
        ASSERT_EQ(oLoaded.m_oSignal.GetCallList().GetLength(), 3u);
        // Index 1 is the conditional call, since the calls were created in the order recording,
        // conditional, random.
        qCConditionalGameCall const* const pCond = dynamic_cast<qCConditionalGameCall const*>(oLoaded.m_oSignal.GetCall(1));
        ASSERT_NE(pCond, nullptr);
        EXPECT_EQ(pCond->GetSignal(), &oLoaded.m_oSignal);
        EXPECT_EQ(pCond->m_oSignalSuccess.GetCallList().GetLength(), 1u);
        ASSERT_NE(dynamic_cast<qCCombinerGameTest*>(pCond->m_oProbe.GetTest()), nullptr);
        EXPECT_EQ(static_cast<qCCombinerGameTest*>(pCond->m_oProbe.GetTest())->m_vpTests.GetLength(), 2u);
        // Saving again must give the same text, which compares every stored field at once,
        // including those not checked above.
        EXPECT_EQ(qTestSaveText(oLoaded), sText);
        // A second load over it destroys what it held.
        ASSERT_TRUE(qTestLoadBinary(vBinary, oLoaded));
        // The text form of an object loaded from binary equals the original text, so both formats
        // carry the same content and the earlier calls were replaced, not added to.
        EXPECT_EQ(qTestSaveText(oLoaded), sText);
    }
    // Every cut of the text fails somewhere else; the leak check sees what stays.
    for (size_t u = 40; u < sText.size(); u += 23)
    {
        // A fresh object for each cut, so that nothing read from one cut can hide a failure in the
        // next.
        qCGameCallTestGo oCut;
        EXPECT_FALSE(qTestLoadText(sText.substr(0, u), oCut)) << u;
    }
    // Starting at 8 in steps of 7 gives 8, 15, 22, 29 and so on. As 7 and 8 share no factor, the
    // cuts drift through every byte alignment and also land inside multi-byte values.
    for (size_t u = 8; u < vBinary.size(); u += 7)
    {
        qCGameCallTestGo oCut;
        EXPECT_FALSE(qTestLoadBinary(std::vector<unsigned char>(vBinary.begin(), vBinary.begin() + long(u)), oCut)) << u;
    }
}

TEST(qCGameCallSignal, StoredPointersMayNotNameAnotherKindTwoOwnersOrAnOwner)
{
    // The main object's signal: a log call and a conditional call whose
    // success signal holds a log call; its probe: a bool test.
    qCGameCallTestGo oOwner("Owner");
    static_cast<void>(oOwner.m_oSignal.CreateCall(*qCTRegisterClass<qCLogGameCall>::ms_pMetaClass));
    qCConditionalGameCall& roCond = *static_cast<qCConditionalGameCall*>(
        oOwner.m_oSignal.CreateCall(*qCTRegisterClass<qCConditionalGameCall>::ms_pMetaClass));
    static_cast<void>(roCond.m_oSignalSuccess.CreateCall(*qCTRegisterClass<qCLogGameCall>::ms_pMetaClass));
    oOwner.m_oProbe.SetTest(qCTRegisterClass<qCBoolGoDelegateGameTest>::ms_pMetaClass->CreateObjectPtrT<qCBoolGoDelegateGameTest>());
    std::string const sText = qTestSaveText(oOwner);
    // The leading line break and the "=" right after the word keep this from matching the numbered
    // SingleObject lines, which come before the main object.
    size_t const uMain = sText.find("\nObject=C");
    ASSERT_NE(uMain, std::string::npos);
    // The table index a line of the main object names ("Vector[0]=&3" -> "3").
    auto const Index = [&](std::string const& a_sKey, size_t a_uFrom)
    {
        size_t const u = sText.find(a_sKey, a_uFrom) + a_sKey.size();
        return sText.substr(u, sText.find('\n', u) - u);
    };
    // Searching from the main object on skips the Vector[0] line in the conditional call's own
    // section, which stands earlier in the text.
    std::string const sLog = Index("Vector[0]=&", uMain);
    std::string const sCond = Index("Vector[1]=&", uMain);
    std::string const sTest = Index("Test=&", uMain);
    // The conditional call's own section, and the line listing its success call.
    size_t const uCondSection = sText.find("\nSingleObject" + sCond + "=");
    ASSERT_NE(uCondSection, std::string::npos);
    // The full line is rebuilt from its index, so that the edit below hits exactly this entry.
    std::string const sInner = "Vector[0]=&" + Index("Vector[0]=&", uCondSection);
    // Works on a copy of the text and replaces the first match at or after the given place, since
    // the same line may also occur in an earlier section. A missing pattern is reported and
    // returns the text unedited. The patterns end in a line break so that "&1" cannot match the
    // start of "&12".
    auto const ReplaceFrom = [&](size_t a_uFrom, std::string const& a_sFrom, std::string const& a_sTo)
    {
        std::string s = sText;
        size_t const u = s.find(a_sFrom, a_uFrom);
        EXPECT_NE(u, std::string::npos) << a_sFrom;
        return u == std::string::npos ? s : s.replace(u, a_sFrom.size(), a_sTo);
    };
    // Each case points one stored reference at an object that does exist in the file, so the load
    // has to fail over the object's kind or its ownership and not over an unknown index.
    struct
    {
        char const* m_szWhy;
        std::string m_sText;
    } const aCases[] = {
        {"call as test", ReplaceFrom(uMain, "Test=&" + sTest + "\n", "Test=&" + sLog + "\n")},
        {"two owners", ReplaceFrom(uMain, "Vector[1]=&" + sCond + "\n", "Vector[1]=&" + sLog + "\n")},
        {"owns itself", ReplaceFrom(uCondSection, sInner + "\n", "Vector[0]=&" + sCond + "\n")},
    };
    // The unedited text must load; otherwise the failures below would prove nothing about the
    // edits.
    qCGameCallTestGo oControl;
    ASSERT_TRUE(qTestLoadText(sText, oControl));
    for (auto const& r : aCases)
    {
        qCGameCallTestGo oLoaded;
        EXPECT_FALSE(qTestLoadText(r.m_sText, oLoaded)) << r.m_szWhy << "\n" << r.m_sText;
    }
}

TEST(qCGameCallSignal, OldDataKeepsTheDefaults)
{
    qCGameCallTestGo oOwner("Owner");
    oOwner.AddRecordingCall("A", 0.5f);
    std::string const sText = qTestSaveText(oOwner);
    // A call of minor 0 stored no delay.
    qCGameCallTestGo oMinor0;
    // Version and content change together: an object marked 1.0 must not contain the delay line,
    // because its reader does not expect one.
    ASSERT_TRUE(qTestLoadText(qTestReplace(qTestReplace(sText, "qIGameCall[8235](1.1)", "qIGameCall[8235](1.0)"),
                                           "f|Delay=0.5\n", ""),
                              oMinor0));
    ASSERT_EQ(oMinor0.m_oSignal.GetCallsCount(), 1u);
    // The saved call had 0.5, so a 0 here shows that the value was not taken from the file.
    EXPECT_EQ(static_cast<qIGameCall*>(oMinor0.m_oSignal.GetCall(0))->m_fDelay, 0.0f);
    // Files of format 1.7 stored neither format word nor the bool.
    std::string s17 = OldTextObjectFile(sText, "1.7");
    // Removes the format word ahead of the calls; the next edit removes the one behind them
    // together with its bool.
    s17 = qTestReplace(s17, "u|Version=1\n", "");
    s17 = qTestReplace(s17, "u|=1\nb|=0\n", "");
    qCGameCallTestGo o17;
    ASSERT_TRUE(qTestLoadText(s17, o17));
    ASSERT_EQ(o17.m_oSignal.GetCallList().GetLength(), 1u);
    // The tag still arrives, so leaving out those words did not shift the reading of the call
    // itself.
    EXPECT_STREQ(static_cast<qCRecordingGameCall*>(o17.m_oSignal.GetCall(0))->m_sTag.m_sz, "A");
}

// Written by hand, a different value in each field: the call part (enable,
// delay), the probe, the success signal (one log call), then the failure
// signal (two); each signal a format word, the calls, a format word and a bool.
TEST(qCConditionalGameCall, AHandWrittenFileFillsEachField)
{
    // The fields carry a type letter and no name, so their order alone decides where each value
    // goes. SingleObject0 reads as enabled, delay 0.75, message "yes", level 4, which is listed
    // below as "1 0.75 Error yes". Each signal's second number is its call count, followed by that
    // many references.
    std::string const sText = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=6\n"
                              "*Class0=qCConditionalGameCall[8932](1.0)<[8235]\n*Class1=qIGameCall[8235](1.1)<[8230]\n"
                              "*Class2=qISerializableCall0[8230](1.1)<[1941868]\n*Class3=qISerializable[1941868](1.0)\n"
                              "*Class4=qCGameProbe[8219](1.1)<[1941868]\n*Class5=qCLogGameCall[8032](1.0)<[8235]\n"
                              "*Objects=3\n*SingleObject0=C5\n*SingleObject1=C5\n*SingleObject2=C5\n"
                              "SingleObject0=C5\n{\nb|=1\nf|=0.75\ns|=yes\ni|=4\n}\n"
                              "SingleObject1=C5\n{\nb|=0\nf|=1.25\ns|=no\ni|=1\n}\n"
                              "SingleObject2=C5\n{\nb|=1\nf|=0\ns|=again\ni|=5\n}\n"
                              "Object=C0\n{\nb|=0\nf|=2.5\n=C4\n{\nTest=NULL\n}\n"
                              "u|=1\nu|=1\nVector[0]=&0\nu|=1\nb|=0\n"
                              "u|=1\nu|=2\nVector[0]=&1\nVector[1]=&2\nu|=1\nb|=0\n}\n";
    qCConditionalGameCall o;
    ASSERT_TRUE(qTestLoadText(sText, o));
    // Off and 2.5 both differ from the defaults, so neither value can pass by having been skipped.
    EXPECT_FALSE(o.m_bEnable);
    EXPECT_EQ(o.m_fDelay, 2.5f);
    EXPECT_EQ(o.m_oProbe.GetTest(), nullptr);
    // Expected lines hold the enable flag, the delay, the level label and the message, in list
    // order. Swapped signals or fields would change at least one of them.
    struct
    {
        qCGameCallSignal const* m_pSignal;
        std::vector<std::string> m_vsExpected;
    } const aSignals[] = {
        {&o.m_oSignalSuccess, {"1 0.75 Error yes"}},
        {&o.m_oSignalFailure, {"0 1.25 Debug no", "1 0 Fatal again"}},
    };
    for (auto const& r : aSignals)
    {
        std::vector<std::string> vs;
        qCTNodeList<qIGameCall, 0> const& roList = r.m_pSignal->GetCallList();
        for (qIGameCall const* p = roList.GetFirst(); !roList.IsEnd(p); p = p->GetNext())
        {
            qCLogGameCall const* const pLog = dynamic_cast<qCLogGameCall const*>(p);
            ASSERT_NE(pLog, nullptr);
            qCTString<char> sName;
            pLog->BuildShortName(sName);
            char acDelay[16];
            // The %g form prints these delays without trailing zeros, as 0.75, 1.25 and 0, and a
            // float takes at most 12 characters in it, so 16 bytes are enough.
            std::snprintf(acDelay, sizeof(acDelay), "%g", static_cast<double>(pLog->m_fDelay));
            vs.push_back(std::string(pLog->m_bEnable ? "1 " : "0 ") + acDelay + " " + sName.m_sz);
            // The two signals lie side by side in one object; each call must name the one that
            // lists it.
            EXPECT_EQ(pLog->GetSignal(), r.m_pSignal);
        }
        EXPECT_EQ(vs, r.m_vsExpected);
    }
}

TEST(qCConditionalGameCall, FiresTheAnsweredSignalWithTheSameInfoOrNothing)
{
    // This test runs without the fixture, so it has to empty the shared log itself, here and at
    // the end.
    g_vGameCallTestLog.clear();
    // Declared ahead of the owner so that it is destroyed after it.
    qCGameCallTestScene oScene;
    qCGameCallTestGo oOwner("Owner");
    qCConditionalGameCall& roCond = *static_cast<qCConditionalGameCall*>(
        oOwner.m_oSignal.CreateCall(*qCTRegisterClass<qCConditionalGameCall>::ms_pMetaClass));
    qCRecordingGameCall& roYes = *static_cast<qCRecordingGameCall*>(
        roCond.m_oSignalSuccess.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass));
    roYes.m_sTag = "Yes"_qs;
    qCGameObject* pSender = nullptr;
    // Runs two signals away from the firing, so it shows whether the conditional call handed on
    // the info it was given.
    roYes.m_fOnCall = [&](qCRecordingGameCall& a_ro) { pSender = a_ro.GetCurrentInfo()->m_pSender; };
    static_cast<qCRecordingGameCall*>(roCond.m_oSignalFailure.CreateCall(*qCTRegisterClass<qCRecordingGameCall>::ms_pMetaClass))
        ->m_sTag = "No"_qs;
    qCTString<char> s;
    roCond.BuildShortName(s);
    EXPECT_STREQ(s.m_sz, "None ?");

    oOwner.Register(oScene);
    // Only the owner's signal was registered directly; the nested signals got the scene through
    // the conditional call.
    EXPECT_TRUE(roCond.m_oSignalSuccess.IsRegistered());
    EXPECT_TRUE(roCond.m_oSignalFailure.IsRegistered());
    oOwner.m_oSignal.Call(qCGameCallSignalInfo(oOwner));
    oScene.Update(0.25f);
    EXPECT_TRUE(g_vGameCallTestLog.empty()) << "no test: no answer";

    qCBoolGoDelegateGameTest* const pTest = qCTRegisterClass<qCBoolGoDelegateGameTest>::ms_pMetaClass->CreateObjectPtrT<qCBoolGoDelegateGameTest>();
    pTest->m_oDelegate.m_oTarget.SetTargetName("level:Owner"_qs);
    pTest->m_oDelegate.m_uMethodId = 920701;
    roCond.m_oProbe.SetTest(pTest);
    // The test was set after the owner had been registered, so the probe's registration is
    // repeated by hand to take it in.
    roCond.m_oProbe.OnGameRegister();
    oOwner.m_bValue = false;
    oOwner.m_oSignal.Call(qCGameCallSignalInfo(oOwner));
    // The probe is asked when the call runs, not when the signal fires. This update has to come
    // before the value changes, or both firings would answer true.
    oScene.Update(0.25f);
    oOwner.m_bValue = true;
    oOwner.m_oSignal.Call(qCGameCallSignalInfo(oOwner));
    oScene.Update(0.25f);
    // Each firing gets a single update. The conditional call runs, queues the chosen signal's call
    // for the same time, and that call still runs within the same schedule step.
    EXPECT_EQ(g_vGameCallTestLog, (std::vector<std::string>{"No", "Yes"})) << "both in their firing update";
    EXPECT_EQ(pSender, &oOwner);
    oOwner.Unregister();
    // Unregistering the owner has to reach the nested signals and the probe too, or they would
    // stay tied to a scene their owner has left.
    EXPECT_FALSE(roCond.m_oSignalSuccess.IsRegistered());
    EXPECT_FALSE(roCond.m_oProbe.IsRegistered());
    g_vGameCallTestLog.clear();
}
