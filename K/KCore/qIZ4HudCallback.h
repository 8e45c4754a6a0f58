// The HUD events of the game engine's game code (heroes, combos, game manager,
// in-game UI, mechanisms, screen effects). The host's HUD implements
// qIZ4HudCallback and registers itself through qCZ4HudBridge; declared here so
// the game code builds without the host. Every event has an empty default
// body, and the callback in use is never null: with none registered the events
// reach a callback that does nothing.
#pragma once

#include <cstdint>

#include "K/KBasic/CColor.h"

class CKR5DiamondHelmet;

// The potion combo a hero enters.
enum ER5Combos : uint32_t
{
    ER5Combos_Twister = 0,
    ER5Combos_MonolithRain = 1,
    ER5Combos_Lightning = 2,
};

// Plain interface: the HUD owns itself and unregisters before it goes.
class qIZ4HudCallback
{
public:
    virtual void OnKHideLock() {}
    virtual void OnKShowLock() {}
    virtual void OnKRefreshLockValue(unsigned int) {}
    virtual void OnKShowChallengeTimer() {}
    virtual void OnKHideChallengeTimer() {}
    virtual void OnKChallengeTimerUpdate(float) {}
    virtual void OnKShowTipsBonus() {}
    virtual void OnKHideTipsBonus(bool /*a_bPassed*/) {}
    virtual void OnKShowTipsBonusCombination() {}
    virtual void OnKHideTipsBonusCombination() {}
    virtual void OnKGotDiamondHelmet(CKR5DiamondHelmet*) {}
    virtual void OnKHideFlame() {}
    virtual void OnKShowFlame() {}
    virtual void OnKNotifyPunchLevel(unsigned int, float) {}
    virtual void OnKHidePotion() {}
    virtual void OnKShowPotion() {}
    virtual void OnKUpdatePotionRatio(float) {}
    virtual void OnKHideCanonAim() {}
    virtual void OnKShowCanonAim() {}
    // The sight position, x then y; the HUD turns it into its own vector.
    virtual void OnKUpdatePosCanonAim(float /*a_fX*/, float /*a_fY*/) {}
    virtual void OnNewBonusTip(unsigned char /*a_ucRow*/, unsigned int /*a_uHero*/, unsigned int /*a_uType*/) {}
    virtual void OnSuccessBonusTip() {}
    virtual void OnFailureBonusTip() {}
    virtual void OnUpdateCurrentBonusTip(unsigned char /*a_ucProgress*/) {}
    virtual void OnPlayerSwitch() {}
    virtual void ResetHUD() {}
    virtual void UpdateComboGauge(float) {}
    virtual void SetCurrentCombo(ER5Combos) {}
    virtual void UpdateScreenColorization(CColor) {}

protected:
    ~qIZ4HudCallback() = default;
};

class qCZ4HudBridge
{
public:
    qCZ4HudBridge() = delete;
    // Null selects the callback that does nothing.
    static void SetHudCallback(qIZ4HudCallback* a_pCallback);
    static qIZ4HudCallback* GetHudCallback();  // never null
};
