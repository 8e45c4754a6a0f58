// The local transform object: composition, the per-class step, activation,
// script methods, stored form and debug drawing.
#include "Common/Game/qLocalTransformGo.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qGoPtrConfirm.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"

// Keeps a target object placed relative to this one by combining this object's position and
// rotation with a local offset. Setters don't move the target: they store the new value and raise
// a change flag, and _ApplyTransform, run by the scene's scheduler while the object is active,
// composes the result and pushes it. Activation needs a resolved target and a scene, so it can
// only succeed after registration. The initial offset is the stored, editable one; the current
// offset is a working copy that loading, GameStart and GameStop reset from it.
qIMPLEMENT_CLASS(qCLocalTransformGo);

namespace
{
// Exact comparison: a NaN anywhere counts as a change.
bool LocalTransformSame(qCVec3 const& a_v0, qCVec3 const& a_v1)
{
    // The test is on values, so 0.0f and -0.0f count as the same.
    return a_v0.m_fX == a_v1.m_fX && a_v0.m_fY == a_v1.m_fY && a_v0.m_fZ == a_v1.m_fZ;
}

bool LocalTransformSame(qCQuaternion const& a_q0, qCQuaternion const& a_q1)
{
    // Compares components, not orientations: q and -q describe the same rotation but count as a
    // change here, which costs one extra re-apply.
    return a_q0.m_fX == a_q1.m_fX && a_q0.m_fY == a_q1.m_fY && a_q0.m_fZ == a_q1.m_fZ && a_q0.m_fW == a_q1.m_fW;
}

// Gives the byte offset of a member by subtracting addresses within one live object. That also
// works for a class with virtual functions, where offsetof is not guaranteed.
template <class M>
unsigned long LocalTransformOffset(qCLocalTransformGo const& a_ro, M const& a_rMember)
{
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rMember) - reinterpret_cast<char const*>(&a_ro));
}
} // namespace

void qCLocalTransformGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Local transform"_qs);
    // Exists only so that member offsets can be measured. It never becomes active, so its
    // destructor has no step to leave.
    qCLocalTransformGo const oSample;
    // Only the stored fields become attributes. The current offset and the flags are runtime state
    // and are reached through the script methods instead.
    qTRegisterAttribute<bool>(a_roMetaClass, 120078291, "m_bActiveOnStart"_qs, LocalTransformOffset(oSample, oSample.m_bActiveOnStart));
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 120078292, "m_pLocalTransformedGo"_qs,
                                                LocalTransformOffset(oSample, oSample.m_pLocalTransformedGo));
    qTRegisterAttribute<qCVec3>(a_roMetaClass, 120078293, "m_v3InitLocalTranslation"_qs,
                                LocalTransformOffset(oSample, oSample.m_v3InitLocalTranslation))
        .SetUnit(qCUnit::M);
    qTRegisterAttribute<qCQuaternion>(a_roMetaClass, 120078294, "m_qInitLocalRotation"_qs,
                                      LocalTransformOffset(oSample, oSample.m_qInitLocalRotation));
    qTRegisterMethod(a_roMetaClass, &qCLocalTransformGo::Sc_IsActive, 120078280, "Sc_IsActive"_qs);
    qTRegisterMethod(a_roMetaClass, &qCLocalTransformGo::Sc_ToggleActivation, 120078281, "Sc_ToggleActivation"_qs);
    qTRegisterMethod(a_roMetaClass, &qCLocalTransformGo::Sc_SetActive, 120078282, "Sc_SetActive"_qs, "Active"_qs);
    qTRegisterMethod(a_roMetaClass, &qCLocalTransformGo::Sc_Activate, 120078283, "Sc_Activate"_qs);
    qTRegisterMethod(a_roMetaClass, &qCLocalTransformGo::Sc_Deactivate, 120078284, "Sc_Deactivate"_qs);
    qTRegisterMethod(a_roMetaClass, &qCLocalTransformGo::Sc_SetLocalTranslationX, 120078285, "Sc_SetLocalTranslationX"_qs, "Distance"_qs);
    qTRegisterMethod(a_roMetaClass, &qCLocalTransformGo::Sc_SetLocalTranslationY, 120078286, "Sc_SetLocalTranslationY"_qs, "Distance"_qs);
    qTRegisterMethod(a_roMetaClass, &qCLocalTransformGo::Sc_SetLocalTranslationZ, 120078287, "Sc_SetLocalTranslationZ"_qs, "Distance"_qs);
    qTRegisterMethod(a_roMetaClass, &qCLocalTransformGo::Sc_SetLocalRotationX, 120078288, "Sc_SetLocalRotationX"_qs, "Angle"_qs);
    qTRegisterMethod(a_roMetaClass, &qCLocalTransformGo::Sc_SetLocalRotationY, 120078289, "Sc_SetLocalRotationY"_qs, "Angle"_qs);
    qTRegisterMethod(a_roMetaClass, &qCLocalTransformGo::Sc_SetLocalRotationZ, 120078290, "Sc_SetLocalRotationZ"_qs, "Angle"_qs);
}

