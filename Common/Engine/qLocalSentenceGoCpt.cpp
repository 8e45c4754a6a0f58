// The sentence component: registration, stored form and check.
#include "Common/Engine/qLocalSentenceGoCpt.h"

#include "Common/Engine/qGameReport.h"
#include "Common/Reflection/qIcons.h"
#include "Common/Reflection/qMetaAttribute.h"

// Exposes one localized sentence as a reflected attribute and passes the component's life-cycle
// calls on to it. Registration runs the base step before the sentence's, and unregistration runs
// in reverse, so the sentence is registered only within the span in which the base is. The game
// check reads the sentence and reports, without changing the component.
qIMPLEMENT_CLASS(qCLocalSentenceGoCpt);

void qCLocalSentenceGoCpt::StaticConstructor(qCMetaClass& a_roMetaClass)
{
    a_roMetaClass.SetLabel("Local sentence"_qs);
    a_roMetaClass.SetIcon(qIcons::Text);
    a_roMetaClass.m_pfCopyConstruct = nullptr;
    // Measured on an object: offsetof is not defined for a class with bases.
    qCLocalSentenceGoCpt const oMeasured;
    // The byte distance from the object's start to the member, taken by address; a base class or a
    // new field before m_oSentence shifts it without an edit here.
    unsigned long const uOffset = static_cast<unsigned long>(reinterpret_cast<char const*>(&oMeasured.m_oSentence)
                                                             - reinterpret_cast<char const*>(&oMeasured));
    qTRegisterAttribute<qCLocalSentence>(a_roMetaClass, 196622894, "m_oSentence"_qs, uOffset);
}

bool qCLocalSentenceGoCpt::Serialize(qISerializer& a_roSerializer)
{
    // The && stops at a failing base, leaving the sentence unserialized.
    return qCGoComponent::Serialize(a_roSerializer) && m_oSentence.Serialize(a_roSerializer, "m_oSentence");
}

void qCLocalSentenceGoCpt::OnGameRegister()
{
    qCGoComponent::OnGameRegister();
    m_oSentence.OnGameRegister(qCRscRequest::Default);
}

void qCLocalSentenceGoCpt::OnPostGameRegister()
{
    qCGoComponent::OnPostGameRegister();
    m_oSentence.OnPostGameRegister();
}

void qCLocalSentenceGoCpt::OnGameUnregister()
{
    m_oSentence.OnGameUnregister();
    qCGoComponent::OnGameUnregister();
}

void qCLocalSentenceGoCpt::GameCheck(qSGameCheck::EType a_eType, qCGameReport& a_roReport) const
{
    if (a_eType != qSGameCheck::PreStart)
        return;
    qCTString<char> sMessage;
    // True means the sentence passed; sMessage is used only after false.
    if (m_oSentence.GameCheck(sMessage))
        return;
    qCTString<char> sEntry("m_oSentence : ");
    sEntry._AddStr(sMessage);
    a_roReport.AddEntry(qSGameReportLevel::Warn, sEntry, 0, this);
}
