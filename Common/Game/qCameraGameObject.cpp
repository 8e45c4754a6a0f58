// The camera object: its stored form, its per-frame step and the lights it
// switches while it is the staged camera.
#include "Common/Game/qCameraGameObject.h"

#include <algorithm>
#include <cmath>

#include "Common/Engine/qGame.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qBaseLightGo.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Game/qGoCptAnimTrack.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Math/qImDrawShape.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"
#include "Common/Ui/qUIWindowMgr.h"

// Turns a camera object's stored settings into a camera pose, either written straight into the
// game's camera or handed to a position modifier in the scene's camera context. Registration finds
// the context and resolves target and lights, GameStart may activate the camera, and activation
// joins a scheduled step that calls _ApplyToGameCamera, which relies on ApplyToCamera for the
// pose. Staging is a separate state from activation: it cuts the look-at point to the target and
// switches lights. m_v3LookAt carries the smoothed look-at point from one step to the next, and
// m_fLastApplyTime tells the activity query and the debug drawing when a pose was last computed.
// Deactivation has to come before the object leaves its scene, because the scheduler and the
// context are both reached through it.
qIMPLEMENT_CLASS(qCCameraGameObject);
qIMPLEMENT_ENUM(qECameraGoOffsetMode::EType, 223989689);

namespace qCameraGameObjectLocal
{
using Step = qCTGameAtomArrayScheduleStep<qCCameraGameObject, &qCCameraGameObject::_ApplyToGameCamera, 60, 5710, false>;
} // namespace qCameraGameObjectLocal

// Count gets no entry here: it only serves as the upper bound when Serialize saves or loads the
// mode.
void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qECameraGoOffsetMode::EType*)
{
    a_roMetaClass.SetName("qECameraGoOffsetMode::EType"_qs);
    a_roMetaClass.SetLabel("Camera Offset Mode"_qs);
    a_roMetaClass.AddEnumValue(223989690, qECameraGoOffsetMode::World, "World"_qs, "World"_qs);
    a_roMetaClass.AddEnumValue(223989691, qECameraGoOffsetMode::TargetLocal, "TargetLocal"_qs, "TargetLocal"_qs);
    a_roMetaClass.AddEnumValue(223989692, qECameraGoOffsetMode::CameraLocal, "CameraLocal"_qs, "CameraLocal"_qs);
}

void qCCameraGameObject::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Render());
    a_roMetaClass.SetLabel("Camera"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/camera-go.png"_qs);
    // Serialize branches on this minor. A new stored field needs a higher c_uCurrentMinor and its
    // own check on u, or older data would be read out of step.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qTRegisterMethod(a_roMetaClass, &qCCameraGameObject::Sc_GetCameraIsActive, 47314138, "Sc_GetCameraIsActive"_qs)
        .SetHelp("Returns true if camera is the currently used one"_qs);
}

// One initialiser per array element, because every pointer is built with this object as an
// argument. The number of uses below has to match c_uLightOnCount and c_uLightOffCount.
#define qCAMERA_LIGHT_PTR {this, static_cast<qCBaseLightGo*>(nullptr), qSGoPtrContext::Default}
qCCameraGameObject::qCCameraGameObject()
    : m_oTargetGo(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default),
      m_aoLightOnPtr{qCAMERA_LIGHT_PTR, qCAMERA_LIGHT_PTR, qCAMERA_LIGHT_PTR, qCAMERA_LIGHT_PTR,
                     qCAMERA_LIGHT_PTR, qCAMERA_LIGHT_PTR, qCAMERA_LIGHT_PTR, qCAMERA_LIGHT_PTR},
      m_aoLightOffPtr{qCAMERA_LIGHT_PTR, qCAMERA_LIGHT_PTR, qCAMERA_LIGHT_PTR, qCAMERA_LIGHT_PTR}
{
    m_oTargetGo.ClearTargetName();
    for (qCTGoPtr<qCBaseLightGo>& ro : m_aoLightOnPtr)
        ro.ClearTargetName();
    for (qCTGoPtr<qCBaseLightGo>& ro : m_aoLightOffPtr)
        ro.ClearTargetName();
    m_oFog.m_fNear = 10.0f;
    m_oFog.m_fFar = 100.0f;
}
#undef qCAMERA_LIGHT_PTR

