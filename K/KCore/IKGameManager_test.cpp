// The default game manager on loaded data: a game file made by the harness's
// writer chooses the first level, the manager loads it, levels change
// between frames, failed imports included, and a game save written over a
// level reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "K/KCore/CTriggerStarter.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestKwnMalformed.h"

namespace
{
// A manager whose leader stands where the level's second object says, as
// the game's own managers find the hero group there; it counts the asks.
class CLeaderGameManager : public kwnmalformed::CKwnGameManager
{
public:
    static constexpr unsigned c_uId = 1002;
    unsigned GetClassID() const override { return c_uId; }
    CVector3 GetLeaderPosition() override
    {
        ++m_iLeaderAsks;
        auto const* pLeader = dynamic_cast<kwn::CItem const*>(m_apLevelObjects[1]);
        return pLeader ? CVector3(static_cast<float>(pLeader->m_u32Value), 0.0f, 0.0f) : g_nullVector;
    }
    int m_iLeaderAsks = 0;
};

class CGameManagerLevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kwnmalformed::CKwnGameManager named;
        CLeaderGameManager leader;
        m_W.Put("GAME.KWN", kwn::GameStructureFile(m_bLeader ? static_cast<IKGameManager&>(leader) : named, true,
                                                   m_bPlayerStates));
        m_pBefore = m_W.m_World.m_pPages->GetKGameManager();
        ASSERT_EQ(m_W.m_Loading.ImportKGame(), 1);
        m_pManager = m_W.m_World.m_pPages->GetKGameManager();
        ASSERT_NE(m_pManager, m_pBefore);
        // Levels 0 and 1 are the harness's level.
        m_W.Put("LVL000\\LVL00.KWN", m_W.Writer().Level());
        m_W.Put("LVL001\\LVL01.KWN", m_W.Writer().Level());
        m_W.m_RecordingGraphic.m_Calls.clear();
        m_W.m_Host.m_Events.clear();
    }
    void TearDown() override
    {
        m_W.m_Loading.UnloadStream(-1);
        m_W.m_Loading.UnloadKGame();
        if (m_pManager)
        {
            m_pManager->DestroyManager();
            KDeleteClass(m_pManager);
            m_W.m_Loop.SetGameManager(m_pBefore);
        }
    }
    std::vector<std::string> Calls()
    {
        std::vector<std::string> v;
        for (std::string const& s : m_W.m_RecordingGraphic.m_Calls)
        {
            if (s.find("progress") == 0 || s.find("loading video") != std::string::npos)
            {
                v.push_back(s);
            }
        }
        m_W.m_RecordingGraphic.m_Calls.clear();
        return v;
    }

    kwnmalformed::CKwnWorld m_W;
    bool m_bPlayerStates = false;
    bool m_bLeader = false;
    IKGameManager* m_pBefore = nullptr;
    IKGameManager* m_pManager = nullptr;
};
}  // namespace

TEST_F(CGameManagerLevelTest, TheGameFileChoosesTheFirstLevelAndTheManagerLoadsIt)
{
    EXPECT_EQ(m_pManager->m_i32NumNextLevel, 0);
    EXPECT_EQ(m_pManager->m_i32InitialSector, 2);
    ASSERT_NE(m_pManager->GetCurrentGameSpawnPoint(), nullptr);
    EXPECT_STREQ(m_pManager->GetCurrentGameSpawnPoint()->GetName(), "spawn");
    // The six players and the structure are the manager's own.
    EXPECT_EQ(m_pManager->GetPlayer(0)->m_pGameState, m_pManager->m_pGameStructure->m_pInitialGameState);
    ASSERT_TRUE(m_pManager->LoadNextLevel());
    EXPECT_EQ(m_pManager->m_i32CurrentLevel, 0);
    EXPECT_EQ(m_pManager->m_i32NumNextLevel, -1);
    EXPECT_EQ(m_pManager->m_i32InitialSector, -2);
    EXPECT_TRUE(m_W.m_Loading.IsLevelLoaded());
    EXPECT_EQ(m_W.m_Host.Events(), (std::vector<std::string>{"start loading 0", "loaded 0"}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"no loading video", "progress start", "progress stop"}));
}

