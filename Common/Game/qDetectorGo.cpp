// The detector object and its state record.
#include "Common/Game/qDetectorGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Math/qOBox3.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Watches one target from a placed volume and calls signals when it comes in, stays in or goes
// out. Enabling puts the object into a scheduler step of its scene, which runs GameUpdateDetector;
// that asks Detect and compares the answer with m_bTargetInside from earlier updates to choose the
// signals. m_bActive records membership of the step, and _LeaveStep ends both together. The object
// needs its scene before GameStart, since enabling does nothing without one. An extra condition,
// fetched through a shared getter at start, can reject a target that is inside the volume.
qIMPLEMENT_CLASS(qCGoStateDetectorGo);
qIMPLEMENT_CLASS(qCDetectorGo);

namespace qDetectorGoLocal
{
using Step = qCTGameAtomArrayScheduleStep<qCDetectorGo, &qCDetectorGo::GameUpdateDetector, 40, 8220, false>;
// Shared by all detectors. Each one asks it in GameStart and keeps the answer in m_pfCondition, so
// a change here reaches a detector at its next start.
qCDetectorGo::tDetectConditionGetter s_pfConditionGetter = nullptr;
} // namespace qDetectorGoLocal

void qCGoStateDetectorGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Detector state"_qs);
    qCGoStateDetectorGo const oSample;
    qTRegisterAttribute<bool>(a_roMetaClass, 115760512, "m_bActive"_qs, qLogicGoOffset(oSample, oSample.m_bActive));
}

bool qCGoStateDetectorGo::Serialize(qISerializer& a_roSerializer)
{
    return qIGoState::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_bActive, "");
}

void qCDetectorGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetLabel("Detector"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_radar_32.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Code());
    qCDetectorGo const o;
    qTRegisterAttribute<bool>(a_roMetaClass, 8221, "m_bInitiallyActive"_qs, qLogicGoOffset(o, o.m_bInitiallyActive))
        .SetLabel("Initially active"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, 105295033, "m_bAutoDeactivate"_qs, qLogicGoOffset(o, o.m_bAutoDeactivate))
        .SetLabel("Auto deactivate on enter"_qs);
    qCTMetaAttribute<qCExtentUnion>& roExtent =
        qTRegisterAttribute<qCExtentUnion>(a_roMetaClass, 8227, "m_oExtent"_qs, qLogicGoOffset(o, o.m_oExtent));
    roExtent.SetUnit(qCUnit::M);
    roExtent.SetLabel("Extent"_qs);
    qTRegisterAttribute<qCTGoPtr<qCGameObject>>(a_roMetaClass, 8223, "m_pTarget"_qs, qLogicGoOffset(o, o.m_pTarget))
        .SetLabel("Detected target"_qs);
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, 8224, "m_oTargetEnters"_qs, qLogicGoOffset(o, o.m_oTargetEnters))
        .SetLabel("Target enters"_qs);
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, 8225, "m_oTargetIsIn"_qs, qLogicGoOffset(o, o.m_oTargetIsIn))
        .SetLabel("Target is in"_qs);
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, 8226, "m_oTargetLeaves"_qs, qLogicGoOffset(o, o.m_oTargetLeaves))
        .SetLabel("Target leaves"_qs);
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qTRegisterMethod(a_roMetaClass, &qCDetectorGo::Sc_EnableDetection, 105296033, "Sc_EnableDetection"_qs)
        .SetIcon("Editor/Icon/icon_power_green_32.png"_qs);
    qTRegisterMethod(a_roMetaClass, &qCDetectorGo::Sc_DisableDetection, 105296035, "Sc_DisableDetection"_qs)
        .SetIcon("Editor/Icon/icon_power_red_32.png"_qs);
    qTRegisterMethod(a_roMetaClass, &qCDetectorGo::Sc_ContainsTarget, 105296036, "Sc_ContainsTarget"_qs);
    qTRegisterMethod(a_roMetaClass, &qCDetectorGo::Sc_GetTarget, 105296037, "Sc_GetTarget"_qs);
}

qCDetectorGo::qCDetectorGo()
    : m_pTarget(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Scene), m_oTargetEnters(*this),
      m_oTargetIsIn(*this), m_oTargetLeaves(*this)
{
    m_pTarget.ClearTargetName();
    // These are half sizes: the default volume is 2 by 1 by 2 around the position. Records of
    // minor 0 carry no extent and so leave this box in a new object.
    m_oExtent.SetBox(qCVec3(1.0f, 0.5f, 1.0f));
}

// Takes the object out of the scheduler, which would otherwise keep an entry for a destroyed
// detector.
qCDetectorGo::~qCDetectorGo() { _LeaveStep(); }

