// The pause menu: its screen over the paused game, the menus it opens and
// the exit question. Its background stays while a child menu is open.
#include "bridge/qCZ4PauseMenuGs.h"

#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Input/qInputKey.h"
#include "Common/Input/qInputModule.h"
#include "Common/Reflection/qMetaClassLister.h"
#include "Common/Ui/qUIEvents.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKGameManager.h"
#include "bridge/qCZ4DifficultyMenuGs.h"
#include "bridge/qCZ4FastTravelMenuGs.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameOptionsMenuGs.h"
#include "bridge/qCZ4MainMenuGs.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ProgressionMenuGs.h"
#include "bridge/qCZ4ShopMenuGs.h"
#include "bridge/qZ4Common.h"

// Runs the pause screen as a game state. Entering pauses the scene, builds the background and the
// menu window and collects the buttons; leaving destroys both windows and lets the scene run
// again. Presses arrive in one callback, which finds the button by its window and asks for a child
// menu, a save, a restart or the menu's own end. Close keys are polled in PreUpdate while the menu
// has the focus. The zone and button pointers belong to the window and are dropped when it is
// destroyed.
qIMPLEMENT_CLASS(qCZ4PauseMenuGs);

qCResourceRef const c_rrPauseMenuUiDescLevel("Ui"_qs, "Menus/PauseMenuUiDesc.level.ot"_qs, nullptr);

namespace
{
// The order must match EButton, because its values index this table as well as m_apButtons. A name
// put in the wrong place would tie a widget to another button's action.
char const* const c_aszZ4PauseButtons[qCZ4PauseMenuGs::ButtonCount] = {
    "RESUME_BUTTON", "FAST_TRAVEL_BUTTON", "PROGRESSION_BUTTON", "SKILLS_BUTTON", "SAVE_BUTTON", "RESTART_BUTTON",
    "SHOP_BUTTON",   "OPTIONS_BUTTON",     "DIFFICULTY_BUTTON",  "SKIN_BUTTON",   "EXIT_BUTTON",
};
// The skill and skin menus are reached by their class ids.
constexpr unsigned int c_uZ4PauseSkillMenuClassId = 260617242u;
constexpr unsigned int c_uZ4PauseSkinMenuClassId = 272969172u;
constexpr uint32_t c_uZ4PauseStartKey = qSInputKey::KEY_PadButton0 + 9;

template <class T>
T* Z4PauseNew()
{
    return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
}
} // namespace

char const* qCZ4PauseMenuGs::GetButtonName(unsigned int a_uButton)
{
    // The index is unsigned, so one comparison covers the range: 10 gives "EXIT_BUTTON", 11 and
    // above give null.
    return a_uButton < ButtonCount ? c_aszZ4PauseButtons[a_uButton] : nullptr;
}

qCZ4Game& qCZ4PauseMenuGs::_Game() const
{
    return qZ4GetGame(*this);
}

