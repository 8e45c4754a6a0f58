// Levels and sectors through the bridge: the engine levels of a game-engine
// level read from a "Levels" archive, the per-sector lists with their objects
// and spawners, the attachments held until a level or sector is ready, the
// tear-down, the loading screen on the root state's window, the light list.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qEngine_testutil.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameLevelLinks.h"
#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qGameStreamer.h"
#include "Common/GameEntity/qEntitySpawnerGo.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qGameLevelIdentifier.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Resource/qResource_testutil.h"
#include "Common/Ui/q2dElementAnim.h"
#include "Common/Ui/q2dElementDesc.h"
#include "Common/Ui/qUIWindow.h"
#include "Common/Ui/qUi_testutil.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/qIZ4HudCallback.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CSGBranch.h"
#include "K/KModules/KGL/SceneGraph/CSGLight.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4EntitySceneContext.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4MirrorEntityHost.h"
#include "bridge/qCZ4RootGs.h"
#include "bridge/qZ4ModelName_fuzz.h"

extern qCTLibrary<qCGameStream> g_oGameStreamLibrary;

namespace
{
std::vector<std::string> g_vsLevelTestLog;
}

// A game object that says when it is shown or hidden, and what the bridge
// has done by then.
class qCZ4LevelTestGo : public qCGameObject
{
    qDECLARE_CLASS(qCZ4LevelTestGo, qCGameObject, 930741)
    static void StaticConstructor(qCMetaClass&) {}
    unsigned int GetClassId() const override { return c_uClassId; }

    void SetVisible(bool a_b) override
    {
        qCGameObject::SetVisible(a_b);
        if (m_bLogged)
            g_vsLevelTestLog.push_back("visible " + std::string(GetGoName().m_sz) + " level " +
                                       std::to_string(qCZ4Bridge::GetCurrentNumLevel()));
    }
    bool m_bLogged = true;
};

qIMPLEMENT_CLASS(qCZ4LevelTestGo);

namespace
{
qCZ4LevelTestGo* AddGo(qCGameLevel& a_roLevel, char const* a_szName, char const* a_szFolder)
{
    qCZ4LevelTestGo* const p = qCTRegisterClass<qCZ4LevelTestGo>::MetaClass()->CreateObjectPtrT<qCZ4LevelTestGo>();
    p->SetGoName(qCTStr<char>(a_szName));
    p->SetTvFolderName(qCTStr<char>(a_szFolder));
    a_roLevel.AddGameObject(*p);
    return p;
}

qCEntitySpawnerGo* AddSpawner(qCGameLevel& a_roLevel, char const* a_szName, char const* a_szFolder)
{
    qCEntitySpawnerGo* const p = qCTRegisterClass<qCEntitySpawnerGo>::MetaClass()->CreateObjectPtrT<qCEntitySpawnerGo>();
    p->SetGoName(qCTStr<char>(a_szName));
    p->SetTvFolderName(qCTStr<char>(a_szFolder));
    p->m_bSpawnOnStart = false;
    a_roLevel.AddGameObject(*p);
    return p;
}

qCResourceRef LevelRef(std::string const& a_sPath)
{
    return qCResourceRef("Levels"_qs, qCTStr<char>(a_sPath.c_str()), nullptr);
}

// Each callback the HUD receives, in order.
struct SRecordingHud : qIZ4HudCallback
{
    void ResetHUD() override { g_vsLevelTestLog.push_back("ResetHUD"); }
};

// A started library tree with "Levels": level 9's "Sets" level (objects in
// "Sector2" and "Sector0") and its "_All" level (objects in "Sector3" and
// "Sector0"); a game scene with the game's contexts, the bridge set up on it,
// and no level loaded.
class qCZ4BridgeLevelTest : public testing::Test
{
public:
    qCZ4BridgeLevelTest() : m_oGame(m_oLog, "G")
    {
        g_vsLevelTestLog.clear();
        m_oTree.AddFolder("Levels/Level9");
        WriteLevel("Level9/Level9Sets.level.ot", {{"SetsIn2", "Sector2"}, {"SetsIn0", "Sector0"}});
        WriteLevel("Level9/Level9_All.level.ot", {{"AllIn3", "Sector3"}, {"AllIn0", "Sector0"}});
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
        // The archive has no cooked data: levels are read from their text.
        m_oDefaultRequest = g_oGameStreamLibrary.m_oDefaultRequest;
        g_oGameStreamLibrary.m_oDefaultRequest = qCRscRequest(9);
        m_oScene.GrabStreamer().m_oRequest = qCRscRequest(9);
        m_oScene._SetGame(&m_oGame);
        qCZ4Bridge::SetupGameScene(m_oScene);
        qCZ4Bridge::OnLevelUnloaded();
        qCZ4Bridge::OnSectorUnload();
        g_vsLevelTestLog.clear();
    }
    ~qCZ4BridgeLevelTest() override
    {
        qCZ4HudBridge::SetHudCallback(nullptr);
        qCZ4Bridge::OnLevelUnloaded();
        qCZ4Bridge::OnSectorUnload();
        for (CSGLeaf& roLeaf : m_aoLeaves)
            qCZ4Bridge::OnGraphicNodeDestroy(roLeaf);
        qCZ4Bridge::OnGraphicNodeDestroy(m_oBranch);
        if (m_bLevelAdded)
            m_oScene.RemoveLevel(m_oLevel);
        qCZ4Bridge::UnSetupGameScene();
        m_oScene._ClearGame();
        g_oGameStreamLibrary.m_oDefaultRequest = m_oDefaultRequest;
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }

