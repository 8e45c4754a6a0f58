// The game's crumbly zone (2, 263): the common zone that the boss's attacks
// also crack and break, by permissions of their own (zone bits 27 and 28,
// with their initial copies in 29 and 30).
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/CrumblyZone/CKHkCrumblyZone.h"

class CKHkR5CrumblyZone : public CKHkCrumblyZone
{
public:
    static constexpr unsigned c_uClassID = 263;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 16834
    static constexpr unsigned c_uBossIdent = KMakeIdent(2, 254);
    static constexpr uint32_t c_u32BossBreaks = eZoneBit27;
    static constexpr uint32_t c_u32BossCracks = eZoneBit28;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKHkCrumblyZone::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    unsigned MessageProc(unsigned short a_usMessage, void* a_pData) override;  // and 0x99F, 0x9A0
    void Start() override;  // and the boss's permissions from their initial copies
    void ComputeCollision(IKBoundingVolume const* a_pVolume) override;
};
