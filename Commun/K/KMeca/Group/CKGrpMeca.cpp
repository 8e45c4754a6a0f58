// The mechanism group: lockable list, priority keys and the components' update.
#include "Commun/K/KMeca/Group/CKGrpMeca.h"

#include <new>

#include "Commun/K/KMeca/Hook/IKHkMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKModule.h"

// Keeps three arrays for a level's mechanisms: the null-ended lockable list, the priority keys,
// and the components, updated in the order of the record. Load fills the components and the keys,
// PostLoad allocates the lockable list, and mechanisms then enter and leave it through
// AddMecaToList and RemoveMecaToList; before PostLoad or after Destroy an addition is refused. The
// group owns the arrays, not the objects they point to. Destroy leaves the component array alone,
// so the destructor has to free it.
CKGrpMeca::~CKGrpMeca()
{
    FreeComponents();
    FreeKeys();
    delete[] m_ppLockableMecas;
}

void CKGrpMeca::Destroy()
{
    m_pFirstHook = nullptr;
    delete[] m_ppLockableMecas;
    // Nulled because the destructor deletes the same pointer again, and deleting null does
    // nothing.
    m_ppLockableMecas = nullptr;
    m_uiLockableCount = 0;
    FreeKeys();
}

void CKGrpMeca::FreeKeys()
{
    delete[] m_puiPriorityKeys;
    m_puiPriorityKeys = nullptr;
    m_usPriorityCount = 0;
}

void CKGrpMeca::FreeComponents()
{
    delete[] m_ppComponents;
    m_ppComponents = nullptr;
    m_uiComponentCount = 0;
    m_uiComponentCapacity = c_u32InitialComponentCapacity;
}

int CKGrpMeca::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKBaseGroup::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType == eSerializationLevel)
    {
        uint16_t u16Count = 0;
        // The count is tested before anything is freed, so a refused count leaves the earlier
        // components in place.
        if (!KFileReadExact(a_pFile, &u16Count, 2) || !KReferencesFit(a_pFile, u16Count))
        {
            return 0;
        }
        FreeComponents();
        uint32_t const u32Capacity = u16Count ? u16Count : c_u32InitialComponentCapacity;
        // The trailing parentheses set every entry to null.
        m_ppComponents = new (std::nothrow) IKComponent*[u32Capacity]();
        if (!m_ppComponents)
        {
            return 0;
        }
        m_uiComponentCapacity = u32Capacity;
        for (uint32_t i = 0; i < u16Count; ++i)
        {
            // m_uiComponentCount is still 0 here, so Update cannot walk a half-read array; it is
            // set once every reference has been read.
            if (!KReadTypedReference(a_pFile, m_ppComponents[i], eIdentIKComponent))
            {
                FreeComponents();
                return 0;
            }
        }
        m_uiComponentCount = u16Count;
    }
    uint16_t u16Keys = 0;
    // The largest table takes 4 * 65535 = 262140 bytes. A failure here comes before FreeKeys, so
    // the older keys survive it.
    if (!KFileReadExact(a_pFile, &u16Keys, 2) || !KFileHasBytesLeft(a_pFile, 4ull * u16Keys))
    {
        return 0;
    }
    // Every load brings a table of its own: the one before goes.
    FreeKeys();
    if (u16Keys)
    {
        m_puiPriorityKeys = new (std::nothrow) uint32_t[u16Keys];
        if (!m_puiPriorityKeys || !KFileReadExact(a_pFile, m_puiPriorityKeys, 4u * u16Keys))
        {
            FreeKeys();
            return 0;
        }
    }
    m_usPriorityCount = u16Keys;
    return 1;
}

int CKGrpMeca::PostLoad(ESerializationType a_eType)
{
    if (!IKLife::PostLoad(a_eType))
    {
        return 0;
    }
    delete[] m_ppLockableMecas;
    m_ppLockableMecas = new (std::nothrow) IKHkMeca*[c_u32LockableSize]();
    return m_ppLockableMecas ? 1 : 0;
}

void CKGrpMeca::Update(IKTime* a_pTime)
{
    for (uint32_t i = 0; m_ppComponents && i < m_uiComponentCount; ++i)
    {
        // Components of other kinds have no update of their own.
        if (IKComponent* pComponent = m_ppComponents[i]; pComponent && pComponent->IsKindOfClass(IKMecaCpnt::c_uIdent))
        {
            static_cast<IKMecaCpnt*>(pComponent)->Update(a_pTime);
        }
    }
}

bool CKGrpMeca::AddMecaToList(IKHkMeca* a_pMeca)
{
    if (!m_ppLockableMecas || !a_pMeca)
    {
        return false;
    }
    uint32_t i = 0;
    // Stops at the first null, which is also the free place. The search for a duplicate runs
    // before the bound is tested, so a mechanism already listed is accepted even when the list is
    // full.
    for (; i < c_u32LockableSize && m_ppLockableMecas[i]; ++i)
    {
        if (m_ppLockableMecas[i] == a_pMeca)
        {
            return true;
        }
    }
    // The last entry stays null to end the list.
    if (i >= c_u32LockableSize - 1)
    {
        return false;
    }
    m_ppLockableMecas[i] = a_pMeca;
    ++m_uiLockableCount;
    return true;
}

void CKGrpMeca::RemoveMecaToList(IKHkMeca* a_pMeca)
{
    if (!m_ppLockableMecas || !a_pMeca)
    {
        return;
    }
    for (uint32_t i = 0; i < c_u32LockableSize && m_ppLockableMecas[i]; ++i)
    {
        if (m_ppLockableMecas[i] == a_pMeca)
        {
            --m_uiLockableCount;
            // Goes on with the same index and closes the gap: A, B, C without A becomes B, C,
            // null.
            for (; i + 1 < c_u32LockableSize; ++i)
            {
                m_ppLockableMecas[i] = m_ppLockableMecas[i + 1];
            }
            m_ppLockableMecas[c_u32LockableSize - 1] = nullptr;
            return;
        }
    }
}

int32_t CKGrpMeca::GetMecaPriority(unsigned a_uKey) const
{
    // The index is signed so that an empty table starts at -1 and skips the loop. With keys 5, 9,
    // 5 the key 5 gives 2 and 9 gives 1.
    for (int32_t i = int32_t(m_usPriorityCount) - 1; m_puiPriorityKeys && i >= 0; --i)
    {
        if (m_puiPriorityKeys[i] == a_uKey)
        {
            return i;
        }
    }
    return c_i32NoPriority;
}

CKGrpMeca* CKGrpMeca::GetLevelMecaGroup()
{
    IKGameManager const* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    IKSerializable* pGroup = pManager ? pManager->m_apLevelObjects[2] : nullptr;
    // The slot holds a plain IKSerializable, so its class is checked before the cast.
    return pGroup && pGroup->IsKindOfClass(c_uIdent) ? static_cast<CKGrpMeca*>(pGroup) : nullptr;
}
