// One level of the game, loaded by the loading manager from ".KWN" files
// written for it (the game file's manager, structure, six players, stage,
// new-game state and spawn point; the level file's manager record), run
// for 120 frames at 30 frames a second: a usable object offers its action
// from frame 10, a cinematic with black bands runs frames 40 to 50, the
// level logic sends the end of the game at frame 80, a hit of 5 lands at
// frame 100. The trace (the frames in which the usable object is asked and
// its answer, the contextual value's text variable, the names the host
// hears, the state switches, health and shield) must equal the reviewed
// golden file beside this test.
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Common/Kernel/qFile_testutil.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5Player.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CKSrvCinematic.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestLevel.h"
#include "K/KCore/KTestLoading.h"
#include "K/KServices/KServiceCinematic/CKCinematicScene.h"

char const* qTestSourceDir();

namespace
{
constexpr uint32_t c_u32R5ScriptLevel = 1;
constexpr uint32_t c_u32R5ScriptSector = 2;
constexpr uint32_t c_u32R5ScriptValueVariable = 7;  // the text variable the game file gives text id 11
CGuid const c_oR5ScriptLevelGuid{{0x5C, 0x1, 0, 0}};

class CR5ScriptClock : public IKTime
{
public:
    CR5ScriptClock() { m_i32State = eRunning; }
    double KGetExactTime() const override { return 0.0; }
    int Initialize() override { return 1; }
    void Destroy() override {}
    void Step(float a_fDelta)
    {
        for (int i = 0; i < 3; ++i)
        {
            m_afDeltas[i] = a_fDelta;
            m_afTotals[i] += a_fDelta;
        }
    }
};

// The loading world's host, also hearing the game manager's messages by name.
class CR5ScriptHost : public CKTestLevelHost
{
public:
    void OnGameManagerMessage(char const* a_szName) override { m_Names.push_back(a_szName); }
    std::vector<std::string> m_Names;
};

class CR5ScriptUsable : public TKTestClass<12, 1560, IKSerializable>
{
public:
    unsigned MessageProc(unsigned short a_u16Id, void* a_pData) override
    {
        if (a_u16Id == CKR5GameManager::c_u16MsgContextualAction)
        {
            auto* pPair = static_cast<int32_t*>(a_pData);
            pPair[0] = 3;
            pPair[1] = 42;
            m_bAsked = true;
        }
        return 0;
    }
    bool m_bAsked = false;
};

bool R5ScriptPut32(IKFile* a_pFile, uint32_t a_u32)
{
    return a_pFile->Write(&a_u32, 4) == 4;
}

bool R5ScriptPutMany32(IKFile* a_pFile, unsigned a_uCount, uint32_t a_u32)
{
    bool bOk = true;
    for (unsigned u = 0; u < a_uCount && bOk; ++u)
    {
        bOk = R5ScriptPut32(a_pFile, a_u32);
    }
    return bOk;
}

// A game object's common part: name and flags.
bool R5ScriptNamed(IKFile* a_pFile, char const* a_szName)
{
    auto const i16Length = static_cast<int16_t>(std::strlen(a_szName));
    uint32_t const u32Flags = c_u32GameObjectResident;
    return a_pFile->Write(&i16Length, 2) == 2 &&
           a_pFile->Write(a_szName, static_cast<unsigned>(i16Length)) == static_cast<unsigned>(i16Length) &&
           a_pFile->Write(&u32Flags, 4) == 4;
}

// The game file: the game's manager (its new-game state, the stage in
// entry 1 of the level stages, entry 0 empty so the level plays; text id 11
// on variable 7), its structure, six players, the stage of level 1 with a
// module and a spawn point in sector 2, and the new-game state naming that
// spawn point.
kwn::Bytes R5ScriptGameFile()
{
    CKR5GameManager manager;
    CKR5GameStructure structure;
    CKR5Player players[6];
    CKR5GameStage stage;
    CKR5GameState initial;
    CKGameModule module;
    CKR5SpawnPoint spawn;
    stage.m_oGuid = CGuid{{0x5C, 0x11, 0, 0}};
    initial.m_oGuid = CGuid{{0x5C, 0x12, 0, 0}};
    module.m_oGuid = CGuid{{0x5C, 0x13, 0, 0}};
    spawn.m_oGuid = CGuid{{0x5C, 0x14, 0, 0}};
    IKGameManager* pManager = &manager;
    auto Manager = [&](IKFile* f) {
        IKSerializable* apStages[CKR5GameManager::c_uLevelStageCount] = {};
        apStages[1] = &stage;
        IKSerializable* apNone[CKR5GameManager::c_uChapterCount + 11 + 1] = {};
        bool bOk = R5ScriptPut32(f, 0) && R5ScriptPut32(f, 0) && KWriteReference(f, &initial) &&
                   KWriteReference(f, nullptr) && KWriteReference(f, nullptr) &&
                   KWriteReferences(f, apNone, CKR5GameManager::c_uChapterCount) &&
                   KWriteReferences(f, apStages, CKR5GameManager::c_uLevelStageCount) &&
                   KWriteReferences(f, apNone, 11 + 1);
        for (uint32_t u = 0; u < CKR5GameManager::c_uTextIdCount; ++u)
        {
            bOk = bOk && R5ScriptPut32(f, u == CKR5GameManager::c_uTextIdContextualValue ? c_u32R5ScriptValueVariable
                                                                                          : 15);
        }
        return bOk && R5ScriptPut32(f, 0) && KWriteReference(f, nullptr) && R5ScriptPutMany32(f, 3 + 4 + 7, 0) &&
               KWriteReference(f, nullptr) && R5ScriptPutMany32(f, 9, 0) && R5ScriptPutMany32(f, (24 + 56) / 4, 0);
    };
    kwn::SGameRun playerRun{CKR5Player::c_uClassType, CKR5Player::c_uClassID, false, {}};
    for (CKR5Player& rPlayer : players)
    {
        playerRun.m_Objects.push_back({&rPlayer, [&initial](IKFile* f) { return KWriteReference(f, &initial); }});
    }
    return kwn::GameFile(
        CKR5GameManager::c_uClassID,
        {{CKR5GameManager::c_uClassType, CKR5GameManager::c_uClassID, false, {{pManager, Manager}}},
         {CKR5GameStructure::c_uClassType, CKR5GameStructure::c_uClassID, false,
          {{&structure, [&](IKFile* f) {
                return KWriteReference(f, pManager) && KWriteReference(f, &initial) && R5ScriptPut32(f, 1) &&
                       KWriteReference(f, &stage) && R5ScriptPut32(f, 1) && KWriteReference(f, &initial);
            }}}},
         playerRun,
         {CKR5GameStage::c_uClassType, CKR5GameStage::c_uClassID, true,
          {{&stage, [&](IKFile* f) {
                // The common stage's part, then no helmets, videos nor shopping areas, and no name text.
                return R5ScriptNamed(f, "STG_Script") && KWriteReference(f, &structure) &&
                       R5ScriptPut32(f, c_u32R5ScriptLevel) && c_oR5ScriptLevelGuid.Save(f) == 1 &&
                       R5ScriptPut32(f, 1) && KWriteReference(f, &module) && R5ScriptPut32(f, 1) &&
                       KWriteReference(f, &spawn) && R5ScriptPutMany32(f, 3 + 1, 0);
            }}}},
         {CKR5GameState::c_uClassType, CKR5GameState::c_uClassID, true,
          {{&initial, [&](IKFile* f) {
                uint8_t const u8Done = 0;
                uint8_t const au8PostCards[CKR5GameStructure::c_uPostCardCount] = {};
                // The common state's part, then no helmet, video nor area
                // entries, no helmets, no combos, the unused word, no post cards.
                return R5ScriptNamed(f, "initial") && KWriteReference(f, &structure) &&
                       KWriteReference(f, &spawn) && R5ScriptPut32(f, 1) && KWriteReference(f, &stage) &&
                       f->Write(&u8Done, 1) == 1 && R5ScriptPut32(f, 1) && KWriteReference(f, &module) &&
                       f->Write(&u8Done, 1) == 1 && R5ScriptPutMany32(f, 3 + 1 + 1 + 1, 0) &&
                       f->Write(au8PostCards, sizeof au8PostCards) == sizeof au8PostCards;
            }}}},
         {12, 205, true, {{&module, [&](IKFile* f) {
                               return R5ScriptNamed(f, "GameModule__Script") && KWriteReference(f, &stage);
                           }}}},
         {CKR5SpawnPoint::c_uClassType, CKR5SpawnPoint::c_uClassID, true,
          {{&spawn, [&](IKFile* f) {
                return R5ScriptNamed(f, "SpawnPoint_01Script") && KWriteReference(f, &stage) &&
                       R5ScriptPut32(f, c_u32R5ScriptSector);
            }}}}});
}

// The level files: the manager's level record (the common manager's five
// objects and trigger, its 29 items, the interface half's 996 bytes and 4
// references) and the level of three sectors under the stage's level GUID,
// with its two (empty) sector streams.
void R5ScriptPutLevel(kwn::CLoadingWorld& a_rW, IKGameManager& a_rManager, CKLevel& a_rLevel, CKSector (&a_raSectors)[3])
{
    kwn::SLevelClass manager(12, a_rManager.GetClassID(), 0);
    manager.m_Level.push_back({&a_rManager, [](IKFile* f) {
                                   IKSerializable* apNone[5] = {};
                                   bool bOk = KWriteReferences(f, apNone, 5) && R5ScriptPut32(f, 0);
                                   bOk = bOk && KWriteReferences(f, apNone, 3) && R5ScriptPutMany32(f, 3, 0) &&
                                         KWriteReferences(f, apNone, 3);
                                   float const afTimes[2] = {20.0f, 4.5f};
                                   bOk = bOk && f->Write(afTimes, 8) == 8 && R5ScriptPutMany32(f, 2 + 3 + 9, 0);
                                   bOk = bOk && KWriteReferences(f, apNone, 3) && R5ScriptPut32(f, 0) &&
                                         KWriteReference(f, nullptr) && R5ScriptPutMany32(f, 3, 0);
                                   int16_t const i16NoName = 0;
                                   bOk = bOk && f->Write(&i16NoName, 2) == 2 && f->Write(&i16NoName, 2) == 2 &&
                                         R5ScriptPutMany32(f, 24, 0);
                                   bOk = bOk && KWriteReference(f, nullptr) && R5ScriptPutMany32(f, 2, 0) &&
                                         KWriteReferences(f, apNone, 2) &&
                                         R5ScriptPutMany32(f, CKR5GameManager::c_uFUIMessageIdCount, 0);
                                   return bOk && KWriteReferences(f, apNone, 4);
                               }});
    kwn::SLevelClass sectors(12, 4);
    for (uint16_t u = 0; u < 3; ++u)
    {
        kwn::SSectorData data;
        data.m_u16Number = u;
        sectors.m_Level.push_back({&a_raSectors[u], kwn::SectorData(data)});
    }
    kwn::SLevelClass level(12, 5, 0);
    level.m_Level = {{&a_rLevel, kwn::LevelData({&a_raSectors[0], &a_raSectors[1], &a_raSectors[2]}, 1, 0,
                                                c_oR5ScriptLevelGuid)}};
    kwn::CLevelWriter writer({manager, sectors, level});
    a_rW.Put("LVL001\\LVL01.KWN", writer.Level());
    a_rW.Put("LVL001\\STR01_00.KWN", writer.Stream(0));
    a_rW.Put("LVL001\\STR01_01.KWN", writer.Stream(1));
}

// The loading world, the engine's current level and the host; what the
// test made is undone even when it stops early.
struct SR5ScriptWorld
{
    SR5ScriptWorld() { w.m_World.m_pPages->SetCurrentLevel(&level); }
    ~SR5ScriptWorld()
    {
        w.m_World.m_pPages->SetLocManager(nullptr);
        w.m_Loading.UnloadStream(-1);
        level.Destroy();
        w.m_World.m_pPages->SetCurrentLevel(nullptr);
        w.m_Loading.UnloadKGame();
        if (IKGameManager* pManager = w.m_World.m_pPages->GetKGameManager())
        {
            pManager->DestroyManager();
        }
    }
    kwn::CLoadingWorld w;
    CR5ScriptHost host;
    CKLevel level;
    CKSector aSectors[3];
};

TEST(CKR5GameManagerScript, OneLoadedLevelFor120FramesMatchesTheGoldenTrace)
{
    SR5ScriptWorld world;
    kwn::CLoadingWorld& w = world.w;
    CR5ScriptHost& host = world.host;
    w.Put("GAME.KWN", R5ScriptGameFile());
    ASSERT_EQ(w.m_Loading.ImportKGame(), 1);
    IKGameManager* pMade = w.m_World.m_pPages->GetKGameManager();
    ASSERT_TRUE(pMade && pMade->IsKindOfClass(CKR5GameManager::c_uIdent));
    auto& manager = *static_cast<CKR5GameManager*>(pMade);
    CKR5GameStructure* pStructure = manager.GetR5GameStructure();
    ASSERT_NE(pStructure, nullptr);
    ASSERT_NE(manager.m_apLevelStages[1], nullptr);
    R5ScriptPutLevel(w, manager, world.level, world.aSectors);
    // The engine starts the game: the new-game state's spawn point names
    // the level and its sector, and the level is loaded.
    EXPECT_EQ(manager.m_i32NumNextLevel, int32_t(c_u32R5ScriptLevel));
    EXPECT_EQ(manager.m_i32InitialSector, int32_t(c_u32R5ScriptSector));
    manager.StartGame();
    ASSERT_EQ(manager.m_i32CurrentLevel, int32_t(c_u32R5ScriptLevel));
    ASSERT_EQ(pStructure->GetCurrentLevelGameStage(), static_cast<CKGameStage*>(manager.m_apLevelStages[1]));

    SLocVar aVars[16] = {};
    CLocManager loc;
    loc.m_vVars = aVars;
    loc.m_ui32NbVars = 16;
    w.m_World.m_pPages->SetLocManager(&loc);
    CKSrvCinematic cinematics;
    CKCinematicScene scene;
    scene.m_u8BandFlags = CKCinematicScene::eBandsOn;
    cinematics.m_ppScenes = new CKCinematicScene*[1]{&scene};
    cinematics.m_u32SceneCount = 1;
    CR5ScriptUsable usable;
    CR5ScriptClock clock;

    // The loop starts the level; the profile then gives its stored health and shield.
    manager.Start();
    std::string sTrace = "start: level " + std::to_string(manager.m_i32CurrentLevel) + ", stage entry 1, state " +
                         std::to_string(manager.GetCurrentState()) + "\n";
    sTrace += "start: health " + std::to_string(pStructure->m_uPlayerHealth) + " shield " +
              std::to_string(pStructure->m_uPlayerShield) + " before the profile's\n";
    pStructure->ExtSetPlayerHealth(8);
    pStructure->ExtSetPlayerShield(3);
    uint8_t u8State = manager.GetCurrentState();
    uint32_t uVariable = 0;
    uint32_t uHealth = pStructure->m_uPlayerHealth;
    uint32_t uShield = pStructure->m_uPlayerShield;
    sTrace += "start: health " + std::to_string(uHealth) + " shield " + std::to_string(uShield) + "\n";
    for (unsigned uFrame = 0; uFrame < 120; ++uFrame)
    {
        std::string const sFrame = "frame " + std::to_string(uFrame) + ": ";
        clock.Step(1.0f / 30.0f);
        if (uFrame >= 10)
        {
            manager.m_pUsableObject = &usable;  // offered by the object each frame
        }
        scene.m_u16State = uFrame >= 40 && uFrame <= 50 ? CKCinematicScene::ePlaying : 0;
        if (uFrame == 40)
        {
            manager.MessageProc(0x0500, &scene);
        }
        if (uFrame == 80)
        {
            manager.MessageProc(0x266f, nullptr);
        }
        if (uFrame == 100)
        {
            sTrace += sFrame + "hit of 5\n";
            manager.ExtPlayerTakeDamage(5);
        }
        usable.m_bAsked = false;
        manager.Update(&clock);
        if (usable.m_bAsked)
        {
            sTrace += sFrame + "asked 0x2603: action 3, value 42\n";
        }
        if (aVars[c_u32R5ScriptValueVariable].m_u32Value != uVariable)
        {
            uVariable = aVars[c_u32R5ScriptValueVariable].m_u32Value;
            sTrace += sFrame + "text id 11: variable " + std::to_string(c_u32R5ScriptValueVariable) + " = " +
                      std::to_string(uVariable) + "\n";
        }
        for (std::string const& s : host.m_Names)
        {
            sTrace += sFrame + "host hears " + s + "\n";
        }
        host.m_Names.clear();
        if (manager.GetCurrentState() != u8State)
        {
            sTrace += sFrame + "state " + std::to_string(u8State) + " -> " +
                      std::to_string(manager.GetCurrentState()) + "\n";
            u8State = manager.GetCurrentState();
        }
        if (pStructure->m_uPlayerHealth != uHealth || pStructure->m_uPlayerShield != uShield)
        {
            uHealth = pStructure->m_uPlayerHealth;
            uShield = pStructure->m_uPlayerShield;
            sTrace += sFrame + "health " + std::to_string(uHealth) + " shield " + std::to_string(uShield) + "\n";
        }
    }
    for (unsigned u = 0; u < 16; ++u)
    {
        EXPECT_TRUE(u == c_u32R5ScriptValueVariable || aVars[u].m_u32Value == 0) << "variable " << u;
    }
    std::string const sGolden = std::string(qTestSourceDir()) + "/CKR5GameManagerScript_golden.txt";
    EXPECT_EQ(sTrace, qReferenceText(sGolden, sTrace)) << sGolden << " (Q_UPDATE_GOLDENS=1 writes it)";

    w.m_World.m_pPages->SetLocManager(nullptr);
    loc.m_vVars = nullptr;
    loc.m_ui32NbVars = 0;
}
}  // namespace
