// The camera staging: its stored form, detection step, forcing, the choice
// between stagings, its interpolation and its state record.
#include "Common/Game/qCameraStagingGO.h"

#include <algorithm>
#include <cmath>

#include "Common/Basis/qCamera.h"
#include "Common/Engine/qGameLevel.h"
#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameReport.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qCameraSceneContext.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Math/qImRenderer.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Lets a camera staging, an oriented box tied to a camera and an activator object, switch itself
// on and off as the activator moves in and out of the box, and reports this to the scene's camera
// context. Changes of level, game state, detection or forcing set their flag and then go through
// _RefreshUpdating, which asks _ShouldUpdate and adds or removes the scheduled step. That step,
// _GameUpdate, tests the activator's sphere and calls _Activate or _Deactivate. Overrides ranks
// two stagings by ancestry, then by priority. The context is reached through _GetLiveContext,
// because the scene may destroy it before the staging leaves.
qIMPLEMENT_CLASS(qCCameraStagingGoState);
qIMPLEMENT_CLASS(qCCameraStagingGO);

namespace qCameraStagingGOLocal
{
using Step = qCTGameAtomArrayScheduleStep<qCCameraStagingGO, &qCCameraStagingGO::_GameUpdate, 80, 42242567, false>;
// Flips at each drawing of an active, updating staging: it blinks.
unsigned int s_uBlink = 0;
} // namespace qCameraStagingGOLocal

// ------------------------------------------------------------------ the state

void qCCameraStagingGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Camera staging state"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // A sample instance is needed only to measure where the member lies inside the object; its
    // value is not used.
    qCCameraStagingGoState const o;
    qTRegisterAttribute<bool>(a_roMetaClass, 5639, "m_bDetectionEnabled"_qs, qLogicGoOffset(o, o.m_bDetectionEnabled));
}

// Base part first, then the flag: loading reads in the order saving wrote, so new fields need a
// new minor as well.
bool qCCameraStagingGoState::Serialize(qISerializer& a_roSerializer)
{
    return qIGoState::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_bDetectionEnabled, "");
}

// --------------------------------------------------------------- reflection

void qCCameraStagingGO::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Render());
    a_roMetaClass.SetLabel("Camera staging"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/camera-staging-go.png"_qs);
    a_roMetaClass.SetVersion(qMakeClassVersion(1, c_uCurrentMinor));
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    // Only the detection switches are exposed; a method is registered exposed.
    struct
    {
        // The three methods share one signature, no arguments and no result, which lets a single
        // loop register them from this table.
        void (qCCameraStagingGO::*m_pf)();
        unsigned int m_uId;
        char const* m_szName;
        char const* m_szHelp;
    } const aForcing[] = {
        {&qCCameraStagingGO::Sc_ForceActivated, 47314139, "Sc_ForceActivated", "Forces activation"},
        {&qCCameraStagingGO::Sc_ForceDeactivated, 47314140, "Sc_ForceDeactivated", "Forces deactivation"},
        {&qCCameraStagingGO::Sc_NoForcedActivation, 47314141, "Sc_NoForcedActivation",
         "Remove any forced activation or deactivation"},
    };
    for (auto const& r : aForcing)
    {
        qIMetaMethod& ro = qTRegisterMethod(a_roMetaClass, r.m_pf, r.m_uId, qCTStr<char>(r.m_szName));
        ro.SetHelp(qCTStr<char>(r.m_szHelp));
        ro.SetFlag(qIMetaItem::c_uFlagOption2, false);
    }
    qIMetaMethod& roEnable =
        qTRegisterMethod(a_roMetaClass, &qCCameraStagingGO::Sc_EnableDetection, 105286685, "Sc_EnableDetection"_qs);
    roEnable.SetHelp("Enables context to be activated if needed"_qs);
    roEnable.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qIMetaMethod& roDisable =
        qTRegisterMethod(a_roMetaClass, &qCCameraStagingGO::Sc_DisableDetection, 105286711, "Sc_DisableDetection"_qs);
    roDisable.SetHelp("Prevent context from being activated"_qs);
    roDisable.SetFlag(qIMetaItem::c_uFlagOption2, true);
}

