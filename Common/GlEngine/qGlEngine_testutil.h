// Test support (never in the program): an OpenGL engine started as the
// application starts it, on one fake 1920 x 1080 display (modes 1920 x 1080
// and 1280 x 720), and ended again, for tests that run frames on the real
// back end; Begin tells when no GL window can be made.
#pragma once

#include <cstdlib>
#include <functional>
#include <vector>

#include "Common/GlEngine/qGlEngine.h"
#include "Common/GlEngine/qGlHeadless_testutil.h"
#include "Common/Kernel/qMac.h"
#include "Common/Kernel/qPlatform.h"
#include "Platform/Shell/PfDisplay.h"
#include "Platform/Shell/PfShell.h"

class qCGlEngineTestRun
{
public:
    // False, with nothing started, when there is no window system or it
    // makes no GL window (the engine would start on no context).
    bool Begin()
    {
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        qMac::PreMain();
        qCGlTestContext oProbe;
        if (!Pf::IsShellRunning() || !oProbe.Create(64, 64))
        {
            qMac::PreReturn();
            return false;
        }
        oProbe.Destroy();
        m_vDisplays = {{"Main", 0, 0, 1920, 1080, 60, 4, {{1920, 1080, 60, 4}, {1280, 720, 60, 4}}}};
        Pf::SetFakeDisplays(&m_vDisplays);
        return true;
    }
    // The engine's start after Begin; a_fnBeforeModules runs where the
    // application starts its game.
    void Run(qGlEngine& a_roEngine, std::function<void()> const& a_fnBeforeModules = {})
    {
        a_roEngine.m_sTitle = "Zorb";
        a_roEngine.Initialize();
        if (a_fnBeforeModules)
            a_fnBeforeModules();
        a_roEngine.InitializeModules();
        qMac::PreMainLoop();
    }
    // Deletes the engine, its modules shut down first when they still run,
    // and ends what Start began.
    void End(qGlEngine* a_pEngine, bool a_bModulesRunning)
    {
        if (a_bModulesRunning)
            a_pEngine->ShutDownModules();
        delete a_pEngine;
        qPlatform::NotifyProcessEnd();
        qPlatform::SetNotifyProcessFunction(nullptr);
        Pf::SetFakeDisplays(nullptr);
        qMac::PreReturn();
    }

    std::vector<Pf::FakeDisplay> m_vDisplays;
};
