// The projectile types' base: its level record and its records' memory.
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

#include <cstdlib>

#include "K/KCore/IKFile.h"

int IKProjectileType::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint8_t u8Capacity = 0;
    uint32_t u32Flags = 0;
    // Both values are read into locals first, so a record cut short leaves the type's members as
    // they were.
    if (!KFileReadExact(a_pFile, &u8Capacity, 1) || !KFileReadExact(a_pFile, &u32Flags, 4))
    {
        return 0;
    }
    m_ui8Capacity = u8Capacity;
    m_ui32Flags = u32Flags;
    m_ui8ActiveCount = 0;
    m_ui64Runtime = 1;
    return 1;
}

// The pointers are cleared after the free, so a second call does nothing: free accepts null.
void IKProjectileType::Destroy()
{
    std::free(m_ppRecords);
    std::free(m_pRecordBuffer);
    m_ppRecords = nullptr;
    m_pRecordBuffer = nullptr;
}
