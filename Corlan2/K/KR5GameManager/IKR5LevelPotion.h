// What the game manager, the heroes and the bridge call of the level potion
// group, which lives above the game manager (it drives Corlan, the effects
// and the weather centre). The group implements it; the game manager finds it
// behind its m_pLevelPotionGroup reference (GetLevelPotion).
#pragma once

class IKR5LevelPotion
{
public:
    virtual ~IKR5LevelPotion() = default;
    virtual bool ExtActivatePotion() = 0;          // false when the player is dead
    virtual bool IsPotionActive(unsigned = 0) const = 0;
    virtual void PausePotion() = 0;                // the hero's lock
    virtual void ResumePotion() = 0;               // its unlock
    virtual void ExtStopPotionSound() = 0;
    virtual void SetGamePaused(bool a_bPaused) = 0;  // the host's pause: no update at all
    // Asked by the potion stone and the HUD; a potion that does not say is
    // never offered and shows an empty pie.
    virtual bool IsAPotionActivable() const { return false; }
    virtual float ExtGetPotionRatioTime() const { return 1.0f; }  // elapsed fraction of the potion
};
