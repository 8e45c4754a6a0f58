// The ".KWN" malformed-input harness's rows for the hero group, the common
// game manager's priority list, the level manager group and the player
// record.
// Hero group: its level data over a table of two test heroes, a scene leaf
// (the virtual movable) and an item; seeds give hero counts 0, 1, 2 and 0xFF
// (null references), places per leader 0, 1 and 8, and leader view angles
// 0 and 65535. An accepted group is then used: its arrays made as after the
// game file, restarted, three frames, messages 0 to 7, places taken,
// destroyed.
// Game manager: the game file's data, the priority list counting 0 and 2
// class ids (the mutations give the count every other value). Level manager: the group's basics. Player: a save
// slot's record.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include <cstring>

#include "Commun/K/KGameManager/CKPlayer.h"
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/KTestHero.h"
#include "Commun/K/KLevelManager/CKGrpLevelManager.h"

namespace kwnmalformed
{
// What a hero group names.
struct SKwnHeroGroup
{
    SKwnHeroGroup() : m_Table({&m_aHeroes[0], &m_aHeroes[1], &m_Movable, &m_Item})
    {
        m_aHeroes[1].m_u8HeroIndex = 1;
        for (khero::CTestHero& hero : m_aHeroes)
        {
            hero.m_bLog = false;
        }
    }
    ~SKwnHeroGroup()
    {
        if (m_Movable.m_pParent)
        {
            m_Movable.m_pParent->DetachChild(&m_Movable);
        }
    }
    khero::CTestHero m_aHeroes[2];
    CSGLeaf m_Movable;
    kwn::CItem m_Item;
    CKwnObjectTable m_Table;
};

inline Bytes KwnHeroGroupWritten(SKwnHeroGroup& a_O, khero::SGroupRecord const& a_Record, uint8_t a_u8Count)
{
    kwn::CHandleWriter handles;
    a_O.m_Table.FillWriter(handles);
    CKTestMemFile file;
    file.m_pSavingInterface = &handles;
    bool const bOk = khero::WriteGroupBasics(&file, nullptr) && khero::WriteGroupRecord(&file, a_Record, a_u8Count);
    return bOk ? file.m_Bytes : Bytes();
}

inline std::vector<Bytes> HeroGroupSeeds(CKwnWorld&)
{
    SKwnHeroGroup o;
    khero::SGroupRecord base;
    base.m_Heroes = {&o.m_aHeroes[0], &o.m_aHeroes[1]};
    base.m_pMovable = &o.m_Movable;
    base.m_u8Places = 8;
    std::vector<Bytes> seeds = {KwnHeroGroupWritten(o, base, 2)};
    khero::SGroupRecord one = base;
    one.m_Heroes = {&o.m_aHeroes[1]};
    seeds.push_back(KwnHeroGroupWritten(o, one, 1));
    khero::SGroupRecord none = base;
    none.m_Heroes.clear();
    none.m_pMovable = nullptr;
    seeds.push_back(KwnHeroGroupWritten(o, none, 0));
    khero::SGroupRecord many = base;
    many.m_Heroes.assign(0xFF, nullptr);
    many.m_Heroes[0] = &o.m_aHeroes[0];
    seeds.push_back(KwnHeroGroupWritten(o, many, 0xFF));
    for (uint8_t u8Places : {uint8_t(0), uint8_t(1)})
    {
        khero::SGroupRecord places = base;
        places.m_u8Places = u8Places;
        seeds.push_back(KwnHeroGroupWritten(o, places, 2));
    }
    for (uint16_t u16Angle : {uint16_t(0), uint16_t(65535)})
    {
        khero::SGroupRecord view = base;
        view.m_au16[0] = u16Angle;
        seeds.push_back(KwnHeroGroupWritten(o, view, 2));
    }
    return seeds;
}

inline int ReadHeroGroup(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnHeroGroup o;
    khero::CTestGrpHero group;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return group.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        for (khero::CTestHero& hero : o.m_aHeroes)
        {
            hero.m_pHeroGroup = &group;
            hero.m_Abilities.m_u8CanBecomeLeader = 1;
        }
        o.m_aHeroes[1].m_vPosition = CVector3(3.0f, 0.0f, 1.0f);
        o.m_aHeroes[0].m_PlaceOnGround = [](CPFPoint&) { return true; };
        // The per-frame arrays are sized by the game's player count and the
        // places per leader (bytes: at most 255 x 255 records), as after the
        // game file, not by what the reader was given.
        SAllocations::s_bRecording = false;
        group.PostLoad(eSerializationGame);
        SAllocations::s_bRecording = true;
        group.Restart();
        for (int i = 0; i < 3; ++i)
        {
            group.Update(nullptr);
            for (khero::CTestHero& hero : o.m_aHeroes)
            {
                group.GetBestFreePosAroundLead(&hero);
            }
        }
        for (uint8_t u8Number = 0; u8Number < 8; ++u8Number)
        {
            for (uintptr_t uData : {uintptr_t(0), uintptr_t(1), uintptr_t(255)})
            {
                group.MessageProc(uint16_t(0x0C00 | u8Number), reinterpret_cast<void*>(uData));
            }
        }
        group.ExtFindNextLeader(-1);
        group.ExtGetHero(255);
    }
    group.Destroy();
    for (khero::CTestHero& hero : o.m_aHeroes)
    {
        hero.Destroy();
    }
    return iResult;
}