TEST_F(CGameManagerLevelTest, ALevelChangesOnTheNextFrameAndAFailedImportIsTriedAgain)
{
    ASSERT_TRUE(m_pManager->LoadNextLevel());
    m_W.m_Host.m_Events.clear();
    Calls();
    m_pManager->BasicExitLevel(1);
    EXPECT_EQ(m_pManager->m_i32CurrentLevel, 0) << "nothing changes before the frame";
    m_pManager->Update(nullptr);
    EXPECT_EQ(m_pManager->m_i32CurrentLevel, 1);
    EXPECT_EQ(m_pManager->m_i32NumNextLevel, -1);
    EXPECT_EQ(m_pManager->m_i32InitialSector, -2);
    EXPECT_EQ(m_W.m_Host.Events(), (std::vector<std::string>{"start loading 1", "unloaded", "loaded 1"}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"no loading video", "progress start", "progress stop"}));

    // A level without a file: the progress stops, the level is gone, the
    // next level stays and the next frame tries again.
    m_W.m_Host.m_Events.clear();
    m_pManager->BasicExitLevel(7);
    m_pManager->Update(nullptr);
    EXPECT_EQ(m_pManager->m_i32NumNextLevel, 7);
    EXPECT_EQ(m_pManager->m_i32CurrentLevel, -1);
    EXPECT_FALSE(m_W.m_Loading.IsLevelLoaded());
    EXPECT_EQ(Calls(), (std::vector<std::string>{"no loading video", "progress start", "progress stop"}));
    m_pManager->Update(nullptr);
    EXPECT_EQ(std::count(m_W.m_Host.m_Events.begin(), m_W.m_Host.m_Events.end(), "start loading 7"), 2);
    // A number that does not fit the loader's byte would name another level: it fails.
    m_pManager->BasicExitLevel(256);
    EXPECT_FALSE(m_pManager->LoadNextLevel());
    EXPECT_FALSE(m_W.m_Loading.IsLevelLoaded());
    EXPECT_EQ(m_pManager->m_i32NumNextLevel, 256);
}

namespace
{
// The leader manager, a game clock the manager's requests start, and levels
// whose manager block names a created item as the level's second object.
class CFailedLevelTest : public CGameManagerLevelTest
{
protected:
    CFailedLevelTest()
    {
        m_bLeader = true;
        m_W.m_World.m_Factory.AddPluginInfo(12, CLeaderGameManager::c_uId, &KTCreateClass<CLeaderGameManager>,
                                            &KTDeleteClass<CLeaderGameManager>,
                                            &kwnmalformed::KwnCappedCreateArray<CLeaderGameManager>,
                                            &KTDeleteArrayClass<CLeaderGameManager>);
        m_Time.Initialize();
        m_W.m_World.m_pPages->SetTimeManager(&m_Time);
        m_W.m_Loop.m_pTimeManager = &m_Time;
    }
    ~CFailedLevelTest() override
    {
        m_W.m_Loop.m_pTimeManager = nullptr;
        m_W.m_World.m_pPages->SetTimeManager(nullptr);
        m_Time.Destroy();
    }
    kwn::Bytes LeaderLevel()
    {
        kwn::SLevelClass manager(12, CLeaderGameManager::c_uId, 0);
        IKSerializable* pLeader = &m_Leader;
        manager.m_Level.push_back({m_pManager, [pLeader](IKFile* f) {
                                       IKSerializable* apObjects[5] = {nullptr, pLeader, nullptr, nullptr, nullptr};
                                       uint32_t const u32NoTriggers = 0;
                                       return KWriteReferences(f, apObjects, 5) && f->Write(&u32NoTriggers, 4) == 4;
                                   }});
        kwn::SLevelClass items(12, 900);
        items.m_Level = {{&m_Leader}};
        return kwn::CLevelWriter({manager, items}).Level();
    }
    CLeaderGameManager& Leader() { return *static_cast<CLeaderGameManager*>(m_pManager); }

