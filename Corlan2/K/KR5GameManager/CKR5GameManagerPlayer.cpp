// The game manager's player interface: the player's values in the game
// structure and the interface relays. The in-game and boss interfaces come
// with their own classes; until then the relays have nothing to show.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/qIZ4HudCallback.h"

namespace
{
// Kill weights by enemy kind; a kind past the table weighs nothing.
constexpr uint8_t sg_asEnemyPower[21] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The sum is made in 64 bits so that a huge gift cannot wrap round to a small count. Holding 10
// and adding 4294967295 gives 4294967305, which is then cut to the maximum instead of becoming 9.
uint32_t R5PlayerAddHelmets(uint32_t a_uHeld, uint64_t a_u64More)
{
    uint64_t const u64Sum = uint64_t(a_uHeld) + a_u64More;
    return u64Sum < CKR5GameStructure::c_uMaxHelmets ? static_cast<uint32_t>(u64Sum) : CKR5GameStructure::c_uMaxHelmets;
}

// Health or shield alone keeps the player alive. A null structure answers false, so callers that
// return on false can use the pointer afterwards without a test of their own. The 64-bit sum
// cannot wrap to 0.
bool R5PlayerAlive(CKR5GameStructure const* a_pStructure)
{
    return a_pStructure && uint64_t(a_pStructure->m_uPlayerHealth) + a_pStructure->m_uPlayerShield != 0;
}
}  // namespace

// ---- Health and shield ----

void CKR5GameManager::ExtPlayerKillPlayer() { ExtPlayerTakeDamage(255, false); }
// The short form leaves a_bKeepFull false, so at difficulty 0 its damage shrinks to 1.
// ExtPlayerKillPlayer goes the same way and is reduced as well.
void CKR5GameManager::ExtPlayerTakeDamage(unsigned char a_u8Amount) { ExtPlayerTakeDamage(a_u8Amount, false); }

// Scales the damage by difficulty, takes it from the shield first and the remainder from health,
// then refreshes the interface and enters the Dead state if nothing is left. a_bKeepFull matters
// only at difficulty 0, where it prevents the reduction to 1.
void CKR5GameManager::ExtPlayerTakeDamage(unsigned char a_u8Amount, bool a_bKeepFull)
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    // Zero damage leaves before the scaling, otherwise difficulty 0 would turn it into 1. A player
    // already dead leaves here too, so one death does not request the Dead state twice.
    if (a_u8Amount == 0 || !R5PlayerAlive(pStructure))
    {
        return;
    }
    uint32_t uAmount = a_u8Amount;
    switch (KR5HostDifficultyLvl())
    {
    // One and a half times the damage, rounded up and kept to 8 bits: 4 becomes 6, 5 becomes 8,
    // and 255 gives 383, which is kept as 127.
    case 2: uAmount = ((3 * uAmount + 1) / 2) & 0xFF; break;
    case 0: uAmount = a_bKeepFull ? uAmount : 1; break;
    default: break;
    }
    // The old shield is kept in a local because the remainder is worked out after the field has
    // changed. With 5 damage, shield 3 and health 8, the shield goes to 0, the remainder is 2 and
    // health ends at 6.
    uint32_t const uShield = pStructure->m_uPlayerShield;
    pStructure->m_uPlayerShield = uShield > uAmount ? uShield - uAmount : 0;
    if (uAmount > uShield)
    {
        uint32_t const uRest = uAmount - uShield;
        // The values are unsigned, so the comparison stops the subtraction from wrapping when the
        // remainder exceeds the health.
        pStructure->m_uPlayerHealth = pStructure->m_uPlayerHealth > uRest ? pStructure->m_uPlayerHealth - uRest : 0;
    }
    // The interface is given the new health before the state change below.
    if (m_pFlashInGame)
    {
        m_pFlashInGame->UpdateHealth(CKR5FlashInGame::eObjectDecreased);
    }
    if (!R5PlayerAlive(pStructure))
    {
        ChangeState(eR5GMDead);
    }
}

