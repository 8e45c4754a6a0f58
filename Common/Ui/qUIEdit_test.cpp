// The edit field fed by scripted frames and typed code points: undo, focus and
// validation, the shared double-press select-all, the disabled field, the big
// editor, and what it draws into the recording 2D module.
#include "Common/Ui/qUIEdit.h"

#include "Common/Input/qInputModule.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
using qSF = qSUiFrame;

// A 16 x 16 clear icon no library owns.
qCTResourcePtr<qCTexture> qUIEditTestIcon()
{
    // The icon is static because the field's resource pointer is given its bare address, so it has
    // to outlive the fields that show it.
    static qCTexture s_oIcon;
    s_oIcon._SetDimensions(qCUInt2(16, 16));
    qCTResourcePtr<qCTexture> p;
    p._Set(&s_oIcon);
    return p;
}

// Fixture for the tests below: fields made by AddField report their value events into m_oLog, next
// to what recording windows write there, so one log shows the order of both. Input goes through
// m_oMgr, while modifier keys are set straight in the global key table.
class qCEditTest : public qCUiTest
{
public:
    // The press time is a static shared by every field, so without this reset a press in one test
    // could pair with the first press of the next and select the whole text.
    qCEditTest() { qCUIEdit::s_fLastLeftPressTime = -1.0f; }
    // The key table is global and a failed ASSERT leaves a test early, so both modifiers are
    // released here and cannot leak into the next test.
    ~qCEditTest() override
    {
        Hold(qSInputKey::KEY_Shift, false);
        Hold(qSInputKey::KEY_Ctrl, false);
    }

    qCUIEdit* AddField(qCUIWindow& a_roParent, char const* a_szId, qCIntRect const& a_roRect)
    {
        qCUIEdit* const p = a_roParent.AddEdit(qCTStr<char>());
        p->SetIdentifier(a_szId);
        p->_SetPosition(a_roRect.m_i2TopLeft);
        p->SetSize(a_roRect.m_i2Size.m_iX, a_roRect.m_i2Size.m_iY, true);
        // The callback holds a pointer to this fixture. It is bound after the empty field is set
        // up, and later SetTitle calls run with it in place.
        p->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(this, &qCEditTest::OnValue);
        return p;
    }
    void OnValue(qCUIValueEvent& a_ro)
    {
        // The cast holds because AddField binds this handler to edit fields and nothing else does.
        // m_bModified is read while the event is being raised, so the log also shows whether the
        // flag was cleared before the report or after it.
        qCUIEdit const& r = static_cast<qCUIEdit const&>(*a_ro.m_pWindow);
        m_oLog.Add(qUiFormat("value %s \"%s\" validated %d modified %d", r.m_sIdentifier.m_sz, r.m_sTitle.m_sz,
                             a_ro.m_bValidated, r.m_bModified));
    }
    static void Hold(qSInputKey::EType a_eKey, bool a_bHeld)
    {
        // Sets the held state without sending a key event, so a field sees the modifier but never
        // a Shift or Ctrl key press of its own.
        g_aInputKeyStates[a_eKey].SetFlag(qCInputKeyState::Held, a_bHeld);
    }
    void Type(char const* a_sz)
    {
        // The cast to unsigned char keeps a byte above 0x7F from turning negative and then into a
        // huge code point.
        for (; *a_sz; ++a_sz)
            m_oMgr.InjectTypedCodepoint(static_cast<unsigned char>(*a_sz));
    }
    void Press(qSInputKey::EType a_eKey)
    {
        // Sends the key alone, with neither a character press nor a code point. Text therefore
        // needs Type, and Tab needs InjectCharPress.
        m_oMgr.InjectKeyDown(a_eKey);
        m_oMgr.InjectKeyUp(a_eKey);
    }
    void CtrlPress(qSInputKey::EType a_eKey)
    {
        Hold(qSInputKey::KEY_Ctrl, true);
        Press(a_eKey);
        Hold(qSInputKey::KEY_Ctrl, false);
    }
};
} // namespace

