// Until the engine and its OpenGL render window exist, the program opens its
// window itself, through the shell's own path (the shell's window and view, the
// termination callback answering false, the event pump), and runs until that
// callback has asked it to stop. Nothing is drawn. Main thread only.
#pragma once

#include "Common/Engine/qEngineApplication.h"
#include "Common/Kernel/qMacShell.h"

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
    // finished launching, with the termination callback installed.
    bool Create(qCTStr<char> const& a_rsTitle);
    void Close();                                   // removes the callback, destroys the window

    qCMacWindow* m_pWindow = nullptr;
    qCMacGlView* m_pView = nullptr;
    unsigned int m_uWidth = 1280, m_uHeight = 720;
    int m_iMouseX = 0, m_iMouseY = 0;
    bool m_bMiniaturized = false;
};

// The program's application: the engine application whose run, until the
// engine exists, is the shell's event pump.
class qCZorbApplication : public qCEngineApplication
{
public:
    using qCEngineApplication::qCEngineApplication;

    void Run() override;                            // pumps the events, then waits a frame's time
    bool MustTerminate() const override;            // once the shell asked to stop, or without a window
    bool WindowFailed() const;                      // the window could not be opened: the program failed
};
