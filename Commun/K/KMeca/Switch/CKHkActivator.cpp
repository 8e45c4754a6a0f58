// The activator: its record, the hit that switches it on, the animation
// played forward and back, its particles, loops, trigger and meshes.
#include "Commun/K/KMeca/Switch/CKHkActivator.h"

#include <cstring>

#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/Hook/KMecaNode.h"
#include "Commun/K/KMeca/Outlet/CKMecaOutlet.h"
#include "Commun/K/KMeca/Switch/KMecaOffer.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLife.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace kactivator
{
namespace
{
CKSound* Sound(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex)
{
    return a_pSounds ? a_pSounds->GetKSound(a_uIndex) : nullptr;
}

// A running loop, started only when it does not play already.
void Loop(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex, CVector3 const* a_pPosition)
{
    CKSound* pSound = Sound(a_pSounds, a_uIndex);
    if (!pSound || pSound->IsActive())
    {
        return;
    }
    if (a_pPosition)
    {
        pSound->SetPosition(*a_pPosition);
    }
    pSound->SetLoop(true);
    pSound->Play(0.0f);
}

void Stop(CKSoundDictionaryID* a_pSounds, unsigned a_uIndex)
{
    if (CKSound* pSound = Sound(a_pSounds, a_uIndex))
    {
        pSound->SetLoop(false);
        pSound->Stop();
    }
}

void SetKnockBack(ICollisionMesh* a_pMesh, bool a_bOn)
{
    if (a_pMesh)
    {
        a_pMesh->m_ui16SecondFlags =
            uint16_t(a_bOn ? a_pMesh->m_ui16SecondFlags | CKHkActivator::c_u16KnockBackGround
                           : a_pMesh->m_ui16SecondFlags & ~CKHkActivator::c_u16KnockBackGround);
    }
}
}  // namespace
}  // namespace kactivator

int CKHkActivator::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKHkMeca::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return KFileReadExact(a_pFile, &m_uContextAction, 4) &&
                   KReadTypedReference(a_pFile, m_pAnimations, CAnimationDictionary::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pSounds, CKSoundDictionaryID::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pBodyVolume, IKBoundingVolume::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pHitVolume, IKBoundingVolume::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pCollisionMesh, ICollisionMesh::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pCollisionMesh2, ICollisionMesh::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pParticles, CParticlesNodeFx::c_uIdent) &&
                   KReadTypedReference(a_pFile, m_pActivationCpnt, CKMecaCpnt::c_uIdent) &&
                   m_oTriggerOn.Load(a_pFile, eSerializationLevel)
               ? 1
               : 0;
}

int CKHkActivator::PostLoad(ESerializationType a_eType)
{
    return IKHkMeca::PostLoad(a_eType) && m_oTriggerOn.PostLoad(a_eType) ? 1 : 0;
}

unsigned CKHkActivator::MessageProc(unsigned short a_usMessage, void* a_pData)
{
    unsigned const uBase = IKHkMeca::MessageProc(a_usMessage, a_pData);
    if (uBase == 2 || uBase == 3)
    {
        return uBase;
    }
    if (!a_pData || !IsActivated())
    {
        return uBase;
    }
    if (a_usMessage == c_usSwitch)
    {
        SetOn(*static_cast<uint8_t const*>(a_pData) != 0);
        return 0;
    }
    if (a_usMessage == c_usContextAction)
    {
        std::memcpy(a_pData, &m_uContextAction, sizeof m_uContextAction);
        return 0;
    }
    return uBase;
}

void CKHkActivator::SetDefaultState(bool)
{
    m_u32Flags = (m_u32Flags & ~c_u32FlagOn) | c_u32FlagTriggered;
}

int CKHkActivator::SetGameState(SApplyGameState const* a_pState)
{
    SetOn(a_pState && a_pState->m_u32Kind == c_u32GameStateOn && a_pState->m_u32Value == 1);
    // A restored state does not fire the trigger again.
    m_u32Flags |= c_u32FlagTriggered;
    return 1;
}

