// The entity spawner and despawn components and their settings.
#include "Common/GameEntity/qEntityCpntEntitySpawner.h"

#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntGpn.h"
#include "Common/GameEntity/qEntitySceneContext.h"
#include "Common/Serialization/qSerializer.h"

// Creates entities from referenced settings when a component activates, and lets a second
// component destroy the entity it sits in. Link prepares the locator, the attach node and, where
// the component owns its entities, the registration of its spawner; activation spawns, and Unlink
// takes it all down. Entities go either into m_oSpawner, which this component empties, or into the
// context's spawner, which it leaves alone. Attached ones hang under m_oAttachNode, which the
// post-update keeps in line with the locator.
qIMPLEMENT_CLASS(qCEntityCpntEntitySpawnerSettings);
qIMPLEMENT_CLASS(qCEntityCpntEntitySpawner);
qIMPLEMENT_CLASS(qCEntityCpntDespawnSettings);
qIMPLEMENT_CLASS(qCEntityCpntDespawn);

// ----------------------------------------------------------------- settings

void qCEntityCpntEntitySpawnerSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 3));
    a_roMetaClass.SetLabel("Entity Spawner"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/teleport.png"_qs);
}

qCEntityCpntEntitySpawnerSettings::qCEntityCpntEntitySpawnerSettings()
    : m_oEntitySettings(this, static_cast<qCEntitySettingsGo*>(nullptr), qSGoPtrContext::Default)
{
    m_oLocator.SetOwner(this);
}

bool qCEntityCpntEntitySpawnerSettings::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    unsigned int const u =
        qEntityCpntStoredMinor(s, c_uClassId, qCTRegisterClass<qCEntityCpntEntitySpawnerSettings>::ms_pMetaClass);
    if (!qIEntityCpntSettings::Serialize(s) || !m_oEntitySettings.Serialize(s, "") || !s.Serialize(m_oLocator, ""))
        return false;
    // Data up to minor 2 holds a bool and a vector here and a float after the count. They are read
    // into locals just to move past them; without that, m_fSpeed would be read from the wrong
    // place.
    if (u <= 2)
    {
        bool bDropped = false;
        qCVec3 vDropped(0.0f, 0.0f, 0.0f);
        if (!s.Serialize(bDropped, "") || !vDropped.Serialize(s, ""))
            return false;
    }
    if (!s.Serialize(m_fSpeed, "") || !s.Serialize(m_fReserved, "") || !s.Serialize(m_uCount, ""))
        return false;
    // A loaded count above the limit fails the whole load instead of being clamped; a count equal
    // to the limit passes.
    if (!s.IsSaving() && m_uCount > c_uMaxCount)
        return false;
    if (u <= 2)
    {
        float fDropped = 0.0f;
        if (!s.Serialize(fDropped, ""))
            return false;
    }
    return s.Serialize(m_bAttachToSpawner, "") && s.Serialize(m_bSpawnWhileActive, "");
}

qIEntityCpnt* qCEntityCpntEntitySpawnerSettings::NewCpnt() const { return new qCEntityCpntEntitySpawner(*this); }

void qCEntityCpntEntitySpawnerSettings::OnGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntSettings::OnGameRegister(a_roSettings);
    m_oEntitySettings._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCEntityCpntEntitySpawnerSettings::OnPostGameRegister(qCEntitySettings& a_roSettings)
{
    qIEntityCpntSettings::OnPostGameRegister(a_roSettings);
    m_oEntitySettings.SceneChanged();
}

void qCEntityCpntEntitySpawnerSettings::OnGameUnregister(qCEntitySettings& a_roSettings)
{
    // Mirrors OnGameRegister: the base goes first on the way in and last on the way out.
    m_oEntitySettings.Unresolve();
    qIEntityCpntSettings::OnGameUnregister(a_roSettings);
}

// ---------------------------------------------------------------- component

