// The water splash and the water wave.
#include "Commun/K/KCommonServiceFx/CKWaterFx.h"

#include <cmath>

#include "Commun/K/Tools/KTools.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKLoadingInterfaces.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

// Plays two pooled water effects from data objects that hold their level tuning. Nodes run only
// while the playing bit in m_u8State is set, and UpdateFx does the work of each frame. For the
// splash, Impulse calls StartFx, sets that bit and fires the bursts, and UpdateFx ends it through
// StopFx. For the wave, StartFx sets the bit, SetPosition feeds the speed measured by UpdateFx,
// and StopEmission clears the bit so that a later UpdateFx can call StopFx. Bursts go to the
// node's own emitters or, by option, to the effect service by id.
K_REGISTER_CLASS(CKWaterSplashNodeFx, 12, CKWaterSplashNodeFx::c_uClassID, 1);
K_REGISTER_CLASS(CKWaterWaveNodeFx, 12, CKWaterWaveNodeFx::c_uClassID, 1);

namespace
{
// Accepts null because the columns and emitters are optional references. Only the hidden bit
// changes, so other flags on the leaf survive.
void ShowLeaf(CSGLeaf* a_pLeaf, bool a_bShow)
{
    if (!a_pLeaf)
    {
        return;
    }
    if (a_bShow)
    {
        a_pLeaf->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
    }
    else
    {
        a_pLeaf->m_ui32Flags |= CSGLeaf::eFlagHidden;
    }
}

void MoveLeafTo(CSGLeaf* a_pLeaf, CVector3 const& a_vPosition)
{
    if (a_pLeaf && a_pLeaf->m_pFrame)
    {
        // Only the position is written, so a scale already set on the matrix stays. The frame is
        // told afterwards, once the new position is in place.
        a_pLeaf->LocalMatrix().pos = LwV3d{a_vPosition.x, a_vPosition.y, a_vPosition.z};
        FrameUpdateObjects(a_pLeaf->m_pFrame);
    }
}

void SetColumnAlpha(CSGLeaf* a_pColumn, unsigned char a_u8Alpha)
{
    // The kind check is what makes the cast below valid; a leaf that is not a CNode keeps its
    // alpha.
    if (a_pColumn && a_pColumn->IsCNode())
    {
        KSetNodeGeometriesAlpha(static_cast<CNode*>(a_pColumn), a_u8Alpha);
    }
}

// A float curve value as the byte the geometry takes: truncated, clamped to
// the byte's range (a curve may overshoot; a cast of such a float is undefined).
unsigned char AlphaByte(float a_fAlpha)
{
    // Written as a negated test so that a value that is not a number also ends here and never
    // reaches the cast.
    if (!(a_fAlpha > 0.0f))
    {
        return 0;
    }
    // The upper bound is tested before the cast: 300 gives 255, while 191.25 is cast and gives
    // 191.
    return a_fAlpha >= 255.0f ? 255 : static_cast<unsigned char>(a_fAlpha);
}

// Particles the host still runs: entities it has not taken back.
bool HasLiveParticles(CParticlesNodeFx const* a_pEmitter)
{
    for (qCSpawnable const* pEntity : a_pEmitter->m_Entities)
    {
        // Slots can be null, so the size of the list alone would not tell whether particles
        // remain.
        if (pEntity)
        {
            return true;
        }
    }
    return false;
}

void FireServiceEmitter(uint32_t a_u32Id, CVector3 const& a_vPosition)
{
    // Without yellow pages or a service the burst is silently dropped.
    if (CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr)
    {
        pService->ImpulseEmitter(int32_t(a_u32Id), a_vPosition, g_nullVector);
    }
}

int RegisterNodeFx(IKNodeFx* a_pFx, ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        if (IKSavingInterfaces* pSaving = g_pYellowPages ? g_pYellowPages->GetSavingInterface() : nullptr)
        {
            pSaving->RegisterSerializableObject(a_pFx, nullptr);
        }
    }
    // The qualified call bypasses virtual dispatch. Both nodes' overrides come here, so a virtual
    // call would recurse without end.
    return a_pFx->IKNodeFx::RecursiveRegistration(a_eType);
}

float FrameDelta(IKTime* a_pTime)
{
    // No clock counts as a frame of no time, so timers stand still.
    return a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f;
}
}  // namespace

