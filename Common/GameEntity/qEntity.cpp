// Entity settings, spawn data and entities.
#include "Common/GameEntity/qEntity.h"

#include <cmath>

#include "Common/Engine/qGameAtom.h"
#include "Common/Engine/qGameScene.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Kernel/qAssertion.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Turns a tree of inheritable component settings into running entities. Settings own their
// components' settings and their parent pointers, and merge both into cached lists that are
// rebuilt on demand once m_bCpntListDirty is set. Their all-resolved status travels through
// m_oAllResolvedSignal, from parent settings to the settings that inherit from them and on to the
// entities. An entity follows it with a state machine: Init joins the signal, Ready creates, links
// and activates the components, losing the status stops them, and Destroy leaves the signal.
qIMPLEMENT_CLASS(qCEntitySettings);
qIMPLEMENT_CLASS(qCEntitySpawnData);
qIMPLEMENT_CLASS(qCEntity);

// ------------------------------------------------------------------ settings

void qCEntitySettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Entity Settings"_qs);
}

qCEntitySettings::~qCEntitySettings() { _DestroyOwned(); }

void qCEntitySettings::_DestroyOwned()
{
    // Loaded ones come from their meta-class: all go back the same way.
    for (unsigned int u = 0; u < m_vpParents.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vpParents[u]);
    for (unsigned int u = 0; u < m_vpCpntSettings.GetLength(); ++u)
        qISerializer::_DestroyObject(m_vpCpntSettings[u]);
    // Emptied so that a second call, such as the destructor's after a load, does not free the same
    // objects again.
    m_vpParents.Clear();
    m_vpCpntSettings.Clear();
}

bool qCEntitySettings::Serialize(qISerializer& a_roSerializer)
{
    if (!qCSpawnableSettings::Serialize(a_roSerializer))
        return false;
    if (a_roSerializer.IsSaving())
        return qSTSerialize<qCTVector<qCEntitySettingsGoPtr*>>::Serialize(a_roSerializer, m_vpParents, "")
               && qSTSerialize<qCTVector<qIEntityCpntSettings*>>::Serialize(a_roSerializer, m_vpCpntSettings, "");
    // The old objects go only once the base class has loaded. The cached lists still point at
    // them, so the dirty flag is set before the vectors load and holds even if one of those loads
    // fails.
    _DestroyOwned();
    m_bCpntListDirty = true;
    return qTLoadOwnedVector(a_roSerializer, m_vpParents) && qTLoadOwnedVector(a_roSerializer, m_vpCpntSettings);
}

void qCEntitySettings::SetGoOwner(qCGameObject* a_pOwner)
{
    qCSpawnableSettings::SetGoOwner(a_pOwner);
    for (unsigned int u = 0; u < m_vpParents.GetLength(); ++u)
        m_vpParents[u]->SetGoOwner(a_pOwner);
    for (unsigned int u = 0; u < m_vpCpntSettings.GetLength(); ++u)
        m_vpCpntSettings[u]->SetGoOwner(a_pOwner);
}

qCSpawnable* qCEntitySettings::NewSpawnable() { return new qCEntity(*this); }

qCSpawnData* qCEntitySettings::NewSpawnData() { return new qCEntitySpawnData(); }

// Adds one entry per parent pointer, so two pointers to the same parent listen twice, and
// _Disconnect takes away one entry at a time.
void qCEntitySettings::_Connect(qCEntitySettingsGoPtr& a_roParent)
{
    if (qCEntitySettings const* const p = a_roParent.GetEntitySettings())
        const_cast<qCEntitySettings*>(p)->m_oAllResolvedSignal.Add(this, &qCEntitySettings::_OnEntityModelAllResolved);
}

void qCEntitySettings::_Disconnect(qCEntitySettingsGoPtr& a_roParent)
{
    // Leaves through RemoveAllResolvedListener so that a parent in the middle of calling its
    // listeners keeps its place in the list.
    if (qCEntitySettings const* const p = a_roParent.GetEntitySettings())
        const_cast<qCEntitySettings*>(p)->RemoveAllResolvedListener(
            tAllResolvedCall(this, &qCEntitySettings::_OnEntityModelAllResolved), false);
}

