// UI commands and the command bar over the recording harness: when commands
// run, the shortcut's liveness from the focus, the toolbar rows and their
// states, the button paint, the help page.
#include "Common/Ui/qUICommandBar.h"

#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qDocWriter.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIEdit.h"
#include "Common/Ui/qUIMenu.h"
#include "Common/Ui/qUIPictureButton.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
// Exercises commands and the command bar without a real window or keyboard. Slot registers a
// command whose call logs "run " and its name, Key feeds one input frame to the module, and Runs
// condenses the log to a string such as "Go;Go;" that tests compare. Larger results, such as
// toolbar states, paint output and help rows, are collected as text and checked against golden
// files. The input module's action list is shared between tests, so the fixture empties it on the
// way out.
class qCCommandTest : public qCUiTest
{
public:
    ~qCCommandTest() override
    {
        // Destroying the bar's commands takes their actions out first; the loop then removes what
        // other owners left. It asks for the first element again each time, because the one just
        // handled is no longer in the list.
        m_oBar.Clear();
        while (!qCInputModule::GetKeyActions().IsEmpty())
            qCInputModule::GetKeyActions().GetFirst()->RemoveFromModule();
    }
    // Key type 0 means no shortcut, so by default a test command can be run from code or from its
    // button alone.
    qCUiSlotCommand* Slot(char const* a_szName, char const* a_szCategory, qSInputKey::EType a_eKey = qSInputKey::EType(0),
                          unsigned int a_uModifiers = 0, bool a_bShown = true)
    {
        qCUiSlotCommand* const p = m_oBar.RegisterSlotCommand(qCTStr<char>(a_szName), qCTStr<char>(a_szCategory), ""_qs,
                                                              a_eKey, a_uModifiers, a_bShown);
        // The call is bound after registration, so nothing is logged for a run that happens inside
        // RegisterSlotCommand.
        p->m_oExecuteCall = qCUiSlotCommand::tExecuteCall(this, &qCCommandTest::OnRun);
        return p;
    }
    void OnRun(qCUiSlotCommand& a_ro) { m_oLog.Add(std::string("run ") + a_ro.GetName().m_sz); }
    // One input frame: the key goes down (or up), the module runs its actions.
    void Key(qSInputKey::EType a_eKey, bool a_bDown)
    {
        a_bDown ? g_oInputsModule._SetKeyDown(a_eKey) : g_oInputsModule._SetKeyUp(a_eKey);
        // The clock moves on by 0.1 before the module updates, so a press and its release fall
        // into separate frames with different times.
        m_tInput.Increment(0.1f);
        g_oInputsModule._UpdateModule(m_tInput);
    }
    std::string Runs() const
    {
        std::string s;
        // Other log lines, such as those of recording windows, are passed over. rfind with
        // position 0 is a prefix test, and substr(4) drops "run ", turning "run Go" into "Go;".
        for (std::string const& r : m_oLog.m_vLines)
            if (r.rfind("run ", 0) == 0)
                s += r.substr(4) + ";";
        return s;
    }

    // Owns the commands that Slot returns, so those pointers are dead after Clear.
    qCUICommandBar m_oBar;
    // Kept between calls to Key so that input time keeps growing within a test.
    qSTime m_tInput;
};

// Five attempts and two expected runs: the first Execute, and the ForceExecute under the modal
// window. The two attempts while disabled and the plain Execute under the modal window must leave
// no trace.
TEST_F(qCCommandTest, SlotCommandRunsOnlyWhenEnabledAndForceIgnoresModals)
{
    qCUiSlotCommand* const p = Slot("Go", "Tools");
    p->Execute();
    p->SetEnabled(false);
    p->Execute();
    p->ForceExecute();   // disabled: its owner said the call must not run now
    p->SetEnabled(true);
    qCUIWindow* const pModal = m_pDesktop->AddWindow();
    // Entering the window in the manager's list is enough for HasTopModal to report it, so no real
    // dialog has to be opened.
    m_oMgr.m_vpModalWindows.AddParam(pModal);
    p->Execute();        // blocked by the modal window
    p->ForceExecute();   // not blocked
    m_oMgr.m_vpModalWindows.Clear();
    EXPECT_EQ(Runs(), "Go;Go;");
}

