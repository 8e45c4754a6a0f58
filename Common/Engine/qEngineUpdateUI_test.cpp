#include "Common/Engine/qEngine.h"

#include <gtest/gtest.h>

#include <functional>

#include "Common/Engine/qEngine_testutil.h"
#include "Common/Input/qInput_testutil.h"
#include "Common/Ui/qUIWindowMgr.h"

namespace
{
// A window covering its desktop that logs the mouse statuses and key events it
// gets as "R.Mouse x y <L> <R> <M> <B> <F> wheel" (each button down, pressed,
// released, double click as 1/0) and "R.Key key char codepoint up".
class qCEngineUiWindow : public qCUIWindow
{
public:
    explicit qCEngineUiWindow(qSEngineCallLog& a_roLog) : m_roLog(a_roLog) { m_sIdentifier = "R"; }

    void OnMouseEvent(qCUIEvent& a_ro) override
    {
        qCUIMouseBtnStatus const& s = a_ro.m_MouseBtnStatus;
        std::string sLine = "R.Mouse " + std::to_string(a_ro.m_i2MousePos.m_iX) + " " +
                            std::to_string(a_ro.m_i2MousePos.m_iY);
        for (qCUISingleMouseBtnStatus const* p : {&s.m_Left, &s.m_Right, &s.m_Middle, &s.m_Back, &s.m_Forward})
            sLine += " " + std::to_string(p->m_bDown) + std::to_string(p->m_bPressed) + std::to_string(p->m_bReleased) +
                     std::to_string(p->m_bDoubleClick);
        m_roLog.Add(sLine + " " + std::to_string(s.m_iWheel));
        if (m_fOnMouse)
            m_fOnMouse();
        qCUIWindow::OnMouseEvent(a_ro);
    }
    void OnKeyEvent(qCUIKeyEvent& a_ro) override
    {
        m_roLog.Add("R.Key " + std::to_string(static_cast<unsigned int>(a_ro.m_eKey)) + " " +
                    std::to_string(static_cast<int>(a_ro.m_cChar)) + " " + std::to_string(a_ro.m_uCodepoint) + " " +
                    std::to_string(a_ro.m_bKeyUp));
        a_ro.m_bHandled = true;
    }

    qSEngineCallLog& m_roLog;
    std::function<void()> m_fOnMouse;
};

// The input module on the shell's off-screen window, a test engine with its
// UI window manager and two windows (W1 the main one), and the recording
// window on W1's desktop with the keyboard focus.
class qCUpdateUITest : public qCInputTest
{
protected:
    void SetUp() override
    {
        qCInputTest::SetUp();
        m_pEngine = new qCTestEngine(m_oLog);
        m_pEngine->m_pUIWindowMgr = new qCUIWindowMgr();
        qCUIWindowMgr& roUi = *m_pEngine->m_pUIWindowMgr;
        m_pEngine->m_pMainRenderWindow = m_pEngine->AddRenderWindow(roUi, qCUInt2(), false, ""_qs, true, false);
        m_pSecond = m_pEngine->AddRenderWindow(roUi, qCUInt2(), false, ""_qs, true, false);
        m_pWindow = new qCEngineUiWindow(m_oLog);
        m_pEngine->m_pMainRenderWindow->GetDesktop()->AddChild(*m_pWindow);
        m_pWindow->m_InnerMargin = qCUIMargin(0, 0, 0, 0);   // window and desktop positions agree
        m_pWindow->SetSize(1280, 720, true);
        roUi.SetFocus(m_pWindow);
        m_oLog.m_s.clear();
    }
    void TearDown() override
    {
        delete m_pEngine;
        qCInputTest::TearDown();
    }

    // What the pump brought in becomes key states at the next input step.
    void Pump()
    {
        Frame();
        Frame();
    }
    std::string UpdateUI()
    {
        m_oLog.m_s.clear();
        m_pEngine->UpdateUI(m_oTime);
        return m_oLog.m_s;
    }

    qSEngineCallLog m_oLog;
    qCTestEngine* m_pEngine = nullptr;
    qIRenderWindow* m_pSecond = nullptr;
    qCEngineUiWindow* m_pWindow = nullptr;
};
} // namespace