qCCameraGameObject::~qCCameraGameObject()
{
    // The step was registered with a reference to this object, so it must leave the scheduler
    // before the memory goes. m_bInStep is tested rather than m_bActivated, since a camera
    // activated outside a scene never joined one.
    if (m_bInStep)
        _Deactivate();
}

// ------------------------------------------------------------------ storage

bool qCCameraGameObject::Serialize(qISerializer& a_roSerializer)
{
    // The order of the reads is the format: the fields have no names, so moving one breaks
    // existing data. Saving takes the current minor and so writes the newest layout, while loading
    // follows the minor found in the data. A failure returns at once and keeps the fields already
    // read.
    qISerializer& s = a_roSerializer;
    unsigned int const u = s.IsSaving() ? c_uCurrentMinor : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGameObject::Serialize(s) || !m_v3Pos.Serialize(s, nullptr) || !m_v3TargetPos.Serialize(s, nullptr))
        return false;
    // Minors 1 to 4 hold an animation track at this place. It is read into a temporary and thrown
    // away only to move the stream on to the next field.
    if (!s.IsSaving() && u >= 1 && u <= 4)
    {
        qCGoCptAnimTrack oDropped;
        if (!s.Serialize(oDropped, ""))
            return false;
    }
    if (u >= 2 && (!m_oTargetGo.Serialize(s, "") || !m_v3TargetOffset.Serialize(s, nullptr)))
        return false;
    if (u >= 3 && !s.Serialize(m_fFovHeight, ""))
        return false;
    // Minor 11 and later store the fog as one record, minors 3 to 10 as four loose fields, and
    // anything older has no fog, which leaves the values already in the object.
    if (u >= 11)
    {
        if (!m_oFog.Serialize(s, ""))
            return false;
    }
    else if (u >= 3)
    {
        // The fog's own order before it had a record of its own.
        if (!s.Serialize(m_oFog.m_bEnabled, "") || !s.Serialize(m_oFog.m_fNear, "") || !s.Serialize(m_oFog.m_fFar, "")
            || !qSTSerialize<qCColor>::Serialize(s, m_oFog.m_cColor, ""))
            return false;
    }
    // Data older than minor 4 has no such flag and loads as true, although a newly built camera
    // has false. Without this, cameras from that data would not activate in GameStart.
    if (u >= 4)
    {
        if (!s.Serialize(m_bActiveOnStart, ""))
            return false;
    }
    else if (!s.IsSaving())
        m_bActiveOnStart = true;
    if (u >= 6 && !s.Serialize(m_bFollowTarget, ""))
        return false;
    // Minors 7 to 18 knew only a yes or no for the offset: true becomes TargetLocal and false
    // becomes World. CameraLocal can only come from minor 19 on. Saving skips this block, as the
    // mode itself is written at the end.
    if (!s.IsSaving() && u >= 7 && u <= 18)
    {
        bool bLocal = false;
        if (!s.Serialize(bLocal, ""))
            return false;
        m_eOffsetMode = bLocal ? qECameraGoOffsetMode::TargetLocal : qECameraGoOffsetMode::World;
    }
    if (u >= 8 && (!s.Serialize(m_fLookAtSpeed, "") || !s.Serialize(m_fLookAtReserved, "")))
        return false;
    // The first four lights came with minor 9 and the other four with minor 15, so the array is
    // stored in two separate runs. Data of minor 12, for example, fills entries 0 to 3 here and
    // leaves 4 to 7 as they are.
    if (u >= 9)
        for (unsigned int i = 0; i < 4; ++i)
            if (!m_aoLightOnPtr[i].Serialize(s, ""))
                return false;
    if (u >= 10 && !s.Serialize(m_fRoll, ""))
        return false;
    if (u >= 12)
        for (qCTGoPtr<qCBaseLightGo>& ro : m_aoLightOffPtr)
            if (!ro.Serialize(s, ""))
                return false;
    if (u >= 13 && !s.Serialize(m_bSwitchOffOtherLights, ""))
        return false;
    if (u >= 14 && !m_v2LookAtDeadZone.Serialize(s, nullptr))
        return false;
    if (u >= 15)
        for (unsigned int i = 4; i < c_uLightOnCount; ++i)
            if (!m_aoLightOnPtr[i].Serialize(s, ""))
                return false;
    if (u >= 16 && !m_v3FollowOffset.Serialize(s, nullptr))
        return false;
    if (u >= 17 && (!s.Serialize(m_oNearFar.m_fMin, "") || !s.Serialize(m_oNearFar.m_fMax, "")))
        return false;
    if (u >= 18 && !s.Serialize(m_bApplyToGameCamera, ""))
        return false;
    if (u >= 19)
    {
        // The enum goes through a plain int, so the member changes only after the loaded value has
        // passed the range check. Returning directly on saving is possible because this is the
        // last field; a field added after it would need that return changed.
        int i = static_cast<int>(m_eOffsetMode);
        if (s.IsSaving())
            return _qSaveEnumValue(s, i, "", 0, qECameraGoOffsetMode::Count);
        // A value outside the enumeration fails and leaves the field.
        if (!_qLoadEnumValue(s, i, "", 0, qECameraGoOffsetMode::Count))
            return false;
        m_eOffsetMode = static_cast<qECameraGoOffsetMode::EType>(i);
    }
    return true;
}