bool qCDetectorGo::Serialize(qISerializer& a_roSerializer)
{
    // Saving writes the newest layout, while loading follows the minor stored with the data.
    // c_uClassId is the detector's own id here, even when the object is of a derived class.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 2u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCPosRotGo::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_bInitiallyActive, ""))
        return false;
    // The box must be read, although its value is discarded, to bring the reader to the target
    // that follows it.
    if (uMinor == 0)
    {
        qCBox3 oDropped;
        if (!oDropped.Serialize(a_roSerializer, ""))
            return false;
    }
    if (!m_pTarget.Serialize(a_roSerializer, "") || !m_oTargetEnters.Serialize(a_roSerializer, "")
        || !m_oTargetIsIn.Serialize(a_roSerializer, "") || !m_oTargetLeaves.Serialize(a_roSerializer, ""))
        return false;
    if (uMinor >= 1 && !m_oExtent.Serialize(a_roSerializer, ""))
        return false;
    // A record of minor 0 or 1 ends here with success and leaves m_bAutoDeactivate as it was.
    return uMinor < 2 || a_roSerializer.Serialize(m_bAutoDeactivate, "");
}

void qCDetectorGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    if (qCGameScene* const pScene = GetScene())
    {
        m_oTargetEnters.OnGameRegister(*pScene);
        m_oTargetIsIn.OnGameRegister(*pScene);
        m_oTargetLeaves.OnGameRegister(*pScene);
    }
    // Runs with or without a scene, so registration puts the current transform back to the initial
    // one in both cases.
    _ResetTransform();
}

void qCDetectorGo::OnPostGameRegister()
{
    qCGameObject::OnPostGameRegister();
    m_oTargetEnters.OnPostGameRegister();
    m_oTargetIsIn.OnPostGameRegister();
    m_oTargetLeaves.OnPostGameRegister();
    m_pTarget.SceneChanged();
}

void qCDetectorGo::OnGameUnregister()
{
    // Leaving the step needs GetScene to reach the scheduler, so it goes ahead of the base part's
    // unregistration.
    _LeaveStep();
    qCGameObject::OnGameUnregister();
    m_oTargetEnters.OnGameUnregister();
    m_oTargetIsIn.OnGameUnregister();
    m_oTargetLeaves.OnGameUnregister();
}

void qCDetectorGo::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCGameObject::GameCheck(a_eType, a_roReport);
    m_oTargetEnters.GameCheck(a_eType, a_roReport, nullptr);
    m_oTargetLeaves.GameCheck(a_eType, a_roReport, nullptr);
    m_oTargetIsIn.GameCheck(a_eType, a_roReport, nullptr);
}

void qCDetectorGo::GameStart()
{
    qCPosRotGo::GameStart();
    // Without a getter the member keeps its value, which is null after construction or a stop.
    if (qDetectorGoLocal::s_pfConditionGetter)
        m_pfCondition = qDetectorGoLocal::s_pfConditionGetter(*this);
    // A start without a stop before it may find the detector active. Leaving first lets
    // m_bInitiallyActive decide afresh, and the transform and target are ready before the step is
    // joined.
    _LeaveStep();
    _ResetTransform();
    m_pTarget._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    if (m_bInitiallyActive)
        Sc_EnableDetection();
}

void qCDetectorGo::GameStop()
{
    _LeaveStep();
    // Detect answers false from here until the target is resolved again, which the next start
    // does.
    m_pTarget.Unresolve();
    m_pfCondition = nullptr;
    qCPosRotGo::GameStop();
}

void qCDetectorGo::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGameObject::DebugDraw(a_roRenderer, a_roInfo);
    qCImDrawOpt oOptions(a_roInfo.m_oDefaultOptions);
    if (a_roInfo.m_bAlternateMode)
    {
        // Grey is inactive, green is active with the target inside, yellow is active with it
        // outside. Activity is tested first, because m_bTargetInside can still be set on an
        // inactive detector.
        oOptions.m_cColor = !m_bActive       ? qCColor(0.5f, 0.5f, 0.5f, 1.0f)
                            : m_bTargetInside ? qCColor(0.0f, 1.0f, 0.0f, 1.0f)
                                              : qCColor(1.0f, 1.0f, 0.0f, 1.0f);
    }
    else
    {
        a_roRenderer.DrawIcon(*GetMetaClass(), m_v3CurPos, 0.0f, qEMetaIconType::Normal);
        oOptions.m_cColor = qCColor(1.0f, 0.6f, 0.0f, 1.0f);
    }
    m_oExtent.DebugDraw3d(a_roRenderer, ComputeWorldMatrix(), oOptions);
}

void qCDetectorGo::GetWorldOBox(qCOBox3& a_roBox) const
{
    // The bounds stay in the detector's own axes; the matrix carries them into the world.
    a_roBox.m_m4Transform = ComputeWorldMatrix();
    m_oExtent.ExtendBounding(a_roBox.m_b3Box);
}

qIMetaClass const* qCDetectorGo::GetGoStateType() const
{
    return qCTRegisterClass<qCGoStateDetectorGo>::ms_pMetaClass;
}

void qCDetectorGo::SaveGoState(qIGoState& a_roState) const
{
    static_cast<qCGoStateDetectorGo&>(a_roState).m_bActive = m_bActive;
}

void qCDetectorGo::LoadGoState(qIGoState const& a_roState)
{
    // Goes through the enable and disable calls so that the scheduler step changes with the flag.
    // Setting m_bActive alone would leave a detector that claims to be active but is not updated.
    if (static_cast<qCGoStateDetectorGo const&>(a_roState).m_bActive)
        Sc_EnableDetection();
    else
        Sc_DisableDetection();
}

