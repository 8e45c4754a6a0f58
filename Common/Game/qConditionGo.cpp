// The condition object.
#include "Common/Game/qConditionGo.h"

#include "Common/Engine/qGameObjectCategory.h"
#include "Common/Engine/qGameScene.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Reflection/qMetaMethod.h"
#include "Common/Serialization/qSerializer.h"

// A trigger becomes a call of one of two signals, picked by the probe's yes or no. The overrides
// here run the base game object's step first and then pass the same step to the probe and both
// signals, so a further member would need its place in the reflection, the stored form, the three
// registration steps and the checks. Serialize keeps a fixed order, because a record holds these
// members by position.
qIMPLEMENT_CLASS(qCConditionGo);

void qCConditionGo::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetVersion(qMakeClassVersion(1, 1));
    a_roMetaClass.SetLabel("Condition"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_question_32.png"_qs);
    qIGameObject::SetMetaClassCategory(a_roMetaClass, qGameObjectMetaClassCategory::Code());
    // Offsets are measured on a sample object: a member's address less the start of the object is
    // the byte offset handed to the reflection.
    qCConditionGo const oSample;
    char const* const pBase = reinterpret_cast<char const*>(&oSample);
    auto const uOffset = [pBase](void const* a_pMember)
    { return static_cast<unsigned long>(static_cast<char const*>(a_pMember) - pBase); };
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, 8241, "m_oCallTrue"_qs, uOffset(&oSample.m_oCallTrue))
        .SetLabel("Signal if true"_qs);
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, 8244, "m_oCallFalse"_qs, uOffset(&oSample.m_oCallFalse))
        .SetLabel("Signal if false"_qs);
    qTRegisterAttribute<qCGameProbe>(a_roMetaClass, 8242, "m_oProbe"_qs, uOffset(&oSample.m_oProbe)).SetLabel("Probe"_qs);
    a_roMetaClass.SetFlag(qIMetaItem::c_uFlagOption2, true);
    qTRegisterMethod(a_roMetaClass, &qCConditionGo::Sc_TriggerIn, 8243, "Sc_TriggerIn"_qs);
}

bool qCConditionGo::Serialize(qISerializer& a_roSerializer)
{
    if (!qCGameObject::Serialize(a_roSerializer) || !m_oCallTrue.Serialize(a_roSerializer, ""))
        return false;
    // Saving writes the current form with both signals. Loading a 1.0 record skips the false
    // signal, which stays as constructed; reading it anyway would take the probe's data for a
    // signal.
    bool const bHasFalse = a_roSerializer.IsSaving() || a_roSerializer.GetLoadedClassInfo(c_uClassId).m_uMinor >= 1;
    if (bHasFalse && !m_oCallFalse.Serialize(a_roSerializer, ""))
        return false;
    return a_roSerializer.Serialize(m_oProbe, "");
}

void qCConditionGo::OnGameRegister()
{
    qCGameObject::OnGameRegister();
    m_oProbe.OnGameRegister();
    if (qCGameScene* const pScene = GetScene())
    {
        m_oCallTrue.OnGameRegister(*pScene);
        m_oCallFalse.OnGameRegister(*pScene);
    }
}

void qCConditionGo::OnPostGameRegister()
{
    qCGameObject::OnPostGameRegister();
    m_oProbe.OnPostGameRegister();
    m_oCallTrue.OnPostGameRegister();
    m_oCallFalse.OnPostGameRegister();
}

void qCConditionGo::OnGameUnregister()
{
    qCGameObject::OnGameUnregister();
    m_oCallTrue.OnGameUnregister();
    m_oCallFalse.OnGameUnregister();
    m_oProbe.OnGameUnregister();
}

void qCConditionGo::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    qCGameObject::GameCheck(a_eType, a_roReport);
    m_oCallTrue.GameCheck(a_eType, a_roReport, nullptr);
    m_oCallFalse.GameCheck(a_eType, a_roReport, nullptr);
    m_oProbe.GameCheck(a_eType, a_roReport, this);
}

void qCConditionGo::Sc_TriggerIn()
{
    bool bAnswer = false;
    // The result says whether there is an answer, bAnswer what it is. Looking at bAnswer alone
    // would fire the false signal when no test is set.
    if (!m_oProbe.Call(bAnswer))
        return;
    (bAnswer ? m_oCallTrue : m_oCallFalse).Call(qCGameCallSignalInfo(*this));
}
