// The generated tree loads as the program loads it, with nothing missing:
// the game file and level 0 through the bridge, the play state and the
// screens it builds; the boot and title screens. Every request that ends in
// a default resource is counted through the resource system's
// missing-resource hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the test kits read the paths it defines
#include "Common/ConsolesEngine/qEngagementGs.h"
#include "Common/ConsolesEngine/qGameCreditsGs.h"
#include "Common/ConsolesEngine/qModalSystemMessageGs.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/CinematicGame/qCCinematicGo.h"
#include "Common/Game/qBaseLightGo.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Game/qCameraStagingGO.h"
#include "Common/Game/q3dTextGo.h"
#include "Common/Game/qLensFlareSettingsGo.h"
#include "Common/Game/qLensFlareSpawner.h"
#include "Common/Game/qLightGo.h"
#include "Common/Game/qLightLensFlareGo.h"
#include "Common/Game/qPosRotSolidGo.h"
#include "Common/Game/qSavesManager.h"
#include "Common/Game/qTextureDecalGo.h"
#include "Common/Game/qUIGameButton.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Render/q3dLight.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUi_testutil.h"
#include "Corlan2/K/KR5GameManager/CKR5FlashInGame.h"
#include "Corlan2/K/KR5GameManager/CKR5GameManager.h"
#include "Corlan2/K/KR5GameManager/CKR5GameObjects.h"
#include "Corlan2/K/KR5GameManager/CKR5GameStructure.h"
#include "Corlan2/K/KR5GameManager/CKR5Player.h"
#include "Corlan2/K/KR5GameManager/CKR5SpawnPoint.h"
#include "Commun/K/KMeca/Counter/CKHkCounter.h"
#include "Commun/K/KMeca/EnemyTarget/CKHkEnemyTarget.h"
#include "Commun/K/KMeca/Switch/CKHkActivator.h"
#include "Commun/K/KMeca/Switch/CKHkCheckPoint.h"
#include "Commun/K/KMeca/Switch/CKHkPressionStone.h"
#include "K/KModules/KGL/Geometry/CGeometry.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "K/KModules/KGL/SceneGraph/CNode.h"
#include "K/KCore/CKSrvBeacon.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KModules/KGL/2d/CManager2d.h"
#include "K/KModules/KGL/CKGraphic.h"
#include "K/KModules/KGL/Clone/CCloneManager.h"
#include "K/KModules/KGL/Main/CBackgroundManager.h"
#include "K/KModules/KGL/Main/CLightManager.h"
#include "K/KModules/KGL/Main/CRenderer.h"
#include "K/KModules/KGL/Main/CSpawnManager.h"
#include "K/KModules/KGL/Main/Video/CVideoManager.h"
#include "K/Projects/MainCommon/KMain.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4DifficultyMenuGs.h"
#include "bridge/qCZ4GameOptionsMenuGs.h"
#include "bridge/qCZ4FrontEndHost.h"
#include "bridge/qCZ4GameZoneSettingGo.h"
#include "bridge/qCZ4FastTravelMenuGs.h"
#include "bridge/qCZ4MainMenuGs.h"
#include "bridge/qCZ4PauseMenuGs.h"
#include "bridge/qCZ4RootGs.h"
#include "bridge/qCZ4ShopMenuGs.h"
#include "bridge/qCZ4SkillMenuGs.h"
#include "bridge/qCZ4SkinMenuGs.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4PlayGs.h"
#include "bridge/qCZ4Profile.h"
#include "bridge/qCZ4Video.h"
#include "tools/qContentMake/qContentBonus.h"
#include "tools/qContentMake/qContentChallenge.h"
#include "tools/qContentMake/qContentLevel_testutil.h"

