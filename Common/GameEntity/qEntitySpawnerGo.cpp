// The entity spawner game object and its state record.
#include "Common/GameEntity/qEntitySpawnerGo.h"

#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameScene.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/GameEntity/qEntitySectorGo.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Math/qImDrawOpt.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Keeps at most one current entity for a placed spawner object and decides when it exists. Two
// flags drive it: a spawn request, set from the start option, a script call or a loaded state, and
// the enabled state of an optional sector. _ResetEntity is the common path for game start, loading
// and script spawning: it removes the old entity, rebuilds or restores the component records, then
// spawns if both flags hold. The records belong to the spawner and are passed to the entity by
// pointer, so the entity must go before they do. The state class carries the request and copies of
// the records between save and load.
qIMPLEMENT_CLASS(qCEntitySpawnerGoState);
qIMPLEMENT_CLASS(qCEntitySpawnerGo);

namespace qEntitySpawnerGoLocal
{
// The common part only (id, activation, owner), as the common class.
qCEntityCpntPersistentData* NewCommonCopy(qCEntityCpntPersistentData const& a_roSource)
{
    // The result has the common class even when the source is of a derived one, so derived fields
    // are dropped. The caller owns it; the vectors that receive it free it through DestroyAll.
    qCEntityCpntPersistentData* const p =
        qCTRegisterClass<qCEntityCpntPersistentData>::MetaClass()->CreateObjectPtrT<qCEntityCpntPersistentData>();
    p->m_oCpntId = a_roSource.m_oCpntId;
    p->m_bActivated = a_roSource.m_bActivated;
    p->m_pGoOwner = a_roSource.m_pGoOwner;
    return p;
}

void DestroyAll(qCTVector<qCEntityCpntPersistentData*>& a_rv)
{
    // Null entries are tolerated. The vector is emptied afterwards so that no pointer to a
    // destroyed object stays behind.
    for (unsigned int u = 0; u < a_rv.GetLength(); ++u)
        if (a_rv[u])
            qISerializer::_DestroyObject(a_rv[u]);
    a_rv.Clear();
}

// Saving writes the vector as it is; loading adds owned objects of the class (or derived).
bool SerializeOwned(qISerializer& a_roSerializer, qCTVector<qCEntityCpntPersistentData*>& a_rv)
{
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qCEntityCpntPersistentData*>>::Serialize(a_roSerializer, a_rv, "");
    // Frees what the vector owned before loading; otherwise a second load into the same object
    // would leak the old records or append to them.
    DestroyAll(a_rv);
    return qTLoadOwnedVector(a_roSerializer, a_rv);
}
} // namespace qEntitySpawnerGoLocal

// ------------------------------------------------------------------- state

void qCEntitySpawnerGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel(" Entity Spawner State"_qs);
}

qCEntitySpawnerGoState::qCEntitySpawnerGoState(qCEntitySpawnerGoState const& a_roOther) : qIGoState(a_roOther)
{
    _CopyFrom(a_roOther);
}

qCEntitySpawnerGoState& qCEntitySpawnerGoState::operator=(qCEntitySpawnerGoState const& a_roOther)
{
    // Without this guard a self-assignment would destroy the records in Clear before they could be
    // copied.
    if (this != &a_roOther)
    {
        Clear();
        _CopyFrom(a_roOther);
    }
    return *this;
}

void qCEntitySpawnerGoState::_CopyFrom(qCEntitySpawnerGoState const& a_roOther)
{
    // Appends to m_vPersistentDatas without emptying it, so the target must start empty: the copy
    // constructor has a fresh vector and operator= calls Clear first. Null source entries are
    // skipped, which can make the copy shorter than its source.
    m_bResetOnLoad = a_roOther.m_bResetOnLoad;
    m_bSpawnRequested = a_roOther.m_bSpawnRequested;
    for (unsigned int u = 0; u < a_roOther.m_vPersistentDatas.GetLength(); ++u)
        if (qCEntityCpntPersistentData const* const p = a_roOther.m_vPersistentDatas[u])
            m_vPersistentDatas.AddParam(qEntitySpawnerGoLocal::NewCommonCopy(*p));
}

