// Test helpers of the archer and the hopping enemy: writers of their
// components' and hooks' level records (the variants' tests and the
// malformed-input harness's seeds). Tests only.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5ArcherEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5HoppekEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"

namespace kr5enemy
{
// The archer's component record: the enemy component's, the arrow speed, a
// fire-time count (a_i64Count when given, else the times') and the times.
inline bool WriteArcherCpnt(IKFile* a_pFile, CKR5EnemyCpnt& a_rBase, float a_fSpeed, std::vector<float> const& a_Times,
                            int64_t a_i64Count = -1)
{
    bool bOk = WriteR5EnemyCpnt(a_pFile, a_rBase, {}) && PutValue(a_pFile, a_fSpeed) &&
               PutValue(a_pFile, a_i64Count < 0 ? uint32_t(a_Times.size()) : uint32_t(a_i64Count));
    for (float f : a_Times)
    {
        bOk = bOk && PutValue(a_pFile, f);
    }
    return bOk;
}

// Curves of one key each, the least a shock wave's record holds.
inline void GiveShockWaveKey(CKShockWaveFxData& a_rWave)
{
    float const afKey[] = {0.0f, 1.0f};
    a_rWave.m_Radius.SetKeys(afKey, 1);
    a_rWave.m_Height.SetKeys(afKey, 1);
    a_rWave.m_Alpha.SetKeys(afKey, 1);
}

// The hopping enemy's component record: the enemy component's, the shot
// speed and interval, and the shock wave's record by its own Save.
inline bool WriteHoppekCpnt(IKFile* a_pFile, CKR5EnemyCpnt& a_rBase, float a_fSpeed, float a_fInterval,
                            CKShockWaveFxData& a_rWave)
{
    return WriteR5EnemyCpnt(a_pFile, a_rBase, {}) && PutValue(a_pFile, a_fSpeed) &&
           PutValue(a_pFile, a_fInterval) && a_rWave.Save(a_pFile, eSerializationLevel) == 1;
}

// A variant hook's record: the enemy's (hook basics, enemy data, the death
// projectile) and the variant's projectile reference.
inline bool WriteVariantHook(IKFile* a_pFile, kenemy::SEnemyData const& a_Data, IKSerializable* a_pDeath,
                             IKSerializable* a_pProjectile)
{
    return khero::WriteHookBasics(a_pFile, nullptr) && kenemy::WriteEnemyData(a_pFile, a_Data) &&
           KWriteReference(a_pFile, a_pDeath) && KWriteReference(a_pFile, a_pProjectile);
}
}  // namespace kr5enemy
