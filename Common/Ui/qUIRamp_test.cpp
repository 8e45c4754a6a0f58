// Ramp editors: picking, dragging, adding and deleting keys, the value
// ranges, the pop-up editors and the drawing of the three windows.
#include "Common/Ui/qUIRamp.h"

#include <cstdio>
#include <functional>
#include <limits>

#include "Common/Ui/qUIColorPickWindow.h"
#include "Common/Ui/qUIMenu.h"
#include "Common/Ui/qUISpinner.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
// Client area 200 x 50 at (5, 5): the key strip is desktop y 45 to 54,
// column p is x = (p + 1) / 200, the tolerance 0.01.
class qCRampTest : public qCUiTest
{
public:
    // Puts a ramp of the asked type on the desktop and routes its value events to OnValue. The
    // ramp is created on the heap and is not freed here, so a test ends it with DestroyAndDelete.
    template <class W>
    W* AddRamp()
    {
        W* const p = new W();
        m_pDesktop->AddChild(*p);
        p->SetIdentifier("ramp");
        p->_SetPosition(qCInt2(0, 0));
        // With the 5-pixel margin on each side, 210 x 60 leaves the 200 x 50 client area that
        // every column number in these tests relies on: column 99 is x = 100 / 200 = 0.5. Another
        // size here shifts all expected keys.
        p->SetSize(210, 60, true);
        p->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(this, &qCRampTest::OnValue);
        return p;
    }
    qCUIFloatRamp* AddFloatRamp(std::initializer_list<std::pair<float, float>> a_lKeys)
    {
        qCFloatRamp o;
        for (auto const& r : a_lKeys)
            o.SetOrInsertAt(r.first, r.second);
        qCUIFloatRamp* const p = AddRamp<qCUIFloatRamp>();
        p->SetDisplayed(o);
        return p;
    }
    // Keeps only the validated flag of each event, so a test can check both how many events came
    // and whether each was live (false) or final (true).
    void OnValue(qCUIValueEvent& a_roEvent) { m_vEvents.push_back(a_roEvent.m_bValidated); }
    // Does nothing on purpose. It only has to be bound, so that the ramp's destroying hook is
    // taken by somebody else.
    void OnRampDestroying(qCUIEvent&) {}
    // Turns the keys into text such as "(0.000 0.00) (0.500 1.00)". Comparing text rounded to 3
    // and 2 decimals hides the float error of positions worked out from pixels, and a failure
    // prints the whole ramp.
    static std::string Keys(qCUIFloatRamp const& a_ro)
    {
        std::string s;
        auto const& rv = a_ro.GetDisplayed().GetData();
        for (unsigned int u = 0; u < rv.GetLength(); ++u)
            s += qUiFormat("%s(%.3f %.2f)", u ? " " : "", rv[u].m_Key, rv[u].m_Value);
        return s;
    }
    // A frame with the buttons held at a client column of the key strip, then one without.
    void Click(int a_iColumn, unsigned int a_uButtons, int a_iClientY = 45)
    {
        // Client coordinates become desktop ones by adding 5. The default client y of 45 is
        // desktop y 50, the middle of the key strip; a client y of 20 is desktop y 25, above the
        // strip.
        Run(qSUiFrame(0.01f, qCInt2(5 + a_iColumn, 5 + a_iClientY), a_uButtons));
        Run(qSUiFrame(0.01f, qCInt2(5 + a_iColumn, 5 + a_iClientY), 0));
    }
    // Goes to the window manager directly, because the double-click flag has to be set by hand on
    // the status. It sends a press and then a release at the same place.
    void DoubleClick(int a_iColumn)
    {
        qCUIMouseBtnStatus o = BuildStatus(qSUiFrame::L, 0);
        o.m_Left.m_bDoubleClick = true;
        m_oMgr._InjectMouseInformation(*m_pDesktop, qCInt2(5 + a_iColumn, 50), o);
        m_oMgr._InjectMouseInformation(*m_pDesktop, qCInt2(5 + a_iColumn, 50), BuildStatus(0, qSUiFrame::L));
        // These two injections bypass Run, so the remembered buttons are reset here. Otherwise the
        // next frame could see a button as still held.
        m_uPreviousHeld = 0;
    }
    // Draws one frame and returns only the rectangle, line and text entries of the log. The
    // complete log of that frame stays in m_oLog until the next call, and
    // KeysPastAnyRangeDrawAtClampedPlaces reads it from there.
    std::string DrawLines(qCUIWindow& a_roRamp)
    {
        m_oLog.m_vLines.clear();
        Draw();
        std::string s;
        bool bIn = false;
        for (std::string const& r : m_oLog.m_vLines)
        {
            // rfind with position 0 can match only at the start of the string, so this is a prefix
            // test that does not search the rest of the line.
            if (r.rfind("rect", 0) == 0 || r.rfind("line", 0) == 0 || r.rfind("text", 0) == 0)
                s += r + "\n";
            bIn = true;
        }
        (void)bIn;
        (void)a_roRamp;
        return s;
    }

