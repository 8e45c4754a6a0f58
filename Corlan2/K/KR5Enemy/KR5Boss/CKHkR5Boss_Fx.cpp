// The boss's weight shown: quakes and pad vibrations that weaken with the
// leader's distance, the shock waves and explosions of its punches, falls
// and landings, the dust of its steps, the charge effect, the electric arcs
// of a wound, the power ball of the fireball attack, and its four fading
// effect nodes (the trail under the charge, the lever marker, the weak-point
// marker and the ray where the jump lands). Effect nodes come from the
// effect service's pools; when a pool has none free, that effect is skipped
// and the rest goes on.
#include <algorithm>
#include <cmath>
#include <limits>

#include "Commun/K/KCommonServiceFx/CKPowerBallFx.h"
#include "Commun/K/Tools/KTools.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss_Frame.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KIL/CKInput.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "SceneLib/src/plcore/LwMatrix.h"

// Named apart: the sources of this library build as one unit.
namespace r5bossfx
{
constexpr float c_fRadiansToDegrees = 57.29578f;
using r5boss::c_uHitPointShift;
using r5boss::c_uIrisShift;
using r5boss::c_uLeverEffectShift;
using r5boss::c_uRayShift;
using r5boss::c_uTrailShift;
constexpr uint16_t c_u16WaveProperties = 0x248;
constexpr uint8_t c_u8WaveOwnerType = 2;
constexpr float c_fRayGrowForever = 1e8f;
// Hot spots.
constexpr unsigned c_uChargeEffectSpot = 14;
constexpr unsigned c_uTrailSpot = 16;
constexpr unsigned c_uChargeParticlesSpot = 18;
constexpr unsigned c_uArcSpot = 19;
constexpr unsigned c_uFireBallSpot = 21;
// Particle effects.
constexpr unsigned c_uWalkDust = 2;
constexpr unsigned c_uChargeParticlesA = 4;
constexpr unsigned c_uChargeParticlesB = 5;
constexpr unsigned c_uWoundSparks = 6;

using r5boss::Field;
using r5boss::FrameDelta;
using r5boss::SetField;

// An effect of the data's kind reserved for the boss; none when no node of
// the pool is free (or the pool holds another kind, given back at once).
template <class TNode>
TNode* Spawn(IKFxData& a_rData, IKSerializable* a_pOwner)
{
    CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
    IKFx* pInstance = pService ? pService->StartReservedEffect(&a_rData, a_pOwner) : nullptr;
    auto* pNode = dynamic_cast<TNode*>(pInstance);
    if (!pNode && pInstance)
    {
        pInstance->ReleaseFx(a_pOwner);
    }
    return pNode;
}

// The speed that brings a fade through a_fSpan in a_fTime; a time of 0 or
// less (or not a number) goes through in one step.
float FadeSpeed(float a_fSpan, float a_fTime)
{
    return a_fTime > 0.0f ? a_fSpan / a_fTime : std::numeric_limits<float>::infinity();
}

// One step of a smoother whose speed may be infinite: it lands on its target.
void Advance(CSmoothedFloat32Linear& a_rValue, float a_fDt)
{
    if (std::isinf(a_rValue.m_fSpeed) || std::isnan(a_rValue.m_fSpeed))
    {
        a_rValue.m_fCurrent = a_rValue.m_fTarget;
        return;
    }
    a_rValue.UpdateCurrentValue(a_fDt);
}

CNode* AsNode(CSGLeaf* a_pLeaf)
{
    return a_pLeaf && a_pLeaf->IsKindOfClass(CNode::c_uIdent) ? static_cast<CNode*>(a_pLeaf) : nullptr;
}

void SetFrame(CSGLeaf* a_pLeaf, CVector3 const& a_vRight, CVector3 const& a_vUp, CVector3 const& a_vAt,
              CVector3 const& a_vPosition)
{
    CMatrix34 m;
    LwMatrixSetIdentity(&m);
    m.right = {a_vRight.x, a_vRight.y, a_vRight.z};
    m.up = {a_vUp.x, a_vUp.y, a_vUp.z};
    m.at = {a_vAt.x, a_vAt.y, a_vAt.z};
    m.pos = {a_vPosition.x, a_vPosition.y, a_vPosition.z};
    m.flags = 0;  // neither identity nor orthonormal once scaled
    a_pLeaf->SetLocalMatrix(&m);
}
void LaunchExplosion(CKHkR5Boss& a_rBoss, CKExplosionFxData& a_rExplosion, CVector3 const& a_vPoint)
{
    if (auto* pBlast = Spawn<CKExplosionNodeFx>(a_rExplosion, &a_rBoss))
    {
        pBlast->SetEffectPosition(a_vPoint, &a_rBoss);
        pBlast->LaunchExplosion(&a_rBoss);
        pBlast->UnLockFx(&a_rBoss);
    }
}

// A point about the boss where an arc ends: 1 to 11 units ahead along its
// facing axis, up to 7 aside along the other, on the ground.
CVector3 RandomArcEnd(CKHkR5Boss& a_rBoss)
{
    CVector3 vRight, vAt, vBoss;
    a_rBoss.GetBossFrame(vRight, vAt, vBoss);
    float const fAhead = 11.0f - 10.0f * float(KRandK()) / 65535.0f;
    float const fAside = 7.0f - 14.0f * float(KRandK()) / 65535.0f;
    CVector3 v = vBoss;
    if (std::fabs(vAt.x) >= std::fabs(vAt.z))
    {
        v.x += vAt.x * fAhead;
        v.z += fAside;
    }
    else
    {
        v.z += vAt.z * fAhead;
        v.x += fAside;
    }
    v.y += vAt.y;
    return a_rBoss.ProjectOnGround(v);
}

// A marker turned about its own axis; a record's NaN or infinite spin would
// leave its frame NaN for good, so such a turn is skipped.
void Spin(CSGMovable& a_rNode, CVector3 const& a_vAxis, float a_fRadians)
{
    if (std::isfinite(a_fRadians))
    {
        a_rNode.LocalRotate(a_vAxis, a_fRadians * c_fRadiansToDegrees);
    }
}

// One of the four fading effects: its node, alpha smoother, word field, alpha and times.
struct SFade
{
    CSGLeaf* m_pNode;
    unsigned m_uIndex;
    unsigned m_uShift;
    uint8_t m_u8Alpha;
    float m_fIn;
    float m_fOut;
};

// The fade's request served; false when nothing more runs this frame.
bool StepFade(CKHkR5Boss& a_rBoss, SFade const& a_rFade)
{
    CSGLeaf* const pNode = a_rFade.m_pNode;
    if (!pNode)
    {
        return false;
    }
    CSmoothedFloat32Linear& alpha = a_rBoss.m_aFades[a_rFade.m_uIndex];
    CSmoothedFloat32Linear& scale = a_rBoss.m_aFades[4];
    float const* afRay = a_rBoss.m_afRayFade;
    bool const bRay = a_rFade.m_uShift == c_uRayShift;
    uint32_t const u32Request = Field(a_rBoss.m_u32Request, a_rFade.m_uShift);
    uint32_t const u32Phase = Field(a_rBoss.m_u32Phase, a_rFade.m_uShift);
    float const fAlpha = float(a_rFade.m_u8Alpha);
    if (u32Request == 3)
    {
        if (u32Phase != 3)
        {
            alpha.m_fSpeed = FadeSpeed(fAlpha, a_rFade.m_fOut);  // from wherever it stands
            alpha.m_fTarget = 0.0f;
            if (bRay)
            {
                scale.m_fSpeed = afRay[5];
                scale.m_fTarget = c_fRayGrowForever;
            }
            SetField(a_rBoss.m_u32Phase, a_rFade.m_uShift, 3);
        }
        else if (!(alpha.m_fCurrent > 0.0f))
        {
            pNode->m_ui32Flags |= CSGLeaf::eFlagHidden;
            alpha.m_fCurrent = 0.0f;
            SetField(a_rBoss.m_u32Phase, a_rFade.m_uShift, 0);
            SetField(a_rBoss.m_u32Request, a_rFade.m_uShift, 0);
            if (bRay)
            {
                scale.m_fCurrent = scale.m_fTarget = afRay[3];
            }
            return false;
        }
    }
    else if (u32Request == 1)
    {
        if (u32Phase != 1)
        {
            pNode->m_ui32Flags &= ~uint32_t(CSGLeaf::eFlagHidden);
            alpha.m_fSpeed = FadeSpeed(fAlpha, a_rFade.m_fIn);
            alpha.m_fTarget = fAlpha;
            if (bRay)
            {
                // The ray grows while the boss is in the air.
                CKR5BossSequence const* pSequence = a_rBoss.GetCurrentSequence();
                scale.m_fTarget = afRay[4];
                scale.m_fSpeed = FadeSpeed(afRay[4], pSequence ? pSequence->m_fJumpAirTime : 0.0f);
            }
            SetField(a_rBoss.m_u32Phase, a_rFade.m_uShift, 1);
        }
        else if (bRay ? scale.m_fCurrent >= scale.m_fTarget : alpha.m_fCurrent >= alpha.m_fTarget)
        {
            SetField(a_rBoss.m_u32Phase, a_rFade.m_uShift, 2);
            SetField(a_rBoss.m_u32Request, a_rFade.m_uShift, 2);
        }
    }
    else if (u32Phase == 0)
    {
        return false;
    }
    return true;
}

// The alpha, kept within a byte, given to the node's geometries; then the
// smoothers advance (the ray's scale after its alpha).
void EndFade(CKHkR5Boss& a_rBoss, IKTime* a_pTime, SFade const& a_rFade)
{
    CSmoothedFloat32Linear& alpha = a_rBoss.m_aFades[a_rFade.m_uIndex];
    float const fClamped = std::clamp(std::isnan(alpha.m_fCurrent) ? 0.0f : alpha.m_fCurrent, 0.0f, 255.0f);
    KSetNodeGeometriesAlpha(AsNode(a_rFade.m_pNode), static_cast<unsigned char>(fClamped));
    float const fDt = FrameDelta(a_pTime);
    Advance(alpha, fDt);
    if (a_rFade.m_uShift == c_uRayShift)
    {
        Advance(a_rBoss.m_aFades[4], fDt);
    }
}
}  // namespace r5bossfx

