// The shell on SDL2. Converts SDL's events into the neutral records of
// PfEvent.h and keeps the key and button state the engine polls.
#include "Platform/Shell/PfShell.h"
#include "Platform/Shell/PfDisplay_local.h"
#include "Platform/Shell/PfPad.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <dlfcn.h>
#include <link.h>
#include <set>
#include <vector>

namespace Pf
{
    // An SDL window and its OpenGL context, made together in CreateGlWindow and freed together in
    // DestroyWindow. In between it is listed in ShellState::apWindows, through which FindWindow
    // leads from the id in an event back to this record.
    struct Window
    {
        SDL_Window*   pWindow = nullptr;
        SDL_GLContext pContext = nullptr;
        // What the context really has, which may differ from what was asked.
        int           iDepthBits = 0;
        // Acted on by PollEvent when the focus goes; SDL's own handling is switched off in
        // ShellInit.
        bool          bMinimizeOnFocusLoss = false;
        DisplayMode   oFullscreenMode;          // copy of the mode given; its count unused
        // Tells a mode that was set from the default-built one: while false, GetWindowDisplayMode
        // returns null.
        bool          bHasFullscreenMode = false;
        bool          bPendingWarp = false;     // a cursor move asked while hidden
        int           iWarpX = 0, iWarpY = 0;
    };
}

namespace
{
    // The one state behind the shell's functions. No lock guards it, so the calls belong on one
    // thread.
    struct ShellState
    {
        bool                    bRunning = false;
        // Drawing goes where no user sees it; while the shell runs, HasDisplay is the opposite of
        // this.
        bool                    bOffscreen = false;
        bool                    bBoxesToStandardError = false;
        std::vector<Pf::Window*> apWindows;
        // Events from PushEvent, handed out once SDL's own queue has nothing to give.
        std::deque<Pf::Event>   aPushed;
        // Indexed by the engine's key code, not by scancode. c_uNoKeyCode is far above 127, so the
        // range checks keep it out.
        uint8_t                 auKeyDown[128] = {};
        uint32_t                uButtons = 0;
        // One slot per entry of the cursor table in SetSystemCursor, filled on first use. A longer
        // table there needs more slots here.
        SDL_Cursor*             apCursors[7] = {};
        // The ids still held. The screen saver is held off until the last one is released.
        std::set<uint32_t>      auSleepPreventions;
        uint32_t                uNextSleepId = 1;
        // ShellQuit leaves this and bBoxesToStandardError as they were set, so they carry over to
        // a later start.
        bool                  (*pfOpenUrlHook)(const char*) = nullptr;
    };

    ShellState& _pfState()
    {
        static ShellState s_State;
        return s_State;
    }

    // A variable that is set but empty counts as no display.
    bool _pfEnvHasDisplay()
    {
        const char* szX = std::getenv("DISPLAY");
        const char* szWayland = std::getenv("WAYLAND_DISPLAY");
        return (szX && *szX) || (szWayland && *szWayland);
    }

    // Each of SDL's masks for Shift, Ctrl, Alt and GUI covers the left and the right key, so
    // either one sets the flag.
    uint32_t _pfModifiers(uint16_t a_uSdlMod)
    {
        uint32_t uMods = 0;
        if (a_uSdlMod & KMOD_SHIFT) uMods |= Pf::c_uModShift;
        if (a_uSdlMod & KMOD_CTRL)  uMods |= Pf::c_uModControl;
        if (a_uSdlMod & KMOD_ALT)   uMods |= Pf::c_uModOption;
        if (a_uSdlMod & KMOD_GUI)   uMods |= Pf::c_uModCommand;
        if (a_uSdlMod & KMOD_CAPS)  uMods |= Pf::c_uModCapsLock;
        return uMods;
    }

    // SDL numbers its buttons left, middle, right, back, forward from 1.
    uint8_t _pfButton(uint8_t a_uSdlButton)
    {
        switch (a_uSdlButton)
        {
            case SDL_BUTTON_LEFT:   return Pf::c_uButtonLeft;
            case SDL_BUTTON_RIGHT:  return Pf::c_uButtonRight;
            case SDL_BUTTON_MIDDLE: return Pf::c_uButtonMiddle;
            case SDL_BUTTON_X1:     return Pf::c_uButtonBack;
            // The second extra button, and any button numbered above it, count as Forward.
            default:                return Pf::c_uButtonForward;
        }
    }

    // SDL numbers the eight modifier keys in one run, from left Ctrl (224) to right GUI (231), so
    // a range check finds them. Caps Lock lies outside that run and is tested by itself.
    bool _pfIsModifierScancode(int a_iScancode)
    {
        return (a_iScancode >= SDL_SCANCODE_LCTRL && a_iScancode <= SDL_SCANCODE_RGUI) ||
               a_iScancode == SDL_SCANCODE_CAPSLOCK;
    }

