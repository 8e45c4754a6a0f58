// The textured quad and its data.
#include "K/KServices/KServiceFx/Effects/CKQuadNodeFx.h"

#include <cfloat>
#include <cstring>

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Geometry/CParticleGeometry.h"
#include "K/KModules/KGL/Material/CMaterial.h"
#include "K/KServices/KServiceFx/Effects/CKScreenFxCommon.h"
#include "K/KServices/KServiceFx/Effects/CKFxNodeCommon.h"
#include "SceneLib/plugin/ptank/LpPTank.h"
#include "SceneLib/world/LpMaterial.h"

// Shows one textured quad as particle 0 of the particle tank on its node. PostLoad prepares what
// stays fixed (sphere, white base colours, blending), StartFx hands over the data's texture and
// shows the node, and UpdateFx writes position, size, angle and colour into the tank. Both StartFx
// and UpdateFx close their edits with FinishEdit. The tank is looked up through GetTank on each
// use, and when there is none the tank work is skipped while the angle still advances.
K_REGISTER_CLASS(CKQuadNodeFx, 12, CKQuadNodeFx::c_uClassID, 1);

// ---- Data -------------------------------------------------------------------------------

void CKQuadFxData::Destroy()
{
    FxReleaseTexture(m_pTexture);
}

int CKQuadFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Data that is loaded again still holds its old texture, so that reference is given back
    // before a new one is read.
    FxReleaseTexture(m_pTexture);
    // Not part of the file; the owner has to set it again after a load.
    m_pFollowedPoint = nullptr;
    // The order of the reads is the file layout and must match Save. The chain stops at the first
    // short read; numbers read by then stay, but the texture is released.
    if (IKFxData::Load(a_pFile, a_eType) != 1 || !FxReadTexture(a_pFile, m_pTexture) ||
        !KFileReadExact(a_pFile, &m_fWidth, 4) || !KFileReadExact(a_pFile, &m_fHeight, 4) ||
        !KFileReadExact(a_pFile, &m_fTurnSpeed, 4) || !KFileReadExact(a_pFile, &m_u8TurnFactor, 1) ||
        !KFileReadExact(a_pFile, &m_u8RandomSize, 1) || !KFileReadExact(a_pFile, &m_fSizeJitter, 4) ||
        !KFileReadExact(a_pFile, &m_Color, 4))
    {
        FxReleaseTexture(m_pTexture);
        return 0;
    }
    return 1;
}

int CKQuadFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    return IKFxData::Save(a_pFile, a_eType) == 1 && FxWriteTexture(a_pFile, m_pTexture) &&
                   a_pFile->Write(&m_fWidth, 4) == 4 && a_pFile->Write(&m_fHeight, 4) == 4 &&
                   a_pFile->Write(&m_fTurnSpeed, 4) == 4 && a_pFile->Write(&m_u8TurnFactor, 1) == 1 &&
                   a_pFile->Write(&m_u8RandomSize, 1) == 1 && a_pFile->Write(&m_fSizeJitter, 4) == 4 &&
                   a_pFile->Write(&m_Color, 4) == 4
               ? 1
               : 0;
}

// ---- Effect -----------------------------------------------------------------------------

namespace
{
LpPTankAtomicData& Tank(LpAtomic* a_pTank)
{
    // Dereferenced unchecked, so pass only an atomic that GetTank returned.
    return *_lpPTankAtomicRecord(a_pTank);
}

// The tank's contents changed and its one particle active.
void FinishEdit(CParticleGeometry* a_pGeometry, LpAtomic* a_pTank)
{
    // Ends the locks taken through LockFirst, so it has to come after the last write.
    a_pGeometry->UnlockGeometry();
    Tank(a_pTank).instanceFlags |= CKQuadNodeFx::c_u32TankActiveCountChanged;
    // Repeated at each edit, since a tank can come from its file with no active particle.
    LpPTankAtomicSetActiveParticlesCount(a_pTank, 1);
}

// Particle 0's entry of a_uKind, locked for writing; null when the tank lacks it.
void* LockFirst(LpAtomic* a_pTank, LwUInt32 a_uKind)
{
    LpPTankPiece piece;
    // The data pointer is already the first particle's entry, so the stride to a next one is not
    // needed.
    return LpPTankAtomicLock(a_pTank, &piece, a_uKind, lpPTANKLOCKFORWRITE) ? piece.data : nullptr;
}
}  // namespace

int CKQuadNodeFx::RecursiveRegistration(ESerializationType a_eType)
{
    // Without yellow pages or a saving interface nothing is registered, and the call still
    // succeeds.
    IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr;
    if (a_eType == eSerializationLevel && pSaving)
    {
        pSaving->RegisterSerializableObject(this, nullptr);
    }
    return 1;
}

CParticleGeometry* CKQuadNodeFx::GetGeometry() const
{
    return KReferenceOfKind<CParticleGeometry>(FxFirstGeometry(m_pNode), CParticleGeometry::c_uIdent);
}

