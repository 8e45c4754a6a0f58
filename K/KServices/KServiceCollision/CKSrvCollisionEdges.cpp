// The collision service's ground edges: ray ids, the collection of candidate
// edges into the scratch pad, the crossing query and the slides.
#include <cstdint>

#include "K/KCore/CGround.h"
#include "K/KCore/CKKluster.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"

void CKSrvCollision::AdvanceRayID()
{
    if (m_ui16CurrentRayId >= c_ui16LastRayId)
    {
        ResetAllMeshRayID();
        m_ui16CurrentRayId = 1;
    }
    else
    {
        ++m_ui16CurrentRayId;
    }
}

void CKSrvCollision::ResetAllMeshRayID()
{
    CKLevel const* pLevel = g_pYellowPages ? g_pYellowPages->GetCurrentLevel() : nullptr;
    for (CKSector* pSector = pLevel ? pLevel->GetNextLoadedSectorReverse(nullptr) : nullptr; pSector;
         pSector = pLevel->GetNextLoadedSectorReverse(pSector))
    {
        for (CKMeshKluster* pKluster = pSector->m_pMeshKlusters; pKluster; pKluster = pKluster->m_pNext)
        {
            for (uint16_t i = 0; i < pKluster->m_ui16NbGrounds; ++i)
            {
                if (CGround* pGround = pKluster->m_ppGrounds[i])
                {
                    pGround->m_ui16RayId = 0;
                }
            }
            for (uint16_t i = 0; i < pKluster->m_ui16NbWalls; ++i)
            {
                if (CWall* pWall = pKluster->m_ppWalls[i])
                {
                    pWall->m_ui16RayId = 0;
                }
            }
            for (uint16_t i = 0; i < pKluster->m_ui16NbOthers; ++i)
            {
                IKSerializable* pOther = pKluster->m_ppOthers[i];
                if (pOther && pOther->IsKindOfClass(ICollisionMesh::c_uIdent))
                {
                    static_cast<ICollisionMesh*>(pOther)->m_ui16RayId = 0;
                }
            }
        }
    }
}
