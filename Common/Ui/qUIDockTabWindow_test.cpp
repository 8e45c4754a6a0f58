// Dock tab windows: the strip's clicks and drags, floating docks and their
// render windows, the upkeep, and layouts saved and restored.
#include "Common/Ui/qUIDockTabWindow.h"

#include <functional>
#include <memory>

#include "Common/Reflection/qEditorAccess.h"
#include "Common/Reflection/qMetaAdapter.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Serialization/qObjectFile_seeds.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Ui/qUISplitterWindow.h"
#include "Common/Ui/qUiStored_testutil.h"
#include "Common/Ui/qUi_testutil.h"
#include "Platform/Shell/PfDisplay.h"

// A tool window that may refuse to close.
class qCDockTestVetoWindow : public qCUIWindow
{
    qDECLARE_CLASS(qCDockTestVetoWindow, qCUIWindow, 951080001)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // Static, so one switch speaks for every window of the class, and its value outlives a test.
    // Whoever sets it to false must set it back to true.
    static bool ms_bAllowClose;
};
bool qCDockTestVetoWindow::ms_bAllowClose = true;

// A tool window that keeps one number as its state.
class qCDockTestStateWindow : public qCUIWindow
{
    qDECLARE_CLASS(qCDockTestStateWindow, qCUIWindow, 951080002)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);

public:
    unsigned int GetClassId() const override { return c_uClassId; }
    // A window made by a restore starts at 0, so any other number in it must have come from the
    // saved state.
    int m_iState = 0;
};

namespace
{
class qCDockTestVeto : public qIConfirmDestroyAccess
{
public:
    // The subject is ignored; the answer comes from the static switch alone.
    bool ConfirmDestroy(qCRecSubject const&) const override { return qCDockTestVetoWindow::ms_bAllowClose; }
};

class qCDockTestSaveRestore : public qISaveRestoreAccess
{
public:
    bool SaveRestore(qCRecSubject const& a_roSubject, qISerializer& a_roSerializer) const override
    {
        // The value is an untyped pointer, and the cast holds because this access is registered on
        // qCDockTestStateWindow only.
        qCDockTestStateWindow* const p = static_cast<qCDockTestStateWindow*>(a_roSubject.m_oValue.GetValuePtr());
        // One call serves both directions: the serializer passed in decides whether the number is
        // written or read. The name "State" is what LayoutSavesAndRestores looks for in the saved
        // text, as "State=42".
        return a_roSerializer.Serialize(p->m_iState, "State");
    }
};
} // namespace

void qCDockTestVetoWindow::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // The access is attached to the class, not to a window, so the dock finds it through
    // reflection and the window needs no code for it.
    a_roMetaClass.AddMetaAdapter(*new qCTMetaAdapterImpl<qIConfirmDestroyAccess, qCDockTestVeto>(), nullptr,
                                 951080011, "Veto"_qs);
}

void qCDockTestStateWindow::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // This registration is what makes SaveLayout store a state for these windows, while a plain
    // qCUIWindow in the same dock gets none.
    a_roMetaClass.AddMetaAdapter(*new qCTMetaAdapterImpl<qISaveRestoreAccess, qCDockTestSaveRestore>(), nullptr,
                                 951080012, "State"_qs);
}

qIMPLEMENT_CLASS(qCDockTestVetoWindow);
qIMPLEMENT_CLASS(qCDockTestStateWindow);

namespace
{
// A render window with a desktop of its own, as the back end gives one.
class qCDockTestRenderWindow : public qCRecordingRenderWindow
{
public:
    // The desktop is made by the UI manager and tied to this window. Desktop and pixel size both
    // start at the requested size, so a dock opened at 300 x 200 can be checked for a width of 300
    // without a real back end.
    qCDockTestRenderWindow(qSRenderCallLog& a_roLog, qCUIWindowMgr& a_roMgr, qCUInt2 const& a_roSize)
        : qCRecordingRenderWindow(a_roLog), m_roMgr(a_roMgr)
    {
        m_pDesktop = a_roMgr._AddDesktop(this);
        m_pDesktop->SetSize(static_cast<int>(a_roSize.m_uX), static_cast<int>(a_roSize.m_uY), true);
        m_oPixelSize = a_roSize;
    }
    qCUIDesktop* GetDesktop() override { return m_pDesktop; }
    void SetTitle(qCTStr<char> const& a_rsTitle) override
    {
        // Logged before the base call, so a test can tell whether a draw set the title at all, and
        // not only what the title is now.
        m_roLog.Add(std::string("SetTitle ") + a_rsTitle.m_sz);
        qIRenderWindow::SetTitle(a_rsTitle);
    }
    // The desktop and what it holds go before the window.
    void Close()
    {
        // Close runs more than once on the same window: from a test, from the fixture's destructor
        // and from the window manager's. The null desktop makes the later calls do nothing.
        if (!m_pDesktop)
            return;
        // Takes the first child again each time round, because destroying it unlinks it from the
        // desktop; a stored sibling pointer could be stale.
        while (qCUIWindow* const p = m_pDesktop->GetFirstChild())
            p->DestroyAndDelete();
        m_roMgr._RemoveDesktop(*m_pDesktop);
        m_pDesktop = nullptr;
    }

    qCUIWindowMgr& m_roMgr;
    qCUIDesktop* m_pDesktop = nullptr;
};

class qCDockTestRenderWindowMgr : public qIRenderWindowMgr
{
public:
    explicit qCDockTestRenderWindowMgr(qSRenderCallLog& a_roLog) : m_roLog(a_roLog) {}
    ~qCDockTestRenderWindowMgr() override
    {
        for (auto& p : m_vWindows)
            p->Close();
    }
    qIRenderWindow* AddRenderWindow(qCUIWindowMgr& a_roMgr, qCUInt2 const& a_roSize, bool, qCTStr<char> const&, bool,
                                    bool) override
    {
        // Logged before the refusal below, so a test can see that a window was asked for even when
        // none was given.
        m_roLog.Add(qUiFormat("AddRenderWindow %u %u", a_roSize.m_uX, a_roSize.m_uY));
        if (m_bRefuse)
            return nullptr;
        // The vector holds owning pointers, so growth does not move the windows; docks and
        // desktops keep raw pointers to them.
        m_vWindows.push_back(std::make_unique<qCDockTestRenderWindow>(m_roLog, a_roMgr, a_roSize));
        return m_vWindows.back().get();
    }
    // Both removals are only logged and the window stays in m_vWindows. A dock that asks for its
    // removal can therefore still be examined, and counts of windows include the ones already
    // closed.
    void RemoveRenderWindow(qIRenderWindow&) override { m_roLog.Add("RemoveRenderWindow"); }
    void AsyncRemoveRenderWindow(qIRenderWindow&) override { m_roLog.Add("AsyncRemoveRenderWindow"); }
    unsigned int GetRenderWindowCount() const override { return static_cast<unsigned int>(m_vWindows.size()); }
    qIRenderWindow* GetFirstRenderWindow() const override
    {
        return m_vWindows.empty() ? nullptr : m_vWindows.front().get();
    }

