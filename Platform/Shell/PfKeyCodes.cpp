// Virtual key codes of the engine's key tables, from the physical key (SDL
// scancode). The codes name positions on a US layout, as the tables expect.
#include "Platform/Shell/PfShell.h"

#include <SDL2/SDL_scancode.h>

namespace
{
    // One row of the mapping: a physical key as SDL numbers it and the engine's code for that
    // position.
    struct KeyPair
    {
        int      iScancode;
        uint16_t uKeyCode;
    };

    // Rows run in order of the engine code, with gaps such as 0x34 and 0x3F where no key is
    // mapped. The lookup does not depend on that order, because KeyTable spreads the rows by
    // scancode; were a scancode listed twice, the later row would win. The highest code is 0x7E,
    // so each one fits the 128 slots in which the shell keeps its key state. A larger code would
    // still be reported in events, but IsKeyDown would not see it.
    constexpr KeyPair c_aKeyPairs[] = {
        { SDL_SCANCODE_A, 0x00 }, { SDL_SCANCODE_S, 0x01 }, { SDL_SCANCODE_D, 0x02 }, { SDL_SCANCODE_F, 0x03 },
        { SDL_SCANCODE_H, 0x04 }, { SDL_SCANCODE_G, 0x05 }, { SDL_SCANCODE_Z, 0x06 }, { SDL_SCANCODE_X, 0x07 },
        { SDL_SCANCODE_C, 0x08 }, { SDL_SCANCODE_V, 0x09 }, { SDL_SCANCODE_NONUSBACKSLASH, 0x0A },
        { SDL_SCANCODE_B, 0x0B }, { SDL_SCANCODE_Q, 0x0C }, { SDL_SCANCODE_W, 0x0D }, { SDL_SCANCODE_E, 0x0E },
        { SDL_SCANCODE_R, 0x0F }, { SDL_SCANCODE_Y, 0x10 }, { SDL_SCANCODE_T, 0x11 },
        // Top row: 18-29.
        { SDL_SCANCODE_1, 0x12 }, { SDL_SCANCODE_2, 0x13 }, { SDL_SCANCODE_3, 0x14 }, { SDL_SCANCODE_4, 0x15 },
        { SDL_SCANCODE_6, 0x16 }, { SDL_SCANCODE_5, 0x17 }, { SDL_SCANCODE_EQUALS, 0x18 }, { SDL_SCANCODE_9, 0x19 },
        { SDL_SCANCODE_7, 0x1A }, { SDL_SCANCODE_MINUS, 0x1B }, { SDL_SCANCODE_8, 0x1C }, { SDL_SCANCODE_0, 0x1D },
        { SDL_SCANCODE_RIGHTBRACKET, 0x1E }, { SDL_SCANCODE_O, 0x1F }, { SDL_SCANCODE_U, 0x20 },
        { SDL_SCANCODE_LEFTBRACKET, 0x21 }, { SDL_SCANCODE_I, 0x22 }, { SDL_SCANCODE_P, 0x23 },
        { SDL_SCANCODE_RETURN, 0x24 }, { SDL_SCANCODE_L, 0x25 }, { SDL_SCANCODE_J, 0x26 },
        { SDL_SCANCODE_APOSTROPHE, 0x27 }, { SDL_SCANCODE_K, 0x28 }, { SDL_SCANCODE_SEMICOLON, 0x29 },
        { SDL_SCANCODE_BACKSLASH, 0x2A }, { SDL_SCANCODE_COMMA, 0x2B }, { SDL_SCANCODE_SLASH, 0x2C },
        { SDL_SCANCODE_N, 0x2D }, { SDL_SCANCODE_M, 0x2E }, { SDL_SCANCODE_PERIOD, 0x2F },
        { SDL_SCANCODE_TAB, 0x30 }, { SDL_SCANCODE_SPACE, 0x31 }, { SDL_SCANCODE_GRAVE, 0x32 },
        { SDL_SCANCODE_BACKSPACE, 0x33 }, { SDL_SCANCODE_ESCAPE, 0x35 },
        { SDL_SCANCODE_RGUI, 0x36 }, { SDL_SCANCODE_LGUI, 0x37 }, { SDL_SCANCODE_LSHIFT, 0x38 },
        { SDL_SCANCODE_CAPSLOCK, 0x39 }, { SDL_SCANCODE_LALT, 0x3A }, { SDL_SCANCODE_LCTRL, 0x3B },
        { SDL_SCANCODE_RSHIFT, 0x3C }, { SDL_SCANCODE_RALT, 0x3D }, { SDL_SCANCODE_RCTRL, 0x3E },
        { SDL_SCANCODE_F17, 0x40 },
        // Keypad: 65-92.
        { SDL_SCANCODE_KP_PERIOD, 0x41 }, { SDL_SCANCODE_KP_MULTIPLY, 0x43 }, { SDL_SCANCODE_KP_PLUS, 0x45 },
        { SDL_SCANCODE_NUMLOCKCLEAR, 0x47 }, { SDL_SCANCODE_VOLUMEUP, 0x48 }, { SDL_SCANCODE_VOLUMEDOWN, 0x49 },
        { SDL_SCANCODE_MUTE, 0x4A }, { SDL_SCANCODE_KP_DIVIDE, 0x4B }, { SDL_SCANCODE_KP_ENTER, 0x4C },
        { SDL_SCANCODE_KP_MINUS, 0x4E }, { SDL_SCANCODE_F18, 0x4F }, { SDL_SCANCODE_F19, 0x50 },
        { SDL_SCANCODE_KP_EQUALS, 0x51 }, { SDL_SCANCODE_KP_0, 0x52 }, { SDL_SCANCODE_KP_1, 0x53 },
        { SDL_SCANCODE_KP_2, 0x54 }, { SDL_SCANCODE_KP_3, 0x55 }, { SDL_SCANCODE_KP_4, 0x56 },
        { SDL_SCANCODE_KP_5, 0x57 }, { SDL_SCANCODE_KP_6, 0x58 }, { SDL_SCANCODE_KP_7, 0x59 },
        { SDL_SCANCODE_F20, 0x5A }, { SDL_SCANCODE_KP_8, 0x5B }, { SDL_SCANCODE_KP_9, 0x5C },
        { SDL_SCANCODE_F5, 0x60 }, { SDL_SCANCODE_F6, 0x61 }, { SDL_SCANCODE_F7, 0x62 }, { SDL_SCANCODE_F3, 0x63 },
        { SDL_SCANCODE_F8, 0x64 }, { SDL_SCANCODE_F9, 0x65 }, { SDL_SCANCODE_F11, 0x67 }, { SDL_SCANCODE_F13, 0x69 },
        { SDL_SCANCODE_F16, 0x6A }, { SDL_SCANCODE_F14, 0x6B }, { SDL_SCANCODE_F10, 0x6D },
        { SDL_SCANCODE_F12, 0x6F }, { SDL_SCANCODE_F15, 0x71 }, { SDL_SCANCODE_INSERT, 0x72 },
        { SDL_SCANCODE_HOME, 0x73 }, { SDL_SCANCODE_PAGEUP, 0x74 }, { SDL_SCANCODE_DELETE, 0x75 },
        { SDL_SCANCODE_F4, 0x76 }, { SDL_SCANCODE_END, 0x77 }, { SDL_SCANCODE_F2, 0x78 },
        { SDL_SCANCODE_PAGEDOWN, 0x79 }, { SDL_SCANCODE_F1, 0x7A }, { SDL_SCANCODE_LEFT, 0x7B },
        { SDL_SCANCODE_RIGHT, 0x7C }, { SDL_SCANCODE_DOWN, 0x7D }, { SDL_SCANCODE_UP, 0x7E },
    };

