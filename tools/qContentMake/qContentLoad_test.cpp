// The generated tree loads as the program loads it, with nothing missing:
// the game file and level 0 through the bridge, the play state and the
// screens it builds. Every request that ends in a default resource is
// counted through the resource system's missing-resource hook.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Common/Kernel/qCommandLine.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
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
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4PlayGs.h"
#include "cmake/qTestPaths.h"

namespace
{
// The names of the requests that ended in a default resource.
void _qContentLoadHeard(qCResourceRef const& a_rRef, qILibrary const&, void* a_pContext)
{
    static_cast<std::vector<std::string>*>(a_pContext)->push_back(std::string(a_rRef.m_sArchiveId.m_sz) + "/" +
                                                                   a_rRef.m_sStreamId.m_sz);
}

std::string _qContentLoadJoin(std::vector<std::string> const& a_v)
{
    std::string s;
    for (std::string const& ro : a_v)
        s += ro + "\n";
    return s;
}
} // namespace

// The play state pushed on the generated tree: the game engine starts, loads
// the game file and its first stage's level 0 with its first stream, the
// bridge loads level 0's engine levels, and the play state builds its HUD,
// message boxes and bands. Nothing asked for is missing, and the level data
// put the renderer's six managers into its list.
TEST(qContentLoad, LevelZeroLoadsThroughTheBridgeWithNothingMissing)
{
    std::string const sRoot = Q_RESOURCE_ROOT;
    ASSERT_TRUE(std::filesystem::exists(sRoot + "K/GAME.KWN")) << "the tree has no game (the ZorbContent step)";
    std::vector<std::string> vMissing;
    qSetResourceMissingHook(&_qContentLoadHeard, &vMissing);
    g_oArchiveManager.Init(qCTStr<char>(sRoot.c_str()));
    ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTStr<char>((sRoot + "EngineSettings.ini").c_str())));
    g_oLibraryManager.Init(&g_oArchiveManager);
    qPlatform::SetHasFocusFunction([] { return true; });
    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
    qCZ4GameScene oScene;
    qCZ4Bridge::SetupGameScene(oScene);
    qCZ4PlayGs::_SetZorbInit(false);
    bool bLevel = false;
    std::vector<std::string> vListed;
    {
        qCZ4Game oGame;
        oGame.m_pGameScene = &oScene;
        qCGameStateStack& roStack = oGame.GrabStack();
        char const* const aszLine[] = {"Zorb"};
        auto const pLine = std::make_unique<qCCommandLine>(1, aszLine);
        qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
        roStack.Push(*pPlay);
        qSTime t;
        t.m_fDelta = 1.0f / 60.0f;
        // The level's streams load on the game engine's loading thread.
        for (unsigned int u = 0; u < 600 && !bLevel; ++u)
        {
            roStack.Update(t);
            oScene.GameUpdate(t);
            bLevel = qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
        }
        CKGraphic* const pGraphic = g_pYellowPages ? g_pYellowPages->GetGraphicModule<CKGraphic>() : nullptr;
        CRenderer* const pRenderer = pGraphic ? pGraphic->m_pRenderer : nullptr;
        if (pRenderer)
            for (auto const& [p, szName] : std::vector<std::pair<IRendableObject const*, char const*>>{
                     {pRenderer->m_pVideoManager, "video"}, {pRenderer->m_pSpawnManager, "spawn"},
                     {pRenderer->m_pBackgroundManager, "background"}, {pRenderer->m_pCloneManager, "clone"},
                     {pRenderer->m_pManager2d, "2d"}, {pRenderer->m_pLightManager, "light"}})
                if (p && pRenderer->IsRendableListed(p))
                    vListed.emplace_back(szName);
        roStack.PopAll();
        oGame.m_pGameScene = nullptr;
    }
    Zorb_Shutdown();
    qCZ4PlayGs::_SetZorbInit(false);
    qCZ4Bridge::UnSetupGameScene();
    qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
    qPlatform::SetHasFocusFunction(nullptr);
    g_oLibraryManager.ShutDown();
    g_oArchiveManager.ShutDown();
    qSetResourceMissingHook(nullptr, nullptr);

    EXPECT_TRUE(bLevel) << "level 0's engine levels were not loaded";
    EXPECT_EQ(vListed, (std::vector<std::string>{"video", "spawn", "background", "clone", "2d", "light"}))
        << "the renderer's managers listed after level 0";
    EXPECT_EQ(_qContentLoadJoin(vMissing), "") << "requests that ended in a default resource";
}
