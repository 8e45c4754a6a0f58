// The ".KWN" malformed-input harness's rows for the game's enemies. The enemy
// component: ordinary, pop counts 0 and 1, NaN and negative times. The enemy
// group: zone counts 0 and 1, zone and effect references of another kind, an
// unknown GUID and a handle past the table. The enemy hook: the enemy's record
// with its death projectile (a projectile type, none, another kind, an unknown
// GUID, a handle past the table). Seeds must read, so larger counts (4096,
// 4097, 0xFFFFFFFF, past the bytes), truncations and other values come from
// the harness's mutations. An accepted component answers its stoned time and
// pop points; an accepted group its tables and the tips configuration; an
// accepted enemy starts, spawns, respawns, runs frames, answers its queries
// and the 0x0C32 block with an attack index past the table, takes a blow of
// the input's last bytes, answers 0x1304, is thrown at a dead enemy and at a
// foreign hook, and despawns. The archer and the hopping enemy: their hooks
// (the variant's projectile as the death projectile's cases) and components
// (fire times; shot intervals and the shock wave). Included by
// KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KProjectiles/CKProjectileTypeScrap.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKHkR5ArcherEnemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKHkR5HoppekEnemy.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
#include "Corlan2/K/KR5Enemy/KTestR5EnemyVariants.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestKwnCommon.h"
#include "K/KCore/KTestKwnHero.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"

namespace kwnmalformed
{
// What the game's enemy records name.
struct SKwnR5Enemy
{
    SKwnR5Enemy() : m_Table({&m_Zone, &m_Fx, &m_Item, &m_Projectile, &m_Cpnt}) { m_Unknown.m_Guid = {{9, 9, 9, 9}}; }
    ~SKwnR5Enemy() { m_Cpnt.m_aAttacks[0].m_i32HitProperties = 0; }
    CKGrpFightZone m_Zone;
    CKProjectileTypeScrap m_Projectile;
    CKR5EnemyCpnt m_Cpnt;
    CParticlesNodeFx m_Fx;
    kwn::CItem m_Item;
    kwn::CItem m_OutOfRange;  // written as a handle past the table
    kwn::CItem m_Unknown;     // written by a GUID no object has
    CKwnHeroTable m_Table;
};

template <class TWrite>
Bytes KwnR5EnemyWritten(SKwnR5Enemy& a_O, TWrite a_Write)
{
    kwn::CHandleWriter handles;
    a_O.m_Table.FillWriter(handles);
    handles.m_Handles[&a_O.m_OutOfRange] = 40;
    handles.m_Handles[&a_O.m_Unknown] = 0;
    handles.m_ByGuid.insert(&a_O.m_Unknown);
    CKTestMemFile file;
    file.m_pSavingInterface = &handles;
    return a_Write(&file) ? file.m_Bytes : Bytes();
}

inline std::vector<Bytes> R5EnemyCpntSeeds(CKwnWorld&)
{
    SKwnR5Enemy o;
    std::vector<Bytes> seeds;
    auto written = [&o](CKR5EnemyCpnt& a_C, std::vector<SR5PopPoint> const& a_Points, int64_t a_i64Count) {
        return KwnR5EnemyWritten(o, [&](IKFile* f) { return kr5enemy::WriteR5EnemyCpnt(f, a_C, a_Points, a_i64Count); });
    };
    CKR5EnemyCpnt ordinary;
    kr5enemy::FillDistinct(ordinary);
    std::vector<SR5PopPoint> const points = {{0.0f, 0.0f}, {0.5f, 1.25f}, {1.0f, 1.0f}};
    seeds.push_back(written(ordinary, points, -1));
    // Seeds must read and stay small (the mutations grow with the square of
    // a seed): counts past the cap or the bytes come from the mutations of
    // the count field; the unit tests load 4096 points whole and refuse 4097.
    for (size_t uPoints : {size_t(0), size_t(1)})
    {
        seeds.push_back(written(ordinary, std::vector<SR5PopPoint>(uPoints, {0.25f, 1.0f}), -1));
    }
    for (float fOdd : {std::numeric_limits<float>::quiet_NaN(), -1.0f})
    {
        CKR5EnemyCpnt odd;
        kr5enemy::FillDistinct(odd);
        odd.m_fStonedTime = odd.m_fHitRecovery = odd.m_fShieldPopInTime = odd.m_fShieldRegrowTime = fOdd;
        odd.m_fPitchLow = odd.m_fPitchHigh = fOdd;
        seeds.push_back(written(odd, {{fOdd, fOdd}, {1.0f, fOdd}}, -1));
    }
    return seeds;
}

inline int ReadR5EnemyCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Enemy o;
    CKR5EnemyCpnt cpnt;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        float fSum = cpnt.GetStonedTime();
        SR5PopPoint const* pPoints = cpnt.GetPopOscillation();
        for (uint32_t i = 0; pPoints && i < cpnt.m_u32PopPointCount; ++i)
        {
            fSum += pPoints[i].m_fScale;
        }
        (void)fSum;
    }
    cpnt.Destroy();
    return iResult;
}

