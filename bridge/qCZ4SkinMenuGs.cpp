// The skin menu: building it, the hover colours, and what leaving writes.
#include "bridge/qCZ4SkinMenuGs.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Game/qUINavigable.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Ui/qUIButton.h"
#include "Common/Ui/qUIEvents.h"
#include "Common/Ui/qUIPicture.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qZ4Common.h"

// Builds the skin screen on entry and keeps the player's pick in m_bUseNewModel until the state is
// left. Hovering only recolours the two models; pressing one sets the pick and asks for the pop,
// and cancelling first sets the pick back to the profile's value. OnExit compares pick and profile
// and is the one place here that writes and saves, so a way out that must not change the model has
// to leave both equal. The widget pointers lead into the holder's window and are cleared on exit.
qIMPLEMENT_CLASS(qCZ4SkinMenuGs);

qCResourceRef const c_rrSkinMenuUiDescLevel("Ui"_qs, "Menus/SkinMenuUiDesc.level.ot"_qs, nullptr);

namespace
{
// Label and picture are tested separately, so a screen that lacks one still recolours the other.
void Z4SkinColour(qCUILabel* a_pLabel, qCUIPicture* a_pPicture, qCColor const& a_roColor)
{
    if (a_pLabel)
        a_pLabel->SetTextColor(a_roColor);
    if (a_pPicture)
        a_pPicture->m_cTint = a_roColor;
}
} // namespace

qCZ4Game& qCZ4SkinMenuGs::_Game() const
{
    return qZ4GetGame(*this);
}

// Reaches the topmost play state on the same stack. Without a stack or a play state, as when the
// menu is opened alone, it does nothing.
void qCZ4SkinMenuGs::_SetFrontHud(bool a_bActive) const
{
    if (m_pStack)
        if (qIGameState* const p = m_pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4PlayGs>::MetaClass()))
            static_cast<qCZ4PlayGs*>(p)->SetActiveFrontHud(a_bActive);
}

void qCZ4SkinMenuGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    qCZ4Game& roGame = _Game();
    qCGameUiDesktop* const pDesktop = roGame.GetGameDesktop();
    qCGameScene* const pScene = roGame.GetGameScene();
    if (pDesktop && pScene)
        if (qCUIWindow* const pLayer = pDesktop->GetGameUiLayer(qSZ4GameUiLayer::GetId(qSZ4GameUiLayer::Menu)))
            m_oHolder.CreateGameUiFromLevel(*pScene, c_rrSkinMenuUiDescLevel, *pLayer, pDesktop->GetRootRect());
    // Null when the desktop, the scene or the menu layer is missing, as no window was requested
    // then.
    qCUIWindow* const pWindow = m_oHolder.GetWindow();
    if (!pWindow)
        return;
    if (qCUIWindow* const pFrame = pWindow->FindChildByIdentifierRec("MENU_FRAME"_qs))
    {
        // Hidden first, so that Show starts from a hidden frame whatever the level set.
        pFrame->_SetVisible(false, true);
        pFrame->Show();
    }
    m_pZone = pWindow->FindChildByIdentifierRecT<qCUINavigableZone>("NAVIGABLE_FRAME"_qs);
    if (m_pZone)
    {
        m_pOldButton = m_pZone->FindChildByIdentifierRecT<qCUIGameButton>("OLD_BUTTON"_qs);
        m_pNewButton = m_pZone->FindChildByIdentifierRecT<qCUIGameButton>("NEW_BUTTON"_qs);
        m_pOldLabel = m_pZone->FindChildByIdentifierRecT<qCUILabel>("OLD_LABEL"_qs);
        m_pNewLabel = m_pZone->FindChildByIdentifierRecT<qCUILabel>("NEW_LABEL"_qs);
        m_pOldPicture = m_pZone->FindChildByIdentifierRecT<qCUIPicture>("OLD_PICTURE"_qs);
        m_pNewPicture = m_pZone->FindChildByIdentifierRecT<qCUIPicture>("NEW_PICTURE"_qs);
        // Searched from the window, not the zone, yet only when the zone exists: without
        // "NAVIGABLE_FRAME" all these pointers stay null.
        m_pBackButton = pWindow->FindChildByIdentifierRecT<qCUIGameButton>("BACK_BUTTON"_qs);
    }
    // Without both models nothing can be chosen: only the back action leaves.
    if (m_pOldButton && m_pNewButton)
    {
        // Both buttons share the same two handlers, which tell them apart by the event's window.
        for (qCUIGameButton* p : {m_pOldButton, m_pNewButton})
        {
            p->m_oOnHovered = qCTCall1<qCUIEvent&>(this, &qCZ4SkinMenuGs::_OnBtnSelectSkinMenu);
            p->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4SkinMenuGs::_OnBtnPressedSkinMenu);
        }
        if (m_pBackButton)
            m_pBackButton->m_oOnActivated = qCTCall1<qCUIEvent&>(this, &qCZ4SkinMenuGs::_OnBtnPressedSkinMenu);
    }
    // Read before InitNavigables, which takes the button of the model in use as the starting
    // focus.
    m_bUseNewModel = roGame.GrabProfile().m_bHeroesUseNewModel;
    if (m_pZone)
        m_pZone->InitNavigables(false, m_bUseNewModel ? m_pNewButton : m_pOldButton);
    m_oHolder.SetVisibleRightNow(false);
    m_oHolder.SetVisible(true);
    _SetFrontHud(false);
}

