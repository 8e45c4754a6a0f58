// The enemy component's level data and factory row.
#include "Commun/K/KEnemy/CKEnemyCpnt.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"

int CKEnemyCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The value is read into a local and stored once the move component has loaded too, so a
    // failed load leaves m_u32Value as it was.
    uint32_t u32Value = 0;
    if (!KFileReadExact(a_pFile, &u32Value, 4) || m_Move.Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    m_u32Value = u32Value;
    return 1;
}

K_REGISTER_CLASS(CKEnemyCpnt, CKEnemyCpnt::c_uClassType, CKEnemyCpnt::c_uClassID, 1);
