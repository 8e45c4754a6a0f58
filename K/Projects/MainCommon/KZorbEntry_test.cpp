// The host's entry points with the real graphics module, level and
// localisation manager and doubles for the other modules, registered under
// their real idents: a start that loads GAME.KWN, steps until the game exits, a
// shutdown and a second start, and starts that fail; then a whole game with
// the engine's default manager, structure and players on its first level,
// the program's sample game, and the renderer's managers its level lists
// taking part in each frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "K/KCore/CKGameLoop.h"
#include "K/KCore/CKLevel.h"
#include "K/KCore/CLocManager.h"
#include "K/KCore/IKGameManager.h"
#include "K/KCore/KTestClasses.h"
#include "K/KCore/KTestGameStructure.h"
#include "K/KCore/KTestLoading.h"
#include "K/KModules/KGL/KTestDisk.h"
#include "K/KModules/KGL/KTestFlash.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/Projects/MainCommon/KMain.h"
#include "K/Projects/MainCommon/KTestSampleGame.h"

namespace
{
std::vector<std::string>& s_Log = kwn::Log();
bool s_bInputFails = false;

template <unsigned TId>
class TModule : public TKTestClass<0, TId, IKModule>
{
public:
    int InitializeModule(CKParams*) override { return 1; }
    void DestroyModule() override {}
    void PreUpdate(IKTime*) override {}
    void PostUpdate(IKTime*) override {}
};

// The input module may be told to fail its start; the sound module is the
// engine's own, which opens the scene library's file systems.
class CInput : public TModule<4>
{
public:
    int InitializeModule(CKParams*) override { return s_bInputFails ? 0 : 1; }
};

// Logs into kwn::Log(); under an id of its own, the engine's default manager keeping 49.
class CGame : public kwn::CGameManager
{
public:
    unsigned GetClassID() const override { return 50; }
};
}  // namespace

K_REGISTER_CLASS(CInput, 0, 4, 1);
K_REGISTER_CLASS(CGame, 12, 50, 1);

namespace
{
class CHostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Log.clear();
        s_bInputFails = false;
        m_sCommandLine = "-Path \"" + m_Dir.m_path.string() + "/K\\\" ";
    }
    void TearDown() override
    {
        Zorb_Shutdown();
        Common_PreMain();  // the core objects again, for the tests that follow in this process
    }
    // The engine's input module registers under the same ident, and the
    // factory keeps the first class of an ident: the test's module goes in
    // by hand before each start.
    static void UseTestInput()
    {
        Common_PreMain();  // the core objects Zorb_Init would make, so the factory is there
        CKCoreFactory* pFactory = g_pYellowPages ? g_pYellowPages->GetCoreFactory() : nullptr;
        SKClassVector* pRow = pFactory ? pFactory->GetClassVector(0) : nullptr;
        ASSERT_TRUE(pRow && pRow->m_u32Count > 4 && pRow->m_pEntries[4].m_pCreate);
        SKClassEntry& rEntry = pRow->m_pEntries[4];
        rEntry.m_pCreate = &KTCreateClass<CInput>;
        rEntry.m_pDelete = &KTDeleteClass<CInput>;
        rEntry.m_pCreateArray = &KTCreateArrayClass<CInput>;
        rEntry.m_pDeleteArray = &KTDeleteArrayClass<CInput>;
    }
    void WriteGameFile()
    {
        CKCoreManager* pCore = g_pYellowPages->GetCoreManager();
        kwn::Bytes game = kwn::GameFile(50, {{12, 9, false, {{pCore, [](IKFile* a_pFile) {
                                                                IKSerializable* apNone[2] = {nullptr, nullptr};
                                                                return KWriteReferences(a_pFile, apNone, 2);
                                                            }}}}});
        m_Dir.Write("K/GAME.KWN", std::string(game.begin(), game.end()));
    }

    LtTestDir m_Dir;
    std::string m_sCommandLine;
};

