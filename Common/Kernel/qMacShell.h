// The application shell's objects: the application (its own event pump, no
// run loop of the window system), its delegate, the window and the OpenGL
// view, which turn the platform's event records into calls on the engine's
// render window and input module. Everything runs on the main thread, the
// handlers inside the pump.
#pragma once

#include <cstdint>

#include "Common/Containers/qVector.h"
#include "Common/Kernel/qStr.h"
#include "Platform/Shell/PfEvent.h"

namespace Pf
{
struct Window;
}
namespace qPlatform
{
struct qCustomCursor;
}
class qCMacWindow;
class qCMacGlView;

// The engine's render window as the shell's view sees it. The OpenGL render
// window implements it; sizes and positions are in the render window's pixels.
class qIMacRenderWindow
{
public:
    virtual ~qIMacRenderWindow() = default;
    virtual void OnResize(unsigned int a_uWidth, unsigned int a_uHeight) = 0;
    virtual void Invalidate() = 0;                   // the view needs display
    virtual bool IsFullscreen() const = 0;
    virtual void DoMiniaturize() = 0;                // leaves full screen when needed, then minimises
    virtual void WillMiniaturize() = 0;
    virtual void DidDeminiaturize() = 0;
    virtual void SetMousePos(int a_iX, int a_iY) = 0;  // y down
    virtual unsigned int GetWidth() const = 0;
    virtual unsigned int GetHeight() const = 0;
};

class qCMacAppDelegate
{
public:
    virtual ~qCMacAppDelegate() = default;
    virtual void ApplicationDidBecomeActive();       // qMac::SetAppActive(true)
    virtual void ApplicationWillResignActive();      // qMac::SetAppActive(false)
    virtual bool ApplicationShouldTerminate();       // qMac::ShutDown(): true ends the process now
    virtual bool ApplicationShouldTerminateAfterLastWindowClosed();  // qMac::ShutDown()
};

class qCMacApplication
{
public:
    static qCMacApplication* SharedApplication();    // null outside PreMain .. PreReturn
    static qCMacApplication* _Create();              // the shared application (once)
    static void _Destroy();

    void SetDelegate(qCMacAppDelegate* a_pDelegate) { m_pDelegate = a_pDelegate; }
    qCMacAppDelegate* GetDelegate() const { return m_pDelegate; }

    void WillFinishLaunching() { m_bRunning = true; }  // counts as running without a run loop
    void DidFinishLaunching();                       // every window shows itself; focus to the first
    void Stop() { m_bRunning = false; }
    bool IsRunning() const { return m_bRunning; }
    bool IsFinishedLaunching() const { return m_bFinishedLaunching; }

    void PeekTranslateDispatchMessage();             // see qMac::PeekTranslateDispatchMessage
    void SendEvent(Pf::Event const& a_rEvent);       // normal dispatch to the delegate, window and view
    void Terminate();                                // asks the delegate; true ends the process
    void Hide();                                     // minimises every window

    qCMacWindow* FindWindow(uint32_t a_uWindowNumber) const;
    qCMacWindow* GetKeyWindow() const { return m_pKeyWindow; }
    unsigned int GetWindowCount() const { return m_vpWindows.GetLength(); }
    void _AddWindow(qCMacWindow& a_rWindow);
    void _RemoveWindow(qCMacWindow& a_rWindow);
    void _SetKeyWindow(qCMacWindow* a_pWindow) { m_pKeyWindow = a_pWindow; }

private:
    qCMacApplication() = default;
    qCMacWindow* _TargetWindow(Pf::Event const& a_rEvent) const;

    qCMacAppDelegate* m_pDelegate = nullptr;
    bool m_bRunning = false;
    bool m_bFinishedLaunching = false;
    qCTVector<qCMacWindow*, qCBasicAllocator, 0> m_vpWindows;  // in creation order
    qCMacWindow* m_pKeyWindow = nullptr;
};

// A window with its OpenGL context, hidden until the application finishes
// launching. Style bits: 1 titled, 2 closable, 4 miniaturisable, 8 resizable;
// without 1 the window is borderless.
class qCMacWindow
{
public:
    qCMacWindow(unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uStyleMask);  // centred
    // At (a_iX, a_iY) on the desktop, its context of a_uColorBits colour and
    // a_uDepthBits depth (or less when the driver has no deeper one), GL 3.2 core.
    qCMacWindow(int a_iX, int a_iY, unsigned int a_uWidth, unsigned int a_uHeight, unsigned int a_uStyleMask,
                unsigned int a_uColorBits, unsigned int a_uDepthBits);
    ~qCMacWindow();
    qCMacWindow(qCMacWindow const&) = delete;
    qCMacWindow& operator=(qCMacWindow const&) = delete;