    // One validated flag per value event, in order of arrival. A test that checks it clears it
    // first when earlier steps may have raised events.
    std::vector<bool> m_vEvents;
};
} // namespace

// Runs a table of small cases in one fixture. The cases share the desktop and the event list, so
// each one destroys the windows it made; a leftover menu or spinner could be found by a later
// FindChildByTypeT.
TEST_F(qCRampTest, EdgeCases)
{
    struct qSCase
    {
        char const* m_szName;
        std::function<void()> m_fRun;
    };
    qSCase const aCases[] = {
        {"a right click within 2 px of a key adds nothing, elsewhere a key on the curve",
         [&]
         {
             qCUIFloatRamp* const p = AddFloatRamp({{0.0f, 0.0f}, {1.0f, 2.0f}});
             // Column 99 is x = 0.5, and the curve from 0 to 2 has the value 1 there. The new key
             // therefore leaves the curve's shape unchanged, becomes the selected one and raises a
             // single validated event for press and release together.
             Click(99, qSUiFrame::R);
             EXPECT_EQ("(0.000 0.00) (0.500 1.00) (1.000 2.00)", Keys(*p));
             EXPECT_FLOAT_EQ(0.5f, p->GetSelectedVal());
             EXPECT_EQ(std::vector<bool>{true}, m_vEvents);
             // Column 100 is x = 0.505 and column 97 is x = 0.49. They lie 0.005 and 0.01 from the
             // key at 0.5, so the second one checks that a distance equal to the tolerance still
             // counts as near.
             Click(100, qSUiFrame::R);
             Click(97, qSUiFrame::R);
             EXPECT_EQ("(0.000 0.00) (0.500 1.00) (1.000 2.00)", Keys(*p));
             Click(120, qSUiFrame::R, 20);   // above the strip: a menu, no key
             EXPECT_EQ(3u, p->GetDisplayed().GetKeysCount());
             p->DestroyAndDelete();
         }},
        {"end keys never move; a key stops short of an end or another key",
         [&]
         {
             qCUIFloatRamp* const p = AddFloatRamp({{0.0f, 0.0f}, {0.5f, 1.0f}, {0.6f, 1.0f}, {1.0f, 0.0f}});
             // Column 199 is x = 1.0, which picks the last key. The button then stays held while
             // the mouse moves to column 150, x = 0.755, and the key must not follow.
             Run(qSUiFrame(0.01f, qCInt2(5 + 199, 50), qSUiFrame::L));
             EXPECT_FLOAT_EQ(1.0f, p->GetSelectedVal());
             Run(qSUiFrame(0.01f, qCInt2(5 + 150, 50), qSUiFrame::L));
             Run(qSUiFrame(0.01f, qCInt2(5 + 150, 50), 0));
             EXPECT_EQ("(0.000 0.00) (0.500 1.00) (0.600 1.00) (1.000 0.00)", Keys(*p));
             // The key at 0.5 (column 99): 10 px right would land within 2 px of 0.6.
             Run(qSUiFrame(0.01f, qCInt2(5 + 99, 50), qSUiFrame::L));
             EXPECT_FLOAT_EQ(0.5f, p->GetSelectedVal());
             // Column 118 is x = 0.595, only 0.005 from the key at 0.6. The move is refused as a
             // whole: the key stays at 0.5 instead of stopping at the nearest free place.
             Run(qSUiFrame(0.01f, qCInt2(5 + 118, 50), qSUiFrame::L));
             EXPECT_EQ("(0.000 0.00) (0.500 1.00) (0.600 1.00) (1.000 0.00)", Keys(*p));
             // 1 px is within the tolerance of itself: nothing; 40 px left moves it.
             Run(qSUiFrame(0.01f, qCInt2(5 + 100, 50), qSUiFrame::L));
             // Column 59 is x = 60 / 200 = 0.3. The button has been down since column 99, so this
             // also shows that a refused move does not end the drag, and that the selection
             // follows the key to its new position.
             Run(qSUiFrame(0.01f, qCInt2(5 + 59, 50), qSUiFrame::L));
             EXPECT_EQ("(0.000 0.00) (0.300 1.00) (0.600 1.00) (1.000 0.00)", Keys(*p));
             EXPECT_FLOAT_EQ(0.3f, p->GetSelectedVal());
             // Onto the start (within 2 px of it): stays; past the end: stays.
             Run(qSUiFrame(0.01f, qCInt2(5, 50), qSUiFrame::L));
             Run(qSUiFrame(0.01f, qCInt2(5, 50), 0));
             EXPECT_EQ("(0.000 0.00) (0.300 1.00) (0.600 1.00) (1.000 0.00)", Keys(*p));
             // Column 119 is x = 0.6 and picks the third key. Column 199 then lands exactly on the
             // last key at 1.0, so the move is refused.
             Run(qSUiFrame(0.01f, qCInt2(5 + 119, 50), qSUiFrame::L));
             Run(qSUiFrame(0.01f, qCInt2(5 + 199, 50), qSUiFrame::L));
             Run(qSUiFrame(0.01f, qCInt2(5 + 199, 50), 0));
             EXPECT_EQ("(0.000 0.00) (0.300 1.00) (0.600 1.00) (1.000 0.00)", Keys(*p));
             p->DestroyAndDelete();
         }},
        {"Delete on key 0 removes nothing but stops the event; no key lets it go on",
         [&]
         {
             qCUIFloatRamp* const p = AddFloatRamp({{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 0.0f}});
             // With no key selected the event passes through unstopped, so the same object can
             // serve again for the key at 0.
             qCUIKeyEvent oEvent(*p);
             oEvent.m_eKey = qSInputKey::KEY_Delete;
             p->OnKeyEvent(oEvent);
             EXPECT_FALSE(oEvent.m_bStop);
             // The selection is given by key position, not by index: 0.0 means the key that sits
             // at 0.
             p->_SetSelectedVal(0.0f);
             p->OnKeyEvent(oEvent);
             EXPECT_TRUE(oEvent.m_bStop);
             EXPECT_EQ(3u, p->GetDisplayed().GetKeysCount());
             p->_SetSelectedVal(0.5f);
             // Only the press deletes. The release of the same key arrives as an event of its own
             // and must leave the selected key in place.
             qCUIKeyEvent oUp(*p);
             oUp.m_eKey = qSInputKey::KEY_Delete;
             oUp.m_bKeyUp = true;
             p->OnKeyEvent(oUp);
             EXPECT_EQ(3u, p->GetDisplayed().GetKeysCount());
             // A fresh event is needed, since oEvent already has m_bStop set and could not show
             // that this press stopped anything. Deleting the key also clears the selection, which
             // would otherwise name a position without a key.
             qCUIKeyEvent oPress(*p);
             oPress.m_eKey = qSInputKey::KEY_Delete;
             p->OnKeyEvent(oPress);
             EXPECT_TRUE(oPress.m_bStop);
             EXPECT_EQ("(0.000 0.00) (1.000 0.00)", Keys(*p));
             EXPECT_FALSE(p->HasSelectedVal());
             p->DestroyAndDelete();
         }},
        {"ranges reach down to 0 unless a value is lower",
         [&]
         {
             // The lowest value is 2, yet the minimum is 0, because the range takes in 0 as its
             // lower end. The maximum is simply the highest value, 5.
             qCUIFloatRamp* const p = AddFloatRamp({{0.0f, 2.0f}, {1.0f, 5.0f}});
             EXPECT_FLOAT_EQ(0.0f, p->m_fValueMin);
             EXPECT_FLOAT_EQ(5.0f, p->m_fValueMax);
             qCFloatRamp o;
             o.SetOrInsertAt(0.0f, -3.0f);
             o.SetOrInsertAt(1.0f, 4.0f);
             p->SetDisplayed(o);
             EXPECT_FLOAT_EQ(-3.0f, p->m_fValueMin);
             EXPECT_FLOAT_EQ(4.0f, p->m_fValueMax);
             // An empty ramp leaves the range at 0 and -FLT_MAX, with the minimum above the
             // maximum. The -3 and 4 of the ramp before are gone, so each SetDisplayed works the
             // range out anew.
             p->SetDisplayed(qCFloatRamp());
             EXPECT_FLOAT_EQ(0.0f, p->m_fValueMin);
             EXPECT_FLOAT_EQ(-FLT_MAX, p->m_fValueMax);
             p->DestroyAndDelete();
             qCUIVec2Ramp* const pVec = AddRamp<qCUIVec2Ramp>();
             qCVec2Ramp oVec;
             // Each component has its own range. The x values 2 and 5 give 0 to 5, while the y
             // values -3 and 4 give -3 to 4.
             oVec.SetOrInsertAt(0.0f, qCVec2(2.0f, -3.0f));
             oVec.SetOrInsertAt(1.0f, qCVec2(5.0f, 4.0f));
             pVec->SetDisplayed(oVec);
             EXPECT_EQ(qCVec2(0.0f, -3.0f), pVec->m_v2ValueMin);
             EXPECT_EQ(qCVec2(5.0f, 4.0f), pVec->m_v2ValueMax);
             pVec->DestroyAndDelete();
         }},
        {"a range of one value draws as a range of 1",
         [&]
         {
             // Both values are -3, so minimum and maximum meet and the height of the range is 0,
             // which cannot serve as a divisor. Taken as 1, it puts the values at offset 0, on row
             // 44 just above the key strip that starts at 45.
             qCUIFloatRamp* const p = AddFloatRamp({{0.0f, -3.0f}, {1.0f, -3.0f}});
             std::string const s = DrawLines(*p);
             EXPECT_NE(std::string::npos, s.find("line 5.00 44.00 205.00 44.00 w 1.00 (0.00 0.00 0.50 1.00)")) << s;
             p->DestroyAndDelete();
             qCUIVec2Ramp* const pVec = AddRamp<qCUIVec2Ramp>();
             qCVec2Ramp oVec;
             oVec.SetOrInsertAt(0.0f, qCVec2(0.0f, 0.0f));
             oVec.SetOrInsertAt(1.0f, qCVec2(0.0f, 0.0f));
             pVec->SetDisplayed(oVec);
             std::string const sVec = DrawLines(*pVec);
             EXPECT_NE(std::string::npos, sVec.find("line 5.00 44.00 205.00 44.00 w 1.00 (0.00 0.50 0.00 1.00)"))
                 << sVec;
             pVec->DestroyAndDelete();
         }},
        {"a middle click edits the selected key, not the one under the mouse",
         [&]
         {
             qCUIFloatRamp* const p = AddFloatRamp({{0.0f, 0.0f}, {0.5f, 3.0f}, {1.0f, 7.0f}});
             p->_SetSelectedVal(0.5f);
             // Column 199 lies on the key at 1.0, whose value is 7, while the selected key at 0.5
             // holds 3. The title "3" of the spinner therefore tells which key is being edited.
             Click(199, qSUiFrame::M);
             qCUISpinner* const pSpinner = m_pDesktop->FindChildByTypeT<qCUISpinner>();
             ASSERT_TRUE(pSpinner);
             EXPECT_STREQ("3", pSpinner->m_sTitle.m_sz);
             EXPECT_EQ(qCInt2(100, 20), pSpinner->GetSize());
             EXPECT_EQ(pSpinner, m_oMgr.GetTopModal());
             pSpinner->DestroyAndDelete();
             p->DestroyAndDelete();
         }},
        {"Copy values and Paste values exist and change nothing",
         [&]
         {
             qCUIFloatRamp* const p = AddFloatRamp({{0.0f, 0.0f}, {1.0f, 1.0f}});
             Click(100, qSUiFrame::R, 20);
             qCUIMenu* const pMenu = m_pDesktop->FindChildByTypeT<qCUIMenu>();
             ASSERT_TRUE(pMenu);
             ASSERT_EQ(2u, pMenu->GetItemCount());
             EXPECT_STREQ("Copy values", pMenu->GetItem(0)->m_sLabel.m_sz);
             EXPECT_STREQ("Paste values", pMenu->GetItem(1)->m_sLabel.m_sz);
             for (unsigned int u = 0; u < 2; ++u)
             {
                 // Calls each entry's handler directly, without going through the mouse. Neither
                 // the keys nor the event list may change.
                 qCUIMenuEvent oEvent(*pMenu, pMenu->GetItem(u));
                 pMenu->GetItem(u)->m_OnSelected(oEvent);
             }
             EXPECT_EQ("(0.000 0.00) (1.000 1.00)", Keys(*p));
             EXPECT_TRUE(m_vEvents.empty());
             pMenu->DestroyAndDelete();
             p->DestroyAndDelete();
         }},
    };
    // A failed ASSERT leaves only the lambda it stands in, so the loop goes on with the next case
    // while the windows of the failed one are still on the desktop. Read the first reported
    // failure first.
    for (qSCase const& r : aCases)
    {
        SCOPED_TRACE(r.m_szName);
        m_vEvents.clear();
        r.m_fRun();
    }
}

