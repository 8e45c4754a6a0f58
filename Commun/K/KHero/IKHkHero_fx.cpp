// The hero's feedback once a frame: water detection, footstep marks, dust,
// the common sounds, the shadow spot, the wave that follows it in water and
// the splash where it enters or leaves water. Indices computed from the
// group's tables are checked before use: a bad table skips its effect.
#include "Commun/K/KHero/IKHkHero.h"

#include <algorithm>
#include <cmath>

#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHeroEntityCpnt.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KGlobal.h"
#include "K/KModules/KGL/Animation/CAnimation.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceShadow/CKSrvShadow.h"

namespace
{
// A pooled effect of the data's kind, reserved for the owner; null when
// there is no service or no free instance.
IKFx* StartHeldEffect(IKFxData* a_pData, IKSerializable* a_pOwner)
{
    // A missing yellow pages or service gives null, the same result as an exhausted pool, so
    // callers have one failure case to handle. An effect returned here stays reserved until its
    // holder calls UnLockFx with the same owner.
    CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
    return pService ? pService->StartReservedEffect(a_pData, a_pOwner) : nullptr;
}
}  // namespace

// The order matters: the water bits, the footstep bits and the ground material are settled first,
// because the managers called at the end read them. Each base manager runs just before its child
// counterpart.
void IKHkHero::FxAndSoundManager(IKTime* a_pTime)
{
    // 1. Water.
    CGround const* pGround = m_GroundContact.m_pMesh;
    // Last frame's bit has to be read before it is overwritten below; entry and exit are found by
    // comparing the two.
    bool const bWasInWater = (m_u32ControlFlags & eCtrlFootInWater) != 0;
    // In water means standing over a water ground whose surface is at or above the hero's origin:
    // with a surface at 1, a hero at y 0.5 is in and one at 1.5 is out.
    bool const bInWater =
        pGround && (pGround->m_ui16Flags & c_u16GroundWater) && GroundValue(pGround) >= m_vPosition.y;
    m_u32ControlFlags = bInWater ? m_u32ControlFlags | eCtrlFootInWater : m_u32ControlFlags & ~eCtrlFootInWater;
    if (bWasInWater)
    {
        // The entry bit lasts one frame: set on the dry-to-wet frame, it is dropped here on the
        // next one.
        m_u32ControlFlags &= ~eCtrlEnteredWater;
        if (!bInWater)
        {
            m_u32StateFlags |= eStateLeftWater;
        }
    }
    else
    {
        if (bInWater)
        {
            m_u32ControlFlags |= eCtrlEnteredWater;
        }
        // Clears the exit bit on the frame after leaving, and also on the entry frame, so a stale
        // exit cannot cause a second splash.
        m_u32StateFlags &= ~eStateLeftWater;
    }
    // 2. Footstep marks: crossed between the walk cycle's last step and now.
    m_u32DynamicFlags &= ~(eDynLeftFootstep | eDynRightFootstep);
    IKSerializable* const pLeaf = GetSceneLeafObject();
    auto* pNode = pLeaf && pLeaf->IsKindOfClass(CAnimatedNode::c_uIdent) ? static_cast<CAnimatedNode*>(pLeaf) : nullptr;
    // A duration of zero would divide by zero below, so such an animation gives no marks.
    if ((m_u32DynamicFlags & eDynSpeedModeAnim) && pNode && pNode->m_pCurrentAnimation &&
        pNode->m_pCurrentAnimation->duration > 0.0f)
    {
        float const d = pNode->m_pCurrentAnimation->duration;
        // Looped time is folded into one cycle: 2.3 with a duration of 1 becomes 0.3. A time equal
        // to the duration is kept, so it reads as 100 percent and not 0.
        float const t = pNode->m_fAnimTime > d ? std::fmod(pNode->m_fAnimTime, d) : pNode->m_fAnimTime;
        float const fNow = t / d * 100.0f;
        // The window start is the time before the last animation step, as a percentage and held at
        // 0 just after a wrap: t 0.05 with a step of 0.10 gives 0 to 5.
        float const fBefore = std::max(0.0f, t - m_fLastAnimStep) / d * 100.0f;
        // The window is closed at its start and open at its end, so a mark that falls exactly
        // between two frames counts once: 25 is missed by 15 to 25 and taken by 25 to 35.
        auto const Crossed = [&](uint8_t a_u8Mark) { return fBefore <= float(a_u8Mark) && float(a_u8Mark) < fNow; };
        if (Crossed(m_Angles.m_u8LeftFootstepMark))
        {
            m_u32DynamicFlags |= eDynLeftFootstep;
        }
        // Starting to move counts as a right step at once, wherever the animation stands, so the
        // first stride has its effect.
        if (Crossed(m_Angles.m_u8RightFootstepMark) || (m_u32ControlFlags & eCtrlStartedMoving))
        {
            m_u32DynamicFlags |= eDynRightFootstep;
        }
    }
    // 3.
    m_u8GroundMaterial = ChildTestGroundMaterial();
    // 4 to 6.
    ParticleManager(a_pTime);
    ChildParticleManager(a_pTime);
    ChildTrailManager(a_pTime);
    ChildVibrationManager(a_pTime);
    SoundManager(a_pTime);
    ChildSoundManager(a_pTime);
    OtherFxManager(a_pTime);
    ChildOtherFxManager(a_pTime);
}

