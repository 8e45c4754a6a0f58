// The ".KWN" malformed-input harness's rows for the bonuses: the basic bonus
// hook, the bonus group, a bonus pool, the bonus component and the bonus
// spitter, read over a table of what they name (a pool, a component, a
// bonus, a spitter and an item). Seeds put the references at none, an
// unknown GUID (handle -3) and a handle past the table, the pool's maximum
// at 0 and 0xFFFFFFFF with respawn mode 3 and an unlimited distance, the
// component's scale and catch duration at 0, and the spitter's list at 0, 1
// and 3 entries; the harness's mutations give the rest (other classes, NaN
// times and speeds, counts past the bytes). An accepted object is used:
// spawned, updated, caught, despawned, given its messages, destroyed.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include "Commun/K/KBonus/KTestBonus.h"
#include "Corlan2/K/KR5Bonus/CKGrpR5BonusPool.h"
#include "K/KCore/KTestKwnHero.h"

namespace kwnmalformed
{
struct SKwnBonus
{
    SKwnBonus() : m_Table({&m_Pool, &m_Cpnt, &m_Bonus, &m_Spitter, &m_Item})
    {
        m_Unknown.m_Guid = {{7, 7, 7, 7}};
        m_Pool.m_pComponent = &m_Cpnt;
    }
    CKGrpBonusPool m_Pool;
    CKBonusCpnt m_Cpnt;
    CKHkBasicBonus m_Bonus;
    CKBonusSpitterCpnt m_Spitter;
    kwn::CItem m_Item;
    kwn::CItem m_OutOfRange;  // written as a handle past the table
    kwn::CItem m_Unknown;     // written by a GUID no object has
    CKwnHeroTable m_Table;
};

template <class TWrite>
Bytes KwnBonusWritten(SKwnBonus& a_O, TWrite a_Write)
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

inline std::vector<Bytes> BasicBonusSeeds(CKwnWorld&)
{
    SKwnBonus o;
    kbonus::SBonusData base;
    base.m_pNext = &o.m_Bonus;
    base.m_pPool = &o.m_Pool;
    base.m_pCpnt = &o.m_Cpnt;
    base.m_pCatcher = &o.m_Bonus;
    std::vector<Bytes> seeds;
    auto add = [&](kbonus::SBonusData const& d) {
        seeds.push_back(KwnBonusWritten(o, [&](IKFile* f) { return kbonus::WriteBonusData(f, d); }));
    };
    add(base);
    for (IKSerializable* pOdd : {static_cast<IKSerializable*>(nullptr), static_cast<IKSerializable*>(&o.m_Unknown),
                                 static_cast<IKSerializable*>(&o.m_OutOfRange)})
    {
        kbonus::SBonusData d = base;
        d.m_pNext = d.m_pPool = d.m_pCpnt = d.m_pCatcher = pOdd;
        add(d);
    }
    kbonus::SBonusData odd = base;
    odd.m_af[0] = -1.0f;  // unlimited
    odd.m_af[3] = -1.0f;
    add(odd);
    return seeds;
}

inline int ReadBasicBonus(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBonus o;
    CKHkBasicBonus bonus;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return bonus.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        bonus.Spawn({1, 2, 3}, bonus.m_fLifetime);
        bonus.Update(nullptr);
        bonus.m_fAge = 1.0f;
        bonus.Catched(&o.m_Bonus, nullptr);
        bonus.Update(nullptr);
        bonus.FastSpawn(CKBeaconAccessor{{0, 0, 0, 0}});
        bonus.InitSpeedAndTarget({0, 1, 0}, nullptr);
        bonus.OnSectorUnload();
        bonus.FastDespawn();
        bonus.GetMirrorEntitySettings();
    }
    bonus.Destroy();
    return iResult;
}

inline std::vector<Bytes> BonusGroupSeeds(CKwnWorld&)
{
    SKwnBonus o;
    return {KwnBonusWritten(o, [](IKFile* f) { return kbonus::WriteBonusGroupBasics(f, 0, nullptr); }),
            KwnBonusWritten(o, [&](IKFile* f) { return kbonus::WriteBonusGroupBasics(f, 0xFFFFFFFF, &o.m_Bonus); })};
}

inline int ReadBonusGroup(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBonus o;
    CKGrpBonus group;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return group.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && group.PostLoad(eSerializationLevel) == 1)
    {
        group.m_pFirstChild = &o.m_Pool;
        group.Start();
        group.MessageProc(CKGrpBonus::c_u16StopTime, nullptr);
        group.Update(nullptr);
        group.SpawnBonus(2, {0, 0, 0});
        group.TakeFakeBonus(2, &o.m_Bonus, true, true, true);
        group.Restart();
        group.Stop();
        group.m_pFirstChild = nullptr;
    }
    group.Destroy();
    return iResult;
}

