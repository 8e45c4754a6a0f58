// What the game knows of its leader's fighting power: the level potion's
// power, the leader's combo and the leader's fight flag word. The game's own
// game manager implements it; the corridor enemy (and others below the game)
// find it through the game manager of the yellow pages. Without one: no
// power, no combo, and flags go nowhere.
#pragma once

#include <cstdint>

class IKLeaderPowerState
{
public:
    virtual ~IKLeaderPowerState() = default;
    virtual bool IsPotionPowerOn() const = 0;
    virtual bool IsLeaderUnderCombo() const = 0;
    virtual void SetLeaderFightFlags(uint32_t a_u32Bits) = 0;  // or-ed into the leader's word
    // A manager that offers the seam only for part of its life answers false outside it.
    virtual bool IsLeaderPowerInstalled() const { return true; }

    // The installed game manager's, null when it has none or has not installed it.
    static IKLeaderPowerState* Get();
    static bool PotionPowerOn();
    static bool LeaderUnderCombo();
    static void LeaderFightFlags(uint32_t a_u32Bits);
};