// ---------------------------------------------------------------- lifecycle

void qCCameraGameObject::_ResolveLights()
{
    for (qCTGoPtr<qCBaseLightGo>& ro : m_aoLightOnPtr)
        ro._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    for (qCTGoPtr<qCBaseLightGo>& ro : m_aoLightOffPtr)
        ro._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCCameraGameObject::_UnresolveLights()
{
    for (qCTGoPtr<qCBaseLightGo>& ro : m_aoLightOffPtr)
        ro.Unresolve();
    for (qCTGoPtr<qCBaseLightGo>& ro : m_aoLightOnPtr)
        ro.Unresolve();
}

void qCCameraGameObject::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    // Kept mainly for comparison: _Activate adds the modifier only if the context it finds then is
    // still this one.
    m_pCameraContext = qCCameraSceneContext::FindInScene(GetScene());
    m_bStageActive = false;
    m_fLastApplyTime = 0.0f;
    // Before the target resolves: a first registration starts on the stored point.
    m_v3LookAt = ComputeTargetPosition();
    m_oTargetGo._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    _ResolveLights();
}

void qCCameraGameObject::OnPostGameRegister()
{
    qCGameObject::OnPostGameRegister();
    m_oTargetGo.SceneChanged();
    for (qCTGoPtr<qCBaseLightGo>& ro : m_aoLightOnPtr)
        ro.SceneChanged();
    for (qCTGoPtr<qCBaseLightGo>& ro : m_aoLightOffPtr)
        ro.SceneChanged();
    // OnGameRegister cleared the flag, so true here means the camera was staged between the two
    // calls. Its lights are applied again now that the pointers have been told of the scene.
    if (m_bStageActive)
        _ApplyLightSettings();
}

// Steps out of the schedule first, then tells the context, and only then lets go of the lights and
// the target, so that neither the step nor the context still uses this camera while its pointers
// are being dropped.
void qCCameraGameObject::OnGameUnregister()
{
    if (m_bInStep)
        _Deactivate();
    qCGameObject::OnGameUnregister();
    if (qCCameraSceneContext* const pContext = qCCameraSceneContext::FindInScene(GetScene()))
        pContext->NofyCameraRemoved(*this);
    _UnresolveLights();
    m_oTargetGo.Unresolve();
    m_pCameraContext = nullptr;
}

