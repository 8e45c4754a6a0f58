// One frame: the frame limiter, the frame time, the frame-rate counters, the
// main scheduler, the games' updates and the selection pulse.
#include <climits>
#include <cmath>

#include "Common/Engine/qEngine.h"
#include "Common/Ui/q2dWatermark.h"
#include "Common/Math/qImRenderModule.h"
#include "Common/Basis/qEngineClock.h"
#include "Common/Engine/qGame.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUIWindowMgr.h"

namespace
{
constexpr int64_t c_iMaxFrameDelta = 100000;  // a stalled frame advances time by 0.1 s at most
// Used twice below: as phase per second and as a factor on the sine's angle. At 0.5 the angle runs
// from 0 to pi, so the pulse has the same value on both sides of the wrap; at 0.25 it would jump
// from 1.0 back to 0.6.
float const c_fSelectSpeed = 0.5f;
} // namespace

// Waits until the next frame is due, turns the real time since the last frame start into game
// time, and hands that to _MainStep(). Clock values are in microseconds; only the qSTime passed on
// is in seconds.
void qIEngine::MainStep()
{
    qCRenderSettings const& roRender = qCRenderSettings::Get();
    // A cap of 60 gives a period of 16666. Zero means no cap: the target is then the previous
    // frame start, which has already passed, so there is no wait.
    int64_t iPeriod = roRender.m_uMaxFps != 0 ? 1000000 / roRender.m_uMaxFps : 0;
    // The low-rate simulation replaces the normal cap only while the engine runs at full rate.
    // Without focus the background rate replaces it, and a background rate of zero leaves the
    // normal cap in force.
    if (qPlatform::HasFocus() || roRender.m_bRunIfNoFocus)
    {
        if (m_bSimulateLowFps && m_uLowFps != 0)
            iPeriod = 1000000 / m_uLowFps;
    }
    else if (roRender.m_uFpsIfNoFocus != 0)
        iPeriod = 1000000 / roRender.m_uFpsIfNoFocus;

    // Sleep to within a millisecond of the target, spin the rest: the sleep
    // is coarse and frames should start on time.
    int64_t const iTarget = m_iPreviousFrameStart + iPeriod;
    int64_t iNow = qEngineClock::GetUpTime();
    if (iNow < iTarget)
    {
        // With 16666 left this sleeps 15666 and spins through the rest. The bound of 1001 keeps
        // the sleep at 1 or more.
        if (iTarget - iNow >= 1001)
            qEngineClock::Sleep(static_cast<uint64_t>(iTarget - iNow - 1000));
        do
            iNow = qEngineClock::GetUpTime();
        while (iNow < iTarget);
    }

    int64_t iDelta = iNow - m_iPreviousFrameStart;
    // Slow mode divides before the cap applies: a 300000 stall with a divisor of 4 gives 75000 and
    // passes uncapped, while a divisor of 2 gives 150000 and is cut to 100000.
    if (m_bSlowMode)
        iDelta /= m_uSlowModeDivisor;
    if (iDelta > c_iMaxFrameDelta)
        iDelta = c_iMaxFrameDelta;
    // A fixed delta overrides the measured time, slow mode and the cap, so game time advances
    // equally each frame whatever the real duration.
    if (m_uFixedFrameDelta != 0)
        iDelta = m_uFixedFrameDelta;
    // The real start time is kept, not the adjusted one, so the limiter goes on pacing real frames
    // while the game clock runs slower or in fixed steps.
    m_iPreviousFrameStart = iNow;
    m_iUpTimeGameClock += iDelta;

    qSTime t;
    t.m_fDelta = static_cast<float>(iDelta) * 1e-6f;
    t.m_fTime = static_cast<float>(m_iUpTimeGameClock) * 1e-6f;
    _MainStep(t);
}

