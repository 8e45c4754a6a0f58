// The game's enemy hook (2, 228): every ordinary enemy of the game. One class
// serves all enemy types; the type's component (CKR5EnemyCpnt) and the enemy
// group's tables tell them apart. It owns a nine-state machine driven by
// Update, the interface heroes and mechanisms call (the Ext operations), and
// its animation choice, effects and sounds. Sources by concern:
// CKHkR5Enemy_IKHook (life cycle, frame, messages, states),
// CKHkR5Enemy_IKHkEnemy (spawn, ground, hero interface, contacts),
// CKHkR5Enemy_StateFunc and _StateFuncHit (the states), CKHkR5Enemy_Move (the
// flights, jumps and falls), CKHkR5Enemy_Anim, CKHkR5Enemy_Fx.
#pragma once

#include <cstdint>

#include "Commun/K/KEnemy/CKHkMoveCpnt.h"
#include "Commun/K/KHero/IKEnemyEntityCpnt.h"
#include "Commun/K/Tools/TStateEngine.h"
#include "Corlan2/K/KR5Enemy/IKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/SR5EnemyHitProperties.h"
#include "Corlan2/K/KR5GameManager/IKR5TipsBonus.h"

class CAnimatedNode;
class CKExplosionFxData;
class CKGrpR5Enemy;
class CKHedgeHopTrailNodeFx;
class CKR5EnemyCpnt;
class CKSound;
class CSGBranch;
class CSGHotSpot;
class ICollision;
class IKBoundingVolume;
class IKHkHero;
class IKProjectileType;
class IKTime;

namespace kr5enemy
{
// An explosion of the data's kind from the effect service, placed and
// launched for the owner; nothing when none is idle.
void LaunchExplosionAt(CKExplosionFxData& a_rData, CVector3 const& a_vPosition, IKSerializable* a_pOwner);
}  // namespace kr5enemy

class CKHkR5Enemy : public IKHkR5Enemy, public IKEnemyEntityCpntHolder, public IKR5TipsBonusEnemy
{
public:
    static constexpr unsigned c_uClassType = 2;
    static constexpr unsigned c_uClassID = 228;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 14594
    static constexpr unsigned c_uHeroIdent = KMakeIdent(2, 217);
    static constexpr uint8_t c_u8StateCount = 9;
    static constexpr uint8_t c_u8NoTrail = 255;

    enum EState : uint8_t
    {
        eStateRespawn = 0,
        eStateMove,
        eStateAttack,
        eStateHit,
        eStateStoned,
        eStateTakenByHero,
        eStateThrown,
        eStateThrownToHero,
        eStateDead,
    };

    // The flag word's bits of the enemy (the base keeps the others).
    enum EFlag : uint32_t
    {
        eFlagFinished = 1u << 3,
        eFlagKilled = 1u << 4,
        eFlagPinned = 1u << 6,
        eFlagBackwards = 1u << 7,
        eFlagMoveAnim = 1u << 8,
        eFlagPushedFromBehind = 1u << 9,
        eFlagTaken = 1u << 10,
        eFlagHeldStoned = 1u << 11,
        eFlagThrown = 1u << 12,
        eFlagThrownAtHero = 1u << 13,
        eFlagBurning = 1u << 14,
        eFlagPit = 1u << 15,
        eFlagAirborne = 1u << 16,
        eFlagShieldLost = 1u << 17,
        eFlagBlocked = 1u << 18,
        eFlagBite = 1u << 19,
        eFlagFatal = 1u << 20,
        eFlagTips = 1u << 21,
        eFlagTouchedHero = 1u << 22,
    };
    static constexpr unsigned c_uPendingShift = 23;  // 3 bits: 0 none, 1 contact, 2 front, 3 behind, 4 bitten
    static constexpr unsigned c_uAttackShift = 26;   // 2 bits
    static constexpr unsigned c_uRespawnShift = 28;  // 2 bits

