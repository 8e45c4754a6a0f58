// The lightning object and its data.
#include "K/KServices/KServiceFx/Effects/CKLightningObjectNodeFx.h"

#include <cmath>

#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KServices/KServiceFx/Effects/KFxVectorOps.h"
#include "SceneLib/world/LpGeometry.h"

// Stretches an animated node between two points and turns it to the camera until its duration runs
// out. Settings come from a data object that owners also write to: StartFx copies the end points
// from it, UpdateFx rereads them in follow mode and rebuilds the node's matrix on each update that
// draws, and StopFx clears the run-time flags in it. An owner therefore has to set those flags
// again before each start.
K_REGISTER_CLASS(CKLightningObjectNodeFx, 12, CKLightningObjectNodeFx::c_uClassID, 1);

namespace
{
float LightningDraw()
{
    // Dividing the low 16 bits by 65535 rather than 65536 makes both 0 and 1 possible results.
    return float(KRand() & 0xFFFF) / 65535.0f;
}

// Dropped at every stop. The paint flag is left out because StopFx must first undo the colour it
// stands for.
constexpr uint8_t c_u8LightningRunTimeFlags =
    CKLightningObjectFxData::eFlagFollow | CKLightningObjectFxData::eFlagRandomOffsets;
}  // namespace

// ---- CKLightningObjectFxData --------------------------------------------------------------

int CKLightningObjectFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint8_t u8Phase = 0;
    // The order and sizes must match Save. A short read fails the load but keeps the fields
    // already read.
    if (IKFxData::Load(a_pFile, a_eType) != 1 || !KFileReadExact(a_pFile, &m_fDuration, 4) ||
        !KFileReadExact(a_pFile, &m_fWidthScale, 4) || !KFileReadExact(a_pFile, &m_fLength, 4) ||
        !KFileReadExact(a_pFile, &u8Phase, 1) || !KFileReadExact(a_pFile, &m_fAnimationSpeed, 4) ||
        !KFileReadExact(a_pFile, &m_Color, 4))
    {
        return 0;
    }
    m_u8Flags = uint8_t(u8Phase & eFlagRandomPhase);  // the other bits are the owners'
    return 1;
}

int CKLightningObjectFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Masked as in Load, so flags an owner has set at run time never reach the file.
    uint8_t const u8Phase = uint8_t(m_u8Flags & eFlagRandomPhase);
    return IKFxData::Save(a_pFile, a_eType) == 1 && a_pFile->Write(&m_fDuration, 4) == 4 &&
                   a_pFile->Write(&m_fWidthScale, 4) == 4 && a_pFile->Write(&m_fLength, 4) == 4 &&
                   a_pFile->Write(&u8Phase, 1) == 1 && a_pFile->Write(&m_fAnimationSpeed, 4) == 4 &&
                   a_pFile->Write(&m_Color, 4) == 4
               ? 1
               : 0;
}

// ---- CKLightningObjectNodeFx --------------------------------------------------------------

void CKLightningObjectNodeFx::Destroy()
{
    if (m_pAnimations)
    {
        m_pAnimations->Destroy();
        m_pAnimations = nullptr;
    }
    IKNodeFx::Destroy();
}

int CKLightningObjectNodeFx::RecursiveRegistration(ESerializationType a_eType)
{
    int const iNode = IKNodeFx::RecursiveRegistration(a_eType);
    // The node's registration has already run, so a failure there doesn't skip the dictionary's;
    // the bitwise and merges both results.
    return m_pAnimations ? m_pAnimations->RecursiveRegistration(a_eType) & iNode : iNode;
}

int CKLightningObjectNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The node plays the bolt's animation: an animated node, or none.
    CAnimatedNode* pNode = nullptr;
    // The dictionary's reference follows the node's in the file and is read only if the node's
    // succeeded.
    bool const bOk = KReadTypedReference(a_pFile, pNode, CAnimatedNode::c_uIdent) &&
                     KReadTypedReference(a_pFile, m_pAnimations, CAnimationDictionary::c_uIdent);
    m_pNode = pNode;
    return bOk ? 1 : 0;
}

int CKLightningObjectNodeFx::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    return IKNodeFx::Save(a_pFile, a_eType) == 1 &&
                   (a_eType != eSerializationLevel || KWriteReference(a_pFile, m_pAnimations))
               ? 1
               : 0;
}

CAnimatedNode* CKLightningObjectNodeFx::GetAnimatedNode() const
{
    return KReferenceOfKind<CAnimatedNode>(m_pNode, CAnimatedNode::c_uIdent);
}

CAnimation* CKLightningObjectNodeFx::GetAnimation() const
{
    CAnimationDictionary const* p = m_pAnimations;
    // Only the first entry is ever played. While the dictionary holds indices, its entries are not
    // used as pointers.
    return p && !p->m_bHoldsIndices && p->m_u32Count && p->m_ppAnimations ? p->m_ppAnimations[0] : nullptr;
}

int CKLightningObjectNodeFx::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        if (CAnimatedNode* pNode = GetAnimatedNode())
        {
            if (pNode->m_pFirstGeometry)
            {
                pNode->m_pFirstGeometry->SetBlendMode(CMaterial::EBlendMode(2));
            }
            pNode->SetNextAnimation(GetAnimation(), 0.0f);
        }
    }
    return IKNodeFx::PostLoad(a_eType);
}