bool qCEntitySpawnerGoState::Serialize(qISerializer& a_roSerializer)
{
    // The order of the fields is the stored layout, so saving and loading must keep it. The &&
    // chain stops at the first failure, leaving the later fields untouched.
    return qIGoState::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_bResetOnLoad, "")
           && a_roSerializer.Serialize(m_bSpawnRequested, "") && qEntitySpawnerGoLocal::SerializeOwned(a_roSerializer, m_vPersistentDatas);
}

// Frees the records but leaves both flags as they are; callers that reuse the object set those
// themselves.
void qCEntitySpawnerGoState::Clear() { qEntitySpawnerGoLocal::DestroyAll(m_vPersistentDatas); }

// ----------------------------------------------------------------- spawner

void qCEntitySpawnerGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Entity Spawner"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/24-em-down.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameEntity::GameEntityCategory());
    qTRegisterMethod(a_roMetaClass, &qCEntitySpawnerGo::Sc_Spawn, 8106, "Sc_Spawn"_qs);
    qTRegisterMethod(a_roMetaClass, &qCEntitySpawnerGo::Sc_Despawn, 8107, "Sc_Despawn"_qs);
    qTRegisterMethod(a_roMetaClass, &qCEntitySpawnerGo::Sc_IsSpawned, 8108, "Sc_IsSpawned"_qs);
}

qCEntitySpawnerGo::qCEntitySpawnerGo()
    : m_oEntitySector(this, static_cast<qCEntitySectorGo*>(nullptr), qSGoPtrContext::Default), m_oOnEntityDestroyed(*this)
{
    SetGameUpdatable(true);
}

qCEntitySpawnerGo::~qCEntitySpawnerGo()
{
    // The spawner member despawns what is left first; then nothing refers to the data.
    m_oSpawner.DespawnAll();
    m_pEntity = nullptr;
    _ClearPersistentDatas();
    _ClearStartingPersistentDatas();
}

bool qCEntitySpawnerGo::Serialize(qISerializer& a_roSerializer)
{
    // The base part comes first and the order is the stored layout. The starting records are
    // stored here, while the working ones in m_vPersistentDatas are not: _ApplyStartingState
    // builds those from the settings and the starting records.
    return qCPosRotGo::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_bResetOnLoad, "")
           && a_roSerializer.Serialize(m_bReserved, "") && m_oEntitySector.Serialize(a_roSerializer, "")
           && a_roSerializer.Serialize(m_oEntitySettings, "") && a_roSerializer.Serialize(m_bSpawnOnStart, "")
           && qEntitySpawnerGoLocal::SerializeOwned(a_roSerializer, m_vStartingPersistentDatas)
           && m_oOnEntityDestroyed.Serialize(a_roSerializer, "");
}

void qCEntitySpawnerGo::OnGameRegister()
{
    qCPosRotGo::OnGameRegister();
    qCGameScene* const pScene = GetScene();
    if (pScene)
        m_oOnEntityDestroyed.OnGameRegister(*pScene);
    // A spawner without a sector counts as enabled. OnPostGameRegister replaces this value when a
    // sector is found.
    m_bSectorEnabled = true;
    m_oSpawner.m_pScene = pScene;
    // Without an entity context the spawner is listed nowhere and spawns nothing.
    m_pSpawnerContext = pScene ? qGetEntityContext(*pScene) : nullptr;
    if (m_pSpawnerContext)
        m_pSpawnerContext->RegisterSpawner(m_oSpawner);
    m_oEntitySettings.SetGoOwner(this);
    m_oEntitySettings.OnGameRegister();
    for (unsigned int u = 0; u < m_vStartingPersistentDatas.GetLength(); ++u)
    {
        // The owner is set before registration, the same order as in _AddStartingPersistentData.
        m_vStartingPersistentDatas[u]->SetGoOwner(*this);
        m_vStartingPersistentDatas[u]->OnGameRegister();
    }
}

