// The invincible enemy's component: its level data and factory row.
#include "Corlan2/K/KR5Enemy/CKR5InvincibleEnemyCpnt.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"

int CKR5InvincibleEnemyCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (CKR5EnemyCpnt::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // Other passes must not read on, since the two bytes belong to the level record alone.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Read into a local first, so a file that ends here leaves both settings unchanged.
    uint8_t au8Stomp[2];
    if (!KFileReadExact(a_pFile, au8Stomp, sizeof au8Stomp))
    {
        return 0;
    }
    m_bStompFatalOnly = au8Stomp[0];
    m_u8StompsToKill = au8Stomp[1];
    return 1;
}

K_REGISTER_CLASS(CKR5InvincibleEnemyCpnt, CKR5InvincibleEnemyCpnt::c_uClassType, CKR5InvincibleEnemyCpnt::c_uClassID,
                 1);