    void WriteLevel(std::string const& a_sPath, std::vector<std::pair<char const*, char const*>> const& a_vObjects)
    {
        qCGameLevel oLevel;
        for (auto const& ro : a_vObjects)
            AddGo(oLevel, ro.first, ro.second);
        qCGameLevelIdentifier oId;
        qCGameLevelLinks oLinks;
        oId.m_oIdentifier.m_oRef = LevelRef(a_sPath);
        oId.m_oIdentifier.m_oId.m_u32Val1 = 1;
        std::string const sPath = m_oTree / ("Levels/" + a_sPath);
        ASSERT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, &oId, &oLinks));
    }

    // The level of the sector tests, in the scene: one object in each
    // folder "Sector0" to "Sector16", one in "SectorA", spawners in sectors
    // 2 and 3.
    void AddSectorLevel()
    {
        for (int i = 0; i <= 16; ++i)
        {
            std::string const sFolder = "Sector" + std::to_string(i);
            m_apObjects[i] = AddGo(m_oLevel, ("In" + std::to_string(i)).c_str(), sFolder.c_str());
            m_apObjects[i]->m_bLogged = false;
        }
        AddGo(m_oLevel, "InA", "SectorA")->m_bLogged = false;
        m_pSpawner2 = AddSpawner(m_oLevel, "Spawner2", "Sector2");
        m_pSpawner3 = AddSpawner(m_oLevel, "Spawner3", "Sector 3");
        m_oScene.AddLevel(m_oLevel, true);
        m_bLevelAdded = true;
    }
    // Which of the objects of sectors 0 to 16 are visible, as "0 2 ...".
    std::string Visible() const
    {
        std::string s;
        for (int i = 0; i <= 16; ++i)
            if (m_apObjects[i]->IsVisible())
                s += (s.empty() ? "" : " ") + std::to_string(i);
        return s;
    }
    void HideAll()
    {
        for (qCZ4LevelTestGo* p : m_apObjects)
            p->SetVisible(false);
    }
    static void OnLoadingThread(std::function<void()> const& a_rf) { std::thread(a_rf).join(); }

    qSEngineCallLog m_oLog;
    qCRecordingGame m_oGame;
    qCTestResourceTree m_oTree;
    qCRscRequest m_oDefaultRequest;
    qCZ4GameScene m_oScene;
    qCGameLevel m_oLevel;
    bool m_bLevelAdded = false;
    qCZ4LevelTestGo* m_apObjects[17] = {};
    qCEntitySpawnerGo* m_pSpawner2 = nullptr;
    qCEntitySpawnerGo* m_pSpawner3 = nullptr;
    CSGLeaf m_aoLeaves[3];
    CSGBranch m_oBranch;
};
} // namespace

TEST(qCZ4BridgeLevelNames, FolderNamesNameSectorsFromTheirSeventhCharacter)
{
    struct
    {
        char const* m_szFolder;
        bool m_bSector;
        unsigned int m_uSector;
    } const aCases[] = {
        {"Sector12b", true, 12},        // what follows the digits is ignored
        {"Sector 3", true, 3},          // leading blanks are skipped
        {"Sector0", true, 0},
        {"Sector16", true, 16},         // parsed; the sort ignores it
        {"SectorA", false, 0},
        {"Sector", false, 0},
        {"Sector-1", false, 0},
        {"Sector99999999999", false, 0},   // overflows 32 bits
        {"MySector3", false, 0},        // "or3" from index 6
        {"AB_Sector7", false, 0},       // "tor7"
        {"sector3", false, 0},          // the prefix is matched with its case
        {"", false, 0},
        {"Decor", false, 0},
    };
    for (auto const& ro : aCases)
    {
        SCOPED_TRACE(ro.m_szFolder);
        unsigned int uSector = 0xABCDu;
        EXPECT_EQ(qCZ4Bridge::ParseSectorFolderName(qCTStr<char>(ro.m_szFolder), uSector), ro.m_bSector);
        EXPECT_EQ(uSector, ro.m_bSector ? ro.m_uSector : 0xABCDu);
        EXPECT_TRUE(qZ4CheckSectorFolderName(qCTStr<char>(ro.m_szFolder)));
    }
    // A name that is not terminated where its length ends is read no further.
    char const acUnterminated[] = {'S', 'e', 'c', 't', 'o', 'r', '4', '2'};
    unsigned int uSector = 0;
    EXPECT_TRUE(qCZ4Bridge::ParseSectorFolderName(qCTStr<char>(acUnterminated, 7), uSector));
    EXPECT_EQ(uSector, 4u);
}

