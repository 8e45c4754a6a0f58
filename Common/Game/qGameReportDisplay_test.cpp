// The game report display: one window however often it is shown, brought
// to the front the second time; closing clears the slots and lets the next
// Show open a new window, and so does a window closed and destroyed by its
// manager; destruction leaves the closing signal.
#include "Common/Engine/qEngine_testutil.h"
#include "Common/Game/qGameReportDisplay.h"
#include "Common/Ui/qUi_testutil.h"

#include <string>
#include <vector>

namespace
{
class qCReportTestWindow : public qCTestRenderWindow
{
public:
    using qCTestRenderWindow::qCTestRenderWindow;
    void BringToFront() override { _Log("BringToFront"); }
};

// Makes windowless windows named R1, R2... and logs each request.
class qCReportTestWindowMgr : public qIRenderWindowMgr
{
public:
    explicit qCReportTestWindowMgr(qSEngineCallLog& a_roLog) : m_roLog(a_roLog) {}
    ~qCReportTestWindowMgr() override
    {
        for (qIRenderWindow* p : m_vpWindows)
            delete p;
    }
    qIRenderWindow* AddRenderWindow(qCUIWindowMgr&, qCUInt2 const& a_roSize, bool a_bFull, qCTStr<char> const&,
                                    bool, bool) override
    {
        qCReportTestWindow* const p = new qCReportTestWindow(m_roLog, "R" + std::to_string(++m_uMade));
        m_vpWindows.push_back(p);
        m_roLog.Add(qUiFormat("AddRenderWindow %u %u full %d", a_roSize.m_uX, a_roSize.m_uY, a_bFull));
        return p;
    }
    // As the back end does: the closed signal, then the window destroyed.
    void RemoveRenderWindow(qIRenderWindow& a_ro) override
    {
        a_ro.m_oClosedSignal.Call(a_ro);
        std::erase(m_vpWindows, &a_ro);
        delete &a_ro;
    }
    void AsyncRemoveRenderWindow(qIRenderWindow&) override {}
    unsigned int GetRenderWindowCount() const override { return static_cast<unsigned int>(m_vpWindows.size()); }
    qIRenderWindow* GetFirstRenderWindow() const override { return m_vpWindows.empty() ? nullptr : m_vpWindows[0]; }

    qSEngineCallLog& m_roLog;
    std::vector<qIRenderWindow*> m_vpWindows;
    unsigned int m_uMade = 0;
};
} // namespace

TEST_F(qCUiTest, ReportDisplayShowsOneWindowAndOpensANewOneAfterClosing)
{
    qSEngineCallLog oLog;
    qCReportTestWindowMgr oWindows(oLog);
    qCUIWindow oSlot;
    {
        qCGameReportDisplay oDisplay;
        oDisplay.GrabReport(qSGameCheck::PostStart).AddEntry(qSGameReportLevel::Warn, "w"_qs, 0, static_cast<qIGameAtom const*>(nullptr));
        EXPECT_EQ(oDisplay.GetReport(qSGameCheck::PostStart).GetEntryCount(), 1u);
        EXPECT_EQ(oDisplay.GetReport(qSGameCheck::PreStart).GetEntryCount(), 0u);
        oDisplay.Show();
        oDisplay.Show();
        ASSERT_EQ(oWindows.m_vpWindows.size(), 1u);
        EXPECT_EQ(oDisplay.m_pRenderWindow, oWindows.m_vpWindows[0]);
        EXPECT_STREQ(oDisplay.m_pRenderWindow->GetTitle().m_sz, "");
        for (qCUIWindow*& rp : oDisplay.m_apWindows)
            rp = &oSlot;
        qCRenderWindowClosing oClosing{*oWindows.m_vpWindows[0]};
        oWindows.m_vpWindows[0]->m_oClosingSignal.Call(oClosing);
        for (qCUIWindow* p : oDisplay.m_apWindows)
            EXPECT_EQ(p, nullptr);
        EXPECT_EQ(oDisplay.m_pRenderWindow, nullptr);
        oDisplay.Show();
        ASSERT_EQ(oWindows.m_vpWindows.size(), 2u);
        EXPECT_EQ(oDisplay.m_pRenderWindow, oWindows.m_vpWindows[1]);
    }
    // The display is gone: closing its window must not reach it.
    qCRenderWindowClosing oClosing{*oWindows.m_vpWindows[1]};
    oWindows.m_vpWindows[1]->m_oClosingSignal.Call(oClosing);
    EXPECT_EQ(oLog.m_s, "AddRenderWindow 800 600 full 0 R1.SetTitle() R1.BringToFront "
                        "AddRenderWindow 800 600 full 0 R2.SetTitle() ");
}

// The back end closes and destroys a window without the closing signal (its
// closed signal only): the display forgets it rather than reach freed memory.
TEST_F(qCUiTest, ReportDisplayForgetsAWindowItsManagerRemoved)
{
    qSEngineCallLog oLog;
    qCReportTestWindowMgr oWindows(oLog);
    qCGameReportDisplay oDisplay;
    oDisplay.Show();
    ASSERT_EQ(oWindows.m_vpWindows.size(), 1u);
    oWindows.RemoveRenderWindow(*oWindows.m_vpWindows[0]);
    EXPECT_EQ(oDisplay.m_pRenderWindow, nullptr);
    oDisplay.Show();
    ASSERT_EQ(oWindows.m_vpWindows.size(), 1u);
    EXPECT_EQ(oDisplay.m_pRenderWindow, oWindows.m_vpWindows[0]);
    EXPECT_EQ(oLog.m_s, "AddRenderWindow 800 600 full 0 R1.SetTitle() AddRenderWindow 800 600 full 0 R2.SetTitle() ");
}
