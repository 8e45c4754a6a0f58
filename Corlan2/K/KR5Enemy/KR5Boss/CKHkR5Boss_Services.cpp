// What the boss asks of the services and of its own nodes outside its
// states: its two fight cameras, the volumes' sleep for pair collisions, the
// collision meshes it carries, its shadow spot, the rider's mount and
// dismount, the dodge volume and the effects put back at a restart.
#include <cmath>
#include <limits>

#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Corlan2/K/KR5Enemy/KR5Boss/CKHkR5Boss.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KBasic/KReference.h"
#include "K/KBasic/KVector3Ops.h"
#include "K/KCore/CGround.h"
#include "K/KCore/CKSrvCamera.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKTime.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGHotSpot.h"
#include "K/KModules/KGL/SceneGraph/CSGLeaf.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KGL/SceneGraph/KSceneRoot.h"
#include "K/KModules/KSL/CKSound.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceCamera/IKCamera.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceCollision/KCollisionMesh/CDynamicGround.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"
#include "SceneLib/src/plcore/LwMatrix.h"

namespace
{
constexpr unsigned c_uRiderSeat = 15;  // hot spot
constexpr uint32_t c_u32SoundWeakPointOpen = 31;

void WakeVolume(IKBoundingVolume* a_pVolume, bool a_bAwake)
{
    CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr;
    if (!pCollision || !a_pVolume)
    {
        return;
    }
    if (a_bAwake)
    {
        pCollision->AwakeForCoupleCollisions(a_pVolume);
    }
    else
    {
        pCollision->AsleepForCoupleCollisions(a_pVolume);
    }
}

// Animation 0 of a dictionary on an animated node; a missing piece plays nothing.
void PlayFirstAnimation(CAnimatedNode* a_pNode, CAnimationDictionary const* a_pAnims)
{
    if (a_pNode && a_pAnims && a_pAnims->m_ppAnimations && a_pAnims->m_u32Count > 0)
    {
        a_pNode->SetNextAnimation(a_pAnims->m_ppAnimations[0], 0.0f);
    }
}
// The boss node as the shadow service takes it: a leaf, or nothing.
CSGLeaf* AsLeaf(CSGMovable* a_pNode)
{
    return a_pNode && a_pNode->IsKindOfClass(CSGLeaf::c_uIdent) ? static_cast<CSGLeaf*>(a_pNode) : nullptr;
}
}  // namespace

void CKHkR5Boss::SetBossCameraActive(uint32_t a_u32Camera, bool a_bActive)
{
    CKSrvCamera* pService = g_pYellowPages ? g_pYellowPages->GetServiceCamera() : nullptr;
    IKCamera* pCamera = a_u32Camera < 2 ? m_apCameras[a_u32Camera] : nullptr;
    if (!pService || !pCamera)
    {
        return;
    }
    if (a_bActive)
    {
        pService->m_pPendingCamera = pCamera;
    }
    else if (pCamera == pService->m_pActiveCamera || pCamera == pService->m_pPendingCamera)
    {
        // The level's own camera takes over, as after a cinematic.
        pService->m_pPendingCamera = pService->ComputeNextCameraFromSectorCamera(false);
    }
    else
    {
        return;
    }
    if (!(pService->m_u32Flags & CKSrvCamera::eFlagKeepTransition))
    {
        pService->m_fNextTransitionDuration = 0.0f;
        pService->m_u8NextTransitionKind = 0;
    }
}

void CKHkR5Boss::SetBodyVolumesAwake(bool a_bAwake)
{
    for (IKBoundingVolume* pVolume : m_apBodyVolumes)
    {
        WakeVolume(pVolume, a_bAwake);
    }
}

void CKHkR5Boss::WakeSpecialVolume(uint32_t a_u32Volume, bool a_bAwake)
{
    WakeVolume(a_u32Volume < 4 ? m_apSpecialVolumes[a_u32Volume] : nullptr, a_bAwake);
}

void CKHkR5Boss::AttachCollisionMeshes()
{
    CMatrix34 mInverse;
    LwMatrixSetIdentity(&mInverse);
    if (m_pBossNode)
    {
        mInverse.GetInverseOfMatrix(CMatrix34(m_pBossNode->WorldMatrix()));
    }
    for (ICollisionMesh* pMesh : m_apCollisionMeshes)
    {
        // Other meshes are in world coordinates and carry no node.
        if (auto* pMoving = KReferenceOfKind<CDynamicGround>(pMesh, CDynamicGround::c_uIdent))
        {
            pMoving->m_pNode = m_pBossNode;
            if (pMoving->m_pInvertedWorldMatrix)
            {
                *pMoving->m_pInvertedWorldMatrix = mInverse;
            }
        }
    }
}

void CKHkR5Boss::SetCollisionMeshesActive(bool a_bActive)
{
    for (ICollisionMesh* pMesh : m_apCollisionMeshes)
    {
        if (pMesh)
        {
            pMesh->SetActive(a_bActive);
        }
    }
}

void CKHkR5Boss::ActiveShadow()
{
    if (!m_pShadow || m_ShadowGround.m_u8InUse)
    {
        return;
    }
    CVector3 vRight, vAt, vPosition;
    GetBossFrame(vRight, vAt, vPosition);
    if (CKSrvShadow* pService = g_pYellowPages ? g_pYellowPages->GetServiceShadow() : nullptr)
    {
        pService->ActiveShadowSpot(m_pShadow, AsLeaf(m_pBossNode), &m_ShadowGround, false, nullptr, false);
    }
    m_ShadowGround.m_vPoint = vPosition;
    m_ShadowGround.m_vNormal = g_unitYVector;
    m_ShadowGround.m_fHeight = 0.0f;
    m_ShadowGround.m_u8InUse = 1;
}