// The steps of a level load in their order, seen from the objects shown,
// the streamer's signals and the HUD.
TEST_F(qCZ4BridgeLevelTest, LevelLoadedStepsInOrder)
{
    struct SStreamerLog
    {
        // The first one with whether the library still holds the stream of
        // an "_All" level that left the streamer.
        void Added(qCStreamedGameLevel& a_ro)
        {
            bool const bStale = a_ro.m_oKey.m_sStreamId.Equals("Level9/Level9Sets.level.ot"_qs) &&
                                g_oGameStreamLibrary.FindResource(LevelRef("Level9/Level9_All.level.ot"),
                                                                  qCRscRequest(9)) != nullptr;
            g_vsLevelTestLog.push_back("added " + std::string(a_ro.m_oKey.m_sStreamId.m_sz) + " level " +
                                       std::to_string(qCZ4Bridge::GetCurrentNumLevel()) + (bStale ? " stale" : ""));
        }
        void Removing(qCStreamedGameLevel& a_ro)
        {
            g_vsLevelTestLog.push_back("removing " + std::string(a_ro.m_oKey.m_sStreamId.m_sz) + " level " +
                                       std::to_string(qCZ4Bridge::GetCurrentNumLevel()) + " held " +
                                       std::to_string(qCZ4Bridge::GetHeldAttachmentCount()) + " lights " +
                                       std::to_string(qCZ4Bridge::GetLights().GetLength()) + " screen " +
                                       std::to_string(qCZ4Bridge::GetLoadingScreenRequestCount()));
        }
    } oStreamerLog;
    qCGameStreamer& roStreamer = m_oScene.GrabStreamer();
    roStreamer.m_oLevelAdded.Add(&oStreamerLog, &SStreamerLog::Added);
    roStreamer.m_oLevelRemoving.Add(&oStreamerLog, &SStreamerLog::Removing);

    // One light in the game engine's graph.
    CKYellowPages* const pSavedPages = g_pYellowPages;
    CKYellowPages oPages;
    CKYellowPages::SetInstance(&oPages);
    CSGRootNode oRoot;
    CSGLight oLight;
    oRoot.m_pFirstChild = &oLight;
    oPages.SetRendererRootNode(&oRoot);

    IKMirrorEntityHost& roHost = qCZ4MirrorEntityHost::Grab();
    roHost.OnLevelStartLoading(9);
    OnLoadingThread([&] { qCZ4Bridge::OnBranchAttachChild(m_oBranch, m_aoLeaves[0], 255); });
    EXPECT_EQ(qCZ4Bridge::GetHeldAttachmentCount(), 1u);
    roHost.OnLevelLoaded(9);

    EXPECT_EQ(g_vsLevelTestLog, (std::vector<std::string>{
                                    "added Level9/Level9Sets.level.ot level 0",
                                    "added Level9/Level9_All.level.ot level 0",
                                    "visible SetsIn0 level 0",
                                    "visible AllIn0 level 0",
                                    "removing Level9/Level9_All.level.ot level 9 held 0 lights 1 screen 1",
                                }));
    EXPECT_EQ(qCZ4Bridge::GetLoadingScreenRequestCount(), 0u);
    EXPECT_EQ(roHost.GetCurrentSector(), 0);
    EXPECT_EQ(qCZ4Bridge::GetCurrentNumLevel(), 9u);
    EXPECT_NE(m_aoLeaves[0].m_pAdditionnalData, nullptr);
    // "Sets" stays; the "_All" level's objects leave the lists with it.
    ASSERT_NE(qCZ4Bridge::GetCurrentStreamedLevel(), nullptr);
    EXPECT_EQ(qCZ4Bridge::GetCurrentStreamedLevel(), roStreamer.FindLevel(LevelRef("Level9/Level9Sets.level.ot")));
    EXPECT_EQ(roStreamer.FindLevel(LevelRef("Level9/Level9_All.level.ot")), nullptr);
    qCTVector<qCTVector<qCGameObject*>> const& rvvpLists = qCZ4Bridge::GrabSectorGameObjectLists();
    ASSERT_EQ(rvvpLists[2].GetLength(), 1u);
    EXPECT_TRUE(rvvpLists[2][0]->GetGoName().Equals("SetsIn2"_qs));
    EXPECT_EQ(rvvpLists[3].GetLength(), 0u);

    // The next load starts afresh: "Sets" is the only engine level left, and
    // each light is listed once.
    roHost.OnLevelUnloaded();
    EXPECT_EQ(roStreamer.GetEntries().GetLength(), 0u);
    g_vsLevelTestLog.clear();
    roHost.OnLevelLoaded(9);
    ASSERT_FALSE(g_vsLevelTestLog.empty());
    EXPECT_EQ(g_vsLevelTestLog[0], "added Level9/Level9Sets.level.ot level 0") << "flushed before the engine levels load";
    roHost.OnLevelLoaded(9);
    EXPECT_EQ(roStreamer.GetEntries().GetLength(), 1u);
    ASSERT_EQ(qCZ4Bridge::GetLights().GetLength(), 1u);
    EXPECT_EQ(qCZ4Bridge::GetLights()[0], &oLight);
    EXPECT_EQ(rvvpLists[2].GetLength(), 1u);

    roStreamer.m_oLevelAdded.Remove(qCTCall1<qCStreamedGameLevel&>(&oStreamerLog, &SStreamerLog::Added));
    roStreamer.m_oLevelRemoving.Remove(qCTCall1<qCStreamedGameLevel&>(&oStreamerLog, &SStreamerLog::Removing));
    oRoot.m_pFirstChild = nullptr;
    CKYellowPages::SetInstance(pSavedPages);
}