inline std::vector<Bytes> R5EnemyGroupSeeds(CKwnWorld&)
{
    SKwnR5Enemy o;
    auto written = [&o](kr5enemy::SR5GroupData const& a_D) {
        return KwnR5EnemyWritten(o, [&](IKFile* f) { return kr5enemy::WriteR5Group(f, a_D); });
    };
    kr5enemy::SR5GroupData base;
    for (unsigned i = 0; i < CKGrpR5Enemy::c_uBlowCount; ++i)
    {
        base.m_aBlows[i].m_fKnockBack1 = float(i);
        base.m_aBlows[i].m_u8Damage = uint8_t(i * 30);
    }
    base.m_Default.m_fMaxDelay = 4.0f;
    base.m_Zones = {{&o.m_Zone, {}}};
    base.m_pTipsFx = &o.m_Fx;
    std::vector<Bytes> seeds = {written(base)};
    kr5enemy::SR5GroupData none = base;
    none.m_Zones.clear();
    seeds.push_back(written(none));
    // Counts past the cap or the bytes come from the mutations of the count
    // field (seeds must read); the unit tests load 4096 entries whole.
    // References of another kind, unknown, past the table.
    for (IKSerializable* pOdd : {static_cast<IKSerializable*>(&o.m_Item), static_cast<IKSerializable*>(&o.m_Unknown),
                                 static_cast<IKSerializable*>(&o.m_OutOfRange)})
    {
        kr5enemy::SR5GroupData d = base;
        d.m_Zones = {{pOdd, {}}, {&o.m_Fx, {}}};
        d.m_pTipsFx = pOdd == &o.m_Item ? static_cast<IKSerializable*>(&o.m_Zone) : pOdd;
        seeds.push_back(written(d));
    }
    return seeds;
}

inline int ReadR5EnemyGroup(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Enemy o;
    CKGrpR5Enemy group;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return group.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        unsigned uSum = 0;
        for (unsigned t = 0; t < 256; ++t)
        {
            uSum += group.GetNumberOfAnimation(uint8_t(t)) + group.GetNumberOfBVByType(uint8_t(t), uint8_t(t));
        }
        (void)uSum;
        SFZBonusTipsConfig tips;
        group.ComputeCurrentBonusTipsConfig(tips);
    }
    group.Destroy();
    return iResult;
}

inline std::vector<Bytes> R5EnemySeeds(CKwnWorld&)
{
    SKwnR5Enemy o;
    std::vector<Bytes> seeds;
    for (IKSerializable* pDeath : {static_cast<IKSerializable*>(&o.m_Projectile), static_cast<IKSerializable*>(nullptr),
                                   static_cast<IKSerializable*>(&o.m_Item), static_cast<IKSerializable*>(&o.m_Unknown),
                                   static_cast<IKSerializable*>(&o.m_OutOfRange)})
    {
        seeds.push_back(KwnR5EnemyWritten(o, [&](IKFile* f) {
            kenemy::SEnemyData d;
            d.m_u8Type = 0;
            d.m_pEnemyCpnt = &o.m_Cpnt;
            return khero::WriteHookBasics(f, nullptr) && kenemy::WriteEnemyData(f, d) && KWriteReference(f, pDeath);
        }));
    }
    return seeds;
}