qCLocalTransformGo::qCLocalTransformGo()
    : m_pLocalTransformedGo(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default)
{
}

qCLocalTransformGo::~qCLocalTransformGo()
{
    // The scheduler was given a reference to this object, so the registration must not outlive it.
    if (m_bActive)
        _Deactivate();
}

bool qCLocalTransformGo::Serialize(qISerializer& a_roSerializer)
{
    // The order of this chain is the stored layout, shared by saving and loading, so moving a
    // field breaks existing data. Evaluation stops at the first failure; on a failed load, fields
    // read before it keep their new values while the current offset stays as it was.
    if (!qCDynPosRotGo::Serialize(a_roSerializer) || !m_pLocalTransformedGo.Serialize(a_roSerializer, "")
        || !a_roSerializer.Serialize(m_v3InitLocalTranslation.m_fX, "") || !a_roSerializer.Serialize(m_v3InitLocalTranslation.m_fY, "")
        || !a_roSerializer.Serialize(m_v3InitLocalTranslation.m_fZ, "") || !a_roSerializer.Serialize(m_qInitLocalRotation.m_fX, "")
        || !a_roSerializer.Serialize(m_qInitLocalRotation.m_fY, "") || !a_roSerializer.Serialize(m_qInitLocalRotation.m_fZ, "")
        || !a_roSerializer.Serialize(m_qInitLocalRotation.m_fW, "") || !a_roSerializer.Serialize(m_bActiveOnStart, ""))
        return false;
    // Saving must not touch the current offset, which may differ from the initial one while the
    // game runs.
    if (!a_roSerializer.IsSaving())
    {
        m_v3CurLocalTranslation = m_v3InitLocalTranslation;
        m_qCurLocalRotation = m_qInitLocalRotation;
    }
    return true;
}