// The spinner writes back on every value event and closes when it loses the focus.
TEST_F(qCRampTest, FloatSpinnerEditsTheSelectedKey)
{
    qCUIFloatRamp* const p = AddFloatRamp({{0.0f, 0.0f}, {0.5f, 3.0f}, {1.0f, 7.0f}});
    // A plain click selects the key at 0.5 before the double click opens the editor for it. The
    // events raised up to then are cleared below, so that only those of the spinner are counted.
    Run(qSUiFrame(0.01f, qCInt2(5 + 99, 50), qSUiFrame::L));
    Run(qSUiFrame(0.01f, qCInt2(5 + 99, 50), 0));
    DoubleClick(99);
    qCUISpinner* const pSpinner = m_pDesktop->FindChildByTypeT<qCUISpinner>();
    ASSERT_TRUE(pSpinner);
    m_vEvents.clear();
    pSpinner->SetTitle("4.5");
    qCUIValueEvent oLive(*pSpinner, false);
    pSpinner->OnValueChanged(oLive);
    EXPECT_EQ("(0.000 0.00) (0.500 4.50) (1.000 7.00)", Keys(*p));
    // Text that is no number is written back as 0, not ignored, so the key goes from 4.5 to 0. The
    // ramp passes the validated flag on unchanged, which gives false for the live edit and true
    // for the final one.
    pSpinner->SetTitle("text");
    qCUIValueEvent oDone(*pSpinner, true);
    pSpinner->OnValueChanged(oDone);
    EXPECT_EQ("(0.000 0.00) (0.500 0.00) (1.000 7.00)", Keys(*p));
    EXPECT_EQ((std::vector<bool>{false, true}), m_vEvents);
    // Return gives the focus back to the ramp, which closes the spinner.
    m_oMgr.SetFocus(pSpinner);
    m_oMgr.InjectKeyDown(qSInputKey::KEY_Return);
    EXPECT_EQ(p, m_oMgr.GetFocus());
    // The spinner is only marked here and is deleted in the next frame, so one more Run is needed
    // before the desktop can be searched in vain for it.
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*pSpinner));
    Run(qSUiFrame(0.01f));
    EXPECT_EQ(nullptr, m_pDesktop->FindChildByTypeT<qCUISpinner>());
    p->DestroyAndDelete();
}

