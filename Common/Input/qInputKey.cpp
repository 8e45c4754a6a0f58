// The key table's texts and platform codes. The generated rows (letters,
// digits, pad and tool-pad keys) are written once, on first use, into fixed
// buffers, so every label stays constant text for the life of the process.
#include "Common/Input/qInputKey.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace
{
    // The texts of one key: two for display, and an id that tells apart keys whose display texts
    // coincide.
    struct SKeyTexts
    {
        char const* szLabel;
        char const* szShort;
        char const* szId;
    };

    // Keys 59 to 93, written out.
    constexpr SKeyTexts c_aFixedTexts[] = {
        { "Up", "Up", "KEY_Up" }, { "Down", "Do", "KEY_Down" }, { "Left", "Le", "KEY_Left" },
        { "Right", "Ri", "KEY_Right" }, { "+", "+", "KEY_+" }, { "-", "-", "KEY_-" }, { "*", "*", "KEY_*" },
        { "/", "/", "KEY_/" }, { "Insert", "Ins", "KEY_Insert" }, { "Delete", "Del", "KEY_Delete" },
        { "Page up", "PUp", "KEY_PageUp" }, { "Page down", "PDo", "KEY_PageDown" }, { "Begin", "Beg", "KEY_Begin" },
        { "End", "End", "KEY_End" }, { "Escape", "Esc", "KEY_Esc" }, { "Return", "Ret", "KEY_Return" },
        { "Shift", "Sht", "KEY_Shift" }, { "Ctrl", "Ctr", "KEY_Ctrl" }, { "Alt", "Alt", "KEY_Alt" },
        { "Space", "Spc", "KEY_Space" }, { "Tab", "Tab", "KEY_Tab" }, { "Caps lock", "Caps", "KEY_CapsLock" },
        { "Backspace", "Bac", "KEY_Backspace" }, { "PrintScreen", "PrtSc", "KEY_PrintScreen" },
        { "Pause", "Pause", "KEY_Pause" }, { "Double Quote", "DbQu", "KEY_QuoteDbl" },
        { "Mouse left button", "MsLt", "KEY_MouseButtonLeft" }, { "Mouse right button", "MsRt", "KEY_MouseButtonRight" },
        { "Mouse left button double", "MsDbLt", "KEY_MouseButtonDoubleLeft" },
        { "Mouse right button double", "MsDbRt", "KEY_MouseButtonDoubleRight" },
        { "Mouse middle button", "MsMd", "KEY_MouseButtonMiddle" }, { "Mouse back button", "MsBk", "KEY_MouseButtonBack" },
        { "Mouse forward button", "MsFd", "KEY_MouseButtonForward" }, { "Mouse wheel up", "MsWhUp", "KEY_MouseWheelUp" },
        { "Mouse wheel down", "MsWhDn", "KEY_MouseWheelDown" },
    };
    // Row i belongs to key 59 + i, which makes 35 rows. The assert catches a missing or surplus
    // row, but not two rows that were swapped, so the order must follow the key values.
    static_assert(sizeof(c_aFixedTexts) / sizeof(c_aFixedTexts[0]) == 93 - 59 + 1);

    // Indexed by pad button number and put after it in the label: entry 4 becomes "Pad button 4
    // ShoulderLeft".
    constexpr char const* c_aszPadButtonNames[16] = {
        "QuadDown", "QuadRight", "QuadLeft", "QuadUp", "ShoulderLeft", "ShoulderRight", "TriggerLeft", "TriggerRight",
        "Back", "Start", "LeftStickThumb", "RightStickThumb", "DirUp", "DirDown", "DirLeft", "DirRight",
    };
    constexpr char const* c_aszStickLabels[8] = {
        "Pad left stick up", "Pad left stick down", "Pad left stick left", "Pad left stick right",
        "Pad right stick up", "Pad right stick down", "Pad right stick left", "Pad right stick right",
    };
    // The right stick's short labels repeat the left stick's, as the bindings
    // screens have always shown them.
    constexpr char const* c_aszStickShort[4] = { "LtStUp", "LtStDn", "LtStLt", "LtStRt" };

    // Fixed-size storage indexed directly by key value. The constructor writes every row from 0 to
    // 142, so a new key needs its own Set call or its texts stay empty.
    struct SKeyTable
    {
        char aLabels[qSInputKey::KEY_Count][48];
        char aShort[qSInputKey::KEY_Count][16];
        char aIds[qSInputKey::KEY_Count][32];

        // Copies the texts, so callers may pass scratch buffers and reuse them. A text too long
        // for its row is cut and still terminated; k itself isn't checked and must be below
        // KEY_Count.
        void Set(unsigned int k, char const* a_szLabel, char const* a_szShort, char const* a_szId)
        {
            std::snprintf(aLabels[k], sizeof(aLabels[k]), "%s", a_szLabel);
            std::snprintf(aShort[k], sizeof(aShort[k]), "%s", a_szShort);
            std::snprintf(aIds[k], sizeof(aIds[k]), "%s", a_szId);
        }

        SKeyTable()
        {
            Set(0, "None", "", "KEY_None");
            char szA[48], szB[32];
            for (unsigned int i = 0; i < 26; ++i)
            {
                char const szLetter[2] = { char('A' + i), 0 };
                std::snprintf(szB, sizeof(szB), "KEY_%s", szLetter);
                Set(1 + i, szLetter, szLetter, szB);
            }
            // Each pass fills two rows: digit 7 gives key 34 with label "7" and id "KEY_N7", and
            // key 44 with label "Numpad 7" and short label "N7".
            for (unsigned int i = 0; i < 10; ++i)
            {
                char const szDigit[2] = { char('0' + i), 0 };
                std::snprintf(szB, sizeof(szB), "KEY_N%u", i);
                Set(27 + i, szDigit, szDigit, szB);
                std::snprintf(szA, sizeof(szA), "Numpad %u", i);
                char szShort[8];
                std::snprintf(szShort, sizeof(szShort), "N%u", i);
                std::snprintf(szB, sizeof(szB), "KEY_Numpad%u", i);
                Set(37 + i, szA, szShort, szB);
            }
            for (unsigned int i = 0; i < 12; ++i)
            {
                std::snprintf(szA, sizeof(szA), "F%u", i + 1);
                std::snprintf(szB, sizeof(szB), "KEY_F%u", i + 1);
                Set(47 + i, szA, szA, szB);
            }
            // The bound is inclusive: i = 34 writes key 93, the last fixed row.
            for (unsigned int i = 0; i <= 93 - 59; ++i)
                Set(59 + i, c_aFixedTexts[i].szLabel, c_aFixedTexts[i].szShort, c_aFixedTexts[i].szId);
            for (unsigned int b = 0; b < 16; ++b)
            {
                std::snprintf(szA, sizeof(szA), "Pad button %u %s", b, c_aszPadButtonNames[b]);
                char szShort[8];
                std::snprintf(szShort, sizeof(szShort), "Bt%u", b);
                std::snprintf(szB, sizeof(szB), "KEY_PadButton%u", b);
                Set(94 + b, szA, szShort, szB);
            }
            // The ids go on counting from the 16 buttons. For i = 5, key 115 gets "Pad right stick
            // down", the short label "LtStDn" (5 % 4 = 1) and the id "KEY_PadButton21".
            for (unsigned int i = 0; i < 8; ++i)
            {
                std::snprintf(szB, sizeof(szB), "KEY_PadButton%u", 16 + i);
                Set(110 + i, c_aszStickLabels[i], c_aszStickShort[i % 4], szB);
            }
            // Builds on rows 94 to 117, so it must come after both pad loops; run earlier, it
            // would copy empty texts. For i = 12, key 130 becomes "Tool Pad button 12 DirUp", with
            // "TlBt12" as its short label.
            for (unsigned int i = 0; i < 24; ++i)
            {
                char szTool[64];
                std::snprintf(szTool, sizeof(szTool), "Tool %s", aLabels[94 + i]);
                char szShort[24];
                std::snprintf(szShort, sizeof(szShort), "Tl%s", aShort[94 + i]);
                std::snprintf(szB, sizeof(szB), "KEY_ToolPadButton%u", i);
                Set(118 + i, szTool, szShort, szB);
            }
            Set(142, "Phone button back", "Back", "KEY_PhoneBack");
        }
    };

    SKeyTable const& _qKeyTable()
    {
        // A function-local static is constructed on the first call, exactly once even if several
        // threads arrive together, and is also ready for callers that run during static
        // initialisation.
        static SKeyTable const s_Table;
        return s_Table;
    }

    struct SMacCode
    {
        unsigned int uKey;
        uint32_t uCode;
    };
    // Listed pair by pair because the codes don't rise with the keys: 47, 48 and 49 map to 0x7A,
    // 0x78 and 0x63.
    constexpr SMacCode c_aMacCodes[] = {
        { 47, 0x7A }, { 48, 0x78 }, { 49, 0x63 }, { 50, 0x76 }, { 51, 0x60 }, { 52, 0x61 }, { 53, 0x62 },
        { 54, 0x64 }, { 55, 0x65 }, { 56, 0x6D }, { 57, 0x67 }, { 58, 0x6F }, { 59, 0x7E }, { 60, 0x7D },
        { 61, 0x7B }, { 62, 0x7C }, { 68, 0x75 }, { 69, 0x74 }, { 70, 0x79 }, { 71, 0x73 }, { 72, 0x77 },
        { 73, 0x35 }, { 74, 0x24 }, { 75, 0x38 }, { 76, 0x3B }, { 77, 0x3A }, { 78, 0x31 }, { 79, 0x30 },
        { 80, 0x39 }, { 81, 0x33 }, { 84, 0x27 },
    };
}

