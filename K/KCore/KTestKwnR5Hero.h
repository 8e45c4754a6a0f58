// The ".KWN" malformed-input harness's rows for the game's hero: the hero
// base's level data and the game hero's own record read over a table of the
// objects they name (the test group handing out the game hero's tables, two
// hot spots, a shadow component, an item, a sound dictionary). Seeds put the
// chain lengths and the hits per fury level at 0 and 255, every float of
// the record at NaN and at a huge value, and the dictionary reference at
// none, an unknown GUID (handle -3), a handle past the table and an object
// of the wrong class; the harness cuts each at every byte, so at every
// field. An accepted hero is then used: ten frames with moves and queries,
// messages with and without data, locked, restarted, destroyed.
// The game's hero group: see its rows below.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include <cmath>
#include <limits>

#include "Commun/K/KExtendedMarkerBeacon/CKExtendedMarkerBeacon.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KCore/KTestKwnHero.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace kwnmalformed
{
// What the game's hero names.
struct SKwnR5Hero
{
    SKwnR5Hero()
        : m_Table({&m_Group, &m_aSpots[0], &m_aSpots[1], &m_Shadow, &m_Item, &m_Dictionary})
    {
        m_Unknown.m_Guid = {{7, 7, 7, 7}};
    }
    kr5hero::CTestR5HeroGroup m_Group;
    CSGHotSpot m_aSpots[2];
    CKShadowCpnt m_Shadow;
    kwn::CItem m_Item;
    CKSoundDictionaryID m_Dictionary;
    kwn::CItem m_OutOfRange;  // written as a handle past the table
    kwn::CItem m_Unknown;     // written by a GUID no object has
    CKwnHeroTable m_Table;
};

inline Bytes KwnR5HeroWritten(SKwnR5Hero& a_O, khero::SHeroRowsData const& a_Rows, kr5hero::SR5RecordData const& a_R)
{
    kwn::CHandleWriter handles;
    a_O.m_Table.FillWriter(handles);
    handles.m_Handles[&a_O.m_OutOfRange] = 40;
    handles.m_Handles[&a_O.m_Unknown] = 0;
    handles.m_ByGuid.insert(&a_O.m_Unknown);
    CKTestMemFile file;
    file.m_pSavingInterface = &handles;
    bool const bOk = khero::WriteHookBasics(&file, nullptr) && khero::WriteHeroRows(&file, a_Rows) &&
                     kr5hero::WriteR5Record(&file, a_R);
    return bOk ? file.m_Bytes : Bytes();
}

inline std::vector<Bytes> R5HeroSeeds(CKwnWorld&)
{
    SKwnR5Hero o;
    khero::SHeroRowsData rows;
    rows.m_pGroup = &o.m_Group;
    rows.m_aRefs[0] = {&o.m_aSpots[0], &o.m_aSpots[1]};
    rows.m_aRefs[1] = {nullptr};
    rows.m_aRefs[2] = {nullptr, nullptr, nullptr};
    rows.m_aRefs[3] = {&o.m_Item};
    rows.m_aRefs[4] = {nullptr};
    rows.m_apSingles[0] = &o.m_Shadow;
    kr5hero::SR5RecordData base;
    base.m_pDictionary = &o.m_Dictionary;
    std::vector<Bytes> seeds = {KwnR5HeroWritten(o, rows, base)};
    // Chain lengths (fields 80, 81) and hits per fury level (82) at 0, then at 255.
    for (uint8_t u8Value : {uint8_t(0), uint8_t(255)})
    {
        kr5hero::SR5RecordData r = base;
        for (int iField : {80, 81, 82})
        {
            r.m_au8Bytes[iField - 76] = u8Value;
        }
        seeds.push_back(KwnR5HeroWritten(o, rows, r));
    }
    // Every float of the record at NaN, then at a huge value.
    for (float fOdd : {std::numeric_limits<float>::quiet_NaN(), 3.0e38f})
    {
        kr5hero::SR5RecordData r = base;
        for (float& f : r.m_afImpulses)
        {
            f = fOdd;
        }
        for (float& f : r.m_afPunch)
        {
            f = fOdd;
        }
        for (float& f : r.m_afTuning)
        {
            f = fOdd;
        }
        for (int i = 0; i < 8; ++i)
        {
            r.m_aHits[i].m_fKnockBack1 = r.m_aHits[i].m_fKnockBack2 = fOdd;
            r.m_aVibrations[i].m_fDuration = fOdd;
        }
        seeds.push_back(KwnR5HeroWritten(o, rows, r));
    }
    // The dictionary: none, an unknown GUID, past the table, another class.
    for (IKSerializable* pOdd : {static_cast<IKSerializable*>(nullptr), static_cast<IKSerializable*>(&o.m_Unknown),
                                 static_cast<IKSerializable*>(&o.m_OutOfRange), static_cast<IKSerializable*>(&o.m_Item)})
    {
        kr5hero::SR5RecordData r = base;
        r.m_pDictionary = pOdd;
        seeds.push_back(KwnR5HeroWritten(o, rows, r));
    }
    return seeds;
}

inline int ReadR5Hero(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Hero o;
    kr5hero::CTestR5Hero hero;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return hero.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        o.m_Group.m_apTable[0] = &hero;
        hero.PostLoad(eSerializationLevel);
        hero.SectorLoaded(hero.m_i32Sector);
        hero.Start();
        kgl::CFxClock time(IKTime::eRunning, 0.125f, 0.125f, 0.125f);
        alignas(8) uint8_t au8Data[64] = {};  // read as the hit records
        for (int i = 0; i < 10; ++i)
        {
            hero.SetFightAction(uint8_t(i * 3));
            hero.ui32ActionFlags = 0xFFFFFFFFu;
            hero.Update(&time);
            hero.ExtActivateTrailFx(uint8_t(i), (i & 1) != 0);
            hero.ExtIsPointReachable(CVector3(float(i), 0.0f, 1.0f), true, int16_t(i - 1));
            hero.ChildIsExternCanTakeControl(EHeroTakeControlPriority(i & 3));
            hero.ExtIsUnderSpecificCombo(uint8_t(i));
        }
        for (unsigned short u16Id : {0x0403, 0x1303, 0x1304, 0x2801, 0x2802})
        {
            hero.MessageProc(u16Id, nullptr);
            hero.MessageProc(u16Id, au8Data);
        }
        hero.Lock();
        hero.Lock();
        hero.Unlock();
        hero.Unlock();
        hero.Restart();
    }
    hero.Destroy();
    return iResult;
}