    qSRenderCallLog& m_roLog;
    std::vector<std::unique_ptr<qCDockTestRenderWindow>> m_vWindows;
    bool m_bRefuse = false;                                 // as a back end that cannot open a window
};

class qCDockTest : public qCUiTest
{
public:
    qCDockTest() : m_oWindows(m_oRenderLog) {}
    // The windows are closed while the base fixture, with the UI manager their desktops belong to,
    // still exists. The registrations are cleared because the dock manager is one global object,
    // and a type left behind would be found by the next test.
    ~qCDockTest() override
    {
        for (auto& p : m_oWindows.m_vWindows)
            p->Close();
        qCUIDockTabWindowMgr::Get()->ClearRegistrations();
    }

    // The parent owns the dock. Each one is placed at (0, 0) with 600 x 400 pixels, so a test with
    // two docks on the desktop must move one before it clicks on them.
    qCUIDockTabWindow* AddDock(qCUIWindow& a_roParent, char const* a_szId)
    {
        qCUIDockTabWindow* const p = new qCUIDockTabWindow();
        p->SetIdentifier(a_szId);
        a_roParent.AddChild(*p);
        p->_SetPosition(qCInt2(0, 0));
        p->SetSize(600, 400, true);
        return p;
    }
    // Identifier and title are the same text, so the names in Tabs also serve for the window title
    // and the drag text. Each tab is shown as it is added, so after t0, t1 and t2 the last is the
    // active one.
    static qCUIWindow* AddTab(qCUIDockTabWindow& a_roDock, char const* a_szId, qCUIWindow* a_pWindow = nullptr)
    {
        qCUIWindow* const p = a_pWindow ? a_pWindow : new qCUIWindow();
        p->SetIdentifier(a_szId);
        p->SetTitle(a_szId);
        a_roDock.AddTab(*p, true);
        return p;
    }
    // Gives the children in sibling order with a star behind each visible one, such as "t0 t1*
    // t2". No star, or two of them, is a state some tests look for between a change and the next
    // draw.
    static std::string Tabs(qCUIWindow const& a_roDock)
    {
        std::string s;
        for (qCUIWindow* p = a_roDock.GetFirstChild(); p; p = p->GetNextSibling())
            s += std::string(s.empty() ? "" : " ") + p->m_sIdentifier.m_sz + (p->IsVisible() ? "*" : "");
        return s;
    }
    // A press and a release of the buttons at a desktop point.
    void Click(qCInt2 const& a_roPos, unsigned int a_uButtons)
    {
        // The pointer stays put between the two frames. The drag case instead moves it by 10
        // pixels with the button held.
        Run(qSUiFrame(0.01f, a_roPos, a_uButtons));
        Run(qSUiFrame(0.01f, a_roPos, 0));
    }
    bool RenderLogHas(std::string const& a_s) const
    {
        // Spaces around both texts make the match one of whole words: "RemoveRenderWindow" is not
        // found inside "AsyncRemoveRenderWindow", nor "SetTitle t0" inside "SetTitle t01".
        return (" " + m_oRenderLog.m_s).find(" " + a_s + " ") != std::string::npos;
    }
    // A floating dock lies on the desktop of its render window, so this draws that desktop
    // directly. The draw also runs the dock's upkeep: one visible tab, the title, and the removal
    // of an empty dock.
    void DrawDesktop(qCUIDesktop& a_roDesktop)
    {
        qCUiDrawer::RenderDesktopToView(a_roDesktop, nullptr, nullptr, qCUInt2(800, 600));
    }

    qCDockTestRenderWindowMgr m_oWindows;
};
} // namespace

TEST_F(qCDockTest, ConstructionRegistersTheDock)
{
    qCUIDockTabWindowMgr& roMgr = *qCUIDockTabWindowMgr::Get();
    // The manager is shared by the whole process, so the count is compared with what it was before
    // and not with zero.
    unsigned int const uBefore = roMgr.m_vpDocks.GetLength();
    {
        // The block ends the dock's life before the last check, which shows that the destructor
        // unregisters it.
        qCUIDockTabWindow o;
        EXPECT_EQ(95271785u, o.GetClassId());
        // The top margin equals the strip height. The client area starts below the strip, which is
        // why points on the strip have a negative client y in the cases below.
        EXPECT_EQ(qCUIMargin(0, 20, 0, 0), o.m_InnerMargin);
        EXPECT_EQ(uBefore + 1, roMgr.m_vpDocks.GetLength());
        EXPECT_FALSE(o.IsFloating());
        // The identifier alone decides this; the dock has no render window here.
        o.SetIdentifier("FLT~x");
        EXPECT_TRUE(o.IsFloating());
    }
    EXPECT_EQ(uBefore, roMgr.m_vpDocks.GetLength());
}

