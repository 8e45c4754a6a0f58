#include "K/KServices/KServiceCinematic/CKSmallCinematicBlocs.h"

#include <cmath>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KServices/KServiceCinematic/KCinematicBlocTools.h"

K_REGISTER_CLASS(CKPlayAnimCinematicBloc, IKCinematicElement::c_uClassType, CKPlayAnimCinematicBloc::c_uClassID, 1);
K_REGISTER_CLASS(CKGroupBlocCinematicBloc, IKCinematicElement::c_uClassType, CKGroupBlocCinematicBloc::c_uClassID, 1);
K_REGISTER_CLASS(CKAttachObjectsCinematicBloc, IKCinematicElement::c_uClassType,
                 CKAttachObjectsCinematicBloc::c_uClassID, 1);
K_REGISTER_CLASS(CKStartEventCinematicBloc, IKCinematicElement::c_uClassType, CKStartEventCinematicBloc::c_uClassID,
                 1);
K_REGISTER_CLASS(CKPauseCinematicBloc, IKCinematicElement::c_uClassType, CKPauseCinematicBloc::c_uClassID, 1);
K_REGISTER_CLASS(CKTeleportCinematicBloc, IKCinematicElement::c_uClassType, CKTeleportCinematicBloc::c_uClassID, 1);

namespace
{
bool SmallRead(IKFile* a_pFile, void* a_p, unsigned a_uSize)
{
    return KFileReadExact(a_pFile, a_p, a_uSize);
}
bool SmallWrite(IKFile* a_pFile, void const* a_p, unsigned a_uSize)
{
    return a_pFile->Write(a_p, a_uSize) == a_uSize;
}
}  // namespace

// ---- Animation ------------------------------------------------------------------------

int CKPlayAnimCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    kbloc::RegisterBloc(this, a_eType);
    return BasicRecursiveRegistration(a_eType);
}

int CKPlayAnimCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (BasicSaveCinematicElement(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    bool const bOk = SmallWrite(a_pFile, &m_fDuration, 4) && SmallWrite(a_pFile, &m_u32Animation, 4) &&
                     SmallWrite(a_pFile, &m_fStartTime, 4) && SmallWrite(a_pFile, &m_u8Mode, 1) &&
                     SmallWrite(a_pFile, &m_fRangeStart, 4) && SmallWrite(a_pFile, &m_fRangeEnd, 4);
    return bOk ? 1 : 0;
}

int CKPlayAnimCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    if (iResult == 1 && a_eType == eSerializationLevel)
    {
        bool const bOk = SmallRead(a_pFile, &m_fDuration, 4) && SmallRead(a_pFile, &m_u32Animation, 4) &&
                         SmallRead(a_pFile, &m_fStartTime, 4) && SmallRead(a_pFile, &m_u8Mode, 1) &&
                         SmallRead(a_pFile, &m_fRangeStart, 4) && SmallRead(a_pFile, &m_fRangeEnd, 4);
        iResult = bOk ? 1 : 0;
    }
    m_Contact = CGroundContactDatasInOut();
    m_fStartTime = -1.0f;
    return iResult;
}

void CKPlayAnimCinematicBloc::StartElement()
{
    BasicStartElement();
    m_fStartTime = -1.0f;
    m_Contact = CGroundContactDatasInOut();
    CAnimatedNode* pNode = kbloc::ActorNode(m_pActor);
    CAnimation* pAnimation = kbloc::ActorAnimation(m_pActor, m_u32Animation);
    if (!pNode || !pAnimation)
    {
        // No actor, hook, node or animation: nothing to play.
        EndElement();
        return;
    }
    float const fOffset = (m_u8Mode & eRange) ? m_fRangeStart : 0.0f;
    if (m_fBlendDuration != 0.0f)
    {
        pNode->BlendNextAnimation(pAnimation, CAnimatedNode::eBlendFromFrozenPose, m_fBlendDuration, fOffset);
    }
    else
    {
        pNode->SetNextAnimation(pAnimation, fOffset);
    }
}