    // The rows turned into an array indexed by scancode, so that a lookup is one read instead of a
    // search. SDL_SCANCODE_A is 4, for example, so auCodes[4] holds 0x00.
    struct KeyTable
    {
        uint16_t auCodes[SDL_NUM_SCANCODES];
        // The member is zeroed in the initialiser list because, before C++20, a constexpr
        // constructor may leave no member uninitialised.
        constexpr KeyTable() : auCodes()
        {
            // Zero cannot mean "no key", since 0x00 is the code of the A key; so each slot starts
            // as c_uNoKeyCode and only listed keys replace it.
            for (uint16_t& uCode : auCodes)
                uCode = Pf::c_uNoKeyCode;
            for (const KeyPair& Pair : c_aKeyPairs)
                auCodes[Pair.iScancode] = Pair.uKeyCode;
        }
    };

    // Being constexpr, the table is filled at compile time: a row whose scancode lay outside the
    // array would stop the build instead of writing past the end.
    constexpr KeyTable c_KeyTable;
}

namespace Pf
{
    // Returns 0 for a scancode that is not listed, keypad Enter included. _pfConvert reads 0 as
    // "no keypad character" and goes on to the key's own symbol.
    char KeypadCharacter(int a_iScancode)
    {
        // The window system gives keypad keys no character; the engine's keypad
        // rule reads them by their character, as a keyboard with Num Lock on types it.
        switch (a_iScancode)
        {
            case SDL_SCANCODE_KP_0: return '0';
            case SDL_SCANCODE_KP_1: return '1';
            case SDL_SCANCODE_KP_2: return '2';
            case SDL_SCANCODE_KP_3: return '3';
            case SDL_SCANCODE_KP_4: return '4';
            case SDL_SCANCODE_KP_5: return '5';
            case SDL_SCANCODE_KP_6: return '6';
            case SDL_SCANCODE_KP_7: return '7';
            case SDL_SCANCODE_KP_8: return '8';
            case SDL_SCANCODE_KP_9: return '9';
            case SDL_SCANCODE_KP_PERIOD: return '.';
            case SDL_SCANCODE_KP_MULTIPLY: return '*';
            case SDL_SCANCODE_KP_PLUS: return '+';
            case SDL_SCANCODE_KP_MINUS: return '-';
            case SDL_SCANCODE_KP_DIVIDE: return '/';
            case SDL_SCANCODE_KP_EQUALS: return '=';
            default: return 0;
        }
    }

    // Gives c_uNoKeyCode both for a scancode outside SDL's range and for a key without a row, so
    // callers need only one test. SDL_NUM_SCANCODES itself is already out of range, as the array
    // ends one before it.
    uint16_t KeyCodeFromScancode(int a_iScancode)
    {
        if (a_iScancode < 0 || a_iScancode >= SDL_NUM_SCANCODES)
            return c_uNoKeyCode;
        return c_KeyTable.auCodes[a_iScancode];
    }
}