// The edge cases of docks, one row each.
TEST_F(qCDockTest, EdgeCases)
{
    qCUIDockTabWindowMgr& roMgr = *qCUIDockTabWindowMgr::Get();
    struct qSCase
    {
        char const* m_szName;
        std::function<void()> m_fRun;
    };
    // The rows share one fixture and one desktop, so each destroys the docks it put on the
    // desktop. Floating docks may stay, as the fixture closes their windows at the end.
    qSCase const aCases[] = {
        {"empty dock draws grey, strip and baseline",
         [&]
         {
             qCUIDockTabWindow* const p = AddDock(*m_pDesktop, "A");
             m_oLog.m_vLines.clear();
             Draw();
             std::string s;
             for (std::string const& r : m_oLog.m_vLines)
                 if (r.rfind("rect", 0) == 0 || r.rfind("line", 0) == 0 || r == "unclip")
                     s += r + "\n";
             // Cuts the text at the last "unclip", so what is compared ends with the dock's own
             // baseline.
             s = s.substr(0, s.rfind("unclip"));
             EXPECT_EQ("unclip\n"
                       "rect 0.00 0.00 600.00 400.00 (0.50 0.50 0.50 1.00)\n"
                       "rect 0.00 0.00 600.00 20.00 (0.25 0.25 0.25 1.00)\n"
                       "line 0.00 20.00 600.00 20.00 w 1.00 (1.00 1.00 1.00 1.00)\n",
                       s);
             p->DestroyAndDelete();
         }},
        {"an empty floating dock asks to remove its render window at its next draw",
         [&]
         {
             qCUIDockTabWindow* const p = qCUIDockTabWindow::CreateFloatingDock(m_oMgr, qCUInt2(300, 200));
             ASSERT_TRUE(p);
             EXPECT_TRUE(p->IsFloating());
             EXPECT_TRUE(p->m_bFloating);
             EXPECT_EQ(qColors::Black, p->m_pDesktop->m_cBackground);
             EXPECT_EQ(300, p->GetWidth());
             // Creating the dock empty must not ask for removal, or there would be no time to add
             // its first tab; only the draw below does.
             EXPECT_FALSE(RenderLogHas("AsyncRemoveRenderWindow"));
             DrawDesktop(*p->m_pDesktop);
             EXPECT_TRUE(RenderLogHas("AsyncRemoveRenderWindow"));
         }},
        {"(250, -5) hits the third tab, y 0 nothing",
         [&]
         {
             qCUIDockTabWindow* const p = AddDock(*m_pDesktop, "A");
             AddTab(*p, "t0");
             AddTab(*p, "t1");
             AddTab(*p, "t2");
             // A tab is 120 pixels wide: 250 / 120 gives index 2, the third tab, while 360 / 120
             // gives 3, one past the last, so null.
             EXPECT_EQ(p->GetFirstChild()->GetNextSibling()->GetNextSibling(), p->GetTabAt(250));
             EXPECT_EQ(nullptr, p->GetTabAt(360));
             // The dock is at the desktop's origin, so desktop y 15 is client y -5, on the strip,
             // and x 130 falls in the second tab.
             Click(qCInt2(130, 15), qSUiFrame::L);
             EXPECT_EQ("t0 t1* t2", Tabs(*p));
             Click(qCInt2(250, 15), qSUiFrame::L);
             EXPECT_EQ("t0 t1 t2*", Tabs(*p));
             // Desktop y 20 is client y 0, the first row below the strip, so the active tab does
             // not change.
             Click(qCInt2(10, 20), qSUiFrame::L);
             EXPECT_EQ("t0 t1 t2*", Tabs(*p));
             p->DestroyAndDelete();
         }},
        {"a middle click on the last of three hides all, the next draw shows the first",
         [&]
         {
             qCUIDockTabWindow* const p = AddDock(*m_pDesktop, "A");
             AddTab(*p, "t0");
             AddTab(*p, "t1");
             AddTab(*p, "t2");
             Click(qCInt2(250, 15), qSUiFrame::M);
             EXPECT_EQ("t0 t1", Tabs(*p));   // no type: destroyed
             // The draw's upkeep finds no visible tab and shows the first.
             Draw();
             EXPECT_EQ("t0* t1", Tabs(*p));
             // Closing t0 leaves t1 shown with no draw in between, unlike closing the last tab
             // above.
             Click(qCInt2(10, 15), qSUiFrame::M);
             EXPECT_EQ("t1*", Tabs(*p));
             p->DestroyAndDelete();
         }},
        {"a tab cannot be closed in its home dock, it goes home from another",
         [&]
         {
             // The type names A as its home. It has no metaclass, which is enough here because the
             // type is found by the window's identifier.
             roMgr.RegisterWindowType("Tool"_qs, "A"_qs, nullptr, ""_qs);
             qCUIDockTabWindow* const pA = AddDock(*m_pDesktop, "A");
             qCUIDockTabWindow* const pB = AddDock(*m_pDesktop, "B");
             // B now starts at y 400, so the click at y 415 below lands on its strip at client y
             // -5.
             pB->_SetPosition(qCInt2(0, 400));
             AddTab(*pA, "Tool");
             AddTab(*pA, "other");
             Click(qCInt2(10, 15), qSUiFrame::M);
             EXPECT_EQ("Tool other*", Tabs(*pA));
             qCUIWindow* const pTool = pA->GetFirstChild();
             // RemoveChild detaches the window without destroying it, so the same window can be
             // put into B.
             pA->RemoveChild(*pTool);
             pB->AddTab(*pTool, true);
             Click(qCInt2(10, 415), qSUiFrame::M);
             EXPECT_EQ("", Tabs(*pB));
             EXPECT_EQ("other Tool*", Tabs(*pA));
             pA->DestroyAndDelete();
             pB->DestroyAndDelete();
         }},
        {"a right click undocks into an 800 x 600 floating dock, not from a floating one",
         [&]
         {
             qCUIDockTabWindow* const p = AddDock(*m_pDesktop, "A");
             AddTab(*p, "t0");
             AddTab(*p, "t1");
             // Rows before this one may have left windows in the list, so only the increase is
             // checked.
             size_t const uWindows = m_oWindows.m_vWindows.size();
             Click(qCInt2(130, 15), qSUiFrame::R);
             EXPECT_EQ("t0", Tabs(*p));
             EXPECT_EQ(uWindows + 1, m_oWindows.m_vWindows.size());
             EXPECT_TRUE(RenderLogHas("AddRenderWindow 800 600"));
             // The new dock is the first child of the new window's desktop, and that window is the
             // last in the list.
             qCUIDockTabWindow* const pFloating =
                 static_cast<qCUIDockTabWindow*>(m_oWindows.m_vWindows.back()->m_pDesktop->GetFirstChild());
             EXPECT_EQ("t1*", Tabs(*pFloating));
             qCUIMouseBtnStatus o = BuildStatus(qSUiFrame::R, 0);
             // The press and the release are injected straight into the floating window's desktop.
             // They hit its only tab, and neither a new window nor a change of the tabs may
             // follow.
             m_oMgr._InjectMouseInformation(*pFloating->m_pDesktop, qCInt2(10, 15), o);
             m_oMgr._InjectMouseInformation(*pFloating->m_pDesktop, qCInt2(10, 15), BuildStatus(0, qSUiFrame::R));
             EXPECT_EQ(uWindows + 1, m_oWindows.m_vWindows.size());
             EXPECT_EQ("t1*", Tabs(*pFloating));
             p->DestroyAndDelete();
         }},
        {"a drag from the strip carries the active tab to another dock",
         [&]
         {
             qCUIDockTabWindow* const pA = AddDock(*m_pDesktop, "A");
             qCUIDockTabWindow* const pB = AddDock(*m_pDesktop, "B");
             pA->SetSize(300, 400, true);
             pB->SetSize(300, 400, true);
             // A covers x 0 to 300 and B starts at 320, so the drop point (400, 100) lies in B,
             // below its strip.
             pB->_SetPosition(qCInt2(320, 0));
             AddTab(*pA, "t0");
             AddTab(*pA, "t1");
             // The press at x 130 is on t1, the active tab. The next frame moves 10 pixels with
             // the button held, and that starts the drag.
             Run(qSUiFrame(0.01f, qCInt2(130, 10), qSUiFrame::L));
             Run(qSUiFrame(0.01f, qCInt2(140, 10), qSUiFrame::L));
             ASSERT_TRUE(m_oMgr.m_DragData.HasItems());
             EXPECT_STREQ("t1", m_oMgr.m_DragData.m_sText.m_sz);
             EXPECT_TRUE(m_oMgr.m_DragData.m_pPicture);
             Run(qSUiFrame(0.01f, qCInt2(400, 100), qSUiFrame::L));
             EXPECT_TRUE(m_oMgr.m_bDropAccepted);
             Run(qSUiFrame(0.01f, qCInt2(400, 100), 0));
             EXPECT_EQ("t0", Tabs(*pA));   // shown by the next upkeep
             Draw();
             EXPECT_EQ("t0*", Tabs(*pA));
             EXPECT_EQ("t1*", Tabs(*pB));
             // The begin event takes the active tab whatever lies under it,
             // and only on the strip.
             AddTab(*pA, "t2");
             // Now t0 is active while x 130 lies over t2, so the two possible answers differ: the
             // begin event has to deliver t0.
             pA->HideAllBut(*pA->GetFirstChild());
             qCUiDragData oData;
             // Of the two flags at the end, the first marks the start of a drag and the second the
             // drop; with neither set the event is a hover. Client y 10 is below the strip, so
             // nothing is picked up here.
             qCUIDragEvent oBelow(*pA, qCInt2(130, 10), oData, true, false);
             pA->OnDragEvent(oBelow);
             EXPECT_FALSE(oBelow.m_bAccept);
             EXPECT_FALSE(oData.HasItems());
             qCUIDragEvent oBegin(*pA, qCInt2(130, -5), oData, true, false);
             pA->OnDragEvent(oBegin);
             EXPECT_TRUE(oBegin.m_bAccept);
             ASSERT_EQ(1u, oData.m_vItems.GetLength());
             EXPECT_EQ(pA->GetFirstChild(), oData.m_vItems[0].m_pObject);
             // Dropping on the dock that holds the tab is refused; elsewhere accepted.
             qCUIDragEvent oOwn(*pA, qCInt2(50, 50), oData, false, true);
             pA->OnDragEvent(oOwn);
             EXPECT_FALSE(oOwn.m_bAccept);
             EXPECT_EQ("t0* t2", Tabs(*pA));
             // A hover only answers whether a drop would be taken. B accepts, but its tabs are
             // unchanged, although oData still carries t0.
             qCUIDragEvent oOther(*pB, qCInt2(50, 50), oData, false, false);
             pB->OnDragEvent(oOther);
             EXPECT_TRUE(oOther.m_bAccept);
             EXPECT_EQ("t1*", Tabs(*pB));
             pA->DestroyAndDelete();
             pB->DestroyAndDelete();
         }},
        {"a vetoing tab refuses the middle click and cancels its render window's closing",
         [&]
         {
             qCUIDockTabWindow* const p = qCUIDockTabWindow::CreateFloatingDock(m_oMgr, qCUInt2(400, 300));
             AddTab(*p, "plain");
             AddTab(*p, "veto", new qCDockTestVetoWindow());
             qCDockTestVetoWindow::ms_bAllowClose = false;
             qIRenderWindow& roWindow = *p->m_pRenderWindow;
             qCRenderWindowClosing oClosing{roWindow};
             // Calling the signal directly stands for the user closing the window. One vetoing tab
             // is enough to cancel, although "plain" has no objection.
             roWindow.m_oClosingSignal.Call(oClosing);
             EXPECT_TRUE(oClosing.m_bCancel);
             EXPECT_FALSE(p->ConfirmTabClose(*p->GetFirstChild()->GetNextSibling()));
             EXPECT_FALSE(roMgr.ConfirmAllTabClose());
             // A press alone, at x 130 on the second tab; the refusal leaves that tab in place and
             // active.
             m_oMgr._InjectMouseInformation(*p->m_pDesktop, qCInt2(130, 10), BuildStatus(qSUiFrame::M, 0));
             EXPECT_EQ("plain veto*", Tabs(*p));
             // Set back to true before the row ends, both for the second half of this check and
             // for every later test.
             qCDockTestVetoWindow::ms_bAllowClose = true;
             qCRenderWindowClosing oAgain{roWindow};
             roWindow.m_oClosingSignal.Call(oAgain);
             EXPECT_FALSE(oAgain.m_bCancel);
             EXPECT_TRUE(roMgr.ConfirmAllTabClose());
         }},
        {"the closed notification sends every tab home or destroys it",
         [&]
         {
             roMgr.RegisterWindowType("Tool"_qs, "A"_qs, nullptr, ""_qs);
             roMgr.RegisterWindowType("Lost"_qs, "Nowhere"_qs, nullptr, ""_qs);
             qCUIDockTabWindow* const pA = AddDock(*m_pDesktop, "A");
             qCUIDockTabWindow* const p = qCUIDockTabWindow::CreateFloatingDock(m_oMgr, qCUInt2(400, 300));
             // Identifiers need not be unique: three windows named "Tool" share one type, and all
             // of them must reach A. The tabs to move are mixed with one to destroy and one to
             // keep, so the walk has to survive children leaving the list under it.
             AddTab(*p, "Tool");
             AddTab(*p, "Tool");
             AddTab(*p, "plain");
             AddTab(*p, "Tool");
             AddTab(*p, "Lost");
             // Held by reference beforehand, because the dock has let go of its m_pRenderWindow by
             // the time the signal returns.
             qIRenderWindow& roWindow = *p->m_pRenderWindow;
             roWindow.m_oClosedSignal.Call(roWindow);
             EXPECT_EQ("Tool Tool Tool*", Tabs(*pA));
             // A home that names no dock leaves the tab where it was.
             EXPECT_EQ("Lost*", Tabs(*p));
             EXPECT_EQ(nullptr, p->m_pRenderWindow);
             pA->DestroyAndDelete();
         }},
        {"an emptied dock collapses its sizeable container once and re-expands it",
         [&]
         {
             qCUISizeableWindow* const pSizeable = new qCUISizeableWindow();
             m_pDesktop->AddChild(*pSizeable);
             pSizeable->Dock(qCUISizeableWindow::Left, 300, 0);
             qCUIDockTabWindow* const p = AddDock(*pSizeable, "A");
             qCUIWindow* const pTab = AddTab(*p, "t0");
             Draw();
             EXPECT_EQ(300, pSizeable->GetWidth());
             // Only detached, not destroyed: the same window comes back as a tab further down.
             p->RemoveChild(*pTab);
             Draw();
             EXPECT_EQ(8, pSizeable->GetWidth());
             // The flag records that the dock did the collapsing. While it is set an empty dock
             // does not collapse its container again, so the opening by hand below survives the
             // next draw.
             EXPECT_TRUE(p->m_bCollapsedContainer);
             pSizeable->ToggleCollapse();   // opened by hand while empty: left so
             Draw();
             EXPECT_EQ(300, pSizeable->GetWidth());
             // Closed by hand this time, but the flag is still set, so the returning tab opens the
             // container to its 300 pixels again.
             pSizeable->ToggleCollapse();
             p->AddTab(*pTab, true);
             Draw();
             EXPECT_EQ(300, pSizeable->GetWidth());
             EXPECT_FALSE(p->m_bCollapsedContainer);
             pSizeable->DestroyAndDelete();
         }},
        {"an emptied dock in a splitter's kept pane collapses the splitter",
         [&]
         {
             qCUISplitterWindow* const pSplitter = new qCUISplitterWindow();
             m_pDesktop->AddChild(*pSplitter);
             pSplitter->SetSize(600, 400, true);
             // The dock is empty from the start, so the first draw already collapses the splitter.
             // The first tab brings the pane back to 200 pixels.
             qCUIDockTabWindow* const p = AddDock(*pSplitter->m_pFirstPane, "A");
             Draw();
             EXPECT_TRUE(pSplitter->IsCollapsed());
             AddTab(*p, "t0");
             Draw();
             EXPECT_EQ(200, pSplitter->m_pFirstPane->GetWidth());
             pSplitter->DestroyAndDelete();
         }},
        {"a kept pane dragged to 5 pixels is not closed when a tab comes back",
         [&]
         {
             qCUISplitterWindow* const pSplitter = new qCUISplitterWindow();
             m_pDesktop->AddChild(*pSplitter);
             pSplitter->SetSize(600, 400, true);
             qCUIDockTabWindow* const p = AddDock(*pSplitter->m_pFirstPane, "A");
             pSplitter->m_pFirstPane->SetWidth(5);
             pSplitter->UpdatePanesSize();
             Draw();
             // The upkeep sets the flag although the pane keeps its 5 pixels. When the tab
             // returns, the flag must be cleared without touching the pane, as the width of 5
             // shows.
             EXPECT_TRUE(p->m_bCollapsedContainer);
             EXPECT_EQ(5, pSplitter->m_pFirstPane->GetWidth());
             AddTab(*p, "t0");
             Draw();
             EXPECT_EQ(5, pSplitter->m_pFirstPane->GetWidth());
             EXPECT_FALSE(p->m_bCollapsedContainer);
             pSplitter->DestroyAndDelete();
         }},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        // Emptied for each row, so RenderLogHas only sees calls made by that row.
        m_oRenderLog.m_s.clear();
        // An ASSERT that fails inside a row returns from its lambda only, and the following rows
        // still run.
        r.m_fRun();
        // Two rows register "Tool". Lookups take the first match, so a record left over would hide
        // the later one.
        roMgr.ClearRegistrations();
    }
}

