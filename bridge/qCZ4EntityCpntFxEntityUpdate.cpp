/*
 * Moves an entity to the position and direction its node effect reports, and switches the entity's
 * effect component along with the update. Init joins the post-update, Link picks the effect and
 * Destroy breaks both ties. Activation and impulses share m_bImpulseDone: once MakeFxImpulse has
 * set it, activation no longer starts the effect.
 */
#include "bridge/qCZ4EntityCpntFxEntityUpdate.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntFx.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qVec3.h"
#include "Common/Reflection/qMetaClass.h"
#include "K/KModules/KGL/SceneGraph/NodeFx/INodeFx.h"
#include "bridge/qCZ4EntityCpntFxEntityUpdateSettings.h"
#include "bridge/qZ4Common.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntFxEntityUpdate);

void qCZ4EntityCpntFxEntityUpdate::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRefuseReflectedConstruction(a_roMetaClass);
}

qCZ4EntityCpntFxEntityUpdate::qCZ4EntityCpntFxEntityUpdate(qCZ4EntityCpntFxEntityUpdateSettings const& a_roSettings)
    : qCZ4EntityCpnt(a_roSettings, INodeFx::c_uIdent), m_roFxSettings(a_roSettings)
{
}

INodeFx* qCZ4EntityCpntFxEntityUpdate::GetNodeFx() const { return dynamic_cast<INodeFx*>(m_pKObject); }

void qCZ4EntityCpntFxEntityUpdate::Init(qCEntity& a_roEntity)
{
    qCZ4EntityCpnt::Init(a_roEntity);
    // The entity follows its node even while the effect is off.
    if (GetNodeFx())
        ConnectToPostUpdate(c_iPostUpdatePriority);
}

void qCZ4EntityCpntFxEntityUpdate::Link()
{
    qCZ4EntityCpnt::Link();
    m_pFxCpnt = m_roFxSettings.m_oFxPicker.GetCpntT<qCEntityCpntFx>(*m_pEntity);
}

void qCZ4EntityCpntFxEntityUpdate::Destroy()
{
    if (INodeFx* const pNode = GetNodeFx())
        pNode->RemoveEntity(m_pEntity);
    // Init joins only when there is a node effect, so otherwise there is nothing to leave. Staying
    // joined would have the step call a freed component.
    if (m_bPostUpdateConnected)
        DisconnectToPostUpdate(c_iPostUpdatePriority);
    qCZ4EntityCpnt::Destroy();
}

void qCZ4EntityCpntFxEntityUpdate::InternActivate()
{
    if (m_pFxCpnt && !m_bImpulseDone && !m_pFxCpnt->IsActivated())
        SafeActivate(m_pFxCpnt);
}

void qCZ4EntityCpntFxEntityUpdate::InternDeactivate()
{
    // With manual emission a running effect outlasts the update's deactivation.
    if (m_pFxCpnt && m_pFxCpnt->IsActivated() && !m_roFxSettings.m_bManualEmission)
        SafeDeactivate(m_pFxCpnt);
}

void qCZ4EntityCpntFxEntityUpdate::UpdateEntityPos()
{
    INodeFx const* const pNode = GetNodeFx();
    if (!pNode || !pNode->HasEntity(m_pEntity))
        return;
    m_pEntity->SetPosition(V2V(pNode->GetEntityPos(m_pEntity)));
    // A direction near zero gives no usable orientation. Length 0.00174 (square 3.03e-6) still
    // turns the entity, 0.00173 (square 2.99e-6) does not.
    qCVec3 const vDirection = V2V(pNode->GetEntityDir(m_pEntity));
    // Shorter directions keep the orientation.
    if (vDirection.GetSquareNorm() > c_fNormalizableSquareEpsilon)
        m_pEntity->SetOrientation(qCQuaternion::FromAtAndUp(vDirection, qCVec3(0.0f, 1.0f, 0.0f)));
}

void qCZ4EntityCpntFxEntityUpdate::MakeFxImpulse()
{
    if (!m_pFxCpnt)
        return;
    // Set even when the effect is already running; nothing in this class clears it again.
    m_bImpulseDone = true;
    // The transforms are refreshed before the entity is placed and again after, so the effect
    // starts at the node's current place and not where the last post-update left the entity.
    m_pEntity->m_oNode.ForceUpdateWorldTransformRec();
    UpdateEntityPos();
    // A manual emission's burst in place needs the effect's setups, which
    // come with the effect component kind; either way the effect is started.
    m_pEntity->m_oNode.ForceUpdateWorldTransformRec();
    if (!m_pFxCpnt->IsActivated())
        SafeActivate(m_pFxCpnt);
}
