// An empty engine frame (the OpenGL engine on a 320 x 180 window, swap
// interval 0, a game that only clears the main view) beside a bare loop on the
// same window system: pump the events, clear, swap. Both on the software
// rasteriser, off screen unless a display is set.
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameState.h"
#include "Common/GlEngine/qGlDispatch.h"
#include "Common/GlEngine/qGlEngine.h"
#include "Common/Kernel/qGlobalFunction.h"
#include "Common/Kernel/qMac.h"
#include "Common/Render/qRenderModule.h"
#include "Common/Render/qRenderSettings.h"
#include "Common/Resource/qArchiveManager.h"
#include "Platform/Shell/PfEvent.h"
#include "Platform/Shell/PfShell.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace
{
// Measures what an engine frame costs over the plainest window loop. Both benchmarks first call
// _Start, which does the process-wide set-up once, then open their own window of the same size and
// clear it to the same colour. The engine run goes through start-up, MainStep per iteration and an
// ordered shutdown, with qCClearingGame issuing the clear from PostUpdate. The bare run calls the
// Pf window functions and g_oGl directly.
void _Start()
{
    // Both benchmarks call this, and the library may enter a benchmark function several times
    // while it settles the iteration count, so the set-up must not repeat.
    static bool s_bStarted = false;
    if (s_bStarted)
        return;
    s_bStarted = true;
    // The last argument 0 keeps a value already in the environment. This has to precede the
    // creation of a GL context, since the driver is chosen then.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    qCGlobalFunction::Sort();
    qCGlobalFunction::InvokeAll(true, qSGlobalFunctionPriority::Utilities, qSGlobalFunctionPriority::ReflectionClasses);
    qMac::PreMain();
}

// One idle state keeps the game running.
class qCIdleState : public qIGameState
{
    qDECLARE_CLASS(qCIdleState, qIGameState, 0x7E57B001u)
};
qIMPLEMENT_CLASS(qCIdleState);

// Its update clears the main view, as the bare loop does.
class qCClearingGame : public qIGame
{
public:
    // The game starts with a state already on its stack, created through the class registry.
    qCClearingGame() { m_oStack.Push(*qCTRegisterClass<qCIdleState>::MetaClass()->CreateObjectPtrT<qCIdleState>()); }
    bool PreUpdate(qSTime const&) override { return true; }
    void PostUpdate(qSTime const&) override
    {
        if (qIRenderModule* const pRender = qIRenderModule::Get())
            pRender->Clear(qCColor(0.25f, 0.5f, 0.75f, 1.0f), true, true, false);
    }
};

void BM_EngineFrame(benchmark::State& a_rState)
{
    _Start();
    std::filesystem::path const oRoot = std::filesystem::temp_directory_path() / "qGlEngine_bench";
    std::filesystem::create_directories(oRoot);
    g_oArchiveManager.Init(qCTStr<char>((oRoot.string() + "/").c_str()));
    // This inner scope makes the game, then the engine, go out of existence before the archive
    // manager is shut down below.
    qCRenderSettings::Grab().m_bVSync = false;
    {
        qGlEngine oEngine;
        qCClearingGame oGame;
        oEngine.SetStartOptions(qCUInt2(320, 180), false, ""_qs, false);
        oEngine.Initialize();
        oEngine.RegisterGame(oGame, true);
        oEngine.InitializeModules();
        qMac::PreMainLoop();
        oGame.Start(qSTime());
        // Set again after start-up, so that these values hold when the loop begins, whatever
        // start-up did to them.
        qCRenderSettings::Grab().m_bVSync = false;
        qCRenderSettings::Grab().m_uMaxFps = 0;
        if (!oEngine.GetMainRenderWindow())
            a_rState.SkipWithError("no OpenGL window");
        else
            for (auto _ : a_rState)
                oEngine.MainStep();
        // Checked after the loop, because a shutdown begun during a frame would make the measured
        // time meaningless.
        if (oEngine.IsShuttingDown())
            a_rState.SkipWithError("a frame ended the run");
        oEngine.ForceShutDownOnBruteExit(true);
        oEngine.ShutDownModules();
        oEngine.UnregisterGame(oGame);
    }
    g_oArchiveManager.ShutDown();
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

void BM_BareClearAndSwap(benchmark::State& a_rState)
{
    _Start();
    Pf::WindowDesc oDesc;
    oDesc.szTitle = "bare";
    oDesc.iWidth = 320;
    oDesc.iHeight = 180;
    oDesc.bResizable = false;
    Pf::Window* const pWindow = Pf::CreateGlWindow(oDesc);
    char const* szMissing = nullptr;
    // The order matters: the window must exist before its context can be made current, and the GL
    // entry points are loaded with that context current. The short circuit stops at the first
    // failure.
    if (!pWindow || !Pf::MakeCurrent(pWindow) || !qGlLoadDispatch(&szMissing))
    {
        a_rState.SkipWithError("no OpenGL window");
        if (pWindow)
            Pf::DestroyWindow(pWindow);
        return;
    }
    Pf::ShowWindow(pWindow);
    Pf::SetSwapInterval(0);
    g_oGl.ClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    for (auto _ : a_rState)
    {
        // Drains the whole queue before drawing, so events do not pile up over the iterations.
        Pf::Event oEvent;
        while (Pf::PollEvent(oEvent))
            benchmark::DoNotOptimize(oEvent);
        g_oGl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        g_oGl.Flush();
        Pf::SwapBuffers(pWindow);
    }
    // The context is released while its window still exists.
    Pf::ClearCurrentContext();
    Pf::DestroyWindow(pWindow);
}
BENCHMARK(BM_BareClearAndSwap)->Unit(benchmark::kMicrosecond);
} // namespace
