// The neutral event record the shell hands to the engine: what the engine's
// window, view and input handlers read of a platform event, and nothing of the
// window system underneath (no SDL type leaks out of Platform/).
#pragma once

#include <cstdint>

namespace Pf
{
    enum class EEventKind : uint8_t
    {
        None,
        KeyDown,
        KeyUp,
        FlagsChanged,       // a modifier key went down or up
        MouseDown,
        MouseUp,
        MouseMove,
        Wheel,
        WindowResized,      // the drawable size changed
        WindowMinimized,
        WindowRestored,
        FocusGained,
        FocusLost,
        WindowClose,        // the user asked to close a window
        Quit,               // a quit request: last window, signal, session end
        TextInput,          // typed text (szText), as the window system composed it
    };

    // Modifier flags, one bit each, as the engine's handlers test them.
    enum EModifier : uint32_t
    {
        c_uModShift    = 1u << 0,
        c_uModControl  = 1u << 1,
        c_uModOption   = 1u << 2,
        c_uModCommand  = 1u << 3,   // the GUI key
        c_uModCapsLock = 1u << 4,
    };

    // Mouse buttons, numbered as the engine's button masks count them:
    // bit n of PressedMouseButtons() is button n.
    enum EMouseButton : uint8_t
    {
        c_uButtonLeft    = 0,
        c_uButtonRight   = 1,
        c_uButtonMiddle  = 2,
        c_uButtonBack    = 3,
        c_uButtonForward = 4,
    };

    constexpr uint16_t c_uNoKeyCode = 0xFFFF;

    struct Event
    {
        EEventKind kind = EEventKind::None;
        uint32_t   uWindowId = 0;              // 0: no particular window
        uint16_t   uKeyCode = c_uNoKeyCode;    // virtual key code of the engine's key tables
        char       szChars[8] = {};            // characters of the key without modifiers, UTF-8
        char       szCharacters[8] = {};       // the same with Shift (and Caps Lock) applied, UTF-8
        char       szText[32] = {};            // TextInput: the typed text, UTF-8
        bool       bRepeat = false;
        uint32_t   uModifiers = 0;             // EModifier bits held when the event happened
        uint8_t    uButton = 0;                // EMouseButton of a button event
        float      fX = 0.f, fY = 0.f;         // window points, y down
        float      fWheelY = 0.f;              // vertical wheel delta, positive away from the user
        int        iWidth = 0, iHeight = 0;    // drawable size in pixels (WindowResized)
    };
}