void qCEntitySettings::OnGameRegister()
{
    for (unsigned int u = 0; u < m_vpParents.GetLength(); ++u)
    {
        m_vpParents[u]->OnGameRegister();
        // A parent that is resolved already is joined here; the others get another chance in
        // OnPostGameRegister.
        if (m_vpParents[u]->IsResolved())
        {
            m_bCpntListDirty = true;
            _Connect(*m_vpParents[u]);
        }
    }
    for (unsigned int u = 0; u < m_vpCpntSettings.GetLength(); ++u)
        m_vpCpntSettings[u]->OnGameRegister(*this);
    m_bCpntListDirty = true;
    // Comes last, once parents and components have registered, because a change to resolved makes
    // waiting entities create their components during this very call.
    _UpdateAllResolvedStatus();
}

void qCEntitySettings::OnPostGameRegister()
{
    for (unsigned int u = 0; u < m_vpParents.GetLength(); ++u)
        if (m_vpParents[u]->OnPostGameRegister())
        {
            m_bCpntListDirty = true;
            _Connect(*m_vpParents[u]);
        }
    for (unsigned int u = 0; u < m_vpCpntSettings.GetLength(); ++u)
        if (m_vpCpntSettings[u]->m_pEntitySettings)
            m_vpCpntSettings[u]->OnPostGameRegister(*this);
    _UpdateAllResolvedStatus();
}

void qCEntitySettings::OnGameUnregister()
{
    // Listeners hear of the loss before anything is unregistered, so entities stop their
    // components while the settings are still in place. The flag drops before the call, so a
    // listener that asks already gets the new status.
    if (m_bAllResolved)
    {
        m_bAllResolved = false;
        _CallAllResolved(false);
    }
    for (unsigned int u = 0; u < m_vpParents.GetLength(); ++u)
    {
        if (m_vpParents[u]->IsResolved())
            _Disconnect(*m_vpParents[u]);
        m_vpParents[u]->OnGameUnregister();
    }
    for (unsigned int u = 0; u < m_vpCpntSettings.GetLength(); ++u)
        m_vpCpntSettings[u]->OnGameUnregister(*this);
    m_bCpntListDirty = true;
}

// An empty parent pointer does not hold the status back, but a non-empty one that is unresolved
// does, and a resolved parent must be all resolved itself. Settings with neither parents nor
// components pass.
bool qCEntitySettings::_CheckAllResolved() const
{
    for (unsigned int u = 0; u < m_vpParents.GetLength(); ++u)
    {
        qCEntitySettingsGoPtr const& ro = *m_vpParents[u];
        if (ro.IsResolved())
        {
            qCEntitySettings const* const p = ro.GetEntitySettings();
            if (!p || !p->m_bAllResolved)
                return false;
        }
        else if (ro.IsNotEmpty())
            return false;
    }
    for (unsigned int u = 0; u < m_vpCpntSettings.GetLength(); ++u)
        if (!m_vpCpntSettings[u]->IsAllResolved())
            return false;
    return true;
}

void qCEntitySettings::_UpdateAllResolvedStatus()
{
    bool const b = _CheckAllResolved();
    // Only a change is announced, so the repeated checks during registration do not restart
    // entities.
    if (b == m_bAllResolved)
        return;
    m_bAllResolved = b;
    // Set before the call, since entities entering Ready read the merged list from inside it.
    m_bCpntListDirty = true;
    _CallAllResolved(b);
}

void qCEntitySettings::_CallAllResolved(bool a_bResolved)
{
    // Not the signal's own call: a listener may leave during it (an entity
    // despawned at once from its stopping pass), and the plain signal would
    // then skip the one after it.
    qSAllResolvedCall oCall{0, m_oAllResolvedSignal.GetCount(), m_pAllResolvedCall};
    // A listener may set off another call on the same signal, so running calls are chained through
    // m_pOuter and RemoveAllResolvedListener can correct each one. The end is fixed at the start:
    // a listener appended meanwhile is not called in this pass.
    m_pAllResolvedCall = &oCall;
    while (oCall.m_uNext < oCall.m_uEnd && oCall.m_uNext < m_oAllResolvedSignal.m_vCalls.GetLength())
    {
        // Copied, and the index moved on, before the call: the listener may remove itself or make
        // the array grow while it runs.
        tAllResolvedCall const o = m_oAllResolvedSignal.m_vCalls[oCall.m_uNext++];
        o.Call(*this, a_bResolved);
    }
    m_pAllResolvedCall = oCall.m_pOuter;
}