// A level without its engine levels: nothing is kept and the steps go on.
TEST_F(qCZ4BridgeLevelTest, MissingEngineLevelsAreSkipped)
{
    AddSectorLevel();
    qCZ4Bridge::OnLevelLoaded(12);
    EXPECT_EQ(qCZ4Bridge::GetCurrentStreamedLevel(), nullptr);
    EXPECT_EQ(m_oScene.GetStreamer().GetEntries().GetLength(), 0u);
    EXPECT_EQ(qCZ4Bridge::GetCurrentNumLevel(), 12u);
    EXPECT_EQ(qCZ4Bridge::GrabSectorGameObjectLists()[5].GetLength(), 1u);
}

// Each light leaf under the renderer's root once: through branches, animated
// nodes' children and their bone children.
TEST_F(qCZ4BridgeLevelTest, TheLightListHoldsEveryLightOfTheGraphOnce)
{
    CSGRootNode oRoot;
    CSGBranch oBranch;
    CAnimatedNode oAnimated;
    CSGLight aoLights[4];
    CSGLeaf oPlain;
    // root -> branch, light 0; branch -> animated, plain; animated -> light 1, bone child light 2.
    oRoot.m_pFirstChild = &oBranch;
    oBranch.m_pNext = &aoLights[0];
    oBranch.m_pFirstChild = &oAnimated;
    oAnimated.m_pNext = &oPlain;
    oAnimated.m_pFirstChild = &aoLights[1];
    oAnimated.m_pFirstBoneChild = &aoLights[2];

    qCZ4Bridge::FindLightRec(&oRoot);
    qCZ4Bridge::FindLightRec(&oBranch);
    qCTVector<CSGLight*> const& rvpLights = qCZ4Bridge::GetLights();
    EXPECT_EQ(rvpLights.GetLength(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rvpLights.Find(&aoLights[i], nullptr)) << i;
    // Loading a level starts the list again, from the game engine's root: none here.
    qCZ4Bridge::OnLevelLoaded(9);
    EXPECT_EQ(rvpLights.GetLength(), 0u);
    qCZ4Bridge::FindLightRec(nullptr);
    EXPECT_EQ(rvpLights.GetLength(), 0u);

    oRoot.m_pFirstChild = nullptr;
    oBranch.m_pNext = oBranch.m_pFirstChild = nullptr;
    oAnimated.m_pNext = oAnimated.m_pFirstChild = oAnimated.m_pFirstBoneChild = nullptr;
}

// Attachments wait while no level is loaded, and in the first seven levels
// while the common sector alone is there; a sector load replays them.
TEST_F(qCZ4BridgeLevelTest, AttachmentsWaitForALevelAboveSevenOrASector)
{
    struct
    {
        unsigned int m_uLevel;
        unsigned int m_uHeldAfterLoad;
    } const aCases[] = {{0, 3}, {3, 3}, {7, 3}, {8, 0}, {9, 0}};   // level 0 is a level, not the lack of one
    for (auto const& ro : aCases)
    {
        SCOPED_TRACE(ro.m_uLevel);
        // Held with no level: on the main thread and on the loading thread.
        qCZ4Bridge::OnBranchAttachChild(m_oBranch, m_aoLeaves[0], 255);
        OnLoadingThread([&] { qCZ4Bridge::OnBranchAttachChild(m_oBranch, m_aoLeaves[1], 255); });
        qCZ4Bridge::ProcessAsync();
        EXPECT_EQ(qCZ4Bridge::GetHeldAttachmentCount(), 2u);
        EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths().m_uAttached, 0u);
        EXPECT_EQ(m_aoLeaves[0].m_pAdditionnalData, nullptr);

        qCZ4Bridge::OnLevelLoaded(ro.m_uLevel);
        OnLoadingThread([&] { qCZ4Bridge::OnBranchAttachChild(m_oBranch, m_aoLeaves[2], 255); });
        EXPECT_EQ(qCZ4Bridge::GetHeldAttachmentCount(), ro.m_uHeldAfterLoad);
        EXPECT_EQ(m_aoLeaves[0].m_pAdditionnalData != nullptr, ro.m_uHeldAfterLoad == 0);
        qCZ4Bridge::ProcessAsync();

        // The stream of sector 2 ends on the loading thread; the drain loads it.
        OnLoadingThread([] { qCZ4Bridge::OnSectorChange(2); });
        qCZ4Bridge::ProcessAsync();
        EXPECT_EQ(qCZ4Bridge::GetCurrentSector(), 2u);
        EXPECT_EQ(qCZ4Bridge::GetHeldAttachmentCount(), 0u);
        for (CSGLeaf& roLeaf : m_aoLeaves)
            EXPECT_NE(roLeaf.m_pAdditionnalData, nullptr);

        qCZ4Bridge::OnLevelUnloaded();
        qCZ4Bridge::OnSectorUnload();
        for (CSGLeaf& roLeaf : m_aoLeaves)
            qCZ4Bridge::OnGraphicNodeDestroy(roLeaf);
    }
}

