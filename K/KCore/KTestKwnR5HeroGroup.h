// The ".KWN" malformed-input harness's rows for the game's hero group.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include "Commun/K/KExtendedMarkerBeacon/CKExtendedMarkerBeacon.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Corlan2/K/KR5Hero/CKGrpR5Hero.h"
#include "Corlan2/K/KR5Hero/KTestR5Hero.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/KModules/KGL/KTestNodeFx.h"
#include "K/KModules/KSL/CKSoundDictionary.h"

namespace kwnmalformed
{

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
        group.PostLoad(eSerializationLevel);
        SAllocations::s_bRecording = false;
        group.FirstTimeInitializeDatas();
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
