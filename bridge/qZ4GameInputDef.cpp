// The labels of the game's input definitions.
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
qCTStr<char> const c_sGameInputNone = "(None)"_qs;

qCTStr<char> qSZ4GameInputDef::GetLabel(int a_iInput)
{
    return a_iInput >= 0 && a_iInput < Count ? c_asZ4GameInputDefLabels[a_iInput] : c_sGameInputNone;
}
