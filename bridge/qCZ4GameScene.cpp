// The scene of play: its contexts come with the game and go with it.
#include "bridge/qCZ4GameScene.h"

#include "Common/Game/qCameraSceneContext.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/Reflection/qIcons.h"
#include "bridge/qCZ4EntitySceneContext.h"
#include "bridge/qCZ4Game.h"
#include "bridge/qCZ4GameZoneSettingGo.h"

// Builds the set of contexts a scene of play needs when a game is assigned, and takes it down when
// the game leaves. GameAssigned creates each context through its meta-class, adds it to the scene
// and keeps a pointer, then hands the finished scene to the game. GameClearing runs the other way:
// the game lets go first, then the contexts are destroyed in reverse order of creation. Post cards
// found during play pass through the scene to the game's profile.
qIMPLEMENT_CLASS(qCZ4GameScene);

void qCZ4GameScene::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Zorb game scene"_qs);
    // Leaves the meta-class without a copy-construct function, so it has none to copy a scene
    // with.
    a_roMetaClass.m_pfCopyConstruct = nullptr;
}

// Only the list is emptied; the light blocs it points to are not destroyed here.
qCZ4GameScene::~qCZ4GameScene() { m_vpLightBlocs.Clear(); }

void qCZ4GameScene::GameAssigned()
{
    // The camera context first: the others' objects may look for it.
    m_pCameraSceneContext = qCTRegisterClass<qCCameraSceneContext>::MetaClass()->CreateObjectPtrT<qCCameraSceneContext>();
    AddSceneContext(*m_pCameraSceneContext);
    m_pEntitySceneContext = qCTRegisterClass<qCZ4EntitySceneContext>::MetaClass()->CreateObjectPtrT<qCZ4EntitySceneContext>();
    AddSceneContext(*m_pEntitySceneContext);
    m_pGpnSceneContext = qCTRegisterClass<qCGpnSceneContext>::MetaClass()->CreateObjectPtrT<qCGpnSceneContext>();
    AddSceneContext(*m_pGpnSceneContext);
    // Each root id is tied to a name under which positioning data can hang; the ids lie a thousand
    // apart.
    m_pGpnSceneContext->AddGpnRootCustomId(1000, "Hero"_qs, 0, nullptr);
    m_pGpnSceneContext->AddGpnRootCustomId(2000, "Enemy"_qs, 0, nullptr);
    m_pGpnSceneContext->AddGpnRootCustomId(3000, "Bonus"_qs, 0, nullptr);
    m_pGpnSceneContext->AddGpnRootCustomId(4000, "Shop"_qs, 0, nullptr);
    // Last, because the game receives a scene whose three contexts are already in place. With no
    // game, or one of another class, the contexts are still made and only this step is skipped.
    if (qCZ4Game* const pGame = dynamic_cast<qCZ4Game*>(GetGame()))
        pGame->SetupGameScene(*this);
}

void qCZ4GameScene::GameClearing()
{
    // The game is told only when this scene is the one it currently holds, so clearing another
    // scene leaves the game's own set-up alone.
    if (qCZ4Game* const pGame = dynamic_cast<qCZ4Game*>(GetGame()); pGame && pGame->GetGameScene() == this)
        pGame->ClearGameScene();
    // Reverse of the creation order, so the camera context outlives the two that may look for it.
    // The null tests and resets make a second call do nothing.
    if (m_pGpnSceneContext)
        DestroySceneContext(*m_pGpnSceneContext);
    m_pGpnSceneContext = nullptr;
    if (m_pEntitySceneContext)
        DestroySceneContext(*m_pEntitySceneContext);
    m_pEntitySceneContext = nullptr;
    if (m_pCameraSceneContext)
        DestroySceneContext(*m_pCameraSceneContext);
    m_pCameraSceneContext = nullptr;
}

void qCZ4GameScene::PlayerFindNewPostCard(qSZ4GameStages::EType a_eStage, unsigned int a_uPostCard)
{
    qCZ4Game* const pGame = dynamic_cast<qCZ4Game*>(GetGame());
    // While a progression menu is anywhere on the stack the find is dropped, not queued for later.
    if (!pGame || pGame->GrabStack().FindTopMost(*qCTRegisterClass<qCZ4ProgressionMenuGs>::MetaClass()))
        return;
    pGame->GrabProfile().UnlockPostCard(static_cast<unsigned int>(a_eStage), a_uPostCard);
}
