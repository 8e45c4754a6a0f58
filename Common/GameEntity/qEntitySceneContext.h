// The entity scene context: one per scene that holds entities. It turns the
// scene's frame into a pre-update, fixed steps of 0.04 s and a post-update,
// runs the components that joined each phase, delivers the scene's messages
// and the spawners' deferred despawns after every phase, rations costly
// queries through its waiting list, and owns a spawner of its own.
#pragma once

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qSpawner.h"
#include "Common/Kernel/qScheduler.h"
#include "Common/Kernel/qWaitingList.h"

class qCEntity;
class qCEntitySettings;

class qCEntitySceneContext : public qIGameSceneContext
{
    qDECLARE_CLASS(qCEntitySceneContext, qIGameSceneContext, 244036451)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    static constexpr float c_fFixedStep = 0.04f;            // 0x3D23D70A
    static constexpr float c_fMaxFrame = 0.1f;              // times the scene's factor
    static constexpr unsigned int c_uTicketsPerUpdate = 16;
    static constexpr unsigned int c_uMaxConsecutiveGrants = 3;

    qCEntitySceneContext() = default;
    ~qCEntitySceneContext() override;

    void AddToScene(qIGameScene& a_roScene) override;
    void RemoveFromScene(qIGameScene& a_roScene) override;
    void PreGameStart() override { RegisterSpawner(m_oSpawner); }
    void PreGameUpdate(qSTime const& a_roTime) override;
    void PostGameStop() override;
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    // A game overrides it to build its own entity class; not initialised.
    virtual qCEntity* CreateNewEntity(qCEntitySettings const& a_roSettings) const;

    void RegisterSpawner(qCSpawner& a_roSpawner);           // at the front
    void UnregisterSpawner(qCSpawner& a_roSpawner);
    void PreUpdate(qSTime const& a_roTime);
    void FixStepUpdate(qSTime const& a_roTime);
    void PostUpdate(qSTime const& a_roTime);
    void ProcessDespawnRequest();                           // every registered spawner, newest first
    void LevelStart();
    void LevelPreStop();
    void LevelPostStop();

    qCScheduler& GrabPreUpdateScheduler() { return m_oPreUpdateScheduler; }
    qCScheduler& GrabStepUpdateScheduler() { return m_oStepUpdateScheduler; }
    qCScheduler& GrabPostUpdateScheduler() { return m_oPostUpdateScheduler; }
    qCWaitingList& GrabWaitingList() { return m_oWaitingList; }
    qCSpawner& GrabSpawner() { return m_oSpawner; }
    qSTime const& GetLastFrameTime() const { return m_oLastFrameTime; }

    qCMessenger* m_pMessenger = nullptr;
    qSTime m_oLastFrameTime;
    qCSpawner m_oSpawner;
    qCTNodeList<qCSpawner, 0> m_lSpawners;                  // newest first
    qCScheduler m_oPreUpdateScheduler;
    qCScheduler m_oStepUpdateScheduler;
    qCScheduler m_oPostUpdateScheduler;
    bool m_bLevelStarted = false;
    qCTCallSignal1<qCEntitySceneContext&> m_oLevelStartSignal;
    qCTCallSignal1<qCEntitySceneContext&> m_oLevelPreStopSignal;
    qCTCallSignal1<qCEntitySceneContext&> m_oLevelPostStopSignal;
    qCWaitingList m_oWaitingList;

private:
    void _AfterPhase();

    // The spawner ProcessDespawnRequest visits next: one that unregisters
    // meanwhile (with the entity whose component held it) hands it on.
    qCSpawner* m_pProcessNext = nullptr;
};