TEST_F(qCEditTest, ConstructionSetsMarginsClippingAndTabbing)
{
    qCUIEdit* const p = AddField(*m_pDesktop, "e", qCIntRect(0, 0, 80, 20));
    EXPECT_EQ(5769u, p->GetClassId());
    EXPECT_EQ(qCUIMargin(2, 2, 2, 2), p->m_InnerMargin);
    EXPECT_TRUE(p->HasFlag(qCUIWindow::c_uFlagClip));
    EXPECT_TRUE(p->HasFlag(qCUIWindow::c_uFlagTabStop));
    qCUIEdit* const pTitled = m_pDesktop->AddEdit("hello"_qs);
    EXPECT_EQ(5, pTitled->m_Selection.GetSelectionPos());   // the caret follows the title
    pTitled->RecalcMinClientSize();
    // Five bytes of 8 pixels make 40, and one text row is 16 high; the inner margins are not part
    // of this size.
    EXPECT_EQ(qCInt2(40, 16), pTitled->m_i2MinInternalClientSize);
}

// Golden event log: typing, undo, Return into the parent, then the field alone.
TEST_F(qCEditTest, TypingUndoAndReturnReportChangesOnce)
{
    // The parent is a recording window so that the golden log also shows which events reach it
    // once the field gives up the focus.
    qCRecordingWindow* const pPanel = AddRecording(*m_pDesktop, "panel", qCIntRect(10, 10, 200, 100));
    qCUIEdit* const p = AddField(*pPanel, "e", qCIntRect(5, 5, 100, 20));
    p->SetFocus();
    Type("abc");
    // The text goes from "abc" to "ab" and then to "a". Undo is an edit too, so the field still
    // counts as modified until Return validates it.
    CtrlPress(qSInputKey::KEY_Z);
    CtrlPress(qSInputKey::KEY_Z);
    EXPECT_STREQ("a", p->m_sTitle.m_sz);
    EXPECT_TRUE(p->m_bModified);
    Press(qSInputKey::KEY_Return);                        // the parent takes the focus and the field validates
    EXPECT_EQ(pPanel, m_oMgr.GetFocus());
    EXPECT_FALSE(p->m_bModified);
    EXPECT_EQ(0u, p->m_vsUndo.GetLength());
    Press(qSInputKey::KEY_Return);                        // the panel has it now: nothing from the field
    ExpectGolden("edit_undo_return", m_oLog.Text());
}

TEST_F(qCEditTest, UndoKeepsTheTwentyNewestTexts)
{
    qCUIEdit* const p = AddField(*m_pDesktop, "e", qCIntRect(5, 5, 400, 20));
    p->SetFocus();
    Type("abcdefghijklmnopqrstuvwxy");                      // 25 edits
    ASSERT_EQ(20u, p->m_vsUndo.GetLength());
    // The newest entry is the current text itself, so 20 entries allow 19 steps back. After 25
    // edits they hold the texts of 6 to 25 letters, which makes "abcdef" the oldest.
    EXPECT_STREQ("abcdefghijklmnopqrstuvwxy", p->m_vsUndo[19].m_sz);
    EXPECT_STREQ("abcdef", p->m_vsUndo[0].m_sz);
    // More presses than entries, to show that Ctrl+Z on an empty stack leaves the text as it is.
    for (int i = 0; i < 30; ++i)
        CtrlPress(qSInputKey::KEY_Z);
    EXPECT_STREQ("abcdef", p->m_sTitle.m_sz);               // 19 texts back, no further
    EXPECT_EQ(0u, p->m_vsUndo.GetLength());
}

TEST_F(qCEditTest, OnlyPrintableLatinCodePointsAreTyped)
{
    qCUIEdit* const p = AddField(*m_pDesktop, "e", qCIntRect(5, 5, 200, 20));
    p->SetFocus();
    // The range is tested at its edges: 0x20 and 0x7E are the lowest and highest accepted, 0x1F
    // and 0x7F the nearest refused. 0xE9 would fit in a byte but is refused too, as are a
    // surrogate and the highest code point.
    unsigned int const auTyped[] = {0x7E, 0xE9, 0x4E2D, 0x7F, 0x1F, 0x10FFFF, 0xD800, 0x20};
    for (unsigned int u : auTyped)
        m_oMgr.InjectTypedCodepoint(u);
    EXPECT_STREQ("~ ", p->m_sTitle.m_sz);
    m_oMgr.InjectCharPress('x');                           // a character without code point types nothing
    EXPECT_STREQ("~ ", p->m_sTitle.m_sz);
}

