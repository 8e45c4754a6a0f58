// The ".KWN" malformed-input harness's rows for the squads: a squad's level
// data over a table of what it names (a choreography of one key, a squad
// pool, a test enemy as a target hook, an item of another class), a squad
// pool's, a fight zone's, a sector root's, a life bundle's, a choreography's
// and a key's.
// Seeds: one and two states, entry counts 0, 1 and 5, respawn positions
// with every mode byte, constrained respawns and anchors; pools of 0, 1 and
// 2 components; ordinary zones; choreographies of 1 and 16 keys; keys of 0,
// 1 and 10 positions. The mutations give the rest (counts 0 and past the
// bytes, 6 and 255 entries, 17 and 255 keys, current keys past the count,
// references of other classes, NaN and negative boxes). An accepted object
// is used (accessors, messages, placement, a frame; a zone against a leader
// inside its box), then destroyed. Included by KTestKwnMalformed.h before
// its row list. Tests only.
#pragma once

#include <algorithm>
#include <limits>

#include "Commun/K/KSquad/KTestSquad.h"
#include "K/KServices/KServiceLife/CKBundle.h"
#include "K/KServices/KServiceLife/KTestLife.h"

namespace kwnmalformed
{
struct SKwnSquad
{
    SKwnSquad() : m_Table({&m_Choreo, &m_Pool, &m_Hook, &m_Item, &m_Key, &m_Cpnt})
    {
        ksquadtest::FillKey(m_Key, {{{0, 0, 1}, {0, 0, 1}, 0, 1}, {{1, 0, 1}, {0, 0, 1}, 1, 0}}, 1.0f, 1);
        m_Choreo.m_apKeys[0] = &m_Key;
        m_Choreo.m_u8KeyCount = 1;
    }
    CKChoreoKey m_Key;
    CKChoreography m_Choreo;
    CKGrpPoolSquad m_Pool;
    kenemy::CTestHkEnemy m_Hook;
    kwn::CItem m_Item;
    CKEnemyCpnt m_Cpnt;
    CKwnObjectTable m_Table;
};

inline ksquadtest::SSquadData KwnSquadBase(SKwnSquad& a_O)
{
    ksquadtest::SSquadData d;
    d.m_States.resize(2);
    d.m_States[0].m_pChoreography = &a_O.m_Choreo;
    d.m_States[0].m_u32Orientation = 3;
    d.m_States[0].m_pTargetHook = &a_O.m_Hook;
    d.m_States[1].m_pChoreography = &a_O.m_Choreo;
    d.m_States[1].m_u8Follow = 1;
    d.m_States[1].m_u8Face = 1;
    d.m_Entries = {{&a_O.m_Pool, 0, 3, 1}, {nullptr, 2, -1, 0}};
    d.m_Respawns.push_back({{1, 0, 1}, {0, 0, 1}, 0x0B, 0});
    d.m_Constrained.push_back({{2, 0, 2}, {1, 0, 0}, 1, 1, 2, 1});
    d.m_Anchors = {{1, 2, 3}, {4, 5, 6}};
    return d;
}

inline std::vector<Bytes> SquadSeeds(CKwnWorld&)
{
    SKwnSquad o;
    auto written = [&o](ksquadtest::SSquadData const& a_D) {
        return KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { ksquadtest::WriteSquadData(f, a_D); });
    };
    ksquadtest::SSquadData const base = KwnSquadBase(o);
    std::vector<Bytes> seeds = {written(base)};
    ksquadtest::SSquadData one = base;
    one.m_States.resize(1);
    one.m_Entries.clear();
    one.m_Respawns.clear();
    one.m_Constrained.clear();
    one.m_Anchors.clear();
    seeds.push_back(written(one));
    ksquadtest::SSquadData five = base;
    five.m_Entries.resize(5, base.m_Entries[0]);
    five.m_Respawns.clear();
    for (int m = 0; m < 256; ++m)
    {
        five.m_Respawns.push_back({{float(m), 0, 0}, {0, 0, -1}, uint8_t(m), 0});
    }
    seeds.push_back(written(five));
    return seeds;
}

