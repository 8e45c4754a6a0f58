// The difficulty menu: building it, the descriptions following the hovered
// level, and the two ways a choice ends (back to the main menu, or written,
// saved and confirmed over the pause menu).
#include "bridge/qCZ4DifficultyMenuGs.h"

#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIEvents.h"
#include "Common/Ui/qUIPicture.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qZ4Common.h"

// Registers the class with the engine's class system, which is how the test creates the state:
// through its meta class, not with a plain new.
qIMPLEMENT_CLASS(qCZ4DifficultyMenuGs);

qCResourceRef const c_rrDifficultyMenuUiDescLevel("Ui"_qs, "Menus/DifficultyMenuUiDesc.level.ot"_qs, nullptr);

namespace
{
// Indexed by qSZ4GameDifficulty: 0 easy, 1 medium, 2 hard. The position found here becomes the
// chosen level in _OnBtnPressedDifficultyMenu, so reordering these names without the enum would
// store the wrong difficulty.
char const* const c_aszZ4DifficultyButtons[qCZ4DifficultyMenuGs::c_uLevels] = {"EASY_BUTTON", "MEDIUM_BUTTON",
                                                                               "HARD_BUTTON"};

// Either pointer may be null, since a screen can lack the picture or the label; the other one is
// still coloured.
void Z4DifficultyColour(qCUIPicture* a_pPicture, qCUILabel* a_pLabel, qCColor const& a_roColor)
{
    if (a_pPicture)
        a_pPicture->m_cTint = a_roColor;
    if (a_pLabel)
        a_pLabel->SetTextColor(a_roColor);
}
} // namespace

qCZ4Game& qCZ4DifficultyMenuGs::_Game() const
{
    return qZ4GetGame(*this);
}

// Gives null when there is no parent or when the parent does not implement the selection
// interface, so callers test the result before handing anything back.
qIZ4NewGameSelection* qCZ4DifficultyMenuGs::_MainMenu() const
{
    return m_pParent ? dynamic_cast<qIZ4NewGameSelection*>(m_pParent) : nullptr;
}

// Does nothing without a stack or without a play state on it. The static_cast relies on the search
// having been made for that very kind.
void qCZ4DifficultyMenuGs::_SetFrontHud(bool a_bActive) const
{
    if (m_pStack)
        if (qIGameState* const p = m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4PlayGs>::MetaClass()))
            static_cast<qCZ4PlayGs*>(p)->SetActiveFrontHud(a_bActive);
}