// Removes a single entry equal to the callable. a_bFromEnd only chooses the side the search starts
// from, which matters for speed and for which of several equal entries goes.
void qCEntitySettings::RemoveAllResolvedListener(tAllResolvedCall const& a_roCall, bool a_bFromEnd)
{
    qCTVector<tAllResolvedCall, qCBasicAllocator, 0>& rv = m_oAllResolvedSignal.m_vCalls;
    unsigned int const uLength = rv.GetLength();
    unsigned int uIndex = uLength;
    for (unsigned int u = 0; u < uLength; ++u)
    {
        unsigned int const uAt = a_bFromEnd ? uLength - 1 - u : u;
        if (rv[uAt] == a_roCall)
        {
            uIndex = uAt;
            break;
        }
    }
    // Not finding the callable is fine: Destroy asks for the removal even if Init never added it.
    if (uIndex == uLength)
        return;
    rv.Remove(uIndex);
    // Moves each running call along with the shifted array. With m_uNext 3 and m_uEnd 5, removing
    // index 1 gives 2 and 4, so the listener that was due next is still next; removing index 4
    // only lowers m_uEnd to 4.
    for (qSAllResolvedCall* p = m_pAllResolvedCall; p; p = p->m_pOuter)
    {
        if (uIndex < p->m_uNext)
            --p->m_uNext;
        if (uIndex < p->m_uEnd)
            --p->m_uEnd;
    }
}

// One parent becoming resolved proves nothing about the others, so everything is checked again.
// One parent losing the status is enough to lose it here, and the test of m_bAllResolved keeps a
// second parent's loss from being announced again.
void qCEntitySettings::_OnEntityModelAllResolved(qCEntitySettings const&, bool a_bResolved)
{
    m_bCpntListDirty = true;
    if (a_bResolved)
        _UpdateAllResolvedStatus();
    else if (m_bAllResolved)
    {
        m_bAllResolved = false;
        _CallAllResolved(false);
    }
}

namespace qEntitySettingsLocal
{
// The entity settings of a parent pointer that the walk may enter: resolved,
// and its game object registered with the game.
qCEntitySettings const* WalkableParent(qCEntitySettingsGoPtr const& a_roPtr)
{
    // Gives null for an unresolved pointer, a null object or an unregistered one, and the walks
    // below then pass over that parent.
    qCEntitySettingsGo const* const pGo = a_roPtr.IsResolved() ? a_roPtr.m_oGoPtr.Get() : nullptr;
    return pGo && pGo->IsGameRegistered() ? &pGo->GetEntitySettings() : nullptr;
}
} // namespace qEntitySettingsLocal

// The settings' own components go in first, so that inherited ones can be tested against them for
// overriding. The savable list is a subset of the full one, in the same order.
void qCEntitySettings::_BuildAllCpntList() const
{
    m_vpInheritedCpntSettings.Clear();
    m_vpAllCpntSettings.Clear();
    m_vpSavableCpntSettings.Clear();
    for (unsigned int u = 0; u < m_vpCpntSettings.GetLength(); ++u)
    {
        m_vpAllCpntSettings.AddParam(m_vpCpntSettings[u]);
        if (m_vpCpntSettings[u]->m_bSavable)
            m_vpSavableCpntSettings.AddParam(m_vpCpntSettings[u]);
    }
    qCTVector<qCEntitySettings const*> vPath;
    _BuildHeritedCpntSettingsListRec(*this, vPath);
    m_bCpntListDirty = false;
}

