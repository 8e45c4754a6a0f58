// The turtle formation (2, 252): a closed block of shields that walks without
// turning, charges the leader hero with its spears out, takes one blow per
// uninterrupted contact of a hitting volume, blocks the path-finding grid
// under itself and bursts into bonuses when its hit points run out. It is not
// the game's common enemy: it answers the enemy interface itself and runs its
// own four states, animation stepping and blows. Sources by concern: this
// (life cycle, frame, messages), CKHkR5TurtleEnemy_IKHkEnemy (spawn, ground,
// obstacle, contacts, animation, spears, effects, bonuses) and
// CKHkR5TurtleEnemy_StateFunc (the states).
#pragma once

#include <cstdint>

#include "Commun/K/KHero/IKEnemyEntityCpnt.h"
#include "Commun/K/Tools/TStateEngine.h"
#include "Corlan2/K/KR5Enemy/IKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"

class CAnimatedNode;
class CKR5TurtleEnemyCpnt;
class CKSound;
class CSGLeaf;
class IKHkHero;
class IKLife;
class IKTime;

class CKHkR5TurtleEnemy : public IKHkR5Enemy, public IKEnemyEntityCpntHolder
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 252;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 16130
    static constexpr uint8_t c_u8StateCount = 4;
    static constexpr uint8_t c_u8NoState = 255;

    enum EState : uint8_t
    {
        eStateMove = 0,
        eStateAttack,
        eStateHit,
        eStateDead,
    };
    enum EFlag : uint32_t
    {
        eFlagFinished = 1u << 3,
        eFlagBlow = 1u << 7,       // a blow is pending; cleared at the end of every frame
        eFlagBackwards = 1u << 8,  // the animation steps backwards; cleared after every step
    };
    // The owner of a hitting volume in contact, and whether it touched in this frame.
    struct SContact
    {
        IKLife* m_pLife = nullptr;
        uint8_t m_u8Touched = 0;
    };
    using FState = uint8_t (CKHkR5TurtleEnemy::*)(IKTime*, STATE_EVENT, uint8_t);

    CKHkR5TurtleEnemy() = default;
    CKHkR5TurtleEnemy(CKHkR5TurtleEnemy const&) = delete;
    CKHkR5TurtleEnemy& operator=(CKHkR5TurtleEnemy const&) = delete;
    ~CKHkR5TurtleEnemy() override;

    // The enemy hook's kinds, not the game's enemy interface's: nothing takes it for one of the common enemies.
    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkEnemy::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetBaseGroupID() const override { return 39; }
    SKMirrorEntitySettings const* GetMirrorEntitySettings() const override;  // the host's enemy settings
    void Start() override;
    void Stop() override;  // the contacts freed
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;

    void SetKilled(bool a_bKilled) override;  // and its mirror told, as the common enemy's
    void Initialize() override;
    void OnPreSpawn() override {}
    void OnPostSpawn() override;  // alive again, its hit points back
    void OnPreDespawn() override;
    void OnPostDespawn() override;  // its mirror told
    // At the place exactly, facing a_vDirection; into Move whatever the kind.
    void RespawnPosition(CVector3 a_vPosition, CVector3 a_vDirection, unsigned char a_u8Kind) override;
    bool StickToGround() override;  // the enemy's, its own mesh out of the search

    bool ExtIsPunchable() const override { return true; }
    bool ExtIsLockable() const override { return true; }
    bool ExtIsOnGround() const override { return true; }
    float ExtGetHeight() const override { return 1.0f; }
    bool ExtIsTurtle() const override { return true; }
    bool ExtIsSmatchable() const override { return false; }
    bool ExtIsSeizable() const override { return false; }
    bool ExtIsSeizableAndStoned() const override { return false; }
    bool ExtHaveAShield() const override { return false; }
    bool ExtHaveATopShield() const override { return false; }
    bool ExtIsVulnerable() const override { return true; }
    bool ExtIsStunable() const override { return false; }
    bool ExtIsInStoneState() const override { return false; }
    bool ExtIsInSleepState() const override { return false; }

    // The states (CKHkR5TurtleEnemy_StateFunc), each (time, event, other state).
    virtual uint8_t UpdateMoveState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other);
    virtual uint8_t UpdateAttackState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other);
    virtual uint8_t UpdateHitState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other);
    virtual uint8_t UpdateDeadState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other);
    bool TestIsHit() const { return (m_u32Flags & eFlagBlow) != 0; }
    bool TestAttackCondition();       // the leader near on the ground plane, the pause over
    void ComputeNewTargetToCharge();  // the charge distance toward the leader from here
    uint8_t GetState() const { return m_u8State; }
    void ForceState(IKTime* a_pTime, uint8_t a_u8State);  // exit the current with it, enter it with the former

    // The frame's steps (CKHkR5TurtleEnemy_IKHkEnemy).
    void UpdatePFUnderTurtle(bool a_bSet);  // the obstacle under it, set or lifted
    void UpdateBVCollision();               // blows and deadly contacts of the receiving volumes
    void UpdateCollidingBVState();          // contacts not touched this frame dropped; the blow cleared
    void UpdateAnim(IKTime* a_pTime);
    float GetNextAnimScale() const;
    uint8_t GetNextMvtAnim();  // by the move kind; a backward one sets the backwards bit
    void SetNextAnimAndBlend(uint8_t a_u8Anim, float a_fBlend);
    bool IsAnimFinished(uint8_t a_u8Anim, float a_fDelta) const;
    void ApplyTransform();  // the node at the position; its rotation untouched
    void UpdatePilumScaleOut(IKTime* a_pTime);
    void UpdatePilumScaleIn(IKTime* a_pTime);
    void PlayAnticipFx();
    void PlayChargeFx();
    void PlayHitFx(CVector3 const& a_vPosition);
    void PlayDeadFx();
    void SpawnBonus();  // ten of type 2, unless there is no ground under it
    void MoveToward(CVector3 const& a_vTarget, IKTime* a_pTime);  // one step of the movement component

    CKR5TurtleEnemyCpnt* GetTurtleCpnt() const;  // null when the component is of another kind
    CAnimatedNode* GetAnimatedNode() const;
    CSGLeaf* SubObject(unsigned a_uIndex) const;  // null past the sub-objects
    CKSound* GetSound(unsigned a_uSound) const;   // null past the type's sounds
    unsigned AnimationCount() const;              // the type's; 0 without the group
    uint32_t ContactCount() const { return m_u32ContactCount; }
    SContact const* Contacts() const { return m_pContacts; }

    uint8_t m_u8HitPoints = 0;
    float m_fYaw = 0.0f;
    IKHkHero* m_pTargetHero = nullptr;
    CVector3 m_v3ChargeTarget;
    float m_fAnticipTimer = 0.0f;
    float m_fChargeTimer = 0.0f;
    float m_fNoAttackTimer = 0.0f;
    float m_fPilumTimer = 0.0f;
    CVector3 m_v3HitPos;
    SR5EnemyHitProperties m_oHitProps;
    uint8_t m_u8CurAnim = 0;
    uint8_t m_u8NextAnim = 0;
    float m_fNextAnimBlend = 0.0f;
    FState const* m_pStateTable = nullptr;
    uint8_t m_u8State = c_u8NoState;
    uint8_t m_u8StateCount = 0;
    FState m_aStates[c_u8StateCount] = {};

private:
    void EnterHit();  // the pending blow's damage, flinch, voice and effects
    bool FlinchOver(float a_fDelta) const;  // animation 4 ends in this step, or it cannot play
    void AddContact(IKLife* a_pLife);
    void FreeContacts();
    // The spears placed for a share a_fShare of their way out (0 in, 1 out).
    void PlaceSpears(float a_fShare);
    void PlayVoice();  // one of sounds 0 to 2, in the world

    SContact* m_pContacts = nullptr;  // owned (malloc)
    uint32_t m_u32ContactCapacity = 0;
    uint32_t m_u32ContactCount = 0;
};
