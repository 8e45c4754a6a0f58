// The cinematic service: the level's scenes updated in level order, the
// player's skip, the listeners, the sector cameras and the video chain.
#include "K/KCore/CKSrvCinematic.h"

#include <cstring>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKMirrorEntityHost.h"
#include "K/KModules/KGL/2d/CBillboard2d.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/2d/CScene2d.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KIL/KInputDico/CKInputDico.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"

K_REGISTER_CLASS(CKSrvCinematic, CKSrvCinematic::c_uClassType, CKSrvCinematic::c_uClassID, 1);

namespace
{
// The dictionary's name as the game data spells it, in Latin-1.
char const c_szDictionary[] = "Service Cin\xE9matique";
char const c_szVideoFirst[] = "video_la_foret";
char const c_szVideoNext[] = "video_au_village";

bool IsNamed(IKSerializable const* a_pObject, char const* a_szName)
{
    char const* szName = a_pObject ? a_pObject->GetName() : nullptr;
    return szName && std::strcmp(szName, a_szName) == 0;
}

CScene2d* PictureScene()
{
    CManager2d* pManager = g_pYellowPages ? g_pYellowPages->GetManager2d() : nullptr;
    return pManager ? pManager->m_pBackScene : nullptr;
}
}  // namespace

CKSrvCinematic::CKSrvCinematic()
{
    m_i32Priority = c_i32Priority;
    if (g_pYellowPages)
    {
        g_pYellowPages->SetServiceCinematic(this);
    }
}

CKSrvCinematic::~CKSrvCinematic()
{
    Destroy();
    FreeListeners();
    if (g_pYellowPages && g_pYellowPages->GetServiceCinematic() == this)
    {
        g_pYellowPages->SetServiceCinematic(nullptr);
    }
}

void CKSrvCinematic::FreeListeners()
{
    delete[] m_ppListeners;
    m_ppListeners = nullptr;
    m_u32ListenerCount = 0;
    m_u32ListenerCapacity = 0;
}

int CKSrvCinematic::InitializeService()
{
    Destroy();
    m_pInputDico = nullptr;
    FreeListeners();
    m_ppListeners = new IKSerializable*[2]();
    m_u32ListenerCapacity = 2;
    ResetVideoChain();
    return 1;
}

void CKSrvCinematic::DestroyService()
{
    FreeListeners();
    m_u32SceneCount = 0;
}

void CKSrvCinematic::Destroy()
{
    delete[] m_ppScenes;
    m_ppScenes = nullptr;
    m_u32SceneCount = 0;
    m_pBandA = m_pBandB = m_pFadeBand = nullptr;
    m_u8Flags = 0;
}

int CKSrvCinematic::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel && a_eType != eSerializationActivePlayer)
    {
        return 1;
    }
    if (a_eType == eSerializationLevel)
    {
        if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
        {
            pSaving->RegisterSerializableObject(this, nullptr);
        }
    }
    for (uint32_t i = 0; i < m_u32SceneCount; ++i)
    {
        if (m_ppScenes[i])
        {
            m_ppScenes[i]->RecursiveRegistration(a_eType);
        }
    }
    for (CBillboard2d* p : {m_pBandA, m_pBandB, m_pFadeBand})
    {
        if (p)
        {
            p->RecursiveRegistration(a_eType);
        }
    }
    return 1;
}

int CKSrvCinematic::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    bool bOk = a_pFile->Write(&m_u32SceneCount, 4) == 4;
    for (uint32_t i = 0; bOk && i < m_u32SceneCount; ++i)
    {
        bOk = KWriteReference(a_pFile, m_ppScenes[i]);
    }
    for (CBillboard2d* p : {m_pBandA, m_pBandB, m_pFadeBand})
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    bOk = bOk && a_pFile->Write(&m_u32ListenerCount, 4) == 4;
    for (uint32_t i = 0; bOk && i < m_u32ListenerCount; ++i)
    {
        bOk = KWriteReference(a_pFile, m_ppListeners[i]);
    }
    return bOk && a_pFile->Write(&m_u32Spare, 4) == 4 ? 1 : 0;
}