TEST_F(qCDockTest, UpkeepKeepsOneTabAndTheTitle)
{
    qCUIDockTabWindow* const p = qCUIDockTabWindow::CreateFloatingDock(m_oMgr, qCUInt2(400, 300));
    AddTab(*p, "t0");
    AddTab(*p, "t1");
    // Forces a second visible tab next to t1. The draw keeps the first visible one, so t0 wins and
    // its name becomes the window's title.
    p->GetFirstChild()->_SetVisible(true, true);
    DrawDesktop(*p->m_pDesktop);
    EXPECT_EQ("t0* t1", Tabs(*p));
    EXPECT_TRUE(RenderLogHas("SetTitle t0"));
    // With the log emptied, the second draw shows that an unchanged title is not set again.
    m_oRenderLog.m_s.clear();
    DrawDesktop(*p->m_pDesktop);
    EXPECT_FALSE(RenderLogHas("SetTitle t0"));
}

// Cached types follow the registry: a cleared record is never answered.
TEST_F(qCDockTest, TypeCacheFollowsTheRegistry)
{
    qCUIDockTabWindowMgr& roMgr = *qCUIDockTabWindowMgr::Get();
    roMgr.RegisterWindowType("Tool"_qs, "A"_qs, nullptr, ""_qs);
    qCUIWindow oWindow;
    oWindow.SetIdentifier("Tool");
    // The first lookup goes by identifier and stores the record in the window; the later ones can
    // take it from there.
    qCUIDockTabWindowMgr::qSWndTypeInfo* const pFirst = roMgr.FindTypeFromWindow(oWindow);
    ASSERT_TRUE(pFirst);
    EXPECT_EQ(pFirst, oWindow.m_pDockType);
    for (int i = 0; i < 40; ++i)   // growth of the registry moves no record
        roMgr.RegisterWindowType("Other"_qs, ""_qs, nullptr, ""_qs);
    EXPECT_EQ(pFirst, roMgr.FindTypeFromWindow(oWindow));
    EXPECT_STREQ("A", roMgr.FindTypeFromWindow(oWindow)->m_sHomeDockId.m_sz);
    roMgr.ClearRegistrations();
    // The window still holds the old pointer and the name "Tool", but no live record matches
    // either, so the answer is null.
    EXPECT_EQ(nullptr, roMgr.FindTypeFromWindow(oWindow));
    // The cleared record still occupies its memory, so the new one has another address and the
    // window's old pointer cannot be taken for it. The lookup by name then finds home B.
    roMgr.RegisterWindowType("Tool"_qs, "B"_qs, nullptr, ""_qs);
    ASSERT_TRUE(roMgr.FindTypeFromWindow(oWindow));
    EXPECT_STREQ("B", roMgr.FindTypeFromWindow(oWindow)->m_sHomeDockId.m_sz);
    oWindow.SetIdentifier("");
    qCUIWindow oAnonymous;
    EXPECT_EQ(nullptr, roMgr.FindTypeFromWindow(oAnonymous));
}