// ---- Quakes and vibrations ----

float CKHkR5Boss::DistanceFactor(float a_fReference) const
{
    return m_fLeaderDistance > a_fReference ? a_fReference / m_fLeaderDistance : 1.0f;
}

void CKHkR5Boss::LaunchQuake(CKCameraQuakeDatas& a_rQuake, float a_fAmplitude)
{
    a_rQuake.m_fAmplitudeScale = std::max(0.0f, a_fAmplitude * DistanceFactor(m_fQuakeDistance));
    if (CKSrvCamera* pCamera = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr)
    {
        pCamera->Quake(&a_rQuake);
    }
}

void CKHkR5Boss::LaunchPadVibration(uint32_t a_u32Vibration)
{
    CKInput* pInput = g_pYellowPages ? g_pYellowPages->GetInputModule<CKInput>() : nullptr;
    if (!pInput || a_u32Vibration >= 6)
    {
        return;
    }
    // A negative distance in the record would wrap the byte to a strong shake.
    float const fFactor = DistanceFactor(m_fVibrationDistance);
    float const fIntensity = float(m_au8VibrationIntensities[a_u32Vibration]);
    float const fLevel = fFactor > 0.0f ? fIntensity * std::min(fFactor, 1.0f) : 0.0f;
    for (uint8_t u8Motor = 0; u8Motor < 2; ++u8Motor)
    {
        pInput->StartPadTimedVibration(this, 0, 0, u8Motor, uint8_t(fLevel),
                                       m_afVibrationDurations[a_u32Vibration]);
    }
}