// A hook of no kind the enemies know: a throw's foreign target.
class CKwnForeignHook : public TKTestClass<2, 1990, IKHook>
{
};

// One enemy of the class read from the input and run through its life: the
// hit record and its direction are taken from the input's last bytes, so
// the fuzzer reaches blows of any values (NaN among them).
template <class TEnemy, class TMore>
int ReadR5EnemyKind(CKwnWorld& a_W, Bytes const& a_Input, TMore a_More)
{
    SKwnR5Enemy o;
    o.m_Cpnt.m_aAttacks[0].m_i32HitProperties = 1000;  // past any table
    TEnemy enemy;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return enemy.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        enemy.Initialize();
        enemy.Start();
        enemy.OnPostSpawn();
        enemy.RespawnPosition({1, 0, 1}, {-1, 0, 0}, 3);
        for (int i = 0; i < 3; ++i)
        {
            enemy.Update(nullptr);
        }
        bool bAny = enemy.ExtIsPunchable() || enemy.ExtIsVulnerable() || enemy.ExtIsInSleepState();
        (void)bAny;
        SHeroHitProperties answer;
        enemy.MessageProc(0x0C32, &answer);
        CVector3 v;
        enemy.MessageProc(0x0400, &v);
        enemy.ExtSetTipsBonused(true);
        enemy.SetBurned(true);
        enemy.Update(nullptr);
        // A blow of the input's values, a weapon's answer, and throws at a
        // dead enemy and at a life of another kind.
        struct SBlow
        {
            float m_afValues[5];
            uint8_t m_au8Switches[6];
        } blow{};
        size_t const uTail = std::min(a_Input.size(), sizeof blow);
        std::memcpy(&blow, a_Input.data() + a_Input.size() - uTail, uTail);
        SR5EnemyHitProperties hit;
        hit.m_fKnockBack1 = blow.m_afValues[0];
        hit.m_fKnockBack2 = blow.m_afValues[1];
        hit.m_fStunProbability = blow.m_afValues[2];
        hit.m_u8Damage = blow.m_au8Switches[0];
        hit.m_u8BreaksShields = blow.m_au8Switches[1];
        hit.m_u8PiercesShields = blow.m_au8Switches[2];
        hit.m_u8KillsInFlight = blow.m_au8Switches[3];
        hit.m_u8FromAbove = blow.m_au8Switches[4];
        enemy.ExtHitEnemy(hit, CVector3(blow.m_afValues[3], blow.m_afValues[4], blow.m_afValues[2]));
        CKwnPowerBallClock time;
        for (int i = 0; i < 3; ++i)
        {
            enemy.Update(&time);
        }
        SR5EnemyHitProperties asked = hit;
        enemy.m_u8CurAnim = uint8_t(blow.m_au8Switches[5] % 48);
        enemy.MessageProc(0x1304, &asked);
        TEnemy dead;
        dead.SetKilled(true);
        enemy.ExtForcedTakenEnemy();
        enemy.ExtThrownEnemy(&dead);
        enemy.Update(&time);
        enemy.Update(&time);
        enemy.ExtForcedTakenEnemy();
        CKwnForeignHook foreign;
        enemy.ExtThrownEnemy(&foreign);
        enemy.Update(&time);
        a_More(enemy, time);
        enemy.OnPreDespawn();
        enemy.OnPostDespawn();
        enemy.Stop();
    }
    enemy.Destroy();
    return iResult;
}

inline int ReadR5Enemy(CKwnWorld& a_W, Bytes const& a_Input)
{
    return ReadR5EnemyKind<CKHkR5Enemy>(a_W, a_Input, [](CKHkR5Enemy&, IKTime&) {});
}
// ---- The archer and the hopping enemy ----

// The variants' hooks: the enemy's record, then the arrow or the water
// projectile (a projectile type, none, another kind, an unknown GUID, a handle past the table).
inline std::vector<Bytes> R5VariantHookSeeds(CKwnWorld&)
{
    SKwnR5Enemy o;
    std::vector<Bytes> seeds;
    for (IKSerializable* pShot : {static_cast<IKSerializable*>(&o.m_Projectile), static_cast<IKSerializable*>(nullptr),
                                  static_cast<IKSerializable*>(&o.m_Item), static_cast<IKSerializable*>(&o.m_Unknown),
                                  static_cast<IKSerializable*>(&o.m_OutOfRange)})
    {
        seeds.push_back(KwnR5EnemyWritten(o, [&](IKFile* f) {
            kenemy::SEnemyData d;
            d.m_pEnemyCpnt = &o.m_Cpnt;
            return kr5enemy::WriteVariantHook(f, d, &o.m_Projectile, pShot);
        }));
    }
    return seeds;
}