    // One entry of the attacker list.
    struct SAttacker
    {
        IKLife* m_pLife = nullptr;
        uint8_t m_u8Touching = 0;
        float m_fDelay = 0.0f;
    };
    using FState = uint8_t (CKHkR5Enemy::*)(IKTime*, STATE_EVENT, uint8_t);

    CKHkR5Enemy();
    ~CKHkR5Enemy() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKHkR5Enemy::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    int GetBaseGroupID() const override { return 39; }
    SKMirrorEntitySettings const* GetMirrorEntitySettings() const override;  // the host's enemy settings
    // Level pass: the enemy hook's, then the death projectile (null when of
    // another kind). 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int Save(IKFile*, ESerializationType) override { return 1; }
    void Start() override;
    void Stop() override;
    void Pause() override {}
    void Resume() override {}
    void Update(IKTime* a_pTime) override;
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override;

    void SetKilled(bool a_bKilled) override;
    void Initialize() override;
    void OnPreSpawn() override {}
    void OnPostSpawn() override;
    void OnPreDespawn() override;
    void OnPostDespawn() override;
    void RespawnPosition(CVector3 a_vPosition, CVector3 a_vDirection, unsigned char a_u8Kind) override;
    bool StickToGround() override;
    void UpdateShadow() override;

    // The queries, for the current state.
    bool ExtIsPunchable() const override;
    bool ExtIsLockable() const override { return ExtIsPunchable(); }
    bool ExtIsOnGround() const override { return ExtIsPunchable(); }
    float ExtGetHeight() const override;
    bool ExtIsSmatchable() const override;
    bool ExtIsSeizable() const override { return ExtIsPunchable(); }
    bool ExtIsSeizableAndStoned() const override { return m_u8State == eStateStoned; }
    bool ExtHaveAShield() const override;
    bool ExtHaveATopShield() const override;
    bool ExtIsVulnerable() const override;
    bool ExtIsStunable() const override { return true; }
    bool ExtIsInStoneState() const override { return m_u8State == eStateStoned; }
    bool ExtIsInSleepState() const override;

