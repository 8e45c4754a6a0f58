// The fire ball and its data.
#include "K/KServices/KServiceFx/Effects/CKFireBallNodeFx.h"

#include <cmath>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKFxNodeCommon.h"

// Carries a glowing model along a leaf, a hot spot or a set direction, scrolls its texture and
// fades it in and out. StartFx clears the carriers and begins the fade-in, so the reserving owner
// calls the setters after it. UpdateFx then works in a fixed order: texture, orientation,
// position, scale, fade. Phase bits in the state byte link the methods: the end of the fade-in
// lets the particles follow, StartFadeOff requests the fade-out, and UpdateFx calls StopFx when
// that is done.
K_REGISTER_CLASS(CKFireBallNodeFx, 12, CKFireBallNodeFx::c_uClassID, 1);

int CKFireBallFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The file holds the v speed before the u speed, and Save writes the same order. The fields
    // are assigned only after the whole array was read.
    float afFields[6];
    if (IKFxData::Load(a_pFile, a_eType) != 1 || !KFileReadExact(a_pFile, afFields, sizeof afFields))
    {
        return 0;
    }
    m_fVSpeed = afFields[0];
    m_fUSpeed = afFields[1];
    m_fXZScale = afFields[2];
    m_fYScale = afFields[3];
    m_fFadeInSpeed = afFields[4];
    m_fFadeOutSpeed = afFields[5];
    return 1;
}

int CKFireBallFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float const afFields[6] = {m_fVSpeed, m_fUSpeed, m_fXZScale, m_fYScale, m_fFadeInSpeed, m_fFadeOutSpeed};
    return IKFxData::Save(a_pFile, a_eType) == 1 && a_pFile->Write(afFields, sizeof afFields) == sizeof afFields
               ? 1
               : 0;
}

int CKFireBallNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint8_t u8Options = 0;
    if (IKNodeFx::Load(a_pFile, a_eType) != 1 ||
        !KReadTypedReference(a_pFile, m_pEmitter, CParticlesNodeFx::c_uIdent) ||
        !KFileReadExact(a_pFile, &m_u32ImpulseIndex, 4) || !KFileReadExact(a_pFile, &u8Options, 1))
    {
        // Clears both references so that a failed load leaves no node or emitter in use.
        m_pNode = nullptr;
        m_pEmitter = nullptr;
        return 0;
    }
    // The byte carries the options; the service's two bits stay the service's.
    m_u8State = uint8_t((u8Options & ~c_u8ServiceBits) | (m_u8State & c_u8ServiceBits));
    return 1;
}

int CKFireBallNodeFx::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The whole state byte is written, including the service's two bits, which Load masks out
    // again.
    return IKNodeFx::Save(a_pFile, a_eType) == 1 && KWriteReference(a_pFile, m_pEmitter) &&
                   a_pFile->Write(&m_u32ImpulseIndex, 4) == 4 && a_pFile->Write(&m_u8State, 1) == 1
               ? 1
               : 0;
}

int CKFireBallNodeFx::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        if (CGeometry* pGeometry = FxFirstGeometry(m_pNode))
        {
            pGeometry->SetBlendMode(CMaterial::eBlendAdditive);
        }
        m_pLeaf = nullptr;
    }
    return 1;
}

void CKFireBallNodeFx::StartFx()
{
    if (!m_pNode)
    {
        return;
    }
    m_u8Alpha = 0;
    // The old phases are cleared before the fade-in is set, so a fade-out left from an earlier run
    // cannot take precedence in UpdateFx.
    m_u8State = uint8_t((m_u8State & ~(eStateStopped | eFadingIn | eFadingOut | eOnHotSpot)) | eFadingIn);
    Show();
    m_vDirection = CVector3();
    m_pLeaf = nullptr;
    m_pHotSpot = nullptr;
    // The model waits at the origin until an update finds a leaf or hot spot to place it.
    FxMoveFrame(m_pNode, CVector3());
}

