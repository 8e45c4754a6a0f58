/*
 * Turns a hook's spawn, despawn, lock and unlock calls into switching two picked components on and
 * off. Link resolves both pickers against the entity and Unlink forgets the results, so the
 * handlers act on what Link found, and they do nothing without a hook. PostUpdate moves a
 * crumbling zone's entity and clears an enemy's shot flag, which OnKSetLocked reads.
 */
#include "bridge/qCZ4EntityCpntLockable.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/Reflection/qMetaClass.h"
#include "K/KCore/IKHook.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "bridge/qZ4Common.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntLockable);

void qCZ4EntityCpntLockable::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCZ4EntityCpntLockable::qCZ4EntityCpntLockable(qCZ4EntityCpntLockableSettings const& a_roSettings)
    : qCZ4EntityCpnt(a_roSettings, eIdentIKHook), m_roLockSettings(a_roSettings)
{
}

IKHook* qCZ4EntityCpntLockable::GetHook() const { return static_cast<IKHook*>(m_pKObject); }

void qCZ4EntityCpntLockable::_SetKBackPointer(bool a_bSet) { GetHook()->m_pMirrorLockComponent = a_bSet ? this : nullptr; }

void qCZ4EntityCpntLockable::Link()
{
    qCZ4EntityCpnt::Link();
    m_pSpawnCpnt = m_roLockSettings.m_oSpawnPicker.GetCpnt(*m_pEntity);
    m_pLockedCpnt = m_roLockSettings.m_oLockedPicker.GetCpnt(*m_pEntity);
}

void qCZ4EntityCpntLockable::Unlink()
{
    // Cleared before the base unlinks, the reverse of the order in Link.
    m_pSpawnCpnt = nullptr;
    m_pLockedCpnt = nullptr;
    qCZ4EntityCpnt::Unlink();
}

void qCZ4EntityCpntLockable::PostUpdate(qSTime const&)
{
    IKHook* const pHook = GetHook();
    if (!pHook)
        return;
    if (pHook->IsKindOfClass(eIdentCrumblyZoneAnimatedHook))
        if (CSGMovable const* const pNode = pHook->GetSceneLeaf<CSGMovable>())
        {
            // The world matrix is used because the node's local position would ignore its parents'
            // transforms.
            LwV3d const& roWorld = pNode->WorldMatrix().pos;
            m_pEntity->SetPosition(V2V(CVector3(roWorld.x, roWorld.y, roWorld.z)));
        }
    // Only an enemy may be locked again once shot.
    if (m_bShot && pHook->IsKindOfClass(eIdentEnemyHook))
        m_bShot = false;
}

void qCZ4EntityCpntLockable::OnKSetLocked()
{
    if (GetHook() && !m_bShot)
        SafeActivateCpnt(m_pLockedCpnt);
}

void qCZ4EntityCpntLockable::OnKSetUnlocked()
{
    // The shot flag is not tested here: a component activated before the shot must still be
    // switched off.
    if (GetHook())
        SafeDeactivateCpnt(m_pLockedCpnt);
}

void qCZ4EntityCpntLockable::OnKSpawn()
{
    if (GetHook())
        SafeActivateCpnt(m_pSpawnCpnt);
}

void qCZ4EntityCpntLockable::OnKDespawn()
{
    if (GetHook())
        SafeDeactivateCpnt(m_pSpawnCpnt);
}