inline std::vector<Bytes> BonusPoolSeeds(CKwnWorld&)
{
    SKwnBonus o;
    kbonus::SPoolData base;
    base.m_apLists[2] = &o.m_Bonus;
    base.m_pCpnt = &o.m_Cpnt;
    std::vector<Bytes> seeds;
    auto add = [&](kbonus::SPoolData const& d) {
        seeds.push_back(KwnBonusWritten(o, [&](IKFile* f) { return kbonus::WritePoolData(f, d); }));
    };
    add(base);
    kbonus::SPoolData edges = base;
    edges.m_u32Max = 0;
    edges.m_fDistance = 0.0f;
    edges.m_u32Flags = 3u << CKGrpBonusPool::c_uRespawnShift;
    add(edges);
    edges.m_u32Max = 0xFFFFFFFF;
    edges.m_fDistance = 1e30f;
    edges.m_apLists[0] = edges.m_apLists[1] = &o.m_Bonus;
    add(edges);
    kbonus::SPoolData odd = base;
    odd.m_apLists[2] = &o.m_Unknown;
    odd.m_pTrail = &o.m_OutOfRange;
    add(odd);
    return seeds;
}

// The game's pool reads the common record; its seeds name the bonus kinds
// it knows and some it does not (caught with nothing applied).
inline std::vector<Bytes> R5BonusPoolSeeds(CKwnWorld&)
{
    SKwnBonus o;
    kbonus::SPoolData d;
    d.m_apLists[2] = &o.m_Bonus;
    d.m_pCpnt = &o.m_Cpnt;
    std::vector<Bytes> seeds;
    for (uint32_t u32Kind : {0u, 1u, 4u, 7u, 9u, 0xFFFFFFFFu})
    {
        d.m_u32Type = u32Kind;
        seeds.push_back(KwnBonusWritten(o, [&](IKFile* f) { return kbonus::WritePoolData(f, d); }));
    }
    return seeds;
}

template <class TPool = CKGrpBonusPool>
inline int ReadBonusPool(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBonus o;
    TPool pool;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return pool.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        o.m_Bonus.m_pPool = &pool;
        pool.AddHookToList(&o.m_Bonus);
        pool.OnStart();
        pool.SpawnBonus({0, 0, 0});
        pool.OnUpdate(nullptr);
        for (unsigned short u16 : {0x0E02, 0x0E03, 0x1002, 0x1003, 0x1004})
        {
            pool.MessageProc(u16, nullptr);
        }
        pool.TakeFakeBonus(&o.m_Bonus, true, true, true);
        pool.OnRestart();
        pool.OnStop();
        pool.RemoveHookFromList(&o.m_Bonus);
        o.m_Bonus.m_pPool = nullptr;
    }
    pool.Destroy();
    return iResult;
}

inline std::vector<Bytes> BonusCpntSeeds(CKwnWorld&)
{
    SKwnBonus o;
    std::vector<Bytes> seeds;
    auto add = [&](kbonus::SCpntData const& d) {
        seeds.push_back(KwnBonusWritten(o, [&](IKFile* f) { return kbonus::WriteCpntData(f, d); }));
    };
    kbonus::SCpntData base;
    base.m_u32Behaviour = 0x3FF;
    add(base);
    kbonus::SCpntData zero = base;
    zero.m_af[9] = 0.0f;   // scale
    zero.m_af[11] = 0.0f;  // catch duration
    zero.m_pSounds = &o.m_Unknown;
    add(zero);
    return seeds;
}

inline int ReadBonusCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnBonus o;
    CKBonusCpnt cpnt;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return cpnt.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        for (float t : {0.0f, 0.5f, 1e6f})
        {
            cpnt.UpdateRotationMatrix(t);
        }
        // A bonus of this tuning through a whole catch.
        o.m_Bonus.m_pParameters = &cpnt;
        o.m_Bonus.Spawn({0, 0, 0}, 1.0f);
        o.m_Bonus.Update(nullptr);
        o.m_Bonus.m_pParameters = nullptr;
    }
    cpnt.Destroy();
    return iResult;
}

inline std::vector<Bytes> BonusSpitterSeeds(CKwnWorld&)
{
    std::vector<Bytes> seeds;
    SKwnBonus o;
    for (size_t uCount : {size_t(0), size_t(1), size_t(3)})
    {
        kbonus::SSpitterData d;
        d.m_List.assign(uCount, {2, 4});
        seeds.push_back(KwnBonusWritten(o, [&](IKFile* f) { return kbonus::WriteSpitterData(f, d); }));
    }
    return seeds;
}

inline int ReadBonusSpitter(CKwnWorld& a_W, Bytes const& a_Input)
{
    // The engine's small-slot lists have their first block before any level
    // is read: a spitter's entries come from it.
    CKBonusSpitterCpnt::GiveNode(CKBonusSpitterCpnt::TakeNode());
    CKBonusSpitterCpnt spitter;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return spitter.Load(f, eSerializationLevel); });
    if (iResult == 1)
    {
        spitter.StartTypicalSpit();
        spitter.Spit(3, 2);
        for (int i = 0; i < 3; ++i)
        {
            spitter.Update(nullptr);
        }
        spitter.StopSpit();
    }
    spitter.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