char const* qSInputKey::GetLabel(uint32_t a_uKey)
{
    return IsValid(a_uKey) ? _qKeyTable().aLabels[a_uKey] : "---";
}

char const* qSInputKey::GetShortLabel(uint32_t a_uKey)
{
    return IsValid(a_uKey) ? _qKeyTable().aShort[a_uKey] : "---";
}

char const* qSInputKey::GetId(uint32_t a_uKey)
{
    // Key 0 has the id "KEY_None", so an empty id marks only a value outside the table.
    return IsValid(a_uKey) ? _qKeyTable().aIds[a_uKey] : "";
}

// Scans from key 0 and returns the first match. The text "None" and an unknown text both give
// KEY_None, so the result alone can't tell them apart.
qSInputKey::EType qSInputKey::FindFromLabel(qCTStr<char> const& a_rsLabel)
{
    SKeyTable const& roTable = _qKeyTable();
    for (unsigned int k = 0; k < KEY_Count; ++k)
    {
        char const* szLabel = roTable.aLabels[k];
        // A pointer taken from GetLabel matches at once. Otherwise the lengths must agree before
        // the comparison that ignores case; no label is empty, so an empty text finds nothing.
        if (szLabel == a_rsLabel.m_sz ||
            (std::strlen(szLabel) == a_rsLabel.GetLength() && strcasecmp(szLabel, a_rsLabel.m_sz) == 0))
            return EType(k);
    }
    return KEY_None;
}

