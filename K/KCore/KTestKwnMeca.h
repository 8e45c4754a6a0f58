// The ".KWN" malformed-input harness's rows for the mechanism base and the
// weather centre: the mechanism group (component and key counts at 0, 1 and
// 3, a null component), the push component (a later record of the same and
// of other counts), the lock marker component (pulse periods 1, 0, -2), a
// spawnable group (pool counts 0 and 2, no pool reference) and a pooled hook
// (with and without its group), the weather centre (1, 2 and 255 presets,
// the default last) and a preset, read over a table of what they name; the
// harness's mutations give the refusals (counts past the bytes, references
// of other classes or missing). An accepted object is used: started,
// updated, given its messages, stopped, destroyed.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include <vector>

#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Commun/K/KMeca/Hook/IKMecaCpnt.h"
#include "Commun/K/KMeca/KTestMeca.h"
#include "Commun/K/KMeca/SpawnableMeca/IKGrpSpawnableMeca.h"
#include "Commun/K/KWeatherCenter/CKHkWeatherCenter.h"
#include "Commun/K/KWeatherCenter/CKWeatherPreset.h"
#include "Commun/K/KWeatherCenter/KTestWeatherCenter.h"
#include "K/KCore/CKBeaconSet.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/CCloudsNodeFx.h"

namespace kwnmalformed
{
// Takes its behaviour from the base and supplies just a class id, so it serves both as an object
// the records refer to and as the hook that ReadSpawnable loads.
class CKwnSpawnable : public IKHkSpawnableMeca
{
public:
    unsigned GetClassID() const override { return 903; }
};
// Gives fixed answers to the base's questions: the beacon id is 42 whatever the argument, the same
// number SpawnGroupSeeds writes after the group basics.
class CKwnSpawnGroup : public IKGrpSpawnableMeca
{
public:
    unsigned GetClassID() const override { return 903; }
    uint8_t GetMecaBeaconID(unsigned) const override { return 42; }
    bool IsDoingPathfinding() override { return true; }
};

// The objects that records can refer to, with the partners and clock the readers need to drive
// what they load. Seeds and readers each build their own instance, so a reference written against
// one table is resolved against another. That works because the constructor lists the same objects
// in the same order each time; a change to the list changes it for both sides at once.
struct SKwnMeca
{
    // The table holds addresses of sibling members, so it is declared last: built after the
    // objects it names and destroyed before them. A copy of the struct would carry a table that
    // still points into the original.
    SKwnMeca()
        : m_Table({&m_Target, &m_Leaf, &m_aHooks[0], &m_aHooks[1], &m_Group, &m_Clouds, &m_aPresets[0],
                   &m_aPresets[1], &m_Working, &m_Item, &m_Meca})
    {
        // Ties the pooled hooks to the table's group in memory, so a loaded group that takes them
        // up finds hooks that already name an owner.
        for (CKwnSpawnable& hook : m_aHooks)
        {
            hook.m_pSpawnGroup = &m_Group;
        }
        // The two presets differ in their flags, and WeatherCenterSeeds alternates between them,
        // so a centre with two or more presets meets both kinds.
        m_aPresets[0].m_u8Flags = CKWeatherPreset::eFlagClouds;
        m_aPresets[1].m_u8Flags = CKWeatherPreset::eFlagNoSky;
        // The three axes are unit length and at right angles, so code that reads the component's
        // matrix gets a usable orientation instead of zero vectors.
        m_Meca.m_bHasMatrix = true;
        m_Meca.m_Matrix.right = {1, 0, 0};
        m_Meca.m_Matrix.up = {0, 1, 0};
        m_Meca.m_Matrix.at = {0, 0, 1};
    }
    CKTargetCpnt m_Target;
    CSGLeaf m_Leaf;
    CKwnSpawnable m_aHooks[2];
    CKwnSpawnGroup m_Group;
    CCloudsNodeFx m_Clouds;
    CKWeatherPreset m_aPresets[2];
    CKWeatherPreset m_Working;
    kwn::CItem m_Item;
    kmeca::CTestMeca m_Meca;
    kgl::CTestAnimClock m_Clock{0.25f};
    CKwnObjectTable m_Table;
};

// Writes three valid records. The last has two components, one of them null, against three keys,
// and repeats key 5, so the two counts are seen to be independent and a key lookup meets a
// duplicate. The world parameter is unnamed here and in the other seed functions because the
// records need nothing but the local objects.
inline std::vector<Bytes> GrpMecaSeeds(CKwnWorld&)
{
    SKwnMeca o;
    std::vector<Bytes> seeds;
    for (kmeca::SGrpMecaData const& d :
         {kmeca::SGrpMecaData{{}, {}}, kmeca::SGrpMecaData{{&o.m_Target}, {7}},
          kmeca::SGrpMecaData{{&o.m_Target, nullptr}, {5, 9, 5}}})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kmeca::WriteGrpMeca(f, d); }));
    }
    return seeds;
}