void qCEntitySettings::_BuildHeritedCpntSettingsListRec(qCEntitySettings const& a_roSettings,
                                                        qCTVector<qCEntitySettings const*>& a_rvPath) const
{
    // On the first call these are the settings being built, whose components _BuildAllCpntList has
    // already added.
    if (&a_roSettings != this)
    {
        // Collected before appending: two settings of one parent with the same id both come.
        qCTVector<qIEntityCpntSettings const*> vCollected;
        for (unsigned int u = 0; u < a_roSettings.m_vpCpntSettings.GetLength(); ++u)
        {
            qIEntityCpntSettings const* const p = a_roSettings.m_vpCpntSettings[u];
            bool bOverridden = false;
            // Components with id 0 are never tested for overriding, so each one found on the walk
            // is inherited.
            if (p->GetCpntId().m_uId != 0)
                for (unsigned int v = 0; v < m_vpAllCpntSettings.GetLength() && !bOverridden; ++v)
                    bOverridden = p->IsOverrided(*m_vpAllCpntSettings[v]);
            if (!bOverridden)
                vCollected.AddParam(p);
        }
        for (unsigned int u = 0; u < vCollected.GetLength(); ++u)
        {
            m_vpInheritedCpntSettings.AddParam(vCollected[u]);
            m_vpAllCpntSettings.AddParam(vCollected[u]);
            if (vCollected[u]->m_bSavable)
                m_vpSavableCpntSettings.AddParam(vCollected[u]);
        }
    }
    // The path holds only the settings between the start and the current one. If A inherits B and
    // B inherits A, the walk from A enters B with the path A, B, finds A on it and stops there.
    a_rvPath.AddParam(&a_roSettings);
    for (unsigned int u = 0; u < a_roSettings.m_vpParents.GetLength(); ++u)
        if (qCEntitySettings const* const p = qEntitySettingsLocal::WalkableParent(*a_roSettings.m_vpParents[u]))
            if (!a_rvPath.Find(p, nullptr))
                _BuildHeritedCpntSettingsListRec(*p, a_rvPath);
    // Taken off again so that a sibling branch may still enter these settings.
    a_rvPath.Remove(a_rvPath.GetLength() - 1);
}

// Also finds a loop that does not pass through the starting settings: with A to B, B to C and C
// back to B, the path is A, B, C when B comes up again. Two branches that meet in one shared
// parent are no cycle, because each leaves the path before the next is tried.
bool qCEntitySettings::_HasInheritanceCycle(qCTVector<qCEntitySettings const*>& a_rvPath) const
{
    if (a_rvPath.Find(this, nullptr))
        return true;
    a_rvPath.AddParam(this);
    bool bCycle = false;
    for (unsigned int u = 0; u < m_vpParents.GetLength() && !bCycle; ++u)
        if (qCEntitySettings const* const p = qEntitySettingsLocal::WalkableParent(*m_vpParents[u]))
            bCycle = p->_HasInheritanceCycle(a_rvPath);
    a_rvPath.Remove(a_rvPath.GetLength() - 1);
    return bCycle;
}

// The reference is to the cache itself, which a later rebuild clears and refills, so it should not
// be kept across a change to the settings or their parents.
qCTVector<qIEntityCpntSettings const*> const& qCEntitySettings::GetAllEntityCpntSettings() const
{
    if (m_bCpntListDirty)
        _BuildAllCpntList();
    return m_vpAllCpntSettings;
}

qCTVector<qIEntityCpntSettings const*> const& qCEntitySettings::GetSavableEntityCpntSettings() const
{
    if (m_bCpntListDirty)
        _BuildAllCpntList();
    return m_vpSavableCpntSettings;
}

qCTVector<qIEntityCpntSettings const*> const& qCEntitySettings::GetInheritedEntityCpntSettings() const
{
    if (m_bCpntListDirty)
        _BuildAllCpntList();
    return m_vpInheritedCpntSettings;
}

namespace qEntitySettingsLocal
{
bool Matches(qIEntityCpntSettings const& a_ro, qCHashId const& a_roId, qIMetaClass const& a_roKind)
{
    // An id of 0 in the query stands for any id, leaving the kind alone to decide.
    return a_ro.GetMetaClass()->IsKindOf(a_roKind) && (a_roId.m_uId == 0 || a_ro.GetCpntId().m_uId == a_roId.m_uId);
}
} // namespace qEntitySettingsLocal

// Own settings are searched before inherited ones, so the nearest match wins. Without a_bInherited
// the merged lists are not needed and a dirty cache stays unbuilt.
qIEntityCpntSettings const* qCEntitySettings::FindFirstEntityCpntSettings(qCHashId const& a_roId, qIMetaClass const& a_roKind,
                                                                          bool a_bInherited) const
{
    for (unsigned int u = 0; u < m_vpCpntSettings.GetLength(); ++u)
        if (qEntitySettingsLocal::Matches(*m_vpCpntSettings[u], a_roId, a_roKind))
            return m_vpCpntSettings[u];
    if (!a_bInherited)
        return nullptr;
    qCTVector<qIEntityCpntSettings const*> const& rv = GetInheritedEntityCpntSettings();
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
        if (qEntitySettingsLocal::Matches(*rv[u], a_roId, a_roKind))
            return rv[u];
    return nullptr;
}

