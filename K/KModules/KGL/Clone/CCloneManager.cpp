// The clone manager: its clone list from the level, the links between clones
// and their players' frames, and its render-state bracket.
#include "K/KModules/KGL/Clone/CCloneManager.h"

#include <cstdint>
#include <cstdlib>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Clone/CClone.h"
#include "K/KModules/KGL/Main/CLightManager.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "SceneLib/plugin/hanim/LpHAnim.h"
#include "SceneLib/src/LwFrame.h"
#include "SceneLib/src/LwIm3D.h"

K_REGISTER_CLASS(CCloneManager, 13, 3, 1);

CCloneManager::CCloneManager()
    : m_vpClones(static_cast<CNode**>(std::calloc(c_u32InitialCapacity, sizeof(CNode*))))
{
}

CCloneManager::~CCloneManager()
{
    std::free(m_vpClones);
}

void CCloneManager::Destroy()
{
    IRendableObject::Destroy();
    // The player group's release comes with its plug-in; until then there is none.
    std::free(m_vpClones);
    m_vpClones = nullptr;
    m_ui32NbClones = 0;
    m_ui32ClonesCapacity = 0;
}

int CCloneManager::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    IRendableObject::RecursiveRegistration(a_eType);
    for (uint32_t i = 0; i < m_ui32NbClones; ++i)
    {
        if (m_vpClones[i])
        {
            m_vpClones[i]->RecursiveRegistration(eSerializationLevel);
        }
    }
    return 1;
}

int CCloneManager::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (IRendableObject::Load(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4))
    {
        return 0;
    }
    m_ui32NbClones = 0;
    if (u32Count == 0)
    {
        return 1;
    }
    if (!KFileReadExact(a_pFile, m_aui8Extra, 16) ||
        !KReadTypedReference(a_pFile, m_pLightSet, CLightSet::c_uIdent) || !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    if (u32Count > m_ui32ClonesCapacity || !m_vpClones)
    {
        CNode** ppClones = static_cast<CNode**>(std::calloc(u32Count, sizeof(CNode*)));
        if (!ppClones)
        {
            return 0;
        }
        std::free(m_vpClones);
        m_vpClones = ppClones;
        m_ui32ClonesCapacity = u32Count;
    }
    IKSerializable** ppRead = static_cast<IKSerializable**>(std::calloc(u32Count, sizeof(IKSerializable*)));
    bool bRead = ppRead && KReadReferences(a_pFile, ppRead, u32Count);
    for (uint32_t i = 0; bRead && i < u32Count; ++i)
    {
        IKSerializable* p = ppRead[i];
        CNode* pClone = KReferenceOfKind<CClone>(p, CClone::c_uIdent);
        if (!pClone)
        {
            pClone = KReferenceOfKind<CAnimatedClone>(p, CAnimatedClone::c_uIdent);
        }
        // Only clones stand for players; any other object is bad data.
        bRead = pClone || !p;
        m_vpClones[i] = pClone;
    }
    std::free(ppRead);
    if (!bRead)
    {
        return 0;
    }
    m_ui32NbClones = u32Count;
    // The player group's two chunks and the players' spheres follow; they
    // wait for the player group's plug-in, and the loader's seek to the
    // object's end passes over them.
    return 1;
}

CNode* CCloneManager::GetClone(uint32_t a_u32Index) const
{
    return a_u32Index < m_ui32NbClones && m_vpClones ? m_vpClones[a_u32Index] : nullptr;
}

bool CCloneManager::LinkClone(uint32_t a_u32Index, LwFrame* a_pFrame, LwSphere* a_pSphere, LpTeamPlayer* a_pPlayer)
{
    CNode* pNode = GetClone(a_u32Index);
    if (!pNode || !a_pFrame)
    {
        return false;
    }
    LwFrame* pAttach = nullptr;
    if (LpHAnimHierarchy* pHierarchy = LpHAnimFrameGetHierarchy(a_pFrame))
    {
        auto* pClone = dynamic_cast<CAnimatedClone*>(pNode);
        pAttach = LwFrameGetParent(a_pFrame);
        if (!pClone || !pAttach)
        {
            return false;
        }
        pClone->m_pPlayerSphere = a_pSphere;
        pClone->m_pPlayer = a_pPlayer;
        pClone->AttachHierarchyToNode(pHierarchy, false, false);
    }
    else
    {
        auto* pClone = dynamic_cast<CClone*>(pNode);
        if (!pClone || !(pAttach = LwFrameCreate()))
        {
            return false;
        }
        if (!LwFrameAddChild(pAttach, a_pFrame))
        {
            LwFrameDestroy(pAttach);
            return false;
        }
        pClone->m_pPlayerSphere = a_pSphere;
        pClone->m_pPlayer = a_pPlayer;
    }
    LwFrameAddChild(pNode->m_pFrame, pAttach);
    return true;
}

void CCloneManager::UnlinkClone(uint32_t, LwFrame* a_pFrame)
{
    if (!a_pFrame)
    {
        return;
    }
    if (LpHAnimHierarchy* pHierarchy = LpHAnimFrameGetHierarchy(a_pFrame))
    {
        KClearInterpolatorAnimation(pHierarchy->interpolator);
        return;
    }
    // The frame made at the link: the player's own frame is left a root.
    if (LwFrame* pParent = LwFrameGetParent(a_pFrame))
    {
        LwFrameDestroy(pParent);
    }
}

void CCloneManager::UpdateAndExtract(IAccumulator**, IKTime*)
{
    // The players are switched by their stamps once the player group exists.
}

void CCloneManager::Render(IKTime*)
{
    if (!g_pRenderer)
    {
        return;
    }
    bool const bPushed = g_pRenderer->PushRenderStates();
    LwRenderStateSet(static_cast<LwRenderState>(20), reinterpret_cast<void*>(uintptr_t(1)));
    if (bPushed)
    {
        g_pRenderer->PopRenderStates();
    }
}

bool CCloneManager::CanBeUpdated()
{
    return !(g_pRenderer && (g_pRenderer->m_ui32Flags & CRenderer::eFlag3DSuspended));
}

void CCloneManager::GetRenderingProperties(bool& a_rbTranslucent, unsigned char& a_rucAlpha, bool& a_rbAlphaTest,
                                           CMaterial::EBlendMode& a_reBlendMode)
{
    a_rbTranslucent = false;
    a_rucAlpha = 255;
    a_rbAlphaTest = true;
    a_reBlendMode = CMaterial::EBlendMode(1);
}
