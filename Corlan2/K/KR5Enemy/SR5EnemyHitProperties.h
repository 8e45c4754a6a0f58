// The record of one blow dealt to an enemy: filled by heroes and by enemies
// used as weapons, kept by the enemy as its last hit. Plain data, zeroed by
// value-initialisation ({}).
#pragma once

#include <cstdint>

class IKHook;
class IKBoundingVolume;

struct SR5EnemyHitProperties
{
    IKHook* m_pAskingEnemy;            // filled by the receiving enemy before it asks; not read after
    IKBoundingVolume* m_pTouchingVolume;
    float m_fPushSpeed;
    float m_fPushDeceleration;         // speed lost per second
    uint8_t m_u8Damage;                // 255: fatal whatever the hit points
    uint8_t m_u8BreaksShields;
    uint8_t m_u8PiercesShields;        // never blocked; always tests the stun
    uint8_t m_u8KillsInFlight;
    uint8_t m_u8FromAbove;
    float m_fStunProbability;          // 0 to 1
};
