// The title menu: the saves it loads, its two screens, the continue button's
// place in the chain, and what each button starts.
#include "bridge/qCZ4MainMenuGs.h"

#include "Common/ConsolesEngine/qGameCreditsGs.h"
#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qGameCredits.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Input/qInputModule.h"
#include "Common/Ui/qUIEvents.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameOptionsMenuGs.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4RootGs.h"
#include "bridge/qZ4Common.h"

qIMPLEMENT_CLASS(qCZ4MainMenuGs);
qIMPLEMENT_CLASS(qCZ4MainMenuGamesComGs);

// The background and the menu are separate levels, each with its own holder. The background can
// then stay on screen behind a child menu while the buttons are hidden.
qCResourceRef const c_rrMainMenuBkgUiDescLevel("Ui"_qs, "Menus/BkgMenuUiDesc.level.ot"_qs, nullptr);
qCResourceRef const c_rrMainMenuUiDescLevel("Ui"_qs, "Menus/MainMenuUiDesc.level.ot"_qs, nullptr);

namespace
{
// Continue, new game, options, credits: each one's down link is the next,
// the next one's up link the previous; the first has no up link.
void Z4MainMenuChain(qCUIGameButton* const* a_ppButtons, unsigned int a_uCount)
{
    for (unsigned int u = 0; u < a_uCount; ++u)
    {
        // For four buttons A, B, C, D: A gets no up link and B below it, B gets A and C, and D
        // gets C and no down link. Both links are written for every button passed in, so a chain
        // can be built again over an older one.
        a_ppButtons[u]->m_pUpNeighbour = u ? a_ppButtons[u - 1] : nullptr;
        a_ppButtons[u]->m_pDownNeighbour = u + 1 < a_uCount ? a_ppButtons[u + 1] : nullptr;
    }
}

// The range test comes first because callers pass sums such as KEY_PadButton0 + 4, which must not
// index past the key state array.
bool Z4MainMenuHeld(uint32_t a_uKey)
{
    return a_uKey < qSInputKey::KEY_Count && g_aInputKeyStates[a_uKey].IsHeld();
}

// Objects are made through the registered class, so T must be a registered class whose objects can
// be handed out as a T pointer.
template <class T>
T* Z4MainMenuCreate()
{
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}
} // namespace

// Covers a state destroyed without going through OnExit. Unsubscribing reaches the save helper
// through the game, so it is skipped when there is none.
qCZ4MainMenuGs::~qCZ4MainMenuGs()
{
    if (m_pGame)
        _Unsubscribe();
}

qCZ4Game& qCZ4MainMenuGs::_Game() const
{
    return qZ4GetGame(*this);
}

// Read from the profile's save helper each time it is asked, so the answer follows the helper's
// state and not a copy made on entry.
bool qCZ4MainMenuGs::HasSavedProfile() const
{
    return _Game().GrabProfile().GrabSaveHelper().m_bExists;
}

void qCZ4MainMenuGs::_Unsubscribe()
{
    // Each callback is removed only if its flag says it was added, and the flags are cleared
    // afterwards. A second call, such as the destructor's after OnExit, therefore removes nothing.
    qCSaveHelper& roHelper = _Game().GrabProfile().GrabSaveHelper();
    if (m_bProfileSubscribed)
        roHelper.m_oLoadingCompletedSignal.RemoveLast(qCTCall1<bool>(this, &qCZ4MainMenuGs::OnLoadingProfileComplete));
    if (m_bContinueSubscribed)
        roHelper.m_oLoadingCompletedSignal.RemoveLast(qCTCall1<bool>(this, &qCZ4MainMenuGs::_OnContinueLoaded));
    m_bProfileSubscribed = m_bContinueSubscribed = false;
}

