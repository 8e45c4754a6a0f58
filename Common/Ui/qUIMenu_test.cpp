// The pop-up menu driven by typed code points, released keys and scripted
// mouse frames: filter, highlight, sub-menus, closing, wheel and drawing.
#include "Common/Ui/qUIMenu.h"

#include "Common/Input/qInputModule.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
using qSF = qSUiFrame;

// Rows of the test font are 16 pixels; a menu's client area starts 5 pixels in.
constexpr int c_iMenuTestLine = 16, c_iMenuTestInner = 5;

// Drives real menus through the window manager with scripted frames, characters and keys, then
// checks state, log and positions. The fixture supplies one standard menu with a category first
// and a greyed item last, so index 0 and index 4 are the rows that cannot be chosen. Handlers
// write "chosen", "closed" and "closed after" into a shared log, and Events picks out those lines
// to show their order. Open moves the mouse before showing a menu and clears the log afterwards,
// so each test sees only what its own input caused.
class qCMenuTest : public qCUiTest
{
public:
    ~qCMenuTest() override
    {
        // The key states are global, so a wheel left held would scroll the menus of whichever test
        // runs next.
        g_aInputKeyStates[qSInputKey::KEY_MouseWheelDown].SetFlag(qCInputKeyState::Held, false);
        g_aInputKeyStates[qSInputKey::KEY_MouseWheelUp].SetFlag(qCInputKeyState::Held, false);
    }

    // "Fruit" (category), apple, banana, apricot, cherry (greyed).
    qCUIMenu* MakeFruitMenu()
    {
        qCUIMenu* const p = new qCUIMenu();
        p->SetIdentifier("menu");
        p->AddItem("Fruit"_qs)->m_bCategory = true;
        for (char const* sz : {"apple", "banana", "apricot", "cherry"})
        {
            qCUIMenuItem* const pItem = p->AddItem(qCTStr<char>(sz));
            pItem->m_OnSelected = qCTCall1<qCUIMenuEvent&>(this, &qCMenuTest::OnChosen);
        }
        // Greying comes after the handler is set, so a choice of cherry would show up in the log
        // if it ever got through.
        p->m_vpItems[4]->m_bGreyed = true;
        p->m_OnMenuClosed = qCTCall1<qCUIEvent&>(this, &qCMenuTest::OnClosed);
        p->m_OnMenuClosedAfter = qCTCall1<qCUIEvent&>(this, &qCMenuTest::OnClosedAfter);
        return p;
    }
    // Shown with its top-left at the mouse, the opener a plain window.
    void Open(qCUIMenu& a_roMenu, qCInt2 const& a_roAt)
    {
        // The menu appears at the desktop's stored mouse position, which only a frame with the
        // mouse at that place updates.
        Run(qSF(0.1f, a_roAt));
        // One opener serves all the menus of a test. A test that destroys it has to reset
        // m_pOpener first.
        if (!m_pOpener)
        {
            m_pOpener = m_pDesktop->AddWindow();
            m_pOpener->SetIdentifier("opener");
        }
        a_roMenu.ShowAtMousePosition(*m_pDesktop, *m_pOpener);
        m_oLog.m_vLines.clear();
    }
    qCInt2 RowPoint(qCUIMenu const& a_roMenu, int a_iRow) const
    {
        qCInt2 const p = a_roMenu.ComputeScreenPosition();
        // Aims at the middle of a row, 8 pixels into its 16. Row 3 without a filter lies 5 + 48 +
        // 8 = 61 pixels below the menu's top. a_iRow counts listed rows, which equals the item
        // index only while nothing is filtered out.
        return qCInt2(p.m_iX + 20, p.m_iY + c_iMenuTestInner + a_roMenu.GetSearchBarHeight() + a_iRow * c_iMenuTestLine + 8);
    }
    void Type(char const* a_sz)
    {
        for (; *a_sz; ++a_sz)
            m_oMgr.InjectTypedCodepoint(static_cast<unsigned char>(*a_sz));
    }
    void Press(qSInputKey::EType a_eKey)
    {
        // The menu reacts to the release, but both halves are sent so that the manager sees a
        // complete key stroke.
        m_oMgr.InjectKeyDown(a_eKey);
        m_oMgr.InjectKeyUp(a_eKey);
    }
    void OnChosen(qCUIMenuEvent& a_ro) { m_oLog.Add(std::string("chosen ") + a_ro.m_pItem->m_sLabel.m_sz); }
    void OnClosed(qCUIEvent&) { m_oLog.Add("closed"); }
    void OnClosedAfter(qCUIEvent&) { m_oLog.Add("closed after"); }
    std::string Events() const
    {
        // The log also receives lines from other sources, such as drawing, so only those starting
        // with "chosen" or "closed" are kept.
        std::string s;
        for (std::string const& r : m_oLog.m_vLines)
            if (r.rfind("chosen", 0) == 0 || r.rfind("closed", 0) == 0)
                s += r + "\n";
        return s;
    }