int CKSrvCinematic::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    Destroy();
    uint32_t u32Count = 0;
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    if (u32Count)
    {
        m_ppScenes = new CKCinematicScene*[u32Count]();
        m_u32SceneCount = u32Count;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (!KReadTypedReference(a_pFile, m_ppScenes[i], CKCinematicScene::c_uIdent))
        {
            return 0;
        }
    }
    for (CBillboard2d** pp : {&m_pBandA, &m_pBandB, &m_pFadeBand})
    {
        if (!KReadTypedReference(a_pFile, *pp, CBillboard2d::c_uIdent))
        {
            return 0;
        }
    }
    if (!KFileReadExact(a_pFile, &u32Count, 4) || !KReferencesFit(a_pFile, u32Count))
    {
        return 0;
    }
    IKSerializable** ppListeners = u32Count ? new IKSerializable*[u32Count]() : nullptr;
    delete[] m_ppListeners;
    m_ppListeners = ppListeners;
    m_u32ListenerCount = 0;
    m_u32ListenerCapacity = u32Count;
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (!KReadReference(a_pFile, m_ppListeners[i]))
        {
            return 0;
        }
        m_u32ListenerCount = i + 1;
    }
    return KFileReadExact(a_pFile, &m_u32Spare, 4) ? 1 : 0;
}

void CKSrvCinematic::SetDefaultState(bool a_bRestart)
{
    for (uint32_t i = 0; i < m_u32SceneCount; ++i)
    {
        if (m_ppScenes[i])
        {
            m_ppScenes[i]->SetDefaultState(a_bRestart);
        }
    }
}

void CKSrvCinematic::PreRestart()
{
    for (uint32_t i = 0; i < m_u32SceneCount; ++i)
    {
        if (m_ppScenes[i] && m_ppScenes[i]->IsPlaying())
        {
            m_ppScenes[i]->StopCinematic();
        }
    }
}

void CKSrvCinematic::Stop()
{
    for (uint32_t i = 0; i < m_u32SceneCount; ++i)
    {
        if (m_ppScenes[i] && m_ppScenes[i]->IsPlaying())
        {
            m_ppScenes[i]->ResetCinematicDataWhenServiceStopped();
        }
    }
    m_u8Flags &= uint8_t(~eFlagBandsShown);
    m_BandsHidden();
}

void CKSrvCinematic::Pause()
{
    for (uint32_t i = 0; i < m_u32SceneCount; ++i)
    {
        if (m_ppScenes[i] && m_ppScenes[i]->IsPlaying())
        {
            m_ppScenes[i]->PauseCinematic();
        }
    }
}

void CKSrvCinematic::Resume()
{
    for (uint32_t i = 0; i < m_u32SceneCount; ++i)
    {
        if (m_ppScenes[i] && m_ppScenes[i]->IsPlaying())
        {
            m_ppScenes[i]->ResumeCinematic();
        }
    }
}

void CKSrvCinematic::SetInputConfig(uint8_t a_u8Config)
{
    m_pInputDico = nullptr;
    CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule<CKInput>() : nullptr;
    int const iIndex = pInput ? pInput->GetInputDicoIndex(c_szDictionary) : -1;
    if (iIndex >= 0 && iIndex < 255)
    {
        m_pInputDico = pInput->GetInputDico(uint8_t(iIndex), a_u8Config);
    }
}

void CKSrvCinematic::StartCinematic(IKSerializable* a_pScene)
{
    auto* pScene = KReferenceOfKind<CKCinematicScene>(a_pScene, CKCinematicScene::c_uIdent);
    if (!pScene)
    {
        return;
    }
    pScene->StartCinematic();
    if (IsNamed(pScene, c_szVideoFirst))
    {
        m_u8VideoChainPending = 1;
    }
}

void CKSrvCinematic::StartCinematic(unsigned short a_usIndex)
{
    if (a_usIndex < m_u32SceneCount && m_ppScenes[a_usIndex])
    {
        m_ppScenes[a_usIndex]->StartCinematic();
    }
}

void CKSrvCinematic::StopCinematic(unsigned short a_usIndex)
{
    if (a_usIndex < m_u32SceneCount && m_ppScenes[a_usIndex] && m_ppScenes[a_usIndex]->IsPlaying())
    {
        m_ppScenes[a_usIndex]->StopCinematic();
    }
}

void CKSrvCinematic::WarnSerializable(CKCinematicScene* a_pScene, unsigned char a_u8What)
{
    for (uint32_t i = 0; i < m_u32ListenerCount; ++i)
    {
        if (m_ppListeners[i])
        {
            m_ppListeners[i]->MessageProc(static_cast<unsigned short>(0x0500 | a_u8What), a_pScene);
        }
    }
}

