// The game structure's objects, players and the game manager on a test world:
// objects made directly, files of raw references in memory, a game loop with
// a real clock and a recording host and graphic services.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "K/KBasic/CVector3.h"
#include "K/KCore/CFileInMem.h"
#include "K/KCore/CKFileMem.h"
#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKGameModule.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/IKGameStructure.h"
#include "K/KCore/IKGraphicLoopServices.h"
#include "K/KCore/IKPlayer.h"
#include "K/KCore/IKTime.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestLevel.h"

namespace
{
// A memory file without loading or saving interface: references are raw pointers.
class CGsFile
{
public:
    // The memory file takes the address of the block where a disk file would take a path, hence
    // the cast. Everything written lands in m_Block, and the same m_File later reads it back.
    CGsFile()
    {
        m_Block.Create(256, 4096);
        m_File.Open(reinterpret_cast<char const*>(&m_Block), IKFile::eOpenWrite, nullptr);
    }
    // Writes the bytes of the value as they lie in memory, so the argument's type fixes the
    // field's size in the file: Put(uint32_t(2)) adds four bytes, Put(uint8_t(1)) one. The casts
    // at the calls are therefore part of the format. Returns the file so that fields chain in
    // reading order.
    template <class T>
    CGsFile& Put(T const& a_Value)
    {
        m_File.Write(&a_Value, sizeof a_Value);
        return *this;
    }
    // A null object is a valid argument and writes an empty reference, as the level part of a
    // stage without cinematic scene needs.
    CGsFile& Ref(IKSerializable* a_pObject)
    {
        KWriteReference(&m_File, a_pObject);
        return *this;
    }
    // A 16-bit length, the characters without a terminator, then the 32-bit flags: "level stage"
    // takes 2 + 11 + 4 = 17 bytes.
    CGsFile& Name(std::string const& a_sName, uint32_t a_u32Flags)  // the common block
    {
        Put(static_cast<int16_t>(a_sName.size()));
        m_File.Write(a_sName.data(), static_cast<unsigned>(a_sName.size()));
        return Put(a_u32Flags);
    }
    // Rewinds the one position shared by writing and reading, so the content must be complete
    // before this call. A test that wants to check how far a load got takes Tell() first.
    IKFile* Read()
    {
        m_File.Seek(0, IKFile::eSeekBegin);
        return &m_File;
    }
    int Tell() { return m_File.Tell(); }

private:
    // Declared before m_File so that it outlives it: members are destroyed in reverse order, and
    // the open file refers to this block.
    CFileInMem m_Block;
    CKFileMem m_File;
};

// A level object a module sets: it logs the messages and game states it gets.
class CGsTarget : public TKTestClass<12, 910, IKSerializable>
{
public:
    // Treats the payload as a SApplyGameState without looking at the message number, so a test may
    // send this object nothing else.
    unsigned MessageProc(unsigned short a_u16Message, void* a_pData) override
    {
        auto const* p = static_cast<SApplyGameState const*>(a_pData);
        m_Log.push_back("msg " + std::to_string(a_u16Message) + " " + std::to_string(p->m_u32Kind) + "=" +
                        std::to_string(p->m_u32Value));
        return 0;
    }
    int SetGameState(SApplyGameState const* a_p) override
    {
        m_Log.push_back("state " + std::to_string(a_p->m_u32Kind) + "=" + std::to_string(a_p->m_u32Value));
        return 1;
    }
    // A reference, so several targets can write into one log and the order between them shows. The
    // vector must be declared before the targets that use it.
    std::vector<std::string>& m_Log;
    explicit CGsTarget(std::vector<std::string>& a_rLog) : m_Log(a_rLog) {}
};

// A beacon service that gives the same position for any request and keeps the identifier it was
// asked for, so a test can check both the question and the conversion of the answer.
class CGsBeacons : public TKTestClass<1, 901, CKSrvBeacon>
{
public:
    void AllocateSectorBeaconSets(CKBeaconSet*&, unsigned, char*&, unsigned) override {}
    void FreeSectorBeaconSets(CKBeaconSet*, unsigned, char*, unsigned) override {}
    bool GetBeaconPosition(uint8_t const (&a_au8)[4], int16_t (&a_ai16)[3]) override
    {
        // Joins the four bytes with the first one lowest: 1, 2, 3, 4 give 0x04030201. The last
        // byte is widened to unsigned before the shift, since a value of 128 or more shifted by 24
        // would reach the sign bit of an int.
        m_u32Asked = a_au8[0] | a_au8[1] << 8 | a_au8[2] << 16 | uint32_t(a_au8[3]) << 24;
        a_ai16[0] = 15;
        a_ai16[1] = -20;
        a_ai16[2] = 1234;
        return true;
    }
    uint32_t m_u32Asked = 0;
};

// A graphic module that records what the game manager asks of the screen and the message box.
class CGsGraphic : public TKTestClass<0, 902, IKModule>, public IKGraphicLoopServices
{
public:
    int InitializeModule(CKParams*) override { return 1; }
    void DestroyModule() override {}
    void PreUpdate(IKTime*) override {}
    void PostUpdate(IKTime*) override {}
    IKSerializable* CreateRender(CKParams*) override { return nullptr; }
    uint32_t* GetRendererFlags() override { return nullptr; }
    void UpdateAllWorldMatrices() override {}
    void InitializeVideoModule() override {}
    void TrcModalBox(uint32_t, bool, float) override {}
    void HideMessageBox() override {}
    void SyncAllFileSystems() override {}
    void CloseLwFileSystem() override {}
    void PurgeAllFreeList() override {}
    bool AttachSectorRoot(IKSerializable*) override { return false; }
    void DetachSectorRoot(IKSerializable*) override {}
    void RecursiveNodeReach(unsigned char, void*) override {}
    // Keeps the alpha component alone, so the log tells an opaque blank from a translucent one but
    // not which colour was asked for.
    void DisplayBlankScreen(CColor const& a_oColour) override
    {
        m_Calls.push_back("blank " + std::to_string(a_oColour.a));
    }
    // Answers at once with the default choice and does not call the callback, so code that prompts
    // cannot block a test; the logged text identifier shows that it did prompt.
    int ModalPromptMessage(uint32_t a_u32TextId, int, int a_iDefault, bool (*)(), float) override
    {
        m_Calls.push_back("prompt " + std::to_string(a_u32TextId));
        return a_iDefault;
    }
    void ActivateMappingConfig(int a_iMapping) override { m_Calls.push_back("mapping " + std::to_string(a_iMapping)); }
    std::vector<std::string> m_Calls;
};

// The default manager with its memory-card hooks logged.
class CGsManager : public CDefaultGameManager
{
public:
    // The result is logged as its number, so the expected strings, such as "saved 3", depend on
    // the values of EMCReturnState.
    void PostSaveGameOnMemcard(EMCReturnState a_eResult) override { m_Hooks.push_back("saved " + std::to_string(a_eResult)); }
    void PostLoadGameFromMemcard(EMCReturnState a_eResult) override
    {
        m_Hooks.push_back("loaded " + std::to_string(a_eResult));
    }
    void ApplyDefaultOptions() override { m_Hooks.push_back("default options"); }
    std::vector<std::string> m_Hooks;
};

// The fixture connects a loop, a clock, a graphic module and a manager in one test world, and
// builds stages, spawn points and modules directly in memory. It owns those objects through its
// vectors, while the structure and the stages hold plain pointers to them.
class CGameStructureTest : public ::testing::Test
{
protected:
    // The clock and the graphic module are registered with both the pages and the loop before the
    // manager is initialised, and the loop gets the manager once that has succeeded. A failed
    // ASSERT here makes the test framework skip the test body, so no test runs with a null
    // m_pStructure.
    void SetUp() override
    {
        m_World.m_pPages->SetGameLoop(&m_Loop);
        m_Time.Initialize();
        m_World.m_pPages->SetTimeManager(&m_Time);
        m_Loop.m_pTimeManager = &m_Time;
        m_World.m_pPages->SetGraphicModule(&m_Graphic);
        m_Loop.m_pGraphicModule = &m_Graphic;
        ASSERT_EQ(m_Manager.InitializeManager(), 1);
        m_Loop.SetGameManager(&m_Manager);
        // Borrowed from the manager, not owned by the fixture; it must not be used after
        // DestroyManager.
        m_pStructure = m_Manager.m_pGameStructure;
        ASSERT_NE(m_pStructure, nullptr);
    }
    // The loop and the pages let go of the manager and the services first, then those are
    // destroyed, so nothing registered points at a destroyed object. This also runs after a SetUp
    // that failed.
    void TearDown() override
    {
        m_Loop.SetGameManager(nullptr);
        m_Loop.m_pTimeManager = nullptr;
        m_Loop.m_pGraphicModule = nullptr;
        m_World.m_pPages->SetGraphicModule(nullptr);
        m_World.m_pPages->SetTimeManager(nullptr);
        m_Manager.DestroyManager();
        m_Time.Destroy();
    }
    // A stage of the game file (resident) or of a level, in the structure.
    CKGameStage& Stage(int32_t a_i32Level, bool a_bResident)
    {
        // Held by unique_ptr so that the returned reference stays valid when the vector grows;
        // tests keep several of these references at once.
        m_Stages.emplace_back(new CKGameStage);
        CKGameStage& r = *m_Stages.back();
        r.InitializeGameData();
        r.m_pStructure = m_pStructure;
        r.m_i32Level = a_i32Level;
        r.m_u32Flags = a_bResident ? c_u32GameObjectResident : 0;
        // Appended in call order, without sorting game stages before level stages, so a test can
        // place a level stage between two resident ones. The counter of the matching kind goes up
        // with it.
        m_pStructure->m_aStages.Add(&r);
        (a_bResident ? m_pStructure->m_u32NbGameStages : m_pStructure->m_u32NbLevelStages)++;
        return r;
    }
    // Attaches the spawn point to its stage in both directions. The name comes from the vector's
    // size after the insertion, so numbering starts at 1 and runs across stages: the first one
    // made in a test is "spawn1", the name expected in the host's events.
    CKGameSpawnPoint& SpawnPoint(CKGameStage& a_rStage, int32_t a_i32Sector, bool a_bResident)
    {
        m_SpawnPoints.emplace_back(new CKGameSpawnPoint);
        CKGameSpawnPoint& r = *m_SpawnPoints.back();
        r.m_pStage = &a_rStage;
        r.m_i32Sector = a_i32Sector;
        r.m_u32Flags = a_bResident ? c_u32GameObjectResident : 0;
        std::snprintf(r.m_szName, sizeof r.m_szName, "spawn%d", static_cast<int>(m_SpawnPoints.size()));
        a_rStage.m_aSpawnPoints.Add(&r);
        return r;
    }
    // Sets the link to the stage and adds the module to the stage's array, but not to any game
    // state; a test that wants it in a snapshot calls AddGameModule itself.
    CKGameModule& Module(CKGameStage& a_rStage, bool a_bResident)
    {
        m_Modules.emplace_back(new CKGameModule);
        CKGameModule& r = *m_Modules.back();
        r.m_pStage = &a_rStage;
        r.m_u32Flags = a_bResident ? c_u32GameObjectResident : 0;
        a_rStage.m_aModules.Add(&r);
        return r;
    }

