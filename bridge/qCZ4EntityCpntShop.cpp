/*
 * Runs the hold-to-open places. PostUpdate drives each frame: _UpdateOpeningInput turns the open
 * action into elapsed time and a gauge value, and a completed hold goes on to _OpenMenu, which
 * pushes the state made by the derived class's _NewMenu. The game state stack is searched by
 * _GetMenuClass both to refuse a second menu and to decide when the prompt may return. Link must
 * come before activation, since it finds the prompt and gauge used by the later steps.
 */
#include "bridge/qCZ4EntityCpntShop.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameState.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/Reflection/qMetaClass.h"
#include "Common/Ui/qUIGauge.h"
#include "bridge/qCZ4FastTravelMenuGs.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4ShopMenuGs.h"

// ---- The shared mechanism ----

qCZ4EntityCpntMenuPlace::qCZ4EntityCpntMenuPlace(qIEntityCpntSettings const& a_roSettings,
                                                 qCEntityCpntPicker const& a_roGameUiPicker,
                                                 float const& a_rfHoldDuration)
    : qCZ4EntityCpnt(a_roSettings, 0), m_roGameUiPicker(a_roGameUiPicker), m_rfHoldDuration(a_rfHoldDuration)
{
}

qCZ4Game* qCZ4EntityCpntMenuPlace::_GetGame() const
{
    qCGameScene* const pScene = m_pEntity ? m_pEntity->m_pScene : nullptr;
    // Another game's scene (a tool's) has no open action nor profile to read.
    return pScene ? dynamic_cast<qCZ4Game*>(pScene->GetGame()) : nullptr;
}

void qCZ4EntityCpntMenuPlace::Link()
{
    qCZ4EntityCpnt::Link();
    // The entity must be set by now, as it is dereferenced here.
    m_pGameUi = m_roGameUiPicker.GetCpntT<qCEntityCpntGameUi>(*m_pEntity);
    qCUIWindow* const pWindow = m_pGameUi ? m_pGameUi->GetWindow() : nullptr;
    // The gauge is looked up only here, so a window given to the prompt later is noticed only
    // after another Unlink and Link.
    m_pGauge = pWindow ? pWindow->FindChildByIdentifierRecT<qCUICircularGauge>("CIRCULAR_GAUGE"_qs) : nullptr;
}

void qCZ4EntityCpntMenuPlace::Unlink()
{
    m_pGameUi = nullptr;
    m_pGauge = nullptr;
    qCZ4EntityCpnt::Unlink();
}

void qCZ4EntityCpntMenuPlace::InternActivate()
{
    ConnectToPostUpdate(c_iPostUpdatePriority);
    SafeActivateCpnt(m_pGameUi);
    if (m_pGauge)
        m_pGauge->m_fValue = 0.0f;
}

void qCZ4EntityCpntMenuPlace::InternDeactivate()
{
    if (m_pGauge)
        m_pGauge->m_fValue = 0.0f;
    m_bHolding = false;
    if (m_pGameUi && m_pGameUi->IsActivated())
        SafeDeactivate(m_pGameUi);
    DisconnectToPostUpdate(c_iPostUpdatePriority);
}

void qCZ4EntityCpntMenuPlace::PostUpdate(qSTime const& a_roTime)
{
    qCZ4Game* const pGame = _GetGame();
    if (!pGame)
        return;
    // With health at 0 the right side is not evaluated: the action is not eaten, and hold, elapsed
    // time and gauge stay as they were.
    if (pGame->GrabProfile().m_uHealth != 0 && _UpdateOpeningInput(a_roTime.m_fDelta))
        _OpenMenu();
    // Searched after _OpenMenu, so a menu pushed this frame already counts and the prompt just
    // hidden is not shown again.
    if (!pGame->GrabStack().FindTopMostOfKind(_GetMenuClass()) && m_pGameUi && !m_pGameUi->IsActivated())
        SafeActivate(m_pGameUi);
}

