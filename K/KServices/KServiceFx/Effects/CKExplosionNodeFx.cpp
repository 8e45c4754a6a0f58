// The explosion and its data.
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"

#include <algorithm>
#include <cmath>

#include "K/KBasic/KReference.h"
#include "K/KCore/CKCoreFactory.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKFile.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KIL/CKVibrationData.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

// Runs a blast in three steps: StartFx readies the node, the reserving owner fills in position and
// collision details through the setters, and LaunchExplosion fires particles, sound, debris and
// vibration. From then on UpdateFx grows the radius from frame to frame and calls StopFx once it
// is near its largest. The data object supplies the tuning, while the node keeps the running
// state. The state byte is shared: two bits belong to the service, and the rest hold the options
// and the launched flag. StartFx clears the bounding owner, so the setters have to come after it
// and before the launch.
K_REGISTER_CLASS(CKExplosionNodeFx, 12, CKExplosionNodeFx::c_uClassID, 1);

namespace
{
constexpr float c_fDebrisRise = 0.1f;  // each debris raises the blast's centre
constexpr float c_fTwoPi = 6.28318530718f;

// The low 16 bits of the engine's random numbers.
float Draw()
{
    // The mask gives 0 to 65535, so dividing by 65535 yields a fraction from 0 to 1 with both ends
    // possible.
    return float(KRand() & 0xFFFF);
}
}  // namespace

int CKExplosionFxData::RecursiveRegistration(ESerializationType a_eType)
{
    if (a_eType == eSerializationLevel)
    {
        if (m_pSounds)
        {
            m_pSounds->RecursiveRegistration(a_eType);
        }
        if (m_pVibration)
        {
            m_pVibration->RecursiveRegistration(a_eType);
        }
    }
    return 1;
}

int CKExplosionFxData::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    // Everything is read into locals first, so a short file or a reference of the wrong kind
    // leaves this class's own fields as they were.
    float afFirst[4];
    float afDebris[2];
    uint32_t u32Count = 0;
    CKSoundDictionaryID* pSounds = nullptr;
    CKVibrationData* pVibration = nullptr;
    if (IKFxData::Load(a_pFile, a_eType) != 1 || !KFileReadExact(a_pFile, afFirst, sizeof afFirst) ||
        !KFileReadExact(a_pFile, &u32Count, 4) || !KFileReadExact(a_pFile, afDebris, sizeof afDebris) ||
        !KReadTypedReference(a_pFile, pSounds, CKSoundDictionaryID::c_uIdent) ||
        !KReadTypedReference(a_pFile, pVibration, KMakeIdent(CKVibrationData::c_uClassType, CKVibrationData::c_uClassID)))
    {
        return 0;
    }
    m_fRadiusMargin = afFirst[0];
    m_fGrowthRate = afFirst[1];
    m_fHalfAngle = afFirst[2];
    m_fLargestRadius = afFirst[3];
    m_u32DebrisCount = u32Count;
    m_fDebrisSpeed = afDebris[0];
    m_fDebrisJitter = afDebris[1];
    m_pSounds = pSounds;
    m_pVibration = pVibration;
    return 1;
}

int CKExplosionFxData::Save(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    float const afFirst[4] = {m_fRadiusMargin, m_fGrowthRate, m_fHalfAngle, m_fLargestRadius};
    float const afDebris[2] = {m_fDebrisSpeed, m_fDebrisJitter};
    // The chain stops at the first failed write, and what was written before it stays in the file.
    // The order has to match the reads in Load.
    return IKFxData::Save(a_pFile, a_eType) == 1 && a_pFile->Write(afFirst, sizeof afFirst) == sizeof afFirst &&
                   a_pFile->Write(&m_u32DebrisCount, 4) == 4 &&
                   a_pFile->Write(afDebris, sizeof afDebris) == sizeof afDebris &&
                   KWriteReference(a_pFile, m_pSounds) && KWriteReference(a_pFile, m_pVibration)
               ? 1
               : 0;
}

void CKExplosionNodeFx::Destroy()
{
    m_Sphere.Forget();
    IKNodeFx::Destroy();
}

