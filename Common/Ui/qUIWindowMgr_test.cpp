// The manager: modal stack, key bubbling, drags over the desktop, delayed
// deletion and forgetting destroyed windows.
#include "Common/Ui/qUi_testutil.h"

namespace
{
using qSF = qSUiFrame;

// Two modals are stacked over a plain window. Each show disables the windows beneath it, and each
// hide must undo just its own layer, so the background has to wait until the last modal is gone.
TEST_F(qCUiTest, HidingTheTopModalReEnablesOnlyTheOneBelow)
{
    qCUIWindow* const pBackground = m_pDesktop->AddWindow();
    qCUIWindow* const pFirst = m_pDesktop->AddWindow();
    qCUIWindow* const pSecond = new qCUIWindow();
    m_oMgr._ShowModalWindow(*pFirst, true, false, *m_pDesktop);
    m_oMgr._ShowModalWindow(*pSecond, false, false, *m_pDesktop);
    EXPECT_TRUE(pBackground->m_bModalDisabled && pFirst->m_bModalDisabled);
    EXPECT_EQ(m_oMgr.GetTopModal(), pSecond);
    EXPECT_EQ(m_oMgr.GetFocus(), pSecond);
    m_oMgr.HideModalWindow(*pSecond);
    // pFirst is the top modal again and must react, while the background stays disabled because
    // pFirst is still on the stack.
    EXPECT_FALSE(pFirst->m_bModalDisabled);
    EXPECT_TRUE(pBackground->m_bModalDisabled);
    // Hiding takes the window out of the tree without deleting it. That is why the test still owns
    // both modals and destroys them itself at the end.
    EXPECT_EQ(pSecond->m_pParent, nullptr);
    m_oMgr.HideModalWindow(*pFirst);
    EXPECT_FALSE(pBackground->m_bModalDisabled);
    EXPECT_FALSE(m_oMgr.HasTopModal());

    qCUIEvent oEvent(*pBackground);
    m_oMgr.DoDestroyModalWindowOnClick(oEvent);   // an empty stack: nothing
    m_oMgr.DoHideModalWindowOnClick(oEvent);
    EXPECT_EQ(m_oMgr.GetDesktop(1), nullptr);
    pFirst->DestroyAndDelete();
    pSecond->DestroyAndDelete();
}

TEST_F(qCUiTest, ModalsAtTheMouseStayInsideTheDesktop)
{
    qCUIWindow* const pModal = new qCUIWindow();
    pModal->SetSize(100, 50, true);
    Run(qSF(0.1f, {600, 470}));
    m_oMgr._ShowModalWindow(*pModal, false, true, *m_pDesktop);
    // The mouse at (600, 470) would push a 100 x 50 window past the edges of the 640 x 480
    // desktop, so the position is pulled back to 640 - 100 = 540 and 480 - 50 = 430.
    EXPECT_EQ(pModal->GetPos(), qCInt2(540, 430));
    m_oMgr.HideModalWindow(*pModal);
    pModal->DestroyAndDelete();
}

// parent > child (focus); handlers log and may handle, stop or destroy.
class qCKeyTest : public qCUiTest
{
public:
    // Focusing the child writes log lines of its own, so the log is emptied last and each test
    // starts with key events only.
    qCKeyTest()
    {
        m_pParent = AddRecording(*m_pDesktop, "parent", qCIntRect(0, 0, 100, 100));
        m_pChild = AddRecording(*m_pParent, "child", qCIntRect(0, 0, 10, 10));
        m_pChild->SetFocus();
        m_oLog.m_vLines.clear();
    }
    // Marks each event as handled, so the tests can show that this flag alone does not end the
    // bubbling. Only m_bStop or the destruction of the window does.
    void OnKey(qCUIKeyEvent& a_ro)
    {
        m_oLog.Add(std::string("handler ") + a_ro.m_pWindow->m_sIdentifier.m_sz);
        a_ro.m_bHandled = true;
        a_ro.m_bStop = m_bStop;
        // Deletion is delayed because this runs inside the dispatch of an event that still points
        // at the window.
        if (m_bDestroy)
            a_ro.m_pWindow->DestroyAndDelayDelete();
    }
    qCRecordingWindow* m_pParent;
    qCRecordingWindow* m_pChild;
    bool m_bStop = false, m_bDestroy = false;
};

TEST_F(qCKeyTest, AHandledKeyStillReachesTheParentUnlessStoppedOrDestroyed)
{
    m_pChild->m_OnKeyEvent = qCTCall1<qCUIKeyEvent&>(this, &qCKeyTest::OnKey);
    m_oMgr.InjectKeyDown(qSInputKey::KEY_MouseWheelUp);
    // The handler runs in place of the child's own OnKeyEvent, which therefore logs nothing, and
    // the parent still gets the key although it was marked handled.
    EXPECT_EQ(m_oLog.Text(), "handler child\n0 parent OnKeyEvent key 92 char 0 cp 0 up 0\n");
    m_oLog.m_vLines.clear();
    m_bStop = true;
    m_oMgr.InjectKeyUp(qSInputKey::KEY_MouseWheelUp);
    EXPECT_EQ(m_oLog.Text(), "handler child\n");
    m_oLog.m_vLines.clear();
    m_bStop = false;
    m_bDestroy = true;
    m_oMgr.InjectCharPress('a');
    // m_bStop is false again here, so it is the destruction alone that keeps the character from
    // the parent.
    EXPECT_EQ(m_oLog.Text(), "handler child\n0 child OnParentChanged null\n0 child OnDesktopChanged desktop\n")
        << "characters stop at a destroyed target too";
    EXPECT_EQ(m_oMgr.m_pKeyEventTarget, nullptr);
    EXPECT_EQ(m_oMgr.GetFocus(), nullptr);
}

TEST_F(qCKeyTest, CharactersAndCodePointsBubbleWithKeyZero)
{
    // 0x20AC is 8364 and arrives in the cp field, while 'x' is 120 and arrives in the char field.
    // Without a handler the child logs its own OnKeyEvent before the parent does.
    m_oMgr.InjectTypedCodepoint(0x20AC);
    m_oMgr.InjectCharPress('x');
    EXPECT_EQ(m_oLog.Text(), "0 child OnKeyEvent key 0 char 0 cp 8364 up 0\n"
                             "0 parent OnKeyEvent key 0 char 0 cp 8364 up 0\n"
                             "0 child OnKeyEvent key 0 char 120 cp 0 up 0\n"
                             "0 parent OnKeyEvent key 0 char 120 cp 0 up 0\n");
}

TEST_F(qCUiTest, ADragSilencesTheDesktopsMouseUntilReleased)
{
    qCRecordingWindow* const pSource = AddRecording(*m_pDesktop, "source", qCIntRect(0, 0, 100, 100));
    qCRecordingWindow* const pTarget = AddRecording(*m_pDesktop, "target", qCIntRect(200, 0, 100, 100));
    pSource->m_bStartsDrag = true;
    pTarget->m_bAcceptsDrop = true;
    // The press lands on the source, and the move by 10 pixels with the button held starts the
    // drag. The log is cleared afterwards, so only the frames over the target are compared.
    Run(qSF(0.1f, {10, 10}, qSF::L));
    Run(qSF(0.1f, {20, 10}, qSF::L));
    m_oLog.m_vLines.clear();
    Run(qSF(0.1f, {250, 10}, qSF::L));
    EXPECT_TRUE(m_oMgr.m_bDropAccepted);
    // Releasing the button over a target that accepted makes the drop and empties the drag data
    // within the same frame.
    Run(qSF(0.1f, {250, 10}));
    EXPECT_FALSE(m_oMgr.m_DragData.HasItems());
    Run(qSF(0.1f, {251, 10}));
    // Frames 3 and 4 carry drag events alone. Ordinary mouse events, including the source's
    // OnMouseQuit, come back in frame 5, after the release. Focus stays on the source throughout.
    EXPECT_EQ(m_oLog.Text(), "3 target OnDragEvent 45 5 begin 0 drop 0\n3 focus source\n"
                             "4 target OnDragEvent 45 5 begin 0 drop 1\n4 focus source\n"
                             "5 target OnMouseEvent 46 5 L000\n5 source OnMouseQuit\n5 focus source\n");
}

TEST_F(qCUiTest, DelayedDeletionsRunBeforeTheDesktopsTickAndOnlyOnce)
{
    qCRecordingWindow* const pParent = AddRecording(*m_pDesktop, "parent", qCIntRect(0, 0, 100, 100));
    qCRecordingWindow* const pChild = AddRecording(*pParent, "child", qCIntRect(0, 0, 10, 10));
    // Notes how long the deletion queue is at the moment the desktop's time signal fires. The
    // starting value 99 would remain if the signal never fired, so the check for 0 also proves
    // that it did.
    struct qSTick
    {
        qCUIWindowMgr* m_pMgr;
        unsigned int m_uQueuedAtTick = 99;
        void OnTick(qSTime const&) { m_uQueuedAtTick = m_pMgr->m_vpDelayDeleteWindows.GetLength(); }
    } oTick{&m_oMgr};
    m_pDesktop->m_TimeSignal.Add(qCTCall1<qSTime const&>(&oTick, &qSTick::OnTick));
    m_oMgr.DelayDeleteWindow(*pChild);
    m_oMgr.DelayDeleteWindow(*pChild);
    m_oMgr.DelayDeleteWindow(*pParent);
    // The child was queued twice but counts once, which leaves two entries for three calls.
    EXPECT_EQ(m_oMgr.m_vpDelayDeleteWindows.GetLength(), 2u);
    Run(qSF(0.1f));
    EXPECT_EQ(oTick.m_uQueuedAtTick, 0u);
    EXPECT_TRUE(m_pDesktop->m_Children.IsEmpty());
    // oTick lives on this function's stack, so the signal must let go of it before the test
    // returns.
    m_pDesktop->m_TimeSignal.Remove(qCTCall1<qSTime const&>(&oTick, &qSTick::OnTick));
}

// A parent queued before two of its children, or a window deleted by another
// one's tear-down while both are queued: each is freed once, none touched after.
TEST_F(qCUiTest, QueuedWindowsFreedByAnEarlierOneOfThePassAreSkipped)
{
    qCUIWindow* const pParent = m_pDesktop->AddWindow();
    qCUIWindow* const pFirst = pParent->AddWindow();
    qCUIWindow* const pSecond = pParent->AddWindow();
    // The parent goes first, so its children are freed with it while their own entries are still
    // waiting in the same pass.
    m_oMgr.DelayDeleteWindow(*pParent);
    m_oMgr.DelayDeleteWindow(*pFirst);
    m_oMgr.DelayDeleteWindow(*pSecond);
    Run(qSF(0.1f));
    EXPECT_TRUE(m_pDesktop->m_Children.IsEmpty());

    // Deletes another window from inside the first one's tear-down.
    struct qSDeleter
    {
        qCUIWindow* m_pOther;
        void OnDestroying(qCUIEvent&) { m_pOther->DestroyAndDelete(); }
    };
    qCUIWindow* const pKiller = m_pDesktop->AddWindow();
    qCUIWindow* const pVictim = m_pDesktop->AddWindow();
    qSDeleter oDeleter{pVictim};
    pKiller->m_OnDestroying = qCTCall1<qCUIEvent&>(&oDeleter, &qSDeleter::OnDestroying);
    // The killer must be queued ahead of the victim. In the other order the victim would already
    // be gone when the handler runs on it.
    m_oMgr.DelayDeleteWindow(*pKiller);
    m_oMgr.DelayDeleteWindow(*pVictim);
    Run(qSF(0.1f));
    EXPECT_TRUE(m_pDesktop->m_Children.IsEmpty());
    EXPECT_EQ(m_oMgr.m_vpDelayDeleteWindows.GetLength(), 0u);
}

TEST_F(qCUiTest, WindowsQueuedDuringTheDeletionPassWaitForTheNextPass)
{
    // Queues a further window from inside a tear-down, that is, while the manager is working
    // through its queue.
    struct qSQueuer
    {
        qCUIWindowMgr* m_pMgr;
        qCUIWindow* m_pNext;
        void OnDestroying(qCUIEvent&) { m_pMgr->DelayDeleteWindow(*m_pNext); }
    };
    qCUIWindow* const pFirst = m_pDesktop->AddWindow();
    qCUIWindow* const pNext = m_pDesktop->AddWindow();
    qSQueuer oQueuer{&m_oMgr, pNext};
    pFirst->m_OnDestroying = qCTCall1<qCUIEvent&>(&oQueuer, &qSQueuer::OnDestroying);
    m_oMgr.DelayDeleteWindow(*pFirst);
    Run(qSF(0.1f));
    // The first pass frees pFirst only. pNext stays queued and remains the desktop's one child
    // until the second frame.
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*pNext));
    EXPECT_EQ(m_pDesktop->m_Children.GetFirst(), pNext);
    Run(qSF(0.1f));
    EXPECT_TRUE(m_pDesktop->m_Children.IsEmpty());
    EXPECT_EQ(m_oMgr.m_vpDelayDeleteWindows.GetLength(), 0u);
}