// ---- Punches, falls and landings ----

CVector3 CKHkR5Boss::ProjectOnGround(CVector3 const& a_vPoint)
{
    CVector3 v = a_vPoint;
    CKSrvCollision::GetGroundContact(m_GroundContactIn, &m_GroundContactOut, &v, 1);
    if (m_GroundContactOut.m_i32State != CGroundContactDatasInOut::eStateNoGround && m_GroundContactOut.m_pMesh)
    {
        m_GroundContactOut.ComputeWorldProjectionOnGround(v);
    }
    return v;
}

void CKHkR5Boss::LaunchShockWave(CKShockWaveFxData& a_rWave, CVector3 const& a_vStart)
{
    // The height a jumping hero clears it by is the launching state's: the
    // wave may outlive the state.
    switch (m_u8State)
    {
    case eAttackPunchStandard: m_fCurrentShockWaveJumpOver = m_afJumpOverHeights[0]; break;
    case eAttackPunchDouble: m_fCurrentShockWaveJumpOver = m_afJumpOverHeights[1]; break;
    case eAttackJump: m_fCurrentShockWaveJumpOver = m_afJumpOverHeights[2]; break;
    default: m_fCurrentShockWaveJumpOver = std::numeric_limits<float>::infinity(); break;  // none clears it
    }
    if (m_pCurrentShockWave)
    {
        // A wave still in flight runs its course unheld, then goes back to its pool.
        m_pCurrentShockWave->UnLockFx(this);
    }
    m_pCurrentShockWave = r5bossfx::Spawn<CKShockWaveNodeFx>(a_rWave, this);
    if (!m_pCurrentShockWave)
    {
        return;
    }
    m_pCurrentShockWave->SetBoundingOwner(this, this);
    m_pCurrentShockWave->SetBoundingOwnerType(r5bossfx::c_u8WaveOwnerType, this);
    m_pCurrentShockWave->SetBoundingPropertiesFlags(r5bossfx::c_u16WaveProperties, this);
    m_pCurrentShockWave->SetStartPoint(a_vStart, this);
    m_pCurrentShockWave->LaunchShockWave(this);
}

