// Test helpers of the game's level objects: the writers of the potion
// stone's and its component's level records. Tests and the ".KWN" harness only.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Corlan2/K/KR5Meca/CKHkR5PotionStone.h"
#include "K/KBasic/KReference.h"

namespace kr5meca
{
struct SStoneRecord
{
    IKSerializable* m_apRefs[7] = {};  // leaf, anims, sounds, extra, node, volume, component
    int m_iArcCount = -1;              // below 0: the places given
    std::vector<std::vector<float>> m_Arcs;  // start (3), spread, pause, end (3)
    uint8_t m_u8Odds = 4;
    uint32_t m_u32Flags = CKHkR5PotionStone::c_u32FlagDefaultEnabled;
    // Its place in a level: the group's hook after it (awake after it too) and its sector.
    IKSerializable* m_pNextHook = nullptr;
    int32_t m_i32Sector = 0;
};

inline bool WriteStone(IKFile* a_pFile, SStoneRecord const& d)
{
    using kmeca::PutValue;
    bool bOk = khero::WriteHookBasics(a_pFile, d.m_apRefs[0], d.m_pNextHook, d.m_i32Sector, d.m_pNextHook, d.m_u32Flags);
    for (int i = 1; i < 7; ++i)
    {
        bOk = bOk && KWriteReference(a_pFile, d.m_apRefs[i]);
    }
    bOk = bOk && PutValue(a_pFile, uint32_t(0));  // no trigger entries
    bOk = bOk && PutValue(a_pFile, uint8_t(d.m_iArcCount < 0 ? d.m_Arcs.size() : size_t(d.m_iArcCount)));
    for (std::vector<float> const& arc : d.m_Arcs)
    {
        for (float f : arc)
        {
            bOk = bOk && PutValue(a_pFile, f);
        }
    }
    return bOk && PutValue(a_pFile, d.m_u8Odds);
}

// The component's record: radius, spawn ratio, then the arc data as it saves.
inline bool WriteStoneCpnt(IKFile* a_pFile, float a_fRadius, float a_fRatio, CKElectricArcFxData& a_rData)
{
    return kmeca::PutValue(a_pFile, a_fRadius) && kmeca::PutValue(a_pFile, a_fRatio) &&
           a_rData.Save(a_pFile, eSerializationLevel) == 1;
}
}  // namespace kr5meca
