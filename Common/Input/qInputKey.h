// The key table: every input the engine reads (keyboard keys, mouse buttons,
// the wheel, pad buttons and stick directions) is one key value with a label,
// a short label, a text id and a platform code; plus the modifier flags and the
// key values that key actions bind. Values outside the table come from saved
// bindings: every function here answers the "---" marker for them, never reads
// past a table.
#pragma once

#include "Common/Kernel/qString.h"

#include <cstdint>

struct qSInputKey
{
    enum EType : unsigned int
    {
        KEY_None = 0,
        KEY_A = 1, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I, KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O,
        KEY_P, KEY_Q, KEY_R, KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z,
        KEY_N0, KEY_N1, KEY_N2, KEY_N3, KEY_N4, KEY_N5, KEY_N6, KEY_N7, KEY_N8, KEY_N9,
        KEY_Numpad0, KEY_Numpad1, KEY_Numpad2, KEY_Numpad3, KEY_Numpad4, KEY_Numpad5, KEY_Numpad6, KEY_Numpad7, KEY_Numpad8, KEY_Numpad9,
        KEY_F1, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12,
        KEY_Up = 59, KEY_Down = 60, KEY_Left = 61, KEY_Right = 62,
        KEY_Plus = 63, KEY_Minus = 64, KEY_Multiply = 65, KEY_Divide = 66,
        KEY_Insert = 67, KEY_Delete = 68, KEY_PageUp = 69, KEY_PageDown = 70, KEY_Begin = 71, KEY_End = 72,
        KEY_Esc = 73, KEY_Return = 74, KEY_Shift = 75, KEY_Ctrl = 76, KEY_Alt = 77, KEY_Space = 78,
        KEY_Tab = 79, KEY_CapsLock = 80, KEY_Backspace = 81, KEY_PrintScreen = 82, KEY_Pause = 83,
        KEY_QuoteDbl = 84,
        KEY_MouseButtonLeft = 85, KEY_MouseButtonRight = 86,
        KEY_MouseButtonDoubleLeft = 87, KEY_MouseButtonDoubleRight = 88,
        KEY_MouseButtonMiddle = 89, KEY_MouseButtonBack = 90, KEY_MouseButtonForward = 91,
        KEY_MouseWheelUp = 92, KEY_MouseWheelDown = 93,
        KEY_PadButton0 = 94,            // 94 + b: bit b of a pad state's buttons, b < 24
        KEY_PadButton12 = 106,          // the four direction buttons 106..109
        KEY_PadButton16 = 110,          // left stick up, down, left, right; then the right stick
        KEY_PadButton23 = 117,
        KEY_ToolPadButton0 = 118,
        KEY_ToolPadButton23 = 141,
        KEY_PhoneBack = 142,
        KEY_Count = 143,                // also the "---" marker
    };

    static constexpr uint32_t c_uNoPlatformCode = 0xFFFF;
    static constexpr uint32_t c_uEventPlatformCode = 0x10000;    // fed by window events

    static bool IsValid(uint32_t a_uKey) { return a_uKey < KEY_Count; }
    static char const* GetLabel(uint32_t a_uKey);      // "---" from 143 on
    static char const* GetShortLabel(uint32_t a_uKey);  // "---" from 143 on
    static char const* GetId(uint32_t a_uKey);          // empty from 143 on
    static EType FindFromLabel(qCTStr<char> const& a_rsLabel);  // case ignored; 0 when none
    static bool IsKeyboardButton(uint32_t a_uKey) { return a_uKey >= 1 && a_uKey <= 84; }
    static bool IsMouseButton(uint32_t a_uKey) { return a_uKey >= 85 && a_uKey <= 93; }
    static bool IsPadButton(uint32_t a_uKey) { return a_uKey >= 94 && a_uKey <= 105; }
    static bool IsPadAxis(uint32_t a_uKey) { return a_uKey >= 106 && a_uKey <= 117; }
    static uint32_t ToMac(uint32_t a_uKey);
    // Labels joined by "+", skipping 0, the marker (and any key outside the
    // table) and repeats.
    static void AddFormat(qCTString<char>& a_rsText, uint32_t a_uK1, uint32_t a_uK2, uint32_t a_uK3, uint32_t a_uK4);
    static void AddFormat(qCTString<char>& a_rsText, uint32_t a_uKey, class qCInputKeyModifierFlags a_oFlags);
};