    qCUIWindow* m_pOpener = nullptr;
};
} // namespace

TEST_F(qCMenuTest, ANewMenuIsHiddenFadesAndKeepsRoomForTheScrollBar)
{
    qCUIMenu oMenu;
    EXPECT_EQ(22063249u, oMenu.GetClassId());
    EXPECT_FALSE(oMenu.IsVisible());
    EXPECT_FLOAT_EQ(0.2f, oMenu.m_fFadeDuration);
    // The left side is the plain margin of 5 plus the scroll bar's thickness, which the
    // constructor adds on the right only.
    EXPECT_EQ(5 + qCUiScrollHelper::GetScrollThickness(), oMenu.m_InnerMargin.m_iRight);
    EXPECT_EQ(&oMenu, oMenu.m_ScrollProxy.m_pWindow);
}

TEST_F(qCMenuTest, TypingFiltersKeepsCategoriesAndMovesTheHighlight)
{
    struct qSCase
    {
        char const* m_szName;
        int m_iHighlight;                                  // before typing
        char const* m_szTyped;
        int m_iExpected;
    };
    // The last case types "er", which matches cherry alone. Cherry is greyed and Fruit is listed
    // only as a category, so no row can take the highlight. "OT RI" reaches apricot because both
    // words occur in it, although in the other order and in lower case.
    qSCase const aCases[] = {
        {"banana no longer matches: the first matching selectable", 2, "ap", 1},
        {"apricot still matches: kept", 3, "ap", 3},
        {"nothing matches: none", 2, "xy", -1},
        {"words in any order, case ignored", 1, "OT RI", 3},
        {"a category or greyed item never takes it", 1, "er", -1},
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        qCUIMenu* const p = MakeFruitMenu();
        Open(*p, qCInt2(100, 100));
        // Written directly, since SetPreselectedIndex would also move the tooltip and the hover
        // time, which are not under test here.
        p->m_iPreselected = r.m_iHighlight;
        Type(r.m_szTyped);
        EXPECT_EQ(c_iMenuTestLine, p->GetSearchBarHeight());
        EXPECT_TRUE(p->ItemFilterPass(*p->m_vpItems[0]));   // the category stays listed
        EXPECT_EQ(r.m_iExpected, p->m_iPreselected);
        // The category is still the first row but now begins one line down, below the filter bar.
        EXPECT_EQ(c_iMenuTestLine, p->GetItemPositionY(*p->m_vpItems[0]));
        // Closed without notification, so the next case starts with no menu open and no events
        // from this one.
        p->CloseMenu(false);
    }
}