TEST_F(CHostTest, AStartLoadsTheGameStepsUntilItExitsAndStartsAgainAfterAShutdown)
{
    WriteGameFile();
    for (int iStart = 0; iStart < 2; ++iStart)
    {
        s_Log.clear();
        UseTestInput();
    Zorb_Init(m_sCommandLine.c_str());
        ASSERT_NE(Common_GetGameLoop(), nullptr);
        EXPECT_EQ(s_Log, (std::vector<std::string>{"InitializeManager", "StartGame"})) << iStart;
        EXPECT_STREQ(g_pYellowPages->GetFileIOManager()->GetDataPath(), (m_Dir.m_path.string() + "/K\\").c_str());
        EXPECT_NE(g_pYellowPages->GetLocManager(), nullptr);
        EXPECT_NE(g_pYellowPages->GetCurrentLevel<CKLevel>(), nullptr);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(Zorb_LoopStep());
        }
        Common_GetGameLoop()->ExitGame();
        EXPECT_FALSE(Zorb_LoopStep());
        s_Log.clear();
        Zorb_Shutdown();
        EXPECT_EQ(Common_GetGameLoop(), nullptr);
        EXPECT_EQ(g_pYellowPages, nullptr);
        EXPECT_EQ(s_Log, (std::vector<std::string>{"Stop", "DestroyManager"}));
        EXPECT_EQ(g_pLwFileSys, nullptr) << "the file systems were closed";
    }
}

TEST_F(CHostTest, AFailedStartStepsNothingAndShutsDownSafely)
{
    struct Case
    {
        char const* m_szWhat;
        bool m_bInputFails;
        bool m_bGameFile;
    };
    const Case cases[] = {{"a module answers 0", true, true}, {"no game file", false, false}};
    for (Case const& c : cases)
    {
        if (c.m_bGameFile)
        {
            WriteGameFile();
        }
        else
        {
            std::filesystem::remove(m_Dir.m_path / "K" / "GAME.KWN");
        }
        s_bInputFails = c.m_bInputFails;
        s_Log.clear();
        UseTestInput();
    Zorb_Init(m_sCommandLine.c_str());
        EXPECT_FALSE(Zorb_LoopStep()) << c.m_szWhat;
        EXPECT_FALSE(Zorb_LoopStep()) << c.m_szWhat;
        EXPECT_EQ(std::count(s_Log.begin(), s_Log.end(), "StartGame"), 0) << c.m_szWhat;
        Zorb_Shutdown();
        EXPECT_EQ(Common_GetGameLoop(), nullptr) << c.m_szWhat;
        Common_PreMain();
    }
}
}  // namespace

namespace
{
TEST_F(CHostTest, TheDefaultManagerPlaysFromItsGameFileOnItsFirstLevelUntilTheGameExits)
{
    CDefaultGameManager named;  // only names the manager's class in the file
    kwn::Bytes const game = kwn::GameStructureFile(named, true);
    m_Dir.Write("K/GAME.KWN", std::string(game.begin(), game.end()));
    kwn::Bytes const level = kwn::CLevelWriter({}).Level();
    m_Dir.Write("K/LVL000/LVL00.KWN", std::string(level.begin(), level.end()));
    CKTestLevelHost host;

    UseTestInput();
    Zorb_Init(m_sCommandLine.c_str());
    ASSERT_NE(Common_GetGameLoop(), nullptr);
    auto* pManager = dynamic_cast<CDefaultGameManager*>(g_pYellowPages->GetKGameManager());
    ASSERT_NE(pManager, nullptr) << "the game file's manager runs the game";
    // The start went through the memory-card boot check without a card and
    // loaded the initial state's level.
    EXPECT_EQ(host.Events(), (std::vector<std::string>{"platform post-load", "start loading 0", "loaded 0"}));
    EXPECT_EQ(pManager->m_i32CurrentLevel, 0);
    EXPECT_EQ(pManager->m_i32NumNextLevel, -1);
    EXPECT_EQ(pManager->m_i32InitialSector, -2);
    ASSERT_NE(pManager->GetCurrentGameSpawnPoint(), nullptr);
    EXPECT_STREQ(pManager->GetCurrentGameSpawnPoint()->GetName(), "spawn");
    for (unsigned u = 0; u < 6; ++u)
    {
        ASSERT_NE(pManager->GetPlayer(u), nullptr) << u;
    }
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Zorb_LoopStep()) << i;
    }
    EXPECT_EQ(pManager->m_i32CurrentLevel, 0);

    pManager->ExitGame();
    EXPECT_FALSE(Zorb_LoopStep());
    Zorb_Shutdown();
    EXPECT_EQ(Common_GetGameLoop(), nullptr);
}
}  // namespace

