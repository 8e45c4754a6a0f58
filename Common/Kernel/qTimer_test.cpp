/*
 * Checks the tick conversions, the count of running measures, and the timer tree with its
 * statistics, notifications and report. Real clock readings are compared only with each other,
 * while exact numbers come from a ticker whose frequency the test sets or from measures filled in
 * by hand. For the notifications, a recording listener hooked into a root timer turns each call
 * into a short string, so that the order of events can be compared as a list.
 */
#include "Common/Kernel/qTimer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::string TextTimer(const qCTString<char>& a_s)
{
    return std::string(a_s.m_sz, a_s.GetLength());
}

std::string Name(const qCTimer2& a_r)
{
    return TextTimer(a_r.m_sName);
}

// Each event stores a sign for its kind and a copy of the name at that moment, so a later rename
// or destruction does not change the record.
class qCRecordingListener : public qIRootTimerListener
{
public:
    void TimerAdded(qCTimer2& a_r) override { m_vsEvents.push_back("+" + Name(a_r)); }
    void TimerRemoving(qCTimer2& a_r) override { m_vsEvents.push_back("-" + Name(a_r)); }
    void TimerRenamed(qCTimer2& a_r) override { m_vsEvents.push_back("=" + Name(a_r)); }
    std::vector<std::string> m_vsEvents;
};
} // namespace

TEST(qCTicker, ConversionsFollowTheFrequency)
{
    EXPECT_GT(qCTicker::Main.GetFrequency(), 0.0);
    qCTicker oTicker;
    // A round frequency makes the results exact: 1500 ticks at 1000 per second are 1.5 seconds, or
    // 1500000 microseconds.
    oTicker.m_dFrequency = 1000.0;
    EXPECT_EQ(oTicker.TicksToSeconds(1500), 1.5);
    EXPECT_EQ(oTicker.TicksToMicroTime(1500), 1500000);
    EXPECT_EQ(oTicker.SecondsToTicks(2.5), 2500u);
    EXPECT_EQ(oTicker.SecondsToTicks(-1.0), 0u);
    EXPECT_EQ(oTicker.SecondsToTicks(1e30), ~0ull);
    const unsigned long long u1 = qCTicker::Measure();
    // The counter may not have advanced between two close readings, so equality is accepted.
    EXPECT_GE(qCTicker::Measure(), u1);
}

TEST(qCTickerMeasure, CountsRunningMeasuresAndIgnoresAStopWhenNotRunning)
{
    // The counter is global, so the test compares against its value on entry and does not assume
    // 0.
    const unsigned int uBase = g_uTickerMeasureStackCount;
    {
        qCTickerMeasure oRunning("a"_qs, 5, true, true);
        EXPECT_TRUE(oRunning.IsStarted());
        EXPECT_EQ(g_uTickerMeasureStackCount, uBase + 1);
        qCTickerMeasure oIdle("b"_qs, 0, false, false);
        EXPECT_FALSE(oIdle.IsStarted());
        EXPECT_EQ(oIdle.Stop(), 0u);
        EXPECT_EQ(g_uTickerMeasureStackCount, uBase + 1);
        oIdle.Start();
        oIdle.Start(); // a restart counts once
        EXPECT_EQ(g_uTickerMeasureStackCount, uBase + 2);
        // Once stopped, the measure does not lower the count again when it is destroyed at the end
        // of the block.
        oIdle.Stop();
        EXPECT_FALSE(oIdle.IsStarted());
        EXPECT_EQ(g_uTickerMeasureStackCount, uBase + 1);
        EXPECT_EQ(oRunning.m_iThreshold, 5);
        EXPECT_EQ(TextTimer(oRunning.m_sName), "a");
    }
    EXPECT_EQ(g_uTickerMeasureStackCount, uBase); // the running one stopped when destroyed
}

TEST(qCTimer2, NewTimerAndOneMeasure)
{
    qCTimer2 oTimer;
    EXPECT_EQ(Name(oTimer), "Unnamed");
    EXPECT_EQ(oTimer.m_uMinTicks, ~0ull);
    EXPECT_EQ(oTimer.m_uMaxTicks, 0u);
    EXPECT_EQ(oTimer.m_pTicker, &qCTicker::Main);
    oTimer.Start();
    // The elapsed time may be anything, even 0, so the statistics are compared with the returned
    // value.
    const unsigned long long uElapsed = oTimer.Stop();
    EXPECT_EQ(oTimer.m_uMeasuresCount, 1u);
    EXPECT_EQ(oTimer.m_uMinTicks, uElapsed);
    EXPECT_EQ(oTimer.m_uMaxTicks, uElapsed);
    EXPECT_EQ(oTimer.m_uSumTicks, uElapsed);
    oTimer.Clear();
    EXPECT_EQ(oTimer.m_uMeasuresCount, 0u);
    EXPECT_EQ(oTimer.m_uMinTicks, ~0ull);
}

TEST(qCTimer2, MeasuresFromMeanAndSum)
{
    qCTimer2 oTimer;
    oTimer.SetMeasuresFromMean(10, 3);
    EXPECT_EQ(oTimer.m_uSumTicks, 30u);
    EXPECT_EQ(oTimer.m_uMinTicks, 10u);
    oTimer.SetMeasuresFromSum(30, 4);
    // 30 / 4 is cut to 7, while the sum keeps the full 30.
    EXPECT_EQ(oTimer.m_uMinTicks, 7u);
    EXPECT_EQ(oTimer.m_uMaxTicks, 7u);
    oTimer.SetMeasuresFromSum(30, 0); // no division by zero
    EXPECT_EQ(oTimer.m_uMeasuresCount, 0u);
    EXPECT_EQ(oTimer.m_uSumTicks, 30u);
    EXPECT_EQ(oTimer.m_uMinTicks, 0u);
    EXPECT_EQ(oTimer.m_uMaxTicks, 0u);
}

