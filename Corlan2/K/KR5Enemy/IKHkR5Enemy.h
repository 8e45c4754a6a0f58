// The game's enemy interface (2, 255), abstract: the queries heroes and
// mechanisms put to any of the game's enemies, each answering for the
// enemy's current state. The turtle enemy derives from it alone.
#pragma once

#include "Commun/K/KEnemy/IKHkEnemy.h"

class IKHkR5Enemy : public IKHkEnemy
{
public:
    static constexpr unsigned c_uClassID = 255;
    static constexpr unsigned c_uIdent = KMakeIdent(2, c_uClassID);  // 16322

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkEnemy::IsKindOfClass(a_uIdent);
    }

    virtual bool ExtIsPunchable() const = 0;
    virtual bool ExtIsLockable() const = 0;
    virtual bool ExtIsOnGround() const = 0;
    virtual float ExtGetHeight() const = 0;
    virtual bool ExtIsTurtle() const { return false; }
    virtual bool ExtIsSmatchable() const = 0;
    virtual bool ExtIsSeizable() const = 0;
    virtual bool ExtIsSeizableAndStoned() const = 0;
    virtual bool ExtHaveAShield() const = 0;
    virtual bool ExtHaveATopShield() const = 0;
    virtual bool ExtIsVulnerable() const = 0;
    virtual bool ExtIsStunable() const = 0;
    virtual bool ExtIsInStoneState() const = 0;
    virtual bool ExtIsInSleepState() const = 0;
};
