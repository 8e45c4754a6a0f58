// The drop-down list: entries and selection, the menu it opens and what a
// choice does, free edition, its minimum size and its drawing.
#include "Common/Ui/qUIDropDown.h"

#include "Common/Ui/qUIEdit.h"
#include "Common/Ui/qUIMenu.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
using qSF = qSUiFrame;

// A 16 x 16 icon no library owns.
qCTResourcePtr<qCTexture> qUIDropDownTestIcon()
{
    // Static, so the texture outlives the pointers handed out, and each call returns the same one.
    static qCTexture s_oIcon;
    s_oIcon._SetDimensions(qCUInt2(16, 16));
    qCTResourcePtr<qCTexture> p;
    p._Set(&s_oIcon);
    return p;
}

// Fixture that puts lists on the test desktop, drives them with mouse frames and gathers their
// callbacks as text lines, which the tests compare through Values.
class qCDropDownTest : public qCUiTest
{
public:
    qCUIDropDown* AddDropDown(qCIntRect const& a_roRect)
    {
        qCUIDropDown* const p = new qCUIDropDown();
        m_pDesktop->AddChild(*p);
        p->SetIdentifier("list");
        p->_SetPosition(a_roRect.m_i2TopLeft);
        p->SetSize(a_roRect.m_i2Size.m_iX, a_roRect.m_i2Size.m_iY, true);
        // Bound to the fixture, so a value event from the list becomes a line in m_oLog.
        p->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(this, &qCDropDownTest::OnValue);
        return p;
    }
    void OnValue(qCUIValueEvent& a_ro)
    {
        // Logs the title as it stands during the event, which shows that the list updates it
        // before notifying.
        m_oLog.Add(qUiFormat("value \"%s\" validated %d", a_ro.m_pWindow->m_sTitle.m_sz, a_ro.m_bValidated));
    }
    void OnBeforeDrop(qCUIEvent&)
    {
        m_oLog.Add("before drop");
        // Adds the entry from inside the callback, before DropDown looks at the count. m_pList
        // must be set by then.
        if (m_bFillOnDrop)
            static_cast<qCUIDropDown*>(m_pList)->AddEntry(7, qCTResourcePtr<qCTexture>(), 0, qCTStr<char>());
    }
    // Presses the left button over the list.
    void Click(qCUIWindow const& a_ro)
    {
        qCInt2 const p = a_ro.ComputeScreenPosition();
        // Four pixels inside the corner, past the one pixel margins.
        qCInt2 const at(p.m_iX + 4, p.m_iY + 4);
        // Three frames: hover with the button up, press, release. The first one makes the second a
        // fresh press rather than a button already held.
        Run(qSF(0.1f, at));
        Run(qSF(0.1f, at, qSF::L));
        Run(qSF(0.1f, at));
    }
    qCUIMenu* OpenMenu() const
    {
        // The menu is looked up as the topmost modal window and recognised by its class id before
        // the cast. A menu that has been hidden counts as closed, even if it still exists.
        qCUIWindow* const pTop = m_oMgr.GetTopModal();
        return pTop && pTop->GetClassId() == qCUIMenu::c_uClassId && pTop->IsVisible() ? static_cast<qCUIMenu*>(pTop) : nullptr;
    }
    std::string Values() const
    {
        std::string s;
        // Keeps the lines written by OnValue and OnBeforeDrop, so other lines in the shared log do
        // not disturb the comparison.
        for (std::string const& r : m_oLog.m_vLines)
            if (r.rfind("value", 0) == 0 || r.rfind("before", 0) == 0)
                s += r + "\n";
        return s;
    }
    // Chooses a menu row as a click on it would.
    static void Choose(qCUIMenu& a_roMenu, unsigned int a_uItem)
    {
        // Selects before closing, so OnOptionPressed runs while the list still counts as dropped,
        // and OnMenuClosed follows.
        a_roMenu.m_pSelectedItem = a_roMenu.m_vpItems[a_uItem];
        a_roMenu.OnSelected();
        a_roMenu.CloseTopMenu();
    }

    qCUIWindow* m_pList = nullptr;
    bool m_bFillOnDrop = false;
};
} // namespace