TEST_F(qCDockTest, LookupsWalkDocksThenTabs)
{
    qCUIDockTabWindowMgr& roMgr = *qCUIDockTabWindowMgr::Get();
    qCUIDockTabWindow* const pA = AddDock(*m_pDesktop, "A");
    qCUIDockTabWindow* const pB = AddDock(*m_pDesktop, "B");
    AddTab(*pA, "plain");
    qCUIWindow* const pState = AddTab(*pB, "s1", new qCDockTestStateWindow());
    qCUIWindow* const pState2 = AddTab(*pB, "s2", new qCDockTestStateWindow());
    // The type's id is "s1" while its class fits both state windows: lookups by class and by
    // identifier are separate.
    roMgr.RegisterWindowType("s1"_qs, ""_qs, qCTRegisterClass<qCDockTestStateWindow>::MetaClass(), ""_qs);
    EXPECT_EQ(pB, roMgr.FindDockById("B"_qs));
    EXPECT_EQ(nullptr, roMgr.FindDockById("C"_qs));
    EXPECT_EQ(pState, roMgr.FindDockedWindow(*qCTRegisterClass<qCDockTestStateWindow>::MetaClass()));
    // Every tab is a qCUIWindow or derived from it, so the walk stops at the first tab of the
    // first dock.
    EXPECT_EQ(pA->GetFirstChild(), roMgr.FindDockedWindow(*qCTRegisterClass<qCUIWindow>::MetaClass()));
    qCTVector<qCUIWindow*> v;
    roMgr.FindAllDockedWindow(*qCTRegisterClass<qCDockTestStateWindow>::MetaClass(), v);
    ASSERT_EQ(2u, v.GetLength());
    EXPECT_EQ(pState2, v[1]);
    EXPECT_EQ(pState2, roMgr.FindDockedWindowById("s2"_qs));
    EXPECT_TRUE(roMgr.FindTypeFromWindowClass(*qCTRegisterClass<qCDockTestStateWindow>::MetaClass()));
    // Registering a derived class does not register its base: a type is found by its exact class
    // only.
    EXPECT_FALSE(roMgr.FindTypeFromWindowClass(*qCTRegisterClass<qCUIWindow>::MetaClass()));
    // s2 was added last and is active, so this has to switch the visible tab.
    roMgr.FocusDockedWindow(*pState);
    EXPECT_EQ("s1* s2", Tabs(*pB));
    pA->DestroyAndDelete();
    pB->DestroyAndDelete();
}

