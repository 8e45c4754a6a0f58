// What a hero sends with message 0x0C32 to whatever hit it, which fills it in:
// the hero, the hitting volume, three hit values, the hit position and two bytes.
#pragma once

#include <cstdint>

#include "K/KBasic/CVector3.h"

class IKBoundingVolume;
class IKHkHero;

struct SHeroHitProperties
{
    IKHkHero* m_pHero = nullptr;
    IKBoundingVolume* m_pVolume = nullptr;
    float m_afValues[3] = {0.0f, 0.0f, 0.0f};
    CVector3 m_vHitPosition;
    uint8_t m_u8Byte0 = 0;
    uint8_t m_u8Byte1 = 0;
};
