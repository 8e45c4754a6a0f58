// What an enemy asks of whatever hit it with message 0x1304: two flag bytes,
// the damage and the two knock-back values. The asker owns the record.
#pragma once

#include <cstdint>

struct SR5EnemyHitProperties
{
    uint8_t m_u8FlagA = 0;
    uint8_t m_u8FlagB = 0;
    uint8_t m_u8Damage = 0;
    float m_fKnockBack1 = 0.0f;
    float m_fKnockBack2 = 0.0f;
};
