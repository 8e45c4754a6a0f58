// The toggle and multi-toggle objects and their state records.
#include "Common/Game/qToggleGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Engine/qRandomGameCall.h"
#include "Common/Game/qLogicGoRegistration.h"
#include "Common/Kernel/qStringFormat.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaConstraint.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

qIMPLEMENT_CLASS(qCToggleGoState);
qIMPLEMENT_CLASS(qCMultiToggleGoState);
qIMPLEMENT_CLASS(qCToggleGo);
qIMPLEMENT_CLASS(qCMultiToggleGo);

namespace qToggleGoLocal
{
// A warning for a log: the system keeps none, so the text goes nowhere.
void Warn(char const* a_szFormat, unsigned int a_u0, unsigned int a_u1)
{
    qCTString<char> sDropped;
    qStringBlindFormat(sDropped, a_szFormat, a_u0, a_u1);
}

void RegisterSignal(qCMetaClass& a_roMetaClass, unsigned long a_uOffset, unsigned int a_uId, qCTStr<char> const& a_rsName,
                    qCTStr<char> const& a_rsLabel)
{
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, a_uId, a_rsName, a_uOffset).SetLabel(a_rsLabel);
}

void SetToggleClass(qCMetaClass& a_roMetaClass, qCTStr<char> const& a_rsLabel, unsigned short a_uMinor)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, a_uMinor));
    a_roMetaClass.SetLabel(a_rsLabel);
    a_roMetaClass.SetIcon("Editor/Icon/icon_toggle_32.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Code());
}
} // namespace qToggleGoLocal

// ------------------------------------------------------------------ states

void qCToggleGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("Toggle state"_qs);
    qCToggleGoState const oSample;
    qTRegisterAttribute<bool>(a_roMetaClass, 124879862, "m_bCurrentValue"_qs, qLogicGoOffset(oSample, oSample.m_bCurrentValue));
}

bool qCToggleGoState::Serialize(qISerializer& a_roSerializer)
{
    return qIGoState::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_bCurrentValue, "");
}

void qCMultiToggleGoState::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 0));
    a_roMetaClass.SetLabel("MultiToggle state"_qs);
    qCMultiToggleGoState const oSample;
    qTRegisterAttribute<unsigned int>(a_roMetaClass, 137596830, "m_uCurrentValue"_qs,
                                      qLogicGoOffset(oSample, oSample.m_uCurrentValue));
}

bool qCMultiToggleGoState::Serialize(qISerializer& a_roSerializer)
{
    return qIGoState::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_uCurrentValue, "");
}

// ------------------------------------------------------------------ toggle

void qCToggleGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qToggleGoLocal;
    SetToggleClass(a_roMetaClass, "Toggle"_qs, 1);
    qCToggleGo const o;
    qTRegisterAttribute<bool>(a_roMetaClass, 6113, "m_bInitValue"_qs, qLogicGoOffset(o, o.m_bInitValue))
        .SetLabel("Value on start"_qs);
    RegisterSignal(a_roMetaClass, qLogicGoOffset(o, o.m_oCallToggle), 6117, "m_oCallToggle"_qs, "Signal when toggle"_qs);
    RegisterSignal(a_roMetaClass, qLogicGoOffset(o, o.m_oCallTrue), 6111, "m_oCallTrue"_qs, "Signal if true"_qs);
    RegisterSignal(a_roMetaClass, qLogicGoOffset(o, o.m_oCallFalse), 6112, "m_oCallFalse"_qs, "Signal if false"_qs);
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qTRegisterMethod(a_roMetaClass, &qCToggleGo::Sc_ToggleValue, 6114, "Sc_ToggleValue"_qs);
    qTRegisterMethod(a_roMetaClass, &qCToggleGo::Sc_SetValueOn, 133532486, "Sc_SetValueOn"_qs);
    qTRegisterMethod(a_roMetaClass, &qCToggleGo::Sc_SetValueOff, 133532484, "Sc_SetValueOff"_qs);
    qTRegisterMethod(a_roMetaClass, &qCToggleGo::Sc_GetValueIsOn, 6116, "Sc_GetValueIsOn"_qs);
    qTRegisterMethod(a_roMetaClass, &qCToggleGo::Sc_GetValueIsOff, 140614057, "Sc_GetValueIsOff"_qs);
    qTRegisterMethod(a_roMetaClass, &qCToggleGo::Sc_SetValue, 6115, "Sc_SetValue"_qs, "NewValue"_qs);
}

