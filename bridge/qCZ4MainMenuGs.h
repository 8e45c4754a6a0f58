// The title menu: it loads the local settings and the profile, shows the
// background and the menu once the profile is in, starts a new game or
// continues the saved one, and opens the difficulty, progression, options
// and credits screens and the exit question. It stays under the play state
// for the whole run. Its per-frame work runs only while it has the focus.
#pragma once

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/Engine/qGameState.h"
#include "Common/Resource/qResourceRef.h"
#include "bridge/qCZ4DifficultyMenuGs.h"

class qCModalSystemMessageGs;
class qCUIEvent;
class qCUIGameButton;
class qCUINavigableZone;
class qCUIWindow;
class qCZ4Game;

extern qCResourceRef const c_rrMainMenuBkgUiDescLevel;   // "Ui", "Menus/BkgMenuUiDesc.level.ot"
extern qCResourceRef const c_rrMainMenuUiDescLevel;      // "Ui", "Menus/MainMenuUiDesc.level.ot"

class qCZ4MainMenuGs : public qIGameState, public qIZ4NewGameSelection
{
    qDECLARE_CLASS(qCZ4MainMenuGs, qIGameState, 257161076)

public:
    // The text the version element shows when asked for by the pad or D + V.
    static constexpr char const* c_szVersion = "0.40";

    qCZ4MainMenuGs() = default;
    ~qCZ4MainMenuGs() override;                         // still subscribed: the signals forget it

    // Set by the root before the push when "-autolevel=" is on the command line.
    void SetStartPlayAtOnce(bool a_bStart) { m_bStartPlayAtOnce = a_bStart; }
    bool GetStartPlayAtOnce() const { return m_bStartPlayAtOnce; }

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void PreUpdate(qSTime const& a_rt) override;
    void OnGainFocus(qSTime const& a_rt) override;
    void OnLooseFocus(qSTime const& a_rt) override;
    // The new-game question waiting for the difficulty menu to go comes now.
    void OnChildPoped(qSTime const& a_rt) override;

    // The profile's loading-completed signal, while subscribed.
    void OnLoadingProfileComplete(bool a_bSuccess);
    void ValidNewGameDifficulty(qSZ4GameDifficulty::EType a_eDifficulty) override;
    void ExitNewGameSelection() override { m_bNewGameSelection = false; }

    void _OnBtnPressedMainMenu(qCUIEvent& a_roEvent);
    void _OnContinueLoaded(bool a_bSuccess);
    void _OnNewGameConfirmation(qCModalSystemMessageGs const& a_roMessage, bool a_bYes);

    // A saved profile exists: the profile's last load or save succeeded.
    bool HasSavedProfile() const;
    bool IsProfileLoaded() const { return m_bProfileLoaded; }
    bool IsEntered() const { return m_bEntered; }
    bool IsContinueEnabled() const { return m_bContinueEnabled; }
    bool IsContinueRequested() const { return m_bContinueRequested; }
    bool IsNewGameSelection() const { return m_bNewGameSelection; }
    bool IsConfirmationPending() const { return m_bConfirmationPending; }
    qSZ4GameDifficulty::EType GetDifficulty() const { return m_eDifficulty; }
    qCUIWindow* GetWindow() const { return m_oMainHolder.GetWindow(); }
    qCUIWindow* GetBackgroundWindow() const { return m_oBkgHolder.GetWindow(); }

    bool m_bProfileLoaded = false;
    bool m_bEntered = false;
    qCConsolesUiHolder m_oBkgHolder;
    qCConsolesUiHolder m_oMainHolder;
    qCUIWindow* m_pMenuFrame = nullptr;
    qCUIWindow* m_pContentFrame = nullptr;
    qCUINavigableZone* m_pZone = nullptr;
    qCUIGameButton* m_pContinueButton = nullptr;
    qCUIGameButton* m_pNewGameButton = nullptr;
    qCUIGameButton* m_pProgressionButton = nullptr;
    qCUIGameButton* m_pOptionsButton = nullptr;
    qCUIGameButton* m_pExitButton = nullptr;
    qCUIGameButton* m_pCreditsButton = nullptr;
    bool m_bContinueEnabled = false;
    bool m_bContinueRequested = false;
    bool m_bNewGameSelection = false;
    qSZ4GameDifficulty::EType m_eDifficulty = qSZ4GameDifficulty::Medium;
    bool m_bStartPlayAtOnce = false;

private:
    qCZ4Game& _Game() const;
    void _ShowMenu();
    void _UpdateContinueButton();
    void _StartPlay(bool a_bNewGame);
    void _StartNewGame();
    void _PushCredits();
    void _PushNewGameConfirmation();
    void _Unsubscribe();

    bool m_bProfileSubscribed = false;
    bool m_bContinueSubscribed = false;
    bool m_bConfirmationPending = false;
};

// A variant of the title menu that the game never pushes: every operation is
// the base's.
class qCZ4MainMenuGamesComGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4MainMenuGamesComGs, qIGameState, 268666276)
};
