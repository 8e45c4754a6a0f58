// One phase of the boss fight as data: which attacks the boss may use and how
// often, its waits, and the timings, speeds and counts of each attack. The
// boss draws its next attack here, weighted and filtered by the leader's cell.
// Holds no state between draws; a draw allocates nothing.
#pragma once

#include <cstdint>

#include "K/KCore/IKBaseClass.h"
#include "K/KServices/KServicePathFinding/PFGrid/CPFGrid.h"

class CKR5BossCell;
class CKR5BossGrid;

class CKR5BossSequence : public IKSerializable
{
public:
    static constexpr unsigned c_uClassType = 12;
    static constexpr unsigned c_uClassID = 218;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 13964
    static constexpr unsigned c_uRecordSize = 102;
    static constexpr uint8_t c_u8NoAttack = 255;

    // The attack kinds, as the weights and the boss's choices number them.
    enum EAttack : uint8_t
    {
        eAttackPunch = 1,
        eAttackDoublePunch = 2,
        eAttackPicked = 3,
        eAttackJump = 4,
        eAttackFireBall = 5,
        eAttackChain = 6,
    };
    enum EFlag : uint32_t
    {
        eFlagWalk = 0x01,
        eFlagPunch = 0x02,
        eFlagDoublePunch = 0x04,
        eFlagPicked = 0x08,
        eFlagFireBall = 0x10,  // also the jump's entry in the weighted draw
        eFlagChain = 0x20,
        eFlagJump = 0x40,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || IKSerializable::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override {}
    int RecursiveRegistration(ESerializationType) override { return 1; }
    int Save(IKFile*, ESerializationType) override { return 1; }
    // Type 0: the 102-byte record; 0, the sequence unchanged, when it is short.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    // Weights of kinds 1 to 4 (5 and 6) both flagged here and allowed by the cell's word.
    uint32_t GetTotalFrequencyWithCellFlags(CKR5BossCell const* a_pCell) const;
    uint32_t GetTotalProjectileFrequencyWithCellFlags(CKR5BossCell const* a_pCell) const;
    // Kind 1 to 4, or 255: a weighted draw among the attacks the cell, the
    // distance a_fDistance against the ranges and the cells ahead allow.
    uint8_t GetRandomAttack(CKR5BossCell const* a_pCell, float a_fDistance, CKR5BossGrid const* a_pGrid,
                            CPFCellIndex a_BossCell, float const (&a_afRanges)[3], uint8_t a_u8Direction) const;
    // The same with the random value r (0 to 65535) given.
    uint8_t GetRandomAttack(CKR5BossCell const* a_pCell, float a_fDistance, CKR5BossGrid const* a_pGrid,
                            CPFCellIndex a_BossCell, float const (&a_afRanges)[3], uint8_t a_u8Direction,
                            uint16_t a_u16R) const;
    uint8_t GetRandomProjectileAttack(CKR5BossCell const* a_pCell) const;  // 5, 6 or 255
    uint8_t GetRandomProjectileAttack(CKR5BossCell const* a_pCell, uint16_t a_u16R) const;

private:
    // a_i32R below 0: r is drawn from KRand once an attack qualifies.
    uint8_t DrawAttack(CKR5BossCell const* a_pCell, float a_fDistance, CKR5BossGrid const* a_pGrid,
                       CPFCellIndex a_BossCell, float const (&a_afRanges)[3], uint8_t a_u8Direction,
                       int32_t a_i32R) const;

public:
    uint32_t m_u32Flags = 0;
    float m_fAttackWait = 0.0f;
    float m_fLyingTime = 0.0f;
    float m_fRidingTime = 0.0f;
    float m_fPunchAimSpeed = 0.0f;
    float m_fDoublePunchAimSpeed = 0.0f;
    float m_fJumpAirTime = 0.0f;
    float m_fProjectileWait = 0.0f;
    float m_fFireBallChargeTime = 0.0f;
    float m_fFireBallShotInterval = 0.0f;
    float m_fFireBallAimSpeed = 0.0f;
    uint32_t m_u32FireBallShotCount = 0;
    float m_fFireBallProjectileValue = 0.0f;
    float m_fChainTurnSpeed = 0.0f;
    float m_fChainHalfSpan = 0.0f;  // degrees on each side of the leader
    float m_fChainSweepSpeed = 0.0f;
    float m_fChainShotInterval = 0.0f;
    float m_fChainProjectileValue = 0.0f;
    uint32_t m_u32ChargeLength = 0;  // cells
    float m_fChargeStartSpeed = 0.0f;
    float m_fChargeMaxSpeed = 0.0f;
    float m_fChargeAcceleration = 0.0f;
    uint8_t m_au8Weights[6] = {};  // kinds 1 to 6
};