TEST_F(qCUpdateUITest, TheMouseGoesOnlyStrictlyInsideAFocusedWindow)
{
    struct Case
    {
        int m_iX, m_iY;
        bool m_bFocused, m_bInjected;
    } const aCases[] = {
        {10, 20, true, true},  {1, 1, true, true},      {1279, 719, true, true}, {0, 20, true, false},
        {10, 0, true, false},  {1280, 20, true, false}, {10, 720, true, false},  {-5, 20, true, false},
        {10, 20, false, false},
    };
    qIRenderWindow& roMain = *m_pEngine->m_pMainRenderWindow;
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(testing::Message() << c.m_iX << ", " << c.m_iY << (c.m_bFocused ? "" : " unfocused"));
        roMain.m_bFocused = c.m_bFocused;
        roMain._SetMousePos(qCInt2(c.m_iX, c.m_iY));
        std::string const s = UpdateUI();
        EXPECT_EQ(s.find("R.Mouse") != std::string::npos, c.m_bInjected) << s;
        if (c.m_bInjected)
        {
            EXPECT_EQ(s.rfind("R.Mouse " + std::to_string(c.m_iX) + " " + std::to_string(c.m_iY) + " ", 0), 0u) << s;
        }
    }
}

TEST_F(qCUpdateUITest, ButtonsWheelAndDoubleClicksMakeTheMouseStatus)
{
    m_pEngine->m_pMainRenderWindow->_SetMousePos(qCInt2(10, 20));
    Pf::PushEvent(Button(Pf::EEventKind::MouseDown, Pf::c_uButtonLeft));
    Pump();
    EXPECT_EQ(UpdateUI(), "R.Mouse 10 20 1100 0000 0000 0000 0000 0 ");
    EXPECT_EQ(UpdateUI(), "R.Mouse 10 20 1000 0000 0000 0000 0000 0 ");
    Pf::PushEvent(Button(Pf::EEventKind::MouseUp, Pf::c_uButtonLeft));
    Pump();
    EXPECT_EQ(UpdateUI(), "R.Mouse 10 20 0010 0000 0000 0000 0000 0 ");

    // Double clicks come from the events pending in the input module.
    g_oInputsModule.AddEvent(qCInputEvent::RightDoubleClick);
    EXPECT_EQ(UpdateUI(), "R.Mouse 10 20 0000 0001 0000 0000 0000 0 ");
    g_oInputsModule.AddEvent(qCInputEvent::LeftDoubleClick);
    EXPECT_EQ(UpdateUI(), "R.Mouse 10 20 0001 0001 0000 0000 0000 0 ");
    // Each pending event is also injected as an event: the UI takes nothing
    // from it, and it stays pending for the input module's next step.
    EXPECT_EQ(g_oInputsModule.GetPendingEvents().GetLength(), 2u);

    // Up wins when both wheel keys are held.
    g_aInputKeyStates[qSInputKey::KEY_MouseWheelUp].SetFlag(qCInputKeyState::Held, true);
    g_aInputKeyStates[qSInputKey::KEY_MouseWheelDown].SetFlag(qCInputKeyState::Held, true);
    EXPECT_EQ(UpdateUI().substr(0, 46), "R.Mouse 10 20 0001 0001 0000 0000 0000 1 ");
    g_aInputKeyStates[qSInputKey::KEY_MouseWheelUp].SetFlag(qCInputKeyState::Held, false);
    EXPECT_NE(UpdateUI().find(" -1 "), std::string::npos);
}