TEST_F(qCUiTest, ADestroyedWindowIsForgottenEverywhere)
{
    qCUIWindow* const pWindow = m_pDesktop->AddWindow();
    // From here to the delayed deletion the window is entered in each place where the manager can
    // hold it: focus, mouse stealer, script list, tooltip owner, drag source, modal stack and
    // deletion queue.
    pWindow->SetFocus();
    pWindow->StealMouse();
    m_oMgr._RegisterScriptCreatedWindow(*pWindow);
    m_oMgr.m_pToolTipOwner = pWindow;
    m_oMgr.m_pDragSource = pWindow;
    m_oMgr._ShowModalWindow(*pWindow, false, false, *m_pDesktop);
    m_oMgr.DelayDeleteWindow(*pWindow);
    // Deletes at once instead of through the queue, so the pending entry must disappear as well.
    pWindow->DestroyAndDelete();
    EXPECT_EQ(m_oMgr.GetFocus(), nullptr);
    EXPECT_EQ(m_oMgr.m_pMouseStealer, nullptr);
    EXPECT_EQ(m_oMgr.m_pToolTipOwner, nullptr);
    EXPECT_EQ(m_oMgr.m_pDragSource, nullptr);
    EXPECT_FALSE(m_oMgr.HasTopModal());
    EXPECT_EQ(m_oMgr.m_vpScriptCreatedWindows.GetLength(), 0u);
    EXPECT_EQ(m_oMgr.m_vpDelayDeleteWindows.GetLength(), 0u) << "deleted now, never again";
    // One more frame runs the manager after the deletion, where a pointer left behind would be
    // used.
    Run(qSF(0.1f));
}

