// The archer's component: its level data and factory row.
#include "Corlan2/K/KR5Enemy/CKR5ArcherEnemyCpnt.h"

#include <cstdlib>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"

CKR5ArcherEnemyCpnt::~CKR5ArcherEnemyCpnt()
{
    FreeFireTimes();
}

void CKR5ArcherEnemyCpnt::FreeFireTimes()
{
    std::free(m_afFireTimes.m_pData);
    m_afFireTimes.m_pData = nullptr;
    m_afFireTimes.m_u32Capacity = 1;
    m_afFireTimes.m_u32Count = 0;
}

void CKR5ArcherEnemyCpnt::Destroy()
{
    CKR5EnemyCpnt::Destroy();
    FreeFireTimes();
}

int CKR5ArcherEnemyCpnt::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        FreeFireTimes();  // only the level pass carries them: another keeps the level's
    }
    if (CKR5EnemyCpnt::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &m_fArrowSpeed, 4) || !KFileReadExact(a_pFile, &u32Count, 4))
    {
        return 0;
    }
    // The count sizes an allocation: it must fit both the cap and the bytes left.
    uint64_t const u64Bytes = uint64_t(u32Count) * sizeof(float);
    if (u32Count > c_u32MaxFireTimes || !KFileHasBytesLeft(a_pFile, u64Bytes))
    {
        return 0;
    }
    uint32_t const u32Capacity = u32Count > 0 ? u32Count : 1;
    m_afFireTimes.m_pData = static_cast<float*>(std::malloc(size_t(u32Capacity) * sizeof(float)));
    if (!m_afFireTimes.m_pData || (u32Count > 0 && !KFileReadExact(a_pFile, m_afFireTimes.m_pData, unsigned(u64Bytes))))
    {
        FreeFireTimes();
        return 0;
    }
    m_afFireTimes.m_u32Capacity = u32Capacity;
    m_afFireTimes.m_u32Count = u32Count;
    return 1;
}

K_REGISTER_CLASS(CKR5ArcherEnemyCpnt, CKR5ArcherEnemyCpnt::c_uClassType, CKR5ArcherEnemyCpnt::c_uClassID, 1);
