// The record of one blow dealt to one of the game's enemies: filled by
// heroes (message 0x1304), by the level potion and by enemies used as
// weapons, kept by the enemy as its last hit. It is the common hit
// description (the asking enemy and its touching volume, filled by the
// receiver before it asks and not read afterwards; knock-back 1, the push
// speed at the start of the push-back; knock-back 2, the speed it loses per
// second; the damage, 255 fatal whatever the hit points) and the game's four
// switches and stun probability. The asker owns the record.
#pragma once

#include <cstdint>

#include "Commun/K/KEnemy/KEnemyHitProperties.h"

struct SR5EnemyHitProperties : SHitProperties
{
    uint8_t m_u8BreaksShields = 0;   // a blocked blow takes a shield of kind 1 or 2 away
    uint8_t m_u8PiercesShields = 0;  // never blocked; always tests the stun
    uint8_t m_u8KillsInFlight = 0;   // kills an enemy flying toward a hero
    uint8_t m_u8FromAbove = 0;       // shield kinds 1 and 3 do not block it
    float m_fStunProbability = 1.0f; // 0 to 1
};
