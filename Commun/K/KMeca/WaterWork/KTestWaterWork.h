// Test help of the water work: its level record written field by field as
// Load reads it (the hook's basic record first, each trigger starter as a
// counted list). Tests, the ".KWN" harness and the sample content's writers.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KMeca/EnemyTarget/KTestEnemyTarget.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "K/KBasic/CVector3.h"
#include "K/KBasic/KReference.h"

namespace kwaterwork
{
struct SWaterWorkData
{
    IKSerializable* m_pLeaf = nullptr;
    uint32_t m_u32Flags = 0;
    float m_fSpeed = 2.0f;
    float m_fMaxHeight = 10.0f;
    float m_fMinHeight = 0.0f;
    IKSerializable* m_pSounds = nullptr;
    std::vector<IKSerializable*> m_TopTriggers;
    std::vector<IKSerializable*> m_BottomTriggers;
    std::vector<IKSerializable*> m_Grounds;
    std::vector<IKSerializable*> m_Nodes;
    int m_iGroundCount = -1;  // below 0: the list's size
    int m_iNodeCount = -1;
    CVector3 m_vSoundPos;
    float m_fMaxAlpha = 250.0f;
    float m_fMinAlpha = 50.0f;
};

// The record after the hook's basic one.
inline bool WriteWaterWorkFields(IKFile* a_pFile, SWaterWorkData const& a_D)
{
    using kmeca::PutValue;
    uint8_t const u8Grounds = uint8_t(a_D.m_iGroundCount < 0 ? a_D.m_Grounds.size() : size_t(a_D.m_iGroundCount));
    uint8_t const u8Nodes = uint8_t(a_D.m_iNodeCount < 0 ? a_D.m_Nodes.size() : size_t(a_D.m_iNodeCount));
    bool bOk = PutValue(a_pFile, a_D.m_fSpeed) && PutValue(a_pFile, a_D.m_fMaxHeight) &&
               PutValue(a_pFile, a_D.m_fMinHeight) && PutValue(a_pFile, u8Grounds) && PutValue(a_pFile, u8Nodes) &&
               KWriteReference(a_pFile, a_D.m_pSounds) && kenemytarget::WriteTriggerList(a_pFile, a_D.m_TopTriggers) &&
               kenemytarget::WriteTriggerList(a_pFile, a_D.m_BottomTriggers);
    for (IKSerializable* p : a_D.m_Grounds)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    for (IKSerializable* p : a_D.m_Nodes)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk && PutValue(a_pFile, a_D.m_vSoundPos) && PutValue(a_pFile, a_D.m_fMaxAlpha) &&
           PutValue(a_pFile, a_D.m_fMinAlpha);
}

inline bool WriteWaterWork(IKFile* a_pFile, SWaterWorkData const& a_D)
{
    return kmeca::WriteHookBasics(a_pFile, a_D.m_pLeaf, a_D.m_u32Flags) && WriteWaterWorkFields(a_pFile, a_D);
}
}  // namespace kwaterwork
