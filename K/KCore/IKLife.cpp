// Life loading and sector validity.
#include "K/KCore/IKLife.h"

#include "K/KCore/IKFile.h"
#include "K/KBasic/KReference.h"

// Restores a life's flags, sector and next-life link from level data, and tracks whether its
// sector is loaded. PostLoad marks the sector as not loaded, SectorLoaded clears the mark and
// SectorUnload sets it again, the last two only for the life's own sector number. The hook and
// group variants run this load first and then read one more reference, so the order of calls is
// the order of the data.
int IKLife::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    m_i32LockCount = 0;
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t u32Flags = 0;
    int32_t i32Sector = 0;
    IKSerializable* pNext = nullptr;
    if (!KFileReadExact(a_pFile, &u32Flags, sizeof u32Flags) || !KFileReadExact(a_pFile, &i32Sector, sizeof i32Sector) ||
        !KReadReference(a_pFile, pNext))
    {
        return 0;
    }
    auto* pNextLife = KCastOfClass<IKLife>(pNext);
    if (pNext && !pNextLife)
    {
        return 0;  // the data names an object that is not a life
    }
    // Reached only when all reads and the cast succeeded, so a failed load leaves these three
    // members as they were; the lock count is already zero by then.
    m_u32Flags = u32Flags;
    m_i32Sector = i32Sector;
    m_pNextUpdatableLife = pNextLife;
    return 1;
}

int IKLife::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        m_u32Flags |= eLifeSectorNotLoaded;
    }
    return 1;
}

void IKLife::SectorLoaded(int a_iSector)
{
    if (a_iSector == m_i32Sector)
    {
        m_u32Flags &= ~eLifeSectorNotLoaded;
        SectorNowValid();
    }
}

void IKLife::SectorUnload(int a_iSector)
{
    if (a_iSector == m_i32Sector)
    {
        // The callback runs before the bit is set, so it still sees the sector as loaded, just as
        // SectorNowValid does.
        SectorNowInvalid();
        m_u32Flags |= eLifeSectorNotLoaded;
    }
}

void IKLife::RecursiveRegisterObject(ESerializationType a_eType, IKSerializable* a_pObject)
{
    if (a_pObject)
    {
        a_pObject->RecursiveRegistration(a_eType);
    }
}

int IKHookLife::HookLifeBasicRegistration(ESerializationType a_eType)
{
    RecursiveRegisterObject(a_eType, m_pHook);
    return 1;
}

int IKHookLife::HookLifeBasicLoad(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKLife::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    // The conditional binds last: outside level data the result is 1 without reading a reference.
    return a_eType != eSerializationLevel || KReadReference(a_pFile, m_pHook) ? 1 : 0;
}

int IKGroupLife::GroupLifeBasicRegistration(ESerializationType a_eType)
{
    RecursiveRegisterObject(a_eType, m_pGroup);
    return 1;
}

int IKGroupLife::GroupLifeBasicLoad(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IKLife::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    return a_eType != eSerializationLevel || KReadReference(a_pFile, m_pGroup) ? 1 : 0;
}
