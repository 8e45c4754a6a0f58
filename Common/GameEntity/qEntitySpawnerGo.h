// The entity spawner: a level object that owns one entity's settings and the
// persistent data of its components, spawns the entity at its initial place
// while it wants one and its sector is enabled, and saves what must outlive
// the entity (the request, the persistent data) in its state. Main thread only.
#pragma once

#include "Common/Engine/qGameCall.h"
#include "Common/Engine/qGoStateBuffer.h"
#include "Common/Game/qPositionedGo.h"
#include "Common/Game/qSpawner.h"
#include "Common/GameEntity/qEntity.h"

class qCEntitySceneContext;
class qCEntitySectorGo;

class qCEntitySpawnerGoState : public qIGoState
{
    qDECLARE_CLASS(qCEntitySpawnerGoState, qIGoState, 225021985)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntitySpawnerGoState() = default;
    // The flags and the common part of each persistent data.
    qCEntitySpawnerGoState(qCEntitySpawnerGoState const& a_roOther);
    qCEntitySpawnerGoState& operator=(qCEntitySpawnerGoState const& a_roOther);
    ~qCEntitySpawnerGoState() override { Clear(); }

    // Both flags, then the owned persistent data; false at the first bad one.
    bool Serialize(qISerializer& a_roSerializer) override;
    void Clear();

    bool m_bResetOnLoad = false;
    bool m_bSpawnRequested = true;
    qCTVector<qCEntityCpntPersistentData*> m_vPersistentDatas;     // owned

private:
    void _CopyFrom(qCEntitySpawnerGoState const& a_roOther);
};

class qCEntitySpawnerGo : public qCPosRotGo
{
    qDECLARE_CLASS(qCEntitySpawnerGo, qCPosRotGo, 221923192)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntitySpawnerGo();
    qCEntitySpawnerGo(qCEntitySpawnerGo const&) = delete;
    ~qCEntitySpawnerGo() override;

    // After the position part: reset-on-load, reserved, sector, settings,
    // spawn-on-start, starting persistent data, destroyed calls.
    bool Serialize(qISerializer& a_roSerializer) override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const override;
    void GameStart() override;
    void GameStop() override;
    void SetVisible(bool a_b) override { qCGameObject::SetVisible(a_b); }
    void DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const override;
    void GetWorldOBox(qCOBox3&) const override {}
    qIMetaClass const* GetGoStateType() const override;
    void SaveGoState(qIGoState& a_roState) const override;
    // A state of another class is ignored.
    void LoadGoState(qIGoState const& a_roState) override;
    void GetSubOjectsIds(qCTVector<int>& a_rvOut) const override;
    qISerializable* GetSubOjectFromId(int a_iId) const override;
    bool GetSubObjectName(int a_iId, qCTString<char>& a_rsOut) const override;
    void SetInitialPos(qCVec3 const& a_v) override { qCPosRotGo::SetInitialPos(a_v); }
    void SetInitialRot(qCQuaternion const& a_q) override { qCPosRotGo::SetInitialRot(a_q); }

    // Ignores the request and the sector; null while the settings are unresolved.
    qCEntity* Spawn();
    // Always of the spawner's own settings, whatever is passed; null in a
    // scene without an entity context.
    qCEntity* SpawnEntity(qCEntitySettings const& a_roSettings);
    void Despawn();                                             // the destroyed calls run
    qCEntity* Respawn();                                        // the request stays false

    void Sc_Spawn();
    void Sc_Despawn();
    bool Sc_IsSpawned() const { return m_pEntity != nullptr; }

    // Editing: owned from now on, registered at once.
    void _AddStartingPersistentData(qCEntityCpntPersistentData& a_roData);
    void _RemoveStartingPersistentData(unsigned int a_uIndex);
    void _ResetEntity(qIGoState const* a_pState);
    void _ApplyStartingState();
    void _ApplyGoState(qIGoState const& a_roState);

    qCEntitySettings& GrabEntitySettings() { return m_oEntitySettings; }
    qCEntity* GetEntity() const { return m_pEntity; }
    bool IsSpawnRequested() const { return m_bSpawnRequested; }
    bool IsSectorEnabled() const { return m_bSectorEnabled; }

    bool m_bResetOnLoad = false;
    bool m_bReserved = false;
    qCTGoPtr<qCEntitySectorGo> m_oEntitySector;
    qCEntitySettings m_oEntitySettings;
    bool m_bSpawnOnStart = true;
    qCTVector<qCEntityCpntPersistentData*> m_vStartingPersistentDatas;  // owned
    qCGameCallSignal m_oOnEntityDestroyed;

    qCSpawner m_oSpawner;
    qCEntity* m_pEntity = nullptr;
    bool m_bSpawnRequested = false;
    bool m_bSectorEnabled = true;
    qCTVector<qCEntityCpntPersistentData*> m_vPersistentDatas;          // owned

private:
    void _OnEntityDestroyed(qCEntity& a_roEntity);
    void _OnEntitySectorEnable(qCEntitySectorGo& a_roSector, bool a_bEnabled);
    // Without the destroyed calls: the callback leaves the entity first.
    void _DespawnQuietly();
    void _ClearPersistentDatas();
    void _ClearStartingPersistentDatas();
    void _AddRequiredPersistentDatas(qCEntitySettings const& a_roSettings);

    qCEntitySceneContext* m_pSpawnerContext = nullptr;          // where the spawner is listed
};