void CKPlayAnimCinematicBloc::UpdateElement(IKTime* a_pTime)
{
    if (!BasicUpdateElement())
    {
        return;
    }
    CAnimatedNode* pNode = kbloc::ActorNode(m_pActor);
    if (!pNode)
    {
        EndElement();
        return;
    }
    if (m_fStartTime == -1.0f)
    {
        m_fStartTime = kbloc::GameTime(a_pTime);
    }
    UpdateAnimation(a_pTime);
    if (m_u8Mode & eOnGround)
    {
        UpdateGroundContact();
        kbloc::FeedShadowFromContact(m_pActor, m_vPosition, &m_Contact);
    }
    else
    {
        m_vPosition = pNode->LocalMatrix().pos;
        kbloc::FeedShadowFromContact(m_pActor, m_vPosition, nullptr);
    }
}

void CKPlayAnimCinematicBloc::UpdateAnimation(IKTime* a_pTime)
{
    CAnimatedNode* pNode = kbloc::ActorNode(m_pActor);
    if (!pNode)
    {
        return;
    }
    float const fDelta = kbloc::Delta(a_pTime);
    if (m_u8Mode & eRange)
    {
        if (pNode->m_fAnimTime > m_fRangeEnd)
        {
            EndElement();
            return;
        }
    }
    else if (m_u8Mode & eToEnd)
    {
        float const fDuration = pNode->m_pNextAnimation ? pNode->GetCurrentAnimDuration() : 0.0f;
        if (fDuration > 0.0f &&
            fDelta + (pNode->m_fTime - fDuration * std::trunc(pNode->m_fTime / fDuration)) >= fDuration)
        {
            EndElement();
            return;
        }
    }
    else if (!(m_u8Mode & eLoop))
    {
        // A duration that is no number ends the bloc rather than holding it for ever.
        if (!(kbloc::GameTime(a_pTime) < m_fStartTime + m_fDuration))
        {
            EndElement();
            return;
        }
    }
    pNode->m_fTime += fDelta;
}

void CKPlayAnimCinematicBloc::UpdateGroundContact()
{
    CAnimatedNode* pNode = kbloc::ActorNode(m_pActor);
    if (!pNode)
    {
        return;
    }
    m_vPosition = pNode->LocalMatrix().pos;
    m_Contact = kbloc::GroundContactAt(m_vPosition);
    if (kbloc::IsUsableContact(m_Contact))
    {
        m_vPosition = m_Contact.m_v3Projection;
        pNode->LocalMatrix().pos = m_vPosition;
        FrameUpdateObjects(pNode->m_pFrame);
    }
}

void CKPlayAnimCinematicBloc::EndElement()
{
    BasicEndElement();
    m_fStartTime = -1.0f;
}

void CKPlayAnimCinematicBloc::InterruptElement()
{
    BasicEndElement();
    EndElement();
}

void CKPlayAnimCinematicBloc::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
    m_fStartTime = -1.0f;
}

// ---- Attach ---------------------------------------------------------------------------

void CKAttachObjectsCinematicBloc::Destroy()
{
    CMatrix34::DestroyMatrix(m_pStartMatrix);
    CMatrix34::DestroyMatrix(m_pBoneMatrix);
    m_pStartMatrix = nullptr;
    m_pBoneMatrix = nullptr;
}

int CKAttachObjectsCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    kbloc::RegisterBloc(this, a_eType);
    BasicRecursiveRegistration(a_eType);
    if (m_pObject)
    {
        m_pObject->RecursiveRegistration(a_eType);
    }
    if (m_pHotSpot)
    {
        m_pHotSpot->RecursiveRegistration(a_eType);
    }
    return 1;
}

int CKAttachObjectsCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (BasicSaveCinematicElement(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    CMatrix34 identity;
    CMatrix34* pBone = m_pBoneMatrix ? m_pBoneMatrix : &identity;
    bool const bOk = KWriteReference(a_pFile, m_pObject) && KWriteReference(a_pFile, m_pPreviousParent) &&
                     KWriteReference(a_pFile, m_pTargetNode) && SmallWrite(a_pFile, &m_u8Attach, 1) &&
                     SmallWrite(a_pFile, &m_u32Bone, 4) && SmallWrite(a_pFile, &m_vBoneOffset, 12) &&
                     SmallWrite(a_pFile, &m_vSavedOffset, 12) && SmallWrite(a_pFile, &m_u8RestoreParent, 1) &&
                     SmallWrite(a_pFile, &m_u8UseHotSpot, 1) && pBone->SaveMatrix(a_pFile) == 1 &&
                     KWriteReference(a_pFile, m_pHotSpot);
    return bOk ? 1 : 0;
}

int CKAttachObjectsCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    if (iResult == 1 && a_eType == eSerializationLevel)
    {
        if (!m_pBoneMatrix)
        {
            m_pBoneMatrix = CMatrix34::CreateMatrix();
        }
        bool const bOk = KReadTypedReference(a_pFile, m_pObject, CSGLeaf::c_uIdent) &&
                         KReadReference(a_pFile, m_pPreviousParent) &&
                         KReadTypedReference(a_pFile, m_pTargetNode, CAnimatedNode::c_uIdent) &&
                         SmallRead(a_pFile, &m_u8Attach, 1) && SmallRead(a_pFile, &m_u32Bone, 4) &&
                         SmallRead(a_pFile, &m_vBoneOffset, 12) && SmallRead(a_pFile, &m_vSavedOffset, 12) &&
                         SmallRead(a_pFile, &m_u8RestoreParent, 1) && SmallRead(a_pFile, &m_u8UseHotSpot, 1) &&
                         m_pBoneMatrix && m_pBoneMatrix->LoadMatrix(a_pFile) == 1 &&
                         KReadTypedReference(a_pFile, m_pHotSpot, CSGHotSpot::c_uIdent);
        iResult = bOk ? 1 : 0;
    }
    if (!m_pStartMatrix)
    {
        m_pStartMatrix = CMatrix34::CreateMatrix();
    }
    return iResult;
}

CAnimatedNode* CKAttachObjectsCinematicBloc::Node() const
{
    return m_pActor ? kbloc::ActorNode(m_pActor) : m_pTargetNode;
}

bool CKAttachObjectsCinematicBloc::HasObject() const
{
    return m_pObject && m_pObject->m_pFrame;
}

void CKAttachObjectsCinematicBloc::StartElement()
{
    BasicStartElement();
    if (HasObject() && m_pStartMatrix)
    {
        *m_pStartMatrix = CMatrix34(m_pObject->LocalMatrix());
    }
    bool const bHasNode = Node() != nullptr;
    if (m_u8UseHotSpot && bHasNode && m_pHotSpot && HasObject())
    {
        AttachAllObjects(true);
    }
    else if (HasObject() && bHasNode)
    {
        AttachAllObjectsToBone(m_u8Attach != 0);
    }
    else
    {
        EndElement();
    }
}

void CKAttachObjectsCinematicBloc::Undo()
{
    bool const bHasNode = Node() != nullptr;
    if (m_u8UseHotSpot && bHasNode && m_pHotSpot && HasObject())
    {
        AttachAllObjects(false);
    }
    else if (HasObject() && bHasNode)
    {
        AttachAllObjectsToBone(m_u8Attach == 0);
    }
}

void CKAttachObjectsCinematicBloc::UpdateElement(IKTime*)
{
    BasicUpdateElement();
}

void CKAttachObjectsCinematicBloc::EndElement()
{
    BasicEndElement();
}

void CKAttachObjectsCinematicBloc::InterruptElement()
{
    BasicEndElement();
    Undo();
    EndElement();
}

void CKAttachObjectsCinematicBloc::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
    Undo();
}

void CKAttachObjectsCinematicBloc::AttachAllObjects(bool a_bAttach)
{
    CAnimatedNode* pActorNode = m_pActor ? kbloc::ActorNode(m_pActor) : nullptr;
    if (a_bAttach)
    {
        if (CSGBranch* pParent = m_pObject->m_pParent)
        {
            m_pPreviousParent = pParent;
            pParent->DetachChild(m_pObject);
            m_vSavedOffset = m_pObject->LocalMatrix().pos;
        }
        if (pActorNode && !m_u8UseHotSpot)
        {
            pActorNode->AttachChild(m_pObject);
            m_pObject->LocalMatrix().pos = m_vBoneOffset;
        }
        else if (m_pHotSpot)
        {
            m_pHotSpot->AttachToHotSpot(m_pObject);
        }
        return;
    }
    if (pActorNode && !m_u8UseHotSpot)
    {
        pActorNode->DetachChild(m_pObject);
    }
    else if (m_pHotSpot)
    {
        m_pHotSpot->DetachFromHotSpot(m_pObject);
    }
    Restore();
}