int CKHkActivator::GetInfo(IKInfo* a_pInfo, EGetInfoRequestType a_eType)
{
    if (CKAccessorPointerInfoData* pInfo = CKAccessorPointerInfoData::Of(a_pInfo, a_eType))
    {
        if (pInfo->m_u32AccessorId == c_u32AccessorIsOn)
        {
            pInfo->Offer<&CKHkActivator::IsOnAccessor>();
            return 0;
        }
    }
    return IKHkMeca::GetInfo(a_pInfo, a_eType);
}

CAnimatedNode* CKHkActivator::AnimatedNode() const
{
    CSGLeaf* pNode = GetSceneLeaf();
    return pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode*>(pNode) : nullptr;
}

void CKHkActivator::SetOn(bool a_bOn)
{
    m_u32Flags = a_bOn ? m_u32Flags | c_u32FlagOn : m_u32Flags & ~c_u32FlagOn;
}

void CKHkActivator::SetMeshesKnockBack(bool a_bOn)
{
    kactivator::SetKnockBack(m_pCollisionMesh, a_bOn);
    kactivator::SetKnockBack(m_pCollisionMesh2, a_bOn);
}

void CKHkActivator::WakeVolumes(bool a_bAwake, bool a_bBody)
{
    CKMecaOutlet::Services()->WakeVolume(m_pHitVolume, a_bAwake);
    if (a_bBody)
    {
        CKMecaOutlet::Services()->WakeVolume(m_pBodyVolume, a_bAwake);
    }
}

void CKHkActivator::Start()
{
    IKHkMeca::Start();
    WakeVolumes(false, true);
}

void CKHkActivator::Restart()
{
    IKHkMeca::Restart();
    if (!(m_u32Flags & eLifeSectorNotLoaded) && m_pCollisionMesh && (m_u32Flags & c_u32FlagMeshFollows))
    {
        SetMeshesKnockBack(IsOn());
    }
}

void CKHkActivator::UpdateCollision()
{
    SMecaContact aContacts[c_uContacts];
    unsigned const uCount = CKMecaOutlet::Services()->Contacts(m_pHitVolume, aContacts, c_uContacts);
    for (unsigned i = 0; i < uCount; ++i)
    {
        if (!aContacts[i].m_pVolume || !(aContacts[i].m_pVolume->m_ui16BVProperties & c_u16HittingVolume))
        {
            continue;
        }
        SetOn(true);
        WakeVolumes(false, false);
        if (CKSound* pSound = kactivator::Sound(m_pSounds, 0))
        {
            pSound->Play(0.0f);
        }
        if (m_pActivationCpnt)
        {
            m_pActivationCpnt->PlayMecaActivationFX(aContacts[i].m_vPoint, true);
        }
    }
}