    // The world comes first, so it is built before the objects registered with it and destroyed
    // after them. The vectors come last, so the game objects go before the manager, the loop and
    // the world.
    CKTestWorld m_World;
    CKTestLevelHost m_Host;
    CKGameLoop m_Loop;
    CTimeManager m_Time;
    CGsGraphic m_Graphic;
    CGsManager m_Manager;
    IKGameStructure* m_pStructure = nullptr;
    std::vector<std::unique_ptr<CKGameStage>> m_Stages;
    std::vector<std::unique_ptr<CKGameSpawnPoint>> m_SpawnPoints;
    std::vector<std::unique_ptr<CKGameModule>> m_Modules;
};
}  // namespace

TEST_F(CGameStructureTest, CountsAndALevelUnloadKeepTheGameFilesObjectsInOrder)
{
    // A level stage lies between two resident ones, and a level module between two resident
    // modules, so the unload has to close a gap inside an array instead of just shortening it.
    CKGameStage& g0 = Stage(0, true);
    CKGameStage& l1 = Stage(1, false);
    CKGameStage& g2 = Stage(2, true);
    CKGameModule& mg = Module(g0, true);
    Module(g0, false);
    CKGameModule& mg2 = Module(g0, true);
    CKGameSpawnPoint& sg = SpawnPoint(g0, 1, true);
    SpawnPoint(g0, 2, false);
    SpawnPoint(l1, 3, false);
    // The filter is passed by address because null is a third choice, meaning no filter. Of the
    // three stages, two are resident and one is the level's, so the counts are 3, 2 and 1.
    bool const bResident = true;
    bool const bLevel = false;
    EXPECT_EQ(m_pStructure->GetNbGameStages(nullptr), 3u);
    EXPECT_EQ(m_pStructure->GetNbGameStages(&bResident), 2u);
    EXPECT_EQ(m_pStructure->GetNbGameStages(&bLevel), 1u);
    EXPECT_EQ(m_pStructure->GetNbGameModules(&bLevel), 1u);
    EXPECT_EQ(m_pStructure->GetNbGameSpawnPoints(nullptr), 3u);
    EXPECT_TRUE(m_pStructure->GetStageIndexIsUsed(2));
    EXPECT_FALSE(m_pStructure->GetStageIndexIsUsed(3));

    // A level spawn point as current is forgotten with the level; a resident one stays.
    m_pStructure->SetCurrentSpawnPoint(m_SpawnPoints[1].get());
    // Destroy is called on the resident stages too: there it takes out the level's modules and
    // spawn points and leaves the rest in order. The structure then drops its level stages. The
    // objects themselves stay alive in the fixture's vectors, so comparing addresses afterwards is
    // valid.
    for (auto& p : m_Stages)
    {
        p->Destroy();
    }
    m_pStructure->Destroy();
    EXPECT_EQ(m_pStructure->GetCurrentSpawnPoint(), nullptr);
    ASSERT_EQ(m_pStructure->m_aStages.m_u32Count, 2u);
    EXPECT_EQ(m_pStructure->m_aStages[0], &g0);
    EXPECT_EQ(m_pStructure->m_aStages[1], &g2);
    ASSERT_EQ(g0.m_aModules.m_u32Count, 2u);
    EXPECT_EQ(g0.m_aModules[0], &mg);
    EXPECT_EQ(g0.m_aModules[1], &mg2);
    ASSERT_EQ(g0.m_aSpawnPoints.m_u32Count, 1u);
    EXPECT_EQ(g0.m_aSpawnPoints[0], &sg);
    // A second unload with no level stages left must change nothing, and the resident spawn point
    // stays current.
    m_pStructure->SetCurrentSpawnPoint(&sg);
    m_pStructure->Destroy();
    EXPECT_EQ(m_pStructure->GetCurrentSpawnPoint(), &sg);
}

