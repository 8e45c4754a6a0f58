// The hopping enemy's component (6, 64): the enemy component with its water
// shot (launch speed, interval) and the shock wave it sends out after its
// jump. Read from the level data and never written.
#pragma once

#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"

class CKR5HoppekEnemyCpnt : public CKR5EnemyCpnt
{
public:
    static constexpr unsigned c_uClassID = 64;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 4102

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKR5EnemyCpnt::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // the base's, then the shock wave's curves
    // Level pass: the enemy component's record, the shot speed and interval,
    // then the shock wave's record. 0 when the file ends first or the shock
    // wave's record is refused.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    float m_fWaterShotSpeed = 0.0f;
    float m_fWaterShotInterval = 0.0f;
    CKShockWaveFxData m_oShockWave;
};