class qCInputKeyModifierFlags
{
public:
    enum EType : uint8_t { None = 0, Shift = 1, Ctrl = 2, CtrlShift = 3, Alt = 4, ShiftAlt = 5, CtrlAlt = 6, Any = 7 };

    qCInputKeyModifierFlags() = default;
    qCInputKeyModifierFlags(bool a_bShift, bool a_bCtrl, bool a_bAlt)
        : m_uValue(uint8_t((a_bShift ? Shift : 0) | (a_bCtrl ? Ctrl : 0) | (a_bAlt ? Alt : 0))) {}
    qCInputKeyModifierFlags(unsigned int a_uBits) : m_uValue(uint8_t(a_uBits & Any)) {}

    bool operator==(qCInputKeyModifierFlags const& a_ro) const { return m_uValue == a_ro.m_uValue; }
    bool operator!=(qCInputKeyModifierFlags const& a_ro) const { return m_uValue != a_ro.m_uValue; }
    void SetValue(unsigned int a_uBits) { m_uValue = uint8_t(a_uBits & Any); }
    unsigned int GetValue() const { return m_uValue; }
    bool Has(unsigned int a_uBit) const { return (m_uValue & a_uBit) != 0; }

    uint8_t m_uValue = None;
};

struct qSInputKeyModifier
{
    typedef qCInputKeyModifierFlags::EType EType;
    // None, Shift, Ctrl, CtrlShift, ShiftAlt, Alt, CtrlAlt, Any; Alt at 5 makes
    // every single modifier reachable. Indexes above 7 give None.
    static qCInputKeyModifierFlags GetFlags(unsigned int a_uIndex);
};

// One binding of a key action: a key and the modifiers that must be held.
struct qSInputKeyActionValue
{
    uint8_t m_uKey = 0;                 // bytes from saves may hold values past the table
    qCInputKeyModifierFlags m_oFlags;

    qSInputKeyActionValue() = default;
    qSInputKeyActionValue(uint32_t a_uKey, bool a_bShift, bool a_bCtrl, bool a_bAlt) { Set(a_uKey, a_bShift, a_bCtrl, a_bAlt); }
    qSInputKeyActionValue(uint32_t a_uKey, unsigned int a_uBits) { Set(a_uKey, a_uBits); }

    bool operator==(qSInputKeyActionValue const& a_ro) const { return m_uKey == a_ro.m_uKey && m_oFlags == a_ro.m_oFlags; }
    bool operator!=(qSInputKeyActionValue const& a_ro) const { return !(*this == a_ro); }

    void Set(uint32_t a_uKey, qCInputKeyModifierFlags a_oFlags) { m_uKey = uint8_t(a_uKey); m_oFlags = a_oFlags; }
    void Set(uint32_t a_uKey, unsigned int a_uBits) { Set(a_uKey, qCInputKeyModifierFlags(a_uBits)); }
    // A modifier key is itself held while pressed, so its binding carries its own flag.
    void Set(uint32_t a_uKey, bool a_bShift, bool a_bCtrl, bool a_bAlt);
    bool Equals(uint32_t a_uKey, unsigned int a_uModifierIndex) const;
    bool HasValidKey() const { return m_uKey >= 1 && m_uKey <= 142; }
    bool IsEmpty() const { return m_uKey == 0; }
    void AddFormat(qCTString<char>& a_rsText) const { qSInputKey::AddFormat(a_rsText, m_uKey, m_oFlags); }
};

struct qSInputKeyEventKind
{
    enum EType : unsigned int { JustStroke = 0, JustReleased = 1, Pressed = 2 };
    static char const* GetLabel(unsigned int a_uKind);  // empty past Pressed
};
static_assert(qSInputKey::KEY_F12 == 58 && qSInputKey::KEY_Up == 59);
