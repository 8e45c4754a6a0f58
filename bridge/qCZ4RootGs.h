// The game's first state: it owns the scene of play for the whole run and
// the loading screen's window. On enter the scene gets the game and the
// bridge sets itself up on it; on exit both are undone in the reverse order.
#pragma once

#include "Common/Engine/q2dWindowDesc.h"
#include "Common/Engine/qGameState.h"
#include "bridge/qCZ4GameScene.h"

class qCGameCredits;
class qCZ4RootSettingGo;

class qCZ4RootGs : public qIGameState
{
    qDECLARE_CLASS(qCZ4RootGs, qIGameState, 252852168)

public:
    qCZ4RootGs() = default;
    ~qCZ4RootGs() override = default;

    void OnEnter(qSTime const& a_rt) override;
    void OnExit(qSTime const& a_rt) override;

    qCZ4GameScene& GrabGameScene() { return m_oGameScene; }
    // Shown by the bridge while a level loads; unbuilt until something fills it.
    qC2dWindowDescHolder& GrabLoadingWindow() { return m_oLoadingWindow; }

    // The root settings level's object hands itself in while registered;
    // another object's unregistration leaves it in place.
    void RegisterRootSettingsGo(qCZ4RootSettingGo& a_roSettings) { m_pRootSettingsGo = &a_roSettings; }
    void UnregisterRootSettingsGo(qCZ4RootSettingGo& a_roSettings);
    // The registered object's credits; null until the settings level has registered it.
    qCGameCredits* GetGameCredits() const;

    // Between the saves manager's saving start and its completion.
    bool IsSaving() const { return m_bSaving; }

    qCZ4GameScene m_oGameScene;
    bool m_bSaving = false;
    qC2dWindowDescHolder m_oLoadingWindow;
    qCZ4RootSettingGo* m_pRootSettingsGo = nullptr;
};