    CTimeManager m_Time;
    kwn::CItem m_Leader;
};
}  // namespace

// A level that fails at its very end (its debug lists cut off), after every
// object was read and the manager took its objects: the import frees them, so
// the manager keeps none, and the level is not run until a load succeeds.
TEST_F(CFailedLevelTest, ALevelThatFailsLateLeavesTheManagerNoObjectOfItAndIsNotUpdated)
{
    m_Leader.m_u32Value = 5;
    kwn::Bytes const good = LeaderLevel();
    kwn::Bytes const cut(good.begin(), good.end() - 4);
    m_W.Put("LVL000\\LVL00.KWN", good);
    m_W.Put("LVL001\\LVL01.KWN", cut);
    IKTime* pTime = m_Time.GetTime();
    ASSERT_EQ(pTime->GetState(), IKTime::eStopped);

    // Level 0 loads; the frame starts the clock and runs the level, whose
    // leader is the level's item.
    m_pManager->Update(pTime);
    ASSERT_EQ(m_pManager->m_i32CurrentLevel, 0);
    ASSERT_EQ(pTime->GetState(), IKTime::eRunning);
    EXPECT_EQ(Leader().m_iLeaderAsks, 1);
    EXPECT_EQ(Leader().GetLeaderPosition().x, 5.0f);
    EXPECT_NE(m_pManager->m_apLevelObjects[1], nullptr);

    // Level 1 fails late, on two frames running: nothing of it stays with the
    // manager, and the level is not updated.
    m_pManager->BasicExitLevel(1);
    int const iAsks = Leader().m_iLeaderAsks;
    for (int iFrame = 0; iFrame < 2; ++iFrame)
    {
        m_pManager->Update(pTime);
        EXPECT_FALSE(m_W.m_Loading.IsLevelLoaded()) << iFrame;
        EXPECT_EQ(m_pManager->m_i32NumNextLevel, 1) << iFrame;
        EXPECT_EQ(m_pManager->m_i32CurrentLevel, -1) << iFrame;
        EXPECT_EQ(Leader().m_iLeaderAsks, iAsks) << iFrame;
        for (IKSerializable* pObject : m_pManager->m_apLevelObjects)
        {
            EXPECT_EQ(pObject, nullptr) << iFrame;
        }
    }

    // Once level 1 is good, the next frame loads and runs it.
    m_W.Put("LVL001\\LVL01.KWN", good);
    m_pManager->Update(pTime);
    EXPECT_EQ(m_pManager->m_i32CurrentLevel, 1);
    EXPECT_EQ(Leader().m_iLeaderAsks, iAsks + 1);

    // The triggers a level gives the manager go with it as well.
    CKComparedData event;
    CKComparedData* apEvents[1] = {&event};
    m_pManager->m_oTriggerStarter.m_ppEvents = apEvents;
    m_pManager->m_oTriggerStarter.m_ui32Count = 1;
    m_pManager->UnloadCurrentLevel();
    EXPECT_EQ(m_pManager->m_apLevelObjects[1], nullptr);
    EXPECT_EQ(m_pManager->m_oTriggerStarter.m_ppEvents, nullptr);
    EXPECT_EQ(m_pManager->m_oTriggerStarter.m_ui32Count, 0u);
}

namespace
{
// Players with states of their own, saved over a level that gives them handles.
class CGameSaveTest : public CGameManagerLevelTest
{
protected:
    CGameSaveTest() { m_bPlayerStates = true; }
};
}  // namespace