void CKFireBallNodeFx::StopFx()
{
    IKNodeFx::StopFx();
    // In impulse mode the service's emitter did the work, so the node's own emitter is left alone.
    if (!(m_u8State & eImpulseMode) && m_pEmitter)
    {
        m_pEmitter->ActivateEmitter(false);
        m_pEmitter->m_ui32Flags |= CSGLeaf::eFlagHidden;
    }
    m_u8State &= uint8_t(~(eFadingOut | eFollow));
    Hide();
    m_pLeaf = nullptr;
    m_vDirection = CVector3();
    m_pHotSpot = nullptr;
}

void CKFireBallNodeFx::FollowWith(CVector3 const& a_vPosition)
{
    // eFollow is set when the fade-in completes and cleared when the fade-out begins, so particles
    // accompany the ball only between the two.
    if (!(m_u8State & eFollow))
    {
        return;
    }
    if (m_u8State & eImpulseMode)
    {
        if (CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr)
        {
            // The service ignores indices past its emitters (0xFFFFFFFF reads as -1).
            pService->ImpulseEmitter(int32_t(m_u32ImpulseIndex), a_vPosition, CVector3());
        }
    }
    else
    {
        FxMoveFrame(m_pEmitter, a_vPosition);
    }
}

void CKFireBallNodeFx::UpdateFx(IKTime* a_pTime)
{
    if (!m_pNode || !m_pData)
    {
        StopFx();
        return;
    }
    float const fDt = a_pTime->GetDelta(IKTime::eGame);
    if (CMatrix34* pTexture = FxTextureMatrix(m_pNode))
    {
        // A translation of exactly 1 stays; past it the scroll starts again.
        pTexture->pos.x += m_pData->m_fUSpeed * fDt;
        pTexture->pos.y += m_pData->m_fVSpeed * fDt;
        // The scroll restarts at 0 and drops the excess: 1.03 becomes 0, not 0.03. Only the upper
        // end is tested.
        if (pTexture->pos.x > 1.0f)
        {
            pTexture->pos.x = 0.0f;
        }
        if (pTexture->pos.y > 1.0f)
        {
            pTexture->pos.y = 0.0f;
        }
        LwMatrixUpdate(pTexture);
    }

    // Orientation has its own precedence: a moving direction wins over the leaf, and the leaf over
    // the hot spot. Position is chosen separately further down. The direction is stored negated,
    // so the model's up axis points against the travel.
    if (!(m_vDirection == CVector3()))
    {
        CVector3 vRight;
        LwV3dNormalize(&vRight, &m_pNode->LocalMatrix().right);
        CVector3 vUp;
        LwV3dNormalize(&vUp, &m_vDirection);
        // For unit vectors a dot product under 0.01 means within about 0.6 degrees of a right
        // angle. The right axis can then be kept while up is turned; otherwise the at axis serves
        // as the reference.
        if (std::fabs(LwV3dDotProduct(&vRight, &m_vDirection)) < 0.01f)
        {
            m_pNode->SetLocalUpWithRespectToRight(vUp, vRight);
        }
        else
        {
            CVector3 vAt;
            LwV3dNormalize(&vAt, &m_pNode->LocalMatrix().at);
            m_pNode->SetLocalUpWithRespectToAt(vUp, vAt);
        }
    }
    else if (m_pLeaf)
    {
        CMatrix34 const local(m_pLeaf->LocalMatrix());
        m_pNode->SetLocalMatrix(&local);
    }
    else if (m_pHotSpot)
    {
        CMatrix34 world;
        // When the hot spot cannot give a matrix, the model keeps the one it had.
        if (m_pHotSpot->ComputeHotSpotWorldMatrix(&world))
        {
            m_pNode->SetLocalMatrix(&world);
        }
    }

    CVector3 vAt;
    // Here the hot spot comes before the leaf. With both set and eOnHotSpot on, the model is
    // placed at the hot spot but oriented by the leaf. If the position cannot be computed, the
    // leaf is not used instead.
    if ((m_u8State & eOnHotSpot) && m_pHotSpot)
    {
        if (m_pHotSpot->ComputeHotSpotWorldPosition(vAt))
        {
            FxMoveFrame(m_pNode, vAt);
            FollowWith(vAt);
        }
    }
    else if (m_pLeaf)
    {
        vAt = FxFramePosition(m_pLeaf);
        FxMoveFrame(m_pNode, vAt);
        FollowWith(vAt);
    }

    // Comes after the orientation step, because copying a leaf or hot-spot matrix replaces the
    // local matrix and a scale applied earlier would be lost.
    m_pNode->LocalScale(m_pData->m_fXZScale, m_pData->m_fYScale, m_pData->m_fXZScale);

    // Tested before the fade-in, so StartFadeOff during a fade-in takes over from the alpha
    // reached so far.
    if (m_u8State & eFadingOut)
    {
        float const fDecrement = fDt * m_pData->m_fFadeOutSpeed;
        if ((m_u8State & eImpulseMode) && m_pEmitter)
        {
            m_pEmitter->ActivateEmitter(false);
        }
        m_u8State &= uint8_t(~eFollow);
        // Only a result below 0 ends the fade. With speed 408 and frames of 0.125 s each update
        // takes 51: 255 reaches 0 after five updates, and the sixth stops the effect.
        if (float(m_u8Alpha) - fDecrement < 0.0f)
        {
            m_u8Alpha = 0;
            m_u8State &= uint8_t(~(eFadingOut | eFollow));
            StopFx();
        }
        else
        {
            m_u8Alpha = FxAlphaByte(float(m_u8Alpha) - fDecrement);
        }
    }
    else if (m_u8State & eFadingIn)
    {
        float const fAlpha = float(m_u8Alpha) + fDt * m_pData->m_fFadeInSpeed;
        if (fAlpha > 255.0f)
        {
            m_u8Alpha = 255;
            m_u8State &= uint8_t(~eFadingIn);
            // The particles stay hidden until the ball is fully opaque. They begin to follow with
            // the next update, since FollowWith has already been passed in this one.
            if (!(m_u8State & eImpulseMode) && m_pEmitter)
            {
                m_pEmitter->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
                m_pEmitter->ActivateEmitter(true);
            }
            m_u8State |= eFollow;
        }
        else
        {
            m_u8Alpha = FxAlphaByte(fAlpha);
        }
    }
    FxApplyAlpha(m_pNode, m_u8Alpha);
}

