// The basic signal object and its state record.
#include "Common/Game/qBasicSignalGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qArrayScheduleStep.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Calls one signal on request, and also at start or from a scheduled update when the trigger flags
// ask for it. GameStart sets the enabled flag, may call the signal at once, and joins the scene's
// step if an update trigger is set; GameUpdateSignal then fires from that step. The enabled flag
// gates Sc_Trigger alone, while m_bInStep records whether the object is registered with the
// scheduler. Stopping, unregistering, destruction and a restored disabled state all go through
// _LeaveStep, which may be called repeatedly. The state record adds just the enabled flag to its
// base.
qIMPLEMENT_CLASS(qCGoStateBasicSignalGo);
qIMPLEMENT_CLASS(qCBasicSignalGo);

namespace qBasicSignalGoLocal
{
using Step = qCTGameAtomArrayScheduleStep<qCBasicSignalGo, &qCBasicSignalGo::GameUpdateSignal, 0, 8100, false>;
}

void qCGoStateBasicSignalGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    // A temporary object serves to measure the member's offset; its values are not used.
    qCGoStateBasicSignalGo const oSample;
    qTRegisterAttribute<bool>(a_roMetaClass, 147613274, "m_bActive"_qs, qLogicGoOffset(oSample, oSample.m_bActive));
}

bool qCGoStateBasicSignalGo::Serialize(qISerializer& a_roSerializer)
{
    return qIGoState::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_bActive, "");
}

void qCBasicSignalGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    // Minor 2 must agree with the 2u that Serialize uses when saving; raise both together when a
    // field is added.
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 2));
    a_roMetaClass.SetLabel("Basic signal"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_signal_go_32.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Code());
    qCBasicSignalGo const o;
    qTRegisterAttribute<bool>(a_roMetaClass, 8101, "m_bActiveOnStart"_qs, qLogicGoOffset(o, o.m_bActiveOnStart));
    qTRegisterAttribute<bool>(a_roMetaClass, 8102, "m_bTriggerSignalOnStart"_qs,
                              qLogicGoOffset(o, o.m_bTriggerSignalOnStart))
        .SetLabel("Trigger on start"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, 147613110, "m_bTriggerOnFirstUpdate"_qs,
                              qLogicGoOffset(o, o.m_bTriggerOnFirstUpdate))
        .SetLabel("Trigger on first update"_qs);
    qTRegisterAttribute<bool>(a_roMetaClass, 117642605, "m_bTriggerEveryFrame"_qs,
                              qLogicGoOffset(o, o.m_bTriggerEveryFrame))
        .SetLabel("Trigger on every update"_qs);
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, 8103, "m_oSignal"_qs, qLogicGoOffset(o, o.m_oSignal));
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qTRegisterMethod(a_roMetaClass, &qCBasicSignalGo::Sc_SetEnabled, 8107, "Sc_SetEnabled"_qs, "Enabled"_qs)
        .SetIcon("Editor/Icon/icon_power_green_32.png"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBasicSignalGo::Sc_Enable, 8104, "Sc_Enable"_qs)
        .SetIcon("Editor/Icon/icon_power_green_32.png"_qs);
    qTRegisterMethod(a_roMetaClass, &qCBasicSignalGo::Sc_Disable, 8105, "Sc_Disable"_qs)
        .SetIcon("Editor/Icon/icon_power_red_32.png"_qs);
    // The number is the member's lookup key: FindMember(8106, false) yields Sc_Trigger, so it has
    // to stay stable and distinct within the class.
    qTRegisterMethod(a_roMetaClass, &qCBasicSignalGo::Sc_Trigger, 8106, "Sc_Trigger"_qs)
        .SetIcon("Editor/Icon/16-arrow-right.png"_qs);
}

qCBasicSignalGo::qCBasicSignalGo() : m_oSignal(*this) { SetGameUpdatable(false); }

// Covers an object destroyed while still in the step; after an unregister m_bInStep is already
// false and this does nothing.
qCBasicSignalGo::~qCBasicSignalGo() { _LeaveStep(); }

