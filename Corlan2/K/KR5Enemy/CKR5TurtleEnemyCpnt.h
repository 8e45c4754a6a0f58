// The turtle formation's component (6, 52): the common enemy component with
// the formation's attack (distance, anticipation, charge, pause), its hit
// points and hero hit-properties entry, its walking animation speed, its
// spears' raise, scale and timing, and the explosion at its death. Read from
// the level data and never written.
#pragma once

#include <cstdint>

#include "Commun/K/KEnemy/CKEnemyCpnt.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"

class CKR5TurtleEnemyCpnt : public CKEnemyCpnt
{
public:
    static constexpr unsigned c_uClassID = 52;
    static constexpr unsigned c_uIdent = KMakeIdent(c_uClassType, c_uClassID);  // 3334
    static constexpr unsigned c_uOwnBytes = 46;  // the record between the common component's and the explosion's

    CKR5TurtleEnemyCpnt() = default;
    CKR5TurtleEnemyCpnt(CKR5TurtleEnemyCpnt const&) = delete;
    CKR5TurtleEnemyCpnt& operator=(CKR5TurtleEnemyCpnt const&) = delete;

    bool IsKindOfClass(unsigned a_uIdent) const override
    {
        return a_uIdent == c_uIdent || CKEnemyCpnt::IsKindOfClass(a_uIdent);
    }
    unsigned GetClassID() const override { return c_uClassID; }
    void Destroy() override;  // the base's, then the explosion's
    // Level pass: the common component's record, the 13 fields (the 13th
    // read and dropped), then the explosion's record. 0 when the file ends
    // first or the explosion's record is refused.
    int Load(IKFile* a_pFile, ESerializationType a_eType) override;

    float m_fAttackDistance = 0.0f;
    float m_fAnticipTime = 0.0f;
    float m_fChargeTime = 0.0f;
    float m_fNoAttackTime = 0.0f;
    float m_fChargeDistance = 0.0f;
    int32_t m_iHitPropsIndex = 0;
    uint8_t m_u8StartHitPoints = 0;
    float m_fMoveAnimSpeed = 0.0f;
    float m_fPilumRaise = 0.0f;
    float m_fPilumScale = 0.0f;
    float m_fPilumOutTime = 0.0f;
    float m_fPilumInTime = 0.0f;
    CKExplosionFxData m_oDeathExplosion;
};