void CKHkR5Boss::LaunchPunchFx(CKExplosionFxData& a_rExplosion, CKCameraQuakeDatas& a_rQuake,
                               CKShockWaveFxData& a_rWave, CVector3 a_vPoint, uint8_t a_u8Type)
{
    a_vPoint = ProjectOnGround(a_vPoint);
    a_vPoint.y += m_fShockWaveHeight;
    LaunchShockWave(a_rWave, a_vPoint);
    r5bossfx::LaunchExplosion(*this, a_rExplosion, a_vPoint);
    uint32_t const u32Kind = a_u8Type == 2 ? 2 : 1;
    LaunchQuake(a_rQuake, m_afQuakeAmplitudes[u32Kind]);
    LaunchPadVibration(u32Kind);
    m_u32BossFlags |= eFlagImpactLaunched;
}

void CKHkR5Boss::LaunchFallDownFX(CVector3 const& a_vPoint)
{
    r5bossfx::LaunchExplosion(*this, m_aExplosions[2], a_vPoint);
    LaunchQuake(m_aQuakes[3], m_afQuakeAmplitudes[3]);
    LaunchPadVibration(3);
}

void CKHkR5Boss::LaunchJumpReceptionFX()
{
    CVector3 vRight, vAt, vBoss;
    GetBossFrame(vRight, vAt, vBoss);
    LaunchFallDownFX(vBoss);
    CVector3 vStart = ProjectOnGround(vBoss);
    vStart.y += m_fShockWaveHeight;
    LaunchShockWave(m_aShockWaves[2], vStart);
    PlayBossSoundOnce(eSoundShockWave);
    m_u32BossFlags |= eFlagImpactLaunched;
}

void CKHkR5Boss::LaunchBossWalkFX(uint8_t a_u8Foot)
{
    LaunchQuake(m_aQuakes[0], m_afQuakeAmplitudes[0]);
    LaunchPadVibration(0);
    CSGHotSpot const* pFoot = a_u8Foot < 2 ? m_apHotSpots[a_u8Foot] : nullptr;
    CParticlesNodeFx* pDust = m_apParticles[r5bossfx::c_uWalkDust];
    CVector3 vFoot;
    if (pDust && pFoot && pFoot->ComputeHotSpotWorldPosition(vFoot))
    {
        CMatrix34 m(pDust->LocalMatrix());
        m.pos = ProjectOnGround(vFoot);
        m.flags &= ~uint32_t(lwMATRIXINTERNALIDENTITY);
        pDust->SetLocalMatrix(&m);
        pDust->m_ui32Flags |= CParticlesNodeFx::eFlagImpulse;
        pDust->ActivateEmitter(true);
    }
    if (CKSound* pStep = GetBossSound(eSoundFootstep))
    {
        // From pitch − spread to pitch + spread.
        float const fR = float(KRandK()) / 65535.0f;
        pStep->SetPitch(m_fFootstepPitch + m_fFootstepSpread - 2.0f * m_fFootstepSpread * fR);
        pStep->SetFlags(pStep->GetFlags() | CKSound::eFlagOverlap);
        pStep->Play(0.0f);
    }
}