TEST_F(qCMenuTest, BackspaceClearsTheWholeFilterAndOnlyDrawableCharactersAreTyped)
{
    m_oFont.SetGlyph('q', 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);   // the font lacks 'q' now
    qCUIMenu* const p = MakeFruitMenu();
    Open(*p, qCInt2(100, 100));
    // The middle character is dropped because its glyph is gone, so "aqp" arrives as "ap".
    Type("aqp");
    m_oMgr.InjectTypedCodepoint(0xE9);                     // not printable Latin
    EXPECT_STREQ("ap", p->m_sFilter.m_sz);
    // Scrolled by hand so that the check below can tell a reset to 0 from an offset that never
    // changed.
    p->m_i2ClientOffset.m_iY = -16;
    Press(qSInputKey::KEY_Backspace);
    EXPECT_EQ(0u, p->m_sFilter.GetLength());
    EXPECT_EQ(0, p->GetSearchBarHeight());
    EXPECT_EQ(0, p->m_i2ClientOffset.m_iY);                // a filter change scrolls back to the top
    EXPECT_EQ(0, p->GetItemPositionY(*p->m_vpItems[0]));
}

TEST_F(qCMenuTest, KeysActOnReleaseReturnChoosesEscapeCloses)
{
    qCUIMenu* const p = MakeFruitMenu();
    Open(*p, qCInt2(100, 100));
    EXPECT_EQ(-1, p->m_iPreselected);                      // the first row is a category: nothing
    m_oMgr.InjectKeyDown(qSInputKey::KEY_Down);
    EXPECT_EQ(-1, p->m_iPreselected);
    m_oMgr.InjectKeyUp(qSInputKey::KEY_Down);
    EXPECT_EQ(1, p->m_iPreselected);                       // over the category
    Press(qSInputKey::KEY_Down);
    EXPECT_EQ(2, p->m_iPreselected);
    Press(qSInputKey::KEY_Down);                           // cherry is greyed: stays on apricot
    EXPECT_EQ(3, p->m_iPreselected);
    Press(qSInputKey::KEY_Up);
    EXPECT_EQ(2, p->m_iPreselected);
    Press(qSInputKey::KEY_Return);
    // The order matters to handlers: the item's own callback comes first, while the menu is still
    // open, then the two closing callbacks.
    EXPECT_EQ("chosen banana\nclosed\nclosed after\n", Events());
    EXPECT_FALSE(p->IsVisible());
    // The menu is queued and not yet deleted, which is why p can still be read after it has
    // closed.
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*p));

    m_oLog.m_vLines.clear();
    qCUIMenu* const pSecond = MakeFruitMenu();
    Open(*pSecond, qCInt2(100, 100));
    Press(qSInputKey::KEY_Esc);
    EXPECT_EQ("closed\nclosed after\n", Events());
    // Escape closes through the same path as Return but leaves no choice behind.
    EXPECT_EQ(nullptr, pSecond->m_pSelectedItem);
}

TEST_F(qCMenuTest, ReturnOnACategoryOnlyForgetsTheChoice)
{
    qCUIMenu* const p = MakeFruitMenu();
    Open(*p, qCInt2(100, 100));
    // A leftover choice is planted to show that Return on a category clears it, rather than merely
    // making no new one.
    p->m_pSelectedItem = p->m_vpItems[1];
    p->m_iPreselected = 0;
    Press(qSInputKey::KEY_Return);
    EXPECT_EQ("", Events());
    EXPECT_EQ(nullptr, p->m_pSelectedItem);
    EXPECT_TRUE(p->IsVisible());
}

TEST_F(qCMenuTest, DestroyingTheOpenerClosesWithoutNotification)
{
    qCUIMenu* const p = MakeFruitMenu();
    Open(*p, qCInt2(100, 100));
    qCUIWindow* const pOpener = m_pOpener;
    // The fixture's pointer is dropped before the window goes, as Open would otherwise reuse a
    // deleted opener.
    m_pOpener = nullptr;
    pOpener->DestroyAndDelete();
    EXPECT_EQ("", Events());
    // Closing unhooks the menu from its opener, so no pointer to the destroyed window stays
    // behind.
    EXPECT_EQ(nullptr, p->m_pOpener);
    EXPECT_FALSE(p->IsVisible());
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*p));
}