int CKExplosionNodeFx::Load(IKFile* a_pFile, ESerializationType a_eType)
{
    if (a_eType != eSerializationLevel)
    {
        return 1;
    }
    IKSerializable* apEmitters[2] = {nullptr, nullptr};
    uint8_t u8Options = 0;
    bool bOk = IKNodeFx::Load(a_pFile, a_eType) == 1 && KReadReferences(a_pFile, apEmitters, 2);
    for (int i = 0; i < 2; ++i)
    {
        // A null reference in the file is accepted. One that was not null but comes back null from
        // the kind check is of another kind and fails the load.
        m_apEmitters[i] = bOk ? KReferenceOfKind<CParticlesNodeFx>(apEmitters[i], CParticlesNodeFx::c_uIdent) : nullptr;
        bOk = bOk && (m_apEmitters[i] || !apEmitters[i]);
    }
    bOk = bOk && KReadTypedReference(a_pFile, m_pDebrisLauncher, IKProjectileType::c_uIdent) &&
          KFileReadExact(a_pFile, m_au32ImpulseIndices, sizeof m_au32ImpulseIndices) &&
          KFileReadExact(a_pFile, &u8Options, 1);
    // A failed load drops the node, both emitters and the launcher, so no half-read set of
    // references stays behind. The impulse indices are not reset.
    if (!bOk)
    {
        m_pNode = nullptr;
        m_apEmitters[0] = m_apEmitters[1] = nullptr;
        m_pDebrisLauncher = nullptr;
        return 0;
    }
    // The byte carries the options; the service's two bits stay the service's.
    m_u8State = uint8_t((u8Options & ~c_u8ServiceBits) | (m_u8State & c_u8ServiceBits));
    return 1;
}

void CKExplosionNodeFx::StartFx()
{
    SetServiceState(eStateReserved);
    // Without data there is nothing to launch, so the reservation made just above is given up
    // again through StopFx.
    if (!m_pData)
    {
        StopFx();
        return;
    }
    // Gives back a sphere still held from an earlier run before its owner is forgotten.
    m_Sphere.Return();
    m_Sphere.m_pBoundingOwner = nullptr;
    // With eLaunched clear, UpdateFx does nothing until LaunchExplosion sets it, so the node can
    // wait in the reserved state.
    m_u8State &= uint8_t(~(eStateStopped | eLaunched));
    if (!(m_u8State & eImpulseMode))
    {
        uint8_t const au8Bits[2] = {CKExplosionFxData::c_u8OptionTurnFirst, CKExplosionFxData::c_u8OptionTurnSecond};
        for (int i = 0; i < 2; ++i)
        {
            // Entry i of the bit table belongs to emitter i. Impulse mode skips the loop because
            // ParticlesImpulse does not use these emitters then.
            if (m_apEmitters[i] && (m_pData->m_u8Options & au8Bits[i]))
            {
                m_apEmitters[i]->SetLocalOrientation(g_unitXVector, 90.0f);
            }
        }
    }
}

void CKExplosionNodeFx::StopFx()
{
    m_Sphere.Return();
    SetServiceState(c_u8Free);
    m_u8State &= uint8_t(~eLaunched);
    m_Sphere.m_pBoundingOwner = nullptr;
}

// Fires at the current m_vPosition and checks neither owner nor launch state; LaunchExplosion
// makes those checks before calling it.
void CKExplosionNodeFx::ParticlesImpulse()
{
    if (m_u8State & eImpulseMode)
    {
        if (CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr)
        {
            for (uint32_t u32Index : m_au32ImpulseIndices)
            {
                pService->ImpulseEmitter(int32_t(u32Index), m_vPosition, CVector3());
            }
        }
        return;
    }
    for (CParticlesNodeFx* pEmitter : m_apEmitters)
    {
        if (pEmitter)
        {
            pEmitter->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
            FxMoveFrame(pEmitter, m_vPosition);
            pEmitter->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
            pEmitter->ActivateEmitter(true);
        }
    }
}