qIEntityCpntSettings const* qCEntitySettings::FindFirstEntityCpntSettings(qCHashId const& a_roId, bool a_bInherited) const
{
    return FindFirstEntityCpntSettings(a_roId, *qCTRegisterClass<qIEntityCpntSettings>::ms_pMetaClass, a_bInherited);
}

// Appends to a_rvOut without clearing it, own matches before inherited ones, so several searches
// can be gathered in one vector.
void qCEntitySettings::FindEntityCpntSettings(qCTVector<qIEntityCpntSettings const*>& a_rvOut, qCHashId const& a_roId,
                                              qIMetaClass const& a_roKind, bool a_bInherited) const
{
    for (unsigned int u = 0; u < m_vpCpntSettings.GetLength(); ++u)
        if (qEntitySettingsLocal::Matches(*m_vpCpntSettings[u], a_roId, a_roKind))
            a_rvOut.AddParam(m_vpCpntSettings[u]);
    if (!a_bInherited)
        return;
    qCTVector<qIEntityCpntSettings const*> const& rv = GetInheritedEntityCpntSettings();
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
        if (qEntitySettingsLocal::Matches(*rv[u], a_roId, a_roKind))
            a_rvOut.AddParam(rv[u]);
}

void qCEntitySettings::FindEntityCpntSettings(qCTVector<qIEntityCpntSettings const*>& a_rvOut, qCHashId const& a_roId,
                                              bool a_bInherited) const
{
    FindEntityCpntSettings(a_rvOut, a_roId, *qCTRegisterClass<qIEntityCpntSettings>::ms_pMetaClass, a_bInherited);
}

void qCEntitySettings::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    if (m_bCpntListDirty)
        _BuildAllCpntList();
    if (a_eType == 0)
    {
        // Pairs are compared in both orders, so each component of a clash gets its own entry: two
        // with the same id give two entries, three give six.
        for (unsigned int u = 0; u < m_vpCpntSettings.GetLength(); ++u)
            for (unsigned int v = 0; v < m_vpCpntSettings.GetLength(); ++v)
                if (u != v && m_vpCpntSettings[u]->GetCpntId().m_uId == m_vpCpntSettings[v]->GetCpntId().m_uId)
                {
                    qCTString<char> s;
                    qStringBlindFormat(s, "Another component found with the same name : {}", m_vpCpntSettings[u]->GetCpntId().m_sName);
                    a_roReport.AddEntry(qSGameReportLevel::Error, s, 0, m_pGoOwner);
                }
        qCTVector<qCEntitySettings const*> vPath;
        if (_HasInheritanceCycle(vPath))
            a_roReport.AddEntry(qSGameReportLevel::Error, "Entity settings inherit from themselves"_qs, 0, m_pGoOwner);
    }
    for (unsigned int u = 0; u < m_vpParents.GetLength(); ++u)
        m_vpParents[u]->GameCheck(a_eType, a_roReport);
    // Inherited components are checked as well, and against these settings rather than the
    // parent's, so a parent's component is checked again for each heir.
    for (unsigned int u = 0; u < m_vpAllCpntSettings.GetLength(); ++u)
        m_vpAllCpntSettings[u]->GameCheck(a_eType, a_roReport, *this);
}

// ---------------------------------------------------------------- spawn data

void qCEntitySpawnData::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Entity Spawn Data"_qs);
    a_roMetaClass.m_pfCopyConstruct = nullptr;
}

bool qCEntitySpawnData::Serialize(qISerializer& a_roSerializer)
{
    if (!qCSpawnData::Serialize(a_roSerializer) || !m_v3Position.Serialize(a_roSerializer, "")
        || !m_v3Direction.Serialize(a_roSerializer, "") || !m_v3Velocity.Serialize(a_roSerializer, ""))
        return false;
    // Not adopted: the data stays the loader's until the load succeeds (a
    // failed one frees it), then the caller's, as the spawn data owns none.
    return qSTSerialize<qCTVector<qCEntityCpntPersistentData*>>::Serialize(a_roSerializer, m_vpPersistentDatas, "");
}

void qCEntitySpawnData::FreeLoadedPersistentDatas()
{
    qCTVector<qCEntityCpntPersistentData*>& rv = m_vpPersistentDatas;
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
    {
        // The vector may hold one object several times. For p, q, p the first turn empties slots 0
        // and 2 before freeing p, so the last turn finds null and p is freed once. Starting at u
        // is enough, as earlier slots are already null.
        qCEntityCpntPersistentData* const p = rv[u];
        if (!p)
            continue;
        for (unsigned int v = u; v < rv.GetLength(); ++v)
            if (rv[v] == p)
                rv[v] = nullptr;
        qISerializer::_DestroyObject(p);
    }
    rv.Clear();
}