// Run counts its calls, which proves that the invocation reached this object; Two is there for its
// signature and is never called.
struct SReflexiveTarget
{
    int m_iRuns = 0;
    void Run() { ++m_iRuns; }
    void Two(int, int) {}
};

// Expects two runs out of three attempts. The first Execute comes before SetMethod and has nothing
// to invoke; the later Execute and ForceExecute both go through, though the command is disabled
// and a modal window is up, since ForceExecute falls back to DoExecute here.
TEST_F(qCCommandTest, ReflexiveCommandIgnoresEnabledAndModalsAndWritesItsScriptLine)
{
    SReflexiveTarget oTarget;
    qCTMetaMethod<SReflexiveTarget, void> oRun(&SReflexiveTarget::Run);
    oRun.SetName("Run"_qs);
    qCTMetaMethod<SReflexiveTarget, void, int, int> oTwo(&SReflexiveTarget::Two);
    oTwo.SetName("Two"_qs);
    // The script line takes its argument names from these objects, so they are named before a line
    // is written.
    oTwo.m_vpArguments[0]->SetName("a"_qs);
    oTwo.m_vpArguments[1]->SetName("b"_qs);

    qCUiReflexiveCommand* const p = m_oBar.RegisterReflexiveCommand("Run"_qs, "Tools"_qs, ""_qs, qSInputKey::EType(0), 0);
    qCTString<char> sScript;
    p->DoWriteScript(sScript);
    EXPECT_STREQ(sScript.m_sz, "");   // nothing to invoke yet
    p->Execute();
    p->SetMethod(&oTarget, "obj", oRun);
    p->SetEnabled(false);
    qCUIWindow* const pModal = m_pDesktop->AddWindow();
    m_oMgr.m_vpModalWindows.AddParam(pModal);
    p->Execute();
    p->ForceExecute();
    m_oMgr.m_vpModalWindows.Clear();
    EXPECT_EQ(oTarget.m_iRuns, 2);

    struct SCase { qIMetaMethod const* m_p; char const* m_szLine; };
    qCUiSlotCommand oSlot;
    // DoWriteScript appends. The string is still empty from the unbound command above, so the
    // comparison sees this text alone.
    oSlot.DoWriteScript(sScript);
    EXPECT_STREQ(sScript.m_sz, "// Unscripted command ");
    for (SCase const& c : {SCase{&oRun, "obj.Run();"}, SCase{&oTwo, "obj.Two(a, b);"}})
    {
        // Setting a method again replaces the former one, which lets one command serve both cases.
        p->SetMethod(&oTarget, "obj", *c.m_p);
        // A fresh string for each case, as the second line would otherwise be appended to the
        // first.
        qCTString<char> s;
        p->DoWriteScript(s);
        EXPECT_STREQ(s.m_sz, c.m_szLine);
    }
}

