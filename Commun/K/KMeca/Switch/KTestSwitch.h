// Test helpers of the level inputs: the writer of the checkpoint's record.
// Tests, the ".KWN" harness and the sample content's writers.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/KReference.h"

namespace kswitch
{
struct SCheckPointData
{
    IKSerializable* m_pLeaf = nullptr;
    IKSerializable* m_pMesh = nullptr;
    float m_fUseDistance = 2.0f;
    uint32_t m_u32Action = 9;
    IKSerializable* m_pSpawnPoint = nullptr;
};

// Other types than the level's carry no hook record.
inline bool WriteCheckPoint(IKFile* a_pFile, SCheckPointData const& a_D,
                            ESerializationType a_eType = eSerializationLevel)
{
    using kmeca::PutValue;
    return (a_eType != eSerializationLevel || kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf)) &&
           KWriteReference(a_pFile, a_D.m_pMesh) && PutValue(a_pFile, a_D.m_fUseDistance) &&
           PutValue(a_pFile, a_D.m_u32Action) && KWriteReference(a_pFile, a_D.m_pSpawnPoint);
}
}  // namespace kswitch