void qCCameraGameObject::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCGameObject::GameCheck(a_eType, a_roReport);
    // The pointers are tested only just before a start. A target that was named but cannot be
    // found is an error, a missing light goes through the warning helper, and an empty target is
    // accepted because m_v3TargetPos then serves instead.
    if (a_eType != qSGameCheck::PreStart)
        return;
    if (m_oTargetGo.IsNotEmpty() && !m_oTargetGo.TestResolve())
    {
        qCTString<char> sText("Camera '"_qs);
        sText._AddStr(GetGoName());
        sText._AddStr("' can't resolve target ''"_qs);
        sText._AddStr(m_oTargetGo.GetTargetName());
        sText._AddStr("'"_qs);
        a_roReport.AddEntry(qSGameReportLevel::Error, sText, 0, this);
    }
    // One text per array slot, numbered from 1 while the index starts at 0: slot 0 reports ptr1.
    // Raising a light count needs more texts, or the loops below would hand on null entries.
    static char const* const s_aszOn[c_uLightOnCount] = {"Unknown light on ptr1", "Unknown light on ptr2",
                                                         "Unknown light on ptr3", "Unknown light on ptr4",
                                                         "Unknown light on ptr5", "Unknown light on ptr6",
                                                         "Unknown light on ptr7", "Unknown light on ptr8"};
    static char const* const s_aszOff[c_uLightOffCount] = {"Unknown light off ptr1", "Unknown light off ptr2",
                                                           "Unknown light off ptr3", "Unknown light off ptr4"};
    for (unsigned int i = 0; i < c_uLightOnCount; ++i)
        qWarnIfGoPtrNotFound(a_roReport, m_aoLightOnPtr[i], qCTStr<char>(s_aszOn[i]), 0, this);
    for (unsigned int i = 0; i < c_uLightOffCount; ++i)
        qWarnIfGoPtrNotFound(a_roReport, m_aoLightOffPtr[i], qCTStr<char>(s_aszOff[i]), 0, this);
}

void qCCameraGameObject::GameStart()
{
    qCGameObject::GameStart();
    // Cleared before the choice below, so that the flag tells of this run only and GameStop does
    // not act on an older activation.
    m_bActivated = false;
    if (m_bActiveOnStart)
        _Activate();
}

void qCCameraGameObject::GameStop()
{
    qCGameObject::GameStop();
    if (m_bActivated)
        _Deactivate();
}

void qCCameraGameObject::_Activate()
{
    // Searched again: the scene may have destroyed the one found at registration.
    qCCameraSceneContext* const pContext = qCCameraSceneContext::FindInScene(GetScene());
    // The modifier is needed only when the pose does not go straight to the game's camera. A
    // context other than the one found at registration is not given it.
    if (!m_bApplyToGameCamera && pContext && pContext == m_pCameraContext)
        pContext->GrabRootModifier().AddModifier(m_oPositionModifier);
    m_bActivated = true;
    // An object outside a scene (an editor call) has no scheduler to join.
    if (qCGameScene* const pScene = GetScene(); pScene && !m_bInStep)
    {
        // m_bInStep is kept apart from m_bActivated because activation also succeeds without a
        // scene. It also stops a second call from registering the step twice.
        m_bInStep = true;
        qCameraGameObjectLocal::Step::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(),
                                                           qCameraGameObjectLocal::Step::c_iPriority,
                                                           qCameraGameObjectLocal::Step::c_uId,
                                                           qCameraGameObjectLocal::Step::c_bParallel);
    }
}

void qCCameraGameObject::_Deactivate()
{
    // Whatever the mode now: it may have changed since the camera activated.
    // The context is searched again: the scene may have let it go already.
    if (qCCameraSceneContext* const pContext = qCCameraSceneContext::FindInScene(GetScene()))
        pContext->GrabRootModifier().RemoveModifier(m_oPositionModifier);
    if (m_bInStep)
    {
        // Cleared even when no scene is left to unregister from. The priority, id and parallel
        // flag below are the same constants as in _Activate, so both calls name the same step.
        m_bInStep = false;
        if (qCGameScene* const pScene = GetScene())
            qCameraGameObjectLocal::Step::UnregisterFromScheduler(pScene->GrabScheduler(), *this,
                                                                  qCameraGameObjectLocal::Step::c_iPriority,
                                                                  qCameraGameObjectLocal::Step::c_uId,
                                                                  qCameraGameObjectLocal::Step::c_bParallel);
    }
    m_bActivated = false;
}

void qCCameraGameObject::SetCameraStageActive(bool a_bActive)
{
    if (a_bActive == m_bStageActive)
        return;
    // The callback runs before the flag changes, so an override that asks IsStageActive still sees
    // the previous state.
    OnCameraStageActiveChange(a_bActive);
    m_bStageActive = a_bActive;
}