inline int ReadR5Archer(CKwnWorld& a_W, Bytes const& a_Input)
{
    return ReadR5EnemyKind<CKHkR5ArcherEnemy>(a_W, a_Input, [](CKHkR5ArcherEnemy& a_rE, IKTime& a_rTime) {
        a_rE.FireProjectile();
        a_rE.TestAttackCondition();
        a_rE.SetCurrentAttack(1);
        a_rE.UpdateAttackState(&a_rTime, eStateUpdate, CKHkR5Enemy::eStateAttack);
    });
}

inline int ReadR5Hoppek(CKwnWorld& a_W, Bytes const& a_Input)
{
    return ReadR5EnemyKind<CKHkR5HoppekEnemy>(a_W, a_Input, [](CKHkR5HoppekEnemy& a_rE, IKTime& a_rTime) {
        for (uint8_t u8Anim : {21, 40})
        {
            a_rE.m_u8CurAnim = u8Anim;
            a_rE.UpdateWaterFx(&a_rTime);
            a_rE.WaterFire(u8Anim == 40);
        }
        a_rE.TestAttackCondition();
        a_rE.SetCurrentAttack(1);
        a_rE.AttackFinished();
    });
}

// The archer's component: fire counts 0, 1 and 4, NaN and negative times and
// speed. Counts of 4096, 0xFFFFFFFF or past the bytes come from the count's
// mutations (the unit tests load 4096 whole and refuse 4097).
inline std::vector<Bytes> R5ArcherCpntSeeds(CKwnWorld&)
{
    SKwnR5Enemy o;
    std::vector<Bytes> seeds;
    float const fNaN = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::vector<float>> const times = {{}, {0.25f}, {0.1f, 0.2f, 0.3f, 0.4f}, {fNaN, -1.0f}};
    for (std::vector<float> const& t : times)
    {
        CKR5EnemyCpnt base;
        kr5enemy::FillDistinct(base);
        float const fSpeed = t.size() == 2 ? fNaN : 8.0f;
        seeds.push_back(
            KwnR5EnemyWritten(o, [&](IKFile* f) { return kr5enemy::WriteArcherCpnt(f, base, fSpeed, t); }));
    }
    return seeds;
}

inline int ReadR5ArcherCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Enemy o;
    CKR5ArcherEnemyCpnt cpnt;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        float fSum = cpnt.m_fArrowSpeed;
        for (uint32_t i = 0; i < cpnt.FireTimeCount(); ++i)
        {
            fSum += cpnt.FireTimes()[i];
        }
        (void)fSum;
    }
    cpnt.Destroy();
    return iResult;
}

// The hopping enemy's component: an ordinary shot, intervals 0 and NaN; a
// truncated shock-wave record comes from the mutations.
inline std::vector<Bytes> R5HoppekCpntSeeds(CKwnWorld&)
{
    SKwnR5Enemy o;
    std::vector<Bytes> seeds;
    for (float fInterval : {0.25f, 0.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        CKR5EnemyCpnt base;
        kr5enemy::FillDistinct(base);
        CKShockWaveFxData wave;
        kr5enemy::GiveShockWaveKey(wave);
        wave.m_fDuration = 1.0f;
        seeds.push_back(KwnR5EnemyWritten(
            o, [&](IKFile* f) { return kr5enemy::WriteHoppekCpnt(f, base, 6.0f, fInterval, wave); }));
        wave.Destroy();
    }
    return seeds;
}

inline int ReadR5HoppekCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Enemy o;
    CKR5HoppekEnemyCpnt cpnt;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        float fSum = cpnt.m_fWaterShotSpeed + cpnt.m_fWaterShotInterval + cpnt.m_oShockWave.GetScaleRay(0.5f);
        (void)fSum;
    }
    cpnt.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
