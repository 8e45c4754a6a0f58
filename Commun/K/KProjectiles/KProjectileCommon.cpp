// The projectile types' shared steps: nodes, pool volumes, effect instances
// and the hit values handed to a hero.
#include "Commun/K/KProjectiles/KProjectileCommon.h"

#include "Commun/K/KEnemy/IKGrpEnemy.h"
#include "Commun/K/KEnemy/IKHkEnemy.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "K/KCore/CKSrvFx.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KServices/KServiceCollision/CKSrvCollision.h"
#include "K/KServices/KServiceFx/Effects/CKExplosionNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKFireBallNodeFx.h"
#include "K/KServices/KServiceFx/Effects/CKShockWaveNodeFx.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"
#include "SceneLib/src/LwFrame.h"

namespace kprojectiles
{
namespace
{
// Carries out common steps on the nodes, volumes and effect data that projectile types pass in. A
// pool volume is borrowed: FitVolumeUnderNode hangs it on a node and names its owner, and
// ReturnVolume takes it off and gives it back. Shock waves and explosions are reserved, set up,
// launched and unlocked in one call, whereas a fire ball goes to the caller still locked. Services
// are reached through g_pYellowPages, and a step whose service is absent is skipped.
constexpr float c_fDegreesPerRadian = 57.29578f;

// An idle instance of the data's kind, reserved for the type; null when none.
template <class TFx>
TFx* StartReserved(IKFxData* a_pData, IKProjectileType* a_pType)
{
    CKSrvFx* pFx = g_pYellowPages ? g_pYellowPages->GetServiceFx() : nullptr;
    if (!pFx || !a_pData)
    {
        return nullptr;
    }
    IKFx* pInstance = pFx->StartReservedEffect(a_pData, static_cast<IKSerializable*>(a_pType));
    // The cast gives null both for no instance and for one of the wrong kind; the next test tells
    // them apart, since a mismatched instance would otherwise stay reserved with nobody holding
    // it.
    auto* pKind = dynamic_cast<TFx*>(pInstance);
    if (pInstance && !pKind)
    {
        pInstance->ReleaseFx(static_cast<IKSerializable*>(a_pType));  // a pool of another kind
    }
    return pKind;
}
}  // namespace

void PlaceNode(CSGMovable* a_pNode, CVector3 const& a_vPosition)
{
    if (!a_pNode || !a_pNode->m_pFrame)
    {
        return;
    }
    // Only the translation is replaced, so a rotation made by RotateNodeLocally stays. The frame
    // update has to come after it to pick up the new place.
    a_pNode->LocalMatrix().pos = a_vPosition;
    LwFrameUpdateObjects(a_pNode->m_pFrame);
}

void ShowNode(CSGLeaf* a_pNode, bool a_bShown)
{
    if (a_pNode)
    {
        // Just the hidden bit changes; the node's other flags are kept.
        a_pNode->m_ui32Flags = a_bShown ? a_pNode->m_ui32Flags & ~uint32_t(CSGLeaf::eFlagHidden)
                                        : a_pNode->m_ui32Flags | CSGLeaf::eFlagHidden;
    }
}

void RotateNodeLocally(CSGMovable* a_pNode, CVector3 const& a_vAxis, float a_fRadians)
{
    if (a_pNode)
    {
        // A quarter turn of 1.5708 radians is passed on as 90 degrees.
        a_pNode->LocalRotate(a_vAxis, a_fRadians * c_fDegreesPerRadian);
    }
}

void FitVolumeUnderNode(IKBoundingVolume* a_pVolume, CSGBranch* a_pNode, CVector3 const& a_vPosition,
                        IKSerializable* a_pOwner)
{
    // The volume may still hang under an earlier node, so it is detached before it gets a new
    // parent. With a null node it stays detached but is still reset and given its owner.
    if (a_pVolume->m_pParent)
    {
        a_pVolume->m_pParent->DetachChild(a_pVolume);
    }
    if (a_pNode)
    {
        a_pNode->AttachChild(a_pVolume);
    }
    a_pVolume->SetLocalMatrixToIdentity();
    a_pVolume->m_pOwner = a_pOwner;
    ResetVolumeMotion(a_pVolume, a_vPosition);
}

void ReturnVolume(IKBoundingVolume* a_pVolume)
{
    // Detached first, so that no node keeps a child that the pool may hand out again. Without a
    // collision service the volume is only detached.
    if (a_pVolume->m_pParent)
    {
        a_pVolume->m_pParent->DetachChild(a_pVolume);
    }
    if (CKSrvCollision* pCollision = g_pYellowPages ? g_pYellowPages->GetServiceCollision() : nullptr)
    {
        pCollision->FreeProjectile(a_pVolume);
    }
}

void ResetVolumeMotion(IKBoundingVolume* a_pVolume, CVector3 const& a_vPosition)
{
    a_pVolume->SetVelocity(g_nullVector);
    if (auto* pSphere = dynamic_cast<CKDynamicBoundingSphere*>(a_pVolume))
    {
        // Both positions are set, not just the current one: a sphere last used at z = 50 and now
        // placed at z = 0 would otherwise seem to have moved 50 units in one step.
        pSphere->m_v3PreviousPosition = a_vPosition;
        pSphere->m_v3CurrentPosition = a_vPosition;
    }
}

void LaunchShockWave(CKShockWaveFxData* a_pData, IKProjectileType* a_pType, IKSerializable* a_pBoundingOwner,
                     uint8_t a_u8Kind, uint16_t a_u16Properties, CVector3 const& a_vPoint)
{
    auto* pSelf = static_cast<IKSerializable*>(a_pType);
    auto* pWave = StartReserved<CKShockWaveNodeFx>(a_pData, a_pType);
    if (!pWave)
    {
        return;
    }
    // Each call names the type the instance was reserved for. Owner, kind, properties and start
    // point are set before the launch, and the unlock comes last because it gives up the type's
    // hold on the instance.
    pWave->SetBoundingOwner(a_pBoundingOwner, pSelf);
    pWave->SetBoundingOwnerType(a_u8Kind, pSelf);
    pWave->SetBoundingPropertiesFlags(a_u16Properties, pSelf);
    pWave->SetStartPoint(a_vPoint, pSelf);
    pWave->LaunchShockWave(pSelf);
    pWave->UnLockFx(pSelf);
}

void LaunchExplosion(CKExplosionFxData* a_pData, IKProjectileType* a_pType, IKSerializable* a_pBoundingOwner,
                     uint8_t a_u8Kind, uint16_t a_u16Properties, CVector3 const& a_vPosition)
{
    auto* pSelf = static_cast<IKSerializable*>(a_pType);
    auto* pBlast = StartReserved<CKExplosionNodeFx>(a_pData, a_pType);
    if (!pBlast)
    {
        return;
    }
    // Same order as for the shock wave, with a position in place of the start point.
    pBlast->SetBoundingOwner(a_pBoundingOwner, pSelf);
    pBlast->SetBoundingOwnerType(a_u8Kind, pSelf);
    pBlast->SetBoundingPropertiesFlags(a_u16Properties, pSelf);
    pBlast->SetEffectPosition(a_vPosition, pSelf);
    pBlast->LaunchExplosion(pSelf);
    pBlast->UnLockFx(pSelf);
}

// The ball is not unlocked here, so the caller has to keep the pointer and release it later. It is
// null when no instance could be had, and the direction is passed on as given, so it must already
// have unit length.
CKFireBallNodeFx* StartFireBall(CKFireBallFxData* a_pData, IKProjectileType* a_pType, CSGLeaf* a_pNode,
                                CVector3 const& a_vDirection)
{
    auto* pSelf = static_cast<IKSerializable*>(a_pType);
    auto* pBall = StartReserved<CKFireBallNodeFx>(a_pData, a_pType);
    if (pBall)
    {
        pBall->SetLeaf(a_pNode, pSelf);
        pBall->SetNormalizedMovingDirection(a_vDirection, pSelf);
    }
    return pBall;
}

void AnswerHeroHit(void* a_pData, uint32_t a_u32HitIndex)
{
    auto* pHit = static_cast<SHeroHitProperties*>(a_pData);
    if (!pHit)
    {
        return;
    }
    // No enemy group (no game manager holding one): the record stays as sent.
    if (IKGrpEnemy* pGroup = IKHkEnemy::GetGroupEnemy())
    {
        // The group writes into a copy, and only the three values and the first byte are taken
        // back. The hero's own volume pointer therefore survives for the step below, whatever the
        // group does to the rest of the record.
        SHeroHitProperties group = *pHit;
        // An index past an int reads as out of range: the group's defaults.
        pGroup->GetHitProperties(a_u32HitIndex > 0x7FFFFFFFu ? -1 : int(a_u32HitIndex), group);
        for (unsigned i = 0; i < 3; ++i)
        {
            pHit->m_afValues[i] = group.m_afValues[i];
        }
        pHit->m_u8Byte0 = group.m_u8Byte0;
    }
    // Done with or without an enemy group; a record that names no volume keeps the hit position it
    // came with.
    if (pHit->m_pVolume)
    {
        pHit->m_vHitPosition = CVector3(pHit->m_pVolume->WorldMatrix().pos);
    }
}
}  // namespace kprojectiles
