// The game's 28 named inputs declared to the engine's input-definition list,
// with their pad keys, their keyboard keys (fixed, or the player's bindings)
// and the controller pictures, so that the UI shows the right button for each
// action. Lives from the game's Start to its Stop. Main thread only.
#pragma once

#include "Common/Resource/qResourceRef.h"

class qCGameInputDefList;
class qCZ4Game;
class qCZ4LocalSettings;

// The controller pictures, in the archive "Ui".
extern qCResourceRef const g_oZ4PcKeyboardButtons;          // "Controls/ButtonControlsPcMouseKeyboard.png"
extern qCResourceRef const g_oZ4Ps4Buttons;                 // "Controls/ButtonControlsPs4.png"
extern qCResourceRef const g_oZ4XOneButtons;                // "Controls/ButtonControlsXOne.png"
extern qCResourceRef const g_oZ4SwitchButtons;              // "Controls/ButtonControlsSwitch.png"

struct qSZ4GameInput
{
    // The pad names the picture sets are chosen by.
    static constexpr char const* c_szX360PadName = "PAD_X360";
    static constexpr char const* c_szDs4PadName = "PAD_DS4";
    static constexpr char const* c_szSwitchPadName = "TODO_SWITCH_CONTROLLER_NAME_ON_PC";

    // The picture sets, then the 28 inputs in index order, then their keyboard
    // keys from the game's local settings. The list is emptied first. Nothing
    // without an input-definition list.
    void Init(qCZ4Game& a_roGame);
    // Each input's keyboard key: its fixed key, or the binding it follows; a
    // binding that is no key leaves the input without one.
    void RefreshInputDefs(qCZ4LocalSettings const& a_roSettings);
    void Shutdown();                                        // the input-definition list emptied

    bool m_bHasPad = false;
};
extern qSZ4GameInput g_oGameInputs;