// The game's hero group: its level data over a table of three of the game's
// heroes, a sound dictionary, two beacons and an item; seeds give beacon
// counts 0, 1 and 2, combo and beacon references naming the item (dropped as
// null); the count at 0xFFFFFFFF and past the bytes comes from the
// mutations. An accepted group is used: its arrays made, restarted, frames
// with the switch key stroked, the beacon search, its messages, its beacons'
// default state, destroyed.
struct SKwnR5Group
{
    SKwnR5Group() : m_Table({&m_aHeroes[0], &m_aHeroes[1], &m_aHeroes[2], &m_Dictionary, &m_aBeacons[0], &m_aBeacons[1], &m_Item})
    {
        for (uint8_t i = 0; i < 3; ++i)
        {
            m_aHeroes[i].m_u8HeroIndex = i;
        }
        m_aBeacons[0].m_u32Switch = CKExtendedMarkerBeacon::c_u32On;
        m_aBeacons[1].m_vPosition = CVector3(4.0f, 0.0f, 4.0f);
        m_aBeacons[1].m_u32Switch = CKExtendedMarkerBeacon::c_u32On;
    }
    kr5hero::CTestR5Hero m_aHeroes[3];
    CKSoundDictionaryID m_Dictionary;
    CKExtendedMarkerBeacon m_aBeacons[2];
    kwn::CItem m_Item;
    CKwnObjectTable m_Table;
};

// The switch key stroked in every frame.
class CKwnR5GroupSticks : public IKVirtualSticks
{
public:
    CKwnR5GroupSticks() : m_pPrevious(IKVirtualSticks::Get()) { IKVirtualSticks::Install(this); }
    ~CKwnR5GroupSticks() override { IKVirtualSticks::Install(m_pPrevious); }
    CKwnR5GroupSticks(CKwnR5GroupSticks const&) = delete;
    CKwnR5GroupSticks& operator=(CKwnR5GroupSticks const&) = delete;
    CVector2 GetStickPosition(unsigned) const override { return {}; }
    bool GetJustStroke(unsigned a_uAction) const override { return a_uAction == eKeySwitchHero; }

private:
    IKVirtualSticks* m_pPrevious;
};

