// Test helpers of the corridor enemy: the writer of its level data (after
// the hook's basics, with the life flags the data carries) and of its
// component's. References are written as they are given. Tests only.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KEnemy/CKHkCorridorEnemy.h"
#include "Commun/K/KHero/KTestHero.h"
#include "K/KBasic/KReference.h"

namespace kcorridor
{
struct SCorridorData
{
    uint32_t m_u32LifeFlags = 0;
    int32_t m_i32Sector = 0;  // the sector whose loading makes the formation valid
    IKSerializable* m_pLeaf = nullptr;
    IKSerializable* m_apLinks[11] = {};  // row, end, top animations, sounds, top object, volumes, squad, projectiles
    IKSerializable* m_pComponent = nullptr;
    CKHkCorridorEnemy::STuning m_Tuning;
    float m_fEndAttackDelay = 0.5f;
    uint8_t m_au8Bytes[9] = {4, 3, 7, 1, 8, 2, 2, 1, 3};
    uint32_t m_u32TriggerCount = 0;
    std::vector<IKSerializable*> m_Rows;
    IKSerializable* m_apEnds[2][4] = {};
    std::vector<CKHkCorridorEnemy::SAction> m_Actions;
    CVector3 m_vBase{1.0f, 0.0f, 2.0f};
};

inline bool WriteCorridorData(IKFile* a_pFile, SCorridorData const& d)
{
    using khero::Put;
    using khero::PutValue;
    bool bOk = PutValue(a_pFile, d.m_u32LifeFlags) && PutValue(a_pFile, d.m_i32Sector) &&
               KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, nullptr) &&
               KWriteReference(a_pFile, nullptr) && KWriteReference(a_pFile, d.m_pLeaf);
    for (IKSerializable* p : d.m_apLinks)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    bOk = bOk && KWriteReference(a_pFile, d.m_pComponent) && Put(a_pFile, &d.m_Tuning, sizeof d.m_Tuning) &&
          PutValue(a_pFile, d.m_fEndAttackDelay) && Put(a_pFile, d.m_au8Bytes, 9) &&
          PutValue(a_pFile, d.m_u32TriggerCount) && PutValue(a_pFile, uint32_t(d.m_Rows.size()));
    for (IKSerializable* p : d.m_Rows)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    for (auto const& end : d.m_apEnds)
    {
        for (IKSerializable* p : end)
        {
            bOk = bOk && KWriteReference(a_pFile, p);
        }
    }
    bOk = bOk && PutValue(a_pFile, uint32_t(d.m_Actions.size()));
    for (CKHkCorridorEnemy::SAction const& a : d.m_Actions)
    {
        bOk = bOk && PutValue(a_pFile, a.m_u8Kind) && PutValue(a_pFile, a.m_u8Selector) &&
              PutValue(a_pFile, a.m_fValue);
    }
    return bOk && Put(a_pFile, &d.m_vBase, 12);
}

// The component's four effects in file order: row dust, hit sparks, walking dust, attack dust.
inline bool WriteCorridorCpnt(IKFile* a_pFile, IKSerializable* const (&a_apEffects)[4])
{
    bool bOk = true;
    for (IKSerializable* p : a_apEffects)
    {
        bOk = bOk && KWriteReference(a_pFile, p);
    }
    return bOk;
}

// The tuning of the tests: rows 2 apart, files 1 apart.
inline CKHkCorridorEnemy::STuning CorridorTuning()
{
    CKHkCorridorEnemy::STuning t;
    t.m_fRowSpacing = 2.0f;
    t.m_fFileSpacing = 1.0f;
    t.m_fBodyHeight = 2.0f;
    t.m_fMoveStartDelay = 0.5f;
    t.m_fMoveSpeed = 4.0f;
    t.m_fForwardLimit = 20.0f;
    t.m_fBackwardLimit = 6.0f;
    t.m_fAttackDelay = 0.25f;
    t.m_fSpearSpeed = 8.0f;
    t.m_fSpearReach = 2.0f;
    t.m_fSpearHeight = 1.0f;
    t.m_fSpearVolumeHeight = 0.5f;
    t.m_fTopHeight = 3.0f;
    t.m_fTopLength = 1.0f;
    t.m_fTopFollowSpeed = 2.0f;
    t.m_fTiltStiffness = 40.0f;
    t.m_fTiltDamping = 4.0f;
    t.m_fTiltAngle = 0.3f;
    t.m_fTopMargin = 1.0f;
    t.m_fHitWaveSpeed = 10.0f;
    t.m_fThrowSpread = 0.5f;
    t.m_fSecondVolleySpread = 0.4f;
    t.m_fThrowBaseSpeed = 5.0f;
    t.m_fThrowBonusA = 2.0f;
    t.m_fThrowBonusB = 1.0f;
    t.m_fThrowDistanceFactor = 0.5f;
    t.m_fHelmetMinSpeed = 3.0f;
    t.m_fHelmetMaxSpeed = 6.0f;
    t.m_fHitWaveRange = 4.0f;
    t.m_fHitPitchVariation = 0.1f;
    t.m_fTopHitPitchVariation = 0.2f;
    t.m_fEndWalkAnimSpeed = 2.0f;
    t.m_fTopAnimSpeedFactor = 1.0f;
    return t;
}
}  // namespace kcorridor