    virtual void ExtComputeStomacPosition(CVector3& a_rOut);  // hot spot 1
    virtual void PlayAnticipationFx();
    unsigned AnticipationEffect() const;  // 3 to 6 by the quarter of the anticipation played
    // The nine states, each (time, event, other state): the update answers the next state.
    // In CKHkR5Enemy_StateFunc (Respawn, Move, Attack) and
    // CKHkR5Enemy_StateFuncHit (the others).
    virtual uint8_t UpdateRespawnState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other);
    virtual uint8_t UpdateMoveState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other);
    virtual uint8_t UpdateAttackState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other);
    virtual uint8_t UpdateHitState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other);
    virtual uint8_t UpdateStonedState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other);
    virtual uint8_t UpdateTakenByHeroState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other);
    virtual uint8_t UpdateThrownState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other);
    virtual uint8_t UpdateThrownToHeroState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other);
    virtual uint8_t UpdateDeadState(IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other);
    virtual bool TestIsHit() { return PendingHit() != 0; }
    // Chooses attack 1, then attack 0, against the leader hero; true with
    // the choice stored and the leader as the target.
    virtual bool TestAttackCondition();
    virtual void AttackFinished() {}
    // Attack 1 when charged and in reach (beyond attack 0's range for a jump
    // when a_bJumpBeyondAttack0, beyond its minimum), else attack 0 (charged
    // when a_bCharge0): stored with a_pLeader as the target; false for neither.
    bool ChooseAttack(IKHkHero* a_pLeader, float a_fDistance, bool a_bJumpBeyondAttack0, bool a_bCharge0);

    // More of the hero interface.
    virtual bool ExtIsNextHitFatal(uint8_t a_u8Damage) const { return m_u8HitPoints <= a_u8Damage; }
    // The enemy data's finisher animation offset and shield strength.
    virtual uint8_t ExtGetFinisherOffset() const { return 0; }
    virtual uint8_t ExtGetShieldStrength() const { return 0; }
    // The invincible enemy lies slim on the ground (its state 4); no other enemy does.
    virtual bool ExtIsSlimAndOnGround() const { return false; }
    void ExtComputeTipsBonusFxPos(CVector3& a_rOut) override;  // hot spot 0, raised by 1.2
    void ExtSetEnemyStoned(bool a_bOn);
    void ExtTakenEnemy();
    void ExtTakenEnemy(CSGBranch* a_pBranch);
    void ExtTakenEnemy(CSGHotSpot* a_pSpot);
    void ExtForcedTakenEnemy();
    void ExtForcedTakenEnemy(CSGBranch* a_pBranch);
    void ExtForcedTakenEnemy(CSGHotSpot* a_pSpot);
    void ExtHitEnemy(SR5EnemyHitProperties a_Hit, CVector3 a_vDirection);
    void ExtThrownEnemy(IKHook* a_pTarget);
    void ExtThrownEnemy(CVector3 a_vDirection);
    void ExtThrownAndKilledEnemy(CVector3 a_vDirection);
    void ExtEnableWhipOffensiveBV(bool a_bOn);
    void ExtPlayAnimNum(unsigned char a_u8Anim) { SetNextAnimAndBlend(a_u8Anim, 0.04f); }
    void ExtPlaySoundNum(unsigned char a_u8Sound, bool a_bLoop, bool a_bOverlap);
    void ExtStopSoundNum(unsigned char a_u8Sound);
    void ExtSetBitten() { SetPendingHit(4); }
    void ExtSetTipsBonused(bool a_bOn) override;
    uint8_t ExtGetState() const override { return m_u8State; }
    bool ExtHasFullHitCount() const override;  // the type's hit points, all left
    void SetBurned(bool a_bOn);

    // The state machine.
    uint8_t GetState() const { return m_u8State; }
    void ForceState(IKTime* a_pTime, uint8_t a_u8State);  // exit the current with it, enter it with the former
    uint8_t PendingHit() const { return uint8_t((m_u32Flags >> c_uPendingShift) & 7u); }
    void SetPendingHit(uint8_t a_u8Kind);
    uint8_t CurrentAttack() const { return uint8_t((m_u32Flags >> c_uAttackShift) & 3u); }
    void SetCurrentAttack(uint8_t a_u8Attack);
    uint8_t RespawnKind() const { return uint8_t((m_u32Flags >> c_uRespawnShift) & 3u); }

    // Frame steps and their helpers.
    // The contact scan (CKHkR5Enemy_IKHkEnemy): attack, receiving and body
    // volumes, then the thrown enemy's volume against its target.
    virtual void UpdateBVCollision();
    // The attacker list's delays run down; entries that stopped touching go;
    // the pending hit is cleared.
    virtual void UpdateCollidingBVState(IKTime* a_pTime);
    // Message 0x1304: the blow this enemy deals as a weapon, into a_pOut.
    void AnswerWeaponBlow(SR5EnemyHitProperties* a_pOut);
    // Bonuses of the component's kind, by m_u8KilledBy; one ground test each.
    void SpawnDeathBonuses();
    void SpawnBonus(unsigned a_uType, CVector3 const& a_vPosition, CVector3 const& a_vVelocity);

    // The moves (CKHkR5Enemy_Move), once a frame by one state; true: ended
    // (JumpAttackMove: false when the jump cannot be made).
    bool JumpAttackMove(IKTime* a_pTime);
    bool FlyToHeroMove(IKTime* a_pTime);
    bool CanReturnToPos();
    void ThrownReceptionMove(IKTime* a_pTime);
    bool FlyToTargetMove(IKTime* a_pTime);
    bool FlyWithDirMove(IKTime* a_pTime);
    bool TestGroundWhenFlying();
    bool EjectMove(IKTime* a_pTime);
    bool GoingInPitMove(IKTime* a_pTime);
    // The node at the position with its up axis along a_vUp and its at axis
    // toward a_vAt; the identity rotation when the two are within 0.99 of
    // parallel (or a_vUp is zero).
    void OrientUpAlong(CVector3 const& a_vUp, CVector3 const& a_vAt);
    CVector3 ForwardAxis() const;  // the node's at axis; from the yaw without a node
    bool IsDrawn() const;          // the node was drawn in this render frame
    void UpdateAttackCharge(IKTime* a_pTime);
    void UpdateProtectionRespawn(IKTime* a_pTime);
    void UpdateBetweenHitCounter(IKTime* a_pTime);
    void UpdateReturnToPosTimer(IKTime* a_pTime);
    float GetPopScaleValue(float a_fTime) const;
    float GetUnitOfTime() const;

    // Animation, effects and sound.
    void SetNextAnimAndBlend(uint8_t a_u8Anim, float a_fBlend);
    bool IsAnimFinished(uint8_t a_u8Anim, float a_fDelta) const;
    // Whether the type can play the animation; a fixed number it cannot is skipped.
    bool CanPlayAnim(uint8_t a_u8Anim) const;
    // Animation n has played out, or the type cannot play it (so no state waits on it).
    bool AnimDone(uint8_t a_u8Anim, float a_fDt) const;
    // The node's step for a phase of the current attack: n units last n x the unit.
    float PhaseStep(uint8_t a_u8Anim, float a_fDt) const;
    void ApplyTransform();
    // The node under the common sector root at its world position, which
    // becomes the position and the previous one; nothing without a root.
    void AttachToRootNode();
    void SetNextMvtAnim();
    void UpdateAnim(IKTime* a_pTime);
    void UpdateRunWalkOffensivity();
    void UpdateBurn();
    void UpdateTipsBonus();
    void PlayMoveOffensiveFx();
    void PlayHitFx(CVector3 a_vPosition);  // effects 1 and 2
    void PlayBlockFx(CVector3 a_vPosition);  // effect 9
    void PlayStonedHitFx();  // effect 10 at hot spot 0
    void PlayCrashFx();  // the crash explosion at the previous position
    void PlayLooseProtectionFx();  // the lost-shield explosion at hot spot 4
    void UpdateMoveTrailFx();
    void PlayDeathTrailFx();
    void PlayThrownToHeroTrailFx();
    // The skid trail while at most the skid height above the ground: taken
    // from the effect service's pool, then fed the point on the ground each
    // frame; higher up it is switched off and let fade on its own.
    void UpdateTrailOnGroundFx();
    // The skid trail given back: switched off and unlocked to fade, or
    // stopped at once (a_bStop); nothing held afterwards.
    void ReleaseGroundTrail(bool a_bStop);
    // Trail a_u8Trail between the points: taken when its slot is free (a
    // full pool leaves it free for the next frame), else moved.
    bool RunTrail(uint8_t a_u8Trail, CVector3 const& a_vA, CVector3 const& a_vB);
    void FreeTrail(uint8_t a_u8Trail)
    {
        if (a_u8Trail < 3 && m_au8TrailSlot[a_u8Trail] != c_u8NoTrail)
        {
            FreeAndDescativateTrail(a_u8Trail, m_au8TrailSlot[a_u8Trail]);
            m_au8TrailSlot[a_u8Trail] = c_u8NoTrail;
        }
    }
    void SetTrailColour(uint8_t a_u8Trail, uint32_t a_u32Colour);  // of the segment in use
    void PlayFxAtHotSpot(unsigned a_uEffect, unsigned a_uHotSpot);  // nothing past the counts

    void SnapShield(CSGLeaf* a_pShield, float a_fScale);  // to hot spot 4, scaled
    unsigned AnimationCount() const;  // the type's; 0 without the group
    CKR5EnemyCpnt* GetR5Cpnt() const;
    CAnimatedNode* GetAnimatedNode() const;
    CSGLeaf* SceneLeaf() const;  // the scene leaf, kind-tested again only when the reference changes
    CKSound* GetSound(unsigned a_uSound) const;  // null past the type's sounds
    bool HotSpotPosition(unsigned a_uHotSpot, CVector3& a_rOut) const;  // false past the hot spots
    CKGrpR5Enemy* GetR5Group() const;
    static float Yaw(CVector3 const& a_vDirection);  // 0 = +Z, growing toward +X

    IKProjectileType* m_pDeathProjectile = nullptr;
    float m_fRespawnRise = 0.0f;
    uint8_t m_u8CurAnim = 0;
    uint8_t m_u8NextAnim = 0;
    float m_fNextAnimBlend = 0.0f;
    uint8_t m_u8ThrownHitBonusCount = 0;
    uint8_t m_u8IdleLoopCount = 0;
    float m_fSoundPitch = 1.0f;
    uint8_t m_u8HitPoints = 0;
    float m_fReturnToPosTimer = 0.0f;
    float m_fYaw = 0.0f;
    SJumpMoveCpnt m_oJumpMove;
    SAttacker m_aAttackers[4];
    uint8_t m_u8AttackerCount = 0;
    float m_fProtectionTimer = 0.0f;
    uint8_t m_au8TrailSlot[3] = {c_u8NoTrail, c_u8NoTrail, c_u8NoTrail};
    CVector3 m_v3HitDir;
    CVector3 m_v3HitPos;
    float m_fPushSpeed = 0.0f;
    SR5EnemyHitProperties m_oHitProps;
    float m_fHitTimer = 0.0f;
    uint8_t m_u8KilledBy = 1;
    IKHkHero* m_pTargetHero = nullptr;
    float m_fAttack1Charge = 0.0f;
    float m_fAttack0Charge = 0.0f;
    CVector3 m_v3FlightEnd;
    float m_fFlightSpeed = 0.0f;
    float m_fStonedTimer = 0.0f;
    float m_fBetweenHitTimer = 0.0f;
    uint8_t m_u8BetweenHitCount = 0;
    IKHook* m_pThrowTarget = nullptr;
    // Times whipped since the last take; a hero's catch counts it.
    uint8_t m_u8WhipCount = 0;
    // Non-zero: a follower hero may choose this enemy to fight.
    uint8_t m_u8FollowerTargetable = 1;
    CVector3 m_v3FlightStart;
    float m_fFlightTime = 0.0f;
    CKHedgeHopTrailNodeFx* m_pGroundTrail = nullptr;
    FState const* m_pStateTable = nullptr;
    uint8_t m_u8State = 255;
    uint8_t m_u8StateCount = 255;
    FState m_aStates[c_u8StateCount] = {};
    uint8_t m_u8AttackEnd = eStateAttack;  // where an attack whose phases cannot play goes next
    // How far the states that wait on an animation have come, apart from the
    // animation itself (a type may lack it, and the request then falls back).
    bool m_bHitRecovering = false;  // Hit: the recovery (animation 5) has begun
    bool m_bBlockEnding = false;    // Hit, blocked: the end of the block (animation 9) is asked for
    bool m_bStoneReached = false;   // Stoned: the stone (animation 4) is asked for
    bool m_bCaught = false;         // ThrownToHero: the catch (animation 15) has begun