TEST_F(qCEditTest, KeysMoveTheCaretAndEditTheSelection)
{
    qCUIEdit* const p = AddField(*m_pDesktop, "e", qCIntRect(5, 5, 200, 20));
    p->SetFocus();
    Type("abcd");
    // The caret goes from 4 to 0 and then to 1. The two Shift+Right presses below stretch the
    // selection over "bc", bytes 1 to 3.
    Press(qSInputKey::KEY_Begin);
    Press(qSInputKey::KEY_Right);
    Hold(qSInputKey::KEY_Shift, true);
    Press(qSInputKey::KEY_Right);
    Press(qSInputKey::KEY_Right);
    Press(qSInputKey::KEY_Delete);                         // with Shift: nothing
    EXPECT_STREQ("abcd", p->m_sTitle.m_sz);
    Hold(qSInputKey::KEY_Shift, false);
    // The refused Shift+Delete left the selection standing, so this removes "bc" and puts the
    // caret at 1, where Backspace then takes the "a".
    Press(qSInputKey::KEY_Delete);
    EXPECT_STREQ("ad", p->m_sTitle.m_sz);
    Press(qSInputKey::KEY_Backspace);
    EXPECT_STREQ("d", p->m_sTitle.m_sz);
    Press(qSInputKey::KEY_Backspace);                      // at the start: no change reported
    CtrlPress(qSInputKey::KEY_A);
    // The extent runs from the caret to the anchor: the caret is at 1, behind "d", and the anchor
    // at 1 - 1 = 0. Typing then replaces that range.
    EXPECT_EQ(-1, p->m_Selection.GetSelectionExtent());
    Type("z");
    EXPECT_STREQ("z", p->m_sTitle.m_sz);
    Press(qSInputKey::KEY_Esc);
    EXPECT_EQ(m_pDesktop, m_oMgr.GetFocus());
    EXPECT_FALSE(p->m_bModified);                          // the focus loss validated it
}

TEST_F(qCEditTest, MultiLineKeepsLineFeedsAndWraps)
{
    qCUIEdit* const p = AddField(*m_pDesktop, "e", qCIntRect(5, 5, 44, 80));   // 40-pixel client: 5 bytes a line
    p->m_bMultiLine = true;
    p->SetFocus();
    Type("ab");
    Press(qSInputKey::KEY_Return);
    Type("cd efgh");
    // The title holds just the typed line feed. The break between "cd" and "efgh" comes from
    // wrapping at draw time and is never written into the text.
    EXPECT_STREQ("ab\ncd efgh", p->m_sTitle.m_sz);
    EXPECT_EQ(p, m_oMgr.GetFocus());
    m_o2d.m_bLogQuads = true;
    m_oLog.m_vLines.clear();
    Draw();
    std::vector<float> vTops;                              // one per glyph: ab, cd, efgh on three rows
    for (std::string const& r : m_oLog.m_vLines)
    {
        float fLeft = 0.0f, fTop = 0.0f;
        char acName[32];
        // The width of 31 leaves room for the terminating zero in acName. Log lines that are not
        // quads fail to match all three fields and are skipped.
        if (std::sscanf(r.c_str(), "quad %31s %f %f", acName, &fLeft, &fTop) == 3)
            vTops.push_back(fTop);
    }
    // Eight glyphs for ten bytes: the line feed and the space draw no quad. This has to be an
    // ASSERT because the checks below index up to 7.
    ASSERT_EQ(8u, vTops.size()) << m_oLog.Text();
    EXPECT_EQ(vTops[0], vTops[1]);
    EXPECT_EQ(vTops[2] - vTops[0], 16.0f);
    EXPECT_EQ(vTops[4] - vTops[2], 16.0f);
    EXPECT_EQ(vTops[7], vTops[4]);
}

TEST_F(qCEditTest, TabAsksTheParentForTheNextField)
{
    qCUIWindow* const pPanel = m_pDesktop->AddWindow();
    pPanel->SetSize(300, 100, true);
    qCUIEdit* const pA = AddField(*pPanel, "a", qCIntRect(5, 5, 100, 20));
    qCUIWindow* const pRow = pPanel->AddWindow();         // the request looks inside the following windows
    qCUIEdit* const pB = AddField(*pRow, "b", qCIntRect(5, 5, 100, 20));
    pA->SetFocus();
    // A field reads Tab from the character press, not from a key down or a code point.
    m_oMgr.InjectCharPress('\t');
    EXPECT_EQ(pB, m_oMgr.GetFocus());
}

