// The ".KWN" malformed-input harness's rows for the game's stage, game state
// and spawn point, and for the collectables and the game's module (game
// records; the helmet's level record too): their level records (read whole, as for objects a level
// holds: the common block, the game-data part and the level part), the
// state's memory-card record over a state that lists what the game data
// gave it, read over a table of what they name (a structure, two diamond
// helmets, a video, a shopping area, a stage, a module, a spawn point).
// Seeds put the lists at 0, 1 and 8 entries, the combo flags at 0, 3 and 5,
// a level entry the state already holds (skipped to its end position) and
// 0, 3 and 5 spawn pairs; the harness's mutations give the rest (counts past
// the bytes, end positions backwards and past the end, other classes, cuts).
// An accepted object is used: counted, its snapshot taken and given back,
// written again, its heroes placed, destroyed.
// Included by KTestKwnMalformed.h before its row list. Tests only.
#pragma once

#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"

namespace kwnmalformed
{
struct SKwnR5Structure
{
    SKwnR5Structure()
        : m_Table({&m_Structure, &m_aHelmets[0], &m_aHelmets[1], &m_Video, &m_Area, &m_Stage, &m_Module, &m_Spawn})
    {
        for (IKGameObject* p : {static_cast<IKGameObject*>(&m_aHelmets[0]), static_cast<IKGameObject*>(&m_aHelmets[1]),
                                static_cast<IKGameObject*>(&m_Video), static_cast<IKGameObject*>(&m_Area),
                                static_cast<IKGameObject*>(&m_Stage), static_cast<IKGameObject*>(&m_Module),
                                static_cast<IKGameObject*>(&m_Spawn)})
        {
            p->m_u32Flags = c_u32GameObjectResident;
        }
        m_Stage.InitializeGameData();
        m_Stage.m_pStructure = &m_Structure;
        m_Spawn.m_pStage = &m_Stage;
    }
    ~SKwnR5Structure() { m_Structure.m_aStages.m_u32Count = 0; }
    SKwnR5Structure(SKwnR5Structure const&) = delete;
    SKwnR5Structure& operator=(SKwnR5Structure const&) = delete;

    // A state that lists what the game data gave it, as a saved state does.
    void Prepare(CKR5GameState& a_rState)
    {
        a_rState.InitializeGameData();
        a_rState.m_pStructure = &m_Structure;
        a_rState.AddGameStage(&m_Stage);
        a_rState.AddGameModule(&m_Module);
        a_rState.AddDiamondHelmet(&m_aHelmets[0]);
        a_rState.AddDiamondHelmet(&m_aHelmets[1]);
        a_rState.AddVideo(&m_Video);
        a_rState.AddShoppingArea(&m_Area);
    }

    CKR5GameStructure m_Structure;
    CKR5DiamondHelmet m_aHelmets[2];
    CKR5Video m_Video;
    CKR5ShoppingArea m_Area;
    CKR5GameStage m_Stage;
    CKR5GameModule m_Module;
    CKR5SpawnPoint m_Spawn;
    CKwnObjectTable m_Table;
};

inline bool KwnR5Put32(IKFile* a_pFile, uint32_t a_u32)
{
    return a_pFile->Write(&a_u32, 4) == 4;
}

inline bool KwnR5Put8(IKFile* a_pFile, uint8_t a_u8)
{
    return a_pFile->Write(&a_u8, 1) == 1;
}

// The common block of an object a level holds.
inline bool KwnR5Common(IKFile* a_pFile, char const* a_szName)
{
    auto const i16Length = static_cast<int16_t>(std::strlen(a_szName));
    return a_pFile->Write(&i16Length, 2) == 2 &&
           a_pFile->Write(a_szName, static_cast<unsigned>(i16Length)) == static_cast<unsigned>(i16Length) &&
           KwnR5Put32(a_pFile, 0);
}

// u32 n, then n references, each the next of a_Objects in turn.
inline bool KwnR5List(IKFile* a_pFile, uint32_t a_u32Count, std::vector<IKSerializable*> const& a_Objects)
{
    bool bOk = KwnR5Put32(a_pFile, a_u32Count);
    for (uint32_t u = 0; u < a_u32Count && bOk; ++u)
    {
        bOk = KWriteReference(a_pFile, a_Objects[u % a_Objects.size()]);
    }
    return bOk;
}

// ---- The stage ----

inline std::vector<Bytes> R5StageSeeds(CKwnWorld&)
{
    SKwnR5Structure o;
    std::vector<Bytes> seeds;
    for (uint32_t u32Count : {0u, 1u, 8u})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            CGuid const guid{{5, 6, 7, 8}};
            std::vector<IKSerializable*> const helmets = {&o.m_aHelmets[0], &o.m_aHelmets[1]};
            return KwnR5Common(f, "stage") && KWriteReference(f, &o.m_Structure) && KwnR5Put32(f, 2) &&
                   guid.Save(f) == 1 && KwnR5List(f, u32Count, {&o.m_Module}) &&
                   KwnR5List(f, u32Count, {&o.m_Spawn}) &&
                   // The base's level part.
                   KwnR5List(f, u32Count, {&o.m_Module}) && KwnR5List(f, 0, {&o.m_Spawn}) &&
                   KWriteReference(f, nullptr) &&
                   // The game's lists and the name text, then the level's.
                   KwnR5List(f, u32Count, helmets) && KwnR5List(f, u32Count, {&o.m_Video}) &&
                   KwnR5List(f, u32Count, {&o.m_Area}) && KwnR5Put32(f, 0x1234) && KwnR5List(f, u32Count, helmets) &&
                   KwnR5List(f, u32Count, {&o.m_Video}) && KwnR5List(f, u32Count, {&o.m_Area});
        }));
    }
    return seeds;
}

