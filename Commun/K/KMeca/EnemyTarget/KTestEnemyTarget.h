// Test helpers of the enemy targets: the writer of the target's record.
// Tests, the ".KWN" harness and the sample content's writers.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/KReference.h"

namespace kenemytarget
{
struct STargetData
{
    IKSerializable* m_pLeaf = nullptr;
    IKSerializable* m_pDetector = nullptr;
    uint8_t m_u8TurnsPerHit = 2;
    uint8_t m_u8EnemiesNeeded = 3;
    int32_t m_i32BonusKind = -1;
    float m_fLockAngle = 90.0f;
    float m_fSpinSpeed = 20.0f;
    IKSerializable* m_pHitVolume = nullptr;
    IKSerializable* m_pSounds = nullptr;
    IKSerializable* m_pCounter = nullptr;
    IKSerializable* m_pFrontNode = nullptr;
    std::vector<IKSerializable*> m_HitTriggers;
    std::vector<IKSerializable*> m_FullTriggers;
    IKSerializable* m_pTargetCpnt = nullptr;
};

inline bool WriteTriggerList(IKFile* a_pFile, std::vector<IKSerializable*> const& a_List)
{
    bool bOk = kmeca::PutValue(a_pFile, uint32_t(a_List.size()));
    for (IKSerializable* p : a_List)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk;
}

// Other types than the level's carry neither the hook's record nor the trigger lists.
inline bool WriteEnemyTarget(IKFile* a_pFile, STargetData const& a_D,
                             ESerializationType a_eType = eSerializationLevel)
{
    using kmeca::PutValue;
    bool const bLevel = a_eType == eSerializationLevel;
    return (!bLevel || (kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf) && KWriteReference(a_pFile, a_D.m_pDetector))) &&
           PutValue(a_pFile, a_D.m_u8TurnsPerHit) && PutValue(a_pFile, a_D.m_u8EnemiesNeeded) &&
           PutValue(a_pFile, a_D.m_i32BonusKind) && PutValue(a_pFile, a_D.m_fLockAngle) &&
           PutValue(a_pFile, a_D.m_fSpinSpeed) && KWriteReference(a_pFile, a_D.m_pHitVolume) &&
           KWriteReference(a_pFile, a_D.m_pSounds) && KWriteReference(a_pFile, a_D.m_pCounter) &&
           KWriteReference(a_pFile, a_D.m_pFrontNode) &&
           (!bLevel || (WriteTriggerList(a_pFile, a_D.m_HitTriggers) && WriteTriggerList(a_pFile, a_D.m_FullTriggers))) &&
           KWriteReference(a_pFile, a_D.m_pTargetCpnt);
}
}  // namespace kenemytarget
