// The shock wave and its data.
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"

#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"

// Runs an expanding shock wave on a scene node: over a fixed duration, curves drive the node's
// scale and alpha while its texture scrolls, and an optional bounding sphere grows alongside.
// StartFx only arms the effect; UpdateFx does nothing until LaunchShockWave sets the launched bit.
// The setters and the launch act only for the owner that has the effect reserved. The start point,
// bounding owner and its properties belong between StartFx and the launch, which is where the
// sphere is taken. The data's Load and Save must keep the same field order.
K_REGISTER_CLASS(CKShockWaveNodeFx, 12, CKShockWaveNodeFx::c_uClassID, 1);

namespace
{
// These six bits are replaced as a group and the higher ones kept: flags 0x51 become 0x40 | 0x2F =
// 0x6F.
constexpr uint32_t c_u32LowRenderBits = 0x3F;
constexpr uint32_t c_u32RenderBits = 0x2F;
}  // namespace

void CKShockWaveFxData::Destroy()
{
    m_Radius.Free();
    m_Height.Free();
    m_Alpha.Free();
}

int CKShockWaveFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float afHead[2];
    float afSphere[2];
    // The reads run in record order and stop at the first failure. The four floats go through
    // locals, so a failed load leaves those members as they were.
    if (IKFxData::Load(a_pFile, a_eType) != 1 || !KFileReadExact(a_pFile, afHead, sizeof afHead) ||
        !m_Radius.Load(a_pFile) || !m_Height.Load(a_pFile) || !m_Alpha.Load(a_pFile) ||
        !KFileReadExact(a_pFile, &m_u8Flags, 1) || !KFileReadExact(a_pFile, afSphere, sizeof afSphere))
    {
        // Frees whichever curves were already read before the failure.
        Destroy();
        return 0;
    }
    m_fDuration = afHead[0];
    m_fUSpeed = afHead[1];
    m_fLargestSphereRadius = afSphere[0];
    m_fSphereGrowthRate = afSphere[1];
    return 1;
}

int CKShockWaveFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float const afHead[2] = {m_fDuration, m_fUSpeed};
    float const afSphere[2] = {m_fLargestSphereRadius, m_fSphereGrowthRate};
    return IKFxData::Save(a_pFile, a_eType) == 1 && a_pFile->Write(afHead, sizeof afHead) == sizeof afHead &&
                   m_Radius.Save(a_pFile) && m_Height.Save(a_pFile) && m_Alpha.Save(a_pFile) &&
                   a_pFile->Write(&m_u8Flags, 1) == 1 && a_pFile->Write(afSphere, sizeof afSphere) == sizeof afSphere
               ? 1
               : 0;
}

int CKShockWaveFxData::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        // The multiplier is not in the record, so each level load puts it back to neutral.
        m_fRadiusMultiplier = 1.0f;
    }
    return 1;
}

// Samples the curve at the elapsed fraction of the duration, so the duration must not be zero
// here. With a curve value of 2 and a multiplier of 1.5 the result is 3 when the flag is set,
// otherwise 2.
float CKShockWaveFxData::GetScaleRay(float a_fElapsed) const
{
    float const fValue = m_Radius.ValueAt(a_fElapsed / m_fDuration);
    return (m_u8Flags & c_u8FlagRadiusMultiplier) ? fValue * m_fRadiusMultiplier : fValue;
}

float CKShockWaveFxData::GetScaleHeight(float a_fElapsed) const
{
    float const fValue = m_Height.ValueAt(a_fElapsed / m_fDuration);
    return (m_u8Flags & c_u8FlagHeightMultiplier) ? fValue * m_fHeightMultiplier : fValue;
}

float CKShockWaveFxData::GetScaleAlpha(float a_fElapsed) const
{
    return m_Alpha.ValueAt(a_fElapsed / m_fDuration);
}

void CKShockWaveNodeFx::Destroy()
{
    m_Sphere.Forget();
    IKNodeFx::Destroy();
}

int CKShockWaveNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    m_bRadiusOverride = false;
    m_fRadiusOverride = 1.0f;
    return IKNodeFx::Load(a_pFile, a_eType);
}

int CKShockWaveNodeFx::PostLoad(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        if (CGeometry* pGeometry = FxFirstGeometry(m_pNode))
        {
            pGeometry->m_ui32RenderingFlags = (pGeometry->m_ui32RenderingFlags & ~c_u32LowRenderBits) | c_u32RenderBits;
        }
    }
    return 1;
}