// A ramp destroyed while its editor is open leaves the editor nothing to call.
TEST_F(qCRampTest, EditorsOutliveNoRamp)
{
    qCUIVec2Ramp* const p = AddRamp<qCUIVec2Ramp>();
    qCVec2Ramp o;
    o.SetOrInsertAt(0.0f, qCVec2(1.0f, 2.0f));
    o.SetOrInsertAt(1.0f, qCVec2(3.0f, 4.0f));
    p->SetDisplayed(o);
    p->_SetSelectedVal(1.0f);
    p->EditCurrent();
    qCUIWindow* const pHolder = m_oMgr.GetTopModal();
    ASSERT_TRUE(pHolder);
    // The vector editor is a modal holder with a child window for each component, found by
    // identifier. Editing "Y" changes 4 to 9 and must leave the x value of 3 alone.
    qCUIWindow* const pY = pHolder->FindChildByIdentifier("Y"_qs);
    ASSERT_TRUE(pY);
    EXPECT_STREQ("4", pY->m_sTitle.m_sz);
    pY->SetTitle("9");
    qCUIValueEvent oEvent(*pY, true);
    pY->OnValueChanged(oEvent);
    EXPECT_EQ(qCVec2(3.0f, 9.0f), p->GetDisplayed().GetValueAtKey(1.0f));
    p->DestroyAndDelete();
    // The holder and its children still exist until the next frame, so pY can be read here. Its
    // callback must already be unbound, because an event in that time would call into the deleted
    // ramp. After the Run below neither pointer may be used.
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*pHolder));
    EXPECT_FALSE(pY->m_OnValueChanged);
    Run(qSUiFrame(0.01f));

    qCUIColorRamp* const pColor = AddRamp<qCUIColorRamp>();
    qCColorRamp oColors;
    oColors.SetOrInsertAt(0.0f, qCColor(1.0f, 0.0f, 0.0f, 1.0f));
    pColor->SetDisplayed(oColors);
    pColor->_SetSelectedVal(0.0f);
    pColor->EditCurrent();
    qCColorPickWindow* const pPicker = pColor->m_pColorPicker;
    ASSERT_TRUE(pPicker);
    // Picks a colour through the picker itself, which shows that its result reaches the selected
    // key while the ramp is alive. The checks after DestroyAndDelete then cover the same link
    // being cut.
    pPicker->SetCurrentColor(qCColor(0.0f, 0.0f, 1.0f, 1.0f), true, true);
    EXPECT_EQ(qCColor(0.0f, 0.0f, 1.0f, 1.0f), pColor->GetDisplayed().GetValueAtKey(0.0f));
    pColor->DestroyAndDelete();
    EXPECT_FALSE(pPicker->m_OnResult);
    EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*pPicker));
    Run(qSUiFrame(0.01f));
}