TEST_F(qCDropDownTest, ConstructionAndTheTwoNoIndexValues)
{
    qCUIDropDown oList;
    EXPECT_EQ(5760u, oList.GetClassId());
    EXPECT_EQ(qCUIMargin(1, 1, 1, 1), oList.m_InnerMargin);
    EXPECT_EQ(qCUIMargin(1, 1, 1, 1), oList.m_Margin);
    // The list answers "nothing selected" and "label not found" with different numbers, and
    // callers may compare with either, so both are pinned down here.
    EXPECT_EQ(4294967280u, oList.GetSelectedIndex());
    EXPECT_EQ(4294967295u, oList.FindLabelIndex("missing"_qs));
    EXPECT_FALSE(oList.ContainsLabel("missing"_qs));
    // An entry added by value alone is labelled with the number in decimal, sign included.
    EXPECT_EQ(0u, oList.AddEntry(42, qCTResourcePtr<qCTexture>(), 0, qCTStr<char>()));
    EXPECT_STREQ("42", oList.GetEntry(0).m_sLabel.m_sz);
    EXPECT_EQ(1u, oList.AddEntry(-7, qCTResourcePtr<qCTexture>(), 0, qCTStr<char>()));
    EXPECT_STREQ("-7", oList.GetEntry(1).m_sLabel.m_sz);
    EXPECT_TRUE(oList.ContainsLabel("-7"_qs));
}

TEST_F(qCDropDownTest, SelectionByIndexValueAndLabel)
{
    qCUIDropDown oList;
    // Two entries share the value 1, so the test can tell "first match" from "last match".
    oList.AddEntry("one"_qs, 1, qCTResourcePtr<qCTexture>(), 0, "first one"_qs);
    oList.AddEntry("uno"_qs, 1, qCTResourcePtr<qCTexture>(), 0, qCTStr<char>());
    oList.AddEntry("two"_qs, 2, qCTResourcePtr<qCTexture>(), 0, qCTStr<char>());
    oList.SetSelectedValue(1);                             // the first of equal values
    EXPECT_EQ(0u, oList.GetSelectedIndex());
    EXPECT_STREQ("one", oList.m_sTitle.m_sz);
    EXPECT_STREQ("first one", oList.m_sToolTip.m_sz);      // the second text
    oList.SetSelectedLabel("uno"_qs);
    EXPECT_EQ(1u, oList.GetSelectedIndex());
    EXPECT_STREQ("uno", oList.m_sToolTip.m_sz);            // no second text: the label
    oList.SetSelectedValue(99);                            // no match: nothing changes
    oList.SetSelectedLabel("none"_qs);
    EXPECT_EQ(1u, oList.GetSelectedIndex());
    oList.SetSelectedIndex(3);                             // past the end: ignored
    // The no-selection value is past the end as well, so passing it does not clear the selection;
    // ClearSelectedValue does that.
    oList.SetSelectedIndex(4294967280u);
    EXPECT_EQ(1u, oList.GetSelectedIndex());
    EXPECT_STREQ("uno", oList.m_sTitle.m_sz);
    oList.ClearSelectedValue();
    EXPECT_EQ(4294967280u, oList.GetSelectedIndex());
    EXPECT_EQ(0u, oList.m_sTitle.GetLength());
}

TEST_F(qCDropDownTest, SortingKeepsTheSelectedValueAndClearingKeepsTheTitle)
{
    qCUIDropDown oList;
    // The first letter serves as the value: 'p', 'a' and 'f'. Sorting moves "fig" from index 2 to
    // index 1, so a selection kept by index would end on "pear".
    for (char const* sz : {"pear", "apple", "fig"})
        oList.AddEntry(qCTStr<char>(sz), static_cast<int>(sz[0]), qCTResourcePtr<qCTexture>(), 0, qCTStr<char>());
    oList.SetSelectedValue('f');
    oList.SortItemsByLabel();
    EXPECT_STREQ("apple", oList.GetEntry(0).m_sLabel.m_sz);
    EXPECT_STREQ("pear", oList.GetEntry(2).m_sLabel.m_sz);
    EXPECT_EQ(1u, oList.GetSelectedIndex());
    EXPECT_EQ('f', oList.GetEntry(oList.GetSelectedIndex()).m_iValue);
    oList.ClearEntries();
    EXPECT_EQ(0u, oList.GetEntryCount());
    EXPECT_EQ(4294967280u, oList.GetSelectedIndex());
    // Clearing drops the selection but leaves the text on display.
    EXPECT_STREQ("fig", oList.m_sTitle.m_sz);
}

