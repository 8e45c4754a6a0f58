// The spawning core: a spawner owns the objects made at run time from
// spawnable settings, newest first. An object leaves at once or on request,
// when the owner processes the requests at a safe point of its frame. A
// request never outlives its object, and a spawner destroyed with objects
// left despawns them. Main thread only.
#pragma once

#include "Common/Containers/qNodeList.h"
#include "Common/Engine/qGoPtr.h"
#include "Common/Serialization/qSerializable.h"

class qCGameObject;
class qCGameScene;
class qCSpawner;
class qCSpawnableSettings;

// What one spawn needs (where to appear...); the base carries nothing.
class qCSpawnData : public qISerializable
{
    qDECLARE_CLASS(qCSpawnData, qISerializable, 205152173)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }
};

class qCSpawnable : public qCTNodeListNode<qCSpawnable, 0>
{
    qDECLARE_VIRTUAL_CLASS(qCSpawnable, qCNullClass, 205152170)
    virtual unsigned int GetClassId() const { return c_uClassId; }

    explicit qCSpawnable(qCSpawnableSettings* a_pSettings) : m_pSettings(a_pSettings) {}
    qCSpawnable(qCSpawnable const&) = delete;
    virtual ~qCSpawnable() = default;

    virtual void Init(qCSpawnData const&) {}
    virtual void Destroy() {}
    // Asks its spawner; an object that belongs to none is left alone.
    void Despawn(bool a_bImmediate);

    qCGameScene* m_pScene = nullptr;                    // the spawner's, while spawned
    qCSpawner* m_pSpawner = nullptr;                    // cleared first thing when despawned
    qCSpawnableSettings* m_pSettings;                   // not owned
    // Not 0 while the object's own code is on the stack, kept by the object
    // (it may raise it only when it is destroyed): one despawned at once from
    // inside that code is destroyed then, and freed once the code has returned.
    unsigned int m_uBusyDepth = 0;
};

class qCSpawnableSettings : public qISerializable, public qCGoPtrOwnerRelay
{
    qDECLARE_CLASS(qCSpawnableSettings, qISerializable, 205152176)
    static void StaticConstructor(qCMetaClass& a_roMetaClass);
    unsigned int GetClassId() const override { return c_uClassId; }

    qCSpawnableSettings() = default;
    qCSpawnableSettings(qCSpawnableSettings const&) = delete;

    bool Serialize(qISerializer& a_roSerializer) override { return qISerializable::Serialize(a_roSerializer); }
    virtual void SetGoOwner(qCGameObject* a_pOwner);    // pointers held by the settings resolve through it
    virtual qCSpawnable* NewSpawnable();                // unlinked, no spawner, no scene
    virtual qCSpawnData* NewSpawnData();
    virtual void OnGameRegister() {}
    virtual void OnPostGameRegister() {}
    virtual void OnGameUnregister() {}

    qCGameObject* m_pGoOwner = nullptr;                 // not owned
};

class qCSpawner : public qCTNodeListNode<qCSpawner, 0>
{
    qDECLARE_CLASS(qCSpawner, qCNullClass, 205236841)

    qCSpawner() = default;
    qCSpawner(qCSpawner const&) = delete;
    qCSpawner& operator=(qCSpawner const&) = delete;
    // Despawns what is left, newest first. Busy ones left go to the spawner
    // despawning this one's owner, if any, else wait for any spawner's next
    // processing or DespawnAll.
    ~qCSpawner();

    // Linked at the head, counted, bound to this spawner, then Init.
    void AddSpawnableObject(qCSpawnable& a_roObject, qCSpawnData const& a_roData);
    qCSpawnable* SpawnObject(qCSpawnableSettings& a_roSettings, qCSpawnData const& a_roData);
    // At once, or queued for the next ProcessDespawnRequest (a queued object is not queued twice).
    void AskDespawn(qCSpawnable& a_roObject, bool a_bImmediate);
    // The requests present when it starts, in order; those made meanwhile
    // (by a Destroy hook) are dropped.
    void ProcessDespawnRequest();
    // Unbound, unlinked, Destroy, scene cleared, destroyed and freed; its
    // pending requests go with it. A busy object keeps its scene and waits,
    // destroyed but not freed, for the next processing or DespawnAll.
    void DespawnObject(qCSpawnable& a_roObject);
    void DespawnAll();                                  // newest first, then the requests dropped
    bool IsEmpty() const { return m_oSpawned.IsEmpty(); }
    bool IsNotEmpty() const { return !IsEmpty(); }
    unsigned int ComputeSpawned() const { return m_oSpawned.GetLength(); }
    unsigned int GetPendingCount() const { return m_vpDespawnRequests.GetLength(); }

    qCGameScene* m_pScene = nullptr;                    // set by the owner
    qCTNodeList<qCSpawnable, 0> m_oSpawned;             // newest first

private:
    qCTVector<qCSpawnable*> m_vpDespawnRequests;        // in request order
    qCTVector<qCSpawnable*> m_vpProcessing;             // the requests being carried out; null once gone
    bool m_bProcessing = false;
    qCTVector<qCSpawnable*> m_vpParked;                 // despawned while busy, not yet freed

    void _FreeParked();                                 // the idle ones, and idle orphans
};