// Returns the result of Load alone: a refusal by PostLoad skips the use of the group but does not
// change what is reported. Destroy runs on both paths, so it has to cope with a group whose Load
// stopped halfway. The table object is declared before the group and so outlives it, which keeps
// the pointers taken from the table valid to the end.
inline int ReadGrpMeca(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMeca o;
    CKGrpMeca group;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return group.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && group.PostLoad(eSerializationLevel) == 1)
    {
        group.Start();
        group.AddMecaToList(&o.m_Meca);
        // The request goes to the table's own component, the one the second and third seeds name,
        // so a group loaded from them updates the very object that was asked to show.
        o.m_Target.RequestShow(&o.m_Meca);
        group.Update(&o.m_Clock);
        // No new request comes between the two updates, so the second one runs the case where the
        // earlier request is not renewed.
        group.Update(&o.m_Clock);
        // Keys 5, 7 and 9 occur in the seeds, while 0 and 3 occur in none, so the lookup is tried
        // with both hits and misses. For the empty record all five miss.
        for (unsigned uKey : {0u, 3u, 5u, 7u, 9u})
        {
            group.GetMecaPriority(uKey);
        }
        group.RemoveMecaToList(&o.m_Meca);
    }
    group.Destroy();
    return iResult;
}

// A level record and a later game record of the push component, in a row.
inline bool WriteKwnPush(IKFile* a_pFile, uint8_t a_u8Level, uint8_t a_u8Later, IKSerializable* a_pAnim)
{
    std::vector<uint32_t> values;
    // The level values are their own indexes, and the later record's start at 100, so the two sets
    // cannot be confused: counts 2 and 3 give 0, 1 and then 100, 101, 102.
    for (uint8_t i = 0; i < a_u8Level; ++i)
    {
        values.push_back(i);
    }
    // One animation reference goes with each level value, the same object repeated. The later
    // record below has a count and values but no references.
    bool bOk = kmeca::WritePushCpnt(a_pFile, a_u8Level, values, std::vector<IKSerializable*>(a_u8Level, a_pAnim));
    bOk = bOk && kmeca::PutValue(a_pFile, a_u8Later);
    // A count of 255 still ends the loop, since the byte index reaches 255 and fails the test. The
    // sum is worked out as an int before the cast, so the last value is 354 and does not wrap.
    for (uint8_t i = 0; i < a_u8Later; ++i)
    {
        bOk = bOk && kmeca::PutValue(a_pFile, uint32_t(100 + i));
    }
    return bOk;
}

inline std::vector<Bytes> PushCpntSeeds(CKwnWorld&)
{
    SKwnMeca o;
    std::vector<Bytes> seeds;
    // Each pair is the level count, then the later count: equal, one more, fewer, and the largest
    // byte value after an empty level record. In the last pair the later record brings 255 values
    // for a component that holds none.
    for (auto const& counts : {std::pair<uint8_t, uint8_t>{2, 2}, {2, 3}, {3, 1}, {0, 255}})
    {
        seeds.push_back(KwnWrittenWithHandles(
            o.m_Table, [&](IKFile* f) { return WriteKwnPush(f, counts.first, counts.second, &o.m_Item); }));
    }
    return seeds;
}

// Both records are read from one stream, so the second Load begins where the first stopped. The
// result is 1 when both accept and 0 otherwise, and the && keeps a refused level record from being
// followed by a second read. Destroy must therefore also handle a component that took the first
// record and refused the second.
inline int ReadPushCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMeca o;
    CKPushCpnt push;
    int const iResult = KwnReadWithStream(
        a_W, a_Input,
        [&](IKFile* f) { return push.Load(f, eSerializationLevel) == 1 && push.Load(f, eSerializationGame) == 1 ? 1 : 0; },
        &o.m_Table);
    push.Destroy();
    return iResult;
}

