// A frame as the engine runs it: the input step in the main scheduler, then
// the pump, on the off-screen window system with one shell window whose view
// writes the wheel into the input module. Tests force the focus.
#pragma once

#include "Common/Input/qInputModule.h"
#include "Common/Input/qInputPadDriver.h"
#include "Common/Kernel/qMac.h"
#include "Common/Kernel/qMacShell.h"
#include "Common/Kernel/qPlatform.h"
#include "Platform/Shell/PfShell.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// The focus function set in SetUp reads this at each query, so a test changes the focus by plain
// assignment. SetUp puts it back to true, so a false left by one test cannot reach the next.
inline bool g_bInputTestFocus = true;

class qCInputTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be in the environment before SDL starts its video, because the driver is chosen
        // then.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        qMac::PreMain();
        m_pWindow = new qCMacWindow(320, 200, 1 | 2 | 4 | 8);
        m_pView = new qCMacGlView(*m_pWindow);
        m_pWindow->SetContentView(m_pView);
        // The view writes wheel steps through this pointer into the module, so TearDown clears it
        // before the view is deleted.
        qCMacGlView::SetInputWheelStep(g_oInputsModule.GrabWheelDirection());
        qMac::SetHandleInputEventPf(&qInput_HandleInputEvent);
        qMac::PreMainLoop();
        g_bInputTestFocus = true;
        qPlatform::SetHasFocusFunction([] { return g_bInputTestFocus; });
        g_oInputsModule.InitializeModule();
        ResetInput();
        qMac::PeekTranslateDispatchMessage();  // whatever showing the window produced
        m_oTime = qSTime();
    }
    void TearDown() override
    {
        // The list belongs to the module, not to the fixture, so leftover actions would reach the
        // next test. The loop ends because each removal takes the first action off the list.
        while (!qCInputModule::GetKeyActions().IsEmpty())
            qCInputModule::GetKeyActions().GetFirst()->RemoveFromModule();
        g_oInputsModule.SetAxisActions(nullptr, 0);
        g_oInputsModule.TerminateModule();
        qPlatform::SetHasFocusFunction(nullptr);
        qCMacGlView::SetInputWheelStep(nullptr);
        delete m_pView;
        delete m_pWindow;
        qMac::PreReturn();
        unsetenv("SDL_VIDEODRIVER");
    }

    // Writes the module's fields directly, so a test can also call it midway to start again from
    // nothing pressed.
    static void ResetInput()
    {
        g_oInputsModule._qInputPadDriverChangeTo(nullptr);
        for (qCInputKeyState& roState : g_aInputKeyStates)
            roState = qCInputKeyState();
        std::memset(g_oInputsModule.m_auKeyEvents, 0, sizeof(g_oInputsModule.m_auKeyEvents));
        g_oInputsModule.m_iWheelDirection = 0;
        g_oInputsModule.ClearCharactersPressed();
        g_oInputsModule.m_vTypedCodepoints.Clear();
        g_oInputsModule.m_bIgnoreJoysticks = false;
        g_oInputsModule.m_bPadsDisabledByExternal = false;
        g_oInputCurrentKeyModifier = qCInputKeyModifierFlags();
        // Comes last so that it works from the cleared states and flags.
        g_oInputsModule.ReconfigureKeysActivation();
    }

    // The input step, then the pump.
    void Frame(float a_fDelta = 0.1f)
    {
        // Time moves before the scheduler runs, so the first frame of a test already sees 0.1 and
        // not 0. Whatever the pump dispatches comes after this frame's input step, which can take
        // it into account in the next Frame at the earliest.
        m_oTime.Increment(a_fDelta);
        g_oMainScheduler.Run(m_oTime);
        qMac::PeekTranslateDispatchMessage();
    }

    static Pf::Event Key(Pf::EEventKind a_eKind, uint16_t a_uCode, char const* a_szChars, bool a_bRepeat = false)
    {
        Pf::Event oEvent;
        oEvent.kind = a_eKind;
        oEvent.uWindowId = 0;
        oEvent.uKeyCode = a_uCode;
        // Text longer than the event's array is cut to fit and stays terminated.
        std::snprintf(oEvent.szChars, sizeof(oEvent.szChars), "%s", a_szChars);
        oEvent.bRepeat = a_bRepeat;
        return oEvent;
    }
    // A modifier key's event carries the window system's whole modifier state.
    static Pf::Event Modifiers(uint16_t a_uCode, uint32_t a_uModifiers)
    {
        Pf::Event oEvent = Key(Pf::EEventKind::FlagsChanged, a_uCode, "");
        oEvent.uModifiers = a_uModifiers;
        return oEvent;
    }
    static Pf::Event Button(Pf::EEventKind a_eKind, uint8_t a_uButton)
    {
        Pf::Event oEvent;
        oEvent.kind = a_eKind;
        oEvent.uButton = a_uButton;
        return oEvent;
    }
    static qCInputKeyState const& State(uint32_t a_uKey) { return qCInputModule::GetKeyState(a_uKey); }
    // Held, just stroke, just released as "HSR" letters, '-' when clear.
    static std::string Bits(uint32_t a_uKey)
    {
        // The positions are fixed: a key pressed in this frame and still down gives "HS-", an
        // untouched one "---".
        qCInputKeyState const& r = State(a_uKey);
        return std::string(r.IsHeld() ? "H" : "-") + (r.IsJustStroke() ? "S" : "-") + (r.IsJustReleased() ? "R" : "-");
    }

    qCMacWindow* m_pWindow = nullptr;
    qCMacGlView* m_pView = nullptr;
    qSTime m_oTime;
};