namespace
{
// What the program's sample game shows the host: the nodes (sector roots
// included) it attaches and the geometries it names.
class CSampleHost : public CKTestLevelHost
{
public:
    void OnBranchAttachChild(CSGBranch& a_rParent, CSGLeaf& a_rChild, int) override
    {
        if (a_rChild.IsCNode())
        {
            m_Attached.push_back({&a_rParent, &a_rChild});
        }
    }
    bool FindGeomEntryFromName(char const* a_szName, unsigned, qCResourceRef&) override
    {
        m_Names.push_back(a_szName);
        return false;
    }
    std::vector<std::pair<CSGBranch*, CSGLeaf*>> m_Attached;
    std::vector<std::string> m_Names;
};

TEST_F(CHostTest, TheSampleGameLoadsItsLevelWhoseCommonSectorHoldsTheCubesNode)
{
    CDefaultGameManager named;
    kwn::Bytes const game = kwn::SampleGameFile(named);
    m_Dir.Write(std::string("K/") + kwn::c_szSampleGameFile, std::string(game.begin(), game.end()));
    kwn::Bytes const level = kwn::SampleLevelFile();
    m_Dir.Write(std::string("K/") + kwn::c_szSampleLevelFile, std::string(level.begin(), level.end()));
    CSampleHost host;

    UseTestInput();
    Zorb_Init(m_sCommandLine.c_str());
    ASSERT_NE(Common_GetGameLoop(), nullptr);
    auto* pManager = dynamic_cast<CDefaultGameManager*>(g_pYellowPages->GetKGameManager());
    ASSERT_NE(pManager, nullptr);
    EXPECT_EQ(host.Events(), (std::vector<std::string>{"platform post-load", "start loading 9", "loaded 9"}));
    EXPECT_EQ(pManager->m_i32CurrentLevel, kwn::c_i32SampleLevel);
    EXPECT_EQ(host.m_Names, (std::vector<std::string>{kwn::c_szSampleGeometryName}));

    auto* pSector = g_pYellowPages->GetCommunSectorRootNode<CSGSectorRoot>();
    ASSERT_NE(pSector, nullptr);
    auto* pNode = dynamic_cast<CNode*>(pSector->m_pFirstChild);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(pNode->m_pNext, nullptr) << "one node";
    ASSERT_NE(pNode->m_pFirstGeometry, nullptr);
    EXPECT_STREQ(pNode->m_pFirstGeometry->m_sName.c_str(), kwn::c_szSampleGeometryName);
    EXPECT_EQ(pNode->m_pFirstGeometry->m_pAtomic, nullptr);
    EXPECT_EQ(pSector->m_pParent, g_pYellowPages->GetRendererRootNode());
    LwMatrix const m = pNode->LocalMatrix();
    EXPECT_EQ((std::vector<float>{m.pos.x, m.pos.y, m.pos.z, m.right.x, m.up.y, m.at.z}),
              (std::vector<float>{0, 0, 0, 1, 1, 1}))
        << "at the origin, unturned";
    // Each reported once: the sector's root under the root, the node under the sector's root.
    std::vector<std::pair<CSGBranch*, CSGLeaf*>> attached = host.m_Attached;
    std::sort(attached.begin(), attached.end());
    std::vector<std::pair<CSGBranch*, CSGLeaf*>> expected = {{g_pYellowPages->GetRendererRootNode(), pSector},
                                                             {pSector, pNode}};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(attached, expected);

    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Zorb_LoopStep()) << i;
    }
    pManager->ExitGame();
    EXPECT_FALSE(Zorb_LoopStep());
}
}  // namespace

