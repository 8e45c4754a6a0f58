// The counter object and its state record.
#include "Common/Game/qCounterGo.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"

// Implements an integer counter that calls a signal when counting up by one lands on its
// threshold. The static constructors describe the state record and the counter to the reflection
// system, the script methods by id and name. The signal follows the object through registration,
// post-registration and unregistration in a scene. The current value travels through the state
// record, while the threshold and the signal belong to the object's own serialized form.
qIMPLEMENT_CLASS(qCCounterGoState);
qIMPLEMENT_CLASS(qCCounterGo);

void qCCounterGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Counter state"_qs);
    // qLogicGoOffset is given an object and one of its members, so an instance has to exist here.
    qCCounterGoState const oSample;
    qTRegisterAttribute<int>(a_roMetaClass, 135538470, "m_iCurrentValue"_qs, qLogicGoOffset(oSample, oSample.m_iCurrentValue));
}

bool qCCounterGoState::Serialize(qISerializer& a_roSerializer)
{
    // The order is the stored format. The && stops at the first failure, so the value is not
    // touched when the base part fails.
    return qIGoState::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_iCurrentValue, "");
}

void qCCounterGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Counter"_qs);
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    using C = qCCounterGo;
    using S = qCTScalarScriptValueGO<int>;
    // Methods taken through S come from the scalar base, those through C from this class; both go
    // on the counter's meta class.
    qTRegisterMethod(a_roMetaClass, &S::Sc_GetInitial, 135538475, "Sc_GetInitial"_qs).SetLabel("Get the initial value"_qs);
    qTRegisterMethod(a_roMetaClass, &S::Sc_GetCurrent, 135538476, "Sc_GetCurrent"_qs).SetLabel("Get the current value"_qs);
    qTRegisterMethod(a_roMetaClass, &S::Sc_SetCurrent, 135538477, "Sc_SetCurrent"_qs, "NewValue"_qs)
        .SetLabel("Set the current value"_qs);
    qTRegisterMethod(a_roMetaClass, &S::Sc_Reset, 135538478, "Sc_Reset"_qs);
    qTRegisterMethod(a_roMetaClass, &S::Sc_Increment, 135538479, "Sc_Increment"_qs, "Amount"_qs);
    qTRegisterMethod(a_roMetaClass, &S::Sc_Decrement, 135538480, "Sc_Decrement"_qs, "Amount"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_IncrementByOne, 135538481, "Sc_IncrementByOne"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_DecrementByOne, 135538482, "Sc_DecrementByOne"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_IsGreaterOrEqualThreshold, 135538483, "Sc_IsGreaterOrEqualThreshold"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_IsGreaterThreshold, 137236771, "Sc_IsGreaterThreshold"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_IsLowerOrEqualThreshold, 137236774, "Sc_IsLowerOrEqualThreshold"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_IsLowerThreshold, 137236776, "Sc_IsLowerThreshold"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_IsEqualThreshold, 137201517, "Sc_IsEqualThreshold"_qs);
    qTRegisterMethod(a_roMetaClass, &C::Sc_IsNotEqualThreshold, 137201531, "Sc_IsNotEqualThreshold"_qs);
}

bool qCCounterGo::Serialize(qISerializer& a_roSerializer)
{
    return qCTScalarScriptValueGO<int>::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_iThreshold, "")
           && m_oThresholdSignal.Serialize(a_roSerializer, "");
}

void qCCounterGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    // The signal takes its scene by reference, so without a scene it is left unregistered.
    if (qCGameScene* const pScene = GetScene())
        m_oThresholdSignal.OnGameRegister(*pScene);
}

void qCCounterGo::OnPostGameRegister()
{
    qCGameObject::OnPostGameRegister();
    m_oThresholdSignal.OnPostGameRegister();
}

void qCCounterGo::OnGameUnregister()
{
    // The reverse of OnGameRegister: the signal goes before the base part.
    m_oThresholdSignal.OnGameUnregister();
    qCGameObject::OnGameUnregister();
}

qIMetaClass const* qCCounterGo::GetGoStateType() const { return qCTRegisterClass<qCCounterGoState>::ms_pMetaClass; }

void qCCounterGo::SaveGoState(qIGoState& a_roState) const
{
    // The cast is unchecked: the caller must pass a record of the type that GetGoStateType names.
    static_cast<qCCounterGoState&>(a_roState).m_iCurrentValue = m_tCurrent;
}

void qCCounterGo::LoadGoState(qIGoState const& a_roState)
{
    m_tCurrent = static_cast<qCCounterGoState const&>(a_roState).m_iCurrentValue;
}

void qCCounterGo::Sc_IncrementByOne()
{
    m_tCurrent = _Add(m_tCurrent, 1);
    // Tests for equality after the addition. With the default threshold of 5, the step from 4 to 5
    // calls the signal and the step from 5 to 6 does not. Counting back down to 4 and up again
    // calls it once more.
    if (m_tCurrent == m_iThreshold)
        m_oThresholdSignal.Call(qCGameCallSignalInfo(*this));
}