void qCZ4PauseMenuGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    // Keeps a rumble started by the game from going on under the menu.
    qCInputModule::GrabFirstPadState().SetVibration(0.0f);
    m_oResumeKeyAction.SetKeys(qSInputKey::KEY_Esc, c_uZ4PauseStartKey, qSInputKey::KEY_Count);
    // Added before the early returns below, so the close keys work even if no screen can be built.
    m_oResumeKeyAction.AddToModule(0xFFFFFFFFu);

    qCZ4Game& roGame = _Game();
    qCGameScene* const pScene = roGame.GetGameScene();
    // Also comes before the returns for a missing desktop or window: the game is paused while this
    // state is entered, with or without a screen.
    if (pScene)
        pScene->GamePause(true);
    qCGameUiDesktop* const pDesktop = roGame.GetGameDesktop();
    if (!pDesktop || !pScene)
        return;
    if (qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::BkgMenu)))
        m_oBkgHolder.CreateGameUiFromLevel(*pScene, c_rrMainMenuBkgUiDescLevel, *pLayer, pDesktop->GetRootRect());
    if (qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Menu)))
        m_oPauseHolder.CreateGameUiFromLevel(*pScene, c_rrPauseMenuUiDescLevel, *pLayer, pDesktop->GetRootRect());
    qCUIWindow* const pWindow = m_oPauseHolder.GetWindow();
    if (!pWindow)
        return;
    if (qCUIWindow* const pFrame = pWindow->FindChildByIdentifierRec("PAUSE_FRAME"_qs))
    {
        // Hidden first, so that Show starts from a hidden frame.
        pFrame->_SetVisible(false, true);
        pFrame->Show();
    }
    m_pZone = pWindow->FindChildByIdentifierRecT<qCUINavigableZone>("NAVIGABLE_FRAME"_qs);
    if (!m_pZone)
        return;
    // Resume is searched inside the navigable zone, the others in the whole window. A widget that
    // is not found leaves null, which the code below tests for.
    m_apButtons[Resume] = m_pZone->FindChildByIdentifierRecT<qCUIGameButton>(qCTStr<char>(c_aszZ4PauseButtons[Resume]));
    for (unsigned int u = Resume + 1; u < ButtonCount; ++u)
        m_apButtons[u] = pWindow->FindChildByIdentifierRecT<qCUIGameButton>(qCTStr<char>(c_aszZ4PauseButtons[u]));

    qCUIGameButton* const pFastTravel = m_apButtons[FastTravel];
    if (pFastTravel && !roGame.GrabProfile().IsThereASpawnPointAvailable())
    {
        // Nowhere to travel: the button leaves the navigation and options
        // and progression become direct neighbours.
        if (m_pZone->HasRegisterNavigable(*pFastTravel))
            m_pZone->UnregisterNavigable(*pFastTravel);
        pFastTravel->ButtonDisable();
        // Neighbours are linked by name and in both directions, so both ends have to change.
        // Either button may be missing from the screen and is tested on its own.
        if (m_apButtons[Options])
            m_apButtons[Options]->SetDownNeighbourName(qCTStr<char>(c_aszZ4PauseButtons[Progression]));
        if (m_apButtons[Progression])
            m_apButtons[Progression]->SetUpNeighbourName(qCTStr<char>(c_aszZ4PauseButtons[Options]));
        // With its slot null the button gets no callback and _OnBtnPressed cannot match it, though
        // its window is still on the screen.
        m_apButtons[FastTravel] = nullptr;
    }
    for (qCUIGameButton* p : m_apButtons)
        if (p)
            p->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4PauseMenuGs::_OnBtnPressed);
    // Comes last, once the registered buttons and their neighbour names are final.
    m_pZone->InitNavigables(false, nullptr);
}

void qCZ4PauseMenuGs::_Push(qIGameState* a_pChild)
{
    if (a_pChild)
        AskPushChildState(*a_pChild);
}

void qCZ4PauseMenuGs::_PushByClassId(unsigned int a_uClassId)
{
    qIMetaClass* const pClass = qCMetaClassLister::GrabInstance().TryFindMetaClass(a_uClassId);
    // The kind is checked before the object is made, because the static cast below would accept an
    // object of an unrelated class without complaint.
    if (!pClass || !pClass->IsKindOf(*qCTRegisterClass<qIGameState>::MetaClass()))
        return;
    _Push(static_cast<qIGameState*>(pClass->CreateObject()));
}

void qCZ4PauseMenuGs::_OnBtnPressed(qCUIEvent& a_roEvent)
{
    // ButtonCount stands for no match and ends in the default case. Null slots are skipped, so an
    // event without a window cannot pass for a missing button.
    unsigned int uButton = ButtonCount;
    for (unsigned int u = 0; u < ButtonCount; ++u)
        if (m_apButtons[u] && a_roEvent.m_pWindow == m_apButtons[u])
            uButton = u;
    qCZ4Game& roGame = _Game();
    switch (uButton)
    {
    case Resume:
        AskPopThisStateRec();
        break;
    case FastTravel:
        _Push(Z4PauseNew<qCZ4FastTravelMenuGs>());
        break;
    case Progression:
        _Push(Z4PauseNew<qCZ4ProgressionMenuGs>());
        break;
    case Skills:
        _PushByClassId(c_uZ4PauseSkillMenuClassId);
        break;
    case Save:
        // The saves manager holds the write back for the given wait, so it goes on after this menu
        // has closed.
        g_oSavesMgr.StartSaving(roGame.GrabProfile().GrabSaveHelper(), qCSavesManager::c_fWaitBeforeSaving);
        AskPopThisStateRec();
        break;
    case Restart:
        if (IKGameManager* const pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr)
            pManager->qRequestStart(pManager->m_i32CurrentLevel);
        AskPopThisStateRec();
        break;
    case Shop:
        _Push(Z4PauseNew<qCZ4ShopMenuGs>());   // every item offered
        break;
    case Options:
        _Push(Z4PauseNew<qCZ4GameOptionsMenuGs>());
        break;
    case Difficulty:
        _Push(Z4PauseNew<qCZ4DifficultyMenuGs>());   // the in-game mode
        break;
    case Skin:
        _PushByClassId(c_uZ4PauseSkinMenuClassId);
        break;
    case Exit:
        _AskExit();
        break;
    default:
        break;
    }
}