bool CKR5GameManager::ExtPlayerIsDead() const
{
    CKR5GameStructure const* pStructure = GetR5GameStructure();
    // The structure decides when there is one. Before that the common base's answer stands, and
    // the same goes for the total health.
    return pStructure ? !R5PlayerAlive(pStructure) : IKCommonGameManager::ExtPlayerIsDead();
}

unsigned char CKR5GameManager::ExtPlayerGetTotalHealth() const
{
    CKR5GameStructure const* pStructure = GetR5GameStructure();
    if (!pStructure)
    {
        return IKCommonGameManager::ExtPlayerGetTotalHealth();
    }
    uint64_t const u64Total = uint64_t(pStructure->m_uPlayerHealth) + pStructure->m_uPlayerShield;
    // The return type holds 8 bits, so the total saturates at 255. Health 400 with shield 12 reads
    // 255, not the low byte of 412.
    return static_cast<unsigned char>(u64Total < 255 ? u64Total : 255);
}

void CKR5GameManager::ExtPlayerTakeHealth()
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    if (R5PlayerAlive(pStructure))
    {
        // A heart is worth 4 health points, and one pickup gives 4. With 4 hearts the cap is 16,
        // so health 15 rises to 16 and not to 19. A dead player gains nothing, so a pickup cannot
        // revive.
        uint64_t const u64Max = uint64_t(KR5HostHeartCount()) * 4;
        uint64_t const u64Health = uint64_t(pStructure->m_uPlayerHealth) + 4;
        pStructure->m_uPlayerHealth = static_cast<uint32_t>(u64Health < u64Max ? u64Health : u64Max);
        HudUpdateHealth(CKR5FlashInGame::eObjectIncreased);
    }
}

void CKR5GameManager::ExtPlayerTakeShield()
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    if (R5PlayerAlive(pStructure))
    {
        uint32_t const uShield = pStructure->m_uPlayerShield + 4;
        // One pickup adds 4 up to the shield maximum, so 3 becomes 7, and 10 becomes 12 with a
        // maximum of 12.
        pStructure->m_uPlayerShield = uShield < CKR5GameStructure::c_uMaxShield ? uShield : CKR5GameStructure::c_uMaxShield;
        HudUpdateHealth(CKR5FlashInGame::eObjectIncreased);
    }
}

// ---- Helmets, the game's money ----

void CKR5GameManager::ExtPlayerTakeHelmet()
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    if (R5PlayerAlive(pStructure))
    {
        // A multiplier of 0 means none is held, and the helmet then counts once.
        uint32_t const uMultiplier = pStructure->m_u16Multiplier ? pStructure->m_u16Multiplier : 1;
        pStructure->m_uHelmets = R5PlayerAddHelmets(pStructure->m_uHelmets, uMultiplier);
        // The tilt state and the interface both come after the count is stored, so that they can
        // work from the new value. The other helmet methods that call them keep this order.
        FUIApplyHelmetTiltState();
        HudUpdateHelmets(CKR5FlashInGame::eObjectIncreased);
    }
}

// A given count is added as it is, without the multiplier: 250 helmets on top of 10 make 260 even
// with a multiplier of 6.
void CKR5GameManager::ExtPlayerTakeHelmet(unsigned int a_uCount)
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    if (R5PlayerAlive(pStructure))
    {
        pStructure->m_uHelmets = R5PlayerAddHelmets(pStructure->m_uHelmets, a_uCount);
        FUIApplyHelmetTiltState();
        HudUpdateHelmets(CKR5FlashInGame::eObjectIncreased);
    }
}

void CKR5GameManager::ExtPlayerTakeMegaHelmet()
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    if (R5PlayerAlive(pStructure))
    {
        // Worth ten helmets times the multiplier, or plain ten when none is held. With multiplier
        // 6, a count of 10 rises to 70.
        uint64_t const u64More = pStructure->m_u16Multiplier ? uint64_t(pStructure->m_u16Multiplier) * 10 : 10;
        pStructure->m_uHelmets = R5PlayerAddHelmets(pStructure->m_uHelmets, u64More);
        FUIApplyHelmetTiltState();
        HudUpdateHelmets(CKR5FlashInGame::eObjectIncreased);
    }
}