bool qCZ4EntityCpntMenuPlace::_UpdateOpeningInput(float a_fDelta)
{
    if (qCZ4Game* const pGame = _GetGame())
    {
        qCInputKeyAction& roOpen = pGame->GrabMenuKeyAction(qSZ4MenuKeyAction::Open);
        // Stroke and release are momentary, so m_bHolding carries the hold through the frames
        // between them.
        if (roOpen._GetAndEat(roOpen.GetJustStroke()))
            m_bHolding = true;
        else if (roOpen._GetAndEat(roOpen.GetJustReleased()))
            m_bHolding = false;
    }
    // Comes after the input, so without a gauge the action is still eaten and m_bHolding still
    // follows it, but no time adds up.
    if (!m_pGauge)
        return false;
    if (!m_bHolding)
    {
        m_fElapsed = 0.0f;
        m_pGauge->m_fValue = 0.0f;
        return false;
    }
    m_fElapsed += a_fDelta;
    // Clamped to exactly 1, which makes the equality test below reliable: 2.05 s of a 2 s hold
    // gives 1.025, stored as 1. The stroke's own frame counts, so 1/16 s gives 0.03125. A duration
    // of 0 completes in that first frame.
    float const fValue = m_fElapsed / m_rfHoldDuration < 1.0f ? m_fElapsed / m_rfHoldDuration : 1.0f;
    m_pGauge->m_fValue = fValue;
    if (fValue != 1.0f)
        return false;
    // An action kept down after this does not open again; it takes a new stroke.
    m_bHolding = false;
    return true;
}

void qCZ4EntityCpntMenuPlace::_OpenMenu()
{
    qCZ4Game* const pGame = _GetGame();
    if (!pGame || pGame->GrabStack().FindTopMostOfKind(_GetMenuClass()))
        return;
    qIGameState* const pMenu = _NewMenu();
    // The prompt is still active here, so the player can simply hold again.
    if (!pMenu)
        return;
    pGame->GrabStack().Push(*pMenu);
    if (m_pGameUi && m_pGameUi->IsActivated())
        SafeDeactivate(m_pGameUi);
}

// ---- Shop ----

qIMPLEMENT_CLASS(qCZ4EntityCpntShop);

void qCZ4EntityCpntShop::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

// The hold duration and the offer are kept as references into the settings, so a change there
// counts from the next frame or the next menu.
qCZ4EntityCpntShop::qCZ4EntityCpntShop(qCZ4EntityCpntShopSettings const& a_roSettings)
    : qCZ4EntityCpntMenuPlace(a_roSettings, a_roSettings.m_oGameUiPicker, a_roSettings.m_fHoldDuration),
      m_roShopSettings(a_roSettings)
{
}

// Must name the class that _NewMenu creates. Otherwise the open menu would not be found on the
// stack, further holds would push more of them and the prompt would come back beneath it.
qIMetaClass const& qCZ4EntityCpntShop::_GetMenuClass() const { return *qCTRegisterClass<qCZ4ShopMenuGs>::MetaClass(); }

qIGameState* qCZ4EntityCpntShop::_NewMenu() const
{
    qCZ4ShopMenuGs* const pMenu = qCTRegisterClass<qCZ4ShopMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4ShopMenuGs>();
    if (pMenu)
    {
        // The setters copy the flags, so a later change to the settings does not reach a menu
        // already made.
        pMenu->SetAvailableObjectItems(m_roShopSettings.m_abAvailableObjectItems);
        pMenu->SetAvailableTechniqueItems(m_roShopSettings.m_abAvailableTechniqueItems);
        pMenu->SetAvailableUpgradeItems(m_roShopSettings.m_abAvailableUpgradeItems);
        pMenu->SetAvailableFigurineItems(m_roShopSettings.m_abAvailableFigurineItems);
    }
    return pMenu;
}

// ---- Fast travel ----

qIMPLEMENT_CLASS(qCZ4EntityCpntFastTravels);

void qCZ4EntityCpntFastTravels::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRefuseReflectedConstruction(a_roMetaClass);
}

qCZ4EntityCpntFastTravels::qCZ4EntityCpntFastTravels(qCZ4EntityCpntFastTravelsSettings const& a_roSettings)
    : qCZ4EntityCpntMenuPlace(a_roSettings, a_roSettings.m_oGameUiPicker, a_roSettings.m_fHoldDuration)
{
}

qIMetaClass const& qCZ4EntityCpntFastTravels::_GetMenuClass() const
{
    return *qCTRegisterClass<qCZ4FastTravelMenuGs>::MetaClass();
}

qIGameState* qCZ4EntityCpntFastTravels::_NewMenu() const
{
    return qCTRegisterClass<qCZ4FastTravelMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4FastTravelMenuGs>();
}
