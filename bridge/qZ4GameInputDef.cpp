// The labels and pad keys of the game's input definitions.
#include "bridge/qZ4GameInputDef.h"

qCTStr<char> const c_asZ4GameInputDefLabels[qSZ4GameInputDef::Count] = {
    "Navigate Up"_qs,         "Navigate Down"_qs,      "Navigate Left"_qs,
    "Navigate Right"_qs,      "Navigate PageNext"_qs,  "Navigate PagePrev"_qs,
    "Navigate Validate"_qs,   "Navigate Open"_qs,      "Navigate Cancel"_qs,
    "Navigate Reset"_qs,      "Hero Move Up"_qs,       "Hero Move Down"_qs,
    "Hero Move Left"_qs,      "Hero Move Right"_qs,    "Hero Punch"_qs,
    "Hero Kick"_qs,           "Hero Grab"_qs,          "Hero Jump"_qs,
    "Hero Switch"_qs,         "Attack Snibbet"_qs,     "Navigate Skip Cine"_qs,
    "Navigate Skip Tobb Dialog"_qs, "Navigate FullScreen Cine"_qs, "Navigate UserSelection"_qs,
    "Camera Up"_qs,           "Camera Down"_qs,        "Camera Left"_qs,
    "Camera Right"_qs};

namespace
{
constexpr qSInputKey::EType Z4PadKey(unsigned int a_uKey) { return static_cast<qSInputKey::EType>(a_uKey); }
} // namespace

// 94 to 99: the face buttons (down, right, left, up) and the shoulders (left,
// right); 110 to 113 the left stick, 114 to 117 the right stick (up, down, left, right).
qSInputKey::EType const c_asZ4GameInputDefConsoleCombo[qSZ4GameInputDef::Count] = {
    Z4PadKey(110), Z4PadKey(111), Z4PadKey(112), Z4PadKey(113), Z4PadKey(99),  Z4PadKey(98),  Z4PadKey(94),
    Z4PadKey(96),  Z4PadKey(95),  Z4PadKey(97),  Z4PadKey(110), Z4PadKey(111), Z4PadKey(112), Z4PadKey(113),
    Z4PadKey(96),  Z4PadKey(95),  Z4PadKey(97),  Z4PadKey(94),  Z4PadKey(99),  Z4PadKey(98),  Z4PadKey(96),
    Z4PadKey(96),  Z4PadKey(97),  Z4PadKey(97),  Z4PadKey(114), Z4PadKey(115), Z4PadKey(116), Z4PadKey(117)};
qCTStr<char> const c_sGameInputNone = "(None)"_qs;

qCTStr<char> qSZ4GameInputDef::GetLabel(int a_iInput)
{
    return a_iInput >= 0 && a_iInput < Count ? c_asZ4GameInputDefLabels[a_iInput] : c_sGameInputNone;
}