// More than is held takes the helmets to 0.
void CKR5GameManager::ExtPlayerDeacreaseHelmet(unsigned int a_uCount)
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    if (R5PlayerAlive(pStructure))
    {
        // The held count is limited to the maximum first, so a value above it is reduced from the
        // maximum.
        uint32_t const uHeld = pStructure->m_uHelmets < CKR5GameStructure::c_uMaxHelmets ? pStructure->m_uHelmets
                                                                                        : CKR5GameStructure::c_uMaxHelmets;
        pStructure->m_uHelmets = uHeld > a_uCount ? uHeld - a_uCount : 0;
        FUIApplyHelmetTiltState();
        HudUpdateHelmets(CKR5FlashInGame::eObjectDecreased);
    }
}

// At the tilt the count stays; more than is held takes the helmets to 0.
void CKR5GameManager::ExtPlayerWithdrawMoney(unsigned int a_uCount)
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    // The order of the two tests matters: a null structure makes the first one succeed, so the
    // second never reads through it.
    if (!R5PlayerAlive(pStructure) || pStructure->m_uHelmets == CKR5GameStructure::c_uMaxHelmets)
    {
        return;
    }
    pStructure->m_uHelmets = pStructure->m_uHelmets > a_uCount ? pStructure->m_uHelmets - a_uCount : 0;
    if (m_pFlashInGame)
    {
        if (CLocManager* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr)
        {
            // The text variable is set before the interface is told of the withdrawal, so the
            // amount is in place when it starts to show it.
            pLoc->SetVarValue(m_auTextIds[c_uTextIdWithdrawn], a_uCount);
        }
        m_pFlashInGame->WithdrawHelmets();
    }
}

unsigned int CKR5GameManager::ExtPlayerGetMoney() const
{
    CKR5GameStructure const* pStructure = GetR5GameStructure();
    return pStructure ? pStructure->m_uHelmets : 0;
}

bool CKR5GameManager::ExtPlayerHelmetTiltReached() const
{
    CKR5GameStructure const* pStructure = GetR5GameStructure();
    // The tilt is the exact maximum. The adding methods stop at that value, which makes the
    // equality test enough for them.
    return pStructure && pStructure->m_uHelmets == CKR5GameStructure::c_uMaxHelmets;
}

// ---- Multiplier, kills, combos ----

void CKR5GameManager::ExtPlayerTakeMultiplier()
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    if (R5PlayerAlive(pStructure))
    {
        // Climbs in steps of 3 and stops at 9: 0, 3, 6, 9. Anything from 6 upwards goes straight
        // to 9.
        pStructure->m_u16Multiplier = pStructure->m_u16Multiplier < 6 ? pStructure->m_u16Multiplier + 3 : 9;
        if (m_pFlashInGame)
        {
            m_pFlashInGame->UpdateMultipliers(CKR5FlashInGame::eObjectIncreased);
        }
    }
}

void CKR5GameManager::ExtPlayerTakeMegaMultiplier()
{
    CKR5GameStructure* pStructure = GetR5GameStructure();
    if (R5PlayerAlive(pStructure))
    {
        pStructure->m_u16Multiplier = 9;
        if (m_pFlashInGame)
        {
            m_pFlashInGame->UpdateMultipliers(CKR5FlashInGame::eObjectIncreased);
        }
    }
}

// ---- Level potion ----

IKR5LevelPotion* CKR5GameManager::GetLevelPotion() const
{
    // Null when no group is set and also when the group is not a level potion.
    return dynamic_cast<IKR5LevelPotion*>(m_pLevelPotionGroup);
}

bool CKR5GameManager::ExtPlayerTakePotion()
{
    IKR5LevelPotion* pPotion = GetLevelPotion();
    // The activation comes last because it has an effect and must not run without a potion or for
    // a dead player. It can also refuse, and then nothing is shown and the caller gets false.
    if (!pPotion || ExtPlayerIsDead() || !pPotion->ExtActivatePotion())
    {
        return false;
    }
    if (m_pFlashInGame)
    {
        m_pFlashInGame->ShowPotion();
    }
    return true;
}