TEST_F(qCDropDownTest, EntriesFromAHandlerEntryAndSet)
{
    // The fields set here differ from their defaults, so one forgotten in the copy would show up
    // below.
    qSDropDownValuesUiHandlerEntry oHandler;
    oHandler.m_sLabel = "red"_qs;
    oHandler.m_cTextColor = qColors::Blue;
    oHandler.m_sSecondText = "warm"_qs;
    oHandler.m_uIndent = 3;
    oHandler.m_bEnabled = false;
    qCUIDropDown oList;
    unsigned int const u = oList.AddEntry(5, oHandler);
    qSUiDropDownEntry const& r = oList.GetEntry(u);
    EXPECT_STREQ("red", r.m_sLabel.m_sz);
    EXPECT_EQ(qColors::Blue, r.m_cTextColor);
    EXPECT_STREQ("warm", r.m_sSecondText.m_sz);
    EXPECT_EQ(3u, r.m_uIndent);
    EXPECT_EQ(5, r.m_iValue);
    EXPECT_FALSE(r.m_bEnabled);
    // A copy, since the list hands out its entry as const. It starts disabled with indent 3, which
    // lets the next call show what is reset and what is kept.
    qSUiDropDownEntry oEntry = r;
    oEntry.m_pIcon = qUIDropDownTestIcon();
    oEntry.Set(6, "x"_qs, "y"_qs);                          // colour and indent reset, icon released, enabled kept
    EXPECT_EQ(qColors::Black, oEntry.m_cTextColor);
    EXPECT_EQ(0u, oEntry.m_uIndent);
    EXPECT_EQ(nullptr, oEntry.m_pIcon.Get());
    EXPECT_FALSE(oEntry.m_bEnabled);
}

TEST_F(qCDropDownTest, WithoutEntriesOnlyTheBeforeDropCallbackRuns)
{
    // The same click is tried with a callback that leaves the list empty and with one that fills
    // it; a menu may appear in the second case alone.
    for (bool bFill : {false, true})
    {
        SCOPED_TRACE(bFill ? "the callback adds an entry" : "empty");
        m_oLog.m_vLines.clear();
        qCUIDropDown* const p = AddDropDown(qCIntRect(100, 50, 120, 18));
        m_pList = p;
        m_bFillOnDrop = bFill;
        p->m_OnBeforeDrop = qCTCall1<qCUIEvent&>(this, &qCDropDownTest::OnBeforeDrop);
        Click(*p);
        // Exactly one line: the callback runs once per press, and neither opening the menu nor
        // filling the list counts as a value change.
        EXPECT_EQ("before drop\n", Values());
        EXPECT_EQ(bFill, OpenMenu() != nullptr);
        EXPECT_EQ(bFill, p->m_bDropped);
        if (qCUIMenu* const pMenu = OpenMenu())
            pMenu->CloseMenu(true);
        EXPECT_FALSE(p->m_bDropped);
        // Each round starts with a new list, so this one must go before the next is placed at the
        // same spot.
        p->DestroyAndDelete();
    }
}

TEST_F(qCDropDownTest, TheMenuListsEveryEntryJustBelowAndAChoiceSelects)
{
    qCUIDropDown* const p = AddDropDown(qCIntRect(100, 50, 120, 18));
    p->AddEntry("zero"_qs, 10, qCTResourcePtr<qCTexture>(), 0, qCTStr<char>());
    // This entry alone has an icon, an indent and a second text; its neighbours show the
    // fallbacks.
    p->AddEntry("one"_qs, 11, qUIDropDownTestIcon(), 4, "the one"_qs);
    p->AddEntry("two"_qs, 12, qCTResourcePtr<qCTexture>(), 0, qCTStr<char>());
    p->SetSelectedIndex(2);
    Click(*p);
    qCUIMenu* const pMenu = OpenMenu();
    ASSERT_NE(nullptr, pMenu);
    // The list is 18 high and sits at y = 50, so the menu starts at y = 68 and not at the mouse
    // position.
    EXPECT_EQ(qCInt2(100, 50 + 18), pMenu->GetPos());
    EXPECT_EQ(2, pMenu->m_iPreselected);
    ASSERT_EQ(3u, pMenu->GetItemCount());
    qCUIMenuItem const& r = *pMenu->m_vpItems[1];
    EXPECT_STREQ("one", r.m_sLabel.m_sz);
    EXPECT_STREQ("the one", r.m_sSecondText.m_sz);
    // With no second text of its own, the item shows its label there, the same rule as for the
    // tooltip.
    EXPECT_STREQ("zero", pMenu->m_vpItems[0]->m_sSecondText.m_sz);
    EXPECT_EQ(4, r.m_iIndent);
    EXPECT_EQ(1u, r.m_uTag);
    EXPECT_NE(nullptr, r.m_pIcon.Get());
    Choose(*pMenu, 1);
    // One event for one choice, already validated and carrying the new title.
    EXPECT_EQ("value \"one\" validated 1\n", Values());
    EXPECT_EQ(1u, p->GetSelectedIndex());
    EXPECT_FALSE(p->m_bDropped);
    EXPECT_STREQ("two", p->m_sToolTip.m_sz);               // a choice leaves the tooltip
}