TEST_F(qCUiTest, SetFocusLetsAChangeMadeInOnFocusLostWin)
{
    qCRecordingWindow* const pOld = AddRecording(*m_pDesktop, "old", qCIntRect(0, 0, 10, 10));
    qCRecordingWindow* const pNew = AddRecording(*m_pDesktop, "new", qCIntRect(0, 0, 10, 10));
    qCRecordingWindow* const pThief = AddRecording(*m_pDesktop, "thief", qCIntRect(0, 0, 10, 10));
    pOld->SetFocus();
    struct qSSteal
    {
        qCUIWindow* m_pThief;
        void OnFocusChanged(qCUIFocusEvent& a_ro)
        {
            // The event comes for gaining and for losing focus. Only the loss may trigger the
            // theft, which then happens in the middle of pNew->SetFocus().
            if (!a_ro.m_bGained)
                m_pThief->SetFocus();
        }
    } oSteal{pThief};
    pOld->m_OnFocusChanged = qCTCall1<qCUIFocusEvent&>(&oSteal, &qSSteal::OnFocusChanged);
    m_oLog.m_vLines.clear();
    pNew->SetFocus();
    EXPECT_EQ(m_oMgr.GetFocus(), pThief);
    // Focus already belongs to "new" when "old" hears of its loss, so the nested call takes it
    // from "new". The thief gets OnFocus from the nested call and again when the outer one resumes
    // and notifies the current holder. "new" loses focus without ever being told it had it.
    EXPECT_EQ(m_oLog.Text(), "0 old OnFocusLost new\n0 new OnFocusLost thief\n0 thief OnFocus\n0 thief OnFocus\n");
}
} // namespace