// Fires the dust emitter of the current ground material at the foot that has just stepped. Every
// lookup that fails ends the method without effect.
void IKHkHero::ParticleManager(IKTime*)
{
    SHeroGroundMaterialProperties const* pMaterial =
        m_pHeroGroup ? m_pHeroGroup->GetChildGroundMaterialProperties(m_u8GroundMaterial) : nullptr;
    if (!pMaterial || !pMaterial->m_u8EmitsDust)
    {
        return;
    }
    // Without a hot spot array the count is 0, so the bound check in HotSpot also covers the null
    // array.
    uint8_t const u8HotSpots = m_ppHotSpots ? GroupCount(&IKGrpHero::GetChildNumberOfHotSpots) : 0;
    auto const HotSpot = [&](uint8_t a_u8Index) { return a_u8Index < u8HotSpots ? m_ppHotSpots[a_u8Index] : nullptr; };
    // A step counts only if its foot has a hot spot, which is why the pointer can be used
    // unchecked further down.
    bool const bLeft = (m_u32DynamicFlags & eDynLeftFootstep) && HotSpot(m_u8LeftFootHotSpot);
    bool const bRight = (m_u32DynamicFlags & eDynRightFootstep) && HotSpot(m_u8RightFootHotSpot);
    if (!bLeft && !bRight)
    {
        return;
    }
    uint8_t const u8First = m_pHeroGroup->GetChildCommonParticleFirstIndex(m_u8HeroIndex, 0);
    if (u8First == c_u16NoFirstIndex || !m_ppParticles)
    {
        return;
    }
    // The sum is made in unsigned, not in 8 bits, so a large first index cannot wrap round to a
    // valid small one: 0xFE + 3 is 257.
    unsigned const uIndex = unsigned(u8First) + m_u8GroundMaterial;
    IKSerializable* pObject =
        uIndex < GroupCount(&IKGrpHero::GetChildNumberOfParticles) ? m_ppParticles[uIndex] : nullptr;
    if (!pObject || !pObject->IsKindOfClass(CParticlesNodeFx::c_uIdent))
    {
        return;
    }
    auto* pEffect = static_cast<CParticlesNodeFx*>(pObject);
    CVector3 vFoot;
    // If both feet step in the same frame, the left one gives the position and one burst is fired.
    if (!HotSpot(bLeft ? m_u8LeftFootHotSpot : m_u8RightFootHotSpot)->ComputeHotSpotWorldPosition(vFoot))
    {
        return;
    }
    if (pEffect->m_pFrame)
    {
        // The emitter is moved and its frame updated before the impulse is raised, so the burst
        // starts at the foot and not where the last one was.
        pEffect->LocalMatrix().pos = LwV3d{vFoot.x, vFoot.y, vFoot.z};
        FrameUpdateObjects(pEffect->m_pFrame);
    }
    pEffect->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
    pEffect->ActivateEmitter(true);
}

// A sound's index is the first index of its kind plus an offset within the kind, such as a
// material or jump number: jump first 4 with offset 1 gives sound 5.
CKSound* IKHkHero::CommonSound(uint8_t a_u8Kind, int a_iOffset) const
{
    uint16_t const u16First = m_pHeroGroup ? m_pHeroGroup->GetChildCommonSoundFirstIndex(a_u8Kind) : c_u16NoFirstIndex;
    int const iIndex = int(u16First) + a_iOffset;
    // A negative offset (no jump) would name another kind's sound.
    if (u16First == c_u16NoFirstIndex || !m_pSoundDictionary || a_iOffset < 0 || iIndex < 0)
    {
        return nullptr;
    }
    return m_pSoundDictionary->GetKSound(uint32_t(iIndex));  // null past its count or unresolved
}