void CKAttachObjectsCinematicBloc::AttachAllObjectsToBone(bool a_bAttach)
{
    if (a_bAttach)
    {
        if (CSGBranch* pParent = m_pObject->m_pParent)
        {
            m_pPreviousParent = pParent;
            pParent->DetachChild(m_pObject);
            m_vSavedOffset = m_pObject->LocalMatrix().pos;
        }
        if (CAnimatedNode* pNode = Node())
        {
            pNode->AttachToBone(m_u32Bone, m_pObject);
        }
        m_pObject->LocalMatrix().pos = m_vBoneOffset;
        if (m_pBoneMatrix)
        {
            m_pObject->SetLocalMatrix(m_pBoneMatrix);
        }
        return;
    }
    if (CSGBranch* pParent = m_pObject->m_pParent)
    {
        if (pParent == m_pTargetNode)
        {
            m_pTargetNode->DetachFromBone(m_pObject);
        }
        else
        {
            pParent->DetachChild(m_pObject);
        }
    }
    Restore();
}

void CKAttachObjectsCinematicBloc::Restore()
{
    if (!m_pPreviousParent || !m_u8RestoreParent)
    {
        return;
    }
    if (auto* pRoot = g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode<CSGBranch>() : nullptr)
    {
        pRoot->AttachChild(m_pObject);
    }
    m_pObject->LocalMatrix().pos = m_vSavedOffset;
    if (m_pStartMatrix)
    {
        m_pObject->SetLocalMatrix(m_pStartMatrix);
    }
}

// ---- Teleport -------------------------------------------------------------------------

int CKTeleportCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    kbloc::RegisterBloc(this, a_eType);
    return BasicRecursiveRegistration(a_eType);
}

int CKTeleportCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (BasicSaveCinematicElement(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    return a_eType != eSerializationLevel ||
                   (SmallWrite(a_pFile, &m_fDelay, 4) && SmallWrite(a_pFile, m_au8Destination, 4))
               ? 1
               : 0;
}

int CKTeleportCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    if (iResult == 1 && a_eType == eSerializationLevel)
    {
        iResult = SmallRead(a_pFile, &m_fDelay, 4) && SmallRead(a_pFile, m_au8Destination, 4) ? 1 : 0;
    }
    m_Contact = CGroundContactDatasInOut();
    return iResult;
}

void CKTeleportCinematicBloc::StartElement()
{
    BasicStartElement();
    m_fRemaining = m_fDelay;
}

void CKTeleportCinematicBloc::UpdateElement(IKTime* a_pTime)
{
    if (!BasicUpdateElement())
    {
        return;
    }
    // A delay that is no number counts as none: the bloc cannot wait for ever.
    if (!(m_fRemaining > 0.0f))
    {
        Teleport();
        EndElement();
    }
    else
    {
        m_fRemaining -= kbloc::Delta(a_pTime);
    }
}

void CKTeleportCinematicBloc::Teleport()
{
    CAnimatedNode* pNode = kbloc::ActorNode(m_pActor);
    CVector3 vPos;
    float fHeading = 0.0f;
    if (!pNode || !pNode->m_pFrame || !kbloc::Beacon(m_au8Destination, vPos, fHeading))
    {
        return;  // no actor node or no such beacon: the actor stays
    }
    CVector3 const vDir = kbloc::Normalised(CVector3(std::sin(fHeading), 0.0f, std::cos(fHeading)));
    if (m_u32Flags & c_u32OnGround)
    {
        m_Contact = kbloc::GroundContactAt(vPos);
        if (kbloc::IsUsableContact(m_Contact))
        {
            vPos = m_Contact.m_v3Projection;
        }
    }
    LwMatrix& rMatrix = pNode->LocalMatrix();
    rMatrix.pos = vPos;
    rMatrix.at = vDir;
    rMatrix.up = CVector3(0.0f, 1.0f, 0.0f);
    rMatrix.right = kbloc::Cross(CVector3(0.0f, 1.0f, 0.0f), vDir);
    FrameUpdateObjects(pNode->m_pFrame);
}