// Follows a shortcut through its life: registered with a valid key, gated by the active flag,
// taken out when its key is cleared, and gone from the module once the bar destroys the command.
TEST_F(qCCommandTest, ShortcutsFollowTheBarAndSetKeyRegistersOnlyValidKeys)
{
    qCUiSlotCommand* const pPlain = Slot("Plain", "Tools", qSInputKey::KEY_A);
    qCUiSlotCommand* const pLive = Slot("Live", "Tools", qSInputKey::KEY_B);
    // Lets _ExecuteFromKey pass although the bar is inactive; the other command keeps the default
    // and must stay silent.
    pLive->m_bAlwaysLive = true;
    EXPECT_TRUE(pPlain->m_oKeyAction.IsInModule());
    EXPECT_STREQ(pPlain->m_oKeyAction.m_sName.m_sz, "Plain");
    EXPECT_STREQ(pPlain->m_oKeyAction.m_sCategory.m_sz, "Editor|Tools");

    m_oBar.UpdateAndExecute(m_tTime);   // no toolbar: inactive, yet every command is told
    EXPECT_FALSE(pPlain->IsActive());
    EXPECT_FALSE(pLive->IsActive());
    // Both keys are pressed and released. The callback answers the stroke and not the release, so
    // the live command is logged once and the plain one not at all.
    for (qSInputKey::EType e : {qSInputKey::KEY_A, qSInputKey::KEY_B})
    {
        Key(e, true);
        Key(e, false);
    }
    EXPECT_EQ(Runs(), "Live;");
    EXPECT_FALSE(pLive->m_bRunFromButton);

    // Slot 0 held this command's one key. With it cleared no valid key remains, so SetKey takes
    // the action out and does not put it back.
    pPlain->SetKey(qSInputKey::EType(0), 0, 0);
    EXPECT_FALSE(pPlain->m_oKeyAction.IsInModule());
    pPlain->SetKey(qSInputKey::KEY_C, 0, 7);   // no such slot: ignored
    EXPECT_FALSE(pPlain->m_oKeyAction.IsInModule());
    EXPECT_EQ(pPlain->m_oKeyAction.GetValue(0).m_uKey, 0u);

    // Fills the second slot while KEY_B stays in the first, so the action has two keys when the
    // bar is cleared.
    pLive->SetKey(qSInputKey::KEY_D, 0, 1);
    // The address is taken while the command exists and afterwards is just compared, never
    // followed.
    qCInputKeyAction* const pAction = &pLive->m_oKeyAction;
    m_oBar.Clear();   // destroys the commands: their actions leave the module
    // The end of this list is recognised through IsEnd, not by a null pointer.
    for (qCInputKeyAction* q = qCInputModule::GetKeyActions().GetFirst(); !qCInputModule::GetKeyActions().IsEnd(q);
         q = q->GetNext())
        EXPECT_NE(q, pAction);
    EXPECT_TRUE(qCInputModule::GetKeyActions().IsEmpty());
}

// Checks the rules by which focus makes the bar active, then the switches that silence it even
// when the focus is right.
TEST_F(qCCommandTest, FocusDecidesWhetherTheBarIsActive)
{
    qCUIWindow* const pTool = AddRecording(*m_pDesktop, "tool", qCIntRect(10, 10, 300, 200));
    qCUIWindow* const pInner = AddRecording(*pTool, "inner", qCIntRect(10, 60, 50, 20));
    qCUIWindow* const pExcluded = AddRecording(*pTool, "excluded", qCIntRect(80, 60, 50, 20));
    qCUIWindow* const pOutside = AddRecording(*m_pDesktop, "outside", qCIntRect(400, 10, 50, 20));
    qCUIWindow* const pOther = AddRecording(*m_pDesktop, "other", qCIntRect(400, 60, 50, 20));
    qCUIEdit* const pEdit = pTool->AddEdit(""_qs);
    // A class derived from the edit field silences the bar as well.
    class qCDerivedEdit : public qCUIEdit
    {
    };
    qCDerivedEdit* const pDerived = new qCDerivedEdit();
    pTool->AddChild(*pDerived);
    qCUiSlotCommand* const p = Slot("Go", "Tools", qSInputKey::KEY_A);
    m_oBar.BuildToolBar(*pTool);
    m_oBar.m_vpExcludingWindows.AddParam(pExcluded);
    m_oBar.m_vpIncludingWindows.AddParam(pOutside);

    struct SCase { qCUIWindow* m_pFocus; bool m_bActive; };
    // The tool window and its child activate the bar. The excluded window is also a child, so the
    // exclusion list outranks parentage; the outside window counts through the inclusion list
    // alone. Edit fields silence the bar although they sit inside the tool, and so does having no
    // focus.
    SCase const aCases[] = {{pTool, true},  {pInner, true},    {pExcluded, false}, {pOutside, true},
                            {pOther, false}, {pEdit, false}, {pDerived, false}, {nullptr, false}};
    for (SCase const& c : aCases)
    {
        // Focus is written straight into the manager, and the bar reads it on its next update, so
        // each case needs its own UpdateAndExecute.
        m_oMgr.m_pFocus = c.m_pFocus;
        m_oBar.UpdateAndExecute(m_tTime);
        EXPECT_EQ(p->IsActive(), c.m_bActive) << (c.m_pFocus ? c.m_pFocus->m_sIdentifier.m_sz : "none");
    }
    // Focus stays on a window that was active in the table, so each inactive result below comes
    // from the one switch just thrown. Each switch is put back before the next is tried.
    m_oMgr.m_pFocus = pInner;
    m_oBar.SetCommandsEnabled(false);
    m_oBar.UpdateAndExecute(m_tTime);
    EXPECT_FALSE(p->IsActive());
    m_oBar.SetCommandsEnabled(true);
    m_oBar.m_pToolbar->m_bModalDisabled = true;
    m_oBar.UpdateAndExecute(m_tTime);
    EXPECT_FALSE(p->IsActive());
    m_oBar.m_pToolbar->m_bModalDisabled = false;
    m_oBar.m_pToolbar->SetFlag(qCUIWindow::c_uFlagEnabled, false);
    m_oBar.UpdateAndExecute(m_tTime);
    EXPECT_FALSE(p->IsActive());
    m_oBar.m_pToolbar->SetFlag(qCUIWindow::c_uFlagEnabled, true);
    Run(qSUiFrame(0.1f));   // the desktop's time signal ticks the bar
    EXPECT_TRUE(p->IsActive());
    // Leaves the manager without a pointer to a window of this test.
    m_oMgr.m_pFocus = nullptr;
}