// A held attachment undone before its level is ready never happens; a leaf
// destroyed meanwhile leaves the list.
TEST_F(qCZ4BridgeLevelTest, DetachAndDestructionCancelHeldAttachments)
{
    OnLoadingThread([&] {
        for (CSGLeaf& roLeaf : m_aoLeaves)
            qCZ4Bridge::OnBranchAttachChild(m_oBranch, roLeaf, 255);
        qCZ4Bridge::OnBranchDetachChild(m_oBranch, m_aoLeaves[0]);
    });
    qCZ4Bridge::OnGraphicNodeDestroy(m_aoLeaves[1]);
    EXPECT_EQ(qCZ4Bridge::GetHeldAttachmentCount(), 1u);
    EXPECT_EQ(qCZ4Bridge::GetAsyncQueuesLengths().m_uDetached, 0u);
    qCZ4Bridge::OnLevelLoaded(9);
    EXPECT_EQ(m_aoLeaves[0].m_pAdditionnalData, nullptr);
    EXPECT_EQ(m_aoLeaves[1].m_pAdditionnalData, nullptr);
    EXPECT_NE(m_aoLeaves[2].m_pAdditionnalData, nullptr);
}

// A full detach of a branch undoes the attachments to it held until then,
// on either thread; one held after it stays.
TEST_F(qCZ4BridgeLevelTest, AFullDetachCancelsTheHeldAttachmentsToItsBranch)
{
    for (bool bLoadingThread : {true, false})
    {
        SCOPED_TRACE(bLoadingThread ? "loading thread" : "main thread");
        qCZ4Bridge::OnBranchAttachChild(m_oBranch, m_aoLeaves[0], 255);
        if (bLoadingThread)
            OnLoadingThread([&] { qCZ4Bridge::OnBranchDetachAllChild(m_oBranch); });
        else
            qCZ4Bridge::OnBranchDetachAllChild(m_oBranch);
        qCZ4Bridge::OnBranchAttachChild(m_oBranch, m_aoLeaves[1], 255);
        EXPECT_EQ(qCZ4Bridge::GetHeldAttachmentCount(), 1u);
        qCZ4Bridge::ProcessAsync();
        qCZ4Bridge::OnLevelLoaded(9);
        EXPECT_EQ(m_aoLeaves[0].m_pAdditionnalData, nullptr);
        EXPECT_NE(m_aoLeaves[1].m_pAdditionnalData, nullptr);
        qCZ4Bridge::OnLevelUnloaded();
        for (CSGLeaf& roLeaf : m_aoLeaves)
            qCZ4Bridge::OnGraphicNodeDestroy(roLeaf);
    }
}

