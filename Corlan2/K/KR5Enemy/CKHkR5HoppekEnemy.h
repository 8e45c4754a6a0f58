// The hopping enemy (2, 265): the game's enemy that squirts water and hops.
// While its squirting animations play its water jet runs and it shoots water
// at a fixed interval (aimed at the leader hero during the strike of attack
// 0); when its jump (attack 1) ends it sends out a shock wave along the
// ground. It attacks only a leader standing at nearly its own height.
#pragma once

#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"

class CKR5HoppekEnemyCpnt;

class CKHkR5HoppekEnemy : public CKHkR5Enemy
{
public:
    static constexpr unsigned c_uClassID = 265;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 16962
    static constexpr unsigned c_uWaterJet = 11;  // particle effect

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKHkR5Enemy::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // Level pass: the enemy's record, then the water projectile (null when
    // of another kind). 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Initialize() override;
    void Update(IKTime* a_pTime) override;  // the enemy's frame, then the water

    void PlayAnticipationFx() override;  // the anticipation's effects at hot spot 4
    bool TestAttackCondition() override;
    void AttackFinished() override;  // after the jump: the shock wave

    // The jet off, then on with the water shots while a squirting animation plays.
    void UpdateWaterFx(IKTime* a_pTime);
    void WaterFire(bool a_bAimed);  // one water shot; nothing without a projectile

    CKR5HoppekEnemyCpnt* GetHoppekCpnt() const;  // null when the component is of another kind

    float m_fWaterTimer = 0.0f;
    IKProjectileType* m_pWaterProjectile = nullptr;
};
