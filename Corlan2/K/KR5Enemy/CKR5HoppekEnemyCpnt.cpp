// The hopping enemy's component: its level data and factory row.
#include "Corlan2/K/KR5Enemy/CKR5HoppekEnemyCpnt.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"

void CKR5HoppekEnemyCpnt::Destroy()
{
    CKR5EnemyCpnt::Destroy();
    m_oShockWave.Destroy();
}

int CKR5HoppekEnemyCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (CKR5EnemyCpnt::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // Only the level pass has more to read; the others end with the base's result.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The two floats wait in a local until the shock wave has loaded too, so a failure leaves both
    // shot fields as they were.
    float afShot[2];
    if (!KFileReadExact(a_pFile, afShot, sizeof afShot) || m_oShockWave.Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    m_fWaterShotSpeed = afShot[0];
    m_fWaterShotInterval = afShot[1];
    return 1;
}

K_REGISTER_CLASS(CKR5HoppekEnemyCpnt, CKR5HoppekEnemyCpnt::c_uClassType, CKR5HoppekEnemyCpnt::c_uClassID, 1);
