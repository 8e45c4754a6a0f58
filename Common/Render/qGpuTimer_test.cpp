/*
 * Checks how timers link into a tree and how a recursive result is gathered from it. A scripted
 * module answers by timer name and logs each question, so the log shows both the order of the walk
 * and which reads reached the module. The second test runs without a module of its own and looks
 * only at the links left after a parent is deleted.
 */
#include "Common/Render/qGpuTimer.h"
#include "Common/Render/qRenderModule_testutil.h"

#include <gtest/gtest.h>

namespace
{
// Answers a scripted result per timer name and logs each question.
class qCTimingModule : public qCRecordingRenderModule
{
public:
    using qCRecordingRenderModule::qCRecordingRenderModule;
    void StartGpuTimer(qCGpuTimer& a_ro) override { m_roLog.Add("Start:" + std::string(a_ro.m_sName.m_sz)); }
    void StopGpuTimer(qCGpuTimer& a_ro) override { m_roLog.Add("Stop:" + std::string(a_ro.m_sName.m_sz)); }
    void GetGpuTimerResults(qCGpuTimer& a_ro) override
    {
        m_roLog.Add("Results:" + std::string(a_ro.m_sName.m_sz));
        const std::string s(a_ro.m_sName.m_sz);
        // Any name but "a" and "b" gets 0, which makes "frame" fall back on its children.
        a_ro.m_dResultMs = s == "a" ? 1.5 : s == "b" ? 2.0 : 0.0;
        a_ro.m_bResultsReady = true;
    }
};
} // namespace

TEST(qCGpuTimer, NewChildrenComeFirstAndAZeroResultSumsTheChildren)
{
    qSRenderCallLog oLog;
    qCTimingModule oModule(oLog);
    EXPECT_EQ(std::string(qCGpuTimer::ms_oRoot.m_sName.m_sz), "Root");

    qCGpuTimer oFrame("frame", nullptr);
    qCGpuTimer oA("a", &oFrame);
    qCGpuTimer oB("b", &oFrame);
    EXPECT_EQ(oFrame.m_oChildren.GetFirst(), &oB);
    EXPECT_EQ(oB.GetParent(), &oFrame);

    oA.Start();
    oA.Stop();
    EXPECT_FLOAT_EQ(oFrame.GetResultRecMs(), 3.5f);
    EXPECT_FLOAT_EQ(oA.GetResultMs(), 1.5f);     // ready now: the module is not asked again
    // The frame is asked first and its 0 leads on to the children, b before a because the newer
    // child comes first.
    EXPECT_EQ(oLog.m_s, "Start:a Stop:a Results:frame Results:b Results:a ");
    oFrame.Dump(0);
}

TEST(qCGpuTimer, DestroyingAParentDetachesItsChildren)
{
    qCGpuTimer* const pParent = new qCGpuTimer("p", nullptr);
    qCGpuTimer oChild("c", pParent);
    qCGpuTimer oOther("o", &oChild);
    // The children are locals, so they must survive their parent.
    delete pParent;
    EXPECT_EQ(oChild.GetParent(), nullptr);
    EXPECT_EQ(oOther.GetParent(), &oChild);
    EXPECT_FLOAT_EQ(oChild.GetResultRecMs(), 0.0f);  // no module: nothing asked, nothing summed but zeros
}