TEST_F(qCMenuTest, TheMouseHighlightsRowsAndAClickChooses)
{
    qCUIMenu* const p = MakeFruitMenu();
    Open(*p, qCInt2(100, 100));
    Run(qSF(0.1f, RowPoint(*p, 3)));
    EXPECT_EQ(3, p->m_iPreselected);
    Run(qSF(0.1f, RowPoint(*p, 0)));                       // a category row keeps the highlight
    EXPECT_EQ(3, p->m_iPreselected);
    // A click takes two frames, one with the button down and one with it up. The choice is made in
    // the second.
    Run(qSF(0.1f, RowPoint(*p, 2), qSF::L));
    Run(qSF(0.1f, RowPoint(*p, 2)));
    EXPECT_EQ("chosen banana\nclosed\nclosed after\n", Events());
}

// The help text shows at the menu's desktop position + (client width + 15,
// row y + 15) + the tooltip's (5, 5); each case starts over a stale tooltip,
// fresh (still at alpha 0) or faded in.
TEST_F(qCMenuTest, PreselectingShowsTheItemsHelpBesideItsRow)
{
    m_oMgr._LoadFonts();
    m_oMgr.GetSkin()->SetFont(&m_oFont);
    qCUIMenu* const p = MakeFruitMenu();
    // The strings match the items by index. Banana has an empty one, which must hide the tooltip
    // rather than show an empty box.
    char const* const aszHelp[] = {"All fruit", "Red or green", "", "Orange", "Dark"};
    for (unsigned int u = 0; u < 5; ++u)
        p->m_vpItems[u]->m_sSecondText = aszHelp[u];
    Open(*p, qCInt2(100, 100));
    qCUIWindow* const pTip = m_oMgr.m_pSharedToolTipWnd;
    ASSERT_NE(nullptr, pTip);
    constexpr int L = c_iMenuTestLine;
    // iFrom differs from iIndex in each case, because SetPreselectedIndex returns early on an
    // unchanged index and would leave the stale tooltip in place. For "apr" the row is at 32: one
    // line for the bar and one for the category, with apple and banana gone.
    struct
    {
        char const* szFilter;
        int iOffsetY, iFrom, iIndex;
        int iHighlight;
        char const* szTip;                                 // null: hidden
        int iRowY;
    } const aCases[] = {
        {"", 0, -1, 1, 1, "Red or green", L},
        {"", 0, -1, 3, 3, "Orange", 3 * L},
        {"", 0, 3, 0, 3, "All fruit", 0},                  // a category keeps the highlight
        {"", -10, -1, 3, 3, "Orange", 3 * L - 10},         // scrolled
        {"apr", 0, -1, 3, 3, "Orange", 2 * L},             // under the filter bar and the category
        {"", 0, 3, 2, 2, nullptr, 0},                      // no help text
        {"", 0, 3, -1, -1, nullptr, 0},
        {"", 0, 3, 99, -1, nullptr, 0},                    // out of the list
        {"", 0, 3, 4, -1, nullptr, 0},                     // greyed
        {"apr", 0, 3, 1, 1, nullptr, 0},                   // filtered out
    };
    for (auto const& r : aCases)
        for (bool bFadedIn : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "filter '" << r.szFilter << "' index " << r.iIndex << " faded in " << bFadedIn);
            p->m_sFilter = qCTStr<char>(r.szFilter);
            p->m_i2ClientOffset = qCInt2(0, r.iOffsetY);
            p->m_iPreselected = r.iFrom;
            // Hidden at once, without a fade, so no alpha value carries over from the previous
            // case.
            pTip->HideRightNow();
            p->ShowTextTooltip(qCInt2(0, 0), "stale"_qs);
            if (bFadedIn)
                Run(qSF(0.5f, qCInt2(0, 0)));              // no mouse: only the fades run
            p->SetPreselectedIndex(r.iIndex);
            EXPECT_EQ(r.iHighlight, p->m_iPreselected);
            if (!r.szTip)
            {
                EXPECT_FALSE(pTip->IsVisible());
                continue;
            }
            EXPECT_TRUE(pTip->IsVisible());
            EXPECT_STREQ(r.szTip, pTip->m_sTitle.m_sz);
            EXPECT_EQ(p, m_oMgr.m_pToolTipOwner);
            qCInt2 const i2Menu = p->ComputeScreenPosition();
            int const iClientWidth = p->GetWidth() - p->m_InnerMargin.m_iLeft - p->m_InnerMargin.m_iRight;
            // Offsets add up from the menu's corner: client width plus 15 across, row y plus 15
            // down, and 5 more each way from the tooltip itself.
            EXPECT_EQ(qCInt2(i2Menu.m_iX + iClientWidth + 15 + 5, i2Menu.m_iY + r.iRowY + 15 + 5), pTip->GetPos());
        }
    p->m_sFilter = qCTStr<char>();
    p->ShowTextTooltip(qCInt2(0, 0), "stale"_qs);
    // Typing goes through FilterItemVisibility, which hides the tooltip even though a row may stay
    // highlighted.
    Type("b");                                             // a filter change hides the help
    EXPECT_FALSE(pTip->IsVisible());
}