void qCZ4MainMenuGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    qCZ4Game& roGame = _Game();
    // Subscribed before the load starts, since the answer may come inside StartLoading. In that
    // case m_bEntered is still false: the callback only notes that the profile is there, and the
    // end of OnEnter shows the menu once its windows exist.
    roGame.GrabProfile().GrabSaveHelper().m_oLoadingCompletedSignal.Add(this, &qCZ4MainMenuGs::OnLoadingProfileComplete);
    m_bProfileSubscribed = true;
    qCSavesManager::tSlots vpLoad;
    vpLoad.AddParam(&roGame.GrabLocalSettings().GrabSaveHelper());
    vpLoad.AddParam(&roGame.GrabProfile().GrabSaveHelper());
    g_oSavesMgr.StartLoading(vpLoad);

    qCGameUiDesktop* const pDesktop = roGame.GetGameDesktop();
    qCGameScene* const pScene = roGame.GetGameScene();
    // Without a desktop, scene or menu layer no windows are created. The button and zone pointers
    // then stay null, and the code using them checks for that.
    if (pDesktop && pScene)
        if (qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Menu)))
        {
            m_oBkgHolder.CreateGameUiFromLevel(*pScene, c_rrMainMenuBkgUiDescLevel, *pLayer, pDesktop->GetRootRect());
            m_oMainHolder.CreateGameUiFromLevel(*pScene, c_rrMainMenuUiDescLevel, *pLayer, pDesktop->GetRootRect());
        }
    if (qCUIWindow* const pWindow = m_oMainHolder.GetWindow())
    {
        m_pMenuFrame = pWindow->FindChildByIdentifierRec("MENU_FRAME"_qs);
        m_pContentFrame = pWindow->FindChildByIdentifierRec("CONTENT_FRAME"_qs);
        m_pZone = pWindow->FindChildByIdentifierRecT<qCUINavigableZone>("NAVIGABLE_FRAME"_qs);
        // Pairs each button member with its identifier in the UI level. A button missing from the
        // level leaves its member null; those found share one handler, which tells them apart by
        // address.
        struct
        {
            qCUIGameButton** m_ppButton;
            char const* m_szId;
        } const aButtons[] = {{&m_pContinueButton, "CONTINUE_BUTTON"},       {&m_pNewGameButton, "NEWGAME_BUTTON"},
                              {&m_pProgressionButton, "PROGRESSION_BUTTON"}, {&m_pOptionsButton, "OPTIONS_BUTTON"},
                              {&m_pExitButton, "EXIT_BUTTON"},               {&m_pCreditsButton, "CREDITS_BUTTON"}};
        for (auto const& ro : aButtons)
        {
            *ro.m_ppButton = pWindow->FindChildByIdentifierRecT<qCUIGameButton>(qCTStr<char>(ro.m_szId));
            if (*ro.m_ppButton)
                (*ro.m_ppButton)->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4MainMenuGs::_OnBtnPressedMainMenu);
        }
        // New game is the starting choice for now. _UpdateContinueButton moves it to continue when
        // a saved profile exists.
        if (m_pZone)
            m_pZone->InitNavigables(false, m_pNewGameButton);
        m_oMainHolder.SetVisibleRightNow(false);
        qZ4CheckLocalizedUiElement(*pWindow, "LOGO"_qs);
        qZ4CheckLocalizedUiElement(*pWindow, "CREDITS"_qs);
        if (qCUIWindow* const pCheats = pWindow->FindChildByIdentifierRec("CHEATS"_qs))
            pCheats->Hide();
    }
    // With an automatic level set, play is asked for straight away. The rest of the entry still
    // runs, so the menu is ready beneath it.
    if (qZ4GetAutoLevel() != -1)
        AskPushChildState(*Z4MainMenuCreate<qCZ4PlayGs>());
    m_oBkgHolder.SetVisibleRightNow(true);
    m_oMainHolder.SetVisibleRightNow(false);
    // Set only after the windows have been looked up. From here on a finished load may show the
    // menu itself; one that finished earlier is handled on the next line.
    m_bEntered = true;
    if (m_bProfileLoaded)
        _ShowMenu();
    // Called even after _ShowMenu, which returns early without focus and would then leave the
    // links and the current button unset.
    _UpdateContinueButton();
}

void qCZ4MainMenuGs::OnLoadingProfileComplete(bool)
{
    // The load's result is ignored: a missing or unreadable profile still brings up the menu, with
    // continue depending on HasSavedProfile. Only the first answer counts, so a later load does
    // not replay the menu's appearance.
    if (m_bProfileLoaded)
        return;
    if (m_bProfileSubscribed)
        _Game().GrabProfile().GrabSaveHelper().m_oLoadingCompletedSignal.RemoveLast(
            qCTCall1<bool>(this, &qCZ4MainMenuGs::OnLoadingProfileComplete));
    m_bProfileSubscribed = false;
    m_bProfileLoaded = true;
    if (m_bEntered)
        _ShowMenu();
}

