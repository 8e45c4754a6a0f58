// The run-level state: its level follows its time on the stack.
#include "Common/Engine/qRunLevelGs.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qGameStreamer.h"

qIMPLEMENT_CLASS(qCRunLevelGs);

void qCRunLevelGs::OnEnter(qSTime const& a_rt)
{
    qIGameState::OnEnter(a_rt);
    if (m_pScene)
        m_pScene->GrabStreamer().AddMasterLevel(m_oLevelRef, &m_pStreamedLevel, true);
}

void qCRunLevelGs::OnExit(qSTime const& a_rt)
{
    if (m_pScene)
        m_pScene->GrabStreamer().RemoveMasterLevel(m_oLevelRef, true);
    m_pStreamedLevel = nullptr;
    qIGameState::OnExit(a_rt);
}