unsigned int CKR5GameManager::ExtPlayerGetMultipliers() const
{
    CKR5GameStructure const* pStructure = GetR5GameStructure();
    return pStructure ? pStructure->m_u16Multiplier : 0;
}

void CKR5GameManager::ExtAnEnemyHasBeenKilled(unsigned char a_u8Kind)
{
    if (CKR5GameStructure* pStructure = GetR5GameStructure())
    {
        // The entries are single bytes, so sizeof is also the number of kinds. Kinds 0 to 20 are
        // looked up, and 21 or more adds 0.
        pStructure->m_uEnemiesKilled += a_u8Kind < sizeof sg_asEnemyPower ? sg_asEnemyPower[a_u8Kind] : 0;
    }
}

bool CKR5GameManager::ExtIsComboAcquired(unsigned int a_uCombo) const
{
    CKR5GameStructure const* pStructure = GetR5GameStructure();
    if (!pStructure)
    {
        // With no structure to ask, every combo counts as acquired.
        return true;
    }
    // The range test has to come first, since it protects the array read.
    return a_uCombo < CKR5GameStructure::c_uComboCount && pStructure->m_abCombosAcquired[a_uCombo] != 0;
}

// ---- Spawn point ----

SHeroInitialState const* CKR5GameManager::ExtGetHeroInitialState(unsigned char a_u8Hero) const
{
    CKR5GameStructure const* pStructure = GetR5GameStructure();
    CKGameSpawnPoint* pSpawn = pStructure ? pStructure->GetCurrentSpawnPoint() : nullptr;
    // The static_cast below is valid only after this class check. A spawn point of another class
    // has no hero states, so it gets the same null as no spawn point at all.
    if (!pSpawn || !pSpawn->IsKindOfClass(CKR5SpawnPoint::c_uIdent))
    {
        return nullptr;
    }
    return static_cast<CKR5SpawnPoint*>(pSpawn)->ExtGetHeroInitialState(a_u8Hero);
}

// ---- Relays to the in-game interface (nothing without one) ----
void CKR5GameManager::HudUpdateHealth(int a_iState)
{
    if (m_pFlashInGame)
    {
        m_pFlashInGame->UpdateHealth(CKR5FlashInGame::EObjectState(a_iState));
    }
}
void CKR5GameManager::HudUpdateHelmets(int a_iState)
{
    if (m_pFlashInGame)
    {
        m_pFlashInGame->UpdateHelmets(CKR5FlashInGame::EObjectState(a_iState));
    }
}
void CKR5GameManager::ExtShowLock(unsigned int a_uValue)
{
    if (m_pFlashInGame)
    {
        m_pFlashInGame->ShowLock(a_uValue);
    }
}
void CKR5GameManager::ExtHideLock(bool a_bImmediate)
{
    if (m_pFlashInGame)
    {
        m_pFlashInGame->HideLock(a_bImmediate);
    }
}
// Without an interface the lock counts as hidden, so a caller waiting for it to vanish is not held
// up. The contextual action below follows the same rule.
bool CKR5GameManager::ExtIsLockHidden() const { return !m_pFlashInGame || m_pFlashInGame->IsLockHidden(); }
void CKR5GameManager::ExtRefreshLockValue(unsigned int a_uValue)
{
    if (m_pFlashInGame)
    {
        m_pFlashInGame->RefreshLockValue(a_uValue);
    }
}
// The host's HUD draws the fury meter only while the in-game interface runs.
void CKR5GameManager::ExtNotifyPunchLevel(unsigned int a_uLevel, float a_fRatio)
{
    if (m_pFlashInGame)
    {
        qCZ4HudBridge::GetHudCallback()->OnKNotifyPunchLevel(a_uLevel, a_fRatio);
    }
}
void CKR5GameManager::ExtPlayerBurstIntoFlame()
{
    if (m_pFlashInGame)
    {
        m_pFlashInGame->ShowFlame();
    }
}
// Only activates the trigger: neither the interface nor the player's health is consulted.
void CKR5GameManager::ExtPlayerStartFlamingRoundBash() { m_oFlamingRoundBashTrigger.Activate(); }
void CKR5GameManager::ExtPlayerShowHealth() const
{
    if (m_pFlashInGame)
    {
        m_pFlashInGame->ShowHealth();
    }
}
void CKR5GameManager::ExtPlayerShowMoney() const
{
    if (m_pFlashInGame)
    {
        m_pFlashInGame->ShowHelmets();
    }
}
// Valid ground: the first leader stands, neither sliding nor on an edge or a
// steep slope, and is not falling onto ground that kills.
bool CKR5GameManager::ExtPlayerIsOnValidGround(unsigned int) const
{
    IKHkHero const* pLeader = GetFirstLeader();
    // No leader gives false. The pointer test stands first because each later term reads through
    // it, and the unnamed parameter plays no part in the answer.
    return pLeader && !pLeader->ExtIsJumping() && !(pLeader->m_u32ControlFlags & IKHkHero::eCtrlSliding) &&
           !(pLeader->m_u32DynamicFlags & (IKHkHero::eDynSlidOnEdge | IKHkHero::eDynSteepSlope)) &&
           !(pLeader->m_u32ControlFlags & IKHkHero::eCtrlDeadlyGround);
}

