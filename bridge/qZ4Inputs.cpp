// The game inputs: their keyboard keys and the list set-up.
#include "bridge/qZ4Inputs.h"

#include "Common/Engine/qGameInputDef.h"
#include "Common/Input/qInputModule.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4LocalSettings.h"
#include "bridge/qZ4GameInputDef.h"

// Declares the 28 game inputs to the engine's definition list and keeps their keyboard keys in
// step with the player's bindings. Init empties the list, adds the picture sets, then the inputs
// with their pad keys only, and leaves the keyboard keys to RefreshInputDefs, which also serves
// later rebinding. That method works out each key from a constant table and the local settings and
// writes it by label, so the inputs must already be in the list. The definitions live in that
// list, not here.
qCResourceRef const g_oZ4PcKeyboardButtons("Ui"_qs, "Controls/ButtonControlsPcMouseKeyboard.png"_qs, nullptr);
qCResourceRef const g_oZ4Ps4Buttons("Ui"_qs, "Controls/ButtonControlsPs4.png"_qs, nullptr);
qCResourceRef const g_oZ4XOneButtons("Ui"_qs, "Controls/ButtonControlsXOne.png"_qs, nullptr);
qCResourceRef const g_oZ4SwitchButtons("Ui"_qs, "Controls/ButtonControlsSwitch.png"_qs, nullptr);

qSZ4GameInput g_oGameInputs;

namespace
{
// An input's keyboard key: a fixed key, or (fixed key none) a binding of the
// local settings.
struct qSZ4GameInputKeyboard
{
    qSInputKey::EType m_eFixed;
    // Decides which member counts: a value below Count picks one of the settings' bindings, and
    // Count itself means that m_eFixed is used.
    unsigned int m_uBinding;
};

constexpr qSZ4GameInputKeyboard Z4Fixed(qSInputKey::EType a_eKey) { return {a_eKey, qSZ4KeyboardControl::Count}; }
constexpr qSZ4GameInputKeyboard Z4Bound(qSZ4KeyboardControl::EType a_eBinding)
{
    return {qSInputKey::KEY_None, a_eBinding};
}

using Z4Key = qSInputKey;
using Z4Control = qSZ4KeyboardControl;
// The rows stand in enum order, since the input's index picks the row: 8, NavigateCancel, gives
// Esc, and 14, HeroPunch, gives the Punch binding. A row left out at the end would be zeroed and
// so follow binding 0, MoveUp.
constexpr qSZ4GameInputKeyboard c_aZ4GameInputKeyboard[qSZ4GameInputDef::Count] = {
    Z4Fixed(Z4Key::KEY_Up),           Z4Fixed(Z4Key::KEY_Down),         Z4Fixed(Z4Key::KEY_Left),
    Z4Fixed(Z4Key::KEY_Right),        Z4Fixed(Z4Key::KEY_PageDown),     Z4Fixed(Z4Key::KEY_PageUp),
    Z4Fixed(Z4Key::KEY_Space),        Z4Fixed(Z4Key::KEY_Return),       Z4Fixed(Z4Key::KEY_Esc),
    Z4Fixed(Z4Key::KEY_Delete),       Z4Bound(Z4Control::MoveUp),       Z4Bound(Z4Control::MoveDown),
    Z4Bound(Z4Control::MoveLeft),     Z4Bound(Z4Control::MoveRight),    Z4Bound(Z4Control::Punch),
    Z4Bound(Z4Control::Kick),         Z4Bound(Z4Control::Grab),         Z4Bound(Z4Control::Jump),
    Z4Bound(Z4Control::Switch),       Z4Bound(Z4Control::AttackSnibbet), Z4Fixed(Z4Key::KEY_Esc),
    Z4Fixed(Z4Key::KEY_Space),        Z4Fixed(Z4Key::KEY_Delete),       Z4Fixed(Z4Key::KEY_Delete),
    Z4Bound(Z4Control::CameraUp),     Z4Bound(Z4Control::CameraDown),   Z4Bound(Z4Control::CameraLeft),
    Z4Bound(Z4Control::CameraRight)};

// The index is not checked here, so a_uInput must be below qSZ4GameInputDef::Count, as it is in
// the loop of RefreshInputDefs.
qCGameInputCombo Z4KeyboardCombo(unsigned int a_uInput, qCZ4LocalSettings const& a_roSettings)
{
    qSZ4GameInputKeyboard const& r = c_aZ4GameInputKeyboard[a_uInput];
    qSInputKey::EType const eKey =
        r.m_uBinding < qSZ4KeyboardControl::Count ? a_roSettings.m_aeKeyboardControls[r.m_uBinding] : r.m_eFixed;
    // A cleared binding is the key 0, which the keyboard atlas shows as its
    // no-key picture; a value past the key table is an empty place.
    if (eKey == qSInputKey::KEY_None)
        return qCGameInputCombo(qSInputKey::KEY_None);
    if (!qSInputKey::IsValid(eKey))
        return qCGameInputCombo::None;
    return qCGameInputCombo(eKey);
}

qCTResourceRef<qCTexture> Z4Pictures(qCResourceRef const& a_rr)
{
    qCTResourceRef<qCTexture> rr;
    rr = a_rr;
    return rr;
}
} // namespace

void qSZ4GameInput::Init(qCZ4Game& a_roGame)
{
    g_oInputsModule.RefreshPadDriver();
    // Set before the list is looked up, so it holds the pad's state even when there is no list and
    // Init stops early.
    m_bHasPad = g_oInputsModule.HasPad();
    qCGameInputDefList* const pList = qCGameInputDefList::GrabSingle();
    if (!pList)
        return;
    pList->Clear();
    pList->AddDefaultPadAtlas(Z4Pictures(g_oZ4XOneButtons), qCTStr<char>(c_szX360PadName));
    pList->AddDefaultPadAtlas(Z4Pictures(g_oZ4Ps4Buttons), qCTStr<char>(c_szDs4PadName));
    pList->AddDefaultPadAtlas(Z4Pictures(g_oZ4SwitchButtons), qCTStr<char>(c_szSwitchPadName));
    qCGameInputAtlas* const pKeyboard = pList->AddDefaultKeyboardAtlas(Z4Pictures(g_oZ4PcKeyboardButtons));
    // The same pictures as for PAD_X360 but an atlas of its own, used when the pad's name matches
    // none of the three above.
    qCGameInputAtlas* const pDefaultPad = pList->AddDefaultPadAtlas(Z4Pictures(g_oZ4XOneButtons), qCTStr<char>());
    pList->Initialize(pDefaultPad, pKeyboard, !m_bHasPad);
    for (unsigned int u = 0; u < qSZ4GameInputDef::Count; ++u)
        pList->AddInputDef(c_asZ4GameInputDefLabels[u], qCGameInputCombo::None,
                           qCGameInputCombo(c_asZ4GameInputDefConsoleCombo[u]));
    RefreshInputDefs(a_roGame.GetLocalSettings());
}

void qSZ4GameInput::RefreshInputDefs(qCZ4LocalSettings const& a_roSettings)
{
    qCGameInputDefList* const pList = qCGameInputDefList::GrabSingle();
    if (!pList)
        return;
    for (unsigned int u = 0; u < qSZ4GameInputDef::Count; ++u)
        pList->SetKeyboardInputDef(c_asZ4GameInputDefLabels[u], Z4KeyboardCombo(u, a_roSettings));
}

// Leaves m_bHasPad at its last value; the next Init sets it again.
void qSZ4GameInput::Shutdown()
{
    if (qCGameInputDefList* const pList = qCGameInputDefList::GrabSingle())
        pList->Clear();
}