void CKExplosionNodeFx::LaunchExplosion(IKSerializable* a_pOwner)
{
    if (!IsReservedBy(a_pOwner) || !m_pData)
    {
        return;
    }
    // Opens the gate in UpdateFx; the radius and the sphere are set up further down, before the
    // next update can read them.
    m_u8State |= eLaunched;
    ParticlesImpulse();
    if (CKSound* pSound = m_pData->m_pSounds ? m_pData->m_pSounds->GetKSound(0) : nullptr)
    {
        pSound->SetPosition(m_vPosition);
        pSound->SetFlags(pSound->GetFlags() | CKSound::eFlagOverlap);
        pSound->SetLoop(false);
        pSound->Play(0.0f);
    }
    m_fElapsed = 0.0f;
    // The radius is tracked even when no sphere is taken, because it also decides when the effect
    // ends.
    m_fRadius = CKFxPoolSphere::c_fStartRadius;
    // Without a bounding owner the blast still shows and sounds but takes no collision sphere from
    // the pool.
    if (m_Sphere.m_pBoundingOwner)
    {
        m_Sphere.Take(m_vPosition);
    }
    if (m_pDebrisLauncher)
    {
        for (uint32_t i = 0; i < m_pData->m_u32DebrisCount; ++i)
        {
            // fA is the tilt away from +y, between 0 and the half-angle. A draw of 0 gives (0, 1,
            // 0), straight up; a draw of 65535 tilts by the full half-angle. The direction has
            // unit length by construction, so fSpeed alone sets the pace.
            float const fA = m_pData->m_fHalfAngle * Draw() / 65535.0f;
            float const fR = Draw();
            float const fB = c_fTwoPi * fR / 65535.0f;
            CVector3 const vDirection(std::sin(fB) * std::sin(fA), std::cos(fA), std::cos(fB) * std::sin(fA));
            // The rise stays in m_vPosition: five debris leave the centre 0.5 higher, and UpdateFx
            // places the sphere there. Particles and sound have already used the unraised
            // position.
            m_vPosition.y += c_fDebrisRise;
            // The constant is 2/65535, so the factor runs from 1 down to -1. With speed 10 and
            // jitter 2, fR = 0 gives 12 and fR = 65535 gives 8. The same draw sets the turn about
            // y, so heading and speed are linked.
            float const fSpeed = m_pData->m_fDebrisSpeed + m_pData->m_fDebrisJitter * (1.0f - fR * 3.0518044e-05f);
            m_pDebrisLauncher->FireFrom(m_vPosition, vDirection, fSpeed, nullptr, nullptr);
        }
    }
    if (CKVibrationData* pVibration = m_pData->m_pVibration)
    {
        pVibration->m_pOwner = this;
        if (CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule() : nullptr)
        {
            pInput->StartPadVibration(pVibration);
        }
    }
}

void CKExplosionNodeFx::UpdateFx(IKTime* a_pTime)
{
    if (!(m_u8State & eLaunched) || !m_pData)
    {
        return;
    }
    float const fLargest = m_pData->m_fLargestRadius;
    // The growth slows as it nears the largest radius, so the margin is what ends the effect. It
    // has to be above 0: the stored radius is clamped to the largest, and a margin of 0 would keep
    // this test false after the first growth step.
    if (m_fRadius > fLargest - m_pData->m_fRadiusMargin)
    {
        if (m_Sphere.Active())
        {
            // Has to happen before StopFx, which returns the sphere and with it the access to this
            // volume.
            m_Sphere.m_pVolume->m_ui8BVFlags &= uint8_t(~CKSrvCollision::c_u8FlagAwakeForProjectiles);
        }
        StopFx();
        return;
    }
    float const fDt = a_pTime->GetDelta(IKTime::eGame);
    m_fElapsed += fDt;
    // Each step covers a share of the remaining distance. With largest 10, rate 2 and a step of
    // 0.1 s, a radius of 5 becomes 6, then 6.8, then 7.44.
    float const fRadius = m_fRadius + (fLargest - m_fRadius) * m_pData->m_fGrowthRate * fDt;
    if (m_Sphere.Active())
    {
        m_Sphere.Place(m_vPosition, fRadius);
    }
    // A long frame can overshoot: rate 20 and 0.1 s double the distance, taking 4 to 16, and the
    // clamp stores 10.
    m_fRadius = std::min(fLargest, fRadius);
}

void CKExplosionNodeFx::SetEffectPosition(CVector3 const& a_vPosition, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        // Particles and sound use the position held at launch. A later change still moves the
        // sphere at the next UpdateFx.
        m_vPosition = a_vPosition;
    }
}

void CKExplosionNodeFx::SetBoundingOwner(IKSerializable* a_pObject, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        // LaunchExplosion tests this pointer to decide whether to take a sphere, so setting it
        // after the launch does not create one.
        m_Sphere.m_pBoundingOwner = a_pObject;
    }
}

void CKExplosionNodeFx::SetBoundingOwnerType(uint8_t a_u8Category, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        m_Sphere.m_u8Category = a_u8Category;
    }
}

void CKExplosionNodeFx::SetBoundingPropertiesFlags(uint16_t a_u16OwnerValue, IKSerializable* a_pOwner)
{
    if (IsReservedBy(a_pOwner))
    {
        m_Sphere.m_u16OwnerValue = a_u16OwnerValue;
    }
}