uint32_t qSInputKey::ToMac(uint32_t a_uKey)
{
    // These are the keys that qInput_HandleInputEvent reports: letters, both digit sets, the four
    // keypad operators and the left, right and middle mouse buttons. A key added there belongs
    // here too. The value returned lies above 16 bits, so it can't be mistaken for a code from the
    // table.
    if ((a_uKey >= 1 && a_uKey <= 46) || (a_uKey >= 63 && a_uKey <= 66) || a_uKey == 85 || a_uKey == 86 ||
        a_uKey == 89)
        return c_uEventPlatformCode;
    for (SMacCode const& roCode : c_aMacCodes)
        if (roCode.uKey == a_uKey)
            return roCode.uCode;
    // Reached by key 0, by keys without a pair such as Insert, the wheel and the pad keys, and by
    // values outside the table.
    return c_uNoPlatformCode;
}

// Appends to the text and keeps what it already holds. Keys 76, 0, 76, 1 add "Ctrl+A": the zero
// and the second Ctrl are skipped.
void qSInputKey::AddFormat(qCTString<char>& a_rsText, uint32_t a_uK1, uint32_t a_uK2, uint32_t a_uK3, uint32_t a_uK4)
{
    uint32_t const auKeys[4] = { a_uK1, a_uK2, a_uK3, a_uK4 };
    bool bFirst = true;
    for (unsigned int i = 0; i < 4; ++i)
    {
        uint32_t const uKey = auKeys[i];
        if (uKey == 0 || !IsValid(uKey))
            continue;
        bool bRepeat = false;
        // Earlier slots that were skipped can't cause a false match, because uKey is known to be
        // valid and not 0 here.
        for (unsigned int j = 0; j < i; ++j)
            bRepeat |= auKeys[j] == uKey;
        if (bRepeat)
            continue;
        // Depends on the labels added by this call, not on whether the text was empty, so no "+"
        // follows text that was there before.
        if (!bFirst)
            a_rsText += "+";
        a_rsText += GetLabel(uKey);
        bFirst = false;
    }
}

