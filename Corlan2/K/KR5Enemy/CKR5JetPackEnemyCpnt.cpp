// The jet pack enemy's component: its level data, completion and factory row.
#include "Corlan2/K/KR5Enemy/CKR5JetPackEnemyCpnt.h"

#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"

int CKR5JetPackEnemyCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (CKR5EnemyCpnt::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The 75 bytes are read at once, so a short file fails before any of these fields changes.
    uint8_t au8Own[c_uOwnBytes];
    if (!KFileReadExact(a_pFile, au8Own, c_uOwnBytes))
    {
        return 0;
    }
    unsigned uAt = 0;
    // Copies the next field and moves on by its size, so the order of the calls is the layout of
    // the record. memcpy is needed because fields after the first single byte are unaligned.
    auto read = [&au8Own, &uAt](auto& a_rValue) {
        std::memcpy(&a_rValue, au8Own + uAt, sizeof a_rValue);
        uAt += sizeof a_rValue;
    };
    // Fourteen floats in record order, 56 bytes, which puts the shot count at offset 56.
    float* const apfFlight[] = {
        &m_fHoverHeight,     &m_fHoverHeightSpread, &m_fHoverClimbSpeed,    &m_fFlyingPropellerSpin,
        &m_fStalledPropellerSpin, &m_fStalledPropellerMinSpin, &m_fStalledPropellerSpinDecel, &m_fCruiseSpeed,
        &m_fCruiseTurnSpeed, &m_fAttackHeight,      &m_fAttackClimbSpeed,   &m_fShotSpeed,
        &m_fAttackRange,     &m_fAttackDuration,
    };
    for (float* pf : apfFlight)
    {
        read(*pf);
    }
    // Has to be read although unused: its 4 bytes move the cursor from 62 to 66, where the stoned
    // fall speed starts.
    float fDropped = 0.0f;
    read(m_u8ShotCount);
    read(m_fShotDelay);
    read(m_u8CircleShotCount);
    read(fDropped);
    read(m_fStonedFallSpeed);
    read(m_fStonedHoverTime);
    read(m_bFlyThrough);
    return 1;
}

int CKR5JetPackEnemyCpnt::PostLoad(ESerializationType)
{
    // Attack 1 is left out and may keep a length of 0.
    for (unsigned k : {0u, 2u})
    {
        SR5EnemyAttack& rAttack = m_aAttacks[k];
        for (uint8_t* pu8 : {&rAttack.m_u8Anticipation, &rAttack.m_u8Recovery})
        {
            if (*pu8 == 0)
            {
                *pu8 = 1;
            }
        }
    }
    return 1;
}

K_REGISTER_CLASS(CKR5JetPackEnemyCpnt, CKR5JetPackEnemyCpnt::c_uClassType, CKR5JetPackEnemyCpnt::c_uClassID, 1);