// The context menu closes by fading and is deleted a frame later: a ramp
// destroyed meanwhile leaves its entries nothing to call, whoever holds the
// ramp's destroying hook; a menu deleted first is forgotten by the ramp.
TEST_F(qCRampTest, TheContextMenuOutlivesNoRamp)
{
    enum class EEnd { DestroyRamp, OwnerTookTheHookThenDestroyRamp, ChooseThenDestroyRamp };
    for (EEnd eEnd : {EEnd::DestroyRamp, EEnd::OwnerTookTheHookThenDestroyRamp, EEnd::ChooseThenDestroyRamp})
    {
        SCOPED_TRACE(static_cast<int>(eEnd));
        qCUIFloatRamp* const p = AddFloatRamp({{0.0f, 0.0f}, {1.0f, 1.0f}});
        Click(100, qSUiFrame::R, 20);
        qCUIMenu* const pMenu = m_pDesktop->FindChildByTypeT<qCUIMenu>();
        ASSERT_TRUE(pMenu);
        if (eEnd == EEnd::ChooseThenDestroyRamp)
        {
            // Return chooses an entry, which marks the menu for deletion, and the Run below
            // carries that out. Here the menu goes before the ramp, the reverse of the other two
            // ends.
            m_oMgr.InjectKeyDown(qSInputKey::KEY_Return);
            m_oMgr.InjectKeyUp(qSInputKey::KEY_Return);
            EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*pMenu));
            Run(qSUiFrame(0.01f));                         // the menu is deleted first
            EXPECT_EQ(nullptr, m_pDesktop->FindChildByTypeT<qCUIMenu>());
            p->DestroyAndDelete();                         // must not touch the deleted menu
            continue;
        }
        // Replacing the hook shows that the ramp's clean-up of its menu does not depend on
        // m_OnDestroying, which belongs to whoever owns the ramp.
        if (eEnd == EEnd::OwnerTookTheHookThenDestroyRamp)
            p->m_OnDestroying = qCTCall1<qCUIEvent&>(this, &qCRampTest::OnRampDestroying);
        p->DestroyAndDelete();
        EXPECT_FALSE(pMenu->IsVisible());
        EXPECT_TRUE(m_oMgr.IsDelayDeleteWindow(*pMenu));
        for (unsigned int u = 0; u < pMenu->GetItemCount(); ++u)
            EXPECT_FALSE(pMenu->GetItem(u)->m_OnSelected) << pMenu->GetItem(u)->m_sLabel.m_sz;
        // Sets the selection by hand to imitate a choice that arrives between the ramp's end and
        // the menu's deletion. With the handlers unbound, OnSelected has nothing to call.
        pMenu->m_pSelectedItem = pMenu->GetItem(1);        // "Paste values", chosen late
        pMenu->OnSelected();
        Run(qSUiFrame(0.01f));
        EXPECT_EQ(nullptr, m_pDesktop->FindChildByTypeT<qCUIMenu>());
    }
}

