// The scene of play: the root game state's scene. It carries the contexts the
// game needs while a game is assigned, and the bridge hangs the game engine's
// world under its scene graph.
#pragma once

#include "Common/Engine/qGameScene.h"
#include "bridge/qZ4Common.h"

class qCCameraSceneContext;
class qCGpnSceneContext;
class qCZ4EntitySceneContext;
class qCZ4LightBlocGo;

class qCZ4GameScene : public qCGameScene
{
    qDECLARE_CLASS(qCZ4GameScene, qCGameScene, 260109225)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCZ4GameScene() = default;
    ~qCZ4GameScene() override;

    void GameAssigned() override;
    void GameClearing() override;

    // The player found post card n of the stage: the game's profile unlocks
    // it, unless a progression menu is on the game's state stack.
    void PlayerFindNewPostCard(qSZ4GameStages::EType a_eStage, unsigned int a_uPostCard);

    qCCameraSceneContext* m_pCameraSceneContext = nullptr;     // null outside a game
    qCZ4EntitySceneContext* m_pEntitySceneContext = nullptr;   // null outside a game
    qCGpnSceneContext* m_pGpnSceneContext = nullptr;           // null outside a game
    qCTVector<qCZ4LightBlocGo*> m_vpLightBlocs;                // the light blocs of the loaded levels
};
