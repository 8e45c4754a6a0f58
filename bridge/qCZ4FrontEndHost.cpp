// The game's front-end host: the front end's questions to play.
#include "bridge/qCZ4FrontEndHost.h"

#include "Commun/K/KHero/IKHkHero.h"
#include "Common/Engine/qGame.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "K/KCore/CKYellowPages.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Hud.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qZ4Inputs.h"

namespace
{
// Answers the front end by forwarding to the top-most play state, the bridge, the game inputs or
// the registered game manager. InstallFor puts this one process-wide object in place and takes it
// away again. Play states and managers are looked up anew on each call, so the game pointer is the
// only thing kept. Without a play state or a fitting manager, a command does nothing and a
// question gets a fixed neutral answer.
qCZ4FrontEndHost s_oGameFrontEndHost;

// The game engine's registered game manager when it is the game's own.
CKR5GameManager* qZ4FrontEndGameManager()
{
    // The class check has to come before the static_cast, which would accept a manager of another
    // kind. No yellow pages, no manager and a foreign manager all end as null, the one case the
    // callers test.
    IKGameManager* const pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    return pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(pManager)
                                                                          : nullptr;
}

CKR5GameStructure* qZ4FrontEndGameStructure()
{
    // Null from either step comes out the same, so callers need a single test before they touch a
    // player value.
    CKR5GameManager* const pManager = qZ4FrontEndGameManager();
    return pManager ? pManager->GetR5GameStructure() : nullptr;
}
} // namespace

void qCZ4FrontEndHost::InstallFor(qIGame* a_pGame)
{
    // Read before anything changes, so both branches judge the host that was there on entry.
    qIZ4FrontEndHost* const pInstalled = qIZ4FrontEndHost::Get();
    if (a_pGame)
    {
        // Leaves before m_pGame is set, so a foreign host keeps the place and this object stays
        // without the new game. If this object is already installed, the call just points it at
        // the new game.
        if (pInstalled && pInstalled != &s_oGameFrontEndHost)
            return;
        s_oGameFrontEndHost.m_pGame = a_pGame;
        qIZ4FrontEndHost::Install(&s_oGameFrontEndHost);
        return;
    }
    // Cleared even when another host is installed: this object is static and outlives the game, so
    // it must not keep pointing at it.
    s_oGameFrontEndHost.m_pGame = nullptr;
    if (pInstalled == &s_oGameFrontEndHost)
        qIZ4FrontEndHost::Install(nullptr);
}

void qCZ4FrontEndHost::RefreshInputDefs(qCZ4LocalSettings const& a_roSettings)
{
    g_oGameInputs.RefreshInputDefs(a_roSettings);
}

bool qCZ4FrontEndHost::IsPlayerUnderPotionEffect()
{
    return qCZ4Bridge::IsPlayerUnderPotionEffect();
}

void qCZ4FrontEndHost::StopPotionSounds()
{
    qCZ4Bridge::StopPotionSounds();
}

void qCZ4FrontEndHost::SetTribalPotionInPause(bool a_bPause)
{
    qCZ4Bridge::SetTribalPotionInPause(a_bPause);
}

qCZ4PlayGs* qCZ4FrontEndHost::GetPlay() const
{
    return qCZ4PlayGs::FindTopMost(m_pGame);
}

qCZ4MessageBoxHud* qCZ4FrontEndHost::GetPlayMessageBoxHud()
{
    qCZ4PlayGs* const pPlay = GetPlay();
    return pPlay ? &pPlay->GetMessageBoxHud() : nullptr;
}

qIGameState* qCZ4FrontEndHost::GetPlayGameState()
{
    return GetPlay();
}

void qCZ4FrontEndHost::DeactiveVideoBckgrnd(qIGameState& a_roPlayState)
{
    // Works on the state handed in, not on the one GetPlay would find, so the caller decides which
    // play state is meant.
    if (qCZ4PlayGs* const pPlay = dynamic_cast<qCZ4PlayGs*>(&a_roPlayState))
        pPlay->DeactiveVideoBckgrnd();
}

bool qCZ4FrontEndHost::IsAnActiveChallenge()
{
    qCZ4PlayGs* const pPlay = GetPlay();
    return pPlay && pPlay->GetHud().IsAnActiveChallenge();
}

void qCZ4FrontEndHost::DisplayChallengeNewGrade(unsigned int a_uGrade, float a_fDuration)
{
    // The number is taken over as it is, so a_uGrade has to be a value of qSZ4Grades::EType
    // already.
    if (qCZ4PlayGs* const pPlay = GetPlay())
        pPlay->GetHud().DisplayChallengeNewGrade(static_cast<qSZ4Grades::EType>(a_uGrade), a_fDuration);
}

// ---- The game manager's entries ----

void qCZ4FrontEndHost::ExtPlayerTakeHealth()
{
    if (CKR5GameManager* const pManager = qZ4FrontEndGameManager())
        pManager->ExtPlayerTakeHealth();
}

void qCZ4FrontEndHost::ExtPlayerTakeShield()
{
    if (CKR5GameManager* const pManager = qZ4FrontEndGameManager())
        pManager->ExtPlayerTakeShield();
}

void qCZ4FrontEndHost::ExtPlayerDeacreaseHelmet(unsigned int a_uCount)
{
    if (CKR5GameManager* const pManager = qZ4FrontEndGameManager())
        pManager->ExtPlayerDeacreaseHelmet(a_uCount);
}