// Float curve with labels, 2D-vector curves, colour bands with the last
// key at 0.5 (the right half in its colour and alpha grey).
TEST_F(qCRampTest, DrawsTheThreeWindows)
{
    // Gathers the three drawings in one text that is compared with the stored "ramp_draw". Each
    // ramp is destroyed before the next is added, which keeps the sections apart. A change in draw
    // order or number format shows up as a difference too.
    std::string s = "-- float\n";
    qCUIFloatRamp* const pFloat = AddFloatRamp({{0.0f, 0.0f}, {0.25f, 2.0f}, {1.0f, 1.0f}});
    pFloat->_SetSelectedVal(0.25f);
    s += DrawLines(*pFloat);
    pFloat->DestroyAndDelete();
    s += "-- vector\n";
    qCUIVec2Ramp* const pVec = AddRamp<qCUIVec2Ramp>();
    qCVec2Ramp oVec;
    oVec.SetOrInsertAt(0.0f, qCVec2(0.0f, 1.0f));
    oVec.SetOrInsertAt(1.0f, qCVec2(2.0f, -1.0f));
    pVec->SetDisplayed(oVec);
    s += DrawLines(*pVec);
    pVec->DestroyAndDelete();
    s += "-- colour\n";
    qCUIColorRamp* const pColor = AddRamp<qCUIColorRamp>();
    qCColorRamp oColors;
    // The red of 2.0 lies above the usual limit of 1, so the stored drawing also covers such a
    // channel.
    oColors.SetOrInsertAt(0.0f, qCColor(2.0f, 0.0f, 0.0f, 1.0f));
    oColors.SetOrInsertAt(0.5f, qCColor(0.0f, 1.0f, 0.0f, 0.25f));
    pColor->SetDisplayed(oColors);
    s += DrawLines(*pColor);
    pColor->DestroyAndDelete();
    ExpectGolden("ramp_draw", s);
}