// ---- Splash data ------------------------------------------------------------------------

void CKWaterSplashFxData::Destroy()
{
    m_OuterRadius.Free();
    m_OuterHeight.Free();
    m_InnerHeight.Free();
    m_Alpha.Free();
}

int CKWaterSplashFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKFxData::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // The other passes have no fields of their own and must not touch the file.
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // The chain stops at the first failed read. Its order is the record's layout and must match
    // Save.
    if (KFileReadExact(a_pFile, &m_fDuration, 4) && m_OuterRadius.Load(a_pFile, true) &&
        m_OuterHeight.Load(a_pFile, true) && m_InnerHeight.Load(a_pFile, true) && m_Alpha.Load(a_pFile, true))
    {
        return 1;
    }
    // A late failure leaves earlier curves filled: if alpha fails, three curves already hold keys.
    // They are freed here so that a failed load keeps none.
    Destroy();
    return 0;
}

int CKWaterSplashFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKFxData::Save(a_pFile, a_eType))
    {
        return 0;
    }
    // The conditional applies to the whole "or" expression: other passes return 1 without writing,
    // and a short write returns 0.
    return a_eType != eSerializationLevel ||
                   (a_pFile->Write(&m_fDuration, 4) == 4 && m_OuterRadius.Save(a_pFile) &&
                    m_OuterHeight.Save(a_pFile) && m_InnerHeight.Save(a_pFile) && m_Alpha.Save(a_pFile))
               ? 1
               : 0;
}

// ---- Wave data --------------------------------------------------------------------------

int CKWaterWaveFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKFxData::Load(a_pFile, a_eType))
    {
        return 0;
    }
    // Both fields are plain floats, so a failed read leaves nothing to free.
    return a_eType != eSerializationLevel ||
                   (KFileReadExact(a_pFile, &m_fBaseInterval, 4) && KFileReadExact(a_pFile, &m_fMaxSpeed, 4))
               ? 1
               : 0;
}

int CKWaterWaveFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKFxData::Save(a_pFile, a_eType))
    {
        return 0;
    }
    return a_eType != eSerializationLevel ||
                   (a_pFile->Write(&m_fBaseInterval, 4) == 4 && a_pFile->Write(&m_fMaxSpeed, 4) == 4)
               ? 1
               : 0;
}

float CKWaterWaveFxData::GetImpulseTimer(float a_fSpeed) const
{
    // Tested before the maximum, so a still wave keeps the base interval even when the maximum
    // speed is 0.
    if (a_fSpeed < 0.01f)
    {
        return m_fBaseInterval;
    }
    // Strictly greater: a speed equal to the maximum still uses the formula below.
    if (a_fSpeed > m_fMaxSpeed)
    {
        return 0.0f;
    }
    // With base 0.3, slope 0.5 and speed 2 this is 2 x 0.5 + 0.3 = 1.3 seconds.
    return a_fSpeed * m_fIntervalSlope + m_fBaseInterval;
}

// ---- Splash node ------------------------------------------------------------------------

int CKWaterSplashNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKNodeFx::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint8_t u8State = 0;
    // A reference of the wrong kind fails the load just as a short file does. The inner column is
    // not read here, since the base Load has already taken the node.
    if (!KReadTypedReference(a_pFile, m_pEmitterA, CParticlesNodeFx::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pEmitterB, CParticlesNodeFx::c_uIdent) ||
        !KReadTypedReference(a_pFile, m_pOuterColumn, CSGLeaf::c_uIdent) ||
        !KFileReadExact(a_pFile, &m_u32EmitterAId, 4) || !KFileReadExact(a_pFile, &m_u32EmitterBId, 4) ||
        !KFileReadExact(a_pFile, &u8State, 1))
    {
        return 0;
    }
    // Only the option bit is taken from the file, so a stored playing bit cannot start the splash.
    m_u8Options = u8State & SKWaterFxBits::c_u8UseServiceEmitters;
    return 1;
}

int CKWaterSplashNodeFx::PostLoad(ESerializationType)
{
    Hide();
    ShowLeaf(m_pOuterColumn, false);
    return 1;
}

int CKWaterSplashNodeFx::RecursiveRegistration(ESerializationType a_eType)
{
    return RegisterNodeFx(this, a_eType);
}

