// The pause menu: pushed by the play state when the player pauses. It keeps
// the game scene paused while it is on the stack and opens the menus of the
// game (fast travel, progression, skills, shop, options, difficulty, skins),
// saves, restarts or leaves for the main menu. A button the screen lacks
// simply is not offered.
#pragma once

#include "Common/ConsolesEngine/qConsolesUiHolder.h"
#include "Common/Engine/qGameState.h"
#include "Common/Input/qInputKeyAction.h"
#include "Common/Resource/qResourceRef.h"

class qCModalSystemMessageGs;
class qCUIEvent;
class qCUIGameButton;
class qCUINavigableZone;
class qCZ4Game;

extern qCResourceRef const c_rrPauseMenuUiDescLevel;       // "Ui", "Menus/PauseMenuUiDesc.level.ot"

class qCZ4PauseMenuGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4PauseMenuGs, qIGameState, 257182604)

public:
    enum EButton : unsigned int
    {
        Resume, FastTravel, Progression, Skills, Save, Restart, Shop, Options, Difficulty, Skin, Exit, ButtonCount
    };
    static char const* GetButtonName(unsigned int a_uButton);   // "RESUME_BUTTON" ...; null past the list

    qCZ4PauseMenuGs() = default;
    qCZ4PauseMenuGs(qCZ4PauseMenuGs const&) = delete;
    qCZ4PauseMenuGs& operator=(qCZ4PauseMenuGs const&) = delete;

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;
    void PreUpdate(qSTime const& a_rt) override;
    void OnGainFocus(qSTime const& a_rt) override;
    void OnLooseFocus(qSTime const& a_rt) override;

    void _OnBtnPressed(qCUIEvent& a_roEvent);
    void _AskExit();
    void _OnExitAnswer(qCModalSystemMessageGs const& a_roMessage, bool a_bYes);

    qCUIWindow* GetWindow() const { return m_oPauseHolder.GetWindow(); }

    qCConsolesUiHolder m_oBkgHolder;                        // "Menus/BkgMenuUiDesc.level.ot" on "BkgMenu"
    qCConsolesUiHolder m_oPauseHolder;                      // on "Menu"
    qCUINavigableZone* m_pZone = nullptr;                   // "NAVIGABLE_FRAME"
    qCUIGameButton* m_apButtons[ButtonCount] = {};          // null where the screen lacks one
    qCInputKeyAction m_oResumeKeyAction;                    // Escape, pad Start

private:
    qCZ4Game& _Game() const;
    void _Push(qIGameState* a_pChild);                      // a request carried out at the next update
    void _PushByClassId(unsigned int a_uClassId);           // nothing while that menu's class is not registered
    void _ForgetWindows();
};