    // The modifier flag a modifier key's engine code stands for; 0 for other keys.
    uint32_t _pfModifierOfKeyCode(uint16_t a_uKeyCode)
    {
        static const struct { SDL_Scancode eScancode; uint32_t uModifier; } c_aKeys[] = {
            { SDL_SCANCODE_LSHIFT, Pf::c_uModShift },   { SDL_SCANCODE_RSHIFT, Pf::c_uModShift },
            { SDL_SCANCODE_LCTRL, Pf::c_uModControl },  { SDL_SCANCODE_RCTRL, Pf::c_uModControl },
            { SDL_SCANCODE_LALT, Pf::c_uModOption },    { SDL_SCANCODE_RALT, Pf::c_uModOption },
            { SDL_SCANCODE_LGUI, Pf::c_uModCommand },   { SDL_SCANCODE_RGUI, Pf::c_uModCommand },
            { SDL_SCANCODE_CAPSLOCK, Pf::c_uModCapsLock },
        };
        // The list holds scancodes, so each is mapped by the same table the events went through.
        // Codes 0x38 and 0x3C, the two Shift keys, both give c_uModShift.
        for (const auto& Key : c_aKeys)
            if (Pf::KeyCodeFromScancode(Key.eScancode) == a_uKeyCode)
                return Key.uModifier;
        return 0;
    }

    // The character a key types with Shift and Caps Lock as held. The window
    // system names a key by its unshifted character only; the shifted
    // punctuation is that of the US layout. Typed text proper comes from the
    // TextInput records, which follow the user's layout.
    uint32_t _pfShiftedCharacter(uint32_t a_uCode, uint32_t a_uModifiers)
    {
        const bool bShift = (a_uModifiers & Pf::c_uModShift) != 0;
        const bool bCaps = (a_uModifiers & Pf::c_uModCapsLock) != 0;
        // For letters, Shift and Caps Lock cancel out: 'a' becomes 'A' with exactly one of them
        // and stays 'a' with both or neither.
        if (a_uCode >= 'a' && a_uCode <= 'z')
            return bShift != bCaps ? a_uCode - 'a' + 'A' : a_uCode;
        // Caps Lock alone leaves digits and punctuation as they are.
        if (!bShift)
            return a_uCode;
        // The two strings are matched by position: '1' is first in one and '!' first in the other.
        // A character added to one needs its partner at the same place in the other; the assertion
        // below checks only the lengths.
        static const char c_szPlain[] = "1234567890-=[]\\;',./`";
        static const char c_szShifted[] = "!@#$%^&*()_+{}|:\"<>?~";
        static_assert(sizeof(c_szPlain) == sizeof(c_szShifted), "one shifted character per plain one");
        for (size_t i = 0; c_szPlain[i] != 0; ++i)
            if (uint32_t(uint8_t(c_szPlain[i])) == a_uCode)
                return uint8_t(c_szShifted[i]);
        return a_uCode;
    }

    // Writes one code point as UTF-8. It takes at most four of the eight bytes and the rest are
    // zero, so the result is always terminated. For example, 0xE9 takes the two-byte branch and
    // gives 0xC3 0xA9. Code 0, and codes from 0x110000 up, leave an empty string.
    void _pfEncodeUtf8(uint32_t a_uCode, char (&a_szOut)[8])
    {
        std::memset(a_szOut, 0, sizeof(a_szOut));
        if (a_uCode < 0x80)
            a_szOut[0] = char(a_uCode);
        else if (a_uCode < 0x800)
        {
            a_szOut[0] = char(0xC0 | (a_uCode >> 6));
            a_szOut[1] = char(0x80 | (a_uCode & 0x3F));
        }
        else if (a_uCode < 0x10000)
        {
            a_szOut[0] = char(0xE0 | (a_uCode >> 12));
            a_szOut[1] = char(0x80 | ((a_uCode >> 6) & 0x3F));
            a_szOut[2] = char(0x80 | (a_uCode & 0x3F));
        }
        else if (a_uCode < 0x110000)
        {
            a_szOut[0] = char(0xF0 | (a_uCode >> 18));
            a_szOut[1] = char(0x80 | ((a_uCode >> 12) & 0x3F));
            a_szOut[2] = char(0x80 | ((a_uCode >> 6) & 0x3F));
            a_szOut[3] = char(0x80 | (a_uCode & 0x3F));
        }
    }

