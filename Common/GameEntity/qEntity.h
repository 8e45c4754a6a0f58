// Entities and entity settings: the settings list own component settings and
// inherit more from parent settings (nearest name wins, unnamed ones always
// come); an entity is a spawnable built from settings once they are all
// resolved, holding one component per enabled component settings, and asks
// its spawner for a deferred despawn when destroyed. Main thread only.
#pragma once

#include "Common/Engine/qGameObject.h"
#include "Common/Engine/qMessenger.h"
#include "Common/Game/qSpawner.h"
#include "Common/GameEntity/qEntityCpnt.h"
#include "Common/GameEntity/qEntityHitData.h"
#include "Common/Kernel/qStateObject.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Render/q3dGraphNode.h"

class qCEntity;
class qCEntitySceneContext;
class qCEntitySettingsGoPtr;
class qCGameNamedEvent;

class qCEntitySettings : public qCSpawnableSettings
{
    qDECLARE_CLASS(qCEntitySettings, qCSpawnableSettings, 205233578)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntitySettings() = default;
    qCEntitySettings(qCEntitySettings const&) = delete;
    qCEntitySettings& operator=(qCEntitySettings const&) = delete;
    ~qCEntitySettings() override;                           // parent pointers and own settings go

    // Parents, then own component settings, each an owned vector of objects
    // of that class; false at the first bad entry, what was read stays owned.
    bool Serialize(qISerializer& a_roSerializer) override;
    void SetGoOwner(qCGameObject* a_pOwner) override;
    qCSpawnable* NewSpawnable() override;
    qCSpawnData* NewSpawnData() override;
    void OnGameRegister() override;
    void OnPostGameRegister() override;
    void OnGameUnregister() override;

    qCTVector<qIEntityCpntSettings const*> const& GetAllEntityCpntSettings() const;
    qCTVector<qIEntityCpntSettings const*> const& GetSavableEntityCpntSettings() const;
    qCTVector<qIEntityCpntSettings const*> const& GetInheritedEntityCpntSettings() const;
    // The first own settings of the kind with the id (the first of the kind for 0), then the inherited ones when asked.
    qIEntityCpntSettings const* FindFirstEntityCpntSettings(qCHashId const& a_roId, qIMetaClass const& a_roKind,
                                                            bool a_bInherited) const;
    qIEntityCpntSettings const* FindFirstEntityCpntSettings(qCHashId const& a_roId, bool a_bInherited) const;
    void FindEntityCpntSettings(qCTVector<qIEntityCpntSettings const*>& a_rvOut, qCHashId const& a_roId,
                                qIMetaClass const& a_roKind, bool a_bInherited) const;
    void FindEntityCpntSettings(qCTVector<qIEntityCpntSettings const*>& a_rvOut, qCHashId const& a_roId,
                                bool a_bInherited) const;
    void GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const;
    bool IsAllResolved() const { return m_bAllResolved; }
    void SetCpntListDirty() { m_bCpntListDirty = true; }
    typedef qCTCall2<qCEntitySettings const&, bool> tAllResolvedCall;
    // Removes the first (or, from the end, the last) equal listener of the
    // all-resolved signal; while the signal is being called, the listeners
    // after it are still called, none twice.
    void RemoveAllResolvedListener(tAllResolvedCall const& a_roCall, bool a_bFromEnd);

    qCTCallSignal2<qCEntitySettings const&, bool> m_oAllResolvedSignal;
    bool m_bAllResolved = false;
    mutable bool m_bCpntListDirty = false;
    qCTVector<qCEntitySettingsGoPtr*> m_vpParents;                     // owned
    qCTVector<qIEntityCpntSettings*> m_vpCpntSettings;                  // owned
    mutable qCTVector<qIEntityCpntSettings const*> m_vpInheritedCpntSettings;
    mutable qCTVector<qIEntityCpntSettings const*> m_vpAllCpntSettings;
    mutable qCTVector<qIEntityCpntSettings const*> m_vpSavableCpntSettings;

private:
    // One running call of the all-resolved signal: the next listener and the
    // end (those added meanwhile wait for the next call); nested calls chain.
    struct qSAllResolvedCall
    {
        unsigned int m_uNext;
        unsigned int m_uEnd;
        qSAllResolvedCall* m_pOuter;
    };
    qSAllResolvedCall* m_pAllResolvedCall = nullptr;
    void _CallAllResolved(bool a_bResolved);
    void _BuildAllCpntList() const;
    // A parent already on the walk's path is not entered again (a cycle).
    void _BuildHeritedCpntSettingsListRec(qCEntitySettings const& a_roSettings,
                                          qCTVector<qCEntitySettings const*>& a_rvPath) const;
    bool _CheckAllResolved() const;
    bool _HasInheritanceCycle(qCTVector<qCEntitySettings const*>& a_rvPath) const;
    void _UpdateAllResolvedStatus();
    void _OnEntityModelAllResolved(qCEntitySettings const& a_roParent, bool a_bResolved);
    void _Connect(qCEntitySettingsGoPtr& a_roParent);
    void _Disconnect(qCEntitySettingsGoPtr& a_roParent);
    void _DestroyOwned();
};

