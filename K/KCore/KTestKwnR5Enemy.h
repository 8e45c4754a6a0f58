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
// and the 0x0C32 block with an attack index past the table, and despawns.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "Commun/K/KEnemy/KTestEnemy.h"
#include "Commun/K/KHero/KHeroHitProperties.h"
#include "Commun/K/KProjectiles/CKProjectileTypeScrap.h"
#include "Commun/K/KSquad/CKGrpSquad.h"
#include "Corlan2/K/KR5Enemy/CKHkR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKGrpR5Enemy.h"
#include "Corlan2/K/KR5Enemy/CKR5EnemyCpnt.h"
#include "Corlan2/K/KR5Enemy/KTestR5Enemy.h"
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

inline int ReadR5Enemy(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Enemy o;
    o.m_Cpnt.m_aAttacks[0].m_i32HitProperties = 1000;  // past any table
    CKHkR5Enemy enemy;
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
        enemy.OnPreDespawn();
        enemy.OnPostDespawn();
        enemy.Stop();
    }
    enemy.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
