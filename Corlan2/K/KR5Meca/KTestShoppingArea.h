// Test helpers of the shopping area: the writer of its level record. Tests,
// the ".KWN" harness and the sample content.
#pragma once

#include <cstdint>

#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/KReference.h"

namespace kr5shop
{
struct SShoppingAreaData
{
    IKSerializable* m_apRefs[3] = {};  // leaf, shopping area, spawn point
    float m_fRadius = 2.0f;
    float m_fSpinSpeed = 1.0f;
    float m_fPulsePeriod = 2.0f;
    float m_fPulseAmplitude = 0.1f;
};

// The area's own fields, after the hook basics its record starts with.
inline bool WriteShoppingAreaFields(IKFile* a_pFile, SShoppingAreaData const& a_D)
{
    using kmeca::PutValue;
    return PutValue(a_pFile, a_D.m_fRadius) && KWriteReference(a_pFile, a_D.m_apRefs[1]) &&
           KWriteReference(a_pFile, a_D.m_apRefs[2]) && PutValue(a_pFile, a_D.m_fSpinSpeed) &&
           PutValue(a_pFile, a_D.m_fPulsePeriod) && PutValue(a_pFile, a_D.m_fPulseAmplitude);
}

inline bool WriteShoppingArea(IKFile* a_pFile, SShoppingAreaData const& a_D)
{
    return kmeca::WriteHookBasics(a_pFile, a_D.m_apRefs[0]) && WriteShoppingAreaFields(a_pFile, a_D);
}
}  // namespace kr5shop