// ---- The charge, the arcs and the power ball ----

void CKHkR5Boss::LaunchAttackPickedFX()
{
    if (m_pCurrentChargeEffect)
    {
        // One charge effect at a time: the one still held fades out and goes back.
        m_pCurrentChargeEffect->StartFadeOff(this);
        m_pCurrentChargeEffect->UnLockFx(this);
    }
    m_pCurrentChargeEffect = r5bossfx::Spawn<CKFireBallNodeFx>(m_ChargeEffect, this);
    if (m_pCurrentChargeEffect)
    {
        CVector3 vRight, vAt, vBoss;
        GetBossFrame(vRight, vAt, vBoss);
        m_pCurrentChargeEffect->SetHotSpot(m_apHotSpots[r5bossfx::c_uChargeEffectSpot], this);
        m_pCurrentChargeEffect->SetNormalizedMovingDirection(vAt, this);
    }
    r5bossfx::SetField(m_u32Request, r5bossfx::c_uTrailShift, 1);
    WakeSpecialVolume(2, true);
    CSGHotSpot const* pSpot = m_apHotSpots[r5bossfx::c_uChargeParticlesSpot];
    for (unsigned u : {r5bossfx::c_uChargeParticlesA, r5bossfx::c_uChargeParticlesB})
    {
        CParticlesNodeFx* pEffect = m_apParticles[u];
        if (!pEffect)
        {
            continue;
        }
        if (pSpot && pSpot->IsValid())
        {
            if (pEffect->m_pParent)
            {
                pEffect->m_pParent->DetachChild(pEffect);
            }
            pSpot->AttachToHotSpot(pEffect);
        }
        pEffect->ActivateEmitter(true);
    }
    m_u32BossFlags |= eFlagChargeLaunched;
}

void CKHkR5Boss::StopAttackPickedFX()
{
    if (m_pCurrentChargeEffect)
    {
        m_pCurrentChargeEffect->StartFadeOff(this);
        m_pCurrentChargeEffect->UnLockFx(this);  // it fades out by itself, then is free
        m_pCurrentChargeEffect = nullptr;
    }
    WakeSpecialVolume(2, false);
    r5bossfx::SetField(m_u32Request, r5bossfx::c_uTrailShift, 3);
    for (unsigned u : {r5bossfx::c_uChargeParticlesA, r5bossfx::c_uChargeParticlesB})
    {
        if (m_apParticles[u])
        {
            m_apParticles[u]->ActivateEmitter(false);
        }
    }
}

void CKHkR5Boss::LaunchElectricArcFx()
{
    CVector3 vStart;
    CSGHotSpot const* pSpot = m_apHotSpots[r5bossfx::c_uArcSpot];
    bool const bStart = pSpot && pSpot->ComputeHotSpotWorldPosition(vStart);
    for (unsigned u = 0; u < 2; ++u)
    {
        if (m_apArcNodes[u])
        {
            m_apArcNodes[u]->ReleaseFx(this);  // a new wound's arcs replace the last ones
        }
        m_apArcNodes[u] = r5bossfx::Spawn<CKElectricArcNodeFx>(m_aArcs[u], this);
        if (m_apArcNodes[u])
        {
            CVector3 const vFrom = bStart ? vStart : r5bossfx::RandomArcEnd(*this);
            m_apArcNodes[u]->SetArcPositions(vFrom, r5bossfx::RandomArcEnd(*this), this);
        }
        m_afArcTimers[u] = 0.0f;
    }
    if (CKSrvFx* pService = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr)
    {
        pService->StartEffect(&m_Flash, this);
    }
    m_u32BossFlags |= eFlagArcsShown;
    m_fArcTimer = 0.0f;
}

