// The game manager's player interface: the player's values in the game
// structure and the interface relays. The in-game and boss interfaces come
// with their own classes; until then the relays have nothing to show.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include "Commun/K/KHero/IKGrpHero.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"

// ---- Kept at the common base's answers until the player's rules are written ----
void CKR5GameManager::ExtPlayerKillPlayer() { IKCommonGameManager::ExtPlayerKillPlayer(); }
void CKR5GameManager::ExtPlayerTakeDamage(unsigned char a_u8Amount) { ExtPlayerTakeDamage(a_u8Amount, false); }
void CKR5GameManager::ExtPlayerTakeDamage(unsigned char, bool) {}
bool CKR5GameManager::ExtPlayerIsDead() const { return IKCommonGameManager::ExtPlayerIsDead(); }
unsigned char CKR5GameManager::ExtPlayerGetTotalHealth() const { return IKCommonGameManager::ExtPlayerGetTotalHealth(); }
void CKR5GameManager::ExtPlayerWithdrawMoney(unsigned int) {}
unsigned int CKR5GameManager::ExtPlayerGetMoney() const { return 0; }
void CKR5GameManager::ExtAnEnemyHasBeenKilled(unsigned char) {}
SHeroInitialState const* CKR5GameManager::ExtGetHeroInitialState(unsigned char) const { return nullptr; }
void CKR5GameManager::ExtShowLock(unsigned int) {}
void CKR5GameManager::ExtHideLock(bool) {}
bool CKR5GameManager::ExtIsLockHidden() const { return true; }
void CKR5GameManager::ExtRefreshLockValue(unsigned int) {}
void CKR5GameManager::ExtPlayerShowHealth() const {}
void CKR5GameManager::ExtPlayerShowMoney() const {}
bool CKR5GameManager::ExtPlayerIsOnValidGround(unsigned int) const { return false; }
bool CKR5GameManager::ExtPlayerIsCorlanLeader(unsigned int) const { return false; }

// ---- What the manager's own frame needs ----
void CKR5GameManager::ExtPlayerResetMultiplier()
{
    if (CKR5GameStructure* pStructure = GetR5GameStructure())
    {
        pStructure->m_u16Multiplier = 0;
    }
}

bool CKR5GameManager::ExtPlayerIsUnderCombo() const
{
    IKHkHero const* pLeader = GetFirstLeader();
    return pLeader && pLeader->ExtIsUnderCombo();
}

void CKR5GameManager::ExtShowContextualAction(int) {}
void CKR5GameManager::ExtHideContextualAction() {}
bool CKR5GameManager::ExtIsContextualActionHidden() const { return true; }

void CKR5GameManager::ExtRefreshContextualActionValue(unsigned int a_uValue)
{
    CLocManager* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr;
    if (pLoc)
    {
        pLoc->SetVarValue(m_auTextIds[c_uTextIdContextualValue], static_cast<int>(a_uValue));
    }
}

void CKR5GameManager::ExtBossShowHealth() {}
void CKR5GameManager::ExtBossHideHealth() {}