// Takes only the delta from its argument; the time handed to the updates is rebuilt from
// m_dEngineTime. The scheduler runs before the games, and the library manager is called on both
// sides of their updates.
void qIEngine::_MainStep(qSTime const& a_rt)
{
    // Measured on the 64-bit clock: float seconds since boot lose their
    // milliseconds after a day of uptime.
    int64_t const iElapsed = m_iUpTimeGameClock - m_iLastFpsEvaluation;
    if (iElapsed > 1000000)
    {
        m_fMeasuredFps = static_cast<float>(static_cast<double>(m_uFpsFrames) * 1e6 / static_cast<double>(iElapsed));
        m_iLastFpsEvaluation = m_iUpTimeGameClock;
        m_uFpsFrames = 1;
    }
    if (m_oInternalVars.m_bShowFps)
    {
        m_fFpsDisplayTimer += a_rt.m_fDelta;
        ++m_uFpsDisplayFrames;
        if (m_fFpsDisplayTimer >= 1.0f)
        {
            // The average over the last second or so, cut to a whole number: 61 frames in 1.005 s
            // give 60.69, shown as 60. The frame count was raised just above, so it is at least 1.
            m_oInternalVars.m_u16LastFps =
                static_cast<unsigned short>(1.0f / (m_fFpsDisplayTimer / static_cast<float>(m_uFpsDisplayFrames)));
            m_fFpsDisplayTimer = 0.0f;
            m_uFpsDisplayFrames = 0;
            if (m_pFpsWatermark)
                m_pFpsWatermark->SetLastFps(m_oInternalVars.m_u16LastFps);
        }
    }

    // Every update sees the time since the engine started, not the up time.
    m_fLastFrameDelta = a_rt.m_fDelta;
    // Summed in double because a float would lose small deltas: past 262144 s its step is 0.03125
    // s, and adding 0.01 s would change nothing.
    m_dEngineTime += a_rt.m_fDelta;
    qSTime tFrame;
    tFrame.m_fDelta = a_rt.m_fDelta;
    tFrame.m_fTime = static_cast<float>(m_dEngineTime);

    g_oMainScheduler.Run(tFrame);
    ++m_uFpsFrames;
    g_oLibraryManager.PreGameUpdate();
    // False means a game was not started or its update failed. The rest of this frame still runs,
    // including the release work below.
    if (!MainStepImplementation(tFrame))
        ForceShutDownOnBruteExit(true);
    // Resources released during the frame and waiting in a pending list go now.
    g_oArchiveManager.PostGameUpdate();
    g_oLibraryManager.PostGameUpdate();

    // The phase gains 0.5 per second and wraps at 1, so a pulse takes two seconds. Phase 0 gives
    // sin(0) * 0.4 + 0.6 = 0.6, phase 0.5 gives sin(pi / 2) * 0.4 + 0.6 = 1.0, then it falls back
    // to 0.6.
    m_fSelectPhase = fmodf(a_rt.m_fDelta * c_fSelectSpeed + m_fSelectPhase, 1.0f);
    float fPulse = sinf(m_fSelectPhase * c_fSelectSpeed * 2.0f * static_cast<float>(M_PI)) * 0.4f + 0.6f;
    fPulse = fPulse < 0.0f ? 0.0f : (fPulse > 1.0f ? 1.0f : fPulse);
    g_cSelectAnim.Lerp(qColors::SelectBase, qColors::SelectGlow, fPulse);
    g_cPreSelectAnim.Lerp(qColors::PreSelectBase, qColors::PreSelectGlow, fPulse);
}