void CKHkR5Boss::UpdateElectricArcFx(IKTime* a_pTime)
{
    if (!(m_u32BossFlags & eFlagArcsShown))
    {
        return;
    }
    if (!(m_fArcTimer < m_fArcDuration))  // a NaN duration ends them too
    {
        for (CKElectricArcNodeFx*& pArc : m_apArcNodes)
        {
            if (pArc)
            {
                pArc->ReleaseFx(this);
                pArc = nullptr;
            }
        }
        m_u32BossFlags &= ~eFlagArcsShown;
        return;
    }
    float const fDt = r5bossfx::FrameDelta(a_pTime);
    CVector3 vStart;
    CSGHotSpot const* pSpot = m_apHotSpots[r5bossfx::c_uArcSpot];
    bool const bStart = pSpot && pSpot->ComputeHotSpotWorldPosition(vStart);
    for (unsigned u = 0; u < 2; ++u)
    {
        CKElectricArcNodeFx* pArc = m_apArcNodes[u];
        if (!pArc)
        {
            continue;
        }
        if (bStart)
        {
            pArc->SetArcStartPosition(vStart, this);
        }
        // Re-aimed on the frame its timer reaches the interval, so once every interval.
        m_afArcTimers[u] += fDt;
        if (m_afArcTimers[u] >= m_afArcIntervals[u])
        {
            pArc->SetArcEndPosition(r5bossfx::RandomArcEnd(*this), this);
            m_afArcTimers[u] = 0.0f;
        }
    }
    m_fArcTimer += fDt;
}

void CKHkR5Boss::LaunchPowerBall()
{
    // The ball grows over the fireball's charge time, and stops once grown.
    CKR5BossSequence const* pSequence = GetCurrentSequence();
    float const fCharge = pSequence ? pSequence->m_fFireBallChargeTime : 0.0f;
    float const fGrowth = m_PowerBall.m_fGrowthTime;
    m_PowerBall.m_fTimeScale = fGrowth > 0.0f && fCharge > 0.0f ? fCharge / fGrowth : 1.0f;
    m_PowerBall.m_u8Options |= CKPowerBallFxData::c_u8StopWhenGrown;
    if (auto* pBall = r5bossfx::Spawn<CKPowerBallNodeFx>(m_PowerBall, this))
    {
        pBall->SetHotSpot(m_apHotSpots[r5bossfx::c_uFireBallSpot], this);
        pBall->UnLockFx(this);
    }
}

// ---- Fading effects ----

void CKHkR5Boss::UpdateTrailFX(IKTime* a_pTime)
{
    r5bossfx::SFade const fade{m_pTrailNode, 0, r5bossfx::c_uTrailShift, m_u8TrailAlpha, m_afTrailFade[0], m_afTrailFade[1]};
    if (!r5bossfx::StepFade(*this, fade))
    {
        return;
    }
    CVector3 vRight, vAt, vBoss, vSpot;
    GetBossFrame(vRight, vAt, vBoss);
    CSGHotSpot const* pSpot = m_apHotSpots[r5bossfx::c_uTrailSpot];
    CVector3 const vPlace = ProjectOnGround(pSpot && pSpot->ComputeHotSpotWorldPosition(vSpot) ? vSpot : vBoss);
    // Facing like the boss, four times its size.
    r5bossfx::SetFrame(m_pTrailNode, KVec::Scale(vRight, 4.0f), CVector3(0.0f, 4.0f, 0.0f), KVec::Scale(vAt, 4.0f),
                       vPlace);
    r5bossfx::EndFade(*this, a_pTime, fade);
}

void CKHkR5Boss::UpdateLeverFX(IKTime* a_pTime)
{
    r5bossfx::SFade const fade{m_pLeverEffectNode, 1, r5bossfx::c_uLeverEffectShift, m_u8LeverEffectAlpha,
                     m_afLeverEffectFade[0], m_afLeverEffectFade[1]};
    if (!r5bossfx::StepFade(*this, fade))
    {
        return;
    }
    LwMatrix const& m = m_pLeverEffectNode->LocalMatrix();
    r5bossfx::Spin(*m_pLeverEffectNode, CVector3(m.up.x, m.up.y, m.up.z),
                   m_afLeverEffectFade[2] * r5bossfx::FrameDelta(a_pTime));
    r5bossfx::EndFade(*this, a_pTime, fade);
}