TEST_F(qCMenuTest, SmartItemsShareTheirFirstName)
{
    qCUIMenu oMenu;
    qCUIMenuItem* const pB1 = oMenu.AddSmartItem("a/b"_qs);
    qCUIMenuItem* const pB2 = oMenu.AddSmartItem("a/b"_qs);
    // Both calls share the item "a", while each adds its own "b" below it.
    ASSERT_EQ(1u, oMenu.GetItemCount());
    qCUIMenuItem* const pA = oMenu.m_vpItems[0];
    EXPECT_STREQ("a", pA->m_sLabel.m_sz);
    ASSERT_NE(nullptr, pA->m_pSubMenu);
    ASSERT_EQ(2u, pA->m_pSubMenu->GetItemCount());
    EXPECT_NE(pB1, pB2);
    EXPECT_EQ(pB1, pA->m_pSubMenu->m_vpItems[0]);
    EXPECT_STREQ("b", pB2->m_sLabel.m_sz);
    // The trailing slash leaves an empty rest, so "c" is returned as an ordinary item.
    qCUIMenuItem* const pC = oMenu.AddSmartItem("c/"_qs);
    EXPECT_STREQ("c", pC->m_sLabel.m_sz);
    EXPECT_EQ(nullptr, pC->m_pSubMenu);
    EXPECT_STREQ("d", oMenu.AddSmartItem("a/x/d"_qs)->m_sLabel.m_sz);
    // The two items named "b" and the new "x" make three; "d" sits one level below, in the
    // sub-menu of "x".
    EXPECT_EQ(3u, pA->m_pSubMenu->GetItemCount());
}