// What a sector change shows, hides, spawns and despawns, by level.
TEST_F(qCZ4BridgeLevelTest, SectorChangesShowTheirSectorAndSpawnItsSpawners)
{
    AddSectorLevel();
    HideAll();
    qCZ4Bridge::OnLevelLoaded(3);
    // Only "Sector0" is shown by the load; "Sector16" and "SectorA" are in no list.
    EXPECT_EQ(Visible(), "0");
    qCTVector<qCTVector<qCGameObject*>> const& rvvpLists = qCZ4Bridge::GrabSectorGameObjectLists();
    ASSERT_EQ(rvvpLists.GetLength(), 16u);
    EXPECT_EQ(rvvpLists[0].GetLength(), 0u);
    for (unsigned int u = 1; u < 16; ++u)
        EXPECT_EQ(rvvpLists[u].GetLength(), u == 2 || u == 3 ? 2u : 1u) << u;

    HideAll();
    m_apObjects[0]->SetVisible(true);
    for (int i = 1; i <= 16; ++i)
        m_apObjects[i]->SetVisible(true);
    qCZ4Bridge::OnSectorChange(2);
    EXPECT_EQ(Visible(), "0 2 16");
    EXPECT_NE(m_pSpawner2->GetEntity(), nullptr);
    EXPECT_EQ(m_pSpawner3->GetEntity(), nullptr);
    qCEntity* const pEntity2 = m_pSpawner2->GetEntity();
    qCZ4Bridge::OnSectorChange(2);
    EXPECT_EQ(m_pSpawner2->GetEntity(), pEntity2) << "a spawner with its entity spawns no other";
    qCZ4Bridge::OnSectorChange(3);
    EXPECT_EQ(Visible(), "0 3 16");
    EXPECT_EQ(m_pSpawner2->GetEntity(), nullptr);
    EXPECT_NE(m_pSpawner3->GetEntity(), nullptr);

    struct
    {
        unsigned int m_uLevel;
        char const* m_szVisible;
        bool m_bSpawned3;
    } const aZero[] = {{3, "0 3 16", true}, {8, "0 3 16", true}, {9, "0 16", false}};
    for (auto const& ro : aZero)
    {
        SCOPED_TRACE(ro.m_uLevel);
        qCZ4Bridge::OnLevelLoaded(ro.m_uLevel);
        qCZ4Bridge::OnSectorChange(3);
        qCZ4Bridge::OnSectorChange(0);
        EXPECT_EQ(qCZ4Bridge::GetCurrentSector(), 0u);
        EXPECT_EQ(Visible(), ro.m_szVisible);
        EXPECT_EQ(m_pSpawner3->GetEntity() != nullptr, ro.m_bSpawned3);
    }
}

// Unloading resets the HUD and takes everything of the level down; the
// queues of attachments and unloads keep what they hold.
TEST_F(qCZ4BridgeLevelTest, UnloadingTakesTheLevelDown)
{
    SRecordingHud oHud;
    qCZ4HudBridge::SetHudCallback(&oHud);
    AddSectorLevel();
    qCZ4Bridge::OnLevelLoaded(9);
    qCZ4Bridge::OnSectorChange(2);
    ASSERT_NE(m_pSpawner2->GetEntity(), nullptr);
    ASSERT_NE(qCZ4Bridge::GetCurrentStreamedLevel(), nullptr);
    // An entity of the context's own spawner, as mirror entities are made.
    qCSpawner& roContextSpawner = m_oScene.m_pEntitySceneContext->GrabSpawner();
    qCEntitySettings& roSettings = m_pSpawner2->GrabEntitySettings();
    qCSpawnData* const pData = roSettings.NewSpawnData();
    ASSERT_NE(pData, nullptr);
    roContextSpawner.SpawnObject(roSettings, *pData);
    delete pData;
    ASSERT_EQ(roContextSpawner.ComputeSpawned(), 1u);
    CGeometry oGeometry;
    oGeometry.m_ui32NameId = 77;
    OnLoadingThread([&] {
        qCZ4Bridge::OnGeometryLoaded(oGeometry);
        qCZ4Bridge::OnBranchAttachChild(m_oBranch, m_aoLeaves[0], 255);
        qCZ4Bridge::OnBranchDetachChild(m_oBranch, m_aoLeaves[1]);
    });

    g_vsLevelTestLog.clear();
    qCZ4MirrorEntityHost::Grab().OnLevelUnloaded();
    EXPECT_EQ(g_vsLevelTestLog, std::vector<std::string>{"ResetHUD"});
    for (qCTVector<qCGameObject*> const& rvpList : qCZ4Bridge::GrabSectorGameObjectLists())
        EXPECT_EQ(rvpList.GetLength(), 0u);
    EXPECT_EQ(qCZ4Bridge::GetCurrentStreamedLevel(), nullptr);
    EXPECT_EQ(m_oScene.GetStreamer().GetEntries().GetLength(), 0u);
    EXPECT_TRUE(roContextSpawner.IsEmpty());
    qCZ4Bridge::qSAsyncQueuesLengths const oLengths = qCZ4Bridge::GetAsyncQueuesLengths();
    EXPECT_EQ(oLengths.m_uGeomLoaded, 0u);
    EXPECT_EQ(oLengths.m_uAttached, 1u);
    EXPECT_EQ(oLengths.m_uDetached, 1u);
    EXPECT_EQ(qCZ4Bridge::GetCurrentNumLevel(), 0u);
    // Unloading twice finds nothing left to take down.
    qCZ4Bridge::OnLevelUnloaded();
    EXPECT_EQ(g_vsLevelTestLog, (std::vector<std::string>{"ResetHUD", "ResetHUD"}));
    qCZ4Bridge::ProcessAsync();
}