// Keys from stored data may hold any float: a value that is no number, one
// that overflows the range, or a position far past 1 draws at a clamped
// place, never through an undefined conversion to int.
TEST_F(qCRampTest, KeysPastAnyRangeDrawAtClampedPlaces)
{
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    // From -3.0e38 to 3.0e38 the range would be 6.0e38, more than a float can hold, so it becomes
    // infinite. The last key adds a position far outside the window.
    qCUIFloatRamp* const p = AddFloatRamp({{0.0f, -3.0e38f}, {0.5f, fNaN}, {1.0f, 3.0e38f}, {1.0e30f, 1.0f}});
    std::string const s = DrawLines(*p);
    for (std::string const& r : m_oLog.m_vLines)
    {
        float af[4] = {};
        if (std::sscanf(r.c_str(), "line %f %f %f %f", &af[0], &af[1], &af[2], &af[3]) != 4 &&
            std::sscanf(r.c_str(), "rect %f %f %f %f", &af[0], &af[1], &af[2], &af[3]) != 4)
            continue;
        // Places clamped to the int range lie within about 2.15e9 of 0 and pass this limit. A NaN
        // fails as well, since both comparisons are false for it.
        for (float f : af)
            EXPECT_TRUE(f > -3.0e9f && f < 3.0e9f) << r;
    }
    EXPECT_NE(std::string::npos, s.find("line 105.00 44.00")) << s;   // the key without a number sits on the base row
    p->DestroyAndDelete();
    qCUIColorRamp* const pColor = AddRamp<qCUIColorRamp>();
    qCColorRamp oColors;
    oColors.SetOrInsertAt(0.0f, qColors::Red);
    oColors.SetOrInsertAt(-1.0e30f, qColors::Blue);
    pColor->SetDisplayed(oColors);
    // -2147483520 is -(2^31 - 128), the float next to -2^31, as floats are 128 apart at that size.
    // It still fits an int, which is what the clamping has to ensure.
    EXPECT_NE(std::string::npos, DrawLines(*pColor).find("rect -2147483520.00 46.00 4.00 6.00"));
    pColor->DestroyAndDelete();
}