// Save: a docked dock with two tabs and a floating one; restore after the
// floating dock closed opens one with the saved id; states come back.
TEST_F(qCDockTest, LayoutSavesAndRestores)
{
    qCUIDockTabWindowMgr& roMgr = *qCUIDockTabWindowMgr::Get();
    // Only this type carries a class, so of the tabs below only the one named "State" is saved
    // with a class name and can be made again.
    roMgr.RegisterWindowType("State"_qs, ""_qs, qCTRegisterClass<qCDockTestStateWindow>::MetaClass(), ""_qs);
    qCUIDockTabWindow* const pDocked = AddDock(*m_pDesktop, "Main");
    qCDockTestStateWindow* const pState = new qCDockTestStateWindow();
    pState->m_iState = 42;
    AddTab(*pDocked, "State", pState);
    AddTab(*pDocked, "plain");
    qCUIDockTabWindow* const pFloating = qCUIDockTabWindow::CreateFloatingDock(m_oMgr, qCUInt2(400, 300));
    pFloating->m_pRenderWindow->SetOuterScreenPos(qCInt2(30, 40));
    AddTab(*pFloating, "loose");
    // Copied, because the dock is destroyed before the id is needed again.
    qCTString<char> const sFloatingId = pFloating->m_sIdentifier;

    qCUiDockLayout oLayout;
    roMgr.SaveLayout(oLayout);
    // The count holds only if every earlier test has destroyed its docks, since the manager lists
    // all docks of the process.
    ASSERT_EQ(2u, oLayout.m_oDocks.GetLength());
    qCUiDockLayoutDock const& roMain = oLayout.m_oDocks[0];
    EXPECT_STREQ("Main", roMain.m_sId.m_sz);
    EXPECT_FALSE(roMain.m_bFloating);
    EXPECT_EQ(qCIntRect(0, 0, 0, 0), roMain.m_oRect);
    ASSERT_EQ(2u, roMain.m_oTabs.GetLength());
    EXPECT_STREQ("qCDockTestStateWindow", roMain.m_oTabs[0].m_sClassName.m_sz);
    EXPECT_STREQ("State", roMain.m_oTabs[0].m_sId.m_sz);
    EXPECT_NE(nullptr, std::strstr(roMain.m_oTabs[0].m_sState.m_sz, "State=42"));
    // "plain" has no type and no save access, so only its identifier is stored.
    EXPECT_STREQ("", roMain.m_oTabs[1].m_sClassName.m_sz);
    EXPECT_STREQ("", roMain.m_oTabs[1].m_sState.m_sz);
    qCUiDockLayoutDock const& roFloat = oLayout.m_oDocks[1];
    EXPECT_TRUE(roFloat.IsFloating());
    EXPECT_TRUE(roFloat.m_bFloating);
    EXPECT_EQ(0, std::strncmp(roFloat.m_sId.m_sz, "FLT~{", 5));
    // The position is the one set above and the size the one asked for at creation.
    EXPECT_EQ(qCIntRect(30, 40, 400, 300), roFloat.m_oRect);

    // Through the stored form and back.
    std::string const sText = SaveText(oLayout);
    qCUiDockLayout oLoaded;
    ASSERT_TRUE(qUiLoadObject(sText, oLoaded, false));
    // Loads the binary form into the object already filled from text, so a load that appended
    // instead of replacing would show up in the comparison below.
    ASSERT_TRUE(qUiLoadObject(SaveBinary(oLayout), oLoaded, true));
    EXPECT_EQ(sText, SaveText(oLoaded));

    // The floating dock closes; the state changes; then restore.
    m_oWindows.m_vWindows[0]->m_oClosedSignal.Call(*m_oWindows.m_vWindows[0]);
    m_oWindows.m_vWindows[0]->Close();
    // The old window's number now differs from the saved 42, so the checks can tell whether the
    // restore wrote into the old window or into the new one.
    pState->m_iState = 7;
    roMgr.RestoreLayout(oLoaded, m_oMgr);
    // A class name always makes a new window: the first dock gains one.
    EXPECT_EQ("State plain State*", Tabs(*pDocked));
    // "plain" was found in its place and not added again, so the new window is the third child.
    qCDockTestStateWindow* const pNew = static_cast<qCDockTestStateWindow*>(pDocked->GetFirstChild()->GetNextSibling()->GetNextSibling());
    EXPECT_EQ(42, pNew->m_iState);
    EXPECT_EQ(7, pState->m_iState);
    // The closed window stays in the list, so two means that exactly one was opened.
    ASSERT_EQ(2u, m_oWindows.m_vWindows.size());
    qCUIDockTabWindow* const pReopened = roMgr.FindDockById(sFloatingId);
    ASSERT_TRUE(pReopened);
    EXPECT_TRUE(pReopened->m_pRenderWindow);
    // "loose" was destroyed with its dock: an id alone finds nothing.
    EXPECT_EQ("", Tabs(*pReopened));
    pDocked->DestroyAndDelete();
}

// Unknown classes, classes no type names and ids naming nothing are skipped;
// an id found in another dock moves here.
TEST_F(qCDockTest, RestoreSkipsWhatItCannotFind)
{
    qCUIDockTabWindowMgr& roMgr = *qCUIDockTabWindowMgr::Get();
    qCUIDockTabWindow* const pA = AddDock(*m_pDesktop, "A");
    qCUIDockTabWindow* const pB = AddDock(*m_pDesktop, "B");
    AddTab(*pB, "mover");
    AddTab(*pA, "stay");
    // Makes "stay" the active tab, so that the star on "mover" afterwards shows that the move also
    // activates the tab.
    pA->HideAllBut(*pA->GetFirstChild());
    qCUiDockLayout oLayout;
    qCUiDockLayoutDock& roDock = oLayout.m_oDocks.AddParam();
    roDock.m_sId = "A";
    // The rows are, in order: an unknown class; a known class no type names; the base class, also
    // without a type; an id found nowhere; a tab to fetch from B; a tab already here; and a row
    // with neither name. Only "mover" may change anything.
    char const* aaszTabs[][2] = {{"qCNoSuchClass", "x"},   {"qCDockTestStateWindow", "y"}, {"qCUIWindow", "z"},
                                 {"", "nothing"},          {"", "mover"},                  {"", "stay"},
                                 {"", ""}};
    for (auto const& r : aaszTabs)
    {
        qCUiDockLayoutTab& roTab = roDock.m_oTabs.AddParam();
        roTab.m_sClassName = r[0];
        roTab.m_sId = r[1];
        // Every row has a state, so a row that found no window must be dropped before the state is
        // loaded, or a null window would be used.
        roTab.m_sState = "not an object file";
    }
    roMgr.RestoreLayout(oLayout, m_oMgr);
    EXPECT_EQ("stay mover*", Tabs(*pA));
    EXPECT_EQ("", Tabs(*pB));
    EXPECT_TRUE(m_oWindows.m_vWindows.empty());
    pA->DestroyAndDelete();
    pB->DestroyAndDelete();
}

// A tab stored with minor 0 has no state: the record ends after its id.
TEST_F(qCDockTest, MinorZeroTabHasNoState)
{
    qCUiDockLayout oLayout;
    qCUiDockLayoutDock& roDock = oLayout.m_oDocks.AddParam();
    roDock.m_sId = "A";
    roDock.m_oTabs.AddParam().m_sId = "first";
    roDock.m_oTabs[0].m_sState = "kept";
    std::string const sText = SaveText(oLayout);
    // Marks the tab class as minor 0; the next line takes out the state string, which a record of
    // that minor does not have.
    std::string sOld = Replace(sText, "qCUiDockLayoutTab[95271265](1.1)", "qCUiDockLayoutTab[95271265](1.0)");
    sOld = Replace(sOld, "s|=kept\n", "");
    // Fails when neither replacement found its text, which would otherwise leave the current form
    // under test.
    ASSERT_NE(sText, sOld);
    qCUiDockLayout oLoaded;
    ASSERT_TRUE(qUiLoadObject(sOld, oLoaded, false)) << sOld;
    ASSERT_EQ(1u, oLoaded.m_oDocks.GetLength());
    ASSERT_EQ(1u, oLoaded.m_oDocks[0].m_oTabs.GetLength());
    EXPECT_STREQ("first", oLoaded.m_oDocks[0].m_oTabs[0].m_sId.m_sz);
    EXPECT_STREQ("", oLoaded.m_oDocks[0].m_oTabs[0].m_sState.m_sz);
}