namespace qEntityCpntEntitySpawnerLocal
{
// Spawning runs the new entities' auto activations at once, so settings that
// spawn themselves would recurse without end: spawns nested deeper than this
// are dropped, and one outermost spawn makes no more entities than one
// component's largest count.
constexpr unsigned int c_uMaxNestedSpawns = 8;
// Shared by all spawner components, which lets the limits hold across a chain that runs through
// different ones. There is no lock, so spawning has to stay on one thread.
unsigned int s_uNestedSpawns = 0;
unsigned int s_uChainSpawned = 0;
} // namespace qEntityCpntEntitySpawnerLocal

void qCEntityCpntEntitySpawner::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCEntityCpntEntitySpawner::qCEntityCpntEntitySpawner(qCEntityCpntEntitySpawnerSettings const& a_roSettings)
    : qIEntityCpnt(a_roSettings), m_roSpawnerSettings(a_roSettings)
{
}

qCEntityCpntEntitySpawner::~qCEntityCpntEntitySpawner()
{
    // Entities go before the attach node their nodes may hang under.
    m_oSpawner.DespawnAll();
    m_oAttachNode.DetachFromParent();
}

void qCEntityCpntEntitySpawner::Destroy()
{
    // Neither InternDeactivate nor Unlink ends this connection; PostUpdate does so once the
    // spawner is empty, so it can still stand here.
    if (m_bPostUpdateConnected)
        DisconnectToPostUpdate(c_iPostPriority);
    qIEntityCpnt::Destroy();
}

void qCEntityCpntEntitySpawner::Link()
{
    qIEntityCpnt::Link();
    m_roSpawnerSettings.m_oLocator.SetupLocator(*m_pEntity, m_oWorldLocator);
    // Sharing the locator's parent node lets _UpdateAttachNode use the locator's local matrix
    // directly as this node's translation and rotation.
    if (m_oWorldLocator.m_pNode)
        m_oWorldLocator.m_pNode->AttachChild(m_oAttachNode);
    qCEntitySceneContext* const pContext = m_pEntity->GetEntityContext();
    if (_OwnsItsEntities() && pContext)
    {
        m_oSpawner.m_pScene = m_pEntity->m_pScene;
        pContext->RegisterSpawner(m_oSpawner);
        m_bSpawnerRegistered = true;
    }
}

void qCEntityCpntEntitySpawner::Unlink()
{
    // Has to come before the attach node is detached, since the entities' nodes may hang under it,
    // and before the spawner loses its scene.
    m_oSpawner.DespawnAll();
    // Undoes only what Link really registered. The scene pointer and the flag are cleared even if
    // the context is gone by now.
    if (m_bSpawnerRegistered)
    {
        if (qCEntitySceneContext* const pContext = m_pEntity->GetEntityContext())
            pContext->UnregisterSpawner(m_oSpawner);
        m_oSpawner.m_pScene = nullptr;
        m_bSpawnerRegistered = false;
    }
    m_oAttachNode.DetachFromParent();
    m_oWorldLocator.Destroy();
    qIEntityCpnt::Unlink();
}

void qCEntityCpntEntitySpawner::InternActivate()
{
    _Spawn();
    // Without m_bSpawnWhileActive an activation is a single shot: one batch, then off, ready to be
    // activated again.
    if (!m_roSpawnerSettings.m_bSpawnWhileActive)
        AutoDeactivate();
}

void qCEntityCpntEntitySpawner::InternDeactivate()
{
    // A single-shot spawner deactivates right after its batch, so without this check its new
    // entities would go at once.
    if (m_roSpawnerSettings.m_bSpawnWhileActive)
        m_oSpawner.DespawnAll();
}

