// The archer (2, 247): the game's enemy whose attack 1 is a bow shot. During
// the strike of attack 1 it looses one arrow at each moment its component
// lists, aimed at the leader hero, and its attack volume sleeps through that
// attack, so the shot never hurts by contact. It never starts the shot while
// the leader carries an enemy. Everything else is the enemy's.
#pragma once

#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"

class CKR5ArcherEnemyCpnt;

class CKHkR5ArcherEnemy : public CKHkR5Enemy
{
public:
    static constexpr unsigned c_uClassID = 247;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15810

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKHkR5Enemy::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // Level pass: the enemy's record, then the arrow projectile (null when
    // of another kind). 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    uint8_t UpdateAttackState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other) override;
    bool TestAttackCondition() override;
    // One arrow at the leader hero: from hot spot 4 over a walkable cell when
    // the archer is drawn, else from half its height; nothing without an arrow.
    void FireProjectile();

    CKR5ArcherEnemyCpnt* GetArcherCpnt() const;  // null when the component is of another kind

    IKProjectileType* m_pArrowProjectile = nullptr;
};