void qCLocalTransformGo::OnGameRegister()
{
    qCDynPosRotGo::OnGameRegister();
    m_pLocalTransformedGo._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCLocalTransformGo::OnPostGameRegister()
{
    qCGameObject::OnPostGameRegister();
    m_pLocalTransformedGo.SceneChanged();
}

void qCLocalTransformGo::OnGameUnregister()
{
    // The step is the scene's: an object that leaves the scene leaves it too,
    // or the scene's end would leave it a step that is gone.
    if (m_bActive)
        _Deactivate();
    m_pLocalTransformedGo.Unresolve();
    qCDynPosRotGo::OnGameUnregister();
}

void qCLocalTransformGo::GameStart()
{
    qCDynPosRotGo::GameStart();
    m_v3CurLocalTranslation = m_v3InitLocalTranslation;
    m_qCurLocalRotation = m_qInitLocalRotation;
    // Both flags are raised even if the offset did not change, so the first step after activation
    // places the target fully. If activation fails here, they wait for a later one.
    m_bTranslationChanged = true;
    m_bRotationChanged = true;
    if (m_bActiveOnStart)
        _TryActivate();
}

void qCLocalTransformGo::GameStop()
{
    // Leaving the step first means the reset below is not pushed to the target.
    if (m_bActive)
        _Deactivate();
    m_v3CurLocalTranslation = m_v3InitLocalTranslation;
    m_qCurLocalRotation = m_qInitLocalRotation;
    qCDynPosRotGo::GameStop();
}

void qCLocalTransformGo::SetPos(qCVec3 const& a_v)
{
    // Must run before the base call, which would make the two values equal and hide the change.
    if (LocalTransformSame(a_v, GetPos()))
        return;
    qCDynPosRotGo::SetPos(a_v);
    m_bTranslationChanged = true;
}

void qCLocalTransformGo::SetRot(qCQuaternion const& a_q)
{
    if (LocalTransformSame(a_q, GetRot()))
        return;
    qCDynPosRotGo::SetRot(a_q);
    m_bRotationChanged = true;
}

void qCLocalTransformGo::SetCurLocalTranslation(qCVec3 const& a_v)
{
    if (LocalTransformSame(a_v, m_v3CurLocalTranslation))
        return;
    m_v3CurLocalTranslation = a_v;
    m_bTranslationChanged = true;
}

void qCLocalTransformGo::SetCurLocalRotation(qCQuaternion const& a_q)
{
    if (LocalTransformSame(a_q, m_qCurLocalRotation))
        return;
    m_qCurLocalRotation = a_q;
    m_bRotationChanged = true;
}

void qCLocalTransformGo::SetCurLocalRotation(qCVec3 const& a_vEuler)
{
    // Goes through the quaternion overload so that the sameness test and the flag are handled in
    // one place.
    qCQuaternion q;
    q.SetFromEuler(a_vEuler);
    SetCurLocalRotation(q);
}

qCVec3 qCLocalTransformGo::_CompteTransformedPos() const
{
    // The local translation is turned into this object's frame before it is added. With position
    // (10, 0, 0), no rotation and local translation (0, 2, 0), the target goes to (10, 2, 0).
    return GetPos() + GetRot().TransformVector(m_v3CurLocalTranslation);
}

qCQuaternion qCLocalTransformGo::_CompteTransformedRot() const
{
    // Quaternion product Q * L, with this object's rotation on the left; swapping the factors
    // gives a different result. If both are 90 degrees about Z, (0, 0, 0.7071, 0.7071), then z =
    // 0.5 + 0.5 = 1 and w = 0.5 - 0.5 = 0, which is 180 degrees about Z.
    qCQuaternion const Q = GetRot();
    qCQuaternion const& L = m_qCurLocalRotation;
    return qCQuaternion(Q.m_fW * L.m_fX + Q.m_fX * L.m_fW + Q.m_fY * L.m_fZ - Q.m_fZ * L.m_fY,
                        Q.m_fW * L.m_fY - Q.m_fX * L.m_fZ + Q.m_fY * L.m_fW + Q.m_fZ * L.m_fX,
                        Q.m_fW * L.m_fZ + Q.m_fX * L.m_fY - Q.m_fY * L.m_fX + Q.m_fZ * L.m_fW,
                        Q.m_fW * L.m_fW - Q.m_fX * L.m_fX - Q.m_fY * L.m_fY - Q.m_fZ * L.m_fZ);
}

// With an unresolved target this does nothing and queues no retry: the object stays inactive until
// activation is asked for again.
void qCLocalTransformGo::_TryActivate()
{
    if (m_pLocalTransformedGo.IsResolved())
        _Activate();
}

void qCLocalTransformGo::_Activate()
{
    // The first test prevents a second registration of the same object; the second covers an
    // object outside a scene, which has no scheduler to join.
    if (m_bActive || !m_pScene)
        return;
    // Remembered so that _Deactivate leaves the very scheduler that was joined, without relying on
    // m_pScene.
    m_pStepScheduler = &m_pScene->GrabScheduler();
    tLocalTransformStep::RegisterToSchedulerT<tLocalTransformStep>(*m_pStepScheduler, *this, qCTStr<char>(), tLocalTransformStep::c_iPriority, tLocalTransformStep::c_uId,
                                       tLocalTransformStep::c_bParallel);
    m_bActive = true;
}

void qCLocalTransformGo::_Deactivate()
{
    m_bActive = false;
    if (!m_pStepScheduler)
        return;
    // Priority, id and parallel flag must be the ones _Activate registered with, since together
    // they name the step to leave.
    tLocalTransformStep::UnregisterFromScheduler(*m_pStepScheduler, *this, tLocalTransformStep::c_iPriority, tLocalTransformStep::c_uId, tLocalTransformStep::c_bParallel);
    m_pStepScheduler = nullptr;
}

void qCLocalTransformGo::_ApplyTransform(qSTime const&)
{
    // An idle object stops here, before the target is looked up.
    if (!m_bTranslationChanged && !m_bRotationChanged)
        return;
    qCGameObject* const pTarget = qConfirmGoPtr(m_pLocalTransformedGo);
    // Returns before either flag is cleared, so the pending change is applied once a target is
    // found.
    if (!pTarget)
        return;
    if (m_bTranslationChanged)
    {
        // Cleared before the call, so a change raised while the target is being moved is kept for
        // the next step.
        m_bTranslationChanged = false;
        pTarget->SetCurPos(_CompteTransformedPos());
    }
    if (m_bRotationChanged)
    {
        m_bRotationChanged = false;
        pTarget->SetCurRot(_CompteTransformedRot());
    }
}

void qCLocalTransformGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    // Draws the composed pose from the current values, whether or not the object is active or has
    // a target. The translation sits in row 3 of the matrix.
    qCMatrix4 m;
    m.SetOrientation(_CompteTransformedRot());
    m.SetRow(3, _CompteTransformedPos());
    a_roRenderer.DrawMatrix(m, 1.0f, 0.3f, a_roInfo.m_oDefaultOptions);
}