    // The OpenGL driver keeps allocations for the life of the process. Its
    // libraries stay mapped after the shell stops, so those allocations keep
    // a known owner (and a second start does not load the driver again).
    // Whatever the first context loaded is pinned, under whatever names the
    // system's driver has: one more reference to each library loaded by then.
    int _pfPinLibrary(dl_phdr_info* a_pInfo, size_t, void*)
    {
        // The main program is listed with an empty name and is skipped. RTLD_NOLOAD never loads
        // anything; it only adds a reference to a library already there. The handle is dropped on
        // purpose, so that reference is never given back.
        if (a_pInfo->dlpi_name && a_pInfo->dlpi_name[0])
            dlopen(a_pInfo->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
        // Zero tells dl_iterate_phdr to go on to the next library.
        return 0;
    }

    void _pfPinGlLibraries()
    {
        // Stays set after ShellQuit: once per process is enough, and a repeat would only pile up
        // references.
        static bool s_bPinned = false;
        if (s_bPinned)
            return;
        s_bPinned = true;
        dl_iterate_phdr(&_pfPinLibrary, nullptr);
    }

    // Fills a_Event from an SDL event; false for events the engine does not see.
    bool _pfConvert(const SDL_Event& a_Sdl, Pf::Event& a_Event)
    {
        // Callers reuse one record, so it is blanked first; otherwise a mouse event could carry
        // the characters of an earlier key.
        a_Event = Pf::Event();
        switch (a_Sdl.type)
        {
            case SDL_KEYDOWN:
            case SDL_KEYUP:
            {
                const SDL_KeyboardEvent& Key = a_Sdl.key;
                const bool bDown = a_Sdl.type == SDL_KEYDOWN;
                // A modifier key gives the same kind for press and release. Which one it was shows
                // only in uModifiers.
                if (_pfIsModifierScancode(Key.keysym.scancode))
                    a_Event.kind = Pf::EEventKind::FlagsChanged;
                else
                    a_Event.kind = bDown ? Pf::EEventKind::KeyDown : Pf::EEventKind::KeyUp;
                a_Event.uWindowId = Key.windowID;
                a_Event.uKeyCode = Pf::KeyCodeFromScancode(Key.keysym.scancode);
                a_Event.bRepeat = Key.repeat != 0;
                a_Event.uModifiers = _pfModifiers(Key.keysym.mod);
                // For a key that types a character the symbol is its code point. Keys without one,
                // such as the arrows, have SDLK_SCANCODE_MASK set and leave both strings empty.
                const SDL_Keycode Sym = Key.keysym.sym;
                // Asked first, because SDL's keypad symbols carry that mask too and would end up
                // with no character.
                if (const char cKeypad = Pf::KeypadCharacter(Key.keysym.scancode))
                {
                    // Keypad keys type the same character whatever the modifiers.
                    a_Event.szChars[0] = cKeypad;
                    a_Event.szCharacters[0] = cKeypad;
                }
                else if (!(Sym & SDLK_SCANCODE_MASK) && Sym > 0 && Sym < 0x110000)
                {
                    _pfEncodeUtf8(uint32_t(Sym), a_Event.szChars);
                    // With Shift held, the A key gives "a" in szChars and "A" in szCharacters.
                    _pfEncodeUtf8(_pfShiftedCharacter(uint32_t(Sym), a_Event.uModifiers), a_Event.szCharacters);
                }
                return true;
            }
            case SDL_TEXTINPUT:
                a_Event.kind = Pf::EEventKind::TextInput;
                a_Event.uWindowId = a_Sdl.text.windowID;
                static_assert(sizeof(a_Event.szText) >= sizeof(a_Sdl.text.text), "the record holds a whole text event");
                std::memcpy(a_Event.szText, a_Sdl.text.text, sizeof(a_Sdl.text.text));
                a_Event.szText[sizeof(a_Event.szText) - 1] = 0;
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                a_Event.kind = a_Sdl.type == SDL_MOUSEBUTTONDOWN ? Pf::EEventKind::MouseDown : Pf::EEventKind::MouseUp;
                a_Event.uWindowId = a_Sdl.button.windowID;
                a_Event.uButton = _pfButton(a_Sdl.button.button);
                a_Event.fX = float(a_Sdl.button.x);
                a_Event.fY = float(a_Sdl.button.y);
                // SDL's button event carries no modifiers, so the state at the time of conversion
                // is used.
                a_Event.uModifiers = _pfModifiers(uint16_t(SDL_GetModState()));
                return true;
            case SDL_MOUSEMOTION:
                a_Event.kind = Pf::EEventKind::MouseMove;
                a_Event.uWindowId = a_Sdl.motion.windowID;
                a_Event.fX = float(a_Sdl.motion.x);
                a_Event.fY = float(a_Sdl.motion.y);
                return true;
            case SDL_MOUSEWHEEL:
            {
                a_Event.kind = Pf::EEventKind::Wheel;
                a_Event.uWindowId = a_Sdl.wheel.windowID;
                float fY = a_Sdl.wheel.preciseY;
                // A flipped wheel reports its movement with the sign reversed; negating it brings
                // back positive for away from the user.
                if (a_Sdl.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
                    fY = -fY;
                a_Event.fWheelY = fY;
                return true;
            }
            case SDL_WINDOWEVENT:
            {
                a_Event.uWindowId = a_Sdl.window.windowID;
                switch (a_Sdl.window.event)
                {
                    case SDL_WINDOWEVENT_SIZE_CHANGED:
                    {
                        a_Event.kind = Pf::EEventKind::WindowResized;
                        // The event gives the size in window units, while the record promises
                        // pixels. On a high-density screen the two differ, so the window itself is
                        // asked.
                        Pf::Window* pWindow = Pf::FindWindow(a_Sdl.window.windowID);
                        if (pWindow)
                            Pf::GetDrawableSize(pWindow, a_Event.iWidth, a_Event.iHeight);
                        else
                        {
                            // No record for this window, so the size in the event has to do.
                            a_Event.iWidth = a_Sdl.window.data1;
                            a_Event.iHeight = a_Sdl.window.data2;
                        }
                        return true;
                    }
                    case SDL_WINDOWEVENT_MINIMIZED:    a_Event.kind = Pf::EEventKind::WindowMinimized; return true;
                    case SDL_WINDOWEVENT_RESTORED:     a_Event.kind = Pf::EEventKind::WindowRestored; return true;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: a_Event.kind = Pf::EEventKind::FocusGained; return true;
                    case SDL_WINDOWEVENT_FOCUS_LOST:   a_Event.kind = Pf::EEventKind::FocusLost; return true;
                    case SDL_WINDOWEVENT_CLOSE:        a_Event.kind = Pf::EEventKind::WindowClose; return true;
                    // Other window events, such as moves and exposures, are dropped here.
                    default: return false;
                }
            }
            case SDL_QUIT:
                a_Event.kind = Pf::EEventKind::Quit;
                return true;
            default:
                return false;
        }
    }

    // Keeps the polled key and button state in step with what was pumped.
    void _pfTrack(const Pf::Event& a_Event)
    {
        // Runs for each event PollEvent returns, whether it came from SDL or from PushEvent.
        ShellState& State = _pfState();
        switch (a_Event.kind)
        {
            case Pf::EEventKind::KeyDown:
            case Pf::EEventKind::KeyUp:
                if (a_Event.uKeyCode < 128)
                    State.auKeyDown[a_Event.uKeyCode] = a_Event.kind == Pf::EEventKind::KeyDown;
                break;
            case Pf::EEventKind::FlagsChanged:
                // The window system's own modifier state, never a toggle: a
                // lost or repeated event must not invert it. Left and right
                // keys share one flag.
                if (a_Event.uKeyCode < 128)
                    State.auKeyDown[a_Event.uKeyCode] = (a_Event.uModifiers & _pfModifierOfKeyCode(a_Event.uKeyCode)) != 0;
                break;
            case Pf::EEventKind::MouseDown:
                // Bit n stands for button n: the middle button, 2, sets the value 4.
                State.uButtons |= 1u << a_Event.uButton;
                break;
            case Pf::EEventKind::MouseUp:
                State.uButtons &= ~(1u << a_Event.uButton);
                break;
            case Pf::EEventKind::FocusLost:
                // Releases happen elsewhere while we have no focus.
                std::memset(State.auKeyDown, 0, sizeof(State.auKeyDown));
                State.uButtons = 0;
                break;
            default:
                break;
        }
    }
}

namespace Pf
{
    // Starts SDL's video and events, or returns true at once if that is already done. The hints
    // come before SDL_Init because several of them are read while it starts. On failure bRunning
    // stays false, so the call may be repeated.
    bool ShellInit()
    {
        ShellState& State = _pfState();
        if (State.bRunning)
            return true;
        State.bOffscreen = false;
        // With no display and no driver named, the shell draws off screen by choice, so it can
        // start on a machine without a screen. A driver named in SDL_VIDEODRIVER is left to SDL.
        if (!_pfEnvHasDisplay() && !std::getenv("SDL_VIDEODRIVER"))
        {
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
            State.bOffscreen = true;
        }
        // PollEvent answers "is anything pending", not "until the end of this pass".
        SDL_SetHint(SDL_HINT_POLL_SENTINEL, "0");
        // Closing the last window is one close request, not a second quit one.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        // The window system would keep the display awake from the start; it
        // stays awake only while a prevention is held.
        SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
        // Each window says whether losing the focus minimises it.
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        {
            std::fprintf(stderr, "shell: cannot start the window system: %s\n", SDL_GetError());
            return false;
        }
        // Asks which driver SDL really took, since an off-screen one can also come from the
        // environment.
        const char* szDriver = SDL_GetCurrentVideoDriver();
        if (szDriver && (std::strcmp(szDriver, "offscreen") == 0 || std::strcmp(szDriver, "dummy") == 0))
        {
            // A display was named but could not be opened: the window system
            // fell back to drawing off screen, where the user sees nothing.
            if (!State.bOffscreen && _pfEnvHasDisplay() && !std::getenv("SDL_VIDEODRIVER"))
            {
                // _pfEnvHasDisplay was true, so if DISPLAY is unset or empty, WAYLAND_DISPLAY
                // holds a name and a string is there to print.
                const char* szDisplay = std::getenv("DISPLAY");
                std::fprintf(stderr, "shell: cannot open the display %s\n",
                             szDisplay && *szDisplay ? szDisplay : std::getenv("WAYLAND_DISPLAY"));
                // SDL itself did start, so it has to be shut down again before the failure is
                // reported.
                SDL_Quit();
                return false;
            }
            State.bOffscreen = true;
        }
        State.bRunning = true;
        return true;
    }

    // Frees what belongs to SDL first and shuts SDL down last. If the shell never started, there
    // are no windows or cursors to free and SDL_Quit is skipped.
    void ShellQuit()
    {
        ShellState& State = _pfState();
        // DestroyWindow takes the window off this list, so the loop goes on with the last one
        // until none is left; iterating over the vector would break as it shrinks.
        while (!State.apWindows.empty())
            DestroyWindow(State.apWindows.back());
        for (SDL_Cursor*& pCursor : State.apCursors)
        {
            if (pCursor)
                SDL_FreeCursor(pCursor);
            pCursor = nullptr;
        }
        State.aPushed.clear();
        std::memset(State.auKeyDown, 0, sizeof(State.auKeyDown));
        State.uButtons = 0;
        State.auSleepPreventions.clear();
        // The pads close their controllers, which has to happen while SDL is still up.
        PadStop();
        if (State.bRunning)
            SDL_Quit();
        State.bRunning = false;
    }

    bool IsShellRunning() { return _pfState().bRunning; }

    bool HasDisplay()
    {
        const ShellState& State = _pfState();
        // Before the start, the environment is all there is to go by. Afterwards the driver in use
        // decides: with DISPLAY set but SDL_VIDEODRIVER=offscreen, the answer changes from true to
        // false.
        return State.bRunning ? !State.bOffscreen : _pfEnvHasDisplay();
    }

    // Creates a hidden window with its own core-profile context; ShowWindow brings it on screen.
    // Returns null if the shell is not running or no depth works. The record lives until
    // DestroyWindow, which ShellQuit calls for windows still open.
    Window* CreateGlWindow(const WindowDesc& a_Desc)
    {
        ShellState& State = _pfState();
        if (!State.bRunning)
            return nullptr;
        Uint32 uFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
        if (a_Desc.bResizable)
            uFlags |= SDL_WINDOW_RESIZABLE;
        if (a_Desc.bFullscreen)
            uFlags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        if (a_Desc.bBorderless)
            uFlags |= SDL_WINDOW_BORDERLESS;
        const int iX = a_Desc.bPositioned ? a_Desc.iX : int(SDL_WINDOWPOS_CENTERED);
        const int iY = a_Desc.bPositioned ? a_Desc.iY : int(SDL_WINDOWPOS_CENTERED);

        // The deepest depth buffer the driver gives, from the one asked for.
        static const int c_aiDepths[] = { 32, 24, 16 };
        for (int iDepth : c_aiDepths)
        {
            // Depths above the request are passed over: asking for 24 tries 24, then 16. The
            // request has to be at least 16 for anything to be tried.
            if (iDepth > a_Desc.iDepthBits)
                continue;
            // SDL keeps these attributes from one window to the next, so they are reset; otherwise
            // the colour sizes of an earlier window would apply to one that asks for none.
            SDL_GL_ResetAttributes();
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a_Desc.iGlMajor);
            SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a_Desc.iGlMinor);
            SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, iDepth);
            if (a_Desc.iColorBits >= 24)
            {
                // 32 bits of colour: eight per channel, with alpha.
                SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
                SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
                SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
                SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, a_Desc.iColorBits >= 32 ? 8 : 0);
            }
            // The window is made anew for each depth, because its pixel format is chosen from the
            // attributes at creation.
            SDL_Window* pSdlWindow = SDL_CreateWindow(a_Desc.szTitle, iX, iY, a_Desc.iWidth, a_Desc.iHeight, uFlags);
            if (!pSdlWindow)
                continue;
            SDL_GLContext pContext = SDL_GL_CreateContext(pSdlWindow);
            if (!pContext)
            {
                // This window's format gave no context, so it goes before the next depth is tried.
                SDL_DestroyWindow(pSdlWindow);
                continue;
            }
            Window* pWindow = new Window;
            pWindow->pWindow = pSdlWindow;
            pWindow->pContext = pContext;
            int iGot = 0;
            // A driver may give another depth than asked. The new context is current at this
            // point, so the query reads its real value; if that fails, the requested depth is
            // noted instead.
            pWindow->iDepthBits = SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &iGot) == 0 ? iGot : iDepth;
            State.apWindows.push_back(pWindow);
            // Comes after the context exists, since by then the driver's libraries are loaded.
            _pfPinGlLibraries();
            return pWindow;
        }
        std::fprintf(stderr, "shell: cannot create an OpenGL window: %s\n", SDL_GetError());
        return nullptr;
    }

    // Does nothing for null. The window leaves the list first, so FindWindow no longer returns it
    // while its parts are taken down. The pointer is invalid afterwards.
    void DestroyWindow(Window* a_pWindow)
    {
        if (!a_pWindow)
            return;
        ShellState& State = _pfState();
        for (size_t i = 0; i < State.apWindows.size(); ++i)
            if (State.apWindows[i] == a_pWindow)
            {
                State.apWindows.erase(State.apWindows.begin() + long(i));
                break;
            }
        // The context goes before the window it was made for.
        if (a_pWindow->pContext)
            SDL_GL_DeleteContext(a_pWindow->pContext);
        if (a_pWindow->pWindow)
            SDL_DestroyWindow(a_pWindow->pWindow);
        delete a_pWindow;
    }

    uint32_t GetWindowId(const Window* a_pWindow)
    {
        // SDL gives no window the id 0, so 0 can stand for "no window" here as it does in Event.
        return a_pWindow ? SDL_GetWindowID(a_pWindow->pWindow) : 0;
    }

    // Returns null for 0 and for a window already destroyed. Events may still be queued for such a
    // window, so callers must expect null.
    Window* FindWindow(uint32_t a_uWindowId)
    {
        for (Window* pWindow : _pfState().apWindows)
            if (SDL_GetWindowID(pWindow->pWindow) == a_uWindowId)
                return pWindow;
        return nullptr;
    }

    void ShowWindow(Window* a_pWindow)
    {
        if (!a_pWindow)
            return;
        SDL_ShowWindow(a_pWindow->pWindow);
        SDL_RaiseWindow(a_pWindow->pWindow);
        if (a_pWindow->bPendingWarp)
        {
            // Cleared so that the delayed move happens once, not each time the window is shown.
            a_pWindow->bPendingWarp = false;
            SDL_WarpMouseInWindow(a_pWindow->pWindow, a_pWindow->iWarpX, a_pWindow->iWarpY);
        }
    }

    void HideWindow(Window* a_pWindow)
    {
        if (a_pWindow)
            SDL_HideWindow(a_pWindow->pWindow);
    }

    void FocusWindow(Window* a_pWindow)
    {
        // With no window manager (a virtual X server) nobody else gives focus.
        if (a_pWindow && !_pfState().bOffscreen)
            SDL_SetWindowInputFocus(a_pWindow->pWindow);
    }

    void SetWindowTitle(Window* a_pWindow, const char* a_szTitle)
    {
        if (a_pWindow)
            SDL_SetWindowTitle(a_pWindow->pWindow, a_szTitle ? a_szTitle : "");
    }

    const char* GetWindowTitle(const Window* a_pWindow)
    {
        return a_pWindow ? SDL_GetWindowTitle(a_pWindow->pWindow) : "";
    }

    // The size in pixels, as the viewport needs it; both are 0 for null.
    void GetDrawableSize(const Window* a_pWindow, int& a_iWidth, int& a_iHeight)
    {
        a_iWidth = a_iHeight = 0;
        if (a_pWindow)
            SDL_GL_GetDrawableSize(a_pWindow->pWindow, &a_iWidth, &a_iHeight);
    }

    // The size in window units, the ones mouse positions use. On a high-density screen it can be
    // smaller than the drawable size.
    void GetWindowSize(const Window* a_pWindow, int& a_iWidth, int& a_iHeight)
    {
        a_iWidth = a_iHeight = 0;
        if (a_pWindow)
            SDL_GetWindowSize(a_pWindow->pWindow, &a_iWidth, &a_iHeight);
    }

    bool MakeCurrent(Window* a_pWindow)
    {
        // Each window has a context of its own, so the two are always made current as a pair.
        return a_pWindow && SDL_GL_MakeCurrent(a_pWindow->pWindow, a_pWindow->pContext) == 0;
    }

    void ClearCurrentContext()
    {
        if (_pfState().bRunning)
            SDL_GL_MakeCurrent(nullptr, nullptr);
    }

    void* GetGlProcAddress(const char* a_szName)
    {
        if (!a_szName || !_pfState().bRunning)
            return nullptr;
        return SDL_GL_GetProcAddress(a_szName);
    }

    void SwapBuffers(Window* a_pWindow)
    {
        if (a_pWindow)
            SDL_GL_SwapWindow(a_pWindow->pWindow);
    }

    bool SetSwapInterval(int a_iInterval) { return _pfState().bRunning && SDL_GL_SetSwapInterval(a_iInterval) == 0; }

    int GetSwapInterval() { return _pfState().bRunning ? SDL_GL_GetSwapInterval() : 0; }

    void MinimizeWindow(Window* a_pWindow)
    {
        if (a_pWindow)
            SDL_MinimizeWindow(a_pWindow->pWindow);
    }

    bool IsFullscreen(const Window* a_pWindow)
    {
        // SDL's flag for desktop full screen includes this bit, so windows created with
        // bFullscreen count too.
        return a_pWindow && (SDL_GetWindowFlags(a_pWindow->pWindow) & SDL_WINDOW_FULLSCREEN) != 0;
    }

    // Uses real full screen, in which SDL may switch the screen to the mode set with
    // SetWindowDisplayMode. Windows created with bFullscreen take the desktop's mode instead.
    bool SetFullscreen(Window* a_pWindow, bool a_bFullscreen)
    {
        return a_pWindow &&
               SDL_SetWindowFullscreen(a_pWindow->pWindow, a_bFullscreen ? SDL_WINDOW_FULLSCREEN : 0) == 0;
    }

    // A null mode gives the choice back to SDL. The record changes only after SDL has accepted the
    // mode, so a failed call leaves the earlier one in place.
    bool SetWindowDisplayMode(Window* a_pWindow, const DisplayMode* a_pMode)
    {
        if (!a_pWindow || SDL_SetWindowDisplayMode(a_pWindow->pWindow, a_pMode ? &a_pMode->oMode : nullptr) != 0)
            return false;
        a_pWindow->bHasFullscreenMode = a_pMode != nullptr;
        // Only oMode is copied: the atomic count makes DisplayMode itself impossible to assign.
        // With the copy kept here, the window does not depend on the caller's handle.
        if (a_pMode)
            a_pWindow->oFullscreenMode.oMode = a_pMode->oMode;
        return true;
    }

    // The result points into the window's own record. It is valid until the window is destroyed,
    // changes with the next SetWindowDisplayMode, and is not a counted handle to release.
    const DisplayMode* GetWindowDisplayMode(const Window* a_pWindow)
    {
        return a_pWindow && a_pWindow->bHasFullscreenMode ? &a_pWindow->oFullscreenMode : nullptr;
    }

    void SetMinimizeOnFocusLoss(Window* a_pWindow, bool a_bMinimize)
    {
        if (a_pWindow)
            a_pWindow->bMinimizeOnFocusLoss = a_bMinimize;
    }

    void SetWindowPosition(Window* a_pWindow, int a_iX, int a_iY)
    {
        if (a_pWindow)
            SDL_SetWindowPosition(a_pWindow->pWindow, a_iX, a_iY);
    }

    void GetWindowPosition(const Window* a_pWindow, int& a_iX, int& a_iY)
    {
        a_iX = a_iY = 0;
        if (a_pWindow)
            SDL_GetWindowPosition(a_pWindow->pWindow, &a_iX, &a_iY);
    }

    bool IsWindowBorderless(const Window* a_pWindow)
    {
        return a_pWindow && (SDL_GetWindowFlags(a_pWindow->pWindow) & SDL_WINDOW_BORDERLESS) != 0;
    }

    bool IsWindowResizable(const Window* a_pWindow)
    {
        return a_pWindow && (SDL_GetWindowFlags(a_pWindow->pWindow) & SDL_WINDOW_RESIZABLE) != 0;
    }

    void WarpMouseInWindow(Window* a_pWindow, int a_iX, int a_iY)
    {
        if (!a_pWindow)
            return;
        // The window system ignores a move into a window not yet on screen:
        // it happens when the window shows.
        if (SDL_GetWindowFlags(a_pWindow->pWindow) & SDL_WINDOW_HIDDEN)
        {
            // Only the latest position is kept; ShowWindow carries it out.
            a_pWindow->bPendingWarp = true;
            a_pWindow->iWarpX = a_iX;
            a_pWindow->iWarpY = a_iY;
            return;
        }
        SDL_WarpMouseInWindow(a_pWindow->pWindow, a_iX, a_iY);
    }

    int GetContextDepthBits(const Window* a_pWindow) { return a_pWindow ? a_pWindow->iDepthBits : 0; }

    // Hands out one event, or returns false when none is left. SDL's queue comes first, then the
    // events from PushEvent. Pad events and those _pfConvert rejects are consumed on the way, so
    // one call may take several from SDL. After false, a_Event holds nothing to use.
    bool PollEvent(Event& a_Event)
    {
        ShellState& State = _pfState();
        if (State.bRunning)
        {
            SDL_Event Sdl;
            while (SDL_PollEvent(&Sdl))
                if (!Pf::_PadHandleEvent(&Sdl) && _pfConvert(Sdl, a_Event))
                {
                    // Tracked as the event is handed out, so IsKeyDown and PressedMouseButtons
                    // match what the engine has been told so far, not what still waits in the
                    // queue.
                    _pfTrack(a_Event);
                    if (a_Event.kind == EEventKind::FocusLost)
                    {
                        // Out of full screen first: the desktop gets its mode back.
                        Window* pWindow = FindWindow(a_Event.uWindowId);
                        if (pWindow && pWindow->bMinimizeOnFocusLoss && IsFullscreen(pWindow))
                        {
                            SetFullscreen(pWindow, false);
                            SDL_MinimizeWindow(pWindow->pWindow);
                        }
                    }
                    return true;
                }
        }
        // Reached even when the shell is not running, so pushed events can be read without a
        // window system.
        if (State.aPushed.empty())
            return false;
        a_Event = State.aPushed.front();
        State.aPushed.pop_front();
        _pfTrack(a_Event);
        return true;
    }

    // The event is copied and waits its turn. Polling it updates the key and button state as a
    // real one would, so a pushed FlagsChanged needs its uModifiers filled in.
    void PushEvent(const Event& a_Event) { _pfState().aPushed.push_back(a_Event); }

    bool IsKeyDown(uint16_t a_uKeyCode)
    {
        // The range check comes first, so c_uNoKeyCode reads as not pressed instead of indexing
        // past the array.
        return a_uKeyCode < 128 && _pfState().auKeyDown[a_uKeyCode] != 0;
    }

    uint32_t PressedMouseButtons() { return _pfState().uButtons; }

    void SetMessageBoxesToStandardError(bool a_bToStandardError)
    {
        _pfState().bBoxesToStandardError = a_bToStandardError;
    }

    // Any one reason is enough: the setting, a non-empty environment variable, or no display to
    // show a box on.
    bool AreMessageBoxesOnStandardError()
    {
        const char* szTests = std::getenv("Q_MESSAGE_BOXES_TO_STDERR");
        return _pfState().bBoxesToStandardError || (szTests && *szTests) || !HasDisplay();
    }

    void ShowMessageBox(const char* a_szTitle, const char* a_szMessage)
    {
        const char* szTitle = a_szTitle ? a_szTitle : "";
        const char* szMessage = a_szMessage ? a_szMessage : "";
        // If the box cannot be shown, control falls through to standard error, so the text is not
        // lost.
        if (!AreMessageBoxesOnStandardError() &&
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, szTitle, szMessage, nullptr) == 0)
            return;
        std::fprintf(stderr, "%s: %s\n", szTitle, szMessage);
        std::fflush(stderr);
    }

    void SetSystemCursor(ESystemCursor a_eCursor)
    {
        ShellState& State = _pfState();
        if (!State.bRunning)
            return;
        // Listed in the order of ESystemCursor, whose value is the index here and in apCursors.
        static const SDL_SystemCursor c_aeCursors[] = {
            SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_IBEAM, SDL_SYSTEM_CURSOR_WAIT, SDL_SYSTEM_CURSOR_CROSSHAIR,
            SDL_SYSTEM_CURSOR_HAND, SDL_SYSTEM_CURSOR_SIZEALL, SDL_SYSTEM_CURSOR_NO,
        };
        // Made unsigned so that a negative value becomes a huge one and the single check below
        // catches both ends.
        const unsigned uIndex = unsigned(a_eCursor);
        if (uIndex >= sizeof(c_aeCursors) / sizeof(c_aeCursors[0]))
            return;
        // Created once and kept until ShellQuit. If that fails the slot stays null, the present
        // cursor remains, and the next call tries again.
        if (!State.apCursors[uIndex])
            State.apCursors[uIndex] = SDL_CreateSystemCursor(c_aeCursors[uIndex]);
        if (State.apCursors[uIndex])
            SDL_SetCursor(State.apCursors[uIndex]);
    }

    void ShowCursor(bool a_bShow)
    {
        if (_pfState().bRunning)
            SDL_ShowCursor(a_bShow ? SDL_ENABLE : SDL_DISABLE);
    }

    // Each call gets an id of its own, so several holders can overlap without knowing of each
    // other.
    bool PreventDisplaySleep(uint32_t& a_ruId)
    {
        ShellState& State = _pfState();
        if (!State.bRunning)
            return false;
        a_ruId = State.uNextSleepId++;
        // When the counter wraps around after 0xFFFFFFFF it skips 0, so 0 is never given out as an
        // id.
        if (State.uNextSleepId == 0)
            State.uNextSleepId = 1;
        State.auSleepPreventions.insert(a_ruId);
        SDL_DisableScreenSaver();
        return true;
    }

    bool ReleaseDisplaySleep(uint32_t a_uId)
    {
        ShellState& State = _pfState();
        // An unknown id, or one released before, changes nothing; a double release cannot end
        // another holder's prevention. ShellQuit clears the ids, so older ones fail here as well.
        if (State.auSleepPreventions.erase(a_uId) == 0)
            return false;
        // Only the last release lets the display sleep again: with ids 1 and 2 held, releasing 1
        // changes nothing on screen.
        if (State.auSleepPreventions.empty() && State.bRunning)
            SDL_EnableScreenSaver();
        return true;
    }

    bool OpenUrl(const char* a_szUrl)
    {
        if (!a_szUrl)
            return false;
        // A hook takes the place of the system's handler altogether, and its result is returned as
        // it is.
        if (_pfState().pfOpenUrlHook)
            return _pfState().pfOpenUrlHook(a_szUrl);
        return SDL_OpenURL(a_szUrl) == 0;
    }

    // Null removes the hook, and OpenUrl goes back to SDL.
    void SetOpenUrlHook(bool (*a_pfHook)(const char* a_szUrl)) { _pfState().pfOpenUrlHook = a_pfHook; }
}
