// The game manager made from a game file by the loading manager: the file
// names the manager's class, the manager's initialisation makes the game's
// six players and its structure, and its game record (after the common
// manager's) and the interface half's are read from the file.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5Player.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/KTestLoading.h"

namespace
{
// The game file of KTestGameStructure.h's with the game's manager, structure
// and players: a stage of level 0 with a module and a spawn point in sector
// 2, the initial state naming it; the manager's record names no game states
// or stages of the game's classes (those come with their own records).
kwn::Bytes R5GameFile(bool a_bCutManager)
{
    // These objects only lend their addresses and GUIDs to the references and class records below.
    // The loader makes its own objects when it reads the bytes, so nothing here needs to outlive
    // the call that builds the file.
    CKR5GameManager manager;
    CKR5GameStructure structure;
    CKR5Player players[6];
    CKGameStage stage;
    CKGameState initial;
    CKGameModule module;
    CKGameSpawnPoint spawn;
    // The four GUIDs differ in their second word, 1 to 4, which keeps the stage, state, module and
    // spawn point apart. They are set before any record is written.
    stage.m_oGuid = CGuid{{0x7A, 1, 0, 0}};
    module.m_oGuid = CGuid{{0x7A, 3, 0, 0}};
    spawn.m_oGuid = CGuid{{0x7A, 4, 0, 0}};
    initial.m_oGuid = CGuid{{0x7A, 2, 0, 0}};
    // Writes the start shared by the stage, state, module and spawn point records: a 16-bit
    // length, the name without its terminating zero, then the flags. "initial" thus takes 2 + 7 +
    // 4 = 13 bytes. A short write gives false, which stops the && chain of the caller.
    auto Common = [](IKFile* f, char const* a_szName, uint32_t a_u32Flags) {
        auto const i16Length = static_cast<int16_t>(std::strlen(a_szName));
        return f->Write(&i16Length, 2) == 2 &&
               f->Write(a_szName, static_cast<unsigned>(i16Length)) == static_cast<unsigned>(i16Length) &&
               f->Write(&a_u32Flags, 4) == 4;
    };
    auto Put32 = [](IKFile* f, uint32_t a_u32) { return f->Write(&a_u32, 4) == 4; };
    // Writes the manager's record in reading order with running numbers, so that a field read too
    // early or too late shows up as a wrong value in the test. Any change of a count here shifts
    // every value after it.
    auto Manager = [&](IKFile* f) {
        bool bOk = Put32(f, 0) && Put32(f, 2) && Put32(f, 300) && Put32(f, 301);  // first level, two usable classes
        for (int i = 0; i < 3 + 9 + 11 + 11 + 1; ++i)  // states, spare, chapters, stages, loading videos, boot video
        {
            bOk = bOk && KWriteReference(f, nullptr);
        }
        for (uint32_t u = 0; u < 18; ++u)
        {
            bOk = bOk && Put32(f, 1000 + u);
        }
        // 55 comes back as m_uDiamondHelmetTextId and 63 as m_uShoppingQuestionTextId; the null
        // reference stands between them.
        bOk = bOk && Put32(f, 55) && KWriteReference(f, nullptr) && Put32(f, 61) && Put32(f, 62) && Put32(f, 63);
        // Eleven values, 70 to 80, of which the last seven fill m_auTipsBonusHitTextIds: 74 goes
        // to index 0 and 80 to index 6.
        for (uint32_t u = 0; u < 4 + 7; ++u)
        {
            bOk = bOk && Put32(f, 70 + u);
        }
        bOk = bOk && KWriteReference(f, nullptr);
        // Three captions of three values each, stored from the last to the first: 90 to 92 belong
        // to caption 2 and 96 to 98 to caption 0.
        for (uint32_t u = 0; u < 9; ++u)
        {
            bOk = bOk && Put32(f, 90 + u);
        }
        // Twenty values make the 80 bytes: 500 to 505 are the six m_aOutputConfigTextIds and 506
        // to 519 the fourteen m_aHitsTextIds. The cut record stops after 518, so just its last
        // four bytes are missing.
        for (uint32_t u = 0; u < (a_bCutManager ? 19u : 20u); ++u)  // the interface half's 24 + 56 bytes
        {
            bOk = bOk && Put32(f, 500 + u);
        }
        return bOk;
    };
    // The state refers to the structure, the spawn point, the stage and the module. The 1 before
    // the stage and the 1 before the module each match the single reference that follows.
    auto State = [&](IKFile* f) {
        uint8_t const u8Done = 1;
        return Common(f, "initial", c_u32GameObjectResident) && KWriteReference(f, &structure) &&
               KWriteReference(f, &spawn) && Put32(f, 1) && KWriteReference(f, &stage) && f->Write(&u8Done, 1) == 1 &&
               Put32(f, 1) && KWriteReference(f, &module) && f->Write(&u8Done, 1) == 1;
    };
    kwn::SGameRun playerRun{12, CKR5Player::c_uClassID, false, {}};
    // The six players share one run of their class, and each record holds nothing but a reference
    // to the initial state.
    for (CKR5Player& player : players)
    {
        playerRun.m_Objects.push_back({&player, [&](IKFile* f) { return KWriteReference(f, &initial); }});
    }
    // The references run in circles: the structure names the initial state and the state names the
    // structure. No order of the classes could put every target before its users, so a reference
    // may point to an object whose record comes later.
    return kwn::GameFile(
        CKR5GameManager::c_uClassID,
        {{12, CKR5GameManager::c_uClassID, false, {{&manager, Manager}}},
         {12, CKR5GameStructure::c_uClassID, false, {{&structure, [&](IKFile* f) {
                                                          return KWriteReference(f, &manager) &&
                                                                 KWriteReference(f, &initial) && Put32(f, 1) &&
                                                                 KWriteReference(f, &stage) && Put32(f, 1) &&
                                                                 KWriteReference(f, &initial);
                                                      }}}},
         playerRun,
         {12, 202, true, {{&stage, [&](IKFile* f) {
                               // This GUID is part of the stage's body and differs from the
                               // stage's own m_oGuid. The 0 written before it is the level number.
                               CGuid const guid{{5, 6, 7, 8}};
                               return Common(f, "stage", c_u32GameObjectResident) && KWriteReference(f, &structure) &&
                                      Put32(f, 0) && guid.Save(f) == 1 && Put32(f, 1) && KWriteReference(f, &module) &&
                                      Put32(f, 1) && KWriteReference(f, &spawn);
                           }}}},
         {12, 203, true, {{&initial, State}}},
         {12, 205, true, {{&module, [&](IKFile* f) {
                               return Common(f, "module", c_u32GameObjectResident) && KWriteReference(f, &stage);
                           }}}},
         {12, 198, true, {{&spawn, [&](IKFile* f) {
                               return Common(f, "spawn", c_u32GameObjectResident) && KWriteReference(f, &stage) &&
                                      Put32(f, 2);
                           }}}}});
}

TEST(CKR5GameManagerGameFile, TheLoaderMakesTheManagerItsPlayersAndStructureAndReadsItsRecord)
{
    kwn::CLoadingWorld w;
    w.Put("GAME.KWN", R5GameFile(false));
    ASSERT_EQ(w.m_Loading.ImportKGame(), 1);
    IKGameManager* pMade = w.m_World.m_pPages->GetKGameManager();
    ASSERT_NE(pMade, nullptr);
    ASSERT_TRUE(pMade->IsKindOfClass(CKR5GameManager::c_uIdent));
    auto* pManager = static_cast<CKR5GameManager*>(pMade);
    EXPECT_EQ(pManager->GetStateCount(), 13);
    ASSERT_NE(pManager->GetR5GameStructure(), nullptr);
    for (unsigned u = 0; u < 6; ++u)
    {
        // An assertion rather than an expectation, as the next two lines dereference the player.
        ASSERT_NE(pManager->GetPlayer(u), nullptr);
        EXPECT_TRUE(pManager->GetPlayer(u)->IsKindOfClass(CKR5Player::c_uIdent)) << u;
        EXPECT_EQ(pManager->GetPlayer(u)->m_pGameState, pManager->m_pGameStructure->m_pInitialGameState) << u;
    }
    EXPECT_EQ(pManager->m_u32PriorityCount, 2u);
    // Level and sector are not in the manager's record. The initial state names the spawn point,
    // whose record gives sector 2 and names the stage, whose record gives level 0.
    EXPECT_EQ(pManager->m_i32NumNextLevel, 0) << "the spawn point's stage";
    EXPECT_EQ(pManager->m_i32InitialSector, 2);
    EXPECT_EQ(pManager->m_auTextIds[0], 1000u);
    EXPECT_EQ(pManager->m_auTextIds[17], 1017u);
    EXPECT_EQ(pManager->m_uDiamondHelmetTextId, 55u);
    EXPECT_EQ(pManager->m_uShoppingQuestionTextId, 63u);
    EXPECT_EQ(pManager->m_auTipsBonusHitTextIds[6], 80u);
    EXPECT_EQ(pManager->m_aTipsBonusHelpCaptions[2].m_uTextId, 90u) << "the first caption of the file is the last";
    EXPECT_EQ(pManager->m_aTipsBonusHelpCaptions[0].m_uLastFrame, 98u);
    EXPECT_EQ(pManager->m_aOutputConfigTextIds[5], 505u);
    EXPECT_EQ(pManager->m_aHitsTextIds[13], 519u);
    EXPECT_EQ(pManager->m_pNewGameState, nullptr);
    // The manager is still used after the game is unloaded, so it is destroyed last, through the
    // pointer taken earlier.
    w.m_Loading.UnloadKGame();
    pManager->DestroyManager();
}

TEST(CKR5GameManagerGameFile, AManagerRecordCutShortFailsTheImport)
{
    kwn::CLoadingWorld w;
    w.Put("GAME.KWN", R5GameFile(true));
    // Kept to tell a manager made by the failed import from one that was there before; only a new
    // one is cleaned up below.
    IKGameManager* pBefore = w.m_World.m_pPages->GetKGameManager();
    EXPECT_NE(w.m_Loading.ImportKGame(), 1);
    IKGameManager* pAfter = w.m_World.m_pPages->GetKGameManager();
    if (pAfter && pAfter != pBefore)
    {
        w.m_Loading.UnloadKGame();
        pAfter->DestroyManager();
    }
}
// The level the manager loads first: the manager's level record (the
// common manager's five objects and trigger, its 29 items, the interface
// half's 996 bytes and 4 references) read from a level file over the game.
kwn::Bytes R5LevelFile(IKGameManager& a_rManager)
{
    auto Put32 = [](IKFile* f, uint32_t a_u32) { return f->Write(&a_u32, 4) == 4; };
    kwn::SLevelClass manager(12, a_rManager.GetClassID(), 0);
    // Put32 captures nothing and is taken by copy, so the stored writer does not depend on this
    // function's local lambda.
    manager.m_Level.push_back({&a_rManager, [Put32](IKFile* f) {
                                   IKSerializable* apNone[5] = {};
                                   bool bOk = KWriteReferences(f, apNone, 5) && Put32(f, 0);  // the common manager's
                                   bOk = bOk && KWriteReferences(f, apNone, 3) && Put32(f, 0) && Put32(f, 0) &&
                                         Put32(f, 0) && KWriteReferences(f, apNone, 3);
                                   // The two floats come back as m_fAttractDelay and
                                   // m_fPressStartDuration, and the 12 after them as
                                   // m_au32LevelKept[1].
                                   float const afTimes[2] = {20.0f, 4.5f};
                                   bOk = bOk && f->Write(afTimes, 8) == 8 && Put32(f, 11) && Put32(f, 12);
                                   bOk = bOk && Put32(f, 0) && Put32(f, 0) && Put32(f, 0);  // demo, logo videos, textures
                                   // Nine values, 30 to 38, for m_auChapterTitleTextIds; index 8
                                   // gets 38.
                                   for (uint32_t u = 0; u < 9; ++u)
                                   {
                                       bOk = bOk && Put32(f, 30 + u);
                                   }
                                   bOk = bOk && KWriteReferences(f, apNone, 3) && Put32(f, 0) &&
                                         KWriteReference(f, nullptr) && Put32(f, 41) && Put32(f, 42) && Put32(f, 43);
                                   // Two empty names: a 16-bit length of zero with no characters
                                   // after it.
                                   int16_t const i16NoName = 0;
                                   bOk = bOk && f->Write(&i16NoName, 2) == 2 && f->Write(&i16NoName, 2) == 2;
                                   // Each of the 24 postcard costs is five times its index, so
                                   // index 23 holds 115.
                                   for (uint32_t u = 0; u < 24; ++u)
                                   {
                                       bOk = bOk && Put32(f, 5 * u);
                                   }
                                   bOk = bOk && KWriteReference(f, nullptr) && Put32(f, 0) && Put32(f, 0) &&
                                         KWriteReferences(f, apNone, 2);
                                   // The 996 bytes are 249 values of four bytes, each seven times
                                   // its index; the last, index 248, is 1736.
                                   for (uint32_t u = 0; u < CKR5GameManager::c_uFUIMessageIdCount; ++u)
                                   {
                                       bOk = bOk && Put32(f, 7 * u);
                                   }
                                   return bOk && KWriteReferences(f, apNone, 4);
                               }});
    return kwn::CLevelWriter({manager}).Level();
}

TEST(CKR5GameManagerGameFile, TheFirstLevelFileGivesTheManagerItsLevelRecord)
{
    kwn::CLoadingWorld w;
    w.Put("GAME.KWN", R5GameFile(false));
    ASSERT_EQ(w.m_Loading.ImportKGame(), 1);
    auto* pManager = static_cast<CKR5GameManager*>(w.m_World.m_pPages->GetKGameManager());
    ASSERT_TRUE(pManager && pManager->IsKindOfClass(CKR5GameManager::c_uIdent));
    pManager->m_vDemoVideos.Free();  // made again by the record, with room for one
    // The game must be imported first, since the level file is written for the live manager and
    // its class ID. The path is the one for level 0, which the import left as the next level.
    w.Put("LVL000\\LVL00.KWN", R5LevelFile(*pManager));
    ASSERT_TRUE(pManager->LoadNextLevel());
    EXPECT_EQ(pManager->m_i32CurrentLevel, 0);
    EXPECT_EQ(pManager->m_fAttractDelay, 20.0f);
    EXPECT_EQ(pManager->m_fPressStartDuration, 4.5f);
    EXPECT_EQ(pManager->m_au32LevelKept[1], 12u);
    EXPECT_EQ(pManager->m_vDemoVideos.m_u32Count, 0u);
    // The record holds no demo videos, yet the vector is made with room for one, so count and
    // capacity differ.
    EXPECT_EQ(pManager->m_vDemoVideos.m_u32Capacity, 1u);
    EXPECT_EQ(pManager->m_auChapterTitleTextIds[8], 38u);
    EXPECT_EQ(pManager->m_auPostCardTextIds[2], 43u);
    EXPECT_EQ(pManager->m_auPostCardCosts[23], 115u);
    EXPECT_EQ(pManager->m_aFUIMessageIds[248], 7u * 248);
    EXPECT_EQ(pManager->m_pFlashInGame, nullptr);
    // Taken down in the reverse order of loading: the level's stream, then the game, then the
    // manager.
    w.m_Loading.UnloadStream(-1);
    w.m_Loading.UnloadKGame();
    pManager->DestroyManager();
}
}  // namespace