inline int ReadR5Stage(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Structure o;
    CKR5GameStage stage;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return stage.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        bool const bPresent = true;
        o.m_Structure.m_aStages.Add(&stage);
        o.m_Structure.GetNbDiamondHelmet(&bPresent);
        o.m_Structure.GetNbVideo(nullptr);
        o.m_Structure.GetNbShoppingArea(&bPresent);
        o.m_Structure.ExtGetDiamondHelmetCurrentNb();
        stage.RecursiveRegistration(eSerializationSaveSlots);
        stage.DestroyLevelData();
        o.m_Structure.m_aStages.m_u32Count = 0;
    }
    stage.Destroy();
    return iResult;
}

// ---- The game state ----

// Its whole level record: the base's common block, game-data part and level
// part, then ours: the game-data part with the combo flags, then the level
// entries, one of them a helmet the game-data part listed (its flag skipped
// to its end position).
inline std::vector<Bytes> R5StateSeeds(CKwnWorld&)
{
    SKwnR5Structure o;
    std::vector<Bytes> seeds;
    for (uint32_t u32Combos : {0u, 3u, 5u})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            bool bOk = KwnR5Common(f, "state") && KWriteReference(f, &o.m_Structure) && KWriteReference(f, &o.m_Spawn) &&
                       KwnR5Put32(f, 1) && KWriteReference(f, &o.m_Stage) && KwnR5Put8(f, 1) && KwnR5Put32(f, 1) &&
                       KWriteReference(f, &o.m_Module) && KwnR5Put8(f, 0) &&
                       // The base's level entries: none.
                       KwnR5Put32(f, 0) && KwnR5Put32(f, 0) &&
                       // Helmets, videos, areas with their flags.
                       KwnR5Put32(f, 1) && KWriteReference(f, &o.m_aHelmets[0]) && KwnR5Put8(f, 1) &&
                       KwnR5Put32(f, 1) && KWriteReference(f, &o.m_Video) && KwnR5Put8(f, 0) && KwnR5Put32(f, 1) &&
                       KWriteReference(f, &o.m_Area) && KwnR5Put8(f, 1) && KwnR5Put32(f, 250) &&
                       KwnR5Put32(f, u32Combos);
            for (uint32_t u = 0; u < u32Combos && bOk; ++u)
            {
                bOk = KwnR5Put8(f, uint8_t(u & 1));
            }
            bOk = bOk && KwnR5Put32(f, 0);
            for (unsigned u = 0; u < CKR5GameStructure::c_uPostCardCount && bOk; ++u)
            {
                bOk = KwnR5Put8(f, uint8_t(u % 2));
            }
            // The level entries: the listed helmet, then a new one.
            bOk = bOk && KwnR5Put32(f, 2) &&
                  KWriteReference(f, &o.m_aHelmets[0]);
            int const iEnd = f->Tell() + 4 + 1;
            bOk = bOk && KwnR5Put32(f, uint32_t(iEnd)) && KwnR5Put8(f, 0) && KWriteReference(f, &o.m_aHelmets[1]);
            int const iNext = f->Tell() + 4 + 1;
            return bOk && KwnR5Put32(f, uint32_t(iNext)) && KwnR5Put8(f, 1) && KwnR5Put32(f, 0) && KwnR5Put32(f, 0);
        }));
    }
    return seeds;
}