// Registering under a name already in use joins that category: A and C share "Tools" and B gets
// "View", so three commands give two categories and two toolbar rows.
TEST_F(qCCommandTest, CategoriesShareOneRowAndUnknownNamesFindNothing)
{
    Slot("A", "Tools");
    Slot("B", "View");
    Slot("C", "Tools");
    EXPECT_EQ(m_oBar.m_vpCategories.GetLength(), 2u);
    EXPECT_EQ(m_oBar.FindCategory("Tools"_qs)->m_vpCommands.GetLength(), 2u);
    EXPECT_EQ(m_oBar.FindCategory("Nothing"_qs), nullptr);
    qCUIWindow* const pTool = AddRecording(*m_pDesktop, "tool", qCIntRect(0, 0, 400, 200));
    m_oBar.BuildToolBar(*pTool);
    unsigned int uRows = 0;
    // Rows are counted by identifier, since the toolbar may have other children; each match adds
    // the comparison's true as 1.
    for (qCUIWindow* q = m_oBar.m_pToolbar->GetFirstChild(); q; q = q->GetNextSibling())
        uRows += q->m_sIdentifier == "CmdToolBar"_qs;
    EXPECT_EQ(uRows, 2u);
}

// Dumps the built toolbar and its states to a golden file, then opens the menu of a collapsed
// category and chooses from it.
TEST_F(qCCommandTest, ToolbarLayoutStatesAndMenuTexts)
{
    qCUIWindow* const pTool = AddRecording(*m_pDesktop, "tool", qCIntRect(0, 0, 400, 200));
    qCUiSlotCommand* const pCopy = Slot("Copy", "Edit", qSInputKey::KEY_K, 2);   // Ctrl
    // The one command registered with a_bShown false, so the dump covers both settings.
    Slot("Paste", "Edit", qSInputKey::EType(0), 0, false);
    Slot("Zoom", "View");
    m_oBar.BuildToolBar(*pTool);
    qCUICommandBarCategory* const pEdit = m_oBar.FindCategory("Edit"_qs);
    qCUICommandBarCategory* const pView = m_oBar.FindCategory("View"_qs);
    std::string sDump;
    Dump(*m_oBar.m_pToolbar, sDump);
    qCUIWindow* const pCopyButton = m_oBar.FindCommandWindow(*pCopy);
    ASSERT_NE(pCopyButton, nullptr);
    // Index 1 is Paste, the second command registered under "Edit"; its tooltip is fetched through
    // the category, the one for Copy through the bar.
    sDump += qUiFormat("tooltips \"%s\" \"%s\"\n", pCopyButton->m_sToolTip.m_sz,
                       pEdit->FindCommandWindow(*pEdit->m_vpCommands[1])->m_sToolTip.m_sz);
    sDump += qUiFormat("toolbar tag %d attach %u unknown icon %d\n", m_oBar.m_pToolbar->m_pTag == &m_oBar,
                       m_oBar.m_pToolbar->m_uAttach,
                       static_cast<qCUIPictureButton*>(pCopyButton)->m_pPicture.Get() != nullptr);

    // Adds one line per step. For each category it gives the state number, the row's children with
    // "+" for visible or "-" for hidden, and the menu texts in brackets, so a change in what a
    // state shows turns up as a difference in text.
    auto States = [&](char const* a_szStep) {
        std::string s = std::string(a_szStep) + ":";
        for (qCUICommandBarCategory* pCat : {pEdit, pView})
        {
            s += qUiFormat(" %s state %u", pCat->m_sName.m_sz, pCat->m_eState);
            for (qCUIWindow* q = pCat->m_pToolbarWindow->GetFirstChild(); q; q = q->GetNextSibling())
                s += qUiFormat(" %s%s", q->m_sIdentifier.m_sz, q->IsVisible() ? "+" : "-");
            qCTVector<qIUiCommand*> v;
            pCat->CollectMenuCommands(v);
            s += " menu";
            for (unsigned int i = 0; i < v.GetLength(); ++i)
                s += " [" + std::string(qCUICommandBarCategory::GetMenuItemText(*v[i]).m_sz) + "]";
        }
        sDump += s + "\n";
    };
    // Sends a single click and then a double click to the label. If the single click also switched
    // the state, the two would add up and the dumped state would differ.
    auto DoubleClick = [&](qCUICommandBarCategory& a_ro) {
        qCUIWindow* const pLabel = a_ro.m_pToolbarWindow->FindChildByIdentifier("CmdBarCatBtn"_qs);
        qCUIEvent oEvent(*pLabel);
        a_ro.OnStateButtonPressed(oEvent);   // a single click changes nothing
        oEvent.m_MouseBtnStatus.m_Left.m_bDoubleClick = true;
        a_ro.OnStateButtonPressed(oEvent);
    };
    States("built");
    // Two double clicks with a dump after each: the golden text holds the expanded row and what a
    // further double click makes of it.
    DoubleClick(*pView);
    States("view expanded");
    DoubleClick(*pView);
    States("again");
    ExpectGolden("command_bar_toolbar", sDump);

    // "More..." of the collapsed category opens a menu of every command at
    // the mouse; a disabled command chosen from it does nothing.
    pEdit->ChangeState(qCUICommandBarCategory::Collapsed);
    qCUIWindow* const pMore = pEdit->m_pToolbarWindow->FindChildByIdentifier("CmdBarMoreBtn"_qs);
    ASSERT_NE(pMore, nullptr);
    qCUIEvent oPress(*pMore);
    pEdit->OnTopMenuButtonPressed(oPress);
    qCUIMenu* pMenu = nullptr;
    // The menu is not returned by the handler, so it is looked up by class id among the desktop's
    // direct children.
    for (qCUIWindow* q = m_pDesktop->GetFirstChild(); q; q = q->GetNextSibling())
        if (q->GetClassId() == qCUIMenu::c_uClassId)
            pMenu = static_cast<qCUIMenu*>(q);
    ASSERT_NE(pMenu, nullptr);
    // Both commands are listed, including Paste, in the order of registration: Copy at 0, Paste at
    // 1.
    ASSERT_EQ(pMenu->GetItemCount(), 2u);
    EXPECT_STREQ(pMenu->GetItem(1)->m_sLabel.m_sz, "Paste");
    qCUIMenuItem& roCopyItem = *pMenu->GetItem(0);
    EXPECT_EQ(std::string(roCopyItem.m_sLabel.m_sz), std::string(qCUICommandBarCategory::GetMenuItemText(*pCopy).m_sz));
    // One event serves both selections below, so the command's enabled flag is the sole difference
    // between them.
    qCUIMenuEvent oChoose(*pMenu, &roCopyItem);
    pCopy->SetEnabled(false);
    // SetEnabled passes the flag on to the button at once, with no bar update in between.
    EXPECT_FALSE(pCopyButton->IsEnabled());
    roCopyItem.m_OnSelected(oChoose);
    pCopy->SetEnabled(true);
    roCopyItem.m_OnSelected(oChoose);
    // One entry for two selections: the first met a disabled command and was dropped by DoExecute.
    EXPECT_EQ(Runs(), "Copy;");
    pMenu->CloseMenu(false);
}

