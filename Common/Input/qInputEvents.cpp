// The window's input events turned into key downs, key ups and typed
// characters. Letters and digits go by the character the key makes without
// modifiers, so a layout's own letters land on their keys; the top digit row
// goes by its position when its character is not a digit (AZERTY's "&" is 1).
#include "Common/Input/qInputModule.h"
#include "Common/Kernel/qUnicode.h"
#include "Platform/Shell/PfEvent.h"

namespace
{
    struct SDecoded
    {
        uint32_t uFirst = 0;
        uint32_t uCount = 0;
    };

    void _qCollect(uint32_t a_uCodepoint, void* a_pContext)
    {
        SDecoded& roDecoded = *static_cast<SDecoded*>(a_pContext);
        if (roDecoded.uCount++ == 0)
            roDecoded.uFirst = a_uCodepoint;
    }

    bool _qIsKeypadCode(uint16_t a_uCode) { return a_uCode >= 65 && a_uCode <= 92; }

    uint32_t _qKeyFromCharacter(uint32_t c, uint16_t a_uCode)
    {
        if (c >= 'A' && c <= 'Z')
            return qSInputKey::KEY_A + (c - 'A');
        if (c >= 'a' && c <= 'z')
            return qSInputKey::KEY_A + (c - 'a');
        if (c >= '0' && c <= '9')
            return (_qIsKeypadCode(a_uCode) ? qSInputKey::KEY_Numpad0 : qSInputKey::KEY_N0) + (c - '0');
        if (_qIsKeypadCode(a_uCode))
            switch (c)
            {
                case '*': return qSInputKey::KEY_Multiply;
                case '+': return qSInputKey::KEY_Plus;
                case '-': return qSInputKey::KEY_Minus;
                case '/': return qSInputKey::KEY_Divide;
                default: break;
            }
        return qSInputKey::KEY_None;
    }

    uint32_t _qKeyFromTopRowCode(uint16_t a_uCode)
    {
        static uint16_t const c_auCodes[10] = { 29, 18, 19, 20, 21, 23, 22, 26, 28, 25 };  // digits 0..9
        for (uint32_t i = 0; i < 10; ++i)
            if (c_auCodes[i] == a_uCode)
                return qSInputKey::KEY_N0 + i;
        return qSInputKey::KEY_None;
    }
}

void qInput_HandleInputEvent(void* a_pEvent)
{
    if (!a_pEvent)
        return;
    Pf::Event const& roEvent = *static_cast<Pf::Event const*>(a_pEvent);
    qCInputModule& roModule = g_oInputsModule;
    switch (roEvent.kind)
    {
        case Pf::EEventKind::MouseDown:
        case Pf::EEventKind::MouseUp:
        {
            // Every button other than left and right presses the middle key;
            // back and forward are polled from the button mask.
            uint32_t const uKey = roEvent.uButton == Pf::c_uButtonLeft    ? qSInputKey::KEY_MouseButtonLeft
                                  : roEvent.uButton == Pf::c_uButtonRight ? qSInputKey::KEY_MouseButtonRight
                                                                          : qSInputKey::KEY_MouseButtonMiddle;
            if (roEvent.kind == Pf::EEventKind::MouseDown)
                roModule._SetKeyDown(uKey);
            else
                roModule._SetKeyUp(uKey);
            return;
        }
        case Pf::EEventKind::KeyDown:
        case Pf::EEventKind::KeyUp:
            break;
        default:
            return;  // modifier keys are polled
    }
    bool const bDown = roEvent.kind == Pf::EEventKind::KeyDown;
    if (bDown && roEvent.bRepeat)
        return;
    char szChars[sizeof(roEvent.szChars) + 1] = {};
    for (unsigned int i = 0; i < sizeof(roEvent.szChars); ++i)
        szChars[i] = roEvent.szChars[i];
    SDecoded oDecoded;
    qSUnicode::DecodeFromUtf8(szChars, &_qCollect, &oDecoded);
    if (bDown && oDecoded.uCount != 0 && oDecoded.uFirst != 0)
        roModule._AddTypedCodepoint(oDecoded.uFirst);
    uint32_t uKey = oDecoded.uCount == 1 ? _qKeyFromCharacter(oDecoded.uFirst, roEvent.uKeyCode) : 0;
    if (uKey == 0)
        uKey = _qKeyFromTopRowCode(roEvent.uKeyCode);
    if (uKey == 0)
        return;
    if (bDown)
        roModule._SetKeyDown(uKey);
    else
        roModule._SetKeyUp(uKey);
}
