// The difficulty menu: three levels to pick. Pushed by the main menu for a
// new game, it hands the choice back and closes; pushed by the pause menu,
// it writes the level to the local settings, saves them and confirms,
// staying open until the player goes back.
#pragma once

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/Engine/qGameState.h"
#include "Common/Resource/qResourceRef.h"

class qCModalSystemMessageGs;
class qCUIEvent;
class qCUIGameButton;
class qCUILabel;
class qCUINavigable;
class qCUINavigableZone;
class qCUIPicture;
class qCZ4Game;

struct qSZ4GameDifficulty
{
    enum EType : unsigned int { Easy = 0, Medium = 1, Hard = 2 };
};

// What the difficulty menu asks of the main menu that pushed it (its parent
// state); the main menu implements it.
class qIZ4NewGameSelection
{
public:
    virtual ~qIZ4NewGameSelection() = default;
    virtual void ValidNewGameDifficulty(qSZ4GameDifficulty::EType a_eDifficulty) = 0;
    virtual void ExitNewGameSelection() = 0;
};

extern qCResourceRef const c_rrDifficultyMenuUiDescLevel;   // "Ui", "Menus/DifficultyMenuUiDesc.level.ot"

class qCZ4DifficultyMenuGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4DifficultyMenuGs, qIGameState, 265469556)

public:
    static constexpr unsigned int c_uLevels = 3;

    qCZ4DifficultyMenuGs() = default;

    void SetIsInMainMenu() { m_bInMainMenu = true; }        // before the push
    bool IsInMainMenu() const { return m_bInMainMenu; }

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void PreUpdate(qSTime const& a_rt) override;
    void OnGainFocus(qSTime const& a_rt) override;
    void OnLooseFocus(qSTime const& a_rt) override;

    void _OnDifficultyModeChange(qCUIEvent& a_roEvent);
    void _OnBtnPressedDifficultyMenu(qCUIEvent& a_roEvent);
    void _OnConfirmationOk(qCModalSystemMessageGs const& a_roMessage, bool a_bOk);

    qSZ4GameDifficulty::EType GetChosenDifficulty() const { return m_eChosen; }
    qCUIWindow* GetWindow() const { return m_oHolder.GetWindow(); }

    bool m_bCloseRequested = false;
    bool m_bInMainMenu = false;
    qCConsolesUiHolder m_oHolder;
    qCUINavigableZone* m_pZone = nullptr;
    qCUIPicture* m_apDescPictures[c_uLevels] = {};
    qCUILabel* m_apDescLabels[c_uLevels] = {};
    qCUIGameButton* m_apButtons[c_uLevels] = {};            // easy, medium, hard
    qCUIGameButton* m_pBackButton = nullptr;
    qSZ4GameDifficulty::EType m_eChosen = qSZ4GameDifficulty::Medium;

private:
    qCZ4Game& _Game() const;
    qIZ4NewGameSelection* _MainMenu() const;                // the parent, when it is one
    void _SetFrontHud(bool a_bActive) const;
    void _Highlight(unsigned int a_uLevel);
};
