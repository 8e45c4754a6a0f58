// What this game's enemy asks of whatever hit it with message 0x1304: the
// common description and four flag bytes and a factor whose effect is the
// enemy's. The asker owns the record.
#pragma once

#include <cstdint>

#include "Commun/K/KEnemy/KEnemyHitProperties.h"

struct SR5EnemyHitProperties : SHitProperties
{
    uint8_t m_u8FlagA = 0;
    uint8_t m_u8FlagB = 0;
    uint8_t m_u8FlagC = 0;
    uint8_t m_u8FlagD = 0;
    float m_fFactor = 1.0f;
};