// -------------------------------------------------------------------- entity

void qCEntity::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

// The const goes because Init and Destroy must join and leave the settings' signal, though the
// entity changes nothing else in them.
qCEntity::qCEntity(qCEntitySettings const& a_roSettings) : qCSpawnable(const_cast<qCEntitySettings*>(&a_roSettings)) {}

qCEntity::~qCEntity()
{
    // An entity freed without Destroy (never spawned) still frees what it made.
    _DestroyCpnts();
    m_oNode.DetachFromParent();
}

void qCEntity::Init(qCSpawnData const& a_roData)
{
    qCEntitySpawnData const oDefault;
    // Spawn data of another class is treated as a default one; oDefault lives until Init returns,
    // so pData stays valid.
    qCEntitySpawnData const* pData = dynamic_cast<qCEntitySpawnData const*>(&a_roData);
    if (!pData)
        pData = &oDefault;
    if (qCGameScene* const pScene = m_pScene)
        pScene->GrabSceneGraph().GrabRootNode().AttachChild(m_oNode);
    // Needed before the first state is entered, since a component may call DestroyEntity while it
    // starts.
    m_pEntityContext = qGetEntityContext(*this);
    // A zero or non-finite direction has no heading to turn to: the entity
    // keeps its identity orientation rather than a NaN one.
    float const fDirection = pData->m_v3Direction.GetSquareNorm();
    // The square norm can overflow even for finite input: a component of 1e20 squares to 1e40,
    // beyond the range of a float, and such a direction is passed over too.
    if (std::isfinite(fDirection) && fDirection > c_fNormalizableSquareEpsilon)
        SetOrientation(qCQuaternion::FromAtAndUp(pData->m_v3Direction, qCVec3::UnitY));
    SetPosition(pData->m_v3Position);
    m_v3Velocity = pData->m_v3Velocity;
    for (unsigned int u = 0; u < pData->m_vpPersistentDatas.GetLength(); ++u)
        if (pData->m_vpPersistentDatas[u])
            m_vpPersistentDatas.AddParam(pData->m_vpPersistentDatas[u]);
    qCEntitySettings& roSettings = const_cast<qCEntitySettings&>(GetEntitySettings());
    // Joined before the first state is entered, so a change of status while the components start
    // already reaches the entity.
    roSettings.m_oAllResolvedSignal.Add(this, &qCEntity::_OnEntitySettingsAllResolved);
    ++m_uAllResolvedJoins;
    // Set directly, as there is no earlier state to exit.
    m_pfState = roSettings.IsAllResolved() ? &qCEntity::StateReady : &qCEntity::StateWaitForResolved;
    (this->*m_pfState)(qStateEvent::eEnter);
}

// The order matters: the entity leaves the settings' signal first, so no status change can restart
// it, then exits its state, which stops and unlinks the components. Only then are listeners told
// and the components freed.
void qCEntity::Destroy()
{
    qCEntitySettings& roSettings = const_cast<qCEntitySettings&>(GetEntitySettings());
    qCEntitySettings::tAllResolvedCall const oListener(this, &qCEntity::_OnEntitySettingsAllResolved);
    // Entities of one settings leave mostly newest first: with a single entry
    // (only Init adds this private callable) the last equal one is the first,
    // and searching from the end keeps a despawn of many from going quadratic.
    roSettings.RemoveAllResolvedListener(oListener, m_uAllResolvedJoins == 1);
    // The count is 0 if Init never ran, and an unsigned one would wrap around.
    if (m_uAllResolvedJoins > 0)
        --m_uAllResolvedJoins;
    if (m_pfState)
    {
        // Cleared before the exit runs, so that a nested Destroy does not send the exit twice.
        tState const pf = m_pfState;
        m_pfState = nullptr;
        (this->*pf)(qStateEvent::eExit);
    }
    m_oDestroySignal.Call(*this);
    // Done after the exit and the signal, so a destruction message queued by either of them is
    // dropped as well.
    if (m_pEntityContext && m_pEntityContext->m_pMessenger)
        m_pEntityContext->m_pMessenger->RemoveAllMessagesTo(m_oMessageRelay);
    if (m_uCpntCodeDepth == 0)
    {
        _DestroyCpnts();
        m_pEntityContext = nullptr;
    }
    else
    {
        // The spawner frees the entity once the last mark goes.
        m_bDespawnWaits = true;
        m_uBusyDepth = 1;
        // Despawned from inside its own components: they stay, stopped and
        // unlinked, until the spawner frees the entity once their code has
        // returned (the context stays, so that they can still leave their
        // phases). Their persistent data may go before: they let go of it now.
        for (unsigned int u = 0; u < m_vpCpnts.GetLength(); ++u)
            m_vpCpnts[u]->m_pPersistentData = nullptr;
    }
    m_vpPersistentDatas.Clear();
    m_oNode.DetachFromParent();
}