void qCEntitySpawnerGo::OnPostGameRegister()
{
    qCPosRotGo::OnPostGameRegister();
    // A pointer already resolving is told that the scene changed; otherwise a first resolution is
    // tried. Either way bFound tells whether a sector is there to subscribe to.
    bool const bFound = m_oEntitySector.IsResolving()
                            ? m_oEntitySector.SceneChanged()
                            : m_oEntitySector._TryToResolve(qSGoPtrResolvingChangeReason::Registration) != nullptr;
    if (bFound)
        if (qCEntitySectorGo* const pSector = m_oEntitySector.Get())
        {
            pSector->m_oOnEnable.Add(this, &qCEntitySpawnerGo::_OnEntitySectorEnable);
            // Reads the present state at once, so a sector that is already disabled holds back the
            // spawn in GameStart without waiting for a signal.
            m_bSectorEnabled = pSector->IsEnabled();
        }
    m_oEntitySettings.OnPostGameRegister();
    for (unsigned int u = 0; u < m_vStartingPersistentDatas.GetLength(); ++u)
        m_vStartingPersistentDatas[u]->OnPostGameRegister();
    m_oOnEntityDestroyed.OnPostGameRegister();
}

void qCEntitySpawnerGo::OnGameUnregister()
{
    qCPosRotGo::OnGameUnregister();
    // The destruction queues the destroyed calls; the signal's unregistration below drops them.
    m_oSpawner.DespawnAll();
    m_pEntity = nullptr;
    _ClearPersistentDatas();
    // The handler must be removed while the sector pointer still resolves, so this comes before
    // Unresolve below. The call object is rebuilt from the same target and method to identify the
    // one added in OnPostGameRegister.
    if (qCEntitySectorGo* const pSector = m_oEntitySector.Get())
        pSector->m_oOnEnable.Remove(qCTCall2<qCEntitySectorGo&, bool>(this, &qCEntitySpawnerGo::_OnEntitySectorEnable));
    m_oEntitySettings.OnGameUnregister();
    m_oEntitySector.Unresolve();
    for (unsigned int u = 0; u < m_vStartingPersistentDatas.GetLength(); ++u)
        m_vStartingPersistentDatas[u]->OnGameUnregister();
    // Uses the context remembered at registration, so the spawner leaves the same list it joined.
    // The pointer is null when no context was found, and then there is nothing to leave.
    if (m_pSpawnerContext)
        m_pSpawnerContext->UnregisterSpawner(m_oSpawner);
    m_pSpawnerContext = nullptr;
    m_oSpawner.m_pScene = nullptr;
    m_oOnEntityDestroyed.OnGameUnregister();
}

void qCEntitySpawnerGo::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCPosRotGo::GameCheck(a_eType, a_roReport);
    if (a_eType == 0)
    {
        qWarnIfGoPtrNotFound(a_roReport, m_oEntitySector, "Entity sector"_qs, 0, this);
        // An entity that is neither ready nor destroyed is stuck in between, which is reported as
        // an error.
        if (m_pEntity && !m_pEntity->IsReady() && !m_pEntity->IsDestroyed())
        {
            qCTString<char> s;
            qStringBlindFormat(s, "Entity {} is unresolved", GetGoName());
            a_roReport.AddEntry(qSGameReportLevel::Error, s, 0, this);
        }
    }
    m_oEntitySettings.GameCheck(a_eType, a_roReport);
    m_oOnEntityDestroyed.GameCheck(a_eType, a_roReport, this);
}

void qCEntitySpawnerGo::GameStart()
{
    qCPosRotGo::GameStart();
    // Settings resolved later are not watched: only a later spawn call gives an entity.
    if (m_oEntitySettings.IsAllResolved())
        _ResetEntity(nullptr);
}