bool qCBasicSignalGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qCGameObject::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_bActiveOnStart, "")
        || !a_roSerializer.Serialize(m_bTriggerSignalOnStart, "") || !m_oSignal.Serialize(a_roSerializer, ""))
        return false;
    // A 1.0 record ends after the signal and a 1.1 record ends after the every-frame flag. A flag
    // missing from the record keeps the value the object already had, which is false on a fresh
    // one.
    unsigned int const uMinor = a_roSerializer.IsSaving() ? 2u : a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor;
    if (uMinor >= 1 && !a_roSerializer.Serialize(m_bTriggerEveryFrame, ""))
        return false;
    return uMinor < 2 || a_roSerializer.Serialize(m_bTriggerOnFirstUpdate, "");
}

void qCBasicSignalGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    if (qCGameScene* const pScene = GetScene())
        m_oSignal.OnGameRegister(*pScene);
}

void qCBasicSignalGo::OnPostGameRegister()
{
    qCGameObject::OnPostGameRegister();
    m_oSignal.OnPostGameRegister();
}

void qCBasicSignalGo::OnGameUnregister()
{
    m_oSignal.OnGameUnregister();
    // Done before the base call because _LeaveStep needs GetScene to return the scene in order to
    // unregister.
    _LeaveStep();
    qCGameObject::OnGameUnregister();
}

void qCBasicSignalGo::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCGameObject::GameCheck(a_eType, a_roReport);
    m_oSignal.GameCheck(a_eType, a_roReport, nullptr);
}

void qCBasicSignalGo::GameStart()
{
    qCGameObject::GameStart();
    m_bEnabled = m_bActiveOnStart;
    // Calls the signal directly instead of through Sc_Trigger, so it also fires when
    // m_bActiveOnStart is false.
    if (m_bTriggerSignalOnStart)
        m_oSignal.Call(qCGameCallSignalInfo(*this));
    // Both update triggers share one registration; GameUpdateSignal decides after its first call
    // whether to stay.
    if (m_bTriggerEveryFrame || m_bTriggerOnFirstUpdate)
        _EnterStep();
}

void qCBasicSignalGo::GameStop()
{
    qCGameObject::GameStop();
    _LeaveStep();
}

qIMetaClass const* qCBasicSignalGo::GetGoStateType() const
{
    return qCTRegisterClass<qCGoStateBasicSignalGo>::ms_pMetaClass;
}

void qCBasicSignalGo::SaveGoState(qIGoState& a_roState) const
{
    // The cast is unchecked: the caller must pass a record of the type GetGoStateType returns. The
    // same holds in LoadGoState.
    static_cast<qCGoStateBasicSignalGo&>(a_roState).m_bActive = m_bEnabled;
}

void qCBasicSignalGo::LoadGoState(qIGoState const& a_roState)
{
    m_bEnabled = static_cast<qCGoStateBasicSignalGo const&>(a_roState).m_bActive;
    if (!m_bEnabled)
        _LeaveStep();
}

void qCBasicSignalGo::Sc_Trigger()
{
    if (m_bEnabled)
        m_oSignal.Call(qCGameCallSignalInfo(*this));
}

void qCBasicSignalGo::GameUpdateSignal(qSTime const&)
{
    m_oSignal.Call(qCGameCallSignalInfo(*this));
    // The flag is read after each call, so clearing it while the game runs still lets one more
    // call through before the object leaves the step.
    if (!m_bTriggerEveryFrame)
        _LeaveStep();
}

// A second start while in the step must not add the object twice; outside a
// scene there is no scheduler to join.
void qCBasicSignalGo::_EnterStep()
{
    qCGameScene* const pScene = GetScene();
    if (m_bInStep || !pScene)
        return;
    m_bInStep = true;
    using qBasicSignalGoLocal::Step;
    Step::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(), Step::c_iPriority, Step::c_uId,
                               Step::c_bParallel);
}

void qCBasicSignalGo::_LeaveStep()
{
    if (!m_bInStep)
        return;
    // Cleared before the scene lookup, so the flag is reset even when there is no scene to
    // unregister from.
    m_bInStep = false;
    using qBasicSignalGoLocal::Step;
    if (qCGameScene* const pScene = GetScene())
        Step::UnregisterFromScheduler(pScene->GrabScheduler(), *this, Step::c_iPriority, Step::c_uId, Step::c_bParallel);
}
