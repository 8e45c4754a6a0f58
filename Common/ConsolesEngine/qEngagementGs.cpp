// The press-start screen: build, the wait for released keys, the blink.
#include "Common/ConsolesEngine/qEngagementGs.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Input/qInputModule.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIPicture.h"
#include "Common/Ui/qUIWindow.h"

#include <cmath>

// Builds a window from a config on entry, then waits in PostUpdate until a press made after all
// inputs were up, and pops the state. OnEnter stores pointers to the widgets it finds and records
// whether an input is already down. Each focused PostUpdate goes through skip, start delay, blink
// and key test in that order, and the first two return before the rest. OnExit destroys the window
// and clears the pointers into it.
qIMPLEMENT_CLASS(qCEngagementGs);

bool qCEngagementGsConfig::IsValid() const
{
    return m_pScene && m_pParent && m_oDesc != qCResourceRef() &&
           (m_iLeft != 0 || m_iTop != 0 || m_iRight != 0 || m_iBottom != 0);
}

namespace
{
// Null is accepted, so a description may leave out some of the frames. With a_bFadeIn the window
// is first hidden at once and then shown with its fade, which makes the fade start from alpha 0.
void EngagementHideNow(qCUIWindow* a_pWindow, bool a_bFadeIn)
{
    if (!a_pWindow)
        return;
    a_pWindow->_SetVisible(false, true);
    if (a_bFadeIn)
        a_pWindow->_SetVisible(true, false);
}
} // namespace

bool qCEngagementGs::_AnyButtonDown()
{
    return g_oInputsModule.HasAnyKeyboardKeyPressed() || g_oInputsModule.HasAnyMouseButtonPressed() ||
           g_oInputsModule.HasAnyPadButtonPressed(true);
}

void qCEngagementGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    if (m_oConfig.m_pScene && m_oConfig.m_pParent)
    {
        // The config holds edges while the rectangle takes a position and a size: left 10 and
        // right 640 give a width of 630.
        qCIntRect const oRect(m_oConfig.m_iLeft, m_oConfig.m_iTop, m_oConfig.m_iRight - m_oConfig.m_iLeft,
                              m_oConfig.m_iBottom - m_oConfig.m_iTop);
        m_oHolder.CreateGameUiFromLevel(*m_oConfig.m_pScene, m_oConfig.m_oDesc, *m_oConfig.m_pParent, oRect);
    }
    if (qCUIWindow* const pWindow = m_oHolder.GetWindow())
    {
        // The hook runs before the lookups below, so they already see what it changed in the
        // window.
        if (m_oConfig.m_pfUiCreated)
            m_oConfig.m_pfUiCreated(*pWindow);
        EngagementHideNow(pWindow->FindChildByIdentifierRec("ENGAGEMENT_FRAME"_qs), true);
        EngagementHideNow(pWindow->FindChildByIdentifierRec("XONE_FRAME"_qs), false);
        EngagementHideNow(pWindow->FindChildByIdentifierRec("PS4_FRAME"_qs), false);
        EngagementHideNow(pWindow->FindChildByIdentifierRec("SWITCH_FRAME"_qs), false);
        // Without the frame or its label the screen still answers keys; it
        // only does not blink.
        qCUIWindow* const pPc = pWindow->FindChildByIdentifierRec("PC_FRAME"_qs);
        EngagementHideNow(pPc, true);
        m_pPressStart = pPc ? pPc->FindChildByIdentifierRecT<qCUILabel>("PRESS_START_LABEL"_qs) : nullptr;
        m_pChangeProfileFrame = pWindow->FindChildByIdentifierRec("XONE_CHANGE_PROFILE_FRAME"_qs);
        m_pChangeProfileHelperFrame = pWindow->FindChildByIdentifierRec("XONE_CHANGE_PROFILE_HELPER_FRAME"_qs);
        m_pAvatarPicture = pWindow->FindChildByIdentifierRecT<qCUIPicture>("XONE_AVATAR_PICTURE"_qs);
        m_pPseudoLabel = pWindow->FindChildByIdentifierRecT<qCUILabel>("XONE_PSEUDO_LABEL"_qs);
        EngagementHideNow(m_pChangeProfileFrame, false);
    }
    m_fBlinkAngle = 0.0f;
    // An input that is down now must not count as the press; the flag stays false until PostUpdate
    // has seen everything up.
    m_bKeysReleased = !_AnyButtonDown();
}

void qCEngagementGs::PostUpdate(qSTime const& a_rt)
{
    if (!HasFocus(true))
        return;
    if (m_bSkipAtOnce)
    {
        AskPopThisStateRec();
        return;
    }
    // Neither the blink nor the key test runs during the delay, including the frame that brings it
    // down to 0.
    if (m_fStartDelay > 0.0f)
    {
        m_fStartDelay -= a_rt.m_fDelta;
        return;
    }
    // The angle grows by 2 radians a second, so alpha falls from 1 to 0 in about 1.57 s and is
    // back at 1 after about 3.14 s.
    m_fBlinkAngle += 2.0f * a_rt.m_fDelta;
    if (m_pPressStart)
    {
        m_pPressStart->_SetVisible(true, false);
        // Work on a copy of the colour and replace alpha alone, which keeps the label's own red,
        // green and blue.
        qCColor c = m_pPressStart->m_cTextColor;
        c.m_fA = 0.5f + 0.5f * std::cos(m_fBlinkAngle);
        m_pPressStart->SetTextColor(c);
    }
    // The release and the press fall in different frames: one frame with nothing down sets the
    // flag, a later one with an input down pops.
    if (!_AnyButtonDown())
        m_bKeysReleased = true;
    else if (m_bKeysReleased)
        AskPopThisStateRec();
}

void qCEngagementGs::OnExit(qSTime const& a_rt)
{
    // The hook needs a live window, so it runs before the destruction. When the build failed there
    // is no window, and neither step runs.
    if (qCUIWindow* const pWindow = m_oHolder.GetWindow())
    {
        if (m_oConfig.m_pfUiDestroying)
            m_oConfig.m_pfUiDestroying(*pWindow);
        m_oHolder.DestroyGameUi();
    }
    // These point into the window tree that was just destroyed.
    m_pPressStart = m_pPseudoLabel = nullptr;
    m_pChangeProfileFrame = m_pChangeProfileHelperFrame = nullptr;
    m_pAvatarPicture = nullptr;
    qIGameState::OnExit(a_rt);
}
