// Test helpers of the enemy variants (the archer, the hopping enemy, the
// invincible and jet pack enemies and the turtle formation): writers of their
// components' and hooks' level records (the variants' tests, the
// malformed-input harness's seeds and level 0's sample enemies). Tests and
// the sample content only.
#pragma once

#include <cstdint>
#include <vector>

#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Corlan2/K/KR5Enemy/CKR5ArcherEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5HoppekEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5InvincibleEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5JetPackEnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/CKR5TurtleEnemyCpnt.h"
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

// The invincible enemy's component record: the enemy component's, then its two stomp settings.
inline bool WriteInvincibleCpnt(IKFile* a_pFile, CKR5EnemyCpnt& a_rBase, uint8_t a_u8FatalOnly, uint8_t a_u8ToKill)
{
    return WriteR5EnemyCpnt(a_pFile, a_rBase, {}) && PutValue(a_pFile, a_u8FatalOnly) && PutValue(a_pFile, a_u8ToKill);
}

// The jet pack's component record: the enemy component's (from a_rBase),
// then a_rJet's 21 fields with a_fDropped as the 18th.
inline bool WriteJetPackCpnt(IKFile* a_pFile, CKR5EnemyCpnt& a_rBase, CKR5JetPackEnemyCpnt const& j,
                             float a_fDropped = 0.0f)
{
    return WriteR5EnemyCpnt(a_pFile, a_rBase, {}) && PutValue(a_pFile, j.m_fHoverHeight) &&
           PutValue(a_pFile, j.m_fHoverHeightSpread) && PutValue(a_pFile, j.m_fHoverClimbSpeed) &&
           PutValue(a_pFile, j.m_fFlyingPropellerSpin) && PutValue(a_pFile, j.m_fStalledPropellerSpin) &&
           PutValue(a_pFile, j.m_fStalledPropellerMinSpin) && PutValue(a_pFile, j.m_fStalledPropellerSpinDecel) &&
           PutValue(a_pFile, j.m_fCruiseSpeed) && PutValue(a_pFile, j.m_fCruiseTurnSpeed) &&
           PutValue(a_pFile, j.m_fAttackHeight) && PutValue(a_pFile, j.m_fAttackClimbSpeed) &&
           PutValue(a_pFile, j.m_fShotSpeed) && PutValue(a_pFile, j.m_fAttackRange) &&
           PutValue(a_pFile, j.m_fAttackDuration) && PutValue(a_pFile, j.m_u8ShotCount) &&
           PutValue(a_pFile, j.m_fShotDelay) && PutValue(a_pFile, j.m_u8CircleShotCount) &&
           PutValue(a_pFile, a_fDropped) && PutValue(a_pFile, j.m_fStonedFallSpeed) &&
           PutValue(a_pFile, j.m_fStonedHoverTime) && PutValue(a_pFile, j.m_bFlyThrough);
}

// The turtle's component record: the common component's (value and move),
// the 13 fields (a_u8Dropped the 13th) and the explosion's record by its own Save.
inline bool WriteTurtleCpnt(IKFile* a_pFile, CKR5TurtleEnemyCpnt& c, uint8_t a_u8Dropped = 0)
{
    return PutValue(a_pFile, c.m_u32Value) && c.m_Move.Save(a_pFile, eSerializationLevel) == 1 &&
           PutValue(a_pFile, c.m_fAttackDistance) && PutValue(a_pFile, c.m_fAnticipTime) &&
           PutValue(a_pFile, c.m_fChargeTime) && PutValue(a_pFile, c.m_fNoAttackTime) &&
           PutValue(a_pFile, c.m_fChargeDistance) && PutValue(a_pFile, c.m_iHitPropsIndex) &&
           PutValue(a_pFile, c.m_u8StartHitPoints) && PutValue(a_pFile, c.m_fMoveAnimSpeed) &&
           PutValue(a_pFile, c.m_fPilumRaise) && PutValue(a_pFile, c.m_fPilumScale) &&
           PutValue(a_pFile, c.m_fPilumOutTime) && PutValue(a_pFile, c.m_fPilumInTime) &&
           PutValue(a_pFile, a_u8Dropped) && c.m_oDeathExplosion.Save(a_pFile, eSerializationLevel) == 1;
}

// The enemy's hook record (hook basics, enemy data, the death projectile):
// the invincible enemy's whole record.
inline bool WriteR5EnemyHook(IKFile* a_pFile, kenemy::SEnemyData const& a_Data, IKSerializable* a_pDeath)
{
    return khero::WriteHookBasics(a_pFile, nullptr) && kenemy::WriteEnemyData(a_pFile, a_Data) &&
           KWriteReference(a_pFile, a_pDeath);
}

// A variant hook's record: the enemy's and the variant's projectile
// reference (the archer's arrow, the hopping enemy's water, the jet pack's bomb).
inline bool WriteVariantHook(IKFile* a_pFile, kenemy::SEnemyData const& a_Data, IKSerializable* a_pDeath,
                             IKSerializable* a_pProjectile)
{
    return WriteR5EnemyHook(a_pFile, a_Data, a_pDeath) && KWriteReference(a_pFile, a_pProjectile);
}

// The common enemy hook's record alone: the turtle's whole record.
inline bool WriteEnemyHookRecord(IKFile* a_pFile, kenemy::SEnemyData const& a_Data)
{
    return khero::WriteHookBasics(a_pFile, nullptr) && kenemy::WriteEnemyData(a_pFile, a_Data);
}
}  // namespace kr5enemy