inline Bytes KwnR5GroupWritten(SKwnR5Group& a_O, IKSerializable* a_pCombo, uint32_t a_u32Count,
                               std::vector<IKSerializable*> const& a_Beacons)
{
    kwn::CHandleWriter handles;
    a_O.m_Table.FillWriter(handles);
    CKTestMemFile file;
    file.m_pSavingInterface = &handles;
    khero::SGroupRecord base;
    base.m_Heroes = {&a_O.m_aHeroes[0], &a_O.m_aHeroes[1], &a_O.m_aHeroes[2]};
    base.m_u8Places = 4;
    float const af[4] = {0.6f, 0.3f, 0.5f, 2.0f};
    bool bOk = khero::WriteGroupBasics(&file, nullptr) && khero::WriteGroupRecord(&file, base, 3) &&
               KWriteReference(&file, &a_O.m_Dictionary) && KWriteReference(&file, &a_O.m_Item) &&
               file.Write(af, 16) == 16;
    for (int i = 0; i < 3; ++i)
    {
        bOk = bOk && KWriteReference(&file, a_pCombo);
    }
    bOk = bOk && file.Write(&a_u32Count, 4) == 4;
    for (IKSerializable* p : a_Beacons)
    {
        bOk = bOk && KWriteReference(&file, p);
    }
    return bOk ? file.m_Bytes : Bytes();
}

inline std::vector<Bytes> R5GroupSeeds(CKwnWorld&)
{
    SKwnR5Group o;
    return {
        KwnR5GroupWritten(o, nullptr, 2, {&o.m_aBeacons[0], &o.m_aBeacons[1]}),
        KwnR5GroupWritten(o, nullptr, 0, {}),
        KwnR5GroupWritten(o, nullptr, 1, {&o.m_aBeacons[1]}),
        KwnR5GroupWritten(o, &o.m_Item, 2, {&o.m_Item, &o.m_aBeacons[1]}),
    };
}

inline int ReadR5Group(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Group o;
    CKGrpR5Hero group;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return group.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        for (kr5hero::CTestR5Hero& hero : o.m_aHeroes)
        {
            hero.m_pHeroGroup = &group;
            hero.m_Abilities.m_u8CanBecomeLeader = 1;
        }
        o.m_aHeroes[0].SetFightAction(6);
        // The post-load sizes the group's lists: bounded by its byte counts,
        // not by the record's size.
        SAllocations::s_bRecording = false;
        group.PostLoad(eSerializationLevel);
        SAllocations::s_bRecording = true;
        group.Start();
        CKwnR5GroupSticks sticks;
        kgl::CFxClock time(IKTime::eRunning, 0.125f, 0.125f, 0.125f);
        for (int i = 0; i < 10; ++i)
        {
            o.m_aHeroes[0].SetFightAction(uint8_t(i & 1 ? 6 : 0));
            group.Update(&time);
            CKExtendedMarkerBeacon* pBeacon = nullptr;
            group.GetNearestSnibbetBeacon(CVector3(float(i), 0.0f, 0.0f), pBeacon, (i & 1) != 0, float(i * 20 - 40));
        }
        for (unsigned short u16Id : {0x0C00, 0x0C02, 0x0C03, 0x0C04, 0x0C06, 0x1000, 0x1004, 0x2601})
        {
            for (uintptr_t uData : {uintptr_t(0), uintptr_t(1), uintptr_t(255)})
            {
                group.MessageProc(u16Id, reinterpret_cast<void*>(uData));
            }
        }
        group.SetDefaultState(true);
        for (uint8_t u8 : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(3), uint8_t(255)})
        {
            group.ChildChangeLeader(u8);
        }
        group.Update(&time);
    }
    group.Destroy();
    for (kr5hero::CTestR5Hero& hero : o.m_aHeroes)
    {
        hero.m_pHeroGroup = nullptr;
        hero.Destroy();
    }
    return iResult;
}
}  // namespace kwnmalformed