void CKSrvCinematic::EnableSectorCamera(CKCinematicScene* a_pScene, bool a_bEnable)
{
    CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    if (a_bEnable)
    {
        for (uint32_t i = 0; i < m_u32SceneCount; ++i)
        {
            CKCinematicScene const* p = m_ppScenes[i];
            if (p && p != a_pScene && p->IsPlaying() && p->m_u8SectorCameraOff)
            {
                return;
            }
        }
        m_u8Flags &= uint8_t(~eFlagSectorCameraOff);
        if (pCamera)
        {
            pCamera->m_u32Flags &= ~uint32_t(CKSrvCamera::eFlagSectorsOff);
        }
        return;
    }
    if (m_u8Flags & eFlagSectorCameraOff)
    {
        return;
    }
    m_u8Flags |= eFlagSectorCameraOff;
    if (pCamera)
    {
        pCamera->m_u32Flags |= CKSrvCamera::eFlagSectorsOff;
    }
}

void CKSrvCinematic::ShowBlackBands()
{
    CScene2d* pScene = PictureScene();
    if (!(m_u8Flags & eFlagBandsShown))
    {
        for (CBillboard2d* p : {m_pBandA, m_pBandB})
        {
            if (p && pScene)
            {
                pScene->AddNode(p);
            }
        }
        m_u8Flags |= eFlagBandsShown;
    }
    m_BandsShown();
}

void CKSrvCinematic::HideBlackBands()
{
    CScene2d* pScene = PictureScene();
    for (CBillboard2d* p : {m_pBandA, m_pBandB})
    {
        if (p && pScene)
        {
            pScene->RemoveNode(p);
        }
    }
    m_u8Flags &= uint8_t(~eFlagBandsShown);
    m_BandsHidden();
}

bool CKSrvCinematic::IsBandNode(IKNode2d const* a_pNode) const
{
    return a_pNode && (a_pNode == static_cast<IKNode2d const*>(m_pBandA) || a_pNode == static_cast<IKNode2d const*>(m_pBandB));
}

void CKSrvCinematic::ShowFadeBand()
{
    CScene2d* pScene = PictureScene();
    if (m_pFadeBand && pScene)
    {
        pScene->AddNode(m_pFadeBand);
    }
}

void CKSrvCinematic::HideFadeBand()
{
    CScene2d* pScene = PictureScene();
    if (m_pFadeBand && pScene)
    {
        pScene->RemoveNode(m_pFadeBand);
    }
}

void CKSrvCinematic::Update(IKTime* a_pTime)
{
    // No host: no video plays.
    IKMirrorEntityHost* pHost = IKMirrorEntityHost::Get();
    bool const bVideoFinished = !pHost || pHost->IsTheCurrentVideoFinished();
    if (bVideoFinished && m_u8VideoChainPending && m_i32VideoChainIndex >= 0)
    {
        for (uint32_t i = 0; i < m_u32SceneCount; ++i)
        {
            if (IsNamed(m_ppScenes[i], c_szVideoNext))
            {
                m_ppScenes[i]->StartCinematic();
                break;
            }
        }
        ResetVideoChain();
    }
    bool bWanted = false;
    if (m_pInputDico && m_pInputDico->GetAction(0))
    {
        for (uint32_t i = 0; i < m_u32SceneCount; ++i)
        {
            CKCinematicScene* p = m_ppScenes[i];
            if (!p || !p->IsPlaying())
            {
                continue;
            }
            bool const bFading = (p->m_u8BandFlags & CKCinematicScene::eBandInterruptFade) != 0;
            if ((p->m_u16State & CKCinematicScene::eSkippable) && !bFading)
            {
                p->InterruptCinematic();
                bWanted = bWanted || p->AreBlackBandsOn();
            }
            else
            {
                p->UpdateCinematic(a_pTime);
                bWanted = bWanted || (p->AreBlackBandsOn() &&
                                      !(bFading && (p->m_u16State & CKCinematicScene::eInterruptOpaque)));
            }
        }
    }
    else
    {
        for (uint32_t i = 0; i < m_u32SceneCount; ++i)
        {
            CKCinematicScene* p = m_ppScenes[i];
            if (!p || !p->IsPlaying())
            {
                continue;
            }
            if (m_u8VideoChainPending && m_i32VideoChainIndex < 0)
            {
                m_i32VideoChainIndex = int32_t(i);
            }
            p->UpdateCinematic(a_pTime);
            bool const bFading = (p->m_u8BandFlags & CKCinematicScene::eBandInterruptFade) != 0;
            bWanted = bWanted ||
                      (p->IsPlaying() && p->AreBlackBandsOn() &&
                       (!(p->m_u16State & CKCinematicScene::eInterruptOpaque) || !bFading)) ||
                      (p->m_u16State & CKCinematicScene::eKeepBands) != 0;
        }
    }
    if (bWanted)
    {
        ShowBlackBands();
    }
    else
    {
        m_BandsHidden();
    }
}
