// The player's controls as the game engine reads them: the input bridge's two
// sticks, its key actions' strokes, its combo listeners and its debug values.
// The engine cannot reach the bridge itself; the bridge installs itself here
// when it is made and removes itself when it goes. The readings of a missing
// stick, action or listener are those of one never touched.
#pragma once

#include "K/KBasic/CVector3.h"

class IKVirtualSticks
{
public:
    static constexpr unsigned c_uHeroStick = 0;
    static constexpr unsigned c_uCameraStick = 1;

    // The key actions, in the input bridge's order.
    enum EKeyAction : unsigned
    {
        eKeyPunch,
        eKeyKick,
        eKeyGrab,
        eKeyJump,
        eKeyPunchHeld,  // the punch keys again, read as held
        eKeySwitchHero,
        eKeyDogAttack,
        eKeyFirstPersonCamera,
        eKeySkip,
        eKeyActionCount
    };
    // The potion combos' listeners.
    enum ECombo : unsigned
    {
        eComboTwister,
        eComboMonolithRain,
        eComboLightning,
        eComboCount
    };

    virtual ~IKVirtualSticks() = default;
    // x and y each in -1..1.
    virtual CVector2 GetStickPosition(unsigned a_uStick) const = 0;
    virtual bool GetJustStroke(unsigned /*a_uAction*/) const { return false; }
    virtual bool GetPressed(unsigned /*a_uAction*/) const { return false; }
    // How long the action's keys have been held (seconds); 0 when not held.
    virtual float GetHeldTime(unsigned /*a_uAction*/) const { return 0.0f; }
    virtual unsigned GetComboProgress(unsigned /*a_uCombo*/) const { return 0; }
    // Set for the one update after the combo's last input.
    virtual bool GetComboComplete(unsigned /*a_uCombo*/) const { return false; }
    virtual bool Debug_GetEnableInfiniteJump() const { return false; }
    virtual float Debug_GetHeroSpeedMultiplier() const { return 1.0f; }
    virtual bool Debug_GetPotionComboAlwaysActive() const { return false; }

    // One for the process, whatever yellow pages come and go.
    static void Install(IKVirtualSticks* a_pSticks);
    static IKVirtualSticks* Get();
};

// The stick of the installed sticks; (0, 0) when none is installed.
CVector2 KGetVirtualStickPosition(unsigned a_uStick);
