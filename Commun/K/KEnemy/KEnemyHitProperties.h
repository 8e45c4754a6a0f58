// What an enemy asks of whatever hit it (messages 0x0403 and 0x1303): the
// asker owns the record and fills in the hook hit and the volume that hit
// it; the hitter answers the knock-back values and the damage.
#pragma once

#include <cstdint>

class IKBoundingVolume;
class IKHook;

struct SHitProperties
{
    IKHook* m_pHook = nullptr;                // the hook that is hit
    IKBoundingVolume* m_pVolume = nullptr;    // the volume that hit it
    float m_fKnockBack1 = 0.0f;
    float m_fKnockBack2 = 0.0f;
    uint8_t m_u8Damage = 0;                   // 255: kill
};