void CKFireBallNodeFx::SetLeaf(CSGLeaf* a_pLeaf, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        m_pLeaf = a_pLeaf;
        // The hot-spot pointer is kept. If the leaf is null, it can still supply the matrix in
        // UpdateFx.
        m_u8State &= uint8_t(~eOnHotSpot);
    }
}

void CKFireBallNodeFx::SetHotSpot(CSGHotSpot* a_pHotSpot, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        m_pHotSpot = a_pHotSpot;
        m_u8State |= eOnHotSpot;
    }
}

void CKFireBallNodeFx::StartFadeOff(IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        // Only requests the fade; UpdateFx lowers the alpha and calls StopFx at the end.
        m_u8State |= eFadingOut;
    }
}

void CKFireBallNodeFx::SetMovingDirection(CVector3 const& a_vDirection, IKSerializable* a_pOwner)
{
    if (!IsReservedBy(a_pOwner))
    {
        return;
    }
    LwV3dNegate(&m_vDirection, &a_vDirection);
    float const fSquared = LwV3dDotProduct(&m_vDirection, &m_vDirection);
    // A direction of (0, 0, -20) is negated to (0, 0, 20) and normalised to (0, 0, 1). A null
    // vector has no direction to normalise and is kept as it is, which hands the orientation back
    // to the leaf or hot spot.
    if (fSquared != 1.0f && fSquared != 0.0f)
    {
        LwV3dNormalize(&m_vDirection, &m_vDirection);
    }
}

void CKFireBallNodeFx::SetNormalizedMovingDirection(CVector3 const& a_vDirection, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        // The caller has to pass unit length or the null vector, as nothing here normalises and
        // the 0.01 test in UpdateFx counts on it.
        LwV3dNegate(&m_vDirection, &a_vDirection);
    }
}