// The strip: the active tab's light band and white outline, an inactive
// tab's black outline and baseline, a type icon shifting the label by 20.
TEST_F(qCDockTest, StripDrawsTabs)
{
    qCUIDockTabWindowMgr::Get()->RegisterWindowType("Icon"_qs, ""_qs, nullptr, "Editor/Icon/Document-icon.png"_qs);
    qCUIDockTabWindow* const p = AddDock(*m_pDesktop, "A");
    // Moved away from the origin, so a drawing call that forgot the dock's position would give
    // other coordinates in the golden text.
    p->_SetPosition(qCInt2(10, 30));
    p->SetSize(300, 100, true);
    AddTab(*p, "Icon");
    AddTab(*p, "Plain");
    m_o2d.m_bLogQuads = true;
    // Lets the log name quads drawn with this texture "quad icon", which the filter below picks
    // out. The type is at index 0, as the only one registered.
    m_o2d.m_pNamedTexture = qCUIDockTabWindowMgr::Get()->GetType(0)->m_oIcon.Get();
    m_o2d.m_szTextureName = "icon";
    m_oLog.m_vLines.clear();
    Draw();
    m_o2d.m_bLogQuads = false;
    std::string s;
    // Keeps rectangles, lines, clips and the icon's quads, so a change to any other kind of
    // drawing call leaves the golden text alone.
    for (std::string const& r : m_oLog.m_vLines)
        if (r.rfind("rect", 0) == 0 || r.rfind("line", 0) == 0 || r.rfind("clip", 0) == 0 ||
            r.rfind("quad icon", 0) == 0)
            s += r + "\n";
    p->DestroyAndDelete();
    ExpectGolden("dock_strip_draw", s);
}

// Vectors of records: the older container header is read, a count past
// 1,000,000 fails the load.
TEST_F(qCDockTest, LayoutVectorsKeepTheirLimits)
{
    qCUiDockLayout oLayout;
    oLayout.m_oDocks.AddParam().m_sId = "A";
    oLayout.m_oDocks[0].m_oTabs.AddParam().m_sId = "t";
    std::string const sText = SaveText(oLayout);
    qCUiDockLayout oLoaded;
    // The older header, and the end marker it announces after the elements.
    std::string sLegacy = Replace(sText, "u|Vector.Length=1\nVector[0]=C2",
                                  "u|=2864386321\ns|ClassName=qISerializable\nu|=1\nu|=0\n"
                                  "u|Vector.Length=1\nVector[0]=C2");
    ASSERT_NE(sText, sLegacy);
    // The last closing brace is that of the layout object. The end marker has to stand before it,
    // after the last dock, so the brace is cut off and written again behind the marker.
    sLegacy = sLegacy.substr(0, sLegacy.rfind('}')) + "u|End=0\n}\n";
    ASSERT_TRUE(qUiLoadObject(sLegacy, oLoaded, false)) << sLegacy;
    ASSERT_EQ(1u, oLoaded.m_oDocks.GetLength());
    EXPECT_STREQ("A", oLoaded.m_oDocks[0].m_sId.m_sz);
    // The pattern names class C2, the dock, so the vector of docks is changed and the vector of
    // tabs is not.
    std::string const sHuge = Replace(sText, "u|Vector.Length=1\nVector[0]=C2", "u|Vector.Length=1000001\nVector[0]=C2");
    ASSERT_NE(sText, sHuge);
    EXPECT_FALSE(qUiLoadObject(sHuge, oLoaded, false));
    std::string const sLimit = Replace(sText, "u|Vector.Length=1\nVector[0]=C2", "u|Vector.Length=1000000\nVector[0]=C2");
    EXPECT_FALSE(qUiLoadObject(sLimit, oLoaded, false));   // the text holds one record, not a million
    // The unchanged text still loads into the same object, so the two failures left nothing behind
    // that disturbs a later load.
    EXPECT_TRUE(qUiLoadObject(sText, oLoaded, false));
    ASSERT_EQ(1u, oLoaded.m_oDocks.GetLength());
    EXPECT_STREQ("t", oLoaded.m_oDocks[0].m_oTabs[0].m_sId.m_sz);
}

// A tab holding a dock, or a dock that is itself a tab: moving the outer one
// into the inner dock would make a window its own ancestor. A drop there is
// refused and a layout naming it is skipped; the tree stays as it was.
TEST_F(qCDockTest, ATabNeverMovesIntoADockInsideItself)
{
    qCUIDockTabWindowMgr& roMgr = *qCUIDockTabWindowMgr::Get();
    qCUIDockTabWindow* const pOuter = AddDock(*m_pDesktop, "Outer");
    qCUIWindow* const pHolder = AddTab(*pOuter, "holder");
    qCUIDockTabWindow* const pInner = AddDock(*pHolder, "Inner");
    // The tree is now Outer with the children holder and Self, and holder with the dock Inner
    // inside it. AddDock attaches with AddChild, not AddTab, so Self does not hide holder; that is
    // why both have a star further down.
    qCUIDockTabWindow* const pSelf = AddDock(*pOuter, "Self");
    AddTab(*pInner, "leaf");
    struct qSCase
    {
        char const* m_szName;
        qCUIWindow* m_pDragged;
        qCUIDockTabWindow* m_pTarget;
    };
    qSCase const aCases[] = {
        {"the holder onto the dock it holds", pHolder, pInner},
        {"a dock onto itself", pSelf, pSelf},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qCUiDragData oData;
        // Typed as qCUIWindow even when the dragged window is a dock, so the target has to
        // recognise itself by the object and not by its type.
        oData.m_vItems.AddParam(qCTypedPtr(r.m_pDragged, qCTRegisterClass<qCUIWindow>::MetaClass()));
        qCUIDragEvent oOver(*r.m_pTarget, qCInt2(50, 50), oData, false, false);
        r.m_pTarget->OnDragEvent(oOver);
        ASSERT_FALSE(oOver.m_bAccept);      // the drop below would loop in the tree
        qCUIDragEvent oDrop(*r.m_pTarget, qCInt2(50, 50), oData, false, true);
        r.m_pTarget->OnDragEvent(oDrop);
        EXPECT_FALSE(oDrop.m_bAccept);
        EXPECT_EQ(pOuter, r.m_pDragged->m_pParent);

        qCUiDockLayout oLayout;
        qCUiDockLayoutDock& roDock = oLayout.m_oDocks.AddParam();
        roDock.m_sId = r.m_pTarget->m_sIdentifier;
        // No class name, so the restore looks for an existing window with this id and would move
        // it, the same step the drop tries.
        roDock.m_oTabs.AddParam().m_sId = r.m_pDragged->m_sIdentifier;
        roMgr.RestoreLayout(oLayout, m_oMgr);
        EXPECT_EQ(pOuter, r.m_pDragged->m_pParent);
    }
    // Nor is it sent home to such a dock when it closes.
    roMgr.RegisterWindowType("holder"_qs, "Inner"_qs, nullptr, ""_qs);
    // The home dock exists but lies inside the closing tab, so the tab can neither go there nor be
    // destroyed; it stays in Outer.
    pOuter->HandleChildTabClosed(*pHolder);
    EXPECT_EQ(pOuter, pHolder->m_pParent);
    EXPECT_EQ("holder* Self*", Tabs(*pOuter));
    EXPECT_EQ("leaf*", Tabs(*pInner));
    EXPECT_EQ(pHolder, pInner->m_pParent);
    // A tab of another dock is still taken.
    qCUiDragData oData;
    // The leaf lies in Inner and does not contain Self, so this move closes no loop. It shows that
    // the refusals above come from the tree and not from the drop itself.
    oData.m_vItems.AddParam(qCTypedPtr(pInner->GetFirstChild(), qCTRegisterClass<qCUIWindow>::MetaClass()));
    qCUIDragEvent oDrop(*pSelf, qCInt2(50, 50), oData, false, true);
    pSelf->OnDragEvent(oDrop);
    EXPECT_TRUE(oDrop.m_bAccept);
    EXPECT_EQ("leaf*", Tabs(*pSelf));
    pOuter->DestroyAndDelete();
}