// A game's manager over the common one, with no data of its own.
class CKwnCommonGameManager : public TKTestClass<12, 241, IKCommonGameManager>
{
public:
    unsigned GetPlayerClassIndent() override { return CKPlayer::c_uIdent; }
    unsigned GetGameStructureClassIdent() override { return KMakeIdent(12, 213); }
};

inline std::vector<Bytes> CommonGameManagerSeeds(CKwnWorld&)
{
    std::vector<Bytes> seeds;
    for (std::vector<uint32_t> const& words :
         {std::vector<uint32_t>{3, 2, 301, 300}, std::vector<uint32_t>{3, 0}})
    {
        Bytes bytes(words.size() * 4);
        std::memcpy(bytes.data(), words.data(), bytes.size());
        seeds.push_back(bytes);
    }
    return seeds;
}

inline int ReadCommonGameManager(CKwnWorld& a_W, Bytes const& a_Input)
{
    CKwnCommonGameManager manager;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return manager.Load(f, eSerializationGame); });
    manager.DestroyGame();
    return iResult;
}

inline std::vector<Bytes> LevelManagerSeeds(CKwnWorld&)
{
    SKwnHeroGroup o;
    kwn::CHandleWriter handles;
    o.m_Table.FillWriter(handles);
    CKTestMemFile file;
    file.m_pSavingInterface = &handles;
    return {khero::WriteGroupBasics(&file, nullptr) ? file.m_Bytes : Bytes()};
}

inline int ReadLevelManager(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnHeroGroup o;
    CKGrpLevelManager group;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return group.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        group.GetHookWeatherCenter();
    }
    group.Destroy();
    return iResult;
}

inline std::vector<Bytes> PlayerSeeds(CKwnWorld&)
{
    SKwnHeroGroup o;
    kwn::CHandleWriter handles;
    o.m_Table.FillWriter(handles);
    CKTestMemFile file;
    file.m_pSavingInterface = &handles;
    CKPlayer player;
    player.m_u32PlayerValue = 7;
    player.m_u8InUse = 1;
    return {player.Save(&file, eSerializationSaveSlots) == 1 ? file.m_Bytes : Bytes()};
}

inline int ReadPlayer(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnHeroGroup o;
    CKPlayer player;
    int const iResult = KwnReadWithStream(
        a_W, a_Input, [&](IKFile* f) { return player.Load(f, eSerializationSaveSlots); }, &o.m_Table);
    player.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