void qCEntitySpawnerGo::GameStop()
{
    qCPosRotGo::GameStop();
    // Quiet, so stopping the game does not run _OnEntityDestroyed and is not announced as the
    // death of the entity.
    _DespawnQuietly();
}

void qCEntitySpawnerGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGameObject::DebugDraw(a_roRenderer, a_roInfo);
    qIMetaClass const& roEntityClass = *qCTRegisterClass<qCEntity>::ms_pMetaClass;
    // Walks the spawner's linked list rather than using m_pEntity. The list holds general
    // spawnables, so the class is checked before the cast.
    for (qCSpawnable* p = m_oSpawner.m_oSpawned.GetFirst(); !qCTNodeList<qCSpawnable, 0>::IsEnd(p); p = p->GetNext())
        if (p->GetMetaClass()->IsKindOf(roEntityClass))
            static_cast<qCEntity*>(p)->DebugDraw(a_roRenderer, a_roInfo);
    bool const bHighlighted = a_roInfo.m_bEmphasis || a_roInfo.m_bSecondaryEmphasis;
    qCImDrawOpt const oOptions(bHighlighted ? a_roInfo.m_cColor : qColors::DarkRed);
    qCVec3 const v = GetPos();
    qCQuaternion const q = GetRot();
    qCVec3 const vAt = q.ComputeAt(), vUp = q.ComputeUp(), vRight = q.ComputeRight();
    a_roRenderer.DrawSphere(v, 0.2f, oOptions);
    // Three lines of length 1 centred on the position show the axes: each runs 0.5 to either side.
    // The arrow below marks the forward direction, which is also the direction given to a spawned
    // entity if the object has not been turned since.
    a_roRenderer.DrawLine(v - vAt * 0.5f, v + vAt * 0.5f, oOptions);
    a_roRenderer.DrawLine(v - vUp * 0.5f, v + vUp * 0.5f, oOptions);
    a_roRenderer.DrawLine(v - vRight * 0.5f, v + vRight * 0.5f, oOptions);
    a_roRenderer.DrawCircle(v, 0.4f, vUp, oOptions);
    a_roRenderer.DrawArrow(v, v + vAt, 0.3f, oOptions);
    // Links the spawner to its sector, orange while the sector is enabled and gray while it is
    // not.
    if (qCEntitySectorGo const* const pSector = m_oEntitySector.Get())
        a_roRenderer.DrawLine(v, pSector->GetPos(), qCImDrawOpt(pSector->IsEnabled() ? qColors::Orange : qColors::Gray));
}

qIMetaClass const* qCEntitySpawnerGo::GetGoStateType() const { return qCTRegisterClass<qCEntitySpawnerGoState>::ms_pMetaClass; }

void qCEntitySpawnerGo::SaveGoState(qIGoState& a_roState) const
{
    qCEntitySpawnerGoState& ro = static_cast<qCEntitySpawnerGoState&>(a_roState);
    // A save reuses its record: copies of an earlier save must not stay in front.
    ro.Clear();
    ro.m_bResetOnLoad = m_bResetOnLoad;
    // With this flag set nothing else needs saving, because _ApplyGoState tests it first and then
    // rebuilds the starting state without reading the request or the records.
    if (m_bResetOnLoad)
        return;
    ro.m_bSpawnRequested = m_bSpawnRequested;
    // Whole copies through the stored form: derived fields (hit points, seeds) included.
    for (unsigned int u = 0; u < m_vPersistentDatas.GetLength(); ++u)
    {
        qISerializable* pCopy = nullptr;
        // A record that cannot be cloned is left out, so the saved list may be shorter than the
        // live one; _ApplyGoState checks the lengths before pairing entries by index.
        if (!qISerializable::CloneObject(*m_vPersistentDatas[u], pCopy) || !pCopy)
            continue;
        qCEntityCpntPersistentData* const pData = static_cast<qCEntityCpntPersistentData*>(pCopy);
        pData->m_pGoOwner = m_vPersistentDatas[u]->m_pGoOwner;
        ro.m_vPersistentDatas.AddParam(pData);
    }
}