private:
    // A typed view of an object another pointer names, kind-tested again only
    // when that pointer changes: the frame asks for the component, the group
    // and the node many times, and the kind test is a virtual call.
    template <class T>
    struct TKindView
    {
        IKSerializable const* m_pSource = nullptr;
        T* m_pTyped = nullptr;
    };
    mutable TKindView<CKR5EnemyCpnt> m_CpntView;
    mutable TKindView<CKGrpR5Enemy> m_GroupView;
    mutable TKindView<CAnimatedNode> m_NodeView;
    mutable TKindView<CSGLeaf> m_LeafView;

    // What the frame's animation, effect and timer steps share, looked up once
    // after the state machine (which may change them). The public steps make
    // their own and call these.
    struct SFrame
    {
        float m_fDt = 0.0f;
        CKR5EnemyCpnt* m_pCpnt = nullptr;
        CKGrpR5Enemy* m_pGroup = nullptr;
        CAnimatedNode* m_pNode = nullptr;
    };
    static bool IsIdleAnim(uint8_t a_u8Anim)  // 19-21 or 27-29
    {
        return (a_u8Anim >= 19 && a_u8Anim <= 21) || (a_u8Anim >= 27 && a_u8Anim <= 29);
    }
    // In CKHkR5Enemy_Frame.h:
    static inline bool DrawBelow(float a_fProbability);  // a (KRand() & 0xFFFF) / 65535 draw
    static inline bool LoopEndsWithin(CAnimatedNode const& a_rNode, float a_fStep);  // of the node's animation
    inline void UpdateAnim(SFrame const& a_rFrame);
    inline SFrame MakeFrame(IKTime* a_pTime) const;
    inline void UpdateBurn(SFrame const& a_rFrame);
    inline void UpdateAttackCharge(SFrame const& a_rFrame);
    inline void UpdateProtectionRespawn(SFrame const& a_rFrame);
    inline void UpdateBetweenHitCounter(SFrame const& a_rFrame);
    inline void UpdateTipsBonus(SFrame const& a_rFrame);
    CKSound* SoundOf(CKGrpR5Enemy* a_pGroup, unsigned a_uSound) const;  // null past the type's sounds

    uint8_t CallState(uint8_t a_u8State, IKTime* a_pTime, STATE_EVENT a_eEvent, uint8_t a_u8Other);
    // The respawn kinds' frames (rise, fall, walk in), in CKHkR5Enemy_StateFunc.
    uint8_t UpdateRespawnRise(float a_fDt);
    uint8_t UpdateRespawnFall(float a_fDt);
    uint8_t UpdateRespawnWalkIn(float a_fDt);
    // The attack's strike begins (a_bEnter: as the attack starts), and ends
    // into its recovery or Move; a phase the type cannot show is skipped.
    uint8_t StartStrike(bool a_bEnter);
    uint8_t EndStrike();
    void RunStateMachine(IKTime* a_pTime);
    void TellBeaten();  // the profile's beaten-enemy count, once per death

    // The contact scan: the volumes of types 0-3 by type, the thrown body's own volume.
    void UpdateBVCollisionByType();
    void UpdateThrownContact();
    // The contact scan's cases: a receiving volume touched (a deadly or an
    // offensive volume), a body volume pushed.
    void OnReceivingContact(IKBoundingVolume* a_pOther, CVector3 const& a_vContact, ICollision const* a_pPair,
                            bool a_bSecondary);
    void OnBodyContact(IKBoundingVolume* a_pMine, IKBoundingVolume* a_pOther, ICollision const* a_pPair);

    // The Hit state's entry on a pending hit: damage, block, shield, stun;
    // the state to go to (Hit, Stoned or Dead).
    uint8_t EnterHit(IKTime* a_pTime, uint8_t a_u8Former);
    bool BlocksHit(uint8_t a_u8Former) const;
    void LoseShield();
    void PushBack(float a_fDt);  // the push of the last hit, slowing down
    void SwitchStoneFog(bool a_bOn);
    // One of a_u8Count sounds from a_u8First at random; a_bPlaced: in the
    // world (not 2D) and overlapping, as hit and block voices are.
    void PlayVoice(uint8_t a_u8First, uint8_t a_u8Count, bool a_bPitch, bool a_bPlaced);
};
