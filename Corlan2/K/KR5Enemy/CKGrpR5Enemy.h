// The game's enemy group (4, 94), as far as the heroes need it so far: the
// level's list of spawned enemies. The per-type tables stay with the
// enemies' own work; not registered yet, tests derive from it.
#pragma once

#include "Commun/K/KEnemy/IKGrpEnemy.h"

class CKHkR5Enemy;

class CKGrpR5Enemy : public IKGrpEnemy
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 94;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 6020

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKGrpEnemy::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    // The spawned enemies, ended by null; null while the group has no list.
    IKHkEnemy* const* GetEnemiesList() const { return m_ppSpawned; }
};
