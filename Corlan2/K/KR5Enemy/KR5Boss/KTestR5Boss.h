// Writers of the boss's own records (the engine saves none of them), on top
// of the arena's. Tests and the malformed-input harness only.
#pragma once

#include <cstring>

#include "Corlan2/K/KR5Enemy/KR5Boss/CKR5BossSequence.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/Grid/KTestR5BossGrid.h"

namespace kr5boss
{
// The 102-byte sequence record in file order (the reserved words as given).
inline std::vector<uint8_t> SequenceRecord(CKR5BossSequence const& a_S, uint32_t a_u32Reserved = 0)
{
    std::vector<uint8_t> bytes;
    auto Put = [&bytes](auto a_Value) {
        uint8_t au8[sizeof a_Value];
        std::memcpy(au8, &a_Value, sizeof a_Value);
        bytes.insert(bytes.end(), au8, au8 + sizeof a_Value);
    };
    Put(a_S.m_u32Flags);
    Put(a_S.m_fLyingTime);
    Put(a_S.m_fRidingTime);
    Put(a_S.m_fAttackWait);
    for (float f : {a_S.m_fPunchAimSpeed, a_S.m_fDoublePunchAimSpeed, a_S.m_fJumpAirTime, a_S.m_fProjectileWait,
                    a_S.m_fFireBallChargeTime, a_S.m_fFireBallShotInterval, a_S.m_fFireBallAimSpeed})
    {
        Put(f);
    }
    Put(a_S.m_u32FireBallShotCount);
    for (float f : {a_S.m_fFireBallProjectileValue, a_S.m_fChainTurnSpeed, a_S.m_fChainHalfSpan,
                    a_S.m_fChainSweepSpeed, a_S.m_fChainShotInterval, a_S.m_fChainProjectileValue})
    {
        Put(f);
    }
    Put(a_u32Reserved);
    Put(a_S.m_u32ChargeLength);
    Put(a_S.m_fChargeStartSpeed);
    Put(a_S.m_fChargeMaxSpeed);
    Put(a_S.m_fChargeAcceleration);
    Put(a_u32Reserved);
    bytes.insert(bytes.end(), a_S.m_au8Weights, a_S.m_au8Weights + 6);
    return bytes;
}

inline bool WriteSequence(IKFile* a_pFile, CKR5BossSequence const& a_S)
{
    std::vector<uint8_t> const bytes = SequenceRecord(a_S);
    return a_pFile->Write(bytes.data(), unsigned(bytes.size())) == bytes.size();
}
}  // namespace kr5boss