TEST_F(CGameSaveTest, ASaveOfTheSlotsReadsBackTheirValuesMarksBytesAndTheCurrentSlotsSpawnPoint)
{
    CKGameSpawnPoint* pSpawn = m_pManager->GetCurrentGameSpawnPoint();
    ASSERT_NE(pSpawn, nullptr);
    m_W.Put("LVL000\\LVL00.KWN", kwn::GameSaveLevel(*m_pManager));
    ASSERT_TRUE(m_pManager->LoadNextLevel());
    IKGameStructure* pStructure = m_pManager->m_pGameStructure;
    ASSERT_EQ(pStructure->GetNbGameStages(nullptr), 1u);
    CKGameStage* pStage = pStructure->m_aStages[0];
    ASSERT_EQ(pStage->m_aModules.m_u32Count, 1u);
    CKGameModule* pModule = pStage->m_aModules[0];
    IKPlayer* pActive = m_pManager->GetPlayer(0);
    for (unsigned u = 1; u < 6; ++u)
    {
        ASSERT_NE(m_pManager->GetPlayer(u)->m_pGameState, pActive->m_pGameState) << "states of their own";
    }
    // The game as played: the stage done, the module not; slot 2 chosen.
    pStage->SetStateBit(true);
    pModule->SetStateBit(false);
    pActive->m_u32PlayerValue = 42;
    m_pManager->m_i32CurrentSlot = 2;
    // The other slots hold games of their own, which a save into slot 2 keeps.
    struct SSlot
    {
        uint32_t m_u32Value;
        CKGameSpawnPoint* m_pSpawnPoint;
        uint8_t m_u8Stage;
        uint8_t m_u8Module;
    };
    SSlot aSlots[6] = {};
    for (unsigned u = 1; u < 6; ++u)
    {
        IKPlayer* pSlot = m_pManager->GetPlayer(u);
        pSlot->m_u32PlayerValue = 100 + u;
        pSlot->m_pGameState->m_aStageBytes[0] = uint8_t(u);
        aSlots[u] = {pSlot->m_u32PlayerValue, pSlot->m_pGameState->m_pSpawnPoint, pSlot->m_pGameState->m_aStageBytes[0],
                     pSlot->m_pGameState->m_aModuleBytes[0]};
    }
    kwn::Bytes const save = kwnmalformed::ExportSlots(m_W);

    // Everything the save holds is lost, then read back.
    for (unsigned u = 0; u < 6; ++u)
    {
        IKPlayer* pPlayer = m_pManager->GetPlayer(u);
        pPlayer->m_u32PlayerValue = 0;
        pPlayer->m_u8InUse = 0;
        pPlayer->m_pGameState->m_pSpawnPoint = nullptr;
        pPlayer->m_pGameState->m_aStageBytes[0] = 7;
        pPlayer->m_pGameState->m_aModuleBytes[0] = 7;
    }
    pStructure->SetCurrentSpawnPoint(nullptr);
    pStage->SetStateBit(false);
    pModule->SetStateBit(true);
    ASSERT_EQ(kwnmalformed::ImportSlots(m_W, save), 1);
    for (unsigned u = 1; u < 6; ++u)
    {
        IKPlayer* pSlot = m_pManager->GetPlayer(u);
        bool const bSaved = u == 3;  // slot 2: the active player's game
        EXPECT_EQ(pSlot->m_u32PlayerValue, bSaved ? 42u : aSlots[u].m_u32Value) << u;
        EXPECT_EQ(pSlot->m_u8InUse, bSaved ? 1 : 0) << u;
        EXPECT_EQ(pSlot->m_pGameState->m_pSpawnPoint, bSaved ? pSpawn : aSlots[u].m_pSpawnPoint) << u;
        EXPECT_EQ(pSlot->m_pGameState->m_aStageBytes[0], bSaved ? 1 : aSlots[u].m_u8Stage) << u;
        EXPECT_EQ(pSlot->m_pGameState->m_aModuleBytes[0], bSaved ? 0 : aSlots[u].m_u8Module) << u;
    }
    // The current slot went to the active player and on to the structure.
    EXPECT_EQ(pActive->m_u32PlayerValue, 42u);
    EXPECT_EQ(pStructure->GetCurrentSpawnPoint(), pSpawn);
    EXPECT_TRUE(pStage->GetStateBit());
    EXPECT_FALSE(pModule->GetStateBit());
}
