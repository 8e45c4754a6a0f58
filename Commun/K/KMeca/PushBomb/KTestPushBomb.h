// Test help of the push bomb: the records of the bomb and of its component
// written field by field as Load reads them. Tests, the ".KWN" harness and
// the sample content's writers.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Commun/K/KMeca/EnemyTarget/KTestEnemyTarget.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/PushBomb/CKHkPushBomb.h"

namespace kbomb
{
using kmeca::PutValue;

struct SBombCpntData
{
    // Facing cos .. max slide time, in the record's order.
    float m_afValues[CKPushBombCpnt::c_uValueCount] = {0.5f, 0.5f, 1.0f, 0.5f, 0.6f, 10.0f, 3.0f, 6.0f, 6.0f, 3.0f,
                                                       6.0f, 4.0f, 0.5f, 0.5f, 2.0f, 1.0f, 0.2f, 1.0f, 10.0f, 2.0f,
                                                       0.5f, 0.3f, 0.5f};
    IKSerializable* m_pArrow = nullptr;
    float m_fArrowTurnSpeed = 6.0f;
    std::vector<SMecaPopPoint> m_Pop = {{0.0f, 0.0f}, {0.5f, 1.4f}, {1.0f, 1.0f}};
    int64_t m_i64PopCount = -1;  // below 0: the list's size
    IKSerializable* m_apFx[3] = {};
};

inline bool WriteBombCpnt(IKFile* a_pFile, SBombCpntData const& a_D, ESerializationType a_eType = eSerializationLevel)
{
    bool bOk = true;
    for (float f : a_D.m_afValues)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    uint32_t const u32Count = a_D.m_i64PopCount < 0 ? uint32_t(a_D.m_Pop.size()) : uint32_t(a_D.m_i64PopCount);
    bOk = bOk && KWriteReference(a_pFile, a_D.m_pArrow) && PutValue(a_pFile, a_D.m_fArrowTurnSpeed) &&
          PutValue(a_pFile, u32Count);
    for (SMecaPopPoint const& p : a_D.m_Pop)
    {
        bOk = bOk && a_eType == eSerializationLevel ? PutValue(a_pFile, p) : bOk;
    }
    CKExplosionFxData explosion;
    bOk = bOk && explosion.Save(a_pFile, a_eType) == 1;
    for (IKSerializable* p : a_D.m_apFx)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk;
}

struct SBombData
{
    IKSerializable* m_pLeaf = nullptr;
    uint32_t m_u32Flags = 0;
    IKSerializable* m_apRefs[6] = {};  // wick, activation effect, push and bomb components, volume, sounds
    std::vector<IKSerializable*> m_aTriggers[4];
};

inline bool WriteBombFields(IKFile* a_pFile, SBombData const& a_D)
{
    bool bOk = true;
    for (IKSerializable* p : a_D.m_apRefs)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    for (std::vector<IKSerializable*> const& t : a_D.m_aTriggers)
    {
        bOk = bOk && kenemytarget::WriteTriggerList(a_pFile, t);
    }
    return bOk;
}

inline bool WriteBomb(IKFile* a_pFile, SBombData const& a_D)
{
    return kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf, a_D.m_u32Flags) && WriteBombFields(a_pFile, a_D);
}

}  // namespace kbomb