void CKWaterSplashNodeFx::Destroy()
{
    IKNodeFx::Destroy();
    // The pointers are dropped, not deleted: the node only refers to these objects.
    m_pOuterColumn = nullptr;
    m_pEmitterA = nullptr;
    m_pEmitterB = nullptr;
    m_pData = nullptr;
}

void CKWaterSplashNodeFx::Impulse(CVector3 const& a_vPosition, IKSerializable* a_pOwner)
{
    if (!IsReservedBy(a_pOwner))
    {
        return;
    }
    // Comes first because it resets the time and clears the playing bit set at the end. An Impulse
    // during a running splash therefore restarts it from 0.
    StartFx();
    Show();
    ShowLeaf(m_pOuterColumn, true);
    MoveLeafTo(m_pNode, a_vPosition);
    MoveLeafTo(m_pOuterColumn, a_vPosition);
    if (m_u8Options & SKWaterFxBits::c_u8UseServiceEmitters)
    {
        FireServiceEmitter(m_u32EmitterAId, a_vPosition);
        FireServiceEmitter(m_u32EmitterBId, a_vPosition);
    }
    else
    {
        for (CParticlesNodeFx* pEmitter : {m_pEmitterA, m_pEmitterB})
        {
            if (pEmitter)
            {
                // Moved before it is switched on, so that the burst starts at the new point and
                // not at the last one.
                MoveLeafTo(pEmitter, a_vPosition);
                pEmitter->ActivateEmitter(true);
                ShowLeaf(pEmitter, true);
            }
        }
    }
    m_u8State |= SKWaterFxBits::c_u8Playing;
}

void CKWaterSplashNodeFx::StartFx()
{
    m_fElapsed = 0.0f;
    // Clears just these two bits, so the reservation survives. The complement is computed as an
    // int, hence the cast back to a byte.
    m_u8State &= uint8_t(~(eStateStopped | SKWaterFxBits::c_u8Playing));
}

void CKWaterSplashNodeFx::UpdateFx(IKTime* a_pTime)
{
    if (!(m_u8State & SKWaterFxBits::c_u8Playing))
    {
        return;
    }
    m_fElapsed += FrameDelta(a_pTime);
    // Without data there is nothing to play: a duration of 0 ends it, and so
    // does one that is not a number (it would never be reached).
    if (!m_pData || !(m_fElapsed < m_pData->m_fDuration))
    {
        StopFx();
        return;
    }
    // One radius curve drives x and z of both columns; only their heights on y differ.
    float const fRadius = m_pData->GetScaleExtRay(m_fElapsed);
    if (m_pNode)
    {
        m_pNode->SetLocalScale(fRadius, m_pData->GetScaleIntHeight(m_fElapsed), fRadius);
    }
    if (m_pOuterColumn)
    {
        m_pOuterColumn->SetLocalScale(fRadius, m_pData->GetScaleExtHeight(m_fElapsed), fRadius);
    }
    unsigned char const u8Alpha = AlphaByte(m_pData->GetAlpha(m_fElapsed));
    SetColumnAlpha(m_pNode, u8Alpha);
    SetColumnAlpha(m_pOuterColumn, u8Alpha);
}

void CKWaterSplashNodeFx::StopFx()
{
    m_u8State |= eStateStopped;
    // In service mode this node never switched its own emitters on, so there is nothing to undo.
    if (!(m_u8Options & SKWaterFxBits::c_u8UseServiceEmitters))
    {
        for (CParticlesNodeFx* pEmitter : {m_pEmitterA, m_pEmitterB})
        {
            if (pEmitter)
            {
                pEmitter->ActivateEmitter(false);
                ShowLeaf(pEmitter, false);
            }
        }
    }
    ShowLeaf(m_pOuterColumn, false);
    Hide();
    m_fElapsed = 0.0f;
    // The reserved bit is left alone: a stopped splash still belongs to its holder.
    m_u8State &= uint8_t(~SKWaterFxBits::c_u8Playing);
}

// ---- Wave node --------------------------------------------------------------------------

int CKWaterWaveNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (!IKNodeFx::Load(a_pFile, a_eType))
    {
        return 0;
    }
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    uint8_t u8State = 0;
    if (!KReadTypedReference(a_pFile, m_pEmitter, CParticlesNodeFx::c_uIdent) ||
        !KFileReadExact(a_pFile, &m_u32EmitterId, 4) || !KFileReadExact(a_pFile, &u8State, 1))
    {
        return 0;
    }
    // Same masking as in the splash: the remaining bits of the stored byte are discarded.
    m_u8Options = u8State & SKWaterFxBits::c_u8UseServiceEmitters;
    return 1;
}

int CKWaterWaveNodeFx::RecursiveRegistration(ESerializationType a_eType)
{
    return RegisterNodeFx(this, a_eType);
}

void CKWaterWaveNodeFx::Destroy()
{
    IKNodeFx::Destroy();
    m_pEmitter = nullptr;
    m_pData = nullptr;
}

void CKWaterWaveNodeFx::StartFx()
{
    m_u8State &= uint8_t(~eStateStopped);
    if (!(m_u8Options & SKWaterFxBits::c_u8UseServiceEmitters))
    {
        ShowLeaf(m_pEmitter, true);
    }
    m_u8State |= SKWaterFxBits::c_u8Playing;
    // Both positions start equal, so a wave that has not been placed yet measures a speed of 0.
    m_vPosition = g_nullVector;
    m_vPreviousPosition = g_nullVector;
    m_fTimer = 0.0f;
}

void CKWaterWaveNodeFx::SetPosition(CVector3 const& a_vPosition, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        // UpdateFx measures speed between the last two calls, so this expects one call per update.
        m_vPreviousPosition = m_vPosition;
        m_vPosition = a_vPosition;
    }
}

void CKWaterWaveNodeFx::StopEmission(IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        // The emitter stays visible and the stopped bit stays clear, which lets particles already
        // in the water finish.
        m_u8State &= uint8_t(~SKWaterFxBits::c_u8Playing);
    }
}

void CKWaterWaveNodeFx::UpdateFx(IKTime* a_pTime)
{
    bool const bServiceEmitters = m_u8Options & SKWaterFxBits::c_u8UseServiceEmitters;
    if (!(m_u8State & SKWaterFxBits::c_u8Playing))
    {
        // Service bursts are not tracked here, so that mode stops at once; an own emitter is kept
        // until its entities are gone.
        if (bServiceEmitters || (m_pEmitter && !HasLiveParticles(m_pEmitter)))
        {
            StopFx();
        }
        return;
    }
    float const fDelta = FrameDelta(a_pTime);
    float fSpeed = 0.0f;
    // A frame without time (paused, or the first after a hold) moves at no
    // speed rather than at an infinite or undefined one.
    if (fDelta > 0.0f)
    {
        float const fX = m_vPosition.x - m_vPreviousPosition.x;
        float const fY = m_vPosition.y - m_vPreviousPosition.y;
        float const fZ = m_vPosition.z - m_vPreviousPosition.z;
        // Moving 0.25 units in 0.125 seconds gives 2 units per second.
        fSpeed = std::sqrt(fX * fX + fY * fY + fZ * fZ) / fDelta;
    }
    m_fTimer += fDelta;
    // The comparison is strict, so an interval of 0 bursts on any frame that brings the timer
    // above 0.
    if (!m_pData || !(m_fTimer > m_pData->GetImpulseTimer(fSpeed)))
    {
        return;
    }
    if (bServiceEmitters)
    {
        FireServiceEmitter(m_u32EmitterId, m_vPosition);
    }
    else if (m_pEmitter)
    {
        MoveLeafTo(m_pEmitter, m_vPosition);
        // Set before the emitter is switched on, so that the activation already sees it as an
        // impulse.
        m_pEmitter->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
        m_pEmitter->ActivateEmitter(true);
    }
    // The overshoot is dropped, not carried over: with a 0.3 interval and 0.125 steps, the burst
    // at 0.375 loses 0.075, and bursts come every third update.
    m_fTimer = 0.0f;
}

void CKWaterWaveNodeFx::StopFx()
{
    // The reservation is untouched, so the wave remains with its holder after it stops.
    m_u8State |= eStateStopped;
    ShowLeaf(m_pEmitter, false);
    m_u8State &= uint8_t(~SKWaterFxBits::c_u8Playing);
}
