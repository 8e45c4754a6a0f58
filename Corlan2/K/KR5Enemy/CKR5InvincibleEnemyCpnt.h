// The invincible enemy's component (6, 46): the enemy component with its two
// stomp settings, whether only a fatal blow from above counts as a stomp and
// how many counted stomps kill it. Read from the level data and never written.
#pragma once

#include <cstdint>

#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"

class CKR5InvincibleEnemyCpnt : public CKR5EnemyCpnt
{
public:
    static constexpr unsigned c_uClassID = 46;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 2950

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKR5EnemyCpnt::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    // Level pass: the enemy component's record, then the two settings (a
    // byte each). 0 when the file ends first.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    uint8_t m_bStompFatalOnly = 0;  // only a fatal stomp counts; the others are blocked
    uint8_t m_u8StompsToKill = 0;   // counted stomps that kill; 0 kills at the first
};
