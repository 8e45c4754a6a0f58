// The default game manager on loaded data: a game file made by the harness's
// writer chooses the first level, the manager loads it, levels change
// between frames, failed imports included, and a game save written over a
// level reads back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "K/KCore/KTestKwnMalformed.h"

namespace
{
class CGameManagerLevelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kwnmalformed::CKwnGameManager named;
        m_W.Put("GAME.KWN", kwn::GameStructureFile(named, true, m_bPlayerStates));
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
        EXPECT_EQ(pSlot->m_u32PlayerValue, 42u) << u;
        EXPECT_EQ(pSlot->m_u8InUse, u == 3 ? 1 : 0) << u;
        EXPECT_EQ(pSlot->m_pGameState->m_pSpawnPoint, pSpawn) << u;
        EXPECT_EQ(pSlot->m_pGameState->m_aStageBytes[0], 1) << u;
        EXPECT_EQ(pSlot->m_pGameState->m_aModuleBytes[0], 0) << u;
    }
    // The current slot went to the active player and on to the structure.
    EXPECT_EQ(pActive->m_u32PlayerValue, 42u);
    EXPECT_EQ(pStructure->GetCurrentSpawnPoint(), pSpawn);
    EXPECT_TRUE(pStage->GetStateBit());
    EXPECT_FALSE(pModule->GetStateBit());
}
