// The content tests' game run on the generated tree (ZorbResources/): the
// tree opened with a missing-resource hook, the game's global functions, the
// bridge's game scene and a game desktop of the game's UI layers over the UI
// test's desktop; frames of the UI, the game states and the scene. Each test
// opens and closes the run itself, closing before its checks.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cmake/qTestPaths.h"  // first: the UI test kit reads the paths it defines
#include "Commun/K/KGameManager/IKCommonGameManager.h"
#include "Commun/K/KHero/IKGrpHero.h"
#include "Commun/K/KHero/IKHkHero.h"
#include "Commun/K/KMeca/Group/CKGrpMeca.h"
#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qPlatform.h"
#include "Common/Resource/qArchiveManager.h"
#include "Common/Resource/qLibrary.h"
#include "Common/Ui/qUi_testutil.h"
#include "K/KCore/CKLoadingManager.h"
#include "K/KCore/CKYellowPages.h"
#include "K/KCore/IKVirtualSticks.h"
#include "K/Projects/MainCommon/KMain.h"
#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameScene.h"
#include "bridge/qCZ4PlayGs.h"
#include "tools/qContentMake/qContentClock_testutil.h"

// The names ("archive/stream") of the requests that ended in a default resource.
inline void qContentLevelHeard(qCResourceRef const& a_rRef, qILibrary const&, void* a_pContext)
{
    static_cast<std::vector<std::string>*>(a_pContext)->push_back(std::string(a_rRef.m_sArchiveId.m_sz) + "/" +
                                                                   a_rRef.m_sStreamId.m_sz);
}

// The loaded level's mechanism group's first hook of a kind that a_fnWhich
// accepts (level 0 holds some kinds more than once); null when none.
template <class T, class F>
T* qContentMecaGroupHook(F const& a_fnWhich)
{
    CKGrpMeca const* const pGroup = CKGrpMeca::GetLevelMecaGroup();
    for (IKHook* pHook = pGroup ? pGroup->m_pFirstHook : nullptr; pHook; pHook = pHook->m_pNext)
        if (pHook->IsKindOfClass(T::c_uIdent) && a_fnWhich(*static_cast<T*>(pHook)))
            return static_cast<T*>(pHook);
    return nullptr;
}

// The loaded level's object of a class by its index among the loaded ones of
// the class; null when there is none.
template <class T>
T* qContentLevelInstance(unsigned a_uIndex)
{
    CKLoadingManager const* const pLoading = g_pYellowPages ? g_pYellowPages->GetLoadingManager() : nullptr;
    return pLoading ? dynamic_cast<T*>(pLoading->GetInstance(T::c_uClassType, T::c_uClassID, a_uIndex)) : nullptr;
}

// The loaded level's mechanism group's first hook of a kind; null when none.
template <class T>
T* qContentMecaGroupHook()
{
    return qContentMecaGroupHook<T>([](T const&) { return true; });
}

// The loaded level's first leader; null without a game manager of the common kind or a hero group.
inline IKHkHero* qContentLevelLeader()
{
    IKGameManager* const p = g_pYellowPages ? g_pYellowPages->GetKGameManager() : nullptr;
    auto* const pManager =
        p && p->IsKindOfClass(IKCommonGameManager::c_uIdent) ? static_cast<IKCommonGameManager*>(p) : nullptr;
    IKGrpHero* const pGroup = pManager ? pManager->GetHeroGroup() : nullptr;
    IKHkHero* const* ppLeaders = pGroup ? pGroup->ExtGetLeadersList() : nullptr;
    return ppLeaders ? ppLeaders[0] : nullptr;
}

class qCContentLevelTest : public qCUiTest
{
protected:
    // Opens the run; a_pScene, when given, is set up as the bridge's game
    // scene. Asserts: call it inside ASSERT_NO_FATAL_FAILURE.
    void OpenGameRun(std::vector<std::string>& a_rvMissing, qCZ4GameScene* a_pScene)
    {
        std::string const sRoot = Q_RESOURCE_ROOT;
        ASSERT_TRUE(std::filesystem::exists(sRoot + "K/GAME.KWN")) << "the tree has no game (the ZorbContent step)";
        qSetResourceMissingHook(&qContentLevelHeard, &a_rvMissing);
        g_oArchiveManager.Init(qCTStr<char>(sRoot.c_str()));
        ASSERT_TRUE(g_oArchiveManager.ScanArchives(qCTStr<char>((sRoot + "EngineSettings.ini").c_str())));
        g_oLibraryManager.Init(&g_oArchiveManager);
        // As the engine does once the archives are scanned: the render
        // module's resources, the default font among them.
        m_oRender.LoadModuleResources();
        qPlatform::SetHasFocusFunction([] { return true; });
        qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
        if (a_pScene)
        {
            qCZ4Bridge::SetupGameScene(*a_pScene);
            qCZ4PlayGs::_SetZorbInit(false);
            m_bSceneSetUp = true;
        }
        m_pGameDesktop = new qCGameUiDesktop;
        m_pDesktop->AddChild(*m_pGameDesktop);
        m_pGameDesktop->SetSize(640, 360, true);
        for (unsigned int u = 0; u < qSZ4GameUiLayer::Count; ++u)
            m_pGameDesktop->AddGameUiLayer(c_asZ4GameUiLayerIds[u], c_asZ4GameUiLayerLabels[u]);
    }

