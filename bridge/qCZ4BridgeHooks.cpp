// The game engine's game hooks: its text boxes and skip button go to the
// play state's message-box HUD, its videos to a video state over the play
// state, its deaths, restarts and fast-travel points to the HUD and the
// profile. Main thread only. A hook that needs the play state, its HUDs or
// the profile does nothing when there is none: the game engine may call
// before play starts or after it ends.
#include <cstring>

#include "Common/Engine/qGameState.h"
#include "Common/Ui/qUIWindow.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/IKR5LevelPotion.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKSekens.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/2d/CText2d.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4EndGameGs.h"
#include "bridge/qCZ4FastTravelMenuGs.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4Hud.h"
#include "bridge/qCZ4MessageBoxHud.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4ShopMenuGs.h"
#include "bridge/qCZ4Video.h"

namespace
{
// Debug names are fixed buffers of this size, terminated or not.
constexpr unsigned int c_uMaxKNameLength = 256;
constexpr unsigned int c_uStun10SoldiersAchievement = qSZ4Achievement::StunMaster;

qCGameStateStack* _qZ4HooksStack()
{
    qCZ4GameScene* const pScene = qCZ4Bridge::GetGameScene();
    qIGame* const pGame = pScene ? pScene->GetGame() : nullptr;
    return pGame ? &pGame->GrabStack() : nullptr;
}

// The box kind of a game-engine text object, by its name; None for an
// object without one.
qEZ4MsgBoxType::EType _qZ4BoxTypeOf(IKSerializable const* a_pObject)
{
    char const* const sz = a_pObject ? a_pObject->GetName() : nullptr;
    if (!sz)
        return qEZ4MsgBoxType::None;
    return qEZ4MsgBoxType::GetBoxTypeWithString(qCTStr<char>(sz, static_cast<unsigned int>(strnlen(sz, c_uMaxKNameLength))));
}

// The play state's message-box HUD once built; null before, or without a play state.
qCZ4MessageBoxHud* _qZ4HooksMessageBoxHud()
{
    qCZ4PlayGs* const pPlay = qCZ4Bridge::GetPlayGameState();
    qCZ4MessageBoxHud* const pHud = pPlay ? &pPlay->GetMessageBoxHud() : nullptr;
    return pHud && pHud->IsCreated() ? pHud : nullptr;
}
} // namespace

qCZ4PlayGs* qCZ4Bridge::GetPlayGameState()
{
    qCZ4GameScene* const pScene = GetGameScene();
    return qCZ4PlayGs::FindTopMost(pScene ? pScene->GetGame() : nullptr);
}

// ---- Text boxes ----

void qCZ4Bridge::OnText2dEnable(CText2d& a_roText)
{
    if (qCZ4MessageBoxHud* const pHud = _qZ4HooksMessageBoxHud())
        pHud->ShowMsg(_qZ4BoxTypeOf(&a_roText));
}

void qCZ4Bridge::OnText2dDisable(CText2d& a_roText)
{
    if (qCZ4MessageBoxHud* const pHud = _qZ4HooksMessageBoxHud())
        pHud->HideMsg(_qZ4BoxTypeOf(&a_roText));
}

void qCZ4Bridge::OnText2dSetTextId(IKText2d& a_roText, unsigned int a_uTextId)
{
    qCZ4MessageBoxHud* const pHud = _qZ4HooksMessageBoxHud();
    if (!pHud)
        return;
    // The text node and the coloured button both carry a text part; the name is the object's.
    qEZ4MsgBoxType::EType const eType = _qZ4BoxTypeOf(dynamic_cast<IKSerializable const*>(&a_roText));
    if (eType == qEZ4MsgBoxType::None)
        return;
    pHud->ChangeMsg(eType, GetStringFromTextId(a_uTextId), a_uTextId);
}

void qCZ4Bridge::OnLocVarValueModified()
{
    if (qCZ4MessageBoxHud* const pHud = _qZ4HooksMessageBoxHud())
        pHud->RecomputeLocVarsAndLabel();
}

void qCZ4Bridge::OnShowSkipButton()
{
    if (qCZ4MessageBoxHud* const pHud = _qZ4HooksMessageBoxHud())
        pHud->ShowSkip();
}

void qCZ4Bridge::OnHideSkipButton()
{
    if (qCZ4MessageBoxHud* const pHud = _qZ4HooksMessageBoxHud())
        pHud->HideSkip();
}

// ---- Videos ----

float qCZ4Bridge::PlayVideo(qCTStr<char> const& a_rsName, CKSekens* a_pSekens)
{
    qCZ4PlayGs* const pPlay = GetPlayGameState();
    qCZ4VideoGs* const pVideo = pPlay ? pPlay->PlayVideo(a_rsName) : nullptr;
    if (!pVideo || !a_pSekens)
        return 0.0f;
    return _AddSekensLines(*a_pSekens,
                           [pVideo](qCTString<char> const& a_rsText, float a_fDuration, float a_fBegin, float a_fEnd)
                           { pVideo->AddDialogLine(a_rsText, a_fDuration, a_fBegin, a_fEnd); });
}

bool qCZ4Bridge::IsTheCurrentVideoFinished()
{
    qCGameStateStack* const pStack = _qZ4HooksStack();
    return !pStack || !pStack->FindTopMostOfKind(*qCTRegisterClass<qCZ4VideoGs>::MetaClass());
}

// ---- Deaths and restarts ----