// Modifiers come in the fixed order Ctrl, Alt, Shift, then the key. A binding of the Ctrl key that
// carries its own Ctrl flag passes 76 twice and still reads "Ctrl", as the other overload drops
// repeats.
void qSInputKey::AddFormat(qCTString<char>& a_rsText, uint32_t a_uKey, qCInputKeyModifierFlags a_oFlags)
{
    AddFormat(a_rsText, a_oFlags.Has(qCInputKeyModifierFlags::Ctrl) ? uint32_t(KEY_Ctrl) : 0u,
              a_oFlags.Has(qCInputKeyModifierFlags::Alt) ? uint32_t(KEY_Alt) : 0u,
              a_oFlags.Has(qCInputKeyModifierFlags::Shift) ? uint32_t(KEY_Shift) : 0u, a_uKey);
}

qCInputKeyModifierFlags qSInputKeyModifier::GetFlags(unsigned int a_uIndex)
{
    // The index is not the flag value: index 4 gives ShiftAlt, whose bits are 5, and index 5 gives
    // Alt, whose bits are 4. An index must therefore go through this table and not be cast.
    static qCInputKeyModifierFlags::EType const c_aeFlags[8] = {
        qCInputKeyModifierFlags::None,  qCInputKeyModifierFlags::Shift,    qCInputKeyModifierFlags::Ctrl,
        qCInputKeyModifierFlags::CtrlShift, qCInputKeyModifierFlags::ShiftAlt, qCInputKeyModifierFlags::Alt,
        qCInputKeyModifierFlags::CtrlAlt, qCInputKeyModifierFlags::Any,
    };
    return a_uIndex < 8 ? qCInputKeyModifierFlags(c_aeFlags[a_uIndex]) : qCInputKeyModifierFlags();
}

void qSInputKeyActionValue::Set(uint32_t a_uKey, bool a_bShift, bool a_bCtrl, bool a_bAlt)
{
    // The key is stored in one byte, which holds every table value and the marker 143. Set(75,
    // false, false, false) stores key 75 with the Shift flag on.
    m_uKey = uint8_t(a_uKey);
    m_oFlags = qCInputKeyModifierFlags(a_bShift || a_uKey == qSInputKey::KEY_Shift,
                                       a_bCtrl || a_uKey == qSInputKey::KEY_Ctrl, a_bAlt || a_uKey == qSInputKey::KEY_Alt);
}

bool qSInputKeyActionValue::Equals(uint32_t a_uKey, unsigned int a_uModifierIndex) const
{
    // The flags must match exactly. Index 7 (Any) is no wildcard: it matches only a binding that
    // holds Shift, Ctrl and Alt together.
    return m_uKey == a_uKey && m_oFlags == qSInputKeyModifier::GetFlags(a_uModifierIndex);
}

char const* qSInputKeyEventKind::GetLabel(unsigned int a_uKind)
{
    // The order follows EType, since the kind is used directly as the index.
    static char const* const c_aszLabels[3] = { "Just stroke", "Just released", "Pressed" };
    return a_uKind < 3 ? c_aszLabels[a_uKind] : "";
}
