// The log and conditional game calls, and the log level's reflection.
#include "Common/Engine/qGameCallKinds.h"

#include "Common/Engine/qGameScene.h"
#include "Common/Reflection/qEnumMetaClass.h"
#include "Common/Reflection/qMetaAttribute.h"
#include "Common/Serialization/qSerializer.h"
#include "Common/Serialization/qValueSerialization.h"

// Gives the log level enum and two call kinds their reflection data, and the calls their stored
// form and short names. The conditional call nests a probe and two signals inside one call, so it
// passes registration, loading and teardown on to them itself. When it runs, it asks the probe and
// fires one of the signals; the calls of that signal then wait in the scene's schedule like any
// others.
qIMPLEMENT_ENUM(qSLogLevel::EType, 2000);
qIMPLEMENT_CLASS(qCLogGameCall);
qIMPLEMENT_CLASS(qCConditionalGameCall);

namespace
{
// Measures a member's byte offset on a live object, because offsetof is only conditionally
// supported for classes with virtual methods and bases like these.
template <class O, class M>
unsigned long GameCallKindOffset(O const& a_roObject, M const& a_rMember)
{
    return static_cast<unsigned long>(reinterpret_cast<char const*>(&a_rMember) - reinterpret_cast<char const*>(&a_roObject));
}
}

void qEnumStaticConstructor(qCEnumMetaClass& a_roMetaClass, qSLogLevel::EType*)
{
    a_roMetaClass.SetName("qSLogLevel::EType"_qs);
    a_roMetaClass.SetLabel("Log level"_qs);
    a_roMetaClass.AddEnumValue(2001, qSLogLevel::Trace, "qSLogLevel::Trace"_qs, "Trace"_qs);
    a_roMetaClass.AddEnumValue(2002, qSLogLevel::Debug, "qSLogLevel::Debug"_qs, "Debug"_qs);
    a_roMetaClass.AddEnumValue(2003, qSLogLevel::Info, "qSLogLevel::Info"_qs, "Info"_qs);
    a_roMetaClass.AddEnumValue(2004, qSLogLevel::Warn, "qSLogLevel::Warn"_qs, "Warn"_qs);
    a_roMetaClass.AddEnumValue(2005, qSLogLevel::Error, "qSLogLevel::Error"_qs, "Error"_qs);
    a_roMetaClass.AddEnumValue(2006, qSLogLevel::Fatal, "qSLogLevel::Fatal"_qs, "Fatal"_qs);
}

// --------------------------------------------------------------------- log

void qCLogGameCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Log"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/16-file-page.png"_qs);
    // Needed only for measuring; the attributes keep offsets, so the sample may die with this
    // function.
    qCLogGameCall const oSample;
    qTRegisterAttribute<qCTString<char>>(a_roMetaClass, 8233, "m_sMsg"_qs, GameCallKindOffset(oSample, oSample.m_sMsg))
        .SetLabel("Message"_qs);
    qTRegisterAttribute<qSLogLevel::EType>(a_roMetaClass, 8234, "m_eLevel"_qs, GameCallKindOffset(oSample, oSample.m_eLevel))
        .SetLabel("Level"_qs);
}

bool qCLogGameCall::Serialize(qISerializer& a_roSerializer)
{
    if (!qIGameCall::Serialize(a_roSerializer) || !a_roSerializer.Serialize(m_sMsg, "Message"))
        return false;
    // The level is read into a local, so a rejected value leaves m_eLevel as it was. The message
    // has been replaced by then. The bound 6 is exclusive: 5 (Fatal) passes, 6 fails.
    int iLevel = static_cast<int>(m_eLevel);
    if (a_roSerializer.IsSaving())
        return _qSaveEnumValue(a_roSerializer, iLevel, "Level", 0, 6);
    if (!_qLoadEnumValue(a_roSerializer, iLevel, "Level", 0, 6))
        return false;
    m_eLevel = static_cast<qSLogLevel::EType>(iLevel);
    return true;
}