// Whether a state, a module or a spawn point belongs to the level loaded is
// its stage's answer; without a stage (or, for a state, a spawn point) it does not.
TEST(CKGameObjectLevel, StatesModulesAndSpawnPointsMatchTheLevelThroughTheirStage)
{
    // Makes the stage's answer a plain switch, so the test needs neither a loaded level nor a game
    // manager.
    class CMatchingStage : public CKGameStage
    {
    public:
        bool GetMatchesThisLevel() override { return m_bMatches; }
        bool m_bMatches = true;
    };
    CMatchingStage stage;
    CKGameSpawnPoint spawn;
    CKGameModule module;
    CKGameState state;
    EXPECT_FALSE(state.GetMatchesThisLevel()) << "no spawn point";
    state.m_pSpawnPoint = &spawn;
    EXPECT_FALSE(state.GetMatchesThisLevel()) << "a spawn point without stage";
    EXPECT_FALSE(spawn.GetMatchesThisLevel());
    EXPECT_FALSE(module.GetMatchesThisLevel());
    spawn.m_pStage = &stage;
    module.m_pStage = &stage;
    // Both answers are tried, so an object returning a constant would fail. The state gets there
    // in two steps, through its spawn point and then that one's stage.
    for (bool bMatches : {true, false})
    {
        stage.m_bMatches = bMatches;
        EXPECT_EQ(state.GetMatchesThisLevel(), bMatches);
        EXPECT_EQ(spawn.GetMatchesThisLevel(), bMatches);
        EXPECT_EQ(module.GetMatchesThisLevel(), bMatches);
    }
}

