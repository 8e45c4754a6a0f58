// The spawner, its spawnables, their settings and spawn data.
#include "Common/Game/qSpawner.h"

#include "Common/Engine/qGameObject.h"

qIMPLEMENT_CLASS(qCSpawnData);
qIMPLEMENT_CLASS(qCSpawnable);
qIMPLEMENT_CLASS(qCSpawnableSettings);
qIMPLEMENT_CLASS(qCSpawner);

void qCSpawnData::StaticConstructor(qCMetaClass& a_roMetaClass) { a_roMetaClass.SetLabel("Spawn Data"_qs); }

void qCSpawnable::Despawn(bool a_bImmediate)
{
    if (m_pSpawner)
        m_pSpawner->AskDespawn(*this, a_bImmediate);
}

void qCSpawnableSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Spawnable Settings"_qs);
}

void qCSpawnableSettings::SetGoOwner(qCGameObject* a_pOwner)
{
    m_pGoOwner = a_pOwner;
    m_pActualOwner = a_pOwner;
}

qCSpawnable* qCSpawnableSettings::NewSpawnable() { return new qCSpawnable(this); }

qCSpawnData* qCSpawnableSettings::NewSpawnData() { return new qCSpawnData(); }

namespace qSpawnerLocal
{
// The spawner whose DespawnObject is running an object's Destroy: a spawner
// that goes meanwhile (a component of that object holding it) hands it the
// objects it still holds busy, to be freed at its safe points.
qCSpawner* g_pDespawning = nullptr;

// Busy objects of spawners that went outside any despawn: freed by the next
// processing or DespawnAll of any spawner that finds them idle (the level's
// end despawns all). Made once and never destroyed.
qCTVector<qCSpawnable*>& Orphans()
{
    static qCTVector<qCSpawnable*>* const s_pOrphans = new qCTVector<qCSpawnable*>();
    return *s_pOrphans;
}

// Taken out before the delete: a destructor that despawns through a spawner
// may park or free others meanwhile.
void FreeIdle(qCTVector<qCSpawnable*>& a_rv)
{
    for (unsigned int u = 0; u < a_rv.GetLength();)
    {
        qCSpawnable* const p = a_rv[u];
        if (p->m_uBusyDepth != 0)
        {
            ++u;
            continue;
        }
        a_rv.Remove(u);
        delete p;
    }
}
} // namespace qSpawnerLocal

qCSpawner::~qCSpawner()
{
    DespawnAll();
    qCSpawner* const pHeir = qSpawnerLocal::g_pDespawning != this ? qSpawnerLocal::g_pDespawning : nullptr;
    qCTVector<qCSpawnable*>& rvTo = pHeir ? pHeir->m_vpParked : qSpawnerLocal::Orphans();
    for (unsigned int u = 0; u < m_vpParked.GetLength(); ++u)
        rvTo.AddParam(m_vpParked[u]);
    m_vpParked.Clear();
    m_vpDespawnRequests.Clear();
    m_vpProcessing.Clear();
}

void qCSpawner::AddSpawnableObject(qCSpawnable& a_roObject, qCSpawnData const& a_roData)
{
    a_roObject.m_pScene = m_pScene;
    m_oSpawned.AddFirst(a_roObject);
    a_roObject.m_pSpawner = this;
    a_roObject.Init(a_roData);
}

qCSpawnable* qCSpawner::SpawnObject(qCSpawnableSettings& a_roSettings, qCSpawnData const& a_roData)
{
    qCSpawnable* const p = a_roSettings.NewSpawnable();
    AddSpawnableObject(*p, a_roData);
    return p;
}

void qCSpawner::AskDespawn(qCSpawnable& a_roObject, bool a_bImmediate)
{
    if (a_roObject.m_pSpawner != this)
        return;
    if (a_bImmediate)
        DespawnObject(a_roObject);
    else if (!m_vpDespawnRequests.Find(&a_roObject, nullptr))
        m_vpDespawnRequests.AddParam(&a_roObject);
}

void qCSpawner::ProcessDespawnRequest()
{
    // A Destroy hook that processes again finds nothing of its own to do:
    // what it asked for is dropped at the end of this run.
    if (m_bProcessing)
        return;
    _FreeParked();
    m_bProcessing = true;
    m_vpProcessing.Clear();
    for (unsigned int u = 0; u < m_vpDespawnRequests.GetLength(); ++u)
        m_vpProcessing.AddParam(m_vpDespawnRequests[u]);
    m_vpDespawnRequests.Clear();
    for (unsigned int u = 0; u < m_vpProcessing.GetLength(); ++u)
        if (qCSpawnable* const p = m_vpProcessing[u])
            DespawnObject(*p);
    m_vpProcessing.Clear();
    m_vpDespawnRequests.Clear();
    m_bProcessing = false;
}

void qCSpawner::DespawnObject(qCSpawnable& a_roObject)
{
    // No request may reach the object once it is freed.
    while (m_vpDespawnRequests.FindAndRemove(&a_roObject))
    {
    }
    for (unsigned int u = 0; u < m_vpProcessing.GetLength(); ++u)
        if (m_vpProcessing[u] == &a_roObject)
            m_vpProcessing[u] = nullptr;
    a_roObject.m_pSpawner = nullptr;
    m_oSpawned.Remove(a_roObject);
    qCSpawner* const pOuter = qSpawnerLocal::g_pDespawning;
    qSpawnerLocal::g_pDespawning = this;
    a_roObject.Destroy();
    qSpawnerLocal::g_pDespawning = pOuter;
    // Asked from inside the object's own code (a component despawning its
    // own entity): freeing it now would pull that code's object away.
    if (a_roObject.m_uBusyDepth != 0)
    {
        m_vpParked.AddParam(&a_roObject);
        return;
    }
    a_roObject.m_pScene = nullptr;
    delete &a_roObject;
}

void qCSpawner::DespawnAll()
{
    while (!m_oSpawned.IsEmpty())
        DespawnObject(*m_oSpawned.GetFirst());
    m_vpDespawnRequests.Clear();
    _FreeParked();
}

void qCSpawner::_FreeParked()
{
    qSpawnerLocal::FreeIdle(m_vpParked);
    if (qSpawnerLocal::Orphans().GetLength() != 0)
        qSpawnerLocal::FreeIdle(qSpawnerLocal::Orphans());
}