// Brings mouse state up to date first, then the UI, then the games, so the later stages see this
// frame's positions. Returns false at the first game that is not started or whose update fails;
// games after it in the list get no update this frame.
bool qIEngine::MainStepImplementation(qSTime const& a_rt)
{
    qCInputModule* const pInput = *qCInputModule::_GrabPointer();
    if (m_pMainRenderWindow && pInput)
    {
        // A hidden, free cursor is outside every window.
        if (!pInput->GetFixMousePosition() &&
            qPlatform::GetCursorVisibilityMode() == static_cast<qPlatform::qCursorVisibilityMode::EType>(2))
            m_pMainRenderWindow->_SetMousePos(qCInt2(INT_MAX, INT_MAX));
        // Read after the hidden-cursor step, so the input module gets the outside position as
        // well.
        qCInt2 const& roPos = m_pMainRenderWindow->GetMousePos();
        qCUInt2 const& roSize = m_pMainRenderWindow->GetPixelSize();
        pInput->_UpdateMousePosState(qCVec2(static_cast<float>(roPos.m_iX), static_cast<float>(roPos.m_iY)),
                                     qCVec2(static_cast<float>(roSize.m_uX), static_cast<float>(roSize.m_uY)));
    }
    for (unsigned int i = 0; i < m_vpRenderWindows.GetLength(); ++i)
    {
        // For example, a move from -5 to INT_MAX gives -2147483644.
        qIRenderWindow& roWindow = *m_vpRenderWindows[i];
        // Differences of far-apart positions (the hidden cursor's) wrap rather than overflow.
        roWindow.m_oMouseDelta = qCInt2(static_cast<int>(static_cast<unsigned int>(roWindow.m_oMousePos.m_iX) -
                                                         static_cast<unsigned int>(roWindow.m_oLastMousePos.m_iX)),
                                        static_cast<int>(static_cast<unsigned int>(roWindow.m_oMousePos.m_iY) -
                                                         static_cast<unsigned int>(roWindow.m_oLastMousePos.m_iY)));
        // Has to follow the delta, which needs the previous frame's position.
        roWindow.m_oLastMousePos = roWindow.m_oMousePos;
    }
    if (qCImRenderModule* const pImRender = *qCImRenderModule::_GrabPointer())
        pImRender->Update(a_rt);
    UpdateUI(a_rt);
    for (unsigned int i = 0; i < m_vGames.GetLength(); ++i)
    {
        if (!m_vGames[i]->IsStarted() || !m_vGames[i]->Update(a_rt))
            return false;
    }
    return true;
}

