/*
 * Keeps a bonus entity at its hook's scene node and switches its spawn components. OnKSpawn and
 * OnKDespawn act at once, while the fast pair only raise flags that PostUpdate settles. Link finds
 * both components through the settings' pickers, and Unlink forgets them.
 */
#include "bridge/qCZ4EntityCpntBonus.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/Reflection/qMetaClass.h"
#include "K/KCore/IKHook.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "bridge/qZ4Common.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntBonus);

void qCZ4EntityCpntBonus::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCZ4EntityCpntBonus::qCZ4EntityCpntBonus(qCZ4EntityCpntBonusSettings const& a_roSettings)
    : qCZ4EntityCpnt(a_roSettings, eIdentBasicBonusHook), m_roBonusSettings(a_roSettings)
{
}

// The cast relies on Init taking only objects of kind eIdentBasicBonusHook.
IKHook* qCZ4EntityCpntBonus::GetHook() const { return static_cast<IKHook*>(m_pKObject); }

void qCZ4EntityCpntBonus::_SetKBackPointer(bool a_bSet)
{
    if (IKBonusEntityCpntHolder* const pHolder = dynamic_cast<IKBonusEntityCpntHolder*>(GetHook()))
        pHolder->m_pBonusEntityCpnt = a_bSet ? this : nullptr;
}

void qCZ4EntityCpntBonus::Link()
{
    qCZ4EntityCpnt::Link();
    m_pSpawnCpnt = m_roBonusSettings.m_oSpawnPicker.GetCpnt(*m_pEntity);
    m_pFastSpawnCpnt = m_roBonusSettings.m_oFastSpawnPicker.GetCpnt(*m_pEntity);
}

void qCZ4EntityCpntBonus::Unlink()
{
    m_pSpawnCpnt = nullptr;
    m_pFastSpawnCpnt = nullptr;
    qCZ4EntityCpnt::Unlink();
}

void qCZ4EntityCpntBonus::PostUpdate(qSTime const&)
{
    IKHook* const pHook = GetHook();
    if (!pHook)
        return;
    // Without a movable leaf the entity keeps its position.
    if (CSGMovable const* const pNode = pHook->GetSceneLeaf<CSGMovable>())
    {
        LwV3d const& roLocal = pNode->LocalMatrix().pos;
        m_pEntity->SetPosition(V2V(CVector3(roLocal.x, roLocal.y, roLocal.z)));
    }
    // A spawn alone activates and a despawn alone deactivates; when both were asked, true equals
    // true and the component is left as it is.
    if (m_bFastSpawnAsked != m_bFastDespawnAsked)
        SafeSetActivateCpnt(m_pFastSpawnCpnt, m_bFastSpawnAsked);
    // Cleared even after cancelling out, so an old request can't affect a later update.
    m_bFastSpawnAsked = false;
    m_bFastDespawnAsked = false;
}

void qCZ4EntityCpntBonus::OnKSpawn() { SafeActivateCpnt(m_pSpawnCpnt); }
void qCZ4EntityCpntBonus::OnKDespawn() { SafeDeactivateCpnt(m_pSpawnCpnt); }
void qCZ4EntityCpntBonus::OnKFastSpawn() { m_bFastSpawnAsked = true; }
void qCZ4EntityCpntBonus::OnKFastDespawn() { m_bFastDespawnAsked = true; }