void qCEntityCpntEntitySpawner::_Spawn()
{
    qCEntitySettingsGo* const pGo = m_roSpawnerSettings.m_oEntitySettings.Get();
    qCEntitySceneContext* const pContext = m_pEntity->GetEntityContext();
    using namespace qEntityCpntEntitySpawnerLocal;
    // The outermost spawn sees a depth of 0 and the eighth level 7, so a ninth level returns here.
    if (!pGo || !pContext || s_uNestedSpawns >= c_uMaxNestedSpawns)
        return;
    qCEntitySettings const& roSettings = pGo->GetEntitySettings();
    qCEntitySpawnData oData;
    bool const bAttach = m_roSpawnerSettings.m_bAttachToSpawner;
    if (bAttach)
    {
        if (!m_bPostUpdateConnected)
        {
            ConnectToPostUpdate(c_iPostPriority);
            // Placed at once, because the first post-update comes too late for the entities
            // spawned below.
            _UpdateAttachNode();
        }
        // Position and direction stay at their defaults, as the attach node supplies the
        // placement; the velocity is along Z.
        oData.m_v3Velocity = qCVec3::UnitZ * m_roSpawnerSettings.m_fSpeed;
    }
    else
    {
        qCMatrix4 m;
        m_oWorldLocator.ComputeWorldMatrix(m);
        oData.m_v3Position = m.GetTranslation();
        // Row 2 is the locator's Z axis in the world, the counterpart of UnitZ above: a row of (1,
        // 0, 0) and a speed of 4 give a velocity of (4, 0, 0).
        oData.m_v3Direction = m.GetRow(2);
        oData.m_v3Velocity = m.GetRow(2) * m_roSpawnerSettings.m_fSpeed;
    }
    qCSpawner& roSpawner = _OwnsItsEntities() ? m_oSpawner : pContext->GrabSpawner();
    // Only the outermost spawn finds 0 and restarts the chain's count; nested ones add to it. Ten
    // entities that each spawn two more count as 30 against the limit.
    if (s_uNestedSpawns++ == 0)
        s_uChainSpawned = 0;
    for (unsigned int u = 0; u < m_roSpawnerSettings.m_uCount; ++u)
    {
        if (s_uChainSpawned >= qCEntityCpntEntitySpawnerSettings::c_uMaxCount)
            break;
        // Counted before the entity is made, so that spawns nested in the calls below already see
        // it.
        ++s_uChainSpawned;
        qCEntity* const p = pContext->CreateNewEntity(roSettings);
        if (!p)
            break;
        roSpawner.AddSpawnableObject(*p, oData);
        if (bAttach)
        {
            // The node is moved only after the spawner has taken the entity, and leaves any parent
            // it has by then.
            p->m_oNode.DetachFromParent();
            m_oAttachNode.AttachChild(p->m_oNode);
        }
    }
    // Must be reached on each way out of the loop, hence break and not return above: a depth left
    // raised eight times would block all further spawns.
    --s_uNestedSpawns;
}

void qCEntityCpntEntitySpawner::_UpdateAttachNode()
{
    qCMatrix4 m;
    m_oWorldLocator.ComputeLocalMatrix(m);
    qCVec3 const v = m.GetTranslation();
    qCVec3 const& vOld = m_oAttachNode.m_vTranslation;
    // Written as "not all equal" so that a NaN counts as a change.
    if (!(v.m_fX == vOld.m_fX && v.m_fY == vOld.m_fY && v.m_fZ == vOld.m_fZ))
    {
        m_oAttachNode.m_vTranslation = v;
        // The translation is written straight into the field, so the node has to be told that its
        // world transform is out of date.
        m_oAttachNode.SetWorldDirty();
    }
    qCQuaternion q;
    q.SetFromMatrix(m);
    if (!(q == m_oAttachNode.m_qRotation))
        m_oAttachNode.SetRotation(q);
}

void qCEntityCpntEntitySpawner::PostUpdate(qSTime const&)
{
    // The empty spawner, not deactivation, ends the following, as a single-shot spawner is already
    // off while its entities live on. The next attached spawn connects again.
    if (m_oSpawner.IsEmpty())
        DisconnectToPostUpdate(c_iPostPriority);
    else
        _UpdateAttachNode();
}

// ----------------------------------------------------------------- despawn

void qCEntityCpntDespawnSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Despawn"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/game_dead.png"_qs);
}

qIEntityCpnt* qCEntityCpntDespawnSettings::NewCpnt() const { return new qCEntityCpntDespawn(*this); }

void qCEntityCpntDespawn::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntDespawn::InternActivate()
{
    // AutoDeactivate still runs on this component afterwards, so DestroyEntity must not free the
    // entity's components before this method returns.
    m_pEntity->DestroyEntity();
    AutoDeactivate();
}