// Side by side, two fields and a button take the tab in turn; a hidden row
// between them gives none of its fields. A button does not read Tab itself,
// so its requests are made for it.
TEST_F(qCEditTest, TabWalksSiblingFieldsAndTheButtonBothWays)
{
    qCUIWindow* const pPanel = m_pDesktop->AddWindow();
    pPanel->SetSize(400, 100, true);
    qCUIEdit* const pA = AddField(*pPanel, "a", qCIntRect(5, 5, 100, 20));
    qCUIEdit* const pB = AddField(*pPanel, "b", qCIntRect(110, 5, 100, 20));
    qCUIWindow* const pHidden = pPanel->AddWindow();
    AddField(*pHidden, "hidden", qCIntRect(0, 0, 100, 20));
    pHidden->HideRightNow();
    qCUIButton* const pGo = pPanel->AddButton("Go"_qs);
    struct
    {
        qCUIWindow* pFrom;
        bool bBackwards;
        qCUIWindow* pTo;
    } const aSteps[] = {
        {pA, false, pB}, {pB, false, pGo}, {pGo, false, pGo},   // past the last: no effect
        {pGo, true, pB}, {pB, true, pA}, {pA, true, pA},       // before the first: no effect
    };
    for (auto const& r : aSteps)
    {
        // The button was given no identifier, so a fixed word stands in for its null string in the
        // trace.
        SCOPED_TRACE(r.pFrom->m_sIdentifier.m_sz ? r.pFrom->m_sIdentifier.m_sz : "button");
        SCOPED_TRACE(r.bBackwards);
        // The focus is set anew for each step, so one failing step does not disturb the steps
        // after it.
        r.pFrom->SetFocus();
        if (r.pFrom == pGo)
            pPanel->HandleTabRequest(*pGo, r.bBackwards);
        else
        {
            // Shift must be held while the character arrives, since its state at that moment
            // decides the direction.
            Hold(qSInputKey::KEY_Shift, r.bBackwards);
            m_oMgr.InjectCharPress('\t');
            Hold(qSInputKey::KEY_Shift, false);
        }
        EXPECT_EQ(r.pTo, m_oMgr.GetFocus());
    }
}

TEST_F(qCEditTest, TwoLeftPressesWithinTheDelaySelectAllAcrossFields)
{
    qCUIEdit* const pA = AddField(*m_pDesktop, "a", qCIntRect(10, 10, 100, 20));
    qCUIEdit* const pB = AddField(*m_pDesktop, "b", qCIntRect(10, 50, 100, 20));
    // Select-all on focus is switched off, as it would otherwise select the text on the first
    // press and hide what the double press does.
    pA->m_bSelectAllOnFocus = pB->m_bSelectAllOnFocus = false;
    pA->SetTitle("hello"_qs);
    pB->SetTitle("world"_qs);
    // The text starts at 10 + 2 = 12, so x 30 lies 18 pixels in, and 18 / 8 gives byte 2.
    Run(qSF(1.0f, qCInt2(30, 20), qSF::L));               // 2 bytes in: caret 2
    EXPECT_EQ(2, pA->m_Selection.GetSelectionPos());
    EXPECT_EQ(0, pA->m_Selection.GetSelectionExtent());
    Run(qSF(0.05f, qCInt2(30, 20), 0));
    Run(qSF(0.1f, qCInt2(30, 20), qSF::L));                // 0.15 s later
    EXPECT_EQ(-5, pA->m_Selection.GetSelectionExtent());
    Run(qSF(0.5f, qCInt2(30, 60), 0));
    Run(qSF(0.5f, qCInt2(30, 60), qSF::L));                // long after: a caret
    EXPECT_EQ(0, pB->m_Selection.GetSelectionExtent());
    Run(qSF(0.05f, qCInt2(30, 60), 0));
    // The previous press was on the other field. It still counts as the first of the pair because
    // the press time is shared, and 0.1 s is below the 0.2 s delay.
    Run(qSF(0.05f, qCInt2(30, 20), qSF::L));               // the other field, 0.1 s later
    EXPECT_EQ(-5, pA->m_Selection.GetSelectionExtent());
    Run(qSF(0.5f, qCInt2(200, 200), 0));
    // This is 88 pixels into the text, or 11 bytes, which is limited to the length of 5. The press
    // comes 1 s after the last one, so it sets a caret and selects nothing.
    Run(qSF(0.5f, qCInt2(100, 20), qSF::L));               // right of the text: the end
    EXPECT_EQ(5, pA->m_Selection.GetSelectionPos());
}