qCCameraStagingGO::qCCameraStagingGO()
    : m_oActivatorPtr(this, static_cast<qCGameObject*>(nullptr), qSGoPtrContext::Default),
      m_oCameraPtr(this, static_cast<qCCameraGameObject*>(nullptr), qSGoPtrContext::Default),
      m_oParentStaging(this, static_cast<qCCameraStagingGO*>(nullptr), qSGoPtrContext::Default)
{
    // With no target names set, BuildShortName sees an empty camera name and falls back to the
    // base class's name.
    m_oActivatorPtr.ClearTargetName();
    m_oCameraPtr.ClearTargetName();
    m_oParentStaging.ClearTargetName();
}

qCCameraStagingGO::~qCCameraStagingGO()
{
    // A staging destroyed while listed or stepped leaves nothing pointing at it.
    _StopUpdating();
    // _StopUpdating deactivates only a staging that was being stepped, so one still marked active
    // is taken out of the context here.
    if (m_bActivated && _GetLiveContext())
        _Deactivate();
    // The level's signal holds a call bound to this object and would otherwise call into freed
    // memory at the next master change.
    _DisconnectLevel();
}

// ------------------------------------------------------------------ storage

bool qCCameraStagingGO::Serialize(qISerializer& a_roSerializer)
{
    qISerializer& s = a_roSerializer;
    // Saving writes the current layout; loading follows the minor found in the data. For example,
    // minor 3 reads the plain box, activator, camera, parent, radius and blend time, then stops:
    // priority, detection on start and the master level flag keep the values the object already
    // had.
    unsigned int const u = s.IsSaving() ? c_uCurrentMinor : s.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (!qCGameObject::Serialize(s))
        return false;
    if (!s.IsSaving() && u <= 5)
    {
        // Before the oriented box: the box alone, in world axes.
        qCBox3 oBox;
        if (!oBox.Serialize(s, nullptr))
            return false;
        // An identity transform makes the oriented box equal to the old box, whose coordinates
        // were already world ones.
        m_oBox.m_m4Transform = qCMatrix4::Identity;
        m_oBox.m_b3Box = oBox;
    }
    if (!m_oActivatorPtr.Serialize(s, "") || !m_oCameraPtr.Serialize(s, ""))
        return false;
    if (!s.IsSaving() && u == 0)
    {
        // Minor 0 holds an extra integer at this place; it must be read, though unused, so that
        // the fields after it line up.
        int iDropped = 0;
        if (!s.Serialize(iDropped, ""))
            return false;
    }
    if (u >= 1 && !m_oParentStaging.Serialize(s, ""))
        return false;
    if (u >= 2 && !s.Serialize(m_fRadius, ""))
        return false;
    if (u >= 3 && !s.Serialize(m_fBlendTime, ""))
        return false;
    if (u >= 4 && !s.Serialize(m_iPriority, ""))
        return false;
    if (u >= 5 && !s.Serialize(m_bDetectionOnStart, ""))
        return false;
    // From minor 6 the oriented box comes after the other fields, while the plain box it replaced
    // came right after the base part. Each minor reads exactly one of the two.
    if (u >= 6 && !m_oBox.Serialize(s, nullptr))
        return false;
    // Minors below 7 end before this flag, so loading them succeeds without reading it.
    return u < 7 || s.Serialize(m_bOnlyWithMasterLevel, "");
}

void qCCameraStagingGO::BuildShortName(qCTString<char>& a_rsOut) const
{
    // The name comes from the pointer's target name and not from the camera object, so it also
    // works while the camera is unresolved. An unnamed staging aimed at "Cam1" appends
    // "Staging-Cam1".
    qCTStr<char> const sCamera = m_oCameraPtr.GetTargetName();
    if (sCamera.GetLength() == 0)
    {
        qCGameObject::BuildShortName(a_rsOut);
        return;
    }
    if (GetGoName().GetLength())
        a_rsOut._AddStr(GetGoName());
    else
        a_rsOut._AddStr("Staging"_qs);
    a_rsOut._AddStr("-"_qs);
    a_rsOut._AddStr(sCamera);
}

// ---------------------------------------------------------------- placement