LpAtomic* CKQuadNodeFx::GetTank() const
{
    CParticleGeometry* pGeometry = GetGeometry();
    LpAtomic* pAtomic = pGeometry ? pGeometry->m_pAtomic : nullptr;
    // An atomic alone is not enough: the tank calls need the particle tank's own record.
    return pAtomic && LpAtomicIsPTank(pAtomic) ? pAtomic : nullptr;
}

int CKQuadNodeFx::PostLoad(ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    CParticleGeometry* pGeometry = GetGeometry();
    if (!pGeometry)
    {
        return 1;
    }
    if (pGeometry->m_pAtomic)
    {
        // Updates move the particle but not this sphere, so it is made large enough to hold the
        // quad wherever the followed point goes.
        FxSetAtomicSphere(pGeometry->m_pAtomic, LwV3d{0.0f, 0.0f, 0.0f}, FLT_MAX);
    }
    if (LpAtomic* pTank = GetTank())
    {
        // White leaves other colours unchanged when multiplied with them, so the particle colour
        // written by UpdateFx keeps its value.
        LwRGBA const white = {255, 255, 255, 255};
        LpPTankAtomicSetConstantColor(pTank, &white);
        LpMaterial* pMaterial = CMaterial::FindLpMaterial(pGeometry);
        // The geometry's own material comes first, the tank's is the fallback, and with neither
        // this step is skipped.
        pMaterial = pMaterial ? pMaterial : LpPTankAtomicGetMaterial(pTank);
        if (pMaterial)
        {
            LpMaterialSetColor(pMaterial, &white);
        }
        Tank(pTank).data.format.contentFlags |= c_u32TankConstantColor;
    }
    pGeometry->SetBlendMode(CMaterial::eBlendAdditive);
    return 1;
}

void CKQuadNodeFx::StartFx()
{
    IKNodeFx::StartFx();
    CParticleGeometry* pGeometry = GetGeometry();
    if (pGeometry && pGeometry->m_pMaterial && m_pData)
    {
        // Done at the start because the texture belongs to the data, which is attached separately
        // from loading.
        pGeometry->m_pMaterial->SetBaseTexture(m_pData->m_pTexture);
    }
    if (LpAtomic* pTank = GetTank())
    {
        // Two opposite corners, spanning the whole texture.
        LwTexCoords const aCorners[2] = {{0.0f, 0.0f}, {1.0f, 1.0f}};
        LpPTankAtomicSetConstantVtx2TexCoords(pTank, aCorners);
        Tank(pTank).data.format.contentFlags |= c_u32TankConstantTexCoords;
        FinishEdit(pGeometry, pTank);
    }
    m_fAngle = 0.0f;
    Show();
}

void CKQuadNodeFx::UpdateFx(IKTime* a_pTime)
{
    if (!m_pData)
    {
        return;
    }
    // Factor 2, a step of 0.125 and speed 1.5 add 0.375 radians; a negative speed turns the other
    // way. This comes before the tank check, so the angle advances without a tank too.
    m_fAngle += float(m_pData->m_u8TurnFactor) * a_pTime->GetDelta(IKTime::eGame) * m_pData->m_fTurnSpeed;
    LpAtomic* pTank = GetTank();
    if (!pTank)
    {
        return;
    }
    if (auto* pPosition = static_cast<LwV3d*>(LockFirst(pTank, lpPTANKDFLAGPOSITION)))
    {
        if (m_pData->m_pFollowedPoint)  // none: the quad stays where it was
        {
            *pPosition = *m_pData->m_pFollowedPoint;
        }
    }
    if (auto* pSize = static_cast<LwV2d*>(LockFirst(pTank, lpPTANKDFLAGSIZE)))
    {
        float fFactor = 1.0f;
        if (m_pData->m_u8RandomSize)
        {
            float const fJitter = m_pData->m_fSizeJitter;
            // A jitter of 0.5 gives a factor between 0.5 (draw 0) and 1.5 (draw 65535). One draw
            // serves both sides, so the quad keeps its proportions.
            fFactor += float(KRand() & 0xFFFF) / 65535.0f * 2.0f * fJitter - fJitter;
        }
        *pSize = {m_pData->m_fWidth * fFactor, m_pData->m_fHeight * fFactor};
    }
    if (auto* pRotation = static_cast<float*>(LockFirst(pTank, lpPTANKDFLAG2DROTATE)))
    {
        *pRotation = m_fAngle;
    }
    if (void* pColor = LockFirst(pTank, lpPTANKDFLAGPRTCOLOR))
    {
        std::memcpy(pColor, &m_pData->m_Color, 4);
    }
    // The geometry cannot be null here, as pTank was found through it.
    FinishEdit(GetGeometry(), pTank);
}

void CKQuadNodeFx::StopFx()
{
    IKNodeFx::StopFx();
    // The particle keeps its last values while hidden; the next start resets the angle.
    Hide();
}
