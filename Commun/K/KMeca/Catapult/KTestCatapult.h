// Test help of the catapult: its level record written field by field as
// Load reads it (the hook's basic record first, each trigger starter as a
// count of 0). Tests and the ".KWN" harness only.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/KTestMeca.h"

namespace kmeca
{
struct SCatapultRecord
{
    IKSerializable* m_pWinchNode = nullptr;
    IKSerializable* m_pPaletteNode = nullptr;
    IKSerializable* m_pEntranceVolume = nullptr;
    IKSerializable* m_pPaletteVolume = nullptr;
    uint32_t m_u32Rider = 0;
    uint32_t m_u32Turns = 3;
    IKSerializable* m_pCatapultAnims = nullptr;
    IKSerializable* m_pHeroAnims = nullptr;
    IKSerializable* m_pWinchAnims = nullptr;
    IKSerializable* m_pPath = nullptr;
    IKSerializable* m_pShortPath = nullptr;
    float m_fHitImpulse = 10.0f;
    IKSerializable* m_pHotSpot = nullptr;
    IKSerializable* m_pReserved = nullptr;
    IKSerializable* m_pSounds = nullptr;
    IKSerializable* m_pMecaCpnt = nullptr;
    float m_fObstacleHalfSize = 1.5f;
    IKSerializable* m_pCameraSector = nullptr;
    float m_fUnwindSpeed = 2.0f;
    IKSerializable* m_pCollisionMesh = nullptr;
    float m_fMaxSpeed = 9.0f;
    float m_fMinSpeed = 3.0f;
    float m_fAcceleration = 4.0f;
    float m_fDeceleration = 5.0f;
    IKSerializable* m_pCatapultCpnt = nullptr;
    float m_fLeaderMaxDistance = 6.5f;
    uint32_t m_u32ContextualAction = 0x2A;
};

// The record after the hook's basic one; a_rTriggersAt gets the offset of the two trigger counts.
inline bool WriteCatapultFields(IKFile* a_pFile, SCatapultRecord const& a_R, size_t* a_puTriggersAt = nullptr)
{
    SCatapultRecord const& r = a_R;
    bool bOk = KWriteReference(a_pFile, r.m_pWinchNode) && KWriteReference(a_pFile, r.m_pPaletteNode) &&
               KWriteReference(a_pFile, r.m_pEntranceVolume) && KWriteReference(a_pFile, r.m_pPaletteVolume) &&
               PutValue(a_pFile, r.m_u32Rider) && PutValue(a_pFile, r.m_u32Turns) &&
               KWriteReference(a_pFile, r.m_pCatapultAnims) && KWriteReference(a_pFile, r.m_pHeroAnims) &&
               KWriteReference(a_pFile, r.m_pWinchAnims) && KWriteReference(a_pFile, r.m_pPath) &&
               KWriteReference(a_pFile, r.m_pShortPath) && PutValue(a_pFile, r.m_fHitImpulse) &&
               KWriteReference(a_pFile, r.m_pHotSpot) && KWriteReference(a_pFile, r.m_pReserved) &&
               KWriteReference(a_pFile, r.m_pSounds) && KWriteReference(a_pFile, r.m_pMecaCpnt) &&
               PutValue(a_pFile, r.m_fObstacleHalfSize) && KWriteReference(a_pFile, r.m_pCameraSector);
    if (a_puTriggersAt)
    {
        *a_puTriggersAt = size_t(a_pFile->Tell());
    }
    return bOk && PutValue(a_pFile, uint32_t(0)) && PutValue(a_pFile, uint32_t(0)) &&
           PutValue(a_pFile, r.m_fUnwindSpeed) && KWriteReference(a_pFile, r.m_pCollisionMesh) &&
           PutValue(a_pFile, r.m_fMaxSpeed) && PutValue(a_pFile, r.m_fMinSpeed) &&
           PutValue(a_pFile, r.m_fAcceleration) && PutValue(a_pFile, r.m_fDeceleration) &&
           KWriteReference(a_pFile, r.m_pCatapultCpnt) && PutValue(a_pFile, r.m_fLeaderMaxDistance) &&
           PutValue(a_pFile, r.m_u32ContextualAction);
}
}  // namespace kmeca