bool qCToggleGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qCGameObject::Serialize(a_roSerializer))
        return false;
    bool const bHasToggle = a_roSerializer.IsSaving() || a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor >= 1;
    if (bHasToggle && !m_oCallToggle.Serialize(a_roSerializer, ""))
        return false;
    return m_oCallTrue.Serialize(a_roSerializer, "") && m_oCallFalse.Serialize(a_roSerializer, "")
           && a_roSerializer.Serialize(m_bInitValue, "");
}

void qCToggleGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    if (qCGameScene* const pScene = GetScene())
    {
        m_oCallToggle.OnGameRegister(*pScene);
        m_oCallTrue.OnGameRegister(*pScene);
        m_oCallFalse.OnGameRegister(*pScene);
    }
}

void qCToggleGo::OnPostGameRegister()
{
    qCGameObject::OnPostGameRegister();
    m_oCallToggle.OnPostGameRegister();
    m_oCallTrue.OnPostGameRegister();
    m_oCallFalse.OnPostGameRegister();
}

void qCToggleGo::OnGameUnregister()
{
    qCGameObject::OnGameUnregister();
    m_oCallToggle.OnGameUnregister();
    m_oCallTrue.OnGameUnregister();
    m_oCallFalse.OnGameUnregister();
}

void qCToggleGo::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCGameObject::GameCheck(a_eType, a_roReport);
    m_oCallToggle.GameCheck(a_eType, a_roReport, nullptr);
    m_oCallTrue.GameCheck(a_eType, a_roReport, nullptr);
    m_oCallFalse.GameCheck(a_eType, a_roReport, nullptr);
}

void qCToggleGo::GameStart()
{
    qCGameObject::GameStart();
    m_bCurrentValue = m_bInitValue;
}

qIMetaClass const* qCToggleGo::GetGoStateType() const { return qCTRegisterClass<qCToggleGoState>::ms_pMetaClass; }

void qCToggleGo::SaveGoState(qIGoState& a_roState) const
{
    static_cast<qCToggleGoState&>(a_roState).m_bCurrentValue = m_bCurrentValue;
}

void qCToggleGo::LoadGoState(qIGoState const& a_roState)
{
    m_bCurrentValue = static_cast<qCToggleGoState const&>(a_roState).m_bCurrentValue;
}

void qCToggleGo::Sc_SetValue(bool a_bValue)
{
    if (a_bValue != m_bCurrentValue)
        _ChangeValue(a_bValue);
}

void qCToggleGo::_ChangeValue(bool a_bValue)
{
    m_bCurrentValue = a_bValue;
    m_oCallToggle.Call(qCGameCallSignalInfo(*this));
    (a_bValue ? m_oCallTrue : m_oCallFalse).Call(qCGameCallSignalInfo(*this));
}

// ------------------------------------------------------------ multi-toggle

void qCMultiToggleGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    using namespace qToggleGoLocal;
    SetToggleClass(a_roMetaClass, "Multi Toggle"_qs, 0);
    qCMultiToggleGo const o;
    // Held to 3 when edited: a larger maximum has no value signal, and 2^32 - 1
    // would leave the loop and random methods dividing by zero.
    qIMetaField& roInit = qTRegisterAttribute<unsigned int>(a_roMetaClass, 137597558, "m_uInitValue"_qs,
                                                            qLogicGoOffset(o, o.m_uInitValue));
    roInit.SetLabel("Value on start"_qs);
    roInit.AddConstraint(*new qCTMaxMetaConstraint<unsigned int>(c_uMaxValue));
    qIMetaField& roMax = qTRegisterAttribute<unsigned int>(a_roMetaClass, 137597679, "m_uMaxValue"_qs,
                                                           qLogicGoOffset(o, o.m_uMaxValue));
    roMax.SetLabel("Max value"_qs);
    roMax.AddConstraint(*new qCTMaxMetaConstraint<unsigned int>(c_uMaxValue));
    RegisterSignal(a_roMetaClass, qLogicGoOffset(o, o.m_oCallToggle), 137597561, "m_oCallToggle"_qs,
                   "Signal when toggle"_qs);
    RegisterSignal(a_roMetaClass, qLogicGoOffset(o, o.m_oCall0), 137596885, "m_oCall0"_qs, "Signal if 0"_qs);
    RegisterSignal(a_roMetaClass, qLogicGoOffset(o, o.m_oCall1), 137596886, "m_oCall1"_qs, "Signal if 1"_qs);
    RegisterSignal(a_roMetaClass, qLogicGoOffset(o, o.m_oCall2), 137596887, "m_oCall2"_qs, "Signal if 2"_qs);
    RegisterSignal(a_roMetaClass, qLogicGoOffset(o, o.m_oCall3), 137596888, "m_oCall3"_qs, "Signal if 3"_qs);
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_IncreaseValue, 137596930, "Sc_IncreaseValue"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_DecreaseValue, 137596931, "Sc_DecreaseValue"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_IncreaseValueLoop, 137598676, "Sc_IncreaseValueLoop"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_DecreaseValueLoop, 137598677, "Sc_DecreaseValueLoop"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_RandomValue, 144669010, "Sc_RandomValue"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_RandomValueForceChange, 137597692,
                     "Sc_RandomValueForceChange"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_SetValue0, 137598488, "Sc_SetValue0"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_SetValue1, 137598491, "Sc_SetValue1"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_SetValue2, 137598492, "Sc_SetValue2"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_SetValue3, 137598493, "Sc_SetValue3"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_SetValueMax, 137598550, "Sc_SetValueMax"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_IsValue0, 137598494, "Sc_IsValue0"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_IsValue1, 137598495, "Sc_IsValue1"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_IsValue2, 137598496, "Sc_IsValue2"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_IsValue3, 137598497, "Sc_IsValue3"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_GetValue, 137596936, "Sc_GetValue"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_SetValue, 137596938, "Sc_SetValue"_qs, "NewValue"_qs);
    qTRegisterMethod(a_roMetaClass, &qCMultiToggleGo::Sc_GetValueInt, 137596939, "Sc_GetValueInt"_qs)
        .SetLabel("Get value"_qs);
}

bool qCMultiToggleGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qCGameObject::Serialize(a_roSerializer) || !m_oCallToggle.Serialize(a_roSerializer, "")
        || !m_oCall0.Serialize(a_roSerializer, "") || !m_oCall1.Serialize(a_roSerializer, "")
        || !m_oCall2.Serialize(a_roSerializer, "") || !m_oCall3.Serialize(a_roSerializer, "")
        || !a_roSerializer.Serialize(m_uInitValue, "") || !a_roSerializer.Serialize(m_uMaxValue, ""))
        return false;
    if (!a_roSerializer.IsSaving())
    {
        SetMaxValue(m_uMaxValue);
        if (m_uInitValue > m_uMaxValue)
            m_uInitValue = m_uMaxValue;
    }
    return true;
}

void qCMultiToggleGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    if (qCGameScene* const pScene = GetScene())
    {
        m_oCallToggle.OnGameRegister(*pScene);
        m_oCall0.OnGameRegister(*pScene);
        m_oCall1.OnGameRegister(*pScene);
        m_oCall2.OnGameRegister(*pScene);
        m_oCall3.OnGameRegister(*pScene);
    }
}

void qCMultiToggleGo::OnPostGameRegister()
{
    qCGameObject::OnPostGameRegister();
    m_oCallToggle.OnPostGameRegister();
    m_oCall0.OnPostGameRegister();
    m_oCall1.OnPostGameRegister();
    m_oCall2.OnPostGameRegister();
    m_oCall3.OnPostGameRegister();
}

void qCMultiToggleGo::OnGameUnregister()
{
    qCGameObject::OnGameUnregister();
    m_oCallToggle.OnGameUnregister();
    m_oCall0.OnGameUnregister();
    m_oCall1.OnGameUnregister();
    m_oCall2.OnGameUnregister();
    m_oCall3.OnGameUnregister();
}