qCUIWindow* qCZ4Bridge::_FindPlayHudWindow(qCTStr<char> const& a_rsName)
{
    qCZ4PlayGs* const pPlay = GetPlayGameState();
    if (!pPlay)
        return nullptr;
    qCZ4Hud const& roHud = pPlay->GetHud();
    for (qC2dWindowDescHolder const* pHolder : {&roHud.GetFrontHolder(), &roHud.GetBackHolder()})
        if (qCUIWindow* const pRoot = pHolder->GetWindow())
            if (qCUIWindow* const pFound = pRoot->FindChildByIdentifierRec(a_rsName))
                return pFound;
    return nullptr;
}

void qCZ4Bridge::OnPlayerDeath()
{
    qCZ4PlayGs* const pPlay = GetPlayGameState();
    if (!pPlay)
        return;
    qIZ4HudCallback* const pCallback = qCZ4HudBridge::GetHudCallback();
    pCallback->OnKHideCanonAim();
    pCallback->OnKHidePotion();
    // The shop and fast-travel menus leave at the next update.
    if (qCGameStateStack* const pStack = pPlay->GetStack())
        for (unsigned int u = 0; u < pStack->GetCount(); ++u)
        {
            qIGameState* const pState = pStack->GetState(u);
            qIMetaClass const* const pClass = pState ? pState->GetMetaClass() : nullptr;
            if (pClass && (pClass->IsKindOf(*qCTRegisterClass<qCZ4FastTravelMenuGs>::MetaClass()) ||
                           pClass->IsKindOf(*qCTRegisterClass<qCZ4ShopMenuGs>::MetaClass())))
                pState->AskPopThisStateRec();
        }
    pCallback->OnFailureBonusTip();
    if (qCUIWindow* const pFade = _FindPlayHudWindow("SLOW_BLACK_FADE_PICTURE"_qs))
        pFade->Show();
    if (qCZ4Profile* const pProfile = GetZ4Profile())
        pProfile->StopChallenge();
}

void qCZ4Bridge::FadeOutPlayerDeath()
{
    if (qCUIWindow* const pFade = _FindPlayHudWindow("SLOW_BLACK_FADE_PICTURE"_qs))
        pFade->Hide();
}

void qCZ4Bridge::OnRestart()
{
    if (qCZ4PlayGs* const pPlay = GetPlayGameState())
        pPlay->AskRestart();
}

// ---- The profile ----

void qCZ4Bridge::OnPlateformPostLoad()
{
    qCZ4Profile* const pProfile = GetZ4Profile();
    if (!pProfile)
        return;
    pProfile->InitFromKR5Structure();
    pProfile->ApplyToKR5Structure();
}

void qCZ4Bridge::LaunchEndGameGs()
{
    qCZ4PlayGs* const pPlay = GetPlayGameState();
    if (!pPlay)
        return;
    pPlay->AskPushChildState(*qCTRegisterClass<qCZ4EndGameGs>::MetaClass()->CreateObjectPtrT<qCZ4EndGameGs>());
}

void qCZ4Bridge::UnlockEverySpawnPoints()
{
    if (qCZ4Profile* const pProfile = GetZ4Profile())
        pProfile->UnlockEverySpawnPoints();
}

void qCZ4Bridge::OnFastTravelEvent(CKGameSpawnPoint const& a_roPoint, qEZ4FastTravelEvent::EType a_eEvent)
{
    qCZ4Profile* const pProfile = GetZ4Profile();
    if (!pProfile)
        return;
    qCTStr<char> const sName(a_roPoint.m_szName, static_cast<unsigned int>(strnlen(a_roPoint.m_szName, sizeof a_roPoint.m_szName)));
    switch (a_eEvent)
    {
    case qEZ4FastTravelEvent::Hide: pProfile->HideSpawnPoint(sName, true); break;
    case qEZ4FastTravelEvent::Lock: pProfile->LockSpawnPoint(sName, true); break;
    case qEZ4FastTravelEvent::Unlock: pProfile->UnlockSpawnPoint(sName, true); break;
    default: pProfile->ShowSpawnPoint(sName, true); break;
    }
}

void qCZ4Bridge::SetAchievementStun10Soldiers()
{
    if (qCZ4Profile* const pProfile = GetZ4Profile())
        pProfile->m_oAchievementProgress.SetAchievementComplete(c_uStun10SoldiersAchievement);
}

// ---- The game manager's cheat ----

void qCZ4Bridge::TryHurtCurrentBoss()
{
    IKGameManager* const pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    if (pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent))
        static_cast<CKR5GameManager*>(pManager)->CheatHurtBoss();
}

// ---- Potions: through the registered game manager's potion group; none, nothing ----

namespace
{
IKR5LevelPotion* LevelPotion()
{
    IKGameManager* const pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent)
               ? static_cast<CKR5GameManager*>(pManager)->GetLevelPotion()
               : nullptr;
}
}  // namespace

bool qCZ4Bridge::IsPlayerUnderPotionEffect()
{
    IKR5LevelPotion const* pPotion = LevelPotion();
    return pPotion && pPotion->IsPotionActive();
}

void qCZ4Bridge::StopPotionSounds()
{
    if (IKR5LevelPotion* pPotion = LevelPotion())
        pPotion->ExtStopPotionSound();
}

void qCZ4Bridge::SetTribalPotionInPause(bool a_bPause)
{
    if (IKR5LevelPotion* pPotion = LevelPotion())
        pPotion->SetGamePaused(a_bPause);
}

void qCZ4Bridge::PlaySpamInputForPotionCombo()
{
    if (qCZ4PlayGs* const pPlay = GetPlayGameState())
        pPlay->GetHud().OnShowSpamInput();
}

void qCZ4Bridge::StopSpamInputForPotionCombo()
{
    if (qCZ4PlayGs* const pPlay = GetPlayGameState())
        pPlay->GetHud().OnHideSpamInput();
}