    // Closes what OpenGameRun opened, once the test's game is gone.
    void CloseGameRun()
    {
        m_pGameDesktop->DestroyAndDelete();
        m_pGameDesktop = nullptr;
        Zorb_Shutdown();
        qCZ4PlayGs::_SetZorbInit(false);
        if (m_bSceneSetUp)
            qCZ4Bridge::UnSetupGameScene();
        m_bSceneSetUp = false;
        qCGlobalFunction::InvokeAll(false, qSGlobalFunctionPriority::Game, qSGlobalFunctionPriority::Game);
        qPlatform::SetHasFocusFunction(nullptr);
        m_oRender.FreeModuleResources();
        g_oLibraryManager.ShutDown();
        g_oArchiveManager.ShutDown();
        qSetResourceMissingHook(nullptr, nullptr);
    }

    // Frames of the UI (fades), the states and the scene, until the condition
    // holds; each frame first sleeps m_uFrameSleepMs, for the tests where the
    // game engine must see the clock's time pass.
    template <class F>
    bool FramesUntil(qCZ4Game& a_roGame, qCZ4GameScene& a_roScene, unsigned int a_uMax, F const& a_fnDone)
    {
        qSTime t;
        t.m_fDelta = 1.0f / 60.0f;
        for (unsigned int u = 0; u < a_uMax; ++u)
        {
            if (m_uFrameSleepMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(m_uFrameSleepMs));
            Run(qSUiFrame(t.m_fDelta));
            a_roGame.GrabStack().Update(t);
            a_roScene.GameUpdate(t);
            if (a_fnDone())
                return true;
        }
        return false;
    }

    // The run opened, the play state pushed and level 0 loaded through the
    // bridge (a_rbLevel says whether it was), a_fnRun(game, scene) called
    // once it has; a_pSticks, when given, the game's sticks meanwhile. The
    // run is closed before it returns; a resource that ended in a default
    // one fails the test.
    template <class F>
    void PlayLevel(bool& a_rbLevel, IKVirtualSticks* a_pSticks, F const& a_fnRun)
    {
        std::vector<std::string> vMissing;
        qCZ4GameScene oScene;
        ASSERT_NO_FATAL_FAILURE(OpenGameRun(vMissing, &oScene));
        {
            IKVirtualSticks* const pBridge = IKVirtualSticks::Get();
            if (a_pSticks)
                IKVirtualSticks::Install(a_pSticks);
            qCZ4Game oGame;
            oGame.m_pGameScene = &oScene;
            oGame.m_pGameDesktop = m_pGameDesktop;
            qCZ4PlayGs* const pPlay = qCTRegisterClass<qCZ4PlayGs>::MetaClass()->CreateObjectPtrT<qCZ4PlayGs>();
            oGame.GrabStack().Push(*pPlay);
            a_rbLevel = FramesUntil(oGame, oScene, 600, [] {
                return qCZ4Bridge::GetCurrentStreamedLevel() && qCZ4Bridge::GetLoadingScreenRequestCount() == 0;
            });
            if (a_rbLevel)
                a_fnRun(oGame, oScene);
            oGame.GrabStack().PopAll();
            oGame.m_pGameScene = nullptr;
            oGame.m_pGameDesktop = nullptr;
            if (a_pSticks)
                IKVirtualSticks::Install(pBridge);
        }
        CloseGameRun();
        EXPECT_TRUE(vMissing.empty()) << vMissing.size() << " missing, the first "
                                      << (vMissing.empty() ? "" : vMissing[0]);
    }

    qCGameUiDesktop* m_pGameDesktop = nullptr;  // the game's UI layers, while the run is open
    unsigned int m_uFrameSleepMs = 0;           // wall-clock pause before each frame

private:
    bool m_bSceneSetUp = false;
};

// A level test whose runs go on the step clock from the engine's start: each
// frame a sixtieth of a second of the game's time, however loaded the
// machine, for the tests that check where a frame left things.
class qCContentSteppedLevelTest : public qCContentLevelTest
{
protected:
    // Whether the run just closed was stepped all along.
    void ExpectSteppedClock() const
    {
        EXPECT_NE(m_oCalls.Clock(), nullptr) << "the step clock was not in place";
        EXPECT_EQ(m_oCalls.m_uWallClockSteps, 0u) << "a loop step measured the wall clock";
    }

    qContentClock::CSteppedCalls m_oCalls;
};