void qCMultiToggleGo::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCGameObject::GameCheck(a_eType, a_roReport);
    m_oCallToggle.GameCheck(a_eType, a_roReport, nullptr);
    m_oCall0.GameCheck(a_eType, a_roReport, nullptr);
    m_oCall1.GameCheck(a_eType, a_roReport, nullptr);
    m_oCall2.GameCheck(a_eType, a_roReport, nullptr);
    m_oCall3.GameCheck(a_eType, a_roReport, nullptr);
}

void qCMultiToggleGo::GameStart()
{
    qCGameObject::GameStart();
    m_uCurrentValue = m_uInitValue < m_uMaxValue ? m_uInitValue : m_uMaxValue;
}

qIMetaClass const* qCMultiToggleGo::GetGoStateType() const
{
    return qCTRegisterClass<qCMultiToggleGoState>::ms_pMetaClass;
}

void qCMultiToggleGo::SaveGoState(qIGoState& a_roState) const
{
    static_cast<qCMultiToggleGoState&>(a_roState).m_uCurrentValue = m_uCurrentValue;
}

void qCMultiToggleGo::LoadGoState(qIGoState const& a_roState)
{
    m_uCurrentValue = static_cast<qCMultiToggleGoState const&>(a_roState).m_uCurrentValue;
    if (m_uCurrentValue > m_uMaxValue)
    {
        qToggleGoLocal::Warn("Load: Lowering MaxValue from {0} to {1}", m_uCurrentValue, m_uMaxValue);
        m_uCurrentValue = m_uMaxValue;
    }
}

void qCMultiToggleGo::Sc_IncreaseValue()
{
    if (m_uCurrentValue < m_uMaxValue)
        _ChangeValue(m_uCurrentValue + 1);
    else
        qToggleGoLocal::Warn("Cannot increase value, already at {0}/{1}", m_uCurrentValue, m_uMaxValue);
}

void qCMultiToggleGo::Sc_DecreaseValue()
{
    if (m_uCurrentValue > 0)
        _ChangeValue(m_uCurrentValue - 1);
    else
        qToggleGoLocal::Warn("Cannot decrease value, already at {0}/{1}", m_uCurrentValue, m_uMaxValue);
}

void qCMultiToggleGo::Sc_IncreaseValueLoop()
{
    if (m_uMaxValue)
        _ChangeValue((m_uCurrentValue + 1u) % (m_uMaxValue + 1u));
}

void qCMultiToggleGo::Sc_DecreaseValueLoop()
{
    if (m_uMaxValue)
        _ChangeValue((m_uCurrentValue + m_uMaxValue) % (m_uMaxValue + 1u));
}

void qCMultiToggleGo::Sc_RandomValue()
{
    unsigned int const uDrawn = _Draw();
    if (uDrawn != m_uCurrentValue)
        _ChangeValue(uDrawn);
}

void qCMultiToggleGo::Sc_RandomValueForceChange()
{
    if (!m_uMaxValue)
        return;
    unsigned int uDrawn = _Draw();
    while (uDrawn == m_uCurrentValue)
        uDrawn = _Draw();
    _ChangeValue(uDrawn);
}

void qCMultiToggleGo::Sc_SetValue(unsigned int a_uValue)
{
    if (a_uValue > m_uMaxValue)
        qToggleGoLocal::Warn("Value {0} is too high, max {1}", a_uValue, m_uMaxValue);
    else if (a_uValue != m_uCurrentValue)
        _ChangeValue(a_uValue);
}

qCGameCallSignal& qCMultiToggleGo::GetValueSignal(unsigned int a_uValue)
{
    switch (a_uValue)
    {
    case 1: return m_oCall1;
    case 2: return m_oCall2;
    case 3: return m_oCall3;
    default: return m_oCall0;
    }
}

void qCMultiToggleGo::_ChangeValue(unsigned int a_uValue)
{
    m_uCurrentValue = a_uValue;
    m_oCallToggle.Call(qCGameCallSignalInfo(*this));
    GetValueSignal(a_uValue).Call(qCGameCallSignalInfo(*this));
}

unsigned int qCMultiToggleGo::_Draw() const
{
    return static_cast<unsigned int>(g_pfGameCallRand()) % (m_uMaxValue + 1u);
}
