// The jet pack enemy's component (6, 37): the enemy component with the
// flight (hover height and its spread, climb speeds, cruise speed and turn
// rate), the propeller's spins and the shooting of its two attacks and of
// the fly-through bombing. Read from the level data and never written.
#pragma once

#include <cstdint>

#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"

class CKR5JetPackEnemyCpnt : public CKR5EnemyCpnt
{
public:
    static constexpr unsigned c_uClassID = 37;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 2374
    static constexpr unsigned c_uOwnBytes = 75;  // the record after the enemy component's

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKR5EnemyCpnt::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // Level pass: the enemy component's record, then the 21 fields in member
    // order (the 18th read and dropped). 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;
    // Not the enemy component's: attack 0's and attack 2's anticipation and
    // recovery lengths of 0 become 1.
    int PostLoad(ESerializationType a_eType) override;

    float m_fHoverHeight = 0.0f;
    float m_fHoverHeightSpread = 0.0f;
    float m_fHoverClimbSpeed = 0.0f;
    float m_fFlyingPropellerSpin = 0.0f;
    float m_fStalledPropellerSpin = 0.0f;
    float m_fStalledPropellerMinSpin = 0.0f;
    float m_fStalledPropellerSpinDecel = 0.0f;
    float m_fCruiseSpeed = 0.0f;
    float m_fCruiseTurnSpeed = 0.0f;
    float m_fAttackHeight = 0.0f;
    float m_fAttackClimbSpeed = 0.0f;
    float m_fShotSpeed = 0.0f;
    float m_fAttackRange = 0.0f;
    float m_fAttackDuration = 0.0f;
    uint8_t m_u8ShotCount = 0;
    float m_fShotDelay = 0.0f;
    uint8_t m_u8CircleShotCount = 0;
    float m_fStonedFallSpeed = 0.0f;
    float m_fStonedHoverTime = 0.0f;
    uint8_t m_bFlyThrough = 0;
};
