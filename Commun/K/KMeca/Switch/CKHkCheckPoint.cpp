// The checkpoint: its record, the offer to facing leaders and the save request.
#include "Commun/K/KMeca/Switch/CKHkCheckPoint.h"

#include <cmath>
#include <cstring>

#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/Switch/KMecaOffer.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"

// Reads the checkpoint's record, offers it in each update to leaders that face it within the use
// distance, and turns a hero's use message into a save request at the stored spawn point. Each
// override runs the IKHkMeca version first and adds its own part. The mesh follows sector
// validity, while the offer depends only on a scene leaf: activation is not asked.
int CKHkCheckPoint::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    return KReadTypedReference(a_pFile, m_pCollisionMesh, ICollisionMesh::c_uIdent) &&
                   KFileReadExact(a_pFile, &m_fUseDistance, 4) && std::isfinite(m_fUseDistance) &&
                   KFileReadExact(a_pFile, &m_uContextAction, 4) &&
                   KReadTypedReference(a_pFile, m_pSpawnPoint, CKGameSpawnPoint::c_uIdent)
               ? 1
               : 0;
}

unsigned CKHkCheckPoint::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    // Base results 2 and 3 end the handling; any other one goes on and is returned when nothing
    // below takes the message.
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    if (a_usMessage == c_usUse)
    {
        // Level logic can aim this message with any data: only a hero uses the checkpoint.
        auto const* pObject = static_cast<IKSerializable const*>(a_pData);
        if (!pObject || !pObject->IsKindOfClass(IKHkHero::c_uIdent))
        {
            return uBase;
        }
        // Without a manager nothing is saved, yet a hero's use still returns 0 as handled.
        if (IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr)
        {
            pManager->SaveGameOnMemcard(m_pSpawnPoint);
        }
        return 0;
    }
    if (a_usMessage == c_usContextAction && a_pData)
    {
        // Writes four bytes and no more, so a second word in the caller's buffer keeps its value;
        // memcpy also asks no alignment of it.
        std::memcpy(a_pData, &m_uContextAction, sizeof m_uContextAction);
        return 0;
    }
    return uBase;
}

void CKHkCheckPoint::Start()
{
    IKHkMeca::Start();
    m_u32Flags &= ~c_u32FlagCleared;
}

void CKHkCheckPoint::Restart()
{
    IKHkMeca::Restart();
    m_u32Flags &= ~c_u32FlagCleared;
}

void CKHkCheckPoint::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    if (CSGLeaf const* pNode = GetSceneLeaf())
    {
        KMecaOfferToFacingLeaders(this, KMecaWorldPosition(pNode), m_fUseDistance);
    }
}

void CKHkCheckPoint::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    if (m_pCollisionMesh)
    {
        m_pCollisionMesh->SetActive(true);
    }
    KMecaSetHidden(GetSceneLeaf(), false);
}

void CKHkCheckPoint::SectorNowInvalid()
{
    IKHkMeca::SectorNowInvalid();
    // Only the mesh is switched off here; the node is not hidden again.
    if (m_pCollisionMesh)
    {
        m_pCollisionMesh->SetActive(false);
    }
}