TEST_F(qCDropDownTest, AChoiceIsIgnoredWhenGreyedOrTheEntriesChangedWhileOpen)
{
    struct qSCase
    {
        char const* m_szName;
        unsigned int m_uItem;
        int m_iChange;                                     // 0 none, 1 cleared, 2 one added, 3 sorted
    };
    // In the first case the entry itself refuses. After clearing, index 2 no longer exists. After
    // adding, index 0 still names "b", so the generation check alone rejects it. After sorting,
    // index 0 names "a", which is not what the user saw.
    qSCase const aCases[] = {
        {"a greyed entry", 1, 0},
        {"entries cleared while open", 2, 1},
        {"an entry added while open", 0, 2},
        {"entries sorted while open", 0, 3},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        m_oLog.m_vLines.clear();
        qCUIDropDown* const p = AddDropDown(qCIntRect(100, 50, 120, 18));
        p->AddEntry("b"_qs, 1, qCTResourcePtr<qCTexture>(), 0, qCTStr<char>());
        unsigned int const uGrey = p->AddEntry("c"_qs, 2, qCTResourcePtr<qCTexture>(), 0, qCTStr<char>());
        // Set directly in the vector before the menu opens, so the generation does not change and
        // the item is built greyed.
        p->m_vEntries[uGrey].m_bEnabled = false;
        p->AddEntry("a"_qs, 3, qCTResourcePtr<qCTexture>(), 0, qCTStr<char>());
        Click(*p);
        qCUIMenu* const pMenu = OpenMenu();
        ASSERT_NE(nullptr, pMenu);
        EXPECT_TRUE(pMenu->m_vpItems[1]->m_bGreyed);
        if (r.m_iChange == 1)
            p->ClearEntries();
        else if (r.m_iChange == 2)
            p->AddEntry("d"_qs, 4, qCTResourcePtr<qCTexture>(), 0, qCTStr<char>());
        else if (r.m_iChange == 3)
            p->SortItemsByLabel();
        // Calls the item's callback by hand, even for the greyed row, so the list's own check of
        // m_bEnabled is what gets tested.
        Choose(*pMenu, r.m_uItem);
        EXPECT_EQ("", Values());
        // Nothing was selected before, so an untouched list still holds the no-selection value and
        // an empty title.
        EXPECT_EQ(4294967280u, p->GetSelectedIndex());
        EXPECT_EQ(0u, p->m_sTitle.GetLength());
        p->DestroyAndDelete();
    }
}

TEST_F(qCDropDownTest, DestroyingTheListClosesItsMenuWithoutNotification)
{
    qCUIDropDown* const p = AddDropDown(qCIntRect(100, 50, 120, 18));
    p->AddEntry("b"_qs, 1, qCTResourcePtr<qCTexture>(), 0, qCTStr<char>());
    Click(*p);
    qCUIMenu* const pMenu = OpenMenu();
    ASSERT_NE(nullptr, pMenu);
    // The menu is still open here. It has to let go of its opener, because its callbacks point
    // into the list being destroyed.
    p->DestroyAndDelete();
    EXPECT_FALSE(pMenu->IsVisible());
    EXPECT_EQ(nullptr, pMenu->m_pOpener);
    // The menu is queued for later deletion and not freed on the spot, which is why it can still
    // be inspected here.
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*pMenu));
}

TEST_F(qCDropDownTest, MinimumWidthCountsLabelsAndIcons)
{
    struct qSCase
    {
        char const* m_szLabel;
        bool m_bIcon;
        int m_iWidth;
    };
    // Line height 16, 8 pixels a byte: max(20, 16 + label (+ 16 with an icon)).
    qSCase const aCases[] = {{"", false, 20}, {"a", false, 24}, {"abcd", false, 48}, {"abcd", true, 64}};
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szLabel);
        qCUIDropDown* const p = AddDropDown(qCIntRect(0, 0, 50, 18));
        p->AddEntry(qCTStr<char>(r.m_szLabel), 0, r.m_bIcon ? qUIDropDownTestIcon() : qCTResourcePtr<qCTexture>(), 0,
                    qCTStr<char>());
        p->RecalcMinClientSize();
        EXPECT_EQ(qCInt2(r.m_iWidth, 16), p->m_i2MinSize);
        p->DestroyAndDelete();
    }
}