void qCZ4FrontEndHost::ExtPlayerTakeHelmet(unsigned int a_uCount)
{
    if (CKR5GameManager* const pManager = qZ4FrontEndGameManager())
        pManager->ExtPlayerTakeHelmet(a_uCount);
}

unsigned int qCZ4FrontEndHost::GetLocVarId(unsigned int a_uName)
{
    CKR5GameManager* const pManager = qZ4FrontEndGameManager();
    // The bound is tested before the array is read: 17 reads the last id, 18 gives 0xFFFFFFFF.
    // That is also the answer without a manager, so a caller cannot tell the two apart.
    return pManager && a_uName < CKR5GameManager::c_uTextIdCount ? pManager->m_auTextIds[a_uName] : 0xFFFFFFFFu;
}

unsigned int qCZ4FrontEndHost::GetPlayerHealth()
{
    CKR5GameStructure const* const pStructure = qZ4FrontEndGameStructure();
    // Zero can mean no structure as well as a player with no health left.
    return pStructure ? pStructure->m_uPlayerHealth : 0;
}

unsigned int qCZ4FrontEndHost::GetPlayerShield()
{
    CKR5GameStructure const* const pStructure = qZ4FrontEndGameStructure();
    return pStructure ? pStructure->m_uPlayerShield : 0;
}

unsigned short qCZ4FrontEndHost::GetComboMultiplier()
{
    CKR5GameStructure const* const pStructure = qZ4FrontEndGameStructure();
    return pStructure ? pStructure->m_u16Multiplier : 0;
}

unsigned int qCZ4FrontEndHost::GetHelmetCount()
{
    CKR5GameStructure const* const pStructure = qZ4FrontEndGameStructure();
    return pStructure ? pStructure->m_uHelmets : 0;
}

void qCZ4FrontEndHost::SetHelmetCount(unsigned int a_uCount)
{
    // Writes the field directly, so the upper limit is applied here: with a limit of 999999, a
    // request for 4000000 stores 999999.
    if (CKR5GameStructure* const pStructure = qZ4FrontEndGameStructure())
        pStructure->m_uHelmets = a_uCount < CKR5GameStructure::c_uMaxHelmets ? a_uCount : CKR5GameStructure::c_uMaxHelmets;
}

void qCZ4FrontEndHost::ExtSetPlayerHealth(unsigned int a_uHealth)
{
    // Goes through the structure's own setter, which applies its limit: with the test profile's 4
    // hearts, asking for 40 leaves 16.
    if (CKR5GameStructure* const pStructure = qZ4FrontEndGameStructure())
        pStructure->ExtSetPlayerHealth(a_uHealth);
}

void qCZ4FrontEndHost::ExtSetPlayerShield(unsigned int a_uShield)
{
    if (CKR5GameStructure* const pStructure = qZ4FrontEndGameStructure())
        pStructure->ExtSetPlayerShield(a_uShield);
}

void qCZ4FrontEndHost::ApplyGameStateToLevel()
{
    if (CKR5GameManager* const pManager = qZ4FrontEndGameManager())
        pManager->ApplyGameStateToLevel();
}

unsigned int qCZ4FrontEndHost::GetDiamondHelmetCount(CKGameStage const& a_roStage)
{
    // The list belongs to the stage, yet the manager is asked for as well, so that the answer
    // stays 0 whenever the game's own manager is not the registered one. The class test guards the
    // cast below.
    if (!qZ4FrontEndGameManager() || !a_roStage.IsKindOfClass(CKR5GameStage::c_uIdent))
        return 0;
    return static_cast<CKR5GameStage const&>(a_roStage).m_vDiamondHelmets.m_u32Count;
}

IKGameObject* qCZ4FrontEndHost::GetDiamondHelmet(CKGameStage const& a_roStage, unsigned int a_uIndex)
{
    // The count also does the kind checks: for a plain stage it is 0, so each index is refused and
    // the cast below is not reached. With two helmets, index 1 is the last one answered.
    if (a_uIndex >= GetDiamondHelmetCount(a_roStage))
        return nullptr;
    return static_cast<CKR5GameStage const&>(a_roStage).m_vDiamondHelmets[a_uIndex];
}

unsigned char qCZ4FrontEndHost::GetCountForProgress(CKGameModule const& a_roModule)
{
    if (!qZ4FrontEndGameManager() || !a_roModule.IsKindOfClass(CKR5GameModule::c_uIdent))
        return 0;
    // Hands back the stored number itself, not just 0 or 1: a module holding 3 answers 3.
    return static_cast<CKR5GameModule const&>(a_roModule).m_bProgressModule;
}

int qCZ4FrontEndHost::GetHeroLeader()
{
    CKR5GameManager* const pManager = qZ4FrontEndGameManager();
    IKHkHero const* const pLeader = pManager ? pManager->GetFirstLeader() : nullptr;
    // The answer for no leader is -1 because 0 is a real hero index.
    return pLeader ? pLeader->ExtGetIndex() : -1;
}

void qCZ4FrontEndHost::SetTravelTarget(int a_iStage, int a_iSpawn)
{
    if (CKR5GameManager* const pManager = qZ4FrontEndGameManager())
        pManager->SetTravelTarget(a_iStage, a_iSpawn);
}