void qCLogGameCall::BuildShortName(qCTString<char>& a_rsOut) const
{
    static char const* const c_aszLogLevelLabels[6] = {"Trace", "Debug", "Info", "Warn", "Error", "Fatal"};
    // The unsigned cast turns a negative level into a large number, so one comparison covers both
    // ends; anything outside the table shows as Info.
    a_rsOut = qCTStr<char>(c_aszLogLevelLabels[static_cast<unsigned int>(m_eLevel) < 6 ? static_cast<unsigned int>(m_eLevel) : 2u]);
    a_rsOut += " ";
    a_rsOut._AddStr(m_sMsg);
}

// ------------------------------------------------------------- conditional

void qCConditionalGameCall::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Conditional"_qs);
    a_roMetaClass.SetIcon("Editor/Icon/icon_question_32.png"_qs);
    qCConditionalGameCall const oSample;
    qTRegisterAttribute<qCGameProbe>(a_roMetaClass, 8933, "m_oProbe"_qs, GameCallKindOffset(oSample, oSample.m_oProbe));
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, 8934, "m_oSignalSuccess"_qs,
                                          GameCallKindOffset(oSample, oSample.m_oSignalSuccess));
    qTRegisterAttribute<qCGameCallSignal>(a_roMetaClass, 8935, "m_oSignalFailure"_qs,
                                          GameCallKindOffset(oSample, oSample.m_oSignalFailure));
}

// Empties the members in the body, before their own destruction starts, while the call they hold
// as pointer owner is still complete.
qCConditionalGameCall::~qCConditionalGameCall()
{
    // Failure signal, success signal, then the probe.
    m_oSignalFailure.Clear();
    m_oSignalSuccess.Clear();
    m_oProbe.Clear();
}

bool qCConditionalGameCall::Serialize(qISerializer& a_roSerializer)
{
    // The order of this chain is the stored order. The first failure stops it, and parts already
    // read keep their new values.
    return qIGameCall::Serialize(a_roSerializer) && a_roSerializer.Serialize(m_oProbe, "")
        && m_oSignalSuccess.Serialize(a_roSerializer, "") && m_oSignalFailure.Serialize(a_roSerializer, "");
}

void qCConditionalGameCall::BuildShortName(qCTString<char>& a_rsOut) const
{
    m_oProbe.BuildShortName(a_rsOut);
    a_rsOut += " ?";
}

void qCConditionalGameCall::Call()
{
    qCGameCallSignalInfo const* const pInfo = GetCurrentInfo();
    bool bAnswer = false;
    // A false return means the probe has no answer, which is not the same as answering false: then
    // neither signal fires.
    if (!pInfo || !m_oProbe.Call(bAnswer))
        return;
    (bAnswer ? m_oSignalSuccess : m_oSignalFailure).Call(*pInfo);
}

void qCConditionalGameCall::OnGameRegister()
{
    m_oProbe.OnGameRegister();
    // The nested signals take their scene from the signal holding this call, so that one must know
    // its scene before it registers its calls.
    if (m_pSignal && m_pSignal->GetScene())
    {
        m_oSignalSuccess.OnGameRegister(*m_pSignal->GetScene());
        m_oSignalFailure.OnGameRegister(*m_pSignal->GetScene());
    }
}

void qCConditionalGameCall::OnPostGameRegister()
{
    m_oProbe.OnPostGameRegister();
    m_oSignalSuccess.OnPostGameRegister();
    m_oSignalFailure.OnPostGameRegister();
}

void qCConditionalGameCall::OnGameUnregister()
{
    // The signals go first and drop their queued occurrences, so none is left pending when the
    // probe is unregistered.
    m_oSignalSuccess.OnGameUnregister();
    m_oSignalFailure.OnGameUnregister();
    m_oProbe.OnGameUnregister();
}