void qCLocalTransformGo::Sc_ToggleActivation()
{
    if (m_bActive)
        _Deactivate();
    else
        _TryActivate();
}

void qCLocalTransformGo::Sc_SetActive(bool a_bActive)
{
    // Compares with the real state, not the last request: after an activation that failed for lack
    // of a target, passing true again makes a new attempt.
    if (a_bActive == m_bActive)
        return;
    if (a_bActive)
        _TryActivate();
    else
        _Deactivate();
}

void qCLocalTransformGo::Sc_Activate()
{
    if (!m_bActive)
        _TryActivate();
}

void qCLocalTransformGo::Sc_Deactivate()
{
    if (m_bActive)
        _Deactivate();
}

void qCLocalTransformGo::Sc_SetLocalTranslationX(float a_f)
{
    // Changes one component of a copy and hands it to the common setter, so an equal value raises
    // no flag. The Y and Z versions work the same way.
    qCVec3 v = m_v3CurLocalTranslation;
    v.m_fX = a_f;
    SetCurLocalTranslation(v);
}

void qCLocalTransformGo::Sc_SetLocalTranslationY(float a_f)
{
    qCVec3 v = m_v3CurLocalTranslation;
    v.m_fY = a_f;
    SetCurLocalTranslation(v);
}

void qCLocalTransformGo::Sc_SetLocalTranslationZ(float a_f)
{
    qCVec3 v = m_v3CurLocalTranslation;
    v.m_fZ = a_f;
    SetCurLocalTranslation(v);
}

void qCLocalTransformGo::_SetLocalRotationAngle(unsigned int a_uAxis, float a_fDegrees)
{
    // The other two angles come from decomposing the current quaternion, not from values a script
    // passed earlier.
    qCVec3 vEuler = m_qCurLocalRotation.ComputeEuler();
    // Scripts pass degrees while the Euler setter takes radians: 90 becomes about 1.5708.
    float const fRadians = a_fDegrees * 0.017453292f;
    if (a_uAxis == 0)
        vEuler.m_fX = fRadians;
    else if (a_uAxis == 1)
        vEuler.m_fY = fRadians;
    else
        vEuler.m_fZ = fRadians;
    SetCurLocalRotation(vEuler);
}

void qCLocalTransformGo::Sc_SetLocalRotationX(float a_fDegrees) { _SetLocalRotationAngle(0, a_fDegrees); }
void qCLocalTransformGo::Sc_SetLocalRotationY(float a_fDegrees) { _SetLocalRotationAngle(1, a_fDegrees); }
void qCLocalTransformGo::Sc_SetLocalRotationZ(float a_fDegrees) { _SetLocalRotationAngle(2, a_fDegrees); }