void IKHkHero::PlayCommonSound(uint8_t a_u8Kind, int a_iOffset)
{
    if (CKSound* pSound = CommonSound(a_u8Kind, a_iOffset))
    {
        pSound->Play(0.0f);
    }
}

// Footstep and landing sounds depend on the ground material; the jump, hurt, swim, water entry and
// leader sounds come after that block and play on any ground.
void IKHkHero::SoundManager(IKTime*)
{
    SHeroGroundMaterialProperties const* pMaterial =
        m_pHeroGroup ? m_pHeroGroup->GetChildGroundMaterialProperties(m_u8GroundMaterial) : nullptr;
    bool const bEntered = (m_u32ControlFlags & eCtrlEnteredWater) != 0;
    if (pMaterial && pMaterial->m_u8PlaysFootsteps)
    {
        if (m_u32DynamicFlags & (eDynLeftFootstep | eDynRightFootstep))
        {
            if (CKSound* pSound = CommonSound(eSoundFootstep, m_u8GroundMaterial))
            {
                float fPitch = 1.0f;
                if (pMaterial->m_u8RandomPitch)
                {
                    float const r = float(KRand() & 0xFFFFu);
                    // Maps the 16-bit random value linearly onto 1 plus or minus the variation.
                    // With 0.25, r 0 gives 1.25 and r 65535 gives 0.75.
                    fPitch = 1.0f + m_Tuning.m_fFootstepPitchVariation * (1.0f - 2.0f * r / 65535.0f);
                }
                // Pitch is set even when it is the plain 1, since the sound object would otherwise
                // keep the value of an earlier step.
                pSound->SetPitch(fPitch);
                pSound->SetVolume(IsLeader() ? m_Tuning.m_fLeaderFootstepVolume : m_Tuning.m_fFollowerFootstepVolume);
                pSound->SetFlags(pSound->GetFlags() | CKSound::eFlagOverlap);
                pSound->Play(0.0f);
            }
        }
        // Landing with a foot already in water is mute, but the frame of entry passes through
        // bEntered although the foot bit is set by then.
        if (((m_u32DynamicFlags & eDynLanded) && !(m_u32ControlFlags & eCtrlFootInWater)) || bEntered)
        {
            PlayCommonSound(eSoundLanding, m_u8GroundMaterial);
        }
    }
    if (m_u32DynamicFlags & eDynJumpStarted)
    {
        PlayCommonSound(eSoundJump, m_i8JumpIndex);
    }
    if (m_u32DynamicFlags & eDynHitTaken)
    {
        PlayCommonSound(eSoundHurt, 0);
    }
    if ((m_u32StateFlags & eStateSwimming) && (m_u32DynamicFlags & (eDynAnimChanged | eDynAnimEnds)) && m_pHeroGroup &&
        m_u8SpeedMode != m_pHeroGroup->GetChildSwimFirstSpeedMode(m_u8HeroIndex))
    {
        PlayCommonSound(eSoundSwim, 0);
    }
    if (bEntered)
    {
        // Fetched directly rather than through PlayCommonSound, because the pitch must be set
        // before the sound starts.
        if (CKSound* pSound = CommonSound(eSoundWaterEntry, 0))
        {
            pSound->SetPitch(m_Tuning.m_fWaterEntryPitch);
            pSound->Play(0.0f);
        }
    }
    // All heroes may see the change bit, so the leader test keeps the sound to one of them, and a
    // restart does not count as a change.
    if ((m_u32ControlFlags & eCtrlLeadershipChanged) && IsLeader() && !(m_u32DynamicFlags & eDynJustRestarted))
    {
        PlayCommonSound(eSoundLeaderChange, 0);
    }
}