void CKShockWaveNodeFx::StartFx()
{
    m_u8State &= uint8_t(~(eStateStopped | eLaunched));
    m_Sphere.Return();
    // Clearing the bounding owner means it has to be set again after every start, or the launch
    // takes no sphere.
    m_Sphere.m_pBoundingOwner = nullptr;
    m_fSphereRadius = 0.01f;
}

void CKShockWaveNodeFx::StopFx()
{
    IKNodeFx::StopFx();
    m_Sphere.Return();
    m_Sphere.m_pBoundingOwner = nullptr;
    Hide();
}

void CKShockWaveNodeFx::LaunchShockWave(IKSerializable* a_pOwner)
{
    if (!IsReservedBy(a_pOwner))
    {
        return;
    }
    // Set even without a node; the next UpdateFx then finds none and stops the effect.
    m_u8State |= eLaunched;
    if (!m_pNode)
    {
        return;
    }
    m_fElapsed = 0.0f;
    Show();
    if (m_bRadiusOverride && m_pData)
    {
        // The override goes through the data because GetScaleRay reads the multiplier and its flag
        // there.
        m_pData->m_fRadiusMultiplier = m_fRadiusOverride;
        m_pData->m_u8Flags |= CKShockWaveFxData::c_u8FlagRadiusMultiplier;
    }
    if (m_Sphere.m_pBoundingOwner && m_Sphere.Take(FxFramePosition(m_pNode)))
    {
        m_fSphereRadius = CKFxPoolSphere::c_fStartRadius;
    }
}

void CKShockWaveNodeFx::UpdateFx(IKTime* a_pTime)
{
    if (!(m_u8State & eLaunched))
    {
        return;
    }
    if (!m_pData || !m_pNode)
    {
        StopFx();
        return;
    }
    float const fDt = a_pTime->GetDelta(IKTime::eGame);
    m_fElapsed += fDt;
    // Checked before any curve is sampled, so a zero duration stops here instead of being divided
    // by, and the sampled fraction stays below 1.
    if (m_fElapsed >= m_pData->m_fDuration)
    {
        StopFx();
        return;
    }
    if (CMatrix34* pTexture = FxTextureMatrix(m_pNode))
    {
        pTexture->pos.x += m_pData->m_fUSpeed * fDt;  // no wrap
        LwMatrixUpdate(pTexture);
    }
    float const fRadius = m_pData->GetScaleRay(m_fElapsed);
    // One radius serves the first and third axes, keeping the wave round; height scales the second
    // alone.
    m_pNode->SetLocalScale(fRadius, m_pData->GetScaleHeight(m_fElapsed), fRadius);
    if (m_Sphere.Active())
    {
        float const fLargest = m_pData->m_fLargestSphereRadius;
        if (m_fSphereRadius < fLargest)
        {
            // Each step covers a share of the remaining distance, so growth slows near the limit.
            // From 1 towards 5 at rate 2 and a 0.125 frame, it adds 4 x 2 x 0.125 = 1, then 0.75.
            m_fSphereRadius += (fLargest - m_fSphereRadius) * m_pData->m_fSphereGrowthRate * fDt;
            // A rate times frame time above 1 would overshoot: at rate 10 the same step gives 1 +
            // 5 = 6, cut to 5.
            m_fSphereRadius = m_fSphereRadius < fLargest ? m_fSphereRadius : fLargest;
        }
        // Placed every frame, even at full size, so the sphere follows a moving node.
        m_Sphere.Place(FxFramePosition(m_pNode), m_fSphereRadius);
    }
    FxApplyAlpha(m_pNode, FxAlphaByte(m_pData->GetScaleAlpha(m_fElapsed)));
}

void CKShockWaveNodeFx::SetStartPoint(CVector3 const& a_vPoint, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        FxMoveFrame(m_pNode, a_vPoint);
    }
}

// Only stores the object; a sphere is taken at the launch, so setting it later gives the running
// wave none.
void CKShockWaveNodeFx::SetBoundingOwner(IKSerializable* a_pObject, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        m_Sphere.m_pBoundingOwner = a_pObject;
    }
}

void CKShockWaveNodeFx::SetBoundingOwnerType(uint8_t a_u8Category, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        m_Sphere.m_u8Category = a_u8Category;
    }
}

void CKShockWaveNodeFx::SetBoundingPropertiesFlags(uint16_t a_u16OwnerValue, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        m_Sphere.m_u16OwnerValue = a_u16OwnerValue;
    }
}