qCQuaternion qCCameraStagingGO::GetInitialRot() const
{
    // The box's axes may carry a scale: the rotation reads them unit length.
    qCMatrix4 m = qCMatrix4::Identity;
    for (unsigned int i = 0; i < 3; ++i)
    {
        qCVec3 v = m_oBox.m_m4Transform.GetRow(i);
        // An axis that cannot be normalized is replaced by the matching unit axis, so a collapsed
        // box still gives a usable matrix.
        v.SelfNormalizeOr(i == 0 ? qCVec3::UnitX : i == 1 ? qCVec3::UnitY : qCVec3::UnitZ);
        m.SetRow(i, v);
    }
    qCQuaternion q;
    q.SetFromMatrix(m);
    return q;
}

void qCCameraStagingGO::SetInitialRot(qCQuaternion const& a_q)
{
    qCMatrix4& m = m_oBox.m_m4Transform;
    // The row lengths are read before the call changes the matrix, so the scale carried by the
    // axes survives the new rotation. Rows of length 2, 1 and 1 pass (2, 1, 1) on.
    m.SetOrientation(a_q, qCVec3(m.GetRow(0).GetNorm(), m.GetRow(1).GetNorm(), m.GetRow(2).GetNorm()));
}

// Half the box's extent per axis: a box from -1 to 3 along x gives 2. A scale in the transform's
// axes is not included.
qCVec3 qCCameraStagingGO::GetInitialScale() const { return m_oBox.m_b3Box.GetExtent() * 0.5f; }

void qCCameraStagingGO::SetInitialScale(qCVec3 const& a_v)
{
    // The box grows or shrinks around its own centre: with centre 1 and a half extent of 2 within
    // the limits, the x range becomes -1 to 3. Each axis is clamped on its own, so reading the
    // scale back may give another value than the one set.
    qCVec3 const c = m_oBox.m_b3Box.GetCenter();
    auto const H = [](float a_f) { return std::clamp(a_f, c_fMinHalfExtent, c_fMaxHalfExtent); };
    qCVec3 const h(H(a_v.m_fX), H(a_v.m_fY), H(a_v.m_fZ));
    m_oBox.m_b3Box = qCBox3(c - h, c + h);
    m_oBox.m_b3Box.FixInverted();
}

// ---------------------------------------------------------------- lifecycle

void qCCameraStagingGO::_ResolveReferences()
{
    m_oActivatorPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    m_oParentStaging._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
    m_oCameraPtr._TryToResolve(qSGoPtrResolvingChangeReason::Registration);
}

void qCCameraStagingGO::_DisconnectLevel()
{
    // Does nothing when no level is connected, so the destructor, registration and unregistration
    // may each call it without checking.
    if (!m_pConnectedLevel)
        return;
    m_pConnectedLevel->m_oMasterSignal.Remove(qCTCall1<bool>(this, &qCCameraStagingGO::_MasterLevelStateChange));
    m_pConnectedLevel = nullptr;
}

void qCCameraStagingGO::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    // References and context are set before any refresh, because _ShouldUpdate refuses a staging
    // without a camera or a live context.
    _ResolveReferences();
    m_pCameraContext = qCCameraSceneContext::FindInScene(GetScene());
    qCGameLevel* const pLevel = GetLevel();
    if (pLevel && pLevel->IsMaster())
    {
        // The signal added below reports only later changes, so a level that is already master has
        // to be taken into account here.
        m_bMasterLevelActive = true;
        _RefreshUpdating();
    }
    // Drops an earlier subscription first, so that registering again cannot leave two calls on a
    // signal.
    _DisconnectLevel();
    if (pLevel)
    {
        pLevel->m_oMasterSignal.Add(this, &qCCameraStagingGO::_MasterLevelStateChange);
        m_pConnectedLevel = pLevel;
    }
}

void qCCameraStagingGO::OnPostGameRegister()
{
    qCGameObject::OnPostGameRegister();
    m_oActivatorPtr.SceneChanged();
    m_oParentStaging.SceneChanged();
    m_oCameraPtr.SceneChanged();
    // The pointers were just told of the scene change and may now have other targets, so the
    // decision is taken again.
    _RefreshUpdating();
}

