// The game's bonus pool (4, 91): the common pool's spawning and catching,
// with the game's rules on top: which player operation a caught bonus of
// the pool's kind runs, which grounds a bonus may rest on, that no potion is
// picked up while one runs, and that Grummet's potion goes to Corlan.
#pragma once

#include <cstdint>

#include "Commun/K/KBonus/CKGrpBonusPool.h"

class CKR5GameManager;

class CKGrpR5BonusPool : public CKGrpBonusPool
{
public:
    static constexpr unsigned c_uClassType = 4;
    static constexpr unsigned c_uClassID = 91;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 5828
    static constexpr uint8_t c_u8DiamondBeaconKind = 33;
    // Ground property bits on which no bonus rests (2, 3 and 4).
    static constexpr uint32_t c_u32RefusedGroundBits = 0x1C;

    // The bonus kinds, as the pool record's first value names them.
    enum EKind : uint32_t
    {
        eKindPotion = 1,
        eKindHelmet = 2,
        eKindMegaHelmet = 3,
        eKindDiamondHelmet = 4,
        eKindMultiplier = 5,
        eKindMegaMultiplier = 6,
        eKindHealth = 7,
        eKindShield = 8,
    };

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKGrpBonusPool::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassType() const override { return c_uClassType; }
    unsigned GetClassID() const override { return c_uClassID; }

    bool IsGroundOK(CGroundContactDatasInOut const* a_pGround) override;  // a ground without bits 2-4
    bool IsCatcherAllowedToCatch(IKHook* a_pHook) override;  // a potion only while none runs
    IKHook* IsCatcherChanged(IKHook* a_pHook) override;      // a potion caught by Grummet: Corlan
    void ApplyEffect(IKHook* a_pHook) override;               // the player operation of the kind

private:
    static CKR5GameManager* GameManager();
};