TEST_F(CGameStructureTest, StatesCopyAndApplyEveryByteAndGrowByEight)
{
    CKGameStage& stage = Stage(0, true);
    CKGameState state;
    state.InitializeGameData();
    state.m_pStructure = m_pStructure;
    EXPECT_EQ(state.m_aModules.m_u32Capacity, 8u);
    // Nine modules, one more than the first capacity of 8, so the last one forces the array to
    // grow to 16. The returned index equals the count before the call.
    for (int i = 0; i < 9; ++i)
    {
        CKGameModule& m = Module(stage, true);
        EXPECT_EQ(state.AddGameModule(&m), static_cast<uint32_t>(i));
    }
    EXPECT_EQ(state.m_aModules.m_u32Capacity, 16u);
    EXPECT_EQ(state.AddGameStage(&stage), 0u);
    CKGameSpawnPoint& spawn = SpawnPoint(stage, 4, true);
    m_pStructure->SetCurrentSpawnPoint(&spawn);
    // Odd modules are done and even ones left: the bits run 0, 1, 0, 1 up to module 8, which is 0.
    // An alternating pattern shows a byte stored at the wrong neighbour.
    for (size_t u = 0; u < m_Modules.size(); ++u)
    {
        m_Modules[u]->SetStateBit(u % 2 == 1);
    }
    stage.SetStateBit(true);
    state.CopyFromStructure();
    // After the snapshot each bit is inverted, the stage's bit cleared and the spawn point
    // dropped, so whatever ApplyToStructure failed to restore would still show the opposite value.
    for (size_t u = 0; u < m_Modules.size(); ++u)
    {
        m_Modules[u]->SetStateBit(u % 2 == 0);
    }
    stage.SetStateBit(false);
    m_pStructure->SetCurrentSpawnPoint(nullptr);
    state.ApplyToStructure();
    EXPECT_EQ(m_pStructure->GetCurrentSpawnPoint(), &spawn);
    EXPECT_TRUE(stage.GetStateBit());
    for (size_t u = 0; u < m_Modules.size(); ++u)
    {
        EXPECT_EQ(m_Modules[u]->IsDone(), u % 2 == 1) << u;
    }
    // Removal: the last entry takes the place; past the end nothing happens.
    state.RemoveGameModule(99);
    EXPECT_EQ(state.m_aModules.m_u32Count, 9u);
    // Removal does not keep the order, so an index held from before may name another module
    // afterwards. Module 8 moves from the end to index 0, and its byte is 0 because 8 is even.
    state.RemoveGameModule(0);
    EXPECT_EQ(state.m_aModules[0], m_Modules[8].get());
    EXPECT_EQ(state.m_aModuleBytes[0], 0);
}

