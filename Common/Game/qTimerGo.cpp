// The timer object and its state record.
#include "Common/Game/qTimerGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// Runs a countdown for a game object that joins a scheduler step when a run begins. Begin joins
// the step and fills four run values; the step then calls _GameUpdate, which takes the frame's
// time off the current loop and, once that is used up, moves one loop from left to done. End
// leaves the step and restores the idle values, and serves game start, game stop and the last loop
// alike. SaveGoState and LoadGoState copy the same four values to and from the record, and loading
// rejoins the step when time is left.
qIMPLEMENT_CLASS(qCTimerGoState);
qIMPLEMENT_CLASS(qCTimerGo);

namespace
{
using qCTimerGoStep = qCTGameAtomArrayScheduleStep<qCTimerGo, &qCTimerGo::_GameUpdate, 30, 8110, false>;
}

void qCTimerGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Timer save state"_qs);
    qCTimerGoState const oSample;
    qTRegisterAttribute<unsigned int>(a_roMetaClass, 142957685, "m_uRunLoopsLeft"_qs, qLogicGoOffset(oSample, oSample.m_uRunLoopsLeft));
    qTRegisterAttribute<unsigned int>(a_roMetaClass, 142957687, "m_uRunLoopDone"_qs, qLogicGoOffset(oSample, oSample.m_uRunLoopDone));
    qTRegisterAttribute<float>(a_roMetaClass, 142957690, "m_fRunLoopsDuration"_qs,
                               qLogicGoOffset(oSample, oSample.m_fRunLoopsDuration));
    qTRegisterAttribute<float>(a_roMetaClass, 142957688, "m_fCurrentLoopTimeLeft"_qs,
                               qLogicGoOffset(oSample, oSample.m_fCurrentLoopTimeLeft));
}

bool qCTimerGoState::Serialize(qISerializer& a_roSerializer)
{
    // This order is the stored layout, so moving a field breaks existing records. The && chain
    // stops at the first failure and leaves the later fields as they were.
    return qIGoState::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_uRunLoopsLeft, "")
           && a_roSerializer.Serialize(m_uRunLoopDone, "") && a_roSerializer.Serialize(m_fRunLoopsDuration, "")
           && a_roSerializer.Serialize(m_fCurrentLoopTimeLeft, "");
}

void qCTimerGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(2, 0));
    a_roMetaClass.SetLabel("Timer"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_clock.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Code());
    qCTimerGo const oSample;
    char const* const pBase = reinterpret_cast<char const*>(&oSample);
    // Offsets are measured on a live sample because the class has virtual functions, and offsetof
    // is not guaranteed for such a type.
    auto const uOffset = [pBase](void const* a_pMember)
    { return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - pBase); };
    // Edited values keep the setters' ranges.
    qIMetaField& roDuration =
        qTRegisterAttribute<float>(a_roMetaClass, 8111, "m_fLoopDuration"_qs, uOffset(&oSample.m_fLoopDuration));
    roDuration.SetLabel("Loop duration"_qs);
    roDuration.SetUnit(qCUnit::S);
    roDuration.AddConstraint(*new qCTClampMetaConstraint<float>(0.0001f, 1000.0f));
    qIMetaField& roCount =
        qTRegisterAttribute<unsigned int>(a_roMetaClass, 8112, "m_uLoopsCount"_qs, uOffset(&oSample.m_uLoopsCount));
    roCount.SetLabel("Loops count"_qs);
    roCount.AddConstraint(*new qCTClampMetaConstraint<unsigned int>(1u, 4294967294u));
    qTRegisterAttribute<bool>(a_roMetaClass, 8113, "m_bBeginOnGameStart"_qs, uOffset(&oSample.m_bBeginOnGameStart))
        .SetLabel("Begin on start"_qs);
    qIMetaField& roLog = qTRegisterAttribute<bool>(a_roMetaClass, 8127, "m_bLog"_qs, uOffset(&oSample.m_bLog));
    roLog.SetLabel("Log"_qs);
    roLog.SetHelp("If active, this timer logs when the timer begins, loops and ends"_qs);
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, 8125, "m_oOneLoopEndSignal"_qs,
                                          uOffset(&oSample.m_oOneLoopEndSignal))
        .SetLabel("One loop end event"_qs);
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, 8126, "m_oAllLoopsEndSignal"_qs,
                                          uOffset(&oSample.m_oAllLoopsEndSignal))
        .SetLabel("All loops end event"_qs);
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qTRegisterMethod(a_roMetaClass, &qCTimerGo::Sc_IsRunning, 8114, "Sc_IsRunning"_qs).SetLabel("Is running"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTimerGo::Sc_Begin, 8115, "Sc_Begin"_qs).SetLabel("Begin running"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTimerGo::Sc_GetRunLoopsTotal, 8118, "Sc_GetRunLoopsTotal"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTimerGo::Sc_GetRunLoopsDone, 8119, "Sc_GetRunLoopsDone"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTimerGo::Sc_GetRunLoopsLeft, 8123, "Sc_GetRunLoopsLeft"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTimerGo::Sc_End, 8124, "Sc_End"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTimerGo::Sc_IsRunning, 8125, "Sc_IsRunning"_qs);
    qTRegisterMethod(a_roMetaClass, &qCTimerGo::Sc_AddRunLoopsLeft, 8124, "Sc_AddRunLoopsLeft"_qs, "Count"_qs);
}