void qCEntitySpawnerGo::LoadGoState(qIGoState const& a_roState)
{
    // This check is what makes the static_cast in _ApplyGoState valid. A state of another class is
    // ignored and the current entity stays.
    if (!a_roState.GetMetaClass()->IsKindOf(*qCTRegisterClass<qCEntitySpawnerGoState>::ms_pMetaClass))
        return;
    _ResetEntity(&a_roState);
}

void qCEntitySpawnerGo::GetSubOjectsIds(qCTVector<int>& a_rvOut) const
{
    for (unsigned int u = 0; u < m_vPersistentDatas.GetLength(); ++u)
        if (m_vPersistentDatas[u]->m_oCpntId.m_uId != 0)
            a_rvOut.AddParam(static_cast<int>(m_vPersistentDatas[u]->m_oCpntId.m_uId));
}

qISerializable* qCEntitySpawnerGo::GetSubOjectFromId(int a_iId) const
{
    for (unsigned int u = 0; u < m_vPersistentDatas.GetLength(); ++u)
        if (static_cast<int>(m_vPersistentDatas[u]->m_oCpntId.m_uId) == a_iId)
            return m_vPersistentDatas[u];
    return nullptr;
}

bool qCEntitySpawnerGo::GetSubObjectName(int a_iId, qCTString<char>& a_rsOut) const
{
    for (unsigned int u = 0; u < m_vPersistentDatas.GetLength(); ++u)
        if (static_cast<int>(m_vPersistentDatas[u]->m_oCpntId.m_uId) == a_iId)
        {
            a_rsOut = m_vPersistentDatas[u]->m_oCpntId.m_sName;
            return true;
        }
    return false;
}

qCEntity* qCEntitySpawnerGo::Spawn()
{
    // Calling this twice gives the same entity, and the destroy handler below is therefore added
    // once per entity. The request flag is neither read nor changed here.
    if (m_pEntity)
        return m_pEntity;
    if (!m_oEntitySettings.IsAllResolved())
        return nullptr;
    qCEntity* const p = SpawnEntity(m_oEntitySettings);
    if (p)
        p->m_oDestroySignal.Add(this, &qCEntitySpawnerGo::_OnEntityDestroyed);
    return p;
}

qCEntity* qCEntitySpawnerGo::SpawnEntity(qCEntitySettings const&)
{
    qCGameScene* const pScene = GetScene();
    qCEntitySceneContext* const pContext = pScene ? qGetEntityContext(*pScene) : nullptr;
    if (!pContext)
        return nullptr;
    qCEntitySpawnData oData;
    // Uses the initial position and rotation, so an object moved during the game still spawns at
    // its starting place.
    oData.m_v3Position = GetInitialPos();
    oData.m_v3Direction = GetInitialRot().ComputeAt();
    oData.m_v3Velocity = qCVec3::Null;
    for (unsigned int u = 0; u < m_vPersistentDatas.GetLength(); ++u)
        if (m_vPersistentDatas[u]->m_oCpntId.m_uId != 0)
            oData.m_vpPersistentDatas.AddParam(m_vPersistentDatas[u]);
    qCEntity* const p = pContext->CreateNewEntity(m_oEntitySettings);
    if (!p)
        return nullptr;
    m_oSpawner.AddSpawnableObject(*p, oData);
    m_pEntity = p;
    return p;
}

void qCEntitySpawnerGo::Despawn()
{
    // Unlike _DespawnQuietly, this leaves _OnEntityDestroyed attached to the entity while it is
    // being despawned.
    m_oSpawner.DespawnAll();
    m_pEntity = nullptr;
}

