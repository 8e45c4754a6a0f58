// The record of one blow dealt to an enemy: filled by heroes, by the level
// potion and by enemies used as weapons (message 0x1304), kept by the enemy
// as its last hit. The asker owns the record.
#pragma once

#include <cstdint>

class IKHook;
class IKBoundingVolume;

struct SR5EnemyHitProperties
{
    IKHook* m_pAskingEnemy = nullptr;  // filled by the receiving enemy before it asks; not read after
    IKBoundingVolume* m_pTouchingVolume = nullptr;
    float m_fPushSpeed = 0.0f;
    float m_fPushDeceleration = 0.0f;  // speed lost per second
    uint8_t m_u8Damage = 0;            // 255: fatal whatever the hit points
    uint8_t m_u8BreaksShields = 0;
    uint8_t m_u8PiercesShields = 0;    // never blocked; always tests the stun
    uint8_t m_u8KillsInFlight = 0;
    uint8_t m_u8FromAbove = 0;
    float m_fStunProbability = 0.0f;   // 0 to 1
};
