/*
 * Copies the world transform of a scene-graph movable onto the entity that carries this component.
 * PostUpdate fetches the movable through GetMovable, writes the position whenever there is one,
 * and writes the orientation only if both direction rows are long enough. Nothing is cached
 * between updates, so the entity follows whatever the movable's world matrix holds at that moment.
 */
#include "bridge/qCZ4EntityCpntMovableEntityUpdate.h"

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/Math/qQuaternion.h"
#include "Common/Math/qVec3.h"
#include "Common/Reflection/qMetaClass.h"
#include "K/KModules/KGL/SceneGraph/CSGMovable.h"
#include "bridge/qZ4Common.h"

qIMPLEMENT_CLASS(qCZ4EntityCpntMovableEntityUpdate);

void qCZ4EntityCpntMovableEntityUpdate::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qRefuseReflectedConstruction(a_roMetaClass);
}

qCZ4EntityCpntMovableEntityUpdate::qCZ4EntityCpntMovableEntityUpdate(
    qCZ4EntityCpntMovableEntityUpdateSettings const& a_roSettings)
    : qCZ4EntityCpnt(a_roSettings, CSGMovable::c_uIdent)
{
}

// The cast gives null both for no object and for one of another class, so PostUpdate needs a
// single test.
CSGMovable* qCZ4EntityCpntMovableEntityUpdate::GetMovable() const { return dynamic_cast<CSGMovable*>(m_pKObject); }

void qCZ4EntityCpntMovableEntityUpdate::PostUpdate(qSTime const&)
{
    CSGMovable const* const pMovable = GetMovable();
    if (!pMovable)
        return;
    LwMatrix const& m = pMovable->WorldMatrix();
    m_pEntity->SetPosition(V2V(CVector3(m.pos.x, m.pos.y, m.pos.z)));
    // A movable scaled to nothing has no axes to look along: the orientation stays.
    qCVec3 const vAt = V2V(CVector3(m.at.x, m.at.y, m.at.z));
    qCVec3 const vUp = V2V(CVector3(m.up.x, m.up.y, m.up.z));
    if (vAt.GetSquareNorm() > c_fNormalizableSquareEpsilon && vUp.GetSquareNorm() > c_fNormalizableSquareEpsilon)
        m_pEntity->SetOrientation(qCQuaternion::FromAtAndUp(vAt, vUp));
}