qCEntity* qCEntitySpawnerGo::Respawn()
{
    Despawn();
    return Spawn();
}

void qCEntitySpawnerGo::Sc_Spawn()
{
    // A request already standing makes this a no-op, so repeated script calls do not reset the
    // entity or its records.
    if (m_bSpawnRequested)
        return;
    // Resets the records to their starting values and sets the request to m_bSpawnOnStart, so the
    // request must be set to true after this call, not before. If the reset has already spawned an
    // entity, Spawn below just returns it.
    _ResetEntity(nullptr);
    m_bSpawnRequested = true;
    Spawn();
}

void qCEntitySpawnerGo::Sc_Despawn()
{
    m_bSpawnRequested = false;
    m_oSpawner.DespawnAll();
    m_pEntity = nullptr;
}

void qCEntitySpawnerGo::_AddStartingPersistentData(qCEntityCpntPersistentData& a_roData)
{
    // Takes ownership of the record; it is destroyed by _RemoveStartingPersistentData or with the
    // spawner. Both registration steps run here because the spawner's own passes cover just the
    // records present at that time. The working records change at the next _ApplyStartingState,
    // not now.
    a_roData.SetGoOwner(*this);
    a_roData.OnGameRegister();
    a_roData.OnPostGameRegister();
    m_vStartingPersistentDatas.AddParam(&a_roData);
}

void qCEntitySpawnerGo::_RemoveStartingPersistentData(unsigned int a_uIndex)
{
    if (a_uIndex >= m_vStartingPersistentDatas.GetLength())
        return;
    // The pointer is kept because removing the entry does not free the object. Unregistering comes
    // before destruction, and an index past the end is ignored above.
    qCEntityCpntPersistentData* const p = m_vStartingPersistentDatas[a_uIndex];
    p->OnGameUnregister();
    m_vStartingPersistentDatas.Remove(a_uIndex);
    qISerializer::_DestroyObject(p);
}

void qCEntitySpawnerGo::_ResetEntity(qIGoState const* a_pState)
{
    // Must come first: the old entity may still refer to records that _ApplyStartingState
    // destroys, and its destroy handler would clear the request that is about to be set.
    _DespawnQuietly();
    if (a_pState)
        _ApplyGoState(*a_pState);
    else
        _ApplyStartingState();
    // Both conditions are needed. With the request set but the sector disabled nothing spawns now;
    // _OnEntitySectorEnable does it when the sector comes on.
    if (m_bSpawnRequested && m_bSectorEnabled)
        Spawn();
}

void qCEntitySpawnerGo::_ApplyStartingState()
{
    m_bSpawnRequested = m_bSpawnOnStart;
    _ClearPersistentDatas();
    // Appends to the vector, hence the clearing just above. These records come from the settings;
    // the starting records are then laid over them.
    _AddRequiredPersistentDatas(m_oEntitySettings);
    for (unsigned int s = 0; s < m_vStartingPersistentDatas.GetLength(); ++s)
    {
        qCEntityCpntPersistentData const& roStart = *m_vStartingPersistentDatas[s];
        qCEntityCpntPersistentData* pMatch = nullptr;
        // Finds the first working record that matches. Example: the settings give A and B, the
        // starting list holds B deactivated and C. A stays as initialised, B takes the id, owner
        // and activation of the starting record, and C is appended as a common copy, giving A, B,
        // C. If two starting records match the same one, the later values win.
        for (unsigned int u = 0; u < m_vPersistentDatas.GetLength() && !pMatch; ++u)
            if (m_vPersistentDatas[u]->IsMatching(roStart))
                pMatch = m_vPersistentDatas[u];
        if (!pMatch)
        {
            m_vPersistentDatas.AddParam(qEntitySpawnerGoLocal::NewCommonCopy(roStart));
            continue;
        }
        pMatch->m_pGoOwner = roStart.m_pGoOwner;
        pMatch->m_oCpntId = roStart.m_oCpntId;
        pMatch->m_bActivated = roStart.m_bActivated;
    }
}