TEST_F(qCDropDownTest, FreeEditionEmbedsAFittedEditSharingTheTitle)
{
    qCUIDropDown* const p = AddDropDown(qCIntRect(100, 50, 120, 18));
    p->SetAllowFreeEdition(true);
    ASSERT_NE(nullptr, p->m_pEdit);
    EXPECT_EQ(p, p->m_pEdit->m_pParent);
    EXPECT_EQ(qCUIMargin(0, 0, 0, 0), p->m_pEdit->m_InnerMargin);
    EXPECT_EQ(qCUIMargin(0, 0, 0, 0), p->m_pEdit->m_Margin);
    // 120 by 18 less a margin of 1 on each side leaves 118 by 16; the edit's own margins are 0, so
    // it fills that area.
    EXPECT_EQ(qCInt2(118, 16), p->m_pEdit->GetSize());    // the list's client area
    p->SetTitle("typed"_qs);
    EXPECT_STREQ("typed", p->m_pEdit->m_sTitle.m_sz);
    // Setting the edit's title raises no event, so the callback is invoked by hand below to stand
    // for typing.
    p->m_pEdit->SetTitle("free"_qs);
    qCUIValueEvent oEvent(*p->m_pEdit, true);
    p->m_pEdit->m_OnValueChanged(oEvent);
    EXPECT_STREQ("free", p->m_sTitle.m_sz);
    p->AddEntry("b"_qs, 1, qCTResourcePtr<qCTexture>(), 0, qCTStr<char>());
    p->DropDown();
    qCUIMenu* const pMenu = OpenMenu();
    ASSERT_NE(nullptr, pMenu);
    // The edit, not the list, is the opener in this mode.
    EXPECT_EQ(p->m_pEdit, pMenu->m_pOpener);
    pMenu->CloseMenu(true);
    p->SetAllowFreeEdition(true);                          // unchanged: nothing
    p->SetAllowFreeEdition(false);
    EXPECT_EQ(nullptr, p->m_pEdit);
    EXPECT_EQ(nullptr, p->GetFirstChild());
}

TEST_F(qCDropDownTest, DrawingHidesTheArrowAndHalvesTheTitleWhileDropped)
{
    qCUIDropDown* const p = AddDropDown(qCIntRect(100, 50, 120, 18));
    p->AddEntry("a rather long label"_qs, 1, qUIDropDownTestIcon(), 0, qCTStr<char>());
    // The same test icon stands for the arrow, so its size does not depend on a loaded resource.
    p->m_pArrowIcon = qUIDropDownTestIcon();
    p->SetSelectedIndex(0);
    m_o2d.m_bLogQuads = true;
    std::string s;
    for (bool bDropped : {false, true})
    {
        // Set directly: Draw looks at the flag alone, so no menu has to be open.
        p->m_bDropped = bDropped;
        m_oLog.m_vLines.clear();
        Draw();
        s += bDropped ? "dropped\n" : "closed\n";
        // Keeps the drawn quads and texts. The label is 19 bytes, 152 pixels, so it is shortened
        // both to the 84 pixels of the closed state and to the 100 of the dropped one.
        for (std::string const& r : m_oLog.m_vLines)
            if (r.rfind("quad", 0) == 0 || r.rfind("text", 0) == 0)
                s += r + "\n";
    }
    ExpectGolden("drop_down_draw", s);
}

// The menu opened from the embedded edit closes without a word when the edit
// goes: the list must not stay dropped, or it would never open again.
TEST_F(qCDropDownTest, TurningFreeEditionOffWhileOpenLeavesTheListClosedAndReady)
{
    qCUIDropDown* const p = AddDropDown(qCIntRect(100, 50, 120, 18));
    p->AddEntry("b"_qs, 1, qCTResourcePtr<qCTexture>(), 0, qCTStr<char>());
    p->SetAllowFreeEdition(true);
    p->DropDown();
    qCUIMenu* const pFirst = OpenMenu();
    ASSERT_NE(nullptr, pFirst);
    // Destroys the edit that opened the menu while that menu is still showing.
    p->SetAllowFreeEdition(false);
    EXPECT_FALSE(pFirst->IsVisible());
    EXPECT_FALSE(p->m_bDropped);
    Run(qSF(0.1f));
    p->DropDown();
    qCUIMenu* const pSecond = OpenMenu();
    ASSERT_NE(nullptr, pSecond);
    EXPECT_NE(pFirst, pSecond);
    // DropDown returns at once when the flag is still set, so a second menu proves that it was
    // cleared.
    EXPECT_TRUE(p->m_bDropped);
    Choose(*pSecond, 0);
    EXPECT_EQ("value \"b\" validated 1\n", Values());
}