namespace
{
std::string _qContentLoadJoin(std::vector<std::string> const& a_v)
{
    std::string s;
    for (std::string const& ro : a_v)
        s += ro + "\n";
    return s;
}

// What the running game holds of the stage's collectables: its helmets with
// their name texts and the beacon each stands on (as the beacon service
// places it), its module's progress count, its video and shopping area;
// then the first helmet caught through the game manager with three helmets
// taken, the state applied to the level (the beacon's state bit), and what
// a profile made from the game structure then carries.
std::vector<std::string> _qContentLoadCollectables()
{
    std::vector<std::string> v;
    IKGameManager* const pMade = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    if (!pMade || !pMade->IsKindOfClass(CKR5GameManager::c_uIdent))
        return {"no game manager"};
    auto* const pManager = static_cast<CKR5GameManager*>(pMade);
    CKR5GameStructure* const pStructure = pManager->GetR5GameStructure();
    CKR5GameStage* const pStage = pManager->m_apLevelStages[1];
    CKSrvBeacon* const pBeacons = g_pYellowPages->GetServiceBeacon();
    if (!pStructure || !pStage || !pBeacons)
        return {"no structure, stage or beacon service"};
    for (uint32_t u = 0; u < pStage->m_vDiamondHelmets.m_u32Count; ++u)
    {
        CKR5DiamondHelmet const* const pHelmet = pStage->m_vDiamondHelmets[u];
        std::string s = "helmet " + std::to_string(u) + " " + pHelmet->GetName() + " text " +
                        std::to_string(pHelmet->m_uNameTextId);
        int16_t ai16Position[3] = {};
        if (pHelmet->GetBeaconId() == CKR5DiamondHelmet::c_u32NoBeacon)
            s += " no beacon";
        else if (!pBeacons->GetBeaconPosition(pHelmet->m_BeaconAccessor.m_au8Indices, ai16Position))
            s += " on no loaded beacon";
        else
            for (unsigned b = 0; b < std::size(qContentBonus::c_aai16Beacons); ++b)
                if (std::equal(ai16Position, ai16Position + 3, qContentBonus::c_aai16Beacons[b]))
                    s += " on row beacon " + std::to_string(b);
        v.push_back(s);
    }
    v.push_back("module progress " + std::to_string(pStage->GetCountForProgressModuleTotalNb()) + " of " +
                std::to_string(pStage->m_aModules.m_u32Count));
    for (uint32_t u = 0; u < pStage->m_vVideos.m_u32Count; ++u)
        v.push_back("video title " + std::to_string(pStage->m_vVideos[u]->m_uTitleTextId) +
                    (pStage->m_vVideos[u]->GetMatchesThisLevel() ? " matches level" : " elsewhere"));
    for (uint32_t u = 0; u < pStage->m_vShoppingAreas.m_u32Count; ++u)
        v.push_back(std::string("area") + (pStage->m_vShoppingAreas[u]->GetMatchesThisLevel() ? " matches level" : " elsewhere"));
    if (pStage->m_vDiamondHelmets.m_u32Count != 2)
        return v;

    // A profile made from the structure, then kept in step as the overlay
    // does; the front end's questions answered by the game's host.
    qCZ4FrontEndHost oHost;
    bool const bOwnHost = qIZ4FrontEndHost::Get() == nullptr;
    if (bOwnHost)
        qIZ4FrontEndHost::Install(&oHost);
    qCZ4Profile oProfile;
    oProfile.InitFromKR5Structure();
    CKBeaconAccessor oCaught = pStage->m_vDiamondHelmets[0]->m_BeaconAccessor;
    pManager->ExtPlayerTakeDiamondHelmet(oCaught);
    pManager->ExtPlayerTakeHelmet(3u);
    pStage->ApplyGameStateToLevel();
    CKSrvBeacon::CKBeaconSector const& roSector = pBeacons->m_pSectors[qContentBonus::c_au8HelmetBeacon[0]];
    unsigned int const uBit = qContentBonus::c_uHelmetRowEntry;  // one state bit a beacon, in row order
    bool const bBeaconBit = roSector.m_pLiveBits && (roSector.m_pLiveBits[uBit / 8] >> (uBit % 8) & 1) != 0;
    v.push_back("caught: helmet 0 " + std::to_string(pStage->m_vDiamondHelmets[0]->IsCollected()) + ", helmet 1 " +
                std::to_string(pStage->m_vDiamondHelmets[1]->IsCollected()) + ", beacon bit " + std::to_string(bBeaconBit));
    oProfile.CopyFromKR5Structure();
    std::string s = "profile: " + std::to_string(oProfile.m_uHelmets) + " helmets";
    for (qCZ4GameStage const* p : oProfile.m_vpGameStages)
        for (qCZ4Module const* pHelmet : p->m_vpDiamondHelmets)
            s += ", " + std::string(pHelmet->m_sShortName.m_sz) + " " + std::to_string(pHelmet->m_bState);
    v.push_back(s);
    if (bOwnHost)
        qIZ4FrontEndHost::Install(nullptr);
    return v;
}
} // namespace