void qCZ4MainMenuGs::_ShowMenu()
{
    // Without focus another state is in front. Nothing is lost by returning, because OnGainFocus
    // shows the menu once m_bProfileLoaded is set.
    if (!HasFocus(true))
        return;
    m_oBkgHolder.SetVisibleRightNow(true);
    m_oMainHolder.SetVisible(true);
    for (qCUIWindow* p : {m_pMenuFrame, m_pContentFrame})
        if (p)
        {
            // Hidden at once and then shown, so the frames appear from a hidden state even if they
            // were already visible.
            p->HideRightNow();
            p->Show();
        }
    _UpdateContinueButton();
}

void qCZ4MainMenuGs::_UpdateContinueButton()
{
    if (!m_pZone)
        return;
    // The chain needs all four buttons; without one the zone's own links stay.
    bool const bChain = m_pContinueButton && m_pNewGameButton && m_pOptionsButton && m_pCreditsButton;
    // Everything below follows from this flag: whether the button is enabled, whether it is part
    // of the chain, and which button is current. It is worked out again on each call, as a profile
    // may appear while a child state is in front.
    m_bContinueEnabled = HasSavedProfile();
    if (m_bContinueEnabled)
    {
        if (m_pContinueButton)
            m_pContinueButton->ButtonEnable();
        if (bChain)
        {
            qCUIGameButton* const apChain[] = {m_pContinueButton, m_pNewGameButton, m_pOptionsButton, m_pCreditsButton};
            Z4MainMenuChain(apChain, 4);
        }
        if (m_pContinueButton)
            m_pZone->_SetCurrent(*m_pContinueButton);
        return;
    }
    if (m_pContinueButton)
        m_pContinueButton->ButtonDisable();
    if (bChain)
    {
        // Continue is left out and new game becomes the top with no up link, so moving through the
        // chain cannot land on the disabled button.
        qCUIGameButton* const apChain[] = {m_pNewGameButton, m_pOptionsButton, m_pCreditsButton};
        Z4MainMenuChain(apChain, 3);
    }
    if (m_pNewGameButton)
        m_pZone->_SetCurrent(*m_pNewGameButton);
}

void qCZ4MainMenuGs::PreUpdate(qSTime const&)
{
    qCZ4Game& roGame = _Game();
    // No input is taken while a child state has the focus, or between a press on continue and the
    // end of its load, so the player cannot start something else in that gap.
    if (HasFocus(true) && !m_bContinueRequested)
    {
        // Either pair held down together, on the pad or on the keyboard, reveals the version text.
        // Nothing here hides it again when the keys are let go.
        bool const bPad = Z4MainMenuHeld(qSInputKey::KEY_PadButton0 + 2) && Z4MainMenuHeld(qSInputKey::KEY_PadButton0 + 4);
        bool const bKeys = Z4MainMenuHeld(qSInputKey::KEY_D) && Z4MainMenuHeld(qSInputKey::KEY_V);
        if (bPad || bKeys)
            if (qCUIWindow* const pWindow = m_oMainHolder.GetWindow())
                if (qCUIWindow* const pVersion = pWindow->FindChildByIdentifierRec("VERSION"_qs))
                {
                    pVersion->SetTitle(qCTStr<char>(c_szVersion));
                    pVersion->Show();
                }
        if (m_bStartPlayAtOnce)
        {
            // Cleared before the press, so it happens once. It goes through the button and so
            // takes the same path as a player's own choice; the usual navigation is skipped for
            // this update.
            m_bStartPlayAtOnce = false;
            if (m_pContinueButton)
                m_pContinueButton->ManualPress();
        }
        else if (m_pZone)
            qZ4UpdateMenuNavigation(roGame, *m_pZone);
    }
    // Outside the focus test on purpose: once the play state is on the stack this menu is no
    // longer in front, and that is when the background has to go.
    if (m_pStack && m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4PlayGs>::MetaClass()))
        m_oBkgHolder.SetVisibleRightNow(false);
}

void qCZ4MainMenuGs::OnGainFocus(qSTime const& a_rt)
{
    qIGameState::OnGainFocus(a_rt);
    // Before the profile has been answered for, the menu stays hidden; OnLoadingProfileComplete
    // shows it later.
    if (m_bProfileLoaded)
    {
        m_oMainHolder.SetVisible(true);
        m_oBkgHolder.SetVisibleRightNow(true);
    }
    _UpdateContinueButton();
}

