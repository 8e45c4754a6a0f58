// The tips-bonus configuration of one fight zone, as the enemy group gives
// it to the game manager. A null zone switches tips bonuses off.
#pragma once

#include <cstdint>

class CKGrpFightZone;

struct SFZBonusTipsConfig
{
    static constexpr unsigned c_uStoredBytes = 22;  // the record after its zone reference

    CKGrpFightZone* m_pZone = nullptr;
    float m_fMinDelay = 0.0f;
    float m_fMaxDelay = 0.0f;  // 0 disables the tips bonus
    uint8_t m_au8RewardWeights[4] = {0, 0, 0, 0};
    uint8_t m_au8TipWeights[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint8_t m_u8MinEnemies = 0;
    uint8_t m_u8UseDefaults = 0;
};