void CKLightningObjectNodeFx::PaintPrelights(LwRGBA a_Color)
{
    CAnimatedNode* pNode = GetAnimatedNode();
    CGeometry* pGeometry = pNode ? pNode->m_pFirstGeometry : nullptr;
    LpGeometry* pMesh = pGeometry ? pGeometry->FindLpGeometry() : nullptr;
    // The lock is tried last, so every early return leaves nothing to unlock.
    if (!pMesh || !pMesh->preLitColors || !LpGeometryLock(pMesh, GeometryLockPrelight))
    {
        return;
    }
    for (LwInt32 i = 0; i < pMesh->vertexCount; ++i)
    {
        pMesh->preLitColors[i] = a_Color;
    }
    pGeometry->UnlockGeometry();
}

void CKLightningObjectNodeFx::StartFx()
{
    CAnimatedNode* pNode = GetAnimatedNode();
    // Checked before the base class starts, so an effect without a node or data changes no state.
    if (!pNode || !m_pData)
    {
        return;
    }
    IKNodeFx::StartFx();
    m_fElapsed = 0.0f;
    float const fPhase = (m_pData->m_u8Flags & CKLightningObjectFxData::eFlagRandomPhase) ? LightningDraw() : 0.0f;
    pNode->SetNextAnimation(GetAnimation(), fPhase);
    if (m_pData->m_u8Flags & CKLightningObjectFxData::eFlagPaint)
    {
        PaintPrelights(m_pData->m_Color);
    }
    if (m_pData->m_u8Flags & CKLightningObjectFxData::eFlagRandomOffsets)
    {
        // Each end gets its own shift, kept in a member so that follow mode can apply the same one
        // on every update instead of jittering. A draw of 0.5 with a range of 4 moves the end by
        // twice the direction vector.
        m_fStartOffset = LightningDraw() * m_pData->m_fOffsetRange;
        m_vStart = KVec::Add(m_pData->m_vStart, KVec::Scale(m_pData->m_vOffsetDirection, m_fStartOffset));
        m_fEndOffset = LightningDraw() * m_pData->m_fOffsetRange;
        m_vEnd = KVec::Add(m_pData->m_vEnd, KVec::Scale(m_pData->m_vOffsetDirection, m_fEndOffset));
    }
    else
    {
        m_vStart = m_pData->m_vStart;
        m_vEnd = m_pData->m_vEnd;
    }
    Show();
}

void CKLightningObjectNodeFx::UpdateFx(IKTime* a_pTime)
{
    CAnimatedNode* pNode = GetAnimatedNode();
    // The time is tested before it advances: with a duration of 0.25 and steps of 0.125, two
    // updates draw and the third stops. A duration of zero stops at the first update.
    if (!pNode || !m_pData || m_fElapsed >= m_pData->m_fDuration)
    {
        StopFx();
        return;
    }
    float const fDt = a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
    pNode->m_fTime += m_pData->m_fAnimationSpeed * fDt;

    CKSrvCamera const* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    CVector3 const vCameraAt = pCamera ? pCamera->m_vCurrentAt : g_unitZVector;
    CKLightningObjectFxData& d = *m_pData;
    if (d.m_u8Flags & CKLightningObjectFxData::eFlagFollow)
    {
        bool const bOffsets = (d.m_u8Flags & CKLightningObjectFxData::eFlagRandomOffsets) != 0;
        m_vStart = bOffsets ? KVec::Add(d.m_vStart, KVec::Scale(d.m_vOffsetDirection, m_fStartOffset)) : d.m_vStart;
        m_vEnd = bOffsets ? KVec::Add(d.m_vEnd, KVec::Scale(d.m_vOffsetDirection, m_fEndOffset)) : d.m_vEnd;
        // Measured between the unshifted ends and written to the data, replacing the loaded
        // length.
        d.m_fLength = FxDistance(d.m_vStart, d.m_vEnd);
    }
    else
    {
        CVector3 const vUp = pCamera ? pCamera->m_vCurrentUp : g_unitYVector;
        // Without follow, the end chosen in StartFx is replaced: the bolt hangs from its start
        // against the camera's up vector. Start (0, 10, 0), up (0, 1, 0) and length 4 give the end
        // (0, 6, 0).
        m_vEnd = KVec::Add(m_vStart, KVec::Scale(vUp, -d.m_fLength));
    }

    float const fLength = FxDistance(m_vStart, m_vEnd);
    CVector3 vAt(m_vEnd.x - m_vStart.x, m_vEnd.y - m_vStart.y, m_vEnd.z - m_vStart.z);
    // Coincident ends skip the division and leave all three axes zero.
    if (fLength > 0.0f)
    {
        vAt = KVec::Scale(vAt, 1.0f / fLength);
    }
    CMatrix34 m;
    // Perpendicular to both the bolt and the view direction, so the width lies across the view.
    m.right = KVec::Cross(vAt, vCameraAt);
    m.up = KVec::Cross(m.right, vAt);
    m.at = vAt;
    m.pos = KVec::Scale(KVec::Add(m_vStart, m_vEnd), 0.5f);
    pNode->SetLocalMatrix(&m);
    // Must follow SetLocalMatrix: scaling a matrix built afresh keeps the factors from piling up
    // over updates. Length goes on z, the axis along the bolt.
    pNode->LocalScale(d.m_fWidthScale, 1.0f, d.m_fLength);
    m_fElapsed += fDt;
}

void CKLightningObjectNodeFx::StopFx()
{
    IKNodeFx::StopFx();
    if (m_pData)
    {
        if (m_pData->m_u8Flags & CKLightningObjectFxData::eFlagPaint)
        {
            // Restores plain white, not the colours from before the paint. Clearing the flag
            // afterwards keeps a repeated stop from painting again.
            PaintPrelights(LwRGBA{255, 255, 255, 255});
            m_pData->m_u8Flags &= uint8_t(~CKLightningObjectFxData::eFlagPaint);
        }
        m_pData->m_u8Flags &= uint8_t(~c_u8LightningRunTimeFlags);
    }
    Hide();
}