// ---- The loading screen ----

namespace
{
// A UI manager and desktop, a game whose root state has a loading window
// built from the description level "Ui/Loading" (a root with "LOAD_PC" and
// "ROTATING_FRAME"), the animation "LoadingRotation" of 2 s, and an engine
// whose main render window has a view.
class qCZ4LoadingScreenTest : public qCUiTest
{
public:
    qCZ4LoadingScreenTest() : m_oGame(m_oLog, "G"), m_oEngine(m_oLog), m_oWindow(m_oLog, "W")
    {
        m_oTree.AddFolder("Ui");
        {
            qCGameLevel oLevel;
            qC2dWindowDescGo* const pDesc =
                qCTRegisterClass<qC2dWindowDescGo>::MetaClass()->CreateObjectPtrT<qC2dWindowDescGo>();
            pDesc->SetGoName("LoadingDesc"_qs);
            pDesc->m_oRootElement.m_sName = "LOADING"_qs;
            for (char const* sz : {"LOAD_PC", "ROTATING_FRAME"})
                pDesc->m_oRootElement.NewChild(*qCTRegisterClass<qC2dElementDesc>::MetaClass())->m_sName = qCTStr<char>(sz);
            oLevel.AddGameObject(*pDesc);
            qCGameLevelIdentifier oId;
            qCGameLevelLinks oLinks;
            oId.m_oIdentifier.m_oRef = _Ref();
            oId.m_oIdentifier.m_oId.m_u32Val1 = 1;
            std::string const sPath = m_oTree / "Ui/Loading.level.ot";
            EXPECT_TRUE(oLevel.SaveToTextFile(qCTStr<char>(sPath.c_str()), false, &oId, &oLinks));
        }
        m_oTree.Write(m_oTree / "EngineSettings.ini", "[Debug]\nUseRscCache=0\n");
        g_oArchiveManager.Init(qCTStr<char>(m_oTree.Path()));
        qStartLibrariesOnTree(m_oTree);
        m_oDefaultRequest = g_oGameStreamLibrary.m_oDefaultRequest;
        g_oGameStreamLibrary.m_oDefaultRequest = qCRscRequest(9);   // the archive has no cooked data

        m_oAnim.m_sName = "LoadingRotation"_qs;
        m_oAnim.m_fDuration = 2.0f;
        qC2dElementAnimMgr::GrabAnimManager().Register2dElemAnim(m_oAnim);

        m_oWindow.m_pView = &m_oView;
        m_oEngine.m_pMainRenderWindow = &m_oWindow;
        m_bWasShown = qCRenderSettings::Get().m_bShowLoadingProgress;

        m_pRoot = qCTRegisterClass<qCZ4RootGs>::MetaClass()->CreateObjectPtrT<qCZ4RootGs>();
        m_oGame.GrabStack().Push(*m_pRoot);
        m_pRoot->m_oGameScene.GrabStreamer().m_oRequest = qCRscRequest(9);
        m_bBuilt = m_pRoot->GrabLoadingWindow().CreateGameUiFromLevel(m_pRoot->m_oGameScene, _Ref(), *m_pDesktop,
                                                                      qCIntRect(0, 0, 320, 200));
        if (m_bBuilt)
        {
            m_pRoot->GrabLoadingWindow().SetVisibleRightNow(false);
            Child("LOAD_PC")->HideRightNow();
        }
    }
    ~qCZ4LoadingScreenTest() override
    {
        while (qCZ4Bridge::GetLoadingScreenRequestCount() != 0)
            qCZ4Bridge::RequestStopLoadingScreen();
        m_oGame.GrabStack().Pop();
        m_oEngine.m_pMainRenderWindow = nullptr;
        qC2dElementAnimMgr::GrabAnimManager().Unregister2dElemAnim(m_oAnim);
        qCRenderSettings::Grab().m_bShowLoadingProgress = m_bWasShown;
        g_oGameStreamLibrary.m_oDefaultRequest = m_oDefaultRequest;
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
    }

    qCUIWindow* Window() const { return m_pRoot->GrabLoadingWindow().GetWindow(); }
    qCUIWindow* Child(char const* a_szName) const { return Window()->FindChildByIdentifierRec(qCTStr<char>(a_szName)); }
    static qCResourceRef _Ref() { return qCResourceRef("Ui"_qs, "Loading.level.ot"_qs, nullptr); }

    qSEngineCallLog m_oLog;
    qCTestResourceTree m_oTree;
    qCRscRequest m_oDefaultRequest;
    qCRecordingGame m_oGame;
    qCTestEngine m_oEngine;
    qCTestRenderWindow m_oWindow;
    qCGfxView m_oView;
    qC2dElementAnim m_oAnim;
    qCZ4RootGs* m_pRoot = nullptr;
    bool m_bBuilt = false;
    bool m_bWasShown = false;
};
} // namespace

