// The jet pack enemy (2, 167): the game's enemy that hovers. Its position is
// its ground position raised by a flight height that eases toward a target
// height (drawn about its hover height, so it bobs), a propeller spins above
// it (sub-object 1 in flight, the stalled sub-object 0 while stoned), its
// engine loops, and it shoots from the air: a strafing pass over the leader
// (attack 0) and a ring of shots around it (attack 2). In fly-through mode it
// crosses the level to its guard position, bombs the leader once when he mans
// the locked machine gun, and vanishes on arrival. Sources: this (spawn,
// frame, height, propeller) and CKHkR5JetPackEnemy_StateFunc (the states).
#pragma once

#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"

class CKR5JetPackEnemyCpnt;

class CKHkR5JetPackEnemy : public CKHkR5Enemy
{
public:
    static constexpr unsigned c_uClassID = 167;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 10690
    static constexpr unsigned c_uMachineGunIdent = KMakeIdent(2, 220);           // 14082
    static constexpr unsigned c_uEngineSound = 19;
    static constexpr unsigned c_uShotSound = 8;
    static constexpr unsigned c_uMuzzle = 3;  // hot spot

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKHkR5Enemy::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // Level pass: the enemy's record, then the bomb projectile (null when of
    // another kind). 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    void Initialize() override;
    void OnPostSpawn() override;
    void OnPreDespawn() override;  // the enemy's, then the engine stops
    void Update(IKTime* a_pTime) override;  // the enemy's frame, the propeller, the engine's loop

    bool ExtIsOnGround() const override { return m_fHeight <= 0.1f; }
    // The enemy's test from the ground position under it.
    bool TestAttackCondition() override;

    // The states, in CKHkR5JetPackEnemy_StateFunc.
    uint8_t UpdateRespawnState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other) override;
    uint8_t UpdateMoveState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other) override;
    uint8_t UpdateAttackState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other) override;
    uint8_t UpdateHitState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other) override;
    uint8_t UpdateStonedState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other) override;
    uint8_t UpdateDeadState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other) override;
    uint8_t UpdateAttack1(IKTime* a_pTime, STATE_EVENT a_eEvent);  // attack 0, the strafing pass
    uint8_t UpdateAttack3(IKTime* a_pTime, STATE_EVENT a_eEvent);  // attack 2, the ring of shots

    // With the position's y at the ground: the altitude kept over a change of
    // ground level, then the height eased toward the target at a_fSpeed; the
    // position raised by it and the transform applied. A height that would
    // not be a number is not taken.
    void UpdateHeight(float a_fSpeed, IKTime* a_pTime);
    void UpdatePropeller(IKTime* a_pTime);
    // A target height drawn about the hover height.
    void DrawTargetHeight();
    // One projectile from the muzzle (the position without it) along a_vDirection; false without a projectile.
    bool Shoot(CVector3 const& a_vDirection);

    CKR5JetPackEnemyCpnt* GetJetPackCpnt() const;  // null when the component is of another kind
    CSGLeaf* SubObject(unsigned a_uIndex) const;    // null past the sub-objects

    float m_fTargetHeight = 0.0f;
    float m_fHeight = 0.0f;
    uint8_t m_u8ShotsLeft = 0;
    float m_fPhaseTimer = 0.0f;
    float m_fShotTimer = 0.0f;
    float m_fPropellerAngle = 0.0f;
    float m_fPropellerSpin = 0.0f;
    IKProjectileType* m_pBombProjectile = nullptr;
    // How far the current attack has come, apart from the animation asked
    // for: 0 the anticipation, 1 the strike, 2 the recovery.
    uint8_t m_u8AttackPhase = 0;

private:
    uint8_t UpdateFlyThrough(IKTime* a_pTime);
    bool StrafeSteer(CVector3 const& a_vTarget, float a_fDt, CVector3& a_rFlight);  // true: the pass is complete
};