qCTimerGo::~qCTimerGo() { _LeaveStep(); }

bool qCTimerGo::Serialize(qISerializer& a_roSerializer)
{
    // The base part comes first, then the edited settings and both signals. The run values are
    // absent here: they travel in the state record instead.
    return qCGameObject::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_fLoopDuration, "")
           && a_roSerializer.Serialize(m_uLoopsCount, "") && a_roSerializer.Serialize(m_bBeginOnGameStart, "")
           && a_roSerializer.Serialize(m_bLog, "") && m_oOneLoopEndSignal.Serialize(a_roSerializer, "")
           && m_oAllLoopsEndSignal.Serialize(a_roSerializer, "");
}

void qCTimerGo::OnGameRegister()
{
    // The base registers first, then the scene is asked for; with no scene the signals are not
    // registered.
    qCGameObject::OnGameRegister();
    if (qCGameScene* const pScene = GetScene())
    {
        m_oOneLoopEndSignal.OnGameRegister(*pScene);
        m_oAllLoopsEndSignal.OnGameRegister(*pScene);
    }
}

void qCTimerGo::OnPostGameRegister()
{
    qCGameObject::OnPostGameRegister();
    m_oOneLoopEndSignal.OnPostGameRegister();
    m_oAllLoopsEndSignal.OnPostGameRegister();
}

void qCTimerGo::OnGameUnregister()
{
    // The signals first: their pending calls go before the object does.
    m_oOneLoopEndSignal.OnGameUnregister();
    m_oAllLoopsEndSignal.OnGameUnregister();
    // _LeaveStep needs GetScene to reach the scheduler, so it runs before the base class
    // unregisters.
    _LeaveStep();
    qCGameObject::OnGameUnregister();
}

void qCTimerGo::GameStart()
{
    qCGameObject::GameStart();
    // Clears whatever run was there before, so a timer without begin-on-start starts idle and one
    // with it starts from a full first loop.
    End();
    if (m_bBeginOnGameStart)
        Begin(m_uLoopsCount, m_fLoopDuration);
}

void qCTimerGo::GameStop()
{
    End();
    qCGameObject::GameStop();
}

// Must name the type that SaveGoState and LoadGoState cast to; both casts are static and check
// nothing.
qIMetaClass const* qCTimerGo::GetGoStateType() const { return qCTRegisterClass<qCTimerGoState>::ms_pMetaClass; }

void qCTimerGo::SaveGoState(qIGoState& a_roState) const
{
    qCTimerGoState& ro = static_cast<qCTimerGoState&>(a_roState);
    ro.m_uRunLoopsLeft = m_uRunLoopsLeft;
    ro.m_uRunLoopDone = m_uRunLoopDone;
    ro.m_fRunLoopsDuration = m_fRunLoopsDuration;
    ro.m_fCurrentLoopTimeLeft = m_fCurrentLoopTimeLeft;
}

void qCTimerGo::LoadGoState(qIGoState const& a_roState)
{
    qCTimerGoState const& ro = static_cast<qCTimerGoState const&>(a_roState);
    m_uRunLoopsLeft = ro.m_uRunLoopsLeft;
    m_uRunLoopDone = ro.m_uRunLoopDone;
    m_fRunLoopsDuration = ro.m_fRunLoopsDuration;
    m_fCurrentLoopTimeLeft = ro.m_fCurrentLoopTimeLeft;
    // With no time left the step is neither joined nor left. A timer already in the step that
    // loads an idle record stays there, and _GameUpdate returns early on its zero loop count.
    if (m_fCurrentLoopTimeLeft > 0.0f)
        _EnterStep();
}

