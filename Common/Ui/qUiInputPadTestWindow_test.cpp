// The pad test panel drawn into the recording 2D module: the header with the
// driver's ids or without a driver, the lamps at their places, the sticks,
// the triggers, and the directional pad at rest for opposite directions.
#include "Common/Ui/qUiInputPadTestWindow.h"
#include "Common/Input/qInputPadDriver.h"
#include "Common/Ui/qUi_testutil.h"

namespace
{
// Reports success without touching the state, so buttons and sticks stay as a test sets them. The
// panel reads only its name and ids.
class qCTestPadDriver : public qIInputPadDriver
{
public:
    qCTestPadDriver() : qIInputPadDriver(0) {}
    bool UpdateState(qCInputPadState&) override { return true; }
};

// Places the panel at (20, 10), and its client area starts there too, so every expected coordinate
// is a client offset plus (20, 10). The panel and the pad state hold plain pointers to the pad and
// driver members, so these must outlive every draw.
class qCPadTestWindowTest : public qCUiTest
{
public:
    qCPadTestWindowTest()
    {
        m_pWindow = new qCUiInputPadTestWindow();
        m_pDesktop->AddChild(*m_pWindow);
        m_pWindow->_SetPosition(qCInt2(20, 10));
        m_pWindow->SetSize(640, 600, true);
        m_oDriver.m_sName = "Test Pad";
        m_oDriver.m_uVendorId = 0x45E;
        m_oDriver.m_uProductId = 0x2EA;
    }

    std::string DrawPanel()
    {
        // Each log must hold one draw only, as the tests also check that certain lines are absent.
        m_oLog.m_vLines.clear();
        Draw();
        return m_oLog.Text();
    }

    qCUiInputPadTestWindow* m_pWindow = nullptr;
    qCInputPadState m_oPad;
    qCTestPadDriver m_oDriver;
};
} // namespace

// Compares the whole drawing with a stored one, so a change to any position, colour, width or
// drawing order shows up here.
TEST_F(qCPadTestWindowTest, ThePanelShowsTheDriverLampsSticksAndTriggers)
{
    EXPECT_FALSE(m_pWindow->HasFlag(qCUIWindow::c_uFlagReceiveMouse));
    m_pWindow->m_pPadState = &m_oPad;
    m_oPad.m_pSource = &m_oDriver;
    m_oPad.SetButton(qSInputPadButton::QuadDown, true);
    m_oPad.SetButton(qSInputPadButton::DirUp, true);
    m_oPad.SetButton(qSInputPadButton::DirDown, true);   // with up: at rest
    // Partial values with mixed signs show that arrows scale with the value and follow its sign,
    // which full deflection alone would not.
    m_oPad.m_oLeftStick.SetPosition(qCVec2(0.6f, -0.8f));
    m_oPad.m_aAxes[qSInputPadAxis::LeftTrigger].SetValue(0.5f);
    m_oPad.m_oTriggersStick.SetPosition(qCVec2(-0.5f, 0.0f));
    ExpectGolden("draw_pad_test", DrawPanel());
}