class qCEntitySpawnData : public qCSpawnData
{
    qDECLARE_CLASS(qCEntitySpawnData, qCSpawnData, 45198176)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCEntitySpawnData() = default;
    qCEntitySpawnData(qCEntitySpawnData const&) = delete;
    qCEntitySpawnData& operator=(qCEntitySpawnData const&) = delete;

    // Position, direction, velocity, then the persistent data (not owned: a
    // loader's caller frees what it read; entries may be null or repeated).
    bool Serialize(qISerializer& a_roSerializer) override;
    // For a loader's caller: frees each distinct persistent data once and
    // empties the list.
    void FreeLoadedPersistentDatas();

    qCVec3 m_v3Position = qCVec3(0.0f, 0.0f, 0.0f);
    qCVec3 m_v3Direction = qCVec3(0.0f, 0.0f, 1.0f);
    qCVec3 m_v3Velocity = qCVec3(0.0f, 0.0f, 0.0f);
    qCTVector<qCEntityCpntPersistentData*> m_vpPersistentDatas;
};

class qCEntity : public qCSpawnable, public qCTStateObject<qCEntity, void, 0u>, public qSEntityBlockAllocated
{
    qDECLARE_CLASS(qCEntity, qCSpawnable, 85222487)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    typedef qCTCallQueuedSignal1<qCGameNamedEvent const&> tNamedEventSignal;
    // Re-entrant hits and named events past this many per outer call are dropped.
    static constexpr unsigned int c_uMaxQueuedEvents = tNamedEventSignal::c_uMaxQueued;

    explicit qCEntity(qCEntitySettings const& a_roSettings);
    qCEntity(qCEntity const&) = delete;
    ~qCEntity() override;

    void Init(qCSpawnData const& a_roData) override;
    void Destroy() override;
    virtual qCVec3 const& GetPosition() const { return m_v3Position; }
    virtual void SetPosition(qCVec3 const& a_v);           // signals only on a change
    virtual qCQuaternion const& GetOrientation() const { return m_qOrientation; }
    virtual void SetOrientation(qCQuaternion const& a_q);  // signals only on a change
    virtual void DebugDraw(qCImRenderer const&, qCDebugDrawInfo const&) const {}
    virtual void StateWaitForResolved(qStateEvent::EType a_eEvent);
    virtual void StateReady(qStateEvent::EType a_eEvent);
    virtual void StateDestroyed(qStateEvent::EType a_eEvent);

