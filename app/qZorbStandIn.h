// Until the OpenGL engine and the bridge's game exist, the program runs the
// engine on stand-ins: an engine whose hooks do the back end's duties on the
// shell's window (the window made with the graphics, the event pump each
// frame, a termination request turned into the engine's shut-down), and a game
// with a root state under class ids of the program's own. Nothing is drawn.
// Main thread only.
#pragma once

#include "Common/Engine/qEngine.h"
#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameState.h"
#include "Common/Kernel/qMacShell.h"

// Class ids of the stand-in game and root state (the game's own are taken by
// the bridge's classes, which do not exist yet).
constexpr unsigned int c_uZorbStandInGameClassId = 4000000001u;
constexpr unsigned int c_uZorbStandInRootGsClassId = 4000000002u;

// The window's stand-in for the render window: it keeps the size and the
// mouse position the view hands it, and minimises on request.
class qCZorbStandInWindow : public qIMacRenderWindow
{
public:
    void OnResize(unsigned int a_uWidth, unsigned int a_uHeight) override;
    void Invalidate() override {}
    bool IsFullscreen() const override { return false; }
    void DoMiniaturize() override;
    void WillMiniaturize() override { m_bMiniaturized = true; }
    void DidDeminiaturize() override { m_bMiniaturized = false; }
    void SetMousePos(int a_iX, int a_iY) override;
    unsigned int GetWidth() const override { return m_uWidth; }
    unsigned int GetHeight() const override { return m_uHeight; }

    // Through the shell: a hidden window that the shell shows once it has
    // finished launching.
    bool Create(qCTStr<char> const& a_rsTitle);
    void Close();

    qCMacWindow* m_pWindow = nullptr;
    qCMacGlView* m_pView = nullptr;
    unsigned int m_uWidth = 1280, m_uHeight = 720;
    int m_iMouseX = 0, m_iMouseY = 0;
    bool m_bMiniaturized = false;
};

class qCZorbStandInEngine : public qIEngine
{
public:
    qCZorbStandInEngine() = default;

    // The stand-in opens the shell's window itself, outside the window list.
    qIRenderWindow* AddRenderWindow(qCUIWindowMgr&, qCUInt2 const&, bool, qCTStr<char> const&, bool, bool) override
    {
        return nullptr;
    }
    void _RemoveRenderWindow(qIRenderWindow&) override {}

    // The window, with the termination callback installed; a window that
    // cannot be opened is told and shuts the engine down.
    void OnInitializeGraphics() override;
    void OnShutDownGraphics() override;
    // Pumps the events; once shutting down the frame ends the run.
    bool MainStepImplementation(qSTime const& a_rt) override;
    void* GetGameWindowHandle() const override { return m_oWindow.m_pWindow; }
    bool WindowFailed() const { return m_bWindowFailed; }   // the window could not be opened: the program failed

    qCZorbStandInWindow m_oWindow;
    bool m_bWindowFailed = false;
};

class qCZorbStandInGame : public qIGame
{
    qDECLARE_CLASS(qCZorbStandInGame, qIGame, c_uZorbStandInGameClassId)
};

class qCZorbStandInRootGs : public qIGameState
{
    qDECLARE_CLASS(qCZorbStandInRootGs, qIGameState, c_uZorbStandInRootGsClassId)
};