TEST(qCTimer2, TreeNamesAndSearch)
{
    qCRootTimer oRoot;
    // Declared after the root, so they are destroyed before it, in reverse order, each leaving a
    // parent that still exists.
    qCTimer2 a("A"_qs, oRoot), b("B"_qs, a), c("Same"_qs, a), d("Same"_qs, oRoot);
    // Children go in front: root lists d, a; a lists c, b.
    EXPECT_EQ(oRoot.FindByName("B"_qs), &b);
    // The root's list starts with d, so it is found before the search goes down into a and reaches
    // c.
    EXPECT_EQ(oRoot.FindByName("Same"_qs), &d); // first reached depth-first
    EXPECT_EQ(a.FindByName("Same"_qs), &c);
    EXPECT_EQ(oRoot.FindByName("Root timer"_qs), &oRoot);
    EXPECT_EQ(oRoot.FindByName("none"_qs), nullptr);
    qCTString<char> s;
    b.GetHierarchicalName(s);
    EXPECT_EQ(TextTimer(s), "Root timer > A > B");
    EXPECT_EQ(b.GetRootTimer(), &oRoot);
    qCTimer2 oLoose("Loose"_qs);
    EXPECT_EQ(oLoose.GetRootTimer(), nullptr);
}

TEST(qCTimer2, RootListenersHearSubtreesParentFirst)
{
    qCRootTimer oRoot;
    qCRecordingListener oListener;
    oRoot.m_oListeners.AddLast(oListener);
    {
        // The timers are linked top, mid, leaf before any root is above them; attaching the top
        // alone later announces all three.
        qCTimer2 oTop("top"_qs), oMid("mid"_qs, oTop), oLeaf("leaf"_qs, oMid);
        EXPECT_TRUE(oListener.m_vsEvents.empty()); // no root above them yet
        oRoot.AddChild(oTop);
        EXPECT_EQ(oListener.m_vsEvents, (std::vector<std::string>{"+top", "+mid", "+leaf"}));
        oListener.m_vsEvents.clear();
        oLeaf.SetName("renamed"_qs);
        EXPECT_EQ(oListener.m_vsEvents, (std::vector<std::string>{"=renamed"}));
        oListener.m_vsEvents.clear();
        oRoot.RemoveChild(oTop);
        EXPECT_EQ(oListener.m_vsEvents, (std::vector<std::string>{"-top", "-mid", "-renamed"}));
        EXPECT_EQ(oTop.GetParent(), nullptr);
        oListener.m_vsEvents.clear();
        oRoot.AddChild(oTop);
        oListener.m_vsEvents.clear();
    }
    // Destroying the subtree's timers told the root as each one left.
    EXPECT_EQ(oListener.m_vsEvents, (std::vector<std::string>{"-renamed", "-mid", "-top"}));
    EXPECT_TRUE(oRoot.m_oChildren.IsEmpty());
    // The root's destructor tests that no listener is left. The listener was declared after the
    // root and so dies first, which also makes this removal necessary.
    oRoot.m_oListeners.Remove(oListener);
}

TEST(qCTimer2, ExecutionIndexRestartsWithTheRoot)
{
    qCRootTimer oRoot;
    qCTimer2 a("A"_qs, oRoot), b("B"_qs, oRoot);
    oRoot.Start();
    a.Start();
    b.Start();
    EXPECT_EQ(oRoot.m_uExecutionIndex, 0u);
    EXPECT_EQ(a.m_uExecutionIndex, 1u);
    EXPECT_EQ(b.m_uExecutionIndex, 2u);
    // Starting the root again resets the numbering, so b gets 1 this time, having had 2 before.
    oRoot.Start();
    b.Start();
    EXPECT_EQ(b.m_uExecutionIndex, 1u);
}

TEST(qCTimer2, ReportLines)
{
    qCTicker oMicroTicker;
    oMicroTicker.m_dFrequency = 1e6; // one tick per microsecond
    qCRootTimer oRoot;
    qCTimer2 oChild("Child"_qs, oRoot), oGrandChild("Grand"_qs, oChild);
    for (qCTimer2* p : {static_cast<qCTimer2*>(&oRoot), &oChild, &oGrandChild})
        p->m_pTicker = &oMicroTicker;
    // The means are 2000 and 500 ticks, and 500 * 100 / 2000 gives the 25% below. The grandchild
    // has no measure, so its mean of 0 gives 0% of its parent.
    oRoot.SetMeasuresFromMean(2000, 2);
    oChild.SetMeasuresFromMean(500, 4);

    qCTString<char> s;
    oRoot.BuildString(s, 0);
    EXPECT_EQ(TextTimer(s), "Root timer( 2000 us)(   2) : \r\n"
                       "    ( 25%)Child(  500 us)(   4) : \r\n"
                       "        (  0%)Grand(    0 us)(   0) : \r\n");

    // A parent without measures shows no share.
    oChild.Clear();
    s.Clear();
    // Starting at depth 1 indents the first line by four spaces. The child's own share is still
    // printed, as 0%, because its parent, the root, keeps its measures.
    oChild.BuildString(s, 1);
    EXPECT_EQ(TextTimer(s), "    (  0%)Child(    0 us)(   0) : \r\n"
                       "        (   %)Grand(    0 us)(   0) : \r\n");
    oRoot.ClearAll();
    EXPECT_EQ(oRoot.m_uMeasuresCount, 0u);
}
