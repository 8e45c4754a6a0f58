// The game object run as the program runs it, on the OpenGL engine and
// llvmpipe: started before the modules, its pipeline on the main view, a
// few frames, then the engine's shut-down stops it and leaves nothing behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Common/Engine/qGameUiDesktop.h"
#include "Common/Game/qSavesManager.h"
#include "Common/GlEngine/qGlEngine_testutil.h"
#include "Common/GlEngine/qGlTest_testutil.h"
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qFile_testutil.h"
#include "Common/Render/qGfxView.h"
#include "Common/Render/qRenderWindow.h"
#include "Common/Render/qViewRenderLayer.h"
#include "Platform/System/PfSystem.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4RenderPipeline.h"
#include "bridge/qCZ4RootGs.h"

namespace
{
// The loads the saves manager completed.
struct qSZ4LoadsSeen
{
    // Each emission counts as one load whatever the bool argument says, so the counter shows how
    // often the signal fired and nothing about its outcome.
    void On(bool) { ++m_uCompleted; }
    unsigned int m_uCompleted = 0;
};
} // namespace

// The order of the steps is what is tested: registration and pre-module set-up, post-module
// set-up, start, initialisation, frames, shut-down. Each block checks state that only the steps
// before it can have produced.
TEST(qCZ4GameRun, TheGameRunsFramesOnItsPipelineAndLeavesCleanly)
{
    qCGlEngineTestRun oRun;
    if (!oRun.Begin())
        Q_GL_UNAVAILABLE("no window system, or no GL window on it");
    qCTestFolder oExe;
    // Set before the game exists, because the saves root checked further down is this folder
    // followed by "_Save/"; the saves of the run therefore land in the test's own folder.
    Pf::SetExecutableDirectoryOverride(oExe.Path().c_str());
    qSZ4LoadsSeen oLoads;
    // Connected before any start-up step, so that a load completing during initialisation is
    // counted. The call holds the address of a local, which is why it is removed again before the
    // function ends.
    g_oSavesMgr.m_oLoadingCompletedSignal.Add(qCTCall1<bool>(&oLoads, &qSZ4LoadsSeen::On));

    qGlEngine* const pEngine = new qGlEngine;
    qCZ4Game* const pGame = qCTRegisterClass<qCZ4Game>::MetaClass()->CreateObjectPtrT<qCZ4Game>();
    qCZ4RootGs* const pRoot = qCTRegisterClass<qCZ4RootGs>::MetaClass()->CreateObjectPtrT<qCZ4RootGs>();
    // A baseline rather than an assumed zero: what is checked at the end is that the game leaves
    // as many key actions as it found.
    unsigned int const uActionsBefore = [] {
        unsigned int u = 0;
        qCTNodeList<qCInputKeyAction, 0>& rl = qCInputModule::GetKeyActions();
        for (qCInputKeyAction* p = rl.GetFirst(); !rl.IsEnd(p); p = p->GetNext())
            ++u;
        return u;
    }();
    // Where the application starts its game: before the modules.
    oRun.Run(*pEngine, [&] {
        pEngine->RegisterGame(*pGame, true);
        pGame->PreModuleInitialization(*pRoot);
    });
    // Runs outside the lambda, once the engine's own start-up has returned.
    pGame->PostModuleInitialization();
    EXPECT_EQ(std::string(g_oSavesMgr.GetRootFolder().m_sz), oExe.Path() + "_Save/");
    // By now the signal must have fired exactly once; a second load during start-up would fail
    // here as surely as a missing one.
    EXPECT_EQ(oLoads.m_uCompleted, 1u) << "the local settings' load ran";
    qIRenderWindow* const pMain = pEngine->GetMainRenderWindow();
    ASSERT_NE(pMain, nullptr);
    EXPECT_EQ(pMain->GetGfxView().GetSize(), qCUInt2(1766, 994)) << "the fake 1920 x 1080 display, capped";

    qSTime t;
    pGame->Start(t);
    pGame->InitializeGame(t, *pRoot);
    qCZ4RenderPipeline* const pPipeline = pGame->GetRenderPipeline();
    ASSERT_NE(pPipeline, nullptr);
    // A comparison of addresses: the view must show the very pipeline the game owns, not another
    // of the same class.
    EXPECT_EQ(pMain->GetGfxView().GetPipeline(), pPipeline);
    EXPECT_EQ(pPipeline->m_pBaseLayer->GetSceneGraph(), &pRoot->GrabGameScene().GrabSceneGraph())
        << "the root state's scene is the game's";
    // The counter need not be zero at this point, so the check after the loop uses the difference.
    unsigned int const uBefore = pPipeline->GetFrameCounter();
    constexpr unsigned int c_uFrames = 4;
    for (unsigned int u = 0; u < c_uFrames; ++u)
    {
        // Time moves before the step, so each of the four frames sees a clock 1/60 s later than
        // the previous one, about 0.067 s in all.
        t.Increment(1.0f / 60.0f);
        ASSERT_TRUE(pEngine->MainStepImplementation(t));
    }
    EXPECT_EQ(pPipeline->GetFrameCounter() - uBefore, c_uFrames);

    // As the application ends: the games exit and stop, then the modules go.
    pEngine->ForceShutDownOnBruteExit(true);
    // Unregistering stops the game but does not destroy it: the checks that follow still read the
    // object, which lives until DestroyObject below.
    pEngine->UnregisterGame(*pGame);
    EXPECT_FALSE(pGame->IsStarted());
    EXPECT_EQ(pGame->m_pRenderPipeline, nullptr);
    EXPECT_EQ(pGame->GetMainFont(), nullptr);
    unsigned int uActionsAfter = 0;
    qCTNodeList<qCInputKeyAction, 0>& rl = qCInputModule::GetKeyActions();
    for (qCInputKeyAction* p = rl.GetFirst(); !rl.IsEnd(p); p = p->GetNext())
        ++uActionsAfter;
    EXPECT_EQ(uActionsAfter, uActionsBefore);
    oRun.End(pEngine, true);
    // The game was created through its meta-class, so it is destroyed through it too, and only
    // after the engine has ended.
    pGame->GetMetaClass()->DestroyObject(pGame);
    // Removal takes a call built from the same object and method as the one added. It has to
    // happen while oLoads is still alive.
    g_oSavesMgr.m_oLoadingCompletedSignal.Remove(qCTCall1<bool>(&oLoads, &qSZ4LoadsSeen::On));
    g_oSavesMgr.Terminate();
    Pf::SetExecutableDirectoryOverride(nullptr);
}
