// The spawn manager: its pools and parameter sets from the level, and the
// game's and the sectors' starts and stops handed on to them.
#include "K/KModules/KGL/Main/CSpawnManager.h"

#include <cstdlib>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Main/CKSpawnPool.h"
#include "K/KModules/KGL/Main/CKSpawnPoolParams.h"
#include "K/KModules/KGL/Main/CRenderer.h"

// Keeps two arrays of pointers, pools and parameter sets, which it allocates itself while the
// objects they point to are only referenced. InitializeManager makes room for parameter sets, and
// a level load then replaces the pools and refills the sets. PreUpdate, Stop and PreSectorLoaded
// walk the arrays by their counts and skip null entries, which a load accepts.
K_REGISTER_CLASS(CSpawnManager, 13, 46, 1);

namespace
{
// Count references of the kind a_uIdent into a new array (null entries
// allowed); false on bad data, nothing allocated.
template <class T>
bool SpawnManagerReadRun(IKFile* a_pFile, uint32_t a_u32Count, unsigned a_uIdent, T**& a_rppOut)
{
    // Cleared first, so that each false return leaves the caller with null and nothing to free.
    a_rppOut = nullptr;
    if (a_u32Count == 0)
    {
        return true;
    }
    if (!KReferencesFit(a_pFile, a_u32Count))
    {
        return false;
    }
    auto** ppRead = static_cast<IKSerializable**>(std::calloc(a_u32Count, sizeof(IKSerializable*)));
    auto** ppOut = static_cast<T**>(std::calloc(a_u32Count, sizeof(T*)));
    bool bRead = ppRead && ppOut && KReadReferences(a_pFile, ppRead, a_u32Count);
    // A null reference is kept as a null entry; a reference that is set but not of the wanted kind
    // ends the loop and fails the whole run.
    for (uint32_t i = 0; bRead && i < a_u32Count; ++i)
    {
        ppOut[i] = KReferenceOfKind<T>(ppRead[i], a_uIdent);
        bRead = ppOut[i] || !ppRead[i];
    }
    std::free(ppRead);
    if (!bRead)
    {
        std::free(ppOut);
        return false;
    }
    a_rppOut = ppOut;
    return true;
}
}  // namespace

CSpawnManager::~CSpawnManager()
{
    std::free(m_vpPools);
    std::free(m_vpParams);
}

void CSpawnManager::InitializeManager()
{
    std::free(m_vpParams);
    m_vpParams = static_cast<CKSpawnPoolParams**>(std::calloc(2, sizeof(CKSpawnPoolParams*)));
    m_ui32ParamsCapacity = m_vpParams ? 2 : 0;
    m_ui32NbParams = 0;
}

void CSpawnManager::Destroy()
{
    IRendableObject::Destroy();
    // The parameter array and its capacity are kept for a later load; only its count drops to 0,
    // and the destructor frees it.
    std::free(m_vpPools);
    m_vpPools = nullptr;
    m_ui32NbPools = 0;
    m_ui32NbParams = 0;
}

int CSpawnManager::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IRendableObject::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint32_t u32Pools = 0;
    CKSpawnPool** ppPools = nullptr;
    if (!KFileReadExact(a_pFile, &u32Pools, 4) ||
        !SpawnManagerReadRun(a_pFile, u32Pools, CKSpawnPool::c_uIdent, ppPools))
    {
        return 0;
    }
    // The old array is freed only now that the new run has been read whole.
    std::free(m_vpPools);
    m_vpPools = ppPools;
    m_ui32NbPools = u32Pools;
    uint32_t u32Params = 0;
    CKSpawnPoolParams** ppParams = nullptr;
    if (!KFileReadExact(a_pFile, &u32Params, 4) ||
        !SpawnManagerReadRun(a_pFile, u32Params, CKSpawnPoolParams::c_uIdent, ppParams))
    {
        return 0;
    }
    // Two sets fit the room made by InitializeManager. Three give (3 + 2) & ~1 = 4 and four give
    // 6. A null array is allocated even for a count of 0, with room for 2.
    if (u32Params > m_ui32ParamsCapacity || !m_vpParams)
    {
        // The smallest even capacity above the count.
        uint32_t const u32Capacity = (u32Params + 2) & ~1u;
        auto** ppGrown =
            static_cast<CKSpawnPoolParams**>(std::realloc(m_vpParams, size_t(u32Capacity) * sizeof(CKSpawnPoolParams*)));
        // A failed realloc leaves the old block valid, so m_vpParams and its capacity still agree
        // and only the temporary run is freed.
        if (!ppGrown)
        {
            std::free(ppParams);
            return 0;
        }
        m_vpParams = ppGrown;
        m_ui32ParamsCapacity = u32Capacity;
    }
    for (uint32_t i = 0; i < u32Params; ++i)
    {
        m_vpParams[i] = ppParams[i];
    }
    m_ui32NbParams = u32Params;
    std::free(ppParams);
    return 1;
}

void CSpawnManager::PreUpdate(IKTime* a_pTime)
{
    for (uint32_t i = 0; i < m_ui32NbParams; ++i)
    {
        CKSpawnPoolParams* p = m_vpParams[i];
        if (p && (p->m_ui32ParamsFlags & CKSpawnPoolParams::eFlagCreateRecords))
        {
            p->PreUpdate(a_pTime);
        }
    }
}

bool CSpawnManager::CanBeUpdated()
{
    // Without a renderer nothing can be suspended, so the answer is true.
    return !(g_pRenderer && (g_pRenderer->m_ui32Flags & CRenderer::eFlag3DSuspended));
}

void CSpawnManager::Stop()
{
    for (uint32_t i = 0; i < m_ui32NbPools; ++i)
    {
        if (m_vpPools[i])
        {
            m_vpPools[i]->Stop();
        }
    }
}

void CSpawnManager::PreSectorLoaded(int a_iSector)
{
    for (uint32_t i = 0; i < m_ui32NbPools; ++i)
    {
        if (m_vpPools[i])
        {
            m_vpPools[i]->PreSectorLoaded(a_iSector);
        }
    }
}
