// The window system as the engine's shell needs it: start and stop, windows with
// an OpenGL context, the event pump with its key and button state, message
// boxes, cursors, display sleep and web pages. Runs on the main thread only.
// Without a display (no X or Wayland server) windows live off screen, so the
// program and its tests run headless.
#pragma once

#include "Platform/Shell/PfEvent.h"

namespace Pf
{
    struct Window;  // opaque: a window with its OpenGL context
    struct DisplayMode;  // PfDisplay.h

    // Start and stop ---------------------------------------------------------
    bool ShellInit();                       // video and events; false when no video driver works
    void ShellQuit();                       // destroys what is left; safe without ShellInit
    bool IsShellRunning();
    bool HasDisplay();                      // a real screen (not the off-screen driver)

    // Windows ----------------------------------------------------------------
    struct WindowDesc
    {
        const char* szTitle = "";
        int         iWidth = 1280, iHeight = 720;
        bool        bResizable = true;
        bool        bFullscreen = false;
        bool        bBorderless = false;
        bool        bPositioned = false;        // at (iX, iY) on the desktop; else centred
        int         iX = 0, iY = 0;
        // The context: colour and depth bits, GL version, core profile. The
        // depth is the deepest of this and the smaller ones the driver gives.
        int         iColorBits = 0;             // 0: the driver's choice
        int         iDepthBits = 32;
        int         iGlMajor = 3, iGlMinor = 2;
    };
    Window*  CreateGlWindow(const WindowDesc& a_Desc);  // hidden; null on failure
    void     DestroyWindow(Window* a_pWindow);
    uint32_t GetWindowId(const Window* a_pWindow);
    Window*  FindWindow(uint32_t a_uWindowId);
    void     ShowWindow(Window* a_pWindow);
    void     HideWindow(Window* a_pWindow);
    void     FocusWindow(Window* a_pWindow);       // input focus; nothing off screen
    void     SetWindowTitle(Window* a_pWindow, const char* a_szTitle);
    const char* GetWindowTitle(const Window* a_pWindow);   // "" without a window
    void     GetDrawableSize(const Window* a_pWindow, int& a_iWidth, int& a_iHeight);
    void     GetWindowSize(const Window* a_pWindow, int& a_iWidth, int& a_iHeight);
    bool     MakeCurrent(Window* a_pWindow);
    void     ClearCurrentContext();               // no context current on this thread
    // The driver's entry point of a GL function ("glClear"), for the current
    // context's driver; null when unknown or before any window exists.
    void*    GetGlProcAddress(const char* a_szName);
    void     SwapBuffers(Window* a_pWindow);
    bool     SetSwapInterval(int a_iInterval);     // on the current context
    int      GetSwapInterval();
    void     MinimizeWindow(Window* a_pWindow);
    bool     IsFullscreen(const Window* a_pWindow);
    // Full screen on the window's display mode (SetWindowDisplayMode; without
    // one, the mode closest to the window's size), and back to the desktop's.
    bool     SetFullscreen(Window* a_pWindow, bool a_bFullscreen);
    bool     SetWindowDisplayMode(Window* a_pWindow, const DisplayMode* a_pMode);
    // The mode last given to SetWindowDisplayMode, without a reference; null when none.
    const DisplayMode* GetWindowDisplayMode(const Window* a_pWindow);
    // A full-screen window with this set is minimised when it loses the focus.
    void     SetMinimizeOnFocusLoss(Window* a_pWindow, bool a_bMinimize);
    void     SetWindowPosition(Window* a_pWindow, int a_iX, int a_iY);
    void     GetWindowPosition(const Window* a_pWindow, int& a_iX, int& a_iY);
    bool     IsWindowBorderless(const Window* a_pWindow);
    bool     IsWindowResizable(const Window* a_pWindow);
    // The cursor to a point of the window (window points); for a hidden
    // window, when it shows.
    void     WarpMouseInWindow(Window* a_pWindow, int a_iX, int a_iY);
    int      GetContextDepthBits(const Window* a_pWindow);

    // Events -----------------------------------------------------------------
    bool     PollEvent(Event& a_Event);        // next pending event, never waits
    void     PushEvent(const Event& a_Event);  // queued behind pending ones, same pump
    bool     IsKeyDown(uint16_t a_uKeyCode);   // from the events pumped so far
    uint32_t PressedMouseButtons();            // bit n: EMouseButton n held
    uint16_t KeyCodeFromScancode(int a_iScancode);  // c_uNoKeyCode when the key has none
    char     KeypadCharacter(int a_iScancode);      // the keypad key's ASCII character, 0 for other keys

    // Services ---------------------------------------------------------------
    // Shows a box with one button and waits, on a screen; elsewhere, when
    // boxes are routed to standard error, or when the environment variable
    // Q_MESSAGE_BOXES_TO_STDERR is set (test runs), prints "title: message"
    // there and returns at once.
    void     ShowMessageBox(const char* a_szTitle, const char* a_szMessage);
    void     SetMessageBoxesToStandardError(bool a_bToStandardError);
    bool     AreMessageBoxesOnStandardError();     // what ShowMessageBox would do now
    enum class ESystemCursor { Arrow, IBeam, Wait, Crosshair, Hand, SizeAll, No };
    void     SetSystemCursor(ESystemCursor a_eCursor);
    void     ShowCursor(bool a_bShow);
    // Display sleep is kept off while any prevention is held. False (and no
    // id) when there is no window system to ask.
    bool     PreventDisplaySleep(uint32_t& a_ruId);
    bool     ReleaseDisplaySleep(uint32_t a_uId);  // false for an unknown id
    // Hands the address to the desktop's opener (no shell involved). A
    // non-null hook replaces the opener, for tests; null restores it.
    bool     OpenUrl(const char* a_szUrl);
    void     SetOpenUrlHook(bool (*a_pfHook)(const char* a_szUrl));
}
