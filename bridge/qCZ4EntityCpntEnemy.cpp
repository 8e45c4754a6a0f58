/*
 * Moves the entity with its enemy hook's node and turns the hook's events into switches of picked
 * components. Init resolves the bone name once to a node and an index, and Link resolves the
 * pickers to components. PostUpdate then uses both, while the events arrive through the pointer
 * that _SetKBackPointer leaves in the hook.
 */
#include "bridge/qCZ4EntityCpntEnemy.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntGameUi.h"
#include "Common/GameEntity/qEntityCpntState.h"
#include "Common/Reflection/qMetaClass.h"
#include "K/KBasic/CMatrix34.h"
#include "K/KCore/IKHook.h"
#include "K/KModules/KGL/SceneGraph/CAnimatedNode.h"
#include "bridge/qCZ4LeafAdditionnalData.h"
#include "bridge/qZ4Common.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntEnemy);

void qCZ4EntityCpntEnemy::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

qCZ4EntityCpntEnemy::qCZ4EntityCpntEnemy(qCZ4EntityCpntEnemySettings const& a_roSettings)
    : qCZ4EntityCpnt(a_roSettings, eIdentR5EnemyHook), m_roEnemySettings(a_roSettings)
{
}

// The cast is unchecked: it relies on the hook kind given to the base in the constructor.
IKHook* qCZ4EntityCpntEnemy::GetHook() const { return static_cast<IKHook*>(m_pKObject); }

void qCZ4EntityCpntEnemy::_SetKBackPointer(bool a_bSet)
{
    // A null hook, or one that holds no such pointer, fails the cast and is left alone. Clearing
    // matters because the hook can outlive this component.
    if (IKEnemyEntityCpntHolder* const pHolder = dynamic_cast<IKEnemyEntityCpntHolder*>(GetHook()))
        pHolder->m_pEnemyEntityCpnt = a_bSet ? this : nullptr;
}

void qCZ4EntityCpntEnemy::Init(qCEntity& a_roEntity)
{
    qCZ4EntityCpnt::Init(a_roEntity);
    IKHook* const pHook = GetHook();
    qCTString<char> const& rsBone = m_roEnemySettings.m_sBoneName;
    if (!pHook || rsBone.GetLength() == 0)
        return;
    IKSerializable* const pNode = pHook->GetSceneLeafObject();
    CAnimatedNode* const pAnimated =
        pNode && pNode->IsKindOfClass(CAnimatedNode::c_uIdent) ? dynamic_cast<CAnimatedNode*>(pNode) : nullptr;
    if (!pAnimated)
        return;
    // The first bone of that name: names are whole and case counts. A record
    // may fill its size with no terminator.
    unsigned int const uBones = pAnimated->GetNbBones();
    // The index doubles as the stop flag: with bones Spine, Head, Head, the name Head stops the
    // walk at 1. Without a match it stays c_uNoBone.
    for (unsigned int i = 0; i < uBones && m_uBoneIndex == c_uNoBone; ++i)
    {
        char const* const pRecord = pAnimated->GetBoneName(i);
        if (pRecord && qCZ4AnimNodeAdditionnalData::GetBoneRecordName(pRecord).Equals(rsBone))
            m_uBoneIndex = i;
    }
    // The node is kept only together with a valid index, so PostUpdate needs to test the node
    // alone.
    if (m_uBoneIndex != c_uNoBone)
        m_pBoneNode = pAnimated;
}

void qCZ4EntityCpntEnemy::Link()
{
    qCZ4EntityCpnt::Link();
    m_pSpawnCpnt = m_roEnemySettings.m_oSpawnPicker.GetCpnt(*m_pEntity);
    m_pTipsBonusUi = m_roEnemySettings.m_oTipsBonusUiPicker.GetCpntT<qCEntityCpntGameUi>(*m_pEntity);
    m_pKilledState = m_roEnemySettings.m_oKilledStatePicker.GetCpntT<qCEntityCpntState>(*m_pEntity);
}

void qCZ4EntityCpntEnemy::Unlink()
{
    m_pSpawnCpnt = nullptr;
    m_pTipsBonusUi = nullptr;
    qCZ4EntityCpnt::Unlink();
}

void qCZ4EntityCpntEnemy::PostUpdate(qSTime const&)
{
    IKHook* const pHook = GetHook();
    CSGMovable const* const pNode = pHook ? pHook->GetSceneLeaf<CSGMovable>() : nullptr;
    if (!pNode)
        return;
    LwV3d const& roLocal = pNode->LocalMatrix().pos;
    qCVec3 const vPosition = V2V(CVector3(roLocal.x, roLocal.y, roLocal.z));
    // Done before the UI test, since the entity follows the node whether or not the UI is shown.
    m_pEntity->SetPosition(vPosition);

    if (!m_pBoneNode || !m_pTipsBonusUi || !m_pTipsBonusUi->IsActivated())
        return;
    LwMatrix const* const pBone = m_pBoneNode->GetNodeRelativeBoneMatrix(m_uBoneIndex);
    if (!pBone)
        return;
    CVector3 const vBone(pBone->pos.x, pBone->pos.y, pBone->pos.z);
    CVector3 vWorld;
    // The bone's position is relative to the node, so the node's world matrix takes it to the
    // world; subtracting the entity's position leaves the offset. With a node moved only by (10,
    // 0, 0), a bone at (0, 2, 0) lands at (10, 2, 0); for an entity at (1, 2, 3) the offset is (9,
    // 0, -3).
    CMatrix34(m_pBoneNode->WorldMatrix()).TransformPoints(&vWorld, &vBone, 1);
    m_pTipsBonusUi->m_v3Offset = V2V(vWorld) - vPosition;
}

void qCZ4EntityCpntEnemy::OnKSpawn() { SafeActivateCpnt(m_pSpawnCpnt); }
void qCZ4EntityCpntEnemy::OnKDespawn() { SafeDeactivateCpnt(m_pSpawnCpnt); }
void qCZ4EntityCpntEnemy::OnKSetTipBonused() { SafeActivateCpnt(m_pTipsBonusUi); }
void qCZ4EntityCpntEnemy::OnKUnsetTipBonused() { SafeDeactivateCpnt(m_pTipsBonusUi); }

void qCZ4EntityCpntEnemy::SetKilled(bool a_bKilled)
{
    // Repeating a value must not undo a switch made elsewhere on the state. As m_bKilled starts
    // false, a first call with false does nothing.
    if (a_bKilled == m_bKilled)
        return;
    m_bKilled = a_bKilled;
    SafeSetActivateCpnt(m_pKilledState, a_bKilled);
}