void CKHkR5Boss::UpdateHitPointFX(IKTime* a_pTime)
{
    // The weak point closes by itself the wound time after the last wound (at
    // once when that time is not a number, rather than never).
    CParticlesNodeFx* pSparks = m_apParticles[r5bossfx::c_uWoundSparks];
    float const fNow = a_pTime ? a_pTime->GetTotal(IKTime::eGame) : 0.0f;
    if (pSparks && (pSparks->m_ui32Flags & CParticlesNodeFx::eFlagEmitting) && !(fNow < m_fLastWound + m_fWoundTime))
    {
        pSparks->ActivateEmitter(false);
        r5bossfx::SetField(m_u32Request, r5bossfx::c_uIrisShift, 3);
    }
    r5bossfx::SFade const fade{m_pHitPointEffectNode, 2, r5bossfx::c_uHitPointShift, m_u8HitPointEffectAlpha,
                     m_afHitPointEffectFade[0], m_afHitPointEffectFade[1]};
    if (!r5bossfx::StepFade(*this, fade))
    {
        return;
    }
    LwMatrix const& m = m_pHitPointEffectNode->LocalMatrix();
    r5bossfx::Spin(*m_pHitPointEffectNode, CVector3(m.at.x, m.at.y, m.at.z),
                   m_afHitPointEffectFade[2] * r5bossfx::FrameDelta(a_pTime));
    r5bossfx::EndFade(*this, a_pTime, fade);
}

void CKHkR5Boss::UpdateRaytFX(IKTime* a_pTime)
{
    r5bossfx::SFade const fade{m_pRayNode, 3, r5bossfx::c_uRayShift, m_u8RayAlpha, m_afRayFade[0], m_afRayFade[1]};
    if (!r5bossfx::StepFade(*this, fade))
    {
        return;
    }
    float const s = m_aFades[4].m_fCurrent;
    r5bossfx::SetFrame(m_pRayNode, CVector3(s, 0.0f, 0.0f), CVector3(0.0f, 1.0f, 0.0f), CVector3(0.0f, 0.0f, s),
                       m_vLandingPoint);
    r5bossfx::EndFade(*this, a_pTime, fade);
}

void CKHkR5Boss::UpdateFX(IKTime* a_pTime)
{
    if (m_pCurrentShockWave && (m_pCurrentShockWave->m_u8State & IKFx::eStateStopped))
    {
        m_pCurrentShockWave->ReleaseFx(this);
        m_pCurrentShockWave = nullptr;
    }
    // Most frames no fade runs, no arc shows and the weak point is shut. A
    // fade without its node does nothing, and its field, never finished,
    // would keep the steps running every frame after.
    uint32_t const u32Fades = (m_pTrailNode ? 3u << r5bossfx::c_uTrailShift : 0u) |
                              (m_pHitPointEffectNode ? 3u << r5bossfx::c_uHitPointShift : 0u) |
                              (m_pLeverEffectNode ? 3u << r5bossfx::c_uLeverEffectShift : 0u) |
                              (m_pRayNode ? 3u << r5bossfx::c_uRayShift : 0u);
    CParticlesNodeFx const* pSparks = m_apParticles[r5bossfx::c_uWoundSparks];
    bool const bSparks = pSparks && (pSparks->m_ui32Flags & CParticlesNodeFx::eFlagEmitting);
    if (((m_u32Request | m_u32Phase) & u32Fades) || (m_u32BossFlags & eFlagArcsShown) || bSparks)
    {
        UpdateTrailFX(a_pTime);
        UpdateLeverFX(a_pTime);
        UpdateHitPointFX(a_pTime);
        UpdateRaytFX(a_pTime);
        UpdateElectricArcFx(a_pTime);
    }
    UpdateShadow();
    UpdateGlow();
    if (m_apHotSpots[0] || m_apHotSpots[1])
    {
        UpdateGroundContact();  // without feet nothing is put down
    }
}