inline int ReadSquad(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSquad o;
    CKGrpSquad squad;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return squad.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && squad.PostLoad(eSerializationLevel) == 1)
    {
        for (uint32_t u32Id = 0; u32Id < 23; ++u32Id)
        {
            CKAccessorPointerInfoData info(u32Id);
            if (squad.GetInfo(&info, eGetInfoAccessor) == 0)
            {
                for (unsigned uArg : {0u, 1u, 4u, 5u, 255u})
                {
                    info.m_pfAccessor(&squad, uArg);
                }
            }
        }
        for (uint8_t u8State : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(255)})
        {
            squad.MessageProc(CKGrpSquad::eMsgChangeState, &u8State);
            squad.Move();
        }
        for (uint32_t u32Index : {0u, 1u, 5u, 0xFFFFFFFFu})
        {
            squad.MessageProc(CKGrpSquad::eMsgConstrainedRespawn, &u32Index);
            squad.MessageProc(CKGrpSquad::eMsgSpawnToMax, &u32Index);
            squad.SpawnToMax(u32Index);
            squad.ConstrainedRespawn(u32Index);
        }
        squad.ForcedSpawn(-1, {0, 0, 0}, {0, 0, 1}, true);
        squad.ExtRemoveEnemyToSpawn(-1, 1);
        squad.ExtRemoveEnemyToSpawn(7, 300);
        squad.ComputeRespawnPosSelection();
        squad.ComputeAutoRespawn();
        squad.IsSquadEmpty();
        squad.UpdateMembersPos();
        squad.Update(nullptr);
    }
    squad.Destroy();
    return iResult;
}

inline Bytes KwnPoolWritten(SKwnSquad& a_O, std::vector<IKSerializable*> const& a_Cpnts)
{
    return KwnWrittenWithHandles(a_O.m_Table, [&](IKFile* f) {
        khero::WriteGroupBasics(f, nullptr);
        ksquadtest::WritePoolRecord(f, a_Cpnts, 3);
    });
}

inline std::vector<Bytes> SquadPoolSeeds(CKwnWorld&)
{
    SKwnSquad o;
    return {KwnPoolWritten(o, {}), KwnPoolWritten(o, {&o.m_Cpnt}), KwnPoolWritten(o, {&o.m_Cpnt, &o.m_Cpnt})};
}

inline int ReadSquadPool(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSquad o;
    CKGrpPoolSquad pool;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return pool.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        for (uint32_t i : {0u, 1u, 2u, 0xFFFFFFFFu})
        {
            pool.EntryComponent(i);
        }
    }
    pool.Destroy();
    return iResult;
}

// The group's basics hold references: written as handles of the table.
inline Bytes KwnZoneWritten(SKwnSquad& a_O, float const (&a_af)[12], uint32_t a_u32Word)
{
    ksquadtest::SZoneData d;
    std::copy(a_af, a_af + 12, d.m_afBoxes);
    d.m_u32Word = a_u32Word;
    return KwnWrittenWithHandles(a_O.m_Table, [&](IKFile* f) { return ksquadtest::WriteFightZoneRecord(f, d); });
}

inline std::vector<Bytes> FightZoneSeeds(CKwnWorld&)
{
    SKwnSquad o;
    float const afA[12] = {0, 0, 0, 10, 3, 10, 0, 0, 0, 5, 2, 5};
    float const afB[12] = {1, 2, 3, 0, 0, 0, -4, 5, -6, 0.5f, 0.25f, 8};
    return {KwnZoneWritten(o, afA, 0), KwnZoneWritten(o, afB, 0xFFFFFFFF)};
}

// A zone under a root with the leader at the origin; asleep, so the frame
// only tests the box.
inline int ReadFightZone(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSquad o;
    CKGrpFightZone zone;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return zone.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && zone.PostLoad(eSerializationLevel) == 1)
    {
        CKFightZoneSectorGrpRoot root;
        root.m_pFirstChild = &zone;
        root.Update(nullptr);
        for (uint32_t u32Id : {1u, 2u, 3u})
        {
            CKAccessorPointerInfoData info(u32Id);
            if (zone.GetInfo(&info, eGetInfoAccessor) == 0)
            {
                info.m_pfAccessor(&zone, 0);
            }
        }
        CKTestMemFile out;
        zone.Save(&out, eSerializationLevel);
        root.m_pFirstChild = nullptr;
    }
    zone.Destroy();
    return iResult;
}

