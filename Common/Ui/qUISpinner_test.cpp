// The spinner's horizontal drag, its steps and its hold on the mouse.
#include "Common/Ui/qUISpinner.h"

#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qStringUtil.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
using qSF = qSUiFrame;

// Drives a spinner through whole frames of mouse input and checks its text, its change events and
// who holds the mouse. Add places a 60 by 20 spinner at (100, 100) and connects OnValue, which
// stores the validated flag of each event in m_vValues. Drag then plays a press, two moves and a
// release on it. The key states and the last press time are shared by all tests, so the fixture
// resets them around each one.
class qCSpinnerTest : public qCUiTest
{
public:
    qCSpinnerTest() { qCUIEdit::s_fLastLeftPressTime = -1.0f; }
    ~qCSpinnerTest() override { HoldModifiers(false, false); }
    static void HoldModifiers(bool a_bShift, bool a_bCtrl)
    {
        g_aInputKeyStates[qSInputKey::KEY_Shift].SetFlag(qCInputKeyState::Held, a_bShift);
        g_aInputKeyStates[qSInputKey::KEY_Ctrl].SetFlag(qCInputKeyState::Held, a_bCtrl);
    }
    qCUISpinner* Add(char const* a_szText)
    {
        qCUISpinner* const p = new qCUISpinner();
        m_pDesktop->AddChild(*p);
        p->SetIdentifier("spin");
        p->_SetPosition(qCInt2(100, 100));
        p->SetSize(60, 20, true);
        p->SetTitle(qCTStr<char>(a_szText));
        p->m_OnValueChanged = qCTCall1<qCUIValueEvent&>(this, &qCSpinnerTest::OnValue);
        return p;
    }
    void OnValue(qCUIValueEvent& a_ro) { m_vValues.push_back(qUiFormat("%d", a_ro.m_bValidated)); }
    // Press at (110, 110), move by the offset over two frames, release there.
    void Drag(qCInt2 const& a_roBy)
    {
        // The press lands 10 pixels inside the field. An offset of 20 then arrives as two moves of
        // 10, hence two events, and the release at the same place adds none.
        Run(qSF(0.5f, qCInt2(110, 110), qSF::L));
        Run(qSF(0.02f, qCInt2(110 + a_roBy.m_iX / 2, 110 + a_roBy.m_iY / 2), qSF::L));
        Run(qSF(0.02f, qCInt2(110 + a_roBy.m_iX, 110 + a_roBy.m_iY), qSF::L));
        Run(qSF(0.02f, qCInt2(110 + a_roBy.m_iX, 110 + a_roBy.m_iY), 0));
    }
    std::vector<std::string> m_vValues;
};
} // namespace

TEST_F(qCSpinnerTest, DragStepsFollowTheModifiers)
{
    struct Case
    {
        bool m_bShift, m_bCtrl, m_bUnit;
        qCInt2 m_i2By;
        char const* m_szText;
        float m_fExpected;
        unsigned int m_uEvents;
    };
    // Expected values are the start plus pixels times step: 1 + 20 · 0.05 = 2 for the plain drag,
    // 1 + 20 · 0.01 = 1.2 with Shift, 1 - 20 · 1 = -19 for the unit step.
    Case const aCases[] = {
        {false, false, false, qCInt2(20, 0), "1", 2.0f, 2},
        {true, false, false, qCInt2(20, 0), "1", 1.2f, 2},
        {false, true, false, qCInt2(20, 0), "1", 21.0f, 2},
        {true, true, false, qCInt2(20, 0), "1", 21.0f, 2},     // Ctrl wins
        {false, false, true, qCInt2(-20, 0), "1", -19.0f, 2},
        {false, false, false, qCInt2(20, 0), "x", 1.0f, 2},    // not a number: from 0
        {false, false, false, qCInt2(0, 30), "1", 1.0f, 0},    // vertical alone: nothing
    };
    for (Case const& c : aCases)
    {
        qCUISpinner* const p = Add(c.m_szText);
        p->m_bUnitStep = c.m_bUnit;
        HoldModifiers(c.m_bShift, c.m_bCtrl);
        // Drops the events of the case before, so the count covers this drag alone.
        m_vValues.clear();
        Drag(c.m_i2By);
        bool bOk = false;
        EXPECT_NEAR(c.m_fExpected, qStrToFloat(p->m_sTitle.m_sz, bOk), 1e-4f) << p->m_sTitle.m_sz;
        EXPECT_EQ(c.m_uEvents, m_vValues.size()) << c.m_szText << c.m_i2By.m_iX;
        for (std::string const& s : m_vValues)
            EXPECT_EQ("1", s);                             // validated, one per moved frame
        EXPECT_FALSE(p->m_bDragging);
        EXPECT_EQ(nullptr, m_oMgr.m_pMouseStealer);
        HoldModifiers(false, false);
        // The next case puts its spinner at the same place, so this one has to go first.
        p->DestroyAndDelete();
    }
}

TEST_F(qCSpinnerTest, DisabledSpinnerHoldsTheMouseButNeverChanges)
{
    qCUISpinner* const p = Add("1");
    p->SetFlag(qCUIWindow::c_uFlagEnabled, false);
    Run(qSF(0.5f, qCInt2(110, 110), qSF::L));
    // The press takes the mouse before the enabled state is looked at; only the change itself
    // depends on it.
    EXPECT_EQ(p, m_oMgr.m_pMouseStealer);
    Run(qSF(0.02f, qCInt2(300, 110), qSF::L));             // far outside: the spinner still hears it
    EXPECT_TRUE(p->m_bDragging);
    Run(qSF(0.02f, qCInt2(300, 110), 0));
    EXPECT_EQ(nullptr, m_oMgr.m_pMouseStealer);
    EXPECT_STREQ("1", p->m_sTitle.m_sz);
    EXPECT_TRUE(m_vValues.empty());
}

TEST_F(qCSpinnerTest, DragOutsideTheFieldKeepsChanging)
{
    qCUISpinner* const p = Add("0");
    Run(qSF(0.5f, qCInt2(110, 110), qSF::L));
    Run(qSF(0.02f, qCInt2(400, 300), qSF::L));             // 290 pixels right, far below
    // One frame of 290 pixels at 0.05 each gives 14.5; the 190 pixels down do not count.
    EXPECT_NEAR(14.5f, std::atof(p->m_sTitle.m_sz), 1e-4f);
    EXPECT_TRUE(p->m_bDragChanged);
    Run(qSF(0.02f, qCInt2(400, 300), 0));
    EXPECT_FALSE(p->m_bDragChanged);
}

// A whole-number spinner holds 0 to 255 whatever was typed into it: a value
// beyond any integer, or no number at all, is held to the range.
TEST_F(qCSpinnerTest, AWholeNumberSpinnerHoldsTypedValuesBeyondTheRange)
{
    struct Case
    {
        char const* m_szText;
        int m_iBy;
        char const* m_szExpected;
    };
    // The text is held to the range before each of the two moves: 300 becomes 255, then 245, then
    // 235, and -1e30 becomes 0, then 10, then 20.
    Case const aCases[] = {{"1e30", 20, "255"}, {"-1e30", 20, "20"}, {"nan", 20, "20"}, {"300", -20, "235"}, {"10", 20, "30"}};
    for (Case const& c : aCases)
    {
        qCUISpinner* const p = Add(c.m_szText);
        p->m_bIntegerMode = true;
        Drag(qCInt2(c.m_iBy, 0));
        EXPECT_STREQ(c.m_szExpected, p->m_sTitle.m_sz) << c.m_szText;
        p->DestroyAndDelete();
    }
}