// Looks up every widget by identifier and keeps raw pointers to them until OnExit. A missing
// desktop, scene, layer or widget is tolerated by skipping what depends on it, so the state can
// run with some or all of these pointers null.
void qCZ4DifficultyMenuGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    qCZ4Game& roGame = _Game();
    qCGameUiDesktop* const pDesktop = roGame.GetGameDesktop();
    qCGameScene* const pScene = roGame.GetGameScene();
    if (pDesktop && pScene)
        if (qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Menu)))
            m_oHolder.CreateGameUiFromLevel(*pScene, c_rrDifficultyMenuUiDescLevel, *pLayer, pDesktop->GetRootRect());
    qCUIWindow* const pWindow = m_oHolder.GetWindow();
    if (pWindow)
    {
        if (qCUIWindow* const pFrame = pWindow->FindChildByIdentifierRec("MENU_FRAME"_qs))
        {
            pFrame->_SetVisible(false, true);
            pFrame->Show();
        }
        for (unsigned int u = 0; u < c_uLevels; ++u)
        {
            qCTString<char> s;
            // Description frames are numbered from 1 while levels count from 0: easy (0) uses
            // DESC_FRAME_1 and hard (2) uses DESC_FRAME_3.
            qStringBlindFormat(s, "DESC_FRAME_{0}", u + 1);
            qCUIWindow* const pFrame = pWindow->FindChildByIdentifierRec(s);
            if (!pFrame)
                continue;
            m_apDescPictures[u] = pFrame->FindChildByIdentifierRecT<qCUIPicture>("DESC_PICTURE"_qs);
            m_apDescLabels[u] = pFrame->FindChildByIdentifierRecT<qCUILabel>("DESC_LABEL"_qs);
            // All descriptions start in the disabled colour; the hover callback later lights the
            // one that belongs to the current button.
            Z4DifficultyColour(m_apDescPictures[u], m_apDescLabels[u], c_cZ4Menu_Disabled);
        }
        m_pZone = pWindow->FindChildByIdentifierRecT<qCUINavigableZone>("NAVIGABLE_FRAME"_qs);
        if (m_pZone)
        {
            for (unsigned int u = 0; u < c_uLevels; ++u)
                m_apButtons[u] = m_pZone->FindChildByIdentifierRecT<qCUIGameButton>(qCTStr<char>(c_aszZ4DifficultyButtons[u]));
            // Searched from the whole window rather than from the zone, so the back button need
            // not be a child of NAVIGABLE_FRAME.
            m_pBackButton = pWindow->FindChildByIdentifierRecT<qCUIGameButton>("BACK_BUTTON"_qs);
            // Without all three levels nothing can be chosen: only the back action leaves.
            if (m_apButtons[0] && m_apButtons[1] && m_apButtons[2])
            {
                for (qCUIGameButton* p : m_apButtons)
                {
                    p->m_oOnHovered = qCTCall1<qCUIEvent&>(this, &qCZ4DifficultyMenuGs::_OnDifficultyModeChange);
                    p->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4DifficultyMenuGs::_OnBtnPressedDifficultyMenu);
                }
                if (m_pBackButton)
                    m_pBackButton->m_oOnActivated =
                        qCTCall1<qCUIEvent&>(this, &qCZ4DifficultyMenuGs::_OnBtnPressedDifficultyMenu);
            }
            // A new game starts on medium whatever the settings hold; only the pause menu mode
            // looks at the stored level.
            unsigned int uCurrent = qSZ4GameDifficulty::Medium;
            if (!m_bInMainMenu)
            {
                unsigned int const uStored = roGame.GetLocalSettings().m_uDifficulty;
                // Any stored value other than 1 or 2 falls to easy, so 7 gives 0. This also keeps
                // uCurrent within the bounds of m_apButtons below.
                uCurrent = uStored == qSZ4GameDifficulty::Hard     ? qSZ4GameDifficulty::Hard
                           : uStored == qSZ4GameDifficulty::Medium ? qSZ4GameDifficulty::Medium
                                                                   : qSZ4GameDifficulty::Easy;
            }
            // Comes after the callbacks are attached, so a hover raised for the starting button
            // reaches _Highlight. OnEnter never lights a description itself.
            m_pZone->InitNavigables(false, m_apButtons[uCurrent]);
        }
        m_oHolder.SetVisibleRightNow(false);
        m_oHolder.SetVisible(true);
    }
    _SetFrontHud(false);
}

// Repaints all three levels on each call, so the previously lit one needs no remembering. With
// level 1, description 1 turns white and 0 and 2 take the disabled colour.
void qCZ4DifficultyMenuGs::_Highlight(unsigned int a_uLevel)
{
    for (unsigned int u = 0; u < c_uLevels; ++u)
        Z4DifficultyColour(m_apDescPictures[u], m_apDescLabels[u], u == a_uLevel ? qColors::White : c_cZ4Menu_Disabled);
}

// The level is found by comparing the event's window with the buttons; an event from another
// window leaves the colours as they are.
void qCZ4DifficultyMenuGs::_OnDifficultyModeChange(qCUIEvent& a_roEvent)
{
    for (unsigned int u = 0; u < c_uLevels; ++u)
        if (m_apButtons[u] && a_roEvent.m_pWindow == m_apButtons[u])
            _Highlight(u);
}