void qCCameraStagingGO::OnGameUnregister()
{
    // Goes first, so that no master level change can restart the staging while it is being taken
    // down.
    _DisconnectLevel();
    if (m_bMasterLevelActive)
    {
        m_bMasterLevelActive = false;
        _RefreshUpdating();
    }
    qCGameObject::OnGameUnregister();
    // Leaving the scene while the game runs: nothing may keep stepping or
    // listing a staging that lost its context.
    _StopUpdating();
    if (m_bActivated)
        _Deactivate();
    // Cleared only after the deactivation above, which needs the context to report the staging as
    // removed.
    m_pCameraContext = nullptr;
    m_oActivatorPtr.Unresolve();
    m_oParentStaging.Unresolve();
    m_oCameraPtr.Unresolve();
}

void qCCameraStagingGO::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCGameObject::GameCheck(a_eType, a_roReport);
    if (a_eType != qSGameCheck::PreStart)
        return;
    qWarnIfGoPtrNotFound(a_roReport, m_oActivatorPtr, "Activator"_qs, 0, this);
    qWarnIfGoPtrNotFound(a_roReport, m_oParentStaging, "Parent staging"_qs, 0, this);
    qWarnIfGoPtrNotFound(a_roReport, m_oCameraPtr, "Camera"_qs, 0, this);
}

void qCCameraStagingGO::GameStart()
{
    qCGameObject::GameStart();
    // The running switch starts from the stored one; later enabling and disabling leave the stored
    // value alone.
    m_bDetectionEnabled = m_bDetectionOnStart;
    _RefreshUpdating();
}

void qCCameraStagingGO::GameStop()
{
    qCGameObject::GameStop();
    // Stops directly instead of asking _ShouldUpdate, since a staging that is still forced on
    // could otherwise be kept running.
    _StopUpdating();
    m_bDetectionEnabled = false;
    m_eForcedActivation = qSForcedActivation::None;
}

qIMetaClass const* qCCameraStagingGO::GetGoStateType() const
{
    return qCTRegisterClass<qCCameraStagingGoState>::ms_pMetaClass;
}

void qCCameraStagingGO::SaveGoState(qIGoState& a_roState) const
{
    // The cast relies on the state being of the type GetGoStateType names. Only the detection
    // switch is kept: forcing and activation are not part of the record.
    static_cast<qCCameraStagingGoState&>(a_roState).m_bDetectionEnabled = m_bDetectionEnabled;
}

void qCCameraStagingGO::LoadGoState(qIGoState const& a_roState)
{
    m_bDetectionEnabled = static_cast<qCCameraStagingGoState const&>(a_roState).m_bDetectionEnabled;
    _RefreshUpdating();
}

void qCCameraStagingGO::_MasterLevelStateChange(bool a_bMaster)
{
    m_bMasterLevelActive = a_bMaster;
    _RefreshUpdating();
}

// ------------------------------------------------------------------ updating

bool qCCameraStagingGO::_ShouldUpdate() const
{
    // These three conditions hold even for a forced staging: live context, resolved camera,
    // started game.
    if (!_GetLiveContext() || !m_oCameraPtr.Get() || !IsGameStarted())
        return false;
    if (m_eForcedActivation == qSForcedActivation::On)
        return true;
    if (m_eForcedActivation == qSForcedActivation::Off)
        return false;
    // Without forcing, detection, the master level condition and an activator are all needed. A
    // staging with m_bOnlyWithMasterLevel set in a level that is not master stays idle even with
    // detection enabled.
    return m_bDetectionEnabled && (!m_bOnlyWithMasterLevel || m_bMasterLevelActive) && m_oActivatorPtr.Get();
}

void qCCameraStagingGO::_RefreshUpdating()
{
    bool const bShould = _ShouldUpdate();
    // Calling this without a real change is harmless: the step is registered only on the way from
    // stopped to running, so it is never added twice.
    if (bShould == m_bUpdating)
        return;
    if (!bShould)
    {
        _StopUpdating();
        return;
    }
    qCGameScene* const pScene = GetScene();
    if (!pScene)
        return;
    m_bUpdating = true;
    using qCameraStagingGOLocal::Step;
    // Priority, id and parallel flag must match those given in _StopUpdating, or the step would
    // not be found for removal.
    Step::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(), Step::c_iPriority, Step::c_uId,
                               Step::c_bParallel);
}

