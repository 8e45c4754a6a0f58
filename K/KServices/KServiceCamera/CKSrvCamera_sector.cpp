// The camera service's use of its sectors: which sector the target stands
// in, and the switch a new sector asks for.
#include <cstdio>

#include "K/KBasic/CMatrix34.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KServices/KServiceCamera/CKCameraSector.h"
#include "K/KServices/KServiceCamera/IKCamera.h"

namespace
{
constexpr unsigned c_uSectorDebugChannel = 8;
}

// Gives the first active sector in the current mode's list that holds the target, so list order
// decides where sectors overlap. The result is null without a target, without a valid mode or when
// no sector fits.
void CKSrvCamera::FindCurrentCameraSector(CKCameraSector*& a_rpSector) const
{
    a_rpSector = nullptr;
    if (!m_pTargetLeaf || m_u32NbModes == 0 || m_u32CurrentMode >= m_u32NbModes)
    {
        return;
    }
    CVector3 const vTarget(m_pTargetLeaf->WorldMatrix().pos);
    for (SSectorNode* pNode = m_pModes[m_u32CurrentMode].m_pFirst; pNode; pNode = pNode->m_pNext)
    {
        if (pNode->m_pSector->IsActive() && pNode->m_pSector->IsTargetInsideSector(vTarget))
        {
            a_rpSector = pNode->m_pSector;
            return;
        }
    }
}

// Walks the sectors in the same order but asks each fitting one for a camera. With a_bAcceptNull
// the first fitting sector has the last word, even if it has no camera; otherwise the search goes
// on to the next overlapping sector.
IKCamera* CKSrvCamera::ComputeNextCameraFromSectorCamera(bool a_bAcceptNull) const
{
    if (!m_pTargetLeaf || m_u32NbModes == 0 || m_u32CurrentMode >= m_u32NbModes)
    {
        return nullptr;
    }
    CVector3 const vTarget(m_pTargetLeaf->WorldMatrix().pos);
    for (SSectorNode* pNode = m_pModes[m_u32CurrentMode].m_pFirst; pNode; pNode = pNode->m_pNext)
    {
        CKCameraSector* pSector = pNode->m_pSector;
        if (!pSector->IsActive() || !pSector->IsTargetInsideSector(vTarget))
        {
            continue;
        }
        IKCamera* pBest = pSector->ComputeBestCamera(vTarget, TargetWorldMatrix());
        if (pBest || a_bAcceptNull)
        {
            return pBest;
        }
    }
    return nullptr;
}

void CKSrvCamera::UpdateSectorChoice()
{
    if (m_u32Flags & eFlagSectorsOff)
    {
        m_pSceneOutput->DebugText(c_uSectorDebugChannel, "Test Secteurs Cameras Inactif");
        // Forgetting the sector makes the next one found count as new once the flag is cleared.
        m_pCurrentSector = nullptr;
        return;
    }
    CKCameraSector* pFound = nullptr;
    FindCurrentCameraSector(pFound);
    char szText[64];
    std::snprintf(szText, sizeof szText, "Test Secteurs Cameras Actif en mode %u", unsigned(m_u32CurrentMode));
    m_pSceneOutput->DebugText(c_uSectorDebugChannel, szText);
    // A target outside all sectors keeps the last one, so stepping out and back in asks for no
    // switch.
    if (!pFound || pFound == m_pCurrentSector)
    {
        return;
    }
    CVector3 const vTarget = m_pTargetLeaf ? CVector3(m_pTargetLeaf->WorldMatrix().pos) : CVector3();
    IKCamera* pBest = pFound->ComputeBestCamera(vTarget, TargetWorldMatrix());
    if (!pBest || pBest == m_pActiveCamera)
    {
        // The current sector stays: the test repeats next frame.
        return;
    }
    // Only a request: the active camera is not changed here.
    m_pPendingCamera = pBest;
    // With the flag set, the duration and kind already stored outlive the switch to this sector.
    if (!(m_u32Flags & eFlagKeepTransition))
    {
        m_fNextTransitionDuration = pFound->m_fTransitionDuration;
        m_u8NextTransitionKind = pFound->m_u8TransitionKind;
    }
    m_pCurrentSector = pFound;
}
