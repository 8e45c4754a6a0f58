// The game's enemy hook (2, 228), as far as the heroes need it so far: the
// queries a hero puts to an enemy, each answering no until the enemy's own
// behaviour fills them. Not registered with the class factory yet; tests
// derive from it.
#pragma once

#include <cstdint>

#include "Commun/K/KEnemy/IKHkEnemy.h"

class CKHkR5Enemy : public IKHkEnemy
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 228;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 14594

    CKHkR5Enemy();
    ~CKHkR5Enemy() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkEnemy::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    virtual bool ExtIsPunchable() const { return false; }
    virtual bool ExtIsLockable() const { return false; }
    virtual bool ExtIsOnGround() const { return false; }
    virtual float ExtGetHeight() const { return 0.0f; }
    virtual bool ExtIsTurtle() const { return false; }
    virtual bool ExtIsSmatchable() const { return false; }
    virtual bool ExtIsSeizable() const { return false; }
    virtual bool ExtIsSeizableAndStoned() const { return false; }
    virtual bool ExtHaveAShield() const { return false; }
    virtual bool ExtHaveATopShield() const { return false; }
    virtual bool ExtIsVulnerable() const { return false; }
    virtual bool ExtIsStunable() const { return false; }
    virtual bool ExtIsInStoneState() const { return false; }
    virtual bool ExtIsInSleepState() const { return false; }
    // Whether a hit of that damage leaves no hit point.
    virtual bool ExtIsNextHitFatal(uint8_t /*a_u8Damage*/) const { return false; }
    // The enemy data's finisher animation offset and shield strength.
    virtual uint8_t ExtGetFinisherOffset() const { return 0; }
    virtual uint8_t ExtGetShieldStrength() const { return 0; }
    // The invincible enemy lies slim on the ground (its state 4); no other enemy does.
    virtual bool ExtIsSlimAndOnGround() const { return false; }
};