// The play state pushed on the generated tree, with a game desktop of the
// game's UI layers over the UI test's desktop: the game engine starts, loads
// the game file and its first stage's level 0 with its first stream, the
// bridge loads level 0's engine levels, and the play state builds its HUD,
// message boxes and bands; then the level's clip pushes the video state,
// which builds its screens. Nothing asked for is missing, and the level data
// put the renderer's six managers into its list.
// Level 0's challenge as loaded, each a hook of the mechanism group: the
// board and what it needs, its counter in 3D driven by it over a pool of one
// model of each numeral, in order, each model's geometry naming its
// converted numeral; the stone on its own ground; the lever on its animated
// node playing its clip; the checkpoint naming the game's spawn point.
std::vector<std::string> _qContentLoadChallenge()
{
    std::vector<std::string> v;
    CKHkEnemyTarget const* const pBoard = qContentMecaGroupHook<CKHkEnemyTarget>();
    CKHkCounter const* const pCounter = pBoard ? pBoard->m_pCounter : nullptr;
    CKNumber const* const pPool = pCounter ? pCounter->m_pNumber : nullptr;
    if (!pBoard || !pCounter || !pPool)
        return {"no board, counter or pool"};
    v.push_back("board needs " + std::to_string(pBoard->m_uEnemiesNeeded) + " enemies");
    v.push_back(std::string("counter ") + (pCounter->m_b3DMode ? "3D" : "2D") + (pCounter->m_bDriven ? " driven" : "") +
                " over " + std::to_string(pPool->m_ui8Capacity) + " models");
    std::string sNumerals = "numerals";
    for (uint8_t u = 0; u < pPool->m_ui8Capacity; ++u)
    {
        auto const* const pNode = dynamic_cast<CNode const*>(pPool->GetNode(u));
        CGeometry const* const pGeometry = pNode ? pNode->m_pFirstGeometry : nullptr;
        std::string const sModel = pGeometry ? pGeometry->m_ModelRef.m_sStreamId.m_sz : "";
        // The bridge keeps stream names in lower case.
        std::string sWant = u < qContentChallenge::DigitModels().size() ? qContentChallenge::DigitModels()[u] : "";
        std::transform(sWant.begin(), sWant.end(), sWant.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        sNumerals += " " + std::to_string(pPool->m_aNodes[u].m_u8DigitTag) + (sModel == sWant ? "" : "?");
    }
    v.push_back(sNumerals);
    // The stone the heroes press, not the pushed things' plate.
    CKHkPressionStone const* const pStone = qContentMecaGroupHook<CKHkPressionStone>(
        [](CKHkPressionStone const& r) { return (r.m_u32Flags & CKHkPressionStone::c_u32FlagByHeroes) != 0; });
    v.push_back(pStone && pStone->m_apGrounds[0] && pStone->m_pPlate ? "stone on its ground" : "no stone on its ground");
    CKHkActivator const* const pLever = qContentMecaGroupHook<CKHkActivator>();
    CAnimatedNode const* const pLeverNode = pLever ? pLever->AnimatedNode() : nullptr;
    v.push_back(pLeverNode && pLeverNode->GetCurrentAnimDuration() == qContentChallenge::LeverClips()[0].m_fDuration
                    ? "lever playing its clip"
                    : "no lever playing its clip");
    CKHkCheckPoint const* const pCheckPoint = qContentMecaGroupHook<CKHkCheckPoint>();
    IKGameManager* const pMade = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    auto const* const pManager =
        pMade && pMade->IsKindOfClass(CKR5GameManager::c_uIdent) ? static_cast<CKR5GameManager*>(pMade) : nullptr;
    CKGameSpawnPoint const* const pSpawn =
        pManager && pManager->m_pNewGameState ? pManager->m_pNewGameState->m_pSpawnPoint : nullptr;
    v.push_back(pCheckPoint && pSpawn && pCheckPoint->m_pSpawnPoint == pSpawn ? "checkpoint at the game's spawn point"
                                                                             : "no checkpoint at the game's spawn point");
    return v;
}

class qCContentLoadTest : public qCContentLevelTest
{
};

TEST_F(qCContentLoadTest, LevelZeroAndItsScreensLoadThroughTheBridgeWithNothingMissing)
{
    std::vector<std::string> vMissing;
    qCZ4GameScene oScene;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
    bool bLevel = false, bScreens = false, bAsked = false, bVideo = false, bGameObjects = false;
    std::vector<std::string> vListed, vMenusNotBuilt;
    std::string sGameObjects;
    std::vector<std::string> vCollectables;
    std::vector<std::string> vChallenge;
    unsigned int uSolidNodes = 0;
    std::vector<std::string> vRenderLights;
    unsigned int uStagings = 0;
    unsigned int uBuiltTexts = 0;
    std::vector<std::string> vLightSide;
    unsigned int uMarkTriangles = 0;
    std::vector<std::string> vOmniRound;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        oGame.m_pGameDesktop = m_pGameDesktop;
        char const* const aszLine[] = {"Zorb"};
        auto const pLine = std::make_unique<qCCommandLine>(1, aszLine);
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        oGame.GrabStack().Push(*pPlay);
        // The level's streams load on the game engine's loading thread.
        bLevel = FramesUntil(oGame, oScene, 600, [] {
            return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        });
        bScreens = pPlay->GetHud().GetFrontHolder().GetWindow() && pPlay->GetHud().GetBackHolder().GetWindow() &&
                   pPlay->GetMessageBoxHud().GetHolder().GetWindow() && pPlay->GetUpperBand();
        CKGraphic* const pGraphic = g_pYellowPages ? g_pYellowPages->GetGraphicModule<CKGraphic>() : nullptr;
        CRenderer* const pRenderer = pGraphic ? pGraphic->m_pRenderer : nullptr;
        if (pRenderer)
            for (auto const& [p, szName] : std::vector<std::pair<IRendableObject const*, char const*>>{
                     {pRenderer->m_pVideoManager, "video"}, {pRenderer->m_pSpawnManager, "spawn"},
                     {pRenderer->m_pBackgroundManager, "background"}, {pRenderer->m_pCloneManager, "clone"},
                     {pRenderer->m_pManager2d, "2d"}, {pRenderer->m_pLightManager, "light"}})
                if (p && pRenderer->IsRendableListed(p))
                    vListed.emplace_back(szName);
        // The game file's objects are the game's own: its manager with six
        // players and its structure, the stage in entry 1 of the level stages
        // (none in the menu level's entry 0), the new game's state naming the
        // stage's spawn point.
        std::vector<std::string> vGameObjects;
        IKGameManager* const pMade = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
        if (pMade && pMade->IsKindOfClass(CKR5GameManager::c_uIdent))
        {
            auto* const pManager = static_cast<CKR5GameManager*>(pMade);
            vGameObjects.emplace_back("manager");
            if (pManager->GetR5GameStructure())
                vGameObjects.emplace_back("structure");
            unsigned int uPlayers = 0;
            for (unsigned int u = 0; u < 6; ++u)
                uPlayers += pManager->GetPlayer(u) && pManager->GetPlayer(u)->IsKindOfClass(CKR5Player::c_uIdent);
            vGameObjects.emplace_back(std::to_string(uPlayers) + " players");
            CKR5GameStage const* const pStage = pManager->m_apLevelStages[1];
            if (!pManager->m_apLevelStages[0] && pStage && pStage->IsKindOfClass(CKR5GameStage::c_uIdent))
                vGameObjects.emplace_back("stage 1");
            CKR5GameState const* const pNew = pManager->m_pNewGameState;
            if (pNew && pNew->IsKindOfClass(CKR5GameState::c_uIdent))
                vGameObjects.emplace_back("new-game state");
            if (pNew && pNew->m_pSpawnPoint && pNew->m_pSpawnPoint->IsKindOfClass(CKR5SpawnPoint::c_uIdent))
                vGameObjects.emplace_back("spawn point");
            // The level's in-game HUD with its player.
            if (pManager->m_pFlashInGame && pManager->m_pFlashInGame->m_pFlashUI)
                vGameObjects.emplace_back("in-game HUD");
        }
        bGameObjects = vGameObjects == std::vector<std::string>{"manager", "structure", "6 players", "stage 1",
                                                                 "new-game state", "spawn point", "in-game HUD"};
        sGameObjects = _qContentLoadJoin(vGameObjects);
        if (bLevel)
            vCollectables = _qContentLoadCollectables();
        if (bLevel)
            vChallenge = _qContentLoadChallenge();
        // The engine sets' solid objects, each shown by a node of the scene graph.
        if (bLevel)
            for (qCGameObject const* p : oScene.GetGameObjects())
                if (auto const* pSolid = dynamic_cast<qCPosRotSolidGO const*>(p); pSolid && pSolid->GetMesh().GetNode())
                    ++uSolidNodes;
        // The engine sets' light objects, each with its render light shown in
        // the scene graph.
        if (bLevel)
            for (qCGameObject const* p : oScene.GetGameObjects())
                if (auto const* pLight = dynamic_cast<qCBaseLightGo const*>(p))
                {
                    qC3dLightBase const* const pRender = pLight->GetLightCpt().GetLight();
                    bool const bInGraph = pRender && pRender->GetParent() == &oScene.GrabSceneGraph().GrabRootNode();
                    char const* const szKind = dynamic_cast<qC3dDirectionalLight const*>(pRender) ? "directional"
                                               : dynamic_cast<qC3dSpotLight const*>(pRender)      ? "spot"
                                               : dynamic_cast<qC3dOmniLight const*>(pRender)      ? "omni"
                                                                                                  : "none";
                    vRenderLights.push_back(std::string(pLight->GetGoName().m_sz) + " " + szKind +
                                            (bInGraph && pLight->GetLightCpt().GetVisible() ? " shown" : " not shown"));
                }
        std::sort(vRenderLights.begin(), vRenderLights.end());
        // The camera stagings, registered in the scene with their camera
        // resolved and the scene's camera context found (this run's scene
        // is set up without one, so none is).
        if (bLevel)
            for (qCGameObject const* p : oScene.GetGameObjects())
                if (auto const* pStaging = dynamic_cast<qCCameraStagingGO const*>(p);
                    pStaging && pStaging->GetScene() == &oScene && pStaging->m_oCameraPtr.Get()
                    && pStaging->GetCameraContext() == qCCameraSceneContext::FindInScene(&oScene))
                    ++uStagings;
        // The label over the crate, built in the scene: the five glyphs of
        // "Crate" as two triangles each, hung in the scene graph.
        if (bLevel)
            for (qCGameObject const* p : oScene.GetGameObjects())
                if (auto const* pText = dynamic_cast<qC3dTextGo const*>(p);
                    pText && pText->m_oText.m_bBuilt && pText->m_oText.m_pMeshBuffer.Get() &&
                    pText->m_oText.m_pMeshBuffer->GetTriangleCount() == 10 && pText->m_oText.m_oNode.GetParent())
                    ++uBuiltTexts;
        // The engine sets' engine light, flare settings, spawner and light
        // lens flare, each registered.
        if (bLevel)
            for (qCGameObject const* p : oScene.GetGameObjects())
                if (dynamic_cast<qCLightGo const*>(p) || dynamic_cast<qCLensFlareSettingsGo const*>(p) ||
                    dynamic_cast<qCLensFlareSpawner const*>(p) || dynamic_cast<qCLightLensFlareGo const*>(p))
                    vLightSide.push_back(std::string(p->GetGoName().m_sz) + (p->IsGameRegistered() ? " registered" : " not registered"));
        std::sort(vLightSide.begin(), vLightSide.end());
        // The floor mark, drawn from the mesh baked into the cooked level.
        if (bLevel)
            for (qCGameObject const* p : oScene.GetGameObjects())
                if (auto const* pMark = dynamic_cast<qCDecalGo const*>(p))
                    uMarkTriangles += pMark->GetMeshBuffer() ? pMark->GetMeshBuffer()->GetTriangleCount() : 0;
        // The omni's round plays from the game start, looping; set to 1 s and 2 s
        // of its lap, it has carried the omni a quarter and a half of the way
        // around its circle 3 m across; at 3.75 s the omni is hidden, and
        // back at 3 s it shows again.
        if (bLevel)
        {
            auto* const pRound = dynamic_cast<qCCinematicGo*>(oScene.FindGameObjectByName("OmniRound"_qs));
            auto* const pOmni = dynamic_cast<qCBaseLightGo*>(oScene.FindGameObjectByName("SectorOmni"_qs));
            if (pRound && pOmni)
            {
                // This run never starts the scene: the object is started by
                // hand, as the game start would, and the scene's frames tick it.
                pRound->GameStart();
                FramesUntil(oGame, oScene, 3, [] { return false; });
                vOmniRound.emplace_back(pRound->IsPlayingCinematic() && pRound->m_oCineCpt.GetCinematicCurrentTime() > 0.0f
                                            ? "playing"
                                            : "not playing");
                qCVec3 const vStart = pOmni->GetInitialPos();
                char acLine[96];
                for (float fAt : {1.0f, 2.0f})
                {
                    pRound->SetCinematicTime(fAt);
                    qCVec3 const v = pOmni->GetPos() - vStart;
                    // Rounded to 0.1 mm, a negative zero made positive.
                    auto const Mm = [](float a_f) { return std::round(static_cast<double>(a_f) * 1e4) / 1e4 + 0.0; };
                    std::snprintf(acLine, sizeof(acLine), "%g s: %.4f %.4f %.4f", static_cast<double>(fAt), Mm(v.m_fX),
                                  Mm(v.m_fY), Mm(v.m_fZ));
                    vOmniRound.emplace_back(acLine);
                }
                pRound->SetCinematicTime(3.75f);
                vOmniRound.emplace_back(pOmni->IsVisible() ? "shown at 3.75 s" : "hidden at 3.75 s");
                pRound->SetCinematicTime(3.0f);
                vOmniRound.emplace_back(pOmni->IsVisible() ? "shown at 3 s" : "hidden at 3 s");
                pRound->GameStop();
            }
        }
        // The level's cinematic clip, as the game engine's video block asks
        // for it: the video state builds its screens when it enters. Without a
        // GL context the clip cannot start, so the state ends on that same
        // frame; either way it must have been pushed as the play state's child.
        if (bLevel)
        {
            qIGameState const* const pVideo = pPlay->PlayVideo("W_V18.vid"_qs);
            bAsked = pVideo != nullptr && pPlay->m_pPendingChild == pVideo;
            bVideo = bAsked && FramesUntil(oGame, oScene, 10, [&] {
                         return !pPlay->m_pPendingChild &&
                                (pPlay->GetChildState() == pVideo || pPlay->GetChildState() == nullptr);
                     });
        }
        // The pause, fast-travel, shop, skill and skin menus over play, on the
        // sample screens and the catalogue the level registered: each builds
        // its screen (the shop its rows, the skill menu its 21 slots) and
        // leaves.
        if (bLevel)
        {
            auto const Menu = [&](qIGameState* a_pMenu, char const* a_szName, std::function<bool()> const& a_fnBuilt) {
                while (oGame.GrabStack().GetTop() && oGame.GrabStack().GetTop() != pPlay)
                    oGame.GrabStack().Pop();
                pPlay->PushChildState(*a_pMenu);
                FramesUntil(oGame, oScene, 4, [] { return false; });
                if (oGame.GrabStack().GetTop() != a_pMenu || !a_fnBuilt())
                    vMenusNotBuilt.emplace_back(a_szName);
                while (oGame.GrabStack().GetTop() && oGame.GrabStack().GetTop() != pPlay)
                    oGame.GrabStack().Pop();
            };
            auto* const pPause = qCTRegisterClass<qCZ4PauseMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4PauseMenuGs>();
            Menu(pPause, "pause", [pPause] {
                return pPause->GetWindow() && pPause->m_oBkgHolder.GetWindow() && pPause->m_pZone &&
                       pPause->m_apButtons[qCZ4PauseMenuGs::Resume] && pPause->m_apButtons[qCZ4PauseMenuGs::Exit];
            });
            auto* const pTravel =
                qCTRegisterClass<qCZ4FastTravelMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4FastTravelMenuGs>();
            Menu(pTravel, "fast travel", [pTravel] {
                return pTravel->GetWindow() && pTravel->m_pTabZone && pTravel->m_pBackButton &&
                       pTravel->m_vpZoneInfos.GetLength() == qCZ4FastTravelMenuGs::c_uZoneCount;
            });
            auto* const pShop = qCTRegisterClass<qCZ4ShopMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4ShopMenuGs>();
            Menu(pShop, "shop", [pShop] { return pShop->GetWindow() && pShop->GetBackgroundWindow() && pShop->m_vpRows.GetLength(); });
            auto* const pSkill = qCTRegisterClass<qCZ4SkillMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4SkillMenuGs>();
            Menu(pSkill, "skill", [pSkill] {
                return pSkill->GetWindow() && pSkill->m_vpSlots.GetLength() == qCZ4SkillMenuGs::c_uSlotCount;
            });
            auto* const pSkin = qCTRegisterClass<qCZ4SkinMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4SkinMenuGs>();
            Menu(pSkin, "skin", [pSkin] { return pSkin->GetWindow() && pSkin->m_pOldButton && pSkin->m_pNewButton; });
        }
        oGame.GrabStack().PopAll();
        oGame.m_pGameScene = nullptr;
        oGame.m_pGameDesktop = nullptr;
    }
    CloseGameRun();

    EXPECT_TRUE(bLevel) << "level 0's engine levels were not loaded";
    EXPECT_EQ(_qContentLoadJoin(vMenusNotBuilt), "") << "menus over play without their screen";
    EXPECT_TRUE(bScreens) << "the play state did not build its HUD, message boxes and bands";
    EXPECT_TRUE(bGameObjects) << "the game file's objects found:\n" << sGameObjects;
    EXPECT_EQ(uSolidNodes, 1u) << "level 0's solid objects with a node";
    EXPECT_EQ(_qContentLoadJoin(vLightSide), _qContentLoadJoin({"EngineLight registered", "LensFlare registered",
                                                                 "LensFlareSpawner registered", "SectorOmniFlare registered"}));
    EXPECT_EQ(_qContentLoadJoin(vRenderLights), _qContentLoadJoin({"CrateSpot spot shown", "SectorOmni omni shown",
                                                                   "Sun directional shown"}))
        << "level 0's lights and their render lights";
    EXPECT_EQ(uStagings, 1u) << "level 0's camera stagings registered";
    EXPECT_EQ(_qContentLoadJoin(vOmniRound), _qContentLoadJoin({"playing", "1 s: 1.5000 0.0000 1.5000",
                                                                "2 s: 0.0000 0.0000 3.0000", "hidden at 3.75 s",
                                                                "shown at 3 s"}))
        << "the omni's round in level 0";
    EXPECT_EQ(uBuiltTexts, 1u) << "level 0's 3D texts built";
    EXPECT_GT(uMarkTriangles, 0u) << "level 0's floor mark has no mesh";
    // The stage's collectables as level 0 completes them, one helmet caught,
    // and the profile kept in step with them.
    EXPECT_EQ(_qContentLoadJoin(vCollectables), _qContentLoadJoin({
                                                    "helmet 0 DHelmet01_Gate_Helmet text 23 on row beacon 6",
                                                    "helmet 1 DHelmet02_Crate_Helmet text 24 no beacon",
                                                    "module progress 1 of 1",
                                                    "video title 25 matches level",
                                                    "area matches level",
                                                    "caught: helmet 0 1, helmet 1 0, beacon bit 1",
                                                    "profile: 3 helmets, Gate_Helmet 1, Crate_Helmet 0",
                                                }));
    EXPECT_EQ(_qContentLoadJoin(vChallenge), _qContentLoadJoin({
                                                 "board needs 2 enemies",
                                                 "counter 3D driven over 10 models",
                                                 "numerals 0 1 2 3 4 5 6 7 8 9",
                                                 "stone on its ground",
                                                 "lever playing its clip",
                                                 "checkpoint at the game's spawn point",
                                             }));
    EXPECT_TRUE(bVideo) << "the level's clip did not enter its video state" << (bAsked ? "" : " (refused)");
    EXPECT_EQ(vListed, (std::vector<std::string>{"video", "spawn", "background", "clone", "2d", "light"}))
        << "the renderer's managers listed after level 0";
    EXPECT_EQ(_qContentLoadJoin(vMissing), "") << "requests that ended in a default resource";
}