void CKHkActivator::Update(IKTime* a_pTime)
{
    IKHkMeca::Update(a_pTime);
    CAnimatedNode* pNode = AnimatedNode();
    float t = pNode ? pNode->m_fTime : 0.0f;
    float const T = pNode ? pNode->GetCurrentAnimDuration() : 1.0f;
    float const fDt = a_pTime->GetDelta(IKTime::eGame);
    if (!IsActivated())
    {
        if (t >= T)
        {
            return;
        }
        // A deactivated activator goes on to its on end and stays there.
        SetOn(true);
        WakeVolumes(false, false);
    }
    UpdateCollision();
    if (IsOn())
    {
        // An animation of no length is at its on end at once, once.
        if (t < T || !m_bAtOnEnd)
        {
            if (t < T)
            {
                t += fDt;
            }
            if (t >= T)
            {
                m_bAtOnEnd = true;
                if (m_pParticles)
                {
                    m_pParticles->ActivateEmitter(true);
                    CVector3 avPoints[2];
                    uint32_t const uPoints = m_pParticles->GetPointListWorldPositionAndDirection(avPoints, 2, nullptr);
                    kactivator::Loop(m_pSounds, 1, uPoints > 0 ? &avPoints[0] : nullptr);
                    kactivator::Loop(m_pSounds, 2, uPoints > 1 ? &avPoints[1] : nullptr);
                }
                else
                {
                    kactivator::Loop(m_pSounds, 1, nullptr);
                }
                if (m_u32Flags & c_u32FlagMeshFollows)
                {
                    SetMeshesKnockBack(true);
                }
                t = T;
                if (IsActivated() && !(m_u32Flags & c_u32FlagTriggered))
                {
                    m_oTriggerOn.Activate();
                    m_u32Flags |= c_u32FlagTriggered;
                }
                if (m_u32Flags & c_u32FlagMomentary)
                {
                    SetOn(false);
                }
            }
        }
    }
    else
    {
        m_u32Flags &= ~c_u32FlagTriggered;
        if (t > 0.0f || m_bAtOnEnd)
        {
            if (t > 0.0f)
            {
                t -= fDt;
            }
            if (t <= 0.0f)
            {
                m_bAtOnEnd = false;
                if (m_pParticles)
                {
                    m_pParticles->ActivateEmitter(false);
                }
                kactivator::Stop(m_pSounds, 1);
                kactivator::Stop(m_pSounds, 2);
                t = 0.0f;
                WakeVolumes(true, false);
                if (m_u32Flags & c_u32FlagMeshFollows)
                {
                    SetMeshesKnockBack(false);
                }
            }
        }
    }
    if (pNode)
    {
        pNode->m_fTime = t;
    }
    if ((m_u32Flags & c_u32FlagOffered) && !IsOn() && GetSceneLeaf())
    {
        KMecaOfferToFacingLeaders(this, KMecaWorldPosition(GetSceneLeaf()), c_fOfferDistance);
    }
}

void CKHkActivator::SectorNowValid()
{
    IKHkMeca::SectorNowValid();
    KMecaSetHidden(GetSceneLeaf(), false);
    if (CAnimatedNode* pNode = AnimatedNode())
    {
        CAnimation* pFirst = m_pAnimations && m_pAnimations->m_u32Count ? m_pAnimations->m_ppAnimations[0] : nullptr;
        pNode->SetNextAnimation(pFirst, 0.0f);
        pNode->m_fTime = IsOn() ? pNode->GetCurrentAnimDuration() : 0.0f;
    }
    m_bAtOnEnd = IsOn();
    KMecaHangUnder(m_pHitVolume, GetSceneLeaf());
    KMecaHangUnder(m_pBodyVolume, GetSceneLeaf());
    if (!IsOn())
    {
        WakeVolumes(true, true);
    }
    if (m_pCollisionMesh)
    {
        m_pCollisionMesh->SetActive(true);
        if (m_u32Flags & c_u32FlagMeshFollows)
        {
            kactivator::SetKnockBack(m_pCollisionMesh, IsOn());
        }
    }
    if (m_pParticles)
    {
        m_pParticles->ActivateEmitter(false);
    }
}

void CKHkActivator::SectorNowInvalid()
{
    IKHkMeca::SectorNowInvalid();
    WakeVolumes(false, true);
    CSGLeaf* pRoot = g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode() : nullptr;
    KMecaHangUnder(m_pHitVolume, pRoot);
    KMecaHangUnder(m_pBodyVolume, pRoot);
    if (m_pCollisionMesh)
    {
        m_pCollisionMesh->SetActive(true);
        if (m_u32Flags & c_u32FlagMeshFollows)
        {
            kactivator::SetKnockBack(m_pCollisionMesh, false);
        }
    }
    if (m_pParticles)
    {
        m_pParticles->ActivateEmitter(false);
    }
    kactivator::Stop(m_pSounds, 1);
    kactivator::Stop(m_pSounds, 2);
}

void CKHkActivator::KGLObjectAttached(CSGLeaf* a_pLeaf)
{
    IKHkMeca::KGLObjectAttached(a_pLeaf);
    for (unsigned i = 0; i < 3 && GetSceneLeaf(); ++i)
    {
        if (CKSound* pSound = kactivator::Sound(m_pSounds, i))
        {
            pSound->AttachToObject(GetSceneLeaf());
        }
    }
}