void qCEntity::SetPosition(qCVec3 const& a_v)
{
    // Setting the same value again is silent, so listeners hear of changes only.
    if (a_v == m_v3Position)
        return;
    // Stored before the node and the listeners are touched: if either leads back here with the
    // same value, the first test ends it.
    m_v3Position = a_v;
    if (!(m_oNode.GetTranslation() == a_v))
        m_oNode.SetTranslation(a_v);
    m_oPositionChangedSignal.Call(a_v);
}

void qCEntity::SetOrientation(qCQuaternion const& a_q)
{
    if (a_q == m_qOrientation)
        return;
    m_qOrientation = a_q;
    if (!(m_oNode.m_qRotation == a_q))
        m_oNode.SetRotation(a_q);
    m_oOrientationChangedSignal.Call(a_q);
}

// Position listeners run before the orientation is set, so they may still see the old one.
// Teleport listeners come last and find the final place, heading and zero velocity. Teleporting to
// the current place sends the teleport signal alone.
void qCEntity::Teleport(qCVec3 const& a_v, qCQuaternion const& a_q)
{
    SetPosition(a_v);
    SetOrientation(a_q);
    m_v3Velocity = qCVec3(0.0f, 0.0f, 0.0f);
    m_oTeleportSignal.Call(*this);
}

void qCEntity::TriggerEvent(qCGameNamedEvent const& a_roEvent)
{
    // Held for the whole send, since a listener may despawn the entity while its signal is still
    // running.
    qSBusy const oBusy(this);
    m_oNamedEventSignal.Send(a_roEvent, "qCEntity::TriggerEvent");
}

void qCEntity::OnHit(qCEntityHitData const& a_roHit)
{
    qSBusy const oBusy(this);
    m_oHitSignal.Send(a_roHit, "qCEntity::OnHit");
}

// Only queues the request, so the caller's code can finish first. The relay later calls
// _OnDestructionMsg, which enters StateDestroyed and despawns. With no context or messenger there
// is only a warning and the entity stays.
void qCEntity::DestroyEntity()
{
    qCEntitySceneContext* const pContext = m_pEntityContext;
    if (!pContext || !pContext->m_pMessenger)
    {
        qCAssertTrigger oWarning("qCEntity::DestroyEntity", "no entity context in the entity's scene", __LINE__,
                                 qAssertion::eWarning);
        return;
    }
    pContext->m_pMessenger->AddMessage().Set(m_oMessageRelay, qCNativeUnion::Void);
}

// The first entry with the component's id wins, so two components with the same id get the same
// data. The result is null when nothing was saved for that id.
qCEntityCpntPersistentData* qCEntity::FindEntityCpntPersistentData(qIEntityCpnt const& a_roCpnt) const
{
    unsigned int const uId = a_roCpnt.GetSettings().GetCpntId().m_uId;
    for (unsigned int u = 0; u < m_vpPersistentDatas.GetLength(); ++u)
        if (m_vpPersistentDatas[u]->m_oCpntId.m_uId == uId)
            return m_vpPersistentDatas[u];
    return nullptr;
}

void qCEntity::_OnEntitySettingsAllResolved(qCEntitySettings const&, bool a_bResolved)
{
    if (IsDestroyed())
        return;
    // Losing the status in Ready stops the components but keeps them; the next time in Ready
    // deletes them and builds new ones from the current settings.
    ChangeState(a_bResolved ? &qCEntity::StateReady : &qCEntity::StateWaitForResolved);
}

void qCEntity::_OnDestructionMsg(qCNativeUnion const&) { ChangeState(&qCEntity::StateDestroyed); }