void IKHkHero::OtherFxManager(IKTime*)
{
    // 1. Shadow.
    if ((m_u32ControlFlags & (1u << 23)) || (m_u32StateFlags & eStateShadowDisabled))
    {
        ActiveShadow(false);
    }
    else
    {
        ActiveShadow(true);
        UpdateShadowGroundProperties();
    }
    // 2.
    CGround const* pGround = m_GroundContact.m_pMesh;
    // Effects sit on the water surface, not at the hero's feet: a hero at (2, 0.5, 3) over water
    // of height 1 gives (2, 1, 3). Away from water it is the hero's own position.
    CVector3 vPoint = m_vPosition;
    if (pGround && (pGround->m_ui16Flags & c_u16GroundWater))
    {
        vPoint.y = GroundValue(pGround);
    }
    // 3.
    if (m_u32ControlFlags & eCtrlEnteredWater)
    {
        Splash(vPoint);
    }
    // 4. The wave.
    bool const bSwimming = (m_u32StateFlags & eStateSwimming) != 0;
    // While swimming, the surface bit alone decides, so a submerged hero has no wave even though
    // its foot bit is set.
    bool const bWave =
        bSwimming ? (m_u32StateFlags & eStateAtSurface) != 0 : (m_u32ControlFlags & eCtrlFootInWater) != 0;
    if (bWave)
    {
        // When the pool was empty the pointer is still null, so the request is repeated each frame
        // the hero stays in water.
        if (!m_pWaterWaveFx)
        {
            m_pWaterWaveFx = StartHeldEffect(&m_WaterWaveData, this);
        }
        if (m_pHeroEntityCpnt)
        {
            m_pHeroEntityCpnt->SetIsInWater(true);
        }
        if (m_pWaterWaveFx && m_pWaterWaveFx->IsKindOfClass(CKWaterWaveNodeFx::c_uIdent))
        {
            static_cast<CKWaterWaveNodeFx*>(m_pWaterWaveFx)->SetPosition(vPoint, this);
        }
        if (m_pHeroEntityCpnt)
        {
            m_pHeroEntityCpnt->UpdateWaterHeight(vPoint.y);
        }
    }
    else
    {
        // Runs on each frame without a wave; it returns at once when none is held.
        LockFxAndSound();
        if (m_pHeroEntityCpnt)
        {
            m_pHeroEntityCpnt->SetIsInWater(false);
        }
    }
    // 5.
    if ((m_u32StateFlags & eStateLeftWater) && (m_u32DynamicFlags & eDynInAir))
    {
        Splash(vPoint);
    }
}

void IKHkHero::Splash(CVector3 const& a_vPoint)
{
    if (!m_pWaterSplashFx)
    {
        m_pWaterSplashFx = StartHeldEffect(&m_WaterSplashData, this);
    }
    if (!m_pWaterSplashFx)
    {
        return;  // none free: the next entry tries again
    }
    if (m_pWaterSplashFx->IsKindOfClass(CKWaterSplashNodeFx::c_uIdent))
    {
        static_cast<CKWaterSplashNodeFx*>(m_pWaterSplashFx)->Impulse(a_vPoint, this);
    }
    // Giving up the reservation right after the impulse lets the splash play out unowned, and the
    // null pointer makes the next splash ask for an instance again.
    m_pWaterSplashFx->UnLockFx(this);
    m_pWaterSplashFx = nullptr;
}

void IKHkHero::LockFxAndSound()
{
    if (!m_pWaterWaveFx)
    {
        return;
    }
    if (m_pWaterWaveFx->IsKindOfClass(CKWaterWaveNodeFx::c_uIdent))
    {
        // Emission is stopped while the effect is still reserved for this hero; after UnLockFx it
        // may go to another owner.
        static_cast<CKWaterWaveNodeFx*>(m_pWaterWaveFx)->StopEmission(this);
    }
    m_pWaterWaveFx->UnLockFx(this);
    m_pWaterWaveFx = nullptr;
}

void IKHkHero::ActiveShadow(bool a_bOn)
{
    // Acts on a change of state only, so it can be called each frame without asking the service
    // again.
    if (!m_pShadowCpnt || bool(m_ShadowGround.m_u8Active) == a_bOn)
    {
        return;
    }
    CKSrvShadow* pShadow = g_pYellowPages ? g_pYellowPages->GetServiceShadow() : nullptr;
    // The record is laid out as the service's ground record (GetComponent(1158)).
    auto* pRecord = reinterpret_cast<CKShadowGround*>(&m_ShadowGround);
    if (a_bOn)
    {
        if (pShadow)
        {
            pShadow->ActiveShadowSpot(m_pShadowCpnt, GetSceneLeaf(), pRecord, false, nullptr, false);
        }
        m_ShadowGround.m_u8Active = 1;
    }
    else
    {
        if (pShadow)
        {
            pShadow->DesactiveShadowSpot(GetSceneLeaf(), m_pShadowCpnt);
        }
        m_ShadowGround.m_u8Active = 0;
    }
}

void IKHkHero::UpdateShadowGroundProperties()
{
    // In other contact states the record keeps the last ground found, so the shadow does not jump
    // to an undefined place.
    if (m_GroundContact.m_i32State == CGroundContactDatasInOut::eStateAbove ||
        m_GroundContact.m_i32State == CGroundContactDatasInOut::eStateBelow)
    {
        m_ShadowGround.m_vPosition = m_vPositionOnGround;
        m_ShadowGround.m_vNormal = m_vGroundNormal;
        m_ShadowGround.m_fDistance = m_GroundContact.m_fDistance;
    }
}