TEST_F(qCEditTest, ClearButtonEmptiesValidatesAndHandsTheFocusUp)
{
    qCUIWindow* const pPanel = m_pDesktop->AddWindow();
    pPanel->SetIdentifier("panel");
    pPanel->SetSize(300, 100, true);
    qCUIEdit* const p = AddField(*pPanel, "e", qCIntRect(10, 10, 100, 20));
    p->m_bClearButton = true;
    // The client area is 100 - 2 - 2 = 96 wide and the icon 16, so its room starts at client x 80.
    // The presses at 79 and 81 below fall on either side of that edge.
    p->m_rClearIcon = qUIEditTestIcon();
    p->SetTitle("abc"_qs);
    Run(qSF(1.0f, qCInt2(40, 25), qSF::L));
    Run(qSF(0.1f, qCInt2(40, 25), 0));                     // released left of the icon's room
    EXPECT_STREQ("abc", p->m_sTitle.m_sz);
    Run(qSF(0.5f, qCInt2(96, 25), qSF::L));               // client x 79: still the text
    Run(qSF(0.1f, qCInt2(96, 25), 0));
    EXPECT_STREQ("abc", p->m_sTitle.m_sz);
    Run(qSF(0.5f, qCInt2(98, 25), qSF::L));               // client x 81: the icon
    Run(qSF(0.1f, qCInt2(98, 25), 0));
    EXPECT_STREQ("", p->m_sTitle.m_sz);
    EXPECT_EQ(pPanel, m_oMgr.GetFocus());
    // The modified flag is already 0 inside the event, so a handler sees the field in its
    // validated state.
    EXPECT_NE(std::string::npos, m_oLog.Text().find("value e \"\" validated 1 modified 0"));
}

TEST_F(qCEditTest, DisabledFieldMovesTheCaretButNeverEdits)
{
    qCRecordingWindow* const pPanel = AddRecording(*m_pDesktop, "panel", qCIntRect(0, 0, 300, 200));
    qCUIEdit* const p = AddField(*pPanel, "e", qCIntRect(10, 10, 100, 20));
    p->m_bClearButton = true;
    p->m_rClearIcon = qUIEditTestIcon();
    p->SetTitle("abc"_qs);
    p->SetFocus();
    // Disabled after it took the focus, because the keys below must still reach it; it keeps the
    // focus to the end of the test.
    p->SetFlag(qCUIWindow::c_uFlagEnabled, false);
    m_oLog.m_vLines.clear();
    Type("x");
    Press(qSInputKey::KEY_Backspace);
    Press(qSInputKey::KEY_Delete);
    Press(qSInputKey::KEY_Return);
    CtrlPress(qSInputKey::KEY_Z);
    m_oMgr.InjectCharPress('\t');
    Press(qSInputKey::KEY_Begin);
    Press(qSInputKey::KEY_Right);
    EXPECT_EQ(1, p->m_Selection.GetSelectionPos());
    // The right press must not open the big editor, and the left press and release at the icon's
    // end of the field must not clear the text.
    Run(qSF(1.0f, qCInt2(112, 25), qSF::R));
    Run(qSF(0.1f, qCInt2(112, 25), qSF::L));
    Run(qSF(0.1f, qCInt2(112, 25), 0));
    EXPECT_STREQ("abc", p->m_sTitle.m_sz);
    EXPECT_EQ(nullptr, m_oMgr.GetTopModal());
    EXPECT_EQ(p, m_oMgr.GetFocus());
    for (std::string const& s : m_oLog.m_vLines)           // no value event, no key reached the panel
    {
        EXPECT_EQ(std::string::npos, s.find("value")) << s;
        EXPECT_EQ(std::string::npos, s.find("OnKeyEvent")) << s;
    }
}