void CKTeleportCinematicBloc::EndElement()
{
    BasicEndElement();
    m_fRemaining = m_fDelay;
}

void CKTeleportCinematicBloc::InterruptElement()
{
    BasicEndElement();
    EndElement();
}

void CKTeleportCinematicBloc::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
}

// ---- Group ----------------------------------------------------------------------------

void CKGroupBlocCinematicBloc::Destroy()
{
    delete[] m_ppMembers;
    m_ppMembers = nullptr;
    m_u32MemberCount = 0;
}

int CKGroupBlocCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    kbloc::RegisterBloc(this, a_eType);
    BasicRecursiveRegistration(a_eType);
    for (uint32_t i = 0; i < m_u32MemberCount; ++i)
    {
        if (m_ppMembers[i])
        {
            m_ppMembers[i]->RecursiveRegistration(a_eType);
        }
    }
    return 1;
}

int CKGroupBlocCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return BasicSaveCinematicElement(a_pFile, a_eType);
}

int CKGroupBlocCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    if (iResult != 1 || a_eType != eSerializationLevel)
    {
        return iResult;
    }
    Destroy();
    uint32_t u32Count = 0;
    if (!SmallRead(a_pFile, &u32Count, 4))
    {
        return 0;
    }
    // Every reference takes at least four bytes: a count beyond what is left is no count.
    if (uint64_t(u32Count) * 4 > static_cast<uint64_t>(KFileBytesLeft(a_pFile)))
    {
        return 0;
    }
    if (u32Count > 0)
    {
        m_ppMembers = new IKCinematicElement*[u32Count]();
        m_u32MemberCount = u32Count;
    }
    for (uint32_t i = 0; i < u32Count; ++i)
    {
        if (!KReadTypedReference(a_pFile, m_ppMembers[i], IKCinematicElement::c_uIdent))
        {
            Destroy();
            return 0;
        }
    }
    bool const bOk = KReadTypedReference(a_pFile, m_pInnerStart, IKCinematicElement::c_uIdent) &&
                     KReadTypedReference(a_pFile, m_pInnerEnd, IKCinematicElement::c_uIdent);
    return bOk ? 1 : 0;
}

void CKGroupBlocCinematicBloc::PreStart()
{
    // Groups naming each other as inner starts must not recurse for ever.
    if (m_pInnerStart && m_pInnerStart != this && !m_bInPreStart)
    {
        m_bInPreStart = true;
        m_pInnerStart->PreStart();
        m_bInPreStart = false;
    }
}

void CKGroupBlocCinematicBloc::StartElement()
{
    BasicStartElement();
    if (!m_pInnerStart || !m_pInnerEnd || m_pInnerStart == this)
    {
        // Without its inner graph the group has nothing to run.
        EndElement();
        return;
    }
    m_pInnerEnd->m_u32Flags &= ~uint32_t(ePlayed);
    // Within the scene's budget of nested starts: an inner start that leads
    // back to this group cannot recurse without end.
    if (!m_pScene)
    {
        m_pInnerStart->StartElement();
    }
    else if (m_pScene->EnterNestedStart())
    {
        m_pInnerStart->StartElement();
        m_pScene->LeaveNestedStart();
    }
    for (uint32_t i = 0; i < m_u32MemberCount; ++i)
    {
        if (m_ppMembers[i])
        {
            m_ppMembers[i]->m_u32Flags |= eFollowsLinks;
        }
    }
}

void CKGroupBlocCinematicBloc::UpdateElement(IKTime*)
{
    if (!BasicUpdateElement())
    {
        return;
    }
    if (!m_pInnerEnd)
    {
        EndElement();
        return;
    }
    if ((m_pInnerEnd->m_u32Flags & ePlayed) && m_pInnerEnd->m_u16SuccessorStart == c_u16NoLink &&
        m_pInnerEnd->m_u16InterruptStart == c_u16NoLink)
    {
        EndElement();
    }
}