    qCEntitySettings const& GetEntitySettings() const { return *static_cast<qCEntitySettings const*>(m_pSettings); }
    qCVec3 const& GetVelocity() const { return m_v3Velocity; }
    void SetVelocity(qCVec3 const& a_v) { m_v3Velocity = a_v; }
    void Teleport(qCVec3 const& a_v, qCQuaternion const& a_q);     // always signals; velocity zeroed
    // Each calls its signal; one sent from inside it waits for the outer call.
    void TriggerEvent(qCGameNamedEvent const& a_roEvent);
    void OnHit(qCEntityHitData const& a_roHit);
    void DestroyEntity();                                   // a message; Destroyed on its dispatch
    // The context of the entity's scene, found at Init; null without one.
    qCEntitySceneContext* GetEntityContext() const { return m_pEntityContext; }
    float GetTimeFactor() const { return m_fTimeFactor; }
    void SetTimeFactor(float a_f) { m_fTimeFactor = a_f; }
    // Marks the entity's own code as running (a component's switch, update,
    // or a listener of its events): a despawn asked meanwhile frees nothing
    // until the outermost mark goes.
    // The count sits beside the time factor every phase hook reads; the
    // spawner's busy mark is raised only by a despawn that has to wait.
    struct qSBusy
    {
        explicit qSBusy(qCEntity* a_pEntity) : m_pEntity(a_pEntity)
        {
            if (m_pEntity)
                ++m_pEntity->m_uCpntCodeDepth;
        }
        ~qSBusy()
        {
            if (m_pEntity && --m_pEntity->m_uCpntCodeDepth == 0 && m_pEntity->m_bDespawnWaits)
            {
                m_pEntity->m_bDespawnWaits = false;
                m_pEntity->m_uBusyDepth = 0;
            }
        }
        qSBusy(qSBusy const&) = delete;
        qSBusy& operator=(qSBusy const&) = delete;
        qCEntity* const m_pEntity;
    };
    bool IsStartingCpnts() const { return m_bStartingCpnts; }
    bool IsStoppingCpnts() const { return m_bStoppingCpnts; }
    bool IsReady() const { return m_pfState == &qCEntity::StateReady; }
    bool IsWaitingForResolved() const { return m_pfState == &qCEntity::StateWaitForResolved; }
    bool IsDestroyed() const { return m_pfState == &qCEntity::StateDestroyed; }
    qCEntityCpntPersistentData* FindEntityCpntPersistentData(qIEntityCpnt const& a_roCpnt) const;
    // In creation order: of kind T, active when asked, with the id (any for 0).
    template <class T>
    T* FindFirstEntityCpntT(qCHashId const& a_roId, bool a_bOnlyActive) const
    {
        qIMetaClass const* const pKind = qCTRegisterClass<T>::ms_pMetaClass;
        for (unsigned int u = 0; u < m_vpCpnts.GetLength(); ++u)
        {
            qIEntityCpnt* const p = m_vpCpnts[u];
            if (!p->GetMetaClass()->IsKindOf(*pKind) || (a_bOnlyActive && !p->IsActivated()))
                continue;
            if (a_roId.m_uId == 0 || p->GetSettings().GetCpntId().m_uId == a_roId.m_uId)
                return static_cast<T*>(p);
        }
        return nullptr;
    }

    qCTVector<qIEntityCpnt*> m_vpCpnts;                     // owned, in creation order
    qCTVector<qCEntityCpntPersistentData*> m_vpPersistentDatas;   // not owned
    bool m_bStartingCpnts = false;
    bool m_bStoppingCpnts = false;
    qCVec3 m_v3Position = qCVec3(0.0f, 0.0f, 0.0f);
    qCVec3 m_v3Velocity = qCVec3(0.0f, 0.0f, 0.0f);
    qCQuaternion m_qOrientation = qCQuaternion::Identity;
    qCBasic3dGraphNode m_oNode;
    qCTCallSignal1<qCVec3 const&> m_oPositionChangedSignal;
    qCTCallSignal1<qCQuaternion const&> m_oOrientationChangedSignal;
    qCTCallSignal1<qCEntity&> m_oTeleportSignal;
    float m_fTimeFactor = 1.0f;
    unsigned int m_uCpntCodeDepth = 0;                      // qSBusy marks on the stack
    bool m_bDespawnWaits = false;                           // destroyed while marked: the spawner waits
    tEntityHitSignal m_oHitSignal;
    tNamedEventSignal m_oNamedEventSignal;
    qCTCallSignal1<qCEntity&> m_oDestroySignal;
    qCMessageRelay m_oMessageRelay;

private:
    void _OnEntitySettingsAllResolved(qCEntitySettings const& a_roSettings, bool a_bResolved);
    void _OnDestructionMsg(qCNativeUnion const&);
    void _CreateCpnts();
    void _DestroyCpnts();
    void _ActivateCpnts();
    void _StopAllCpnts();

    qCEntitySceneContext* m_pEntityContext = nullptr;
    unsigned int m_uAllResolvedJoins = 0;                   // Init calls whose listener Destroy has not removed
};

template <class T>
T* qCEntityCpntPicker::GetCpntT(qCEntity& a_roEntity) const
{
    qCHashId const& roId = GetHashId();
    if (!m_bEmptyIsFirstFound && roId.m_uId == 0)
        return nullptr;
    return a_roEntity.FindFirstEntityCpntT<T>(roId, false);
}