TEST_F(qCEditTest, RightClickOpensTheBigEditorAndOkWritesBack)
{
    qCUIEdit* const p = AddField(*m_pDesktop, "e", qCIntRect(10, 10, 100, 20));
    p->SetTitle("one"_qs);
    Run(qSF(1.0f, qCInt2(30, 20), qSF::R));
    Run(qSF(0.1f, qCInt2(30, 20), 0));
    // The editor is not reflected, so no class id can confirm the type. The cast relies on this
    // test opening no other modal window.
    qCUIEditWnd* const pWnd = static_cast<qCUIEditWnd*>(m_oMgr.GetTopModal());
    ASSERT_NE(nullptr, pWnd);
    ASSERT_NE(nullptr, pWnd->m_pBigEdit);
    EXPECT_TRUE(pWnd->m_pBigEdit->m_bMultiLine);
    EXPECT_EQ(qCInt2(400, 200), pWnd->m_pBigEdit->m_i2MinSize);
    EXPECT_STREQ("one", pWnd->m_pBigEdit->m_sTitle.m_sz);
    EXPECT_EQ(pWnd->m_pBigEdit, m_oMgr.GetFocus());
    pWnd->m_pBigEdit->SetTitle("two\nlines"_qs);
    m_oLog.m_vLines.clear();
    // The handler is called directly with a hand-made event, which spares the test from finding
    // the "Ok" button on the screen.
    qCUIEvent oClick(*pWnd);
    pWnd->OkClick(oClick);
    // The line feed survives although the source field is single-line: that switch does not filter
    // text written back by the editor.
    EXPECT_STREQ("two\nlines", p->m_sTitle.m_sz);
    EXPECT_EQ(p, m_oMgr.GetFocus());
    EXPECT_EQ(nullptr, m_oMgr.GetTopModal());
    // The closed editor is marked for delayed deletion rather than deleted inside its own click
    // handler, so pWnd can still be passed here. The frame below runs the manager with that
    // deletion pending.
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*pWnd));
    EXPECT_NE(std::string::npos, m_oLog.Text().find("value e \"two\nlines\" validated 1")) << m_oLog.Text();
    Run(qSF(0.1f));
}

// The editor keeps a pointer to its field: a field destroyed while the editor
// is open must leave "Ok" with nothing to write to.
TEST_F(qCEditTest, OkAfterTheFieldWasDestroyedOnlyCloses)
{
    qCUIEdit* const p = AddField(*m_pDesktop, "e", qCIntRect(10, 10, 100, 20));
    Run(qSF(1.0f, qCInt2(30, 20), qSF::R));
    Run(qSF(0.1f, qCInt2(30, 20), 0));
    qCUIEditWnd* const pWnd = static_cast<qCUIEditWnd*>(m_oMgr.GetTopModal());
    ASSERT_NE(nullptr, pWnd);
    // From here p dangles and must not be used. The field's OnDestroying tells the editor, which
    // sets m_pSourceEdit to null.
    p->DestroyAndDelete();
    EXPECT_EQ(nullptr, pWnd->m_pSourceEdit);
    qCUIEvent oClick(*pWnd);
    pWnd->OkClick(oClick);
    EXPECT_EQ(nullptr, m_oMgr.GetTopModal());
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*pWnd));
    Run(qSF(0.1f));
}

// Skin row, selection, caret blink and the unfocused display text.
TEST_F(qCEditTest, DrawingFollowsFocusSelectionAndTheCaretBlink)
{
    qCUIEdit* const p = AddField(*m_pDesktop, "e", qCIntRect(10, 10, 100, 24));
    p->SetTitle("abcd"_qs);
    p->m_sDisplayText = "shown"_qs;
    p->m_cDisplayTextColor = qColors::Red;
    m_o2d.m_bLogQuads = true;                              // the glyphs show the text and its colour
    std::string s;
    // Time is advanced first and the log cleared after it, so a section holds the output of one
    // Draw and nothing from the frame before.
    auto const Frame = [&](char const* a_szName, float a_fDt) {
        Run(qSF(a_fDt));
        m_oLog.m_vLines.clear();
        Draw();
        s += std::string("-- ") + a_szName + "\n";
        // Keeps the drawing lines by their first word, so that event lines in the same log cannot
        // change the golden text.
        for (std::string const& r : m_oLog.m_vLines)
            if (r.rfind("split", 0) == 0 || r.rfind("rect", 0) == 0 || r.rfind("line", 0) == 0 ||
                r.rfind("quad", 0) == 0)
                s += r + "\n";
    };
    Frame("unfocused", 1.5f);
    p->SetFocus();                                         // all selected
    // No time passes, so t stays at 1.5. Its fraction of 0.5 is not under 0.4, and the caret
    // shows.
    Frame("focused caret shown", 0.0f);
    p->m_Selection.SetSelectionStartEnd(1, 3);
    Frame("bc selected, caret at 1", 0.2f);               // t = 1.7
    Frame("caret hidden", 0.6f);                           // t = 2.3: a fraction under 0.4
    ExpectGolden("edit_draw", s);
}