namespace
{
qCUIWindow* _qContentLoadBuilt(qIGameState const* a_pState)
{
    if (auto const* p = dynamic_cast<qCZ4MainMenuGs const*>(a_pState))
        return p->GetWindow() && p->GetBackgroundWindow() ? p->GetWindow() : nullptr;
    if (auto const* p = dynamic_cast<qCZ4DifficultyMenuGs const*>(a_pState))
        return p->GetWindow();
    if (auto const* p = dynamic_cast<qCZ4GameOptionsMenuGs const*>(a_pState))
        return p->GetWindow();
    if (auto const* p = dynamic_cast<qCGameCreditsGs const*>(a_pState))
        return p->GetPage();
    if (auto const* p = dynamic_cast<qCEngagementGs const*>(a_pState))
        return p->GetWindow();
    if (auto const* p = dynamic_cast<qCModalSystemMessageGs const*>(a_pState))
        return p->GetWindow();
    return nullptr;
}
} // namespace

// The boot and title screens on the generated tree: the game's root enters
// (splash with its loading frame, now-saving indicator, system message
// boxes), then each screen is pushed over it in turn: press-start, the title
// menu with its background, and over the title menu the difficulty, options,
// progression and credits screens and the exit question. Each builds its
// window, and nothing asked for is missing.
TEST_F(qCContentLoadTest, TheBootAndTitleScreensLoadWithNothingMissing)
{
    std::vector<std::string> vMissing;
    ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, nullptr));
    qCTestFolder oFolder;
    std::filesystem::create_directories(oFolder / "_Save");
    g_oSavesMgr.Initialize(qCTStr<char>((oFolder / "_Save/").c_str()));
    std::vector<std::string> vNotBuilt;
    bool bRootScreens = false;
    {
        qCZ4Game oGame;
        oGame.m_pGameDesktop = m_pGameDesktop;
        oGame.AddMenuKeyActions();
        oGame.GrabLocalSettings().Initialize();
        oGame.GrabProfile().Initialize(oGame);
        char const* const aszLine[] = {"Zorb"};
        auto const pLine = std::make_unique<qCCommandLine>(1, aszLine);
        qCZ4RootGs* const pRoot = qCTRegisterClass<qCZ4RootGs>::MetaClass()->CreateObjectPtrT<qCZ4RootGs>();
        oGame.GrabStack().Push(*pRoot);
        qCZ4GameScene& roScene = pRoot->GrabGameScene();
        bRootScreens = pRoot->GrabLoadingWindow().GetWindow() && pRoot->GetNowSavingHolder().GetWindow();
        qCEngagementGs* const pEngagement =
            qCTRegisterClass<qCEngagementGs>::MetaClass()->CreateObjectPtrT<qCEngagementGs>();
        pEngagement->Setup(pRoot->m_oEngagementConfig, false);
        qCZ4MainMenuGs* const pMenu = qCTRegisterClass<qCZ4MainMenuGs>::MetaClass()->CreateObjectPtrT<qCZ4MainMenuGs>();
        auto const Check = [&](qIGameState* a_pState, char const* a_szName, bool a_bPop) {
            if (a_pState && oGame.GrabStack().GetTop() != a_pState)
                oGame.GrabStack().Push(*a_pState);
            FramesUntil(oGame, roScene, 10, [] { return false; });
            qIGameState* const pTop = oGame.GrabStack().GetTop();
            if (!_qContentLoadBuilt(pTop))
                vNotBuilt.emplace_back(a_szName);
            if (a_bPop && pTop != pMenu && pTop != pRoot)
                oGame.GrabStack().Pop();
        };
        Check(pEngagement, "press-start", true);
        Check(pMenu, "title menu", false);
        auto const Create = [](auto* a_pNull) {
            using T = std::remove_pointer_t<decltype(a_pNull)>;
            return qCTRegisterClass<T>::MetaClass()->template CreateObjectPtrT<T>();
        };
        qCZ4DifficultyMenuGs* const pDifficulty = Create(static_cast<qCZ4DifficultyMenuGs*>(nullptr));
        pDifficulty->SetIsInMainMenu();
        Check(pDifficulty, "difficulty", true);
        Check(Create(static_cast<qCZ4GameOptionsMenuGs*>(nullptr)), "options", true);
        // Its screen comes with its own work; here it must only enter and leave cleanly.
        oGame.GrabStack().Push(*Create(static_cast<qCZ4ProgressionMenuGs*>(nullptr)));
        FramesUntil(oGame, roScene, 10, [] { return false; });
        oGame.GrabStack().Pop();
        if (pMenu->m_pCreditsButton)
            pMenu->m_pCreditsButton->ManualPress();
        FramesUntil(oGame, roScene, 2, [] { return false; });
        Check(nullptr, "credits", true);
        pRoot->AskForExitGame();
        Check(nullptr, "exit question", true);
        oGame.GrabStack().PopAll();
        oGame.GrabProfile().Terminate();
        oGame.GrabLocalSettings().Terminate();
        oGame.RemoveMenuKeyActions();
        oGame.m_pGameDesktop = nullptr;
    }
    g_oSavesMgr.Terminate();
    CloseGameRun();

    EXPECT_TRUE(bRootScreens) << "the root built no splash or now-saving window";
    EXPECT_EQ(_qContentLoadJoin(vNotBuilt), "") << "screens without their window";
    EXPECT_EQ(_qContentLoadJoin(vMissing), "") << "requests that ended in a default resource";
}
