// Writer of a crumbly zone's level record after the hook's own, from a zone's
// fields in the order its loader reads them. The zone's own Save cannot
// stand in: its trigger starters write nothing, where the loader reads their
// lists. Tests and the sample content's writers.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/CrumblyZone/CKHkCrumblyZone.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/KReference.h"
#include "K/KCore/CGround.h"
#include "K/KCore/IKFile.h"
#include "K/KModules/KGL/Animation/CAnimationDictionary.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"
#include "K/KServices/KServiceProjectiles/IKProjectileType.h"

namespace kcrumbly
{
// The zone's fields with both trigger lists written empty; the ground lists
// in list order.
inline bool WriteZoneFields(IKFile* a_pFile, CKHkCrumblyZone const& a_Z)
{
    using kmeca::PutValue;
    auto const List = [a_pFile](CKHkCrumblyZone::SGroundNode const* a_pList) {
        uint32_t u32Count = 0;
        for (CKHkCrumblyZone::SGroundNode const* p = a_pList; p; p = p->m_pNext)
        {
            ++u32Count;
        }
        bool bOk = PutValue(a_pFile, u32Count);
        for (CKHkCrumblyZone::SGroundNode const* p = a_pList; bOk && p; p = p->m_pNext)
        {
            bOk = KWriteReference(a_pFile, p->m_pMesh);
        }
        return bOk;
    };
    uint32_t const u32NoTrigger = 0;
    return KWriteReference(a_pFile, a_Z.m_pSounds) && KWriteReference(a_pFile, a_Z.m_pIntactGround) &&
           KWriteReference(a_pFile, a_Z.m_pIntactLeaf) && KWriteReference(a_pFile, a_Z.m_pBrokenLeaf) &&
           KWriteReference(a_pFile, a_Z.m_pHitVolume) && KWriteReference(a_pFile, a_Z.m_pDebrisType) &&
           KWriteReference(a_pFile, a_Z.m_pBrakeFx) && KWriteReference(a_pFile, a_Z.m_pShakeFx) &&
           PutValue(a_pFile, a_Z.m_fDebrisSpeed) && PutValue(a_pFile, a_Z.m_vDebrisExtent) &&
           PutValue(a_pFile, a_Z.m_vDebrisOrigin) && PutValue(a_pFile, a_Z.m_uObstacleId) &&
           PutValue(a_pFile, u32NoTrigger) && PutValue(a_pFile, u32NoTrigger) && PutValue(a_pFile, a_Z.m_fShakeAmplitude) &&
           PutValue(a_pFile, a_Z.m_fShakeDuration) && PutValue(a_pFile, a_Z.m_fShakeSpeed) &&
           PutValue(a_pFile, a_Z.m_uZoneFlags) && PutValue(a_pFile, a_Z.m_uInitBrakeHeroMask) &&
           PutValue(a_pFile, a_Z.m_uInitCrackHeroMask) && KWriteReference(a_pFile, a_Z.m_pBrokenGround) &&
           PutValue(a_pFile, a_Z.m_fBrakeFxSpeed) && PutValue(a_pFile, a_Z.m_afHitImpulse) &&
           PutValue(a_pFile, a_Z.m_uHitDamage) && List(a_Z.m_lIntactGrounds) && List(a_Z.m_lBrokenGrounds) &&
           KWriteReference(a_pFile, a_Z.m_pCrumblyCpnt) && PutValue(a_pFile, a_Z.m_iBrakeEmitter) &&
           PutValue(a_pFile, a_Z.m_iShakeEmitter) && PutValue(a_pFile, a_Z.m_oBrakeVibration.m_u8Motor) &&
           PutValue(a_pFile, a_Z.m_oBrakeVibration.m_u8Strength) && PutValue(a_pFile, a_Z.m_oBrakeVibration.m_fSeconds) &&
           PutValue(a_pFile, a_Z.m_oShakeVibration.m_u8Motor) && PutValue(a_pFile, a_Z.m_oShakeVibration.m_u8Strength) &&
           PutValue(a_pFile, a_Z.m_oShakeVibration.m_fSeconds) && KWriteReference(a_pFile, a_Z.m_pAnimations) &&
           PutValue(a_pFile, a_Z.m_fAnimSpeed) && PutValue(a_pFile, a_Z.m_fObstacleScaleX) &&
           PutValue(a_pFile, a_Z.m_fObstacleScaleZ);
}
}  // namespace kcrumbly