inline int ReadR5State(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Structure o;
    CKR5GameState state;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return state.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        state.PostLoad(eSerializationLevel);
        state.m_pStructure = &o.m_Structure;
        state.ExtGetDiamondHelmetCurrentNb();
        state.CopyFromStructure();
        state.ApplyToStructure();
        CKTestMemFile out;
        state.Save(&out, eSerializationSaveSlots);
        state.RemoveGameStage(0);
        state.DestroyLevelData();
    }
    state.Destroy();
    return iResult;
}

// The memory-card record of a state listing one stage, one module, two
// helmets, a video and an area.
inline std::vector<Bytes> R5StateSaveSeeds(CKwnWorld&)
{
    SKwnR5Structure o;
    CKR5GameState state;
    o.Prepare(state);
    state.m_pSpawnPoint = &o.m_Spawn;
    state.m_uHelmets = 77;
    state.m_fPlayTime = 3.5f;
    state.m_vDiamondHelmetDone[1] = 1;
    state.m_vShoppingAreaSeen[0] = 1;
    std::vector<Bytes> seeds = {KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        return state.Save(f, eSerializationSaveSlots) == 1;
    })};
    state.m_pSpawnPoint = nullptr;
    seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
        return state.Save(f, eSerializationSaveSlots) == 1;
    }));
    return seeds;
}

inline int ReadR5StateSave(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Structure o;
    CKR5GameState state;
    o.Prepare(state);
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return state.Load(f, eSerializationSaveSlots); }, &o.m_Table);
    if (iResult == 1)
    {
        state.ApplyToStructure();
        CKTestMemFile out;
        state.Save(&out, eSerializationSaveSlots);
    }
    state.Destroy();
    return iResult;
}

// ---- The spawn point ----

inline std::vector<Bytes> R5SpawnSeeds(CKwnWorld&)
{
    SKwnR5Structure o;
    std::vector<Bytes> seeds;
    for (uint8_t u8Pairs : {uint8_t(0), uint8_t(3), uint8_t(5)})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            uint8_t const au8Beacons[12] = {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4};
            bool bOk = KwnR5Common(f, "spawn") && KWriteReference(f, &o.m_Stage) && KwnR5Put32(f, 1) &&
                       KwnR5Put32(f, 0xFFFFFFFF) && KWriteReference(f, nullptr) && KwnR5Put32(f, 0) &&
                       f->Write(au8Beacons, 12) == 12 && KwnR5Put8(f, u8Pairs);
            for (uint8_t u = 0; u < u8Pairs && bOk; ++u)
            {
                bOk = KwnR5Put8(f, u) && KwnR5Put8(f, uint8_t(u + 1));
            }
            return bOk && KWriteReference(f, u8Pairs == 3 ? &o.m_Module : nullptr);
        }));
    }
    return seeds;
}

inline int ReadR5Spawn(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Structure o;
    CKR5SpawnPoint spawn;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return spawn.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        for (unsigned char u8Hero = 0; u8Hero < 4; ++u8Hero)
        {
            spawn.ExtGetHeroInitialState(u8Hero);
        }
        spawn.HasCameraPosition();
        spawn.DestroyLevelData();
    }
    spawn.Destroy();
    return iResult;
}

// ---- The collectables and the game's module ----

// Their game records (type 1, as the game file gives them), the helmet's
// level record too (the whole game record first, for a helmet only its
// level knows). Seeds name the right classes and the wrong ones (read as
// none); an accepted object is asked what the game asks of it.
inline std::vector<Bytes> R5HelmetSeeds(CKwnWorld&)
{
    SKwnR5Structure o;
    std::vector<Bytes> seeds;
    for (IKSerializable* pOwner : {static_cast<IKSerializable*>(&o.m_Stage), static_cast<IKSerializable*>(&o.m_Video)})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return KwnR5Common(f, "helmet") && KwnR5Put32(f, 17) && KWriteReference(f, pOwner);
        }));
    }
    return seeds;
}

inline int ReadR5Helmet(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Structure o;
    CKR5DiamondHelmet helmet;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return helmet.Load(f, eSerializationGame); }, &o.m_Table);
    if (iResult == 1)
    {
        helmet.GetMatchesThisLevel();
        helmet.ExtCatched();
        helmet.ApplyGameStateToLevel();
    }
    helmet.Destroy();
    return iResult;
}