inline std::vector<Bytes> FightZoneRootSeeds(CKwnWorld&)
{
    SKwnSquad o;
    return {KwnWrittenWithHandles(o.m_Table, [](IKFile* f) { return ksquadtest::WriteFightZoneRootRecord(f, {}); })};
}

inline int ReadFightZoneRoot(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSquad o;
    CKFightZoneSectorGrpRoot root;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return root.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        root.Update(nullptr);
        root.Restart();
        root.SectorNowInvalid();
    }
    root.Destroy();
    return iResult;
}

// A bundle over the table: a group, a hook in either list, an item where a
// bundle goes. Mutations give the loops, the other kinds and the short files.
inline std::vector<Bytes> LifeBundleSeeds(CKwnWorld&)
{
    SKwnSquad o;
    auto written = [&o](klife::SBundleData const& a_D) {
        return KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return klife::WriteBundleRecord(f, a_D); });
    };
    return {written({}), written({nullptr, 3, &o.m_Pool, &o.m_Hook, nullptr}),
            written({&o.m_Item, -1, &o.m_Pool, nullptr, &o.m_Hook})};
}

// An accepted bundle is walked, asked about the hook and emptied; it calls
// no life, whose world the table's objects lack.
inline int ReadLifeBundle(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSquad o;
    CKBundle bundle;
    int iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return bundle.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && bundle.PostLoad(eSerializationLevel) == 1)
    {
        for (IKLife* p = bundle.GetNextForAllIterator(nullptr); p; p = bundle.GetNextForAllIterator(p))
        {
        }
        bundle.IsLifeInBundle(&o.m_Hook);
        bundle.GetGroupLife();
        bundle.DetachLife(&o.m_Hook);
    }
    bundle.Destroy();
    o.m_Hook.m_pNextUpdatableLife = nullptr;
    return iResult;
}

inline Bytes KwnChoreoWritten(SKwnSquad& a_O, uint8_t a_u8Current, uint8_t a_u8Count)
{
    return KwnWrittenWithHandles(a_O.m_Table, [&](IKFile* f) {
        ksquadtest::WriteChoreographyRecord(f, 0.25f, a_u8Current, std::vector<IKSerializable*>(a_u8Count, &a_O.m_Key));
    });
}

inline std::vector<Bytes> ChoreographySeeds(CKwnWorld&)
{
    SKwnSquad o;
    return {KwnChoreoWritten(o, 0, 1), KwnChoreoWritten(o, 15, 16), KwnChoreoWritten(o, 1, 2)};
}

inline int ReadChoreography(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnSquad o;
    CKChoreography choreo;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return choreo.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        kil::CTestTime time;
        time.m_afDeltas[IKTime::eGame] = 0.7f;
        choreo.Start();
        for (int i = 0; i < 40; ++i)
        {
            choreo.Update(&time);
            choreo.GetCurrentChoreoKey();
        }
    }
    choreo.Destroy();
    return iResult;
}

inline Bytes KwnKeyWritten(uint32_t a_u32Count, float a_fDuration)
{
    std::vector<ksquadtest::SPos> positions;
    for (uint32_t i = 0; i < a_u32Count; ++i)
    {
        positions.push_back({{float(i), 0, 1}, {0, 0, 1}, uint8_t(i % 3), uint8_t(i)});
    }
    CKTestMemFile f;
    ksquadtest::WriteChoreoKeyRecord(&f, positions, a_fDuration, 3);
    return f.m_Bytes;
}

inline std::vector<Bytes> ChoreoKeySeeds(CKwnWorld&)
{
    return {KwnKeyWritten(0, 1.0f), KwnKeyWritten(1, 0.0f), KwnKeyWritten(10, 2.5f)};
}

inline int ReadChoreoKey(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKChoreoKey key;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return key.Load(f, eSerializationLevel); });
    if (iResult == 1)
    {
        key.Start();
        key.GetMoveMode();
    }
    key.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