TEST_F(CGameStructureTest, ALevelStateSkipsTheDataOfAStageItAlreadyHolds)
{
    CKGameStage& known = Stage(0, true);
    CKGameStage& fresh = Stage(1, false);
    CKGameModule& module = Module(fresh, false);
    CKGameState state;
    state.InitializeGameData();
    state.m_u32Flags = c_u32GameObjectResident;  // a game-file state: type 0 reads its level part only
    state.AddGameStage(&known);
    CGsFile f;
    // The stage count leads; an entry is a reference, the size of its data, then the data. For the
    // known stage the size 5 covers one state byte and four filler bytes, so the skip has to
    // follow the stored size, not the one byte a state normally reads.
    f.Put(uint32_t(2)).Ref(&known).Put(uint32_t(5)).Put(uint8_t(1)).Put(uint32_t(0xDEADBEEF));  // skipped: 5 bytes
    f.Ref(&fresh).Put(uint32_t(1)).Put(uint8_t(1));
    f.Put(uint32_t(1)).Ref(&module).Put(uint32_t(1)).Put(uint8_t(1));
    // Taken before the rewind. Ending exactly here proves the skip was right: passing over one
    // byte instead of five would leave the reader four bytes short and the next reference misread.
    int const iEnd = f.Tell();
    IKFile* pFile = f.Read();
    ASSERT_EQ(state.Load(pFile, eSerializationLevel), 1);
    EXPECT_EQ(pFile->Tell(), iEnd);
    ASSERT_EQ(state.m_aStages.m_u32Count, 2u);
    // The file holds 1 for this stage while the state had 0, so an overwritten byte would show.
    EXPECT_EQ(state.m_aStageBytes[0], 0) << "the known stage's byte stays";
    EXPECT_EQ(state.m_aStages[1], &fresh);
    EXPECT_EQ(state.m_aStageBytes[1], 1);
    ASSERT_EQ(state.m_aModules.m_u32Count, 1u);
    EXPECT_EQ(state.m_aModuleBytes[0], 1);
    // A skip size past the file fails the load.
    CKGameState other;
    other.InitializeGameData();
    other.m_u32Flags = c_u32GameObjectResident;
    other.AddGameStage(&known);
    CGsFile g;
    // The entry announces 100 bytes but one follows.
    g.Put(uint32_t(1)).Ref(&known).Put(uint32_t(100)).Put(uint8_t(1));
    EXPECT_EQ(other.Load(g.Read(), eSerializationLevel), 0);
}

TEST_F(CGameStructureTest, CommonBlocksRefuseBadNamesAndCounts)
{
    // A row gives the name length written, the module count written and the result Load must
    // return. The pair 1023 and 1024 marks the limit from both sides.
    struct
    {
        char const* m_szWhat;
        int16_t m_i16Length;
        uint32_t m_u32Count;
        int m_iExpected;
    } const aCases[] = {
        {"a good stage", 5, 0, 1},
        {"a name of 1023", 1023, 0, 1},
        {"a name of 1024", 1024, 0, 0},
        {"a negative length", -1, 0, 0},
        {"a module count past the file", 3, 1000000, 0},
    };
    for (auto const& c : aCases)
    {
        // A negative length gives an empty string, which also keeps the conversion to size_t from
        // turning -1 into a huge size. The file then holds -1 with no characters after it.
        std::string const sName(c.m_i16Length > 0 ? static_cast<size_t>(c.m_i16Length) : 0, 'n');
        CGsFile g;
        // The length is written by hand because Name() takes it from the string and could not
        // produce a negative one.
        g.Put(c.m_i16Length);
        for (char ch : sName)
        {
            g.Put(ch);
        }
        g.Put(uint32_t(c_u32GameObjectResident)).Ref(m_pStructure).Put(int32_t(3)).Put(CGuid()).Put(c.m_u32Count);
        // The spawn point count follows only an empty module list. With a count of 1000000 the
        // file ends right there, so the load must fail for lack of data.
        if (c.m_u32Count == 0)
        {
            g.Put(uint32_t(0));
        }
        CKGameStage stage;
        EXPECT_EQ(stage.Load(g.Read(), eSerializationGame), c.m_iExpected) << c.m_szWhat;
        if (c.m_iExpected == 1)
        {
            EXPECT_EQ(std::string(stage.GetName()), sName);
            EXPECT_EQ(stage.m_i32Level, 3);
            EXPECT_TRUE(stage.IsGameResident());
        }
    }
}

TEST_F(CGameStructureTest, AnObjectALevelReadsIsNeverGameResident)
{
    // The level unload removes only objects that are not game-resident: one
    // the level made and freed must not stay in the structure's lists.
    CGsFile g;
    // The flags in the file claim residency on purpose: a level load has to drop that bit. This
    // stage is not resident beforehand, so the load reads the common block and the stage's own
    // data first and the level part after them.
    g.Name("level stage", c_u32GameObjectResident).Ref(m_pStructure).Put(int32_t(3)).Put(CGuid()).Put(uint32_t(0));
    g.Put(uint32_t(0)).Put(uint32_t(0)).Put(uint32_t(0)).Ref(nullptr);  // the level part: none
    CKGameStage stage;
    ASSERT_EQ(stage.Load(g.Read(), eSerializationLevel), 1);
    EXPECT_FALSE(stage.IsGameResident());
    EXPECT_EQ(stage.m_i32Level, 3);
    // A game file's stage keeps its residency through its level part.
    CKGameStage& resident = Stage(0, true);
    // No name, flags or level number here: a stage already resident reads just two counts and the
    // cinematic scene's reference from a level file. Residency before the call thus decides which
    // layout is expected.
    CGsFile part;
    part.Put(uint32_t(0)).Put(uint32_t(0)).Ref(nullptr);
    ASSERT_EQ(resident.Load(part.Read(), eSerializationLevel), 1);
    EXPECT_TRUE(resident.IsGameResident());
}

