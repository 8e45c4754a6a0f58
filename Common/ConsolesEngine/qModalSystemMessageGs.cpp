// System message boxes: the program-wide screen configuration, the build with
// its optional pieces, the keys after the opening delay and the closing fade.
#include "Common/ConsolesEngine/qModalSystemMessageGs.h"

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIWindow.h"

// Runs a message box as a game state: texts and kind are stored first, entering the state builds
// the screen from one shared configuration, and the per-frame update turns key strokes into an
// answer. Keys and buttons both end in the same closing step, which starts a timer; the update
// runs it down and then asks for the pop. Leaving the state reports the answer, so configuration
// and texts must be in place before the push.
qIMPLEMENT_CLASS(qCModalSystemMessageGs);

namespace
{
// One set for the whole program, written by the root state.
struct qSModalSystemMessageConfig
{
    // Plain pointers, never freed here: whoever sets them keeps them alive or configures again
    // with null.
    qCGameScene* m_pScene = nullptr;
    qCResourceRef m_oDesc;
    qCUIWindow* m_pParent = nullptr;
    qCIntRect m_oRect{0, 0, 0, 0};
    qCModalSystemMessageGs::tPauseHook m_oPauseHook;
    qCInputKeyAction* m_pOkKey = nullptr;
    qCInputKeyAction* m_pCancelKey = nullptr;
};

qSModalSystemMessageConfig& ModalConfig()
{
    // Built at the first call, so it does not depend on the order in which other files' statics
    // are set up.
    static qSModalSystemMessageConfig s_o;
    return s_o;
}

// Seconds to stay up when there is no window to fade. At 0.04 s a frame the timer goes 0.06, 0.02,
// -0.02 and the pop is asked for in the third.
constexpr float c_fCloseWithoutScreen = 0.1f;

void ModalSetText(qCUILabel* a_pLabel, qCTString<char> const& a_rsText)
{
    if (a_pLabel)
        a_pLabel->SetTitle(a_rsText);
}
} // namespace

void qCModalSystemMessageGs::ConfigureUi(qCGameScene* a_pScene, qCResourceRef const& a_roDesc, qCUIWindow* a_pParent,
                                         qCIntRect const& a_roRect, tPauseHook const& a_roPauseHook)
{
    qSModalSystemMessageConfig& ro = ModalConfig();
    ro.m_pScene = a_pScene;
    ro.m_oDesc = a_roDesc;
    ro.m_pParent = a_pParent;
    ro.m_oRect = a_roRect;
    ro.m_oPauseHook = a_roPauseHook;
}

void qCModalSystemMessageGs::ConfigureKeys(qCInputKeyAction* a_pOk, qCInputKeyAction* a_pCancel)
{
    ModalConfig().m_pOkKey = a_pOk;
    ModalConfig().m_pCancelKey = a_pCancel;
}

bool qCModalSystemMessageGs::IsConfigured()
{
    qSModalSystemMessageConfig const& ro = ModalConfig();
    // The keys count too: without both, no screen is built. The pause hook is not required.
    return ro.m_pScene && ro.m_pParent && ro.m_pOkKey && ro.m_pCancelKey && ro.m_oRect.m_i2Size.m_iX > 0 &&
           ro.m_oRect.m_i2Size.m_iY > 0 && ro.m_oDesc != qCResourceRef();
}

void qCModalSystemMessageGs::Initialize(qCTStr<char> const& a_rsTitle, qCTStr<char> const& a_rsMessage, EType a_eType)
{
    // The empty subtitle replaces one left by an earlier call.
    Initialize(a_rsTitle, qCTStr<char>(), a_rsMessage, a_eType);
}

void qCModalSystemMessageGs::Initialize(qCTStr<char> const& a_rsTitle, qCTStr<char> const& a_rsSubtitle,
                                        qCTStr<char> const& a_rsMessage, EType a_eType)
{
    // Only stores: the labels get the texts in OnEnter, so a later call does not change a box
    // already shown.
    m_sTitle = a_rsTitle;
    m_sSubtitle = a_rsSubtitle;
    m_sMessage = a_rsMessage;
    m_eType = a_eType;
}

void qCModalSystemMessageGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    qSModalSystemMessageConfig const& roConfig = ModalConfig();
    // Without a complete configuration there is no window, but the box still pauses, and whichever
    // keys are set still answer.
    if (IsConfigured())
        m_oHolder.CreateGameUiFromLevel(*roConfig.m_pScene, roConfig.m_oDesc, *roConfig.m_pParent, roConfig.m_oRect);
    if (qCUIWindow* const pWindow = m_oHolder.GetWindow())
    {
        // Every piece is optional: a screen without one skips what it would do.
        m_pTitle = pWindow->FindChildByIdentifierRecT<qCUILabel>("TITLE_LABEL"_qs);
        m_pSubtitle = pWindow->FindChildByIdentifierRecT<qCUILabel>("SUBTITLE_LABEL"_qs);
        m_pMessage = pWindow->FindChildByIdentifierRecT<qCUILabel>("MESSAGE_LABEL"_qs);
        m_pOkFrame = pWindow->FindChildByIdentifierRec("OK_FRAME"_qs);
        m_pCancelFrame = pWindow->FindChildByIdentifierRec("CANCEL_FRAME"_qs);
        m_pOkButton = pWindow->FindChildByIdentifierRecT<qCUIGameButton>("OK_GAMEBUTTON"_qs);
        m_pCancelButton = pWindow->FindChildByIdentifierRecT<qCUIGameButton>("CANCEL_GAMEBUTTON"_qs);
        if (m_pOkButton)
            m_pOkButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCModalSystemMessageGs::_OnOkPressed);
        if (m_pCancelButton)
            m_pCancelButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCModalSystemMessageGs::_OnCancelPressed);
        ModalSetText(m_pTitle, m_sTitle);
        ModalSetText(m_pSubtitle, m_sSubtitle);
        ModalSetText(m_pMessage, m_sMessage);
        if (m_eType == OkOnly)
        {
            if (m_pOkFrame && m_pCancelFrame)
            {
                int const iOk = m_pOkFrame->GetPos().m_iX;
                // Halfway between the two left edges: with OK at 160 and cancel at 480, 160 + 320
                // / 2 = 320.
                int const iX = iOk + (m_pCancelFrame->GetPos().m_iX - iOk) / 2;
                m_pOkFrame->_SetPosition(qCInt2(iX, m_pOkFrame->GetPos().m_iY));
            }
            if (m_pCancelFrame)
                m_pCancelFrame->_SetVisible(false, true);
        }
        else if (m_eType == NoButton)
        {
            if (m_pOkFrame)
                m_pOkFrame->_SetVisible(false, true);
            if (m_pCancelFrame)
                m_pCancelFrame->_SetVisible(false, true);
        }
        // Hidden first, so that the show on the next line starts from an invisible window.
        m_oHolder.SetVisibleRightNow(false);
        m_oHolder.SetVisible(true);
        // Holds back the keys in PostUpdate while the screen fades in; the button callbacks do not
        // look at it.
        m_fInputDelay = qConsolesFadeTime(*pWindow);
    }
    if (roConfig.m_oPauseHook)
        roConfig.m_oPauseHook(true);
}

// Once closing, the answer it closes with stays: a click on the fading
// button cannot change it.
void qCModalSystemMessageGs::Ok()
{
    if (m_fClosingTimer >= 0.0f)
        return;
    m_bAnswer = true;
    _Close();
}

void qCModalSystemMessageGs::Cancel()
{
    // The answer needs no write: it starts as false, and Ok(), which alone sets it, also starts
    // the closing.
    if (m_fClosingTimer < 0.0f)
        _Close();
}

void qCModalSystemMessageGs::_Close()
{
    if (qCUIWindow* const pWindow = m_oHolder.GetWindow())
    {
        // A timer of 0 or more marks the box as closing, so the fade time must not be negative
        // here.
        m_fClosingTimer = qConsolesFadeTime(*pWindow);
        m_oHolder.SetVisible(false);
    }
    else
        m_fClosingTimer = c_fCloseWithoutScreen;
}

void qCModalSystemMessageGs::PostUpdate(qSTime const& a_rt)
{
    qSModalSystemMessageConfig const& roConfig = ModalConfig();
    // The frame that uses up the delay reads no keys: 0.25 s at 0.1 s a frame leaves 0.15, 0.05,
    // -0.05, and the fourth frame is the first to listen.
    if (m_fInputDelay > 0.0f)
        m_fInputDelay -= a_rt.m_fDelta;
    else if (m_fClosingTimer < 0.0f && HasFocus(true))
    {
        // The stroke is taken before the kind is checked, so a box without buttons consumes it
        // too. If both keys are struck in one frame, OK wins.
        if (roConfig.m_pOkKey && roConfig.m_pOkKey->_GetAndEat(roConfig.m_pOkKey->GetJustStroke()))
        {
            if (m_eType != NoButton)
                Ok();
        }
        else if (roConfig.m_pCancelKey && roConfig.m_pCancelKey->_GetAndEat(roConfig.m_pCancelKey->GetJustStroke()) &&
                 m_eType == OkCancel)
            Cancel();
    }
    // Not an else branch: the countdown starts in the key's own frame, and a fade time of 0 asks
    // for the pop at once.
    if (m_fClosingTimer >= 0.0f)
    {
        m_fClosingTimer -= a_rt.m_fDelta;
        if (m_fClosingTimer <= 0.0f)
            AskPopThisStateRec();
    }
}

void qCModalSystemMessageGs::OnExit(qSTime const& a_rt)
{
    m_oHolder.DestroyGameUi();
    // These point into the screen just destroyed.
    m_pTitle = m_pSubtitle = m_pMessage = nullptr;
    m_pOkFrame = m_pCancelFrame = nullptr;
    m_pOkButton = m_pCancelButton = nullptr;
    // Runs however the state is left, with false unless Ok() was called, and before the game
    // resumes.
    if (m_oAnswerCall)
        m_oAnswerCall(*this, m_bAnswer);
    // Read afresh, so this is the hook configured now, not necessarily the one that paused.
    if (ModalConfig().m_oPauseHook)
        ModalConfig().m_oPauseHook(false);
    qIGameState::OnExit(a_rt);
}
