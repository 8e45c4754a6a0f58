// Test helpers of the toll: the writer of its level record. Tests and the
// ".KWN" harness only.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/KReference.h"

namespace ktoll
{
struct STollData
{
    IKSerializable* m_apRefs[5] = {};  // leaf, sounds, animated node, animations, volume
    uint32_t m_u32TriggerCount = 0;    // references written: the sounds each, or the entry below
    IKSerializable* m_pTriggerEntry = nullptr;  // what the paid trigger raises, when given
    uint32_t m_u32Price = 10;
    uint32_t m_u32Action = 7;
    float m_afFloats[3] = {4.0f, 0.5f, 10.0f};  // use distance squared, front threshold, speak duration
};

// The toll's own fields, after the hook basics its record starts with.
inline bool WriteTollFields(IKFile* a_pFile, STollData const& a_D)
{
    using kmeca::PutValue;
    bool bOk = true;
    for (int i = 1; i < 5; ++i)
    {
        bOk = bOk && KWriteReference(a_pFile, a_D.m_apRefs[i]);
    }
    bOk = bOk && PutValue(a_pFile, a_D.m_u32TriggerCount);
    for (uint32_t i = 0; i < a_D.m_u32TriggerCount; ++i)
    {
        bOk = bOk && KWriteReference(a_pFile, a_D.m_pTriggerEntry ? a_D.m_pTriggerEntry : a_D.m_apRefs[1]);
    }
    return bOk && PutValue(a_pFile, a_D.m_u32Price) && PutValue(a_pFile, a_D.m_u32Action) &&
           PutValue(a_pFile, a_D.m_afFloats[0]) && PutValue(a_pFile, a_D.m_afFloats[1]) &&
           PutValue(a_pFile, a_D.m_afFloats[2]);
}

inline bool WriteToll(IKFile* a_pFile, STollData const& a_D)
{
    return kmeca::WriteHookBasics(a_pFile, a_D.m_apRefs[0]) && WriteTollFields(a_pFile, a_D);
}
}  // namespace ktoll