void qCCameraGameObject::OnCameraStageActiveChange(bool a_bActive)
{
    // Leaving the stage does nothing: lights stay as this camera set them until something else
    // switches them.
    if (!a_bActive)
        return;
    // Puts the smoothed point right on the target. Otherwise a camera with a look-at speed would
    // begin by drifting over from wherever it looked when it was last used.
    _ForceCameraLookAtCut();
    _ApplyLightSettings();
}

// Switches off first and on last, so a light that is in both groups ends up on. Pointers without a
// resolved light are skipped.
void qCCameraGameObject::_ApplyLightSettings() const
{
    // With this flag every light object of the scene goes off and the off list is not consulted,
    // since its lights are among them.
    if (m_bSwitchOffOtherLights)
    {
        if (qCGameScene* const pScene = GetScene())
        {
            qIMetaClass const* const pLightClass = qCTRegisterClass<qCBaseLightGo>::ms_pMetaClass;
            qCTVector<qCGameObject*> const& rvp = pScene->GetGameObjects();
            // The class test is what makes the downcast valid, as the list holds game objects of
            // all kinds.
            for (unsigned int u = 0; u < rvp.GetLength(); ++u)
                if (rvp[u]->GetMetaClass() && rvp[u]->GetMetaClass()->IsKindOf(*pLightClass))
                    static_cast<qCBaseLightGo*>(rvp[u])->SetCameraEnabled(false);
        }
    }
    else
    {
        for (qCTGoPtr<qCBaseLightGo> const& ro : m_aoLightOffPtr)
            if (qCBaseLightGo* const p = ro.Get())
                p->SetCameraEnabled(false);
    }
    for (qCTGoPtr<qCBaseLightGo> const& ro : m_aoLightOnPtr)
        if (qCBaseLightGo* const p = ro.Get())
            p->SetCameraEnabled(true);
}

// ------------------------------------------------------------------ the view

float qCCameraGameObject::_GetSceneTime() const
{
    qCGameScene* const pScene = GetScene();
    return pScene ? pScene->GetTime().m_fTime : 0.0f;
}

float qCCameraGameObject::_GetSceneDelta() const
{
    qCGameScene* const pScene = GetScene();
    // Without a scene the delta is 0, which gives LookAtWeight a share of 0, so a smoothed look-at
    // point stays where it is.
    return pScene ? pScene->GetTime().m_fDelta : 0.0f;
}

// An exact comparison works because the stamp is a copy of the same scene time: it matches until
// the clock moves on without a new pose being computed.
bool qCCameraGameObject::Sc_GetCameraIsActive() const { return m_fLastApplyTime == _GetSceneTime(); }

qCVec3 qCCameraGameObject::ComputeTargetPosition() const
{
    qCGameObject const* const pTarget = GetTargetGo();
    // Without a resolved target the stored point is used as it is, and the offset is not added in
    // any mode.
    if (!pTarget)
        return m_v3TargetPos;
    qCVec3 const p = pTarget->GetPos();
    // With the target at (10, 0, 0) and an offset of (0, 2, 0), World gives (10, 2, 0), and
    // TargetLocal turns the offset by the target's rotation before adding it. CameraLocal falls to
    // the default and gives the bare position, as its offset comes from ComputePostOffset.
    switch (m_eOffsetMode)
    {
    case qECameraGoOffsetMode::World:
        return p + m_v3TargetOffset;
    case qECameraGoOffsetMode::TargetLocal:
        return p + pTarget->GetRot().TransformVector(m_v3TargetOffset);
    default:
        return p;
    }
}

qCVec3 qCCameraGameObject::ComputePostOffset(qCVec3 const& a_vPoint) const
{
    if (m_eOffsetMode != qECameraGoOffsetMode::CameraLocal)
        return qCVec3::Null;
    // Turns the offset into the frame of a view from the camera towards a_vPoint, with Y as up.
    // The result is the offset alone, not the moved point.
    return qCQuaternion::FromAtAndUp(a_vPoint - m_v3Pos, qCVec3::UnitY).TransformVector(m_v3TargetOffset);
}