// Pressing the button must mark the run as coming from the button, run the call once and add one
// highlight window to the desktop.
TEST_F(qCCommandTest, ButtonRunsFromTheButtonAndHighlightsIt)
{
    qCUIWindow* const pTool = AddRecording(*m_pDesktop, "tool", qCIntRect(0, 0, 400, 200));
    qCUiSlotCommand* const p = Slot("Go", "Tools");
    m_oBar.BuildToolBar(*pTool);
    qCUIPictureButton* const pButton = static_cast<qCUIPictureButton*>(m_oBar.FindCommandWindow(*p));
    // The lambda is called on the spot so that the count can be const. It is taken after the
    // toolbar is built, which keeps the toolbar's own windows out of the difference.
    unsigned int const uBefore = [&] { unsigned int u = 0; for (qCUIWindow* q = m_pDesktop->GetFirstChild(); q; q = q->GetNextSibling()) ++u; return u; }();
    qCUIEvent oEvent(*pButton);
    // Fires the button's press handler directly, without mouse position or hit testing.
    pButton->m_OnPress(oEvent);
    EXPECT_TRUE(p->m_bRunFromButton);
    unsigned int u = 0;
    for (qCUIWindow* q = m_pDesktop->GetFirstChild(); q; q = q->GetNextSibling())
        ++u;
    EXPECT_EQ(u, uBefore + 1);   // the highlight window
    EXPECT_EQ(Runs(), "Go;");
}