void CKHkR5Boss::DesactiveShadow()
{
    if (!m_pShadow || !m_ShadowGround.m_u8InUse)
    {
        return;
    }
    if (CKSrvShadow* pService = g_pYellowPages ? g_pYellowPages->GetServiceShadow() : nullptr)
    {
        pService->DesactiveShadowSpot(AsLeaf(m_pBossNode), m_pShadow);
    }
    m_ShadowGround.m_u8InUse = 0;
}

void CKHkR5Boss::SectorNowInvalid()
{
    SetBodyVolumesAwake(false);
    for (IKBoundingVolume* pVolume : m_apSpecialVolumes)
    {
        WakeVolume(pVolume, false);
    }
    SetCollisionMeshesActive(false);
    DesactiveShadow();
}

void CKHkR5Boss::ResetEffectsAtStart()
{
    PlayFirstAnimation(m_pLeverNode, m_pLeverAnims);
    PlayFirstAnimation(m_pWeakPointNode, m_pWeakPointAnims);
    if (CKSound* pSound = m_pSounds ? m_pSounds->GetKSound(c_u32SoundWeakPointOpen) : nullptr)
    {
        pSound->Stop();
    }
    for (CParticlesNodeFx* pEffect : m_apParticles)
    {
        if (pEffect && (pEffect->m_ui32Flags & CParticlesNodeFx::eFlagEmitting))
        {
            pEffect->ActivateEmitter(false);
        }
    }
}

void CKHkR5Boss::MountHero(IKHkHero* a_pHero)
{
    if (!a_pHero || m_u8State != eOnGroundHurt)
    {
        return;
    }
    // A hero another object holds is not taken from it.
    if (!a_pHero->ExtTakeControl(this, EHeroTakeControlPriority(1)))
    {
        return;
    }
    m_pRider = a_pHero;
    a_pHero->ExtSetIAControl(true);
    CVector3 const vFrom = a_pHero->ExtGetPos();
    CVector3 vRight, vAt, vSeat;
    GetBossFrame(vRight, vAt, vSeat);
    // Without a seat the rider lands on the boss's own position.
    if (m_apHotSpots[c_uRiderSeat])
    {
        m_apHotSpots[c_uRiderSeat]->ComputeHotSpotWorldPosition(vSeat);
    }
    CVector3 vMiddle = KVec::Scale(KVec::Add(vFrom, vSeat), 0.5f);
    vMiddle.y += m_fMountHeight;
    a_pHero->ExtInitializeJumpToStaticPos(vFrom, vMiddle, vMiddle, vSeat, m_fMountDuration);
    m_u32Request = (m_u32Request & ~c_u32RiderMask) | (1u << c_uRiderShift);
    m_fStateTimer = 0.0f;
}

void CKHkR5Boss::StartDodgeHero()
{
    if (m_u32BossFlags & eFlagDodgeGrowing)
    {
        return;
    }
    WakeSpecialVolume(3, true);
    m_DodgeBase.KeepOnce(m_apSpecialVolumes[3]);
    m_DodgeBase.Apply(m_apSpecialVolumes[3], 1.0f);
    m_Dodge.m_fCurrent = 1.0f;
    // A scale that is no number would never be reached: the volume would
    // stay awake for good, at a scale of no number.
    float const fScale = std::isfinite(m_fDodgeScale) ? m_fDodgeScale : 1.0f;
    m_Dodge.m_fTarget = fScale;
    // A dodge time of 0 or less, or one that gives no finite speed, reaches
    // the full scale in the first step (the largest speed: a step of 0 s stays put).
    float const fGrowth = std::fabs(fScale - 1.0f);
    float const fSpeed = m_fDodgeTime > 0.0f ? fGrowth / m_fDodgeTime : 0.0f;
    m_Dodge.m_fSpeed = fSpeed > 0.0f && std::isfinite(fSpeed) ? fSpeed : std::numeric_limits<float>::max();
    m_u32BossFlags |= eFlagDodgeGrowing;
}

void CKHkR5Boss::UpdateDodgeHero(IKTime* a_pTime)
{
    if (!(m_u32BossFlags & eFlagDodgeGrowing))
    {
        return;
    }
    m_DodgeBase.Apply(m_apSpecialVolumes[3], m_Dodge.m_fCurrent);
    if (m_Dodge.m_fCurrent == m_Dodge.m_fTarget)
    {
        WakeSpecialVolume(3, false);
        m_u32BossFlags &= ~eFlagDodgeGrowing;
    }
    m_Dodge.UpdateCurrentValue(a_pTime ? a_pTime->GetDelta(IKTime::eGame) : 0.0f);
}

void CKHkR5Boss::UnlinkHero()
{
    CSGLeaf* pNode = m_pRider ? m_pRider->ExtGetMovable() : nullptr;
    CSGBranch* pRoot = g_pYellowPages ? g_pYellowPages->GetCommunSectorRootNode<CSGBranch>() : nullptr;
    if (pNode && pNode->m_pParent && pNode->m_pParent != pRoot)
    {
        KAttachToRootNode(pNode);
    }
    m_pRider = nullptr;
}

void CKHkR5Boss::EnableManualLeaderSwitch()
{
    IKGameManager* pManager = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    auto* pCommon = KCastOfClass<IKCommonGameManager>(pManager);
    IKGrpHero* pGroup = pCommon ? pCommon->GetHeroGroup() : nullptr;
    if (pGroup && pGroup->ExtGetManualSwitchDisabled())
    {
        pGroup->ExtSetManualSwitchDisabled(false);
    }
}
