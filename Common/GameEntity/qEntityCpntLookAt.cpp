// The look-at component and its settings.
#include "Common/GameEntity/qEntityCpntLookAt.h"

#include <cmath>

#include "Common/Engine/qGameAtom.h"
#include "Common/GameEntity/qEntity.h"
#include "Common/GameEntity/qEntityCpntCharacterMove.h"
#include "Common/GameEntity/qGameEntityCommon.h"
#include "Common/Serialization/qSerializer.h"

// Turns an entity about +Y on each step update: the listened values choose a heading, the steering
// angle eases toward it, and the eased angle is written back as the orientation. Link binds the
// listeners those values are read from, and Unlink releases them. Activation starts the angle at
// the entity's present heading and joins the step; deactivation leaves it.
qIMPLEMENT_CLASS(qCEntityCpntLookAtSettings);
qIMPLEMENT_CLASS(qCEntityCpntLookAt);

void qCEntityCpntLookAtSettings::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Look At"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/eye-target.png"_qs);
}

qCEntityCpntLookAtSettings::qCEntityCpntLookAtSettings()
{
    m_oLookDirValuePicker.SetOwnerAndDefaultValue(this, qCVec3(0.0f, 0.0f, 0.0f));
    m_oTargetPosValuePicker.SetOwnerAndDefaultValue(this, qCVec3(0.0f, 0.0f, 0.0f));
    m_oHasTargetPosValuePicker.SetOwnerAndDefaultValue(this, false);
}

bool qCEntityCpntLookAtSettings::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    // The stored order puts the target point first, unlike the member order in the class. Swapping
    // two calls would load one picker's data into another, and the first call that fails ends the
    // chain with false.
    return qIEntityCpntSettings::Serialize(s) && s.Serialize(m_oTargetPosValuePicker, "")
           && s.Serialize(m_oHasTargetPosValuePicker, "") && s.Serialize(m_oLookDirValuePicker, "")
           && s.Serialize(m_oTurnSettings, "");
}

qIEntityCpnt* qCEntityCpntLookAtSettings::NewCpnt() const { return new qCEntityCpntLookAt(*this); }

// A component holds a reference to its settings, which NewCpnt supplies, so creation by reflection
// is refused.
void qCEntityCpntLookAt::StaticConstructor(qCMetaClass& a_roMetaClass) { qRefuseReflectedConstruction(a_roMetaClass); }

void qCEntityCpntLookAt::Link()
{
    qIEntityCpnt::Link();
    m_oLookDirListener.Init(*m_pEntity, m_roLookSettings.m_oLookDirValuePicker);
    m_oTargetPosListener.Init(*m_pEntity, m_roLookSettings.m_oTargetPosValuePicker);
    m_oHasTargetPosListener.Init(*m_pEntity, m_roLookSettings.m_oHasTargetPosValuePicker);
}

void qCEntityCpntLookAt::Unlink()
{
    m_oLookDirListener.Destroy();
    m_oTargetPosListener.Destroy();
    m_oHasTargetPosListener.Destroy();
    qIEntityCpnt::Unlink();
}

qCVec3 qCEntityCpntLookAt::_GetTargetPos() const
{
    // Without a target this is the entity's own position, so a difference taken from it is zero
    // and gives no heading.
    return _HasTargetPos() ? m_oTargetPosListener.m_oValue.m_v3Value : m_pEntity->GetPosition();
}

// A direction or point that is not a number gives no heading: the entity
// keeps turning toward the last one it had.
void qCEntityCpntLookAt::_UpdateLookAtTarget()
{
    if (!_HasTargetPos())
    {
        qCVec3 const& d = m_oLookDirListener.m_oValue.m_v3Value;
        // Y is ignored: a direction of (0, 1, 0), like the default (0, 0, 0), has no length in X
        // and Z and leaves the target angle as it was.
        if (std::isfinite(d.m_fX) && std::isfinite(d.m_fZ) && std::sqrt(d.m_fX * d.m_fX + d.m_fZ * d.m_fZ) > 1e-7f)
            m_oCurAngle.SetTargetAngle(qEntityComputeHeadingXZ(d.m_fX, d.m_fZ));
        return;
    }
    qCVec3 const vDelta = _GetTargetPos() - m_pEntity->GetPosition();
    float const fSquare = vDelta.GetSquareNorm();
    // An infinite difference would pass the length test, hence the second check. For a difference
    // of (3, 0, 4) the square is 25, the inverse 0.2, and the heading comes from (0.6, 0.8).
    if (fSquare > 3e-6f && qEntityIsFinite(vDelta))
    {
        float const fInv = 1.0f / std::sqrt(fSquare);
        m_oCurAngle.SetTargetAngle(qEntityComputeHeadingXZ(vDelta.m_fX * fInv, vDelta.m_fZ * fInv));
    }
}

void qCEntityCpntLookAt::_UpdateOrientation(qSTime const& a_roTime)
{
    m_oCurAngle.UpdateCurAngle(a_roTime);
    // A rotation about +Y takes half the angle: a quarter turn gives (0, 0.7071, 0, 0.7071). Pitch
    // and roll set elsewhere are overwritten on each step.
    float const fHalf = m_oCurAngle.m_fCurAngle * 0.5f;
    m_pEntity->SetOrientation(qCQuaternion(0.0f, std::sin(fHalf), 0.0f, std::cos(fHalf)));
}

void qCEntityCpntLookAt::StepUpdate(qSTime const& a_roTime)
{
    // The target is refreshed first, so that this step's easing already works toward the newest
    // values.
    _UpdateLookAtTarget();
    _UpdateOrientation(a_roTime);
}

void qCEntityCpntLookAt::InternActivate()
{
    ConnectToStepUpdate(c_iStepPriority);
    // Without this the turn would start from an angle left by an earlier activation and the entity
    // would jump.
    m_oCurAngle.InitCurAngle(m_pEntity->GetOrientation().ComputeAtXZAngle());
}

void qCEntityCpntLookAt::InternDeactivate()
{
    if (m_bStepUpdateConnected)
        DisconnectToStepUpdate(c_iStepPriority);
}