void qCZ4MainMenuGs::OnLooseFocus(qSTime const& a_rt)
{
    // Only the menu is hidden. The background stays up for child menus such as the options, and is
    // taken away where play starts.
    m_oMainHolder.SetVisibleRightNow(false);
    qIGameState::OnLooseFocus(a_rt);
}

void qCZ4MainMenuGs::_OnBtnPressedMainMenu(qCUIEvent& a_roEvent)
{
    qCUIWindow const* const pButton = a_roEvent.m_pWindow;
    // Needed before the comparisons: a button missing from the level has a null member, and a null
    // window would match it.
    if (!pButton)
        return;
    qCZ4Game& roGame = _Game();
    if (pButton == m_pContinueButton)
    {
        // Both flags and the subscription are in place before StartLoading, because the answer may
        // arrive inside that call, and _OnContinueLoaded clears the flags and removes the
        // subscription.
        m_bContinueRequested = true;
        roGame.GrabProfile().GrabSaveHelper().m_oLoadingCompletedSignal.Add(this, &qCZ4MainMenuGs::_OnContinueLoaded);
        m_bContinueSubscribed = true;
        qCSavesManager::tSlots vpLoad;
        vpLoad.AddParam(&roGame.GrabProfile().GrabSaveHelper());
        vpLoad.AddParam(&roGame.GrabLocalSettings().GrabSaveHelper());
        g_oSavesMgr.StartLoading(vpLoad);
    }
    else if (pButton == m_pNewGameButton)
    {
        m_oBkgHolder.SetVisibleRightNow(true);
        m_bNewGameSelection = true;
        qCZ4DifficultyMenuGs* const p = Z4MainMenuCreate<qCZ4DifficultyMenuGs>();
        // Told where it was opened from before it is pushed, so the menu knows this by the time it
        // is entered.
        p->SetIsInMainMenu();
        AskPushChildState(*p);
    }
    else if (pButton == m_pProgressionButton)
        AskPushChildState(*Z4MainMenuCreate<qCZ4ProgressionMenuGs>());
    else if (pButton == m_pOptionsButton)
        AskPushChildState(*Z4MainMenuCreate<qCZ4GameOptionsMenuGs>());
    else if (pButton == m_pExitButton)
    {
        if (m_pStack)
            if (qIGameState* const pRoot = m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4RootGs>::MetaClass()))
                static_cast<qCZ4RootGs*>(pRoot)->AskForExitGame();
    }
    else if (pButton == m_pCreditsButton)
        _PushCredits();
}

void qCZ4MainMenuGs::_PushCredits()
{
    qCZ4Game& roGame = _Game();
    qCGameScene* const pScene = roGame.GetGameScene();
    if (!pScene)
        return;
    qCZ4RootGs const* const pRoot =
        m_pStack ? static_cast<qCZ4RootGs const*>(m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4RootGs>::MetaClass()))
                 : nullptr;
    // Without the settings level (its object never registered) the page
    // shows with no lines, rather than reading through a null object.
    static qCGameCredits const s_oNoCredits;
    qCGameCreditsGs* const p = Z4MainMenuCreate<qCGameCreditsGs>();
    // All the setup calls come before the push, so the page has its lines, layouts and keys when
    // it is entered.
    p->Setup(roGame, *pScene, pRoot ? pRoot->GetGameCredits() : s_oNoCredits);
    p->SetupCreditDesc(qCZ4RootGs::GetCreditUiDesc(), qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Video));
    for (qSGameCreditsLineType::EType e :
         {qSGameCreditsLineType::BigTitle, qSGameCreditsLineType::Title, qSGameCreditsLineType::Name})
        p->SetupLineCreditDesc(e, qCZ4RootGs::GetLineCreditUiDesc(e));
    p->SetupInputs(roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Cancel), roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Down),
                   roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Up));
    AskPushChildState(*p);
}

void qCZ4MainMenuGs::_StartPlay(bool a_bNewGame)
{
    qCZ4PlayGs* const p = Z4MainMenuCreate<qCZ4PlayGs>();
    // The mode is set before the push: false after continue, true for a new game.
    p->SetNewGame(a_bNewGame);
    AskPushChildState(*p);
}