// When the back end cannot open a render window, the tab a right click would
// undock stays in its dock rather than being destroyed.
TEST_F(qCDockTest, UndockingWithoutARenderWindowKeepsTheTab)
{
    qCUIDockTabWindow* const p = AddDock(*m_pDesktop, "A");
    AddTab(*p, "t0");
    AddTab(*p, "t1");
    m_oWindows.m_bRefuse = true;
    Click(qCInt2(130, 15), qSUiFrame::R);
    m_oWindows.m_bRefuse = false;
    // The window was asked for, so the click did reach the undocking and was not ignored.
    EXPECT_TRUE(RenderLogHas("AddRenderWindow 800 600"));
    EXPECT_TRUE(m_oWindows.m_vWindows.empty());
    EXPECT_EQ("t0 t1*", Tabs(*p));
    // The same click works once windows can be opened, so the failed attempt left the tab and the
    // dock in working order.
    Click(qCInt2(130, 15), qSUiFrame::R);
    EXPECT_EQ("t0", Tabs(*p));
    ASSERT_EQ(1u, m_oWindows.m_vWindows.size());
    p->DestroyAndDelete();
}

// A saved rectangle moves and sizes the new floating dock's render window
// only when it lies in a display and has a size: a negative one would reach
// the window as a huge unsigned size.
TEST_F(qCDockTest, RestoreTakesTheSavedRectangleOnlyWhenItFitsADisplay)
{
    std::vector<Pf::FakeDisplay> const vDisplays = {{"Main", 0, 0, 1920, 1080, 60, 4, {}}};
    // Only the address of the vector is handed over, so it is withdrawn at the end of the test
    // before the vector goes away.
    Pf::SetFakeDisplays(&vDisplays);
    struct qSCase
    {
        qCIntRect m_oSaved;
        qCInt2 m_i2Pos;
        qCUInt2 m_u2Size;
    };
    // The display covers x 0 to 1920. The first rectangle lies inside it and is used as saved. The
    // next two fail the test for a positive size, the second of them by its width of 0 alone. The
    // last would reach 1900 + 640 = 2540. Each refused one leaves the window at (0, 0) with the
    // 800 x 600 it was created with.
    qSCase const aCases[] = {
        {qCIntRect(100, 200, 640, 480), qCInt2(100, 200), qCUInt2(640, 480)},
        {qCIntRect(300, 300, -50, -50), qCInt2(0, 0), qCUInt2(800, 600)},
        {qCIntRect(300, 300, 0, 10), qCInt2(0, 0), qCUInt2(800, 600)},
        {qCIntRect(1900, 0, 640, 480), qCInt2(0, 0), qCUInt2(800, 600)},   // past the display's right edge
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(testing::Message() << r.m_oSaved.m_i2TopLeft.m_iX << " " << r.m_oSaved.m_i2Size.m_iX);
        qCUiDockLayout oLayout;
        qCUiDockLayoutDock& roDock = oLayout.m_oDocks.AddParam();
        roDock.m_sId = "FLT~restored";
        roDock.m_bFloating = true;
        roDock.m_oRect = r.m_oSaved;
        qCUIDockTabWindowMgr::Get()->RestoreLayout(oLayout, m_oMgr);
        ASSERT_FALSE(m_oWindows.m_vWindows.empty());
        qCDockTestRenderWindow& roWindow = *m_oWindows.m_vWindows.back();
        EXPECT_EQ(r.m_i2Pos, roWindow.GetOuterScreenPos());
        EXPECT_EQ(r.m_u2Size, roWindow.GetPixelSize());
        // Closing destroys the dock and so unregisters its id. Otherwise the next round would find
        // "FLT~restored", use it as it stands and not look at the rectangle.
        roWindow.Close();
    }
    Pf::SetFakeDisplays(nullptr);
}

// Layouts written by hand, every field its own value, so a swap of two
// fields in the stored order fails: at minor 1 a tab ends with its state, at
// minor 0 it ends after its id and the next tab follows at once.
TEST_F(qCDockTest, HandWrittenLayoutsLoadFieldByField)
{
    std::string const sHead = "//QPROJECT qCTextSaver\n//V1.12\n//FLAGS=0\n*Classes=4\n"
                              "*Class0=qCUiDockLayout[95271267](1.0)<[1941868]\n*Class1=qISerializable[1941868](1.0)\n"
                              "*Class2=qCUiDockLayoutDock[95271266](1.0)<[1941868]\n";
    // Shared by both files: one floating dock and the announcement of two tabs. The four numbers
    // of the rectangle all differ, so position and size, or x and y, cannot be mixed up unnoticed.
    std::string const sDock = "*Objects=0\nObject=C0\n{\nu|Vector.Length=1\nVector[0]=C2\n{\ns|=dock\nb|=1\n"
                              "i|=11\ni|=22\ni|=33\ni|=44\nu|Vector.Length=2\n";
    // The second tab has an empty class name, which shows that an empty string still takes its
    // place in the order and does not shift the id into it.
    std::string const sMinor1 = sHead + "*Class3=qCUiDockLayoutTab[95271265](1.1)<[1941868]\n" + sDock +
                                "Vector[0]=C3\n{\ns|=qCTabClass\ns|=tab\ns|=state\n}\n"
                                "Vector[1]=C3\n{\ns|=\ns|=next\ns|=more\n}\n}\n}\n";
    // Differs from the file above in the minor of the tab class and in the missing state strings,
    // so a reader that ignored the minor would run into the closing brace.
    std::string const sMinor0 = sHead + "*Class3=qCUiDockLayoutTab[95271265](1.0)<[1941868]\n" + sDock +
                                "Vector[0]=C3\n{\ns|=qCTabClass\ns|=tab\n}\n"
                                "Vector[1]=C3\n{\ns|=\ns|=next\n}\n}\n}\n";
    struct qSCase
    {
        std::string const& m_rsFile;
        char const* m_szState0;
        char const* m_szState1;
    };
    qSCase const aCases[] = {{sMinor1, "state", "more"}, {sMinor0, "", ""}};
    for (qSCase const& r : aCases)
    {
        // A new layout for each file, so a state from the first cannot remain and pass for one
        // read from the second.
        qCUiDockLayout oLayout;
        ASSERT_TRUE(qUiLoadObject(r.m_rsFile, oLayout, false)) << r.m_rsFile;
        ASSERT_EQ(1u, oLayout.m_oDocks.GetLength());
        qCUiDockLayoutDock const& roDock = oLayout.m_oDocks[0];
        EXPECT_STREQ("dock", roDock.m_sId.m_sz);
        EXPECT_TRUE(roDock.m_bFloating);
        EXPECT_EQ(qCIntRect(11, 22, 33, 44), roDock.m_oRect);
        ASSERT_EQ(2u, roDock.m_oTabs.GetLength());
        EXPECT_STREQ("qCTabClass", roDock.m_oTabs[0].m_sClassName.m_sz);
        EXPECT_STREQ("tab", roDock.m_oTabs[0].m_sId.m_sz);
        EXPECT_STREQ(r.m_szState0, roDock.m_oTabs[0].m_sState.m_sz);
        EXPECT_STREQ("", roDock.m_oTabs[1].m_sClassName.m_sz);
        EXPECT_STREQ("next", roDock.m_oTabs[1].m_sId.m_sz);
        EXPECT_STREQ(r.m_szState1, roDock.m_oTabs[1].m_sState.m_sz);
    }
}