void CKGroupBlocCinematicBloc::EndElement()
{
    BasicEndElement();
    if (m_pInnerEnd && m_pScene)
    {
        m_pScene->RemoveElementFromCurrentList(m_pInnerEnd);
    }
}

void CKGroupBlocCinematicBloc::InterruptElement()
{
    BasicEndElement();
    for (uint32_t i = 0; i < m_u32MemberCount; ++i)
    {
        IKCinematicElement* pMember = m_ppMembers[i];
        if (pMember && pMember != this && pMember->IsActive())
        {
            pMember->m_u32Flags &= ~uint32_t(eFollowsLinks);
            pMember->InterruptElement();
        }
    }
    EndElement();
}

void CKGroupBlocCinematicBloc::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
    for (uint32_t i = 0; i < m_u32MemberCount; ++i)
    {
        IKCinematicElement* pMember = m_ppMembers[i];
        if (pMember && pMember != this)
        {
            if (pMember->IsActive())
            {
                pMember->Stop();
            }
            pMember->m_u32Flags |= eFollowsLinks;
        }
    }
}

// ---- Pause ----------------------------------------------------------------------------

int CKPauseCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    kbloc::RegisterBloc(this, a_eType);
    return BasicRecursiveRegistration(a_eType);
}

int CKPauseCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (BasicSaveCinematicElement(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    return a_eType != eSerializationLevel || SmallWrite(a_pFile, &m_fDuration, 4) ? 1 : 0;
}

int CKPauseCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    if (iResult == 1 && a_eType == eSerializationLevel)
    {
        iResult = SmallRead(a_pFile, &m_fDuration, 4) ? 1 : 0;
    }
    return iResult;
}

void CKPauseCinematicBloc::StartElement()
{
    BasicStartElement();
    m_fRemaining = m_fDuration;
}

void CKPauseCinematicBloc::UpdateElement(IKTime* a_pTime)
{
    if (!BasicUpdateElement())
    {
        return;
    }
    // A duration that is no number ends the pause rather than holding it for ever.
    if (!(m_fRemaining > 0.0f))
    {
        EndElement();
    }
    else
    {
        m_fRemaining -= kbloc::Delta(a_pTime);
    }
}

void CKPauseCinematicBloc::EndElement()
{
    BasicEndElement();
    m_fRemaining = m_fDuration;
}

void CKPauseCinematicBloc::InterruptElement()
{
    BasicEndElement();
    EndElement();
}

void CKPauseCinematicBloc::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
}

// ---- Start event ----------------------------------------------------------------------

int CKStartEventCinematicBloc::RecursiveRegistration(ESerializationType a_eType)
{
    kbloc::RegisterBloc(this, a_eType, true);
    BasicRecursiveRegistration(a_eType);
    return m_Triggers.RecursiveRegistration(a_eType);
}

int CKStartEventCinematicBloc::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (BasicSaveCinematicElement(a_pFile, a_eType) != 1)
    {
        return 0;
    }
    return m_Triggers.Save(a_pFile);
}

int CKStartEventCinematicBloc::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    int iResult = BasicLoadCinematicElement(a_pFile, a_eType);
    if (iResult == 1 && a_eType == eSerializationLevel)
    {
        iResult = m_Triggers.Load(a_pFile, a_eType);
    }
    return iResult;
}

void CKStartEventCinematicBloc::StartElement()
{
    BasicStartElement();
}

void CKStartEventCinematicBloc::UpdateElement(IKTime*)
{
    if (!BasicUpdateElement())
    {
        return;
    }
    m_Triggers.Activate();
    EndElement();
}

void CKStartEventCinematicBloc::EndElement()
{
    BasicEndElement();
}

void CKStartEventCinematicBloc::InterruptElement()
{
    BasicEndElement();
    EndElement();
}

void CKStartEventCinematicBloc::Stop()
{
    m_u32Flags &= ~uint32_t(eActive);
}