namespace qCameraGameObjectLocal
{
qCUInt2 DesktopSize(qCGameObject const& a_roObject)
{
    // The object's own game comes first, then the one of its scene. If neither leads to a desktop
    // the size is 0 by 0, which the caller passes on as it is.
    qIGame* pGame = a_roObject.GetGame();
    if (!pGame && a_roObject.GetScene())
        pGame = a_roObject.GetScene()->GetGame();
    qCUIDesktop const* const pDesktop = pGame ? pGame->GetDesktop() : nullptr;
    if (!pDesktop)
        return qCUInt2(0, 0);
    // Negative sizes are raised to 0 before the cast, because -1 as an unsigned 32-bit value would
    // be 4294967295.
    return qCUInt2(static_cast<uint32_t>(std::max(pDesktop->Sc_GetWidth(), 0)),
                   static_cast<uint32_t>(std::max(pDesktop->Sc_GetHeight(), 0)));
}

// How far past the dead zone one axis of a projected point is, in [0, 1]. A
// point on the camera plane projects to no finite place: it counts as fully
// outside, so the smoothed look-at never takes a NaN.
// A zone that is not a number counts as no zone.
float PastDeadZone(float a_fProjected, float a_fDeadZone)
{
    if (!std::isfinite(a_fProjected))
        return 1.0f;
    // With a zone of 0.2, a point at 0.7 gives 0.5, a point at -0.1 lies inside and gives 0, and a
    // point at 3.0 is capped at 1. The sign is dropped, so both sides of the screen count alike.
    return std::clamp(std::fabs(a_fProjected) - (std::isnan(a_fDeadZone) ? 0.0f : a_fDeadZone), 0.0f, 1.0f);
}

// The share of the way to the target this frame, in [0, 1]: a paused frame
// moves nothing even at an infinite speed (0 x infinity).
float LookAtWeight(float a_fDelta, float a_fSpeed)
{
    // A delta of 0.02 at speed 5 gives 0.1; a delta of 0.5 at the same speed gives 2.5 and is cut
    // to 1, so a long frame lands on the target instead of passing it. A NaN product fails the
    // comparison and gives 0.
    float const f = a_fDelta * a_fSpeed;
    return f > 0.0f ? std::min(f, 1.0f) : 0.0f;
}
} // namespace qCameraGameObjectLocal

// Writes lens, pose and fog into the given camera, but also changes this object: the time stamp,
// the smoothed look-at point and, when following, the position. The camera's old pose is an input
// to the smoothing, so the new one must not be set before the projection is computed.
void qCCameraGameObject::ApplyToCamera(qCCamera& a_roCamera)
{
    m_fLastApplyTime = _GetSceneTime();
    a_roCamera.SetHeightFovInDegree(m_fFovHeight);
    a_roCamera.SetNear(m_oNearFar.m_fMin);
    a_roCamera.SetFar(m_oNearFar.m_fMax);
    qCVec3 const t = ComputeTargetPosition();
    qCVec3 vPos = m_v3Pos;
    if (m_bFollowTarget)
    {
        // Never straight above or below the target: the view would have no up.
        qCVec3 const o = m_v3FollowOffset.m_fX == 0.0f && m_v3FollowOffset.m_fZ == 0.0f ? qCVec3::UnitX : m_v3FollowOffset;
        vPos = t + o;
        // Goes into m_v3Pos, the same field that is stored, so a following camera overwrites its
        // placed position and later readers of GetPos see the followed one.
        SetPos(vPos);
    }
    qCVec3 vLookAt = t;
    if (m_fLookAtSpeed > 0.0f)
    {
        // The previous pose with the new lens decides whether the target left the zone.
        qCMatrix4 m;
        a_roCamera.ComputeViewProjectionMatrix(qCameraGameObjectLocal::DesktopSize(*this), m, false, false);
        qCVec3 const n = m.TransformPointH(t);
        float const w = qCameraGameObjectLocal::LookAtWeight(_GetSceneDelta(), m_fLookAtSpeed);
        float const dx = qCameraGameObjectLocal::PastDeadZone(n.m_fX, m_v2LookAtDeadZone.m_fX);
        float const dy = qCameraGameObjectLocal::PastDeadZone(n.m_fY, m_v2LookAtDeadZone.m_fY);
        // The axis that is further out decides. A point 0.5 past the zone with a weight of 0.1
        // gives 0.05, so the look-at point moves 5 percent of the way; inside the zone f is 0 and
        // it rests. The pull weakens as the target nears the zone.
        float const f = std::max(dx, dy) * w;
        vLookAt = t * f + m_v3LookAt * (1.0f - f);
    }
    // Kept without smoothing too, so that a look-at speed set later starts from the point in view
    // now.
    m_v3LookAt = vLookAt;
    a_roCamera.SetPos(vPos);
    a_roCamera.SetLookAt(vLookAt, true);
    a_roCamera.SetRequiredUp(qCCamera::ComputeRollUp(m_fRoll, vPos, t));
    a_roCamera.m_oFog.m_cColor = m_oFog.m_cColor;
    a_roCamera.m_oFog.m_fNear = m_oFog.m_fNear;
    a_roCamera.m_oFog.m_fFar = m_oFog.m_fFar;
    a_roCamera.m_oFog.m_bEnabled = m_oFog.m_bEnabled;
}