inline std::vector<Bytes> TargetCpntSeeds(CKwnWorld&)
{
    SKwnMeca o;
    std::vector<Bytes> seeds;
    // Zero and negative periods are well-formed floats, so if Load accepts them the updates in
    // ReadTargetCpnt run the pulse with them.
    for (float fPeriod : {1.0f, 0.0f, -2.0f})
    {
        seeds.push_back(KwnWrittenWithHandles(
            o.m_Table, [&](IKFile* f) { return kmeca::WriteTargetCpnt(f, &o.m_Leaf, 3.0f, fPeriod, 0.5f); }));
    }
    return seeds;
}

inline int ReadTargetCpnt(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMeca o;
    CKTargetCpnt target;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return target.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && target.PostLoad(eSerializationLevel) == 1)
    {
        for (int i = 0; i < 3; ++i)
        {
            target.RequestShow(&o.m_Meca);
            target.Update(&o.m_Clock);
        }
        // This update has no request before it, unlike the three in the loop, so the component
        // also goes through a frame in which nothing asked for the marker.
        target.Update(&o.m_Clock);
    }
    return iResult;
}

inline std::vector<Bytes> SpawnGroupSeeds(CKwnWorld&)
{
    SKwnMeca o;
    std::vector<Bytes> seeds;
    // The count written and the number of references that follow it are held apart, so a row can
    // make them disagree; the present rows keep them equal. The element number must not exceed 2,
    // the size of the hook array it indexes.
    struct SPool
    {
        uint32_t m_u32Count;
        IKSerializable* m_pOwner;
        size_t m_uElements;
    };
    for (SPool const& p : {SPool{0, &o.m_Group, 0}, SPool{2, &o.m_Group, 2}, SPool{2, nullptr, 2}})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            // The owner reference sits between the pool count and the pool's elements, and the
            // reader relies on that order.
            bool bOk = kmeca::WriteGroupBasics(f) && kmeca::PutValue(f, uint32_t(42)) &&
                       kmeca::PutValue(f, p.m_u32Count) && KWriteReference(f, p.m_pOwner);
            for (size_t i = 0; i < p.m_uElements; ++i)
            {
                bOk = bOk && KWriteReference(f, &o.m_aHooks[i]);
            }
            return bOk;
        }));
    }
    return seeds;
}

inline int ReadSpawnGroup(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMeca o;
    CKwnSpawnGroup group;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return group.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && group.PostLoad(eSerializationLevel) == 1)
    {
        group.Start();
        // One set of two beacons not held by any beacon service: nothing is placed.
        uint8_t au8Beacons[16] = {};
        // The set borrows the stack buffer above, whose size has to cover it: 2 beacons of 8 bytes
        // take exactly its 16 bytes. Raise either number and the buffer must grow too.
        CKBeaconSet set;
        set.m_pBeacons = au8Beacons;
        set.m_u32NbBeacons = 2;
        set.m_u8BeaconSize = 8;
        group.SpawnOnSets(nullptr, &set, &set);
        // The messages carry a null pointer, so a handler for one of these ids must not read its
        // data unchecked.
        for (unsigned short u16 : {0x1002, 0x1003, 0x1004, 0x0900})
        {
            group.MessageProc(u16, nullptr);
        }
        group.Restart();
        group.Stop();
    }
    group.Destroy();
    return iResult;
}

inline std::vector<Bytes> SpawnableSeeds(CKwnWorld&)
{
    SKwnMeca o;
    std::vector<Bytes> seeds;
    // Both entries are cast to the same pointer type because the element type of a braced list
    // cannot be deduced from a derived pointer and a bare nullptr.
    for (IKSerializable* pGroup : {static_cast<IKSerializable*>(&o.m_Group), static_cast<IKSerializable*>(nullptr)})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return kmeca::WriteHookBasics(f, &o.m_Leaf) && kmeca::PutValue(f, uint32_t(0xFFFFFFFF)) &&
                   KWriteReference(f, pGroup);
        }));
    }
    return seeds;
}

