// qCRunLevelGs: a ready-made game state that runs one level. Entering it adds
// the level to the scene's streamer as a master level, leaving it removes it;
// the streamer loads the level in between. Whoever creates the state sets the
// scene and the level reference before pushing it.
#pragma once

#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameState.h"
#include "Common/Resource/qResourceRef.h"

class qCGameScene;
class qCStreamedGameLevel;

class qCRunLevelGs : public qIGameState
{
    qDECLARE_CLASS(qCRunLevelGs, qIGameState, 740)

public:
    qCRunLevelGs() = default;
    virtual unsigned int GetClassId() const { return c_uClassId; }
    void OnEnter(qSTime const& a_rt) override;   // key actions, then the master level
    void OnExit(qSTime const& a_rt) override;    // the master level goes, then the key actions

    qCGameScene* m_pScene = nullptr;
    qCStreamedGameLevel* m_pStreamedLevel = nullptr;   // filled by the streamer while entered
    qCResourceRef m_oLevelRef;
    qCGameLevel m_oGameLevel;                          // not used by the state itself
};