    bool IsValid() const { return m_pWindow != nullptr; }  // the window system gave a window
    void ApplicationDidFinishLaunchingNotification() { DoShow(); }
    void DoShow();                                   // main and key, in front
    void OrderFront();
    void OrderOut();
    void Miniaturize();
    bool IsMiniaturized() const { return m_bMiniaturized; }
    void SetFrameTopLeftPoint(int a_iX, int a_iY);   // desktop position
    void SetHidesOnDeactivate(bool a_bHides);         // minimised on focus loss while full screen
    void SetTitle(qCTStr<char> const& a_rsTitle);
    void SetContentView(qCMacGlView* a_pView) { m_pView = a_pView; }  // also the window's delegate
    qCMacGlView* GetContentView() const { return m_pView; }
    uint32_t GetWindowNumber() const;
    Pf::Window* _GetPfWindow() const { return m_pWindow; }
    void _Create(int a_iX, int a_iY, bool a_bPositioned, unsigned int a_uWidth, unsigned int a_uHeight,
                 unsigned int a_uStyleMask, unsigned int a_uColorBits, unsigned int a_uDepthBits);
    void _SetMiniaturized(bool a_bMiniaturized) { m_bMiniaturized = a_bMiniaturized; }

private:
    Pf::Window* m_pWindow = nullptr;
    qCMacGlView* m_pView = nullptr;
    bool m_bMiniaturized = false;
};

class qCMacGlView
{
public:
    explicit qCMacGlView(qCMacWindow& a_rWindow);    // covers the window; its delegate
    ~qCMacGlView();
    qCMacGlView(qCMacGlView const&) = delete;
    qCMacGlView& operator=(qCMacGlView const&) = delete;

    bool GetFullscreen() const { return m_bFullscreen; }
    void SetFullscreen(bool a_bFullscreen) { m_bFullscreen = a_bFullscreen; }
    bool GetSizeable() const { return m_bSizeable; }
    void SetSizeable(bool a_bSizeable) { m_bSizeable = a_bSizeable; }
    qIMacRenderWindow* GetPGlRenderWindow() const { return m_pGlRenderWindow; }
    void SetPGlRenderWindow(qIMacRenderWindow* a_pRenderWindow) { m_pGlRenderWindow = a_pRenderWindow; }
    qCMacWindow& GetWindow() const { return *m_pWindow; }

    // The OpenGL context of the window.
    bool MakeCurrentContext();
    void FlushBuffer();
    void SetVSync(int a_iSwap);                      // to the context only on a change
    bool IsInFullScreenMode() const;
    bool EnterFullScreenMode();
    bool ExitFullScreenMode();

    void SetDefaultCustomCursor(qPlatform::qCustomCursor* a_pCursor) { m_pDefaultCustomCursor = a_pCursor; }
    void ForceUpdateCursor(bool a_bInside);

    // Window delegate.
    void WindowDidResize(Pf::Event const& a_rEvent);
    void WindowDidDeminiaturize();
    void WindowWillMiniaturize();
    bool WindowShouldClose();                        // asks the application to terminate; false
    unsigned int WindowWillUseFullScreenPresentationOptions(unsigned int a_uProposed) const;

    // Events. Buttons and keys reach the input module through the pump, so
    // their handlers here do nothing.
    bool PerformKeyEquivalent(Pf::Event const& a_rEvent);  // Command+H, Q, M; true when handled
    void MouseMoved(Pf::Event const& a_rEvent) { _SetMousePos(a_rEvent); }
    void MouseDragged(Pf::Event const& a_rEvent) { _SetMousePos(a_rEvent); }
    void RightMouseDragged(Pf::Event const& a_rEvent) { _SetMousePos(a_rEvent); }
    void OtherMouseDragged(Pf::Event const& a_rEvent) { _SetMousePos(a_rEvent); }
    void MouseEntered(Pf::Event const& a_rEvent) { _SetMousePos(a_rEvent); }
    void MouseDown(Pf::Event const&) {}
    void MouseUp(Pf::Event const&) {}
    void RightMouseDown(Pf::Event const&) {}
    void RightMouseUp(Pf::Event const&) {}
    void OtherMouseDown(Pf::Event const&) {}
    void OtherMouseUp(Pf::Event const&) {}
    void MouseExited(Pf::Event const&) {}
    void KeyDown(Pf::Event const&) {}
    void KeyUp(Pf::Event const&) {}
    void FlagsChanged(Pf::Event const&) {}
    void ScrollWheel(Pf::Event const& a_rEvent);
    void _SetMousePos(Pf::Event const& a_rEvent);

    // Where the scroll handler writes the input module's wheel step (+1 or
    // -1); the input module gives the address of its step, null removes it.
    static void SetInputWheelStep(int* a_piWheelStep);

    qPlatform::qCustomCursor* m_pDefaultCustomCursor = nullptr;
    qPlatform::qCustomCursor* m_pSystemCursor = nullptr;  // null: the arrow
    int m_iSwap = 0;
    qIMacRenderWindow* m_pGlRenderWindow = nullptr;
    bool m_bFullscreen = false;
    bool m_bSizeable = false;

private:
    qCMacWindow* m_pWindow;
};

// The cursor the view set last: a custom cursor, or null for a system one.
qPlatform::qCustomCursor* _qMacGetCurrentCursor();