TEST_F(CGameStructureTest, ModulesSendTheirRecordsInOrder)
{
    CKGameStage& stage = Stage(0, true);
    std::vector<std::string> log;
    CGsTarget a(log), b(log);
    CKGameModule& module = Module(stage, false);
    module.ApplyDone();
    EXPECT_TRUE(log.empty()) << "no records, nothing applied";
    // Read from a level file: the records come last to first into their places.
    CGsFile f;
    // A record is a target, a kind, the value for left and the value for done. The one for b is
    // written first and, as places are filled from the end, becomes the second; a is therefore
    // served first below.
    f.Put(uint32_t(2)).Ref(&b).Put(uint32_t(1)).Put(uint32_t(20)).Put(uint32_t(21));
    f.Ref(&a).Put(uint32_t(153)).Put(uint32_t(10)).Put(uint32_t(11));
    // Marked resident so that the level load starts directly at the record count; the file has no
    // common block.
    module.m_u32Flags = c_u32GameObjectResident;
    ASSERT_EQ(module.Load(f.Read(), eSerializationLevel), 1);
    // Left sends 10 and 20, done sends 11 and 21. A target gets message 512 and then SetGameState
    // for a record before the next record is sent, which makes eight log lines for two calls.
    module.ApplyLeft();
    module.ApplyDone();
    EXPECT_EQ(log, (std::vector<std::string>{"msg 512 153=10", "state 153=10", "msg 512 1=20", "state 1=20",
                                             "msg 512 153=11", "state 153=11", "msg 512 1=21", "state 1=21"}));
    // Message 512 takes a pointer to one byte, the new state. It returns 0 when handled, while the
    // unknown 513 returns 1.
    uint8_t u8Done = 1;
    EXPECT_EQ(module.MessageProc(512, &u8Done), 0u);
    EXPECT_TRUE(module.IsDone());
    EXPECT_EQ(module.MessageProc(513, &u8Done), 1u);
    // Without the resident flag the module counts as the level's, and PostLoad must clear the bit
    // set here.
    module.m_u32Flags = 0;
    module.SetStateBit(true);
    module.PostLoad(eSerializationLevel);
    EXPECT_FALSE(module.IsDone()) << "a level module starts left";
    // The stage applies its modules' states: done or left.
    log.clear();
    module.SetStateBit(true);
    stage.ApplyGameStateToLevel();
    EXPECT_EQ(log.front(), "msg 512 153=11");
    // The query hands back a function that reads the module's state. It is checked for null before
    // being called, and its first byte is 1 because the state bit was set above.
    CKAccessorPointerInfoData info(2);
    EXPECT_EQ(module.GetInfo(&info, eGetInfoAccessor), 0);
    ASSERT_NE(info.m_pfAccessor, nullptr);
    EXPECT_EQ(info.m_u32Result, eValueBool);
    EXPECT_EQ(info.m_pfAccessor(&module, 0).m_au8[0], 1);
}

TEST_F(CGameStructureTest, SpawnPointMessagesMoveTheGameAndTellTheHost)
{
    CKGameStage& stage = Stage(3, true);
    CKGameSpawnPoint& spawn = SpawnPoint(stage, 5, true);
    EXPECT_EQ(spawn.MessageProc(514, nullptr), 0u);
    EXPECT_EQ(m_pStructure->GetCurrentSpawnPoint(), &spawn);
    EXPECT_EQ(m_Manager.m_i32NumNextLevel, -1) << "514 only makes it current";
    EXPECT_EQ(spawn.MessageProc(515, nullptr), 0u);
    EXPECT_EQ(m_Manager.m_i32NumNextLevel, 3);
    EXPECT_EQ(m_Manager.m_i32InitialSector, 5);
    // The four messages reach the host as the numbers 0 to 3, the message minus 516. Their
    // neighbours 520 and 513 are refused with 1 and must add no event.
    for (unsigned short u16 = 516; u16 <= 519; ++u16)
    {
        EXPECT_EQ(spawn.MessageProc(u16, nullptr), 0u);
    }
    EXPECT_EQ(spawn.MessageProc(520, nullptr), 1u);
    EXPECT_EQ(spawn.MessageProc(513, nullptr), 1u);
    EXPECT_EQ(m_Host.Events(), (std::vector<std::string>{"fast travel spawn1 0", "fast travel spawn1 1",
                                                         "fast travel spawn1 2", "fast travel spawn1 3"}));
    // The camera beacon: none, then through the beacon service.
    CVector3 v(7, 7, 7);
    // Without a beacon the vector passed in is left as it was, so a caller has to give it a usable
    // value or ask HasCameraPosition first.
    EXPECT_FALSE(spawn.HasCameraPosition());
    spawn.GetCameraPosition(v);
    EXPECT_EQ(v, CVector3(7, 7, 7));
    spawn.m_u32CameraBeacon = 0x04030201;
    CGsBeacons beacons;
    // The service is a local object, so it is registered just around the call that needs it and
    // withdrawn before the checks.
    kwn::KSetBeaconService(m_World.m_pPages, &beacons);
    spawn.GetCameraPosition(v);
    kwn::KSetBeaconService(m_World.m_pPages, nullptr);
    EXPECT_TRUE(spawn.HasCameraPosition());
    EXPECT_EQ(beacons.m_u32Asked, 0x04030201u);
    // The beacon's integers are tenths of a unit: 15 becomes 1.5, -20 becomes -2.0 and 1234
    // becomes 123.4. The tolerance for z is wider because neighbouring floats near 123 already lie
    // about 0.000008 apart.
    EXPECT_NEAR(v.x, 1.5f, 1e-5f);
    EXPECT_NEAR(v.y, -2.0f, 1e-5f);
    EXPECT_NEAR(v.z, 123.4f, 1e-4f);
}