TEST_F(qCMenuTest, HoverOpensASubMenuAfterHalfASecondWithAFadeAClickAtOnce)
{
    // Each pass builds a fresh menu, so the hover pass leaves no open sub-menu or time stamp for
    // the click pass.
    for (bool bClick : {false, true})
    {
        SCOPED_TRACE(bClick ? "click" : "hover");
        qCUIMenu* const p = MakeFruitMenu();
        qCUIMenu* const pSub = p->m_vpItems[1]->CreateSubMenu();
        pSub->AddItem("seed"_qs);
        Open(*p, qCInt2(100, 100));
        qCInt2 const at = RowPoint(*p, 1);
        // This frame moves the highlight onto the row and sets the time from which the half second
        // is counted.
        Run(qSF(0.1f, at));
        if (bClick)
        {
            Run(qSF(0.1f, at, qSF::L));
            Run(qSF(0.1f, at));
            EXPECT_EQ(pSub, p->m_pOpenSubMenu);
            EXPECT_FLOAT_EQ(1.0f, pSub->m_fAlpha);         // no fade
            EXPECT_TRUE(p->IsVisible());                   // opening chooses nothing, closes nothing
        }
        else
        {
            Run(qSF(0.2f, at));
            Run(qSF(0.2f, at));                            // 0.4 s
            EXPECT_EQ(nullptr, p->m_pOpenSubMenu);
            // The test is strictly greater than 0.5, so 0.4 leaves the sub-menu closed and 0.6
            // opens it.
            Run(qSF(0.2f, at));                            // 0.6 s
            ASSERT_EQ(pSub, p->m_pOpenSubMenu);
            EXPECT_LT(pSub->m_fAlpha, 1.0f);               // fading in
        }
        // The back link is what lets Escape find the root from inside the sub-menu.
        EXPECT_EQ(p, pSub->m_pParentMenu);
        EXPECT_EQ(pSub, m_oMgr.GetFocus());
        EXPECT_TRUE(p->IsVisible());                       // the focus went to its own sub-menu
        // Placed at the inner right edge, which lies inside the avoided rectangle
        // (the menu shrunk by 10): moved to the menu's left.
        EXPECT_EQ(p->ComputeScreenPosition().m_iX + 10 - pSub->GetWidth(), pSub->ComputeScreenPosition().m_iX);
        // The row's own y is 16, one line down below the category, and the top margin adds 5, so
        // the sub-menu's top is 21 pixels below the menu's.
        EXPECT_EQ(p->ComputeScreenPosition().m_iY + c_iMenuTestInner + c_iMenuTestLine,
                  pSub->ComputeScreenPosition().m_iY);
        EXPECT_EQ("", Events());
        // Escape in the sub-menu closes the whole chain, notified once by the root.
        Press(qSInputKey::KEY_Esc);
        EXPECT_EQ("closed\nclosed after\n", Events());
        // Closing the root has to take the sub-menu out of modal state as well, or it would go on
        // holding the input.
        EXPECT_FALSE(pSub->m_bIsModal);
        EXPECT_FALSE(m_oMgr.IsDelayDeleteWindow(*pSub));   // its item owns it
        m_oLog.m_vLines.clear();
    }
}

TEST_F(qCMenuTest, TheWheelStepsByLinesScaledByTheHiddenHeight)
{
    struct qSCase
    {
        int m_iItems, m_iHeight, m_iStartY, m_iDownY, m_iUpY;
    };
    // d = height - 10 - 16 n; t = -(d / 4 / 16), 12 when d / 4 / 16 < -12; step 16 max(1, t).
    qSCase const aCases[] = {
        {10, 90, 0, -16, 0},                               // d = -80: t = 1, one line
        {20, 90, 0, -48, 0},                               // d = -240: t = 3, three lines
        {80, 90, -100, -292, 0},                           // d = -1200: t = 18 → 12 lines
        {4, 100, 0, 0, 0},                                 // d = 26: nothing hidden, nothing moves
    };
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_iItems);
        qCUIMenu* const p = new qCUIMenu();
        for (int i = 0; i < r.m_iItems; ++i)
            p->AddItem("item"_qs);
        Open(*p, qCInt2(50, 50));
        // Sets a height that the item count alone would not give, so the hidden part has the size
        // each case needs.
        p->SetSize(100, r.m_iHeight, true);
        p->m_ScrollProxy.m_i2ContentSize = qCInt2(80, c_iMenuTestLine * r.m_iItems);   // as drawing sets it
        p->m_i2ClientOffset.m_iY = r.m_iStartY;
        int const iMouseY = p->m_i2LastMousePos.m_iY;
        g_aInputKeyStates[qSInputKey::KEY_MouseWheelDown].SetFlag(qCInputKeyState::Held, true);
        // The stored position is passed by reference as the mouse position, so the two stay equal
        // even after the wheel shifts it. The move branch is therefore skipped, and the one-line
        // shift can still be read below.
        p->OnMouseOver(p->m_i2LastMousePos, qCUIMouseBtnStatus());
        g_aInputKeyStates[qSInputKey::KEY_MouseWheelDown].SetFlag(qCInputKeyState::Held, false);
        EXPECT_EQ(r.m_iDownY, p->m_i2ClientOffset.m_iY);
        EXPECT_EQ(iMouseY - c_iMenuTestLine, p->m_i2LastMousePos.m_iY);
        g_aInputKeyStates[qSInputKey::KEY_MouseWheelUp].SetFlag(qCInputKeyState::Held, true);
        // More steps than any case needs: -292 with 192 pixels a step is back at 0 after two. The
        // rest check that the offset stops there.
        for (int i = 0; i < 20; ++i)
            p->OnMouseOver(p->m_i2LastMousePos, qCUIMouseBtnStatus());
        g_aInputKeyStates[qSInputKey::KEY_MouseWheelUp].SetFlag(qCInputKeyState::Held, false);
        EXPECT_EQ(r.m_iUpY, p->m_i2ClientOffset.m_iY);
        p->CloseMenu(false);
    }
}