// Runs the hook through a whole life: started, messaged, woken, attached, put to sleep, restarted.
// The second seed leaves it without a group, so each of these calls has to work with no owner to
// report to.
inline int ReadSpawnable(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMeca o;
    CKwnSpawnable hook;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return hook.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        hook.Start();
        uint8_t u8On = 1;
        hook.MessageProc(0x900, &u8On);
        hook.LifeAwaked();
        hook.AttachToBeacon(CKBeaconAccessor{{0, 0, 1, 2}});
        hook.LifeAsleeped();
        hook.Restart();
    }
    hook.Destroy();
    return iResult;
}

inline std::vector<Bytes> WeatherCenterSeeds(CKwnWorld&)
{
    SKwnMeca o;
    std::vector<Bytes> seeds;
    struct SCenter
    {
        IKSerializable* m_pClouds;
        uint8_t m_u8Count;
        IKSerializable* m_pWorking;
        uint8_t m_u8Default;
    };
    // The default is the last valid index in each row, count minus one, so an index check that is
    // off by one would refuse a good record. 255 is the most a byte count can say.
    for (SCenter const& c : {SCenter{&o.m_Clouds, 2, &o.m_Working, 1}, SCenter{&o.m_Clouds, 1, &o.m_Working, 0},
                             SCenter{&o.m_Clouds, 255, &o.m_Working, 254}})
    {
        kweather::SCenterData data;
        data.m_pSky = data.m_pSwitchable = &o.m_Leaf;
        data.m_pClouds = c.m_pClouds;
        for (uint8_t i = 0; i < c.m_u8Count; ++i)
        {
            // The two table presets fill the list in turn, so the same object appears many times
            // in the large record. Its default, index 254, is even and names the first preset; in
            // the two-preset record index 1 names the second.
            data.m_Presets.push_back(&o.m_aPresets[i % 2]);
        }
        data.m_pWorking = c.m_pWorking;
        data.m_u8Default = c.m_u8Default;
        seeds.push_back(KwnWrittenWithHandles(
            o.m_Table, [&](IKFile* f) { return kmeca::WriteHookBasics(f) && kweather::WriteCenterRecord(f, data); }));
    }
    return seeds;
}

inline int ReadWeatherCenter(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnMeca o;
    CKHkWeatherCenter center;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return center.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1 && center.PostLoad(eSerializationLevel) == 1)
    {
        center.SetDefaultState(false);
        // Two requesters overlap: the item asks for preset 0, the component asks for preset 1
        // before the item stops, and each stop names the object that made the change. In the
        // one-preset seed index 1 lies past the end, so these calls also try an index the centre
        // does not have.
        center.ExtChangePreset(0, 1.0f, &o.m_Item);
        center.Update(&o.m_Clock);
        center.ExtChangePreset(1, 0.0f, &o.m_Meca);
        center.ExtStopPreset(0, 0.5f, &o.m_Item);
        center.Update(&o.m_Clock);
        center.ExtStopPreset(1, 0.5f, &o.m_Meca);
        center.ExtReplaceDefaultPreset(&o.m_aPresets[1]);
        // Taken as a preset index, 255 is out of range for every record, since a byte count allows
        // indexes 0 to 254 at most.
        for (uint8_t u8 : {uint8_t(0), uint8_t(1), uint8_t(255)})
        {
            center.MessageProc(115, const_cast<uint8_t*>(&u8));
            center.MessageProc(116, const_cast<uint8_t*>(&u8));
        }
        center.Update(&o.m_Clock);
        center.Stop();
    }
    center.Destroy();
    return iResult;
}

inline std::vector<Bytes> WeatherPresetSeeds(CKwnWorld&)
{
    SKwnMeca o;
    CKWeatherPreset preset;
    // Sets every flag bit at once, and a negative scroll below, so the accepted record is itself
    // far from the default values.
    preset.m_u8Flags = 0xFF;
    preset.m_fScrollU = -3.0f;
    return {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) { return kweather::WritePreset(f, preset); })};
}

// Reads with no object table, unlike the other readers in this group. The assignment afterwards
// runs the copy over whatever values the input gave.
inline int ReadWeatherPreset(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKWeatherPreset preset, copy;
    int const iResult = KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return preset.Load(f, eSerializationLevel); });
    if (iResult == 1)
    {
        copy = preset;
    }
    return iResult;
}
}  // namespace kwnmalformed