TEST_F(qCUpdateUITest, KeysAndTypedTextReachTheFocusedWindowOnce)
{
    // A typed key: its character, its code point, then its key-down; its
    // release, a key-up.
    Pf::PushEvent(Key(Pf::EEventKind::KeyDown, 0x00, "a"));
    Pump();
    EXPECT_EQ(UpdateUI(), "R.Key 0 97 0 0 R.Key 0 0 97 0 R.Key " + std::to_string(qSInputKey::KEY_A) + " 0 0 0 ");
    EXPECT_FALSE(g_oInputsModule.HasCharactersPressed());
    EXPECT_EQ(g_oInputsModule.GetTypedCodepoints().GetLength(), 0u);
    Frame();                                // held on: nothing new
    EXPECT_EQ(UpdateUI(), "");
    Pf::PushEvent(Key(Pf::EEventKind::KeyUp, 0x00, "a"));
    Pump();
    EXPECT_EQ(UpdateUI(), "R.Key " + std::to_string(qSInputKey::KEY_A) + " 0 0 1 ");

    // The gate, on the key's status byte: stroke or release, not eaten, and
    // active (bit value 2); the left button never sends a key.
    using S = qCInputKeyState;
    struct Case
    {
        char const* m_szName;
        uint32_t m_uKey;
        uint8_t m_uStatus;
        char const* m_szLog;                // "%u" stands for the key
    } const aCases[] = {
        {"stroke", qSInputKey::KEY_B, S::Active | S::Held | S::JustStroke, "R.Key %u 0 0 0 "},
        {"release", qSInputKey::KEY_B, S::Active | S::JustReleased, "R.Key %u 0 0 1 "},
        {"stroke and release", qSInputKey::KEY_B, S::Active | S::JustStroke | S::JustReleased,
         "R.Key %u 0 0 0 R.Key %u 0 0 1 "},
        {"eaten stroke", qSInputKey::KEY_B, S::Active | S::Eaten | S::JustStroke, ""},
        {"eaten release", qSInputKey::KEY_B, S::Active | S::Eaten | S::JustReleased, ""},
        {"held only", qSInputKey::KEY_B, S::Active | S::Held, ""},
        {"inactive double click", qSInputKey::KEY_MouseButtonDoubleLeft, S::Held | S::JustStroke, ""},
        {"inactive right double click", qSInputKey::KEY_MouseButtonDoubleRight, S::Held | S::JustStroke, ""},
        {"left button", qSInputKey::KEY_MouseButtonLeft, S::Active | S::Held | S::JustStroke, ""},
        {"right button", qSInputKey::KEY_MouseButtonRight, S::Active | S::Held | S::JustStroke, "R.Key %u 0 0 0 "},
    };
    m_pEngine->m_pMainRenderWindow->m_bFocused = false;   // no mouse lines
    for (Case const& c : aCases)
    {
        SCOPED_TRACE(c.m_szName);
        ResetInput();
        g_aInputKeyStates[c.m_uKey].m_uStatus = c.m_uStatus;
        std::string sExpected = c.m_szLog;
        for (size_t u; (u = sExpected.find("%u")) != std::string::npos;)
            sExpected.replace(u, 2, std::to_string(c.m_uKey));
        EXPECT_EQ(UpdateUI(), sExpected);
    }
}

TEST_F(qCUpdateUITest, AWindowRemovedDuringTheUpdateLeavesAtItsEnd)
{
    m_pEngine->m_pMainRenderWindow->_SetMousePos(qCInt2(10, 20));
    g_aInputKeyStates[qSInputKey::KEY_B].m_uStatus = qCInputKeyState::Active | qCInputKeyState::JustStroke;
    m_pWindow->m_fOnMouse = [this] {
        m_pEngine->RemoveRenderWindow(*m_pSecond);
        m_pEngine->RemoveRenderWindow(*m_pSecond);   // asked twice, removed once
        m_oLog.Add("count " + std::to_string(m_pEngine->GetRenderWindowCount()));
    };
    EXPECT_EQ(UpdateUI(), "R.Mouse 10 20 0000 0000 0000 0000 0000 0 count 2 R.Key " +
                              std::to_string(qSInputKey::KEY_B) + " 0 0 0 Engine._RemoveRenderWindow(W2) ");
    EXPECT_EQ(m_pEngine->GetRenderWindowCount(), 1u);
    EXPECT_EQ(m_pEngine->m_vpRenderWindowsToRemove.GetLength(), 0u);
}

TEST_F(qCUpdateUITest, TheScreenshotKeyAsksForAScreenshotAndLeavesTheModuleAtShutDown)
{
    qCInputKeyAction& roAction = m_pEngine->m_oScreenShotKeyAction;
    roAction.SetKeys(qSInputKey::KEY_P, 0, 0);
    roAction.AddToModule(0xFFFFFFFFu);
    Pf::PushEvent(Key(Pf::EEventKind::KeyDown, 0x23, "p"));
    Pump();
    EXPECT_TRUE(m_pEngine->m_bScreenShotRequested);
    m_pEngine->OnPreShutDown();
    EXPECT_FALSE(roAction.IsInModule());
    m_pEngine->OnPreShutDown();   // not bound: nothing to take out
    EXPECT_FALSE(roAction.IsInModule());
}