// Paints the same button twice, plain and enabled and then toggled and disabled, and compares the
// recorded drawing with a golden file.
TEST_F(qCCommandTest, ButtonPaintTintsDisabledAndDrawsTheToggledPictureFirst)
{
    // Static because the command and category hold on to these textures until the fixture clears
    // the bar, which happens after the locals of this body are gone.
    static qCTexture s_oIcon, s_oToggled;
    s_oIcon._SetDimensions(qCUInt2(32, 32));
    s_oToggled._SetDimensions(qCUInt2(32, 32));
    qCUIWindow* const pTool = AddRecording(*m_pDesktop, "tool", qCIntRect(0, 0, 400, 200));
    qCUiSlotCommand* const p = Slot("Go", "Tools");
    p->m_rIcon._Set(&s_oIcon);
    m_oBar.BuildToolBar(*pTool);
    m_oBar.FindCategory("Tools"_qs)->m_rToggledTexture._Set(&s_oToggled);
    m_o2d.m_bLogQuads = true;
    // Gives the toggled picture a readable name in the log, which tells it apart from the icon and
    // makes the drawing order visible.
    m_o2d.m_pNamedTexture = &s_oToggled;
    m_o2d.m_szTextureName = "toggled";
    qCUIWindow* const pButton = m_oBar.FindCommandWindow(*p);
    qCUiDrawer oDrawer;
    oDrawer.m_p2dRenderModule = &m_o2d;
    // Drops what building the toolbar logged, so the golden text starts with the first paint.
    m_oLog.m_vLines.clear();
    // An origin away from zero shows whether the painting adds the window's position.
    oDrawer.m_i2WindowOrigin = qCInt2(100, 50);
    for (bool bToggled : {false, true})
    {
        p->SetToggled(bToggled);
        // Enabled is the opposite of toggled, so two passes cover both values of both flags.
        p->SetEnabled(!bToggled);
        qCUIPaintEvent oEvent(*pButton, oDrawer);
        m_oLog.Add(bToggled ? "toggled, disabled" : "plain, enabled");
        pButton->m_OnPaint(oEvent);
        // Flushed inside the loop so that quads still buffered are logged under their own heading
        // and not under the next one.
        m_o2d.Flush2DTextureBuffer();
    }
    ExpectGolden("command_bar_button_paint", m_oLog.Text());
}