namespace
{
// The Flash manager's frame calls logged, its own behaviour kept.
class CFlashFrameLog : public CKFlashManager
{
public:
    void PreUpdate(IKTime* a_pTime) override
    {
        s_Log.push_back("flash.PreUpdate");
        CKFlashManager::PreUpdate(a_pTime);
    }
    void Update(IKTime* a_pTime) override
    {
        s_Log.push_back("flash.Update");
        CKFlashManager::Update(a_pTime);
    }
};

std::vector<std::string> HostListedManagers()
{
    CRenderer const* pRenderer = g_pRenderer;
    std::vector<std::string> listed;
    if (!pRenderer)
    {
        return listed;
    }
    std::vector<std::pair<IRendableObject const*, char const*>> const names = {
        {pRenderer->m_pVideoManager, "video"},         {pRenderer->m_pSpawnManager, "spawn"},
        {pRenderer->m_pBackgroundManager, "background"}, {pRenderer->m_pCloneManager, "clone"},
        {pRenderer->m_pManager2d, "2d"},               {pRenderer->m_pLightManager, "light"}};
    for (CRenderer::SRendableNode const* p = pRenderer->m_pRendableList; p; p = p->m_pNext)
    {
        auto it = std::find_if(names.begin(), names.end(), [p](auto const& a_r) { return a_r.first == p->m_pObject; });
        listed.push_back(it == names.end() ? "?" : it->second);
    }
    return listed;
}

// The sample level lists the six managers the game data lists: they are the
// renderer's, the video manager first, and the 2D manager's frame calls run
// the Flash manager once per game-engine frame, so a started interface gets
// its frame (its hot-spot pass clears its hidden-hot-spots flag). A level
// listing none leaves only the video manager, and the interface stands still.
TEST_F(CHostTest, TheManagersTheLevelListsTakePartInEachGameEngineFrame)
{
    struct SCase
    {
        char const* m_szWhat;
        std::vector<unsigned> m_Listed;
        std::vector<std::string> m_Expected;
        bool m_bFlashFrames;
    };
    SCase const aCases[] = {
        {"the six", kgl::RendererManagerIds(), {"video", "spawn", "background", "clone", "2d", "light"}, true},
        {"none", {}, {"video"}, false},
    };
    for (SCase const& c : aCases)
    {
        SCOPED_TRACE(c.m_szWhat);
        CDefaultGameManager named;
        kwn::Bytes const game = kwn::SampleGameFile(named);
        m_Dir.Write(std::string("K/") + kwn::c_szSampleGameFile, std::string(game.begin(), game.end()));
        kwn::Bytes const level = kwn::SampleLevelFile(c.m_Listed);
        m_Dir.Write(std::string("K/") + kwn::c_szSampleLevelFile, std::string(level.begin(), level.end()));
        CKTestLevelHost host;

        UseTestInput();
        SKClassVector* pRow = g_pYellowPages->GetCoreFactory()->GetClassVector(13);
        ASSERT_TRUE(pRow && pRow->m_u32Count > 28 && pRow->m_pEntries[28].m_pCreate);
        SKClassEntry& rFlash = pRow->m_pEntries[28];
        rFlash.m_pCreate = &KTCreateClass<CFlashFrameLog>;
        rFlash.m_pDelete = &KTDeleteClass<CFlashFrameLog>;
        rFlash.m_pCreateArray = &KTCreateArrayClass<CFlashFrameLog>;
        rFlash.m_pDeleteArray = &KTDeleteArrayClass<CFlashFrameLog>;
        Zorb_Init(m_sCommandLine.c_str());
        ASSERT_NE(Common_GetGameLoop(), nullptr);
        EXPECT_EQ(HostListedManagers(), c.m_Expected);
        auto* pFlash = dynamic_cast<CFlashFrameLog*>(g_pYellowPages->GetFlashManager());
        ASSERT_NE(pFlash, nullptr);
        ASSERT_EQ(pFlash->m_u32InterfaceCount, 0u) << "the level lists no interface";

        CKFlashUI ui;
        ui.m_pMaestro = kgl::FlashTestMaestro();
        CKFlashUI* apInterfaces[1] = {&ui};
        pFlash->m_ppInterfaces = apInterfaces;
        pFlash->m_u32InterfaceCount = 1;
        ui.StartInterface(true);
        ASSERT_TRUE(ui.IsRunning() && ui.IsInterfaceVisible());
        ASSERT_NE(ui.m_u32Flags & CKFlashUI::eFlagHotSpotsHidden, 0u);
        s_Log.clear();
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_TRUE(Zorb_LoopStep()) << i;
        }
        std::vector<std::string> expected;
        for (int i = 0; c.m_bFlashFrames && i < 3; ++i)
        {
            expected.insert(expected.end(), {"flash.PreUpdate", "flash.Update"});
        }
        std::vector<std::string> flash;
        std::copy_if(s_Log.begin(), s_Log.end(), std::back_inserter(flash),
                     [](std::string const& a_s) { return a_s.rfind("flash.", 0) == 0; });
        EXPECT_EQ(flash, expected);
        EXPECT_EQ((ui.m_u32Flags & CKFlashUI::eFlagHotSpotsHidden) == 0, c.m_bFlashFrames);

        pFlash->m_ppInterfaces = nullptr;
        pFlash->m_u32InterfaceCount = 0;
        ui.Destroy();
        Common_GetGameLoop()->ExitGame();
        EXPECT_FALSE(Zorb_LoopStep());
        Zorb_Shutdown();
        Common_PreMain();
    }
}
}  // namespace