TEST_F(qCZ4LoadingScreenTest, ShownAtTheFirstStartAndHiddenAtTheLastStop)
{
    ASSERT_TRUE(m_bBuilt);
    ASSERT_EQ(qCZ4Bridge::GetRootGameState(), m_pRoot);
    qCTCallSafeSignal1<qCRenderWindowProgress&>& roProgress = m_oWindow.m_oProgressSignal;
    qCUIWindow* const pFrame = Child("ROTATING_FRAME");
    for (int iRound = 0; iRound < 2; ++iRound)
    {
        SCOPED_TRACE(iRound);
        qCZ4Bridge::RequestStartLoadingScreen();
        EXPECT_TRUE(m_pRoot->GrabLoadingWindow().IsVisible());
        EXPECT_TRUE(Child("LOAD_PC")->IsVisible());
        EXPECT_EQ(Child("LOAD_PC")->m_fAlpha, 1.0f) << "shown at once";
        EXPECT_EQ(pFrame->m_pPlayingAnim, &m_oAnim);
        EXPECT_TRUE(pFrame->m_bAnimLoop);
        EXPECT_EQ(roProgress.GetCount(), 1u);
        EXPECT_TRUE(qCRenderSettings::Get().m_bShowLoadingProgress);

        qCZ4Bridge::RequestStartLoadingScreen();
        EXPECT_EQ(roProgress.GetCount(), 1u);
        EXPECT_EQ(qCZ4Bridge::GetLoadingScreenRequestCount(), 2u);
        qCZ4Bridge::RequestStopLoadingScreen();
        EXPECT_TRUE(m_pRoot->GrabLoadingWindow().IsVisible());
        EXPECT_EQ(roProgress.GetCount(), 1u);

        qCZ4Bridge::RequestStopLoadingScreen();
        EXPECT_FALSE(m_pRoot->GrabLoadingWindow().IsVisible());
        EXPECT_EQ(Window()->m_fAlpha, 0.0f) << "hidden at once";
        EXPECT_EQ(pFrame->m_pPlayingAnim, nullptr);
        EXPECT_EQ(roProgress.GetCount(), 0u);
        EXPECT_FALSE(qCRenderSettings::Get().m_bShowLoadingProgress);

        // A stop without a start changes nothing: the next start shows the screen.
        qCZ4Bridge::RequestStopLoadingScreen();
        EXPECT_EQ(qCZ4Bridge::GetLoadingScreenRequestCount(), 0u);
    }
}

// The display turns the rotating frame by a twelfth of a second each time.
TEST_F(qCZ4LoadingScreenTest, EachProgressDisplayTicksTheDesktopByATwelfthOfASecond)
{
    ASSERT_TRUE(m_bBuilt);
    qCZ4Bridge::RequestStartLoadingScreen();
    qCUIWindow* const pFrame = Child("ROTATING_FRAME");
    ASSERT_EQ(pFrame->m_fAnimTime, 0.0f);
    qC2dDrawer oDrawer;
    qCRenderWindowProgress oProgress{m_oWindow, oDrawer, 10.0f, 4.0f, 0, 0};
    // Through the render window's progress signal, then straight.
    m_oWindow.m_oProgressSignal.Call(oProgress);
    EXPECT_NEAR(pFrame->m_fAnimTime, 0.0833333f, 1e-6f);
    qCZ4Bridge::OnDisplayProgress(oProgress);
    EXPECT_NEAR(pFrame->m_fAnimTime, 2.0f * 0.0833333f, 1e-6f);
}

// Without a loading window (the program's root state today) the window steps
// are skipped and the count and progress display still follow the requests.
TEST_F(qCZ4LoadingScreenTest, WithoutALoadingWindowOnlyTheCountAndTheProgressDisplayFollow)
{
    m_pRoot->GrabLoadingWindow().DestroyGameUi();
    qCZ4Bridge::RequestStartLoadingScreen();
    EXPECT_EQ(qCZ4Bridge::GetLoadingScreenRequestCount(), 1u);
    EXPECT_EQ(m_oWindow.m_oProgressSignal.GetCount(), 1u);
    qC2dDrawer oDrawer;
    qCRenderWindowProgress oProgress{m_oWindow, oDrawer, 1.0f, 0.0f, 0, 0};
    qCZ4Bridge::OnDisplayProgress(oProgress);
    qCZ4Bridge::RequestStopLoadingScreen();
    EXPECT_EQ(qCZ4Bridge::GetLoadingScreenRequestCount(), 0u);
    EXPECT_EQ(m_oWindow.m_oProgressSignal.GetCount(), 0u);
}
