// Fades ticked by the desktop's time signal, and window updaters.
#include "Common/Ui/qUIWindowUpdater.h"
#include "Common/Ui/qUi_testutil.h"

#include <cmath>

namespace
{
// Logs its hooks; finishes on the frame given.
class qCLoggingUpdater : public qIUIWindowUpdater
{
public:
    // Keeps a reference and a pointer to the test's locals, which must outlive the updater because
    // its destructor still writes through a_pbDeleted.
    qCLoggingUpdater(std::vector<std::string>& a_rvLog, unsigned int a_uFrames, bool* a_pbDeleted)
        : qIUIWindowUpdater(true), m_rvLog(a_rvLog), m_uFrames(a_uFrames), m_pbDeleted(a_pbDeleted)
    {
    }
    ~qCLoggingUpdater() override { *m_pbDeleted = true; }
    void Start(qSTime const&) override { m_rvLog.push_back("Start"); }
    void Stop(qSTime const&) override { m_rvLog.push_back("Stop"); }
    bool Update(qSTime const&) override
    {
        m_rvLog.push_back("Update");
        // Counts down before comparing: 1 finishes on the first update, 5 on the fifth. 0 would
        // wrap round and run on, so give at least 1.
        return --m_uFrames == 0;
    }
    std::vector<std::string>& m_rvLog;
    unsigned int m_uFrames;
    bool* m_pbDeleted;
};

TEST_F(qCUiTest, AHideFadeFallsLinearlyAndLeavesTheTimeSignalAtZero)
{
    qCUIWindow* const pWindow = m_pDesktop->AddWindow();
    pWindow->m_fFadeDuration = 0.5f;
    pWindow->Hide();
    // The flag changes at once, although the alpha has yet to fall.
    EXPECT_FALSE(pWindow->IsVisible());
    EXPECT_TRUE(pWindow->IsInTimeSignal());
    // Half the duration: 1 - 1 * (0.25 / 0.5) = 0.5.
    Run({0.25f});
    EXPECT_FLOAT_EQ(pWindow->m_fAlpha, 0.5f);
    // The time now equals the duration, which takes the ending branch. That assigns 0 rather than
    // computing it, hence the exact comparison below.
    Run({0.25f});
    EXPECT_EQ(pWindow->m_fAlpha, 0.0f);
    EXPECT_FALSE(pWindow->IsInTimeSignal());
    EXPECT_EQ(m_pDesktop->m_TimeSignal.GetCount(), 0u);
}

TEST_F(qCUiTest, ShowingMidHideFadesOnFromTheCurrentAlpha)
{
    qCUIWindow* const pWindow = m_pDesktop->AddWindow();
    pWindow->m_fFadeDuration = 1.0f;
    pWindow->Hide();
    Run({0.6f});
    EXPECT_FLOAT_EQ(pWindow->m_fAlpha, 0.4f);
    // Restarts the fade time at 0, so the way back up takes the full second again, not the 0.6
    // already spent.
    pWindow->Show();
    EXPECT_FLOAT_EQ(pWindow->m_fFadeStartAlpha, 0.4f);
    Run({0.5f});
    EXPECT_FLOAT_EQ(pWindow->m_fAlpha, 0.7f);   // 0.4 + 0.6 * 0.5
    Run({0.5f});
    EXPECT_EQ(pWindow->m_fAlpha, 1.0f);
    EXPECT_FALSE(pWindow->IsInTimeSignal());
}

TEST_F(qCUiTest, SetVisibleOnAVisibleWindowIsSilentOrAnImmediateReset)
{
    qCRecordingWindow* const pWindow = AddRecording(*m_pDesktop, "w", qCIntRect(0, 0, 10, 10));
    struct qSVisibility
    {
        unsigned int m_uCalls = 0;
        bool m_bVeto = false;
        void OnChanging(qCUIVisibleEvent& a_ro)
        {
            ++m_uCalls;
            a_ro.m_bVeto = m_bVeto;
        }
    } oHandler;
    pWindow->m_OnVisibilityChanging = qCTCall1<qCUIVisibleEvent&>(&oHandler, &qSVisibility::OnChanging);
    // An alpha that no fade has set, so that any reset by _SetVisible shows.
    pWindow->m_fAlpha = 0.3f;
    pWindow->_SetVisible(true, false);
    EXPECT_EQ(oHandler.m_uCalls, 0u);
    EXPECT_EQ(pWindow->m_fAlpha, 0.3f);
    // Immediate with no change of state: the alpha goes to m_fAlphaWhenVisible and the handler is
    // not asked.
    pWindow->_SetVisible(true, true);
    EXPECT_EQ(oHandler.m_uCalls, 0u);
    EXPECT_EQ(pWindow->m_fAlpha, 1.0f);

    oHandler.m_bVeto = true;
    // The handler is asked, refuses, and both flag and alpha stay untouched.
    pWindow->Hide();
    EXPECT_EQ(oHandler.m_uCalls, 1u);
    EXPECT_TRUE(pWindow->IsVisible());
    EXPECT_EQ(pWindow->m_fAlpha, 1.0f);
}

TEST_F(qCUiTest, HidingTheFocusHolderGivesTheFocusToTheDesktopOnly)
{
    qCUIWindow* const pParent = m_pDesktop->AddWindow();
    qCUIWindow* const pChild = pParent->AddWindow();
    pChild->SetFocus();
    // The child's own flag stays visible and the focus check compares with the hidden window
    // alone, so the focus remains inside a hidden parent.
    pParent->Hide();
    EXPECT_EQ(m_oMgr.GetFocus(), pChild) << "only the hidden window itself loses the focus";
    pChild->Hide();
    EXPECT_EQ(m_oMgr.GetFocus(), m_pDesktop);
    pChild->m_uFlags |= qCUIWindow::c_uFlagMouseOver;
    // Needed so that the next Hide is a real change; on a hidden window it would skip the step
    // that clears the mouse-over flag.
    pChild->Show();
    pChild->Hide();
    EXPECT_FALSE(pChild->HasFlag(qCUIWindow::c_uFlagMouseOver));
}

TEST_F(qCUiTest, AFadeOutsideAnyDesktopEndsAtOnce)
{
    // Never added to a parent, so _JoinTimeSignal returns false and _SetVisible puts the final
    // alpha in directly. The test also has to delete it.
    qCUIWindow* const pLoose = new qCUIWindow();
    pLoose->m_fFadeDuration = 0.5f;
    pLoose->Hide();
    EXPECT_EQ(pLoose->m_fAlpha, 0.0f);
    EXPECT_FALSE(pLoose->IsInTimeSignal());
    pLoose->Show();
    EXPECT_EQ(pLoose->m_fAlpha, 1.0f);
    pLoose->DestroyAndDelete();
}

TEST_F(qCUiTest, AnUpdaterDoneAtOnceStartsUpdatesStopsAndIsFreedInOneFrame)
{
    qCUIWindow* const pWindow = m_pDesktop->AddWindow();
    std::vector<std::string> vLog;
    bool bDeleted = false;
    // With a count of 1 the first tick goes through the whole life of the updater, which then
    // deletes itself.
    pWindow->RegisterUpdater(*new qCLoggingUpdater(vLog, 1, &bDeleted));
    Run({0.1f});
    EXPECT_EQ(vLog, (std::vector<std::string>{"Start", "Update", "Stop"}));
    EXPECT_TRUE(bDeleted);
    EXPECT_TRUE(pWindow->m_Updaters.IsEmpty());
    EXPECT_EQ(m_pDesktop->m_TimeSignal.GetCount(), 0u);

    // One still running when its window goes is unregistered and freed with it.
    bDeleted = false;
    vLog.clear();
    // Five frames, of which one is run, so the updater is still active when its window is
    // destroyed.
    pWindow->RegisterUpdater(*new qCLoggingUpdater(vLog, 5, &bDeleted));
    Run({0.1f});
    pWindow->DestroyAndDelete();
    EXPECT_TRUE(bDeleted);
    // No "Stop": that hook belongs to an updater finishing by itself in _Update, while a dying
    // window merely unregisters it.
    EXPECT_EQ(vLog, (std::vector<std::string>{"Start", "Update"}));
    EXPECT_EQ(m_pDesktop->m_TimeSignal.GetCount(), 0u);
}

TEST_F(qCUiTest, AnUpdaterOfAWindowTakenOffItsDesktopIsNotTickedAfterItIsFreed)
{
    qCUIWindow* const pWindow = m_pDesktop->AddWindow();
    std::vector<std::string> vLog;
    bool bDeleted = false;
    pWindow->RegisterUpdater(*new qCLoggingUpdater(vLog, 5, &bDeleted));
    // The updater stays in the window's list, but its call has to leave the desktop's signal now.
    // Once the window has no desktop, _Unregister has no signal to remove it from.
    m_pDesktop->RemoveChild(*pWindow);
    pWindow->DestroyAndDelete();
    EXPECT_TRUE(bDeleted);
    EXPECT_EQ(m_pDesktop->m_TimeSignal.GetCount(), 0u) << "no call left to a freed updater";
    Run({0.1f});
    // Not even "Start", since no frame ran before the window was taken off.
    EXPECT_TRUE(vLog.empty());
}

TEST_F(qCUiTest, AFadeOfNoFiniteDurationEndsRatherThanTickingForever)
{
    // Neither value passes the test for a duration above 0, so Hide sets the alpha to 0 at once
    // and does not join the signal.
    for (float fDuration : {std::nanf(""), -1.0f})
    {
        qCUIWindow* const pWindow = m_pDesktop->AddWindow();
        pWindow->m_fFadeDuration = fDuration;
        pWindow->Hide();
        Run({0.1f});
        EXPECT_EQ(pWindow->m_fAlpha, 0.0f) << fDuration;
        EXPECT_FALSE(pWindow->IsInTimeSignal()) << fDuration;
        pWindow->DestroyAndDelete();
    }
}
} // namespace