bool CKR5GameManager::ExtPlayerIsCorlanLeader(unsigned int) const
{
    IKGrpHero const* pGroup = GetHeroGroup();
    // Corlan is hero 0 of the group. With no group, or no hero in that place, the answer is false.
    IKHkHero const* pCorlan = pGroup ? pGroup->ExtGetHero(0) : nullptr;
    return pCorlan && pCorlan->ExtIsLeader();
}

// ---- What the manager's own frame needs ----
void CKR5GameManager::ExtPlayerResetMultiplier()
{
    // Unlike the methods that raise the multiplier, this one also works on a dead player, and it
    // does not refresh the interface.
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

void CKR5GameManager::ExtShowContextualAction(int a_iAction)
{
    if (m_pFlashInGame)
    {
        m_pFlashInGame->ShowContextualAction(a_iAction);
    }
}
void CKR5GameManager::ExtHideContextualAction()
{
    if (m_pFlashInGame)
    {
        m_pFlashInGame->HideContextualAction();
    }
}
bool CKR5GameManager::ExtIsContextualActionHidden() const
{
    return !m_pFlashInGame || m_pFlashInGame->IsContextualActionHidden();
}

void CKR5GameManager::ExtRefreshContextualActionValue(unsigned int a_uValue)
{
    CLocManager* pLoc = g_pYellowPages ? g_pYellowPages->GetLocManager() : nullptr;
    if (pLoc)
    {
        // The variable is written whether or not the in-game interface exists, unlike the show and
        // hide relays around it.
        pLoc->SetVarValue(m_auTextIds[c_uTextIdContextualValue], static_cast<int>(a_uValue));
    }
}

// The boss relays test their own pointer, so they can be silent while the in-game interface runs,
// and the reverse.
void CKR5GameManager::ExtBossShowHealth()
{
    if (m_pFlashInGameBoss)
    {
        m_pFlashInGameBoss->ShowBossHealth();
    }
}
void CKR5GameManager::ExtBossHideHealth()
{
    if (m_pFlashInGameBoss)
    {
        m_pFlashInGameBoss->HideBossHealth();
    }
}
void CKR5GameManager::ExtBossHurt()
{
    if (m_pFlashInGameBoss)
    {
        m_pFlashInGameBoss->BossHealthHit();
    }
}
void CKR5GameManager::ExtBossOpenIris()
{
    if (m_pFlashInGameBoss)
    {
        m_pFlashInGameBoss->BossOpenIris();
    }
}
void CKR5GameManager::ExtBossCloseIris()
{
    if (m_pFlashInGameBoss)
    {
        m_pFlashInGameBoss->BossCloseIris();
    }
}
