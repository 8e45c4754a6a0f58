// The invincible enemy (2, 244): the game's enemy that blows cannot kill.
// Where the enemy would die of a blow it is flattened instead: it lies on the
// ground (animation 48, then 4) as a collision mesh the heroes stand on, and
// gets up when its stoned time runs out or when a stomp counts. Counted stomps
// up to its component's number, a fatal stomp, the heroes' potion while it has
// no mesh, or blows taken lying with a mesh until its hit points run out kill
// it. It is never stunned and can always be seized. The stomps counted survive
// spawning: only Initialize clears them.
#pragma once

#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"

class CKR5InvincibleEnemyCpnt;

class CKHkR5InvincibleEnemy : public CKHkR5Enemy
{
public:
    static constexpr unsigned c_uClassID = 244;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 15618

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKHkR5Enemy::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    void Initialize() override;   // the enemy's, then no stomp counted
    void OnPostSpawn() override;  // the enemy's (the stomps kept), then the mesh inactive

    bool ExtIsPunchable() const override;  // Attack, Hit, and Move on the ground
    float ExtGetHeight() const override;   // 0 while flattened
    bool ExtIsSeizable() const override { return true; }
    bool ExtIsSeizableAndStoned() const override { return false; }
    bool ExtIsStunable() const override { return false; }
    // Flattened without a mesh: the heroes' blows pass over it.
    bool ExtIsSlimAndOnGround() const override;

    uint8_t UpdateHitState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other) override;  // Dead becomes Stoned
    // Entered from Hit, it leaves for Stoned at once; else the enemy's.
    uint8_t UpdateDeadState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other) override;
    uint8_t UpdateStonedState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other) override;  // flattened

    ICollisionMesh* CollisionMesh() const;  // the first of the collision-mesh list; null without one
    void SetMeshActive(bool a_bOn);         // nothing without a mesh
    CKR5InvincibleEnemyCpnt* GetInvincibleCpnt() const;  // null when the component is of another kind

    uint8_t m_u8StompCount = 0;

private:
    // One of a_u8Count sounds from a_u8First, in the world and overlapping, at the enemy's pitch when a_bPitch.
    void PlayPlacedVoice(uint8_t a_u8First, uint8_t a_u8Count, bool a_bPitch);
    // The flattened state's blow: hit points, stomps, the block; Dead when it kills.
    bool TakeBlowLying();
    bool m_bLying = false;  // the lying loop (animation 4) has been asked for
};
