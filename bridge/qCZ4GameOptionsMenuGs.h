// The game's options menu: three tabs (audio, controls, display) of entries
// bound straight to the local settings' fields. Volumes are applied every
// focused frame, everything else when the menu is left; the local settings
// are saved on leaving when the player changed anything, and a change of
// window mode, screen or resolution asks the player to restart.
#pragma once

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/ConsolesEngine/qGameOptionsMenuGs.h"
#include "Common/Kernel/qStateObject.h"

class qCGameInputAtlas;
class qCUINavigable;
class qCUIScrollPanel;
class qCZ4Game;

class qCZ4GameOptionsMenuGs : public qCGameOptionsMenuGs, public qCTStateObject<qCZ4GameOptionsMenuGs, qSTime const&>
{
    qDECLARE_CLASS(qCZ4GameOptionsMenuGs, qCGameOptionsMenuGs, 260118026)

public:
    static constexpr unsigned int c_uTabs = 3;
    enum ETab : unsigned int { TabAudio = 0, TabControls = 1, TabDisplay = 2 };

    qCZ4GameOptionsMenuGs() = default;
    ~qCZ4GameOptionsMenuGs() override = default;

    void OnEnter(qSTime const& a_rt) override;
    // With the focus: the current state's update, then the volumes applied.
    void PreUpdate(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;

    void _StateOptionsMenu(qStateEvent::EType a_eEvent, qSTime const& a_rt);
    void _StateLeavingMenu(qStateEvent::EType a_eEvent, qSTime const& a_rt);

    void _OnTabBtnPressed(qCUIEvent& a_roEvent);
    void _OnOptionSelectionChanged(qCUINavigable const& a_roCurrent);
    void _OnSetDefaultPresset(qCUIEvent& a_roEvent);
    void _OnBackButtonPressed(qCUIEvent& a_roEvent);
    void _OnToggleControllerVibration(qCUIEvent& a_roEvent);
    void _UpdateVibrationLabel();
    void _SoundChanged(qCOptionsMenuElementGameUi& a_roEntry);
    void _OnPadChanged(qCGameInputAtlas const& a_roAtlas);
    void _OnNeedRebootChange(qCOptionsMenuElementGameUi& a_roEntry);

    unsigned int GetCurrentTab() const;                     // the tab zone's current button's; 0 without
    qCUIWindow* GetWindow() const { return m_oHolder.GetWindow(); }
    qCUIScrollPanel* GetTabPanel(unsigned int a_uTab) const { return a_uTab < c_uTabs ? m_apTabPanels[a_uTab] : nullptr; }
    qCUINavigableZone* GetTabZone(unsigned int a_uTab) const { return a_uTab < c_uTabs ? m_apTabZones[a_uTab] : nullptr; }

    qCConsolesUiHolder m_oHolder;
    qCUINavigableZone* m_pTabBarZone = nullptr;
    qCUIGameButton* m_apTabButtons[c_uTabs] = {};
    qCUIScrollPanel* m_apTabPanels[c_uTabs] = {};
    qCUINavigableZone* m_apTabZones[c_uTabs] = {};
    qCUIGameButton* m_pSetDefaultButton = nullptr;
    qCUIGameButton* m_pBackButton = nullptr;
    qCUIGameButton* m_pToggleVibration = nullptr;
    qCUIWindow* m_pControllerXOne = nullptr;
    qCUIWindow* m_pControllerPs4 = nullptr;
    qCUIWindow* m_pButtonReset = nullptr;
    bool m_bNeedRestart = false;
    bool m_bKeyboard = false;
    bool m_bGenericPad = false;
    bool m_bDualShock = false;
    bool m_bXPad = true;
    bool m_bPadCallbackRegistered = false;

private:
    qCZ4Game& _Game() const;
    void _AddEntries(qCZ4Game& a_roGame);
    void _SetFrontHud(bool a_bActive) const;
    void _ApplyController(qCGameInputAtlas const* a_pAtlas);   // null: no controller known
};
