// Test helper of the effect service: a service holding the pools a test
// gives, installed in the yellow pages while it lives. Tests only.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"

namespace kfx
{
// The effect service with one pool per effect class given (variant 0), each
// holding the instances given; installed in the yellow pages while it lives.
class CFxPools
{
public:
    struct SPool
    {
        unsigned m_uIdent;
        std::vector<IKFx*> m_Instances;
    };
    explicit CFxPools(std::vector<SPool> const& a_Pools)
    {
        m_Service.m_u8MappingCount = uint8_t(a_Pools.size());
        m_Service.m_pMapping =
            static_cast<CKSrvFx::CMappingindex*>(std::calloc(a_Pools.size(), sizeof(CKSrvFx::CMappingindex)));
        for (size_t i = 0; i < a_Pools.size(); ++i)
        {
            CKSrvFx::CMappingindex& entry = m_Service.m_pMapping[i];
            entry.m_u32Ident = a_Pools[i].m_uIdent;
            entry.m_u8PoolCount = 1;
            entry.m_pPools = static_cast<CKSrvFx::CTypePool*>(std::calloc(1, sizeof(CKSrvFx::CTypePool)));
            entry.m_pPools[0].m_u8Count = uint8_t(a_Pools[i].m_Instances.size());
            entry.m_pPools[0].m_ppInstances =
                static_cast<IKFx**>(std::calloc(a_Pools[i].m_Instances.size(), sizeof(IKFx*)));
            for (size_t k = 0; k < a_Pools[i].m_Instances.size(); ++k)
            {
                entry.m_pPools[0].m_ppInstances[k] = a_Pools[i].m_Instances[k];
            }
        }
        m_Service.PostLoad(eSerializationLevel);
        g_pYellowPages->SetServiceFx(&m_Service);
    }
    ~CFxPools()
    {
        if (g_pYellowPages && g_pYellowPages->GetServiceFx() == &m_Service)
        {
            g_pYellowPages->SetServiceFx(nullptr);
        }
    }
    CFxPools(CFxPools const&) = delete;
    CFxPools& operator=(CFxPools const&) = delete;
    CKSrvFx m_Service;
};

}  // namespace kfx
