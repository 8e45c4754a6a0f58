// The ".KWN" malformed-input harness's rows for the enemies: a test enemy
// kind's level data read through the enemy hook over a table of what it names
// (two collision volumes, a fog box, the enemy component, a shadow
// component, a test enemy group, an item); seeds put each reference-array
// count at 0, 1 and 0xFF, the volume types and attack records at their
// limits, and the enemy component and shadow at none, an unknown GUID
// (handle -3) and a handle past the table; the harness's mutations give the
// rest (other classes, indices and types past their arrays, counts past the
// bytes).
// An accepted enemy is used: components asked, volumes by every type
// switched, spawned and despawned, destroyed. The enemy group: hit counts 0,
// 1 and 2, root counts 0, 1 and 2; an accepted group answers lookups,
// lists enemies and locks its roots. The enemy component with its move
// data: ordinary, zero, negative and NaN tuning, then ten moves and a jump.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include <cmath>
#include <cstring>
#include <limits>

#include "Commun/K/KEnemy/CKEnemyCpnt.h"
#include "Commun/K/KEnemy/KTestEnemy.h"
#include "K/KCore/KTestKwnHero.h"
#include "K/KModules/KGL/SceneGraph/KBoundingVolume.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CFogBoxNodeFx.h"
#include "K/KServices/KServiceShadow/CKShadowCpnt.h"

namespace kwnmalformed
{
struct SKwnEnemy
{
    SKwnEnemy() : m_Table({&m_aVolumes[0], &m_aVolumes[1], &m_Fog, &m_Cpnt, &m_Shadow, &m_Group, &m_Item})
    {
        m_Unknown.m_Guid = {{9, 9, 9, 9}};
        m_Cpnt.m_Move.m_Tuning.m_fRadius = 0.3f;
    }
    CKDynamicBoundingSphere m_aVolumes[2];
    CFogBoxNodeFx m_Fog;
    CKEnemyCpnt m_Cpnt;
    CKShadowCpnt m_Shadow;
    kenemy::CTestGrpEnemy m_Group;
    kwn::CItem m_Item;
    kwn::CItem m_OutOfRange;  // written as a handle past the table
    kwn::CItem m_Unknown;     // written by a GUID no object has
    CKwnHeroTable m_Table;
};

template <class TWrite>
Bytes KwnEnemyWritten(SKwnEnemy& a_O, TWrite a_Write)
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

inline kenemy::SEnemyData KwnEnemyBase(SKwnEnemy& a_O)
{
    kenemy::SEnemyData d;
    d.m_Volumes = {&a_O.m_aVolumes[0], &a_O.m_aVolumes[1], nullptr};
    d.m_VolumesPerType = {2, 1};
    d.m_FirstPerType = {0, 2};
    d.m_Attacks = {{0x0104, 3, -1, -1}, {0x0020, 1, -1, -2}};
    d.m_AttackValues = {77, 88};
    d.m_AttackOffsets = {{1, 2, 3}, {4, 5, 6}};
    d.m_FogBoxes = {&a_O.m_Fog};
    d.m_u8Type = 0;
    d.m_pSquad = &a_O.m_Group;
    d.m_pEnemyCpnt = &a_O.m_Cpnt;
    d.m_pShadow = &a_O.m_Shadow;
    return d;
}

inline std::vector<Bytes> EnemySeeds(CKwnWorld&)
{
    SKwnEnemy o;
    kenemy::SEnemyData const base = KwnEnemyBase(o);
    auto written = [&o](kenemy::SEnemyData const& a_D) {
        return KwnEnemyWritten(o, [&](IKFile* f) {
            return khero::WriteHookBasics(f, nullptr) && kenemy::WriteEnemyData(f, a_D);
        });
    };
    std::vector<Bytes> seeds = {written(base)};
    kenemy::SEnemyData empty;
    seeds.push_back(written(empty));
    using TRefs = std::vector<IKSerializable*> kenemy::SEnemyData::*;
    for (TRefs pRefs : {&kenemy::SEnemyData::m_Objects, &kenemy::SEnemyData::m_Grounds,
                        &kenemy::SEnemyData::m_HotSpots,
                        &kenemy::SEnemyData::m_Particles, &kenemy::SEnemyData::m_Trails,
                        &kenemy::SEnemyData::m_FogBoxes})
    {
        for (size_t uCount : {size_t(1), size_t(0xFF)})
        {
            kenemy::SEnemyData d = base;
            (d.*pRefs).assign(uCount, nullptr);
            seeds.push_back(written(d));
        }
    }
    // Volumes: one, the most, then types at the end of the array. (Seeds
    // must read: types and attack indices past their arrays, other
    // classes and counts past the bytes come from the harness's mutations.)
    for (size_t uCount : {size_t(1), size_t(0xFF)})
    {
        kenemy::SEnemyData d = base;
        d.m_Volumes.assign(uCount, &o.m_aVolumes[1]);
        d.m_VolumesPerType = {1};
        d.m_FirstPerType = {0};
        seeds.push_back(written(d));
    }
    kenemy::SEnemyData types = base;
    types.m_VolumesPerType = {0, 3};
    types.m_FirstPerType = {3, 0};
    seeds.push_back(written(types));
    // An attack record on an object.
    kenemy::SEnemyData attacks = base;
    attacks.m_Objects = {&o.m_aVolumes[0]};
    attacks.m_Attacks[0].m_i8Object = 0;
    seeds.push_back(written(attacks));
    // The component and shadow references: none, unknown, past the table.
    IKSerializable* const apOdd[3] = {nullptr, &o.m_Unknown, &o.m_OutOfRange};
    for (IKSerializable* pOdd : apOdd)
    {
        kenemy::SEnemyData d = base;
        d.m_pEnemyCpnt = pOdd;
        d.m_pShadow = pOdd;
        seeds.push_back(written(d));
    }
    return seeds;
}

inline int ReadEnemy(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnEnemy o;
    kenemy::CTestHkEnemy enemy;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return enemy.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        o.m_Group.PostLoad(eSerializationLevel);
        for (unsigned uIdent : {70u, 134u, 12300u, 0u})
        {
            enemy.GetComponent(uIdent);
        }
        for (unsigned t = 0; t < 256; ++t)
        {
            enemy.AwakeBVByType(uint8_t(t));
            enemy.AsleepBVByType(uint8_t(t));
            enemy.EnablePropertiesBVByType(uint8_t(t), 0x0101);
            enemy.DisablePropertiesBVByType(uint8_t(t), 0x0001);
        }
        enemy.Update(nullptr);
        enemy.UpdateShadow();
        enemy.OnPostSpawn();
        enemy.OnPreDespawn();
    }
    enemy.Destroy();
    return iResult;
}

