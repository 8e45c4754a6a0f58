// A game file as a game starts from, written for the tests that load one:
// the manager (which makes the structure and the six players), a stage of
// one level with a module and a spawn point in sector 2, and the initial
// state naming that spawn point; and the level a game save is written over.
// Tests and the program's sample content only.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "K/KCore/CKGameModule.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/IKPlayer.h"
#include "K/KCore/KTestKwn.h"

namespace kwn
{
// Without the initial state when a_bInitial is false (such a file is refused
// after loading). With a_bPlayerStates each player has a state of its own,
// else all six share the initial one. The stage names level a_i32Level. The
// manager only names its class: nothing of it is written.
inline Bytes GameStructureFile(IKGameManager& a_rManager, bool a_bInitial, bool a_bPlayerStates = false,
                               int32_t a_i32Level = 0)
{
    CKDefaultGameStructure structure;
    CKDefaultPlayer players[6];
    CKGameStage stage;
    CKGameState states[7];  // the initial one, then the players' own
    CKGameModule module;
    CKGameSpawnPoint spawn;
    // Distinct GUIDs: a level names these objects by them.
    stage.m_oGuid = CGuid{{0x6A, 1, 0, 0}};
    module.m_oGuid = CGuid{{0x6A, 3, 0, 0}};
    spawn.m_oGuid = CGuid{{0x6A, 4, 0, 0}};
    for (uint32_t u = 0; u < 7; ++u)
    {
        states[u].m_oGuid = CGuid{{0x6A, 2, u, 0}};
    }
    CKGameState& initial = states[0];
    IKGameManager* pManager = &a_rManager;
    auto Common = [](IKFile* f, char const* a_szName, uint32_t a_u32Flags) {
        auto const i16Length = static_cast<int16_t>(std::strlen(a_szName));
        return f->Write(&i16Length, 2) == 2 &&
               f->Write(a_szName, static_cast<unsigned>(i16Length)) == static_cast<unsigned>(i16Length) &&
               f->Write(&a_u32Flags, 4) == 4;
    };
    auto Put32 = [](IKFile* f, uint32_t a_u32) { return f->Write(&a_u32, 4) == 4; };
    // A state of the stage and the module, both done.
    auto State = [&](char const* a_szName) {
        return [&, a_szName](IKFile* f) {
            uint8_t const u8Done = 1;
            return Common(f, a_szName, c_u32GameObjectResident) && KWriteReference(f, &structure) &&
                   KWriteReference(f, &spawn) && Put32(f, 1) && KWriteReference(f, &stage) &&
                   f->Write(&u8Done, 1) == 1 && Put32(f, 1) && KWriteReference(f, &module) &&
                   f->Write(&u8Done, 1) == 1;
        };
    };
    SGameRun playerRun{12, 97, false, {}};
    SGameRun stateRun{12, 203, true, {{&initial, State("initial")}}};
    for (unsigned u = 0; u < 6; ++u)
    {
        CKGameState* pState = a_bPlayerStates ? &states[u + 1] : &initial;
        playerRun.m_Objects.push_back({&players[u], [pState](IKFile* f) { return KWriteReference(f, pState); }});
        if (a_bPlayerStates)
        {
            stateRun.m_Objects.push_back({pState, State("player")});
        }
    }
    unsigned const uManagerId = a_rManager.GetClassID();
    return GameFile(
        uManagerId,
        {{12, uManagerId, false, {{pManager, [&](IKFile* f) { return Put32(f, 0); }}}},
         {12, 213, false, {{&structure, [&](IKFile* f) {
                                return KWriteReference(f, pManager) &&
                                       KWriteReference(f, a_bInitial ? &initial : nullptr) && Put32(f, 1) &&
                                       KWriteReference(f, &stage) && Put32(f, 1) && KWriteReference(f, &initial);
                            }}}},
         playerRun,
         {12, 202, true, {{&stage, [&](IKFile* f) {
                               CGuid const guid{{5, 6, 7, 8}};
                               return Common(f, "stage", c_u32GameObjectResident) && KWriteReference(f, &structure) &&
                                      Put32(f, uint32_t(a_i32Level)) && guid.Save(f) == 1 && Put32(f, 1) &&
                                      KWriteReference(f, &module) && Put32(f, 1) && KWriteReference(f, &spawn);
                           }}}},
         stateRun,
         {12, 205, true, {{&module, [&](IKFile* f) {
                               return Common(f, "module", c_u32GameObjectResident) && KWriteReference(f, &stage);
                           }}}},
         {12, 198, true, {{&spawn, [&](IKFile* f) {
                               return Common(f, "spawn", c_u32GameObjectResident) && KWriteReference(f, &stage) &&
                                      Put32(f, 2);
                           }}}}});
}

// The level a game save is written over and read back on, for a manager
// loaded from a file of player states: a save writes objects by their handles
// in the loaded level, so it lists the manager and the players (found in the
// game) and their states and the spawn point (named by GUID), with no level
// data of their own.
inline Bytes GameSaveLevel(IKGameManager& a_rLoaded)
{
    auto Put32 = [](IKFile* f, uint32_t a_u32) { return f->Write(&a_u32, 4) == 4; };
    SLevelClass manager(12, a_rLoaded.GetClassID(), 0);
    manager.m_Level.push_back({&a_rLoaded, [](IKFile* f) {
                                   IKSerializable* apNone[5] = {};
                                   uint32_t const u32NoTriggers = 0;
                                   return KWriteReferences(f, apNone, 5) && f->Write(&u32NoTriggers, 4) == 4;
                               }});
    SLevelClass players(12, 97, 0);
    SLevelClass states(12, 203, 1, 1, 0);
    SLevelClass spawns(12, 198, 1, 1, 0);
    for (unsigned u = 0; u < 6; ++u)
    {
        IKPlayer* pPlayer = a_rLoaded.GetPlayer(u);
        players.m_Level.push_back({pPlayer, [](IKFile*) { return true; }});
        // No stage nor module entries of the level.
        states.m_GuidObjects.push_back({pPlayer->m_pGameState, [Put32](IKFile* f) { return Put32(f, 0) && Put32(f, 0); }});
    }
    // Its camera beacon, no effect data, no triggers.
    spawns.m_GuidObjects.push_back({a_rLoaded.GetCurrentGameSpawnPoint(), [Put32](IKFile* f) {
                                        return Put32(f, 0) && KWriteReference(f, nullptr) && Put32(f, 0);
                                    }});
    return CLevelWriter({manager, players, states, spawns}).Level();
}
}  // namespace kwn