TEST_F(CGameStructureTest, PlayersNewGameAndCopies)
{
    IKPlayer* pActive = m_Manager.GetPlayer(0);
    ASSERT_NE(pActive, nullptr);
    ASSERT_NE(m_Manager.GetPlayer(5), nullptr);
    EXPECT_EQ(m_Manager.GetPlayer(6), nullptr);
    CKGameStage& stage = Stage(0, true);
    CKGameModule& module = Module(stage, true);
    // Both states list the same stage and module in the same order, so bytes at equal indices
    // describe the same object before and after the copy.
    CKGameState states[2];
    for (CKGameState& s : states)
    {
        s.InitializeGameData();
        s.AddGameStage(&stage);
        s.AddGameModule(&module);
    }
    states[1].m_aStageBytes[0] = 1;
    states[1].m_aModuleBytes[0] = 1;
    IKPlayer* pSlot = m_Manager.GetPlayer(2);
    pActive->m_pGameState = &states[0];
    pSlot->m_pGameState = &states[1];
    pSlot->m_u32PlayerValue = 42;
    pSlot->m_u8InUse = 1;
    // The receiver is the destination and the argument the source. Value and state bytes move
    // over, but m_u8InUse stays 0 although the source has 1.
    pActive->CopyPlayerGameData(pSlot);
    EXPECT_EQ(pActive->m_u32PlayerValue, 42u);
    EXPECT_EQ(pActive->m_u8InUse, 0) << "the in-use mark is not game data";
    EXPECT_EQ(states[0].m_aStageBytes[0], 1);
    EXPECT_EQ(states[0].m_aModuleBytes[0], 1);
    // All six players get non-zero values first, so the reset is visible on each and not just on
    // the active one.
    for (unsigned u = 0; u < IKGameManager::c_uPlayerCount; ++u)
    {
        m_Manager.GetPlayer(u)->m_u32PlayerValue = 9;
        m_Manager.GetPlayer(u)->m_u8InUse = 1;
    }
    m_Manager.NewGame();
    for (unsigned u = 0; u < IKGameManager::c_uPlayerCount; ++u)
    {
        EXPECT_EQ(m_Manager.GetPlayer(u)->m_u32PlayerValue, 0u) << u;
        EXPECT_EQ(m_Manager.GetPlayer(u)->m_u8InUse, 0) << u;
    }
    // The states are locals of this test while the players live until the manager is destroyed, so
    // the pointers must be cleared before the test returns.
    pActive->m_pGameState = nullptr;
    pSlot->m_pGameState = nullptr;
    // The game file asks for the players the manager made: no more than six.
    IKSerializable* apOut[7] = {};
    // Seven places, so even the request for seven that must be refused has room.
    IKSerializable** ppOut = apOut;
    EXPECT_FALSE(m_Manager.FindNonRecreableInstances(12, 97, 7, ppOut));
    EXPECT_TRUE(m_Manager.FindNonRecreableInstances(12, 97, 6, ppOut));
    EXPECT_EQ(apOut[5], m_Manager.GetPlayer(5));
    EXPECT_FALSE(m_Manager.FindNonRecreableInstances(11, 97, 1, ppOut));
    // Type 12 with identifier 213 is CKDefaultGameStructure. It lands in apOut[0], over the first
    // player, so the earlier calls have not moved ppOut.
    EXPECT_TRUE(m_Manager.FindNonRecreableInstances(12, 213, 1, ppOut));
    EXPECT_EQ(apOut[0], m_pStructure);
}

