// The turtle formation's component: its level data and factory row.
#include "Corlan2/K/KR5Enemy/CKR5TurtleEnemyCpnt.h"

#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"

void CKR5TurtleEnemyCpnt::Destroy()
{
    CKEnemyCpnt::Destroy();
    m_oDeathExplosion.Destroy();
}

int CKR5TurtleEnemyCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (CKEnemyCpnt::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Holds ten floats, the hit-properties index and two single bytes, 46 in all. Reading them at
    // once leaves the file at the start of the explosion's record.
    uint8_t au8Own[c_uOwnBytes];
    if (!KFileReadExact(a_pFile, au8Own, c_uOwnBytes))
    {
        return 0;
    }
    unsigned uAt = 0;
    // Takes the fields one after another, so the calls below must keep the record's order.
    auto read = [&au8Own, &uAt](auto& a_rValue) {
        std::memcpy(&a_rValue, au8Own + uAt, sizeof a_rValue);
        uAt += sizeof a_rValue;
    };
    uint8_t u8Dropped = 0;
    read(m_fAttackDistance);
    read(m_fAnticipTime);
    read(m_fChargeTime);
    read(m_fNoAttackTime);
    read(m_fChargeDistance);
    read(m_iHitPropsIndex);
    read(m_u8StartHitPoints);
    read(m_fMoveAnimSpeed);
    read(m_fPilumRaise);
    read(m_fPilumScale);
    read(m_fPilumOutTime);
    read(m_fPilumInTime);
    read(u8Dropped);
    // By now the fields above are already set, so a refused explosion returns 0 with them filled
    // in; the result, not the fields, tells whether the load worked.
    return m_oDeathExplosion.Load(a_pFile, a_eType) == 1 ? 1 : 0;
}

K_REGISTER_CLASS(CKR5TurtleEnemyCpnt, CKR5TurtleEnemyCpnt::c_uClassType, CKR5TurtleEnemyCpnt::c_uClassID, 1);