TEST_F(qCPadTestWindowTest, TheHeaderShowsFourHexDigitsOrNoDriverAndOppositeDirectionsRest)
{
    std::string const sBackground = "rect 20.00 10.00 640.00 600.00 (0.00 0.00 0.00 0.90)";
    std::string sLog = DrawPanel();   // no pad state: the background alone
    // Lamp rings are logged as strips, so finding neither text nor strip shows that Draw stopped
    // right after the background.
    EXPECT_NE(sLog.find(sBackground), std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("text"), std::string::npos) << sLog;
    EXPECT_EQ(sLog.find("strip"), std::string::npos) << sLog;

    m_pWindow->m_pPadState = &m_oPad;
    sLog = DrawPanel();
    EXPECT_NE(sLog.find("text \"<no pad driver>\" 30.00 10.00 scale 2.00 (1.00 0.00 0.00 1.00)"), std::string::npos)
        << sLog;

    // The ids change between draws and must appear in the next one. ABCD checks upper-case digits,
    // and 7 checks the padding to 0007.
    m_oPad.m_pSource = &m_oDriver;
    m_oDriver.m_uVendorId = 0xABCD;
    m_oDriver.m_uProductId = 7;
    sLog = DrawPanel();
    EXPECT_NE(sLog.find("text \"Test Pad | Vendor ID : ABCD | Product ID : 0007\""), std::string::npos) << sLog;

    // The directional pad sits at (385, 380): one direction alone points,
    // both of a pair cancel.
    struct qSCase
    {
        std::vector<uint32_t> m_vButtons;
        char const* m_szArrow;   // null: at rest
    } const aCases[] = {
        {{qSInputPadButton::DirLeft}, "arrow 385.00 380.00 350.00 380.00"},
        {{qSInputPadButton::DirDown}, "arrow 385.00 380.00 385.00 415.00"},
        {{qSInputPadButton::DirUp, qSInputPadButton::DirDown}, nullptr},
        {{qSInputPadButton::DirLeft, qSInputPadButton::DirRight}, nullptr},
        {{qSInputPadButton::DirUp, qSInputPadButton::DirDown, qSInputPadButton::DirRight},
         "arrow 385.00 380.00 420.00 380.00"},
    };
    // A single direction is full deflection, so its arrow is 35 long: left runs from 385 to 350.
    // The last case shows that a cancelled pair leaves the other axis working.
    for (qSCase const& c : aCases)
    {
        // Buttons held for the previous case would otherwise add to this one.
        m_oPad.m_uButtons = 0;
        for (uint32_t u : c.m_vButtons)
            m_oPad.SetButton(u, true);
        sLog = DrawPanel();
        // The search includes the pad's centre because the arrows of its two axis boxes start
        // elsewhere, at (345, 380) and (385, 340).
        if (c.m_szArrow)
            EXPECT_NE(sLog.find(c.m_szArrow), std::string::npos) << c.m_vButtons.size() << sLog;
        else
            EXPECT_EQ(sLog.find("arrow 385.00 380.00"), std::string::npos) << c.m_vButtons.size() << sLog;
    }
}

// The ring and its label are searched as one string, so the label must directly follow its lamp
// and share the active colour. The ring starts at 527, the lamp's centre plus its radius of 7.
TEST_F(qCPadTestWindowTest, LabelsSitBesideTheLampsAndKeysDrawABox)
{
    m_pWindow->m_pPadState = &m_oPad;
    m_pWindow->m_bShowLabels = true;
    m_oPad.SetButton(qSInputPadButton::Start, true);
    std::string const sLog = DrawPanel();
    // Lamp 9 at (520, 290); the 16-pixel font centred in 7 pixels starts 4.5 higher.
    EXPECT_NE(sLog.find("strip 13 527.00 290.00 513.00 290.00 w 3.00 (0.00 1.00 1.00 1.00)\n"
                        "text \"Start\" 520.00 285.50 scale 1.00 (0.00 1.00 1.00 1.00)"),
              std::string::npos)
        << sLog;
    m_oLog.m_vLines.clear();
    // A fresh drawer is enough, since _DrawKey takes a desktop position and uses the window's own
    // font.
    qCUiDrawer oDrawer;
    m_pWindow->_DrawKey(oDrawer, qSInputKey::KEY_Up, qCVec2(10.0f, 10.0f));
    // Must stop the test on failure, as the next line reads entry 4. The box fills the first four
    // entries and the label comes last, at 10 - 4.5 = 5.5.
    ASSERT_EQ(m_oLog.m_vLines.size(), 5u) << m_oLog.Text();
    EXPECT_EQ(m_oLog.m_vLines[4], qUiFormat("text \"%s\" 10.00 5.50 scale 1.00 (0.00 0.00 1.00 1.00)",
                                            qSInputKey::GetLabel(qSInputKey::KEY_Up)));
}