namespace
{
TEST(qCSizeWindowUpdater, EasingCurvesRunFromZeroToOneAndUnknownKindsAreLinear)
{
    for (int iType : {0, 1, 2, 3, 5})
    {
        EXPECT_NEAR(qCSizeWindowUpdater::Ease(iType, 0.0f), 0.0f, 1e-6f) << iType;
        EXPECT_NEAR(qCSizeWindowUpdater::Ease(iType, 1.0f), 1.0f, 1e-6f) << iType;
    }
    // Kind 5 has no curve of its own, so the input comes back unchanged.
    EXPECT_FLOAT_EQ(qCSizeWindowUpdater::Ease(5, 0.3f), 0.3f);
    EXPECT_NEAR(qCSizeWindowUpdater::Ease(3, 0.5f), 0.5f, 1e-6f);
    // Halfway, this curve gives 1 - cos(pi / 4), about 0.293, so it starts slowly.
    EXPECT_NEAR(qCSizeWindowUpdater::Ease(1, 0.5f), 1.0f - std::cos(0.25f * 3.14159265f), 1e-6f);
}

TEST_F(qCUiTest, ASizeUpdaterEasesThenHandsTheSizeBackToTheLayout)
{
    qCUIWindow* const pWindow = m_pDesktop->AddWindow();
    pWindow->SetSize(100, 20, true);
    qCSizeWindowUpdater* const pUpdater = new qCSizeWindowUpdater(true);
    pUpdater->m_v2TargetSize = qCVec2(200.0f, 40.0f);
    pWindow->RegisterUpdater(*pUpdater);
    // The first tick starts the updater, so the running time counts from 0.1 and not from 0.
    Run(qSUiFrame(0.1f));          // starts at 0.1, ends at 1.1
    // Half of the one second has passed: 100 + 100 * 0.5 = 150 wide and 20 + 20 * 0.5 = 30 high.
    Run(qSUiFrame(0.5f));
    EXPECT_EQ(pWindow->GetSize(), qCInt2(150, 30));
    // The updater holds the automatic size off while it runs, or a layout could overwrite the
    // eased size.
    EXPECT_FALSE(pWindow->m_bAutoWidth);
    // The last tick turns the automatic sizes back on without applying the target, so 150 by 30
    // stays until a layout changes it.
    Run(qSUiFrame(0.5f));
    EXPECT_TRUE(pWindow->m_bAutoWidth && pWindow->m_bAutoHeight);
    EXPECT_EQ(pWindow->GetSize(), qCInt2(150, 30)) << "not forced to the target";
    EXPECT_TRUE(pWindow->m_Updaters.IsEmpty());
}

TEST_F(qCUiTest, APositionUpdaterMovesAndSetsTheMinimumClientWidth)
{
    qCUIWindow* const pWindow = m_pDesktop->AddWindow();
    qCPositionSizeWindowUpdater* const pUpdater = new qCPositionSizeWindowUpdater(true);
    pUpdater->m_v2TargetPos = qCVec2(100.0f, 50.0f);
    pUpdater->m_v2TargetSize = qCVec2(80.0f, 10.0f);
    // Gives the starting size explicitly, so the width eases from 0 to 80 and is 40 at the half.
    pUpdater->m_v2InitSize = qCVec2(0.0f, 10.0f);
    pWindow->RegisterUpdater(*pUpdater);
    Run(qSUiFrame(0.1f));
    Run(qSUiFrame(0.5f));
    // Halfway from the origin to (100, 50).
    EXPECT_EQ(pWindow->GetPos(), qCInt2(50, 25));
    EXPECT_EQ(pWindow->m_i2MinSize.m_iX, 40);
    EXPECT_EQ(pWindow->GetWidth(), 50) << "auto width: 40 plus the inner margins";
    // Goes well past the end, yet the position stays at the half-way point: the finishing tick
    // does not apply the target.
    Run(qSUiFrame(1.0f));
    EXPECT_EQ(pWindow->GetPos(), qCInt2(50, 25)) << "the end does not move it again";
}
} // namespace