void qCEntitySpawnerGo::_ApplyGoState(qIGoState const& a_roState)
{
    qCEntitySpawnerGoState const& ro = static_cast<qCEntitySpawnerGoState const&>(a_roState);
    if (ro.m_bResetOnLoad)
    {
        _ApplyStartingState();
        return;
    }
    m_bSpawnRequested = ro.m_bSpawnRequested;
    // Entries are paired by index, so a shorter saved list is not used at all: with 3 live and 2
    // saved records none is restored, though the request above already is. A longer list is
    // accepted and its extra entries are ignored.
    if (ro.m_vPersistentDatas.GetLength() < m_vPersistentDatas.GetLength())
        return;
    // Only the common part: other contents and the bindings to live components stay.
    for (unsigned int u = 0; u < m_vPersistentDatas.GetLength(); ++u)
    {
        qCEntityCpntPersistentData const* const pSaved = ro.m_vPersistentDatas[u];
        // A pair that does not match is skipped on its own; the following pairs are still tried.
        if (pSaved && m_vPersistentDatas[u]->IsMatching(*pSaved))
        {
            m_vPersistentDatas[u]->m_oCpntId = pSaved->m_oCpntId;
            m_vPersistentDatas[u]->m_bActivated = pSaved->m_bActivated;
        }
    }
}

void qCEntitySpawnerGo::_OnEntityDestroyed(qCEntity&)
{
    // Passes the death on to the listeners of this object. Clearing the request afterwards means
    // that turning the sector off and on does not bring a destroyed entity back; Sc_Spawn can
    // request a new one.
    m_oOnEntityDestroyed.Call(qCGameCallSignalInfo(*this));
    m_pEntity = nullptr;
    m_bSpawnRequested = false;
}

void qCEntitySpawnerGo::_OnEntitySectorEnable(qCEntitySectorGo&, bool a_bEnabled)
{
    // A repeated notice of the same state is ignored.
    if (a_bEnabled == m_bSectorEnabled)
        return;
    m_bSectorEnabled = a_bEnabled;
    // Quiet despawning keeps m_bSpawnRequested and the records. A requested entity thus disappears
    // when the sector is disabled and is spawned anew when it is enabled, with the same records
    // passed to it.
    if (!a_bEnabled)
        _DespawnQuietly();
    else if (m_bSpawnRequested)
        Spawn();
}

void qCEntitySpawnerGo::_DespawnQuietly()
{
    // The handler is removed before DespawnAll, so the despawn can neither signal a destruction
    // nor clear the request.
    if (m_pEntity)
        m_pEntity->m_oDestroySignal.Remove(qCTCall1<qCEntity&>(this, &qCEntitySpawnerGo::_OnEntityDestroyed));
    m_oSpawner.DespawnAll();
    m_pEntity = nullptr;
}

void qCEntitySpawnerGo::_ClearPersistentDatas() { qEntitySpawnerGoLocal::DestroyAll(m_vPersistentDatas); }

void qCEntitySpawnerGo::_ClearStartingPersistentDatas() { qEntitySpawnerGoLocal::DestroyAll(m_vStartingPersistentDatas); }

void qCEntitySpawnerGo::_AddRequiredPersistentDatas(qCEntitySettings const& a_roSettings)
{
    qCTVector<qIEntityCpntSettings const*> const& rv = a_roSettings.GetAllEntityCpntSettings();
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
    {
        // Components that are not savable get no record here, and NewPersistentData may return
        // null, which is skipped too. The new record is initialised from its settings before it
        // joins the vector, which then owns it.
        if (!rv[u]->m_bSavable)
            continue;
        qCEntityCpntPersistentData* const p = rv[u]->NewPersistentData();
        if (!p)
            continue;
        rv[u]->InitPersistentData(*p);
        m_vPersistentDatas.AddParam(p);
    }
}
