// The hero's controls for the game engine: nine key actions and two virtual
// sticks bound from the local settings' keyboard bindings (the pad keys are
// fixed), and the three potion combos' listeners. One for the process, made
// by its init function and installed as the game engine's sticks; its
// controls live in the input module from a level's load to its unload.
// Main thread only.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Input/qInputKey.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Input/qInputPad.h"
#include "Common/Kernel/qSingleton.h"
#include "Common/Kernel/qTime.h"
#include "K/KCore/IKVirtualSticks.h"
#include "bridge/qCZ4InputComboListener.h"

class qCZ4Game;
class qCZ4LocalSettings;

class qCZ4InputBridge : public IKVirtualSticks, public qCTSingleton<qCZ4InputBridge>
{
public:
    static constexpr float c_fComboMaxDuration = 2.0f;

    qCZ4InputBridge();
    qCZ4InputBridge(qCZ4InputBridge const&) = delete;
    qCZ4InputBridge& operator=(qCZ4InputBridge const&) = delete;
    ~qCZ4InputBridge() override;                        // its controls leave the module first

    // The three combos' sequences, then the controls bound from the game's local settings.
    void InitializeInputs(qCZ4Game const& a_roGame);
    // The nine actions at the module's lowest priority, the three listeners
    // and the binding notification; StopInputs takes them away. Each does
    // nothing when already done.
    void StartInputs();
    void StopInputs();
    bool AreInputsStarted() const { return m_bStarted; }
    void UpdateInputs(qSTime const& a_roTime);          // every active listener, first to last

    void AddComboListener(qCZ4InputComboListener& a_roListener);
    void RemoveComboListener(qCZ4InputComboListener& a_roListener);

    qCInputKeyAction& GrabKeyAction(unsigned int a_uAction) { return m_aoKeyActions[a_uAction < eKeyActionCount ? a_uAction : 0]; }
    qCZ4InputComboListener& GrabComboListener(unsigned int a_uCombo) { return m_aoComboListeners[a_uCombo < eComboCount ? a_uCombo : 0]; }

    // ---- The game engine's readings ----
    CVector2 GetStickPosition(unsigned a_uStick) const override;
    bool GetJustStroke(unsigned a_uAction) const override;
    bool GetPressed(unsigned a_uAction) const override;
    float GetHeldTime(unsigned a_uAction) const override;  // 0 unless pressed
    unsigned GetComboProgress(unsigned a_uCombo) const override;
    bool GetComboComplete(unsigned a_uCombo) const override;
    // Nothing changes these: the values of normal play.
    bool Debug_GetEnableInfiniteJump() const override { return m_bDebugInfiniteJump; }
    float Debug_GetHeroSpeedMultiplier() const override { return m_fDebugHeroSpeedMultiplier; }
    bool Debug_GetPotionComboAlwaysActive() const override { return m_bDebugPotionComboAlwaysActive; }

    qCInputVirtualStickState m_oMoveStick;
    qCInputVirtualStickState m_oCameraStick;
    qCInputKeyAction m_aoKeyActions[eKeyActionCount];
    qCZ4InputComboListener m_aoComboListeners[eComboCount];
    bool m_bDebugInfiniteJump = false;
    float m_fDebugHeroSpeedMultiplier = 1.0f;
    bool m_bDebugPotionComboAlwaysActive = false;
    qCTNodeList<qCZ4InputComboListener, 0> m_oActiveListeners;

private:
    void _OnControlBindingModified(qSInputKey::EType* a_peKeys);
    void _RefreshControls(qCZ4LocalSettings const& a_roSettings);

    bool m_bStarted = false;
};