TEST_F(CGameStructureTest, RequestsFollowTheGameClock)
{
    IKTime* pTime = m_Time.GetTime();
    ASSERT_EQ(pTime->GetState(), IKTime::eStopped);
    // Leaves a pending save request, which the start must discard while keeping the foreign bit
    // 0x100 set next.
    m_Manager.SaveGameOnMemcard(nullptr);
    m_Manager.m_u32RequestFlags |= 0x100;  // a derived manager's flag
    m_Manager.RequestStart();
    EXPECT_EQ(pTime->GetState(), IKTime::eRunning);
    EXPECT_EQ(m_Manager.m_u32RequestFlags, 0x100u) << "only the three request bits are cleared";
    EXPECT_EQ(m_Graphic.m_Calls, (std::vector<std::string>{"mapping 0"})) << "the default manager's Start";
    m_Manager.LoadGameFromMemcard();
    m_Manager.RequestStart();  // running: nothing
    // The load request is bit 0x4, so 0x104 shows that a start refused because the clock runs
    // leaves pending requests alone too.
    EXPECT_EQ(m_Manager.m_u32RequestFlags, 0x104u);
    m_Manager.RequestResume();  // running: nothing
    EXPECT_EQ(pTime->GetState(), IKTime::eRunning);
    m_Manager.RequestPause();
    EXPECT_EQ(pTime->GetState(), IKTime::ePaused);
    m_Manager.RequestStart();  // paused: nothing
    EXPECT_EQ(pTime->GetState(), IKTime::ePaused);
    m_Manager.RequestResume();
    EXPECT_EQ(pTime->GetState(), IKTime::eRunning);
    // A restart clears the pending load request and tells the host, again keeping 0x100.
    m_Manager.RequestRestart(-2);
    EXPECT_EQ(m_Manager.m_u32RequestFlags, 0x100u);
    EXPECT_EQ(m_Host.Events(), (std::vector<std::string>{"restart"}));
    m_Manager.RequestStop();
    EXPECT_EQ(pTime->GetState(), IKTime::eStopped);
    // An exit ends the loop with a black screen.
    m_Manager.RequestStart();
    // The second start has logged its own mapping call, which would otherwise precede the blank
    // screen in the comparison.
    m_Graphic.m_Calls.clear();
    EXPECT_TRUE(m_Manager.LoopExitGame());
    EXPECT_EQ(pTime->GetState(), IKTime::eStopped);
    EXPECT_EQ(m_Graphic.m_Calls, (std::vector<std::string>{"blank 255"}));
}

TEST_F(CGameStructureTest, TheGameFilesInitialStateChoosesTheFirstLevel)
{
    CKGameStage& stage = Stage(0, true);
    // Level 6 and sector 2 differ from each other and from the stage's first value 0, so a mix-up
    // of the two cannot pass.
    stage.m_i32Level = 6;
    CKGameSpawnPoint& spawn = SpawnPoint(stage, 2, true);
    CKGameState initial;
    initial.InitializeGameData();
    initial.m_pStructure = m_pStructure;
    initial.m_pSpawnPoint = &spawn;
    m_pStructure->m_pInitialGameState = &initial;
    ASSERT_EQ(m_pStructure->PostLoad(eSerializationGame), 1);
    EXPECT_EQ(m_pStructure->GetCurrentSpawnPoint(), &spawn);
    EXPECT_EQ(m_Manager.m_i32NumNextLevel, 6);
    EXPECT_EQ(m_Manager.m_i32InitialSector, 2);
    EXPECT_EQ(m_Host.Events(), (std::vector<std::string>{"platform post-load"}));
    // An initial state naming no spawn point, or one without stage, has no game to start.
    spawn.m_pStage = nullptr;
    EXPECT_EQ(m_pStructure->PostLoad(eSerializationGame), 0);
    initial.m_pSpawnPoint = nullptr;
    EXPECT_EQ(m_pStructure->PostLoad(eSerializationGame), 0);
    // Having no initial state at all is accepted, unlike having one that leads to no stage. This
    // also removes the structure's pointer to a local object before the test ends.
    m_pStructure->m_pInitialGameState = nullptr;
    EXPECT_EQ(m_pStructure->PostLoad(eSerializationGame), 1);
    EXPECT_EQ(m_pStructure->GetCurrentSpawnPoint(), nullptr);
}

TEST_F(CGameStructureTest, MemoryCardOperationsEndOnThisPlatformsCard)
{
    // The boot check: no save project, so the default options, no prompt.
    m_Manager.OnBootDoMCDisplayMessage();
    EXPECT_EQ(m_Manager.m_i32BootMCResult, 2);
    EXPECT_EQ(m_Manager.m_Hooks, (std::vector<std::string>{"default options"}));
    EXPECT_TRUE(m_Graphic.m_Calls.empty());
    // A save fails at the card check without a prompt and puts the remembered spawn point back.
    CKGameStage& stage = Stage(0, true);
    CKGameSpawnPoint& before = SpawnPoint(stage, 1, true);
    CKGameSpawnPoint& other = SpawnPoint(stage, 2, true);
    m_pStructure->SetCurrentSpawnPoint(&before);
    m_Manager.m_Hooks.clear();
    // The save is asked for with another spawn point than the current one. When it fails, the one
    // current before the call must be back, or the player would continue from a place that was not
    // saved.
    EXPECT_FALSE(m_Manager.ForceDirectSaveGameOnMemcard(&other));
    EXPECT_EQ(m_pStructure->GetCurrentSpawnPoint(), &before);
    // A failed load must also leave the current spawn point alone. Both hooks run on failure as
    // well, with the result as their argument, so a derived manager can react to it.
    EXPECT_FALSE(m_Manager.InternLoadGameFromMemcard());
    EXPECT_EQ(m_Manager.m_Hooks, (std::vector<std::string>{"saved 3", "loaded 1"}));
    EXPECT_EQ(m_pStructure->GetCurrentSpawnPoint(), &before);
    EXPECT_FALSE(m_Manager.InternSaveOptionsOnMemcard());
    EXPECT_TRUE(m_Graphic.m_Calls.empty());
    EXPECT_EQ(m_Manager.m_i32CurrentSlot, -1);
}