void qCDetectorGo::SetInitialPos(qCVec3 const& a_v)
{
    qCPosRotGo::SetInitialPos(a_v);
    m_v3CurPos = a_v;
}

void qCDetectorGo::SetInitialRot(qCQuaternion const& a_q)
{
    qCPosRotGo::SetInitialRot(a_q);
    SetCurrentRotation(a_q);
}

void qCDetectorGo::SetCurrentRotation(qCQuaternion const& a_q)
{
    m_qCurRot = a_q;
    // m_avBase is derived from m_qCurRot and is what Detect and ComputeWorldMatrix read. A
    // rotation written without this line would leave the volume turned the old way.
    m_qCurRot.ComputeBase(m_avBase[0], m_avBase[1], m_avBase[2]);
}

qCMatrix4 qCDetectorGo::ComputeWorldMatrix() const
{
    qCMatrix4 m = qCMatrix4::Identity;
    m.SetRow(0, m_avBase[0]);
    m.SetRow(1, m_avBase[1]);
    m.SetRow(2, m_avBase[2]);
    m.SetRow(3, m_v3CurPos);
    return m;
}

void qCDetectorGo::SetAdditionalDetectConditionGetter(tDetectConditionGetter a_pf)
{
    qDetectorGoLocal::s_pfConditionGetter = a_pf;
}

qCDetectorGo::tDetectConditionGetter qCDetectorGo::GetAdditionalDetectConditionGetter()
{
    return qDetectorGoLocal::s_pfConditionGetter;
}

void qCDetectorGo::Sc_EnableDetection()
{
    qCGameScene* const pScene = GetScene();
    // An active detector is already in the step and must not be registered twice. Without a scene
    // the flag stays false, so that it keeps matching the step.
    if (m_bActive || !pScene)
        return;
    m_bActive = true;
    using qDetectorGoLocal::Step;
    Step::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(), Step::c_iPriority, Step::c_uId,
                               Step::c_bParallel);
}

void qCDetectorGo::Sc_DisableDetection() { _LeaveStep(); }

qCTypedPtr qCDetectorGo::Sc_GetTarget() const
{
    qCGameObject* const p = m_pTarget.GetResolved();
    return p ? qCTypedPtr(p, p->GetMetaClass()) : qCTypedPtr();
}

bool qCDetectorGo::Detect() const
{
    qCGameObject const* const pTarget = m_pTarget.GetResolved();
    if (!pTarget)
        return false;
    qCVec3 const vOffset = pTarget->GetPos() - m_v3CurPos;
    // The dot products express the world offset in the detector's axes, so the extent itself need
    // not be rotated. With the basis (0, 0, -1), (0, 1, 0), (1, 0, 0), an offset of (1.5, 0, 0)
    // becomes (0, 0, 1.5).
    qCVec3 const vLocal(vOffset.Dot(m_avBase[0]), vOffset.Dot(m_avBase[1]), vOffset.Dot(m_avBase[2]));
    if (!m_oExtent.ContainsPoint(vLocal))
        return false;
    // The condition is asked last, for targets within the volume; with none set, the volume alone
    // decides.
    return !m_pfCondition || m_pfCondition(*this, *pTarget);
}

void qCDetectorGo::_TargetEnters() { m_oTargetEnters.Call(qCGameCallSignalInfo(*this)); }

void qCDetectorGo::GameUpdateDetector(qSTime const&)
{
    bool const bInside = Detect();
    if (bInside && !m_bTargetInside)
    {
        _TargetEnters();
        m_oTargetIsIn.Call(qCGameCallSignalInfo(*this));
        if (m_bAutoDeactivate)
            _LeaveStep();
        // Set after the signals are called, so IsTargetInside answers false until then. After auto
        // deactivation it stays true, and no leave signal follows while the detector is out of its
        // step.
        m_bTargetInside = true;
    }
    else if (bInside)
        m_oTargetIsIn.Call(qCGameCallSignalInfo(*this));
    else if (m_bTargetInside)
    {
        // An unresolved target also ends up here, since Detect answers false for it.
        m_oTargetLeaves.Call(qCGameCallSignalInfo(*this));
        m_bTargetInside = false;
    }
}

void qCDetectorGo::_ResetTransform()
{
    m_v3CurPos = m_v3InitialPos;
    SetCurrentRotation(m_qInitialRot);
}

void qCDetectorGo::_LeaveStep()
{
    // Makes repeated calls do nothing, so that disabling, stop, unregistration and destruction can
    // each call this in any order.
    if (!m_bActive)
        return;
    m_bActive = false;
    using qDetectorGoLocal::Step;
    // Priority, id and parallel flag must equal those used in Sc_EnableDetection, as they name the
    // step to leave.
    if (qCGameScene* const pScene = GetScene())
        Step::UnregisterFromScheduler(pScene->GrabScheduler(), *this, Step::c_iPriority, Step::c_uId, Step::c_bParallel);
}