// Shared by the three level buttons and the back button; the window in the event tells them apart.
// Back is handled first and returns, so it never touches m_eChosen or the settings.
void qCZ4DifficultyMenuGs::_OnBtnPressedDifficultyMenu(qCUIEvent& a_roEvent)
{
    if (m_pBackButton && a_roEvent.m_pWindow == m_pBackButton)
    {
        if (m_bInMainMenu)
            if (qIZ4NewGameSelection* const pMain = _MainMenu())
                pMain->ExitNewGameSelection();
        AskPopThisStateRec();
        return;
    }
    for (unsigned int u = 0; u < c_uLevels; ++u)
        if (m_apButtons[u] && a_roEvent.m_pWindow == m_apButtons[u])
            m_eChosen = qSZ4GameDifficulty::EType(u);
    if (m_bInMainMenu)
    {
        // In this mode the choice goes to the parent alone: the local settings are not written and
        // no save is started here.
        if (qIZ4NewGameSelection* const pMain = _MainMenu())
            pMain->ValidNewGameDifficulty(m_eChosen);
        AskPopThisStateRec();
        return;
    }
    qCZ4Game& roGame = _Game();
    // Written before the save is requested, so that the saved settings carry the new level.
    roGame.GrabLocalSettings().m_uDifficulty = m_eChosen;
    qCSavesManager::tSlots vpSave, vpSecond;
    vpSave.AddParam(&roGame.GrabLocalSettings().GrabSaveHelper());
    vpSecond.AddParam(&roGame.GrabProfile().GrabSaveHelper());
    g_oSavesMgr.StartSaving(vpSave, vpSecond, qCSavesManager::c_fWaitBeforeSaving);
    // The level is already written and its save requested by now; a missing stack only costs the
    // confirmation box.
    if (m_pStack)
    {
        qCModalSystemMessageGs* const p =
            qCTRegisterClass<qCModalSystemMessageGs>::MetaClass()->CreateObjectPtrT<qCModalSystemMessageGs>();
        p->Initialize(roGame.GetCommonLocalText(qSZ4LocalTextCommon::Popup_DifficultyMenu_Title),
                      roGame.GetCommonLocalText(qSZ4LocalTextCommon::Popup_DifficultyMenu_ConfirmMsg),
                      qCModalSystemMessageGs::OkOnly);
        p->m_oAnswerCall = qCModalSystemMessageGs::tAnswerCall(this, &qCZ4DifficultyMenuGs::_OnConfirmationOk);
        m_pStack->Push(roGame.GetLastFrameTime(), *p);
    }
}

// Pops the message box, not this menu, which is why the menu is still open after the confirmation.
// The answer is ignored because the box offers only OK. The const_cast is needed since the
// callback receives a const reference.
void qCZ4DifficultyMenuGs::_OnConfirmationOk(qCModalSystemMessageGs const& a_roMessage, bool)
{
    const_cast<qCModalSystemMessageGs&>(a_roMessage).AskPopThisStateRec();
}

// Reads input only while this state has the focus, so navigation and cancel are left alone while
// another state holds it.
void qCZ4DifficultyMenuGs::PreUpdate(qSTime const&)
{
    if (!HasFocus(true))
        return;
    // Second half of leaving by the cancel key: the request noted in one update becomes a pop in
    // the next focused one. The flag is cleared first so that one stroke asks once.
    if (m_bCloseRequested)
    {
        m_bCloseRequested = false;
        AskPopThisStateRec();
    }
    qCZ4Game& roGame = _Game();
    if (m_pZone)
        qZ4UpdateMenuNavigation(roGame, *m_pZone);
    qCInputKeyAction& roBack = roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Cancel);
    if (roBack._GetAndEat(roBack.GetJustStroke()))
    {
        // The parent hears of the exit as soon as the key is struck, one update before this state
        // asks to be popped.
        if (m_bInMainMenu)
            if (qIZ4NewGameSelection* const pMain = _MainMenu())
                pMain->ExitNewGameSelection();
        m_bCloseRequested = true;
    }
}

void qCZ4DifficultyMenuGs::OnGainFocus(qSTime const& a_rt)
{
    qIGameState::OnGainFocus(a_rt);
    m_oHolder.SetVisible(true);
}

void qCZ4DifficultyMenuGs::OnLooseFocus(qSTime const& a_rt)
{
    m_oHolder.SetVisibleRightNow(false);
    qIGameState::OnLooseFocus(a_rt);
}

// The widget pointers belong to the UI that the holder destroys, so they are all cleared right
// after it. The front HUD, switched off at the end of OnEnter, is switched on again here.
void qCZ4DifficultyMenuGs::OnExit(qSTime const& a_rt)
{
    m_oHolder.DestroyGameUi();
    m_pZone = nullptr;
    m_pBackButton = nullptr;
    for (unsigned int u = 0; u < c_uLevels; ++u)
        m_apDescPictures[u] = nullptr, m_apDescLabels[u] = nullptr, m_apButtons[u] = nullptr;
    _SetFrontHud(true);
    qIGameState::OnExit(a_rt);
}