TEST_F(qCMenuTest, ChoosingHighlightsTheRowAmongVisibleItemsWithoutBarOrOffset)
{
    qCUIMenu* const p = MakeFruitMenu();
    Open(*p, qCInt2(100, 100));
    // Three fruits and the category stay listed, so the index of apricot and its row number are
    // both 3.
    Type("a");                                             // every fruit but cherry passes
    p->m_i2ClientOffset.m_iY = -7;
    p->m_iPreselected = 3;
    Press(qSInputKey::KEY_Return);
    qCUIWindow* pHighlight = nullptr;
    // The highlight window has no name to look for, so it is found by elimination among the
    // desktop's children: neither a menu, nor the opener, nor the shared tooltip.
    for (qCUIWindow* pW = m_pDesktop->GetFirstChild(); pW; pW = pW->GetNextSibling())
        if (pW->GetClassId() != qCUIMenu::c_uClassId && pW != m_pOpener && pW != m_oMgr.m_pSharedToolTipWnd)
            pHighlight = pW;
    ASSERT_NE(nullptr, pHighlight);
    qCInt2 const i2Menu = p->ComputeScreenPosition();
    EXPECT_EQ(i2Menu.m_iX + c_iMenuTestInner, pHighlight->GetPos().m_iX);
    // apricot is listed fourth (category, apple, banana, apricot): three rows above it.
    EXPECT_EQ(i2Menu.m_iY + c_iMenuTestInner + 3 * c_iMenuTestLine, pHighlight->GetPos().m_iY);
    // The highlight takes the width of the whole menu, margins included, although it begins at the
    // inner edge.
    EXPECT_EQ(p->GetWidth(), pHighlight->GetWidth());
}

TEST_F(qCMenuTest, DrawingShowsCategoryHighlightGreyedItemAndTheFilterBar)
{
    qCUIMenu* const p = MakeFruitMenu();
    // Gives one listed row a sub-menu and an indent, so a single golden text covers both along
    // with the category, the greyed item and the bar.
    p->m_vpItems[3]->CreateSubMenu()->AddItem("x"_qs);
    p->m_vpItems[3]->m_iIndent = 8;
    Open(*p, qCInt2(100, 100));
    // Shown without the fade, as the text colours take the menu's alpha and would otherwise depend
    // on elapsed time.
    p->_SetVisible(true, true);
    Type("r");                                             // Fruit (category), apricot, cherry
    m_oLog.m_vLines.clear();
    Draw();
    std::string s;
    // Only rectangles, texts and lines are compared; other log entries are ignored.
    for (std::string const& r : m_oLog.m_vLines)
        if (r.rfind("rect", 0) == 0 || r.rfind("text", 0) == 0 || r.rfind("line", 0) == 0)
            s += r + "\n";
    ExpectGolden("menu_draw", s);
}

namespace
{
struct qSMenuTestClassFilter
{
    // Despite its name, true means that the class is accepted, so this lets through each class
    // except the menu's own.
    bool RefusesTheMenu(qIMetaClass const& a_ro) const { return &a_ro != qCTRegisterClass<qCUIMenu>::MetaClass(); }
};
} // namespace

