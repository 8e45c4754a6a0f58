// A game file as a game starts from, written for the tests that load one:
// the manager (which makes the structure and the six players), a stage of
// level 0 with a module and a spawn point in sector 2, and the initial
// state naming that spawn point. Tests only.
#pragma once

#include <cstdint>
#include <cstring>

#include "K/KCore/CKGameModule.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/IKPlayer.h"
#include "K/KCore/KTestKwn.h"

namespace kwn
{
// Without the initial state when a_bInitial is false (such a file is refused
// after loading). The manager only names its class: nothing of it is written.
inline Bytes GameStructureFile(IKGameManager& a_rManager, bool a_bInitial)
{
    CKDefaultGameStructure structure;
    CKDefaultPlayer players[6];
    CKGameStage stage;
    CKGameState state;
    CKGameModule module;
    CKGameSpawnPoint spawn;
    IKGameManager* pManager = &a_rManager;
    auto Common = [](IKFile* f, char const* a_szName, uint32_t a_u32Flags) {
        auto const i16Length = static_cast<int16_t>(std::strlen(a_szName));
        return f->Write(&i16Length, 2) == 2 &&
               f->Write(a_szName, static_cast<unsigned>(i16Length)) == static_cast<unsigned>(i16Length) &&
               f->Write(&a_u32Flags, 4) == 4;
    };
    auto Put32 = [](IKFile* f, uint32_t a_u32) { return f->Write(&a_u32, 4) == 4; };
    SGameRun playerRun{12, 97, false, {}};
    for (CKDefaultPlayer& player : players)
    {
        playerRun.m_Objects.push_back({&player, [&](IKFile* f) { return KWriteReference(f, &state); }});
    }
    unsigned const uManagerId = a_rManager.GetClassID();
    return GameFile(
        uManagerId,
        {{12, uManagerId, false, {{pManager, [&](IKFile* f) { return Put32(f, 0); }}}},
         {12, 213, false, {{&structure, [&](IKFile* f) {
                                return KWriteReference(f, pManager) &&
                                       KWriteReference(f, a_bInitial ? &state : nullptr) && Put32(f, 1) &&
                                       KWriteReference(f, &stage) && Put32(f, 1) && KWriteReference(f, &state);
                            }}}},
         playerRun,
         {12, 202, true, {{&stage, [&](IKFile* f) {
                               CGuid const guid{{5, 6, 7, 8}};
                               return Common(f, "stage", c_u32GameObjectResident) && KWriteReference(f, &structure) &&
                                      Put32(f, 0) && guid.Save(f) == 1 && Put32(f, 1) &&
                                      KWriteReference(f, &module) && Put32(f, 1) && KWriteReference(f, &spawn);
                           }}}},
         {12, 203, true, {{&state, [&](IKFile* f) {
                               uint8_t const u8Done = 1;
                               return Common(f, "initial", c_u32GameObjectResident) &&
                                      KWriteReference(f, &structure) && KWriteReference(f, &spawn) && Put32(f, 1) &&
                                      KWriteReference(f, &stage) && f->Write(&u8Done, 1) == 1 && Put32(f, 1) &&
                                      KWriteReference(f, &module) && f->Write(&u8Done, 1) == 1;
                           }}}},
         {12, 205, true, {{&module, [&](IKFile* f) {
                               return Common(f, "module", c_u32GameObjectResident) && KWriteReference(f, &stage);
                           }}}},
         {12, 198, true, {{&spawn, [&](IKFile* f) {
                               return Common(f, "spawn", c_u32GameObjectResident) && KWriteReference(f, &stage) &&
                                      Put32(f, 2);
                           }}}}});
}
}  // namespace kwn