void qCEntity::StateWaitForResolved(qStateEvent::EType a_eEvent)
{
    // Binding the relay is all this state does, so that an entity still waiting can be destroyed
    // through DestroyEntity.
    if (a_eEvent == qStateEvent::eEnter)
        m_oMessageRelay.m_oCall = qCTCall1<qCNativeUnion const&>(this, &qCEntity::_OnDestructionMsg);
    else if (a_eEvent == qStateEvent::eExit)
        m_oMessageRelay.m_oCall = qCTCall1<qCNativeUnion const&>();
}

void qCEntity::StateReady(qStateEvent::EType a_eEvent)
{
    if (a_eEvent == qStateEvent::eEnter)
    {
        // Leaving the waiting state empties the relay, so it is bound anew, and before the
        // components start because they may ask for destruction at once.
        m_oMessageRelay.m_oCall = qCTCall1<qCNativeUnion const&>(this, &qCEntity::_OnDestructionMsg);
        // Components kept from an earlier stay in Ready go first, or they
        // would live on beside the new ones.
        _DestroyCpnts();
        _CreateCpnts();
        // Each pass covers the whole list before the next begins: a component being linked finds
        // its siblings all created, and one being activated finds them all linked.
        for (unsigned int u = 0; u < m_vpCpnts.GetLength(); ++u)
            m_vpCpnts[u]->Link();
        _ActivateCpnts();
    }
    else if (a_eEvent == qStateEvent::eExit)
    {
        // Mirrors the entry: every component is stopped before the first is unlinked. They are not
        // deleted here, because this exit may run from inside their own code.
        _StopAllCpnts();
        for (unsigned int u = 0; u < m_vpCpnts.GetLength(); ++u)
            m_vpCpnts[u]->Unlink();
        m_oMessageRelay.m_oCall = qCTCall1<qCNativeUnion const&>();
    }
}

void qCEntity::StateDestroyed(qStateEvent::EType a_eEvent)
{
    if (a_eEvent == qStateEvent::eEnter)
        Despawn(false);
}

void qCEntity::_CreateCpnts()
{
    // Own settings come before inherited ones, and that order carries over to linking, activating
    // and stopping.
    qCTVector<qIEntityCpntSettings const*> const& rv = GetEntitySettings().GetAllEntityCpntSettings();
    // One block for the whole list, instead of growing it on the way.
    if (m_vpCpnts.GetCapacity() < rv.GetLength())
        m_vpCpnts._Realloc(m_vpCpnts.GetLength(), rv.GetLength());
    for (unsigned int u = 0; u < rv.GetLength(); ++u)
        if (rv[u]->IsEnabled())
            if (qIEntityCpnt* const p = rv[u]->NewCpnt())
            {
                // Runs before the component joins the list, so during Init only those created
                // earlier are in it. Looking up siblings belongs in Link.
                p->Init(*this);
                m_vpCpnts.AddParam(p);
            }
}

void qCEntity::_DestroyCpnts()
{
    for (unsigned int u = 0; u < m_vpCpnts.GetLength(); ++u)
    {
        // Destroy pairs with Init, so a component that is not initialized is only deleted.
        if (m_vpCpnts[u]->IsInitialized())
            m_vpCpnts[u]->Destroy();
        delete m_vpCpnts[u];
    }
    // Emptied so that the destructor, which calls this again after Destroy, finds nothing left to
    // free.
    m_vpCpnts.Clear();
}

void qCEntity::_ActivateCpnts()
{
    m_bStartingCpnts = true;
    for (unsigned int u = 0; u < m_vpCpnts.GetLength(); ++u)
    {
        if (m_vpCpnts[u]->IsAutoActivate())
            qIEntityCpnt::SafeActivate(m_vpCpnts[u]);
        // Called for components that do not start by themselves too, and right after each one's
        // own turn, before the next is activated.
        m_vpCpnts[u]->EndOfStarting();
    }
    m_bStartingCpnts = false;
}

void qCEntity::_StopAllCpnts()
{
    m_bStoppingCpnts = true;
    // Goes through the list in the same order as activation, and covers components that were never
    // switched on.
    for (unsigned int u = 0; u < m_vpCpnts.GetLength(); ++u)
        qIEntityCpnt::SafeDeactivate(m_vpCpnts[u]);
    m_bStoppingCpnts = false;
}