TEST_F(qCMenuTest, ClassMenusListConcreteDescendantsAndTheClassItself)
{
    qIMetaClass* const pWindow = qCTRegisterClass<qCUIWindow>::MetaClass();
    qIMetaClass* const pMenuClass = qCTRegisterClass<qCUIMenu>::MetaClass();
    qIMetaClass* const pLayout = qCTRegisterClass<qCUILayoutWindow>::MetaClass();
    // Rows are looked up by the class pointer stored in m_pUser, so the checks do not depend on
    // labels or order.
    auto const Find = [](qCUIMenu const& a_ro, qIMetaClass const* a_pClass) {
        for (unsigned int u = 0; u < a_ro.GetItemCount(); ++u)
            if (a_ro.m_vpItems[u]->m_pUser == a_pClass)
                return a_ro.m_vpItems[u];
        return static_cast<qCUIMenuItem*>(nullptr);
    };
    qCTCall1<qCUIMenuEvent&> const oHandler(this, &qCMenuTest::OnChosen);
    {
        // The meta-class is shared by the whole program, so its flag is saved here and put back
        // right after the build, ahead of any ASSERT that could leave the test early.
        bool const bWasAbstract = pLayout->HasFlag(0x40u);
        pLayout->SetFlag(0x40u, true);                     // abstract for this build
        // The empty call stands for no filter, so only the abstract flag can leave a class out.
        qCUIMenu* const p = qCUIMenu::BuildAllInheritedClassesMenu(*pWindow, oHandler, qCTCall1<qIMetaClass const&, bool>());
        pLayout->SetFlag(0x40u, bWasAbstract);
        qCUIMenuItem* const pItem = Find(*p, pMenuClass);
        ASSERT_NE(nullptr, pItem);
        EXPECT_TRUE(pItem->m_sLabel.Equals(pMenuClass->GetLabel()));
        EXPECT_TRUE(pItem->m_OnSelected == oHandler);
        EXPECT_EQ(nullptr, Find(*p, pLayout));             // abstract: left out
        ASSERT_NE(0u, p->GetItemCount());
        EXPECT_EQ(pWindow, p->m_vpItems[p->GetItemCount() - 1]->m_pUser);   // the class itself comes last
        // The menu was never shown, so no closing will queue it and the test has to delete it.
        delete p;
    }
    {
        qSMenuTestClassFilter const oFilter;
        qCUIMenu* const p = qCUIMenu::BuildAllInheritedClassesMenu(
            *pWindow, oHandler, qCTCall1<qIMetaClass const&, bool>(&oFilter, &qSMenuTestClassFilter::RefusesTheMenu));
        EXPECT_EQ(nullptr, Find(*p, pMenuClass));
        // With its flag restored, the layout class is listed again, which shows that only the flag
        // kept it out before.
        EXPECT_NE(nullptr, Find(*p, pLayout));
        delete p;
    }
    struct qSCase
    {
        unsigned int m_uFlag;
        bool m_bAccepted;
    };
    qCTCall1<qIMetaClass const&, bool> const& rFilter = qCUIMenu::GetNoAbstractNoObsolete();
    // The accepted value 0x20 is the largest single bit under the limit. Together with any of the
    // lower bits it reaches at most 63, still below 64, whereas 0x40 or 0x80 alone is already too
    // much.
    for (qSCase const& r : {qSCase{0u, true}, qSCase{0x40u, false}, qSCase{0x80u, false}, qSCase{0x20u, true}})
    {
        SCOPED_TRACE(r.m_uFlag);
        unsigned int const uOld = pMenuClass->GetFlags();
        // Clears the three bits the cases play with, so that only the flag under test is set among
        // them.
        pMenuClass->SetFlag(0xE0u, false);
        pMenuClass->SetFlag(r.m_uFlag, true);
        EXPECT_EQ(r.m_bAccepted, rFilter(*pMenuClass));
        // Restoring takes two steps: the low byte is emptied, then the saved bits are set, because
        // setting alone would leave the case's own flag behind.
        pMenuClass->SetFlag(0xFFu, false);
        pMenuClass->SetFlag(uOld, true);
    }
}