inline std::vector<Bytes> R5HelmetLevelSeeds(CKwnWorld&)
{
    SKwnR5Structure o;
    std::vector<Bytes> seeds;
    for (uint32_t u32Beacon : {0x00000000u, 0x03020100u, 0xFFFFFFFFu})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return KwnR5Common(f, "helmet") && KwnR5Put32(f, 17) && KWriteReference(f, &o.m_Stage) &&
                   KwnR5Put32(f, u32Beacon) && KwnR5Put32(f, u32Beacon == 0 ? 1 : 0) &&
                   (u32Beacon != 0 || KWriteReference(f, nullptr));
        }));
    }
    return seeds;
}

inline int ReadR5HelmetLevel(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Structure o;
    CKR5DiamondHelmet helmet;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return helmet.Load(f, eSerializationLevel); }, &o.m_Table);
    if (iResult == 1)
    {
        helmet.PostLoad(eSerializationLevel);
        o.m_Stage.m_vDiamondHelmets.Add(&helmet);
        CKBeaconAccessor accessor = helmet.m_BeaconAccessor;
        o.m_Stage.GetDiamondHelmet(accessor);
        helmet.ExtCatched();
        o.m_Stage.ApplyGameStateToLevel();
        o.m_Stage.m_vDiamondHelmets.m_u32Count = 0;
        helmet.DestroyLevelData();
    }
    helmet.Destroy();
    return iResult;
}

inline std::vector<Bytes> R5ModuleSeeds(CKwnWorld&)
{
    SKwnR5Structure o;
    std::vector<Bytes> seeds;
    for (uint8_t u8Progress : {uint8_t(0), uint8_t(1), uint8_t(0xFF)})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return KwnR5Common(f, "module") && KWriteReference(f, &o.m_Stage) && KwnR5Put8(f, u8Progress);
        }));
    }
    return seeds;
}

inline int ReadR5Module(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Structure o;
    CKR5GameModule module;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return module.Load(f, eSerializationGame); }, &o.m_Table);
    if (iResult == 1)
    {
        module.m_u32Flags |= c_u32GameObjectResident;
        o.m_Stage.m_aModules.Add(&module);
        o.m_Stage.GetCountForProgressModuleTotalNb();
        o.m_Stage.GetCountForProgressModuleCurrentNb();
        o.m_Stage.m_aModules.m_u32Count = 0;
    }
    module.Destroy();
    return iResult;
}

inline std::vector<Bytes> R5VideoSeeds(CKwnWorld&)
{
    SKwnR5Structure o;
    std::vector<Bytes> seeds;
    // No video object in the table: the first reference names another class (read as none) or nothing.
    for (IKSerializable* pVideo : {static_cast<IKSerializable*>(&o.m_Area), static_cast<IKSerializable*>(nullptr)})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return KwnR5Common(f, "video") && KWriteReference(f, pVideo) && KWriteReference(f, &o.m_Stage) &&
                   KwnR5Put32(f, 3);
        }));
    }
    return seeds;
}

inline int ReadR5Video(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Structure o;
    CKR5Video video;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return video.Load(f, eSerializationGame); }, &o.m_Table);
    if (iResult == 1)
    {
        video.GetMatchesThisLevel();
        video.MessageProc(CKR5Video::c_u16MsgPlayAndUnlock, nullptr);
        video.MessageProc(CKR5Video::c_u16MsgUnlock, nullptr);
        o.m_Stage.m_vVideos.Add(&video);
        o.m_Stage.SetVideoUnlocked(video.m_pVideo);
        o.m_Stage.ApplyGameStateToLevel();
        o.m_Stage.m_vVideos.m_u32Count = 0;
    }
    video.Destroy();
    return iResult;
}

inline std::vector<Bytes> R5AreaSeeds(CKwnWorld&)
{
    SKwnR5Structure o;
    std::vector<Bytes> seeds;
    for (IKSerializable* pOwner : {static_cast<IKSerializable*>(&o.m_Stage), static_cast<IKSerializable*>(&o.m_Structure)})
    {
        seeds.push_back(KwnWrittenWithHandles(o.m_Table, [&](IKFile* f) {
            return KwnR5Common(f, "area") && KWriteReference(f, pOwner);
        }));
    }
    return seeds;
}

inline int ReadR5Area(CKwnWorld& a_W, Bytes const& a_Input)
{
    SKwnR5Structure o;
    CKR5ShoppingArea area;
    int const iResult =
        KwnReadWithStream(a_W, a_Input, [&](IKFile* f) { return area.Load(f, eSerializationGame); }, &o.m_Table);
    if (iResult == 1)
    {
        area.GetMatchesThisLevel();
        area.MessageProc(CKR5Video::c_u16MsgPlayAndUnlock, nullptr);
    }
    area.Destroy();
    return iResult;
}
}  // namespace kwnmalformed