// Sets both models each time, so the one left behind turns grey in the same call that whitens the
// other.
void qCZ4SkinMenuGs::_Colour(bool a_bNewHovered)
{
    Z4SkinColour(m_pOldLabel, m_pOldPicture, a_bNewHovered ? c_cZ4Skin_LightGray : qColors::White);
    Z4SkinColour(m_pNewLabel, m_pNewPicture, a_bNewHovered ? qColors::White : c_cZ4Skin_LightGray);
}

// The null tests keep an event without a window from matching a missing button.
void qCZ4SkinMenuGs::_OnBtnSelectSkinMenu(qCUIEvent& a_roEvent)
{
    if (m_pOldButton && a_roEvent.m_pWindow == m_pOldButton)
        _Colour(false);
    else if (m_pNewButton && a_roEvent.m_pWindow == m_pNewButton)
        _Colour(true);
}

// The back button matches neither model, so the pick stays as it was and only the pop is asked
// for. Nothing is written here; that waits for OnExit.
void qCZ4SkinMenuGs::_OnBtnPressedSkinMenu(qCUIEvent& a_roEvent)
{
    if (m_pOldButton && a_roEvent.m_pWindow == m_pOldButton)
        m_bUseNewModel = false;
    else if (m_pNewButton && a_roEvent.m_pWindow == m_pNewButton)
        m_bUseNewModel = true;
    AskPopThisStateRec();
}

void qCZ4SkinMenuGs::PreUpdate(qSTime const&)
{
    // Without the focus neither navigation nor cancel is handled.
    if (!HasFocus(true))
        return;
    qCZ4Game& roGame = _Game();
    if (m_pZone)
        qZ4UpdateMenuNavigation(roGame, *m_pZone);
    qCInputKeyAction& roBack = roGame.GrabMenuKeyAction(qSZ4MenuKeyAction::Cancel);
    // Comes after the navigation, so when both act in one frame the profile's value is written
    // last.
    if (roBack._GetAndEat(roBack.GetJustStroke()))
    {
        // Cancelling never changes the model.
        m_bUseNewModel = roGame.GrabProfile().m_bHeroesUseNewModel;
        AskPopThisStateRec();
    }
}

void qCZ4SkinMenuGs::OnGainFocus(qSTime const& a_rt)
{
    qIGameState::OnGainFocus(a_rt);
    m_oHolder.SetVisible(true);
}

// Mirrors OnGainFocus: the screen is hidden first, then the base class is told.
void qCZ4SkinMenuGs::OnLooseFocus(qSTime const& a_rt)
{
    m_oHolder.SetVisibleRightNow(false);
    qIGameState::OnLooseFocus(a_rt);
}

// Only forgets the pointers; the widgets themselves go with the holder's DestroyGameUi.
void qCZ4SkinMenuGs::_ClearWidgets()
{
    m_pZone = nullptr;
    m_pOldButton = m_pNewButton = m_pBackButton = nullptr;
    m_pOldLabel = m_pNewLabel = nullptr;
    m_pOldPicture = m_pNewPicture = nullptr;
}

void qCZ4SkinMenuGs::OnExit(qSTime const& a_rt)
{
    m_oHolder.DestroyGameUi();
    qCZ4Game& roGame = _Game();
    qCZ4Profile& roProfile = roGame.GrabProfile();
    // With the old model in the profile and the new one picked, true differs from false and the
    // change is written and saved. Picking the model already in use writes nothing and starts no
    // save.
    if (m_bUseNewModel != roProfile.m_bHeroesUseNewModel)
    {
        // Goes through the setter instead of the flag, because the heroes have to change along
        // with it.
        roProfile.SetHeroesUseNewModel(m_bUseNewModel);
        // The second list is passed as the other menus pass it; the manager saves the first.
        qCSavesManager::tSlots vpSave, vpSecond;
        vpSave.AddParam(&roProfile.GrabSaveHelper());
        vpSecond.AddParam(&roGame.GrabLocalSettings().GrabSaveHelper());
        // Only a request with a delay: the save starts later, while the saves manager is updated.
        g_oSavesMgr.StartSaving(vpSave, vpSecond, qCSavesManager::c_fWaitBeforeSaving);
    }
    _ClearWidgets();
    _SetFrontHud(true);
    qIGameState::OnExit(a_rt);
}