// Lets the windows update, then feeds them this frame's mouse, text and key input. Without a
// window manager or an input module that part is skipped, but render windows waiting for removal
// are still removed.
void qIEngine::UpdateUI(qSTime const& a_rt)
{
    qCInputModule* const pInput = *qCInputModule::_GrabPointer();
    if (m_pUIWindowMgr && pInput)
    {
        qCUIWindowMgr& roUi = *m_pUIWindowMgr;
        roUi.CallWindowUpdates(a_rt);

        qCUIMouseBtnStatus oStatus;
        // Both arrays and m_abPreviousMouseDown share one index, so a button must keep the same
        // place in all of them.
        qCUISingleMouseBtnStatus* const apButtons[5] = {&oStatus.m_Left, &oStatus.m_Right, &oStatus.m_Middle,
                                                         &oStatus.m_Back, &oStatus.m_Forward};
        uint32_t const auKeys[5] = {qSInputKey::KEY_MouseButtonLeft, qSInputKey::KEY_MouseButtonRight,
                                    qSInputKey::KEY_MouseButtonMiddle, qSInputKey::KEY_MouseButtonBack,
                                    qSInputKey::KEY_MouseButtonForward};
        for (unsigned int i = 0; i < 5; ++i)
        {
            bool const bDown = qCInputModule::GetKeyState(auKeys[i]).IsHeld();
            apButtons[i]->m_bDown = bDown;
            // Pressed and released are changes against the last update: up then down sets pressed,
            // down then down sets neither, down then up sets released. The stored state is
            // overwritten last because both tests need the old value.
            apButtons[i]->m_bPressed = bDown && !m_abPreviousMouseDown[i];
            apButtons[i]->m_bReleased = m_abPreviousMouseDown[i] && !bDown;
            m_abPreviousMouseDown[i] = bDown;
        }
        oStatus.m_Left.m_bDoubleClick = pInput->HasPendingEvent(qCInputEvent::LeftDoubleClick);
        oStatus.m_Right.m_bDoubleClick = pInput->HasPendingEvent(qCInputEvent::RightDoubleClick);
        // At most one wheel step per update; up wins if both directions are held.
        if (qCInputModule::GetKeyState(qSInputKey::KEY_MouseWheelUp).IsHeld())
            oStatus.m_iWheel = 1;
        else if (qCInputModule::GetKeyState(qSInputKey::KEY_MouseWheelDown).IsHeld())
            oStatus.m_iWheel = -1;

        // A window removed by a handler from here waits for the end of the update.
        m_bInUIUpdate = true;
        for (unsigned int i = 0; i < m_vpRenderWindows.GetLength(); ++i)
        {
            qIRenderWindow& roWindow = *m_vpRenderWindows[i];
            qCUIDesktop* const pDesktop = roWindow.GetDesktop();
            if (!pDesktop || !roWindow.IsFocused())
                continue;
            qCInt2 const& roPos = roWindow.GetMousePos();
            qCUInt2 const& roSize = roWindow.GetPixelSize();
            // In an 800 by 600 window this accepts x from 1 to 799 and y from 1 to 599. The
            // INT_MAX position of a hidden cursor fails it, so no mouse status is injected. The
            // pending events below are passed on regardless of the position.
            if (roPos.m_iX > 0 && static_cast<unsigned int>(roPos.m_iX) < roSize.m_uX && roPos.m_iY > 0 &&
                static_cast<unsigned int>(roPos.m_iY) < roSize.m_uY)
                roUi._InjectMouseInformation(*pDesktop, roPos, oStatus);
            qCTNodeList<qCInputEvent, 0> const& rlEvents = pInput->GetPendingEvents();
            for (qCInputEvent const* p = rlEvents.GetFirst(); !rlEvents.IsEnd(p); p = p->GetNext())
                roUi.InjectEvent(roPos, *p);
        }
        m_bInUIUpdate = false;

        if (pInput->HasCharactersPressed())
        {
            qCTString<char> sTyped;
            pInput->GetCharactersPressed(sTyped);
            for (unsigned int i = 0; i < sTyped.GetLength(); ++i)
                roUi.InjectCharPress(sTyped.m_sz[i]);
            // Cleared once delivered, or the same characters would be typed again in the next
            // update.
            pInput->ClearCharactersPressed();
        }
        for (unsigned int i = 0; i < pInput->m_vTypedCodepoints.GetLength(); ++i)
            roUi.InjectTypedCodepoint(pInput->m_vTypedCodepoints[i]);
        pInput->m_vTypedCodepoints.Clear();

        // The gate is the status byte's bit value 2, the key's active flag:
        // a key the hardware lacks (the double clicks among them, which reach
        // the UI through the button status) sends no key event.
        for (uint32_t k = 0; k < qSInputKey::KEY_Count; ++k)
        {
            // The left button reaches the UI through the button status above. The other mouse
            // buttons go through this loop too, when active.
            if (k == qSInputKey::KEY_MouseButtonLeft)
                continue;
            // A copy taken before the handlers run, so both tests below see the same bits. If a
            // key was struck and released in one frame, key down goes out before key up; an eaten
            // key sends neither.
            uint8_t const uState = qCInputModule::GetKeyState(k).m_uStatus;
            if ((uState & qCInputKeyState::Active) == 0)
                continue;
            if ((uState & (qCInputKeyState::Eaten | qCInputKeyState::JustStroke)) == qCInputKeyState::JustStroke)
                roUi.InjectKeyDown(static_cast<qSInputKey::EType>(k));
            if ((uState & (qCInputKeyState::Eaten | qCInputKeyState::JustReleased)) == qCInputKeyState::JustReleased)
                roUi.InjectKeyUp(static_cast<qSInputKey::EType>(k));
        }
    }

    // Runs after the window loop, when no index into the window list is in use. It always takes
    // the first entry and ends only because each removal also shortens this list.
    while (m_vpRenderWindowsToRemove.GetLength() != 0)
        RemoveRenderWindow(*m_vpRenderWindowsToRemove[0]);
}
