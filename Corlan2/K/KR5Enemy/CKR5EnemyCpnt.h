// The enemy component (6, 36): the tuning of one enemy type, shared by every
// hook of that type (hit points, size, shield, the three attacks, stun,
// throw and death behaviour, idles, effects). Read from the level data and
// never written by the enemies.
#pragma once

#include <cstdint>

#include "Commun/K/KEnemy/CKEnemyCpnt.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKHedgeHopTrailNodeFx.h"

// One attack: 25 bytes in the file, in member order.
struct SR5EnemyAttack
{
    float m_fRange = 0.0f;
    uint8_t m_u8Anticipation = 0;  // in the group's time units; 0: none
    uint8_t m_u8Recovery = 0;      // in time units; 0: none
    int32_t m_i32HitProperties = 0;
    uint8_t m_u8Enabled = 0;
    uint8_t m_au8Open[3] = {0, 0, 0};  // anticipation, strike, recovery: the shield is open
    uint8_t m_u8CancelOnDistance = 0;
    float m_fCancelDistance = 0.0f;
    uint8_t m_u8HasMinimum = 0;
    float m_fMinimum = 0.0f;
    uint8_t m_u8LandingRecovery = 0;
};

// One pop-in point: (time as a fraction of the pop-in time, scale).
struct SR5PopPoint
{
    float m_fTime = 0.0f;
    float m_fScale = 0.0f;
};

class CKR5EnemyCpnt : public CKEnemyCpnt
{
public:
    static constexpr unsigned c_uClassType = 6;
    static constexpr unsigned c_uClassID = 36;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 2310
    static constexpr unsigned c_uFixedBytes = 176;   // the record before the skid trail's
    static constexpr unsigned c_uAttackOffset = 56;  // of the attacks within it
    static constexpr unsigned c_uAttackBytes = 25;
    static constexpr uint32_t c_u32MaxPopPoints = 4096;

    CKR5EnemyCpnt() = default;
    CKR5EnemyCpnt(CKR5EnemyCpnt const&) = delete;
    CKR5EnemyCpnt& operator=(CKR5EnemyCpnt const&) = delete;
    ~CKR5EnemyCpnt() override;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKEnemyCpnt::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // the effect records', then the pop points
    // Level pass: the base record, then the fields in member order, the
    // three effect records and the pop points. 0, the pop points freed, when
    // the file ends first or the pop count is past 4096 or the bytes left.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    int PostLoad(ESerializationType) override { return 1; }
    int RecursiveRegistration(ESerializationType a_eType) override;  // the explosions' sounds and vibrations

    float GetStonedTime() const;  // plus the bonus with the profile's skill 7
    SR5PopPoint const* GetPopOscillation() const { return m_pPopPoints; }

    uint8_t m_u8HitPoints = 0;
    float m_fHeight = 0.0f;
    float m_fMoveTrailSpeed = 0.0f;
    uint32_t m_u32TrailColor = 0;
    float m_fPitchLow = 0.0f;
    float m_fPitchHigh = 0.0f;
    uint8_t m_u8Reserved0 = 0;
    uint8_t m_u8IdleVariation = 0;
    float m_fVariationProbability = 0.0f;
    uint8_t m_u8SpecialIdle = 0;
    uint8_t m_u8IdleLoopCount = 0;
    uint8_t m_u8ShieldKind = 0;  // 0 none, 1 side, 2 top, 3 side and 4 top not lost by damage
    uint8_t m_u8Reserved1 = 0;
    uint8_t m_u8BonusKind = 0;
    uint8_t m_u8OffensiveWalk = 0;
    uint8_t m_u8OffensiveRun = 0;
    float m_fDelayAfterAttack = 0.0f;
    float m_fAttack1Charge = 0.0f;
    uint8_t m_u8JumpAttack = 0;
    uint8_t m_u8ChaseWithoutShield = 0;
    float m_fJumpStopDistance = 0.0f;
    float m_fAttack0Charge = 0.0f;
    float m_fGuardRadius = 0.0f;
    SR5EnemyAttack m_aAttacks[3];
    float m_fStonedTime = 0.0f;
    float m_fReserved2 = 0.0f;
    uint8_t m_u8HitsWhileStoned = 0;
    float m_fHitRecovery = 0.0f;
    float m_fEjectGravity = 0.0f;
    float m_fEjectSpeed = 0.0f;
    float m_fThrowOvershoot = 0.0f;
    float m_fThrowArcHeight = 0.0f;
    float m_fThrowFlightSpeed = 0.0f;
    float m_fThrownSpeed = 0.0f;
    float m_fFlatteningAngle = 0.0f;
    float m_fSkidHeight = 0.0f;
    CKHedgeHopTrailFxData m_SkidTrail;
    float m_fRiseSpeed = 0.0f;
    float m_fRiseDustRadius = 0.0f;
    float m_fFallGravity = 0.0f;
    CKExplosionFxData m_CrashExplosion;
    CKExplosionFxData m_LostShieldExplosion;
    float m_fShieldRegrowTime = 0.0f;
    float m_fShieldPopInTime = 0.0f;
    uint32_t m_u32PopPointCount = 0;

    float m_fStonedTimeBonus = 0.0f;  // half the stoned time, whatever the profile
    SR5PopPoint* m_pPopPoints = nullptr;  // owned (malloc); null for no point

private:
    void FreePopPoints();
};