// Keeps level-one headings and table rows as plain text and ignores the other calls, so the golden
// file depends on the help's content and not on a document format.
class qCRecordingHelpWriter : public qIDocWriter
{
public:
    explicit qCRecordingHelpWriter(qCTString<char>& a_rs) : qIDocWriter(a_rs) {}
    void BeginDoc() override {}
    void H1(tStr const& a_rs) override { m_s += "H1 " + std::string(a_rs.m_sz) + "\n"; }
    void H2(tStr const&) override {}
    void H3(tStr const&) override {}
    // Returned unchanged, so emphasis leaves no marks in the recorded cells.
    qCTString<char> GetBold(tStr const& a_rs) override { return a_rs; }
    qCTString<char> GetItalic(tStr const& a_rs) override { return a_rs; }
    void ListBegin() override {}
    void ListEntry(tStr const&) override {}
    void ListEnd() override {}
    void Line(tStr const&) override {}
    void TitleLink(tStr const&, tStr const&) override {}
    void ArrayBegin(tStr const& a, tStr const& b, tStr const& c, tStr const& d, tStr const& e) override
    {
        m_s += "begin " + Row(a, b, c, d, e);
    }
    void ArrayLine(tStr const& a, tStr const& b, tStr const& c, tStr const& d, tStr const& e) override
    {
        m_s += "line " + Row(a, b, c, d, e);
    }
    void ArrayEnd() override { m_s += "end\n"; }
    void AbsoluteImage(tStr const&) override {}
    void EndDoc() override {}
    // Joins five cells as "[a|b|c|d|e]"; an empty cell stays visible as two separators side by
    // side. The first cell is made a std::string so that the following plain C strings can be
    // appended.
    static std::string Row(tStr const& a, tStr const& b, tStr const& c, tStr const& d, tStr const& e)
    {
        return "[" + std::string(a.m_sz) + "|" + b.m_sz + "|" + c.m_sz + "|" + d.m_sz + "|" + e.m_sz + "]\n";
    }
    std::string m_s;
};

// One command with a shortcut and one without, in separate categories. No toolbar is built, so the
// help has to come from the registered commands alone.
TEST_F(qCCommandTest, HelpListsEachCategoryWithItsShortcuts)
{
    Slot("Copy", "Edit", qSInputKey::KEY_K, 2);
    Slot("Zoom", "View");
    qCTString<char> sOut;
    qCRecordingHelpWriter oWriter(sOut);
    m_oBar.BuildHelp(oWriter);
    ExpectGolden("command_bar_help", oWriter.m_s);
}
} // namespace

// The tool window that holds the toolbar may go first (its owner clears the
// bar later): the commands and categories then forget their buttons and row,
// and enabling, running or rebuilding touches nothing that is gone.
TEST_F(qCCommandTest, AToolbarDestroyedWithItsWindowLeavesNoButtonBehind)
{
    qCUIWindow* const pTool = AddRecording(*m_pDesktop, "tool", qCIntRect(0, 0, 400, 200));
    qCUiSlotCommand* const p = Slot("Go", "Tools");
    m_oBar.BuildToolBar(*pTool);
    ASSERT_NE(p->m_pButton, nullptr);
    // The toolbar lies inside this window and goes with it, while the bar, its categories and its
    // commands live on.
    pTool->DestroyAndDelete();
    EXPECT_EQ(m_oBar.m_pToolbar, nullptr);
    EXPECT_EQ(p->m_pButton, nullptr);
    EXPECT_EQ(m_oBar.FindCategory("Tools"_qs)->m_pToolbarWindow, nullptr);
    // With the button pointer null, SetEnabled changes the flag alone. Execute finds no button to
    // highlight and still runs the call, hence the single "Go;".
    p->SetEnabled(false);
    p->SetEnabled(true);
    p->Execute();
    // The category has no row at this point, so the state change has to manage without one.
    m_oBar.FindCategory("Tools"_qs)->ChangeState(qCUICommandBarCategory::Expanded);
    EXPECT_EQ(Runs(), "Go;");
    // A second build in another window must give the command a new button, and the lookup and the
    // command's own pointer must agree on it.
    qCUIWindow* const pAgain = AddRecording(*m_pDesktop, "again", qCIntRect(0, 0, 400, 200));
    m_oBar.BuildToolBar(*pAgain);
    EXPECT_EQ(m_oBar.FindCommandWindow(*p), p->m_pButton);
}