void qCCameraGameObject::_ApplyToGameCamera(qSTime const& a_rTime)
{
    // The direct path needs the mode, a frame in which time passes and a game to write to. If one
    // of them is missing, the pose goes into a temporary camera and from there into the modifier.
    if (m_bApplyToGameCamera && a_rTime.m_fDelta > 0.0f)
    {
        qIGame* pGame = GetGame();
        if (!pGame && GetScene())
            pGame = GetScene()->GetGame();
        if (pGame)
        {
            ApplyToCamera(pGame->GrabCamera());
            return;
        }
    }
    // A paused frame in direct mode refreshes only the camera's own state: the
    // modifier is in no tree then.
    qCCamera oScratch;
    ApplyToCamera(oScratch);
    // Full weight, with the pose copied from the temporary camera. The modifier is a member and
    // was added to the context by reference to it, so filling it here is enough and no new one is
    // added each step.
    m_oPositionModifier.m_fWeight = 1.0f;
    m_oPositionModifier.m_vPos = oScratch.m_vPos;
    m_oPositionModifier.m_vTarget = oScratch.m_vTarget;
    m_oPositionModifier.m_vUp = oScratch.m_vRequiredUp;
    m_oPositionModifier.m_fFovY = oScratch.m_fFovY;
}

// ------------------------------------------------------------------- drawing

void qCCameraGameObject::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGameObject::DebugDraw(a_roRenderer, a_roInfo);
    if (!IsVisible())
        return;
    qCGameScene* const pScene = GetScene();
    // Before the scene starts, the emphasis chooses the long frustum. Once it runs, the long form
    // instead marks a camera applied within the last 0.2 seconds, and the others are drawn short
    // and blue.
    bool bDeep = a_roInfo.m_bEmphasis || a_roInfo.m_bSecondaryEmphasis;
    qCColor cColor = a_roInfo.m_cColor;
    if (pScene && pScene->IsStarted())
    {
        bDeep = _GetSceneTime() - m_fLastApplyTime <= 0.2f;
        if (!bDeep)
            cColor = qCColor(0.0f, 0.0f, 1.0f, 1.0f);
    }
    // Aims at the stored point, not at a resolved target object. The length is taken before
    // normalising, and a camera placed exactly on its point falls back to the Z axis.
    qCVec3 vDir = m_v3TargetPos - m_v3Pos;
    float const d = vDir.GetNorm();
    vDir.SelfNormalizeOr(qCVec3::UnitZ);
    // The long form reaches to the stored point: at a distance of 50 it runs from 0.5 to 50. The
    // short form runs from 0.2 to 1 whatever the distance. The field of view is kept in degrees
    // and is converted here.
    qSImDrawFrustum const oFrustum(m_v3Pos, vDir, m_fFovHeight * c_fDegToRad, m_fRoll, bDeep ? 0.01f * d : 0.2f,
                                   bDeep ? d : 1.0f);
    a_roRenderer.DrawFrustum(oFrustum, qCImDrawOpt(a_roInfo.m_oDefaultOptions, cColor));
}
