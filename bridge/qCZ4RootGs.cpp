// The root state: the bridge lives on its scene while it is on the stack.
#include "bridge/qCZ4RootGs.h"

#include "bridge/qCZ4Bridge.h"
#include "bridge/qCZ4RootSettingGo.h"

qIMPLEMENT_CLASS(qCZ4RootGs);

void qCZ4RootGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    m_oGameScene._SetGame(GetGame());
    qCZ4Bridge::SetupGameScene(m_oGameScene);
}

void qCZ4RootGs::OnExit(qSTime const& a_rt)
{
    // The holder leaves its window to its owner, while the scene still lives.
    m_oLoadingWindow.DestroyGameUi();
    qCZ4Bridge::UnSetupGameScene();
    m_oGameScene._ClearGame();
    qIGameState::OnExit(a_rt);
}

void qCZ4RootGs::UnregisterRootSettingsGo(qCZ4RootSettingGo& a_roSettings)
{
    if (m_pRootSettingsGo == &a_roSettings)
        m_pRootSettingsGo = nullptr;
}

qCGameCredits* qCZ4RootGs::GetGameCredits() const
{
    return m_pRootSettingsGo ? &m_pRootSettingsGo->GrabGameCredits() : nullptr;
}