void qCCameraStagingGO::_StopUpdating()
{
    if (!m_bUpdating)
        return;
    using qCameraStagingGOLocal::Step;
    // Without a scene there is no scheduler to leave, but the flag is still cleared and the
    // staging still deactivated.
    if (qCGameScene* const pScene = GetScene())
        Step::UnregisterFromScheduler(pScene->GrabScheduler(), *this, Step::c_iPriority, Step::c_uId, Step::c_bParallel);
    m_bUpdating = false;
    if (m_bActivated)
        _Deactivate();
}

void qCCameraStagingGO::SetActivationForced(qSForcedActivation::EType a_eForced)
{
    if (a_eForced == m_eForcedActivation)
        return;
    m_eForcedActivation = a_eForced;
    // Going from On to None does not always stop the step: the normal conditions decide again.
    _RefreshUpdating();
}

void qCCameraStagingGO::Sc_EnableDetection()
{
    if (m_bDetectionEnabled)
        return;
    m_bDetectionEnabled = true;
    // Enabling can only start the step, so a staging already running, for instance a forced one,
    // needs no refresh.
    if (!m_bUpdating)
        _RefreshUpdating();
}

void qCCameraStagingGO::Sc_DisableDetection()
{
    if (!m_bDetectionEnabled)
        return;
    m_bDetectionEnabled = false;
    // A staging forced on keeps running here, because _ShouldUpdate looks at the forcing before
    // the detection switch.
    if (m_bUpdating)
        _RefreshUpdating();
}

void qCCameraStagingGO::_GameUpdate(qSTime const&)
{
    // Forced on, a staging updates without an activator: nothing to test then.
    qCGameObject const* const pActivator = m_oActivatorPtr.Get();
    if (!pActivator)
        return;
    qCVec3 const p = pActivator->GetPos();
    if (m_bActivated)
    {
        // Leaving uses a different test from entering: activation needs the whole sphere of
        // m_fRadius inside the box, while an active staging stays on as long as the proximity test
        // succeeds. A sphere half across a face therefore does not activate an idle staging.
        if (!m_oBox.GetProximity(p, m_fRadius))
            _Deactivate();
    }
    else if (m_oBox.ContainsSphere(p, m_fRadius))
        _Activate();
}

qCCameraSceneContext* qCCameraStagingGO::_GetLiveContext() const
{
    // The stored pointer is only compared with the scene's current context, not followed, since it
    // may point at a context that is already destroyed.
    if (!m_pCameraContext || qCCameraSceneContext::FindInScene(GetScene()) != m_pCameraContext)
        return nullptr;
    return m_pCameraContext;
}

void qCCameraStagingGO::_Activate()
{
    // The flag is set before the context is told, so the context receives a staging already marked
    // active.
    m_bActivated = true;
    if (qCCameraSceneContext* const pContext = _GetLiveContext())
        pContext->SetStagingActive(*this);
}

void qCCameraStagingGO::_Deactivate()
{
    if (qCCameraSceneContext* const pContext = _GetLiveContext())
        pContext->NofyStagingRemoved(*this);
    // Cleared with or without a live context, so a staging that outlives its context does not
    // remain marked active.
    m_bActivated = false;
}

// ------------------------------------------------------ choice between them

bool qCCameraStagingGO::IsStagingParentRec(qCCameraStagingGO const& a_roStaging) const
{
    // The search starts at the parent, so a staging without one has no ancestors. The step limit
    // ends the walk when parents form a loop, such as A under B under A.
    qCCameraStagingGO const* p = m_oParentStaging.Get();
    for (unsigned int u = 0; p && u < c_uMaxAncestors; ++u, p = p->m_oParentStaging.Get())
        if (p == &a_roStaging)
            return true;
    return false;
}

bool qCCameraStagingGO::Overrides(qCCameraStagingGO const& a_roOther) const
{
    // An ancestor never overrides its descendant, whatever the priorities: a parent of priority 5
    // does not displace its child of priority 1.
    if (a_roOther.IsStagingParentRec(*this))
        return false;
    // The comparison is strict: 5 overrides 3, but of two unrelated stagings with priority 5
    // neither overrides the other.
    return a_roOther.m_iPriority < m_iPriority;
}