void qCZ4PauseMenuGs::_AskExit()
{
    if (!m_pStack)
        return;
    qCZ4Game& roGame = _Game();
    qCModalSystemMessageGs* const p = Z4PauseNew<qCModalSystemMessageGs>();
    p->Initialize(roGame.GetCommonLocalText(qSZ4LocalTextCommon::Popup_ExitInPause),
                  roGame.GetCommonLocalText(qSZ4LocalTextCommon::Popup_ExitInPause_Core), qCModalSystemMessageGs::OkCancel);
    // Bound before the push, so the question cannot be answered without a receiver.
    p->m_oAnswerCall = qCModalSystemMessageGs::tAnswerCall(this, &qCZ4PauseMenuGs::_OnExitAnswer);
    // Pushed straight onto the stack, while the other menus are requested through _Push.
    m_pStack->Push(roGame.GetLastFrameTime(), *p);
}

void qCZ4PauseMenuGs::_OnExitAnswer(qCModalSystemMessageGs const&, bool a_bYes)
{
    // On yes this menu needs no pop of its own: it stands above the play state and goes with it.
    if (!a_bYes || !m_pStack)
        return;
    // The play state goes with everything above it; the main menu below takes the focus.
    if (qIGameState* const pPlay = m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4PlayGs>::MetaClass()))
        pPlay->AskPopThisStateRec();
}

void qCZ4PauseMenuGs::PreUpdate(qSTime const&)
{
    // While a child menu has the focus the keys are its own; without this test one Escape could
    // close both.
    if (!HasFocus(true))
        return;
    qCZ4Game& roGame = _Game();
    if (m_pZone)
        qZ4UpdateMenuNavigation(roGame, *m_pZone);
    qCInputKeyAction& roCancel = roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Cancel);
    // Both actions are read before the test below. Joined directly with ||, a cancel stroke would
    // leave a resume stroke uneaten.
    bool const bCancel = roCancel._GetAndEat(roCancel.GetJustStroke());
    bool const bResume = m_oResumeKeyAction._GetAndEat(m_oResumeKeyAction.GetJustStroke());
    if (bCancel || bResume)
        AskPopThisStateRec();
}

void qCZ4PauseMenuGs::OnGainFocus(qSTime const& a_rt)
{
    qIGameState::OnGainFocus(a_rt);
    m_oPauseHolder.SetVisible(true);
}

void qCZ4PauseMenuGs::OnLooseFocus(qSTime const& a_rt)
{
    // Hidden at once, so this screen does not overlap the child's. The background holder is left
    // alone.
    m_oPauseHolder.SetVisibleRightNow(false);
    qIGameState::OnLooseFocus(a_rt);
}

void qCZ4PauseMenuGs::_ForgetWindows()
{
    m_pZone = nullptr;
    for (qCUIGameButton*& p : m_apButtons)
        p = nullptr;
}

void qCZ4PauseMenuGs::OnExit(qSTime const& a_rt)
{
    m_oPauseHolder.DestroyGameUi();
    m_oBkgHolder.DestroyGameUi();
    m_oResumeKeyAction.RemoveFromModule();
    // The scene is fetched and tested again, since OnEnter may have run without one.
    if (qCGameScene* const pScene = _Game().GetGameScene())
        pScene->GamePause(false);
    _ForgetWindows();
    qIGameState::OnExit(a_rt);
}