void qCZ4MainMenuGs::_OnContinueLoaded(bool)
{
    // Play starts whatever the load's result, which is not looked at. Clearing the flag lets
    // PreUpdate take input again when this menu next has the focus.
    m_bContinueRequested = false;
    _StartPlay(false);
    _Game().GrabLocalSettings().ApplyAllOptions();
    m_oBkgHolder.SetVisibleRightNow(false);
    // The callback removes itself. The next press on continue adds it again, and without this each
    // further press would start play one more time.
    if (m_bContinueSubscribed)
        _Game().GrabProfile().GrabSaveHelper().m_oLoadingCompletedSignal.RemoveLast(
            qCTCall1<bool>(this, &qCZ4MainMenuGs::_OnContinueLoaded));
    m_bContinueSubscribed = false;
}

void qCZ4MainMenuGs::_StartNewGame()
{
    qCZ4Game& roGame = _Game();
    // The profile is emptied before play is asked for, so the new game does not start from the old
    // progress. It is marked dirty after the reset.
    roGame.GrabProfile().Reset();
    m_bNewGameSelection = false;
    _StartPlay(true);
    roGame.GrabProfile().ForceSetDirty();
    m_oBkgHolder.SetVisibleRightNow(false);
}

void qCZ4MainMenuGs::ValidNewGameDifficulty(qSZ4GameDifficulty::EType a_eDifficulty)
{
    qCZ4Game& roGame = _Game();
    m_eDifficulty = a_eDifficulty;
    // Stored before either path is chosen. After a confirmation the options are reset, and that
    // reset keeps the difficulty, so the choice made here reaches the new game.
    roGame.GrabLocalSettings().m_uDifficulty = a_eDifficulty;
    // With no saved profile there is nothing to overwrite and no question to ask.
    if (!HasSavedProfile())
    {
        _StartNewGame();
        return;
    }
    // The difficulty menu asks to pop itself and every state above it right
    // after this call: a box pushed over it now would be closed unanswered
    // ("no") with it. It comes once that menu has gone.
    if (m_pChild)
    {
        m_bConfirmationPending = true;
        return;
    }
    _PushNewGameConfirmation();
}

void qCZ4MainMenuGs::OnChildPoped(qSTime const&)
{
    // Other children closing, such as the options or the credits, end here because no confirmation
    // is waiting. With a child still present the flag stays set for a later pop.
    if (!m_bConfirmationPending || m_pChild)
        return;
    // Cleared before the box is pushed, so that the box's own closing does not bring up another
    // one.
    m_bConfirmationPending = false;
    _PushNewGameConfirmation();
}

void qCZ4MainMenuGs::_PushNewGameConfirmation()
{
    qCZ4Game& roGame = _Game();
    if (!m_pStack)
        return;
    qCModalSystemMessageGs* const p = Z4MainMenuCreate<qCModalSystemMessageGs>();
    p->Initialize(roGame.GetCommonLocalText(qSZ4LocalTextCommon::Popup_NewGame),
                  roGame.GetCommonLocalText(qSZ4LocalTextCommon::Popup_NewGameConfirmMsg), qCModalSystemMessageGs::OkCancel);
    // Set before the push, so an answer has somewhere to go as soon as the box is up.
    p->m_oAnswerCall = qCModalSystemMessageGs::tAnswerCall(this, &qCZ4MainMenuGs::_OnNewGameConfirmation);
    // Pushed straight onto the stack, unlike the child menus above, which are asked for. No time
    // is passed to this method, so the last frame's is used.
    m_pStack->Push(roGame.GetLastFrameTime(), *p);
}

void qCZ4MainMenuGs::_OnNewGameConfirmation(qCModalSystemMessageGs const&, bool a_bYes)
{
    // On "no" the saved profile and the options are left as they are, and the player is back at
    // the menu.
    if (!a_bYes)
    {
        m_bNewGameSelection = false;
        return;
    }
    _Game().GrabLocalSettings().ResetAllOptions();
    _StartNewGame();
}

void qCZ4MainMenuGs::OnExit(qSTime const& a_rt)
{
    // Done first, so that a load finishing later cannot call back into a menu whose windows are
    // gone.
    _Unsubscribe();
    m_oMainHolder.DestroyGameUi();
    m_oBkgHolder.DestroyGameUi();
    // These point into the windows just destroyed. Set to null, they make _UpdateContinueButton
    // and the navigation in PreUpdate skip their work if they are called after the exit.
    m_pMenuFrame = m_pContentFrame = nullptr;
    m_pZone = nullptr;
    m_pContinueButton = m_pNewGameButton = m_pProgressionButton = m_pOptionsButton = m_pExitButton = m_pCreditsButton =
        nullptr;
    qIGameState::OnExit(a_rt);
}
