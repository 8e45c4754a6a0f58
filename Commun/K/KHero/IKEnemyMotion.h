// What a hero reads of an enemy whose volume pushes it: the enemy's movement
// vector. Declared here so the hero needs nothing of the enemy library; the
// enemy hook implements it.
#pragma once

#include "K/KBasic/CVector3.h"

class IKEnemyMotion
{
public:
    virtual CVector3 const& GetEnemyMotion() const = 0;  // null while the enemy stands

protected:
    ~IKEnemyMotion() = default;
};