inline Bytes KwnEnemyGroupWritten(SKwnEnemy& a_O, std::vector<float> const& a_Hits, uint32_t a_u32Count,
                                  std::vector<IKSerializable*> const& a_Roots)
{
    return KwnEnemyWritten(a_O, [&](IKFile* f) {
        bool bOk = khero::WriteGroupBasics(f, nullptr) && khero::PutValue(f, a_u32Count);
        for (float fHit : a_Hits)
        {
            bOk = bOk && khero::PutValue(f, fHit) && khero::PutValue(f, fHit) && khero::PutValue(f, fHit) &&
                  khero::PutValue(f, uint8_t(1));
        }
        bOk = bOk && KWriteReference(f, &a_O.m_Item) && khero::PutValue(f, uint32_t(a_Roots.size()));
        for (IKSerializable* p : a_Roots)
        {
            bOk = bOk && KWriteReference(f, p);
        }
        return bOk;
    });
}

inline std::vector<Bytes> EnemyGroupSeeds(CKwnWorld&)
{
    SKwnEnemy o;
    return {KwnEnemyGroupWritten(o, {1.0f, 2.0f}, 2, {&o.m_Group}),
            KwnEnemyGroupWritten(o, {}, 0, {}),
            KwnEnemyGroupWritten(o, {3.0f}, 1, {&o.m_Group, &o.m_Group})};
}

inline int ReadEnemyGroup(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnEnemy o;
    kenemy::CTestGrpEnemy group;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return group.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && group.PostLoad(eSerializationLevel) == 1)
    {
        SHeroHitProperties hit;
        for (int i : {-1, 0, 1, 2, 1000})
        {
            group.GetHitProperties(i, hit);
        }
        kenemy::CTestHkEnemy enemy;
        group.AddEnemyToList(&enemy);
        group.AddEnemyToList(&enemy);
        group.RemoveEnemyToList(&enemy);
        group.Lock();
        group.Unlock();
    }
    group.Destroy();
    return iResult;
}

inline std::vector<Bytes> EnemyCpntSeeds(CKwnWorld&)
{
    std::vector<Bytes> seeds;
    float const afFill[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
    for (int i = -1; i < 3; ++i)
    {
        CKHkMoveCpnt::STuning t;
        float* pWords = &t.m_fRadius;
        for (unsigned w = 0; w < CKHkMoveCpnt::c_uTuningCount; ++w)
        {
            pWords[w] = i < 0 ? 0.1f * float(w + 1) : afFill[i];
        }
        Bytes bytes(4 + sizeof(t));
        uint32_t const u32Value = 7;
        std::memcpy(bytes.data(), &u32Value, 4);
        std::memcpy(bytes.data() + 4, &t, sizeof(t));
        seeds.push_back(bytes);
    }
    return seeds;
}

inline int ReadEnemyCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKEnemyCpnt cpnt;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); });
    if (iResult == 1)
    {
        CVector3 vPosition, vVelocity;
        float fAngle = 0.0f;
        SJumpMoveCpnt jump;
        jump.m_vLanding = {2, 0, 1};
        for (int i = 0; i < 10; ++i)
        {
            cpnt.m_Move.Move(vPosition, fAngle, vVelocity, {5, 0, 5}, {0, 0, 1}, 1.0f / 30.0f, nullptr, nullptr,
                             uint8_t(i % 3), i >= 5 ? &jump : nullptr);
        }
    }
    cpnt.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