void qCTimerGo::SetLoopDuration(float a_f)
{
    // The lower bound keeps the duration above zero: 0 and -3 both become 0.0001, and 5000 becomes
    // 1000. A run in progress keeps its own copy, so a new value counts from the next Sc_Begin.
    m_fLoopDuration = a_f < 0.0001f ? 0.0001f : (a_f > 1000.0f ? 1000.0f : a_f);
}

void qCTimerGo::SetLoopsCount(unsigned int a_u)
{
    // The upper bound alters a single value: 4294967295 becomes 4294967294.
    m_uLoopsCount = a_u < 1u ? 1u : (a_u > 4294967294u ? 4294967294u : a_u);
}

unsigned int qCTimerGo::Sc_AddRunLoopsLeft(unsigned int a_uCount)
{
    if (!m_uRunLoopsLeft)
        return 0;
    // Loops done and the current loop's time stay as they are, so the total grows: with 1 done and
    // 2 left, adding 3 gives 5 left and a total of 6.
    m_uRunLoopsLeft += a_uCount;
    return m_uRunLoopsLeft;
}

void qCTimerGo::Begin(unsigned int a_uCount, float a_fDuration)
{
    // Returns before anything is touched, so a run in progress goes on with its old count and
    // duration.
    if (!a_uCount)
        return;
    // The result is ignored on purpose of the flow below: outside a scene the run values are still
    // set, but no step counts them down. On a restart the timer is already in the step and is not
    // registered twice.
    _EnterStep();
    m_uRunLoopsLeft = a_uCount;
    m_uRunLoopDone = 0;
    m_fRunLoopsDuration = a_fDuration;
    m_fCurrentLoopTimeLeft = a_fDuration;
}

void qCTimerGo::End()
{
    // On an idle timer this returns at once and the same values are written again, so a repeated
    // End changes nothing.
    _LeaveStep();
    m_uRunLoopsLeft = 0;
    m_uRunLoopDone = 0;
    m_fRunLoopsDuration = -1.0f;
    m_fCurrentLoopTimeLeft = 0.0f;
}

void qCTimerGo::_GameUpdate(qSTime const& a_roTime)
{
    // Covers a timer that is in the step without loops to run; without it the decrement below
    // would wrap from 0 to the largest unsigned value.
    if (!m_uRunLoopsLeft)
        return;
    m_fCurrentLoopTimeLeft -= a_roTime.m_fDelta;
    // Reaching exactly zero ends the loop: a duration of 5 with frames of 1 second ends in the
    // fifth update.
    if (m_fCurrentLoopTimeLeft > 0.0f)
        return;
    // Both counters move together, so the total stays the same through a run: 3 left and 0 done
    // become 2 and 1.
    --m_uRunLoopsLeft;
    ++m_uRunLoopDone;
    m_oOneLoopEndSignal.Call(qCGameCallSignalInfo(*this));
    if (m_uRunLoopsLeft)
    {
        // Refilled whole from the run's own duration, not from m_fLoopDuration. With 5 seconds
        // left and a frame of 12, the value falls to -7 and is then set to 5, so the 7 seconds of
        // overshoot are dropped.
        m_fCurrentLoopTimeLeft = m_fRunLoopsDuration;
        return;
    }
    m_oAllLoopsEndSignal.Call(qCGameCallSignalInfo(*this));
    End();
}

// An object outside a scene (an editor call) has no scheduler: it stays out
// of every step rather than registering with none.
bool qCTimerGo::_EnterStep()
{
    // The flag keeps registration to one entry per timer, however often Begin or LoadGoState asks.
    if (m_bInStep)
        return true;
    qCGameScene* const pScene = GetScene();
    if (!pScene)
        return false;
    m_bInStep = true;
    // Priority, id and parallel flag must match those given in _LeaveStep, so both take them from
    // the step type's constants.
    qCTimerGoStep::RegisterToSchedulerT(pScene->GrabScheduler(), *this, qCTStr<char>(), qCTimerGoStep::c_iPriority,
                                        qCTimerGoStep::c_uId, qCTimerGoStep::c_bParallel);
    return true;
}

void qCTimerGo::_LeaveStep()
{
    if (!m_bInStep)
        return;
    // Cleared even when there is no scene to unregister from, so a later _EnterStep can register
    // again.
    m_bInStep = false;
    if (qCGameScene* const pScene = GetScene())
        qCTimerGoStep::UnregisterFromScheduler(pScene->GrabScheduler(), *this, qCTimerGoStep::c_iPriority,
                                               qCTimerGoStep::c_uId, qCTimerGoStep::c_bParallel);
}
