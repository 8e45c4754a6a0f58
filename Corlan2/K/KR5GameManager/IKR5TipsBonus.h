// What the tips bonus asks of the objects it watches, whose classes live
// above the game manager: the enemy group's configuration for the current
// fight zone, the questions put to the enemy a tip marks, and the game's own
// hero questions. Each class implements its interface; the manager finds it
// behind the group, enemy or hero it already holds, and an object that does
// not implement it is left out (no tips configuration, no candidate enemy, a
// hero with no fury, no lost tracker and no combo).
#pragma once

#include <cstdint>

#include "Corlan2/K/KR5GameManager/SFZBonusTipsConfig.h"

struct CVector3;

class IKR5TipsBonusConfig
{
public:
    virtual ~IKR5TipsBonusConfig() = default;
    virtual void ComputeCurrentBonusTipsConfig(SFZBonusTipsConfig& a_rOut) const = 0;
};

class IKR5TipsBonusEnemy
{
public:
    virtual ~IKR5TipsBonusEnemy() = default;
    virtual bool ExtIsStunable() const = 0;
    virtual bool ExtIsInStoneState() const = 0;
    virtual bool ExtIsInSleepState() const = 0;
    virtual bool ExtHaveAShield() const = 0;
    virtual void ExtComputeTipsBonusFxPos(CVector3& a_rOut) = 0;  // the marker's position
    virtual void ExtSetTipsBonused(bool a_bOn) = 0;
    virtual uint8_t ExtGetState() const = 0;       // 5 taken by a hero, 6 thrown towards one, 7 thrown
    virtual bool ExtHasFullHitCount() const = 0;   // no hit taken yet
};

class IKR5TipsBonusHero
{
public:
    virtual ~IKR5TipsBonusHero() = default;
    virtual bool ExtIsTrackerLost() const = 0;
    virtual bool ExtIsSmashPowerHammering() const = 0;
    virtual bool ExtIsUnderSpecificCombo(uint8_t a_u8Combo) const = 0;
    virtual uint8_t ExtGetFuryLevel() const = 0;  // 0 to 3
};