void qCCameraStagingGO::CameraLerp(qCCamera const& a_roFrom, qCCamera const& a_roTo, float a_fT, qCCamera& a_roOut)
{
    // The context's own blend: position, up, look-at, distance, far, near, field of view.
    qCCameraSceneContext::LerpCameraInPlace(a_roFrom, a_roTo, a_fT, a_roOut);
}

// ------------------------------------------------------------------- drawing

void qCCameraStagingGO::DebugDraw(qCImRenderer const& a_roRenderer, qCDebugDrawInfo const& a_roInfo) const
{
    qCGameObject::DebugDraw(a_roRenderer, a_roInfo);
    qCColor const cRed(1.0f, 0.0f, 0.0f, 1.0f), cGreen(0.0f, 1.0f, 0.0f, 1.0f), cBlue(0.0f, 0.0f, 1.0f, 1.0f);
    qCImDrawOpt oOptions(a_roInfo.m_oDefaultOptions);
    if (a_roInfo.m_bAlternateMode)
    {
        // The first matching case wins: grey for detection off, red for a missing camera or
        // activator, yellow for waiting, green for active but not stepped, and alternating red and
        // green for active and stepped.
        if (!m_bDetectionEnabled)
            oOptions.m_cColor = qCColor(0.5f, 0.5f, 0.5f, 1.0f);
        else if (!m_oCameraPtr.Get() || !m_oActivatorPtr.Get())
            oOptions.m_cColor = cRed;
        else if (!m_bActivated)
            oOptions.m_cColor = qCColor(1.0f, 1.0f, 0.0f, 1.0f);
        else if (!m_bUpdating)
            oOptions.m_cColor = cGreen;
        else
            oOptions.m_cColor = (qCameraStagingGOLocal::s_uBlink++ & 1u) ? cGreen : cRed;
        a_roRenderer.DrawOBox(m_oBox, oOptions);
        return;
    }
    if (!a_roInfo.m_bEmphasis && !a_roInfo.m_bSecondaryEmphasis)
    {
        // Outside the alternate mode the colour shows the stored start setting, not the running
        // switch: bright green if detection starts enabled, dark green if not.
        oOptions.m_cColor = m_bDetectionOnStart ? cGreen : qCColor(0.0f, 0.4f, 0.0f, 1.0f);
        a_roRenderer.DrawOBox(m_oBox, oOptions);
        return;
    }
    qCImDrawOpt oFill(a_roInfo.m_oDefaultOptions, qCColor(0.0f, 1.0f, 0.0f, 0.25f));
    oFill.m_bWireframe = false;
    oFill.m_bAlphaBlend = true;
    // The translucent fill leaves the depth buffer alone, so it does not hide what is drawn later
    // inside or behind the box.
    oFill.m_bDepthWrite = false;
    a_roRenderer.DrawOBox(m_oBox, oFill);
    qCVec3 const vCentre = m_oBox.ComputeWorldCenter();
    if (qCCameraGameObject const* const pCamera = m_oCameraPtr.Get())
    {
        qCVec3 const c = pCamera->GetPos();
        a_roRenderer.DrawLine(vCentre, c, qCImDrawOpt(oOptions, cRed));
        qCVec3 const h(0.2f, 0.2f, 0.2f);
        a_roRenderer.DrawAABox(c - h, c + h, qCImDrawOpt(oOptions, cRed));
    }
    if (qCGameObject const* const pActivator = m_oActivatorPtr.Get())
    {
        qCVec3 const a = pActivator->GetPos();
        // The sphere has the radius used by _GameUpdate, so the drawing shows what is tested
        // against the box.
        a_roRenderer.DrawSphere(a, m_fRadius, qCImDrawOpt(oOptions, cBlue));
        a_roRenderer.DrawLine(vCentre, a, qCImDrawOpt(oOptions, cBlue));
    }
    if (qCCameraStagingGO const* const pParent = m_oParentStaging.Get())
        a_roRenderer.DrawLine(vCentre, pParent->m_oBox.ComputeWorldCenter(), qCImDrawOpt(oOptions, cGreen));
}
